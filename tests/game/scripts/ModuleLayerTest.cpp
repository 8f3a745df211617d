// The module layer, the tables the global script builds and the script utilities, on the game's own
// package: started in process, run to the first frame, then read and called by name.
#include "game_assets.h"
#include "game_code.h"
#include "tests/support/PackageFixture.h"
#include "tests/support/PlayHarness.h"
#include "tests/support/QuadRecorder.h"

#include "Code/Code_Function.h"
#include "Object/QQObjectBase.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// Scripts of the game take self and other from the instance that runs them; here the global object, as
// the global script has.
CInstance* Holder() {
    return static_cast<CInstance*>(GlobalObject);
}

// Passes the global object as both self and other, so a script started here sees the same context
// as one run by the global script.
template <typename... Args> vel::Value RunScript(vel::ScriptFunction script, const Args&... args) {
    return vel::Run(Holder(), Holder(), script, args...);
}

// A built-in the game's code does not call, bound by name for the test.
template <typename... Args> vel::Value CallBuiltin(const char* name, const Args&... args) {
    // The id starts unresolved at -1 and is filled in by the lookup on each call; a name the
    // runtime does not know is reported as a test failure.
    CompiledNameReference function{name, -1};
    EXPECT_TRUE(BuiltinFunction_Find(name, &function.id)) << name;
    return vel::Call(Holder(), Holder(), function, args...);
}

vel::Value ReadGlobal(vel::Slot slot) {
    return vel::Global(slot);
}

// Counts the first row only. The class record of an instance sits in row 1, so it does not add to
// the length.
double Length(const vel::Value& array) {
    return vel::Call(Holder(), Holder(), fn::array_length_1d, array).Real();
}

// A std::string cannot be built from a null pointer, so other kinds get a text that stands out in
// a failed comparison.
std::string ValueText(const vel::Value& value) {
    return value.Text() ? value.Text() : "(not a string)";
}

// Field i of a class instance (row 0), and its class record (element [1, 0]).
vel::Value Field(vel::Value record, int i) {
    return record[i];
}
vel::Value ClassOf(vel::Value record) {
    return record(1, 0);
}

// True only when both values hold the same array. Records with equal fields are different, and two
// undefined values are not the same either.
bool Same(const vel::Value& a, const vel::Value& b) {
    return a.Kind() == VALUE_ARRAY && b.Kind() == VALUE_ARRAY && a.arr == b.arr;
}

// Starts a game of its own for each test, so a test may add courses, turn pages or replace songs
// without putting anything back. Start-up output is kept apart from the output of the test itself.
class ModuleLayer : public ::testing::Test {
  protected:
    void SetUp() override {
        game_ = std::make_unique<PlayHarness>(std::vector<std::string>{});
        ASSERT_TRUE(game_->Started()) << consoles_.error.text;
        // The first step brings the game to its first frame, so the global script has built its
        // tables before a test reads them.
        ASSERT_TRUE(game_->Step());
        startup_ = consoles_.debug.text;
        // The start-up text is moved to startup_ and cleared here, so the first TakeDebugLines of
        // a test returns only lines the test caused.
        consoles_.debug.text.clear();
        startupErrors_ = consoles_.error.text;
        consoles_.error.text.clear();
    }
    void TearDown() override { game_.reset(); }

    // The debug lines written since the last look.
    std::vector<std::string> TakeDebugLines() {
        // The lines keep their line ends, which is why the expected texts in these tests finish
        // with a newline.
        std::vector<std::string> lines = consoles_.debug.Lines("");
        consoles_.debug.text.clear();
        return lines;
    }

    // Declared before game_, so it is capturing when the game is created and is destroyed after
    // it.
    ConsoleCapture consoles_;
    std::unique_ptr<PlayHarness> game_;
    std::string startup_;
    std::string startupErrors_;
};

