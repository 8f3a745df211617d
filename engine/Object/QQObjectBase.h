#pragma once
// The base of every script-visible object (instances, the global object, the locals of a script call,
// script references): its variables live in a property map from slot number to a pooled value cell,
// made on first access. Every script object is entered in one registry that the collector walks.

#include <cstdint>
#include "Value/BuiltinFunctionCode.h"
#include "Value/ScriptValue.h"
#include "Platform/Hash.h"

class CCode;
class CInstance;
class CScript;
class CScriptRef;
class QQObjectBase;

// Property handlers of the script-object runtime; an empty one is looked for along the prototype chain.
using JSGetOwnPropertyHandler = void (*)(QQObjectBase* object, ScriptValue* result, const char* name);
using JSDeleteHandler = void (*)(QQObjectBase* object, ScriptValue* result, const char* name, bool strict);
using JSDefineOwnPropertyHandler = int32_t (*)(QQObjectBase* object, const char* name,
                                               ScriptValue* descriptor, bool throwOnRefusal);
// Routines of function objects: the instanceof test (0 false, 1 true, 2 the caller throws a TypeError) and
// the construction that `new` runs.
using JSHasInstanceRoutine = int32_t (*)(CScriptRef* function, const ScriptValue* value);
using JSConstructRoutine = void (*)(ScriptValue* result, CScriptRef* function, CInstance* other, int32_t argc,
                                    ScriptValue* args);

// Object kinds of the base.
enum QQObjectKind : int32_t {
    OBJECT_KIND_PLAIN = 0,
    OBJECT_KIND_INSTANCE = 1,
    OBJECT_KIND_ACCESSOR = 2,
    OBJECT_KIND_SCRIPT_REF = 3,
};

// Flags word of the base.
constexpr uint32_t OBJECT_FLAG_EXTENSIBLE = 1;
constexpr uint32_t OBJECT_FLAG_UNMARKED = 2; // cleared by the collector's mark

constexpr int32_t PROPERTY_MAP_INITIAL_CAPACITY = 8;

struct GCMarkState;

class CInstanceBase {
  public:
    virtual ~CInstanceBase() = default;
    virtual ScriptValue* GetSlotRef(int32_t slot) = 0;
};

class QQObjectBase : public CInstanceBase {
  public:
    explicit QQObjectBase(int32_t slotCount = 0, uint32_t defaultKind = VALUE_UNSET);
    ~QQObjectBase() override;
    QQObjectBase(const QQObjectBase&) = delete;
    QQObjectBase& operator=(const QQObjectBase&) = delete;

    ScriptValue* GetSlotRef(int32_t slot) override { return SlotCell(slot); }
    // The slot's cell, made when missing; a cell already there is found without a call.
    ScriptValue* SlotCell(int32_t slot) {
        if (slots && slot >= 0 && slot < slotCapacity) return &slots[slot];
        if (propertyMap)
            if (void** cell = CHashMap_Find(propertyMap, slot)) return static_cast<ScriptValue*>(*cell);
        return GetSlotRefFromMap(slot);
    }
    ScriptValue* GetSlotRefFromMap(int32_t slot);
    // The slot's cell when the map holds one; never creates a cell.
    ScriptValue* FindSlotInMap(int32_t slot) const;

    bool HasProperty(const char* name);
    ScriptValue* FindProperty(const char* name);
    ScriptValue* FindOrAddProperty(const char* name);
    void AddValue(const char* name, QQObjectBase* object, uint32_t propertyFlags);
    void AddBool(const char* name, bool value, uint32_t propertyFlags);
    void AddInt(const char* name, int32_t value, uint32_t propertyFlags);
    void AddReal(const char* name, double value, uint32_t propertyFlags);
    void AddString(const char* name, const char* text, uint32_t propertyFlags);
    void AddPtr(const char* name, void* pointer, uint32_t propertyFlags);
    // Stores a copy of the value with this object on top of the owner stack.
    void SetOwnedValue(const char* name, const ScriptValue* value, uint32_t propertyFlags);
    bool IsExtensible() const { return (flags & OBJECT_FLAG_EXTENSIBLE) != 0; }

    // Gives this object a copy of the source's property map; a map this object held is released first.
    void CopyProperties(const QQObjectBase* source);
    // Releases every value and the storage before the object goes back to the pool.
    void ClearForPool();
    // Releases every value and the storage (the destructor body of every script object).
    void ReleaseContents();
    // Marks this object and everything reachable from it for the running collection.
    void Mark(GCMarkState* state);

