#include "Room/CRoom.h"

CRoom* Run_Room = nullptr;

void SetCurrentRoom(CRoom* room) {
    Run_Room = room;
}
