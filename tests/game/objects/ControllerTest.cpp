// The game controller of the shipped game: the state start-up leaves, the power-up forms, the HUD and
// backdrops it draws, the per-room animations, the input actions it polls and the game-pad notice.
#include "Code/Code_Function.h"
#include "Function/Function_Builtin.h"
#include "IO/Gamepad_Class.h"
#include "IO/IO_Main.h"
#include "Base/LoadSaveFOpen.h"
#include "Run/Run_Room.h"
#include "Support/Support_Data_Structures.h"
#include "Support/Support_TestSwitches.h"
#include "tests/game/package/GameManifest.h"
#include "tests/support/GameSession.h"
#include "tests/support/GoldenImage.h"
#include "tools/packer/Pictures.h"
#include "IO/LoadSaveFOpen_Async.h"

#include <gtest/gtest.h>

#include <functional>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

// Each test here runs a real game session and judges the controller by what it leaves behind:
// globals, its own instance variables, built-in arrays or the pixels of a captured frame. The
// fixture starts the session, and tests move it on through Step, whose frame count NextFrame needs
// to find the captured picture. Expected pictures come from the packer, drawn from the game's
// manifest, and are compared pixel by pixel at a fixed place in the frame. The backdrop test for
// course five calls the Draw event declared here directly, with the drawing built-ins swapped for
// recorders while it runs.
void vel_Object_obj_controller_Draw_72(CInstance* self, CInstance* other);

namespace {

class Controller : public ::testing::Test {
  protected:
    // A fatal failure in SetUp keeps the test body from running, so the bodies may take a ready
    // session for granted.
    void SetUp() override { ASSERT_TRUE(game.Ready()); }

    vel::Value Global(vel::Slot slot) { return vel::Global(slot); }
    // The controller carried from room to room.
    static CInstance* TheController() {
        // The instance is looked up afresh on each call, so no test holds a pointer to it across a
        // change of room.
        return Command_FindInstance(nullptr, nullptr, game_assets::obj_controller, 0);
    }
    vel::Value Mine(vel::Slot slot) { return vel::Self(TheController(), slot); }
    double Number(vel::Slot slot) { return Global(slot).Real(); }
    bool Same(const vel::Value& a, const vel::Value& b) { return bool(a == b); }
    double Call(const char* name, const vel::Value& argument) { return game.Call(name, argument).Real(); }

