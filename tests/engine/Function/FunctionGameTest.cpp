/*
 * Checks the built-ins of the game family from two sides: what the containment tests return, and
 * how the rows stand in the table of built-ins. The fixture is instantiated with
 * Function_Game_Init, and the tests then reach the rows by name, either calling them through
 * CallBuiltin or finding an id that indexes BuiltinFunctions. Ids follow registration order, so
 * several checks compare positions, and adding or moving a row means changing the expected lists
 * here. The last test does without the fixture: it runs the real start-up registration and has to
 * empty the shared table itself, before and after.
 */
#include "BuiltinCall.h"
#include "Function/Function_Game.h"
#include "Runner/Runner_Startup.h"

namespace {

using GameFamily = BuiltinFamilyTest<Function_Game_Init>;

// The rectangle tests answer 0 for apart, 1 for wholly inside and 2 for a partial overlap, and a
// shared corner such as (10,10) already counts as 2. Edges belong to the shape: (3,4) lies exactly
// on a circle of radius 5, as 9 + 16 = 25, while (3,4.1) gives 25.81 and falls outside. Swapped
// corners are put in order by rectangle_in_rectangle but not by point_in_rectangle, which then
// finds nothing. A circle within the rectangle gives 2, whereas a triangle within it gives 0.
TEST_F(GameFamily, ContainmentTests) {
    struct Case {
        const char* name;
        // Arguments in the order a script passes them, the tested point or rectangle first and the
        // containing shape after it.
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
        // The range constructor turns each double into a vel::Value, so the table can stay plain
        // numbers.
        std::vector<vel::Value> args(c.args.begin(), c.args.end());
        // The results are small whole numbers, so exact comparison of doubles is sound. The
        // message prints the first two arguments, which means a row needs at least two.
        EXPECT_EQ(CallBuiltin(c.name, args).Real(), c.expected)
            << c.name << " " << c.args[0] << "," << c.args[1];
    }
}

// Ten arguments are the four rectangle coordinates followed by three triangle corners of two
// coordinates each.
TEST_F(GameFamily, RegistersTheTestsWithTheFlag) {
    int32_t id = -1;
    // An assertion rather than an expectation, because a failed search would leave id at -1 and
    // the next lines would index in front of the table.
    ASSERT_TRUE(BuiltinFunction_Find("rectangle_in_triangle", &id));
    EXPECT_EQ(BuiltinFunctions[id].argumentCount, 10);
    EXPECT_EQ(BuiltinFunctions[id].flag, 1);
    // Being last but one leaves room for exactly one more row, so a built-in registered after the
    // containment tests makes this fail.
    EXPECT_EQ(id, BuiltinFunctionCount - 2); // the containment tests end the family's list
}

// Within the planning rows the step and settings functions carry flag 0, while those that build a
// whole path or work on a grid carry 1. The linear and potential variants agree on this, and
// path_start is 0 although its name speaks of a path.
TEST_F(GameFamily, FlagsThePathAndGridPlanningRows) {
    const std::pair<const char*, int32_t> rows[] = {{"path_start", 0},
                                                    {"mp_linear_step", 0},
                                                    {"mp_linear_path", 1},
                                                    {"mp_linear_path_object", 1},
                                                    {"mp_potential_settings", 0},
                                                    {"mp_potential_step_object", 0},
                                                    {"mp_potential_path", 1},
                                                    {"mp_potential_path_object", 1},
                                                    {"mp_grid_create", 1},
                                                    {"mp_grid_to_ds_grid", 1}};
    for (const auto& [name, flag] : rows) {
        int32_t id = -1;
        // Stops at the first missing name, since the flag of row -1 cannot be read; the streamed
        // name tells which row it was.
        ASSERT_TRUE(BuiltinFunction_Find(name, &id)) << name;
        EXPECT_EQ(BuiltinFunctions[id].flag, flag) << name;
    }
}

// Each pair is a name and its argument count, in the order of registration. The list stops at
// point_in_rectangle, the first of the containment tests; the end of the family is held by the
// check on rectangle_in_triangle instead. A built-in inserted in the middle has to be inserted at
// the same place here.
TEST_F(GameFamily, RegistersInTheFamilysOrder) {
    ExpectRegistrationOrder({{"move_random", 2},
                             {"place_free", 2},
                             {"place_empty", 2},
                             {"place_meeting", 3},
                             {"place_snapped", 2},
                             {"move_snap", 2},
                             {"move_towards_point", 3},
                             {"move_contact", 1},
                             {"move_contact_solid", 2},
                             {"move_contact_all", 2},
                             {"move_outside_solid", 2},
                             {"move_outside_all", 2},
                             {"move_bounce", 1},
                             {"move_bounce_solid", 1},
                             {"move_bounce_all", 1},
                             {"move_wrap", 3},
                             {"motion_set", 2},
                             {"motion_add", 2},
                             {"distance_to_point", 2},
                             {"distance_to_object", 1},
                             {"path_start", 4},
                             {"path_end", 0},
                             {"mp_linear_step", 4},
                             {"mp_linear_path", 5},
                             {"mp_linear_step_object", 4},
                             {"mp_linear_path_object", 5},
                             {"mp_potential_settings", 4},
                             {"mp_potential_step", 4},
                             {"mp_potential_path", 6},
                             {"mp_potential_step_object", 4},
                             {"mp_potential_path_object", 6},
                             {"mp_grid_create", 6},
                             {"mp_grid_destroy", 1},
                             {"mp_grid_clear_all", 1},
                             {"mp_grid_clear_cell", 3},
                             {"mp_grid_clear_rectangle", 5},
                             {"mp_grid_add_cell", 3},
                             {"mp_grid_get_cell", 3},
                             {"mp_grid_add_rectangle", 5},
                             {"mp_grid_add_instances", 3},
                             {"mp_grid_path", 7},
                             {"mp_grid_draw", 1},
                             {"mp_grid_to_ds_grid", 2},
                             {"collision_point", 5},
                             {"collision_point_list", 7},
                             {"collision_rectangle", 7},
                             {"collision_rectangle_list", 9},
                             {"collision_circle", 6},
                             {"collision_circle_list", 8},
                             {"collision_ellipse", 7},
                             {"collision_ellipse_list", 9},
                             {"collision_line", 7},
                             {"collision_line_list", 9},
                             {"instance_find", 2},
                             {"instance_exists", 1},
                             {"instance_number", 1},
                             {"instance_position", 3},
                             {"instance_position_list", 4},
                             {"instance_nearest", 3},
                             {"instance_furthest", 3},
                             {"instance_place", 3},
                             {"instance_place_list", 5},
                             {"instance_create", 3},
                             {"instance_create_depth", 4},
                             {"instance_create_layer", 4},
                             {"instance_copy", 1},
                             {"instance_change", 2},
                             {"instance_destroy", -1},
                             {"instance_sprite", 1},
                             {"position_empty", 2},
                             {"position_meeting", 3},
                             {"position_destroy", 2},
                             {"position_change", 4},
                             {"instance_id_get", 1},
                             {"instance_deactivate_all", 1},
                             {"instance_deactivate_object", 1},
                             {"instance_deactivate_region", 6},
                             {"instance_activate_all", 0},
                             {"instance_activate_object", 1},
                             {"instance_activate_region", 5},
                             {"instance_deactivate_region_special", 5},
                             {"room_goto", 1},
                             {"game_restart", 0},
                             {"transition_define", 2},
                             {"sleep", 1},
                             {"point_in_rectangle", 6}},
                            false);
    // move_bounce and move_bounce_solid are one routine.
    int32_t bounce = -1, bounceSolid = -1;
    ASSERT_TRUE(BuiltinFunction_Find("move_bounce", &bounce));
    ASSERT_TRUE(BuiltinFunction_Find("move_bounce_solid", &bounceSolid));
    // Compares the routines themselves and not their results, so giving one of the names its own
    // copy of the code fails even if both behave alike.
    EXPECT_EQ(BuiltinFunctions[bounce].code, BuiltinFunctions[bounceSolid].code);
}

} // namespace

namespace {

// Start-up registers the families in their fixed order, so a built-in's id follows from its family.
TEST(FamilyOrder, GameThenMathThenMiscAtStartUp) {
    // Rows left by an earlier test would shift the ids or be found in place of the new ones, so
    // start-up begins from an empty table.
    BuiltinFunction_FreeAll();
    InitVELFunctions();
    int32_t game = -1, math = -1, misc = -1;
    // One built-in stands for each family. Only the order of the three ids matters, not their
    // values, so families may grow without touching this test.
    ASSERT_TRUE(BuiltinFunction_Find("point_in_rectangle", &game));
    ASSERT_TRUE(BuiltinFunction_Find("is_real", &math));
    ASSERT_TRUE(BuiltinFunction_Find("debug_get_callstack", &misc));
    EXPECT_LT(game, math);
    EXPECT_LT(math, misc);
    // The table is global and no fixture clears it here, so it is emptied again for whichever test
    // runs next.
    BuiltinFunction_FreeAll();
}

} // namespace
