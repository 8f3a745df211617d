/*
 * Starts small packages, moves between their rooms and compares the exact order in which events
 * and creation codes ran. The objects log each event under the short name that the fixture gives
 * the instance's id, and a test can hook its own code into an event through Actions. Taking the
 * log also empties it, so a test takes it once after the start to see only what the switch itself
 * causes. Room changes are made directly with SwitchRoom, or left pending for the start or the
 * main loop to carry out.
 */
#include "tests/support/PackageFixture.h"
#include "tests/support/RoomGame.h"

#include "Code/Code_Variable.h"
#include "Graphics_API/Graphics_DisplayM.h"
#include "Object/Instance.h"
#include "Room/CRoom.h"
#include "Room/Room_Main.h"
#include "Run/Run_Command.h"
#include "Run/Run_Main.h"

#include <gtest/gtest.h>

namespace {

using namespace room_game;
using Lines = std::vector<std::string>;

// These are positions in the package's object list, so they must follow the order in which
// TwoRooms fills it.
constexpr int32_t kLog = 0, kKeep = 1;

// Room 0 holds I1 and I2 of obj_log (pre-create and creation code each) and has creation code; room 1
// holds I3; obj_keep (index 1) is persistent.
packer::PackageContents TwoRooms() {
    packer::PackageContents contents;
    packer::ObjectRecord keep = LoggingObject("obj_keep");
    keep.persistent = true;
    contents.objects = {LoggingObject("obj_log"), keep};
    packer::RoomInstanceRecord first = InstanceOf(kLog, 100001), second = InstanceOf(kLog, 100002);
    // The loop goes over pointers so that the two records themselves get the codes before they are
    // copied into the room below.
    for (packer::RoomInstanceRecord* instance : {&first, &second}) {
        instance->preCreateCode = kPreCreateCode;
        instance->creationCode = kCreationCode;
    }
    contents.rooms = {RoomWith("rm_a", {first, second}), RoomWith("rm_b", {InstanceOf(kLog, 100003)})};
    contents.rooms[0].creationCode = kRoomCreationCode;
    return contents;
}

struct RoomSwitch : testing::Test {
    void SetUp() override { Names = {{100001, "I1"}, {100002, "I2"}, {100003, "I3"}, {100004, "K"}}; }
    void Load(const packer::PackageContents& contents) {
        ASSERT_TRUE(game.Load(contents)) << consoles.error.text;
    }
    ConsoleCapture consoles;
    RoomGame game;
};

// Each instance goes through its four creation steps before the next one begins. Game start then
// reaches all of them, the room's creation code follows, and room start comes last.
TEST_F(RoomSwitch, GameStartRunsCreationInCreationOrder) {
    Load(TwoRooms());
    Run_Restart();
    EXPECT_EQ(game.TakeLog(),
              (Lines{"pre-create I1", "pre-create code I1", "create I1", "creation code I1", "pre-create I2",
                     "pre-create code I2", "create I2", "creation code I2", "game start I1", "game start I2",
                     "room creation code room", "room start I1", "room start I2"}));
    EXPECT_EQ(Run_RoomIndex, 0);
}

// The destroy and clean-up events run at once, nested in the pre-create event, but the instance
// stays in place until the creation pass is over and so still gets its remaining three steps.
TEST_F(RoomSwitch, InstanceDestroyedInItsPreCreateEventStillGetsCreate) {
    Load(TwoRooms());
    Actions[kPreCreate] = [](CInstance* self) {
        if (self->id == 100001) InstanceDestroy(self, self, 0, nullptr);
    };
    Run_Restart();
    const Lines log = game.TakeLog();
    // Six lines belong to I1. The seventh shows that the pass goes on to I2 as usual.
    const Lines first(log.begin(), log.begin() + 7);
    EXPECT_EQ(first, (Lines{"pre-create I1", "destroy I1", "clean-up I1", "pre-create code I1", "create I1",
                            "creation code I1", "pre-create I2"}));
    EXPECT_EQ(InstanceById(100001), nullptr); // deleted after the creation pass
}

TEST_F(RoomSwitch, PersistentInstanceIsCarriedToTheNextRoom) {
    packer::PackageContents contents = TwoRooms();
    contents.rooms[0].instances.push_back(InstanceOf(kKeep, 100004, 55, 66));
    Load(contents);
    Run_Restart();
    CInstance* keep = InstanceById(100004);
    ASSERT_NE(keep, nullptr);
    // The alarm and the new position differ from what the package gives (55, 66), so finding them
    // after the switch proves that the instance was carried over and not created afresh.
    keep->alarm[3] = 9;
    keep->SetPosition(70, 80);
    game.TakeLog();

    SwitchRoom(1);
    const Lines log = game.TakeLog();
    EXPECT_EQ(log, (Lines{"room end I1", "room end I2", "room end K", "pre-create I3", "create I3",
                          "room start I3", "room start K"}));
    // Looked up again by id, so the test does not depend on the instance keeping its address
    // across the switch.
    keep = InstanceById(100004);
    ASSERT_NE(keep, nullptr);
    EXPECT_EQ(keep->x, 70);
    EXPECT_EQ(keep->y, 80);
    EXPECT_EQ(keep->alarm[3], 9);
    EXPECT_EQ(InstanceById(100001), nullptr); // room A was not persistent: its instances went with it
    // The two are I3 and the carried K.
    EXPECT_EQ(Run_Room->activeInstances.count, 2);
}

TEST_F(RoomSwitch, PersistentRoomKeepsItsInstancesAndTakesBackTheCarriedOne) {
    packer::PackageContents contents = TwoRooms();
    contents.rooms[0].persistent = true;
    contents.rooms[0].instances.push_back(InstanceOf(kKeep, 100004));
    Load(contents);
    Run_Restart();
    InstanceById(100001)->SetPosition(12, 34);
    SwitchRoom(1);
    EXPECT_EQ(InstanceById(100001), nullptr); // kept in room A, out of reach
    InstanceById(100004)->SetPosition(1, 2);
    game.TakeLog();

    // On the way back I1 and I2 get room start but no creation events, because the room kept them
    // as they were.
    SwitchRoom(0);
    EXPECT_EQ(game.TakeLog(),
              (Lines{"room end I3", "room end K", "room start I1", "room start I2", "room start K"}));
    ASSERT_NE(InstanceById(100001), nullptr);
    EXPECT_EQ(InstanceById(100001)->x, 12);
    EXPECT_EQ(InstanceById(100004)->x, 1); // the carried copy overwrote the room's own K
    // Walks the room's list and counts by id, since a lookup by id would not reveal a second K.
    // The object's own instance list must agree.
    int32_t ks = 0;
    for (CInstance* instance = Run_Room->activeInstances.head; instance; instance = instance->depthNext)
        ks += instance->id == 100004;
    EXPECT_EQ(ks, 1);
    EXPECT_EQ(ObjectByIndex(kKeep)->instances.count, 1);
}

TEST_F(RoomSwitch, RoomGotoInACreateEventStopsTheRestAndSwitchesAtTheFramesEnd) {
    Load(TwoRooms());
    Actions[kCreate] = [](CInstance* self) {
        if (self->id == 100001) Command_RoomGoto(1);
    };
    Run_Start(); // the switch asked for while the game starts happens at once
    // The gate stops the pre-create and create events of I2 (not persistent); its codes still run.
    EXPECT_EQ(game.TakeLog(),
              (Lines{"pre-create I1", "pre-create code I1", "create I1", "creation code I1",
                     "pre-create code I2", "creation code I2", "room creation code room", "room end I1",
                     "room end I2", "pre-create I3", "create I3", "room start I3"}));
    EXPECT_EQ(Run_RoomIndex, 1);

    // From a running room the change waits for the end of the frame.
    Actions[kCreate] = nullptr;
    Actions[kStep] = [](CInstance*) { Command_RoomGoto(0); };
    Run_PacingEnabled = false;
    MainLoop_Iteration();
    Run_PacingEnabled = true;
    const Lines log = game.TakeLog();
    // No end step or draw comes between the step that asks and the room end: the rest of the frame
    // is skipped. Later lines belong to room 0's start and are not compared.
    EXPECT_EQ(Lines(log.begin(), log.begin() + 4),
              (Lines{"animation end I3", "begin step I3", "step I3", "room end I3"}));
    EXPECT_EQ(Run_RoomIndex, 0);
}

TEST_F(RoomSwitch, PendingChangesAtTheEndOfTheFrame) {
    struct Case {
        int32_t change;
        bool presented;
        bool running;
        int32_t roomAfter;
    };
    // Each row gives the pending value, then what one iteration must leave behind. With -1 the
    // frame runs in full; -100 and -400 stop the loop after presenting; -200 presents and starts
    // the game over in room 0; a room index switches without presenting.
    const Case cases[] = {
        {-1, true, true, 0},   {-100, true, false, 0}, {-400, true, false, 0},
        {-200, true, true, 0}, {1, false, true, 1},
    };
    setenv("VEL_DISPLAY", "none", 1); // frames are presented without a window
    for (const Case& c : cases) {
        Load(TwoRooms());
        Run_Start();
        game.TakeLog();
        // The hook refers to this pass's case, so it is cleared before the next pass begins.
        Actions[kEndStep] = [&](CInstance* self) {
            if (self->id == 100001) PendingRoomChange = c.change;
        };
        Run_PacingEnabled = false;
        // The count runs on across passes, so only the difference over this iteration is compared.
        const int64_t presented = Display_PresentedFrames();
        Display_Init(0, 0, 0);
        MainLoop_Iteration();
        Run_PacingEnabled = true;
        EXPECT_EQ(Display_PresentedFrames() - presented, c.presented ? 1 : 0) << c.change;
        EXPECT_EQ(Run_Running, c.running) << c.change;
        EXPECT_EQ(Run_RoomIndex, c.roomAfter) << c.change;
        const Lines log = game.TakeLog();
        const bool drew = std::find(log.begin(), log.end(), "draw I1") != log.end();
        EXPECT_EQ(drew, c.change == -1) << c.change; // the step ends early when a change is pending
        // The room index is 0 after a restart just as it is without any change, so only the game
        // end and game start lines tell the two apart.
        if (c.change == -200) {
            EXPECT_TRUE(std::find(log.begin(), log.end(), "game end I1") != log.end() &&
                        std::find(log.begin(), log.end(), "game start I1") != log.end());
        }
        Actions.clear();
        Display_Shutdown();
        Texture_ResetTable(); // the display's white texture
        Run_Running = false;
        Run_Finish();
        PendingRoomChange = -1;
        game.TakeLog();
    }
    unsetenv("VEL_DISPLAY");
}

// Room end reaches every instance first. The persistent K, which a room change would have carried
// on, then gets its clean-up, and game end follows for all three.
TEST_F(RoomSwitch, FinishingTheRunEndsTheGameForEveryInstance) {
    packer::PackageContents contents = TwoRooms();
    contents.rooms[0].instances.push_back(InstanceOf(kKeep, 100004));
    Load(contents);
    Run_Restart();
    game.TakeLog();
    Run_Finish();
    EXPECT_EQ(game.TakeLog(), (Lines{"room end I1", "room end I2", "room end K", "clean-up K", "game end I1",
                                     "game end I2", "game end K"}));
    EXPECT_EQ(Run_Room, nullptr);
    EXPECT_EQ(InstanceById(100001), nullptr);
}

// With no first room to enter, the restart leaves -100 pending, the value that stops the loop in
// the test above.
TEST_F(RoomSwitch, AnEmptyRoomOrderEndsTheGame) {
    packer::PackageContents contents = TwoRooms();
    contents.header.roomOrder.clear();
    contents.rooms.clear();
    Load(contents);
    Run_Restart();
    EXPECT_EQ(PendingRoomChange, -100);
    EXPECT_EQ(Run_Room, nullptr);
}

} // namespace
