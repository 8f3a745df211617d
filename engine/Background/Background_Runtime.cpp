/*
 * Gives a background a picture made while the program runs: from an image, decoded pixels, a plain
 * colour, a gradient or a file. These paths build a bitmap and end in SetBitmap, which makes the
 * texture and entry. Files pass from LoadFromFile through DecodeFile and DecodeImage to
 * FromPixels, while downloads enter at DecodeImage. Pictures too large for a texture are replaced
 * by a placeholder, but colours and gradients of such a size are refused.
 */
#include "Background/Background_Class.h"
#include "Graphics/Graphics_Bitmap32.h"
#include "Graphics/Graphics_ImageDecode.h"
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

namespace {

// An image past the largest texture side gives way to a red placeholder of that side; null for any other.
std::unique_ptr<CBitmap32> PlaceholderForLarge(int32_t w, int32_t h, bool transparent, bool smooth,
                                               bool keepAlpha) {
    const int32_t largest = Texture_MaxSize();
    // With no positive limit to compare with, the picture is used as it is.
    if (largest <= 0 || (w <= largest && h <= largest)) return nullptr;
    DebugConsole->Output(
        "Error creating background: image width or height exceeds maximum texture size of %d\n", largest);
    // With a limit of 4096, a 5000 x 300 picture gives a placeholder of 4096 x 300. The value
    // -65536 is 0xFFFF0000, opaque red. It goes through an IBitmap so that the flags act on it as
    // they would on the real picture.
    const std::unique_ptr<IBitmap> placeholder(
        CBitmap32(std::min(w, largest), std::min(h, largest), -65536).ToImage());
    return std::make_unique<CBitmap32>(placeholder.get(), transparent, smooth, keepAlpha);
}

} // namespace

// The caller keeps ownership of the image. A null image leaves an empty background with the flags
// set.
void CBackground::FromImage(IBitmap* image, bool transparentFlag, bool smoothFlag, bool preloadFlag,
                            bool keepAlpha) {
    Reset();
    transparent = transparentFlag;
    smooth = smoothFlag;
    preload = preloadFlag;
    if (!image) return;
    std::unique_ptr<CBitmap32> placeholder =
        PlaceholderForLarge(image->GetWidth(), image->GetHeight(), transparent, smooth, keepAlpha);
    SetBitmap(placeholder ? std::move(placeholder)
                          : std::make_unique<CBitmap32>(image, transparent, smooth, keepAlpha));
}

// The pixels are moved, not copied, and only when no placeholder takes their place; otherwise they
// are freed when the call ends.
void CBackground::FromPixels(std::vector<uint32_t> pixels, int32_t w, int32_t h, bool transparentFlag,
                             bool smoothFlag, bool preloadFlag, bool keepAlpha) {
    Reset();
    transparent = transparentFlag;
    smooth = smoothFlag;
    preload = preloadFlag;
    std::unique_ptr<CBitmap32> placeholder = PlaceholderForLarge(w, h, transparent, smooth, keepAlpha);
    SetBitmap(placeholder
                  ? std::move(placeholder)
                  : std::make_unique<CBitmap32>(std::move(pixels), w, h, transparent, smooth, keepAlpha));
}

void CBackground::CreateColour(int32_t w, int32_t h, int32_t colour, bool preloadFlag) {
    // Also leaves transparent and smooth off, as a made picture has no such flags to take.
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
    // Copying first means the alpha is read from pixels that don't change while they are being
    // written.
    const CBitmap32 other(*source.bitmap); // the source may be this background
    bitmap->SetAlphaFromBitmap(&other);
    const int32_t keptWidth = width, keptHeight = height;
    // Only the pixels in memory have changed so far, so the bitmap is passed through SetBitmap to
    // renew texture and entry. That call also resets the size to the bitmap's, which can differ
    // after BitmapFromTexture, so the earlier size is put back.
    SetBitmap(std::move(bitmap));
    width = keptWidth, height = keptHeight;
}

bool CBackground::DecodeFile(const char* name, const EncodedImage& image, bool transparentFlag,
                             bool smoothFlag, bool preloadFlag, bool keepAlpha) {
    if (DecodeImage(image, transparentFlag, smoothFlag, preloadFlag, keepAlpha)) return true;
    DebugConsole->Output("Failed to decode background data in %s\n", name ? name : "");
    return false;
}

// The old picture is replaced only once decoding has worked, because Reset is first called in
// FromPixels.
bool CBackground::DecodeImage(const EncodedImage& image, bool transparentFlag, bool smoothFlag,
                              bool preloadFlag, bool keepAlpha) {
    std::vector<uint32_t> pixels;
    int32_t w = 0, h = 0;
    if (!Image_DecodeAndRelease(image, pixels, w, h)) return false;
    FromPixels(std::move(pixels), w, h, transparentFlag, smoothFlag, preloadFlag, keepAlpha);
    return true;
}

void CBackground::LoadFromFile(const char* name, bool transparentFlag, bool smoothFlag, bool preloadFlag,
                               bool keepAlpha) {
    int size = 0;
    void* bytes = name ? LoadSave_ReadSaveOrBundleFile(name, &size) : nullptr;
    if (textureId >= 0) Texture_FreeSlot(textureId);
    // Stops the Reset in FromPixels from freeing the same slot a second time.
    textureId = -1;
    if (!bytes) return;
    // The third member is the release call for the file's bytes. It holds the pointer by value and
    // is handed over with the image, so the bytes must not be freed here as well.
    DecodeFile(name,
               {static_cast<const uint8_t*>(bytes), static_cast<uint32_t>(size),
                [bytes] { MemoryManager_FreeAndGiveBack(bytes); }},
               transparentFlag, smoothFlag, preloadFlag, keepAlpha);
}
