/*
 * Keeps the drawing state the runner wants and passes the changes on to the device. The setters
 * write to GPUState, which compares each value with the one last sent and marks the differences;
 * Flush then hands the marked ones to GPU_ApplyRenderState and GPU_ApplySamplerState, which
 * translate them into the device's constants. A setter therefore has no effect on the device until
 * the next Flush. The depth test and fog settings are remembered apart from GPUState, because the
 * state that results from them also depends on the 3D mode or the projection. The pixel transfers
 * at the end work on the device directly and flush queued drawing first.
 */
#include "Graphics_API/Graphics_FunctionsM.h"

#include "Graphics/Graphics_Colour.h"
#include "Graphics/Graphics_Support.h"
#include "Graphics_API/Graphics_3D.h"
#include "Graphics_API/Graphics_Batch.h"
#include "Graphics_API/Graphics_DisplayM.h"
#include "Graphics_API/TexturesM.h"
#include "Base/Console.h"
#include "host/gpu/Gpu.h"

#include "Platform/MemoryManager.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>

namespace gpu = host::gpu;

CGPUState GPUState;

namespace {

// The filter and repeat choices as they were last asked for, per stage. They stand outside
// GPUState, so Push and Pop neither save nor restore them.
uint8_t g_TexInterpolation[GPU_SAMPLER_STAGE_COUNT];
uint8_t g_TexRepeat[GPU_SAMPLER_STAGE_COUNT];
bool g_FogEnabled = false;
uint32_t g_FogColour = 0;
float g_FogStart = 0.0f, g_FogEnd = 1.0f;
// What was asked for, not what is in force: the test itself runs only in 3D mode, so the wish is
// kept for when that mode changes.
bool g_DepthTestWanted = true;
bool g_Perspective = true;

// The device takes its float states as raw 32-bit patterns, so the value is reinterpreted and not
// converted: 1.0f becomes 0x3F800000 and not 1.
uint32_t FloatBits(float value) {
    return std::bit_cast<uint32_t>(value);
}

struct RenderStateDefault {
    uint32_t index, value;
};
// State 0 keeps what it has: the defaults never set it.
constexpr RenderStateDefault kRenderDefaults[] = {
    {1, 0},  {2, 3},  {3, 2},           {4, 1},           {5, 0},  {6, 5},  {7, 6},
    {8, 0},  {9, 4},  {10, 0},          {11, 5},          {12, 1}, {13, 0}, {14, 0},
    {15, 0}, {16, 1}, {17, 0},          {18, 0x3F800000}, {19, 0}, {20, 0}, {21, 0},
    {22, 0}, {23, 3}, {24, 15},         {25, 0},          {26, 1}, {27, 1}, {28, 1},
    {29, 8}, {30, 0}, {31, 0xFFFFFFFF}, {32, 0xFFFFFFFF}, {33, 0}, {34, 5}, {35, 6},
};
// One stage's worth of values; SetDefaults repeats them for each stage by taking the slot number
// modulo the length.
constexpr uint32_t kSamplerDefaults[GPU_SAMPLER_STATE_COUNT] = {1, 1, 0, 0, 1, 0, 0x41800000, 0, 16, 2};

// Factors from 2 to 17 pass through unchanged; anything else becomes BLEND_ZERO, so the device is
// not given a number outside its range.
uint32_t BlendFactor(uint32_t value) {
    return value >= 2 && value <= 17 ? value : gpu::BLEND_ZERO;
}
// 1 to 7 pass through; 0, 8 and above all end as CMP_ALWAYS, which lets each pixel pass.
uint32_t CompareFunction(uint32_t value) {
    return value >= 1 && value <= 7 ? value : gpu::CMP_ALWAYS;
}
// 0 to 2 pass through, 3 and above mean linear fog.
uint32_t FogMode(uint32_t value) {
    return value <= 2 ? value : gpu::FOG_LINEAR;
}
// 2 to 8 pass through; other values leave the stencil as it is.
uint32_t StencilOperation(uint32_t value) {
    return value >= 2 && value <= 8 ? value : gpu::STENCILOP_KEEP;
}

} // namespace

