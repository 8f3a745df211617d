#pragma once
// Switches that make a run exact and repeatable for tests, read from the environment once at start;
// all off when unset:
//   VEL_TEST_CLOCK=virtual  the clock moves only when the runner waits, by the time asked, and the wait
//                           returns at once: frames run back to back with exact times
//   VEL_TEST_SEED=<n>       the random state starts from n, and every seed taken from the clock is n
//   VEL_TEST_RESEED_ROOMS=<name,name,...> with VEL_TEST_SEED
//                           each time one of the named rooms starts, the random state starts again from
//                           the seed: a recorded play of the room meets the same random numbers whatever
//                           was played before it
//   VEL_TEST_FRAMES=<n>     after frame n (frames count from 1, the first frame step) the game ends as
//                           game_end ends it
//   VEL_TEST_CAPTURE=<folder> with VEL_TEST_CAPTURE_FRAMES=<n,n,...>
//                           each listed frame's back buffer, after drawing and before present, goes to
//                           <folder>/frame_<n>.png; the start-up splash's frames i (0 to 4) go to
//                           <folder>/splash_<i>.png whenever a folder is given
//   VEL_TEST_ROOM=<name>     once the first frame has run, the game goes to the named room as room_goto
//                           goes (a test room of a test variant)
//   VEL_TEST_DRAW=captured   only the start-up, the first frame and the captured frames colour pixels:
//                           the later frames make every call to the device as usual but draw nothing
//                           (for runs checked by their logs and saves, not by what they showed)
//   VEL_TEST_PACKAGE=<file>  the package is read from the file, even when the program carries one (a
//                           test variant of the game with test rooms, run by the game's own code)
//   VEL_TEST_TRACE=<object,object,...>
//                           after each frame's step, a line "trace <frame> <room> <object> <x> <y>" on
//                           standard error for every active instance of each object (children included,
//                           under the named object): where a recorded play takes them, frame by frame
//   VEL_TEST_HTTP_RESULT_BYTES=<n>
//                           a web response's body may hold n bytes instead of the runner's own limit, so
//                           a test meets the limit with a small body

#include <cstdint>
#include <string>
#include <vector>

struct TestSwitchValues {
    bool virtualClock = false;
    bool seedGiven = false;
    uint32_t seed = 0;
    int32_t frameLimit = 0;             // 0: no limit
    std::string captureFolder;          // empty: no capture
    std::vector<int64_t> captureFrames; // ascending, each once
    bool drawOnlyCaptured = false;
    std::string package; // empty: the program's own package, else "-game"
    std::string room;    // empty: the game's own rooms only
    std::vector<std::string> reseedRooms;
    std::vector<std::string> traceObjects;
    int64_t httpResultBytes = 0; // 0: the runner's own limit
};
extern TestSwitchValues TestSwitches;

// Reads the switches; a value that is not understood is reported on standard error and ignored.
void TestSwitches_Read();
// At the start of every pass, before the clock starts: the clock, the random state and the web limit.
void TestSwitches_Apply();
// As a room starts, before its instances are made: restarts the random state if the room is to be reseeded.
void TestSwitches_RoomStarts(const char* name);
// The seed to use for one taken from the clock.
uint32_t TestSwitches_ClockSeed(uint32_t fromClock);
// Whether the game ends after this frame (counted from 1).
bool TestSwitches_LastFrame(int64_t frame);
// Whether this frame (counted from 1) colours pixels.
bool TestSwitches_FrameDrawn(int64_t frame);
// Where this frame's capture goes; empty when the frame is not captured.
std::string TestSwitches_CapturePath(int64_t frame);
// Where splash frame `index` is captured; empty without a capture folder.
std::string TestSwitches_SplashCapturePath(int32_t index);
