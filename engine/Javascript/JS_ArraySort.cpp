/*
 * Sorts an Array's cells in place and runs the methods that call a script function for the
 * elements. sort picks a comparator, the text one or the script one, and hands it to a quicksort
 * that swaps whole cells. The other methods are thin wrappers around two shared loops, Iterate and
 * Reduce. Script code may change the Array during a call, so the loops fetch a fresh copy of each
 * cell through CellNow and keep it for the length of the call. Values here are mostly plain
 * ScriptValues without a destructor, so the exits free what they own by hand.
 */
#include "Javascript/JS_ArraySort.h"

#include <cstdio>
#include <cstring>
#include <string>
#include "Value/ScriptValue.h"
#include "Function/Function_Builtin.h"
#include "Javascript/JS_Array.h"
#include "Javascript/JS_Conversion.h"
#include "Javascript/JS_Exception.h"
#include "Javascript/JS_Function.h"
#include "Javascript/JS_Installer.h"
#include "Object/QQObjectBase.h"

namespace {

// Comparator codes beyond the order: a value or function that could not be used, an exception pending.
constexpr int32_t COMPARE_REFUSED = -5;
constexpr int32_t COMPARE_THROWN = -4;

// Turns the status of a conversion or call into a comparator code; 0 lets the comparison go on.
int32_t Array_CompareStatus(int32_t status) {
    return status == JS_CONVERT_REFUSED ? COMPARE_REFUSED : status == JS_CONVERT_THROWN ? COMPARE_THROWN : 0;
}

// A hole is an unset cell, which is not the same as a cell holding undefined.
bool IsHole(const ScriptValue& cell) {
    return ValueKind(&cell) == VALUE_UNSET;
}

// Holes, then undefined values, go last.
bool LastGroup(const ScriptValue& value, bool* hole) {
    *hole = IsHole(value);
    return *hole || ValueKind(&value) == VALUE_UNDEFINED;
}

// Orders a pair by group alone when either value belongs at the end, and reports that through
// `decided`; otherwise the returned 0 means nothing. A hole against undefined gives 1, undefined
// against 3 gives 1, and 3 against undefined gives -1.
int32_t GroupOrder(const ScriptValue& a, const ScriptValue& b, bool* decided) {
    bool holeA, holeB;
    const bool lastA = LastGroup(a, &holeA), lastB = LastGroup(b, &holeB);
    *decided = lastA || lastB;
    if (holeA != holeB) return holeA ? 1 : -1;
    // Two values of the same last group also give 1. The quicksort only acts on negative codes, so
    // this works like a tie.
    if (lastA) return 1;
    return lastB ? -1 : 0;
}

// The text a value sorts by; numbers and strings are read without making a new string value.
struct SortText {
    // Starts as undefined so that the destructor finds a valid value even when Read never converts
    // anything.
    SortText() { ValueSetUndefined(&converted); }
    ~SortText() {
        if (ValueKind(&converted) != VALUE_UNSET) ValueFree(&converted);
    }
    // A copy would free the same converted value twice, and its text could still point into the
    // number buffer of the source.
    SortText(const SortText&) = delete;
    SortText& operator=(const SortText&) = delete;
    // A conversion status (0 done).
    int32_t Read(const ScriptValue* value) {
        // The text points into this object's buffer, the caller's string or the converted string,
        // so it is valid only while both this object and the value read are alive.
        if (ValueKind(value) == VALUE_REAL) {
            JS_NumberToText(value->real, number);
            text = number;
            return JS_CONVERT_DONE;
        }
        const ScriptValue* source = value;
        if (ValueKind(value) != VALUE_STRING) {
            const int32_t status = JS_ToString(&converted, value);
            if (status != JS_CONVERT_DONE) return status;
            source = &converted;
        }
        text = source->str && source->str->text ? source->str->text : "";
        return JS_CONVERT_DONE;
    }
    char number[JS_NUMBER_TEXT_SIZE];
    ScriptValue converted;
    const char* text = "";
};

// Orders by text, not by number: 10 comes before 9 because "10" is less than "9". The context is
// unused and is there to match the Comparator signature.
int32_t Array_DefaultCompare(const ScriptValue*, const ScriptValue* a, const ScriptValue* b) {
    bool decided;
    const int32_t order = GroupOrder(*a, *b, &decided);
    if (decided) return order;
    SortText textA, textB;
    int32_t code = Array_CompareStatus(textA.Read(a));
    if (code == 0) code = Array_CompareStatus(textB.Read(b));
    if (code != 0) return code;
    const int compared = strcmp(textA.text, textB.text);
    // Reduced to -1, 0 or 1 because strcmp may return any negative number, which could otherwise
    // be mistaken for one of the error codes.
    return compared < 0 ? -1 : compared > 0 ? 1 : 0;
}

int32_t Array_UserCompare(const ScriptValue* function, const ScriptValue* a, const ScriptValue* b) {
    CScriptRef* compare = JS_FunctionOf(function);
    // The function is resolved anew for each comparison; failing that, the sort ends with a
    // TypeError.
    if (!compare) return COMPARE_REFUSED;
    bool decided;
    const int32_t order = GroupOrder(*a, *b, &decided);
    // Only holes are placed without asking the script function; undefined values are passed to it
    // like others.
    if (decided && (IsHole(*a) || IsHole(*b))) return order;
    ScriptValue pair[2], answer, number;
    // The arguments are copies because a and b point into the store, which the called function may
    // change.
    ValueCopy(&pair[0], a);
    ValueCopy(&pair[1], b);
    ValueSetUndefined(&answer);
    ValueSetUndefined(&number);
    int32_t code = Array_CompareStatus(JS_CallFunction(nullptr, &answer, compare, 2, pair));
    if (code == 0) code = Array_CompareStatus(JS_ToNumber(&number, &answer));
    if (code == 0 && ValueKind(&number) == VALUE_REAL) {
        const double truncated = number.real;
        // Rounds toward zero, so 0.5 and -0.3 count as equal and -2.7 becomes -1. NaN fails both
        // tests and also counts as equal. The result cannot collide with the error codes.
        code = truncated <= -1 ? -1 : truncated >= 1 ? 1 : 0;
    }
    ValueFree(&pair[0]);
    ValueFree(&pair[1]);
    ValueFree(&answer);
    return code;
}

using Comparator = int32_t (*)(const ScriptValue* context, const ScriptValue* a, const ScriptValue* b);

// Exchanges whole cells bit for bit, flags included. Each value keeps exactly one owner, so
// nothing is copied or freed.
void SwapCells(ScriptValue* cells, int32_t i, int32_t j) {
    const ScriptValue held = cells[i];
    cells[i] = cells[j];
    cells[j] = held;
}

// Sorts left to right inclusive and returns 0 or the error code that stopped it. For 3, 1, 2 the
// pivot 1 goes first and stays there; the loop goes on with 3, 2, where 2 is less than the pivot
// 3, and the final swap gives 1, 2, 3.
int32_t Array_QuickSort(QQObjectBase* store, int32_t left, int32_t right, const ScriptValue* context,
                        Comparator compare) {
    while (left < right) {
        // A comparison function may have changed the Array: the cells are found anew each pass.
        if (right >= store->slotCapacity) return 0;
        // The middle cell becomes the pivot and waits at `left`, so input that is already sorted
        // splits evenly.
        SwapCells(store->slots, left, left + (right - left) / 2);
        // Cells from left + 1 to `last` are less than the pivot; those after `last` and before i
        // are not.
        int32_t last = left;
        for (int32_t i = left + 1; i <= right; ++i) {
            // Tested again because the previous comparison may have run script code that shrank
            // the store. Sorting then stops without reporting an error.
            if (right >= store->slotCapacity) return 0;
            const int32_t code = compare(context, &store->slots[i], &store->slots[left]);
            // Must come before the test for a negative code, since the error codes are negative
            // too.
            if (code == COMPARE_THROWN || code == COMPARE_REFUSED) return code;
            if (code < 0) SwapCells(store->slots, ++last, i);
        }
        // Puts the pivot between the two sides. That is its final place, so neither side includes
        // it again.
        SwapCells(store->slots, left, last);
        // The smaller side recursively, the larger one in this loop: the depth stays logarithmic.
        if (last - left < right - last) {
            if (const int32_t code = Array_QuickSort(store, left, last - 1, context, compare)) return code;
            left = last + 1;
        } else {
            if (const int32_t code = Array_QuickSort(store, last + 1, right, context, compare)) return code;
            right = last - 1;
        }
    }
    return 0;
}

// A copy of cell k as it is now (a hole, also when the Array has shrunk below k, stays unset).
ScriptValue CellNow(CInstance* self, uint32_t k) {
    // The store is looked up from `this` on each call instead of being kept, and the caller must
    // free the copy it gets.
    QQObjectBase* store = Array_ElementStore(JS_ThisObject(self));
    ScriptValue copy;
    copy.i64 = 0;
    copy.flags = 0;
    copy.kind = VALUE_UNSET;
    if (store && k < uint32_t(store->slotCapacity)) ValueCopy(&copy, &store->slots[k]);
    return copy;
}

enum class Visit { Each, Every, Some, Map, Filter };

// The name appears only in error texts; `visit` selects the behaviour.
struct IterationMethod {
    const char* name;
    Visit visit;
};

// The frame of every, some, forEach, map and filter.
void Iterate(ScriptValue* result, CInstance* self, int32_t argc, ScriptValue* args,
             const IterationMethod& method) {
    // Sets the answer for leaving early, before anything can fail. every starts as false and some
    // as true, and the opposite is stored only after the whole walk. With no elements every
    // therefore answers true and some false.
    switch (method.visit) {
    case Visit::Every:
        JS_ResultBool(result, false);
        break;
    case Visit::Some:
        JS_ResultBool(result, true);
        break;
    case Visit::Map:
    case Visit::Filter:
        Array_New(result, 0);
        break;
    case Visit::Each:
        ValueSetUndefined(result);
        break;
    }
    QQObjectBase* store = Array_ThisElementStore(self);
    if (!store) return;
    // Fixed before the first call, so elements a callback appends are not visited.
    const uint32_t count = uint32_t(store->slotCount);
    const std::string callError =
        std::string("Could not call comparison function from Array.prototype.") + method.name;
    const std::string typeError =
        std::string("Type error occurred in function called by Array.prototype.") + method.name;
    if (argc < 1 || !JS_IsCallable(&args[0])) return JS_ThrowTypeError(callError.c_str());
    // An optional second argument is the object the callback is called on.
    QQObjectBase* receiver = argc >= 2 ? JS_ArgumentObject(argc, args, 1) : nullptr;
    // map and filter fill the Array already placed in the result; the other methods have none.
    QQObjectBase* made = method.visit == Visit::Map || method.visit == Visit::Filter ? result->obj : nullptr;
    for (uint32_t k = 0; k < count; ++k) {
        ScriptValue element = CellNow(self, k);
        char name[16];
        snprintf(name, sizeof name, "%u", k);
        if (IsHole(element)) {
            // The callback is not called for a hole, but map passes the unset cell on at the same
            // index.
            if (method.visit == Visit::Map) Array_PutOwn(made, &element, name);
            continue;
        }
        CScriptRef* callback = JS_FunctionOf(&args[0]);
        if (!callback) {
            ValueFree(&element);
            return JS_ThrowTypeError(typeError.c_str());
        }
        ScriptValue arguments[3], answer;
        // Shares the element's contents without a copy, so it is freed once, through `element`,
        // and not again through the argument.
        arguments[0] = element;
        ValueSetReal(&arguments[1], k);
        JS_ResultObject(&arguments[2], JS_ThisObject(self));
        ValueSetUndefined(&answer);
        const int32_t status = JS_CallFunction(receiver, &answer, callback, 3, arguments);
        ValueFree(&element);
        // The walk ends here and the result keeps its early answer; map and filter leave what they
        // have gathered so far.
        if (status != 0) {
            ValueFree(&answer);
            return;
        }
        const bool truth = method.visit != Visit::Map && method.visit != Visit::Each && JS_ToBoolean(&answer);
        if (method.visit == Visit::Map) Array_PutOwn(made, &answer, name);
        ValueFree(&answer);
        if (method.visit == Visit::Every && !truth) return;
        if (method.visit == Visit::Some && truth) return;
        if (method.visit == Visit::Filter && truth) {
            // filter stores the cell as it is after the callback, so a value the callback has just
            // changed is kept in its new form.
            ScriptValue now = CellNow(self, k);
            // The next free index of the new Array, so kept elements are packed: keeping elements
            // 1 and 3 puts them at 0 and 1.
            snprintf(name, sizeof name, "%d", Array_ElementStore(made)->slotCount);
            Array_PutOwn(made, &now, name);
            ValueFree(&now);
        }
    }
    if (method.visit == Visit::Every) JS_ResultBool(result, true);
    if (method.visit == Visit::Some) JS_ResultBool(result, false);
}

// reduce and reduceRight: the accumulator goes through every element in the direction.
void Reduce(ScriptValue* result, CInstance* self, int32_t argc, ScriptValue* args, bool fromRight) {
    ValueSetUndefined(result);
    QQObjectBase* store = Array_ThisElementStore(self);
    if (!store) return;
    const char* name = fromRight ? "reduceRight" : "reduce";
    const int64_t count = store->slotCount;
    if (argc < 1 || !JS_IsCallable(&args[0]))
        return JS_ThrowTypeError(
            (std::string("Could not call comparison function from Array.prototype.") + name).c_str());
    const int64_t step = fromRight ? -1 : 1;
    // Signed, so that walking from the right can step to -1 and end the loop.
    int64_t k = fromRight ? count - 1 : 0;
    ScriptValue accumulator;
    if (argc >= 2) {
        ValueCopy(&accumulator, &args[1]);
    } else {
        // Without a starting value and without elements the callback never runs, and the result
        // stays undefined.
        if (count == 0) return;
        // The first cell in the direction becomes the accumulator and the walk starts at the next
        // one. Adding up 1, 2, 3 from the right starts with 3 at index 1 and gives 5, then 6. A
        // hole in that first place counts as undefined.
        accumulator = CellNow(self, uint32_t(k));
        if (IsHole(accumulator)) ValueSetUndefined(&accumulator);
        k += step;
    }
    for (; k >= 0 && k < count; k += step) {
        ScriptValue element = CellNow(self, uint32_t(k));
        if (IsHole(element)) continue;
        CScriptRef* callback = JS_FunctionOf(&args[0]);
        if (!callback) {
            ValueFree(&element);
            ValueFree(&accumulator);
            return JS_ThrowTypeError(
                (std::string("Type error occurred in function called by Array.prototype.") + name).c_str());
        }
        ScriptValue arguments[4], answer;
        // Accumulator and element are lent to the call without copying, then freed once each after
        // it.
        arguments[0] = accumulator;
        arguments[1] = element;
        ValueSetReal(&arguments[2], double(k));
        JS_ResultObject(&arguments[3], JS_ThisObject(self));
        ValueSetUndefined(&answer);
        const int32_t status = JS_CallFunction(nullptr, &answer, callback, 4, arguments);
        ValueFree(&element);
        ValueFree(&accumulator);
        // Takes over the answer without a copy, so `answer` must not be freed. After the last
        // element ownership passes on to the result in the same way.
        accumulator = answer;
        if (status != 0) {
            ValueFree(&accumulator);
            return;
        }
    }
    *result = accumulator;
}

} // namespace

