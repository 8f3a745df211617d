#include "GeometryFixture.h"

#include "Object/Instance.h"
#include "Object/Instance_Collision.h"
#include "Object/Instance_Geometry.h"
#include "Room/CRoom.h"
#include "Run/Run_Step.h"
#include "Value/CompiledGameInfo.h"

#include <algorithm>
#include <random>
#include <utility>
#include <vector>

namespace {

using packer::ObjectRecord;
using Pairs = std::vector<std::pair<int32_t, int32_t>>;

Pairs collisions; // (self id, other id) of every collision event run
void LogCollision(CInstance* self, CInstance* other, ScriptValue& result, int, ScriptValue**) {
    collisions.emplace_back(self->id, other->id);
    ValueSetReal(&result, 0);
}
const CompiledScriptEntry kCollisionEntry[] = {{"vel_Object_collision", LogCollision}};

constexpr int32_t kA = 0, kB = 1, kQuiet = 2, kWall = 3;

// obj_a and obj_b have collision events against each other, obj_quiet none and nobody one for it,
// obj_wall is solid and has one against obj_a. All use the 32 by 32 sprite.
class CollisionPhase : public ::testing::Test {
  protected:
    void SetUp() override {
        Code_CompiledScripts = kCollisionEntry;
        Code_CompiledScriptCount = 1;
        ObjectRecord a = ObjectNamed("obj_a"), b = ObjectNamed("obj_b"), quiet = ObjectNamed("obj_quiet"),
                     wall = ObjectNamed("obj_wall");
        for (ObjectRecord* object : {&a, &b, &quiet, &wall})
            object->spriteWord = 0;
        a.eventTypes[EVENT_COLLISION] = {EventRecord(kB)};
        b.eventTypes[EVENT_COLLISION] = {EventRecord(kA)};
        wall.eventTypes[EVENT_COLLISION] = {EventRecord(kA)};
        wall.solid = true;
        ASSERT_TRUE(tables.Load({a, b, quiet, wall}, {SquareSprite("spr_square")}));
        // The pair table for the variant without the index, then the marks of this game.
        Options.spatialIndex = false;
        Object_RebuildEventLists();
        Options.spatialIndex = true;
        Object_RebuildEventLists();
        SetCurrentRoom(&room);
        RTree_Rebuild();
        collisions.clear();
    }
    void TearDown() override {
        while (room.activeInstances.head)
            Destroy(room.activeInstances.head);
        SetCurrentRoom(nullptr);
        RTree_Free();
        Code_CompiledScripts = nullptr;
        Code_CompiledScriptCount = 0;
    }

    CInstance* Place(int32_t object, float x, float y) {
        auto* instance = new CInstance(x, y, nextId++, object, true);
        InstanceList_InsertByDepth(&room.activeInstances, instance);
        RTree_AddInstance(instance);
        return instance;
    }
    void Destroy(CInstance* instance) {
        InstanceList_Remove(&room.activeInstances, instance);
        delete instance;
    }
    // The events of one collision phase, in the order they ran.
    Pairs Phase() {
        collisions.clear();
        HandleCollision();
        return collisions;
    }
    // One step's changes to a room of instances of the given objects over width by height: what was
    // marked last step goes, a tenth move a little, and now and then one goes, one comes and one is
    // marked as an event would mark it.
    void Churn(std::mt19937& random, int32_t step, const std::vector<int32_t>& objects, int32_t width,
               int32_t height) {
        auto uniform = [&](int32_t range) {
            return static_cast<float>(random() % static_cast<uint32_t>(range));
        };
        for (CInstance* at = room.activeInstances.head; at;) {
            CInstance* next = at->depthNext;
            if (at->marked) Destroy(at);
            at = next;
        }
        for (CInstance* at = room.activeInstances.head; at; at = at->depthNext)
            if (random() % 10 == 0) at->SetPosition(at->x + uniform(7) - 3, at->y + uniform(7) - 3);
        if (step % 4 == 0) {
            std::vector<CInstance*> all;
            for (CInstance* at = room.activeInstances.head; at; at = at->depthNext)
                all.push_back(at);
            Destroy(all[random() % all.size()]);
            Place(objects[random() % objects.size()], uniform(width), uniform(height));
        }
        if (step % 7 == 0) room.activeInstances.tail->marked = true;
    }
    Pairs PairTablePhase() {
        BoxOptions withoutIndex(false, true);
        return Phase();
    }

