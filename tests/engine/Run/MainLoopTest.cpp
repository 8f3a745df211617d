#include "tests/support/PackageFixture.h"
#include "tests/support/RoomGame.h"

#include "Base/Profiler.h"
#include "Graphics_API/Graphics_DisplayM.h"
#include "Room/CRoom.h"
#include "Run/Run_Command.h"
#include "Run/Run_Main.h"
#include "Support/Support_Various.h"
#include "host/gpu/RecordingDevice.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace room_game;

int64_t g_loopNow = 0;
int64_t FakeClock() {
    return g_loopNow;
}
void NoTimerWait(int64_t) {}

// A running loop over one room of the given speed, on a clock the test moves; frames are not waited for,
// only their waits computed.
struct MainLoop : testing::Test {
    void SetUp() override {
        Timing_SetClock(FakeClock, NoTimerWait);
        g_loopNow = 5'000'000;
        Timing_Init();
        Run_PacingEnabled = false;
        PendingRoomChange = -1; // an earlier test's ending must not end this loop
        room.speed = 60;
        SetCurrentRoom(&room);
        Run_Running = true;
        MainLoop_Enter();
    }
    void TearDown() override {
        SetCurrentRoom(nullptr);
        Run_Running = false;
        PendingRoomChange = -1;
        Run_PacingEnabled = true;
        DisplayResetCountdown = 0;
        Timing_SetClock(nullptr, nullptr);
        Timing_Init();
    }
    // One iteration whose previous frame took `busy` microseconds; returns the computed wait.
    int64_t FrameAfter(int64_t busy) {
        g_loopNow += busy;
        MainLoop_Iteration();
        return Run_FrameWait;
    }
    ConsoleCapture consoles;
    CRoom room;
};

TEST_F(MainLoop, WaitIsTheRestOfTheRoomSpeedsBudget) {
    EXPECT_EQ(FrameAfter(4'000), 12'666); // 16,666.67 - 4,000, truncated
    EXPECT_EQ(FrameAfter(20'000), 0);     // over budget
    room.speed = 0;                       // runs at 1 frame a second
    EXPECT_EQ(FrameAfter(0), 1'000'000);
    EXPECT_EQ(room.speed, 1);
    EXPECT_EQ(Run_TargetRate, 1);
    g_loopNow -= 3'000'000; // the clock goes back
    MainLoop_Iteration();
    EXPECT_GE(Run_FrameWait, 0);
    EXPECT_LE(Run_FrameWait, 1'000'000);
    SetCurrentRoom(nullptr);
    EXPECT_EQ(FrameAfter(0), 16'666); // no room: 60
}

// While the profiler runs, its own time in the previous frame does not count as the game's.
TEST_F(MainLoop, TheProfilersOwnTimeIsLeftOutOfTheWait) {
    Profiler.Init(nullptr, 0);
    Profiler.SetEnabled(true);
    FrameAfter(0);
    Profiler.overhead = 3'000; // as if its markers had taken that long in this frame
    EXPECT_EQ(FrameAfter(4'000), 15'666);
    Profiler.SetEnabled(false);
    Profiler.overhead = 3'000;
    EXPECT_EQ(FrameAfter(4'000), 12'666);
    Profiler.Shutdown();
}

TEST_F(MainLoop, FpsChangesOncePerWholeSecond) {
    // The loop's clock starts at 5,000,000: its second 0 ends at 6,000,000.
    g_loopNow = 6'000'000 - 1;
    MainLoop_Iteration();
    for (int i = 0; i < 30; ++i)
        FrameAfter(1); // the first of these begins second 1
    EXPECT_EQ(Run_FPS, 1);
    g_loopNow = 7'000'000;
    MainLoop_Iteration();
    EXPECT_EQ(Run_FPS, 30);
    FrameAfter(500'000);
    EXPECT_EQ(Run_FPS, 30);
}

TEST_F(MainLoop, DisplayResetCountdown) {
    // The reset forgets that the player resized the window: that shows when it ran.
    Display_SetSystem(std::make_unique<host::gpu::RecordingSystem>());
    ASSERT_TRUE(Display_Init(640, 480, 0));
    MainWindow.userResized = true;
    DisplayResetCountdown = 10;
    for (int frame = 1; frame <= 9; ++frame) {
        FrameAfter(1000);
        EXPECT_EQ(DisplayResetCountdown, 10 - frame);
        EXPECT_TRUE(MainWindow.userResized) << frame;
    }
    FrameAfter(1000);
    EXPECT_EQ(DisplayResetCountdown, 0);
    EXPECT_FALSE(MainWindow.userResized);
    Display_Shutdown();
}

TEST_F(MainLoop, WaitsOnTheClockWhenPaced) {
    Run_PacingEnabled = true;
    static int64_t waited;
    waited = 0;
    // The clock ticks a microsecond a reading, so the spin at the end of the wait ends.
    Timing_SetClock([] { return g_loopNow++; },
                    [](int64_t milliseconds) {
                        waited += milliseconds * 1000;
                        g_loopNow += milliseconds * 1000;
                    });
    const int64_t before = g_loopNow;
    FrameAfter(4'000);
    EXPECT_GE(g_loopNow - before - 4'000, 12'666);
    EXPECT_GT(waited, 0);
}

// A room's creation code ends a headless run at once, with exit code 0.
TEST(Headless, FirstNewRoomsCreationCodeEndsTheProcess) {
    EXPECT_EXIT(
        {
            ConsoleCapture consoles;
            RoomGame game;
            packer::PackageContents contents;
            contents.objects = {LoggingObject("obj_log")};
            contents.rooms = {RoomWith("rm_a", {InstanceOf(0, 100001)})};
            contents.rooms[0].creationCode = kRoomCreationCode;
            Actions[kRoomCreationCode] = [](CInstance*) { fputs("created\n", stderr); };
            Actions[kRoomStart] = [](CInstance*) { fputs("started\n", stderr); };
            if (!game.Load(contents)) std::_Exit(3);
            CommandLine.headless = true;
            Run_Restart();
            std::_Exit(4);
        },
        testing::ExitedWithCode(0), "^created\n$");
}

} // namespace
