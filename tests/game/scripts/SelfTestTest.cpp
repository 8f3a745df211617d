// The game's test framework and its test modules, on the game's own package: started in process, run to
// the first frame, then called by name with globals set for each case; the report is read back from
// the debug console.
#include "tests/support/GameSession.h"

#include <algorithm>

namespace {

// Builds an array in the game's runtime from the given elements, with the global object as both
// self and other of the call. Without elements it gives an empty array, which is how an empty
// module list is made.
template <typename... Args> vel::Value Literal(const Args&... elements) {
    CInstance* global = static_cast<CInstance*>(GlobalObject);
    return vel::Call(global, global, fn::NewVELArray, elements...);
}

// A module record as the creating scripts make it: its name and the index of its run-tests script.
vel::Value Module(const vel::Value& name, const vel::Value& runTests) {
    return Literal(name, runTests);
}

double Counter(vel::Slot counter) {
    return vel::Global(counter).Real();
}

// Runs the framework's scripts in the suite's session and reads the outcome from the debug console
// and the g_kjtest counters. Globals outlive a test, so each test first sets the ones its modules
// look at.
class SelfTest : public GameSessionSuite {
  protected:
    template <typename... Args> static vel::Value RunScript(vel::ScriptFunction script, const Args&... args) {
        return session->Run(script, args...);
    }

    // The debug console's messages since the last look, each with its line feed.
    static std::vector<std::string> TakeMessages() {
        std::vector<std::string> lines = session->consoles.debug.Lines("");
        // Emptied after reading, so the next call gives only what was printed since.
        session->consoles.debug.text.clear();
        return lines;
    }

    // The state of a new game that the "New Game" module checks; `wrong` lists the assertions (1 to
    // 12) whose global is set to fail.
    void SetNewGame(const std::vector<int>& wrong = {}) {
        // Assertions are numbered from 1, in the order the module makes them, which is the number
        // its error lines show.
        auto fails = [&](int assertion) {
            return std::find(wrong.begin(), wrong.end(), assertion) != wrong.end();
        };
        // All twelve globals are written on every call, the right ones too, so nothing an earlier
        // case set wrong can linger. The passing state is level 1, five lives and zero for the
        // rest.
        vel::Global(global::diamonds) = fails(1) ? 3 : 0;
        vel::Global(global::level) = fails(2) ? 2 : 1;
        vel::Global(global::exp_count) = fails(3) ? 10 : 0;
        vel::Global(global::live_count) = fails(4) ? 4 : 5;
        vel::Global(global::checkpoint) = fails(5) ? 1 : 0;
        vel::Global(global::game_over) = fails(6) ? 1 : 0;
        vel::Global(global::night) = fails(7) ? 1 : 0;
        vel::Global(global::__cutscene) = fails(8) ? 1 : 0;
        // Assertions 9 to 12 look at the four elements of this one array, so it is rebuilt whole;
        // a true element is the failing one.
        vel::Global(global::switch_enabled) = Literal(fails(9), fails(10), fails(11), fails(12));
    }

    // Runs the suite with the modules and gives its messages.
    template <typename... Modules> std::vector<std::string> RunSuite(const Modules&... modules) {
        // Drops older messages, so index 0 of the result is the suite's opening line and tests can
        // rely on fixed positions.
        session->consoles.debug.text.clear();
        RunScript(vel_Script_kjtest_kjtest_run, Literal(modules...));
        return TakeMessages();
    }

