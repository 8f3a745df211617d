// Command line, consoles and error reports.
#include <gtest/gtest.h>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <limits>
#include <sstream>
#include <string>
#include <unistd.h>
#include "Value/ScriptTraceFrame.h"
#include "IO/IO_Main.h"
#include "Run/Run_Command.h"
#include "Base/Runner_Package.h"
#include "Base/Console.h"
#include "Base/CommandLine.h"
#include "Base/ErrorReport.h"
#include "Runner/Vellmark.h"
#include "tests/support/TempFolder.h"

namespace {

// A missing or empty file gives an empty string, so a log that was not written shows up as a
// failed comparison.
std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Every test leaves the options, consoles and error state as it found them.
class CommandLineTest : public ::testing::Test {
  protected:
    void SetUp() override { CommandLine_ResetAll(); }
    void TearDown() override {
        CommandLine_ResetAll();
        // The abort state has to go as well, because while it is set ReportError ignores further
        // errors and would break later tests.
        ErrorReport_ClearAborting();
        ErrorOccurred = false;
        ErrorLast.clear();
    }
};

// One command line with its checks. packageBefore is the package known before parsing, which some
// options look at.
struct ParseCase {
    const char* label;
    std::vector<std::string> tokens;
    std::string packageBefore;
    // Receives the package path as parsing left it; the other results are read from the globals.
    std::function<void(const std::string& package)> check;
};

TEST_F(CommandLineTest, OptionTable) {
    const ParseCase cases[] = {
        {"quoted path after -game is one token",
         {"brisella", "-game", "/tmp/My Games/a b.vmk"},
         "",
         [](const std::string& package) {
             EXPECT_EQ(package, "/tmp/My Games/a b.vmk");
             // The count includes the program's name: brisella, -game and the path make 3.
             EXPECT_EQ(CommandLineParameters.count(), 3);
         }},
        {"-debug after -game does nothing",
         {"brisella", "-game", "x.vmk", "-debug"},
         "",
         [](const std::string&) {
             // Only the place on the line differs from the next row: here a package is already
             // known when -debug is reached, so it has no effect.
             EXPECT_EQ(CommandLine.debugOverlayFlags, 0);
             EXPECT_FALSE(CommandLine.physicsAssertHook);
         }},
        {"-debug with no package acts",
         {"brisella", "-debug"},
         "",
         [](const std::string&) { EXPECT_EQ(CommandLine.debugOverlayFlags, 2); }},
        {"-debug with a default package does nothing",
         {"brisella", "-debug"},
         "/opt/data.vmk",
         [](const std::string&) { EXPECT_EQ(CommandLine.debugOverlayFlags, 0); }},
        {"launch argument with slashes",
         {"brisella", "kjplayer://abc/"},
         "",
         [](const std::string&) { EXPECT_EQ(CommandLine.launchArgument, "abc"); }},
        {"short launch argument",
         {"brisella", "kjplayer:xyz"},
         "",
         [](const std::string&) { EXPECT_EQ(CommandLine.launchArgument, "xyz"); }},
        {"record and playback",
         {"brisella", "-record", "a.rec", "-playback", "b.rec"},
         "",
         [](const std::string&) {
             EXPECT_TRUE(CommandLine.recordInput);
             EXPECT_TRUE(CommandLine.playbackInput);
             // Both options write the same field, so the later one's file is kept while both flags
             // stay set.
             EXPECT_EQ(CommandLine.inputFile, "b.rec");
         }},
        {"options suppress their options.ini keys",
         {"brisella", "-sleepmargin", "3", "-novb", "-manualvsync"},
         "",
         [](const std::string&) {
             // The given flags matter as much as the values: they are what stops options.ini from
             // overriding the command line.
             EXPECT_TRUE(CommandLine.sleepMarginGiven);
             EXPECT_EQ(CommandLine.sleepMargin, 3);
             EXPECT_TRUE(CommandLine.vertexBufferMethodGiven);
             EXPECT_TRUE(CommandLine.noVertexBuffer);
             EXPECT_TRUE(CommandLine.manualVSync);
         }},
        {"missing argument is empty or 0",
         {"brisella", "-sleepmargin"},
         "",
         [](const std::string&) {
             // The option still counts as given, so the 0 that stands in for the absent number
             // wins over the file too.
             EXPECT_TRUE(CommandLine.sleepMarginGiven);
             EXPECT_EQ(CommandLine.sleepMargin, 0);
         }},
        {"flags",
         {"brisella", "-inawindow", "-noerrors", "-oldexec", "-audiodebug", "-vanillaGFX"},
         "",
         [](const std::string&) {
             EXPECT_TRUE(CommandLine.windowed);
             EXPECT_FALSE(ShowErrorDialogs);
             EXPECT_FALSE(CommandLine.newExecution);
             // -audiodebug sets 16 where -debug sets 2, so the two can be told apart in the same
             // flags field.
             EXPECT_EQ(CommandLine.debugOverlayFlags, 16);
             EXPECT_TRUE(CommandLine.noAdapterDetection);
         }},
        {"options are case-sensitive; unknown tokens are only kept",
         {"brisella", "-GAME", "x"},
         "",
         [](const std::string& package) {
             EXPECT_EQ(package, "");
             EXPECT_EQ(CommandLineParameters.count(), 3);
             EXPECT_EQ(CommandLineParameters.texts[1], "-GAME");
         }},
    };
    for (const ParseCase& test : cases) {
        SCOPED_TRACE(test.label);
        // Needed between rows, since some options, such as -exit and -trace, survive a new parse.
        CommandLine_ResetAll();
        // A copy, because ParseCommandLine both reads and overwrites the package it is handed.
        std::string package = test.packageBefore;
        ParseCommandLine(test.tokens, package);
        test.check(package);
    }
}

TEST_F(CommandLineTest, KeepsAtMostOneHundredParameters) {
    std::vector<std::string> tokens{"brisella"};
    // Adds p1 to p100 after the program's name, 101 tokens in all, one more than is kept. Entry 99
    // is then p99, and p100 is dropped.
    for (int i = 1; i < 101; ++i)
        tokens.push_back("p" + std::to_string(i));
    std::string package;
    ParseCommandLine(tokens, package);
    EXPECT_EQ(CommandLineParameters.count(), 100);
    EXPECT_EQ(CommandLineParameters.texts[0], "brisella");
    EXPECT_EQ(CommandLineParameters.texts[99], "p99");
}

TEST_F(CommandLineTest, PerPassFlagsAreResetOthersKept) {
    std::string package;
    ParseCommandLine({"brisella", "-inawindow", "-noaudio", "-exit", "b.vmk", "-trace"}, package);
    // The second parse stands for the next pass of the restart loop: window and audio flags start
    // afresh, while the exit target must last until its game is due.
    ParseCommandLine({"brisella"}, package);
    EXPECT_FALSE(CommandLine.windowed);
    EXPECT_FALSE(CommandLine.audioOff);
    EXPECT_EQ(CommandLine.exitTarget, "b.vmk");
    EXPECT_TRUE(CommandLine.trace);
    // The parameter list is replaced by the new line's tokens, not added to.
    EXPECT_EQ(CommandLineParameters.count(), 1);
}

TEST_F(CommandLineTest, SplitsTextAtSeparatorsOutsideQuotes) {
    // Two blanks in a row make no empty token, and the two bytes above ASCII between a and z act
    // as separators, which gives five tokens.
    std::vector<std::string> tokens = SplitCommandLineText("prog -game \"C:/My Games/x.vmk\"  a\xC3\xA9z");
    ASSERT_EQ(tokens.size(), 5u);
    EXPECT_EQ(tokens[2], "C:/My Games/x.vmk");
    EXPECT_EQ(tokens[3], "a");
    EXPECT_EQ(tokens[4], "z");
    EXPECT_TRUE(SplitCommandLineText("").empty());
    // Null is taken as an empty text.
    EXPECT_TRUE(SplitCommandLineText(nullptr).empty());
}

class ConsoleFiles : public CommandLineTest {
  protected:
    TempFolder temp;
    // Bound to temp's path, so temp has to be declared first.
    const std::string& folder = temp.Path();
};

TEST_F(ConsoleFiles, OutputFileGetsErrorsButNotDebugText) {
    std::string output = folder + "/o.txt";
    std::string package;
    ParseCommandLine({"brisella", "-headless", "-output", output}, package);
    DebugConsole->Output("debug %d\n", 1);
    ErrorConsole->Output("error %d\n", 2);
    StartupLog->Output("startup\n");
    // The file is read while the consoles are still in use, so each line must have reached it by
    // the time Output returns.
    EXPECT_EQ(ReadAll(output), "error 2\n");
}

TEST_F(ConsoleFiles, DebugOutputFileGetsDebugAndStartupText) {
    std::string debug = folder + "/d.txt";
    std::string package;
    ParseCommandLine({"brisella", "-headless", "-debugoutput", debug}, package);
    DebugConsole->Output("debug\n");
    StartupLog->Output("startup\n");
    ErrorConsole->Output("error\n");
    EXPECT_EQ(ReadAll(debug), "debug\n");
    // The debug file's path is held apart from the one for -output, which stays empty.
    EXPECT_EQ(CommandLine.outputFile, "");
}

TEST_F(ConsoleFiles, Version2PackagesPrintOneLineFeedPerLineBreakPair) {
    // Holds both orders of the pair and a lone carriage return. With version 2 each pair becomes
    // one line feed, and the lone \r before d is left alone.
    const char* text = "a\r\nb\n\rc\rd\n";
    std::string output = folder + "/o.txt";
    std::string package;
    ParseCommandLine({"brisella", "-output", output}, package);
    struct Case {
        bool version2;
        const char* printed;
    } cases[] = {{false, text}, {true, "a\nb\nc\rd\n"}};
    for (const Case& test : cases) {
        PackageIsVersion2 = test.version2;
        testing::internal::CaptureStdout();
        ErrorConsole->Output("%s", text);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), test.printed) << test.version2;
    }
    PackageIsVersion2 = false;
    // The text is there twice, once for each case, both times unconverted: the conversion applies
    // to what is printed, not to the log.
    EXPECT_EQ(ReadAll(output), std::string(text) + text) << "the log keeps the text as written";
}

