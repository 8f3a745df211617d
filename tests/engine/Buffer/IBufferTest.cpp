/*
 * Calls the buffer classes directly to pin result codes, the movement of the position and what
 * happens at the end of the data: a fixed buffer refuses, a grow buffer enlarges itself, a wrap
 * buffer goes on at its start. Reading and writing share one position, so the tests seek back to 0
 * between them. A ScriptValue carries the data, and its kind tells which field to look at. Texts
 * returned by ReadString belong to the caller, which frees them.
 */
#include <gtest/gtest.h>
#include <cstring>
#include "Buffer/IBuffer.h"
#include "Platform/MemoryManager.h"

TEST(IBuffer, FixedBufferRefusesWritesPastTheEnd) {
    Buffer_Standard buffer(4, BUFFER_FIXED, 1);
    ScriptValue value;
    // Larger than the biggest 32-bit signed integer, 2147483647, so the value has to come back as
    // a 64-bit one.
    ValueSetReal(&value, 4000000000.0);
    EXPECT_EQ(buffer.Write(BUFFER_U32, &value), BUFFER_OK);
    EXPECT_EQ(buffer.Write(BUFFER_U32, &value), BUFFER_NO_ROOM);
    EXPECT_EQ(buffer.position, 4);
    buffer.Seek(0, 0);
    ScriptValue result;
    EXPECT_EQ(buffer.Read(BUFFER_U32, &result), BUFFER_OK);
    EXPECT_EQ(result.kind, VALUE_INT64);
    EXPECT_EQ(result.i64, 4000000000);
    // A read past the end fails but still fills in the result, with a marker value as a real.
    EXPECT_EQ(buffer.Read(BUFFER_S32, &result), BUFFER_BAD_DATA);
    EXPECT_EQ(result.real, BUFFER_READ_PAST_END);
}

TEST(IBuffer, GrowBufferDoublesUntilTheValueFits) {
    Buffer_Standard buffer(4, BUFFER_GROW, 1);
    ScriptValue value;
    ValueSetReal(&value, 1.0);
    buffer.Seek(0, 2);
    buffer.Seek(0, 0);
    // A relative seek puts the position at 2, so the 8-byte value ends at 10. Doubling goes from 4
    // to 8, which is too small, and then to 16.
    buffer.Seek(1, 2);
    EXPECT_EQ(buffer.Write(BUFFER_U64, &value), BUFFER_OK);
    EXPECT_EQ(buffer.size, 16);
    // Doubling 0 would never get anywhere, so an empty buffer takes the size of the value itself.
    Buffer_Standard empty(0, BUFFER_GROW, 1);
    EXPECT_EQ(empty.Write(BUFFER_F64, &value), BUFFER_OK);
    EXPECT_EQ(empty.size, 8);
}

TEST(IBuffer, AlignmentRoundsToAPowerOfTwo) {
    struct Case {
        // 3 goes up to the next power of two, 600 stops at 128, and 1024 falls back to 1.
        int32_t requested, alignment;
    } cases[] = {{3, 4}, {600, 128}, {1024, 1}, {1, 1}, {8, 8}};
    for (const Case& c : cases)
        EXPECT_EQ(Buffer_Standard(8, BUFFER_FIXED, c.requested).alignment, c.alignment);
}

TEST(IBuffer, StringsStopAtTheirTerminatorAndTheUsedBytes) {
    Buffer_Standard buffer(8, BUFFER_FIXED, 1);
    // Two characters and the terminator move the position to 3.
    buffer.WriteString("hi");
    EXPECT_EQ(buffer.position, 3);
    buffer.WriteString(nullptr);
    EXPECT_EQ(buffer.data[3], 4);
    buffer.Seek(0, 0);
    char* text = buffer.ReadString();
    EXPECT_STREQ(text, "hi");
    EXPECT_EQ(buffer.position, 3);
    MemoryManager_Free(text);
    Buffer_Standard unterminated(4, BUFFER_FIXED, 1);
    memcpy(unterminated.data, "abcd", 4);
    // With no terminator in the data, reading stops at the buffer's end and the returned copy is
    // terminated there. The position is then at the end, so the next read gives null instead of an
    // empty text.
    text = unterminated.ReadString();
    EXPECT_STREQ(text, "abcd");
    MemoryManager_Free(text);
    EXPECT_EQ(unterminated.ReadString(), nullptr);
}

