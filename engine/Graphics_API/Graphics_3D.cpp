#include "Graphics_API/Graphics_3D.h"

#include "Graphics_API/Graphics_FunctionsM.h"

uint8_t g_3DMode = 0;
float g_DrawDepth = 0.0f;
uint8_t g_Ortho2DProjection = 0;

bool Graphics_Set3DMode(bool on) {
    g_3DMode = on ? 1 : 0;
    GPU_SetHidden(GPU_GetHidden());
    return true;
}

void Graphics_SetDrawDepth(float depth) {
    g_DrawDepth = depth;
}
