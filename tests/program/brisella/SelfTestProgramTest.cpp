// The game's self-test at every start, run by the program: the report in the debug log and the save
// area afterwards, from a fresh save area and from save areas a player or an earlier run left.
#include "ProgramRun.h"
#include "tests/support/TextChecks.h"
#include "tests/support/TempFolder.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <optional>
#include <sstream>

namespace {

const std::string kFreshFile = "[Misc]\r\n"
                               "Version=\"beta2\"\r\n"
                               "[Config]\r\n"
                               "Fullscreen Mode=\"0.000000\"\r\n"
                               "Music Volume=\"100.000000\"\r\n"
                               "Scale=\"1.000000\"\r\n";

const std::string kProgress = "[Misc]\r\nVersion=\"beta2\"\r\n"
                              "[Unlocked Courses]\r\nstatus=\"110000\"\r\n"
                              "[Library]\r\nLandUnlocked=\"1010000\"\r\nLandRead=\"1000000\"\r\n"
                              "PalacesUnlocked=\"000011\"\r\n";

const std::vector<std::string> kSuiteStart = {
    "Running the test suite. A total of 4 test modules were passed to the suite.\n",
    "Modules being tested:\n",
    "1. Init\n",
    "2. New Game\n",
    "3. Release Mode\n",
    "4. Save System\n",
    "Testing the save system's initial state.\n",
    "Testing the save system's save and load functions.\n",
};

class SelfTestProgram : public ::testing::Test {
  protected:
    TempFolder home;
    TempFolder work;

    std::string SaveArea() const { return home.Path() + "/Brisella"; }
    void WriteSaveFile(const std::string& name, const std::string& bytes) const {
        std::filesystem::create_directories(SaveArea());
        std::ofstream(SaveArea() + "/" + name, std::ios::binary) << bytes;
    }
    std::optional<std::string> SaveFile(const std::string& name) const {
        std::ifstream file(SaveArea() + "/" + name, std::ios::binary);
        if (!file) return std::nullopt;
        std::ostringstream bytes;
        bytes << file.rdbuf();
        return bytes.str();
    }

    // Starts the game headless for three frames; the debug log it wrote.
    std::string Start() const {
        ProgramRun run;
        run.args = {"-headless", "-debugoutput", "log"};
        run.folder = work.Path();
        run.env = {{"VEL_DISPLAY", "none"},
                   {"XDG_DATA_HOME", home.Path()},
                   {"VEL_TEST", "1"},
                   {"VEL_TEST_CLOCK", "virtual"},
                   {"VEL_TEST_FRAMES", "3"}};
        ProgramResult result = RunBrisella(run);
        EXPECT_EQ(result.exitCode, 0) << result.out << result.err;
        std::ifstream file(work / "log", std::ios::binary);
        std::ostringstream text;
        text << file.rdbuf();
        return text.str();
    }
};

// The lines of a file, each with its line end, in sorted order.
std::vector<std::string> SortedLines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line + "\n");
    std::sort(lines.begin(), lines.end());
    return lines;
}

// The report of four modules, one line each, as one message: the console's own line feed follows it.
std::string Report(const char* saveSystem) {
    return std::string("Module \"Init\" result: PASSED\nModule \"New Game\" result: PASSED\n"
                       "Module \"Release Mode\" result: PASSED\nModule \"Save System\" result: ") +
           saveSystem + "\n\n";
}

TEST_F(SelfTestProgram, AFirstStartPassesEveryTestAndLeavesADefaultSaveFile) {
    const std::string log = Start();
    std::vector<std::string> expected = kSuiteStart;
    for (const char* line :
         {"Assertations: 35\n", "Successes: 35\n", "Errors: 0\n", "Results: ALL TESTS HAVE PASSED.\n"})
        expected.push_back(line);
    expected.insert(expected.begin() + 8, Report("PASSED"));
    EXPECT_TRUE(InOrder(log, expected));
    EXPECT_EQ(log.find("ERROR at test number"), std::string::npos) << log;
    // The entries of a fresh file; the module's last load rewrites it, which turns their order round.
    EXPECT_EQ(SortedLines(SaveFile("save_data.ini").value_or("(none)")), SortedLines(kFreshFile));
    EXPECT_FALSE(SaveFile("_BACKUP"));
}

TEST_F(SelfTestProgram, ThePlayersSaveFileSurvivesTheStart) {
    WriteSaveFile("save_data.ini", kProgress);
    const std::string log = Start();
    EXPECT_TRUE(InOrder(log, {Report("PASSED"), "Results: ALL TESTS HAVE PASSED.\n"}));
    const std::string saved = SaveFile("save_data.ini").value_or("(none)");
    for (const char* entry :
         {"Version=\"beta2\"\r\n", "status=\"110000\"\r\n", "LandUnlocked=\"1010000\"\r\n",
          "LandRead=\"1000000\"\r\n", "PalacesUnlocked=\"000011\"\r\n"})
        EXPECT_NE(saved.find(entry), std::string::npos) << entry << "\n" << saved;
    EXPECT_FALSE(SaveFile("_BACKUP"));
}