TEST_F(ModuleLayer, StartUpBuildsTheTablesAndTheBooks) {
    EXPECT_EQ(Length(ReadGlobal(global::g_game_courses)), 6);
    EXPECT_EQ(Length(ReadGlobal(global::g_game_bonus_courses)), 3);
    // The map holds both kinds of course under their names: 6 + 3 = 9.
    EXPECT_EQ(CallBuiltin("ds_map_size", ReadGlobal(global::g_game_course_map)).Real(), 9);
    EXPECT_EQ(CallBuiltin("ds_map_size", ReadGlobal(global::g_game_song_map)).Real(), 9);
    vel::Value names = ReadGlobal(global::g_game_song_name_list);
    ASSERT_EQ(Length(names), 9);
    EXPECT_EQ(ValueText(names[0]), "Yellow Palace Theme");
    EXPECT_EQ(ValueText(names[8]), "Snowy Cottage - Night");

    struct Book {
        vel::Slot global;
        const char* name;
        double pages;
    };
    // The page counts add up to the 23 pages mentioned below: 7 + 10 + 6.
    for (const Book& book : {Book{global::g_library_manager_lands, "Lands", 7},
                             Book{global::g_library_manager_creatures, "Creatures", 10},
                             Book{global::g_library_manager_palaces, "Palaces", 6}}) {
        EXPECT_EQ(RunScript(vel_Script_library_book_get_page_count, Global(book.global)).Real(), book.pages)
            << book.name;
        EXPECT_EQ(ValueText(RunScript(vel_Script_library_book_get_name, Global(book.global))), book.name);
    }
    // Lands is the book shown at the start, and current_book is the same array rather than a copy.
    EXPECT_TRUE(Same(ReadGlobal(global::g_library_manager_current_book),
                     ReadGlobal(global::g_library_manager_lands)));

    // Pages are counted from 0, so 1 is the second page.
    vel::Value red =
        RunScript(vel_Script_library_book_get_page, ReadGlobal(global::g_library_manager_creatures), 1);
    EXPECT_EQ(ValueText(Field(red, 0)), "Red Yousei");
    EXPECT_EQ(ValueText(Field(red, 1)).size(), 223u);
    vel::Value spooky =
        RunScript(vel_Script_library_book_get_page, ReadGlobal(global::g_library_manager_creatures), 3);
    // GameMaker's text drawing takes '#' as a line break, so this page text carries its own.
    EXPECT_NE(ValueText(Field(spooky, 1)).find('#'), std::string::npos);
    // These are the last two pages of Lands, two parts with separate titles that share one
    // picture.
    for (int page : {5, 6}) {
        vel::Value frost =
            RunScript(vel_Script_library_book_get_page, ReadGlobal(global::g_library_manager_lands), page);
        EXPECT_EQ(ValueText(Field(frost, 0)), page == 5 ? "Frost Parade: Part 1" : "Frost Parade: Part 2");
        EXPECT_EQ(Field(frost, 2).Real(), game_assets::spr_land_page6_asset);
        EXPECT_EQ(Field(frost, 3).Real(), 0);
        EXPECT_TRUE(Same(ClassOf(frost), ReadGlobal(global::mt_library_page)));
    }
    // The global script ran through, and every picture of the 23 pages exists.
    EXPECT_EQ(startupErrors_.find("ERROR"), std::string::npos) << startupErrors_;
    // Lines with this prefix are the warning a page gives when its picture is missing, so finding
    // none shows that all the names resolved.
    EXPECT_EQ(startup_.find("src/library/Page:56:"), std::string::npos) << startup_;
}

TEST_F(ModuleLayer, ClassRecordsAndPrototypes) {
    vel::Value song = ReadGlobal(global::mt_song);
    // In a class record, element [1, 0] holds a text, whereas in an instance the same place holds
    // the class record.
    EXPECT_EQ(ValueText(ClassOf(song)), "mt_ui_vorn_class");
    EXPECT_EQ(Field(song, 0).Real(), 8);
    EXPECT_EQ(ValueText(Field(song, 1)), "song");
    // An undefined entry is part of the expected layout here, so the kind is compared and no
    // number is read.
    EXPECT_EQ(Field(song, 2).Kind(), VALUE_UNDEFINED);
    EXPECT_EQ(Field(ReadGlobal(global::mt_ui_empty_option), 0).Real(), 21);

    // A prototype has the fields of its class with their starting values: some undefined, others
    // 0.
    vel::Value prototype = ReadGlobal(global::mq_song);
    ASSERT_EQ(Length(prototype), 5);
    EXPECT_EQ(Field(prototype, 0).Kind(), VALUE_UNDEFINED);
    EXPECT_EQ(Field(prototype, 2).Real(), 0);
    EXPECT_EQ(Length(ReadGlobal(global::mq_ui_multiple_values)), 7);

    // A course is an instance of its class, not of another.
    vel::Value course = RunScript(vel_Script_game_get_course, "Red Palace");
    // The comparison by identity and the == of the values must agree, since both are used to tell
    // classes apart here.
    EXPECT_TRUE(Same(ClassOf(course), ReadGlobal(global::mt_course)));
    EXPECT_TRUE(ClassOf(course) == ReadGlobal(global::mt_course));
    EXPECT_FALSE(ClassOf(course) == ReadGlobal(global::mt_song));
    // The script runs but yields undefined, so a caller gets no true or false from it.
    EXPECT_EQ(RunScript(vel_Script_course_is_unlocked, course).Kind(), VALUE_UNDEFINED);

    // The module layer's own callbacks are scripts of the game too: their globals hold their indices.
    EXPECT_EQ(ReadGlobal(global::f_ui_menu_signal).Real(), game_assets::ui_menu_signal);
    EXPECT_EQ(ReadGlobal(global::f_ui_menu_back_singal).Real(), game_assets::ui_menu_back_singal);
    EXPECT_EQ(ReadGlobal(global::f_ui_option_action).Real(), game_assets::ui_option_action);
}

