/*
 * Answers questions about files and folders, splits paths, starts programs and lists folder
 * entries, leaving the system work to the host layer. The functions that return a new text build a
 * std::string and pass it through CopyToBlock. ExecuteProgram depends on SplitProgramArguments for
 * its argument list, while Find_CollectFiles and File_GetAttributes share one mask walk,
 * ForEachMatch, and one mapping to attribute bits, AttributesOf. The only state kept between calls
 * is the temporary folder's path.
 */
#include "Support/Support_FileM.h"
#include <algorithm>
#include <cmath>
#include <cctype>
#include <cstring>
#include <fnmatch.h>
#include "Platform/MemoryManager.h"
#include "Base/Process.h"
#include "host/fs/Fs.h"
#include "Base/Text.h"

namespace {

// Filled by TempDirectory_Init, or by GetTempDirectory when it finds it still empty.
std::string temporaryDirectory;

char* CopyToBlock(const std::string& text) {
    return VEL_COPY_TEXT(text.c_str(), text.size());
}

// The index of the last separator, or npos.
size_t LastSeparator(const std::string& path) {
    return path.find_last_of("/\\");
}

// "/a/b" gives "/a", while "/a" and "a" both give an empty text; DirectoryCreate tells those two
// apart by the first character.
std::string ParentOf(const std::string& path) {
    size_t cut = LastSeparator(path);
    if (cut == std::string::npos || cut == 0) return {};
    return path.substr(0, cut);
}

} // namespace

bool FileExists(const char* path) {
    return host::IsRegularFile(path);
}

bool DirectoryExists(const char* path) {
    return host::IsDirectory(path);
}

bool CreateSingleDirectory(const char* path) {
    return host::MakeDirectory(path);
}

// Works upwards until it meets an existing folder or the root, then creates the missing ones on
// the way back down.
bool DirectoryCreate(char* path) {
    if (!path || !path[0]) return false;
    size_t length = strlen(path);
    if (length > 1 && IsPathSeparator(path[length - 1])) path[--length] = '\0';
    if (strcmp(path, "/") == 0 || DirectoryExists(path)) return true;
    const std::string self = path;
    // A separate string, because the recursive call may cut a separator off the text it is given.
    std::string parent = ParentOf(self);
    if (parent.empty() && IsPathSeparator(self[0])) parent = "/"; // a folder right under the root
    if (parent == self) return true;
    if (parent.empty() || !DirectoryCreate(parent.data())) return false;
    // Creating can fail because the folder appeared after the first check; that still counts as
    // success.
    return CreateSingleDirectory(path) || DirectoryExists(path);
}

bool DeleteTree(const char* path) {
    return host::RemoveTree(path);
}

void DirectoryDestroy(const char* path) {
    if (path) DeleteTree(path);
}

bool IsDotEntry(const char* name) {
    return name && (strcmp(name, ".") == 0 || strcmp(name, "..") == 0);
}

char* GetWorkingDirectory() {
    return CopyToBlock(host::CurrentDirectory());
}

void TempDirectory_Init() {
    temporaryDirectory = host::TempDirectory();
}

char* GetTempDirectory() {
    if (temporaryDirectory.empty()) TempDirectory_Init();
    return CopyToBlock(temporaryDirectory);
}

char* ExtractFilePath(const char* path) {
    return CopyToBlock(ParentOf(path ? path : ""));
}

char* ExtractFileName(const char* path) {
    const std::string text = path ? path : "";
    size_t cut = LastSeparator(text);
    // A path ending in a separator gives an empty name.
    return CopyToBlock(cut == std::string::npos ? text : text.substr(cut + 1));
}

char* ExtractFileExt(const char* path) {
    const std::string text = path ? path : "";
    // The result includes the dot, and the last one counts: "x.tar.gz" gives ".gz".
    size_t dot = text.find_last_of('.');
    return CopyToBlock(dot == std::string::npos ? std::string() : text.substr(dot));
}

// Paths of this system have no drive part; a name written with one ("C:\\x") keeps it.
char* ExtractFileDrive(const char* path) {
    const bool hasDrive = path && isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':';
    return CopyToBlock(hasDrive ? std::string(path, 2) : std::string());
}

// Edits the caller's text and returns the same pointer, not a new block. A lone separator stays,
// so the root remains the root.
char* StripTrailingBackslash(char* path) {
    if (!path) return path;
    size_t length = strlen(path);
    if (length > 1 && IsPathSeparator(path[length - 1])) path[length - 1] = '\0';
    return path;
}

