// The file-system built-ins: existence, deleting, renaming, copying, folders, the file search,
// attributes, file names, programs, the environment and the command-line parameters. Every change
// happens in the save area; files beside the game are only read.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>
#include "Function/Function_File.h"
#include "Function/Function_File_Builtins.h"
#include "Base/LoadSave.h"
#include "Platform/MemoryManager.h"
#include "Base/Console.h"
#include "Base/CommandLine.h"
#include "Base/ErrorReport.h"
#include "Support/Support_FileM.h"
#include "Support/Support_Various.h"
#include "host/fs/Fs.h"
#include "Base/Text.h"

namespace {

// State of the one file search that can run at a time. F_FileFindFirst collects all the names at
// once, F_FileFindNext steps through them and F_FileFindClose drops them. Starting another search
// discards the one before.
struct FindListRecord {
    // Position of the name handed out last.
    int32_t index = 0;
    std::vector<std::string> names;
    // Set only once at least one name was found; until then F_FileFindNext answers with empty
    // text.
    bool active = false;
} FindList;

// Takes over a memory-manager text: it is freed here after being set, so the caller must not use
// it again.
void SetOwnedText(ScriptValue* result, char* text) {
    File_SetText(result, text);
    MemoryManager_Free(text);
}

// The folder part of a name: before its last separator (empty when that is the first character);
// for a bare name, the folder of the file in the save area or beside the game.
std::string FolderPart(const char* name) {
    const std::string text = name;
    // Both slash styles count as separators, so "a/b\c.txt" gives "a/b".
    const size_t cut = text.find_last_of("/\\");
    std::string folder = cut == std::string::npos ? std::string() : text.substr(0, cut);
    // A name whose only separator is its first character also has an empty folder here, so it goes
    // on to the lookup below like a bare name.
    if (!folder.empty()) return folder;
    const std::string found = File_ExistingLocation(name, false);
    const size_t foundCut = found.find_last_of("/\\");
    // A file found in neither place gives an empty path, which has no separator and so yields an
    // empty folder.
    return foundCut == std::string::npos || foundCut == 0 ? std::string() : found.substr(0, foundCut);
}

// The save area itself is never destroyed, only what lies in it.
bool IsSaveAreaRoot(const std::string& path) {
    std::string root = GetSavePrePend();
    // Trailing slashes are dropped from both paths so that "save/" and "save" compare equal. A
    // lone "/" is kept, since cutting it would leave an empty string.
    while (root.size() > 1 && root.back() == '/')
        root.pop_back();
    std::string trimmed = path;
    while (trimmed.size() > 1 && trimmed.back() == '/')
        trimmed.pop_back();
    // An empty root counts as a match, so F_DirectoryDestroy refuses to delete anything while the
    // save area has no path.
    return root.empty() || trimmed == root;
}

} // namespace

VEL_BUILTIN(F_FileExists) {
    const char* name = GivenString(args, argc, 0);
    File_SetNumber(result, LoadSave_BundleFileExists(name) || LoadSave_SaveFileExists(name) ? 1 : 0);
}

VEL_BUILTIN(F_FileDelete) {
    const char* name = GivenString(args, argc, 0);
    // Only the save area is looked at. For a file that exists solely beside the game, nothing is
    // deleted and the result is not written.
    if (LoadSave_SaveFileExists(name)) File_SetNumber(result, LoadSave_DeleteSaveFile(name) ? 1 : 0);
}

VEL_BUILTIN(F_FileRename) {
    const char* from = GivenString(args, argc, 0);
    // A source missing from the save area ends the call before the result is written.
    if (!LoadSave_SaveFileExists(from)) return;
    const std::string target = File_SaveLocation(GivenString(args, argc, 1));
    // As on the system the game was made for, an existing file of the new name is never replaced.
    const bool renamed =
        !target.empty() && host::MoveWithoutReplacing(File_SaveLocation(from).c_str(), target.c_str());
    File_SetNumber(result, renamed ? 1 : 0);
}

