// The "Save System" test module on the shipped game: it works on a test save file and puts the player's
// back, whatever the save area held when it started; the player's save file is never lost to it.
#include "tests/support/GameSession.h"

namespace {

using Flags = std::vector<double>;

// A player's save file with progress.
const std::string kProgress = "[Misc]\r\nVersion=\"beta2\"\r\n"
                              "[Unlocked Courses]\r\nstatus=\"101000\"\r\n"
                              "[Library]\r\nLandUnlocked=\"0110000\"\r\nLandRead=\"0100000\"\r\n"
                              "CreaturesUnlocked=\"1000000001\"\r\n"
                              "[Player Info]\r\ntop_highscore=\"3100.000000\"\r\n";

class SaveSystemModule : public GameSessionSuite {
  protected:
    void SetUp() override {
        GameSessionSuite::SetUp();
        for (const char* name : {"save_data.ini", "_BACKUP"})
            session->RemoveSaveFile(name);
        for (int copy = 1; copy <= 7; ++copy)
            session->RemoveSaveFile(Kept(copy).c_str());
    }

    // Runs the suite with the Save System module alone; its debug lines.
    static std::vector<std::string> RunModule() {
        session->TakeDebugLines();
        vel::Value module = session->Run(vel_Script_tmodules_tmsave_system_create);
        session->Run(vel_Script_kjtest_kjtest_run, session->Call("@@NewVELArray@@", module));
        return session->TakeDebugLines();
    }
    static bool Logged(const std::vector<std::string>& lines, const std::string& line) {
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }
    static std::string File(const char* name) { return session->ReadSaveFile(name).value_or("(no file)"); }
    static bool Exists(const char* name) { return session->ReadSaveFile(name).has_value(); }
    static std::string Kept(int copy) { return "save_data_kept_" + std::to_string(copy) + ".ini"; }
    // The kept copies there are, from the first.
    static std::vector<std::string> KeptCopies() {
        std::vector<std::string> copies;
        for (int copy = 1; copy <= 7; ++copy)
            if (Exists(Kept(copy).c_str())) copies.push_back(File(Kept(copy).c_str()));
        return copies;
    }
    // A start after one cut short while the module worked: the player's save is "_BACKUP" and
    // "save_data.ini" holds what the cut-short run left.
    static std::vector<std::string> RunAfterACutShortStart(const std::string& left) {
        session->WriteSaveFile("_BACKUP", kProgress);
        session->WriteSaveFile("save_data.ini", left);
        return RunModule();
    }
};

TEST_F(SaveSystemModule, WithoutASaveFileItPassesAndLeavesAFreshOne) {
    std::vector<std::string> lines = RunModule();
    const std::vector<std::string> expected = {
        "Running the test suite. A total of 1 test modules were passed to the suite.",
        "Modules being tested:",
        "1. Save System",
    };
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 3), expected);
    EXPECT_TRUE(Logged(lines, "Testing the save system's initial state."));
    EXPECT_TRUE(Logged(lines, "Testing the save system's save and load functions."));
    EXPECT_TRUE(Logged(lines, "Module \"Save System\" result: PASSED"));
    EXPECT_TRUE(Logged(lines, "Assertations: 20"));
    EXPECT_TRUE(Logged(lines, "Successes: 20"));
    EXPECT_EQ(lines.back(), "Results: ALL TESTS HAVE PASSED.");
    EXPECT_EQ(File("save_data.ini"), kFreshSaveFile);
    EXPECT_FALSE(Exists("_BACKUP"));
    EXPECT_EQ(Numbers(vel::Global(global::page_unlocked)[0]), Flags(7, 0));
}

TEST_F(SaveSystemModule, ThePlayersSaveComesBackWithItsValues) {
    session->WriteSaveFile("save_data.ini", kProgress);
    std::vector<std::string> lines = RunModule();
    EXPECT_TRUE(Logged(lines, "Module \"Save System\" result: PASSED"));
    EXPECT_FALSE(Exists("_BACKUP"));
    EXPECT_EQ(Numbers(vel::Global(global::unlocked_courses)), (Flags{1, 0, 1, 0, 0, 0}));
    EXPECT_EQ(Numbers(vel::Global(global::page_unlocked)[0]), (Flags{0, 1, 1, 0, 0, 0, 0}));
    EXPECT_EQ(Numbers(vel::Global(global::page_read)[0]), (Flags{0, 1, 0, 0, 0, 0, 0}));
    EXPECT_EQ(Numbers(vel::Global(global::page_unlocked)[1]), (Flags{1, 0, 0, 0, 0, 0, 0, 0, 0, 1}));
    EXPECT_EQ(vel::Global(global::top_score).Real(), 3100);
    const std::string saved = File("save_data.ini");
    for (const char* entry : {"status=\"101000\"\r\n", "LandUnlocked=\"0110000\"\r\n",
                              "LandRead=\"0100000\"\r\n", "CreaturesUnlocked=\"1000000001\"\r\n",
                              "top_highscore=\"3100.000000\"\r\n", "Version=\"beta2\"\r\n"})
        EXPECT_NE(saved.find(entry), std::string::npos) << entry << "\n" << saved;
}

