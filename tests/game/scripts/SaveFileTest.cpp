// The save file on the shipped game: loading every kind of stored file into the globals, the writers,
// and the digit-string converters. Files are compared byte for byte.
#include "tests/support/GameSession.h"

namespace {

// The file a first start leaves: the version and the three settings, nothing else.
const std::string kFreshFile = "[Misc]\r\n"
                               "Version=\"beta2\"\r\n"
                               "[Config]\r\n"
                               "Fullscreen Mode=\"0.000000\"\r\n"
                               "Music Volume=\"100.000000\"\r\n"
                               "Scale=\"1.000000\"\r\n";

using Flags = std::vector<double>;

// One game session is started for the whole suite and shared by its tests, so the globals and the
// display keep what the last test left. Before each test just the save file and the pending debug
// lines are cleared; a test that moves the display or the volume puts it back at its end.
class SaveFile : public testing::Test {
  protected:
    static void SetUpTestSuite() { session = new GameSession; }
    static void TearDownTestSuite() {
        delete session;
        session = nullptr;
    }
    // A fatal failure here keeps the test body from running, so no test works on a session that
    // did not start. The debug lines are taken last and dropped, which lets a test count its own
    // lines from index 0.
    void SetUp() override {
        ASSERT_TRUE(session->Ready());
        session->RemoveSaveFile("save_data.ini");
        session->TakeDebugLines();
    }

    // Loads the file `stored` (none when empty) as the game does at start-up.
    static void Load(const std::string& stored) {
        // An empty `stored` writes nothing at all, not an empty file; together with the removal in
        // SetUp that makes a first start.
        if (!stored.empty()) session->WriteSaveFile("save_data.ini", stored);
        session->Run(vel_Script_save_system_load_data);
    }
    static std::string Saved() { return session->ReadSaveFile("save_data.ini").value_or("(no file)"); }
    // Each flags global is an array of books, and each book an array of page flags: 7 pages in
    // book 0, 10 in book 1 and 6 in book 2.
    static Flags Pages(vel::Slot flags, int book) { return Numbers(vel::Global(flags)[book]); }
    static double Number(vel::Slot slot) { return vel::Global(slot).Real(); }

    static GameSession* session;
};
GameSession* SaveFile::session = nullptr;

TEST_F(SaveFile, FirstStartGivesDefaultsAndTheFreshFile) {
    Load("");
    // Round brackets matter here: Flags(6, 0) is six zeros, while Flags{6, 0} would be the two
    // numbers 6 and 0.
    EXPECT_EQ(Numbers(vel::Global(global::unlocked_courses)), Flags(6, 0));
    EXPECT_EQ(Pages(global::page_unlocked, 0), Flags(7, 0));
    EXPECT_EQ(Pages(global::page_unlocked, 1), Flags(10, 0));
    EXPECT_EQ(Pages(global::page_unlocked, 2), Flags(6, 0));
    EXPECT_EQ(Pages(global::page_read, 0), Flags(7, 0));
    EXPECT_EQ(Pages(global::page_read, 1), Flags(10, 0));
    EXPECT_EQ(Pages(global::page_read, 2), Flags(6, 0));
    EXPECT_EQ(Number(global::top_score), 0);
    EXPECT_EQ(Number(global::music_volume), 100);
    EXPECT_EQ(Number(global::fullscreen_mode), 0);
    EXPECT_EQ(Number(global::got_first_page), 0);
    EXPECT_EQ(Number(global::scale_mode), 1);
    EXPECT_EQ(Number(global::scale), 1);
    EXPECT_EQ(Saved(), kFreshFile);
    std::vector<std::string> lines = session->TakeDebugLines();
    // Stops the test before the two lines are indexed when fewer were printed.
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[0], "src/brisella/Interfaces:21: Changing scale to 2x.");
    EXPECT_EQ(lines[1], "Switching to 540p.");
}

