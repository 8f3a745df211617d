// The course's beginning, its second chance and its ways out on the real rm_course1: the spawn point
// creates the heroine, the checkpoint flag heals, scores and rises once, a death after it brings her back
// at the flag through the course card; the end-of-course arrow records the course and leads to the next
// card, the bonus pipe to the Yellow Palace's; and the castle entrance of a test room.
#include "tests/game/objects/CourseObjectTest.h"
#include "IO/IO_Main.h"
#include "tests/support/GameKeys.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// rm_course1's spawn point and checkpoint flag (see the room).
constexpr double spawn_x = 128, spawn_y = 704, flag_x = 3840, flag_y = 704;
// Its end-of-course arrow and bonus pipe, placed in the room at these positions.
constexpr double arrow_x = 7072, pipe_x = 6784, pipe_y = 768;

class CourseFlow : public CourseObjectTest {
  protected:
    void SetUp() override {
        CourseObjectTest::SetUp();
        ASSERT_TRUE(EnterCourse("Vadir Evo Vuruverev", "rm_course1"));
    }
    void TearDown() override {
        for (uint32_t key : {key_d, key_s, key_up})
            Win32Input_KeyUp(key);
    }

    double RoomIndex(const char* name) { return game.Call("asset_get_index", vel::Value(name)).Real(); }
    std::string CourseName() {
        return game.Run(vel_Script_course_get_name, vel::Value(vel::Global(global::current_course))).Text();
    }
    // Steps until the game is in the room, at most the given number of steps.
    bool StepUntilRoom(int32_t room, int most) {
        for (int step = 0; step < most && Run_RoomIndex != room; ++step)
            if (!game.Step()) return false;
        return Run_RoomIndex == room;
    }
    // Puts the heroine somewhere else in the course, as a long walk would.
    static void Place(CInstance* heroine, double x, double y) {
        vel::Builtin(heroine, var::x) = x;
        vel::Builtin(heroine, var::y) = y;
    }
};

TEST_F(CourseFlow, TheSpawnPointCreatesHerAndLeaves) {
    ASSERT_EQ(Count(game_assets::obj_brisella), 1);
    CInstance* heroine = Nth(game_assets::obj_brisella);
    EXPECT_EQ(Get(heroine, var::x), spawn_x);
    EXPECT_EQ(Get(heroine, var::y), spawn_y);
    EXPECT_EQ(Count(game_assets::obj_spawn_point), 0);
    CInstance* flag = Nth(game_assets::obj_checkpoint);
    ASSERT_NE(flag, nullptr);
    EXPECT_EQ(Get(flag, var::image_index), 0) << "lowered";
    EXPECT_EQ(Get(flag, var::image_speed), 0);
}

TEST_F(CourseFlow, TouchingTheFlagHealsScoresAndRaisesItOnce) {
    struct Case {
        double hp, hp_after;
    } cases[] = {{1, 2}, {2, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hp);
        ASSERT_TRUE(game.GoToRoom("rm_course1"));
        vel::Global(global::checkpoint) = 0;
        vel::Global(global::max_hp) = 2;
        vel::Global(global::hp) = c.hp;
        const double score = Global(global::score_points);
        CInstance* heroine = Nth(game_assets::obj_brisella);
        CInstance* flag = Nth(game_assets::obj_checkpoint);
        Place(heroine, flag_x, flag_y);
        Step();
        EXPECT_EQ(Global(global::checkpoint), 1);
        EXPECT_EQ(Global(global::hp), c.hp_after);
        EXPECT_EQ(Global(global::score_points), score + 1000);
        EXPECT_TRUE(Playing(game_assets::snd_checkpoint));
        ASSERT_EQ(Count(game_assets::obj_fluctuating_text), 1);
        CInstance* text = Nth(game_assets::obj_fluctuating_text);
        EXPECT_EQ(std::string(vel::Value(vel::Self(text, slot::text)).Text()), "GAOO!");
        EXPECT_EQ(Get(text, slot::my_font), 3);
        EXPECT_NEAR(Get(flag, var::image_speed), 0.2, 1e-6);
        // Standing on the flag while it rises and after gives nothing more; it ends raised and still.
        Step(40);
        EXPECT_EQ(Global(global::score_points), score + 1000);
        EXPECT_EQ(Global(global::hp), c.hp_after);
        EXPECT_EQ(Count(game_assets::obj_fluctuating_text), 1);
        EXPECT_EQ(Get(flag, var::image_index), 4);
        EXPECT_EQ(Get(flag, var::image_speed), 0);
    }
}

