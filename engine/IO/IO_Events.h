#pragma once
// The input step of each frame and the input event phases of the frame step.

// Once per frame before any event: pressed and released latches cleared, device state taken in.
void IO_Update();
// The keyboard, joystick and mouse event phases, in that order.
void HandleKeyboard();
void HandleJoystick();
void HandleMouse();
