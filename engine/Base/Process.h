#pragma once
// What every floor may ask of the running process: its message pump, its main thread and its folders.

// Pumps pending window and system messages; returns at once on any thread but the main one.
void ProcessMessages();
bool IsMainThread();
// Full path of the running program.
const char* GetExecutablePath();
// Folder of the game package path with a trailing separator; cached until Runner_FreeGlobals.
const char* GetGameDirectory();
void GameDirectory_Forget();
// Ends the process at once with the exit code, even in the middle of a frame: the output is flushed and
// the folders of written files synced, but no static table is destroyed, since the tables still hold the
// game and free through one another, and worker threads may still be using them.
[[noreturn]] void EndProcessNow(int exitCode);
