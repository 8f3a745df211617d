#include "IO/Gamepad_Class.h"

// No pad slots are made yet, so there is nothing to read.
void Gamepad_Update() {}
