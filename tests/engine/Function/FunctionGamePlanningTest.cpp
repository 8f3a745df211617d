/*
 * Tests the motion planning builtins: single steps, whole paths and grid searches, along with the
 * start and end of following a path. The caller is placed in a room with one solid and one plain
 * obstacle, a builtin is called for it, and then its position, direction or the points of a path
 * are compared. Steps move the caller, whereas path searches must put it back where it was. Paths,
 * grids, potential settings and the collision tree are global, so the fixture resets them around
 * each test. The grid tests work on cells and mostly do not depend on the caller.
 */
#include "BuiltinCall.h"
#include "DataStructuresSupport.h"
#include "tests/support/PackageFixture.h"
#include "tests/support/RoomGame.h"

#include "Function/Function_Data_Structures.h"
#include "Function/Function_Game.h"
#include "Object/Instance.h"
#include "Object/Instance_Collision.h"
#include "Object/Object_Lists.h"
#include "Option/Option_Main.h"
#include "Path/Path_Class.h"
#include "Path/Motion_Grid.h"
#include "Path/Path_Main.h"
#include "Run/Run_Command_Planning.h"
#include "Run/Run_Room.h"

#include <cmath>
#include <string>

namespace {

using namespace room_game;

// Indices into the object list that SetUp builds, so the order there has to match.
constexpr int32_t kPlainPlanner = 0, kWallPlanner = 1, kOtherPlanner = 2;
// Instance ids of the caller and of the wall.
constexpr int32_t kAPlanner = 100001, kWPlanner = 100002;

// Caller A (32 x 32, not solid) at (0, 0), a solid wall W filling x 40..71, y 0..31, and a plain
// instance N filling x 0..31, y 40..71. Directions: 0 right, 90 up.
struct Planning : BuiltinFamilyTest<Function_Game_Init, Function_Data_Structures_Init> {
    // The settings, tree and paths are reset before the game is loaded, so that path indices start
    // afresh and the potential tests run with the default settings.
    void SetUp() override {
        BuiltinFamilyTest::SetUp();
        g_PotentialSettings = PotentialSettings{};
        RTree_Reset();
        Path_Reset();
        packer::PackageContents contents;
        contents.sprites = {SolidSquareSprite("spr_square", 32)};
        contents.objects = {LoggingObject("obj_plain"), LoggingObject("obj_wall"),
                            LoggingObject("obj_other")};
        // The package has a single sprite, the 32 pixel square. All three objects use it, which
        // gives the sizes stated above.
        for (int32_t i : {kPlainPlanner, kWallPlanner, kOtherPlanner})
            contents.objects[i].spriteWord = 0;
        contents.objects[kWallPlanner].solid = true;
        contents.rooms = {RoomWith("rm", {InstanceOf(kPlainPlanner, kAPlanner, 0, 0),
                                          InstanceOf(kWallPlanner, kWPlanner, 40, 0),
                                          InstanceOf(kOtherPlanner, 100003, 0, 40)})};
        ASSERT_TRUE(game.Load(contents)) << consoles.error.text;
        Run_Restart();
        game.TakeLog();
        caller = InstanceById(kAPlanner);
        ASSERT_NE(caller, nullptr);
    }
    void TearDown() override {
        g_PotentialSettings = PotentialSettings{};
        Runner_FreePass();
        ForgetDataStructureTables();
        Path_Reset();
        RTree_Reset();
        BuiltinFamilyTest::TearDown();
    }
    vel::Value Call(const char* name, std::vector<vel::Value> args = {}) {
        return CallBuiltin(name, std::move(args), caller);
    }
    // Used between cases, because a step changes both the position and the direction of the
    // caller.
    void Place(float x, float y, float direction) {
        caller->SetPosition(x, y);
        caller->SetDirection(direction);
    }
    // A path that does not exist gives an empty list, since the loop tests the pointer before it
    // asks for the number of points.
    std::vector<std::pair<float, float>> PointsOf(int32_t path) {
        std::vector<std::pair<float, float>> points;
        const CPath* data = Path_Data(path);
        for (int32_t i = 0; data && i < data->GetNumber(); ++i)
            points.emplace_back(data->GetPoint(i)->x, data->GetPoint(i)->y);
        return points;
    }