    // Goes to the room; the frame that starts it has run.
    void Enter(int32_t room) {
        // The request is carried out by the step that follows, which is why the room index is
        // checked after Step and not before. That step also counts as a frame.
        Command_RoomGoto(room);
        ASSERT_TRUE(Step());
        ASSERT_EQ(Run_RoomIndex, room);
    }
    // One frame of the game; the session has run the first.
    bool Step(int64_t count = 1) {
        // After the call the counter is the number of the last frame run: the first Step of a test
        // takes it from 1 to 2.
        frames += count;
        return game.Step(count);
    }
    // The next frame as drawn.
    Image NextFrame() {
        TestSwitches.captureFolder = folder.Path();
        // The coming step draws frame number frames + 1, and Step raises the counter to that same
        // number, so the file is then found under frames. Right after one Enter the counter is 2:
        // frame 3 is asked for and frame_3.png is read.
        TestSwitches.captureFrames = {frames + 1};
        Image frame;
        EXPECT_TRUE(Step());
        // These switches are shared with the running game, so they are emptied again or later
        // steps would go on with the capture settings of this one.
        TestSwitches.captureFolder.clear();
        TestSwitches.captureFrames.clear();
        EXPECT_TRUE(ReadPng(folder / ("frame_" + std::to_string(frames) + ".png"), frame));
        return frame;
    }
    static const uint8_t* Pixel(const Image& image, int x, int y) {
        // Pixels lie row by row at four bytes each, in the order blue, green, red, alpha. There is
        // no range check here; OpaquePixelsAt checks the frame's size before it asks.
        return &image.bgra[(size_t(y) * image.width + size_t(x)) * 4];
    }
    // Whether every opaque pixel of the picture is the frame's pixel at (left, top) plus its place.
    static ::testing::AssertionResult OpaquePixelsAt(const Image& frame, const packer::Image& picture,
                                                     int left, int top) {
        // The right and bottom edges are checked here, so left and top must be zero or more.
        if (left + picture.width > int(frame.width) || top + picture.height > int(frame.height))
            return ::testing::AssertionFailure() << "the frame is " << frame.width << "x" << frame.height;
        // The count keeps a wholly transparent picture from passing with nothing compared.
        int compared = 0;
        for (int y = 0; y < picture.height; ++y)
            for (int x = 0; x < picture.width; ++x) {
                const uint8_t* want = picture.At(x, y);
                // A pixel that is partly transparent mixes with whatever lies beneath it, so its
                // colour in the frame is not known beforehand.
                if (want[3] != 255) continue;
                const uint8_t* got = Pixel(frame, left + x, top + y);
                ++compared;
                // The packer's picture is in red, green, blue order and the frame in blue, green,
                // red, hence the crossed indices.
                if (got[2] != want[0] || got[1] != want[1] || got[0] != want[2])
                    return ::testing::AssertionFailure() << "pixel " << x << "," << y << " of the picture at "
                                                         << left + x << "," << top + y;
            }
        if (compared == 0) return ::testing::AssertionFailure() << "the picture has no opaque pixel";
        return ::testing::AssertionSuccess();
    }
    // A sprite's or background's frames as the packer draws them from the game's manifest.
    static std::vector<packer::Image> Picture(const std::string& name) {
        packer::Manifest manifest;
        std::string error;
        std::vector<packer::Image> images;
        EXPECT_TRUE(ParseGameManifest(manifest, error)) << error;
        for (const packer::ManifestAsset& asset : manifest.assets) {
            if (asset.name != name) continue;
            // Gives the manifest's text for a key or the fallback, so that an asset without frames
            // or scale counts as one frame at scale 1.
            auto field = [&](const char* key, const char* otherwise) {
                auto found = asset.fields.find(key);
                return found == asset.fields.end() ? std::string(otherwise) : found->second;
            };
            packer::PictureRequest request{
                field("gen", ""), 0, 0, std::stoi(field("frames", "1")), std::stoi(field("scale", "1")),
                asset.folder};
            // The request borrows the local manifest, which therefore has to live until
            // GeneratePicture has returned.
            request.manifest = &manifest;
            // The field is written as width, x, height: "96x80" would put 96 and 80 over the two
            // zeros given above.
            sscanf(field("size", "").c_str(), "%dx%d", &request.width, &request.height);
            EXPECT_TRUE(packer::GeneratePicture(request, images, error)) << error;
        }
        EXPECT_FALSE(images.empty()) << name;
        return images;
    }
    // Steps until the condition holds, at most `limit` steps; the steps taken.
    int StepsUntil(const std::function<bool()>& condition, int limit) {
        // The condition is tested after each step and not before the first, so the least answer is
        // 1. A failed step and a spent limit both give -1. Callers that have already run one step
        // of the span add 1 to the answer.
        for (int steps = 1; steps <= limit; ++steps) {
            if (!Step()) return -1;
            if (condition()) return steps;
        }
        return -1;
    }

