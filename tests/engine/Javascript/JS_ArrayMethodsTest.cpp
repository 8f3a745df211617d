// The Array methods: joining and concatenation, the stack and queue methods, slices and splices,
// searching, sort with its two comparators, and the callback-driven methods with holes and exceptions.
#include <cmath>
#include "Javascript/JS_Installer.h"
#include "tests/engine/Javascript/JS_LibraryFixture.h"

namespace {

using namespace jstest;

// Double counts itself here by adding one, while Add overwrites it with its argument count, so a
// test that counts calls has to set it to 0 first.
int32_t Calls = 0;

// A missing argument, or one that is not a real, reads as NAN, so callbacks never look past argc.
// NAN then runs through a subtraction or doubling, and it makes the comparison in Above1 false.
double ArgumentNumber(int32_t argc, ScriptValue* args, int32_t index) {
    return index < argc && ValueKind(&args[index]) == VALUE_REAL ? args[index].real : NAN;
}
void Difference(ScriptValue* result, CInstance*, CInstance*, int32_t argc, ScriptValue* args) {
    ValueSetReal(result, ArgumentNumber(argc, args, 0) - ArgumentNumber(argc, args, 1));
}
// For 3 and 1 this gives 0.2: the sign is that of Difference but the size stays below 1, which the
// sort test expects to count as equal.
void TenthOfDifference(ScriptValue* result, CInstance*, CInstance*, int32_t argc, ScriptValue* args) {
    ValueSetReal(result, (ArgumentNumber(argc, args, 0) - ArgumentNumber(argc, args, 1)) / 10);
}
void Double(ScriptValue* result, CInstance*, CInstance*, int32_t argc, ScriptValue* args) {
    ++Calls;
    ValueSetReal(result, ArgumentNumber(argc, args, 0) * 2);
}
void Above1(ScriptValue* result, CInstance*, CInstance*, int32_t argc, ScriptValue* args) {
    ValueSetReal(result, ArgumentNumber(argc, args, 0) > 1 ? 1 : 0);
    // The kind is set after ValueSetReal, which marks the value as a real. The boolean keeps its 1
    // or 0 in the real field.
    result->kind = VALUE_BOOL;
}
// The accumulator plus the element, and how many arguments came.
void Add(ScriptValue* result, CInstance*, CInstance*, int32_t argc, ScriptValue* args) {
    Calls = argc;
    ScriptValue a, b;
    // Both texts are made before the kinds are looked at, so the two frees at the end are right
    // for either branch.
    JS_ToString(&a, &args[0]);
    JS_ToString(&b, &args[1]);
    if (ValueKind(&args[0]) == VALUE_REAL && ValueKind(&args[1]) == VALUE_REAL)
        ValueSetReal(result, args[0].real + args[1].real);
    else
        ValueMakeString(result, (TextOf(a) + TextOf(b)).c_str());
    ValueFree(&a);
    ValueFree(&b);
}
void Throws(ScriptValue*, CInstance*, CInstance*, int32_t, ScriptValue*) {
    JS_ThrowRangeError("from the callback");
}
// Changes the visited element of `this` to 5 before answering true.
void ChangesElement(ScriptValue* result, CInstance* self, CInstance*, int32_t argc, ScriptValue* args) {
    // A callback gets the element, its index and the Array as arguments 0, 1 and 2, so this write
    // lands on the cell being visited.
    ScriptValue five = Real(5);
    Array_SetIndex(args[2].obj, uint32_t(args[1].real), &five);
    (void)self;
    (void)argc;
    JS_ResultBool(result, true);
}

struct ArrayMethods : LibraryTest {
    // The method is looked up on the prototype and not on the receiver, so a plain object can be
    // passed as the receiver too.
    std::string Method(QQObjectBase* array, const char* name, std::vector<ScriptValue> args = {}) {
        return Show(Call(JS_ArrayPrototype, name, array, std::move(args)));
    }
    ScriptValue Function(BuiltinFunctionCode routine) { return ObjectValue(Native(routine)); }
    // [1, hole, 3]: a length below the capacity raises the count over holes.
    QQObjectBase* Holey() {
        // The single number 4 reserves four cells and leaves the length at 0. Setting the length
        // to 3 stays within that room, so the count rises with no cell written; filling 0 and 2
        // then leaves 1 as the hole.
        QQObjectBase* array = Construct("Array", {Real(4)}).obj;
        ScriptValue length = Real(3);
        ScriptValue accessor;
        JS_GetOwnProperty(array, &accessor, "length");
        JS_CallSetter(array, &length, &accessor);
        ScriptValue one = Real(1), three = Real(3);
        Array_SetIndex(array, 0, &one);
        Array_SetIndex(array, 2, &three);
        return array;
    }
};

TEST_F(ArrayMethods, JoinDropsTheSeparatorAfterAMissingElementAndConcatTurnsItemsIntoText) {
    // Null and undefined elements join as empty text but keep their separators.
    EXPECT_EQ(Method(ArrayOf({Real(1), Kind(VALUE_NULL), Kind(VALUE_UNDEFINED), Real(2)}), "join"),
              "\"1,,,2\"");
    // Index 1 is missing altogether here, and its separator goes with it: the result is a,c and
    // not a,,c. It also shows that join takes a plain object that has a length.
    QQObjectBase* likeArray = NewObject();
    Define(likeArray, "length", Real(3));
    Define(likeArray, "0", Text("a"));
    Define(likeArray, "2", Text("c"));
    EXPECT_EQ(Method(likeArray, "join"), "\"a,c\"");
    // An undefined separator that is passed explicitly becomes the text "undefined"; the comma
    // stands in only when the argument is left out.
    EXPECT_EQ(Method(ArrayOf({Real(1), Real(2)}), "join", {Kind(VALUE_UNDEFINED)}), "\"1undefined2\"");
    EXPECT_EQ(Method(ArrayOf({Real(1), Real(2)}), "join", {Text("")}), "\"12\"");
    EXPECT_EQ(Method(Holey(), "join"), "\"1,3\"");
    // The loose item 2 turns into text, while the 3 inside an Array argument is taken over as the
    // number it was.
    EXPECT_EQ(Method(ArrayOf({Real(1)}), "concat", {Real(2), ObjectValue(ArrayOf({Real(3)}))}),
              "[1,\"2\",3]");
    EXPECT_EQ(Method(Holey(), "concat"), "[1,3]") << "holes close up";
    EXPECT_EQ(Method(ArrayOf({Real(1), Real(2)}), "toString"), "\"1,2\"");
}

TEST_F(ArrayMethods, StackAndQueueMethodsKeepTheLength) {
    // The calls below build on one another: 1,2 grows to 1,2,3,4,5, then pop takes the 5 and shift
    // the 1. Moving a line changes the results after it.
    QQObjectBase* array = ArrayOf({Real(1), Real(2)});
    EXPECT_EQ(Method(array, "push", {Real(3)}), "3");
    EXPECT_EQ(Method(array, "push", {Real(4), Real(5)}), "5");
    EXPECT_EQ(Method(array, "pop"), "5");
    EXPECT_EQ(Method(array, "shift"), "1");
    EXPECT_EQ(Show(ObjectValue(array)), "[2,3,4]");
    // Both items go in front in the order given, and the answer is the new length, 2 + 3 = 5.
    EXPECT_EQ(Method(array, "unshift", {Text("a"), Text("b")}), "5");
    EXPECT_EQ(Show(ObjectValue(array)), "[\"a\",\"b\",2,3,4]");
    EXPECT_EQ(Array_ElementStore(array)->slotCapacity, 5) << "unshift leaves exactly the new length";
    EXPECT_EQ(Method(array, "unshift"), "5");
    EXPECT_EQ(Method(array, "reverse"), "[4,3,2,\"b\",\"a\"]");
    // Taking from an empty Array answers undefined, and the length stays 0 instead of dropping
    // below it.
    QQObjectBase* empty = ArrayOf({});
    EXPECT_EQ(Method(empty, "pop"), "undefined");
    EXPECT_EQ(Method(empty, "shift"), "undefined");
    EXPECT_EQ(Show(Get(empty, "length")), "0");
}

TEST_F(ArrayMethods, SlicesSplicesAndSearches) {
    QQObjectBase* array = ArrayOf({Real(1), Real(2), Real(3), Real(4)});
    EXPECT_EQ(Method(array, "slice"), "[1,2,3,4]");
    // A negative start counts from the end: 4 - 2 = 2, so the slice begins at the element 3.
    EXPECT_EQ(Method(array, "slice", {Real(-2)}), "[3,4]");
    // An end before the start gives an empty Array; the two are not swapped.
    EXPECT_EQ(Method(array, "slice", {Real(2), Real(1)}), "[]");
    // The answer holds the removed elements, and the Array itself closes up over them.
    EXPECT_EQ(Method(array, "splice", {Real(1), Real(2)}), "[2,3]");
    EXPECT_EQ(Show(ObjectValue(array)), "[1,4]");
    QQObjectBase* other = ArrayOf({Real(1), Real(2), Real(3), Real(4)});
    EXPECT_EQ(Method(other, "splice", {Real(1), Real(0), Text("a"), Text("b")}), "[]");
    EXPECT_EQ(Show(ObjectValue(other)), "[1,\"a\",\"b\",2,3,4]");
    EXPECT_EQ(Method(other, "splice"), "[]") << "a missing start and count read as 0";
    QQObjectBase* numbers = ArrayOf({Real(1), Real(NAN), Real(1), Real(2)});
    // Start -1 means index 4 - 1 = 3, which holds the 2, so neither 1 is reached.
    EXPECT_EQ(Method(numbers, "indexOf", {Real(1), Real(-1)}), "-1");
    // NAN equals nothing, itself included, so it is not found although it is in the Array.
    EXPECT_EQ(Method(numbers, "indexOf", {Real(NAN)}), "-1");
    EXPECT_EQ(Method(numbers, "indexOf", {Real(1), Real(1)}), "2");
    // A start beyond the end is brought back to the last element, and the search runs down from
    // there.
    EXPECT_EQ(Method(numbers, "lastIndexOf", {Real(1), Real(100)}), "2");
    // Unlike indexOf, a negative start finds nothing here: counted from the end it would be index
    // 3, and the 1 at index 2 would turn up.
    EXPECT_EQ(Method(numbers, "lastIndexOf", {Real(1), Real(-1)}), "-1");
    EXPECT_EQ(Method(NewObject(), "indexOf", {Real(1)}), "throws TypeError: NoMessage");
}

TEST_F(ArrayMethods, SortComparesTextByDefaultAndPutsUndefinedAndHolesLast) {
    // Compared as text, "10" comes before "9".
    EXPECT_EQ(Method(ArrayOf({Real(10), Real(9), Real(1)}), "sort"), "[1,10,9]");
    EXPECT_EQ(Method(ArrayOf({Kind(VALUE_UNDEFINED), Text("b"), Text("a")}), "sort"),
              "[\"a\",\"b\",undefined]");
    EXPECT_EQ(Method(ArrayOf({Real(3), Real(1), Real(2)}), "sort", {Function(Difference)}), "[1,2,3]");
    EXPECT_EQ(Method(ArrayOf({Real(3), Real(1), Real(2)}), "sort", {Function(TenthOfDifference)}), "[1,3,2]")
        << "every comparison counts as equal: only the pivot moves";
    // An explicit undefined is not the same as no comparator. The refusal comes even for one
    // element, where there is nothing to compare.
    EXPECT_EQ(Method(ArrayOf({Real(1)}), "sort", {Kind(VALUE_UNDEFINED)}),
              "throws TypeError: Could not call comparison function from Array.prototype.sort");
    QQObjectBase* holey = Holey();
    ScriptValue undefined = Kind(VALUE_UNDEFINED);
    // The Array is now undefined, hole, 3. After the sort the hole comes last, behind undefined,
    // and shows as nothing after the final comma.
    Array_SetIndex(holey, 0, &undefined);
    EXPECT_EQ(Method(holey, "sort"), "[3,undefined,]");
    EXPECT_EQ(Method(ArrayOf({Real(2), Real(1)}), "sort", {Function(Throws)}),
              "throws RangeError: from the callback");
}

TEST_F(ArrayMethods, IterationSkipsHolesAndMapKeepsThem) {
    Calls = 0;
    EXPECT_EQ(Method(Holey(), "forEach", {Function(Double)}), "undefined");
    EXPECT_EQ(Calls, 2);
    EXPECT_EQ(Method(Holey(), "map", {Function(Double)}), "[2,,6]");
    // With no elements the callback has no say: every answers true and some false.
    EXPECT_EQ(Method(ArrayOf({}), "every", {Function(Above1)}), "true");
    EXPECT_EQ(Method(ArrayOf({}), "some", {Function(Above1)}), "false");
    EXPECT_EQ(Method(ArrayOf({Real(1), Real(2), Real(3)}), "filter", {Function(Above1)}), "[2,3]");
    EXPECT_EQ(Method(ArrayOf({Real(1), Real(2)}), "filter", {Function(ChangesElement)}), "[5,5]")
        << "the cell as it is after the call";
    EXPECT_EQ(Method(ArrayOf({Real(1), Real(2), Real(3)}), "reduce", {Function(Add)}), "6");
    EXPECT_EQ(Calls, 4) << "accumulator, element, index and the Array";
    // With a starting value the first element goes through the callback as well: 10 + 1 + 2 + 3 =
    // 16.
    EXPECT_EQ(Method(ArrayOf({Real(1), Real(2), Real(3)}), "reduce", {Function(Add), Real(10)}), "16");
    // The walk starts at the right, so "b" is the first accumulator and "a" is added behind it.
    EXPECT_EQ(Method(ArrayOf({Text("a"), Text("b")}), "reduceRight", {Function(Add)}), "\"ba\"");
    EXPECT_EQ(Method(ArrayOf({}), "reduce", {Function(Add)}), "undefined");
    EXPECT_EQ(Method(ArrayOf({Real(1)}), "map", {}),
              "throws TypeError: Could not call comparison function from Array.prototype.map");
    EXPECT_EQ(Method(ArrayOf({Real(1)}), "every", {Function(Throws)}),
              "throws RangeError: from the callback");
    EXPECT_EQ(Method(NewObject(), "map", {Function(Double)}), "throws TypeError: NoMessage");
}

} // namespace
