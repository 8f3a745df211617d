// The two developer objects of the first room on the shipped game, started in process: the debug
// overlay samples the frame rate once a second and draws nothing while invisible; the live-coding hook
// sets its two globals and hands async networking events to a handler script only when one is set.
#include "Object/Object_Class.h"
#include "Run/Run_Command.h"
#include "Run/Run_Event.h"
#include "Support/Support_TestSwitches.h"
#include "tests/support/GoldenImage.h"
#include "tests/support/PackageFixture.h"
#include "tests/support/PlayHarness.h"
#include "tests/support/SaveAreaTest.h"

#include "game_assets.h"
#include "game_code.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

class DeveloperObjects : public testing::Test {
  protected:
    static void SetUpTestSuite() {
        saveArea = new SaveAreaScope;
        consoles = new ConsoleCapture;
        game = new PlayHarness({});
        consoles->Install();
    }
    static void TearDownTestSuite() {
        delete game;
        delete consoles;
        delete saveArea;
        game = nullptr;
        consoles = nullptr;
        saveArea = nullptr;
    }
    void SetUp() override {
        ASSERT_TRUE(game->Started()) << consoles->error.text;
        if (game->Frames() == 0) {
            ASSERT_TRUE(game->Step());
        }
        consoles->debug.text.clear();
    }

    static CInstance* Only(int32_t object) {
        EXPECT_EQ(Count(object), 1) << object;
        return Command_FindInstance(nullptr, nullptr, object, 0);
    }
    static double Count(int32_t object) {
        CInstance* global = static_cast<CInstance*>(GlobalObject);
        CompiledNameReference instanceNumber{"instance_number", -1};
        EXPECT_TRUE(BuiltinFunction_Find("instance_number", &instanceNumber.id));
        return vel::Call(global, global, instanceNumber, object).Real();
    }
    template <typename... Args> static vel::Value CallBuiltin(const char* name, const Args&... args) {
        CInstance* global = static_cast<CInstance*>(GlobalObject);
        CompiledNameReference function{name, -1};
        EXPECT_TRUE(BuiltinFunction_Find(name, &function.id)) << name;
        return vel::Call(global, global, function, args...);
    }

    // The next frame, captured.
    static Image CaptureNextFrame() {
        TempFolder shots;
        TestSwitches.captureFolder = shots.Path();
        TestSwitches.captureFrames = {game->Frames() + 1};
        EXPECT_TRUE(game->Step());
        TestSwitches.captureFolder.clear();
        Image frame;
        EXPECT_TRUE(ReadPng(shots / ("frame_" + std::to_string(game->Frames()) + ".png"), frame));
        return frame;
    }

    static SaveAreaScope* saveArea;
    static ConsoleCapture* consoles;
    static PlayHarness* game;
};
SaveAreaScope* DeveloperObjects::saveArea = nullptr;
ConsoleCapture* DeveloperObjects::consoles = nullptr;
PlayHarness* DeveloperObjects::game = nullptr;

// Pixels of exactly one colour (0xRRGGBB, opaque) within a rectangle of a frame.
int CountColour(const Image& frame, uint32_t rgb, int left, int top, int right, int bottom) {
    int count = 0;
    for (int y = top; y < bottom && y < int(frame.height); ++y)
        for (int x = left; x < right && x < int(frame.width); ++x) {
            const uint8_t* p = &frame.bgra[(size_t(y) * frame.width + x) * 4];
            count +=
                p[3] == 255 && p[2] == (rgb >> 16 & 255) && p[1] == (rgb >> 8 & 255) && p[0] == (rgb & 255);
        }
    return count;
}

TEST_F(DeveloperObjects, TheOverlayIsOneInvisibleInstanceInFrontOfAll) {
    CInstance* debug = Only(game_assets::obj_debug);
    ASSERT_NE(debug, nullptr);
    EXPECT_EQ(vel::Builtin(debug, var::visible).Real(), 0);
    // An instance keeps its depth in single precision.
    EXPECT_EQ(vel::Builtin(debug, var::depth).Real(), double(float(-999999999)));
    EXPECT_STREQ(vel::Value(vel::Self(debug, slot::build)).Text(), "DEBUG BUILD 0.1.5 (TALGEN ONLY)");
    EXPECT_EQ(vel::Self(debug, slot::current_fps).Kind(), VALUE_REAL);
}

