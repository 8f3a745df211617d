// Particle systems: making particles, the four stages of a step, emitters, the limits on spawn chains
// and seeded runs that repeat exactly.
#include "tests/support/PackageFixture.h"

#include "Particle/ParticleSystem.h"
#include "Particle/ParticleType.h"
#include "Support/Support_Random.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>

namespace {

// Equal index and state array mean that both generators give the same numbers from here on. A test
// can therefore show that a call drew nothing, or drew exactly as many numbers as a replay from
// the same seed.
bool SameState(const RandomState& a, const RandomState& b) {
    return a.index == b.index && memcmp(a.state, b.state, sizeof a.state) == 0;
}

// Every field of every live particle, floats by their bits.
std::vector<uint32_t> Snapshot(int32_t system) {
    std::vector<uint32_t> out;
    for (const CParticle& p : ParticleSystem_Get(system)->particles) {
        // Comparing bits is stricter than comparing floats: 0.0 and -0.0 count as different, and a
        // NaN equals itself when its bits match.
        for (float f : {p.x, p.y, p.previousX, p.previousY, p.speed, p.direction, p.angle, p.alpha, p.size})
            out.push_back(std::bit_cast<uint32_t>(f));
        // Nine floats, these six integers and the colour make 16 words per particle.
        // SeededRunsRepeatBitForBit divides by that number, so a field added here changes its size
        // check.
        for (int32_t i : {int32_t(p.alive), p.type, p.age, p.life, p.frameOffset, p.wiggleSeed})
            out.push_back(uint32_t(i));
        out.push_back(p.colour);
    }
    return out;
}

class ParticleSystems : public ::testing::Test {
  protected:
    void SetUp() override {
        // The reset comes before the two Create calls, so the ids a test gets do not depend on the
        // tests that ran earlier.
        Particle_InitAll();
        Random_SetSeed(1);
        system = ParticleSystem_Create(-1, true);
        type = ParticleType_Create();
    }
    void TearDown() override { Particle_InitAll(); }
    // The index is not checked and the reference points into the system's own container. Assert
    // the count first, and fetch the particle again after an update or a clear.
    const CParticle& Particle(size_t i) const { return ParticleSystem_Get(system)->particles[i]; }
    int32_t Count() const { return ParticleSystem_ParticleCount(system); }

    // As a member it is constructed before SetUp runs and destroyed after TearDown, so it spans
    // the whole test.
    ConsoleCapture consoles;
    int32_t system = -1, type = -1;
};

TEST_F(ParticleSystems, NoParticlesAndNoRandomNumbersForCountsBelowOne) {
    for (int32_t number : {0, -3}) {
        const RandomState before = Random_GetState();
        ParticleSystem_CreateParticles(system, 1, 2, type, number);
        EXPECT_EQ(Count(), 0) << number;
        EXPECT_TRUE(SameState(before, Random_GetState())) << number;
    }
    ParticleSystem_CreateParticles(system + 1, 1, 2, type, 1);
    ParticleSystem_CreateParticles(system, 1, 2, type + 1, 1);
    // The whole text is compared, so this also shows that the counts 0 and -3 above printed
    // nothing.
    EXPECT_EQ(consoles.debug.text, "part_particles_create :: particle system does not exist!\n"
                                   "part_particles_create :: particle type does not exist!\n");
    EXPECT_EQ(Count(), 0);
    ParticleSystem_CreateParticlesColour(system, 1, 2, type, 0x123456, 2);
    EXPECT_EQ(Count(), 2);
    EXPECT_EQ(Particle(1).colour, 0x123456u);
    EXPECT_EQ(Particle(1).x, 1.0f);
}

TEST_F(ParticleSystems, AParticleDiesInTheUpdateThatBringsItsAgeToItsLife) {
    struct Case {
        int32_t life, updatesAlive;
    };
    // Life 3 gives ages 1 and 2 in the first two updates and death at age 3 in the third. Lives 0
    // and -2 are already passed when the first update makes the age 1, so they end together with
    // life 1.
    for (const Case c : {Case{0, 0}, Case{1, 0}, Case{3, 2}, Case{-2, 0}}) {
        // Each case needs an empty system, because the checks count all particles in it.
        ParticleSystem_ParticlesClear(system);
        ParticleType_Life(type, c.life, c.life);
        ParticleSystem_CreateParticles(system, 0, 0, type, 1);
        for (int32_t update = 1; update <= c.updatesAlive; ++update) {
            ParticleSystem_Update(system);
            EXPECT_EQ(Count(), 1) << c.life << " after " << update;
        }
        ParticleSystem_Update(system);
        EXPECT_EQ(Count(), 0) << c.life;
    }
}

TEST_F(ParticleSystems, DeathParticlesAppearWhereTheParentDied) {
    const int32_t spark = ParticleType_Create();
    ParticleType_Life(type, 0, 0);
    // The parent would go from x 10 to 15 if it moved. It dies in the ageing stage, before the
    // motion, so its sparks start from 10.
    ParticleType_Speed(type, 5, 5, 0, 0);
    ParticleType_Death(type, 3, spark);
    ParticleSystem_CreateParticles(system, 10, 20, type, 1);
    ParticleSystem_Update(system);
    ASSERT_EQ(Count(), 3);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(Particle(i).type, spark);
        EXPECT_EQ(Particle(i).previousX, 10.0f); // made at the parent's place, then moved with the rest
        EXPECT_EQ(Particle(i).age, 1);           // made during ageing, so aged in the same stage
    }
}

