/*
 * Checks what a run-time error does in each mode: collected by a capture, reduced to a flag while
 * suppressed, or ending the process or the launched game. The modes are chosen by global flags, so
 * a test that sets them in its own process has to put them back.
 */
#include "Value/RuntimeError.h"
#include "Code/VMBuffer.h"
#include "Code/VM_Exec.h"
#include "Run/Run_Command.h"
#include "Runner/GameSwitch.h"
#include "Base/ErrorReport.h"
#include "tests/support/RuntimeErrorCapture.h"
#include <gtest/gtest.h>
#include <cstdlib>
#include <string>

namespace {

TEST(RuntimeError, FormatsIntoAThousandTwentyThreeCharacters) {
    RuntimeErrorCapture errors;
    std::string longText(2000, 'x');
    RuntimeError("%s", longText.c_str());
    ASSERT_EQ(errors.texts.size(), 1u);
    EXPECT_EQ(errors.texts[0], std::string(1023, 'x'));
    errors.texts.clear();
    RuntimeError("index %d of %s", 4, "list");
    EXPECT_EQ(errors.Text(), "index 4 of list");
}

TEST(RuntimeError, SuppressedErrorsOnlySetTheFlag) {
    RuntimeErrorCapture errors;
    ErrorSuppressed = true;
    RunErrorOccurred = false;
    RuntimeError("hidden");
    EXPECT_TRUE(RunErrorOccurred);
    EXPECT_TRUE(errors.texts.empty());

    // The buffer length is 40, and VMError moves pc there and empties the stack, which leaves no
    // code to run.
    VMBuffer code(nullptr, 40, false);
    VMExecContext context;
    context.code = &code;
    context.pc = 8;
    context.depth = 2;
    RunErrorOccurred = false;
    VMError(&context, "hidden too");
    EXPECT_TRUE(RunErrorOccurred);
    EXPECT_EQ(context.pc, 40);
    EXPECT_EQ(context.depth, 0);
    ErrorSuppressed = false;
    RunErrorOccurred = false;
}

TEST(RuntimeErrorDeathTest, ScriptErrorsEndTheProcessWithCodeOneInterpreterErrorsWithMinusOne) {
    EXPECT_EXIT(RuntimeError("script failed"), ::testing::ExitedWithCode(1), "");
    // ExitedWithCode sees the low eight bits of the status, so -1 appears as 255.
    EXPECT_EXIT(VMError(nullptr, "bytecode failed"), ::testing::ExitedWithCode(255), "");
}

TEST(RuntimeErrorDeathTest, ALaunchedGameEndsInsteadOfTheProcess) {
    // EXPECT_EXIT runs this in a child process, so the globals set here do not leak. Code 3 shows
    // that RuntimeError returned and had set the room change to -100.
    auto raiseInLaunchedGame = [] {
        RunnerLaunchedGame = true;
        PendingRoomChange = -1;
        RuntimeError("script failed");
        exit(PendingRoomChange == -100 ? 3 : 4);
    };
    EXPECT_EXIT(raiseInLaunchedGame(), ::testing::ExitedWithCode(3), "");
}

} // namespace
