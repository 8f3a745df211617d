// Vector sprites: their data blocks as the package writer makes them, read from package records and
// ".qqs" files, damaged blocks refused, and frames and shapes drawn into the recording device's batch.
#include "Function/Function_Graphics.h"
#include "Function/Function_Resource.h"
#include "Graphics/Graphics_Support.h"
#include "Graphics_API/Graphics_Batch.h"
#include "Graphics_API/Graphics_FunctionsM.h"
#include "Runner/Runner_Form.h"
#include "Sprite/Sprite_Class.h"
#include "Sprite/Sprite_Draw.h"
#include "Sprite/Sprite_Main.h"
#include "Sprite/Sprite_Vector.h"
#include "tests/engine/Function/BuiltinCall.h"
#include "tests/engine/Sprite/VectorFixture.h"
#include "tests/support/ImageFiles.h"
#include "tests/support/RendererFixture.h"
#include "tests/support/SaveAreaTest.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <fstream>

namespace {

// Gives null when the block is refused. The reader then sets a reason, which is passed on if the
// caller asked for it; it starts as null, so a refusal without a reason can be told.
std::unique_ptr<VectorSpriteData> Read(const std::vector<uint8_t>& block, const char** why = nullptr) {
    const char* failure = nullptr;
    std::unique_ptr<VectorSpriteData> data = VectorData_Read(block.data(), block.size(), failure);
    if (why) *why = failure;
    return data;
}

// Uses at() throughout, so a block read with fewer items than expected throws and fails the test
// instead of reading past a vector.
const VectorPart& FirstPart(const VectorSpriteData& data) {
    return data.items.at(0).subshapes.at(0).parts.at(0);
}

// The top bit of the first word says that a version word follows, and the remaining bits give the
// length of the JPEG tables: 16 bytes with a version word is 0x80000010. Without that bit the
// version is taken as 4.
TEST(VectorData, TheHeaderGivesTheVersionAndTheVersionTheCountWordsOfAPart) {
    const struct {
        bool versionWord;
        uint32_t version;
        size_t tables;
        uint32_t headerWord;
        size_t aaEdges;
    } cases[] = {
        {true, 6, 16, 0x80000010u, 8}, // a version word, then 16 bytes of JPEG tables
        {true, 5, 0, 0x80000000u, 8},  // ten count words
        {false, 4, 0, 0u, 0},          // header 0: no tables, version 4, eight count words
    };
    for (const auto& c : cases) {
        // The version decides which fields the writer puts out, so the same sprite gives blocks of
        // different layouts.
        packer::VectorSprite sprite = GradientRing(c.version);
        sprite.versionWord = c.versionWord;
        sprite.jpegTables.assign(c.tables, 0xAB);
        packer::VectorPart& part = sprite.items[0].subshapes[0].parts[0];
        part.linePoints = {{0, 0}, {10, 0}};
        part.lineAaEdges = {{0, 1}}; // written from version 6 on
        part.lineAaOffsets = {{0, 1}, {0, 1}};
        const std::vector<uint8_t> block = packer::VectorBlock(sprite);
        EXPECT_EQ(U32(block, 0), c.headerWord);
        std::unique_ptr<VectorSpriteData> data = Read(block);
        ASSERT_NE(data, nullptr) << c.version;
        // With no version word in the block, 4 must come from the reader itself.
        EXPECT_EQ(data->version, int32_t(c.versionWord ? c.version : 4));
        const VectorPart& read = FirstPart(*data);
        // The ring has four outer and four inner corners, joined by eight triangles. Triangles and
        // edges are held as flat index lists, three and two to each.
        EXPECT_EQ(read.points.size(), 8u);
        EXPECT_EQ(read.triangles.size(), 8u * 3);
        // Fringe edges are absent in version 4: 0 there, and 8 edges x 2 = 16 indices from version
        // 5 on.
        EXPECT_EQ(read.aaEdges.size(), c.aaEdges * 2) << c.version;
        EXPECT_EQ(read.linePoints.size(), 2u);
        EXPECT_EQ(read.lineAaOffsets.size(), c.version >= 6 ? 2u : 0u) << c.version;
        ASSERT_EQ(data->frameSet->frames.size(), 1u);
        EXPECT_EQ(data->frameSet->frames[0].objects.at(0).depth, 1);
        EXPECT_FLOAT_EQ(data->frameSet->maxX, 32);
    }
}

TEST(VectorData, FillStylesColoursAndObjectsAreHeldAsDrawingUsesThem) {
    packer::VectorSprite sprite = GradientRing();
    packer::VectorFillStyle solid;
    solid.colour = 0x80102030; // bytes red 0x10, green 0x20, blue 0x30, alpha 0x80
    packer::VectorFillStyle bitmap;
    bitmap.kind = 3;
    bitmap.bitmapMode = 1;
    bitmap.bitmapId = 7; // the ring, the first earlier item with that id
    packer::VectorFillStyle unknown;
    // A kind the reader does not know is kept as it stands, so the fills behind it keep their
    // indices and the block still loads.
    unknown.kind = 9;
    sprite.items.push_back(ShapeItem(8, solid, packer::VectorSquareRing(100, 20, 0)));
    sprite.items.back().subshapes[0].fills.push_back(bitmap);
    sprite.items.back().subshapes[0].fills.push_back(unknown);
    sprite.items.back().subshapes[0].lineColours = {0xFF00FF00};
    packer::VectorObject object = ObjectOf(1, 2);
    object.multiply = {10, 20, 30, 40}; // red, green, blue, alpha
    object.add = {1, 2, 3, 4};
    // Written row by row: the third and sixth numbers are the translation, here (7, 9).
    object.matrix = {2, 0.5f, 7, 0.25f, 3, 9, 0, 0, 1};
    sprite.frames[0].objects.push_back(object);
    std::unique_ptr<VectorSpriteData> data = Read(packer::VectorBlock(sprite));
    ASSERT_NE(data, nullptr);
    const VectorSubshape& subshape = data->items.at(1).subshapes.at(0);
    ASSERT_EQ(subshape.fills.size(), 3u);
    EXPECT_EQ(subshape.fills[0].colour, 0x80102030u);
    // The fill names the bitmap by id 7, but what is held is an index into the items, here 0.
    EXPECT_EQ(subshape.fills[1].bitmapItem, 0);
    EXPECT_EQ(subshape.fills[2].kind, 9);
    EXPECT_EQ(subshape.lineColours.at(0), 0xFF00FF00u);
    const VectorFillStyle& gradient = data->items[0].subshapes[0].fills[0];
    EXPECT_EQ(gradient.stops.size(), 2u);
    EXPECT_EQ(gradient.stops[1].colour, kRingBlue);
    // No page entry was given, so the gradient has to be drawn from its stops.
    EXPECT_EQ(gradient.pageEntry, -1);
    const VectorObject& held = data->frameSet->frames[0].objects.at(1);
    // Held with blue first: red 10 and blue 30 change places, while green and alpha stay where
    // they were.
    EXPECT_EQ(std::vector<int32_t>(held.multiply, held.multiply + 4), (std::vector<int32_t>{30, 20, 10, 40}));
    EXPECT_EQ(std::vector<int32_t>(held.add, held.add + 4), (std::vector<int32_t>{3, 2, 1, 4}));
    // Equal to `add` except for its first value, which is 0 here.
    EXPECT_EQ(std::vector<int32_t>(held.edgeAdd, held.edgeAdd + 4), (std::vector<int32_t>{0, 2, 1, 4}));
    // Rows (m0, m3), (m1, m4), translation (m2, m5).
    const float* m = held.matrix.m;
    EXPECT_EQ(std::vector<float>({m[0], m[1], m[4], m[5], m[12], m[13], m[15]}),
              (std::vector<float>{2, 0.25f, 0.5f, 3, 7, 9, 1}));
}

// The top bit is the value and the low seven bits are the run length less one. 0x85 gives 5 + 1 =
// 6 ones and 0x05 gives six zeros. In the last case 2 ones and 1 zero leave room for 5 of the 128
// ones that 0xFF stands for.
TEST(VectorData, MaskBytesAreRunsOfOneValue) {
    const struct {
        std::vector<uint8_t> bytes;
        std::vector<uint8_t> mask;
    } cases[] = {
        {{0x85}, {1, 1, 1, 1, 1, 1, 0, 0}},
        {{0x05}, {0, 0, 0, 0, 0, 0, 0, 0}},
        {{0x81, 0x00, 0xFF}, {1, 1, 0, 1, 1, 1, 1, 1}}, // a run past the end is cut
    };
    for (const auto& c : cases) {
        // Zeroed beforehand: the runs of the first two cases end after six pixels, and the last
        // two show the filling.
        std::vector<uint8_t> mask(8, 0);
        VectorData_UnpackMask(c.bytes.data(), uint32_t(c.bytes.size()), mask);
        EXPECT_EQ(mask, c.mask);
    }
}

TEST(VectorData, GradientColoursFollowTheirStops) {
    VectorFillStyle radial;
    radial.gradientKind = VECTOR_GRADIENT_RADIAL;
    radial.stops = {{0, 0xFF000000}, {255, 0xFFFFFFFF}};
    int32_t width = 0, height = 0;
    // Width and height are results: 64 x 64 for a radial gradient and 256 x 1 for a linear one.
    // The kind left at its default is linear.
    const std::vector<uint32_t> pixels = VectorGradient_Pixels(radial, width, height);
    ASSERT_EQ(width, 64);
    ASSERT_EQ(height, 64);
    EXPECT_EQ(pixels[31 * 64 + 31], 0xFF000000u); // ratio 0 at the centre
    EXPECT_EQ(pixels[0], 0xFFFFFFFFu);            // ratio 360 clamped to 255
    VectorFillStyle linear;
    linear.stops = {{0, 0xFF0000FF}, {100, 0xFFFF0000}, {200, 0xFF00FF00}};
    EXPECT_EQ(VectorGradient_Pixels(linear, width, height).size(), 256u);
    EXPECT_EQ(height, 1);
    // Ratios before the first stop or behind the last one take that stop's colour.
    EXPECT_EQ(VectorGradient_Colour(linear.stops, -5), 0xFF0000FFu);
    EXPECT_EQ(VectorGradient_Colour(linear.stops, 100), 0xFFFF0000u);
    EXPECT_EQ(VectorGradient_Colour(linear.stops, 250), 0xFF00FF00u);
    // w = (50 x 256) / 100 = 128: each byte (c1 x 128 >> 8) + (c0 x 128 >> 8).
    EXPECT_EQ(VectorGradient_Colour(linear.stops, 50), 0xFE7F007Fu);
    VectorFillStyle other;
    other.gradientKind = 5;
    // A gradient kind that is not known gives no pixels at all.
    EXPECT_TRUE(VectorGradient_Pixels(other, width, height).empty());
}

TEST(VectorData, EveryPrefixOfABlockIsRefused) {
    packer::VectorSprite sprite = GradientRing(6);
    // The runs are 6, 6, 7 and 1 long, 20 pixels for a mask of 16, so the surplus is cut while
    // reading.
    sprite.masks = {{0x85, 0x05, 0x86, 0x00}}; // ends on a whole word: no padding could complete it
    sprite.maskWidth = sprite.maskHeight = 4;
    const std::vector<uint8_t> block = packer::VectorBlock(sprite);
    // The whole block has to load first; otherwise the refusals below would prove nothing about
    // the missing bytes.
    ASSERT_NE(Read(block), nullptr);
    // Starts at 0, so an empty range is among the inputs, and its data pointer may be null.
    for (size_t length = 0; length < block.size(); ++length) {
        const char* why = nullptr;
        const std::vector<uint8_t> prefix(block.begin(), block.begin() + ptrdiff_t(length));
        EXPECT_EQ(Read(prefix, &why), nullptr) << length;
        EXPECT_NE(why, nullptr) << length;
    }
}

// Puts the fields into the item as given, without checking the image against the size. That lets
// tests write bitmaps that do not hold together.
packer::VectorItem BitmapItem(uint32_t id, uint32_t format, uint32_t width, uint32_t height,
                              std::vector<uint8_t> image, std::vector<uint8_t> alpha = {},
                              std::vector<uint8_t> table = {}) {
    packer::VectorItem item;
    item.kind = 2;
    item.id = id;
    item.format = format, item.width = width, item.height = height;
    item.image = std::move(image), item.alpha = std::move(alpha), item.colourTable = std::move(table);
    return item;
}

std::vector<uint8_t> Deflated(const std::vector<uint8_t>& bytes) {
    // compress takes the room available in `size` and puts the packed length there, so the buffer
    // starts at the upper bound and is cut afterwards.
    uLongf size = compressBound(uLong(bytes.size()));
    std::vector<uint8_t> out(size);
    EXPECT_EQ(compress(out.data(), &size, bytes.data(), uLong(bytes.size())), Z_OK);
    out.resize(size);
    return out;
}

TEST(VectorData, BitmapItemsAreDecodedByTheirFormat) {
    const std::vector<uint8_t> jpeg = GreyJpegFile(2, 2, 0x80);
    // Formats 6 and 9 hold red, green, blue, alpha: the bytes 1, 2, 3, 4 become 0x04010203. The
    // spare bytes of the format 9 case are ignored. In format 5 the table entry 10, 20, 30, 255
    // becomes 0xFF0A141E, and index 7 in a table of two gives 0. The packed alpha plane replaces
    // the alpha and leaves the colour as it is, even where alpha is 0.
    const struct {
        packer::VectorItem item;
        int32_t width, height;
        std::vector<uint32_t> pixels; // empty: only the size is checked
    } cases[] = {
        {BitmapItem(1, 6, 2, 1, {1, 2, 3, 4, 5, 6, 7, 8}), 2, 1, {0x04010203, 0x08050607}},
        {BitmapItem(1, 9, 1, 1, {1, 2, 3, 4, 9, 9, 9, 9}), 1, 1, {0x04010203}},
        // Indices in rows padded to 4 bytes; an index past the table is transparent.
        {BitmapItem(1, 5, 2, 2, {0, 1, 0, 0, 1, 7, 0, 0}, {}, {10, 20, 30, 255, 40, 50, 60, 128}),
         2,
         2,
         {0xFF0A141E, 0x8028323C, 0x8028323C, 0}},
        {BitmapItem(1, 3, 2, 1, PngFileOf({0xFF112233, 0x80445566}, 2, 1)), 2, 1, {0xFF112233, 0x80445566}},
        {BitmapItem(1, 1, 2, 2, jpeg), 2, 2, {0xFF808080, 0xFF808080, 0xFF808080, 0xFF808080}},
        // The zlib-packed alpha plane over the JPEG's pixels.
        {BitmapItem(1, 2, 2, 2, jpeg, Deflated({0, 64, 128, 255})),
         2,
         2,
         {0x00808080, 0x40808080, 0x80808080, 0xFF808080}},
        {BitmapItem(1, 12, 2, 2, {}), 0, 0, {}}, // no such format: nothing
    };
    for (const auto& c : cases) {
        packer::VectorSprite sprite = GradientRing(6);
        sprite.items.insert(sprite.items.begin(), c.item);
        // Inserting the bitmap in front moved the ring to index 1, and objects refer to items by
        // index. Without this the frame would point at the bitmap.
        sprite.frames[0].objects[0].item = 1;
        std::unique_ptr<VectorSpriteData> data = Read(packer::VectorBlock(sprite));
        ASSERT_NE(data, nullptr) << c.item.format;
        const VectorItem& item = data->items[0];
        // An item of unknown format stays in the list with size 0 x 0 and no pixels, so the
        // indices of the items behind it still hold.
        EXPECT_EQ(item.width, c.width) << c.item.format;
        EXPECT_EQ(item.height, c.height) << c.item.format;
        EXPECT_EQ(item.pixels, c.pixels) << c.item.format;
    }
    // Shared JPEG tables in front of a format-0 image: the two streams are read as one.
    packer::VectorSprite shared = GradientRing(6);
    shared.jpegTables = {0xFF, 0xD8, 0xFF, 0xD9};
    shared.items.insert(shared.items.begin(), BitmapItem(1, 0, 2, 2, jpeg));
    shared.frames[0].objects[0].item = 1;
    std::unique_ptr<VectorSpriteData> data = Read(packer::VectorBlock(shared));
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->items[0].pixels, std::vector<uint32_t>(4, 0xFF808080));

