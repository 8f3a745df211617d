#pragma once
// A room: both the resource read from the package (or built at run time by room_add) and the run-time
// room the game plays in, made from a resource when it is entered. It holds the settings, 8 background
// and 8 view slots, its tiles, the definition its instances and tiles are made from, and the two
// instance lists of the running game.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>
#include "Object/Instance.h"
#include "Room/Room_Layers.h"

class CPhysicsWorld;

class CCode;
class IBuffer;
class PackageChunk;
class SavedItemReader;

constexpr int32_t ROOM_BACKGROUND_SLOTS = 8;
constexpr int32_t ROOM_VIEW_SLOTS = 8;

struct RoomBackground {
    bool visible = false;
    bool foreground = false;
    int32_t index = -1;
    float x = 0, y = 0;
    bool tileHorizontally = true, tileVertically = true;
    float hspeed = 0, vspeed = 0;
    float xscale = 1, yscale = 1;
    uint32_t blend = 0xFFFFFF;
    float alpha = 1;
};

struct RoomView {
    bool visible = false;
    float xview = 0, yview = 0, wview = 640, hview = 480;
    int32_t xport = 0, yport = 0, wport = 640, hport = 480;
    float angle = 0;
    int32_t hborder = 32, vborder = 32, hspeed = -1, vspeed = -1;
    int32_t objectFollowed = -1;
    int32_t state = -1;     // kept and saved with the game
    int32_t surfaceId = -1; // the surface the view draws into, -1 the application surface
    int32_t camera = -1;
};

// A tile of the running room.
struct RoomTile {
    float x = 0, y = 0;
    int32_t background = -1;
    int32_t left = 0, top = 0, width = 0, height = 0;
    float depth = 0;
    int32_t id = 0;
    float xscale = 1, yscale = 1;
    uint32_t blend = 0xFFFFFF;
    float alpha = 1;
    bool visible = true;
};

// An instance of the definition. The two codes are slots of the code table (Code_GetByIndex).
struct RoomInstanceEntry {
    int32_t x = 0, y = 0;
    int32_t objectIndex = -1;
    int32_t id = 0;
    int32_t creationCode = -1;
    float xscale = 1, yscale = 1;
    uint32_t colour = 0xFFFFFFFF; // blend in the low 24 bits (blue in the low byte), alpha on top
    float rotation = 0;
    int32_t preCreateCode = -1;
};

struct RoomTileEntry {
    int32_t x = 0, y = 0;
    int32_t background = -1;
    int32_t left = 0, top = 0, width = 0, height = 0;
    int32_t depth = 0;
    int32_t id = 0;
    float xscale = 1, yscale = 1;
    uint32_t colour = 0xFFFFFFFF;
};

// What a room's instances and tiles are made from. Package rooms and the rooms that room_assign fills
// share one; rooms made at run time own theirs.
struct RoomDefinition {
    std::vector<RoomInstanceEntry> instances;
    std::vector<RoomTileEntry> tiles;
};

class CRoom {
  public:
    CRoom();
    ~CRoom();
    CRoom(const CRoom&) = delete;
    CRoom& operator=(const CRoom&) = delete;

    // Back to an empty 640 x 480 room without instances; the creation code record is left as it was.
    void Clear();
    // Reads a ROOM record; false (damage reported) when it does not fit the package.
    bool LoadFromChunk(const PackageChunk& chunk, uint32_t recordOffset);
    // Makes this room a copy of the source; with createFromDefinition it also makes the definition's
    // instances (in record order, noted in the creation order) and tiles.
    void CopyFrom(const CRoom& source, bool clearFirst, bool createFromDefinition);

    // The saved-game record of the room with its tiles and instances (CRoom_Save.cpp).
    void Save(IBuffer* buffer);
    // Reads a record into a new room that is not running; its instances join no list and no map (the
    // loader places those of the room it makes current). False when the record is damaged.
    bool Load(SavedItemReader& reader);

