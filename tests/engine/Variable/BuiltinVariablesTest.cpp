/*
 * Drives the built-in variables by name through the direct get and set calls, and checks the
 * values that come back, the state behind them and the errors raised. Id turns a name into its
 * table index; Read and Write hand that index, an optional array index and an instance to the
 * access functions. The fixture loads a game, resets the game globals and places one instance as
 * self. Much of the state behind the variables is global, such as the argument block, the last
 * error and the clock, so it has to be put back after use, in TearDown or in the test itself.
 */
#include "tests/support/FixtureGame.h"
#include "tests/support/RuntimeErrorCapture.h"

#include "IO/IO_Main.h"
#include "Base/LoadSave.h"
#include "Object/Instance.h"
#include "Run/FrameMarkers.h"
#include "Run/Run_Command.h"
#include "Run/Run_Main.h"
#include "Run/Run_Step.h"
#include "Base/Console.h"
#include "Base/ErrorReport.h"
#include "Script/Script_Main.h"
#include "Support/Support_Various.h"
#include "Variable/Variable_Access.h"
#include "Variable/Variable_BuiltIn.h"
#include "Variable/Variable_Global.h"

#include <gtest/gtest.h>
#include <string>

namespace {

using namespace fixture_game;

// An unknown name is reported here, with the name in the message, but the negative id is still
// returned and the test goes on.
int32_t Id(const char* name) {
    const int32_t id = Variable_BuiltIn_Find(name);
    EXPECT_GE(id, 0) << name;
    return id;
}

// A refused read fails the test at this point, so callers can use the result without a check of
// their own.
vel::Value Read(CInstance* self, const char* name, int32_t index = ARRAY_INDEX_NONE) {
    vel::Value result;
    EXPECT_TRUE(Variable_GetValue_Direct(self, Id(name), index, &result)) << name;
    return result;
}

// The outcome is returned and not checked, because several tests expect a write to be refused. The
// value is taken by copy, so the caller's own record is not the one handed on.
bool Write(CInstance* self, const char* name, vel::Value value, int32_t index = ARRAY_INDEX_NONE) {
    return Variable_SetValue_Direct(self, Id(name), index, &value);
}

struct BuiltIns : testing::Test {
    // The load must succeed before an instance can be placed. If it fails, ASSERT_TRUE leaves
    // SetUp, self stays null and the test body is not run.
    void SetUp() override {
        ASSERT_TRUE(game.Load()) << game.bindingMessage;
        GameGlobals_Reset();
        self = game.Place(obj::fx_other);
    }
    // These lists, flags and texts live outside the fixture, so a fatal error raised on purpose or
    // a room change asked for by one test would otherwise still be in force in the next.
    void TearDown() override {
        Run_DepthChangeList.Free();
        GameGlobals_Free();
        ErrorReport_ClearAborting();
        ErrorLast.clear();
        ErrorOccurred = false;
        PendingRoomChange = -1;
    }
    FixtureGame game;
    RuntimeErrorCapture errors;
    CInstance* self = nullptr;
};

TEST_F(BuiltIns, IdsFollowTheRegistrationOrder) {
    const struct {
        const char* name;
        int32_t id;
    } ids[] = {
        {"x", 0},
        {"y", 1},
        {"alarm", 15},
        {"iap_data", 53},
        {"phy_rotation", 54},
        {"display_aa", 82},
        {"layer", 85},
        {"argument_relative", 86},
        {"argument0", 88},
        {"room", 109},
        {"room_speed", 130},
        {"background_visible", 136},
        {"view_enabled", 151},
        {"mouse_x", 170},
        {"error_last", 201},
        {"os_type", 204},
        {"browser_height", 209},
    };
    // Fixed numbers are compared on purpose: inserting or moving a variable shifts the ids of
    // those after it, and this list shows where the shift begins.
    for (const auto& entry : ids)
        EXPECT_EQ(Variable_BuiltIn_Find(entry.name), entry.id) << entry.name;
    // The split falls between layer at 85 and argument_relative at 86. The count of 210 makes
    // browser_height, at 209, the last id.
    EXPECT_EQ(BuiltinVariableFirstGlobal, 86);
    EXPECT_EQ(BuiltinVariableCount, 210);
}

TEST_F(BuiltIns, WhichCanBeSet) {
    EXPECT_TRUE(BuiltinVariables[Id("room_width")].canSet);
    EXPECT_TRUE(BuiltinVariables[Id("room_height")].canSet);
    Script_ArgumentCount = 0;
    for (const char* name : {"async_load", "argument_count"}) {
        EXPECT_FALSE(BuiltinVariables[Id(name)].canSet) << name;
        // The value is read before the attempt, so the test shows both that the write is refused
        // and that it has no effect.
        vel::Value before = Read(self, name);
        EXPECT_FALSE(Write(self, name, 7)) << name;
        EXPECT_EQ(Read(self, name).Real(), before.Real()) << name;
    }
}

TEST_F(BuiltIns, APassStartsFromTheGameGlobalsAndARestartResetsSomeAgain) {
    // The last column tells the two resets apart. Run_Restart puts score, lives and cursor_sprite
    // back to their start values but leaves health at the written 40 and show_score at 0.
    // GameGlobals_Reset then restores all five, so health is 100 again.
    const struct {
        const char* name;
        double start;
        double written;
        double afterRestart;
    } cases[] = {
        {"score", 0, 50, 0},     {"lives", -1, 3, -1},         {"health", 100, 40, 40},
        {"show_score", 1, 0, 0}, {"cursor_sprite", -1, 2, -1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Read(self, c.name).Real(), c.start) << c.name;
        EXPECT_TRUE(Write(self, c.name, c.written)) << c.name;
    }
    EXPECT_STREQ(Read(self, "caption_health").Text(), "Health: ");
    Run_Restart(); // game_restart
    for (const auto& c : cases)
        EXPECT_EQ(Read(self, c.name).Real(), c.afterRestart) << c.name;
    GameGlobals_Reset();
    for (const auto& c : cases)
        EXPECT_EQ(Read(self, c.name).Real(), c.start) << c.name;
}

TEST_F(BuiltIns, WrittenValuesReadBackConverted) {
    // Numbers are rounded before they are stored, with halves going to the even neighbour: a score
    // of 2.5 becomes 2 and 3.5 becomes 4. For visible and solid a rounded value other than 0 means
    // true, so -1 reads as 1, while timeline_running takes -1 as false. Direction wraps, -90
    // giving 270, and path_position is capped, 1.5 giving 1.
    const struct {
        const char* name;
        int32_t index;
        double written;
        double read;
    } cases[] = {
        {"visible", ARRAY_INDEX_NONE, -1, 1},
        {"visible", ARRAY_INDEX_NONE, 0.4, 0},
        {"visible", ARRAY_INDEX_NONE, 0.6, 1},
        {"solid", ARRAY_INDEX_NONE, -0.6, 1},
        {"timeline_running", ARRAY_INDEX_NONE, 0.6, 1},
        {"timeline_running", ARRAY_INDEX_NONE, 0.4, 0},
        {"timeline_running", ARRAY_INDEX_NONE, -1, 0},
        {"score", ARRAY_INDEX_NONE, 2.5, 2},
        {"score", ARRAY_INDEX_NONE, 3.5, 4},
        {"image_blend", ARRAY_INDEX_NONE, 0x0000FF, 0x0000FF},
        {"alarm", 3, 4.5, 4},
        {"direction", ARRAY_INDEX_NONE, -90, 270},
        {"path_position", ARRAY_INDEX_NONE, 1.5, 1},
        {"show_lives", ARRAY_INDEX_NONE, 0.6, 1},
    };
    for (const auto& c : cases) {
        EXPECT_TRUE(Write(self, c.name, c.written, c.index)) << c.name << " " << c.written;
        EXPECT_EQ(Read(self, c.name, c.index).Real(), c.read) << c.name << " " << c.written;
    }
    // The instance keeps blue in the low byte.
    EXPECT_EQ(self->imageBlend, 0xFF0000u);
}

TEST_F(BuiltIns, MotionVariablesKeepEachOtherInStep) {
    // The y axis points down, so direction 90 at speed 2 gives a vspeed of -2. The hspeed must be
    // exactly 0, although a floating-point cosine of 90 degrees is not quite. Setting hspeed to -2
    // then makes the motion (-2, -2), which is direction 135 at a speed of 2 times the square root
    // of 2, about 2.828.
    EXPECT_TRUE(Write(self, "direction", 90));
    EXPECT_TRUE(Write(self, "speed", 2));
    EXPECT_EQ(Read(self, "hspeed").Real(), 0);
    EXPECT_EQ(Read(self, "vspeed").Real(), -2);
    EXPECT_TRUE(Write(self, "hspeed", -2));
    EXPECT_EQ(Read(self, "direction").Real(), 135);
    EXPECT_FLOAT_EQ(static_cast<float>(Read(self, "speed").Real()), 2.8284271f);
    EXPECT_TRUE(Write(self, "direction", 720));
    EXPECT_EQ(Read(self, "direction").Real(), 0);
}

TEST_F(BuiltIns, AlarmIndicesOutsideTheTwelveMeanAlarm0) {
    // Index 12 is the first one past the end. It is redirected for writes and reads alike, so
    // alarm[0] is overwritten by such a write.
    EXPECT_TRUE(Write(self, "alarm", 7, 12));
    EXPECT_EQ(self->alarm[0], 7);
    self->alarm[0] = 9;
    EXPECT_EQ(Read(self, "alarm", 12).Real(), 9);
    EXPECT_EQ(Read(self, "alarm", -1).Real(), 9);
}

TEST_F(BuiltIns, ImageSingleSwitchesTheAnimation) {
    // -1 stands for a running animation. Writing 3 shows that frame and sets the image speed to 0;
    // writing -1 sets the speed to 1 again but keeps the frame at 3.
    EXPECT_EQ(Read(self, "image_single").Real(), -1);
    EXPECT_TRUE(Write(self, "image_single", 3));
    EXPECT_EQ(Read(self, "image_single").Real(), 3);
    EXPECT_EQ(self->imageSpeed, 0);
    EXPECT_TRUE(Write(self, "image_single", -1));
    EXPECT_EQ(self->imageSpeed, 1);
    EXPECT_EQ(self->imageIndex, 3);
}

TEST_F(BuiltIns, SpriteMeasuresWithoutASpriteAreZero) {
    for (const char* name : {"sprite_width", "sprite_height", "sprite_xoffset", "sprite_yoffset"})
        EXPECT_EQ(Read(self, name).Real(), 0) << name;
}

TEST_F(BuiltIns, OnlyADifferentDepthIsListedForTheDepthChange) {
    // Writing the depth the instance already has adds no entry. The two writes that follow leave a
    // single entry between them, so an instance is not listed twice.
    EXPECT_TRUE(Write(self, "depth", self->depth));
    EXPECT_EQ(Run_DepthChangeList.count, 0);
    EXPECT_TRUE(Write(self, "depth", self->depth - 5));
    EXPECT_TRUE(Write(self, "depth", self->depth - 5));
    EXPECT_EQ(Run_DepthChangeList.count, 1);
}

TEST_F(BuiltIns, MovingMarksTheBoxAndTheBoxIsRecomputedBeforeItIsRead) {
    // Computing the box first clears the mark, so the one found after the write was set by the
    // write. Reading bbox_left then recomputes the box and clears the mark again, which turns 12.7
    // into 12.
    self->Compute_BoundingBox();
    EXPECT_TRUE(Write(self, "x", 12.7));
    EXPECT_TRUE(self->bboxDirty);
    // Without a sprite the box is the position, truncated.
    EXPECT_EQ(Read(self, "bbox_left").Real(), 12);
    EXPECT_FALSE(self->bboxDirty);
}

TEST_F(BuiltIns, LivesAndHealthRaiseTheirEventsOncePerCrossing) {
    // A second instance is placed so that the counters show the event reaching both of them: one
    // crossing adds 2.
    game.Place(obj::fx_other);
    // An event is due when the value goes from above zero to zero or below. Lives 1 to 0 and
    // health 5 to 0 count; 0 to -1 does not, as it was at zero already, and neither does health
    // 0.5 to 0.25, which stays above.
    const struct {
        const char* name;
        double from, to;
        vel::Slot counter;
        double events; // for both instances
    } cases[] = {
        {"lives", 1, 0, global::no_lives, 2},    {"lives", 0, -1, global::no_lives, 0},
        {"lives", 5, 2, global::no_lives, 0},    {"health", 5, 0, global::no_health, 2},
        {"health", 0, -3, global::no_health, 0}, {"health", 0.5, 0.25, global::no_health, 0},
    };
    for (const auto& c : cases) {
        EXPECT_TRUE(Write(self, c.name, c.from));
        // Zeroed after the starting value is written, since that write can itself cross zero and
        // raise the event.
        vel::Global(c.counter) = 0;
        EXPECT_TRUE(Write(self, c.name, c.to));
        EXPECT_EQ(vel::Global(c.counter).Real(), c.events) << c.name << " " << c.from << " -> " << c.to;
    }
}

TEST_F(BuiltIns, TransitionKindStaysZeroWithAMessage) {
    testing::internal::CaptureStdout();
    // The write reports success even though the value is not kept, so the printed message is the
    // one sign the caller gets.
    EXPECT_TRUE(Write(self, "transition_kind", 3));
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_NE(printed.find("BUG: Room transitions don't function well - setting to 0 - look at "
                           "Variable_BuiltIn SV_TransitionKind() .\n"),
              std::string::npos);
    EXPECT_EQ(Read(self, "transition_kind").Real(), 0);
}

// The arguments a script was called with, as Script_Perform hands them over.
struct CalledWithTwo {
    // The block belongs to this object while the script state merely points at it, so the object
    // must stay alive for as long as arguments are read or written.
    CalledWithTwo() {
        ValueSetReal(&block[0], 10);
        ValueMakeString(&block[1], "two");
        Script_ArgumentBlock = block;
        Script_ArgumentCount = 2;
    }
    // The second value holds a string, so the values are freed before the pointer to them is
    // dropped. A pointer left set would refer to a destroyed array.
    ~CalledWithTwo() {
        ValueFree(&block[0]);
        ValueFree(&block[1]);
        Script_ArgumentBlock = nullptr;
        Script_ArgumentCount = 0;
    }
    ScriptValue block[2];
};

TEST_F(BuiltIns, ArgumentsOfAScriptCalledWithTwo) {
    CalledWithTwo call;
    EXPECT_EQ(Read(self, "argument_count").Real(), 2);
    EXPECT_EQ(Read(self, "argument0").Real(), 10);
    EXPECT_STREQ(Read(self, "argument", 1).Text(), "two");
    // The two forms differ past the given count. The name argument2 gives undefined, while
    // argument with index 2 also gives undefined but records an error and starts aborting. The
    // named form is checked first because the other one fills ErrorLast.
    EXPECT_EQ(Read(self, "argument2").Kind(), VALUE_UNDEFINED);
    EXPECT_EQ(ErrorLast, "");
    EXPECT_EQ(Read(self, "argument", 2).Kind(), VALUE_UNDEFINED);
    EXPECT_NE(ErrorLast.find("illegal access of argument, argument is not provided to script"),
              std::string::npos);
    EXPECT_TRUE(ErrorAborting); // fatal
}

TEST_F(BuiltIns, ArgumentWritesStayInsideTheCallersBlock) {
    CalledWithTwo call;
    EXPECT_TRUE(Write(self, "argument1", 5));
    EXPECT_EQ(call.block[1].real, 5);
    EXPECT_TRUE(Write(self, "argument", 6, 0));
    EXPECT_EQ(call.block[0].real, 6);
    // These are valid argument numbers, but the caller gave just two values. They are refused and
    // not redirected to argument 0, for the block has no third entry to write to.
    EXPECT_FALSE(Write(self, "argument2", 1));
    EXPECT_FALSE(Write(self, "argument5", 1));
    EXPECT_FALSE(Write(self, "argument", 1, 2));
    // Any index outside the sixteen means argument 0.
    EXPECT_TRUE(Write(self, "argument", 8, 40));
    EXPECT_EQ(call.block[0].real, 8);
}

TEST_F(BuiltIns, CaptionsAndTheLastErrorTakeOnlyStrings) {
    for (const char* name : {"caption_score", "caption_lives", "caption_health", "error_last"}) {
        // The number offered next is refused and the text from this write stays in place.
        vel::Value text = "Points: ";
        EXPECT_TRUE(Write(self, name, text)) << name;
        EXPECT_FALSE(Write(self, name, 12)) << name;
        EXPECT_STREQ(Read(self, name).Text(), "Points: ") << name;
    }
    // The caption shares the written record.
    vel::Value shared = "Lives: ";
    EXPECT_TRUE(Write(self, "caption_lives", shared));
    // One reference is held by the local value and one by the caption; the copy passed to Write
    // has already been released. Resetting the globals drops the caption's share, which brings the
    // count back to 1.
    EXPECT_EQ(shared.str->references, 2);
    GameGlobals_Reset();
    EXPECT_EQ(shared.str->references, 1);
    EXPECT_STREQ(Read(self, "caption_lives").Text(), "");
}

TEST_F(BuiltIns, ErrorOccurredReadsAnyKindAsANumber) {
    vel::Value one;
    // Built by hand, because a plain number turns into a real and this case needs the int32 kind.
    // The wide field is cleared first so that no stray bytes remain beside the 32-bit one.
    one.i64 = 0;
    one.i32 = 1;
    one.kind = VALUE_INT32;
    EXPECT_TRUE(Write(self, "error_occurred", one));
    EXPECT_EQ(Read(self, "error_occurred").Real(), 1);
    EXPECT_TRUE(Write(self, "error_occurred", 0.4));
    EXPECT_EQ(Read(self, "error_occurred").Real(), 0);
}

TEST_F(BuiltIns, PhysicsWithoutAWorldOrBody) {
    // Reads without physics give undefined and add no error text. The writes are refused for
    // different reasons: the position complains that the room has no physics, the rotation that
    // the object has none.
    EXPECT_EQ(Read(self, "phy_position_x").Kind(), VALUE_UNDEFINED);
    EXPECT_EQ(Read(self, "phy_mass").Kind(), VALUE_UNDEFINED);
    EXPECT_EQ(errors.Text(), "");
    EXPECT_FALSE(Write(self, "phy_position_x", 3));
    EXPECT_EQ(errors.Text(), "Can not set any physics properties as physics has not been in this room.");
    // Emptied so that the next comparison sees the second message alone.
    errors.texts.clear();
    EXPECT_FALSE(Write(self, "phy_rotation", 3));
    EXPECT_EQ(errors.Text(), "Can not set the physics property for object \"obj_fx_other\", as physics "
                             "have not been enabled for this object.");
}

TEST_F(BuiltIns, WorkingDirectoryIsThePackagesFolderNotedOnce) {
    LoadSave_SetWorkingDirectory("");
    Console_EnableStartupLog();
    testing::internal::CaptureStdout();
    // The first call takes effect: the folder is the path up to and including its last slash. The
    // second names another folder, yet the directory stays as it was and the note is not printed
    // again.
    Variable_InitWorkingDirectory("/games/x/data.vmk");
    Variable_InitWorkingDirectory("/elsewhere/data.vmk");
    const std::string printed = testing::internal::GetCapturedStdout();
    Console_DisableStartupLog();
    EXPECT_STREQ(Read(self, "working_directory").Text(), "/games/x/");
    const std::string rule(73, '#');
    EXPECT_EQ(printed, rule + "\n####!!!!$$$$$$ pwd - /games/x/\n" + rule + "\n");
    LoadSave_SetWorkingDirectory("");
    Variable_InitWorkingDirectory("data.vmk");
    EXPECT_STREQ(Read(self, "working_directory").Text(), "");
}

TEST_F(BuiltIns, InputVariablesReachTheInputState) {
    IO_Init();
    // The rows run in order and build on one another. Key code 300 is refused and leaves the 65 of
    // the row before; 70.4 is rounded to 70; a string given to keyboard_lastchar keeps its first
    // character, and the number 5 leaves that character in place. Write reports success in these
    // rows even where the value is ignored.
    const struct {
        const char* name;
        vel::Value written;
        vel::Value read;
    } cases[] = {
        {"keyboard_key", 65, 65},       {"keyboard_key", 300, 65}, // not a key code
        {"keyboard_lastkey", 70.4, 70}, {"keyboard_lastchar", "Zed", "Z"},
        {"keyboard_lastchar", 5, "Z"},  {"keyboard_string", "hello", "hello"},
        {"keyboard_string", 3, ""},     {"mouse_button", 2, 2},
        {"mouse_lastbutton", 3, 3},
    };
    for (const auto& c : cases) {
        EXPECT_TRUE(Write(self, c.name, c.written)) << c.name;
        vel::Value read = Read(self, c.name);
        // A missing text is compared as an empty one, because EXPECT_STREQ treats a null pointer
        // and an empty string as different.
        if (c.read.Kind() == VALUE_STRING)
            EXPECT_STREQ(read.Text() ? read.Text() : "", c.read.Text()) << c.name;
        else
            EXPECT_EQ(read.Real(), c.read.Real()) << c.name;
    }
    IO_Clear();
}

TEST_F(BuiltIns, FoldersEndInASlashAndPointersArePointers) {
    for (const char* name : {"temp_directory", "program_directory"}) {
        const std::string folder = Read(self, name).Text();
        // Stops the test here, since back() must not be called on an empty string.
        ASSERT_FALSE(folder.empty()) << name;
        EXPECT_EQ(folder.back(), '/') << name;
    }
    vel::Value invalid = Read(self, "pointer_invalid");
    EXPECT_EQ(invalid.Kind(), VALUE_PTR);
    EXPECT_EQ(invalid.ptr, reinterpret_cast<void*>(intptr_t{-1}));
    EXPECT_EQ(Read(self, "pointer_null").ptr, nullptr);
    EXPECT_EQ(Read(self, "undefined").Kind(), VALUE_UNDEFINED);
    EXPECT_EQ(Read(self, "font_texture_page_size").Kind(), VALUE_REAL);
    const double month = Read(self, "current_month").Real();
    EXPECT_TRUE(month >= 1 && month <= 12) << month;
}

// The clock is passed as a plain function without any context, so the time it returns has to be a
// global.
int64_t g_now = 0;
int64_t FakeClock() {
    return g_now;
}

TEST_F(BuiltIns, FpsRealIsTheRateTheRootSpanAllows) {
    g_now = 5000;
    Timing_SetClock(FakeClock, nullptr);
    // The frame begins at 5000 and the overlay is drawn at 21000, which makes 16000 microseconds
    // and 1000000 / 16000 = 62.5 frames per second. The marked step of 4000 alone would give 250,
    // so this shows that the whole span is what counts.
    FrameMarkers_BeginFrame();
    FrameMarkers_Begin(0xFFFFFFFF, "Step");
    g_now += 4000;
    FrameMarkers_End();
    g_now += 16000 - 4000;
    FrameMarkers_DrawOverlay();
    EXPECT_DOUBLE_EQ(Read(self, "fps_real").Real(), 62.5);
    // TearDown does not restore the clock, so it is done here; otherwise later tests would go on
    // reading the frozen time.
    Timing_SetClock(nullptr, nullptr);
}

} // namespace

namespace {

TEST_F(BuiltIns, ThePlatformAnswersAsADesktopThatIsNotABrowser) {
    // The real field is compared directly, without conversion through Real(), so these variables
    // must hold their value as a real number.
    const std::pair<const char*, double> cases[] = {{"os_type", 0}, {"os_browser", -1}, {"os_device", -1}};
    for (const auto& [name, value] : cases)
        EXPECT_EQ(Read(self, name).real, value) << name;
}

} // namespace
