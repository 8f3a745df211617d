// The surface and screen built-ins on the real GL device: pixels read back, PNG files written, copies and
// the errors of missing surfaces and bad sizes.
#include "tests/engine/Function/BuiltinCall.h"
#include "tests/support/DebugTags.h"
#include "tests/support/GoldenImage.h"
#include "tests/support/PackageFixture.h"
#include "tests/support/RuntimeErrorCapture.h"
#include "tests/support/SaveAreaTest.h"

#include "Function/Function_Graphics.h"
#include "Graphics/Graphics_Draw.h"
#include "Graphics/Graphics_Support.h"
#include "Graphics/Graphics_Surface.h"
#include "Graphics/Graphics_Window.h"
#include "Graphics_API/Graphics_Batch.h"
#include "Graphics_API/Graphics_DisplayM.h"
#include "Graphics_API/Graphics_FunctionsM.h"
#include "host/gpu/Gpu.h"

#include <filesystem>

namespace {

using vel::Value;

constexpr int32_t kWidth = 160, kHeight = 120;
// Colours hold red in the lowest byte and blue in the third, so 0x0000FF is red and 0xFF0000 is
// blue.
constexpr uint32_t kRed = 0x0000FF, kGreen = 0x00FF00, kBlue = 0xFF0000;

// Gives each test an open frame on a surfaceless device with a 160 by 120 window, the graphics
// built-ins registered and an empty error text. Much of the state is global to the process, so
// SetUp resets it explicitly and does not rely on the previous test.
class SurfaceBuiltins : public SaveAreaTest {
  protected:
    void SetUp() override {
        SaveAreaTest::SetUp();
        // The window size and drawing states a test before this one left in the same process.
        MainWindow = MainWindowState{};
        DisplayResetCountdown = 0;
        GPUState.SetDefaults();
        Display_SetSystem(host::gpu::CreateSystem(host::gpu::Backend::Surfaceless));
        ASSERT_TRUE(Display_Init(kWidth, kHeight, 0));
        ASSERT_TRUE(Start_Frame());
        // Targets a test before this one left set in the same process.
        while (Surface_ResetTarget()) {
        }
        Graphics_SetViewport(0, 0, kWidth, kHeight);
        Graphics_SetupView2D(0, 0, kWidth, kHeight, 0);
        Draw_SetAlpha(1.0f);
        BuiltinFunction_FreeAll();
        Function_Graphics_Init();
        // The old value is kept so that TearDown can restore it, as the flag is shared by the
        // whole process.
        headless = CommandLine.headless;
        CommandLine.headless = true;
        // Comes last so that anything reported during the setup is not mistaken for an error of
        // the test.
        ErrorLast.clear();
    }
    void TearDown() override {
        BuiltinFunction_FreeAll();
        CommandLine.headless = headless;
        // The frame is ended and the surfaces are released while the device still exists; the
        // display is shut down after that.
        End_Frame(false);
        Surface_ReleaseAll();
        Display_Shutdown();
        SaveAreaTest::TearDown();
    }
    // A new surface filled with one colour.
    int32_t FilledSurface(int32_t width, int32_t height, uint32_t colour) {
        const int32_t id = int32_t(CallBuiltin("surface_create", {width, height}).real);
        EXPECT_GE(id, 0);
        // Draw_Clear fills whatever target is current, so the surface is made the target just for
        // the clear and the previous target is back before returning.
        CallBuiltin("surface_set_target", {id});
        Draw_Clear(colour);
        CallBuiltin("surface_reset_target", {});
        return id;
    }
    // Requires a line break on both sides, so the text must be a complete line of the report; a
    // fragment of a longer message does not match.
    bool Reported(const char* text) const {
        return ErrorLast.find(std::string("\n") + text + "\n") != std::string::npos;
    }
    // Reads the file back from the save area, which shows that the built-ins put their PNG files
    // there.
    Image Saved(const char* name) {
        Image image;
        ReadPng(data.Path() + "/Brisella/" + name, image);
        return image;
    }
    bool SavedExists(const char* name) { return std::filesystem::exists(data.Path() + "/Brisella/" + name); }

