#pragma once
// OBJT and SPRT records: object classes with their events, and the sprite fields instances read.

#include "tools/packer/PackageWriter.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace packer {

// One event: its subtype and the code index of each action (the runner reads the first one's).
struct ObjectEventRecord {
    int32_t subtype = 0;
    std::vector<uint32_t> actionCodes{0};
};

struct ObjectRecord {
    bool empty = false; // an empty slot: reference 0
    std::string name;
    uint32_t spriteWord = 0xFFFFFFFF;
    bool visible = true;
    bool solid = false;
    int32_t depth = 0;
    bool persistent = false;
    int32_t parent = -100;
    int32_t mask = -1;
    bool usesPhysics = false;
    bool sensor = false;
    int32_t shapeKind = 1;
    float density = 0.5f, restitution = 0.1f;
    int32_t collisionGroup = 0;
    float linearDamping = 0.1f, angularDamping = 0.1f;
    float friction = 0.2f;
    bool startsAwake = true;
    bool kinematic = false;
    std::vector<std::pair<float, float>> shapePoints;
    // One list per event type in type order (the game writes 13: types 0 to 12).
    std::vector<std::vector<ObjectEventRecord>> eventTypes = std::vector<std::vector<ObjectEventRecord>>(13);
};

// An action list: a count and references to 9-word action records, the code index in word 8.
void WriteActionList(ChunkData& data, const std::vector<uint32_t>& actionCodes);

// OBJT in the layout of the header's format version (physics from 6, its full form from 9).
void WriteObjects(PackageWriter& writer, const std::vector<ObjectRecord>& objects, uint32_t formatVersion);

struct SpriteRecord {
    bool empty = false;
    std::string name;
    int32_t width = 1, height = 1;
    int32_t bboxLeft = 0, bboxRight = 0, bboxBottom = 0, bboxTop = 0;
    bool transparent = true, smooth = false, preload = true;
    int32_t bboxMode = 0;
    int32_t collisionKind = 0; // 1 precise, 2 rotated rectangle
    int32_t originX = 0, originY = 0;
    int32_t frameCount = 0;
    std::vector<int> frameEntries; // TPAG entry indices, one a frame; empty: frames without entries (0)
    // Collision masks as the package packs them: each height rows of (width + 7) / 8 bytes, the first
    // pixel in the top bit. The bytes are written as given, so a test can write a damaged block.
    uint32_t maskCount = 0;
    std::vector<uint8_t> maskBits;
    // A vector sprite (kind 1 of the extended layout) when the block is not empty: the format version,
    // the TPAG entries of its bitmap fills (version 8 and later) and the data block (VectorRecords.h).
    std::vector<uint8_t> vectorBlock;
    uint32_t vectorVersion = 8;
    std::vector<int> vectorEntries;
    // A sprite of another kind in the extended layout: the kind, then its data as written.
    int32_t extendedKind = -1; // -1: the older layout
    std::vector<uint8_t> kindData;
};

// The data of a skeleton sprite (kind 2): an unread word, the three lengths, the texture size, then the
// JSON and atlas texts scrambled as the loader expects and the texture's PNG bytes.
std::vector<uint8_t> SkeletonSpriteData(const std::string& json, const std::string& atlas,
                                        const std::vector<uint8_t>& png, int32_t width, int32_t height);

// Masks of the sprite's size solid everywhere, packed.
std::vector<uint8_t> SolidMaskBits(const SpriteRecord& sprite, uint32_t maskCount);
// One packed mask: a pixel is solid where its alpha (every fourth byte of the RGBA rows) is not 0.
std::vector<uint8_t> AlphaMaskBits(const std::vector<uint8_t>& rgba, int32_t width, int32_t height);

// SPRT in the older layout of a version-1 package; entryLabels are the TPAG entries' labels.
void WriteSprites(PackageWriter& writer, const std::vector<SpriteRecord>& sprites,
                  const std::vector<Label>& entryLabels = {});

// The tile-set words of a version-2 background record (format 2).
struct TileSetRecord {
    int32_t tileWidth = 0, tileHeight = 0, borderX = 0, borderY = 0, columns = 0;
    int32_t framesPerTile = 0, tileCount = 0;
    uint64_t frameTime = 0;       // microseconds
    std::vector<uint32_t> frames; // framesPerTile x tileCount words, written as given
};

// BGND: five words; version-2 packages add a format word and, for a tile set, its words.
struct BackgroundRecord {
    bool empty = false;
    std::string name;
    bool transparent = false, smooth = false, preload = true;
    int entry = -1;          // TPAG entry index; -1 none
    uint32_t format = 2;     // written in version-2 packages only
    bool hasTileSet = false; // the tile-set words follow the format (version 2, format 2 and on)
    TileSetRecord tileSet;
};

void WriteBackgrounds(PackageWriter& writer, const std::vector<BackgroundRecord>& backgrounds,
                      const std::vector<Label>& entryLabels, bool version2 = false);

} // namespace packer
