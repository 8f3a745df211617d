#pragma once
// Process entry: the restart loop, the main thread's message pump, the program's paths, the tidy-up
// of "@"-named files and the headless crash handler.

#include <string>
#include "Base/Process.h"
#include <vector>

// The whole process: one tidy-up, then passes of the restart loop; the exit code.
int Runner_Main(int argc, char** argv);
// One pass of the restart loop; true when another pass follows.
bool Runner_RunPass();
// The pass in its three parts: start-up into the main loop (false when it cannot start), one frame of the
// loop (false once the loop has ended), and the shutdown (true when another pass follows).
bool Runner_BeginPass();
bool Runner_RunFrame();
bool Runner_EndPass();

// Asks the main loop to end (the WM_QUIT of the message pump).
void PostQuit();

// This pass's argument vector, the program path first; the next pass's is built by
// Runner_PrepareRestart.
extern std::vector<std::string> CommandLineTokens;
// The package file to load; empty when none.
extern std::string GamePackagePath;
// Another pass of the restart loop follows.
extern bool RestartRequested;
// True during the first pass only.
extern bool FirstPass;
// Set when the message pump met the quit message; cleared at the start of each pass.
extern bool QuitReceived;


// Platform start and stop of each pass.
void Win32_Init();
void Win32_Shutdown();

// Moves every file of the working folder whose name holds '@' into the folders the name spells.
void MoveAtNamedFiles();
// Moves one file; false when the name is refused or the move failed.
bool MoveAtNamedFile(const char* name);

// The start-up splash: five frames of "splash.png" from beside the program.
void ShowSplash();
bool ShouldShowSplash();
void DrawSplash(int frame);

// With "-headless" a crash prints the script call stack and ends the process with exit code 1.
void InstallHeadlessCrashHandler();