// A file without a version (or with an empty one) is thrown away with its progress.
TEST_F(SaveFile, FileWithoutVersionIsReplaced) {
    // Every flag is set and the score is not zero, so any progress that survived the load would
    // differ from the defaults.
    const std::string progress = "[Unlocked Courses]\r\nstatus=\"111111\"\r\n"
                                 "[Library]\r\nLandUnlocked=\"1111111\"\r\n"
                                 "[Player Info]\r\ntop_highscore=\"900.000000\"\r\n";
    // First no [Misc] section at all, then one whose version is empty. The second round stores its
    // file over the fresh one that the first round left.
    for (const std::string& version : {std::string(), std::string("[Misc]\r\nVersion=\"\"\r\n")}) {
        Load(version + progress);
        EXPECT_EQ(Numbers(vel::Global(global::unlocked_courses)), Flags(6, 0)) << version;
        EXPECT_EQ(Pages(global::page_unlocked, 0), Flags(7, 0));
        EXPECT_EQ(Number(global::top_score), 0);
        EXPECT_EQ(Saved(), kFreshFile);
    }
}

TEST_F(SaveFile, EarlierVersionKeepsItsProgress) {
    // Another version string is enough to keep the progress: "beta1" is rewritten as "beta2", FP
    // is read into got_first_page, and the missing [Config] settings are added with their
    // defaults.
    Load("[Misc]\r\nVersion=\"beta1\"\r\nFP=\"1.000000\"\r\n"
         "[Unlocked Courses]\r\nstatus=\"101000\"\r\n"
         "[Player Info]\r\ntop_highscore=\"1200.000000\"\r\n");
    // The outer brackets keep the commas inside the braces from splitting the macro's arguments.
    EXPECT_EQ(Numbers(vel::Global(global::unlocked_courses)), (Flags{1, 0, 1, 0, 0, 0}));
    EXPECT_EQ(Number(global::top_score), 1200);
    EXPECT_EQ(Number(global::got_first_page), 1);
    // The INI facility holds sections and keys in reverse, so each rewrite turns the order round.
    EXPECT_EQ(Saved(), "[Player Info]\r\ntop_highscore=\"1200.000000\"\r\n"
                       "[Unlocked Courses]\r\nstatus=\"101000\"\r\n"
                       "[Misc]\r\nFP=\"1.000000\"\r\nVersion=\"beta2\"\r\n"
                       "[Config]\r\nFullscreen Mode=\"0.000000\"\r\nMusic Volume=\"100.000000\"\r\n"
                       "Scale=\"1.000000\"\r\n");
}

// Digit strings: any character but "1" reads as 0; a string shorter than its table is padded in memory
// (not in the file), and one longer than 64 digits is cut there.
TEST_F(SaveFile, DigitStringsArePaddedAndBounded) {
    // Two digits over the limit of 64, so the cut can be seen.
    const std::string sixty_six(66, '1');
    Load("[Misc]\r\nVersion=\"beta2\"\r\n"
         "[Unlocked Courses]\r\nstatus=\"01a1\"\r\n"
         "[Library]\r\nLandUnlocked=\"01\"\r\nCreaturesRead=\"" +
         sixty_six + "\"\r\nPalacesUnlocked=\"\"\r\n");
    // The four stored characters give 0, 1, 0, 1, and padding adds the last two zeros to reach six
    // courses.
    EXPECT_EQ(Numbers(vel::Global(global::unlocked_courses)), (Flags{0, 1, 0, 1, 0, 0}));
    EXPECT_EQ(Pages(global::page_unlocked, 0), (Flags{0, 1, 0, 0, 0, 0, 0}));
    // The table is not trimmed to its book: book 1 has ten pages, yet all 64 digits that were read
    // stay in memory.
    EXPECT_EQ(Pages(global::page_read, 1), Flags(64, 1));
    // An empty string is the shortest case of padding and gives six zeros.
    EXPECT_EQ(Pages(global::page_unlocked, 2), Flags(6, 0));
    const std::string saved = Saved();
    // Loading rewrites the file for its version and settings but leaves these strings as they were
    // stored, even the "a".
    EXPECT_NE(saved.find("status=\"01a1\"\r\n"), std::string::npos) << saved;
    EXPECT_NE(saved.find("LandUnlocked=\"01\"\r\n"), std::string::npos) << saved;

    // The next write of a key stores the padded flags.
    session->Run(vel_Script_save_system_unlock_page, 0, 3);
    // Page 3 of book 0 is set in the padded flags 0, 1, 0, 0, 0, 0, 0, so all seven digits are
    // written in place of the stored two.
    EXPECT_NE(Saved().find("LandUnlocked=\"0101000\"\r\n"), std::string::npos) << Saved();
}

