// Property listings and for-in, the hooks compiled code calls (new, instanceof, object literals, accessors,
// delete, the test-harness outputs), and the JSON bridge with the global number tests.
#include <json-c/json.h>
#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <vector>
#include "Code/Code_Function.h"
#include "Code/Code_Variable.h"
#include "Javascript/JS_HookBuiltins.h"
#include "Javascript/JS_Json.h"
#include "Javascript/JS_PropertyIterator.h"
#include "tests/engine/Javascript/JS_TestValues.h"

namespace {

using namespace jstest;

// Leaves the result untouched. It serves where a function object is needed but what it returns
// does not matter.
void Nothing(ScriptValue*, CInstance*, CInstance*, int32_t, ScriptValue*) {}

// Helpers for listing an object's property names. The hook tests below build on this fixture and
// reuse them.
struct Listings : RuntimeTest {
    // A mask of 1 lists enumerable properties and 0 puts no condition on the flags. The two
    // switches are set after the initialisation, which gets just the object and the mask. Names
    // are copied before release, and the last call must leave undefined behind.
    std::vector<std::string> List(QQObjectBase* object, uint32_t mask, bool walk = false,
                                  bool internal = false) {
        JS_PropertyIterator iterator;
        JS_PropertyIterator_Init(&iterator, object, mask);
        iterator.walkPrototypes = walk;
        iterator.showInternal = internal;
        std::vector<std::string> names;
        ScriptValue name;
        while (JS_PropertyIterator_Next(&iterator, &name)) {
            names.push_back(TextOf(name));
            ValueFree(&name);
        }
        EXPECT_EQ(ValueKind(&name), VALUE_UNDEFINED);
        return names;
    }
    // An Array-like object: a named property and an element store of two elements.
    QQObjectBase* ArrayOfTwo() {
        QQObjectBase* array = NewObject();
        array->className = "Array";
        QQObjectBase* store = Keep(QQObject_Alloc(2, VALUE_UNDEFINED, true));
        store->slots[0] = Real(1);
        // The elements are written straight into the slots, so their flags have to be set by hand;
        // without the enumerable flag a listing with mask 1 would skip them.
        store->slots[0].flags = JS_PROPERTY_ALL;
        store->slots[1] = Real(2);
        store->slots[1].flags = JS_PROPERTY_ALL;
        *JS_InternalSlot(array, JS_SLOT_ELEMENTS) = ObjectValue(store);
        Define(array, "named", Real(3));
        return array;
    }
};

TEST_F(Listings, NamedPropertiesComeBeforeElementsAndInternalOnesAreHidden) {
    QQObjectBase* array = ArrayOfTwo();
    Define(array, "[[PrimitiveValue]]", Bool(false), 0);
    // Writable but not enumerable, so it is missing with mask 1 and present with mask 0.
    Define(array, "hidden", Real(4), JS_PROPERTY_WRITABLE);
    EXPECT_EQ(List(array, 1), (std::vector<std::string>{"named", "0", "1"}));
    // Compared as sets, since the order of named properties comes from the hash map and is not
    // part of this test.
    const std::vector<std::string> everything = List(array, 0);
    EXPECT_EQ(std::set<std::string>(everything.begin(), everything.end()),
              (std::set<std::string>{"named", "hidden", "0", "1"}));
    // Showing internal names reveals double-bracket properties that were defined by name, but not
    // the numbered slots such as the element store.
    const std::vector<std::string> internal = List(array, 0, false, true);
    EXPECT_EQ(std::count(internal.begin(), internal.end(), "[[PrimitiveValue]]"), 1);
    EXPECT_EQ(std::count(internal.begin(), internal.end(), "[[Slot1]]"), 0) << "internal slots never show";
}

// The expected order is taken by walking the property map directly, so the test does not depend on
// the hash function. Ten names make it unlikely that the map order matches the insertion order by
// chance.
TEST_F(Listings, TheOrderIsTheMapsNotTheInsertionOrder) {
    QQObjectBase* object = NewObject();
    const char* names[] = {"zeta", "alpha", "mid", "beta", "omega", "k1", "k2", "k3", "k4", "k5"};
    for (const char* name : names)
        Define(object, name, Real(1));
    std::vector<std::string> expected;
    int32_t cursor = 0, id = -1;
    // Ids 0 and 1 belong to the internal slots, which a listing leaves out, so they are skipped
    // here as well.
    while (CHashMap_NextLive(object->propertyMap, &cursor, &id))
        if (id >= 2) expected.push_back(Variable_NameOfSlot(object, id));
    EXPECT_EQ(List(object, 1), expected);
}

// An inherited name is dropped when the object holds a different value under it, as with 1 against
// 2 for "shadowed". Equal values, 5 and 5, do not count as shadowing, and the name appears twice.
TEST_F(Listings, PrototypesFollowAndShadowedNamesAreListedOnce) {
    QQObjectBase* base = NewObject();
    QQObjectBase* object = NewObject();
    object->prototype = base;
    Define(object, "own", Real(1));
    Define(object, "shadowed", Real(1));
    Define(base, "shadowed", Real(2));
    Define(base, "inherited", Real(3));
    Define(object, "equal", Real(5));
    Define(base, "equal", Real(5));
    Define(object, "deleted", Real(6));
    ScriptValue result;
    JS_DeleteProperty(object, &result, "deleted", false);
    const std::vector<std::string> names = List(object, 1, true);
    // A multiset keeps repeated names, which a plain set would hide.
    std::multiset<std::string> seen(names.begin(), names.end());
    EXPECT_EQ(seen.count("own"), 1u);
    EXPECT_EQ(seen.count("shadowed"), 1u);
    EXPECT_EQ(seen.count("inherited"), 1u);
    EXPECT_EQ(seen.count("equal"), 2u) << "equal values on both are listed twice";
    EXPECT_EQ(seen.count("deleted"), 0u);
}

// Follows the calls of a for-in loop: make the iterator from the value, fetch names until
// undefined comes back, then delete the iterator.
TEST_F(Listings, ForInHooksWalkAValueAndRefuseAnythingButTheirIterator) {
    QQObjectBase* object = ArrayOfTwo();
    ScriptValue value = ObjectValue(object), iterator = Kind(VALUE_UNDEFINED), name = Kind(VALUE_UNDEFINED);
    JS_ForInIterator(&iterator, nullptr, nullptr, 1, &value);
    // Must hold before the loop starts, because the end of the loop relies on a real iterator that
    // runs out.
    ASSERT_EQ(ValueKind(&iterator), VALUE_ITERATOR);
    std::vector<std::string> names;
    while (true) {
        F_JS_ForInIteratorGetNext(&name, nullptr, nullptr, 1, &iterator);
        if (ValueKind(&name) == VALUE_UNDEFINED) break;
        names.push_back(TextOf(name));
        ValueFree(&name);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"named", "0", "1"}));
    // Deleting resets the variable to undefined, so the second deletion finds nothing to release.
    F_JS_ForInIteratorDelete(nullptr, nullptr, nullptr, 1, &iterator);
    EXPECT_EQ(ValueKind(&iterator), VALUE_UNDEFINED);
    F_JS_ForInIteratorDelete(nullptr, nullptr, nullptr, 1, &iterator); // undefined: nothing happens

    // Looping over undefined or null is allowed and simply does nothing: no iterator is made and
    // no error is reported.
    for (uint32_t kind : {VALUE_UNDEFINED, VALUE_NULL}) {
        ScriptValue empty = Kind(kind);
        JS_ForInIterator(&iterator, nullptr, nullptr, 1, &empty);
        EXPECT_EQ(ValueKind(&iterator), VALUE_UNDEFINED);
    }
    EXPECT_TRUE(errors.texts.empty());
    ScriptValue number = Real(1);
    // A number in place of the iterator is reported as an error, because it means the loop's
    // values on the stack are out of step.
    F_JS_ForInIteratorGetNext(&name, nullptr, nullptr, 1, &number);
    EXPECT_EQ(errors.Text(),
              "For-in loop stack inbalance - expecting the iterator to be on top of the stack at "
              "this point");
}

