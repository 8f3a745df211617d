#pragma once
// The room table, the room order from the package header, and the instance-id and tile-id counters.

#include <cstdint>
#include <vector>

class PackageChunk;

// Reads the ROOM chunk: a count and one record offset per room (0: an empty slot).
bool ROOM_Load(const PackageChunk& chunk);
// Reads the room order from the header chunk; where it lies depends on the format version.
bool Room_LoadOrder(const PackageChunk& header);
// Empties the room table and the order before a package is read.
void Room_Reset();
int32_t Room_Number();
// A start-up step: rooms need no preparation, so it always succeeds.
bool Room_Prepare();

// Room ids in the order the game visits them.
extern std::vector<int32_t> RoomOrder;

// The highest instance and tile ids the package uses; run-time ones follow.
void SetLastInstanceId(int32_t id);
void SetLastTileId(int32_t id);
extern int32_t Room_LastInstanceId;
extern int32_t Room_LastTileId;