// "Scale" holds the display mode's index; an older file's factor truncates to the same mode, and what is
// no mode at all starts in 540p.
TEST_F(SaveFile, SavedScaleSwitchesTheDisplay) {
    struct Case {
        const char* stored;
        double mode;
        double scale;
        const char* message;
    };
    // 0.5 truncates to mode 0 and 1.9 to mode 1. 7, -1 and nan name no mode and fall back to mode
    // 1.
    for (const Case& c :
         {Case{"0.000000", 0, 0.5, "Switching to 270p."}, Case{"0.500000", 0, 0.5, "Switching to 270p."},
          Case{"2.000000", 2, 2, "Switching to 1080p."}, Case{"1.900000", 1, 1, "Switching to 540p."},
          Case{"7.000000", 1, 1, "Switching to 540p."}, Case{"-1.000000", 1, 1, "Switching to 540p."},
          Case{"nan", 1, 1, "Switching to 540p."}}) {
        // Drops what the previous case printed, so that index 1 below is this load's switching
        // message.
        session->TakeDebugLines();
        Load(std::string("[Misc]\r\nVersion=\"beta2\"\r\n[Config]\r\nScale=\"") + c.stored + "\"\r\n");
        EXPECT_EQ(Number(global::scale_mode), c.mode) << c.stored;
        EXPECT_EQ(Number(global::scale), c.scale) << c.stored;
        std::vector<std::string> lines = session->TakeDebugLines();
        ASSERT_GE(lines.size(), 2u) << c.stored;
        EXPECT_EQ(lines[1], c.message) << c.stored;
        char expected[64];
        // What is written back is the mode's index, not the stored number: "1.900000" comes back
        // as "1.000000", and "7.000000" does too.
        snprintf(expected, sizeof expected, "Scale=\"%f\"\r\n", c.mode);
        EXPECT_NE(Saved().find(expected), std::string::npos) << c.stored << "\n" << Saved();
    }
    // Leaves the shared session in mode 1, the one a first start gives, for the tests that follow.
    session->Run(vel_Script_update_resolution, 1);
}

TEST_F(SaveFile, SavedFullscreenIsApplied) {
    Load("[Misc]\r\nVersion=\"beta2\"\r\n[Config]\r\nFullscreen Mode=\"1.000000\"\r\n");
    EXPECT_EQ(Number(global::fullscreen_mode), 1);
    std::vector<std::string> lines = session->TakeDebugLines();
    // Two lines come from setting the scale, as on a first start, and the third from fullscreen.
    // The count is exact, so a repeated switch would fail here.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[2], "src/brisella/Interfaces:15: Switching fullscreen value to 1");
    // The window is asked only after the game has been stepped, here and after the switch back.
    ASSERT_TRUE(session->Step(12));
    EXPECT_EQ(session->Call("window_get_fullscreen").Real(), 1);
    // Does two jobs: it checks that the signal both switches the window and stores the setting,
    // and it leaves the shared session windowed.
    session->Run(vel_Script_brisella_interfaces_signal, "Fullscreen Mode", 0);
    ASSERT_TRUE(session->Step(12));
    EXPECT_EQ(session->Call("window_get_fullscreen").Real(), 0);
    EXPECT_NE(Saved().find("Fullscreen Mode=\"0.000000\"\r\n"), std::string::npos) << Saved();
}

