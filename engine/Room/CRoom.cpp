/*
 * Loads rooms from package records, copies them into other rooms and maintains their instances,
 * tiles and views while the game runs. LoadFromChunk fills the plain fields and parses instance
 * and tile entries into a RoomDefinition; CopyFrom carries these to another room and, when asked,
 * turns the definition into live instances and tiles. New active instances end in
 * PlaceNewInstance, which enters them in the depth list, the id map and the R-tree. Activation and
 * marked deletion work through flags on the instance, which UpdateActivation and
 * DeleteMarkedInstances later turn into list changes. Tiles sit in a vector and are addressed by
 * index, with the last index found kept as a cache.
 */
#include "Room/CRoom.h"

#include <algorithm>
#include <cstring>
#include "Code/CCode.h"
#include "Value/ValueConversion.h"
#include "Graphics/Graphics_Camera.h"
#include "Graphics/Graphics_Colour.h"
#include "Object/Instance_Collision.h"
#include "Option/Option_Main.h"
#include "Physics/PhysicsWorld_Class.h"
#include "Room/Room_Main.h"
#include "Run/Run_Event.h"
#include "Run/Run_Step.h"
#include "Base/Runner_Package.h"
#include "Base/Bytes.h"

CRoom* Run_Room = nullptr;

// Only the pointer changes: the room that was current before is neither deleted nor cleared, so
// its owner must still deal with it.
void SetCurrentRoom(CRoom* room) {
    Run_Room = room;
}

