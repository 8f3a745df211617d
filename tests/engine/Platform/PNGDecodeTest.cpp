// PNG decoding: every colour form becomes 8-bit B, G, R, A; bad bytes fail cleanly.
#include "tests/support/ImageFiles.h"
#include "tests/support/InflateCount.h"
#include "tests/support/PackageFixture.h"

#include "Graphics_API/TexturesM.h"
#include "Platform/PNG_Decode.h"
#include "Platform/PNG_DecodeQueue.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

using BandDecoder = DecodedPng (*)(const uint8_t*, uint32_t, int32_t, const PngBandSink&);

// Collects what libpng writes. Its address is the io pointer given to png_set_write_fn, so the
// object must outlive the last write call; the callbacks are static because libpng takes plain C
// function pointers.
struct PngWriter {
    std::vector<uint8_t> bytes;
    // libpng may hand over the file in many small pieces, so each call appends at the end and
    // leaves the earlier bytes alone.
    static void Write(png_structp png, png_bytep data, png_size_t length) {
        auto* self = static_cast<PngWriter*>(png_get_io_ptr(png));
        self->bytes.insert(self->bytes.end(), data, data + length);
    }
    // Nothing is buffered, so there is nothing to do, but the function must exist: given a null
    // flush callback, libpng falls back on its own, which treats the io pointer as a FILE*.
    static void Flush(png_structp) {}
};

