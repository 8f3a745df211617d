#pragma once
// ROOM and TMLN records: rooms with their background and view slots, instances and tiles, and time
// lines with their moments.

#include "tools/packer/PackageWriter.h"

#include <cstdint>
#include <string>
#include <vector>

namespace packer {

struct RoomBackgroundRecord {
    bool visible = false;
    bool foreground = false;
    int32_t index = -1;
    int32_t x = 0, y = 0;
    bool tileHorizontally = true, tileVertically = true;
    int32_t hspeed = 0, vspeed = 0;
    bool stretch = false;
};

struct RoomViewRecord {
    bool visible = false;
    int32_t xview = 0, yview = 0, wview = 640, hview = 480;
    int32_t xport = 0, yport = 0, wport = 640, hport = 480;
    int32_t hborder = 32, vborder = 32, hspeed = -1, vspeed = -1;
    int32_t objectFollowed = -1;
};

struct RoomInstanceRecord {
    int32_t x = 0, y = 0;
    int32_t objectIndex = 0;
    int32_t id = 0;
    int32_t creationCode = -1; // code index, -1 none
    float xscale = 1, yscale = 1;
    uint32_t colour = 0xFFFFFFFF; // 0xAARRGGBB
    float rotation = 0;
    int32_t preCreateCode = -1;
};

struct RoomTileRecord {
    int32_t x = 0, y = 0;
    int32_t background = 0;
    int32_t left = 0, top = 0, width = 16, height = 16;
    int32_t depth = 1000000;
    int32_t id = 0;
    float xscale = 1, yscale = 1;
    uint32_t colour = 0xFFFFFFFF;
};

// A room layer (rooms whose flags give a layer format of 2 or more in their high half).
struct RoomLayerSpriteRecord {
    std::string name;
    int32_t sprite = 0;
    int32_t x = 0, y = 0;
    float xscale = 1, yscale = 1;
    uint32_t colour = 0xFFFFFFFF; // alpha on top, the blend below as given
    float imageSpeed = 1;
    int32_t speedType = 0;
    float imageIndex = 0, angle = 0;
};

enum RoomLayerKind : int32_t { kLayerBackground = 1, kLayerInstances = 2, kLayerAssets = 3, kLayerTiles = 4 };

struct RoomLayerRecord {
    std::string name;
    int32_t id = 0;
    int32_t kind = kLayerBackground;
    int32_t depth = 0;
    float x = 0, y = 0, hspeed = 0, vspeed = 0;
    bool visible = true;
    // background
    bool backgroundVisible = true, foreground = false;
    int32_t sprite = -1;
    bool htiled = false, vtiled = false, stretch = false;
    uint32_t colour = 0xFFFFFFFF; // 0xAARRGGBB
    float imageIndex = 0, imageSpeed = 1;
    int32_t speedType = 0;
    // instances: ids of the room's instance table
    std::vector<int32_t> instanceIds;
    // assets
    std::vector<RoomTileRecord> tiles;
    std::vector<RoomLayerSpriteRecord> sprites;
    // tiles
    int32_t tileSet = -1;
    int32_t width = 0, height = 0;
    std::vector<uint32_t> cells; // width x height, row by row
};

constexpr uint32_t kRoomLayerFormat2 = 2u << 16;

// Room flag bits.
constexpr uint32_t kRoomViewsEnabled = 1;
constexpr uint32_t kRoomClearWindow = 2;
constexpr uint32_t kRoomKeepDisplayBuffer = 4;

struct RoomRecord {
    bool empty = false;
    std::string name;
    std::string caption;
    int32_t width = 640, height = 480;
    int32_t speed = 60;
    bool persistent = false;
    uint32_t colour = 0;
    bool showColour = true;
    int32_t creationCode = -1; // code index, -1 none
    uint32_t flags = 0;
    // The game's rooms have 8 of each.
    std::vector<RoomBackgroundRecord> backgrounds = std::vector<RoomBackgroundRecord>(8);
    std::vector<RoomViewRecord> views = std::vector<RoomViewRecord>(8);
    std::vector<RoomInstanceRecord> instances;
    std::vector<RoomTileRecord> tiles;
    std::vector<RoomLayerRecord> layers; // written when the flags carry kRoomLayerFormat2
    bool physicsWorld = false;
    int32_t physicsTop = 0, physicsLeft = 0, physicsRight = 640, physicsBottom = 480;
    float gravityX = 0, gravityY = 10, pixelsToMetres = 0.1f;
};

// ROOM in the layout of the header's format version (the physics fields from 6).
void WriteRooms(PackageWriter& writer, const std::vector<RoomRecord>& rooms, uint32_t formatVersion);

struct TimeLineMomentRecord {
    int32_t step = 0;
    std::vector<uint32_t> actionCodes{0};
};

struct TimeLineRecord {
    bool empty = false;
    std::string name;
    std::vector<TimeLineMomentRecord> moments; // ascending steps
};

void WriteTimeLines(PackageWriter& writer, const std::vector<TimeLineRecord>& timeLines);

} // namespace packer
