/*
 * Shows a dialog by running a program and reading its answer from a pipe. Zenity_Start turns the
 * request into arguments, spawns the child with its standard output on the pipe, and hands both to
 * a ZenityDialog. The caller then polls that without blocking, or Zenity_Run waits on it. Both
 * ways end in Finish, where Zenity_Answer makes the answer from the exit status and the collected
 * text.
 */
#include "host/dialogs/DialogsZenity.h"
#include "host/fs/Fs.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace host {

namespace {

// A variable set to an empty string counts as not set.
bool Set(const char* name) {
    const char* value = getenv(name);
    return value && *value;
}

// "Text|*.txt;*.text|All|*.*" becomes "Text | *.txt *.text" and "All | *.*".
void AddFileFilters(const std::string& filter, std::vector<std::string>& arguments) {
    std::vector<std::string> parts;
    size_t start = 0;
    while (start < filter.size()) {
        size_t end = filter.find('|', start);
        if (end == std::string::npos) end = filter.size();
        parts.push_back(filter.substr(start, end - start));
        start = end + 1;
    }
    // Parts are used in pairs, so a description without patterns after it is dropped:
    // "Text|*.txt|All" gives one filter.
    for (size_t i = 0; i + 1 < parts.size(); i += 2) {
        std::string patterns = parts[i + 1];
        for (char& c : patterns)
            if (c == ';') c = ' ';
        arguments.push_back("--file-filter=" + parts[i] + " | " + patterns);
    }
}

// A zenity child whose output is read as it comes, so a long answer never stalls it.
class ZenityDialog : public PendingDialog {
  public:
    ZenityDialog(pid_t child, int output, DialogKind kind) : child_(child), output_(output), kind_(kind) {}
    // Dropping an unanswered dialog ends its child and reaps it, so no zombie is left. After
    // Finish child_ is -1 and only the pipe is closed.
    ~ZenityDialog() override {
        if (child_ > 0) {
            kill(child_, SIGTERM);
            waitpid(child_, nullptr, 0);
        }
        if (output_ >= 0) close(output_);
    }
    // One object owns the child and the pipe end; a copy would end and close them a second time.
    ZenityDialog(const ZenityDialog&) = delete;
    ZenityDialog& operator=(const ZenityDialog&) = delete;

    bool Poll(DialogAnswer& answer) override {
        Drain();
        int status = 0;
        const pid_t ended = waitpid(child_, &status, WNOHANG);
        // 0 means the child is still running. An error from waitpid finishes the dialog too, as a
        // cancel.
        if (ended == 0) return false;
        answer = Finish(ended, status);
        return true;
    }

    // Waits for the child (the modal dialogs): its output to the end, then its exit.
    DialogAnswer Wait() {
        // Zenity_Start made the pipe non-blocking for Poll. Here the reads must block, or Drain
        // would return before the player has answered.
        fcntl(output_, F_SETFL, fcntl(output_, F_GETFL) & ~O_NONBLOCK);
        // Read before waiting for the exit: a child stuck on a full pipe would never end.
        Drain();
        int status = 0;
        pid_t ended;
        do {
            ended = waitpid(child_, &status, 0);
        } while (ended < 0 && errno == EINTR);
        return Finish(ended, status);
    }

  private:
    DialogAnswer Finish(pid_t ended, int status) {
        // The child has been reaped and its id may be given to another process, so the destructor
        // must not signal it.
        child_ = -1;
        // Fetches what the child wrote between the last read and its exit.
        Drain();
        // A child ended by a signal has no exit status; -1 turns that into a cancel.
        const int exitStatus = ended > 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return Zenity_Answer(kind_, exitStatus, text_);
    }

    void Drain() {
        char block[4096];
        for (;;) {
            const ssize_t got = read(output_, block, sizeof block);
            if (got > 0) {
                text_.append(block, size_t(got));
                continue;
            }
            if (got < 0 && errno == EINTR) continue;
            return; // the end, or nothing more yet
        }
    }

