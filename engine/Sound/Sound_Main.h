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
// Opens the audio layer and starts the audio system (game preparation).
void Sound_Prepare();
// Once per main-loop iteration, after the frame wait and before the frame step (also while the
// debugger holds the game): the sound back end's tick, then the audio system's.
void Sound_Tick();
// After the main loop: shuts the audio down and closes the audio layer.
void Sound_End();

// Reads AUDO's {u32 length, bytes} entries, each checked against the package's end.
bool Sound_LoadDataEntries(const PackageChunk& chunk, PackageRecordTable& table);
