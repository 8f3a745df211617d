/*
 * Lists the property names of an object one at a time, and on request those of its prototypes, for
 * the Object statics and for script for-in loops. An iterator goes through the entries of the
 * property map, then the numbered elements of the element store, and then stops. Advance takes one
 * raw step, NextOwn filters it, and JS_PropertyIterator_Next goes on to a nested iterator for the
 * prototype when the own names run out. For scripts, JS_ForInIterator creates the iterator,
 * F_JS_ForInIteratorGetNext draws names from it, and F_JS_ForInIteratorDelete has to end it,
 * because the script value holds a plain owning pointer.
 */
#include "Javascript/JS_PropertyIterator.h"

#include <cstdio>
#include <cstring>
#include "Code/Code_Variable.h"
#include "Value/RuntimeError.h"
#include "Value/ScriptValue.h"
#include "Javascript/JS_Conversion.h"
#include "Javascript/JS_Exception.h"
#include "Javascript/JS_Object.h"
#include "Object/QQObjectBase.h"

namespace {

constexpr int32_t PHASE_NAMED = 0;
constexpr int32_t PHASE_ELEMENTS = 1;
constexpr int32_t PHASE_DONE = 2;
// Ids 0 and 1 are the internal slots, so the first id a property name can have is 2.
constexpr int32_t INTERNAL_SLOTS = 2;

QQObjectBase* ElementStore(const QQObjectBase* object) {
    const ScriptValue* store = object->FindSlotInMap(JS_SLOT_ELEMENTS);
    return store && ValueKind(store) == VALUE_OBJECT ? store->obj : nullptr;
}

// An index within the slot array is read there, any other from the store's map. The result may be
// null for a missing element, which Advance leaves as an unset value and NextOwn skips.
const ScriptValue* ElementAt(QQObjectBase* store, int32_t index) {
    if (store->slots && index < store->slotCapacity) return &store->slots[index];
    return store->FindSlotInMap(index);
}

int32_t AfterNamed(const QQObjectBase* object) {
    const QQObjectBase* store = ElementStore(object);
    return store && store->slotCount > 0 ? PHASE_ELEMENTS : PHASE_DONE;
}

// One raw step: the next name (a string value, or left unset) and a bitwise copy of its value.
void Advance(JS_PropertyIterator* iterator, ScriptValue* name, ScriptValue* value) {
    // Both start unset so that a step yielding nothing, such as one that meets an internal slot,
    // can be recognised by NextOwn.
    ValueSetUnset(name);
    ValueSetUnset(value);
    QQObjectBase* object = iterator->object;
    if (iterator->phase == PHASE_NAMED) {
        int32_t id = -1;
        void** cell =
            object->propertyMap ? CHashMap_GetNthLive(object->propertyMap, iterator->position, &id) : nullptr;
        iterator->position++;
        if (!cell) {
            iterator->phase = AfterNamed(object);
            iterator->position = 0;
            return;
        }
        // The internal slots share the map but are never listed.
        if (id >= INTERNAL_SLOTS)
            if (const char* text = Variable_NameOfSlot(object, id)) {
                ValueMakeString(name, text);
                *value = *static_cast<const ScriptValue*>(*cell);
            }
        // The phase changes as soon as the last entry has been read, so a single step can deliver
        // a name and switch phase.
        if (iterator->position >= object->propertyMap->count) {
            iterator->phase = AfterNamed(object);
            iterator->position = 0;
        }
    } else if (iterator->phase == PHASE_ELEMENTS) {
        // The store and its count are read again on each step, since a loop body may change the
        // elements between two steps.
        QQObjectBase* store = ElementStore(object);
        if (!store || iterator->position >= store->slotCount) {
            iterator->phase = PHASE_DONE;
            return;
        }
        // Sixteen bytes hold any int32 in decimal, at most eleven characters and the terminator.
        char text[16];
        snprintf(text, sizeof text, "%d", iterator->position);
        ValueMakeString(name, text);
        if (const ScriptValue* element = ElementAt(store, iterator->position)) *value = *element;
        if (++iterator->position >= store->slotCount) iterator->phase = PHASE_DONE;
    }
}

// "[[PrimitiveValue]]" counts as internal, while the two characters "[[" alone are an ordinary
// name.
bool IsInternalName(const char* text) {
    return strlen(text) >= 3 && text[0] == '[' && text[1] == '[';
}

// A name met on a prototype is listed only when the object the listing started from sees the same value.
bool SameFromStart(const JS_PropertyIterator* iterator, const char* name) {
    ScriptValue fromStart, fromHere;
    JS_GetProperty(iterator->startingObject, &fromStart, name);
    JS_GetProperty(iterator->object, &fromHere, name);
    // Compares the kind and the raw 64-bit payload: with x = 1 on the starting object and x = 2 on
    // its prototype, the prototype's x is not listed.
    const bool same = ValueKind(&fromStart) == ValueKind(&fromHere) && fromStart.i64 == fromHere.i64;
    if (ValueKind(&fromStart) != VALUE_UNSET) ValueFree(&fromStart);
    if (ValueKind(&fromHere) != VALUE_UNSET) ValueFree(&fromHere);
    return same;
}

bool NextOwn(JS_PropertyIterator* iterator, ScriptValue* result) {
    while (iterator->phase != PHASE_DONE) {
        ScriptValue name, value;
        Advance(iterator, &name, &value);
        if (ValueKind(&name) != VALUE_STRING) continue;
        const char* text = name.str && name.str->text ? name.str->text : "";
        // Mask 0 turns the attribute test off. With mask 1, flags 6 give 6 & 1 = 0 and the name is
        // skipped, while flags 7 pass. The comparison with the starting object applies only to
        // iterators made for a prototype.
        const bool skipped = (!iterator->showInternal && IsInternalName(text)) ||
                             ValueKind(&value) == VALUE_UNSET ||
                             ((iterator->mask & 1) && !(value.flags & iterator->mask)) ||
                             (iterator->startingObject && !SameFromStart(iterator, text));
        if (!skipped) {
            *result = name;
            return true;
        }
        // Only the name is owned here. The value is a bitwise copy whose reference still belongs
        // to the property, so it must not be freed.
        ValueFree(&name);
    }
    return false;
}

} // namespace

