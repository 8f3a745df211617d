/*
 * Builds fonts from a package record, from the frames of a sprite or from a table of rectangles on
 * a texture, and draws 16-bit text with them. Whatever the source, glyphs is a list of pointers
 * sorted by character, aimed at package bytes or at ownedGlyphs, and lookups search it by halves.
 * Drawing moves a pen along the baseline: it fetches a glyph, places its quad or sprite frame,
 * then advances by the glyph's shift. Fonts with a FreeType face get their glyph images through
 * cache during the lookup, so the glyph must be fetched before its texture coordinates are worked
 * out.
 */
#include "Font/Font_Class.h"

#include "Base/Function_Math_UTF8.h"
#include "Graphics/Graphics_Texture.h"
#include "Graphics/Graphics_TextureHandle.h"
#include "Graphics/Graphics_Window.h"
#include "Graphics_API/Graphics_DisplayM.h"
#include "Base/Runner_Package.h"
#include "Base/ErrorReport.h"
#include "Sprite/Sprite_Class.h"
#include "Sprite/Sprite_Main.h"
#include "Base/Bytes.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// The white vertical rectangle, shown for a character the font lacks, provided the font has a
// glyph for it.
constexpr uint16_t kMissingGlyph = 0x25AF;
constexpr float kPi = 3.14159265f;
// The head takes 44 bytes: the glyph count is its last word, at byte 40, and the glyph offsets
// follow from byte 44.
constexpr uint32_t kFontRecordWords = 11;

// The page entry of a bitmap sprite's frame (the index wrapped into its frames) as it is now; false when
// the frame has none.
bool SpriteFrameEntry(const CSprite& sprite, int32_t frame, TexturePageEntry& entry) {
    if (sprite.kind != SPRITE_KIND_BITMAP) return false;
    const TexturePageEntry* record = sprite.GetPageEntry(frame);
    if (!record) return false;
    entry = *record;
    return true;
}

float Radians(float degrees) {
    return degrees * kPi / 180.0f;
}

// A bitmap frame, the index wrapped into the sprite's frames, placed by the sprite's origin; angle in
// degrees.
void DrawSpriteFrame(const CSprite& sprite, int32_t frame, float x, float y, float xscale, float yscale,
                     float angle, uint32_t colour, float alpha) {
    TexturePageEntry entry;
    if (!SpriteFrameEntry(sprite, frame, entry)) return;
    Texture_DrawExtTPE(&entry, float(sprite.originX), float(sprite.originY), x, y, xscale, yscale,
                       Radians(angle), colour, alpha);
}

// The whole frame with a colour for each corner, its top-left corner at (x, y).
void DrawSpriteFrameGeneral(const CSprite& sprite, int32_t frame, float x, float y, float xscale,
                            float yscale, float angle, const uint32_t colours[4], float alpha) {
    TexturePageEntry entry;
    if (!SpriteFrameEntry(sprite, frame, entry)) return;
    Texture_DrawGeneralTPE(&entry, 0, 0, float(sprite.width), float(sprite.height), x, y, xscale, yscale,
                           Radians(angle), colours, alpha);
}

} // namespace

// Counts 16-bit units up to the terminating zero; a null text has length 0.
int32_t WStrLen(const uint16_t* text) {
    int32_t n = 0;
    while (text && text[n])
        ++n;
    return n;
}

CFontKJ::CFontKJ() {
    Reset();
}

CFontKJ::~CFontKJ() {
    Reset();
}

