/*
 * Implements the property model of script objects: lookup along the prototype chain, definition
 * with attributes, deletion, and conversion between descriptors and script objects. A property is
 * a ScriptValue cell in the object's map, with its attributes in the cell's flags; an accessor is
 * a cell holding a special pair object. The general entry points pick a handler from the object or
 * its prototypes and fall back to, or are normally given, the JS_Ordinary functions. Lookups hand
 * out copies that the caller must free, with the kind unset meaning that no property was found.
 */
#include "Javascript/JS_Object.h"

#include <cstdlib>
#include <cstring>
#include "Code/Code_Variable.h"
#include "Value/RuntimeError.h"
#include "Value/ScriptValue.h"
#include "Javascript/JS_Conversion.h"
#include "Javascript/JS_Exception.h"
#include "Javascript/JS_Function.h"
#include "Object/QQObjectBase.h"

// JS_StandardBuiltInObjectInit copies this pointer at the moment of the call, so objects set up
// while it is null have no prototype.
QQObjectBase* JS_ObjectPrototype = nullptr;

namespace {

constexpr int32_t INTERNAL_SLOT_COUNT = 2;

bool IsUnset(const ScriptValue* value) {
    return ValueKind(value) == VALUE_UNSET;
}
// Wider than IsUnset: a property that exists with the value undefined also counts as absent.
// JS_CanPut and JS_OrdinaryDefineOwnProperty use this test, whereas JS_GetProperty stops at such a
// property.
bool IsAbsent(const ScriptValue* value) {
    return IsUnset(value) || ValueKind(value) == VALUE_UNDEFINED;
}

// The object's own handler wins, then that of the nearest prototype. The two finders below search
// the same way.
JSGetOwnPropertyHandler FindGetOwnPropertyHandler(const QQObjectBase* object) {
    for (; object; object = object->prototype)
        if (object->getOwnPropertyHandler) return object->getOwnPropertyHandler;
    return nullptr;
}
JSDeleteHandler FindDeleteHandler(const QQObjectBase* object) {
    for (; object; object = object->prototype)
        if (object->deleteHandler) return object->deleteHandler;
    return nullptr;
}
JSDefineOwnPropertyHandler FindDefineHandler(const QQObjectBase* object) {
    for (; object; object = object->prototype)
        if (object->defineOwnPropertyHandler) return object->defineOwnPropertyHandler;
    return nullptr;
}

bool IsElementObject(const QQObjectBase* object) {
    return object->className &&
           (strcmp(object->className, "Array") == 0 || strcmp(object->className, "Arguments") == 0);
}

} // namespace

// Reads a name made up of decimal digits as an element index, or returns -1. "12" goes 1, then 1 *
// 10 + 2 = 12; "-1", "1.5" and the empty name give -1. Leading zeros are accepted, so "007" is 7.
int64_t JS_DecimalIndex(const char* name) {
    if (!name || !*name) return -1;
    int64_t index = 0;
    for (const char* c = name; *c; ++c) {
        if (*c < '0' || *c > '9') return -1;
        index = index * 10 + (*c - '0');
        // Checked after each digit, so a long run of digits cannot overflow the 64-bit sum.
        // "2147483647" is the largest index accepted.
        if (index > INT32_MAX) return -1;
    }
    return index;
}

namespace {

// Deletion of an element of an Array or Arguments object: it becomes undefined, the count stays.
bool DeleteElement(QQObjectBase* object, int64_t index) {
    ScriptValue* store = object->FindSlotInMap(JS_SLOT_ELEMENTS);
    if (!store || ValueKind(store) != VALUE_OBJECT || !store->obj) return false;
    QQObjectBase* elements = store->obj;
    // The index came from JS_DecimalIndex and is not negative, so after this test it fits the
    // 32-bit cast below.
    if (index >= elements->slotCount) return false;
    ValueFree(elements->SlotCell(static_cast<int32_t>(index)));
    return true;
}

// Replaces a cell's content by a copy of the descriptor's value, owned by the object, with the attributes.
void StoreDescriptor(QQObjectBase* object, ScriptValue* cell, const ScriptValue* descriptor,
                     uint32_t attributes) {
    // The old content goes first, so the descriptor must not be the cell itself. The owner pushed
    // next has to be popped after the copy, or later copies would be made under this object.
    ValueRelease(cell);
    OwnerStack_Push(object);
    ValueCopy(cell, descriptor);
    OwnerStack_Pop();
    // Replaces the flags that came with the copy; the array-owner flag is never taken over from a
    // descriptor.
    cell->flags = attributes & ~VALUE_FLAG_ARRAY_OWNER;
}

bool Rejected(bool throwOnRefusal) {
    return throwOnRefusal;
}
// Raises nothing itself: the status tells the caller whether a refusal should become an exception.
int32_t Reject(bool throwOnRefusal) {
    return Rejected(throwOnRefusal) ? JS_DEFINE_THROW : JS_DEFINE_REFUSED;
}

// Reads a descriptor field along the chain; true when found (the value then needs releasing).
bool DescriptorField(QQObjectBase* object, const char* name, ScriptValue* value) {
    JS_GetProperty(object, value, name);
    // A field that is present with the value undefined counts as found, which lets a descriptor
    // say "get: undefined".
    return !IsUnset(value);
}

} // namespace

