// The weather and the changing scenery of the courses: the snow of course 6 and its feeds, the leaves of
// course 5, the day turning to night in course 6, and the animated tile set of course 3 with its grid.
#include "Particle/ParticleSystem.h"
#include "Room/CRoom.h"
#include "tests/game/objects/CourseObjectTest.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

// A seed for the random numbers, set before the game starts.
struct SeededStart {
    SeededStart() { setenv("VEL_TEST_SEED", "2026", 1); }
    ~SeededStart() { unsetenv("VEL_TEST_SEED"); }
};

class AmbientEffects : public CourseObjectTest {
  protected:
    double Flakes() {
        return game.Call("part_particles_count", vel::Value(vel::Global(global::snow_particle_system)))
            .Real();
    }
    double ViewX() { return Get(game.Self(), var::view_xview); }
    // The enemies of a course, which could end the visit, taken away.
    void ClearEnemies() { game.Call("instance_destroy", game_assets::obj_basic_enemy); }
    double Song() { return vel::Value(vel::Global(global::song)).Real(); }
    double Gain(double sound) { return game.Call("audio_sound_get_gain", sound).Real(); }
};

class SeededAmbientEffects : private SeededStart, public AmbientEffects {};

// 400 flakes when the emitter is made, three more in steps 10, 25 and 40; they outlive the room and go
// after their 1200 steps.
TEST_F(AmbientEffects, TheSnowFillsTheViewThenFeedsThreeFlakesEvery15Steps) {
    ASSERT_TRUE(GoToRoom("rm_course6_test"));
    EXPECT_EQ(Flakes(), 400);
    const CParticleSystem* system = ParticleSystem_Get(int32_t(Global(global::snow_particle_system)));
    ASSERT_NE(system, nullptr);
    EXPECT_EQ(system->depth, -7) << "in front of the leaves and the heroine";
    for (const CParticle& flake : system->particles) {
        EXPECT_EQ(flake.life, 1200);
        EXPECT_EQ(flake.type, Global(global::snow_particle));
    }
    std::vector<double> counts = {400};
    for (int step = 1; step <= 41; ++step) {
        const double vx = ViewX(), vy = Get(game.Self(), var::view_yview);
        Step();
        counts.push_back(Flakes());
        if (step != 10 && step != 25) continue;
        // Left of the view, above it and right of it; each has moved once since.
        system = ParticleSystem_Get(int32_t(Global(global::snow_particle_system)));
        ASSERT_GE(system->particles.size(), 3u);
        const CParticle* fed = &system->particles[system->particles.size() - 3];
        EXPECT_GE(fed[0].x, vx - 300 - 2);
        EXPECT_LE(fed[0].x, vx + 2);
        EXPECT_NEAR(fed[1].y, vy - 10, 2);
        EXPECT_GE(fed[1].x, vx - 2);
        EXPECT_LE(fed[1].x, vx + 960 + 2);
        EXPECT_GE(fed[2].x, vx + 960 - 2);
        EXPECT_LE(fed[2].x, vx + 1260 + 2);
    }
    for (int step = 1; step <= 41; ++step) {
        const double expected = 400 + 3 * ((step >= 10) + (step >= 25) + (step >= 40));
        EXPECT_EQ(counts[step], expected) << step;
    }
    ASSERT_TRUE(GoToRoom("rm_course1")); // step 42
    EXPECT_EQ(Count(game_assets::obj_snow_emitter), 0);
    Step(1190 - 42);
    EXPECT_EQ(Flakes(), 409) << "still falling in the next room";
    Step(1205 - 1190);
    EXPECT_EQ(Flakes(), 9) << "the first 400 lived 1200 steps";
}

// A snow emitter whose countdown is not above 0 feeds no more flakes.
TEST_F(AmbientEffects, ASnowEmitterWithoutItsCountdownStopsFeeding) {
    ASSERT_TRUE(GoToRoom("rm_course6_test"));
    vel::Self(Nth(game_assets::obj_snow_emitter), slot::spam) = 0;
    Step(60);
    EXPECT_EQ(Flakes(), 400);
}

