/*
 * Makes a sprite's frames from files, encoded bytes, decoded pixels or bitmaps, and edits frames
 * held as bitmaps. A loaded picture goes one way: LoadFromFile reads the bytes, LoadFromImageData
 * decodes them, FromDecodedPixels sets the sprite's properties and LoadStrip cuts the frames.
 * Loading, creating, adding and merging end in FinishFrames or FinishAddedFrame, which make the
 * textures first and then the page entries, bounding box and masks. Changing alpha makes only
 * textures and page entries again, and reading bitmaps back from textures makes neither.
 */
#include "Graphics/Graphics_Bitmap32.h"
#include "Graphics/Graphics_ImageDecode.h"
#include "Graphics/Graphics_Texture.h"
#include "Base/LoadSave.h"
#include "Platform/MemoryManager.h"
#include "Platform/TBitmap.h"
#include "Base/Console.h"
#include "Base/ErrorReport.h"
#include "Sprite/Sprite_Class.h"

#include <cstring>
#include <vector>

namespace {

// The name and index a sprite keeps while its frames are made again.
struct KeptIdentity {
    explicit KeptIdentity(CSprite& sprite) : sprite(sprite), name(sprite.name), index(sprite.index) {}
    // Runs on every way out of the scope, so a load that fails after Clear still leaves the sprite
    // its name and index.
    ~KeptIdentity() {
        sprite.name = name;
        sprite.index = index;
    }
    CSprite& sprite;
    // The pointer alone is kept, not the characters: the text must outlive the scope.
    const char* name;
    int32_t index;
};

} // namespace

void CSprite::FinishFrames() {
    CreateTextures();
    FinishAfterTextures();
}

// The frames before the added one keep their textures, so a sprite built a frame at a time uploads each
// frame once.
void CSprite::FinishAddedFrame() {
    // One texture fewer than bitmaps means only the last frame is new: 3 textures and 4 bitmaps
    // upload one. Any other difference, vector data or package entries take the full rebuild.
    if (!vector && !UsesPackageEntries() && textures.size() + 1 == bitmaps.size())
        textures.push_back(FrameTexture(bitmaps.back().get()));
    else
        CreateTextures();
    FinishAfterTextures();
}

void CSprite::FinishAfterTextures() {
    BuildTexturePageEntries();
    ComputeBoundingBox();
    MasksFromBitmaps();
}

bool CSprite::LoadFromFile(const char* path, int32_t frames, bool precise, bool removeBackground, bool smooth,
                           int32_t xorig, int32_t yorig, bool keepAlpha) {
    // A path that is no skeleton, or a ".json" that does not load as one, goes on to be read as an
    // image. A loaded skeleton ignores the remaining arguments.
    if (LoadSkeletonFromFile(path)) return true;
    int size = 0;
    void* bytes = path ? LoadSave_ReadSaveOrBundleFile(path, &size) : nullptr;
    if (!bytes) return false;
    // The release function travels with the bytes, so this function must not free them after the
    // call.
    return LoadFromImageData({static_cast<const uint8_t*>(bytes), static_cast<uint32_t>(size),
                              [bytes] { MemoryManager_FreeAndGiveBack(bytes); }},
                             frames, precise, removeBackground, smooth, xorig, yorig, keepAlpha);
}

bool CSprite::LoadFromImageData(const EncodedImage& image, int32_t frames, bool precise,
                                bool removeBackground, bool smooth, int32_t xorig, int32_t yorig,
                                bool keepAlpha) {
    std::vector<uint32_t> pixels;
    int32_t w = 0, h = 0;
    // A failed decode returns before LoadStrip clears anything, so the sprite keeps the frames it
    // had.
    if (!Image_DecodeAndRelease(image, pixels, w, h)) return false;
    return FromDecodedPixels(std::move(pixels), w, h, frames, precise, removeBackground, smooth, xorig, yorig,
                             keepAlpha);
}

bool CSprite::FromDecodedPixels(std::vector<uint32_t> pixels, int32_t imageWidth, int32_t imageHeight,
                                int32_t frames, bool precise, bool removeBackground, bool smooth,
                                int32_t xorig, int32_t yorig, bool keepAlpha) {
    // From here a failure leaves the sprite cleared. LoadStrip starts with Clear, so the origin
    // and the other properties are set after it.
    if (!LoadStrip(std::move(pixels), imageWidth, imageHeight, removeBackground, smooth, frames, keepAlpha))
        return false;
    originX = xorig;
    originY = yorig;
    bboxMode = 0;
    preload = true;
    this->precise = precise;
    FinishFrames();
    return true;
}

bool CSprite::LoadStrip(std::vector<uint32_t> pixels, int32_t imageWidth, int32_t imageHeight,
                        bool removeBackground, bool smooth, int32_t frames, bool keepAlpha) {
    KeptIdentity identity(*this);
    Clear();
    transparent = removeBackground;
    this->smooth = smooth;
    // Zero or a negative count means one frame, which also keeps the division below valid.
    frames = std::max(frames, 1);
    // A strip that keeps its alpha is taken as decoded: its own alpha says what is transparent, so
    // nothing is keyed out or smoothed, whatever the sprite's flags.
    const bool finish = !keepAlpha;
    auto strip = std::make_unique<CBitmap32>(std::move(pixels), imageWidth, imageHeight,
                                             finish && removeBackground, finish && smooth, keepAlpha);
    // More frames than columns would give frames without width: refused.
    if (!strip->IsValid() || frames > imageWidth) {
        DebugConsole->Output("CSprite::LoadStrip :: Unable to load sprite data\n");
        return false;
    }
    // Whole-number division: 100 columns in 3 frames give a width of 33, and the last column
    // belongs to no frame.
    width = imageWidth / frames;
    height = imageHeight;
    // A single frame is the strip itself: a picture at the largest size is held once.
    if (frames == 1) {
        AddFrameBitmap(std::move(strip));
        return true;
    }
    for (int32_t i = 0; i < frames; ++i)
        AddFrameBitmap(std::make_unique<CBitmap32>(*strip, i * width, 0, width, height));
    return true;
}

