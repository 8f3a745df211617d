// Function objects over natives and built-in variable accessors, instanceof's test, construction, the
// arguments object, and exceptions with their handler search over interpreter contexts.
#include <string>
#include "Code/VM_Exec.h"
#include "Javascript/JS_Conversion.h"
#include "tests/engine/Javascript/JS_TestValues.h"

namespace {

using namespace jstest;

// RecordsThis leaves what it saw in these globals. They outlive a test, so a test that wants to
// prove the native did not run has to reset them first.
QQObjectBase* SeenThis;
int32_t SeenCount;
void RecordsThis(ScriptValue* result, CInstance* self, CInstance*, int32_t argc, ScriptValue*) {
    SeenThis = JS_ThisObject(self);
    SeenCount = argc;
    // A fixed value that lets the caller check that the native's result reaches it.
    ValueSetReal(result, 5);
}

// The accessor functions below share these two: SeenIndex shows which array index the runtime
// passed, and Stored plays the part of the built-in variable.
int32_t SeenIndex;
double Stored;
bool ReadsStored(CInstance*, int32_t arrayIndex, ScriptValue* result) {
    SeenIndex = arrayIndex;
    ValueSetReal(result, Stored);
    return true;
}
bool WritesStored(CInstance*, int32_t arrayIndex, ScriptValue* value) {
    SeenIndex = arrayIndex;
    // Takes the number without checking the kind, so the tests write numbers through it.
    Stored = value->real;
    return true;
}

struct Functions : RuntimeTest {};

// The caller's object serves as this until the function has a bound this, which then wins over the
// caller.
TEST_F(Functions, ANativeFunctionRunsWithThisOrItsBoundThis) {
    CScriptRef* function = Native(RecordsThis, 2);
    QQObjectBase* caller = NewObject();
    QQObjectBase* bound = NewObject();
    ScriptValue result = Kind(VALUE_UNDEFINED), argument = Real(1);
    // The return value is a status: 0 when the call was made, 1 in the refusals at the end of this
    // test. The function declares two parameters but gets one argument, so a padded call would
    // show a count of 2.
    EXPECT_EQ(JS_CallFunction(caller, &result, function, 1, &argument), 0);
    EXPECT_EQ(SeenThis, caller);
    EXPECT_EQ(SeenCount, 1) << "natives are not padded to their length";
    EXPECT_EQ(result.real, 5);
    function->boundThis = ObjectValue(bound);
    JS_CallFunction(caller, &result, function, 0, nullptr);
    EXPECT_EQ(SeenThis, bound);

    // Two ways of not being callable: an object that is no function, and a plain number. Both
    // return status 1.
    ScriptValue notAFunction = ObjectValue(caller);
    EXPECT_EQ(JS_Call(caller, &result, &notAFunction, 0, nullptr), 1);
    EXPECT_EQ(JS_Call(caller, &result, &argument, 0, nullptr), 1);
}

TEST_F(Functions, ABuiltinFunctionHasItsLengthAndOnlyAConstructorWhenAsked) {
    // A length of -1 is stored as it stands in the script-visible "length" property, with none of
    // the property flags set.
    CScriptRef* plain = Native(RecordsThis, -1);
    CScriptRef* constructor = Native(RecordsThis, 3, true);
    ScriptValue length;
    JS_GetOwnProperty(plain, &length, "length");
    EXPECT_EQ(length.real, -1);
    EXPECT_EQ(length.flags & JS_PROPERTY_ALL, 0u);
    EXPECT_STREQ(plain->className, "Function");
    // The construct pointer decides whether new works on a function; it is filled in just for the
    // registration that asks for it.
    EXPECT_EQ(plain->construct, nullptr);
    ASSERT_NE(constructor->construct, nullptr);
    ScriptValue made = Kind(VALUE_UNDEFINED);
    // Cleared so that a pointer left by an earlier test cannot pass for a call made during
    // construction.
    SeenThis = nullptr;
    constructor->construct(&made, constructor, nullptr, 0, nullptr);
    ASSERT_EQ(ValueKind(&made), VALUE_OBJECT);
    Keep(made.obj);
    EXPECT_STREQ(made.obj->className, "Object");
    EXPECT_EQ(SeenThis, nullptr) << "the default construction does not run the native";
}

// A pair wraps a built-in variable's C getter and setter as a script property. Reading the
// property runs the getter and JS_CallSetter runs the setter, both with array index 0.
TEST_F(Functions, AccessorPairsOverBuiltinVariablesPassArrayIndexZero) {
    QQObjectBase* object = NewObject();
    ScriptValue pair;
    Keep(JS_MakeAccessorPair(&pair, ReadsStored, WritesStored));
    Define(object, "score", pair, JS_PROPERTY_ENUMERABLE);
    Stored = 42;
    // -1 is a value the accessor is not expected to pass, so finding 0 afterwards proves both that
    // the getter ran and that it got index 0.
    SeenIndex = -1;
    ScriptValue read;
    JS_GetPropertyValue(object, &read, "score");
    EXPECT_EQ(read.real, 42);
    EXPECT_EQ(SeenIndex, 0);
    ScriptValue written = Real(9);
    SeenIndex = -1;
    JS_CallSetter(object, &written, &pair);
    EXPECT_EQ(Stored, 9);
    EXPECT_EQ(SeenIndex, 0);

    ScriptValue getterOnly;
    // The pair has no setter, so the call just has to return without using the null pointer.
    Keep(JS_MakeAccessorPair(&getterOnly, ReadsStored, nullptr));
    JS_CallSetter(object, &written, &getterOnly); // no setter: nothing happens
    // The variable is reused for a second pair. The first pair object still lives under "score".
    Define(object, "setterOnly", ObjectValue(Keep(JS_MakeAccessorPair(&pair, nullptr, WritesStored))));
    JS_GetPropertyValue(object, &read, "setterOnly");
    EXPECT_EQ(ValueKind(&read), VALUE_UNDEFINED) << "a pair without a getter reads as undefined";
}

// Builds the chain instance, middle, prototype, so a positive answer needs a walk of two steps and
// not just a look at the direct prototype.
TEST_F(Functions, HasInstanceWalksThePrototypeChain) {
    CScriptRef* function = Native(RecordsThis);
    QQObjectBase* prototype = NewObject();
    QQObjectBase* middle = NewObject();
    QQObjectBase* instance = NewObject();
    middle->prototype = prototype;
    instance->prototype = middle;
    ScriptValue value = ObjectValue(instance), primitive = Real(1);
    // The result has three values: 1 for an instance, 0 for none, and 2 when the function has no
    // prototype object to look for. The instanceof hook turns this last case into a thrown error.
    EXPECT_EQ(JS_OrdinaryHasInstance(function, &value), 2) << "no prototype object in slot 0";
    *JS_InternalSlot(function, JS_SLOT_PROTOTYPE) = ObjectValue(prototype);
    EXPECT_EQ(JS_OrdinaryHasInstance(function, &value), 1);
    EXPECT_EQ(JS_OrdinaryHasInstance(function, &primitive), 0);
    // The object is the function's prototype itself. It is not its own instance, because the value
    // is not compared, just what lies above it.
    ScriptValue itself = ObjectValue(prototype);
    EXPECT_EQ(JS_OrdinaryHasInstance(function, &itself), 0) << "the walk starts at the value's prototype";
}

// Slot 0 is read again on each construction, so changing it between the two calls changes the
// prototype of the next object.
TEST_F(Functions, ScriptConstructionTakesSlotZeroAsThePrototype) {
    CScriptRef* function = Native(RecordsThis);
    QQObjectBase* prototype = NewObject();
    *JS_InternalSlot(function, JS_SLOT_PROTOTYPE) = ObjectValue(prototype);
    ScriptValue made = Kind(VALUE_UNDEFINED);
    JS_ScriptConstruct(&made, function, nullptr, 0, nullptr);
    EXPECT_EQ(Keep(made.obj)->prototype, prototype);
    *JS_InternalSlot(function, JS_SLOT_PROTOTYPE) = Real(3);
    JS_ScriptConstruct(&made, function, nullptr, 0, nullptr);
    EXPECT_EQ(Keep(made.obj)->prototype, nullptr) << "a number in slot 0 gives no prototype";
}

// Two arguments go to a callee of length 3. Index 2 therefore exists and is undefined, while index
// 3 is absent, and the two results have different kinds.
TEST_F(Functions, TheArgumentsObjectExposesElementsByIndexNames) {
    CScriptRef* callee = Native(RecordsThis, 3);
    ScriptValue args[2] = {Real(10), Text("twenty")};
    ScriptValue arguments;
    JS_CreateArgumentsObject(&arguments, callee, 2, args, false);
    QQObjectBase* object = Keep(arguments.obj);
    EXPECT_STREQ(object->className, "Arguments");
    // Names made of digits are read as numbers, so "00" finds element 0. The empty name is not an
    // index and falls through to the ordinary properties. The number column matters just for the
    // rows of kind VALUE_REAL.
    const struct {
        const char* name;
        uint32_t kind;
        double number;
    } reads[] = {
        {"length", VALUE_REAL, 2},   {"0", VALUE_REAL, 10},     {"00", VALUE_REAL, 10},
        {"1", VALUE_STRING, 0},      {"2", VALUE_UNDEFINED, 0}, // padded up to the callee's length
        {"3", VALUE_UNSET, 0},       {"", VALUE_UNSET, 0},      // ordinary properties: absent
        {"callee", VALUE_OBJECT, 0},
    };
    for (const auto& read : reads) {
        ScriptValue value;
        JS_GetProperty(object, &value, read.name);
        EXPECT_EQ(ValueKind(&value), read.kind) << read.name;
        if (read.kind == VALUE_REAL) {
            EXPECT_EQ(value.real, read.number) << read.name;
        }
        // An absent property left no value in the variable, so there is nothing to release.
        if (ValueKind(&value) != VALUE_UNSET) ValueFree(&value);
    }
    ScriptValue replacement = Real(99);
    // The flags travel with the value, so the replacement has to carry them before it is stored as
    // an element.
    replacement.flags = JS_PROPERTY_ALL;
    JS_Arguments_DefineElement(object, &replacement, "1");
    ScriptValue value;
    JS_GetProperty(object, &value, "1");
    EXPECT_EQ(value.real, 99);

    // The last argument selects strict mode, the one difference from the object made above.
    JS_CreateArgumentsObject(&arguments, callee, 2, args, true);
    JS_GetProperty(Keep(arguments.obj), &value, "callee");
    EXPECT_EQ(ValueKind(&value), VALUE_UNSET) << "strict calls have no callee";
}

// The comparison is exact and respects case. argument15 is accepted and argument16 is not, and
// instance variables such as x and image_index are not on the list.
TEST_F(Functions, TheListOfScriptVisibleBuiltinVariables) {
    for (const char* name : {"score", "room_speed", "argument15", "vellmark_version", "view_yview"})
        EXPECT_TRUE(JS_IsBuiltinVariableName(name)) << name;
    for (const char* name : {"x", "image_index", "Score", "argument16", ""})
        EXPECT_FALSE(JS_IsBuiltinVariableName(name)) << name;
}

// Runs throws with and without interpreter contexts. With none, or with no handler in the chain, a
// throw is reported as an error; otherwise it moves the context that owns the handler to its catch
// or finally code.
struct Exceptions : RuntimeTest {
    void TearDown() override {
        // The contexts are local variables of a test and are gone by now, so the global must not
        // keep pointing at one while the base fixture cleans up.
        VM_CurrentContext = nullptr;
        RuntimeTest::TearDown();
    }
    // Uses the current exception as an object without a check, so it may be called only after an
    // error object was thrown, not after a thrown text or number. The text is copied out before
    // the value is released.
    std::string Message() {
        ScriptValue message;
        JS_GetProperty(JS_Exception.current.obj, &message, "message");
        std::string text = TextOf(message);
        if (ValueKind(&message) != VALUE_UNSET) ValueFree(&message);
        return text;
    }
};

TEST_F(Exceptions, AnUncaughtExceptionIsReportedWithItsTextOrItsClass) {
    ScriptValue text = Text("boom");
    // No context is current, so there is nothing to unwind to: the throw is reported at once,
    // unwinding stays false, and pending still records that an exception happened.
    JS_Throw(&text);
    EXPECT_EQ(errors.Text(), "Unable to find a handler for exception boom\nNO CALLSTACK\n");
    EXPECT_FALSE(JS_Exception.unwinding);
    EXPECT_TRUE(JS_Exception.pending);
    // Emptied so that the next comparison sees the second report alone.
    errors.texts.clear();

    // An error object has no text without the library's toString: it is still reported, by its class.
    JS_ThrowTypeError("bad");
    EXPECT_EQ(errors.Text(), "Unable to find a handler for exception [object Error]\n\n");
    EXPECT_EQ(Message(), "bad");
}

TEST_F(Exceptions, ErrorObjectsCarryTheirKind) {
    QQObjectBase* rangePrototype = NewObject();
    // Puts a known prototype in the table just for the creation of the error. The entry is cleared
    // again before the first check, so a failing assertion cannot leave a test object in the table
    // for later tests.
    JS_ErrorPrototypes[JS_ERROR_RANGE] = rangePrototype;
    ScriptValue error;
    JS_NewErrorObject(&error, JS_ERROR_RANGE, "too far");
    JS_ErrorPrototypes[JS_ERROR_RANGE] = nullptr;
    QQObjectBase* object = Keep(error.obj);
    EXPECT_STREQ(object->className, "Error");
    EXPECT_EQ(object->prototype, rangePrototype);
    for (const char* name : {"message", "name", "callstack"}) {
        ScriptValue own;
        JS_GetOwnProperty(object, &own, name);
        EXPECT_EQ(ValueKind(&own), VALUE_STRING) << name;
        EXPECT_EQ(own.flags & JS_PROPERTY_ALL, 0u) << name;
        // The name follows from the error kind passed in, JS_ERROR_RANGE, and not from the
        // message.
        if (std::string(name) == "name") {
            EXPECT_EQ(TextOf(own), "RangeError");
        }
        ValueFree(&own);
    }
    // Slot 0 of the error holds a further object whose "constructor" property leads back to the
    // error itself, so the two refer to each other.
    const ScriptValue* holder = object->FindSlotInMap(JS_SLOT_PROTOTYPE);
    ASSERT_TRUE(holder && ValueKind(holder) == VALUE_OBJECT);
    ScriptValue constructor;
    JS_GetOwnProperty(holder->obj, &constructor, "constructor");
    EXPECT_EQ(constructor.obj, object);
    Keep(holder->obj);
}

TEST_F(Exceptions, TheNearestTryBlockTakesTheThrowAcrossContexts) {
    VMExecContext outer, inner;
    // The inner context is the running one but has no handler, so the search must follow the link
    // to the outer one to succeed.
    inner.previous = &outer;
    VM_CurrentContext = &inner;
    // The handler holds two code positions: 40 for the catch block and 60 for the finally block.
    // The catch position is taken first when there is one.
    JS_PushHandler(&outer, 40, 60);
    ScriptValue thrown = Real(7);
    JS_Throw(&thrown);
    EXPECT_TRUE(errors.texts.empty());
    EXPECT_TRUE(JS_Exception.unwinding);
    EXPECT_TRUE(JS_Exception.pending);
    EXPECT_EQ(JS_Exception.handlerContext, &outer);
    EXPECT_EQ(outer.pc, 40) << "the catch block";
    EXPECT_EQ(JS_CallStatus(), JS_STATUS_THROWN);
    // Ending the catch block settles the exception: it is no longer pending and no context is
    // marked as its handler.
    JS_FinishCatch();
    EXPECT_FALSE(JS_Exception.pending);
    EXPECT_EQ(JS_Exception.handlerContext, nullptr);

    // A try block without a catch goes to its finally block, which throws on when it ends.
    JS_Exception.unwinding = false;
    JS_PopHandler(&outer);
    // A catch position of -1 means there is no catch block, so the throw lands on the finally
    // position, 80.
    JS_PushHandler(&outer, -1, 80);
    JS_Throw(&thrown);
    EXPECT_EQ(outer.pc, 80);
    // The handler must be gone before the finally block ends. Otherwise the repeated throw would
    // find the same block again instead of looking further out.
    JS_PopHandler(&outer);
    JS_Exception.unwinding = false;
    ScriptValue finallyResult = Kind(VALUE_UNDEFINED);
    // Throws the pending value again. It also arrives in the result, and with no handler left it
    // ends as an uncaught exception.
    JS_FinishFinally(&finallyResult);
    EXPECT_EQ(finallyResult.real, 7);
    EXPECT_EQ(errors.Text(), "Unable to find a handler for exception 7\nNO CALLSTACK\n")
        << "nothing further out";
}

TEST_F(Exceptions, DeletingAFixedPropertyInStrictCodeThrows) {
    QQObjectBase* object = NewObject();
    // Flags of 0 make the property non-configurable, which is what blocks the deletion.
    Define(object, "fixed", Real(1), 0);
    ScriptValue result;
    // Outside strict code the refusal is silent. The strict call below reports the same refusal as
    // a thrown error, with a result of 0.
    JS_DeleteProperty(object, &result, "fixed", false);
    EXPECT_TRUE(errors.texts.empty());
    JS_DeleteProperty(object, &result, "fixed", true);
    EXPECT_EQ(result.real, 0);
    EXPECT_EQ(Message(), "Trying to delete a non-configurable variable in a strict mode script.");
}

} // namespace
