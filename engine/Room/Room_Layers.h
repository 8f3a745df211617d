#pragma once
// Room layers: depth-sorted containers of drawable elements (backgrounds, instances, sprites, tilemaps,
// particle systems and single tiles). Each room keeps its layers in ascending depth with three id maps;
// layers and elements come from pools that grow by doubling refills. Version-2 packages give rooms
// their layers; any package's scripts may make them.

#include <cstdint>
#include <memory>
#include <unordered_map>

class CInstance;
class CRoom;
class IBuffer;
class PackageChunk;

enum LayerElementKind : int32_t {
    LAYER_ELEMENT_BACKGROUND = 1,
    LAYER_ELEMENT_INSTANCE = 2,
    LAYER_ELEMENT_RESERVED = 3,
    LAYER_ELEMENT_SPRITE = 4,
    LAYER_ELEMENT_TILEMAP = 5,
    LAYER_ELEMENT_PARTICLE_SYSTEM = 6,
    LAYER_ELEMENT_TILE = 7,
};

constexpr uint32_t TILE_INDEX_MASK = 0x0007FFFF;
constexpr uint32_t TILE_MIRROR = 0x10000000;
constexpr uint32_t TILE_FLIP = 0x20000000;
constexpr uint32_t TILE_ROTATE = 0x40000000;
constexpr uint32_t TILE_DEFAULT_MASK = 0x7FFFFFFF;
// Grids larger than this many cells are refused (4096 x 4096).
constexpr int64_t TILEMAP_MAX_CELLS = int64_t(1) << 24;

struct LayerBackgroundData {
    bool visible = false, foreground = false;
    int32_t sprite = 0;
    bool htiled = false, vtiled = false;
    float xscale = 0, yscale = 0;
    bool stretch = false;
    uint32_t blend = 0; // 0xBBGGRR
    float alpha = 0, imageIndex = 0, imageSpeed = 0;
    int32_t speedType = 0; // 1: imageSpeed in frames per step, else frames per second
};

struct CLayer;

// One record serves every kind; the fields of the other kinds keep their initial values.
struct CLayerElement {
    int32_t kind = 0;
    int32_t id = -1;
    bool runtimeReady = false;
    const char* name = nullptr; // the package's, the layer's or ownedName
    std::unique_ptr<char[]> ownedName;
    CLayer* layer = nullptr;
    CLayerElement* next = nullptr;
    CLayerElement* prev = nullptr;
    // background
    std::unique_ptr<LayerBackgroundData> data;
    // instance
    int32_t instanceId = -1;
    CInstance* instance = nullptr;
    // sprite and tile
    int32_t sprite = -1;
    float imageIndex = 0, imageSpeed = 1;
    int32_t speedType = 0;
    float xscale = 1, yscale = 1, angle = 0;
    uint32_t blend = 0xFFFFFFFF;
    float alpha = 1, x = 0, y = 0;
    // tile
    bool visible = false;
    int32_t left = 0, top = 0;
    // tilemap (x, y shared with sprite); width and height also size a tile's source rectangle
    int32_t tileSet = -1;
    int32_t width = 0, height = 0;
    float frame = 0;
    uint32_t* cells = nullptr;
    bool cellsInPackage = false;
    uint32_t mask = TILE_DEFAULT_MASK;
    // particle system
    int32_t particleSystem = -1;

    // Back to the initial values of its kind, owned data freed.
    void Reset();
    // The element keeps its own copy of the name (one read from a saved game).
    void SetOwnedName(const char* text);
};

struct CLayer {
    int32_t id = -1;
    int32_t depth = 0;
    float x = 0, y = 0, hspeed = 0, vspeed = 0;
    bool visible = true;
    bool destroying = false;
    bool dynamic = false;
    const char* name = nullptr;
    bool nameOwned = false;
    int32_t beginScript = -1, endScript = -1, shader = -1;
    int64_t timerStart = 0; // reset at every room start
    CLayerElement* first = nullptr;
    CLayerElement* last = nullptr;
    int32_t count = 0;
    CLayer* next = nullptr;
    CLayer* prev = nullptr;

    void Reset();
    void SetName(const char* text);
};

// A room's layers: the list in ascending depth and the three id maps.
struct RoomLayers {
    CLayer* first = nullptr;
    CLayer* last = nullptr;
    int32_t count = 0;
    std::unordered_map<int32_t, CLayer*> layerMap;
    std::unordered_map<int32_t, CLayerElement*> elementMap;
    std::unordered_map<int32_t, CLayerElement*> instanceMap;
    CLayerElement* lastElement = nullptr;
};

extern int32_t g_LayerTargetRoom;
extern uint32_t g_TilemapGlobalMask;
extern int32_t g_LayerMaxPackageId;
extern int32_t g_LayerLastId;
extern int32_t g_LayerElementLastId;
extern bool g_LayerForceDrawDepth;
extern int32_t g_LayerForcedDepth;
extern CInstance* g_LayerScriptInstance;
extern bool g_LayerPoolsReady;