std::vector<std::string> SplitProgramArguments(const char* text) {
    std::vector<std::string> arguments;
    if (!text) return arguments;
    std::string current;
    // inToken is kept apart from the collected text so that a pair of quotes with nothing between
    // them still yields an empty argument.
    bool inToken = false, quoted = false;
    for (const char* at = text; *at; ++at) {
        const char c = *at;
        // Tested before the plain quote, so an escaped quote becomes a character and does not open
        // or close a group. The text a "b c" d\"e splits into a, b c and d"e.
        if (c == '\\' && at[1] == '"') {
            current += '"';
            inToken = true;
            ++at;
        } else if (c == '"') {
            quoted = !quoted;
            inToken = true;
        } else if (!quoted && (c == ' ' || c == '\t' || c == '\n' || c == '\r')) {
            if (inToken) arguments.push_back(current);
            current.clear();
            inToken = false;
        } else {
            current += c;
            inToken = true;
        }
    }
    if (inToken) arguments.push_back(current);
    return arguments;
}

bool ShellOpen(const char* target, const char*, const char* folder) {
    // The target is passed on as one argument without splitting, so blanks in it need no quotes.
    if (!target || !target[0] || !host::ProgramOnPath("xdg-open")) return false;
    return host::SpawnProcess({"xdg-open", target}, folder, false, nullptr);
}

bool ExecuteProgram(const char* program, const char* arguments, const char* folder, bool wait) {
    if (!program) return false;
    // The program's name is split together with the arguments, so a name with blanks must arrive
    // in quotes.
    std::string line = program;
    line += ' ';
    line += arguments ? arguments : "";
    return host::SpawnProcess(SplitProgramArguments(line.c_str()), folder, wait, ProcessMessages);
}

void Support_ShutdownHook() {}

namespace {
// A writable regular file named ".cfg" gives 2 + 32 = 34; a folder its owner cannot write gives 1
// + 16 = 17, plus 2 if its name starts with a dot.
int AttributesOf(const host::DirectoryEntry& entry) {
    int bits = 0;
    if (!entry.ownerCanWrite) bits |= FileAttributeReadOnly;
    if (!entry.name.empty() && entry.name[0] == '.' && !IsDotEntry(entry.name.c_str()))
        bits |= FileAttributeHidden;
    if (entry.isDirectory) bits |= FileAttributeDirectory;
    if (entry.isRegular) bits |= FileAttributeArchive;
    return bits & FileAttributeMask;
}

// Calls back with each entry matching the mask: the folder part as it is, wildcards in the name part.
template <typename Visit> void ForEachMatch(const char* mask, Visit visit) {
    if (!mask || !mask[0]) return;
    std::string text = mask;
    std::replace(text.begin(), text.end(), '\\', '/');
    const size_t cut = text.find_last_of('/');
    // Without a separator the current folder is searched; a mask such as "/x*" searches the root,
    // whose own separator must not be cut away.
    const std::string folder = cut == std::string::npos ? "." : (cut == 0 ? "/" : text.substr(0, cut));
    const std::string pattern = cut == std::string::npos ? text : text.substr(cut + 1);
    // Leading dots get no special treatment, so * matches hidden names too. The walk ends as soon
    // as visit returns false.
    for (const host::DirectoryEntry& entry : host::ListDirectory(folder.c_str()))
        if (fnmatch(pattern.c_str(), entry.name.c_str(), FNM_CASEFOLD) == 0 && !visit(entry)) return;
}

// Folders are judged by the folder bit alone. Filter 0 passes every file and no folder; filter 17
// passes folders and those files that are read-only.
bool PassesFilter(const host::DirectoryEntry& entry, int filter) {
    if (entry.isDirectory) return (filter & FileAttributeDirectory) != 0;
    const int wanted = filter & ~FileAttributeDirectory;
    return wanted == 0 || (wanted & AttributesOf(entry)) != 0;
}
} // namespace

void Find_CollectFiles(std::vector<std::string>* list, const char* saveMask, const char* bundleMask,
                       double filter) {
    const int bits = static_cast<int>(std::lround(filter));
    // The save mask goes first, so its names come first in the list and the same name beside the
    // game is not added again.
    for (const char* mask : {saveMask, bundleMask}) {
        ForEachMatch(mask, [&](const host::DirectoryEntry& entry) {
            if (IsDotEntry(entry.name.c_str()) || !PassesFilter(entry, bits)) return true;
            if (std::find(list->begin(), list->end(), entry.name) == list->end()) list->push_back(entry.name);
            return true;
        });
    }
}

int File_GetAttributes(const char* path) {
    int bits = 0;
    ForEachMatch(path, [&](const host::DirectoryEntry& entry) {
        bits = AttributesOf(entry);
        // Returning false stops the walk at the first match.
        return false;
    });
    return bits;
}