    // A new instance of the object at (x, y), placed in the room; no event runs.
    CInstance* CreateInstance(float x, float y, int32_t objectIndex);
    CInstance* CreateInstanceWithDepth(float x, float y, float depth, int32_t objectIndex);
    // The instance takes the layer's depth.
    CInstance* CreateInstanceOnLayer(float x, float y, CLayer* layer, int32_t objectIndex);

    // Tiles of the running room.
    int32_t AddTile(const RoomTile& tile);
    void DeleteTile(int32_t index);
    int32_t FindTile(int32_t id);
    int32_t FindTileAt(float depth, float x, float y) const;
    // Deepest first; tiles of equal depth keep their order.
    void SortTiles();
    // Operations on every tile at exactly one depth (a tile layer).
    void HideTileLayer(float depth);
    void ShowTileLayer(float depth);
    void ShiftTileLayer(float depth, float dx, float dy);
    void SetTileLayerDepth(float depth, float newDepth);
    void DeleteTileLayer(float depth);
    // Removes the tiles at the depth whose rectangle holds the point.
    void DeleteTilesAt(float depth, float x, float y);

    // Room definitions built at run time (room_add).
    void CreateEmptyDefinition();
    int32_t AddInstanceDefinition(int32_t x, int32_t y, int32_t objectIndex);
    // The tile is added as given, with the next tile id; returns that id.
    int32_t AddTileDefinition(RoomTileEntry tile);
    void ClearTileDefinitions();
    // The instance entries stay: room_instance_clear removes none.
    void ClearInstanceDefinitions() {}

    // Instances marked for deletion leave the room and are deleted (no event runs).
    void DeleteMarkedInstances();
    void DeleteInstance(CInstance* instance);
    void DeleteAllActive();
    void DeleteAllDeactivated();
    void ScrollBackgrounds();
    // Instances whose deactivated flag changed move between the two lists and their object lists.
    void UpdateActivation();

    int32_t tileCache = -1;
    std::string caption;
    int32_t speed = 30;
    int32_t width = 640, height = 480;
    bool persistent = false; // the run-time room survives leaving it
    uint32_t colour = 0xC0C0C0;
    bool showColour = true;
    std::array<RoomBackground, ROOM_BACKGROUND_SLOTS> backgrounds;
    bool viewsEnabled = false;
    bool clearWindow = false;
    bool clearDisplayBuffer = true;
    std::array<RoomView, ROOM_VIEW_SLOTS> views;
    std::string creationCodeName;
    std::string creationCodeText;  // what room_set_code stored; the code that runs is compiled
    CCode* creationCode = nullptr; // shared with the resource room
    bool physicsWorld = false;     // the package asks for a world
    int32_t gravityX = 0, gravityY = 0;
    float pixelsToMetres = 0;
    CPhysicsWorld* physics = nullptr; // the run-time room's world, owned; made when the room is made
    InstanceList activeInstances;
    InstanceList deactivatedInstances;
    std::vector<int32_t> creationOrder; // consumed by the room's first start
    std::shared_ptr<RoomDefinition> definition;
    std::vector<RoomTile> tiles;
    std::string name;
    RoomLayers layers;
    bool ownDefinition = false;
    int32_t markedSincePurge = 0;

  private:
    template <typename Change> void ForEachTileAt(float depth, Change change);
    void EraseTilesIf(float depth, bool (*matches)(const RoomTile&, float, float), float x, float y);
    void CreateDefinitionInstances();
    void CreateDefinitionTiles();
    void CopyInstancesOf(const CRoom& source);
    void PlaceNewInstance(CInstance* instance);
};

// Reads a list {count, entry offsets} at a package offset (0: an empty list) of at most maxCount
// entries of entryBytes each; false (damage reported, naming `what`) when any of it leaves the package.
bool Room_ReadEntryList(const PackageChunk& chunk, uint32_t listOffset, uint32_t entryBytes,
                        uint32_t maxCount, const char* what, std::vector<const uint8_t*>& entries);

// The running room; null before the first room starts.
extern CRoom* Run_Room;
void SetCurrentRoom(CRoom* room);