// Each of the four alarms drops a leaf above the view every 60 to 360 steps, from 164 px left of the view
// to 300 px right of it; a leaf goes only once below the room or on the ground.
TEST_F(SeededAmbientEffects, TheLeavesOfCourseFiveFallFromAboveTheView) {
    ASSERT_TRUE(GoToRoom("rm_course5"));
    ClearEnemies();
    CInstance* emitter = Nth(game_assets::obj_particle_emitter);
    ASSERT_NE(emitter, nullptr);
    const double room_height = Get(game.Self(), var::room_height);
    struct Place {
        double x, y;
    };
    std::map<double, Place> leaves; // id: last place
    std::set<double> seen;
    std::vector<double> alarms(4);
    for (int n = 0; n < 4; ++n) {
        alarms[n] = vel::Value(vel::Builtin(emitter, var::alarm)[n]).Real();
        EXPECT_GE(alarms[n], 6);
        EXPECT_LE(alarms[n], 66);
    }
    int rearmed = 0, dropped = 0, gone = 0;
    for (int step = 1; step <= 3000; ++step) {
        const double vx = ViewX(), vy = Get(game.Self(), var::view_yview);
        Step();
        for (int n = 0; n < 4; ++n) {
            const double alarm = vel::Value(vel::Builtin(emitter, var::alarm)[n]).Real();
            if (alarm > alarms[n]) {
                EXPECT_GE(alarm, 59) << step;
                EXPECT_LE(alarm, 360) << step;
                ++rearmed;
            }
            alarms[n] = alarm;
        }
        std::map<double, Place> now;
        for (int n = 0; CInstance* leaf = Nth(game_assets::obj_leaf_particle, n); ++n) {
            const double x = Get(leaf, var::x), y = Get(leaf, var::y);
            now[leaf->id] = {x, y};
            if (seen.insert(leaf->id).second) {
                ++dropped;
                EXPECT_GE(x, vx - 164 - 2) << step;
                EXPECT_LE(x, vx + 1260 + 2) << step;
                EXPECT_NEAR(y, vy - 32, 2.1) << step;
            }
        }
        for (const auto& [id, at] : leaves)
            if (!now.count(id)) {
                // A step's fall (at most 2 px) from its last place brings its box, 32 px turned by up to
                // 45 degrees, onto the ground.
                const bool landed = game.Call("collision_rectangle", at.x - 25, at.y - 25, at.x + 25,
                                              at.y + 25, game_assets::obj_solid, false, false)
                                        .Real() != -4;
                EXPECT_TRUE(at.y > room_height || landed) << "only below the room or on the ground, " << step;
                ++gone;
            }
        leaves = now;
    }
    EXPECT_EQ(dropped, rearmed);
    EXPECT_GE(dropped, 4 * 3000 / 360);
    EXPECT_LE(dropped, 4 * (3000 / 60 + 1));
    EXPECT_GT(gone, 0);
}

// A leaf falls only under the open sky: one dropped above a view inside the caves, under the hills'
// rock, is gone at once, and one that reaches the ground is gone there.
TEST_F(AmbientEffects, LeavesOfCourseFiveNeitherFallInsideTheCavesNorThroughTheGround) {
    ASSERT_TRUE(GoToRoom("rm_course5"));
    ClearEnemies();
    const double caves = game.Call("instance_create", 7000, 1100, game_assets::obj_leaf_particle).Real();
    EXPECT_EQ(game.Call("instance_exists", caves).Real(), 0) << "made under the rock";
    // Just over the spawn point's ground, which lies at y 544 from the room's left edge on.
    const double open = game.Call("instance_create", 300, 470, game_assets::obj_leaf_particle).Real();
    ASSERT_EQ(game.Call("instance_exists", open).Real(), 1) << "made under the sky";
    int steps = 0;
    while (game.Call("instance_exists", open).Real() == 1 && steps < 200) {
        Step();
        ++steps;
    }
    EXPECT_LT(steps, 200);
    EXPECT_GT(steps, 5) << "it fell before it went";
}

