#pragma once
// A run-time room: its settings, 8 background and 8 view slots, and the instances that take part in
// the game, in depth order, and the deactivated ones.

#include <array>
#include <cstdint>
#include <string>
#include "Object/Instance.h"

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
    int32_t surfaceId = -1; // the surface the view draws into, -1 the application surface
    int32_t camera = -1;
};

class CRoom {
  public:
    CRoom() = default;
    CRoom(const CRoom&) = delete;
    CRoom& operator=(const CRoom&) = delete;

    std::string caption;
    int32_t speed = 30;
    int32_t width = 640, height = 480;
    bool persistent = false; // the run-time room survives leaving it
    uint32_t colour = 0xC0C0C0;
    bool showColour = true;
    std::array<RoomBackground, ROOM_BACKGROUND_SLOTS> backgrounds;
    bool viewsEnabled = false;
    std::array<RoomView, ROOM_VIEW_SLOTS> views;
    InstanceList activeInstances;
    InstanceList deactivatedInstances;
};

// The running room; null before the first room starts.
extern CRoom* Run_Room;
void SetCurrentRoom(CRoom* room);
