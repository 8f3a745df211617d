// The test switches: how their environment values are read, the virtual clock and the fixed seed.
#include "Support/Support_Random.h"
#include "Support/Support_TestSwitches.h"
#include "Support/Support_Various.h"

#include <algorithm>
#include <cstdlib>
#include <gtest/gtest.h>

namespace {

class TestSwitchesTest : public ::testing::Test {
  protected:
    // Environment, switches, clock and random state all outlive a test, so they are put back here.
    // The order matters: the variables go first, then the values are reset, and only then does
    // TestSwitches_Apply pass them on, so that Timing_Init starts the real clock again.
    void TearDown() override {
        for (const char* name : {"VEL_TEST_CLOCK", "VEL_TEST_SEED", "VEL_TEST_FRAMES", "VEL_TEST_CAPTURE",
                                 "VEL_TEST_CAPTURE_FRAMES", "VEL_TEST_DRAW", "VEL_TEST_RESEED_ROOMS"})
            unsetenv(name);
        TestSwitches = TestSwitchValues();
        TestSwitches_Apply();
        Timing_Init();
        Random_SetSeed(0);
    }
};

TEST_F(TestSwitchesTest, ValuesFromTheEnvironment) {
    struct Expected {
        bool virtualClock = false, seedGiven = false;
        uint32_t seed = 0;
        int32_t frameLimit = 0;
    };
    // A value that does not parse as a whole counts as not given: "12x" and "-1" are no seeds, and
    // "Virtual" fails on its capital. 4294967295 is the largest seed that fits 32 bits, while
    // 99999999999 is too big for a frame limit and leaves it at 0.
    struct Case {
        const char *clock, *seed, *frames;
        Expected expected;
    };
    const Case cases[] = {
        {nullptr, nullptr, nullptr, {}},
        {"virtual", "42", "600", {true, true, 42, 600}},
        {"real", "4294967295", "1", {false, true, 4294967295u, 1}},
        {"Virtual", "-1", "0", {}},
        {"", "12x", "abc", {}},
        {nullptr, "", "99999999999", {}},
    };
    for (const Case& c : cases) {
        for (auto [name, value] : {std::pair{"VEL_TEST_CLOCK", c.clock}, std::pair{"VEL_TEST_SEED", c.seed},
                                   std::pair{"VEL_TEST_FRAMES", c.frames}}) {
            // Null stands for an unset variable, which is a different case from one set to empty
            // text.
            if (value)
                setenv(name, value, 1);
            else
                unsetenv(name);
        }
        // Reading must also clear what the previous case left: the fourth case expects seed 0
        // right after one that set 4294967295.
        TestSwitches_Read();
        EXPECT_EQ(TestSwitches.virtualClock, c.expected.virtualClock) << (c.clock ? c.clock : "unset");
        EXPECT_EQ(TestSwitches.seedGiven, c.expected.seedGiven) << (c.seed ? c.seed : "unset");
        EXPECT_EQ(TestSwitches.seed, c.expected.seed) << (c.seed ? c.seed : "unset");
        EXPECT_EQ(TestSwitches.frameLimit, c.expected.frameLimit) << (c.frames ? c.frames : "unset");
    }
}

TEST_F(TestSwitchesTest, VirtualClockMovesOnlyByTheWaitsAsked) {
    TestSwitches.virtualClock = true;
    // Setting the field is not enough: Apply hands the choice to the timing code, and Timing_Init
    // then starts the count from 0.
    TestSwitches_Apply();
    Timing_Init();
    EXPECT_EQ(Timing_Time(), 0);
    EXPECT_EQ(Timing_Time(), 0) << "reading does not move it";
    for (int frame = 1; frame <= 600; ++frame)
        Timing_Wait(16666);
    EXPECT_EQ(Timing_Time(), 600 * 16666);
    Timing_Sleep(0);
    Timing_Sleep(-5);
    // Zero and negative waits leave the clock at 600 * 16666 = 9999600 microseconds.
    EXPECT_EQ(Timing_Time(), 600 * 16666);
    Timing_Sleep(5000000);
    // Of the 5000000 asked for only 3000000 are added, giving 12999600.
    EXPECT_EQ(Timing_Time(), 600 * 16666 + 3000000) << "a wait is at most three seconds";

    TestSwitches.virtualClock = false;
    TestSwitches_Apply();
    Timing_Init();
    Timing_Sleep(2000);
    // A real sleep may run longer than asked, so only the lower bound can be checked.
    EXPECT_GE(Timing_Time(), 2000) << "the real clock again";
}

TEST_F(TestSwitchesTest, FixedSeedStartsTheRandomStateAndStandsInForTheClock) {
    // With no seed given, the clock value passed in comes back unchanged.
    EXPECT_EQ(TestSwitches_ClockSeed(1234), 1234u);
    TestSwitches.seedGiven = true;
    TestSwitches.seed = 77;
    Random_SetSeed(5);
    TestSwitches_Apply();
    // Apply replaced the 5 set just before it.
    EXPECT_EQ(Random_GetSeed(), 77u);
    EXPECT_EQ(TestSwitches_ClockSeed(1234), 77u);
}

TEST_F(TestSwitchesTest, FrameLimit) {
    // A limit of 0, the starting value, means that no frame is the last.
    EXPECT_FALSE(TestSwitches_LastFrame(1));
    TestSwitches.frameLimit = 3;
    EXPECT_FALSE(TestSwitches_LastFrame(2));
    EXPECT_TRUE(TestSwitches_LastFrame(3));
}

TEST_F(TestSwitchesTest, CaptureFolderAndFrames) {
    // The frame list is sorted and loses its duplicates: "50,5,5" gives 5 and 50. One bad part,
    // such as an empty one, a 0 or a leading blank, voids the whole list, and capture needs both a
    // folder and a list.
    struct Case {
        const char *folder, *frames;
        std::vector<int64_t> expected; // empty: no capture
    };
    const Case cases[] = {
        {"/tmp/shots", "5,50", {5, 50}},
        {"/tmp/shots", "50,5,5", {5, 50}},
        {"/tmp/shots", "7", {7}},
        {"/tmp/shots", "5,,6", {}},
        {"/tmp/shots", "5,", {}},
        {"/tmp/shots", "0,5", {}},
        {"/tmp/shots", " 5", {}},
        {"/tmp/shots", "", {}},
        {"/tmp/shots", nullptr, {}},
        {"", "5", {}},
        {nullptr, "5", {}},
    };
    for (const Case& c : cases) {
        for (auto [name, value] :
             {std::pair{"VEL_TEST_CAPTURE", c.folder}, std::pair{"VEL_TEST_CAPTURE_FRAMES", c.frames}}) {
            if (value)
                setenv(name, value, 1);
            else
                unsetenv(name);
        }
        TestSwitches_Read();
        const std::string label =
            std::string(c.folder ? c.folder : "unset") + " " + (c.frames ? c.frames : "unset");
        EXPECT_EQ(TestSwitches.captureFrames, c.expected) << label;
        // The folder is dropped along with a bad list, so the two are either both filled or both
        // empty.
        EXPECT_EQ(TestSwitches.captureFolder, c.expected.empty() ? "" : c.folder) << label;
        // 4 and 51 lie just outside the listed frames and must give an empty path even while
        // capture is on.
        for (int64_t frame : {4, 5, 7, 50, 51})
            EXPECT_EQ(TestSwitches_CapturePath(frame),
                      std::count(c.expected.begin(), c.expected.end(), frame)
                          ? "/tmp/shots/frame_" + std::to_string(frame) + ".png"
                          : "")
                << label << " frame " << frame;
    }
}

TEST_F(TestSwitchesTest, DrawingOnlyTheCapturedFramesStillDrawsTheStartAndTheFirstFrame) {
    setenv("VEL_TEST_CAPTURE", "/tmp/shots", 1);
    setenv("VEL_TEST_CAPTURE_FRAMES", "40", 1);
    // Only the exact word "captured" limits drawing; empty text and "every" draw all the frames
    // tried here.
    for (const char* draw : {"", "every", "captured"}) {
        setenv("VEL_TEST_DRAW", draw, 1);
        TestSwitches_Read();
        const bool onlyCaptured = std::string(draw) == "captured";
        for (int64_t frame : {0, 1, 2, 39, 40, 41})
            EXPECT_EQ(TestSwitches_FrameDrawn(frame), !onlyCaptured || frame <= 1 || frame == 40)
                << "\"" << draw << "\" frame " << frame;
    }
}

TEST_F(TestSwitchesTest, ANamedRoomRestartsTheRandomStateFromTheSeedEachTimeItStarts) {
    // Room names are compared whole between the commas, and empty parts of the list are passed
    // over. A listed room has an effect only when a seed was given.
    struct Case {
        const char *seed, *rooms;
        bool reseedsCourse;
    };
    const Case cases[] = {
        {"7", "rm_course5,rm_course6", true},
        {"7", "rm_course6", false},
        {"7", ",rm_course5,", true},
        {nullptr, "rm_course5", false}, // no seed to start again from
        {"7", "", false},
    };
    for (const Case& c : cases) {
        if (c.seed)
            setenv("VEL_TEST_SEED", c.seed, 1);
        else
            unsetenv("VEL_TEST_SEED");
        setenv("VEL_TEST_RESEED_ROOMS", c.rooms, 1);
        TestSwitches_Read();
        // Seeded directly, so that the case without a seed in the environment has the same first
        // number to compare with.
        Random_SetSeed(7);
        const uint32_t firstFromSeed = Random_Next();
        // Moves the generator on, so that seeing the first number again can only come from a
        // restart; otherwise the next draw is the seventh.
        for (int i = 0; i < 5; ++i)
            Random_Next();
        TestSwitches_RoomStarts("rm_course5");
        EXPECT_EQ(Random_Next() == firstFromSeed, c.reseedsCourse)
            << (c.seed ? c.seed : "unset") << " " << c.rooms;
    }
    // A null room name has to be accepted; the test only needs the call to return.
    TestSwitches_RoomStarts(nullptr);
}

} // namespace
