// Background records, the background table and images read back from package pages.
#include "Background/Background_Class.h"
#include "Background/Background_Main.h"
#include "Graphics/Graphics_Bitmap32.h"
#include "Runner/Runner_Form.h"
#include "tests/support/FontFixture.h"
#include "tests/support/RendererFixture.h"
#include "tools/packer/ObjectRecords.h"

namespace {

// Writes the backgrounds (without page entries) and reads the BGND chunk as a package of that version.
class BackgroundRecords : public PackageTest {
  protected:
    // The records point into bytes_, so they are dropped before the buffer is freed. The version
    // flag is global and would otherwise leak into later tests.
    void TearDown() override {
        Background_Reset();
        MemoryManager_Free(bytes_);
        PackageIsVersion2 = false;
        PackageTest::TearDown();
    }
    // Writing and reading take separate version flags, so a test can read a package as a version
    // it was not written for. True means that the write worked, the chunk loaded and no damage was
    // recorded.
    bool Load(const std::vector<packer::BackgroundRecord>& backgrounds, bool writtenAsVersion2,
              bool readAsVersion2) {
        packer::PackageWriter writer;
        packer::WriteBackgrounds(writer, backgrounds, {}, writtenAsVersion2);
        writer.AddStringChunk();
        std::vector<uint8_t> out;
        std::string error;
        if (!writer.Write(out, error)) return false;
        Background_Reset(); // the records point into the bytes of the previous load
        MemoryManager_Free(bytes_);
        // The bytes move to a buffer owned by the fixture because the records keep pointing into
        // them after this function returns, when the local vector is gone.
        bytes_ = static_cast<uint8_t*>(VEL_ALLOC(static_cast<uint32_t>(out.size()), false));
        memcpy(bytes_, out.data(), out.size());
        // Set before the walk, because the flag decides how the chunk is read. The damage mark is
        // cleared too, so a failure from an earlier load in the same test doesn't count against
        // this one.
        PackageIsVersion2 = readAsVersion2;
        Package_ClearDamage();
        ChunkWalker walker(bytes_, static_cast<uint32_t>(out.size()));
        PackageChunk chunk;
        bool loaded = true;
        while (walker.Next(chunk))
            if (chunk.Tag() == Package_Tag("BGND")) loaded &= BGND_Load(chunk);
        return loaded && !Package_Damaged();
    }
    // Three tiles of two frames need 3 * 2 = 6 table entries, and each entry's value equals its
    // index. The frame time has bits in both 32-bit halves, so losing either half would show.
    static packer::BackgroundRecord TileSet() {
        packer::BackgroundRecord background;
        background.name = "bg_tiles";
        background.hasTileSet = true;
        background.tileSet = {16, 8, 2, 1, 5, 2, 3, 0x100000002ull, {0, 1, 2, 3, 4, 5}};
        return background;
    }

  private:
    uint8_t* bytes_ = nullptr;
};

TEST_F(BackgroundRecords, TileSetWordsAreReadOnlyFromVersion2Packages) {
    ASSERT_TRUE(Load({TileSet()}, true, false)) << consoles.error.text;
    const CBackground* plain = Background_Data(0);
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->tileWidth, 0);
    EXPECT_EQ(plain->tileCount, 0);
    // With a tile count of 0 no tile is in range, so the lookup answers -1 without a table.
    EXPECT_EQ(plain->TileFrame(0, 0), -1);
    ASSERT_TRUE(Load({TileSet()}, true, true)) << consoles.error.text;
    const CBackground* tiles = Background_Data(0);
    EXPECT_EQ((std::vector<int32_t>{tiles->tileWidth, tiles->tileHeight, tiles->borderX, tiles->borderY,
                                    tiles->tileColumns, tiles->framesPerTile, tiles->tileCount}),
              (std::vector<int32_t>{16, 8, 2, 1, 5, 2, 3}));
    EXPECT_EQ(tiles->frameTime, 0x100000002ll);
    EXPECT_EQ(tiles->TileFrame(2, 1), 5); // frames x tile + frame
    // Valid tiles are 0 to 2, so tile 3 is the first one past the end.
    EXPECT_EQ(tiles->TileFrame(3, 0), -1);
    EXPECT_STREQ(Background_Name(0), "bg_tiles");
}

TEST_F(BackgroundRecords, AFormatBelowTwoOrAShortFrameTableIsHandled) {
    // The package is read as version 2 here, yet the tile size stays 0: the record's own format
    // must be at least 2 as well.
    packer::BackgroundRecord old = TileSet();
    old.format = 1;
    old.hasTileSet = false;
    ASSERT_TRUE(Load({old}, true, true)) << consoles.error.text;
    EXPECT_EQ(Background_Data(0)->tileWidth, 0);
    packer::BackgroundRecord last = TileSet();
    // The record now claims 3 * 4000 = 12000 entries while only 6 are written, so the table's
    // length must be checked against the chunk before it is used.
    last.tileSet.framesPerTile = 4000; // a table far longer than the package
    EXPECT_FALSE(Load({last}, true, true));
    EXPECT_EQ(consoles.error.Lines("Damaged game package: chunk BGND: background frame table").size(), 1u);
}

