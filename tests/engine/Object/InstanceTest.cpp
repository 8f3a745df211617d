/*
 * Checks the life of an instance: its defaults, its place in depth-ordered lists, lookup by id,
 * the object lists it belongs to, copying and destruction. The ordering tests compare the list
 * with a plain vector kept by a simple model, and one timing test guards against work that grows
 * with the square of the count. The later tests load two objects and a sprite first, so that an
 * instance has something to take defaults from. The id map, the pending lists and the dispatch
 * counter are globals, and the tests that touch them leave them empty or zero.
 */
#include "ObjectFixture.h"

#include "Code/Code_Variable.h"
#include "Object/Instance.h"
#include "Object/Object_Main.h"
#include "Room/CRoom.h"
#include "Run/Run_Step.h"
#include "Sprite/Sprite_Class.h"
#include "tests/support/WorkComparison.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace {

using packer::ObjectRecord;
using packer::SpriteRecord;

TEST(Instance, ANewInstanceHasTheDefaults) {
    CInstance instance(12.5f, -3, 100007, -1, false);
    EXPECT_EQ(instance.gravityDirection, 270);
    for (int32_t counter : instance.alarm)
        EXPECT_EQ(counter, -1);
    EXPECT_EQ(instance.pathIndex, -1);
    EXPECT_EQ(instance.timelineIndex, -1);
    EXPECT_EQ(instance.imageBlend, 0xFFFFFFu);
    EXPECT_EQ(instance.xStart, 12.5f);
    EXPECT_EQ(instance.xPrevious, 12.5f);
    EXPECT_EQ(instance.yStart, -3);
    EXPECT_EQ(instance.id, 100007);
    EXPECT_EQ(instance.objectIndex, 0); // -1 is stored as 0
    // The stored index reads 0 here although the instance has no object, so only the pointer tells
    // the two states apart.
    EXPECT_EQ(instance.object, nullptr);
    EXPECT_FALSE(instance.visible);
    EXPECT_EQ(instance.objectKind, OBJECT_KIND_INSTANCE);
    // The constructor enters the instance in the registry and keeps its slot, which leads straight
    // back to it.
    EXPECT_EQ(ObjectRegistry.items[instance.registryIndex], &instance);
    // The link points at itself, the empty state of a ring, and not at null.
    EXPECT_EQ(instance.movedLink.next, &instance.movedLink);
}

TEST(Instance, TheCreationStampIsTheDispatchCounter) {
    // Set to a value other than zero so that the stamp can only come from the counter.
    EventDispatchCounter = 41;
    CInstance instance(100001);
    EXPECT_EQ(instance.creationStamp, 41u);
    EventDispatchCounter = 0;
}

TEST(Instance, DepthOrderKeepsEarlierInstancesFirst) {
    CInstance first(100001), second(100002), front(100003);
    // The lowest depth goes to the head although it is inserted last; first and second share a
    // depth and keep the order of insertion.
    front.depth = -1;
    InstanceList list;
    for (CInstance* instance : {&first, &second, &front})
        InstanceList_InsertByDepth(&list, instance);
    EXPECT_EQ(list.count, 3);
    EXPECT_EQ(list.head, &front);
    EXPECT_EQ(front.depthNext, &first);
    EXPECT_EQ(first.depthNext, &second);
    EXPECT_EQ(list.tail, &second);
    EXPECT_EQ(second.depthPrevious, &first);
    InstanceList_Remove(&list, &first);
    EXPECT_EQ(front.depthNext, &second);
    EXPECT_EQ(second.depthPrevious, &front);
    EXPECT_EQ(list.count, 2);
    // The last two removals take the head and then the only node left; both end pointers must
    // become null, or a later insert would start from a removed instance.
    InstanceList_Remove(&list, &front);
    InstanceList_Remove(&list, &second);
    EXPECT_EQ(list.head, nullptr);
    EXPECT_EQ(list.tail, nullptr);
}