TEST(IBuffer, SeekFromEachBase) {
    Buffer_Standard buffer(8, BUFFER_FIXED, 1);
    // Base 0 counts from the start, 1 from the current position and 2 backwards from the end. A
    // target before the start becomes 0, here as in the last two calls.
    EXPECT_EQ(buffer.Seek(1, -1), 0);
    EXPECT_EQ(buffer.Seek(0, 5), 5);
    EXPECT_EQ(buffer.Seek(1, 2), 7);
    // Counted back from the end: 8 - 3 = 5.
    EXPECT_EQ(buffer.Seek(2, 3), 5);
    EXPECT_EQ(buffer.Seek(2, 100), 0);
    EXPECT_EQ(buffer.Seek(0, -4), 0);
}

TEST(IBuffer, EveryDataTypeHasItsSizeAndReadsBackAsItsKind) {
    // Signed types reuse the same bits, so 255 written as a signed byte reads back as -1, and any
    // nonzero bool becomes 1. The 32-bit float case uses 0.5 because it is exact in that type; 0.1
    // would come back changed.
    struct Case {
        int32_t dataType;
        double written;
        int32_t bytes;
        uint32_t kind;
        double read;
    } cases[] = {
        {BUFFER_U8, 255, 1, VALUE_INT32, 255},
        {BUFFER_S8, 255, 1, VALUE_INT32, -1},
        {BUFFER_U16, 65535, 2, VALUE_INT32, 65535},
        {BUFFER_S16, -2, 2, VALUE_INT32, -2},
        {BUFFER_U32, 4294967295.0, 4, VALUE_INT64, 4294967295.0},
        {BUFFER_S32, -7, 4, VALUE_INT32, -7},
        {BUFFER_F32, 0.5, 4, VALUE_REAL, 0.5},
        {BUFFER_F64, 0.1, 8, VALUE_REAL, 0.1},
        {BUFFER_BOOL, 3, 1, VALUE_INT32, 1},
        {BUFFER_U64, 1099511627776.0, 8, VALUE_INT64, 1099511627776.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dataType);
        EXPECT_EQ(Buffer_TypeSize(c.dataType), c.bytes);
        Buffer_Standard buffer(16, BUFFER_FIXED, 1);
        ScriptValue value, result;
        ValueSetReal(&value, c.written);
        ASSERT_EQ(buffer.Write(c.dataType, &value), BUFFER_OK);
        EXPECT_EQ(buffer.position, c.bytes);
        buffer.Seek(0, 0);
        ASSERT_EQ(buffer.Read(c.dataType, &result), BUFFER_OK);
        EXPECT_EQ(ValueKind(&result), c.kind);
        // The kind decides which field holds the number. Converting to double loses nothing, as
        // the integers used here stay far below 2 to the power 53.
        const double read = c.kind == VALUE_INT32   ? result.i32
                            : c.kind == VALUE_INT64 ? double(result.i64)
                                                    : result.real;
        EXPECT_EQ(read, c.read);
    }
}

TEST(IBuffer, HalfFloatsAndUnknownTypesAreRefused) {
    Buffer_Standard buffer(16, BUFFER_FIXED, 1);
    ScriptValue value, result;
    ValueSetReal(&value, 1.0);
    // The half-float type is refused for writing just like the type numbers 0, 14 and -1, and the
    // position must not move for any of them.
    for (int32_t dataType : {0, BUFFER_F16, 14, -1}) {
        SCOPED_TRACE(dataType);
        EXPECT_EQ(buffer.Write(dataType, &value), BUFFER_BAD_DATA);
        EXPECT_EQ(buffer.position, 0);
    }
    EXPECT_EQ(buffer.Read(0, &result), BUFFER_BAD_DATA);
    EXPECT_EQ(buffer.position, 0);
    // A half-float read still moves past its two bytes.
    EXPECT_EQ(buffer.Read(BUFFER_F16, &result), BUFFER_BAD_DATA);
    EXPECT_EQ(result.real, 0);
    EXPECT_EQ(buffer.position, 2);
}