namespace {

// Each size ends just past the last field its layout needs: the tile list offset at 52,
// pixelsToMetres at 84 and the layer list offset at 88, each four bytes long.
constexpr uint32_t RecordBytesWithoutPhysics = 56;
constexpr uint32_t RecordBytesWithPhysics = 88;
constexpr uint32_t RecordBytesWithLayers = 92;
// Rooms whose flags carry a format of 2 or more in their high half hold a layer list.
constexpr uint32_t LayerFormatShift = 16;
// Room_ReadEntryList checks that this many bytes are present for each entry, which is why the
// readers below use fixed offsets without checks of their own. Reading a further field means
// raising the size with it.
constexpr uint32_t BackgroundEntryBytes = 40;
constexpr uint32_t ViewEntryBytes = 56;
constexpr uint32_t InstanceEntryBytes = 40;
constexpr uint32_t TileEntryBytes = 48;
constexpr uint32_t FlagViewsEnabled = 1;
constexpr uint32_t FlagClearWindow = 2;
constexpr uint32_t FlagKeepDisplayBuffer = 4;

// Gives the stored word its sign back: 0xFFFFFFFF reads as -1, the form in which a negative index
// arrives.
int32_t I32At(const uint8_t* record, uint32_t at) {
    return static_cast<int32_t>(Package_ReadU32(record + at));
}
// A code-table slot for a creation code of the package; false when the index names no code.
bool AddCodeSlot(const PackageChunk& chunk, int32_t index, int32_t& slot) {
    if (!Code_IndexHasCode(index)) return Package_ReportDamage(chunk, "code index names no compiled code");
    slot = Code_Add(index, 0);
    return true;
}

void ReadBackground(const uint8_t* entry, RoomBackground& slot) {
    slot.visible = I32At(entry, 0) != 0;
    slot.foreground = I32At(entry, 4) != 0;
    slot.index = I32At(entry, 8);
    slot.x = static_cast<float>(I32At(entry, 12));
    slot.y = static_cast<float>(I32At(entry, 16));
    slot.tileHorizontally = I32At(entry, 20) != 0;
    slot.tileVertically = I32At(entry, 24) != 0;
    slot.hspeed = static_cast<float>(I32At(entry, 28));
    slot.vspeed = static_cast<float>(I32At(entry, 32));
    slot.blend = 0xFFFFFF;
    slot.alpha = 1;
    // A stretched background would scale to the room here once backgrounds carry their sizes.
}

void ReadView(const uint8_t* entry, RoomView& slot) {
    slot.visible = I32At(entry, 0) != 0;
    slot.xview = static_cast<float>(I32At(entry, 4));
    slot.yview = static_cast<float>(I32At(entry, 8));
    slot.wview = static_cast<float>(I32At(entry, 12));
    slot.hview = static_cast<float>(I32At(entry, 16));
    slot.xport = I32At(entry, 20);
    slot.yport = I32At(entry, 24);
    slot.wport = I32At(entry, 28);
    slot.hport = I32At(entry, 32);
    // The entry holds no angle, so the view starts unrotated.
    slot.angle = 0;
    slot.hborder = I32At(entry, 36);
    slot.vborder = I32At(entry, 40);
    slot.hspeed = I32At(entry, 44);
    slot.vspeed = I32At(entry, 48);
    slot.objectFollowed = I32At(entry, 52);
}

bool ReadInstanceEntry(const PackageChunk& chunk, const uint8_t* entry, RoomInstanceEntry& out) {
    out.x = I32At(entry, 0);
    out.y = I32At(entry, 4);
    out.objectIndex = I32At(entry, 8);
    out.id = I32At(entry, 12);
    out.xscale = Bytes_ReadF32(entry + 20);
    out.yscale = Bytes_ReadF32(entry + 24);
    out.colour = Package_ReadU32(entry + 28);
    out.rotation = Bytes_ReadF32(entry + 32);
    // The first bad code index ends the reading: the second slot is then not added, and the false
    // travels up through LoadFromChunk.
    return AddCodeSlot(chunk, I32At(entry, 16), out.creationCode) &&
           AddCodeSlot(chunk, I32At(entry, 36), out.preCreateCode);
}

RoomTileEntry ReadTileEntry(const uint8_t* entry) {
    RoomTileEntry out;
    out.x = I32At(entry, 0);
    out.y = I32At(entry, 4);
    out.background = I32At(entry, 8);
    out.left = I32At(entry, 12);
    out.top = I32At(entry, 16);
    out.width = I32At(entry, 20);
    out.height = I32At(entry, 24);
    out.depth = I32At(entry, 28);
    out.id = I32At(entry, 32);
    out.xscale = Bytes_ReadF32(entry + 36);
    out.yscale = Bytes_ReadF32(entry + 40);
    out.colour = Package_ReadU32(entry + 44);
    return out;
}

float AlphaOf(uint32_t colour) {
    // The top byte is the alpha: 0x80FFFFFF gives 128 / 255, about 0.5, and 0xFF gives exactly 1.
    return static_cast<float>(colour >> 24) / 255.0f;
}

// The entry's 0xRRGGBB colour as the 0xBBGGRR blend that drawing takes.
uint32_t BlendOf(uint32_t colour) {
    return Colour_SwapRB(colour) & 0xFFFFFF;
}

struct TileRectangle {
    double left, top, right, bottom;
};

// From (x, y) to (x + width * xscale, y + height * yscale), corners ordered.
TileRectangle RectangleOf(const RoomTile& tile) {
    // A negative scale makes the tile extend to the left or upwards. With x 100, width 32 and
    // xscale -1 the ends are 100 and 68, and ordering them gives left 68 and right 100, so
    // TileHolds can compare without looking at the sign.
    double x1 = tile.x, x2 = tile.x + tile.width * static_cast<double>(tile.xscale);
    double y1 = tile.y, y2 = tile.y + tile.height * static_cast<double>(tile.yscale);
    return {std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)};
}

// Left and top edges inside, right and bottom outside.
bool TileHolds(const RoomTile& tile, float x, float y) {
    const TileRectangle r = RectangleOf(tile);
    return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}

void DeleteAllOf(InstanceList& list) {
    // Reads the head afresh on each pass, so the loop ends only because the head is unlinked every
    // time. Unlinking comes before the delete, as the list is threaded through the instances
    // themselves.
    while (CInstance* instance = list.head) {
        InstanceList_Remove(&list, instance);
        delete instance;
    }
}

} // namespace

