// Buffer sounds and play queues in the whole program: a fixture plays a buffer sound and a queue of two
// stretches on the silent device, and its playback event prints each finished stretch's map.
#include "ProgramRun.h"
#include "tests/support/PlayFixture.h"
#include "tests/support/TempFolder.h"

#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <sstream>

namespace {

std::vector<std::string> FixtureLines(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        for (const char* prefix :
             {"buffer_sound ", "sound_playing ", "queue ", "queue_playing ", "playback "})
            if (line.rfind(prefix, 0) == 0) lines.push_back(line);
    return lines;
}

TEST(AudioProgram, AQueuesFinishedStretchesReachTheGameInOrder) {
    TempFolder home, work;
    const std::vector<uint8_t> package = AudioFixturePackage();
    ASSERT_FALSE(package.empty());
    WritePackageFile(work / "audio.pkg", package);
    ProgramRun run = HeadlessPlayRun("audio.pkg", "run.log", work.Path());
    // The frame limit only ends a run whose events never came; the second event ends the game itself.
    run.env = {{"VEL_DISPLAY", "none"},       {"XDG_DATA_HOME", home.Path()}, {"VEL_TEST", "1"},
               {"VEL_TEST_CLOCK", "virtual"}, {"VEL_TEST_FRAMES", "100000"},  {"VEL_AUDIO", "none"}};
    const ProgramResult result = RunBrisella(run);
    ASSERT_EQ(result.exitCode, 0) << result.out << result.err;
    // Buffer 0 is the fixture's; the queue's stretches are its two halves.
    const std::vector<std::string> expected = {
        "buffer_sound 100000",
        "sound_playing 1",
        "queue 200000",
        "queue_playing 1",
        "playback queue_id=200000 buffer_id=0 queue_shutdown=0",
        "playback queue_id=200000 buffer_id=0 queue_shutdown=0",
    };
    EXPECT_EQ(FixtureLines(work / "run.log"), expected);
}

} // namespace