// Releases what the font holds and returns it to an empty state. The constructors, the destructor
// and LoadFromChunk all go through here, so a new field that owns something must be released here
// too.
void CFontKJ::Reset() {
    faceName.clear();
    glyphs.clear();
    ownedGlyphs.clear();
    cacheCells.clear();
    unmeasured.clear();
    // Must run before the cache is cleared, because it compares ownTexture with the cache's
    // texture to avoid freeing a shared slot.
    FreeTexture();
    cache.Clear();
    // FreeType reads a face opened from memory out of the caller's buffer until the face is
    // closed, so the face has to go before fileBytes.
    if (face) FT_Done_Face(face);
    face = nullptr;
    fileBytes.reset();
    if (hasOwnPage) Texture_FreeSlot(ownPageTexture);
    hasOwnPage = false;
    ownPageTexture = -1;
    // Points into the package's own bytes, so it is dropped, not freed.
    pageRecord = nullptr;
    size = 12;
    bold = italic = 0;
    first = 32;
    last = 128;
    border = 0.0f;
    spriteIndex = -1;
    lineHeight = 0;
    ownTexture = -1;
}

void CFontKJ::FreeTexture() {
    // The glyph cache's texture belongs to the cache.
    if (ownTexture >= 0 && ownTexture != cache.Texture()) Texture_FreeSlot(ownTexture);
    ownTexture = -1;
}

// Nothing fills a font's own coverage bitmap: only fonts drawing from a texture of their own keep one.
void CFontKJ::InitTexture() {
    if (ownTexture >= 0 || spriteIndex >= 0 || faceName.empty()) return;
    // A font with a face shares the cache's texture, which is why FreeTexture checks who owns the
    // slot.
    if (face) ownTexture = cache.Texture();
}

bool CFontKJ::LoadFromChunk(const PackageChunk& chunk, uint32_t recordOffset) {
    Reset();
    const uint8_t* record = chunk.Record(recordOffset, kFontRecordWords * 4);
    if (!record) return Package_ReportDamage(chunk, "font record out of bounds");
    const uint32_t count = Package_ReadU32(record + 40);
    // The count is limited before the multiplication: 0x40000000 glyphs would wrap in 32 bits to a
    // length of 44 bytes and pass as a bare head.
    if (count > chunk.FileSize() / 4 || !chunk.Record(recordOffset, (kFontRecordWords + count) * 4))
        return Package_ReportDamage(chunk, "font glyph list out of bounds");
    // Hides the member of the same name within this function; the member, a FreeType face, stays
    // null after Reset.
    const char* face = nullptr;
    if (!chunk.Text(Package_ReadU32(record + 4), face))
        return Package_ReportDamage(chunk, "font face name out of bounds");
    faceName = face ? face : "";
    size = static_cast<int32_t>(Package_ReadU32(record + 8));
    bold = Package_ReadU32(record + 12) != 0;
    italic = Package_ReadU32(record + 16) != 0;
    // Three values share this word: the first character in the low 16 bits, then the charset, then
    // antialias plus one in the top byte. 0x02010020 gives first 32, charset 1 and antialias 1. A
    // zero charset or top byte leaves that field as it was.
    const uint32_t packed = Package_ReadU32(record + 20);
    first = static_cast<int32_t>(packed & 0xFFFF);
    if (packed >> 16 & 0xFF) charset = static_cast<int32_t>(packed >> 16 & 0xFF);
    if (packed >> 24) antialias = static_cast<int32_t>(packed >> 24) - 1;
    last = static_cast<int32_t>(Package_ReadU32(record + 24));
    // Offset 0 means no texture page. The record's address is kept, not just its values, so later
    // drawing reads the entry afresh.
    if (const uint32_t page = Package_ReadU32(record + 28)) {
        pageRecord = chunk.Record(page, TEXTURE_PAGE_ENTRY_BYTES);
        if (!pageRecord) return Package_ReportDamage(chunk, "font texture page entry out of bounds");
        const TexturePageEntry entry = Texture_ReadPageEntry(pageRecord);
        textureWidth = entry.width;
        textureHeight = entry.height;
    }
    scaleX = Bytes_ReadF32(record + 32);
    scaleY = Bytes_ReadF32(record + 36);
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t offset = Package_ReadU32(record + 44 + 4 * i);
        // Glyphs are used in place through a cast, and their 16-bit fields need an even address,
        // so an odd offset counts as damage.
        uint8_t* bytes = (offset & 1) ? nullptr : chunk.Record(offset, FONT_GLYPH_BYTES);
        if (!bytes) return Package_ReportDamage(chunk, "font glyph out of bounds");
        auto* glyph = reinterpret_cast<FontGlyph*>(bytes);
        // The kerning count can be read only once the fixed part is known to fit; the record is
        // then checked again with 4 bytes for each pair.
        if (!chunk.Record(offset, FONT_GLYPH_BYTES + 4u * glyph->kerningCount))
            return Package_ReportDamage(chunk, "font kerning out of bounds");
        // The list points into the package's bytes, so the package must stay in memory as long as
        // the font.
        glyphs.push_back(glyph);
        lineHeight = std::max<int32_t>(lineHeight, glyph->height);
    }
    // Lookups are binary searches; a package written out of order still finds every glyph.
    SortGlyphs();
    return true;
}