// While the game is paused a leaf holds still behind a look-alike, and falls on once the pause is over.
TEST_F(AmbientEffects, ALeafHoldsStillWhileTheGameIsPaused) {
    ASSERT_TRUE(GoToRoom("rm_course5"));
    ClearEnemies();
    const double id = game.Call("instance_create", 400, 100, game_assets::obj_leaf_particle).Real();
    CInstance* leaf = Nth(int32_t(id));
    ASSERT_NE(leaf, nullptr);
    game.Run(vel_Script_toggle_pause);
    Step();
    const double x = Get(leaf, var::x), y = Get(leaf, var::y);
    CInstance* standin = nullptr;
    for (int n = 0; CInstance* at = Nth(game_assets::obj_standin, n); ++n)
        if (Get(at, slot::original) == id) standin = at;
    ASSERT_NE(standin, nullptr);
    Step(60);
    EXPECT_TRUE(leaf->deactivated);
    EXPECT_EQ(Get(leaf, var::y), y);
    EXPECT_EQ(Get(standin, var::x), x);
    EXPECT_EQ(Get(standin, var::y), y);
    Step(30); // past the pause's guard
    game.Run(vel_Script_toggle_pause);
    Step(30);
    EXPECT_FALSE(leaf->deactivated);
    EXPECT_GT(Get(leaf, var::y), y) << "falling again";
}

// Course 6 from its start: the heroine at the middle starts the change; the day music fades out, the day
// layers fade over 834 steps, the night song starts in step 750 and fades in; then it is night and the
// sleeping ice clowns wake.
TEST_F(AmbientEffects, CourseSixTurnsToNightWhenSheReachesItsMiddle) {
    vel::Global(global::checkpoint) = 0;
    ASSERT_TRUE(GoToRoom("rm_course6"));
    ClearEnemies();
    const double day_song = game.Call("audio_play_sound", game_assets::song_course6_day, 0, 1).Real();
    vel::Global(global::song) = day_song;
    game.Call("instance_create", 3000, 1400, game_assets::obj_ice_clown);
    game.Call("instance_deactivate_object", game_assets::obj_ice_clown);
    ASSERT_EQ(Count(game_assets::obj_ice_clown), 0);
    CInstance* night = Nth(game_assets::obj_night_transition);
    ASSERT_NE(night, nullptr);
    CInstance* heroine = Nth(game_assets::obj_brisella);
    EXPECT_EQ(Global(global::night), 0);
    EXPECT_EQ(Get(night, slot::day_bg_alpha), 1);

    vel::Builtin(heroine, var::x) = 5599;
    Step();
    EXPECT_EQ(Get(night, slot::transitioning), 0) << "left of the middle";
    // The test's own clown and those the course placed, all asleep (moved aside at the frame's end).
    int asleep = 0;
    for (CInstance* at = Run_Room->deactivatedInstances.head; at; at = at->depthNext)
        asleep += at->objectIndex == game_assets::obj_ice_clown;
    ASSERT_GE(asleep, 1);
    vel::Builtin(heroine, var::x) = 5600;
    Step(); // step 0
    ASSERT_EQ(Get(night, slot::transitioning), 1);
    vel::Builtin(heroine, var::x) = 1000; // going back stops nothing
    std::vector<double> alpha = {1};
    double night_song = -1;
    int song_changes = 0;
    for (int step = 1; step <= 834; ++step) {
        Step();
        alpha.push_back(Get(night, slot::day_bg_alpha));
        if (Song() != (night_song < 0 ? day_song : night_song)) {
            ++song_changes;
            night_song = Song();
            EXPECT_EQ(step, 750);
            EXPECT_FALSE(Playing(game_assets::song_course6_day));
            EXPECT_TRUE(Playing(game_assets::song_course6_night));
            EXPECT_EQ(Get(night, slot::night_song), night_song);
            EXPECT_LT(Gain(night_song), 0.01) << "from silence";
        }
        if (step == 500) {
            EXPECT_NEAR(Gain(day_song), 0, 1e-4) << "faded out over 8 s";
        }
        if (step < 834) {
            EXPECT_EQ(Global(global::night), 0) << step;
            EXPECT_EQ(Count(game_assets::obj_ice_clown), 0) << step;
        }
    }
    EXPECT_EQ(song_changes, 1);
    EXPECT_GT(alpha[833], 0);
    EXPECT_EQ(alpha[834], 0);
    // The sunset frame of the step, 99 - alpha x 99 cut: 0 first, 49 at half, 98 last.
    EXPECT_EQ(int(99 - alpha[1] * 99), 0);
    EXPECT_NEAR(alpha[417], 0.5, 0.001);
    EXPECT_EQ(int(99 - alpha[417] * 99), 49);
    EXPECT_EQ(int(99 - alpha[833] * 99), 98);
    EXPECT_EQ(Get(night, slot::transitioning), 0) << "no sunset drawn once it is night";
    EXPECT_EQ(Global(global::night), 1);
    EXPECT_EQ(Count(game_assets::obj_ice_clown), asleep) << "every one woken";
    Step(620);
    EXPECT_NEAR(Gain(night_song), Global(global::music_volume) / 100, 1e-6) << "faded in over 10 s";
    EXPECT_EQ(Song(), night_song);
}

