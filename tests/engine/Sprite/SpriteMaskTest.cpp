/*
 * Checks how collision masks reach a sprite and how the collision tests use them. Masks come
 * either from the packed bits of a package record, loaded through PackageTables and fetched with
 * Sprite_Data(), or from the alpha of bitmaps added at run time by ImageSprite(). Packed rows are
 * padded to whole bytes with the leftmost pixel in the highest bit, while FrameMask() gives one
 * byte a pixel without padding. The collision calls take box, position, scale and angle from the
 * caller, so a test can let the boxes overlap and leave the answer to the masks.
 */
#include "Graphics/Graphics_Bitmap32.h"
#include "Sprite/Sprite_Class.h"
#include "Sprite/Sprite_Collision.h"
#include "Sprite/Sprite_Main.h"
#include "tests/engine/Object/GeometryFixture.h"
#include "tests/support/PackageFixture.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>

namespace {

TEST(SpriteMasks, TheRecordKeepsItsMaskCountAndPackedBits) {
    packer::SpriteRecord narrow = SquareSprite("spr_narrow", 1, 4, 1);
    narrow.width = 10; // two bytes a row
    narrow.height = 2;
    narrow.maskBits = {0x80, 0x40, 0x01, 0xC0};
    PackageTables tables;
    ASSERT_TRUE(
        tables.Load({}, {narrow, SquareSprite("spr_frames", 0, 3, 3), SquareSprite("spr_bare", 0, 2, 0)}));
    const CSprite* sprite = Sprite_Data(0);
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(sprite->frameCount, 4);
    EXPECT_EQ(sprite->maskCount, 1); // one mask for four frames
    ASSERT_NE(sprite->maskBytes, nullptr);
    // The loaded bytes stay packed exactly as in the record: two rows of two bytes, four in all.
    EXPECT_EQ(memcmp(sprite->maskBytes, narrow.maskBits.data(), 4), 0);
    EXPECT_EQ(Sprite_Data(1)->maskCount, 3);
    // Three masks of 32 rows with 4 bytes each take 384 bytes, so this reads the very last one and
    // shows that the whole block was kept.
    EXPECT_EQ(Sprite_Data(1)->maskBytes[3 * 32 * 4 - 1], 0xFF);
    EXPECT_FALSE(Sprite_Data(2)->HasMasks());
    EXPECT_EQ(Sprite_Data(2)->maskBytes, nullptr);
}

TEST(SpriteMasks, AMaskBlockBeyondTheRecordIsDamage) {
    struct Case {
        const char* label;
        uint32_t count;
        size_t bytes;
    } cases[] = {
        {"a block short of its count", 2, 32 * 4},
        {"a count near the 32-bit limit", 0x40000000, 32 * 4},
        {"a negative count", 0xFFFFFFFF, 0},
    };
    for (const Case& c : cases) {
        packer::SpriteRecord sprite = SquareSprite("spr_damaged");
        sprite.maskCount = c.count;
        sprite.maskBits.assign(c.bytes, 0xFF);
        // Each case gets a capture of its own, set up before the load, so that exactly one line
        // can be expected every time.
        ConsoleCapture consoles;
        PackageTables tables;
        EXPECT_FALSE(tables.Load({}, {sprite})) << c.label;
        EXPECT_EQ(consoles.error.Lines("Damaged game package: chunk SPRT: sprite mask").size(), 1u)
            << c.label;
    }
}

TEST(SpriteMasks, UnbuiltMasksLeaveTheDecisionToTheBoxes) {
    PackageTables tables;
    ASSERT_TRUE(tables.Load({}, {SquareSprite("spr_square"), SquareSprite("spr_empty", 0, 0, 0)}));
    const CSprite* square = Sprite_Data(0);
    const CSprite* empty = Sprite_Data(1);
    // The first two boxes of the later calls are the sprite's own bounds. The other one starts at
    // 40, beyond the right and bottom edge 31, so it shares no pixel with them.
    const CollisionBox box{0, 0, 31, 31}, apart{40, 40, 50, 50};
    EXPECT_TRUE(square->CollisionPoint(0, box, 16, 16, 1, 1, 0, 3, 3));
    EXPECT_TRUE(empty->CollisionPoint(0, box, 16, 16, 1, 1, 0, 3, 3)); // no masks: the boxes decide
    EXPECT_TRUE(square->CollisionLine(0, box, 16, 16, 1, 1, 0, 0, 0, 5, 5));
    EXPECT_TRUE(PreciseCollision(square, 0, box, 16, 16, 1, 1, 0, square, 0, box, 16, 16, 1, 1, 0));
    EXPECT_FALSE(PreciseCollision(square, 0, box, 16, 16, 1, 1, 0, square, 0, apart, 45, 45, 1, 1, 0));
    // Two sprites are judged differently from a single point: a partner without frames, or no
    // partner at all, gives no collision even though the boxes are identical.
    EXPECT_FALSE(PreciseCollision(square, 0, box, 16, 16, 1, 1, 0, empty, 0, box, 16, 16, 1, 1, 0));
    EXPECT_FALSE(PreciseCollision(square, 0, box, 16, 16, 1, 1, 0, nullptr, 0, box, 16, 16, 1, 1, 0));
}

// A run-time sprite of w x h frames, each an image whose pixels are given row by row (0 transparent).
std::unique_ptr<CSprite> ImageSprite(int32_t w, int32_t h, const std::vector<std::vector<uint32_t>>& frames) {
    auto sprite = std::make_unique<CSprite>();
    sprite->width = w;
    sprite->height = h;
    for (const auto& pixels : frames) {
        auto bitmap = std::make_unique<CBitmap32>(w, h, 0);
        // The copy takes its length from the list and not from the bitmap, so each list must hold
        // no more than w * h pixels.
        std::copy(pixels.begin(), pixels.end(), bitmap->Pixels());
        sprite->AddFrameBitmap(std::move(bitmap));
    }
    return sprite;
}

TEST(SpriteMaskBits, PackageMasksUnpackByRowsOfWholeBytes) {
    packer::SpriteRecord narrow = SquareSprite("spr_narrow", 1, 4, 1);
    narrow.width = 10;
    narrow.height = 2;
    narrow.maskBits = {0x80, 0x40, 0x01, 0xC0}; // (0, 0), (9, 0); (7, 1), (8, 1), (9, 1)
    PackageTables tables;
    ASSERT_TRUE(tables.Load({}, {narrow}));
    const CSprite* sprite = Sprite_Data(0);
    const uint8_t* mask = sprite->FrameMask(0);
    ASSERT_NE(mask, nullptr);
    // Twenty bytes are 10 x 2 pixels. The six padding bits at the end of each packed row are
    // dropped, so row 1 starts at index 10 and its solid pixels 7, 8 and 9 appear at 17, 18 and
    // 19.
    const std::vector<uint8_t> unpacked(mask, mask + 20);
    EXPECT_EQ(unpacked, (std::vector<uint8_t>{1, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1}));
    EXPECT_FALSE(sprite->separateMasks);
    EXPECT_EQ(sprite->FrameMask(3), sprite->FrameMask(0)); // one mask serves every frame
    EXPECT_EQ(sprite->FrameMask(-1), sprite->FrameMask(0));
}

TEST(SpriteMaskBits, BoxesOverlappingInTransparentPixelsDoNotCollide) {
    // Left-half solid and right-half solid 4 x 1 masks, side by side: their boxes overlap in columns 2-3.
    packer::SpriteRecord left = SquareSprite("spr_left", 1, 1, 1), right = SquareSprite("spr_right", 1, 1, 1);
    for (packer::SpriteRecord* sprite : {&left, &right}) {
        sprite->width = 4, sprite->height = 1;
        // With the origin at (0, 0) the position of a sprite is also the left end of its box,
        // which keeps the sums below simple.
        sprite->originX = sprite->originY = 0;
    }
    // 0xC0 sets the two highest bits, columns 0 and 1, and 0x30 the next two, columns 2 and 3.
    left.maskBits = {0xC0};
    right.maskBits = {0x30};
    PackageTables tables;
    ASSERT_TRUE(tables.Load({}, {left, right}));
    const CSprite* a = Sprite_Data(0);
    const CSprite* b = Sprite_Data(1);
    // The right sprite stands at x = 2, so its solid pixels lie at 4 and 5, while the left one's
    // lie at 0 and 1. Moved to x = -1 in the next check, they lie at 1 and 2 and meet the left
    // one's at 1.
    EXPECT_FALSE(PreciseCollision(a, 0, {0, 0, 3, 0}, 0, 0, 1, 1, 0, b, 0, {2, 0, 5, 0}, 2, 0, 1, 1, 0));
    EXPECT_TRUE(PreciseCollision(a, 0, {0, 0, 3, 0}, 0, 0, 1, 1, 0, b, 0, {-1, 0, 2, 0}, -1, 0, 1, 1, 0));
}

TEST(SpriteMaskBits, AMirroredSpriteCountsColumnsBackFromItsPosition) {
    // A 10 x 1 sprite with only column c solid, mirrored at x = 10, against a one-pixel sprite at column i.
    struct Case {
        uint8_t bits[2];
        int32_t column;
        bool hit;
    } cases[] = {{{0x80, 0}, 9, true}, {{0x80, 0}, 8, false}, {{0x40, 0}, 8, true}, {{0x40, 0}, 9, false}};
    for (const Case& c : cases) {
        packer::SpriteRecord line = SquareSprite("spr_line", 1, 1, 1), dot = SquareSprite("spr_dot", 0, 1, 0);
        line.width = 10, line.height = 1, line.originX = line.originY = 0;
        line.maskBits = {c.bits[0], c.bits[1]};
        dot.width = dot.height = 1, dot.originX = dot.originY = 0;
        PackageTables tables;
        ASSERT_TRUE(tables.Load({}, {line, dot}));
        // The line's box reaches from 0 to 10 and so contains the dot in every case, which leaves
        // the line's mask to decide. The dot has no mask and counts as solid.
        const bool hit = PreciseCollision(Sprite_Data(0), 0, {0, 0, 10, 0}, 10, 0, -1, 1, 0, Sprite_Data(1),
                                          0, {c.column, 0, c.column, 0}, c.column, 0, 1, 1, 0);
        EXPECT_EQ(hit, c.hit) << "column " << c.column;
    }
}

TEST(SpriteMaskBits, AnEllipseOfNoWidthTestsItsCentreColumn) {
    packer::SpriteRecord column = SquareSprite("spr_column", 1, 1, 1);
    column.width = 8, column.height = 8, column.originX = column.originY = 0;
    // Bit 0x04 is the sixth from the left, hence column 5, repeated for all eight rows.
    column.maskBits.assign(8, 0x04); // column 5 solid
    PackageTables tables;
    ASSERT_TRUE(tables.Load({}, {column}));
    const CSprite* sprite = Sprite_Data(0);
    const CollisionBox box{0, 0, 7, 7};
    // Left and right are equal, so the ellipse has a horizontal radius of zero, and dividing by it
    // to test a pixel would give no usable number. Its single column must still be searched.
    EXPECT_TRUE(sprite->CollisionEllipse(0, box, 0, 0, 1, 1, 0, {5, 1, 5, 6}));
    EXPECT_FALSE(sprite->CollisionEllipse(0, box, 0, 0, 1, 1, 0, {4, 1, 4, 6}));
    EXPECT_TRUE(sprite->CollisionEllipse(0, box, 0, 0, 1, 1, 0, {2, 3, 8, 3})); // a flat one: its centre row
    // At twice the width mask column 5 covers world columns 10 and 11, so an ellipse at x = 10
    // finds it.
    EXPECT_TRUE(sprite->CollisionEllipse(0, {0, 0, 15, 7}, 0, 0, 2, 1, 0, {10, 1, 10, 6}));
}

TEST(SpriteMaskBits, ShapeMasksOfOwnFramesFollowTheToleranceAndSharing) {
    const uint32_t faint = 0x01FFFFFF, solid = 0xFF000000;
    auto sprite = ImageSprite(3, 1, {{faint, 0, 0}, {0, 0, solid}});
    sprite->CollisionMask(true, 1, {}, SPRITE_MASK_PRECISE, 200);
    EXPECT_EQ(sprite->FrameMask(0)[0], 1); // alpha 1 passes any tolerance up to 255
    EXPECT_EQ(sprite->FrameMask(0)[2], 0);
    // With false as the first argument the masks build up from frame to frame: frame 0 keeps just
    // its own pixel 0, while frame 1 has that pixel as well as its own pixel 2.
    sprite->CollisionMask(false, 1, {}, SPRITE_MASK_PRECISE, 0);
    EXPECT_EQ(std::vector<uint8_t>(sprite->FrameMask(0), sprite->FrameMask(0) + 3),
              (std::vector<uint8_t>{1, 0, 0}));
    EXPECT_EQ(std::vector<uint8_t>(sprite->FrameMask(1), sprite->FrameMask(1) + 3),
              (std::vector<uint8_t>{1, 0, 1}));
    // Here the box is worked out from the pixels of all frames: the left edge 0 comes from frame 0
    // and the right edge 2 from frame 1.
    sprite->CollisionMask(true, 0, {}, SPRITE_MASK_PRECISE, 0);
    EXPECT_EQ(sprite->bboxLeft, 0);
    EXPECT_EQ(sprite->bboxRight, 2);
    // Without a solid pixel there is nothing to enclose, and the box must come out as zeros
    // instead of the start values of a search for the smallest and largest column.
    auto empty = ImageSprite(3, 2, {{0, 0, 0, 0, 0, 0}});
    empty->CollisionMask(true, 0, {}, SPRITE_MASK_PRECISE, 0);
    EXPECT_EQ((std::vector<int32_t>{empty->bboxLeft, empty->bboxTop, empty->bboxRight, empty->bboxBottom}),
              (std::vector<int32_t>{0, 0, 0, 0}));
}

TEST(SpriteMaskBits, EllipseAndDiamondShapesFillTheBox) {
    // All pixels are transparent, so whatever the masks contain comes from the shape and not from
    // the image.
    auto sprite = ImageSprite(5, 5, {std::vector<uint32_t>(25, 0)});
    sprite->CollisionMask(true, 1, {}, SPRITE_MASK_ELLIPSE, 0);
    const uint8_t* ellipse = sprite->FrameMask(0);
    EXPECT_EQ(ellipse[2 * 5 + 2], 1);
    EXPECT_EQ(ellipse[0], 0); // a corner lies outside
    EXPECT_EQ(ellipse[2 * 5 + 0], 1);
    sprite->CollisionMask(true, 1, {}, SPRITE_MASK_DIAMOND, 0);
    // The mask is fetched again because CollisionMask() has rebuilt it. Measured from the centre
    // (2, 2), pixel (1, 1) is 1 + 1 = 2 steps away and on the diamond's edge, while (1, 0) is 1 +
    // 2 = 3 steps away and outside.
    const uint8_t* diamond = sprite->FrameMask(0);
    EXPECT_EQ(diamond[2 * 5 + 2], 1);
    EXPECT_EQ(diamond[1 * 5 + 1], 1);
    EXPECT_EQ(diamond[0 * 5 + 1], 0);
}

TEST(SpriteMaskBits, OwnFramesGiveMasksFromAlphaOnlyWhenPrecise) {
    // Alpha is the highest byte, so the white pixel is fully transparent and the black one barely
    // visible. Just the second becomes solid, which shows that colour plays no part.
    auto sprite = ImageSprite(2, 1, {{0x00FFFFFF, 0x01000000}});
    sprite->MasksFromBitmaps();
    ASSERT_NE(sprite->FrameMask(0), nullptr);
    EXPECT_EQ(std::vector<uint8_t>(sprite->FrameMask(0), sprite->FrameMask(0) + 2),
              (std::vector<uint8_t>{0, 1}));
    EXPECT_FALSE(sprite->CollisionPoint(0, {0, 0, 1, 0}, 0, 0, 1, 1, 0, 0, 0));
    EXPECT_TRUE(sprite->CollisionPoint(0, {0, 0, 1, 0}, 0, 0, 1, 1, 0, 1, 0));
    // Rectangle and line cover both pixels, and one solid pixel among them is enough for a hit.
    EXPECT_TRUE(sprite->CollisionRectangle(0, {0, 0, 1, 0}, 0, 0, 1, 1, 0, {0, 0, 1, 0}));
    EXPECT_TRUE(sprite->CollisionLine(0, {0, 0, 1, 0}, 0, 0, 1, 1, 0, 0, 0, 1, 0));
    sprite->SetPrecise(false);
    EXPECT_EQ(sprite->FrameMask(0), nullptr);
}

} // namespace

