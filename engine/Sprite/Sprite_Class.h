#pragma once
// A sprite: frames that share one size, origin and bounding box. For now it holds what instances read
// of it (frame count, size, origin, bounding box, collision kind, sprite kind).

#include <cstdint>

class PackageChunk;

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

    int32_t bboxMode = 0;
    int32_t bboxLeft = 0, bboxTop = 0, bboxRight = 0, bboxBottom = 0;
    int32_t frameCount = 0;
    int32_t width = 1, height = 1;
    int32_t originX = 0, originY = 0;
    bool precise = true;
    bool rotatedRect = false;
    bool transparent = true, smooth = false, preload = true;
    int32_t kind = SPRITE_KIND_BITMAP;
    int32_t index = -1;
    const char* name = nullptr; // the sprite table's copy
};
