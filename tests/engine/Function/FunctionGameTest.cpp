#include "BuiltinCall.h"
#include "Function/Function_Game.h"
#include "Runner/Runner_Startup.h"

namespace {

using GameFamily = BuiltinFamilyTest<Function_Game_Init>;

TEST_F(GameFamily, ContainmentTests) {
    struct Case {
        const char* name;
        std::vector<double> args;
        double expected;
    };
    // Triangle (0,0) (10,0) (0,10): vertex 1 is inside, the middle of edge 2-3 outside.
    const Case cases[] = {
        {"point_in_triangle", {0, 0, 0, 0, 10, 0, 0, 10}, 1},
        {"point_in_triangle", {5, 5, 0, 0, 10, 0, 0, 10}, 0},
        {"point_in_triangle", {1, 1, 0, 0, 10, 0, 0, 10}, 1},
        {"point_in_triangle", {0, 0, 0, 0, 5, 5, 10, 10}, 0}, // no area
        {"point_in_rectangle", {10, 10, 0, 0, 10, 10}, 1},
        {"point_in_rectangle", {5, 5, 10, 10, 0, 0}, 0},
        {"point_in_circle", {3, 4, 0, 0, 5}, 1},
        {"point_in_circle", {3, 4.1, 0, 0, 5}, 0},
        {"rectangle_in_rectangle", {0, 0, 10, 10, 10, 10, 20, 20}, 2},
        {"rectangle_in_rectangle", {2, 2, 4, 4, 0, 0, 10, 10}, 1},
        {"rectangle_in_rectangle", {4, 4, 2, 2, 10, 10, 0, 0}, 1},
        {"rectangle_in_rectangle", {0, 4, 10, 6, 4, 0, 6, 10}, 2}, // a cross, no corner inside
        {"rectangle_in_rectangle", {0, 0, 1, 1, 5, 5, 6, 6}, 0},
        {"rectangle_in_circle", {0, 0, 10, 10, 5, 5, 100}, 1},
        {"rectangle_in_circle", {0, 0, 10, 10, 5, 5, 1}, 2},
        {"rectangle_in_circle", {0, 0, 10, 10, 50, 50, 5}, 0},
        {"rectangle_in_triangle", {1, 1, 2, 2, 0, 0, 10, 0, 0, 10}, 1},
        {"rectangle_in_triangle", {-1, -1, 2, 2, 0, 0, 10, 0, 0, 10}, 2},
        {"rectangle_in_triangle", {0, 0, 100, 100, 10, 10, 20, 10, 10, 20}, 0},
    };
    for (const Case& c : cases) {
        std::vector<vel::Value> args(c.args.begin(), c.args.end());
        EXPECT_EQ(CallBuiltin(c.name, args).Real(), c.expected)
            << c.name << " " << c.args[0] << "," << c.args[1];
    }
}

TEST_F(GameFamily, RegistersTheTestsWithTheFlag) {
    int32_t id = -1;
    ASSERT_TRUE(BuiltinFunction_Find("rectangle_in_triangle", &id));
    EXPECT_EQ(BuiltinFunctions[id].argumentCount, 10);
    EXPECT_EQ(BuiltinFunctions[id].flag, 1);
    EXPECT_EQ(id, BuiltinFunctionCount - 2); // the containment tests end the family's list
}

TEST_F(GameFamily, RegistersInTheFamilysOrder) {
    const char* const names[] = {"instance_find",   "instance_exists",   "instance_number",
                                 "instance_create", "instance_destroy",  "instance_id_get",
                                 "room_goto",       "game_restart",      "transition_define",
                                 "sleep",           "point_in_rectangle"};
    int32_t previous = -1;
    for (const char* name : names) {
        int32_t id = -1;
        ASSERT_TRUE(BuiltinFunction_Find(name, &id)) << name;
        EXPECT_GT(id, previous) << name;
        previous = id;
    }
}

} // namespace

namespace {

// Start-up registers the families in their fixed order, so a built-in's id follows from its family.
TEST(FamilyOrder, GameThenMathThenMiscAtStartUp) {
    BuiltinFunction_FreeAll();
    InitVELFunctions();
    int32_t game = -1, math = -1, misc = -1;
    ASSERT_TRUE(BuiltinFunction_Find("point_in_rectangle", &game));
    ASSERT_TRUE(BuiltinFunction_Find("is_real", &math));
    ASSERT_TRUE(BuiltinFunction_Find("debug_get_callstack", &misc));
    EXPECT_LT(game, math);
    EXPECT_LT(math, misc);
    BuiltinFunction_FreeAll();
}

} // namespace
