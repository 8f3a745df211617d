/*
 * Fills a sprite from a package record or from another sprite, and keeps its textures, page
 * entries, box and radius in step with its frames. A frame comes either from a page entry borrowed
 * from the package or from an image the sprite owns; ownsPageEntries tells the two apart, and most
 * methods branch on it through UsesPackageEntries. Loading clears the sprite, reads the fixed
 * header, then follows the record's kind to page entries and masks, vector data or skeleton data.
 * For own images the order matters: images first, then textures, then page entries, because each
 * entry stores its frame's texture id.
 */
#include "Sprite/Sprite_Class.h"

#include "Animation/SkeletonAnimation_Class.h"
#include "Value/ValueConversion.h"
#include "Graphics/Graphics_Bitmap32.h"
#include "Graphics/Graphics_Texture.h"
#include "Graphics/Graphics_TextureHandle.h"
#include "Base/Runner_Package.h"
#include "Sprite/Sprite_Vector.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {
// Words 0 to 14 are read for each record; word 14 is the frame count, or ExtendedLayout when a
// kind word follows at word 16.
constexpr uint32_t HeaderWords = 15;
constexpr int32_t ExtendedLayout = -1;
constexpr uint32_t ExtendedKindWord = 16;

// Reinterprets the word's bits as a float; a cast would convert the integer's value instead.
float ReadFloat(uint32_t word) {
    float value;
    memcpy(&value, &word, 4);
    return value;
}
} // namespace

// Takes the largest of the distances from the origin to the four corners. A 32 x 32 sprite with
// its origin at 16, 16 gives sqrt(512) = 22.6, so 23; with the origin at 0, 0 the far corner gives
// sqrt(2048) = 45.3, so 46.
int32_t Sprite_ComputeRadius(int32_t width, int32_t height, int32_t originX, int32_t originY) {
    // Squares summed in double: origins far out would overflow 64 bits.
    auto distance = [](int64_t dx, int64_t dy) {
        const auto squared = static_cast<float>(double(dx) * double(dx) + double(dy) * double(dy));
        return TruncateToInt32(std::ceil(std::sqrt(squared)));
    };
    // Widened before subtracting, since a large size minus a far negative origin can exceed 32
    // bits.
    const int64_t ox = originX, oy = originY, right = int64_t(width) - ox, bottom = int64_t(height) - oy;
    return std::max({distance(ox, oy), distance(right, oy), distance(ox, bottom), distance(right, bottom)});
}

CSprite::CSprite() {
    Clear();
}

CSprite::~CSprite() {
    Clear();
}

void CSprite::ComputeRadius() {
    radius = Sprite_ComputeRadius(width, height, originX, originY);
}

// The handle table is told to forget each entry while its address is still valid, before the
// entries are freed. pageEntries is emptied only when it points at these own entries; a list
// borrowed from the package stays as it is.
void CSprite::FreeOwnEntries() {
    for (const auto& entry : ownEntries)
        TextureHandle_Forget(entry.get());
    ownEntries.clear();
    if (ownsPageEntries) pageEntries.clear();
    ownsPageEntries = false;
}

// Also drops the name and index, so a caller that loads or assigns into a table slot has to set
// them again afterwards.
void CSprite::Clear() {
    FreeVectorData();
    skeleton.reset();
    FreeOwnEntries();
    bitmaps.clear();
    // Has to come before the id list is emptied, or the texture slots could no longer be found to
    // free them.
    FreeTextures();
    textures.clear();
    FreeMasks();
    // Drops the pointers borrowed from the package, which FreeOwnEntries leaves in place; the
    // entries themselves belong to the package.
    pageEntries.clear();
    frameCount = 0;
    width = height = 1;
    bboxLeft = bboxTop = bboxRight = bboxBottom = 0;
    transparent = true;
    smooth = false;
    preload = true;
    bboxMode = 0;
    precise = true;
    rotatedRect = false;
    originX = originY = 0;
    radius = 0;
    name = nullptr;
    index = -1;
    kind = SPRITE_KIND_BITMAP;
    vectorFromPackage = false;
    maskCount = 0;
    maskBytes = nullptr;
    separateMasks = true;
}

