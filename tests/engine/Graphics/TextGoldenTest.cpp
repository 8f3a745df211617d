// Text on a real GL device without a window, compared with a stored image: a font file in every
// alignment, a wrapped paragraph and a line of a sprite font.
#include "Font/Font_Class.h"
#include "Font/Font_Main.h"
#include "Graphics/Graphics_Draw.h"
#include "Graphics/Graphics_Support.h"
#include "Graphics/Graphics_Text.h"
#include "Graphics_API/Graphics_DisplayM.h"
#include "Base/LoadSave.h"
#include "host/gpu/Gpu.h"
#include "tests/support/FontFixture.h"
#include "tests/support/GoldenImage.h"
#include "tests/support/ScreenImage.h"
#include "tools/packer/Png.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

constexpr int32_t kWidth = 640, kHeight = 480;

// The font page of the font fixture with each sprite frame drawn as a letter-like shape: a frame of
// the trimmed area with i + 1 bars across it, so frames tell apart.
std::vector<uint8_t> PatternedPage() {
    std::vector<uint8_t> rgba(512 * 512 * 4, 0);
    auto set = [&](int x, int y) {
        uint8_t* pixel = &rgba[size_t(y * 512 + x) * 4];
        pixel[0] = pixel[1] = pixel[2] = pixel[3] = 0xFF;
    };
    for (int i = 0; i < 5; ++i) {
        const int left = 300 + 20 * i, width = 10 + i;
        for (int y = 0; y < 24; ++y)
            for (int x = 0; x < width; ++x) {
                const bool edge = x == 0 || x == width - 1 || y == 0 || y == 23;
                const bool bar = y % (24 / (i + 2)) == 0;
                if (edge || bar) set(left + x, y);
            }
    }
    return packer::EncodePng(512, 512, rgba);
}

class TextGolden : public PackageTest {
  protected:
    void SetUp() override {
        PackageTest::SetUp();
        Display_SetSystem(host::gpu::CreateSystem(host::gpu::Backend::Surfaceless));
        ASSERT_TRUE(Display_Init(kWidth, kHeight, 0));
        packer::PackageContents contents = FontPackageContents({});
        contents.textures.back().png = PatternedPage();
        ASSERT_TRUE(LoadPackageBytes(WritePackageOf(contents)).secondPass) << consoles.error.text;
        LoadSave_SetGameDirectory("/usr/share/fonts/truetype/dejavu");
        FontAddAntialias = true;
        FontDynamicTextureSize = 1024;
        Text_ResetDrawState();
    }
    void TearDown() override {
        Text_Shutdown();
        LoadSave_SetGameDirectory("");
        PackageTest::TearDown();
        Display_Shutdown();
    }
    Image ReadBackBuffer() { return ReadScreenImage(kWidth, kHeight); }
};

TEST_F(TextGolden, AlignmentsParagraphAndSpriteFontMatchTheStoredImage) {
    const int32_t bold = Font_Add("DejaVuSans-Bold.ttf", 24, false, false, 32, 128);
    const int32_t letters = Font_AddSprite(0, 65, true, 2);
    ASSERT_GT(Font_Data(bold)->GlyphCount(), 90) << consoles.debug.text; // the face was found
    ASSERT_TRUE(Start_Frame());
    Graphics_SetViewport(0, 0, kWidth, kHeight);
    Graphics_SetViewRect(0, 0, kWidth, kHeight, 0);
    Graphics_Clear(0xFF302010, 1.0f, 0, 7);

    // Columns at x 110, 320 and 530 aligned left, centre and right; rows at y 20, 120 and 220 aligned
    // top, middle and bottom.
    Text_SetFont(bold);
    Draw_SetColour(0xFFFFFF);
    for (int32_t v = 0; v < 3; ++v)
        for (int32_t h = 0; h < 3; ++h) {
            Text_SetHAlign(h);
            Text_SetVAlign(v);
            Text_Draw(110.0f + 210.0f * float(h), 20.0f + 100.0f * float(v), "Ag#j", 26, -1);
        }
    Text_SetHAlign(0);
    Text_SetVAlign(0);
    Draw_SetColour(0x80FFFF);
    Text_Draw(10, 240, "A wrapped paragraph breaks between words to stay inside its width.", -1, 330);

    Text_SetFont(letters);
    const uint32_t colours[4] = {0x0000FF, 0xFF0000, 0xFF0000, 0x0000FF};
    Text_DrawColour(400, 260, "ABC#EDCBA", -1, -1, colours, 1.0f);
    Draw_SetColour(0xFFFFFF);
    Text_DrawTransformed(250, 450, "AB CDE EDC BA", -1, -1, 1.5f, 0.5f, 10.0f);
    ASSERT_TRUE(End_Frame(false));

    EXPECT_TRUE(MatchesGolden(VEL_TEST_DATA_DIR "/golden/text_layout.png", ReadBackBuffer(), 2, 40));
}

} // namespace
