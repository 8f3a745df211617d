/*
 * Builds, changes, copies and destroys instances, and implements the containers that hold them:
 * the depth-ordered list, the pending arrays and the map by id. An object change runs in two
 * steps: ChangeObject applies the new settings at once and queues the instance, and
 * FinishObjectChange later moves it between class lists and sorts it into the room again. The
 * depth list is threaded through the instance's own links, so an instance can stand on only one
 * such list at a time. Constructing an instance puts it on no depth list, and the destructor does
 * not unlink it from one.
 */
#include "Object/Instance.h"

#include <cmath>
#include <cstring>
#include <vector>
#include "Animation/SkeletonAnimation_Class.h"
#include "Object/Instance_Collision.h"
#include "Object/Object_Class.h"
#include "Physics/PhysicsObject_Class.h"
#include "Platform/MemoryManager.h"
#include "Room/CRoom.h"
#include "Base/Runner_Package.h"
#include "Run/Run_Step.h"
#include "Sprite/Sprite_Class.h"
#include "Sprite/Sprite_Main.h"

CHashChain InstanceIdMap;

CInstance::CInstance(float x, float y, int32_t id, int32_t objectIndex, bool joinObjectLists)
    : QQObjectBase(QQObject_InstanceSlotCount(), VALUE_UNSET) {
    // Both links must point to themselves before SetObjectIndex runs below, because that call
    // marks the geometry dirty and so reaches the spatial index's bookkeeping.
    movedLink.Unlink();
    dirtyLink.Unlink();
    movedLink.owner = dirtyLink.owner = this;
    creationStamp = EventDispatchCounter;
    // The array has no initializer in the class, so every counter gets its value here.
    for (int32_t& counter : alarm)
        counter = -1;
    SetObjectIndex(objectIndex, joinObjectLists);
    this->x = xPrevious = xStart = x;
    this->y = yPrevious = yStart = y;
    this->id = id;
    bboxDirty = true;
    QQObject_Register(this);
    objectKind = OBJECT_KIND_INSTANCE;
    // Instances keep no creation trace.
    MemoryManager_Free(creationTrace);
    creationTrace = nullptr;
    creationName = nullptr;
}

CInstance::~CInstance() {
    delete physicsBody;
    physicsBody = nullptr;
    RTree_RemoveInstance(this);
    Run_DropPendingInstance(this);
    LeaveObjectLists();
    FreeSkeleton();
    // CopyFrom duplicates ids, so the map may hold another instance under this one. Removing by id
    // without the comparison would drop that other instance's entry.
    if (InstanceById(id) == this) CHashChain_Remove(&InstanceIdMap, id);
    ObjectRegistry_Remove(&ObjectRegistry, this);
}

void CInstance::JoinObjectLists() {
    if (object) object->AddInstance(this);
}

void CInstance::LeaveObjectLists() {
    // The places say which lists hold the instance, even after its class was changed or deleted.
    CObject::RemoveInstance(this);
}

void CInstance::SetSpriteIndex(int32_t index) {
    spriteIndex = index;
    // Stays 0 when the index names no sprite, so an imageIndex of 0 or more is then reset. With 4
    // frames, 3.9 truncates to 3 and is kept, while 4.0 goes back to 0.
    int32_t frames = 0;
    if (const CSprite* sprite = Sprite_Data(index)) {
        frames = sprite->frameCount;
        // GetSkeleton makes a skeleton only when there is none, so the old one has to go first. It
        // then sees the new spriteIndex, which was stored above.
        FreeSkeleton();
        GetSkeleton();
    }
    // Compared truncated but as a float: a huge frame number has no int to become.
    if (std::trunc(imageIndex) >= static_cast<float>(frames)) imageIndex = 0;
    MarkGeometryDirty();
}

int32_t CInstance::GetImageNumber() const {
    const CSprite* sprite = Sprite_Data(spriteIndex);
    // A skeleton sprite takes its count from the instance's skeleton. This const method does not
    // make one, so the answer is 0 until it exists.
    if (sprite && sprite->kind == SPRITE_KIND_SKELETON) return skeleton ? skeleton->GetFrameCount(0) : 0;
    return sprite ? sprite->frameCount : 0;
}