    packer::VectorSprite short6 = GradientRing(6);
    // Format 6 takes four bytes a pixel, so 2 x 2 needs 16 bytes and only 4 are there. Unlike an
    // unknown format, this refuses the whole block.
    short6.items.push_back(BitmapItem(1, 6, 2, 2, {1, 2, 3, 4}));
    const char* why = nullptr;
    EXPECT_EQ(Read(packer::VectorBlock(short6), &why), nullptr);
    EXPECT_STREQ(why, "a bitmap's pixels shorter than its size");
}

// Byte offsets in GradientRing()'s block, version 8.
constexpr size_t kItemCount = 8, kItemKind = 12, kSubshapeCount = 36, kStopCount = 100, kPointCount = 132,
                 kTriangles = 296, kFringeEdges = 392, kFrameCount = 524, kMaskCount = 544,
                 kObjectCount = 556, kBlockSize = 676;

// One damaged word: `value` is written over the 32-bit word at byte `at`, and `failure` is the
// reason expected. The table serves both the reader alone and the package loader.
struct WrongCount {
    size_t at;
    uint32_t value;
    const char* failure;
};
// Some values sit just past a limit: the ring has points 0 to 7, so index 8 is the first one
// outside. Others are large enough to upset a size computation: 0x40000000 x 4 is 0 in 32 bits, so
// a count has to be compared without a product that wraps. The first word announces 0x1000 = 4096
// bytes of tables in a block of 676.
const WrongCount kWrongCounts[] = {
    {0, 0x80001000u, "a byte block runs past the data"},
    {kItemCount, 1000000, "more items than the data holds"},
    {kItemKind, 2, "a bitmap size out of range"},
    {kSubshapeCount, 0x40000000, "more subshapes than the data holds"},
    {kStopCount, 0xFFFFFFFF, "more gradient stops than the data holds"},
    {kPointCount, 70000, "part counts larger than the data holds"},
    {kTriangles, 8, "a point index outside its points"},
    {kFringeEdges, 99, "a point index outside its points"},
    {kFrameCount, 1000000, "more frames than the data holds"},
    {kMaskCount, 1, "a mask size out of range"},
    {kObjectCount, 2, "more objects than the data holds"},
};

