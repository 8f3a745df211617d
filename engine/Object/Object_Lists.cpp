/*
 * Derives from the events each class has or inherits the tables that tell which classes an event
 * concerns, and walks the instances a target names. The tables are snapshots: a change of classes,
 * parents or events shows in them only after Object_RebuildEventLists, which refills the lists in
 * place and ends with the collision pass. InstanceIterator does not use these tables. For an
 * object target it goes through the family list, then the two lists of pending changes, then, if
 * asked, the deactivated instances, with state_ holding the stage it has reached.
 */
#include "Object/Object_Lists.h"

#include <cstring>
#include <vector>
#include "Object/Instance.h"
#include "Option/Option_Main.h"
#include "Platform/MemoryManager.h"
#include "Room/CRoom.h"
#include "Run/Run_Step.h"
#include "Base/Runner_Package.h"

EventObjectList EventObjectLists[EVENT_TYPE_COUNT][EVENT_SUBTYPE_COUNT];
CollisionPairTable CollisionPairs;

namespace {

constexpr int32_t ListGrowth = 5;
constexpr uint64_t FeatureBitPhysicsPairs = uint64_t{1} << 57;

struct SubtypeRange {
    int32_t type;
    int32_t last; // subtypes 0 to last, inclusive
};
// The lists built, in order; trigger and clean-up events are never listed, nor key codes above 128.
constexpr SubtypeRange ListedRanges[] = {
    {EVENT_CREATE, 0},     {EVENT_DESTROY, 0},      {EVENT_ALARM, 12},    {EVENT_STEP, 16},
    {EVENT_KEYBOARD, 128}, {EVENT_MOUSE, 128},      {EVENT_OTHER, 128},   {EVENT_DRAW, 77},
    {EVENT_KEYPRESS, 128}, {EVENT_KEYRELEASE, 128}, {EVENT_GESTURE, 128}, {EVENT_PRECREATE, 0},
};

// Adds ListGrowth zeroed entries at the end. The memset starts at the old capacity, so capacity is
// raised last: growing from 5 to 10 clears entries 5 to 9.
template <typename Block> void GrowBy(Block*& block, int32_t& capacity) {
    const int32_t grown = capacity + ListGrowth;
    block = static_cast<Block*>(VEL_REALLOC(block, static_cast<uint32_t>(grown * sizeof(Block))));
    memset(static_cast<void*>(block + capacity), 0, ListGrowth * sizeof(Block));
    capacity = grown;
}

void Append(EventObjectList& list, int32_t objectIndex) {
    if (list.count >= list.capacity) GrowBy(list.objects, list.capacity);
    list.objects[list.count++] = objectIndex;
}

// Counts through the indices instead of walking the map, so that whatever is built from it comes
// out in ascending order. Indices that name no class are skipped.
template <typename Visit> void ForEachObjectInIndexOrder(Visit visit) {
    for (int32_t i = 0; i < Object_Number(); ++i)
        if (CObject* object = ObjectByIndex(i)) visit(object);
}

// The classes, in index order, that have or inherit some event of the type: a game's classes have few of
// its many subtypes, and asking every class for every subtype made the lists a start-up cost.
std::vector<CObject*> ClassesWithEventsOf(int32_t type) {
    std::vector<CObject*> classes;
    ForEachObjectInIndexOrder([&](CObject* object) {
        if (object->ChainHasEventsOf(type)) classes.push_back(object);
    });
    return classes;
}

// Resets only the count, so a rebuild reuses the block it already has. The list takes over the
// order of the candidates, which therefore must come in index order.
void BuildList(int32_t type, int32_t subtype, const std::vector<CObject*>& candidates) {
    EventObjectList& list = EventObjectLists[type][subtype];
    list.count = 0;
    for (CObject* object : candidates)
        if (object->FindEventInherited(type, subtype)) Append(list, object->index);
}

// A pair counts as recorded in either order: once (3, 7) is in the table, an event of class 7 with
// 3 adds nothing.
bool PairRecorded(int32_t a, int32_t b) {
    for (int32_t i = 0; i < CollisionPairs.count; ++i) {
        const CollisionPair& pair = CollisionPairs.pairs[i];
        if ((pair.first == a && pair.second == b) || (pair.first == b && pair.second == a)) return true;
    }
    return false;
}

void MarkColliding(CObject* object, CObject* other) {
    object->flags |= OBJECT_COLLIDES;
    if (other) other->flags |= OBJECT_COLLIDES;
}

void BuildCollisions() {
    bool anyPhysics = false;
    ForEachObjectInIndexOrder([&](CObject* object) { anyPhysics |= object->UsesPhysics(); });
    // Marks replace the pairs only when three things hold together: the feature bit is clear, no
    // class uses physics and the spatial index option is on. A single physics class is enough to
    // bring the pair table back.
    const bool marksOnly =
        !(PackageHeader.featureMask & FeatureBitPhysicsPairs) && !anyPhysics && Options.spatialIndex;
    if (!marksOnly) CollisionPairs.count = 0;
    const int32_t count = Object_Number();
    for (CObject* object : ClassesWithEventsOf(EVENT_COLLISION)) {
        for (int32_t k = 0; k < count; ++k) {
            // Inherited events count on both sides: if this class has an event with 5, and 6 is a
            // child of 5, then k = 5 and k = 6 both pass.
            if (!object->FindEventInherited(EVENT_COLLISION, k)) continue;
            CObject* other = ObjectByIndex(k);
            if (marksOnly) {
                MarkColliding(object, other);
                continue;
            }
            // Leaving here also skips the marking, which loses nothing: both classes were marked
            // when the pair was first recorded.
            if (PairRecorded(object->index, k)) continue;
            MarkColliding(object, other);
            if (CollisionPairs.count >= CollisionPairs.capacity)
                GrowBy(CollisionPairs.pairs, CollisionPairs.capacity);
            CollisionPairs.pairs[CollisionPairs.count++] = CollisionPair{object->index, k, object, other, 1};
        }
    }
}

} // namespace

