// The game's input library run on a controller of the shipped game: set-up, the per-frame refresh with
// keys and a pad on a clock the test sets, and the queries.
#include "IO/Gamepad_Class.h"
#include "IO/IO_Main.h"
#include "Run/Run_Command.h"
#include "Run/Run_Main.h"
#include "Support/Support_Various.h"
#include "tests/support/ControllerInputCalls.h"
#include "tests/support/PlayHarness.h"

#include "game_assets.h"
#include "game_code.h"

#include <gtest/gtest.h>

namespace {

enum Column {
    Pressed,
    Down,
    Released,
    Repeated,
    Long,
    Double,
    PressTime,
    PressSource,
    PulseTime,
    Reported,
    Source,
    Value
};

int64_t g_Milliseconds = 0;
int64_t TestClock() {
    return Timing_StartCount() + g_Milliseconds * 1000;
}
void NoWait(int64_t) {}

class InputLibrary : public testing::Test {
  protected:
    PlayHarness game{{}};
    CInstance* controller = nullptr;

    void SetUp() override {
        ASSERT_TRUE(game.Started());
        g_Milliseconds = 0;
        Timing_SetClock(TestClock, NoWait);
        // The first room places the controller; the queries read the first one there is.
        controller = Command_FindInstance(nullptr, nullptr, game_assets::obj_controller, 0);
        if (!controller) controller = Command_CreateInstance(game_assets::obj_controller, 0, 0);
        ASSERT_NE(controller, nullptr);
        vel::Global(global::lock_controls) = 0; // as the game's start-up leaves it
        Run(vel_Script_input_init);
    }
    void TearDown() override {
        Run_Running = false; // the pass ends as a finished game does, taking its rooms and instances along
        Timing_SetClock(nullptr, nullptr);
        std::fill(std::begin(IOState.keyDown), std::end(IOState.keyDown), 0);
    }

    template <typename... Args> vel::Value Run(vel::ScriptFunction script, const Args&... args) {
        return vel::Run(controller, controller, script, args...);
    }
    vel::Value Cell(int32_t row, int32_t column) {
        return vel::Of(controller->id, slot::input_state)(row, column);
    }
    double Number(int32_t row, int32_t column) { return Cell(row, column).Real(); }