// A hook as compiled code reaches it: by its name in the built-in table.
BuiltinFunctionCode Hook(const char* name) {
    int32_t id = -1;
    // The hooks are registered when the name is not found, so repeated calls do not add them
    // again. If the name is still unknown the result is null, which callers check before use.
    if (!BuiltinFunction_Find(name, &id)) JS_RegisterHookBuiltins();
    if (!BuiltinFunction_Find(name, &id)) return nullptr;
    char* registered = nullptr;
    BuiltinFunctionCode code = nullptr;
    int32_t count = 0, flag = 0;
    BuiltinFunction_Get(id, &registered, &code, &count, &flag);
    EXPECT_EQ(flag, 1) << name;
    return code;
}

struct Hooks : Listings {
    // Returns empty text when no error object is waiting. It also releases the current exception,
    // so a second call reports nothing and the cases of a table do not affect one another.
    std::string ThrownMessage() {
        if (ValueKind(&JS_Exception.current) != VALUE_OBJECT) return "";
        ScriptValue message;
        JS_GetProperty(JS_Exception.current.obj, &message, "message");
        std::string text = TextOf(message);
        if (ValueKind(&message) != VALUE_UNSET) ValueFree(&message);
        ValueFree(&JS_Exception.current);
        return text;
    }
};

