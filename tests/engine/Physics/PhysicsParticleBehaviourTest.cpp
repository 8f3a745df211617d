// What the particle flags, the group flags and the fixtures make particles do, each measured against
// the same scene without the flag (scale 0.1, 60 steps a second, particle radius 2 room units).
#include "tests/engine/Physics/PhysicsParticleScene.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace {

using namespace particle_scene;

constexpr uint32_t kSpring = 1u << 3, kElastic = 1u << 4, kTensile = 1u << 7, kColourMixing = 1u << 8,
                   kBarrier = 1u << 10, kStaticPressure = 1u << 11, kReactive = 1u << 12,
                   kRepulsive = 1u << 13;
constexpr uint32_t kSolid = 1, kRigid = 2;

// A group of the particle and group flags: a box of the half sizes at (x, y), turned by the angle
// (degrees), moving at (vx, vy).
double GroupOf(Particles& t, uint32_t flags, uint32_t groupFlags, double x, double y, double halfWidth,
               double halfHeight, double vx = 0, double vy = 0, double angle = 0, double strength = 1) {
    t.Call("physics_particle_group_begin",
           {double(flags), double(groupFlags), x, y, angle, vx, vy, 0, 255, 1, strength, 0});
    t.Call("physics_particle_group_box", {halfWidth, halfHeight});
    return t.Call("physics_particle_group_end");
}

// Room units.
double X(int32_t i) {
    return Particles::System().position[size_t(i)].x * 10.0;
}
double Y(int32_t i) {
    return Particles::System().position[size_t(i)].y * 10.0;
}
double Distance(int32_t a, int32_t b) {
    return std::hypot(X(a) - X(b), Y(a) - Y(b));
}
double Top() {
    double top = std::numeric_limits<double>::max();
    for (int32_t i = 0; i < Particles::System().Count(); ++i)
        top = std::min(top, Y(i));
    return top;
}

struct Weightless : Particles {
    void SetUp() override {
        Particles::SetUp();
        Call("physics_world_gravity", {0, 0});
        Call("physics_particle_set_radius", {2});
    }
};

// The mean distance of the particles from their centre.
double Spread() {
    const int32_t n = Particles::System().Count();
    double cx = 0, cy = 0, sum = 0;
    for (int32_t i = 0; i < n; ++i)
        cx += X(i) / n, cy += Y(i) / n;
    for (int32_t i = 0; i < n; ++i)
        sum += std::hypot(X(i) - cx, Y(i) - cy) / n;
    return sum;
}

// The nearest the first group's particles came to the rest over the frames.
double Closest(int32_t firstCount, int32_t frames) {
    double closest = std::numeric_limits<double>::max();
    for (int32_t frame = 0; frame < frames; ++frame) {
        Particles::Frames(1);
        for (int32_t i = 0; i < firstCount; ++i)
            for (int32_t j = firstCount; j < Particles::System().Count(); ++j)
                closest = std::min(closest, Distance(i, j));
    }
    return closest;
}

// Each scene is made once without the flag and once with it (`flag` is then the flag); the measure
// must fall in the first range without it and in the second with it. Diameters are 4 room units.
struct FlagCase {
    const char* name;
    uint32_t flag;
    double (*run)(Weightless& t, uint32_t flag);
    double plainLow, plainHigh, flaggedLow, flaggedHigh;
};

// A 5 x 5 group whose corner particle is kicked away at 3 m/s: how far it is from its neighbour 2 s on.
double Kicked(Weightless& t, uint32_t flag) {
    GroupOf(t, flag, 0, 200, 200, 6, 6);
    Particles::System().velocity[0] = {-3, -3};
    Particles::Frames(120);
    return Distance(0, 1);
}

// Two touching particles moving apart at 30 room units a second: their distance 2 s on.
double Parting(Weightless& t, uint32_t flag) {
    t.Create(200, 200, flag, -30, 0);
    t.Create(203, 200, flag, 30, 0);
    Particles::Frames(120);
    return Distance(0, 1);
}

// A particle of the flag a quarter diameter from a plain one, both still: their distance half a second on.
double Overlapping(Weightless& t, uint32_t flag) {
    t.Create(200, 200, flag);
    t.Create(201, 200);
    Particles::Frames(30);
    return Distance(0, 1);
}