TEST_F(ModuleLayer, CoursesLookedUpByNameAndPosition) {
    vel::Value red = RunScript(vel_Script_game_get_course, "Red Palace");
    EXPECT_EQ(RunScript(vel_Script_course_get_room, red).Real(), game_assets::rm_red_palace);
    EXPECT_EQ(ValueText(RunScript(vel_Script_course_get_song_name, red)), "Red Heels");
    // The name lookup covers the bonus courses too, while positions count only the main list, so a
    // course outside that list gets -1.
    EXPECT_EQ(RunScript(vel_Script_game_get_course_position, red).Real(), -1);

    // The position is cut to a whole number, not rounded: 3.9 selects entry 3.
    vel::Value night = RunScript(vel_Script_game_get_course_by_position, 3.9);
    EXPECT_EQ(ValueText(RunScript(vel_Script_course_get_name, night)), "Stay the Night");
    EXPECT_EQ(RunScript(vel_Script_game_get_course_position, night).Real(), 3);
    EXPECT_TRUE(Same(night, RunScript(vel_Script_game_get_course, "Stay the Night")));
    // The lookup needs the exact spelling, capitals included; a name that is not found gives
    // undefined.
    EXPECT_EQ(RunScript(vel_Script_game_get_course, "vadir evo vuruverev").Kind(), VALUE_UNDEFINED);
    // An undefined course is accepted and gives -1, so the result of a failed lookup can be passed
    // on directly.
    EXPECT_EQ(RunScript(vel_Script_game_get_course_position, vel::Value()).Real(), -1);

    vel::Value vadir = RunScript(vel_Script_game_get_course, "Vadir Evo Vuruverev");
    vel::Value cavern = RunScript(vel_Script_game_get_course, "Mysterious Cavern");
    struct Case {
        vel::Value course;
        const char* name;
        double equal;
    };
    // Unlike the lookup above, this comparison ignores case and the white space around the name,
    // including tabs and line breaks. It still compares the whole name, so "vadir evo" alone does
    // not match.
    for (const Case& c :
         {Case{vadir, "  vadir evo vuruverev\t", 1}, Case{cavern, "  vadir evo vuruverev\t", 0},
          Case{vadir, "\n\rVADIR EVO VURUVEREV \v\f", 1}, Case{vadir, "vadir evo", 0}})
        EXPECT_EQ(RunScript(vel_Script_course_name_equals, c.course, c.name).Real(), c.equal) << c.name;

    // The six course names for the Blue Palace's creation code.
    vel::Value courses = ReadGlobal(global::courses);
    ASSERT_EQ(Length(courses), 6);
    EXPECT_EQ(ValueText(courses[0]), "Vadir Evo Vuruverev");
    EXPECT_EQ(ValueText(courses[4]), "The Fragrance of Black Coffee");
    EXPECT_EQ(ValueText(courses[5]), "Frost Parade");
}