// The source is read whole and the target written through a temporary file.
VEL_BUILTIN(F_FileCopy) {
    // Failure is stored up front, so the early returns below need not set it; only the last line
    // changes it to 0.
    File_SetNumber(result, -1);
    const char* source = GivenString(args, argc, 0);
    const char* target = GivenString(args, argc, 1);
    const std::string sourcePath = File_ExistingLocation(source, false);
    const std::string targetPath = File_SaveLocation(target);
    if (!targetPath.empty()) File_CreateParentDirectory(targetPath.c_str());
    int size = 0;
    // The source is tried first at its resolved path and then, if that gives no bytes, in the
    // bundle under the name the script passed.
    void* bytes = sourcePath.empty() ? nullptr : LoadSave_ReadFile(sourcePath.c_str(), &size);
    if (!bytes) bytes = LoadSave_ReadBundleFile(source, &size);
    if (!bytes) {
        DebugConsole->Output("Unable to open source file %s\n", source);
        return;
    }
    // An empty target path counts as not written instead of returning at once, so that the bytes
    // read are still freed.
    const bool written =
        !targetPath.empty() && LoadSave_WriteFileAtomic(targetPath.c_str(), bytes, static_cast<size_t>(size));
    // Freed before the outcome is examined, so the failing and the successful way out both release
    // the buffer.
    MemoryManager_Free(bytes);
    if (!written) {
        DebugConsole->Output("Unable to open destination file %s\n", target);
        return;
    }
    File_SetNumber(result, 0);
}

VEL_BUILTIN(F_DirectoryExists) {
    const char* name = GivenString(args, argc, 0);
    const bool exists =
        DirectoryExists(File_SaveLocation(name).c_str()) || DirectoryExists(File_ReadLocation(name).c_str());
    File_SetNumber(result, exists ? 1 : 0);
}

VEL_BUILTIN(F_DirectoryCreate) {
    // Not const, because DirectoryCreate is given the string's writable buffer.
    std::string path = File_SaveLocation(GivenString(args, argc, 0));
    File_SetNumber(result, !path.empty() && DirectoryCreate(path.data()) ? 1 : 0);
}

VEL_BUILTIN(F_DirectoryDestroy) {
    if (argc < 1 || !ArgString(args, 0)) return;
    const std::string path = File_SaveLocation(ArgString(args, 0));
    // Both tests guard a recursive kind of loss: an empty path means no usable location, and the
    // root would take every save with it.
    if (!path.empty() && !IsSaveAreaRoot(path)) DirectoryDestroy(path.c_str());
}

VEL_BUILTIN(F_FileFindFirst) {
    File_SetText(result, "");
    // The old search is cleared before the new one is made, so a search without hits leaves none
    // active.
    FindList = FindListRecord{};
    const char* mask = GivenString(args, argc, 0);
    const std::string saveMask = File_SaveLocation(mask);
    const std::string bundleMask = File_ReadLocation(mask);
    Find_CollectFiles(&FindList.names, saveMask.c_str(), bundleMask.c_str(), GivenReal(args, argc, 1));
    if (FindList.names.empty()) return;
    FindList.active = true;
    File_SetText(result, FindList.names[0].c_str());
}

VEL_BUILTIN(F_FileFindNext) {
    File_SetText(result, "");
    if (!FindList.active) return;
    // The first name was already returned by F_FileFindFirst, so the index moves before the read.
    // With the names a and b the calls give a, b and then empty text for every further call.
    ++FindList.index;
    if (static_cast<size_t>(FindList.index) < FindList.names.size())
        File_SetText(result, FindList.names[static_cast<size_t>(FindList.index)].c_str());
}

VEL_BUILTIN(F_FileFindClose) {
    FindList = FindListRecord{};
}

VEL_BUILTIN(F_FileAttributes) {
    const std::string path = File_ExistingLocation(GivenString(args, argc, 0), false);
    File_SetNumber(result, path.empty() ? 0 : File_GetAttributes(path.c_str()));
}

