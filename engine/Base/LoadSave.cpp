#include "Base/LoadSave.h"
#include <dirent.h>
#include <fcntl.h>
#include <climits>
#include <csignal>
#include <cerrno>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <set>
#include <thread>
#include <vector>
#include <sys/stat.h>
#include <unistd.h>
#include "Function/Function_File.h"
#include "Base/LoadSaveFOpen.h"
#include "Platform/MemoryManager.h"
#include "Base/Console.h"
#include "host/fs/Fs.h"

namespace {

std::string savePrePend;
std::string savePrePendOverride;
std::string gameName;
std::string workingDirectory;
std::string gameDirectory;
std::string parentSaveDirectory;

std::string WithSlashes(const char* name) {
    std::string text = name ? name : "";
    for (char& c : text)
        if (c == '\\') c = '/';
    return text;
}

// A folder text as the roots keep it: normalised, ending with '/'; empty stays empty.
std::string AsFolder(const char* folder) {
    std::string text = WithSlashes(folder);
    if (text.empty()) return text;
    text = std::filesystem::path(text).lexically_normal().string();
    if (text.back() != '/') text += '/';
    return text;
}

// The absolute, lexically normalised form of a name against the current folder (no disk access).
std::string FullPath(const std::string& currentDirectory, const char* name) {
    std::string text = WithSlashes(name);
    std::filesystem::path path(text);
    if (!path.is_absolute()) path = std::filesystem::path(currentDirectory) / path;
    return path.lexically_normal().string();
}

// Whether the path lies in the folder (which ends with '/'), comparing whole components; on success
// rest receives the part after the folder.
bool InsideFolder(const std::string& path, const std::string& folder, std::string* rest) {
    if (folder.empty()) return false;
    const std::string bare = folder.size() > 1 ? folder.substr(0, folder.size() - 1) : std::string();
    if (path == bare || path == folder) {
        if (rest) rest->clear();
        return true;
    }
    if (path.compare(0, folder.size(), folder) != 0) return false;
    if (rest) *rest = path.substr(folder.size());
    return true;
}

// A game name becomes one folder name: separators cannot lead out of the data root.
std::string SafeFolderName(const std::string& name) {
    if (name == "." || name == "..") return {};
    std::string folder = name;
    std::replace_if(
        folder.begin(), folder.end(), [](char c) { return c == '/' || c == '\\'; }, '_');
    return folder;
}

// A name the allow list lets be written where it says: the same path as a plain entry, or inside the
// folder of a prefix entry (whole components, after ".." is resolved on both sides).
bool AllowedAsNamed(const std::string& currentDirectory, const std::string& full) {
    for (const FileNameListEntry* entry = AllowedSaveLocations; entry; entry = entry->next) {
        if (!entry->text || !entry->text[0]) continue;
        const std::string allowed = FullPath(currentDirectory, entry->text);
        if (entry->isPrefix ? InsideFolder(full, AsFolder(allowed.c_str()), nullptr) : full == allowed)
            return true;
    }
    return false;
}

bool CopyOut(const std::string& result, char* out, int size) {
    if (!out || size <= 0) return false;
    if (result.empty() || result.size() >= static_cast<size_t>(size)) {
        out[0] = '\0';
        return false;
    }
    memcpy(out, result.c_str(), result.size() + 1);
    return true;
}

} // namespace

const char* GetSavePrePend() {
    if (!savePrePend.empty()) return savePrePend.c_str();
    if (!savePrePendOverride.empty()) {
        savePrePend = savePrePendOverride;
        StartupLog->Output("SavePrePend = %s\n", savePrePend.c_str());
        return savePrePend.c_str();
    }
    const std::string folder = SafeFolderName(gameName);
    if (folder.empty()) return savePrePend.c_str();
    const std::string root = host::DataHomeRoot();
    if (root.empty()) return savePrePend.c_str();
    savePrePend = AsFolder(root.c_str()) + folder + "/";
    StartupLog->Output("SavePrePend = %s\n", savePrePend.c_str());
    return savePrePend.c_str();
}

void SavePrePend_SetGameName(const char* name) {
    gameName = name ? name : "";
    savePrePend.clear();
}

void SavePrePend_Reset() {
    savePrePend.clear();
}

void SavePrePend_SetOverride(const char* folder) {
    savePrePendOverride = AsFolder(folder);
    savePrePend.clear();
}

void LoadSave_SetWorkingDirectory(const char* folder) {
    workingDirectory = AsFolder(folder);
}
void LoadSave_SetGameDirectory(const char* folder) {
    gameDirectory = AsFolder(folder);
}
void LoadSave_SetParentSaveDirectory(const char* folder) {
    parentSaveDirectory = AsFolder(folder);
}

