#include "Run/Run_Command.h"

int32_t PendingRoomChange = -1;

void Run_EndGame() {
    PendingRoomChange = -100;
}