// The place the walk from the tail gives: right after the first instance whose sorted depth is not
// deeper than the new one's, else the head.
size_t PlaceByWalk(const std::vector<CInstance*>& order, float depth) {
    // With sorted depths -1, 0, 0, 5 and a new depth of 0, the walk passes 5, stops at the second
    // 0 and returns 3, the place behind its equals. A comparison with NaN is false, so a NaN depth
    // passes every entry and returns 0, and an entry whose sorted depth is NaN is passed by every
    // newcomer.
    for (size_t at = order.size(); at > 0; --at)
        if (static_cast<double>(order[at - 1]->sortedDepth) <= static_cast<double>(depth)) return at;
    return 0;
}

// Follows the forward links alone, so a wrong order or a lost node shows up here, while a bad
// backward link does not.
std::vector<CInstance*> ListOrder(const InstanceList& list) {
    std::vector<CInstance*> order;
    for (CInstance* at = list.head; at; at = at->depthNext)
        order.push_back(at);
    return order;
}

TEST(Instance, ANaNDepthGoesToTheHead) {
    CInstance zero(100001), nan(100002), front(100003), back(100004);
    nan.depth = std::nanf("");
    front.depth = -1;
    back.depth = 5;
    InstanceList list;
    for (CInstance* instance : {&zero, &nan, &front, &back})
        InstanceList_InsertByDepth(&list, instance);
    // nan arrives second and lands before zero. front then passes zero and nan and becomes the
    // head, and back stops at zero and goes behind it.
    EXPECT_EQ(ListOrder(list), (std::vector<CInstance*>{&front, &nan, &zero, &back}));
    for (CInstance* instance : {&zero, &nan, &front, &back})
        InstanceList_Remove(&list, instance);
}

// Inserts and removals in a random order, NaN and both zeros among the depths, always give the order
// of the walk from the tail.
TEST(Instance, DepthOrderIsTheWalksOrderWhateverTheSequence) {
    // The two zeros compare equal, so they must be ordered by arrival like any other equal depths.
    const float depths[] = {0.0f, -0.0f, 1.0f, -1.0f, 2.5f, std::nanf(""), 100.0f, -100.0f};
    std::vector<std::unique_ptr<CInstance>> instances;
    for (int i = 0; i < 64; ++i)
        instances.push_back(std::make_unique<CInstance>(100001 + i));
    InstanceList list;
    std::vector<CInstance*> expected;
    // A fixed seed makes each run take the same steps, so the step number in a failure can be
    // reached again.
    uint32_t seed = 7;
    // The multiplication wraps at 32 bits. The low bits of such a generator repeat after a few
    // calls, and the remainders by 64 and 8 below would use just those, so the shift drops them.
    auto next = [&] { return (seed = seed * 1664525u + 1013904223u) >> 8; };
    for (int step = 0; step < 4000; ++step) {
        CInstance* instance = instances[next() % instances.size()].get();
        auto listed = std::find(expected.begin(), expected.end(), instance);
        // Each step toggles one instance: a listed one leaves, an unlisted one enters with a new
        // depth. The depth is thus never changed while the instance is in the list.
        if (listed != expected.end()) {
            expected.erase(listed);
            InstanceList_Remove(&list, instance);
        } else {
            instance->depth = depths[next() % std::size(depths)];
            expected.insert(expected.begin() + long(PlaceByWalk(expected, instance->depth)), instance);
            InstanceList_InsertByDepth(&list, instance);
        }
        // Comparing after every step stops the test at the first operation that breaks the order.
        ASSERT_EQ(ListOrder(list), expected) << "step " << step;
        ASSERT_EQ(list.count, int32_t(expected.size()));
    }
    for (CInstance* instance : expected)
        InstanceList_Remove(&list, instance);
}