// Follows a list in the package: the offset leads to a count, then to that many offsets, each of
// which leads to one entry. An offset of 0 means no list and succeeds with no entries. The results
// point into the chunk's data and are not copies, so they are good only while that data stays
// loaded. After a failure the vector may hold the entries read so far.
bool Room_ReadEntryList(const PackageChunk& chunk, uint32_t listOffset, uint32_t entryBytes,
                        uint32_t maxCount, const char* what, std::vector<const uint8_t*>& entries) {
    entries.clear();
    if (listOffset == 0) return true;
    char message[96];
    snprintf(message, sizeof message, "%s list out of bounds", what);
    const uint8_t* head = chunk.Record(listOffset, 4);
    if (!head) return Package_ReportDamage(chunk, message);
    const uint32_t count = Package_ReadU32(head);
    // The limit is tested before the count is multiplied by 4 or used in the loop. For callers
    // that fill fixed slots it also keeps their index inside the array.
    if (count > maxCount) {
        snprintf(message, sizeof message, "more than %u %s entries", maxCount, what);
        return Package_ReportDamage(chunk, message);
    }
    const uint8_t* offsets = chunk.Record(listOffset + 4, count * 4);
    // An empty list has no offset table, so a null here matters only when there are entries to
    // read.
    if (count > 0 && !offsets) return Package_ReportDamage(chunk, message);
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t* entry = chunk.Record(Package_ReadU32(offsets + 4 * i), entryBytes);
        if (!entry) {
            snprintf(message, sizeof message, "%s entry out of bounds", what);
            return Package_ReportDamage(chunk, message);
        }
        entries.push_back(entry);
    }
    return true;
}

CRoom::CRoom() {
    Clear();
}

CRoom::~CRoom() {
    // Keeps the global from pointing at a destroyed room.
    if (Run_Room == this) Run_Room = nullptr;
    Layer_FreeRoomLayers(this);
    DeleteAllActive();
    DeleteAllDeactivated();
    // The physics world goes last, after the instances that were given bodies in it.
    delete physics;
}

// Returns the room to its defaults and frees what lives in it. The name, creation code, gravity,
// definition and ownDefinition keep their values; CopyFrom depends on the last of these, since it
// tests ownDefinition after clearing.
void CRoom::Clear() {
    Layer_FreeRoomLayers(this);
    DeleteAllActive();
    DeleteAllDeactivated();
    caption.clear();
    width = 640;
    height = 480;
    speed = 30;
    persistent = false;
    colour = 0xC0C0C0;
    showColour = true;
    creationCodeName.clear();
    physicsWorld = false;
    delete physics;
    physics = nullptr;
    backgrounds.fill(RoomBackground{});
    views.fill(RoomView{});
    viewsEnabled = false;
    clearWindow = false;
    clearDisplayBuffer = true;
    creationOrder.clear();
    tiles.clear();
    tileCache = -1;
}

