// The Object, Function, Boolean and Error kinds of the library: statics over properties and
// extensibility, the prototype methods, apply/call/bind, wrapper objects and error texts and chains.
#include "tests/engine/Javascript/JS_LibraryFixture.h"

#include "Javascript/JS_ObjectLibrary.h"

namespace {

using namespace jstest;

// Calls the library functions as scripts do and mostly compares the shown text. Statics go through
// the Object constructor with a null this, while prototype methods are looked up on the prototype
// and given an explicit this. Show also clears a pending exception, so an expected throw has to be
// shown before the next result is checked. Reports serves as the callee where a test has to see
// which this and which arguments arrive.
struct ObjectLibrary : LibraryTest {
    QQObjectBase* ObjectKind() { return Global("Object"); }
    std::string Static(const char* name, std::vector<ScriptValue> args) {
        return Show(Call(ObjectKind(), name, nullptr, std::move(args)));
    }
};

// Gives back how many arguments it got and `this`'s class name, as "n:Class".
void Reports(ScriptValue* result, CInstance* self, CInstance*, int32_t argc, ScriptValue* args) {
    QQObjectBase* object = JS_ThisObject(self);
    std::string text =
        std::to_string(argc) + ":" + (object && object->className ? object->className : "none");
    // Numbers are cut to int and other kinds become a question mark, so 7 and 8 passed with a
    // plain object as this give "2:Object,7,8".
    for (int32_t i = 0; i < argc; ++i)
        text += ValueKind(&args[i]) == VALUE_REAL ? "," + std::to_string(int(args[i].real)) : ",?";
    ValueSetUndefined(result);
    ValueMakeString(result, text.c_str());
}

TEST_F(ObjectLibrary, KeysListOnlyEnumerableOwnNamesAndCreateRefusesAPrimitive) {
    QQObjectBase* object = NewObject();
    // Of the three properties a alone is enumerable, so keys lists nothing else.
    // getOwnPropertyNames adds b but passes over the name in double brackets.
    Define(object, "a", Real(1), JS_PROPERTY_ALL);
    Define(object, "b", Real(2), JS_PROPERTY_WRITABLE);
    Define(object, "[[PrimitiveValue]]", Real(3), 0);
    EXPECT_EQ(Static("keys", {ObjectValue(object)}), "[\"a\"]");
    const std::string names = Static("getOwnPropertyNames", {ObjectValue(object)});
    // Either order passes, as the test doesn't fix the order in which names are listed.
    EXPECT_TRUE(names == "[\"a\",\"b\"]" || names == "[\"b\",\"a\"]") << names;
    EXPECT_EQ(Static("create", {Real(5)}), "throws TypeError: NoMessage");
    EXPECT_EQ(Static("keys", {}), "throws TypeError: NoMessage");
    EXPECT_EQ(Static("keys", {Real(1)}), "throws TypeError: NoMessage");

    // create takes its second argument as a map from names to descriptors, so x becomes 4, the
    // descriptor's value, and not the descriptor object.
    QQObjectBase* properties = NewObject();
    QQObjectBase* descriptor = NewObject();
    Define(descriptor, "value", Real(4));
    Define(descriptor, "enumerable", Bool(true));
    Define(properties, "x", ObjectValue(descriptor));
    ScriptValue made = Call(ObjectKind(), "create", nullptr, {ObjectValue(object), ObjectValue(properties)});
    ASSERT_EQ(ValueKind(&made), VALUE_OBJECT);
    EXPECT_EQ(made.obj->prototype, object);
    EXPECT_EQ(Show(Get(made.obj, "x")), "4");
    EXPECT_EQ(Show(Get(made.obj, "a")), "1") << "inherited";
    EXPECT_EQ(Static("getPrototypeOf", {Call(ObjectKind(), "create", nullptr, {Kind(VALUE_NULL)})}), "null");
}

TEST_F(ObjectLibrary, PrototypeMethodsGiveTheirOwnKindsOfResult) {
    QQObjectBase* object = NewObject();
    Define(object, "on", Real(1), JS_PROPERTY_ALL);
    Define(object, "off", Real(1), JS_PROPERTY_WRITABLE);
    QQObjectBase* prototype = JS_ObjectPrototype;
    EXPECT_EQ(Show(Call(prototype, "toString", object)), "\"[object Object]\"");
    // The prototype's own class name is [[Object]], which shows up in its text and tells it apart
    // from ordinary objects.
    EXPECT_EQ(Show(Call(prototype, "toString", prototype)), "\"[object [[Object]]]\"");
    // propertyIsEnumerable answers with the numbers 1 and 0, hasOwnProperty with booleans.
    // isPrototypeOf mixes the two: a boolean for the object below, the number 0 for a primitive.
    EXPECT_EQ(Show(Call(prototype, "propertyIsEnumerable", object, {Text("on")})), "1");
    EXPECT_EQ(Show(Call(prototype, "propertyIsEnumerable", object, {Text("off")})), "0");
    EXPECT_EQ(Show(Call(prototype, "hasOwnProperty", object, {Text("off")})), "true");
    EXPECT_EQ(Show(Call(prototype, "hasOwnProperty", object, {Text("toString")})), "false");
    EXPECT_EQ(Show(Call(prototype, "isPrototypeOf", prototype, {ObjectValue(object)})), "true");
    EXPECT_EQ(Show(Call(prototype, "isPrototypeOf", prototype, {Real(1)})), "0");
    EXPECT_EQ(Show(Call(prototype, "toLocaleString", object)), "\"[object Object]\"");
}

TEST_F(ObjectLibrary, SealFreezeAndTheirTestsLookAtEnumerableOwnProperties) {
    QQObjectBase* hidden = NewObject();
    // h is still configurable, which by the usual rule makes an object unsealed. isSealed says
    // true all the same because it passes over non-enumerable properties.
    Define(hidden, "h", Real(1), JS_PROPERTY_CONFIGURABLE);
    Call(ObjectKind(), "preventExtensions", nullptr, {ObjectValue(hidden)});
    EXPECT_EQ(Static("isSealed", {ObjectValue(hidden)}), "true") << "only non-enumerable properties";
    QQObjectBase* object = NewObject();
    Define(object, "a", Real(1));
    EXPECT_EQ(Static("isFrozen", {ObjectValue(object)}), "false");
    Call(ObjectKind(), "freeze", nullptr, {ObjectValue(object)});
    EXPECT_EQ(Static("isFrozen", {ObjectValue(object)}), "true");
    EXPECT_EQ(Static("isExtensible", {ObjectValue(object)}), "false");
    ScriptValue two = Real(2);
    // The last argument decides how a refused write ends: false drops it silently, true throws.
    JS_Put(object, &two, "a", false);
    EXPECT_EQ(Show(Get(object, "a")), "1") << "a frozen property keeps its value";
    JS_Put(object, &two, "a", true);
    // The undefined value is a filler. Show looks at the pending exception first, and showing it
    // here also clears it.
    EXPECT_EQ(Show(Kind(VALUE_UNDEFINED)), "throws TypeError: NoMessage");
}

TEST_F(ObjectLibrary, PutCallsAnInheritedSetterAndMakesNoOwnProperty) {
    QQObjectBase* prototype = NewObject();
    ScriptValue pair;
    // Getter and setter are the same native, as the test just needs an accessor on the prototype
    // for the write to find.
    JS_MakeNativeAccessorPair(&pair, Reports, Reports);
    Keep(pair.obj);
    Define(prototype, "p", pair);
    QQObjectBase* object = NewObject();
    object->prototype = prototype;
    ScriptValue value = Real(3);
    JS_Put(object, &value, "p", true);
    ScriptValue own;
    JS_GetOwnProperty(object, &own, "p");
    // Unset means that no own property was made by the write to p. No accessor is defined for q,
    // so the next write stores a plain value.
    EXPECT_EQ(ValueKind(&own), VALUE_UNSET);
    JS_Put(object, &value, "q", true);
    EXPECT_EQ(Show(Get(object, "q")), "3");
}

TEST_F(ObjectLibrary, ConstructionWrapsPrimitivesAndKeepsObjects) {
    EXPECT_EQ(Show(Construct("Object", {Real(2)})), "[object Number]");
    EXPECT_EQ(Show(Construct("Object", {Bool(true)})), "[object Boolean]");
    QQObjectBase* object = NewObject();
    // Compared by pointer, as a copy would show the same text.
    EXPECT_EQ(Construct("Object", {ObjectValue(object)}).obj, object);
    // Object called without new converts as well: null gives a plain object and 1 a Number
    // wrapper.
    EXPECT_EQ(Show(Call(GlobalObject, "Object", nullptr, {Kind(VALUE_NULL)})), "[object Object]");
    EXPECT_EQ(Show(Call(GlobalObject, "Object", nullptr, {Real(1)})), "[object Number]");
}

TEST_F(ObjectLibrary, ApplyCallAndBindChooseThisAndPassArguments) {
    // The declared length 3 matters below, where bind subtracts the number of bound arguments from
    // it.
    CScriptRef* reports = Native(Reports, 3);
    QQObjectBase* fn = JS_FunctionPrototype;
    QQObjectBase* list = NewObject();
    // A fractional length is cut to 2, so elements 0 and 1 are passed. The list is a plain object
    // with a length and index properties, not an Array.
    Define(list, "length", Real(2.5));
    Define(list, "0", Real(7));
    Define(list, "1", Real(8));
    QQObjectBase* receiver = NewObject();
    EXPECT_EQ(Show(Call(fn, "apply", reports, {ObjectValue(receiver), ObjectValue(list)})),
              "\"2:Object,7,8\"");
    EXPECT_EQ(Show(Call(fn, "apply", reports, {ObjectValue(receiver), Real(1)})),
              "throws TypeError: Second argument to Function.prototype.apply is not an object");
    EXPECT_EQ(Show(Call(fn, "apply", reports, {Kind(VALUE_NULL), Kind(VALUE_NULL)})), "\"0:Object\"")
        << "the global scope";
    // The first argument becomes this, with 4 wrapped in a Number object, and isn't counted, which
    // leaves one argument.
    EXPECT_EQ(Show(Call(fn, "call", reports, {Real(4), Real(5)})), "\"1:Number,5\"");
    EXPECT_EQ(Show(Call(fn, "call", NewObject(), {})),
              "throws TypeError: Using Function.prototype.call on a non-callable object");
    EXPECT_EQ(Show(Call(fn, "apply", reports, {})), "\"0:Object\"") << "absent arguments read as undefined";

    ScriptValue bound = Call(fn, "bind", reports, {ObjectValue(receiver), Real(1), Real(2)});
    ASSERT_NE(JS_FunctionOf(&bound), nullptr);
    // 3 declared minus 2 bound leaves 1. With four bound, as in the next check, the difference
    // would be -1 and the length stops at 0.
    EXPECT_EQ(Show(Get(bound.obj, "length")), "1");
    EXPECT_EQ(Show(Get(Call(fn, "bind", reports, {Kind(VALUE_NULL), Real(1), Real(2), Real(3), Real(4)}).obj,
                       "length")),
              "0");
    EXPECT_EQ(Show(Get(bound.obj, "caller")), "throws TypeError: NoMessage");
    EXPECT_EQ(Show(Get(bound.obj, "[[BoundArgs]]")), "[1,2]");
    // A call from native code passes the bound arguments in front of its own, as callv does.
    for (const auto& [given, expected] : {std::pair{std::vector<ScriptValue>{}, "2:Object,1,2"},
                                          std::pair{std::vector<ScriptValue>{Real(9)}, "3:Object,1,2,9"}}) {
        // This call bypasses the fixture's Call, so the result isn't in its list and is freed by
        // hand below.
        ScriptValue answer = Kind(VALUE_UNDEFINED);
        std::vector<ScriptValue> args = given;
        JS_CallFunction(NewObject(), &answer, JS_FunctionOf(&bound), int32_t(args.size()), args.data());
        EXPECT_EQ(answer.str ? std::string(answer.str->text) : "", expected);
        ValueFree(&answer);
    }
}

TEST_F(ObjectLibrary, FunctionTextsAndTheFunctionConstructorThatMakesNothing) {
    CScriptRef* reports = Native(Reports);
    // The test doesn't fix what follows 0x, so just the beginning of the text is compared.
    const std::string text = TextOf(Call(JS_FunctionPrototype, "toString", reports));
    EXPECT_EQ(text.rfind("function 0x", 0), 0u) << text;
    EXPECT_EQ(Show(Call(JS_FunctionPrototype, "toString", JS_FunctionPrototype)),
              "throws TypeError: NoMessage");
    EXPECT_EQ(Show(Call(GlobalObject, "Function", nullptr, {Text("return 1")})), "undefined");
    EXPECT_EQ(JS_FunctionPrototype->prototype, JS_ObjectPrototype);
    EXPECT_EQ(GlobalObject->prototype, JS_ObjectPrototype);
}

TEST_F(ObjectLibrary, BooleanWrappersAndTheirMethods) {
    QQObjectBase* prototype = Get(Global("Boolean"), "prototype").obj;
    ASSERT_EQ(prototype, nullptr) << "the prototype lives in slot 0, not a property";
    ScriptValue wrapper = Construct("Boolean", {Real(2)});
    // The constructor doesn't show its prototype as a property, so it is taken from an instance.
    QQObjectBase* booleanPrototype = wrapper.obj->prototype;
    // The prototype is itself accepted as a Boolean and holds false.
    EXPECT_EQ(Show(Call(booleanPrototype, "toString", booleanPrototype)), "\"false\"");
    EXPECT_EQ(Show(Call(booleanPrototype, "valueOf", booleanPrototype)), "false");
    EXPECT_EQ(Show(Call(booleanPrototype, "toString", wrapper.obj)), "\"true\"");
    EXPECT_EQ(Show(Call(booleanPrototype, "toString", Construct("Number", {Real(1)}).obj)),
              "throws TypeError: Boolean.toString : object is not a Boolean");
    // -0 is false as text and true as bits.
    ScriptValue negativeZero = Bool(false);
    // The double is overwritten directly so that the value keeps its boolean kind. -0.0 compares
    // equal to 0 but has its sign bit set, which is how the two methods come to differ.
    negativeZero.real = -0.0;
    JS_DefineValue(wrapper.obj, "[[PrimitiveValue]]", &negativeZero, 0);
    wrapper.obj->SetOwnedValue("[[PrimitiveValue]]", &negativeZero, 0);
    EXPECT_EQ(Show(Call(booleanPrototype, "toString", wrapper.obj)), "\"false\"");
    EXPECT_EQ(Show(Call(booleanPrototype, "valueOf", wrapper.obj)), "true");
    EXPECT_EQ(Show(Call(GlobalObject, "Boolean", nullptr, {Text("")})), "false");
}

TEST_F(ObjectLibrary, ErrorTextsChainsAndClass) {
    ScriptValue bad = Construct("TypeError", {Text("bad")});
    QQObjectBase* errorPrototype = JS_ErrorPrototypes[JS_ERROR_PLAIN];
    // The method is found on the plain error prototype while this is the TypeError, so the name in
    // the text comes from the object passed as this.
    EXPECT_EQ(Show(Call(errorPrototype, "toString", bad.obj)), "\"TypeError: bad\"");
    // Calling without new makes an error object too. With no message the text is the name alone,
    // without the colon.
    EXPECT_EQ(Show(Call(errorPrototype, "toString", Call(GlobalObject, "TypeError", nullptr).obj)),
              "\"TypeError\"");
    EXPECT_EQ(Show(Call(errorPrototype, "toString", errorPrototype)), "throws TypeError: NoMessage");
    ScriptValue range = Construct("RangeError", {Text("far")});
    // The class is Error for a RangeError too. The kind shows in the prototype, whose own
    // prototype is the plain error prototype.
    EXPECT_STREQ(range.obj->className, "Error");
    EXPECT_EQ(range.obj->prototype, JS_ErrorPrototypes[JS_ERROR_RANGE]);
    EXPECT_EQ(range.obj->prototype->prototype, errorPrototype);
    EXPECT_EQ(errorPrototype->prototype, JS_ObjectPrototype);
    // An explicit undefined counts as no message, so the word undefined doesn't end up in the
    // text.
    EXPECT_EQ(Show(Call(errorPrototype, "toString", Construct("Error", {Kind(VALUE_UNDEFINED)}).obj)),
              "\"Error\"");
    // Inside a catch block the caught exception is still pending: the text is made all the same.
    JS_Exception.pending = true;
    ScriptValue text = Call(errorPrototype, "toString", bad.obj);
    // The flag must be down before a result is shown again, or Show would report an exception in
    // place of the value.
    JS_Exception.pending = false;
    EXPECT_EQ(TextOf(text), "TypeError: bad");
}

} // namespace