// Run again, the course data appends new records and replaces the map entries; positions keep the first.
TEST_F(ModuleLayer, CourseDataRunAgainAppendsAndReplaces) {
    // Kept from before the second run, to tell the old record from the new one of the same name.
    vel::Value first = RunScript(vel_Script_game_get_course_by_position, 0);
    RunScript(vel_Script_game_initialize_course_data);
    // Twice the start-up counts: 6 + 6 courses, 3 + 3 bonus courses and 9 + 9 song names.
    EXPECT_EQ(Length(ReadGlobal(global::g_game_courses)), 12);
    EXPECT_EQ(Length(ReadGlobal(global::g_game_bonus_courses)), 6);
    EXPECT_EQ(Length(ReadGlobal(global::g_game_song_name_list)), 18);
    EXPECT_TRUE(Same(RunScript(vel_Script_game_get_course_by_position, 0), first));
    vel::Value replaced = RunScript(vel_Script_game_get_course, "Vadir Evo Vuruverev");
    EXPECT_FALSE(Same(replaced, first));
    // The second batch begins at index 6, and its first record is the one the name now leads to.
    EXPECT_TRUE(Same(RunScript(vel_Script_game_get_course_by_position, 6), replaced));
    // The books are not part of the course data, so Lands keeps its 7 pages.
    EXPECT_EQ(
        RunScript(vel_Script_library_book_get_page_count, ReadGlobal(global::g_library_manager_lands)).Real(),
        7);
}

TEST_F(ModuleLayer, FlavorTextsAreSharedAndDrawnAtRandom) {
    vel::Value cavern = RunScript(vel_Script_game_get_course, "Mysterious Cavern");
    // The course has a single text at this point, so the random choice has one possible result.
    EXPECT_EQ(ValueText(RunScript(vel_Script_course_get_random_flavor, cavern)),
              "I should've brought a Super Repel.");
    // Taken before the second text is added. Its length of 2 afterwards shows that the script
    // appends to the course's own array and not to a copy.
    vel::Value texts = Field(cavern, 1);
    RunScript(vel_Script_course_add_flavor_text, cavern, "Another");
    EXPECT_EQ(Length(texts), 2);
    bool seen[2] = {false, false};
    // The comparison indexes the array: false marks the original text in seen[0], true marks
    // "Another" in seen[1]. With equal odds, the chance that 200 draws miss one of them is 2 in
    // 2^200.
    for (int i = 0; i < 200; ++i)
        seen[ValueText(RunScript(vel_Script_course_get_random_flavor, cavern)) == "Another"] = true;
    EXPECT_TRUE(seen[0] && seen[1]);

    // An empty list of texts gives an empty string, and a room name that does not exist gives -1.
    vel::Value bare =
        RunScript(vel_Script_course_create, "Bare", CallBuiltin("array_create", 0), "nope", "Culvert");
    EXPECT_EQ(ValueText(RunScript(vel_Script_course_get_random_flavor, bare)), "");
    EXPECT_EQ(RunScript(vel_Script_course_get_room, bare).Real(), -1);

    vel::Value old = RunScript(vel_Script_old_course_create, 1, 2, 3, 4, 5, 6, 7, 8);
    // The eight arguments fill entries 0 to 7; the ninth entry starts at 0.
    ASSERT_EQ(Length(old), 9);
    EXPECT_EQ(Field(old, 7).Real(), 8);
    EXPECT_EQ(Field(old, 8).Real(), 0);
}

