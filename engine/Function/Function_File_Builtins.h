#pragma once
// The file family's built-ins that live in its other source files (INI, file system, HTTP, JSON, zip
// and CSV), for the registrar of Function_File.cpp.

#include <string>
#include "Function/Function_Builtin.h"

// The save location and the read location of a name; empty when the mapping refuses it.
std::string File_SaveLocation(const char* name);
std::string File_ReadLocation(const char* name);
// The save location when the file is in the save area, else the read location when it is there,
// else (with fallBackToSave) the save location, or empty.
std::string File_ExistingLocation(const char* name, bool fallBackToSave);
// Non-fatal script error with a fixed text.
void File_Report(const char* text);
void File_SetText(ScriptValue* result, const char* text);
void File_SetNumber(ScriptValue* result, double number);

VEL_BUILTIN(F_IniOpenFromString);
VEL_BUILTIN(F_IniOpen);
VEL_BUILTIN(F_IniClose);
VEL_BUILTIN(F_IniReadString);
VEL_BUILTIN(F_IniReadReal);
VEL_BUILTIN(F_IniWriteString);
VEL_BUILTIN(F_IniWriteReal);
VEL_BUILTIN(F_IniKeyExists);
VEL_BUILTIN(F_IniSectionExists);
VEL_BUILTIN(F_IniKeyDelete);
VEL_BUILTIN(F_IniSectionDelete);

VEL_BUILTIN(F_FileExists);
VEL_BUILTIN(F_FileDelete);
VEL_BUILTIN(F_FileRename);
VEL_BUILTIN(F_FileCopy);
VEL_BUILTIN(F_DirectoryExists);
VEL_BUILTIN(F_DirectoryCreate);
VEL_BUILTIN(F_DirectoryDestroy);
VEL_BUILTIN(F_FileFindFirst);
VEL_BUILTIN(F_FileFindNext);
VEL_BUILTIN(F_FileFindClose);
VEL_BUILTIN(F_FileAttributes);
VEL_BUILTIN(F_FilenameName);
VEL_BUILTIN(F_FilenamePath);
VEL_BUILTIN(F_FilenameDir);
VEL_BUILTIN(F_FilenameDrive);
VEL_BUILTIN(F_FilenameExt);
VEL_BUILTIN(F_FilenameChangeExt);
VEL_BUILTIN(F_ExecuteProgram);
VEL_BUILTIN(F_ExecuteShell);
VEL_BUILTIN(F_ParameterCount);
VEL_BUILTIN(F_ParameterString);
VEL_BUILTIN(F_EnvironmentGetVariable);

VEL_BUILTIN(F_HttpPostString);
VEL_BUILTIN(F_HttpGet);
VEL_BUILTIN(F_HttpGetFile);
VEL_BUILTIN(F_HttpRequest);

VEL_BUILTIN(F_JsonEncode);
VEL_BUILTIN(F_JsonDecode);
VEL_BUILTIN(F_ZipUnzip);
VEL_BUILTIN(F_LoadCSV);