LoadSaveRoots LoadSave_CurrentRoots() {
    LoadSaveRoots roots;
    roots.currentDirectory = AsFolder(host::CurrentDirectory().c_str());
    roots.gameDirectory = gameDirectory.empty() ? roots.currentDirectory : gameDirectory;
    roots.workingDirectory = workingDirectory;
    roots.savePrePend = GetSavePrePend();
    roots.parentSaveDirectory = parentSaveDirectory;
    return roots;
}

std::string LoadSave_MapBundleName(const LoadSaveRoots& roots, const char* name) {
    if (!name) return {};
    const std::string full = FullPath(roots.currentDirectory, name);
    std::string rest;
    if (InsideFolder(full, roots.currentDirectory, &rest)) {
        if (InsideFolder(full, roots.gameDirectory, nullptr)) return full;
        return roots.gameDirectory + rest;
    }
    if (InsideFolder(full, roots.workingDirectory, &rest)) return roots.gameDirectory + rest;
    if (FileNameList_Match(OpenDialogNameList, full.c_str())) return full;
    return {};
}

std::string LoadSave_MapSaveName(const LoadSaveRoots& roots, const char* name) {
    if (!name) return {};
    const std::string full = FullPath(roots.currentDirectory, name);
    const bool chosen = FileNameList_Match(SaveDialogNameList, full.c_str());
    std::string rest;
    std::string result;
    // A name already in the save area keeps its place, even when the save area lies inside the
    // current folder.
    if (InsideFolder(full, roots.savePrePend, nullptr) || AllowedAsNamed(roots.currentDirectory, full))
        result = full;
    else if (!roots.savePrePend.empty() && InsideFolder(full, roots.currentDirectory, &rest))
        result = roots.savePrePend + rest;
    else if (!roots.savePrePend.empty() && InsideFolder(full, roots.workingDirectory, &rest))
        result = roots.savePrePend + rest;
    else if (roots.savePrePend.empty() && (InsideFolder(full, roots.currentDirectory, nullptr) ||
                                           InsideFolder(full, roots.workingDirectory, nullptr)))
        result = full; // no save area: names stay where they are, within the allowed folders
    if (!result.empty()) {
        if (chosen) DebugConsole->Output("Warning! Save location - redirected to: '%s'\n", result.c_str());
        return result;
    }
    if (InsideFolder(full, roots.parentSaveDirectory, nullptr)) {
        if (chosen)
            DebugConsole->Output("Warning! Save location - redirected to  parent app working dir: '%s'\n",
                                 roots.savePrePend.c_str());
        return full;
    }
    if (chosen) return full;
    DebugConsole->Output("Error! not allowing save with filename '%s'.", full.c_str());
    return {};
}

bool LoadSave_GetBundleFileName(char* out, int size, const char* name) {
    return CopyOut(LoadSave_MapBundleName(LoadSave_CurrentRoots(), name), out, size);
}

bool LoadSave_GetSaveFileName(char* out, int size, const char* name) {
    return CopyOut(LoadSave_MapSaveName(LoadSave_CurrentRoots(), name), out, size);
}

FILE* LoadSave_FileOpen(const char* name, const char* mode) {
    if (!name || !mode || !name[0]) return nullptr;
    return fopen(name, mode);
}

// Opening a pipe or a device for reading can wait forever for a writer: only a regular file is read.
FILE* LoadSave_OpenRegularFile(const char* path) {
    if (!path || !path[0]) return nullptr;
    const int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return nullptr;
    struct stat status;
    FILE* file = fstat(fd, &status) == 0 && S_ISREG(status.st_mode) ? fdopen(fd, "rb") : nullptr;
    if (!file) close(fd);
    return file;
}

void* LoadSave_ReadFile(const char* path, int* size) {
    FILE* file = LoadSave_OpenRegularFile(path);
    if (!file) return nullptr;
    long length = -1;
    if (fseek(file, 0, SEEK_END) == 0) length = ftell(file);
    if (length < 0 || length > INT_MAX - 1 || fseek(file, 0, SEEK_SET) != 0) {
        fclose(file);
        return nullptr;
    }
    void* block = VEL_ALLOC(static_cast<uint32_t>(length > 0 ? length : 1), true);
    size_t read = length > 0 ? fread(block, 1, static_cast<size_t>(length), file) : 0;
    fclose(file);
    if (read != static_cast<size_t>(length)) {
        MemoryManager_Free(block);
        return nullptr;
    }
    if (size) *size = static_cast<int>(length);
    return block;
}