// frameCount must be set before this runs, because it decides whether the masks count as one a
// frame.
bool CSprite::LoadMasks(const PackageChunk& chunk, uint64_t maskCountOffset) {
    uint32_t count;
    const uint64_t chunkEnd = uint64_t(chunk.DataOffset()) + chunk.Length();
    if (maskCountOffset < chunk.DataOffset() || maskCountOffset + uint64_t(4) > chunkEnd ||
        !chunk.FileWord(static_cast<uint32_t>(maskCountOffset), count))
        return Package_ReportDamage(chunk, "sprite mask count outside the record");
    if (count == 0) return true;
    // Each mask: height rows of whole bytes, the first pixel in the top bit.
    if (width < 0 || height < 0 || count > 0x7FFFFFFF)
        return Package_ReportDamage(chunk, "sprite mask block outside the record");
    // Rows are rounded up to whole bytes: a 17 x 10 mask takes 3 bytes a row and 30 bytes in all,
    // so four of them take 120.
    const uint64_t bytes = uint64_t(count) * uint64_t(height) * ((uint64_t(width) + 7) / 8);
    if (maskCountOffset + uint64_t(4) + bytes > chunkEnd)
        return Package_ReportDamage(chunk, "sprite mask block outside the record");
    maskCount = static_cast<int32_t>(count);
    // Points into the package instead of copying, so the package's bytes have to outlive the
    // sprite. The masks are unpacked later, by BuildMasks.
    maskBytes = chunk.File() + maskCountOffset + 4;
    // Eight masks for eight frames are separate; one mask for eight frames is not.
    separateMasks = maskCount == frameCount;
    return true;
}

// The frames' entry offsets from the given place: each a 22-byte entry inside the package at an even
// offset (entries are read in place), or 0 for a frame without one.
bool CSprite::LoadPageEntries(const PackageChunk& chunk, uint64_t firstEntryOffset, int32_t count) {
    const uint64_t chunkEnd = uint64_t(chunk.DataOffset()) + chunk.Length();
    // Checked before the list is sized, so a damaged count cannot ask for a huge allocation.
    if (count < 0 || firstEntryOffset + uint64_t(count) * 4 > chunkEnd)
        return Package_ReportDamage(chunk, "sprite frame list outside the record");
    pageEntries.assign(size_t(count), nullptr);
    for (int32_t frame = 0; frame < count; ++frame) {
        uint32_t offset = 0;
        chunk.FileWord(static_cast<uint32_t>(firstEntryOffset + 4 * uint64_t(frame)), offset);
        // The slot stays null but keeps its place, so later entries still line up with their frame
        // numbers.
        if (offset == 0) continue;
        uint8_t* record = chunk.Record(offset, TEXTURE_PAGE_ENTRY_BYTES);
        if (!record || offset % alignof(TexturePageEntry) != 0)
            return Package_ReportDamage(chunk, "sprite frame entry outside the package");
        pageEntries[size_t(frame)] = reinterpret_cast<TexturePageEntry*>(record);
    }
    return true;
}

bool CSprite::LoadFromChunk(const PackageChunk& chunk, uint32_t record) {
    Clear();
    uint32_t w[HeaderWords] = {};
    for (uint32_t i = 0; i < HeaderWords; ++i)
        if (!chunk.FileWord(record + 4 * i, w[i]))
            return Package_ReportDamage(chunk, "sprite record outside the package");
    width = static_cast<int32_t>(w[1]);
    height = static_cast<int32_t>(w[2]);
    // The record stores the box as left, right, bottom, top, not in the order of the fields.
    bboxLeft = static_cast<int32_t>(w[3]);
    bboxRight = static_cast<int32_t>(w[4]);
    bboxBottom = static_cast<int32_t>(w[5]);
    bboxTop = static_cast<int32_t>(w[6]);
    transparent = w[7] != 0;
    smooth = w[8] != 0;
    preload = w[9] != 0;
    bboxMode = static_cast<int32_t>(w[10]);
    // One word selects the collision type: 1 is precise, 2 a rotated rectangle, and other values
    // leave both flags off.
    precise = w[11] == 1;
    rotatedRect = w[11] == 2;
    originX = static_cast<int32_t>(w[12]);
    originY = static_cast<int32_t>(w[13]);
    ComputeRadius();
    const auto count = static_cast<int32_t>(w[14]);
    // Starts 60 bytes into the record, just after the frame count. The extended layout moves it to
    // byte 68, after the kind word, and a version-2 package to byte 76, after the playback speed
    // and its type.
    uint64_t at = uint64_t(record) + 4 * HeaderWords; // the next word to read
    if (count == ExtendedLayout) {
        uint32_t kindWord;
        if (!chunk.FileWord(record + 4 * ExtendedKindWord, kindWord))
            return Package_ReportDamage(chunk, "sprite record outside the package");
        kind = static_cast<int32_t>(kindWord);
        at = uint64_t(record) + 4 * (ExtendedKindWord + 1);
        if (PackageIsVersion2) {
            uint32_t speed = 0, type = 0;
            if (!chunk.FileWord(static_cast<uint32_t>(at), speed) ||
                !chunk.FileWord(static_cast<uint32_t>(at + 4), type))
                return Package_ReportDamage(chunk, "sprite record outside the package");
            playbackSpeed = ReadFloat(speed);
            playbackSpeedType = static_cast<int32_t>(type);
            at += 8;
        }
        if (kind == SPRITE_KIND_VECTOR) return LoadVectorRecord(chunk, at);
        if (kind == SPRITE_KIND_SKELETON) return LoadSkeletonRecord(chunk, at);
        // A kind not known here still loads successfully, with its header values but without
        // frames.
        if (kind != SPRITE_KIND_BITMAP) return true;
    } else {
        frameCount = count;
    }
    // A version-2 package gives the frame count in the next word where the layout leaves it open.
    if (PackageIsVersion2 && frameCount == 0) {
        uint32_t real;
        if (!chunk.FileWord(static_cast<uint32_t>(at), real))
            return Package_ReportDamage(chunk, "sprite record outside the package");
        frameCount = static_cast<int32_t>(real);
        at += 4;
    }
    if (frameCount < 0) return Package_ReportDamage(chunk, "sprite with a negative frame count");
    if (!LoadPageEntries(chunk, at, frameCount)) return false;
    // The masks follow directly after the frame offsets, four bytes a frame: with 3 frames the
    // mask count lies 12 bytes past the first offset.
    return LoadMasks(chunk, at + 4 * uint64_t(frameCount));
}