TEST_F(ConsoleFiles, ReportErrorPrintsKeepsAndAborts) {
    testing::internal::CaptureStdout();
    // An error that is not fatal is printed and remembered but does not set the aborting state.
    ReportError("x", false);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "ERROR!!! :: x\n");
    EXPECT_TRUE(ErrorOccurred);
    EXPECT_EQ(ErrorLast, "x");
    EXPECT_FALSE(ErrorAborting);

    // Set to -1 first, so that the -400 below can only come from the fatal report.
    PendingRoomChange = -1;
    ReportError("fatal", true);
    EXPECT_TRUE(ErrorAborting);
    EXPECT_EQ(PendingRoomChange, -400);
    PendingRoomChange = -1;
    testing::internal::CaptureStdout();
    // While aborting, a further error is neither printed nor kept, so the message that caused the
    // abort is still the last one.
    ReportError("second", false);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(ErrorLast, "fatal");
}

// In test runs the error dialog prints its laid-out text on standard error and answers "not aborting".
TEST_F(ConsoleFiles, DialogOptionsAndInputState) {
    // Laid out once through the same function as the dialog, so this test does not depend on the
    // layout rules.
    const std::string dialogText = ErrorForm_Layout("e") + "\n";
    // The first three fields of a row are the settings and the last two the outcome. Headless wins
    // over showDialogs, and a dialog that was shown aborts only when every error is fatal.
    struct Case {
        const char* label;
        bool headless, showDialogs, everyErrorFatal;
        bool dialogShown, aborts;
    } cases[] = {
        {"dialog shown", false, true, false, true, false},
        {"dialogs switched off", false, false, false, false, false},
        {"headless", true, true, false, false, false},
        {"every error fatal", false, true, true, true, true},
    };
    for (const Case& test : cases) {
        CommandLine.headless = test.headless;
        ShowErrorDialogs = test.showDialogs;
        EveryErrorFatal = test.everyErrorFatal;
        // One key is held in each of the two input tables. The sum below is 0 only if both were
        // cleared, so no key stays stuck after the dialog.
        Win32InputState.keyDown[65] = 1;
        IOState.keyDown[66] = 1;
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        ReportError("e", false);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), test.headless ? "" : "ERROR!!! :: e\n")
            << test.label;
        // Headless, the error console's line goes to standard error in place of standard output.
        const std::string expectedStderr = test.dialogShown ? dialogText
                                           : test.headless  ? "ERROR!!! :: e\n"
                                                            : "";
        EXPECT_EQ(testing::internal::GetCapturedStderr(), expectedStderr) << test.label;
        if (test.dialogShown) {
            // mayContinue is checked only where a dialog was shown, as the record is not filled in
            // otherwise.
            EXPECT_EQ(ErrorForm.mayContinue, !test.aborts) << test.label;
        }
        EXPECT_EQ(ErrorAborting, test.aborts) << test.label;
        EXPECT_EQ(ErrorLast, "e") << test.label;
        EXPECT_EQ(Win32InputState.keyDown[65] + IOState.keyDown[66], 0) << test.label << ": input cleared";
        // An abort left over from one row would make the next row's report be ignored.
        ErrorReport_ClearAborting();
        ErrorForm = ErrorFormRecord();
        PendingRoomChange = -1;
    }
    EveryErrorFatal = false;
}

