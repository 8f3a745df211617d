// Sprite records read from writer-made packages, the sprite's own operations and the sprite table.
#include "Graphics/Graphics_Bitmap32.h"
#include "Graphics/Graphics_TextureHandle.h"
#include "Sprite/Sprite_Class.h"
#include "Sprite/Sprite_Main.h"
#include "tests/engine/Sprite/SpriteFixture.h"

#include <memory>

namespace {

// Loads packages built from edited contents. Each test changes the records first and loads once,
// since the edits reach the engine only through the written bytes.
class SpriteRecords : public PackageTest {
  protected:
    // The result is that of the loader's second pass. Tests assert it before they follow a pointer
    // from Sprite_Data, and print the error console when it is false.
    bool Load(const packer::PackageContents& contents) {
        return LoadPackageBytes(WritePackageOf(contents)).secondPass;
    }
};

TEST_F(SpriteRecords, FramesEntriesBoxAndMaskCountComeFromTheirWords) {
    packer::PackageContents contents = FramedContents();
    // The second sprite is used because its entries lie in the page's second row: y is kFrameSide
    // for each frame while x steps by kFrameSide.
    packer::SpriteRecord& sprite = contents.sprites[1];
    sprite.bboxLeft = 1, sprite.bboxTop = 2, sprite.bboxRight = 20, sprite.bboxBottom = 30;
    sprite.maskCount = 1;
    // One mask serves all four frames here, so the loaded sprite must report separateMasks as
    // false. The bits have to match maskCount.
    sprite.maskBits = packer::SolidMaskBits(sprite, 1);
    ASSERT_TRUE(Load(contents)) << consoles.error.text;
    const CSprite* loaded = Sprite_Data(1);
    ASSERT_NE(loaded, nullptr);
    ASSERT_EQ(loaded->frameCount, 4);
    for (int frame = 0; frame < 4; ++frame) {
        ASSERT_NE(loaded->pageEntries[size_t(frame)], nullptr);
        EXPECT_EQ(loaded->pageEntries[size_t(frame)]->x, frame * kFrameSide) << frame;
        EXPECT_EQ(loaded->pageEntries[size_t(frame)]->y, kFrameSide) << frame;
    }
    EXPECT_EQ(loaded->maskCount, 1);
    EXPECT_FALSE(loaded->separateMasks);
    EXPECT_EQ(loaded->bboxTop, 2);
    EXPECT_EQ(loaded->bboxLeft, 1);
    EXPECT_EQ(loaded->bboxRight, 20);
    EXPECT_EQ(loaded->bboxBottom, 30);
    EXPECT_EQ(loaded->radius, 23);
    EXPECT_STREQ(loaded->name, "spr_b");
    EXPECT_EQ(Sprite_Find("spr_b"), 1);
    EXPECT_EQ(Sprite_Find("spr_none"), -1);
}

// Kind 1 sets precise and kind 2 sets rotatedRect. Kind 3 sets neither, just as kind 0 does.
TEST_F(SpriteRecords, MaskKindSetsPreciseOrRotatedOnly) {
    struct Case {
        int32_t kind;
        bool precise, rotated;
    } cases[] = {{0, false, false}, {1, true, false}, {2, false, true}, {3, false, false}};
    packer::PackageContents contents = FramedContents();
    // One kind for each of the four sprites, so a single load covers every case.
    for (size_t i = 0; i < 4; ++i)
        contents.sprites[i].collisionKind = cases[i].kind;
    ASSERT_TRUE(Load(contents)) << consoles.error.text;
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(Sprite_Data(int32_t(i))->precise, cases[i].precise) << cases[i].kind;
        EXPECT_EQ(Sprite_Data(int32_t(i))->rotatedRect, cases[i].rotated) << cases[i].kind;
    }
}

