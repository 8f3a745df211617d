#include <gtest/gtest.h>
#include "Base/CommandLine.h"
#include "Platform/Support_OutOfMemory.h"
#include <fcntl.h>
#include <new>
#include <unistd.h>

namespace {

// The dying child keeps one of its streams where the death test looks and sends the other nowhere, so
// each line is seen on the stream it was written to. In test runs the message box prints its text on
// standard error instead of waiting for a click.
enum class Seen { StandardOutput, StandardError };
void OnlySee(Seen seen) {
    fflush(stdout);
    const int nowhere = open("/dev/null", O_WRONLY);
    if (seen == Seen::StandardOutput) {
        dup2(STDERR_FILENO, STDOUT_FILENO);
        dup2(nowhere, STDERR_FILENO);
    } else {
        dup2(nowhere, STDOUT_FILENO);
    }
}

} // namespace

TEST(OutOfMemoryDeathTest, HandlerShowsTheBoxReportsTheSizeAndEndsWithMinusOne) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    struct Case {
        bool headless;
        Seen seen;
        const char* expected;
    } cases[] = {
        {false, Seen::StandardError, "^Out of Memory!\n$"},
        {false, Seen::StandardOutput, "^Out of Memory allocating 12345 bytes\n$"},
        {true, Seen::StandardError, "^$"},
        {true, Seen::StandardOutput, "^Out of Memory allocating 12345 bytes\n$"},
    };
    for (const Case& test : cases) {
        CommandLine.headless = test.headless;
        EXPECT_EXIT((OnlySee(test.seen), OutOfMemory_Handler(12345)), ::testing::ExitedWithCode(255),
                    test.expected)
            << "headless " << test.headless << ", standard output " << (test.seen == Seen::StandardOutput);
    }
    CommandLine.headless = false;
}

TEST(OutOfMemoryDeathTest, AllocationOperatorsUseTheHandler) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    std::new_handler handler = std::get_new_handler();
    ASSERT_NE(handler, nullptr) << "installed during static initialisation";
    EXPECT_EXIT((OnlySee(Seen::StandardOutput), handler()), ::testing::ExitedWithCode(255),
                "^Out of Memory allocating 0 bytes\n$");
}
