/*
 * Tests the integer-keyed CHashMap: its growth, its replacing of values and its walk over live
 * entries. A key's hash is key + 1 without the top bit, and masking it with capacity - 1 gives the
 * home slot. The fixture prepares a map of eight slots for each test and frees it afterwards.
 */
#include <gtest/gtest.h>

#include "Platform/Hash.h"

namespace {

struct IntMap : testing::Test {
    void SetUp() override {
        // The capacity has to be set before the slots are made, since mask and threshold are
        // worked out from it.
        map.capacity = 8;
        CHashMap_InitSlots(&map);
    }
    void TearDown() override { CHashMap_Free(&map); }
    static void* Value(intptr_t v) { return reinterpret_cast<void*>(v); }
    CHashMap map;
};

TEST_F(IntMap, ThresholdsFollowTheCapacity) {
    struct Case {
        // The threshold is 0.6 of the capacity, rounded down: 4.8 gives 4, 9.6 gives 9 and 76.8
        // gives 76.
        int32_t capacity, threshold;
    } cases[] = {{8, 4}, {16, 9}, {128, 76}};
    for (const Case& c : cases) {
        CHashMap other;
        other.capacity = c.capacity;
        CHashMap_InitSlots(&other);
        EXPECT_EQ(other.threshold, c.threshold);
        EXPECT_EQ(other.mask, c.capacity - 1);
        CHashMap_Free(&other);
    }
}

TEST_F(IntMap, SixthKeyGrowsEightToSixteenAndEveryKeySurvives) {
    for (int32_t key = 0; key < 5; ++key)
        CHashMap_Insert(&map, key * 8, Value(key + 1)); // all in one home slot: long probe runs
    EXPECT_EQ(map.capacity, 8);
    // Five entries were still accepted with a threshold of 4; the sixth doubles the map. Entries
    // must be placed anew, because the wider mask sends key 8 from slot 1 to slot 9.
    CHashMap_Insert(&map, 40, Value(6));
    EXPECT_EQ(map.capacity, 16);
    for (int32_t key = 0; key < 6; ++key) {
        void** value = CHashMap_Find(&map, key * 8);
        ASSERT_NE(value, nullptr) << key;
        EXPECT_EQ(*value, Value(key + 1));
    }
    EXPECT_EQ(CHashMap_Find(&map, 48), nullptr);
}

TEST_F(IntMap, ReinsertingKeepsTheCountAndReplacesTheValue) {
    CHashMap_Insert(&map, 3, Value(1));
    CHashMap_Insert(&map, 3, Value(2));
    EXPECT_EQ(map.count, 1);
    EXPECT_EQ(*CHashMap_Find(&map, 3), Value(2));
}

TEST_F(IntMap, KeysWhoseHashWouldBeZeroAreStored) {
    // (key + 1) with the top bit cleared is 0 for these.
    for (int32_t key : {-1, 0x7FFFFFFF}) {
        CHashMap_Insert(&map, key, Value(7));
        ASSERT_NE(CHashMap_Find(&map, key), nullptr) << key;
    }
    EXPECT_EQ(map.count, 2);
}

TEST_F(IntMap, LiveEntriesInEntryOrder) {
    for (int32_t key : {5, 1, 9})
        CHashMap_Insert(&map, key, Value(key));
    int32_t cursor = 0, key = 0, seen = 0;
    while (void** value = CHashMap_NextLive(&map, &cursor, &key)) {
        EXPECT_EQ(*value, Value(key));
        int32_t nthKey = -1;
        // Both ways of walking must agree on the order, so the n-th lookup has to return the very
        // cell the cursor has just reached.
        EXPECT_EQ(CHashMap_GetNthLive(&map, seen, &nthKey), value);
        EXPECT_EQ(nthKey, key);
        ++seen;
    }
    EXPECT_EQ(seen, 3);
    EXPECT_EQ(CHashMap_GetNthLive(&map, 3, &key), nullptr);
    EXPECT_EQ(CHashMap_GetNthLive(&map, -1, &key), nullptr);
}

} // namespace
