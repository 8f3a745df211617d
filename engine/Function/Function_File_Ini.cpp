// The INI built-ins: one INI file open at a time, written back to the save area when it changed.
#include <cstdio>
#include "Base/IniFile.h"
#include "Function/Function_File.h"
#include "Function/Function_File_Builtins.h"
#include "Platform/MemoryManager.h"

namespace {
// Shared state of all the functions below: the open calls replace it, the reads, writes and
// deletes work on the object it points to, and CloseOpenIni flushes it and sets it back to null,
// which means no file is open.
IniFile* OpenIniFile = nullptr;

constexpr const char* NoIniToRead = "Trying to read from undefined INI file";
constexpr const char* NoIniToChange = "Trying to change undefined INI file";

// Writes the open file back when it changed and frees it; the flushed text, or null.
char* CloseOpenIni() {
    if (!OpenIniFile) return nullptr;
    // The flush needs the live object, so it comes before the delete. The text outlives the
    // object, and the caller must release it with MemoryManager_Free.
    char* text = IniFile_Flush(OpenIniFile);
    IniFile_Delete(OpenIniFile);
    // Without this a second close would flush and delete a freed object; with it, that close
    // returns null.
    OpenIniFile = nullptr;
    return text;
}

// The report is non-fatal and returns here, so each caller must leave by itself on false.
bool IniOpenOrReport(const char* message) {
    if (OpenIniFile) return true;
    File_Report(message);
    return false;
}
} // namespace

void IniOpen(const char* name) {
    if (!name) return;
    // A null name has already returned, leaving the current file open. The old file is flushed
    // before the new open, so reopening the same name comes after its edits were written.
    MemoryManager_Free(CloseOpenIni());
    OpenIniFile = IniFile_Open(name, true);
}

double IniReadReal(const char* section, const char* key, double defaultValue) {
    if (!IniOpenOrReport(NoIniToRead)) return defaultValue;
    return IniFile_ReadReal(OpenIniFile, section, key, defaultValue);
}

void IniWriteReal(const char* section, const char* key, double value) {
    if (!IniOpenOrReport(NoIniToRead)) return;
    char text[256];
    // "%f" keeps six decimals: 0.1234567 is stored as 0.123457.
    snprintf(text, sizeof text, "%f", value);
    IniFile_WriteString(OpenIniFile, section, key, text);
}

VEL_BUILTIN(F_IniOpenFromString) {
    // The edited text comes back to the script as the result of F_IniClose.
    MemoryManager_Free(CloseOpenIni());
    OpenIniFile = IniFile_OpenFromText(GivenString(args, argc, 0));
}

VEL_BUILTIN(F_IniOpen) {
    IniOpen(GivenString(args, argc, 0));
}

VEL_BUILTIN(F_IniClose) {
    char* text = CloseOpenIni();
    File_SetText(result, text);
    // Freed only after File_SetText has read it.
    MemoryManager_Free(text);
}

VEL_BUILTIN(F_IniReadString) {
    if (!IniOpenOrReport(NoIniToRead)) return;
    const char* section = GivenString(args, argc, 0);
    const char* key = GivenString(args, argc, 1);
    IniKey* entry = IniFile_GetKey(OpenIniFile, section, key);
    // The third argument answers only for a missing key.
    File_SetText(result, entry ? entry->value : GivenString(args, argc, 2));
}

VEL_BUILTIN(F_IniReadReal) {
    const double defaultValue = GivenReal(args, argc, 2);
    // Checked here so that the default still becomes the result; IniReadReal's own check then
    // passes.
    if (!IniOpenOrReport(NoIniToRead)) {
        File_SetNumber(result, defaultValue);
        return;
    }
    File_SetNumber(result, IniReadReal(GivenString(args, argc, 0), GivenString(args, argc, 1), defaultValue));
}

VEL_BUILTIN(F_IniWriteString) {
    if (!IniOpenOrReport(NoIniToRead)) return;
    IniFile_WriteString(OpenIniFile, GivenString(args, argc, 0), GivenString(args, argc, 1),
                        GivenString(args, argc, 2));
}

VEL_BUILTIN(F_IniWriteReal) {
    IniWriteReal(GivenString(args, argc, 0), GivenString(args, argc, 1), GivenReal(args, argc, 2));
}

VEL_BUILTIN(F_IniKeyExists) {
    if (!IniOpenOrReport(NoIniToRead)) return;
    File_SetNumber(
        result, IniFile_GetKey(OpenIniFile, GivenString(args, argc, 0), GivenString(args, argc, 1)) ? 1 : 0);
}

VEL_BUILTIN(F_IniSectionExists) {
    if (!IniOpenOrReport(NoIniToRead)) return;
    // Without an open file, the return above leaves the result unset.
    File_SetNumber(result, IniFile_GetSection(OpenIniFile, GivenString(args, argc, 0)) ? 1 : 0);
}

VEL_BUILTIN(F_IniKeyDelete) {
    if (IniOpenOrReport(NoIniToChange))
        IniFile_DeleteKey(OpenIniFile, GivenString(args, argc, 0), GivenString(args, argc, 1));
}

VEL_BUILTIN(F_IniSectionDelete) {
    if (IniOpenOrReport(NoIniToChange)) IniFile_DeleteSection(OpenIniFile, GivenString(args, argc, 0));
}