// Character i of the string is drawn with frame i of the sprite. A missing sprite or a null string
// leaves an empty font with no sprite set.
CFontKJ::CFontKJ(int32_t sprite, const char* characters, bool proportional, int32_t separation) {
    Reset();
    const CSprite* data = Sprite_Data(sprite);
    if (!data || !characters) return;
    spriteIndex = sprite;
    std::vector<uint16_t> codes;
    // Stops when the frames run out, so characters beyond the last frame get no glyph.
    for (const char* at = characters; *at && int32_t(codes.size()) < data->frameCount;)
        codes.push_back(UTF8_GetChar(&at));
    const bool hasSpace = std::find(codes.begin(), codes.end(), uint16_t{32}) != codes.end();
    ownedGlyphs.resize(codes.size() + (hasSpace ? 0 : 1));
    int16_t widestShift = -999;
    for (size_t i = 0; i < codes.size(); ++i) {
        int32_t left = 0, right = data->width;
        TexturePageEntry entry;
        // A proportional font uses the cropped part of the frame. With crop offset 3, crop width 8
        // and separation 2, the shift is 11 - 3 + 2 = 10 and the offset -3. Otherwise a frame 16
        // wide gives shift 18 and offset 0.
        if (proportional && SpriteFrameEntry(*data, int32_t(i), entry)) {
            left = entry.xOffset;
            right = entry.xOffset + entry.cropWidth;
        }
        FontGlyph& glyph = ownedGlyphs[i].glyph;
        // For sprite fonts the width field holds the frame index, not a width in pixels; the
        // sprite drawing code reads it that way.
        glyph = FontGlyph{
            codes[i],       0, 0, int16_t(i), int16_t(data->height), int16_t(right - left + separation),
            int16_t(-left), 0};
        if (codes[i] != 32) widestShift = std::max(widestShift, glyph.shift);
        lineHeight = std::max(lineHeight, data->height);
    }
    // A font without a space gets one as wide as the widest shift. Its frame index lies past the
    // last character's frame, which does no harm because the drawing loops skip character 32.
    if (!hasSpace)
        ownedGlyphs.back().glyph =
            FontGlyph{32, 0, 0, int16_t(codes.size()), int16_t(data->height), widestShift, 0, 0};
    // The addresses are taken only after ownedGlyphs has its final size, as a resize could move
    // the glyphs and leave these pointers dangling.
    for (OwnedGlyph& owned : ownedGlyphs)
        glyphs.push_back(&owned.glyph);
    SortGlyphs();
    if (!glyphs.empty()) {
        first = glyphs.front()->character;
        last = first + GlyphCount();
    }
}