// Fills the wanted and the sent values alike, then marks them all as changed, because the device
// itself has not been told yet. The next Flush sends the whole set.
void CGPUState::SetDefaults() {
    for (const RenderStateDefault& entry : kRenderDefaults)
        render[entry.index] = renderSent[entry.index] = entry.value;
    for (uint32_t slot = 0; slot < kSamplerSlots; ++slot)
        sampler[slot] = samplerSent[slot] = kSamplerDefaults[slot % GPU_SAMPLER_STATE_COUNT];
    renderDirty = (uint64_t{1} << GPU_RENDER_STATE_COUNT) - 1;
    samplerDirty[0] = ~uint64_t{0};
    // Slots from 64 on use the low bits of the second word. The arithmetic holds for 64 to 127
    // sampler slots in total; with 80, for example, bits 0 to 15 would be set.
    samplerDirty[1] = (uint64_t{1} << (kSamplerSlots - 64)) - 1;
    anyDirty = 1;
    // Forgets the saved levels, so a Push made before this call must not be matched by a Pop after
    // it.
    depth = 0;
    for (uint32_t stage = 0; stage < GPU_SAMPLER_STAGE_COUNT; ++stage) {
        g_TexInterpolation[stage] = 1;
        g_TexRepeat[stage] = 0;
    }
    g_DepthTestWanted = true;
    g_Perspective = true;
}

void CGPUState::UpdateAnyDirty() {
    // Worked out from all three words, since setting a state back to its sent value can clear the
    // last mark.
    anyDirty = (renderDirty | samplerDirty[0] | samplerDirty[1]) != 0 ? 1 : 0;
}

// Records a wanted value and marks it only if it differs from the one last sent. With 0 sent,
// setting 1 marks the state and setting 0 again removes the mark, so nothing goes out. The index
// must be below GPU_RENDER_STATE_COUNT, as it picks both the array element and the bit.
void CGPUState::SetRenderState(uint32_t index, uint32_t value) {
    if (render[index] == value) return;
    const uint64_t bit = uint64_t{1} << index;
    if (value == renderSent[index])
        renderDirty &= ~bit;
    else
        renderDirty |= bit;
    render[index] = value;
    UpdateAnyDirty();
}

uint32_t CGPUState::GetRenderState(uint32_t index) const {
    return index < GPU_RENDER_STATE_COUNT ? render[index] : 0;
}

// The sampler's counterpart of SetRenderState, with the marks spread over two words: slot 70 is
// bit 6 of word 1.
void CGPUState::SetSamplerSlot(uint32_t slot, uint32_t value) {
    if (sampler[slot] == value) return;
    const uint64_t bit = uint64_t{1} << (slot % 64);
    if (value == samplerSent[slot])
        samplerDirty[slot / 64] &= ~bit;
    else
        samplerDirty[slot / 64] |= bit;
    sampler[slot] = value;
    UpdateAnyDirty();
}

void CGPUState::SetSamplerState(uint32_t stage, uint32_t state, uint32_t value) {
    // The states of one stage lie next to each other, which is the layout Flush relies on when it
    // divides the slot number again.
    SetSamplerSlot(stage * GPU_SAMPLER_STATE_COUNT + state, value);
}

uint32_t CGPUState::GetSamplerState(uint32_t stage, uint32_t state) const {
    if (stage >= GPU_SAMPLER_STAGE_COUNT || state >= GPU_SAMPLER_STATE_COUNT) return 0;
    return sampler[stage * GPU_SAMPLER_STATE_COUNT + state];
}

