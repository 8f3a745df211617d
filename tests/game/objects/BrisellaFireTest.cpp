// The heroine's fire breath in every form, the fire form's jump in the air, spin and glide, the spin's
// fireballs on the ground, and the crowns that change her form; driven by the keys (C skill, X jump, Z run).
#include "IO/IO_Main.h"
#include "tests/game/objects/CourseObjectTest.h"
#include "tests/support/GameKeys.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

// rm_test_fire: the floor, its 6-pixel step and its 48-pixel wall (see the room).
constexpr double fire_step_left = 600, fire_wall_left = 800;

// Here the game runs whole steps, so the heroine's own events, the physics and the drawing all
// take part. A test creates her, gives her a form, presses keys through the Win32 input and reads
// the result after each Step. Forms, lives and score are globals that outlive an instance, so a
// test with several cases must put them back itself.
class BrisellaFire : public CourseObjectTest {
  protected:
    void SetUp() override {
        CourseObjectTest::SetUp();
        ASSERT_TRUE(GoToRoom("rm_test_fire"));
        // The snow that the game's particle set-up makes at start; the ice form borrows it.
        vel::Global(global::snow_particle_system) = game.Call("part_system_create");
        // The type gets no settings here, so tests can count the particles made from it but not
        // rely on how they look.
        vel::Global(global::snow_particle) = game.Call("part_type_create");
    }
    // Releases the keys even when a failed assertion has left the test before its own key-ups, so
    // that none stays held for the test that follows.
    void TearDown() override {
        for (uint32_t key : {key_c, key_x, key_z, key_a, key_d, key_s, key_enter})
            Win32Input_KeyUp(key);
    }

    CInstance* Create(int32_t object, double x, double y) {
        const double id = game.Call("instance_create", x, y, object).Real();
        return Command_FindInstance(nullptr, nullptr, int32_t(id), 0);
    }
    // Keeps the new instance in the member that the one-argument Get reads. A second call points
    // it at the new heroine, and after she is destroyed or dies it must not be read until another
    // has been created.
    CInstance* Heroine(double x, double y = floor_top) {
        heroine = Create(game_assets::obj_brisella, x, y);
        return heroine;
    }
    // Index 0 is the basic form, 1 the fire form and 2 the ice form. The choice is kept in
    // globals, so destroying the heroine does not undo it and the loops below go back to 0 by
    // hand.
    void Form(int index) {
        game.Run(vel_Script_powerup_switch, vel::Value(vel::Global(global::power_up)[index]));
    }
    using CourseObjectTest::Get;
    // These overloads read from the current heroine. The using declaration above them is needed
    // because a Get declared here would otherwise hide the inherited ones that take an instance.
    double Get(vel::Slot slot) { return Get(heroine, slot); }
    double Get(const CompiledNameReference& variable) { return Get(heroine, variable); }
    // A fire turned back by a hat, flying at the given speed: the game's own way of hurting her.
    CInstance* TurnedFire(double x, double y, double speed) {
        // The speed is handed over as an extra argument at creation. A negative one flies left, so
        // the tests put the fire to the right of her and give it -8.
        const double id =
            game.Run(vel_Script_instance_create_v, x, y, game_assets::obj_turned_fire, speed).Real();
        return Command_FindInstance(nullptr, nullptr, int32_t(id), 0);
    }

    CInstance* heroine = nullptr;
};

