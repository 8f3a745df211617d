#pragma once
// A font: 16-bit character codes to glyph quads. Package fonts take their glyphs from a texture page,
// sprite fonts from a sprite's frames, fonts made from font files render their glyphs through FreeType
// into a glyph cache, and the debug font draws from an embedded image.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class PackageChunk;
struct FT_Bitmap_;
struct FT_FaceRec_;

// The package's glyph record and the glyph of every other kind of font.
struct FontGlyph {
    uint16_t character;
    int16_t x, y;  // on the texture; -1 while a glyph of a font file is not in the cache
    int16_t width; // in a sprite font: the frame index
    int16_t height;
    int16_t shift;         // how far the pen moves
    int16_t offset;        // from the pen to the glyph's left edge
    uint16_t kerningCount; // pairs following the record (none in package and sprite fonts)
};
static_assert(sizeof(FontGlyph) == 16);
constexpr uint32_t FONT_GLYPH_BYTES = 16;

struct FontKerningPair {
    uint16_t other; // the character on the left
    int16_t amount;
};

// The glyphs of a font file that are drawn now, each in one cell of a texture, recycled oldest first.
class GlyphCache {
  public:
    struct Cell {
        Cell* next = nullptr;
        Cell* previous = nullptr;
        FontGlyph* glyph = nullptr;
        int32_t x = 0, y = 0;
        uint32_t lastUsed = 0;
    };

    GlyphCache() = default;
    GlyphCache(const GlyphCache&) = delete;
    GlyphCache& operator=(const GlyphCache&) = delete;
    ~GlyphCache() { Clear(); }

    // Cells of the face's size laid out on a width by height texture, at most `limit` of them.
    void Init(int32_t width, int32_t height, FT_FaceRec_* face, int32_t limit);
    // Makes the glyph resident in the least recently taken cell.
    Cell* Take(FontGlyph* glyph, uint32_t frame, bool antialias);
    // A texture flushed while glyphs were in it comes back blank when next used: its glyphs render again.
    void ForgetGlyphsOfAFlushedTexture();
    void Clear();

    int32_t Texture() const { return texture_; }
    int32_t CellCount() const { return cellCount_; }
    int32_t CellWidth() const { return cellWidth_; }
    int32_t CellHeight() const { return cellHeight_; }
    int32_t Width() const { return width_; }
    int32_t Height() const { return height_; }

  private:
    void MoveToHead(Cell* cell);
    void LinkInLayoutOrder();
    void RenderInto(int32_t width, int32_t height, uint16_t character, bool antialias);
    // Hands the cell's pixels to the device texture.
    void Upload(const Cell& cell, int32_t width, int32_t height);

    std::vector<Cell> cells_;
    Cell* head_ = nullptr;
    Cell* tail_ = nullptr;
    int32_t texture_ = -1;
    // The pixels of the cell being made (0xAARRGGBB, white with the coverage as alpha): the texture holds
    // the others.
    std::vector<uint32_t> cellPixels_;
    int32_t cellCount_ = 0;
    FT_FaceRec_* face_ = nullptr;
    int32_t cellWidth_ = 0, cellHeight_ = 0;
    int32_t width_ = 0, height_ = 0;
};

// Copies a rendered glyph into a cell of a pixel record (0xAARRGGBB, width by height) as white with the
// coverage as alpha, from `top` rows below the cell's top. The copy stays inside the cell and the record;
// rows of a negative pitch are stored bottom up; 2- and 4-bit grey scale to the full byte.
void GlyphCache_CopyBitmap(const FT_Bitmap_& bitmap, std::vector<uint32_t>& pixels, int32_t width,
                           int32_t height, int32_t cellX, int32_t cellY, int32_t cellWidth,
                           int32_t cellHeight, int32_t top);

class CFontKJ {
  public:
    CFontKJ();
    // A font rendered from a font file (font_add).
    CFontKJ(const char* file, int32_t size, bool bold, bool italic, int32_t first, int32_t last);
    // A font of a sprite's frames, one per character of the UTF-8 text.
    CFontKJ(int32_t sprite, const char* characters, bool proportional, int32_t separation);
    // The debug font: glyph rectangles {x, y, width, height} for the characters first to last on a texture.
    CFontKJ(const uint8_t (*rectangles)[4], int32_t first, int32_t last, int32_t texture);
    virtual ~CFontKJ();
    CFontKJ(const CFontKJ&) = delete;
    CFontKJ& operator=(const CFontKJ&) = delete;

