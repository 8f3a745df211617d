// Rooms' contents from their text files: ids, creation codes, the creation orders the game relies on and
// the walk from a course's spawn point to its arrow; each fault names its file and line.
#include "tests/support/TempFolder.h"
#include "tools/packer/AssetRecords.h"
#include "tools/packer/RoomChecker.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

namespace {

// A small game: ground, a heroine's course furniture and a code table with two creation codes.
const char* const CheckerGame =
    "code_table 10 vel_Script_=0-4 vel_RoomCC_=5-9\n"
    "code 0 vel_Script_helper\n"
    "code 5 vel_RoomCC_rm_a_5_Create\n"
    "code 6 vel_RoomCC_rm_b_6_Create\n"
    "sprite spr_block size=32x32 gen=fill:FF0000\n"
    "sprite spr_spawn size=96x80 origin=48,80 gen=fill:00FF00\n"
    "sprite spr_arrow size=152x144 gen=fill:0000FF\n"
    "object obj_solid sprite=spr_block\n"
    "object obj_plat sprite=spr_block\n"
    "object obj_block parent=obj_solid sprite=spr_block\n"
    "object obj_spawn_point sprite=spr_spawn\n"
    "object obj_checkpoint sprite=spr_block\n"
    "object obj_end_course_arrow sprite=spr_arrow\n"
    "object obj_gatekeeper_block parent=obj_solid sprite=spr_block\n"
    "object obj_c4_gatekeeper sprite=spr_block\n"
    "object obj_menu\nobject obj_controller\nobject obj_debug\nobject obj_hotloom\n"
    "room rm_a size=2000x1000 speed=60 contents=a.room\n"
    "room rm_b size=2000x1000 speed=60 contents=b.room\n";

// rm_b: ground at y 900 and the instance of code 6.
const char* const RoomB = "obj_solid 0 900 scale=60,1\nobj_block 100 800 code=6\n";

struct CheckerBuilt {
    bool ok = false;
    std::string error;
    packer::PackageContents contents;
};

CheckerBuilt CheckerBuild(const std::string& roomA, const std::string& roomB = RoomB,
                          const std::string& extra = "") {
    TempFolder folder;
    std::ofstream(folder / "a.room") << roomA;
    std::ofstream(folder / "b.room") << roomB;
    CheckerBuilt built;
    packer::Manifest manifest;
    if (!packer::ParseManifest(std::string(CheckerGame) + extra, folder / "game.manifest", manifest,
                               built.error))
        return built;
    built.contents = manifest.contents;
    built.ok = packer::BuildAssetRecords(manifest, built.contents, built.error);
    // Messages name files by their path; the folder is the test's own.
    for (size_t at; (at = built.error.find(folder.Path() + "/")) != std::string::npos;)
        built.error.erase(at, folder.Path().size() + 1);
    return built;
}

TEST(RoomChecker, IdsArePinnedOrGivenFromTheFirstFreeOneAndTheHeaderStaysAboveThem) {
    CheckerBuilt built =
        CheckerBuild("obj_solid 0 900 scale=60,1\nobj_block 200 800 id=100001 code=5\nobj_block 300 800\n"
                     "tile spr_none 0,0,16,16 0,0\n");
    EXPECT_FALSE(built.ok); // a tile names a background
    EXPECT_EQ(built.error, "a.room:4: no background is named \"spr_none\"");

    built =
        CheckerBuild("obj_solid 0 900 scale=60,1\nobj_block 200 800 id=100001 code=5\nobj_block 300 800\n");
    ASSERT_TRUE(built.ok) << built.error;
    const auto& a = built.contents.rooms[0].instances;
    const auto& b = built.contents.rooms[1].instances;
    ASSERT_EQ(a.size(), 3u);
    ASSERT_EQ(b.size(), 2u);
    EXPECT_EQ(a[0].id, 100000);
    EXPECT_EQ(a[1].id, 100001);
    EXPECT_EQ(a[1].creationCode, 5);
    EXPECT_EQ(a[2].id, 100002); // the pinned one is skipped
    EXPECT_EQ(a[0].xscale, 60);
    EXPECT_EQ(b[0].id, 100003);
    EXPECT_EQ(built.contents.header.lastInstanceId, 100004u);
}

TEST(RoomChecker, FaultsNameTheirFileAndLine) {
    const std::string ground = "obj_solid 0 900 scale=60,1\n";
    struct Case {
        std::string roomA;
        std::string roomB;
        std::string extra;
        const char* error;
    } cases[] = {
        {ground + "obj_nothing 1 1 code=5\n", RoomB, "", "a.room:2: no object is named \"obj_nothing\""},
        {ground + "obj_block 1 1 code=5 id=7\nobj_block 2 2 id=7\n", RoomB, "",
         "a.room:3: id 7 is pinned twice (first at a.room:2)"},
        {ground + "obj_block 1 1 code=5 id=7\n", "obj_block 2 2 id=7 code=6\n", "",
         "b.room:1: id 7 is pinned twice (first at a.room:2)"},
        {ground, RoomB, "", "game.manifest:3: vel_RoomCC_rm_a_5_Create is placed in no room"},
        {ground + "obj_block 1 1 code=5\nobj_block 2 2 code=5\n", RoomB, "",
         "a.room:3: creation code 5 is used twice (first at a.room:2)"},
        {ground + "obj_block 1 1 code=6\n", "obj_block 2 2 code=5\n", "",
         "a.room:2: creation code 6 is vel_RoomCC_rm_b_6_Create, not one of rm_a"},
        {ground + "obj_block 1 1 code=0\n", RoomB, "",
         "a.room:2: code 0 is vel_Script_helper, not an instance creation code"},
        {ground + "obj_block 1 1 code=7\n", RoomB, "", "a.room:2: creation code 7 names no compiled code"},
        {ground + "obj_block 1 1 code=5\nobj_block 2000 5\n", RoomB, "",
         "a.room:3: obj_block at (2000,5) lies outside the room (2000x1000); mark it \"outside\" if it "
         "belongs "
         "there"},
        {ground + "obj_block 1 1 code=5\nobj_spawn_point 100 900\nobj_checkpoint 500 900\n", RoomB, "",
         "a.room:4: obj_checkpoint comes after obj_spawn_point (line 3): its Create reads the checkpoint's "
         "position"},
        {ground + "obj_block 1 1 code=5\nobj_c4_gatekeeper 50 50\nobj_gatekeeper_block 60 60\n", RoomB, "",
         "a.room:4: obj_gatekeeper_block comes after obj_c4_gatekeeper (line 3): its Create collects them"},
        {ground + "obj_block 1 1 code=5 scale=a,1\n", RoomB, "",
         "a.room:2: scale=<sx>,<sy> needs two numbers"},
        {"obj_menu 0 0\nobj_debug 0 0\nobj_controller 0 0\nobj_hotloom 0 0\n", "",
         "room rm_menu size=960x540 speed=60 contents=a.room\n",
         "a.room: rm_menu holds exactly obj_menu, obj_controller, obj_debug, obj_hotloom, in this order"},
    };
    for (const Case& c : cases) {
        CheckerBuilt built = CheckerBuild(c.roomA, c.roomB, c.extra);
        EXPECT_FALSE(built.ok) << c.roomA;
        EXPECT_EQ(built.error, c.error) << c.roomA;
    }
    // Placed on purpose beyond the edge, as an emitter over the whole room is.
    EXPECT_TRUE(CheckerBuild(ground + "obj_block 1 1 code=5\nobj_block -64 -64 outside\n").ok);
}

TEST(RoomChecker, TheWalkFindsTheArrowOnlyWithinTheHeroinesJump) {
    // Ground at 900; a ledge whose top is `rise` pixels higher, `gap` pixels to the right; the arrow on it.
    auto course = [](int rise, int gap) {
        const int top = 900 - rise, left = 640 + gap;
        return "obj_solid 0 900 scale=20,1\nobj_block 1 1 code=5\nobj_checkpoint 300 900\n"
               "obj_spawn_point 100 900\nobj_solid " +
               std::to_string(left) + " " + std::to_string(top) + " scale=20,1\nobj_end_course_arrow " +
               std::to_string(left + 100) + " " + std::to_string(top - 144) + "\n";
    };
    struct Case {
        int rise, gap;
        bool reached;
    } cases[] = {
        {0, 0, true},   {96, 0, true},   {128, 0, true},   {160, 0, false},
        {0, 160, true}, {0, 400, false}, {-80, 240, true},
    };
    for (const Case& c : cases) {
        CheckerBuilt built = CheckerBuild(course(c.rise, c.gap));
        EXPECT_EQ(built.ok, c.reached) << c.rise << " " << c.gap << ": " << built.error;
        if (!c.reached) {
            EXPECT_NE(built.error.find("a.room:6: the arrow at ("), std::string::npos) << built.error;
        }
    }
    // One-way platforms are steps too; a spawn point over nothing has no walk to start.
    EXPECT_TRUE(CheckerBuild(course(160, 0) + "obj_plat 600 820 scale=3,1\n").ok);
    CheckerBuilt floating =
        CheckerBuild("obj_block 1 1 code=5\nobj_spawn_point 100 500\nobj_end_course_arrow 300 300\n");
    EXPECT_EQ(floating.error, "a.room:2: the spawn point at (100,500) stands over no ground");
}

// A gap no jump clears is crossed on the places of a carrying platform: a path platform and the joints of
// its route, each within a leg of the next; a route with a leg longer than any of the rooms' ends the walk.
TEST(RoomChecker, TheWalkRidesThePlacesOfCarryingPlatforms) {
    const std::string rides = "object obj_path_platform parent=obj_plat sprite=spr_block\n"
                              "object obj_joint sprite=spr_block\n";
    // Ground to x 640 at 900, a ledge from x 1640 with the arrow on it: a 1000-pixel gap.
    const std::string course = "obj_solid 0 900 scale=20,1\nobj_block 1 1 code=5\nobj_checkpoint 300 900\n"
                               "obj_spawn_point 100 900\nobj_solid 1640 900 scale=10,1\n"
                               "obj_end_course_arrow 1700 756\n";
    struct Case {
        const char* name;
        std::string route;
        bool reached;
    } cases[] = {
        {"no ride", "", false},
        {"a path platform and its joints",
         "obj_path_platform 660 880\nobj_joint 1100 896\nobj_joint 1560 896\n", true},
        {"a leg too long", "obj_path_platform 660 880\nobj_joint 1560 896\n", false},
        {"joints beyond a jump with no platform", "obj_joint 1100 896\nobj_joint 1560 896\n", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CheckerBuilt built = CheckerBuild(course + c.route, RoomB, rides);
        EXPECT_EQ(built.ok, c.reached) << built.error;
    }
}

// With "rooms place_every_object", an object that no room of the game places fails the build, unless the
// game's code makes it as it runs (the heroine).
TEST(RoomChecker, EveryObjectNoRoomPlacesIsListed) {
    const std::string rooms =
        "obj_solid 0 900 scale=60,1\nobj_block 200 800 code=5\nobj_plat 0 700\n"
        "obj_checkpoint 300 900\nobj_spawn_point 100 900\nobj_end_course_arrow 400 756\n";
    const std::string everyObject = "rooms place_every_object\nobject obj_brisella\n"
                                    "object obj_icecrown_block sprite=spr_block\n";
    const std::string menu = "obj_menu 0 0\nobj_controller 0 0\nobj_debug 0 0\nobj_hotloom 0 0\n";

    EXPECT_TRUE(CheckerBuild(rooms + menu, RoomB).ok) << "without the setting";
    CheckerBuilt built = CheckerBuild(rooms + menu, RoomB, everyObject);
    EXPECT_FALSE(built.ok);
    EXPECT_NE(
        built.error.find(": no room places obj_gatekeeper_block, obj_c4_gatekeeper, obj_icecrown_block"),
        std::string::npos)
        << built.error;
    EXPECT_EQ(built.error.find("obj_brisella"), std::string::npos) << built.error;

    const std::string gatekeeper = "obj_gatekeeper_block 600 600\nobj_c4_gatekeeper 700 600\n";
    EXPECT_FALSE(CheckerBuild(rooms + gatekeeper, RoomB + menu, everyObject).ok)
        << "the crown block unplaced";
    EXPECT_TRUE(
        CheckerBuild(rooms + gatekeeper, RoomB + menu + "obj_icecrown_block 800 600\n", everyObject).ok);
    const CheckerBuilt unknown = CheckerBuild(rooms, RoomB, "rooms place_all\n");
    EXPECT_NE(unknown.error.find("unknown rooms setting \"place_all\""), std::string::npos) << unknown.error;
}

} // namespace
