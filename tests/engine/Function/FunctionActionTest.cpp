// The drag-and-drop action family, called as event code built from actions calls it: on instances of a
// small room, with the relative flag shared between them.
#include "Value/Value_Compare.h"
#include "BuiltinCall.h"
#include "tests/support/UrlLaunches.h"
#include "tests/support/PackageFixture.h"
#include "tests/support/RendererFixture.h"
#include "tests/support/RoomGame.h"
#include "tests/support/SaveAreaTest.h"

#include "Function/Function_Action.h"
#include "Function/Function_Interaction.h"
#include "Graphics/Graphics_Draw.h"
#include "Graphics_API/Graphics_Batch.h"
#include "Object/Instance.h"
#include "Object/Object_Lists.h"
#include "Particle/ParticleSystem.h"
#include "Particle/ParticleType.h"
#include "Graphics/Graphics_Window.h"
#include "Room/CRoom.h"
#include "Run/Run_Command.h"
#include "Run/Run_Room.h"
#include "Run/Run_SaveGame.h"
#include "Run/Run_Step.h"
#include "Support/Support_Random.h"
#include "Variable/Variable_Global.h"
#include "host/fs/Fs.h"

#include <cmath>
#include <cstring>
#include <set>

namespace {

using namespace room_game;
using Lines = std::vector<std::string>;

// Object indices equal the positions in contents.objects below, so reordering that list changes
// what each constant names.
constexpr int32_t kMover = 0, kWall = 1, kBare = 2;
// The room's instances take ids up to 100003, which is why the creation test expects the next new
// instance to be 100004.
constexpr int32_t kA = 100001, kB = 100002, kW = 100003;
// Sub-event numbers under EVENT_OTHER; the movers' two extra handlers are filed under them in
// Contents.
constexpr int32_t kNoMoreLives = 6, kNoMoreHealth = 9;

// Movers A at (0, 0) and B at (0, 60) with the 32 x 32 sprite, a solid wall W at (40, 0); the movers log
// their no-more-lives event as "user 3" and their no-more-health event as "end of path". Rooms rm_0
// (100 x 100) and rm_1.
packer::PackageContents Contents() {
    packer::PackageContents contents;
    contents.sprites = {SolidSquareSprite("spr_square", 32)};
    contents.objects = {LoggingObject("obj_mover", {kCreate}), LoggingObject("obj_wall", {kCreate}),
                        LoggingObject("obj_bare", {kCreate})};
    // Movers and walls share sprite 0, so overlaps can be worked out by hand from 32-pixel
    // squares. obj_bare is given no sprite and has no instance in the room.
    contents.objects[kMover].spriteWord = 0;
    contents.objects[kWall].spriteWord = 0;
    // W is the only solid instance, which lets the place tests tell "solid only" from "any
    // instance": B overlaps but must not count as solid.
    contents.objects[kWall].solid = true;
    auto& other = contents.objects[kMover].eventTypes[EVENT_OTHER];
    other.push_back(packer::ObjectEventRecord{kNoMoreLives, {uint32_t(kUser3)}});
    other.push_back(packer::ObjectEventRecord{kNoMoreHealth, {uint32_t(kEndOfPath)}});
    // The order matters: rm_0 is where the tests run, and rm_1 gives it a next room but no
    // previous one for the room tests.
    contents.rooms = {RoomWith("rm_0", {InstanceOf(kMover, kA, 0, 0), InstanceOf(kMover, kB, 0, 60),
                                        InstanceOf(kWall, kW, 40, 0)}),
                      RoomWith("rm_1")};
    return contents;
}

// Puts the globals shared by the action family back to "nothing made yet", where -1 marks an empty
// slot. It only forgets the ids and releases nothing, so ActionFamily follows it with
// Particle_InitAll.
void ResetActionState() {
    Action_Relative = false;
    Action_ParticleSystem = -1;
    std::fill(std::begin(Action_ParticleTypes), std::end(Action_ParticleTypes), -1);
    std::fill(std::begin(Action_ParticleEmitters), std::end(Action_ParticleEmitters), -1);
}

// Fixture for the family: it loads the package, starts the first room and offers A and B as the
// instances to act on. Action state is reset both before and after each test, because the flag,
// the particle slots and the game globals outlive a single test.
struct ActionFamily : BuiltinFamilyTest<Function_Action_Init> {
    void SetUp() override {
        BuiltinFamilyTest::SetUp();
        ResetActionState();
        Particle_InitAll();
        // A failed load ends SetUp here, before the instances of a room that never started are
        // looked up.
        ASSERT_TRUE(game.Load(Contents())) << consoles.error.text;
        Run_Restart();
        // Starting the room has already logged the create events. Dropping them here means a test
        // that reads the log sees only what its own calls caused.
        game.TakeLog();
        // The lookup has to follow the restart, since that is what puts the room's instances in
        // place. The fixture never deletes these pointers.
        a = InstanceById(kA);
        b = InstanceById(kB);
        // Letters used for the instances in the log, so an event on instance 100001 reads "user 3
        // A".
        Names = {{kA, "A"}, {kB, "B"}, {kW, "W"}};
        GameGlobals_Reset();
    }
    void TearDown() override {
        ResetActionState();
        Particle_InitAll();
        // A room change still waiting from one test would otherwise be carried into the next.
        PendingRoomChange = -1;
        BuiltinFamilyTest::TearDown();
    }
    // Calls a built-in by name with A as self unless another instance is passed, so calls without
    // a third argument act on A.
    vel::Value Call(const char* name, std::vector<vel::Value> args = {}, CInstance* self = nullptr) {
        return CallBuiltin(name, std::move(args), self ? self : a);
    }
    double Real(const char* name, std::vector<vel::Value> args = {}, CInstance* self = nullptr) {
        return Call(name, std::move(args), self).Real();
    }
    // The message of the script error reported since the last call ("" for none), emptied.
    std::string TakeReport() {
        // The text is copied before ErrorLast is emptied, so a second call without a new error
        // returns "" and one test step cannot see the report of another.
        const std::string report = ErrorLast;
        ErrorLast.clear();
        // The message sits between three newlines and the next line that starts with "#":
        // "head\n\n\nNo file\n#tail" gives "No file". Text without the three newlines is returned
        // whole, and without a closing "#" line the message runs to the end.
        const size_t start = report.find("\n\n\n");
        if (start == std::string::npos) return report;
        const size_t end = report.find("\n#", start + 3);
        return report.substr(start + 3, end == std::string::npos ? std::string::npos : end - start - 3);
    }
    // Declared before the game, so it is constructed first and destroyed last, and is still there
    // while the game is torn down.
    ConsoleCapture consoles;
    RoomGame game;
    CInstance* a = nullptr;
    CInstance* b = nullptr;
};

TEST_F(ActionFamily, RegisterAllNamesInOneBlockInTheFamilysOrder) {
    // An exact count, so adding or removing a name in the family has to be matched here as well as
    // in the order list below.
    EXPECT_EQ(BuiltinFunctionCount, 136);
    // rfind with start position 0 can match only at the beginning, which makes this a prefix test
    // on each registered name.
    for (int32_t id = 0; id < BuiltinFunctionCount; ++id)
        EXPECT_EQ(std::string(BuiltinFunctions[id].name).rfind("action_", 0), 0u)
            << BuiltinFunctions[id].name;
    // The first of each group, and the argument counts around the group edges.
    ExpectRegistrationOrder({{"action_path_old", 3},
                             {"action_highscore", 0},
                             {"action_set_relative", 1},
                             {"action_move", 2},
                             {"action_potential_step", 4},
                             {"action_kill_object", 0},
                             {"action_sound", 2},
                             {"action_another_room", 1},
                             {"action_set_alarm", 2},
                             {"action_message", 1},
                             {"action_replace_background", 2},
                             {"action_if_empty", 3},
                             {"action_if_health", 2},
                             {"action_execute_script", 6},
                             {"action_set_score", 1},
                             {"action_highscore_show", 11},
                             {"action_draw_variable", 3},
                             {"action_partsyst_create", 1},
                             {"action_partemit_stream", 3},
                             {"action_cd_play", 2},
                             {"action_webpage", 1},
                             {"action_draw_sprite", 4},
                             {"action_effect", 6}},
                            false);
    // Samples the flag each name is registered with, taking names from several groups and both
    // values, 0 and 1.
    const std::pair<const char*, int32_t> flags[] = {
        {"action_move", 0},          {"action_sprite_transform", 1}, {"action_show_video", 1},
        {"action_replace_sound", 1}, {"action_draw_health", 0},      {"action_parttype_life", 1},
        {"action_cd_present", 1},    {"action_draw_text", 0},        {"action_draw_gradient_hor", 1},
        {"action_snapshot", 1}};
    for (const auto& [name, flag] : flags) {
        int32_t id = -1;
        // A name that is not found ends the test here, so the -1 in id is never used as an index.
        ASSERT_TRUE(BuiltinFunction_Find(name, &id));
        EXPECT_EQ(BuiltinFunctions[id].flag, flag) << name;
    }
    // The two spellings of a colour name share one routine.
    int32_t color = -1, colour = -1;
    ASSERT_TRUE(BuiltinFunction_Find("action_sprite_color", &color));
    ASSERT_TRUE(BuiltinFunction_Find("action_sprite_colour", &colour));
    // Comparing the routine pointers proves that the names are true aliases, which equal results
    // from two calls would not.
    EXPECT_EQ(BuiltinFunctions[color].code, BuiltinFunctions[colour].code);
}

TEST_F(ActionFamily, NeutralActionsAcceptTheirArgumentsAndChangeNothing) {
    // A speed other than 0 is the witness: an action that touched the motion would show up as
    // something other than 3.
    a->SetSpeed(3);
    for (const char* name :
         {"action_path_old", "action_draw_font", "action_draw_font_old", "action_fill_color",
          "action_fill_colour", "action_line_color", "action_line_colour", "action_highscore"}) {
        // Six arguments of mixed kinds go to each name, whatever count it is registered with. The
        // result must be undefined rather than 0.
        const vel::Value result = Call(name, {1, "x", -1, 2, 3, 4});
        EXPECT_EQ(ValueKind(&result), VALUE_UNDEFINED) << name;
        EXPECT_EQ(a->speed, 3) << name;
    }
    EXPECT_EQ(TakeReport(), "");
}

// The video back end shows nothing and succeeds; the action leaves its screen choice in the splash
// settings: full screen, or (its opposite) in the main window.
TEST_F(ActionFamily, ShowVideoSetsTheSplashScreenChoiceAndReportsNothing) {
    // Splash is a global that other tests may read, so it is saved here and put back at the end.
    const SplashSettings saved = Splash;
    // Full screen comes first and the window second, so the second round shows that both fields
    // are written each time and not merely switched on.
    for (const bool fullScreen : {true, false}) {
        Call("action_show_video", {"intro.avi", fullScreen ? 1 : 0, 0});
        EXPECT_EQ(Splash.fullscreen, fullScreen);
        EXPECT_EQ(Splash.main, !fullScreen);
    }
    EXPECT_EQ(TakeReport(), "");
    Splash = saved;
}

TEST_F(ActionFamily, MoveTakesNineDirectionsLaidOutLikeAKeypad) {
    struct Case {
        const char* directions;
        double speed, direction; // what the mover has after starting at speed 2, direction 90
        bool reported;
    };
    // Characters run from the bottom row up, left to right: 0 to 2 are the bottom, 3 to 5 the
    // middle, 6 to 8 the top. A mark at index 4 is therefore the centre, index 5 is right (0
    // degrees), index 0 is bottom left (225) and index 8 is top right (45).
    const Case cases[] = {
        {"000010000", 0, 0, false},   // the centre stops
        {"000000000", 2, 90, false},  // nothing chosen: not even the speed changes
        {"100000000", 4, 225, false}, // bottom left
        {"000000001", 4, 45, false},  // top right
        {"000001000", 4, 0, false},   // right
        {"0100", 2, 90, true},        // too short
        {"0000100000", 2, 90, true},  // too long
    };
    for (const Case& c : cases) {
        // Each case starts over from speed 2 and direction 90, so a call that should leave the
        // motion alone is recognised by those two values.
        a->SetSpeed(2);
        a->SetDirection(90);
        // The relative flag is off here, so 4 replaces the speed of 2; with it on the result would
        // be 6.
        Call("action_move", {c.directions, 4});
        EXPECT_FLOAT_EQ(a->speed, float(c.speed)) << c.directions;
        EXPECT_FLOAT_EQ(a->direction, float(c.direction)) << c.directions;
        EXPECT_EQ(TakeReport(), c.reported ? "Wrong argument to action_move()." : "") << c.directions;
    }
    a->SetSpeed(2);
    Call("action_move", {4, 4}); // a number is no text of nine characters
    EXPECT_FLOAT_EQ(a->speed, 2);
    EXPECT_NE(TakeReport(), "");
    // Only the directions marked are ever chosen.
    std::set<float> chosen;
    // Marks at index 0 and index 2 allow 225 and 315 degrees. If both are equally likely, 200
    // draws practically cannot miss one, so the exact set can be expected without a seed.
    for (int i = 0; i < 200; ++i) {
        Call("action_move", {"101000000", 1});
        chosen.insert(a->direction);
    }
    EXPECT_EQ(chosen, (std::set<float>{225, 315}));
}

TEST_F(ActionFamily, TheRelativeFlagSetByOneInstanceHoldsForTheNext) {
    a->SetPosition(7, 9);
    // B raises the flag and A is moved under it, which shows that the flag is global and not kept
    // per instance.
    Call("action_set_relative", {1}, b);
    // An absolute move to (0, 0) would send A to the corner; as an offset it leaves A at (7, 9).
    Call("action_move_to", {0, 0}, a);
    EXPECT_EQ(a->x, 7);
    EXPECT_EQ(a->y, 9);
    // 7 + 5 = 12 and 9 - 3 = 6.
    Call("action_move_to", {5, -3}, a);
    EXPECT_EQ(a->x, 12);
    EXPECT_EQ(a->y, 6);
    a->SetSpeed(2);
    Call("action_move", {"000001000", 3});
    EXPECT_FLOAT_EQ(a->speed, 5); // the speed is added
    // B also lowers the flag, and the same (0, 0) now really is the corner for A.
    Call("action_set_relative", {0}, b);
    Call("action_move_to", {0, 0}, a);
    EXPECT_EQ(a->x, 0);
    EXPECT_EQ(a->y, 0);
}

TEST_F(ActionFamily, AlarmsAddUnderTheRelativeFlagOnlyWhenRunning) {
    struct Case {
        bool relative;
        int32_t before, value, after;
    };
    // An idle alarm holds -1. Adding to it blindly would give 4 in the first case, so the expected
    // 5 shows that the count is replaced. A running alarm adds up, 10 + 5 = 15, and from 0 both
    // readings give 5.
    const Case cases[] = {{true, -1, 5, 5}, {true, 10, 5, 15}, {true, 0, 5, 5}, {false, 10, 5, 5}};
    for (const Case& c : cases) {
        Action_Relative = c.relative;
        a->SetAlarm(3, c.before);
        Call("action_set_alarm", {c.value, 3});
        EXPECT_EQ(a->GetAlarm(3), c.after) << c.relative << " " << c.before;
    }
    Action_Relative = true;
    a->SetAlarm(0, INT32_MAX);
    Call("action_set_alarm", {5, 0});
    EXPECT_EQ(a->GetAlarm(0), INT32_MAX); // held at the largest count
    for (int32_t index : {-1, 12, 100000})
        Call("action_set_alarm", {7, index}); // no such alarm: nothing happens
    // Starts at 1 because alarm 0 holds the largest count, and skips 3, which the cases above
    // used. The rest must still be idle, so an index out of range has not landed on a neighbour.
    for (int32_t i = 1; i < INSTANCE_ALARM_COUNT; ++i) {
        if (i == 3) continue;
        EXPECT_EQ(a->GetAlarm(i), -1) << i;
    }
}

TEST_F(ActionFamily, MotionActionsSetOrAddThroughTheInstancesSetters) {
    struct Case {
        const char* name;
        std::vector<vel::Value> args;
        bool relative;
        float hspeed, vspeed; // after starting at hspeed 1, vspeed 2
    };
    // Reversing ignores the flag, while set_motion adds as a vector: (1, 2) plus speed 5 at 0
    // degrees is (6, 2). For move_point the flag shifts only the target. Its speed still replaces
    // the old motion, giving 2 and not 3.
    const Case cases[] = {
        {"action_set_hspeed", {3}, false, 3, 2},       {"action_set_hspeed", {3}, true, 4, 2},
        {"action_set_vspeed", {-3}, true, 1, -1},      {"action_reverse_xdir", {}, false, -1, 2},
        {"action_reverse_ydir", {}, true, 1, -2},      {"action_set_motion", {0, 5}, false, 5, 0},
        {"action_set_motion", {0, 5}, true, 6, 2},     {"action_move_point", {10, 0, 2}, false, 2, 0},
        {"action_move_point", {10, 0, 2}, true, 2, 0}, // towards (x + 10, y): the same way
    };
    for (const Case& c : cases) {
        // The flag is down while the start motion is laid out and takes the case's value just
        // before the call, so only the action runs under it.
        Action_Relative = false;
        a->SetPosition(0, 0);
        a->SetHSpeed(1);
        a->SetVSpeed(2);
        Action_Relative = c.relative;
        Call(c.name, c.args);
        // Some of these go through an angle and a length, so the components are compared with a
        // small tolerance for rounding.
        EXPECT_NEAR(a->hSpeed, c.hspeed, 1e-5) << c.name << " " << c.relative;
        EXPECT_NEAR(a->vSpeed, c.vspeed, 1e-5) << c.name << " " << c.relative;
    }
    Action_Relative = false;
    Call("action_set_gravity", {270, 0.5});
    Call("action_set_friction", {0.25});
    Action_Relative = true;
    // Direction and strength both add: 270 + 10 = 280 and 0.5 + 0.5 = 1. Friction goes from 0.25
    // to 0.5 in the same way.
    Call("action_set_gravity", {10, 0.5});
    Call("action_set_friction", {0.25});
    EXPECT_FLOAT_EQ(a->gravityDirection, 280);
    EXPECT_FLOAT_EQ(a->gravity, 1);
    EXPECT_FLOAT_EQ(a->friction, 0.5);
}

// The direction of movement has to count because a wrapped instance lands outside the opposite
// edge. Leaving on the left at -5 gives 100 - 5 + 32 = 127, which is beyond the right edge, but it
// is moving left and so is not thrown back. Leaving at the bottom at 110 gives 110 - 100 - 32 =
// -22.
TEST_F(ActionFamily, WrapComesInAtTheOtherEdgeOnlyWhenMovingOut) {
    struct Case {
        int32_t direction;
        float x, y, hspeed, vspeed;
        float wrappedX, wrappedY;
    };
    // Room 100 x 100, sprite 32 x 32.
    const Case cases[] = {
        {0, -5, 50, -1, 0, 127, 50},   // left out: room width + x + sprite width
        {0, 100, 50, 1, 0, -32, 50},   // right out: x - room width - sprite width
        {0, -5, 50, 1, 0, -5, 50},     // moving back in: stays
        {1, -5, 50, -1, 0, -5, 50},    // vertical only
        {1, 50, 110, 0, 1, 50, -22},   // bottom out
        {2, -5, -5, -1, -1, 127, 127}, // both
        {3, -5, -5, -1, -1, -5, -5},   // any other value: nothing
    };
    for (const Case& c : cases) {
        a->SetPosition(c.x, c.y);
        a->SetHSpeed(c.hspeed);
        a->SetVSpeed(c.vspeed);
        Call("action_wrap", {c.direction});
        EXPECT_EQ(a->x, c.wrappedX) << c.direction << " " << c.x;
        EXPECT_EQ(a->y, c.wrappedY) << c.direction << " " << c.y;
    }
}

TEST_F(ActionFamily, ContactBounceAndRandomPlacesTestTheSolidWall) {
    // Arguments are direction 0, at most 100 pixels, and solid instances only. At x = 8 the
    // 32-pixel sprite covers 8 to 39 and W begins at 40, so 8 is the last free place.
    Call("action_move_contact", {0, 100, false});
    EXPECT_EQ(a->x, 8); // one step short of the wall at 40
    a->SetHSpeed(4);
    a->SetPosition(12, 0); // into the wall, from where it was
    // No step runs in this test, so the previous position is written by hand. It fits a speed of
    // 4: from 8, which is free, to 12, which overlaps W.
    a->xPrevious = 8;
    a->yPrevious = 0;
    Call("action_bounce", {false, false});
    EXPECT_EQ(a->hSpeed, -4);
    // With the wall grown over the whole room no place is free: the mover stays after its tries.
    InstanceById(kW)->SetImageXScale(10);
    InstanceById(kW)->SetImageYScale(10);
    // Ten times the 32-pixel sprite is 320, so from -100 the wall reaches 220 on both axes. That
    // covers the 100 x 100 room and also a mover standing at its far edge.
    InstanceById(kW)->SetPosition(-100, -100);
    a->SetPosition(3, 4);
    Call("action_move_random", {32, 32});
    EXPECT_EQ(a->x, 3);
    EXPECT_EQ(a->y, 4);
    // The third argument 0 asks about solid instances only. if_empty and if_collision must give
    // opposite answers for the same place.
    EXPECT_EQ(Real("action_if_empty", {0, 0, 0}), 0);
    EXPECT_EQ(Real("action_if_collision", {0, 0, 0}), 1);
}

TEST_F(ActionFamily, PlaceTestsSeeSolidOrAnyInstance) {
    struct Case {
        float x, y;
        int32_t which;
        double empty;
    };
    // Worked out on 32-pixel squares: at x = 20 the mover spans 20 to 52 and meets W at 40; at y =
    // 40 it spans 40 to 72 and meets B at 60 while staying left of W. A itself is the one being
    // placed and does not count.
    const Case cases[] = {
        {20, 0, 0, 0},  // overlaps the solid wall
        {0, 40, 0, 1},  // overlaps B, which is not solid
        {0, 40, 1, 0},  // overlaps B: not empty of all
        {-50, 0, 1, 1}, // nothing there
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Real("action_if_empty", {c.x, c.y, c.which}), c.empty)
            << c.x << "," << c.y << " " << c.which;
        EXPECT_EQ(Real("action_if_collision", {c.x, c.y, c.which}), 1 - c.empty);
    }
    EXPECT_EQ(Real("action_if_object", {kWall, 20, 0}), 1);
    // Only B is at that place, and the test asks for obj_wall, so another object there does not
    // answer for it.
    EXPECT_EQ(Real("action_if_object", {kWall, 0, 40}), 0);
    Action_Relative = true;
    b->SetPosition(0, 0);
    // B is passed as self, so the offsets start at B. From (0, 0) the place is (20, 0), which
    // overlaps the wall.
    EXPECT_EQ(Real("action_if_object", {kWall, 20, 0}, b), 1);
    b->SetPosition(0, 60);
    EXPECT_EQ(Real("action_if_object", {kWall, 20, 0}, b), 0); // (20, 60) is clear of the wall
}

