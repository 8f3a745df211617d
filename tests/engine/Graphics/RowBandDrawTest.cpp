// Pictures drawn 1:1 in white leave out their wholly transparent rows: on a real GL device the pixels equal
// those of the same picture drawn whole, and a draw that is scaled or coloured is drawn whole as before.
#include "Background/Background_Class.h"
#include "Background/Background_Main.h"
#include "Graphics/Graphics_RowBands.h"
#include "Graphics/Graphics_Support.h"
#include "Graphics_API/Graphics_DisplayM.h"
#include "host/gpu/Gpu.h"
#include "tests/support/FontFixture.h"
#include "tests/support/GoldenImage.h"
#include "tests/support/ScreenImage.h"
#include "tools/packer/ObjectRecords.h"
#include "tools/packer/Png.h"

#include <functional>
#include <tuple>

namespace {

constexpr int32_t kSide = 128;
constexpr int32_t kPicture = 64;

// A 64 x 64 picture: transparent rows, rows of transparent and opaque texels, opaque rows, transparent
// rows across the middle (where a page decoded in bands of 32 rows is split), opaque rows, rows all half
// transparent, transparent rows again.
std::vector<uint8_t> PicturePixels() {
    std::vector<uint8_t> rgba(size_t(kPicture) * kPicture * 4);
    for (int y = 0; y < kPicture; ++y)
        for (int x = 0; x < kPicture; ++x) {
            uint8_t* p = &rgba[(size_t(y) * kPicture + size_t(x)) * 4];
            p[0] = uint8_t(x * 4), p[1] = uint8_t(y * 4), p[2] = uint8_t(255 - x * 3);
            p[3] = y < 12 || y >= 58 || (y >= 30 && y < 36) ? 0
                   : y < 24                                 ? (x % 5 == 0 ? 0 : 255)
                   : y < 44                                 ? 255
                                                            : 128;
        }
    return rgba;
}

packer::PackageContents PictureContents() {
    packer::PackageContents contents = packer::SampleContents();
    contents.textures.push_back({0, 0, packer::EncodePng(kPicture, kPicture, PicturePixels())});
    packer::BackgroundRecord background;
    background.name = "bg_bands";
    background.entry = int(contents.texturePageEntries.size());
    contents.texturePageEntries.push_back({0, 0, kPicture, kPicture, 0, 0, kPicture, kPicture, kPicture,
                                           kPicture, int16_t(contents.textures.size() - 1)});
    contents.backgrounds = {background};
    return contents;
}

class RowBandDraw : public ::testing::Test {
  protected:
    void SetUp() override {
        CommandLine_ResetAll();
        Display_SetSystem(host::gpu::CreateSystem(host::gpu::Backend::Surfaceless));
        ASSERT_TRUE(Display_Init(kSide, kSide, 0));
        ASSERT_TRUE(LoadPackageBytes(WritePackageOf(PictureContents())).secondPass) << consoles.error.text;
    }
    void TearDown() override {
        FreeGameData();
        Display_Shutdown();
        CommandLine_ResetAll();
    }
    // The frame the drawing makes over a coloured screen.
    Image Frame(const std::function<void(CBackground&)>& draw) {
        if (!Start_Frame()) return {};
        Graphics_SetViewport(0, 0, kSide, kSide);
        Graphics_SetupView2D(0, 0, kSide, kSide, 0);
        Graphics_SetViewRect(0, 0, kSide, kSide, 0);
        Graphics_Clear(0xFF305070, 1.0f, 0, 7);
        draw(*Background_Data(0));
        if (!End_Frame(false)) return {};
        return ReadScreenImage(kSide, kSide);
    }

    ConsoleCapture consoles;
};

TEST_F(RowBandDraw, PicturesDrawnInBandsOrWholeGiveTheSamePixels) {
    constexpr uint32_t kWhite = 0xFFFFFF;
    // Tiles from the view's edge aligned with x, one spare at each end: x - tile + k * tile.
    auto wholeTiles = [](CBackground& picture, float x, float y, float scale, uint32_t colour, int count) {
        for (int k = 0; k < count; ++k)
            picture.DrawExt(x - kPicture * scale + float(k) * kPicture * scale, y, scale, scale, 0, colour,
                            1);
    };
    struct Case {
        const char* name;
        std::function<void(CBackground&)> drawn, whole;
    };
    const Case cases[] = {
        {"one picture", [](CBackground& p) { p.Draw(10, 20); },
         [](CBackground& p) { p.DrawExt(10, 20, 1, 1, 0, kWhite, 1); }},
        {"a picture partly off the screen", [](CBackground& p) { p.Draw(-7, 90); },
         [](CBackground& p) { p.DrawExt(-7, 90, 1, 1, 0, kWhite, 1); }},
        {"tiled across",
         [](CBackground& p) { p.DrawTiled(5, 30, 1, 1, true, false, 0, 0, kSide, kSide, kWhite, 1); },
         [&](CBackground& p) { wholeTiles(p, 5, 30, 1, kWhite, 4); }},
        {"tiled and coloured",
         [](CBackground& p) { p.DrawTiled(5, 30, 1, 1, true, false, 0, 0, kSide, kSide, 0x80FF80, 1); },
         [&](CBackground& p) { wholeTiles(p, 5, 30, 1, 0x80FF80, 4); }},
        {"tiled at scale 2",
         [](CBackground& p) { p.DrawTiled(5, 0, 2, 2, true, false, 0, 0, kSide, kSide, kWhite, 1); },
         [&](CBackground& p) { wholeTiles(p, 5, 0, 2, kWhite, 3); }},
    };
    // The page is made, and its rows read, at the picture's first draw.
    ASSERT_FALSE(Frame([](CBackground& p) { p.Draw(0, 0); }).bgra.empty());
    const std::vector<RowBand>* bands = RowBands_Of(Background_Data(0)->GetPageEntry());
    ASSERT_NE(bands, nullptr);
    std::vector<std::tuple<int, int, bool>> found;
    for (const RowBand& band : *bands)
        found.emplace_back(band.top, band.bottom, band.transparent);
    EXPECT_EQ(found, (std::vector<std::tuple<int, int, bool>>{
                         {0, 12, true}, {12, 30, false}, {30, 36, true}, {36, 58, false}, {58, 64, true}}));
    for (const Case& test : cases) {
        const Image drawn = Frame(test.drawn);
        const Image whole = Frame(test.whole);
        ASSERT_FALSE(drawn.bgra.empty()) << test.name;
        EXPECT_TRUE(drawn.bgra == whole.bgra) << test.name;
    }
    EXPECT_EQ(consoles.debug.text.find("Error attempting"), std::string::npos) << consoles.debug.text;
}

} // namespace
