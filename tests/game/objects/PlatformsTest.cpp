// The moving and circular platforms: their tracks, turns and the heroine they carry, in a test room of
// platforms with their defaults and on rm_course1's own moving platform.
#include "IO/IO_Main.h"
#include "tests/support/GameSession.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

constexpr uint32_t key_x = 88, key_s = 83;

class Platforms : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(game.Ready()); }
    void TearDown() override {
        for (uint32_t key : {key_x, key_s})
            Win32Input_KeyUp(key);
    }

    static CInstance* Nth(int32_t object, int n = 0) {
        return Command_FindInstance(nullptr, nullptr, object, n);
    }
    static double Get(CInstance* instance, vel::Slot slot) { return vel::Self(instance, slot).Real(); }
    static double Get(CInstance* instance, const CompiledNameReference& variable) {
        return vel::Value(vel::Builtin(instance, variable)).Real();
    }
    CInstance* Heroine(double x, double y) {
        const double id = game.Call("instance_create", x, y, game_assets::obj_brisella).Real();
        return Command_FindInstance(nullptr, nullptr, int32_t(id), 0);
    }
    void Step(int count = 1) { ASSERT_TRUE(game.Step(count)); }
    // The positions the platform's edge takes over one round trip and a bit, one a step.
    std::vector<double> Track(CInstance* platform, const CompiledNameReference& edge, int steps) {
        std::vector<double> track;
        for (int step = 0; step < steps; ++step) {
            Step();
            track.push_back(Get(platform, edge));
        }
        return track;
    }
    static void ExpectShuttles(const std::vector<double>& track, double start, double far_end) {
        EXPECT_EQ(*std::min_element(track.begin(), track.end()), start);
        EXPECT_EQ(*std::max_element(track.begin(), track.end()), far_end);
        for (size_t i = 1; i < track.size(); ++i)
            EXPECT_EQ(std::abs(track[i] - track[i - 1]), 2) << i;
    }

    GameSession game{{}, GameSession::Package::TestVariant};
};

TEST_F(Platforms, TracksTurnPastTheirFarEndAndComeBackExactlyToTheStart) {
    struct Case {
        double max_distance;
        bool horizontal;
        double far_offset;
    } cases[] = {{256, true, 162}, {304, true, 210}, {416, false, 418}, {146, false, 148}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.max_distance);
        ASSERT_TRUE(game.GoToRoom("rm_test_platforms"));
        CInstance* platform = Nth(game_assets::obj_moving_platform, c.horizontal ? 0 : 1);
        vel::Self(platform, slot::horizontal) = c.horizontal ? 1 : 0;
        vel::Self(platform, slot::max_distance) = c.max_distance;
        const CompiledNameReference& edge = c.horizontal ? var::x : var::y;
        const double start = Get(platform, edge);
        const int round_trip = int(c.far_offset);
        const std::vector<double> track = Track(platform, edge, round_trip + 4);
        ExpectShuttles(track, start, start + c.far_offset);
        EXPECT_EQ(track[round_trip - 1], start) << "back at the start after one round trip";
    }
}

TEST_F(Platforms, TheCourseOnePlatformRunsFrom5568To5778) {
    vel::Global(global::current_course) = game.Run(vel_Script_game_get_course, "Vadir Evo Vuruverev");
    ASSERT_TRUE(game.GoToRoom("rm_course1"));
    CInstance* platform = nullptr;
    for (int n = 0; (platform = Nth(game_assets::obj_moving_platform, n)); ++n)
        if (Get(platform, var::xstart) == 5568 && Get(platform, var::ystart) == 640) break;
    ASSERT_NE(platform, nullptr);
    EXPECT_EQ(Get(platform, slot::max_distance), 304);
    ExpectShuttles(Track(platform, var::x, 220), 5568, 5778);
}

// She stands on the platform; each step she moves by its own displacement, also when it turns, and her
// stomp combo stays cleared.
TEST_F(Platforms, ARiderMovesWithThePlatformEveryStepAndHerComboStaysCleared) {
    for (bool horizontal : {true, false}) {
        SCOPED_TRACE(horizontal);
        ASSERT_TRUE(game.GoToRoom("rm_test_platforms"));
        CInstance* platform = Nth(game_assets::obj_moving_platform, horizontal ? 0 : 1);
        vel::Self(platform, slot::horizontal) = horizontal ? 1 : 0;
        CInstance* heroine = Heroine(Get(platform, var::x) + 48, Get(platform, var::y));
        Step();
        int carried = 0;
        for (int step = 0; step < 400; ++step) {
            vel::Global(global::combo_count) = 3;
            const double platform_x = Get(platform, var::x), platform_y = Get(platform, var::y);
            const double x = Get(heroine, var::x), y = Get(heroine, var::y);
            Step();
            ASSERT_EQ(Get(heroine, var::x) - x, Get(platform, var::x) - platform_x) << step;
            ASSERT_EQ(Get(heroine, var::y) - y, Get(platform, var::y) - platform_y) << step;
            ASSERT_EQ(Get(heroine, var::bbox_bottom), Get(platform, var::bbox_top) - 1) << step;
            ASSERT_EQ(vel::Value(vel::Global(global::combo_count)).Real(), 0) << step;
            ++carried;
        }
        EXPECT_EQ(carried, 400);
    }
}

// S held and X pressed on a platform drops her through: 6 px on a vertical one, 3 on a horizontal one,
// before that step's gravity, so after the step she is 8 (5) px lower plus the platform's own motion.
TEST_F(Platforms, DroppingThroughAPlatformMovesHerDownBeforeGravity) {
    struct Case {
        bool horizontal;
        double drop;
    } cases[] = {{false, 8}, {true, 5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.horizontal);
        ASSERT_TRUE(game.GoToRoom("rm_test_platforms"));
        CInstance* platform = Nth(game_assets::obj_moving_platform, c.horizontal ? 0 : 1);
        vel::Self(platform, slot::horizontal) = c.horizontal ? 1 : 0;
        CInstance* heroine = Heroine(Get(platform, var::x) + 48, Get(platform, var::y));
        Step(3);
        Win32Input_KeyDown(key_s, false);
        Step();
        const double platform_y = Get(platform, var::y), y = Get(heroine, var::y);
        Win32Input_KeyDown(key_x, false);
        Step();
        EXPECT_EQ(Get(heroine, var::y) - y, c.drop + Get(platform, var::y) - platform_y);
        Win32Input_KeyUp(key_x);
        Win32Input_KeyUp(key_s);
    }
}

TEST_F(Platforms, ACircularPlatformStartsAHundredAndTwentySevenRightAndCarriesItsRider) {
    ASSERT_TRUE(game.GoToRoom("rm_test_platforms"));
    CInstance* platform = Nth(game_assets::obj_circular_platform);
    ASSERT_EQ(Get(platform, var::x), 1400);
    ASSERT_EQ(Get(platform, var::y), 200);
    Step();
    EXPECT_EQ(Get(platform, var::x), 1527);
    EXPECT_EQ(Get(platform, var::y), 217);
    CInstance* heroine = Heroine(Get(platform, var::x) + 48, Get(platform, var::y));
    Step(2);
    for (int step = 0; step < 320; ++step) {
        const double platform_x = Get(platform, var::x), platform_y = Get(platform, var::y);
        const double x = Get(heroine, var::x), y = Get(heroine, var::y);
        Step();
        ASSERT_EQ(Get(heroine, var::x) - x, Get(platform, var::x) - platform_x) << step;
        ASSERT_EQ(Get(heroine, var::y) - y, Get(platform, var::y) - platform_y) << step;
    }
}

} // namespace