// A negative death number makes one particle with chance 1 in n, drawing exactly one number per death.
TEST_F(ParticleSystems, ANegativeDeathNumberIsAChanceOfOne) {
    const int32_t spark = ParticleType_Create();
    // Life 1 makes every parent die in the single update that follows.
    ParticleType_Life(type, 1, 1);
    // One in one is a certainty, so 50 deaths must leave exactly 50 sparks.
    ParticleType_Death(type, -1, spark);
    ParticleSystem_CreateParticles(system, 0, 0, type, 50);
    ParticleSystem_Update(system);
    EXPECT_EQ(Count(), 50);

    ParticleSystem_ParticlesClear(system);
    ParticleType_Death(type, -4, spark);
    // Equal bounds give their value without a draw, so the life of a spark adds nothing to the
    // number sequence replayed below.
    ParticleType_Life(spark, 100, 100);
    ParticleSystem_CreateParticles(system, 0, 0, type, 4000);
    // Seeding comes after the 4000 parents are made, since making them draws numbers too. The
    // replay then has to follow the update alone.
    Random_SetSeed(9);
    ParticleSystem_Update(system);
    // One draw for each death, and a spark's one draw (its wiggle seed) right after the death that made it.
    Random_SetSeed(9);
    // The replay must keep the order of the update: the spark's draw sits inside the branch,
    // between two deaths. Drawing all chances first and all wiggle seeds afterwards would give
    // another count.
    int32_t expected = 0;
    for (int i = 0; i < 4000; ++i)
        if (std::trunc(Random_Real(1.0) * 4) == 0) {
            ++expected;
            Random_Int(100000);
        }
    EXPECT_EQ(Count(), expected);
    // One in four of 4000 is 1000. The bounds catch a wrong chance that the update and the replay
    // might share, and the fixed seed keeps the result the same in each run.
    EXPECT_GT(expected, 900);
    EXPECT_LT(expected, 1100);
}

TEST_F(ParticleSystems, AStepTypeOfItsOwnIsRefusedOncePerParticleAndStep) {
    // The number is 2, yet one message per particle is expected: two particles give two messages,
    // not four.
    ParticleType_Step(type, 2, type);
    ParticleSystem_CreateParticles(system, 0, 0, type, 2);
    ParticleSystem_Update(system);
    EXPECT_EQ(Count(), 2);
    const std::string errors = consoles.error.text;
    size_t found = 0;
    // The search goes on one character after the last hit, which counts all occurrences whatever
    // text stands between them.
    for (size_t at = errors.find("a particle cannot spawn another of the same type"); at != std::string::npos;
         at = errors.find("a particle cannot spawn another of the same type", at + 1))
        ++found;
    EXPECT_EQ(found, 2u) << errors;
}

TEST_F(ParticleSystems, StepParticlesMadeDuringAgeingAreAgedInTheSameStage) {
    const int32_t child = ParticleType_Create();
    // Life 1 ends at the first ageing. If the children had to wait for the next step to age, the
    // count below would be 4 and not 1.
    ParticleType_Life(child, 1, 1);
    ParticleType_Step(type, 3, child);
    ParticleSystem_CreateParticles(system, 0, 0, type, 1);
    ParticleSystem_Update(system);
    EXPECT_EQ(Count(), 1); // the three children died in the stage that made them
}

