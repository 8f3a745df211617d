// libFuzzer target: the readers of image files that sprites and backgrounds load at run time, each as
// its loader runs it: the JPEG and GIF decoders alone, and a whole sprite and a whole background made
// from the bytes (content sniffing, PNG included, strip cutting and the frames' finishing), and a vector
// sprite read from ".qqs" bytes and hit-tested. The first byte picks the reader and, for the sprite, the
// frame count. Seed with any JPEG, GIF and PNG files and vector blocks of the package writer.
// The sprite, vector sprite and background get the bytes in a block of their own, freed where a file's or
// a download's is, before the pixels or shapes are used: the sanitizers see any read of them after it.
#include <cstdint>
#include <cstring>
#include "Background/Background_Class.h"
#include "Graphics/Graphics_ImageDecode.h"
#include "Platform/MemoryManager.h"
#include "Base/Console.h"
#include "Sprite/Sprite_Class.h"

namespace {
DummyConsole silent;

uint8_t* BlockCopy(const uint8_t* bytes, uint32_t length) {
    auto* copy = static_cast<uint8_t*>(VEL_ALLOC(length, false));
    if (copy) memcpy(copy, bytes, length);
    return copy;
}

// As a file's bytes are handed to a loader.
EncodedImage ReleasedCopy(const uint8_t* bytes, uint32_t length) {
    uint8_t* copy = BlockCopy(bytes, length);
    return {copy, length, [copy] { MemoryManager_FreeAndGiveBack(copy); }};
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    DebugConsole = &silent;
    const uint8_t pick = data[0];
    const uint8_t* bytes = data + 1;
    const auto length = static_cast<uint32_t>(size - 1);
    int32_t width = 0, height = 0;
    switch (pick % 5) {
    case 0:
        MemoryManager_Free(JPEG_Decode(bytes, length, &width, &height));
        break;
    case 1:
        MemoryManager_Free(GIF_Decode(bytes, length, &width, &height));
        break;
    case 2: {
        CSprite sprite;
        sprite.LoadFromImageData(ReleasedCopy(bytes, length), pick / 4, false, (pick & 4) != 0,
                                 (pick & 8) != 0, 0, 0, (pick & 4) == 0);
        break;
    }
    case 3: {
        CSprite sprite;
        const char* failure = nullptr;
        uint8_t* copy = BlockCopy(bytes, length);
        const bool read = sprite.ReadVectorData(copy, length, 0, 0, failure);
        MemoryManager_FreeAndGiveBack(copy);
        if (read) sprite.CollisionShape(pick / 5, 0, 0, 30, 1, 1, 4, 4);
        break;
    }
    default: {
        CBackground background;
        background.DecodeFile("fuzz", ReleasedCopy(bytes, length), (pick & 4) != 0, (pick & 8) != 0, true,
                              (pick & 4) == 0);
        break;
    }
    }
    return 0;
}
