#pragma once
// The main loop: entering the game, then one iteration per frame that waits until the frame is due,
// runs the frame step between the renderer's frame begin and end, and acts on the pending room change.

#include <cstdint>
#include "Run/Run_Room.h"

// The main loop runs while this is true; cleared to end the game or the program.
extern bool Run_Running;
// The remote debugger has paused the game: iterations run without a frame step.
extern bool Run_DebuggerPaused;
// Frames are paced (the remote debugger may clear it to run frames back to back).
extern bool Run_PacingEnabled;
// Frames per second aimed at by the current iteration.
extern int32_t Run_TargetRate;
// The wait of the current iteration in microseconds.
extern int64_t Run_FrameWait;
// Frames begun in the last whole second of the clock (fps).
extern int32_t Run_FPS;

// Enters the game: starts it at its first room when it is not running yet, then enters the loop.
void Run_Start();
// Resets the loop's clocks and logs the entry.
void MainLoop_Enter();
// One frame: wait, begin, step, end, then the pending room change; the profiler's frame around it and
// the debugger's tick after it.
void MainLoop_Iteration();
// The frame without the profiler and the debugger.
void MainLoop_Pass();