// A loose 6 x 6 square of particles 0.9 diameters apart: its spread 2 s on.
double LooseSquare(Weightless& t, uint32_t flag) {
    for (int32_t i = 0; i < 36; ++i)
        t.Create(200 + 3.6 * (i % 6), 200 + 3.6 * (i / 6), flag);
    Particles::Frames(120);
    return Spread();
}

// A red particle touching a blue one: how far apart their red bytes are half a second on.
double RedBesideBlue(Weightless& t, uint32_t flag) {
    t.Create(200, 200, flag, 0, 0, 0x0000FF);
    t.Create(203, 200, flag, 0, 0, 0xFF0000);
    Particles::Frames(30);
    return std::abs(int(Particles::System().colour[0].r) - int(Particles::System().colour[1].r));
}

// A group thrown at a still one, both with the group flag: the nearest their particles came.
double Thrown(Weightless& t, uint32_t groupFlag) {
    const double first = GroupOf(t, 0, groupFlag, 180, 200, 6, 6, 60, 0);
    GroupOf(t, 0, groupFlag, 215, 200, 6, 6);
    return Closest(int32_t(t.Call("physics_particle_group_count", {first})), 90);
}

// Thirty particles shot at a one-particle fence of wall particles with the flag: how many got past.
double Fenced(Weightless& t, uint32_t flag) {
    GroupOf(t, kWall | flag, 0, 200, 200, 1, 30);
    const int32_t fence = Particles::System().Count();
    for (int32_t i = 0; i < 30; ++i)
        t.Create(170 + (i % 3) * 4, 175 + (i / 3) * 5, 0, 240, 0);
    Particles::Frames(60);
    int32_t past = 0;
    for (int32_t i = fence; i < Particles::System().Count(); ++i)
        past += X(i) > 200;
    return past;
}

TEST_F(Weightless, EachFlagDoesWhatItsNamePromisesAndNothingWithoutIt) {
    const FlagCase cases[] = {
        {"spring", kSpring, Kicked, 30, 1e9, 2, 4},
        {"elastic", kElastic, Kicked, 30, 1e9, 2, 4},
        {"reactive", kReactive, Parting, 30, 1e9, 2, 4},
        {"repulsive", kRepulsive, Overlapping, 0.9, 1.1, 4, 1e9},
        {"tensile", kTensile, LooseSquare, 8, 8.5, 0, 7},
        {"colour mixing", kColourMixing, RedBesideBlue, 255, 255, 0, 8},
        {"solid group", kSolid, Thrown, 0, 2.5, 3, 1e9},
        {"barrier", kBarrier, Fenced, 1, 30, 0, 0},
    };
    for (const FlagCase& c : cases)
        for (const bool flagged : {false, true}) {
            Call("physics_particle_delete_region_circle", {0, 0, 1e5});
            Frames(1);
            ASSERT_EQ(Count(), 0);
            const double measure = c.run(*this, flagged ? c.flag : 0);
            EXPECT_GE(measure, flagged ? c.flaggedLow : c.plainLow)
                << c.name << (flagged ? " flagged" : " plain");
            EXPECT_LE(measure, flagged ? c.flaggedHigh : c.plainHigh)
                << c.name << (flagged ? " flagged" : " plain");
        }
}

TEST_F(Weightless, ColoursMixOnlyWhenBothParticlesCarryTheFlag) {
    Create(200, 200, kColourMixing, 0, 0, 0x0000FF);
    Create(203, 200, 0, 0, 0, 0xFF0000);
    Frames(30);
    EXPECT_EQ(System().colour[0].r, 255);
    EXPECT_EQ(System().colour[1].b, 255);
}

TEST_F(Weightless, GroupStrengthScalesTheSpringsAndOutOfRangeStrengthsAreBounded) {
    struct Case {
        double strength;
        double low, high; // the kicked particle's distance from its neighbour
    };
    const Case cases[] = {{0, 30, 1e9}, {0.2, 2, 12},  {1, 2, 4},
                          {1e30, 2, 4}, {-5, 30, 1e9}, {std::numeric_limits<double>::quiet_NaN(), 30, 1e9}};
    for (const Case& c : cases) {
        Call("physics_particle_delete_region_circle", {0, 0, 1e5});
        Frames(1);
        GroupOf(*this, kSpring, 0, 200, 200, 6, 6, 0, 0, 0, c.strength);
        System().velocity[0] = {-3, -3};
        Frames(120);
        EXPECT_GE(Distance(0, 1), c.low) << c.strength;
        EXPECT_LE(Distance(0, 1), c.high) << c.strength;
    }
}

