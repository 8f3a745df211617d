#include "IO/IO_Events.h"

// Devices and their events come with the input layer; until then a frame has no input to take in and
// no input event to run.

void IO_Update() {}

void HandleKeyboard() {}

void HandleJoystick() {}

void HandleMouse() {}
