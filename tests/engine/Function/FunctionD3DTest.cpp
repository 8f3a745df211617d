// The 3D family: which rows each package version registers, the legacy fog setting, the matrix and
// frustum built-ins, and the GPU-state built-ins of version-2 packages on the recording device.
#include "BuiltinCall.h"
#include "tests/support/RendererFixture.h"
#include "tests/support/RuntimeErrorCapture.h"

#include "Code/ValueConversion.h"
#include "Function/Function_Builtin.h"
#include "Function/Function_D3D.h"
#include "Function/Function_Data_Structures.h"
#include "Graphics/Graphics_Support.h"
#include "Graphics_API/Graphics_Batch.h"
#include "Graphics_API/Graphics_FunctionsM.h"
#include "Runner/Runner_Form.h"
#include "Support/Support_Data_Structures.h"

#include <bit>
#include <cmath>

namespace {

class D3DBuiltins : public RendererTest {
  protected:
    void SetUp() override {
        RendererTest::SetUp();
        CommandLine.headless = true;
        Register(false);
    }
    void TearDown() override {
        GPUState.SetDefaults();
        GraphicsFlush();
        PackageIsVersion2 = false;
        ProjectionIsOrtho = true;
        BuiltinFunction_FreeAll();
        DS_DestroyAll();
        ErrorReport_ClearAborting();
        RendererTest::TearDown();
    }
    void Register(bool version2) {
        PackageIsVersion2 = version2;
        BuiltinFunction_FreeAll();
        Function_D3D_Init();
        Function_Data_Structures_Init();
        ErrorLast.clear();
    }
    static bool Registered(const char* name) {
        int32_t id = -1;
        return BuiltinFunction_Find(name, &id);
    }
    std::vector<double> Reals(const vel::Value& array) {
        std::vector<double> reals;
        vel::Value copy = array;
        for (int32_t i = 0; ScriptValue* element = ArgArrayElementPtr(&copy, i); ++i)
            reals.push_back(ValueToReal(element));
        return reals;
    }
    vel::Value Array(const std::vector<double>& values) {
        vel::Value array;
        ResultArrayOfReals(&array, values.data(), int32_t(values.size()));
        return array;
    }
};

TEST_F(D3DBuiltins, EachPackageVersionRegistersItsOwnRows) {
    const char* always[] = {"matrix_get", "matrix_multiply", "frustum_test_sphere", "draw_texture_flush",
                            "draw_flush"};
    for (bool version2 : {false, true}) {
        Register(version2);
        for (const char* name : always)
            EXPECT_TRUE(Registered(name)) << name << " " << version2;
        EXPECT_EQ(Registered("d3d_set_fog"), !version2);
        EXPECT_EQ(Registered("draw_enable_alphablend"), !version2);
        EXPECT_EQ(Registered("gpu_set_fog"), version2);
        EXPECT_EQ(Registered("gpu_set_state"), version2);
    }
    ExpectRegistrationOrder({{"gpu_set_blendenable", 1},
                             {"gpu_set_fog", -1},
                             {"gpu_set_colourwriteenable", -1},
                             {"gpu_set_tex_repeat_ext", 2},
                             {"gpu_set_tex_mip_enable_ext", 2},
                             {"gpu_get_blendenable", 0},
                             {"gpu_get_colourwriteenable", 0},
                             {"gpu_get_tex_repeat_ext", 1},
                             {"gpu_get_tex_mip_enable_ext", 1},
                             {"gpu_push_state", 0},
                             {"gpu_pop_state", 0},
                             {"gpu_get_state", 0},
                             {"gpu_set_state", 1}},
                            false);
}

TEST_F(D3DBuiltins, LegacyFogTakesStartAndEndAsSixteenBitNumbers) {
    // Under a perspective projection the distances reach the device as they are.
    ProjectionIsOrtho = false;
    CallBuiltin("d3d_set_fog", {1, 16777215, 0, 70000});
    GraphicsFlush();
    EXPECT_EQ(Count("SetRenderState(28,1)"), 1u);
    EXPECT_EQ(Count("SetRenderState(37," + std::to_string(std::bit_cast<uint32_t>(4464.0f)) + ")"), 1u);
    CallBuiltin("d3d_set_fog", {1, 8421504, 40000, 0});
    GraphicsFlush();
    EXPECT_EQ(Count("SetRenderState(36," + std::to_string(std::bit_cast<uint32_t>(-25536.0f)) + ")"), 1u);
    EXPECT_EQ(Count("SetRenderState(34," + std::to_string(0xFF808080u) + ")"), 1u);
}

TEST_F(D3DBuiltins, MatricesAreBuiltMultipliedAndCheckedAsScriptsSeeThem) {
    const std::vector<double> built = Reals(CallBuiltin("matrix_build", {0, 0, 0, 0, 0, 90, 1, 1, 1}));
    ASSERT_EQ(built.size(), 16u);
    const double rows[8] = {0, -1, 0, 0, 1, 0, 0, 0};
    for (int i = 0; i < 8; ++i)
        EXPECT_NEAR(built[size_t(i)], rows[i], 1e-6) << i;
    const std::vector<double> translate = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 5, 6, 7, 1};
    EXPECT_EQ(Reals(CallBuiltin("matrix_transform_vertex", {Array(translate), 1, 2, 3})),
              (std::vector<double>{6, 8, 10}));
    EXPECT_EQ(Reals(CallBuiltin("matrix_multiply", {Array(translate), Array(translate)}))[12], 10);
    CallBuiltin("matrix_set", {2, Array(translate)});
    EXPECT_EQ(Reals(CallBuiltin("matrix_get", {2})), translate);

