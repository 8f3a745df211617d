#include "Graphics/Graphics_Draw.h"

#include "Graphics_API/Graphics_Batch.h"
#include "Graphics_API/Graphics_DisplayM.h"

namespace {
uint32_t g_drawColour = 0xFFFFFFFF;
} // namespace

void Draw_SetColour(uint32_t colour) {
    g_drawColour = (colour & 0x00FFFFFF) | (g_drawColour & 0xFF000000);
}

uint32_t Draw_GetColour() {
    return g_drawColour;
}

void Draw_Clear(uint32_t colour) {
    GraphicsFlush();
    Graphics_Clear(colour | 0xFF000000u, 1.0f, 0, 7);
}
