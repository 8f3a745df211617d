// The heroine as drawn: only the eight colours of her form's palette, facing left the mirror image of
// facing right about her x, and drawn the same once her lost surface is made again.
#include "Support/Support_TestSwitches.h"
#include "tests/support/GameSession.h"
#include "tests/support/GoldenImage.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <set>

namespace {

constexpr int heroine_x = 480, heroine_y = 448;

class BrisellaDrawing : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(game.Ready());
        ASSERT_TRUE(game.GoToRoom("rm_test_flat"));
        ++frames;
    }
    Image NextFrame() {
        ++frames;
        TestSwitches.captureFolder = folder.Path();
        TestSwitches.captureFrames = {frames};
        Image frame;
        EXPECT_TRUE(game.Step());
        TestSwitches.captureFolder.clear();
        TestSwitches.captureFrames.clear();
        EXPECT_TRUE(ReadPng(folder / ("frame_" + std::to_string(frames) + ".png"), frame));
        return frame;
    }
    static uint32_t Rgb(const Image& image, int x, int y) {
        const uint8_t* p = &image.bgra[(size_t(y) * image.width + size_t(x)) * 4];
        return uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
    }

    GameSession game{{}, GameSession::Package::TestVariant};
    TempFolder folder;
    int64_t frames = 1; // the frames run so far
};

TEST_F(BrisellaDrawing, OnlyThePaletteColoursAndFacingLeftIsTheMirrorImage) {
    const Image empty = NextFrame();
    const double id = game.Call("instance_create", heroine_x, heroine_y, game_assets::obj_brisella).Real();
    CInstance* heroine = Command_FindInstance(nullptr, nullptr, int32_t(id), 0);
    const Image right = NextFrame();
    vel::Self(heroine, slot::looking_right) = 0;
    const Image left = NextFrame();
    ASSERT_GE(int(right.width), heroine_x + 48);
    ASSERT_GE(int(right.height), heroine_y);

    const std::set<uint32_t> palette = {0x000000, 0xE05000, 0xFFA000, 0x787878,
                                        0xFFD8A0, 0x48A810, 0xE8D020, 0xFFFFFF};
    int drawn = 0;
    for (int y = heroine_y - 80; y < heroine_y; ++y)
        for (int x = heroine_x - 48; x < heroine_x + 48; ++x) {
            const uint32_t pixel = Rgb(right, x, y);
            if (pixel == Rgb(empty, x, y)) continue;
            ++drawn;
            EXPECT_TRUE(palette.count(pixel)) << std::hex << pixel << std::dec << " at " << x << "," << y;
            EXPECT_EQ(Rgb(left, 2 * heroine_x - 1 - x, y), pixel) << "mirror of " << x << "," << y;
        }
    EXPECT_GT(drawn, 100);

    // A surface the display lost is made again for the next picture, which is the same.
    game.Call("surface_free", vel::Global(global::brisella_surface));
    const Image again = NextFrame();
    EXPECT_EQ(game.Call("surface_get_width", vel::Global(global::brisella_surface)).Real(), 96);
    int same = 0;
    for (int y = heroine_y - 80; y < heroine_y; ++y)
        for (int x = heroine_x - 48; x < heroine_x + 48; ++x)
            same += Rgb(again, x, y) == Rgb(left, x, y);
    EXPECT_EQ(same, 96 * 80);
}

} // namespace