    RuntimeErrorCapture errors;
    CallBuiltin("matrix_multiply", {Array(std::vector<double>(15, 1)), Array(translate)});
    CallBuiltin("matrix_multiply", {1, Array(translate)});
    EXPECT_EQ(errors.texts, (std::vector<std::string>{"Illegal matrix expected array with 16 elements",
                                                      "Illegal argument type expected array"}));
    const struct {
        const char* builtin;
        std::vector<vel::Value> args;
        const char* message;
    } fatal[] = {
        {"matrix_get", {3}, "Illegal matrix type"},
        {"matrix_set", {1, 5}, "Illegal matrix"},
        {"matrix_build", {1, 2}, "Illegal argument count or type"},
        {"matrix_build_projection_perspective",
         {0, 10, 1, 100},
         "matrix_build_projection_perspective() - can't have width or height of zero"},
        {"matrix_build_projection_perspective_fov",
         {60, 0, 1, 100},
         "matrix_build_projection_perspective_fov() - can't have fov or aspect of zero"},
        {"matrix_transform_vertex", {Array({1, 2}), 0, 0, 0}, "Illegal argument type"},
    };
    for (const auto& c : fatal) {
        ErrorReport_ClearAborting();
        ErrorLast.clear();
        CallBuiltin(c.builtin, c.args);
        EXPECT_NE(ErrorLast.find(std::string("FATAL ERROR")), std::string::npos) << c.builtin;
        EXPECT_NE(ErrorLast.find(c.message), std::string::npos) << c.builtin << ": " << ErrorLast;
    }
}

TEST_F(D3DBuiltins, TheFrustumRejectsOnlySpheresWhollyOutsideOnePlane) {
    // Identity transforms give planes of unit normals: x and y from -1 to 1, z from 0 to 1.
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    Graphics_SetMatrix(MATRIX_VIEW, identity);
    Graphics_SetMatrix(MATRIX_PROJECTION, identity);
    // Before any build every plane is zero: a sphere of no radius passes.
    EXPECT_EQ(CallBuiltin("frustum_test_sphere", {1e6, 0, 0, 0}).Real(), 1);
    CallBuiltin("frustum_build", {});
    const struct {
        double x, z, r, inside;
    } cases[] = {{0, 0.5, 0, 1}, {3, 0.5, 1, 0}, {3, 0.5, 2.5, 1}, {0, -2, 1, 0}, {0, 5, 10, 1}};
    for (const auto& c : cases)
        EXPECT_EQ(CallBuiltin("frustum_test_sphere", {c.x, 0, c.z, c.r}).Real(), c.inside)
            << c.x << "," << c.z;
}

class GpuStateBuiltins : public D3DBuiltins {
  protected:
    void SetUp() override {
        D3DBuiltins::SetUp();
        Register(true);
    }
};

