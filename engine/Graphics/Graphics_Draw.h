#pragma once
// The current drawing colour and alpha of the primitive drawing layer.

#include <cstdint>

// Current colour = the script colour (red in bits 0-7) with the current alpha.
void Draw_SetColour(uint32_t colour);
// The current colour with the alpha byte in bits 24-31.
uint32_t Draw_GetColour();
// Clears the current target to the colour (opaque), depth 1 and stencil 0.
void Draw_Clear(uint32_t colour);
