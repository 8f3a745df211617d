/*
 * Exercises the operations that take an offset and a size: digests, base64, compression, fills and
 * copies, checked against known vectors, zlib itself or bytes worked out by hand. A size of -1
 * means up to the buffer's end, while 0 is a truly empty range. Text results arrive in a
 * ScriptValue that TextOf reads and releases, so one value can serve several calls in turn.
 */
#include <gtest/gtest.h>
#include <zlib.h>
#include <cstring>
#include <string>
#include "Buffer/IBuffer.h"
#include "Platform/MemoryManager.h"

namespace {
// Copies without a bounds check, so the buffer must already be at least as large as the text.
void Put(IBuffer& buffer, const std::string& bytes) {
    memcpy(buffer.data, bytes.data(), bytes.size());
}

// The text is copied before ValueFree releases it. A value that is not a string, or has no text,
// gives an empty result.
std::string TextOf(ScriptValue& value) {
    std::string text = value.kind == VALUE_STRING && value.str && value.str->text ? value.str->text : "";
    ValueFree(&value);
    return text;
}
} // namespace

TEST(BufferRange, DigestsMatchTheirTestVectors) {
    Buffer_Standard abc(3, BUFFER_FIXED, 1);
    Put(abc, "abc");
    ScriptValue result;
    ValueSetUndefined(&result);
    abc.MD5(&result, 0, -1);
    EXPECT_EQ(TextOf(result), "900150983cd24fb0d6963f7d28e17f72");
    abc.SHA1(&result, 0, -1);
    EXPECT_EQ(TextOf(result), "a9993e364706816aba3e25717850c26c9cd0d89d");
    Buffer_Standard million(1000000, BUFFER_FIXED, 1);
    memset(million.data, 'a', 1000000);
    million.SHA1(&result, 0, -1);
    EXPECT_EQ(TextOf(result), "34aa973cd4c4daa4f61eeb2bdbad27316534016f");
    // A wrap buffer repeats its content for a size past its end.
    Buffer_Standard wrap(1, BUFFER_WRAP, 1);
    Put(wrap, "a");
    // Each place past the end is taken modulo the size, here 1, so the single byte is digested a
    // million times and the result equals that of the real million-byte buffer.
    wrap.SHA1(&result, 0, 1000000);
    EXPECT_EQ(TextOf(result), "34aa973cd4c4daa4f61eeb2bdbad27316534016f");
    // Size 0 gives the digest of empty input, unlike -1, which covers the whole buffer.
    abc.MD5(&result, 0, 0);
    EXPECT_EQ(TextOf(result), "d41d8cd98f00b204e9800998ecf8427e");
}

TEST(BufferRange, Base64BothWays) {
    // Lengths 0 to 6 cover every remainder of division by 3: one byte left over gives two pads,
    // two bytes give one pad, none gives no pad.
    const char* vectors[][2] = {{"", ""},
                                {"f", "Zg=="},
                                {"fo", "Zm8="},
                                {"foo", "Zm9v"},
                                {"foob", "Zm9vYg=="},
                                {"fooba", "Zm9vYmE="},
                                {"foobar", "Zm9vYmFy"}};
    for (auto& vector : vectors) {
        SCOPED_TRACE(vector[0]);
        const std::string plain = vector[0];
        Buffer_Standard buffer(int32_t(plain.size()), BUFFER_FIXED, 1);
        Put(buffer, plain);
        ScriptValue result;
        ValueSetUndefined(&result);
        buffer.Base64Encode(&result, 0, -1);
        EXPECT_EQ(TextOf(result), vector[1]);
        // Starting from size 0, the buffer ends up exactly as long as the decoded data, so its
        // size can be compared as well.
        Buffer_Standard decoded(0, BUFFER_GROW, 1);
        EXPECT_TRUE(decoded.Base64Decode(vector[1], 0, -1));
        EXPECT_EQ(std::string(reinterpret_cast<char*>(decoded.data), size_t(decoded.size)), plain);
    }
}

