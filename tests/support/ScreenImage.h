#pragma once
// The screen's top-left pixels read back into an image: empty when they cannot be read.

#include "Graphics_API/Graphics_DisplayM.h"
#include "Platform/MemoryManager.h"
#include "tests/support/GoldenImage.h"

inline Image ReadScreenImage(int32_t width, int32_t height) {
    Image image;
    uint8_t* pixels = Graphics_ReadScreenPixels(width, height, 0, 0, width, height);
    if (!pixels) return image;
    image.width = uint32_t(width), image.height = uint32_t(height);
    image.bgra.assign(pixels, pixels + size_t(width) * size_t(height) * 4);
    MemoryManager_Free(pixels);
    return image;
}