TEST_F(CourseFlow, ADeathAfterTheFlagRestartsTheCourseAtTheFlag) {
    vel::Global(global::live_count) = 5;
    Place(Nth(game_assets::obj_brisella), flag_x, flag_y);
    Step();
    ASSERT_EQ(Global(global::checkpoint), 1);
    game.Run(vel_Script_brisella_die);
    int steps = 0;
    for (; Run_RoomIndex != game_assets::rm_show_course && steps < 600; ++steps)
        Step();
    ASSERT_EQ(Run_RoomIndex, game_assets::rm_show_course);
    for (; Run_RoomIndex != game_assets::rm_course1 && steps < 1200; ++steps)
        Step();
    ASSERT_EQ(Run_RoomIndex, game_assets::rm_course1);
    ASSERT_EQ(Count(game_assets::obj_brisella), 1);
    CInstance* heroine = Nth(game_assets::obj_brisella);
    CInstance* flag = Nth(game_assets::obj_checkpoint);
    EXPECT_EQ(Get(heroine, var::x), flag_x);
    EXPECT_EQ(Get(heroine, var::y), flag_y);
    EXPECT_EQ(Get(flag, var::image_index), 4) << "raised";
    EXPECT_EQ(Get(flag, var::depth), Get(heroine, var::depth) + 1) << "behind her";
    EXPECT_EQ(Count(game_assets::obj_fluctuating_text), 0) << "no second touch";
}

// A spawn point made by hand in a room with no flag: what it does under each global state.
TEST_F(CourseFlow, TheSpawnPointCreatesNoHeroineAfterADeathOrFromAPipeAndStaysPutWithoutAFlag) {
    struct Case {
        double died, pipe, checkpoint;
        bool creates;
    } cases[] = {{0, 0, 0, true}, {1, 0, 0, false}, {0, 1, 0, false}, {0, 0, 1, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.died << c.pipe << c.checkpoint);
        ASSERT_TRUE(game.GoToRoom("rm_test_flat"));
        vel::Self(Nth(game_assets::obj_controller), slot::brisella_died) = c.died;
        vel::Global(global::pipe) = c.pipe;
        vel::Global(global::checkpoint) = c.checkpoint;
        game.Call("instance_create", 480.0, 448.0, game_assets::obj_spawn_point);
        EXPECT_EQ(Count(game_assets::obj_spawn_point), 0);
        ASSERT_EQ(Count(game_assets::obj_brisella), c.creates ? 1 : 0);
        if (!c.creates) continue;
        CInstance* heroine = Nth(game_assets::obj_brisella);
        EXPECT_EQ(Get(heroine, var::x), 480);
        EXPECT_EQ(Get(heroine, var::y), 448);
        game.Call("instance_destroy", vel::Value(double(heroine->id)));
    }
}

