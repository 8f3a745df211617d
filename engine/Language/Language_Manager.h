#pragma once
// The language table: entry names and, per language, one text per entry, from the LANG chunk.

#include <cstdint>

class PackageChunk;

struct LanguageEntry {
    const char* name;    // inside the package
    const char* region;  // inside the package
    const char** values; // one per entry name; null where the package gives none
};

extern const char** Language_EntryNames;
extern LanguageEntry* Language_Languages;
extern int32_t Language_EntryCount;
extern int32_t Language_Count;
extern int32_t Language_Current; // -1 with no language

bool LANG_Load(const PackageChunk& chunk);
// Frees the arrays and leaves the table empty.
void Language_Free();
