#pragma once
// Input state: what the window procedure writes and what scripts read each frame.

#include <cstddef>
#include <cstdint>

// The block the window procedure writes as messages arrive; copied into IOState once per frame.
struct PlatformInput {
    uint8_t bytes[2560];
};
extern PlatformInput PlatformInputBlock;
extern PlatformInput IOState;

// Input start-up and shutdown.
void IO_Init();
void IO_Shutdown();
// Clears every input state (keys, buttons, typed text).
void IO_Clear();
// Copies the window procedure's block into the state scripts read (start of each frame).
void IO_TakePlatformInput();
// Draws the virtual-key overlay (after the frame step).
void IO_DrawVirtualKeys();
// Ends the gesture recognisers (shutdown).
void Gestures_Shutdown();
