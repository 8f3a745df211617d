// The autumn course's ice crown block as she meets it on the high hill before the lift: bumped from below
// it gives the crown, which settles on the block and turns her into the ice form when she reaches it; the
// ice form draws her through its own palette.
#include "IO/IO_Main.h"
#include "tests/game/objects/CourseObjectTest.h"
#include "tests/support/GameKeys.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

class AutumnCourseCrown : public CourseObjectTest {
  protected:
    void TearDown() override { Win32Input_KeyUp(key_x); }
    double Palette() { return vel::Value(vel::Value(vel::Global(global::current_power_up))[1]).Real(); }

    // Her picture where she stands: the pixels of her box in view 0's frame.
    std::vector<uint32_t> Picture(CInstance* heroine) {
        const Image frame = CaptureStep();
        const int left = int(Get(heroine, var::bbox_left) - Get(game.Self(), var::view_xview)),
                  top = int(Get(heroine, var::bbox_top) - Get(game.Self(), var::view_yview));
        std::vector<uint32_t> pixels;
        for (int y = std::max(top, 0); y < std::min(top + 48, int(frame.height)); ++y)
            for (int x = std::max(left, 0); x < std::min(left + 24, int(frame.width)); ++x)
                pixels.push_back(Rgb(frame, x, y));
        return pixels;
    }
};

TEST_F(AutumnCourseCrown, TheIceCrownBlockGivesTheIceFormAndItsPalette) {
    ASSERT_TRUE(EnterCourse("The Fragrance of Black Coffee", "rm_course5"));
    CInstance* block = Nth(game_assets::obj_icecrown_block);
    ASSERT_NE(block, nullptr);
    CInstance* heroine = Nth(game_assets::obj_brisella);
    ASSERT_NE(heroine, nullptr);
    const double beside = Get(block, var::x) + 40, onTop = Get(block, var::y);
    PutHer(heroine, beside, onTop);
    Step(10);
    const std::vector<uint32_t> basic = Picture(heroine);
    ASSERT_EQ(FormName(), "Basic Brisella");

    // On the hill's top, under the block, a jump bumps it.
    PutHer(heroine, Get(block, var::x) + 16, Get(block, var::y) + 128);
    Step(5);
    Win32Input_KeyDown(key_x, false);
    Step(20);
    Win32Input_KeyUp(key_x);
    Step(80);
    ASSERT_EQ(Count(game_assets::obj_ice_crown), 1) << "the crown rose out of the block";
    PutHer(heroine, beside, onTop);
    Step(10);
    EXPECT_EQ(Count(game_assets::obj_ice_crown), 0) << "taken";
    EXPECT_EQ(FormName(), "Ice Brisella");
    EXPECT_EQ(Palette(), game_assets::spr_palette_ice);

    // Once the change has played, she stands where she stood, drawn in other colours.
    PutHer(heroine, beside, onTop);
    Step(120);
    PutHer(heroine, beside, onTop);
    Step(2);
    const std::vector<uint32_t> ice = Picture(heroine);
    ASSERT_EQ(ice.size(), basic.size());
    size_t changed = 0;
    for (size_t i = 0; i < ice.size(); ++i)
        changed += ice[i] != basic[i];
    EXPECT_GT(changed, ice.size() / 4) << changed << " of " << ice.size() << " pixels";
}

} // namespace