    ConsoleCapture consoles;
    RuntimeErrorCapture errors;
    bool headless = false;
};

TEST_F(SurfaceBuiltins, PixelsReadBackInTheScriptsColourOrder) {
    const int32_t id = FilledSurface(8, 8, kGreen);
    EXPECT_EQ(CallBuiltin("surface_getpixel", {id, 3, 4}).real, 65280);
    // The ext form adds alpha in the top byte: 0xFF00FF00 is 4278255360, which would be negative
    // as a signed 32-bit number.
    EXPECT_EQ(CallBuiltin("surface_getpixel_ext", {id, 3, 4}).real, 4278255360.0); // opaque, unsigned
    // Outside the surface nothing is read.
    for (const auto& [x, y] : {std::pair{-1, 0}, {8, 0}, {0, 8}, {0, -3}})
        EXPECT_EQ(CallBuiltin("surface_getpixel", {id, x, y}).real, 0) << x << "," << y;
    // A missing surface also answers 0, like a position outside an existing one, but it leaves an
    // error that tells the two apart.
    EXPECT_EQ(CallBuiltin("surface_getpixel", {id + 1, 0, 0}).real, 0);
    EXPECT_TRUE(Reported("Trying to use non-existing surface."));

    // No surface is the target at this point, so the clear and the reads below work on the window.
    Draw_Clear(kRed);
    EXPECT_EQ(CallBuiltin("draw_getpixel", {5, 5}).real, 255);
    EXPECT_EQ(CallBuiltin("draw_getpixel_ext", {5, 5}).real, 0xFF0000FFu);
}

TEST_F(SurfaceBuiltins, ZeroSizedSurfacesAreFatalAndBadResizesAreReported) {
    CallBuiltin("surface_create", {0, 10});
    EXPECT_EQ(errors.Text(), "Can't create a surface with either a width or height of 0");
    EXPECT_EQ(CallBuiltin("surface_create_ext", {"name", 10, 10}).real, -1);
    EXPECT_TRUE(Reported("surface_create_ext() not supported"));

    // While this flag is set, Surface_Create hands out the application surface's id. It is lowered
    // right after the call so that later surfaces get ordinary ids.
    Surface_CreatingApplication = true;
    const int32_t application = Surface_Create(kWidth, kHeight, -1);
    Surface_CreatingApplication = false;
    ASSERT_EQ(application, ApplicationSurfaceId);
    ErrorLast.clear();
    CallBuiltin("surface_resize", {application, 8193, 600});
    EXPECT_TRUE(Reported("Invalid surface dimensions"));
    // Freeing the application surface from a script has no effect; it still exists afterwards.
    CallBuiltin("surface_free", {application});
    EXPECT_EQ(CallBuiltin("surface_exists", {application}).real, 1);

    ErrorLast.clear();
    // A missing surface gives an undefined result, not 0, whereas a successful resize returns 1.
    EXPECT_EQ(CallBuiltin("surface_resize", {application + 5, 10, 10}).Kind(), VALUE_UNDEFINED);
    EXPECT_TRUE(Reported("Surface does not exist"));
    const int32_t id = FilledSurface(4, 4, kBlue);
    EXPECT_EQ(CallBuiltin("surface_resize", {id, 20, 30}).real, 1);
    EXPECT_EQ(CallBuiltin("surface_get_width", {id}).real, 20);
    EXPECT_EQ(CallBuiltin("surface_get_height", {id}).real, 30);
}

TEST_F(SurfaceBuiltins, TheDebuggerIsToldOfSurfacesMadeResizedAndFreed) {
    const GameTagsSwitch tags;
    const int32_t id = int32_t(CallBuiltin("surface_create", {8, 4}).real);
    ASSERT_GE(id, 0);
    EXPECT_EQ(CallBuiltin("surface_resize", {id, 16, 12}).real, 1);
    CallBuiltin("surface_resize", {id + 50, 16, 12}); // no such surface: nothing resized, no tag
    CallBuiltin("surface_free", {id});
    const std::string made = "(id " + std::to_string(id) + ")";
    // The complete list is compared, so a tag from the failed resize would show up as an extra
    // entry, and the order of the three has to match too.
    EXPECT_EQ(TakeDebugTags(), (DebugTagList{{DEBUG_TAG_SURFACE, "Create 8x4 surface " + made},
                                             {DEBUG_TAG_SURFACE, "Resize surface to 16x12 " + made},
                                             {DEBUG_TAG_SURFACE, "Free surface " + made}}));
}

TEST_F(SurfaceBuiltins, ACopyFromAMissingSurfaceCopiesNothing) {
    const int32_t destination = FilledSurface(8, 8, kBlue);
    const int32_t source = FilledSurface(4, 4, kGreen);
    CallBuiltin("surface_copy", {destination, 0, 0, source + 10});
    EXPECT_TRUE(Reported("Trying to use non-existing surface."));
    // The destination keeps its blue, so the failed copy neither cleared it nor drew on it.
    EXPECT_EQ(CallBuiltin("surface_getpixel", {destination, 0, 0}).real, kBlue);

    // The 2 by 2 part lands on pixels 2 and 3 in both directions, so (2, 2) turns green and (4, 4)
    // stays blue.
    CallBuiltin("surface_copy_part", {destination, 2, 2, source, 0, 0, 2, 2});
    EXPECT_EQ(CallBuiltin("surface_getpixel", {destination, 2, 2}).real, kGreen);
    EXPECT_EQ(CallBuiltin("surface_getpixel", {destination, 4, 4}).real, kBlue);
    // Neither the failed copy nor the successful one may leave a render target on the stack, or
    // later drawing would go to the wrong surface.
    EXPECT_EQ(Surface_StackDepth(), 0);
}

TEST_F(SurfaceBuiltins, SavedRectanglesAreCutToTheSurfaceOrTheWindow) {
    Draw_Clear(kRed);
    // The rectangle runs from x -10 to 40, and the ten columns left of the window are dropped,
    // leaving a width of 40.
    CallBuiltin("screen_save_part", {"part.png", -10, 0, 50, 20});
    const Image part = Saved("part.png");
    EXPECT_EQ(part.width, 40u);
    EXPECT_EQ(part.height, 20u);
    CallBuiltin("screen_save", {"whole.png"});
    EXPECT_EQ(Saved("whole.png").width, uint32_t(kWidth));
    // Starting at x = 160, just past the last column, leaves nothing to save, so no file is
    // written.
    CallBuiltin("screen_save_part", {"none.png", kWidth, 0, 50, 20});
    EXPECT_FALSE(SavedExists("none.png"));

    const int32_t id = FilledSurface(16, 8, kGreen);
    // The surface is 16 by 8. In s2, x runs from -4 to 6, giving width 6, and y from 2 to the
    // bottom at 8, giving height 6. In s3, 16 - 12 leaves width 4. The last three are empty after
    // cutting or have no positive size.
    const struct {
        const char* file;
        int x, y, w, h;
        uint32_t width, height; // 0: no file
    } cases[] = {
        {"s1.png", 0, 0, 16, 8, 16, 8}, {"s2.png", -4, 2, 10, 100, 6, 6}, {"s3.png", 12, 0, 10, 10, 4, 8},
        {"s4.png", 16, 0, 4, 4, 0, 0},  {"s5.png", 2, 2, 0, 5, 0, 0},     {"s6.png", 0, 0, -3, -3, 0, 0},
    };
    for (const auto& c : cases) {
        CallBuiltin("surface_save_part", {id, c.file, c.x, c.y, c.w, c.h});
        if (c.width == 0) {
            EXPECT_FALSE(SavedExists(c.file)) << c.file;
            continue;
        }
        const Image image = Saved(c.file);
        EXPECT_EQ(image.width, c.width) << c.file;
        EXPECT_EQ(image.height, c.height) << c.file;
    }
    CallBuiltin("surface_save", {id, "full.png"});
    const Image full = Saved("full.png");
    ASSERT_EQ(full.width, 16u);
    // Bytes are stored as blue, green, red, alpha, so index 1 is green and index 3 is alpha.
    EXPECT_EQ(full.bgra[1], 255); // green kept, alpha as it is
    EXPECT_EQ(full.bgra[3], 255);
}

TEST_F(SurfaceBuiltins, DrawingAMissingSurfaceIsReportedByEveryForm) {
    const std::pair<const char*, std::vector<Value>> calls[] = {
        {"draw_surface", {99, 0, 0}},
        {"draw_surface_ext", {99, 0, 0, 1, 1, 0, 0xFFFFFF, 1}},
        {"draw_surface_stretched", {99, 0, 0, 10, 10}},
        {"draw_surface_part", {99, 0, 0, 4, 4, 0, 0}},
        {"draw_surface_general", {99, 0, 0, 4, 4, 0, 0, 1, 1, 0, 0, 0, 0, 0, 1}},
        {"draw_surface_tiled", {99, 0, 0}},
        {"surface_save", {99, "x.png"}},
    };
    for (const auto& [name, args] : calls) {
        // Without clearing, the message from the first form would satisfy the check for the ones
        // after it.
        ErrorLast.clear();
        CallBuiltin(name, args);
        EXPECT_TRUE(Reported("Trying to use non-existing surface.")) << name;
    }
}

TEST_F(SurfaceBuiltins, ASurfaceDrawnScaledCoversTwiceItsSize) {
    const int32_t id = FilledSurface(10, 10, kGreen);
    Draw_Clear(0x000000);
    // Ten pixels at scale 2 cover twenty, so the square spans x 20 to 39 and y 30 to 49; (39, 49)
    // is its last pixel and (40, 50) is already background.
    CallBuiltin("draw_surface_ext", {id, 20, 30, 2, 2, 0, 0xFFFFFF, 1});
    // Draws are collected in batches, so they are flushed before the pixels are read back.
    GraphicsFlush();
    EXPECT_EQ(CallBuiltin("draw_getpixel", {20, 30}).real, kGreen);
    EXPECT_EQ(CallBuiltin("draw_getpixel", {39, 49}).real, kGreen);
    EXPECT_EQ(CallBuiltin("draw_getpixel", {40, 50}).real, 0);
    // An unscaled 5 by 5 part at (100, 0) covers x 100 to 104 and y 0 to 4, which puts (105, 5)
    // just outside.
    CallBuiltin("draw_surface_part_ext", {id, 0, 0, 5, 5, 100, 0, 1, 1, 0xFFFFFF, 1});
    GraphicsFlush();
    EXPECT_EQ(CallBuiltin("draw_getpixel", {104, 4}).real, kGreen);
    EXPECT_EQ(CallBuiltin("draw_getpixel", {105, 5}).real, 0);
}

} // namespace