TEST_F(SaveFile, WritersStoreOneEntryEach) {
    Load("");
    // The arguments are the book and the page, both counted from 0: page 2 of book 1 is the third
    // digit of CreaturesUnlocked. No key of another book is written.
    session->Run(vel_Script_save_system_unlock_page, 1, 2);
    EXPECT_EQ(Pages(global::page_unlocked, 1), (Flags{0, 0, 1, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(Saved(), "[Library]\r\nCreaturesUnlocked=\"0010000000\"\r\n"
                       "[Config]\r\nScale=\"1.000000\"\r\nMusic Volume=\"100.000000\"\r\n"
                       "Fullscreen Mode=\"0.000000\"\r\n"
                       "[Misc]\r\nVersion=\"beta2\"\r\n");

    session->Run(vel_Script_save_system_read_page, 2, 5);
    // The score and config writers take no value as an argument; they store what the globals hold,
    // so the globals are set first.
    vel::Global(global::top_score) = 4500;
    session->Run(vel_Script_save_system_update_score);
    session->Run(vel_Script_save_system_save_first_page);
    vel::Global(global::music_volume) = 40;
    session->Run(vel_Script_save_system_save_config);
    // Each writer added or changed its own entry and kept the others: CreaturesUnlocked is still
    // there, PalacesRead has page 5 of book 2 as its sixth digit, and FP joined the version under
    // [Misc].
    EXPECT_EQ(Saved(), "[Player Info]\r\ntop_highscore=\"4500.000000\"\r\n"
                       "[Library]\r\nCreaturesUnlocked=\"0010000000\"\r\nPalacesRead=\"000001\"\r\n"
                       "[Config]\r\nScale=\"1.000000\"\r\nMusic Volume=\"40.000000\"\r\n"
                       "Fullscreen Mode=\"0.000000\"\r\n"
                       "[Misc]\r\nVersion=\"beta2\"\r\nFP=\"1.000000\"\r\n");
    // SetUp does not reset globals, so the default volume is put back by hand.
    vel::Global(global::music_volume) = 100;
}

// A stored "1" is one course long; the padded flags keep every course in the string written back.
TEST_F(SaveFile, UnlockingACourseWritesEveryCourse) {
    Load("[Misc]\r\nVersion=\"beta2\"\r\n[Unlocked Courses]\r\nstatus=\"1\"\r\n");
    // The course is given by name and has index 3, which turns the padded 100000 into 100100.
    session->Run(vel_Script_save_system_unlock_course, "Stay the Night");
    EXPECT_EQ(Numbers(vel::Global(global::unlocked_courses)), (Flags{1, 0, 0, 1, 0, 0}));
    EXPECT_NE(Saved().find("[Unlocked Courses]\r\nstatus=\"100100\"\r\n"), std::string::npos) << Saved();
}

TEST_F(SaveFile, ConvertersBetweenDigitsAndFlags) {
    struct Case {
        const char* digits;
        Flags flags;
        const char* back;
    };
    // Going there and back is not an identity: a character other than "1" returns as "0", so
    // "01a1" comes back as "0101" and "2 1" as "001". Nothing is padded here, since the converter
    // knows no table; an empty string gives an empty array.
    for (const Case& c : {Case{"010101", {0, 1, 0, 1, 0, 1}, "010101"}, Case{"01a1", {0, 1, 0, 1}, "0101"},
                          Case{"", {}, ""}, Case{"2 1", {0, 0, 1}, "001"}}) {
        vel::Value flags = session->Run(vel_Script_save_system_string_to_bool_array, c.digits);
        EXPECT_EQ(Numbers(flags), c.flags) << c.digits;
        vel::Value back = session->Run(vel_Script_save_system_bool_array_to_string, flags);
        // The result has to be a string even for an empty array, which gives an empty text and not
        // a missing one.
        ASSERT_NE(back.Text(), nullptr);
        EXPECT_STREQ(back.Text(), c.back);
    }
    // A number counts as set only above 0.5: 0.7 gives "1" and 0.5 itself gives "0".
    vel::Value halves = session->Run(vel_Script_pack, 0.7, 0.5);
    EXPECT_STREQ(session->Run(vel_Script_save_system_bool_array_to_string, halves).Text(), "10");
}

} // namespace