TEST_F(SpriteRecords, AFrameEntryOutsideThePackageFailsTheLoad) {
    packer::PackageContents contents = FramedContents();
    std::vector<uint8_t> bytes = WritePackageOf(contents);
    // The first sprite record's first entry word (word 15) points past the end.
    PackageChunk sprites;
    // Walks the chunks until `sprites` holds the SPRT chunk. The loop needs no body because Next
    // fills the chunk before its tag is compared.
    ChunkWalker walker(bytes.data(), uint32_t(bytes.size()));
    while (walker.Next(sprites) && sprites.Tag() != Package_Tag("SPRT")) {
    }
    // The second word of the chunk's data is the first record's offset, counted from the start of
    // the package, so it can index the bytes directly.
    const uint32_t record = U32(bytes, sprites.DataOffset() + 4);
    // The offset itself still lies four bytes inside the package. A page entry is longer than
    // that, so the check has to cover the whole entry and not just its start.
    PutU32(bytes, record + 4 * 15, uint32_t(bytes.size()) - 4);
    EXPECT_FALSE(LoadPackageBytes(bytes).secondPass);
    EXPECT_EQ(consoles.error.Lines("Damaged game package: chunk SPRT: sprite frame entry outside").size(),
              1u);
}

// The distance is taken to the farthest corner. Origin (16, 16) gives sqrt(512) = 22.6, so 23; (0,
// 0) and (32, 0) give sqrt(2048) = 45.3, so 46. Origin (-4, 40) lies outside the sprite: corner
// (32, 0) is 36 and 40 away, sqrt(2896) = 53.8, so 54.
TEST(Sprite, RadiusReachesTheFarthestCornerRoundedUp) {
    struct Case {
        int32_t originX, originY, radius;
    } cases[] = {{16, 16, 23}, {0, 0, 46}, {32, 0, 46}, {-4, 40, 54}};
    for (const Case& c : cases)
        EXPECT_EQ(Sprite_ComputeRadius(32, 32, c.originX, c.originY), c.radius)
            << c.originX << "," << c.originY;
}

TEST(Sprite, ClearLeavesAnEmptyPreciseSprite) {
    CSprite sprite;
    sprite.AddFrameBitmap(std::make_unique<CBitmap32>(8, 4, 0xFF));
    // Every value is set to something other than what Clear leaves, so the checks below show that
    // Clear wrote them.
    sprite.width = 8, sprite.height = 4, sprite.precise = false;
    sprite.CreateTextures();
    sprite.Clear();
    // A cleared sprite measures 1 x 1, not 0 x 0, although it has no frames.
    EXPECT_EQ(sprite.width, 1);
    EXPECT_EQ(sprite.height, 1);
    EXPECT_EQ(sprite.frameCount, 0);
    EXPECT_TRUE(sprite.precise);
    // With no frames there is nothing for an index to wrap into, so the bitmap is null and the
    // texture is -1.
    EXPECT_EQ(sprite.FrameBitmap(0), nullptr);
    EXPECT_EQ(sprite.GetTexture(0), -1);
}

TEST_F(SpriteRecords, TheFrameIndexWrapsForTexturesAndHandlesNameLiveEntries) {
    ASSERT_TRUE(Load(FramedContents())) << consoles.error.text;
    const CSprite* sprite = Sprite_Data(0);
    // With four frames, -1 wraps to 3 and 4 wraps to 0.
    EXPECT_EQ(sprite->GetTexture(-1), sprite->GetTexture(3));
    EXPECT_NE(sprite->GetTexture(3), sprite->GetTexture(0));
    EXPECT_EQ(sprite->GetTexture(4), sprite->GetTexture(0));
    EXPECT_GE(sprite->GetTexture(0), TEXTURE_HANDLE_FIRST);
    TexturePageEntry entry{};
    ASSERT_TRUE(TextureHandle_Entry(sprite->GetTexture(3), entry));
    EXPECT_EQ(entry.x, sprite->pageEntries[3]->x);
    EXPECT_EQ(entry.y, sprite->pageEntries[3]->y);
    // Numbers that name no live entry are refused through the return value; the second one lies
    // far beyond the few handles this package needs.
    EXPECT_FALSE(TextureHandle_Entry(12345, entry));
    EXPECT_FALSE(TextureHandle_Entry(TEXTURE_HANDLE_FIRST + 9999, entry));
}

