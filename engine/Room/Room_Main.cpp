/*
 * Keeps the rooms in a table whose slot number is the room id, with null slots for ids the package
 * leaves empty, and beside it the order in which the game visits them. When a package is read,
 * Room_LoadOrder has to run before ROOM_Load, because ROOM_Load ends by checking the ordered ids
 * against the table it has just built. Lookups go through Room_Data, which answers null both for
 * an id outside the table and for an empty slot. Rooms made at run time are appended, so ids
 * already handed out stay valid.
 */
#include "Room/Room_Main.h"

#include "Room/Room_Layers.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include "Room/CRoom.h"
#include "Base/Runner_Package.h"

std::vector<int32_t> RoomOrder;
int32_t Room_LastInstanceId = 0;
int32_t Room_LastTileId = 0;

namespace {
// Owns the rooms. Growing the vector moves the pointers but not the rooms, so a CRoom* survives
// Room_Add; it dangles once its slot is replaced by Room_Assign or the table is cleared.
std::vector<std::unique_ptr<CRoom>> g_rooms;

// The word of the room-order count by format version; the ids follow it.
uint32_t RoomOrderWord(uint32_t formatVersion) {
    if (formatVersion < 8) return 9;
    if (formatVersion <= 9) return 25;
    if (formatVersion == 10) return 26;
    if (formatVersion == 11) return 28;
    if (formatVersion == 12) return 30;
    if (formatVersion == 13) return 31;
    return 32;
}

bool OrderNamesOnlyRooms(const PackageChunk& chunk) {
    for (int32_t id : RoomOrder) {
        if (Room_Exists(id)) continue;
        char message[64];
        snprintf(message, sizeof message, "room order names missing room %d", id);
        return Package_ReportDamage(chunk, message);
    }
    return true;
}

int32_t AppendRoom(std::unique_ptr<CRoom> room) {
    // The size is read before the push, so the number in the name equals the index returned: with
    // 5 slots the room becomes "__newroom5" at index 5.
    room->name = "__newroom" + std::to_string(g_rooms.size());
    g_rooms.push_back(std::move(room));
    return static_cast<int32_t>(g_rooms.size()) - 1;
}
} // namespace

bool ROOM_Load(const PackageChunk& chunk) {
    g_rooms.clear();
    std::vector<uint8_t*> records;
    if (!Package_ReadRecordList(chunk, 4, records)) return false;
    g_rooms.resize(records.size());
    for (size_t i = 0; i < records.size(); ++i) {
        // The null slot stays in the table, so the rooms after it keep their ids.
        if (!records[i]) continue;
        auto room = std::make_unique<CRoom>();
        if (!room->LoadFromChunk(chunk, static_cast<uint32_t>(records[i] - chunk.File()))) return false;
        g_rooms[i] = std::move(room);
    }
    return OrderNamesOnlyRooms(chunk);
}

bool Room_LoadOrder(const PackageChunk& header) {
    RoomOrder.clear();
    uint32_t first, countWord;
    if (!header.Word(0, first)) return Package_ReportDamage(header, "header too short");
    // The version is the second-lowest byte of the first word: 0x00000A00 gives 10, so the count
    // is word 26 and the ids start at word 27.
    uint32_t at = RoomOrderWord((first >> 8) & 0xFF);
    if (!header.Word(at, countWord)) return true; // a header that ends before its room order has none
    int32_t count = static_cast<int32_t>(countWord);
    if (count <= 0) return true;
    // Computed in 64 bits so that a huge count cannot wrap round and pass. A count of 3 at word 26
    // needs (26 + 1 + 3) * 4 = 120 bytes.
    if ((uint64_t{at} + 1 + uint32_t(count)) * 4 > header.Length())
        return Package_ReportDamage(header, "room order runs past the chunk");
    RoomOrder.reserve(uint32_t(count));
    for (uint32_t i = 0; i < uint32_t(count); ++i) {
        uint32_t id = 0;
        header.Word(at + 1 + i, id);
        RoomOrder.push_back(static_cast<int32_t>(id));
    }
    return true;
}

void Room_Reset() {
    g_rooms.clear();
    RoomOrder.clear();
    Layer_ResetAll();
}

bool Room_Prepare() {
    return true;
}

// Counts slots, empty ones included, so it is the upper bound for ids and not the number of
// existing rooms.
int32_t Room_Number() {
    return static_cast<int32_t>(g_rooms.size());
}

bool Room_Exists(int32_t index) {
    return Room_Data(index) != nullptr;
}

CRoom* Room_Data(int32_t index) {
    if (index < 0 || index >= Room_Number()) return nullptr;
    return g_rooms[static_cast<size_t>(index)].get();
}

const char* Room_Name(int32_t index) {
    const CRoom* room = Room_Data(index);
    return room ? room->name.c_str() : "<undefined>";
}

int32_t Room_Find(const char* name) {
    for (int32_t i = 0; i < Room_Number(); ++i)
        if (const CRoom* room = Room_Data(i); room && room->name == name) return i;
    return -1;
}

int32_t Room_First() {
    return RoomOrder.empty() ? -1 : RoomOrder.front();
}

int32_t Room_Last() {
    return RoomOrder.empty() ? -1 : RoomOrder.back();
}

// Searches backwards from the last but one entry, so a room listed twice continues from its latest
// place that has a successor. With the order 4, 7, 9, room 7 gives 9, while room 9 or an id not in
// the order gives the second entry, 7.
int32_t Room_Next(int32_t room) {
    const size_t count = RoomOrder.size();
    if (count < 2) return -1;
    for (size_t p = count - 1; p-- > 0;)
        if (RoomOrder[p] == room) return RoomOrder[p + 1];
    return RoomOrder[1];
}

// The mirror of Room_Next: it searches forwards from the second entry, and the first room or an id
// not in the order gives the last but one entry.
int32_t Room_Previous(int32_t room) {
    const size_t count = RoomOrder.size();
    if (count < 2) return -1;
    for (size_t p = 1; p < count; ++p)
        if (RoomOrder[p] == room) return RoomOrder[p - 1];
    return RoomOrder[count - 2];
}

int32_t Room_Add() {
    auto room = std::make_unique<CRoom>();
    room->CreateEmptyDefinition();
    return AppendRoom(std::move(room));
}

int32_t Room_Duplicate(int32_t index) {
    const CRoom* source = Room_Data(index);
    if (!source) return -1;
    auto room = std::make_unique<CRoom>();
    room->ownDefinition = true;
    room->CopyFrom(*source, false, false);
    return AppendRoom(std::move(room));
}

bool Room_Assign(int32_t target, int32_t source) {
    const CRoom* from = Room_Data(source);
    if (!from || !Room_Exists(target)) return false;
    auto room = std::make_unique<CRoom>();
    room->CopyFrom(*from, true, false);
    // The name has to be taken before the slot is overwritten, which destroys the old room. Since
    // the copy is complete by then, assigning a room to itself works too.
    room->name = g_rooms[static_cast<size_t>(target)]->name;
    // The replaced room goes: run-time rooms made from it hold its definition themselves.
    g_rooms[static_cast<size_t>(target)] = std::move(room);
    return true;
}

void SetLastInstanceId(int32_t id) {
    Room_LastInstanceId = id;
}
void SetLastTileId(int32_t id) {
    Room_LastTileId = id;
}
