// The blocks the heroine bumps from below, driven by her jump key in the pick-up test room: the bump's
// rise and sink, the one release and the empty block after it, the hidden block, the flip block's spin;
// and the mushrooms the blocks release: rising, walking, falling, and what each kind gives.
#include "IO/IO_Main.h"
#include "Object/Object_Class.h"
#include "Run/Run_Event.h"
#include "tests/game/objects/CourseObjectTest.h"
#include "tests/support/GameKeys.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// The room's blocks stand at y 256 (see the test room); the floor's top is at 448.
constexpr double block_y = 256;
constexpr double coin_block = 1120, mushroom_block = 1152, hidden_block = 1312, carrier_block = 1376,
                 flip_block = 1472;

class Blocks : public CourseObjectTest {
  protected:
    void SetUp() override {
        CourseObjectTest::SetUp();
        vel::Global(global::coins_this_course) = 0; // as the course card leaves it
        ASSERT_TRUE(GoToRoom("rm_test_items"));
    }
    void TearDown() override { Win32Input_KeyUp(key_x); }

    // The block whose home is at that x.
    static CInstance* BlockAt(double x) {
        for (int n = 0; CInstance* block = Nth(game_assets::obj_block, n); ++n)
            if (Get(block, var::xstart) == x) return block;
        return nullptr;
    }
    // The heroine standing on the floor, settled for a step.
    CInstance* Standing(double x) {
        heroine = Heroine(x, floor_top);
        Step();
        return heroine;
    }
    // Holds the jump key until the bump sound starts; false when it never does.
    bool JumpUntilTheBump() {
        game.Call("audio_stop_all");
        Win32Input_KeyDown(key_x, false);
        for (int step = 0; step < 40; ++step) {
            Step();
            if (Playing(game_assets::snd_bump)) return true;
        }
        return false;
    }
    CInstance* Release(int32_t object, double x, double y, double direction) {
        const double id = game.Run(vel_Script_instance_create_v, x, y, object, direction).Real();
        return Nth(int32_t(id));
    }
    void MoveHeroine(double x, double y) {
        vel::Builtin(heroine, var::x) = x;
        vel::Builtin(heroine, var::y) = y;
        vel::Self(heroine, slot::vsp) = 0;
    }

    CInstance* heroine = nullptr;
};

// Struck with her head on its underside: the block rises 16 px and sinks back in nine steps without
// sounding again while it is off her head, then releases a coin that rises 56 px and counts when its
// sparkle ends; the spent block stays put.
TEST_F(Blocks, TheCoinBlockBumpsOnceThrowsItsCoinAndStaysEmpty) {
    CInstance* block = BlockAt(coin_block);
    ASSERT_NE(block, nullptr);
    Standing(coin_block + 16);
    vel::Global(global::coins) = 0;
    game.TakeDebugLines();
    ASSERT_TRUE(JumpUntilTheBump());
    EXPECT_EQ(Get(heroine, var::bbox_top), block_y + 32) << "her head on its underside";
    const std::vector<std::string> lines = game.TakeDebugLines();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Collided, vspeed was <= 0!"), lines.end());
    game.Call("audio_stop_all");
    std::vector<double> ys = {Get(block, var::y) - block_y};
    for (int step = 2; step <= 9; ++step) {
        EXPECT_EQ(Count(game_assets::obj_coin_jump), 0) << "not before the block is home";
        Step();
        ys.push_back(Get(block, var::y) - block_y);
        // Floating on the held key, her head stays where the block comes home: a new contact.
        if (step < 9) {
            EXPECT_FALSE(Playing(game_assets::snd_bump)) << "once per contact, step " << step;
        }
    }
    EXPECT_EQ(ys, (std::vector<double>{-4, -8, -12, -16, -16, -12, -8, -4, 0}));
    EXPECT_EQ(Get(block, var::sprite_index), game_assets::spr_block_empty);
    EXPECT_EQ(Get(block, var::image_speed), 0);
    CInstance* coin = Nth(game_assets::obj_coin_jump);
    ASSERT_NE(coin, nullptr);
    EXPECT_EQ(Get(coin, var::depth), Get(block, var::depth) + 1) << "behind the block";
    EXPECT_EQ(Get(coin, var::y), block_y - 8) << "it moves in the step it comes out";
    Step(7);
    EXPECT_EQ(Get(coin, var::y), block_y - 56);
    EXPECT_TRUE(Playing(game_assets::snd_coin));
    EXPECT_EQ(Global(global::coins), 0) << "counted when its sparkle ends";
    for (int step = 0; step < 40 && Count(game_assets::obj_coin_jump) > 0; ++step)
        Step();
    EXPECT_EQ(Global(global::coins), 1);

    // Down to the floor and up into the empty block again: it sounds again, releases nothing, stays home.
    Win32Input_KeyUp(key_x);
    for (int step = 0; step < 200 && Get(heroine, slot::on_floor) != 1; ++step)
        Step();
    ASSERT_TRUE(JumpUntilTheBump());
    for (int step = 0; step < 12; ++step) {
        Step();
        EXPECT_EQ(Get(block, var::y), block_y);
    }
    EXPECT_EQ(Count(game_assets::obj_coin_jump), 0);
    EXPECT_EQ(Get(block, var::sprite_index), game_assets::spr_block_empty);
}

