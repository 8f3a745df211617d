// "@@NewVELArray@@", the engine array of an array literal, called by id as compiled code calls it.
#include "tests/engine/Function/BuiltinCall.h"

#include "Javascript/JS_HookBuiltins.h"

namespace {

using vel::Value;

// Calls the array-literal builtin by id with different argument lists and inspects the engine
// array behind the value it returns. One case takes no arguments, one passes numbers and then
// changes the originals, and one follows the reference counts of a string and a nested array
// through the life of the literal.
struct NewVELArray : BuiltinFamilyTest<JS_RegisterHookBuiltins> {};

TEST_F(NewVELArray, ALiteralWithoutElementsIsAnArrayOfLengthZero) {
    Value array = CallBuiltin("@@NewVELArray@@", {});
    ASSERT_EQ(array.Kind(), VALUE_ARRAY);
    ASSERT_NE(array.arr, nullptr);
    // Both layouts of an empty array pass, no rows or a first row of length 0. The row count is
    // tested first so that rows[0] isn't read when there is no row.
    EXPECT_TRUE(array.arr->rowCount == 0 || array.arr->rows[0].length == 0);
}

TEST_F(NewVELArray, ElementsAreCopiesInOneRowThatLaterChangesDoNotReach) {
    Value first = 1, second = 0, third = 2.5;
    Value array = CallBuiltin("@@NewVELArray@@", {first, second, third});
    ASSERT_EQ(array.Kind(), VALUE_ARRAY);
    ASSERT_EQ(array.arr->rowCount, 1);
    ASSERT_EQ(array.arr->rows[0].length, 3);
    first = 7;
    third = "changed";
    EXPECT_EQ(array[0].Real(), 1);
    EXPECT_EQ(array[1].Real(), 0);
    EXPECT_EQ(array[2].Real(), 2.5);
    EXPECT_TRUE(array.arr->owned) << "the result owns the new array";
}

TEST_F(NewVELArray, StringsAndArraysAreSharedNotCopied) {
    Value text;
    ValueMakeString(&text, "shared");
    Value inner = CallBuiltin("@@NewVELArray@@", {1, 2});
    // Baselines are taken before the argument vector copies the two values, so the checks below
    // hold whatever count the locals start with.
    const int32_t textReferences = text.str->references;
    const int32_t innerReferences = inner.arr->references;
    {
        std::vector<Value> args = {text, inner};
        Value array = CallBuiltin("@@NewVELArray@@", args);
        args.clear(); // only the literal holds the extra references now
        EXPECT_EQ(text.str->references, textReferences + 1);
        EXPECT_EQ(inner.arr->references, innerReferences + 1);
        Value element = array[0];
        EXPECT_EQ(element.str, text.str);
        Value nested = array[1];
        EXPECT_EQ(nested.arr, inner.arr);
    }
    EXPECT_EQ(text.str->references, textReferences) << "freeing the literal gives the references back";
    EXPECT_EQ(inner.arr->references, innerReferences);
}

} // namespace