    GameSession game;
    TempFolder folder;
    // This has to agree with the session's own count, because captured files are named by it;
    // moving the game on other than through Step would put the two out of line.
    int64_t frames = 1;
};

TEST_F(Controller, StartUpLeavesTheNewGameStateAndTheThreeForms) {
    EXPECT_EQ(Number(global::exp_max), 1000);
    EXPECT_EQ(Number(global::hp), 2);
    EXPECT_EQ(Number(global::max_hp), 2);
    EXPECT_EQ(Number(global::live_count), 5);
    EXPECT_EQ(Number(global::level), 1);
    EXPECT_EQ(Number(global::song), -1);
    EXPECT_EQ(Number(global::show_hud), 0);
    EXPECT_EQ(Numbers(Global(global::switch_enabled)), (std::vector<double>{0, 0, 0, 0}));
    // The forms sit in one array in the order basic, fire, ice, and each form is an array itself:
    // the checks below read the name at 0, the palette at 1 and the jump handler at 4.
    vel::Value forms = Global(global::power_up);
    vel::Value basic = forms[0], fire = forms[1], ice = forms[2];
    EXPECT_TRUE(Same(Global(global::current_power_up), basic));
    EXPECT_FALSE(Same(Global(global::current_power_up), fire));
    // The kind is asserted first so that Text is not read from a value that is no string.
    ASSERT_EQ(vel::Value(fire[0]).Kind(), VALUE_STRING);
    EXPECT_STREQ(vel::Value(fire[0]).Text(), "Fire Brisella");
    EXPECT_EQ(vel::Value(ice[1]).Real(), game_assets::spr_palette_ice);
    EXPECT_EQ(vel::Value(basic[4]).Real(), game_assets::base_crown_handle_jump);

    vel::Value sprites = Global(global::brisella_sprite);
    // Asserting the length first makes the indices up to 15 used below valid.
    ASSERT_EQ(Numbers(sprites).size(), 16u);
    EXPECT_EQ(Call("sprite_get_width", sprites[14]), 98);
    EXPECT_EQ(Call("sprite_get_height", sprites[14]), 80);
    EXPECT_EQ(Call("sprite_get_number", sprites[14]), 1);
    EXPECT_EQ(Call("sprite_get_number", sprites[15]), 8);
    EXPECT_EQ(Call("sprite_get_number", sprites[0]), 10);
    EXPECT_EQ(Call("sprite_get_xoffset", sprites[15]), 48);
    EXPECT_EQ(Call("sprite_get_yoffset", sprites[15]), 80);
    EXPECT_EQ(Call("surface_get_width", Global(global::brisella_surface)), 96);
    EXPECT_EQ(Call("surface_get_height", Global(global::brisella_surface)), 80);
    // The self-check object the controller made.
    EXPECT_EQ(Call("instance_number", game_assets::obj_tester), 1);
}

// The switch does not ask whether the form is already the current one: each run makes another
// transformation object. No step runs in between, so both are still there to be counted.
TEST_F(Controller, SwitchingAFormTwiceRunsItTwice) {
    vel::Value ice = vel::Value(Global(global::power_up)[2]);
    game.Run(vel_Script_powerup_switch, ice);
    game.Run(vel_Script_powerup_switch, ice);
    EXPECT_TRUE(Same(Global(global::current_power_up), Global(global::power_up)[2]));
    EXPECT_EQ(Call("instance_number", game_assets::obj_brisella_transformation), 2);
    // The arguments land in the new array in their own order, so the name is at 0 and the fourth
    // argument, 3, is at index 3.
    vel::Value made = game.Run(vel_Script_powerup_create, "Name", 1, 2, 3);
    EXPECT_EQ(vel::Value(made[3]).Real(), 3);
    EXPECT_STREQ(vel::Value(made[0]).Text(), "Name");
}

TEST_F(Controller, ACourseShowsTheHudWithOneMushroomPerHitPoint) {
    Enter(game_assets::rm_course1);
    EXPECT_EQ(Number(global::show_hud), 1);
    // Set after entering, since the start of a course refills her health, as the last check of
    // this test shows. With 1 of 2 points the first mushroom, at x 40, is the full picture and the
    // second, 52 pixels on at x 92, the empty one.
    vel::Global(global::hp) = 1;
    const Image frame = NextFrame();
    const std::vector<packer::Image> mushroom = Picture("spr_mushroom_hud");
    EXPECT_TRUE(OpaquePixelsAt(frame, mushroom[0], 40, 50)) << "full";
    EXPECT_TRUE(OpaquePixelsAt(frame, mushroom[1], 92, 50)) << "empty";
    Enter(game_assets::rm_course2);
    EXPECT_EQ(Number(global::hp), 2);
}

TEST_F(Controller, MenuRoomsShowNoHud) {
    // She still has both of her 2 hit points here, so a HUD would show the full picture at both
    // places, and looking for that one picture is enough.
    const std::vector<packer::Image> mushroom = Picture("spr_mushroom_hud");
    for (int32_t room : {game_assets::rm_show_course, game_assets::rm_menu}) {
        Enter(room);
        EXPECT_EQ(Number(global::show_hud), 0) << room;
        const Image frame = NextFrame();
        EXPECT_FALSE(OpaquePixelsAt(frame, mushroom[0], 40, 50)) << room;
        EXPECT_FALSE(OpaquePixelsAt(frame, mushroom[0], 92, 50)) << room;
    }
}

// After a game over a room's start leaves the HUD flag as it was, yet still clears the death and refills
// her health, so the next game's first course is no death at once.
TEST_F(Controller, AfterAGameOverARoomKeepsTheHudFlagButClearsTheDeathAndRefillsHealth) {
    vel::Global(global::game_over) = 1;
    vel::Global(global::show_hud) = 0;
    // A maximum of 3 differs from both the current 1 and the start-up value 2, so the 3 expected
    // below can come from nothing but a refill to the maximum.
    vel::Global(global::max_hp) = 3;
    vel::Global(global::hp) = 1;
    vel::Self(TheController(), slot::brisella_died) = 1;
    Enter(game_assets::rm_yellow_palace);
    EXPECT_EQ(Number(global::show_hud), 0);
    EXPECT_EQ(Mine(slot::brisella_died).Real(), 0);
    EXPECT_EQ(Number(global::hp), 3);
}

TEST_F(Controller, CourseTwoTilesItsCaveOverTheFartherOne) {
    Enter(game_assets::rm_course2);
    const Image frame = NextFrame();
    const packer::Image cave = Picture("bg_cave_0")[0];
    // Just under the cavern's ceiling, where the near layer's stalactites hang and no instance or tile lies.
    constexpr int kBandTop = 192;
    // The strip holds rows 192 to 223 over 512 columns and is looked for at the same place in the
    // frame. Where the near picture is not opaque, the comparison passes over it, so the farther
    // cave may show through.
    packer::Image band(512, 32);
    for (int y = 0; y < band.height; ++y)
        for (int x = 0; x < band.width; ++x)
            std::copy_n(cave.At(x, kBandTop + y), 4, band.At(x, y));
    EXPECT_TRUE(OpaquePixelsAt(frame, band, 0, kBandTop));
}

TEST_F(Controller, CourseFourAnimatesItsBackdropFrames) {
    Enter(game_assets::rm_course4);
    // The room's own first background is hidden; what moves is the controller's list of eight
    // frames, with bg_current as the index into it.
    EXPECT_EQ(vel::Value(vel::Builtin(TheController(), var::background_visible)[0]).Real(), 0);
    EXPECT_EQ(Numbers(Mine(slot::bg)),
              (std::vector<double>{game_assets::bg_c4_0, game_assets::bg_c4_1, game_assets::bg_c4_2,
                                   game_assets::bg_c4_3, game_assets::bg_c4_4, game_assets::bg_c4_5,
                                   game_assets::bg_c4_6, game_assets::bg_c4_7}));
    // Steps of the room: the room has started, none has run yet.
    std::vector<std::pair<int, double>> changes;
    double shown = Mine(slot::bg_current).Real();
    EXPECT_EQ(shown, 0);
    for (int step = 1; step <= 80 && Step(); ++step) {
        const double now = Mine(slot::bg_current).Real();
        // Each change is kept as the step and the new index. The first comes in step 17 and the
        // rest 8 steps apart: index 7 in step 17 + 6 * 8 = 65, then back to 0 in step 73. The next
        // would be in step 81, just past the loop.
        if (now != shown) changes.push_back({step, now});
        shown = now;
    }
    ASSERT_GE(changes.size(), 8u);
    EXPECT_EQ(changes[0], (std::pair<int, double>{17, 1}));
    EXPECT_EQ(changes[1], (std::pair<int, double>{25, 2}));
    EXPECT_EQ(changes[2], (std::pair<int, double>{33, 3}));
    EXPECT_EQ(changes[6], (std::pair<int, double>{65, 7}));
    EXPECT_EQ(changes[7], (std::pair<int, double>{73, 0}));
    // Outside the course the alarm ends.
    Enter(game_assets::rm_course2);
    // Sixteen steps are two of the 8-step periods, time enough for an alarm still pending from
    // course four to run out. The -1 means that it was not set again.
    ASSERT_TRUE(Step(16));
    EXPECT_EQ(vel::Value(vel::Builtin(TheController(), var::alarm)[0]).Real(), -1);
}

// The alarm phase lowers alarms 0 to 11 in turn, so alarm 3, set by alarm 2, and alarm 4, set by alarm 3,
// are lowered in the step that set them: the hold after the first dimming step ends with step 240.
TEST_F(Controller, CourseFiveDimsHoldsAndBrightensItsLight) {
    Enter(game_assets::rm_course5);
    auto light = [this] { return Mine(slot::light_alpha).Real(); };
    EXPECT_EQ(light(), 0);
    ASSERT_TRUE(Step());
    EXPECT_NEAR(light(), -0.001, 1e-12) << "after the first step";
    // The hold leaves the value untouched, so an exact comparison can tell when it ends. The added
    // 1 is the dimming step already run above.
    EXPECT_EQ(1 + StepsUntil([&] { return light() != -0.001; }, 400), 240) << "the first rise";
    EXPECT_NEAR(light(), 0.0, 1e-12);
    // The light climbs by 0.001 a step. From -0.001 to 0.85 that is 851 rises, the first of them
    // being the one just seen, hence the added 1. The small tolerance is there because the sum of
    // so many additions may end a hair under 0.85.
    const int rises = 1 + StepsUntil([&] { return light() >= 0.85 - 1e-9; }, 1000);
    EXPECT_EQ(rises, 851);
    const double top = light();
    EXPECT_EQ(StepsUntil([&] { return light() != top; }, 400), 301) << "held 300 steps, then falling";
    EXPECT_NEAR(light(), top - 0.001, 1e-12);
}

// The drawing built-ins called while it is in scope, each by its name and first argument (the background
// or sprite drawn); the calls still draw.
class DrawingCalls {
  public:
    // Swap is a toggle: run once it puts the recorders in, run again it puts the kept codes back.
    // Two objects alive at once would therefore undo each other, and copying is forbidden for the
    // same reason.
    DrawingCalls() { Swap<0>(); }
    ~DrawingCalls() { Swap<0>(); }
    DrawingCalls(const DrawingCalls&) = delete;
    DrawingCalls& operator=(const DrawingCalls&) = delete;