// She runs into the arrow: a look-alike runs on, the course is recorded (not in a palace), and the clear
// sequence leads to the card of the arrow's course.
TEST_F(CourseFlow, RunningIntoTheArrowRecordsTheCourseAndLeadsToTheNextCoursesCard) {
    struct Case {
        double bonus;
        bool ending; // the arrow of the last course
    } cases[] = {{0, false}, {1, false}, {0, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.bonus << c.ending);
        vel::Global(global::current_course) = game.Run(vel_Script_game_get_course, "Vadir Evo Vuruverev");
        ASSERT_TRUE(game.GoToRoom("rm_course1"));
        const std::string save = game.ReadSaveFile("save_data.ini").value_or("");
        vel::Global(global::bonus_course) = c.bonus;
        vel::Global(global::checkpoint) = 1;
        vel::Global(global::diamonds) = 3;
        vel::Global(global::diamonds_before_death) = 0;
        CInstance* arrow = Nth(game_assets::obj_end_course_arrow);
        ASSERT_EQ(Get(arrow, var::x), arrow_x);
        if (c.ending) vel::Self(arrow, slot::destiny) = -1;
        Place(Nth(game_assets::obj_brisella), arrow_x - 120, 704);
        Win32Input_KeyDown(key_d, false);
        int steps = 0;
        for (; Count(game_assets::obj_brisella) == 1 && steps < 100; ++steps)
            Step();
        Win32Input_KeyUp(key_d);
        ASSERT_EQ(Count(game_assets::obj_brisella), 0);
        ASSERT_EQ(Count(game_assets::obj_brisella_course_finish), 1);
        EXPECT_NEAR(Get(arrow, var::image_speed), 0.3, 1e-6);
        EXPECT_EQ(Global(global::diamonds_before_death), 3);
        const std::string status = "[Unlocked Courses]\r\nstatus=\"100000\"\r\n";
        if (c.bonus)
            EXPECT_EQ(game.ReadSaveFile("save_data.ini").value_or(""), save) << "a palace is not recorded";
        else
            EXPECT_NE(game.ReadSaveFile("save_data.ini").value_or("").find(status), std::string::npos);
        // In a room of speed 62 the alarms come after 62, 186 and 372 steps.
        EXPECT_EQ(vel::Value(vel::Builtin(arrow, var::alarm)[0]).Real(), 62);
        EXPECT_EQ(vel::Value(vel::Builtin(arrow, var::alarm)[1]).Real(), 186);
        EXPECT_EQ(vel::Value(vel::Builtin(arrow, var::alarm)[2]).Real(), 372);
        // The look-alike runs right, 4 px a step.
        CInstance* finish = Nth(game_assets::obj_brisella_course_finish);
        for (int step = 0; step < 10; ++step) {
            const double x = Get(finish, var::x);
            Step();
            ASSERT_EQ(Get(finish, var::x) - x, 4) << step;
        }
        Step(186 - 10 - 1);
        EXPECT_EQ(Get(arrow, slot::draw_text_course_clear), 0);
        Step();
        EXPECT_EQ(Get(arrow, slot::draw_text_course_clear), 1);
        EXPECT_EQ(Get(arrow, var::depth), Get(Nth(game_assets::obj_controller), var::depth));
        EXPECT_EQ(Get(arrow, var::image_index), 16) << "rests on its last frame";
        Step(372 - 186 - 1);
        EXPECT_EQ(Count(game_assets::obj_close_screen_effect), 0);
        Step();
        ASSERT_EQ(Count(game_assets::obj_close_screen_effect), 1);
        if (c.ending)
            EXPECT_EQ(std::string(vel::Value(vel::Global(global::current_course)).Text()), "Ending");
        else
            EXPECT_EQ(CourseName(), "Mysterious Cavern");
        EXPECT_EQ(Global(global::checkpoint), 0);
        EXPECT_EQ(Global(global::movement_lock), 0);
        CInstance* effect = Nth(game_assets::obj_close_screen_effect);
        EXPECT_EQ(Get(effect, var::sprite_index), game_assets::spr_close_screen_effect2);
        EXPECT_EQ(Get(effect, var::depth), Get(Nth(game_assets::obj_controller), var::depth) - 10);
        if (c.ending) {
            EXPECT_TRUE(StepUntilRoom(game_assets::rm_game_finished, 1200));
            continue;
        }
        ASSERT_TRUE(StepUntilRoom(game_assets::rm_show_course, 1200));
        EXPECT_EQ(CourseName(), "Mysterious Cavern");
    }
}

