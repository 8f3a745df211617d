/*
 * Checks the built-in variables that belong to the current room: its speed, size, background and
 * view slots, its list of instances and the request to change rooms. Read and Write look a name up
 * and go through the direct access calls with g_reader as the instance. The fixture loads a game
 * and places two instances, and most checks then compare the value read back with the field of the
 * room object itself. The last test sets up a package of three rooms on its own instead.
 */
#include "tests/support/FixtureGame.h"
#include "tests/support/RoomGame.h"
#include "tests/support/RuntimeErrorCapture.h"

#include "Room/CRoom.h"
#include "Run/Run_Command.h"
#include "Run/Run_Main.h"
#include "Base/ErrorReport.h"
#include "Variable/Variable_Access.h"
#include "Variable/Variable_BuiltIn.h"

#include <gtest/gtest.h>

namespace {

using namespace fixture_game;

// Global variables ignore the instance they are read on.
CInstance* g_reader = nullptr;

vel::Value Read(const char* name, int32_t index = ARRAY_INDEX_NONE) {
    vel::Value result;
    EXPECT_TRUE(Variable_GetValue_Direct(g_reader, Variable_BuiltIn_Find(name), index, &result)) << name;
    return result;
}

bool Write(const char* name, vel::Value value, int32_t index = ARRAY_INDEX_NONE) {
    return Variable_SetValue_Direct(g_reader, Variable_BuiltIn_Find(name), index, &value);
}

// The fixture's room is the current room once an instance is placed in it.
struct RoomVariables : testing::Test {
    // Two instances are placed so that instance_count has something to count; the first of them is
    // the reader and is expected at index 0 of the list.
    void SetUp() override {
        ASSERT_TRUE(game.Load()) << game.bindingMessage;
        first = game.Place(obj::fx_other);
        game.Place(obj::fx_other);
        g_reader = first;
    }
    void TearDown() override {
        ErrorReport_ClearAborting();
        ErrorLast.clear();
        PendingRoomChange = -1;
    }
    FixtureGame game;
    RuntimeErrorCapture errors;
    CInstance* first = nullptr;
};

TEST_F(RoomVariables, RoomSpeedRefusesWhatRoundsBelowOne) {
    // A known speed, so that the refused write can be seen to leave it alone.
    game.room.speed = 30;
    EXPECT_FALSE(Write("room_speed", 0.4));
    EXPECT_NE(ErrorLast.find("Trying to set the room speed to a value <= 0."), std::string::npos);
    EXPECT_FALSE(ErrorAborting); // not fatal
    EXPECT_EQ(game.room.speed, 30);
    // The check rounds but the store cuts the fraction off. 0.4 rounds to 0 and is refused; 0.6
    // rounds to 1 and is accepted, yet is stored as 0; 2.7 is stored as 2.
    const struct {
        double written;
        int32_t stored;
    } cases[] = {{0.6, 0}, {2.7, 2}, {62, 62}};
    for (const auto& c : cases) {
        EXPECT_TRUE(Write("room_speed", c.written)) << c.written;
        EXPECT_EQ(game.room.speed, c.stored) << c.written;
        EXPECT_EQ(Read("room_speed").Real(), c.stored) << c.written;
    }
}

TEST_F(RoomVariables, SlotIndicesOutsideTheEightMeanSlot0) {
    // Valid slots run from 0 to 7, so both 9 and -1 end up in slot 0, for backgrounds and views
    // alike. Index 7 is written too, to show that the last slot is still its own.
    EXPECT_TRUE(Write("background_x", 5, 9));
    EXPECT_EQ(game.room.backgrounds[0].x, 5);
    EXPECT_EQ(Read("background_x", 9).Real(), 5);
    EXPECT_TRUE(Write("background_x", 6, 7));
    EXPECT_EQ(game.room.backgrounds[7].x, 6);
    EXPECT_TRUE(Write("view_wport", 300.5, -1));
    EXPECT_EQ(game.room.views[0].wport, 300);
    EXPECT_TRUE(Write("background_visible", 0.6, 2));
    EXPECT_TRUE(game.room.backgrounds[2].visible);
}

TEST_F(RoomVariables, InstanceIdsOfTheActiveList) {
    const double count = Read("instance_count").Real();
    EXPECT_EQ(count, 2);
    EXPECT_EQ(Read("instance_id", 0).Real(), first->id);
    // The count is used as an index one past the last instance. Like -1, it gives -4 and not an
    // id.
    EXPECT_EQ(Read("instance_id", static_cast<int32_t>(count)).Real(), -4);
    EXPECT_EQ(Read("instance_id", -1).Real(), -4);
}

TEST_F(RoomVariables, RoomSizeAndCaptionAreWritten) {
    // Sizes round halves to the even neighbour: 800.5 becomes 800 and 601.5 becomes 602.
    EXPECT_TRUE(Write("room_width", 800.5));
    EXPECT_TRUE(Write("room_height", 601.5));
    EXPECT_EQ(game.room.width, 800);
    EXPECT_EQ(game.room.height, 602);
    EXPECT_TRUE(Write("room_caption", "Brisella"));
    EXPECT_STREQ(Read("room_caption").Text(), "Brisella");
    EXPECT_TRUE(Write("room_caption", 3));
    EXPECT_STREQ(Read("room_caption").Text(), "");
}

TEST_F(RoomVariables, WithoutARoomTheyReadZeroAndWritesChangeNothing) {
    // The room object stays in the fixture and merely stops being the current one, so its width of
    // 640 and its background can be checked at the end for writes that got through.
    SetCurrentRoom(nullptr);
    for (const char* name :
         {"room", "room_width", "room_speed", "background_x", "view_xview", "instance_count"})
        EXPECT_EQ(Read(name).Real(), 0) << name;
    EXPECT_EQ(Read("instance_id", 0).Real(), -4);
    for (const char* name : {"room_width", "room_caption", "background_x", "view_xview"})
        EXPECT_FALSE(Write(name, 5)) << name;
    EXPECT_EQ(game.room.width, 640);
    EXPECT_EQ(game.room.backgrounds[0].x, 0);
}

TEST(RoomVariable, WritingRoomAsksForTheRoundedRoom) {
    using namespace room_game;
    // This test does not use the fixture above, so it sets up the built-in variable table itself
    // and frees it at the end.
    Variable_BuiltIn_Init();
    RoomGame game;
    packer::PackageContents contents;
    contents.objects = {LoggingObject("obj_log")};
    contents.rooms = {RoomWith("rm_a"), RoomWith("rm_b"), RoomWith("rm_c")};
    ASSERT_TRUE(game.Load(contents));
    Run_Restart();
    // No instance is placed here, and the access call still needs one to read on; a bare instance
    // will do, as global variables ignore it.
    CInstance reader(0);
    g_reader = &reader;
    EXPECT_EQ(Read("room").Real(), 0);
    EXPECT_EQ(Read("room_last").Real(), 2);
    EXPECT_TRUE(Write("room", 2.4));
    // Writing room records the request, with 2.4 rounded to 2; PendingRoomChange holds it.
    EXPECT_EQ(PendingRoomChange, 2);
    Variable_BuiltIn_Free();
}

} // namespace
