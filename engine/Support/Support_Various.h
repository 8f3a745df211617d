#pragma once
// The microsecond clock, the precise wait of frame pacing and the frame timers (every timing in the
// runner reads Timing_Time); '#' line breaks of older packages, CSV loading and the environment lookup.

#include <cstdint>
#include <string>
#include <vector>

// Milliseconds before the due time at which Timing_Sleep stops sleeping and starts spinning.
extern int SleepMargin;

void Timing_Init();
// Microseconds since Timing_Init or since the clock was set, whichever came last; safe on any thread.
int64_t Timing_Time();
// The clock reading taken by Timing_Init (seed material for randomize).
int64_t Timing_StartCount();
// Waits at least `microseconds` (at most three seconds), pumping the main thread's messages near the end.
void Timing_Sleep(int64_t microseconds);
void Timing_Wait(int64_t microseconds);

// Tests replace the clock and the timer wait so that timings are exact and never block.
// `now` returns absolute microseconds; `timerWait` blocks for whole milliseconds. Null restores the system's.
// Setting a clock starts its count (as Timing_Init does) at its first reading.
using TimingClock = int64_t (*)();
using TimingTimerWait = void (*)(int64_t milliseconds);
void Timing_SetClock(TimingClock now, TimingTimerWait timerWait);
// The test switch's virtual clock: it stands still until the runner waits, and every wait returns at
// once with the clock moved on by the time asked. Off restores the system's clock.
void Timing_UseVirtualClock(bool on);
// Whether a clock other than the machine's is in use (the virtual clock or a test's); safe on any thread.
bool Timing_VirtualClockOn();

struct FrameTimer {
    int64_t accumulated = 0; // microseconds summed while not paused
    int64_t lastTick = 0;
    bool paused = false;
    double rate = 0.0; // frames per second; 0 or less measures real time
    int64_t lastDelta = 0;
};

void Timer_Reset(FrameTimer* timer);
void Timer_SetFPS(FrameTimer* timer, double rate);
void Timer_Update(FrameTimer* timer);
double Timer_GetFPS(const FrameTimer* timer);

// The game-speed timer, ticked once per frame by the main loop.
extern FrameTimer GameTimer;

// Rewrites the text in place ('#' becomes CR, "\#" becomes '#'); returns its length in characters.
int ConvertHashToNewline(char* text);

// The rows of a CSV text: the first line decides the column count; later fields beyond it are
// dropped and missing ones are empty.
std::vector<std::vector<std::string>> CSV_Parse(const char* text, int size);
// load_csv: a new ds_grid of the file's cells (all strings), or -1.
int LoadCSV(const char* fileName);

char* GetEnvironmentVariableUTF8(const char* name);
bool Platform_VertexDataNeedsConversion();