TEST_F(ActionFamily, PathPositionIsClampedAndPathsStartAndEnd) {
    // Positions along a path run from 0 to 1, so 2 is held at 1 and -1 at 0. The second call also
    // leaves the 0 from which the relative steps below add up to 0.5.
    Call("action_path_position", {2});
    EXPECT_EQ(a->pathPosition, 1);
    Call("action_path_position", {-1});
    EXPECT_EQ(a->pathPosition, 0);
    Action_Relative = true;
    Call("action_path_position", {0.25});
    Call("action_path_position", {0.25});
    EXPECT_FLOAT_EQ(a->pathPosition, 0.5);
    Call("action_path_speed", {2});
    // Two relative calls reach 4 only because a new mover's path speed starts at 0.
    Call("action_path_speed", {2});
    EXPECT_FLOAT_EQ(a->pathSpeed, 4);
    Call("action_path_end");
    EXPECT_EQ(a->pathIndex, -1);
}

TEST_F(ActionFamily, CreatingReportsAMissingObjectAndSetsMotionBeforeEvents) {
    // Named before it exists, since the create event logs the new instance as soon as it is made.
    Names[100004] = "C";
    Call("action_create_object", {999, 0, 0});
    EXPECT_EQ(TakeReport(), "Creating instance for non-existing object: 999");
    // The refused call must not leave an instance behind: there are still just the two movers of
    // the room.
    EXPECT_EQ(Real("action_if_number", {kMover, 2, 0}), 1);
    float speedInCreate = -1;
    // Reads the speed from inside the create event, which a check after the call could not do. Had
    // the motion been set after the event, this would record 0, and -1 would mean that the event
    // never ran.
    room_game::Actions[kCreate] = [&](CInstance* self) { speedInCreate = self->speed; };
    Action_Relative = true;
    Call("action_create_object_motion", {kMover, 5, 6, 3, 90});
    // The hook refers to a local of this test, so it has to go before that local does, and before
    // later creations would run it again.
    room_game::Actions.clear();
    EXPECT_EQ(game.TakeLog(), (Lines{"create C"}));
    EXPECT_EQ(speedInCreate, 3);
    CInstance* made = InstanceById(100004);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->x, 5); // offsets from A at (0, 0)
    EXPECT_EQ(made->y, 6);
    // Direction 90 points up while y grows downwards, so a speed of 3 becomes a vertical speed of
    // -3.
    EXPECT_FLOAT_EQ(made->vSpeed, -3);
    EXPECT_EQ(Real("action_if_number", {kMover, 3, 0}), 1);
    EXPECT_EQ(Real("action_if_number", {kMover, 3, 7}), 1); // any other operation is equality
    // There are three movers now. Operation 1 asks whether the count is below the value (3 < 4),
    // operation 2 whether it is above it.
    EXPECT_EQ(Real("action_if_number", {kMover, 4, 1}), 1);
    EXPECT_EQ(Real("action_if_number", {kMover, 4, 2}), 0);
    // None of the four candidates exists, so nothing is made and nothing is reported, unlike the
    // plain create action above.
    Call("action_create_object_random", {900, 901, 902, 903, 0, 0});
    EXPECT_EQ(TakeReport(), "");
    // Candidates that do not exist are left out of the draw. Only kBare remains, so exactly one
    // instance is certain without a seed.
    Call("action_create_object_random", {900, kBare, 902, 903, 0, 0});
    EXPECT_EQ(Real("action_if_number", {kBare, 1, 0}), 1);
}

