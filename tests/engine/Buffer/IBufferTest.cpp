#include <gtest/gtest.h>
#include <cstring>
#include "Buffer/IBuffer.h"
#include "Platform/MemoryManager.h"

TEST(IBuffer, FixedBufferRefusesWritesPastTheEnd) {
    Buffer_Standard buffer(4, BUFFER_FIXED, 1);
    ScriptValue value;
    ValueSetReal(&value, 4000000000.0);
    EXPECT_EQ(buffer.Write(BUFFER_U32, &value), BUFFER_OK);
    EXPECT_EQ(buffer.Write(BUFFER_U32, &value), BUFFER_NO_ROOM);
    EXPECT_EQ(buffer.position, 4);
    buffer.Seek(0, 0);
    ScriptValue result;
    EXPECT_EQ(buffer.Read(BUFFER_U32, &result), BUFFER_OK);
    EXPECT_EQ(result.kind, VALUE_INT64);
    EXPECT_EQ(result.i64, 4000000000);
    EXPECT_EQ(buffer.Read(BUFFER_S32, &result), BUFFER_BAD_DATA);
    EXPECT_EQ(result.real, BUFFER_READ_PAST_END);
}

TEST(IBuffer, GrowBufferDoublesUntilTheValueFits) {
    Buffer_Standard buffer(4, BUFFER_GROW, 1);
    ScriptValue value;
    ValueSetReal(&value, 1.0);
    buffer.Seek(0, 2);
    buffer.Seek(0, 0);
    buffer.Seek(1, 2);
    EXPECT_EQ(buffer.Write(BUFFER_U64, &value), BUFFER_OK);
    EXPECT_EQ(buffer.size, 16);
    Buffer_Standard empty(0, BUFFER_GROW, 1);
    EXPECT_EQ(empty.Write(BUFFER_F64, &value), BUFFER_OK);
    EXPECT_EQ(empty.size, 8);
}

TEST(IBuffer, AlignmentRoundsToAPowerOfTwo) {
    struct Case {
        int32_t requested, alignment;
    } cases[] = {{3, 4}, {600, 128}, {1024, 1}, {1, 1}, {8, 8}};
    for (const Case& c : cases)
        EXPECT_EQ(Buffer_Standard(8, BUFFER_FIXED, c.requested).alignment, c.alignment);
}

TEST(IBuffer, StringsStopAtTheirTerminatorAndTheUsedBytes) {
    Buffer_Standard buffer(8, BUFFER_FIXED, 1);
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
    text = unterminated.ReadString();
    EXPECT_STREQ(text, "abcd");
    MemoryManager_Free(text);
    EXPECT_EQ(unterminated.ReadString(), nullptr);
}

TEST(IBuffer, SeekFromEachBase) {
    Buffer_Standard buffer(8, BUFFER_FIXED, 1);
    EXPECT_EQ(buffer.Seek(1, -1), 0);
    EXPECT_EQ(buffer.Seek(0, 5), 5);
    EXPECT_EQ(buffer.Seek(1, 2), 7);
    EXPECT_EQ(buffer.Seek(2, 3), 5);
    EXPECT_EQ(buffer.Seek(2, 100), 0);
    EXPECT_EQ(buffer.Seek(0, -4), 0);
}

TEST(IBuffer, DataTypesNotBuiltAreBadDataAndMoveNothing) {
    Buffer_Standard buffer(16, BUFFER_FIXED, 1);
    ScriptValue value, result;
    ValueSetReal(&value, 1.0);
    for (int32_t dataType : {0, 1, 2, 3, 4, 7, 10, 13, -1}) {
        SCOPED_TRACE(dataType);
        EXPECT_EQ(buffer.Write(dataType, &value), BUFFER_BAD_DATA);
        EXPECT_EQ(buffer.Read(dataType, &result), BUFFER_BAD_DATA);
        EXPECT_EQ(buffer.position, 0);
    }
}
