// The ground is seen: in every course and palace the heroine stands at her spawn point on tiles, which
// hide the backdrop under her feet; each course's end arrow stands on its post on the ground.
#include "Room/CRoom.h"
#include "Run/Run_Room.h"
#include "tests/game/objects/CourseObjectTest.h"

#include "game/BuiltinConstants.h"
#include "game_assets.h"

#include <gtest/gtest.h>

namespace {

class RoomTiles : public CourseObjectTest {};

TEST_F(RoomTiles, UnderHerFeetAtEachSpawnPointLieTilesNotTheBackdrop) {
    // Course 6 comes last: its snow goes on falling in front of whatever room follows.
    for (const char* room : {"rm_course1", "rm_course2", "rm_course3", "rm_course4", "rm_course5",
                             "rm_yellow_palace", "rm_red_palace", "rm_blue_palace", "rm_course6"}) {
        SCOPED_TRACE(room);
        ASSERT_TRUE(GoToRoom(room));
        // She lands, and the view eases to her and stops.
        double viewX = -1, viewY = -1;
        for (int step = 0; step < 240; ++step) {
            const double x = Get(game.Self(), var::view_xview), y = Get(game.Self(), var::view_yview);
            if (step > 20 && x == viewX && y == viewY) break;
            viewX = x;
            viewY = y;
            Step();
        }
        CInstance* heroine = Nth(game_assets::obj_brisella);
        ASSERT_NE(heroine, nullptr);
        const Image tiled = CaptureStep();
        game.Call("tile_layer_hide", 1000000);
        const Image bare = CaptureStep();
        game.Call("tile_layer_show", 1000000);
        const int x = int(Get(heroine, var::x) - Get(game.Self(), var::view_xview));
        const int y = int(Get(heroine, var::y) - Get(game.Self(), var::view_yview));
        ASSERT_GE(x - 15, 0);
        ASSERT_LT(x + 15, 960);
        ASSERT_GE(y, 0);
        ASSERT_LE(y + 32, 540);
        int same = 0;
        for (int row = y; row < y + 32; ++row)
            for (int column = x - 15; column <= x + 15; ++column)
                if (Rgb(tiled, column, row) == Rgb(bare, column, row)) ++same;
        EXPECT_EQ(same, 0) << "pixels under her feet at (" << x << "," << y << ") that show the backdrop";
    }
}

// The arrow's picture draws its post down to its bottom row, columns 58 to 69 (the post's middle at 63).
TEST_F(RoomTiles, EachCoursesArrowStandsOnItsPostOnTheGround) {
    constexpr int kPostMiddle = 63, kPictureHeight = 144;
    for (const char* room :
         {"rm_course1", "rm_course2", "rm_course3", "rm_course4", "rm_course5", "rm_course6"}) {
        SCOPED_TRACE(room);
        ASSERT_TRUE(GoToRoom(room));
        CInstance* arrow = Nth(game_assets::obj_end_course_arrow);
        ASSERT_NE(arrow, nullptr);
        const double x = Get(arrow, var::x) + kPostMiddle, foot = Get(arrow, var::y) + kPictureHeight;
        auto ground = [&](double y) {
            for (int32_t object : {game_assets::obj_solid, game_assets::obj_plat})
                if (game.Call("collision_point", x, y, object, true, true).Real() != noone) return true;
            return false;
        };
        EXPECT_TRUE(ground(foot)) << "under the post's foot";
        EXPECT_FALSE(ground(foot - 1)) << "the post's foot itself";
    }
}

// Course 5's caves show their rock as the room's own tiles, behind the ground's: from the caves' ceiling to
// the room's bottom between the pits on either side of them, and up the shaft through the cliff; the pits
// themselves fall into the dark.
TEST_F(RoomTiles, CourseFivesCavesAndShaftLieOverTheirRock) {
    ASSERT_TRUE(GoToRoom("rm_course5"));
    auto rockAt = [](float x, float y) {
        for (const RoomTile& tile : Run_Room->tiles)
            if (tile.background == game_assets::bg_cave_1 && tile.depth > 1000000 && tile.x <= x &&
                x < tile.x + tile.width && tile.y <= y && y < tile.y + tile.height)
                return true;
        return false;
    };
    const struct {
        const char* where;
        int left, top, right, bottom;
    } areas[] = {{"the caves", 6048, 640, 9824, 1920}, {"the shaft", 9536, 320, 9792, 640}};
    for (const auto& area : areas) {
        int bare = 0;
        for (int y = area.top; y < area.bottom; y += 16)
            for (int x = area.left; x < area.right; x += 16)
                bare += !rockAt(float(x), float(y));
        EXPECT_EQ(bare, 0) << area.where;
    }
    EXPECT_FALSE(rockAt(5960, 1200)) << "the pit left of the caves";
    EXPECT_FALSE(rockAt(9900, 1200)) << "the pit right of the caves";
    EXPECT_FALSE(rockAt(7000, 600)) << "above the caves";
}

} // namespace