TEST(VectorData, WrongCountsAndIndicesAreRefused) {
    const std::vector<uint8_t> good = packer::VectorBlock(GradientRing());
    // The offsets hold for this exact layout. If the writer's output changes in length, this stops
    // the test before it damages the wrong words.
    ASSERT_EQ(good.size(), kBlockSize);
    for (const WrongCount& c : kWrongCounts) {
        // A fresh copy for each case, so the damages do not add up.
        std::vector<uint8_t> damaged = good;
        PutU32(damaged, c.at, c.value);
        const char* why = nullptr;
        EXPECT_EQ(Read(damaged, &why), nullptr) << c.at;
        EXPECT_STREQ(why ? why : "", c.failure) << c.at;
    }
}

// ---- package records ----

class VectorRecords : public PackageTest {};

TEST_F(VectorRecords, ARecordGivesTheSpriteItsFramesSizeBoxAndRadius) {
    // The box comes from the frames when the collision kind is 1 and from the record when it is 0.
    const struct {
        uint32_t version;
        int32_t collisionKind;
        bool boxFromFrames;
    } cases[] = {{8, 1, true}, {8, 0, false}, {4, 1, true}};
    for (const auto& c : cases) {
        packer::PackageContents contents = VectorContents(GradientRing(c.version));
        packer::SpriteRecord& record = contents.sprites[0];
        record.collisionKind = c.collisionKind;
        // Taken over as written when it is used, although this top lies below the bottom.
        record.bboxLeft = 3, record.bboxRight = 4, record.bboxBottom = 5, record.bboxTop = 6;
        record.originX = 2, record.originY = 30;
        // Only records from version 8 on carry a list of page entries, so the version 4 case must
        // end with none.
        if (c.version >= 8) {
            contents.textures.push_back({0, 0, packer::SolidPng(64, 64, 0xFFFFFFFF)});
            contents.texturePageEntries = {{0, 0, 8, 8, 0, 0, 8, 8, 8, 8, 0},
                                           {8, 0, 8, 8, 0, 0, 8, 8, 8, 8, 0}};
            record.vectorEntries = {0, 1};
        }
        ASSERT_TRUE(LoadPackageBytes(WritePackageOf(contents)).secondPass) << consoles.error.text;
        const CSprite* sprite = Sprite_Data(0);
        ASSERT_NE(sprite, nullptr);
        EXPECT_EQ(sprite->kind, SPRITE_KIND_VECTOR);
        EXPECT_TRUE(sprite->vectorFromPackage);
        EXPECT_EQ(sprite->frameCount, 1);
        EXPECT_EQ(sprite->width, 32);
        EXPECT_EQ(sprite->height, 32);
        EXPECT_EQ(sprite->pageEntries.size(), c.version >= 8 ? 2u : 0u);
        const std::vector<int32_t> box = {sprite->bboxLeft, sprite->bboxTop, sprite->bboxRight,
                                          sprite->bboxBottom};
        const std::vector<int32_t> expected =
            c.boxFromFrames ? std::vector<int32_t>{0, 0, 32, 32} : std::vector<int32_t>{3, 6, 4, 5};
        EXPECT_EQ(box, expected);
        EXPECT_EQ(sprite->originX, 2);
        // The farthest box corner from the origin, truncated.
        EXPECT_EQ(sprite->radius, c.boxFromFrames ? 42 : 25) << c.version << " " << c.collisionKind;
        // A vector sprite has no texture for a frame, not even when it holds page entries.
        EXPECT_EQ(sprite->GetTexture(0), -1);
        // A box computed again is the frames' bounds, unless it is set by hand.
        CSprite* changed = Sprite_Data(0);
        changed->SetBoundingBoxMode(1);
        EXPECT_EQ(changed->bboxRight, 32);
        // The mode is changed before the box is set, because a box given in automatic mode may be
        // ignored. In mode 2 a later ComputeBoundingBox keeps the box.
        changed->SetBoundingBoxMode(2);
        changed->SetBoundingBox(1, 2, 3, 4);
        changed->ComputeBoundingBox();
        EXPECT_EQ(changed->bboxRight, 3);
    }
}

