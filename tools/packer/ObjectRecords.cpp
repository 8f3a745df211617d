/*
 * Lays out objects, sprites and backgrounds as the OBJT, SPRT and BGND chunks, and builds mask
 * bits and skeleton data as byte blocks. The chunk writers pass WriteResourceChunk a callback that
 * writes one record, and the order of the calls in it is the file layout. Lists inside a record
 * put their count and references first, and Mark then sets each label where its target begins.
 * Sprites and backgrounds refer to TPAG entries by index into entryLabels.
 */
#include "tools/packer/ObjectRecords.h"

#include "Skeleton/Skeleton_Scramble.h"
#include "tools/packer/ResourceChunk.h"

namespace packer {

namespace {

void WritePhysics(ChunkData& data, const ObjectRecord& object, uint32_t formatVersion) {
    data.Bool(object.usesPhysics);
    data.Bool(object.sensor);
    data.I32(object.shapeKind);
    data.F32(object.density);
    data.F32(object.restitution);
    data.I32(object.collisionGroup);
    data.F32(object.linearDamping);
    data.F32(object.angularDamping);
    // The point count comes before the version 9 fields, but the points come after them, so the
    // two are adjacent only in older formats.
    data.U32(static_cast<uint32_t>(object.shapePoints.size()));
    if (formatVersion >= 9) {
        data.F32(object.friction);
        data.Bool(object.startsAwake);
        data.Bool(object.kinematic);
    }
    for (const auto& [x, y] : object.shapePoints) {
        data.F32(x);
        data.F32(y);
    }
}

// The event part: type count, one list reference per type; each list, its event records and their
// actions follow in that order.
void WriteEvents(ChunkData& data, const ObjectRecord& object) {
    data.U32(static_cast<uint32_t>(object.eventTypes.size()));
    // A type without events still gets a reference and a list with count 0, which keeps a type's
    // number equal to its place in the table.
    const std::vector<Label> lists = data.RefsToNewLabels(object.eventTypes.size());
    for (size_t type = 0; type < object.eventTypes.size(); ++type) {
        const auto& events = object.eventTypes[type];
        data.Mark(lists[type]);
        data.U32(static_cast<uint32_t>(events.size()));
        const std::vector<Label> records = data.RefsToNewLabels(events.size());
        for (size_t e = 0; e < events.size(); ++e) {
            data.Mark(records[e]);
            data.I32(events[e].subtype);
            WriteActionList(data, events[e].actionCodes);
        }
    }
}

} // namespace

// An action takes nine words, eight zeros and the code index, or 36 bytes. Two codes give the
// count, two references and then 72 bytes of records.
void WriteActionList(ChunkData& data, const std::vector<uint32_t>& actionCodes) {
    constexpr int ActionRecordWords = 9; // the runner reads word 8: the action's code index
    data.U32(static_cast<uint32_t>(actionCodes.size()));
    const std::vector<Label> actions = data.RefsToNewLabels(actionCodes.size());
    for (size_t a = 0; a < actions.size(); ++a) {
        data.Mark(actions[a]);
        for (int word = 0; word < ActionRecordWords - 1; ++word)
            data.U32(0);
        data.U32(actionCodes[a]);
    }
}

void WriteObjects(PackageWriter& writer, const std::vector<ObjectRecord>& objects, uint32_t formatVersion) {
    WriteResourceChunk(writer, "OBJT", objects, [&](ChunkData& data, const ObjectRecord& object) {
        data.String(object.name);
        data.U32(object.spriteWord);
        data.Bool(object.visible);
        data.Bool(object.solid);
        data.I32(object.depth);
        data.Bool(object.persistent);
        data.I32(object.parent);
        data.I32(object.mask);
        // Below version 6 the event part follows the mask directly.
        if (formatVersion >= 6) WritePhysics(data, object, formatVersion);
        WriteEvents(data, object);
    });
}

namespace {

// A reference to a TPAG entry, 0 when there is none.
void EntryRef(ChunkData& data, int entry, const std::vector<Label>& entryLabels) {
    // An index past the end counts as no entry, just like a negative one.
    data.Ref(entry >= 0 && size_t(entry) < entryLabels.size() ? entryLabels[size_t(entry)] : Label{});
}

// The extended layout's kind-1 words after the origin.
void WriteVectorKind(ChunkData& data, const SpriteRecord& sprite, const std::vector<Label>& entryLabels) {
    // The -1 stands where a plain sprite has its frame count, which is how the two layouts are
    // told apart.
    data.I32(-1); // extended layout
    data.U32(1);  // layout version
    data.U32(1);  // kind: vector
    data.U32(sprite.vectorVersion);
    // From version 8 on the entry references, with their count, go between the version and the
    // vector block.
    if (sprite.vectorVersion >= 8) {
        data.U32(uint32_t(sprite.vectorEntries.size()));
        for (int entry : sprite.vectorEntries)
            EntryRef(data, entry, entryLabels);
    }
    data.Bytes(sprite.vectorBlock.data(), sprite.vectorBlock.size());
    data.Align(4);
}

} // namespace

void WriteSprites(PackageWriter& writer, const std::vector<SpriteRecord>& sprites,
                  const std::vector<Label>& entryLabels) {
    WriteResourceChunk(writer, "SPRT", sprites, [&](ChunkData& data, const SpriteRecord& sprite) {
        data.String(sprite.name);
        data.I32(sprite.width);
        data.I32(sprite.height);
        data.I32(sprite.bboxLeft);
        data.I32(sprite.bboxRight);
        data.I32(sprite.bboxBottom);
        data.I32(sprite.bboxTop);
        data.Bool(sprite.transparent);
        data.Bool(sprite.smooth);
        data.Bool(sprite.preload);
        data.I32(sprite.bboxMode);
        data.I32(sprite.collisionKind);
        data.I32(sprite.originX);
        data.I32(sprite.originY);
        // The layouts exclude each other: a vector block wins over extendedKind, and frames and
        // masks are written only when neither is set.
        if (!sprite.vectorBlock.empty()) {
            WriteVectorKind(data, sprite, entryLabels);
            return;
        }
        if (sprite.extendedKind >= 0) {
            data.I32(-1);
            data.I32(1); // layout version
            data.I32(sprite.extendedKind);
            data.Bytes(sprite.kindData.data(), sprite.kindData.size());
            data.Align(4);
            return;
        }
        // frameCount decides how many references are written, not the length of frameEntries: a
        // count of 3 with two entries gives two references and a 0, and surplus entries are
        // dropped.
        data.I32(sprite.frameCount);
        for (int32_t frame = 0; frame < sprite.frameCount; ++frame)
            EntryRef(data,
                     size_t(frame) < sprite.frameEntries.size() ? sprite.frameEntries[size_t(frame)] : -1,
                     entryLabels);
        // The bits go out as they are, so maskBits must already match maskCount and the row size
        // that SolidMaskBits uses.
        data.U32(sprite.maskCount);
        data.Bytes(sprite.maskBits.data(), sprite.maskBits.size());
        data.Align(4);
    });
}

// Rows are rounded up to whole bytes: a width of 10 takes 2 bytes, so two masks of height 4 take
// 16. The unused bits at a row's end are set too.
std::vector<uint8_t> SolidMaskBits(const SpriteRecord& sprite, uint32_t maskCount) {
    const size_t rowBytes = (static_cast<size_t>(sprite.width) + 7) / 8;
    return std::vector<uint8_t>(maskCount * rowBytes * static_cast<size_t>(sprite.height), 0xFF);
}

// Makes one mask in which any alpha above 0 is solid. The leftmost pixel is the top bit, so x = 10
// sets 0x20 in the row's second byte; the unused bits at a row's end stay 0. `rgba` must hold
// width * height * 4 bytes.
std::vector<uint8_t> AlphaMaskBits(const std::vector<uint8_t>& rgba, int32_t width, int32_t height) {
    const size_t rowBytes = (static_cast<size_t>(width) + 7) / 8;
    std::vector<uint8_t> bits(rowBytes * static_cast<size_t>(height), 0);
    for (size_t y = 0; y < size_t(height); ++y)
        for (size_t x = 0; x < size_t(width); ++x)
            if (rgba[(y * size_t(width) + x) * 4 + 3] != 0)
                bits[y * rowBytes + x / 8] |= uint8_t(0x80 >> (x % 8));
    return bits;
}

void WriteBackgrounds(PackageWriter& writer, const std::vector<BackgroundRecord>& backgrounds,
                      const std::vector<Label>& entryLabels, bool version2) {
    WriteResourceChunk(writer, "BGND", backgrounds, [&](ChunkData& data, const BackgroundRecord& background) {
        data.String(background.name);
        data.Bool(background.transparent);
        data.Bool(background.smooth);
        data.Bool(background.preload);
        EntryRef(data, background.entry, entryLabels);
        // A record can end early twice: after the entry reference without version2, and after the
        // format word without a tile set.
        if (!version2) return;
        data.U32(background.format);
        if (!background.hasTileSet) return;
        const TileSetRecord& tiles = background.tileSet;
        for (int32_t word : {tiles.tileWidth, tiles.tileHeight, tiles.borderX, tiles.borderY, tiles.columns,
                             tiles.framesPerTile, tiles.tileCount, 0})
            data.I32(word);
        // The low half goes first: 0x100000002 is written as 2, then 1.
        data.U32(static_cast<uint32_t>(tiles.frameTime));
        data.U32(static_cast<uint32_t>(tiles.frameTime >> 32));
        for (uint32_t frame : tiles.frames)
            data.U32(frame);
    });
}

// The result is a header of six words, 24 bytes, then the json, the atlas and the png with no
// padding between them. With sizes 10, 5 and 100 the png starts at byte 39 and the whole is 139
// bytes.
std::vector<uint8_t> SkeletonSpriteData(const std::string& json, const std::string& atlas,
                                        const std::vector<uint8_t>& png, int32_t width, int32_t height) {
    std::vector<uint8_t> bytes;
    // Lowest byte first, whatever the machine: 0x102 becomes 02 01 00 00.
    auto word = [&bytes](uint32_t value) {
        for (int i = 0; i < 4; ++i)
            bytes.push_back(uint8_t(value >> (8 * i)));
    };
    word(0);
    word(uint32_t(json.size()));
    word(uint32_t(atlas.size()));
    word(uint32_t(png.size()));
    word(uint32_t(width));
    word(uint32_t(height));
    for (const std::string* text : {&json, &atlas}) {
        // The two texts are scrambled separately, in copies of unchanged length, so the sizes in
        // the header still hold; the png is stored as given.
        std::vector<uint8_t> scrambled(text->begin(), text->end());
        Skeleton_Scramble(scrambled.data(), scrambled.size());
        bytes.insert(bytes.end(), scrambled.begin(), scrambled.end());
    }
    bytes.insert(bytes.end(), png.begin(), png.end());
    return bytes;
}

} // namespace packer
