#pragma once
// Room and game control requested by scripts and by the runner's error paths.

#include <cstdint>

// -1 nothing pending, -100 end the game, -200 restart, -400 quit, 0 or more a room index.
extern int32_t PendingRoomChange;

// Asks the frame loop to end the game after the current frame.
void Run_EndGame();

// Extracts every file of a zip archive into a folder of the save area; answers the number of entries
// (0 when it cannot be opened). With nameSlots above 0 the full paths of the first entries are also
// written into the name buffer, slotSize bytes each.
int32_t Command_ZipUnzip(const char* archivePath, const char* folder, int32_t nameSlots, int32_t slotSize,
                         char* nameBuffer);
