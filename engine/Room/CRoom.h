#pragma once
// A run-time room: the instances that take part in the game, in depth order, and the deactivated ones.

#include "Object/Instance.h"

class CRoom {
  public:
    CRoom() = default;
    CRoom(const CRoom&) = delete;
    CRoom& operator=(const CRoom&) = delete;

    bool persistent = false; // the run-time room survives leaving it
    InstanceList activeInstances;
    InstanceList deactivatedInstances;
};

// The running room; null before the first room starts.
extern CRoom* Run_Room;
void SetCurrentRoom(CRoom* room);
