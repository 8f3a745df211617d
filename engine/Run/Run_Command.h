#pragma once
// Room and game control requested by scripts and by the runner's error paths.

#include <cstdint>

// -1 nothing pending, -100 end the game, -200 restart, -400 quit, 0 or more a room index.
extern int32_t PendingRoomChange;

// Asks the frame loop to end the game after the current frame.
void Run_EndGame();
