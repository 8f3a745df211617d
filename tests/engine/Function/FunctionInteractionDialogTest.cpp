// The dialog, error-dialog, file-name and high-score built-ins of the interaction family, answered by the
// scripted dialogs; what each dialog was asked is read back from them.
#include "Debug/InputQuery.h"
#include "Function/Function_Interaction.h"
#include "Base/LoadSave.h"
#include "Run/Run_Command.h"
#include "Run/Run_Score.h"
#include "Runner/VellmarkM.h"
#include "Variable/Variable_Global.h"
#include "host/dialogs/Dialogs.h"
#include "tests/engine/Function/BuiltinCall.h"
#include "tests/support/AsyncEvents.h"
#include "tests/support/DebugTags.h"
#include "tests/support/InputDriver.h"
#include "tests/support/PackageFixture.h"
#include "IO/LoadSaveFOpen_Async.h"

#include <filesystem>

namespace {

using vel::Value;

// Queues one reply for a dialog that has yet to open, so call it before the built-in under test.
// With nothing queued a dialog takes its own fallback, which several tests below rely on: a
// question answers "No" and a non-fatal error is ignored.
void Answer(bool ok, const std::string& text = "", const std::string& password = "") {
    host::Dialogs_QueueAnswer({ok, text, password});
}

// Before any dialog has been asked this yields an empty request, so a failed expectation compares
// against blank fields instead of calling back() on an empty list. Read the result at once: it
// refers to the newest entry, and a further dialog or a reset of the script changes what that is.
const host::DialogRequest& LastAsked() {
    static const host::DialogRequest none;
    const auto& asked = host::Dialogs_Asked();
    return asked.empty() ? none : asked.back();
}

struct DialogBuiltins : BuiltinFamilyTest<Function_Interaction_Init> {
    // The script, the asynchronous list, the raised events and the score table all outlive a
    // single test, so each starts from empty whatever ran before.
    void SetUp() override {
        BuiltinFamilyTest::SetUp();
        host::Dialogs_ResetScript();
        Async_ClearList();
        RaisedAsyncEvents().clear();
        HighScore_Reset();
    }
    void TearDown() override {
        host::Dialogs_ResetScript();
        Async_ClearList();
        RaisedAsyncEvents().clear();
        // The score tests change the captions and the font through built-ins, and HighScore_Reset
        // is not relied on to bring them back. Without this line the test of the default texts
        // would depend on the order in which tests run.
        HighScoreDisplay = HighScoreDisplaySettings{};
        HighScore_Reset();
        BuiltinFamilyTest::TearDown();
    }
};

TEST_F(DialogBuiltins, TextEntryAnswersTheEnteredTextOrNothingAfterCancel) {
    Answer(true, "Bob");
    EXPECT_EQ(TextOf(CallBuiltin("get_string", {"Name", "Bob"})), "Bob");
    EXPECT_EQ(LastAsked().kind, host::DialogKind::InputQuery);
    EXPECT_EQ(LastAsked().text, "Name");
    EXPECT_EQ(LastAsked().defaultText, "Bob");
    Answer(false);
    // Cancelling gives an empty value that is still a string, unlike get_integer below, where
    // cancelling gives undefined.
    const Value cancelled = CallBuiltin("get_string", {"Name", "Bob"});
    EXPECT_EQ(ValueKind(&cancelled), VALUE_STRING);
    EXPECT_EQ(TextOf(cancelled), "");

    struct Case {
        bool ok;
        const char* typed;
        double expected; // NaN: the result stays undefined
    };
    // The entry is read as a leading number and the rest is dropped: "12abc" gives 12, "abc" has
    // no number and gives 0. Despite the built-in's name nothing is rounded, so " -2.5x" stays
    // -2.5, and an exponent counts, so "1e3" is 1000.
    const Case integers[] = {{true, "3", 3},   {false, "", NAN},       {true, "12abc", 12},
                             {true, "abc", 0}, {true, " -2.5x", -2.5}, {true, "1e3", 1000}};
    for (const Case& c : integers) {
        Answer(c.ok, c.typed);
        const Value result = CallBuiltin("get_integer", {"Lives", 3.0});
        // NaN equals nothing, itself included, so the marker has to be tested with isnan and the
        // kind of the result checked in place of its number.
        if (std::isnan(c.expected))
            EXPECT_EQ(ValueKind(&result), VALUE_UNDEFINED) << c.typed;
        else
            EXPECT_EQ(result.real, c.expected) << c.typed;
        // The numeric default 3.0 reaches the dialog as text without decimals.
        EXPECT_EQ(LastAsked().defaultText, "3");
    }
}

TEST_F(DialogBuiltins, ALongDefaultIsCutTo8193Bytes) {
    // Both directions are over the limit: the 9000 bytes go in as the default and come back as the
    // typed text, and each must be cut on its own.
    const std::string longText(9000, 'x');
    Answer(true, longText);
    const std::string entered = TextOf(CallBuiltin("get_string", {"p", longText.c_str()}));
    EXPECT_EQ(LastAsked().defaultText.size(), 8193u);
    EXPECT_EQ(entered.size(), 8193u);
}

TEST_F(DialogBuiltins, QuestionsTurnHashIntoALineBreak) {
    Answer(true);
    // After C++ unescaping the script text is a#b\#c. The bare hash becomes a carriage return, and
    // the one behind a backslash stays a hash and loses the backslash.
    EXPECT_EQ(CallBuiltin("show_question", {"a#b\\#c"}).real, 1);
    EXPECT_EQ(LastAsked().kind, host::DialogKind::Question);
    EXPECT_EQ(LastAsked().text, "a\rb#c");
    Answer(false);
    EXPECT_EQ(CallBuiltin("show_question", {"a"}).real, 0);
    // Nobody to answer: "No".
    EXPECT_EQ(CallBuiltin("show_question", {"a"}).real, 0);
    CallBuiltin("show_message", {"x#y"});
    EXPECT_EQ(LastAsked().kind, host::DialogKind::Message);
    EXPECT_EQ(LastAsked().text, "x\ry");
}

// ---- Asynchronous dialogs ----

TEST_F(DialogBuiltins, AsyncDialogsOpenOneAtATimeEachAfterTheEventOfThePrevious) {
    // No answers are queued here, so each message closes by its fallback. The ids must grow from
    // call to call, as they are what ties an event to its request.
    const double first = CallBuiltin("show_message_async", {"one"}).real;
    const double second = CallBuiltin("show_message_async", {"two"}).real;
    const double third = CallBuiltin("show_message_async", {"three"}).real;
    EXPECT_LT(first, second);
    EXPECT_LT(second, third);
    ASSERT_EQ(host::Dialogs_Asked().size(), 1u) << "only the oldest dialog is open";
    // The dialog already open still counts until its event has been raised, hence three and not
    // two.
    EXPECT_EQ(DialogRequest_QueueLength(), 3);
    // One phase drains the whole queue: raising the event of "one" lets "two" open, and so on.
    // That is why three events and three asked dialogs are there afterwards.
    RunAsyncPhase();
    ASSERT_EQ(RaisedAsyncEvents().size(), 3u);
    const double ids[] = {first, second, third};
    const char* texts[] = {"one", "two", "three"};
    for (size_t i = 0; i < 3; ++i) {
        const RaisedAsyncEvent& event = RaisedAsyncEvents()[i];
        EXPECT_EQ(event.subtype, ASYNC_EVENT_DIALOG);
        // The whole map is compared, so a missing key fails and so does an extra one. An
        // unanswered message still reports status 1.
        EXPECT_EQ(event.map, (std::map<std::string, std::string>{{"id", AsyncValueText(Value(ids[i]))},
                                                                 {"status", "1"}}));
        EXPECT_EQ(host::Dialogs_Asked()[i].text, texts[i]);
    }
    EXPECT_EQ(DialogRequest_QueueLength(), 0);
}

TEST_F(DialogBuiltins, AsyncAnswersBecomeTheirMaps) {
    using Map = std::map<std::string, std::string>;
    struct Case {
        const char* builtin;
        std::vector<Value> args;
        host::DialogAnswer answer;
        // The id is known only once the built-in has returned, so the loop adds it before
        // comparing.
        Map expected; // without "id"
    };
    // "result" keeps the text as typed while "value" is the number read from its start, so "12abc"
    // pairs with 12. A question has no text: yes fills both with 1, no leaves "result" empty. A
    // login reports status 4 when confirmed with a user name; confirmed without one it reports 0,
    // though the password is still passed on.
    const Case cases[] = {
        {"get_integer_async",
         {"Lives", 3.0},
         {true, "42", ""},
         {{"status", "1"}, {"result", "42"}, {"value", "42"}}},
        {"get_integer_async",
         {"Lives", 3.0},
         {false, "", ""},
         {{"status", "0"}, {"result", ""}, {"value", "0"}}},
        {"get_string_async",
         {"Name", "Bob"},
         {true, "12abc", ""},
         {{"status", "1"}, {"result", "12abc"}, {"value", "12"}}},
        {"show_question_async",
         {"Sure?"},
         {false, "", ""},
         {{"status", "0"}, {"result", ""}, {"value", "0"}}},
        {"show_question_async",
         {"Sure?"},
         {true, "", ""},
         {{"status", "1"}, {"result", "1"}, {"value", "1"}}},
        {"get_login_async",
         {"", ""},
         {true, "abc", "secret"},
         {{"status", "4"}, {"username", "abc"}, {"password", "secret"}}},
        {"get_login_async",
         {"", ""},
         {true, "", "secret"},
         {{"status", "0"}, {"username", ""}, {"password", "secret"}}},
        {"get_login_async",
         {"u", "p"},
         {false, "", ""},
         {{"status", "0"}, {"username", ""}, {"password", ""}}},
    };
    for (const Case& c : cases) {
        // Events pile up across rounds, and the check for exactly one event needs an empty list
        // each time.
        RaisedAsyncEvents().clear();
        host::Dialogs_QueueAnswer(c.answer);
        const double id = CallBuiltin(c.builtin, c.args).real;
        RunAsyncPhase();
        ASSERT_EQ(RaisedAsyncEvents().size(), 1u) << c.builtin;
        Map expected = c.expected;
        expected["id"] = AsyncValueText(Value(id));
        EXPECT_EQ(RaisedAsyncEvents()[0].subtype, ASYNC_EVENT_DIALOG);
        EXPECT_EQ(RaisedAsyncEvents()[0].map, expected) << c.builtin << " " << c.answer.text;
    }
    // The login's defaults reach the dialog.
    EXPECT_EQ(LastAsked().defaultText, "u");
    EXPECT_EQ(LastAsked().defaultPassword, "p");
}

TEST_F(DialogBuiltins, ARequestDroppedAtShutdownLeavesNoDialogBehind) {
    CallBuiltin("show_message_async", {"one"});
    CallBuiltin("show_message_async", {"two"});
    // At this point "one" is open and "two" waits behind it, so the clear has to drop both kinds
    // of entry.
    Async_ClearList();
    EXPECT_EQ(DialogRequest_QueueLength(), 0);
    CallBuiltin("show_message_async", {"three"});
    RunAsyncPhase();
    // A leftover entry would show here, either as a further event or by keeping "three" from
    // opening at all.
    ASSERT_EQ(RaisedAsyncEvents().size(), 1u);
}

// ---- File-name dialogs ----

TEST_F(DialogBuiltins, TheSaveDialogAddsTheFiltersExtensionAndKeepsTheCurrentFolder) {
    // Taken before any dialog and compared at the end, after a save, a cancelled open and an open
    // with a start folder of its own.
    const auto folderBefore = std::filesystem::current_path();
    // The answer has no extension. The first filter, *.txt, supplies the default one, so the
    // built-in returns the name with .txt added.
    Answer(true, "/somewhere/game");
    EXPECT_EQ(TextOf(CallBuiltin("get_save_filename", {"Text|*.txt|All|*.*", "game"})),
              "/somewhere/game.txt");
    EXPECT_EQ(LastAsked().kind, host::DialogKind::SaveFile);
    EXPECT_EQ(LastAsked().defaultExtension, "txt");
    // The name goes into the list of chosen files in its final form, extension included. A
    // cancelled dialog adds nothing, as the next block checks with the default name "x".
    EXPECT_TRUE(FileNameList_Match(SaveDialogNameList, "/somewhere/game.txt"));

    Answer(false);
    EXPECT_EQ(TextOf(CallBuiltin("get_open_filename", {"Text|*.txt", "x"})), "");
    EXPECT_FALSE(FileNameList_Match(OpenDialogNameList, "x"));

    // The suggested name is cut to 259 characters before the dialog sees it; 300 is simply well
    // past that.
    const std::string longName(300, 'n');
    Answer(true, "/a/b.dat");
    EXPECT_EQ(TextOf(CallBuiltin("get_open_filename_ext", {"", longName.c_str(), "/start", "Pick"})),
              "/a/b.dat");
    EXPECT_EQ(LastAsked().kind, host::DialogKind::OpenFile);
    EXPECT_EQ(LastAsked().defaultText.size(), 259u);
    EXPECT_EQ(LastAsked().folder, "/start");
    EXPECT_EQ(LastAsked().caption, "Pick");
    EXPECT_TRUE(FileNameList_Match(OpenDialogNameList, "/a/b.dat"));
    EXPECT_EQ(std::filesystem::current_path(), folderBefore);
    // The fixture does not clear these two lists, so the names chosen here would otherwise still
    // match in later tests.
    FileNameList_Clear(OpenDialogNameList);
    FileNameList_Clear(SaveDialogNameList);
}

// ---- Error dialog ----

struct ErrorDialogCase : DialogBuiltins {
    // ReportError opens a dialog only outside headless mode, so the mode is switched off after the
    // base set-up. The pending room change starts at 0 because the tests read it to tell an abort
    // from an ignored error.
    void SetUp() override {
        DialogBuiltins::SetUp();
        CommandLine.headless = false;
        ShowErrorDialogs = true;
        PendingRoomChange = 0;
    }
    // An abort asks for the end of the game through these globals. Left set, they would make a
    // later test believe that its own game is ending.
    void TearDown() override {
        PendingRoomChange = 0;
        QuitReceived = false;
        Run_Running = false;
        DialogBuiltins::TearDown();
    }
    // As a member it is in place before SetUp runs and goes only after TearDown, so output from
    // both is captured too.
    ConsoleCapture consoles;
};

TEST_F(ErrorDialogCase, AbortEndsTheGameAndAFatalErrorOffersNoIgnore) {
    testing::internal::CaptureStderr();
    // No answer is queued, yet the game is told to end: a fatal error does not depend on the
    // reply.
    ReportError("fatal one", true);
    EXPECT_FALSE(LastAsked().mayContinue);
    EXPECT_EQ(PendingRoomChange, -400);
    // Both the aborting flag and the pending change are taken back, so that the next report is
    // judged on its own.
    ErrorReport_ClearAborting();
    PendingRoomChange = 0;

    ReportError("ignored one", false);
    EXPECT_TRUE(LastAsked().mayContinue);
    EXPECT_EQ(PendingRoomChange, 0) << "nobody answered: Ignore";
    // For an error dialog the affirmative answer means Abort, not continue.
    Answer(true);
    ReportError("aborted one", false);
    EXPECT_EQ(PendingRoomChange, -400);
    testing::internal::GetCapturedStderr();
    // The captured text also holds the two earlier reports, so it is searched; the headless test
    // below makes one report and can compare the whole text.
    EXPECT_NE(consoles.error.text.find("ERROR!!! :: aborted one\n"), std::string::npos);
}

TEST_F(ErrorDialogCase, HeadlessErrorsArePrintedAndShowNothing) {
    CommandLine.headless = true;
    ReportError("quiet", false);
    EXPECT_TRUE(host::Dialogs_Asked().empty());
    EXPECT_EQ(consoles.error.text, "ERROR!!! :: quiet\n");
}

// ---- High scores and the older platforms' built-ins ----

TEST_F(DialogBuiltins, HighScoresKeepTheirOrder) {
    // "a" and "c" tie at 100, and the later one goes below the earlier, giving a, c, b.
    CallBuiltin("highscore_add", {"a", 100.0});
    CallBuiltin("highscore_add", {"b", 50.0});
    CallBuiltin("highscore_add", {"c", 100.0});
    const char* names[] = {"a", "c", "b", "<nobody>"};
    const double values[] = {100, 100, 50, 0};
    for (int place = 1; place <= 4; ++place) {
        EXPECT_EQ(TextOf(CallBuiltin("highscore_name", {double(place)})), names[place - 1]);
        EXPECT_EQ(CallBuiltin("highscore_value", {double(place)}).real, values[place - 1]);
    }
    // Places run from 1 to 10. Just outside them the value reads 0 and the name is empty, not the
    // "<nobody>" of a free place.
    for (double outside : {0.0, 11.0}) {
        EXPECT_EQ(CallBuiltin("highscore_value", {outside}).real, 0);
        EXPECT_EQ(TextOf(CallBuiltin("highscore_name", {outside})), "");
    }
    for (int i = 0; i < 10; ++i)
        HighScore_SetEntry(i + 1, "x", 1000 - i);
    HighScore_Reset();
    for (int i = 0; i < 10; ++i)
        HighScore_SetEntry(i + 1, "x", 1000 - i);
    // The table runs from 1000 down to 1000 - 9 = 991, so this value equals the tenth. A tie does
    // not push out an entry that is already there.
    CallBuiltin("highscore_add", {"low", 991.0});
    EXPECT_FALSE(HighScore_Changed()) << "a value no higher than the tenth changes nothing";
    EXPECT_EQ(CallBuiltin("highscore_value", {10.0}).real, 991);

    // 5000 beats the top value of 1000, so the entry lands in first place, under the name used
    // when the script gives none.
    GameGlobals.score = 5000;
    CallBuiltin("highscore_add_current", {});
    EXPECT_EQ(TextOf(CallBuiltin("highscore_name", {1.0})), "DEFAULT");
    EXPECT_TRUE(HighScore_Changed());

    // The text for free places is set before the clear, because the clear writes the current one
    // into all ten.
    CallBuiltin("highscore_set_strings", {"Top", "nobody here", "Esc"});
    CallBuiltin("highscore_clear", {});
    for (int place = 1; place <= 10; ++place)
        EXPECT_EQ(TextOf(CallBuiltin("highscore_name", {double(place)})), "nobody here");
    EXPECT_TRUE(HighScore_Changed()) << "a clear leaves the changed mark";
}

TEST_F(DialogBuiltins, TheHighScoreTextsHoldTheirDefaultsUntilSet) {
    // Reads the settings afresh on each call, so the same helper serves before and after the
    // change.
    const auto texts = [] {
        return std::vector<std::string>{HighScoreDisplay.caption, HighScoreDisplay.fontName,
                                        HighScoreDisplay.emptyName, HighScoreDisplay.escapeText};
    };
    EXPECT_EQ(texts(), (std::vector<std::string>{"Top Ten Players", "Times New Roman", "<nobody>",
                                                 "press <Escape> to close"}));
    CallBuiltin("highscore_set_font", {"Arial", 12.0, 0.0});
    CallBuiltin("highscore_set_strings", {"Best", "-", "Esc to go"});
    EXPECT_EQ(texts(), (std::vector<std::string>{"Best", "Arial", "-", "Esc to go"}));
    EXPECT_EQ(HighScoreDisplay.fontSize, 12);
}

TEST_F(DialogBuiltins, OlderPlatformsBuiltinsPrintTheirNotices) {
    ConsoleCapture consoles;
    struct Case {
        const char* name;
        std::vector<Value> args;
        const char* notice;
        double result; // NaN: undefined
    };
    // The notices are compared character by character, misspellings and missing spaces included,
    // so correcting one in the engine breaks this test.
    const Case cases[] = {
        {"show_message_ext",
         {"a", "b", "c", "d"},
         "show_message_ext(str,but1,but2,but3) not impleneted\n",
         1},
        {"message_size", {1.0, 2.0}, "message_size(w,h)not impleneted\n", NAN},
        {"show_menu", {"a|b", 0.0}, "show_menu(str,default) not implemented.\n", 0},
        {"get_color", {0.0}, "get_color(def) is not implemented\n", 0},
        {"load_info", {"x"}, "load_info(str) not supported\n", 0},
    };
    for (const Case& c : cases) {
        consoles.debug.text.clear();
        const Value result = CallBuiltin(c.name, c.args);
        EXPECT_EQ(consoles.debug.text, c.notice);
        if (std::isnan(c.result))
            EXPECT_EQ(ValueKind(&result), VALUE_UNDEFINED) << c.name;
        else
            EXPECT_EQ(result.real, c.result) << c.name;
    }
    // Returns a string, though an empty one; undefined would fail on the kind.
    const Value folder = CallBuiltin("get_directory", {"x"});
    EXPECT_EQ(ValueKind(&folder), VALUE_STRING);
    EXPECT_EQ(TextOf(folder), "");
    CallBuiltin("show_image", {"x.png", 1.0, 0.0});
    EXPECT_TRUE(Splash.fullscreen);
    EXPECT_FALSE(Splash.main);
}

TEST_F(DialogBuiltins, ShowErrorReportsAScriptErrorThatMayBeIgnored) {
    CallBuiltin("show_error", {"custom problem", 0.0});
    // The stored error holds more than the script's own message, so it is searched for that part.
    // The 0.0 passed above asks for an error that does not abort.
    EXPECT_NE(ErrorLast.find("custom problem"), std::string::npos);
    EXPECT_FALSE(ErrorAborting);
}

TEST_F(DialogBuiltins, TheDebuggerIsToldOfModalDialogsAndShownErrors) {
    const GameTagsSwitch tags;
    CallBuiltin("show_message", {"hello"});
    CallBuiltin("show_question", {"well?"});
    CallBuiltin("get_integer", {"number", 3});
    CallBuiltin("show_error", {"custom problem", 0.0});
    // Three dialogs come before the error but only two dialog tags are expected, so not every
    // dialog is announced. The list is compared in order.
    EXPECT_EQ(TakeDebugTags(), (DebugTagList{{DEBUG_TAG_MESSAGE, "Show modal dialog"},
                                             {DEBUG_TAG_MESSAGE, "Show modal dialog"},
                                             {DEBUG_TAG_MESSAGE, "Show error"}}));
}

// ---- Input after a dialog ----

struct DialogInput : InputDriver {
    // The registry is emptied first so that only the interaction family is there, whatever an
    // earlier test registered.
    void SetUp() override {
        InputDriver::SetUp();
        BuiltinFunction_FreeAll();
        Function_Interaction_Init();
        host::Dialogs_ResetScript();
    }
    void TearDown() override {
        BuiltinFunction_FreeAll();
        host::Dialogs_ResetScript();
        InputDriver::TearDown();
    }
};

TEST_F(DialogInput, AKeyPressedWhileADialogWasOpenIsNotPressedAfterIt) {
    constexpr double vk_up = 38;
    Frame();
    // No frame runs between this key-down and the question, so the press is still unhandled when
    // the dialog opens.
    Send({sdl_events::Key(true, SDL_SCANCODE_UP)});
    Answer(true);
    CallBuiltin("show_question", {"Continue?"});
    // This is the first frame after the dialog, where the press would show up if it had survived.
    Frame();
    EXPECT_EQ(CallBuiltin("keyboard_check_pressed", {vk_up}).real, 0);
    EXPECT_EQ(CallBuiltin("keyboard_check", {vk_up}).real, 0);
    // Lets the key go again, so that the simulated keyboard does not end the test with it held.
    Frame({sdl_events::Key(false, SDL_SCANCODE_UP)});
}

} // namespace