// The sample is taken anew every room_speed steps, counted with the speed of the room it is taken in.
TEST_F(DeveloperObjects, TheFrameRateIsSampledOnceASecondOfTheRoomsSpeed) {
    auto samplesEvery = [](int speed) {
        CInstance* debug = Only(game_assets::obj_debug);
        ASSERT_NE(debug, nullptr);
        // Wait for a sample, then mark the value and count the steps to the next.
        for (int i = 0; i <= 62 && vel::Builtin(debug, var::alarm)[1].Real() != 1; ++i)
            ASSERT_TRUE(game->Step());
        ASSERT_TRUE(game->Step());
        EXPECT_EQ(vel::Builtin(debug, var::alarm)[1].Real(), speed) << "re-armed with the room speed";
        vel::Self(debug, slot::current_fps) = -1;
        ASSERT_TRUE(game->Step(speed - 1));
        EXPECT_EQ(vel::Self(debug, slot::current_fps).Real(), -1) << speed;
        ASSERT_TRUE(game->Step());
        EXPECT_NE(vel::Self(debug, slot::current_fps).Real(), -1) << speed;
        EXPECT_EQ(vel::Self(debug, slot::current_fps).Kind(), VALUE_REAL);
    };
    samplesEvery(60);
    CallBuiltin("room_goto", game_assets::rm_course1);
    ASSERT_TRUE(game->Step());
    samplesEvery(62);
    CallBuiltin("room_goto", game_assets::rm_menu);
    ASSERT_TRUE(game->Step());
    EXPECT_EQ(Count(game_assets::obj_debug), 1) << "carried, never doubled";
    samplesEvery(60);
}

// Invisible, the overlay draws nothing; shown by a test, the rate and the banner appear 32 pixels in
// from the view's left edge, white and red on a black outline.
TEST_F(DeveloperObjects, TheOverlayDrawsOnlyWhenShown) {
    CInstance* debug = Only(game_assets::obj_debug);
    const Image hidden = CaptureNextFrame();
    ASSERT_GT(hidden.width, 0u);
    const int rateWhite = CountColour(hidden, 0xFFFFFF, 32, 332, 400, 362);
    EXPECT_EQ(CountColour(hidden, 0xFF0000, 32, 362, 600, 400), 0);

    vel::Builtin(debug, var::visible) = 1;
    const Image shown = CaptureNextFrame();
    vel::Builtin(debug, var::visible) = 0;
    EXPECT_GT(CountColour(shown, 0xFFFFFF, 32, 332, 400, 362), rateWhite + 20) << "FPS = ...";
    EXPECT_GT(CountColour(shown, 0xFF0000, 32, 362, 600, 400), 20) << "the banner";
    EXPECT_GT(CountColour(shown, 0x000000, 30, 330, 600, 400), 20) << "the outline";
    EXPECT_EQ(CountColour(shown, 0xFF0000, 0, 0, 30, 540), CountColour(hidden, 0xFF0000, 0, 0, 30, 540))
        << "nothing left of the view offset";
}

TEST_F(DeveloperObjects, TheHookSetsItsGlobalsWithOrWithoutTheLiveLogGlobal) {
    CInstance* hook = Only(game_assets::obj_hotloom);
    ASSERT_NE(hook, nullptr);
    EXPECT_EQ(vel::Global(global::netlog_net_script).Real(), -1);
    EXPECT_EQ(vel::Global(global::netlog_ready).Real(), 0);
    CallBuiltin("variable_global_set", "g_live_log_script", 1);
    vel::Global(global::netlog_net_script) = 5;
    vel::Global(global::netlog_ready) = 1;
    PerformEventForInstance(hook, hook, EVENT_CREATE, 0);
    EXPECT_EQ(vel::Global(global::netlog_net_script).Real(), -1);
    EXPECT_EQ(vel::Global(global::netlog_ready).Real(), 0);
}

TEST_F(DeveloperObjects, AsyncEventsRunTheHandlerOnlyWhenOneIsSet) {
    CInstance* hook = Only(game_assets::obj_hotloom);
    const double count = vel::Global(global::g_kjtest_kjtest_test_count).Real();
    // The HTTP event and a networking event without a handler change nothing.
    PerformEventForInstance(hook, hook, EVENT_OTHER, 62);
    PerformEventForInstance(hook, hook, EVENT_OTHER, 68);
    EXPECT_EQ(consoles->debug.text, "");
    EXPECT_EQ(vel::Global(global::g_kjtest_kjtest_test_count).Real(), count);

    // A handler runs with no arguments: "New Game" tests alone report one module.
    vel::Global(global::netlog_net_script) = CallBuiltin("asset_get_index", "game_run_new_game_tests");
    PerformEventForInstance(hook, hook, EVENT_OTHER, 68);
    EXPECT_NE(consoles->debug.text.find("A total of 1 test modules were passed to the suite."),
              std::string::npos)
        << consoles->debug.text;
    vel::Global(global::netlog_net_script) = -1;
    EXPECT_EQ(consoles->error.text.find("ERROR"), std::string::npos) << consoles->error.text;
}

} // namespace
