// Box2D stops the process on a failed precondition: every request below would reach one (values beyond
// single precision become infinities; the argument readers already turn NaN into 0). Each must be
// refused with the assertion hook's report (debug mode) and leave the world stepping.
#include "tests/engine/Physics/PhysicsTestScene.h"

#include "Physics/PhysicsJoint.h"

#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <limits>

namespace {

using namespace physics_scene;

constexpr int32_t kBoxA = 100001, kBoxB = 100002, kGround = 100003, kPlainA = 100004;
const double kNaN = std::numeric_limits<double>::quiet_NaN();

struct HostileInput : PhysicsRoom {
    void SetUp() override {
        PhysicsRoom::SetUp();
        Load({InstanceOf(kBox, kBoxA, 100, 100), InstanceOf(kBox, kBoxB, 200, 100),
              InstanceOf(kFloor, kGround, 0, 400), InstanceOf(kPlain, kPlainA, 300, 100)});
        CommandLine.physicsAssertHook = true;
    }
    // A new fixture with a polygon of the points (room units), or of the shape the setter gives.
    double Polygon(std::vector<std::pair<double, double>> points) {
        const double fixture = Call("physics_fixture_create");
        Call("physics_fixture_set_polygon_shape", {fixture});
        for (const auto& [x, y] : points)
            Call("physics_fixture_add_point", {fixture, x, y});
        return fixture;
    }
    double Bind(double fixture) { return Call("physics_fixture_bind", {fixture, -1}, InstanceById(kPlainA)); }
    CInstance* BoxA() { return InstanceById(kBoxA); }
};

TEST_F(HostileInput, EveryRequestBox2DWouldStopOnIsRefusedAndTheWorldStepsOn) {
    struct Case {
        const char* what;
        std::function<double(HostileInput&)> request;
        double answer; // what the request must answer (NaN: not checked)
        const char* report;
    };
    const Case cases[] = {
        {"collinear polygon",
         [](HostileInput& t) {
             return t.Bind(t.Polygon({{0, 0}, {10, 0}, {20, 0}}));
         },
         -1, "3 <= count && count <= 8 "},
        {"polygon welded to a point",
         [](HostileInput& t) {
             return t.Bind(t.Polygon({{0, 0}, {0.01, 0}, {0, 0.01}}));
         },
         -1, "3 <= count && count <= 8 "},
        {"box without width",
         [](HostileInput& t) {
             const double f = t.Call("physics_fixture_create");
             t.Call("physics_fixture_set_box_shape", {f, 0, 5});
             return t.Bind(f);
         },
         -1, "area > b2_epsilon "},
        {"chain folding back on a point",
         [](HostileInput& t) {
             const double f = t.Call("physics_fixture_create");
             t.Call("physics_fixture_set_chain_shape", {f, 1});
             for (double x : {0.0, 10.0, 10.0, 0.0})
                 t.Call("physics_fixture_add_point", {f, x, 0});
             return t.Bind(f);
         },
         -1, "b2DistanceSquared"},
        {"chain of one point",
         [](HostileInput& t) {
             const double f = t.Call("physics_fixture_create");
             t.Call("physics_fixture_set_chain_shape", {f, 0});
             t.Call("physics_fixture_add_point", {f, 5, 5});
             return t.Bind(f);
         },
         -1, "b2DistanceSquared"},
        {"negative radius",
         [](HostileInput& t) {
             const double f = t.Call("physics_fixture_create");
             t.Call("physics_fixture_set_circle_shape", {f, -3});
             return t.Bind(f);
         },
         -1, "circle radius >= 0 "},
        {"edge beyond floats",
         [](HostileInput& t) {
             const double f = t.Call("physics_fixture_create");
             t.Call("physics_fixture_set_edge_shape", {f, 0, 0, 1e300, 4});
             return t.Bind(f);
         },
         -1, "edge points are valid "},
        {"negative density",
         [](HostileInput& t) {
             const double f = t.Call("physics_fixture_create");
             t.Call("physics_fixture_set_circle_shape", {f, 3});
             t.Call("physics_fixture_set_density", {f, -1});
             return t.Bind(f);
         },
         -1, "density >= 0.0f "},
        {"negative damping",
         [](HostileInput& t) {
             const double f = t.Call("physics_fixture_create");
             t.Call("physics_fixture_set_circle_shape", {f, 3});
             t.Call("physics_fixture_set_linear_damping", {f, -2});
             return t.Bind(f);
         },
         -1, "bd->linearDamping >= 0.0f "},
        {"inertia below m |c|^2",
         [](HostileInput& t) {
             return t.Call("physics_mass_properties", {1, 100, 0, 5}, t.BoxA());
         },
         kNaN, "m_I > 0.0f "},
        {"negative density on a body",
         [](HostileInput& t) {
             return t.Call("physics_set_density", {0, -4}, t.BoxA());
         },
         0, "density >= 0.0f "},
        {"force beyond floats",
         [](HostileInput& t) {
             return t.Call("physics_apply_force", {0, 0, -1e300, 1}, t.BoxA());
         },
         kNaN, "force.IsValid() "},
        {"impulse beyond floats",
         [](HostileInput& t) {
             return t.Call("physics_apply_impulse", {0, 0, 1e300, 1}, t.BoxA());
         },
         kNaN, "impulse.IsValid() "},
        {"revolute limits inverted",
         [](HostileInput& t) {
             return t.Call("physics_joint_revolute_create", {kBoxA, kBoxB, 150, 100, 60, 30, 1, 0, 0, 0, 0}) >
                    0;
         },
         1, "lower <= upper "},
        {"revolute lower limit set above the upper",
         [](HostileInput& t) {
             const double j =
                 t.Call("physics_joint_revolute_create", {kBoxA, kBoxB, 150, 100, 0, 10, 1, 0, 0, 0, 0});
             t.Call("physics_joint_set_value", {j, 19, 45});
             return t.Call("physics_joint_get_value", {j, 19});
         },
         0, "lower <= upper "},
        {"prismatic limits inverted",
         [](HostileInput& t) {
             return t.Call("physics_joint_prismatic_create",
                           {kBoxA, kBoxB, 150, 100, 1, 0, 10, -10, 1, 0, 0, 0, 0}) > 0;
         },
         1, "m_lowerTranslation <= m_upperTranslation "},
        {"a joint of a body with itself",
         [](HostileInput& t) {
             return t.Call("physics_joint_distance_create", {kBoxA, kBoxA, 0, 0, 10, 10, 0});
         },
         -1, "def->bodyA != def->bodyB "},
        {"pulley without a ratio",
         [](HostileInput& t) {
             return t.Call("physics_joint_pulley_create", {kBoxA, kBoxB, 100, 0, 200, 0, 0, 0, 0, 0, 0, 0});
         },
         -1, "ratio > b2_epsilon "},
        {"negative friction force",
         [](HostileInput& t) {
             const double j = t.Call("physics_joint_friction_create", {kBoxA, kBoxB, 150, 100, 1, 1, 0});
             t.Call("physics_joint_set_value", {j, 24, -1});
             return t.Call("physics_joint_get_value", {j, 24});
         },
         1, "force >= 0.0f "},
        {"gear over a static body",
         [](HostileInput& t) {
             const double r1 =
                 t.Call("physics_joint_revolute_create", {kBoxA, kGround, 100, 100, 0, 0, 0, 0, 0, 0, 0});
             const double r2 =
                 t.Call("physics_joint_revolute_create", {kGround, kBoxB, 200, 100, 0, 0, 0, 0, 0, 0, 0});
             return t.Call("physics_joint_gear_create", {kBoxA, kBoxB, r1, r2, 1});
         },
         -1, "m_bodyA->m_type == b2_dynamicBody "},
    };
    for (const Case& c : cases) {
        ErrorLast.clear();
        const double answer = c.request(*this);
        if (!std::isnan(c.answer)) {
            EXPECT_EQ(answer, c.answer) << c.what;
        }
        EXPECT_NE(ErrorLast.find(c.report), std::string::npos) << c.what << ": " << ErrorLast;
        Frames(2);
    }
    // Nothing reached Box2D's checks, and the boxes still fall as bodies.
    EXPECT_NE(BoxA()->physicsBody, nullptr);
    EXPECT_GT(BoxA()->y, 100);
}

TEST_F(HostileInput, OutsideDebugModeRefusalsAreSilent) {
    CommandLine.physicsAssertHook = false;
    ErrorLast.clear();
    EXPECT_EQ(Bind(Polygon({{0, 0}, {10, 0}, {20, 0}})), -1);
    EXPECT_TRUE(ErrorLast.empty());
}

} // namespace
