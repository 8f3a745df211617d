/*
 * Implements the joining, stack, queue, slicing and searching methods of Array and installs them
 * on the prototype, together with sort and the callback methods defined elsewhere. The generic
 * methods read "length" once into a local, reach elements by decimal name through the small
 * property helpers, and write "length" last when they change it. concat, unshift, indexOf,
 * lastIndexOf and a one-argument push on an Array work on the element store instead, without
 * names. A false from AppendText or JoinElements means an exception is already pending, so the
 * caller returns without setting a result.
 */
#include "Javascript/JS_ArrayMethods.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include "Value/ArgReaders.h"
#include "Value/ScriptValue.h"
#include "Function/Function_Builtin.h"
#include "Javascript/JS_Array.h"
#include "Javascript/JS_ArraySort.h"
#include "Javascript/JS_Conversion.h"
#include "Javascript/JS_Exception.h"
#include "Javascript/JS_Function.h"
#include "Javascript/JS_Installer.h"
#include "Javascript/JS_Object.h"
#include "Javascript/JS_ObjectLibrary.h"
#include "Object/QQObjectBase.h"
#include "Platform/MemoryManager.h"

namespace {

// ---- the generic methods' steps, through properties ---------------------------------------------------

struct ElementName {
    // The largest index, 4294967295, takes ten digits and a terminator, so the buffer cannot
    // truncate. As a temporary in a call's arguments it lives until that call returns, so its text
    // must not be kept longer.
    explicit ElementName(uint32_t index) { snprintf(text, sizeof text, "%u", index); }
    char text[32];
};

using Held = JSHeldValue;

// Callers take the length once at their start, so a length that changes during the walk does not
// move the loop's bounds.
uint32_t LengthOf(QQObjectBase* object) {
    Held length;
    JS_GetPropertyValue(object, &length.value, "length");
    return ArgUInt32(&length.value, 0);
}

void ReadElement(QQObjectBase* object, uint32_t index, ScriptValue* value) {
    JS_GetPropertyValue(object, value, ElementName(index).text);
}

// Tests for presence, not for a value: an element holding undefined exists, a missing one comes
// back unset. Moving and copying depend on this difference to keep gaps as gaps.
bool ElementExists(QQObjectBase* object, uint32_t index) {
    Held found;
    JS_GetProperty(object, &found.value, ElementName(index).text);
    return ValueKind(&found.value) != VALUE_UNSET;
}

void WriteElement(QQObjectBase* object, uint32_t index, const ScriptValue* value) {
    JS_Put(object, value, ElementName(index).text, false);
}

void WriteLength(QQObjectBase* object, uint32_t length) {
    ScriptValue value;
    ValueSetReal(&value, length);
    JS_Put(object, &value, "length", false);
}

void RemoveElement(QQObjectBase* object, uint32_t index) {
    Held removed;
    JS_OrdinaryDelete(object, &removed.value, ElementName(index).text, true);
}

// Moves element `from` to `to`: written when it exists, else `to` is removed.
void MoveElement(QQObjectBase* object, uint32_t from, uint32_t to) {
    if (ElementExists(object, from)) {
        Held value;
        ReadElement(object, from, &value.value);
        WriteElement(object, to, &value.value);
    } else {
        RemoveElement(object, to);
    }
}

// An argument read as a 32-bit start or end, clamped to [0, length] (negative counts from the end).
uint32_t ClampedPosition(ScriptValue* args, int32_t index, uint32_t length) {
    // Widened to 64 bits so that adding a length above the int32 range cannot overflow. With
    // length 5, -2 gives 3, -9 gives 0 and 8 gives 5.
    const int64_t position = ArgInt32(args, index);
    if (position < 0) return uint32_t(std::max<int64_t>(int64_t(length) + position, 0));
    return uint32_t(std::min<int64_t>(position, length));
}

// The generic methods test this for null and raise a TypeError before they touch a property.
QQObjectBase* This(CInstance* self) {
    return JS_ThisObject(self);
}

// The text of a value; false after the TypeError with the text (unless the conversion threw on its own).
bool AppendText(std::string* text, const ScriptValue* value, const char* refusal) {
    Held converted;
    const int32_t status = JS_ToString(&converted.value, value);
    // A conversion that reports success but yields something other than a string is refused as
    // well.
    if (status != JS_CONVERT_DONE || ValueKind(&converted.value) != VALUE_STRING) {
        // An exception thrown by the conversion itself is left pending rather than replaced by
        // this one.
        if (status != JS_CONVERT_THROWN) JS_ThrowTypeError(refusal);
        return false;
    }
    // Added to what the string already holds, so the joining methods can build their result in
    // place. A string value without text counts as empty.
    if (converted.value.str && converted.value.str->text) *text += converted.value.str->text;
    return true;
}

// join's walk: undefined and null add nothing, a missing element drops the separator after it.
template <typename AppendElement>
bool JoinElements(QQObjectBase* object, const std::string& separator, std::string* text,
                  AppendElement append) {
    const uint32_t length = LengthOf(object);
    bool skip = false;
    for (uint32_t k = 0; k < length; ++k) {
        // The separator goes in before an element, so the previous round's skip decides about it.
        // With ",", the elements 1, missing, 3 give "1,3": the comma is added ahead of the missing
        // one and left out ahead of 3. With undefined in the middle the result is "1,,3".
        if (k > 0 && !skip) *text += separator;
        skip = false;
        Held element;
        ReadElement(object, k, &element.value);
        const uint32_t kind = ValueKind(&element.value);
        if (kind == VALUE_UNSET) {
            skip = true;
            continue;
        }
        if (kind == VALUE_UNDEFINED || kind == VALUE_NULL) continue;
        if (!append(element.value)) return false;
    }
    return true;
}

VEL_BUILTIN(ArrayProto_ToString) {
    QQObjectBase* object = This(self);
    if (!object) return JS_ThrowTypeError("NoMessage");
    Held join;
    // Looks join up on the object instead of calling ArrayProto_Join directly, so a join that a
    // script has replaced is the one that runs, and its answer becomes the result as it is.
    JS_GetPropertyValue(object, &join.value, "join");
    if (JS_IsCallable(&join.value)) {
        JS_Call(object, result, &join.value, 0, nullptr);
        return;
    }
    // Reached when join is not callable; an object without a class name is shown as "[object
    // Object]".
    const std::string text =
        std::string("[object ") + (object->className ? object->className : "Object") + "]";
    JS_ResultText(result, text.c_str());
}

VEL_BUILTIN(ArrayProto_Join) {
    QQObjectBase* object = This(self);
    if (!object) return JS_ThrowTypeError("NoMessage");
    std::string separator = ",";
    // Any argument replaces the comma, even an explicit undefined, which is converted to text like
    // other values.
    if (argc > 0) {
        separator.clear();
        if (!AppendText(&separator, &args[0], "Array.join : toString on seperator caused exception")) return;
    }
    std::string text;
    // The walk writes the separators and this callback the elements, so both must be given the
    // same string.
    const bool joined = JoinElements(object, separator, &text, [&](const ScriptValue& element) {
        return AppendText(&text, &element, "Array.join : toString on element caused exception");
    });
    if (joined) JS_ResultText(result, text.c_str());
}

VEL_BUILTIN(ArrayProto_ToLocaleString) {
    QQObjectBase* object = This(self);
    if (!object) return JS_ThrowTypeError("NoMessage");
    std::string text;
    const bool joined = JoinElements(object, ",", &text, [&](const ScriptValue& element) {
        Held wrapped;
        // The method lookup below needs an object, so a plain value such as a number is wrapped
        // first. The wrapper is also the object the method is called on.
        if (F_JS_ToObject(&wrapped.value, &element) != JS_CONVERT_DONE) {
            JS_ThrowTypeError("Array.toLocaleString : toString on element caused exception");
            return false;
        }
        Held method, answer;
        JS_GetPropertyValue(wrapped.value.obj, &method.value, "toLocaleString");
        // An element without a callable toLocaleString adds no text, but the separators around it
        // stay.
        if (!JS_IsCallable(&method.value)) return true;
        if (JS_Call(wrapped.value.obj, &answer.value, &method.value, 0, nullptr) == JS_STATUS_THROWN)
            return false;
        return AppendText(&text, &answer.value,
                          "Array.toLocaleString : toString on element caused exception");
    });
    if (joined) JS_ResultText(result, text.c_str());
}

// Fills a new Array from `this` and then from each argument in turn. The new Array sits in the
// result from the start, and elements are put straight into its store.
VEL_BUILTIN(ArrayProto_Concat) {
    QQObjectBase* joined = Array_New(result, 0);
    if (!joined) return;
    QQObjectBase* store = Array_ElementStore(joined);
    // The next free index, shared by all calls of add. With cells 1, hole, 3 in `this` and an
    // Array holding 4 as the argument, the values land at 0, 1 and 2.
    uint32_t count = 0;
    auto add = [&](const ScriptValue& item) {
        QQObjectBase* itemStore = ValueKind(&item) == VALUE_OBJECT && Array_IsArrayObject(item.obj)
                                      ? Array_ElementStore(item.obj)
                                      : nullptr;
        if (itemStore) {
            // Every cell up to the capacity; holes close up.
            for (int32_t i = 0; i < itemStore->slotCapacity; ++i)
                if (ValueKind(&itemStore->slots[i]) != VALUE_UNSET &&
                    !Array_SetElement(store, count++, &itemStore->slots[i]))
                    return false;
            return true;
        }
        // An item that is not an Array is stored as its text, so the number 5 goes in as "5".
        Held text;
        const int32_t status = JS_ToString(&text.value, &item);
        if (status != JS_CONVERT_DONE) {
            if (status != JS_CONVERT_THROWN)
                JS_ThrowTypeError("Array.concat : toString on element caused exception");
            return false;
        }
        return Array_SetElement(store, count++, &text.value);
    };
    ScriptValue thisValue;
    JS_ResultObject(&thisValue, This(self));
    if (!add(thisValue)) return;
    for (int32_t i = 0; i < argc; ++i)
        if (!add(args[i])) return;
}

VEL_BUILTIN(ArrayProto_Push) {
    QQObjectBase* object = This(self);
    if (!object) return JS_ThrowTypeError("NoMessage");
    // One argument on a real Array is appended straight to the store, without building a name or
    // going through "length". Other calls take the property route below.
    if (argc == 1 && Array_IsArrayObject(object)) {
        QQObjectBase* store = Array_ElementStore(object);
        if (Array_SetElement(store, uint32_t(store->slotCount), &args[0]))
            ValueSetReal(result, store->slotCount);
        return;
    }
    // With length 3 and two arguments, elements 3 and 4 are written, then length 5 is stored and
    // returned. Without arguments the length just read is written back and returned.
    uint32_t length = LengthOf(object);
    for (int32_t i = 0; i < argc; ++i)
        WriteElement(object, length++, &args[i]);
    WriteLength(object, length);
    ValueSetReal(result, length);
}

VEL_BUILTIN(ArrayProto_Pop) {
    QQObjectBase* object = This(self);
    if (!object) return JS_ThrowTypeError("NoMessage");
    // Set first so that an empty object answers undefined; in that case neither its elements nor
    // its length are touched.
    ValueSetUndefined(result);
    const uint32_t length = LengthOf(object);
    if (length == 0) return;
    // The element must be read before it is removed, or there would be nothing left to return.
    ReadElement(object, length - 1, result);
    RemoveElement(object, length - 1);
    WriteLength(object, length - 1);
}

VEL_BUILTIN(ArrayProto_Shift) {
    QQObjectBase* object = This(self);
    if (!object) return JS_ThrowTypeError("NoMessage");
    ValueSetUndefined(result);
    const uint32_t length = LengthOf(object);
    // Unlike pop, shift writes the length even when there is no element to take.
    if (length == 0) return WriteLength(object, 0);
    ReadElement(object, 0, result);
    // Runs upward so that each element is read before its place is overwritten. With a, missing,
    // c, element 0 is removed, c moves to 1, and the stale copy at 2 is removed after the loop.
    for (uint32_t k = 1; k < length; ++k)
        MoveElement(object, k, k - 1);
    RemoveElement(object, length - 1);
    WriteLength(object, length - 1);
}

VEL_BUILTIN(ArrayProto_Unshift) {
    QQObjectBase* store = Array_ThisElementStore(self);
    if (!store) return;
    const uint32_t count = uint32_t(store->slotCount), added = uint32_t(std::max(argc, 0));
    // Summed in 64 bits so that the limit is tested on the true total and not on a wrapped one.
    const uint64_t length = uint64_t(count) + added;
    if (length > ARRAY_MAX_CAPACITY) return JS_ThrowRangeError("NoMessage");
    // Without arguments this is the whole job: the current count is returned and the cells stay as
    // they are.
    ValueSetReal(result, double(length));
    if (added == 0) return;
    // Exactly the new length; the cells move up unchanged and the arguments take the front.
    auto* cells = static_cast<ScriptValue*>(VEL_ALLOC_ITEMS(int64_t(length), sizeof(ScriptValue)));
    // Moves the values bit for bit, so ownership passes to the new block and the old one is
    // released without freeing its values. With three cells and two arguments the old cells land
    // at 2 to 4 and the arguments at 0 and 1.
    if (count > 0) memcpy(cells + added, store->slots, count * sizeof(ScriptValue));
    MemoryManager_Free(store->slots);
    store->slots = cells;
    // Pointer, capacity and count must change together, since other code finds and bounds the
    // cells through them.
    store->slotCapacity = store->slotCount = int32_t(length);
    // Attributes 6 as every element write gives: an argument's own flags would leave it read-only.
    OwnerStack_Push(store);
    for (uint32_t i = 0; i < added; ++i) {
        ValueCopy(&cells[i], &args[i]);
        ValueSetAttributes(&cells[i], JS_PROPERTY_HIDDEN_WRITABLE);
    }
    OwnerStack_Pop();
}

VEL_BUILTIN(ArrayProto_Reverse) {
    QQObjectBase* object = This(self);
    if (!object) return JS_ThrowTypeError("NoMessage");
    const uint32_t length = LengthOf(object);
    // Swaps pairs from the outside in. With length 5 the pairs are 0 and 4, then 1 and 3; the
    // middle element stays where it is.
    for (uint32_t lower = 0; lower < length / 2; ++lower) {
        const uint32_t upper = length - 1 - lower;
        const bool lowerExists = ElementExists(object, lower), upperExists = ElementExists(object, upper);
        // Both values are taken before either side is written, because the first write destroys
        // the lower one.
        Held lowerValue, upperValue;
        ReadElement(object, lower, &lowerValue.value);
        ReadElement(object, upper, &upperValue.value);
        // A gap changes sides too: when just one of the two exists, it is written to the other
        // side and its old place is removed. When both are missing nothing happens.
        if (upperExists)
            WriteElement(object, lower, &upperValue.value);
        else if (lowerExists)
            RemoveElement(object, lower);
        if (lowerExists)
            WriteElement(object, upper, &lowerValue.value);
        else if (upperExists)
            RemoveElement(object, upper);
    }
    JS_ResultObject(result, object);
}

// Stores element `from` of the object (when it exists) in the new Array under the name `to`.
void CopyInto(QQObjectBase* object, uint32_t from, QQObjectBase* made, uint32_t to) {
    // Nothing is defined for a missing element, so a gap inside the copied range stays a gap in
    // the new Array.
    if (!ElementExists(object, from)) return;
    Held value;
    ReadElement(object, from, &value.value);
    Array_DefineOwnProperty(made, ElementName(to).text, &value.value, false);
}

VEL_BUILTIN(ArrayProto_Slice) {
    QQObjectBase* object = This(self);
    if (!object) return JS_ThrowTypeError("NoMessage");
    QQObjectBase* made = Array_New(result, 0);
    if (!made) return;
    const uint32_t length = LengthOf(object);
    // Both ends are clamped to the length. With length 5, a start of 1 and an end of -1 become 1
    // and 4, and elements 1 to 3 are copied to 0 to 2. A start at or past the end copies nothing.
    const uint32_t start = argc > 0 ? ClampedPosition(args, 0, length) : 0;
    const uint32_t end = argc > 1 ? ClampedPosition(args, 1, length) : length;
    for (uint32_t k = start, j = 0; k < end; ++k, ++j)
        CopyInto(object, k, made, j);
}

VEL_BUILTIN(ArrayProto_Splice) {
    QQObjectBase* object = This(self);
    if (!object) return JS_ThrowTypeError("NoMessage");
    QQObjectBase* removed = Array_New(result, 0);
    if (!removed) return;
    const uint32_t length = LengthOf(object);
    // A missing start or count reads as 0.
    const uint32_t start = argc > 0 ? ClampedPosition(args, 0, length) : 0;
    const int32_t asked = argc > 1 ? ArgInt32(args, 1) : 0;
    // The start never exceeds the length, so the subtraction cannot wrap. A negative count deletes
    // nothing, and a large one stops at the end.
    const uint32_t deleted = std::min<uint32_t>(uint32_t(std::max(asked, 0)), length - start);
    // The deleted elements are copied out first, because the moves and writes below overwrite
    // their places.
    for (uint32_t j = 0; j < deleted; ++j)
        CopyInto(object, start + j, removed, j);
    // The arguments after start and count are the ones to insert.
    const uint32_t items = uint32_t(std::max(argc - 2, 0));
    if (items < deleted) {
        // Closing the gap runs upward. With length 5, start 1, two deleted and one inserted, 3
        // moves to 2 and 4 to 3; then the leftover element 4 is removed and the new one goes to 1.
        for (uint32_t k = start; k < length - deleted; ++k)
            MoveElement(object, k + deleted, k + items);
        for (uint32_t k = length; k > length - deleted + items; --k)
            RemoveElement(object, k - 1);
    } else if (items > deleted) {
        // Opening a gap runs downward so that no element is overwritten before it has moved. With
        // length 5, start 1, one deleted and three inserted, 4 moves to 6, 3 to 5 and 2 to 4,
        // which frees 1 to 3.
        for (uint32_t k = length - deleted; k > start; --k)
            MoveElement(object, k - 1 + deleted, k - 1 + items);
    }
    for (uint32_t i = 0; i < items; ++i)
        WriteElement(object, start + i, &args[i + 2]);
    WriteLength(object, length - deleted + items);
}

VEL_BUILTIN(ArrayProto_IndexOf) {
    // Set before the checks, so each early return already answers "not found".
    ValueSetReal(result, -1);
    QQObjectBase* store = Array_ThisElementStore(self);
    if (!store || store->slotCount == 0) return;
    const ScriptValue* sought = JS_Argument(argc, args, 0);
    const uint32_t start = argc >= 2 ? uint32_t(ArgInt32(args, 1)) : 0;
    // Compares cells strictly, without converting, so the text "1" does not match the number 1.
    for (uint32_t k = start; k < uint32_t(store->slotCount); ++k)
        if (JS_StrictEquals(&store->slots[k], sought)) return ValueSetReal(result, k);
}

VEL_BUILTIN(ArrayProto_LastIndexOf) {
    ValueSetReal(result, -1);
    QQObjectBase* store = Array_ThisElementStore(self);
    if (!store || store->slotCount == 0) return;
    const ScriptValue* sought = JS_Argument(argc, args, 0);
    const int64_t last = store->slotCount - 1;
    // A start past the last cell is pulled back to it: with five cells, 9 becomes 4. The index is
    // signed so that the countdown can pass 0 and end.
    const int64_t start = argc >= 2 ? std::min<int64_t>(ArgInt32(args, 1), last) : last;
    for (int64_t k = start; k >= 0; --k)
        if (JS_StrictEquals(&store->slots[k], sought)) return ValueSetReal(result, double(k));
}

} // namespace