// The pipe waits in the ground until 50 coins are held with her within 800 px, then rises to y 608 and
// its label blinks.
TEST_F(CourseFlow, TheBonusPipeRisesForFiftyCoinsWithHerNear) {
    struct Case {
        double coins, x;
        bool rises;
    } cases[] = {{49, pipe_x - 300, false}, {50, spawn_x, false}, {50, pipe_x - 300, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.coins << " at " << c.x);
        ASSERT_TRUE(game.GoToRoom("rm_course1"));
        CInstance* pipe = Nth(game_assets::obj_bonus_pipe);
        ASSERT_EQ(Get(pipe, var::y), pipe_y);
        vel::Global(global::coins_this_course) = c.coins;
        Place(Nth(game_assets::obj_brisella), c.x, 704);
        Step();
        if (!c.rises) {
            Step(20);
            EXPECT_EQ(Get(pipe, slot::is_visible), 0);
            EXPECT_EQ(Get(pipe, var::y), pipe_y);
            EXPECT_EQ(Get(pipe, var::depth), 1000001);
            continue;
        }
        // From the step it shows: its label shown for 45 steps, hidden for 45, and so on; it rises from
        // the next step.
        std::vector<double> shown;
        std::vector<double> ys;
        for (int step = 0; step < 45 * 4; ++step) {
            shown.push_back(Get(pipe, slot::text_visible));
            ys.push_back(Get(pipe, var::y));
            Step();
        }
        EXPECT_EQ(Get(pipe, slot::is_visible), 1);
        for (size_t step = 0; step < shown.size(); ++step) {
            ASSERT_EQ(shown[step], step / 45 % 2 == 0 ? 1 : 0) << step;
            ASSERT_EQ(ys[step], std::max(608.0, pipe_y - 1.5 * double(step))) << step;
        }
        EXPECT_EQ(Get(pipe, var::depth), 1);
    }
}

// Crouching on the middle of the risen pipe: her look-alike sinks 94 px, then the Yellow Palace becomes
// the course and the card of it comes, then the palace.
TEST_F(CourseFlow, CrouchingOnTheRisenPipeTakesHerToTheYellowPalace) {
    vel::Global(global::coins_this_course) = 50;
    vel::Global(global::checkpoint) = 1;
    vel::Global(global::live_count) = 5;
    CInstance* pipe = Nth(game_assets::obj_bonus_pipe);
    Place(Nth(game_assets::obj_brisella), pipe_x - 300, 704);
    for (int step = 0; step < 200 && Get(pipe, var::y) != 608; ++step)
        Step();
    ASSERT_EQ(Get(pipe, var::y), 608);
    // Standing on the pipe, then crouching.
    Place(Nth(game_assets::obj_brisella), pipe_x + 32, 608);
    Step(3);
    ASSERT_EQ(Count(game_assets::obj_brisella_pipe), 0) << "standing is not enough";
    Win32Input_KeyDown(key_s, false);
    Step();
    ASSERT_EQ(Count(game_assets::obj_brisella), 0);
    ASSERT_EQ(Count(game_assets::obj_brisella_pipe), 1);
    EXPECT_EQ(Global(global::movement_lock), 1);
    EXPECT_TRUE(Playing(game_assets::snd_pipe));
    CInstance* look = Nth(game_assets::obj_brisella_pipe);
    EXPECT_EQ(Get(look, var::depth), Get(pipe, var::depth) + 1);
    const double start = Get(look, var::y);
    int steps = 0;
    for (; Count(game_assets::obj_brisella_pipe) == 1 && steps < 100; ++steps) {
        const double y = Get(look, var::y);
        Step();
        if (Count(game_assets::obj_brisella_pipe) == 1) {
            ASSERT_EQ(Get(look, var::y) - y, 2) << steps;
        }
    }
    Win32Input_KeyUp(key_s);
    EXPECT_EQ(steps, int(608 + 94 - start) / 2 + 1) << "sinks to 94 px below the pipe's top";
    EXPECT_EQ(Global(global::bonus_course), 1);
    EXPECT_EQ(Global(global::checkpoint), 0);
    EXPECT_EQ(Global(global::movement_lock), 0);
    EXPECT_EQ(CourseName(), "Yellow Palace");
    ASSERT_EQ(Count(game_assets::obj_close_screen_effect), 1);
    EXPECT_EQ(Get(Nth(game_assets::obj_close_screen_effect), var::sprite_index),
              game_assets::spr_close_screen_effect);
    ASSERT_TRUE(StepUntilRoom(game_assets::rm_show_course, 1200));
    ASSERT_TRUE(StepUntilRoom(game_assets::rm_yellow_palace, 1200));
    EXPECT_EQ(Count(game_assets::obj_brisella), 1);
}