// Reads one room record and the lists it points to. It clears the room first and writes fields as
// it goes, so after a false return the room is partly filled and should not be used as a loaded
// one.
bool CRoom::LoadFromChunk(const PackageChunk& chunk, uint32_t recordOffset) {
    Clear();
    const bool physicsFields = PackageHeader.formatVersion >= 6;
    // The shorter layout is asked for in older packages because a record near the end of the file
    // may not have 88 bytes after its start.
    const uint8_t* record =
        chunk.Record(recordOffset, physicsFields ? RecordBytesWithPhysics : RecordBytesWithoutPhysics);
    if (!record) return Package_ReportDamage(chunk, "record out of bounds");
    const char *nameText, *captionText;
    if (!chunk.Text(Package_ReadU32(record), nameText) ||
        !chunk.Text(Package_ReadU32(record + 4), captionText))
        return Package_ReportDamage(chunk, "text out of bounds");
    name = nameText ? nameText : "";
    caption = captionText ? captionText : "";
    width = I32At(record, 8);
    height = I32At(record, 12);
    speed = I32At(record, 16);
    persistent = I32At(record, 20) != 0;
    colour = Package_ReadU32(record + 24);
    showColour = I32At(record, 28) != 0;
    const int32_t codeIndex = I32At(record, 32);
    if (!Code_IndexHasCode(codeIndex))
        return Package_ReportDamage(chunk, "code index names no compiled code");
    creationCode = codeIndex >= 0 ? new CCode(codeIndex, 0) : nullptr;
    const uint32_t flags = Package_ReadU32(record + 36);
    viewsEnabled = (flags & FlagViewsEnabled) != 0;
    clearWindow = (flags & FlagClearWindow) != 0;
    // This bit is stored the other way round from the other two. Flags of 5 (1 + 4) give
    // viewsEnabled true, clearWindow false and clearDisplayBuffer false.
    clearDisplayBuffer = (flags & FlagKeepDisplayBuffer) == 0;
    if (physicsFields) {
        physicsWorld = I32At(record, 56) != 0;
        gravityX = TruncateToInt32(Bytes_ReadF32(record + 76));
        gravityY = TruncateToInt32(Bytes_ReadF32(record + 80));
        pixelsToMetres = Bytes_ReadF32(record + 84);
    }
    std::vector<const uint8_t*> entries;
    if (!Room_ReadEntryList(chunk, Package_ReadU32(record + 40), BackgroundEntryBytes, ROOM_BACKGROUND_SLOTS,
                            "background", entries))
        return false;
    // The slot count was passed as the list's limit, so the index fits the array. Slots past the
    // last entry keep the defaults that Clear gave them.
    for (size_t i = 0; i < entries.size(); ++i)
        ReadBackground(entries[i], backgrounds[i]);
    if (!Room_ReadEntryList(chunk, Package_ReadU32(record + 44), ViewEntryBytes, ROOM_VIEW_SLOTS, "view",
                            entries))
        return false;
    for (size_t i = 0; i < entries.size(); ++i)
        ReadView(entries[i], views[i]);
    // Views of version-2 packages are drawn through cameras made from them.
    if (PackageIsVersion2)
        for (RoomView& view : views)
            g_CameraManager.CreateFromRoomView(view);
    // Flags of 0x00020001 give 2 after the shift, so such a room has layers as well as views
    // enabled. The record is then fetched again at its longer size, because only layered rooms
    // need the field at 88, and that field follows the physics ones.
    if ((flags >> LayerFormatShift) >= 2) {
        const uint8_t* layered = chunk.Record(recordOffset, RecordBytesWithLayers);
        if (!physicsFields || !layered) return Package_ReportDamage(chunk, "record out of bounds");
        if (!Layer_LoadFromPackage(this, chunk, Package_ReadU32(layered + 88))) return false;
    }
    // Entries are gathered in a new object that replaces the definition only once both lists have
    // been read. Rooms that share the earlier definition keep it unchanged.
    auto read = std::make_shared<RoomDefinition>();
    // Every entry takes at least a four-byte offset in the file, so a file of 4000 bytes cannot
    // list more than 1000. This stops a damaged count before it leads to a huge allocation.
    const uint32_t entryLimit = chunk.FileSize() / 4;
    if (!Room_ReadEntryList(chunk, Package_ReadU32(record + 48), InstanceEntryBytes, entryLimit, "instance",
                            entries))
        return false;
    read->instances.resize(entries.size());
    for (size_t i = 0; i < entries.size(); ++i)
        if (!ReadInstanceEntry(chunk, entries[i], read->instances[i])) return false;
    if (!Room_ReadEntryList(chunk, Package_ReadU32(record + 52), TileEntryBytes, entryLimit, "tile", entries))
        return false;
    for (const uint8_t* entry : entries)
        read->tiles.push_back(ReadTileEntry(entry));
    definition = std::move(read);
    return true;
}