TEST_F(ActionFamily, SpriteActionsScaleMirrorAndTint) {
    // The last argument selects mirroring: 3 turns both scales negative, and in the second call 9
    // mirrors nothing, so 2 stays positive.
    Call("action_sprite_transform", {2, 3, 0, 3});
    EXPECT_EQ(a->imageXScale, -2);
    EXPECT_EQ(a->imageYScale, -3);
    Call("action_sprite_transform", {2, 3, 45, 9});
    EXPECT_EQ(a->imageXScale, 2);
    EXPECT_EQ(a->imageAngle, 45);
    Call("action_sprite_color", {0x0000FF, 0.5});
    EXPECT_EQ(a->imageBlend, 0x0000FFu);
    EXPECT_EQ(a->imageAlpha, 0.5f);
    Call("action_sprite_set", {0, -1, 0.25});
    EXPECT_EQ(a->imageSpeed, 0.25f);
    // The 2 checked next is left from the second transform above.
    Call("action_set_sprite", {0, 0}); // a scale of 0 leaves the scales
    EXPECT_EQ(a->imageXScale, 2);
}

TEST_F(ActionFamily, TimeLineActions) {
    // The arguments are index, position, start and loop. Contents defines no time line, so the
    // checks here are on the instance's own fields.
    Call("action_timeline_set", {0, 4, 1, 1});
    EXPECT_EQ(a->timelineIndex, 0);
    EXPECT_EQ(a->timelinePosition, 4);
    EXPECT_FALSE(a->timelineRunning); // start 1 means do not start
    EXPECT_TRUE(a->timelineLoop);
    Call("action_timeline_start");
    EXPECT_TRUE(a->timelineRunning);
    Action_Relative = true;
    // 4 + 2 = 6. Stopping afterwards also puts the position back to 0 instead of keeping the 6.
    Call("action_set_timeline_position", {2});
    EXPECT_EQ(a->timelinePosition, 6);
    Call("action_timeline_stop");
    EXPECT_EQ(a->timelinePosition, 0);
    EXPECT_FALSE(a->timelineRunning);
}