    pid_t child_;
    int output_;
    DialogKind kind_;
    std::string text_;
};

} // namespace

bool Zenity_Available() {
    return (Set("DISPLAY") || Set("WAYLAND_DISPLAY")) && ProgramOnPath("zenity");
}

std::vector<std::string> Zenity_Arguments(const DialogRequest& request) {
    std::vector<std::string> arguments;
    switch (request.kind) {
    case DialogKind::Message:
    case DialogKind::Error:
        // Without --no-markup zenity would read "<" and "&" in the text as markup.
        arguments = {"--info", "--no-markup", "--text=" + request.text};
        break;
    case DialogKind::Question:
        arguments = {"--question", "--no-markup", "--ok-label=Yes", "--cancel-label=No",
                     "--text=" + request.text};
        break;
    case DialogKind::InputQuery:
        arguments = {"--entry", "--text=" + request.text, "--entry-text=" + request.defaultText};
        break;
    case DialogKind::Login:
        arguments = {"--password", "--username"};
        break;
    case DialogKind::OpenFile:
    case DialogKind::SaveFile: {
        arguments = {"--file-selection"};
        if (request.kind == DialogKind::SaveFile) {
            arguments.push_back("--save");
            arguments.push_back("--confirm-overwrite");
        }
        // Folder "/home/a" and name "b.txt" give "/home/a/b.txt". A folder alone keeps its closing
        // slash, which marks it as a folder to look in and not a file to select.
        std::string start = request.folder;
        if (!start.empty() && start.back() != '/') start += '/';
        start += request.defaultText;
        if (!start.empty()) arguments.push_back("--filename=" + start);
        AddFileFilters(request.filter, arguments);
        break;
    }
    }
    if (!request.caption.empty()) arguments.push_back("--title=" + request.caption);
    return arguments;
}

DialogAnswer Zenity_Answer(DialogKind kind, int exitStatus, const std::string& output) {
    DialogAnswer answer;
    if (exitStatus != 0) return answer;
    answer.ok = true;
    answer.text = output;
    if (!answer.text.empty() && answer.text.back() == '\n') answer.text.pop_back();
    if (kind == DialogKind::Login) {
        // "bob|a|b" gives user "bob" and password "a|b". The password is taken out before resize
        // cuts it off the text.
        const size_t bar = answer.text.find('|');
        if (bar != std::string::npos) {
            answer.password = answer.text.substr(bar + 1);
            answer.text.resize(bar);
        }
    }
    return answer;
}

std::unique_ptr<PendingDialog> Zenity_Start(const char* program, const DialogRequest& request) {
    // argv points into these strings, so they must stay alive and unchanged until posix_spawnp has
    // returned.
    const std::vector<std::string> arguments = Zenity_Arguments(request);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program));
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);

    int pipeEnds[2];
    // O_CLOEXEC keeps both ends out of other children. The duplicate placed on the child's
    // standard output does not carry the flag and survives the exec.
    if (pipe2(pipeEnds, O_CLOEXEC) != 0) return nullptr;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
    pid_t child = -1;
    const int failed = posix_spawnp(&child, program, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // While this process held a write end, read would never report the end of the output and Wait
    // would hang.
    close(pipeEnds[1]);
    if (failed != 0) {
        close(pipeEnds[0]);
        return nullptr;
    }
    // Affects only this end; the child's writes still block as usual.
    fcntl(pipeEnds[0], F_SETFL, fcntl(pipeEnds[0], F_GETFL) | O_NONBLOCK);
    return std::make_unique<ZenityDialog>(child, pipeEnds[0], request.kind);
}

DialogAnswer Zenity_Run(const char* program, const DialogRequest& request) {
    std::unique_ptr<PendingDialog> dialog = Zenity_Start(program, request);
    if (!dialog) return {};
    // The cast holds because Zenity_Start creates no other type of dialog.
    return static_cast<ZenityDialog*>(dialog.get())->Wait();
}

} // namespace host
