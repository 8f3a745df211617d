/*
 * Reads test settings from the environment into the global TestSwitches and answers the questions
 * that depend on them. TestSwitches_Read must run first, since TestSwitches_Apply and the later
 * queries look at the stored values and not at the environment. Numbers that do not parse are
 * reported and leave their switch at its default. The seed ties several parts together: it starts
 * the random generator, replaces seeds from the clock and is set again when a listed room starts.
 */
#include "Support/Support_TestSwitches.h"

#include "Support/Support_Random.h"
#include "Support/Support_Various.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

TestSwitchValues TestSwitches;

namespace {

template <typename Number> bool ReadNumber(const char* name, Number low, Number high, Number& value) {
    const char* text = std::getenv(name);
    if (!text) return false;
    const char* end = text + std::strlen(text);
    Number number{};
    auto [at, failure] = std::from_chars(text, end, number);
    // The whole text must be one number: "12x" stops before the end, and a minus before an
    // unsigned number, a leading space or a value too large for the type fails in from_chars. The
    // caller's value then stays as it was.
    if (failure != std::errc() || at != end || *text == '\0' || number < low || number > high) {
        std::fprintf(stderr, "%s: \"%s\" is not a number from %lld to %lld; the switch is off\n", name, text,
                     static_cast<long long>(low), static_cast<long long>(high));
        return false;
    }
    value = number;
    return true;
}

// Frame numbers from 1 separated by commas; false for anything else, the list then empty.
bool ParseFrameList(const char* text, std::vector<int64_t>& frames) {
    frames.clear();
    const char* end = text + std::strlen(text);
    for (const char* at = text;;) {
        int32_t frame = 0;
        auto [next, failure] = std::from_chars(at, end, frame);
        // A trailing comma fails too: for "5," the next pass starts at the end and finds no
        // digits.
        if (failure != std::errc() || frame < 1 || (next != end && *next != ',')) {
            frames.clear();
            return false;
        }
        frames.push_back(frame);
        if (next == end) break;
        at = next + 1;
    }
    // The binary searches in TestSwitches_FrameDrawn and TestSwitches_CapturePath need ascending
    // order, and unique drops only neighbouring duplicates, so "50,5,5" is sorted before it
    // becomes 5, 50.
    std::sort(frames.begin(), frames.end());
    frames.erase(std::unique(frames.begin(), frames.end()), frames.end());
    return true;
}

void ReadCapture() {
    const char* folder = std::getenv("VEL_TEST_CAPTURE");
    const char* frames = std::getenv("VEL_TEST_CAPTURE_FRAMES");
    if (!folder || !*folder || !frames) return;
    if (!ParseFrameList(frames, TestSwitches.captureFrames)) {
        std::fprintf(stderr,
                     "VEL_TEST_CAPTURE_FRAMES: \"%s\" is not a list of frames from 1, such as 5,50; "
                     "nothing is captured\n",
                     frames);
        return;
    }
    // Set only after the list has parsed, so a bad list also turns off the splash captures, which
    // depend on the folder alone.
    TestSwitches.captureFolder = folder;
}

// A list of names "a,b,c"; empty names are skipped.
std::vector<std::string> NameList(const char* names) {
    std::vector<std::string> list;
    for (const char* at = names;;) {
        const char* end = std::strchr(at, ',');
        const std::string name = end ? std::string(at, end) : std::string(at);
        if (!name.empty()) list.push_back(name);
        if (!end) return list;
        at = end + 1;
    }
}

void ReadReseedRooms() {
    const char* rooms = std::getenv("VEL_TEST_RESEED_ROOMS");
    if (!rooms || !*rooms) return;
    // TestSwitches_RoomStarts uses the seed without a check of its own, so a list without a seed
    // must not be stored.
    if (!TestSwitches.seedGiven) {
        std::fprintf(stderr,
                     "VEL_TEST_RESEED_ROOMS: no VEL_TEST_SEED to start again from; no room is reseeded\n");
        return;
    }
    TestSwitches.reseedRooms = NameList(rooms);
}

} // namespace

void TestSwitches_Read() {
    // Starting from defaults keeps a repeated call from carrying over earlier values.
    TestSwitches = TestSwitchValues();
    if (const char* clock = std::getenv("VEL_TEST_CLOCK")) {
        TestSwitches.virtualClock = std::strcmp(clock, "virtual") == 0;
        if (!TestSwitches.virtualClock && *clock)
            std::fprintf(stderr, "VEL_TEST_CLOCK: \"%s\" is not \"virtual\"; the real clock runs\n", clock);
    }
    TestSwitches.seedGiven = ReadNumber<uint32_t>("VEL_TEST_SEED", 0, UINT32_MAX, TestSwitches.seed);
    ReadNumber<int32_t>("VEL_TEST_FRAMES", 1, INT32_MAX, TestSwitches.frameLimit);
    ReadCapture();
    if (const char* draw = std::getenv("VEL_TEST_DRAW")) {
        TestSwitches.drawOnlyCaptured = std::strcmp(draw, "captured") == 0;
        if (!TestSwitches.drawOnlyCaptured && *draw)
            std::fprintf(stderr, "VEL_TEST_DRAW: \"%s\" is not \"captured\"; every frame is drawn\n", draw);
    }
    if (const char* package = std::getenv("VEL_TEST_PACKAGE")) TestSwitches.package = package;
    if (const char* room = std::getenv("VEL_TEST_ROOM")) TestSwitches.room = room;
    if (const char* objects = std::getenv("VEL_TEST_TRACE")) TestSwitches.traceObjects = NameList(objects);
    // Must follow the reading of the seed, because it looks at seedGiven.
    ReadReseedRooms();
    // A web result's block holds at most the 32-bit range.
    ReadNumber<int64_t>("VEL_TEST_HTTP_RESULT_BYTES", 1, INT32_MAX, TestSwitches.httpResultBytes);
}

void TestSwitches_Apply() {
    // Called for either clock, while the generator is left untouched without a seed.
    Timing_UseVirtualClock(TestSwitches.virtualClock);
    if (TestSwitches.seedGiven) Random_SetSeed(TestSwitches.seed);
}

void TestSwitches_RoomStarts(const char* name) {
    if (!name) return;
    for (const std::string& room : TestSwitches.reseedRooms)
        if (room == name) Random_SetSeed(TestSwitches.seed);
}

uint32_t TestSwitches_ClockSeed(uint32_t fromClock) {
    return TestSwitches.seedGiven ? TestSwitches.seed : fromClock;
}

bool TestSwitches_LastFrame(int64_t frame) {
    return TestSwitches.frameLimit > 0 && frame == TestSwitches.frameLimit;
}

bool TestSwitches_FrameDrawn(int64_t frame) {
    // With drawOnlyCaptured set and no capture list, only frames up to 1 are drawn.
    return !TestSwitches.drawOnlyCaptured || frame <= 1 ||
           std::binary_search(TestSwitches.captureFrames.begin(), TestSwitches.captureFrames.end(), frame);
}

std::string TestSwitches_CapturePath(int64_t frame) {
    if (TestSwitches.captureFolder.empty() ||
        !std::binary_search(TestSwitches.captureFrames.begin(), TestSwitches.captureFrames.end(), frame))
        return {};
    // Folder "out" and frame 5 give "out/frame_5.png".
    return TestSwitches.captureFolder + "/frame_" + std::to_string(frame) + ".png";
}

std::string TestSwitches_SplashCapturePath(int32_t index) {
    if (TestSwitches.captureFolder.empty()) return {};
    return TestSwitches.captureFolder + "/splash_" + std::to_string(index) + ".png";
}