TEST_F(VectorRecords, DamagedVectorDataFailsTheLoadWithItsReason) {
    const packer::VectorSprite ring = GradientRing();
    const std::vector<uint8_t> block = packer::VectorBlock(ring);
    const std::string damage = "Damaged game package: chunk SPRT: vector sprite data: ";
    // Loads a package whose vector block is replaced by the given bytes and looks for `line` in
    // the error output.
    auto loadFails = [&](const std::vector<uint8_t>& vectorBlock, const std::string& line) {
        packer::PackageContents contents = VectorContents(ring);
        contents.sprites[0].vectorBlock = vectorBlock;
        // Emptied before each load; otherwise the message of an earlier case would satisfy the
        // search.
        consoles.error.text.clear();
        EXPECT_FALSE(LoadPackageBytes(WritePackageOf(contents)).secondPass) << line;
        EXPECT_NE(consoles.error.text.find(line), std::string::npos) << line << "\n" << consoles.error.text;
    };
    // The record is the chunk's last: whole-word prefixes end the chunk there.
    for (size_t length = 4; length < block.size(); length += 4)
        loadFails(std::vector<uint8_t>(block.begin(), block.begin() + ptrdiff_t(length)), damage);
    for (const WrongCount& c : kWrongCounts) {
        std::vector<uint8_t> damaged = block;
        PutU32(damaged, c.at, c.value);
        // The line break belongs to the search, so the reason has to match up to its end. For the
        // prefixes above just the common start is compared, as the reason depends on where the
        // block was cut.
        loadFails(damaged, damage + c.failure + "\n");
    }
}

// The offset of the first SPRT record of a package.
uint32_t FirstSpriteRecord(const std::vector<uint8_t>& package) {
    // Skips the package's 8-byte header, then goes from chunk to chunk: a header of 8 bytes, tag
    // and length, and the data behind it. The record's offset is the second data word, hence 8 + 4
    // = 12. The condition keeps the reading of a header inside the package.
    for (size_t at = 8; at + 8 <= package.size(); at += 8 + U32(package, at + 4))
        if (memcmp(package.data() + at, "SPRT", 4) == 0) return U32(package, at + 12);
    // 0 means that no such chunk was found; the caller checks for it before writing at the offset.
    return 0;
}

TEST_F(VectorRecords, ARecordWithoutItsVersionOrEntriesFailsTheLoad) {
    packer::PackageContents contents = VectorContents(GradientRing());
    contents.sprites[0].vectorEntries = {0};
    contents.texturePageEntries = {{0, 0, 8, 8, 0, 0, 8, 8, 8, 8, 0}};
    contents.textures.push_back({0, 0, packer::SolidPng(8, 8, 0xFFFFFFFF)});
    std::vector<uint8_t> package = WritePackageOf(contents);
    const uint32_t record = FirstSpriteRecord(package);
    ASSERT_NE(record, 0u);
    // Confirms that the word positions fit the record before the word behind this one is
    // overwritten.
    EXPECT_EQ(U32(package, record + 4 * 17), 8u); // the format version
    // The largest positive 32-bit number: a test for negative counts lets it through, so it has to
    // be compared with what the record holds.
    PutU32(package, record + 4 * 18, 0x7FFFFFFF); // the entry count
    EXPECT_FALSE(LoadPackageBytes(package).secondPass);
    EXPECT_NE(
        consoles.error.text.find("Damaged game package: chunk SPRT: sprite frame list outside the record\n"),
        std::string::npos)
        << consoles.error.text;
}

