#pragma once
// An instance: one live copy of a game object in the current room, with its position, motion, sprite
// state, alarms, path and time-line state, depth and flags. Declared instance variables live in the
// property map of the base.

#include <cstdint>
#include <map>
#include <vector>
#include "Object/QQObjectBase.h"
#include "Platform/Hash.h"
#include "Platform/SLinkedList.h"

class CObject;
class CPhysicsObject;
class CSkeletonInstance;
struct CSkeletonPlacement;
class CInstance;
class CRoom;
class IBuffer;
class SavedItemReader;

constexpr int32_t INSTANCE_ALARM_COUNT = 12;
constexpr int32_t INSTANCE_ID_BASE = 100000;
constexpr int32_t INSTANCE_ID_MAP_BUCKETS = 512;

// Membership of one of the spatial index's intrusive lists; unlinked it points to itself.
struct InstanceListLink {
    InstanceListLink* next;
    InstanceListLink* previous;
    void* list;
    CInstance* owner;
    void Unlink() {
        next = previous = this;
        list = nullptr;
    }
};

// The instance's node on an instance list or family list of a class.
struct ClassListPlace {
    CObject* owner;
    SLinkedListNode<CInstance>* node;
};

// Membership of the with-collection list, used only while a `with` collects an object's targets.
struct WithCollectionLink {
    CInstance* next = nullptr;
    CInstance* previous = nullptr;
    bool listed = false;
};

class CInstance : public QQObjectBase {
  public:
    CInstance(float x, float y, int32_t id, int32_t objectIndex, bool joinObjectLists);
    // An instance of no object at (0, 0).
    explicit CInstance(int32_t id) : CInstance(0, 0, id, -1, false) {}
    ~CInstance() override;

    // Makes this instance a copy of the source's built-in state and variables.
    void CopyFrom(const CInstance* source, bool joinObjectLists);
    void SetDeactivated(bool deactivated);
    void SetSpriteIndex(int32_t spriteIndex);
    int32_t GetImageNumber() const;
    void SetObjectIndex(int32_t objectIndex, bool joinObjectLists);
    // instance_change: the new object's settings now, its lists at the end of the phase.
    void ChangeObject(int32_t objectIndex);
    void FinishObjectChange();

    // Physics (Instance_Physics.cpp): a body for an instance of a physics object with a sprite, in the
    // room's world; the reset drops the body first and makes it again.
    void CreatePhysicsBody(CRoom* room);
    void ResetPhysicsBody(CRoom* room);
    void JoinObjectLists();
    void LeaveObjectLists();

    // Motion (Instance_Motion.cpp). Computed speeds and directions within 0.0001 of an integer snap to it.
    void SetSpeed(float value);
    void SetHSpeed(float value);
    void SetVSpeed(float value);
    void SetDirection(float value);
    void ComputeHVSpeed();
    void ComputeSpeedAndDirection();
    void AddMotion(float direction, float speed);
    void ApplyFrictionAndGravity();
    void SetPosition(float x, float y);
    void SetImageXScale(float value);
    void SetImageYScale(float value);
    void SetImageAngle(float value);
    void SetMaskIndex(int32_t sprite);
    // Alarms 0 to 11; other indices read -1 and ignore writes.
    int32_t GetAlarm(int32_t index) const;
    void SetAlarm(int32_t index, int32_t value);
    void StartPath(int32_t path, float speed, float scale, float orientation, bool relative,
                   int32_t endAction);
    // Follows the path one step; true when its end was reached with a non-zero speed.
    bool UpdatePath();
    void SetPathPosition(float position);
    void SetPathPositionPrevious(float position);
    void SetPathSpeed(float speed);
    // The skeleton of a skeleton sprite, made on first use; null for other sprites (Instance_Skeleton.cpp).
    CSkeletonInstance* GetSkeleton();
    void FreeSkeleton();
    // The pose the instance shows: frame image_index truncated, position, scales and angle.
    CSkeletonPlacement SkeletonPlacement() const;
    // Poses the skeleton into the box; false when it has no bounding polygons.
    bool SkeletonIntoBox();
    // Marks the box for recomputation and the instance for the spatial index.
    void MarkGeometryDirty();

    // The saved-game record (Instance_Save.cpp). The box is brought up to date first; only an instance
    // of the running room updates the spatial index.
    void Save(IBuffer* buffer, bool inRunningRoom);
    // Reads a record into an instance made at (0, 0) with id 0 and object 0 on no list; it joins none
    // (the loader places it). False when the record is damaged.
    bool Load(SavedItemReader& reader);

    // Geometry and tests (Instance_Geometry.cpp).
    void Compute_BoundingBox(bool updateSpatialIndex = true);
    // Recomputes the box when it is dirty (with the spatial update).
    void RefreshBoundingBox();
    void GetOrientedBox(double corners[8]);
    bool CollisionPoint(float px, float py, bool precise);
    bool CollisionRectangle(float x1, float y1, float x2, float y2, bool precise);
    bool CollisionEllipse(float x1, float y1, float x2, float y2, bool precise);
    bool CollisionSegment(float x1, float y1, float x2, float y2, bool precise);
    bool OrientedBoxOverlapsSegment(float x1, float y1, float x2, float y2);
    static bool OrientedBoxesOverlap(CInstance* a, CInstance* b);
    // The sprite that gives the collision shape: the mask, or the sprite when there is no mask.
    int32_t MaskSpriteIndex() const { return maskIndex >= 0 ? maskIndex : spriteIndex; }
    // The query built-ins exclude nothing of their own.
    bool IsQueryExcluded(const CInstance*) const { return false; }

