#include "Room/Room_Main.h"

#include "Runner/Runner_Package.h"

std::vector<int32_t> RoomOrder;
int32_t Room_LastInstanceId = 0;
int32_t Room_LastTileId = 0;

namespace {
PackageRecordTable g_roomRecords;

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
} // namespace

bool ROOM_Load(const PackageChunk& chunk) {
    return g_roomRecords.Load(chunk, 4);
}

bool Room_LoadOrder(const PackageChunk& header) {
    RoomOrder.clear();
    uint32_t first, countWord;
    if (!header.Word(0, first)) return Package_ReportDamage(header, "header too short");
    uint32_t at = RoomOrderWord((first >> 8) & 0xFF);
    if (!header.Word(at, countWord)) return true; // a header that ends before its room order has none
    int32_t count = static_cast<int32_t>(countWord);
    if (count <= 0) return true;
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
    g_roomRecords.Reset();
    RoomOrder.clear();
}

int32_t Room_Number() {
    return g_roomRecords.Count();
}

void SetLastInstanceId(int32_t id) {
    Room_LastInstanceId = id;
}
void SetLastTileId(int32_t id) {
    Room_LastTileId = id;
}

bool Room_Prepare() {
    return true;
}
