/*
 * Readies the loaded assets for play and brings up the display. PrepareGame runs a table of steps
 * in order and stops at the first failure that has a message, which it shows to the player.
 * InitGraphics applies the display mode that the options ask for, opens the display at the size in
 * the package header and then makes the textures, so the package must be loaded before it runs.
 */
#include "Runner/Runner_Prepare.h"

#include "Background/Background_Main.h"
#include "Code/Code_Constant.h"
#include "Extension/Extension_Main.h"
#include "Font/Font_Main.h"
#include "Graphics_API/Graphics_DisplayM.h"
#include "Object/Object_Main.h"
#include "Option/Option_Main.h"
#include "Room/Room_Main.h"
#include "Base/Console.h"
#include "Runner/Runner_Form.h"
#include "Script/Script_Main.h"
#include "Sound/Audio_Main.h"
#include "Sound/Sound_Main.h"
#include "Sprite/Sprite_Main.h"
#include "Timeline/Timeline_Main.h"
#include "host/dialogs/Dialogs.h"

namespace {

// Both sound systems are prepared, but only the result of Audio_Prepare decides whether the step
// fails.
bool PrepareSounds() {
    Sound_Prepare();
    return Audio_Prepare();
}

// One row of the preparation table. A null failureText means that the step cannot stop the game,
// whatever it returns.
struct PrepareStep {
    const char* logLine;
    bool (*prepare)(); // null: the step has no service to call yet
    const char* failureText;
};

// The order matters: scripts run the global scripts, which may use the constants and extensions.
const PrepareStep kPrepareSteps[] = {
    {"Extension_Prepare() \n", Extension_Prepare, "Failed to prepare extension packages."},
    {"Code_Constant_Prepare() \n", Code_Constant_Prepare, "Failed to define the constants."},
    {"Script_Prepare() \n", Script_Prepare, "Failed to compile the scripts."},
    {"TimeLine_Prepare() \n", TimeLine_Prepare, "Failed to compile the actions in the time lines."},
    {"Object_Prepare() \n", Object_Prepare, "Failed to compile the actions in the objects."},
    {"Room_Prepare() \n", Room_Prepare, nullptr},
    {"Sound_Prepare() \n", PrepareSounds, "Failed to prepare the sounds."},
};

// Codes count from 1: with {60, 70, 85}, code 3 gives 85. Code 0 and codes past the end of the
// list give -1, meaning no value was chosen.
int CodeToValue(int code, std::initializer_list<int> valuesFromCodeOne) {
    int index = 1;
    for (int value : valuesFromCodeOne) {
        if (code == index++) return value;
    }
    return -1;
}

} // namespace

bool PrepareGame() {
    for (const PrepareStep& step : kPrepareSteps) {
        StartupLog->Output("%s", step.logLine);
        // The step runs before its text is looked at, so a step without one, such as Room_Prepare,
        // still does its work and its failure is passed over.
        if (step.prepare && !step.prepare() && step.failureText) {
            host::ShowMessage(kRunnerMessageCaption, step.failureText);
            return false;
        }
    }
    StartupLog->Output("InitGraphics() \n");
    StartupLog->Output("Finished PrepareGame() \n");
    return true;
}

DisplayMode DisplayModeOfOptions(const GameOptions& options) {
    DisplayMode mode;
    // Width and height use the same code, so the two lists must stay in step: code 3 gives 800 by
    // 600.
    mode.width = CodeToValue(options.resolution, {320, 640, 800, 1024, 1280, 1600});
    mode.height = CodeToValue(options.resolution, {240, 480, 600, 768, 1024, 1200});
    mode.refreshRate = CodeToValue(options.refreshRate, {60, 70, 85, 100, 120});
    mode.bitsPerPixel = CodeToValue(options.colourDepth, {16, 32});
    return mode;
}

bool InitGraphics() {
    // Without this option the display mode is left as it is.
    if (Options.changeResolution) {
        const DisplayMode mode = DisplayModeOfOptions(Options);
        Display_SetMode(mode.width, mode.height, mode.refreshRate, mode.bitsPerPixel);
    }
    EmbeddedImages_Set(EmbeddedImageTable);
    StartupLog->Output("GR_D3D_Init()\n");
    // A main window was asked for and could not be made (Window_Create said why).
    if (Window_Wanted() && !Window_Exists()) return false;
    // The textures below are made only after the display has started; a failure here leaves them
    // unmade.
    if (!Display_Init(PackageHeader.windowWidth, PackageHeader.windowHeight, PackageHeader.infoFlags))
        return false;
    StartupLog->Output("Background_InitTextures()\n");
    Background_InitTextures();
    StartupLog->Output("Sprite_InitTextures()\n");
    Sprite_InitTextures();
    StartupLog->Output("Font_InitTextures()\n");
    Font_InitTextures();
    return true;
}
