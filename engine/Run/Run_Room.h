#pragma once
// Moving the game from room to room: ending a room (persistent instances carried over as detached
// copies), starting one (made from its resource the first time, creation events in creation order),
// switching, finishing a run and (re)starting the game at its first room.

#include <cstdint>
#include <memory>
#include <vector>

class CRoom;

// The index of the room being played; -1 before the first room starts.
extern int32_t Run_RoomIndex;
// Frame steps run since the game (re)started.
extern int64_t Run_StepCounter;

void SwitchRoom(int32_t index);
// Room end (and, at game end, clean-up of persistent instances and game end) for every instance; the
// persistent instances leave as carried copies; the room goes unless it is persistent.
void EndRoom(bool gameEnd);
void StartRoom(int32_t index, bool gameStart);
// Ends the run: game end, then every run-time room goes.
void Run_Finish();
// (Re)starts the game at the first room of the order; with none the game ends after the current frame.
void Run_Restart();
// Starts the first room with the game-start flag (ends the game when there is none).
void Run_StartFirstRoom();
// The clean-up event for every persistent instance of the room.
void PerformCleanUpForPersistent(CRoom* room);
// Deletes the carried copies (shutdown).
void Run_FreeCarriedInstances();
// Every run-time room and its instances freed without their end events: a pass that ended without
// finishing its run (its start failed, or it was cut off) leaves none behind.
void Run_FreeRooms();
// The run-time room of an index, or null (a persistent room kept while another one runs, or none yet).
CRoom* Run_RoomAt(int32_t index);
// The number of slots of the run-time room table (a saved game writes every slot).
int32_t Run_RoomSlotCount();
// The rooms of a loaded game replace the run-time rooms and the room of the index becomes current:
// its instances join their objects' lists and the instance-id map; the other rooms' stay detached.
// No event runs.
void Run_ReplaceRooms(std::vector<std::unique_ptr<CRoom>> rooms, int32_t currentIndex);
