#include "Code/Code_Call.h"

#include <cstring>
#include <vector>
#include "Value/ArgReaders.h"
#include "Code/Code_Function.h"
#include "Value/RuntimeError.h"
#include "Value/ScriptValue.h"
#include "Extension/Extension_Main.h"
#include "Object/Instance.h"
#include "Object/Object_Class.h"
#include "Object/Object_Lists.h"
#include "Platform/MemoryManager.h"
#include "Room/CRoom.h"
#include "Run/Run_Step.h"
#include "Value/CompiledGameInfo.h"
#include "Script/Script_Main.h"

namespace {

// Enough for every built-in the game calls; longer argument lists take one allocation.
constexpr int32_t InlineArgumentCount = 16;

class BuiltinScope {
  public:
    explicit BuiltinScope(BuiltinFunctionEntry* entry) : saved_(CurrentBuiltin) { CurrentBuiltin = entry; }
    ~BuiltinScope() { CurrentBuiltin = saved_; }
    BuiltinScope(const BuiltinScope&) = delete;
    BuiltinScope& operator=(const BuiltinScope&) = delete;

  private:
    BuiltinFunctionEntry* saved_;
};

// A list for one target: {end marker}, with self set to the target.
int32_t BeginSingle(WithIterator* iterator, CInstance** self, CInstance** other, CInstance* target) {
    iterator->list = static_cast<CInstance**>(VEL_ALLOC(sizeof(CInstance*), true));
    iterator->cursor = iterator->list + 1;
    *other = *self;
    *self = target;
    return 1;
}

// Element 0 is the end marker, elements 1 to count-1 the targets after the first, which goes into self;
// the cursor starts past the end and walks back, so targets are visited last met first. `forEachTarget`
// hands over the count targets in order.
template <typename ForEachTarget>
int32_t BeginList(WithIterator* iterator, CInstance** self, CInstance** other, int32_t count,
                  ForEachTarget forEachTarget) {
    if (count < 1) return count;
    iterator->list =
        static_cast<CInstance**>(VEL_ALLOC(static_cast<uint32_t>(count * sizeof(CInstance*)), true));
    CInstance* previous = nullptr;
    int32_t written = 0;
    forEachTarget([&](CInstance* target) {
        iterator->list[written++] = previous;
        previous = target;
    });
    iterator->cursor = iterator->list + count;
    *other = *self;
    *self = previous;
    return count;
}

// The targets of an object while they are collected, linked through the instances so that an instance
// met again moves to the tail in constant time and each is there once.
struct WithCollectionList {
    CInstance* head = nullptr;
    CInstance* tail = nullptr;
    int32_t count = 0;
};
WithCollectionList Collection;

void CollectionUnlink(CInstance* instance) {
    WithCollectionLink& link = instance->withLink;
    (link.previous ? link.previous->withLink.next : Collection.head) = link.next;
    (link.next ? link.next->withLink.previous : Collection.tail) = link.previous;
    link = WithCollectionLink{};
    --Collection.count;
}

void Collect(CInstance* instance) {
    if (instance->withLink.listed) CollectionUnlink(instance);
    instance->withLink.previous = Collection.tail;
    instance->withLink.listed = true;
    (Collection.tail ? Collection.tail->withLink.next : Collection.head) = instance;
    Collection.tail = instance;
    ++Collection.count;
}

void CollectPending(const InstanceArray& pending, int32_t objectIndex) {
    for (int32_t i = 0; i < pending.count; ++i)
        if (pending.items[i]->objectIndex == objectIndex && Instance_IsLive(pending.items[i]))
            Collect(pending.items[i]);
}

int32_t BeginObject(WithIterator* iterator, CInstance** self, CInstance** other, int32_t objectIndex) {
    CObject* object = ObjectByIndex(objectIndex);
    if (!object) return 0;
    for (auto* node = object->familyInstances.head; node && node->item; node = node->next)
        if (Instance_IsLive(node->item)) Collect(node->item);
    CollectPending(Run_ObjectChangeList, objectIndex);
    CollectPending(Run_ActivationChangeList, objectIndex);
    return BeginList(iterator, self, other, Collection.count, [](auto&& put) {
        while (CInstance* first = Collection.head) {
            CollectionUnlink(first);
            put(first);
        }
    });
}

int32_t BeginAll(WithIterator* iterator, CInstance** self, CInstance** other) {
    if (!Run_Room) return 0;
    const InstanceList& active = Run_Room->activeInstances;
    int32_t count = 0;
    for (CInstance* at = active.head; at; at = at->depthNext)
        if (Instance_IsLive(at)) ++count;
    return BeginList(iterator, self, other, count, [&active](auto&& put) {
        for (CInstance* at = active.head; at; at = at->depthNext)
            if (Instance_IsLive(at)) put(at);
    });
}

} // namespace

