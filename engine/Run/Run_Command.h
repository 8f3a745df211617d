#pragma once
// Room and game control requested by scripts and by the runner's error paths, and the instance
// creation and destruction that the built-ins share.

#include <cstdint>

class CInstance;
struct ScriptValue;

// -1 nothing pending, -100 end the game, -200 restart, -400 quit, 0 or more a room index.
extern int32_t PendingRoomChange;

// Asks the frame loop to end the game after the current frame.
void Run_EndGame();
// room_goto and its siblings: the change happens at the end of the frame. A room that does not exist
// is a fatal script error and quits.
void Command_RoomGoto(int32_t room);
void Command_RoomGotoNext();
void Command_RoomGotoPrevious();
void Command_RoomRestart();
// game_restart.
void Command_GameRestart();

// A new instance of the object in the current room after its pre-create and create events; null (with
// a script error) when the object does not exist.
CInstance* Command_CreateInstance(int32_t objectIndex, float x, float y);
// The destroy and clean-up events once, then the instance is marked for deletion.
void Command_DestroyInstance(CInstance* instance);
// instance_destroy([target [, execute destroy event]]) for compiled code.
void InstanceDestroy(CInstance* self, CInstance* other, int32_t argc, ScriptValue** args);

// Extracts every file of a zip archive into a folder of the save area; answers the number of entries
// (0 when it cannot be opened). With nameSlots above 0 the full paths of the first entries are also
// written into the name buffer, slotSize bytes each.
int32_t Command_ZipUnzip(const char* archivePath, const char* folder, int32_t nameSlots, int32_t slotSize,
                         char* nameBuffer);
