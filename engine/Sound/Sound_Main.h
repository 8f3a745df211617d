#pragma once
// The legacy sound system's table, used when the package's options leave the new audio system off.

#include <cstdint>

class PackageChunk;
class PackageRecordTable;

// SOND for the legacy system.
bool Sound_Init(const PackageChunk& chunk);
// AUDO for the legacy system.
bool Wave_Init(const PackageChunk& chunk);
void Sound_Reset();
int32_t Sound_Number();
// Readies the legacy sound system before the game starts.
void Sound_Prepare();

// Reads AUDO's {u32 length, bytes} entries, each checked against the package's end.
bool Sound_LoadDataEntries(const PackageChunk& chunk, PackageRecordTable& table);