// Takes one x, y, width, height rectangle for each character from first to last, both included: 32
// to 127 needs 96 of them.
CFontKJ::CFontKJ(const uint8_t (*rectangles)[4], int32_t firstCharacter, int32_t lastCharacter,
                 int32_t texture) {
    Reset();
    faceName = "debug";
    size = 10;
    antialias = 3;
    border = 0.5f;
    first = firstCharacter;
    last = lastCharacter;
    // If the slot exists the font takes it over, and Reset will free it. The caller must not free
    // it as well.
    if (const TextureSlot* slot = Texture_GetSlot(texture)) {
        hasOwnPage = true;
        ownPageTexture = texture;
        textureWidth = slot->width;
        textureHeight = slot->height;
    }
    // A last character below the first gives no glyphs instead of a negative size.
    ownedGlyphs.resize(size_t(std::max(0, last - first + 1)));
    for (size_t i = 0; i < ownedGlyphs.size(); ++i) {
        const uint8_t* r = rectangles[i];
        // The width also serves as the shift, with no offset or kerning. The characters come out
        // in rising order, so the list needs no sorting.
        ownedGlyphs[i].glyph = FontGlyph{uint16_t(first + int32_t(i)), r[0], r[1], r[2], r[3], r[2], 0, 0};
        glyphs.push_back(&ownedGlyphs[i].glyph);
        lineHeight = std::max<int32_t>(lineHeight, r[3]);
    }
}

// The owner is found by comparing addresses, since sorting breaks the match between positions in
// glyphs and ownedGlyphs. A glyph from the package is not in ownedGlyphs and yields the shared
// empty list. The index is not checked.
const std::vector<FontKerningPair>& CFontKJ::KerningOf(int32_t i) const {
    static const std::vector<FontKerningPair> none;
    const FontGlyph* glyph = glyphs[size_t(i)];
    for (const OwnedGlyph& owned : ownedGlyphs)
        if (&owned.glyph == glyph) return owned.pairs;
    return none;
}

// Glyphs with the same character keep their order. cacheCells goes by position in this list, so
// sorting after cells have been taken would pair them with the wrong glyphs.
void CFontKJ::SortGlyphs() {
    std::stable_sort(glyphs.begin(), glyphs.end(),
                     [](const FontGlyph* a, const FontGlyph* b) { return a->character < b->character; });
}

// Needs glyphs sorted by character. Looking for 66 in 32, 65, 66, 97 probes index 1 first, finds
// 65, raises low to 2 and hits at index 2.
int32_t CFontKJ::FindIndex(uint16_t character) const {
    int32_t low = 0, high = GlyphCount() - 1;
    while (low <= high) {
        const int32_t probe = low + (high - low) / 2;
        const uint16_t found = glyphs[size_t(probe)]->character;
        if (found == character) return probe;
        if (found < character)
            low = probe + 1;
        else
            high = probe - 1;
    }
    return -1;
}

// Returns the glyph ready to draw, or the one for the missing-glyph character, or null when the
// font has neither. With a face this also makes sure the glyph has its place in the cache texture.
const FontGlyph* CFontKJ::Glyph(uint16_t character) {
    int32_t index = FindIndex(character);
    if (index < 0) {
        if (character == kMissingGlyph) return nullptr;
        index = FindIndex(kMissingGlyph);
        if (index < 0) return nullptr;
    }
    Measure(index);
    FontGlyph* glyph = glyphs[size_t(index)];
    if (face && size_t(index) < cacheCells.size()) {
        cache.ForgetGlyphsOfAFlushedTexture();
        const auto frame = static_cast<uint32_t>(Display_PresentedFrames());
        // x and y both at -1 mark a glyph with no place in the cache texture yet. Take can return
        // null, hence the test on the next line.
        if (glyph->x == -1 && glyph->y == -1)
            cacheCells[size_t(index)] = cache.Take(glyph, frame, antialias != 0);
        // Stamps the cell with the current frame on every lookup, so the cache can tell which
        // glyphs are in use.
        if (GlyphCache::Cell* cell = cacheCells[size_t(index)]) cell->lastUsed = frame;
    }
    return glyph;
}

// Falls back to the missing glyph just as Glyph does, but leaves the cache alone, so measuring a
// text takes up no room in the texture. A character with no glyph at all counts as 0.
int32_t CFontKJ::GlyphAdvance(uint16_t character) {
    int32_t index = FindIndex(character);
    if (index < 0 && character != kMissingGlyph) index = FindIndex(kMissingGlyph);
    if (index < 0) return 0;
    Measure(index);
    return glyphs[size_t(index)]->shift;
}

