#include "Object/Instance.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>
#include "Object/Object_Class.h"
#include "Platform/MemoryManager.h"
#include "Run/Run_Step.h"
#include "Sprite/Sprite_Class.h"
#include "Sprite/Sprite_Main.h"

CHashChain InstanceIdMap;

CInstance::CInstance(float x, float y, int32_t id, int32_t objectIndex, bool joinObjectLists)
    : QQObjectBase(QQObject_InstanceSlotCount(), VALUE_UNSET) {
    movedLink.Unlink();
    dirtyLink.Unlink();
    creationStamp = EventDispatchCounter;
    for (int32_t& counter : alarm)
        counter = -1;
    SetObjectIndex(objectIndex, joinObjectLists);
    this->x = xPrevious = xStart = x;
    this->y = yPrevious = yStart = y;
    this->id = id;
    QQObject_Register(this);
    objectKind = OBJECT_KIND_INSTANCE;
    // Instances keep no creation trace.
    MemoryManager_Free(creationTrace);
    creationTrace = nullptr;
    creationName = nullptr;
}

CInstance::~CInstance() {
    Run_DropPendingInstance(this);
    LeaveObjectLists();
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

// Masks are not tested pixel by pixel yet: a precise test is the box test.
bool CInstance::CollisionPoint(float px, float py, bool) const {
    if (marked) return false;
    if (!Sprite_Exists(maskIndex >= 0 ? maskIndex : spriteIndex)) return false;
    return static_cast<float>(bboxLeft) <= px && px < static_cast<float>(bboxRight + 1) &&
           static_cast<float>(bboxTop) <= py && py < static_cast<float>(bboxBottom + 1);
}

void CInstance::SetSpriteIndex(int32_t index) {
    spriteIndex = index;
    int32_t frames = 0;
    if (const CSprite* sprite = Sprite_Data(index)) frames = sprite->frameCount;
    // Compared truncated but as a float: a huge frame number has no int to become.
    if (std::trunc(imageIndex) >= static_cast<float>(frames)) imageIndex = 0;
    bboxDirty = true;
}

int32_t CInstance::GetImageNumber() const {
    const CSprite* sprite = Sprite_Data(spriteIndex);
    return sprite ? sprite->frameCount : 0;
}

void CInstance::SetObjectIndex(int32_t index, bool joinObjectLists) {
    objectIndex = index;
    if (object) {
        LeaveObjectLists();
        object = nullptr;
    }
    if (index == -1) objectIndex = 0;
    object = ObjectByIndex(index);
    if (!object) return;
    if (joinObjectLists) JoinObjectLists();
    maskIndex = object->maskIndex;
    depth = static_cast<float>(object->depth);
    solid = (object->flags & OBJECT_SOLID) != 0;
    visible = (object->flags & OBJECT_VISIBLE) != 0;
    persistent = (object->flags & OBJECT_PERSISTENT) != 0;
    SetSpriteIndex(object->spriteIndex);
    bboxDirty = true;
}

void CInstance::CopyFrom(const CInstance* source, bool joinObjectLists) {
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
    bboxDirty = source->bboxDirty;
    bboxLeft = source->bboxLeft, bboxTop = source->bboxTop;
    bboxRight = source->bboxRight, bboxBottom = source->bboxBottom;
    visible = source->visible, solid = source->solid, persistent = source->persistent;
    objectIndex = source->objectIndex;
    object = source->object;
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
}

void CInstance::SetDeactivated(bool value) {
    deactivated = value;
}

// --- the room's depth-ordered list --------------------------------------------------------------------

namespace {
void LinkAfter(InstanceList* list, CInstance* after, CInstance* instance) {
    instance->depthPrevious = after;
    instance->depthNext = after ? after->depthNext : list->head;
    (instance->depthNext ? instance->depthNext->depthPrevious : list->tail) = instance;
    (after ? after->depthNext : list->head) = instance;
}

// Takes the instance out of its depth run; call before it is unlinked.
void LeaveDepthRun(InstanceList* list, const CInstance* instance) {
    if (std::isnan(instance->sortedDepth)) return;
    auto found = list->depthRuns.find(instance->sortedDepth);
    if (found == list->depthRuns.end()) return;
    InstanceDepthRun& run = found->second;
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
        auto deeper = list->depthRuns.upper_bound(depth);
        if (deeper != list->depthRuns.begin()) after = std::prev(deeper)->second.last;
    }
    LinkAfter(list, after, instance);
    if (std::isnan(depth)) return;
    auto [run, added] = list->depthRuns.try_emplace(depth, InstanceDepthRun{instance, instance});
    if (!added) run->second.last = instance;
}

void InstanceList_Append(InstanceList* list, CInstance* instance) {
    list->count++;
    instance->depthNext = nullptr;
    instance->depthPrevious = list->tail;
    (list->tail ? list->tail->depthNext : list->head) = instance;
    list->tail = instance;
}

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

void InstanceArray::Remove(const CInstance* instance) {
    int32_t kept = 0;
    for (int32_t i = 0; i < count; ++i)
        if (items[i] != instance) items[kept++] = items[i];
    count = kept;
}

void InstanceArray::Free() {
    MemoryManager_Free(items);
    *this = InstanceArray{};
}

// --- instances by id ----------------------------------------------------------------------------------

void InstanceIdMap_Insert(CInstance* instance) {
    if (!InstanceIdMap.buckets) CHashChain_Init(&InstanceIdMap, INSTANCE_ID_MAP_BUCKETS);
    // Two instances a bucket on average at most, so a lookup stays short however many there are.
    const int32_t buckets = InstanceIdMap.mask + 1;
    if (InstanceIdMap.count >= 2 * buckets && buckets <= (1 << 29))
        CHashChain_Rehash(&InstanceIdMap, 2 * buckets);
    CHashChain_Insert(&InstanceIdMap, instance->id, instance);
}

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
    std::vector<CInstance*> all;
    while (void* value = CHashChainIterator_Next(&it))
        all.push_back(static_cast<CInstance*>(value));
    // The next pass starts again from the first bucket count.
    CHashChain_Free(&InstanceIdMap, nullptr);
    for (CInstance* instance : all)
        delete instance;
}

