// The first course's mushroom block met as a player meets it: a recorded run of a hurt heroine bumps the
// block from below and runs into the mushroom that comes out of it.
#include "tests/support/GameSession.h"

#include <gtest/gtest.h>

namespace {

// Frame 1 starts the game, frame 2 ends in the course room, her first step there is frame 3. She runs
// right (D with Z), jumps over the walker, jumps under the mushroom block as she passes it, and turns
// back (A) after the mushroom, which slides off the blocks the other way.
const char* const kMushroomRun = "24 key down d\n"
                                 "24 key down z\n"
                                 "282 key down x\n"
                                 "302 key up x\n"
                                 "365 key down x\n"
                                 "375 key up x\n"
                                 "390 key up d\n"
                                 "390 key down a\n"
                                 "438 key up a\n"
                                 "438 key up z\n"
                                 "end 700\n";

TEST(MushroomRun, TheMushroomBlocksMushroomHealsAHurtHeroineWithItsSound) {
    TempFolder folder;
    GameSession game{PlaybackOptions(kMushroomRun, folder)};
    ASSERT_TRUE(game.Ready());
    vel::Global(global::current_course) = game.Run(vel_Script_game_get_course, "Vadir Evo Vuruverev");
    vel::Global(global::coins_this_course) = 0;
    ASSERT_TRUE(game.GoToRoom("rm_course1"));
    vel::Global(global::max_hp) = 2;
    vel::Global(global::hp) = 1; // hurt, as an enemy's touch leaves her
    bool bumped = false, heard = false;
    int frame = 3;
    for (; frame <= 700 && vel::Value(vel::Global(global::hp)).Real() == 1; ++frame) {
        ASSERT_TRUE(game.Step()) << frame;
        bumped = bumped || game.Call("instance_number", game_assets::obj_mushroom).Real() > 0;
        heard = heard || game.Call("audio_is_playing", game_assets::snd_mushroom).Real() > 0.5;
    }
    EXPECT_TRUE(bumped) << "the block gave its mushroom";
    EXPECT_EQ(vel::Value(vel::Global(global::hp)).Real(), 2) << "by frame " << frame;
    // A fall into the pit beyond the blocks would restore her hp at the restart, much later than this.
    EXPECT_LT(frame, 560) << "taken on the way";
    EXPECT_TRUE(heard) << "its sound, as she takes it";
    EXPECT_EQ(game.Call("instance_number", game_assets::obj_mushroom).Real(), 0) << "taken";
}

} // namespace
