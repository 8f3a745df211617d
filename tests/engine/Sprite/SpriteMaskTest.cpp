#include "Sprite/Sprite_Class.h"
#include "Sprite/Sprite_Collision.h"
#include "Sprite/Sprite_Main.h"
#include "tests/engine/Object/GeometryFixture.h"
#include "tests/support/PackageFixture.h"

#include <cstring>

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
    EXPECT_EQ(memcmp(sprite->maskBytes, narrow.maskBits.data(), 4), 0);
    EXPECT_EQ(Sprite_Data(1)->maskCount, 3);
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
    const CollisionBox box{0, 0, 31, 31}, apart{40, 40, 50, 50};
    EXPECT_TRUE(square->CollisionPoint(0, box, 16, 16, 1, 1, 0, 3, 3));
    EXPECT_TRUE(empty->CollisionPoint(0, box, 16, 16, 1, 1, 0, 3, 3)); // no masks: the boxes decide
    EXPECT_TRUE(square->CollisionLine(0, box, 16, 16, 1, 1, 0, 0, 0, 5, 5));
    EXPECT_TRUE(PreciseCollision(square, 0, box, 16, 16, 1, 1, 0, square, 0, box, 16, 16, 1, 1, 0));
    EXPECT_FALSE(PreciseCollision(square, 0, box, 16, 16, 1, 1, 0, square, 0, apart, 45, 45, 1, 1, 0));
    EXPECT_FALSE(PreciseCollision(square, 0, box, 16, 16, 1, 1, 0, empty, 0, box, 16, 16, 1, 1, 0));
    EXPECT_FALSE(PreciseCollision(square, 0, box, 16, 16, 1, 1, 0, nullptr, 0, box, 16, 16, 1, 1, 0));
}

} // namespace
