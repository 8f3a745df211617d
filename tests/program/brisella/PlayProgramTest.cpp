// The whole program played from a playback file: a fixture game run headless with the test switches,
// checked by its exit code and its log.
#include "ProgramRun.h"
#include "tests/support/PlayFixture.h"
#include "tests/support/TempFolder.h"
#include "tools/playback/PlaybackScript.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>

namespace {

std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class PlayProgram : public ::testing::Test {
  protected:
    TempFolder home, work;

    void SetUp() override {
        const std::vector<uint8_t> package = PlayFixturePackage();
        ASSERT_FALSE(package.empty());
        std::ofstream(work / "fixture.pkg", std::ios::binary)
            .write(reinterpret_cast<const char*>(package.data()),
                   static_cast<std::streamsize>(package.size()));
        playback::Script script;
        std::string error;
        ASSERT_TRUE(
            playback::ParseScript("10 key down right\n40 key up right\nend 60\n", "s.txt", script, error));
        ASSERT_TRUE(playback::WritePlaybackFile(script, work / "right.play", error)) << error;
    }

    ProgramResult Play(const std::string& log, const std::string& input = "-playback",
                       const std::string& inputFile = "right.play") const {
        ProgramRun run;
        run.program = "brisella_fixture_play";
        run.args = {"-headless", "-game", "fixture.pkg",  input, inputFile,
                    "-output",   log,     "-debugoutput", log};
        run.folder = work.Path();
        run.env = {{"VEL_DISPLAY", "none"},       {"XDG_DATA_HOME", home.Path()}, {"VEL_TEST", "1"},
                   {"VEL_TEST_CLOCK", "virtual"}, {"VEL_TEST_SEED", "7"},         {"VEL_TEST_FRAMES", "60"}};
        return RunBrisella(run);
    }
};

TEST_F(PlayProgram, HeldKeyMovesTheInstanceAndTheRunRepeatsExactly) {
    const ProgramResult first = Play("first.log");
    ASSERT_EQ(first.exitCode, 0) << first.out << first.err;
    const std::string log = ReadText(work / "first.log");
    // Held from frame 10 to frame 39: 30 keyboard events of 4 each.
    EXPECT_NE(log.find("\n" + std::to_string(kPlayFixtureStartX + 120) + "\n"), std::string::npos) << log;

    const ProgramResult second = Play("second.log");
    ASSERT_EQ(second.exitCode, 0) << second.out << second.err;
    EXPECT_EQ(ReadText(work / "second.log"), log);
}

TEST_F(PlayProgram, RecordingWritesOneFrameForEachFrameRun) {
    const ProgramResult result = Play("log", "-record", "rec.play");
    ASSERT_EQ(result.exitCode, 0) << result.out << result.err;
    EXPECT_EQ(std::filesystem::file_size(work / "rec.play"), 60u * 3034);
    EXPECT_NE(ReadText(work / "log").find("\n" + std::to_string(kPlayFixtureStartX) + "\n"),
              std::string::npos);
}

} // namespace
