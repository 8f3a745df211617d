/*
 * Creates script arrays and routes their index names to a separate block of cells, while other
 * names fall back to the ordinary property handlers. Writes by index pass through
 * Array_SetElement, which checks the limit, grows the block, fills gaps and stores a copy; reads
 * pass through Array_GetIndex, which treats the element count as the bound, not the capacity. Both
 * constructors, the call form and the literal hook, share one helper that copies arguments into
 * cells. Array_Setup publishes the shared prototype, which arrays made afterwards pick up.
 */
#include "Javascript/JS_Array.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include "Value/ArgReaders.h"
#include "Value/ScriptValue.h"
#include "Javascript/JS_ArrayMethods.h"
#include "Javascript/JS_Exception.h"
#include "Javascript/JS_Function.h"
#include "Javascript/JS_Installer.h"
#include "Javascript/JS_Object.h"
#include "Object/QQObjectBase.h"
#include "Platform/MemoryManager.h"

QQObjectBase* JS_ArrayPrototype = nullptr;

namespace {

// Array literals reserve at least this much room.
constexpr uint32_t LITERAL_MIN_CAPACITY = 8;

// Overwrites the cell without releasing it, so a cell that may own something must go through
// ValueRelease first.
void MakeHole(ScriptValue* cell) {
    cell->i64 = 0;
    cell->flags = 0;
    cell->kind = VALUE_UNSET;
}

// Gives the store exactly `capacity` cells; new cells are holes, cells dropped must hold nothing.
void ResizeCells(QQObjectBase* store, uint32_t capacity) {
    // The old capacity marks where new cells begin. When shrinking, the fill loop below runs zero
    // times.
    const uint32_t old = uint32_t(store->slotCapacity);
    if (capacity == 0) {
        MemoryManager_Free(store->slots);
        // A null pointer sends the next growth down the fresh allocation branch.
        store->slots = nullptr;
    } else if (!store->slots) {
        store->slots = static_cast<ScriptValue*>(VEL_ALLOC_ITEMS(capacity, sizeof(ScriptValue)));
    } else {
        store->slots = static_cast<ScriptValue*>(VEL_REALLOC(store->slots, capacity * sizeof(ScriptValue)));
    }
    // The loop starts at the old capacity, so existing elements survive; the added memory must
    // become valid cells before anything reads or releases them.
    for (uint32_t i = old; i < capacity; ++i)
        MakeHole(&store->slots[i]);
    store->slotCapacity = int32_t(capacity);
}

QQObjectBase* NewElementStore(uint32_t capacity) {
    QQObjectBase* store = QQObject_Alloc(0, VALUE_UNSET, false);
    // ResizeCells reads this as the old capacity, so it must be zero for every new cell to be
    // turned into a hole.
    store->slotCapacity = 0;
    ResizeCells(store, capacity);
    store->slotCount = 0;
    return store;
}

// Takes 64 bits so that a caller can pass index + 1 unwrapped: index 4294967295 gives 4294967296
// and is refused, where 32 bits would give 0 and pass.
bool CapacityRefused(uint64_t capacity) {
    if (capacity <= ARRAY_MAX_CAPACITY) return false;
    JS_ThrowRangeError("NoMessage");
    return true;
}

// Yields null quietly for anything that is not an Array, unlike Array_ThisElementStore, which
// throws.
QQObjectBase* ThisArray(CInstance* self) {
    QQObjectBase* object = JS_ThisObject(self);
    return object && Array_IsArrayObject(object) ? object : nullptr;
}

void ConstructArrayRoutine(ScriptValue* result, CScriptRef*, CInstance* other, int32_t argc,
                           ScriptValue* args) {
    Array_Construct(result, nullptr, other, argc, args);
}

// An Array of the arguments: element i a copy of argument i with the attributes.
void ArrayOfArguments(ScriptValue* result, uint32_t capacity, int32_t argc, ScriptValue* args,
                      uint32_t attributes) {
    QQObjectBase* array = Array_New(result, capacity);
    if (!array) return;
    QQObjectBase* store = Array_ElementStore(array);
    for (int32_t i = 0; i < argc; ++i) {
        Array_SetElement(store, uint32_t(i), &args[i]);
        // Must follow Array_SetElement, which gives each stored cell its own fixed attributes. The
        // cell is looked up again through store->slots because growth can move the block.
        ValueSetAttributes(&store->slots[i], attributes);
    }
}

} // namespace

