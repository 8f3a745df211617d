// Asynchronous dialogs in the whole program: a headless fixture game asks for a number, the scripted
// dialogs answer from VEL_DIALOG_ANSWERS, and the dialog event gets its map in the next frame.
#include "ProgramRun.h"
#include "tests/support/PlayFixture.h"
#include "tests/support/TempFolder.h"

#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <sstream>

namespace {

// Plays small fixture packages through the whole program and judges each run by its exit code, the
// lines it logged and the save file it left. Each helper writes its package into a work folder of
// its own, runs the program there and then picks lines out of run.log by their prefix. The home
// folder passed as XDG_DATA_HOME decides what lasts between runs: a dialog run has its own, while
// the high-score test hands one folder to all its runs.
std::vector<std::string> DialogFixtureLines(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        for (const char* prefix : {"get_integer_async ", "begin ", "step ", "dialog ", "end "})
            if (line.rfind(prefix, 0) == 0) lines.push_back(line);
    return lines;
}

// The result goes out through a pointer so that the test itself can assert on it; the log is read
// even after a failed run, so check the exit code before the lines.
std::vector<std::string> RunDialogFixture(const char* answers, ProgramResult* result) {
    TempFolder home, work;
    const std::vector<uint8_t> package = DialogFixturePackage();
    WritePackageFile(work / "dialog.pkg", package);
    ProgramRun run = HeadlessPlayRun("dialog.pkg", "run.log", work.Path());
    run.env = {{"VEL_DISPLAY", "none"},    {"XDG_DATA_HOME", home.Path()},
               {"VEL_TEST", "1"},          {"VEL_TEST_CLOCK", "virtual"},
               {"VEL_TEST_FRAMES", "300"}, {"VEL_DIALOG_ANSWERS", answers}};
    *result = RunBrisella(run);
    return DialogFixtureLines(work / "run.log");
}

TEST(DialogProgram, AnAnsweredNumberReachesTheDialogEventInTheNextFrame) {
    ProgramResult result;
    const std::vector<std::string> lines = RunDialogFixture("42", &result);
    ASSERT_EQ(result.exitCode, 0) << result.out << result.err;
    // The whole list is compared, so an event that came before step 1, came twice or carried an id
    // other than the 0 returned by the call would fail.
    const std::vector<std::string> expected = {"get_integer_async 0", "begin 1", "step 1",
                                               "dialog 1 id=0 status=1 result=42 value=42"};
    EXPECT_EQ(lines, expected);
}

TEST(DialogProgram, ACancelledEntryGivesStatusZeroAndNoText) {
    ProgramResult result;
    const std::vector<std::string> lines = RunDialogFixture("<cancel>", &result);
    ASSERT_EQ(result.exitCode, 0) << result.out << result.err;
    // back() on an empty vector is undefined, so this has to stop the test first.
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "dialog 1 id=0 status=0 result= value=0");
}

} // namespace

namespace {

std::vector<uint8_t> ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// One run of the high-score fixture over the save area in `home`; its printed line comes back.
std::string RunHighScoreFixture(const TempFolder& home) {
    TempFolder work;
    const std::vector<uint8_t> package = HighScoreFixturePackage();
    WritePackageFile(work / "scores.pkg", package);
    ProgramRun run = HeadlessPlayRun("scores.pkg", "run.log", work.Path());
    run.env = {{"VEL_DISPLAY", "none"},
               {"XDG_DATA_HOME", home.Path()},
               {"VEL_TEST", "1"},
               {"VEL_TEST_CLOCK", "virtual"},
               {"VEL_TEST_FRAMES", "300"}};
    const ProgramResult result = RunBrisella(run);
    // ASSERT_EQ cannot be used in a function that returns a value, so a failed run still goes on
    // to the log.
    EXPECT_EQ(result.exitCode, 0) << result.out << result.err;
    std::ifstream in(work / "run.log");
    for (std::string line; std::getline(in, line);)
        if (line.rfind("highscore ", 0) == 0) return line;
    // No expected line is empty, so a run that printed no score fails its caller's comparison.
    return "";
}

// Whole: "HISC" and a size field equal to the file's length.
bool WholeHighScoreFile(const std::vector<uint8_t>& bytes) {
    // The length test comes first and keeps the reads of bytes 0 to 7 in range.
    if (bytes.size() < 8 || std::string(bytes.begin(), bytes.begin() + 4) != "HISC") return false;
    // Lowest byte first: 2C 01 00 00 gives 44 + 256 = 300.
    const uint32_t size =
        uint32_t(bytes[4]) | uint32_t(bytes[5]) << 8 | uint32_t(bytes[6]) << 16 | uint32_t(bytes[7]) << 24;
    return size == bytes.size();
}

TEST(HighScoreProgram, ScoresOutliveTheRunAndADamagedFileStartsTheTableAfresh) {
    TempFolder home;
    EXPECT_EQ(RunHighScoreFixture(home), "highscore <nobody> 0");
    const std::string path = FindFile(home.Path(), "hiscore.dat");
    ASSERT_FALSE(path.empty()) << "an added score is written at the end of the run";
    const std::vector<uint8_t> whole = ReadBytes(path);
    EXPECT_TRUE(WholeHighScoreFile(whole));
    // The score comes from the file the first run left in the same home.
    EXPECT_EQ(RunHighScoreFixture(home), "highscore Cleo 7");

    // A file cut short, and one whose size field passes its end.
    std::vector<uint8_t> sizePastEnd = whole;
    sizePastEnd[4] = uint8_t(whole.size() + 4);
    for (const std::vector<uint8_t>& damaged :
         {std::vector<uint8_t>(whole.begin(), whole.begin() + 21), sizePastEnd}) {
        // The temporary stream closes at the end of this statement, so the bytes are in the file
        // before the next run starts.
        std::ofstream(path, std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(damaged.data()),
                   static_cast<std::streamsize>(damaged.size()));
        EXPECT_EQ(RunHighScoreFixture(home), "highscore <nobody> 0");
        EXPECT_TRUE(WholeHighScoreFile(ReadBytes(path))) << "the next save writes a whole file";
    }
}

} // namespace
