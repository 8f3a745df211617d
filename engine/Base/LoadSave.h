#pragma once
// The two name mappings of every file a built-in reads or writes, and whole-file wrappers over them.
// Reads go to the game folder (the read location), writes to the per-user save area (the save location).
// Names use '/' inside; a '\' in a name becomes '/'.

#include <cstdint>
#include <cstdio>
#include <string>
#include "Base/LoadSaveFOpen.h"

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
