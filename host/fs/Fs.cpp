/*
 * Wraps Linux calls for files, folders, processes, memory, network state and URLs. Failures come
 * back as results such as false, an empty string or a fallback value. OpenUrl joins several parts:
 * it checks the text, then gives it to a launcher if one is set, prints it in a test run, or looks
 * for xdg-open with ProgramOnPath and starts it through SpawnProcess. That launcher is the only
 * state kept here between calls.
 */
#include "host/fs/Fs.h"
#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <fstream>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <strings.h>
#include <thread>
#include <ftw.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <pwd.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace host {

std::string DataHomeRoot() {
    const char* xdg = getenv("XDG_DATA_HOME");
    // A relative path is passed over as if the variable were not set.
    if (xdg && xdg[0] == '/') return xdg;
    const char* home = getenv("HOME");
    if (!home || !home[0]) {
        // Without HOME the user database is asked; a user it does not know leaves the result
        // empty.
        const passwd* entry = getpwuid(getuid());
        home = entry ? entry->pw_dir : nullptr;
    }
    if (!home || !home[0]) return {};
    std::string root = home;
    if (root.back() != '/') root += '/';
    return root + ".local/share";
}

std::string CurrentDirectory() {
    std::string buffer(4096, '\0');
    // ERANGE means the buffer is too small, so it doubles from 4096 until the path fits. Any other
    // error, such as a current folder that was deleted, gives an empty string.
    while (!getcwd(buffer.data(), buffer.size())) {
        if (errno != ERANGE) return {};
        buffer.resize(buffer.size() * 2);
    }
    // Cuts off the zero filling, which would otherwise count as part of the string.
    buffer.resize(strlen(buffer.c_str()));
    return buffer;
}

// stat follows links, so a link to a regular file counts as one; IsDirectory does the same for
// folders.
bool IsRegularFile(const char* path) {
    struct stat info;
    return path && stat(path, &info) == 0 && S_ISREG(info.st_mode);
}

bool IsDirectory(const char* path) {
    struct stat info;
    return path && stat(path, &info) == 0 && S_ISDIR(info.st_mode);
}

// Makes one level only: false when the parent is missing, and also when the path already exists.
bool MakeDirectory(const char* path) {
    return path && mkdir(path, 0777) == 0;
}

bool RemoveFile(const char* path) {
    return path && unlink(path) == 0;
}

bool MoveWithoutReplacing(const char* from, const char* to) {
    if (!from || !to) return false;
    // The kernel tests and moves in one step, so a file that appears at the target meanwhile is
    // not overwritten.
    if (renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0) return true;
    // A file system without the flag: test first, then move.
    if (errno != EINVAL && errno != ENOSYS) return false;
    struct stat info;
    // lstat also finds a link whose target is gone, which rename would replace.
    if (lstat(to, &info) == 0) return false;
    return std::rename(from, to) == 0;
}

namespace {
int RemoveEntry(const char* path, const struct stat*, int type, FTW*) {
    // FTW_PHYS reports a link as a link: it is removed itself, never what it points to.
    int result = (type == FTW_DP) ? rmdir(path) : unlink(path);
    // A non-zero result stops nftw at the first entry that cannot be removed; RemoveTree then
    // returns false with part of the tree already gone.
    return result == 0 ? 0 : 1;
}
} // namespace

namespace {
// The folder a tree name names, without trailing "/" and "/." parts, which would make lstat and nftw
// look through a link given as the tree ("link/." is the link's target). Empty for a name whose last
// part is "." or "..": which folder that is depends on links along the way.
std::string TreeFolder(const char* path) {
    // "data/./" loses "/" and then "/." and becomes "data", while "data/.." gives an empty string.
    std::string name = path;
    for (;;) {
        if (name.size() > 1 && name.back() == '/')
            name.pop_back();
        else if (name.size() > 2 && name.compare(name.size() - 2, 2, "/.") == 0)
            name.resize(name.size() - 2);
        else
            break;
    }
    const size_t slash = name.rfind('/');
    const std::string last = slash == std::string::npos ? name : name.substr(slash + 1);
    if (last == "." || last == "..") return {};
    return name;
}
} // namespace