// Makes this room a copy of the source, except for its name. The order matters: the physics world
// and the layers must be in place before instances are made, since CreateDefinitionInstances looks
// up layers in this room and PlaceNewInstance creates bodies.
void CRoom::CopyFrom(const CRoom& source, bool clearFirst, bool createFromDefinition) {
    if (clearFirst) Clear();
    caption = source.caption;
    width = source.width;
    height = source.height;
    speed = source.speed;
    persistent = source.persistent;
    colour = source.colour;
    showColour = source.showColour;
    creationCodeName = source.creationCodeName;
    // Only the pointer is copied, so both rooms use the same CCode, and deleting it with one room
    // would leave the other with a dangling pointer.
    creationCode = source.creationCode;
    physicsWorld = source.physicsWorld;
    gravityX = source.gravityX;
    gravityY = source.gravityY;
    pixelsToMetres = source.pixelsToMetres;
    // The world comes before the instances, which get their bodies in it.
    delete physics;
    physics = Physics_CreateRoomWorld(*this, source.physics);
    backgrounds = source.backgrounds;
    viewsEnabled = source.viewsEnabled;
    clearWindow = source.clearWindow;
    clearDisplayBuffer = source.clearDisplayBuffer;
    views = source.views;
    // The views were copied with the source's camera ids. Each camera is duplicated so that the
    // two rooms do not share one; -1 stands for no camera and is also the result when the copy
    // fails.
    for (RoomView& view : views) {
        if (view.camera == -1) continue;
        const CCamera* copy = g_CameraManager.CopyCamera(view.camera);
        view.camera = copy ? copy->GetID() : -1;
    }
    // A room with its own definition gets a separate copy, so entries added to it later do not
    // appear in the source. Otherwise both rooms hold the same object.
    if (ownDefinition && source.definition)
        definition = std::make_shared<RoomDefinition>(*source.definition);
    else
        definition = source.definition;
    Layer_BuildRoom(this, &source);
    if (!createFromDefinition || !definition) {
        // A package room holds no tiles of its own: the copy makes them from its definition when it starts.
        if (!ownDefinition) tiles = source.tiles;
    } else {
        CreateDefinitionInstances();
        CreateDefinitionTiles();
    }
    // Runs in both cases, so instances living in the source come on top of those just made from
    // the definition.
    CopyInstancesOf(source);
}

void CRoom::CreateDefinitionInstances() {
    creationOrder.reserve(definition->instances.size());
    for (const RoomInstanceEntry& entry : definition->instances) {
        // Entries without an object are passed over and are missing from creationOrder too, which
        // can therefore be shorter than the definition.
        if (entry.objectIndex < 0) continue;
        auto* instance = new CInstance(static_cast<float>(entry.x), static_cast<float>(entry.y), entry.id,
                                       entry.objectIndex, true);
        instance->creationCode = entry.creationCode;
        instance->preCreateCode = entry.preCreateCode;
        instance->imageXScale = entry.xscale;
        instance->imageYScale = entry.yscale;
        instance->imageAngle = entry.rotation;
        // Scale and angle were written directly after construction, so the bounding box has to be
        // marked stale before PlaceNewInstance enters the instance in the R-tree.
        instance->bboxDirty = true;
        instance->imageBlend = BlendOf(entry.colour);
        instance->imageAlpha = AlphaOf(entry.colour);
        Event_Object = instance->objectIndex;
        // The instance joins the layer that already holds its element.
        if (PackageIsVersion2)
            Layer_AddInstanceToLayer(this, Layer_FindById(this, Layer_GetInstanceLayerId(this, entry.id)),
                                     instance);
        PlaceNewInstance(instance);
        creationOrder.push_back(entry.id);
    }
}

void CRoom::CreateDefinitionTiles() {
    // Starting from an empty vector keeps a second call from doubling the tiles. The new ones keep
    // the ids of their definition entries, whereas AddTile hands out fresh ids.
    tiles.clear();
    for (const RoomTileEntry& entry : definition->tiles) {
        RoomTile tile;
        tile.x = static_cast<float>(entry.x);
        tile.y = static_cast<float>(entry.y);
        tile.background = entry.background;
        tile.left = entry.left;
        tile.top = entry.top;
        tile.width = entry.width;
        tile.height = entry.height;
        tile.depth = static_cast<float>(entry.depth);
        tile.id = entry.id;
        tile.xscale = entry.xscale;
        tile.yscale = entry.yscale;
        tile.blend = entry.colour & 0xFFFFFF;
        tile.alpha = AlphaOf(entry.colour);
        tiles.push_back(tile);
    }
}