TEST_F(ParticleSystems, ASpawnChainStopsAtTheStageLimitWithOneMessage) {
    ParticleType_Life(type, 0, 0);
    // Each particle dies at its first ageing and makes one more of its own type, which is aged in
    // the same stage and dies as well. Without a limit the update would never end. Unlike a step
    // type, a death type may be the type itself.
    ParticleType_Death(type, 1, type);
    ParticleSystem_CreateParticles(system, 0, 0, type, 1);
    ParticleSystem_Update(system);
    // The last particle of the chain dies too, but its successor is not made, so nothing is left.
    EXPECT_EQ(Count(), 0);
    const std::string text = consoles.debug.text;
    EXPECT_EQ(text,
              "part_system_update :: more than 1000000 particles made in one step, the rest are not made\n");
    // The next stage may make particles again.
    ParticleSystem_CreateParticles(system, 0, 0, type, 1);
    EXPECT_EQ(Count(), 1);
}

TEST_F(ParticleSystems, GravityPullsAParticleAtRestDownFasterEachStep) {
    ParticleType_Gravity(type, 0.5f, 270);
    ParticleSystem_CreateParticles(system, 0, 0, type, 1);
    float y = 0;
    // Gravity adds 0.5 to the speed before the move, so y grows by 0.5, 1.0, 1.5 and 2.0 and
    // reaches 0.5, 1.5, 3.0 and 5.0. Direction 270 is down, where y increases.
    for (float speed : {0.5f, 1.0f, 1.5f, 2.0f}) {
        ParticleSystem_Update(system);
        EXPECT_NEAR(Particle(0).speed, speed, 1e-6);
        EXPECT_NEAR(Particle(0).direction, 270.0f, 1e-4);
        y += speed;
        EXPECT_NEAR(Particle(0).y, y, 1e-5);
        EXPECT_NEAR(Particle(0).x, 0.0f, 1e-5);
    }
}

TEST_F(ParticleSystems, SizeAlphaAndColourFollowTheLife) {
    ParticleType_Life(type, 4, 4);
    ParticleType_Size(type, 1, 1, -0.4f, 0);
    ParticleType_Alpha3(type, 1, 0.5f, 0);
    ParticleType_Color2(type, 0x000000, 0x0000FF);
    ParticleSystem_CreateParticles(system, 0, 0, type, 1);
    EXPECT_EQ(Particle(0).colour, 0x000000u);
    struct Expected {
        float size, alpha;
        uint32_t colour;
    };
    // Ages 1, 2 and 3 are 1/4, 1/2 and 3/4 of the life. Alpha falls from 1 over 0.5 at half life
    // to 0. Size loses 0.4 a step and stops at 0 where it would be -0.2. The colour's low byte is
    // 255 times the fraction, rounded to nearest: 63.75 gives 0x40, 127.5 gives 0x80 and 191.25
    // gives 0xBF. A fourth update would end the particle.
    const Expected steps[] = {{0.6f, 0.75f, 0x40}, {0.2f, 0.5f, 0x80}, {0.0f, 0.25f, 0xBF}};
    for (const Expected& e : steps) {
        ParticleSystem_Update(system);
        EXPECT_NEAR(Particle(0).size, e.size, 1e-6);
        EXPECT_FLOAT_EQ(Particle(0).alpha, e.alpha);
        EXPECT_EQ(Particle(0).colour, e.colour);
    }
}

TEST_F(ParticleSystems, ABurstOfMinusFourDrawsOneNumberFirst) {
    const int32_t emitter = ParticleSystem_EmitterCreate(system);
    ParticleSystem_EmitterRegion(system, emitter, 0, 10, 0, 10, ps_shape_rectangle, ps_distr_linear);
    // Both outcomes have to turn up among the 16 seeds, or one branch of the check would pass
    // without having been tried.
    bool sawNone = false, sawOne = false;
    for (uint32_t seed = 1; seed <= 16; ++seed) {
        ParticleSystem_ParticlesClear(system);
        Random_SetSeed(seed);
        ParticleSystem_EmitterBurst(system, emitter, type, -4);
        // The state after the burst is kept before the same seed is set again, so that the burst
        // can be compared with a single hand-made draw.
        const RandomState after = Random_GetState();
        Random_SetSeed(seed);
        const bool made = Random_Int(4) == 0;
        EXPECT_EQ(Count(), made ? 1 : 0) << seed;
        // Only a burst that makes nothing can be compared here. A particle that is made draws
        // further numbers, for its place among other things, so the states differ then.
        if (!made) {
            EXPECT_TRUE(SameState(after, Random_GetState())) << seed;
        }
        (made ? sawOne : sawNone) = true;
    }
    EXPECT_TRUE(sawNone && sawOne);
    const RandomState before = Random_GetState();
    ParticleSystem_EmitterBurst(system, emitter, type, 0);
    EXPECT_TRUE(SameState(before, Random_GetState()));
}

