#include "Graphics_API/Graphics_Light.h"

int32_t g_LightType[LIGHT_COUNT] = {};
float g_LightEnabled[LIGHT_COUNT] = {};
float g_LightColour[LIGHT_COUNT][4] = {};
float g_LightDirection[LIGHT_COUNT][4] = {};
float g_LightPosRange[LIGHT_COUNT][4] = {};
uint32_t g_AmbientColour = 0xFFFFFFFF;
uint8_t g_LightingOn = 0;