int32_t JS_PropertyId(QQObjectBase* object, const char* name, bool addWhenUnknown) {
    int32_t id =
        addWhenUnknown ? Variable_GetOrAddSlotOfName(object, name) : Variable_GetSlotOfName(object, name);
    // Ids 0 and 1 hold internal slots; a name that took one of them (no reservation made) is not a property.
    return id < INTERNAL_SLOT_COUNT ? -1 : id;
}

void JS_ReserveInternalSlotNames() {
    // Names of the package's own instance variables may hold ids 0 and 1 already; JS_PropertyId refuses them.
    static const char* const reserved[INTERNAL_SLOT_COUNT] = {"[[Slot0]]", "[[Slot1]]"};
    // A name is added only while the count of names equals the slot number. Starting from 0 names
    // both slots are reserved, from 1 just the second, and from 2 or more neither.
    for (int32_t slot = 0; slot < INTERNAL_SLOT_COUNT; ++slot)
        if (VariableInstanceNames.used == slot) Variable_FindOrAddInstanceName(reserved[slot]);
}

// Gives an object the ordinary behaviour. Callers that build a special kind overwrite the class
// name and prototype afterwards, as Number_Construct does.
void JS_StandardBuiltInObjectInit(QQObjectBase* object) {
    object->prototype = JS_ObjectPrototype;
    object->flags |= OBJECT_FLAG_EXTENSIBLE;
    object->className = "Object";
    object->getOwnPropertyHandler = JS_OrdinaryGetOwnProperty;
    object->deleteHandler = JS_OrdinaryDelete;
    object->defineOwnPropertyHandler = JS_OrdinaryDefineOwnProperty;
}

void JS_SetConstructorHolder(QQObjectBase* object, const ScriptValue* objectValue, uint32_t attributes) {
    ScriptValue holderValue;
    QQObjectBase* holder = JS_NewObject(&holderValue);
    // Without the enumerable attribute, so the constructor link can be changed or deleted but is
    // not listed.
    JS_DefineValue(holder, "constructor", objectValue, JS_PROPERTY_CONFIGURABLE | JS_PROPERTY_WRITABLE);
    // The plain assignment passes the holder's reference to the slot, so holderValue is not
    // released. The attributes come after it because the assignment copies the flags too.
    ScriptValue* slot = JS_InternalSlot(object, JS_SLOT_PROTOTYPE);
    *slot = holderValue;
    slot->flags = attributes;
}

// The returned pointer is a shortcut to value->obj; the reference itself is held by the value.
QQObjectBase* JS_NewObject(ScriptValue* value) {
    ValueSetNewObject(value);
    JS_StandardBuiltInObjectInit(value->obj);
    return value->obj;
}

// A pair is a bare object with no prototype or class, recognised by its objectKind alone. Both
// halves start as undefined, so a missing setter reads as absent in JS_CanPut.
QQObjectBase* JS_NewAccessorPair(ScriptValue* value) {
    ValueSetNewObject(value);
    QQObjectBase* pair = value->obj;
    pair->prototype = nullptr;
    pair->className = nullptr;
    pair->objectKind = OBJECT_KIND_ACCESSOR;
    ValueSetUndefined(JS_InternalSlot(pair, JS_SLOT_GETTER));
    ValueSetUndefined(JS_InternalSlot(pair, JS_SLOT_SETTER));
    return pair;
}

bool JS_IsAccessorPair(const ScriptValue* value) {
    return ValueKind(value) == VALUE_OBJECT && value->obj && value->obj->objectKind == OBJECT_KIND_ACCESSOR;
}

ScriptValue* JS_InternalSlot(QQObjectBase* object, int32_t slot) {
    return object->GetSlotRefFromMap(slot);
}

void JS_GetOwnProperty(QQObjectBase* object, ScriptValue* result, const char* name) {
    ValueSetUnset(result);
    if (JSGetOwnPropertyHandler handler = FindGetOwnPropertyHandler(object)) handler(object, result, name);
}

