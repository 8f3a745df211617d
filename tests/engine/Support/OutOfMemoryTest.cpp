#include <gtest/gtest.h>
#include "Runner/Vellmark.h"
#include "Support/Support_OutOfMemory.h"
#include <new>

// In test runs the message box prints its text on standard error instead of waiting for a click.
TEST(OutOfMemoryDeathTest, HandlerShowsTheBoxReportsTheSizeAndEndsWithMinusOne) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    struct Case {
        bool headless;
        const char* expected;
    } cases[] = {
        {false, "^Out of Memory!\nOut of Memory allocating 12345 bytes\n$"},
        {true, "^Out of Memory allocating 12345 bytes\n$"},
    };
    for (const Case& test : cases) {
        CommandLine.headless = test.headless;
        EXPECT_EXIT(OutOfMemory_Handler(12345), ::testing::ExitedWithCode(255), test.expected)
            << "headless " << test.headless;
    }
    CommandLine.headless = false;
}

TEST(OutOfMemoryDeathTest, AllocationOperatorsUseTheHandler) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    std::new_handler handler = std::get_new_handler();
    ASSERT_NE(handler, nullptr) << "installed during static initialisation";
    EXPECT_EXIT(handler(), ::testing::ExitedWithCode(255),
                "^Out of Memory!\nOut of Memory allocating 0 bytes\n$");
}
