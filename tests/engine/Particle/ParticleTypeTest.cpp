// Particle types: the table's slot reuse, what the setters write, and the random draw every particle
// value comes from.
#include "Particle/ParticleSystem.h"
#include "Particle/ParticleType.h"
#include "Support/Support_Random.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Used to show that a call left the generator alone, or moved it exactly as far as a replay from
// the same seed.
bool SameRandomState(const RandomState& a, const RandomState& b) {
    return a.index == b.index && memcmp(a.state, b.state, sizeof a.state) == 0;
}

class ParticleTypes : public ::testing::Test {
  protected:
    // Ids are expected to start at 0, so the tables must be empty before each test.
    void SetUp() override { Particle_InitAll(); }
    void TearDown() override { Particle_InitAll(); }
};

TEST_F(ParticleTypes, AFreedIdIsTakenAgainBeforeTheTableGrowsByOne) {
    EXPECT_EQ(ParticleType_Create(), 0);
    EXPECT_EQ(ParticleType_Create(), 1);
    EXPECT_EQ(ParticleType_Create(), 2);
    ParticleType_Destroy(1);
    EXPECT_FALSE(ParticleType_Exists(1));
    EXPECT_EQ(ParticleType_Create(), 1);
    // The length counts slots, not living types. Reusing slot 1 leaves it at 3, and only the next
    // Create, with no free slot, makes it 4.
    EXPECT_EQ(ParticleType_TableLength(), 3);
    EXPECT_EQ(ParticleType_Create(), 3);
    EXPECT_EQ(ParticleType_TableLength(), 4);
    EXPECT_FALSE(ParticleType_Exists(-1));
    // With a length of 4 the last id is 3, so 4 is the first one past the end.
    EXPECT_FALSE(ParticleType_Exists(4));
    // Setters on ids that do not exist are ignored.
    ParticleType_Life(9, 1, 2);
    ParticleType_Shape(-1, 3);
}

TEST_F(ParticleTypes, SettersWriteOnlyTheirFields) {
    const int32_t id = ParticleType_Create();
    const CParticleType& t = *ParticleType_Get(id);
    // The middle value is the mean of the two ends: (1 + 0) / 2 = 0.5.
    ParticleType_Alpha2(id, 1, 0);
    EXPECT_EQ(t.alphaStart, 1.0f);
    EXPECT_EQ(t.alphaMiddle, 0.5f);
    EXPECT_EQ(t.alphaEnd, 0.0f);

    // A sprite keeps the shape for when the sprite is gone; a shape drops the sprite.
    ParticleType_Shape(id, 5);
    ParticleType_Sprite(id, 2, false, true, true);
    EXPECT_EQ(t.sprite, 2);
    EXPECT_EQ(t.shape, 5);
    EXPECT_EQ(t.animate, 0);
    EXPECT_EQ(t.stretch, 1);
    EXPECT_EQ(t.randomStartFrame, 1);
    ParticleType_Shape(id, 7);
    EXPECT_EQ(t.sprite, -1);

    // Clearing puts mode 0 and white back but leaves the rgb mode's last three bounds.
    ParticleType_ColorRGB(id, 1, 2, 3, 4, 5, 6);
    EXPECT_EQ(t.colourMode, PARTICLE_COLOUR_RGB);
    ParticleType_Clear(id);
    EXPECT_EQ(t.colourMode, PARTICLE_COLOUR_FIXED);
    EXPECT_EQ(t.colour[0], 0xFFFFFFu);
    EXPECT_EQ(t.colour[1], 0xFFFFFFu);
    EXPECT_EQ(t.colour[2], 0xFFFFFFu);
    EXPECT_EQ(t.colour[3], 4u);
    EXPECT_EQ(t.colour[4], 5u);
    EXPECT_EQ(t.colour[5], 6u);
    EXPECT_EQ(t.lifeMin, 100);
    EXPECT_EQ(t.gravityDirection, 270.0f);
    EXPECT_EQ(t.sprite, -1);
    EXPECT_EQ(t.animate, 1);
}

TEST_F(ParticleTypes, AnEmptyRangeGivesItsMinimumWithoutADraw) {
    struct Case {
        float min, max;
        int32_t distribution;
    };
    // A maximum below the minimum, as in 5 to 3, counts as empty too and gives 5, not a value
    // between them.
    const Case cases[] = {{5, 5, 0}, {5, 5, 1}, {5, 5, 2}, {5, 3, 0}, {5, 3, 2}};
    Random_SetSeed(11);
    for (const Case& c : cases) {
        const RandomState before = Random_GetState();
        EXPECT_EQ(Particle_RandomInRange(c.min, c.max, c.distribution), c.min);
        EXPECT_TRUE(SameRandomState(before, Random_GetState()));
    }
    // A linear draw takes exactly one number.
    const float value = Particle_RandomInRange(2, 4, ps_distr_linear);
    const RandomState after = Random_GetState();
    // The cases above drew nothing, so the linear value used the first number after seed 11.
    // Seeding again gives that same number for the comparison.
    Random_SetSeed(11);
    const double first = Random_Real(1.0);
    EXPECT_TRUE(SameRandomState(after, Random_GetState()));
    // The sum is made in double and narrowed once at the end. The comparison is exact, so rounding
    // at another point could fail it.
    EXPECT_EQ(value, static_cast<float>(2.0 + first * 2.0));
}

TEST_F(ParticleTypes, TheBellDistributionsGatherWhereTheySay) {
    Random_SetSeed(5);
    constexpr int kDraws = 100000;
    int middle = 0, edges = 0, outside = 0;
    for (int i = 0; i < kDraws; ++i) {
        const float g = Particle_RandomInRange(0, 6, ps_distr_gaussian);
        const float inverse = Particle_RandomInRange(0, 6, ps_distr_invgaussian);
        // An even spread would put a third of the draws in 2..4 and a third in the two outer bands
        // together. The bounds below are far enough from that to tell the distributions apart.
        middle += g >= 2 && g <= 4;
        edges += inverse < 1 || inverse > 5;
        // The maximum itself counts as outside, so the range is half open: 0 is allowed, 6 is not.
        outside += g < 0 || g >= 6 || inverse < 0 || inverse >= 6;
    }
    EXPECT_GT(middle, kDraws * 63 / 100);
    EXPECT_LT(middle, kDraws * 72 / 100);
    EXPECT_GT(edges, kDraws * 60 / 100);
    EXPECT_EQ(outside, 0);
}

} // namespace
