/*
 * Writes a room into a game-save buffer and reads it back. The record carries no field tags, so
 * Save and Load depend on walking the same sequence: settings, backgrounds, views, tiles, layers,
 * then the active and the deactivated instances. Each helper that saves a part has a loading twin
 * that must match it item for item, and a field added to one alone shifts everything read after
 * it. The definition, the creation code pointer and the physics world are not written here, so
 * Load leaves those members as they were.
 */
#include "Room/CRoom.h"

#include "Value/Code_ValueStream.h"
#include "Value/ValueConversion.h"
#include "Room/Room_Layers.h"
#include "Base/ErrorReport.h"

namespace {

// The smallest records the counts of a room record can stand for: a tile is 14 items, an instance 64.
constexpr int32_t TileRecordBytes = 14 * 4;
constexpr int32_t InstanceRecordBytes = 64 * 4;

void SaveBackground(IBuffer* out, const RoomBackground& b) {
    Buffer_WriteBool(out, b.visible);
    Buffer_WriteBool(out, b.foreground);
    Buffer_WriteS32(out, b.index);
    Buffer_WriteF32(out, b.x);
    Buffer_WriteF32(out, b.y);
    Buffer_WriteBool(out, b.tileHorizontally);
    Buffer_WriteBool(out, b.tileVertically);
    for (float value : {b.hspeed, b.vspeed, b.xscale, b.yscale})
        Buffer_WriteF32(out, value);
    // The cast keeps the bit pattern, and LoadBackground casts it back, so the colour survives the
    // signed item unchanged.
    Buffer_WriteS32(out, static_cast<int32_t>(b.blend));
    Buffer_WriteF32(out, b.alpha);
}

void LoadBackground(SavedItemReader& in, RoomBackground& b) {
    b.visible = in.Bool();
    b.foreground = in.Bool();
    b.index = in.S32();
    b.x = in.F32();
    b.y = in.F32();
    b.tileHorizontally = in.Bool();
    b.tileVertically = in.Bool();
    for (float* value : {&b.hspeed, &b.vspeed, &b.xscale, &b.yscale})
        *value = in.F32();
    b.blend = static_cast<uint32_t>(in.S32());
    b.alpha = in.F32();
}

// Writes 17 items, with camera last. surfaceId is not among them, so LoadView leaves that member
// at whatever the view already held.
void SaveView(IBuffer* out, const RoomView& v) {
    Buffer_WriteBool(out, v.visible);
    // The view rectangle is kept in floats but saved truncated toward zero.
    for (float value : {v.xview, v.yview, v.wview, v.hview})
        Buffer_WriteS32(out, TruncateToInt32(value));
    for (int32_t value : {v.xport, v.yport, v.wport, v.hport})
        Buffer_WriteS32(out, value);
    Buffer_WriteF32(out, v.angle);
    for (int32_t value : {v.hborder, v.vborder, v.hspeed, v.vspeed, v.objectFollowed, v.state, v.camera})
        Buffer_WriteS32(out, value);
}

void LoadView(SavedItemReader& in, RoomView& v) {
    v.visible = in.Bool();
    for (float* value : {&v.xview, &v.yview, &v.wview, &v.hview})
        *value = static_cast<float>(in.S32());
    for (int32_t* value : {&v.xport, &v.yport, &v.wport, &v.hport})
        *value = in.S32();
    v.angle = in.F32();
    for (int32_t* value :
         {&v.hborder, &v.vborder, &v.hspeed, &v.vspeed, &v.objectFollowed, &v.state, &v.camera})
        *value = in.S32();
}

// The 14 items written here are what TileRecordBytes counts; an item added or dropped has to
// change that constant and LoadTile too.
void SaveTile(IBuffer* out, const RoomTile& t) {
    Buffer_WriteF32(out, t.x);
    Buffer_WriteF32(out, t.y);
    for (int32_t value : {t.background, t.left, t.top, t.width, t.height})
        Buffer_WriteS32(out, value);
    Buffer_WriteF32(out, t.depth);
    Buffer_WriteS32(out, t.id);
    Buffer_WriteF32(out, t.xscale);
    Buffer_WriteF32(out, t.yscale);
    Buffer_WriteS32(out, static_cast<int32_t>(t.blend));
    Buffer_WriteF32(out, t.alpha);
    Buffer_WriteBool(out, t.visible);
}

RoomTile LoadTile(SavedItemReader& in) {
    RoomTile t;
    t.x = in.F32();
    t.y = in.F32();
    for (int32_t* value : {&t.background, &t.left, &t.top, &t.width, &t.height})
        *value = in.S32();
    t.depth = in.F32();
    t.id = in.S32();
    t.xscale = in.F32();
    t.yscale = in.F32();
    t.blend = static_cast<uint32_t>(in.S32());
    t.alpha = in.F32();
    t.visible = in.Bool();
    return t;
}

void SaveInstances(IBuffer* out, const InstanceList& list, bool inRunningRoom) {
    Buffer_WriteS32(out, list.count);
    for (CInstance* instance = list.head; instance; instance = instance->depthNext)
        instance->Save(out, inRunningRoom);
}

// Instances of the active list go in by depth, deactivated ones are appended.
bool LoadInstances(SavedItemReader& in, InstanceList& list, bool byDepth) {
    int32_t count = 0;
    // The smallest record size goes along with the count, so that a count can be held against the
    // data before the loop allocates for it.
    if (!in.Count(count, InstanceRecordBytes)) return false;
    for (int32_t i = 0; i < count; ++i) {
        auto* instance = new CInstance(0, 0, 0, 0, false);
        if (!instance->Load(in)) {
            // The failed instance is in no list yet, so it has to be deleted here. Those loaded
            // before it stay linked in the room's list.
            delete instance;
            return false;
        }
        if (byDepth)
            InstanceList_InsertByDepth(&list, instance);
        else
            InstanceList_Append(&list, instance);
    }
    return true;
}

} // namespace

