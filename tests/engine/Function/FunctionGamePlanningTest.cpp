#include "BuiltinCall.h"
#include "tests/support/PackageFixture.h"
#include "tests/support/RoomGame.h"

#include "Function/Function_Game.h"
#include "Object/Instance.h"
#include "Object/Instance_Collision.h"
#include "Object/Object_Lists.h"
#include "Option/Option_Main.h"
#include "Path/Path_Class.h"
#include "Path/Path_Main.h"
#include "Run/Run_Command_Planning.h"
#include "Run/Run_Room.h"

#include <cmath>
#include <string>

namespace {

using namespace room_game;

packer::SpriteRecord Square() {
    packer::SpriteRecord sprite;
    sprite.name = "spr_square";
    sprite.width = sprite.height = 32;
    sprite.bboxRight = sprite.bboxBottom = 31;
    sprite.frameCount = 1;
    sprite.maskCount = 1;
    sprite.maskBits = packer::SolidMaskBits(sprite, 1);
    return sprite;
}

constexpr int32_t kPlain = 0, kWall = 1, kOther = 2;
constexpr int32_t kA = 100001, kW = 100002;

// Caller A (32 x 32, not solid) at (0, 0), a solid wall W filling x 40..71, y 0..31, and a plain
// instance N filling x 0..31, y 40..71. Directions: 0 right, 90 up.
struct Planning : BuiltinFamilyTest<Function_Game_Init> {
    void SetUp() override {
        BuiltinFamilyTest::SetUp();
        RTree_Reset();
        Path_Reset();
        packer::PackageContents contents;
        contents.sprites = {Square()};
        contents.objects = {LoggingObject("obj_plain"), LoggingObject("obj_wall"),
                            LoggingObject("obj_other")};
        for (int32_t i : {kPlain, kWall, kOther})
            contents.objects[i].spriteWord = 0;
        contents.objects[kWall].solid = true;
        contents.rooms = {RoomWith("rm", {InstanceOf(kPlain, kA, 0, 0), InstanceOf(kWall, kW, 40, 0),
                                          InstanceOf(kOther, 100003, 0, 40)})};
        ASSERT_TRUE(game.Load(contents)) << consoles.error.text;
        Run_Restart();
        game.TakeLog();
        caller = InstanceById(kA);
        ASSERT_NE(caller, nullptr);
    }
    void TearDown() override {
        g_PotentialSettings = PotentialSettings{};
        Path_Reset();
        RTree_Reset();
        BuiltinFamilyTest::TearDown();
    }
    vel::Value Call(const char* name, std::vector<vel::Value> args = {}) {
        return CallBuiltin(name, std::move(args), caller);
    }
    void Place(float x, float y, float direction) {
        caller->SetPosition(x, y);
        caller->SetDirection(direction);
    }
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

TEST(PointDirection, DegreesCounterClockwiseWithYDown) {
    struct Case {
        float x2, y2, direction;
    };
    for (const Case& c : {Case{10, 10, 315}, Case{10, -10, 45}, Case{0, 5, 270}, Case{0, -5, 90},
                          Case{0, 0, 0}, Case{-10, 0, 180}, Case{10, 0, 0}})
        EXPECT_FLOAT_EQ(Command_PointDirection(0, 0, c.x2, c.y2), c.direction) << c.x2 << "," << c.y2;
}

TEST_F(Planning, LinearStepsStopShortOfObstacles) {
    struct Case {
        const char* name;
        float goalX, goalY, step;
        vel::Value last; // checkall or the object
        double answer;
        float x, y;
    };
    const Case cases[] = {
        {"mp_linear_step", 40, 0, 100, vel::Value(0.0), 1, 0, 0}, // the goal itself blocked: reached, no move
        {"mp_linear_step", -100, 0, 10, vel::Value(0.0), 0, -10, 0},
        {"mp_linear_step", -5, 0, 10, vel::Value(0.0), 1, -5, 0},
        {"mp_linear_step", 0, 0, 10, vel::Value(0.0), 1, 0, 0},
        {"mp_linear_step", 0, 40, 100, vel::Value(0.0), 1, 0, 40}, // N is not solid
        {"mp_linear_step", 0, 40, 100, vel::Value(1.0), 1, 0, 0},
        {"mp_linear_step_object", 0, 40, 100, vel::Value(double(kOther)), 1, 0, 0},
        {"mp_linear_step_object", 40, 0, 100, vel::Value(double(kOther)), 1, 40, 0}, // only N counts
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
    Place(0, 0, 90);
    Call("mp_linear_step", {-100, 0, 10, 0});
    EXPECT_EQ(caller->direction, 180);
}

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
        if (turn > 180) turn = 360 - turn;
        EXPECT_LE(turn, 30.0f + 1e-3f) << i;
        previous = caller->direction;
    }
    EXPECT_LT(caller->y, 0); // it went up around the wall