// Saves the wanted values only, not the marks or the sent values, which describe the device and
// stay true whatever is saved. A full stack writes a message and saves nothing.
void CGPUState::Push() {
    if (depth == GPU_STATE_STACK_SIZE) {
        DebugConsole->Output("GPU state stack has run out of space\n");
        return;
    }
    memcpy(stack[depth].render, render, sizeof render);
    memcpy(stack[depth].sampler, sampler, sizeof sampler);
    ++depth;
}

void CGPUState::Pop() {
    if (depth == 0)
        DebugConsole->Output("Attempting to drop below bottom of GPU state stack\n");
    else
        --depth;
    const Level& level = stack[depth];
    // Restored through the setters, so only states that really differ from the sent ones are
    // marked. The device sees the old values at the next Flush.
    for (uint32_t index = 0; index < GPU_RENDER_STATE_COUNT; ++index)
        SetRenderState(index, level.render[index]);
    for (uint32_t slot = 0; slot < kSamplerSlots; ++slot)
        SetSamplerSlot(slot, level.sampler[slot]);
}

// Visits just the marked states. Clearing the lowest set bit each round steps through the mask:
// binary 10100 yields index 2, then 4, then ends.
void CGPUState::Flush() {
    for (uint64_t mask = renderDirty; mask != 0; mask &= mask - 1) {
        const auto index = static_cast<uint32_t>(std::countr_zero(mask));
        GPU_ApplyRenderState(index, render[index]);
        // Recorded as sent so that later setters compare with what went out.
        renderSent[index] = render[index];
    }
    renderDirty = 0;
    for (uint32_t word = 0; word < 2; ++word) {
        for (uint64_t mask = samplerDirty[word]; mask != 0; mask &= mask - 1) {
            // Turns word and bit back into a slot, so bit 6 of word 1 is slot 70; division and
            // remainder then give the stage and the state.
            const uint32_t slot = word * 64 + static_cast<uint32_t>(std::countr_zero(mask));
            GPU_ApplySamplerState(slot / GPU_SAMPLER_STATE_COUNT, slot % GPU_SAMPLER_STATE_COUNT,
                                  sampler[slot]);
            samplerSent[slot] = sampler[slot];
        }
        samplerDirty[word] = 0;
    }
    anyDirty = 0;
}

void CGPUState::ForceFlushAll() {
    // Marks all render states, so they go out even where the wanted value equals the recorded one.
    // This helps when the device no longer holds what was sent to it.
    renderDirty = (uint64_t{1} << GPU_RENDER_STATE_COUNT) - 1;
    samplerDirty[0] |= (uint64_t{1} << GPU_SAMPLER_STATE_COUNT) - 1;
    anyDirty = 1;
    Flush();
}