TEST_F(Weightless, BondsFollowTheirParticlesAndGoWithThem) {
    const double group = GroupOf(*this, kSpring, 0, 200, 200, 6, 6);
    const size_t bonds = System().pairs.size();
    // A 5 x 5 lattice: 20 across, 20 down and 32 diagonal.
    EXPECT_EQ(bonds, 72u);
    Create(100, 100);
    Call("physics_particle_delete", {0});
    Frames(1);
    EXPECT_EQ(System().pairs.size(), bonds - 3); // the corner's three
    for (const ParticleSystem::Pair& pair : System().pairs) {
        EXPECT_EQ(System().group[size_t(pair.a)], World()->ParticleGroupById(int32_t(group)));
        EXPECT_EQ(System().group[size_t(pair.b)], World()->ParticleGroupById(int32_t(group)));
        EXPECT_NEAR(Distance(pair.a, pair.b), pair.length * 10, 0.01);
    }
    Call("physics_particle_group_delete", {group});
    Frames(1);
    EXPECT_TRUE(System().pairs.empty());
}

// Two spring groups side by side, the second pulled away at 1 m/s: joined, they hold together.
TEST_F(Weightless, JoinedSpringGroupsHoldTogetherAcrossTheSeam) {
    for (const bool joined : {false, true}) {
        Call("physics_particle_delete_region_circle", {0, 0, 1e5});
        Frames(1);
        const double a = GroupOf(*this, kSpring, 0, 200, 200, 6, 6);
        const double b = GroupOf(*this, kSpring, 0, 215, 200, 6, 6);
        if (joined) Call("physics_particle_group_join", {a, b});
        const int32_t half = System().Count() / 2;
        for (int32_t i = half; i < System().Count(); ++i)
            System().velocity[size_t(i)] = {1, 0};
        Frames(120);
        const double gap = X(half) - X(0);
        if (joined) {
            EXPECT_NEAR(gap, 15, 2);
        } else {
            EXPECT_GT(gap, 30);
        }
    }
}

TEST_F(Weightless, AHeapOfReactiveParticlesTakesABoundedNumberOfBonds) {
    for (int32_t i = 0; i < 400; ++i)
        Create(200 + (i % 7) * 0.1, 200 + (i % 5) * 0.1, kReactive);
    Frames(10);
    EXPECT_LE(System().pairs.size(), 6u * 400 / 2);
    EXPECT_GT(System().pairs.size(), 0u);
    EXPECT_EQ(Count(), 400);
}

TEST_F(ParticleBox, StaticPressureHoldsAPoolHigherThanWater) {
    Call("physics_particle_set_radius", {2});
    double tops[2] = {};
    for (int32_t flagged = 0; flagged < 2; ++flagged) {
        Call("physics_particle_delete_region_circle", {0, 0, 1e5});
        Frames(1);
        GroupOf(*this, flagged ? kStaticPressure : 0, 0, 200, 250, 99, 49);
        Frames(300);
        tops[flagged] = Top();
        EXPECT_LT(Y(0), 300);
    }
    EXPECT_LT(tops[1], tops[0] - 5);
}

// A rigid square of 20 room units dropped turned on the floor of the box tips onto its nearer face.
TEST_F(ParticleBox, ARigidGroupTipsOntoAFaceAndRestsOnTheFloor) {
    Call("physics_particle_set_radius", {2});
    const std::pair<double, double> cases[] = {{10, 0}, {30, 0}, {60, -90}, {-20, 0}};
    for (const auto& [angle, face] : cases) {
        Call("physics_particle_delete_region_circle", {0, 0, 1e5});
        Frames(1);
        const double id = GroupOf(*this, 0, kRigid, 200, 200, 10, 10, 0, 0, angle);
        Frames(240);
        EXPECT_NEAR(Call("physics_particle_group_get_angle", {id}), face, 0.5) << angle;
        EXPECT_NEAR(Call("physics_particle_group_get_centre_y", {id}), 290, 2) << angle;
        for (int32_t i = 0; i < System().Count(); ++i)
            ASSERT_LT(Y(i), 300) << angle;
    }
}

