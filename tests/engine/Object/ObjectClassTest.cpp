/*
 * Checks how object classes come out of a package and how the tables derived from them behave.
 * Most tests describe classes as records, load them through PackageTables and then query them by
 * index; those that read the event lists or collision pairs first call Object_RebuildEventLists.
 * Later tests change parents, add and delete classes at run time, and watch that live instances
 * move between the family lists. The tables and several flags are globals, so a test that changes
 * a flag sets it back.
 */
#include "ObjectFixture.h"

#include "Object/Instance.h"
#include "Object/Object_Main.h"
#include "Option/Option_Main.h"
#include "Value/CompiledGameInfo.h"
#include "Sprite/Sprite_Class.h"
#include "tools/packer/Records.h"
#include "tests/support/PackageFixture.h"

namespace {

using packer::ObjectRecord;

// What the script saw during one call. The flag is stored because Execute has put it back by the
// time the test can look.
struct EventCall {
    CInstance* self;
    CInstance* other;
    bool relativeSeen;
};
std::vector<EventCall> eventCalls;

void RecordEvent(CInstance* self, CInstance* other, ScriptValue& result, int, ScriptValue**) {
    eventCalls.push_back({self, other, ArgumentRelative});
    ValueSetReal(&result, 1);
}
// The event in the test below names code 0, which is the index of this only entry.
const CompiledScriptEntry eventScripts[] = {{"vel_Object_obj_Step_0", RecordEvent}};

// Looks at the class itself and not at its parents, unlike FindEventInherited.
CEvent* OwnEvent(int32_t object, int32_t type, int32_t subtype) {
    return ObjectByIndex(object)->GetEvent(type, subtype);
}

// Scans the whole list of one event, so a false means that the class has no entry anywhere in it.
bool Listed(int32_t type, int32_t subtype, int32_t object) {
    const EventObjectList& list = EventObjectLists[type][subtype];
    for (int32_t i = 0; i < list.count; ++i)
        if (list.objects[i] == object) return true;
    return false;
}

TEST(ObjectRecords, RoundTripTheClassFields) {
    // The parent is index 1, a class that comes later in the package, so the link cannot be
    // resolved while this record is being read.
    ObjectRecord record = ObjectNamed("obj_block", 1);
    record.spriteWord = 7;
    record.visible = false;
    record.solid = true;
    record.persistent = true;
    record.depth = -20;
    record.mask = 3;
    record.usesPhysics = true;
    record.friction = 0.75f;
    record.shapePoints = {{1, 2}, {3, 4}};
    // EventRecord takes the subtype first and the code index second.
    record.eventTypes[EVENT_CREATE] = {EventRecord(0, 42)};
    PackageTables tables;
    ASSERT_TRUE(tables.Load({record, ObjectNamed("obj_parent")}));

    const CObject* object = ObjectByIndex(0);
    ASSERT_NE(object, nullptr);
    EXPECT_STREQ(object->name, "obj_block");
    EXPECT_EQ(object->spriteIndex, 7);
    // Comparing all three bits at once also proves that the visible bit is off, as the record
    // asks.
    EXPECT_EQ(object->flags & (OBJECT_SOLID | OBJECT_VISIBLE | OBJECT_PERSISTENT),
              OBJECT_SOLID | OBJECT_PERSISTENT);
    EXPECT_EQ(object->depth, -20);
    EXPECT_EQ(object->maskIndex, 3);
    EXPECT_EQ(object->parent, ObjectByIndex(1));
    EXPECT_TRUE(object->usesPhysics);
    EXPECT_FLOAT_EQ(object->friction, 0.75f);
    ASSERT_EQ(object->shapePointCount, 2);
    // Points are stored as a flat run of floats, {1,2},{3,4} becoming 1, 2, 3, 4, while the count
    // above is in points. Index 3 is therefore the y of the second point.
    EXPECT_FLOAT_EQ(object->shapePoints[3], 4.0f);
    ASSERT_NE(OwnEvent(0, EVENT_CREATE, 0), nullptr);
    EXPECT_EQ(OwnEvent(0, EVENT_CREATE, 0)->code->index, 42);
}

TEST(ObjectRecords, AnEventRunsItsCompiledCodeForSelfAndOther) {
    Code_CompiledScripts = eventScripts;
    Code_CompiledScriptCount = 1;
    ObjectRecord record = ObjectNamed("obj");
    record.eventTypes[EVENT_STEP] = {EventRecord(0, 0)};
    PackageTables tables;
    ASSERT_TRUE(tables.Load({record}));
    static char storage[2]; // execution only hands the two instances on
    auto* self = reinterpret_cast<CInstance*>(&storage[0]);
    auto* other = reinterpret_cast<CInstance*>(&storage[1]);
    eventCalls.clear();
    // Set to true so that both steps show: the script must see false, and the old value must be
    // back after Execute.
    ArgumentRelative = true;
    EXPECT_TRUE(OwnEvent(0, EVENT_STEP, 0)->Execute(self, other));
    ASSERT_EQ(eventCalls.size(), 1u);
    EXPECT_EQ(eventCalls[0].self, self);
    EXPECT_EQ(eventCalls[0].other, other);
    EXPECT_FALSE(eventCalls[0].relativeSeen);
    EXPECT_TRUE(ArgumentRelative);
    ArgumentRelative = false;
    // The table is global; left in place, code 0 of a later test would still lead to RecordEvent.
    Code_CompiledScripts = nullptr;
    Code_CompiledScriptCount = 0;
}

TEST(ObjectRecords, OlderFormatsGetThePhysicsDefaults) {
    ObjectRecord record = ObjectNamed("obj_old");
    record.usesPhysics = true;
    record.eventTypes[EVENT_STEP] = {EventRecord(0, 5)};
    // One version on each side of 6, the first in which the physics setting is taken from the
    // record. In version 5 it stays off although the record asks for it.
    for (uint32_t version : {5u, 8u}) {
        PackageTables tables;
        ASSERT_TRUE(tables.Load({record}, {}, version)) << version;
        const CObject* object = ObjectByIndex(0);
        EXPECT_EQ(object->usesPhysics, version >= 6) << version;
        if (version >= 6) {
            // The record sets neither value; both are the defaults that a version 8 class gets.
            EXPECT_FLOAT_EQ(object->friction, 0.2f);
            EXPECT_TRUE(object->startsAwake);
        }
        // The event must read back the same in both versions, so the physics fields may not shift
        // what is read.
        ASSERT_NE(OwnEvent(0, EVENT_STEP, 0), nullptr) << version;
        EXPECT_EQ(OwnEvent(0, EVENT_STEP, 0)->code->index, 5) << version;
    }
}

TEST(ObjectRecords, SpriteWordMarkerBit) {
    struct Case {
        uint32_t word;
        int32_t sprite;
        bool marker;
    } cases[] = {{0x80000005u, 5, true}, {0xFFFFFFFFu, -1, false}, {12, 12, false}};
    for (const Case& c : cases) {
        // Cleared for each case, so that a marker set by the case before cannot pass for a result
        // of this one.
        ObjectSpriteMarker = false;
        ObjectRecord record = ObjectNamed("obj");
        record.spriteWord = c.word;
        PackageTables tables;
        ASSERT_TRUE(tables.Load({record}));
        EXPECT_EQ(ObjectByIndex(0)->spriteIndex, c.sprite) << std::hex << c.word;
        EXPECT_EQ(ObjectSpriteMarker, c.marker) << std::hex << c.word;
    }
    ObjectSpriteMarker = false;
}

TEST(ObjectRecords, EventTablesGrowToTheSubtypeAndTheLaterRecordWins) {
    ObjectRecord alarms = ObjectNamed("obj_alarm");
    alarms.eventTypes[EVENT_ALARM] = {EventRecord(11, 9)};
    ObjectRecord twice = ObjectNamed("obj_twice");
    twice.eventTypes[EVENT_STEP] = {EventRecord(0, 1), EventRecord(0, 2)};
    ObjectRecord noCode = ObjectNamed("obj_no_code");
    // 0xFFFFFFFF as a code index means no code: the event exists, but its code pointer stays null.
    noCode.eventTypes[EVENT_STEP] = {EventRecord(0, 0xFFFFFFFFu), EventRecord(0, 0xFFFFFFFFu)};
    // The code list is global, so only the growth is compared. The alarm adds one record, the two
    // step events add two and lose the replaced one, and the events without code add none: 1 + 2 -
    // 1 = 2.
    const int32_t recordsBefore = CodeListCount;
    PackageTables tables;
    ASSERT_TRUE(tables.Load({alarms, twice, noCode}));
    // One code record per event that names code: the replaced record left the list.
    EXPECT_EQ(CodeListCount - recordsBefore, 2);
    EXPECT_EQ(OwnEvent(2, EVENT_STEP, 0)->code, nullptr);

    // The table reaches to the highest subtype, 11, so it has 12 entries; 0 to 10 are null, and
    // asking for 12 is past the end and also gives null.
    EXPECT_EQ(ObjectByIndex(0)->events[EVENT_ALARM].count, 12);
    for (int32_t alarm = 0; alarm <= 10; ++alarm)
        EXPECT_EQ(OwnEvent(0, EVENT_ALARM, alarm), nullptr) << alarm;
    EXPECT_NE(OwnEvent(0, EVENT_ALARM, 11), nullptr);
    EXPECT_EQ(OwnEvent(0, EVENT_ALARM, 12), nullptr);
    EXPECT_EQ(OwnEvent(1, EVENT_STEP, 0)->code->index, 2);
}

TEST(ObjectRecords, DamagedRecordsAreRefused) {
    ConsoleCapture consoles;
    ObjectRecord noActions = ObjectNamed("obj_empty_event");
    // An event with an empty list of actions.
    noActions.eventTypes[EVENT_STEP] = {packer::ObjectEventRecord{0, {}}};
    ObjectRecord tooManyTypes = ObjectNamed("obj_16_types");
    // The other way to be refused: more lists of events than there are event types.
    tooManyTypes.eventTypes.resize(16);
    for (const ObjectRecord& record : {noActions, tooManyTypes}) {
        PackageTables tables;
        EXPECT_FALSE(tables.Load({record})) << record.name;
    }
    EXPECT_NE(consoles.error.text.find("Damaged game package: chunk OBJT"), std::string::npos);
}

// A table has subtype + 1 entries, so the highest subtype allowed is the limit less one. For
// 0x7FFFFFFF that sum would overflow an int32_t, so the range must be checked before adding. A
// collision subtype is the index of the other class: with two classes loaded, 1 is valid and 2 is
// not.
TEST(ObjectRecords, SubtypesBeyondWhatATableCanHoldAreDamage) {
    struct Case {
        int32_t type;
        int32_t subtype;
        bool loads;
    } cases[] = {
        {EVENT_KEYBOARD, EVENT_SUBTYPE_LIMIT - 1, true},
        {EVENT_OTHER, EVENT_SUBTYPE_LIMIT, false},
        {EVENT_ALARM, 0x7FFFFFFE, false},
        {EVENT_STEP, 0x7FFFFFFF, false},
        {EVENT_COLLISION, 1, true},
        {EVENT_COLLISION, 2, false},
    };
    for (const Case& c : cases) {
        ConsoleCapture consoles;
        ObjectRecord record = ObjectNamed("obj");
        record.eventTypes[c.type] = {EventRecord(c.subtype, 3)};
        PackageTables tables;
        EXPECT_EQ(tables.Load({record, ObjectNamed("obj_other")}), c.loads) << c.type << " " << c.subtype;
        if (c.loads) {
            ASSERT_NE(OwnEvent(0, c.type, c.subtype), nullptr) << c.type << " " << c.subtype;
            EXPECT_EQ(ObjectByIndex(0)->events[c.type].count, c.subtype + 1);
        } else {
            EXPECT_NE(consoles.error.text.find("Damaged game package: chunk OBJT"), std::string::npos)
                << c.type << " " << c.subtype;
        }
    }
}

class ObjectHierarchy : public testing::Test {
  protected:
    // 0 parent P with a step event, 1 child C of P without one, 2 object A colliding with P,
    // 3 an empty slot, 4 an object with a key-200 keyboard event and its own step event, child of P.
    void SetUp() override {
        ObjectRecord parent = ObjectNamed("obj_parent");
        parent.eventTypes[EVENT_STEP] = {EventRecord(0, 10)};
        ObjectRecord child = ObjectNamed("obj_child", 0);
        ObjectRecord collider = ObjectNamed("obj_collider");
        collider.eventTypes[EVENT_COLLISION] = {EventRecord(0, 30)};
        ObjectRecord empty;
        // An empty record still takes an index, which is why the keys object is number 4.
        empty.empty = true;
        ObjectRecord keys = ObjectNamed("obj_keys", 0);
        keys.eventTypes[EVENT_KEYBOARD] = {EventRecord(200, 40)};
        keys.eventTypes[EVENT_STEP] = {EventRecord(0, 41)};
        ASSERT_TRUE(tables.Load({parent, child, collider, empty, keys}));
        // Runs after the load because inherited events can be listed only when the parents are
        // linked.
        Object_RebuildEventLists();
    }
    PackageTables tables;
};

TEST_F(ObjectHierarchy, InheritedEventsAreFoundNearestFirstAndListed) {
    // The same pointer as the parent's event: inheriting finds the event through the chain and
    // makes no copy.
    EXPECT_EQ(ObjectByIndex(1)->FindEventInherited(EVENT_STEP, 0), OwnEvent(0, EVENT_STEP, 0));
    // Its own step event, code 41, hides the parent's code 10.
    EXPECT_EQ(ObjectByIndex(4)->FindEventInherited(EVENT_STEP, 0)->code->index, 41);
    EXPECT_TRUE(ObjectByIndex(1)->HasEvent(EVENT_STEP, 0));
    EXPECT_FALSE(ObjectByIndex(2)->HasEvent(EVENT_STEP, 0));
    const EventObjectList& steps = EventObjectLists[EVENT_STEP][0];
    // Inheriting classes are listed like the owner, in index order: 0 owns the event, 1 inherits
    // it and 4 has its own. Class 2 has none, and slot 3 is empty.
    ASSERT_EQ(steps.count, 3);
    EXPECT_EQ(steps.objects[0], 0);
    EXPECT_EQ(steps.objects[1], 1);
    EXPECT_EQ(steps.objects[2], 4);
}

TEST_F(ObjectHierarchy, CollisionWithAParentServesItsChildren) {
    const CObject* collider = ObjectByIndex(2);
    // The subtype is the partner's index, here the parent 0.
    CEvent* event = collider->GetEvent(EVENT_COLLISION, 0);
    ASSERT_NE(event, nullptr);
    // 1 and 4 have no entry of their own; the search goes on to the partner's parent, 0, and finds
    // the event there. Class 2 is no relative of 0, so a collision with it finds nothing.
    EXPECT_EQ(collider->FindEventInherited(EVENT_COLLISION, 1), event);
    EXPECT_EQ(collider->FindEventInherited(EVENT_COLLISION, 4), event);
    EXPECT_EQ(collider->FindEventInherited(EVENT_COLLISION, 2), nullptr);
    // The mark goes to both sides: the class with the event and every class it can meet, children
    // included.
    for (int32_t object : {0, 1, 2, 4})
        EXPECT_NE(ObjectByIndex(object)->flags & OBJECT_COLLIDES, 0u) << object;
}

TEST_F(ObjectHierarchy, CollisionsArePairsOrOnlyMarksByThePackageFlags) {
    ASSERT_EQ(CollisionPairs.count, 3); // the feature bit is set: one pair for each partner
    const int32_t partners[] = {0, 1, 4};
    for (int32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(CollisionPairs.pairs[i].first, 2);
        EXPECT_EQ(CollisionPairs.pairs[i].second, partners[i]);
        EXPECT_EQ(CollisionPairs.pairs[i].secondObject, ObjectByIndex(partners[i]));
    }
    // Both settings are global and are put back at the end; the fixture does not restore them.
    const uint64_t mask = PackageHeader.featureMask;
    const bool spatial = Options.spatialIndex;
    // Clears bit 57 alone, so that the other features stay as the load set them.
    PackageHeader.featureMask = mask & ~(uint64_t{1} << 57);
    Options.spatialIndex = true;
    CollisionPairs.count = 0;
    // The mark from the first rebuild is taken away, so that finding it again proves this rebuild
    // set it.
    ObjectByIndex(4)->flags &= ~OBJECT_COLLIDES;
    Object_RebuildEventLists();
    EXPECT_EQ(CollisionPairs.count, 0); // no pair recorded, only the marks
    EXPECT_NE(ObjectByIndex(4)->flags & OBJECT_COLLIDES, 0u);
    PackageHeader.featureMask = mask;
    Options.spatialIndex = spatial;
}

TEST_F(ObjectHierarchy, KeyCodesAbove128AreDefinedButNeverListed) {
    EXPECT_NE(OwnEvent(4, EVENT_KEYBOARD, 200), nullptr);
    // Stops at 128, the last key looked up here; class 4 must be absent from every one of these
    // lists although its event for key 200 exists.
    for (int32_t key = 0; key <= 128; ++key)
        EXPECT_FALSE(Listed(EVENT_KEYBOARD, key, 4)) << key;
}

// Lists ask only the classes whose chain has events of the type: an event two generations up still lists
// the grandchild, whose parent has none of that type, and a class with other types only is on no list.
TEST(ObjectEventLists, AnEventTwoGenerationsUpListsTheGrandchild) {
    ObjectRecord grandparent = ObjectNamed("obj_grandparent");
    grandparent.eventTypes[EVENT_KEYPRESS] = {EventRecord(65, 10)};
    ObjectRecord parent = ObjectNamed("obj_parent", 0);
    parent.eventTypes[EVENT_STEP] = {EventRecord(0, 11)};
    ObjectRecord grandchild = ObjectNamed("obj_grandchild", 1);
    ObjectRecord stranger = ObjectNamed("obj_stranger");
    stranger.eventTypes[EVENT_DRAW] = {EventRecord(0, 12)};
    PackageTables tables;
    ASSERT_TRUE(tables.Load({grandparent, parent, grandchild, stranger}));
    Object_RebuildEventLists();
    const EventObjectList& presses = EventObjectLists[EVENT_KEYPRESS][65];
    // The key event belongs to 0; 1 inherits it although it has events of another type only, and 2
    // gets it through 1. The step event starts one generation lower, so that list holds 1 and 2.
    ASSERT_EQ(presses.count, 3);
    for (int32_t i = 0; i < 3; ++i)
        EXPECT_EQ(presses.objects[i], i);
    EXPECT_EQ(EventObjectLists[EVENT_KEYPRESS][66].count, 0);
    const EventObjectList& steps = EventObjectLists[EVENT_STEP][0];
    ASSERT_EQ(steps.count, 2);
    EXPECT_EQ(steps.objects[0], 1);
    EXPECT_EQ(steps.objects[1], 2);
    EXPECT_FALSE(Listed(EVENT_STEP, 0, 3));
    EXPECT_TRUE(Listed(EVENT_DRAW, 0, 3));
    EXPECT_FALSE(Listed(EVENT_DRAW, 0, 2));
}

TEST_F(ObjectHierarchy, PreparingLogsEveryClass) {
    ConsoleCapture consoles;
    ASSERT_TRUE(Object_Prepare());
    // The heading counts slots, the empty one included, while only the four existing classes get a
    // line.
    EXPECT_EQ(consoles.startup.Lines("Preparing 5 objects:").size(), 1u);
    EXPECT_EQ(consoles.startup.Lines("\tObjects ").size(), 4u);
    EXPECT_EQ(consoles.startup.Lines("\tObjects 4: obj_keys").size(), 1u);
}

TEST_F(ObjectHierarchy, TheTableAnswersByIndexAndName) {
    // Counts slots, not classes: the empty slot 3 is included, so an index below this number still
    // needs Object_Exists.
    EXPECT_EQ(Object_Number(), 5);
    EXPECT_FALSE(Object_Exists(3));
    EXPECT_STREQ(Object_Name(3), "<undefined>");
    EXPECT_STREQ(Object_Name(1), "obj_child");
    EXPECT_EQ(Object_Find("obj_keys"), 4);
    EXPECT_EQ(Object_Find("obj_missing"), -1);
    EXPECT_TRUE(ObjectByIndex(4)->IsChildOf(0));
    // A class is not its own child; callers that want the whole family must test for equality as
    // well.
    EXPECT_FALSE(ObjectByIndex(0)->IsChildOf(0));
}

TEST_F(ObjectHierarchy, AddedObjectsTakeFreshIndicesEvenAfterADelete) {
    EXPECT_EQ(Object_Add(), 5);
    EXPECT_STREQ(Object_Name(5), "__newobject5");
    EXPECT_EQ(ObjectByIndex(5)->spriteIndex, -1);
    // Deleting leaves a hole and the number of slots stays 6, so the next class gets 6 and not 1.
    // An old index can therefore never come to mean a new class.
    EXPECT_TRUE(Object_Delete(1));
    EXPECT_FALSE(Object_Exists(1));
    EXPECT_EQ(Object_Number(), 6);
    EXPECT_EQ(Object_Add(), 6);
    EXPECT_TRUE(Object_Delete(1)); // nothing there any more
}

TEST_F(ObjectHierarchy, DeletingAParentUnlinksItsChildren) {
    ASSERT_EQ(ObjectByIndex(1)->parent, ObjectByIndex(0));
    // The child keeps a pointer to its parent, which must be cleared here, or the inherited search
    // below would follow it into a deleted class.
    Object_Delete(0);
    EXPECT_EQ(ObjectByIndex(1)->parent, nullptr);
    EXPECT_FALSE(ObjectByIndex(1)->IsChildOf(0));
    EXPECT_EQ(ObjectByIndex(1)->FindEventInherited(EVENT_STEP, 0), nullptr);
}

TEST_F(ObjectHierarchy, AParentThatWouldMakeALoopIsRefusedAtRunTime) {
    // This would make 0 and 1 each other's parent, and a walk up the chain would never end.
    EXPECT_FALSE(Object_SetParent(0, 1)); // 1 is already a child of 0
    EXPECT_FALSE(Object_SetParent(0, 0));
    // A refused call leaves the parent index as it was loaded.
    EXPECT_EQ(ObjectByIndex(0)->parentIndex, -100);
    // 4 is a child of 0, so 2 becomes a grandchild of 0; that is why IsChildOf must follow the
    // whole chain.
    EXPECT_TRUE(Object_SetParent(2, 4));
    EXPECT_TRUE(ObjectByIndex(2)->IsChildOf(0));
    // -1 takes the parent away and succeeds.
    EXPECT_TRUE(Object_SetParent(2, -1));
    EXPECT_EQ(ObjectByIndex(2)->parent, nullptr);
}

// The family lists follow the chain as it is now, so no list keeps an instance after it is gone.
TEST_F(ObjectHierarchy, ChangingAParentMovesLiveInstancesBetweenFamilyLists) {
    auto familyCount = [](int32_t index) { return ObjectByIndex(index)->familyInstances.count; };
    auto* child = new CInstance(0, 0, 100001, 1, true);
    ASSERT_EQ(familyCount(0), 1);
    ASSERT_TRUE(Object_SetParent(1, 2));
    EXPECT_EQ(familyCount(0), 0);
    EXPECT_EQ(familyCount(2), 1);
    // A family list holds the class's own instances too, and this membership does not depend on
    // the parent.
    EXPECT_EQ(familyCount(1), 1);
    // Deleted after the move, so the destructor has to leave the list of the new ancestor and not
    // the one it joined first.
    delete child;
    for (int32_t index : {0, 1, 2})
        EXPECT_EQ(familyCount(index), 0) << index;
}

// Emptied lists leave their instances knowing they are on none, so leaving later touches no node.
TEST_F(ObjectHierarchy, InstancesOfEmptiedListsLeaveNothingLater) {
    auto* child = new CInstance(0, 0, 100001, 1, true);
    Object_ClearAllInstanceLists();
    // The places kept in the instance are reset together with the lists; the destructor relies on
    // them and would otherwise unlink a node that is gone.
    EXPECT_EQ(child->objectListPlace.node, nullptr);
    EXPECT_TRUE(child->familyListPlaces.empty());
    delete child;
    EXPECT_EQ(ObjectByIndex(0)->familyInstances.count, 0);
}

TEST_F(ObjectHierarchy, DeletingAClassInTheMiddleOfAChainTakesInstancesOffItsAncestorsLists) {
    auto familyCount = [](int32_t index) { return ObjectByIndex(index)->familyInstances.count; };
    ASSERT_TRUE(Object_SetParent(0, 2)); // chain: child 1, parent 0, collider 2 at the top
    auto* child = new CInstance(0, 0, 100001, 1, true);
    auto* middle = new CInstance(0, 0, 100002, 0, true);
    ASSERT_EQ(familyCount(2), 2);
    Object_Delete(0);
    // Both instances go: middle loses its class, and the chain of child now ends at 1, which no
    // longer leads to 2.
    EXPECT_EQ(familyCount(2), 0);
    EXPECT_EQ(familyCount(1), 1);
    EXPECT_EQ(middle->object, nullptr);
    // Destroyed after its class is gone, which works only because its object pointer was cleared.
    delete middle;
    delete child;
    EXPECT_EQ(familyCount(1), 0);
    EXPECT_EQ(familyCount(2), 0);
}

// Entry i of parents is the parent of class i. In the first case 0, 1 and 2 form a ring, and
// dropping the link of 0 leaves the chain 1, 2, 0. In the second, 0 only leads into the ring of 1
// and 2, so it keeps its link and 1 loses its own. In each case the lowest index on the ring gives
// way.
TEST(ObjectTable, ALoopOfParentsInThePackageIsBrokenAtLoad) {
    struct Case {
        const char* what;
        std::vector<int32_t> parents;
        int32_t refused; // the class whose link is dropped
    } cases[] = {
        {"three in a loop", {1, 2, 0}, 0},
        {"a loop above the first class", {1, 2, 1}, 1},
        {"its own parent", {-100, 1}, 1},
    };
    for (const Case& c : cases) {
        ConsoleCapture consoles;
        std::vector<ObjectRecord> records;
        for (size_t i = 0; i < c.parents.size(); ++i)
            records.push_back(ObjectNamed("o" + std::to_string(i), c.parents[i]));
        PackageTables tables;
        ASSERT_TRUE(tables.Load(records)) << c.what;
        for (int32_t i = 0; i < static_cast<int32_t>(c.parents.size()); ++i) {
            // Holds in both directions: the refused class and those without a parent must end with
            // a negative index, and all others must keep their link.
            EXPECT_EQ(ObjectByIndex(i)->parentIndex < 0, i == c.refused || c.parents[i] < 0)
                << c.what << " " << i;
            EXPECT_FALSE(ObjectByIndex(i)->IsChildOf(i)) << c.what << " " << i;
        }
        EXPECT_NE(consoles.error.text.find("would make a loop of parents"), std::string::npos) << c.what;
        Object_RebuildEventLists(); // finishes: no walk loops
    }
}

TEST(ObjectTable, AddAfterTheLoadedObjects) {
    std::vector<ObjectRecord> records;
    for (int i = 0; i < 116; ++i)
        records.push_back(ObjectNamed("obj" + std::to_string(i)));
    PackageTables tables;
    ASSERT_TRUE(tables.Load(records));
    // The new class takes the index after the last loaded one, and the search by name finds it at
    // once.
    EXPECT_EQ(Object_Add(), 116);
    EXPECT_STREQ(Object_Name(116), "__newobject116");
    EXPECT_EQ(Object_Find("__newobject116"), 116);
}

TEST(ObjectTable, TheGamePackageLoaderReadsObjectsAndSprites) {
    ConsoleCapture consoles;
    packer::PackageContents contents;
    packer::SpriteRecord sprite;
    sprite.name = "spr_player";
    sprite.frameCount = 4;
    contents.sprites = {sprite};
    ObjectRecord player = ObjectNamed("obj_player", 1);
    player.spriteWord = 0;
    player.eventTypes[EVENT_CREATE] = {EventRecord(0, 3)};
    contents.objects = {player, ObjectNamed("obj_actor")};
    std::vector<uint8_t> bytes;
    std::string error;
    // Unlike the tests above, this one writes a whole package and reads it with the game's own
    // loader, so the order of chunks and the linking between them take part.
    ASSERT_TRUE(packer::WritePackage(contents, packer::GameChunkOrder(), bytes, error)) << error;
    PackageLoadResult result = LoadPackageBytes(bytes);
    EXPECT_TRUE(result.secondPass);
    EXPECT_EQ(consoles.error.text, "");
    ASSERT_EQ(Object_Number(), 2);
    // The parent comes after the child in the package, so this link shows that the loader also
    // resolves references forward.
    EXPECT_EQ(ObjectByIndex(0)->parent, ObjectByIndex(1));
    EXPECT_NE(ObjectByIndex(0)->GetEvent(EVENT_CREATE, 0), nullptr);
    ASSERT_NE(Sprite_Data(0), nullptr);
    EXPECT_EQ(Sprite_Data(0)->frameCount, 4);
    // No PackageTables is used here, so the test empties the global tables itself.
    FreeGameData();
    Object_Free();
    Sprite_Reset();
}

TEST(ObjectTable, ClearedClassState) {
    // Built directly and in no table: this is the state a class has before a record or a script
    // sets anything, with -1 for no sprite, mask or parent.
    CObject object(3);
    EXPECT_EQ(object.flags, OBJECT_VISIBLE | OBJECT_SPATIAL_INDEX);
    EXPECT_EQ(object.spriteIndex, -1);
    EXPECT_EQ(object.maskIndex, -1);
    EXPECT_EQ(object.parentIndex, -1);
    EXPECT_EQ(object.name, nullptr);
    object.SetName("");
    EXPECT_EQ(object.name, nullptr);
}

} // namespace