TEST_F(Hooks, NewRefusesWhatCannotConstruct) {
    ScriptValue result = Kind(VALUE_UNDEFINED);
    // From a value that is no object, through a missing one and a plain object, to a function
    // without a construct pointer: each stage of the checks has its own message. A missing
    // constructor gives the same message with a count of 0 as with 1.
    const struct {
        ScriptValue constructor;
        int32_t argc;
        const char* message;
    } cases[] = {
        {Real(3), 1, "Trying to construct something which isn't an object"},
        {Kind(VALUE_UNSET), 1, "Trying to find a constructor which does not exist"},
        {Kind(VALUE_UNSET), 0, "Trying to find a constructor which does not exist"},
        {ObjectValue(NewObject()), 1, "Trying to construct something that isn't a function"},
        {ObjectValue(Native(Nothing)), 1, "Trying to construct something that does not have a constructor"},
    };
    for (const auto& c : cases) {
        ScriptValue argument = c.constructor;
        JS_New(&result, nullptr, nullptr, c.argc, &argument);
        EXPECT_EQ(ThrownMessage(), c.message);
    }
    // The first argument is the constructor; what follows is passed on to it.
    ScriptValue args[2] = {ObjectValue(Native(Nothing, 0, true)), Real(1)};
    JS_New(&result, nullptr, nullptr, 2, args);
    ASSERT_EQ(ValueKind(&result), VALUE_OBJECT);
    Keep(result.obj);
    EXPECT_STREQ(result.obj->className, "Object");
}

TEST_F(Hooks, InstanceOfTestsTheChainAndRefusesWhatIsNoFunction) {
    CScriptRef* function = Native(Nothing);
    QQObjectBase* prototype = NewObject();
    QQObjectBase* instance = NewObject();
    instance->prototype = prototype;
    // The function comes first and the tested value second, the reverse of how instanceof is
    // written in a script.
    ScriptValue result, args[2] = {ObjectValue(function), ObjectValue(instance)};
    JS_InstanceOf(&result, nullptr, nullptr, 2, args);
    EXPECT_EQ(ThrownMessage(), "Left-hand side of instanceof is not an object") << "no prototype in slot 0";
    *JS_InternalSlot(function, JS_SLOT_PROTOTYPE) = ObjectValue(prototype);
    JS_InstanceOf(&result, nullptr, nullptr, 2, args);
    EXPECT_EQ(ValueKind(&result), VALUE_BOOL);
    EXPECT_EQ(result.real, 1);
    args[1] = Real(4);
    JS_InstanceOf(&result, nullptr, nullptr, 2, args);
    EXPECT_EQ(result.real, 0) << "a primitive is an instance of nothing";
    // The last two calls threw nothing; the earlier error was already taken away by ThrownMessage.
    EXPECT_EQ(ThrownMessage(), "");

    // The rows show that the kinds of both sides are examined first. The last one has an object on
    // the right that is not a function.
    const struct {
        ScriptValue constructor, value;
        const char* message;
    } refusals[] = {
        {ObjectValue(function), Kind(VALUE_UNSET), "lhs of instanceof does not exist"},
        {Kind(VALUE_UNSET), Real(1), "rhs of instanceof does not exist"},
        {Real(1), Real(1), "Trying to look for instances of something which isn't an object"},
        {ObjectValue(prototype), Real(1), "Trying to find instances of something which isn't a function (2)"},
    };
    for (const auto& c : refusals) {
        ScriptValue pair[2] = {c.constructor, c.value};
        JS_InstanceOf(&result, nullptr, nullptr, 2, pair);
        EXPECT_EQ(ThrownMessage(), c.message);
    }
}

