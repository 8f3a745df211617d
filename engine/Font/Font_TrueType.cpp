// Fonts made from font files: the face's metrics for every character at once, glyph pixels rendered
// into the glyph cache when first drawn.

#include "Font/Font_Class.h"
#include "Font/Font_Main.h"
#include "Graphics/Graphics_Texture.h"
#include "Graphics_API/Graphics_FunctionsM.h"
#include "Graphics_API/TexturesM.h"
#include "Base/LoadSave.h"
#include "Platform/MemoryManager.h"
#include "Base/Console.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H
#include FT_TRUETYPE_TAGS_H

#include <algorithm>

namespace {

constexpr size_t kMostKerningPairs = 128;
constexpr uint32_t kTransparentWhite = 0x00FFFFFF;

int32_t Pixels26Dot6(FT_Pos value) {
    return static_cast<int32_t>((value + 63) >> 6);
}

// The characters of the face's Unicode map in map order; codes beyond 16 bits have no place in a text.
std::vector<uint16_t> MapCharacters(FT_Face face) {
    std::vector<uint16_t> characters;
    FT_UInt index = 0;
    for (FT_ULong c = FT_Get_First_Char(face, &index); index != 0; c = FT_Get_Next_Char(face, c, &index))
        if (c <= 0xFFFF) characters.push_back(static_cast<uint16_t>(c));
    return characters;
}

// The glyph pairs that the face's kern table lists (its horizontal pair lists); false when the table
// has a form this reader does not know.
bool KernTablePairs(FT_Face face, std::vector<std::pair<FT_UInt, FT_UInt>>& pairs) {
    FT_ULong length = 0;
    if (FT_Load_Sfnt_Table(face, TTAG_kern, 0, nullptr, &length) || length < 4) return false;
    std::vector<uint8_t> table(length);
    if (FT_Load_Sfnt_Table(face, TTAG_kern, 0, table.data(), &length)) return false;
    auto u16 = [&](size_t at) {
        return at + 2 <= table.size() ? uint16_t(table[at] << 8 | table[at + 1]) : 0;
    };
    if (u16(0) != 0) return false;
    size_t at = 4;
    for (uint16_t subtable = 0, count = u16(2); subtable < count && at + 14 <= table.size(); ++subtable) {
        const uint16_t coverage = u16(at + 4);
        const size_t pairCount = u16(at + 6);
        // The length word overflows for long pair lists, so the pair count places the next subtable.
        size_t next = at + u16(at + 2);
        if ((coverage >> 8) == 0) {
            for (size_t p = at + 14, k = 0; k < pairCount && p + 6 <= table.size(); ++k, p += 6)
                if (coverage & 1) pairs.emplace_back(u16(p), u16(p + 2));
            next = at + 14 + pairCount * 6;
        }
        if (next <= at) break;
        at = next;
    }
    return true;
}

// Every glyph pair of the map, left before right: the slow path for kern tables of another form.
std::vector<std::pair<FT_UInt, FT_UInt>> AllMapPairs(FT_Face face, const std::vector<uint16_t>& characters) {
    std::vector<std::pair<FT_UInt, FT_UInt>> pairs;
    std::vector<FT_UInt> indices;
    for (uint16_t c : characters)
        indices.push_back(FT_Get_Char_Index(face, c));
    for (size_t right = 0; right < indices.size(); ++right)
        for (size_t left = 0; left < right; ++left)
            pairs.emplace_back(indices[left], indices[right]);
    return pairs;
}

// Bytes of face files that live fonts read. A game adds one face at several sizes; each font holding its
// own copy of the file cost the file's size again for every size.
std::vector<std::weak_ptr<const std::vector<uint8_t>>> g_faceFiles;

// The bytes of a live font's face when the file still holds them, else the file read anew; null when
// the file cannot be read.
std::shared_ptr<const std::vector<uint8_t>> SharedFaceBytes(const std::string& path) {
    g_faceFiles.erase(std::remove_if(g_faceFiles.begin(), g_faceFiles.end(),
                                     [](const auto& file) { return file.expired(); }),
                      g_faceFiles.end());
    for (const auto& file : g_faceFiles) {
        std::shared_ptr<const std::vector<uint8_t>> live = file.lock();
        if (live && LoadSave_FileHolds(path.c_str(), live->data(), live->size())) return live;
    }
    int size = 0;
    auto* block = static_cast<const uint8_t*>(LoadSave_ReadFile(path.c_str(), &size));
    if (!block) return nullptr;
    auto made = std::make_shared<const std::vector<uint8_t>>(block, block + size);
    MemoryManager_Free(const_cast<uint8_t*>(block));
    g_faceFiles.push_back(made);
    return made;
}

} // namespace

