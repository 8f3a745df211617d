#pragma once
// Game switches: a running game can launch another package, which runs in its place.

// True while the running package was started by a game switch: its fatal errors end that game only.
extern bool RunnerLaunchedGame;