// Instances made at the front of the depth order, found by id and destroyed newest first.
void MakeFindAndDestroy(int32_t count) {
    CObject parent(0), child(1);
    child.parent = &parent;
    CRoom room;
    std::vector<CInstance*> made;
    for (int32_t i = 0; i < count; ++i) {
        auto* instance = new CInstance(100001 + i);
        // The object is set by hand because these classes are in no table; JoinObjectLists then
        // adds the instance to the family list of parent as well.
        instance->object = &child;
        instance->JoinObjectLists();
        // Falling depths make every insert go to the head, the worst case for a walk from the
        // tail: instance i would pass i others.
        instance->depth = -static_cast<float>(i);
        InstanceList_InsertByDepth(&room.activeInstances, instance);
        InstanceIdMap_Insert(instance);
        made.push_back(instance);
    }
    EXPECT_EQ(room.activeInstances.head, made.back());
    for (int32_t i = 0; i < count; ++i)
        ASSERT_EQ(InstanceById(100001 + i), made[size_t(i)]);
    // Disposing must also take each instance out of the id map and the family lists, since the two
    // counts below are expected to be 0.
    for (auto it = made.rbegin(); it != made.rend(); ++it)
        InstanceList_RemoveAndDispose(&room.activeInstances, *it, INSTANCE_DELETE);
    EXPECT_EQ(parent.familyInstances.count, 0);
    EXPECT_EQ(InstanceIdMap.count, 0);
}

// Every step finds its place without walking the lists: sixteen times the instances take sixteen times
// as long, a few times that where the larger set outgrows the caches or the machine is busy; walks
// would make it 256 times in every attempt, so one of three attempts under the bound is enough.
TEST(Instance, ManyInstancesAreMadeFoundAndDestroyedWithoutWalkingTheLists) {
    // Starts above the bound so that the first attempt runs. The smallest ratio is kept, and the
    // loop ends as soon as it is below 128, half of what a quadratic cost would give.
    double ratio = 1e300;
    for (int attempt = 0; attempt < 3 && ratio >= 128; ++attempt)
        ratio =
            std::min(ratio, TimeRatio(
                                3, [] { MakeFindAndDestroy(160000); }, [] { MakeFindAndDestroy(10000); }));
    EXPECT_LT(ratio, 128) << "time grows faster than the count";
}

// The map grows with the instances; of two instances under one id the first stays the one found.
TEST(Instance, TheIdMapGrowsAndKeepsWhichOfTwoInstancesOfAnIdWins) {
    CInstance first(100001), second(100001);
    InstanceIdMap_Insert(&first);
    InstanceIdMap_Insert(&second);
    std::vector<std::unique_ptr<CInstance>> others;
    for (int32_t i = 0; i < 5000; ++i) {
        others.push_back(std::make_unique<CInstance>(100002 + i));
        InstanceIdMap_Insert(others.back().get());
    }
    // mask + 1 is the number of buckets; 5002 entries must have pushed it past the constant.
    EXPECT_GT(InstanceIdMap.mask + 1, INSTANCE_ID_MAP_BUCKETS);
    EXPECT_EQ(InstanceById(100001), &first);
    // Removal goes by the instance, not by its id: second has the same id and is now the one
    // found.
    InstanceIdMap_Remove(&first);
    EXPECT_EQ(InstanceById(100001), &second);
    EXPECT_EQ(InstanceById(100002 + 4999), others.back().get());
    // Destroying an instance takes it out of the map; only second is removed by hand afterwards,
    // and the count still reaches 0.
    others.clear();
    InstanceIdMap_Remove(&second);
    EXPECT_EQ(InstanceIdMap.count, 0);
}

// Loads object 0, a plain parent, and object 1, its child, whose values differ from the defaults
// so that a test can tell where an instance got them.
struct InstanceWithObjects : testing::Test {
    void SetUp() override {
        Variable_InitTables(0, 8);
        SpriteRecord three;
        three.name = "spr_three";
        three.frameCount = 3;
        three.width = 16;
        three.bboxRight = 15;
        three.bboxBottom = 7;
        three.collisionKind = 1;
        ObjectRecord parent = ObjectNamed("obj_parent");
        ObjectRecord child = ObjectNamed("obj_child", 0);
        // Sprite and mask both refer to index 0, the one sprite loaded below.
        child.spriteWord = 0;
        child.depth = 5;
        child.solid = true;
        child.visible = false;
        child.mask = 0;
        ASSERT_TRUE(tables.Load({parent, child}, {three}));
    }
    void TearDown() override { Variable_Shutdown(); }
    PackageTables tables;
};