// The sum is unscaled and takes no account of kerning.
int32_t CFontKJ::TextWidth(const uint16_t* text) {
    int32_t width = 0;
    for (; text && *text; ++text)
        width += GlyphAdvance(*text);
    return width;
}

int32_t CFontKJ::GetTexture() const {
    return pageRecord ? TextureHandle_OfEntry(reinterpret_cast<const TexturePageEntry*>(pageRecord))
                      : TextureId();
}

// A page record comes first, then a page of the font's own, then its own texture, then the
// cache's; -1 means there is nothing to draw from.
int32_t CFontKJ::TextureId() const {
    if (pageRecord) return Texture_ReadPageEntry(pageRecord).texture;
    if (hasOwnPage) return ownPageTexture;
    return ownTexture >= 0 ? ownTexture : (face ? cache.Texture() : -1);
}

// sourceX and sourceY are where the font's image starts on a shared page; glyph positions are
// relative to that point. On false only texture has been set.
bool CFontKJ::QuadTexture(int32_t& texture, float& inverseWidth, float& inverseHeight, float& sourceX,
                          float& sourceY) const {
    texture = TextureId();
    const TextureSlot* slot = Texture_GetSlot(texture);
    if (!slot) return false;
    inverseWidth = slot->inverseWidth;
    inverseHeight = slot->inverseHeight;
    sourceX = sourceY = 0.0f;
    if (pageRecord) {
        const TexturePageEntry entry = Texture_ReadPageEntry(pageRecord);
        sourceX = entry.x;
        sourceY = entry.y;
    }
    return true;
}

// Left u, top v, right u, bottom v of a glyph; fonts on a page grow the rectangle by the border.
void CFontKJ::GlyphUV(const FontGlyph& glyph, float uv[4], bool withBorder) const {
    int32_t texture;
    // These start at 0 because the result of QuadTexture is not checked: without a texture the
    // coordinates all come out as 0.
    float inverseWidth = 0, inverseHeight = 0, sourceX = 0, sourceY = 0;
    QuadTexture(texture, inverseWidth, inverseHeight, sourceX, sourceY);
    const float grow = withBorder && (pageRecord || hasOwnPage) ? border : 0.0f;
    // With border 0.5 on a texture 128 wide, a glyph at x 10 and 8 wide covers 9.5/128 to
    // 18.5/128.
    uv[0] = (sourceX + float(glyph.x) - grow) * inverseWidth;
    uv[1] = (sourceY + float(glyph.y) - grow) * inverseHeight;
    uv[2] = (sourceX + float(glyph.x + glyph.width) + grow) * inverseWidth;
    uv[3] = (sourceY + float(glyph.y + glyph.height) + grow) * inverseHeight;
}

void CFontKJ::Draw(float x, float y, const uint16_t* text, uint32_t colour, float alpha) {
    DrawTransformed(x, y, text, scaleX, scaleY, 0.0f, colour, alpha);
}