// Asks each object of the chain through its own handler and stops at the first that has the
// property, even if its value is undefined. The result stays unset when none has it.
void JS_GetProperty(QQObjectBase* object, ScriptValue* result, const char* name) {
    ValueSetUnset(result);
    for (QQObjectBase* holder = object; holder; holder = holder->prototype) {
        JS_GetOwnProperty(holder, result, name);
        if (!IsUnset(result)) return;
    }
}

void JS_GetPropertyValue(QQObjectBase* object, ScriptValue* result, const char* name) {
    JS_GetProperty(object, result, name);
    if (!JS_IsAccessorPair(result)) return;
    // The pair is set aside because result is cleared to receive the getter's value. The getter
    // runs on the object first asked, not on the prototype where the pair was found.
    const ScriptValue pair = *result;
    ValueSetUndefined(result);
    JS_CallGetter(object, result, &pair);
}

// Tells whether an assignment to the name may go ahead. An own property decides by itself, through
// its setter or its writable attribute. Otherwise an inherited read-only value forbids the
// assignment, and a name found nowhere needs an extensible object.
bool JS_CanPut(QQObjectBase* object, const char* name) {
    ScriptValue own;
    JS_GetOwnProperty(object, &own, name);
    bool answer;
    if (!IsAbsent(&own)) {
        answer = JS_IsAccessorPair(&own) ? !IsAbsent(JS_InternalSlot(own.obj, JS_SLOT_SETTER))
                                         : (own.flags & JS_PROPERTY_WRITABLE) != 0;
    } else if (!object->prototype) {
        answer = object->IsExtensible();
    } else {
        ScriptValue found;
        JS_GetProperty(object, &found, name);
        answer = IsAbsent(&found) || JS_IsAccessorPair(&found) ? object->IsExtensible()
                                                               : (found.flags & JS_PROPERTY_WRITABLE) != 0;
        ValueFree(&found);
    }
    ValueFree(&own);
    return answer;
}

int32_t JS_DefineOwnProperty(QQObjectBase* object, const char* name, ScriptValue* descriptor,
                             bool throwOnRefusal) {
    // The handler decides alone whether the definition is accepted, and its JS_DEFINE status is
    // returned unchanged.
    JSDefineOwnPropertyHandler handler = FindDefineHandler(object);
    if (!handler) handler = JS_OrdinaryDefineOwnProperty;
    return handler(object, name, descriptor, throwOnRefusal);
}

void JS_DeleteProperty(QQObjectBase* object, ScriptValue* result, const char* name, bool strict) {
    JSDeleteHandler handler = FindDeleteHandler(object);
    if (!handler) handler = JS_OrdinaryDelete;
    handler(object, result, name, strict);
}

void JS_OrdinaryGetOwnProperty(QQObjectBase* object, ScriptValue* result, const char* name) {
    ValueSetUnset(result);
    // Returning here also keeps the name from being added to the name table, which the lookup
    // below does for unknown names.
    if (!object->propertyMap) return;
    int32_t id = JS_PropertyId(object, name, true);
    if (id < 0) return;
    // A counted copy: the caller may keep it while the property changes.
    if (const ScriptValue* cell = object->FindSlotInMap(id)) ValueCopy(result, cell);
}

