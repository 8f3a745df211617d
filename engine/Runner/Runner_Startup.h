#pragma once
// The start-up steps of each pass of the restart loop, the end of the pass, and the game switch.

#include <string>

#include "Runner/GameSwitch.h"

// A request to run another game package next (made by qqg_player_run).
struct GameSwitchRequest {
    bool requested = false;
    std::string path;
    std::string exitTarget; // empty: none
    std::string saveFolder;
    bool redirect = false;
};
extern GameSwitchRequest GameSwitch;

// The launched game's save area [0] and its launcher's [1], set by a game switch; empty for none.
extern std::string SavePrefixOverride[2];
// At the start of a pass: the launched game saves in its own folder and may write to its launcher's.
void Runner_ApplyLaunchFolders();

// The checking flag: starts true; vel_release_mode clears it to drop the single-cell grid checks.
extern bool ReleaseMode;

// One-time values of a pass; always true.
bool InitRunnerGlobals();
// The start-up steps, each logged on StartupLog, ending with DoTheWork.
void Runner_Startup();
// Whether the last start-up could not bring the game to its first frame (graphics, load or
// preparation failed): the process then ends with a failure code.
extern bool Runner_StartupFailed;
// Loads, prepares and starts the game; false when a step failed.
bool DoTheWork();
// Registers every built-in function family in its fixed order (function ids follow the order).
void InitVELFunctions();
// The end of a pass, in this order.
void Runner_EndLoop();
// Saves the high scores, prints the frame statistics, frees the pass (Runner_FreePass) and closes the
// window.
void Runner_Shutdown();
void Runner_PrepareRestart();
// Everything a pass made, freed and forgotten, and every value set back to where a pass starts: the
// rooms, instances, resources, textures, fonts, surfaces and the caches that point into them. What
// belongs to the process (the window, settings, statistics) is left. Ends with Runner_FreeGlobals.
void Runner_FreePass();
void Runner_FreeGlobals();

void SetReleaseMode(bool checking);
