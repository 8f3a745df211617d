/*
 * Checks the array and kind-test built-ins by calling them by name, with the maths family
 * registered by the fixture. ArrayOf builds a script array and NumbersOf reads its first row back,
 * so most tests are a call between those two. Copies of an array value share one record, which is
 * how a write made inside a built-in becomes visible in the caller's variable. Script errors are
 * captured as text and compared word for word, and the last test runs its call in a child process
 * because it ends the program.
 */
#include "BuiltinCall.h"
#include "Value/Value_Compare.h"
#include "Function/Function_Math.h"
#include "host/fs/Fs.h"
#include "tests/support/RuntimeErrorCapture.h"
#include <climits>
#include <unistd.h>

namespace {

using ArrayFamily = BuiltinFamilyTest<Function_Math_Init>;

// The value becomes an array through its first element write, so an empty list returns an
// undefined value and not an empty array.
vel::Value ArrayOf(std::vector<double> numbers) {
    vel::Value array;
    for (size_t i = 0; i < numbers.size(); ++i)
        array[int32_t(i)] = numbers[i];
    return array;
}

std::vector<double> NumbersOf(vel::Value& array) {
    std::vector<double> out;
    const int32_t length = int32_t(CallBuiltin("array_length_1d", {array}).Real());
    for (int32_t i = 0; i < length; ++i)
        out.push_back(array[i].Real());
    return out;
}

TEST_F(ArrayFamily, KindTestsCompareTheWholeKind) {
    vel::Value truth = CallBuiltin("bool", {1});
    EXPECT_EQ(truth.Kind(), VALUE_BOOL);
    EXPECT_EQ(CallBuiltin("is_real", {truth}).Real(), 0);
    EXPECT_EQ(CallBuiltin("is_bool", {truth}).Real(), 1);
    EXPECT_EQ(CallBuiltin("is_real", {vel::Value::FromInt32(3)}).Real(), 0);
    // A real with one extra bit set in its kind is no longer a real to is_real, so the kind is
    // compared unmasked.
    vel::Value marked = 1.0;
    marked.kind |= 0x40000000;
    EXPECT_EQ(CallBuiltin("is_real", {marked}).Real(), 0);
    EXPECT_EQ(TextOf(CallBuiltin("typeof", {vel::Value()})), "undefined");
    EXPECT_EQ(TextOf(CallBuiltin("typeof", {ArrayOf({1})})), "array");
    EXPECT_EQ(CallBuiltin("int64", {7.9}).Kind(), VALUE_INT64);
    EXPECT_EQ(CallBuiltin("real", {"2.5"}).Real(), 2.5);
}

TEST_F(ArrayFamily, CopyWithinOneArrayMovesEachElementOnce) {
    vel::Value a = ArrayOf({1, 2, 3, 4});
    // Copies three elements from index 0 to index 1 of the same array. A plain forward loop would
    // read what it had just written and give 1, 1, 1, 1.
    CallBuiltin("array_copy", {a, 1, a, 0, 3});
    EXPECT_EQ(NumbersOf(a), (std::vector<double>{1, 1, 2, 3}));
}

TEST_F(ArrayFamily, WritesGoIntoTheSharedRecord) {
    vel::Value a = ArrayOf({3});
    vel::Value shared = a;
    // Returns the old 3 while storing 5, and the copy taken beforehand sees the 5.
    EXPECT_EQ(CallBuiltin("array_set_post", {a, 0, 5}).Real(), 3);
    EXPECT_EQ(shared[0].Real(), 5);
    // One index covers both dimensions at 32000 per row: 40000 is row 1, column 8000. Row 1
    // therefore has length 8001, and row 0 keeps its single element.
    CallBuiltin("array_set", {a, 40000, 7});
    EXPECT_EQ(CallBuiltin("array_height_2d", {a}).Real(), 2);
    EXPECT_EQ(CallBuiltin("array_length_2d", {a, 1}).Real(), 8001);
    EXPECT_EQ(CallBuiltin("array_length_2d", {a, 5}).Real(), 0);
    EXPECT_EQ(CallBuiltin("array_length_2d", {a, -1}).Real(), 0);
    CallBuiltin("array_set", {a, -1, 9}); // stores nothing
    EXPECT_EQ(CallBuiltin("array_length_1d", {a}).Real(), 1);
}

TEST_F(ArrayFamily, ErrorsNameTheBuiltIn) {
    vel::Value four = ArrayOf({1, 2, 3, 4});
    struct Case {
        const char* name;
        std::vector<vel::Value> args;
        const char* message;
    };
    // Arguments are counted from 0. The range message gives row and column first and then the
    // number of rows and columns: [0,9] against 1 row of 4.
    const Case cases[] = {
        {"array_get", {four, 9}, "array_get :: Index [0,9] out of range [1,4]"},
        {"array_set", {5, 0, 1}, "array_set :: argument 0 is not an array"},
        {"array_set", {four, 0}, "array_set :: takes 3 arguments"},
        {"array_set_2D", {four, 0, 0}, "array_set_2d :: takes 4 arguments"},
        {"array_equals", {four}, "array_equals :: takes 2 arguments"},
        {"array_equals", {four, 1}, "array_equals :: argument 1 is not an array"},
        {"array_equals", {1, four}, "array_equals :: argument 0 is not an array"},
        {"array_copy", {four, 0, 1, 0, 1}, "array_copy :: argument 2 is not an array"},
        {"array_copy", {four, 0, four, 0}, "array_copy :: takes 5 arguments"},
    };
    for (const Case& c : cases) {
        // A new capture for each case, so the text compared holds only that call's error.
        RuntimeErrorCapture capture;
        CallBuiltin(c.name, c.args);
        EXPECT_EQ(capture.Text(), c.message) << c.name;
    }
}

TEST_F(ArrayFamily, EqualsComparesWithinTheEpsilonAndTakesAMissingRecordAsEmpty) {
    vel::Value a = ArrayOf({1, 2});
    vel::Value close = ArrayOf({1, 2 + ComparisonEpsilon / 2});
    EXPECT_EQ(CallBuiltin("array_equals", {a, close}).Real(), 1);
    vel::Value twoRows = ArrayOf({1, 2});
    // Index 32000 is the first element of row 1. The first rows are equal, so only the extra row
    // makes the arrays differ.
    twoRows[32000] = 1;
    EXPECT_EQ(CallBuiltin("array_equals", {a, twoRows}).Real(), 0);
    vel::Value bare, alsoBare;
    bare.kind = alsoBare.kind = VALUE_ARRAY; // an array value without a record
    bare.arr = alsoBare.arr = nullptr;
    EXPECT_EQ(CallBuiltin("array_equals", {bare, alsoBare}).Real(), 1);
    EXPECT_EQ(CallBuiltin("array_equals", {bare, a}).Real(), 0);
}

TEST_F(ArrayFamily, CreateFillsEveryElement) {
    vel::Value zeros = CallBuiltin("array_create", {3});
    EXPECT_EQ(NumbersOf(zeros), (std::vector<double>{0, 0, 0}));
    // A length of 0 gives no rows at all, not one empty row.
    vel::Value empty = CallBuiltin("array_create", {0});
    EXPECT_EQ(CallBuiltin("array_length_1d", {empty}).Real(), 0);
    EXPECT_EQ(CallBuiltin("array_height_2d", {empty}).Real(), 0);
    vel::Value texts = CallBuiltin("array_create", {2, "x"});
    EXPECT_EQ(vel::Value(texts[0]).str, vel::Value(texts[1]).str); // one shared string record
    // 40000 elements are spread over rows of at most 32000, which leaves 8000 for the second.
    vel::Value wide = CallBuiltin("array_create", {40000});
    EXPECT_EQ(CallBuiltin("array_length_2d", {wide, 0}).Real(), 32000);
    EXPECT_EQ(CallBuiltin("array_length_2d", {wide, 1}).Real(), 8000);
}

// Pages are handed out lazily, so filling such an array would get the process killed part-way.
TEST_F(ArrayFamily, CreateBeyondWhatTheSystemCanServeTakesTheOutOfMemoryPath) {
    const size_t bytes = size_t(INT_MAX) * sizeof(ScriptValue);
    // Where the memory is there, the call would succeed and fill the whole array, so the test is
    // skipped.
    if (host::MemoryAvailableBytes() > bytes) GTEST_SKIP() << "this system could hold the array";
    // This style starts the test program afresh for the child instead of only forking, which is
    // the sounder choice when threads may be running.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The handler's line goes to standard output: the dying child sends it where the test looks.
    EXPECT_EXIT(
        (fflush(stdout), dup2(STDERR_FILENO, STDOUT_FILENO), CallBuiltin("array_create", {double(INT_MAX)})),
        ::testing::ExitedWithCode(255), "Out of Memory allocating " + std::to_string(bytes) + " bytes\n");
}

} // namespace