// Compares the descriptor with the existing property, refuses what the old attributes forbid and
// stores the rest. Refusals are gathered in status instead of returning early, because the copy in
// existing must be freed at the end.
int32_t JS_OrdinaryDefineOwnProperty(QQObjectBase* object, const char* name, ScriptValue* descriptor,
                                     bool throwOnRefusal) {
    ScriptValue existing;
    JS_GetOwnProperty(object, &existing, name);
    int32_t status = JS_DEFINE_DONE;
    const uint32_t wanted = descriptor->flags & JS_PROPERTY_ALL;
    const uint32_t had = existing.flags & JS_PROPERTY_ALL;
    const bool configurable = (had & JS_PROPERTY_CONFIGURABLE) != 0;
    if (IsAbsent(&existing)) {
        // A new property needs an extensible object; the descriptor's flags then become its
        // attributes as they are.
        if (!object->IsExtensible()) {
            status = Reject(throwOnRefusal);
        } else if (int32_t id = JS_PropertyId(object, name, true); id >= 0) {
            StoreDescriptor(object, object->SlotCell(id), descriptor, descriptor->flags);
        }
    } else if (IsUnset(descriptor) || (JS_SameValue(&existing, descriptor) && had == wanted)) {
        // nothing to change
    } else if (!configurable && ((wanted & JS_PROPERTY_CONFIGURABLE) ||
                                 ((wanted & JS_PROPERTY_ENUMERABLE) && !(had & JS_PROPERTY_ENUMERABLE)))) {
        // A property that is not configurable can become neither configurable nor enumerable
        // again.
        status = Reject(throwOnRefusal);
    } else {
        uint32_t attributes = descriptor->flags;
        const bool existingIsData = JS_IsDataDescriptor(&existing);
        const bool descriptorIsData = JS_IsDataDescriptor(descriptor);
        if (existingIsData != descriptorIsData) {
            if (!configurable) status = Reject(throwOnRefusal);
            // On a change between value and accessor, enumerable and configurable survive only if
            // the old property had them too. With configurable alone before and both wanted, the
            // result is configurable; the other bits come from the descriptor unchanged.
            attributes &= had | ~(JS_PROPERTY_ENUMERABLE | JS_PROPERTY_CONFIGURABLE);
        } else if (existingIsData && !configurable && !(had & JS_PROPERTY_WRITABLE) &&
                   ((wanted & JS_PROPERTY_WRITABLE) || !JS_SameValue(&existing, descriptor))) {
            // A value that is neither configurable nor writable is frozen: it can be given no
            // other value and cannot be made writable.
            status = Reject(throwOnRefusal);
        } else if (!existingIsData) {
            RuntimeError("these are both accessors i guess??");
            status = JS_DEFINE_REFUSED;
        }
        if (status == JS_DEFINE_DONE) {
            if (int32_t id = JS_PropertyId(object, name, false); id >= 0)
                StoreDescriptor(object, object->SlotCell(id), descriptor, attributes);
            else
                object->SetOwnedValue(name, descriptor, attributes);
        }
    }
    ValueFree(&existing);
    return status;
}

void JS_OrdinaryDelete(QQObjectBase* object, ScriptValue* result, const char* name, bool strict) {
    // Elements of Array and Arguments objects live in a separate store, so a decimal name goes
    // there and never reaches the property map.
    if (int64_t index = JS_DecimalIndex(name); index >= 0 && IsElementObject(object)) {
        ValueSetBool(result, DeleteElement(object, index));
        return;
    }
    const int32_t id = JS_PropertyId(object, name, false);
    ScriptValue* cell = id < 0 ? nullptr : object->FindSlotInMap(id);
    if (!cell || IsUnset(cell)) {
        // Deleting what does not exist succeeds.
        ValueSetBool(result, true);
    } else if (cell->flags & JS_PROPERTY_CONFIGURABLE) {
        // The cell stays in the map, marked unset. Lookups then treat the property as missing, and
        // a later definition can fill the same cell.
        ValueRelease(cell);
        ValueSetUnset(cell);
        ValueSetBool(result, true);
    } else {
        ValueSetBool(result, false);
        if (strict)
            JS_ThrowTypeError("Trying to delete a non-configurable variable in a strict mode script.");
    }
}

int32_t JS_DefineValue(QQObjectBase* object, const char* name, const ScriptValue* value,
                       uint32_t attributes) {
    // A shallow copy, so that the attributes can be set without touching the caller's value. It
    // holds no reference of its own and is not released; the ordinary definition stores a counted
    // copy.
    ScriptValue descriptor = *value;
    descriptor.flags = attributes;
    return JS_DefineOwnProperty(object, name, &descriptor, false);
}