// ---- pools ----
void Layer_InitPools();
CLayer* LayerPool_Take();
void LayerPool_Give(CLayer* layer);
CLayerElement* ElementPool_Take(int32_t kind);
void ElementPool_Give(CLayerElement* element);
// Records a pool has made so far (free and taken).
int32_t LayerPool_Made();
// Back to the start values of every global (a new package); the pools stay.
void Layer_ResetAll();
// The detached instance that layer scripts run with, made when missing.
void Layer_EnsureScriptInstance();
void Layer_FreeScriptInstance();

// ---- lookups ----
CRoom* Layer_GetTargetRoom();
CLayer* Layer_FindById(CRoom* room, int32_t id);
CLayer* Layer_FindByName(CRoom* room, const char* name);
CLayer* Layer_FindByDepth(CRoom* room, int32_t depth, bool dynamicOnly);
CLayerElement* Element_FindById(CRoom* room, int32_t id, CLayer** layerOut = nullptr);
CLayerElement* Element_FindByName(CLayer* layer, const char* name);
CLayerElement* Element_FindInLayerById(CLayer* layer, int32_t id);

// ---- layers ----
CLayer* Layer_Create(CRoom* room, int32_t depth, const char* name);
CLayer* Layer_CreateDynamic(CRoom* room, int32_t depth);
void Layer_InsertByDepth(CRoom* room, CLayer* layer);
// Links at the end without looking at depth (a room copy keeps its definition's order).
void Layer_Append(CRoom* room, CLayer* layer);
void Layer_SetDepth(CRoom* room, CLayer* layer, int32_t depth);
void Layer_Destroy(CRoom* room, int32_t layerId);

// ---- elements ----
int32_t Layer_AddElement(CRoom* room, CLayer* layer, CLayerElement* element, bool initNow);
int32_t Layer_AddElementAtDepth(CRoom* room, int32_t depth, CLayerElement* element, bool initNow,
                                bool createDynamic);
void Layer_LinkElement(CRoom* room, CLayer* layer, CLayerElement* element, bool atTail);
void Layer_UnlinkElement(CLayer* layer, CLayerElement* element);
void Layer_MoveElement(CRoom* room, CLayerElement* element, CLayer* target);
void Layer_RemoveElement(CRoom* room, CLayer* layer, CLayerElement* element, bool destroyInstance);
void Layer_RemoveElementById(CRoom* room, int32_t id, bool dropEmptyDynamic, bool destroyInstance);
void Element_InitRuntime(CRoom* room, CLayer* layer, CLayerElement* element);
void Element_Unbind(CLayerElement* element);
CLayerElement* Layer_NewParticleSystemElement();

// ---- rooms (Room_LayerRooms.cpp) ----
// Reads a room definition's layer list at a package offset; false (damage reported) when any record,
// count or grid leaves the chunk or a layer kind is unknown.
bool Layer_LoadFromPackage(CRoom* room, const PackageChunk& chunk, uint32_t listOffset);
void Layer_BuildRoom(CRoom* room, const CRoom* definition);
void Layer_FreeRoomLayers(CRoom* room);
void Layer_RoomStartPass(CRoom* room);
void Layer_RoomEndPass(CRoom* room);
// Once per step: layer scrolling and the animation of background, sprite and tilemap elements.
void Layer_UpdateRoom(CRoom* room);

// ---- saved games (Room_LayerSave.cpp) ----
// One layer record: its fields, then its background, tilemap, sprite and tile elements by kind.
void Layer_SaveLayer(const CLayer* layer, IBuffer* buffer);
// Reads one layer record into the room; false when the record ends early or holds a count or a grid
// the bytes left cannot (the layer read so far stays in the room, to be freed with it).
bool Layer_LoadLayer(CRoom* room, IBuffer* buffer);
// The room's layer count and each layer.
void Layer_SaveRoomLayers(const CRoom* room, IBuffer* buffer);
bool Layer_LoadRoomLayers(CRoom* room, IBuffer* buffer);

// ---- instances on layers (Room_LayerInstances.cpp) ----
void Layer_AddInstanceToLayer(CRoom* room, CLayer* layer, CInstance* instance);
void Layer_AddInstance(CRoom* room, CInstance* instance);
void Layer_RemoveInstance(CRoom* room, CInstance* instance);
void Layer_RemoveInstanceFromLayer(CRoom* room, CLayer* layer, CInstance* instance);
void Layer_RemoveInstanceIdFromLayer(CRoom* room, CLayer* layer, int32_t instanceId);
void Layer_UpdateInstanceDepth(CRoom* room, CInstance* instance);
void Layer_ReorderInstanceElement(CRoom* room, CInstance* instance);
void Layer_SortDeactivatedToTail(CLayer* layer);
int32_t Layer_GetInstanceLayerId(CRoom* room, int32_t instanceId);
void Layer_BindInstanceElement(CRoom* room, CLayer* layer, CLayerElement* element);
void Element_UnbindInstance(CLayerElement* element);

// ---- tilemaps (Room_Tilemap.cpp) ----
// False (nothing changed) when the grid would exceed TILEMAP_MAX_CELLS.
bool Tilemap_Resize(CLayerElement* element, int32_t width, int32_t height);
// A zeroed owned grid; false when the size is refused.
bool Tilemap_AllocateCells(CLayerElement* element, int32_t width, int32_t height);
bool Tilemap_PixelToCell(const CLayerElement* element, const CLayer* layer, float px, float py,
                         int32_t& column, int32_t& row);