// Entered past the checkpoint it is night from the first frame: the night sky shows, the music and the
// sleeping ice clowns are left alone.
TEST_F(AmbientEffects, CourseSixPastItsCheckpointStartsAtNight) {
    struct Case {
        double checkpoint;
        uint32_t sky; // the top of the backdrop's sky
    };
    for (const Case& c : {Case{0, 0x60A0F0}, Case{1, 0x101838}}) {
        SCOPED_TRACE(c.checkpoint);
        vel::Global(global::checkpoint) = c.checkpoint;
        ASSERT_TRUE(GoToRoom("rm_course6"));
        ClearEnemies();
        const Image first = CaptureStep();
        const uint32_t top = Rgb(first, 480, 0);
        for (int shift : {0, 8, 16})
            EXPECT_NEAR(double(top >> shift & 0xFF), double(c.sky >> shift & 0xFF), 4) << std::hex << top;
        EXPECT_EQ(Global(global::night), c.checkpoint);
    }
    const double song = game.Call("audio_play_sound", game_assets::song_course6_day, 0, 1).Real();
    vel::Global(global::song) = song;
    game.Call("instance_create", 3000, 1400, game_assets::obj_ice_clown);
    game.Call("instance_deactivate_object", game_assets::obj_ice_clown);
    CInstance* night = Nth(game_assets::obj_night_transition);
    EXPECT_EQ(Get(night, slot::day_bg_alpha), 0);
    vel::Builtin(Nth(game_assets::obj_brisella), var::x) = 6000;
    Step(900);
    EXPECT_EQ(Get(night, slot::transitioning), 0);
    EXPECT_EQ(Song(), song);
    EXPECT_NEAR(Gain(song), 1, 1e-6);
    EXPECT_EQ(Count(game_assets::obj_ice_clown), 0);
}

// The animator's grid row, read through the library's getters as the controller.
class AnimatedTiles : public AmbientEffects {
  protected:
    CInstance* Animator() { return Nth(game_assets::obj_c3_tile_animator); }
    vel::Value Grid() { return vel::Self(Animator(), slot::animated_tiles); }
    double Cell(int column, int row) { return game.Call("ds_grid_get", Grid(), column, row).Real(); }
    double GridWidth() { return game.Call("ds_grid_width", Grid()).Real(); }
    double GridHeight() { return game.Call("ds_grid_height", Grid()).Real(); }
};