CFontKJ::CFontKJ(const char* file, int32_t fontSize, bool fontBold, bool fontItalic, int32_t firstCharacter,
                 int32_t lastCharacter) {
    Reset();
    faceName = file;
    size = fontSize;
    bold = fontBold;
    italic = fontItalic;
    first = std::max(firstCharacter, 0);
    last = lastCharacter < 256 ? lastCharacter : 255;
    charset = 0;
    antialias = FontAddAntialias ? 3 : 0;
    LoadTrueType();
    if (ownTexture < 0) InitTexture();
}

bool CFontKJ::LoadFace() {
    const std::string path = LoadSave_SaveOrBundlePath(faceName.c_str());
    fileBytes = path.empty() ? nullptr : SharedFaceBytes(path);
    if (!fileBytes) {
        DebugConsole->Output("FreeType :: unable to find font file %s\n", faceName.c_str());
        return false;
    }
    FT_Error e = Font_FreeTypeLibrary() ? FT_New_Memory_Face(Font_FreeTypeLibrary(), fileBytes->data(),
                                                             FT_Long(fileBytes->size()), 0, &face)
                                        : FT_Err_Invalid_Library_Handle;
    if (e) {
        face = nullptr;
        DebugConsole->Output("FreeType :: error = %08x(%d) :: Unable to open font file %s\n", e, e,
                             faceName.c_str());
        return false;
    }
    if ((e = FT_Set_Char_Size(face, 0, FT_F26Dot6(size) * 64, 96, 96))) {
        DebugConsole->Output("FreeType :: error = %08x(%d) :: Unable to set font pixel size\n", e, e);
        return false;
    }
    if ((e = FT_Select_Charmap(face, FT_ENCODING_UNICODE))) {
        DebugConsole->Output("FreeType :: error = %08x(%d) :: Unable to select unicode font character map\n",
                             e, e);
        return false;
    }
    return true;
}

void CFontKJ::LoadTrueType() {
    if (!LoadFace()) {
        // A face that failed half way keeps no glyphs and draws nothing.
        if (face) FT_Done_Face(face);
        face = nullptr;
        return;
    }
    BuildFaceGlyphs();
    SortGlyphs();
    const FT_Size_Metrics& metrics = face->size->metrics;
    lineHeight = Pixels26Dot6(metrics.height);
    const int32_t area = (Pixels26Dot6(metrics.max_advance) + 4) * (Pixels26Dot6(metrics.height) + 4);
    int32_t needed = GlyphCount();
    if (last - first > 0) needed = std::min(needed, last - first + 1);
    int32_t side = FontDynamicTextureSize;
    while (side > 1 && int64_t(side) * side / std::max(area, 1) > 4 * int64_t(needed))
        side /= 2;
    cache.Init(side, side, face, needed);
    cacheCells.assign(glyphs.size(), nullptr);
    unmeasured.resize(glyphs.size());
    for (size_t i = 0; i < glyphs.size(); ++i)
        unmeasured[i] = glyphs[i] != &ownedGlyphs[0].glyph;
    ownTexture = cache.Texture();
    border = 0.0f;
}

