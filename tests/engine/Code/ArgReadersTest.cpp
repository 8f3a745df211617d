/*
 * Checks how built-in functions read their arguments: the tests pass script values and a
 * zero-based position to the Arg readers, then compare the returned value and the error text. The
 * readers take the name in their messages from the global CurrentBuiltin, so the fixture points it
 * at its own entry before a test. RuntimeErrorCapture is placed where an error is expected and
 * collects the text. Strings made with ValueMakeString are freed by the test that made them.
 */
#include "Value/ArgReaders.h"
#include "Code/Code_Function.h"
#include "tests/support/RuntimeErrorCapture.h"
#include "tests/support/TestValues.h"
#include <gtest/gtest.h>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

// Runs the reader as the built-in of the given name.
class ArgReaders : public ::testing::Test {
  protected:
    void SetUp() override {
        strcpy(entry.name, "draw_sprite");
        CurrentBuiltin = &entry;
    }
    // The entry dies with the fixture, so the global must not keep pointing at it.
    void TearDown() override { CurrentBuiltin = nullptr; }
    BuiltinFunctionEntry entry{};
};

TEST_F(ArgReaders, WrongKindsNameTheBuiltinThePositionAndTheKind) {
    RuntimeErrorCapture errors;
    ScriptValue args[3] = {TestNumber(1), TestNumber(2), TestOfKind(VALUE_UNDEFINED)};
    // The position counts from zero in the call but from one in the message: position 2 is
    // reported as argument 3.
    EXPECT_EQ(ArgReal(args, 2), 0.0);
    EXPECT_EQ(errors.Text(), "draw_sprite argument 3 incorrect type (undefined) expecting a Number (QQGR)");

    // Pairs a reader with the end of its message and checks its fallback too: -1 for a number or
    // pointer, null for a string, zero or false for the rest.
    const struct {
        const char* expected;
        void (*read)(ScriptValue*);
    } readers[] = {
        {"(array) expecting a Number or Pointer",
         [](ScriptValue* a) { EXPECT_EQ(ArgNumberOrPointer(a, 0), -1); }},
        {"(array) expecting a Number (QQGB)", [](ScriptValue* a) { EXPECT_FALSE(ArgBool(a, 0)); }},
        {"(array) expecting a Number (QQGI32)", [](ScriptValue* a) { EXPECT_EQ(ArgInt32(a, 0), 0); }},
        {"(array) expecting a Number (QQGU32)", [](ScriptValue* a) { EXPECT_EQ(ArgUInt32(a, 0), 0u); }},
        {"(array) expecting a Number", [](ScriptValue* a) { EXPECT_EQ(ArgInt64(a, 0), 0); }},
        {"(array) expecting a Number (QQGF)", [](ScriptValue* a) { EXPECT_EQ(ArgFloat(a, 0), 0.0f); }},
        {"(array) expecting a String (QQGS)", [](ScriptValue* a) { EXPECT_EQ(ArgString(a, 0), nullptr); }},
    };
    ScriptValue array = TestOfKind(VALUE_ARRAY);
    for (const auto& reader : readers) {
        // One capture serves the whole loop, so the previous reader's message has to go first.
        errors.texts.clear();
        reader.read(&array);
        EXPECT_EQ(errors.Text(), std::string("draw_sprite argument 1 incorrect type ") + reader.expected);
    }
}

