// Preparing the loaded game and the display mode the game options ask for.
#include "Option/Option_Main.h"
#include "Runner/Runner_Prepare.h"
#include "Sound/Sound_Main.h"
#include "tests/support/PackageFixture.h"

#include <gtest/gtest.h>

namespace {

// The three codes are looked up independently, so one outside its list gives -1 for its own field
// and leaves the others usable.
TEST(DisplayModeOfOptions, MapsEachOptionCodeAndGivesMinusOneOutsideTheLists) {
    struct Case {
        int resolution, refreshRate, colourDepth;
        int width, height, refresh, bits;
    };
    // Row six shows the lists differ in length: resolution 6 is 1600 x 1200, refresh code 6 is
    // past the five rates and gives -1, and depth code 1 still gives 16 bits.
    const Case cases[] = {
        {1, 1, 1, 320, 240, 60, 16},   {2, 2, 2, 640, 480, 70, 32},    {3, 3, 0, 800, 600, 85, -1},
        {4, 4, 3, 1024, 768, 100, -1}, {5, 5, 2, 1280, 1024, 120, 32}, {6, 6, 1, 1600, 1200, -1, 16},
        {0, 0, 0, -1, -1, -1, -1},     {7, -1, -1, -1, -1, -1, -1},
    };
    for (const Case& c : cases) {
        GameOptions options;
        options.resolution = c.resolution;
        options.refreshRate = c.refreshRate;
        options.colourDepth = c.colourDepth;
        const DisplayMode mode = DisplayModeOfOptions(options);
        SCOPED_TRACE(testing::Message()
                     << "codes " << c.resolution << "/" << c.refreshRate << "/" << c.colourDepth);
        EXPECT_EQ(mode.width, c.width);
        EXPECT_EQ(mode.height, c.height);
        EXPECT_EQ(mode.refreshRate, c.refresh);
        EXPECT_EQ(mode.bitsPerPixel, c.bits);
    }
}

class PrepareGameTest : public PackageTest {
  protected:
    // The preparation opened the audio device; its mixing thread stops with it.
    void TearDown() override {
        // Sound ends before the base class takes down the state the test ran on.
        Sound_End();
        PackageTest::TearDown();
    }
};

TEST_F(PrepareGameTest, RunsEveryStepInOrderAndFinishes) {
    ASSERT_TRUE(PrepareGame());
    // The whole text is compared, so a step added, dropped or moved fails here. No package was
    // loaded, hence 0 objects.
    EXPECT_EQ(consoles.startup.text, "Extension_Prepare() \n"
                                     "Code_Constant_Prepare() \n"
                                     "Script_Prepare() \n"
                                     "TimeLine_Prepare() \n"
                                     "Object_Prepare() \n"
                                     "Preparing 0 objects:\n"
                                     "Room_Prepare() \n"
                                     "Sound_Prepare() \n"
                                     "InitGraphics() \n"
                                     "Finished PrepareGame() \n");
}

} // namespace