void CRoom::Save(IBuffer* out) {
    // Written all the same: the error ends the game at the end of the frame.
    if (physicsWorld || physics) ReportError("ERROR: game_save unavailable for rooms using physics", true);
    Buffer_WriteText(out, caption.c_str());
    Buffer_WriteS32(out, width);
    Buffer_WriteS32(out, height);
    Buffer_WriteS32(out, speed);
    Buffer_WriteBool(out, persistent);
    Buffer_WriteU32(out, colour);
    Buffer_WriteBool(out, showColour);
    Buffer_WriteText(out, creationCodeName.c_str());
    for (const RoomBackground& background : backgrounds)
        SaveBackground(out, background);
    Buffer_WriteBool(out, viewsEnabled);
    for (const RoomView& view : views)
        SaveView(out, view);
    Buffer_WriteS32(out, static_cast<int32_t>(tiles.size()));
    for (const RoomTile& tile : tiles)
        SaveTile(out, tile);
    Layer_SaveRoomLayers(this, out);
    // Tells each instance's Save whether the room being written is the one in play; both lists get
    // the same answer.
    const bool running = Run_Room == this;
    SaveInstances(out, activeInstances, running);
    SaveInstances(out, deactivatedInstances, running);
}

bool CRoom::Load(SavedItemReader& in) {
    caption = in.Text();
    width = in.S32();
    height = in.S32();
    speed = in.S32();
    persistent = in.Bool();
    colour = in.U32();
    showColour = in.Bool();
    creationCodeName = in.Text();
    for (RoomBackground& background : backgrounds)
        LoadBackground(in, background);
    viewsEnabled = in.Bool();
    for (RoomView& view : views)
        LoadView(in, view);
    int32_t tileCount = 0;
    // The tile count is accepted before the reserve below, so a damaged count does not decide how
    // much memory is asked for.
    if (!in.Count(tileCount, TileRecordBytes)) return false;
    tiles.clear();
    tiles.reserve(static_cast<size_t>(tileCount));
    // Stops at the first tile that runs into damage instead of filling the list with the remaining
    // count.
    for (int32_t i = 0; i < tileCount && in.Ok(); ++i)
        tiles.push_back(LoadTile(in));
    // The tile list has just been replaced, so the cache goes back to its initial -1.
    tileCache = -1;
    if (!in.Ok()) return false;
    if (!Layer_LoadRoomLayers(this, in.Buffer())) {
        // The layers are read from the underlying buffer, past the reader, so their failure has to
        // be noted in the reader by hand.
        in.Fail();
        return false;
    }
    // The deactivated list follows the active one in the record and is read only when that
    // succeeded, as otherwise the position in the buffer means nothing.
    return LoadInstances(in, activeInstances, true) && LoadInstances(in, deactivatedInstances, false);
}