// The space first (resident without a cell, measured), then one glyph per character of the map with the
// kerning pairs it makes with the characters before it, measured when first asked for: a face maps
// thousands of characters and a game draws few of them.
void CFontKJ::BuildFaceGlyphs() {
    const std::vector<uint16_t> characters = MapCharacters(face);
    ownedGlyphs.resize(characters.size() + 1);
    FT_Pos spaceAdvance = 0;
    if (!FT_Load_Char(face, 32, FT_LOAD_DEFAULT)) spaceAdvance = face->glyph->metrics.horiAdvance;
    ownedGlyphs[0].glyph = FontGlyph{32, 0, 0, 0, 0, int16_t(Pixels26Dot6(spaceAdvance)), 0, 0};
    // (glyph, position in the map), by glyph: the characters of one glyph are one run. One flat table
    // rather than a list a glyph, which cost a face of thousands of characters as many allocations.
    std::vector<std::pair<FT_UInt, uint32_t>> positionsOfGlyph;
    positionsOfGlyph.reserve(characters.size());
    for (uint32_t i = 0; i < characters.size(); ++i) {
        ownedGlyphs[i + 1].glyph = FontGlyph{characters[i], -1, -1, 0, 0, 0, 0, 0};
        positionsOfGlyph.emplace_back(FT_Get_Char_Index(face, characters[i]), i);
    }
    std::sort(positionsOfGlyph.begin(), positionsOfGlyph.end());
    auto positionsOf = [&positionsOfGlyph](FT_UInt glyph) {
        return std::equal_range(positionsOfGlyph.begin(), positionsOfGlyph.end(),
                                std::pair<FT_UInt, uint32_t>{glyph, 0},
                                [](const auto& a, const auto& b) { return a.first < b.first; });
    };
    if (FT_HAS_KERNING(face)) {
        // The pairs come from the pairs the kern table lists rather than from asking about every pair
        // of the map, which gives the same pairs in a fraction of the time.
        std::vector<std::pair<FT_UInt, FT_UInt>> pairs;
        if (!KernTablePairs(face, pairs)) pairs = AllMapPairs(face, characters);
        std::vector<std::vector<std::pair<uint32_t, int16_t>>> found(characters.size());
        for (const auto& [left, right] : pairs) {
            const auto lefts = positionsOf(left), rights = positionsOf(right);
            if (lefts.first == lefts.second || rights.first == rights.second) continue;
            FT_Vector kerning;
            if (FT_Get_Kerning(face, left, right, FT_KERNING_DEFAULT, &kerning) || kerning.x == 0) continue;
            for (auto l = lefts.first; l != lefts.second; ++l)
                for (auto r = rights.first; r != rights.second; ++r)
                    if (l->second < r->second)
                        found[r->second].emplace_back(l->second, int16_t(Pixels26Dot6(kerning.x)));
        }
        for (size_t r = 0; r < found.size(); ++r) {
            std::sort(found[r].begin(), found[r].end());
            found[r].erase(std::unique(found[r].begin(), found[r].end()), found[r].end());
            std::vector<FontKerningPair>& kept = ownedGlyphs[r + 1].pairs;
            for (size_t k = 0; k < found[r].size() && k < kMostKerningPairs; ++k)
                kept.push_back(FontKerningPair{characters[found[r][k].first], found[r][k].second});
            ownedGlyphs[r + 1].glyph.kerningCount = uint16_t(kept.size());
        }
    }
    for (OwnedGlyph& owned : ownedGlyphs)
        glyphs.push_back(&owned.glyph);
}

void CFontKJ::Measure(int32_t index) const {
    if (size_t(index) >= unmeasured.size() || !unmeasured[size_t(index)]) return;
    unmeasured[size_t(index)] = false;
    FontGlyph& glyph = *glyphs[size_t(index)];
    if (FT_Load_Char(face, glyph.character, FT_LOAD_DEFAULT)) return;
    const FT_Glyph_Metrics& m = face->glyph->metrics;
    glyph.width = int16_t(Pixels26Dot6(m.width));
    glyph.height = int16_t(Pixels26Dot6(m.height - m.horiBearingY + face->size->metrics.ascender));
    glyph.shift = int16_t(Pixels26Dot6(m.horiAdvance));
    glyph.offset = int16_t(Pixels26Dot6(m.horiBearingX));
}

void GlyphCache::Init(int32_t width, int32_t height, FT_FaceRec_* face, int32_t limit) {
    Clear();
    face_ = face;
    width_ = width;
    height_ = height;
    cellWidth_ = Pixels26Dot6(face->size->metrics.max_advance);
    cellHeight_ = Pixels26Dot6(face->size->metrics.height);
    const int32_t rows = (height - 4) / (cellHeight_ + 2), columns = (width - 4) / (cellWidth_ + 2);
    cellCount_ = std::max(1, std::min(std::max(0, rows) * std::max(0, columns), limit));
    texture_ = Texture_CreateFromAlpha8(width, height, nullptr);
    cells_.resize(size_t(cellCount_));
    int32_t x = 2, y = 2;
    for (Cell& cell : cells_) {
        cell.x = x;
        cell.y = y;
        x += cellWidth_ + 2;
        if (x > width - cellWidth_) {
            x = 2;
            y += cellHeight_ + 2;
        }
    }
    LinkInLayoutOrder();
}

void GlyphCache::LinkInLayoutOrder() {
    for (size_t i = 0; i < cells_.size(); ++i) {
        cells_[i].previous = i > 0 ? &cells_[i - 1] : nullptr;
        cells_[i].next = i + 1 < cells_.size() ? &cells_[i + 1] : nullptr;
    }
    head_ = &cells_.front();
    tail_ = &cells_.back();
}

void GlyphCache::Clear() {
    if (texture_ >= 0) Texture_FreeSlot(texture_);
    texture_ = -1;
    cells_.clear();
    cellPixels_ = std::vector<uint32_t>();
    head_ = tail_ = nullptr;
    cellCount_ = 0;
    face_ = nullptr;
}

void GlyphCache::ForgetGlyphsOfAFlushedTexture() {
    const TextureSlot* slot = Texture_GetSlot(texture_);
    if (!head_ || !head_->glyph || !slot || !slot->texture || slot->texture->texture) return;
    for (Cell& cell : cells_) {
        if (cell.glyph) cell.glyph->x = cell.glyph->y = -1;
        cell.glyph = nullptr;
    }
    // Taken again in the order a new cache takes them.
    LinkInLayoutOrder();
}

