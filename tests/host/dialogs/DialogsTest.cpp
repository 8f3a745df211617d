// Dialogs never wait for a person in test runs, and the zenity child gets every text as one argument of
// its own, never through a shell.
#include <gtest/gtest.h>
#include "host/dialogs/Dialogs.h"
#include "host/dialogs/DialogsZenity.h"
#include <algorithm>
#include <unistd.h>

namespace {

// The queued answers and the list of asked requests outlive a single test. The tests count
// requests from zero and expect an empty queue, so both are reset before and after each one.
struct ScriptedDialogs : testing::Test {
    void SetUp() override { host::Dialogs_ResetScript(); }
    void TearDown() override { host::Dialogs_ResetScript(); }
};

host::DialogRequest Request(host::DialogKind kind, bool mayContinue = false) {
    host::DialogRequest request;
    request.kind = kind;
    request.mayContinue = mayContinue;
    return request;
}

TEST_F(ScriptedDialogs, AnswerAtOnceInTestRuns) {
    // Checked first and fatally, since a dialog shown outside a test run could wait for a person.
    ASSERT_TRUE(host::IsNonInteractive());
    testing::internal::CaptureStderr();
    host::ShowMessage("Caption", "hello");
    // With nothing queued, an error that may continue returns 0; a fatal one returns 1, as a later
    // test shows.
    EXPECT_EQ(host::ErrorDialog_Show("bad", true), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "hello\nbad\n");
}

TEST_F(ScriptedDialogs, WithNothingQueuedEachDialogTakesItsSafeAnswer) {
    using host::DialogKind;
    struct Case {
        DialogKind kind;
        bool mayContinue;
        bool ok;
    };
    // For the two error rows ok is the opposite of mayContinue: false where the program may go on,
    // true where it may not.
    const Case cases[] = {
        {DialogKind::Message, false, true},     {DialogKind::Question, false, false},
        {DialogKind::InputQuery, false, false}, {DialogKind::Login, false, false},
        {DialogKind::OpenFile, false, false},   {DialogKind::SaveFile, false, false},
        {DialogKind::Error, true, false},       {DialogKind::Error, false, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(host::Dialog_Run(Request(c.kind, c.mayContinue)).ok, c.ok) << int(c.kind) << c.mayContinue;
    // Each run above records one request, whether or not an answer was queued for it.
    EXPECT_EQ(host::Dialogs_Asked().size(), std::size(cases));
}

TEST_F(ScriptedDialogs, QueuedAnswersComeOldestFirstAndAFatalErrorOnlyAborts) {
    // The first answer goes to the input query, the second to the question and the third to the
    // fatal error, which returns 1 although its queued answer is not ok.
    host::Dialogs_QueueAnswer({true, "first", ""});
    host::Dialogs_QueueAnswer({false, "", ""});
    host::Dialogs_QueueAnswer({false, "", ""});
    const host::DialogAnswer first = host::Dialog_Run(Request(host::DialogKind::InputQuery));
    EXPECT_TRUE(first.ok);
    EXPECT_EQ(first.text, "first");
    EXPECT_FALSE(host::ShowQuestion("c", "q"));
    // "Ignore" is not offered: the only way out is "Abort".
    testing::internal::CaptureStderr();
    EXPECT_EQ(host::ErrorDialog_Show("fatal", false), 1);
    testing::internal::GetCapturedStderr();
    // Fatal on a mismatch, because the next line reads the third entry.
    ASSERT_EQ(host::Dialogs_Asked().size(), 3u);
    EXPECT_FALSE(host::Dialogs_Asked()[2].mayContinue);
}

// Compares whole arguments, so a text that was split, quoted or escaped on the way is not found.
bool Contains(const std::vector<std::string>& arguments, const std::string& wanted) {
    return std::find(arguments.begin(), arguments.end(), wanted) != arguments.end();
}

TEST(ZenityDialogs, EachTextIsOneArgumentAsItIs) {
    host::DialogRequest entry = Request(host::DialogKind::InputQuery);
    entry.caption = "Game; rm -rf ~";
    entry.text = "Name? $(id) `id` \"quoted\"";
    // A default that looks like an option must stay a value, which joining it to "--entry-text="
    // in one argument ensures.
    entry.defaultText = "--help";
    const std::vector<std::string> arguments = host::Zenity_Arguments(entry);
    EXPECT_TRUE(Contains(arguments, "--entry"));
    EXPECT_TRUE(Contains(arguments, "--text=Name? $(id) `id` \"quoted\""));
    EXPECT_TRUE(Contains(arguments, "--entry-text=--help"));
    EXPECT_TRUE(Contains(arguments, "--title=Game; rm -rf ~"));

    host::DialogRequest save = Request(host::DialogKind::SaveFile);
    // Names and pattern lists alternate between the bars. Each pair becomes one filter argument,
    // with semicolons turned to spaces: "Text|*.txt;*.text" gives "Text | *.txt *.text".
    save.filter = "Text|*.txt;*.text|All|*.*";
    save.folder = "/tmp/saves";
    save.defaultText = "game.txt";
    const std::vector<std::string> saveArguments = host::Zenity_Arguments(save);
    for (const char* wanted :
         {"--file-selection", "--save", "--confirm-overwrite", "--filename=/tmp/saves/game.txt",
          "--file-filter=Text | *.txt *.text", "--file-filter=All | *.*"})
        EXPECT_TRUE(Contains(saveArguments, wanted)) << wanted;
}

TEST(ZenityDialogs, TheExitStatusAndOutputGiveTheAnswer) {
    // Exit status 0 means the dialog was accepted, and the newline that ends the output is not
    // part of the text.
    const host::DialogAnswer entered = host::Zenity_Answer(host::DialogKind::InputQuery, 0, "42\n");
    EXPECT_TRUE(entered.ok);
    EXPECT_EQ(entered.text, "42");
    EXPECT_FALSE(host::Zenity_Answer(host::DialogKind::InputQuery, 1, "").ok);
    // A status other than 0 refuses the answer even when there is output.
    EXPECT_FALSE(host::Zenity_Answer(host::DialogKind::InputQuery, -1, "x").ok);
    // The login splits at the first bar, so the name ends there and the password may hold bars of
    // its own.
    const host::DialogAnswer login = host::Zenity_Answer(host::DialogKind::Login, 0, "abc|pa|ss\n");
    EXPECT_EQ(login.text, "abc");
    EXPECT_EQ(login.password, "pa|ss");
}

// A child started in zenity's place shows what it was given: echo prints its arguments as it got them.
TEST(ZenityDialogs, TheChildGetsTheArgumentsWithoutAShell) {
    host::DialogRequest request = Request(host::DialogKind::Message);
    // A shell would run both commands and print "injected" and then "two" on a line of its own, so
    // the text coming back unchanged shows that none was involved.
    request.text = "$(echo injected) ; echo two";
    std::unique_ptr<host::PendingDialog> child = host::Zenity_Start("echo", request);
    ASSERT_TRUE(child);
    host::DialogAnswer answer;
    bool answered = false;
    // Poll returns false while there is no answer yet. 20000 polls with 1 ms sleeps between them
    // give the child at least 20 s.
    for (int poll = 0; poll < 20000 && !answered; ++poll) {
        answered = child->Poll(answer);
        if (!answered) usleep(1000);
    }
    ASSERT_TRUE(answered);
    EXPECT_TRUE(answer.ok);
    EXPECT_EQ(answer.text, "--info --no-markup --text=$(echo injected) ; echo two");

    // A child that exits with a failure and a program that cannot be started both end as an answer
    // that is not ok.
    const host::DialogAnswer failed = host::Zenity_Run("false", request);
    EXPECT_FALSE(failed.ok);
    EXPECT_FALSE(host::Zenity_Run("/nonexistent/zenity", request).ok);
}

} // namespace