// --- motion and shape ---------------------------------------------------------------------------------

namespace {

// A computed motion value within 0.0001 of an integer becomes that integer.
float Snap(float value) {
    const float nearest = std::nearbyint(value);
    return std::fabs(value - nearest) < 0.0001f ? nearest : value;
}

float Radians(float degrees) {
    return degrees * 3.1415927410125732f / 180.0f;
}

// This game's options round boxes to the nearest integer, ties to even.
int32_t BoxConvert(double value) {
    return static_cast<int32_t>(std::nearbyint(value));
}

} // namespace

void CInstance::ComputeHVSpeed() {
    const float angle = Radians(direction);
    hSpeed = Snap(std::cos(angle) * speed);
    vSpeed = Snap(std::sin(angle) * -speed);
    bboxDirty = true;
}

void CInstance::ComputeSpeedAndDirection() {
    if (hSpeed == 0) {
        direction = vSpeed > 0 ? 270.0f : vSpeed < 0 ? 90.0f : 0.0f;
    } else {
        const float degrees =
            static_cast<float>(std::atan2(static_cast<double>(vSpeed), hSpeed) * 180.0 / 3.1415927410125732);
        direction = degrees > 0 ? 360.0f - degrees : -degrees;
    }
    direction = std::fmod(Snap(direction), 360.0f);
    const float squares = hSpeed * hSpeed + vSpeed * vSpeed;
    speed = Snap(std::sqrt(squares));
    bboxDirty = true;
}

void CInstance::SetSpeed(float value) {
    if (static_cast<double>(value) == speed) return;
    speed = value;
    ComputeHVSpeed();
}

void CInstance::SetHSpeed(float value) {
    if (static_cast<double>(value) == hSpeed) return;
    hSpeed = value;
    ComputeSpeedAndDirection();
}

