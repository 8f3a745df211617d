#pragma once
// The two name mappings of every file a built-in reads or writes, and whole-file wrappers over them.
// Reads go to the game folder (the read location), writes to the per-user save area (the save location).
// Names use '/' inside; a '\' in a name becomes '/'.

#include <cstdint>
#include <cstdio>
#include <string>
#include "IO/LoadSaveFOpen.h"

// The save area, "<data root>/<game name>/"; empty while there is no game name or no data root.
// Built on first need.
const char* GetSavePrePend();
// The game name that names the save area (from the package header); empty for none.
void SavePrePend_SetGameName(const char* name);
// Forgets the save area so the next GetSavePrePend builds it again (a restart into another game).
void SavePrePend_Reset();
// A folder that is the save area whatever the game's name (a game launched by another); empty for none.
void SavePrePend_SetOverride(const char* folder);

// The folders the mappings accept names from. Each folder ends with '/'; empty means unset.
struct LoadSaveRoots {
    std::string currentDirectory;
    std::string gameDirectory;
    std::string workingDirectory;
    std::string savePrePend;
    std::string parentSaveDirectory; // the save folder of the game that started this one
};
// The roots as the runner has them now.
LoadSaveRoots LoadSave_CurrentRoots();

// Set by the loader: the game package's folder (working_directory) and the game folder.
void LoadSave_SetWorkingDirectory(const char* folder);
void LoadSave_SetGameDirectory(const char* folder);
void LoadSave_SetParentSaveDirectory(const char* folder);

// The mappings over given roots; an empty result is a refusal. The save mapping prints its warning
// or refusal on DebugConsole.
std::string LoadSave_MapBundleName(const LoadSaveRoots& roots, const char* name);
std::string LoadSave_MapSaveName(const LoadSaveRoots& roots, const char* name);

// The same over the current roots, written into the caller's buffer. A result that does not fit is
// refused (empty buffer); false then, and for a refused or null name.
bool LoadSave_GetBundleFileName(char* out, int size, const char* name);
bool LoadSave_GetSaveFileName(char* out, int size, const char* name);

// Opens a file by its name as given (no mapping).
FILE* LoadSave_FileOpen(const char* name, const char* mode);
// The whole file as a new memory-manager block (1 byte for an empty file); null when it cannot be
// opened, size untouched then.
void* LoadSave_ReadFile(const char* path, int* size);
bool LoadSave_CanOpen(const char* path);
void* LoadSave_ReadSaveFile(const char* name, int* size);
void* LoadSave_ReadBundleFile(const char* name, int* size);
bool LoadSave_SaveFileExists(const char* name);
bool LoadSave_BundleFileExists(const char* name);
// Writes through a temporary file renamed over the old one, so an interrupted write loses nothing. A
// failed write leaves the old file and is told on the error console with its reason, once, until a
// write of that file succeeds again.
bool LoadSave_WriteSaveFile(const char* name, const void* bytes, int size);
bool LoadSave_DeleteSaveFile(const char* name);
// Reads the whole file at the save location when it is there, else at the read location.
void* LoadSave_ReadSaveOrBundleFile(const char* name, int* size);
// The path that read takes; empty when neither location holds the file.
std::string LoadSave_SaveOrBundlePath(const char* name);
// A regular file opened for reading, else null (a pipe or a device could wait forever for a writer).
FILE* LoadSave_OpenRegularFile(const char* path);

struct IniFile;
void LoadSave_ReadIniOptions(IniFile* options);

// Writes bytes to a path through a temporary file in the same folder renamed over the path; a file that
// already holds them is left as it is. The bytes are on disk before the rename; the folder's entry
// follows on a thread of its own.
bool LoadSave_WriteFileAtomic(const char* path, const void* bytes, size_t size);
// Waits until every folder a write renamed into is on disk.
void LoadSave_SyncWrittenFolders();
// Whether the regular file at the path holds exactly these bytes, read a piece at a time.
bool LoadSave_FileHolds(const char* path, const void* bytes, size_t size);

// ---- HTTP requests ----
// Every web request runs on a worker thread of its own, at most eight at once; further requests wait on
// the async request list and start, oldest first, as workers end. The worker fills its record's status,
// response headers and body; the async phase hands the result out once the worker has ended.

// Set by every built-in that starts a request; while set, the error of each failed request is printed
// as "HttpError:%s\n" on DebugConsole.
extern bool HttpInUse;
constexpr int32_t HTTP_MAX_WORKERS = 8;
// The result block a request starts with.
constexpr int32_t HTTP_RESULT_BLOCK = 131072;
// States of a request waiting for a worker, by kind.
constexpr int32_t HTTP_STATE_WAIT_POST = 8, HTTP_STATE_WAIT_GET = 9, HTTP_STATE_WAIT_CUSTOM = 10;
// The largest response body a record can hold.
constexpr int64_t HTTP_MAX_RESULT = INT32_MAX;

// The bounds of every request: a response body past `resultBytes` (at most HTTP_MAX_RESULT) and a
// transfer still going after `transferMilliseconds` end their request with an error, as a connection
// that stays silent for a minute does.
struct HttpLimits {
    int64_t resultBytes = int64_t(256) << 20;
    int64_t transferMilliseconds = 10 * 60 * 1000;
};
// For requests started from now on.
void Http_SetLimits(const HttpLimits& limits);
HttpLimits Http_GetLimits();

// Each starts a request (GET, a form POST of the text, or the given method with header lines and a
// body of bodyLength bytes, -1 for a text) whose record takes the next request id. True when a worker
// started it, false when it waits (or no request could be made: then no record exists).
bool HttpRequest(const char* url, int32_t unused, AsyncResultCallback completion,
                 AsyncCleanupCallback cleanup, void* userData);
bool HttpPostString(const char* url, const char* body, AsyncResultCallback completion,
                    AsyncCleanupCallback cleanup, void* userData);
bool HttpRequestCustom(const char* url, const char* method, const char* headers, const void* body,
                       AsyncResultCallback completion, AsyncCleanupCallback cleanup, void* userData,
                       int32_t bodyLength);
// Every frame, before the request list is walked: reaps ended workers (their records become finished,
// a failure printed) and starts waiting requests while fewer than eight run.
void HttpProcessErrors();
// Unlinks a record from the async request list and deletes it.
void HttpFreeContext(HTTP_REQ_CONTEXT* record);
// Whether a finished request failed (no response, or one that broke off).
bool Http_RequestFailed(const HTTP_REQ_CONTEXT* record);
// The number of workers running now.
int32_t Http_WorkerCount();
// The capacity a result block of `capacity` bytes grows to so that `needed` bytes fit: half as large
// again, at least `needed`, at most the result limit; -1 when `needed` passes that limit.
int64_t Http_GrownCapacity(int64_t capacity, int64_t needed);
// A GET of an address for a loader of the program (HttpInUse raised); false when no request could be
// made, and then the clean-up will never see userData.
bool Http_StartDownload(const char* url, AsyncResultCallback completion, AsyncCleanupCallback cleanup,
                        void* userData);
// Whether the name is a web address the request layer fetches: "http://" or "https://", as written.
bool Http_IsWebAddress(const char* name);
// The async map of a picture downloaded into asset `index` (filename, id, http_status, status) in
// *mapId; true when the picture came whole with status 200 and may be decoded. A transfer that broke
// off counts as no data: part of a picture is never shown.
bool Http_ImageDownloadArrived(const HTTP_REQ_CONTEXT* record, int32_t index, int32_t* mapId);
// Shutdown: stops every running transfer, waits for its worker and deletes every record on the list.
void Http_Shutdown();
