/*
 * Drives the room built-ins over a loaded package and checks the rooms they change, mostly by
 * reading Room_Data directly rather than through getter built-ins. Setup loads the package first
 * and registers the resource family after it, so room 0 and the backgrounds exist before the first
 * call. The tests cover tiles, added rooms with their instances, and the setters, along with calls
 * that name a missing room or background.
 */
#include "Function/Function_Resource.h"
#include "Room/CRoom.h"
#include "Room/Room_Main.h"
#include "tests/engine/Function/BuiltinCall.h"
#include "tests/engine/Sprite/SpriteFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

// The resource family over the sample's rooms and four backgrounds.
class RoomResourceBuiltins : public PackageTest {
  protected:
    // A failed ASSERT here keeps the test body from running, but TearDown still runs. ErrorLast is
    // emptied last, so text left from loading can't pass for a report from a built-in.
    void SetUp() override {
        PackageTest::SetUp();
        ASSERT_TRUE(LoadPackageBytes(WritePackageOf(FramedContents())).secondPass) << consoles.error.text;
        ASSERT_GE(Room_Number(), 1);
        BuiltinFunction_FreeAll();
        Function_Resource_Init();
        CommandLine.headless = true;
        ErrorLast.clear();
    }
    void TearDown() override {
        BuiltinFunction_FreeAll();
        ErrorReport_ClearAborting();
        PackageTest::TearDown();
    }
};

TEST_F(RoomResourceBuiltins, TileDefinitionsTakeTheirBlendFromTheAlpha) {
    // The alpha is held between 0 and 1, scaled by 255 and cut to a whole number for the top byte:
    // 0.5 gives 127.5 and so 0x7F. NaN counts as 0. The lower three bytes stay white.
    const struct {
        double alpha;
        uint32_t blend;
    } cases[] = {{2.0, 0xFFFFFFFF},  {0.5, 0x7FFFFFFF}, {0.0, 0x00FFFFFF},
                 {-1.0, 0x00FFFFFF}, {1.0, 0xFFFFFFFF}, {std::nan(""), 0x00FFFFFF}};
    for (const auto& c : cases) {
        const double id =
            CallBuiltin("room_tile_add_ext", {0, 1, 0, 0, 16, 16, 32, 48, 100, 2.0, 0.5, c.alpha}).Real();
        // Fatal, because without a new tile the back() below would read an older one or an empty
        // list.
        ASSERT_GT(id, 0) << c.alpha;
        const RoomTileEntry& tile = Room_Data(0)->definition->tiles.back();
        EXPECT_EQ(tile.id, int32_t(id));
        EXPECT_EQ(tile.colour, c.blend) << c.alpha;
        EXPECT_EQ(tile.xscale, 2.0f);
        EXPECT_EQ(tile.y, 48);
    }
    const double plain = CallBuiltin("room_tile_add", {0, 1, 0, 0, 16, 16, 32, 48, 100}).Real();
    EXPECT_EQ(Room_Data(0)->definition->tiles.back().colour, 0xFFFFFFFFu);
    EXPECT_EQ(CallBuiltin("room_tile_add", {0, 1, 0, 0, 16, 16, 32, 48, 100}).Real(), plain + 1);

    // The two failures differ: a missing background returns -1 with a report, a missing room
    // returns -1 silently.
    EXPECT_EQ(CallBuiltin("room_tile_add", {0, 40, 0, 0, 16, 16, 32, 48, 100}).Real(), -1);
    EXPECT_NE(ErrorLast.find("Background does not exist."), std::string::npos) << ErrorLast;
    ErrorLast.clear();
    EXPECT_EQ(CallBuiltin("room_tile_add", {99, 1, 0, 0, 16, 16, 32, 48, 100}).Real(), -1);
    EXPECT_EQ(ErrorLast, "");
    CallBuiltin("room_tile_clear", {0});
    EXPECT_TRUE(Room_Data(0)->definition->tiles.empty());
}

TEST_F(RoomResourceBuiltins, AddedRoomsAreNamedByTheCount) {
    const int32_t count = Room_Number();
    const double first = CallBuiltin("room_add", {}).Real();
    const double second = CallBuiltin("room_add", {}).Real();
    EXPECT_EQ(first, count);
    EXPECT_EQ(second, count + 1);
    // The number in the name is the room count before the add, which is also the new room's index.
    EXPECT_EQ(TextOf(CallBuiltin("room_get_name", {second})), "__newroom" + std::to_string(count + 1));
    EXPECT_EQ(CallBuiltin("asset_get_index", {("__newroom" + std::to_string(count)).c_str()}).Real(), first);
    EXPECT_EQ(CallBuiltin("room_instance_add", {first, 10.9, -3.5, 0}).Real() > 0, true);
    // Positions are cut toward zero: 10.9 becomes 10, and -3.5 becomes -3, where rounding down
    // would give -4.
    EXPECT_EQ(Room_Data(int32_t(first))->definition->instances.back().x, 10);
    EXPECT_EQ(Room_Data(int32_t(first))->definition->instances.back().y, -3);
    EXPECT_EQ(CallBuiltin("room_instance_add", {999, 0, 0, 0}).Real(), -1);
    EXPECT_EQ(CallBuiltin("room_duplicate", {999}).Real(), -1);
    CallBuiltin("room_assign", {999, 0});
    EXPECT_NE(ErrorLast.find("Error assigning a room."), std::string::npos);
}

TEST_F(RoomResourceBuiltins, SettersEditTheResource) {
    CallBuiltin("room_set_width", {0, 1234});
    CallBuiltin("room_set_caption", {0, "Cove"});
    CallBuiltin("room_set_background_colour", {0, 0x123456, 0});
    // The tenth argument, 600, lands in wport and the last, 0, in objectFollowed.
    CallBuiltin("room_set_view", {0, 3, 1, 10, 20, 300, 200, 1, 2, 600, 400, 32, 16, -1, -1, 0});
    CallBuiltin("room_set_view", {0, 8, 1, 10, 20, 300, 200, 1, 2, 600, 400, 32, 16, -1, -1, 0});
    CallBuiltin("room_set_background", {0, 2, 1, 0, 3, 5.5, 6.5, 0, 1, 1, 2, 0.25});
    // Room 99 doesn't exist, and room 0 must keep its width of 1234.
    CallBuiltin("room_set_width", {99, 1});
    const CRoom* room = Room_Data(0);
    EXPECT_EQ(room->width, 1234);
    EXPECT_EQ(room->caption, "Cove");
    EXPECT_EQ(room->colour, 0x123456u);
    EXPECT_FALSE(room->showColour);
    EXPECT_TRUE(room->views[3].visible);
    EXPECT_EQ(room->views[3].wport, 600);
    EXPECT_EQ(room->views[3].objectFollowed, 0);
    EXPECT_EQ(room->backgrounds[2].index, 3);
    EXPECT_EQ(room->backgrounds[2].alpha, 0.25f);
    EXPECT_EQ(room->backgrounds[2].xscale, 1.0f);
    EXPECT_FALSE(room->backgrounds[2].tileHorizontally);
}

} // namespace