VEL_BUILTIN(F_FilenameName) {
    SetOwnedText(result, ExtractFileName(GivenString(args, argc, 0)));
}

VEL_BUILTIN(F_FilenamePath) {
    File_SetText(result, "");
    if (argc < 1 || !ArgString(args, 0)) {
        ReportScriptError("null string passed to filename_path", true);
        return;
    }
    const std::string folder = FolderPart(ArgString(args, 0));
    // The path form ends in a backslash and the directory form does not: for "a/b.txt" this gives
    // "a\" while F_FilenameDir gives "a".
    if (!folder.empty()) File_SetText(result, (folder + "\\").c_str());
}

VEL_BUILTIN(F_FilenameDir) {
    File_SetText(result, "");
    if (argc < 1 || !ArgString(args, 0)) {
        ReportScriptError("null string passed to filename_dir", true);
        return;
    }
    std::string folder = FolderPart(ArgString(args, 0));
    // A doubled separator leaves one at the end of the folder: "a//b.txt" gives "a/", which
    // becomes "a". A folder of one character is left alone.
    if (folder.size() > 1 && IsPathSeparator(folder.back())) folder.pop_back();
    File_SetText(result, folder.c_str());
}

VEL_BUILTIN(F_FilenameDrive) {
    SetOwnedText(result, ExtractFileDrive(GivenString(args, argc, 0)));
}

VEL_BUILTIN(F_FilenameExt) {
    SetOwnedText(result, ExtractFileExt(GivenString(args, argc, 0)));
}

VEL_BUILTIN(F_FilenameChangeExt) {
    File_SetText(result, "");
    if (argc < 1 || !ArgString(args, 0)) return;
    const std::string name = ArgString(args, 0);
    const std::string extension = GivenString(args, argc, 1);
    // The last dot decides, so "a.b.txt" with ".png" becomes "a.b.png". In a name without a dot,
    // "txt" and ".txt" both turn "readme" into "readme.txt", and an empty extension adds nothing.
    const size_t dot = name.find_last_of('.');
    std::string changed;
    if (dot != std::string::npos)
        changed = name.substr(0, dot) + extension;
    else if (extension.empty() || extension[0] == '.')
        changed = name + extension;
    else
        changed = name + "." + extension;
    File_SetText(result, changed.c_str());
}

VEL_BUILTIN(F_ExecuteProgram) {
    const char* program = GivenString(args, argc, 0);
    const bool started =
        ExecuteProgram(program, GivenString(args, argc, 1), nullptr, GivenBool(args, argc, 2));
    if (!started) DebugConsole->Output("Cannot execute %s\n", program);
    File_SetNumber(result, started ? 0 : -1);
}

VEL_BUILTIN(F_ExecuteShell) {
    // A missing or null target keeps this 0; only an open that was tried and failed answers -1.
    File_SetNumber(result, 0);
    if (argc < 1 || !ArgString(args, 0)) return;
    const char* target = ArgString(args, 0);
    if (ShellOpen(target, GivenString(args, argc, 1), nullptr)) return;
    DebugConsole->Output("Cannot execute %s\n", target);
    File_SetNumber(result, -1);
}

VEL_BUILTIN(F_ParameterCount) {
    File_SetNumber(result, CommandLineParameters.count());
}

VEL_BUILTIN(F_ParameterString) {
    const int32_t n = GivenInt32(args, argc, 0);
    // Valid positions run from 0 to count - 1; any other number gives empty text instead of
    // reading outside the list.
    const bool inside = n >= 0 && n < CommandLineParameters.count();
    File_SetText(result, inside ? CommandLineParameters.texts[static_cast<size_t>(n)].c_str() : "");
}

VEL_BUILTIN(F_EnvironmentGetVariable) {
    SetOwnedText(result, GetEnvironmentVariableUTF8(argc > 0 ? ArgString(args, 0) : nullptr));
}
