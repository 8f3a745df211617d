// Runs of a package in process through the play harness: the test switches' clock and frame limit, and
// the playback writer against the recording of a running game given the same events.
#include "tests/support/PlayHarness.h"
#include "tests/support/TempFolder.h"

#include "Graphics_API/Graphics_DisplayM.h"
#include "IO/IO_Main.h"
#include "Run/Run_Step.h"
#include "Support/Support_TestSwitches.h"
#include "Support/Support_Various.h"
#include "tools/packer/Records.h"
#include "tools/playback/PlaybackScript.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>

namespace {

// One room of speed 60 with nothing in it.
std::string WriteRoomPackage(const TempFolder& folder) {
    packer::PackageContents contents;
    packer::RoomRecord room;
    room.name = "rm_empty";
    room.speed = 60;
    // A small window and room: these tests time the frame loop, not the renderer's fill rate.
    room.width = 96, room.height = 54;
    contents.header.windowWidth = 96, contents.header.windowHeight = 54;
    contents.rooms = {room};
    contents.header.roomOrder = {0};
    std::vector<uint8_t> bytes;
    std::string error;
    EXPECT_TRUE(packer::WritePackage(contents, packer::GameChunkOrder(), bytes, error)) << error;
    const std::string path = folder / "room.pkg";
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return path;
}

std::vector<uint8_t> ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class PlayRun : public ::testing::Test {
  protected:
    TempFolder folder;
    void TearDown() override { TestSwitches = TestSwitchValues(); }
};

TEST_F(PlayRun, VirtualClockRunsFramesBackToBackAtExactTimes) {
    PlayHarness game({"-game", WriteRoomPackage(folder)});
    ASSERT_TRUE(game.Started());
    ASSERT_TRUE(game.Step());
    const int64_t start = Timing_Time();
    for (int frame = 2; frame <= 600; ++frame) {
        ASSERT_TRUE(game.Step());
        ASSERT_EQ(Run_DeltaTime, 16666) << "frame " << frame;
    }
    // Exact times: the waits moved the clock by what they asked and nothing else did.
    EXPECT_EQ(Timing_Time() - start, 599 * 16666);
}

// A splash image beside the package shows for four waits of half a second before the game; headless
// runs skip it.
TEST_F(PlayRun, SplashBesideThePackageShowsForTwoSecondsUnlessHeadless) {
    auto startedAt = [&](std::vector<std::string> options) {
        PlayHarness game(std::move(options));
        EXPECT_TRUE(game.Started());
        return Timing_Time();
    };
    const std::string package = WriteRoomPackage(folder);
    const int64_t plain = startedAt({"-game", package});
    std::ofstream(folder / "splash.png", std::ios::binary) << "\x89PNG";
    EXPECT_EQ(startedAt({"-game", package}) - plain, 2000000);
    EXPECT_EQ(startedAt({"-game", package, "-headless"}), plain);
}

TEST_F(PlayRun, WithoutTheSwitchesTheRealClockPacesAndNothingIsWritten) {
    ScopedCurrentDirectory here(folder.Path());
    PlayHarness game({"-game", WriteRoomPackage(folder)}, PlayHarness::RealClock);
    ASSERT_TRUE(game.Started());
    const int64_t start = Timing_Time();
    ASSERT_TRUE(game.Step(4));
    // The frames waited for the monotonic clock: at least three waits of a sixtieth passed on it. (A
    // least time only: a busy machine makes it longer, never shorter.)
    EXPECT_GE(Timing_Time() - start, 3 * 16000) << "three waits of a sixtieth";
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Path()), {}), 1) << "only the package";
}

TEST_F(PlayRun, FrameLimitEndsTheGameAfterItsFrame) {
    TestSwitches.frameLimit = 5;
    PlayHarness game({"-game", WriteRoomPackage(folder)});
    const int64_t presentedBefore = Display_PresentedFrames();
    EXPECT_EQ(game.RunToEnd(100), 5);
    EXPECT_EQ(Display_PresentedFrames() - presentedBefore, 5) << "the last frame is shown too";
}

TEST_F(PlayRun, PlaybackFileOfAScriptIsTheRecordingOfARunGivenTheSameEvents) {
    playback::Script script;
    std::string error;
    ASSERT_TRUE(
        playback::ParseScript("1 key down a\n2 key down right\n3 mouse move 40 50\n5 mouse down left\n"
                              "6 text hi\n7 wheel up\n9 key up right\n9 mouse up left\nend 12\n",
                              "s.txt", script, error))
        << error;
    ASSERT_TRUE(playback::WritePlaybackFile(script, folder / "written", error)) << error;
    {
        PlayHarness game({"-game", WriteRoomPackage(folder), "-record", folder / "recorded"});
        for (int32_t frame = 1; frame <= script.lastFrame; ++frame) {
            playback::QueueFrameEvents(script, frame);
            ASSERT_TRUE(game.Step()) << frame;
        }
    }
    const std::vector<uint8_t> written = ReadFile(folder / "written");
    EXPECT_EQ(written.size(), 12u * IO_RECORD_FRAME_SIZE);
    EXPECT_TRUE(written == ReadFile(folder / "recorded"));
    EXPECT_EQ(written[2060 + 'A'], 1) << "key down in the first frame: its events reach the game";
}

} // namespace
