/*
 * Checks the CRC-32 functions against zlib, and the growing byte stream against hand-worked sizes
 * and bytes. The stream tests share one pattern: write, call TruncateAtPosition so that the size
 * is just what was written, then set the position before reading, copying or inflating. Without
 * the truncation, spare room from growth would count as content. The last test packs a text with
 * zlib itself and expects ZDecompressStream to give it back.
 */
#include "Platform/MemoryManager.h"
#include "Support/Support_CRC32.h"
#include "Support/Support_Stream.h"
#include "tests/support/PackageFixture.h"
#include "tests/support/TestValues.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <random>
#include <string>
#include <vector>

namespace {

TEST(Crc32, KnownValuesAndZlibWithoutTheFinalInversion) {
    EXPECT_EQ(CRC32_Buffer("123456789", 9), 0x340BC6D9u);
    EXPECT_EQ(CRC32_String("123456789"), 0x340BC6D9u);
    EXPECT_EQ(CRC32_String(""), 0xFFFFFFFFu);
    EXPECT_EQ(CRC32_String(nullptr), 0xFFFFFFFFu);
    // With no bytes to add, the running value comes back unchanged.
    EXPECT_EQ(CRC32_Update("x", 0, 1234u), 1234u);
    std::mt19937 random(7);
    for (int block = 0; block < 50; ++block) {
        std::vector<uint8_t> bytes(random() % 300);
        for (uint8_t& byte : bytes)
            byte = uint8_t(random());
        const uLong zlib = crc32(0, bytes.data(), uInt(bytes.size()));
        // zlib inverts its result at the end, and the xor undoes that: for "123456789" zlib gives
        // 0xCBF43926, which becomes 0x340BC6D9. An empty block gives 0 in zlib and 0xFFFFFFFF
        // here.
        EXPECT_EQ(CRC32_Buffer(bytes.data(), int32_t(bytes.size())), uint32_t(zlib) ^ 0xFFFFFFFFu);
    }
}

TEST(Stream, GrowsToTwiceItsSizeOrWhatTheWriteNeeds) {
    // The new size is the larger of twice the old size and the end of the write. Size 4 with 8
    // bytes at 4 needs 12, more than 8, so 12; size 10 with 8 bytes at 8 needs 16, less than 20,
    // so 20. A write that fits, as in the last case, leaves the size alone.
    struct Case {
        int64_t size, position;
        bool eightBytes;
        int64_t grown;
    } cases[] = {{0, 0, false, 4}, {4, 4, true, 12}, {10, 8, true, 20}, {16, 0, true, 16}};
    for (const Case& c : cases) {
        CStream stream(c.size);
        stream.SetPosition(c.position);
        if (c.eightBytes)
            stream.WriteInt64(-2);
        else
            stream.WriteInt32(-2);
        EXPECT_EQ(stream.size, c.grown) << c.size << " at " << c.position;
        stream.SetPosition(c.position);
        EXPECT_EQ(c.eightBytes ? stream.ReadInt64() : stream.ReadInt32(), -2);
    }
}

TEST(Stream, HexadecimalTextRoundTrips) {
    CStream stream;
    const uint8_t bytes[] = {0x00, 0xAB, 0x10};
    stream.Write(bytes, 3);
    stream.TruncateAtPosition();
    EXPECT_EQ(TakeText(stream.ToHex()), "00AB10");
    CStream read;
    read.FromHex("00ab10");
    ASSERT_EQ(read.size, 3);
    EXPECT_EQ(memcmp(read.data, bytes, 3), 0);
    read.FromHex("00AB1");
    // Five digits make two whole bytes; the odd digit adds none.
    EXPECT_EQ(read.size, 2);
    read.FromHex("");
    // Empty text leaves the earlier content in place instead of clearing it.
    EXPECT_EQ(read.size, 2);
    EXPECT_EQ(CStream().ToHex(), nullptr);
}

TEST(Stream, ReadsPastTheEndGiveZeros) {
    CStream stream;
    stream.WriteInt32(0);
    stream.WriteInt32(5);
    stream.TruncateAtPosition();
    stream.SetPosition(0);
    // A length word of 0 reads as null, not as an empty text, and only its 4 bytes are consumed.
    EXPECT_EQ(stream.ReadString(), nullptr);
    EXPECT_EQ(stream.GetPosition(), 4);
    // A length of 5 with no bytes behind it reads an empty text, never past the block.
    EXPECT_EQ(TakeText(stream.ReadString()), "");
    EXPECT_EQ(stream.ReadInt32(), 0);
    EXPECT_EQ(stream.ReadDouble(), 0.0);
    EXPECT_EQ(stream.Seek(-4, 2), stream.size - 4);
    // An origin of 7 is not one that Seek knows, so the position stays where the previous call put
    // it.
    EXPECT_EQ(stream.Seek(1, 7), stream.size - 4);
}

TEST(Stream, CopiesAndViewsNeverReachPastTheSource) {
    CStream source;
    // Stored low byte first, so the bytes are 01 02 03 04.
    source.WriteInt32(0x04030201);
    source.TruncateAtPosition();
    source.SetPosition(1);
    CStream view(8);
    // From position 1 only 3 of the 100 bytes asked for exist, so the view gets 3 and the source
    // moves to its end. The view points into the source's own block, so the source must outlive
    // it.
    view.CopyFrom(&source, 100, true);
    EXPECT_EQ(view.size, 3);
    EXPECT_EQ(view.data, source.data + 1);
    EXPECT_EQ(source.GetPosition(), 4);
    CStream copy;
    source.SetPosition(2);
    copy.CopyFrom(&source, 1, false);
    // A count of 0 takes the whole source from its start, whatever its position: 03 from the call
    // before, then 01 02 03 04.
    copy.CopyFrom(&source, 0, false);
    copy.TruncateAtPosition();
    EXPECT_EQ(TakeText(copy.ToHex()), "0301020304");
}

TEST(Stream, InflatesALengthPrefixedBlockOrTheWholeStream) {
    ConsoleCapture consoles;
    const char* text = "hello hello hello";
    // compressBound gives only an upper bound. compress2 overwrites packedSize with the real
    // length, which is why the writes below use it and not the size of the vector.
    uLongf packedSize = compressBound(uLong(strlen(text)));
    std::vector<uint8_t> packed(packedSize);
    ASSERT_EQ(compress2(packed.data(), &packedSize, reinterpret_cast<const Bytef*>(text), uLong(strlen(text)),
                        Z_DEFAULT_COMPRESSION),
              Z_OK);
    CStream prefixed;
    prefixed.WriteInt32(int32_t(packedSize));
    prefixed.Write(packed.data(), int64_t(packedSize));
    prefixed.TruncateAtPosition();
    prefixed.SetPosition(0);
    CStream* inflated = ZDecompressStream(&prefixed);
    ASSERT_NE(inflated, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(inflated->data), size_t(inflated->size)), text);
    EXPECT_EQ(inflated->GetPosition(), 0);
    // The caller owns the stream returned and has to delete it.
    delete inflated;
    EXPECT_NE(consoles.debug.text.find("Done ZDecompressStream\n"), std::string::npos);

    CStream whole;
    whole.Write(packed.data(), int64_t(packedSize));
    whole.TruncateAtPosition();
    inflated = ZDecompressStream(&whole); // the position is already at the end
    ASSERT_NE(inflated, nullptr);
    EXPECT_EQ(inflated->size, int64_t(strlen(text)));
    delete inflated;

    CStream zeroWord;
    zeroWord.WriteInt32(0);
    zeroWord.Write(packed.data(), int64_t(packedSize));
    zeroWord.TruncateAtPosition();
    zeroWord.SetPosition(0);
    // The zero word is no usable length, and zero bytes are no zlib header either, so neither
    // reading of the stream works and the result is null.
    EXPECT_EQ(ZDecompressStream(&zeroWord), nullptr);
}

} // namespace