// Only a heroine that is not falling bumps a block: touching the underside line while falling starts
// nothing, whether the block's step or her rise would run the bump.
TEST_F(Blocks, FallingOntoTheUndersideLineStartsNothing) {
    CInstance* block = BlockAt(coin_block);
    heroine = Heroine(coin_block + 16, block_y + 32 + 62); // her top on the line below the block
    vel::Self(heroine, slot::vsp) = 3;
    game.Call("audio_stop_all");
    game.TakeDebugLines();
    Step();
    game.RunAs(block, vel_Script_surprise_block_bump);
    EXPECT_EQ(Get(block, slot::moved), 0);
    EXPECT_EQ(Get(block, slot::jumping), 0);
    EXPECT_EQ(Get(block, slot::already_colided), 0);
    EXPECT_FALSE(Playing(game_assets::snd_bump));
    EXPECT_TRUE(game.TakeDebugLines().empty());
}

// The bump's push moves her at most the block's height and her own (94 px), however far it would go.
TEST_F(Blocks, ThePushOutBelowABlockIsBoundedByTheirHeights) {
    CInstance* block = BlockAt(coin_block);
    heroine = Heroine(coin_block + 16, 100); // her top 250 px above the block's bottom
    game.RunAs(block, vel_Script_surprise_block_bump);
    EXPECT_EQ(Get(heroine, var::y), 100 + 32 + 62);
    EXPECT_EQ(Get(block, slot::moved), 1);
}

// A mushroom sent left (she stands at the block's very centre) rises a tile at 2 px a step, walks at 2,
// falls off the row's end at 0.25 a step more up to 7, and turns at each wall.
TEST_F(Blocks, AMushroomRisesWalksFallsAndTurnsAtWalls) {
    Standing(mushroom_block + 16);
    ASSERT_TRUE(JumpUntilTheBump());
    Win32Input_KeyUp(key_x);
    for (int step = 0; step < 12 && Count(game_assets::obj_mushroom) == 0; ++step)
        Step();
    CInstance* mushroom = Nth(game_assets::obj_mushroom);
    ASSERT_NE(mushroom, nullptr);
    EXPECT_EQ(Get(mushroom, slot::dir), -1);
    EXPECT_EQ(Get(mushroom, var::depth), 1);
    EXPECT_EQ(Get(mushroom, var::y), block_y);
    MoveHeroine(1800, floor_top); // out of its way, beyond the right wall
    std::vector<double> rise;
    for (int step = 0; step < 16; ++step) {
        Step();
        rise.push_back(Get(mushroom, var::y));
    }
    EXPECT_EQ(rise.front(), block_y - 2);
    EXPECT_EQ(rise.back(), block_y - 32);
    EXPECT_EQ(Get(mushroom, slot::state), 1);
    EXPECT_EQ(Get(mushroom, var::hspeed), -2);
    EXPECT_EQ(Get(mushroom, var::x), mushroom_block - 2) << "walking from the step it is up";
    Step();
    EXPECT_EQ(Get(mushroom, var::x), mushroom_block - 4);
    // Off the row's left end, down to the floor, left to the wall at 864, right to the one at 1600.
    std::vector<double> falls;
    std::vector<double> turns_at;
    for (int step = 0; step < 1000 && turns_at.size() < 2; ++step) {
        const double hspeed = Get(mushroom, var::hspeed);
        Step();
        ASSERT_EQ(Count(game_assets::obj_mushroom), 1) << "still in the room";
        if (Get(mushroom, slot::vsp) > 0) falls.push_back(Get(mushroom, slot::vsp));
        if (Get(mushroom, var::hspeed) != hspeed) turns_at.push_back(Get(mushroom, var::x));
    }
    ASSERT_GE(falls.size(), 28u);
    EXPECT_EQ(std::vector<double>(falls.begin(), falls.begin() + 4),
              (std::vector<double>{0.25, 0.5, 0.75, 1}));
    EXPECT_EQ(*std::max_element(falls.begin(), falls.end()), 7);
    EXPECT_EQ(Get(mushroom, var::y), floor_top - 32) << "on the floor";
    ASSERT_EQ(turns_at.size(), 2u);
    EXPECT_NEAR(turns_at[0], 864 + 32, 2) << "the left wall";
    EXPECT_NEAR(turns_at[1], 1600 - 32, 2) << "the right wall";
}

