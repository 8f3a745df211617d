#pragma once
// The eight lights, the ambient colour and the lighting switch that shaders receive in their kj_
// uniforms.

#include <cstdint>

constexpr int LIGHT_COUNT = 8;

extern int32_t g_LightType[LIGHT_COUNT];       // 0 directional, 1 point
extern float g_LightEnabled[LIGHT_COUNT];      // 1 or 0
extern float g_LightColour[LIGHT_COUNT][4];    // red, green, blue, alpha from 0 to 1
extern float g_LightDirection[LIGHT_COUNT][4]; // the negated normalised direction and 1
extern float g_LightPosRange[LIGHT_COUNT][4];  // x, y, z, range
extern uint32_t g_AmbientColour;               // red in the low byte
extern uint8_t g_LightingOn;