// Translates one state into the device's own numbering. Values with a restricted range go through
// the helpers above, while switches, masks and reference values are passed as they are.
void GPU_ApplyRenderState(uint32_t index, uint32_t value) {
    gpu::Device* device = GraphicsDevice;
    if (!device) return;
    switch (index) {
    case eGPURS_ZEnable:
        device->SetRenderState(gpu::RS_ZENABLE, value);
        break;
    case eGPURS_FillMode:
        // 1 is points and 2 is wireframe; any other value draws solid.
        device->SetRenderState(gpu::RS_FILLMODE, value == 1   ? gpu::FILL_POINT
                                                 : value == 2 ? gpu::FILL_WIREFRAME
                                                              : gpu::FILL_SOLID);
        break;
    case eGPURS_ShadeMode:
        // Only 1 is flat, in line with GPU_SetShading, which sends 1 for flat and 2 for smooth.
        device->SetRenderState(gpu::RS_SHADEMODE, value == 1 ? gpu::SHADE_FLAT : gpu::SHADE_GOURAUD);
        break;
    case eGPURS_ZWriteEnable:
        device->SetRenderState(gpu::RS_ZWRITEENABLE, value);
        break;
    case eGPURS_AlphaTestEnable:
        device->SetRenderState(gpu::RS_ALPHATESTENABLE, value);
        break;
    case eGPURS_SrcBlend:
        device->SetRenderState(gpu::RS_SRCBLEND, BlendFactor(value));
        break;
    case eGPURS_DestBlend:
        device->SetRenderState(gpu::RS_DESTBLEND, BlendFactor(value));
        break;
    case eGPURS_CullMode:
        // 1 and 2 choose the winding that is dropped; 0 and all other values draw both sides.
        device->SetRenderState(gpu::RS_CULLMODE, value == 1   ? gpu::CULL_CW
                                                 : value == 2 ? gpu::CULL_CCW
                                                              : gpu::CULL_NONE);
        break;
    case eGPURS_ZFunc:
        device->SetRenderState(gpu::RS_ZFUNC, CompareFunction(value));
        break;
    case eGPURS_AlphaRef:
        device->SetRenderState(gpu::RS_ALPHAREF, value);
        break;
    case eGPURS_AlphaFunc:
        device->SetRenderState(gpu::RS_ALPHAFUNC, CompareFunction(value));
        break;
    case eGPURS_AlphaBlendEnable:
        device->SetRenderState(gpu::RS_ALPHABLENDENABLE, value);
        break;
    case eGPURS_FogEnable:
        device->SetRenderState(gpu::RS_FOGENABLE, value);
        break;
    case eGPURS_FogColour:
        device->SetRenderState(gpu::RS_FOGCOLOR, value);
        break;
    case eGPURS_FogTableMode:
        device->SetRenderState(gpu::RS_FOGTABLEMODE, FogMode(value));
        break;
    case eGPURS_FogStart:
        // The value is already the bit pattern of a float, made by FloatBits, and so is the fog
        // end.
        device->SetRenderState(gpu::RS_FOGSTART, value);
        break;
    case eGPURS_FogEnd:
        device->SetRenderState(gpu::RS_FOGEND, value);
        break;
    case eGPURS_RangeFogEnable:
        device->SetRenderState(gpu::RS_RANGEFOGENABLE, value);
        break;
    case eGPURS_Lighting:
        device->SetRenderState(gpu::RS_LIGHTING, value);
        break;
    case eGPURS_FogVertexMode:
        device->SetRenderState(gpu::RS_FOGVERTEXMODE, FogMode(value));
        break;
    case eGPURS_ColourWriteEnable:
        // Four bits, one per colour channel; higher bits are dropped.
        device->SetRenderState(gpu::RS_COLORWRITEENABLE, value & 15);
        break;
    case eGPURS_StencilEnable:
        device->SetRenderState(gpu::RS_STENCILENABLE, value);
        break;
    case eGPURS_StencilFail:
        device->SetRenderState(gpu::RS_STENCILFAIL, StencilOperation(value));
        break;
    case eGPURS_StencilZFail:
        device->SetRenderState(gpu::RS_STENCILZFAIL, StencilOperation(value));
        break;
    case eGPURS_StencilPass:
        device->SetRenderState(gpu::RS_STENCILPASS, StencilOperation(value));
        break;
    case eGPURS_StencilFunc:
        device->SetRenderState(gpu::RS_STENCILFUNC, CompareFunction(value));
        break;
    case eGPURS_StencilRef:
        device->SetRenderState(gpu::RS_STENCILREF, value);
        break;
    case eGPURS_StencilReadMask:
        device->SetRenderState(gpu::RS_STENCILMASK, value);
        break;
    case eGPURS_StencilWriteMask:
        device->SetRenderState(gpu::RS_STENCILWRITEMASK, value);
        break;
    // States without a case of their own, such as eGPURS_SrcBlendAlpha, are kept in GPUState but
    // cause no device call.
    default:
        break;
    }
}