// The format version, the page entries of the bitmap fills (version 8 and later), then the vector data
// up to the chunk's end at most.
bool CSprite::LoadVectorRecord(const PackageChunk& chunk, uint64_t versionOffset) {
    vectorFromPackage = true;
    const uint64_t chunkEnd = uint64_t(chunk.DataOffset()) + chunk.Length();
    uint32_t version = 0, entries = 0;
    if (versionOffset + 4 > chunkEnd || !chunk.FileWord(uint32_t(versionOffset), version))
        return Package_ReportDamage(chunk, "vector sprite without its format version");
    uint64_t at = versionOffset + 4;
    // For a vector sprite pageEntries holds the pages of its bitmap fills, so its length is
    // unrelated to the frame count.
    if (version >= 8) {
        if (at + 4 > chunkEnd || !chunk.FileWord(uint32_t(at), entries) || entries > 0x7FFFFFFF)
            return Package_ReportDamage(chunk, "vector sprite page entries outside the record");
        if (!LoadPageEntries(chunk, at + 4, int32_t(entries))) return false;
        at += 4 + 4 * uint64_t(entries);
    }
    const char* failure = nullptr;
    // The checks above keep the position at or before the chunk's end, so the unsigned subtraction
    // cannot wrap round to a huge size.
    if (ReadVectorData(chunk.File() + at, chunkEnd - at, originX, originY, failure)) return true;
    char what[160];
    snprintf(what, sizeof what, "vector sprite data: %s", failure);
    return Package_ReportDamage(chunk, what);
}

// The remainder takes the sign of the index, hence the correction: with 4 frames, 9 gives 1 and -1
// gives 3. Without frames the answer is 0, which also avoids dividing by zero.
int32_t CSprite::WrapFrame(int32_t frame) const {
    if (frameCount <= 0) return 0;
    const int32_t wrapped = frame % frameCount;
    return wrapped < 0 ? wrapped + frameCount : wrapped;
}

// Updates just the image list and the count; textures, page entries, box and masks have to be
// rebuilt by the caller.
void CSprite::AddFrameBitmap(std::unique_ptr<CBitmap32> bitmap) {
    bitmaps.push_back(std::move(bitmap));
    frameCount = static_cast<int32_t>(bitmaps.size());
}

// Does not wrap, unlike the page entry and texture lookups: an index outside the images gives
// null.
const CBitmap32* CSprite::FrameBitmap(int32_t frame) const {
    return frame >= 0 && size_t(frame) < bitmaps.size() ? bitmaps[size_t(frame)].get() : nullptr;
}

