#pragma once
// Saved games: the whole running game (header, globals, cameras, every run-time room with its tiles and
// instances, virtual keys) written into a buffer or a file of the save area, and read back at the start
// of the next frame step. A load reads and checks the whole saved game into a staged state first and
// only then replaces the running game, so a damaged or cut-off save leaves the game as it was.

#include <cstdint>

class IBuffer;

// The first word of every saved game.
constexpr int32_t SAVED_GAME_MARK = 851;

// game_save: the state written to the name taken in the save area (through a temporary file, so an
// interrupted save leaves the old one whole).
void SaveGame(const char* name);
// game_save_buffer: the state written at the buffer's position; false when there is no such buffer.
bool SaveGameState(int32_t bufferId);
void SaveGameState(IBuffer* buffer);
// game_load: the file (save area first, then the program's files) read into a temporary buffer and
// queued.
void LoadGame(const char* name);
// game_load_buffer: queues the buffer, which is looked up again when the load is applied; false when
// a file load is already queued or there is no such buffer.
bool LoadGameFromBuffer(int32_t bufferId);
// At the start of every frame step: applies the queued load, if any; whether it succeeded.
bool ApplyPendingLoad();
// Forgets a queued load and frees the buffer a file load read into.
void SaveGame_ForgetQueuedLoad();
// The format mark of the last saved game whose header was read (0 before any).
int32_t SaveGame_LastHeaderMark();
