// The compiled code of the display fixtures: it reaches the engine through the built-in table, as the
// game's code does.
#include "tests/support/DisplayFixture.h"

#include "Code/Code_Call.h"
#include "Code/Code_Function.h"
#include "Code/GameValue.h"
#include "Graphics/Graphics_Surface.h"
#include "Graphics_API/Graphics_DisplayM.h"
#include "Value/CompiledGameInfo.h"

#include <initializer_list>
#include <vector>

namespace {

// Runs a built-in by name and returns its result. A name that BuiltinFunction_Find does not know
// runs nothing and returns the default value, so a misspelt name shows up only in what the game
// draws or does.
vel::Value Call(const char* name, std::initializer_list<vel::Value> arguments = {}) {
    std::vector<vel::Value> args(arguments);
    // The pointers are taken once args has its final size, because growing the vector would move
    // the values they point to.
    std::vector<ScriptValue*> pointers;
    for (vel::Value& argument : args)
        pointers.push_back(&argument);
    vel::Value result;
    int32_t id = -1;
    if (BuiltinFunction_Find(name, &id))
        CallBuiltinByIndex(nullptr, nullptr, &result, int32_t(args.size()), id, pointers.data());
    return result;
}

// Both live as long as the process, not the game: the step count runs on, and -1 means that no
// surface has been created yet.
int32_t g_Steps = 0;
int32_t g_Surface = -1;

// The game's size toggle.
void ToggleSize(CInstance*, CInstance*) {
    // Counting before the test makes the first step number 1, so the switches fall on the tenth
    // and fortieth calls.
    ++g_Steps;
    if (g_Steps != kToggleStepSmall && g_Steps != kToggleStepLarge) return;
    // The window's present width picks the direction, so starting from 960 the tenth step shrinks
    // it and the fortieth restores it.
    if (Call("window_get_width").real == 960) {
        Call("window_set_size", {480, 270});
        Call("display_set_gui_size", {480, 270});
    } else {
        Call("window_set_size", {960, 540});
        Call("display_set_gui_size", {960, 540});
    }
}

void ClearRoom(CInstance*, CInstance*) {
    Call("draw_clear", {0});
}

// The bottom-right quarter of the GUI layer, as the game sizes its texts by the GUI width.
void FillGuiQuarter(CInstance*, CInstance*) {
    // The size is read again at each draw, so the quarter follows the toggle: it starts at (480,
    // 270) for a GUI of 960 x 540 and at (240, 135) for 480 x 270.
    const double width = Call("display_get_gui_width").real, height = Call("display_get_gui_height").real;
    Call("draw_set_colour", {int(kDisplayFixtureGuiColour)});
    Call("draw_rectangle", {width / 2, height / 2, width, height, 0});
}

void DrawThroughSurface(CInstance*, CInstance*) {
    Call("draw_clear", {0x401000});
    // A surface can be lost while the game runs, so its existence is checked at each draw rather
    // than once.
    if (Call("surface_exists", {g_Surface}).real == 0)
        g_Surface = int32_t(Call("surface_create", {64, 64}).real);
    Call("surface_set_target", {g_Surface});
    // Clearing to alpha 0 keeps the border around the sprite transparent. The sprite fills 16 to
    // 47 of the surface, which at scale 2 from (20, 10) lands at x 52 to 115 and y 42 to 105.
    Call("draw_clear_alpha", {0, 0});
    Call("draw_sprite", {0, 0, 16, 16});
    // The target must be reset before the next call, so that the surface is drawn to the window
    // and not into itself.
    Call("surface_reset_target");
    Call("draw_surface_ext", {g_Surface, 20, 10, 2, 2, 0, 0xFFFFFF, 0.5});
}

int32_t g_Models[3] = {-1, -1, -1};

// The models are loaded at the first draw; a model that did not load draws nothing.
void DrawModels(CInstance*, CInstance*) {
    Call("draw_clear", {int(kModelFixtureClearColour)});
    // The first handle stands for all three, since they are created together in this loop.
    if (g_Models[0] < 0) {
        const char* files[3] = {"good.txt", "damaged.txt", "missing.txt"};
        for (int i = 0; i < 3; ++i) {
            g_Models[i] = int32_t(Call("d3d_model_create").real);
            Call("d3d_model_load", {g_Models[i], files[i]});
        }
    }
    Call("d3d_set_projection_ortho", {0, 0, kModelFixtureWidth, kModelFixtureHeight, 0});
    for (int i = 0; i < 3; ++i)
        Call("d3d_model_draw", {g_Models[i], 100 * i, 0, 0, -1});
}

void DrawSwitchTile(CInstance*, CInstance*) {
    Call("draw_clear", {int(kSwitchFixtureClearColour)});
    Call("draw_set_colour", {int(kSwitchFixtureTileColour)});
    // The rectangle includes its far corner, hence the minus 1: x 9 to 24 and y 25 to 40 make 16
    // pixels each way.
    const int32_t left = kSwitchFixtureTileX, top = kSwitchFixtureTileY;
    Call("draw_rectangle", {left, top, left + kSwitchFixtureTile - 1, top + kSwitchFixtureTile - 1, 0});
}

void TurnDrawEventsOff(CInstance*, CInstance*) {
    Call("draw_enable_drawevent", {0});
}

void TurnSurfaceOff(CInstance*, CInstance*) {
    Call("application_surface_enable", {0});
}

void LeaveSurfaceUndrawn(CInstance*, CInstance*) {
    Call("application_surface_draw_enable", {0});
}

// Asked after the room's drawing, so the next frame's drawing would take it.
void AskSurfaceResize(CInstance*, CInstance*) {
    Call("surface_resize", {ApplicationSurfaceId, 100, 60});
}

void ShowOverlay(CInstance*, CInstance*) {
    Call("show_debug_overlay", {1});
}

} // namespace

// PassSwitchFixturePackage picks these entries by position, 0 to 5, so a new one belongs at the
// end.
const CompiledScriptEntry kPassSwitchFixtureCode[] = {
    {"switch_draw", nullptr, DrawSwitchTile},
    {"switch_draw_events_off", nullptr, TurnDrawEventsOff},
    {"switch_surface_off", nullptr, TurnSurfaceOff},
    {"switch_surface_undrawn", nullptr, LeaveSurfaceUndrawn},
    {"switch_surface_resize", nullptr, AskSurfaceResize},
    {"switch_overlay", nullptr, ShowOverlay},
};
// The header gives the count as a constant because the array is declared there without a size;
// this stops the build when the two differ.
static_assert(std::size(kPassSwitchFixtureCode) == kPassSwitchFixtureCodeCount);

// The positions are the offsets that the package builders add to kDisplayFixtureFirstCode: 0 to 2
// for the size toggle, 3 for the surface, 4 for the models.
const CompiledScriptEntry kDisplayFixtureCode[] = {
    {"display_toggle_step", nullptr, ToggleSize},  {"display_clear_draw", nullptr, ClearRoom},
    {"display_gui_draw", nullptr, FillGuiQuarter}, {"display_surface_draw", nullptr, DrawThroughSurface},
    {"display_models_draw", nullptr, DrawModels},
};
// Other files see the array without its size, so the count has to be taken here, where the entries
// are known.
const int32_t kDisplayFixtureCodeCount = int32_t(std::size(kDisplayFixtureCode));
