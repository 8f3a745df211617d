#pragma once
// The font table: one font per index, filled from the FONT chunk and grown by the font built-ins.
// It also owns the runner's FreeType library.

#include <cstdint>

class CFontKJ;
class PackageChunk;
struct FT_LibraryRec_;

// Reads the chunk: a count and one record offset per index (0: an empty slot).
bool FONT_Load(const PackageChunk& chunk);
// Starts FreeType afresh and empties the table before a package is read.
void Font_Reset();
// Once the display exists: the textures of the fonts.
void Font_InitTextures();
void Font_FreeTextures();
void Font_Shutdown();

int32_t Font_Number();
int32_t Font_Capacity();
bool Font_Exists(int32_t index);
// "<undefined>" for an index out of range or an empty slot.
const char* Font_Name(int32_t index);
// The lowest index holding a font of that name, or -1.
int32_t Font_Find(const char* name);
CFontKJ* Font_Data(int32_t index);

// Each appends a font named "__newfont<index>" and returns its index, whether or not it could be built.
int32_t Font_Add(const char* file, int32_t size, bool bold, bool italic, int32_t first, int32_t last);
int32_t Font_AddSprite(int32_t sprite, int32_t first, bool proportional, int32_t separation);
int32_t Font_AddSpriteExt(int32_t sprite, const char* characters, bool proportional, int32_t separation);
// Replace the font of an index, keeping its name; false for an index outside the table.
bool Font_ReplaceSprite(int32_t index, int32_t sprite, int32_t first, bool proportional, int32_t separation);
bool Font_ReplaceSpriteExt(int32_t index, int32_t sprite, const char* characters, bool proportional,
                           int32_t separation);
// False when the slot holds no font.
bool Font_Delete(int32_t index);

// Null when FreeType could not be started.
FT_LibraryRec_* Font_FreeTypeLibrary();

// Settings for fonts made from font files from now on: anti-aliased glyphs, and the side of the
// glyph cache's texture.
extern bool FontAddAntialias;
extern int32_t FontDynamicTextureSize;
