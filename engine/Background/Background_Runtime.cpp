#include "Background/Background_Class.h"
#include "Graphics/Graphics_Bitmap32.h"
#include "Graphics/Graphics_JPEG.h"
#include "Graphics/Graphics_Texture.h"
#include "Graphics_API/TexturesM.h"
#include "Base/LoadSave.h"
#include "Platform/MemoryManager.h"
#include "Platform/TBitmap.h"
#include "Base/Console.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace {

// Whether a side is beyond the largest texture side; the console says so.
bool BeyondTextureSize(int32_t w, int32_t h) {
    const int32_t largest = Texture_MaxSize();
    if (w <= largest && h <= largest) return false;
    DebugConsole->Output(
        "Error creating background: image width or height exceeds maximum texture size of %d\n", largest);
    return true;
}

} // namespace

void CBackground::FromImage(IBitmap* image, bool transparentFlag, bool smoothFlag, bool preloadFlag,
                            bool keepAlpha) {
    Reset();
    transparent = transparentFlag;
    smooth = smoothFlag;
    preload = preloadFlag;
    if (!image) return;
    int32_t w = image->GetWidth(), h = image->GetHeight();
    const int32_t largest = Texture_MaxSize();
    std::unique_ptr<IBitmap> placeholder;
    if (largest > 0 && (w > largest || h > largest)) {
        DebugConsole->Output(
            "Error creating background: image width or height exceeds maximum texture size of %d\n", largest);
        w = std::min(w, largest);
        h = std::min(h, largest);
        placeholder.reset(CBitmap32(w, h, -65536).ToImage());
        image = placeholder.get();
    }
    SetBitmap(std::make_unique<CBitmap32>(image, transparent, smooth, keepAlpha));
}

void CBackground::CreateColour(int32_t w, int32_t h, int32_t colour, bool preloadFlag) {
    Reset();
    preload = preloadFlag;
    // A size no texture can have is refused: the background stays empty.
    if (BeyondTextureSize(w, h)) return;
    SetBitmap(std::make_unique<CBitmap32>(w, h, colour));
}

void CBackground::CreateGradient(int32_t w, int32_t h, int32_t colour1, int32_t colour2, int32_t kind,
                                 bool preloadFlag) {
    Reset();
    preload = preloadFlag;
    if (BeyondTextureSize(w, h)) return;
    SetBitmap(std::make_unique<CBitmap32>(w, h, colour1, colour2, kind));
}

void CBackground::SetAlphaFromBackground(const CBackground& source) {
    if (!bitmap || !source.bitmap) {
        DebugConsole->Output("Both bitmaps need to be duplicated first\n");
        return;
    }
    const CBitmap32 other(*source.bitmap); // the source may be this background
    bitmap->SetAlphaFromBitmap(&other);
    const int32_t keptWidth = width, keptHeight = height;
    SetBitmap(std::move(bitmap));
    width = keptWidth, height = keptHeight;
}

bool CBackground::DecodeFile(const char* name, const uint8_t* bytes, uint32_t size, bool transparentFlag,
                             bool smoothFlag, bool preloadFlag, bool keepAlpha) {
    if (DecodeImage(bytes, size, transparentFlag, smoothFlag, preloadFlag, keepAlpha)) return true;
    DebugConsole->Output("Failed to decode background data in %s\n", name ? name : "");
    return false;
}

bool CBackground::DecodeImage(const uint8_t* bytes, uint32_t size, bool transparentFlag, bool smoothFlag,
                              bool preloadFlag, bool keepAlpha) {
    std::vector<uint8_t> pixels;
    int32_t w = 0, h = 0;
    IBitmapLoader* loader =
        Image_DecodeFile(bytes, size, pixels, w, h) ? BitmapLoader_Create(pixels.data(), w, h) : nullptr;
    IBitmap* image = loader ? loader->GetFrame(0) : nullptr;
    delete loader;
    if (!image) return false;
    FromImage(image, transparentFlag, smoothFlag, preloadFlag, keepAlpha);
    delete image;
    return true;
}

void CBackground::LoadFromFile(const char* name, bool transparentFlag, bool smoothFlag, bool preloadFlag,
                               bool keepAlpha) {
    int size = 0;
    void* bytes = name ? LoadSave_ReadSaveOrBundleFile(name, &size) : nullptr;
    if (textureId >= 0) Texture_FreeSlot(textureId);
    textureId = -1;
    if (!bytes) return;
    DecodeFile(name, static_cast<const uint8_t*>(bytes), static_cast<uint32_t>(size), transparentFlag,
               smoothFlag, preloadFlag, keepAlpha);
    MemoryManager_Free(bytes);
}