// The angle is in degrees and turns counterclockwise on a screen whose y grows downward, which is
// why the sine is subtracted from y as the pen moves.
void CFontKJ::DrawTransformed(float x, float y, const uint16_t* text, float xscale, float yscale, float angle,
                              uint32_t colour, float alpha) {
    if (!text) return;
    if (spriteIndex >= 0) {
        DrawSpriteGlyphs(x, y, text, xscale, yscale, angle, colour, alpha);
        return;
    }
    int32_t texture;
    float inverseWidth, inverseHeight, sourceX, sourceY;
    // Without a texture there is nothing to draw. The sprite fonts have already left, as they have
    // no texture of their own here.
    if (!QuadTexture(texture, inverseWidth, inverseHeight, sourceX, sourceY)) return;
    const uint32_t argb = ColourToARGB(colour, alpha);
    const uint32_t colours[4] = {argb, argb, argb, argb};
    const bool rotated = std::fabs(angle) >= 0.001f;
    const float a = angle * kPi / 180.0f, s = std::sin(a), c = std::cos(a);
    for (; *text; ++text) {
        // Must come before GlyphUV, since the lookup may give the glyph its place in the cache
        // texture.
        const FontGlyph* glyph = Glyph(*text);
        if (!glyph) continue;
        float uv[4];
        GlyphUV(*glyph, uv, true);
        const float w = float(glyph->width) * xscale, h = float(glyph->height) * yscale;
        float corners[4][2];
        if (!rotated) {
            // The quad grows by the border on each side, unscaled. With x 10, offset 1, scale 2,
            // width 8 and border 0.5, the glyph spans 12 to 28 and the quad 11.5 to 28.5.
            const float left = x + float(glyph->offset) * xscale - border, top = y - border;
            const float right = left + w + 2 * border, bottom = y + h + border;
            const float axis[4][2] = {{left, top}, {right, top}, {right, bottom}, {left, bottom}};
            memcpy(corners, axis, sizeof corners);
            x += float(glyph->shift) * xscale;
        } else {
            // Along the baseline one unit is (c, -s), and down the glyph it is (s, c). At 90
            // degrees the text runs up the screen and the bottoms of the glyphs face right.
            const float ox = x + c * xscale * float(glyph->offset),
                        oy = y - s * xscale * float(glyph->offset);
            const float trX = ox + c * w, trY = oy - s * w;
            const float turned[4][2] = {{ox - border, oy - border},
                                        {trX - border, trY - border},
                                        {trX + s * h + border, trY + c * h + border},
                                        {ox + s * h + border, oy + c * h + border}};
            memcpy(corners, turned, sizeof corners);
            x += c * xscale * float(glyph->shift);
            y -= s * xscale * float(glyph->shift);
        }
        // A quad that cannot be emitted ends the whole text, not just this glyph.
        if (!Texture_EmitQuad(texture, corners, uv[0], uv[1], uv[2], uv[3], colours)) return;
    }
}

void CFontKJ::DrawColour(float x, float y, const uint16_t* text, const uint32_t colours[4], float alpha) {
    DrawGlyphsColour(x, y, text, scaleX, scaleY, 0.0f, colours, alpha);
}

void CFontKJ::DrawTransformedColour(float x, float y, const uint16_t* text, float xscale, float yscale,
                                    float angle, const uint32_t colours[4], float alpha) {
    DrawGlyphsColour(x, y, text, xscale, yscale, angle, colours, alpha);
}

// Each glyph takes its slice of the whole text's gradient, the glyph part drawn as a general quad.
void CFontKJ::DrawGlyphsColour(float x, float y, const uint16_t* text, float xscale, float yscale,
                               float angle, const uint32_t colours[4], float alpha) {
    if (!text) return;
    const CSprite* sprite = spriteIndex >= 0 ? Sprite_Data(spriteIndex) : nullptr;
    int32_t texture = -1;
    float inverseWidth, inverseHeight, sourceX, sourceY;
    // A sprite font needs its sprite to exist still; the others need a texture.
    if (spriteIndex >= 0 ? !sprite : !QuadTexture(texture, inverseWidth, inverseHeight, sourceX, sourceY))
        return;
    // Both this width and d below are unscaled, so the scale cancels out in the gradient. A glyph
    // that is skipped adds 0 to both.
    const float width = float(TextWidth(text));
    const float a = angle * kPi / 180.0f, s = std::sin(a), c = std::cos(a);
    float d = 0.0f;
    for (; *text; ++text) {
        const FontGlyph* glyph = Glyph(*text);
        if (!glyph) continue;
        // A text of width 0 has no gradient to spread: every glyph takes the left colours.
        const float t0 = width > 0 ? d / width : 0.0f,
                    t1 = width > 0 ? (d + float(glyph->shift)) / width : 0.0f;
        // Corners run top left, top right, bottom right, bottom left, so colours 0 and 1 blend
        // along the top and 3 and 2 along the bottom. In a text with shifts 10 and 30 the first
        // glyph covers 0 to 0.25 and the second 0.25 to 1.
        const uint32_t merged[4] = {
            MergeColour(colours[0], colours[1], t0), MergeColour(colours[0], colours[1], t1),
            MergeColour(colours[3], colours[2], t1), MergeColour(colours[3], colours[2], t0)};
        const float px = x + c * float(glyph->offset) * xscale, py = y - s * float(glyph->offset) * xscale;
        // The sprite branch passes the frame index kept in width and the angle in degrees; the
        // other branch passes a, which is in radians.
        if (sprite) {
            if (*text != 32)
                DrawSpriteFrameGeneral(*sprite, glyph->width, px, py, xscale, yscale, angle, merged, alpha);
        } else if (!EmitGlyphGeneral(texture, *glyph, px, py, xscale, yscale, a, merged, alpha)) {
            return;
        }
        x += c * float(glyph->shift) * xscale;
        y -= s * float(glyph->shift) * xscale;
        d += float(glyph->shift);
    }
}