// Duplicates the source's instances under their original ids. Active ones take the full path
// through PlaceNewInstance; deactivated ones are only appended to their list and entered in the id
// map, without a body or an R-tree entry being requested here.
void CRoom::CopyInstancesOf(const CRoom& source) {
    for (CInstance* from = source.activeInstances.head; from; from = from->depthNext) {
        auto* copy = new CInstance(from->x, from->y, from->id, from->objectIndex, false);
        copy->CopyFrom(from, true);
        PlaceNewInstance(copy);
    }
    for (CInstance* from = source.deactivatedInstances.head; from; from = from->depthNext) {
        auto* copy = new CInstance(from->x, from->y, from->id, from->objectIndex, false);
        copy->CopyFrom(from, false);
        InstanceList_Append(&deactivatedInstances, copy);
        InstanceIdMap_Insert(copy);
    }
}

// Last step for a new active instance. Depth decides its place in the list, and position and scale
// matter to the tree, so callers set these and settle the layer beforehand.
void CRoom::PlaceNewInstance(CInstance* instance) {
    instance->CreatePhysicsBody(this);
    InstanceList_InsertByDepth(&activeInstances, instance);
    InstanceIdMap_Insert(instance);
    RTree_AddInstance(instance);
}

CInstance* CRoom::CreateInstance(float x, float y, int32_t objectIndex) {
    // The counter is raised before use, so it holds the id handed out last: after 7 the next
    // instance gets 8. Instance definitions draw from the same counter.
    auto* instance = new CInstance(x, y, ++Room_LastInstanceId, objectIndex, true);
    Layer_AddInstance(this, instance);
    PlaceNewInstance(instance);
    return instance;
}

CInstance* CRoom::CreateInstanceWithDepth(float x, float y, float depth, int32_t objectIndex) {
    auto* instance = new CInstance(x, y, ++Room_LastInstanceId, objectIndex, true);
    // The depth must be in place before PlaceNewInstance, which sorts the instance into the active
    // list by it.
    instance->depth = depth;
    Layer_AddInstance(this, instance);
    PlaceNewInstance(instance);
    return instance;
}

CInstance* CRoom::CreateInstanceOnLayer(float x, float y, CLayer* layer, int32_t objectIndex) {
    auto* instance = new CInstance(x, y, ++Room_LastInstanceId, objectIndex, true);
    Layer_AddInstanceToLayer(this, layer, instance);
    PlaceNewInstance(instance);
    return instance;
}

// ---- tiles -------------------------------------------------------------------------------------------

int32_t CRoom::AddTile(const RoomTile& tile) {
    tiles.push_back(tile);
    // Any id in the tile passed in is replaced. The return value is an index, not this id, and
    // stops being reliable once tiles are deleted or sorted.
    tiles.back().id = ++Room_LastTileId;
    tileCache = static_cast<int32_t>(tiles.size()) - 1;
    return tileCache;
}

void CRoom::DeleteTile(int32_t index) {
    if (index < 0 || index >= static_cast<int32_t>(tiles.size())) return;
    // Later tiles move down by one, so any index held from before, the cached one included, may
    // now name another tile.
    tiles.erase(tiles.begin() + index);
    tileCache = -1;
}

int32_t CRoom::FindTile(int32_t id) {
    // The cached index counts only if it is in range and the tile there still has the id asked
    // for, so a stale cache costs a search and not a wrong answer. With ids 5, 9 and 12, looking
    // for 9 scans to index 1, and the next call for 9 returns 1 at once.
    if (tileCache >= 0 && tileCache < static_cast<int32_t>(tiles.size()) && tiles[tileCache].id == id)
        return tileCache;
    for (size_t i = 0; i < tiles.size(); ++i) {
        if (tiles[i].id != id) continue;
        tileCache = static_cast<int32_t>(i);
        return tileCache;
    }
    return -1;
}

