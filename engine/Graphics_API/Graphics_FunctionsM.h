#pragma once
// The GPU state cache: drawing sets render and sampler states here in engine values; they reach the device
// only when the vertex batch is drawn, so a batch always draws under the states of its reservations.

#include <cstdint>

constexpr uint32_t GPU_RENDER_STATE_COUNT = 36;
constexpr uint32_t GPU_SAMPLER_STAGE_COUNT = 8;
constexpr uint32_t GPU_SAMPLER_STATE_COUNT = 10;
constexpr int GPU_STATE_STACK_SIZE = 32;

// Engine render-state indices.
enum GPURenderState : uint32_t {
    eGPURS_ZEnable = 1,
    eGPURS_FillMode = 2,
    eGPURS_ShadeMode = 3,
    eGPURS_ZWriteEnable = 4,
    eGPURS_AlphaTestEnable = 5,
    eGPURS_SrcBlend = 6,
    eGPURS_DestBlend = 7,
    eGPURS_CullMode = 8,
    eGPURS_ZFunc = 9,
    eGPURS_AlphaRef = 10,
    eGPURS_AlphaFunc = 11,
    eGPURS_AlphaBlendEnable = 12,
    eGPURS_FogEnable = 13,
    eGPURS_FogColour = 15,
    eGPURS_FogTableMode = 16,
    eGPURS_FogStart = 17,
    eGPURS_FogEnd = 18,
    eGPURS_RangeFogEnable = 20,
    eGPURS_Lighting = 21,
    eGPURS_FogVertexMode = 23,
    eGPURS_ColourWriteEnable = 24,
    eGPURS_StencilEnable = 25,
    eGPURS_StencilFail = 26,
    eGPURS_StencilZFail = 27,
    eGPURS_StencilPass = 28,
    eGPURS_StencilFunc = 29,
    eGPURS_StencilRef = 30,
    eGPURS_StencilReadMask = 31,
    eGPURS_StencilWriteMask = 32,
    eGPURS_SeparateAlphaBlend = 33,
    eGPURS_SrcBlendAlpha = 34,
    eGPURS_DestBlendAlpha = 35,
};

// Engine sampler-state indices (per stage).
enum GPUSamplerState : uint32_t {
    eGPUSS_MagFilter = 0,
    eGPUSS_MinFilter = 1,
    eGPUSS_AddressU = 2,
    eGPUSS_AddressV = 3,
    eGPUSS_MipFilter = 4,
    eGPUSS_MinMip = 5,
    eGPUSS_MaxMip = 6,
    eGPUSS_MipBias = 7,
    eGPUSS_MaxAniso = 8,
    eGPUSS_MipEnable = 9,
};

class CGPUState {
  public:
    CGPUState() { SetDefaults(); }
    void SetDefaults();
    void SetRenderState(uint32_t index, uint32_t value);
    uint32_t GetRenderState(uint32_t index) const;
    void SetSamplerState(uint32_t stage, uint32_t state, uint32_t value);
    uint32_t GetSamplerState(uint32_t stage, uint32_t state) const;
    void Push();
    void Pop();
    // Sends every dirty state.
    void Flush();
    // Every render state and stage 0's sampler states are sent again (after a device reset).
    void ForceFlushAll();
    // Non-zero exactly when some state waits to be sent; the batcher tests it.
    uint32_t AnyDirty() const { return anyDirty; }
    int Depth() const { return depth; }

  private:
    static constexpr uint32_t kSamplerSlots = GPU_SAMPLER_STAGE_COUNT * GPU_SAMPLER_STATE_COUNT;
    struct Level {
        uint32_t render[GPU_RENDER_STATE_COUNT];
        uint32_t sampler[kSamplerSlots];
    };
    void SetSamplerSlot(uint32_t slot, uint32_t value);
    void UpdateAnyDirty();

    uint64_t renderDirty = 0;
    uint64_t samplerDirty[2] = {0, 0};
    uint32_t renderSent[GPU_RENDER_STATE_COUNT] = {};
    uint32_t samplerSent[kSamplerSlots] = {};
    uint32_t render[GPU_RENDER_STATE_COUNT] = {};
    uint32_t sampler[kSamplerSlots] = {};
    uint32_t anyDirty = 0;
    Level stack[GPU_STATE_STACK_SIZE];
    int depth = 0;
};
extern CGPUState GPUState;

// Translate one engine state to the device's and send it; unused states send nothing.
void GPU_ApplyRenderState(uint32_t index, uint32_t value);
void GPU_ApplySamplerState(uint32_t stage, uint32_t state, uint32_t value);

// Back ends of the state-changing built-ins.
void GPU_SetBlendMode(int mode);
void GPU_SetBlendModeExt(uint32_t source, uint32_t destination);
void GPU_SetColourWriteEnable(int red, int green, int blue, int alpha);
void GPU_SetAlphaTestEnable(bool on);
bool GPU_GetAlphaTestEnable();
void GPU_SetAlphaTestRef(uint32_t value);
uint32_t GPU_GetAlphaTestRef();
void GPU_SetTexInterpolationAll(bool on);
void GPU_SetTexInterpolation(uint32_t stage, int on);
int GPU_GetTexInterpolation();
void GPU_SetTexRepeatAll(bool on);
void GPU_SetTexRepeat(uint32_t stage, int on);
int GPU_GetTexRepeat();
void GPU_SetTexBlending(bool on);
void GPU_SetCulling(bool on);
void GPU_SetHidden(bool on);
bool GPU_GetHidden();
void GPU_SetLighting(bool on);
void GPU_SetShading(bool smooth);
void GPU_SetZWriteEnable(bool on);
void GPU_SetPerspective(bool on);
bool GPU_GetPerspective();
void GPU_SetFog(bool on, int32_t colour, int32_t start, int32_t end);
// Applies the kept fog settings again (drawing defaults after a reset).
void GPU_ApplyFog();
void GPU_UpdateFogRange();

// ---- device viewport and pixel transfer ----
class CNativeTexture;

void Graphics_SetDeviceViewport(int32_t x, int32_t y, int32_t width, int32_t height);
// A width x height block of B, G, R, A pixels of the texture from (x, y); what lies past its edges stays 0.
// Null when nothing can be read. Freed with MemoryManager_Free.
uint8_t* NativeTexture_ReadPixels(CNativeTexture* record, int32_t x, int32_t y, int32_t width,
                                  int32_t height);
void NativeTexture_WritePixels(CNativeTexture* record, int32_t x, int32_t y, int32_t width, int32_t height,
                               const uint8_t* pixels);
void NativeTexture_CopyRect(CNativeTexture* destination, int32_t dx, int32_t dy, CNativeTexture* source,
                            int32_t sx, int32_t sy, int32_t width, int32_t height);