    ScriptValue* slots = nullptr; // only objects allocated with slot storage have one
    QQObjectBase* poolNext = nullptr;
    char* creationTrace = nullptr;      // memory-manager block, only while creation tracking is on
    const char* creationName = nullptr; // not owned
    QQObjectBase* prototype = nullptr;
    int32_t slotCount = 0;
    uint32_t flags = OBJECT_FLAG_EXTENSIBLE;
    int32_t slotCapacity = 0;
    uint32_t visitStamp = 0;
    uint32_t markGeneration = 0;
    uint32_t age = 0;
    uint32_t creationGeneration = 0;
    const char* className = nullptr;
    int32_t registryIndex = -1;
    int32_t objectKind = OBJECT_KIND_PLAIN;
    uint32_t defaultKind = VALUE_UNSET;
    CHashMap* propertyMap = nullptr;
    QQObjectBase* outerScope =
        nullptr; // a scope object's next scope outwards (names are looked up there next)
    JSGetOwnPropertyHandler getOwnPropertyHandler = nullptr;
    JSDeleteHandler deleteHandler = nullptr;
    JSDefineOwnPropertyHandler defineOwnPropertyHandler = nullptr;

  private:
    ScriptValue* PrepareNamedProperty(const char* name, uint32_t propertyFlags);
    void ReleaseMap();
    void ReleaseSlots();
};

// A script or method reference (a function object): the script or built-in it calls, and the two
// values that the collector walks. Each field is empty (null, or unset) until its maker sets it.
class CScriptRef : public QQObjectBase {
  public:
    explicit CScriptRef(int32_t slotCount = 0, uint32_t defaultKind = VALUE_UNSET);
    ~CScriptRef() override;
    CScript* script = nullptr;
    CCode* code = nullptr; // the script's compiled code
    BuiltinFunctionCode nativeRoutine = nullptr;
    JSHasInstanceRoutine hasInstance = nullptr;
    JSConstructRoutine construct = nullptr; // none: not a constructor
    ScriptValue enclosingScope;             // the locals object of the code that made the function
    ScriptValue boundThis;                  // replaces `this` on every call
};

// The holder of the game's global variables; made when the game data is loaded.
extern QQObjectBase* GlobalObject;
// Object-style mode: the package header's flag (info flag bit 15) under the name the object model uses.
extern bool& ObjectStyleMode;
// Object-creation tracking (debug_event, a command-line option): new objects keep a stack trace.
extern bool ObjectCreationTracking;

// --- registry -----------------------------------------------------------------------------------------

struct ObjectRegistryRecord {
    QQObjectBase** items = nullptr;
    int32_t capacity = 0;
    int32_t liveCount = 0;
    int32_t searchStart = 0;
};
extern ObjectRegistryRecord ObjectRegistry;
// Takes the first empty slot from the search start (growing by half when full); -1 with no capacity.
int32_t ObjectRegistry_Insert(ObjectRegistryRecord* registry, QQObjectBase* object);
// Empties the object's slot and sets its index to -1.
void ObjectRegistry_Remove(ObjectRegistryRecord* registry, QQObjectBase* object);
// Enters the object in the global registry (made with a first capacity on first use).
void QQObject_Register(QQObjectBase* object);
// Frees the array of the global registry (shutdown, tests).
void ObjectRegistry_Free();

// --- value cells --------------------------------------------------------------------------------------

// A 16-byte value cell of the property maps; its content is left as found except the kind word.
ScriptValue* ValueCell_Alloc();
// Gives a cell back; a pointer that is not one of the pool's cells is left alone.
void ValueCell_Free(ScriptValue* cell);
// Cells in use (tests and the usage report).
int32_t ValueCell_UsedCount();

// --- plain objects ------------------------------------------------------------------------------------

// The number of instance-variable slots the package declares; plain objects are made with it.
int32_t QQObject_InstanceSlotCount();
QQObjectBase* QQObject_Alloc(int32_t slotCount, uint32_t defaultKind, bool allocateSlots);
// Collector and shutdown: references are deleted, plain objects go back to the pool.
void QQObject_Free(QQObjectBase* object);
void QQObject_FreePool();
QQObjectBase* NewLocalsObject(int32_t localCount);
void ValueSetNewObject(ScriptValue* value);
void ValueSetNewScriptRef(ScriptValue* value);
// Marks the object of an object or accessor value; other kinds are ignored.
void Value_GCMarkObject(const ScriptValue* value, GCMarkState* state);