TEST_F(Hooks, ObjectLiteralsAccessorsAndDelete) {
    // Names and values alternate. The name "a" appears twice, so the object ends up with one
    // property holding the later value, 2.
    ScriptValue args[4] = {Text("a"), Real(1), Text("a"), Real(2)}, result = Kind(VALUE_UNDEFINED);
    F_JS_NewObject(&result, nullptr, nullptr, 4, args);
    QQObjectBase* object = Keep(result.obj);
    EXPECT_EQ(List(object, 0), (std::vector<std::string>{"a"}));
    ScriptValue a;
    JS_GetOwnProperty(object, &a, "a");
    EXPECT_EQ(a.real, 2);
    EXPECT_EQ(a.flags & JS_PROPERTY_ALL, JS_PROPERTY_ALL);

    CScriptRef* getter = Native(Nothing);
    // The setter comes before the getter. A half that is not a function is stored as undefined
    // instead of causing an error, so the number 12345 leaves the pair without a setter.
    ScriptValue halves[2] = {Real(12345), ObjectValue(getter)}; // setter, getter
    F_JS_NewProperty(&result, nullptr, nullptr, 2, halves);
    ASSERT_TRUE(JS_IsAccessorPair(&result));
    Keep(result.obj);
    EXPECT_EQ(JS_InternalSlot(result.obj, JS_SLOT_GETTER)->obj, getter);
    // The getter is the same function object, but its slot is marked with the kind VALUE_ACCESSOR
    // instead of VALUE_OBJECT.
    EXPECT_EQ(ValueKind(JS_InternalSlot(result.obj, JS_SLOT_GETTER)), VALUE_ACCESSOR);
    EXPECT_EQ(ValueKind(JS_InternalSlot(result.obj, JS_SLOT_SETTER)), VALUE_UNDEFINED)
        << "a number is no setter";

    ScriptValue text;
    ValueMakeString(&text, "dropped");
    StringRecord* record = text.str;
    // The extra reference keeps the record alive after the hook lets go of its own, so the count
    // can still be read: 2 before the call, 1 after. The release at the end gives up the last one.
    record->references++;
    BuiltinFunctionCode del = Hook("@@delete@@");
    ASSERT_NE(del, nullptr);
    del(&result, nullptr, nullptr, 1, &text);
    EXPECT_EQ(ValueKind(&text), VALUE_UNDEFINED);
    EXPECT_EQ(record->references, 1);
    StringRecordRelease(record);
}

TEST_F(Hooks, PrintWritesPercentSignsAndFailEndsTheRun) {
    BuiltinFunctionCode fail = Hook("testFailed");
    ASSERT_NE(fail, nullptr);
    // The percent signs must come out unchanged; used as a format, "%s" would look for an argument
    // that does not exist.
    ScriptValue text = Text("100% wrong %s"), result;
    fail(&result, nullptr, nullptr, 1, &text);
    EXPECT_EQ(errors.Text(), "100% wrong %s");
}

