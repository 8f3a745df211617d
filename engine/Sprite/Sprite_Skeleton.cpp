// Skeleton sprites (kind 2): their records in the package and their ".json" files.
#include "Animation/SkeletonAnimation_Class.h"
#include "Base/Runner_Package.h"
#include "Sprite/Sprite_Class.h"

#include <cstring>
#include <strings.h>

bool Sprite_IsSkeletonPath(const char* path) {
    const size_t length = path ? strlen(path) : 0;
    return length >= 5 && strcasecmp(path + length - 5, ".json") == 0;
}

// After one word that is not read: the JSON, atlas and texture lengths, the texture's width and height,
// then the three blocks back to back.
bool CSprite::LoadSkeletonRecord(const PackageChunk& chunk, uint64_t dataOffset) {
    frameCount = SPRITE_SKELETON_FRAMES;
    uint32_t words[5];
    for (uint32_t i = 0; i < 5; ++i)
        if (dataOffset + 4 * (i + 2) > uint64_t(chunk.DataOffset()) + chunk.Length() ||
            !chunk.FileWord(static_cast<uint32_t>(dataOffset + 4 * (i + 1)), words[i]))
            return Package_ReportDamage(chunk, "skeleton sprite record outside the package");
    const uint64_t bytesOffset = dataOffset + 24;
    const uint64_t total = uint64_t(words[0]) + words[1] + words[2];
    const uint64_t chunkEnd = uint64_t(chunk.DataOffset()) + chunk.Length();
    uint8_t* bytes = bytesOffset + total <= chunkEnd
                         ? chunk.Record(static_cast<uint32_t>(bytesOffset), static_cast<uint32_t>(total))
                         : nullptr;
    if (!bytes) return Package_ReportDamage(chunk, "skeleton sprite data outside the package");
    skeleton = std::make_unique<CSkeletonSprite>(
        bytes, words[0], words[1], words[2], static_cast<int32_t>(words[3]), static_cast<int32_t>(words[4]));
    // A skeleton that did not read (its error is printed) leaves a skeleton sprite that draws nothing.
    if (!skeleton->IsValid()) skeleton.reset();
    return true;
}

bool CSprite::LoadSkeletonFromFile(const char* path) {
    if (!Sprite_IsSkeletonPath(path)) return false;
    auto loaded = std::make_unique<CSkeletonSprite>(path);
    if (!loaded->IsValid()) return false;
    skeleton = std::move(loaded);
    frameCount = SPRITE_SKELETON_FRAMES;
    kind = SPRITE_KIND_SKELETON;
    return true;
}
