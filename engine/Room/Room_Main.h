#pragma once
// The room table (the room resources and their names), the room order from the package header, and the
// instance-id and tile-id counters.

#include <cstdint>
#include <vector>

class CRoom;
class PackageChunk;

// Reads the ROOM chunk: a count and one record offset per room (0: an empty slot). A room order that
// names a room the chunk does not hold is damage.
bool ROOM_Load(const PackageChunk& chunk);
// Reads the room order from the header chunk; where it lies depends on the format version.
bool Room_LoadOrder(const PackageChunk& header);
// Empties the room table and the order (before a package is read, and when it is freed).
void Room_Reset();
// A start-up step: rooms need no preparation, so it always succeeds.
bool Room_Prepare();

int32_t Room_Number();
bool Room_Exists(int32_t index);
// Null outside the table.
CRoom* Room_Data(int32_t index);
// "<undefined>" when the room does not exist.
const char* Room_Name(int32_t index);
// The lowest index of an existing room with exactly this name; -1 when none.
int32_t Room_Find(const char* name);
// The first and last ids of the order; -1 when it is empty.
int32_t Room_First();
int32_t Room_Last();
// The neighbours in the order; -1 with fewer than two rooms in it.
int32_t Room_Next(int32_t room);
int32_t Room_Previous(int32_t room);
// The index of a new empty room ("__newroom<n>").
int32_t Room_Add();
// The index of a copy of the room with its own definition, or -1 when the room does not exist.
int32_t Room_Duplicate(int32_t room);
// The target becomes a copy of the source sharing its definition; false unless both exist.
bool Room_Assign(int32_t target, int32_t source);

// Room ids in the order the game visits them.
extern std::vector<int32_t> RoomOrder;

// The highest instance and tile ids in use; new ones take the next.
void SetLastInstanceId(int32_t id);
void SetLastTileId(int32_t id);
extern int32_t Room_LastInstanceId;
extern int32_t Room_LastTileId;
