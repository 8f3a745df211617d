// The two controls of the heroine that the game keeps but never runs, each run by the test as its caller
// would: one call a frame with the heroine as self, her own events never running, so nothing but the
// control moves her. rm_test_flat: floor at y 448, a step at x 300-331 whose top is 8 px above the floor,
// ice from x 1280.
#include "IO/IO_Main.h"
#include "tests/support/GameSession.h"
#include "tests/support/GameKeys.h"

#include <gtest/gtest.h>

#include <set>

void vel_Object_obj_controller_Step_1(CInstance* self, CInstance* other);

namespace {

// The step covers columns 300 to 331, so step_right is the first free column to its right, and
// step_top is floor_top - 8 = 440. Keep these in line with the room, since the expected positions
// below are worked out from them.
constexpr double step_left = 300, step_right = 332, step_top = 440, ice_left = 1280;

// The derived fixtures choose a control and a room in their constructors, and SetUp then loads the
// room and creates the heroine. The tests play the part of her missing events: they set on_floor,
// vspeed and the timers by hand between frames, because no room step runs to do it.
class EarlierControls : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(game.Ready());
        ASSERT_TRUE(game.GoToRoom(room_));
        const double id = game.Call("instance_create", 480, floor_top, game_assets::obj_brisella).Real();
        heroine = Command_FindInstance(nullptr, nullptr, int32_t(id), 0);
        ASSERT_NE(heroine, nullptr);
        // The jump tests build on this 9: a walking jump gives a vspeed of -9 and a running one
        // -10. on_floor is set by hand because the ground check is not part of what runs here.
        Set(slot::my_jump, 9);
        Set(slot::on_floor, 1);
        Frame({}); // sets her standing mask
    }
    // Lets go of whatever a test still holds, also one that stopped early at a failed assertion,
    // and updates the input once more so that the library has taken in the releases before the
    // session ends.
    void TearDown() override {
        Hold({});
        IO_Update();
    }

    // One frame of the caller: the keys as given, the input library's actions, then the control.
    void Frame(std::set<uint32_t> keys) {
        // The order matters: the keys change first, IO_Update turns them into this frame's
        // actions, and the controller's step comes before the control runs. With another order the
        // control would act on the input of the frame before.
        Hold(keys);
        IO_Update();
        if (CInstance* controller = Command_FindInstance(nullptr, nullptr, game_assets::obj_controller, 0))
            vel_Object_obj_controller_Step_1(controller, controller);
        game.RunAs(heroine, control_);
    }
    // Sends just the difference to the last set, so a key kept over several frames gives one
    // key-down and stays held rather than being pressed anew. From {Z, X} to {Z}, for example,
    // only X gets a key-up and Z gets nothing.
    void Hold(const std::set<uint32_t>& keys) {
        for (uint32_t key : held_)
            if (!keys.count(key)) Win32Input_KeyUp(key);
        for (uint32_t key : keys)
            if (!held_.count(key)) Win32Input_KeyDown(key, false);
        held_ = keys;
    }
    // Writes the position straight into the instance, with no collision check and no change to
    // on_floor or speed, so a case that needs another ground state must set it as well.
    void Place(double x, double y) {
        vel::Builtin(heroine, var::x) = x;
        vel::Builtin(heroine, var::y) = y;
    }
    // Where she stands so that her box ends `gap` pixels before a column, on either side.
    double XWithRightEdgeAt(double column) { return column - 1 - (Get(var::bbox_right) - X()); }
    // Measures the distance from x to the edge of her present box and shifts it to the column, so
    // her mask must already be set when this is called. With 332 her box starts at column 332,
    // right beside the step's last column 331.
    double XWithLeftEdgeAt(double column) { return column + (X() - Get(var::bbox_left)); }
    void Set(vel::Slot slot, double value) { vel::Self(heroine, slot) = value; }
    double Get(vel::Slot slot) { return vel::Self(heroine, slot).Real(); }
    double Get(const CompiledNameReference& variable) {
        return vel::Value(vel::Builtin(heroine, variable)).Real();
    }
    double X() { return Get(var::x); }
    double Y() { return Get(var::y); }
    int Count(int32_t object) { return int(game.Call("instance_number", object).Real()); }

    GameSession game{{}, GameSession::Package::TestVariant};
    CInstance* heroine = nullptr;
    // SetUp reads room_ and Frame reads control_, so a derived fixture has to set them in its
    // constructor, which GoogleTest runs before SetUp.
    vel::ScriptFunction control_ = vel_Script_brisella_update_input;
    const char* room_ = "rm_test_flat";
    std::set<uint32_t> held_;
};

