/*
 * Calls the collision, movement, distance and region built-ins by name on one small room and
 * checks the ids, positions and flags that result. Load builds the package, chooses between index
 * and list search, restarts the room and finds the caller, so it has to run before Call, which
 * passes that caller as self. Several tests load the same scene once per search mode and expect
 * the same answers from both. A few go below the built-ins to the Command_ functions, to compare
 * whole hit sets or to ask which search was planned. The search option, the tree and the data
 * structure tables are shared beyond a single test, so the fixture puts them back afterwards.
 */
#include "BuiltinCall.h"
#include "DataStructuresSupport.h"
#include "tests/support/PackageFixture.h"
#include "tests/support/RoomGame.h"
#include "tests/support/WorkComparison.h"

#include "Function/Function_Data_Structures.h"
#include "Function/Function_Game.h"
#include "Object/Instance.h"
#include "Object/Instance_Collision.h"
#include "Object/Object_Lists.h"
#include "Option/Option_Main.h"
#include "Room/CRoom.h"
#include "Run/Run_Command.h"
#include "Run/Run_Command_Query.h"
#include "Run/Run_Room.h"
#include "Run/Run_Step.h"

#include <cmath>
#include <random>
#include <set>

namespace {

using namespace room_game;
using Lines = std::vector<std::string>;

// These are positions in contents.objects, so they must keep the order in which Load lists the
// objects.
constexpr int32_t kPlainQuery = 0, kWallQuery = 1, kOtherQuery = 2, kBareQuery = 3;
// Instance ids start far above the object indices, so one target argument can carry either kind
// and the tests can tell which was meant.
constexpr int32_t kAQuery = 100001, kWQuery = 100002, kNQuery = 100003;

// Caller A (not solid) at (0, 0), solid W at (40, 0), N (not solid) at (0, 40); obj_bare has no sprite.
struct Queries : BuiltinFamilyTest<Function_Game_Init, Function_Data_Structures_Init> {
    // The option is global and Load overwrites it, so its value is kept here for TearDown.
    void SetUp() override {
        BuiltinFamilyTest::SetUp();
        savedIndex = Options.spatialIndex;
    }
    // May be called repeatedly within one test: each call starts from an empty tree and replaces
    // the whole scene, so changes made to instances before it are gone. Instances in extra are
    // placed after A, W and N, which matters where a tie goes to the first.
    void Load(bool index = true, std::vector<packer::RoomInstanceRecord> extra = {}) {
        RTree_Reset();
        packer::PackageContents contents;
        contents.sprites = {SolidSquareSprite("spr_square", 32)};
        contents.objects = {LoggingObject("obj_plain", {kCreate}), LoggingObject("obj_wall", {kCreate}),
                            LoggingObject("obj_other", {kCreate}), LoggingObject("obj_bare", {kCreate})};
        // Gives the three objects the only sprite, number 0. obj_bare is left out on purpose: its
        // instances have a position but no box.
        for (int32_t i : {kPlainQuery, kWallQuery, kOtherQuery})
            contents.objects[i].spriteWord = 0;
        contents.objects[kWallQuery].solid = true;
        std::vector<packer::RoomInstanceRecord> placed = {InstanceOf(kPlainQuery, kAQuery, 0, 0),
                                                          InstanceOf(kWallQuery, kWQuery, 40, 0),
                                                          InstanceOf(kOtherQuery, kNQuery, 0, 40)};
        placed.insert(placed.end(), extra.begin(), extra.end());
        contents.rooms = {RoomWith("rm", placed)};
        ASSERT_TRUE(game.Load(contents)) << consoles.error.text;
        // Set before the restart, so the room is already started in the search mode under test.
        Options.spatialIndex = index;
        Run_Restart();
        // Drops what the create events logged, so a later TakeLog shows only what the test itself
        // caused.
        game.TakeLog();
        // Looked up again after every restart, because a pointer from the previous scene no longer
        // refers to the current A.
        caller = InstanceById(kAQuery);
    }
    void TearDown() override {
        Runner_FreePass();
        ForgetDataStructureTables();
        RTree_Reset();
        Options.spatialIndex = savedIndex;
        BuiltinFamilyTest::TearDown();
    }
    // Reads the result as a number, so ids, truth values and distances compare alike. A test that
    // cares about the kind of the result, such as bool or undefined, has to use CallBuiltin
    // directly.
    double Call(const char* name, std::vector<vel::Value> args = {}) {
        return CallBuiltin(name, std::move(args), caller).Real();
    }
    // Reads the list through the built-ins a script would use, keeping its order, so tests can
    // check order as well as content.
    std::vector<double> ListOf(double list) {
        std::vector<double> values;
        const int32_t size = int32_t(CallBuiltin("ds_list_size", {list}).Real());
        for (int32_t i = 0; i < size; ++i)
            values.push_back(CallBuiltin("ds_list_find_value", {list, double(i)}).Real());
        return values;
    }
    bool savedIndex = false;
    ConsoleCapture consoles;
    RoomGame game;
    CInstance* caller = nullptr;
};

// A place query moves the caller to the asked position to test it there. Every case therefore also
// checks that the caller is back at 0 afterwards, since a leftover offset would shift all later
// cases.
TEST_F(Queries, PlaceTestsStandTheCallerThereOnlyForTheTest) {
    struct Case {
        const char* name;
        std::vector<double> args;
        double expected;
    };
    // Boxes are 32 wide with both edges counted. At x 8 the caller covers 8 to 39 and misses W,
    // which starts at 40; at x 9 it covers 40 and touches. N gives the same limit downwards, and
    // at (8, 8) the box clears both.
    const Case cases[] = {
        {"place_free", {8, 0}, 1},
        {"place_free", {9, 0}, 0},
        {"place_free", {0, 9}, 1}, // N is not solid
        {"place_empty", {0, 9}, 0},
        {"place_empty", {8, 8}, 1},
        {"place_meeting", {9, 0, kWallQuery}, 1},
        {"place_meeting", {9, 0, TARGET_NOONE}, 0},
        {"place_meeting", {0, 0, TARGET_SELF}, 0}, // never itself
        {"place_meeting", {0, 9, kNQuery}, 1},
        {"instance_place", {9, 0, TARGET_ALL}, kWQuery},
        {"instance_place", {0, 9, TARGET_ALL}, kNQuery},
        {"instance_place", {8, 8, TARGET_ALL}, TARGET_NOONE},
        {"instance_place", {9, 0, TARGET_SELF}, TARGET_NOONE},
        {"instance_place", {9, 0, 999}, TARGET_NOONE},
    };
    for (const bool index : {true, false}) {
        Load(index);
        for (const Case& c : cases) {
            // The table holds plain doubles, and this range constructor turns each one into a
            // script value.
            std::vector<vel::Value> args(c.args.begin(), c.args.end());
            EXPECT_EQ(Call(c.name, args), c.expected)
                << c.name << " " << c.args[0] << "," << c.args[1] << " index " << index;
            // Recomputes the box from the current position, so the edges checked below are those
            // of x 0 and not of the place just tried.
            caller->RefreshBoundingBox();
            EXPECT_EQ(caller->x, 0);
            EXPECT_EQ(caller->bboxLeft, 0);
            EXPECT_EQ(caller->bboxRight, 31);
        }
        // The C++ function under the built-in has to draw the line between 8 and 9 as well, in
        // both modes.
        EXPECT_TRUE(PlaceFree(caller, 8, 0));
        EXPECT_FALSE(PlaceFree(caller, 9, 0));
    }
}

TEST_F(Queries, ContactAndOutsideMovesStepOnePixelAtATime) {
    Load();
    struct Case {
        float startX;
        const char* name;
        std::vector<double> args;
        float x;
    };
    // The second argument is the longest distance, and 0 or none means 1000. From 0 the walk stops
    // at 8, as 9 would touch W; with 2.5 only two whole steps fit. At 50 the caller already
    // overlaps W: move_contact_solid stays, move_contact walks on to 72, just past W's right edge
    // 71, and move_outside_solid uses up its 10 pixels at 60 while still inside.
    const Case cases[] = {
        {0, "move_contact_solid", {0, 0}, 8},
        {0, "move_contact_solid", {0, 2.5}, 2},
        {50, "move_contact_solid", {0, 0}, 50},
        {50, "move_contact", {0}, 72},
        {50, "move_outside_solid", {0, 10}, 60},
        {0, "move_contact", {180}, -1000}, // the limit is 1000
        // Far walks: into contact from afar, and on past everything to where a pixel no longer counts.
        {-5000, "move_contact_solid", {0, 2e9}, 8},
        {80, "move_contact_solid", {0, 2e9}, 16777216},
        {80, "move_contact_all", {0, 1e8}, 16777216},
        {-5000, "move_contact_all", {180, 2e9}, -16777216},
    };
    for (const Case& c : cases) {
        caller->SetPosition(c.startX, 0);
        std::vector<vel::Value> args(c.args.begin(), c.args.end());
        Call(c.name, args);
        EXPECT_EQ(caller->x, c.x) << c.name << " from " << c.startX;
    }
    caller->SetPosition(0, 0);
    Call("move_contact_all", {270, 0}); // down to N, which is not solid
    EXPECT_EQ(caller->y, 8);
    caller->SetPosition(0, 50); // inside N only
    Call("move_outside_all", {90, 10});
    // Leaving N upwards would take until y 8, so the limit of 10 ends the walk first: 50 - 10 =
    // 40.
    EXPECT_EQ(caller->y, 40);
    // W now lies beyond the default reach: contact would come at 3968, so stopping at 1000 shows
    // the limit and not the wall.
    InstanceById(kWQuery)->SetPosition(4000, 0);
    caller->SetPosition(0, 0);
    Call("move_contact_solid", {0, 0});
    EXPECT_EQ(caller->x, 1000);
}

TEST_F(Queries, BounceSnapWrapAndTowards) {
    Load();
    // One step right puts the box at 10 to 41, into W at 40, while two pixels down keep it at 4 to
    // 35. Each axis is tried with its own speed, and only the blocked one turns round.
    caller->SetPosition(4, 0);
    caller->SetHSpeed(6);
    caller->SetVSpeed(2);
    Call("move_bounce_solid", {0}); // the wall to the right: hspeed only
    EXPECT_EQ(caller->hSpeed, -6);
    EXPECT_EQ(caller->vSpeed, 2);
    // Here both axes are blocked: the box would reach 41 to the right, into W, and 41 downwards,
    // into N.
    caller->SetPosition(4, 4); // W to the right, N below
    caller->SetHSpeed(6);
    caller->SetVSpeed(6);
    Call("move_bounce_all", {0});
    EXPECT_EQ(caller->hSpeed, -6);
    EXPECT_EQ(caller->vSpeed, -6);
    caller->SetHSpeed(6);
    caller->SetVSpeed(6);
    Call("move_bounce_solid", {0}); // N is not solid
    EXPECT_EQ(caller->hSpeed, -6);
    EXPECT_EQ(caller->vSpeed, 6);
    caller->SetPosition(200, 200);
    caller->SetDirection(30);
    caller->SetSpeed(4);
    Call("move_bounce", {1}); // nothing anywhere: unchanged
    EXPECT_FLOAT_EQ(caller->direction, 30);
    caller->SetPosition(4, 0);
    caller->SetDirection(0);
    caller->SetSpeed(6);
    Call("move_bounce", {1}); // the angles free of W lie alike above and below: straight back
    EXPECT_FLOAT_EQ(caller->direction, 180);
    caller->SetPosition(4, 0);
    // Not-a-number compares false with everything, so a search over angles must still come to an
    // end when it starts from one.
    caller->SetDirection(std::nanf(""));
    Call("move_bounce", {1}); // no angle to turn from: the direction stays not a number
    EXPECT_TRUE(std::isnan(caller->direction));

    caller->SetPosition(24, 8);
    Call("move_snap", {16, 0});
    EXPECT_EQ(caller->x, 32); // 1.5 to the even 2
    // 8 / 16 is exactly 0.5, which goes to the even 0, so both axes land on 0 and not on 16.
    caller->SetPosition(8, 8);
    Call("move_snap", {16, 16});
    EXPECT_EQ(caller->x, 0);
    EXPECT_EQ(caller->y, 0);
    EXPECT_EQ(Call("place_snapped", {16, 0}), 1);

    // One pixel past the left edge comes back one pixel before the right one, as the room width is
    // added. The vertical flag is 0, so y keeps its value.
    caller->SetPosition(-1, 5);
    Call("move_wrap", {1, 0, 0});
    EXPECT_EQ(caller->x, Run_Room->width - 1);
    EXPECT_EQ(caller->y, 5);

    caller->SetPosition(0, 0);
    // The way to (30, 40) is 50 long, so a speed of 10 splits into 30 / 50 * 10 = 6 and 40 / 50 *
    // 10 = 8. The tolerance allows for rounding in the conversion to speeds.
    Call("move_towards_point", {30, 40, 10});
    EXPECT_NEAR(caller->hSpeed, 6, 1e-4);
    EXPECT_NEAR(caller->vSpeed, 8, 1e-4);
}

TEST_F(Queries, MoveRandomStaysInTheRoomAndOnFreePlaces) {
    Load();
    // The target is random, so the rules are checked on twenty moves rather than on one expected
    // place.
    for (int32_t i = 0; i < 20; ++i) {
        Call("move_random", {8, 8});
        EXPECT_EQ(int32_t(caller->x) % 8, 0);
        EXPECT_GE(caller->x, 0);
        // The box's last pixel is x + 31, so it is inside the room as long as x + 32 does not pass
        // the width.
        EXPECT_LE(caller->x + 32, Run_Room->width);
        EXPECT_EQ(Call("place_free", {caller->x, caller->y}), 1);
    }
    // A room one pixel narrower than the box leaves a range without width on each axis.
    Run_Room->width = Run_Room->height = 31;
    // Takes the solid wall well away, so that the size of the room alone decides the result.
    InstanceById(kWQuery)->SetPosition(500, 500);
    Call("move_random", {0, 0});
    EXPECT_EQ(caller->x, 0);
    EXPECT_EQ(caller->y, 0);
}

TEST_F(Queries, DistancesMeasureBoxesAndReachFarApart) {
    Load();
    EXPECT_EQ(Call("distance_to_point", {10, 10}), 0);
    EXPECT_EQ(Call("distance_to_point", {34, 35}), 5);      // 3 right of 31, 4 below 31
    EXPECT_EQ(Call("distance_to_object", {kWallQuery}), 9); // 40 - 31
    // A is the only obj_plain and is not measured against itself, so this gives the same 1000000
    // as an object without instances.
    EXPECT_EQ(Call("distance_to_object", {kPlainQuery}), 1000000);
    EXPECT_EQ(Call("distance_to_object", {kBareQuery}), 1000000);
    // Boxes whose squared distance is beyond 32 bits.
    InstanceById(kWQuery)->SetPosition(100031, 0);
    // The gap is 100031 - 31 = 100000, whose square is 10000000000.
    EXPECT_EQ(Call("distance_to_object", {kWallQuery}), 100000);
}

TEST_F(Queries, NearestAndFurthestByPosition) {
    // Distances from (0, 0) are 10, 10 and 20. The first two tie, so the nearest also depends on
    // placement order, and 100011 comes first.
    Load(true, {InstanceOf(kBareQuery, 100011, 10, 0), InstanceOf(kBareQuery, 100012, -10, 0),
                InstanceOf(kBareQuery, 100013, 0, 20)});
    EXPECT_EQ(Call("instance_nearest", {0, 0, kBareQuery}), 100011);
    EXPECT_EQ(Call("instance_furthest", {0, 0, kBareQuery}), 100013);
    InstanceById(100013)->SetPosition(0, 10);
    EXPECT_EQ(Call("instance_furthest", {0, 0, kBareQuery}), 100011); // a tie keeps the first
    // An instance id is not accepted as the object here: 100012 exists and is near, yet the answer
    // is noone.
    EXPECT_EQ(Call("instance_nearest", {0, 0, 100012}), TARGET_NOONE);
    // No step runs after the destroy, so the query itself has to pass over 100011, and the tie
    // falls to the next one.
    Call("instance_destroy", {100011});
    EXPECT_EQ(Call("instance_nearest", {0, 0, kBareQuery}), 100012);
}

TEST_F(Queries, PointsRectanglesLinesAndPositions) {
    for (const bool index : {true, false}) {
        Load(index);
        // The move comes after loading, so the index has to answer from the new box and not from
        // the one at room start.
        caller->SetPosition(-21, 0); // box right edge 10
        struct Case {
            const char* name;
            std::vector<double> args;
            double expected;
        };
        // The last two flags of the collision calls are precise and not-me. Corners may come in
        // either order. The line at y 50 crosses only N, since A and W end at y 31, and the line
        // at x 35 runs through the gap between N, ending at 31, and W, starting at 40.
        const Case cases[] = {
            {"collision_point", {10.9, 5, kPlainQuery, 0, 0}, kAQuery},
            {"collision_point", {11, 5, kPlainQuery, 0, 0}, TARGET_NOONE},
            {"collision_point", {5, 5, TARGET_SELF, 0, 0}, TARGET_NOONE},
            {"collision_point", {5, 5, TARGET_ALL, 0, 1}, TARGET_NOONE}, // not me
            {"collision_rectangle", {50, 10, 45, 5, kWallQuery, 0, 0}, kWQuery},
            {"collision_rectangle", {45, 5, 50, 10, kWallQuery, 0, 0}, kWQuery},
            {"collision_rectangle", {72, 5, 80, 10, kWallQuery, 0, 0}, TARGET_NOONE},
            {"collision_line", {-100, 50, 100, 50, TARGET_ALL, 0, 0}, kNQuery},
            {"collision_line", {100, 50, -100, 50, kNQuery, 0, 0}, kNQuery},
            {"collision_line", {35, -10, 35, 100, TARGET_ALL, 0, 0}, TARGET_NOONE},
            {"collision_circle", {56, 16, 4, kWallQuery, 0, 0}, kWQuery},
            {"collision_ellipse", {80, 80, 90, 90, TARGET_ALL, 0, 0}, TARGET_NOONE},
            {"instance_position", {10, 5, TARGET_ALL}, kAQuery},
            {"position_empty", {200, 200}, 1},
            {"position_empty", {45, 5}, 0},
        };
        for (const Case& c : cases) {
            std::vector<vel::Value> args(c.args.begin(), c.args.end());
            EXPECT_EQ(Call(c.name, args), c.expected) << c.name << " " << c.args[0] << " index " << index;
        }
        // Called without the helper, because Call would turn the bool into a number and hide its
        // kind.
        const vel::Value meeting = CallBuiltin("position_meeting", {45, 5, TARGET_ALL}, caller);
        EXPECT_EQ(meeting.Kind(), VALUE_BOOL);
        EXPECT_EQ(meeting.Real(), 1);
    }
}

// The caller's box starts at x 0: -0.5 misses it, and the whole-pixel reading of the index (0) hits it.
// (Within a box a whole pixel and its fractions answer alike, so the left edge shows the reading.)
TEST_F(Queries, PositionMeetingReadsWholePixelsThroughTheIndex) {
    struct Case {
        bool index;
        int32_t target;
        double meets;
    };
    // Only a search for all or for an object goes through the index and reads -0.5 as 0. An
    // instance id or self is tested directly at -0.5 and misses, just as every target does when
    // the index is off.
    const Case cases[] = {
        {true, TARGET_ALL, 1},  {true, kPlainQuery, 1},  {true, kAQuery, 0}, {true, TARGET_SELF, 0},
        {false, TARGET_ALL, 0}, {false, kPlainQuery, 0}, {true, 999, 0},     {true, TARGET_NOONE, 0},
    };
    for (const Case& c : cases) {
        Load(c.index);
        EXPECT_EQ(CallBuiltin("position_meeting", {-0.5, 5, c.target}, caller).Real(), c.meets)
            << c.target << " index " << c.index;
    }
    // Confirms that self can be met at all: the misses above come from the coordinate, not from
    // leaving the caller out.
    EXPECT_EQ(CallBuiltin("position_meeting", {0.5, 5, TARGET_SELF}, caller).Real(), 1);
}

TEST_F(Queries, ListsAppendNearestFirstWhenOrdered) {
    // All three boxes contain (25, 45). Order goes by position, not by box centre: the squared
    // distances are 50 for (20, 40), 250 for (10, 40) and 650 for N at (0, 40).
    Load(true, {InstanceOf(kOtherQuery, 100011, 20, 40), InstanceOf(kOtherQuery, 100012, 10, 40)});
    const double list = CallBuiltin("ds_list_create", {}).Real();
    for (int round = 0; round < 2; ++round)
        EXPECT_EQ(Call("collision_point_list", {25, 45, kOtherQuery, 0, 0, list, 1}), 3);
    // The second call appends its own sorted group behind the first and leaves what was there in
    // place. The returned 3 counts that call's hits, not the length of the list.
    EXPECT_EQ(ListOf(list), (std::vector<double>{100011, 100012, kNQuery, 100011, 100012, kNQuery}));

    const double unordered = CallBuiltin("ds_list_create", {}).Real();
    EXPECT_EQ(Call("instance_position_list", {25, 45, kOtherQuery, unordered}), 3); // no ordered flag given
    const std::vector<double> positions = ListOf(unordered);
    // Without the ordered flag any order is right, so the results are compared as sets.
    EXPECT_EQ(std::set<double>({100011, 100012, kNQuery}),
              std::set<double>(positions.begin(), positions.end()));
    // At y 9 the caller's box reaches down to 40 and touches the top row of N and of both extra
    // instances, while W starts too far right at 40.
    EXPECT_EQ(Call("instance_place_list", {0, 9, TARGET_ALL, unordered, 1}), 3);
    EXPECT_EQ(Call("collision_rectangle_list", {500, 500, 600, 600, TARGET_ALL, 0, 0, unordered, 0}), 0);
    // Three from the position query, three from the place query and none from the empty rectangle.
    EXPECT_EQ(ListOf(unordered).size(), 6u);

    // An unknown list id gives undefined instead of a count, so a script can tell it from a search
    // that found nothing.
    EXPECT_EQ(CallBuiltin("collision_point_list", {25, 45, kOtherQuery, 0, 0, 999, 1}, caller).Kind(),
              VALUE_UNDEFINED);
}

TEST_F(Queries, DestroyedAndDeactivatedInstancesAreNeverFound) {
    for (const bool index : {true, false}) {
        Load(index);
        Call("instance_destroy", {kWQuery});
        Call("instance_deactivate_object", {kNQuery});
        // At (9, 9) the box would touch both W and N, so the place is empty only if the destroyed
        // and the deactivated instance are both skipped. No step runs in between to clear them
        // away.
        EXPECT_EQ(Call("place_empty", {9, 9}), 1) << index;
        EXPECT_EQ(Call("collision_rectangle", {0, 0, 100, 100, TARGET_ALL, 0, 1}), TARGET_NOONE) << index;
        EXPECT_EQ(Call("collision_line", {0, 50, 100, 50, TARGET_ALL, 0, 0}), TARGET_NOONE) << index;
        EXPECT_EQ(Call("instance_nearest", {0, 0, TARGET_ALL}), kAQuery) << index;
        // The point lies inside N's box, but a deactivated instance must not be marked for
        // destruction either.
        Call("position_destroy", {5, 50});
        EXPECT_FALSE(InstanceById(kNQuery)->marked) << index;
    }
}

TEST_F(Queries, PositionDestroyAndChangeActOnEveryInstanceAtThePoint) {
    // The extra box spans x 10 to 41 and N's spans 0 to 31, so x 20 lies in both and one call must
    // reach two instances.
    Load(true, {InstanceOf(kOtherQuery, 100011, 10, 40)});
    Names = {{kNQuery, "N"}, {100011, "N2"}};
    Call("position_change", {20, 50, kBareQuery, 0});
    EXPECT_EQ(InstanceById(kNQuery)->objectIndex, kBareQuery);
    EXPECT_EQ(InstanceById(100011)->objectIndex, kBareQuery);
    EXPECT_EQ(Call("instance_number", {kBareQuery}), 2);
    // With 0 as the last argument the change runs no events, so nothing is logged.
    EXPECT_EQ(game.TakeLog(), Lines{});
    // An unknown object is reported as an error, and the instance at the point keeps its old
    // object.
    Call("position_change", {45, 5, 999, 0});
    EXPECT_NE(ErrorLast.find("Asking to change into non-existing object: 999"), std::string::npos);
    EXPECT_EQ(InstanceById(kWQuery)->objectIndex, kWallQuery);

    // Destroying only marks the instance, so it can still be looked up by id here.
    Call("position_destroy", {45, 5});
    EXPECT_TRUE(InstanceById(kWQuery)->marked);
    EXPECT_FALSE(InstanceById(kNQuery)->marked);
}

TEST_F(Queries, ThePlanSearchesTheIndexOnlyWhereItPays) {
    std::vector<packer::RoomInstanceRecord> many;
    // Enough instances to make the tree grow past a single node; the plan compares an object's
    // instance count with the level of the root.
    for (int32_t i = 0; i < 40; ++i)
        many.push_back(InstanceOf(kBareQuery, 100010 + i, 20 * i, 300));
    Load(true, many);
    ASSERT_GE(InstanceTree->Root()->level, 1);
    struct Case {
        int32_t target;
        int32_t plan;
    };
    // All instances, or the 40 of obj_bare, are worth an index search. A single instance id is
    // quicker to test directly, and an unknown object or self gives the planner nothing to search.
    const Case cases[] = {{TARGET_ALL, QUERY_PLAN_INDEX},   {kBareQuery, QUERY_PLAN_INDEX},
                          {kPlainQuery, QUERY_PLAN_LISTS}, // fewer instances than the root's level
                          {kAQuery, QUERY_PLAN_LISTS},      {999, QUERY_PLAN_NOTHING},
                          {TARGET_SELF, QUERY_PLAN_NOTHING}};
    for (const Case& c : cases)
        EXPECT_EQ(Command_QueryPlan(c.target), c.plan) << c.target;
    // With the option off even the widest target falls back to the lists.
    Options.spatialIndex = false;
    EXPECT_EQ(Command_QueryPlan(TARGET_ALL), QUERY_PLAN_LISTS);
    Options.spatialIndex = true;
}

// Random scenes searched through the index and through the lists: each _list form finds the same set,
// and each single answer is one of that set, or noone when it is empty.
TEST_F(Queries, IndexAndListsAgreeOnRandomScenes) {
    // A fixed seed repeats the same scenes on every run, so a scene number in a failure message
    // can be found again.
    std::mt19937 random(28);
    auto coordinate = [&random] { return std::uniform_int_distribution<int32_t>(0, 400)(random); };
    // Tenths of a pixel, so that queries also fall between whole pixels, where rounding in the
    // index could lose or add a hit.
    auto fraction = [&random] { return float(std::uniform_int_distribution<int32_t>(0, 4000)(random)) / 10; };
    const float scales[] = {0.25f, 0.5f, 1, 1.5f, 3};
    for (int scene = 0; scene < 200; ++scene) {
        std::vector<packer::RoomInstanceRecord> extra;
        // At least one extra instance is placed, so id 100010, one of the possible targets, exists
        // in every scene.
        const int32_t count = 1 + int32_t(random() % 30);
        for (int32_t i = 0; i < count; ++i) {
            packer::RoomInstanceRecord record =
                InstanceOf(int32_t(random() % 3), 100010 + i, coordinate(), coordinate());
            record.xscale = scales[random() % 5];
            record.yscale = scales[random() % 5];
            extra.push_back(record);
        }
        const float q[4] = {fraction(), fraction(), fraction(), fraction()};
        const int32_t targets[] = {TARGET_ALL, kPlainQuery, kWallQuery, kOtherQuery, 100010};
        const int32_t target = targets[random() % 5];
        // Indexed by search mode, then by form: rectangle, line, place. Ids are kept instead of
        // pointers, because each Load creates the instances anew.
        std::set<int32_t> found[2][3];
        bool placeFree[2], placeEmpty[2];
        for (int index = 0; index < 2; ++index) {
            Load(index == 1, extra);
            // Passing a hit list collects every match, while passing null below asks for a single
            // one. Both run on the same scene, so the single answer can be checked against the
            // full set.
            InstanceHits hits[3];
            Command_CollisionRectangle(caller, q[0], q[1], q[2], q[3], target, false, false, &hits[0]);
            Command_CollisionLine(caller, q[0], q[1], q[2], q[3], target, true, false, &hits[1]);
            Command_InstancePlace(caller, q[0], q[1], target, &hits[2]);
            CInstance* const single[3] = {
                Command_CollisionRectangle(caller, q[0], q[1], q[2], q[3], target, false, false, nullptr),
                Command_CollisionLine(caller, q[0], q[1], q[2], q[3], target, true, false, nullptr),
                Command_InstancePlace(caller, q[0], q[1], target, nullptr)};
            for (int form = 0; form < 3; ++form) {
                for (CInstance* hit : hits[form])
                    found[index][form].insert(hit->id);
                // A set drops repeats, so a smaller size means that one instance was reported
                // twice.
                EXPECT_EQ(found[index][form].size(), hits[form].size()) << "each hit once, scene " << scene;
                // The two modes may pick different instances when several match, so the single
                // answer only has to belong to its own mode's set.
                if (single[form])
                    EXPECT_TRUE(found[index][form].count(single[form]->id))
                        << "scene " << scene << " form " << form;
                else
                    EXPECT_TRUE(found[index][form].empty()) << "scene " << scene << " form " << form;
            }
            placeFree[index] = Command_PlaceFree(caller, q[0], q[1]);
            placeEmpty[index] = Command_PlaceEmpty(caller, q[0], q[1]);
            // The place queries shift the caller while they test. If it did not come back, every
            // later comparison would start from the wrong place.
            ASSERT_EQ(caller->x, 0);
        }
        for (int form = 0; form < 3; ++form)
            EXPECT_EQ(found[0][form], found[1][form]) << "scene " << scene << " form " << form;
        EXPECT_EQ(placeFree[0], placeFree[1]) << "scene " << scene;
        EXPECT_EQ(placeEmpty[0], placeEmpty[1]) << "scene " << scene;
    }
}

TEST_F(Queries, RegionsTakeBoxesTouchingTheirEdge) {
    struct Case {
        const char* name;
        float x; // of N, whose box is 32 wide
        bool inside;
        bool deactivated;
    };
    // The region runs from 0 to 100 with both edges included. N's box at 100 still touches it and
    // at 101 does not; at -31 its last pixel is 0 and touches, at -32 it is -1 and does not. With
    // inside 0 the same test is turned round.
    const Case cases[] = {
        {"instance_deactivate_region", 100, true, true},   {"instance_deactivate_region", 101, true, false},
        {"instance_deactivate_region", 100, false, false}, {"instance_deactivate_region", 101, false, true},
        {"instance_deactivate_region", -32, true, false},  {"instance_deactivate_region", -31, true, true},
    };
    for (const Case& c : cases) {
        Load();
        // Moves A and W clear of the region, so that N alone is near its edges.
        caller->SetPosition(500, 500);
        InstanceById(kWQuery)->SetPosition(500, 600);
        InstanceById(kNQuery)->SetPosition(c.x, 50);
        Call(c.name, {0, 0, 100, 100, c.inside ? 1 : 0, 0});
        EXPECT_EQ(InstanceById(kNQuery)->deactivated, c.deactivated) << c.x << " inside " << c.inside;
    }
}

TEST_F(Queries, RegionsKeepTheCallerAndActivateByPositionWithoutASprite) {
    Load(true, {InstanceOf(kBareQuery, 100011, 50, 50), InstanceOf(kBareQuery, 100012, 150, 50)});
    Call("instance_deactivate_region", {0, 0, 100, 100, 1, 1}); // not me
    EXPECT_FALSE(caller->deactivated);
    EXPECT_TRUE(InstanceById(kNQuery)->deactivated);
    EXPECT_TRUE(InstanceById(100011)->deactivated);
    EXPECT_FALSE(InstanceById(100012)->deactivated);
    // A and 100012 remain; the count leaves out the deactivated ones even before UpdateActiveLists
    // runs.
    EXPECT_EQ(Call("instance_number", {TARGET_ALL}), 2);
    UpdateActiveLists();

    // The bare instance at (50, 50) is tested by its position, not a box.
    Call("instance_activate_region", {50, 50, 0, 0, 1});
    EXPECT_FALSE(InstanceById(100011)->deactivated);
    EXPECT_TRUE(InstanceById(kNQuery)->deactivated);
    Call("instance_activate_region", {0, 0, 10, 10, 0}); // everything outside a corner
    EXPECT_FALSE(InstanceById(kNQuery)->deactivated);    // its box (0, 40)-(31, 71) lies outside it

    // The argument is the not-me flag, so the caller is the one instance left active.
    Call("instance_deactivate_all", {1});
    EXPECT_EQ(Call("instance_number", {TARGET_ALL}), 1);
    EXPECT_FALSE(caller->deactivated);
}

TEST_F(Queries, SpecialRegionListsOverrideTheRegion) {
    Load();
    // Builds a script array by assigning to its indices. An empty input would assign nothing and
    // leave the value without an array.
    auto array = [](std::vector<double> values) {
        vel::Value a;
        for (size_t i = 0; i < values.size(); ++i)
            a[int32_t(i)] = values[i];
        return a;
    };
    // W lies inside, N outside; always names N's object, keep names W's id.
    InstanceById(kNQuery)->SetPosition(300, 300);
    // The first array wins over lying inside the region and the second over lying outside it. The
    // caller stays active because of the second 1, the not-me flag.
    CallBuiltin("instance_deactivate_region_special",
                {0, 0, 100, 100, 1, 1, array({kWQuery}), array({kOtherQuery})}, caller);
    EXPECT_FALSE(InstanceById(kWQuery)->deactivated);
    EXPECT_TRUE(InstanceById(kNQuery)->deactivated);
    EXPECT_FALSE(caller->deactivated);

    // With only the arguments of its table entry the lists are empty: the region alone decides.
    Load();
    // The not-me flag is left out too and counts as off, so the caller, which stands inside the
    // region, is deactivated along with W.
    CallBuiltin("instance_deactivate_region_special", {0, 0, 100, 100, 1}, caller);
    EXPECT_TRUE(InstanceById(kWQuery)->deactivated);
    EXPECT_TRUE(caller->deactivated);
}

} // namespace

