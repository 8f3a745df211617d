#pragma once
// The current drawing colour and alpha of the primitive drawing layer.

#include <cstdint>

// Current colour = the script colour (red in bits 0-7) with the current alpha.
void Draw_SetColour(uint32_t colour);
// The current colour with the alpha byte in bits 24-31.
uint32_t Draw_GetColour();