bool RemoveTree(const char* path) {
    if (!path) return false;
    const std::string folder = TreeFolder(path);
    struct stat info;
    // lstat looks at the link itself, so a link to a folder is refused and not followed.
    if (folder.empty() || lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return false;
    // FTW_DEPTH visits the contents before their folder, as rmdir removes only empty ones. The 16
    // limits the folders held open at once, not the depth of the tree.
    return nftw(folder.c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS) == 0;
}

std::string TempDirectory() {
    for (const char* name : {"TMPDIR", "TMP"}) {
        const char* value = getenv(name);
        if (value && value[0]) return value;
    }
    return "/tmp";
}

namespace {
// A child started without waiting is waited for by a thread of its own, so it is reaped as soon as it
// ends and none stays a zombie while the game runs.
void ReapWhenEnded(pid_t child) {
    // The id is captured by value because the detached thread outlives this call.
    std::thread([child] {
        while (waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
        }
    }).detach();
}
} // namespace

// True means that the program was started; its exit status is not passed on, even after waiting.
// While waiting, pump runs about every 50 ms on the calling thread.
bool SpawnProcess(const std::vector<std::string>& argv, const char* folder, bool wait, void (*pump)()) {
    if (argv.empty() || argv[0].empty()) return false;
    if (folder && folder[0] && !IsDirectory(folder)) return false;
    std::vector<char*> args;
    for (const std::string& arg : argv)
        args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Changes the folder in the child only; this process stays where it is.
    if (folder && folder[0]) posix_spawn_file_actions_addchdir_np(&actions, folder);
    pid_t child = 0;
    int status = posix_spawnp(&child, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (status != 0) return false;

    if (!wait) {
        ReapWhenEnded(child);
        return true;
    }
    for (;;) {
        pid_t done = waitpid(child, nullptr, WNOHANG);
        // An error other than EINTR ends the loop too, since waiting longer could not succeed.
        if (done == child || (done < 0 && errno != EINTR)) break;
        if (pump) pump();
        usleep(50 * 1000);
    }
    return true;
}

bool ProgramOnPath(const char* name) {
    if (!name || !name[0]) return false;
    // A name with a slash is a path already, so PATH is not searched.
    if (strchr(name, '/')) return access(name, X_OK) == 0;
    const char* path = getenv("PATH");
    if (!path) return false;
    std::string folders = path;
    size_t start = 0;
    // With "<=" an empty last part counts as well: "/bin:" looks in "/bin" and then in the current
    // folder.
    while (start <= folders.size()) {
        size_t end = folders.find(':', start);
        if (end == std::string::npos) end = folders.size();
        std::string folder = folders.substr(start, end - start);
        if (folder.empty()) folder = ".";
        std::string candidate = folder + "/" + name;
        // Folders can pass the X_OK test too, hence the second check.
        if (access(candidate.c_str(), X_OK) == 0 && IsRegularFile(candidate.c_str())) return true;
        start = end + 1;
    }
    return false;
}

bool StatEntry(const char* path, DirectoryEntry* entry) {
    struct stat info;
    if (!path || stat(path, &info) != 0) return false;
    entry->isDirectory = S_ISDIR(info.st_mode);
    entry->isRegular = S_ISREG(info.st_mode);
    // This is the owner's permission bit, not whether this process may write.
    entry->ownerCanWrite = (info.st_mode & S_IWUSR) != 0;
    return true;
}

std::vector<DirectoryEntry> ListDirectory(const char* folder) {
    std::vector<DirectoryEntry> entries;
    DIR* directory = folder ? opendir(folder) : nullptr;
    if (!directory) return entries;
    const std::string prefix =
        std::string(folder) + (folder[0] && folder[strlen(folder) - 1] == '/' ? "" : "/");
    while (dirent* item = readdir(directory)) {
        DirectoryEntry entry;
        entry.name = item->d_name;
        // Entries that stat cannot reach, such as links without a target, are left out; "." and
        // ".." stay in the list. StatEntry does not touch the name set above.
        if (StatEntry((prefix + entry.name).c_str(), &entry)) entries.push_back(entry);
    }
    closedir(directory);
    // readdir gives no fixed order. Names compare by byte, so "B" comes before "a".
    std::sort(entries.begin(), entries.end(),
              [](const DirectoryEntry& a, const DirectoryEntry& b) { return a.name < b.name; });
    return entries;
}

uint64_t MemoryAvailableBytes() {
    std::ifstream info("/proc/meminfo");
    uint64_t available = 0, swapFree = 0;
    bool known = false;
    std::string name, unit;
    uint64_t kilobytes = 0;
    // Reads a name, a number and the rest of the line. The rest may be empty, so lines without a
    // unit do not end the loop.
    while (info >> name >> kilobytes && std::getline(info, unit)) {
        if (name == "MemAvailable:") {
            available = kilobytes * 1024;
            known = true;
        } else if (name == "SwapFree:") {
            swapFree = kilobytes * 1024;
        }
    }
    // An unknown amount becomes the largest value, so that a test for enough memory does not fail
    // on it.
    return known ? available + swapFree : UINT64_MAX;
}

std::string Platform_GetMachineGuid() {
    for (const char* path : {"/etc/machine-id", "/var/lib/dbus/machine-id"}) {
        std::ifstream file(path);
        std::string id;
        // A missing or empty file moves on to the next path.
        if (file && std::getline(file, id) && !id.empty()) return id;
    }
    return "NOT SUPPORTED";
}

// A refused change, such as a higher priority without the right to it, is not reported and leaves
// the thread as it was.
void Thread_SetNice(int nice) {
    // On Linux the process form with id 0 acts on the calling thread alone.
    setpriority(PRIO_PROCESS, 0, nice);
}

// Looks only for a running interface other than loopback with an IPv4 or IPv6 address. Nothing is
// sent, so true does not prove that a server can be reached.
bool Network_IsConnected() {
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return false;
    bool connected = false;
    for (const ifaddrs* entry = list; entry && !connected; entry = entry->ifa_next) {
        // An interface without an address has a null ifa_addr, which must be ruled out before its
        // family is read.
        if (!entry->ifa_addr || (entry->ifa_flags & IFF_LOOPBACK)) continue;
        const int family = entry->ifa_addr->sa_family;
        connected = (entry->ifa_flags & IFF_UP) && (entry->ifa_flags & IFF_RUNNING) &&
                    (family == AF_INET || family == AF_INET6);
    }
    freeifaddrs(list);
    return connected;
}

std::string Locale_Name() {
    // LC_ALL overrides LC_MESSAGES, which overrides LANG; an empty value is skipped.
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(name);
        if (value && *value) return value;
    }
    return "";
}

bool TestRun() {
    const char* flag = std::getenv("VEL_TEST");
    return flag && std::strcmp(flag, "1") == 0;
}

namespace {
UrlLauncher urlLauncher = nullptr;

bool StartsWithNoCase(const char* text, const char* prefix) {
    return strncasecmp(text, prefix, strlen(prefix)) == 0;
}
} // namespace

bool UrlIsOpenable(const char* url, bool allowFile) {
    if (!url) return false;
    // Control characters are refused anywhere in the text. Without the cast, UTF-8 bytes above
    // 0x7F would be negative where char is signed and be refused too.
    for (const char* at = url; *at; ++at)
        if (static_cast<unsigned char>(*at) < 0x20 || *at == 0x7F) return false;
    return StartsWithNoCase(url, "http://") || StartsWithNoCase(url, "https://") ||
           StartsWithNoCase(url, "mailto:") || (allowFile && StartsWithNoCase(url, "file:/"));
}

bool OpenUrl(const char* url, bool allowFile) {
    if (!UrlIsOpenable(url, allowFile)) return false;
    // The URL is a single argument and no shell reads it, so "&" or a space in it has no special
    // meaning.
    const std::vector<std::string> argv{"xdg-open", url};
    // Comes before the test-run check, so a launcher that was set is used in test runs as well.
    if (urlLauncher) return urlLauncher(argv);
    if (TestRun()) {
        std::fprintf(stderr, "url opener: xdg-open %s\n", url);
        return true;
    }
    return ProgramOnPath("xdg-open") && SpawnProcess(argv, nullptr, false, nullptr);
}

// Null brings back the normal way through xdg-open.
void SetUrlLauncher(UrlLauncher launcher) {
    urlLauncher = launcher;
}

} // namespace host