using KeyboardControl = EarlierControls;

class EarlierMovementOverThePit : public EarlierControls {
  protected:
    EarlierMovementOverThePit() {
        control_ = vel_Script_brisella_handle_input;
        room_ = "rm_test_fire";
    }
    // The pit's left edge serves as the x where the coin is created. The room's height is the
    // distance she is expected to sink below the coin's top.
    static constexpr double pit_left = 960, room_height = 540;
};

class EarlierMovement : public EarlierControls {
  protected:
    EarlierMovement() { control_ = vel_Script_brisella_handle_input; }
};

// A step is 4 px with Z on the ground and 3 px without it, so from 100 two frames give 104 and
// 108, or 103 and 106. With both directions held left wins: 97, then 94.
TEST_F(KeyboardControl, WholePixelStepsOnTheGroundAndInTheAir) {
    struct Case {
        const char* name;
        std::set<uint32_t> keys;
        double on_floor;
        std::vector<double> xs;
        double walking;
    } cases[] = {
        {"run right", {key_z, key_right}, 1, {104, 108}, 1},
        {"walk right", {key_right}, 1, {103, 106}, 1},
        {"walk right in the air", {key_right}, 0, {103, 106}, 1},
        {"left and right: left", {key_left, key_right}, 1, {97, 94}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Place(100, floor_top);
        Set(slot::on_floor, c.on_floor);
        std::vector<double> xs;
        for (size_t frame = 0; frame < c.xs.size(); ++frame) {
            Frame(c.keys);
            xs.push_back(X());
        }
        EXPECT_EQ(xs, c.xs);
        EXPECT_EQ(Get(slot::walking), c.walking);
        // A frame without keys shows that walking is cleared at once, and it also releases the
        // keys, so the next case starts with a fresh press.
        Frame({});
        EXPECT_EQ(Get(slot::walking), 0);
    }
}

// From x 3 a 3-px step left would end at 0, and the control refuses it. Left has still been chosen
// over right, so she does not go right instead, and walking stays 0.
TEST_F(KeyboardControl, AtTheLeftEdgeLeftAndRightTogetherMoveNothing) {
    Place(3, floor_top);
    Frame({key_left, key_right});
    EXPECT_EQ(X(), 3);
    EXPECT_EQ(Get(slot::walking), 0);
}

TEST_F(KeyboardControl, AFivePixelStepIsClimbedASixPixelOneBlocks) {
    // Standing 3 or 2 px above the floor makes the step 5 or 6 px high for her.
    struct Case {
        double below;
        bool climbed;
    } cases[] = {{3, true}, {2, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.below);
        Place(480, floor_top);
        // Puts the last column of her box at 299, touching the step, so that any move right has to
        // climb or be blocked. The height follows in the next line: 448 - 3 = 445 is 5 px below
        // the step's top, 448 - 2 = 446 is 6 px.
        const double start_x = XWithRightEdgeAt(step_left);
        Place(start_x, step_top + 8 - c.below);
        const double start_y = Y();
        Frame({key_right});
        if (c.climbed) {
            EXPECT_EQ(X(), start_x + 3);
            EXPECT_EQ(Y(), step_top);
        } else {
            EXPECT_EQ(X(), start_x);
            EXPECT_EQ(Y(), start_y);
        }
        EXPECT_EQ(Get(slot::looking_right), 1);
        Frame({});
    }
}

// Running adds 1 to my_jump, hence -10. Letting X go while she rises halves that to -5 and clears
// jump_lock, which is why the next frame without X leaves -5 alone instead of halving it again.
TEST_F(KeyboardControl, JumpsRunningFasterAndReleaseHalvesTheRiseOnce) {
    Frame({key_z, key_x});
    EXPECT_EQ(Get(var::vspeed), -10) << "running jump";
    EXPECT_EQ(Get(slot::jump_lock), 1);
    Set(slot::on_floor, 0);
    Frame({key_z});
    EXPECT_EQ(Get(var::vspeed), -5) << "released while rising";
    Frame({key_z});
    EXPECT_EQ(Get(var::vspeed), -5) << "halved once";
    EXPECT_EQ(Get(slot::jump_lock), 0);
    Set(slot::on_floor, 1);
    // The control does not bring vspeed back to 0 by itself, so the test does it as a landing
    // would, before the second jump is tried.
    vel::Builtin(heroine, var::vspeed) = 0;
    Frame({key_x});
    EXPECT_EQ(Get(var::vspeed), -9) << "walking jump";
}

TEST_F(KeyboardControl, HeldJumpFloatsUntilTheAllowanceAndReleaseUsesItUp) {
    vel::Global(global::float_enabled) = 1;
    Set(slot::on_floor, 0);
    Set(slot::jump_lock, 1);
    Set(slot::max_airtime, 60);
    Set(slot::airtime, 0);
    int floated = 0;
    for (int frame = 0; frame < 70; ++frame) {
        // Set anew each frame because a float shows as the control turning this 1 into 0. Without
        // it the 0 of an earlier frame would stay and the last ten frames, past the allowance of
        // 60, would be counted as floated too.
        vel::Builtin(heroine, var::vspeed) = 1; // the caller's gravity
        Frame({key_x});
        if (Get(var::vspeed) == 0) ++floated;
    }
    EXPECT_EQ(floated, 60);
    EXPECT_EQ(Get(slot::airtime), 60);
    EXPECT_EQ(Get(slot::floating), 0);

    // With 10 of the 60 frames used the held key floats her again. The release then sets airtime
    // to the full 60 rather than leaving it near 11, so a new press in the same fall has no float
    // left.
    Set(slot::airtime, 10);
    Frame({key_x});
    EXPECT_EQ(Get(slot::floating), 1);
    Frame({});
    EXPECT_EQ(Get(slot::floating), 0);
    EXPECT_EQ(Get(slot::airtime), 60) << "a release ends the float and its allowance";
}

TEST_F(KeyboardControl, CrouchingStopsMovementAndJumps) {
    Place(100, floor_top);
    Frame({key_down, key_right, key_x});
    EXPECT_EQ(X(), 100);
    EXPECT_EQ(Get(var::vspeed), 0);
    EXPECT_EQ(Get(slot::crunch), 1);
    EXPECT_EQ(Get(var::mask_index), game_assets::spr_brisella_crunched_mask);
    Frame({});
    EXPECT_EQ(Get(slot::crunch), 0);
    EXPECT_EQ(Get(var::mask_index), game_assets::spr_brisella_mask);
}

TEST_F(KeyboardControl, FireBreathMakesItsFireballOnTheFifthFrameAtTheHeightOfHerPose) {
    vel::Global(global::fire_enabled) = 1;
    Set(slot::breath_fire_time_max, 45);
    struct Case {
        const char* pose;
        std::set<uint32_t> extra;
        double on_floor;
        double looking_right;
        double above;
    } cases[] = {
        {"crouching", {key_down}, 1, 1, 26},
        {"on the floor", {}, 1, 0, 38},
        {"in the air", {}, 0, 1, 42},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pose);
        Place(480, floor_top);
        Set(slot::on_floor, c.on_floor);
        Set(slot::looking_right, c.looking_right);
        // Both the flag and the count go back to 0, or the breath of the case before would run on
        // and the six frames would not be counted from a fresh press.
        Set(slot::breath_fire, 0);
        Set(slot::breath_fire_time, 0);
        const int before = Count(game_assets::obj_brisella_fire);
        std::set<uint32_t> keys = c.extra;
        keys.insert(key_c);
        int frames = 0;
        // The limit of 20 frames ends the loop when no fireball comes, and the check after it then
        // reports the wrong count instead of the test hanging.
        while (Count(game_assets::obj_brisella_fire) == before && frames < 20) {
            Frame(keys);
            ++frames;
        }
        EXPECT_EQ(frames, 6) << "the press, then five frames";
        // Instances are numbered from 0, so the index equal to the old count is the fireball just
        // made. It should stand 15 px in front of her, at 495 or 465, and at 422, 410 or 406 for
        // the three poses.
        CInstance* fire = Command_FindInstance(nullptr, nullptr, game_assets::obj_brisella_fire, before);
        ASSERT_NE(fire, nullptr);
        const double facing = c.looking_right ? 1 : -1;
        EXPECT_EQ(vel::Value(vel::Builtin(fire, var::y)).Real(), floor_top - c.above);
        EXPECT_EQ(vel::Value(vel::Builtin(fire, var::x)).Real(), 480 + 15 * facing);
        EXPECT_EQ(vel::Value(vel::Builtin(fire, var::image_xscale)).Real(), facing);
        Frame({});
        game.Call("instance_destroy", vel::Value(double(fire->id)));
    }
}

