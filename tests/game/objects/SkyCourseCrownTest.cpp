// The sky course's fire crown block as she meets it on the high road: bumped from below it gives the
// crown, which settles on the block and turns her into the fire form when she reaches it; the form's
// breath (C) throws its own, faster fireball.
#include "IO/IO_Main.h"
#include "tests/game/objects/CourseObjectTest.h"
#include "tests/support/GameKeys.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

class SkyCourseCrown : public CourseObjectTest {
  protected:
    void TearDown() override {
        Win32Input_KeyUp(key_c);
        Win32Input_KeyUp(key_x);
    }
};

TEST_F(SkyCourseCrown, TheFireCrownBlockGivesTheFireFormAndItsBreath) {
    ASSERT_TRUE(EnterCourse("Princess in the Sky with Diamonds", "rm_course3"));
    CInstance* block = Nth(game_assets::obj_firecrown_block);
    ASSERT_NE(block, nullptr);
    CInstance* heroine = Nth(game_assets::obj_brisella);
    ASSERT_NE(heroine, nullptr);
    // On the high road's floor, under the block.
    PutHer(heroine, Get(block, var::x) + 16, Get(block, var::y) + 128);
    Step(5);
    ASSERT_EQ(FormName(), "Basic Brisella");
    Win32Input_KeyDown(key_x, false);
    Step(20);
    Win32Input_KeyUp(key_x);
    Step(80);
    ASSERT_EQ(Count(game_assets::obj_fire_crown), 1) << "the crown rose out of the block";
    // It settles on the block, whose top a running jump reaches; she is put there beside it.
    PutHer(heroine, Get(block, var::x) + 40, Get(block, var::y));
    Step(10);
    EXPECT_EQ(Count(game_assets::obj_fire_crown), 0) << "taken";
    EXPECT_EQ(FormName(), "Fire Brisella");
    Win32Input_KeyDown(key_c, false);
    Step(8);
    Win32Input_KeyUp(key_c);
    CInstance* fire = Nth(game_assets::obj_brisella_fire);
    ASSERT_NE(fire, nullptr) << "the breath throws a fireball";
    EXPECT_EQ(std::abs(Get(fire, var::hspeed)), 8) << "the fire form's faster fireball";
    EXPECT_EQ(Get(fire, var::sprite_index), game_assets::spr_brisella_fireball2);
}

} // namespace
