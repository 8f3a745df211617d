/*
 * Paces and runs the game frame by frame. Run_Start enters the loop, and each MainLoop_Iteration
 * puts the profiler's marks around one MainLoop_Pass, then ticks the debugger. A pass works out
 * how long to wait from the time the previous frame began, waits, and hands over to FrameWork,
 * which begins the frame, steps the game and ends the frame. FrameWork acts on PendingRoomChange
 * last, once the frame has ended.
 */
#include "Run/Run_Main.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>
#include "Debug/DebugLink.h"
#include "Base/Profiler.h"
#include "Graphics_API/Graphics_DisplayM.h"
#include "IO/Gamepad_Class.h"
#include "IO/IO_Main.h"
#include "Object/Instance.h"
#include "Object/Object_Main.h"
#include "Room/CRoom.h"
#include "Room/Room_Draw.h"
#include "Room/Room_Main.h"
#include "Run/FrameMarkers.h"
#include "Run/Run_Command.h"
#include "Run/Run_Room.h"
#include "Run/Run_Step.h"
#include "Base/Console.h"
#include "Base/Runner_Package.h"
#include "Runner/Runner_Startup.h"
#include "Base/CommandLine.h"
#include "Base/Process.h"
#include "Sound/Sound_Main.h"
#include "Support/Support_TestSwitches.h"
#include "Support/Support_Various.h"

bool Run_Running = false;
bool Run_DebuggerPaused = false;
bool Run_PacingEnabled = true;
int32_t Run_TargetRate = 60;
int64_t Run_FrameWait = 0;
int32_t Run_FPS = 0;

namespace {

constexpr int64_t MicrosecondsPerSecond = 1000000;

int64_t g_lastFrameTime = 0;
int64_t g_fpsSampleStart = 0;
int32_t g_framesThisSecond = 0;
int64_t g_framesStepped = 0;

// Version 2 packages take the rate from the game timer, or 60 when gameSpeed is not positive.
// Other packages use the speed of the current room, which is raised to 1 in the room itself
// because FrameWait divides by the result.
int32_t TargetRate() {
    if (PackageIsVersion2) {
        Timer_Update(&GameTimer);
        return PackageHeader.gameSpeed > 0 ? static_cast<int32_t>(Timer_GetFPS(&GameTimer)) : 60;
    }
    if (!Run_Room) return 60;
    if (Run_Room->speed < 1) Run_Room->speed = 1;
    return Run_Room->speed;
}

int64_t FrameWait(int64_t elapsed) {
    // Such a game runs its frames back to back, although Run_TargetRate still reads 60.
    if (PackageIsVersion2 && PackageHeader.gameSpeed <= 0) return 0;
    // At a rate of 60 a frame lasts 16666.67 microseconds, so 10000 already spent leave a wait of
    // 6666. A late frame comes out negative and is raised to 0, and the result is capped at one
    // second.
    const double wait = double(MicrosecondsPerSecond) / Run_TargetRate - double(elapsed);
    return std::min(static_cast<int64_t>(std::max(wait, 0.0)), MicrosecondsPerSecond);
}

// A new second of the clock makes the frames counted in the last one the fps.
void CountFrame(int64_t now) {
    // A clock that was set back restarts the sample instead of stalling the count until it catches
    // up.
    if (now < g_fpsSampleStart) g_fpsSampleStart = now;
    // Whole seconds are compared, not the time elapsed: a sample begun at 1900000 closes at
    // 2000000, after a tenth of a second.
    if (now / MicrosecondsPerSecond > g_fpsSampleStart / MicrosecondsPerSecond) {
        Run_FPS = g_framesThisSecond;
        g_framesThisSecond = 0;
        g_fpsSampleStart = now;
    }
    // Counted after the test, so the frame that opens a new second belongs to that second.
    ++g_framesThisSecond;
}

// Works one step per frame: a countdown of 3 applies the windowed size in two frames and resets
// the display in the third. Zero or less does nothing.
void TickDisplayReset() {
    if (DisplayResetCountdown > 1) {
        Window_ApplyWindowedSize();
        --DisplayResetCountdown;
    } else if (DisplayResetCountdown == 1) {
        Display_Reset();
        DisplayResetCountdown = 0;
    }
}

// False when the loop is to end.
bool ActOnPendingRoomChange() {
    const int32_t pending = PendingRoomChange;
    if (pending == -100 || pending == -400) {
        Run_Running = false;
        return false;
    }
    // Run_Finish needs the old rooms for their end events, so it comes before Run_Restart, which
    // empties the room table.
    if (pending == -200) {
        Run_Finish();
        Run_Restart();
        Gamepad_PostDiscoveredEvents();
    } else if (pending >= 0) {
        if (!Room_Exists(pending)) {
            // Only the room built-ins ask for rooms, and they refuse missing ones; anything else quits.
            PendingRoomChange = -400;
            Run_Running = false;
            return false;
        }
        SwitchRoom(pending);
    }
    return true;
}

// A test run starts in a test room once the game's first frame has set it up.
void GoToTestRoom() {
    const int32_t room = Room_Find(TestSwitches.room.c_str());
    if (room < 0) {
        std::fprintf(stderr, "VEL_TEST_ROOM: the package has no room \"%s\"; the game stays where it is\n",
                     TestSwitches.room.c_str());
        return;
    }
    Command_RoomGoto(room);
}

} // namespace