TEST_F(BackgroundRecords, TheTableAddsFindsAssignsAndDeletes) {
    packer::BackgroundRecord first, second;
    first.name = "bg_first";
    second.name = "bg_second";
    second.transparent = true;
    // The same record twice gives indexes 1 and 2 one name; a find returns the lower index.
    ASSERT_TRUE(Load({first, second, second}, false, false)) << consoles.error.text;
    EXPECT_EQ(Background_Find("bg_second"), 1);
    EXPECT_EQ(Background_Find("bg_none"), -1);
    EXPECT_EQ(Background_AddEmpty(), 3);
    EXPECT_STREQ(Background_Name(3), "__newbackground3");
    // The first argument is the target and the second the source. The table holds indexes 0 to 3,
    // so target 4 and source 9 are both refused.
    EXPECT_FALSE(Background_Assign(4, 0));
    EXPECT_FALSE(Background_Assign(0, 9));
    ASSERT_TRUE(Background_Assign(3, 1));
    EXPECT_TRUE(Background_Data(3)->transparent);
    // Deleting leaves a hole and moves nothing: index 2 stays index 2, which is why the find below
    // now reaches it. A second delete of the hole reports false.
    EXPECT_TRUE(Background_Delete(1));
    EXPECT_FALSE(Background_Delete(1));
    EXPECT_EQ(Background_Find("bg_second"), 2);
    EXPECT_STREQ(Background_Name(1), "<undefined>");
}

// A page stored at half size: the entry's target is twice its source.
class BackgroundPages : public RendererTest {
  protected:
    void SetUp() override {
        RendererTest::SetUp();
        CommandLine_ResetAll();
        consoles.Install();
    }
    void TearDown() override {
        CommandLine_ResetAll();
        RendererTest::TearDown();
    }
    // Adds a page and an entry after the sample's own and makes the given background the only one,
    // at index 0. The entry is taken by value because its texture index is filled in here.
    bool LoadPage(packer::TexturePageEntryRecord entry) {
        packer::PackageContents contents = packer::SampleContents();
        contents.textures.push_back({0, 0, packer::SolidPng(4000, 80, 0x11223344)});
        entry.textureIndex = int16_t(contents.textures.size() - 1);
        packer::BackgroundRecord background;
        background.name = "bg_wide";
        // Read before the push_back, when the size is exactly the index the new entry will get.
        background.entry = int(contents.texturePageEntries.size());
        contents.texturePageEntries.push_back(entry);
        contents.backgrounds = {background};
        return LoadPackageBytes(WritePackageOf(contents)).secondPass;
    }
};

TEST_F(BackgroundPages, AHalfSizePageReportsTheFullSizeAndDuplicatesAtThePagesSize) {
    ASSERT_TRUE(LoadPage({0, 0, 4000, 80, 0, 0, 8000, 160, 8000, 160, 0})) << consoles.error.text;
    EXPECT_EQ(Background_Width(0), 8000);
    EXPECT_EQ(Background_Height(0), 160);
    const int32_t copy = Background_Duplicate(0);
    ASSERT_EQ(copy, 1);
    const CBitmap32* bitmap = Background_Data(copy)->GetBitmap();
    ASSERT_NE(bitmap, nullptr);
    // The copy holds the page's 4000 pixels, not the 8000 of the target, while its reported width
    // below stays 8000. Bitmap size and background size must not be used for each other.
    EXPECT_EQ(bitmap->GetWidth(), 4000);
    EXPECT_EQ(bitmap->GetHeight(), 80);
    // The page colour 0x11223344 has its alpha, 0x44, in the lowest byte; in the bitmap it moves
    // to the top. The last pixel is sampled, so a read that stopped short would fail.
    EXPECT_EQ(bitmap->Pixel(3999, 79), 0x44112233u); // read back as 0xAARRGGBB
    EXPECT_GE(Background_Data(copy)->GetTextureId(), 0);
    EXPECT_EQ(Background_Width(copy), 8000);
}

TEST_F(BackgroundPages, ReadBackTakesAFactorOfAtLeastOneAndSkipsEmptySources) {
    struct Case {
        packer::TexturePageEntryRecord entry;
        bool read;
        int32_t width, height;
    } cases[] = {
        {{0, 0, 40, 20, 0, 0, 20, 10, 40, 20, 0}, true, 40, 20},  // target below the source
        {{0, 0, 0, 20, 0, 0, 40, 20, 40, 20, 0}, false, 0, 0},    // no source width
        {{0, 0, 40, 20, 6, 4, 80, 40, 100, 60, 0}, true, 50, 30}, // trimmed and halved
    };
    // The factor is target over source. In the first case 20 / 40 would be a half and is held at
    // 1, so the bitmap stays 40 by 20. In the last, 80 / 40 = 2 and the full 100 by 60 becomes 50
    // by 30. A source width of 0 has no factor, so nothing is read.
    for (const Case& c : cases) {
        ASSERT_TRUE(LoadPage(c.entry)) << consoles.error.text;
        CBackground* background = Background_Data(0);
        EXPECT_EQ(background->BitmapFromTexture(), c.read) << c.entry.width;
        if (!c.read) continue;
        ASSERT_NE(background->GetBitmap(), nullptr);
        EXPECT_EQ(background->GetBitmap()->GetWidth(), c.width);
        EXPECT_EQ(background->GetBitmap()->GetHeight(), c.height);
        FreeGameData();
    }
}

} // namespace