TEST_F(ModuleLayer, SongsFallBackToTheFirstWithAWarning) {
    vel::Value first =
        CallBuiltin("ds_map_find_value", ReadGlobal(global::g_game_song_map), "Yellow Palace Theme");
    struct Case {
        vel::Value name;
        const char* warning;
    };
    // Both names are unknown. The number 3 is not a string, so the warning shows it as an empty
    // name, but the fallback is the same.
    for (const Case& c :
         {Case{"nope", "src/brisella/Game:52: Warning: unknown song \"nope\". Returning the first "
                       "song added instead.\n"},
          Case{3, "src/brisella/Game:52: Warning: unknown song \"\". Returning the first song "
                  "added instead.\n"}}) {
        EXPECT_TRUE(Same(RunScript(vel_Script_game_get_song, c.name), first));
        EXPECT_EQ(TakeDebugLines(), std::vector<std::string>{c.warning});
    }
    // No debug lines are taken between this lookup and the check below, so that check also shows
    // that the Blue Palace really uses the first song and did not get it through the fallback.
    vel::Value blue = RunScript(vel_Script_game_get_course, "Blue Palace");
    EXPECT_TRUE(Same(RunScript(vel_Script_course_get_course_song, blue), first));
    vel::Value culvert = RunScript(vel_Script_game_get_song, "Culvert");
    EXPECT_TRUE(TakeDebugLines().empty());
    EXPECT_EQ(ValueText(RunScript(vel_Script_song_get_name, culvert)), "Culvert");
    EXPECT_EQ(RunScript(vel_Script_song_get_perfect_loop, culvert).Real(), 1);
    EXPECT_EQ(RunScript(vel_Script_song_get_loop_start, culvert).Real(), 0);
    EXPECT_EQ(RunScript(vel_Script_song_get_asset, culvert).Real(), game_assets::song_course2);

    struct Loop {
        vel::Value perfect;
        int given; // loop points passed
        uint32_t kind;
        double start, end;
    };
    // Loop points count only for a song without a perfect loop: with 0 they are stored as 2.5 and
    // 30, with 1 both become 0. With 0 and no points given they stay undefined.
    for (const Loop& l :
         {Loop{0, 2, VALUE_REAL, 2.5, 30}, Loop{1, 2, VALUE_REAL, 0, 0}, Loop{0, 0, VALUE_UNDEFINED, 0, 0}}) {
        vel::Value song = l.given ? RunScript(vel_Script_song_create, "S", "song_course2", l.perfect, 2.5, 30)
                                  : RunScript(vel_Script_song_create, "S", "song_course2", l.perfect);
        EXPECT_EQ(Field(song, 2).Kind(), l.kind);
        // An undefined loop point has no number to compare, so its kind above is the whole check.
        if (l.kind == VALUE_REAL) {
            EXPECT_EQ(Field(song, 2).Real(), l.start);
            EXPECT_EQ(Field(song, 3).Real(), l.end);
        }
    }

    // A second song of a name replaces the first in the map; the name list holds the name twice.
    vel::Value again = RunScript(vel_Script_song_create, "Culvert", "song_red_heels");
    RunScript(vel_Script_game_add_song, again);
    EXPECT_TRUE(Same(RunScript(vel_Script_game_get_song, "Culvert"), again));
    // The nine names from start-up and the repeated one; adding does not look for duplicates.
    EXPECT_EQ(Length(ReadGlobal(global::g_game_song_name_list)), 10);
}

TEST_F(ModuleLayer, LibraryPagesBooksAndTheManager) {
    vel::Value lands = ReadGlobal(global::g_library_manager_lands);
    vel::Value last = RunScript(vel_Script_library_book_get_page, lands, 6);
    // 7 is one past the last index and -1 lies before the first. Both give the last page, so a
    // negative number does not lead to page 0.
    for (int n : {7, -1}) {
        EXPECT_TRUE(Same(RunScript(vel_Script_library_book_get_page, lands, n), last)) << n;
        EXPECT_EQ(TakeDebugLines(),
                  std::vector<std::string>{"src/library/Book:40: Warning: trying to get a page "
                                           "that does not exist. Getting last page instead.\n"});
    }

    vel::Value page = RunScript(vel_Script_library_page_create, "T", "text", "nope");
    EXPECT_EQ(TakeDebugLines(),
              std::vector<std::string>{"src/library/Page:56: Warning: asset for page with title "
                                       "\"T\" not found. Using placeholder instead.\n"});
    // A page with an unknown picture name is still created and can be drawn with the placeholder.
    EXPECT_EQ(RunScript(vel_Script_library_page_get_asset, page).Real(), game_assets::spr_1up_mushroom);
    // A picture that exists gives no warning, which shows that the line above depends on the name.
    RunScript(vel_Script_library_page_create, "U", "text", "spr_land_page1_asset");
    EXPECT_TRUE(TakeDebugLines().empty());

    // Turning pages stays within the book and shows through every holder of it.
    vel::Value palaces = ReadGlobal(global::g_library_manager_palaces);
    EXPECT_TRUE(Same(RunScript(vel_Script_library_manager_choose_book_to_view, 2), palaces));
    // Eight turns on a book of six pages: the page number stops at 5, the last index, and does not
    // wrap. The book is fetched through the manager but read through the global, so both must hold
    // the same record.
    for (int i = 0; i < 8; ++i)
        RunScript(vel_Script_library_book_go_right, RunScript(vel_Script_library_manager_get_current_book));
    EXPECT_EQ(Field(ReadGlobal(global::g_library_manager_palaces), 2).Real(), 5);
    for (int i = 0; i < 8; ++i)
        RunScript(vel_Script_library_book_go_left, palaces);
    EXPECT_EQ(Field(palaces, 2).Real(), 0);

    // Book 3 does not exist: the warning is written and the current book stays Palaces, while the
    // stored number becomes 3.
    RunScript(vel_Script_library_manager_choose_book_to_view, 3);
    EXPECT_EQ(TakeDebugLines(), std::vector<std::string>{"Warning: unknown book selected.\n"});
    EXPECT_TRUE(Same(ReadGlobal(global::g_library_manager_current_book), palaces));
    EXPECT_EQ(ReadGlobal(global::g_library_manager_current_book_number).Real(), 3);
    // The number is cut, not rounded: 1.7 selects book 1, Creatures, where rounding would give
    // Palaces.
    RunScript(vel_Script_library_manager_choose_book_to_view, 1.7);
    EXPECT_TRUE(Same(ReadGlobal(global::g_library_manager_current_book),
                     ReadGlobal(global::g_library_manager_creatures)));

    vel::Value all = RunScript(vel_Script_library_manager_get_all_books);
    // Each call returns a new list, but its entries are the shared books, so a change to a book
    // seen through the list reaches the book itself.
    EXPECT_FALSE(Same(all, RunScript(vel_Script_library_manager_get_all_books)));
    EXPECT_TRUE(Same(all[0], lands));
}