// Builds a descriptor from a script object such as {value: 5, writable: true}, which gives the
// value 5 with the writable attribute. Returns 0 when done and 1 when the source is no object or
// its fields contradict each other.
int32_t JS_ToPropertyDescriptor(ScriptValue* descriptor, const ScriptValue* value) {
    if (ValueKind(value) != VALUE_OBJECT || !value->obj) return 1;
    QQObjectBase* source = value->obj;
    ValueSetUndefined(descriptor);
    bool hasData = false;
    QQObjectBase* pair = nullptr;
    ScriptValue field;
    if (DescriptorField(source, "value", &field)) {
        *descriptor = field; // the copy's reference passes to the descriptor
        // The flags that came along describe the field "value" on the source object, not the
        // property being described.
        descriptor->flags = 0;
        hasData = true;
    }
    static const struct {
        const char* name;
        uint32_t bit;
    } attributes[] = {{"enumerable", JS_PROPERTY_ENUMERABLE},
                      {"configurable", JS_PROPERTY_CONFIGURABLE},
                      {"writable", JS_PROPERTY_WRITABLE}};
    for (const auto& attribute : attributes) {
        if (!DescriptorField(source, attribute.name, &field)) continue;
        if (JS_ToBoolean(&field)) descriptor->flags |= attribute.bit;
        // The mere presence of "writable", even when false, marks a data descriptor and rules out
        // get and set below.
        if (attribute.bit == JS_PROPERTY_WRITABLE) hasData = true;
        ValueFree(&field);
    }
    static const struct {
        const char* name;
        int32_t slot;
    } halves[] = {{"get", JS_SLOT_GETTER}, {"set", JS_SLOT_SETTER}};
    for (const auto& half : halves) {
        if (!DescriptorField(source, half.name, &field)) continue;
        // A getter or setter must be callable or undefined, and cannot be combined with "value" or
        // "writable".
        if ((!JS_IsCallable(&field) && ValueKind(&field) != VALUE_UNDEFINED) || hasData) {
            ValueFree(&field);
            return 1;
        }
        if (!pair) {
            // Making the pair overwrites the descriptor, so the attributes read so far are saved
            // and put back. The second half reuses the same pair.
            const uint32_t gathered = descriptor->flags;
            ValueFree(descriptor);
            pair = JS_NewAccessorPair(descriptor);
            descriptor->flags = gathered;
        }
        ScriptValue* slot = JS_InternalSlot(pair, half.slot);
        // The field's reference moves into the slot, so the field is not freed on this path.
        ValueRelease(slot);
        *slot = field;
        // Functions inside a pair carry the kind VALUE_ACCESSOR; JS_FromPropertyDescriptor turns
        // it back into an object.
        if (ValueKind(&field) == VALUE_OBJECT) slot->kind = VALUE_ACCESSOR;
    }
    return 0;
}

// The reverse of JS_ToPropertyDescriptor: builds a new script object with get and set, or value
// and writable, and then enumerable and configurable. A missing property gives undefined.
void JS_FromPropertyDescriptor(ScriptValue* result, const ScriptValue* descriptor) {
    if (IsAbsent(descriptor)) {
        ValueSetUndefined(result);
        return;
    }
    QQObjectBase* object = JS_NewObject(result);
    ScriptValue field;
    if (JS_IsAccessorPair(descriptor)) {
        static const struct {
            const char* name;
            int32_t slot;
        } halves[] = {{"get", JS_SLOT_GETTER}, {"set", JS_SLOT_SETTER}};
        for (const auto& half : halves) {
            // Works on a copy, so changing the kind leaves the stored pair as it was.
            field = *JS_InternalSlot(descriptor->obj, half.slot);
            if (ValueKind(&field) == VALUE_ACCESSOR) field.kind = VALUE_OBJECT;
            JS_DefineValue(object, half.name, &field, JS_PROPERTY_ALL);
        }
    } else {
        JS_DefineValue(object, "value", descriptor, JS_PROPERTY_ALL);
        ValueSetBool(&field, descriptor->flags & JS_PROPERTY_WRITABLE);
        JS_DefineValue(object, "writable", &field, JS_PROPERTY_ALL);
    }
    ValueSetBool(&field, descriptor->flags & JS_PROPERTY_ENUMERABLE);
    JS_DefineValue(object, "enumerable", &field, JS_PROPERTY_ALL);
    ValueSetBool(&field, descriptor->flags & JS_PROPERTY_CONFIGURABLE);
    JS_DefineValue(object, "configurable", &field, JS_PROPERTY_ALL);
}

// The value undefined still counts as data; just an unset value and an accessor pair do not.
bool JS_IsDataDescriptor(const ScriptValue* descriptor) {
    return !IsUnset(descriptor) && !JS_IsAccessorPair(descriptor);
}

bool JS_SameValue(const ScriptValue* a, const ScriptValue* b) {
    const uint32_t kind = ValueKind(a);
    // Values of different kinds never match, so a real 1 and a 32-bit integer 1 differ, and so do
    // undefined and null.
    if (kind != ValueKind(b) || kind > VALUE_NULL) return false;
    switch (kind) {
    case VALUE_REAL:
    case VALUE_INT32:
    case VALUE_INT64:
        return a->real == b->real;
    case VALUE_STRING: {
        // A string without text compares as the empty string.
        const char* x = a->str && a->str->text ? a->str->text : "";
        const char* y = b->str && b->str->text ? b->str->text : "";
        return strcmp(x, y) == 0;
    }
    case VALUE_UNDEFINED:
    case VALUE_NULL:
        return true;
    case VALUE_OBJECT:
        // Objects match by identity: two with equal contents are different values.
        return a->obj == b->obj;
    default:
        return false;
    }
}
