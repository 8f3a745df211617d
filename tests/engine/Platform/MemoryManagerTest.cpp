#include <gtest/gtest.h>
#include "Platform/MemoryManager.h"

TEST(MemoryManager, ZeroBytesIsNull) { EXPECT_EQ(MemoryManager_Alloc(0, __FILE__, __LINE__, false), nullptr); }