TEST_F(ActionFamily, LivesAndHealthRaiseTheirEventsOnceWhenTheyRunOut) {
    struct Step {
        const char* action;
        double value;
        bool relative;
        Lines log;
    };
    // The steps build on one another: an event is raised only when the value goes from above zero
    // to zero or below. That is why life is set to 1 again before the relative -1, and why setting
    // 0 twice logs once. W has no handler and never appears.
    const Step steps[] = {
        {"action_set_life", 1, false, {}},
        {"action_set_life", 0, false, {"user 3 A", "user 3 B"}}, // no more lives, for all instances
        {"action_set_life", 0, false, {}},                       // already out: nothing again
        {"action_set_life", 1, false, {}},
        {"action_set_life", -1, true, {"user 3 A", "user 3 B"}},
        {"action_set_health", 0, false, {"end of path A", "end of path B"}}, // no more health
        {"action_set_health", 0, false, {}},
        {"action_set_health", 10, true, {}},
        {"action_set_health", -10, true, {"end of path A", "end of path B"}},
    };
    for (const Step& step : steps) {
        Action_Relative = step.relative;
        Call(step.action, {step.value});
        EXPECT_EQ(game.TakeLog(), step.log) << step.action << " " << step.value;
    }
    EXPECT_EQ(GameGlobals.lives, 0);
    EXPECT_EQ(GameGlobals.health, 0);
}