bool LoadSave_CanOpen(const char* path) {
    FILE* file = LoadSave_OpenRegularFile(path);
    if (!file) return false;
    fclose(file);
    return true;
}

namespace {
std::string SaveLocation(const char* name) {
    return LoadSave_MapSaveName(LoadSave_CurrentRoots(), name);
}
std::string ReadLocation(const char* name) {
    return LoadSave_MapBundleName(LoadSave_CurrentRoots(), name);
}
} // namespace

void* LoadSave_ReadSaveFile(const char* name, int* size) {
    return LoadSave_ReadFile(SaveLocation(name).c_str(), size);
}
void* LoadSave_ReadBundleFile(const char* name, int* size) {
    return LoadSave_ReadFile(ReadLocation(name).c_str(), size);
}
bool LoadSave_SaveFileExists(const char* name) {
    return LoadSave_CanOpen(SaveLocation(name).c_str());
}
bool LoadSave_BundleFileExists(const char* name) {
    return LoadSave_CanOpen(ReadLocation(name).c_str());
}

std::string LoadSave_SaveOrBundlePath(const char* name) {
    std::string saved = SaveLocation(name);
    if (LoadSave_CanOpen(saved.c_str())) return saved;
    std::string bundled = ReadLocation(name);
    if (LoadSave_CanOpen(bundled.c_str())) return bundled;
    return {};
}

void* LoadSave_ReadSaveOrBundleFile(const char* name, int* size) {
    const std::string path = LoadSave_SaveOrBundlePath(name);
    return path.empty() ? nullptr : LoadSave_ReadFile(path.c_str(), size);
}

namespace {

// The writer's process id in a temporary's name "<file>.tmp<pid>" or "<file>.tmp<pid>.<n>"; 0 when
// the entry is no temporary of that file.
pid_t TemporaryWriter(const std::string& entry, const std::string& fileName) {
    const std::string prefix = fileName + ".tmp";
    if (entry.compare(0, prefix.size(), prefix) != 0) return 0;
    const char* digits = entry.c_str() + prefix.size();
    char* end = nullptr;
    const long pid = strtol(digits, &end, 10);
    if (end == digits || pid <= 0 || pid > INT_MAX || (*end && *end != '.')) return 0;
    return static_cast<pid_t>(pid);
}

// Temporaries of the file left by writers that were killed: their process is gone.
void RemoveStaleTemporaries(const std::string& folder, const std::string& fileName) {
    DIR* directory = opendir(folder.c_str());
    if (!directory) return;
    while (const dirent* entry = readdir(directory)) {
        const pid_t writer = TemporaryWriter(entry->d_name, fileName);
        if (writer != 0 && writer != getpid() && kill(writer, 0) != 0 && errno == ESRCH)
            unlinkat(dirfd(directory), entry->d_name, 0);
    }
    closedir(directory);
}

// A new temporary beside the path, made by this call alone: an existing name (a link planted there,
// or anything else) is never opened but passed over for the next name.
int CreateTemporary(const std::string& path, std::string& temporary) {
    const std::string base = path + ".tmp" + std::to_string(getpid());
    for (int attempt = 0; attempt < 100; ++attempt) {
        temporary = attempt == 0 ? base : base + "." + std::to_string(attempt);
        const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

bool WriteAll(int fd, const void* bytes, size_t size) {
    const auto* at = static_cast<const uint8_t*>(bytes);
    while (size > 0) {
        const ssize_t written = write(fd, at, size);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        at += written;
        size -= static_cast<size_t>(written);
    }
    return true;
}

// The rename is on disk only once the folder's entry is.
void SyncFolder(const std::string& folder) {
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    fsync(fd);
    close(fd);
}

// Folders whose entries a write renamed, synced on a thread of their own. The file's bytes are on disk
// before its rename, so a folder synced late can only show the file's previous complete version after
// a power cut, as a write a moment later would; the writer does not wait for the disk twice. A forked
// copy of the process has no such thread and syncs as it writes.
class FolderSyncer {
  public:
    void Queue(const std::string& folder) {
        const pid_t owner = owner_.load();
        if (owner != 0 && owner != getpid()) {
            SyncFolder(folder);
            return;
        }
        {
            std::lock_guard<std::mutex> lock(mutex_);
            pending_.insert(folder);
            if (owner_.load() == 0) {
                owner_ = getpid();
                std::thread([this] { Run(); }).detach();
                std::atexit([] { LoadSave_SyncWrittenFolders(); });
            }
        }
        changed_.notify_all();
    }

    void WaitForAll() {
        if (owner_.load() != getpid()) return;
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [this] { return pending_.empty() && !syncing_; });
    }

  private:
    void Run() {
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            changed_.wait(lock, [this] { return !pending_.empty(); });
            const std::string folder = *pending_.begin();
            pending_.erase(pending_.begin());
            syncing_ = true;
            lock.unlock();
            SyncFolder(folder);
            lock.lock();
            syncing_ = false;
            changed_.notify_all();
        }
    }

    std::atomic<pid_t> owner_{0};
    std::mutex mutex_;
    std::condition_variable changed_;
    std::set<std::string> pending_;
    bool syncing_ = false;
};

// Never destroyed: its thread waits on it until the process ends, after the last wait at exit.
FolderSyncer& WrittenFolders() {
    static FolderSyncer* syncer = new FolderSyncer;
    return *syncer;
}

} // namespace