TEST_F(ConsoleFiles, SuppressedErrorsAreKeptButNotPrinted) {
    ErrorSuppressed = true;
    testing::internal::CaptureStdout();
    ReportError("quiet", false);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    ErrorSuppressed = false;
    // Suppression stops the printing only; a caller can still fetch the message from ErrorLast.
    EXPECT_EQ(ErrorLast, "quiet");
}

TEST(ErrorForm, LayoutRules) {
    // The layout opens with a rule of 43 underscores between line breaks, even for an empty text.
    const std::string rule = "\r\n" + std::string(43, '_') + "\r\n";
    struct Case {
        const char* text;
        std::string expected;
    } cases[] = {
        {"a\tb", rule + "a       b"},
        {"a\n\nb", rule + "a\r\nb"},
        {"a\r\nb\n", rule + "a\r\nb\r\n"},
        {"a\n\n\nb", rule + "a\r\n\r\nb"},
        {"", rule},
    };
    for (const Case& test : cases)
        EXPECT_EQ(ErrorForm_Layout(test.text), test.expected) << test.text;
    // Many tabs never overrun: the text grows as needed.
    EXPECT_EQ(ErrorForm_Layout(std::string(1000, '\t').c_str()).size(), rule.size() + 7000);
}

TEST(ScriptErrorReport, ObjectEventWithCallStack) {
    // Frames link outwards from the innermost: script points to event, and event ends the chain
    // with null. The report is given the innermost frame and lists the callers in that order.
    ScriptTraceFrame event{nullptr, "vel_Object_obj_player_Step_0", 4};
    // A line of -1 means unknown, so this entry is printed without a line number.
    ScriptTraceFrame script{&event, "vel_Script_hurt", -1};
    ScriptErrorContext context;
    context.eventType = 3;
    // The index counts from 0 and the report from 1, hence action number 1.
    context.actionIndex = 0;
    context.eventName = "Step Event";
    context.objectName = "obj_player";
    const std::string hashes(92, '#'), dashes(92, '-');
    EXPECT_EQ(ScriptError_BuildReport("boom", false, context, &script),
              hashes + "\nERROR in\naction number 1\nof Step Event\nfor object obj_player:\n\n\nboom\n" +
                  hashes + "\n" + dashes +
                  "\ncalled from - vel_Script_hurt\ncalled from - vel_Object_obj_player_Step_0 (line 4)\n");
}

