#pragma once
// Game pads: the slot table and the pads in it.

// Reads every connected pad once per frame (the input update).
void Gamepad_Update();
