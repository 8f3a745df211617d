#pragma once
// The global variables: the current script's arguments, score, lives and health, the game's identity
// and folders, mouse and keyboard state, captions, clocks and dates, the current event and the error
// state. The room, background and view variables among them are in Variable_Room.

#include <cstdint>
#include "Value/ScriptValue.h"

// The registrar that runs second: the global variables in their order, then the platform's six.
void Variable_RegisterGlobalVariables();

// What the game keeps for score, lives, health and their captions; every pass starts from the values
// of GameGlobals_Reset.
struct GameGlobalsState {
    int32_t score;
    int32_t lives;
    double health;
    int32_t transitionKind;
    int32_t cursorSprite;
    bool showScore;
    bool showScoreAssigned; // a script has written show_score (saved games keep it)
    bool showLives;
    bool showHealth;
    // Undefined while unset, else a string value.
    ScriptValue captionScore;
    ScriptValue captionLives;
    ScriptValue captionHealth;
};
extern GameGlobalsState GameGlobals;

// The no-more-lives event (other 6) runs for all instances once, when lives cross from 1 or more to
// below 1; the no-more-health event (other 9) when health crosses from above 0 to 0 or less.
void GameGlobals_SetLives(int32_t lives);
void GameGlobals_SetHealth(double health);

// The start of every pass: score 0, lives -1, health 100, the caption of health "Health: " and the
// others unset, score shown, cursor sprite -1, transition kind 0.
void GameGlobals_Reset();
// A game restart starts score, lives, cursor sprite and transition kind again; health stays.
void GameGlobals_RestartReset();
// The end of a pass: the captions released and the other values back at their start, so nothing a pass
// set is seen before the next pass starts.
void GameGlobals_Free();

// Makes working_directory once: the folder of the game package path, when none is set yet.
void Variable_InitWorkingDirectory(const char* packagePath);

// A folder text as scripts read it: ending in '/'. An empty text stays empty.
void Variable_SetFolderString(ScriptValue* result, const char* folder);
