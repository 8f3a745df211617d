// The fixture skeleton at frames 0, 15 and 29 of "walk", drawn by the renderer on a real GL device.
#include "Animation/SkeletonAnimation_Class.h"
#include "Graphics/Graphics_Support.h"
#include "Graphics_API/Graphics_DisplayM.h"
#include "Graphics_API/Graphics_FunctionsM.h"
#include "Sprite/Sprite_Class.h"
#include "Sprite/Sprite_Main.h"
#include "host/gpu/Gpu.h"
#include "tests/support/FontFixture.h"
#include "tests/support/GoldenImage.h"
#include "tests/support/ScreenImage.h"
#include "tests/support/SkeletonFixture.h"

namespace {

// Display, viewport, view and read-back all share this size, so one view unit is one pixel and the
// coordinates checked below are plain pixel positions.
constexpr int32_t kSide = 64;

// Clears to opaque black first, so nothing of the previous frame stays in the image. The checks
// are EXPECT because ASSERT macros can't be used in a function that returns a value.
Image DrawWalkFrame(int32_t frame) {
    EXPECT_TRUE(Start_Frame());
    Graphics_SetViewport(0, 0, kSide, kSide);
    Graphics_SetupView2D(0, 0, kSide, kSide, 0);
    Graphics_SetViewRect(0, 0, kSide, kSide, 0);
    Graphics_Clear(0xFF000000, 1.0f, 0, 7);
    Sprite_Data(0)->skeleton->DrawWithAnimation("walk", nullptr, frame, 16, 48, 2, 2, 0, 0xFFFFFF, 1,
                                                nullptr);
    EXPECT_TRUE(End_Frame(false));
    return ReadScreenImage(kSide, kSide);
}

TEST(SkeletonGolden, TheWalkTurnsTheBodyUpwards) {
    ConsoleCapture consoles;
    CommandLine_ResetAll();
    // The system must be chosen before Display_Init, and the display must be up before the package
    // loads, since page images become textures.
    Display_SetSystem(host::gpu::CreateSystem(host::gpu::Backend::Surfaceless));
    ASSERT_TRUE(Display_Init(kSide, kSide, 0));
    ASSERT_TRUE(LoadPackageBytes(WritePackageOf(SkeletonFixtureContents(MakeSkeletonFixture()))).secondPass)
        << consoles.error.text;
    ASSERT_TRUE(Sprite_Data(0) && Sprite_Data(0)->skeleton) << consoles.debug.text;
    Image images[3];
    const int32_t frames[3] = {0, 15, 29};
    for (int i = 0; i < 3; ++i) {
        images[i] = DrawWalkFrame(frames[i]);
        ASSERT_EQ(images[i].width, uint32_t(kSide));
        const std::string golden =
            VEL_TEST_DATA_DIR "/golden/skeleton_walk_" + std::to_string(frames[i]) + ".png";
        EXPECT_TRUE(MatchesGolden(golden, images[i], 2, 16)) << frames[i];
    }
    // The region's top row (white) is above the body at frame 0 and, turned 87 degrees counter-clockwise
    // about (16, 48), on its left at frame 29.
    ExpectPixels(images[0],
                 {{32, 48, 0xE03030, "body"}, {32, 32, 0xFFFFFF, "top row"}, {8, 40, 0, "left of it"}});
    // Traced for the top row: (32, 32) lies 16 right of and 16 above the pivot (16, 48). Turned 87
    // degrees it lands about 15 left and 17 above, near (1, 31), so (2, 32) is white.
    ExpectPixels(images[2],
                 {{16, 30, 0xE03030, "body"}, {2, 32, 0xFFFFFF, "top row"}, {32, 48, 0, "where it was"}});
    // Game data goes first, while the display that its textures were made on still exists.
    FreeGameData();
    Display_Shutdown();
    CommandLine_ResetAll();
}

} // namespace