// A PNG of the colour type and depth from raw rows; an optional grey tRNS value.
std::vector<uint8_t> EncodePng(uint32_t width, uint32_t height, int colourType, int depth,
                               const std::vector<uint8_t>& rows, int transparentGrey = -1,
                               bool interlaced = false) {
    // Declared ahead of the setjmp, so the jump back from a libpng error does not pass over its
    // construction.
    PngWriter writer;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // A libpng error jumps back here with a nonzero value. Both structs are then freed and an
    // empty vector is the sign of failure.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return {};
    }
    png_set_write_fn(png, &writer, PngWriter::Write, PngWriter::Flush);
    png_set_IHDR(png, info, width, height, depth, colourType,
                 interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    // Zero is a valid transparent grey, so a negative value stands for none. The tRNS value has to
    // be set before png_write_info, which writes the chunks that come ahead of the image data.
    if (transparentGrey >= 0) {
        png_color_16 grey{};
        grey.gray = png_uint_16(transparentGrey);
        png_set_tRNS(png, info, nullptr, 0, &grey);
    }
    png_write_info(png, info);
    // The row length comes from the data itself, so height must not be zero and the rows must be
    // packed without padding. Two 16-bit RGB pixels in one row give 12 / 1 = 12 bytes.
    const size_t rowBytes = rows.size() / height;
    std::vector<png_bytep> pointers;
    for (uint32_t row = 0; row < height; ++row)
        pointers.push_back(const_cast<uint8_t*>(rows.data()) + row * rowBytes);
    // Takes whole rows for interlaced images too: libpng runs the Adam7 passes over them itself.
    png_write_image(png, pointers.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return writer.bytes;
}

// Runs the one-at-a-time decoder and returns a copy of its pixels, 4 bytes each, or an empty
// vector when it fails. The other decoders are measured against this result.
std::vector<uint8_t> Decode(const std::vector<uint8_t>& png, int32_t& width, int32_t& height) {
    const uint8_t* pixels = PNG_Decode(png.data(), uint32_t(png.size()), &width, &height, true);
    std::vector<uint8_t> copy;
    // The size is the one the decoder reports, which is smaller than the file's when
    // TextureGlobalScale reduces the image. The copy has to be made before PNG_FreeDecoded gives
    // the pixels up.
    if (pixels) copy.assign(pixels, pixels + size_t(width) * size_t(height) * 4);
    PNG_FreeDecoded();
    return copy;
}

class PNGDecodeTest : public ::testing::Test {
  protected:
    // The scale is a global that outlives the fixture, so a test that raises it would shrink the
    // images of the tests after it. TearDown also runs when an ASSERT has left the test early.
    void TearDown() override { TextureGlobalScale = 1; }
    // googletest builds a new fixture for each test, so the captured debug and error texts start
    // afresh.
    ConsoleCapture consoles;
};

TEST_F(PNGDecodeTest, ColourFormsBecomeBgra) {
    struct Case {
        const char* name;
        int colourType, depth, transparentGrey;
        std::vector<uint8_t> row;     // one row of two pixels
        std::vector<uint8_t> decoded; // B, G, R, A of both
    };
    // A pixel equal to the transparent grey keeps its colour and loses only its alpha: 200 becomes
    // 200, 200, 200, 0. Of 16-bit samples the high byte stays: red 0x1234 gives 0x12, and the
    // second pixel's blue, bytes 1 and 2, gives 1.
    const Case cases[] = {
        {"rgb", PNG_COLOR_TYPE_RGB, 8, -1, {10, 20, 30, 40, 50, 60}, {30, 20, 10, 255, 60, 50, 40, 255}},
        {"rgba", PNG_COLOR_TYPE_RGBA, 8, -1, {1, 2, 3, 4, 5, 6, 7, 8}, {3, 2, 1, 4, 7, 6, 5, 8}},
        {"grey", PNG_COLOR_TYPE_GRAY, 8, -1, {9, 200}, {9, 9, 9, 255, 200, 200, 200, 255}},
        {"grey with a transparent value",
         PNG_COLOR_TYPE_GRAY,
         8,
         200,
         {9, 200},
         {9, 9, 9, 255, 200, 200, 200, 0}},
        {"16-bit rgb",
         PNG_COLOR_TYPE_RGB,
         16,
         -1,
         {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0, 0, 0xFF, 0xFF, 1, 2},
         {0x9A, 0x56, 0x12, 255, 1, 0xFF, 0, 255}},
    };
    for (const Case& test : cases) {
        const std::vector<uint8_t> png =
            EncodePng(2, 1, test.colourType, test.depth, test.row, test.transparentGrey);
        int32_t width = 0, height = 0;
        EXPECT_EQ(Decode(png, width, height), test.decoded) << test.name;
        EXPECT_EQ(width, 2) << test.name;
    }
}

TEST_F(PNGDecodeTest, InterlacedImagesDecodeWhole) {
    // The 192 bytes all differ, so a pixel that a pass puts in the wrong place shows up in the
    // comparison.
    std::vector<uint8_t> rows(8 * 8 * 3);
    for (size_t i = 0; i < rows.size(); ++i)
        rows[i] = uint8_t(i);
    int32_t width = 0, height = 0;
    const std::vector<uint8_t> plain = Decode(EncodePng(8, 8, PNG_COLOR_TYPE_RGB, 8, rows), width, height);
    const std::vector<uint8_t> interlaced =
        Decode(EncodePng(8, 8, PNG_COLOR_TYPE_RGB, 8, rows, -1, true), width, height);
    // 8 x 8 pixels of 4 bytes. Without this check two failed decodes would compare equal, both
    // being empty.
    ASSERT_EQ(plain.size(), 256u);
    EXPECT_EQ(interlaced, plain);
}

// Bands come in order and together make the image the whole decode makes, whatever their height; an
// interlaced image comes as one band. A sink that refuses a band stops the decoding, which fails. The
// decoder that runs ahead on a worker gives the sink the same bands and the same results.
TEST_F(PNGDecodeTest, ImagesDecodedInBandsMatchTheWholeDecode) {
    // Eleven rows do not divide evenly by three, so the bands of three end in a short one.
    std::vector<uint8_t> rows(5 * 11 * 3);
    for (size_t i = 0; i < rows.size(); ++i)
        rows[i] = uint8_t(i * 7);
    int32_t width = 0, height = 0;
    const std::vector<uint8_t> whole = Decode(EncodePng(5, 11, PNG_COLOR_TYPE_RGB, 8, rows), width, height);
    ASSERT_EQ(whole.size(), 5u * 11u * 4u);
    struct Decoder {
        const char* name;
        BandDecoder decode;
    };
    // Both functions share one signature, so the same checks run for each; the trace names the one
    // that failed.
    for (const Decoder& decoder :
         {Decoder{"here", PNG_DecodeInBands}, Decoder{"ahead", PNG_DecodeInBandsAhead}}) {
        SCOPED_TRACE(decoder.name);
        struct Case {
            bool interlaced;
            int32_t bandRows;
            size_t bands;
        };
        // Eleven rows in bands of 3 make 3 + 3 + 3 + 2, four bands. A height of 64 is cut down to
        // the image's 11 rows, and 0 works as 1. The interlaced image comes as one band although 3
        // rows were asked for.
        for (const Case& test : {Case{false, 1, 11}, Case{false, 3, 4}, Case{false, 11, 1},
                                 Case{false, 64, 1}, Case{false, 0, 11}, Case{true, 3, 1}}) {
            const std::vector<uint8_t> png =
                EncodePng(5, 11, PNG_COLOR_TYPE_RGB, 8, rows, -1, test.interlaced);
            std::vector<uint8_t> joined;
            size_t bands = 0;
            const DecodedPng image =
                decoder.decode(png.data(), uint32_t(png.size()), test.bandRows, [&](const PngBand& band) {
                    // The band's first row must follow straight on the rows already joined: in
                    // bands of 3, the second has first = 3 and 3 * 5 * 4 = 60 bytes are there. A
                    // gap, an overlap or a wrong order fails here.
                    EXPECT_EQ(band.first * 5 * 4, int32_t(joined.size()));
                    EXPECT_EQ(band.width, 5);
                    // The height is the whole image's; the number of rows in this band is count.
                    EXPECT_EQ(band.height, 11);
                    // Rows are stepped by pitch, but only the 20 bytes of five pixels are taken,
                    // so any padding between rows stays out of the comparison.
                    for (int32_t row = 0; row < band.count; ++row)
                        joined.insert(joined.end(), band.rows + row * band.pitch,
                                      band.rows + row * band.pitch + 20);
                    ++bands;
                    return true;
                });
            EXPECT_EQ(image.width, 5) << test.bandRows;
            // The pixels have gone through the sink, so the result carries no block of its own.
            EXPECT_EQ(image.block, nullptr);
            EXPECT_EQ(joined, whole) << test.bandRows << (test.interlaced ? " interlaced" : "");
            EXPECT_EQ(bands, test.bands) << test.bandRows;
        }
        const std::vector<uint8_t> png = EncodePng(5, 11, PNG_COLOR_TYPE_RGB, 8, rows);
        for (const bool interlaced : {false, true}) {
            const std::vector<uint8_t> refusedPng =
                EncodePng(5, 11, PNG_COLOR_TYPE_RGB, 8, rows, -1, interlaced);
            size_t offered = 0;
            const DecodedPng refused =
                decoder.decode(refusedPng.data(), uint32_t(refusedPng.size()), 1, [&](const PngBand&) {
                    // Refuses the very first band, so a count above one would mean that the
                    // decoder went on offering after a refusal.
                    ++offered;
                    return false;
                });
            EXPECT_EQ(refused.width, -1) << interlaced;
            EXPECT_EQ(offered, 1u) << interlaced;
        }
        size_t offered = 0;
        // The signature takes 8 bytes and the header chunk 25, so 40 bytes keep the header whole
        // and end 7 bytes into the next chunk, before any of its data.
        const std::vector<uint8_t> cut(png.begin(), png.begin() + 40);
        // This sink accepts whatever it gets, since the count is above zero once raised. The
        // failure therefore comes from the bytes and not from a refusal.
        const DecodedPng broken = decoder.decode(cut.data(), uint32_t(cut.size()), 4,
                                                 [&](const PngBand&) { return ++offered > 0; });
        EXPECT_EQ(broken.width, -1);
        EXPECT_EQ(offered, 0u);
        EXPECT_NE(broken.libpngMessages, "");
    }
}

// Checksums that hold let the decoders skip the checks they would repeat; image data that is damaged
// under them must still fail cleanly, in every decoder, or decode to the whole image. Only a wrong
// Adler-32, which nothing then reads, decodes as if it were right.
TEST_F(PNGDecodeTest, ImageDataDamagedUnderIntactChecksumsFailsCleanly) {
    // The i / 7 term shifts the pattern as it goes, so rows differ from each other and a row in
    // the wrong place is noticed.
    std::vector<uint8_t> rows(16 * 12 * 3);
    for (size_t i = 0; i < rows.size(); ++i)
        rows[i] = uint8_t(i * 13 + i / 7);
    const std::vector<uint8_t> png = EncodePng(16, 12, PNG_COLOR_TYPE_RGB, 8, rows);
    int32_t width = 0, height = 0;
    const std::vector<uint8_t> whole = Decode(png, width, height);
    ASSERT_EQ(whole.size(), 16u * 12u * 4u);
    const std::vector<uint8_t> data = PngImageData(png);
    // The edits below touch the first three bytes and the last four, so the stream must be long
    // enough to keep these apart.
    ASSERT_GT(data.size(), 10u);

    struct Case {
        const char* name;
        std::vector<uint8_t> data;
        bool decodes;
    };
    std::vector<uint8_t> wrongAdler = data, garbled = data, badHeader = data, badBlockType = data;
    // The Adler-32 is the last four bytes of a zlib stream; changing one of them leaves the
    // compressed data as it was.
    wrongAdler.back() ^= 0xFF;
    // Starts after the two bytes of the zlib header and stops short of the four of the Adler-32,
    // so the damage lies in the deflate data alone.
    for (size_t i = 2; i + 4 < garbled.size(); i += 3)
        garbled[i] ^= 0xA5;
    // The low four bits of the first byte name the method, and deflate is 8.
    badHeader[0] = 0x00;     // no deflate method
    // In the first deflate byte bit 0 marks the last block and bits 1 and 2 hold the block type;
    // 0x06 sets both of these.
    badBlockType[2] |= 0x06; // block type 3, which deflate does not have
    std::vector<uint8_t> tooMuch = data;
    // Puts a second copy of the deflate data between the first and the Adler-32. The copy is read
    // from data, because a vector must not be given a range of itself to insert.
    tooMuch.insert(tooMuch.end() - 4, data.begin() + 2, data.end() - 4);
    const Case cases[] = {
        {"wrong Adler-32", wrongAdler, true},
        {"stream cut in half", {data.begin(), data.begin() + ptrdiff_t(data.size() / 2)}, false},
        {"only the zlib header", {data.begin(), data.begin() + 2}, false},
        {"empty", {}, false},
        {"garbled deflate", garbled, false},
        {"no deflate method", badHeader, false},
        {"reserved block type", badBlockType, false},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        const std::vector<uint8_t> damaged = PngWithImageData(png, test.data);
        ASSERT_FALSE(damaged.empty());
        // An empty result is how Decode tells of failure, so it must be empty exactly when the
        // case is not meant to decode.
        std::vector<uint8_t> oneAtATime = Decode(damaged, width, height);
        EXPECT_EQ(oneAtATime.empty(), !test.decodes);
        if (test.decodes) {
            EXPECT_EQ(oneAtATime, whole);
        }
        // This decoder shows failure in two ways, a negative width and null pixels, and the two
        // must agree.
        const DecodedPng image = PNG_DecodeImage(damaged.data(), uint32_t(damaged.size()));
        EXPECT_EQ(image.width >= 0, test.decodes);
        EXPECT_EQ(image.pixels != nullptr, test.decodes);
        // Bands may reach the sink before the damage is found, so the verdict is read from the
        // width. The joined rows, 16 pixels or 64 bytes each, are compared only when the decoding
        // succeeds.
        for (BandDecoder decode : {PNG_DecodeInBands, PNG_DecodeInBandsAhead}) {
            std::vector<uint8_t> joined;
            const DecodedPng banded =
                decode(damaged.data(), uint32_t(damaged.size()), 5, [&](const PngBand& band) {
                    for (int32_t row = 0; row < band.count; ++row)
                        joined.insert(joined.end(), band.rows + row * band.pitch,
                                      band.rows + row * band.pitch + 64);
                    return true;
                });
            EXPECT_EQ(banded.width >= 0, test.decodes);
            if (test.decodes) {
                EXPECT_EQ(joined, whole);
            }
        }
    }
    // A stream with more data than the image takes is libpng's warning, not a failure.
    const std::vector<uint8_t> longer = PngWithImageData(png, tooMuch);
    const DecodedPng image = PNG_DecodeImage(longer.data(), uint32_t(longer.size()));
    std::vector<uint8_t> pixels;
    if (image.pixels) pixels.assign(image.pixels, image.pixels + whole.size());
    // Either outcome is accepted, but a decode that reports success must have the right pixels.
    EXPECT_TRUE(image.width < 0 || pixels == whole);
}

// Once the last row is in, the rest of the stream is left unread: here 4 GiB of zeros after a 64 x 64
// image, in a file of 4 MB. Every decoder makes the image, inflating little more than the input buffer
// libpng holds when the rows end.
TEST_F(PNGDecodeTest, DataPastTheLastRowIsLeftUninflated) {
    int32_t width = 0, height = 0;
    const std::vector<uint8_t> blackRows = Decode(BlackGreyPng(64, 64, 64), width, height);
    ASSERT_EQ(blackRows.size(), 64u * 64u * 4u);
    // At least the rows (64 of a filter byte and 64 pixels), at most a few input buffers' worth.
    const auto expectRowsInflated = [](uint64_t before) {
        const uint64_t inflated = InflatedBytes() - before;
        EXPECT_GE(inflated, 64u * 65u);
        EXPECT_LT(inflated, uint64_t(32) << 20);
    };
    for (bool interlaced : {false, true}) {
        SCOPED_TRACE(interlaced ? "interlaced" : "not interlaced");
        const std::vector<uint8_t> png = BlackGreyPngInflatingPast(64, 64, interlaced, 4096);
        const uint32_t size = uint32_t(png.size());
        uint64_t before = InflatedBytes();
        EXPECT_EQ(Decode(png, width, height), blackRows);
        expectRowsInflated(before);
        // Read again before every decode; otherwise the bytes of the one before would count
        // towards this one's limit.
        before = InflatedBytes();
        const DecodedPng image = PNG_DecodeImage(png.data(), size);
        // Has to stop the test on failure, because the next line reads through image.pixels.
        ASSERT_EQ(image.width, 64);
        EXPECT_EQ(std::vector<uint8_t>(image.pixels, image.pixels + blackRows.size()), blackRows);
        expectRowsInflated(before);
        for (BandDecoder decode : {PNG_DecodeInBands, PNG_DecodeInBandsAhead}) {
            before = InflatedBytes();
            int32_t rows = 0;
            // Bands of 5 rows leave 4 for the last one of 64, so a decoder that stops too soon
            // after the final row would come out at 60.
            const DecodedPng banded = decode(png.data(), size, 5, [&rows](const PngBand& band) {
                rows += band.count;
                return true;
            });
            EXPECT_EQ(banded.width, 64);
            EXPECT_EQ(rows, 64) << "every band handed over, the last too";
            expectRowsInflated(before);
        }
    }
}

TEST_F(PNGDecodeTest, BytesThatAreNoPngFailWithBothMessages) {
    // 64 bytes are more than the 8 of a PNG signature, so the failure is due to what they hold and
    // not to their number.
    const std::vector<uint8_t> junk(64, 'x');
    int32_t width = 0, height = 0;
    EXPECT_EQ(PNG_Decode(junk.data(), uint32_t(junk.size()), &width, &height, false), nullptr);
    EXPECT_EQ(width, -1);
    EXPECT_EQ(height, -1);
    // Compared as a whole, so an extra message or a changed order fails too.
    EXPECT_EQ(consoles.debug.text, "Not a PNG\nReadPNG :: a PNG error occured\n");
    // A PNG cut short fails too, and the next decode starts afresh.
    std::vector<uint8_t> png = EncodePng(2, 1, PNG_COLOR_TYPE_RGB, 8, {1, 2, 3, 4, 5, 6});
    // The end chunk takes 12 bytes, so removing 20 also takes the image data chunk's 4-byte check
    // sum and the last 4 bytes of its data.
    std::vector<uint8_t> cut(png.begin(), png.end() - 20);
    EXPECT_EQ(PNG_Decode(cut.data(), uint32_t(cut.size()), &width, &height, false), nullptr);
    EXPECT_FALSE(Decode(png, width, height).empty());
}

// An ancillary chunk whose check sum is wrong is dropped with a libpng warning, which goes to the error
// console (not straight to standard error) and leaves the image whole.
TEST_F(PNGDecodeTest, LibpngWarningsGoToTheErrorConsole) {
    std::vector<uint8_t> png = EncodePng(1, 1, PNG_COLOR_TYPE_RGB, 8, {255, 0, 0});
    // The length of 3 counts just the data, 'a', 0 and 'b', not the type or the check sum. The
    // small first letter of tEXt marks the chunk as ancillary, which lets libpng go on without it.
    const uint8_t text[] = {0, 0, 0, 3, 't', 'E', 'X', 't', 'a', 0, 'b', 0, 0, 0, 0}; // check sum 0: wrong
    // 8 bytes of signature and 25 of header chunk: 4 of length, 4 of type, 13 of data and 4 of
    // check sum.
    png.insert(png.begin() + 8 + 25, std::begin(text), std::end(text));               // after the header
    int32_t width = 0, height = 0;
    EXPECT_EQ(Decode(png, width, height), (std::vector<uint8_t>{0, 0, 255, 255}));
    EXPECT_NE(consoles.error.text.find("libpng warning: "), std::string::npos) << consoles.error.text;
    EXPECT_EQ(consoles.debug.text, "");
}

TEST_F(PNGDecodeTest, TheDecoderReadsTheBytesItIsGivenEvenWithAStateLeftOver) {
    const std::vector<uint8_t> red = EncodePng(1, 1, PNG_COLOR_TYPE_RGB, 8, {255, 0, 0});
    const std::vector<uint8_t> blue = EncodePng(1, 1, PNG_COLOR_TYPE_RGB, 8, {0, 0, 255});
    int32_t width = 0, height = 0;
    // The red image is deliberately not freed, so the second call starts with its pixels still
    // held.
    ASSERT_NE(PNG_Decode(red.data(), uint32_t(red.size()), &width, &height, false), nullptr);
    const uint8_t* pixels = PNG_Decode(blue.data(), uint32_t(blue.size()), &width, &height, false);
    ASSERT_NE(pixels, nullptr);
    // A result left over from the red image would have 0 here.
    EXPECT_EQ(pixels[0], 255); // blue comes first in memory
    PNG_FreeDecoded();
}

TEST_F(PNGDecodeTest, TheGlobalScaleHalvesWhileBothSidesAllow) {
    // 100 x 50 is halved twice, to 50 x 25 and then to 25 x 12, the odd side rounding down.
    TextureGlobalScale = 4;
    int32_t width = 0, height = 0;
    Decode(EncodePng(100, 50, PNG_COLOR_TYPE_RGB, 8, std::vector<uint8_t>(100 * 50 * 3, 7)), width, height);
    EXPECT_EQ(width, 25);
    EXPECT_EQ(height, 12);
    TextureGlobalScale = 2;
    // A side of 1 cannot be halved, so the long side keeps its 300 as well and the proportions
    // hold.
    Decode(EncodePng(1, 300, PNG_COLOR_TYPE_RGB, 8, std::vector<uint8_t>(300 * 3, 7)), width, height);
    EXPECT_EQ(width, 1);
    EXPECT_EQ(height, 300);
    // Reading the size alone applies the same scale as decoding: 100 gives 50 at scale 2.
    ASSERT_TRUE(
        PNG_ReadSize(EncodePng(100, 50, PNG_COLOR_TYPE_RGB, 8, std::vector<uint8_t>(100 * 50 * 3)).data(),
                     100000, &width, &height, true));
    EXPECT_EQ(width, 50);
}

TEST_F(PNGDecodeTest, TheLibrarysTestImageDecodesAsItsOwnSimplifiedReaderHasIt) {
    std::ifstream file("/usr/share/doc/libpng-dev/examples/pngtest.png", std::ios::binary);
    // The image comes with a system package, so a machine without it skips the test rather than
    // failing it.
    if (!file) GTEST_SKIP() << "libpng-dev's examples are not installed";
    const std::vector<uint8_t> png{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    png_image image{};
    // libpng checks the version before it reads anything, so it must be set first and the rest of
    // the struct must be zero.
    image.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_memory(&image, png.data(), png.size()));
    // Reading the header has filled in the file's own format. It is replaced before
    // PNG_IMAGE_SIZE, which works out the buffer size from it, 4 bytes a pixel for BGRA.
    image.format = PNG_FORMAT_BGRA;
    std::vector<uint8_t> expected(PNG_IMAGE_SIZE(image));
    // A row stride of 0 means packed rows, which is how Decode returns its pixels too.
    ASSERT_TRUE(png_image_finish_read(&image, nullptr, expected.data(), 0, nullptr));
    int32_t width = 0, height = 0;
    EXPECT_EQ(Decode(png, width, height), expected);
    EXPECT_EQ(uint32_t(width), image.width);
}

// Images of several forms and sizes, a cut one and bytes that are no PNG.
std::vector<std::vector<uint8_t>> MixedImages() {
    std::vector<uint8_t> gradient(37 * 23 * 3), noise(64 * 48 * 4), grey(9 * 9);
    for (size_t i = 0; i < gradient.size(); ++i)
        gradient[i] = uint8_t(i * 7);
    for (size_t i = 0; i < noise.size(); ++i)
        noise[i] = uint8_t(i * 2654435761u >> 13);
    for (size_t i = 0; i < grey.size(); ++i)
        grey[i] = uint8_t(i * 31);
    std::vector<uint8_t> cut = EncodePng(64, 48, PNG_COLOR_TYPE_RGBA, 8, noise);
    // Goes 28 bytes past the 12 of the end chunk, so the image data itself is incomplete.
    cut.resize(cut.size() - 40);
    // The order matters to the callers: image 1 is the whole 64 x 48 one, which a test damages,
    // and images 2 and 4 are the ones that fail. In the grey image the transparent value 31
    // matches one pixel, the second.
    return {EncodePng(37, 23, PNG_COLOR_TYPE_RGB, 8, gradient),
            EncodePng(64, 48, PNG_COLOR_TYPE_RGBA, 8, noise),
            cut,
            EncodePng(9, 9, PNG_COLOR_TYPE_GRAY, 8, grey, 31),
            std::vector<uint8_t>(64, 'x'),
            EncodePng(37, 23, PNG_COLOR_TYPE_RGB, 8, gradient, -1, true)};
}

// The image's pixels without the block around them; false when the block outside the image is not zero.
bool ImageRows(const DecodedPng& image, std::vector<uint8_t>& rows) {
    rows.clear();
    // A failed decode has no pixels; it counts as no rows and nothing wrong outside, to match the
    // empty vector Decode returns.
    if (!image.pixels) return true;
    bool zeroOutside = true;
    // Walks the block in bytes. A 9 x 9 image in a 64 x 64 block gives 36 bytes from each of the
    // first 9 rows, and the rest of the block must be zero.
    for (int32_t y = 0; y < image.blockHeight; ++y)
        for (int32_t x = 0; x < image.blockWidth * 4; ++x) {
            const uint8_t byte = image.pixels[size_t(y) * size_t(image.pitch) + size_t(x)];
            if (y < image.height && x < image.width * 4)
                rows.push_back(byte);
            else
                zeroOutside = zeroOutside && byte == 0;
        }
    return zeroOutside;
}

TEST_F(PNGDecodeTest, ImagesDecodedOnWorkersMatchTheOneAtATimeDecoder) {
    const std::vector<std::vector<uint8_t>> images = MixedImages();
    std::vector<PngDecodeQueue::Source> sources;
    std::vector<std::vector<uint8_t>> expected;
    std::vector<std::string> expectedDebug;
    for (const std::vector<uint8_t>& png : images) {
        // A source is a pointer into images, so images must stay unchanged for as long as a queue
        // works on them.
        sources.push_back({png.data(), uint32_t(png.size())});
        // Cleared before each decode, so that the text kept below belongs to this image alone.
        consoles.debug.text.clear();
        int32_t width = 0, height = 0;
        expected.push_back(Decode(png, width, height));
        expectedDebug.push_back(consoles.debug.text);
    }
    EXPECT_TRUE(expected[2].empty() && expected[4].empty()) << "the cut and junk images fail";
    // Blocks of the image's size, of a texture's size around it, and too small to hold the larger ones.
    const PngBlockSize blocks[] = {{},
                                   [](int32_t& width, int32_t& height) { width = 64, height = 64; },
                                   [](int32_t& width, int32_t& height) { width = height = 40; }};
    for (unsigned workers : {1u, 2u, 5u})
        for (const PngBlockSize& block : blocks) {
            PngDecodeQueue queue(sources, block, workers);
            for (size_t i = 0; i < images.size(); ++i) {
                const DecodedPng image = queue.Take(i);
                std::vector<uint8_t> rows;
                EXPECT_TRUE(ImageRows(image, rows)) << workers << " workers, image " << i;
                EXPECT_EQ(rows, expected[i]) << workers << " workers, image " << i;
                // Works out the block the queue was asked for by calling the same function on the
                // image's size.
                int32_t blockWidth = image.width, blockHeight = image.height;
                if (block) block(blockWidth, blockHeight);
                const bool fits = blockWidth >= image.width && blockHeight >= image.height;
                // The result is marked shaped when a block was asked for, the image decoded and
                // the block is large enough. One that does not fit must still give the right
                // pixels, as checked above.
                EXPECT_EQ(image.shaped, block && image.pixels && fits) << workers << " workers, image " << i;
                consoles.debug.text.clear();
                // Problems found on a worker are kept in the result, and this call prints them on
                // the calling thread. The text must equal what the one-at-a-time decoder printed
                // for the same image.
                PNG_ReportProblems(image);
                EXPECT_EQ(consoles.debug.text, expectedDebug[i]) << workers << " workers, image " << i;
            }
        }
}

// A check gives the decoder's size, verdict and messages without pixels, on workers as on the caller's
// thread; an image whose data no longer matches its checksum is damaged, as the decoder finds.
TEST_F(PNGDecodeTest, ChecksGiveTheDecodersVerdictAndMessages) {
    std::vector<std::vector<uint8_t>> images = MixedImages();
    std::vector<uint8_t> flipped = images[1];
    // The exclusive or with a nonzero value is sure to change the byte, and the chunk's check sum
    // is left as it was.
    flipped[flipped.size() / 2] ^= 0x5A;
    images.push_back(flipped);
    std::vector<PngDecodeQueue::Source> sources;
    for (const std::vector<uint8_t>& png : images)
        sources.push_back({png.data(), uint32_t(png.size())});
    PngDecodeQueue queue(sources, {}, 3, PngDecodeQueue::Work::Check);
    for (size_t i = 0; i < images.size(); ++i) {
        const DecodedPng decoded = PNG_DecodeImage(images[i].data(), uint32_t(images[i].size()));
        // The same bytes are checked twice, directly and through the queue, and both results are
        // held against a full decode.
        const DecodedPng checks[] = {PNG_CheckImage(images[i].data(), uint32_t(images[i].size())),
                                     queue.Take(i)};
        for (const DecodedPng& check : checks) {
            EXPECT_EQ(check.width, decoded.width) << i;
            EXPECT_EQ(check.height, decoded.height) << i;
            EXPECT_EQ(check.notPng, decoded.notPng) << i;
            EXPECT_EQ(check.libpngMessages, decoded.libpngMessages) << i;
            // Holds for the good images too, since a check hands back no pixels.
            EXPECT_EQ(check.block, nullptr) << i;
        }
    }
    // The loop shows just that check and decoder agree; this makes sure that they agree on
    // failure.
    EXPECT_LT(PNG_CheckImage(flipped.data(), uint32_t(flipped.size())).width, 0);
}

// A caller that stops early or passes images over leaves no worker running nor image behind (the
// sanitizer build sees a leak or a late write).
TEST_F(PNGDecodeTest, AQueueTakenInPartStopsItsWorkers) {
    std::vector<uint8_t> rows(300 * 200 * 3, 9);
    const std::vector<uint8_t> png = EncodePng(300, 200, PNG_COLOR_TYPE_RGB, 8, rows);
    // All twelve sources point to the same bytes, so png must outlive both queues.
    const std::vector<PngDecodeQueue::Source> sources(12, {png.data(), uint32_t(png.size())});
    {
        // The inner scope destroys the queue with eleven images not taken, while workers may still
        // be busy with them.
        PngDecodeQueue queue(sources, {}, 3);
        EXPECT_EQ(queue.Take(0).width, 300);
    }
    {
        PngDecodeQueue queue(sources, {}, 2);
        // Passes over images 0 to 6. Asking for number 2 afterwards gives an empty result, and
        // that request does not keep number 11 from being taken.
        EXPECT_EQ(queue.Take(7).height, 200);
        EXPECT_EQ(queue.Take(2).pixels, nullptr); // behind the last one taken
        EXPECT_EQ(queue.Take(11).height, 200);
    }
    // With no sources even index 0 is out of range, and Take returns an empty result instead of
    // waiting for one.
    PngDecodeQueue empty({});
    EXPECT_EQ(empty.Take(0).pixels, nullptr);
}

TEST_F(PNGDecodeTest, RescalingAveragesEachTwoByTwoBlock) {
    // Four pixels of four channels. The first channel sums to 0 + 4 + 8 + 3 = 15, and 15 / 4 gives
    // 3; the others sum to 19, 23 and 27 and give 4, 5 and 6. The averages are cut down, not
    // rounded, which would give 4, 5, 6 and 7.
    const uint8_t source[16] = {0, 0, 0, 0, 4, 8, 12, 16, 8, 8, 8, 8, 3, 3, 3, 3};
    uint8_t out[4];
    Image_Rescale(1, 1, out, 2, 2, source);
    EXPECT_EQ(std::vector<uint8_t>(out, out + 4), (std::vector<uint8_t>{3, 4, 5, 6}));
}

} // namespace