void CInstance::SetObjectIndex(int32_t index, bool joinObjectLists) {
    objectIndex = index;
    // The old lists are left even when joinObjectLists is false, so such a call leaves the
    // instance on no class list.
    if (object) {
        LeaveObjectLists();
        object = nullptr;
    }
    // The look-up below still uses -1. An objectIndex of 0 therefore does not prove that the
    // instance has an object; test the object pointer instead.
    if (index == -1) objectIndex = 0;
    object = ObjectByIndex(index);
    // Without an object, the mask, depth, flags and sprite keep their earlier values.
    if (!object) return;
    if (joinObjectLists) JoinObjectLists();
    maskIndex = object->maskIndex;
    depth = static_cast<float>(object->depth);
    solid = (object->flags & OBJECT_SOLID) != 0;
    visible = (object->flags & OBJECT_VISIBLE) != 0;
    persistent = (object->flags & OBJECT_PERSISTENT) != 0;
    SetSpriteIndex(object->spriteIndex);
    MarkGeometryDirty();
}

void CInstance::ChangeObject(int32_t index) {
    Run_ObjectChangeList.AddUnique(this);
    objectIndex = index;
    // Only the first change of a phase is recorded. After A to B to C this still holds A, whose
    // lists the instance has not left yet.
    if (!previousObject) previousObject = object;
    object = ObjectByIndex(index);
    if (!object) return;
    maskIndex = object->maskIndex;
    // For version 2 packages the instance keeps its own depth, so it is not queued for a depth
    // change below either.
    if (!PackageIsVersion2) depth = static_cast<float>(object->depth);
    solid = (object->flags & OBJECT_SOLID) != 0;
    visible = (object->flags & OBJECT_VISIBLE) != 0;
    persistent = (object->flags & OBJECT_PERSISTENT) != 0;
    SetSpriteIndex(object->spriteIndex);
    if (!PackageIsVersion2) Run_DepthChangeList.AddUnique(this);
    // Comes after the sprite is set, because the body is made only for an instance with a sprite.
    ResetPhysicsBody(Run_Room);
    MarkGeometryDirty();
}

void CInstance::FinishObjectChange() {
    // The places on the class lists say where the instance still stands, whatever its object is now.
    if (previousObject) LeaveObjectLists();
    previousObject = nullptr;
    JoinObjectLists();
    // Removal finds the old run through sortedDepth and insertion reads the current depth. Even at
    // an unchanged depth the instance moves behind the others of that depth.
    if (!deactivated && Run_Room) {
        InstanceList_Remove(&Run_Room->activeInstances, this);
        InstanceList_InsertByDepth(&Run_Room->activeInstances, this);
    }
}

void CInstance::CopyFrom(const CInstance* source, bool joinObjectLists) {
    // Must precede the assignment of the new object, so that the instance is not left on the lists
    // of its former class. The id is copied below without touching the id map, which remains the
    // caller's concern.
    LeaveObjectLists();
    carriedIn = false;
    id = source->id;
    spriteIndex = source->spriteIndex;
    imageIndex = source->imageIndex;
    imageSpeed = source->imageSpeed;
    imageXScale = source->imageXScale;
    imageYScale = source->imageYScale;
    imageAngle = source->imageAngle;
    imageAlpha = source->imageAlpha;
    imageBlend = source->imageBlend;
    maskIndex = source->maskIndex;
    depth = source->depth;
    precise = source->precise;
    x = source->x, y = source->y, xStart = source->xStart, yStart = source->yStart;
    xPrevious = source->xPrevious, yPrevious = source->yPrevious;
    direction = source->direction, speed = source->speed, friction = source->friction;
    gravityDirection = source->gravityDirection, gravity = source->gravity;
    hSpeed = source->hSpeed, vSpeed = source->vSpeed;
    // The flag travels with the box values, so a box that was stale in the source is recomputed
    // here too.
    bboxDirty = source->bboxDirty;
    bboxLeft = source->bboxLeft, bboxTop = source->bboxTop;
    bboxRight = source->bboxRight, bboxBottom = source->bboxBottom;
    visible = source->visible, solid = source->solid, persistent = source->persistent;
    objectIndex = source->objectIndex;
    object = source->object;
    // Joining uses the object pointer, so it has to follow the assignment above.
    if (joinObjectLists) JoinObjectLists();
    memcpy(alarm, source->alarm, sizeof alarm);
    CopyProperties(source);
    marked = source->marked;
    deactivated = source->deactivated;
    pathIndex = source->pathIndex;
    pathPosition = source->pathPosition, pathPositionPrevious = source->pathPositionPrevious;
    pathSpeed = source->pathSpeed, pathScale = source->pathScale, pathOrientation = source->pathOrientation;
    pathEndAction = source->pathEndAction;
    timelineIndex = source->timelineIndex;
    timelinePrevious = source->timelinePrevious, timelinePosition = source->timelinePosition;
    timelineSpeed = source->timelineSpeed;
    timelineRunning = source->timelineRunning, timelineLoop = source->timelineLoop;
    creationCode = source->creationCode;
    preCreateCode = source->preCreateCode;
    wasOutside = source->wasOutside;
    layer = source->layer;
    if (source->skeleton) {
        FreeSkeleton();
        // A separate copy is needed because each instance owns and frees its skeleton.
        skeleton = new CSkeletonInstance(*source->skeleton);
    }
    RTree_MarkInstanceDirty(this);
}