    // One frame at the given time with exactly these keys held.
    void FrameAt(int64_t milliseconds, std::initializer_list<int> keys) {
        g_Milliseconds = milliseconds;
        std::fill(std::begin(IOState.keyDown), std::end(IOState.keyDown), 0);
        for (int key : keys)
            IOState.keyDown[key] = 1;
        ControllerInputCalls(controller);
    }
    // Pad slot 0 connected, its left stick's vertical axis at `up` (XInput's sign: positive up).
    void PadStick(float up) {
        CGamepad* pad = Gamepad_Get(0);
        ASSERT_NE(pad, nullptr);
        pad->connected = true;
        const float buttons[16] = {};
        const float axes[4] = {0.0f, up, 0.0f, 0.0f};
        pad->Update(buttons, axes);
    }
};

TEST_F(InputLibrary, SetUpClearsEveryCellAndTheFirstRefreshMarksNoSource) {
    EXPECT_EQ(vel::Of(controller->id, slot::repeat_delay).Real(), 280);
    EXPECT_EQ(vel::Of(controller->id, slot::long_delay).Real(), 1500);
    EXPECT_EQ(vel::Of(controller->id, slot::double_delay).Real(), 210);
    EXPECT_EQ(vel::Of(controller->id, slot::gamepad_device).Real(), -1);
    for (int32_t row = 0; row < 8; ++row) {
        for (int32_t column = 0; column < 12; ++column) {
            const vel::Value cell = Cell(row, column);
            EXPECT_EQ(ValueKind(&cell), VALUE_REAL) << row << "," << column;
            EXPECT_EQ(cell.real, 0) << row << "," << column;
        }
    }
    Run(vel_Script_input_refresh_begin);
    const vel::Value source = Cell(3, Source);
    EXPECT_EQ(ValueKind(&source), VALUE_UNDEFINED);
    // An action outside the eight rows changes nothing.
    Run(vel_Script___input_handle_general, 8, 38, 1);
    Run(vel_Script___input_handle_general, -1, 38, 1);
    const vel::Value beyond = Cell(8, Reported);
    EXPECT_EQ(beyond.Real(), 0);
    EXPECT_EQ(Number(0, Reported), 0);
}

TEST_F(InputLibrary, StickDirectionsReportBeyondTheirThresholdAndKeysWinTheSource) {
    vel::Of(controller->id, slot::gamepad_device) = 0;
    // gp_axislv reads the stick negated. A pad's values are floats, so the threshold itself cannot be met
    // exactly; just short of it is not beyond it.
    PadStick(0.2999f);
    FrameAt(0, {});
    EXPECT_EQ(Number(0, Down), 0);
    PadStick(0.31f);
    FrameAt(17, {});
    EXPECT_EQ(Number(0, Pressed), 1);
    EXPECT_NEAR(Number(0, Value), 0.31, 1e-6);
    EXPECT_NEAR(Number(0, Source), 32786.1, 1e-9);
    EXPECT_EQ(Number(1, Down), 0) << "the other direction";
    FrameAt(34, {38});
    EXPECT_EQ(Number(0, Source), 38);
    EXPECT_EQ(Number(0, Value), 1);
    FrameAt(51, {38, 87});
    EXPECT_EQ(Number(0, Source), 87) << "the key given last";
    Gamepad_Get(0)->connected = false;
    Gamepad_Get(0)->ClearState();
}

TEST_F(InputLibrary, DoublePressesNeedTheSameSourceWithin210Milliseconds) {
    struct Case {
        std::vector<std::pair<int64_t, int>> presses; // time, key; each press released 50 ms later
        double lastDouble;
    };
    const Case cases[] = {
        {{{1000, 38}, {1210, 38}}, 1},
        {{{1000, 38}, {1211, 38}}, 0},
        {{{1000, 87}, {1100, 38}}, 0},
        {{{1000, 87}, {1100, 38}, {1300, 38}}, 1},
    };
    for (const Case& c : cases) {
        Run(vel_Script_input_clear);
        FrameAt(0, {});
        for (const auto& [time, key] : c.presses) {
            FrameAt(time, {key});
            FrameAt(time + 50, {});
        }
        FrameAt(c.presses.back().first, {c.presses.back().second});
        // The last press once more at its own time gives the same verdict as the frame that pressed it.
        Run(vel_Script_input_clear);
        FrameAt(0, {});
        double verdict = -1;
        for (const auto& [time, key] : c.presses) {
            FrameAt(time, {key});
            verdict = Number(0, Double);
            FrameAt(time + 50, {});
        }
        EXPECT_EQ(verdict, c.lastDouble)
            << c.presses.size() << " presses, last at " << c.presses.back().first;
    }
}

TEST_F(InputLibrary, AHeldKeyPulsesRepeatsAndTurnsLong) {
    // 120 frames at 60 per second on whole milliseconds, as current_time reads them.
    std::vector<int> pressed, repeated, longFrames, released;
    for (int frame = 1; frame <= 121; ++frame) {
        FrameAt(frame * 1000 / 60,
                frame <= 120 ? std::initializer_list<int>{38} : std::initializer_list<int>{});
        if (Number(0, Pressed) == 1) pressed.push_back(frame);
        if (Number(0, Repeated) == 1) repeated.push_back(frame);
        if (Number(0, Long) == 1) longFrames.push_back(frame);
        if (Number(0, Released) == 1) released.push_back(frame);
    }
    EXPECT_EQ(pressed, std::vector<int>{1});
    EXPECT_EQ(repeated, (std::vector<int>{1, 18, 35, 52, 69, 86, 103, 120}));
    ASSERT_FALSE(longFrames.empty());
    EXPECT_EQ(longFrames.front(), 91) << "the first frame at 1500 ms after the press";
    EXPECT_EQ(longFrames.back(), 120);
    EXPECT_EQ(longFrames.size(), 30u);
    EXPECT_EQ(released, std::vector<int>{121});
}

TEST_F(InputLibrary, LockedControlsReleaseAndANewPressFollowsTheLock) {
    FrameAt(0, {88});
    EXPECT_EQ(Number(4, Pressed), 1);
    vel::Global(global::lock_controls) = 1;
    FrameAt(17, {88});
    EXPECT_EQ(Number(4, Released), 1);
    FrameAt(34, {88});
    EXPECT_EQ(Number(4, Down), 0);
    vel::Global(global::lock_controls) = 0;
    FrameAt(51, {88});
    EXPECT_EQ(Number(4, Pressed), 1);
    EXPECT_EQ(Number(4, Double), 1) << "51 ms after the first press, from the same key";
}

TEST_F(InputLibrary, QueriesReadTheControllersRow) {
    FrameAt(0, {37});
    struct Case {
        vel::ScriptFunction query;
        vel::Value action;
        double expected;
    };
    const Case cases[] = {
        {vel_Script_input_check, 2, 1},          {vel_Script_input_check, 2.9, 1},
        {vel_Script_input_check_pressed, 2, 1},  {vel_Script_input_check_repeated, 2, 1},
        {vel_Script_input_check_released, 2, 0}, {vel_Script_input_check_long, 2, 0},
        {vel_Script_input_check_double, 2, 0},   {vel_Script_input_check_analogue, 2, 1},
        {vel_Script_input_check, 8, 0},          {vel_Script_input_check, 3, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Run(c.query, c.action).Real(), c.expected) << c.action.Real();
    FrameAt(17, {37});
    EXPECT_EQ(Run(vel_Script_input_check_pressed, 2).Real(), 0);
    EXPECT_EQ(Run(vel_Script_input_check, 2).Real(), 1);

    Command_DestroyInstance(controller);
    const vel::Value none = Run(vel_Script_input_check, 2);
    EXPECT_EQ(ValueKind(&none), VALUE_UNDEFINED) << "no controller";
}

} // namespace