QQObjectBase* Array_New(ScriptValue* result, uint32_t capacity) {
    // Checked before anything is created, so a refusal leaves result untouched.
    if (CapacityRefused(capacity)) return nullptr;
    QQObjectBase* array = JS_NewObject(result);
    array->className = "Array";
    if (JS_ArrayPrototype) array->prototype = JS_ArrayPrototype;
    array->getOwnPropertyHandler = Array_GetOwnProperty;
    array->defineOwnPropertyHandler = Array_DefineOwnProperty;
    ScriptValue pair;
    JS_MakeNativeAccessorPair(&pair, Array_GetLength, Array_SetLength);
    array->SetOwnedValue("length", &pair, JS_PROPERTY_HIDDEN_WRITABLE);
    // Slot 0 names the Array as its own constructor, as every object made by a constructor does.
    JS_SetConstructorHolder(array, result, 0);
    ScriptValue* elements = JS_InternalSlot(array, JS_SLOT_ELEMENTS);
    elements->obj = NewElementStore(capacity);
    elements->kind = VALUE_OBJECT;
    elements->flags = 0;
    return array;
}

bool Array_IsArrayObject(const QQObjectBase* object) {
    // The class name is needed as well as the store, since Arguments objects also carry an element
    // store.
    return object && object->className && strcmp(object->className, "Array") == 0 &&
           Array_ElementStore(object) != nullptr;
}

QQObjectBase* Array_ElementStore(const QQObjectBase* object) {
    const ScriptValue* store = object ? object->FindSlotInMap(JS_SLOT_ELEMENTS) : nullptr;
    return store && ValueKind(store) == VALUE_OBJECT ? store->obj : nullptr;
}

int64_t Array_IndexOfName(const char* name) {
    return name && !*name ? 0 : JS_DecimalIndex(name);
}

bool Array_SetElement(QQObjectBase* store, uint32_t index, const ScriptValue* value) {
    if (CapacityRefused(uint64_t(index) + 1)) return false;
    const uint32_t capacity = uint32_t(store->slotCapacity);
    if (index >= capacity) {
        // Growth is by half, or straight to the needed size if that is larger. From capacity 8,
        // index 8 gives 12 cells and index 20 gives 21; from capacity 0, index 0 gives 1, as half
        // again of nothing is still nothing.
        uint32_t grown = uint32_t(uint64_t(capacity) * 3 / 2);
        ResizeCells(store, std::min<uint32_t>(std::max(grown, index + 1), ARRAY_MAX_CAPACITY));
    }
    const uint32_t count = uint32_t(store->slotCount);
    if (index >= count) {
        // With count 2 and index 5, cells 2 to 4 become undefined and the count becomes 6. Cells
        // that are already set are left alone.
        for (uint32_t i = count; i < index; ++i)
            if (ValueKind(&store->slots[i]) == VALUE_UNSET) ValueSetUndefined(&store->slots[i]);
        store->slotCount = int32_t(index + 1);
    }
    ScriptValue* cell = &store->slots[index];
    ValueRelease(cell);
    // The store is the current owner while the copy is made; the pop must pair with this push.
    OwnerStack_Push(store);
    ValueCopy(cell, value);
    OwnerStack_Pop();
    ValueSetAttributes(cell, JS_PROPERTY_HIDDEN_WRITABLE);
    return true;
}

bool Array_SetIndex(QQObjectBase* array, uint32_t index, const ScriptValue* value) {
    QQObjectBase* store = Array_ElementStore(array);
    return store && Array_SetElement(store, index, value);
}