    // Reads a FONT record; false (damage reported) when the record or its glyphs leave the package.
    bool LoadFromChunk(const PackageChunk& chunk, uint32_t recordOffset);
    void Reset();
    void InitTexture();
    void FreeTexture();

    // The glyph of a character, else the font's U+25AF glyph, else null. Glyphs of font files become
    // resident in the cache.
    const FontGlyph* Glyph(uint16_t character);
    int32_t GlyphAdvance(uint16_t character);
    // Sum of the glyph shifts, unscaled.
    int32_t TextWidth(const uint16_t* text);
    int32_t TextHeight() const { return lineHeight; }
    // The texture the glyph quads use, or -1.
    int32_t TextureId() const;
    // The texture handle scripts get: the page entry's handle, else the texture id.
    int32_t GetTexture() const;

    // Colours are script colours (0xBBGGRR), alpha 0..1; the pen starts at the line's top left.
    void Draw(float x, float y, const uint16_t* text, uint32_t colour, float alpha);
    void DrawTransformed(float x, float y, const uint16_t* text, float xscale, float yscale, float angle,
                         uint32_t colour, float alpha);
    // Corner colours of the whole text: top-left, top-right, bottom-right, bottom-left.
    void DrawColour(float x, float y, const uint16_t* text, const uint32_t colours[4], float alpha);
    void DrawTransformedColour(float x, float y, const uint16_t* text, float xscale, float yscale,
                               float angle, const uint32_t colours[4], float alpha);

    int32_t GlyphCount() const { return static_cast<int32_t>(glyphs.size()); }
    const FontGlyph* GlyphAt(int32_t i) const {
        Measure(i);
        return glyphs[size_t(i)];
    }
    const std::vector<FontKerningPair>& KerningOf(int32_t i) const;
    const GlyphCache& Cache() const { return cache; }

    std::string faceName;
    int32_t size = 12;
    uint8_t bold = 0, italic = 0;
    int32_t charset = 0;
    int32_t antialias = 0;
    int32_t first = 32, last = 128;
    int32_t spriteIndex = -1;
    int32_t textureWidth = 0, textureHeight = 0;
    int32_t lineHeight = 0;
    int32_t ownTexture = -1;
    float scaleX = 1.0f, scaleY = 1.0f;
    float border = 0.0f;

  private:
    struct OwnedGlyph {
        FontGlyph glyph;
        std::vector<FontKerningPair> pairs;
    };

    void LoadTrueType();
    bool LoadFace();
    void BuildFaceGlyphs();
    void SortGlyphs();
    int32_t FindIndex(uint16_t character) const;
    // A glyph of a font file gets its metrics from the face the first time it is asked for.
    void Measure(int32_t index) const;
    // Texture, UV scale and the page's source position of the glyph quads; false when there is none.
    bool QuadTexture(int32_t& texture, float& inverseWidth, float& inverseHeight, float& sourceX,
                     float& sourceY) const;
    void GlyphUV(const FontGlyph& glyph, float uv[4], bool withBorder) const;
    void DrawGlyphsColour(float x, float y, const uint16_t* text, float xscale, float yscale, float angle,
                          const uint32_t colours[4], float alpha);
    bool EmitGlyphGeneral(int32_t texture, const FontGlyph& glyph, float x, float y, float xscale,
                          float yscale, float angle, const uint32_t colours[4], float alpha) const;
    void DrawSpriteGlyphs(float x, float y, const uint16_t* text, float xscale, float yscale, float angle,
                          uint32_t colour, float alpha);

    std::vector<FontGlyph*> glyphs; // sorted by character
    std::vector<OwnedGlyph> ownedGlyphs;
    const uint8_t* pageRecord = nullptr; // the package's TPAG record
    bool hasOwnPage = false;             // the debug font's page covers its whole texture
    int32_t ownPageTexture = -1;
    // The face file's bytes, which FreeType reads for as long as the face lives: shared by the fonts of
    // one face at several sizes.
    std::shared_ptr<const std::vector<uint8_t>> fileBytes;
    FT_FaceRec_* face = nullptr;
    GlyphCache cache;
    std::vector<GlyphCache::Cell*> cacheCells; // parallel to the glyph table
    mutable std::vector<bool> unmeasured;      // parallel to the glyph table
};

// The debug font's glyph rectangles {x, y, width, height} for the characters 32 to 136 on embedded image 15,
// generated at build time with the image.
extern const uint8_t DebugFontGlyphRectangles[105][4];

// Characters of a 16-bit text before its terminating 0.
int32_t WStrLen(const uint16_t* text);