// A mushroom standing on a block when its bump starts is thrown up; one that comes onto it later is not.
TEST_F(Blocks, TheBumpThrowsUpAMushroomStandingOnTheBlock) {
    CInstance* standing = Release(game_assets::obj_mushroom, carrier_block, block_y, 0);
    Step(16);
    ASSERT_EQ(Get(standing, var::y), block_y - 32);
    ASSERT_EQ(Get(standing, var::hspeed), 0);
    Standing(carrier_block + 16);
    ASSERT_TRUE(JumpUntilTheBump());
    // Thrown (-6, 3 px up), then moved by its own step of the same frame.
    EXPECT_EQ(Get(standing, slot::vsp), -6 + 0.25);
    EXPECT_EQ(Get(standing, var::y), block_y - 32 - 3 - 6);
    CInstance* later = Release(game_assets::obj_mushroom, carrier_block, block_y, 0);
    for (int step = 0; step < 24; ++step) {
        Step();
        EXPECT_GE(Get(later, slot::vsp), 0) << step;
    }
}

// For its first eight steps a mushroom cannot be taken; then it can, even while it still rises.
TEST_F(Blocks, AMushroomIsTakenOnlyAfterItsFirstEightSteps) {
    Standing(700);
    vel::Global(global::live_count) = 3;
    CInstance* mushroom = Release(game_assets::obj_1up_mushroom, 690, 430, 1);
    int steps = 0;
    for (; steps < 20 && Count(game_assets::obj_1up_mushroom) == 1; ++steps) {
        EXPECT_EQ(Get(mushroom, slot::state), 0) << "still rising";
        Step();
    }
    EXPECT_EQ(steps, 8);
    EXPECT_EQ(Global(global::live_count), 4);
}

// What each kind gives when taken.
TEST_F(Blocks, EachMushroomGivesItsOwn) {
    struct Case {
        int32_t kind;
        double hp_before, hp_after, lives_after, score_gained, exp_after;
        std::vector<std::string> texts;
        int32_t sound;
    } cases[] = {
        {game_assets::obj_mushroom, 2, 2, 3, 1000, 0, {"1000"}, game_assets::snd_mushroom},
        {game_assets::obj_mushroom, 1, 2, 3, 1000, 0, {"1000"}, game_assets::snd_mushroom},
        {game_assets::obj_exp_mushroom, 2, 2, 3, 500, 500, {"500", "500"}, game_assets::snd_mushroom},
        {game_assets::obj_1up_mushroom, 2, 2, 4, 1000, 0, {"1UP"}, game_assets::snd_1up_mushroom},
    };
    Standing(700);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << " at hp " << c.hp_before);
        ClearTexts();
        game.Call("audio_stop_all");
        vel::Global(global::hp) = c.hp_before;
        vel::Global(global::max_hp) = 2;
        vel::Global(global::live_count) = 3;
        vel::Global(global::score_points) = 0;
        vel::Global(global::level) = 1;
        vel::Global(global::exp_count) = 0;
        vel::Global(global::exp_max) = 1000;
        CInstance* mushroom = Release(c.kind, 690, 416, 1);
        vel::Self(mushroom, slot::can_collide) = 1;
        Step();
        EXPECT_EQ(Count(c.kind), 0) << "taken";
        EXPECT_EQ(Global(global::hp), c.hp_after);
        EXPECT_EQ(Global(global::live_count), c.lives_after);
        EXPECT_EQ(Global(global::score_points), c.score_gained);
        EXPECT_EQ(Global(global::exp_count), c.exp_after);
        EXPECT_EQ(Words(), c.texts);
        EXPECT_TRUE(Playing(c.sound));
    }
}

