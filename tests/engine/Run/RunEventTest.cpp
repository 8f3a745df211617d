/*
 * Performs events on instances of a fixture game and checks which ones run, which are refused and
 * what the event globals hold meanwhile. The game's scripts count their runs in global variables,
 * and the tests read those counters afterwards. A pending room change is global too and holds
 * events back, so each test must leave it at -1.
 */
#include "tests/support/FixtureGame.h"
#include "tests/support/PackageFixture.h"

#include "Code/CCode.h"
#include "Object/Instance.h"
#include "Object/Object_Class.h"
#include "Run/Run_Command.h"
#include "Run/Run_Event.h"

#include <gtest/gtest.h>

namespace {

using namespace fixture_game;

struct Dispatch : testing::Test {
    void SetUp() override { ASSERT_TRUE(game.Load()) << game.bindingMessage; }
    // The nesting test raises a script error and others leave a room change pending. Both outlive
    // the game object, so they are cleared here for the next test.
    void TearDown() override {
        PendingRoomChange = -1;
        ErrorReport_ClearAborting();
    }
    FixtureGame game;
};

// The event performs itself again and counts each run. The count stops at 32, so the next level
// was refused, and the nesting depth is back at 0 once all levels have returned.
TEST_F(Dispatch, ThirtyThirdNestedEventIsRefused) {
    CInstance* parent = game.Place(obj::fx_parent);
    ConsoleCapture consoles;
    PerformEventForInstance(parent, parent, EVENT_OTHER, 10);
    EXPECT_EQ(vel::Global(global::depth).Real(), 32);
    EXPECT_NE(
        consoles.error.text.find(
            "PerformEvent recursion depth failure - check for infinite loops, check objects for parenting"),
        std::string::npos)
        << consoles.error.text;
    // the running event, by name and object
    EXPECT_NE(consoles.error.text.find("of Other Event: User Defined 0\nfor object obj_fx_parent:"),
              std::string::npos);
    EXPECT_EQ(Event_NestingDepth, 0);
    EXPECT_EQ(CurrentScriptErrorContext.objectName, "");
    EXPECT_EQ(CurrentScriptErrorContext.objectIndex, -1); // the outer context again
}

TEST_F(Dispatch, PendingRoomChangeGate) {
    struct Case {
        bool persistentInstance;
        bool persistentRoom;
        int32_t type;
        bool runs;
    };
    // While a change is pending, a destroy event runs if either the instance or its room is
    // persistent. A draw event is refused in each combination listed.
    const Case cases[] = {
        {false, false, EVENT_DESTROY, false}, {false, false, EVENT_DRAW, false},
        {true, false, EVENT_DESTROY, true},   {true, false, EVENT_DRAW, false},
        {false, true, EVENT_DESTROY, true},   {false, true, EVENT_DRAW, false},
    };
    CInstance* other = game.Place(obj::fx_other);
    for (const Case& c : cases) {
        other->persistent = c.persistentInstance;
        game.room.persistent = c.persistentRoom;
        vel::Global(global::destroyed) = 0;
        vel::Global(global::drawn) = 0;
        PendingRoomChange = 2;
        PerformEventForInstance(other, other, c.type, 0);
        // The counter refers to the global itself, so the second check sees both calls: 1 + 1 = 2
        // if the first event ran, 0 + 1 = 1 if it was held back.
        vel::Ref counter = vel::Global(c.type == EVENT_DRAW ? global::drawn : global::destroyed);
        EXPECT_EQ(counter.Real(), c.runs ? 1 : 0)
            << c.persistentInstance << c.persistentRoom << " type " << c.type;
        PendingRoomChange = -1;
        PerformEventForInstance(other, other, c.type, 0);
        EXPECT_EQ(counter.Real(), c.runs ? 2 : 1); // without a pending change every event runs
    }
}

TEST_F(Dispatch, ChildFindsItsParentsEvent) {
    int32_t found = -1;
    EXPECT_NE(Object_FindEvent(obj::fx_child, EVENT_STEP, 0, &found), nullptr);
    EXPECT_EQ(found, obj::fx_parent);
    EXPECT_EQ(Object_FindEvent(obj::fx_other, EVENT_STEP, 0, &found), nullptr);
    // A failed search writes the object that was asked about, replacing the parent found above.
    EXPECT_EQ(found, obj::fx_other);
}

int32_t seenType, seenNumber, seenObject;
// The globals are restored once the event ends, so they must be copied while it runs.
void RecordEventGlobals(CInstance*, CInstance*) {
    seenType = Event_Type;
    seenNumber = Event_Number;
    seenObject = Event_Object;
}

TEST_F(Dispatch, TimeLineMomentRunsAsEventType100000) {
    const CompiledScriptEntry entry{"vel_TimeLine_probe", nullptr, RecordEventGlobals};
    CCode code(-1, 0);
    code.compiled = &entry;
    CEvent event;
    event.code = &code;
    event.text = "";
    CInstance* instance = game.Place(obj::fx_other);
    // No event has type -1, so this value still being there means that the recorder did not run.
    seenType = -1;
    TimeLine_PerformMoment(instance, instance, 4, TimeLineMoment{30, &event, {}});
    EXPECT_EQ(seenType, EVENT_TYPE_TIMELINE);
    EXPECT_EQ(seenNumber, 30);
    EXPECT_EQ(seenObject, 4);
    EXPECT_NE(Event_Type, EVENT_TYPE_TIMELINE); // restored

    seenType = -1;
    // Room 0 counts as a pending change; only -1 means none.
    PendingRoomChange = 0;
    TimeLine_PerformMoment(instance, instance, 4, TimeLineMoment{30, &event, {}});
    EXPECT_EQ(seenType, -1);
    // The code is a local of this test, so the event lets go of it before both are destroyed.
    event.code = nullptr;
}

} // namespace
