#include "Object/Instance_Collision.h"

#include <algorithm>
#include <vector>
#include "Base/Profiler.h"
#include "Object/Instance.h"
#include "Object/Instance_Geometry.h"
#include "Object/Object_Class.h"
#include "Object/Object_Lists.h"
#include "Option/Option_Main.h"
#include "Room/CRoom.h"
#include "Run/Run_Event.h"
#include "Run/Run_Step.h"
#include "Sprite/Sprite_Main.h"

RTree* InstanceTree = nullptr;

namespace {

// A sentinel-headed list through one of the instances' links; pushes go to the front.
struct LinkedInstances {
    InstanceListLink head{&head, &head, nullptr, nullptr};

    bool Holds(const InstanceListLink& link) const { return link.list == this; }
    void Take(InstanceListLink& link) {
        if (!Holds(link)) return;
        link.previous->next = link.next;
        link.next->previous = link.previous;
        link.Unlink();
    }
    void PushFront(InstanceListLink& link) {
        Take(link);
        link.next = head.next;
        link.previous = &head;
        head.next->previous = &link;
        head.next = &link;
        link.list = this;
    }
    CInstance* First() const { return head.next == &head ? nullptr : head.next->owner; }
    void Clear() {
        while (head.next != &head)
            Take(*head.next);
    }
};

LinkedInstances DirtyList;
LinkedInstances MovedList;
int32_t CollisionPass = 0;

struct InstancePair {
    CInstance* first;
    CInstance* second;
};
std::vector<InstancePair> PairList;

bool SpatialIndexOn() {
    return Options.spatialIndex;
}

bool GetsEntry(const CInstance* instance) {
    return Instance_IsLive(instance) && instance->object && (instance->object->flags & OBJECT_SPATIAL_INDEX);
}

RTreeRect EntryRectOf(const CollisionBox& box) {
    return {std::min(box.left, box.right), std::min(box.top, box.bottom), std::max(box.left, box.right),
            std::max(box.top, box.bottom)};
}

RTree* TreeMadeOnDemand() {
    if (!InstanceTree) InstanceTree = new RTree();
    return InstanceTree;
}

// What the phase's admission reads of an entry: its object, which decides its events, and the pass
// that last searched it.
RTreeKey EntryKeyOf(const CInstance* instance) {
    return {instance->object, instance->objectIndex, instance->collisionStamp};
}

void InsertEntry(CInstance* instance) {
    instance->spatialSlot =
        TreeMadeOnDemand()->Insert(RTree_EntryRect(instance), instance, EntryKeyOf(instance));
    instance->spatialEntry = true;
}

void RemoveEntry(CInstance* instance, const RTreeRect& rect) {
    if (!instance->spatialEntry || !InstanceTree) return;
    InstanceTree->Remove(rect, instance, true, instance->spatialSlot);
    instance->spatialEntry = false;
}

// An entry kept without being put in again (its instance left the index's objects, or is marked or
// deactivated) follows its instance's object, so no search judges it by an old one.
void RekeyEntry(const CInstance* instance) {
    if (!instance->spatialEntry || !InstanceTree) return;
    if (RTreeKey* key = InstanceTree->KeyOf(instance, instance->spatialSlot)) *key = EntryKeyOf(instance);
}

// Whether either object has a collision event for the other.
bool EventEitherWay(const CObject* a, int32_t aIndex, const CObject* b, int32_t bIndex) {
    if (!a || !b) return false;
    return a->FindEventInherited(EVENT_COLLISION, bIndex) || b->FindEventInherited(EVENT_COLLISION, aIndex);
}

// The answers of EventEitherWay while the pairs are gathered, when no script runs to change an object's
// events: a room holds few objects, and asking their event chains for every neighbour costs more than
// the search.
class ObjectMeetings {
  public:
    void Forget() { std::fill(std::begin(known_), std::end(known_), Meeting{}); }
    bool Meet(const CObject* a, int32_t aIndex, const CObject* b, int32_t bIndex) {
        const uint64_t hash = (reinterpret_cast<uintptr_t>(a) ^ reinterpret_cast<uintptr_t>(b) * 31 ^
                               uint64_t(uint32_t(aIndex)) << 20 ^ uint64_t(uint32_t(bIndex)) << 40) *
                              0x9E3779B97F4A7C15ull;
        Meeting& slot = known_[hash >> (64 - SlotBits)];
        if (!slot.known || slot.a != a || slot.b != b || slot.aIndex != aIndex || slot.bIndex != bIndex)
            slot = {a, b, aIndex, bIndex, EventEitherWay(a, aIndex, b, bIndex), true};
        return slot.meets;
    }