// A slope of 30 degrees from (100, 200) down to (400, 373), its friction given.
struct Ramp : Particles {
    std::vector<packer::RoomInstanceRecord> Instances() override {
        return {InstanceOf(kPlain, 100001, 0, 0)};
    }
    void Bind(double friction) {
        const double fixture = Call("physics_fixture_create");
        Call("physics_fixture_set_density", {fixture, 0});
        Call("physics_fixture_set_friction", {fixture, friction});
        Call("physics_fixture_set_edge_shape", {fixture, 100, 200, 400, 373});
        Call("physics_fixture_bind", {fixture, -1}, InstanceById(100001));
        Call("physics_fixture_delete", {fixture});
    }
    static double SlopeY(double x) { return 200 + (x - 100) * 173.0 / 300.0; }
};

TEST_F(Ramp, ARigidGroupSlidesDownASmoothSlopeAndHoldsOnARoughOne) {
    const std::pair<double, bool> cases[] = {{0, true}, {0.1, true}, {1, false}};
    for (const auto& [friction, slides] : cases) {
        Load(Instances());
        Call("physics_particle_set_radius", {2});
        Bind(friction);
        // Laid on the slope, turned as it is.
        const double id = GroupOf(*this, 0, kRigid, 150, 218, 10, 10, 0, 0, -30);
        for (int32_t frame = 0; frame < 60; ++frame) {
            Frames(1);
            for (int32_t i = 0; i < System().Count(); ++i)
                ASSERT_LT(Y(i), SlopeY(X(i)) + 0.5) << friction << " frame " << frame;
        }
        const double moved = Call("physics_particle_group_get_x", {id}) - 150;
        if (slides) {
            EXPECT_GT(moved, 10) << friction;
        } else {
            EXPECT_LT(std::fabs(moved), 1) << friction;
        }
        EXPECT_NEAR(Call("physics_particle_group_get_angle", {id}), 30, 1) << friction;
    }
}

// A dynamic 16 x 16 box at (200, 100); no fixture of the room collides with it.
struct Floating : Particles {
    std::vector<packer::RoomInstanceRecord> Instances() override {
        return {InstanceOf(kPlain, 100001, 0, 0), InstanceOf(kBox, 100002, 192, 200)};
    }
};

TEST_F(Floating, ABodyMovingIntoParticlesPushesThemOutAndSlows) {
    Call("physics_world_gravity", {0, 0});
    Call("physics_particle_set_radius", {2});
    CInstance* box = InstanceById(100002);
    for (int32_t i = 0; i < 30; ++i)
        Create(214 + 3 * (i % 6), 201 + 3 * (i / 6));
    box->physicsBody->SetLinearVelocity(6, 0);
    for (int32_t frame = 0; frame < 60; ++frame) {
        Frames(1);
        for (int32_t i = 0; i < System().Count(); ++i)
            ASSERT_FALSE(X(i) > box->x + 0.5 && X(i) < box->x + 15.5 && Y(i) > 200.5 && Y(i) < 215.5)
                << "particle " << i << " inside the box at frame " << frame;
    }
    EXPECT_GT(box->x, 215);
    EXPECT_LT(box->physicsBody->VelocityX(), 5);
    EXPECT_GT(box->physicsBody->VelocityX(), 0);
}

// The box falls into a pool of water in the open box of edges, which it passes through but the water
// does not: only the water can hold it up.
struct Pool : Floating {
    std::vector<packer::RoomInstanceRecord> Instances() override {
        return {InstanceOf(kPlain, kHolder, 0, 0), InstanceOf(kBox, 100002, 192, 200)};
    }
    void SetUp() override {
        Floating::SetUp();
        BindBoxToHolder();
    }
};

TEST_F(Pool, WaterHoldsUpABodyThatFallsIntoIt) {
    Call("physics_particle_set_radius", {2});
    GroupOf(*this, 0, 0, 200, 280, 99, 19);
    Frames(300);
    CInstance* box = InstanceById(100002);
    EXPECT_LT(box->y, 280);
    EXPECT_GT(box->y, 250);
    EXPECT_LT(std::fabs(box->physicsBody->VelocityY()), 2);
}

} // namespace
