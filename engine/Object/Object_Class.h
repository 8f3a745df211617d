#pragma once
// Object classes: the definition a game object has in the package (sprite, mask, depth, flags, parent,
// physics properties) with the code of each of its events, and the lists of its instances.

#include <cstdint>
#include "Object/Object_Main.h"
#include "Platform/SLinkedList.h"

class CCode;
class CInstance;
class PackageChunk;

enum EventType : int32_t {
    EVENT_CREATE = 0,
    EVENT_DESTROY = 1,
    EVENT_ALARM = 2,
    EVENT_STEP = 3,
    EVENT_COLLISION = 4,
    EVENT_KEYBOARD = 5,
    EVENT_MOUSE = 6,
    EVENT_OTHER = 7,
    EVENT_DRAW = 8,
    EVENT_KEYPRESS = 9,
    EVENT_KEYRELEASE = 10,
    EVENT_TRIGGER = 11,
    EVENT_CLEANUP = 12,
    EVENT_GESTURE = 13,
    EVENT_PRECREATE = 14,
};
constexpr int32_t EVENT_TYPE_COUNT = 15;
// Subtypes other than collisions are key codes and numbered events, all far below this.
constexpr int32_t EVENT_SUBTYPE_LIMIT = 0x10000;

// Flags of an object class.
constexpr uint32_t OBJECT_SOLID = 1;
constexpr uint32_t OBJECT_VISIBLE = 2;
constexpr uint32_t OBJECT_PERSISTENT = 4;
constexpr uint32_t OBJECT_COLLIDES = 8;       // takes part in a collision event
constexpr uint32_t OBJECT_SPATIAL_INDEX = 16; // its instances go into the spatial index
constexpr uint32_t OBJECT_CLEARED_FLAGS = OBJECT_VISIBLE | OBJECT_SPATIAL_INDEX;

// The relative flag of the drag-and-drop actions (argument_relative); cleared while an event runs.
extern bool ArgumentRelative;
// Set when an object's sprite word carried the marker bit (read by the debug overlay).
extern bool ObjectSpriteMarker;

class CEvent {
  public:
    CEvent() = default;
    virtual ~CEvent() = default;
    CEvent(const CEvent&) = delete;
    CEvent& operator=(const CEvent&) = delete;

    // Takes the code of the action list's first action (code index in its word 8).
    bool LoadFromChunk(const PackageChunk& chunk, uint32_t firstActionOffset);
    // The code is compiled ahead of time: nothing to do.
    bool Compile() { return true; }
    void Clear() {}
    // Runs the event's code for (self, other); false when the run failed.
    bool Execute(CInstance* self, CInstance* other);

    CCode* code = nullptr;      // made by LoadFromChunk; listed on the code list, which frees it at shutdown
    const char* text = nullptr; // an event counts as defined only while this is set
};

struct CEventTable {
    int32_t count = 0;
    CEvent** entries = nullptr; // memory-manager block indexed by subtype
};

class CObject {
  public:
    explicit CObject(int32_t index);
    virtual ~CObject();
    CObject(const CObject&) = delete;
    CObject& operator=(const CObject&) = delete;

    void Clear();
    void SetName(const char* text);
    void SetNameOwned(char* block);
    // Reads an OBJT record; false (damage reported) when the record does not fit the package.
    bool LoadFromChunk(const PackageChunk& chunk, uint32_t recordOffset);
    bool PrepareEvents();

    CEvent* GetEvent(int32_t type, int32_t subtype) const;
    // The event of this class or its nearest ancestor, and for a collision also one with an ancestor of
    // the other object; found (when given) receives the index of the class that defines it.
    CEvent* FindEventInherited(int32_t type, int32_t subtype, int32_t* found = nullptr) const;
    bool HasEvent(int32_t type, int32_t subtype) const;
    // Whether the class or an ancestor has any event of the type: no other class inherits one.
    bool ChainHasEventsOf(int32_t type) const;
    bool IsChildOf(int32_t objectIndex) const;
    // Whether making `parentIndex` this class's parent would close a loop of parents.
    bool ParentWouldMakeCycle(int32_t parentIndex) const;

    // Lists the instance on this class's instance list and the family lists of the chain.
    void AddInstance(CInstance* instance);
    // Takes the instance off every class list it is on (whatever the chain is by now).
    static void RemoveInstance(CInstance* instance);
    // Puts the instance, listed by its object, on the family lists of this class's chain as it is now
    // and takes it off those of classes no longer in it.
    void RefreshFamilyLists(CInstance* instance);
    void ClearInstanceLists();

    bool UsesPhysics() const { return usesPhysics; }

    uint32_t flags = OBJECT_CLEARED_FLAGS;
    int32_t spriteIndex = -1;
    int32_t depth = 0;
    int32_t parentIndex = -1;
    int32_t maskIndex = -1;
    char* name = nullptr;
    int32_t index;
    bool usesPhysics = false;
    bool sensor = false;
    int32_t shapeKind = 0;
    int32_t collisionGroup = 0;
    float density = 0, restitution = 0, linearDamping = 0, angularDamping = 0, friction = 0;
    bool startsAwake = false;
    bool kinematic = false;
    int32_t shapePointCount = 0;
    float* shapePoints = nullptr; // count pairs {x, y}
    CObject* parent = nullptr;
    CEventTable events[EVENT_TYPE_COUNT];
    SLinkedList<CInstance> instances;
    SLinkedList<CInstance> familyInstances;

  private:
    void FreeEvents();
    bool LoadPhysics(const PackageChunk& chunk, uint32_t recordOffset, uint32_t& eventPart);
    bool LoadEvents(const PackageChunk& chunk, uint32_t eventPart);
    // The table entry for the event, grown to hold it; null for a subtype out of range.
    CEvent** EventSlot(int32_t type, int32_t subtype);
    CEvent* FindInChain(int32_t type, int32_t subtype, int32_t* found) const;
};

// A valid event argument has type 0 to 14 and subtype 0 or more.
bool Event_ArgumentValid(int32_t type, int32_t subtype);
// The first subtype an event table of the type cannot hold: the object count for collisions.
int32_t Event_SubtypeLimit(int32_t type);
