// Conversions that reach objects (their valueOf and toString), the integer conversion and the loose and
// relational comparisons, driven with native functions standing in for script methods.
#include <cmath>
#include <string>
#include "Javascript/JS_Conversion.h"
#include "Javascript/JS_Equality.h"
#include "Code/VM_Exec.h"
#include "tests/engine/Javascript/JS_TestValues.h"

namespace {

using namespace jstest;

// The logging natives append a word here on every call, so comparing the whole string checks which
// methods ran, how often and in what order.
std::string CallLog;

void ValueOfGivesSeven(ScriptValue* result, CInstance*, CInstance*, int32_t, ScriptValue*) {
    CallLog += "valueOf ";
    ValueSetReal(result, 7);
}
void ToStringGivesText(ScriptValue* result, CInstance*, CInstance*, int32_t, ScriptValue*) {
    CallLog += "toString ";
    ValueMakeString(result, "text");
}
// Answers with the object it was called on. That is not a primitive, so a conversion has to go on
// to the other method.
void GivesThisObject(ScriptValue* result, CInstance* self, CInstance*, int32_t, ScriptValue*) {
    CallLog += "object ";
    *result = ObjectValue(JS_ThisObject(self));
}
// Sets no result and logs nothing. The 13 is what the test later finds in JS_Exception.current,
// and an empty CallLog then shows that toString was not reached.
void ThrowsBoom(ScriptValue*, CInstance*, CInstance*, int32_t, ScriptValue*) {
    ScriptValue boom = Real(13);
    JS_Throw(&boom);
}
void RecordsLeft(ScriptValue* result, CInstance*, CInstance*, int32_t, ScriptValue*) {
    CallLog += "left ";
    ValueSetReal(result, 1);
}
void RecordsRight(ScriptValue* result, CInstance*, CInstance*, int32_t, ScriptValue*) {
    CallLog += "right ";
    ValueSetReal(result, 2);
}

// The log is a global shared by all tests here, so it is emptied before each one; a word left by
// an earlier test would break the exact comparisons.
struct ObjectConversions : RuntimeTest {
    void SetUp() override {
        RuntimeTest::SetUp();
        CallLog.clear();
    }
    // An object with the given valueOf and toString natives (either may be null).
    QQObjectBase* ObjectWith(BuiltinFunctionCode valueOf, BuiltinFunctionCode toString) {
        // A null argument leaves the property undefined. The tests use this to build an object
        // whose only method gives no primitive, which makes the conversion fail.
        QQObjectBase* object = NewObject();
        if (valueOf) Define(object, "valueOf", ObjectValue(Native(valueOf)));
        if (toString) Define(object, "toString", ObjectValue(Native(toString)));
        return object;
    }
};

TEST_F(ObjectConversions, DefaultValueTriesMethodsInTheHintsOrder) {
    QQObjectBase* object = ObjectWith(ValueOfGivesSeven, ToStringGivesText);
    ScriptValue value = ObjectValue(object), result;
    // A number conversion asks valueOf first and a text conversion asks toString first. Each stops
    // at the first primitive, so two conversions leave exactly two words in the log.
    ASSERT_EQ(JS_ToNumber(&result, &value), JS_CONVERT_DONE);
    EXPECT_EQ(result.real, 7);
    ASSERT_EQ(JS_ToString(&result, &value), JS_CONVERT_DONE);
    EXPECT_EQ(TextOf(result), "text");
    ValueFree(&result);
    EXPECT_EQ(CallLog, "valueOf toString ");

    // Without a hint a Date converts through toString first, any other object through valueOf.
    CallLog.clear();
    ASSERT_EQ(F_JS_ToPrimitive(&result, &value, JS_HINT_NONE), JS_CONVERT_DONE);
    // Changing className alone turns the same object into a Date for the conversion. The first
    // call without a hint logged valueOf, this one logs toString.
    object->className = "Date";
    ASSERT_EQ(F_JS_ToPrimitive(&result, &value, JS_HINT_NONE), JS_CONVERT_DONE);
    ValueFree(&result);
    EXPECT_EQ(CallLog, "valueOf toString ");
}

TEST_F(ObjectConversions, AMethodGivingAnObjectFallsToTheOtherAndNeitherIsRefused) {
    // valueOf hands back the object, so toString is asked next and gives "text". That primitive is
    // then converted as any text would be, which ends in NaN.
    ScriptValue value = ObjectValue(ObjectWith(GivesThisObject, ToStringGivesText)), result;
    ASSERT_EQ(JS_ToNumber(&result, &value), JS_CONVERT_DONE);
    EXPECT_TRUE(std::isnan(result.real)) << "the text reads as NaN";
    EXPECT_EQ(CallLog, "object toString ");

    ScriptValue bare = ObjectValue(ObjectWith(GivesThisObject, nullptr));
    // The 3 is a marker: if the refused conversion wrote anything, the check below would see a
    // different number.
    ValueSetReal(&result, 3);
    EXPECT_EQ(JS_ToNumber(&result, &bare), JS_CONVERT_REFUSED);
    EXPECT_EQ(result.real, 3) << "a refused conversion leaves the number alone";
    EXPECT_EQ(JS_ToString(&result, &bare), JS_CONVERT_REFUSED);
    EXPECT_EQ(ValueKind(&result), VALUE_UNSET) << "a refused text conversion leaves the result unset";
}

TEST_F(ObjectConversions, AThrowInsideValueOfIsPassedOnAsStatusTwo) {
    ScriptValue value = ObjectValue(ObjectWith(ThrowsBoom, ToStringGivesText)), result;
    // Nothing catches the throw here: it is reported, and the conversion still stops at once.
    VMExecContext outer;
    // The context is a local variable, so the global pointer must be cleared before the test ends.
    // The check in between is an EXPECT, not an ASSERT, because an early return would leave the
    // pointer dangling.
    VM_CurrentContext = &outer;
    JS_PushHandler(&outer, 10, -1);
    EXPECT_EQ(JS_ToNumber(&result, &value), JS_CONVERT_THROWN);
    VM_CurrentContext = nullptr;
    EXPECT_EQ(CallLog, "") << "toString never ran";
    EXPECT_EQ(JS_Exception.current.real, 13);
}

TEST_F(ObjectConversions, ToIntegerTruncatesTowardZero) {
    const struct {
        double in, out;
    } cases[] = {{2.7, 2}, {-2.7, -2}, {NAN, 0}, {INFINITY, INFINITY}, {-INFINITY, -INFINITY}, {-0.0, 0}};
    // EXPECT_EQ treats -0.0 and 0 as equal, so the last case cannot tell which zero came back. The
    // signbit check at the end of the test does that.
    for (const auto& c : cases) {
        ScriptValue value = Real(c.in);
        EXPECT_EQ(JS_ToInteger(&value), c.out) << c.in;
    }
    // The text is first converted to a number, which trims the blanks and gives 12.9, and then
    // truncated to 12.
    ScriptValue text = Text(" 12.9 ");
    EXPECT_EQ(JS_ToInteger(&text), 12);
    EXPECT_TRUE(std::signbit(JS_ToInteger(&(text = Real(-0.0))))) << "-0 stays -0";
}

TEST_F(ObjectConversions, KindClassesAndFloatClass) {
    ScriptValue truth = Bool(true);
    EXPECT_TRUE(JS_IsPrimitive(&truth));
    ScriptValue object = ObjectValue(NewObject());
    EXPECT_FALSE(JS_IsPrimitive(&object));
    // The two kinds are different constants yet belong to one class, so this is not a plain
    // comparison of kinds. A text and a real do fall into different classes.
    EXPECT_FALSE(JS_KindsDiffer(VALUE_INT32, VALUE_BOOL));
    EXPECT_TRUE(JS_KindsDiffer(VALUE_STRING, VALUE_REAL));
    // For 1.0 the result equals the upper 32 bits of the double, 0x3FF00000. Infinity and NaN
    // share one value, 0x7FF00001, which is one above infinity's own upper half, so the result
    // cannot tell these two apart.
    EXPECT_EQ(JS_FloatClass(1.0), 0x3FF00000u);
    EXPECT_EQ(JS_FloatClass(INFINITY), 0x7FF00001u);
    EXPECT_EQ(JS_FloatClass(NAN), 0x7FF00001u);
    EXPECT_EQ(JS_FloatClass(0.0), 0u);
}

TEST_F(ObjectConversions, ToObjectCopiesObjectsAndWrapsPrimitivesOnlyWithTheirMaker) {
    QQObjectBase* object = NewObject();
    ScriptValue value = ObjectValue(object), result = Kind(VALUE_UNDEFINED);
    EXPECT_EQ(F_JS_ToObject(&result, &value), JS_CONVERT_DONE);
    EXPECT_EQ(result.obj, object);
    // Undefined and null have no object form, so both variants refuse them, whether or not
    // wrapping is possible.
    for (uint32_t kind : {VALUE_UNDEFINED, VALUE_NULL}) {
        ScriptValue empty = Kind(kind);
        EXPECT_EQ(F_JS_ToObject(&result, &empty), JS_CONVERT_REFUSED);
        EXPECT_EQ(JS_ToObjectNoWrap(&result, &empty), JS_CONVERT_REFUSED);
    }
    ScriptValue number = Real(4);
    EXPECT_EQ(F_JS_ToObject(&result, &number), JS_CONVERT_REFUSED) << "no Number object yet";
    // A lambda without captures converts to a plain function pointer and may still use a static
    // variable. The assignment is separate because a static initializer runs only once, and a
    // repeated test run would then keep the object of the first run.
    static QQObjectBase* wrapper;
    wrapper = object;
    JS_Wrappers.number = [](ScriptValue* out, const ScriptValue*) { *out = ObjectValue(wrapper); };
    // The result is reset so that the object found below must come from the wrapper and not from
    // the earlier copy.
    result = Kind(VALUE_UNDEFINED);
    EXPECT_EQ(F_JS_ToObject(&result, &number), JS_CONVERT_DONE);
    EXPECT_EQ(result.obj, object);
    EXPECT_EQ(JS_ToObjectNoWrap(&result, &number), JS_CONVERT_REFUSED) << "the no-wrap variant never wraps";
    // JS_Wrappers is global. Without the reset, later tests would call this lambda with a stale
    // object and would no longer see a primitive refused for lack of a maker.
    JS_Wrappers = {};
}

// Both helpers also check for status 0, so they suit only operands that convert. The test of
// failing operands calls the comparison functions directly.
struct Comparisons : ObjectConversions {
    bool Equal(const ScriptValue& x, const ScriptValue& y) {
        ScriptValue result = Kind(VALUE_UNDEFINED);
        EXPECT_EQ(JS_LooseEquals(&result, &x, &y), 0);
        return result.real == 1.0;
    }
    // "true", "false" or "undefined".
    std::string Less(const ScriptValue& x, const ScriptValue& y, bool leftFirst = true) {
        // The result starts as unset, which differs from undefined, so an untouched result cannot
        // pass for the "undefined" answer.
        ScriptValue result = Kind(VALUE_UNSET);
        EXPECT_EQ(JS_Compare(&result, &x, &y, leftFirst), 0);
        // The kind is tested before the payload because a comparison with NaN has a third answer
        // that is neither true nor false.
        if (ValueKind(&result) == VALUE_UNDEFINED) return "undefined";
        return result.real == 1.0 ? "true" : "false";
    }
};

TEST_F(Comparisons, LooseEqualityConvertsMixedKinds) {
    const ScriptValue undefined = Kind(VALUE_UNDEFINED), null = Kind(VALUE_NULL);
    const ScriptValue one = Real(1), zero = Real(0), nan = Real(NAN);
    const ScriptValue textOne = Text("1"), textText = Text("text");
    // The two objects have the same toString but separate identities. Against a text an object is
    // converted, so it equals "text"; against another object only identity counts, so the pair is
    // unequal.
    const ScriptValue object = ObjectValue(ObjectWith(nullptr, ToStringGivesText));
    const ScriptValue other = ObjectValue(ObjectWith(nullptr, ToStringGivesText));
    // Null equals undefined but not 0, because loose equality does not turn null into a number. A
    // bool does become one, so true equals 1 on either side.
    const struct {
        const char* what;
        ScriptValue x, y;
        bool equal;
    } cases[] = {
        {"undefined == null", undefined, null, true},
        {"null == undefined", null, undefined, true},
        {"undefined == 0", undefined, zero, false},
        {"null == 0", null, zero, false},
        {"true == 1", Bool(true), one, true},
        {"1 == true", one, Bool(true), true},
        {"'1' == 1", textOne, one, true},
        {"1 == '1'", one, textOne, true},
        {"NaN == NaN", nan, nan, false},
        {"-0 == +0", Real(-0.0), zero, true},
        {"object == its text", object, textText, true},
        {"text == object", textText, object, true},
        {"object == itself", object, object, true},
        {"two objects with equal text", object, other, false},
        {"int32 3 == 3 (int32 is no number here)", Int32(3), Real(3), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Equal(c.x, c.y), c.equal) << c.what;
}

TEST_F(Comparisons, AnObjectWithoutPrimitiveThrowsATypeError) {
    // The valueOf gives the object itself and there is no toString, so neither operator can get a
    // primitive from it.
    ScriptValue bare = ObjectValue(ObjectWith(GivesThisObject, nullptr)), one = Real(1), result;
    EXPECT_NE(JS_LooseEquals(&result, &one, &bare), 0);
    // No handler is in place, so the TypeError is also reported as an error text, while the
    // exception object stays in JS_Exception.current for the checks below.
    EXPECT_NE(errors.Text().find("Unable to find a handler for exception"), std::string::npos);
    // This has to be an ASSERT, since the next lines read the obj member, which is valid only for
    // an object.
    ASSERT_EQ(ValueKind(&JS_Exception.current), VALUE_OBJECT);
    ScriptValue message;
    JS_GetProperty(JS_Exception.current.obj, &message, "message");
    EXPECT_EQ(TextOf(message), "Failed to convert right-hand-side of == to a primitive.");
    ValueFree(&message);
    // The object is now the left operand, and the message names that side. Both operators have
    // their own wording, so the two texts are not interchangeable.
    EXPECT_EQ(JS_Compare(&result, &bare, &one, true), 1);
    JS_GetProperty(JS_Exception.current.obj, &message, "message");
    EXPECT_EQ(TextOf(message), "Comparison failed to convert left argument to primitive value.");
    ValueFree(&message);
}

TEST_F(Comparisons, RelationalComparisonOfTextsAndNumbers) {
    EXPECT_EQ(Less(Text("b"), Text("a")), "false");
    EXPECT_EQ(Less(Text("a"), Text("ab")), "true") << "a prefix is smaller";
    EXPECT_EQ(Less(Text("ab"), Text("a")), "false");
    EXPECT_EQ(Less(Text("a"), Text("a")), "false");
    EXPECT_EQ(Less(Text("Z"), Text("a")), "true");
    // The texts are U+FF61 and U+1F600. In UTF-16 the second begins with the unit D83D, which is
    // below FF61, so comparing units would give "false"; comparing code points gives "true".
    EXPECT_EQ(Less(Text("\xEF\xBD\xA1"), Text("\xF0\x9F\x98\x80")), "true") << "by code point, not unit";
    EXPECT_EQ(Less(Real(1), Real(NAN)), "undefined");
    EXPECT_EQ(Less(Real(-0.0), Real(0)), "false");
    EXPECT_EQ(Less(Real(-INFINITY), Real(-1e308)), "true");
    EXPECT_EQ(Less(Text("10"), Real(9)), "false") << "a text and a number compare as numbers";
    // Here null does become 0, unlike in loose equality, so 0 < 1 is "true". Undefined becomes
    // NaN, and the comparison has no answer.
    EXPECT_EQ(Less(Kind(VALUE_NULL), Real(1)), "true");
    EXPECT_EQ(Less(Kind(VALUE_UNDEFINED), Real(1)), "undefined");
}

TEST_F(Comparisons, TheFlagChoosesWhichOperandConvertsFirst) {
    ScriptValue left = ObjectValue(ObjectWith(RecordsLeft, nullptr));
    ScriptValue right = ObjectValue(ObjectWith(RecordsRight, nullptr));
    // The flag changes only the order of the conversions, which scripts can observe through side
    // effects. The operands keep their places, so both calls compare 1 < 2 and give "true".
    EXPECT_EQ(Less(left, right, true), "true");
    EXPECT_EQ(CallLog, "left right ");
    CallLog.clear();
    EXPECT_EQ(Less(left, right, false), "true");
    EXPECT_EQ(CallLog, "right left ");
}

} // namespace
