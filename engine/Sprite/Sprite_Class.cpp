#include "Sprite/Sprite_Class.h"

#include "Graphics/Graphics_Texture.h"
#include "Graphics/Graphics_TextureHandle.h"
#include "Runner/Runner_Form.h"
#include "Runner/Runner_Package.h"

namespace {
constexpr uint32_t HeaderWords = 15;
constexpr int32_t ExtendedLayout = -1;
constexpr uint32_t ExtendedKindWord = 16;
} // namespace

void CSprite::Clear() {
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
    name = nullptr;
    index = -1;
    kind = SPRITE_KIND_BITMAP;
    maskCount = 0;
    maskBytes = nullptr;
    masksBuilt = false;
    pageEntries.clear();
}

int32_t CSprite::GetTexture(int32_t frame) const {
    if (kind == SPRITE_KIND_VECTOR || frameCount <= 0 || pageEntries.empty()) return -1;
    const auto count = static_cast<int32_t>(pageEntries.size());
    const int32_t wrapped = ((frame % count) + count) % count;
    return TextureHandle_OfEntry(reinterpret_cast<const uint8_t*>(pageEntries[size_t(wrapped)]));
}

bool CSprite::LoadPageEntries(const PackageChunk& chunk, uint64_t firstEntryOffset) {
    // The list's end is checked first, so a damaged count allocates nothing.
    uint32_t last = 0;
    const uint64_t end = firstEntryOffset + 4 * uint64_t(frameCount);
    if (frameCount > 0 && (end > 0xFFFFFFFFu || !chunk.FileWord(static_cast<uint32_t>(end - 4), last)))
        return Package_ReportDamage(chunk, "sprite frame list outside the package");
    pageEntries.assign(static_cast<size_t>(frameCount), nullptr);
    for (int32_t frame = 0; frame < frameCount; ++frame) {
        uint32_t offset = 0;
        const uint64_t at = firstEntryOffset + 4 * uint64_t(frame);
        if (at > 0xFFFFFFFFu || !chunk.FileWord(static_cast<uint32_t>(at), offset))
            return Package_ReportDamage(chunk, "sprite frame list outside the package");
        if (offset == 0) continue;
        uint8_t* entry = chunk.Record(offset, TEXTURE_PAGE_ENTRY_BYTES);
        if (!entry) return Package_ReportDamage(chunk, "sprite frame entry outside the package");
        pageEntries[static_cast<size_t>(frame)] = reinterpret_cast<TexturePageEntry*>(entry);
    }
    return true;
}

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
    const uint64_t bytes = uint64_t(count) * uint64_t(height) * ((uint64_t(width) + 7) / 8);
    if (maskCountOffset + uint64_t(4) + bytes > chunkEnd)
        return Package_ReportDamage(chunk, "sprite mask block outside the record");
    maskCount = static_cast<int32_t>(count);
    maskBytes = chunk.File() + maskCountOffset + 4;
    return true;
}

bool CSprite::LoadFromChunk(const PackageChunk& chunk, uint32_t record) {
    Clear();
    uint32_t w[HeaderWords + 4] = {};
    for (uint32_t i = 0; i < HeaderWords; ++i)
        if (!chunk.FileWord(record + 4 * i, w[i]))
            return Package_ReportDamage(chunk, "sprite record outside the package");
    width = static_cast<int32_t>(w[1]);
    height = static_cast<int32_t>(w[2]);
    bboxLeft = static_cast<int32_t>(w[3]);
    bboxRight = static_cast<int32_t>(w[4]);
    bboxBottom = static_cast<int32_t>(w[5]);
    bboxTop = static_cast<int32_t>(w[6]);
    transparent = w[7] != 0;
    smooth = w[8] != 0;
    preload = w[9] != 0;
    bboxMode = static_cast<int32_t>(w[10]);
    precise = w[11] == 1;
    rotatedRect = w[11] == 2;
    originX = static_cast<int32_t>(w[12]);
    originY = static_cast<int32_t>(w[13]);
    const auto count = static_cast<int32_t>(w[14]);
    if (count != ExtendedLayout) {
        frameCount = count;
        uint32_t entries = HeaderWords;
        if (PackageIsVersion2 && count == 0) {
            uint32_t real;
            if (!chunk.FileWord(record + 4 * HeaderWords, real))
                return Package_ReportDamage(chunk, "sprite record outside the package");
            frameCount = static_cast<int32_t>(real);
            entries++;
        }
        if (frameCount < 0) return Package_ReportDamage(chunk, "sprite with a negative frame count");
        return LoadPageEntries(chunk, record + 4 * uint64_t(entries)) &&
               LoadMasks(chunk, record + 4 * (uint64_t(entries) + uint64_t(frameCount)));
    }
    uint32_t kindWord;
    if (!chunk.FileWord(record + 4 * ExtendedKindWord, kindWord))
        return Package_ReportDamage(chunk, "sprite record outside the package");
    kind = static_cast<int32_t>(kindWord);
    if (kind == SPRITE_KIND_SKELETON) frameCount = SPRITE_SKELETON_FRAMES;
    if (kind != SPRITE_KIND_BITMAP) return true;
    uint32_t entries = ExtendedKindWord + 1;
    if (PackageIsVersion2) {
        uint32_t real;
        if (!chunk.FileWord(record + 4 * (ExtendedKindWord + 3), real))
            return Package_ReportDamage(chunk, "sprite record outside the package");
        frameCount = static_cast<int32_t>(real);
        entries = ExtendedKindWord + 4;
    }
    if (frameCount < 0) return Package_ReportDamage(chunk, "sprite with a negative frame count");
    return LoadPageEntries(chunk, record + 4 * uint64_t(entries)) &&
           LoadMasks(chunk, record + 4 * (uint64_t(entries) + uint64_t(frameCount)));
}