// A run cut short left the player's save as "_BACKUP" and a test file as "save_data.ini": the next run
// fails assertion 9 and brings the player's save back.
TEST_F(SaveSystemModule, ARunCutShortIsMendedByTheNext) {
    session->WriteSaveFile("_BACKUP", kProgress);
    session->WriteSaveFile("save_data.ini", kFreshSaveFile);
    std::vector<std::string> lines = RunModule();
    EXPECT_TRUE(Logged(
        lines, "ERROR at test number 9 from module \"Save System\": Context: expression should be false."));
    EXPECT_TRUE(Logged(lines, "Module \"Save System\" result: NOT PASSED"));
    EXPECT_TRUE(Logged(lines, "Successes: 19"));
    EXPECT_TRUE(Logged(lines, "Errors: 1"));
    EXPECT_EQ(lines.back(), "Results: SOME TESTS FAILURES.");
    EXPECT_FALSE(Exists("_BACKUP"));
    EXPECT_NE(File("save_data.ini").find("status=\"101000\"\r\n"), std::string::npos);
    EXPECT_EQ(Numbers(vel::Global(global::unlocked_courses)), (Flags{1, 0, 1, 0, 0, 0}));
    EXPECT_TRUE(KeptCopies().empty()) << "the module's own test file is not kept";
}

// Starts cut short again and again keep no copy of the module's own test file, whatever stage it
// reached, one copy of the same bytes however often they are found, and only the last five copies.
TEST_F(SaveSystemModule, KeptCopiesNeitherRepeatNorPileUp) {
    const std::string landPage = "[Library]\r\nLandUnlocked=\"1000000\"\r\nLandRead=\"1000000\"\r\n";
    for (const std::string& stage : {kFreshSaveFile, kFreshSaveFile + landPage, landPage + kFreshSaveFile,
                                     std::string("[Misc]\r\nVersion=\"beta2\"\r\n")}) {
        RunAfterACutShortStart(stage);
        EXPECT_TRUE(KeptCopies().empty()) << stage;
    }

    const std::string other = "[Misc]\r\nVersion=\"beta2\"\r\n[Unlocked Courses]\r\nstatus=\"110000\"\r\n";
    for (int start = 0; start < 5; ++start) {
        const std::vector<std::string> lines = RunAfterACutShortStart(other);
        if (start > 0) {
            EXPECT_TRUE(Logged(lines,
                               "A \"_BACKUP\" file was already there: the current save file is already "
                               "kept as \"save_data_kept_1.ini\"."));
        }
    }
    EXPECT_EQ(KeptCopies(), std::vector<std::string>{other});

    std::vector<std::string> saves;
    for (int n = 2; n <= 7; ++n) {
        saves.push_back(other + "[Player Info]\r\ntop_highscore=\"" + std::to_string(n) + "00.000000\"\r\n");
        RunAfterACutShortStart(saves.back());
    }
    const std::vector<std::string> lastFive(saves.end() - 5, saves.end());
    EXPECT_EQ(KeptCopies(), lastFive) << "the oldest went, the rest moved down one";
    EXPECT_EQ(File("save_data.ini").find("status=\"101000\"\r\n") != std::string::npos, true);
}

// A "_BACKUP" of another origin takes the current save's place at the end, as the module's steps have
// it; the current save is kept first under a new name, which the console tells.
TEST_F(SaveSystemModule, AForeignBackupCannotTakeTheCurrentSaveAway) {
    const std::string older = "[Misc]\r\nVersion=\"beta1\"\r\n[Unlocked Courses]\r\nstatus=\"100000\"\r\n";
    session->WriteSaveFile("_BACKUP", older);
    session->WriteSaveFile("save_data.ini", kProgress);
    session->WriteSaveFile("save_data_kept_1.ini", "taken");
    std::vector<std::string> lines = RunModule();
    EXPECT_TRUE(Logged(lines, "A \"_BACKUP\" file was already there: the current save file is kept as "
                              "\"save_data_kept_2.ini\"."));
    EXPECT_EQ(File("save_data_kept_2.ini"), kProgress) << "the current save, byte for byte";
    EXPECT_EQ(File("save_data_kept_1.ini"), "taken");
    EXPECT_FALSE(Exists("_BACKUP"));
    EXPECT_NE(File("save_data.ini").find("status=\"100000\"\r\n"), std::string::npos);
}

} // namespace
