// The built-in effects: the speed scale, what an effect makes and where, and the two systems' life.
#include "Particle/Effect.h"
#include "Particle/ParticleSystem.h"
#include "Particle/ParticleType.h"
#include "Room/CRoom.h"
#include "Run/Run_Main.h"
#include "Base/Runner_Package.h"
#include "Support/Support_Random.h"

#include <gtest/gtest.h>

namespace {

// Makes effects in a 640 by 480 room at speed 30 and checks the particles that come out. The first
// argument of Effect_Create picks the shared system: true fills the one read by Below, false the
// one read by Above. Systems, types, the room pointer and the measured rate are global, so
// particle state is reset both before and after a test, and the random seed is fixed to make the
// draws repeatable. No test runs an update, so particles still hold the values they were created
// with.
class Effects : public ::testing::Test {
  protected:
    void SetUp() override {
        Particle_InitAll();
        Random_SetSeed(17);
        room.width = 640;
        room.height = 480;
        room.speed = 30;
        Run_Room = &room;
        Run_FPS = 30;
    }
    void TearDown() override {
        Run_Room = nullptr;
        Run_FPS = 0;
        Particle_InitAll();
    }
    // The id is looked up again on each call, so this still finds the system after it was
    // destroyed and made anew. The result is dereferenced directly, so an effect must have been
    // created first.
    const std::vector<CParticle>& Above() const {
        return ParticleSystem_Get(Effect_AboveSystem())->particles;
    }
    const std::vector<CParticle>& Below() const {
        return ParticleSystem_Get(Effect_BelowSystem())->particles;
    }

