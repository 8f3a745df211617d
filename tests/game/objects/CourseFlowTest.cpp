// The course's beginning and its second chance on the real rm_course1: the spawn point creates the
// heroine, the checkpoint flag heals, scores and rises once, and a death after it brings her back at the
// flag through the course card.
#include "IO/IO_Main.h"
#include "tests/support/GameSession.h"

#include <gtest/gtest.h>

namespace {

// rm_course1's spawn point and checkpoint flag (see the room).
constexpr double spawn_x = 128, spawn_y = 704, flag_x = 3840, flag_y = 704;

class CourseFlow : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(game.Ready());
        vel::Global(global::current_course) = game.Run(vel_Script_game_get_course, "Vadir Evo Vuruverev");
        ASSERT_TRUE(game.GoToRoom("rm_course1"));
    }

    static CInstance* Nth(int32_t object, int n = 0) {
        return Command_FindInstance(nullptr, nullptr, object, n);
    }
    double Count(int32_t object) { return game.Call("instance_number", object).Real(); }
    static double Get(CInstance* instance, vel::Slot slot) { return vel::Self(instance, slot).Real(); }
    static double Get(CInstance* instance, const CompiledNameReference& variable) {
        return vel::Value(vel::Builtin(instance, variable)).Real();
    }
    static double Global(vel::Slot slot) { return vel::Value(vel::Global(slot)).Real(); }
    void Step(int count = 1) { ASSERT_TRUE(game.Step(count)); }
    // Puts the heroine somewhere else in the course, as a long walk would.
    static void Place(CInstance* heroine, double x, double y) {
        vel::Builtin(heroine, var::x) = x;
        vel::Builtin(heroine, var::y) = y;
    }

    GameSession game{{}, GameSession::Package::TestVariant};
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

} // namespace