namespace {
std::string Bytes(const IBuffer& buffer) {
    return std::string(reinterpret_cast<const char*>(buffer.data), size_t(buffer.size));
}
} // namespace

TEST(IBuffer, WrapBufferContinuesAtTheStart) {
    Buffer_Standard buffer(5, BUFFER_WRAP, 1);
    ScriptValue text;
    ValueMakeString(&text, "abcdefg");
    // Five characters fill the buffer and the last two overwrite places 0 and 1, leaving the
    // position at 7 - 5 = 2. BUFFER_TEXT writes no terminator; one would have replaced the c.
    EXPECT_EQ(buffer.Write(BUFFER_TEXT, &text), BUFFER_OK);
    ValueFree(&text);
    EXPECT_EQ(Bytes(buffer), "fgcde");
    EXPECT_EQ(buffer.position, 2);
    // Relative seeks wrap both ways.
    Buffer_Standard eight(8, BUFFER_WRAP, 1);
    // One step back from 0 gives 7, and three on from there is 10 - 8 = 2.
    EXPECT_EQ(eight.Seek(1, -1), 7);
    EXPECT_EQ(eight.Seek(1, 3), 2);
}

TEST(IBuffer, AlignmentSkipsBytesAndFollowsTheWrapPhase) {
    Buffer_Standard buffer(8, BUFFER_FIXED, 4);
    memset(buffer.data, 0xAA, 8);
    ScriptValue value;
    ValueSetReal(&value, 1);
    buffer.Write(BUFFER_U8, &value);
    // After the single byte the position is 1, and alignment 4 moves the write to 4. The skipped
    // bytes 1 to 3 keep their old content, where Fill would set them to 0.
    buffer.Write(BUFFER_U32, &value);
    EXPECT_EQ(buffer.position, 8);
    EXPECT_EQ(buffer.data[1], 0xAA);
    // A 6-byte wrap buffer: after one wrap the phase is 2, so the next aligned place is 2.
    Buffer_Standard wrap(6, BUFFER_WRAP, 4);
    wrap.Write(BUFFER_U32, &value);
    // This value takes places 4, 5, 0 and 1. Counted without wrapping it ends at 8, a multiple of
    // 4, which is place 2 of the second pass; the phase of 2 keeps that count going.
    wrap.Write(BUFFER_U32, &value);
    EXPECT_EQ(wrap.position, 2);
    EXPECT_EQ(wrap.wrapPhase, 2);
    wrap.Seek(1, 1);
    wrap.Write(BUFFER_U8, &value);
    EXPECT_EQ(wrap.position, 1); // from 3 the next aligned place is 6: the start again
}

TEST(IBuffer, GrowBufferGrowsForSingleBytesAndFromSizeZero) {
    ScriptValue value;
    ValueSetReal(&value, 9);
    Buffer_Standard buffer(4, BUFFER_GROW, 1);
    buffer.Seek(0, 4);
    EXPECT_EQ(buffer.Write(BUFFER_U8, &value), BUFFER_OK);
    EXPECT_EQ(buffer.size, 8);
    // A grow buffer accepts a position far past its end, and the next write must then enlarge it
    // to at least 101 bytes.
    buffer.Seek(0, 100);
    EXPECT_EQ(buffer.Write(BUFFER_U8, &value), BUFFER_OK);
    EXPECT_GE(buffer.size, 101);
    EXPECT_EQ(buffer.data[100], 9);
    Buffer_Standard empty(0, BUFFER_GROW, 1);
    EXPECT_EQ(empty.Write(BUFFER_U8, &value), BUFFER_OK);
    EXPECT_EQ(empty.size, 1);
}

