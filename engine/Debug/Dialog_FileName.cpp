/*
 * Asks the user for a file to open or save through the host's dialog and hands back the chosen
 * path. Both public functions go through one shared routine and differ only in the dialog kind. It
 * fills a request, runs it with the current folder saved around it, and leaves the caller's path
 * untouched when no name comes back. For a save, an extension taken from the filter completes a
 * name that has none.
 */
#include "Debug/Dialog_FileName.h"

#include "host/dialogs/Dialogs.h"
#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace {

// The default name is cut to the 259 bytes the dialog's name field holds.
constexpr size_t kDefaultNameLimit = 259;

std::string CurrentFolder() {
    std::string folder(4096, '\0');
    while (!getcwd(folder.data(), folder.size())) {
        // Only a buffer that is too small is worth another try, at twice the size. Any other
        // failure gives an empty name, and the keeper then restores nothing.
        if (errno != ERANGE) return "";
        folder.resize(folder.size() * 2);
    }
    folder.resize(strlen(folder.c_str()));
    return folder;
}

// Whatever the dialog does, the current folder is put back.
class CurrentFolderKeeper {
  public:
    CurrentFolderKeeper() : folder_(CurrentFolder()) {}
    ~CurrentFolderKeeper() {
        if (folder_.empty() || chdir(folder_.c_str()) == 0) return;
        // A folder that went away while the dialog was open: nothing to go back to.
    }
    CurrentFolderKeeper(const CurrentFolderKeeper&) = delete;
    CurrentFolderKeeper& operator=(const CurrentFolderKeeper&) = delete;

  private:
    std::string folder_;
};

// The dot must lie in the last path part and not open it: "/a.d/save" and "/a/.x" both count as
// having no extension.
bool HasExtension(const std::string& path) {
    const size_t slash = path.rfind('/');
    const size_t dot = path.rfind('.');
    return dot != std::string::npos && (slash == std::string::npos || dot > slash + 1);
}

// Only a plain extension is added: a pattern such as "*" names none.
bool PlainExtension(const std::string& extension) {
    if (extension.empty()) return false;
    for (const char c : extension)
        if (c == '*' || c == '?' || c == ';' || c == '/' || c == ' ') return false;
    return true;
}

bool RunFileDialog(host::DialogKind kind, const char* filter, const char* defaultName, const char* folder,
                   const char* caption, std::string& path) {
    CurrentFolderKeeper keeper;
    host::DialogRequest request;
    request.kind = kind;
    request.filter = filter ? filter : "";
    request.defaultText =
        defaultName ? std::string(defaultName, strnlen(defaultName, kDefaultNameLimit)) : "";
    request.folder = folder ? folder : "";
    request.caption = caption ? caption : "";
    if (kind == host::DialogKind::SaveFile) request.defaultExtension = Dialog_DefaultExtension(filter);
    const host::DialogAnswer answer = host::Dialog_Run(request);
    if (!answer.ok || answer.text.empty()) return false;
    path = answer.text;
    if (kind == host::DialogKind::SaveFile && !HasExtension(path) && PlainExtension(request.defaultExtension))
        path += "." + request.defaultExtension;
    return true;
}

} // namespace

// Takes the text from the first dot after the first bar up to the next bar: "Text|*.txt|All|*.*"
// gives "txt". A pattern list such as "Pictures|*.png;*.jpg" gives "png;*.jpg", which
// PlainExtension then turns down.
std::string Dialog_DefaultExtension(const char* filter) {
    if (!filter) return "";
    const char* bar = strchr(filter, '|');
    if (!bar) return "";
    const char* dot = strchr(bar + 1, '.');
    if (!dot) return "";
    const char* end = strchr(dot + 1, '|');
    return end ? std::string(dot + 1, end) : std::string(dot + 1);
}

bool Dialog_GetOpenFilename(const char* filter, const char* defaultName, const char* folder,
                            const char* caption, std::string& path) {
    return RunFileDialog(host::DialogKind::OpenFile, filter, defaultName, folder, caption, path);
}

bool Dialog_GetSaveFilename(const char* filter, const char* defaultName, const char* folder,
                            const char* caption, std::string& path) {
    return RunFileDialog(host::DialogKind::SaveFile, filter, defaultName, folder, caption, path);
}