TEST_F(ModuleLayer, ApproachPackGetAndSet) {
    struct Case {
        double value, target, step, expected;
    };
    // A step never goes past the target: 3 + 4 = 7, 8 + 4 would be 12 and stops at 10, 10 - 4 = 6,
    // and a value already at its target stays.
    for (const Case& c : {Case{3, 10, 4, 7}, Case{8, 10, 4, 10}, Case{10, 3, 4, 6}, Case{5, 5, 2, 5}})
        EXPECT_EQ(RunScript(vel_Script_approach, c.value, c.target, c.step).Real(), c.expected) << c.value;

    vel::Value packed = RunScript(vel_Script_pack, 1, "a", 2);
    ASSERT_EQ(Length(packed), 3);
    EXPECT_EQ(ValueText(packed[1]), "a");
    EXPECT_EQ(Field(packed, 2).Real(), 2);
    // Without arguments the result is an array of length 0, not undefined, so callers can take its
    // length.
    vel::Value empty = RunScript(vel_Script_pack);
    EXPECT_EQ(empty.Kind(), VALUE_ARRAY);
    EXPECT_EQ(Length(empty), 0);

    vel::Value map = CallBuiltin("ds_map_create");
    vel::Value list = RunScript(vel_Script_pack, 10, 20, 30);
    CallBuiltin("ds_map_set", map, "list", list);
    // The arguments after the container form a path: the key "list" leads to the array, then index
    // 1 to the value 20.
    EXPECT_EQ(RunScript(vel_Script_get, map, "list", 1).Real(), 20);
    // The last argument is the value and those before it are the path.
    RunScript(vel_Script_set, map, "list", 1, 99);
    EXPECT_EQ(RunScript(vel_Script_get, map, "list", 1).Real(), 99);
    // The map refers to the same array as the local variable, so the write through the map shows
    // here as well.
    EXPECT_EQ(Field(list, 1).Real(), 99);
    RunScript(vel_Script_set, map, "name", "x");
    EXPECT_EQ(ValueText(RunScript(vel_Script_get, map, "name")), "x");
    // With no path the container itself comes back, not a copy.
    EXPECT_TRUE(Same(RunScript(vel_Script_get, list), list));
}

TEST_F(ModuleLayer, StringsSplitAndTrace) {
    struct Split {
        const char* text;
        std::vector<std::string> pieces;
    };
    // Empty pieces are kept: two separators in a row give an empty text between them, and a lone
    // separator gives two. A text without the separator comes back as one piece.
    for (const Split& s :
         {Split{"a,b,,c", {"a", "b", "", "c"}}, Split{"abc", {"abc"}}, Split{",", {"", ""}}}) {
        vel::Value pieces = RunScript(vel_Script_string_split, s.text, ",");
        std::vector<std::string> got;
        for (int i = 0; i < Length(pieces); ++i)
            got.push_back(ValueText(pieces[i]));
        EXPECT_EQ(got, s.pieces) << s.text;
    }

    struct Trace {
        vel::Value first;
        const char* line;
    };
    // The script returns the joined text without a line end, while the debug output has one.
    for (const Trace& t : {Trace{"p", "p x 3"}, Trace{5, "5 x 3"}}) {
        EXPECT_EQ(ValueText(RunScript(vel_Script_trace, t.first, "x", 3)), t.line);
        EXPECT_EQ(TakeDebugLines(), std::vector<std::string>{std::string(t.line) + "\n"});
    }
    // The number first is no error.
    EXPECT_TRUE(consoles_.error.text.empty()) << consoles_.error.text;
}

