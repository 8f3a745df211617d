/*
 * Routes each dialog request to one of three back ends and brings the answer back in one form.
 * Dialog_Run waits: it asks the script when non-interactive, SDL for messages, questions and
 * errors, and zenity for the rest, with a cancel when zenity is not available. Dialog_Start
 * prefers zenity for every kind; otherwise it wraps the finished answer of Dialog_Run in a dialog
 * that is ready at the first poll. The script's queue and record and the non-interactive flag last
 * for the whole process.
 */
#include "host/dialogs/Dialogs.h"
#include "host/dialogs/DialogsZenity.h"
#include "host/fs/Fs.h"
#include <SDL.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>

namespace host {

namespace {
bool nonInteractive = false;

// ---- Scripted back end ----

struct Script {
    std::deque<DialogAnswer> answers;
    std::vector<DialogRequest> asked;
    // Lets the variable be read at most once; Dialogs_ResetScript sets it too, without reading.
    bool environmentRead = false;
};

Script& TheScript() {
    static Script script;
    return script;
}

// A value of "bob", tab, "pw", line break, "<cancel>" queues an OK with text "bob" and password
// "pw", then a cancel. An empty line is an OK with empty text, but a line break at the very end
// adds no further answer.
void ReadEnvironmentAnswers(Script& script) {
    script.environmentRead = true;
    const char* lines = getenv("VEL_DIALOG_ANSWERS");
    if (!lines) return;
    std::string all = lines;
    size_t start = 0;
    while (start < all.size()) {
        size_t end = all.find('\n', start);
        if (end == std::string::npos) end = all.size();
        const std::string line = all.substr(start, end - start);
        DialogAnswer answer;
        if (line != "<cancel>") {
            answer.ok = true;
            const size_t tab = line.find('\t');
            // Without a tab the position is npos, and substr takes the whole line.
            answer.text = line.substr(0, tab);
            if (tab != std::string::npos) answer.password = line.substr(tab + 1);
        }
        script.answers.push_back(answer);
        start = end + 1;
    }
}

// With nothing queued nobody answered: the safe choice of each dialog.
DialogAnswer Unanswered(const DialogRequest& request) {
    DialogAnswer answer;
    answer.ok =
        request.kind == DialogKind::Message || (request.kind == DialogKind::Error && !request.mayContinue);
    return answer;
}

DialogAnswer ScriptedAnswer(const DialogRequest& request) {
    Script& script = TheScript();
    if (!script.environmentRead) ReadEnvironmentAnswers(script);
    // Only the latest requests are kept: a long headless run reports many errors.
    if (script.asked.size() >= 256) script.asked.erase(script.asked.begin());
    // Recorded before the queue is looked at, so requests that nobody answers show up in
    // Dialogs_Asked as well.
    script.asked.push_back(request);
    if (script.answers.empty()) return Unanswered(request);
    DialogAnswer answer = script.answers.front();
    script.answers.pop_front();
    // The error dialog without "Ignore" ends only through "Abort".
    if (request.kind == DialogKind::Error && !request.mayContinue) answer.ok = true;
    return answer;
}

// ---- SDL message boxes ----

// Shows a box with the buttons (the first answers with Return, the last with Esc); the chosen button's
// id, or -1 when no box could be shown.
int SdlBox(Uint32 flags, const char* title, const char* text, const SDL_MessageBoxButtonData* buttons,
           int count) {
    // The zeroed fields leave the box without a parent window and with the default colours.
    SDL_MessageBoxData box{};
    box.flags = flags;
    box.title = title;
    box.message = text;
    box.numbuttons = count;
    box.buttons = buttons;
    int chosen = -1;
    if (SDL_ShowMessageBox(&box, &chosen) != 0) return -1;
    return chosen;
}

DialogAnswer SdlQuestion(const DialogRequest& request) {
    const SDL_MessageBoxButtonData buttons[2] = {{SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, 1, "Yes"},
                                                 {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, 0, "No"}};
    DialogAnswer answer;
    // Only button 1 is a "Yes": "No" gives 0 and a box that could not be shown gives -1, and both
    // answer false.
    answer.ok =
        SdlBox(SDL_MESSAGEBOX_INFORMATION, request.caption.c_str(), request.text.c_str(), buttons, 2) == 1;
    return answer;
}

// The ids start at 0, so none of them can be taken for the -1 of a box that was not shown.
enum ErrorButton { kIgnore = 0, kAbort = 1, kCopy = 2, kClear = 3 };

// The error dialog: shown again after "Copy" and "Clear"; Esc does not close it.
DialogAnswer SdlError(const DialogRequest& request) {
    std::string text = request.text;
    bool cleared = false;
    for (;;) {
        SDL_MessageBoxButtonData buttons[4];
        int count = 0;
        // count ends at 4 with "Ignore" and at 3 without it. No button carries the Esc flag.
        buttons[count++] = {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, kAbort, "Abort"};
        if (request.mayContinue) buttons[count++] = {0, kIgnore, "Ignore"};
        buttons[count++] = {0, kCopy, "Copy"};
        buttons[count++] = {0, kClear, "Clear"};
        const int chosen = SdlBox(SDL_MESSAGEBOX_ERROR, "Code Error", text.c_str(), buttons, count);
        DialogAnswer answer;
        // No box could be shown, and trying again could loop for ever. The text goes to standard
        // error and the answer is "Ignore" where that is allowed, else "Abort".
        if (chosen < 0) {
            fprintf(stderr, "%s\n", request.text.c_str());
            answer.ok = !request.mayContinue;
            return answer;
        }
        if (chosen == kAbort || chosen == kIgnore) {
            answer.ok = chosen == kAbort;
            return answer;
        }
        // Copies the request's text, not the displayed one; after "Clear" the clipboard is left
        // alone.
        if (chosen == kCopy && !cleared) SDL_SetClipboardText(request.text.c_str());
        if (chosen == kClear) {
            cleared = true;
            text = " ";
        }
    }
}

// One button takes both Return and Esc. The answer is OK even when the box could not be shown, as
// a message has no other outcome.
DialogAnswer SdlMessage(const DialogRequest& request) {
    const SDL_MessageBoxButtonData ok{
        SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT | SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, 1, "OK"};
    if (SdlBox(SDL_MESSAGEBOX_INFORMATION, request.caption.c_str(), request.text.c_str(), &ok, 1) < 0)
        fprintf(stderr, "%s\n", request.text.c_str());
    DialogAnswer answer;
    answer.ok = true;
    return answer;
}

// Keep in step with SdlRun: its default branch would show any other kind as a plain message.
bool SdlServes(DialogKind kind) {
    return kind == DialogKind::Message || kind == DialogKind::Question || kind == DialogKind::Error;
}

DialogAnswer SdlRun(const DialogRequest& request) {
    switch (request.kind) {
    case DialogKind::Question:
        return SdlQuestion(request);
    case DialogKind::Error:
        return SdlError(request);
    default:
        return SdlMessage(request);
    }
}

// A dialog answered before anyone polled it.
class AnsweredDialog : public PendingDialog {
  public:
    explicit AnsweredDialog(DialogAnswer answer) : answer_(std::move(answer)) {}
    // Copies the answer and keeps its own, so a further poll gives the same one again.
    bool Poll(DialogAnswer& answer) override {
        answer = answer_;
        return true;
    }

