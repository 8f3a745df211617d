// The moving, circular and path platforms: their tracks, turns and the heroine they carry, in test rooms
// of platforms with their defaults, on rm_course1's own moving platform and on a path of rm_course3.
#include "tests/game/objects/CourseObjectTest.h"
#include "IO/IO_Main.h"
#include "tests/support/GameKeys.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>

namespace {

constexpr double noone = -4;

class Platforms : public CourseObjectTest {
  protected:
    void TearDown() override {
        for (uint32_t key : {key_x, key_s})
            Win32Input_KeyUp(key);
    }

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

    // What "string" makes of a number, as the game's debug output shows it.
    std::string Text(double number) { return game.Call("string", number).Text(); }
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

// The last path of rm_course3: platform 100901 and its thirteen joints. One step at a time, what the
// platform did and which segments it set out on.
struct PathStep {
    double x, y, alpha, fall_alarm, can_fall, moving, next_joint;
    std::string segment; // the debug line of a segment set out on in this step
};

TEST_F(Platforms, ACourseThreePathPlatformCarriesHerAlongItsRouteThenHoversFallsAndComesBack) {
    vel::Global(global::current_course) =
        game.Run(vel_Script_game_get_course, "Princess in the Sky with Diamonds");
    ASSERT_TRUE(game.GoToRoom("rm_course3"));
    CInstance* platform = Nth(100901);
    ASSERT_NE(platform, nullptr);
    ASSERT_EQ(Get(platform, var::x), 7680);
    ASSERT_EQ(Get(platform, var::y), 1152);
    EXPECT_EQ(Get(platform, var::sprite_index), game_assets::spr_path_platform_sky);
    // The course's circular platforms are the sky's too, their picture turning slowly.
    CInstance* circular = Nth(game_assets::obj_circular_platform);
    ASSERT_NE(circular, nullptr);
    EXPECT_EQ(Get(circular, var::sprite_index), game_assets::spr_circular_platform_sky);
    EXPECT_NEAR(Get(circular, var::image_speed), 0.05, 1e-6);
    // She drops onto it from 40 px above; it sets off in the step she lands and moves her with it.
    CInstance* heroine = Nth(game_assets::obj_brisella);
    vel::Builtin(heroine, var::x) = 7728;
    vel::Builtin(heroine, var::y) = 1112;
    int fall = 0;
    for (; Get(platform, slot::moving) == 0 && fall < 40; ++fall)
        Step();
    ASSERT_EQ(Get(platform, slot::moving), 1);
    EXPECT_EQ(Get(platform, var::y), 1152 - 3) << "the first advance comes in the step it sets off";
    // Caught on its top row and carried in the same step, she stands there from then on.
    EXPECT_EQ(Get(heroine, var::y), Get(platform, var::y));
    for (int step = 0; step < 5; ++step) {
        const double platform_y = Get(platform, var::y), y = Get(heroine, var::y);
        Step();
        ASSERT_EQ(Get(heroine, var::y) - y, Get(platform, var::y) - platform_y) << step;
        ASSERT_EQ(Get(heroine, var::y), Get(platform, var::y)) << step;
        ASSERT_EQ(Get(heroine, var::x), 7728) << step;
    }
    // Without her it goes on all the same.
    game.Call("instance_destroy", vel::Value(double(heroine->id)));
    game.TakeDebugLines();
    std::vector<PathStep> steps;
    std::map<size_t, std::pair<double, double>> velocities; // of the companion, by its first step
    for (int step = 0; step < 4000 && Get(platform, slot::moving) == 1; ++step) {
        Step();
        PathStep s{Get(platform, var::x),           Get(platform, var::y),
                   Get(platform, var::image_alpha), Get(platform, slot::fall_alarm),
                   Get(platform, slot::can_fall),   Get(platform, slot::moving),
                   Get(platform, slot::next_joint), ""};
        const std::vector<std::string> lines = game.TakeDebugLines();
        if (!lines.empty()) {
            ASSERT_EQ(lines.size(), 1u) << step;
            s.segment = lines[0];
            CInstance* clone = Nth(int32_t(Get(platform, slot::clone)));
            ASSERT_NE(clone, nullptr) << step;
            velocities[steps.size()] = {Get(clone, slot::hs), Get(clone, slot::vs)};
        }
        steps.push_back(s);
    }
    ASSERT_EQ(steps.back().moving, 0) << "came back";

    // Twelve more segments after the first; each prints its velocity as the game's string() does.
    ASSERT_EQ(velocities.size(), 12u);
    for (const auto& [at, velocity] : velocities)
        EXPECT_EQ(steps[at].segment, "(" + Text(velocity.first) + "," + Text(velocity.second) + ")") << at;
    // A segment's first advance comes in the step after the turn onto it; its whole pixels carry the
    // fraction: a horizontal segment at 2.4 to the right, and one to the left.
    const std::vector<double> right = {2, 2, 3, 2, 2, 3, 2, 3, 2, 2},
                              left = {-3, -2, -3, -2, -2, -3, -2, -3, -2, -2};
    int horizontal = 0;
    for (const auto& [at, velocity] : velocities) {
        if (velocity.second != 0) continue;
        ++horizontal;
        std::vector<double> advances;
        for (size_t i = at + 1; i <= at + 10; ++i)
            advances.push_back(steps[i].x - steps[i - 1].x);
        EXPECT_EQ(advances, velocity.first > 0 ? right : left) << at;
    }
    EXPECT_EQ(horizontal, 2) << "one each way";

    // The route used up: 44 steps of hovering, then falling, the first pixel in the 20th falling step.
    size_t arrival = 0;
    while (steps[arrival].next_joint != noone)
        ++arrival;
    EXPECT_EQ(steps[arrival].fall_alarm, 43);
    for (size_t i = arrival + 1; i < arrival + 43; ++i)
        ASSERT_EQ(steps[i].can_fall, 0) << i - arrival;
    EXPECT_EQ(steps[arrival + 43].can_fall, 1) << "falling from the 44th step";
    for (size_t i = arrival + 1; i < arrival + 43 + 19; ++i)
        ASSERT_EQ(steps[i].y, steps[arrival].y) << i - arrival;
    EXPECT_EQ(steps[arrival + 43 + 19].y - steps[arrival].y, 1);
    // Below the room it comes back, invisible, to where it was placed and fades in over 20 steps.
    const PathStep& reset = steps.back();
    EXPECT_EQ(reset.x, 7680);
    EXPECT_EQ(reset.y, 1152);
    EXPECT_EQ(reset.alpha, 0);
    EXPECT_EQ(Get(platform, slot::next_joint), 100842) << "the route again";
    EXPECT_EQ(Count(game_assets::obj_fake_path_platform), 0);
    Step(19);
    EXPECT_LT(Get(platform, var::image_alpha), 1);
    Step();
    EXPECT_EQ(Get(platform, var::image_alpha), 1);
    EXPECT_EQ(Get(platform, var::x), 7680) << "waits for her";
}

// A path platform whose route names no joint, and one whose first segment has no length (its joint is
// its own centre): set off, neither moves nor divides by nothing; both hover, fall out of the room and
// come back as a used-up route does.
TEST_F(Platforms, APathPlatformWithoutARouteOrWithASegmentOfNoLengthHoversFallsAndComesBack) {
    struct Case {
        int platform;
        bool route;
        const char* segment;
    } cases[] = {{0, false, nullptr}, {1, true, "(0,0)"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.platform);
        ASSERT_TRUE(game.GoToRoom("rm_test_path"));
        CInstance* platform = Nth(game_assets::obj_path_platform, c.platform);
        const double x = Get(platform, var::x), y = Get(platform, var::y);
        if (c.route) vel::Self(platform, slot::next_joint) = Nth(game_assets::obj_joint)->id;
        CInstance* heroine = Heroine(x + 48, y);
        game.TakeDebugLines();
        int wait = 0;
        for (; Get(platform, slot::moving) == 0 && wait < 5; ++wait)
            Step();
        ASSERT_EQ(Get(platform, slot::moving), 1);
        const std::vector<std::string> lines = game.TakeDebugLines();
        if (c.segment)
            EXPECT_EQ(lines, std::vector<std::string>{c.segment});
        else
            EXPECT_TRUE(lines.empty());
        EXPECT_EQ(Get(platform, slot::next_joint), noone);
        EXPECT_EQ(Get(platform, slot::fall_alarm), 43);
        EXPECT_EQ(Count(game_assets::obj_fake_path_platform), 0);
        EXPECT_EQ(Get(platform, var::x), x);
        EXPECT_EQ(Get(platform, var::y), y);
        // She steps off onto the floor; the platform hovers, then falls out of the room, 6 px a step
        // from its 121st falling step.
        vel::Builtin(heroine, var::x) = 1200;
        vel::Builtin(heroine, var::y) = 448;
        std::vector<double> drops;
        double last = y;
        for (int step = 0; step < 400 && Get(platform, slot::moving) == 1; ++step) {
            Step();
            if (Get(platform, slot::can_fall) == 1) drops.push_back(Get(platform, var::y) - last);
            last = Get(platform, var::y);
        }
        ASSERT_EQ(Get(platform, slot::moving), 0);
        ASSERT_GT(drops.size(), 125u);
        EXPECT_EQ(drops[18], 0);
        EXPECT_EQ(drops[19], 1);
        EXPECT_EQ(drops[119], 5);
        EXPECT_EQ(drops[120], 6);
        EXPECT_EQ(Get(platform, var::x), x);
        EXPECT_EQ(Get(platform, var::y), y);
        EXPECT_EQ(Get(platform, var::image_alpha), 0);
        game.Call("instance_destroy", vel::Value(double(heroine->id)));
    }
}

// She drops onto a path platform heading sideways and onto the circular platform: caught as she lands,
// she stands on the top row from then on and goes with the platform every step, on the level as much as
// on the climb.
TEST_F(Platforms, SheLandsOnTheTopOfAPathOrCircularPlatformAndRidesItEveryStep) {
    for (bool circular : {false, true}) {
        SCOPED_TRACE(circular);
        ASSERT_TRUE(game.GoToRoom(circular ? "rm_test_platforms" : "rm_test_path"));
        CInstance* platform =
            circular ? Nth(game_assets::obj_circular_platform) : Nth(game_assets::obj_path_platform, 1);
        if (circular) {
            Step(); // from where it was placed onto its circle
        } else {
            // A route of one level segment, 640 px to the right.
            vel::Self(platform, slot::next_joint) =
                game.Call("instance_create", Get(platform, var::x) + 48 + 640, Get(platform, var::y) + 16,
                          game_assets::obj_joint)
                    .Real();
        }
        CInstance* heroine = Heroine(Get(platform, var::x) + 48, Get(platform, var::y) - 40);
        int fall = 0;
        for (; Get(heroine, var::bbox_bottom) < Get(platform, var::bbox_top) - 2 && fall < 60; ++fall)
            Step();
        ASSERT_LT(fall, 60) << "landed";
        for (int step = 0; step < 150; ++step) {
            const double platform_x = Get(platform, var::x), x = Get(heroine, var::x);
            Step();
            ASSERT_EQ(Get(heroine, var::x) - x, Get(platform, var::x) - platform_x) << step;
            ASSERT_EQ(Get(heroine, var::bbox_bottom), Get(platform, var::bbox_top) - 1) << step;
            ASSERT_EQ(Get(heroine, slot::on_floor), 1) << step;
        }
        game.Call("instance_destroy", vel::Value(double(heroine->id)));
    }
}

} // namespace