TEST_F(Hooks, JsonBridgeWritesEnumerableOwnPropertiesOnly) {
    QQObjectBase* object = NewObject();
    Define(object, "shown", Real(1));
    Define(object, "hidden", Real(2), JS_PROPERTY_WRITABLE);
    // Has every flag set, enumerable included, so its absence from the output is due to its
    // internal name.
    Define(object, "[[PrimitiveValue]]", Bool(true), JS_PROPERTY_ALL);
    Define(object, "text", Text("x"));
    ScriptValue pair;
    Keep(JS_NewAccessorPair(&pair));
    Define(object, "accessor", pair);
    // A property that leads back to its own object. Without a guard, writing it would go on
    // forever; the inner occurrence becomes null.
    Define(object, "self", ObjectValue(object));
    ScriptValue value = ObjectValue(object), result = Kind(VALUE_UNDEFINED);
    JSON_Stringify(&result, nullptr, nullptr, 1, &value);
    // The text is parsed again and examined as a tree, so the test does not depend on spacing or
    // key order.
    json_object* parsed = json_tokener_parse(TextOf(result).c_str());
    ValueFree(&result);
    ASSERT_NE(parsed, nullptr);
    std::set<std::string> keys;
    json_object_object_foreach(parsed, key, node) {
        (void)node;
        keys.insert(key);
    }
    EXPECT_EQ(keys, (std::set<std::string>{"shown", "text", "accessor", "self"}));
    json_object* accessor = json_object_object_get(parsed, "accessor");
    EXPECT_EQ(json_object_get_type(accessor), json_type_object) << "the pair's own listing, not a value";
    EXPECT_EQ(json_object_object_length(accessor), 0);
    EXPECT_EQ(json_object_get_type(json_object_object_get(parsed, "self")), json_type_null)
        << "an object inside itself is written once";
    // Releases the whole tree. The nodes fetched above are borrowed from it and must not be
    // released on their own.
    json_object_put(parsed);
}

TEST_F(Hooks, JsonObjectsBecomeScriptObjects) {
    // json-c replaces the value of a repeated key while parsing, so "b" holds 3 by the time the
    // tree is converted.
    json_object* parsed = json_tokener_parse("{\"b\": 1, \"a\": \"two\", \"b\": 3}");
    ScriptValue result = Kind(VALUE_UNDEFINED);
    // The bridge walks the object and leaves the conversion of each member to this callback, which
    // handles just the two node types in the text above.
    JS_ObjectFromJson(parsed, &result, [](json_object* node, ScriptValue* out) {
        if (json_object_get_type(node) == json_type_int) ValueSetReal(out, json_object_get_double(node));
        if (json_object_get_type(node) == json_type_string)
            ValueMakeString(out, json_object_get_string(node));
    });
    // The tree is freed before the properties are read, so the script object must not point into
    // it: "two" has to be a copy.
    json_object_put(parsed);
    QQObjectBase* object = Keep(result.obj);
    ScriptValue b, a;
    JS_GetOwnProperty(object, &b, "b");
    JS_GetOwnProperty(object, &a, "a");
    EXPECT_EQ(b.real, 3) << "a repeated key keeps the later value";
    EXPECT_EQ(TextOf(a), "two");
    EXPECT_EQ(a.flags & JS_PROPERTY_ALL, JS_PROPERTY_ALL);
    ValueFree(&a);
}

TEST_F(Hooks, GlobalNumberTests) {
    // The argument is converted to a number first. Empty text becomes 0 and is finite, while "abc"
    // and undefined become NaN. Infinity is the one row where both answers are false.
    const struct {
        ScriptValue argument;
        bool nan, finite;
    } cases[] = {
        {Text("abc"), true, false}, {Text(""), false, true},   {Real(INFINITY), false, false},
        {Real(1e308), false, true}, {Text("12"), false, true}, {Kind(VALUE_UNDEFINED), true, false},
    };
    for (const auto& c : cases) {
        ScriptValue argument = c.argument, result;
        JS_IsNaN(&result, nullptr, nullptr, 1, &argument);
        EXPECT_EQ(ValueKind(&result), VALUE_BOOL);
        EXPECT_EQ(result.real == 1, c.nan) << TextOf(c.argument);
        JS_IsFinite(&result, nullptr, nullptr, 1, &argument);
        EXPECT_EQ(result.real == 1, c.finite) << TextOf(c.argument);
    }
}

} // namespace
