/*
 * Puts script values through array writes, reads, copies, moves and frees, and checks the
 * reference counts and ownership left behind. An array index is flat, row * 32000 + column, and a
 * refused access shows up in the global ArrayIndexError record or in the messages that
 * RuntimeErrorCapture collects. The record keeps its state between accesses, so tests clear it
 * before the access they examine. Several tests look at counts between frees, which makes the
 * order of the ValueFree calls part of what they assert.
 */
#include "Value/ScriptValue.h"
#include "Value/ValueConversion.h"
#include "tests/support/RuntimeErrorCapture.h"
#include "tests/support/TestValues.h"
#include <gtest/gtest.h>
#include <cstring>

namespace {

// Reads the stored cell directly instead of going through the array functions, so looking cannot
// raise an index error or separate a shared array. There is no bounds check: the caller must know
// that the row and column exist. A wrong kind fails the test but does not stop it.
double ElementReal(const ScriptValue& array, int32_t row, int32_t column) {
    const ScriptValue& element = array.arr->rows[row].values[column];
    EXPECT_EQ(ValueKind(&element), VALUE_REAL);
    return element.real;
}

// The state expected after one write into an undefined value. rowLengths needs an entry for each
// of the rowCount rows, because the check indexes it by row.
struct ArrayWriteCase {
    const char* name;
    int32_t index;
    int32_t rowCount;
    std::vector<int32_t> rowLengths;
    bool stored;
};

// The write turns the undefined value into an array even when the index is then refused. Growth is
// exact: index 96001 is row 3, column 1, so four rows appear, the first three stay empty and the
// last gets length 2.
TEST(ScriptValueArrays, WritesGrowExactlyOrRaiseTheIndexError) {
    const ArrayWriteCase cases[] = {
        {"column 5 of an empty array", 5, 1, {6}, true},
        {"flat index of row 3 column 1", 32000 * 3 + 1, 4, {0, 0, 0, 2}, true},
        {"column -1 still makes row 0", -1, 1, {0}, false},
        {"row -1 changes no row", -32000, 0, {}, false},
    };
    for (const ArrayWriteCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The record is global; without this reset a raised mark from one case would carry over
        // into the next.
        ArrayIndexError = {};
        ScriptValue array = TestOfKind(VALUE_UNDEFINED);
        ScriptValue seven = TestNumber(7);
        ValueArraySet(&array, &seven, c.index);
        // ASSERT, because the lines below dereference array.arr and index its rows.
        ASSERT_EQ(ValueKind(&array), VALUE_ARRAY);
        ASSERT_EQ(array.arr->rowCount, c.rowCount);
        for (int32_t r = 0; r < c.rowCount; r++)
            EXPECT_EQ(array.arr->rows[r].length, c.rowLengths[r]);
        EXPECT_EQ(ArrayIndexError.raised, !c.stored);
        if (c.stored) {
            int32_t row = c.index / 32000, column = c.index % 32000;
            EXPECT_EQ(ElementReal(array, row, column), 7);
            // Cells skipped by the write are filled with the real 0, not left undefined: storing
            // at column 5 makes columns 0 to 4 zero.
            for (int32_t k = 0; k < column; k++)
                EXPECT_EQ(ElementReal(array, row, k), 0);
        } else {
            // C++ division truncates towards zero, so -1 splits into row 0, column -1, while
            // -32000 splits into row -1, column 0. That is why the first case still makes a row
            // and the second does not.
            EXPECT_EQ(ArrayIndexError.row, c.index / 32000);
            EXPECT_EQ(ArrayIndexError.column, c.index % 32000);
            // A length of 0 means that row 0 exists but is empty; -1 means there is no such row to
            // measure.
            EXPECT_EQ(ArrayIndexError.rowLength, c.index == -1 ? 0 : -1);
        }
        ValueFree(&array);
    }
}

// Assignment shares the array and adds a reference. What a later write does depends on who writes:
// the owner changes the shared array, another holder gets its own array first.
TEST(ScriptValueArrays, OwnerWritesInPlaceWhileACopyHolderSeparates) {
    ScriptValue a = TestOfKind(VALUE_UNDEFINED), b = TestOfKind(VALUE_UNDEFINED);
    ScriptValue one = TestNumber(1), two = TestNumber(2), three = TestNumber(3);
    ValueArraySet(&a, &one, 0);
    ValueAssign(&b, &a);
    ASSERT_EQ(a.arr, b.arr);
    EXPECT_EQ(a.arr->references, 2);
    EXPECT_TRUE(ValueOwnsArray(&a));

    ValueArraySet(&b, &two, 0); // b does not own: it copies first
    ASSERT_NE(a.arr, b.arr);
    EXPECT_EQ(ElementReal(a, 0, 0), 1);
    EXPECT_EQ(ElementReal(b, 0, 0), 2);
    // Separating gave up b's reference, so the count drops from 2 to 1.
    EXPECT_EQ(a.arr->references, 1);

    ScriptValue c = TestOfKind(VALUE_UNDEFINED);
    ValueAssign(&c, &a);
    ValueArraySet(&a, &three, 0); // a owns: c sees the change
    EXPECT_EQ(a.arr, c.arr);
    EXPECT_EQ(ElementReal(c, 0, 0), 3);

    ValueFree(&a); // the owner goes, the array stays for c without an owner
    EXPECT_EQ(c.arr->references, 1);
    EXPECT_FALSE(c.arr->owned);
    EXPECT_FALSE(ValueOwnsArray(&c));
    ValueFree(&b);
    ValueFree(&c);
}

// Assigning an array to a value that already holds it must take and release one reference each
// time. The count therefore stays 2 after three assignments, and the array is not freed in
// between.
TEST(ScriptValueArrays, AssigningTheSameArrayKeepsItAlive) {
    ScriptValue a = TestOfKind(VALUE_UNDEFINED), b = TestOfKind(VALUE_UNDEFINED), one = TestNumber(1);
    ValueArraySet(&a, &one, 0);
    ValueAssign(&b, &a);
    ValueAssign(&b, &a);
    ValueAssign(&a, &a);
    EXPECT_EQ(a.arr->references, 2);
    EXPECT_EQ(ElementReal(b, 0, 0), 1);
    ValueFree(&a);
    ValueFree(&b);
}

TEST(ScriptValueArrays, ReadErrorsNameTheIndexAndTheSize) {
    RuntimeErrorCapture errors;
    ScriptValue array = TestOfKind(VALUE_UNDEFINED), value = TestNumber(1);
    ValueArraySet(&array, &value, 9 * 32000); // ten rows
    ValueArraySet(&array, &value, 2);         // row 0 has length 3
    // Flat index 7 is row 0, column 7, past that row's length of 3. Row errors and column errors
    // have different messages, and the captured texts are cleared between reads so that Text()
    // holds one message.
    ValueArrayRead(&array, 7);
    EXPECT_EQ(errors.Text(), "second index out of bounds request 0,7 maximum size is 3");
    errors.texts.clear();
    ValueArrayRead(&array, 10 * 32000);
    EXPECT_EQ(errors.Text(), "first index out of bounds request 10 maximum size is 10");
    errors.texts.clear();
    ScriptValue number = TestNumber(4);
    ValueArrayRead(&number, 0);
    EXPECT_EQ(errors.Text(), "trying to index variable that is not an array");
    errors.texts.clear();
    // Column 1 was filled with 0 when column 2 was written, so this read is in range and reports
    // nothing.
    EXPECT_EQ(ValueArrayRead(&array, 1)->real, 0);
    EXPECT_TRUE(errors.texts.empty());
    ValueFree(&array);
}

TEST(ScriptValueArrays, GetOutsideTheArrayGivesZeroAndRaisesTheRecord) {
    ScriptValue array = TestOfKind(VALUE_UNDEFINED), value = TestNumber(5),
                result = TestOfKind(VALUE_UNDEFINED);
    ValueArraySet(&array, &value, 1);
    ArrayIndexError = {};
    EXPECT_TRUE(ValueArrayGet(&result, &array, 1));
    EXPECT_EQ(result.real, 5);
    // Row 1 does not exist in a one-row array. The result still receives a real 0, replacing the 5
    // from the previous read, so a caller that ignores the return value does not see the old one.
    EXPECT_FALSE(ValueArrayGet(&result, &array, 32000));
    EXPECT_EQ(ValueKind(&result), VALUE_REAL);
    EXPECT_EQ(result.real, 0);
    EXPECT_TRUE(ArrayIndexError.raised);
    EXPECT_EQ(ArrayIndexError.rowCount, 1);
    EXPECT_EQ(ArrayIndexError.rowLength, -1);
    ValueFree(&array);
}

// The source lies inside the array that the assignment releases, so the string must gain its new
// reference before the array is dropped. With text already freed, the final count is 1.
TEST(ScriptValueArrays, AssigningAnElementOverItsOwnArrayIsSafe) {
    ScriptValue array = TestOfKind(VALUE_UNDEFINED), text = TestOfKind(VALUE_UNDEFINED);
    ValueSetString(&text, "inside");
    ValueArraySet(&array, &text, 0);
    ValueFree(&text);
    ValueAssign(&array, &array.arr->rows[0].values[0]); // the array goes, its element lives on
    ASSERT_EQ(ValueKind(&array), VALUE_STRING);
    EXPECT_STREQ(array.str->text, "inside");
    EXPECT_EQ(array.str->references, 1);
    ValueFree(&array);
}

// Growing row 0 from 1 to 5001 cells moves its block while the source still points into the old
// one, so the value must be secured before the move. Both cells then share one string record,
// hence the count of 2.
TEST(ScriptValueArrays, StoringAnElementOfTheGrowingRowIsSafe) {
    ScriptValue array = TestOfKind(VALUE_UNDEFINED), text = TestOfKind(VALUE_UNDEFINED);
    ValueSetString(&text, "first");
    ValueArraySet(&array, &text, 0);
    ValueFree(&text);
    ValueArraySet(&array, &array.arr->rows[0].values[0], 5000); // the row block moves while growing
    EXPECT_STREQ(array.arr->rows[0].values[5000].str->text, "first");
    EXPECT_EQ(array.arr->rows[0].values[0].str->references, 2);
    ValueFree(&array);
}

// Ownership belongs to one particular value. When the row grows and its cells move to another
// address, the nested array must recognise the moved cell as its owner.
TEST(ScriptValueArrays, NestedArraysFollowTheirOwningElementWhenARowGrows) {
    ScriptValue outer = TestOfKind(VALUE_UNDEFINED), inner = TestOfKind(VALUE_UNDEFINED), one = TestNumber(1);
    ValueArraySet(&inner, &one, 0);
    ValueArraySet(&outer, &inner, 0);
    ValueFree(&inner); // the element is now the only holder and takes ownership when indexed
    ScriptValue* element = ValueArrayElementRef(&outer, 0);
    ValueArrayElementRef(element, 0);
    ASSERT_TRUE(ValueOwnsArray(element));
    ValueArrayElementRef(&outer, 4000); // row 0 moves
    // Looked up again because element may still point into the old row block.
    ScriptValue* moved = &outer.arr->rows[0].values[0];
    EXPECT_TRUE(ValueOwnsArray(moved));
    ValueFree(&outer);
}

TEST(ScriptValueArrays, MoveKeepsTheOwnerRule) {
    ScriptValue a = TestOfKind(VALUE_UNDEFINED), b = TestOfKind(VALUE_UNDEFINED), one = TestNumber(1);
    ValueArraySet(&a, &one, 0);
    // Left uninitialised on purpose: ValueMove has to overwrite its target without releasing
    // anything from it. Afterwards the source is undefined, so a needs no ValueFree.
    ScriptValue moved;
    ValueMove(&moved, &a);
    EXPECT_EQ(ValueKind(&a), VALUE_UNDEFINED);
    EXPECT_TRUE(ValueOwnsArray(&moved));
    ValueAssign(&b, &moved);
    ValueArraySet(&moved, &one, 1); // still the owner: writes in place for b as well
    EXPECT_EQ(moved.arr, b.arr);
    ValueFree(&moved);
    ValueFree(&b);
}

// Counts constructions minus destructions, so a test can see that the object was deleted without
// touching it afterwards.
struct CountedObject : IOwnedObject {
    static int alive;
    CountedObject() { alive++; }
    ~CountedObject() override { alive--; }
};
int CountedObject::alive = 0;

// Both ways of copying hand on the pointer but drop the owned flag. The copies are freed first and
// must leave the object alive; freeing the owner then deletes it.
TEST(ScriptValuePointers, OnlyTheOwningValueDeletesTheObject) {
    ScriptValue owner;
    owner.ptr = new CountedObject;
    owner.flags = VALUE_FLAG_OWNED;
    owner.kind = VALUE_PTR;
    ScriptValue copy = TestOfKind(VALUE_UNDEFINED), assigned = TestOfKind(VALUE_UNDEFINED);
    ValueCopy(&copy, &owner);
    ValueAssign(&assigned, &owner);
    EXPECT_EQ(copy.flags & VALUE_FLAG_OWNED, 0u);
    EXPECT_EQ(assigned.flags & VALUE_FLAG_OWNED, 0u);
    ValueFree(&copy);
    ValueFree(&assigned);
    EXPECT_EQ(CountedObject::alive, 1);
    ValueFree(&owner);
    EXPECT_EQ(CountedObject::alive, 0);
}

TEST(ScriptValueStrings, RecordsCountReferencesAndNullTextsHaveLengthZero) {
    ScriptValue a = TestOfKind(VALUE_UNDEFINED), b = TestOfKind(VALUE_UNDEFINED);
    // A null text stays a null pointer with length 0 and does not become an empty string.
    ValueSetString(&a, nullptr);
    EXPECT_EQ(a.str->text, nullptr);
    EXPECT_EQ(a.str->length, 0);
    ValueSetString(&a, "hello");
    EXPECT_EQ(a.str->length, 5);
    ValueCopy(&b, &a);
    EXPECT_EQ(a.str, b.str);
    EXPECT_EQ(a.str->references, 2);
    // The source characters sit in the record that b shares with a. Afterwards b has a record of
    // its own, and a is the sole holder of the old one.
    ValueSetString(&b, b.str->text); // its own text
    EXPECT_STREQ(b.str->text, "hello");
    EXPECT_EQ(a.str->references, 1);
    // Makes a new record, where ValueCopy above shares the existing one.
    ValueSetStringRecordCopy(&b, a.str);
    EXPECT_NE(a.str, b.str);
    EXPECT_STREQ(b.str->text, "hello");
    ValueFree(&a);
    ValueFree(&b);
}

TEST(ScriptValueStrings, ConcatenationTreatsANullSideAsAbsent) {
    struct Case {
        const char* a;
        const char* b;
        const char* joined;
    } cases[] = {
        {"ab", "cd", "abcd"}, {nullptr, "cd", "cd"}, {"ab", nullptr, "ab"}, {nullptr, nullptr, nullptr}};
    for (const Case& c : cases) {
        char* text = StringConcat(c.a, c.b);
        if (c.joined)
            EXPECT_STREQ(text, c.joined);
        else
            EXPECT_EQ(text, nullptr);
        // The joined text goes back through VMExec_Free, but record texts below through
        // CodeMain_Free; keep these pairs together.
        VMExec_Free(text);
    }
    StringRecord record;
    StringRecordInitLength(&record, 3);
    EXPECT_EQ(record.length, 3);
    EXPECT_EQ(record.references, 1);
    // The length leaves out the terminator, so a length of 3 still needs a fourth byte.
    EXPECT_EQ(record.text[3], 0);
    CodeMain_Free(record.text);
    StringRecordInit(&record, "xyz");
    EXPECT_EQ(record.length, 3);
    CodeMain_Free(record.text);
}

// The caller supplies the storage and the list just points into it, so both arrays must outlive
// the list. The string's count rises to 2, and the callee's copy and the caller's value are freed
// separately.
TEST(ScriptValueArguments, CopiesBelongToTheCallee) {
    ScriptValue text = TestOfKind(VALUE_UNDEFINED), number = TestNumber(2);
    ValueSetString(&text, "arg");
    ScriptValue* sources[] = {&text, &number};
    ScriptValue values[2];
    ScriptValue* pointers[2];
    ArgumentList list;
    ArgumentArrayCopy(&list, 2, sources, values, pointers);
    EXPECT_EQ(list.count, 2);
    EXPECT_EQ(list.values[0], &values[0]);
    EXPECT_EQ(text.str->references, 2);
    EXPECT_EQ(list.values[1]->real, 2);
    ValueFree(&values[0]);
    ValueFree(&text);
}

} // namespace
