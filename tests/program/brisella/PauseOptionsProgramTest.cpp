// The pause screen's settings in the whole program, played from a recorded script: a music volume set
// there is read back at the next start however the program ended, and a key held since play changes no
// setting however long it stays down.
#include "ProgramRun.h"
#include "tests/support/TempFolder.h"
#include "tools/playback/PlaybackScript.h"

#include <gtest/gtest.h>

#include <climits>
#include <csignal>

namespace {

size_t Occurrences(const std::string& text, const std::string& part, size_t from) {
    size_t count = 0;
    for (size_t at = text.find(part, from); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

// How a run with the settings open ends: C leaves them on frame 75 and the run ends after frame 120;
// the run ends after frame 120 with them on show; or the program is sent SIGTERM with them on show (the
// quit a closed window asks for), once frame 80 has run, and has no last frame of its own.
enum class Ending { LeftFirst, LastFrame, Terminated };

const char* Named(Ending ending) {
    return ending == Ending::LeftFirst   ? "left first"
           : ending == Ending::LastFrame ? "last frame"
                                         : "SIGTERM";
}

// One run of the program in the test room from the recorded keys; its save file afterwards.
std::string PlayAndReadSaveFile(const TempFolder& work, const TempFolder& home, const std::string& keys,
                                Ending ending) {
    const std::string leave = ending == Ending::LeftFirst ? "75 key down c\n76 key up c\n" : "";
    EXPECT_EQ(WritePlaybackScript(keys + leave, "keys.txt", work / "keys.play"), "");
    ProgramRun run;
    run.args = {"-headless", "-playback", "keys.play"};
    run.folder = work.Path();
    const bool terminated = ending == Ending::Terminated;
    run.env = RepeatableRunSettings(home.Path(), terminated ? INT32_MAX : 120);
    run.env.insert(run.env.end(), {{"VEL_TEST_PACKAGE", VEL_GAME_TEST_VARIANT},
                                   {"VEL_TEST_ROOM", "rm_test_heroine"},
                                   {"VEL_TEST_TRACE", "obj_pause"}});
    int pid = 0;
    bool sent = false;
    run.onStart = [&](int started) { pid = started; };
    run.onOutput = [&](const std::string&, const std::string& err) {
        if (terminated && !sent && err.find("trace 80 ") != std::string::npos) sent = kill(pid, SIGTERM) == 0;
    };
    const ProgramResult result = RunBrisella(run);
    EXPECT_EQ(result.exitCode, 0) << Named(ending) << result.out << result.err.substr(0, 2000);
    EXPECT_EQ(sent, terminated) << Named(ending);
    return ReadText(home.Path() + "/Brisella/save_data.ini");
}

// Paused on frame 20, the settings opened and "Music Volume" chosen; each left press lowers it by one
// from frame 50. However the program then ends, it starts again: the second run lowers the volume it
// read back.
TEST(PauseOptionsProgram, AMusicVolumeSetInTheSettingsIsReadBackAtTheNextStart) {
    const std::string toVolume = "20 key down enter\n21 key up enter\n25 key down s\n26 key up s\n"
                                 "30 key down s\n31 key up s\n35 key down x\n36 key up x\n"
                                 "40 key down s\n41 key up s\n45 key down s\n46 key up s\n";
    for (Ending ending : {Ending::LeftFirst, Ending::LastFrame, Ending::Terminated}) {
        TempFolder work, home;
        const std::string first = PlayAndReadSaveFile(
            work, home,
            toVolume + "50 key down a\n51 key up a\n55 key down a\n56 key up a\n60 key down a\n61 key up a\n",
            ending);
        EXPECT_NE(first.find("Music Volume=\"97.000000\""), std::string::npos) << Named(ending) << first;
        const std::string second =
            PlayAndReadSaveFile(work, home, toVolume + "50 key down a\n51 key up a\n", ending);
        EXPECT_NE(second.find("Music Volume=\"96.000000\""), std::string::npos) << Named(ending) << second;
    }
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
