/*
 * Keeps the light settings in global arrays and passes them on to the device. Each define or
 * enable call for a numbered light checks the index, records the values in the arrays, then
 * flushes the batch and updates the device. With no device the arrays are still filled, but
 * nothing is sent. The ambient colour follows the same path without an index, while the lighting
 * switch goes through the state cache instead.
 */
#include "Graphics_API/Graphics_Light.h"

#include "Base/ErrorReport.h"
#include "Graphics/Graphics_Support.h"
#include "Graphics_API/Graphics_Batch.h"
#include "Graphics_API/Graphics_DisplayM.h"
#include "Graphics_API/Graphics_FunctionsM.h"
#include "host/gpu/Gpu.h"

namespace gpu = host::gpu;

// 0 marks a directional light, 1 a point light.
int32_t g_LightType[LIGHT_COUNT] = {};
float g_LightEnabled[LIGHT_COUNT] = {};
float g_LightColour[LIGHT_COUNT][4] = {};
float g_LightDirection[LIGHT_COUNT][4] = {};
float g_LightPosRange[LIGHT_COUNT][4] = {};
uint32_t g_AmbientColour = 0xFFFFFFFF;
uint8_t g_LightingOn = 0;

namespace {

bool IndexInRange(int32_t index) {
    // The cast turns a negative index into a huge value, so -1 fails this single test too.
    if (static_cast<uint32_t>(index) <= 7) return true;
    ReportScriptError("Light index out of range - must be between 0 and 7 (inclusive)", false);
    return false;
}

// The colour of a defined light, opaque; the device's diffuse colour has alpha 0.
gpu::ColourValue StoreColour(int32_t index, uint32_t colour) {
    float* stored = g_LightColour[index];
    stored[0] = float(colour & 0xFF) / 255.0f;
    stored[1] = float((colour >> 8) & 0xFF) / 255.0f;
    stored[2] = float((colour >> 16) & 0xFF) / 255.0f;
    stored[3] = 1.0f;
    return gpu::ColourValue{stored[0], stored[1], stored[2], 0.0f};
}

// Lights reach the device at once, so what is still in the batch is drawn under the old ones first.
gpu::Device* LightDevice() {
    gpu::Device* device = GraphicsDevice;
    if (device) GraphicsFlush();
    return device;
}

void SetFloats(float* out, float a, float b, float c, float d) {
    out[0] = a, out[1] = b, out[2] = c, out[3] = d;
}

} // namespace

void Light_DefineAmbient(uint32_t colour) {
    g_AmbientColour = colour;
    gpu::Device* device = LightDevice();
    if (!device) return;
    gpu::Material material;
    material.diffuse = material.ambient = material.specular = gpu::ColourValue{1, 1, 1, 1};
    material.power = 1.0f;
    device->SetMaterial(material);
    // Swaps the lowest byte with the third and keeps the other two: 0x80FF0010 becomes 0x801000FF.
    const uint32_t argb = (colour & 0xFF00FF00u) | ((colour & 0xFF) << 16) | ((colour >> 16) & 0xFF);
    device->SetRenderState(gpu::RS_AMBIENT, argb);
}

bool Light_DefineDirection(int32_t index, float dx, float dy, float dz, uint32_t colour) {
    if (!IndexInRange(index)) return false;
    float n[3];
    const float direction[3] = {dx, dy, dz};
    Vec3_NormalizeTo(direction, n);
    // The array holds the reversed unit vector, pointing back towards the light, while the device
    // gets the forward one.
    SetFloats(g_LightDirection[index], -n[0], -n[1], -n[2], 1.0f);
    SetFloats(g_LightPosRange[index], 0, 0, 0, 0);
    gpu::Light light;
    light.type = gpu::LIGHT_DIRECTIONAL;
    light.diffuse = StoreColour(index, colour);
    light.direction = gpu::Vector3{n[0], n[1], n[2]};
    g_LightType[index] = 0;
    if (gpu::Device* device = LightDevice()) device->SetLight(uint32_t(index) & 7, light);
    return true;
}

bool Light_DefinePoint(int32_t index, float x, float y, float z, float range, uint32_t colour) {
    if (!IndexInRange(index)) return false;
    SetFloats(g_LightPosRange[index], x, y, z, range);
    // Clearing the direction leaves nothing behind from an earlier directional light at this
    // index.
    SetFloats(g_LightDirection[index], 0, 0, 0, 0);
    gpu::Light light;
    light.type = gpu::LIGHT_POINT;
    light.diffuse = StoreColour(index, colour);
    light.position = gpu::Vector3{x, y, z};
    light.range = range;
    light.attenuation0 = 1.0f;
    // A range of 200 gives 0.005; zero or a negative range gives 0, which avoids dividing by zero.
    light.attenuation1 = range > 0.0f ? 1.0f / range : 0.0f;
    g_LightType[index] = 1;
    if (gpu::Device* device = LightDevice()) device->SetLight(uint32_t(index) & 7, light);
    return true;
}

bool Light_Enable(int32_t index, bool enable) {
    if (!IndexInRange(index)) return false;
    g_LightEnabled[index] = enable ? 1.0f : 0.0f;
    if (gpu::Device* device = LightDevice()) device->LightEnable(uint32_t(index) & 7, enable);
    return true;
}

void Light_SetLighting(bool on) {
    g_LightingOn = on ? 1 : 0;
    // No flush is needed here, since the cached state waits for the batch to be drawn.
    GPU_SetLighting(on);
}