TEST(ScriptErrorReport, TimeLineShaderAndInterpretedForms) {
    const std::string hashes(92, '#'), dashes(92, '-');
    ScriptErrorContext moment;
    // This event type selects the time line wording, where eventNumber is the time step and
    // objectName the time line's name.
    moment.eventType = 100000;
    moment.eventNumber = 30;
    moment.actionIndex = 1;
    moment.objectName = "tl_intro";
    // Without a trace frame the report ends right after the line of dashes.
    EXPECT_EQ(ScriptError_BuildReport("t", true, moment, nullptr),
              hashes + "\nFATAL ERROR in\naction number 2\nat time step30\nof time line tl_intro:\n\n\nt\n" +
                  hashes + "\n" + dashes + "\n");

    ScriptErrorContext shader;
    // An event type of -1 together with a shader flag selects the shader form, whose heading says
    // FATAL ERROR although the fatal argument is false.
    shader.eventType = -1;
    shader.fragmentShader = true;
    shader.shaderName = "sh_glow";
    EXPECT_EQ(ScriptError_BuildReport("bad", false, shader, nullptr),
              hashes + "\nFATAL ERROR in Fragment Shader compilation\n\nShaderName: sh_glow\n\n\nbad\n\n" +
                  hashes + "\n" + dashes + "\n");

    ScriptErrorContext interpreted;
    interpreted.eventName = "Create Event";
    interpreted.objectName = "obj_a";
    interpreted.interpreted = true;
    // No action index is set in this context; the 7 in the expected report matches the number at
    // the end of this name.
    interpreted.codeName = "vel_Object_obj_a_Create_7";
    // With debug information the report adds a line giving the code's name, its line number and
    // the source text.
    interpreted.hasDebugInfo = true;
    interpreted.codeLine = 3;
    interpreted.sourceLine = "x = y;";
    EXPECT_EQ(ScriptError_BuildReport("e", false, interpreted, nullptr),
              hashes + "\nERROR in\naction number 7\nof Create Event\nfor object obj_a:\n\n\ne\n" +
                  " at vel_Object_obj_a_Create_7 (line 3) - x = y;\n" + hashes + "\n" + dashes + "\n");
}

