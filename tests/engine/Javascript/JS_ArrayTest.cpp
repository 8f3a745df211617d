// Array objects: construction and its limits, the array-literal hook, "length" as an accessor over the
// element store, index names, holes and the growth of the cells.
#include <cmath>
#include "tests/engine/Javascript/JS_LibraryFixture.h"

namespace {

using namespace jstest;

struct Arrays : LibraryTest {
    static uint32_t Capacity(const ScriptValue& array) {
        return uint32_t(Array_ElementStore(array.obj)->slotCapacity);
    }
    std::string Length(QQObjectBase* array) { return Show(Get(array, "length")); }
    // The length is an accessor over the cells, so it is set by fetching the accessor itself and
    // calling its setter with the array as receiver. The parameter is a double so that tests can
    // pass lengths beyond int32.
    void SetLength(QQObjectBase* array, double length) {
        ScriptValue value = Real(length);
        ScriptValue accessor;
        JS_GetOwnProperty(array, &accessor, "length");
        JS_CallSetter(array, &value, &accessor);
    }
};

TEST_F(Arrays, ASingleNumberReservesRoomAndOtherArgumentsBecomeTheElements) {
    ScriptValue five = Construct("Array", {Real(5)});
    EXPECT_EQ(Show(five), "[]");
    EXPECT_EQ(Capacity(five), 5u);
    ScriptValue x = Real(7);
    Array_SetIndex(five.obj, 4, &x);
    EXPECT_EQ(Length(five.obj), "5");
    EXPECT_EQ(Show(five), "[undefined,undefined,undefined,undefined,7]") << "a gap fills with undefined";

    // A lone number must be a whole length: -1, 1.5 and 4294967296, which is 2 to the 32nd, are
    // refused, while NAN gives an empty Array. Two numbers are elements, and a lone text or
    // boolean is one as well.
    const struct {
        std::vector<ScriptValue> args;
        const char* shown;
    } cases[] = {
        {{Text("x")}, "[\"x\"]"},
        {{Bool(true)}, "[true]"},
        {{Real(2), Real(3)}, "[2,3]"},
        {{}, "[]"},
        {{Real(-1)}, "throws RangeError: NoMessage"},
        {{Real(1.5)}, "throws RangeError: NoMessage"},
        {{Real(4294967296.0)}, "throws RangeError: NoMessage"},
        {{Real(NAN)}, "[]"},
        {{Int32(-2)}, "throws RangeError: NoMessage"},
        {{Int32(3)}, "[]"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Show(Construct("Array", c.args)), c.shown);
        EXPECT_EQ(Show(Call(GlobalObject, "Array", nullptr, c.args)), c.shown)
            << "a plain call does the same";
    }
}

TEST_F(Arrays, ACapacityNoStoreCanHoldIsARangeErrorNotAnAllocation) {
    // 4294967295 is the largest length the language allows, so the refusal comes from the size of
    // the store and not from the number's form.
    EXPECT_EQ(Show(Construct("Array", {Real(4294967295.0)})), "throws RangeError: NoMessage");
    QQObjectBase* array = ArrayOf({});
    // The setter hands nothing back, so its error is read through the next Show. That also clears
    // it, which is why the length can be read as 0 at the end.
    SetLength(array, 4294967295.0);
    EXPECT_EQ(Show(ObjectValue(array)), "throws RangeError: NoMessage");
    ScriptValue x = Real(1);
    // This index fits in an int32, yet its cells would not fit the store: the write answers false
    // and the Array stays empty.
    EXPECT_FALSE(Array_SetIndex(array, 2000000000u, &x));
    EXPECT_EQ(Show(ObjectValue(array)), "throws RangeError: NoMessage");
    EXPECT_EQ(Length(array), "0");
}

TEST_F(Arrays, TheLiteralHookKeepsRoomForEightAndItsElementsAreEnumerable) {
    ScriptValue two = ObjectValue(ArrayOf({Real(1), Real(2)}));
    EXPECT_EQ(Length(two.obj), "2");
    EXPECT_EQ(Capacity(two), 8u);
    EXPECT_EQ(Array_ElementStore(two.obj)->slots[0].flags & JS_PROPERTY_ALL, JS_PROPERTY_ALL);
    // Above eight elements the room is exactly the count.
    std::vector<ScriptValue> twelve(12, Real(0));
    EXPECT_EQ(Capacity(ObjectValue(ArrayOf(twelve))), 12u);
    EXPECT_EQ(two.obj->prototype, JS_ArrayPrototype);
    EXPECT_STREQ(two.obj->className, "Array");
}

TEST_F(Arrays, LengthAboveTheCapacityOnlyReservesAndBelowTheCountTruncates) {
    QQObjectBase* array = ArrayOf({Real(1), Real(2), Real(3)});
    SetLength(array, 10);
    EXPECT_EQ(Length(array), "3") << "beyond the capacity of 8: room only";
    EXPECT_EQ(Array_ElementStore(array)->slotCapacity, 10);
    // Shrinking drops the elements from index 1 on and gives back the room too, from 10 cells down
    // to 1.
    SetLength(array, 1);
    EXPECT_EQ(Show(ObjectValue(array)), "[1]");
    EXPECT_EQ(Array_ElementStore(array)->slotCapacity, 1);
    // Between the count and the capacity: the count rises over holes.
    QQObjectBase* roomy = Construct("Array", {Real(6)}).obj;
    SetLength(roomy, 3);
    EXPECT_EQ(Show(ObjectValue(roomy)), "[,,]");
}

TEST_F(Arrays, IndexNamesReadTheCellsAndHolesAreAbsent) {
    QQObjectBase* array = ArrayOf({Real(1), Real(2), Real(3)});
    // "007" is index 7, past the three elements, and reads undefined as "10" does. The empty name
    // reads as index 0. "1.5" is no index, so it is looked up as an ordinary name and stays unset.
    const struct {
        const char* name;
        const char* own;
    } reads[] = {{"1", "2"}, {"007", "undefined"}, {"", "1"}, {"10", "undefined"}, {"1.5", "unset"}};
    for (const auto& read : reads) {
        ScriptValue own;
        // Starting from undefined makes sure that an unset answer was written by the lookup.
        ValueSetUndefined(&own);
        JS_GetOwnProperty(array, &own, read.name);
        EXPECT_EQ(Show(own), read.own) << read.name;
        ValueFree(&own);
    }
    // A hole is no own property: the lookup goes on along the chain.
    QQObjectBase* holey = Construct("Array", {Real(4)}).obj;
    SetLength(holey, 2);
    ScriptValue own;
    ValueSetUndefined(&own);
    JS_GetOwnProperty(holey, &own, "0");
    // Unset, not undefined, is what marks the property as absent.
    EXPECT_EQ(ValueKind(&own), VALUE_UNSET);
    // Definitions by index name store elements; other names are ordinary properties.
    ScriptValue value = Real(9);
    // Defining index 5 on three elements fills 3 and 4 with undefined and raises the length to 6.
    EXPECT_EQ(JS_DefineValue(array, "5", &value, 0), JS_DEFINE_DONE);
    EXPECT_EQ(Show(ObjectValue(array)), "[1,2,3,undefined,undefined,9]");
    // A negative number is no index: the value is stored under its name, and the length stays 6.
    JS_DefineValue(array, "-1", &value, JS_PROPERTY_ALL);
    EXPECT_EQ(Length(array), "6");
    EXPECT_EQ(Show(Get(array, "-1")), "9");
    // A name of digits beyond int32 is an ordinary name: it never sizes the cells.
    JS_DefineValue(array, "3000000000", &value, JS_PROPERTY_ALL);
    EXPECT_EQ(Length(array), "6");
    EXPECT_EQ(Array_ElementStore(array)->slotCapacity, 8);
    EXPECT_EQ(Show(Get(array, "3000000000")), "9");
}

TEST_F(Arrays, IsArrayAndTheConstructorsShape) {
    QQObjectBase* array = ArrayOf({});
    EXPECT_EQ(Show(Call(Global("Array"), "isArray", nullptr, {ObjectValue(array)})), "true");
    // The prototype does not count as an Array, and its class name, checked below, differs from
    // that of a real one.
    EXPECT_EQ(Show(Call(Global("Array"), "isArray", nullptr, {ObjectValue(JS_ArrayPrototype)})), "false");
    EXPECT_EQ(Show(Call(Global("Array"), "isArray", nullptr)), "false");
    EXPECT_EQ(Show(Get(Global("Array"), "length")), "0");
    EXPECT_STREQ(JS_ArrayPrototype->className, "[[Array]]");
    EXPECT_EQ(Get(JS_ArrayPrototype, "constructor").obj, Global("Array"));
}

} // namespace
