#pragma once
// The dialogs the runner shows the player: message, question, text entry, login, file choosers and the
// error dialog. Three back ends serve them: SDL message boxes (message, question, error), a zenity child
// process (text entry, login, file choosers and the dialogs that must not stop the frame loop), and a
// scripted back end that answers from a queue at once. Headless and test runs (VEL_TEST=1 in the
// environment, or after SetNonInteractive) use only the scripted one, so a run never waits for a person.

#include <memory>
#include <string>
#include <vector>

namespace host {

void SetNonInteractive(bool on);
bool IsNonInteractive();

enum class DialogKind { Message, Question, InputQuery, Login, OpenFile, SaveFile, Error };

struct DialogRequest {
    DialogKind kind = DialogKind::Message;
    std::string caption;
    std::string text;             // the message, question, prompt or error text
    std::string defaultText;      // the entry's text, the login's user name or the file dialog's name
    std::string defaultPassword;  // the login's password
    std::string filter;           // file dialogs: description and pattern texts in pairs, split by "|"
    std::string folder;           // file dialogs: the folder shown first; empty for the current one
    std::string defaultExtension; // save dialog: added to a chosen name that has no extension
    bool mayContinue = false;     // error dialog: "Ignore" is offered
};

struct DialogAnswer {
    bool ok = false;      // OK, Yes, a chosen file; for the error dialog "Abort"
    std::string text;     // the entered text, the chosen path or the login's user name
    std::string password; // the login's password
};

// Shows the dialog and waits for the player's answer.
DialogAnswer Dialog_Run(const DialogRequest& request);

// A dialog the frame loop keeps going around: polled once a frame until the player answers.
class PendingDialog {
  public:
    virtual ~PendingDialog() = default;
    // True once answered, with the answer.
    virtual bool Poll(DialogAnswer& answer) = 0;
};
// Opens the dialog without waiting. Where no back end can keep it open (SDL boxes only wait), it is
// shown at once and the answer is there at the first poll.
std::unique_ptr<PendingDialog> Dialog_Start(const DialogRequest& request);

// ---- The scripted back end ----
// Answers are taken oldest first; with none queued a message is closed, a question answered "No", an
// entry, login or file dialog cancelled and the error dialog ignored when it may be (else aborted).
// VEL_DIALOG_ANSWERS, a test switch, queues one answer per line at the first use: "<cancel>" cancels,
// any other line is an OK with that text (a tab splits a login's user name from its password).
void Dialogs_QueueAnswer(const DialogAnswer& answer);
// Empties the queue and the record of what was asked.
void Dialogs_ResetScript();
// What the scripted back end was asked, oldest first.
const std::vector<DialogRequest>& Dialogs_Asked();

// ---- Wrappers of the common cases ----

// A modal message box with the UTF-8 text; returns when the player closes it. Printed on standard error
// where nobody could see it.
void ShowMessage(const char* caption, const char* text);
// A modal question with "Yes" and "No"; true when the player chose "Yes".
bool ShowQuestion(const char* caption, const char* text);
// The error dialog: "Abort" always, "Ignore" only when mayContinue is set, "Copy" puts the text on the
// clipboard and "Clear" empties the box. Returns 1 when the player chose to abort, 0 to ignore.
int ErrorDialog_Show(const char* text, bool mayContinue);

} // namespace host
