#pragma once
// Tables derived from the object classes: for each event type and subtype the ascending list of object
// indices that have the event (their own or inherited), the collision pairs, and the walk over the
// instances a target names (self, other, all, an object with its descendants, or one instance id).

#include <cstdint>
#include "Object/Object_Class.h"

class CInstance;

constexpr int32_t EVENT_SUBTYPE_COUNT = 256;

struct EventObjectList {
    int32_t capacity = 0;
    int32_t* objects = nullptr; // memory-manager block
    int32_t count = 0;
};
extern EventObjectList EventObjectLists[EVENT_TYPE_COUNT][EVENT_SUBTYPE_COUNT];

struct CollisionPair {
    int32_t first;
    int32_t second;
    CObject* firstObject;
    CObject* secondObject; // null when the index names no object
    uint8_t active;
};
struct CollisionPairTable {
    int32_t capacity = 0;
    CollisionPair* pairs = nullptr;
    int32_t count = 0;
};
extern CollisionPairTable CollisionPairs;

// Rebuilds every per-event list, then the collision marks or pairs.
void Object_RebuildEventLists();
// Frees the lists and the pair table (shutdown).
void Object_FreeEventLists();

// Targets of the walk besides object indices and instance ids.
constexpr int32_t TARGET_SELF = -1;
constexpr int32_t TARGET_OTHER = -2;
constexpr int32_t TARGET_ALL = -3;
constexpr int32_t TARGET_NOONE = -4;

// Begin, then Current until null with Next after each.
class InstanceIterator {
  public:
    void Begin(int32_t target, CInstance* self, CInstance* other, bool includeDeactivated);
    CInstance* Current();
    void Next();

  private:
    SLinkedListNode<CInstance>* familyCursor_ = nullptr;
    CInstance* allCursor_ = nullptr;
    CInstance* deactivatedCursor_ = nullptr;
    CObject* object_ = nullptr;
    CInstance* single_ = nullptr;
    int32_t target_ = 0;
    int32_t state_ = -1;
    int32_t position_ = 0;
    bool includeDeactivated_ = false;
    bool deactivatedStarted_ = false;
};
