/*
 * Runs the instance, event, room and game control builtins against a small loaded game. Objects
 * write their events to a log, so a test performs a call and then compares the log, the instance
 * counts or PendingRoomChange with what it expects. Load has to come first in a test, as it starts
 * room 0 and finds the instance that acts as the caller. Several tests check both sides of
 * UpdateActiveLists, because some effects show at once and others only after it. The last test
 * registers the misc family alone to check its first function numbers.
 */
#include "BuiltinCall.h"
#include "tests/support/PackageFixture.h"
#include "tests/support/RoomGame.h"
#include "tests/support/RuntimeErrorCapture.h"

#include "Function/Function_Game.h"
#include "Function/Function_Misc.h"
#include "Object/Instance.h"
#include "Object/Object_Main.h"
#include "Room/CRoom.h"
#include "Run/Run_Command.h"
#include "Run/Run_Event.h"
#include "Run/Run_Main.h"
#include "Run/Run_Room.h"
#include "Run/Run_Step.h"
#include "Support/Support_Various.h"

namespace {

using namespace room_game;
using Lines = std::vector<std::string>;

// Objects: A, B (parent A), C (parent B), each logging every event; rooms 0, 1 and 2, room 0 holding
// one A (100001).
constexpr int32_t kAInstance = 0, kBInstance = 1, kCInstance = 2;

// Builds the game that most tests load. The parent chain makes an A count include instances of B
// and C. A test can pass code lists to choose which events an object handles.
packer::PackageContents ThreeRooms(std::vector<Code> aCodes = {}, std::vector<Code> bCodes = {},
                                   std::vector<Code> cCodes = {}) {
    packer::PackageContents contents;
    contents.objects = {LoggingObject("obj_a", aCodes), LoggingObject("obj_b", bCodes),
                        LoggingObject("obj_c", cCodes)};
    contents.objects[kBInstance].parent = kAInstance;
    contents.objects[kCInstance].parent = kBInstance;
    contents.rooms = {RoomWith("rm_0", {InstanceOf(kAInstance, 100001)}), RoomWith("rm_1"), RoomWith("rm_2")};
    return contents;
}

// Loading is left to the tests rather than to SetUp, because one needs other parents and one loads
// a new game for each of its cases. Until then caller is null.
struct InstanceBuiltins : BuiltinFamilyTest<Function_Game_Init, Function_Misc_Init> {
    // Starting the room runs events of its own, so the log is emptied before the test begins. The
    // caller and the names are set anew on each load, since a later load in the same test replaces
    // the instances.
    void Load(const packer::PackageContents& contents = ThreeRooms()) {
        ASSERT_TRUE(game.Load(contents)) << consoles.error.text;
        Run_Restart();
        game.TakeLog();
        caller = InstanceById(100001);
        Names = {{100001, "A1"}};
    }
    void TearDown() override {
        // The pending change is a global, and tests leave values such as -400 in it. It goes back
        // to -1, the value the room control cases also start from.
        PendingRoomChange = -1;
        BuiltinFamilyTest::TearDown();
    }
    static bool Reported(const char* text) { return ErrorLast.find(text) != std::string::npos; }
    // Uses the room's own instance as self unless another one is given, and reduces the answer to
    // a number. Results that are not numbers need CallBuiltin directly.
    double Call(const char* name, std::vector<vel::Value> args = {}, CInstance* self = nullptr) {
        return CallBuiltin(name, std::move(args), self ? self : caller).Real();
    }
    ConsoleCapture consoles;
    RoomGame game;
    CInstance* caller = nullptr;
};

TEST_F(InstanceBuiltins, DestroyRunsItsEventsOnce) {
    Load();
    // The name has to be known before the call, because the create events are logged while
    // instance_create is still running. The next free id after 100001 is 100002.
    Names[100002] = "A2";
    const int32_t second = int32_t(Call("instance_create", {0, 0, kAInstance}));
    EXPECT_EQ(game.TakeLog(), (Lines{"pre-create A2", "create A2"}));
    EXPECT_EQ(Call("instance_number", {kAInstance}), 2); // counted at once

    // Without arguments the caller itself is destroyed.
    Call("instance_destroy");
    EXPECT_EQ(game.TakeLog(), (Lines{"destroy A1", "clean-up A1"}));
    // A second argument of 0 leaves out the destroy event but not the clean-up. The repeated call
    // on the same instance then logs nothing, so the log holds a single line.
    Call("instance_destroy", {second, 0});
    Call("instance_destroy", {second});
    EXPECT_EQ(game.TakeLog(), (Lines{"clean-up A2"}));
    // Both instances are out of the count right away, without a list update in between.
    EXPECT_EQ(Call("instance_number", {kAInstance}), 0);
    EXPECT_EQ(Call("instance_exists", {second}), 0);
}

TEST_F(InstanceBuiltins, FindCountsFromZeroAndAnswersNooneOutsideTheRange) {
    Load();
    const double second = Call("instance_create", {5, 5, kBInstance}); // B counts under A as well
    EXPECT_EQ(Call("instance_find", {kAInstance, 0}), 100001);
    EXPECT_EQ(Call("instance_find", {kAInstance, 1}), second);
    EXPECT_EQ(Call("instance_find", {kAInstance, -1}), TARGET_NOONE);
    // With two instances the valid positions are 0 and 1, so the count itself is the first
    // position past the end.
    EXPECT_EQ(Call("instance_find", {kAInstance, Call("instance_number", {kAInstance})}), TARGET_NOONE);
    EXPECT_EQ(Call("instance_number", {kBInstance}), 1);
    EXPECT_EQ(Call("instance_number", {TARGET_ALL}), 2);
    EXPECT_EQ(Call("instance_number", {TARGET_SELF}), 1);
    EXPECT_EQ(Call("instance_number", {TARGET_NOONE}), 0);
    // Positions here run over the instances of the whole room: 0 is the A, 1 the new B, and 2 is
    // already outside.
    EXPECT_EQ(Call("instance_id_get", {1}), second);
    EXPECT_EQ(Call("instance_id_get", {2}), TARGET_NOONE);
}

// The answer depends on what is absent: -1 for an object, TARGET_NOONE for a layer. A layer given
// by number is only reported on the debug console, while one given by name raises a runtime error,
// which is why the capture is set up just before that call.
TEST_F(InstanceBuiltins, CreationOfAMissingObjectOrLayerFails) {
    Load();
    EXPECT_EQ(Call("instance_create", {0, 0, 999}), -1);
    EXPECT_TRUE(Reported("Creating instance for non-existing object: 999")) << ErrorLast;
    EXPECT_EQ(Call("instance_create_depth", {0, 0, 10, 999}), -1);
    EXPECT_EQ(Call("instance_create_layer", {0, 0, 3, kAInstance}), TARGET_NOONE);
    EXPECT_NE(consoles.debug.text.find("Specified layer does not exist"), std::string::npos);
    RuntimeErrorCapture errors;
    EXPECT_EQ(Call("instance_create_layer", {0, 0, "x", kAInstance}), TARGET_NOONE);
    EXPECT_EQ(errors.Text(), "instance_create_layer :: specified layer \"x\" does not exist");
    EXPECT_EQ(game.TakeLog(), Lines{}); // no events ran
    // The failed calls have left no half-made instance behind; only the room's own A is counted.
    EXPECT_EQ(Call("instance_number", {TARGET_ALL}), 1);

    const double deep = Call("instance_create_depth", {0, 0, -7, kBInstance});
    EXPECT_EQ(InstanceById(int32_t(deep))->depth, -7);
}

// An argument of 0 copies without running events. Position and speed are taken over, but the copy
// gets an id of its own under which it can be looked up.
TEST_F(InstanceBuiltins, CopyWithoutEventsKeepsTheCallersState) {
    Load();
    caller->x = 12;
    caller->speed = 3;
    const double copy = Call("instance_copy", {0});
    CInstance* made = InstanceById(int32_t(copy));
    ASSERT_NE(made, nullptr);
    EXPECT_NE(made, caller);
    EXPECT_EQ(made->id, int32_t(copy));
    EXPECT_EQ(made->x, 12);
    EXPECT_EQ(made->speed, 3);
    EXPECT_EQ(game.TakeLog(), Lines{});
    Names[int32_t(copy)] = "copy";
    Call("instance_copy", {1});
    EXPECT_EQ(game.TakeLog().size(), 2u); // pre-create and create of the second copy
}

TEST_F(InstanceBuiltins, ChangeRunsEachObjectsEventsAndCountsUnderBothUntilTheListUpdate) {
    packer::PackageContents unrelated = ThreeRooms();
    // Breaks the parent chain. With the usual parents a B would also count under A, and the A
    // count could not drop to 0 below.
    unrelated.objects[kBInstance].parent = unrelated.objects[kCInstance].parent = -100;
    Load(unrelated);
    Call("instance_change", {kAInstance, 1}); // its own object: nothing
    EXPECT_EQ(game.TakeLog(), Lines{});
    // The old object's destroy and clean-up run before the new object's pre-create and create. The
    // same instance goes through all four, so the log shows A1 throughout.
    Call("instance_change", {kBInstance, 1});
    EXPECT_EQ(game.TakeLog(), (Lines{"destroy A1", "clean-up A1", "pre-create A1", "create A1"}));
    EXPECT_EQ(caller->objectIndex, kBInstance);
    EXPECT_EQ(Call("instance_number", {kAInstance}), 1);
    EXPECT_EQ(Call("instance_number", {kBInstance}), 1);
    // Until this update the instance stands in the lists of both objects, so each count answers 1.
    // Afterwards only B's list holds it.
    UpdateActiveLists();
    EXPECT_EQ(Call("instance_number", {kAInstance}), 0);
    EXPECT_EQ(Call("instance_number", {kBInstance}), 1);

    // An unknown object is refused before anything changes; the instance stays a B.
    Call("instance_change", {999, 1});
    EXPECT_TRUE(Reported("Asking to change into non-existing object: 999")) << ErrorLast;
    EXPECT_EQ(caller->objectIndex, kBInstance);

    Call("instance_destroy");
    game.TakeLog();
    InstanceChange(caller, kCInstance, true); // its destroy events already ran
    EXPECT_EQ(game.TakeLog(), (Lines{"pre-create A1", "create A1"}));
    // With false no events run, yet the object index still changes.
    InstanceChange(caller, kAInstance, false);
    EXPECT_EQ(game.TakeLog(), Lines{});
    EXPECT_EQ(caller->objectIndex, kAInstance);
}

// Each step handler logs where it was found and calls event_inherited.
TEST_F(InstanceBuiltins, EventInheritedRunsTheNextAncestorUp) {
    // The handlers for A, B and C, and the objects whose step code should run, in order.
    struct Case {
        std::vector<Code> a, b, c;
        Lines objects;
    };
    // An object without a step handler gets a create handler instead of an empty list, as the
    // empty default makes an object log every event.
    const std::vector<Code> step{kStep}, none{kCreate};
    const Case cases[] = {
        {step, step, step, {"obj_c", "obj_b", "obj_a"}},
        {step, none, step, {"obj_c", "obj_a"}},
        {step, step, none, {"obj_b", "obj_a"}},
    };
    for (const Case& c : cases) {
        Load(ThreeRooms(c.a, c.b, c.c));
        Lines objects;
        // Event_Object tells whose code is running, while self stays the C instance. Each handler
        // calls the next one up, so the chain records itself. In the second case B has no step
        // code and C goes straight to A; in the third the search for C's own step already ends at
        // B. A has no parent, so the chain stops there.
        Actions[kStep] = [&objects](CInstance* self) {
            objects.push_back(Object_Name(Event_Object));
            EventInherited(self, self);
        };
        CInstance* child = InstanceById(int32_t(Call("instance_create", {0, 0, kCInstance})));
        PerformEventForInstance(child, child, EVENT_STEP, STEP_NORMAL);
        EXPECT_EQ(objects, c.objects) << c.objects.front();
        // The action refers to the local list objects, which ends with this pass of the loop, so
        // it must not stay registered.
        Actions.clear();
    }
}

TEST_F(InstanceBuiltins, UserAndObjectEventsRunWithTheCallerAsSelf) {
    Load();
    CInstance* child = InstanceById(int32_t(Call("instance_create", {0, 0, kCInstance})));
    Names[child->id] = "C1";
    game.TakeLog();
    Call("event_user", {3}, child);
    Call("event_user", {0x7FFFFFFF}, child); // beyond the event numbers: nothing
    EXPECT_EQ(game.TakeLog(), (Lines{"user 3 C1"}));

    int32_t seenObject = -1;
    Actions[kDraw] = [&seenObject](CInstance*) { seenObject = Event_Object; };
    // Runs B's draw code for an instance of C. The log therefore names C1, while Event_Object is B
    // during the event.
    Call("event_perform_object", {kBInstance, EVENT_DRAW, 0}, child);
    EXPECT_EQ(game.TakeLog(), (Lines{"draw C1"}));
    EXPECT_EQ(seenObject, kBInstance);
}

TEST_F(InstanceBuiltins, ActivationChangesFlagsAtOnceAndListsLater) {
    Load();
    Call("instance_create", {0, 0, kBInstance});
    Call("instance_create", {0, 0, kCInstance});
    // The argument 1 spares the caller, which is why one instance remains in the count at once.
    Call("instance_deactivate_all", {1});
    EXPECT_EQ(Call("instance_number", {TARGET_ALL}), 1);
    EXPECT_FALSE(caller->deactivated);
    Call("instance_activate_all");
    EXPECT_EQ(Call("instance_number", {TARGET_ALL}), 3);

    // Works off the changes recorded so far, so that the count checks below start from an empty
    // change list.
    UpdateActiveLists();
    Call("instance_activate_object", {100001}); // active already: nothing recorded
    EXPECT_EQ(Run_ActivationChangeList.count, 0);
    Call("instance_activate_object", {TARGET_SELF}); // the caller is always recorded
    EXPECT_EQ(Run_ActivationChangeList.count, 1);

    // Only the A is still counted straight away, but the two instances move to the room's
    // deactivated list with the next update.
    Call("instance_deactivate_object", {kBInstance}); // B and its child C
    EXPECT_EQ(Call("instance_number", {kAInstance}), 1);
    UpdateActiveLists();
    EXPECT_EQ(Run_Room->deactivatedInstances.count, 2);
    // Activating C does not bring back its parent object's instances: A and C make 2, and one B
    // stays deactivated.
    Call("instance_activate_object", {kCInstance});
    UpdateActiveLists();
    EXPECT_EQ(Call("instance_number", {kAInstance}), 2);
    EXPECT_EQ(Run_Room->deactivatedInstances.count, 1);
}

TEST_F(InstanceBuiltins, RoomControlSetsThePendingChange) {
    Load();
    // The room to start in, the calls in order, the value they should leave in PendingRoomChange,
    // and the expected message or an empty string.
    struct Case {
        int32_t room;
        std::vector<const char*> calls;
        int32_t pending;
        const char* error;
    };
    // Of two calls the later one wins: room_goto then game_end leaves -100, and the reverse order
    // leaves room 1. Moving past either end of the three rooms is an error and leaves -400.
    const Case cases[] = {
        {2, {"room_goto_next"}, -400, "Moving to next room after the last room."},
        {0, {"room_goto_previous"}, -400, "Moving to previous room before the first room."},
        {1, {"room_goto_next"}, 2, ""},
        {1, {"room_goto_previous"}, 0, ""},
        {1, {"room_restart"}, 1, ""},
        {0, {"room_goto_1", "game_end"}, -100, ""},
        {0, {"game_end", "room_goto_1"}, 1, ""},
        {0, {"game_restart"}, -200, ""},
    };
    const int32_t savedRoom = Run_RoomIndex;
    for (const Case& c : cases) {
        // Sets only the index. No room is entered, which is enough because these calls just record
        // a change; the true index is put back after the loop.
        Run_RoomIndex = c.room;
        PendingRoomChange = -1;
        ErrorLast.clear();
        for (const char* call : c.calls) {
            // The table holds names alone, so the one call that needs an argument has a made-up
            // name.
            if (std::string(call) == "room_goto_1")
                Call("room_goto", {1});
            else
                Call(call);
        }
        EXPECT_EQ(PendingRoomChange, c.pending) << c.calls.front() << " in " << c.room;
        EXPECT_TRUE(*c.error ? Reported(c.error) : ErrorLast.empty()) << ErrorLast;
        ErrorReport_ClearAborting();
    }
    Run_RoomIndex = savedRoom;
    PendingRoomChange = -1;
    Call("room_goto", {999});
    EXPECT_TRUE(Reported("Unexisting room number: 999")) << ErrorLast;
    EXPECT_EQ(PendingRoomChange, -400);
    // From the last room there is no next and from the first no previous; both answer -1, as does
    // an unknown room.
    EXPECT_EQ(Call("room_next", {2}), -1);
    EXPECT_EQ(Call("room_next", {0}), 1);
    EXPECT_EQ(Call("room_previous", {0}), -1);
    EXPECT_EQ(Call("room_previous", {999}), -1);
    EXPECT_EQ(Call("transition_exists", {0}), -1);
}

// room_goto and game_restart only record the change, and the next loop iteration carries it out.
// Room 1 is entered first, so that ending in room 0 proves the restart. Pacing is off meanwhile
// and is switched back on before the last check.
TEST_F(InstanceBuiltins, GameRestartStartsTheNextFrameInTheFirstRoom) {
    Load();
    Call("room_goto", {1});
    Run_Running = true;
    Run_PacingEnabled = false;
    MainLoop_Iteration();
    EXPECT_EQ(Run_RoomIndex, 1);
    Call("game_restart");
    MainLoop_Iteration();
    Run_PacingEnabled = true;
    EXPECT_EQ(Run_RoomIndex, 0);
}

// The fake time in microseconds. Each reading advances it by one, so code that polls the clock
// makes progress, and a sleep adds its milliseconds times 1000.
int64_t fakeNow = 0;
// Requests above three seconds are cut: 5000 ms waits 3000000 microseconds, and so does the
// largest int. A negative time does not wait. The few extra microseconds allowed come from the
// clock readings themselves.
TEST_F(InstanceBuiltins, SleepWaitsAtMostThreeSeconds) {
    Timing_SetClock([] { return ++fakeNow; }, [](int64_t milliseconds) { fakeNow += milliseconds * 1000; });
    Timing_Init();
    struct Case {
        int32_t milliseconds;
        int64_t least, most;
    };
    const Case cases[] = {
        {5000, 3000000, 3000010}, {2, 2000, 2010}, {-5, 0, 2}, {0x7FFFFFFF, 3000000, 3000010}};
    for (const Case& c : cases) {
        const int64_t start = Timing_Time();
        Call("sleep", {c.milliseconds});
        const int64_t waited = Timing_Time() - start;
        EXPECT_GE(waited, c.least) << c.milliseconds;
        EXPECT_LE(waited, c.most) << c.milliseconds;
    }
    // Takes the fake clock out and starts the timing again, so that later tests do not run on
    // fakeNow.
    Timing_SetClock(nullptr, nullptr);
    Timing_Init();
}

} // namespace

namespace {

using MiscFamily = BuiltinFamilyTest<Function_Misc_Init>;

// Only the misc family is registered in this fixture, so its function numbers start at 0 and the
// position in the array is the expected number.
TEST_F(MiscFamily, EventBuiltinsHeadTheList) {
    const char* const names[] = {"event_inherited", "event_perform", "event_user", "event_perform_object"};
    for (int32_t expected = 0; expected < 4; ++expected) {
        int32_t id = -1;
        EXPECT_TRUE(BuiltinFunction_Find(names[expected], &id));
        EXPECT_EQ(id, expected) << names[expected];
    }
}

} // namespace
