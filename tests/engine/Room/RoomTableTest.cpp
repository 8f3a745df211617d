/*
 * Builds small game packages in memory, loads them through the shared game fixture and checks what
 * the engine's room table and running room hold afterwards. The path under test runs from package
 * records to the room resources of the table, and from a resource to the running room when it
 * starts. Some tests stop at the table, others start a room and look at the instances and tiles
 * made from its definition. Damaged packages must make the load fail with a particular message on
 * the captured error console. The room order, the last instance id and the running room are
 * globals, so a load has to come before the code that reads them.
 */
#include "tests/support/PackageFixture.h"
#include "tests/support/RoomGame.h"

#include "Code/CCode.h"
#include "Object/Instance.h"
#include "Room/CRoom.h"
#include "Room/Room_Main.h"
#include "Run/Run_Room.h"

#include <gtest/gtest.h>
#include <cmath>

namespace {

using namespace room_game;

// Members are built in the order written and destroyed in reverse, so the console capture is there
// before the game and outlives it.
struct RoomTable : testing::Test {
    ConsoleCapture consoles;
    RoomGame game;
};

// Rooms get the table indices 0, 1, 2 and so on in the order of the names. The one object has
// index 0, so instances made with InstanceOf(0, ...) are of the logging object.
packer::PackageContents RoomsNamed(std::initializer_list<const char*> names) {
    packer::PackageContents contents;
    contents.objects = {LoggingObject("obj_log")};
    for (const char* name : names)
        contents.rooms.push_back(RoomWith(name));
    return contents;
}

TEST_F(RoomTable, NeighboursInTheOrder) {
    ASSERT_TRUE(game.Load(RoomsNamed({"rm_a", "rm_b", "rm_c"})));
    EXPECT_EQ(Room_Next(1), 2);
    EXPECT_EQ(Room_Previous(1), 0);
    // Neither end of the order gives -1 here, nor the room at the opposite end: with three rooms,
    // the next of the last and the previous of the first are both room 1.
    EXPECT_EQ(Room_Next(2), 1);
    EXPECT_EQ(Room_Previous(0), 1);
    EXPECT_EQ(Room_First(), 0);
    EXPECT_EQ(Room_Last(), 2);
    // With a single entry there is no neighbour on either side, and -1 is the answer; an empty
    // order gives -1 for the first and last room too.
    RoomOrder = {0};
    EXPECT_EQ(Room_Next(0), -1);
    EXPECT_EQ(Room_Previous(0), -1);
    RoomOrder.clear();
    EXPECT_EQ(Room_First(), -1);
    EXPECT_EQ(Room_Last(), -1);
}

TEST_F(RoomTable, NamesFindAddAndDuplicate) {
    packer::PackageContents contents = RoomsNamed({"rm_a", "rm_b", "rm_a"});
    packer::RoomRecord empty;
    // A record marked empty still takes up index 3, so later rooms keep their places: 4 + 10 = 14
    // entries. Its slot has no name and can't be duplicated.
    empty.empty = true;
    contents.rooms.push_back(empty);
    for (int i = 4; i < 14; ++i)
        contents.rooms.push_back(RoomWith("rm_" + std::to_string(i)));
    contents.header.roomOrder = {0};
    ASSERT_TRUE(game.Load(contents)) << consoles.error.text;
    EXPECT_EQ(Room_Number(), 14);
    // Rooms 0 and 2 share this name; the lower index is found. The search also minds upper and
    // lower case.
    EXPECT_EQ(Room_Find("rm_a"), 0);
    EXPECT_EQ(Room_Find("RM_A"), -1);
    EXPECT_STREQ(Room_Name(-1), "<undefined>");
    EXPECT_STREQ(Room_Name(3), "<undefined>");
    EXPECT_EQ(Room_Duplicate(3), -1);

    // The copy goes to the end of the table, at index 14, and its generated name carries that
    // index. Its width of 100 comes from room 1, whereas an added room starts with defaults such
    // as width 640.
    EXPECT_EQ(Room_Duplicate(1), 14);
    EXPECT_STREQ(Room_Name(14), "__newroom14");
    EXPECT_EQ(Room_Data(14)->width, 100);
    const int32_t added = Room_Add();
    EXPECT_EQ(added, 15);
    EXPECT_EQ(Room_Data(added)->speed, 30);
    EXPECT_EQ(Room_Data(added)->width, 640);
}

TEST_F(RoomTable, RecordsBecomeRoomsAndInstances) {
    packer::PackageContents contents = RoomsNamed({"rm_a"});
    contents.objects.push_back(LoggingObject("obj_quiet", {kCreate}));
    packer::RoomRecord& room = contents.rooms[0];
    room.caption = "Course";
    room.speed = 62;
    room.persistent = true;
    // The second flag has the opposite sense to the field it sets: keeping the display buffer
    // becomes clearDisplayBuffer false.
    room.flags = packer::kRoomViewsEnabled | packer::kRoomKeepDisplayBuffer;
    room.gravityY = 9.8f;
    room.physicsWorld = true;
    room.backgrounds[2] = {true, true, 4, 16, 32, false, true, 2, -3, false};
    room.views[1].visible = true;
    room.views[1].xview = 40;
    room.views[1].wport = 480;
    packer::RoomInstanceRecord coloured = InstanceOf(1, 100007, 30, 40);
    // The top byte 0x80 is the alpha, 128 of 255. The lower three bytes are 0x563412: an instance
    // takes them in reverse order, as 0x123456, while the tile below with the same word keeps them
    // as they stand.
    coloured.colour = 0x80563412;
    coloured.xscale = -2;
    coloured.rotation = 90;
    room.instances = {InstanceOf(-1, 100006), coloured};
    packer::RoomTileRecord tile;
    tile.colour = 0x80563412;
    tile.id = 10000005;
    tile.depth = 500;
    room.tiles = {tile};
    ASSERT_TRUE(game.Load(contents)) << consoles.error.text;

    const CRoom* resource = Room_Data(0);
    EXPECT_EQ(resource->name, "rm_a");
    EXPECT_EQ(resource->caption, "Course");
    EXPECT_EQ(resource->speed, 62);
    EXPECT_TRUE(resource->persistent);
    EXPECT_TRUE(resource->viewsEnabled);
    EXPECT_FALSE(resource->clearWindow);
    EXPECT_FALSE(resource->clearDisplayBuffer);
    EXPECT_TRUE(resource->physicsWorld);
    // The fraction is dropped, not rounded: 9.8 becomes 9.
    EXPECT_EQ(resource->gravityY, 9);
    const RoomBackground& background = resource->backgrounds[2];
    EXPECT_TRUE(background.visible && background.foreground);
    EXPECT_EQ(background.index, 4);
    EXPECT_EQ(background.y, 32.0f);
    EXPECT_FALSE(background.tileHorizontally);
    EXPECT_EQ(background.vspeed, -3.0f);
    EXPECT_TRUE(resource->views[1].visible);
    EXPECT_EQ(resource->views[1].xview, 40.0f);
    EXPECT_EQ(resource->views[1].wport, 480);
    EXPECT_TRUE(resource->tiles.empty()); // a resource holds no tiles of its own

    {
        // The inner block ends this copy's life before the room is started below and makes its own
        // instance 100007.
        CRoom made;
        made.CopyFrom(*resource, false, true);
        EXPECT_EQ(made.creationOrder, std::vector<int32_t>{100007}); // object -1 makes no entry
        EXPECT_EQ(made.activeInstances.count, 1);                    // and no instance
    }
    StartRoom(0, false);
    CRoom* running = Run_Room;
    ASSERT_NE(running, nullptr);
    EXPECT_TRUE(running->creationOrder.empty()); // consumed by the start
    CInstance* instance = InstanceById(100007);
    ASSERT_NE(instance, nullptr);
    EXPECT_FLOAT_EQ(instance->imageAlpha, 128.0f / 255.0f);
    EXPECT_EQ(instance->imageBlend, 0x123456u);
    EXPECT_EQ(instance->imageXScale, -2.0f);
    EXPECT_EQ(instance->imageAngle, 90.0f);
    EXPECT_EQ(instance->x, 30.0f);
    ASSERT_EQ(running->tiles.size(), 1u);
    EXPECT_EQ(running->tiles[0].blend, 0x563412u);
    EXPECT_FLOAT_EQ(running->tiles[0].alpha, 128.0f / 255.0f);
    EXPECT_EQ(running->tiles[0].depth, 500.0f);
    // The result is a position in the tile list, not an id, so 0 means found and -1 means absent.
    EXPECT_EQ(running->FindTile(10000005), 0);
}

// A copy without creating from the definition reads no tiles that are not there; the copy makes its
// tiles from its own definition when it starts.
TEST_F(RoomTable, DuplicatedRoomMakesItsTilesWhenItStarts) {
    packer::PackageContents contents = RoomsNamed({"rm_a"});
    contents.rooms[0].tiles.resize(3);
    ASSERT_TRUE(game.Load(contents));
    const int32_t copy = Room_Duplicate(0);
    EXPECT_TRUE(Room_Data(copy)->tiles.empty());
    ASSERT_TRUE(Room_Assign(0, copy));
    EXPECT_TRUE(Room_Data(0)->tiles.empty());
    StartRoom(copy, false);
    // The three tiles come from the definition the copy carries, since its tile list was still
    // empty before the start.
    EXPECT_EQ(Run_Room->tiles.size(), 3u);
}

// Each case spoils one thing in an otherwise loadable one-room package, so the message can only
// come from that damage. The limits are tested one past the end: nine entries where eight fit, and
// kCodeCount as a code index.
TEST_F(RoomTable, DamagedRecordsFailTheLoad) {
    struct Case {
        const char* what;
        std::function<void(packer::PackageContents&)> damage;
        const char* message;
    };
    const Case cases[] = {
        {"nine backgrounds", [](auto& c) { c.rooms[0].backgrounds.resize(9); },
         "more than 8 background entries"},
        {"nine views", [](auto& c) { c.rooms[0].views.resize(9); }, "more than 8 view entries"},
        {"room code", [](auto& c) { c.rooms[0].creationCode = kCodeCount; },
         "code index names no compiled code"},
        {"instance code",
         [](auto& c) {
             c.rooms[0].instances = {InstanceOf(0, 100001)};
             c.rooms[0].instances[0].preCreateCode = 5000;
         },
         "code index names no compiled code"},
        {"order",
         [](auto& c) {
             // Room 0 exists and 3 doesn't, so the check has to go on past the first entry.
             c.header.roomOrder = {0, 3};
         },
         "room order names missing room 3"},
    };
    for (const Case& c : cases) {
        packer::PackageContents contents = RoomsNamed({"rm_a"});
        c.damage(contents);
        // Without this, a message left by the previous case could satisfy the search.
        consoles.error.text.clear();
        EXPECT_FALSE(game.Load(contents)) << c.what;
        EXPECT_NE(consoles.error.text.find(std::string("Damaged game package: chunk ROOM: ") + c.message),
                  std::string::npos)
            << c.what << ": " << consoles.error.text;
    }
}

// Gravity is kept whole; a stored figure no whole number holds still loads.
TEST_F(RoomTable, GravityBeyondAWholeNumberLoads) {
    // The first figure is above the 32-bit maximum of 2147483647, and converting any of these to
    // an integer by a plain cast is undefined in C++. The negated value in gravityY tries both
    // signs.
    for (float gravity : {3e9f, -1e30f, INFINITY, NAN}) {
        packer::PackageContents contents = RoomsNamed({"rm_a"});
        contents.rooms[0].physicsWorld = true;
        contents.rooms[0].gravityX = gravity;
        contents.rooms[0].gravityY = -gravity;
        EXPECT_TRUE(game.Load(contents)) << gravity << ": " << consoles.error.text;
    }
}

TEST_F(RoomTable, ListsOutsideThePackageFailTheLoad) {
    packer::PackageContents contents = RoomsNamed({"rm_a"});
    contents.rooms[0].instances = {InstanceOf(0, 100001)};
    std::vector<uint8_t> bytes;
    std::string error;
    ASSERT_TRUE(packer::WritePackage(contents, {"GEN8", "OBJT", "ROOM", "STRG"}, bytes, error));
    // The record is the first after ROOM's count and offset; its instance list offset is word 12.
    size_t at = 8;
    // Starts after the 8 bytes of the outer header. Each chunk has a 4-byte tag and a 4-byte size,
    // so the next tag is 8 plus the size further on.
    while (at < bytes.size() && memcmp(&bytes[at], "ROOM", 4) != 0)
        at += 8 + U32(bytes, at + 4);
    ASSERT_LT(at, bytes.size());
    const size_t record = U32(bytes, at + 12);
    // The first offset lies far past the end. The second is inside the file but leaves only two
    // bytes, too few for the list's 4-byte count.
    for (uint32_t bad : {0x7FFFFFF0u, static_cast<uint32_t>(bytes.size() - 2)}) {
        std::vector<uint8_t> damaged = bytes;
        // Word 12 begins at byte 12 * 4 = 48 of the record.
        PutU32(damaged, record + 48, bad);
        consoles.error.text.clear();
        EXPECT_FALSE(LoadPackageBytes(damaged).secondPass);
        EXPECT_NE(consoles.error.text.find("Damaged game package: chunk ROOM: instance list out of bounds"),
                  std::string::npos)
            << consoles.error.text;
    }
}

TEST_F(RoomTable, TilesOfTheRunningRoom) {
    CRoom room;
    RoomTile tile;
    tile.width = tile.height = 10;
    tile.depth = 5;
    tile.x = 0;
    room.AddTile(tile);
    tile.x = 4;
    room.AddTile(tile);
    tile.x = 6;
    const int32_t third = room.AddTile(tile);
    tile.depth = 7;
    room.AddTile(tile);
    // Centres at x 5, 9 and 11: the nearest wins, the earlier on a tie; right edges are outside.
    EXPECT_EQ(room.FindTileAt(5, 7, 5), 0);
    EXPECT_EQ(room.FindTileAt(5, 8, 5), 1);
    // Tile 0 ends at x 10 and is out, and the centres 9 and 11 are both 1 away, so the earlier
    // index 1 wins.
    EXPECT_EQ(room.FindTileAt(5, 10, 5), 1);
    EXPECT_EQ(room.FindTileAt(5, 16, 5), -1);
    EXPECT_EQ(room.FindTileAt(6, 7, 5), -1);
    // Sorting moves tiles about, so the id is taken while the index from AddTile still holds.
    const int32_t id = room.tiles[static_cast<size_t>(third)].id;
    // Greater depths come first: the tile at 7 moves to the front and the three at 5 follow with x
    // 0, 4 and 6.
    room.SortTiles();
    EXPECT_EQ(room.tiles[0].depth, 7.0f);
    EXPECT_EQ(room.tiles[3].x, 6.0f); // equal depths keep their order
    room.DeleteTile(room.FindTile(id));
    EXPECT_EQ(room.FindTile(id), -1);
    EXPECT_EQ(room.tiles.size(), 3u);

    // Tile layers: the tiles at exactly one depth.
    room.HideTileLayer(5);
    EXPECT_TRUE(room.tiles[0].visible); // depth 7
    EXPECT_FALSE(room.tiles[1].visible || room.tiles[2].visible);
    room.ShowTileLayer(5);
    room.ShiftTileLayer(5, 100, 1);
    EXPECT_EQ(room.tiles[1].x, 100.0f);
    EXPECT_EQ(room.tiles[2].y, 1.0f);
    room.DeleteTilesAt(5, 101, 2); // holds only the tile now at x 100
    EXPECT_EQ(room.tiles.size(), 2u);
    // Moves the last tile at depth 5 in with the one at 7, so deleting that single layer empties
    // the room.
    room.SetTileLayerDepth(5, 7);
    room.DeleteTileLayer(7);
    EXPECT_TRUE(room.tiles.empty());
}

TEST_F(RoomTable, AddedRoomsMakeTheirDefinitionsInstancesAndTiles) {
    ASSERT_TRUE(game.Load(RoomsNamed({"rm_a"})));
    // The next instance id is one above the last. Naming it before the definition takes it lets
    // the log show "create added".
    Names = {{Room_LastInstanceId + 1, "added"}};
    const int32_t added = Room_Add();
    CRoom* resource = Room_Data(added);
    const int32_t id = resource->AddInstanceDefinition(3, 4, 0);
    RoomTileEntry tile;
    tile.depth = 9;
    const int32_t tileId = resource->AddTileDefinition(tile);
    resource->AddTileDefinition(tile);
    resource->ClearInstanceDefinitions(); // removes nothing
    SwitchRoom(added);
    ASSERT_NE(InstanceById(id), nullptr);
    EXPECT_EQ(InstanceById(id)->x, 3.0f);
    EXPECT_EQ(Run_Room->speed, 30);
    EXPECT_EQ(Run_Room->tiles.size(), 2u);
    EXPECT_EQ(Run_Room->FindTile(tileId), 0);
    const std::vector<std::string> log = game.TakeLog();
    EXPECT_NE(std::find(log.begin(), log.end(), "create added"), log.end());
    // Unlike the call for instances above, this one does empty its list.
    resource->ClearTileDefinitions();
    EXPECT_TRUE(resource->definition->tiles.empty());
}

} // namespace
