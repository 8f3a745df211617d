#pragma once
// Folders, files, the per-user data root and child processes over POSIX.

#include <cstdint>
#include <string>
#include <vector>

namespace host {

// A test run (VEL_TEST=1 in the environment): nothing waits for a person or reaches past this machine.
bool TestRun();

// The root under which each game keeps its save area: $XDG_DATA_HOME, else ~/.local/share.
// Empty when neither the variable nor a home folder is known.
std::string DataHomeRoot();

// The process's current folder; empty when it cannot be read.
std::string CurrentDirectory();

bool IsRegularFile(const char* path);
bool IsDirectory(const char* path);
// Creates one folder (its parent must exist); true when it was created.
bool MakeDirectory(const char* path);
// Removes a folder and everything below it without following symbolic links; true when the folder
// itself is gone. Stops at the first entry that cannot be removed. A name ending in "." or ".." is
// refused; trailing "/" and "/." are dropped, so a link named that way is not emptied through.
bool RemoveTree(const char* path);
bool RemoveFile(const char* path);
// Renames a file or folder unless something already has the new name; true when it was moved.
bool MoveWithoutReplacing(const char* from, const char* to);

// The temporary folder: $TMPDIR, else $TMP, else "/tmp".
std::string TempDirectory();

// Starts argv[0] (looked up on PATH when it has no '/') with the given arguments, in the folder when
// one is given; never through a shell. With wait set, polls every 50 ms, calling pump between polls,
// until the child ends. True when the child was started.
bool SpawnProcess(const std::vector<std::string>& argv, const char* folder, bool wait, void (*pump)());

// Gives the calling thread that nice value (-20 to 19); raising the priority needs a privilege the
// process may not have, and then nothing changes.
void Thread_SetNice(int nice);

// True when an executable of that name is found on PATH.
bool ProgramOnPath(const char* name);

// Hands an http, https or mailto address to the desktop's opener (xdg-open) as one argument, never
// through a shell. An address of another scheme or holding control characters is refused; a "file:/"
// address only when the caller built it for a file it found (allowFile). True when the opener was
// started. In a test run (VEL_TEST=1) nothing is started: the command goes to standard error as
// "url opener: xdg-open <address>" and counts as started.
bool OpenUrl(const char* url, bool allowFile = false);
// Whether OpenUrl would hand the address on.
bool UrlIsOpenable(const char* url, bool allowFile = false);
// Tests replace what starts the opener (argv as OpenUrl builds it); null restores xdg-open.
using UrlLauncher = bool (*)(const std::vector<std::string>& argv);
void SetUrlLauncher(UrlLauncher launcher);

// What a folder listing tells of one entry.
struct DirectoryEntry {
    std::string name;
    bool isDirectory = false;
    bool isRegular = false;
    bool ownerCanWrite = true;
};
// The entries of a folder (with "." and ".."), sorted by name; empty when it cannot be read.
std::vector<DirectoryEntry> ListDirectory(const char* folder);
// The entry at a path; false when there is none.
bool StatEntry(const char* path, DirectoryEntry* entry);

// What the system can still hand out without killing a process for it: the memory it reports as
// available plus free swap, in bytes; the largest value when it does not say.
uint64_t MemoryAvailableBytes();

// The identity of this machine: /etc/machine-id, else /var/lib/dbus/machine-id, else a fixed text.
std::string Platform_GetMachineGuid();

// A network interface other than the loopback is up, running and has an address.
bool Network_IsConnected();
// The user's locale name as the environment gives it ("en_GB.UTF-8"); empty when none is set.
std::string Locale_Name();

} // namespace host