// Every glyph of the sprite font, and the space it adds, advances 20 pixels.
TEST_F(ModuleLayer, WordWrapMeasuresWithTheCurrentFont) {
    std::string map;
    // The font's characters in the order of its sprite frames: 33 to 126 without the lower-case
    // letters 97 to 122. A character missing here would shift the ones after it onto the wrong
    // frames.
    for (int c = 33; c <= 126; ++c)
        if (c < 97 || c > 122) map += char(c);
    vel::Value font = CallBuiltin("font_add_sprite_ext", game_assets::spr_font, map.c_str(), 0, 0);
    CallBuiltin("draw_set_font", font);
    struct Case {
        const char* text;
        double width;
        double breakLongWords;
        const char* wrapped;
    };
    // With 20 pixels a glyph, "AAA BBB" measures 140 and exceeds 100, so the line breaks after the
    // space, which stays at its end. At 60 three glyphs fit, which gives ABC, DEF and GH; without
    // breaking long words the text stays whole although it is 160 wide.
    for (const Case& c : {Case{"AAA BBB CCC", 100, 0, "AAA #BBB #CCC"}, Case{"ABCDEFGH", 60, 1, "ABC#DEF#GH"},
                          Case{"ABCDEFGH", 60, 0, "ABCDEFGH"}})
        EXPECT_EQ(
            ValueText(RunScript(vel_Script_string_wordwrap_width, c.text, c.width, 0, c.breakLongWords)),
            c.wrapped)
            << c.text;
    // The third argument is the break text; the 0 passed above stands for the default, "#".
    EXPECT_EQ(ValueText(RunScript(vel_Script_string_wordwrap_width, "AAA BBB", 100, "|", 0)), "AAA |BBB");
}

// The sprite font of the game's texts (20 px a glyph), set as the drawing font.
void UseTheSpriteFont() {
    std::string map;
    for (int c = 33; c <= 126; ++c)
        if (c < 97 || c > 122) map += char(c);
    CallBuiltin("draw_set_font",
                CallBuiltin("font_add_sprite_ext", game_assets::spr_font, map.c_str(), 0, 0));
}

// Where each glyph is drawn and in which colour (0xRRGGBB); a blank draws none. Glyphs are trimmed to
// their pixels, so places are compared glyph by glyph.
struct Glyph {
    float left, top;
    uint32_t colour;
};
// Takes each recorded quad as one glyph, so nothing else may be drawn while the recorder is
// active. The mask drops the alpha byte and keeps the colour of the first corner.
std::vector<Glyph> Glyphs(const QuadRecorder& recorder) {
    std::vector<Glyph> glyphs;
    for (const QuadRecorder::Event& quad : recorder.Quads())
        glyphs.push_back({quad.Left(), quad.Top(), quad.vertices[0].colour & 0xFFFFFFu});
    return glyphs;
}
// A width or limit of -1 means no wrapping and no limit.
std::vector<Glyph> DrawSpecial(const char* text, double width, double limit = -1) {
    QuadRecorder recorder;
    RunScript(vel_Script_draw_text_special, 100, 50, text, width, 16777215, limit); // c_white
    return Glyphs(recorder);
}

