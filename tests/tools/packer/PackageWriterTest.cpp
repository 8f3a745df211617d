/*
 * Checks the packer's binary output by building small packages in memory and reading the bytes
 * back. The first tests drive PackageWriter directly: chunks are filled in order, labels and
 * strings stand in for positions not yet known, and Write turns them into absolute offsets or
 * fails with a message. Later tests go through SamplePackage and WritePackage, which lay out whole
 * contents by a list of chunk tags. The helpers read little-endian words and walk the chunk
 * headers, so expectations are given as file offsets.
 */
#include "tools/packer/PackageWriter.h"
#include "tools/packer/Png.h"
#include "tools/packer/Records.h"
#include "tools/packer/Samples.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

uint32_t U32(const std::vector<uint8_t>& bytes, size_t at) {
    // Bytes are widened to unsigned before shifting, so a high top byte cannot run into an int's
    // sign bit. The caller keeps at + 3 inside the buffer.
    return uint32_t(bytes[at]) | uint32_t(bytes[at + 1]) << 8 | uint32_t(bytes[at + 2]) << 16 |
           uint32_t(bytes[at + 3]) << 24;
}

struct ChunkSpan {
    std::string tag;
    size_t data;
    uint32_t length;
};

// Starts behind the frame's eight bytes and steps over a chunk by its eight-byte header plus its
// length. With lengths 4, 0 and 4 the headers lie at 8, 20 and 28, and the walk ends at 40.
std::vector<ChunkSpan> Chunks(const std::vector<uint8_t>& bytes) {
    std::vector<ChunkSpan> chunks;
    for (size_t at = 8; at + 8 <= bytes.size(); at += 8 + U32(bytes, at + 4))
        chunks.push_back(
            {std::string(reinterpret_cast<const char*>(&bytes[at]), 4), at + 8, U32(bytes, at + 4)});
    return chunks;
}

std::vector<uint8_t> Write(packer::PackageWriter& writer) {
    std::vector<uint8_t> out;
    std::string error;
    // An ASSERT cannot be used in a function that returns a value, so a failed write is recorded
    // here and the caller goes on with whatever bytes it got.
    EXPECT_TRUE(writer.Write(out, error)) << error;
    return out;
}

TEST(PackageWriter, FrameHoldsChunksInOrderPaddedToWords) {
    packer::PackageWriter writer;
    writer.AddChunk("AAAA").U8(7);
    writer.AddChunk("BBBB");
    writer.AddChunk("CCCC").U32(0x01020304);
    std::vector<uint8_t> bytes = Write(writer);

    ASSERT_EQ(memcmp(bytes.data(), "FORM", 4), 0);
    // The size field leaves out the tag and itself: the chunks take 12 + 8 + 12 = 32 bytes of a
    // 40-byte file.
    EXPECT_EQ(U32(bytes, 4), bytes.size() - 8);
    std::vector<ChunkSpan> chunks = Chunks(bytes);
    ASSERT_EQ(chunks.size(), 3u);
    EXPECT_EQ(chunks[0].tag, "AAAA");
    EXPECT_EQ(chunks[0].length, 4u); // one byte, padded inside the length
    EXPECT_EQ(bytes[chunks[0].data], 7);
    EXPECT_EQ(chunks[1].length, 0u);
    EXPECT_EQ(chunks[2].tag, "CCCC");
    EXPECT_EQ(U32(bytes, chunks[2].data), 0x01020304u);
    EXPECT_EQ(chunks[2].data + 4, bytes.size());
}

TEST(PackageWriter, ReferencesBecomeAbsoluteOffsets) {
    packer::PackageWriter writer;
    packer::Label target = writer.NewLabel();
    writer.AddChunk("REFS").Ref(target);
    packer::ChunkData& later = writer.AddChunk("DATA");
    later.U32(0);
    later.Mark(target);
    later.U32(0xCAFEF00D);
    std::vector<uint8_t> bytes = Write(writer);
    // Offset 16 is the first chunk's data, behind two eight-byte headers. The label was marked
    // after DATA's first word, so the reference read there is 32, not DATA's start at 28.
    EXPECT_EQ(U32(bytes, U32(bytes, 16)), 0xCAFEF00Du);
}

