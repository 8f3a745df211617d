#include "tests/engine/Physics/PhysicsTestScene.h"

#include "Physics/PhysicsJoint.h"

#include <cmath>
#include <gtest/gtest.h>

namespace {

using namespace physics_scene;

constexpr int32_t kLeft = 100001, kRight = 100002, kJointGround = 100003;
constexpr double kNoone = -4;

// Two boxes 100 px apart above a floor.
struct Joints : PhysicsRoom {
    void SetUp() override {
        PhysicsRoom::SetUp();
        Load({InstanceOf(kBox, kLeft, 100, 100), InstanceOf(kBox, kRight, 200, 100),
              InstanceOf(kFloor, kJointGround, 0, 400)});
    }
    double Distance() {
        return Call("physics_joint_distance_create", {kLeft, kRight, 100, 100, 200, 100, 0});
    }
    double Revolute(double lower, double upper, double a = kLeft, double b = kRight) {
        return Call("physics_joint_revolute_create", {a, b, 150, 100, lower, upper, 1, 0, 0, 0, 0});
    }
    double Value(double joint, int32_t which) { return Call("physics_joint_get_value", {joint, which}); }
};

TEST_F(Joints, IdsGoOnAcrossDeletionsAndDistancesReadInRoomUnits) {
    const double first = Distance();
    EXPECT_GT(first, 0);
    Call("physics_joint_delete", {first});
    const double second = Distance();
    EXPECT_EQ(second, first + 1);
    EXPECT_NEAR(Value(second, 15), 100, 1e-3);
    Call("physics_joint_set_value", {second, 15, 5}); // metres
    EXPECT_NEAR(Value(second, 15), 50, 1e-3);
    EXPECT_EQ(Value(second, 7), 0); // a distance joint has no motor
    Call("physics_joint_set_value", {second, 7, 3});
    EXPECT_EQ(Value(second, 7), 0);
    // Frequency and damping ratio read back as given, though Box2D keeps a stiffness.
    Call("physics_joint_set_value", {second, 18, 4});
    Call("physics_joint_set_value", {second, 17, 0.5});
    EXPECT_FLOAT_EQ(Value(second, 18), 4);
    EXPECT_FLOAT_EQ(Value(second, 17), 0.5);
    EXPECT_EQ(Value(9999, 15), -1);
    EXPECT_NE(ErrorLast.find("A joint does not exist"), std::string::npos);
}

TEST_F(Joints, AnglesLimitsAndReferenceAngles) {
    const double revolute = Revolute(30, 60);
    EXPECT_NEAR(Value(revolute, 19), 30, 1e-4);
    EXPECT_NEAR(Value(revolute, 20), 60, 1e-4);
    EXPECT_EQ(Value(revolute, 21), 1);
    EXPECT_NEAR(Value(revolute, 8), 0, 1e-6); // radians, not turned yet
    const double weld = Call("physics_joint_weld_create", {kLeft, kJointGround, 100, 100, 90, 0, 0, 0});
    EXPECT_NEAR(Value(weld, 8), -3.14159265 / 2, 1e-6);
}

TEST_F(Joints, GearJointsNeedTwoTurningJointsAndGoWithThem) {
    const double revolute = Revolute(-45, 45, kJointGround, kLeft);
    const double prismatic = Call("physics_joint_prismatic_create",
                                  {kJointGround, kRight, 200, 100, 1, 0, -10, 10, 1, 0, 0, 0, 0});
    const double distance = Distance();
    ErrorLast.clear();
    EXPECT_EQ(Call("physics_joint_gear_create", {kLeft, kRight, revolute, distance, 1}), -1);
    EXPECT_TRUE(ErrorLast.empty());
    EXPECT_EQ(Call("physics_joint_gear_create", {kLeft, kRight, revolute, 9999, 1}), -1);
    EXPECT_NE(ErrorLast.find("A joint does not exist"), std::string::npos);
    const double gear = Call("physics_joint_gear_create", {kLeft, kRight, revolute, prismatic, 1});
    ASSERT_GT(gear, 0);
    // Deleting a joint under a gear takes the gear along, so no gear is left over a destroyed joint.
    Call("physics_joint_delete", {revolute});
    EXPECT_EQ(PhysicsJoint_Find(int32_t(gear)), nullptr);
    Frames(3);
}

TEST_F(Joints, DestroyingABodyRemovesItsJointsFromTheTable) {
    const double a = Distance();
    const double b = Revolute(0, 10);
    InstanceById(kLeft)->ResetPhysicsBody(nullptr); // the body goes; no new one without a room
    EXPECT_EQ(PhysicsJoint_Find(int32_t(a)), nullptr);
    EXPECT_EQ(PhysicsJoint_Find(int32_t(b)), nullptr);
    ErrorLast.clear();
    Call("physics_joint_delete", {a});
    EXPECT_TRUE(ErrorLast.empty());
    Frames(2);
}

TEST_F(Joints, CreatorsNameTheInstanceOrBodyTheyMiss) {
    EXPECT_EQ(Call("physics_joint_distance_create", {kNoone, kRight, 0, 0, 0, 0, 0}), -1);
    EXPECT_NE(ErrorLast.find("Unable to find instance: -4"), std::string::npos);
    Load({InstanceOf(kBox, kLeft, 100, 100), InstanceOf(kPlain, kRight, 200, 100)});
    EXPECT_EQ(Call("physics_joint_rope_create", {kLeft, kRight, 0, 0, 0, 0, 10, 0}), -1);
    EXPECT_NE(ErrorLast.find("physics_rope_distance_create: An instance does not have an associated physics "
                             "representation"),
              std::string::npos);
}

TEST_F(Joints, ARopeHoldsItsBodiesWithinItsLength) {
    // The right box on a 50 px rope from the floor's top, with gravity pulling it up and away.
    const double rope = Call("physics_joint_rope_create", {kJointGround, kRight, 200, 400, 208, 108, 50, 0});
    ASSERT_GT(rope, 0);
    EXPECT_NEAR(Value(rope, 22), 50, 1e-3);
    Call("physics_world_gravity", {0, -10});
    Frames(120);
    CInstance* box = InstanceById(kRight);
    const double dx = box->x + 8 - 200, dy = box->y + 8 - 400;
    EXPECT_NEAR(std::sqrt(dx * dx + dy * dy), 50, 1.0); // taut, and no longer
}

} // namespace