// Each block releases its own content when home, towards her side's far end (right when she stands left
// of its centre); the coin block's coin goes straight up.
TEST_F(Blocks, EachBlockReleasesItsContent) {
    struct Case {
        double x;
        int32_t item;
    } cases[] = {
        {1152, game_assets::obj_mushroom},     {1184, game_assets::obj_1up_mushroom},
        {1216, game_assets::obj_exp_mushroom}, {1248, game_assets::obj_fire_crown},
        {1280, game_assets::obj_ice_crown},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        Standing(c.x + 15);
        ASSERT_TRUE(JumpUntilTheBump());
        Win32Input_KeyUp(key_x);
        Step(9);
        CInstance* item = Nth(c.item);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(Get(item, var::x), c.x);
        EXPECT_EQ(Get(item, var::depth), 1);
        if (c.item != game_assets::obj_fire_crown && c.item != game_assets::obj_ice_crown) {
            EXPECT_EQ(Get(item, slot::dir), 1);
        }
        EXPECT_EQ(Get(BlockAt(c.x), var::sprite_index), game_assets::spr_block_empty);
        game.Call("instance_destroy", double(item->id));
        game.Call("instance_destroy", double(heroine->id));
        Step();
    }
}

// A hidden block lets her jump into it; struck, it shows, turns solid and puts her below it.
TEST_F(Blocks, AHiddenBlockAppearsWhenStruckAndPutsHerBelowIt) {
    CInstance* block = BlockAt(hidden_block);
    vel::Builtin(block, var::visible) = 0; // as a creation code hides it
    PerformEventForInstance(block, block, EVENT_OTHER, 4);
    EXPECT_EQ(Get(block, var::solid), 0);
    Standing(hidden_block + 16);
    Win32Input_KeyDown(key_x, false);
    for (int step = 0; step < 40 && Get(block, var::visible) == 0; ++step)
        Step();
    EXPECT_EQ(Get(block, var::visible), 1);
    EXPECT_EQ(Get(block, var::solid), 1);
    // A shown block stops her head on the line under it; this one let her in and put her below that line.
    EXPECT_EQ(Get(heroine, var::bbox_top), block_y + 32 + 1);
    EXPECT_EQ(Get(heroine, slot::vsp), 0);
    EXPECT_EQ(Get(block, slot::jumping), 1);
    EXPECT_TRUE(Playing(game_assets::snd_bump));
}

// Touched from below, the flip block becomes a spinning look-alike at once; that turns back after eleven
// turns (264 steps) when its tile is empty, at a later turn's end when she is in it.
TEST_F(Blocks, AFlipBlockSpinsOpenAndClosesWhenItsTileIsEmpty) {
    for (bool occupied : {false, true}) {
        SCOPED_TRACE(occupied ? "she stands in it" : "empty");
        Standing(flip_block + 16);
        Win32Input_KeyDown(key_x, false);
        for (int step = 0; step < 40 && Count(game_assets::obj_not_solid) == 0; ++step)
            Step();
        Win32Input_KeyUp(key_x);
        ASSERT_EQ(Count(game_assets::obj_not_solid), 1);
        EXPECT_EQ(Count(game_assets::obj_flip_block), 0);
        CInstance* spinning = Nth(game_assets::obj_not_solid);
        EXPECT_EQ(Get(spinning, var::x), flip_block);
        EXPECT_EQ(Get(spinning, var::y), block_y);
        EXPECT_EQ(Get(spinning, var::sprite_index), game_assets::spr_flip_block);
        EXPECT_EQ(Get(spinning, var::image_speed), 0.5);
        int steps = 0;
        for (; steps < 400 && Count(game_assets::obj_flip_block) == 0; ++steps) {
            if (occupied && steps >= 250 && steps < 264) MoveHeroine(flip_block + 16, block_y + 62 + 8);
            Step();
        }
        EXPECT_EQ(steps, occupied ? 288 : 264);
        EXPECT_EQ(Count(game_assets::obj_not_solid), 0);
        game.Call("instance_destroy", double(heroine->id));
        Step();
    }
}

} // namespace
