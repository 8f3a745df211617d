// The texture table over native textures, and the textured quads written into the batch.
#include "tests/support/ImageFiles.h"
#include "tests/support/RendererFixture.h"

#include "Graphics/Graphics_Draw.h"
#include "Graphics_API/Graphics_Batch.h"
#include "Graphics_API/TexturesM.h"
#include "Platform/MemoryManager.h"
#include "Platform/PNG_Decode.h"
#include "Base/Runner_Package.h"
#include "Sprite/Sprite_Class.h"
#include "Platform/TBitmap.h"
#include "host/gpu/Gpu.h"
#include "tools/packer/Png.h"

#include <cmath>
#include <cstring>

namespace gpu = host::gpu;

namespace {

class TextureTableTest : public RendererTest {
  protected:
    void TearDown() override {
        TexturesCreateOnDemand = false;
        RendererTest::TearDown();
    }
    int32_t MakeTexture(int32_t width, int32_t height) {
        std::vector<uint8_t> pixels(size_t(width) * size_t(height) * 4, 0xFF);
        return Texture_CreateFromPixels(pixels.data(), width, height);
    }
    std::vector<uint32_t> ReadPixelsOf(CNativeTexture* record) {
        uint8_t* block = NativeTexture_ReadPixels(record, 0, 0, record->width, record->height);
        std::vector<uint32_t> pixels(size_t(record->width) * size_t(record->height));
        if (block) memcpy(pixels.data(), block, pixels.size() * 4);
        MemoryManager_Free(block);
        return pixels;
    }
    // The six vertices of the last quad drawn.
    std::vector<VertexTextured> LastQuad() {
        GraphicsFlush();
        const host::gpu::RecordedDraw& draw = device->Draws().back();
        std::vector<VertexTextured> vertices(draw.vertices.size() / sizeof(VertexTextured));
        memcpy(vertices.data(), draw.vertices.data(), vertices.size() * sizeof(VertexTextured));
        return {vertices.end() - 6, vertices.end()};
    }
};

TEST_F(TextureTableTest, FreedIdsAreTakenFirstThenTheTableGrows) {
    std::vector<int32_t> ids;
    while (Texture_Count() < 5)
        ids.push_back(MakeTexture(2, 2));
    Texture_FreeSlot(3);
    EXPECT_EQ(MakeTexture(2, 2), 3);
    EXPECT_EQ(MakeTexture(2, 2), 5);
}

TEST_F(TextureTableTest, EagerTexturesAreRoundedAndLazyOnesKeepTheirSize) {
    CNativeTexture* eager = NativeTexture_CreateD3D(100, 60, 0, 0, TEXTURE_FORMAT_A8R8G8B8);
    ASSERT_NE(eager, nullptr);
    EXPECT_EQ(eager->width, 128);
    EXPECT_EQ(eager->height, 64);
    EXPECT_EQ(Calls("CreateTexture").back(), "CreateTexture(128,64,1,0x0,21,1)");
    NativeTexture_Free(eager);
    TexturesCreateOnDemand = true;
    CNativeTexture* lazy = NativeTexture_CreateD3D(100, 60, 0, 0, TEXTURE_FORMAT_A8R8G8B8);
    EXPECT_EQ(lazy->width, 100);
    EXPECT_EQ(lazy->texture, nullptr);
    NativeTexture_SetStage(0, lazy);
    EXPECT_NE(lazy->texture, nullptr);
    NativeTexture_Free(lazy);
    const int32_t id = MakeTexture(100, 2);
    TexturesCreateOnDemand = false;
    const int32_t rounded = MakeTexture(100, 2);
    EXPECT_FLOAT_EQ(Texture_GetUMax(id), 1.0f);
    EXPECT_FLOAT_EQ(Texture_GetUMax(rounded), 0.78125f);
}

TEST_F(TextureTableTest, RawPagesAreCheckedAndConvertedWhereTheyLie) {
    std::vector<uint8_t> raw = {'R', 'A', 'W', ' ', 2, 0, 0, 0, 1, 0, 0, 0,
                                0,   0,   0,   0,   1, 2, 3, 4, 5, 6, 7, 8};
    EXPECT_GE(Texture_CreateFromPNG(raw.data(), uint32_t(raw.size()), 0, false), 0);
    EXPECT_EQ(std::vector<uint8_t>(raw.begin() + 16, raw.end()),
              (std::vector<uint8_t>{3, 2, 1, 4, 7, 6, 5, 8}));
    std::vector<uint8_t> kindTwo = raw;
    kindTwo[12] = 2;
    EXPECT_EQ(Texture_CreateFromPNG(kindTwo.data(), uint32_t(kindTwo.size()), 0, false), -1);
    std::vector<uint8_t> tooFew = raw;
    tooFew[4] = 3; // three pixels claimed, two given
    EXPECT_EQ(Texture_CreateFromPNG(tooFew.data(), uint32_t(tooFew.size()), 0, false), -1);
    EXPECT_EQ(tooFew[16], 3); // refused bytes stay as they were
}

// A package of a TXTR chunk alone (two-word records) holding the PNGs; the chunk's data at byte 8.
std::vector<uint8_t> TexturePagesPackage(const std::vector<std::vector<uint8_t>>& pngs) {
    std::vector<uint8_t> file(8 + 4 + 12 * pngs.size());
    auto put = [&file](size_t at, uint32_t value) { memcpy(&file[at], &value, 4); };
    put(8, uint32_t(pngs.size()));
    for (size_t page = 0; page < pngs.size(); ++page) {
        const size_t record = 12 + 4 * pngs.size() + 8 * page;
        put(12 + 4 * page, uint32_t(record));
        put(record + 4, uint32_t(file.size()));
        file.insert(file.end(), pngs[page].begin(), pngs[page].end());
    }
    return file;
}

// Package pages wait for their first use (a draw or a read) without pixels anywhere, then hold on the
// device what the one-at-a-time decoder gives, at the rounded size with zero around the image.
TEST_F(TextureTableTest, PackagePagesWaitForTheirFirstUseThenHoldThePixelsOfTheOneAtATimeDecoder) {
    std::vector<std::vector<uint8_t>> pngs;
    for (uint32_t page = 0; page < 6; ++page) {
        const uint32_t width = 20 + 37 * page, height = 9 + 23 * page;
        std::vector<uint8_t> rgba(size_t(width) * height * 4);
        for (size_t i = 0; i < rgba.size(); ++i)
            rgba[i] = uint8_t((i * (page + 3)) ^ (i >> 9));
        pngs.push_back(packer::EncodePng(width, height, rgba));
    }
    std::vector<uint8_t> file = TexturePagesPackage(pngs);
    const PackageChunk chunk(file.data(), uint32_t(file.size()), 8, uint32_t(4 + 12 * pngs.size()),
                             Package_Tag("TXTR"));
    ASSERT_TRUE(TXTR_Load(chunk, nullptr));
    ASSERT_EQ(PackageTextureIds.size(), pngs.size());
    for (size_t page = 0; page < pngs.size(); ++page) {
        int32_t width = 0, height = 0;
        const uint8_t* decoded =
            PNG_Decode(pngs[page].data(), uint32_t(pngs[page].size()), &width, &height, false);
        ASSERT_NE(decoded, nullptr);
        CNativeTexture* record = Texture_GetTexture(PackageTextureIds[page]);
        ASSERT_NE(record, nullptr);
        std::vector<uint8_t> expected(size_t(record->width) * size_t(record->height) * 4, 0);
        for (int32_t row = 0; row < height; ++row)
            memcpy(&expected[size_t(row) * size_t(record->width) * 4],
                   decoded + size_t(row) * size_t(width) * 4, size_t(width) * 4);
        PNG_FreeDecoded();
        EXPECT_EQ(record->shadowPixels, nullptr) << page;
        EXPECT_EQ(record->texture, nullptr) << page;
        if (page % 2) NativeTexture_SetStage(0, record);
        std::vector<uint32_t> device = ReadPixelsOf(record);
        EXPECT_NE(record->texture, nullptr) << page;
        // Once on the device, the pixels are kept there only.
        EXPECT_EQ(record->shadowPixels, nullptr) << page;
        EXPECT_EQ(memcmp(device.data(), expected.data(), expected.size()), 0) << page;
    }
    Texture_Shutdown();
}

// A page whose image data was changed with its checksum rewritten passes the check at load; its first
// draw says what the decoder found and gives the page up, so later draws neither decode it again nor
// print again.
TEST_F(TextureTableTest, APageThatFailsItsFirstDecodeIsGivenUp) {
    std::vector<uint8_t> rgba(40 * 30 * 4);
    for (size_t i = 0; i < rgba.size(); ++i)
        rgba[i] = uint8_t(i * 2654435761u >> 11);
    const std::vector<uint8_t> whole = packer::EncodePng(40, 30, rgba);
    std::vector<uint8_t> data = PngImageData(whole);
    for (size_t i = 2; i < data.size(); i += 7)
        data[i] ^= 0xA5;
    const std::vector<uint8_t> png = PngWithImageData(whole, data);
    std::vector<uint8_t> file = TexturePagesPackage({png});
    const PackageChunk txtr(file.data(), uint32_t(file.size()), 8, 16, Package_Tag("TXTR"));
    ASSERT_TRUE(TXTR_Load(txtr, nullptr));
    CNativeTexture* record = Texture_GetTexture(PackageTextureIds.at(0));
    ASSERT_NE(record, nullptr);
    NativeTexture_SetStage(0, record);
    EXPECT_EQ(record->texture, nullptr);
    EXPECT_NE(consoles.debug.text.find("ReadPNG :: a PNG error occured\n"), std::string::npos)
        << consoles.debug.text;
    const std::string said = consoles.debug.text + consoles.error.text;
    NativeTexture_SetStage(0, record);
    EXPECT_EQ(consoles.debug.text + consoles.error.text, said);
    Texture_Shutdown();
}

// As a room ends the pages only one room has drawn go back to the package; a page several rooms draw, one
// written after it was made and one on a shader's own stage keep their textures, and a page given back
// is made again with the same pixels.
TEST_F(TextureTableTest, RoomEndsGiveBackThePagesNoOtherRoomDrawsAndTheyComeBackAsTheyWere) {
    std::vector<std::vector<uint8_t>> pngs;
    for (uint32_t page = 0; page < 4; ++page) {
        std::vector<uint8_t> rgba(16 * 16 * 4);
        for (size_t i = 0; i < rgba.size(); ++i)
            rgba[i] = uint8_t(i * (page + 5) ^ (i >> 3));
        pngs.push_back(packer::EncodePng(16, 16, rgba));
    }
    std::vector<uint8_t> file = TexturePagesPackage(pngs);
    const PackageChunk chunk(file.data(), uint32_t(file.size()), 8, uint32_t(4 + 12 * pngs.size()),
                             Package_Tag("TXTR"));
    ASSERT_TRUE(TXTR_Load(chunk, nullptr));
    CNativeTexture* pages[4];
    for (size_t page = 0; page < 4; ++page)
        ASSERT_NE(pages[page] = Texture_GetTexture(PackageTextureIds.at(page)), nullptr);
    auto made = [&] {
        std::string which;
        for (CNativeTexture* page : pages)
            which += page->texture ? '1' : '0';
        return which;
    };
    NativeTexture_SetRoom(0);
    NativeTexture_SetStage(0, pages[0]);
    NativeTexture_SetStage(0, pages[1]);
    const std::vector<uint32_t> first = ReadPixelsOf(pages[0]);
    NativeTexture_DropRoomPages();
    EXPECT_EQ(made(), "0000") << "pages only the first room drew";

    NativeTexture_SetRoom(1);
    NativeTexture_SetStage(0, pages[1]);
    NativeTexture_SetStage(0, pages[2]);
    const std::vector<uint8_t> written(4 * 4 * 4, 0x33);
    NativeTexture_WritePixels(pages[2], 0, 0, 4, 4, written.data());
    NativeTexture_DropRoomPages();
    EXPECT_EQ(made(), "0110") << "a page of both rooms, and one written after it was made";

    NativeTexture_SetRoom(0);
    NativeTexture_SetStage(0, pages[0]);
    EXPECT_EQ(ReadPixelsOf(pages[0]), first);
    // A shader's second texture, which it may sample again without setting it.
    NativeTexture_SetStage(1, pages[3]);
    NativeTexture_DropRoomPages();
    EXPECT_EQ(made(), "0111") << "the page of both rooms stays though this visit did not draw it";
    NativeTexture_SetStage(1, nullptr);
    NativeTexture_SetRoom(-1);
    Texture_Shutdown();
}

TEST_F(TextureTableTest, PageEntriesDrawTheirTrimmedAreaAndTurnOnlyPastTheThreshold) {
    const int32_t id = MakeTexture(64, 64);
    TexturePageEntry entry{8, 8, 16, 16, 2, 3, 16, 16, 20, 20, int16_t(id)};
    ASSERT_TRUE(Texture_DrawTPE(&entry, 100, 200));
    std::vector<VertexTextured> quad = LastQuad();
    EXPECT_FLOAT_EQ(quad[0].x, 102);
    EXPECT_FLOAT_EQ(quad[0].y, 203);
    EXPECT_FLOAT_EQ(quad[2].x, 118);
    EXPECT_FLOAT_EQ(quad[0].u, 8.0f / 64.0f);
    EXPECT_FLOAT_EQ(quad[2].v, 24.0f / 64.0f);
    ASSERT_TRUE(Texture_DrawExtTPE(&entry, 0, 0, 0, 0, 1, 1, 0.0005f, 0xFFFFFF, 1));
    quad = LastQuad();
    EXPECT_FLOAT_EQ(quad[0].y, quad[1].y); // top edge level
    ASSERT_TRUE(Texture_DrawExtTPE(&entry, 0, 0, 0, 0, 1, 1, 0.002f, 0xFFFFFF, 1));
    quad = LastQuad();
    EXPECT_NE(quad[0].y, quad[1].y);
    EXPECT_EQ(quad[0].colour, 0xFFFFFFFFu);
}

TEST_F(TextureTableTest, AnEmptyTargetSizeIsDrawnAndKeptAsOne) {
    const int32_t id = MakeTexture(16, 16);
    TexturePageEntry entry{0, 0, 4, 4, 0, 0, 0, 4, 4, 4, int16_t(id)};
    ASSERT_TRUE(Texture_DrawExtTPE(&entry, 0, 0, 10, 10, 1, 1, 0, 0x0000FF, 0.5f));
    EXPECT_EQ(entry.cropWidth, 1);
    const std::vector<VertexTextured> quad = LastQuad();
    EXPECT_FLOAT_EQ(quad[1].x - quad[0].x, 1.0f);
    EXPECT_EQ(quad[0].colour, 0x7FFF0000u);
    TexturePageEntry missing{0, 0, 4, 4, 0, 0, 4, 4, 4, 4, 999};
    EXPECT_FALSE(Texture_DrawTPE(&missing, 0, 0));
}

TEST_F(TextureTableTest, PartsOfAFrameAreClippedToTheTrimmedArea) {
    const int32_t id = MakeTexture(64, 64);
    // The trimmed area is 16 x 16 at (4, 4) of a 24 x 24 frame, taken from (0, 0) of the page.
    const TexturePageEntry entry{0, 0, 16, 16, 4, 4, 16, 16, 24, 24, int16_t(id)};
    ASSERT_TRUE(Texture_DrawPartTPE(&entry, 0, 0, 10, 10, 100, 100, 1, 1, 0, 0xFFFFFF, 1));
    std::vector<VertexTextured> quad = LastQuad();
    EXPECT_FLOAT_EQ(quad[0].x, 104); // moved by the part that was cut
    EXPECT_FLOAT_EQ(quad[1].x - quad[0].x, 6);
    EXPECT_FLOAT_EQ(quad[0].u, 0);
    EXPECT_FLOAT_EQ(quad[1].u, 6.0f / 64.0f);
    const size_t draws = device->Draws().size();
    EXPECT_TRUE(Texture_DrawPartTPE(&entry, 0, 0, 3, 3, 0, 0, 1, 1, 0, 0xFFFFFF, 1)); // wholly outside
    GraphicsFlush();
    EXPECT_EQ(device->Draws().size(), draws);
}

TEST_F(TextureTableTest, TilesSmallerThanATexelDrawNothing) {
    const int32_t id = MakeTexture(2, 2);
    EXPECT_FALSE(Texture_DrawTiled(id, 0, 0, 0, 0, 0.4f, 1, true, true, 0, 0, 100, 100, 0xFFFFFF, 1));
    ASSERT_TRUE(Texture_DrawTiled(id, 0, 0, 3, 0, 1, 1, true, false, 0, 0, 10, 2, 0xFFFFFF, 1));
    GraphicsFlush();
    EXPECT_EQ(Count("DrawPrimitive(6,"), 6u); // columns from -1 to 9, one row
}

TEST_F(TextureTableTest, GlyphTexturesAreWhiteWithTheImagesAlpha) {
    const uint8_t alpha[4] = {0, 64, 128, 255};
    const int32_t id = Texture_CreateFromAlpha8(2, 2, alpha);
    ASSERT_GE(id, 0);
    const TextureSlot* slot = Texture_GetSlot(id);
    EXPECT_EQ(slot->width, 2);
    EXPECT_EQ(ReadPixelsOf(slot->texture)[1], 0x40FFFFFFu);
}

// A filled texture costs nothing on the device until it is first used; then it holds its pixel over its
// size and zero around it, and when made on demand it is filled again after a flush.
TEST_F(TextureTableTest, FilledTexturesAreMadeAtTheirFirstUse) {
    for (const bool onDemand : {false, true}) {
        TexturesCreateOnDemand = onDemand;
        CNativeTexture* record = NativeTexture_CreateFilled(100, 60, 0x00FFFFFF, nullptr);
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->width, onDemand ? 100 : 128);
        EXPECT_EQ(record->texture, nullptr);
        EXPECT_EQ(record->shadowPixels, nullptr);
        for (int use = 0; use < (onDemand ? 2 : 1); ++use) {
            if (use) NativeTexture_Flush(record);
            const std::vector<uint32_t> pixels = ReadPixelsOf(record);
            ASSERT_NE(record->texture, nullptr);
            size_t wrong = 0;
            for (int32_t y = 0; y < record->height; ++y)
                for (int32_t x = 0; x < record->width; ++x)
                    wrong += pixels[size_t(y) * size_t(record->width) + size_t(x)] !=
                             (x < 100 && y < 60 ? 0x00FFFFFFu : 0u);
            EXPECT_EQ(wrong, 0u) << onDemand << use;
        }
        NativeTexture_Free(record);
    }
}