TEST_F(ActionFamily, ScoreLivesAndHealthTests) {
    struct Case {
        const char* name;
        double value;
        int32_t operation;
        double result; // with score 10, lives 3, health 50
    };
    // Operation 1 asks whether the game's value is below the argument (10 < 11) and 2 whether it
    // is above it (3 > 2). Any other number, such as 9, tests for equality.
    const Case cases[] = {
        {"action_if_score", 10, 0, 1},  {"action_if_score", 11, 1, 1},    {"action_if_score", 10, 2, 0},
        {"action_if_life", 3, 9, 1},    {"action_if_life", 2, 2, 1},      {"action_if_life", 3, 1, 0},
        {"action_if_health", 50, 0, 1}, {"action_if_health", 49.5, 1, 0},
    };
    // 4 and then a relative 6 make the score of 10. The flag must go down again before lives and
    // health, which are meant as absolute values.
    Call("action_set_score", {4});
    Action_Relative = true;
    Call("action_set_score", {6});
    Action_Relative = false;
    Call("action_set_life", {3});
    Call("action_set_health", {50});
    for (const Case& c : cases)
        EXPECT_EQ(Real(c.name, {c.value, c.operation}), c.result)
            << c.name << " " << c.value << " " << c.operation;
    GameGlobals.score = INT32_MAX;
    Action_Relative = true;
    Call("action_set_score", {1}); // wraps as the 32-bit score does, never overflowing
    EXPECT_EQ(GameGlobals.score, INT32_MIN);
}

