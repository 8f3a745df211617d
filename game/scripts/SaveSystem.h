#pragma once
// The save system's file, which the game's self-test can hold in memory while it works on a test save of
// its own: the scripts then read and write that copy, and the player's file on disk stays untouched.
#include "game_code.h"

// Switches the save scripts to a save file in memory, which starts absent, or back to the file on disk
// (the copy in memory is dropped).
void SaveSystem_UseFileInMemory(bool inMemory);
// Whether the save file the scripts use now exists.
bool SaveSystem_FileExists(vel::Frame& f);