void CSprite::Assign(const CSprite& source) {
    // The self check must come before Clear, which would otherwise wipe the source along with the
    // target.
    if (source.kind != SPRITE_KIND_BITMAP || &source == this) return;
    Clear();
    width = source.width;
    height = source.height;
    bboxLeft = source.bboxLeft, bboxTop = source.bboxTop;
    bboxRight = source.bboxRight, bboxBottom = source.bboxBottom;
    transparent = source.transparent;
    smooth = source.smooth;
    preload = source.preload;
    bboxMode = source.bboxMode;
    precise = source.precise;
    originX = source.originX, originY = source.originY;
    frameCount = source.frameCount;
    radius = source.radius;
    // Package entries can be shared because neither sprite owns them. Entries the source built
    // itself are freed with it, so in that case this sprite makes its own below.
    const bool shared = source.UsesPackageEntries();
    if (shared) pageEntries = source.pageEntries;
    for (const auto& bitmap : source.bitmaps)
        bitmaps.push_back(bitmap ? std::make_unique<CBitmap32>(*bitmap) : nullptr);
    // Fresh textures are made from the copied images rather than sharing ids, since each sprite
    // frees the slots it lists. They must exist before the page entries, which record their ids.
    CreateTextures();
    if (!shared) BuildTexturePageEntries();
    MasksFromBitmaps();
}

void CSprite::CreateTextures() {
    FreeTextures();
    if (UsesPackageEntries()) return;
    // Frames without an image keep -1, so the list stays one id a frame.
    textures.assign(size_t(std::max(frameCount, 0)), -1);
    for (size_t frame = 0; frame < textures.size() && frame < bitmaps.size(); ++frame)
        textures[frame] = FrameTexture(bitmaps[frame].get());
}

int32_t CSprite::FrameTexture(const CBitmap32* bitmap) {
    if (!bitmap || !bitmap->IsValid()) return -1;
    return Texture_CreateFromPixels(reinterpret_cast<const uint8_t*>(bitmap->Pixels()), bitmap->GetWidth(),
                                    bitmap->GetHeight());
}

void CSprite::FreeTextures() {
    if (vector) VectorData_FreeTextures(*vector);
    for (int32_t& id : textures) {
        if (id >= 0) Texture_FreeSlot(id);
        // Marks the slot as given up, so calling this again, as Clear does after an earlier free,
        // does not free it twice.
        id = -1;
    }
}

void CSprite::BuildTexturePageEntries() {
    if (UsesPackageEntries()) return;
    // Also empties pageEntries when it held the earlier own entries, so the new pointers start
    // again at frame 0.
    FreeOwnEntries();
    for (size_t frame = 0; frame < bitmaps.size(); ++frame) {
        const CBitmap32* bitmap = bitmaps[frame].get();
        const auto w = static_cast<int16_t>(bitmap ? bitmap->GetWidth() : 0);
        const auto h = static_cast<int16_t>(bitmap ? bitmap->GetHeight() : 0);
        const auto texture = static_cast<int16_t>(frame < textures.size() ? textures[frame] : -1);
        // The entry covers the whole image without trimming: a 32 x 16 image gives sizes of 32 x
        // 16 throughout and zero offsets. A missing image gets an empty entry, keeping one a
        // frame.
        ownEntries.push_back(
            std::make_unique<TexturePageEntry>(TexturePageEntry{0, 0, w, h, 0, 0, w, h, w, h, texture}));
    }
    for (const auto& entry : ownEntries)
        pageEntries.push_back(entry.get());
    ownsPageEntries = true;
}

TexturePageEntry* CSprite::GetPageEntry(int32_t frame) const {
    if (frameCount <= 0 || pageEntries.empty()) return nullptr;
    const auto wrapped = size_t(WrapFrame(frame));
    // The list can be shorter than the frame count, for example for a vector sprite's bitmap
    // fills, so the wrapped index is checked as well.
    return wrapped < pageEntries.size() ? pageEntries[wrapped] : nullptr;
}

int32_t CSprite::GetFrameTexture(int32_t frame) const {
    if (frameCount <= 0) return -1;
    const auto wrapped = size_t(WrapFrame(frame));
    return wrapped < textures.size() ? textures[wrapped] : -1;
}

int32_t CSprite::GetTexture(int32_t frame) const {
    if (kind == SPRITE_KIND_VECTOR || frameCount <= 0) return -1;
    // Package frames go through the handle table; frames from own images return the texture id
    // itself, even though they have page entries too.
    if (UsesPackageEntries()) return TextureHandle_OfEntry(GetPageEntry(frame));
    return GetFrameTexture(frame);
}