TEST_F(ParticleSystems, EmittersPlaceTheirParticlesInsideTheirRegion) {
    struct Case {
        int32_t shape, distribution;
    };
    // The bare 9 in the last case gets only the box check that applies to each shape.
    const Case cases[] = {{ps_shape_rectangle, ps_distr_linear},
                          {ps_shape_ellipse, ps_distr_gaussian},
                          {ps_shape_diamond, ps_distr_invgaussian},
                          {ps_shape_line, ps_distr_linear},
                          {9, ps_distr_invgaussian}};
    const int32_t emitter = ParticleSystem_EmitterCreate(system);
    for (const Case& c : cases) {
        ParticleSystem_ParticlesClear(system);
        ParticleSystem_EmitterRegion(system, emitter, 100, 200, 50, 90, c.shape, c.distribution);
        ParticleSystem_EmitterBurst(system, emitter, type, 500);
        ASSERT_EQ(Count(), 500);
        for (size_t i = 0; i < 500; ++i) {
            // The place is scaled to 0..1 in a region 100 wide and 40 high, so one set of checks
            // fits all shapes: (150, 70) becomes (0.5, 0.5).
            const double u = (Particle(i).x - 100) / 100.0, v = (Particle(i).y - 50) / 40.0;
            // An ASSERT ends the test at the first particle outside, where an EXPECT could report
            // hundreds.
            ASSERT_TRUE(u >= 0 && u <= 1 && v >= 0 && v <= 1) << c.shape << ": " << u << ", " << v;
            if (c.shape == ps_shape_ellipse) {
                // The ellipse becomes a circle of radius 0.5 after scaling, so the squared
                // distance is at most 0.25. The extra 0.0001 allows for float rounding.
                EXPECT_LE((u - 0.5) * (u - 0.5) + (v - 0.5) * (v - 0.5), 0.2501);
            }
            if (c.shape == ps_shape_diamond) {
                EXPECT_LE(std::fabs(u - 0.5) + std::fabs(v - 0.5), 0.5001);
            }
            if (c.shape == ps_shape_line) {
                // The line is the diagonal from the region's minimum corner to its maximum corner,
                // where both fractions are equal.
                EXPECT_NEAR(u, v, 1e-5);
            }
        }
    }
}

TEST_F(ParticleSystems, EmitterSlotsAreReusedAndStreamsRunAtTheEndOfAStep) {
    const int32_t first = ParticleSystem_EmitterCreate(system);
    const int32_t second = ParticleSystem_EmitterCreate(system);
    EXPECT_EQ(second, 1);
    ParticleSystem_EmitterDestroy(system, first);
    EXPECT_FALSE(ParticleSystem_EmitterExists(system, first));
    // A destroyed slot takes stream values silently and makes nothing.
    ParticleSystem_EmitterStream(system, first, type, 5);
    ParticleSystem_Update(system);
    EXPECT_EQ(Count(), 0);
    EXPECT_EQ(consoles.debug.text, "");
    EXPECT_EQ(ParticleSystem_EmitterCreate(system), first);
    EXPECT_EQ(ParticleSystem_EmitterCreate(system + 5), -1);

    ParticleSystem_EmitterStream(system, second, type, 4);
    ParticleSystem_Update(system);
    // Four and not nine: the stream of 5 set on the destroyed slot is not carried over to the
    // emitter made there later.
    ASSERT_EQ(Count(), 4);
    EXPECT_EQ(Particle(0).age, 0); // made in the last stage, not aged yet
    ParticleSystem_EmitterStream(system, 7, type, 4);
    ParticleSystem_EmitterStream(system + 3, 0, type, 4);
    // The full text holds these two messages only, so the EmitterCreate on a system that does not
    // exist returned -1 without printing here.
    EXPECT_EQ(consoles.debug.text, "part_emitter_stream :: specified emitter does not exist\n"
                                   "part_emitter_stream :: particle system does not exist!\n");
    ParticleSystem_EmitterDestroyAll(system);
    EXPECT_FALSE(ParticleSystem_EmitterExists(system, second));
    // Destroying emitters leaves the particles they made.
    EXPECT_EQ(Count(), 4);
}

TEST_F(ParticleSystems, DestroyedTypesLeaveTheirParticlesAgeingInPlace) {
    ParticleType_Life(type, 3, 3);
    ParticleType_Speed(type, 2, 2, 0, 0);
    ParticleSystem_CreateParticles(system, 0, 0, type, 1);
    ParticleType_Destroy(type);
    ParticleSystem_Update(system);
    ASSERT_EQ(Count(), 1);
    // The type gave speed 2, but motion needs the type, so x stays 0. Ageing goes by the life the
    // particle got when it was made.
    EXPECT_EQ(Particle(0).x, 0.0f);
    EXPECT_EQ(Particle(0).age, 1);
    ParticleSystem_Update(system);
    ParticleSystem_Update(system);
    EXPECT_EQ(Count(), 0);
}