// Changes the flag and the layer element only; moving the instance between the room's lists is
// left to the caller.
void CInstance::SetDeactivated(bool value) {
    deactivated = value;
    if (!value) RTree_MarkInstanceDirty(this);
    Layer_ReorderInstanceElement(Run_Room, this);
}

// --- the room's depth-ordered list --------------------------------------------------------------------

namespace {
void LinkAfter(InstanceList* list, CInstance* after, CInstance* instance) {
    instance->depthPrevious = after;
    // The new node's links are read first, since the next two statements overwrite the neighbours'
    // links or the list's ends.
    instance->depthNext = after ? after->depthNext : list->head;
    (instance->depthNext ? instance->depthNext->depthPrevious : list->tail) = instance;
    (after ? after->depthNext : list->head) = instance;
}

// Takes the instance out of its depth run; call before it is unlinked.
void LeaveDepthRun(InstanceList* list, const CInstance* instance) {
    // NaN instances were never entered in the runs, and a NaN key would break the ordering the map
    // relies on.
    if (std::isnan(instance->sortedDepth)) return;
    // Looks up the depth used at insertion, because depth itself may have been changed since.
    auto found = list->depthRuns.find(instance->sortedDepth);
    if (found == list->depthRuns.end()) return;
    InstanceDepthRun& run = found->second;
    // With A, B, C in one run, removing A makes B the first, removing C makes B the last, and
    // removing B leaves the run's ends as they are.
    if (run.first == instance && run.last == instance)
        list->depthRuns.erase(found);
    else if (run.first == instance)
        run.first = instance->depthNext;
    else if (run.last == instance)
        run.last = instance->depthPrevious;
}
} // namespace

void InstanceList_InsertByDepth(InstanceList* list, CInstance* instance) {
    list->count++;
    const float depth = instance->depth;
    instance->sortedDepth = depth;
    // Comparisons with NaN are all false: such an instance is after none and becomes the head.
    CInstance* after = nullptr;
    if (!std::isnan(depth)) {
        // Finds the first deeper run; the one before it ends at the insertion point. With runs 0
        // (A), 100 (B, C) and 200 (D), a new depth of 100 goes between C and D, while -5 has no
        // run before it and becomes the head.
        auto deeper = list->depthRuns.upper_bound(depth);
        if (deeper != list->depthRuns.begin()) after = std::prev(deeper)->second.last;
    }
    LinkAfter(list, after, instance);
    if (std::isnan(depth)) return;
    // A new depth starts a run with this instance at both ends; an existing run only gets a new
    // last.
    auto [run, added] = list->depthRuns.try_emplace(depth, InstanceDepthRun{instance, instance});
    if (!added) run->second.last = instance;
}

// Leaves sortedDepth and the depth runs alone, so a list filled this way must not be mixed with
// insertion by depth.
void InstanceList_Append(InstanceList* list, CInstance* instance) {
    list->count++;
    instance->depthNext = nullptr;
    instance->depthPrevious = list->tail;
    (list->tail ? list->tail->depthNext : list->head) = instance;
    list->tail = instance;
}