namespace {

// An extension function reads its arguments and writes only its result: bitwise copies serve.
void CallExtensionFunction(ScriptValue* result, int32_t argc, int32_t functionId, ScriptValue** args) {
    if (argc < 0 || (argc > 0 && !args)) argc = 0;
    std::vector<ScriptValue> arguments(static_cast<size_t>(argc));
    for (int32_t i = 0; i < argc; ++i)
        memcpy(static_cast<void*>(&arguments[static_cast<size_t>(i)]), args[i], sizeof(ScriptValue));
    if (!Extension_CallById(functionId, argc, arguments.data(), result))
        RuntimeError("Unable to find function index %d", functionId);
}

} // namespace

ScriptValue* CallBuiltinByIndex(CInstance* self, CInstance* other, ScriptValue* result, int32_t argc,
                                int32_t index, ScriptValue** args) {
    ValueRelease(result);
    ValueSetUndefined(result);
    if (index >= FUNCTION_ID_EXTENSION_BASE) {
        CallExtensionFunction(result, argc, index, args);
        return result;
    }
    if (index < 0 || index >= BuiltinFunctionCount || !BuiltinFunctions[index].code) {
        RuntimeError("Unable to find function index %d", index);
        return result;
    }
    if (argc < 0 || (argc > 0 && !args)) argc = 0;
    // The arguments are borrowed: bitwise copies, handed back after the call. A built-in may change an
    // argument's holder (converting an array makes its element 0, separating it from the array's other
    // holders first), and the caller's holder must then hold what the copy holds, or the counts part.
    ScriptValue inlineArguments[InlineArgumentCount];
    ScriptValue* arguments =
        argc <= InlineArgumentCount
            ? inlineArguments
            : static_cast<ScriptValue*>(VEL_ALLOC(static_cast<uint32_t>(argc * sizeof(ScriptValue)), false));
    for (int32_t i = 0; i < argc; ++i)
        memcpy(static_cast<void*>(&arguments[i]), args[i], sizeof(ScriptValue));
    BuiltinFunctionEntry* entry = &BuiltinFunctions[index];
    {
        BuiltinScope scope(entry);
        entry->code(result, self, other, argc, arguments);
    }
    for (int32_t i = 0; i < argc; ++i)
        memcpy(static_cast<void*>(args[i]), &arguments[i], sizeof(ScriptValue));
    if (arguments != inlineArguments) MemoryManager_Free(arguments);
    return result;
}

ScriptValue* CallScriptByIndex(CInstance* self, CInstance* other, ScriptValue* result, int32_t argc,
                               int32_t index, ScriptValue** args) {
    // Releasing first costs nothing and keeps a caller's stale content from leaking.
    ValueRelease(result);
    result->real = 0;
    result->kind = VALUE_REAL;
    CScript* script = Script_Data(index);
    if (!script || !script->compiled || !script->compiled->code) return result;
    if (argc < 0 || (argc > 0 && !args)) argc = 0;
    script->compiled->code(self, other, *result, argc, args);
    return result;
}

int32_t WithIteratorBegin(WithIterator* iterator, CInstance** self, CInstance** other, int32_t target) {
    iterator->savedSelf = *self;
    iterator->savedOther = *other;
    iterator->list = nullptr;
    iterator->cursor = nullptr;
    switch (target) {
    case TARGET_NOONE:
    case -5: // global
    case -7: // local
        return -1;
    case TARGET_SELF:
    case -6: // counts as self
        return BeginSingle(iterator, self, other, *self);
    case TARGET_OTHER: {
        CInstance* oldSelf = *self;
        BeginSingle(iterator, self, other, *other);
        *other = oldSelf;
        return 1;
    }
    case TARGET_ALL:
        return BeginAll(iterator, self, other);
    default:
        break;
    }
    if (target < 0) return 0;
    if (target < INSTANCE_ID_BASE) return BeginObject(iterator, self, other, target);
    CInstance* instance = InstanceById(target);
    if (!Instance_IsLive(instance)) return 0;
    return BeginSingle(iterator, self, other, instance);
}

bool WithIteratorNext(WithIterator* iterator, CInstance** self, CInstance**) {
    if (!iterator->list || iterator->cursor <= iterator->list) return false;
    --iterator->cursor;
    if (!*iterator->cursor) return false;
    *self = *iterator->cursor;
    return true;
}

void WithIteratorEnd(WithIterator* iterator, CInstance** self, CInstance** other) {
    MemoryManager_Free(iterator->list);
    iterator->list = nullptr;
    iterator->cursor = nullptr;
    *self = iterator->savedSelf;
    *other = iterator->savedOther;
}
