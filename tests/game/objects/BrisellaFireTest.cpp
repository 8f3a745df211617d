// The heroine's fire breath in every form, the fire form's jump in the air, spin and glide, the spin's
// fireballs on the ground, and the crowns that change her form; driven by the keys (C skill, X jump, Z run).
#include "IO/IO_Main.h"
#include "tests/support/GameSession.h"

#include <gtest/gtest.h>

namespace {

constexpr uint32_t key_c = 67, key_x = 88, key_z = 90, key_a = 65, key_d = 68, key_s = 83;
// rm_test_fire: the floor, its 6-pixel step and its 48-pixel wall (see the room).
constexpr double floor_top = 448, step_left = 600, wall_left = 800;

class BrisellaFire : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(game.Ready());
        ASSERT_TRUE(game.GoToRoom("rm_test_fire"));
        // The snow that the game's particle set-up makes at start; the ice form borrows it.
        vel::Global(global::snow_particle_system) = game.Call("part_system_create");
        vel::Global(global::snow_particle) = game.Call("part_type_create");
    }
    void TearDown() override {
        for (uint32_t key : {key_c, key_x, key_z, key_a, key_d, key_s})
            Win32Input_KeyUp(key);
    }

    CInstance* Create(int32_t object, double x, double y) {
        const double id = game.Call("instance_create", x, y, object).Real();
        return Command_FindInstance(nullptr, nullptr, int32_t(id), 0);
    }
    CInstance* Heroine(double x, double y = floor_top) {
        heroine = Create(game_assets::obj_brisella, x, y);
        return heroine;
    }
    void Form(int index) {
        game.Run(vel_Script_powerup_switch, vel::Value(vel::Global(global::power_up)[index]));
    }
    static CInstance* Nth(int32_t object, int n = 0) {
        return Command_FindInstance(nullptr, nullptr, object, n);
    }
    double Count(int32_t object) { return game.Call("instance_number", object).Real(); }
    bool Playing(int32_t sound) { return game.Call("audio_is_playing", sound).Real() > 0.5; }
    static double Get(CInstance* instance, vel::Slot slot) { return vel::Self(instance, slot).Real(); }
    static double Get(CInstance* instance, const CompiledNameReference& variable) {
        return vel::Value(vel::Builtin(instance, variable)).Real();
    }
    double Get(vel::Slot slot) { return Get(heroine, slot); }
    double Get(const CompiledNameReference& variable) { return Get(heroine, variable); }
    void Step(int frames = 1) { ASSERT_TRUE(game.Step(frames)); }

    GameSession game{{}, GameSession::Package::TestVariant};
    CInstance* heroine = nullptr;
};

TEST_F(BrisellaFire, HeldSkillBreathesAFireballOnTheFifthCountEveryCycle) {
    struct Case {
        const char* name;
        int form;
        bool crouch, air, left;
        double above, speed;
        int period;
        int32_t sprite;
        double damage;
    } cases[] = {
        {"basic standing", 0, false, false, false, 38, 7, 45, game_assets::spr_brisella_fireball, 1},
        {"basic facing left", 0, false, false, true, 38, 7, 45, game_assets::spr_brisella_fireball, 1},
        {"basic crouching", 0, true, false, false, 26, 7, 45, game_assets::spr_brisella_fireball, 1},
        {"basic in the air", 0, false, true, false, 42, 7, 0, game_assets::spr_brisella_fireball, 1},
        {"fire standing", 1, false, false, false, 38, 8, 25, game_assets::spr_brisella_fireball2, 2},
        {"fire facing left", 1, false, false, true, 38, 8, 25, game_assets::spr_brisella_fireball2, 2},
        {"ice standing", 2, false, false, false, 38, 7, 45, game_assets::spr_brisella_fireball, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Heroine(480, c.air ? 150 : floor_top);
        if (c.form) Form(c.form);
        if (c.left) vel::Self(heroine, slot::looking_right) = 0;
        if (c.crouch) Win32Input_KeyDown(key_s, false);
        Step();
        game.Call("audio_stop_all");
        Win32Input_KeyDown(key_c, false);
        Step();
        EXPECT_EQ(Get(slot::breath_fire), 1) << "the breath starts in the first step";
        Step(4);
        EXPECT_EQ(Count(game_assets::obj_brisella_fire), 0);
        const double x = Get(var::x), y = Get(var::y);
        Step();
        ASSERT_EQ(Count(game_assets::obj_brisella_fire), 1) << "the fireball leaves in the sixth step";
        CInstance* fire = Nth(game_assets::obj_brisella_fire);
        const double dir = c.left ? -1 : 1;
        EXPECT_EQ(Get(fire, var::hspeed), c.speed * dir);
        EXPECT_EQ(Get(fire, var::x) - Get(fire, var::hspeed), x + 15 * dir) << "created 15 px ahead";
        EXPECT_EQ(Get(fire, var::y), y - c.above);
        EXPECT_EQ(Get(fire, var::image_xscale), dir);
        EXPECT_EQ(Get(fire, var::sprite_index), c.sprite);
        EXPECT_EQ(Get(fire, slot::damage), c.damage);
        EXPECT_EQ(Get(fire, var::depth), Get(var::depth) - 1);
        EXPECT_TRUE(Playing(game_assets::snd_breath_fire));
        if (c.period) {
            Step(c.period - 1);
            EXPECT_EQ(Count(game_assets::obj_brisella_fire), 1);
            Step();
            EXPECT_EQ(Count(game_assets::obj_brisella_fire), 2) << "the next one a period later";
        }
        Win32Input_KeyUp(key_c);
        Win32Input_KeyUp(key_s);
        game.Call("instance_destroy", game_assets::obj_brisella);
        game.Call("instance_destroy", game_assets::obj_brisella_fire);
        Form(0);
        Step();
    }
}

TEST_F(BrisellaFire, ASkillTappedForOneStepStillThrowsOneFireballAndEndsWithTheCycle) {
    Heroine(480);
    Step();
    Win32Input_KeyDown(key_c, false);
    Step();
    Win32Input_KeyUp(key_c);
    Step(4);
    EXPECT_EQ(Count(game_assets::obj_brisella_fire), 0);
    Step();
    EXPECT_EQ(Count(game_assets::obj_brisella_fire), 1);
    Step(39);
    EXPECT_EQ(Get(slot::breath_fire), 1) << "count 44";
    EXPECT_EQ(Get(slot::breath_fire_time), 44);
    Step();
    EXPECT_EQ(Get(slot::breath_fire), 0) << "ended at count 45";
    EXPECT_EQ(Get(slot::breath_fire_time), 0);
    Step(60);
    EXPECT_LE(Count(game_assets::obj_brisella_fire), 1) << "no second fireball";
}

} // namespace