// The glyph's rectangle at (x, y), scaled and turned by the angle (radians); colours are script colours.
bool CFontKJ::EmitGlyphGeneral(int32_t texture, const FontGlyph& glyph, float x, float y, float xscale,
                               float yscale, float angle, const uint32_t colours[4], float alpha) const {
    // This limit is in radians, unlike the one in degrees in DrawTransformed; 0.0001 is about
    // 0.006 degrees.
    const bool rotated = std::fabs(angle) >= 0.0001f;
    const float s = std::sin(angle), c = std::cos(angle);
    float uv[4];
    // No border here: the corners below are not grown, so the texture rectangle must not be
    // either.
    GlyphUV(glyph, uv, false);
    const float w = float(glyph.width) * xscale, h = float(glyph.height) * yscale;
    const float offsets[4][2] = {{0, 0}, {w, 0}, {w, h}, {0, h}};
    float corners[4][2];
    uint32_t argb[4];
    for (int i = 0; i < 4; ++i) {
        const float dx = offsets[i][0], dy = offsets[i][1];
        // Turns the corner offset about (x, y). At 90 degrees the top right corner (w, 0) lands at
        // (x, y - w).
        corners[i][0] = rotated ? x + c * dx + s * dy : x + dx;
        corners[i][1] = rotated ? y - s * dx + c * dy : y + dy;
        argb[i] = ColourToARGB(colours[i], alpha);
    }
    return Texture_EmitQuad(texture, corners, uv[0], uv[1], uv[2], uv[3], argb);
}

// Each glyph but the space is a frame of the font's sprite; nothing when the sprite has gone.
void CFontKJ::DrawSpriteGlyphs(float x, float y, const uint16_t* text, float xscale, float yscale,
                               float angle, uint32_t colour, float alpha) {
    const CSprite* sprite = Sprite_Data(spriteIndex);
    if (!sprite) return;
    const bool rotated = std::fabs(angle) >= 0.001f;
    // Without rotation s is 0 and c is 1, so the same placing formulas serve both cases with no
    // rounding from sin and cos.
    const float a = angle * kPi / 180.0f, s = rotated ? std::sin(a) : 0.0f, c = rotated ? std::cos(a) : 1.0f;
    for (; *text; ++text) {
        const FontGlyph* glyph = Glyph(*text);
        if (!glyph) continue;
        // A space draws no frame but still moves the pen below.
        if (*text != 32)
            DrawSpriteFrame(*sprite, glyph->width, x + c * xscale * float(glyph->offset),
                            y - s * xscale * float(glyph->offset), xscale, yscale, angle, colour, alpha);
        x += c * xscale * float(glyph->shift);
        y -= s * xscale * float(glyph->shift);
    }
}
