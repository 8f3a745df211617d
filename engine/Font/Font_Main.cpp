/*
 * Owns the fonts in a table of slots and hands out plain indices, through which the other
 * functions find, draw from, replace or delete them. A package load rebuilds the table, while
 * fonts made at run time go on its end. Deleting empties a slot without moving the others, so an
 * index stays valid for as long as the table is not reset or reloaded. The FreeType library handle
 * lives here too: faces are opened with it, so it must be started before a font file is added and
 * outlive the fonts.
 */
#include "Font/Font_Main.h"

#include "Font/Font_Class.h"
#include "Base/Function_Math_UTF8.h"
#include "Base/Console.h"
#include "Base/Runner_Package.h"
#include "Sprite/Sprite_Class.h"
#include "Sprite/Sprite_Main.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

bool FontAddAntialias = true;
// Upper bound for the side of a font file's cache texture, halved while over four times the needed
// cells fit. For 96 glyphs with cells of 24 by 28 including margins, 1024 holds 1560 and 512 holds
// 390, both above 384, so the side ends at 256.
int32_t FontDynamicTextureSize = 1024;

namespace {

constexpr uint32_t kFontRecordBytes = 44;

struct FontSlot {
    std::unique_ptr<CFontKJ> font;
    std::optional<std::string> name;
};

std::vector<FontSlot> g_fonts;
// Counted apart from the vector's own capacity, which the standard library may round up.
size_t g_capacity = 0;
FT_Library g_freeType = nullptr;

void StartFreeType() {
    if (g_freeType) FT_Done_FreeType(g_freeType);
    g_freeType = nullptr;
    if (FT_Error error = FT_Init_FreeType(&g_freeType)) {
        g_freeType = nullptr;
        DebugConsole->Output("Error while initialising FreeType %d\n", error);
    }
}

bool InTable(int32_t index) {
    return index >= 0 && static_cast<size_t>(index) < g_fonts.size();
}

int32_t Append(std::unique_ptr<CFontKJ> font) {
    // Grows in steps of five: with 7 loaded fonts the first addition raises the capacity to 12.
    // Emptied slots are not reused.
    if (g_fonts.size() == g_capacity) g_capacity = g_fonts.size() + 5;
    g_fonts.reserve(g_capacity);
    const auto index = static_cast<int32_t>(g_fonts.size());
    char name[256];
    snprintf(name, sizeof name, "__newfont%d", index);
    g_fonts.push_back(FontSlot{std::move(font), std::string(name)});
    return index;
}

// One UTF-8 character per frame of the sprite, the codes first, first + 1, and so on.
std::string FrameCharacters(int32_t sprite, int32_t first) {
    const CSprite* data = Sprite_Data(sprite);
    const int32_t frames = data ? data->frameCount : 0;
    std::string text;
    for (int32_t i = 0; i < frames; ++i) {
        char bytes[4] = {};
        char* at = bytes;
        // A 16-bit code takes at most three bytes in UTF-8, so the buffer suffices.
        UTF8_PutChar(&at, static_cast<uint16_t>(first + i));
        text.append(bytes, static_cast<size_t>(at - bytes));
    }
    return text;
}

// An emptied slot is accepted as well. The old font is destroyed, but the slot's name stays.
bool Replace(int32_t index, std::unique_ptr<CFontKJ> font) {
    if (!InTable(index)) return false;
    g_fonts[size_t(index)].font = std::move(font);
    return true;
}

} // namespace

bool FONT_Load(const PackageChunk& chunk) {
    std::vector<uint8_t*> records;
    if (!Package_ReadRecordList(chunk, kFontRecordBytes, records)) return false;
    g_fonts.clear();
    g_fonts.resize(records.size());
    g_capacity = records.size();
    for (size_t i = 0; i < records.size(); ++i) {
        // A null record leaves its slot empty, so later fonts keep their package indices.
        if (!records[i]) continue;
        const auto offset = static_cast<uint32_t>(records[i] - chunk.File());
        auto font = std::make_unique<CFontKJ>();
        const char* name = nullptr;
        if (!font->LoadFromChunk(chunk, offset)) return false;
        if (!chunk.Text(Package_ReadU32(records[i]), name))
            return Package_ReportDamage(chunk, "font name out of bounds");
        g_fonts[i].font = std::move(font);
        if (name) g_fonts[i].name = name;
    }
    return true;
}

void Font_Reset() {
    // The fonts close their faces before the library that made them goes.
    g_fonts.clear();
    StartFreeType();
    g_capacity = 0;
}

void Font_InitTextures() {
    for (FontSlot& slot : g_fonts)
        if (slot.font) slot.font->InitTexture();
}

void Font_FreeTextures() {
    for (FontSlot& slot : g_fonts)
        if (slot.font) slot.font->FreeTexture();
}

// The reset starts a fresh library after the fonts are gone, which is why one more release follows
// it.
void Font_Shutdown() {
    Font_FreeTextures();
    Font_Reset();
    if (g_freeType) FT_Done_FreeType(g_freeType);
    g_freeType = nullptr;
}

int32_t Font_Number() {
    return static_cast<int32_t>(g_fonts.size());
}

int32_t Font_Capacity() {
    return static_cast<int32_t>(g_capacity);
}

bool Font_Exists(int32_t index) {
    return InTable(index) && g_fonts[size_t(index)].font != nullptr;
}

// The text belongs to the slot: don't keep the pointer across a deletion or an addition, which may
// move the slots.
const char* Font_Name(int32_t index) {
    if (!Font_Exists(index) || !g_fonts[size_t(index)].name) return "<undefined>";
    return g_fonts[size_t(index)].name->c_str();
}

int32_t Font_Find(const char* name) {
    if (!name) return -1;
    for (size_t i = 0; i < g_fonts.size(); ++i)
        if (g_fonts[i].font && g_fonts[i].name && *g_fonts[i].name == name) return static_cast<int32_t>(i);
    return -1;
}

CFontKJ* Font_Data(int32_t index) {
    return InTable(index) ? g_fonts[size_t(index)].font.get() : nullptr;
}

int32_t Font_Add(const char* file, int32_t size, bool bold, bool italic, int32_t first, int32_t last) {
    // A font whose file can't be opened still takes a slot and returns its index, but has no
    // glyphs.
    return Append(std::make_unique<CFontKJ>(file ? file : "", size, bold, italic, first, last));
}

int32_t Font_AddSprite(int32_t sprite, int32_t first, bool proportional, int32_t separation) {
    return Font_AddSpriteExt(sprite, FrameCharacters(sprite, first).c_str(), proportional, separation);
}

int32_t Font_AddSpriteExt(int32_t sprite, const char* characters, bool proportional, int32_t separation) {
    return Append(std::make_unique<CFontKJ>(sprite, characters, proportional, separation));
}

bool Font_ReplaceSprite(int32_t index, int32_t sprite, int32_t first, bool proportional, int32_t separation) {
    return Font_ReplaceSpriteExt(index, sprite, FrameCharacters(sprite, first).c_str(), proportional,
                                 separation);
}

bool Font_ReplaceSpriteExt(int32_t index, int32_t sprite, const char* characters, bool proportional,
                           int32_t separation) {
    // Checked before construction, so a bad index builds no font.
    if (!InTable(index)) return false;
    return Replace(index, std::make_unique<CFontKJ>(sprite, characters, proportional, separation));
}

bool Font_Delete(int32_t index) {
    if (!Font_Exists(index)) return false;
    g_fonts[size_t(index)] = FontSlot{};
    return true;
}

FT_LibraryRec_* Font_FreeTypeLibrary() {
    return g_freeType;
}