  private:
    struct Meeting {
        const CObject* a = nullptr;
        const CObject* b = nullptr;
        int32_t aIndex = 0, bIndex = 0;
        bool meets = false, known = false;
    };
    static constexpr int SlotBits = 6;
    Meeting known_[1 << SlotBits];
};
ObjectMeetings Meetings;

void GoBack(CInstance* instance) {
    instance->SetPosition(instance->xPrevious, instance->yPrevious);
    instance->pathPosition = instance->pathPositionPrevious;
}

void Advance(CInstance* instance) {
    instance->UpdatePath();
    instance->SetPosition(instance->x + instance->hSpeed, instance->y + instance->vSpeed);
}

void ApplyPairRule(CInstance* a, CInstance* b, bool spatial) {
    if (!Collision_Instance(a, b, true)) return;
    if (spatial) {
        if (a->deactivated || b->deactivated) return;
        MovedList.PushFront(b->movedLink);
    }
    const bool solid = a->solid || b->solid;
    if (solid) {
        GoBack(a);
        GoBack(b);
    }
    PerformEventForInstance(a, b, EVENT_COLLISION, b->objectIndex);
    PerformEventForInstance(b, a, EVENT_COLLISION, a->objectIndex);
    if (!solid) return;
    Advance(a);
    Advance(b);
    if (Collision_Instance(a, b, true)) {
        GoBack(a);
        GoBack(b);
    }
}

struct QueryContext {
    CInstance* instance;
};

// A partner is any other instance not yet searched this pass whose object meets the instance's in an
// event; the test does not depend on the order of the search.
bool AdmitPartner(CInstance* found, void* context) {
    CInstance* instance = static_cast<QueryContext*>(context)->instance;
    return found != instance && found->collisionStamp != CollisionPass &&
           Meetings.Meet(instance->object, instance->objectIndex, found->object, found->objectIndex);
}

// The same test on the entry's record, which the index keeps in step with the instance.
bool AdmitPartnerRecord(const RTreeRecord& found, void* context) {
    CInstance* instance = static_cast<QueryContext*>(context)->instance;
    return found.instance != instance && found.key.mark != CollisionPass &&
           Meetings.Meet(instance->object, instance->objectIndex, static_cast<const CObject*>(found.key.kind),
                         found.key.tag);
}

bool CollectPair(CInstance* found, void* context) {
    PairList.push_back({static_cast<QueryContext*>(context)->instance, found});
    return true;
}

bool MasksAnimate(const CInstance* instance) {
    const CSprite* sprite = Sprite_Data(instance->MaskSpriteIndex());
    return instance->precise && sprite && sprite->maskCount >= 2;
}

// Asks the memory early for the block of an instance's fields that the pair rule reads, from its flags
// to its list links: the pairs name instances scattered over the heap, and overlapping their waits keeps
// the cost per pair from growing with the room.
void PrefetchPhaseFields(const CInstance* instance) {
    const char* first = reinterpret_cast<const char*>(&instance->bboxDirty);
    const char* last = reinterpret_cast<const char*>(&instance->dirtyLink + 1);
    for (const char* at = first; at < last; at += 64)
        __builtin_prefetch(at);
}

void CollectMovedPairs(std::vector<CInstance*>& keptAside) {
    Meetings.Forget();
    while (CInstance* instance = MovedList.First()) {
        MovedList.Take(instance->movedLink);
        if (!Instance_IsLive(instance)) continue;
        QueryContext context{instance};
        InstanceTree->SearchAdmitted(RTree_EntryRect(instance), AdmitPartner, CollectPair, &context,
                                     AdmitPartnerRecord);
        if (MasksAnimate(instance)) keptAside.push_back(instance);
        instance->collisionStamp = CollisionPass;
        if (instance->spatialEntry)
            if (RTreeKey* key = InstanceTree->KeyOf(instance, instance->spatialSlot))
                key->mark = CollisionPass;
    }
}

void HandleSpatialCollision() {
    PairList.clear();
    if (InstanceTree) {
        RTree_UpdateDirtyInstances();
        std::vector<CInstance*> keptAside;
        CollectMovedPairs(keptAside);
        ++CollisionPass;
        MovedList.Clear();
        for (CInstance* instance : keptAside)
            MovedList.PushFront(instance->movedLink);
    }
    // Events may push instances on the moved list while the pairs run; the pairs themselves are fixed,
    // taken out of the shared list (a phase run from an event would refill it) and given back after, so
    // that its storage serves the next phase.
    std::vector<InstancePair> pairs;
    pairs.swap(PairList);
    constexpr size_t pairsAhead = 4;
    for (size_t i = 0; i < pairs.size(); ++i) {
        if (i + pairsAhead < pairs.size()) {
            PrefetchPhaseFields(pairs[i + pairsAhead].first);
            PrefetchPhaseFields(pairs[i + pairsAhead].second);
        }
        ApplyPairRule(pairs[i].first, pairs[i].second, true);
    }
    pairs.clear();
    PairList.swap(pairs);
}

bool TakesPart(const CInstance* instance, uint64_t stamp) {
    return Instance_IsLive(instance) && instance->creationStamp <= stamp;
}

void HandlePairTableCollision() {
    for (int32_t p = 0; p < CollisionPairs.count; ++p) {
        const CollisionPair& pair = CollisionPairs.pairs[p];
        CObject* first = pair.firstObject;
        CObject* second = pair.secondObject;
        if (!pair.active || !first || !first->instances.head) continue;
        const uint64_t stamp = EventDispatchCounter++;
        if (!second) continue;
        for (SLinkedListNode<CInstance>* a = first->instances.head; a;) {
            SLinkedListNode<CInstance>* nextA = a->next;
            for (SLinkedListNode<CInstance>* b = second->instances.head; b;) {
                SLinkedListNode<CInstance>* nextB = b->next;
                if (TakesPart(a->item, stamp) && TakesPart(b->item, stamp))
                    ApplyPairRule(a->item, b->item, false);
                b = nextB;
            }
            a = nextA;
        }
    }
}

} // namespace

