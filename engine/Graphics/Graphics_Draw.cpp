#include "Graphics/Graphics_Draw.h"

namespace {
uint32_t g_drawColour = 0xFFFFFFFF;
} // namespace

void Draw_SetColour(uint32_t colour) {
    g_drawColour = (colour & 0x00FFFFFF) | (g_drawColour & 0xFF000000);
}

uint32_t Draw_GetColour() {
    return g_drawColour;
}