void GlyphCache::MoveToHead(Cell* cell) {
    if (cell == head_) return;
    cell->previous->next = cell->next;
    if (cell->next)
        cell->next->previous = cell->previous;
    else
        tail_ = cell->previous;
    cell->previous = nullptr;
    cell->next = head_;
    head_->previous = cell;
    head_ = cell;
}

GlyphCache::Cell* GlyphCache::Take(FontGlyph* glyph, uint32_t frame, bool antialias) {
    if (!tail_) return nullptr;
    Cell* cell = tail_;
    MoveToHead(cell);
    if (cell->glyph) {
        // The old glyph may still wait in the batch to be drawn this frame.
        if (cell->lastUsed == frame) Texture_FlushBatch();
        cell->glyph->x = cell->glyph->y = -1;
    }
    cell->glyph = glyph;
    glyph->x = int16_t(cell->x);
    glyph->y = int16_t(cell->y);
    const int32_t width = std::min(cellWidth_, width_ - cell->x),
                  height = std::min(cellHeight_, height_ - cell->y);
    if (width <= 0 || height <= 0) return cell;
    cellPixels_.assign(size_t(width) * size_t(height), kTransparentWhite);
    RenderInto(width, height, glyph->character, antialias);
    Upload(*cell, width, height);
    return cell;
}

namespace {

// Coverage of pixel x of a bitmap row, 0 to 255. Two- and four-bit grey scale to the full byte.
uint8_t Coverage(const FT_Bitmap& bitmap, const uint8_t* row, uint32_t x) {
    switch (bitmap.pixel_mode) {
    case FT_PIXEL_MODE_MONO:
        return (row[x >> 3] & (0x80 >> (x & 7))) ? 255 : 0;
    case FT_PIXEL_MODE_GRAY2:
        return uint8_t(((row[x >> 2] >> (6 - 2 * (x & 3))) & 3) * 85);
    case FT_PIXEL_MODE_GRAY4:
        return uint8_t(((row[x >> 1] >> (4 - 4 * (x & 1))) & 15) * 17);
    case FT_PIXEL_MODE_BGRA:
        return row[4 * x + 3];
    default: // grey and the LCD modes, byte by byte
        return row[x];
    }
}

} // namespace

void GlyphCache_CopyBitmap(const FT_Bitmap& bitmap, std::vector<uint32_t>& pixels, int32_t width,
                           int32_t height, int32_t cellX, int32_t cellY, int32_t cellWidth,
                           int32_t cellHeight, int32_t top) {
    if (!bitmap.buffer) return;
    // A negative pitch means the rows are stored bottom up: the top row is the last in memory.
    const uint8_t* firstRow =
        bitmap.pitch < 0 ? bitmap.buffer - ptrdiff_t(bitmap.pitch) * (bitmap.rows - 1) : bitmap.buffer;
    for (int32_t row = 0; row < int32_t(bitmap.rows) && top + row < cellHeight; ++row) {
        const uint8_t* source = firstRow + ptrdiff_t(bitmap.pitch) * row;
        const int32_t y = cellY + top + row;
        if (y < 0 || y >= height) continue;
        for (int32_t column = 0; column < int32_t(bitmap.width) && column < cellWidth; ++column) {
            const int32_t x = cellX + column;
            if (x < 0 || x >= width) break;
            pixels[size_t(y) * size_t(width) + size_t(x)] =
                uint32_t(Coverage(bitmap, source, uint32_t(column))) << 24 | kTransparentWhite;
        }
    }
}

// The glyph's rows from the cell's top at its place below the line top, clipped to the cell's pixels
// (`width` x `height`: the cell, less what lies past the texture's edge).
void GlyphCache::RenderInto(int32_t width, int32_t height, uint16_t character, bool antialias) {
    if (!face_) return;
    if (FT_Load_Glyph(face_, FT_Get_Char_Index(face_, character), FT_LOAD_DEFAULT)) return;
    if (FT_Render_Glyph(face_->glyph, antialias ? FT_RENDER_MODE_NORMAL : FT_RENDER_MODE_MONO)) return;
    const int32_t top =
        std::max(0, Pixels26Dot6(face_->size->metrics.ascender - face_->glyph->metrics.horiBearingY));
    GlyphCache_CopyBitmap(face_->glyph->bitmap, cellPixels_, width, height, 0, 0, cellWidth_, cellHeight_,
                          top);
}

void GlyphCache::Upload(const Cell& cell, int32_t width, int32_t height) {
    const TextureSlot* slot = Texture_GetSlot(texture_);
    if (!slot || !slot->texture) return;
    NativeTexture_WritePixels(slot->texture, cell.x, cell.y, width, height,
                              reinterpret_cast<const uint8_t*>(cellPixels_.data()));
}
