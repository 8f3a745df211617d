// Particles and particle groups of a physics room (scale 0.1, gravity (0, 10), 60 steps a second),
// driven through the built-ins as scripts call them.
#include "tests/engine/Physics/PhysicsParticleScene.h"

#include "Buffer/Buffer_Manager.h"
#include "Buffer/IBuffer.h"
#include "Function/Function_Data_Structures.h"
#include "Base/CommandLine.h"
#include "Base/ErrorReport.h"

#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <limits>

namespace {

using namespace physics_scene;
using namespace particle_scene;

TEST_F(Particles, ReadBackWritesTheChosenFieldsAtThePositionAndLeavesItThere) {
    const int32_t buffer = NewBuffer(8, BUFFER_GROW, 1);
    // The answer is -1 here, with no particles to write, and again below when records are written,
    // so it says nothing about success. The buffer's contents and size have to be checked instead.
    EXPECT_EQ(Call("physics_particle_get_data", {buffer, kPosition | kCategory}), -1);
    EXPECT_EQ(Buffer(buffer).size, 8);
    EXPECT_EQ(Create(10, 20, 0, 60, -30, 255, 1, 7), 0);
    EXPECT_EQ(Create(30, 40, 5, 0, 0, 0xFF00, 0.5, -3), 1);
    // Records start at the current position, so the offsets below are 4 higher than they would be
    // from the start.
    Buffer(buffer).Seek(0, 4);
    // Bit 64 names no field and adds no bytes. A record stays at 12 bytes, x, y and category, so
    // two of them fill offsets 4 to 28.
    EXPECT_EQ(Call("physics_particle_get_data", {buffer, kPosition | kCategory | 64}), -1);
    EXPECT_EQ(Buffer(buffer).position, 4);
    EXPECT_GE(Buffer(buffer).size, 4 + 24);
    EXPECT_FLOAT_EQ(At<float>(buffer, 4), 10);
    EXPECT_FLOAT_EQ(At<float>(buffer, 8), 20);
    EXPECT_EQ(At<int32_t>(buffer, 12), 7);
    EXPECT_FLOAT_EQ(At<float>(buffer, 16), 30);
    EXPECT_FLOAT_EQ(At<float>(buffer, 20), 40);
    EXPECT_EQ(At<int32_t>(buffer, 24), -3);
    // Colour with alpha highest and blue lowest; flags; velocity in room units per second.
    Buffer(buffer).Seek(0, 0);
    Call("physics_particle_get_data", {buffer, kFlags | kColour});
    EXPECT_EQ(At<uint32_t>(buffer, 0), 0u);
    // This is 0xFFFF0000: alpha 1 gives 0xFF on top, and the room colour 255, which is red in its
    // lowest byte, lands in the third byte.
    EXPECT_EQ(At<uint32_t>(buffer, 4), 4294901760u);
    EXPECT_EQ(At<uint32_t>(buffer, 8), 5u);
    EXPECT_EQ(At<uint32_t>(buffer, 12), 0x7F00FF00u);
    // The single particle form takes the index ahead of the buffer. The position is still 0, so
    // this overwrites the start of the earlier records.
    Call("physics_particle_get_data_particle", {0, buffer, kVelocity});
    EXPECT_NEAR(At<float>(buffer, 0), 60, 1e-4);
    EXPECT_NEAR(At<float>(buffer, 4), -30, 1e-4);
    // One past the last particle writes nothing.
    memset(Buffer(buffer).data, 0, 8);
    EXPECT_EQ(Call("physics_particle_get_data_particle", {2, buffer, kPosition}), -1);
    EXPECT_EQ(At<float>(buffer, 0), 0);
}

TEST_F(Particles, ABufferThatCannotGrowIsWrittenOnlyWhenTheWholeRecordFits) {
    Create(10, 20, 0, 0, 0, 0, 1, 7);
    Create(30, 40, 0, 0, 0, 0, 1, 8);
    struct Case {
        int32_t size, alignment;
        int32_t fields;
        bool written;
    };
    // Position and category take 12 bytes a particle, 24 for the two. With 23 not even the first
    // particle is written. At alignment 8 the last float starts at 24 and ends at 28, with no
    // padding needed after it.
    const Case cases[] = {
        {24, 1, kPosition | kCategory, true},
        {23, 1, kPosition | kCategory, false},
        // Each field starts aligned: x at 0, y at 8, x at 16, y at 24.
        {28, 8, kPosition, true},
        {27, 8, kPosition, false},
    };
    for (const Case& c : cases) {
        const int32_t buffer = NewBuffer(c.size, BUFFER_FIXED, c.alignment);
        Call("physics_particle_get_data", {buffer, c.fields});
        EXPECT_EQ(Buffer(buffer).position, 0);
        EXPECT_EQ(At<float>(buffer, 0), c.written ? 10.0f : 0.0f) << c.size << " " << c.alignment;
        // The x of the second particle: 12 bytes in when packed, 16 when the fields are aligned to
        // 8. A zero shows that the buffer was left as created.
        EXPECT_EQ(At<float>(buffer, c.alignment == 1 ? 12 : 16), c.written ? 30.0f : 0.0f);
    }
    ErrorLast.clear();
    EXPECT_EQ(Call("physics_particle_get_data", {12345, kPosition}), -1);
    EXPECT_NE(ErrorLast.find("Illegal Buffer Index"), std::string::npos);
}

TEST_F(Particles, GroupIdsTakeTheFirstFreeSlotOfATableGrowingByHalf) {
    // The lengths fit (n + 1) * 3 / 2 in whole numbers, applied when no slot is free: 0 to 1, 1 to
    // 3, then 3 to 6. The third group finds a slot free, so the table stays at 3.
    const int32_t lengths[] = {1, 3, 3, 6};
    for (int32_t i = 0; i < 4; ++i) {
        EXPECT_EQ(Box(100 + 50 * i, 100, 10), i);
        EXPECT_EQ(World()->particleGroupSlots, lengths[i]);
    }
    const double before = Call("physics_particle_group_count", {1});
    EXPECT_GT(before, 0);
    Call("physics_particle_group_delete", {1});
    // The id stops answering at once, before any step has run.
    EXPECT_EQ(Call("physics_particle_group_count", {1}), 0);
    // Slot 5 is inside the table of 6 but empty, and -1 is outside it; both are answered with 0.
    EXPECT_EQ(Call("physics_particle_group_get_mass", {5}), 0);
    EXPECT_EQ(Call("physics_particle_group_get_mass", {-1}), 0);
    // The freed slot 1 is taken before the untouched slots 4 and 5, and the table does not grow.
    EXPECT_EQ(Box(300, 300, 10), 1);
    EXPECT_EQ(World()->particleGroupSlots, 6);
}

TEST_F(Particles, ThePendingShapeTakesPointsOnlyAsAPolygonOfUpToEight) {
    // Held by reference, so each check sees what the built-ins have just done to the world's
    // shape.
    const ParticleShape& shape = World()->pendingShape;
    Call("physics_particle_group_polygon");
    for (int32_t i = 0; i < 10; ++i)
        Call("physics_particle_group_add_point", {10.0 * i, i % 2 ? 10.0 : 0.0});
    EXPECT_EQ(shape.count, 8);
    // The eighth point has x = 70 room units, stored in metres as 70 * 0.1 = 7. The ninth and
    // tenth points were dropped.
    EXPECT_FLOAT_EQ(shape.vertices[7].x, 7.0f);
    // A circle replaces the polygon and its points. The sign of the radius is dropped, 5 * 0.1 =
    // 0.5, and the point added next is ignored because the shape is no longer a polygon.
    Call("physics_particle_group_circle", {-5});
    Call("physics_particle_group_add_point", {1, 1});
    EXPECT_EQ(shape.kind, ParticleShape::Circle);
    EXPECT_EQ(shape.count, 0);
    EXPECT_FLOAT_EQ(shape.radius, 0.5f);
    // A half size of 0 is taken as 1 room unit, 0.1 m at this scale.
    Call("physics_particle_group_box", {0, 0});
    EXPECT_EQ(shape.kind, ParticleShape::Polygon);
    EXPECT_EQ(shape.count, 4);
    // Vertex 2 is the corner with both coordinates positive, so it shows the two half sizes
    // directly.
    EXPECT_FLOAT_EQ(shape.vertices[2].x, 0.1f);
    EXPECT_FLOAT_EQ(shape.vertices[2].y, 0.1f);
}

TEST_F(Particles, SettingsPassToTheSystemAndTheRadiusThroughTheScale) {
    Call("physics_particle_set_radius", {8});
    // The system holds metres, 8 * 0.1 = 0.8. Reading it back divides by the scale in floating
    // point, hence the tolerance there. The settings below pass through without scaling and are
    // compared exactly.
    EXPECT_FLOAT_EQ(System().radius, 0.8f);
    EXPECT_NEAR(Call("physics_particle_get_radius"), 8, 1e-5);
    Call("physics_particle_set_density", {2.5});
    Call("physics_particle_set_damping", {0.5});
    Call("physics_particle_set_gravity_scale", {-1});
    Call("physics_particle_set_max_count", {500});
    EXPECT_EQ(Call("physics_particle_get_density"), 2.5);
    EXPECT_EQ(Call("physics_particle_get_damping"), 0.5);
    EXPECT_EQ(Call("physics_particle_get_gravity_scale"), -1);
    EXPECT_EQ(Call("physics_particle_get_max_count"), 500);
}

TEST_F(Particles, RegionsMarkWhatLiesInsideThemAndTheStepRemovesIt) {
    // Eleven particles 10 apart, so each region's catch can be worked out by hand.
    auto line = [this] {
        for (int32_t x = 0; x <= 100; x += 10)
            Create(x, 50);
    };
    line();
    // Reaches from 35 to 65 and takes the particles at 40, 50 and 60. They are marked here and go
    // at the next step, which is why the count is read after Frames.
    EXPECT_EQ(World()->DeleteParticlesInCircle(50, 50, 15), 3);
    Frames(1);
    EXPECT_EQ(Count(), 8);
    // Takes the particle at 0. The polygon after it takes the one at 80, which leaves 10, 20, 30,
    // 70, 90 and 100.
    EXPECT_EQ(World()->DeleteParticlesInBox(0, 50, 5, 5), 1);
    // Ten points: the last two, far out to the right, are not used.
    const float points[20] = {75, 45, 85, 45, 85, 55, 75,  55, 76,  44,
                              84, 44, 84, 56, 76, 56, 500, 0,  500, 100};
    EXPECT_EQ(World()->DeleteParticlesInPolygon(points, 10), 1);
    Frames(1);
    EXPECT_EQ(Count(), 6);

    // Through the built-in: pairs of list entries, an odd last one left out.
    const double list = CallBuiltin("ds_list_create", {}).Real();
    // Three pairs make a triangle around 90; the seventh value, 1000, has no partner.
    for (double value : {84.0, 44.0, 96.0, 44.0, 90.0, 60.0, 1000.0})
        CallBuiltin("ds_list_add", {list, value});
    Call("physics_particle_delete_region_poly", {list});
    Frames(1);
    EXPECT_EQ(Count(), 5); // the particle at 90
    CallBuiltin("ds_list_clear", {list});
    // An empty list marks nothing, and neither does the destroyed one below, which is reported as
    // well. The step before the last count would carry out any removal either had asked for.
    Call("physics_particle_delete_region_poly", {list});
    CallBuiltin("ds_list_destroy", {list});
    ErrorLast.clear();
    Call("physics_particle_delete_region_poly", {list});
    EXPECT_NE(ErrorLast.find("Data structure with index does not exist."), std::string::npos);
    Frames(1);
    EXPECT_EQ(Count(), 5);
}

TEST_F(Particles, FlagsAreSetByIndexOrByCategory) {
    Create(10, 10, 0, 0, 0, 0, 1, 7);
    Create(20, 10, 0, 0, 0, 0, 1, 8);
    Call("physics_particle_set_category_flags", {7, 64});
    EXPECT_EQ(System().flags, (std::vector<uint32_t>{64, 0}));
    // Category 0 stands for all particles. The new flags replace the old ones rather than being
    // added: 64 becomes 32, not 96.
    Call("physics_particle_set_category_flags", {0, 32});
    EXPECT_EQ(System().flags, (std::vector<uint32_t>{32, 32}));
    Call("physics_particle_set_flags", {1, 4});
    // Index 2 is one past the end and -1 is before the start; both calls change nothing.
    Call("physics_particle_set_flags", {2, 4});
    Call("physics_particle_set_flags", {-1, 4});
    EXPECT_EQ(System().flags, (std::vector<uint32_t>{32, 4}));
}

TEST_F(Particles, GroupQueriesAnswerInRoomUnitsAndDegrees) {
    Call("physics_particle_set_radius", {2});
    // In order: particle flags, group flags, position (100, 50), angle 30, velocity (20, 0), no
    // turning speed, then colour and the rest, with category 3 last.
    Call("physics_particle_group_begin", {0, 0, 100, 50, 30, 20, 0, 0, 255, 1, 1, 3});
    Call("physics_particle_group_box", {20, 10});
    const double id = Call("physics_particle_group_end");
    const double count = Call("physics_particle_group_count", {id});
    // The lattice: 0.75 of a diameter apart over the 40 x 20 box.
    EXPECT_GE(count, 8 * 4);
    EXPECT_LE(count, 14 * 7);
    const double stride = 0.75 * 0.4; // metres
    // A particle weighs its lattice cell, 0.3 m by 0.3 m, at density 1: 0.09 each.
    EXPECT_NEAR(Call("physics_particle_group_get_mass", {id}), count * stride * stride, 1e-4);
    EXPECT_GT(Call("physics_particle_group_get_inertia", {id}), 0);
    // The centre comes from the particles, which need not lie evenly about the middle, so it may
    // be off by one lattice step. The x and y below are the group's origin and match closely.
    EXPECT_NEAR(Call("physics_particle_group_get_centre_x", {id}), 100, 3);
    EXPECT_NEAR(Call("physics_particle_group_get_centre_y", {id}), 50, 3);
    EXPECT_NEAR(Call("physics_particle_group_get_x", {id}), 100, 1e-4);
    EXPECT_NEAR(Call("physics_particle_group_get_y", {id}), 50, 1e-4);
    // The angle comes back with the sign the world gave it.
    EXPECT_NEAR(Call("physics_particle_group_get_angle", {id}), -30, 1e-4);
    EXPECT_NEAR(Call("physics_particle_group_get_vel_x", {id}), 20, 1e-3);
    EXPECT_NEAR(Call("physics_particle_group_get_vel_y", {id}), 0, 1e-3);
    EXPECT_NEAR(Call("physics_particle_group_get_ang_vel", {id}), 0, 1e-3);
    Call("physics_particle_set_group_flags", {id, 5});
    EXPECT_EQ(Call("physics_particle_get_group_flags", {id}), 5);
    EXPECT_EQ(Call("physics_particle_get_group_flags", {id + 1}), 0);
    // Every particle is inside the turned box.
    const int32_t buffer = NewBuffer(1, BUFFER_GROW, 1);
    Call("physics_particle_group_get_data", {id, buffer, kPosition});
    const double turn = 30 * M_PI / 180;
    for (int32_t i = 0; i < int32_t(count); ++i) {
        const double dx = At<float>(buffer, 8 * i) - 100, dy = At<float>(buffer, 8 * i + 4) - 50;
        // Turning the offset back by 30 degrees puts it in the box's own frame, where it must lie
        // within the half sizes 20 and 10. The extra 0.01 allows for rounding.
        EXPECT_LE(std::fabs(dx * std::cos(turn) - dy * std::sin(turn)), 20.01);
        EXPECT_LE(std::fabs(dx * std::sin(turn) + dy * std::cos(turn)), 10.01);
    }
}

TEST_F(Particles, JoiningPutsTheSecondGroupsParticlesAfterTheFirstsAndFreesItsId) {
    const double a = Box(100, 100, 10, 1);
    // A loose particle created between the two groups. The join has to move it behind both, or the
    // merged group would not be one unbroken run of particles.
    Create(300, 300, 0, 0, 0, 0, 1, 9);
    const double b = Box(200, 100, 10, 2);
    // Both counts are taken before the join, since afterwards b answers 0.
    const double countA = Call("physics_particle_group_count", {a}),
                 countB = Call("physics_particle_group_count", {b});
    Call("physics_particle_group_join", {a, b});
    EXPECT_EQ(Call("physics_particle_group_count", {a}), countA + countB);
    EXPECT_EQ(Call("physics_particle_group_count", {b}), 0);
    EXPECT_EQ(World()->ParticleGroupById(int32_t(b)), nullptr);
    const int32_t buffer = NewBuffer(1, BUFFER_GROW, 1);
    Call("physics_particle_get_data", {buffer, kCategory});
    for (int32_t i = 0; i < int32_t(countA + countB + 1); ++i) {
        // The order expected is a's particles with category 1, b's with 2, and the loose one with
        // 9 at the end.
        const int32_t expected = i < countA ? 1 : i < countA + countB ? 2 : 9;
        EXPECT_EQ(At<int32_t>(buffer, 4 * i), expected) << i;
    }
    // Joining a group to itself, or to an id that names none, leaves it as it was.
    Call("physics_particle_group_join", {a, a});
    Call("physics_particle_group_join", {a, 77});
    EXPECT_EQ(Call("physics_particle_group_count", {a}), countA + countB);
}

TEST_F(Particles, AGroupThatEmptiesIsFreedAndNoIdNamesItAfterwards) {
    const double id = Box(100, 100, 10);
    // A circle of radius 0 holds no particles, yet the group still gets an id. It lasts until the
    // next step, like the group whose particles are all deleted.
    const double empty = Group(0, 0, [](Particles& t) { t.Call("physics_particle_group_circle", {0}); });
    EXPECT_EQ(Call("physics_particle_group_count", {empty}), 0);
    World()->DeleteParticlesInCircle(100, 100, 50);
    Frames(1);
    EXPECT_EQ(Count(), 0);
    EXPECT_EQ(World()->ParticleGroupById(int32_t(id)), nullptr);
    EXPECT_EQ(World()->ParticleGroupById(int32_t(empty)), nullptr);
    EXPECT_EQ(Call("physics_particle_group_get_x", {id}), 0);
    // Both slots are free again, so the next group gets the lowest, 0.
    EXPECT_EQ(Box(100, 100, 10), 0);
}

TEST_F(ParticleBox, WaterDroppedIntoABoxComesToRestInsideIt) {
    Call("physics_particle_set_radius", {4});
    // Ten rows of ten, 15 apart, from (130, 120) to (265, 255). With radius 4 they start clear of
    // the walls and of each other.
    for (int32_t i = 0; i < 100; ++i)
        Create(130 + 15 * (i % 10), 120 + 15 * (i / 10), 0, 0, 0);
    // Five seconds at 60 steps a second, time to fall and settle.
    Frames(300);
    ASSERT_EQ(Count(), 100);
    const int32_t buffer = NewBuffer(1, BUFFER_GROW, 1);
    Call("physics_particle_get_data", {buffer, kPosition | kVelocity});
    float lowest = 0, fastest = 0;
    for (int32_t i = 0; i < 100; ++i) {
        // A record is four floats, 16 bytes: x, y, then velocity across and down.
        const float x = At<float>(buffer, 16 * i), y = At<float>(buffer, 16 * i + 4);
        const float vx = At<float>(buffer, 16 * i + 8), vy = At<float>(buffer, 16 * i + 12);
        EXPECT_GT(x, 100) << i;
        EXPECT_LT(x, 300) << i;
        EXPECT_LT(y, 300) << i;
        // y grows downwards, so the largest y belongs to the lowest particle.
        lowest = std::max(lowest, y);
        fastest = std::max(fastest, std::hypot(vx, vy));
    }
    EXPECT_GT(lowest, 290); // on the floor, not held above it
    EXPECT_LT(fastest, 20); // room units a second: at rest
}

TEST_F(ParticleBox, AWallParticleStaysAndAZombieGoesAtTheNextStep) {
    // The wall particle is given a velocity on purpose. It must read back as 0, with the position
    // unchanged.
    Create(200, 150, kWall, 120, -60);
    Create(210, 150, kZombie);
    Create(220, 150);
    // The zombie still counts until a step has run.
    EXPECT_EQ(Count(), 3);
    Frames(1);
    EXPECT_EQ(Count(), 2);
    Frames(10);
    const int32_t buffer = NewBuffer(1, BUFFER_GROW, 1);
    Call("physics_particle_get_data", {buffer, kFlags | kPosition | kVelocity});
    EXPECT_EQ(At<uint32_t>(buffer, 0), kWall);
    EXPECT_FLOAT_EQ(At<float>(buffer, 4), 200);
    EXPECT_FLOAT_EQ(At<float>(buffer, 8), 150);
    EXPECT_EQ(At<float>(buffer, 12), 0);
    EXPECT_EQ(At<float>(buffer, 16), 0);
    // Records are 20 bytes: flags, x, y and two velocities. With the zombie gone the water
    // particle is second, so its y is at 20 + 8.
    EXPECT_GT(At<float>(buffer, 20 + 8), 150); // the water particle falls
}

TEST_F(ParticleBox, ARigidGroupFallsAsOneBody) {
    Call("physics_particle_set_radius", {2});
    const double id = Group(
        200, 150,
        [](Particles& t) {
            t.Call("physics_particle_group_box", {8, 8});
        },
        0, 0,
        /* rigid */ 2);
    const int32_t count = int32_t(Call("physics_particle_group_count", {id}));
    ASSERT_GT(count, 4);
    // Measures from the group's first particle to its last. The distance stays the same while the
    // group keeps its shape, however it moves or turns.
    auto span = [&] {
        const int32_t buffer = NewBuffer(1, BUFFER_GROW, 1);
        Call("physics_particle_group_get_data", {id, buffer, kPosition});
        const int32_t last = 8 * (count - 1);
        return std::hypot(At<float>(buffer, last) - At<float>(buffer, 0),
                          At<float>(buffer, last + 4) - At<float>(buffer, 4));
    };
    const double before = span();
    Frames(30);
    // Half a second of free fall at 10 m/s² is about 1.25 m, 12.5 room units, which brings the
    // group from 150 to about 162.
    EXPECT_GT(Call("physics_particle_group_get_y", {id}), 160);
    EXPECT_GT(Call("physics_particle_group_get_vel_y", {id}), 0);
    EXPECT_NEAR(span(), before, 1e-2);
    Frames(270);
    // By now the group has met the floor, so more change is allowed than during the fall.
    EXPECT_NEAR(span(), before, 0.5);
    EXPECT_LT(Call("physics_particle_group_get_centre_y", {id}), 300);
}

constexpr int32_t kTarget = 100001;
// The room holds a single dynamic box at (200, 100) and no walls.
struct ParticleTarget : Particles {
    std::vector<packer::RoomInstanceRecord> Instances() override {
        return {InstanceOf(kBox, kTarget, 200, 100)};
    }
};

TEST_F(ParticleTarget, ParticlesPushADynamicBodyTheyHit) {
    // Without gravity nothing but the particles can set the body moving.
    Call("physics_world_gravity", {0, 0});
    Call("physics_particle_set_radius", {1});
    // Five particles, at y = 102 to 114, level with the side of the 16 unit box. At 100 units a
    // second they cover the 30 units between in about 18 of the 40 steps.
    for (int32_t y = 102; y <= 114; y += 3)
        Create(170, y, 0, 100, 0);
    CPhysicsObject* body = InstanceById(kTarget)->physicsBody;
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(body->VelocityX(), 0);
    Frames(40);
    EXPECT_GT(body->VelocityX(), 0);
    // The particles stopped at the body's face rather than passing through it.
    const int32_t buffer = NewBuffer(1, BUFFER_GROW, 1);
    Call("physics_particle_get_data", {buffer, kPosition});
    // Compared with where the body is now, since it has moved away from 200.
    for (int32_t i = 0; i < int32_t(Count()); ++i)
        EXPECT_LT(At<float>(buffer, 8 * i), InstanceById(kTarget)->x) << i;
}

TEST_F(Particles, EveryParticleBuiltinNamesTheMissingWorld) {
    // Replaces the room loaded by SetUp with one that has no physics world.
    Load({}, false);
    ASSERT_EQ(World(), nullptr);
    // The built-in called, then the name its report carries. The two differ for several of them,
    // so neither can be derived from the other.
    const std::pair<const char*, const char*> cases[] = {
        {"physics_particle_create", "physics_particle_create"},
        {"physics_particle_draw", "physics_particles_draw"},
        {"physics_particle_draw_ext", "physics_particles_draw"},
        {"physics_particle_get_data", "physics_particle_data"},
        {"physics_particle_group_get_centre_x", "physics_particle_group_get_centre_x"},
        {"physics_particle_get_max_count", "physics_particle_max_count"},
        {"physics_particle_get_radius", "physics_particle_radius"},
        {"physics_particle_set_radius", "physics_particle_set_radius"},
        {"physics_particle_get_gravity_scale", "physics_particle_gravity_scale"},
    };
    for (const auto& [name, prefix] : cases) {
        ErrorLast.clear();
        const vel::Value answer = CallBuiltin(name, {1, 1, 1, 1});
        EXPECT_NE(ErrorLast.find(std::string(prefix) + "() The current room does not have a physics world "
                                                       "representation"),
                  std::string::npos)
            << name;
        // The getters and the create call must answer -1; for the others the report alone is
        // checked.
        if (std::string(name).find("_get_") != std::string::npos ||
            std::string(name) == "physics_particle_create") {
            EXPECT_EQ(answer.Real(), -1) << name;
        }
    }
}

// Requests a script could make to stop or stall the solver: each is refused or bounded, and the world
// steps on.
TEST_F(ParticleBox, HostileRequestsAreRefusedOrBounded) {
    // Set ahead of the checks that look for assertion text in ErrorLast. PhysicsRoom::TearDown
    // clears it, so it lasts for this test alone.
    CommandLine.physicsAssertHook = true;
    const double huge = 1e300, nan = std::numeric_limits<double>::quiet_NaN();
    // A group far too large for the lattice, with either a huge shape or a tiny radius.
    EXPECT_EQ(Group(0, 0, [](Particles& t) { t.Call("physics_particle_group_circle", {1e9}); }), -1);
    EXPECT_EQ(Group(0, 0, [](Particles& t) { t.Call("physics_particle_group_box", {1e6, 1e6}); }), -1);
    EXPECT_EQ(Count(), 0);
    for (double radius : {0.0, -3.0, huge, nan}) {
        Call("physics_particle_set_radius", {radius});
        // The system's radius is in metres, so the fallback of 1 is 10 room units at this scale.
        EXPECT_FLOAT_EQ(System().radius, 1.0f) << radius;
    }
    Call("physics_particle_set_density", {0});
    Call("physics_particle_set_damping", {huge});
    EXPECT_EQ(System().density, 1);
    EXPECT_EQ(System().damping, 1);
    // This radius is accepted, but it would need far too many particles to fill the box below, so
    // the group is refused with -1.
    Call("physics_particle_set_radius", {1e-5});
    EXPECT_EQ(Box(200, 200, 50), -1);
    Call("physics_particle_set_radius", {4});
    // Not finite positions make no particle.
    EXPECT_EQ(Create(huge, 10), -1);
    // The maximum count holds for single particles and groups, and cannot drop below the particles.
    Call("physics_particle_set_max_count", {5});
    for (int32_t i = 0; i < 8; ++i)
        Create(150 + 5 * i, 150);
    EXPECT_EQ(Count(), 5);
    // With the maximum already reached the group is still made and gets an id, but holds no
    // particles.
    const double capped = Box(200, 200, 30);
    EXPECT_EQ(Call("physics_particle_group_count", {capped}), 0);
    ErrorLast.clear();
    // Below the five particles that exist: the limit stays at 5 and the refusal is reported. A
    // negative limit is turned down too.
    Call("physics_particle_set_max_count", {3});
    EXPECT_EQ(Call("physics_particle_get_max_count"), 5);
    EXPECT_NE(ErrorLast.find("m_count <= count "), std::string::npos);
    Call("physics_particle_set_max_count", {-1});
    EXPECT_EQ(Call("physics_particle_get_max_count"), 5);
    // A polygon of two points becomes the library's fallback box (1 m half size) after the report.
    ErrorLast.clear();
    // A maximum of 0 means no limit, otherwise the fallback group could get no particles beside
    // the five already there.
    Call("physics_particle_set_max_count", {0});
    const double fallback = Group(200, 200, [](Particles& t) {
        t.Call("physics_particle_group_polygon");
        t.Call("physics_particle_group_add_point", {0, 0});
        t.Call("physics_particle_group_add_point", {5, 5});
    });
    EXPECT_NE(ErrorLast.find("3 <= count && count <= 8 "), std::string::npos);
    EXPECT_GT(Call("physics_particle_group_count", {fallback}), 0);
    // Ids and indices that name nothing, and calls without their arguments.
    for (double id : {-1.0, 1e9, -1e9, huge, nan}) {
        Call("physics_particle_delete", {id});
        Call("physics_particle_set_flags", {id, 2});
        Call("physics_particle_group_delete", {id});
        Call("physics_particle_group_join", {id, 0});
        Call("physics_particle_group_join", {0, id});
        EXPECT_EQ(Call("physics_particle_group_get_angle", {id}), 0);
        // Four bytes cannot hold a position, which takes eight, so the buffer is too small as well
        // as the id being wrong.
        Call("physics_particle_get_data_particle", {id, NewBuffer(4, BUFFER_FIXED, 1), kPosition});
        Call("physics_particle_group_get_data", {id, NewBuffer(4, BUFFER_FIXED, 1), kPosition});
    }
    for (const char* name :
         {"physics_particle_create", "physics_particle_group_begin", "physics_particle_group_end",
          "physics_particle_delete_region_poly", "physics_particle_draw_ext",
          "physics_particle_group_get_data", "physics_particle_set_radius"})
        Call(name);
    Frames(5);
    // More than the five single particles, so some of the fallback group's are still there after
    // the steps.
    EXPECT_GT(Count(), 5);
}

} // namespace
