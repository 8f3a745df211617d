#pragma once
// The file family of built-ins: binary and text file slots, the legacy file, INI files, the file
// system, file names, programs, zip archives and CSV files.

// Creates the folder part of a path (cut at its last '\', else its last '/') with its missing parents;
// nothing when the path has no separator.
void File_CreateParentDirectory(const char* path);

// The registrar: empties the file slots and registers the family.
void Function_File_Init();
// At shutdown: binary files still open are closed (those open for writing are written).
void File_CloseAll();

// The INI entries the compiled game calls directly.
// Flushes and frees the open INI file, then opens the named one (save area first); null does nothing.
void IniOpen(const char* name);
double IniReadReal(const char* section, const char* key, double defaultValue);
void IniWriteReal(const char* section, const char* key, double value);