namespace {

// Where a pixel's step no longer changes a coordinate, a walk of any allowed length ends at once: the
// longest walk takes no longer than the shortest (two thousand million collision tests would take
// minutes, not a few times a walk of one step).
TEST_F(Queries, LongWalksEndWhereAStepNoLongerMoves) {
    Load();
    constexpr float Far = 16777216.0f; // 2^24: one pixel more is the same single-precision number
    // Read before the first walk, because the walks move W and the later ones need its starting
    // place.
    const float wallX = InstanceById(kWQuery)->x;
    struct Case {
        const char* name;
        bool onTheWall; // the walk starts inside the wall (move_outside) or free of it (move_contact)
    } cases[] = {{"move_contact_solid", false}, {"move_outside_solid", true}};
    for (const Case& c : cases) {
        // Returns the walk as a function to be timed. The length is captured by value, since the
        // parameter is gone by the time the function runs; the case and the wall position outlive
        // it and can be captured by reference.
        auto walk = [&](double length) {
            return [&, length] {
                // Both instances are put back on every run, so repeated runs start alike. Setting
                // the wall on the caller gives move_outside a reason to walk, and leaving it at
                // its old place keeps move_contact free.
                InstanceById(kWQuery)->SetPosition(c.onTheWall ? Far : wallX, 0);
                caller->SetPosition(Far, 0);
                Call(c.name, {0, length});
                EXPECT_EQ(caller->x, Far) << c.name;
            };
        };
        // The wide limit of 1000 leaves room for noise in the timing, yet a walk that really took
        // its 2e9 steps would go far beyond it.
        EXPECT_LT(TimeRatio(5, walk(2e9), walk(1)), 1000) << c.name;
    }
}

} // namespace