void GPU_ApplySamplerState(uint32_t stage, uint32_t state, uint32_t value) {
    gpu::Device* device = GraphicsDevice;
    if (!device || stage >= GPU_SAMPLER_STAGE_COUNT) return;
    // Both readings of the value are worked out up front and the state decides which one counts.
    // As a filter, 1 is linear and the rest point; as an address mode, 0 wraps and the rest clamp.
    const uint32_t filter = value == 1 ? gpu::TEXF_LINEAR : gpu::TEXF_POINT;
    const uint32_t address = value != 0 ? gpu::TADDRESS_CLAMP : gpu::TADDRESS_WRAP;
    switch (state) {
    case eGPUSS_MagFilter:
        device->SetSamplerState(stage, gpu::SAMP_MAGFILTER, filter);
        break;
    case eGPUSS_MinFilter:
        device->SetSamplerState(stage, gpu::SAMP_MINFILTER, filter);
        break;
    case eGPUSS_AddressU:
        device->SetSamplerState(stage, gpu::SAMP_ADDRESSU, address);
        break;
    case eGPUSS_AddressV:
        device->SetSamplerState(stage, gpu::SAMP_ADDRESSV, address);
        break;
    default:
        break;
    }
}

void GPU_SetBlendModeExt(uint32_t source, uint32_t destination) {
    GPUState.SetRenderState(eGPURS_SrcBlend, source);
    GPUState.SetRenderState(eGPURS_DestBlend, destination);
    GPUState.SetRenderState(eGPURS_SrcBlendAlpha, source);
    GPUState.SetRenderState(eGPURS_DestBlendAlpha, destination);
}

// Picks the source and destination factors. Mode 1 adds the source, weighted by its alpha, to what
// is there; mode 3 draws no source colour and multiplies the target by one minus the source, so
// white turns it black. Any unlisted number gives ordinary alpha blending.
void GPU_SetBlendMode(int mode) {
    switch (mode) {
    case 1:
        GPU_SetBlendModeExt(gpu::BLEND_SRCALPHA, gpu::BLEND_ONE);
        break;
    case 2:
        GPU_SetBlendModeExt(gpu::BLEND_SRCALPHA, gpu::BLEND_INVSRCCOLOR);
        break;
    case 3:
        GPU_SetBlendModeExt(gpu::BLEND_ZERO, gpu::BLEND_INVSRCCOLOR);
        break;
    default:
        GPU_SetBlendModeExt(gpu::BLEND_SRCALPHA, gpu::BLEND_INVSRCALPHA);
        break;
    }
}

void GPU_SetColourWriteEnable(int red, int green, int blue, int alpha) {
    // Red is bit 0, green bit 1, blue bit 2 and alpha bit 3, so everything but green gives 1 + 4 +
    // 8 = 13.
    const uint32_t mask =
        (red != 0 ? 1u : 0u) | (green > 0 ? 2u : 0u) | (blue > 0 ? 4u : 0u) | (alpha > 0 ? 8u : 0u);
    GPUState.SetRenderState(eGPURS_ColourWriteEnable, mask);
}

void GPU_SetAlphaTestEnable(bool on) {
    // Without a device the request is dropped and not recorded in GPUState.
    if (GraphicsDevice) GPUState.SetRenderState(eGPURS_AlphaTestEnable, on ? 1 : 0);
}
bool GPU_GetAlphaTestEnable() {
    return GPUState.GetRenderState(eGPURS_AlphaTestEnable) != 0;
}
void GPU_SetAlphaTestRef(uint32_t value) {
    GPUState.SetRenderState(eGPURS_AlphaRef, value);
}
uint32_t GPU_GetAlphaTestRef() {
    return GPUState.GetRenderState(eGPURS_AlphaRef);
}