    BoxOptions options;
    PackageTables tables;
    CRoom room;
    int32_t nextId = 100001;
};

TEST_F(CollisionPhase, StillInstancesThatOverlapCollideEveryStep) {
    Place(kA, 100, 100);
    Place(kB, 110, 100);
    for (int32_t step = 0; step < 4; ++step) {
        Pairs events = Phase();
        std::sort(events.begin(), events.end());
        EXPECT_EQ(events, (Pairs{{100001, 100002}, {100002, 100001}})) << "step " << step;
    }
}

TEST_F(CollisionPhase, NoEventEitherWayGivesNoPair) {
    Place(kA, 100, 100);
    Place(kQuiet, 105, 100);
    Place(kQuiet, 110, 100);
    for (int32_t step = 0; step < 2; ++step) {
        EXPECT_TRUE(Phase().empty());
        EXPECT_TRUE(PairTablePhase().empty());
    }
}

TEST_F(CollisionPhase, ASolidPairStillOverlappingAfterAdvancingStaysBehind) {
    CInstance* wall = Place(kWall, 130, 100);
    CInstance* mover = Place(kA, 100, 100);
    mover->SetHSpeed(10);
    for (CInstance* instance : {wall, mover}) {
        instance->xPrevious = instance->x;
        instance->yPrevious = instance->y;
    }
    mover->SetPosition(110, 100);                       // the motion phase's step: into the wall
    EXPECT_EQ(Phase(), (Pairs{{wall->id, mover->id}})); // obj_a has no event for the wall
    EXPECT_EQ(mover->x, 100);
    EXPECT_EQ(wall->x, 130);
    mover->SetPosition(95, 100); // clear of the wall: the next phase has nothing to do
    EXPECT_TRUE(Phase().empty());
}

TEST_F(CollisionPhase, MarkedAndDestroyedInstancesLeaveThePhase) {
    CInstance* a = Place(kA, 100, 100);
    CInstance* b = Place(kB, 110, 100);
    b->marked = true;
    EXPECT_TRUE(Phase().empty());
    b->marked = false;
    RTree_MarkInstanceDirty(b);
    EXPECT_EQ(Phase().size(), 2u);
    Destroy(b);
    EXPECT_TRUE(Phase().empty());
    EXPECT_EQ(InstanceTree->Search(RTree_EntryRect(a), nullptr, nullptr), 1);
}

// A partner is met by the object it has at the phase, however it came by it: changed into one, changed
// into one whose instances leave the index (its entry stays where it was), or left without one when its
// object is deleted. The mover searches first, so only the partner's entry speaks for the partner.
TEST_F(CollisionPhase, APartnerIsMetByTheObjectItHasNow) {
    struct Change {
        const char* name;
        int32_t before;
        void (*change)(CInstance* partner);
        bool meets;
    };
    const Change changes[] = {
        {"changed into an object with an event", kQuiet, [](CInstance* p) { p->SetObjectIndex(kB, true); },
         true},
        {"changed into an object outside the index", kB,
         [](CInstance* p) {
             ObjectByIndex(kQuiet)->flags &= ~OBJECT_SPATIAL_INDEX;
             p->SetObjectIndex(kQuiet, true);
         },
         false},
        {"its object deleted", kB, [](CInstance*) { Object_Delete(kB); }, false},
    };
    for (const Change& change : changes) {
        CInstance* a = Place(kA, 100, 100);
        CInstance* partner = Place(change.before, 110, 100);
        Phase();
        change.change(partner);
        RTree_MarkInstanceDirty(a);
        Pairs events = Phase();
        std::sort(events.begin(), events.end());
        const Pairs expected = change.meets ? Pairs{{a->id, partner->id}, {partner->id, a->id}} : Pairs{};
        EXPECT_EQ(events, expected) << change.name;
        EXPECT_EQ(RTree_IsMoved(partner), change.meets) << change.name; // a pair puts its partner back
        Destroy(a);
        Destroy(partner);
    }
}

TEST_F(CollisionPhase, ARebuildReplacesTheTreeWithTheRoomsListedInstances) {
    CInstance* a = Place(kA, 100, 100);
    CInstance* quiet = Place(kQuiet, 300, 300);
    a->SetPosition(400, 400); // dirty, not yet seen by the tree
    quiet->marked = true;     // marked: no entry
    RTree_Rebuild();
    RTree_Rebuild(); // a tree still standing is replaced
    EXPECT_EQ(InstanceTree->Search({0, 0, 1000, 1000}, nullptr, nullptr), 1);
    EXPECT_EQ(InstanceTree->Search(RTree_EntryRect(a), nullptr, nullptr), 1);
    EXPECT_EQ(a->bboxLeft, 384);
    RTree_Reset();
    EXPECT_EQ(InstanceTree->Search({0, 0, 1000, 1000}, nullptr, nullptr), 0);
    EXPECT_FALSE(RTree_IsMoved(a));
}

TEST_F(CollisionPhase, DeletingMoreThan250MarkedInstancesRebuildsTheTree) {
    for (int32_t i = 0; i < 251; ++i)
        Place(kQuiet, 10, 10)->marked = true;
    // Listed in the room but never given an entry: only a rebuild lists it.
    auto* unseen = new CInstance(500, 500, nextId++, kA, true);
    InstanceList_InsertByDepth(&room.activeInstances, unseen);
    room.markedSincePurge = 251;
    room.DeleteMarkedInstances();
    EXPECT_EQ(room.activeInstances.count, 1);
    EXPECT_EQ(InstanceTree->Search({0, 0, 1000, 1000}, nullptr, nullptr), 1);
    EXPECT_EQ(room.markedSincePurge, 0);
}

// Every pair of live instances that collides and has an event either way, both orders.
// Every colliding pair with an event either way, both ways round, found by a sweep along x over the
// boxes brought up to date, so that large rooms are checked quickly.
Pairs AllPairs(const CRoom& room) {
    std::vector<CInstance*> live;
    for (CInstance* at = room.activeInstances.head; at; at = at->depthNext) {
        if (!Instance_IsLive(at)) continue;
        at->RefreshBoundingBox();
        live.push_back(at);
    }
    std::sort(live.begin(), live.end(), [](CInstance* p, CInstance* q) { return p->bboxLeft < q->bboxLeft; });
    Pairs pairs;
    for (size_t i = 0; i < live.size(); ++i) {
        for (size_t j = i + 1; j < live.size() && live[j]->bboxLeft <= live[i]->bboxRight; ++j) {
            CInstance *p = live[i], *q = live[j];
            const bool event = p->object->FindEventInherited(EVENT_COLLISION, q->objectIndex) ||
                               q->object->FindEventInherited(EVENT_COLLISION, p->objectIndex);
            if (!event || !Collision_Instance(p, q, true)) continue;
            pairs.emplace_back(p->id, q->id);
            pairs.emplace_back(q->id, p->id);
        }
    }
    std::sort(pairs.begin(), pairs.end());
    return pairs;
}

// The instances of a subtree in the order a walk from the root meets them.
void WalkTree(const RTreeNode* node, std::vector<CInstance*>& met) {
    for (int32_t i = 0; i < node->count; ++i) {
        if (node->level > 0)
            WalkTree(node->branches[i].child, met);
        else
            met.push_back(node->branches[i].data);
    }
}

// One mover among many partners: their events come in the order the tree is walked, whatever the order
// in which they were placed or the cells they lie in.
TEST_F(CollisionPhase, APartnersEventsFollowTheTreesOrder) {
    for (const uint32_t seed : {1u, 2u, 3u}) {
        std::mt19937 random(seed);
        auto offset = [&] { return static_cast<float>(random() % 63) - 31; }; // overlapping 32-pixel boxes
        for (int32_t i = 0; i < 300; ++i)                                     // a deeper tree
            Place(kQuiet, static_cast<float>(random() % 2000), static_cast<float>(random() % 2000));
        std::vector<CInstance*> partners;
        for (int32_t i = 0; i < 14; ++i)
            partners.push_back(Place(kB, 1000 + offset(), 1000 + offset()));
        CInstance* mover = Place(kA, 1000, 1000); // first on the moved list: it finds every partner
        RTree_UpdateDirtyInstances();             // as the phase does before its searches
        std::vector<CInstance*> walked;
        WalkTree(InstanceTree->Root(), walked);
        Pairs expected;
        for (CInstance* met : walked)
            if (std::find(partners.begin(), partners.end(), met) != partners.end())
                expected.insert(expected.end(), {{mover->id, met->id}, {met->id, mover->id}});
        EXPECT_EQ(Phase(), expected) << "seed " << seed;
        while (room.activeInstances.head)
            Destroy(room.activeInstances.head);
    }
}

TEST_F(CollisionPhase, BothVariantsRaiseTheEventsOfAllCollidingPairs) {
    std::mt19937 random(2024);
    auto uniform = [&](int32_t range) { return static_cast<float>(random() % static_cast<uint32_t>(range)); };
    const std::vector<int32_t> objects = {kA, kB, kA, kB, kQuiet};
    for (int32_t i = 0; i < 150; ++i)
        Place(objects[i % 5], uniform(640), uniform(480));
    for (int32_t step = 0; step < 200; ++step) {
        Churn(random, step, objects, 640, 480);
        const Pairs expected = AllPairs(room);
        Pairs spatial = Phase();
        Pairs pairTable = PairTablePhase();
        std::sort(spatial.begin(), spatial.end());
        std::sort(pairTable.begin(), pairTable.end());
        ASSERT_EQ(spatial, expected) << "step " << step;
        ASSERT_EQ(pairTable, expected) << "step " << step;
    }
}

// A room too large for the caches, where the phase's walks ask for memory ahead of them, at the density
// of the room above: the same events, with instances leaving and joining the lists as it runs.
TEST_F(CollisionPhase, ALargeRoomRaisesTheEventsOfAllCollidingPairs) {
    std::mt19937 random(7);
    auto uniform = [&](int32_t range) { return static_cast<float>(random() % static_cast<uint32_t>(range)); };
    const std::vector<int32_t> objects = {kA, kB, kA, kB, kQuiet};
    constexpr int32_t width = 640 * 6, height = 480 * 6; // 36 times the area for 36 times the instances
    for (int32_t i = 0; i < 150 * 36; ++i)
        Place(objects[i % 5], uniform(width), uniform(height));
    for (int32_t step = 0; step < 8; ++step) {
        Churn(random, step, objects, width, height);
        const Pairs expected = AllPairs(room);
        Pairs spatial = Phase();
        std::sort(spatial.begin(), spatial.end());
        ASSERT_EQ(spatial, expected) << "step " << step;
    }
}

} // namespace
