#include "Sprite/Sprite_Draw.h"

#include "Graphics/Graphics_Texture.h"
#include "Sprite/Sprite_Class.h"

#include <cmath>

namespace {

constexpr float kDegreesToRadians = 0.01745329238474369f;

// The frame's page entry, the index wrapped into the frame count; null when there is none.
TexturePageEntry* FrameEntry(CSprite* sprite, int32_t frame) {
    if (!sprite || sprite->pageEntries.empty()) return nullptr;
    const auto count = static_cast<int32_t>(sprite->pageEntries.size());
    frame %= count;
    if (frame < 0) frame += count;
    return sprite->pageEntries[static_cast<size_t>(frame)];
}

} // namespace

float WrapFloat(float value, float modulus) {
    if (modulus <= 0.0f) return value;
    const float wrapped = std::fmod(value, modulus);
    return wrapped < 0.0f ? wrapped + modulus : wrapped;
}

void SpriteDraw(CSprite* sprite, int32_t frame, float x, float y, float xscale, float yscale, float angle,
                uint32_t colour, float alpha) {
    TexturePageEntry* entry = FrameEntry(sprite, frame);
    if (!entry) return;
    Texture_DrawExtTPE(entry, float(sprite->originX), float(sprite->originY), x, y, xscale, yscale,
                       angle * kDegreesToRadians, colour, alpha);
}

void SpriteDrawSimple(CSprite* sprite, int32_t frame, float x, float y) {
    const TexturePageEntry* entry = FrameEntry(sprite, frame);
    if (!entry) return;
    Texture_DrawTPE(entry, x - float(sprite->originX), y - float(sprite->originY));
}
