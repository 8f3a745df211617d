/*
 * Checks small runtime helpers at their limits: array bounds, string length, float remainder and
 * the linked list of script trace frames.
 */
#include <gtest/gtest.h>
#include "Code/RuntimeRoutines.h"
#include "Value/ScriptTraceFrame.h"

TEST(RuntimeRoutines, PtrArrayGetStaysInsideTheCount) {
    int a, b;
    void* items[3] = {&a, &b, &a};
    // Three slots but a count of 2, so index 2 is refused although the slot is filled.
    PtrArray array{items, 3, 2};
    EXPECT_EQ(PtrArray_Get(&array, 1), &b);
    EXPECT_EQ(PtrArray_Get(&array, 2), nullptr);
    EXPECT_EQ(PtrArray_Get(&array, -1), nullptr);
}

TEST(RuntimeRoutines, BoundedStrLen) {
    // No terminator here, so the limit alone stops the scan.
    const char text[4] = {'a', 'b', 'c', 'd'};
    EXPECT_EQ(BoundedStrLen(text, 4), 4);
    EXPECT_EQ(BoundedStrLen("ab", 10), 2);
    EXPECT_EQ(BoundedStrLen("ab", 1), 1);
    EXPECT_EQ(BoundedStrLen("", 5), 0);
}

TEST(RuntimeRoutines, FloatFmodFollowsTheCLibrary) {
    EXPECT_FLOAT_EQ(FloatFmod(7.5f, 2.0f), 1.5f);
    EXPECT_FLOAT_EQ(FloatFmod(-7.5f, 2.0f), -1.5f);
}

TEST(RuntimeRoutines, UnlinkMakesTheCallerTheHead) {
    ScriptTraceFrame* saved = *StackTraceHead;
    ScriptTraceFrame outer{saved, "vel_Script_outer", 1};
    ScriptTraceFrame inner{&outer, "vel_Script_inner", 2};
    *StackTraceHead = &inner;
    // Unlinking sets the head back to the frame's caller. Both local frames must be unlinked
    // before the test returns, or the head would point at dead stack memory.
    StackTrace_Unlink(&inner);
    EXPECT_EQ(*StackTraceHead, &outer);
    StackTrace_Unlink(&outer);
    EXPECT_EQ(*StackTraceHead, saved);
    EXPECT_STREQ(CallStack_TopName(), "");
}
