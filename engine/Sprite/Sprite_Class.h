#pragma once
// A sprite: frames that share one size, origin and bounding box. For now it holds what instances read
// of it (frame count, size, origin, bounding box, collision kind, sprite kind, collision masks).

#include <cstdint>
#include <vector>

class PackageChunk;
struct TexturePageEntry;

// A box in room pixels, inclusive.
struct CollisionBox {
    int32_t left, top, right, bottom;
};

constexpr int32_t SPRITE_KIND_BITMAP = 0;
constexpr int32_t SPRITE_KIND_VECTOR = 1;
constexpr int32_t SPRITE_KIND_SKELETON = 2;
// The frame count a skeleton sprite holds.
constexpr int32_t SPRITE_SKELETON_FRAMES = 0x7FFFFFFF;

class CSprite {
  public:
    CSprite() { Clear(); }
    virtual ~CSprite() = default;
    CSprite(const CSprite&) = delete;
    CSprite& operator=(const CSprite&) = delete;

    void Clear();
    // Reads an SPRT record; false (damage reported) when the record does not fit the package.
    bool LoadFromChunk(const PackageChunk& chunk, uint32_t recordOffset);
    // The mask count and packed masks after the frame entries at the offset; false (damage reported)
    // when they do not fit the chunk.
    bool LoadMasks(const PackageChunk& chunk, uint64_t maskCountOffset);
    // The frames' page entries from the record's entry offsets at that word; an offset outside the
    // package is damage, 0 a frame without an entry.
    bool LoadPageEntries(const PackageChunk& chunk, uint64_t firstEntryOffset);
    // The frame's texture handle (frames wrap): its page entry's handle, or -1 for a vector sprite, a
    // sprite without frames or a frame without an entry.
    int32_t GetTexture(int32_t frame) const;
    // Whether the sprite has collision masks, packed in the package or built.
    bool HasMasks() const { return masksBuilt || maskCount > 0; }

    // Pixel tests of an instance drawn with this sprite at an integer position (Sprite_Collision.cpp).
    // Until masks are unpacked, a sprite without built masks is solid wherever its box lies; a sprite
    // without frames is solid nowhere.
    bool CollisionPoint(int32_t frame, const CollisionBox& box, int32_t x, int32_t y, float xscale,
                        float yscale, float angle, int32_t px, int32_t py) const;
    bool CollisionRectangle(int32_t frame, const CollisionBox& box, int32_t x, int32_t y, float xscale,
                            float yscale, float angle, const CollisionBox& rect) const;
    bool CollisionEllipse(int32_t frame, const CollisionBox& box, int32_t x, int32_t y, float xscale,
                          float yscale, float angle, const CollisionBox& rect) const;
    bool CollisionLine(int32_t frame, const CollisionBox& box, int32_t x, int32_t y, float xscale,
                       float yscale, float angle, int32_t x1, int32_t y1, int32_t x2, int32_t y2) const;

    int32_t bboxMode = 0;
    int32_t bboxLeft = 0, bboxTop = 0, bboxRight = 0, bboxBottom = 0;
    int32_t frameCount = 0;
    int32_t width = 1, height = 1;
    int32_t originX = 0, originY = 0;
    bool precise = true;
    bool rotatedRect = false;
    bool transparent = true, smooth = false, preload = true;
    int32_t kind = SPRITE_KIND_BITMAP;
    int32_t maskCount = 0;                      // masks packed in the package record
    const uint8_t* maskBytes = nullptr;         // the package's packed masks (borrowed)
    std::vector<TexturePageEntry*> pageEntries; // one a frame, in the package (borrowed); null: none
    bool masksBuilt = false;
    int32_t index = -1;
    const char* name = nullptr; // the sprite table's copy
};