RTreeRect RTree_EntryRect(const CInstance* instance) {
    return EntryRectOf({instance->bboxLeft, instance->bboxTop, instance->bboxRight, instance->bboxBottom});
}

void RTree_MarkInstanceDirty(CInstance* instance) {
    if (!SpatialIndexOn()) return;
    DirtyList.PushFront(instance->dirtyLink);
    MovedList.PushFront(instance->movedLink);
}

void RTree_RekeyInstance(const CInstance* instance) {
    if (SpatialIndexOn()) RekeyEntry(instance);
}

bool RTree_IsMoved(const CInstance* instance) {
    return MovedList.Holds(instance->movedLink);
}

void RTree_AddInstance(CInstance* instance) {
    if (!SpatialIndexOn()) return;
    TreeMadeOnDemand();
    instance->Compute_BoundingBox(true);
    MovedList.PushFront(instance->movedLink);
}

void RTree_UpdateInstance(CInstance* instance, const CollisionBox& oldBox) {
    if (!SpatialIndexOn()) return;
    if (!GetsEntry(instance)) {
        RekeyEntry(instance);
        return;
    }
    if (!instance->spatialEntry) {
        InsertEntry(instance);
        return;
    }
    instance->spatialSlot = TreeMadeOnDemand()->Move(EntryRectOf(oldBox), RTree_EntryRect(instance), instance,
                                                     EntryKeyOf(instance), instance->spatialSlot);
}

void RTree_RemoveInstance(CInstance* instance) {
    if (!SpatialIndexOn()) return;
    RemoveEntry(instance, RTree_EntryRect(instance));
    DirtyList.Take(instance->dirtyLink);
    MovedList.Take(instance->movedLink);
}

void RTree_UpdateDirtyInstances() {
    while (CInstance* instance = DirtyList.First()) {
        if (Instance_IsLive(instance))
            instance->Compute_BoundingBox(true);
        else
            RekeyEntry(instance);
        DirtyList.Take(instance->dirtyLink);
    }
}

void RTree_Rebuild() {
    // A tree still standing is replaced, not leaked.
    delete InstanceTree;
    InstanceTree = new RTree();
    if (!Run_Room) return;
    for (CInstance* instance = Run_Room->activeInstances.head; instance; instance = instance->depthNext)
        instance->spatialEntry = false;
    for (CInstance* instance = Run_Room->activeInstances.head; instance; instance = instance->depthNext) {
        if (!GetsEntry(instance)) continue;
        if (instance->bboxDirty)
            instance->Compute_BoundingBox(true);
        else
            InsertEntry(instance);
    }
}

void RTree_Drop() {
    delete InstanceTree;
    InstanceTree = nullptr;
}

void RTree_Reset() {
    delete InstanceTree;
    InstanceTree = new RTree();
    DirtyList.Clear();
    MovedList.Clear();
}

void RTree_Free() {
    delete InstanceTree;
    InstanceTree = nullptr;
    DirtyList.Clear();
    MovedList.Clear();
    PairList = {};
}

void HandleCollision() {
    const ProfileScope marker(PROFILE_ENGINE, PROFILE_HANDLE_COLLISION);
    if (SpatialIndexOn())
        HandleSpatialCollision();
    else
        HandlePairTableCollision();
}
