// The script-object model driven directly with script values: definitions, the chain, deletion,
// descriptors and the value tests.
#include <gtest/gtest.h>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include "Value/ScriptValue.h"
#include "Javascript/JS_Conversion.h"
#include "Javascript/JS_Object.h"
#include "Object/QQObjectBase.h"

namespace {

// Checks the script-object model by calling its functions directly, with values built by hand
// instead of by a running script. The fixture records each object made through it in one list and
// frees the whole list at the end of a test, so a test can link objects and drop its raw pointers
// freely. Property attributes travel in the flags field of the value itself, so the same struct
// serves as value and as property descriptor. A typical test defines properties, changes one
// condition such as the prototype or the extensible flag, and asks again.
ScriptValue Real(double number) {
    ScriptValue value;
    ValueSetReal(&value, number);
    return value;
}
// The truth is stored as 1 or 0 in the number field and only the kind is changed afterwards, so a
// bool can also be read through real.
ScriptValue Bool(bool truth) {
    ScriptValue value = Real(truth ? 1 : 0);
    value.kind = VALUE_BOOL;
    return value;
}
// Clears the payload and the flags, so the value carries nothing but its kind.
ScriptValue Kind(uint32_t kind) {
    ScriptValue value;
    value.i64 = 0;
    value.flags = 0;
    value.kind = kind;
    return value;
}

// Objects made in a test are given back at its end.
struct ScriptObjects : ::testing::Test {
    // Runs before each test body, so the internal slot names are reserved before a test defines
    // its first property.
    void SetUp() override { JS_ReserveInternalSlotNames(); }
    void TearDown() override {
        // Frees through obj without looking at the kind, so the list may hold only values that
        // carry an object, each object once.
        for (ScriptValue& value : made)
            QQObject_Free(value.obj);
    }
    QQObjectBase* NewObject() {
        made.emplace_back();
        // The list may move its values when it grows, so callers keep the returned object pointer,
        // not a pointer to the list entry.
        return JS_NewObject(&made.back());
    }
    // Reads a property along the chain as a number (NaN when absent or not a number).
    double Number(QQObjectBase* object, const char* name) {
        ScriptValue found;
        JS_GetProperty(object, &found, name);
        // The kind is checked because a bool also fills real. NaN equals nothing, so an EXPECT_EQ
        // on a missing property fails instead of passing by chance.
        double number = ValueKind(&found) == VALUE_REAL ? found.real : NAN;
        ValueFree(&found);
        return number;
    }
    std::vector<ScriptValue> made;
};

TEST_F(ScriptObjects, PropertiesAreFoundAlongThePrototypeChain) {
    QQObjectBase* base = NewObject();
    QQObjectBase* derived = NewObject();
    derived->prototype = base;
    ScriptValue one = Real(1), two = Real(2);
    EXPECT_EQ(JS_DefineValue(base, "shared", &one, JS_PROPERTY_ALL), JS_DEFINE_DONE);
    EXPECT_EQ(Number(derived, "shared"), 1);
    // An own property hides the inherited one of the same name: the derived object now reads 2
    // while the base keeps its 1.
    JS_DefineValue(derived, "shared", &two, JS_PROPERTY_ALL);
    EXPECT_EQ(Number(derived, "shared"), 2);
    EXPECT_EQ(Number(base, "shared"), 1);
    ScriptValue own;
    // An absent own property is reported as VALUE_UNSET, which stays distinct from a property that
    // holds undefined.
    JS_GetOwnProperty(derived, &own, "missing");
    EXPECT_EQ(ValueKind(&own), VALUE_UNSET);
}

TEST_F(ScriptObjects, ValuesReadFromAPropertyOutliveItsChange) {
    QQObjectBase* object = NewObject();
    ScriptValue text;
    ValueMakeString(&text, "kept");
    JS_DefineValue(object, "name", &text, JS_PROPERTY_ALL);
    // The local string is given up right after the definition, so the property needs its own hold
    // on the text for the read below to work.
    ValueFree(&text);
    ScriptValue read;
    JS_GetProperty(object, &read, "name");
    ScriptValue replacement = Real(5);
    // Overwrites the string while an earlier read of it is still held; that read must keep the
    // text alive by itself.
    JS_DefineValue(object, "name", &replacement, JS_PROPERTY_ALL);
    ASSERT_EQ(ValueKind(&read), VALUE_STRING);
    EXPECT_STREQ(read.str->text, "kept");
    ValueFree(&read);
}

TEST_F(ScriptObjects, DefinitionFollowsTheAttributeRules) {
    QQObjectBase* object = NewObject();
    ScriptValue one = Real(1), two = Real(2);
    // Attributes 0 make the property read-only, hidden from enumeration and not configurable. The
    // whole table below depends on this, hence the ASSERT.
    ASSERT_EQ(JS_DefineValue(object, "fixed", &one, 0), JS_DEFINE_DONE);
    const struct {
        ScriptValue value;
        uint32_t attributes;
        int32_t quiet;
    } cases[] = {
        {one, 0, JS_DEFINE_DONE},                           // same value and flags: nothing to do
        {one, JS_PROPERTY_CONFIGURABLE, JS_DEFINE_REFUSED}, // cannot become configurable
        {one, JS_PROPERTY_ENUMERABLE, JS_DEFINE_REFUSED},   // cannot become enumerable
        {one, JS_PROPERTY_WRITABLE, JS_DEFINE_REFUSED},     // cannot become writable
        {two, 0, JS_DEFINE_REFUSED},                        // read-only value cannot change
    };
    for (const auto& c : cases) {
        // The table entry is const, so a copy takes the requested attributes in its flags.
        ScriptValue descriptor = c.value;
        descriptor.flags = c.attributes;
        EXPECT_EQ(JS_DefineOwnProperty(object, "fixed", &descriptor, false), c.quiet) << c.attributes;
        if (c.quiet == JS_DEFINE_REFUSED) {
            // The last argument selects how a refusal is reported: false gives JS_DEFINE_REFUSED,
            // true gives JS_DEFINE_THROW for the same descriptor.
            EXPECT_EQ(JS_DefineOwnProperty(object, "fixed", &descriptor, true), JS_DEFINE_THROW);
        }
    }
    EXPECT_EQ(Number(object, "fixed"), 1);
    // Without the extensible flag a new name is refused even when it asks for all attributes.
    object->flags &= ~OBJECT_FLAG_EXTENSIBLE;
    EXPECT_EQ(JS_DefineValue(object, "added", &one, JS_PROPERTY_ALL), JS_DEFINE_REFUSED);
}

TEST_F(ScriptObjects, CanPutAnswersFromOwnThenInheritedProperties) {
    QQObjectBase* base = NewObject();
    QQObjectBase* object = NewObject();
    object->prototype = base;
    ScriptValue one = Real(1), undefined = Kind(VALUE_UNDEFINED);
    JS_DefineValue(object, "readOnly", &one, 0);
    JS_DefineValue(object, "writable", &one, JS_PROPERTY_WRITABLE);
    // An own property holding undefined counts as absent, so the extensible object may overwrite it.
    JS_DefineValue(object, "undefinedReadOnly", &undefined, 0);
    JS_DefineValue(base, "inheritedReadOnly", &one, 0);
    ScriptValue pairValue;
    JS_NewAccessorPair(&pairValue);
    // The pair is an object of its own, so it joins the list to be freed with the others.
    made.push_back(pairValue);
    pairValue.flags = 0;
    JS_DefineOwnProperty(base, "inheritedAccessor", &pairValue, false);
    EXPECT_FALSE(JS_CanPut(object, "readOnly"));
    EXPECT_TRUE(JS_CanPut(object, "writable"));
    EXPECT_TRUE(JS_CanPut(object, "undefinedReadOnly"));
    // The object itself is still extensible here, yet a read-only property on its prototype is
    // enough to forbid the write.
    EXPECT_FALSE(JS_CanPut(object, "inheritedReadOnly"));
    EXPECT_TRUE(JS_CanPut(object, "inheritedAccessor")); // the extensible flag decides, not the setter
    EXPECT_TRUE(JS_CanPut(object, "unknown"));
    // Nothing on the chain is called "unknown", so the answer rests on this flag alone and turns
    // from true to false.
    object->flags &= ~OBJECT_FLAG_EXTENSIBLE;
    EXPECT_FALSE(JS_CanPut(object, "unknown"));
}

TEST_F(ScriptObjects, DeleteRemovesOnlyConfigurableProperties) {
    QQObjectBase* object = NewObject();
    ScriptValue one = Real(1), result;
    JS_DefineValue(object, "loose", &one, JS_PROPERTY_CONFIGURABLE);
    JS_DefineValue(object, "fixed", &one, 0);
    // The outcome arrives in result as a number: 1 when the property is gone afterwards, 0 when it
    // had to stay.
    JS_DeleteProperty(object, &result, "loose", false);
    EXPECT_EQ(result.real, 1);
    EXPECT_TRUE(std::isnan(Number(object, "loose")));
    JS_DeleteProperty(object, &result, "fixed", false);
    EXPECT_EQ(result.real, 0);
    EXPECT_EQ(Number(object, "fixed"), 1);
    // Deleting a name that was never there counts as success.
    JS_DeleteProperty(object, &result, "never-defined", false);
    EXPECT_EQ(result.real, 1);
}

TEST_F(ScriptObjects, DeletingAnArrayIndexLeavesTheCount) {
    QQObjectBase* array = NewObject();
    // The array is assembled by hand: the class name marks it as one, and its elements live in the
    // slots of a second object.
    array->className = "Array";
    QQObjectBase* store = NewObject();
    store->slotCount = 3;
    // The cells hold 10, 11 and 12, so a shifted element would show up as a wrong number.
    for (int32_t i = 0; i < 3; ++i)
        ValueSetReal(store->SlotCell(i), i + 10);
    ScriptValue* elements = JS_InternalSlot(array, JS_SLOT_ELEMENTS);
    elements->obj = store;
    elements->flags = 0;
    elements->kind = VALUE_OBJECT;
    ScriptValue result;
    // Index 5 lies past the three elements and answers 0, unlike an absent named property, which
    // answers 1.
    JS_DeleteProperty(array, &result, "5", false);
    EXPECT_EQ(result.real, 0);
    // Index 1 is inside the array: its cell becomes undefined, the count stays 3 and the 12 in
    // cell 2 does not move down.
    JS_DeleteProperty(array, &result, "1", false);
    EXPECT_EQ(result.real, 1);
    EXPECT_EQ(store->slotCount, 3);
    EXPECT_EQ(ValueKind(store->SlotCell(1)), VALUE_UNDEFINED);
    EXPECT_EQ(store->SlotCell(2)->real, 12);
    ValueSetUndefined(elements); // the store is freed by the fixture
}

TEST_F(ScriptObjects, InternalSlotsAreNeverPropertyNames) {
    QQObjectBase* object = NewObject();
    // Plants a 7 in an internal slot, so a name that resolved to that slot would read 7 instead of
    // NaN.
    ValueSetReal(JS_InternalSlot(object, JS_SLOT_PROTOTYPE), 7);
    for (const char* name : {"[[Slot0]]", "[[Slot1]]"}) {
        // Whichever names took ids 0 and 1, no name reaches the internal slots.
        const int32_t id = JS_PropertyId(object, name, true);
        EXPECT_TRUE(id < 0 || id > JS_SLOT_ELEMENTS) << name;
        EXPECT_TRUE(std::isnan(Number(object, name))) << name;
    }
}

TEST_F(ScriptObjects, ToPropertyDescriptorChecksItsFields) {
    QQObjectBase* source = NewObject();
    // Copied out of the list because a later NewObject call may move the list's storage.
    ScriptValue sourceValue = made.back();
    ScriptValue descriptor;
    // The function returns 0 on success. An object without any descriptor field is valid and
    // yields undefined with no flags.
    EXPECT_EQ(JS_ToPropertyDescriptor(&descriptor, &sourceValue), 0);
    EXPECT_EQ(ValueKind(&descriptor), VALUE_UNDEFINED);
    EXPECT_EQ(descriptor.flags, 0u);

    ScriptValue one = Real(1), yes = Bool(true);
    JS_DefineValue(source, "enumerable", &yes, JS_PROPERTY_ALL);
    JS_DefineValue(source, "writable", &yes, JS_PROPERTY_ALL);
    JS_DefineValue(source, "value", &one, JS_PROPERTY_ALL);
    ASSERT_EQ(JS_ToPropertyDescriptor(&descriptor, &sourceValue), 0);
    EXPECT_EQ(descriptor.real, 1);
    // "configurable" was never defined on the source, so its bit stays clear.
    EXPECT_EQ(descriptor.flags, JS_PROPERTY_ENUMERABLE | JS_PROPERTY_WRITABLE);

    ScriptValue number = Real(1);
    // A value that is not an object cannot describe a property, which is reported as 1.
    EXPECT_EQ(JS_ToPropertyDescriptor(&descriptor, &number), 1);
    QQObjectBase* getterNotCallable = NewObject();
    ScriptValue getterValue = made.back();
    JS_DefineValue(getterNotCallable, "get", &one, JS_PROPERTY_ALL);
    EXPECT_EQ(JS_ToPropertyDescriptor(&descriptor, &getterValue), 1);
    // value together with an accessor half is refused, even an undefined one
    ScriptValue undefined = Kind(VALUE_UNDEFINED);
    // The source still has the "value" and "writable" fields from above, so adding "set" is what
    // creates the conflict.
    JS_DefineValue(source, "set", &undefined, JS_PROPERTY_ALL);
    EXPECT_EQ(JS_ToPropertyDescriptor(&descriptor, &sourceValue), 1);
}

TEST_F(ScriptObjects, FromPropertyDescriptorMakesTheDescriptorObject) {
    ScriptValue descriptor = Real(4), result;
    // Leaves out the enumerable bit, so the made object must carry an explicit false for it, not
    // lack the field.
    descriptor.flags = JS_PROPERTY_WRITABLE | JS_PROPERTY_CONFIGURABLE;
    JS_FromPropertyDescriptor(&result, &descriptor);
    made.push_back(result);
    const struct {
        const char* name;
        double number;
    } fields[] = {{"value", 4}, {"writable", 1}, {"enumerable", 0}, {"configurable", 1}};
    for (const auto& field : fields) {
        ScriptValue found;
        JS_GetProperty(result.obj, &found, field.name);
        EXPECT_EQ(found.real, field.number) << field.name;
        // strcmp is non-zero for every name but "value", so the three attribute fields must be
        // bools and "value" a number.
        EXPECT_EQ(ValueKind(&found), std::strcmp(field.name, "value") ? VALUE_BOOL : VALUE_REAL);
    }
    // An unset descriptor, as an absent property gives, becomes undefined and no object is made.
    // The first result is still in the list to be freed.
    ScriptValue unset = Kind(VALUE_UNSET);
    JS_FromPropertyDescriptor(&result, &unset);
    EXPECT_EQ(ValueKind(&result), VALUE_UNDEFINED);
}

TEST(JS_SameValue, ComparesByKindThenContent) {
    ScriptValue nan = Real(NAN), zero = Real(0), negativeZero = Real(-0.0);
    // Numbers compare as == does: NaN differs from itself, while 0 and -0 are the same.
    EXPECT_FALSE(JS_SameValue(&nan, &nan));
    EXPECT_TRUE(JS_SameValue(&zero, &negativeZero));
    ScriptValue yes = Bool(true);
    EXPECT_FALSE(JS_SameValue(&yes, &yes)); // bools are never the same value
    ScriptValue undefined = Kind(VALUE_UNDEFINED), null = Kind(VALUE_NULL);
    EXPECT_TRUE(JS_SameValue(&undefined, &undefined));
    EXPECT_FALSE(JS_SameValue(&undefined, &null));
    ScriptValue a, b;
    // The two strings come from separate calls, and their text decides that they are the same.
    ValueMakeString(&a, "text");
    ValueMakeString(&b, "text");
    EXPECT_TRUE(JS_SameValue(&a, &b));
    ValueFree(&a);
    ValueFree(&b);
}

} // namespace