// The balloons' text: colour codes, the character limit and the wrap decided before each character.
TEST_F(ModuleLayer, SpecialTextColoursLimitsAndWrapsCharacterByCharacter) {
    UseTheSpriteFont();
    // Used below to turn a distance in pixels between glyph tops into a number of lines.
    const double line_height = CallBuiltin("string_height", "ABDCEFGHIJKLMNOPQRSTUVWXYZ").Real();
    constexpr uint32_t white = 0xFFFFFF, red = 0xFF0000;
    struct Case {
        const char* name;
        const char* text;
        double limit;
        const char* drawn;             // the characters drawn, as plain text on one line
        std::vector<uint32_t> colours; // of the glyphs, in order
    };
    // The limit counts characters of the raw text from 0, codes included: with 2, "ABCDEF" draws
    // positions 0 to 2, while "\RABCD" spends two of them on the code and draws only A. The
    // character after a code is drawn without looking for another code, so the second of two codes
    // appears as text in the first one's colour.
    for (const Case& c :
         {Case{"the word between R and N",
               "AB \\RCD\\N EF",
               -1,
               "AB CD EF",
               {white, white, red, red, white, white}},
          Case{"a limit of 2 draws three", "ABCDEF", 2, "ABC", {white, white, white}},
          Case{"a code and its character take one pass", "\\RABCD", 2, "A", {red}},
          Case{"the second of two codes is text", "\\R\\GAB", -1, "\\GAB", {red, red, red, red}}}) {
        SCOPED_TRACE(c.name);
        QuadRecorder plain;
        // Plain text drawn at the same point gives the expected places, so a code must take up no
        // width, while the spaces around it still do.
        CallBuiltin("draw_text", 100, 50, c.drawn);
        // Read before the special text is drawn, so the list holds only the plain glyphs.
        const std::vector<Glyph> expected = Glyphs(plain);
        const std::vector<Glyph> glyphs = DrawSpecial(c.text, -1, c.limit);
        ASSERT_EQ(glyphs.size(), expected.size());
        std::vector<uint32_t> colours;
        for (size_t i = 0; i < glyphs.size(); ++i) {
            colours.push_back(glyphs[i].colour);
            EXPECT_EQ(glyphs[i].left, expected[i].left) << i;
            EXPECT_EQ(glyphs[i].top, expected[i].top) << i;
        }
        EXPECT_EQ(colours, c.colours);
    }
    // A word wider than the line: each character goes to a new line until the rest fits.
    const std::vector<Glyph> one_line = DrawSpecial("ABCD", -1);
    const std::vector<Glyph> wrapped = DrawSpecial("ABCD", 50);
    ASSERT_EQ(wrapped.size(), 4u);
    ASSERT_EQ(one_line.size(), 4u);
    const std::pair<double, double> expected[] = {{1, 0}, {2, 0}, {3, 0}, {3, 1}}; // line, column
    // Glyph i stands in column i of the unwrapped text, so the shift in columns plus i gives its
    // new column, and the trimmed edges cancel out. For D the shift is -40 / 20 = -2, and -2 + 3 =
    // 1.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(std::make_pair(double(wrapped[i].top - one_line[i].top) / line_height,
                                 double(wrapped[i].left - one_line[i].left) / 20 + i),
                  expected[i])
            << i;
}

// The outline: four copies one pixel away in the outline colour, the text over them, and the draw
// colour left as it was.
TEST_F(ModuleLayer, OutlinedTextDrawsFourCopiesAroundItAndKeepsTheDrawColour) {
    UseTheSpriteFont();
    // A colour that is neither the text's nor the outline's, so the last check can tell whether
    // the script restored it.
    CallBuiltin("draw_set_colour", 32768); // c_green
    QuadRecorder recorder;
    RunScript(vel_Script_draw_text_outlined, 100, 50, "A", 16777215, 0);
    const std::vector<QuadRecorder::Event> quads = recorder.Quads();
    ASSERT_EQ(quads.size(), 5u);
    // The text comes last because later quads cover earlier ones; drawn first, it would lie under
    // the outline.
    const QuadRecorder::Event& text = quads[4];
    EXPECT_EQ(text.vertices[0].colour & 0xFFFFFFu, 0xFFFFFFu);
    // In drawing order: left, right, up and down, as y grows downwards.
    const float offsets[4][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(quads[i].vertices[0].colour & 0xFFFFFFu, 0u) << i;
        EXPECT_EQ(quads[i].Left() - text.Left(), offsets[i][0]) << i;
        EXPECT_EQ(quads[i].Top() - text.Top(), offsets[i][1]) << i;
    }
    EXPECT_EQ(CallBuiltin("draw_get_colour").Real(), 32768);
}

TEST_F(ModuleLayer, CreationArgumentsLastOnlyThroughTheCreation) {
    // The first call returns the id of the new transition instance. While that one exists, a
    // second call creates nothing and returns 0, which keeps the count at 1.
    vel::Value fade = RunScript(vel_Script_fade_to_room, game_assets::rm_game_over);
    EXPECT_GT(fade.Real(), 0);
    EXPECT_EQ(RunScript(vel_Script_fade_to_room, game_assets::rm_game_over).Real(), 0);
    EXPECT_EQ(CallBuiltin("instance_number", game_assets::obj_fade_transition).Real(), 1);
    // The creation arguments travel through these two globals, and both are undefined again
    // afterwards, so the next instance created cannot pick up old arguments.
    EXPECT_EQ(ReadGlobal(global::g_ct_argument).Kind(), VALUE_UNDEFINED);
    EXPECT_EQ(ReadGlobal(global::g_ct_count).Kind(), VALUE_UNDEFINED);
}

} // namespace
