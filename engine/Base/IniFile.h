#pragma once
// INI texts: read whole, parsed into sections and keys, written back whole when changed.

struct IniKey {
    IniKey* next;
    char* key;
    char* value;
};
struct IniSection {
    IniSection* next;
    IniKey* keys;
    char* name;
};

struct IniFile {
    char* fileName = nullptr; // null for a text-only INI
    int textSize = 0;
    IniSection* sections = nullptr;
    int position = 0;
    char* text = nullptr;
    int lineCount = 0;
    bool changed = false;

    IniFile() = default;
    IniFile(const IniFile&) = delete;
    IniFile& operator=(const IniFile&) = delete;
    ~IniFile();
};

// Reads the file from the save area when it is there, else from the read location; a missing file
// gives an empty INI.
IniFile* IniFile_Open(const char* fileName, bool readNow);
IniFile* IniFile_OpenFromText(const char* text);
void IniFile_Delete(IniFile* ini);

IniSection* IniFile_GetSection(IniFile* ini, const char* name);
IniKey* IniFile_GetKey(IniFile* ini, const char* section, const char* key);
const char* IniFile_ReadString(IniFile* ini, const char* section, const char* key, const char* def);
// The value read as the C library's text-to-double reads it ("100.000000" is 100), or the default.
double IniFile_ReadReal(IniFile* ini, const char* section, const char* key, double def);
bool IniFile_WriteString(IniFile* ini, const char* section, const char* key, const char* value);
bool IniFile_DeleteKey(IniFile* ini, const char* section, const char* key);
bool IniFile_DeleteSection(IniFile* ini, const char* section);
// The whole INI as a new memory-manager text (the caller frees it); when changed and named, it is
// written to the save area first.
char* IniFile_Flush(IniFile* ini);
void IniFile_Clear(IniFile* ini);
