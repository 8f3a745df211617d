/*
 * Saves script values to a byte buffer, loads them back, and feeds the loader damaged streams made
 * by hand. A value is stored as a 32-bit kind word followed by what that kind needs; an array
 * holds its row count, then each row's length and its elements as complete values, so loading
 * nests. Writing and reading move the same buffer position, so a test has to seek back to 0
 * between them. A stream that cannot be read in full must make the load return false.
 */
#include <gtest/gtest.h>
#include <cstdio>
#include <cstring>
#include <sys/mman.h>
#include <string>
#include <vector>
#include "Buffer/IBuffer.h"
#include "Value/Code_ValueStream.h"
#include "Value/ScriptValue.h"

namespace {
// Dumps the bytes before the current position: what was written if called before seeking back, or
// what the loader consumed if called after a load.
std::string Hex(const IBuffer& buffer) {
    std::string text;
    char byte[3];
    for (int32_t i = 0; i < buffer.position; ++i) {
        snprintf(byte, sizeof byte, "%02X", buffer.data[i]);
        text += byte;
    }
    return text;
}

// Puts the numbers into columns 0, 1, 2 and so on of the first row; the value may still be
// undefined when the first one is set.
void MakeRow(ScriptValue* array, std::initializer_list<double> numbers) {
    int32_t column = 0;
    for (double number : numbers) {
        ScriptValue element;
        ValueSetReal(&element, number);
        ValueArraySet(array, &element, column++);
    }
}

struct ValueStream : testing::Test {
    Buffer_Standard buffer{16, BUFFER_GROW, 1};
    ScriptValue loaded;
    // Gives TearDown a valid value to free even in tests that never load into it.
    void SetUp() override { ValueSetUndefined(&loaded); }
    void TearDown() override { ValueFree(&loaded); }
    // Writes at the current position but reads from 0. A test that calls this again must seek to 0
    // first, or the load would return the earlier value.
    bool RoundTrip(ScriptValue* value) {
        ValueSaveToBuffer(value, &buffer);
        buffer.Seek(0, 0);
        return ValueLoadFromBuffer(&loaded, &buffer);
    }
};

TEST_F(ValueStream, OneRowArrayHasTheExactBytes) {
    ScriptValue array;
    ValueSetUndefined(&array);
    MakeRow(&array, {1, 2});
    ValueSaveToBuffer(&array, &buffer);
    // Little-endian words: kind 2 (array), 1 row, length 2, then each element as kind 0 (real) and
    // its eight-byte double. 1.0 is 3FF0000000000000, so its bytes end in F03F.
    EXPECT_EQ(Hex(buffer), "02000000"
                           "01000000"
                           "02000000"
                           "00000000"
                           "000000000000F03F"
                           "00000000"
                           "0000000000000040");
    buffer.Seek(0, 0);
    ASSERT_TRUE(ValueLoadFromBuffer(&loaded, &buffer));
    ASSERT_EQ(ValueKind(&loaded), VALUE_ARRAY);
    ASSERT_EQ(loaded.arr->rowCount, 1);
    ASSERT_EQ(loaded.arr->rows[0].length, 2);
    EXPECT_EQ(loaded.arr->rows[0].values[1].real, 2.0);
    // The loaded array belongs to the loaded value and is separate from the source, so each is
    // freed on its own.
    EXPECT_TRUE(ValueOwnsArray(&loaded));
    EXPECT_NE(loaded.arr, array.arr);
    ValueFree(&array);
}

TEST_F(ValueStream, UndefinedIsItsKindAlone) {
    ScriptValue undefined;
    ValueSetUndefined(&undefined);
    ASSERT_TRUE(RoundTrip(&undefined));
    // The position now stands where the load stopped, so this also shows that the loader read four
    // bytes and no more.
    EXPECT_EQ(Hex(buffer), "05000000");
    EXPECT_EQ(loaded.kind, VALUE_UNDEFINED);
}

TEST_F(ValueStream, NumbersOfEveryKindRoundTrip) {
    struct Case {
        uint32_t kind;
        // Used for the integer kinds; bool and real cases take 1.5 instead. INT64_MIN + 12345 is
        // odd and needs more than the 53 bits a double keeps, so a detour through a double would
        // change it.
        int64_t bits;
    } cases[] = {
        {VALUE_INT64, INT64_MIN + 12345},
        {VALUE_INT64, -1},
        {VALUE_INT32, -7},
        {VALUE_BOOL, 0},
        {VALUE_REAL, 0},
        {VALUE_NULL, 0},
    };
    for (const Case& c : cases) {
        ScriptValue value;
        value.i64 = c.bits;
        // Clears all eight bytes before the 32-bit write, so nothing of c.bits is left beside it.
        if (c.kind == VALUE_INT32) value.i64 = 0, value.i32 = static_cast<int32_t>(c.bits);
        // A bool carries a double as well, and 1.5 must come back as 1.5, not rounded to 0 or 1.
        if (c.kind == VALUE_BOOL || c.kind == VALUE_REAL) value.real = 1.5;
        value.flags = 0;
        value.kind = c.kind;
        // The previous pass left the position behind its own value.
        buffer.Seek(0, 0);
        ASSERT_TRUE(RoundTrip(&value)) << c.kind;
        EXPECT_EQ(loaded.kind, c.kind);
        if (c.kind == VALUE_INT64) {
            EXPECT_EQ(loaded.i64, c.bits);
        }
        if (c.kind == VALUE_INT32) {
            EXPECT_EQ(loaded.i32, -7);
        }
        if (c.kind == VALUE_BOOL || c.kind == VALUE_REAL) {
            EXPECT_EQ(loaded.real, 1.5);
        }
        ValueFree(&loaded);
    }
}

TEST_F(ValueStream, StringComesBackAsANewRecord) {
    ScriptValue text;
    ValueSetUndefined(&text);
    ValueSetString(&text, "saved text");
    ASSERT_TRUE(RoundTrip(&text));
    ASSERT_EQ(ValueKind(&loaded), VALUE_STRING);
    // The loaded text is a record of its own with a single reference, so freeing the source does
    // not touch it.
    EXPECT_NE(loaded.str, text.str);
    EXPECT_STREQ(loaded.str->text, "saved text");
    EXPECT_EQ(loaded.str->references, 1);
    ValueFree(&text);
}

TEST_F(ValueStream, PointersAndObjectsNeverComeBackFromAStream) {
    static int target;
    ScriptValue pointer;
    pointer.ptr = &target;
    // Neither the address nor this flag may survive the stream: the kind comes back with a null
    // pointer and no flags.
    pointer.flags = VALUE_FLAG_OWNED;
    pointer.kind = VALUE_PTR;
    ASSERT_TRUE(RoundTrip(&pointer));
    EXPECT_EQ(loaded.kind, VALUE_PTR);
    EXPECT_EQ(loaded.ptr, nullptr);
    EXPECT_EQ(loaded.flags, 0u);

    ScriptValue object;
    object.ptr = &target;
    object.flags = 0;
    object.kind = VALUE_OBJECT;
    buffer.Seek(0, 0);
    ASSERT_TRUE(RoundTrip(&object));
    EXPECT_EQ(loaded.kind, VALUE_UNDEFINED);
}

TEST_F(ValueStream, BadStreamsFailCleanly) {
    struct Case {
        const char* what;
        // The whole stream as 32-bit words, starting with the kind. In {2, 1, 2, 0, 0, 0} an array
        // has one row of two elements; the first is a real with eight zero bytes, and the stream
        // ends where the second should start.
        std::vector<uint32_t> words;
    } cases[] = {
        {"empty", {}},
        {"number cut short", {0, 0}},
        {"kind unknown", {99}},
        {"row count beyond the bytes left", {2, 0x7FFFFFFF}},
        {"negative row count", {2, 0xFFFFFFFF}},
        {"row length beyond the bytes left", {2, 1, 0x10000000}},
        {"element missing", {2, 1, 2, 0, 0, 0}},
        {"int64 cut short", {10, 1}},
    };
    for (const Case& c : cases) {
        // The buffer is exactly as long as the words, so reading one byte more would leave it.
        Buffer_Standard input{static_cast<int32_t>(c.words.size() * 4), BUFFER_FIXED, 1};
        if (!c.words.empty()) memcpy(input.data, c.words.data(), c.words.size() * 4);
        ScriptValue value;
        EXPECT_FALSE(ValueLoadFromBuffer(&value, &input)) << c.what;
        // The value was not set before the call, so the loader itself must make it undefined, also
        // when it fails halfway through an array.
        EXPECT_EQ(value.kind, VALUE_UNDEFINED) << c.what;
    }
}

TEST_F(ValueStream, AStringCutBeforeItsZeroIsRefused) {
    // Kind 1 is a string. The search for its closing zero has to stop at the end of these six
    // bytes.
    const uint8_t bytes[] = {1, 0, 0, 0, 'a', 'b'};
    Buffer_Standard input{sizeof bytes, BUFFER_FIXED, 1};
    memcpy(input.data, bytes, sizeof bytes);
    ScriptValue value;
    EXPECT_FALSE(ValueLoadFromBuffer(&value, &input));
    EXPECT_EQ(value.kind, VALUE_UNDEFINED);
}

// Values taken from a data structure carry marks in the kind word's high bits; the writer writes the
// marked word alone and the reader must read exactly that, so the stream goes on after it.
TEST_F(ValueStream, MarkedKindWordsAreReadAsTheyWereWritten) {
    struct Case {
        uint32_t kind;
        // Marked numbers keep their marks, while marked arrays and strings load as undefined.
        uint32_t loadedKind;
    } cases[] = {{VALUE_REAL | 0x40000000u, VALUE_REAL | 0x40000000u},
                 {VALUE_INT32 | 0x80000000u, VALUE_INT32 | 0x80000000u},
                 {VALUE_ARRAY | 0xC0000000u, VALUE_UNDEFINED},
                 {VALUE_STRING | 0x40000000u, VALUE_UNDEFINED}};
    for (const Case& c : cases) {
        Buffer_Standard stream{16, BUFFER_GROW, 1};
        ScriptValue marked;
        // The content is the real 3.0 under every kind, so for a marked array or string the writer
        // must not follow it as a pointer.
        ValueSetReal(&marked, 3.0);
        marked.kind = c.kind;
        ScriptValue after;
        // Acts as a marker behind the first value: if the reader took more or fewer bytes than
        // were written, 5.0 would not come out.
        ValueSetReal(&after, 5.0);
        ValueSaveToBuffer(&marked, &stream);
        ValueSaveToBuffer(&after, &stream);
        stream.Seek(0, 0);
        ScriptValue first, second;
        ASSERT_TRUE(ValueLoadFromBuffer(&first, &stream)) << std::hex << c.kind;
        EXPECT_EQ(first.kind, c.loadedKind) << std::hex << c.kind;
        ASSERT_TRUE(ValueLoadFromBuffer(&second, &stream)) << std::hex << c.kind;
        EXPECT_EQ(second.real, 5.0) << std::hex << c.kind;
    }
}

// Counts whose block size passes 4 GiB are refused instead of wrapping to a small block. The
// stream's bytes are untouched pages of a mapping, so the gigabyte costs nothing.
TEST_F(ValueStream, RowCountsWhoseBlockWouldPassFourGigabytesAreRefused) {
    const size_t size = 0x40000000u + 64;
    void* mapped =
        mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    ASSERT_NE(mapped, MAP_FAILED);
    // Rows take at least four bytes each in the stream, and 0x10000001 of them need 0x40000004,
    // which the mapping holds, so a check against the bytes left lets the count pass. At 16 bytes
    // a row in memory the block would be 0x100000010 bytes, which cut to 32 bits is 16, room for
    // one row.
    const uint32_t words[] = {VALUE_ARRAY, 0x10000001u, 0, 1, VALUE_REAL};
    memcpy(mapped, words, sizeof words);
    {
        // The inner scope ends the buffer before munmap takes its pages away.
        IBuffer input(static_cast<uint8_t*>(mapped), static_cast<int32_t>(size), BUFFER_FIXED, 1, false);
        ScriptValue value;
        EXPECT_FALSE(ValueLoadFromBuffer(&value, &input));
        EXPECT_EQ(value.kind, VALUE_UNDEFINED);
    }
    munmap(mapped, size);
}

TEST_F(ValueStream, ArraysNestedWithoutEndAreRefused) {
    Buffer_Standard input{4096 * 12, BUFFER_FIXED, 1};
    for (int i = 0; i < 4096; ++i) {
        // An array of one row with one element, and that element is the next triple. The input
        // thus nests 4096 levels deep, and the load must end in false, not in an exhausted stack.
        uint32_t words[3] = {2, 1, 1};
        memcpy(input.data + i * 12, words, 12);
    }
    ScriptValue value;
    EXPECT_FALSE(ValueLoadFromBuffer(&value, &input));
}

} // namespace