TEST_F(EarlierMovement, WholeStepsEveryFrameWithNothingCarried) {
    Place(100, floor_top);
    Frame({key_z, key_right});
    EXPECT_EQ(X(), 104);
    Frame({key_z, key_right});
    EXPECT_EQ(X(), 108);
    Frame({});
    EXPECT_EQ(X(), 108);
    EXPECT_EQ(Get(slot::walking), 0);
}

TEST_F(EarlierMovement, ASixPixelStepIsClimbedASevenPixelOneBlocks) {
    // Standing 2 or 1 px above the floor makes the step 6 or 7 px high for her. Climbing right
    // she stands on the step; climbing left she ends one pixel into it.
    struct Case {
        const char* name;
        bool right;
        double height;
        bool climbed;
        double end_y;
    } cases[] = {
        {"right, 6 px", true, 6, true, step_top},
        {"right, 7 px", true, 7, false, step_top + 7},
        {"left, 6 px", false, 6, true, step_top + 1},
        {"left, 7 px", false, 7, false, step_top + 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Place(480, floor_top);
        Frame({});
        // Her box is set touching the step from the side she comes from, so the first 3-px move
        // already meets it. The empty frame before has set her mask and let go of the last case's
        // key.
        const double x = c.right ? XWithRightEdgeAt(step_left) : XWithLeftEdgeAt(step_right);
        Place(x, step_top + c.height);
        Frame({c.right ? key_right : key_left});
        EXPECT_EQ(X(), c.climbed ? x + (c.right ? 3 : -3) : x);
        EXPECT_EQ(Y(), c.end_y);
        EXPECT_EQ(Get(slot::looking_right), c.right ? 1 : 0) << "facing follows the branch, blocked or not";
    }
}

TEST_F(EarlierMovement, DownhillAtMostFivePixelsAndFloatingMovesOnlyX) {
    struct Case {
        double above;
        bool floating;
        double end_y;
    } cases[] = {
        {5, false, floor_top},     // the 6-px probe is blocked: down 5
        {6, false, floor_top - 6}, // free 6 px lower: a plain step, no descent
        {5, true, floor_top - 5},  // floating (jump held in the air): only x
    };
    vel::Global(global::float_enabled) = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.above);
        Place(480, floor_top - c.above);
        // A float needs her off the floor with X held, while the two descents need her on it. The
        // airtime is cleared as well because letting X go at the end of a case uses the whole
        // allowance up.
        Set(slot::on_floor, c.floating ? 0 : 1);
        Set(slot::airtime, 0);
        Set(slot::vsp, 0);
        std::set<uint32_t> keys{key_right};
        if (c.floating) keys.insert(key_x);
        Frame(keys);
        EXPECT_EQ(Get(slot::floating), c.floating ? 1 : 0);
        EXPECT_EQ(X(), 483);
        EXPECT_EQ(Y(), c.end_y);
        Frame({});
    }
}

