#pragma once
// Fixture games of the display built-ins, run by brisella_fixture_play (which carries their compiled
// code after the play fixture's).
// The size toggle: a room of 960 x 540 whose object switches the window between 960 x 540 and 480 x 270
// with the GUI size each time, at steps 10 and 40, and fills the bottom-right quarter of the GUI layer.
// The models: a window of 200 x 100 on dark grey that loads three models from files beside the package
// (good.txt, damaged.txt, missing.txt) and draws them under an orthographic 3D projection of the window,
// the first at x 0 and the second at x 100.
// The surface: a window of 200 x 160 on dark blue; a 32 x 32 sprite of four coloured quarters is drawn
// into a 64 x 64 surface, which is drawn at (20, 10) at scale 2, angle 0, white, alpha 0.5.

// The pass switch: a room and window of the given size, cleared dark grey, with a
// kSwitchFixtureTile-pixel square at (kSwitchFixtureTileX, kSwitchFixtureTileY); its one object may leave
// behind what the next game run in the same process must not find (see PassLeftover).

#include <cstdint>
#include <vector>

struct CompiledScriptEntry;

constexpr int32_t kToggleStepSmall = 10;
constexpr int32_t kToggleStepLarge = 40;
// Script colour (0xBBGGRR) of the GUI quarter, on black.
constexpr uint32_t kDisplayFixtureGuiColour = 0x30A0F0;
constexpr int32_t kSurfaceFixtureWidth = 200;
constexpr int32_t kSurfaceFixtureHeight = 160;

constexpr int32_t kModelFixtureWidth = 200;
constexpr int32_t kModelFixtureHeight = 100;
constexpr uint32_t kModelFixtureClearColour = 0x202020;

std::vector<uint8_t> SizeToggleFixturePackage();
std::vector<uint8_t> ModelFixturePackage();
std::vector<uint8_t> SurfaceFixturePackage();

// The fixture's compiled code, in the order of its code indices from `firstIndex` on.
// Their code indices start here, after the play fixture's own entries.
constexpr int32_t kDisplayFixtureFirstCode = 24;
extern const CompiledScriptEntry kDisplayFixtureCode[];
extern const int32_t kDisplayFixtureCodeCount;

constexpr int32_t kSwitchFixtureTileX = 9, kSwitchFixtureTileY = 25, kSwitchFixtureTile = 16;
constexpr uint32_t kSwitchFixtureClearColour = 0x202020, kSwitchFixtureTileColour = 0x40C0FF;
// What a game may leave as it ends: draw events off, the application surface off, or not drawn onto the
// window (all at its creation); a resize of the application surface asked for in every GUI pass, so one
// is pending when the game ends; the debug overlay shown.
enum class PassLeftover { DrawEventsOff, SurfaceOff, SurfaceUndrawn, SurfaceResizePending, Overlay };
std::vector<uint8_t> PassSwitchFixturePackage(int32_t width, int32_t height,
                                              const std::vector<PassLeftover>& leftovers);
// Its code follows the skeleton fixture's.
int32_t PassSwitchFixtureFirstCode();
extern const CompiledScriptEntry kPassSwitchFixtureCode[];
constexpr int32_t kPassSwitchFixtureCodeCount = 6;