TEST(PackageWriter, StringsAreInternedWithLengthBeforeAndNulAfter) {
    packer::PackageWriter writer;
    packer::ChunkData& data = writer.AddChunk("TEXT");
    data.String("hello");
    data.String("world!");
    data.String("hello");
    data.OptionalString("");
    writer.AddStringChunk();
    std::vector<uint8_t> bytes = Write(writer);

    // TEXT's four words lie at 16, 20, 24 and 28; the repeated string must give the same offset as
    // its first use.
    uint32_t hello = U32(bytes, 16), world = U32(bytes, 20);
    EXPECT_EQ(U32(bytes, 24), hello);
    EXPECT_EQ(U32(bytes, 28), 0u);
    // A reference points at the characters, so the length is found in the word before them and
    // does not count the closing nul.
    EXPECT_EQ(U32(bytes, hello - 4), 5u);
    EXPECT_STREQ(reinterpret_cast<const char*>(&bytes[hello]), "hello");
    EXPECT_STREQ(reinterpret_cast<const char*>(&bytes[world]), "world!");
    std::vector<ChunkSpan> chunks = Chunks(bytes);
    ASSERT_EQ(chunks[1].tag, "STRG");
    EXPECT_EQ(U32(bytes, chunks[1].data), 2u);
    EXPECT_EQ(U32(bytes, chunks[1].data + 4), hello);
    EXPECT_EQ(U32(bytes, chunks[1].data + 8), world);
}

TEST(PackageWriter, StringsGoToAnAppendedChunkWhenNoneWasPlaced) {
    packer::PackageWriter writer;
    writer.AddChunk("TEXT").String("x");
    std::vector<ChunkSpan> chunks = Chunks(Write(writer));
    ASSERT_EQ(chunks.size(), 2u);
    EXPECT_EQ(chunks[1].tag, "STRG");
}

TEST(PackageWriter, UnmarkedLabelFailsWithAMessage) {
    packer::PackageWriter writer;
    writer.AddChunk("REFS").Ref(writer.NewLabel());
    std::vector<uint8_t> out;
    std::string error;
    EXPECT_FALSE(writer.Write(out, error));
    EXPECT_NE(error.find("REFS"), std::string::npos);
}

TEST(PackageWriter, SameInputGivesSameBytes) {
    EXPECT_EQ(packer::SamplePackage(), packer::SamplePackage());
    EXPECT_FALSE(packer::SamplePackage().empty());
}

TEST(PackageWriter, GameOrderIsKeptAndTexturesArePngs) {
    std::vector<uint8_t> bytes = packer::SamplePackage();
    std::vector<ChunkSpan> chunks = Chunks(bytes);
    std::vector<std::string> tags;
    for (const ChunkSpan& chunk : chunks)
        tags.push_back(chunk.tag);
    EXPECT_EQ(tags, packer::GameChunkOrder());

    // The index is tied to the chunk order; the tag check stops the test if the order changes.
    const ChunkSpan& textures = chunks[19];
    ASSERT_EQ(textures.tag, "TXTR");
    ASSERT_EQ(U32(bytes, textures.data), 2u);
    for (int i = 0; i < 2; ++i) {
        // The chunk's data is a count followed by one offset per record, and a record's second
        // word is the offset of its PNG.
        uint32_t record = U32(bytes, textures.data + 4 + 4 * i);
        uint32_t png = U32(bytes, record + 4);
        EXPECT_EQ(memcmp(&bytes[png], "\x89PNG", 4), 0);
        EXPECT_EQ(png % 4, 0u);
    }
}

TEST(PackageWriter, OptionalRecordsOfTheHeaderFollowVersionTwo) {
    packer::PackageContents contents;
    contents.header.majorVersion = 2;
    contents.header.roomOrder = {0, 1};
    contents.header.gameSpeed = 30.0f;
    std::vector<uint8_t> bytes;
    std::string error;
    ASSERT_TRUE(packer::WritePackage(contents, {"GEN8"}, bytes, error)) << error;
    std::vector<ChunkSpan> chunks = Chunks(bytes);
    float speed;
    // Word 45 of the chunk's data, 180 bytes in; the bits are copied into a float because U32
    // would hand them over as an integer's value.
    uint32_t bits = U32(bytes, chunks[0].data + 4 * (43 + 2));
    memcpy(&speed, &bits, 4);
    EXPECT_EQ(speed, 30.0f);
}

TEST(PackageWriter, HeaderTagMustMatchTheOrder) {
    packer::PackageContents contents;
    contents.header.tag = "GEN7";
    std::vector<uint8_t> bytes;
    std::string error;
    EXPECT_FALSE(packer::WritePackage(contents, {"GEN8"}, bytes, error));
    EXPECT_TRUE(packer::WritePackage(contents, {"GEN7"}, bytes, error)) << error;
}

TEST(Png, EncodesDeterministicallyAndRefusesWrongSizes) {
    std::vector<uint8_t> png = packer::SolidPng(3, 2, 0x11223344);
    ASSERT_GT(png.size(), 8u);
    EXPECT_EQ(memcmp(png.data(), "\x89PNG\r\n\x1a\n", 8), 0);
    EXPECT_EQ(png, packer::SolidPng(3, 2, 0x11223344));
    // One byte short of 2 * 2 pixels at four bytes each; a refusal is an empty result.
    EXPECT_TRUE(packer::EncodePng(2, 2, std::vector<uint8_t>(15)).empty());
    EXPECT_TRUE(packer::EncodePng(0, 2, {}).empty());
}

} // namespace