    // Static because the recorders are plain function pointers with no object to write to. It is
    // not emptied by the constructor, so the user clears it before recording.
    static inline std::vector<std::pair<std::string, int32_t>> calls;

  private:
    // A name's index is also the template argument of its recorder and its place in kept, so a
    // name added here is picked up by all three.
    static constexpr const char* kNames[] = {"draw_background",           "draw_background_ext",
                                             "draw_background_part",      "draw_background_part_ext",
                                             "draw_background_stretched", "draw_background_tiled",
                                             "draw_background_tiled_ext", "draw_sprite",
                                             "draw_sprite_ext",           "draw_sprite_part",
                                             "draw_sprite_tiled",         "draw_sprite_tiled_ext"};
    static constexpr int kCount = int(std::size(kNames));
    static inline BuiltinFunctionCode kept[kCount] = {};

    template <int N>
    static void Recorded(ScriptValue* result, CInstance* self, CInstance* other, int32_t argc,
                         ScriptValue* args) {
        // A call without arguments is recorded with -1 in place of the picture.
        calls.push_back({kNames[N], argc > 0 ? GivenInt32(args, argc, 0) : -1});
        kept[N](result, self, other, argc, args);
    }
    // Puts the recorders in place, or the kept codes back.
    template <int N> void Swap() {
        // This ends the recursion: the instance for N equal to kCount has an empty body and so
        // does not read past the names.
        if constexpr (N < kCount) {
            int32_t id = -1;
            ASSERT_TRUE(BuiltinFunction_Find(kNames[N], &id)) << kNames[N];
            BuiltinFunctionCode& code = BuiltinFunctions[id].code;
            const BuiltinFunctionCode recorder = &Recorded<N>;
            if (code == recorder) {
                code = kept[N];
            } else {
                kept[N] = code;
                code = recorder;
            }
            Swap<N + 1>();
        }
    }
};

// Over the hills, in the caves under them and at the shaft up the cliff the backdrop is the course's
// three layers and nothing more: the caves' rock is the room's own.
TEST_F(Controller, CourseFiveDrawsOnlyItsThreeBackdropLayersWhereverTheViewIs) {
    Enter(game_assets::rm_course5);
    const std::vector<std::pair<std::string, int32_t>> layers = {
        {"draw_background_tiled", game_assets::bg_c5_2},
        {"draw_background_tiled_ext", game_assets::bg_c5_1},
        {"draw_background_tiled", game_assets::bg_c5_0}};
    const struct {
        const char* where;
        double x, y;
    } views[] = {{"the hills", 6400, 200}, {"the caves", 7000, 1200}, {"the shaft", 9400, 300}};
    for (const auto& view : views) {
        SCOPED_TRACE(view.where);
        // No step runs between moving the view and drawing, so the game cannot move the view back
        // first.
        vel::Builtin(TheController(), var::view_xview)[0] = view.x;
        vel::Builtin(TheController(), var::view_yview)[0] = view.y;
        // The list still holds the calls of the view before.
        DrawingCalls::calls.clear();
        {
            // The inner block ends the recording before the comparison. Comparing whole lists
            // checks the order of the layers as well as that no other recorded call was made.
            DrawingCalls drawing;
            vel_Object_obj_controller_Draw_72(TheController(), TheController());
        }
        EXPECT_EQ(DrawingCalls::calls, layers);
    }
}

TEST_F(Controller, LockedControlsPollNoDevice) {
    // The key stays down for all six frames. While the controls are locked the action reads as
    // off, and it reads as on from the first frame after unlocking, without a new press.
    Win32Input_KeyDown(88, false); // X
    for (int locked : {1, 0}) {
        vel::Global(global::lock_controls) = locked;
        for (int frame = 0; frame < 3; ++frame) {
            ASSERT_TRUE(Step());
            EXPECT_EQ(bool(game.Run(vel_Script_input_check, 4)), locked == 0) << locked << " " << frame;
        }
    }
    Win32Input_KeyUp(88);
}

TEST_F(Controller, KeysOfTheActionTable) {
    // The keys are Windows virtual-key codes, in which a letter is its ASCII capital, so 87 is W.
    // Some actions have two keys: 87 and 38 both give action 0.
    struct Case {
        uint32_t key;
        int action;
    } cases[] = {{13, 7}, {87, 0}, {38, 0}, {83, 1}, {65, 2}, {68, 3},
                 {75, 4}, {67, 5}, {76, 5}, {90, 6}, {74, 6}};
    for (const Case& c : cases) {
        Win32Input_KeyDown(c.key, false);
        // A key is seen when a step polls it, so a step follows the press here and another follows
        // the release, or the old key could still be on in the next case.
        ASSERT_TRUE(Step());
        for (int action = 0; action < 8; ++action)
            EXPECT_EQ(bool(game.Run(vel_Script_input_check, action)), action == c.action)
                << c.key << " " << action;
        Win32Input_KeyUp(c.key);
        ASSERT_TRUE(Step());
    }
}

TEST_F(Controller, TheFirstPadFoundIsTakenALaterOneOnlyWhenThePlayerSaysSo) {
    auto discovered = [](int pad) {
        // Each entry of the map is a key, a number and a text. The null text goes with the entry
        // whose value is the number, pad_index.
        Async_PostMapEvent(CreateDsMap(2, "event_type", 0.0, "gamepad discovered", "pad_index", double(pad),
                                       static_cast<const char*>(nullptr)),
                           EV_SYSTEM_EVENT);
    };
    EXPECT_EQ(Mine(slot::gamepad_device).Real(), -1);
    // Lines printed during start-up are dropped, since the checks below compare the whole list.
    game.TakeDebugLines();
    discovered(0);
    ASSERT_TRUE(Step());
    EXPECT_EQ(Mine(slot::gamepad_device).Real(), 0);
    EXPECT_EQ(game.TakeDebugLines(), std::vector<std::string>{}) << "no question";
    // A pad is already held, so this time the controller asks. The question ends in a cancel here,
    // and pad 0 stays.
    discovered(1);
    ASSERT_TRUE(Step());
    EXPECT_EQ(Mine(slot::gamepad_device).Real(), 0);
    EXPECT_EQ(
        game.TakeDebugLines(),
        (std::vector<std::string>{"A new gamepad in slot 1 has been found.##Would you like to swap to it?",
                                  "Finished dialog - IDCANCEL"}));
    // Another notice changes nothing.
    Async_PostMapEvent(CreateDsMap(2, "event_type", 0.0, "gamepad lost", "pad_index", 0.0,
                                   static_cast<const char*>(nullptr)),
                       EV_SYSTEM_EVENT);
    ASSERT_TRUE(Step());
    // The pad reported lost is the very one in use, and the controller still keeps its number.
    EXPECT_EQ(Mine(slot::gamepad_device).Real(), 0);
}

} // namespace