TEST_F(ActionFamily, OtherTestsAnswerOneOrZero) {
    // A fixed seed makes the throws below repeat from run to run, so the bounds on the count
    // cannot fail by chance now and then.
    Random_SetSeed(7);
    ComparisonEpsilon = 1e-10; // the default, whatever an earlier test set
    // A die of one side or fewer, and one whose number of sides is not a number, always shows one.
    // Twenty throws each would expose a real draw.
    for (double sides : {0.5, 1.0, -3.0, std::nan("")})
        for (int i = 0; i < 20; ++i)
            EXPECT_EQ(Real("action_if_dice", {sides}), 1) << sides;
    // A four-sided die should show one about 100 times in 400. The bounds of 50 and 150 are wide
    // enough not to depend on one particular generator sequence.
    int ones = 0;
    for (int i = 0; i < 400; ++i)
        ones += int(Real("action_if_dice", {4}));
    EXPECT_GT(ones, 50);
    EXPECT_LT(ones, 150);
    EXPECT_EQ(Real("action_if_dice", {1e300}), 0); // a huge die almost never shows one; never overflows
    EXPECT_EQ(Real("action_if_mouse", {0}), 1);    // no button held
    EXPECT_EQ(Real("action_if_mouse", {1}), 0);
    // 64 is a multiple of 32 and 7 is not, so only the y test can fail. A grid size of 0 turns the
    // test of that axis off.
    a->SetPosition(64, 7);
    EXPECT_EQ(Real("action_if_aligned", {32, 0}), 1); // y is not tested
    EXPECT_EQ(Real("action_if_aligned", {32, 32}), 0);
    EXPECT_EQ(Real("action_if_aligned", {0, 7}), 1);
    // Operation 0 is equality, 1 is less and 2 is greater, while 3 and 4 also accept equal values.
    // 1 and 1.00000000001 differ by 1e-11, within the epsilon of 1e-10, and so count as equal. A
    // text ranks above a number.
    const struct {
        vel::Value left, right;
        int32_t operation;
        double result;
    } variables[] = {{1, 2, 1, 1},     {1, 2, 2, 0},  {2, 2, 3, 1}, {2, 2, 4, 1}, {1, 1.00000000001, 0, 1},
                     {"a", "b", 1, 1}, {"a", 1, 2, 1}};
    for (const auto& v : variables)
        EXPECT_EQ(Real("action_if_variable", {v.left, v.right, v.operation}), v.result)
            << TextOf(v.left) << v.left.Real() << " " << v.operation;
    // action_if hands its argument back unchanged, even a text, instead of reducing it to 0 or 1.
    EXPECT_EQ(TextOf(Call("action_if", {"kept"})), "kept");
    EXPECT_EQ(Real("action_if_previous_room"), 0); // the first room
    EXPECT_EQ(Real("action_if_next_room"), 1);
}