// Rows are added in table order. A row's length is only handed to JS_AddMethod; the routines check
// the actual argument count themselves.
void Array_AddMethods(QQObjectBase* prototype) {
    const struct {
        const char* name;
        BuiltinFunctionCode routine;
        int32_t length;
    } methods[] = {
        {"toString", ArrayProto_ToString, 0},
        {"toLocaleString", ArrayProto_ToLocaleString, 0},
        {"concat", ArrayProto_Concat, 1},
        {"join", ArrayProto_Join, 0},
        {"pop", ArrayProto_Pop, 0},
        {"push", ArrayProto_Push, 1},
        {"reverse", ArrayProto_Reverse, 0},
        {"shift", ArrayProto_Shift, 0},
        {"slice", ArrayProto_Slice, 2},
        {"sort", ArrayProto_Sort, 1},
        {"splice", ArrayProto_Splice, 2},
        {"unshift", ArrayProto_Unshift, 1},
        {"indexOf", ArrayProto_IndexOf, 1},
        {"lastIndexOf", ArrayProto_LastIndexOf, 1},
        {"every", ArrayProto_Every, 1},
        {"some", ArrayProto_Some, 1},
        {"forEach", ArrayProto_ForEach, 1},
        {"map", ArrayProto_Map, 1},
        {"filter", ArrayProto_Filter, 1},
        {"reduce", ArrayProto_Reduce, 1},
        {"reduceRight", ArrayProto_ReduceRight, 1},
    };
    for (const auto& method : methods)
        JS_AddMethod(prototype, method.name, method.routine, method.length, JS_PROPERTY_HIDDEN_WRITABLE);
}