namespace {

// A solid square scaled to next to nothing (or by no number) covers no pixel away from its position;
// scaled past any size it covers them all.
TEST(SpriteMaskBits, ScalesOfNearlyNothingOrOfEverythingMapPixelsWithoutOverflow) {
    PackageTables tables;
    ASSERT_TRUE(tables.Load({}, {SquareSprite("spr_square")}));
    const CSprite* square = Sprite_Data(0);
    // The boxes are passed in unscaled and overlap from 24 to 31, so they never rule out a hit and
    // the scaled mask has to decide.
    const CollisionBox box{0, 0, 31, 31}, corner{24, 24, 55, 55};
    const float infinity = std::numeric_limits<float>::infinity();
    const struct {
        float scale;
        bool covers;
    } rows[] = {{1e-30f, false},        {-1e-30f, false}, {1e-42f, false},
                {std::nanf(""), false}, {1e30f, true},    {infinity, true}};
    for (const auto& row : rows)
        for (float angle : {0.0f, 30.0f}) {
            const float s = row.scale;
            // None of the probed areas contains the position (16, 16), the one place where a
            // sprite shrunk to nothing could still be hit.
            EXPECT_EQ(square->CollisionPoint(0, box, 16, 16, s, s, angle, 3, 3), row.covers)
                << s << " " << angle;
            EXPECT_EQ(square->CollisionRectangle(0, box, 16, 16, s, s, angle, {2, 2, 8, 8}), row.covers)
                << s << " " << angle;
            EXPECT_EQ(square->CollisionLine(0, box, 16, 16, s, s, angle, 0, 0, 5, 5), row.covers)
                << s << " " << angle;
            EXPECT_EQ(square->CollisionEllipse(0, box, 16, 16, s, s, angle, {2, 2, 8, 8}), row.covers)
                << s << " " << angle;
            EXPECT_EQ(
                PreciseCollision(square, 0, box, 16, 16, s, s, angle, square, 0, corner, 40, 40, 1, 1, 0),
                row.covers)
                << s << " " << angle;
        }
}

} // namespace