void GPU_SetTexInterpolation(uint32_t stage, int on) {
    // Checked before the arrays are touched, so a stage that does not exist changes nothing.
    if (stage >= GPU_SAMPLER_STAGE_COUNT) return;
    g_TexInterpolation[stage] = static_cast<uint8_t>(on);
    GPUState.SetSamplerState(stage, eGPUSS_MagFilter, on ? 1 : 0);
    GPUState.SetSamplerState(stage, eGPUSS_MinFilter, on ? 1 : 0);
}
void GPU_SetTexInterpolationAll(bool on) {
    for (uint32_t stage = 0; stage < GPU_SAMPLER_STAGE_COUNT; ++stage)
        GPU_SetTexInterpolation(stage, on ? 1 : 0);
}
int GPU_GetTexInterpolation() {
    // Stage 0 answers for all stages, even when another was set on its own.
    return g_TexInterpolation[0];
}

void GPU_SetTexRepeat(uint32_t stage, int on) {
    if (stage >= GPU_SAMPLER_STAGE_COUNT) return;
    g_TexRepeat[stage] = static_cast<uint8_t>(on);
    // Inverted on purpose of the mapping in GPU_ApplySamplerState, where 0 wraps and 1 clamps:
    // repeating on sends 0.
    GPUState.SetSamplerState(stage, eGPUSS_AddressU, on ? 0 : 1);
    GPUState.SetSamplerState(stage, eGPUSS_AddressV, on ? 0 : 1);
}
void GPU_SetTexRepeatAll(bool on) {
    for (uint32_t stage = 0; stage < GPU_SAMPLER_STAGE_COUNT; ++stage)
        GPU_SetTexRepeat(stage, on ? 1 : 0);
}
int GPU_GetTexRepeat() {
    return g_TexRepeat[0];
}

void GPU_SetTexBlending(bool on) {
    // Vertices already queued belong to the old combiner and have to be drawn before it changes.
    GraphicsFlush();
    TextureStage_SetCombiner(on);
}

void GPU_SetCulling(bool on) {
    // 2 drops counter-clockwise triangles and 0 drops none.
    GPUState.SetRenderState(eGPURS_CullMode, on ? 2 : 0);
}

void GPU_SetHidden(bool on) {
    g_DepthTestWanted = on;
    // The test is on only when both the 3D mode and the request say so, while GPU_GetHidden goes
    // on reporting the request alone.
    GPUState.SetRenderState(eGPURS_ZEnable, g_3DMode && on ? 1 : 0);
}
bool GPU_GetHidden() {
    return g_DepthTestWanted;
}

void GPU_SetLighting(bool on) {
    GPUState.SetRenderState(eGPURS_Lighting, on ? 1 : 0);
}
void GPU_SetShading(bool smooth) {
    GPUState.SetRenderState(eGPURS_ShadeMode, smooth ? 2 : 1);
}
void GPU_SetZWriteEnable(bool on) {
    GPUState.SetRenderState(eGPURS_ZWriteEnable, on ? 1 : 0);
}
void GPU_SetPerspective(bool on) {
    g_Perspective = on;
}
bool GPU_GetPerspective() {
    return g_Perspective;
}

void GPU_ApplyFog() {
    if (!g_FogEnabled) {
        GPUState.SetRenderState(eGPURS_FogEnable, 0);
        return;
    }
    // Kind 1 has the fog worked out per pixel from a table, kind 2 per vertex and by true distance
    // from the eye.
    switch (Graphics_GetFogKind()) {
    case 1:
        GPUState.SetRenderState(eGPURS_FogEnable, 1);
        GPUState.SetRenderState(eGPURS_FogTableMode, gpu::FOG_LINEAR);
        break;
    case 2:
        GPUState.SetRenderState(eGPURS_FogEnable, 1);
        GPUState.SetRenderState(eGPURS_FogVertexMode, gpu::FOG_LINEAR);
        GPUState.SetRenderState(eGPURS_RangeFogEnable, 1);
        break;
    default:
        // With no usable kind the request itself is cancelled, so later calls leave the fog off
        // until GPU_SetFog asks again.
        g_FogEnabled = false;
        GPUState.SetRenderState(eGPURS_FogEnable, 0);
        return;
    }
    GPUState.SetRenderState(eGPURS_FogColour, g_FogColour);
    GPU_UpdateFogRange();
}