TEST_F(SpriteRecords, AutomaticBoxOfPackageFramesComesFromMasksElseTrimmedEntries) {
    packer::PackageContents contents = FramedContents();
    for (int f = 0; f < 4; ++f) {
        packer::TexturePageEntryRecord& entry =
            contents.texturePageEntries[size_t(contents.sprites[0].frameEntries[size_t(f)])];
        // The four entries start at x 4, 5, 6 and 7 and are 10 wide, so together they reach from 4
        // to 7 + 10 - 1 = 16. In y they cover 2 to 2 + 8 - 1 = 9. The right and bottom edges are
        // inclusive.
        entry.xOffset = int16_t(4 + f), entry.yOffset = 2;
        entry.targetWidth = 10, entry.targetHeight = 8;
    }
    packer::SpriteRecord& masked = contents.sprites[1];
    masked.maskCount = 1;
    // A row of 32 pixels takes 4 bytes, the leftmost pixel in the highest bit. Byte 1 with 0x80 is
    // x = 8, and byte 2 with 0x01 is x = 16 + 7 = 23.
    masked.maskBits.assign(4 * 32, 0);
    masked.maskBits[5 * 4 + 1] = 0x80; // pixel (8, 5)
    masked.maskBits[9 * 4 + 2] = 0x01; // pixel (23, 9)
    ASSERT_TRUE(Load(contents)) << consoles.error.text;
    struct Case {
        int32_t sprite;
        CollisionBox box;
    } cases[] = {{0, {4, 2, 16, 9}}, {1, {8, 5, 23, 9}}};
    for (const Case& c : cases) {
        CSprite* sprite = Sprite_Data(c.sprite);
        // Moves the mode away from 0, so the next call is a real change of mode and the box has to
        // be computed.
        sprite->bboxMode = 1;
        sprite->SetBoundingBoxMode(0);
        EXPECT_EQ(sprite->bboxLeft, c.box.left) << c.sprite;
        EXPECT_EQ(sprite->bboxTop, c.box.top) << c.sprite;
        EXPECT_EQ(sprite->bboxRight, c.box.right) << c.sprite;
        EXPECT_EQ(sprite->bboxBottom, c.box.bottom) << c.sprite;
    }
    CSprite* sprite = Sprite_Data(0);
    sprite->SetBoundingBox(1, 1, 2, 2); // automatic mode: nothing changes
    EXPECT_EQ(sprite->bboxRight, 16);
}

TEST_F(SpriteRecords, TheTableAddsAssignsAndDeletes) {
    ASSERT_TRUE(Load(FramedContents())) << consoles.error.text;
    const int32_t added = Sprite_AddEmpty();
    // The package's sprites hold 0 to 3, so the new one gets 4, and its default name carries that
    // index.
    EXPECT_EQ(added, 4);
    EXPECT_STREQ(Sprite_Name(added), "__newsprite4");
    EXPECT_EQ(Sprite_Find("__newsprite4"), 4);
    // Sprite 9 does not exist; the call is refused whether it is the destination or the source.
    EXPECT_FALSE(Sprite_Assign(9, 0));
    EXPECT_FALSE(Sprite_Assign(0, 9));
    // Assigning copies the frames but leaves the destination its own name.
    ASSERT_TRUE(Sprite_Assign(added, 2));
    EXPECT_EQ(Sprite_Data(added)->frameCount, 4);
    EXPECT_EQ(Sprite_Data(added)->pageEntries[0], Sprite_Data(2)->pageEntries[0]); // shared with the package
    EXPECT_STREQ(Sprite_Data(added)->name, "__newsprite4");
    EXPECT_TRUE(Sprite_Delete(1));
    // The first delete empties the slot, so a second one finds nothing and returns false. The
    // sprites behind it keep their indices.
    EXPECT_FALSE(Sprite_Delete(1));
    EXPECT_FALSE(Sprite_Exists(1));
    EXPECT_EQ(Sprite_Find("spr_b"), -1);
    EXPECT_EQ(Sprite_Find("spr_c"), 2); // the entries behind a removed name are still found
    EXPECT_EQ(Sprite_Find("spr_d"), 3);
    EXPECT_STREQ(Sprite_Name(1), "<undefined>");
}

} // namespace