    Call("mp_potential_settings", {30, 10, 3, 0});
    Place(0, 0, 0);
    Call("mp_potential_step", {200, 0, 4, 0});
    EXPECT_EQ(caller->direction, 0); // no turning on the spot
}

TEST_F(Planning, LinearPathsRecordTheRouteAndLeaveTheInstance) {
    const int32_t path = Path_Add();
    Place(0, 0, 90);
    EXPECT_EQ(Call("mp_linear_path", {path, 200, 0, 4, 0}).Real(), 0);
    EXPECT_EQ(caller->x, 0);
    EXPECT_EQ(caller->direction, 90);
    using P = std::pair<float, float>;
    EXPECT_EQ(PointsOf(path), (std::vector<P>{{0, 0}, {4, 0}, {8, 0}}));
    EXPECT_EQ(Path_Data(path)->GetKind(), 0);
    EXPECT_FALSE(Path_Data(path)->GetClosed());

    EXPECT_EQ(Call("mp_linear_path", {path, 0, -20, 8, 0}).Real(), 1);
    EXPECT_EQ(PointsOf(path), (std::vector<P>{{0, 0}, {0, -8}, {0, -16}, {0, -20}}));
    EXPECT_EQ(caller->y, 0);

    // A step too small to move the instance any more ends the route instead of spinning.
    Place(1e9f, 0, 0);
    EXPECT_EQ(Call("mp_linear_path", {path, 2e9, 0, 1, 0}).Real(), 0);
    EXPECT_EQ(caller->x, 1e9f);

    EXPECT_EQ(Call("mp_linear_path", {path, 0, -20, 0, 0}).Real(), 0); // no step size: path kept
    EXPECT_EQ(PointsOf(path).size(), 1u);
}

TEST_F(Planning, PotentialPathsGoAroundOrGiveUp) {
    const int32_t path = Path_Add();
    Path_Data(path)->AddPoint(5, 5, 100);
    Place(0, 0, 0);
    EXPECT_EQ(Call("mp_potential_path", {path, 120, 0, 4, 0.5, 0}).Real(), 0);
    EXPECT_EQ(Path_Data(path)->GetNumber(), 1); // not searched: the path is as it was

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
    EXPECT_GT(Path_Data(path)->GetLength(), 1.1f * 120);
    EXPECT_LT(Path_Data(path)->GetLength(), 1.1f * 120 + 8);
    EXPECT_EQ(caller->x, 0);
}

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
    Call("path_start", {empty, 2, 0, 1});
    EXPECT_EQ(caller->pathIndex, -1);

    const int32_t line = Path_Add();
    Path_Data(line)->AddPoint(100, 50, 100);
    Path_Data(line)->AddPoint(200, 50, 100);
    Call("path_start", {line, 2, 1, 1}); // absolute: onto the path's start
    EXPECT_EQ(caller->pathIndex, line);
    EXPECT_EQ(caller->x, 100);
    EXPECT_EQ(caller->y, 50);
    EXPECT_EQ(caller->pathEndAction, 1);
    EXPECT_EQ(caller->pathSpeed, 2);
    Place(7, 8, 0);
    Call("path_start", {line, -2, 0, 0}); // relative: stays, its place becomes the origin
    EXPECT_EQ(caller->x, 7);
    EXPECT_EQ(caller->pathOriginX, 7);
    EXPECT_EQ(caller->pathPosition, 1);
    Call("path_end");
    EXPECT_EQ(caller->pathIndex, -1);
}

} // namespace