void MainLoop_Enter() {
    const int64_t now = Timing_Time();
    // Both clocks start from one reading, so the first pass measures its elapsed time from the
    // loop's entry.
    g_lastFrameTime = now;
    g_fpsSampleStart = now;
    Run_FPS = 0;
    g_framesThisSecond = 0;
    g_framesStepped = 0;
    ProcessMessages();
    StartupLog->Output("**********************************.\n");
    StartupLog->Output("Entering main loop.\n");
    StartupLog->Output("**********************************.\n");
    // Read afresh, so the time spent on messages and the log is left out.
    Run_LastStepStart = Timing_Time();
}

void Run_Start() {
    if (!Run_Running) {
        Run_Running = true;
        Run_Restart();
    }
    // Raised again after the restart, so the loop is entered whatever the first room's start left
    // in the flag.
    Run_Running = true;
    Run_DebuggerPaused = false;
    MainLoop_Enter();
    if (!(PackageHeader.debugDisabled & 1)) {
        const bool withFile = !CommandLine.profileDumpFile.empty();
        Profiler.Init(withFile ? CommandLine.profileDumpFile.c_str() : nullptr,
                      withFile ? CommandLine.profileDumpFrames : 0);
    }
    // Run_Restart skips the first room under the same condition, and a paused pass returns before
    // FrameWork, so nothing steps without a room.
    if (waitingForDebugger) {
        Run_DebuggerPaused = true;
        ErrorConsole->Output("...Waiting for debugger to connect...\n");
    }
}

namespace {

// The traced objects' instances where the step left them; an object the package lacks traces nothing.
void TraceAfterStep(int64_t frame) {
    if (TestSwitches.traceObjects.empty() || !Run_Room) return;
    const char* room = Room_Name(Run_RoomIndex);
    for (const std::string& name : TestSwitches.traceObjects) {
        const int32_t object = Object_Find(name.c_str());
        if (object < 0) continue;
        // Instances are asked for by ordinal until none answers.
        for (int32_t n = 0;; ++n) {
            const CInstance* at = Command_FindInstance(nullptr, nullptr, object, n);
            if (!at) break;
            std::fprintf(stderr, "trace %lld %s %s %.9g %.9g\n", static_cast<long long>(frame),
                         room ? room : "", name.c_str(), double(at->x), double(at->y));
        }
    }
}

void FrameWork() {
    TickDisplayReset();
    {
        const ProfileScope marker(PROFILE_ENGINE, PROFILE_START_FRAME);
        Start_Frame();
    }
    if (profilerActive) Profiler.StepBegin();
    // The counter goes up only after the step, so the 1 added here gives this frame the same
    // number that the trace, the capture and the last-frame test use below.
    Display_Rasterise(TestSwitches_FrameDrawn(g_framesStepped + 1));
    DoAStep();
    if (profilerActive) Profiler.StepEnd();
    IO_DrawVirtualKeys();
    const int64_t frame = ++g_framesStepped;
    TraceAfterStep(frame);
    Display_CaptureAtFrameEnd(TestSwitches_CapturePath(frame));
    {
        const ProfileScope marker(PROFILE_ENGINE, PROFILE_END_FRAME);
        End_Frame(PendingRoomChange < 0 && DrawEventEnabled);
    }
    if (TestSwitches_LastFrame(frame)) Run_EndGame();
    if (frame == 1 && !TestSwitches.room.empty()) GoToTestRoom();
    // Placed after the other requests so that it overrides a room change already pending. The call
    // below then stops the loop in this same frame.
    if (GameSwitch.requested) PendingRoomChange = -400;
    ActOnPendingRoomChange();
}

} // namespace

void MainLoop_Iteration() {
    Profiler.FrameBegin();
    MainLoop_Pass();
    Profiler.FrameEnd();
    TickDebugger();
    // A game held by the debugger waits for it without taking a whole processor.
    if (Run_DebuggerPaused && Debug_ServerExists()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

void MainLoop_Pass() {
    const int64_t iterationStart = Timing_Time();
    // With the clock set back, the elapsed time becomes 0 rather than negative, which would
    // lengthen the wait.
    if (iterationStart < g_lastFrameTime) g_lastFrameTime = iterationStart;
    Run_TargetRate = TargetRate();
    // The profiler's own time in the last frame is not the game's: pacing leaves it out.
    const int64_t profilerTime = profilerActive ? int64_t(Profiler_LastOverhead) : 0;
    Run_FrameWait = FrameWait(iterationStart - g_lastFrameTime - profilerTime);
    if (Run_PacingEnabled) {
        const FrameMarkerScope timing(0xFF804040, "TimingWait");
        const ProfileScope marker(PROFILE_ENGINE, PROFILE_ROOM_SPEED_SYNC);
        Timing_Wait(Run_FrameWait);
    }
    if (!Run_Running) return;
    // Taken after the wait, so the next pass's elapsed time covers this frame's work and not its
    // waiting.
    g_lastFrameTime = Timing_Time();
    CountFrame(g_lastFrameTime);
    Sound_Tick();
    // Sound and the fps count go on while the debugger holds the game; only the frame's work
    // stops.
    if (Run_DebuggerPaused) return;
    FrameWork();
}
