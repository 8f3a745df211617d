#pragma once
// A run-time room: the instances that take part in the game, in depth order, and the deactivated ones.

#include "Object/Instance.h"

class CRoom {
  public:
    CRoom() = default;
    CRoom(const CRoom&) = delete;
    CRoom& operator=(const CRoom&) = delete;

    bool persistent = false; // the run-time room survives leaving it
    int32_t width = 640, height = 480;
    InstanceList activeInstances;
    InstanceList deactivatedInstances;
};

// The running room; null before the first room starts.
extern CRoom* Run_Room;
void SetCurrentRoom(CRoom* room);
