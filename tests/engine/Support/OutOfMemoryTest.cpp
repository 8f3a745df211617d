#include <gtest/gtest.h>
#include "Support/Support_OutOfMemory.h"
#include <new>

TEST(OutOfMemoryDeathTest, HandlerReportsTheSizeAndEndsWithMinusOne) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(OutOfMemory_Handler(12345), ::testing::ExitedWithCode(255),
                "^Out of Memory allocating 12345 bytes\n$");
}

TEST(OutOfMemoryDeathTest, AllocationOperatorsUseTheHandler) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    std::new_handler handler = std::get_new_handler();
    ASSERT_NE(handler, nullptr) << "installed during static initialisation";
    EXPECT_EXIT(handler(), ::testing::ExitedWithCode(255), "^Out of Memory allocating 0 bytes\n$");
}