TEST_F(TextureTableTest, PixelTransfersClipToTheTexture) {
    CNativeTexture* source = NativeTexture_CreateD3D(16, 16, 0, 0, TEXTURE_FORMAT_A8R8G8B8);
    CNativeTexture* target = NativeTexture_CreateD3D(16, 16, 0, NATIVE_TEXTURE_CREATE_TARGET, 6);
    ASSERT_TRUE(source && target);
    std::vector<uint8_t> block(16 * 16 * 4, 0x55);
    NativeTexture_WritePixels(source, 0, 0, 16, 16, block.data());
    uint8_t* read = NativeTexture_ReadPixels(source, 10, 0, 10, 1);
    ASSERT_NE(read, nullptr);
    // Six pixels lie on the texture, the four past its edge stay 0.
    EXPECT_EQ(read[5 * 4], 0x55);
    EXPECT_EQ(read[6 * 4], 0);
    MemoryManager_Free(read);
    device->ClearLog();
    NativeTexture_CopyRect(target, 0, 0, target, -5, 0, 10, 10);
    EXPECT_EQ(Count("StretchRect"), 1u);
    EXPECT_TRUE(target->flags & NATIVE_TEXTURE_RESOLVE);
    NativeTexture_Free(source);
    NativeTexture_Free(target);
}