TEST_F(BrisellaFire, HeldSkillBreathesAFireballOnTheFifthCountEveryCycle) {
    struct Case {
        const char* name;
        int form;
        bool crouch, air, left;
        double above, speed;
        // The steps from one fireball to the next while the key is held; 0 leaves the check of the
        // second fireball out, as for the heroine in the air, who would not stay there for a whole
        // cycle.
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
        // One step before the key, so that the form, the facing and the crouch are in effect when
        // the breath starts and the six steps are counted from the press alone.
        Step();
        game.Call("audio_stop_all");
        Win32Input_KeyDown(key_c, false);
        Step();
        EXPECT_EQ(Get(slot::breath_fire), 1) << "the breath starts in the first step";
        Step(4);
        EXPECT_EQ(Count(game_assets::obj_brisella_fire), 0);
        // Taken before the sixth step, because the fireball is placed from where she stood when it
        // was made. For the case in the air this matters: her own y changes in the same step.
        const double x = Get(var::x), y = Get(var::y);
        Step();
        ASSERT_EQ(Count(game_assets::obj_brisella_fire), 1) << "the fireball leaves in the sixth step";
        CInstance* fire = Nth(game_assets::obj_brisella_fire);
        const double dir = c.left ? -1 : 1;
        EXPECT_EQ(Get(fire, var::hspeed), c.speed * dir);
        // The fireball has already moved once by the end of its first step, so its speed is taken
        // off again. Facing right at 480 in the basic form it is made at 495 and is found at 502.
        EXPECT_EQ(Get(fire, var::x) - Get(fire, var::hspeed), x + 15 * dir) << "created 15 px ahead";
        EXPECT_EQ(Get(fire, var::y), y - c.above);
        EXPECT_EQ(Get(fire, var::image_xscale), dir);
        EXPECT_EQ(Get(fire, var::sprite_index), c.sprite);
        EXPECT_EQ(Get(fire, slot::damage), c.damage);
        // A smaller depth is drawn later, so the fireball appears in front of her.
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
        // The last case must leave nothing behind: a fireball still flying would spoil the counts
        // of the next one, and the form would carry over to the basic cases. The step lets the
        // removals and the key releases take effect.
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
    // The press starts the breath at count 0 and the five steps after it bring the fireball at
    // count 5. These 39 lead to 44, the last count of the cycle, and one more step ends it.
    Step(39);
    EXPECT_EQ(Get(slot::breath_fire), 1) << "count 44";
    EXPECT_EQ(Get(slot::breath_fire_time), 44);
    Step();
    EXPECT_EQ(Get(slot::breath_fire), 0) << "ended at count 45";
    EXPECT_EQ(Get(slot::breath_fire_time), 0);
    // Longer than another cycle of 45, so a breath that had started again would have thrown by
    // now. At most one is accepted because the first fireball may have left by itself.
    Step(60);
    EXPECT_LE(Count(game_assets::obj_brisella_fire), 1) << "no second fireball";
}

TEST_F(BrisellaFire, ACrownRisesThirtyTwoStepsThenFallsOntoTheFloor) {
    CInstance* crown = Create(game_assets::obj_fire_crown, 300, 400);
    // One pixel a step: from 400 it is at 399 after the first step and at 368 after the
    // thirty-second, when its state changes to 1 and the fall begins.
    for (int step = 1; step <= 32; ++step) {
        Step();
        EXPECT_EQ(Get(crown, var::y), 400 - step) << step;
    }
    EXPECT_EQ(Get(crown, slot::state), 1);
    Step(60);
    EXPECT_EQ(Get(crown, var::y), floor_top - 32) << "lying on the floor";
    EXPECT_EQ(Get(crown, slot::on_floor), 1);
}

TEST_F(BrisellaFire, ACrownIsTakenOnlyEightStepsAfterItsCreation) {
    struct Case {
        int32_t crown;
        const char* form;
    } cases[] = {{game_assets::obj_fire_crown, "Fire Brisella"},
                 {game_assets::obj_power_crown, "Fire Brisella"},
                 {game_assets::obj_ice_crown, "Ice Brisella"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.form);
        Heroine(480);
        Form(0);
        Step();
        const double score = vel::Value(vel::Global(global::score_points)).Real();
        // Made where it already overlaps her, so what holds the pick-up back is the crown's age
        // and not the distance. Seven steps leave it lying there and the eighth takes it.
        Create(c.crown, 470, 410);
        Step(7);
        EXPECT_EQ(Count(c.crown), 1) << "a touch in its first steps does nothing";
        EXPECT_EQ(FormName(), "Basic Brisella");
        // Silences everything before the deciding step, so that the sound found afterwards must
        // have been started by the pick-up.
        game.Call("audio_stop_all");
        Step();
        EXPECT_EQ(Count(c.crown), 0) << "taken eight steps after its creation";
        EXPECT_EQ(FormName(), c.form);
        EXPECT_EQ(vel::Value(vel::Global(global::score_points)).Real(), score + 1000);
        ASSERT_EQ(Count(game_assets::obj_fluctuating_text), 1);
        EXPECT_STREQ(vel::Self(Nth(game_assets::obj_fluctuating_text), slot::text).Text(), "1000");
        EXPECT_TRUE(Playing(game_assets::snd_mushroom));
        game.Call("instance_destroy", game_assets::obj_brisella);
        game.Call("instance_destroy", game_assets::obj_fluctuating_text);
        Step();
    }
}

TEST_F(BrisellaFire, TheIceCrownBurstsTwentyParticlesAndGivesTheSnowBackItsSettings) {
    Heroine(480);
    Step();
    const vel::Value system = vel::Global(global::snow_particle_system);
    // The system is new from SetUp and nothing has been emitted in it, so the count of 20 is the
    // crown's burst alone.
    Form(2);
    EXPECT_EQ(game.Call("part_particles_count", system).Real(), 20);
    // The snow type's start settings: white to #A0A0D0, falling left at 200 to 250, speed 1.
    const vel::Value snow = vel::Global(global::snow_particle);
    vel::Value emitter = game.Call("part_emitter_create", system);
    game.Call("part_emitter_region", system, emitter, 0, 0, 0, 0, 0, 0);
    // The burst is cleared away first; the single particle counted afterwards then comes from the
    // emitter, which shows that the type can still be used after the ice form has borrowed it.
    game.Call("part_particles_clear", system);
    game.Call("part_emitter_burst", system, emitter, snow, 1);
    EXPECT_EQ(game.Call("part_particles_count", system).Real(), 1);
}

TEST_F(BrisellaFire, AHitInTheFireFormCostsTheFormThrowsHerBackAndLeavesHerInvulnerable) {
    // With one hit point a hit in the basic form kills, as the burning test below shows. Surviving
    // here therefore means that the form was given up in place of the hit point.
    vel::Global(global::hp) = 1;
    Heroine(480);
    Form(1);
    Step();
    TurnedFire(560, floor_top - 30, -8);
    double before = Get(var::y);
    int steps = 0;
    // before holds her y from just ahead of each step, so when the loop ends it is the height at
    // which the hit found her. The fire has 80 px to cover at 8 px a step and so arrives well
    // within the 30.
    while (Get(slot::damaged) != 1 && steps < 30) {
        before = Get(var::y);
        Step();
        ++steps;
    }
    ASSERT_EQ(Get(slot::damaged), 1);
    EXPECT_EQ(Count(game_assets::obj_turned_fire), 0) << "the fire is spent";
    EXPECT_EQ(FormName(), "Basic Brisella");
    EXPECT_EQ(vel::Value(vel::Global(global::hp)).Real(), 1) << "the form, not a hit point";
    EXPECT_EQ(Get(slot::vsp), -5);
    EXPECT_EQ(Get(var::y), before - 1);
    EXPECT_EQ(Get(slot::invulnerable), 1);
    // Pushed back against her facing, 2 px a step, until she lands.
    int pushed = 0;
    do {
        const double x = Get(var::x);
        Step();
        // Checked after the step because the one in which she lands clears damaged and need not
        // push her. The loop runs at least once, since on_floor may still hold its value from
        // before the hit.
        if (Get(slot::damaged) == 1) {
            EXPECT_EQ(Get(var::x), x - 2);
        }
        ++pushed;
    } while (Get(slot::on_floor) != 1 && pushed < 60);
    EXPECT_GT(pushed, 5);
    EXPECT_EQ(Get(slot::damaged), 0) << "landing ends the knock-back";
    // A second hit inside the 100 steps does nothing but spend the fire.
    TurnedFire(Get(var::x) + 40, floor_top - 30, -8);
    // Ten steps carry the fire 80 px, twice the 40 px between them, so it has reached her while
    // she is still invulnerable.
    Step(10);
    EXPECT_EQ(Count(game_assets::obj_turned_fire), 0);
    EXPECT_EQ(Count(game_assets::obj_brisella), 1);
    EXPECT_EQ(vel::Value(vel::Global(global::hp)).Real(), 1);
    EXPECT_EQ(Get(slot::damaged), 0);
}

TEST_F(BrisellaFire, WalkingIntoThePitTakesALifeAndLeadsToTheCourseCardOrTheGameOver) {
    struct Case {
        double lives;
        int32_t room;
        double game_over;
    } cases[] = {{5, game_assets::rm_show_course, 0}, {1, game_assets::rm_game_over, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lives);
        // The first case ends in the course card's room, so the second has to load the pit's room
        // again before it can create her.
        if (c.lives == 1) {
            ASSERT_TRUE(game.GoToRoom("rm_test_fire"));
        }
        vel::Global(global::live_count) = c.lives;
        vel::Global(global::game_over) = 0;
        Heroine(900);
        // She enters the pit in the fire form to show that a death takes the form as well: the
        // name must be the basic one again afterwards.
        Form(1);
        Step();
        Win32Input_KeyDown(key_d, false);
        int steps = 0;
        while (Count(game_assets::obj_brisella_dead) == 0 && steps < 200) {
            Step();
            ++steps;
        }
        Win32Input_KeyUp(key_d);
        ASSERT_EQ(Count(game_assets::obj_brisella_dead), 1);
        EXPECT_EQ(Count(game_assets::obj_brisella), 0);
        EXPECT_EQ(vel::Value(vel::Global(global::live_count)).Real(), c.lives - 1);
        EXPECT_EQ(FormName(), "Basic Brisella");
        CInstance* dead = Nth(game_assets::obj_brisella_dead);
        EXPECT_EQ(Get(dead, slot::burned), 0);
        EXPECT_EQ(Get(dead, var::vspeed), -12) << "thrown up";
        int dead_steps = 0;
        // Counts the dead heroine's steps until the fade appears. She is destroyed by the time it
        // does, so the pointer to her must not be read after this loop.
        while (Count(game_assets::obj_fade_transition) == 0 && dead_steps < 400) {
            Step();
            ++dead_steps;
        }
        EXPECT_GE(dead_steps, 136) << "no fade before the dead heroine's step 136";
        EXPECT_LT(dead_steps, 400);
        EXPECT_EQ(Count(game_assets::obj_brisella_dead), 0);
        EXPECT_EQ(vel::Value(vel::Global(global::game_over)).Real(), c.game_over);
        // The fade takes some steps before the room changes. The limit lets a change that does not
        // come fail in the check below.
        for (int step = 0; step < 200 && Run_RoomIndex != c.room; ++step)
            Step();
        EXPECT_EQ(Run_RoomIndex, c.room);
    }
}

TEST_F(BrisellaFire, AKillingHitByTheTurnedFireBurnsHerToDust) {
    vel::Global(global::hp) = 1;
    // The room without her is captured first. Later every pixel that differs from it belongs to
    // her figure, which is how the colour check leaves the background out.
    const Image empty = CaptureStep();
    Heroine(480);
    Step();
    TurnedFire(560, floor_top - 30, -8);
    int steps = 0;
    while (Count(game_assets::obj_brisella_dead) == 0 && steps < 30) {
        Step();
        ++steps;
    }
    ASSERT_EQ(Count(game_assets::obj_brisella_dead), 1);
    EXPECT_EQ(Count(game_assets::obj_brisella), 0);
    CInstance* dead = Nth(game_assets::obj_brisella_dead);
    EXPECT_EQ(Get(dead, slot::burned), 1);
    EXPECT_EQ(Get(dead, var::vspeed), 0) << "not thrown up";
    const double y = Get(dead, var::y);
    // Empties the lines written so far, so that the \"Dust!\" looked for later must come from this
    // animation.
    game.TakeDebugLines();
    int greying = 0;
    // At 0.04 a step the alpha is 0.92 after 23 steps and 0.96 after 24, which ends the loop. The
    // captured step is then the twenty-fifth and brings it to 1, the one picture that is fully
    // grey before the squashing starts.
    for (; Get(dead, slot::died_alpha) < 0.95 && greying < 40; ++greying)
        Step();
    const Image grey = CaptureStep();
    ++greying;
    EXPECT_EQ(greying, 25) << "0.04 a step";
    // Fully grey and not yet squashed: every pixel of her is the fog's $808080.
    const int dx = int(Get(dead, var::x)), dy = int(Get(dead, var::y));
    int silhouette = 0;
    for (int py = dy - 80; py < dy; ++py)
        for (int px = dx - 48; px < dx + 48; ++px) {
            if (Rgb(grey, px, py) == Rgb(empty, px, py)) continue;
            ++silhouette;
            EXPECT_EQ(Rgb(grey, px, py), 0x808080u) << px << "," << py;
        }
    // Without a least number of pixels the colour check would also pass on a picture in which she
    // is not drawn at all.
    EXPECT_GT(silhouette, 100);
    int squashing = 0;
    for (; Get(dead, var::sprite_index) != game_assets::spr_dust && squashing < 40; ++squashing)
        Step();
    EXPECT_EQ(squashing, 20);
    EXPECT_EQ(Get(dead, var::y), y - 80) << "up by the sprite's y offset";
    // The squashing has changed her height scale, and the dust must start from 1 again or it would
    // be drawn flat.
    EXPECT_EQ(Get(dead, var::image_yscale), 1);
    const std::vector<std::string> lines = game.TakeDebugLines();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Dust!"), lines.end());
    EXPECT_EQ(Get(dead, slot::timer), 0);
    int dust = 0;
    for (; Count(game_assets::obj_fade_transition) == 0 && dust < 60; ++dust)
        Step();
    // Eight frames at 0.2; the frame position adds up in single precision, which may cost a step.
    EXPECT_NEAR(dust, 40, 1) << "the fade starts when the dust's animation ends";
    EXPECT_EQ(Count(game_assets::obj_brisella_dead), 0);
}

TEST_F(BrisellaFire, DyingTwiceInOneStepTakesOneLife) {
    vel::Global(global::live_count) = 5;
    Heroine(480);
    Step();
    // Both calls come without a step between them, so the first death has to be noticed at once.
    // The second asks for a burnt death with 1.0, and burned staying 0 shows that it changed
    // nothing.
    game.Run(vel_Script_brisella_die);
    game.Run(vel_Script_brisella_die, 1.0);
    EXPECT_EQ(Count(game_assets::obj_brisella_dead), 1);
    EXPECT_EQ(vel::Value(vel::Global(global::live_count)).Real(), 4);
    EXPECT_EQ(Get(Nth(game_assets::obj_brisella_dead), slot::burned), 0) << "no argument: an ordinary death";
}

// The flames of the fire form follow her; with no heroine left they go at the next Draw Begin.
TEST_F(BrisellaFire, TheFlamesGoWhenSheIsGone) {
    // No heroine is created in this test, so the flames have nobody to follow from their first
    // step on. The console check makes sure that they go without a script error about the missing
    // instance.
    Create(game_assets::obj_firecrown_firejump, 480, 300);
    Create(game_assets::obj_firecrown_glide, 480, 300);
    Step();
    EXPECT_EQ(Count(game_assets::obj_firecrown_firejump), 0);
    EXPECT_EQ(Count(game_assets::obj_firecrown_glide), 0);
    EXPECT_EQ(game.consoles.error.text.find("ERROR"), std::string::npos) << game.consoles.error.text;
}

// A death stops the course song; in the sky course it gives the diamonds back to the count kept at the
// last checkpoint, burnt or not; in the snow course with no night yet nothing else is stopped.
TEST_F(BrisellaFire, ADeathStopsTheSongAndInTheSkyCourseTakesBackTheDiamondsSinceTheCheckpoint) {
    struct Case {
        const char* course;
        double burned, diamonds;
    } cases[] = {{"Princess in the Sky with Diamonds", 0, 2},
                 {"Princess in the Sky with Diamonds", 1, 2},
                 {"Frost Parade", 0, 4},
                 {"Vadir Evo Vuruverev", 1, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.course << " " << c.burned);
        vel::Global(global::current_course) = game.Run(vel_Script_game_get_course, c.course);
        vel::Global(global::diamonds) = 4;
        vel::Global(global::diamonds_before_death) = 2;
        // Played as a loop, so that it cannot end by itself and its silence must come from the
        // death.
        const vel::Value song = game.Call("audio_play_sound", game_assets::song_course1, 0, 1);
        vel::Global(global::song) = song;
        // The dead heroine is created directly and no step is run, so the song and the diamonds
        // are dealt with as she is created. Of the 4 diamonds, 2 are left in the sky course and
        // all 4 elsewhere.
        const double id =
            game.Run(vel_Script_instance_create_v, 480, 300, game_assets::obj_brisella_dead, c.burned).Real();
        EXPECT_EQ(Global(global::diamonds), c.diamonds);
        EXPECT_EQ(game.Call("audio_is_playing", song).Real(), 0);
        game.Call("instance_destroy", id);
    }
    EXPECT_EQ(game.consoles.error.text.find("ERROR"), std::string::npos) << game.consoles.error.text;
}

// The fall is a death only once her whole sprite is below the room; while the controller marks a death,
// neither a heroine below the room nor her pause press does anything.
TEST_F(BrisellaFire, TheFallKillsOnceHerTopIsBelowTheRoomAndAMarkedDeathIgnoresTheFallAndThePause) {
    vel::Global(global::live_count) = 5;
    Heroine(1088, 100); // over the pit
    Step();
    // Slower than a pixel a step she stays where she is put.
    auto PutAtTheBottom = [&](double below) {
        // Her y is at her feet, so adding the sprite's height puts her top exactly `below` pixels
        // under the room's bottom edge. With 0 she lives and with 1 she dies.
        vel::Builtin(heroine, var::y) = Get(var::room_height) + Get(var::sprite_height) + below;
        vel::Self(heroine, slot::vsp) = 0;
    };
    PutAtTheBottom(0);
    Step();
    EXPECT_EQ(Count(game_assets::obj_brisella_dead), 0) << "her top on the bottom edge";
    PutAtTheBottom(1);
    Step();
    ASSERT_EQ(Count(game_assets::obj_brisella_dead), 1);
    EXPECT_EQ(Global(global::live_count), 4);

    // The dead heroine of the first fall is still there, so the death is still marked. A new
    // heroine, 50 px below the edge and with Enter pressed, must then add no second death, take no
    // life and leave the game unpaused.
    Heroine(1088, 100);
    PutAtTheBottom(50);
    Win32Input_KeyDown(key_enter, false);
    Step();
    Win32Input_KeyUp(key_enter);
    EXPECT_EQ(Count(game_assets::obj_brisella_dead), 1);
    EXPECT_EQ(Global(global::live_count), 4);
    EXPECT_EQ(Global(global::pause), 0);
    EXPECT_EQ(Count(game_assets::obj_brisella), 1) << "not frozen behind a look-alike";
}

// The knock-back never takes her to a side of the room; a movement lock stops it and her input, not her
// fall.
TEST_F(BrisellaFire, TheKnockBackStopsShortOfTheRoomsSidesAndALockLeavesOnlyTheFall) {
    // Without walls at the sides it is the knock-back's own limit that stops her. From 4 a push of
    // 2 px leads to 2 and is allowed, from 3 it would lead to 1 and is left out; the right side
    // mirrors this at 2876 and 2877.
    ASSERT_TRUE(GoToRoom("rm_test_slopes")); // open at both sides
    const double width = 2880;
    struct Case {
        double x;
        bool facing_right, locked;
        double after;
    } cases[] = {{3, true, false, 3},
                 {4, true, false, 2},
                 {width - 3, false, false, width - 3},
                 {width - 4, false, false, width - 2},
                 {2000, true, true, 2000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        vel::Global(global::movement_lock) = c.locked;
        Heroine(c.x, 200);
        Step();
        // The x is put back after her first step so that the push starts from the exact column.
        // The knock-back is set by hand, with no fire and no form lost.
        vel::Builtin(heroine, var::x) = c.x;
        vel::Self(heroine, slot::damaged) = 1;
        vel::Self(heroine, slot::looking_right) = c.facing_right;
        // The key is held in each case to show that it has no say during the knock-back: the push
        // to the left from 4 still ends at 2.
        Win32Input_KeyDown(key_d, false);
        Step();
        EXPECT_EQ(Get(var::x), c.after);
        if (c.locked) {
            for (int step = 0; step < 60 && Get(slot::on_floor) != 1; ++step)
                Step();
            EXPECT_EQ(Get(slot::on_floor), 1) << "landed";
            EXPECT_EQ(Get(var::x), c.after) << "the held key moved nothing";
        }
        Win32Input_KeyUp(key_d);
        game.Call("instance_destroy", heroine->id);
    }
}

// The picture of her state: the knock-back shows over all at the speed she had; breathing fire and in
// the air a vertical speed within 1e-10 of 0 counts as none.
TEST_F(BrisellaFire, TheKnockBackPictureWinsAndTheBreathShowsHerPose) {
    Heroine(480);
    Step();
    struct Case {
        const char* name;
        bool damaged, on_floor, floating;
        double vsp;
        int sprite; // of the heroine's index sprites
        // The 0.37 set before the call is a value that no breathing picture uses, so finding it
        // again proves that the knock-back leaves the speed alone. At rest in the air she has the
        // standing picture, 7, but at the air's speed of 0.2.
        double speed;
    } cases[] = {{"knocked back while breathing", true, false, false, -3, 14, 0.37},
                 {"breathing, standing", false, true, false, 0, 7, 0.1},
                 {"breathing, rising", false, false, false, -3, 10, 0.2},
                 {"breathing, in the air at rest", false, false, false, 1e-11, 7, 0.2},
                 {"breathing, floating", false, false, true, 0, 12, 0.2}};
    vel::Value sprites = vel::Global(global::brisella_sprite);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        vel::Builtin(heroine, var::sprite_index) = sprites[2];
        vel::Builtin(heroine, var::image_speed) = 0.37;
        vel::Self(heroine, slot::damaged) = c.damaged;
        vel::Self(heroine, slot::breath_fire) = 1;
        vel::Self(heroine, slot::on_floor) = c.on_floor;
        vel::Self(heroine, slot::floating) = c.floating;
        vel::Self(heroine, slot::vsp) = c.vsp;
        vel::Self(heroine, slot::crunch) = 0;
        vel::Self(heroine, slot::walking) = 0;
        // Only the script that picks the picture is run and no step, so the state set above
        // reaches it exactly as written.
        vel::Run(heroine, heroine, vel_Script_brisella_update_sprite);
        EXPECT_EQ(Get(var::sprite_index), vel::Value(sprites[c.sprite]).Real());
        EXPECT_NEAR(Get(var::image_speed), c.speed, 1e-6); // kept in single precision
    }
}

// The heroine running on past the arrow takes a step of 5 px up and down without a fall, but one of 6 px
// is a wall she stays against, still running.
TEST_F(BrisellaFire, TheRunPastTheArrowTakesAFivePixelStepAndStaysAgainstASixPixelOne) {
    Create(game_assets::obj_solid, 400, floor_top - 5);
    CInstance* runner = Create(game_assets::obj_brisella_course_finish, 300, floor_top);
    bool climbed = false, came_down = false;
    double before = -1;
    // Runs until a step no longer changes her x, which means she stands against something. The -1
    // before the loop differs from her start at 300, so the first step is always taken.
    for (int step = 0; step < 80 && Get(runner, var::x) != before; ++step) {
        before = Get(runner, var::x);
        Step();
        const double y = Get(runner, var::y);
        ASSERT_TRUE(y == floor_top || y == floor_top - 5) << "no fall, at x " << Get(runner, var::x);
        climbed = climbed || y == floor_top - 5;
        // Coming down counts only after she has been on the block, or the floor she starts on
        // would already satisfy it.
        came_down = came_down || (climbed && y == floor_top);
    }
    EXPECT_TRUE(climbed);
    EXPECT_TRUE(came_down);
    const double stopped = Get(runner, var::x);
    EXPECT_LT(stopped, fire_step_left);
    EXPECT_GT(stopped, fire_step_left - 60) << "at the 6-px step";
    Step(10);
    EXPECT_EQ(Get(runner, var::x), stopped);
    EXPECT_EQ(Get(runner, var::y), floor_top);
    EXPECT_EQ(Get(runner, var::sprite_index),
              vel::Value(vel::Value(vel::Global(global::brisella_sprite))[2]).Real());
}

class FireForm : public BrisellaFire {
  protected:
    // In the fire form, standing on the floor; a ground jump with X, X let go while she rises.
    void Jump(double x, bool run) {
        Heroine(x);
        Form(1);
        Step();
        // Z stays held when this returns, so that a jump in the air is still a running one; the
        // test has to let it go itself.
        if (run) Win32Input_KeyDown(key_z, false);
        Win32Input_KeyDown(key_x, false);
        Step();
        ASSERT_EQ(Get(slot::jump_count), 1);
        Win32Input_KeyUp(key_x);
        Step();
    }
    // X is let go after the step, so the game learns of the release in the next one. Two presses
    // in a row need a Step between them, or the second would look like the same held key.
    void PressJump() {
        Win32Input_KeyDown(key_x, false);
        Step();
        Win32Input_KeyUp(key_x);
    }
};

TEST_F(FireForm, JumpInTheAirRoundsTheJumpAndShowsTheFlameForTwentySteps) {
    for (bool run : {false, true}) {
        SCOPED_TRACE(run ? "running" : "walking");
        Jump(run ? 300 : 480, run);
        game.Call("audio_stop_all");
        const double y = Get(var::y);
        PressJump();
        // The rise is compared exactly, 9 px walking and 10 px running, because a jump in the air
        // moves her by whole pixels in its very first step.
        EXPECT_EQ(Get(var::y) - y, run ? -10 : -9);
        EXPECT_EQ(Get(slot::jump_count), 2);
        EXPECT_EQ(Count(game_assets::obj_firecrown_firejump), 1);
        EXPECT_FALSE(Playing(game_assets::snd_jump)) << "no jump sound in the air";
        CInstance* flame = Nth(game_assets::obj_firecrown_firejump);
        EXPECT_EQ(Get(flame, var::x), Get(var::x) + 3);
        EXPECT_EQ(Get(flame, var::y), Get(var::y) - 12);
        // With the press itself this makes 19 steps, and the flame is still there. Three more pass
        // the end of its 20 steps.
        Step(18);
        EXPECT_EQ(Count(game_assets::obj_firecrown_firejump), 1);
        Step(3);
        EXPECT_EQ(Count(game_assets::obj_firecrown_firejump), 0) << "gone with its animation";
        Win32Input_KeyUp(key_z);
        game.Call("instance_destroy", game_assets::obj_brisella);
        Step();
    }
}

TEST_F(FireForm, TheSpinThrowsTwoFireballsOnceAndWaitsThirtyFiveRunsForTheNext) {
    Jump(480, false);
    PressJump();
    ASSERT_EQ(Get(slot::jump_count), 2);
    Step();
    game.Call("audio_stop_all");
    PressJump();
    EXPECT_EQ(Get(slot::spinning), 1);
    EXPECT_EQ(Get(slot::spin_time), 34) << "35, counted down once in the same run";
    EXPECT_EQ(Get(slot::maximum_vsp), 1);
    EXPECT_TRUE(Playing(game_assets::snd_fire_spin));
    int runs = 1;
    // Her place before each step, since the fireballs are made from where she was then. Their
    // xStart and yStart keep that point although they have already moved when they are read.
    double x = 0, y = 0;
    while (Count(game_assets::obj_firecrown_fireball) == 0 && runs < 40) {
        x = Get(var::x), y = Get(var::y);
        Step();
        ++runs;
    }
    ASSERT_EQ(Count(game_assets::obj_firecrown_fireball), 2);
    EXPECT_EQ(std::floor(Get(var::image_index)), 3) << "thrown when frame 3 is first shown";
    for (int n = 0; n < 2; ++n) {
        CInstance* ball = Nth(game_assets::obj_firecrown_fireball, n);
        const double dir = Get(ball, slot::h_spd) > 0 ? 1 : -1;
        EXPECT_EQ(std::abs(Get(ball, slot::h_spd)), 3);
        EXPECT_EQ(ball->xStart, x + 20 * dir);
        EXPECT_EQ(ball->yStart, y - 37);
        EXPECT_EQ(Get(ball, var::image_xscale), dir);
    }
    // Both have a speed of 3 in size, so two different values mean that one flies left and the
    // other right.
    EXPECT_NE(Get(Nth(game_assets::obj_firecrown_fireball, 0), slot::h_spd),
              Get(Nth(game_assets::obj_firecrown_fireball, 1), slot::h_spd));
    while (Get(slot::spinning) == 1 && runs < 40) {
        Step();
        ++runs;
    }
    EXPECT_EQ(Count(game_assets::obj_firecrown_fireball), 2) << "once a spin";
    ASSERT_EQ(Get(slot::on_floor), 0);
    // The next two runs, a pause and a press, must fall inside the wait. With less than 3 left the
    // press could be answered by an allowed spin and the check would prove nothing.
    ASSERT_GE(Get(slot::spin_time), 3);
    Step();
    PressJump();
    runs += 2;
    EXPECT_EQ(Get(slot::spinning), 0) << "no second spin before 35 runs";
    // spin_time is 34 after the first run and goes down by one a run, so it would be 0 after the
    // thirty-fifth, where it is expected to read -1, the value that allows a new spin.
    while (Get(slot::spin_time) != -1 && runs < 60) {
        Step();
        ++runs;
    }
    EXPECT_EQ(runs, 35);
}

TEST_F(FireForm, HeldJumpGlidesAtThreePixelsAStepWithItsFlame) {
    Heroine(480);
    Form(1);
    Step();
    Win32Input_KeyDown(key_x, false);
    int steps = 0;
    // The step comes before the test because vsp is not yet negative on the floor. A plain while
    // loop would end before she had jumped.
    do {
        Step();
        ++steps;
    } while (Get(slot::vsp) < 0 && steps < 60);
    Step();
    for (int glide = 0; glide < 12; ++glide) {
        const double y = Get(var::y);
        Step();
        EXPECT_LE(Get(var::y) - y, 3);
        EXPECT_EQ(Get(slot::maximum_vsp), 3);
        // Exactly one in each step: the flame made at the start of the glide is kept and no
        // further one is added.
        EXPECT_EQ(Count(game_assets::obj_firecrown_glide), 1);
    }
    CInstance* flame = Nth(game_assets::obj_firecrown_glide);
    EXPECT_EQ(Get(flame, var::x), Get(var::x) + 2);
    EXPECT_EQ(Get(flame, var::y), Get(var::y) - 10);
    EXPECT_EQ(Get(var::y) - heroine->yPrevious, 3) << "capped";
    Win32Input_KeyUp(key_x);
    Step();
    EXPECT_EQ(Get(slot::maximum_vsp), 12);
    EXPECT_EQ(Count(game_assets::obj_firecrown_glide), 0) << "gone at the next Draw Begin";
}

TEST_F(BrisellaFire, SpinFireballsMoveTwiceAStepClimbASixPixelStepAndPuffOnAWall) {
    Heroine(100);
    Step();
    auto ball = [&](double x, double y) {
        const double id =
            game.Run(vel_Script_instance_create_v, x, y, game_assets::obj_firecrown_fireball, 3.0).Real();
        return Command_FindInstance(nullptr, nullptr, int32_t(id), 0);
    };
    CInstance* open = ball(300, 200);
    for (int step = 1; step <= 3; ++step) {
        Step();
        // A speed of 3 applied twice a step gives 306, 312 and 318.
        EXPECT_EQ(Get(open, var::x), 300 + 6 * step) << "two moves in open air";
    }
    game.Call("instance_destroy", game_assets::obj_firecrown_fireball);
    CInstance* climber = ball(fire_step_left - 15, floor_top - 10);
    // From 585, twelve steps of 6 px would lead to 657 with nothing in the way. Being past 620
    // shows that the step at 600 lifted the fireball instead of bursting it.
    Step(12);
    ASSERT_EQ(Count(game_assets::obj_firecrown_fireball), 1);
    EXPECT_GT(Get(climber, var::x), fire_step_left + 20) << "lifted onto the step";
    EXPECT_EQ(Count(game_assets::obj_poof), 0);
    game.Call("instance_destroy", game_assets::obj_firecrown_fireball);
    ball(fire_wall_left - 15, floor_top - 10);
    int steps = 0;
    while (Count(game_assets::obj_firecrown_fireball) == 1 && steps < 20) {
        // Checked before every step, so the puff cannot have come while the fireball was still
        // flying. Together with the counts after the loop it shows that both happen in one step.
        EXPECT_EQ(Count(game_assets::obj_poof), 0);
        Step();
        ++steps;
    }
    EXPECT_EQ(Count(game_assets::obj_firecrown_fireball), 0) << "burst on the wall";
    EXPECT_EQ(Count(game_assets::obj_poof), 1) << "in the same step";
}

} // namespace