// A start cut short while the Save System module ran left the player's save as "_BACKUP".
TEST_F(SelfTestProgram, AStartCutShortIsMendedByTheNext) {
    WriteSaveFile("_BACKUP", kProgress);
    WriteSaveFile("save_data.ini", kFreshFile);
    const std::string log = Start();
    EXPECT_TRUE(
        InOrder(log, {"ERROR at test number 9 from module \"Save System\": Context: expression should "
                      "be false.\n",
                      Report("NOT PASSED"), "Assertations: 35\n", "Successes: 34\n", "Errors: 1\n",
                      "Results: SOME TESTS FAILURES.\n"}));
    EXPECT_NE(SaveFile("save_data.ini").value_or("").find("status=\"110000\"\r\n"), std::string::npos);
    EXPECT_FALSE(SaveFile("_BACKUP"));
}

TEST_F(SelfTestProgram, AForeignBackupLeavesTheCurrentSaveUnderANameOfItsOwn) {
    WriteSaveFile("_BACKUP", "[Misc]\r\nVersion=\"beta1\"\r\n");
    WriteSaveFile("save_data.ini", kProgress);
    const std::string log = Start();
    EXPECT_TRUE(InOrder(log, {"A \"_BACKUP\" file was already there: the current save file is kept as "
                              "\"save_data_kept_1.ini\".\n"}));
    // The start-up's own load has rewritten the file before the module runs: the entries are the ones.
    const std::string kept = SaveFile("save_data_kept_1.ini").value_or("(none)");
    for (const std::string& line : SortedLines(kProgress))
        EXPECT_NE(kept.find(line), std::string::npos) << line << kept;
    EXPECT_FALSE(SaveFile("_BACKUP"));
}

// Starts each after one cut short while the module worked: the module's own test file is never kept,
// and the same save file found at five starts is kept once.
TEST_F(SelfTestProgram, StartsCutShortAgainAndAgainKeepOneCopyOfTheSameSave) {
    const auto keptCopies = [&] {
        std::vector<std::string> copies;
        for (const auto& entry : std::filesystem::directory_iterator(SaveArea()))
            if (entry.path().filename().string().rfind("save_data_kept_", 0) == 0)
                copies.push_back(entry.path().filename().string());
        return copies;
    };
    const std::string landPage = "[Library]\r\nLandUnlocked=\"1000000\"\r\nLandRead=\"1000000\"\r\n";
    // The test file as the module leaves it before and after it marks a page.
    for (const std::string& left : {kFreshFile, kFreshFile + landPage}) {
        WriteSaveFile("_BACKUP", kProgress);
        WriteSaveFile("save_data.ini", left);
        Start();
        EXPECT_FALSE(SaveFile("_BACKUP"));
    }
    EXPECT_TRUE(keptCopies().empty());

    for (int start = 0; start < 5; ++start) {
        WriteSaveFile("_BACKUP", "[Misc]\r\nVersion=\"beta1\"\r\n");
        WriteSaveFile("save_data.ini", kProgress);
        Start();
    }
    EXPECT_EQ(keptCopies(), std::vector<std::string>{"save_data_kept_1.ini"});
}

// The whole start as the debug log tells it and the save area it leaves, byte for byte: the module works
// on its test file without the player's file being moved aside or rewritten more than the loads do. Each
// load rewrites the file, which turns the order of its sections and entries round.
TEST_F(SelfTestProgram, TheStartLeavesTheLogAndTheSaveAreaByteForByte) {
    const std::string display = "src/brisella/Interfaces:21: Changing scale to 2x.\nSwitching to 540p.\n"
                                "src/brisella/Interfaces:15: Switching fullscreen value to 0\n";
    const std::string suite =
        "Running the test suite. A total of 4 test modules were passed to the suite.\n"
        "Modules being tested:\n1. Init\n2. New Game\n3. Release Mode\n4. Save System\n" +
        display +
        "Testing the save system's initial state.\n"
        "Testing the save system's save and load functions.\n" +
        display + display + Report("PASSED") + "Assertations: 35\nSuccesses: 35\n" +
        "Errors: 0\nResults: ALL TESTS HAVE PASSED.\n";
    const std::string config = "[Config]\r\nScale=\"1.000000\"\r\nMusic Volume=\"100.000000\"\r\n"
                               "Fullscreen Mode=\"0.000000\"\r\n[Misc]\r\nVersion=\"beta2\"\r\n";
    struct Case {
        const char* what;
        std::optional<std::string> saved; // the save file before the start
        std::string after;
    } cases[] = {
        {"a first start", std::nullopt, config},
        {"a player's save", kProgress,
         config + "[Unlocked Courses]\r\nstatus=\"110000\"\r\n[Library]\r\nLandUnlocked=\"1010000\"\r\n"
                  "LandRead=\"1000000\"\r\nPalacesUnlocked=\"000011\"\r\n"},
    };
    for (const Case& test : cases) {
        std::filesystem::remove_all(SaveArea());
        if (test.saved) WriteSaveFile("save_data.ini", *test.saved);
        const std::string log = Start();
        const size_t from = log.find("Running the test suite.");
        ASSERT_NE(from, std::string::npos) << test.what << "\n" << log;
        EXPECT_EQ(log.substr(from, suite.size()), suite) << test.what;
        EXPECT_EQ(SaveFile("save_data.ini").value_or("(none)"), test.after) << test.what;
        std::vector<std::string> files;
        for (const auto& entry : std::filesystem::directory_iterator(SaveArea()))
            files.push_back(entry.path().filename().string());
        std::sort(files.begin(), files.end());
        EXPECT_EQ(files, (std::vector<std::string>{"save_data.ini", "sheet.png"})) << test.what;
    }
}

} // namespace