TEST(IBuffer, PeekAndPokeLeaveThePositionAndStayInside) {
    Buffer_Standard buffer(4, BUFFER_FIXED, 1);
    ScriptValue value, result;
    ValueSetReal(&value, 0x01020304);
    // Stored with the low byte first, as 4, 3, 2, 1, so the 16-bit peek at 0 gives 0x0304.
    buffer.Poke(0, BUFFER_U32, &value);
    EXPECT_EQ(buffer.position, 0);
    buffer.Peek(0, BUFFER_U16, &result);
    EXPECT_EQ(result.i32, 0x0304);
    buffer.Poke(1, BUFFER_U32, &value); // does not fit: nothing
    EXPECT_EQ(buffer.data[1], 3);
    // A negative offset and a value wider than the buffer are both ignored, so byte 0 is still 4.
    buffer.Poke(-1, BUFFER_U8, &value);
    buffer.Poke(0, BUFFER_U64, &value);
    EXPECT_EQ(buffer.data[0], 4);
    // A string cannot be peeked; the answer is the real number 0.
    buffer.Peek(0, BUFFER_STRING, &result);
    EXPECT_EQ(result.kind, VALUE_REAL);
    EXPECT_EQ(result.real, 0);
    Buffer_Standard wrap(4, BUFFER_WRAP, 1);
    // Offset 6 wraps to 6 - 4 = 2, and only the low 16 bits, 0x0304, are stored, low byte first.
    wrap.Poke(6, BUFFER_U16, &value);
    EXPECT_EQ(wrap.data[2], 4);
    EXPECT_EQ(wrap.data[3], 3);
}

TEST(IBuffer, FastBuffersHoldBytesOnly) {
    Buffer_Fast buffer(2, BUFFER_FAST, 8);
    ScriptValue value, result;
    ValueSetReal(&value, 300);
    EXPECT_EQ(buffer.Write(BUFFER_U8, &value), BUFFER_OK);
    // The refused write must leave the position at 1, or the next byte would no longer fit. The
    // alignment of 8 given above does not spread the bytes apart either, since both fit in a size
    // of 2.
    EXPECT_EQ(buffer.Write(BUFFER_U32, &value), BUFFER_FAST_UNSUPPORTED);
    EXPECT_EQ(buffer.Write(BUFFER_U8, &value), BUFFER_OK);
    EXPECT_EQ(buffer.Write(BUFFER_U8, &value), BUFFER_NO_ROOM);
    buffer.Seek(0, 0);
    EXPECT_EQ(buffer.Read(BUFFER_U8, &result), BUFFER_OK);
    EXPECT_EQ(result.kind, VALUE_REAL);
    // One byte keeps 300 - 256 = 44, returned as a real and not as the integer kind that a
    // standard buffer gives.
    EXPECT_EQ(result.real, 44);
}

TEST(IBuffer, BlocksGrowWrapOrStopAtTheEnd) {
    const char bytes[] = "0123456789";
    Buffer_Standard grow(2, BUFFER_GROW, 1);
    EXPECT_EQ(grow.WriteBlock(bytes, 1, 10), 10);
    EXPECT_EQ(grow.size, 10);
    Buffer_Standard fixed(4, BUFFER_FIXED, 1);
    fixed.Seek(0, 2);
    // Ten bytes are asked for but only two remain, and the result counts bytes, not 2-byte
    // elements.
    EXPECT_EQ(fixed.WriteBlock(bytes, 2, 5), 2);
    Buffer_Standard wrap(4, BUFFER_WRAP, 1);
    // Places 0 to 3 are filled, then the 4 and 5 overwrite the first two, leaving the position at
    // 2.
    EXPECT_EQ(wrap.WriteBlock(bytes, 1, 6), 6);
    EXPECT_EQ(Bytes(wrap), "4523");
    // The zeroed array terminates the six characters read, which the text comparison needs.
    // Reading begins at 2 and wraps as well, so it yields 23, 45 and 23 again.
    char out[8] = {};
    EXPECT_EQ(wrap.ReadBlock(out, 1, 6), 6);
    EXPECT_STREQ(out, "234523");
}
