#pragma once
// The eight lights, the ambient colour and the lighting switch: kept here for the shaders' kj_ uniforms
// and passed at once to the device's fixed-function lights.

#include <cstdint>

constexpr int LIGHT_COUNT = 8;

extern int32_t g_LightType[LIGHT_COUNT];       // 0 directional, 1 point
extern float g_LightEnabled[LIGHT_COUNT];      // 1 or 0
extern float g_LightColour[LIGHT_COUNT][4];    // red, green, blue, alpha from 0 to 1
extern float g_LightDirection[LIGHT_COUNT][4]; // the negated normalised direction and 1
extern float g_LightPosRange[LIGHT_COUNT][4];  // x, y, z, range
extern uint32_t g_AmbientColour;               // red in the low byte
extern uint8_t g_LightingOn;

// Colours are script colours (red in the low byte).
void Light_DefineAmbient(uint32_t colour);
// The index checks report "Light index out of range ..." and answer false, changing nothing.
bool Light_DefineDirection(int32_t index, float dx, float dy, float dz, uint32_t colour);
bool Light_DefinePoint(int32_t index, float x, float y, float z, float range, uint32_t colour);
bool Light_Enable(int32_t index, bool enable);
void Light_SetLighting(bool on);
