// Dialogs never wait for a person in test runs.
#include <gtest/gtest.h>
#include "host/dialogs/Dialogs.h"

TEST(Dialogs, AnswerAtOnceInTestRuns) {
    ASSERT_TRUE(host::IsNonInteractive());
    testing::internal::CaptureStderr();
    host::ShowMessage("Caption", "hello");
    EXPECT_EQ(host::ErrorDialog_Show("bad", true), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "hello\nbad\n");
}
