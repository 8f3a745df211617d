/*
 * Holds the game-switch flag, which starts false: no launched game yet.
 */
#include "Runner/GameSwitch.h"

bool RunnerLaunchedGame = false;