// Each iterator owns the next one along the chain, so deleting the first deletes them all.
JS_PropertyIterator::~JS_PropertyIterator() {
    delete prototypeIterator;
}

void JS_PropertyIterator_Init(JS_PropertyIterator* iterator, QQObjectBase* object, uint32_t mask) {
    // Allows an iterator to be set up again, which requires this pointer to be null or owned on
    // entry.
    delete iterator->prototypeIterator;
    iterator->prototypeIterator = nullptr;
    iterator->startingObject = nullptr;
    iterator->walkPrototypes = false;
    iterator->showInternal = false;
    iterator->position = 0;
    iterator->object = object;
    iterator->mask = mask;
    // Without a property map there are no elements either, since the element store itself sits in
    // a slot of that map.
    iterator->phase = object && object->propertyMap ? PHASE_NAMED : PHASE_DONE;
}

void JS_PropertyIterator_InitEnumerable(JS_PropertyIterator* iterator, QQObjectBase* object) {
    JS_PropertyIterator_Init(iterator, object, 1);
}

bool JS_PropertyIterator_Next(JS_PropertyIterator* iterator, ScriptValue* name) {
    ValueSetUndefined(name);
    if (NextOwn(iterator, name)) return true;
    if (!iterator->walkPrototypes) return false;
    if (!iterator->prototypeIterator) {
        if (!iterator->object || !iterator->object->prototype) return false;
        auto* next = new JS_PropertyIterator;
        JS_PropertyIterator_Init(next, iterator->object->prototype, iterator->mask);
        // This and the fields below must be set after the Init call, which resets them.
        next->walkPrototypes = true;
        next->showInternal = iterator->showInternal;
        // The object where the listing began is passed down unchanged: for a chain a, b, c, the
        // iterators for b and c both compare with a.
        next->startingObject = iterator->startingObject ? iterator->startingObject : iterator->object;
        iterator->prototypeIterator = next;
    }
    if (JS_PropertyIterator_Next(iterator->prototypeIterator, name)) return true;
    delete iterator->prototypeIterator;
    iterator->prototypeIterator = nullptr;
    return false;
}

void JS_ForInIterator(ScriptValue* result, CInstance*, CInstance*, int32_t argc, ScriptValue* args) {
    const uint32_t kind = argc > 0 ? ValueKind(&args[0]) : VALUE_UNSET;
    ValueSetUndefined(result);
    // Nothing to loop over leaves undefined instead of an iterator, a value that
    // F_JS_ForInIteratorDelete accepts.
    if (kind == VALUE_UNDEFINED || kind == VALUE_NULL || kind == VALUE_UNSET) return;
    ScriptValue object;
    ValueSetUndefined(&object);
    if (F_JS_ToObject(&object, &args[0]) != JS_CONVERT_DONE || !object.obj) {
        JS_ThrowTypeError("Cannot convert argument of for-in loop to an object");
        return;
    }
    auto* iterator = new JS_PropertyIterator;
    JS_PropertyIterator_InitEnumerable(iterator, object.obj);
    iterator->walkPrototypes = true;
    // Ownership of the iterator passes to the script value here.
    result->ptr = iterator;
    result->flags = 0;
    result->kind = VALUE_ITERATOR;
}

namespace {
const char* const StackImbalance =
    "For-in loop stack inbalance - expecting the iterator to be on top of the stack at this point";
}

void F_JS_ForInIteratorGetNext(ScriptValue* result, CInstance*, CInstance*, int32_t argc, ScriptValue* args) {
    if (argc < 1 || ValueKind(&args[0]) != VALUE_ITERATOR || !args[0].ptr) {
        RuntimeError("%s", StackImbalance);
        return;
    }
    // The result still holds the previous name, and JS_PropertyIterator_Next overwrites it without
    // releasing, so it is released first.
    ValueRelease(result);
    if (!JS_PropertyIterator_Next(static_cast<JS_PropertyIterator*>(args[0].ptr), result))
        ValueSetUndefined(result);
}

void F_JS_ForInIteratorDelete(ScriptValue*, CInstance*, CInstance*, int32_t argc, ScriptValue* args) {
    if (argc < 1) return;
    ScriptValue* iterator = &args[0];
    if (ValueKind(iterator) == VALUE_UNDEFINED) return;
    if (ValueKind(iterator) != VALUE_ITERATOR) {
        RuntimeError("%s", StackImbalance);
        return;
    }
    delete static_cast<JS_PropertyIterator*>(iterator->ptr);
    // Leaves undefined in place of the dead pointer, so deleting the same value again returns
    // early and does not free it twice.
    ValueSetUndefined(iterator);
}
