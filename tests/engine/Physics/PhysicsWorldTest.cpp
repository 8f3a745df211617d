/*
 * Checks the physics of a room, from the script functions and built-in variables down to contacts
 * and fixtures. The room tests call Load with a list of instances, advance the room with Frames or
 * step the world directly, and then compare an instance, its physicsBody and the world. Instances
 * are placed in pixels and bodies in metres, joined by a world scale of 0.1, which is why body
 * positions are divided by 0.1 before they are compared. Collision events reach a test through the
 * game log or a handler in Actions, so old log entries have to be taken out before the frame that
 * is being judged.
 */
#include "tests/engine/Physics/PhysicsTestScene.h"
#include "tests/support/ProfiledFrame.h"

#include "Path/Path_Class.h"
#include "Path/Path_Main.h"
#include "Physics/PhysicsContactStack.h"
#include "Physics/PhysicsFixture_Class.h"
#include "Variable/Variable_Access.h"
#include "Variable/Variable_BuiltIn.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>

namespace {

using namespace physics_scene;

// Ids given to the instances at Load, so that InstanceById can find them again afterwards.
constexpr int32_t kFirst = 100001, kSecond = 100002;

// Box2D integrates velocity first, then position: after n steps of dt the fall is g dt^2 n(n+1)/2.
TEST_F(PhysicsRoom, AFreeFallFollowsTheSemiImplicitStepOfTheRoomSpeed) {
    Load({InstanceOf(kBox, kFirst, 100, 100)});
    CInstance* box = InstanceById(kFirst);
    ASSERT_NE(box->physicsBody, nullptr);
    EXPECT_EQ(box->physicsBody->Type(), PHYSICS_DYNAMIC);
    Frames(60);
    // With g = 10 and 60 steps of 1/60 s the sum is 10 / 3600 * 1830 = 5.083 m, or 50.83 px at 0.1
    // m a pixel. The continuous formula g t^2 / 2 would give 50 px, well outside the tolerance of
    // 0.05, so the test tells the two ways of integrating apart.
    EXPECT_NEAR(box->y - 100.0f, 10.0 * (1.0 / 3600) * 60 * 61 / 2 / 0.1, 0.05); // 50.83 px
    EXPECT_FLOAT_EQ(box->x, 100.0f);
    EXPECT_EQ(box->imageAngle, 0.0f);
}

// A frame lasts 1/speed and a sub-step 1/updateSpeed, so a frame holds updateSpeed / speed
// sub-steps, and a remainder becomes one shortened step. At 90 updates and speed 60 that is 1.5:
// one full step of 1/90 and one of half that length. At 30 updates it is 0.5, a single half step.
// A zero or negative update speed and a zero room speed give no steps, which also keeps the
// division by zero out.
TEST(PhysicsStep, SubStepsCoverOneFrameOfTheRoomSpeed) {
    struct Case {
        int32_t updateSpeed, speed;
        std::vector<float> times;
    };
    const Case cases[] = {
        {60, 60, {1.0f / 60}},
        {120, 60, {1.0f / 120, 1.0f / 120}},
        {90, 60, {1.0f / 90, 0.5f * (1.0f / 90)}},
        {30, 60, {0.5f * (1.0f / 30)}},
        {0, 60, {}},
        {-5, 60, {}},
        {60, 0, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Physics_SubStepTimes(c.updateSpeed, c.speed), c.times)
            << c.updateSpeed << " at " << c.speed;
    // A hostile update speed cannot stall the frame.
    EXPECT_EQ(Physics_SubStepTimes(60000, 60).size(), 1000u);
    // 60000 updates at speed 60 come to exactly 1000 sub-steps, so the line above just reaches the
    // limit. This one asks for over two thousand million and still gets 1000.
    EXPECT_EQ(Physics_SubStepTimes(INT32_MAX, 1).size(), 1000u);
}

// The world's step is one marker, also when it has nothing to do.
TEST_F(PhysicsRoom, EachWorldStepIsProfiled) {
    Load({InstanceOf(kBox, kFirst, 100, 100)});
    // Opened after Load and followed by direct calls of Step instead of Frames, so the count
    // covers these two steps and nothing the loading did.
    ProfiledFrame frame;
    World()->Step(60, false);
    // A speed of zero yields no sub-steps, yet the marker has to be entered, which makes the
    // expected count 2 and not 1.
    World()->Step(0, false);
    EXPECT_EQ(frame.Calls({EngineMarkerKey(PROFILE_PHYSICS_WORLD_UPDATE)}), 2);
}

TEST_F(PhysicsRoom, ASpeedOfZeroStepsNothingAndAPausedWorldKeepsItsBodies) {
    Load({InstanceOf(kBox, kFirst, 100, 100)});
    CInstance* box = InstanceById(kFirst);
    World()->Step(0, true);
    EXPECT_EQ(box->y, 100.0f);
    // Set straight on the world here and cleared below through the script function, so the test
    // also shows that both work on the same flag.
    World()->paused = true;
    Frames(5);
    EXPECT_EQ(box->y, 100.0f);
    Call("physics_pause_enable", {0});
    Frames(1);
    // One frame is enough: velocity is integrated before position, so the first step after the
    // pause already moves the box.
    EXPECT_GT(box->y, 100.0f);
}

TEST_F(PhysicsRoom, BoxesLandOnTheFloorAndRaiseCollisionEventsOnBoth) {
    // The log writes instances under these names, which lets the test tell the two events of a
    // pair apart.
    Names = {{kFirst, "floor"}, {kSecond, "box"}};
    // The box reaches 16 px below its origin, so it has 34 px to fall from 150. The fall after n
    // frames is n(n+1)/72 px: 22.8 px after 40 frames, still in the air, and 34 px after about 49,
    // so it has landed by frame 60.
    Load({InstanceOf(kFloor, kFirst, 0, 200), InstanceOf(kBox, kSecond, 100, 150)});
    CInstance* box = InstanceById(kSecond);
    EXPECT_EQ(InstanceById(kFirst)->physicsBody->Type(), PHYSICS_STATIC);
    Frames(40);
    EXPECT_TRUE(game.TakeLog().empty()); // still falling
    Frames(20);
    // Throws away the events of the landing itself, whose number depends on the frame of the first
    // touch, so that the next log holds a single frame.
    game.TakeLog();
    // Landed and awake: the pair is solved every frame, one event each per frame.
    Frames(1);
    std::vector<std::string> log = game.TakeLog();
    // Sorted because the test does not fix which of the two instances gets its event first.
    std::sort(log.begin(), log.end());
    EXPECT_EQ(log, (std::vector<std::string>{"collision box", "collision floor"}));
    // The contact records have been used up by the time the frame ends; a record left over would
    // raise its events again later.
    EXPECT_EQ(World()->contacts.Count(), 0);
    // At rest on the floor's top within Box2D's slop; once asleep the pair is no longer solved.
    Frames(120);
    EXPECT_NEAR(box->y + 16, 200, 0.5);
    // Sleep is what ends the events: the pair still touches, but a sleeping body is not solved, so
    // the log of the next frame stays empty.
    EXPECT_FALSE(box->physicsBody->IsAwake());
    game.TakeLog();
    Frames(1);
    EXPECT_TRUE(game.TakeLog().empty());
}

TEST(PhysicsContacts, PointsAreNumberedAcrossTheManifoldsAndANinthIsDropped) {
    ConsoleCapture consoles;
    PhysicsContact contact;
    PhysicsManifold two, one;
    two.pointCount = 2;
    two.normalX = 1;
    one.pointCount = 1;
    one.normalY = 1;
    // The order of adding sets the numbering. The first manifold takes points 0 and 1, the second
    // takes point 2.
    contact.AddManifold(two);
    contact.AddManifold(one);
    int32_t index = -1;
    EXPECT_EQ(contact.PointCount(), 3);
    // FindPoint turns a running number into a manifold and an index inside it. Number 1 is the
    // second point of the first manifold; number 2 passes those two points and becomes index 0 of
    // the second.
    EXPECT_EQ(contact.FindPoint(1, index), &contact.manifolds[0]);
    EXPECT_EQ(index, 1);
    EXPECT_EQ(contact.FindPoint(2, index), &contact.manifolds[1]);
    EXPECT_EQ(index, 0);
    // Three points are numbered 0 to 2, so 3 is the first number out of range.
    EXPECT_EQ(contact.FindPoint(3, index), nullptr);
    EXPECT_EQ(contact.FindPoint(-1, index), nullptr);
    // Seven more after the first two make nine. Eight are kept, and the comparison of the whole
    // console text shows that the ninth gives exactly one warning.
    for (int32_t i = 0; i < 7; ++i)
        contact.AddManifold(one);
    EXPECT_EQ(contact.manifoldCount, 8);
    EXPECT_EQ(consoles.debug.text, "WARNING: Too many manifolds in collision\n");
}

TEST_F(PhysicsRoom, TheThirtyThirdCategoryOwnerIsRefused) {
    Load({});
    // In a room without instances the slots are handed out in order, so the owner with id 10 gets
    // slot 0, id 11 gets slot 1, and so on until none is left.
    for (int32_t object = 0; object < PHYSICS_CATEGORY_SLOTS; ++object)
        EXPECT_EQ(World()->AssignCategory(object + 10), object);
    EXPECT_EQ(World()->AssignCategory(10), 0); // an owner keeps its slot
    // kPlain has to differ from the ids used above, since an id that already owns a slot would get
    // that slot back instead of being refused.
    EXPECT_EQ(World()->AssignCategory(kPlain), -1);
    EXPECT_NE(ErrorLast.find("Unable to assign a collision category for object obj_plain.\nConsider using "
                             "parenting to reduce collision overheads where possible."),
              std::string::npos);
}

TEST_F(PhysicsRoom, CategoriesComeFromTheCollisionEventsBothWays) {
    Load({InstanceOf(kFloor, kFirst, 0, 200), InstanceOf(kBox, kSecond, 100, 150)});
    const int32_t floor = InstanceById(kFirst)->physicsBody->categorySlot;
    const int32_t box = InstanceById(kSecond)->physicsBody->categorySlot;
    // A slot of -1 means no category. The test must stop here in that case, because the slots are
    // used as array indices below.
    ASSERT_GE(floor, 0);
    ASSERT_GE(box, 0);
    const PhysicsCategory* c = World()->categories;
    // Both directions are checked because Box2D's usual filter lets two fixtures meet only if the
    // mask of each contains the category of the other. One missing bit would let the box drop
    // through the floor.
    EXPECT_TRUE(c[floor].maskBits & c[box].categoryBits);
    EXPECT_TRUE(c[box].maskBits & c[floor].categoryBits);
    EXPECT_TRUE(c[box].maskBits & c[box].categoryBits); // boxes collide with boxes
    EXPECT_EQ(World()->CategoryForObject(kPlain), -1);  // no collision events: no category
}

TEST(PhysicsFixtures, IdsCountUpAndPolygonsMustStayConvexAndClockwise) {
    RuntimeErrorCapture errors;
    // Ids come from a counter shared with whatever ran earlier in the process, so the test works
    // relative to the first id it gets instead of expecting a fixed number.
    const int32_t first = PhysicsFixture_Create()->id;
    EXPECT_TRUE(PhysicsFixture_Delete(first));
    EXPECT_FALSE(PhysicsFixture_Delete(first));
    CPhysicsFixture* fixture = PhysicsFixture_Create();
    // The deleted id is not handed out again, so a stale id cannot reach a newer fixture.
    EXPECT_EQ(fixture->id, first + 1);
    fixture->SetPolygonShape();
    EXPECT_TRUE(fixture->AddPoint(0, 0));
    EXPECT_TRUE(fixture->AddPoint(10, 0));
    EXPECT_TRUE(fixture->AddPoint(10, 10));
    EXPECT_TRUE(errors.texts.empty());
    // Choosing a shape again starts with an empty point list; otherwise the points below would
    // continue the triangle above.
    fixture->SetPolygonShape();
    fixture->AddPoint(0, 0);
    fixture->AddPoint(10, 10);
    // The sign of the turn decides. In the accepted order the edges (10, 0) and (0, 10) have the
    // cross product 100; here (10, 10) and (0, -10) give -100, which is refused when the third
    // point arrives. Two points alone have no turn to test.
    EXPECT_FALSE(fixture->AddPoint(10, 0));
    EXPECT_EQ(errors.Text(), "ERROR: The polygon shape for fixture " + std::to_string(fixture->id) +
                                 " is concave or ordered anti-clockwise");
    // Collinear points pass; a ninth point is refused; circles take none.
    fixture->SetPolygonShape();
    // Points on one line have a cross product of 0, which counts as convex. Eight is the most a
    // polygon takes.
    for (int32_t i = 0; i < 8; ++i)
        EXPECT_TRUE(fixture->AddPoint(float(i), 0));
    EXPECT_FALSE(fixture->AddPoint(9, 0));
    fixture->SetCircleShape(1);
    EXPECT_FALSE(fixture->AddPoint(0, 0));
    // A chain is not bound by the polygon's limit, so all nine points go in, and its storage has
    // room for 12 by then.
    fixture->SetChainShape(false);
    for (int32_t i = 0; i < 9; ++i)
        EXPECT_TRUE(fixture->AddPoint(float(i), 0));
    EXPECT_EQ(fixture->PointCapacity(), 12);
    PhysicsFixture_Delete(fixture->id);
}

TEST_F(PhysicsRoom, BindingWithAnOffsetPlacesTheBodyTurnedWithTheInstance) {
    Load({InstanceOf(kPlain, kFirst, 100, 100)});
    CInstance* plain = InstanceById(kFirst);
    plain->imageAngle = 90;
    const double fixture = Call("physics_fixture_create");
    Call("physics_fixture_set_box_shape", {fixture, 4, 4});
    // The target -1 stands for the instance the call runs as, here plain. The result is the id of
    // the fixture on that body, counted from 0.
    EXPECT_EQ(Call("physics_fixture_bind_ext", {fixture, -1, 16, 0}, plain), 0);
    CPhysicsObject* body = plain->physicsBody;
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(body->Type(), PHYSICS_STATIC);
    // The offset (16, 0) is turned with the instance: at 90 degrees it points along positive y, so
    // the body lies at (100, 116) in pixels, not at (116, 100).
    EXPECT_NEAR(body->X() / 0.1, 100, 1e-3);
    EXPECT_NEAR(body->Y() / 0.1, 116, 1e-3);
    Frames(1);
    // The step takes the turned offset off again when it writes the body's place to the instance.
    // Without that the instance would jump 16 px at the first frame.
    EXPECT_NEAR(plain->x, 100, 1e-3);
    EXPECT_NEAR(plain->y, 100, 1e-3);
    // A second binding joins the body and gets the next per-body id.
    EXPECT_EQ(Call("physics_fixture_bind", {fixture, -1}, plain), 1);
    EXPECT_EQ(Call("physics_remove_fixture", {-1, 0}, plain), 1);
    // Fixture 1 keeps its id although fixture 0 is gone, and it still has the friction a new
    // fixture starts with, held as a float.
    EXPECT_EQ(Call("physics_get_friction", {1}, plain), 0.2f);
    EXPECT_EQ(Call("physics_get_friction", {0}, plain), 0); // gone
    // The id after the highest one used, not the free 0, so a script that kept an old id cannot
    // hit another fixture.
    EXPECT_EQ(Call("physics_fixture_bind", {fixture, -1}, plain), 2);
    // A velocity on a static body makes it kinematic; (0, 0) leaves a static one alone.
    body->SetLinearVelocity(0, 0);
    EXPECT_EQ(body->Type(), PHYSICS_STATIC);
    body->SetLinearVelocity(1, 0);
    EXPECT_EQ(body->Type(), PHYSICS_KINEMATIC);
    Call("physics_fixture_delete", {fixture});
}

TEST_F(PhysicsRoom, BuiltinsReportWhatTheyMiss) {
    // The false loads the room without a physics world, the state that the first error messages
    // depend on.
    Load({InstanceOf(kPlain, kFirst, 100, 100)}, false);
    CInstance* plain = InstanceById(kFirst);
    const double fixture = Call("physics_fixture_create");
    Call("physics_fixture_set_circle_shape", {fixture, 4});
    EXPECT_EQ(ErrorLast.find("The current room does not have a physics world representation") !=
                  std::string::npos,
              true);
    EXPECT_EQ(Call("physics_fixture_bind", {fixture, -1}, plain), -1);
    EXPECT_NE(ErrorLast.find("Cannot bind a fixture if no physics world exists for the current room"),
              std::string::npos);
    // Emptied so that the next search cannot be satisfied by a message from an earlier call.
    ErrorLast.clear();
    Call("physics_fixture_set_density", {99999999, 1});
    EXPECT_NE(ErrorLast.find("The physics fixture does not exist"), std::string::npos);
    // An instance without a body answers -1 and reports it, while a body that lacks the fixture id
    // answers 0, as the test above shows.
    EXPECT_EQ(Call("physics_get_friction", {0}, plain), -1);
    EXPECT_NE(ErrorLast.find("The instance does not have an associated physics representation"),
              std::string::npos);
    // A world made by script keeps its bodies when made again; only scale and speed change.
    Call("physics_world_create", {0.1});
    ASSERT_NE(World(), nullptr);
    Call("physics_world_gravity", {0, 5});
    // The shape is set again because the first attempt was made without a world and ended in an
    // error.
    Call("physics_fixture_set_circle_shape", {fixture, 4});
    EXPECT_EQ(Call("physics_fixture_bind", {fixture, -1}, plain), 0);
    CPhysicsWorld* world = World();
    Call("physics_world_create", {0.5});
    // The same pointer shows that the second call changed the world in place. Replacing it would
    // have taken the body away from plain and lost the gravity of 5.
    EXPECT_EQ(World(), world);
    EXPECT_EQ(world->scale, 0.5f);
    EXPECT_EQ(world->GravityY(), 5.0f);
    EXPECT_NE(plain->physicsBody, nullptr);
    Call("physics_fixture_delete", {fixture});
}

TEST_F(PhysicsRoom, PhysicsVariablesReadAndWriteTheBodyInRoomUnits) {
    // Has to run before Variable_BuiltIn_Find, which looks the names up among the variables
    // registered here.
    Variable_BuiltIn_Init();
    Load({InstanceOf(kBox, kFirst, 100, 100)});
    CInstance* box = InstanceById(kFirst);
    CPhysicsObject* body = box->physicsBody;
    vel::Value two(2.0);
    int32_t id = -1;
    id = Variable_BuiltIn_Find("phy_speed_x");
    ASSERT_TRUE(Variable_SetValue_Direct(box, id, ARRAY_INDEX_NONE, &two));
    EXPECT_NEAR(body->VelocityX(), 12, 1e-4); // 2 px a step at 60 steps a second and 0.1 m a pixel
    vel::Value read;
    ASSERT_TRUE(Variable_GetValue_Direct(box, id, ARRAY_INDEX_NONE, &read));
    EXPECT_NEAR(read.Real(), 2, 1e-5);
    // Starts the body from a known angle, so that the angle read below comes from the write to
    // phy_rotation alone.
    body->SetRotation(0);
    vel::Value ninety(90.0);
    ASSERT_TRUE(
        Variable_SetValue_Direct(box, Variable_BuiltIn_Find("phy_rotation"), ARRAY_INDEX_NONE, &ninety));
    // Scripts use degrees and the body radians, with the same sign: 90 becomes pi / 2.
    EXPECT_NEAR(body->Angle(), 3.14159265 / 2, 1e-6);
    ASSERT_TRUE(
        Variable_GetValue_Direct(box, Variable_BuiltIn_Find("phy_rotation"), ARRAY_INDEX_NONE, &read));
    EXPECT_NEAR(read.Real(), 90, 1e-4);
    ASSERT_TRUE(
        Variable_GetValue_Direct(box, Variable_BuiltIn_Find("phy_position_x"), ARRAY_INDEX_NONE, &read));
    EXPECT_NEAR(read.Real(), 100, 1e-3);
    ASSERT_TRUE(Variable_GetValue_Direct(box, Variable_BuiltIn_Find("phy_dynamic"), ARRAY_INDEX_NONE, &read));
    EXPECT_EQ(read.Real(), 1);
    // Outside a collision there are no contact points.
    ASSERT_TRUE(Variable_GetValue_Direct(box, Variable_BuiltIn_Find("phy_collision_points"), ARRAY_INDEX_NONE,
                                         &read));
    EXPECT_EQ(read.Real(), 0);
}

TEST(PhysicsDebugView, ColoursAreHeldAtWhite) {
    EXPECT_EQ(Physics_DebugColour(1, 1, 1), 0xFFFFFFu);
    // Red sits in the lowest byte and green in the next, so 0.9 of red gives 230 and half of green
    // gives 128 shifted by 8. A component of 1 stops at 255 and a negative one at 0, so neither
    // spills into its neighbour.
    EXPECT_EQ(Physics_DebugColour(0.9f, 0, 0), 230u);
    EXPECT_EQ(Physics_DebugColour(0, 0.5f, -1), 128u << 8);
}

TEST_F(PhysicsRoom, NinetyEightNamesInTheFamilyOrder) {
    // Each row is a script name and its number of arguments, in the order of registration. The
    // counts agree with the calls in the other tests: physics_fixture_bind_ext takes 4, as in
    // {fixture, -1, 16, 0}.
    const std::vector<std::pair<const char*, int32_t>> rows = {
        {"physics_world_create", 1},
        {"physics_world_gravity", 2},
        {"physics_world_update_speed", 1},
        {"physics_world_update_iterations", 1},
        {"physics_world_draw_debug", 1},
        {"physics_pause_enable", 1},
        {"physics_fixture_create", 0},
        {"physics_fixture_set_kinematic", 1},
        {"physics_fixture_set_awake", 2},
        {"physics_fixture_set_density", 2},
        {"physics_fixture_set_restitution", 2},
        {"physics_fixture_set_friction", 2},
        {"physics_fixture_set_collision_group", 2},
        {"physics_fixture_set_sensor", 2},
        {"physics_fixture_set_linear_damping", 2},
        {"physics_fixture_set_angular_damping", 2},
        {"physics_fixture_set_circle_shape", 2},
        {"physics_fixture_set_box_shape", 3},
        {"physics_fixture_set_edge_shape", 5},
        {"physics_fixture_set_polygon_shape", 1},
        {"physics_fixture_set_chain_shape", 2},
        {"physics_fixture_add_point", 3},
        {"physics_fixture_bind", 2},
        {"physics_fixture_bind_ext", 4},
        {"physics_fixture_delete", 1},
        {"physics_apply_force", 4},
        {"physics_apply_impulse", 4},
        {"physics_apply_angular_impulse", 1},
        {"physics_apply_local_force", 4},
        {"physics_apply_local_impulse", 4},
        {"physics_apply_torque", 1},
        {"physics_mass_properties", 4},
        {"physics_draw_debug", 0},
        {"physics_test_overlap", 4},
        {"physics_remove_fixture", 2},
        {"physics_get_friction", 1},
        {"physics_get_density", 1},
        {"physics_get_restitution", 1},
        {"physics_set_friction", 2},
        {"physics_set_density", 2},
        {"physics_set_restitution", 2},
        {"physics_joint_distance_create", 7},
        {"physics_joint_rope_create", 8},
        {"physics_joint_revolute_create", 11},
        {"physics_joint_prismatic_create", 13},
        {"physics_joint_pulley_create", 12},
        {"physics_joint_wheel_create", 12},
        {"physics_joint_gear_create", 5},
        {"physics_joint_weld_create", 8},
        {"physics_joint_friction_create", 7},
        {"physics_joint_enable_motor", 2},
        {"physics_joint_get_value", 2},
        {"physics_joint_set_value", 3},
        {"physics_joint_delete", 1},
        {"physics_particle_create", 8},
        {"physics_particle_delete", 1},
        {"physics_particle_delete_region_circle", 3},
        {"physics_particle_delete_region_box", 4},
        {"physics_particle_delete_region_poly", 1},
        {"physics_particle_set_flags", 2},
        {"physics_particle_set_category_flags", 2},
        {"physics_particle_draw", 4},
        {"physics_particle_draw_ext", 9},
        {"physics_particle_count", 0},
        {"physics_particle_get_data", 2},
        {"physics_particle_get_data_particle", 3},
        {"physics_particle_group_begin", 12},
        {"physics_particle_group_circle", 2},
        {"physics_particle_group_box", 3},
        {"physics_particle_group_polygon", 1},
        {"physics_particle_group_add_point", 3},
        {"physics_particle_group_end", 0},
        {"physics_particle_group_join", 2},
        {"physics_particle_group_delete", 1},
        {"physics_particle_group_count", 1},
        {"physics_particle_group_get_data", 3},
        {"physics_particle_group_get_mass", 1},
        {"physics_particle_group_get_inertia", 1},
        {"physics_particle_group_get_centre_x", 1},
        {"physics_particle_group_get_centre_y", 1},
        {"physics_particle_group_get_vel_x", 1},
        {"physics_particle_group_get_vel_y", 1},
        {"physics_particle_group_get_ang_vel", 1},
        {"physics_particle_group_get_x", 1},
        {"physics_particle_group_get_y", 1},
        {"physics_particle_group_get_angle", 1},
        {"physics_particle_set_group_flags", 2},
        {"physics_particle_get_group_flags", 1},
        {"physics_particle_get_max_count", 0},
        {"physics_particle_get_radius", 0},
        {"physics_particle_get_density", 0},
        {"physics_particle_get_damping", 0},
        {"physics_particle_get_gravity_scale", 0},
        {"physics_particle_set_max_count", 1},
        {"physics_particle_set_radius", 1},
        {"physics_particle_set_density", 1},
        {"physics_particle_set_damping", 1},
        {"physics_particle_set_gravity_scale", 1},
    };
    EXPECT_EQ(rows.size(), 98u);
    ExpectRegistrationOrder(rows, true);
    // Together with the order check this rules out a registered function that the table does not
    // list. A new function therefore needs a row and a higher count in both places.
    EXPECT_EQ(BuiltinFunctionCount, 98);
}

} // namespace

namespace {

using namespace physics_scene;

// A dynamic circle of the radius (room units), made for the test and deleted after binding.
int32_t BindCircle(PhysicsRoom& test, CInstance* instance, double radius, bool sensor) {
    const double fixture = test.Call("physics_fixture_create");
    test.Call("physics_fixture_set_circle_shape", {fixture, radius});
    // The density is what makes the body dynamic. The box bound without one in the offset test
    // became static.
    test.Call("physics_fixture_set_density", {fixture, 1});
    test.Call("physics_fixture_set_sensor", {fixture, sensor ? 1.0 : 0.0});
    const int32_t id = int32_t(test.Call("physics_fixture_bind", {fixture, -1}, instance));
    // The body keeps its fixture after this, so the definition can go as soon as it has been
    // bound.
    test.Call("physics_fixture_delete", {fixture});
    return id;
}

TEST_F(PhysicsRoom, ASensorRaisesOneEventPairWhenTheOverlapStarts) {
    Names = {{100001, "floor"}, {100002, "box"}};
    Load({InstanceOf(kFloor, 100001, 0, 200), InstanceOf(kBox, 100002, 100, 120)});
    CInstance* box = InstanceById(100002);
    // The box becomes a sensor ball that falls through the floor (a body left without fixtures takes the
    // type of the next one).
    box->physicsBody->RemoveFixture(0);
    // The id is 1 because the removed fixture had 0 and ids on a body are not reused.
    EXPECT_EQ(BindCircle(*this, box, 8, true), 1);
    EXPECT_EQ(box->physicsBody->Type(), PHYSICS_DYNAMIC);
    int32_t events = 0, frame = 0, first = 0;
    // The ball's lower edge starts at 128 and has 72 px to fall to the floor. Without damping that
    // takes about 72 frames, so 90 leave time for the touch and for the way through.
    for (frame = 1; frame <= 90; ++frame) {
        Frames(1);
        const std::vector<std::string> log = game.TakeLog();
        // Keeps the first frame with an event; later ones would still add to the count, which is
        // how a repeated event would be noticed.
        if (!log.empty() && !first) first = frame;
        events += int32_t(log.size());
    }
    EXPECT_GT(first, 0);
    EXPECT_EQ(events, 2);   // one for each instance, once
    EXPECT_GT(box->y, 216); // it went through
}

TEST_F(PhysicsRoom, FasterUpdatesGatherOneManifoldPerSubStepInOneRecord) {
    // At y 184 the lower edge of the box is at 200, the floor's top, so the pair touches from the
    // start and no fall has to be waited for.
    Load({InstanceOf(kFloor, 100001, 0, 200), InstanceOf(kBox, 100002, 100, 184)});
    World()->updateSpeed = 180; // three sub-steps a frame
    std::vector<int32_t> manifolds, points;
    // Runs inside the collision event, the time when currentContact is set, so the record can be
    // read without a null check here.
    Actions[kCollisionOther] = [&](CInstance* self) {
        manifolds.push_back(World()->currentContact->manifoldCount);
        points.push_back(World()->GetCollisionPointCount(self));
    };
    Frames(2);
    ASSERT_FALSE(manifolds.empty());
    // The last event is judged, when the contact is settled. 180 updates at speed 60 make three
    // sub-steps, each adding one manifold to the record of the pair.
    EXPECT_EQ(manifolds.back(), 3);
    EXPECT_EQ(points.back(), 6); // a box on the floor touches at two points in each solve
    float x = 0, y = 0;
    CInstance* box = InstanceById(100002);
    EXPECT_FALSE(World()->GetCollisionPoint(box, 0, x, y)); // outside the events no contact is current
}

TEST_F(PhysicsRoom, GravityWakesSleepingBodiesUnlessItIsNone) {
    Load({InstanceOf(kFloor, 100001, 0, 200), InstanceOf(kBox, 100002, 100, 184)});
    Frames(120);
    CPhysicsObject* body = InstanceById(100002)->physicsBody;
    ASSERT_FALSE(body->IsAwake());
    // No frame runs between the calls and the checks, so any waking comes from SetGravity itself.
    // A value as small as 0.0001 already counts as gravity.
    World()->SetGravity(0, 0);
    EXPECT_FALSE(body->IsAwake());
    World()->SetGravity(0, 0.0001f);
    EXPECT_TRUE(body->IsAwake());
}

// Each body leaves through the world that made it, whichever room is current, and a world that goes
// first takes its bodies from their instances.
TEST_F(PhysicsRoom, BodiesBelongToTheirOwnWorld) {
    Load({InstanceOf(kPlain, 100001, 50, 50), InstanceOf(kPlain, 100002, 80, 50)});
    CInstance* first = InstanceById(100001);
    CInstance* second = InstanceById(100002);
    // A second world beside the room's own, with the same scale and speed, so that the owner is
    // the one difference between the two bodies.
    auto* other = new CPhysicsWorld(0.1f, 60);
    CPhysicsFixture* fixture = PhysicsFixture_Create();
    fixture->SetCircleShape(1);
    ASSERT_EQ(other->BindFixture(fixture, first, 0, 0), 0);
    ASSERT_EQ(World()->BindFixture(fixture, second, 0, 0), 0);
    EXPECT_EQ(first->physicsBody->world, other);
    EXPECT_EQ(World()->BindFixture(fixture, first, 0, 0), -1); // a body of another world is not joined
    first->ResetPhysicsBody(nullptr);                          // destroyed in `other`, not the room's
    EXPECT_EQ(first->physicsBody, nullptr);
    // With the old body gone the instance may join a world again, and the new body counts its
    // fixtures from 0.
    ASSERT_EQ(other->BindFixture(fixture, first, 0, 0), 0);
    // The bodies go with their world, so the instance's pointer must be cleared or it would point
    // to freed memory. The body of the room's world is untouched.
    delete other;
    EXPECT_EQ(first->physicsBody, nullptr);
    EXPECT_NE(second->physicsBody, nullptr);
    PhysicsFixture_Delete(fixture->id);
    // Steps the room once more to show that it runs on after bodies and a whole world have
    // disappeared.
    Frames(2);
}

} // namespace

namespace {

using namespace physics_scene;

// A paused world still moves instances along their paths, and a body that is not dynamic follows.
TEST_F(PhysicsRoom, PathsRunWhilePausedAndCarryKinematicBodies) {
    Load({InstanceOf(kPlain, 100001, 50, 50)});
    CInstance* mover = InstanceById(100001);
    const double fixture = Call("physics_fixture_create");
    Call("physics_fixture_set_box_shape", {fixture, 4, 4});
    // Without this the massless box would be static, as in the offset test.
    Call("physics_fixture_set_kinematic", {fixture});
    Call("physics_fixture_bind", {fixture, -1}, mover);
    Call("physics_fixture_delete", {fixture});
    ASSERT_EQ(mover->physicsBody->Type(), PHYSICS_KINEMATIC);
    // Empties the path table so that the path added next has index 0, the number StartPath is
    // given below.
    Path_Reset();
    CPath* path = Path_Data(Path_Add());
    path->SetClosed(false);
    path->AddPoint(50, 50, 100);
    path->AddPoint(150, 50, 100);
    mover->StartPath(0, 2, 1, 0, true, 0);
    Call("physics_pause_enable", {1});
    Frames(5);
    // Five frames at a speed of 2 px cover 10 px from x = 50. The body must have arrived there
    // too, although the paused world does not step it.
    EXPECT_NEAR(mover->x, 60, 1e-3);
    EXPECT_NEAR(mover->physicsBody->X() / 0.1f, 60, 1e-3);
    Path_Reset();
}

} // namespace
