// Saved games in the whole program: the saved-game fixture saves with a room change pending, changes
// everything, loads and saves again, run headless on the virtual clock; the two saves are the same bytes
// and the printed state after the load is the state at the save.
#include "ProgramRun.h"
#include "tests/support/PlayFixture.h"
#include "tests/support/TempFolder.h"

#include <algorithm>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <sstream>

namespace {

// The lines of the log that begin with one of the fixture's words, in order.
std::vector<std::string> SaveFixtureLines(const std::string& log) {
    std::vector<std::string> lines;
    std::istringstream in(log);
    for (std::string line; std::getline(in, line);)
        for (const char* word :
             {"create ", "room start ", "saved ", "changed ", "loaded ", "pending ", "moved ", "after "})
            if (line.rfind(word, 0) == 0) lines.push_back(line);
    return lines;
}

// The part of a state line after its first word.
std::string State(const std::string& line) {
    return line.substr(line.find(' ') + 1);
}

TEST(SaveGameProgram, SaveChangeLoadSaveGivesTheSameGame) {
    TempFolder home, work;
    const std::vector<uint8_t> package = SaveFixturePackage();
    ASSERT_FALSE(package.empty());
    WritePackageFile(work / "save.pkg", package);
    ProgramRun run = HeadlessPlayRun("save.pkg", "run.log", work.Path());
    run.env = {{"VEL_DISPLAY", "none"},
               {"XDG_DATA_HOME", home.Path()},
               {"VEL_TEST", "1"},
               {"VEL_TEST_CLOCK", "virtual"},
               {"VEL_TEST_FRAMES", "30"}};
    const ProgramResult result = RunBrisella(run);
    ASSERT_EQ(result.exitCode, 0) << result.out << result.err;
    const std::string log = ReadText(work / "run.log");
    const std::vector<std::string> lines = SaveFixtureLines(log);
    const std::vector<std::string> stages = {"create",  "room start 0", "room start 1", "saved",
                                             "changed", "loaded",       "pending",      "room start 0",
                                             "moved",   "room start 0", "after"};
    ASSERT_EQ(lines.size(), stages.size()) << log;
    for (size_t i = 0; i < stages.size(); ++i)
        EXPECT_EQ(lines[i].rfind(stages[i], 0), 0u) << i << ": " << lines[i];
    EXPECT_EQ(lines[3].rfind("saved room 1 pending -1 x 33", 0), 0u) << lines[3];
    EXPECT_NE(State(lines[4]), State(lines[3])) << "everything changed";
    EXPECT_EQ(State(lines[5]), State(lines[3])) << "the load put it back";
    EXPECT_EQ(lines[6].rfind("pending room 1 pending 0 ", 0), 0u) << lines[6];
    // Loaded with the change pending: rm_save_b runs no create or room start event, and the change to
    // the kept rm_save_a happens at the end of the load frame.
    EXPECT_EQ(lines[8].rfind("moved room 0 pending -1 x 200", 0), 0u) << lines[8];
    EXPECT_EQ(lines[10].rfind("after room 0 pending -1 x 33", 0), 0u) << lines[10];
    EXPECT_NE(lines[3].find(" plain 0"), std::string::npos) << "rm_save_b has no obj_plain";

    const std::string one = ReadText(FindFile(home.Path(), "one.sav"));
    const std::string two = ReadText(FindFile(home.Path(), "two.sav"));
    ASSERT_GE(one.size(), 4u);
    EXPECT_EQ(one.substr(0, 4), std::string("\x53\x03\x00\x00", 4));
    const auto [at, other] = std::mismatch(one.begin(), one.end(), two.begin(), two.end());
    EXPECT_TRUE(at == one.end() && other == two.end())
        << "save, load, save differ at byte " << (at - one.begin()) << " of " << one.size() << " and "
        << two.size();
}

} // namespace