void CInstance::SetVSpeed(float value) {
    if (static_cast<double>(value) == vSpeed) return;
    vSpeed = value;
    ComputeSpeedAndDirection();
}

void CInstance::SetDirection(float value) {
    while (value < 0)
        value += 360.0f;
    while (value > 360.0f)
        value -= 360.0f;
    direction = std::fmod(value, 360.0f);
    ComputeHVSpeed();
}

void CInstance::SetPosition(float newX, float newY) {
    if (newX == x && newY == y && !skeleton) return;
    x = newX;
    y = newY;
    bboxDirty = true;
}

// A changed value of what shapes the box marks the box dirty; an equal one changes nothing.
template <typename T> void CInstance::SetShape(T& field, T value) {
    if (value == field) return;
    field = value;
    bboxDirty = true;
}

void CInstance::SetImageXScale(float value) {
    SetShape(imageXScale, value);
}

void CInstance::SetImageYScale(float value) {
    SetShape(imageYScale, value);
}

void CInstance::SetImageAngle(float value) {
    SetShape(imageAngle, value);
}

void CInstance::SetMaskIndex(int32_t sprite) {
    SetShape(maskIndex, sprite);
}

int32_t CInstance::GetAlarm(int32_t index) const {
    return index >= 0 && index < INSTANCE_ALARM_COUNT ? alarm[index] : -1;
}

void CInstance::SetAlarm(int32_t index, int32_t value) {
    if (index >= 0 && index < INSTANCE_ALARM_COUNT) alarm[index] = value;
}

void CInstance::SetPathPosition(float value) {
    pathPosition = std::clamp(value, 0.0f, 1.0f);
}

void CInstance::SetPathPositionPrevious(float value) {
    pathPositionPrevious = std::clamp(value, 0.0f, 1.0f);
}

void CInstance::SetPathSpeed(float value) {
    pathSpeed = value;
}

void CInstance::Compute_BoundingBox() {
    const CSprite* sprite = Sprite_Data(maskIndex >= 0 ? maskIndex : spriteIndex);
    bboxDirty = false;
    if (!sprite) {
        bboxLeft = bboxRight = static_cast<int32_t>(x);
        bboxTop = bboxBottom = static_cast<int32_t>(y);
        precise = false;
        return;
    }
    precise = sprite->precise;
    const double left = sprite->bboxLeft, top = sprite->bboxTop;
    const double right = sprite->bboxRight, bottom = sprite->bboxBottom;
    if (imageAngle == 0) {
        bboxLeft = BoxConvert((left - sprite->originX) * imageXScale + x);
        bboxRight = BoxConvert((right - left + 1) * imageXScale + bboxLeft);
        bboxTop = BoxConvert((top - sprite->originY) * imageYScale + y);
        bboxBottom = BoxConvert((bottom - top + 1) * imageYScale + bboxTop);
        if (bboxLeft > bboxRight) std::swap(bboxLeft, bboxRight);
        if (bboxTop > bboxBottom) std::swap(bboxTop, bboxBottom);
        --bboxRight, --bboxBottom;
        return;
    }
    const double xa = (std::min(left, right) - sprite->originX) * imageXScale;
    const double xb = (std::max(left, right) - sprite->originX + 1) * imageXScale;
    const double ya = (std::min(top, bottom) - sprite->originY) * imageYScale;
    const double yb = (std::max(top, bottom) - sprite->originY + 1) * imageYScale;
    const double c = std::cos(Radians(imageAngle)), s = std::sin(Radians(imageAngle));
    bboxLeft = BoxConvert(x + std::min(c * xa, c * xb) + std::min(s * ya, s * yb));
    bboxRight = BoxConvert(x + std::max(c * xa, c * xb) + std::max(s * ya, s * yb)) - 1;
    bboxTop = BoxConvert(y + std::min(c * ya, c * yb) - std::max(s * xa, s * xb));
    bboxBottom = BoxConvert(y + std::max(c * ya, c * yb) - std::min(s * xa, s * xb)) - 1;
}
