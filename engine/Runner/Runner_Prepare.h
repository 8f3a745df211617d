#pragma once
// After the package is read: preparing what it gave before the game starts, and bringing up the
// display with the textures of the asset tables.

struct GameOptions;

// The preparation steps in their order, each logged on StartupLog; a failing step shows its message
// and the result is false.
bool PrepareGame();

// The display mode the game options ask for; -1 for a code outside the known lists.
struct DisplayMode {
    int width = -1;
    int height = -1;
    int refreshRate = -1;
    int bitsPerPixel = -1;
};
DisplayMode DisplayModeOfOptions(const GameOptions& options);

// Changes the display mode when the options ask for it, brings up the display on the main window and
// makes the asset tables' textures; false when the display did not come up.
bool InitGraphics();
