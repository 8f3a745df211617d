/*
 * Checks which instances a walk over a target yields and in what order, against one small room
 * built afresh for each test. SetUp links the instances into the room, the id map and their
 * objects, and Walk drains one iterator into a vector that the tests compare with the expected
 * order. The change lists and the id map are globals, so TearDown empties them before the next
 * test.
 */
#include "ObjectFixture.h"

#include "Object/Instance.h"
#include "Object/Object_Lists.h"
#include "Room/CRoom.h"
#include "Run/Run_Step.h"

namespace {

using packer::ObjectRecord;

// Objects: 0 parent, 1 child of 0, 2 unrelated. Instances in the room: a (0), b (1), c (2), active;
// d (1) deactivated.
struct Walks : testing::Test {
    void SetUp() override {
        ASSERT_TRUE(
            tables.Load({ObjectNamed("obj_parent"), ObjectNamed("obj_child", 0), ObjectNamed("obj_other")}));
        SetCurrentRoom(&room);
        // The instances were made before the objects existed: give them their objects now.
        for (CInstance* instance : {&a, &b, &c}) {
            instance->SetObjectIndex(instance->objectIndex, true);
            InstanceList_InsertByDepth(&room.activeInstances, instance);
            InstanceIdMap_Insert(instance);
        }
        // d gets an object but no place in the active list or the id map; the deactivated list is
        // what leads to it.
        d.SetObjectIndex(1, false);
        d.deactivated = true;
        InstanceList_Append(&room.deactivatedInstances, &d);
    }
    void TearDown() override {
        SetCurrentRoom(nullptr);
        CHashChain_Free(&InstanceIdMap, nullptr);
        Run_ObjectChangeList.Free();
        Run_ActivationChangeList.Free();
        for (CInstance* instance : {&a, &b, &c, &d})
            instance->LeaveObjectLists();
        // A room deletes the instances it lists; these belong to the test.
        room.activeInstances = InstanceList{};
        room.deactivatedInstances = InstanceList{};
    }
    // Walks with a as self and c as other, so those two targets yield exactly these instances.
    std::vector<CInstance*> Walk(int32_t target, bool includeDeactivated = false) {
        std::vector<CInstance*> seen;
        InstanceIterator it;
        it.Begin(target, &a, &c, includeDeactivated);
        for (CInstance* instance = it.Current(); instance; it.Next(), instance = it.Current())
            seen.push_back(instance);
        return seen;
    }
    // The order of the members matters: they are destroyed last to first, so the instances go
    // before the room and the object tables.
    PackageTables tables;
    CRoom room;
    CInstance a{0, 0, 100001, 0, false}, b{0, 0, 100002, 1, false}, c{0, 0, 100003, 2, false};
    CInstance d{0, 0, 100004, 1, false};
};

using List = std::vector<CInstance*>;

TEST_F(Walks, SelfOtherAllNooneAndIds) {
    EXPECT_EQ(Walk(TARGET_SELF), List{&a});
    EXPECT_EQ(Walk(TARGET_OTHER), List{&c});
    EXPECT_EQ(Walk(TARGET_ALL), (List{&a, &b, &c}));
    EXPECT_EQ(Walk(TARGET_NOONE), List{});
    EXPECT_EQ(Walk(-7), List{});
    EXPECT_EQ(Walk(100002), List{&b});
    EXPECT_EQ(Walk(100099), List{});
    EXPECT_EQ(Walk(55), List{}); // no such object
}

TEST_F(Walks, AnObjectReachesItsFamilyThenPendingChangesThenDeactivated) {
    EXPECT_EQ(Walk(0), (List{&a, &b}));
    EXPECT_EQ(Walk(1), List{&b});
    // In no list of the room, so only the pending lists can lead to these three.
    CInstance changed(0, 0, 100005, 1, false), activated(0, 0, 100006, 1, false);
    CInstance otherObject(0, 0, 100007, 2, false);
    // Added first to show that pending entries are filtered by object: a walk over 1 passes it by.
    Run_ObjectChangeList.Add(&otherObject);
    Run_ObjectChangeList.Add(&changed);
    Run_ActivationChangeList.Add(&activated);
    EXPECT_EQ(Walk(1), (List{&b, &changed, &activated}));
    EXPECT_EQ(Walk(1, true), (List{&b, &changed, &activated, &d}));
    EXPECT_EQ(Walk(0, true), (List{&a, &b, &d})); // d's object is a child of 0
    EXPECT_EQ(Walk(2, true), (List{&c, &otherObject}));
}

TEST_F(Walks, AnObjectWithoutInstancesStillSeesPendingChanges) {
    // a stays in the room's active list, yet the walk over 0 no longer yields it: object walks
    // follow the object's own lists.
    a.LeaveObjectLists();
    CInstance changed(0, 0, 100005, 0, false);
    Run_ObjectChangeList.Add(&changed);
    EXPECT_EQ(Walk(0), (List{&b, &changed}));
    b.LeaveObjectLists();
    EXPECT_EQ(Walk(0), List{&changed});
}

} // namespace