TEST_F(ConsoleFiles, ReportScriptErrorKeepsTheFramedText) {
    testing::internal::CaptureStdout();
    ReportScriptError("oops", false);
    std::string printed = testing::internal::GetCapturedStdout();
    // rfind with position 0 can match only at the start, so this tests for a prefix: the framed
    // report follows the usual error heading.
    EXPECT_EQ(printed.rfind("ERROR!!! :: " + std::string(92, '#'), 0), 0u);
    EXPECT_NE(ErrorLast.find("oops"), std::string::npos);
    EXPECT_EQ(ErrorLast.back(), '\n');
}

TEST(Colour, ToARGB) {
    // The input has red in its lowest byte and the result has it above green and blue, so 0x0000FF
    // turns into red and 0xFF0000 into blue.
    EXPECT_EQ(ColourToARGB(0x0000FF, 1.0f), 0xFFFF0000u);
    // 0.5 of 255 is 127.5, cut down to 127, which is 0x7F.
    EXPECT_EQ(ColourToARGB(0xFF0000, 0.5f), 0x7F0000FFu);
    EXPECT_EQ(ColourToARGB(0x00FF00, 2.0f), 0xFF00FF00u);
    EXPECT_EQ(ColourToARGB(0x00FF00, -1.0f), 0x0000FF00u);
    // Alphas beyond int's range clamp like any other.
    EXPECT_EQ(ColourToARGB(0x00FF00, 1e10f), 0xFF00FF00u);
    EXPECT_EQ(ColourToARGB(0x00FF00, -1e10f), 0x0000FF00u);
    EXPECT_EQ(ColourToARGB(0x00FF00, std::numeric_limits<float>::infinity()), 0xFF00FF00u);
    // A value that is not a number compares false with both limits, so it needs its own outcome:
    // fully transparent.
    EXPECT_EQ(ColourToARGB(0x00FF00, std::nanf("")), 0x0000FF00u);
}

TEST(StringTrimCopy, DropsBlanksAndControlBytesAtBothEnds) {
    const struct {
        const char* text;
        const char* trimmed;
    } cases[] = {
        {"  x y \t", "x y"},
        {"   ", ""},
        {"\x01\x1f\x20z", "z"},
        {"\xc3\xa9t\xc3\xa9", "\xc3\xa9t\xc3\xa9"},
        {"", ""},
    };
    // The same pointer is passed for each case: StringTrimCopy replaces the text it holds, so it
    // must start out as null.
    char* out = nullptr;
    for (const auto& c : cases) {
        StringTrimCopy(out, c.text);
        ASSERT_NE(out, nullptr) << c.text;
        EXPECT_STREQ(out, c.trimmed);
    }
    // A null source is told apart from an empty one, which gives an empty string.
    StringTrimCopy(out, nullptr);
    EXPECT_EQ(out, nullptr) << "the old text is freed and null stays null";
}

} // namespace