TEST_F(InstanceWithObjects, TheSpriteRecordIsRead) {
    const CSprite* sprite = Sprite_Data(0);
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(sprite->frameCount, 3);
    EXPECT_EQ(sprite->width, 16);
    EXPECT_EQ(sprite->bboxRight, 15);
    EXPECT_EQ(sprite->bboxBottom, 7);
    // The record's collisionKind of 1 arrives as this flag.
    EXPECT_TRUE(sprite->precise);
    EXPECT_STREQ(Sprite_Name(0), "spr_three");
    // For an index past the table the name is a printable placeholder, while the data pointer is
    // null and must be tested.
    EXPECT_STREQ(Sprite_Name(1), "<undefined>");
    EXPECT_EQ(Sprite_Data(1), nullptr);
}

TEST_F(InstanceWithObjects, AnInstanceTakesItsObjectsDefaultsAndJoinsTheFamilyLists) {
    {
        // The inner block ends the instance's life before the last two checks, which look at what
        // its destructor did to the lists.
        CInstance instance(0, 0, 100001, 1, true);
        EXPECT_EQ(instance.object, ObjectByIndex(1));
        EXPECT_EQ(instance.depth, 5);
        EXPECT_TRUE(instance.solid);
        EXPECT_FALSE(instance.visible);
        EXPECT_EQ(instance.maskIndex, 0);
        EXPECT_EQ(instance.spriteIndex, 0);
        EXPECT_EQ(instance.GetImageNumber(), 3);
        EXPECT_TRUE(instance.bboxDirty);
        EXPECT_EQ(ObjectByIndex(1)->instances.count, 1);
        // An instance counts in its own object's list and in the family list of each ancestor, but
        // not in the ancestor's list of direct instances.
        EXPECT_EQ(ObjectByIndex(0)->familyInstances.count, 1);
        EXPECT_EQ(ObjectByIndex(0)->instances.count, 0);
    }
    EXPECT_EQ(ObjectByIndex(1)->instances.count, 0);
    EXPECT_EQ(ObjectByIndex(0)->familyInstances.count, 0);
}

TEST_F(InstanceWithObjects, SettingTheSpriteKeepsOnlyAFrameThatExists) {
    struct Case {
        int32_t sprite;
        float before, after;
    } cases[] = {{0, 3.5f, 0}, {0, 2.9f, 2.9f}, {0, -1, -1}, {7, 0.5f, 0}, {-1, -1, -1}, {0, 1e20f, 0}};
    CInstance instance(100001);
    for (const Case& c : cases) {
        instance.imageIndex = c.before;
        // Cleared first, so that the true below can only come from SetSpriteIndex, even where the
        // frame stays the same.
        instance.bboxDirty = false;
        instance.SetSpriteIndex(c.sprite);
        EXPECT_EQ(instance.imageIndex, c.after) << c.sprite << " " << c.before;
        EXPECT_TRUE(instance.bboxDirty);
    }
}

TEST_F(InstanceWithObjects, ChangingTheObjectMovesTheInstanceBetweenLists) {
    CInstance instance(0, 0, 100001, 0, true);
    EXPECT_EQ(ObjectByIndex(0)->instances.count, 1);
    instance.SetObjectIndex(1, true);
    EXPECT_EQ(ObjectByIndex(0)->instances.count, 0);
    EXPECT_EQ(ObjectByIndex(1)->instances.count, 1);
    // Still 1: object 1 is a child of 0, so the move must neither lose the instance from this list
    // nor enter it twice.
    EXPECT_EQ(ObjectByIndex(0)->familyInstances.count, 1);
    instance.SetObjectIndex(-1, true);
    EXPECT_EQ(instance.objectIndex, 0);
    EXPECT_EQ(instance.object, nullptr);
    EXPECT_EQ(ObjectByIndex(0)->familyInstances.count, 0);
}

