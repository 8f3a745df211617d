/*
 * Writes room and time line records as the ROOM and TMLN chunks. A record's fixed fields come
 * first, with references to labels standing in for its nested lists; the lists follow, each
 * marking its label where its data begins. The order and width of the writes are the file layout
 * itself, so moving, adding or dropping one shifts everything a reader finds after it.
 */
#include "tools/packer/RoomRecords.h"

#include "tools/packer/ObjectRecords.h"
#include "tools/packer/ResourceChunk.h"

namespace packer {

namespace {

// A list {count, entry references}, each entry written by writeEntry right after the references.
template <typename Entry, typename WriteEntry>
void WriteList(ChunkData& data, Label list, const std::vector<Entry>& entries, WriteEntry writeEntry) {
    // The caller has written a reference to this label earlier; marking it here makes that
    // reference point at the count.
    data.Mark(list);
    data.U32(static_cast<uint32_t>(entries.size()));
    // All references stand together ahead of the entries, so entries may differ in length, as
    // layers do. An empty list is just a count of 0.
    const std::vector<Label> labels = data.RefsToNewLabels(entries.size());
    for (size_t i = 0; i < entries.size(); ++i) {
        data.Mark(labels[i]);
        writeEntry(data, entries[i]);
    }
}

// The two tiling flags stand between the position and the speeds, so they can't be grouped with
// the other flags.
void WriteBackground(ChunkData& data, const RoomBackgroundRecord& background) {
    data.Bool(background.visible);
    data.Bool(background.foreground);
    data.I32(background.index);
    data.I32(background.x);
    data.I32(background.y);
    data.Bool(background.tileHorizontally);
    data.Bool(background.tileVertically);
    data.I32(background.hspeed);
    data.I32(background.vspeed);
    data.Bool(background.stretch);
}

void WriteView(ChunkData& data, const RoomViewRecord& view) {
    data.Bool(view.visible);
    // The braces fix the order of the thirteen values; the loop writes them as listed.
    for (int32_t value :
         {view.xview, view.yview, view.wview, view.hview, view.xport, view.yport, view.wport, view.hport,
          view.hborder, view.vborder, view.hspeed, view.vspeed, view.objectFollowed})
        data.I32(value);
}

void WriteInstance(ChunkData& data, const RoomInstanceRecord& instance) {
    data.I32(instance.x);
    data.I32(instance.y);
    data.I32(instance.objectIndex);
    // Instance layers refer to an instance by this id, so it has to agree with the ids in their
    // instanceIds.
    data.I32(instance.id);
    data.I32(instance.creationCode);
    data.F32(instance.xscale);
    data.F32(instance.yscale);
    data.U32(instance.colour);
    data.F32(instance.rotation);
    data.I32(instance.preCreateCode);
}

// Serves both the room's own tile list and the tiles of asset layers, so a change here alters
// both.
void WriteTile(ChunkData& data, const RoomTileRecord& tile) {
    for (int32_t value :
         {tile.x, tile.y, tile.background, tile.left, tile.top, tile.width, tile.height, tile.depth, tile.id})
        data.I32(value);
    data.F32(tile.xscale);
    data.F32(tile.yscale);
    data.U32(tile.colour);
}

void WriteLayerSprite(ChunkData& data, const RoomLayerSpriteRecord& sprite) {
    data.OptionalString(sprite.name);
    for (int32_t value : {sprite.sprite, sprite.x, sprite.y})
        data.I32(value);
    data.F32(sprite.xscale);
    data.F32(sprite.yscale);
    data.U32(sprite.colour);
    data.F32(sprite.imageSpeed);
    data.I32(sprite.speedType);
    data.F32(sprite.imageIndex);
    data.F32(sprite.angle);
}

// Writes a head common to all kinds, then a part that depends on the kind. Unlike the other entry
// writers it needs the writer as well, to make labels for the lists nested in an asset layer.
void WriteLayer(PackageWriter& writer, ChunkData& data, const RoomLayerRecord& layer) {
    data.OptionalString(layer.name);
    data.I32(layer.id);
    // Comes before the part it selects, so a reader knows what follows the head.
    data.I32(layer.kind);
    data.I32(layer.depth);
    for (float value : {layer.x, layer.y, layer.hspeed, layer.vspeed})
        data.F32(value);
    data.Bool(layer.visible);
    switch (layer.kind) {
    case kLayerBackground:
        data.Bool(layer.backgroundVisible);
        data.Bool(layer.foreground);
        data.I32(layer.sprite);
        data.Bool(layer.htiled);
        data.Bool(layer.vtiled);
        data.Bool(layer.stretch);
        data.U32(layer.colour);
        data.F32(layer.imageIndex);
        data.F32(layer.imageSpeed);
        data.I32(layer.speedType);
        break;
    case kLayerInstances:
        // Only ids are stored here; the instances themselves are in the room's instance list.
        data.U32(static_cast<uint32_t>(layer.instanceIds.size()));
        for (int32_t id : layer.instanceIds)
            data.I32(id);
        break;
    case kLayerAssets: {
        // Both references are written before either list, so they sit side by side at the start of
        // this part.
        const Label tiles = writer.NewLabel(), sprites = writer.NewLabel();
        data.Ref(tiles);
        data.Ref(sprites);
        WriteList(data, tiles, layer.tiles, WriteTile);
        WriteList(data, sprites, layer.sprites, WriteLayerSprite);
        break;
    }
    case kLayerTiles:
        data.I32(layer.tileSet);
        data.I32(layer.width);
        data.I32(layer.height);
        // No count goes before the cells: a reader can only derive it from the size, so the caller
        // must supply exactly width times height of them, 300 for a layer of 20 by 15.
        for (uint32_t cell : layer.cells)
            data.U32(cell);
        break;
    // Any other kind is written as the common head alone.
    default:
        break;
    }
}

void WriteRoom(PackageWriter& writer, ChunkData& data, const RoomRecord& room, uint32_t formatVersion) {
    data.String(room.name);
    data.String(room.caption);
    data.I32(room.width);
    data.I32(room.height);
    data.I32(room.speed);
    data.Bool(room.persistent);
    data.U32(room.colour);
    data.Bool(room.showColour);
    data.I32(room.creationCode);
    data.U32(room.flags);
    const Label backgrounds = writer.NewLabel(), views = writer.NewLabel(), instances = writer.NewLabel(),
                tiles = writer.NewLabel();
    // The references go out in this order whether or not a list has entries; an empty list still
    // gets its count.
    for (Label list : {backgrounds, views, instances, tiles})
        data.Ref(list);
    // These fields sit between the list references and the layer reference, so the version moves
    // the place of everything after them.
    if (formatVersion >= 6) {
        data.Bool(room.physicsWorld);
        for (int32_t value : {room.physicsTop, room.physicsLeft, room.physicsRight, room.physicsBottom})
            data.I32(value);
        data.F32(room.gravityX);
        data.F32(room.gravityY);
        data.F32(room.pixelsToMetres);
    }
    // The high half of the flags is the layer format. Flags of 0x20001 give 2 and so write layers,
    // with the low bit still enabling views; below 2, room.layers is ignored.
    const bool layered = (room.flags >> 16) >= 2;
    const Label layers = writer.NewLabel();
    // The reference here and the list at the end hang on the same test, so the label is either
    // both referenced and marked or neither.
    if (layered) data.Ref(layers);
    WriteList(data, backgrounds, room.backgrounds, WriteBackground);
    WriteList(data, views, room.views, WriteView);
    WriteList(data, instances, room.instances, WriteInstance);
    WriteList(data, tiles, room.tiles, WriteTile);
    if (layered)
        WriteList(data, layers, room.layers,
                  [&](ChunkData& out, const RoomLayerRecord& layer) { WriteLayer(writer, out, layer); });
}

} // namespace

void WriteRooms(PackageWriter& writer, const std::vector<RoomRecord>& rooms, uint32_t formatVersion) {
    WriteResourceChunk(writer, "ROOM", rooms, [&](ChunkData& data, const RoomRecord& room) {
        WriteRoom(writer, data, room, formatVersion);
    });
}

void WriteTimeLines(PackageWriter& writer, const std::vector<TimeLineRecord>& timeLines) {
    WriteResourceChunk(writer, "TMLN", timeLines, [&](ChunkData& data, const TimeLineRecord& timeLine) {
        data.String(timeLine.name);
        data.U32(static_cast<uint32_t>(timeLine.moments.size()));
        // Runs parallel to the moments: lists[i] is the label of moment i's actions.
        std::vector<Label> lists;
        for (const TimeLineMomentRecord& moment : timeLine.moments) {
            lists.push_back(writer.NewLabel());
            data.I32(moment.step);
            // Each moment is a pair of step and reference, so WriteList doesn't fit. Moments at
            // steps 0 and 30 give the count 2, then 0, ref, 30, ref, and after these the two
            // action lists.
            data.Ref(lists.back());
        }
        for (size_t i = 0; i < lists.size(); ++i) {
            data.Mark(lists[i]);
            WriteActionList(data, timeLine.moments[i].actionCodes);
        }
    });
}

} // namespace packer
