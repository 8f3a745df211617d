// The pause screen's settings in the whole program, played from a recorded script: a key held since
// play changes no setting however long it stays down.
#include "ProgramRun.h"
#include "tests/support/TempFolder.h"
#include "tools/playback/PlaybackScript.h"

#include <gtest/gtest.h>

namespace {

size_t Occurrences(const std::string& text, const std::string& part, size_t from) {
    size_t count = 0;
    for (size_t at = text.find(part, from); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

// One run of the program in the test room from the recorded keys; its save file afterwards.
std::string PlayAndReadSaveFile(const TempFolder& work, const TempFolder& home, const std::string& keys) {
    EXPECT_EQ(WritePlaybackScript(keys, "keys.txt", work / "keys.play"), "");
    ProgramRun run;
    run.args = {"-headless", "-playback", "keys.play"};
    run.folder = work.Path();
    run.env = RepeatableRunSettings(home.Path(), 120);
    run.env.insert(run.env.end(),
                   {{"VEL_TEST_PACKAGE", VEL_GAME_TEST_VARIANT}, {"VEL_TEST_ROOM", "rm_test_heroine"}});
    const ProgramResult result = RunBrisella(run);
    EXPECT_EQ(result.exitCode, 0) << result.out << result.err;
    return ReadText(home.Path() + "/Brisella/save_data.ini");
}

// Paused on frame 20, the settings opened and "Music Volume" chosen; each left press lowers it by one
// from frame 50, and C leaves the settings on frame 75. The program then ends, and starts again: the
// second run lowers the volume it read back.
TEST(PauseOptionsProgram, AMusicVolumeSetInTheSettingsIsReadBackAtTheNextStart) {
    TempFolder work, home;
    const std::string toVolume = "20 key down enter\n21 key up enter\n25 key down s\n26 key up s\n"
                                 "30 key down s\n31 key up s\n35 key down x\n36 key up x\n"
                                 "40 key down s\n41 key up s\n45 key down s\n46 key up s\n";
    const std::string leave = "75 key down c\n76 key up c\n";
    const std::string first = PlayAndReadSaveFile(
        work, home,
        toVolume + "50 key down a\n51 key up a\n55 key down a\n56 key up a\n60 key down a\n61 key up a\n" +
            leave);
    EXPECT_NE(first.find("Music Volume=\"97.000000\""), std::string::npos) << first;
    const std::string second =
        PlayAndReadSaveFile(work, home, toVolume + "50 key down a\n51 key up a\n" + leave);
    EXPECT_NE(second.find("Music Volume=\"96.000000\""), std::string::npos) << second;
}

// Frame 1 runs in the menu room, frame 2 in the test room. She runs right from frame 5 and is paused on
// frame 20; down twice and X open the settings on "Scale", with right still down for 3 s more.
TEST(PauseOptionsProgram, RightHeldWhileRunningIntoTheSettingsChangesNoScale) {
    TempFolder work, home;
    ASSERT_EQ(WritePlaybackScript("5 key down z\n5 key down d\n20 key down enter\n21 key up enter\n"
                                  "25 key down s\n26 key up s\n30 key down s\n31 key up s\n"
                                  "35 key down x\n36 key up x\n240 key up d\n240 key up z\n",
                                  "held.txt", work / "held.play"),
              "");
    ProgramRun run;
    run.args = {"-headless", "-playback", "held.play", "-debugoutput", "held.log"};
    run.folder = work.Path();
    run.env = RepeatableRunSettings(home.Path(), 250);
    run.env.insert(run.env.end(),
                   {{"VEL_TEST_PACKAGE", VEL_GAME_TEST_VARIANT}, {"VEL_TEST_ROOM", "rm_test_heroine"}});
    const std::string saveFile = home.Path() + "/Brisella/save_data.ini";
    const ProgramResult result = RunBrisella(run);
    ASSERT_EQ(result.exitCode, 0) << result.out << result.err;
    const std::string log = ReadText(work / "held.log");
    const size_t pausing = log.find("Pausing...\n");
    ASSERT_NE(pausing, std::string::npos) << log;
    EXPECT_LE(Occurrences(log, "Changing scale", pausing), 1u) << log.substr(pausing);
    EXPECT_EQ(Occurrences(log, "Switching fullscreen", pausing), 0u) << log.substr(pausing);
    EXPECT_NE(ReadText(saveFile).find("Scale=\"1.000000\""), std::string::npos) << ReadText(saveFile);
}

} // namespace