TEST_F(InstanceWithObjects, CopyingSharesArraysAndKeepsItsOwnPathOrigin) {
    CInstance source(4, 5, 100001, 1, true);
    source.alarm[3] = 17;
    source.pathOriginX = 9;
    ScriptValue* array = source.GetSlotRef(2);
    ValueSetReal(array, 0);
    ScriptValue element;
    ValueSetReal(&element, 6);
    // Writing element 4 turns the real in the slot into an array; its record is kept to check that
    // the copy points at the same one.
    ValueArraySet(array, &element, 4);
    ASSERT_EQ(ValueKind(array), VALUE_ARRAY);
    ArrayRecord* record = array->arr;

    CInstance copy(0, 0, 100002, -1, false);
    copy.GetSlotRef(7); // a map the copy already had is released, not leaked
    const int32_t cells = ValueCell_UsedCount();
    copy.CopyFrom(&source, true);
    EXPECT_EQ(ValueCell_UsedCount(), cells); // one cell back, one taken
    ASSERT_EQ(ValueKind(copy.GetSlotRef(2)), VALUE_ARRAY);
    EXPECT_EQ(copy.GetSlotRef(2)->arr, record);
    // One reference from the source's slot and one from the copy's.
    EXPECT_EQ(record->references, 2);
    // The id is copied too, so two instances now carry 100001.
    EXPECT_EQ(copy.id, 100001);
    EXPECT_EQ(copy.alarm[3], 17);
    EXPECT_EQ(copy.x, 4);
    EXPECT_EQ(copy.pathOriginX, 0);
    EXPECT_EQ(copy.object, ObjectByIndex(1));
    EXPECT_EQ(ObjectByIndex(1)->instances.count, 2);
}

TEST_F(InstanceWithObjects, DestroyingLeavesThePendingListsAndTheIdMap) {
    CRoom room;
    SetCurrentRoom(&room);
    auto* instance = new CInstance(0, 0, 100009, 1, true);
    InstanceList_InsertByDepth(&room.activeInstances, instance);
    InstanceIdMap_Insert(instance);
    Run_ActivationChangeList.Add(instance);
    Run_ObjectChangeList.AddUnique(instance);
    Run_ObjectChangeList.AddUnique(instance);
    // The second AddUnique finds the instance already there and adds nothing.
    EXPECT_EQ(Run_ObjectChangeList.count, 1);
    // One delete has to undo five memberships: both pending lists, the room's active list, the id
    // map and the object's list.
    delete instance;
    EXPECT_EQ(Run_ActivationChangeList.count, 0);
    EXPECT_EQ(Run_ObjectChangeList.count, 0);
    EXPECT_EQ(room.activeInstances.count, 0);
    EXPECT_EQ(InstanceById(100009), nullptr);
    EXPECT_EQ(ObjectByIndex(1)->instances.count, 0);
    // The global must not keep the address of the local room.
    SetCurrentRoom(nullptr);
    Run_ActivationChangeList.Free();
    Run_ObjectChangeList.Free();
}

TEST_F(InstanceWithObjects, ClearingTheIdMapDeletesItsInstances) {
    for (int32_t id : {100001, 100002, 100513})
        InstanceIdMap_Insert(new CInstance(0, 0, id, 1, true));
    EXPECT_EQ(ObjectByIndex(1)->instances.count, 3);
    // Nothing else here deletes the three instances; the object's count falling from 3 to 0 shows
    // that their destructors ran.
    InstanceIdMap_Clear();
    EXPECT_EQ(InstanceById(100002), nullptr);
    EXPECT_EQ(ObjectByIndex(1)->instances.count, 0);
    CHashChain_Free(&InstanceIdMap, nullptr);
}

} // namespace