TEST_F(ActionFamily, CaptionsAreSetTogether) {
    // The arguments are pairs of a show flag and a caption, for score, lives and health in that
    // order. Lives are hidden here, yet their caption is still stored.
    Call("action_set_caption", {1, "S:", 0, "L:", 1, "H:"});
    EXPECT_TRUE(GameGlobals.showScoreAssigned);
    EXPECT_TRUE(GameGlobals.showScore);
    EXPECT_FALSE(GameGlobals.showLives);
    EXPECT_TRUE(GameGlobals.showHealth);
    EXPECT_EQ(TextOf(vel::Value(GameGlobals.captionLives)), "L:");
    EXPECT_EQ(TextOf(vel::Value(GameGlobals.captionHealth)), "H:");
}

TEST_F(ActionFamily, ParticleSlotsAreMadeOnDemandAndEmittersMustBeCreated) {
    Call("action_parttype_life", {0, 10, 20});
    ASSERT_GE(Action_ParticleSystem, 0); // made by the first type action
    // Keeping the id lets the test tell a changed type (same id) from a newly made one (different
    // id).
    const int32_t type = Action_ParticleTypes[0];
    ASSERT_TRUE(ParticleType_Exists(type));
    Call("action_parttype_life", {0, 30, 40});
    EXPECT_EQ(Action_ParticleTypes[0], type); // the same type changes
    EXPECT_EQ(ParticleType_Get(type)->lifeMin, 30);

    // Emitters, unlike types, are not made on demand: using an empty slot reports an error, and so
    // does using a destroyed one further down.
    Call("action_partemit_burst", {3, 0, 10});
    EXPECT_EQ(TakeReport(), "The particle emitter must first be created.");
    Call("action_partemit_create", {3, 0, 0, 10, 0, 10});
    Call("action_partemit_burst", {3, 0, 10});
    EXPECT_EQ(TakeReport(), "");
    EXPECT_EQ(ParticleSystem_ParticleCount(Action_ParticleSystem), 10);
    Call("action_partemit_destroy", {3});
    Call("action_partemit_stream", {3, 0, 10});
    EXPECT_EQ(TakeReport(), "The particle emitter must first be created.");

    // A second system create clears the particles and empties the slots: the next type is new.
    Call("action_partsyst_create", {5});
    EXPECT_EQ(ParticleSystem_ParticleCount(Action_ParticleSystem), 0);
    EXPECT_EQ(Action_ParticleTypes[0], -1);
    Call("action_parttype_gravity", {0, 1, 270});
    EXPECT_NE(Action_ParticleTypes[0], type);

    // Slots outside the sixteen name nothing.
    for (int32_t slot : {-1, 16, 1 << 30}) {
        Call("action_parttype_life", {slot, 1, 2});
        Call("action_partemit_create", {slot, 0, 0, 1, 0, 1});
        Call("action_partemit_destroy", {slot});
        Call("action_parttype_secondary", {0, slot, 1, slot, 1});
    }
    Call("action_partsyst_destroy");
    EXPECT_EQ(Action_ParticleSystem, -1);
}

TEST_F(ActionFamily, CdAudioFindsNoDisc) {
    EXPECT_EQ(Real("action_cd_present"), 0);
    Call("action_cd_play", {1, 3});
    EXPECT_EQ(Real("action_cd_playing"), 0);
}

TEST_F(ActionFamily, WebPagesOpenOnlyWebAndMailAddressesAsOneArgument) {
    // The recorder stands in for starting a real program, so the test opens no browser and can
    // inspect the exact arguments. The null at the end removes it again.
    host::SetUrlLauncher(url_launches::Record);
    url_launches::launched.clear();
    // The scheme is matched without regard to case. Quotes and "&" must pass through untouched,
    // while a line break, another scheme or a leading "--", which a launcher would read as an
    // option, is refused.
    const struct {
        const char* address;
        bool opened;
    } cases[] = {
        {"https://example.org/a?b=1&c=\"2\"", true},
        {"HTTP://example.org", true},
        {"mailto:someone@example.org", true},
        {"", false},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"--help", false},
        {"http://example.org/\nsecond", false},
    };
    for (const auto& c : cases) {
        url_launches::launched.clear();
        Call("action_webpage", {c.address});
        EXPECT_EQ(TakeReport(), c.opened ? "" : "Failed to open the webpage.") << c.address;
        // Exactly one launch with two arguments is expected, so the address stays one argument
        // whatever characters it holds. A refused address must leave the list empty.
        const std::vector<std::vector<std::string>> expected = {{"xdg-open", c.address}};
        EXPECT_EQ(url_launches::launched, c.opened ? expected : std::vector<std::vector<std::string>>{})
            << c.address;
    }
    host::SetUrlLauncher(nullptr);
}