void Object_RebuildEventLists() {
    // Collisions use the marks or the pair table instead of lists.
    for (EventObjectList& list : EventObjectLists[EVENT_COLLISION])
        list.count = 0;
    // The candidates are found once per type and shared by its subtypes. Each range must end below
    // EVENT_SUBTYPE_COUNT, the width of the table.
    for (const SubtypeRange& range : ListedRanges) {
        const std::vector<CObject*> candidates = ClassesWithEventsOf(range.type);
        for (int32_t subtype = 0; subtype <= range.last; ++subtype)
            BuildList(range.type, subtype, candidates);
    }
    BuildCollisions();
}

void Object_FreeEventLists() {
    for (auto& lists : EventObjectLists)
        for (EventObjectList& list : lists) {
            MemoryManager_Free(list.objects);
            // Back to a null block and capacity 0, so that a later rebuild allocates anew instead
            // of writing to freed memory.
            list = EventObjectList{};
        }
    MemoryManager_Free(CollisionPairs.pairs);
    CollisionPairs = CollisionPairTable{};
}

// --- InstanceIterator ---------------------------------------------------------------------------------

namespace {
enum IteratorState : int32_t {
    ITERATE_ALL = -2,
    ITERATE_SINGLE = -1,
    ITERATE_FAMILY = 0,
    ITERATE_CHANGED_OBJECT = 1,
    ITERATE_ACTIVATION_CHANGED = 2,
    ITERATE_DEACTIVATED = 3,
};

// Leaves position on the match, so asking again gives the same instance until Next moves on. Only
// the exact object index matches here, not that of a descendant.
CInstance* ScanPending(const InstanceArray& list, int32_t& position, int32_t target) {
    for (; position < list.count; ++position)
        if (list.items[position]->objectIndex == target) return list.items[position];
    return nullptr;
}
} // namespace

void InstanceIterator::Begin(int32_t target, CInstance* self, CInstance* other, bool includeDeactivated) {
    *this = InstanceIterator{};
    target_ = target;
    includeDeactivated_ = includeDeactivated;
    if (target == TARGET_SELF) {
        single_ = self;
    } else if (target == TARGET_OTHER) {
        single_ = other;
    } else if (target == TARGET_ALL) {
        // This walk keeps to the active list: Current does not leave ITERATE_ALL, so
        // includeDeactivated has no effect on it.
        state_ = ITERATE_ALL;
        allCursor_ = Run_Room ? Run_Room->activeInstances.head : nullptr;
    } else if (target < INSTANCE_ID_BASE) {
        object_ = ObjectByIndex(target);
        if (!object_) return; // state -1 with no instance: an empty walk
        state_ = ITERATE_FAMILY;
        familyCursor_ = object_->familyInstances.head;
        // An object without listed instances may still have some in the change lists, so the walk
        // goes on there instead of ending.
        if (!familyCursor_) state_ = ITERATE_CHANGED_OBJECT;
    } else {
        single_ = InstanceById(target);
    }
}

// Passes to the next stage by itself when one runs out, by falling through the cases. position_
// goes back to 0 between the change lists because both are scanned with it.
CInstance* InstanceIterator::Current() {
    switch (state_) {
    case ITERATE_ALL:
        return allCursor_;
    case ITERATE_SINGLE:
        return single_;
    case ITERATE_FAMILY:
        return familyCursor_ ? familyCursor_->item : nullptr;
    case ITERATE_CHANGED_OBJECT:
        if (CInstance* found = ScanPending(Run_ObjectChangeList, position_, target_)) return found;
        state_ = ITERATE_ACTIVATION_CHANGED;
        position_ = 0;
        [[fallthrough]];
    case ITERATE_ACTIVATION_CHANGED:
        if (CInstance* found = ScanPending(Run_ActivationChangeList, position_, target_)) return found;
        state_ = ITERATE_DEACTIVATED;
        position_ = 0;
        [[fallthrough]];
    default:
        if (!includeDeactivated_) return nullptr;
        // The head is taken once, on arrival at this stage. Without the flag a cursor that had run
        // out, being null, would start again from the head.
        if (!deactivatedStarted_) {
            deactivatedStarted_ = true;
            deactivatedCursor_ = Run_Room ? Run_Room->deactivatedInstances.head : nullptr;
        }
        while (deactivatedCursor_ && deactivatedCursor_->objectIndex != target_ &&
               !(deactivatedCursor_->object && deactivatedCursor_->object->IsChildOf(target_)))
            deactivatedCursor_ = deactivatedCursor_->depthNext;
        return deactivatedCursor_;
    }
}

void InstanceIterator::Next() {
    switch (state_) {
    case ITERATE_ALL:
        if (allCursor_) allCursor_ = allCursor_->depthNext;
        break;
    case ITERATE_SINGLE:
        single_ = nullptr;
        break;
    case ITERATE_FAMILY:
        // The link is read from the node just visited, so that node must still exist when Next is
        // called.
        familyCursor_ = familyCursor_ ? familyCursor_->next : nullptr;
        if (!familyCursor_ || !familyCursor_->item) {
            state_ = ITERATE_CHANGED_OBJECT;
            position_ = 0;
        }
        break;
    case ITERATE_CHANGED_OBJECT:
    case ITERATE_ACTIVATION_CHANGED:
        ++position_;
        break;
    default:
        if (deactivatedCursor_) deactivatedCursor_ = deactivatedCursor_->depthNext;
        break;
    }
}