    ConsoleCapture consoles;
    RoomGame game;
    CInstance* caller = nullptr;
};

// As y grows downward, a point below has direction 270 and one above 90, and (10, 10) lies at 315.
// Two equal points have no direction and answer 0.
TEST(PointDirection, DegreesCounterClockwiseWithYDown) {
    struct Case {
        float x2, y2, direction;
    };
    for (const Case& c : {Case{10, 10, 315}, Case{10, -10, 45}, Case{0, 5, 270}, Case{0, -5, 90},
                          Case{0, 0, 0}, Case{-10, 0, 180}, Case{10, 0, 0}})
        EXPECT_FLOAT_EQ(Command_PointDirection(0, 0, c.x2, c.y2), c.direction) << c.x2 << "," << c.y2;
}

// The answer is 1 when the goal is within one step, even if an obstacle then keeps the caller from
// moving, and 0 while some way remains. A step longer than the distance does not overshoot: a step
// of 10 towards x = -5 ends at -5.
TEST_F(Planning, LinearStepsStopShortOfObstacles) {
    struct Case {
        const char* name;
        float goalX, goalY, step;
        vel::Value last; // checkall or the object
        double answer;
        float x, y;
    };
    // At goal x = 40 the caller would fill 40..71, exactly the wall, so it stays at 0. N blocks
    // the goal (0, 40) only if the last argument is 1, which counts instances that are not solid,
    // or if it names N's object.
    const Case cases[] = {
        {"mp_linear_step", 40, 0, 100, vel::Value(0.0), 1, 0, 0}, // the goal itself blocked: reached, no move
        {"mp_linear_step", -100, 0, 10, vel::Value(0.0), 0, -10, 0},
        {"mp_linear_step", -5, 0, 10, vel::Value(0.0), 1, -5, 0},
        {"mp_linear_step", 0, 0, 10, vel::Value(0.0), 1, 0, 0},
        {"mp_linear_step", 0, 40, 100, vel::Value(0.0), 1, 0, 40}, // N is not solid
        {"mp_linear_step", 0, 40, 100, vel::Value(1.0), 1, 0, 0},
        {"mp_linear_step_object", 0, 40, 100, vel::Value(double(kOtherPlanner)), 1, 0, 0},
        {"mp_linear_step_object", 40, 0, 100, vel::Value(double(kOtherPlanner)), 1, 40, 0}, // only N counts
        {"mp_potential_step", 40, 0, 100, vel::Value(0.0), 1, 0, 0},
        {"mp_potential_step", 0, -100, 10, vel::Value(0.0), 0, 0, -10},
    };
    for (const Case& c : cases) {
        Place(0, 0, 90);
        EXPECT_EQ(Call(c.name, {c.goalX, c.goalY, c.step, c.last}).Real(), c.answer)
            << c.name << " " << c.goalX;
        EXPECT_NEAR(caller->x, c.x, 1e-4f) << c.name << " " << c.goalX;
        EXPECT_NEAR(caller->y, c.y, 1e-4f) << c.name << " " << c.goalX;
    }
    // The caller starts out facing up; a step to the left has to turn it to 180.
    Place(0, 0, 90);
    Call("mp_linear_step", {-100, 0, 10, 0});
    EXPECT_EQ(caller->direction, 180);
}

// The three numbers have a lower limit of 1, so zeros become ones. The last argument is a flag and
// keeps its 0.
TEST_F(Planning, PotentialSettingsAreRaisedToOne) {
    Call("mp_potential_settings", {0, 0, 0, 0});
    EXPECT_EQ(g_PotentialSettings.maxRotation, 1);
    EXPECT_EQ(g_PotentialSettings.rotationStep, 1);
    EXPECT_EQ(g_PotentialSettings.ahead, 1);
    EXPECT_FALSE(g_PotentialSettings.onSpot);
    Call("mp_potential_settings", {45, 5, 2, 1});
    EXPECT_EQ(g_PotentialSettings.maxRotation, 45);
    EXPECT_EQ(g_PotentialSettings.rotationStep, 5);
    EXPECT_EQ(g_PotentialSettings.ahead, 2);
    EXPECT_TRUE(g_PotentialSettings.onSpot);
}

TEST_F(Planning, PotentialStepsTurnAwayFromAWallAtMostMaxrotAStep) {
    // The caller's right edge is at 31 and the wall begins at 40. Looking three steps of 4 ahead
    // means 12 pixels: straight on, the edge reaches 43. At 30 degrees it still moves 12 x cos 30,
    // about 10.4, to the right and only 6 up, so it overlaps the wall too.
    Place(0, 0, 0);
    // Facing the wall and every direction within 30 degrees blocked 3 steps ahead: turn on the spot.
    EXPECT_EQ(Call("mp_potential_step", {200, 0, 4, 0}).Real(), 0);
    EXPECT_EQ(caller->x, 0);
    EXPECT_EQ(caller->y, 0);
    EXPECT_EQ(caller->direction, 30);
    float previous = caller->direction;
    for (int32_t i = 0; i < 40; ++i) {
        Call("mp_potential_step", {200, 0, 4, 0});
        float turn = std::fabs(caller->direction - previous);
        // Directions wrap at 360. A turn from 350 to 10 gives a difference of 340 but is really
        // one of 20.
        if (turn > 180) turn = 360 - turn;
        EXPECT_LE(turn, 30.0f + 1e-3f) << i;
        previous = caller->direction;
    }
    EXPECT_LT(caller->y, 0); // it went up around the wall

    // The same limits as before, but with turning on the spot switched off, so a blocked caller
    // keeps its direction.
    Call("mp_potential_settings", {30, 10, 3, 0});
    Place(0, 0, 0);
    Call("mp_potential_step", {200, 0, 4, 0});
    EXPECT_EQ(caller->direction, 0); // no turning on the spot
}

TEST_F(Planning, LinearPathsRecordTheRouteAndLeaveTheInstance) {
    const int32_t path = Path_Add();
    Place(0, 0, 90);
    // The route advances by 4 until the wall stops it. At x = 8 the caller fills 8..39, just short
    // of the wall at 40; at 12 it would reach 43. The goal is not reached, so the answer is 0, but
    // the points up to there are kept in the path.
    EXPECT_EQ(Call("mp_linear_path", {path, 200, 0, 4, 0}).Real(), 0);
    EXPECT_EQ(caller->x, 0);
    EXPECT_EQ(caller->direction, 90);
    using P = std::pair<float, float>;
    EXPECT_EQ(PointsOf(path), (std::vector<P>{{0, 0}, {4, 0}, {8, 0}}));
    EXPECT_EQ(Path_Data(path)->GetKind(), 0);
    EXPECT_FALSE(Path_Data(path)->GetClosed());

    // The earlier points are replaced, not extended. From -16 only 4 pixels remain, so the last
    // step of 8 is shortened to end on the goal.
    EXPECT_EQ(Call("mp_linear_path", {path, 0, -20, 8, 0}).Real(), 1);
    EXPECT_EQ(PointsOf(path), (std::vector<P>{{0, 0}, {0, -8}, {0, -16}, {0, -20}}));
    EXPECT_EQ(caller->y, 0);

    // A step too small to move the instance any more ends the route instead of spinning.
    Place(1e9f, 0, 0);
    // Near 1e9 neighbouring floats are 64 apart, so adding 1 leaves x as it was.
    EXPECT_EQ(Call("mp_linear_path", {path, 2e9, 0, 1, 0}).Real(), 0);
    EXPECT_EQ(caller->x, 1e9f);

    EXPECT_EQ(Call("mp_linear_path", {path, 0, -20, 0, 0}).Real(), 0); // no step size: path kept
    // The single point comes from the call before, whose route ended where it began.
    EXPECT_EQ(PointsOf(path).size(), 1u);
}

TEST_F(Planning, PotentialPathsGoAroundOrGiveUp) {
    const int32_t path = Path_Add();
    // A marker point. If it is still the only one after a call, that call has not touched the
    // path.
    Path_Data(path)->AddPoint(5, 5, 100);
    Place(0, 0, 0);
    // The factor limits the route to a multiple of the direct distance. With 0.5 even a straight
    // line would be too long, so the call fails before it searches.
    EXPECT_EQ(Call("mp_potential_path", {path, 120, 0, 4, 0.5, 0}).Real(), 0);
    EXPECT_EQ(Path_Data(path)->GetNumber(), 1); // not searched: the path is as it was

    // The wall stands across the direct line of 120, so the route has to bend. A factor of 4
    // allows 480, and the length check below grants one step of 4 more. The route must begin and
    // end exactly at the start and the goal, with the caller back in its place.
    EXPECT_EQ(Call("mp_potential_path", {path, 120, 0, 4, 4, 0}).Real(), 1);
    EXPECT_EQ(caller->x, 0);
    EXPECT_EQ(caller->y, 0);
    const auto points = PointsOf(path);
    ASSERT_GT(points.size(), 3u);
    EXPECT_EQ(points.front(), (std::pair<float, float>{0, 0}));
    EXPECT_EQ(points.back(), (std::pair<float, float>{120, 0}));
    EXPECT_LE(Path_Data(path)->GetLength(), 4 * 120 + 4);

    // The way round is longer than 1.1 times the distance: it gives up once the route is longer.
    EXPECT_EQ(Call("mp_potential_path", {path, 120, 0, 4, 1.1, 0}).Real(), 0);
    // The limit is 1.1 x 120 = 132. The unfinished route stays in the path, longer than the limit
    // but by less than two steps of 4.
    EXPECT_GT(Path_Data(path)->GetLength(), 1.1f * 120);
    EXPECT_LT(Path_Data(path)->GetLength(), 1.1f * 120 + 8);
    EXPECT_EQ(caller->x, 0);
}

// Path 7 was not created. One argument list serves the four builtins, and they leave the result
// undefined, which a script can tell from the 0 of a failed search.
TEST_F(Planning, PathBuiltinsNeedAnExistingPath) {
    for (const char* name :
         {"mp_linear_path", "mp_potential_path", "mp_linear_path_object", "mp_potential_path_object"}) {
        ErrorLast.clear();
        const vel::Value result = Call(name, {7, 10, 10, 4, 2, 0});
        EXPECT_NE(ErrorLast.find("Trying to assign to a non-existing path."), std::string::npos) << name;
        EXPECT_EQ(result.kind, VALUE_UNDEFINED) << name;
    }
}

TEST_F(Planning, PathStartAndEnd) {
    const int32_t empty = Path_Add();
    Place(3, 4, 0);
    // A path without points cannot be followed, so the caller is not attached to it.
    Call("path_start", {empty, 2, 0, 1});
    EXPECT_EQ(caller->pathIndex, -1);

    const int32_t line = Path_Add();
    Path_Data(line)->AddPoint(100, 50, 100);
    Path_Data(line)->AddPoint(200, 50, 100);
    // The arguments after the path are the speed, the end action and the absolute flag.
    Call("path_start", {line, 2, 1, 1}); // absolute: onto the path's start
    EXPECT_EQ(caller->pathIndex, line);
    EXPECT_EQ(caller->x, 100);
    EXPECT_EQ(caller->y, 50);
    EXPECT_EQ(caller->pathEndAction, 1);
    EXPECT_EQ(caller->pathSpeed, 2);
    Place(7, 8, 0);
    // A negative speed follows the path backwards, so the position starts at 1, the end, instead
    // of 0.
    Call("path_start", {line, -2, 0, 0}); // relative: stays, its place becomes the origin
    EXPECT_EQ(caller->x, 7);
    EXPECT_EQ(caller->pathOriginX, 7);
    EXPECT_EQ(caller->pathPosition, 1);
    Call("path_end");
    EXPECT_EQ(caller->pathIndex, -1);
}

// ---- grids -----------------------------------------------------------------------------------------

using Points = std::vector<std::pair<float, float>>;

// The cells are 16 wide from 0, so their centres lie at 8, 24, 40 and so on. A route takes the
// centres in between but keeps the given start and goal points themselves, as the first case shows
// with ends that are off the centre.
TEST_F(Planning, GridRoutesRunFromStartOverCellCentresToGoal) {
    const int32_t path = Path_Add();
    const double grid = Call("mp_grid_create", {0, 0, 10, 10, 16, 16}).Real();
    ASSERT_EQ(grid, 0);
    struct Case {
        double xs, ys, xg, yg;
        bool diagonal;
        Points expected;
    };
    const Case cases[] = {
        {3, 3, 10, 10, false, {{3, 3}, {10, 10}}}, // one cell
        {8, 8, 56, 8, false, {{8, 8}, {24, 8}, {40, 8}, {56, 8}}},
        {8, 8, 40, 40, true, {{8, 8}, {24, 24}, {40, 40}}},
        // Around a wall of column 1, rows 0..2 (added for this case).
        {8,
         8,
         40,
         8,
         false,
         {{8, 8}, {8, 24}, {8, 40}, {8, 56}, {24, 56}, {40, 56}, {40, 40}, {40, 24}, {40, 8}}},
    };
    for (const Case& c : cases) {
        // Recognises the fourth case by its address. The wall must not exist earlier, since it
        // would block the routes of the second and third case.
        if (&c == &cases[3]) Call("mp_grid_add_rectangle", {grid, 16, 0, 31, 47});
        EXPECT_EQ(Call("mp_grid_path", {grid, path, c.xs, c.ys, c.xg, c.yg, c.diagonal}).Real(), 1) << c.xg;
        EXPECT_EQ(PointsOf(path), c.expected) << c.xg;
        EXPECT_FALSE(Path_Data(path)->GetClosed());
    }
    // With ten columns of 16 pixels, x = 160 falls in column 10, one past the last. The points
    // (24, 24) and (24, 40) lie in cells (1, 1) and (1, 2) of the wall just added. The value -1
    // matters because a division that truncates would put it in column 0.
    struct Failing {
        double xs, ys, xg, yg;
    };
    // Outside the grid, or on a forbidden cell, at either end.
    for (const Failing& f :
         {Failing{-1, 0, 8, 8}, Failing{8, 8, 160, 8}, Failing{24, 24, 8, 8}, Failing{8, 8, 24, 40}})
        EXPECT_EQ(Call("mp_grid_path", {grid, path, f.xs, f.ys, f.xg, f.yg, 1}).Real(), 0)
            << f.xs << "," << f.xg;
    EXPECT_EQ(Call("mp_grid_path", {5, path, 8, 8, 8, 8, 1}).Real(), 0); // no such grid
}

// Tries each cell of an 8 x 8 grid as the goal from the top left corner and checks the routes
// found step by step. No particular route is expected, only rules that a valid one keeps.
TEST_F(Planning, GridRoutesNeverCutACornerAndLeaveOnlyFreeAndForbiddenCells) {
    const int32_t path = Path_Add();
    const int32_t grid = int32_t(Call("mp_grid_create", {0, 0, 8, 8, 10, 10}).Real());
    // A scatter of forbidden cells with gaps that only a corner cut could use.
    for (const auto& [h, v] : std::vector<std::pair<int, int>>{
             {1, 0}, {2, 1}, {3, 2}, {5, 1}, {6, 4}, {4, 4}, {2, 5}, {1, 6}, {5, 6}})
        Call("mp_grid_add_cell", {grid, h, v});
    // The points are cell centres, 5 + 10 times the column or row, so dividing by 10 gives the
    // cell back.
    const auto cellOf = [](float x) { return int32_t(x) / 10; };
    const auto forbidden = [&](int32_t h, int32_t v) {
        return Call("mp_grid_get_cell", {grid, h, v}).Real() < 0;
    };
    int32_t found = 0;
    for (int32_t goal = 0; goal < 64; ++goal) {
        // Goals are numbered row by row: goal 10 is column 2, row 1, with its centre at (25, 15).
        const double gx = 5 + 10 * (goal % 8), gy = 5 + 10 * (goal / 8);
        if (Call("mp_grid_path", {grid, path, 5, 5, gx, gy, 1}).Real() != 1) continue;
        ++found;
        const Points points = PointsOf(path);
        for (size_t i = 1; i < points.size(); ++i) {
            const int32_t h0 = cellOf(points[i - 1].first), v0 = cellOf(points[i - 1].second);
            const int32_t h1 = cellOf(points[i].first), v1 = cellOf(points[i].second);
            EXPECT_LE(std::abs(h1 - h0), 1);
            EXPECT_LE(std::abs(v1 - v0), 1);
            EXPECT_FALSE(forbidden(h1, v1));
            // Both numbers change, so this is a diagonal step. The two cells beside it must be
            // free as well, or the caller would clip the corner of a forbidden one.
            if (h0 != h1 && v0 != v1) {
                EXPECT_FALSE(forbidden(h1, v0) || forbidden(h0, v1)) << "corner cut to " << gx << "," << gy;
            }
        }
        // After a search the cells may hold only 0 or -1. Any other value left behind would show
        // up in mp_grid_get_cell and could affect the next search on the same grid.
        for (int32_t h = 0; h < 8; ++h)
            for (int32_t v = 0; v < 8; ++v) {
                const double cell = Call("mp_grid_get_cell", {grid, h, v}).Real();
                EXPECT_TRUE(cell == 0 || cell == -1) << h << "," << v;
            }
    }
    // Goals without a route are skipped above, so this keeps the test from passing with nothing
    // checked. Nine of the 64 cells are forbidden, which leaves at most 55 goals.
    EXPECT_GT(found, 40);
    // The first corner beside (1, 0): down, then right.
    EXPECT_EQ(Call("mp_grid_path", {grid, path, 5, 5, 15, 15, 1}).Real(), 1);
    EXPECT_EQ(PointsOf(path), (Points{{5, 5}, {5, 15}, {15, 15}}));
}

TEST_F(Planning, GridCellsAndRectangles) {
    const int32_t grid = int32_t(Call("mp_grid_create", {100, 50, 4, 3, 10, 10}).Real());
    struct Case {
        int32_t h, v;
        double value;
    };
    // Reads cells back through the builtin. A cell outside the grid answers -1 just like a
    // forbidden one, so the cases can include both.
    const auto expectCells = [&](const std::vector<Case>& cases, const char* what) {
        for (const Case& c : cases)
            EXPECT_EQ(Call("mp_grid_get_cell", {grid, c.h, c.v}).Real(), c.value)
                << what << " " << c.h << "," << c.v;
    };
    // The rectangle reaches far beyond the grid on every side and is cut to the cells that exist.
    Call("mp_grid_add_rectangle", {grid, 0, 0, 1000, 1000});
    expectCells({{0, 0, -1}, {3, 2, -1}, {4, 0, -1}, {-1, 0, -1}}, "all forbidden, outside -1");
    // The grid begins at (100, 50). Both (98 - 100) / 10 and (95 - 100) / 10 truncate to 0, so the
    // rectangle still touches column 0; rounding down would give -1 and clear nothing. Both y
    // values fall in row 0, so only cell (0, 0) is freed.
    Call("mp_grid_clear_rectangle", {grid, 98, 52, 95, 50}); // a few pixels left of the grid: truncation
    expectCells({{0, 0, 0}, {1, 0, -1}, {0, 1, -1}}, "column 0 cleared");
    // x 125 and 111 give columns 2 and 1, y 75 and 61 give rows 2 and 1. The block of four cells
    // is cleared although the larger corner comes first.
    Call("mp_grid_clear_rectangle", {grid, 125, 75, 111, 61}); // corners in any order
    expectCells({{1, 1, 0}, {2, 2, 0}, {3, 1, -1}}, "inner rectangle");
    Call("mp_grid_clear_all", {grid});
    Call("mp_grid_add_cell", {grid, 3, 2});
    Call("mp_grid_add_cell", {grid, 4, 2}); // outside: nothing
    expectCells({{3, 2, -1}, {2, 2, 0}}, "single cell");
    Call("mp_grid_clear_cell", {grid, 3, 2});
    expectCells({{3, 2, 0}}, "cleared");
    // An unknown grid also answers -1, so a script sees its cells as forbidden.
    EXPECT_EQ(Call("mp_grid_get_cell", {grid + 1, 0, 0}).Real(), -1);
    EXPECT_EQ(Call("mp_grid_get_cell", {-1, 0, 0}).Real(), -1);
}

// The square sprite has no holes, so the precise check and the one by bounding box must mark the
// same cells. With cells of 16, x 40 and 71 fall in columns 2 and 4, and y 31 in row 1.
TEST_F(Planning, GridsForbidTheCellsInstancesCover) {
    const int32_t grid = int32_t(Call("mp_grid_create", {0, 0, 6, 4, 16, 16}).Real());
    for (bool precise : {false, true}) {
        Call("mp_grid_clear_all", {grid});
        Call("mp_grid_add_instances", {grid, kWallPlanner, precise});
        // The wall fills x 40..71, y 0..31: columns 2..4, rows 0..1.
        for (int32_t h = 0; h < 6; ++h)
            for (int32_t v = 0; v < 4; ++v)
                EXPECT_EQ(Call("mp_grid_get_cell", {grid, h, v}).Real(),
                          (h >= 2 && h <= 4 && v <= 1) ? -1 : 0)
                    << precise << " " << h << "," << v;
    }
}

TEST_F(Planning, GridTableAndCopies) {
    EXPECT_EQ(Call("mp_grid_create", {0, 0, 2, 2, 8, 8}).Real(), 0);
    EXPECT_EQ(Call("mp_grid_create", {0, 0, 3, 2, 8, 8}).Real(), 1);
    // Frees slot 0 while grid 1 stays in use. The next grid created takes the lower free slot
    // rather than index 2.
    Call("mp_grid_destroy", {0});
    EXPECT_EQ(Call("mp_grid_get_cell", {0, 0, 0}).Real(), -1);
    EXPECT_EQ(Call("mp_grid_create", {0, 0, 3, 2, 8, 8}).Real(), 0); // the free slot again
    Call("mp_grid_add_cell", {0, 2, 1});

    const double other = Call("ds_grid_create", {3, 3}).Real();
    ErrorLast.clear();
    // A 3 x 2 grid does not fit the 3 x 3 one. The copy is refused as a whole, so the target still
    // reads 0 at the cell that is forbidden in the source.
    Call("mp_grid_to_ds_grid", {0, other});
    EXPECT_NE(ErrorLast.find("\nError, grid sizes do not match (mp_grid_to_ds_grid) \n"), std::string::npos);
    EXPECT_EQ(Call("ds_grid_get", {other, 2, 1}).Real(), 0);
    const double same = Call("ds_grid_create", {3, 2}).Real();
    // With equal sizes the values are copied as they are, -1 for forbidden and 0 for free.
    Call("mp_grid_to_ds_grid", {0, same});
    EXPECT_EQ(Call("ds_grid_get", {same, 2, 1}).Real(), -1);
    EXPECT_EQ(Call("ds_grid_get", {same, 1, 1}).Real(), 0);
    ErrorLast.clear();
    Call("mp_grid_to_ds_grid", {0, 99});
    EXPECT_NE(ErrorLast.find("Invalid source or destination grid"), std::string::npos);

    // Sizes the cell arithmetic cannot serve.
    struct Bad {
        double hcells, vcells, width, height;
    };
    // A width of 0 would divide by zero, and negative counts or sizes make no grid. The product
    // 70000 x 70000 is 4900000000, more than a 32-bit int can hold.
    for (const Bad& b : {Bad{2, 2, 0, 8}, Bad{2, 2, 8, -1}, Bad{-2, 2, 8, 8}, Bad{70000, 70000, 8, 8}}) {
        ErrorLast.clear();
        EXPECT_EQ(Call("mp_grid_create", {0, 0, b.hcells, b.vcells, b.width, b.height}).Real(), -1)
            << b.hcells;
        EXPECT_FALSE(ErrorLast.empty()) << b.hcells;
    }

    ErrorLast.clear();
    // Grid 0 exists, so the failure comes from path 42 alone.
    const vel::Value result = Call("mp_grid_path", {0, 42, 0, 0, 8, 8, 0});
    EXPECT_NE(ErrorLast.find("Trying to assign to a non-existing path."), std::string::npos);
    EXPECT_EQ(result.kind, VALUE_UNDEFINED);
}

// Calls the grid functions directly rather than through the builtins. Without diagonals the way
// from the centre to the corner is 1100 + 1100 = 2200 steps of length 1, which makes 2201 points.
// The cells at a distance of d steps number 4 x d, so at 1100 there are 4400 of them, more than
// the first 4096 entries.
TEST_F(Planning, AWideSearchGrowsTheSharedQueueAndKeepsIt) {
    const int32_t path = Path_Add();
    const int32_t grid = MPGrid_Create(0, 0, 2201, 2201, 1, 1);
    ASSERT_EQ(grid, 0);
    // From the centre the waiting front grows past the first 4096 entries.
    ASSERT_TRUE(MPGrid_Data(grid)->FindPath(*Path_Data(path), 1100, 1100, 0, 0, false));
    EXPECT_EQ(Path_Data(path)->GetNumber(), 2201);
    EXPECT_EQ(Path_Data(path)->GetLength(), 2200);
    EXPECT_GT(MPGrid_QueueCapacity(), 4096);
    // The queue belongs to no single grid: its capacity must survive the destruction of the large
    // one, and a small search afterwards must neither shrink nor replace it.
    const int32_t capacity = MPGrid_QueueCapacity();
    MPGrid_Destroy(grid);
    const int32_t small = MPGrid_Create(0, 0, 3, 3, 1, 1);
    ASSERT_TRUE(MPGrid_Data(small)->FindPath(*Path_Data(path), 0, 0, 2, 2, true));
    EXPECT_EQ(MPGrid_QueueCapacity(), capacity);
}

} // namespace