// ---- ".qqs" files ----

class VectorFiles : public SaveAreaTest {
  protected:
    void SetUp() override {
        consoles.Install();
        // The sprite table outlives a test. It is emptied here and in TearDown, because the tests
        // expect the first name to be __newsprite0 and the count to be 0.
        Sprite_Reset();
    }
    void TearDown() override { Sprite_Reset(); }
    void Write(const std::string& name, const std::vector<uint8_t>& bytes) {
        // Written below the game directory, where Sprite_Add looks for the bare file name.
        std::ofstream out(game.Path() + "/" + name, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    ConsoleCapture consoles;
};

TEST_F(VectorFiles, SpriteAddReadsQqsFilesAsVectorSprites) {
    packer::VectorSprite ring = GradientRing(6);
    // Four runs of 128 make 512 ones for the 256 pixels of a 16 x 16 mask.
    ring.masks = {{0xFF, 0xFF, 0xFF, 0xFF}};
    ring.maskWidth = ring.maskHeight = 16;
    Write("ring.qqs", packer::VectorBlock(GradientRing(6)));
    // The file name is in capitals, so the extension has to be recognised without regard to case.
    Write("MASKED.QQS", packer::VectorBlock(ring));
    const int32_t plain = Sprite_Add("ring.qqs", 1, true, true, false, true, 4, 5);
    ASSERT_GE(plain, 0);
    const CSprite* sprite = Sprite_Data(plain);
    EXPECT_EQ(sprite->kind, SPRITE_KIND_VECTOR);
    EXPECT_FALSE(sprite->vectorFromPackage);
    // Whether the sprite is precise follows from the masks in the file. The third argument is true
    // here and false for the masked file, yet the results are the other way round.
    EXPECT_FALSE(sprite->precise); // no masks
    EXPECT_EQ(sprite->originX, 4);
    EXPECT_EQ(sprite->originY, 5);
    EXPECT_EQ(sprite->width, 32);
    EXPECT_EQ(sprite->bboxRight, 32);
    EXPECT_EQ(Sprite_Name(plain), std::string("__newsprite0"));
    const int32_t masked = Sprite_Add("MASKED.QQS", 1, false, true, false, true, 0, 0);
    ASSERT_GE(masked, 0);
    const CSprite* withMask = Sprite_Data(masked);
    EXPECT_TRUE(withMask->precise);
    // With masks the sprite takes the mask's width of 16, although the ring in its frames is 32
    // wide.
    EXPECT_EQ(withMask->width, 16);
    ASSERT_NE(withMask->FrameMask(0), nullptr);
    // The mask is held unpacked, one byte a pixel, so this is the bottom-right one.
    EXPECT_EQ(withMask->FrameMask(0)[16 * 16 - 1], 1); // runs of 128 cover the whole mask
}

TEST_F(VectorFiles, DamagedOrMissingFilesAddNoSprite) {
    const std::vector<uint8_t> block = packer::VectorBlock(GradientRing());
    // A file too short for its first word, one cut in the middle and one lacking just its last
    // word.
    for (size_t length : {size_t(3), size_t(100), block.size() - 4}) {
        Write("broken.qqs", std::vector<uint8_t>(block.begin(), block.begin() + ptrdiff_t(length)));
        consoles.debug.text.clear();
        EXPECT_EQ(Sprite_Add("broken.qqs", 1, false, true, false, true, 0, 0), -1) << length;
        // A sprite that failed to load must not stay behind in the table.
        EXPECT_EQ(Sprite_Number(), 0);
        // Damage in a file is reported on the debug console together with the file's name, while a
        // damaged package is reported on the error console.
        EXPECT_NE(consoles.debug.text.find("Damaged vector sprite file broken.qqs: "), std::string::npos)
            << consoles.debug.text;
    }
    EXPECT_EQ(Sprite_Add("missing.qqs", 1, false, true, false, true, 0, 0), -1);
    EXPECT_EQ(Sprite_Number(), 0);
}

// ---- drawing into the recording device ----

class VectorDrawing : public RendererTest {
  protected:
    // Loads a package with this one sprite and sets up a 640 x 480 view in which room and screen
    // positions agree, so tests can compare vertices with the positions they draw at.
    void Load(const packer::VectorSprite& vector) {
        CommandLine_ResetAll();
        consoles.Install();
        ASSERT_TRUE(LoadPackageBytes(WritePackageOf(VectorContents(vector))).secondPass)
            << consoles.error.text;
        Graphics_SetViewport(0, 0, 640, 480);
        Graphics_SetupView2D(0, 0, 640, 480, 0);
        Graphics_SetViewRect(0, 0, 640, 480, 0);
        // Vertices wait in the batch until it is flushed. Flushing before the count is taken keeps
        // setup work out of the first Drawn().
        GraphicsFlush();
        drawsSeen_ = device->Draws().size();
        consoles.debug.text.clear();
    }
    void TearDown() override {
        // The setting is global, so it is switched off for whichever test runs next.
        VectorSpriteAntiAlias = false;
        RendererTest::TearDown();
    }
    // One vertex taken out of the recorded bytes. The stride tells the vertex formats apart; u and
    // v stay 0 when there is no texture.
    struct Vertex {
        float x, y;
        uint32_t colour;
        uint32_t stride;
        float u = 0, v = 0;
    };
    // The vertices drawn since the last call.
    std::vector<Vertex> Drawn() {
        // Without the flush, the latest vertices would still be in the batch and not among the
        // device's draws.
        GraphicsFlush();
        std::vector<Vertex> out;
        for (size_t i = drawsSeen_; i < device->Draws().size(); ++i) {
            const host::gpu::RecordedDraw& draw = device->Draws()[i];
            // Steps through the buffer one whole vertex at a time. The position starts at byte 0,
            // the colour lies at 12 and the texture coordinates at 16 and 20; memcpy reads them
            // whatever their alignment.
            for (size_t at = 0; at + draw.stride <= draw.vertices.size(); at += draw.stride) {
                Vertex v;
                memcpy(&v.x, draw.vertices.data() + at, 4);
                memcpy(&v.y, draw.vertices.data() + at + 4, 4);
                memcpy(&v.colour, draw.vertices.data() + at + 12, 4);
                v.stride = draw.stride;
                if (draw.stride == VERTEX_SIZE_TEXTURED) {
                    memcpy(&v.u, draw.vertices.data() + at + 16, 4);
                    memcpy(&v.v, draw.vertices.data() + at + 20, 4);
                }
                out.push_back(v);
            }
        }
        // Moves the mark, so the next call returns just what is drawn after this one.
        drawsSeen_ = device->Draws().size();
        return out;
    }
    // The smallest x and the smallest y, which may come from different vertices. An empty list
    // gives 1e9 for both.
    static std::pair<float, float> MinimumXY(const std::vector<Vertex>& vertices) {
        float x = 1e9f, y = 1e9f;
        for (const Vertex& v : vertices)
            x = std::min(x, v.x), y = std::min(y, v.y);
        return {x, y};
    }

  private:
    size_t drawsSeen_ = 0;
};

TEST_F(VectorDrawing, AFrameIsItsTrianglesPlacedAndItsFringeFadesOut) {
    Load(GradientRing());
    CSprite* sprite = Sprite_Data(0);
    // Scale 3 and alpha 0.5. The alpha becomes 0.5 x 255 = 127.5, cut to 0x7F.
    SpriteDraw(sprite, 0, 100, 50, 3, 3, 0, 0xFFFFFF, 0.5f);
    std::vector<Vertex> vertices = Drawn();
    ASSERT_EQ(vertices.size(), 24u); // eight triangles
    EXPECT_EQ(vertices[0].stride, VERTEX_SIZE_TEXTURED);
    EXPECT_EQ(MinimumXY(vertices), std::make_pair(100.0f, 50.0f));
    float right = 0;
    for (const Vertex& v : vertices) {
        right = std::max(right, v.x);
        EXPECT_EQ(v.colour, 0x7FFFFFFFu); // the draw colour: the gradient's texture gives the rest
    }
    // The ring is 32 wide, so at three times its size it ends at 100 + 96 = 196.
    EXPECT_FLOAT_EQ(right, 100 + 32 * 3);

    VectorSpriteAntiAlias = true;
    SpriteDraw(sprite, 0, 100, 50, 3, 3, 0, 0xFFFFFF, 0.5f);
    vertices = Drawn();
    ASSERT_EQ(vertices.size(), 24u + 8 * 6); // two triangles a fringe edge
    size_t faded = 0;
    for (const Vertex& v : vertices)
        faded += (v.colour >> 24) == 0;
    // Each of the eight fringe edges is a strip of six vertices, three of them with alpha 0, so
    // the colour fades across it.
    EXPECT_EQ(faded, 8u * 3);
    // The outer fringe lies beyond the ring.
    EXPECT_LT(MinimumXY(vertices).first, 100.0f);
}

TEST_F(VectorDrawing, APartWithTooManyPointsIsSkippedAndTheOthersDraw) {
    packer::VectorSprite sprite = GradientRing();
    packer::VectorPart huge;
    huge.fill = 0;
    // All points are (0, 0) and the one triangle stays within them, so the reader accepts the
    // part. The limit applies when it is drawn.
    huge.points.resize(70000);
    huge.triangles = {{0, 1, 2}};
    // Put in front of the ring, so the ring's 24 vertices show that drawing went on after the
    // skipped part.
    sprite.items[0].subshapes[0].parts.insert(sprite.items[0].subshapes[0].parts.begin(), huge);
    Load(sprite);
    SpriteDraw(Sprite_Data(0), 0, 100, 50, 1, 1, 0, 0xFFFFFF, 1);
    EXPECT_EQ(Drawn().size(), 24u);
    EXPECT_EQ(consoles.debug.Lines("SWF subshape has too many verts!!\n").size(), 1u) << consoles.debug.text;
}

TEST_F(VectorDrawing, ColourTransformsLinesBitmapFillsAndFramesAreDrawnAsHeld) {
    packer::VectorSprite sprite = GradientRing(6);
    packer::VectorFillStyle grey;
    grey.colour = 0xFF808080;
    packer::VectorPart square;
    square.fill = 0;
    square.line = 0;
    square.points = {{0, 0}, {200, 0}, {200, 200}, {0, 200}};
    square.triangles = {{0, 1, 2}, {0, 2, 3}};
    // A line has triangles of its own, drawn in the line's colour after the fill.
    square.linePoints = {{0, 0}, {20, 0}, {0, 20}};
    square.lineTriangles = {{0, 1, 2}};
    packer::VectorItem greySquare = ShapeItem(2, grey, square);
    greySquare.subshapes[0].lineColours = {0xFF00FF00};
    // A bitmap fill: shape points to bitmap pixels by the fill matrix, then to texture coordinates.
    packer::VectorFillStyle bitmap;
    bitmap.kind = 3;
    bitmap.bitmapId = 5;
    // Scales by 0.1, so 200 shape units cover 20 bitmap pixels. That is 20 / 4 = 5 repeats across
    // and 20 / 2 = 10 down.
    bitmap.matrix = {0.1f, 0, 0, 0, 0.1f, 0, 0, 0, 1};
    packer::VectorPart textured = square;
    textured.line = -1;
    // The order matters, since objects use indices: the ring is 0, the grey square 1, the bitmap 2
    // and the textured square 3. The fill finds the bitmap by its id 5 instead.
    sprite.items.push_back(greySquare);
    sprite.items.push_back(BitmapItem(5, 6, 4, 2, std::vector<uint8_t>(32, 0xFF)));
    sprite.items.push_back(ShapeItem(6, bitmap, textured));
    packer::VectorObject tinted = ObjectOf(1, 1);
    // 256 stands for one, so red and alpha pass unchanged, green is halved and blue is removed
    // before `add` is applied.
    tinted.multiply = {256, 128, 0, 256}; // red, green, blue, alpha
    tinted.add = {0, 0, 10, -55};
    packer::VectorFrame second;
    second.objects = {MovedObject(ObjectOf(3, 1), 100, 0)};
    sprite.frames = {packer::VectorFrame{{}, {tinted}}, second};
    Load(sprite);
    CSprite* drawn = Sprite_Data(0);
    // Kept to compare afterwards, because the bitmap fill changes the addressing while it draws.
    const uint32_t addressing = GPUState.GetSamplerState(0, eGPUSS_AddressU);
    SpriteDraw(drawn, 0, 0, 0, 1, 1, 0, 0xFFFFFF, 1);
    const std::vector<Vertex> first = Drawn();
    // Two fill triangles and one line triangle.
    ASSERT_EQ(first.size(), 9u);
    // Grey 0x80 under white: blue 128 x 0 / 256 + 10, green 128 x 128 / 256, red 128, alpha 255 - 55.
    EXPECT_EQ(first[0].colour, 0xC880400Au);
    EXPECT_EQ(first[0].stride, VERTEX_SIZE_COLOUR);
    // Green 255 x 128 / 256 = 127 = 0x7F, blue 0 + 10, and alpha 255 - 55 = 200 = 0xC8.
    EXPECT_EQ(first[8].colour, 0xC8007F0Au); // the line in its own colour under the transform
    // Frame -1 is the last frame.
    SpriteDraw(drawn, -1, 0, 0, 1, 1, 0, 0xFFFFFF, 1);
    const std::vector<Vertex> last = Drawn();
    ASSERT_EQ(last.size(), 6u);
    EXPECT_EQ(MinimumXY(last), std::make_pair(100.0f, 0.0f));
    EXPECT_EQ(last[0].stride, VERTEX_SIZE_TEXTURED);
    float u = 0, v = 0;
    for (const Vertex& vertex : last)
        u = std::max(u, vertex.u), v = std::max(v, vertex.v);
    // The corner (200, 200) is bitmap pixel (20, 20) of the 4 x 2 bitmap.
    EXPECT_FLOAT_EQ(u, 5.0f);
    EXPECT_FLOAT_EQ(v, 10.0f);
    EXPECT_EQ(GPUState.GetSamplerState(0, eGPUSS_AddressU),
              addressing); // repeated while drawn, then put back
    // The state has been put back by now, so the device's log is what shows that it was changed.
    EXPECT_NE(Count("SetSamplerState(0,1,1)"), 0u) << "the bitmap repeats";
}

TEST_F(VectorDrawing, AGradientOnAPageEntryIsPlacedInTheEntrysRectangle) {
    packer::VectorSprite ring = GradientRing(8);
    // An index into the sprite's own vectorEntries, not into the package's list. Entry 1 there is
    // first + 1, the colour strip.
    ring.items[0].subshapes[0].fills[0].gradientEntry = 1;
    packer::PackageContents contents = VectorContents(ring);
    contents.textures.push_back({0, 0, packer::SolidPng(64, 64, 0xFFFFFFFF)});
    const auto page = int16_t(contents.textures.size() - 1);
    // Read before the pushes, so it is the index of the first entry added here.
    const int first = int(contents.texturePageEntries.size());
    contents.texturePageEntries.push_back({0, 0, 8, 8, 0, 0, 8, 8, 8, 8, page});
    contents.texturePageEntries.push_back({8, 16, 33, 1, 0, 0, 33, 1, 33, 1, page}); // the colour strip
    contents.sprites[0].vectorEntries = {first, first + 1};
    // Does the steps of Load itself, because that one builds its contents from a vector sprite
    // alone and these need a page as well.
    CommandLine_ResetAll();
    consoles.Install();
    ASSERT_TRUE(LoadPackageBytes(WritePackageOf(contents)).secondPass) << consoles.error.text;
    Graphics_SetViewRect(0, 0, 640, 480, 0);
    // The result is dropped: the call moves the mark past everything drawn so far.
    Drawn();
    SpriteDraw(Sprite_Data(0), 0, 100, 50, 1, 1, 0, 0xFFFFFF, 1);
    const std::vector<Vertex> vertices = Drawn();
    ASSERT_EQ(vertices.size(), 24u);
    // Started at the opposite ends of the range, so the first vertex replaces both.
    float low = 1, high = 0;
    for (const Vertex& v : vertices) {
        low = std::min(low, v.u), high = std::max(high, v.u);
        EXPECT_FLOAT_EQ(v.v, 16.0f / 64) << "the strip's row";
    }
    // Gradient 0..1 across the ring onto x 8 .. 8 + (33 - 1) of the 64-wide page.
    EXPECT_FLOAT_EQ(low, 8.0f / 64);
    EXPECT_FLOAT_EQ(high, 40.0f / 64);
}

TEST_F(VectorDrawing, TooManyFringePointsSkipThePartWhenEdgesAreSmoothed) {
    packer::VectorSprite sprite = GradientRing();
    // Only the fringe's points are too many. The fill of the part is left as it was.
    sprite.items[0].subshapes[0].parts[0].aaOffsets.resize(70000);
    Load(sprite);
    SpriteDraw(Sprite_Data(0), 0, 100, 50, 1, 1, 0, 0xFFFFFF, 1);
    // Without smoothing the fringe is not needed, so its size does not matter and the ring is
    // drawn.
    EXPECT_EQ(Drawn().size(), 24u);
    VectorSpriteAntiAlias = true;
    SpriteDraw(Sprite_Data(0), 0, 100, 50, 1, 1, 0, 0xFFFFFF, 1);
    // With smoothing the whole part is left out, its fill triangles included.
    EXPECT_TRUE(Drawn().empty());
    EXPECT_EQ(consoles.debug.Lines("SWF subshape has too many aa verts!!\n").size(), 1u)
        << consoles.debug.text;
}

TEST_F(VectorDrawing, ClipsMarkTheStencilAndEveryStateIsPutBack) {
    packer::VectorSprite sprite = GradientRing();
    packer::VectorFillStyle solid;
    sprite.items.push_back(ShapeItem(9, solid, packer::VectorSquareRing(kRingSide, kRingBorder, 0)));
    // The clip stands at depth 1 and reaches to depth 3, so the rings at 2 and 3 are masked and
    // the one at 4 is not. The clip's shape is item 1, the solid ring.
    sprite.frames[0].objects = {ObjectOf(1, 1, 3), ObjectOf(0, 2), ObjectOf(0, 3), ObjectOf(0, 4)};
    Load(sprite);
    // Pending changes are sent first, so they do not show up in the log that is counted below.
    GPUState.Flush();
    const uint32_t states[] = {eGPURS_StencilEnable, eGPURS_StencilFunc,       eGPURS_StencilPass,
                               eGPURS_StencilRef,    eGPURS_ColourWriteEnable, eGPURS_ZWriteEnable};
    std::vector<uint32_t> before;
    for (uint32_t state : states)
        before.push_back(GPUState.GetRenderState(state));
    device->ClearLog();
    SpriteDraw(Sprite_Data(0), 0, 100, 50, 1, 1, 0, 0xFFFFFF, 1);
    EXPECT_EQ(Drawn().size(), 24u * 5); // the clip drawn in and out, three objects
    std::vector<uint32_t> after;
    for (uint32_t state : states)
        after.push_back(GPUState.GetRenderState(state));
    // Colour writes are among the states compared: left switched off, they would make later
    // drawing invisible.
    EXPECT_EQ(after, before);
    // Incremented once, decremented once: before the object at depth 4.
    EXPECT_EQ(Count("SetRenderState(55,7)"), 1u);
    EXPECT_EQ(Count("SetRenderState(55,8)"), 1u);
}

class VectorBuiltins : public VectorDrawing {
  protected:
    void SetUp() override {
        VectorDrawing::SetUp();
        Load(GradientRing());
        // The functions are registered afresh for each test and freed in TearDown, so none are
        // left over from another one.
        BuiltinFunction_FreeAll();
        Function_Graphics_Init();
        Function_Resource_Init();
        CommandLine.headless = true;
        // Tests search this text for messages, so it must not still hold one from an earlier call.
        ErrorLast.clear();
    }
    void TearDown() override {
        BuiltinFunction_FreeAll();
        // Calls that fail on purpose may leave the report in its aborting state, which would carry
        // over into the next test.
        ErrorReport_ClearAborting();
        VectorDrawing::TearDown();
    }
};

// The point is taken back into the shape. (105, 103) lies at (5, 3) from the position, in the
// border. At scale 2, (151, 149) gives (51, 49) / 2 = (25.5, 24.5). Turned by 90 degrees, the
// offset (5, -3) is the shape's point (3, 5).
TEST_F(VectorBuiltins, CollisionShapeHitsTheFillTrianglesOnly) {
    const struct {
        std::vector<vel::Value> args;
        bool hit;
    } cases[] = {
        // sprite, shape id, x, y, angle, xscale, yscale, px, py
        {{0, 7, 100, 100, 0, 1, 1, 105, 103}, true},  // in the border
        {{0, 7, 100, 100, 0, 1, 1, 116, 116}, false}, // in the hole
        {{0, 7, 100, 100, 0, 2, 2, 151, 149}, true},  // in the border twice the size
        {{0, 7, 100, 100, 90, 1, 1, 105, 97}, true},  // turned a quarter anticlockwise, the ring lies above
        {{0, 7, 100, 100, 0, 1, 1, 140, 104}, false}, // beside it
        {{0, 8, 100, 100, 0, 1, 1, 105, 103}, false}, // no shape with that id
    };
    for (const auto& c : cases)
        EXPECT_EQ(CallBuiltin("collision_shape", c.args).real, c.hit ? 1 : 0) << c.args[7].real;
    // Sprite 5 does not exist. The answer is 0 as for a miss, but an error is reported too.
    EXPECT_EQ(CallBuiltin("collision_shape", {5, 7, 0, 0, 0, 1, 1, 0, 0}).real, 0);
    EXPECT_NE(ErrorLast.find("Trying to draw non-existing sprite."), std::string::npos);
}

TEST_F(VectorBuiltins, DrawShapePlacesOneShapeAndDrawShapeStringDrawsNothing) {
    // sprite, id, depth, clip depth, x, y, xscale, yscale, angle, fill colour, edge colour, alpha
    CallBuiltin("draw_shape", {0, 7, 1, 0, 20, 30, 2, 2, 0, 0x0000FF, 0x00FF00, 1});
    std::vector<Vertex> vertices = Drawn();
    ASSERT_EQ(vertices.size(), 24u);
    EXPECT_EQ(MinimumXY(vertices), std::make_pair(20.0f, 30.0f));
    // The colour argument has red in its low byte, so 0x0000FF becomes opaque red, 0xFFFF0000, in
    // the vertex.
    EXPECT_EQ(vertices[0].colour, 0xFFFF0000u);
    // No shape has id 99, so nothing is drawn.
    CallBuiltin("draw_shape", {0, 99, 1, 0, 20, 30, 2, 2, 0, 0xFFFFFF, 0, 1});
    CallBuiltin("draw_shape_string", {0, 0, "SCORE 100", 0, 0, 1, 1, 0, 0, 0, 1});
    EXPECT_TRUE(Drawn().empty());
    // A group: the clip marks the stencil, and the end of the group unmarks it and puts the states back.
    const uint32_t enabled = GPUState.GetRenderState(eGPURS_StencilEnable);
    CallBuiltin("draw_shape", {0, -1, 0, 0, 0, 0, 1, 1, 0, 0, 0, 1});
    CallBuiltin("draw_shape", {0, 7, 1, 3, 20, 30, 1, 1, 0, 0xFFFFFF, 0, 1});
    // Checked inside the group, because the end of the group puts the stencil states back.
    EXPECT_EQ(GPUState.GetRenderState(eGPURS_StencilFunc), 3u);
    CallBuiltin("draw_shape", {0, 7, 2, 0, 20, 30, 1, 1, 0, 0xFFFFFF, 0, 1});
    CallBuiltin("draw_shape", {0, -2, 0, 0, 0, 0, 1, 1, 0, 0, 0, 1});
    // The clip shape drawn in, the masked shape, and the clip shape drawn out again.
    EXPECT_EQ(Drawn().size(), 24u * 3);
    EXPECT_EQ(GPUState.GetRenderState(eGPURS_StencilEnable), enabled);
    // All four channels are written again; drawing a clip switches them off.
    EXPECT_EQ(GPUState.GetRenderState(eGPURS_ColourWriteEnable), 15u);
}

TEST_F(VectorBuiltins, TiledFramesWithoutHorizontalTilingStartAtTheCongruentPlace) {
    CSprite* sprite = Sprite_Data(0);
    // Tile width 32: 100 lies 4 past a multiple, so the frame starts at 4 - 32.
    sprite->DrawTiled(0, 100, 10, 1, 1, false, true, 50, 0, 640, 64, 0xFFFFFF, 1);
    const std::vector<Vertex> vertices = Drawn();
    // The rows start at -22, 10 and 42. The extra one is needed because the first begins above the
    // area: the three together reach down to 74, past its end at 64.
    ASSERT_EQ(vertices.size(), 24u * 3); // one column, ceil(64 / 32) + 1 rows
    EXPECT_EQ(MinimumXY(vertices), std::make_pair(-28.0f, -22.0f));
    // 64 x 16 from a 32 x 32 sprite means scales of 2 and 0.5, with the top-left corner at the
    // given position.
    sprite->DrawStretched(0, 10, 20, 64, 16, 0xFFFFFF, 1);
    const std::vector<Vertex> stretched = Drawn();
    ASSERT_EQ(stretched.size(), 24u);
    EXPECT_EQ(MinimumXY(stretched), std::make_pair(10.0f, 20.0f));
    // Parts of a vector sprite cannot be drawn this way, and the call reports an error that names
    // the function.
    CallBuiltin("draw_sprite_part", {0, 0, 0, 0, 4, 4, 0, 0});
    EXPECT_NE(ErrorLast.find("draw_sprite_part: not supported for vector sprites"), std::string::npos);
}

} // namespace