// Membership is not checked. An instance with null links that is not in the list would set both
// head and tail to null and lose the whole list.
bool InstanceList_Remove(InstanceList* list, CInstance* instance) {
    LeaveDepthRun(list, instance);
    (instance->depthPrevious ? instance->depthPrevious->depthNext : list->head) = instance->depthNext;
    (instance->depthNext ? instance->depthNext->depthPrevious : list->tail) = instance->depthPrevious;
    instance->depthNext = instance->depthPrevious = nullptr;
    list->count--;
    return true;
}

void InstanceList_RemoveAndDispose(InstanceList* list, CInstance* instance, InstanceDisposal disposal) {
    InstanceList_Remove(list, instance);
    // Instances are made with new, so both modes dispose of them through the destructor.
    if (disposal == INSTANCE_DELETE || disposal == INSTANCE_FREE) delete instance;
}

// --- pending-list arrays ------------------------------------------------------------------------------

void InstanceArray::Add(CInstance* instance) {
    // Capacity goes 16, 32, 64 and so on. Growing may move the array, so do not keep a pointer to
    // items across an Add.
    if (count >= capacity) {
        capacity = capacity > 0 ? capacity * 2 : 16;
        items = static_cast<CInstance**>(
            VEL_REALLOC(items, static_cast<uint32_t>(capacity * sizeof(CInstance*))));
    }
    items[count++] = instance;
}

void InstanceArray::AddUnique(CInstance* instance) {
    if (!Contains(instance)) Add(instance);
}

bool InstanceArray::Contains(const CInstance* instance) const {
    for (int32_t i = 0; i < count; ++i)
        if (items[i] == instance) return true;
    return false;
}

// Compacts in place: every occurrence goes, the rest keep their order and the capacity stays.
// Indices held by a running loop may shift.
void InstanceArray::Remove(const CInstance* instance) {
    int32_t kept = 0;
    for (int32_t i = 0; i < count; ++i)
        if (items[i] != instance) items[kept++] = items[i];
    count = kept;
}

// Releases only the array of pointers; the instances are not deleted.
void InstanceArray::Free() {
    MemoryManager_Free(items);
    *this = InstanceArray{};
}

// --- instances by id ----------------------------------------------------------------------------------

void InstanceIdMap_Insert(CInstance* instance) {
    // The buckets are made on the first insertion.
    if (!InstanceIdMap.buckets) CHashChain_Init(&InstanceIdMap, INSTANCE_ID_MAP_BUCKETS);
    // Two instances a bucket on average at most, so a lookup stays short however many there are.
    const int32_t buckets = InstanceIdMap.mask + 1;
    // With 512 buckets, the insertion that finds 1024 entries first doubles the map to 1024
    // buckets. The limit stops growth at 1 << 30, the largest power of two an int32_t can hold.
    if (InstanceIdMap.count >= 2 * buckets && buckets <= (1 << 29))
        CHashChain_Rehash(&InstanceIdMap, 2 * buckets);
    CHashChain_Insert(&InstanceIdMap, instance->id, instance);
}

// Does nothing when the id is mapped to a different instance, as can happen after a copy.
void InstanceIdMap_Remove(CInstance* instance) {
    if (InstanceById(instance->id) == instance) CHashChain_Remove(&InstanceIdMap, instance->id);
}

CInstance* InstanceById(int32_t id) {
    if (id < 0) return nullptr;
    return static_cast<CInstance*>(CHashChain_Find(&InstanceIdMap, id));
}

void InstanceIdMap_Clear() {
    // Each instance leaves the map itself as it is deleted, so take them out one at a time.
    CHashChainIterator it = CHashChainIterator_Start(&InstanceIdMap);
    // The pointers are gathered before anything is deleted, because a destructor running during
    // the walk could remove the entry the iterator stands on.
    std::vector<CInstance*> all;
    while (void* value = CHashChainIterator_Next(&it))
        all.push_back(static_cast<CInstance*>(value));
    // The next pass starts again from the first bucket count.
    CHashChain_Free(&InstanceIdMap, nullptr);
    for (CInstance* instance : all)
        delete instance;
}