// A sprite built a frame at a time, as sprite_add_from_surface builds it: each frame is uploaded once, and
// the frames before keep their textures and pixels.
TEST_F(TextureTableTest, AFrameAddedToASpriteMakesOnlyItsOwnTexture) {
    CSprite sprite;
    for (uint32_t frame = 0; frame < 3; ++frame) {
        const std::vector<uint32_t> pixels(4 * 4, 0xFF000010u + frame);
        std::unique_ptr<IBitmapLoader> loader(
            BitmapLoader_Create(reinterpret_cast<const uint8_t*>(pixels.data()), 4, 4));
        std::unique_ptr<IBitmap> image(loader->GetFrame(0));
        const std::vector<int32_t> before = sprite.textures;
        device->ClearLog();
        sprite.AddFrameFromImage(image.get(), false, false, true);
        EXPECT_EQ(Count("CreateTexture"), 1u) << frame;
        ASSERT_EQ(sprite.textures.size(), frame + 1);
        EXPECT_EQ(std::vector<int32_t>(sprite.textures.begin(), sprite.textures.end() - 1), before);
    }
    for (uint32_t frame = 0; frame < 3; ++frame) {
        ASSERT_GE(sprite.textures[frame], 0);
        EXPECT_EQ(ReadPixelsOf(Texture_GetTexture(sprite.textures[frame]))[0], 0xFF000010u + frame) << frame;
    }
}

} // namespace