TEST(BufferRange, CompressedRangesInflateWithZlib) {
    Buffer_Standard buffer(100000, BUFFER_FIXED, 1);
    uint32_t seed = 7;
    for (int32_t i = 0; i < buffer.size; ++i) {
        // A fixed seed and unsigned wrap-around give the same bytes on every run. Keeping four
        // bits of the top byte limits them to 0 to 15, so the data is varied but still
        // compressible.
        seed = seed * 1103515245 + 12345;
        buffer.data[i] = uint8_t(seed >> 24 & 0x0F);
    }
    int32_t size = 0;
    uint8_t* block = buffer.Compress(0, -1, &size);
    ASSERT_NE(block, nullptr);
    std::string inflated(100000, '\0');
    // zlib takes the room available in length and replaces it with the number of bytes written.
    uLongf length = inflated.size();
    ASSERT_EQ(uncompress(reinterpret_cast<Bytef*>(inflated.data()), &length, block, uLong(size)), Z_OK);
    EXPECT_EQ(length, 100000u);
    EXPECT_EQ(memcmp(inflated.data(), buffer.data, 100000), 0);
    // The block passes into this buffer and is not freed by the test, unlike the result of
    // Decompress, which is freed by hand below.
    Buffer_Standard compressed(block, size, BUFFER_FIXED, 1, true);
    int32_t outSize = 0;
    uint8_t* back = compressed.Decompress(&outSize);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(outSize, 100000);
    EXPECT_EQ(memcmp(back, buffer.data, 100000), 0);
    MemoryManager_Free(back);
    Buffer_Standard garbage(16, BUFFER_FIXED, 1);
    EXPECT_EQ(garbage.Decompress(&outSize), nullptr);
    // An empty range gives no block at all.
    EXPECT_EQ(garbage.Compress(0, 0, &outSize), nullptr);
}

TEST(BufferRange, FillWritesElementsAtAlignedPlaces) {
    Buffer_Standard buffer(10, BUFFER_FIXED, 4);
    memset(buffer.data, 0xEE, 10);
    ScriptValue seven;
    ValueSetReal(&seven, 7);
    buffer.Fill(0, -1, BUFFER_U8, &seven, -1, true);
    // With alignment 4 the elements go to 0, 4 and 8. The bytes between and after them are
    // overwritten with 0, not left at 0xEE.
    const uint8_t expected[10] = {7, 0, 0, 0, 7, 0, 0, 0, 7, 0};
    EXPECT_EQ(memcmp(buffer.data, expected, 10), 0);
    Buffer_Standard strided(6, BUFFER_FIXED, 1);
    buffer.Fill(0, -1, BUFFER_F16, &seven, -1, true); // refused: nothing changes
    EXPECT_EQ(buffer.data[0], 7);
    // The range covers bytes 1 to 4 and elements lie 3 apart. The first takes bytes 1 and 2; a
    // second at 4 would also need byte 5, outside the range, so it is not written.
    strided.Fill(1, 4, BUFFER_U16, &seven, 3, true);
    const uint8_t stridedBytes[6] = {0, 7, 0, 0, 0, 0};
    EXPECT_EQ(memcmp(strided.data, stridedBytes, 6), 0);
}

TEST(BufferRange, CopiesGrowEmptyBuffersAndWrap) {
    Buffer_Standard source(8, BUFFER_FIXED, 1);
    Put(source, "abcdefgh");
    // Even a fixed buffer takes on the size of the copy when it starts empty.
    Buffer_Standard empty(0, BUFFER_FIXED, 1);
    source.Copy(0, 8, &empty, 0);
    EXPECT_EQ(empty.size, 8);
    EXPECT_EQ(memcmp(empty.data, "abcdefgh", 8), 0);
    Buffer_Standard wrap(4, BUFFER_WRAP, 1);
    // Six bytes from place 2 of a 4-byte wrap buffer: a and b land on 2 and 3, c and d on 0 and 1,
    // then e and f overwrite a and b.
    EXPECT_EQ(Buffer_CopyFromMemory(&wrap, source.data, 8, 0, 6, 2, false, true, false), 0);
    EXPECT_EQ(memcmp(wrap.data, "cdef", 4), 0);
    Buffer_Standard fixed(4, BUFFER_FIXED, 1);
    // Place 4 is already the end of the fixed buffer, so nothing fits.
    EXPECT_EQ(Buffer_CopyFromMemory(&fixed, source.data, 8, 0, 8, 4, false, false, false), -1);
    // From offset 6 the source has only 8 - 6 = 2 of the 8 bytes asked for, and the answer is 2
    // instead of the 0 of the full copy above.
    EXPECT_EQ(Buffer_CopyFromMemory(&fixed, source.data, 8, 6, 8, 0, false, false, false), 2);
    EXPECT_EQ(Buffer_CopyFromMemory(&fixed, nullptr, 8, 0, 8, 0, false, false, false), -1);
}
