#pragma once
// The main loop: entering the game, one iteration per frame, and finishing the run.

#include <cstdint>

// The main loop runs while this is true; cleared to end the game or the program.
extern bool Run_Running;
// The remote debugger has paused the game: iterations run without a frame step.
extern bool Run_DebuggerPaused;
// Frames per second aimed at by the current iteration.
extern int32_t Run_TargetRate;

// Enters the game: starts it at its first room when it is not running yet, then enters the loop.
void Run_Start();
// Resets the loop's clocks and logs the entry.
void MainLoop_Enter();
// One frame: begin, step, end, then the pending room change.
void MainLoop_Iteration();
// Ends the run (game end, restart, shutdown).
void Run_Finish();
// (Re)starts the game at its first room; with no room the game ends after the current frame.
void Run_Restart();
