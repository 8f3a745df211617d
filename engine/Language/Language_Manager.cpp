/*
 * Builds the language arrays from a package chunk and tears them down again. The texts are
 * pointers handed out by the chunk, so the arrays holding them are all that is freed here.
 * LANG_Load empties the old table, checks the counts against the chunk length, then fills the
 * arrays; if a text can't be read it calls Language_Free, so a failed load leaves an empty table.
 */
#include "Language/Language_Manager.h"

#include "Platform/MemoryManager.h"
#include "Base/Runner_Package.h"

const char** Language_EntryNames = nullptr;
LanguageEntry* Language_Languages = nullptr;
int32_t Language_EntryCount = 0;
int32_t Language_Count = 0;
int32_t Language_Current = -1;

namespace {
bool ReadText(const PackageChunk& chunk, uint32_t word, const char*& out) {
    uint32_t offset = 0;
    return chunk.Word(word, offset) && chunk.Text(offset, out);
}
} // namespace

void Language_Free() {
    for (int32_t i = 0; i < Language_Count; ++i)
        MemoryManager_Free(Language_Languages[i].values);
    MemoryManager_Free(Language_Languages);
    MemoryManager_Free(Language_EntryNames);
    Language_Languages = nullptr;
    Language_EntryNames = nullptr;
    Language_Count = Language_EntryCount = 0;
    Language_Current = -1;
}

bool LANG_Load(const PackageChunk& chunk) {
    Language_Free();
    uint32_t languages, entries;
    if (!chunk.Word(1, languages) || !chunk.Word(2, entries)) return Package_ReportDamage(chunk, "too short");
    // Counts are judged as signed, so zero or a value from 0x80000000 up leaves the table empty
    // and still counts as success.
    if (int32_t(languages) < 1 || int32_t(entries) < 1) return true;
    // Each language block is 8 + 4E bytes after the 3 words and the E entry names.
    const uint64_t needed = (3 + uint64_t{entries}) * 4 + uint64_t{languages} * (8 + 4 * uint64_t{entries});
    // With 3 entries and 2 languages: (3 + 3) * 4 + 2 * (8 + 12) = 64 bytes.
    if (needed > chunk.Length()) return Package_ReportDamage(chunk, "language table out of bounds");

    Language_EntryNames = static_cast<const char**>(VEL_ALLOC(entries * sizeof(char*), true));
    Language_Languages = static_cast<LanguageEntry*>(VEL_ALLOC(languages * sizeof(LanguageEntry), true));
    // Set before the texts are read, because Language_Free relies on Language_Count to find the
    // values arrays after a failure.
    Language_EntryCount = int32_t(entries);
    Language_Count = int32_t(languages);
    bool ok = true;
    for (uint32_t e = 0; e < entries; ++e)
        ok = ok && ReadText(chunk, 3 + e, Language_EntryNames[e]);
    for (uint32_t l = 0; l < languages && ok; ++l) {
        // Word index of this language's block. With 3 entries, language 1 starts at 3 + 3 + 1 * 5
        // = 11: name in word 11, region in 12, texts in 13 to 15.
        const uint32_t block = 3 + entries + l * (2 + entries);
        LanguageEntry& language = Language_Languages[l];
        language.values = static_cast<const char**>(VEL_ALLOC(entries * sizeof(char*), true));
        ok = ReadText(chunk, block, language.name) && ReadText(chunk, block + 1, language.region);
        for (uint32_t e = 0; e < entries && ok; ++e)
            ok = ReadText(chunk, block + 2 + e, language.values[e]);
    }
    if (!ok) {
        Language_Free();
        return Package_ReportDamage(chunk, "language text out of bounds");
    }
    Language_Current = 0;
    return true;
}
