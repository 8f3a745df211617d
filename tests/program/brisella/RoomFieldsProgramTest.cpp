// The program on a room whose view and port fields, or whose sprite's origin, lie far outside any screen:
// it enters the room, steps and draws it, and ends through the frame limit without a fault.
#include "ProgramRun.h"
#include "tests/engine/Sprite/SpriteFixture.h"
#include "tests/support/TempFolder.h"

#include <functional>
#include <gtest/gtest.h>
#include <limits>

namespace {

constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
constexpr int32_t kMin = std::numeric_limits<int32_t>::min();

// One room with views on, view 0 shown, an instance of a sprite-drawing object, a background and a tile.
packer::PackageContents RoomContents() {
    // Builds the ordinary room that each case then bends in one respect. The cases rely on its
    // rooms[0], views[0] and sprites[0], so these must stay present.
    packer::PackageContents contents = FramedContents();
    packer::ObjectRecord object;
    object.name = "obj_drawn";
    object.spriteWord = 0;
    contents.objects = {object};
    packer::RoomRecord room;
    room.name = "rm_far";
    room.flags = packer::kRoomViewsEnabled;
    room.views[0].visible = true;
    room.backgrounds[0].visible = true;
    room.backgrounds[0].index = 0;
    packer::RoomInstanceRecord instance;
    instance.id = 100001;
    instance.x = instance.y = 10;
    room.instances = {instance};
    room.tiles = {packer::RoomTileRecord{}};
    contents.rooms = {room};
    contents.header.roomOrder = {0};
    // Kept equal to the highest instance id in the room, the one placed above.
    contents.header.lastInstanceId = 100001;
    return contents;
}

// One variation of the room: the label printed when it fails, and the edit made to fresh contents
// before they are packed.
struct Case {
    const char* what;
    std::function<void(packer::PackageContents&)> change;
};

// Runs the whole program once per case. The values are chosen so that sums and differences of the
// fields leave the 32-bit range, which plain int32_t arithmetic could not hold.
TEST(RoomFieldsProgram, FarOutViewsPortsAndSpriteOriginsRunWithoutFault) {
    const Case cases[] = {
        {"ports at the largest",
         [](packer::PackageContents& contents) {
             packer::RoomRecord& r = contents.rooms[0];
             // Position plus size comes to 4294967294, about twice what an int32_t can hold.
             r.views[0].xport = r.views[0].yport = r.views[0].wport = r.views[0].hport = kMax;
         }},
        {"ports at the smallest",
         [](packer::PackageContents& contents) {
             packer::RoomRecord& r = contents.rooms[0];
             // Here position plus size is -4294967296, past the lower end of the range.
             r.views[0].xport = r.views[0].yport = r.views[0].wport = r.views[0].hport = kMin;
         }},
        // The ports' extent is 2 pixels, so the far corner scales past 32 bits.
        {"far port reaching back",
         [](packer::PackageContents& contents) {
             packer::RoomRecord& r = contents.rooms[0];
             r.views[0].xport = r.views[0].yport = 2000000000;
             // The size is negative, -1998999999, so the far edge lands at 1000001, well before
             // the near edge at 2000000000.
             r.views[0].wport = r.views[0].hport = 1000001 - 2000000000;
         }},
        {"two views far apart",
         [](packer::PackageContents& contents) {
             packer::RoomRecord& r = contents.rooms[0];
             // The copy carries the visible flag along, so both views are shown; only the ports
             // differ afterwards.
             r.views[1] = r.views[0];
             // View 1 ends exactly at kMax and view 0 starts at kMin, so each port's own edges fit
             // in 32 bits while the distance across both, 4294967295, does not.
             r.views[1].xport = r.views[1].yport = kMax - 1;
             r.views[1].wport = r.views[1].hport = 1;
             r.views[0].xport = r.views[0].yport = kMin;
             r.views[0].wport = r.views[0].hport = 1;
         }},
        {"views at the largest",
         [](packer::PackageContents& contents) {
             packer::RoomRecord& r = contents.rooms[0];
             // The same overflow as with the ports, but in the part of the room that is viewed:
             // its far edge is at 4294967294.
             r.views[0].xview = r.views[0].yview = r.views[0].wview = r.views[0].hview = kMax;
         }},
        {"sprite origins at the largest",
         [](packer::PackageContents& contents) {
             contents.sprites[0].originX = contents.sprites[0].originY = kMax;
         }},
        {"sprite origins at the smallest",
         [](packer::PackageContents& contents) {
             contents.sprites[0].originX = contents.sprites[0].originY = kMin;
         }},
    };
    // Both folders serve all the cases: game.pkg is replaced each time, while the save area
    // carries over from one case to the next.
    TempFolder work, home;
    for (const Case& c : cases) {
        // Built anew for each case, so one case's extreme values never reach another.
        packer::PackageContents contents = RoomContents();
        c.change(contents);
        ProgramResult ran =
            RunFixturePackage(work.Path(), home.Path(), WritePackageOf(contents), {{"VEL_TEST_FRAMES", "3"}});
        // A crash or a hang leaves the exit code at -1, so 0 shows that the program ended by
        // itself.
        EXPECT_EQ(ran.exitCode, 0) << c.what << "\n" << ran.out << ran.err;
        // Checked apart from the exit code, so that a package refused at loading cannot pass as a
        // room that ran.
        EXPECT_EQ(ran.out.find("Failed to load the game"), std::string::npos) << c.what << ran.out;
    }
}

} // namespace