// The picture of tl_c3 changes in steps 20, 40, 61, 81, 101 and 121 after the animator is made, to frames
// 1, 2, 3, 2, 1 and 0; a tile on the ground shows each.
TEST_F(AnimatedTiles, CourseThreesTilesGoUpAndBackDownThroughFourPictures) {
    ASSERT_TRUE(GoToRoom("rm_course3"));
    ASSERT_NE(Animator(), nullptr);
    EXPECT_EQ(Global(global::Animated_Tile_Controller), Animator()->id);
    EXPECT_EQ(GridHeight(), 1);
    EXPECT_EQ(GridWidth(), 12);
    EXPECT_EQ(Cell(0, 0), game_assets::tl_c3);
    EXPECT_EQ(Cell(5, 0), 6);
    const std::set<int> looks = {1, 19, 20, 39, 40, 60, 61, 80, 81, 100, 101, 120, 121};
    std::map<int, Image> frames;
    for (int step = 1; step <= 121; ++step) {
        if (looks.count(step))
            frames[step] = CaptureStep();
        else
            Step();
    }
    // The ground's tile at (192, 1696), clear of the heroine and the spawn point; the view has not moved
    // since she stood at the start.
    const double vx = ViewX(), vy = Get(game.Self(), var::view_yview);
    const int px = int(192 + 16 - vx), py = int(1696 + 16 - vy);
    ASSERT_GE(px, 0);
    ASSERT_LT(px, 960);
    ASSERT_GE(py, 0);
    ASSERT_LT(py, 540);
    std::map<int, uint32_t> shown; // step: the tile's colour in the frame drawn at its end
    for (const auto& [step, frame] : frames)
        shown[step] = Rgb(frame, px, py);
    const uint32_t frame0 = shown[1], frame1 = shown[20], frame2 = shown[40], frame3 = shown[61];
    EXPECT_EQ(shown[19], frame0);
    EXPECT_EQ(shown[39], frame1);
    EXPECT_EQ(shown[60], frame2);
    EXPECT_EQ(shown[80], frame3);
    EXPECT_EQ(shown[81], frame2);
    EXPECT_EQ(shown[100], frame2);
    EXPECT_EQ(shown[101], frame1);
    EXPECT_EQ(shown[120], frame1);
    EXPECT_EQ(shown[121], frame0);
    EXPECT_EQ(std::set<uint32_t>({frame0, frame1, frame2, frame3}).size(), 4u) << "four distinct pictures";

    // Disabling every row stops nothing.
    game.RunAs(Animator(), vel_Script_animated_tile_disable_all);
    EXPECT_EQ(game.RunAs(Animator(), vel_Script_animated_tile_is_playing, 0).Real(), 0);
    const double position = Cell(3, 0);
    Step();
    EXPECT_NEAR(Cell(3, 0), position + 0.05, 1e-9);
    game.RunAs(Animator(), vel_Script_animated_tile_enable_all);
    EXPECT_EQ(game.RunAs(Animator(), vel_Script_animated_tile_is_playing, 0).Real(), 1);
}

// A position past the last frame starts again from frame 0; rows widen the grid only when they need to;
// a row without frames is not added.
TEST_F(AnimatedTiles, FramesWrapAndRowsWidenTheGrid) {
    ASSERT_TRUE(GoToRoom("rm_course3"));
    CInstance* animator = Animator();
    ASSERT_NE(animator, nullptr);
    struct Case {
        double position, background;
    };
    for (const Case& c : {Case{6.3, game_assets::tl_c3_0}, Case{7.9, game_assets::tl_c3_1},
                          Case{3.5, game_assets::tl_c3_3}, Case{5.99, game_assets::tl_c3_1}}) {
        game.Call("ds_grid_set", Grid(), 3, 0, c.position);
        EXPECT_EQ(game.RunAs(animator, vel_Script_animated_tile_get_current_background, 0).Real(),
                  c.background)
            << c.position;
    }
    game.RunAs(animator, vel_Script_animated_tile_add, game_assets::bg_1, 0.5, game_assets::bg_2);
    EXPECT_EQ(GridWidth(), 12) << "one frame needs 7 columns";
    EXPECT_EQ(GridHeight(), 2);
    EXPECT_EQ(Cell(5, 1), 1);
    EXPECT_EQ(Cell(6, 1), game_assets::bg_2);
    game.RunAs(animator, vel_Script_animated_tile_add, game_assets::bg_3, 1, 1, 2, 3, 4, 5, 6, 7, 8);
    EXPECT_EQ(GridWidth(), 14);
    EXPECT_EQ(GridHeight(), 3);
    game.RunAs(animator, vel_Script_animated_tile_add, game_assets::bg_4, 1);
    EXPECT_EQ(GridHeight(), 3) << "no row without frames";
    Step(3);
    EXPECT_EQ(game.consoles.error.text.find("ERROR"), std::string::npos) << game.consoles.error.text;
}

} // namespace
