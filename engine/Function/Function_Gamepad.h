#pragma once
// The gamepad family of built-ins: the pad slots and the mapping list.

// Adds the family's built-ins in their order, then fills the mapping list (the built-in table, the file
// "gamecontrollerdb.txt", the environment variable SDL_GAMECONTROLLERCONFIG).
void Gamepad_InitFunctions();