  private:
    DialogAnswer answer_;
};

// Text entry, login and file choosers exist only through zenity; without it they are cancelled.
DialogAnswer NotAvailable(const DialogRequest& request) {
    fprintf(stderr, "No dialog for this request without zenity: answered Cancel (%s)\n",
            request.caption.c_str());
    return {};
}

} // namespace

void SetNonInteractive(bool on) {
    nonInteractive = on;
}

bool IsNonInteractive() {
    return nonInteractive || TestRun();
}

DialogAnswer Dialog_Run(const DialogRequest& request) {
    // Asked before the other back ends, so a headless run opens no window even where a display and
    // zenity exist.
    if (IsNonInteractive()) return ScriptedAnswer(request);
    if (SdlServes(request.kind)) return SdlRun(request);
    if (Zenity_Available()) return Zenity_Run("zenity", request);
    return NotAvailable(request);
}

std::unique_ptr<PendingDialog> Dialog_Start(const DialogRequest& request) {
    if (!IsNonInteractive() && Zenity_Available()) {
        // Null means that zenity was found but could not be started. The request then falls
        // through to Dialog_Run, which uses SDL for the kinds it serves and tries zenity once more
        // for the others.
        if (std::unique_ptr<PendingDialog> dialog = Zenity_Start("zenity", request)) return dialog;
    }
    // Dialog_Run may block here until the player answers.
    return std::make_unique<AnsweredDialog>(Dialog_Run(request));
}

void Dialogs_QueueAnswer(const DialogAnswer& answer) {
    Script& script = TheScript();
    // The environment's answers have to go in first, or the one queued here would be taken ahead
    // of them.
    if (!script.environmentRead) ReadEnvironmentAnswers(script);
    script.answers.push_back(answer);
}

void Dialogs_ResetScript() {
    Script& script = TheScript();
    script.answers.clear();
    script.asked.clear();
    // Keeps VEL_DIALOG_ANSWERS from filling the emptied queue again at the next request.
    script.environmentRead = true;
}

// This refers to the live record: the next scripted request may drop its oldest entry or move its
// storage, so copy what has to last.
const std::vector<DialogRequest>& Dialogs_Asked() {
    return TheScript().asked;
}

void ShowMessage(const char* caption, const char* text) {
    DialogRequest request;
    // A std::string cannot be built from a null pointer, so null becomes an empty text.
    request.caption = caption ? caption : "";
    request.text = text ? text : "";
    if (IsNonInteractive()) fprintf(stderr, "%s\n", request.text.c_str());
    Dialog_Run(request);
}

bool ShowQuestion(const char* caption, const char* text) {
    DialogRequest request;
    request.kind = DialogKind::Question;
    request.caption = caption ? caption : "";
    request.text = text ? text : "";
    return Dialog_Run(request).ok;
}

int ErrorDialog_Show(const char* text, bool mayContinue) {
    DialogRequest request;
    request.kind = DialogKind::Error;
    request.caption = "Code Error";
    request.text = text ? text : "";
    request.mayContinue = mayContinue;
    if (IsNonInteractive()) fprintf(stderr, "%s\n", request.text.c_str());
    return Dialog_Run(request).ok ? 1 : 0;
}

} // namespace host