void CSprite::CreateFromImage(IBitmap* image, bool precise, bool removeBackground, bool smooth, bool preload,
                              int32_t xorig, int32_t yorig, bool keepAlpha) {
    {
        // The inner scope puts name and index back right after Clear, before the null check can
        // return and before the frames are made.
        KeptIdentity identity(*this);
        Clear();
    }
    // A null image leaves the sprite cleared, with no frames.
    if (!image) return;
    width = image->GetWidth();
    height = image->GetHeight();
    transparent = removeBackground;
    this->smooth = smooth;
    this->preload = preload;
    this->precise = precise;
    originX = xorig;
    originY = yorig;
    bboxMode = 0;
    AddFrameBitmap(std::make_unique<CBitmap32>(image, removeBackground, smooth, keepAlpha));
    FinishFrames();
}

void CSprite::AddFrameFromImage(IBitmap* image, bool removeBackground, bool smooth, bool keepAlpha) {
    if (!image) return;
    // The first frame sets the sprite's size, and later images are resized to it: a 40 x 20 image
    // added to a 32 x 32 sprite ends as 32 x 32.
    if (frameCount <= 0) {
        width = image->GetWidth();
        height = image->GetHeight();
    }
    auto bitmap = std::make_unique<CBitmap32>(image, removeBackground, smooth, keepAlpha);
    bitmap->Resize(width, height);
    AddFrameBitmap(std::move(bitmap));
    FinishAddedFrame();
}

bool CSprite::Merge(const CSprite& source) {
    if (bitmaps.empty()) {
        ReportScriptError("sprite_merge() requires the destination sprite to have been duplicated", false);
        return false;
    }
    if (source.bitmaps.empty()) {
        ReportScriptError("sprite_merge() requires the source sprite to have been duplicated", false);
        return false;
    }
    // Copies first: the source may be this sprite.
    std::vector<std::unique_ptr<CBitmap32>> added;
    // Missing frames are skipped and the copies take this sprite's size. Merging a sprite of 3
    // frames with itself gives 6.
    for (const auto& bitmap : source.bitmaps) {
        if (!bitmap) continue;
        auto copy = std::make_unique<CBitmap32>(*bitmap);
        copy->Resize(width, height);
        added.push_back(std::move(copy));
    }
    for (auto& bitmap : added)
        AddFrameBitmap(std::move(bitmap));
    FinishFrames();
    return true;
}

void CSprite::SetAlphaFromSprite(const CSprite& source) {
    if (source.frameCount <= 0) return;
    if (UsesPackageEntries()) {
        ReportScriptError(
            "sprite_set_alpha_from_sprite() requires the destination sprite to have been duplicated", false);
        return;
    }
    if (source.UsesPackageEntries() || source.bitmaps.empty()) {
        ReportScriptError("sprite_set_alpha_from_sprite() requires the source sprite to have been duplicated",
                          false);
        return;
    }
    // Source frames are read before any change, so a sprite may take alpha from itself.
    std::vector<CBitmap32> sourceFrames;
    // A missing source frame becomes an empty bitmap, so the later frames keep their positions.
    for (const auto& bitmap : source.bitmaps)
        sourceFrames.push_back(bitmap ? CBitmap32(*bitmap) : CBitmap32());
    // Source frames repeat when there are fewer of them: 2 source frames over 5 give 0, 1, 0, 1,
    // 0. The check above keeps the divisor from being zero.
    for (size_t i = 0; i < bitmaps.size(); ++i)
        if (bitmaps[i]) bitmaps[i]->SetAlphaFromBitmap(&sourceFrames[i % sourceFrames.size()]);
    // The bounding box and masks are not made again here: they stay as they were before the alpha
    // changed.
    CreateTextures();
    BuildTexturePageEntries();
}

bool CSprite::BitmapsFromTextures() {
    // False also when the bitmaps are already there, so the answer tells whether they were read
    // now, not whether the sprite has them.
    if (kind != SPRITE_KIND_BITMAP || !bitmaps.empty()) return false;
    // Gathered apart first: a frame that cannot be read leaves the sprite without bitmaps, as
    // before, not with some of them.
    std::vector<std::unique_ptr<CBitmap32>> read;
    for (int32_t frame = 0; frame < frameCount; ++frame) {
        const TexturePageEntry* entry =
            frame < int32_t(pageEntries.size()) ? pageEntries[size_t(frame)] : nullptr;
        std::unique_ptr<CBitmap32> image = entry ? CBitmap32::FromPageEntry(*entry) : nullptr;
        if (!image) return false;
        read.push_back(std::move(image));
    }
    if (read.empty()) return false;
    for (auto& image : read)
        bitmaps.push_back(std::move(image));
    return true;
}