// has_fric is set on the ice, yet the movement is that of the plain floor: from 1380 one frame
// leads to 1383 and the frame without keys leaves her there. Back at 480 the flag is cleared.
TEST_F(EarlierMovement, OnIceOnlyTheFlagChanges) {
    Place(ice_left + 100, floor_top);
    Frame({key_right});
    EXPECT_EQ(Get(slot::has_fric), 1);
    EXPECT_EQ(X(), ice_left + 103) << "full speed at once";
    Frame({});
    EXPECT_EQ(X(), ice_left + 103) << "and stops at once";
    Place(480, floor_top);
    Frame({});
    EXPECT_EQ(Get(slot::has_fric), 0);
}

TEST_F(EarlierMovementOverThePit, SettlingOverGroundThatIsNoPlainSolidEndsAtTheRoomsHeight) {
    // A solid coin stretched over the open pit is ground to the place probes but not to the settling
    // probes, which look for plain solids only: the settling must end anyway, a room's height down.
    const double id = game.Call("instance_create", pit_left, floor_top, game_assets::obj_coin).Real();
    CInstance* ground = Command_FindInstance(nullptr, nullptr, int32_t(id), 0);
    ASSERT_NE(ground, nullptr);
    vel::Builtin(ground, var::solid) = 1;
    vel::Builtin(ground, var::image_xscale) = 8;
    // Read after the coin has been made wider, since the scale changes its box. She starts 5 px
    // above this top, the height from which the downhill test shows a descent, so that the
    // settling is entered.
    const double ground_top = vel::Value(vel::Builtin(ground, var::bbox_top)).Real();
    const double ground_left = vel::Value(vel::Builtin(ground, var::bbox_left)).Real();
    for (bool right : {true, false}) {
        SCOPED_TRACE(right ? "right" : "left");
        const double x = ground_left + 60;
        Place(x, ground_top - 5);
        Frame({right ? key_right : key_left});
        EXPECT_EQ(X(), x + (right ? 3 : -3));
        EXPECT_EQ(Y(), ground_top + room_height);
        Frame({});
    }
}

} // namespace
