/*
 * Pins the random generator to fixed results through its free functions. Seeding fills the state
 * words and puts the index at 0, and Draw then takes words from that shared state in order.
 * Because the state outlives a test, a test seeds before it draws and so does not depend on which
 * test ran earlier. The expected words are literals, so a change in the generator's arithmetic
 * shows as a mismatch.
 */
#include <gtest/gtest.h>
#include "Support/Support_Random.h"
#include <set>
#include <vector>

namespace {

std::vector<uint32_t> Draw(int count) {
    std::vector<uint32_t> words;
    for (int i = 0; i < count; ++i)
        words.push_back(Random_Next());
    return words;
}

} // namespace

TEST(Random, SeedsGiveTheirFixedSequences) {
    struct Case {
        uint32_t seed;
        uint32_t firstStateWords[4];
        std::vector<uint32_t> sequence;
    } cases[] = {
        {0,
         {38, 0xa2, 0x237, 0x762},
         {0xcdc05dcf, 0xf6780aef, 0x41457df1, 0xa5bc7f31, 0xe07406e7, 0x89d19ea2}},
        // The arithmetic shift of a negative product leaves the high bits set (sign bit dropped).
        {12345,
         {0x7fff9da0, 0x3ee6, 0x7fffcd8c, 0x7fffdb64},
         {0x6645f496, 0x2034eb28, 0x82082b01, 0x7a69ecf3, 0x6ce1a31e, 0x0ab9b14f}},
        {0xFFFFFFFF,
         {0x23, 0x98, 0x216, 0x6f6},
         {0x9720e69d, 0x97b8085d, 0xeda9cde8, 0xcb5884db, 0x08a972ef, 0x06a0185c}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Random_SetSeed(c.seed), c.seed);
        EXPECT_EQ(Random_GetSeed(), c.seed);
        // Taken before Draw, so the index and words are those that seeding left.
        const RandomState state = Random_GetState();
        EXPECT_EQ(state.index, 0u);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(state.state[i], c.firstStateWords[i]) << c.seed << " word " << i;
        EXPECT_EQ(Draw(6), c.sequence) << c.seed;
    }
}

TEST(Random, OldVersionMaskDoesNotChangeTheSequence) {
    Random_SetSeed(99);
    const std::vector<uint32_t> current = Draw(1000);
    Random_UseOldVersion(true);
    Random_SetSeed(99);
    const std::vector<uint32_t> old = Draw(1000);
    // The switch outlives this test, so it goes back off before others draw.
    Random_UseOldVersion(false);
    EXPECT_EQ(old, current);
}

TEST(Random, IntegerAndRealRanges) {
    Random_SetSeed(7);
    std::set<uint32_t> dice;
    for (int i = 0; i < 2000; ++i) {
        // A negative bound counts by its magnitude: -6 gives 0 to 5, like 6.
        const uint32_t value = Random_Int(-6);
        ASSERT_LE(value, 5u);
        dice.insert(value);
        ASSERT_EQ(Random_Int(1), 0u);
        const double unit = Random_Real(1.0);
        ASSERT_GE(unit, 0.0);
        ASSERT_LT(unit, 1.0);
        const double ten = Random_Real(10);
        ASSERT_GE(ten, 0.0);
        ASSERT_LT(ten, 10.0);
        const double negative = Random_Real(-10);
        ASSERT_GT(negative, -10.0);
        ASSERT_LE(negative, 0.0);
    }
    EXPECT_EQ(dice.size(), 6u) << "every face comes up";
    // The magnitude of INT32_MIN is 2147483648, which fits uint32_t but not int32_t, so plain
    // signed negation would overflow.
    EXPECT_LT(Random_Int(INT32_MIN), 0x80000000u);
}