TEST_F(GpuStateBuiltins, SettersWriteTheCacheAndGettersReadItBack) {
    CallBuiltin("gpu_set_colorwriteenable", {-1, -1, -1, -1});
    EXPECT_EQ(GPUState.GetRenderState(eGPURS_ColourWriteEnable), 9u);
    EXPECT_EQ(Reals(CallBuiltin("gpu_get_colourwriteenable", {})), (std::vector<double>{1, 0, 0, 1}));
    CallBuiltin("gpu_set_colourwriteenable", {Array({1, 1, 1, 0})});
    EXPECT_EQ(GPUState.GetRenderState(eGPURS_ColourWriteEnable), 7u);

    CallBuiltin("gpu_set_blendmode", {7});
    EXPECT_EQ(Reals(CallBuiltin("gpu_get_blendmode_ext", {})), (std::vector<double>{5, 6}));
    EXPECT_EQ(CallBuiltin("gpu_get_blendmode", {}).Real(), 0);
    CallBuiltin("gpu_set_blendmode_ext", {5, 2});
    EXPECT_EQ(CallBuiltin("gpu_get_blendmode", {}).Real(), 1);
    CallBuiltin("gpu_set_blendmode_ext_sepalpha", {Array({2, 3, 4, 5})});
    EXPECT_EQ(CallBuiltin("gpu_get_blendmode", {}).Real(), -1);
    EXPECT_EQ(GPUState.GetRenderState(eGPURS_SeparateAlphaBlend), 1u);

    CallBuiltin("gpu_set_fog", {1, 255, 10, 100});
    EXPECT_EQ(Reals(CallBuiltin("gpu_get_fog", {})), (std::vector<double>{1, double(0xFFFF0000u), 10, 100}));
    CallBuiltin("gpu_set_fog", {0, 65280, 0, 5});
    EXPECT_EQ(Reals(CallBuiltin("gpu_get_fog", {})), (std::vector<double>{0, double(0xFFFF0000u), 10, 100}));

    CallBuiltin("gpu_set_tex_mip_bias_ext", {3, 0.5});
    EXPECT_EQ(CallBuiltin("gpu_get_tex_mip_bias_ext", {3}).Real(), 0.5);
    EXPECT_EQ(CallBuiltin("gpu_get_tex_mip_bias_ext", {8}).Real(), -1);
    EXPECT_EQ(CallBuiltin("gpu_get_texfilter_ext", {8}).Real(), 0);
    CallBuiltin("gpu_set_texrepeat", {false});
    EXPECT_EQ(CallBuiltin("gpu_get_texrepeat_ext", {5}).Real(), 0);
    CallBuiltin("gpu_set_texrepeat_ext", {5, true});
    EXPECT_EQ(CallBuiltin("gpu_get_tex_repeat_ext", {5}).Real(), 1);
    CallBuiltin("gpu_set_zwriteenable", {0.7});
    EXPECT_EQ(CallBuiltin("gpu_get_zwriteenable", {}).Real(), 1);
    EXPECT_TRUE(ErrorLast.empty()) << ErrorLast;
}