TEST_F(ActionFamily, SettingActionsReportWhatTheyCannotDo) {
    const bool before = Window_GetFullscreen();
    // 0 toggles, so two calls lead back to the starting state whatever that was; 2 asks for full
    // screen and 1 for a window.
    Call("action_fullscreen", {0});
    Call("action_fullscreen", {0});
    EXPECT_EQ(Window_GetFullscreen(), before);
    Call("action_fullscreen", {2});
    EXPECT_TRUE(Window_GetFullscreen());
    Call("action_fullscreen", {1});
    EXPECT_FALSE(Window_GetFullscreen());
    Call("action_snapshot", {""});
    EXPECT_EQ(TakeReport(), "Trying to save screen to empty image file name.");
    Call("action_replace_sprite", {99, "x.png", 1});
    EXPECT_EQ(TakeReport(), "Trying to replace non-existing resource.");
    // Sprite 0 exists, so this call gets past the resource check that stopped the one before and
    // reaches the check for the file.
    Call("action_replace_sprite", {0, "no such file.png", 1});
    EXPECT_EQ(TakeReport(), "File does not exist.");
    Call("action_draw_sprite", {99, 0, 0, 0});
    EXPECT_EQ(TakeReport(), "Trying to draw a non-existing sprite.");
    Call("action_draw_background", {99, 0, 0, 0});
    EXPECT_EQ(TakeReport(), "Trying to draw a non-existing background.");
}

} // namespace

namespace {

// The drawing actions on a recording device.
class ActionDrawing : public RendererTest {
  protected:
    // This fixture builds on the renderer's and not on the family's, so it registers the actions
    // itself. The table is emptied first, so that nothing from an earlier test remains in it.
    void SetUp() override {
        RendererTest::SetUp();
        BuiltinFunction_FreeAll();
        Function_Action_Init();
        CommandLine.headless = true;
        ErrorLast.clear();
        ResetActionState();
        // Drawing alpha and colour are global state, so both are fixed here to keep the recorded
        // colours independent of earlier tests.
        Draw_SetAlpha(1.0f);
        Draw_SetColour(0);
    }
    void TearDown() override {
        BuiltinFunction_FreeAll();
        // Clears the aborting state of the error report so that it does not carry over into later
        // tests.
        ErrorReport_ClearAborting();
        RendererTest::TearDown();
    }
};

TEST_F(ActionDrawing, HealthBarColoursComeFromTheTwoIndexTables) {
    // Colours keep red in the lowest byte and blue in the highest, so 0x0000FF is red and 0xFFFF00
    // is aqua.
    constexpr uint32_t black = 0x000000, gray = 0x808080, white = 0xFFFFFF, red = 0x0000FF, yellow = 0x00FFFF,
                       lime = 0x00FF00, aqua = 0xFFFF00, maroon = 0x000080;
    struct Case {
        int32_t back, bar;
        uint32_t backColour, min, middle, max;
        bool showBack;
    };
    // From bar index 2 on the bar has a single colour, the one the back table holds one place
    // earlier: back 5 and bar 6 are both maroon, back 16 and bar 17 both aqua. The back is shown
    // for any index above 0, even one past the table, but not for -1.
    const Case cases[] = {
        {0, 0, black, red, yellow, lime, false}, // back index 0: black, and no back at all
        {1, 1, black, black, gray, white, true},      {2, 2, gray, black, black, black, true},
        {5, 6, maroon, maroon, maroon, maroon, true}, {16, 17, aqua, aqua, aqua, aqua, true},
        {17, 18, black, black, black, black, true}, // beyond the tables: black
        {-1, -1, black, black, black, black, false},
    };
    // Must agree with the 40 passed to Draw_Healthbar below, because the action takes its amount
    // from the global.
    GameGlobals.health = 40;
    for (const Case& c : cases) {
        CallBuiltin("action_draw_health", {10, 10, 110, 20, c.back, c.bar});
        const std::vector<uint32_t> drawn = DrawnColours();
        // Without this, two empty recordings would compare as equal.
        ASSERT_FALSE(drawn.empty());
        // Draws the same bar directly with the expected colours. The comparison relies on each
        // DrawnColours call giving only what was drawn since the one before.
        Draw_Healthbar(10, 10, 110, 20, 40, c.backColour, c.min, c.middle, c.max, 0, c.showBack, true);
        EXPECT_EQ(drawn, DrawnColours()) << c.back << " " << c.bar;
    }
    // Under the relative flag the corners are offsets from self.
    CInstance self(5, 6, 100001, -1, false);
    // Self stands at (5, 6), so the corners (10, 10) and (110, 20) become (15, 16) and (115, 26),
    // the ones drawn directly below. The flag stays up at the end, and the SetUp of either fixture
    // lowers it.
    Action_Relative = true;
    CallBuiltin("action_draw_health", {10, 10, 110, 20, 1, 0}, &self);
    const std::vector<uint32_t> relative = DrawnColours();
    Draw_Healthbar(15, 16, 115, 26, 40, black, red, yellow, lime, 0, true, true);
    EXPECT_EQ(relative, DrawnColours());
}

// The two saved-game actions are the saved-game routines under their file names.
TEST_F(ActionFamily, SaveAndLoadActionsUseTheFileTheyName) {
    SaveAreaScope saveArea;
    Call("action_save_game", {"action.sav"});
    EXPECT_FALSE(saveArea.Saved("action.sav").empty());
    // The action only queues the load. ApplyPendingLoad then carries it out, and its result tells
    // whether the named file could be used.
    Call("action_load_game", {"action.sav"});
    EXPECT_TRUE(ApplyPendingLoad());
    // Leaves no queued load behind for the tests that follow.
    SaveGame_ForgetQueuedLoad();
}

} // namespace
