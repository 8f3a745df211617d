/*
 * Covers turning script values into text and into plain numbers, pointers and booleans, along with
 * kind names and the growing text buffer. Values are built by kind, converted or printed, and
 * compared with exact results, including the limits of the integer ranges and arrays that contain
 * themselves. Printing appends to a caller's buffer that may be replaced as it grows, while number
 * conversions look through an array to its first element. Strings and arrays hold counted records,
 * so the tests release them, and they break a cycle before letting its array go.
 */
#include "Value/ValueConversion.h"
#include "Object/QQObjectBase.h"
#include "Platform/MemoryManager.h"
#include "tests/support/RuntimeErrorCapture.h"
#include "tests/support/TestValues.h"
#include <gtest/gtest.h>
#include <cmath>
#include <limits>
#include <string>

namespace {

// Begins with a tiny buffer of 4 bytes so that longer texts force it to grow. ValuePrint gets the
// start, position and capacity by address because growing may move the block; hence the text is
// cut from the updated pointers and the updated start is the one freed.
std::string Printed(ScriptValue* value) {
    int32_t capacity = 4;
    char* start = static_cast<char*>(VEL_ALLOC(uint32_t(capacity), true));
    char* position = start;
    ValuePrint(&position, &start, &capacity, value);
    std::string text(start, position);
    MemoryManager_Free(start);
    return text;
}

// -0.125 lies exactly halfway between two decimals and rounds to the even digit, -0.12. 1e20 is
// whole but beyond the int64 range, so it takes the form with two decimals.
TEST(ValuePrint, NumbersPrintAsIntegersWhenWholeElseWithTwoDecimals) {
    const struct {
        double real;
        const char* text;
    } cases[] = {
        {3.0, "3"},
        {2.5, "2.50"},
        {-0.125, "-0.12"},
        {1e18, "1000000000000000000"},
        {1e20, "100000000000000000000.00"},
        {std::nan(""), "NaN"},
    };
    for (const auto& c : cases) {
        ScriptValue value = TestNumber(c.real);
        EXPECT_EQ(Printed(&value), c.text) << c.real;
    }
}

TEST(ValuePrint, EveryKindHasItsForm) {
    ScriptValue boolNaN = TestOfKind(VALUE_BOOL);
    // A NaN bool prints as 1, although a NaN number prints as "NaN".
    boolNaN.real = std::nan("");
    ScriptValue int32 = TestOfKind(VALUE_INT32);
    int32.i32 = -7;
    ScriptValue text = TestText("words"), nullText = TestText(nullptr);
    ScriptValue int64 = TestOfKind(VALUE_INT64, INT64_MIN), undefined = TestOfKind(VALUE_UNDEFINED),
                nullObject = TestOfKind(VALUE_OBJECT), vec3 = TestOfKind(VALUE_VEC3);
    EXPECT_EQ(Printed(&boolNaN), "1");
    EXPECT_EQ(Printed(&int32), "-7");
    EXPECT_EQ(Printed(&int64), "-9223372036854775808");
    EXPECT_EQ(Printed(&text), "words");
    EXPECT_EQ(Printed(&nullText), "");
    EXPECT_EQ(Printed(&undefined), "undefined");
    EXPECT_EQ(Printed(&nullObject), "null");
    EXPECT_EQ(Printed(&vec3), "");
    ValueFree(&text);
    ValueFree(&nullText);

    // The capture starts only here because the unset kind is the one that reports an error; it
    // still prints as empty text.
    RuntimeErrorCapture errors;
    ScriptValue unset = TestOfKind(VALUE_UNSET);
    EXPECT_EQ(Printed(&unset), "");
    EXPECT_EQ(errors.Text(), "STRING argument is unset");
}

TEST(ValuePrint, ArraysPrintRowByRowAndStopAtThemselves) {
    ScriptValue array = TestOfKind(VALUE_UNDEFINED), one = TestNumber(1), two = TestNumber(2);
    ValueArraySet(&array, &one, 0);
    ValueArraySet(&array, &two, 1);
    // The outer braces belong to the array and the inner ones to its row. A row is followed by a
    // comma even when it is the last, which explains the gap before the closing brace.
    EXPECT_EQ(Printed(&array), "{ { 1,2 },  }");

    ScriptValue empty = TestOfKind(VALUE_ARRAY);
    // A record with no rows prints just the outer braces.
    empty.arr = ArrayRecordCreate(&empty);
    EXPECT_EQ(Printed(&empty), "{  }");

    // Itself as the first element, and again after a ",": both print as an empty pair of braces.
    ValueArraySet(&array, &array, 0);
    ValueArraySet(&array, &array, 2);
    EXPECT_EQ(Printed(&array), "{ { {  },2,{  } },  }");
    // The cycle keeps the record alive: break it before letting go.
    ValueArraySet(&array, &one, 0);
    ValueArraySet(&array, &one, 2);
    ValueFree(&array);
    ValueFree(&empty);
}

TEST(ValuePrint, ARowPrintedTwiceWithoutACommaBetweenPrintsEmptyTheSecondTime) {
    ScriptValue inner = TestOfKind(VALUE_UNDEFINED), outer = TestOfKind(VALUE_UNDEFINED), one = TestNumber(1);
    ValueArraySet(&inner, &one, 0);
    ValueArraySet(&outer, &inner, 0);
    // Index 32000 is the first column of the second row. The two places that hold inner are then
    // in different rows, with no element comma between them, and the second prints as an empty
    // pair of braces.
    ValueArraySet(&outer, &inner, 32000);
    EXPECT_EQ(Printed(&outer), "{ { { { 1 },  } }, { {  } },  }");
    ValueFree(&outer);
    ValueFree(&inner);
}

// Printing and releasing walk nested arrays without the call stack, however deep the nesting.
TEST(ValuePrint, VeryDeeplyNestedArraysPrintAndReleaseWithoutOverflowingTheStack) {
    // Deep enough that one call frame per level would exhaust an ordinary call stack.
    constexpr int kDepth = 300000;
    ScriptValue current = TestNumber(7);
    for (int i = 0; i < kDepth; ++i) {
        ScriptValue outer = TestOfKind(VALUE_UNDEFINED);
        ValueArraySet(&outer, &current, 0);
        // The new outer array holds its own reference to the inner one, so this release leaves the
        // chain with a single holder.
        ValueFree(&current);
        // The move hands outer's reference over to current, which is why outer is not freed.
        ValueMove(&current, &outer);
    }
    const std::string printed = Printed(&current);
    // Each level adds an opening "{ { " and a closing " },  }" around the 7, so the expected text
    // can be built with two plain loops.
    std::string expected;
    for (int i = 0; i < kDepth; ++i)
        expected += "{ { ";
    expected += "7";
    for (int i = 0; i < kDepth; ++i)
        expected += " },  }";
    EXPECT_EQ(printed, expected);
    ValueFree(&current);
}

TEST(ValueConversion, ConvertsEachKindByTheTable) {
    ScriptValue text = TestText("3.5abc"), letters = TestText("abc"), spaced = TestText(" 42"),
                hex = TestText("ff");
    // 2^32 + 5 does not fit an int32; the conversion keeps the low 32 bits, which are 5. The -2.7
    // is cut toward zero to -2.
    ScriptValue int64 = TestOfKind(VALUE_INT64, (int64_t(1) << 32) + 5), minus = TestNumber(-2.7);
    ScriptValue int32 = TestOfKind(VALUE_INT32);
    int32.i32 = -1;
    EXPECT_EQ(ValueToReal(&text), 3.5);
    EXPECT_EQ(ValueToReal(&letters), 0);
    EXPECT_EQ(ValueToInt32(&minus), -2);
    EXPECT_EQ(ValueToInt32(&spaced), 42);
    EXPECT_EQ(ValueToInt32(&int64), 5);
    EXPECT_EQ(ValueToInt64(&int64), (int64_t(1) << 32) + 5);
    // Text is read as hexadecimal when a pointer is wanted, so "ff" is 255.
    EXPECT_EQ(ValueToPointer(&hex), 255);
    ScriptValue half = TestNumber(0.5), justAbove = TestNumber(0.51);
    // A number is true only above 0.5: exactly 0.5 is false, 0.51 is true, and a negative integer
    // such as -1 is false.
    EXPECT_FALSE(ValueToBool(&half));
    EXPECT_TRUE(ValueToBool(&justAbove));
    EXPECT_FALSE(ValueToBool(&int32));
    for (ScriptValue* v : {&text, &letters, &spaced, &hex})
        ValueFree(v);
}

TEST(ValueConversion, OutOfRangeNumbersGiveTheLowestInteger) {
    const double cases[] = {3e9, -3e9, 1e300, std::numeric_limits<double>::infinity(), std::nan("")};
    for (double real : cases) {
        ScriptValue value = TestNumber(real);
        EXPECT_EQ(ValueToInt32(&value), INT32_MIN) << real;
        // 3e9 and -3e9 overflow an int32 but fit an int64, so the int64 check applies only to the
        // values outside both ranges.
        if (std::fabs(real) > 1e19 || std::isnan(real)) {
            EXPECT_EQ(ValueToInt64(&value), INT64_MIN) << real;
        }
    }
    // The fraction is cut before the range matters, so 2147483647.9 still gives the highest int32.
    ScriptValue edge = TestNumber(2147483647.9);
    EXPECT_EQ(ValueToInt32(&edge), INT32_MAX);
    // Both ends of each range, just inside and just outside.
    const struct {
        double real;
        int32_t int32;
        int64_t int64;
    } edges[] = {
        {-2147483648.9, INT32_MIN, -2147483648},
        {-2147483649.0, INT32_MIN, -2147483649},
        {2147483648.0, INT32_MIN, 2147483648},
        {-0.99, 0, 0},
        {-9223372036854775808.0, INT32_MIN, INT64_MIN},
        {9223372036854775808.0, INT32_MIN, INT64_MIN},
        {9223372036854774784.0, INT32_MIN, 9223372036854774784},
        {-std::numeric_limits<double>::infinity(), INT32_MIN, INT64_MIN},
    };
    for (const auto& sample : edges) {
        ScriptValue value = TestNumber(sample.real);
        EXPECT_EQ(ValueToInt32(&value), sample.int32) << sample.real;
        EXPECT_EQ(ValueToInt64(&value), sample.int64) << sample.real;
    }
}

TEST(ValueConversion, AnArrayConvertsThroughItsFirstElementMadeWhenMissing) {
    ScriptValue array = TestOfKind(VALUE_ARRAY);
    array.arr = ArrayRecordCreate(&array);
    // Reading changes the array: it had no rows, and the conversion creates row 0 with one
    // element, which counts as 0.
    EXPECT_EQ(ValueToReal(&array), 0);
    ASSERT_EQ(array.arr->rowCount, 1);
    EXPECT_EQ(array.arr->rows[0].length, 1);

    ScriptValue nested = TestOfKind(VALUE_UNDEFINED), text = TestText("7");
    ValueArraySet(&nested, &text, 0);
    // The conversion follows first elements through both arrays to the text "7".
    ValueArraySet(&array, &nested, 0);
    EXPECT_EQ(ValueToInt32(&array), 7);

    // A first element that is the array itself converts as undefined instead of looping.
    ValueArraySet(&nested, &nested, 0);
    EXPECT_EQ(ValueToReal(&nested), 0);
    // Overwriting the element removes the array's hold on itself, so that the release below can
    // bring its count to zero.
    ValueArraySet(&nested, &text, 0);
    ValueFree(&nested);
    ValueFree(&array);
    ValueFree(&text);
}

TEST(ValueConversion, RefusedAndUnsetKindsReportTheirConversion) {
    const struct {
        uint32_t kind;
        const char* real;
        const char* boolean;
    } cases[] = {
        {VALUE_OBJECT, "REAL argument incorrect type 6", "bool argument incorrect type 6"},
        {VALUE_VEC3, "REAL argument incorrect type 4", "bool argument incorrect type 4"},
        {VALUE_UNSET, "REAL argument is unset", "bool argument is unset"},
    };
    for (const auto& c : cases) {
        RuntimeErrorCapture errors;
        ScriptValue value = TestOfKind(c.kind);
        EXPECT_EQ(ValueToReal(&value), 0);
        EXPECT_FALSE(ValueToBool(&value));
        // Each refused conversion reports once and returns 0 or false, so the two calls leave two
        // messages in call order.
        ASSERT_EQ(errors.texts.size(), 2u);
        EXPECT_EQ(errors.texts[0], c.real);
        EXPECT_EQ(errors.texts[1], c.boolean);
    }
    RuntimeErrorCapture errors;
    ScriptValue unset = TestOfKind(VALUE_UNSET);
    ValueToInt32(&unset);
    ValueToInt64(&unset);
    ValueToPointer(&unset);
    // Text() joins the collected messages with line breaks, which lets one comparison check the
    // order of the three conversions as well.
    EXPECT_EQ(errors.Text(), "I32 argument is unset\nI64 argument is unset\nPTR argument is unset");
}

TEST(ValueKindName, NamesEveryKindAndUnknownAbove) {
    // The position in the table is the kind's number, so the order must follow the numbering of
    // the kinds.
    const char* names[] = {"number", "string", "array", "ptr",      "vec3", "undefined", "object",  "int32",
                           "vec4",   "vec44",  "int64", "accessor", "null", "bool",      "iterator"};
    for (uint32_t kind = 0; kind < 15; kind++) {
        ScriptValue value = TestOfKind(kind | 0x40000000); // marks do not change the kind
        EXPECT_STREQ(ValueKindName(&value), names[kind]);
    }
    ScriptValue unset = TestOfKind(VALUE_UNSET), fifteen = TestOfKind(15);
    EXPECT_STREQ(ValueKindName(&unset), "unknown");
    EXPECT_STREQ(ValueKindName(&fifteen), "unknown");
}

TEST(ValueKindName, FunctionObjectsAreMethods) {
    QQObjectBase object;
    ScriptValue value = TestOfKind(VALUE_OBJECT);
    // The object lives on the test's stack and the value merely points to it, so the value must
    // not be freed.
    value.obj = &object;
    EXPECT_STREQ(ValueKindName(&value), "object");
    object.objectKind = OBJECT_KIND_SCRIPT_REF;
    EXPECT_STREQ(ValueKindName(&value), "method");
    value.obj = nullptr;
    EXPECT_STREQ(ValueKindName(&value), "object");
}

TEST(TextBuffer, GrowsByHalfAgainAndAppendsIntegers) {
    TextBuffer buffer;
    TextBufferAppend(&buffer, "abc");
    // Three letters and a terminator need 4 bytes, and half as much again makes 6. The length
    // leaves the terminator out.
    EXPECT_EQ(buffer.capacity, 6);
    EXPECT_EQ(buffer.length, 3);
    // A null text appends nothing and leaves the buffer usable.
    TextBufferAppend(&buffer, nullptr);
    TextBufferAppendInt(&buffer, -42);
    EXPECT_STREQ(buffer.data, "abc-42");
    ScriptValue value = TestNumber(2.5);
    // The value is appended directly after -42, so "2.50" makes the text read -422.50.
    ValueToText(&buffer, &value);
    EXPECT_STREQ(buffer.data, "abc-422.50");
    TextBufferFree(&buffer);
    EXPECT_EQ(buffer.data, nullptr);
    EXPECT_EQ(buffer.capacity, 0);
}

} // namespace