CollisionBox CSprite::GetFrameBounds(int32_t frame) const {
    if (frame < 0 || frame >= frameCount) return CollisionBox{0, 0, 0, 0};
    // Own images with built entries also end here and report the entry's rectangle; the opaque
    // pixels are searched just for a frame without an entry.
    if (const TexturePageEntry* entry = GetPageEntry(frame))
        return CollisionBox{entry->xOffset, entry->yOffset, entry->xOffset + entry->width,
                            entry->yOffset + entry->height};
    const CBitmap32* bitmap = FrameBitmap(frame);
    if (!bitmap) return CollisionBox{0, 0, 0, 0};
    const PixelBounds bounds = bitmap->GetOpaqueBounds();
    return CollisionBox{bounds.left, bounds.top, bounds.right, bounds.bottom};
}

void CSprite::SetBoundingBox(int32_t left, int32_t top, int32_t right, int32_t bottom) {
    // Only mode 2 takes a box from outside, so that mode has to be set first; in the other modes
    // the call is ignored.
    if (bboxMode != 2) return;
    bboxLeft = left, bboxTop = top, bboxRight = right, bboxBottom = bottom;
}

void CSprite::SetBoundingBoxMode(int32_t mode) {
    if (mode < 0 || mode > 2 || mode == bboxMode) return;
    bboxMode = mode;
    // Switching to mode 2 keeps the present box as the starting point for SetBoundingBox, because
    // the computation leaves it alone.
    ComputeBoundingBox();
}

// Frames on the package's pages have no images to read: the package masks give the box, else the
// entries' trimmed rectangles.
void CSprite::ComputeBoxFromPackage() {
    BuildMasks();
    if (masksBuilt) {
        for (const auto& mask : masks)
            for (int32_t y = 0; y < height; ++y)
                for (int32_t x = 0; x < width; ++x)
                    if (mask[size_t(y) * size_t(width) + size_t(x)]) {
                        bboxLeft = std::min(bboxLeft, x), bboxTop = std::min(bboxTop, y);
                        bboxRight = std::max(bboxRight, x), bboxBottom = std::max(bboxBottom, y);
                    }
        return;
    }
    for (const TexturePageEntry* entry : pageEntries) {
        // An empty entry would pull the box towards its offset without having any content, so it
        // is left out.
        if (!entry || entry->cropWidth <= 0 || entry->cropHeight <= 0) continue;
        bboxLeft = std::min<int32_t>(bboxLeft, entry->xOffset);
        bboxTop = std::min<int32_t>(bboxTop, entry->yOffset);
        // The box is inclusive, hence the minus one: an offset of 4 with a crop width of 10 covers
        // columns 4 to 13.
        bboxRight = std::max<int32_t>(bboxRight, entry->xOffset + entry->cropWidth - 1);
        bboxBottom = std::max<int32_t>(bboxBottom, entry->yOffset + entry->cropHeight - 1);
    }
}

// Mode 0 fits the box to the content, 1 takes the full size and 2 keeps the box set by hand. The
// radius is refreshed in all three, as it depends on size and origin alone.
void CSprite::ComputeBoundingBox() {
    ComputeRadius();
    if (bboxMode == 2) return;
    if (bboxMode == 1 || !transparent) {
        bboxLeft = 0, bboxTop = 0, bboxRight = width - 1, bboxBottom = height - 1;
        // Other kinds go on: a vector sprite then takes the box of its frames' bounds, and the box
        // set here remains when it has none.
        if (kind == SPRITE_KIND_BITMAP) return;
    } else if (frameCount <= 0) {
        bboxLeft = bboxTop = bboxRight = bboxBottom = 0;
        if (kind == SPRITE_KIND_BITMAP) return;
    }
    if (kind == SPRITE_KIND_VECTOR) BoxFromVectorFrames();
    if (kind != SPRITE_KIND_BITMAP) return;
    // Starts reversed so that the first content found sets all four sides. In a 32-wide sprite,
    // left goes from 31 and right from 0; frames opaque in columns 4 to 20 and 10 to 25 together
    // give 4 to 25.
    bboxLeft = width - 1, bboxTop = height - 1, bboxRight = 0, bboxBottom = 0;
    if (bitmaps.empty()) {
        ComputeBoxFromPackage();
        return;
    }
    for (const auto& bitmap : bitmaps) {
        if (!bitmap) continue;
        const PixelBounds bounds = bitmap->GetOpaqueBounds();
        // Reversed bounds mean the image has no opaque pixel, so it must not take part in the
        // union.
        if (bounds.left > bounds.right) continue;
        bboxLeft = std::min(bboxLeft, bounds.left), bboxTop = std::min(bboxTop, bounds.top);
        bboxRight = std::max(bboxRight, bounds.right), bboxBottom = std::max(bboxBottom, bounds.bottom);
    }
}