TEST_F(GpuStateBuiltins, WrongArgumentsAreReportedAndChangeNothing) {
    const uint32_t blend = GPUState.GetRenderState(eGPURS_AlphaBlendEnable);
    const struct {
        const char* builtin;
        std::vector<vel::Value> args;
        const char* message;
    } cases[] = {
        {"gpu_set_blendenable",
         {},
         "gpu_set_blendenable() - wrong number of parameters (takes a single true\x0C"
         "alse parameter)"},
        {"gpu_set_fog",
         {1, 2},
         "gpu_set_fog() - wrong number of parameters (parameters are (enable, color, start, end))"},
        {"gpu_set_fog", {Array({1, 2, 3})}, "gpu_set_fog() - invalid array (must be 4 values)"},
        {"gpu_set_blendmode_ext", {Array({1})}, "gpu_set_blendmode_ext() - invalid array (must be 2 values)"},
        {"gpu_set_texfilter_ext",
         {1},
         "gpu_set_texfilter_ext() - incorrect number of parameters, should be (stage,linear)"},
        {"gpu_get_zfunc", {1}, "gpu_get_zfunc() - shouldn't take any arguments"},
        {"gpu_set_state", {99}, "gpu_set_state() - ds_map index is invalid"},
    };
    for (const auto& c : cases) {
        ErrorLast.clear();
        CallBuiltin(c.builtin, c.args);
        EXPECT_NE(ErrorLast.find(c.message), std::string::npos) << c.builtin << ": " << ErrorLast;
    }
    EXPECT_EQ(GPUState.GetRenderState(eGPURS_AlphaBlendEnable), blend);
    // Anisotropy outside 1 to 16 is refused on the console, before the stage is looked at.
    const uint32_t aniso = GPUState.GetSamplerState(2, eGPUSS_MaxAniso);
    CallBuiltin("gpu_set_tex_max_aniso", {0});
    CallBuiltin("gpu_set_tex_max_aniso_ext", {9, 4});
    CallBuiltin("gpu_set_tex_max_aniso_ext", {2, 17});
    EXPECT_EQ(consoles.debug.Lines("gpu_set_tex_max_aniso() - value must be between 1 and 16").size(), 2u);
    EXPECT_EQ(GPUState.GetSamplerState(2, eGPUSS_MaxAniso), aniso);
}

TEST_F(GpuStateBuiltins, TheStateMapRoundTripsAndPushedStatesComeBack) {
    CallBuiltin("gpu_set_tex_min_mip_ext", {4, 2.5});
    CallBuiltin("gpu_set_fog", {1, 255, 3.25, 9});
    uint32_t render[GPU_RENDER_STATE_COUNT], sampler[GPU_SAMPLER_STAGE_COUNT][GPU_SAMPLER_STATE_COUNT];
    for (uint32_t i = 0; i < GPU_RENDER_STATE_COUNT; ++i)
        render[i] = GPUState.GetRenderState(i);
    for (uint32_t stage = 0; stage < GPU_SAMPLER_STAGE_COUNT; ++stage)
        for (uint32_t state = 0; state < GPU_SAMPLER_STATE_COUNT; ++state)
            sampler[stage][state] = GPUState.GetSamplerState(stage, state);
    const vel::Value map = CallBuiltin("gpu_get_state", {});
    EXPECT_EQ(CallBuiltin("ds_map_size", {map}).Real(), 98);
    EXPECT_EQ(CallBuiltin("ds_map_find_value", {map, "mipmip4"}).Real(), 2.5);
    EXPECT_EQ(CallBuiltin("ds_map_find_value", {map, "fogstart"}).Real(), 3.25);
    CallBuiltin("ds_map_add", {map, 17, 3}); // a numeric key is skipped

    GraphicsFlush();
    CallBuiltin("gpu_push_state", {});
    CallBuiltin("gpu_set_tex_min_mip_ext", {4, 0});
    CallBuiltin("gpu_set_cullmode", {2});
    CallBuiltin("gpu_set_fog", {0, 0, 0, 0});
    GraphicsFlush();
    device->ClearLog();
    CallBuiltin("gpu_pop_state", {});
    GraphicsFlush();
    // What changed since the push goes back to the device.
    EXPECT_EQ(Count("SetRenderState(28,1)"), 1u);
    EXPECT_EQ(GPUState.GetSamplerState(4, eGPUSS_MinMip), std::bit_cast<uint32_t>(2.5f));

    CallBuiltin("gpu_set_cullmode", {2});
    CallBuiltin("gpu_set_tex_min_mip_ext", {4, 7});
    CallBuiltin("gpu_set_state", {map});
    for (uint32_t i = 0; i < GPU_RENDER_STATE_COUNT; ++i)
        EXPECT_EQ(GPUState.GetRenderState(i), render[i]) << i;
    for (uint32_t stage = 0; stage < GPU_SAMPLER_STAGE_COUNT; ++stage)
        for (uint32_t state = 0; state < GPU_SAMPLER_STATE_COUNT; ++state)
            EXPECT_EQ(GPUState.GetSamplerState(stage, state), sampler[stage][state]) << stage << "," << state;
    EXPECT_TRUE(ErrorLast.empty()) << ErrorLast;
}

} // namespace