    CRoom room;
};

TEST_F(Effects, TheSpeedScaleFollowsTheRoomSpeedAndTheMeasuredRate) {
    struct Case {
        int32_t speed, fps;
        float scale;
    };
    // At speed 60 a measured 45 is used as it is, giving 30 / 45, while 55 is close enough to
    // count as the full 60 and gives 0.5. A rate of 20 would give 1.5 but the scale stops at 1,
    // and a room speed of 20 also gives 1.
    const Case cases[] = {{30, 30, 1},    {60, 60, 0.5f}, {60, 45, 30.0f / 45},
                          {60, 55, 0.5f}, {60, 20, 1},    {20, 60, 1}};
    for (const Case& c : cases) {
        room.speed = c.speed;
        Run_FPS = c.fps;
        EXPECT_FLOAT_EQ(Effect_SpeedScale(), c.scale) << c.speed << " " << c.fps;
    }
}

TEST_F(Effects, ASmallExplosionMakesTwentyParticlesAndOneBlackOne) {
    Effect_Create(true, ef_explosion, 100, 50, 0, 0x00FF00);
    // This refers to the system's own vector, not to its elements, so it stays good when the
    // second explosion makes the vector grow.
    const std::vector<CParticle>& made = Below();
    ASSERT_EQ(made.size(), 21u);
    for (size_t i = 0; i < 20; ++i) {
        EXPECT_GE(made[i].life, 10);
        EXPECT_LE(made[i].life, 14);
        EXPECT_EQ(made[i].colour, 0x00FF00u);
        EXPECT_EQ(made[i].x, 100.0f);
    }
    EXPECT_EQ(made[20].life, 15);
    EXPECT_EQ(made[20].colour, 0u);
    EXPECT_TRUE(Above().empty());
    EXPECT_EQ(ParticleSystem_Get(Effect_BelowSystem())->depth, 100000.0f);
    EXPECT_EQ(ParticleSystem_Get(Effect_AboveSystem())->depth, -100000.0f);

    // At twice the rate lives double and speeds halve.
    room.speed = 60;
    Run_FPS = 60;
    // The first 21 particles are still there, so the new burst starts at index 21 and its black
    // particle is at 41. The upper bound is 29, not twice 14, because an odd life is possible at
    // this scale.
    Effect_Create(true, ef_explosion, 100, 50, 0, 0x00FF00);
    ASSERT_EQ(made.size(), 42u);
    for (size_t i = 21; i < 41; ++i) {
        EXPECT_GE(made[i].life, 20);
        EXPECT_LE(made[i].life, 29);
        EXPECT_EQ(made[i].speed, 1.0f);
    }
    EXPECT_EQ(made[41].life, 30);
}

TEST_F(Effects, RainFallsFromAboveTheWholeRoomWhateverThePoint) {
    Effect_Create(false, ef_rain, 0, 0, 1, 0xFFFFFF);
    ASSERT_EQ(Above().size(), 5u);
    for (const CParticle& p : Above()) {
        EXPECT_GE(p.x, 0.0f);
        // The span goes 128 past the right edge of the 640 wide room. Direction 260 leans a little
        // left of straight down, so drops that start out there drift into view.
        EXPECT_LT(p.x, 768.0f);
        EXPECT_GE(p.y, -30.0f);
        EXPECT_LT(p.y, -10.0f);
        EXPECT_EQ(p.life, 96); // a fifth of the room's height
        EXPECT_EQ(p.direction, 260.0f);
    }
}

TEST_F(Effects, SizesPickTheirVariantAndEveryKindMakesItsParticles) {
    struct Case {
        int32_t kind, size;
        size_t made;
    };
    // A size outside 0 to 2 is not refused: firework makes 75 for 0 and 250 for 2, but 150 for 7,
    // and snow makes 3 for both 7 and -1. An unknown kind, 12 or -1, makes nothing.
    const Case cases[] = {{ef_explosion, 2, 21},
                          {ef_ring, 7, 1},
                          {ef_ellipse, 0, 1},
                          {ef_firework, 0, 75},
                          {ef_firework, 7, 150},
                          {ef_firework, 2, 250},
                          {ef_smoke, 0, 6},
                          {ef_smokeup, 2, 16},
                          {ef_star, 1, 1},
                          {ef_spark, 1, 1},
                          {ef_flare, 1, 1},
                          {ef_cloud, 2, 1},
                          {ef_rain, 2, 9},
                          {ef_snow, 7, 3},
                          {ef_snow, -1, 3},
                          {12, 1, 0},
                          {-1, 1, 0}};
    for (const Case& c : cases) {
        Effect_ClearAll();
        Effect_Create(false, c.kind, 320, 240, c.size, 0xFFFFFF);
        EXPECT_EQ(Above().size(), c.made) << c.kind << " size " << c.size;
    }
    // The types are made once, 35 of them, before any of the script's.
    EXPECT_EQ(ParticleType_TableLength(), 35);
    // The effects hold ids 0 to 34, so the next type created gets 35.
    EXPECT_EQ(ParticleType_Create(), 35);
}

TEST_F(Effects, SystemsAndTypesComeBackAfterAScriptDestroysThem) {
    Effect_Create(false, ef_star, 0, 0, 0, 0xFFFFFF);
    const int32_t above = Effect_AboveSystem();
    ParticleSystem_Destroy(above);
    Effect_Create(false, ef_star, 0, 0, 0, 0xFFFFFF);
    EXPECT_TRUE(ParticleSystem_Exists(Effect_AboveSystem()));
    EXPECT_EQ(Above().size(), 1u);
    Effect_ClearAll();
    EXPECT_TRUE(Above().empty());
    ParticleType_DestroyAll();
    Effect_Create(false, ef_star, 0, 0, 0, 0xFFFFFF);
    EXPECT_EQ(Above().size(), 1u);
    EXPECT_EQ(ParticleType_TableLength(), 35);
    // A restart forgets the systems, so a script's system at the same id is never cleared as an effect's.
    Particle_InitAll();
    // This system may get the id an effect system had before the reset. Its single particle must
    // survive Effect_ClearAll.
    const int32_t script = ParticleSystem_Create(-1, true);
    ParticleSystem_CreateParticles(script, 0, 0, ParticleType_Create(), 1);
    Effect_ClearAll();
    EXPECT_EQ(ParticleSystem_ParticleCount(script), 1);
}

TEST_F(Effects, SmokeSpreadsItsPuffsAroundThePoint) {
    Effect_Create(true, ef_smoke, 200, 100, 2, 0x808080);
    ASSERT_EQ(Below().size(), 16u);
    // The bounds alone would also pass if all 16 puffs sat on one spot, so at least one x must
    // differ from the first.
    bool spread = false;
    for (const CParticle& p : Below()) {
        EXPECT_GE(p.x, 170.0f);
        EXPECT_LT(p.x, 230.0f);
        EXPECT_GE(p.y, 70.0f);
        EXPECT_LT(p.y, 130.0f);
        spread = spread || p.x != Below()[0].x;
        EXPECT_EQ(p.life, 50);
    }
    EXPECT_TRUE(spread);
}

} // namespace