// Among the tiles of exactly this depth that cover the point, picks the one whose centre is
// nearest, or answers -1. For tiles spanning 0 to 32 and 16 to 48 across in the same row, a point
// at x 30 is 14 and 2 from the centres, so the second wins. Equal distances keep the earlier tile.
int32_t CRoom::FindTileAt(float depth, float x, float y) const {
    int32_t best = -1;
    double bestDistance = 0;
    for (size_t i = 0; i < tiles.size(); ++i) {
        const RoomTile& tile = tiles[i];
        if (tile.depth != depth || !TileHolds(tile, x, y)) continue;
        const TileRectangle r = RectangleOf(tile);
        const double dx = (r.left + r.right) / 2 - x, dy = (r.top + r.bottom) / 2 - y;
        // The squared distance orders tiles as the true one would, so no root is needed.
        const double distance = dx * dx + dy * dy;
        if (best < 0 || distance < bestDistance) {
            best = static_cast<int32_t>(i);
            bestDistance = distance;
        }
    }
    return best;
}

// Depths are compared for exact equality, so a tile layer is just the set of tiles sharing one
// float value.
template <typename Change> void CRoom::ForEachTileAt(float depth, Change change) {
    for (RoomTile& tile : tiles)
        if (tile.depth == depth) change(tile);
}

void CRoom::HideTileLayer(float depth) {
    ForEachTileAt(depth, [](RoomTile& tile) { tile.visible = false; });
}

void CRoom::ShowTileLayer(float depth) {
    ForEachTileAt(depth, [](RoomTile& tile) { tile.visible = true; });
}

void CRoom::ShiftTileLayer(float depth, float dx, float dy) {
    ForEachTileAt(depth, [&](RoomTile& tile) {
        tile.x += dx;
        tile.y += dy;
    });
}

void CRoom::SetTileLayerDepth(float depth, float newDepth) {
    // Tiles moved to a depth already in use merge with that layer and cannot be told apart by
    // depth afterwards. The vector keeps its order until SortTiles runs.
    ForEachTileAt(depth, [&](RoomTile& tile) { tile.depth = newDepth; });
}

// The test is a plain function pointer, so TileHolds can be passed as it is, but a lambda given
// here cannot capture anything; x and y are handed through for that reason.
void CRoom::EraseTilesIf(float depth, bool (*matches)(const RoomTile&, float, float), float x, float y) {
    std::erase_if(tiles, [&](const RoomTile& tile) { return tile.depth == depth && matches(tile, x, y); });
    tileCache = -1;
}

void CRoom::DeleteTileLayer(float depth) {
    EraseTilesIf(
        depth, [](const RoomTile&, float, float) { return true; }, 0, 0);
}

void CRoom::DeleteTilesAt(float depth, float x, float y) {
    // Removes every tile of this depth that covers the point, where FindTileAt would choose only
    // one.
    EraseTilesIf(depth, TileHolds, x, y);
}

void CRoom::SortTiles() {
    // Runs every frame over tiles that are nearly always in order already: checking costs one pass, where
    // the sort would take a buffer as large as the tiles and merge them.
    const auto deeperFirst = [](const RoomTile& a, const RoomTile& b) { return a.depth > b.depth; };
    // Stable sorting keeps tiles of equal depth in their existing order: depths 10, 0, 10 become
    // 10, 10, 0 with the first 10 still in front. Equal neighbours also pass the check as sorted.
    if (!std::is_sorted(tiles.begin(), tiles.end(), deeperFirst))
        std::stable_sort(tiles.begin(), tiles.end(), deeperFirst);
    tileCache = -1;
}

// ---- run-time definitions ----------------------------------------------------------------------------

void CRoom::CreateEmptyDefinition() {
    definition = std::make_shared<RoomDefinition>();
    // Tells CopyFrom to duplicate this definition instead of sharing it.
    ownDefinition = true;
}