void GPU_SetFog(bool on, int32_t colour, int32_t start, int32_t end) {
    g_FogEnabled = on;
    g_FogColour = Colour_WithAlpha(colour, 255);
    // The distances are cut to signed 16 bits before they become floats, so 40000 turns into
    // -25536.
    g_FogStart = static_cast<float>(static_cast<int16_t>(start));
    g_FogEnd = static_cast<float>(static_cast<int16_t>(end));
    GPU_ApplyFog();
}

// Depends on the current projection, so it has to run again after the projection changes for the
// fog to match.
void GPU_UpdateFogRange() {
    float start = g_FogStart, end = g_FogEnd;
    if (ProjectionIsOrtho) {
        // An orthographic view measures fog in depth from 0 to 1, so the distances are scaled to
        // that. With near 0 and far 32000, a start of 250 becomes 0.0078125 and an end of 1000
        // becomes 0.03125. Near and far must differ.
        const float range = ProjectionFar - ProjectionNear;
        start = (start - ProjectionNear) / range;
        end = (end - ProjectionNear) / range;
    }
    GPUState.SetRenderState(eGPURS_FogStart, FloatBits(start));
    GPUState.SetRenderState(eGPURS_FogEnd, FloatBits(end));
}

// ---- device viewport and pixel transfer ----

void Graphics_SetDeviceViewport(int32_t x, int32_t y, int32_t width, int32_t height) {
    if (!GraphicsDevice) return;
    gpu::Viewport viewport;
    viewport.x = uint32_t(x), viewport.y = uint32_t(y), viewport.width = uint32_t(width),
    viewport.height = uint32_t(height);
    // The viewport keeps the full depth range, so depths reach the buffer unscaled.
    viewport.minZ = 0.0f, viewport.maxZ = 1.0f;
    GraphicsDevice->SetViewport(viewport);
}

namespace {

// The device and the texture are ready for a transfer: flushed, display readable, texture made.
bool PrepareTransfer(CNativeTexture* record) {
    gpu::Device* device = GraphicsDevice;
    if (!device || !record) return false;
    // Queued drawing may still use or change the texture and has to land before its pixels are
    // moved.
    GraphicsFlush();
    gpu::DisplayMode mode;
    if (gpu::Failed(device->GetDisplayMode(mode))) return false;
    NativeTexture_CreateIfWaiting(record);
    // Making the texture can fail, so the callers go on only when there is one.
    return record->texture != nullptr;
}

// Both pitches count bytes and may differ, since a locked texture can have padding after each row.
// They are 64 bits wide, so the row offsets do not overflow.
void CopyRows(uint8_t* destination, int64_t destinationPitch, const uint8_t* source, int64_t sourcePitch,
              int32_t rows, size_t rowBytes) {
    for (int32_t row = 0; row < rows; ++row)
        memcpy(destination + row * destinationPitch, source + row * sourcePitch, rowBytes);
}

} // namespace

// The device reads and writes a rectangle of any texture's level in place, render targets included, so
// neither direction goes through a staging target and a copy between the two.
uint8_t* NativeTexture_ReadPixels(CNativeTexture* record, int32_t x, int32_t y, int32_t width,
                                  int32_t height) {
    x = std::max(x, 0), y = std::max(y, 0);
    if (width <= 0 || height <= 0 || !PrepareTransfer(record)) return nullptr;
    // Cuts the size to what the texture holds from that start. Reading 100 pixels at x = 50 from a
    // texture 128 wide copies 78.
    const int32_t copyWidth = std::min(width, record->width - x),
                  copyHeight = std::min(height, record->height - y);
    if (copyWidth <= 0 || copyHeight <= 0) return nullptr;
    // The block keeps the size asked for, not the cut one, so a caller can index it by its own
    // width. In the example above the rows are still 400 bytes apart. The caller owns the block.
    const int64_t pitch = int64_t(width) * 4;
    auto* block = static_cast<uint8_t*>(VEL_ALLOC(size_t(pitch) * size_t(height), true));
    const gpu::Rect rect{x, y, x + copyWidth, y + copyHeight};
    gpu::LockedRect locked;
    if (gpu::Failed(record->texture->LockRect(0, locked, &rect, gpu::LOCK_READONLY))) {
        MemoryManager_Free(block);
        return nullptr;
    }
    CopyRows(block, pitch, static_cast<uint8_t*>(locked.bits), locked.pitch, copyHeight,
             size_t(copyWidth) * 4);
    record->texture->UnlockRect(0);
    return block;
}