void ArrayProto_Sort(ScriptValue* result, CInstance* self, CInstance*, int32_t argc, ScriptValue* args) {
    QQObjectBase* store = Array_ThisElementStore(self);
    if (!store) return;
    Comparator compare = Array_DefaultCompare;
    const ScriptValue* context = nullptr;
    // Only a call without arguments sorts by text; an argument that is not callable, undefined
    // included, raises a TypeError.
    if (argc > 0) {
        if (!JS_IsCallable(&args[0]))
            return JS_ThrowTypeError("Could not call comparison function from Array.prototype.sort");
        compare = Array_UserCompare;
        context = &args[0];
    }
    // An empty Array gives a right end of -1, and the quicksort returns at once.
    const int32_t code = Array_QuickSort(store, 0, store->slotCount - 1, context, compare);
    // The exception is already pending, so no second one is raised and no result is set.
    if (code == COMPARE_THROWN) return;
    if (code == COMPARE_REFUSED)
        return JS_ThrowTypeError("Could not convert array entry to string in call to Array.prototype.sort.");
    // Returns `this` itself, since the cells were sorted in place.
    JS_ResultObject(result, JS_ThisObject(self));
}

// Like the wrappers after it, adds only the name for error texts and the kind of visit.
void ArrayProto_Every(ScriptValue* result, CInstance* self, CInstance*, int32_t argc, ScriptValue* args) {
    Iterate(result, self, argc, args, {"every", Visit::Every});
}
void ArrayProto_Some(ScriptValue* result, CInstance* self, CInstance*, int32_t argc, ScriptValue* args) {
    Iterate(result, self, argc, args, {"some", Visit::Some});
}
void ArrayProto_ForEach(ScriptValue* result, CInstance* self, CInstance*, int32_t argc, ScriptValue* args) {
    Iterate(result, self, argc, args, {"forEach", Visit::Each});
}
void ArrayProto_Map(ScriptValue* result, CInstance* self, CInstance*, int32_t argc, ScriptValue* args) {
    Iterate(result, self, argc, args, {"map", Visit::Map});
}
void ArrayProto_Filter(ScriptValue* result, CInstance* self, CInstance*, int32_t argc, ScriptValue* args) {
    Iterate(result, self, argc, args, {"filter", Visit::Filter});
}
// Walks from the first element to the last; reduceRight passes true to go the other way.
void ArrayProto_Reduce(ScriptValue* result, CInstance* self, CInstance*, int32_t argc, ScriptValue* args) {
    Reduce(result, self, argc, args, false);
}
void ArrayProto_ReduceRight(ScriptValue* result, CInstance* self, CInstance*, int32_t argc,
                            ScriptValue* args) {
    Reduce(result, self, argc, args, true);
}