    vel::Value NewGameModule() { return RunScript(vel_Script_tmodules_tmnew_game_create); }
};

TEST_F(SelfTest, AnEmptyModuleListReportsNothingAndPasses) {
    // No success is needed for a pass: with zero assertions the verdict follows the zero errors
    // and is not "BIG FAILURE".
    EXPECT_EQ(RunSuite(), (std::vector<std::string>{
                              "Running the test suite. A total of 0 test modules were passed to the suite.\n",
                              "Modules being tested:\n",
                              "\n",
                              "Assertations: 0\n",
                              "Successes: 0\n",
                              "Errors: 0\n",
                              "Results: ALL TESTS HAVE PASSED.\n",
                          }));
}

TEST_F(SelfTest, TheNewGameEntryRunsOneModuleOfTwelveAssertions) {
    SetNewGame();
    session->consoles.debug.text.clear();
    // This entry script builds its own module list, so it cannot go through RunSuite; the console
    // is cleared and read by hand around it.
    RunScript(vel_Script_game_run_new_game_tests);
    EXPECT_EQ(TakeMessages(),
              (std::vector<std::string>{
                  "Running the test suite. A total of 1 test modules were passed to the suite.\n",
                  "Modules being tested:\n",
                  "1. New Game\n",
                  "Module \"New Game\" result: PASSED\n",
                  "\n",
                  "Assertations: 12\n",
                  "Successes: 12\n",
                  "Errors: 0\n",
                  "Results: ALL TESTS HAVE PASSED.\n",
              }));
    // The globals keep what the last module left.
    EXPECT_EQ(Counter(global::g_kjtest_kjtest_test_count), 12);
    EXPECT_EQ(Counter(global::g_kjtest_kjtest_successes), 12);
    EXPECT_EQ(Counter(global::g_kjtest_kjtest_errors), 0);
    EXPECT_EQ(vel::Global(global::g_kjtest_kjtest_current_module)[0].Text(), std::string("New Game"));
}

TEST_F(SelfTest, TheVerdictFollowsTheShareOfFailures) {
    const std::vector<int> all = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    // A single success is the boundary case: it lifts the verdict from "BIG FAILURE" to "SOME
    // TESTS FAILURES", though the module is still "NOT PASSED".
    const std::vector<int> allButFirst = {2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    struct Case {
        std::vector<int> wrong;
        const char* successes;
        const char* errors;
        const char* result;
        const char* verdict;
    } cases[] = {
        {all, "Successes: 0\n", "Errors: 12\n", "NOT PASSED", "Results: BIG FAILURE.\n"},
        {allButFirst, "Successes: 1\n", "Errors: 11\n", "NOT PASSED", "Results: SOME TESTS FAILURES.\n"},
        {{}, "Successes: 12\n", "Errors: 0\n", "PASSED", "Results: ALL TESTS HAVE PASSED.\n"},
    };
    for (const Case& c : cases) {
        SetNewGame(c.wrong);
        std::vector<std::string> messages = RunSuite(NewGameModule());
        ASSERT_GE(messages.size(), 5u);
        // Error lines come before the report and vary in number, so positions are counted from the
        // end. The last six lines are the module's result, a blank line, the three counts and the
        // verdict.
        const size_t n = messages.size();
        EXPECT_EQ(messages[n - 3], c.successes) << c.verdict;
        EXPECT_EQ(messages[n - 2], c.errors) << c.verdict;
        EXPECT_EQ(messages[n - 1], c.verdict);
        EXPECT_EQ(messages[n - 6], std::string("Module \"New Game\" result: ") + c.result + "\n");
        // Nine lines are printed when nothing fails: two opening lines, the module's name, its
        // result, a blank line, three counts and the verdict. With all twelve wrong there are 21.
        EXPECT_EQ(messages.size(), 9 + c.wrong.size()) << "one error line per failed assertion";
    }
}

// The error line numbers the failing assertion within its module and names the values by the module
// layer's text of a value.
TEST_F(SelfTest, AFailureIsNumberedWithinItsModule) {
    // Marks assertion 2 as the failing one; the next line replaces its level of 2 with 2.5 to show
    // how a fraction is written in the message.
    SetNewGame({2});
    vel::Global(global::level) = 2.5;
    // The same module runs twice, so a number that ran on across modules would show the second
    // failure as 14 and not as 2.
    std::vector<std::string> messages = RunSuite(NewGameModule(), NewGameModule());
    const std::string line =
        "ERROR at test number 2 from module \"New Game\": Context: 2.5 and 1 are not equal!\n";
    EXPECT_EQ(std::count(messages.begin(), messages.end(), line), 2);
    // With two modules the opening takes four lines, indexes 0 to 3, so the first error line is at
    // index 4.
    EXPECT_EQ(messages[4], line) << "printed while the module runs, before the report";
    EXPECT_NE(std::find(messages.begin(), messages.end(), "Assertations: 24\n"), messages.end());
    EXPECT_NE(std::find(messages.begin(), messages.end(), "Errors: 2\n"), messages.end());
}

TEST_F(SelfTest, ModulesWithoutAssertionsPassAndAreNamedAsTheyCan) {
    // A negative index stands for no script; the real indexes are checked to be 0 or more.
    const vel::Value noScript = -1;
    const vel::Value interfaceModule = vel::Global(global::f_kjtest_itest_module_run_tests);
    ASSERT_GE(interfaceModule.Real(), 0) << "ui_init found the interface module's script";
    // Three ways to make no assertion: no script, a script that asserts nothing, and an index far
    // out of range. The name 7 is not a string, so it is listed as empty text, while its module
    // still runs and passes.
    std::vector<std::string> messages =
        RunSuite(Module("Nothing", noScript), Module(7, interfaceModule), Module("Gone", 99999));
    EXPECT_EQ(messages, (std::vector<std::string>{
                            "Running the test suite. A total of 3 test modules were passed to the suite.\n",
                            "Modules being tested:\n",
                            "1. Nothing\n",
                            "2. \n",
                            "3. Gone\n",
                            "Module \"Nothing\" result: PASSED\n",
                            "Module \"\" result: PASSED\n",
                            "Module \"Gone\" result: PASSED\n",
                            "\n",
                            "Assertations: 0\n",
                            "Successes: 0\n",
                            "Errors: 0\n",
                            "Results: ALL TESTS HAVE PASSED.\n",
                        }));
    EXPECT_EQ(session->consoles.error.text, "") << "a module without a script is no error";
}

TEST_F(SelfTest, ReleaseModeAlwaysPassesWithTwoSuccesses) {
    // With one module and no errors the positions are fixed: the name is at index 2, the result at
    // 3, a blank line at 4, the assertion count at 5 and the successes at 6.
    std::vector<std::string> messages = RunSuite(RunScript(vel_Script_tmodules_tmrelease_create));
    EXPECT_EQ(messages[2], "1. Release Mode\n");
    EXPECT_EQ(messages[3], "Module \"Release Mode\" result: PASSED\n");
    EXPECT_EQ(messages[6], "Successes: 2\n");
}

// The Init module holds when the current course is the very record of the first course.
TEST_F(SelfTest, InitComparesTheCurrentCourseWithTheFirstCourse) {
    const vel::Value init = RunScript(vel_Script_tmodules_tmgame_init_create);
    vel::Global(global::current_course) = RunScript(vel_Script_game_get_course, "Vadir Evo Vuruverev");
    // Index 3 follows the two opening lines and the one module name. It is the result here, since
    // a passing module prints nothing while it runs.
    EXPECT_EQ(RunSuite(init)[3], "Module \"Init\" result: PASSED\n");
    vel::Global(global::current_course) = RunScript(vel_Script_game_get_course, "Red Palace");
    // Now index 3 is the error line, printed before the result. The module gives its own context,
    // so the text stands without the "Context:" of the default messages.
    std::vector<std::string> messages = RunSuite(init);
    EXPECT_EQ(messages[3],
              "ERROR at test number 1 from module \"Init\": First course should be Vadir Evo Vuruverev!\n");
}

// Each creating script makes a new record: its name and the script index ui_init found.
TEST_F(SelfTest, CreatingScriptsMakeNewRecords) {
    struct Case {
        vel::ScriptFunction create;
        const char* name;
        vel::Slot index;
    } cases[] = {
        {vel_Script_tmodules_tmgame_init_create, "Init", global::f_tmodules_tmgame_init_run_tests},
        {vel_Script_tmodules_tmnew_game_create, "New Game", global::f_tmodules_tmnew_game_run_tests},
        {vel_Script_tmodules_tmrelease_create, "Release Mode", global::f_tmodules_tmrelease_run_tests},
        {vel_Script_tmodules_tmsave_system_create, "Save System", global::f_tmodules_tmsave_system_run_tests},
    };
    for (const Case& c : cases) {
        vel::Value first = RunScript(c.create);
        vel::Value second = RunScript(c.create);
        EXPECT_EQ(first[0].Text(), std::string(c.name));
        // The index is read from a global filled at start-up; a value below 0 would mean that the
        // script was not found.
        EXPECT_GE(first[1].Real(), 0) << c.name;
        EXPECT_EQ(first[1].Real(), vel::Global(c.index).Real()) << c.name;
        // Compares the array pointers and not the contents, which are equal: a shared record would
        // let a change to one show in the other.
        EXPECT_NE(first.arr, second.arr) << c.name;
    }
}

// ---- assertions made directly, within a module of no script ----

class Assertions : public SelfTest {
  protected:
    // Does by hand what the suite runner does before a module: names the current module, which the
    // error lines quote, and zeroes the counters. Without it the numbers would go on from the
    // previous test.
    void SetUp() override {
        SelfTest::SetUp();
        vel::Global(global::g_kjtest_kjtest_current_module) = Module("M", -1);
        vel::Global(global::g_kjtest_kjtest_test_count) = 0;
        vel::Global(global::g_kjtest_kjtest_successes) = 0;
        vel::Global(global::g_kjtest_kjtest_errors) = 0;
    }
    // Whether the last assertion held, and the error line it printed when not.
    std::string Failure() {
        // Takes everything printed since the last call and gives just the final line, so one call
        // can cover several assertions; an empty result then means that none of them failed.
        std::vector<std::string> messages = TakeMessages();
        return messages.empty() ? "" : messages.back();
    }
};

TEST_F(Assertions, BetweenTakesBothBoundsAndRefusesBadRanges) {
    const vel::Value undefined;
    // The first two cases are bad ranges. They fail whatever the value is, even 1 between 1 and 1,
    // and their fixed messages win over the given context. For a good range both bounds count as
    // inside, and the context replaces the default message.
    struct Case {
        vel::Value value, minimum, maximum, context;
        const char* failure; // empty when it holds
    } cases[] = {
        {1, 1, 1, "unused", "Context: minimum and maximum values are the same. Used \"equals\" instead."},
        {4, 5, 3, "unused", "Context: minimum value is higher than the maximum value.."},
        {1, 1, 3, undefined, ""},
        {3, 1, 3, undefined, ""},
        {2, 1, 3, undefined, ""},
        {0.5, 1, 3, undefined, "Context: value is NOT between 1 and 3 inclusive."},
        {4, 1, 3.25, undefined, "Context: value is NOT between 1 and 3.25 inclusive."},
        {4, 1, 3, "Too many coins.", "Too many coins."},
    };
    // Kept beside the framework's own counters: every assertion raises the test count, and each
    // then counts as either a success or an error. After the third case that is 3 made, 2 failed
    // and 1 success.
    int made = 0, failed = 0;
    for (const Case& c : cases) {
        RunScript(vel_Script_kjtest_assert_is_between, c.value, c.minimum, c.maximum, c.context);
        ++made;
        // The number in the line counts passing assertions too, so the sixth case, 0.5 between 1
        // and 3, reports test number 6 though it is only the third to fail.
        const std::string expected = *c.failure ? "ERROR at test number " + std::to_string(made) +
                                                      " from module \"M\": " + c.failure + "\n"
                                                : "";
        failed += *c.failure ? 1 : 0;
        EXPECT_EQ(Failure(), expected) << c.failure;
        EXPECT_EQ(Counter(global::g_kjtest_kjtest_test_count), made);
        EXPECT_EQ(Counter(global::g_kjtest_kjtest_errors), failed);
        EXPECT_EQ(Counter(global::g_kjtest_kjtest_successes), made - failed);
    }
}

TEST_F(Assertions, EqualsComparesArraysByTheirContents) {
    // Two separate arrays with the same elements are equal here, unlike the Init module's check,
    // which asks for the very same record.
    RunScript(vel_Script_kjtest_assert_equals, Literal(1, 0, 0), Literal(1, 0, 0));
    EXPECT_EQ(Failure(), "");
    RunScript(vel_Script_kjtest_assert_equals, "a", "a");
    EXPECT_EQ(Failure(), "");
    // The shorter array matches the start of the longer one, so this fails by length alone.
    RunScript(vel_Script_kjtest_assert_equals, Literal(1, 0), Literal(1, 0, 0));
    EXPECT_NE(Failure(), "");
    // An undefined value is written as "null" in the message. It is test number 4 because the two
    // successes before it were counted as well.
    RunScript(vel_Script_kjtest_assert_equals, vel::Value(), "x");
    EXPECT_EQ(Failure(), "ERROR at test number 4 from module \"M\": Context: null and x are not equal!\n");
    EXPECT_EQ(Counter(global::g_kjtest_kjtest_successes), 2);
    EXPECT_EQ(Counter(global::g_kjtest_kjtest_errors), 2);
}

TEST_F(Assertions, TheContextReplacesTheDefaultMessageOnlyWhenItIsAString) {
    const vel::Value undefined;
    // An undefined context counts as none and brings the default message; the next call leaves the
    // argument out and gets the same treatment.
    RunScript(vel_Script_kjtest_assert_is_true, 0.5, undefined);
    EXPECT_EQ(Failure(), "ERROR at test number 1 from module \"M\": Context: expression should be true.\n");
    RunScript(vel_Script_kjtest_assert_is_false, 0.6);
    EXPECT_EQ(Failure(), "ERROR at test number 2 from module \"M\": Context: expression should be false.\n");
    // A context that is given but is no string replaces the default too, with empty text: the 5 is
    // not written out, and the line ends after the module's name.
    RunScript(vel_Script_kjtest_assert_is_true, 0, 5);
    EXPECT_EQ(Failure(), "ERROR at test number 3 from module \"M\": \n");
    RunScript(vel_Script_kjtest_assert_is_false, 1, "Lives left.");
    EXPECT_EQ(Failure(), "ERROR at test number 4 from module \"M\": Lives left.\n");
    // The two sides of the truth limit: 0.51 is true and 0.5 is still false, which is why 0.5 and
    // 0.6 failed the opposite assertions above. The one Failure() call below covers both.
    RunScript(vel_Script_kjtest_assert_is_true, 0.51);
    RunScript(vel_Script_kjtest_assert_is_false, 0.5);
    EXPECT_EQ(Failure(), "");
    EXPECT_EQ(Counter(global::g_kjtest_kjtest_successes), 2);
}

} // namespace