// Every course and palace starts her at its spawn point and has its checkpoint flag created before it.
TEST_F(CourseFlow, EveryCourseAndPalaceHasAFlagAndASpawnPoint) {
    const char* rooms[] = {"rm_course1", "rm_course2",       "rm_course3",    "rm_course4",    "rm_course5",
                           "rm_course6", "rm_yellow_palace", "rm_red_palace", "rm_blue_palace"};
    for (const char* room : rooms) {
        SCOPED_TRACE(room);
        vel::Global(global::checkpoint) = 0;
        ASSERT_TRUE(game.GoToRoom(room));
        EXPECT_EQ(Count(game_assets::obj_brisella), 1);
        EXPECT_EQ(Count(game_assets::obj_checkpoint), 1);
        CInstance* flag = Nth(game_assets::obj_checkpoint);
        CInstance* heroine = Nth(game_assets::obj_brisella);
        EXPECT_LT(flag->id, heroine->id) << "the flag comes first";
    }
}

// The castle entrance of the test room (the game places none): an up press while she stands in it, with
// a destination set, takes her in once; anything else does nothing.
TEST_F(CourseFlow, TheCastleEntranceTakesHerInOnAnUpPressInside) {
    struct Case {
        const char* what;
        double x;
        bool destiny, held_while_walking, goes_in;
    } cases[] = {{"pressed inside", 623, true, false, true},
                 {"pressed outside", 480, true, false, false},
                 {"no destination", 623, false, false, false},
                 {"held while walking in", 540, true, true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(game.GoToRoom("rm_test_platforms"));
        CInstance* entrance = Nth(game_assets::obj_castle_entrance);
        EXPECT_EQ(Get(entrance, var::visible), 0);
        if (c.destiny) vel::Self(entrance, slot::destiny) = RoomIndex("rm_test_flat");
        vel::Global(global::checkpoint) = 1;
        vel::Global(global::bonus_course) = 1;
        vel::Global(global::movement_lock) = 0;
        CInstance* heroine = Heroine(c.x, 448);
        Step(2);
        Win32Input_KeyDown(key_up, false);
        if (c.held_while_walking) {
            Step();
            Win32Input_KeyDown(key_d, false);
            for (int step = 0; step < 60 && Get(heroine, var::x) < 623; ++step)
                Step();
            Win32Input_KeyUp(key_d);
            ASSERT_GE(Get(heroine, var::x), 623) << "walked into it";
        }
        Step();
        Win32Input_KeyUp(key_up);
        if (!c.goes_in) {
            Step(5);
            EXPECT_EQ(Get(entrance, slot::ending), 0);
            EXPECT_EQ(Count(game_assets::obj_close_screen_effect), 0);
            EXPECT_EQ(Global(global::movement_lock), 0);
            EXPECT_EQ(Get(heroine, var::image_alpha), 1);
            continue;
        }
        EXPECT_EQ(Get(entrance, slot::ending), 1);
        EXPECT_EQ(Global(global::movement_lock), 1);
        EXPECT_EQ(Global(global::checkpoint), 0);
        EXPECT_EQ(Global(global::bonus_course), 0);
        ASSERT_EQ(Count(game_assets::obj_close_screen_effect), 1);
        CInstance* effect = Nth(game_assets::obj_close_screen_effect);
        EXPECT_EQ(Get(effect, slot::destiny), RoomIndex("rm_test_flat"));
        EXPECT_EQ(Get(effect, var::depth), Get(Nth(game_assets::obj_controller), var::depth) - 10);
        EXPECT_NEAR(Get(heroine, var::image_alpha), 0.9, 1e-6);
        // A second press does nothing more; she fades 0.1 a step.
        Win32Input_KeyDown(key_up, false);
        for (int step = 2; step <= 12; ++step) {
            Step();
            Win32Input_KeyUp(key_up);
            EXPECT_NEAR(Get(heroine, var::image_alpha), std::max(0.0, 1 - 0.1 * step), 1e-6) << step;
        }
        EXPECT_EQ(Count(game_assets::obj_close_screen_effect), 1);
    }
}

} // namespace