    bool bboxDirty = false;
    bool visible = false;
    bool solid = false;
    bool persistent = false;
    bool marked = false;
    bool deactivated = false;
    bool destroyed = false;
    bool carriedIn = false;
    uint64_t creationStamp = 0;
    // What the collision phase reads of every instance its search meets lies in one 16-byte block,
    // so in one cache line, beside the flags above.
    int32_t objectIndex = 0;
    int32_t collisionStamp = -1;
    CObject* object = nullptr;
    CPhysicsObject* physicsBody = nullptr; // owned
    CSkeletonInstance* skeleton = nullptr; // owned
    int32_t spriteIndex = -1;
    float imageIndex = 0, imageSpeed = 1, imageXScale = 1, imageYScale = 1, imageAngle = 0, imageAlpha = 1;
    uint32_t imageBlend = 0xFFFFFF;
    int32_t maskIndex = -1;
    bool precise = false;
    bool spatialEntry = false;         // the spatial index holds an entry for it
    uint32_t spatialSlot = UINT32_MAX; // where the index last put its entry's record
    int32_t id = 0;
    float x = 0, y = 0, xStart = 0, yStart = 0, xPrevious = 0, yPrevious = 0;
    float direction = 0, speed = 0, friction = 0, gravityDirection = 270, gravity = 0, hSpeed = 0, vSpeed = 0;
    int32_t bboxLeft = 0, bboxTop = 0, bboxRight = 0, bboxBottom = 0;
    InstanceListLink movedLink;
    InstanceListLink dirtyLink;
    int32_t alarm[INSTANCE_ALARM_COUNT];
    int32_t pathIndex = -1;
    float pathPosition = 0, pathPositionPrevious = 0, pathSpeed = 0, pathScale = 1, pathOrientation = 0;
    int32_t pathEndAction = 0;
    float pathOriginX = 0, pathOriginY = 0;
    int32_t timelineIndex = -1;
    float timelinePrevious = 0, timelinePosition = 0, timelineSpeed = 1;
    bool timelineRunning = false, timelineLoop = false;
    bool wasOutside = false;
    uint8_t mouseOver = 0; // inside 1 or outside 2 at the last mouse test, and the bits it changed above them
    int32_t creationCode = 0;
    int32_t preCreateCode = 0;
    CObject* previousObject = nullptr;
    int32_t layer = -1;
    bool onLayer = false;
    CInstance* depthNext = nullptr;
    CInstance* depthPrevious = nullptr;
    float depth = 0;
    float sortedDepth = 0;
    WithCollectionLink withLink;
    // Where the instance stands on its object's instance list and on the family lists, so that leaving
    // them takes no search; empty while it is on none.
    ClassListPlace objectListPlace{nullptr, nullptr};
    std::vector<ClassListPlace> familyListPlaces;
};

// Whether scripts can reach the instance: it exists, is not marked for deletion and is not deactivated.
inline bool Instance_IsLive(const CInstance* instance) {
    return instance && !instance->marked && !instance->deactivated;
}

// The instances of one depth, which lie next to each other in a room's list.
struct InstanceDepthRun {
    CInstance* first;
    CInstance* last;
};

// A room's list of instances in ascending depth, linked through the instances. The runs of equal
// depth, by depth, are the index that finds an instance's place without walking the list; an instance
// whose depth is NaN lies outside every run.
struct InstanceList {
    CInstance* head = nullptr;
    CInstance* tail = nullptr;
    int32_t count = 0;
    std::map<float, InstanceDepthRun> depthRuns;
};

// An instance goes right after the last instance of the deepest depth not deeper than its own, which
// puts it after those already at its depth; when there is none (a NaN depth too) it becomes the head.
void InstanceList_InsertByDepth(InstanceList* list, CInstance* instance);
// Appends without looking at depth (the deactivated list).
void InstanceList_Append(InstanceList* list, CInstance* instance);
// The instance must be in the list.
bool InstanceList_Remove(InstanceList* list, CInstance* instance);
enum InstanceDisposal : int32_t { INSTANCE_DELETE = 1, INSTANCE_FREE = 2 };
void InstanceList_RemoveAndDispose(InstanceList* list, CInstance* instance, InstanceDisposal disposal);

// A growable array of instances (the frame step's pending lists).
struct InstanceArray {
    CInstance** items = nullptr;
    int32_t capacity = 0;
    int32_t count = 0;
    void Add(CInstance* instance);
    void AddUnique(CInstance* instance);
    bool Contains(const CInstance* instance) const;
    void Remove(const CInstance* instance);
    void Free();
};

// Instances by id; made with INSTANCE_ID_MAP_BUCKETS buckets and grown as instances are added.
extern CHashChain InstanceIdMap;
void InstanceIdMap_Insert(CInstance* instance);
void InstanceIdMap_Remove(CInstance* instance);
CInstance* InstanceById(int32_t id);
// Deletes every instance of the map and empties it (shutdown).
void InstanceIdMap_Clear();