TEST_F(ParticleSystems, SeededRunsRepeatBitForBit) {
    auto run = [&] {
        // Both runs must start from empty tables, because type ids are part of the snapshot and a
        // second run would otherwise get other ids.
        Particle_InitAll();
        Random_SetSeed(123);
        const int32_t s = ParticleSystem_Create(-1, true);
        const int32_t flake = ParticleType_Create();
        ParticleType_Speed(flake, 1, 3, -0.01f, 0.5f);
        ParticleType_Direction(flake, 200, 340, 0.5f, 10);
        ParticleType_Life(flake, 40, 90);
        ParticleType_ColorHSV(flake, 0, 255, 100, 200, 128, 255);
        ParticleType_Gravity(flake, 0.05f, 270);
        ParticleType_Orientation(flake, 0, 360, 2, 5, true);
        const int32_t puff = ParticleType_Create();
        ParticleType_Life(puff, 5, 15);
        ParticleType_ColorMix(puff, 0xFF0000, 0x00FF00);
        // Flakes and puffs make each other, with chances of 1 in 3 at a death and 1 in 5 in a
        // step. A single draw out of order therefore spreads through the rest of the run.
        ParticleType_Death(flake, -3, puff);
        ParticleType_Step(puff, -5, flake);
        const int32_t rain = ParticleSystem_EmitterCreate(s);
        ParticleSystem_EmitterRegion(s, rain, 0, 640, -20, 0, ps_shape_ellipse, ps_distr_gaussian);
        ParticleSystem_EmitterStream(s, rain, flake, 3);
        const int32_t dust = ParticleSystem_EmitterCreate(s);
        ParticleSystem_EmitterRegion(s, dust, 0, 640, 400, 480, ps_shape_diamond, ps_distr_invgaussian);
        ParticleSystem_EmitterStream(s, dust, puff, -4);
        // The longest life is 90, so 300 frames include several generations of deaths.
        for (int frame = 0; frame < 300; ++frame)
            ParticleSystem_UpdateAll();
        std::vector<uint32_t> snapshot = Snapshot(s);
        // One more draw at the end shows a difference in the number of draws, even if the
        // particles happen to match.
        snapshot.push_back(std::bit_cast<uint64_t>(Random_Real(1.0)) & 0xFFFFFFFF);
        return snapshot;
    };
    const std::vector<uint32_t> first = run();
    const std::vector<uint32_t> second = run();
    // With 16 words a particle this asks for at least 100 particles. Two empty runs would be equal
    // as well and prove nothing.
    EXPECT_GT(first.size(), 16u * 100);
    EXPECT_EQ(first, second);
}

TEST_F(ParticleSystems, SystemIdsAreReusedAndClearingPutsTheDefaultsBack) {
    const int32_t other = ParticleSystem_Create(-1, true);
    EXPECT_EQ(other, system + 1);
    // The values set here differ from the defaults, so the checks after the clear can tell a reset
    // field from an untouched one.
    ParticleSystem_Depth(system, 12);
    ParticleSystem_Position(system, 3, 4);
    ParticleSystem_DrawOrder(system, false);
    ParticleSystem_AutomaticUpdate(system, false);
    ParticleSystem_EmitterCreate(system);
    ParticleSystem_CreateParticles(system, 0, 0, type, 2);
    ParticleSystem_UpdateAll();
    EXPECT_EQ(Particle(0).age, 0); // not updated automatically
    ParticleSystem_Clear(system);
    // The reference is taken after the clear and must not be used once the system is destroyed
    // below.
    const CParticleSystem& s = *ParticleSystem_Get(system);
    EXPECT_EQ(s.depth, 0.0f);
    EXPECT_EQ(s.x, 0.0f);
    EXPECT_EQ(s.oldToNew, 1);
    EXPECT_EQ(s.automaticUpdate, 1);
    EXPECT_TRUE(s.particles.empty());
    EXPECT_TRUE(s.emitters.empty());
    ParticleSystem_Destroy(system);
    EXPECT_FALSE(ParticleSystem_Exists(system));
    EXPECT_EQ(ParticleSystem_ParticleCount(system), 0);
    // The freed id is taken again although the other system still holds the id after it.
    EXPECT_EQ(ParticleSystem_Create(-1, true), system);
}

} // namespace