bool LoadSave_FileHolds(const char* path, const void* bytes, size_t size) {
    FILE* file = LoadSave_OpenRegularFile(path);
    if (!file) return false;
    const auto* expected = static_cast<const uint8_t*>(bytes);
    std::vector<uint8_t> piece(65536);
    size_t at = 0;
    bool same = true;
    for (size_t got; same && (got = fread(piece.data(), 1, piece.size(), file)) > 0; at += got)
        same = at + got <= size && std::equal(piece.begin(), piece.begin() + ptrdiff_t(got), expected + at);
    same = same && at == size && !ferror(file);
    fclose(file);
    return same;
}

void LoadSave_SyncWrittenFolders() {
    WrittenFolders().WaitForAll();
}

namespace {

// The write of LoadSave_WriteFileAtomic; 0 when the path holds the bytes, else why it does not (an
// errno value).
int WriteFileAtomic(const char* path, const void* bytes, size_t size) {
    if (!path || !path[0]) return ENOENT;
    const std::filesystem::path target(path);
    const std::string folder = target.has_parent_path() ? target.parent_path().string() : ".";
    // Every write clears what killed writers left, even one that then finds nothing to write.
    RemoveStaleTemporaries(folder, target.filename().string());
    // A file its owner may not write stays, as a write in place would have left it; so does one its
    // owner may not read: it may be the very save the game failed to read, and a new file over it would
    // lose that save.
    struct stat existing;
    const bool exists = lstat(path, &existing) == 0 && S_ISREG(existing.st_mode);
    if (exists && (existing.st_mode & (S_IRUSR | S_IWUSR)) != (S_IRUSR | S_IWUSR)) return EACCES;
    // Writing the bytes the file already holds would cost two waits for the disk and change nothing.
    if (exists && size_t(existing.st_size) == size && LoadSave_FileHolds(path, bytes, size)) return 0;
    std::string temporary;
    const int fd = CreateTemporary(path, temporary);
    if (fd < 0) return errno ? errno : EEXIST;
    errno = 0;
    int failure = WriteAll(fd, bytes, size) ? 0 : (errno ? errno : EIO);
    if (fsync(fd) != 0 && !failure) failure = errno;
    if (close(fd) != 0 && !failure) failure = errno;
    if (!failure && rename(temporary.c_str(), path) != 0) failure = errno;
    if (failure) {
        unlink(temporary.c_str());
        return failure;
    }
    WrittenFolders().Queue(folder);
    return 0;
}

// Save files whose last write failed: each failure is told once, not at every retry, until a write
// of the file succeeds again.
std::mutex failingSavesMutex;
std::set<std::string> failingSaves;

void TellSaveOutcome(const char* name, int failure) {
    std::lock_guard<std::mutex> lock(failingSavesMutex);
    if (!failure) {
        failingSaves.erase(name);
        return;
    }
    if (failingSaves.insert(name).second)
        ErrorConsole->Output("Could not write %s: %s\n", name, strerror(failure));
}

} // namespace

bool LoadSave_WriteFileAtomic(const char* path, const void* bytes, size_t size) {
    return WriteFileAtomic(path, bytes, size) == 0;
}

bool LoadSave_WriteSaveFile(const char* name, const void* bytes, int size) {
    if (size < 0) return false;
    const std::string path = SaveLocation(name);
    if (path.empty()) return false;
    File_CreateParentDirectory(path.c_str());
    const int failure = WriteFileAtomic(path.c_str(), bytes, static_cast<size_t>(size));
    TellSaveOutcome(name, failure);
    return failure == 0;
}

bool LoadSave_DeleteSaveFile(const char* name) {
    const std::string path = SaveLocation(name);
    return !path.empty() && host::RemoveFile(path.c_str());
}

void LoadSave_ReadIniOptions(IniFile*) {}