bool Array_GetIndex(QQObjectBase* array, const ScriptValue* key, ScriptValue* result) {
    if (!Array_IsArrayObject(array)) return false;
    QQObjectBase* store = Array_ElementStore(array);
    if (ValueKind(key) == VALUE_UNDEFINED) {
        ValueSetUndefined(result);
        return true;
    }
    // A negative key turns into a huge unsigned index, so -1 becomes 4294967295 and reads as
    // undefined through the bound check below.
    const uint32_t index = uint32_t(ArgInt32(const_cast<ScriptValue*>(key), 0));
    if (index >= uint32_t(store->slotCount)) {
        ValueSetUndefined(result);
        return true;
    }
    OwnerStack_Push(nullptr);
    ValueCopy(result, &store->slots[index]);
    OwnerStack_Pop();
    return true;
}

void Array_GetOwnProperty(QQObjectBase* object, ScriptValue* result, const char* name) {
    const int64_t index = Array_IndexOfName(name);
    if (index < 0 || !Array_IsArrayObject(object)) {
        JS_OrdinaryGetOwnProperty(object, result, name);
        return;
    }
    ScriptValue key;
    ValueSetReal(&key, double(index));
    // Array_GetIndex overwrites result, so whatever it held has to be released first.
    ValueRelease(result);
    Array_GetIndex(object, &key, result);
}

int32_t Array_DefineOwnProperty(QQObjectBase* object, const char* name, ScriptValue* descriptor,
                                bool throwOnRefusal) {
    const int64_t index = Array_IndexOfName(name);
    if (index < 0 || !Array_IsArrayObject(object))
        return JS_OrdinaryDefineOwnProperty(object, name, descriptor, throwOnRefusal);
    // For an index name the descriptor itself is stored as the element's value, and its attributes
    // are replaced by those Array_SetElement assigns.
    Array_SetIndex(object, uint32_t(index), descriptor);
    return JS_DEFINE_DONE;
}

void Array_PutOwn(QQObjectBase* object, const ScriptValue* value, const char* name) {
    const int64_t index = Array_IndexOfName(name);
    if (index >= 0 && Array_IsArrayObject(object)) {
        Array_SetIndex(object, uint32_t(index), value);
        return;
    }
    // A local copy of the cell, because the definition call takes a descriptor it may modify while
    // value is const.
    ScriptValue descriptor = *value;
    JS_DefineOwnProperty(object, name, &descriptor, false);
}

void Array_Construct(ScriptValue* result, CInstance*, CInstance*, int32_t argc, ScriptValue* args) {
    // A single argument is special: a number such as 3 asks for room for 3 elements with a length
    // of 0, while the string "3" becomes the one element.
    if (argc != 1) {
        ArrayOfArguments(result, uint32_t(std::max(argc, 0)), argc, args, JS_PROPERTY_HIDDEN_WRITABLE);
        return;
    }
    const uint32_t kind = ValueKind(&args[0]);
    if (kind == VALUE_REAL) {
        const double size = ArgReal(args, 0);
        // The floor comparison rejects fractions such as 2.5 and also NaN, which is unequal to
        // everything. Sizes that pass here can still be refused by Array_New, whose limit is
        // 67108864.
        if (size < 0 || size > 4294967295.0 || size != std::floor(size)) {
            JS_ThrowRangeError("NoMessage");
            return;
        }
        Array_New(result, uint32_t(std::min(size, 4294967295.0)));
        return;
    }
    if (kind == VALUE_INT32 || kind == VALUE_INT64) {
        const int64_t size = kind == VALUE_INT32 ? args[0].i32 : args[0].i64;
        if (size < 0 || size > 4294967295ll) {
            JS_ThrowRangeError("NoMessage");
            return;
        }
        Array_New(result, uint32_t(size));
        return;
    }
    // Any other single value is the one element, attributes and all.
    const uint32_t attributes = args[0].flags & JS_PROPERTY_ALL;
    ArrayOfArguments(result, 1, 1, args, attributes);
}