TEST_F(ArgReaders, IntegerReadersTruncateAndTreatNaNAndInfinityAsZero) {
    ScriptValue text;
    ValueMakeString(&text, "12");
    ScriptValue args[] = {TestNumber(2.9),
                          TestNumber(-2.9),
                          TestNumber(std::nan("")),
                          TestNumber(std::numeric_limits<double>::infinity()),
                          text,
                          TestNumber(-1),
                          TestNumber(3e9)};
    EXPECT_EQ(ArgInt32(args, 0), 2);
    EXPECT_EQ(ArgInt32(args, 1), -2);
    EXPECT_EQ(ArgInt32(args, 2), 0);
    EXPECT_EQ(ArgInt32(args, 3), 0);
    EXPECT_EQ(ArgInt32(args, 4), 12);
    // 3e9 is above the largest int32, 2147483647, and gives INT32_MIN rather than the wrapped
    // -1294967296.
    EXPECT_EQ(ArgInt32(args, 6), INT32_MIN);
    // A negative number wraps modulo 2^32, so -1 becomes 4294967295, while 3e9 fits and stays as
    // it is.
    EXPECT_EQ(ArgUInt32(args, 5), 4294967295u);
    EXPECT_EQ(ArgUInt32(args, 6), 3000000000u);
    EXPECT_EQ(ArgInt64(args, 6), 3000000000);
    EXPECT_EQ(ArgReal(args, 3), 0.0);
    EXPECT_EQ(ArgReal(args, 4), 12.0);
    ValueFree(&text);
}

TEST_F(ArgReaders, BoolAndNumberOrPointerKeepTheirOwnRules) {
    ScriptValue boolQuarter = TestNumber(0.25);
    boolQuarter.kind = VALUE_BOOL;
    ScriptValue args[] = {TestNumber(0.5), TestNumber(0.6), boolQuarter, TestNumber(-3.7)};
    // A number of 0.5 is still false and 0.6 is true, but a bool holding 0.25 is true: the limit
    // for numbers does not apply to the bool kind.
    EXPECT_FALSE(ArgBool(args, 0));
    EXPECT_TRUE(ArgBool(args, 1));
    EXPECT_TRUE(ArgBool(args, 2));
    EXPECT_EQ(ArgNumberOrPointer(args, 3), -3);

    RuntimeErrorCapture errors;
    EXPECT_EQ(ArgNumberOrPointer(args, 2), -1); // no bool here
    EXPECT_EQ(errors.Text(), "draw_sprite argument 3 incorrect type (bool) expecting a Number or Pointer");
}

TEST_F(ArgReaders, StringsReadTheirTextAndNumbersPrint) {
    ScriptValue text, nullText;
    ValueMakeString(&text, "abc");
    ValueMakeString(&nullText, nullptr);
    ScriptValue args[] = {TestNumber(3), TestNumber(2.5), text, nullText};
    EXPECT_STREQ(ArgString(args, 0), "3");
    EXPECT_STREQ(ArgString(args, 1), "2.50");
    // Compares pointers, not text: the reader returns the string record's own characters, which
    // last only as long as that record.
    EXPECT_EQ(ArgString(args, 2), text.str->text);
    EXPECT_EQ(ArgString(args, 3), nullptr);
    ValueFree(&text);
    ValueFree(&nullText);
}

TEST_F(ArgReaders, ArrayElementPointerReadsWithoutSideEffects) {
    ScriptValue array = TestOfKind(VALUE_UNDEFINED), one = TestNumber(1);
    ValueArraySet(&array, &one, 2);
    // Both ownership marks are cleared so that a read which claimed the array would show in the
    // check of `owned` below.
    array.arr->owned = false;
    array.flags &= ~VALUE_FLAG_ARRAY_OWNER;
    EXPECT_EQ(ArgArrayElementPtr(&array, 2)->real, 1);
    // An index without an element gives null, and the row count of 1 checked below shows that
    // asking for it did not grow the array.
    EXPECT_EQ(ArgArrayElementPtr(&array, 32001), nullptr);
    EXPECT_EQ(ArgArrayElementPtr(&array, -1), nullptr);
    EXPECT_FALSE(array.arr->owned);
    EXPECT_EQ(array.arr->rowCount, 1);
    ScriptValue number = TestNumber(1);
    EXPECT_EQ(ArgArrayElementPtr(&number, 0), nullptr);
    RuntimeErrorCapture errors;
    ScriptValue unset = TestOfKind(VALUE_UNSET);
    EXPECT_EQ(ArgArrayElementPtr(&unset, 0), nullptr);
    EXPECT_EQ(errors.Text(), "ARRAY argument is unset");
    ValueFree(&array);
}

} // namespace
