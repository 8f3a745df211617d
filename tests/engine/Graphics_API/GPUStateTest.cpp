// The GPU state cache: what reaches the device, when, and what the stack restores.
#include "tests/support/RendererFixture.h"

#include "Graphics_API/Graphics_Batch.h"
#include "host/gpu/Gpu.h"

#include <bit>

namespace gpu = host::gpu;

namespace {

using GPUStateTest = RendererTest;

// Dirty means different from what the device last received, not merely written to. Blending is on
// after start-up, so 0 marks the state dirty and 1 clears the mark again.
TEST_F(GPUStateTest, AStateSetBackToWhatWasSentSendsNothing) {
    GPUState.SetRenderState(eGPURS_AlphaBlendEnable, 0);
    EXPECT_TRUE(GPUState.AnyDirty());
    GPUState.SetRenderState(eGPURS_AlphaBlendEnable, 1);
    EXPECT_FALSE(GPUState.AnyDirty());
    GPUState.Flush();
    EXPECT_EQ(Count("SetRenderState"), 0u);
}

TEST_F(GPUStateTest, StatesAreTranslatedWhenSent) {
    struct Case {
        uint32_t index, value;
        const char* sent;
    };
    // Values out of range fall back to a fixed device value (source blend 40 to 1, fill mode 9 to
    // 3), cull modes move up by one, and the colour mask keeps its low four bits: 0x1F becomes 15.
    const Case cases[] = {
        {eGPURS_SrcBlend, 40, "SetRenderState(19,1)"},
        {eGPURS_ZFunc, 0, "SetRenderState(23,8)"},
        {eGPURS_CullMode, 1, "SetRenderState(22,2)"},
        {eGPURS_CullMode, 2, "SetRenderState(22,3)"},
        {eGPURS_FillMode, 9, "SetRenderState(8,3)"},
        {eGPURS_FogTableMode, 7, "SetRenderState(35,3)"},
        {eGPURS_StencilPass, 9, "SetRenderState(55,1)"},
        {eGPURS_ColourWriteEnable, 0x1F, "SetRenderState(168,15)"},
    };
    // Each value must differ from the one last sent, or the cache would send nothing and the case
    // would fail.
    for (const Case& test : cases) {
        device->ClearLog();
        GPUState.SetRenderState(test.index, test.value);
        GPUState.Flush();
        EXPECT_EQ(Calls("SetRenderState"), std::vector<std::string>{test.sent})
            << test.index << "=" << test.value;
    }
    device->ClearLog();
    GPUState.SetRenderState(eGPURS_SeparateAlphaBlend, 1); // kept, never sent
    GPUState.Flush();
    EXPECT_EQ(Count("SetRenderState"), 0u);
}

// Each level saves its own number, so the pops can be checked one by one from 31 down to 0.
TEST_F(GPUStateTest, StackOverflowAndUnderflowAreReportedOnce) {
    for (int level = 0; level < 32; ++level) {
        GPUState.SetRenderState(eGPURS_AlphaRef, uint32_t(level));
        GPUState.Push();
    }
    GPUState.SetRenderState(eGPURS_AlphaRef, 99);
    // The 33rd push is dropped with a message: the depth stays 32 and the 99 is not saved, so the
    // first pop brings back 31.
    GPUState.Push();
    EXPECT_EQ(consoles.debug.text, "GPU state stack has run out of space\n");
    EXPECT_EQ(GPUState.Depth(), 32);
    for (int level = 31; level >= 0; --level) {
        GPUState.Pop();
        EXPECT_EQ(GPUState.GetRenderState(eGPURS_AlphaRef), uint32_t(level));
    }
    consoles.debug.text.clear();
    // The 50 makes the restore visible: a pop on the empty stack reports the error, yet still
    // loads the bottom entry, whose value is 0.
    GPUState.SetRenderState(eGPURS_AlphaRef, 50);
    GPUState.Pop();
    EXPECT_EQ(consoles.debug.text, "Attempting to drop below bottom of GPU state stack\n");
    EXPECT_EQ(GPUState.GetRenderState(eGPURS_AlphaRef), 0u); // level 0 again
}

TEST_F(GPUStateTest, BlendModesAndTheirDefault) {
    // Mode 7 is no known mode and gets normal alpha blending.
    GPU_SetBlendMode(7);
    EXPECT_EQ(GPUState.GetRenderState(eGPURS_SrcBlend), gpu::BLEND_SRCALPHA);
    EXPECT_EQ(GPUState.GetRenderState(eGPURS_DestBlend), gpu::BLEND_INVSRCALPHA);
    GPU_SetBlendMode(1);
    EXPECT_EQ(GPUState.GetRenderState(eGPURS_DestBlend), gpu::BLEND_ONE);
    // The alpha channel's destination factor follows the colour's.
    EXPECT_EQ(GPUState.GetRenderState(eGPURS_DestBlendAlpha), gpu::BLEND_ONE);
}

TEST_F(GPUStateTest, ForceFlushAllResendsEveryRenderStateButOnlyStageZerosSamplers) {
    GPUState.ForceFlushAll();
    // Every render state but the seven that send nothing (0, 14, 19, 22 and 33 to 35).
    EXPECT_EQ(Count("SetRenderState"), 36u - 7u);
    // Four sampler states for stage 0 alone; a caller that needs the other stages sent again
    // cannot rely on this call.
    const std::vector<std::string> samplers = Calls("SetSamplerState");
    EXPECT_EQ(samplers.size(), 4u);
    for (const std::string& line : samplers)
        EXPECT_EQ(line.rfind("SetSamplerState(0,", 0), 0u) << line;
}

TEST_F(GPUStateTest, ASamplerOfTheLastStageIsSentLikeTheFirst) {
    // The display came up without interpolation and clamping.
    GPU_SetTexRepeat(7, 1);
    // Each setter writes a pair: both filters here, both address modes above. The flush sends them
    // in its own order, so the filters come first although repeat was set first.
    GPU_SetTexInterpolation(7, 1);
    GPUState.Flush();
    EXPECT_EQ(Calls("SetSamplerState"),
              (std::vector<std::string>{"SetSamplerState(7,5,2)", "SetSamplerState(7,6,2)",
                                        "SetSamplerState(7,1,1)", "SetSamplerState(7,2,1)"}));
}

TEST_F(GPUStateTest, FogFollowsTheDevicesFogKindAndTheOrthographicDepthRange) {
    // 0x10000 + 1000 is cut to 1000, which gives a start of 999 / 31999, about 0.031. The colour
    // has red and blue swapped and gets full alpha.
    GPU_SetFog(true, 0x0000FF, 0x10000 + 1000, 17000);
    EXPECT_EQ(GPUState.GetRenderState(eGPURS_FogEnable), 1u);
    EXPECT_EQ(GPUState.GetRenderState(eGPURS_FogColour), 0xFFFF0000u);
    EXPECT_EQ(GPUState.GetRenderState(eGPURS_FogTableMode), gpu::FOG_LINEAR);
    // Only the low 16 bits count; orthographic distances are fractions of 1 to 32000.
    const float start = std::bit_cast<float>(GPUState.GetRenderState(eGPURS_FogStart));
    // The cache keeps states as 32-bit integers, so a float such as the fog start is stored by its
    // bits and must be cast back, not converted.
    EXPECT_FLOAT_EQ(start, (1000.0f - 1.0f) / 31999.0f);
    GPU_SetFog(false, 0, 0, 0);
    EXPECT_EQ(GPUState.GetRenderState(eGPURS_FogEnable), 0u);
}

} // namespace