void NativeTexture_WritePixels(CNativeTexture* record, int32_t x, int32_t y, int32_t width, int32_t height,
                               const uint8_t* pixels) {
    x = std::max(x, 0), y = std::max(y, 0);
    if (width <= 0 || height <= 0 || !pixels || !PrepareTransfer(record)) return;
    const int32_t copyWidth = std::min(width, record->width - x),
                  copyHeight = std::min(height, record->height - y);
    // The device takes the row pitch as a 32-bit number, so a width whose rows would not fit is
    // refused.
    if (copyWidth <= 0 || copyHeight <= 0 || int64_t(width) * 4 > std::numeric_limits<int32_t>::max()) return;
    const gpu::Rect rect{x, y, x + copyWidth, y + copyHeight};
    record->rewritten = true;
    // The pitch comes from the full width, because the caller's rows keep that spacing even when
    // only their left part is written.
    if (gpu::Failed(record->texture->WriteRect(0, &rect, pixels, width * 4))) return;
    if (!(record->flags & NATIVE_TEXTURE_POOL_MANAGED)) record->flags |= NATIVE_TEXTURE_RESOLVE;
}

void NativeTexture_CopyRect(CNativeTexture* destination, int32_t dx, int32_t dy, CNativeTexture* source,
                            int32_t sx, int32_t sy, int32_t width, int32_t height) {
    if (!GraphicsDevice || !destination || !source) return;
    NativeTexture_CreateIfWaiting(destination);
    NativeTexture_CreateIfWaiting(source);
    GraphicsFlush();
    // Clipped in 64 bits: rectangles from a script may lie anywhere in the 32-bit range.
    int64_t x = dx, y = dy, fromX = sx, fromY = sy, w = width, h = height;
    // Trimming the source's left edge moves the target by the same amount. Source x -10, target x
    // 100 and width 50 become 0, 110 and 40.
    if (fromX < 0) w += fromX, x -= fromX, fromX = 0;
    if (fromY < 0) h += fromY, y -= fromY, fromY = 0;
    // The same for a target that starts outside. This can only move the source further right, so
    // the source start cleared above stays at 0 or more.
    if (x < 0) fromX -= x, w += x, x = 0;
    if (y < 0) fromY -= y, h += y, y = 0;
    // The right and bottom edges are cut by whichever texture ends first.
    w = std::min({w, destination->width - x, source->width - fromX});
    h = std::min({h, destination->height - y, source->height - fromY});
    if (w <= 0 || h <= 0) return;
    // After the clipping all the edges lie inside the textures, so narrowing them back to 32 bits
    // loses nothing.
    const gpu::Rect from{int32_t(fromX), int32_t(fromY), int32_t(fromX + w), int32_t(fromY + h)};
    const gpu::Rect to{int32_t(x), int32_t(y), int32_t(x + w), int32_t(y + h)};
    GraphicsDevice->StretchRect(source->colourSurface, &from, destination->colourSurface, &to,
                                gpu::TEXF_LINEAR);
    destination->flags |= NATIVE_TEXTURE_RESOLVE;
    destination->rewritten = true;
}