// Returns the new id, unlike AddTile, which returns an index. It changes the definition only; a
// live tile appears when CreateDefinitionTiles runs.
int32_t CRoom::AddTileDefinition(RoomTileEntry tile) {
    if (!definition) CreateEmptyDefinition();
    tile.id = ++Room_LastTileId;
    definition->tiles.push_back(tile);
    return tile.id;
}

void CRoom::ClearTileDefinitions() {
    if (definition) definition->tiles.clear();
}

int32_t CRoom::AddInstanceDefinition(int32_t x, int32_t y, int32_t objectIndex) {
    if (!definition) CreateEmptyDefinition();
    // Fields not set below, such as scale, colour and code slots, stay at the entry's defaults.
    RoomInstanceEntry entry;
    entry.x = x;
    entry.y = y;
    entry.objectIndex = objectIndex;
    entry.id = ++Room_LastInstanceId;
    definition->instances.push_back(entry);
    return entry.id;
}

// ---- deletion ----------------------------------------------------------------------------------------

void CRoom::DeleteMarkedInstances() {
    // Many deletions cost less as one rebuild than as removals one by one.
    const bool rebuild = Options.spatialIndex && markedSincePurge > RTREE_REBUILD_DELETIONS;
    // The tree is dropped before the first deletion and rebuilt after the last, so the rebuild
    // sees only the instances that remain.
    if (rebuild) RTree_Drop();
    for (CInstance* instance = activeInstances.head; instance;) {
        // Taken before the delete, which destroys the link to the next instance.
        CInstance* next = instance->depthNext;
        if (instance->marked) {
            // Walking the active list: the instance is there whatever its deactivated flag says.
            Run_DepthChangeList.Remove(instance);
            // The layer, the id map and the list must all let go of the instance while it still
            // exists. Only the active list is walked, so a marked instance that sits in the
            // deactivated list stays until it becomes active again.
            Layer_RemoveInstance(this, instance);
            InstanceIdMap_Remove(instance);
            InstanceList_Remove(&activeInstances, instance);
            delete instance;
        }
        instance = next;
    }
    if (rebuild) RTree_Rebuild();
    markedSincePurge = 0;
}

void CRoom::DeleteInstance(CInstance* instance) {
    Layer_RemoveInstance(this, instance);
    InstanceIdMap_Remove(instance);
    // The flag picks the list, so it must agree with where the instance really is.
    // UpdateActivation brings the two into line.
    InstanceList_Remove(instance->deactivated ? &deactivatedInstances : &activeInstances, instance);
    delete instance;
}

void CRoom::DeleteAllActive() {
    DeleteAllOf(activeInstances);
}

void CRoom::DeleteAllDeactivated() {
    DeleteAllOf(deactivatedInstances);
}

void CRoom::ScrollBackgrounds() {
    // Every slot moves on each call, visible or not, and positions are not wrapped here.
    for (RoomBackground& slot : backgrounds) {
        slot.x += slot.hspeed;
        slot.y += slot.vspeed;
    }
}

// Moves instances whose deactivated flag no longer matches the list they are in. Code elsewhere
// can thus change the flag during a walk over a list without relinking anything. An instance moved
// by the first loop has its flag clear, so the second loop leaves it where it is.
void CRoom::UpdateActivation() {
    for (CInstance* instance = deactivatedInstances.head; instance;) {
        // Moving the instance rewrites its depthNext, so the successor is saved first; otherwise
        // the walk would continue in the other list.
        CInstance* next = instance->depthNext;
        if (!instance->deactivated) {
            InstanceList_Remove(&deactivatedInstances, instance);
            InstanceList_InsertByDepth(&activeInstances, instance);
            instance->JoinObjectLists();
        }
        instance = next;
    }
    for (CInstance* instance = activeInstances.head; instance;) {
        CInstance* next = instance->depthNext;
        if (instance->deactivated) {
            InstanceList_Remove(&activeInstances, instance);
            // Only the active list is kept in depth order, so appending is enough here, while the
            // way back needs InstanceList_InsertByDepth.
            InstanceList_Append(&deactivatedInstances, instance);
            instance->LeaveObjectLists();
        }
        instance = next;
    }
}