void F_JS_NewArray(ScriptValue* result, CInstance*, CInstance*, int32_t argc, ScriptValue* args) {
    // A literal of 3 items gets 8 cells and a count of 3, leaving room to append without
    // reallocating; one of 10 items gets exactly 10.
    ArrayOfArguments(result, std::max(uint32_t(std::max(argc, 0)), LITERAL_MIN_CAPACITY), argc, args,
                     JS_PROPERTY_ALL);
}

void Array_IsArray(ScriptValue* result, CInstance*, CInstance*, int32_t argc, ScriptValue* args) {
    // Goes by the class name alone and does not ask for an element store, unlike
    // Array_IsArrayObject.
    const bool isArray = argc > 0 && ValueKind(&args[0]) == VALUE_OBJECT && args[0].obj &&
                         args[0].obj->className && strcmp(args[0].obj->className, "Array") == 0;
    ValueSetReal(result, isArray ? 1 : 0);
    // ValueSetReal has already stored 1 or 0; only the kind changes, so the boolean keeps its
    // number as a real.
    result->kind = VALUE_BOOL;
}

void Array_GetLength(ScriptValue* result, CInstance* self, CInstance*, int32_t, ScriptValue*) {
    QQObjectBase* array = ThisArray(self);
    ValueSetReal(result, array ? double(uint32_t(Array_ElementStore(array)->slotCount)) : 0.0);
}

void Array_SetLength(ScriptValue*, CInstance* self, CInstance*, int32_t argc, ScriptValue* args) {
    if (argc < 1) return;
    const uint32_t length = ArgUInt32(args, 0);
    QQObjectBase* array = ThisArray(self);
    if (!array) return;
    QQObjectBase* store = Array_ElementStore(array);
    const uint32_t capacity = uint32_t(store->slotCapacity);
    // The comparison is with the capacity, not the count. With 8 cells and 3 elements, setting 5
    // drops cells 5 to 7 and makes the count 5, cells 3 and 4 staying holes; setting 8 changes
    // nothing.
    if (length < capacity) {
        for (uint32_t i = length; i < capacity; ++i) {
            // ResizeCells drops cells without releasing them, so their contents must be let go
            // here first.
            ValueRelease(&store->slots[i]);
            MakeHole(&store->slots[i]);
        }
        ResizeCells(store, length);
        store->slotCount = int32_t(length);
    } else if (length > capacity) {
        // Room only: "length" reads back unchanged.
        if (CapacityRefused(length)) return;
        ResizeCells(store, length);
        // ResizeCells leaves the added cells as holes; these are turned into undefined, while the
        // count stays as it was.
        for (uint32_t i = capacity; i < length; ++i)
            ValueSetUndefined(&store->slots[i]);
    }
}

void Array_Setup() {
    QQObjectBase* prototype = JS_NewKindPrototype("[[Array]]");
    // Array_New reads this global, so arrays created before this point keep the prototype
    // JS_NewObject gave them.
    JS_ArrayPrototype = prototype;
    Array_AddMethods(prototype);
    CScriptRef* constructor = JS_NewConstructor(Array_Construct, ConstructArrayRoutine, 0);
    JS_AddMethod(constructor, "isArray", Array_IsArray, 0, 0);
    JS_LinkConstructor(constructor, prototype, "Array", 0, 0);
    // From here on, array literals are built by F_JS_NewArray.
    BuiltinFunction_Replace("@@NewArray@@", F_JS_NewArray);
}

QQObjectBase* Array_ThisElementStore(CInstance* self) {
    QQObjectBase* array = JS_ThisObject(self);
    QQObjectBase* store = Array_IsArrayObject(array) ? Array_ElementStore(array) : nullptr;
    // Callers must stop on null, since the TypeError has then already been thrown.
    if (!store) JS_ThrowTypeError("NoMessage");
    return store;
}
