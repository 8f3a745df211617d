// The 3D family: which rows each package version registers, the legacy fog setting, the matrix and
// frustum built-ins, and the GPU-state built-ins of version-2 packages on the recording device.
#include "BuiltinCall.h"
#include "tests/support/RendererFixture.h"
#include "tests/support/DebugTags.h"
#include "tests/support/RuntimeErrorCapture.h"
#include "tests/support/SaveAreaTest.h"

#include "Value/ValueConversion.h"
#include "Function/Function_Builtin.h"
#include "Function/Function_D3D.h"
#include "Function/Function_Data_Structures.h"
#include "Buffer/Buffer_Manager.h"
#include "Buffer/IBuffer.h"
#include "Graphics/Graphics_3D_Model.h"
#include "Graphics/Graphics_Draw.h"
#include "Graphics/Graphics_Support.h"
#include "Graphics_API/GraphicsRecorder.h"
#include "Graphics_API/Graphics_3D.h"
#include "Graphics_API/Graphics_Batch.h"
#include "Graphics_API/Graphics_FunctionsM.h"
#include "Graphics_API/Graphics_Light.h"
#include "Graphics_API/Graphics_Primitive3D.h"
#include "Base/Runner_Package.h"
#include "Support/Support_Data_Structures.h"

#include <bit>
#include <cmath>

namespace {

// Runs script built-ins by name against the recording device, so a test can check a call's answer,
// the renderer's globals it changed and the device calls it caused. A test begins with the older
// package's rows registered, and the ones about newer packages call Register(true) themselves.
// Device output is checked after GraphicsFlush wherever a built-in merely changes pending state.
// Reals and Array carry matrices and lists between C++ and script values.
class D3DBuiltins : public RendererTest {
  protected:
    void SetUp() override {
        RendererTest::SetUp();
        CommandLine.headless = true;
        Register(false);
    }
    // The built-ins write to globals that outlive a test, so their values are put back here by
    // hand. The flush comes after the resets, so the restored states are sent on before the base
    // class tears down the renderer. A test that changes another global has to add its reset here.
    void TearDown() override {
        Graphics_Set3DMode(false);
        TransformStack_Clear();
        Model_DestroyAll();
        GPU_SetTexRepeatAll(false);
        GPUState.SetDefaults();
        GraphicsFlush();
        PackageIsVersion2 = false;
        ProjectionIsOrtho = true;
        BuiltinFunction_FreeAll();
        DS_DestroyAll();
        ErrorReport_ClearAborting();
        RendererTest::TearDown();
    }
    // The version flag has to be set before the rows are registered, because it decides which
    // family Function_D3D_Init adds. The old rows are freed first, or those of the other version
    // would still be found by name. The data structure rows are needed for the ds_map calls on the
    // state map, and ErrorLast is emptied so that a test can end by expecting it to be empty.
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
    // The length is not asked for: the loop ends at the first index for which no element pointer
    // comes back. An answer without elements therefore gives an empty vector, which the
    // draw_light_get test relies on for its error cases. The value is copied because the accessor
    // takes a pointer to a non-const value.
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

TEST_F(D3DBuiltins, TheDebuggerIsToldOfATextureFlush) {
    const GameTagsSwitch tags;
    CallBuiltin("draw_texture_flush", {});
    // Comparing the whole list rather than searching in it also proves that one flush leaves
    // exactly one tag.
    EXPECT_EQ(TakeDebugTags(), (DebugTagList{{DEBUG_TAG_SURFACE, "Flushed all textures"}}));
}

TEST_F(D3DBuiltins, EachPackageVersionRegistersItsOwnRows) {
    const char* always[] = {"matrix_get", "matrix_multiply", "frustum_test_sphere", "draw_texture_flush",
                            "draw_flush"};
    // The order matters: the loop ends with the version-2 rows registered, and the registration
    // list below is checked against those.
    for (bool version2 : {false, true}) {
        Register(version2);
        for (const char* name : always)
            EXPECT_TRUE(Registered(name)) << name << " " << version2;
        EXPECT_EQ(Registered("d3d_set_fog"), !version2);
        EXPECT_EQ(Registered("draw_enable_alphablend"), !version2);
        EXPECT_EQ(Registered("gpu_set_fog"), version2);
        EXPECT_EQ(Registered("gpu_set_state"), version2);
    }
    // The second number is the argument count a row is registered with. Here -1 stands with
    // built-ins that accept either separate values or one array, such as gpu_set_fog and
    // gpu_set_colourwriteenable, which therefore check their arguments themselves.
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
    // The end distance wraps as an unsigned 16-bit number would: 70000 - 65536 = 4464. The device
    // takes the distance as the bits of a float in an integer state, hence the bit_cast. State 28
    // follows the enable argument and state 37 the end.
    CallBuiltin("d3d_set_fog", {1, 16777215, 0, 70000});
    GraphicsFlush();
    EXPECT_EQ(Count("SetRenderState(28,1)"), 1u);
    EXPECT_EQ(Count("SetRenderState(37," + std::to_string(std::bit_cast<uint32_t>(4464.0f)) + ")"), 1u);
    // The start distance wraps to a signed number: 40000 - 65536 = -25536. The colour 8421504 is
    // 0x808080, and it arrives in state 34 with a full alpha byte in front. Being grey, it says
    // nothing about the order of red and blue.
    CallBuiltin("d3d_set_fog", {1, 8421504, 40000, 0});
    GraphicsFlush();
    EXPECT_EQ(Count("SetRenderState(36," + std::to_string(std::bit_cast<uint32_t>(-25536.0f)) + ")"), 1u);
    EXPECT_EQ(Count("SetRenderState(34," + std::to_string(0xFF808080u) + ")"), 1u);
}

TEST_F(D3DBuiltins, MatricesAreBuiltMultipliedAndCheckedAsScriptsSeeThem) {
    // The arguments are position, rotation and scale, so this is a pure z rotation by 90 degrees.
    // Points are row vectors, which makes the first row the image of the x axis: (1, 0, 0) goes to
    // (0, -1, 0). The comparison is near rather than equal because the cosine of 90 degrees does
    // not come out as an exact zero in floating point.
    const std::vector<double> built = Reals(CallBuiltin("matrix_build", {0, 0, 0, 0, 0, 90, 1, 1, 1}));
    ASSERT_EQ(built.size(), 16u);
    const double rows[8] = {0, -1, 0, 0, 1, 0, 0, 0};
    for (int i = 0; i < 8; ++i)
        EXPECT_NEAR(built[size_t(i)], rows[i], 1e-6) << i;
    // The translation sits in elements 12 to 14. The point (1, 2, 3) moves to (1+5, 2+6, 3+7) =
    // (6, 8, 10), and multiplying the matrix by itself adds the offsets, so element 12 becomes 5 +
    // 5 = 10.
    const std::vector<double> translate = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 5, 6, 7, 1};
    EXPECT_EQ(Reals(CallBuiltin("matrix_transform_vertex", {Array(translate), 1, 2, 3})),
              (std::vector<double>{6, 8, 10}));
    EXPECT_EQ(Reals(CallBuiltin("matrix_multiply", {Array(translate), Array(translate)}))[12], 10);
    CallBuiltin("matrix_set", {2, Array(translate)});
    EXPECT_EQ(Reals(CallBuiltin("matrix_get", {2})), translate);

    // These two mistakes are ordinary runtime errors and are collected by the capture: 15 elements
    // fail the size check, a plain number fails the type check. The mistakes in the table further
    // down are reported as fatal and are looked for in ErrorLast instead.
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
    // A fatal error leaves the reporter in its aborting state, so that is cleared before the next
    // case and once more in TearDown after the last. ErrorLast is emptied too, or a case could
    // pass on the message of the one before.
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
    // The planes are taken from the view and projection matrices at the time of frustum_build, so
    // both are set before it is called. Changing a matrix later would need another build.
    Graphics_SetMatrix(MATRIX_VIEW, identity);
    Graphics_SetMatrix(MATRIX_PROJECTION, identity);
    // Before any build every plane is zero: a sphere of no radius passes.
    EXPECT_EQ(CallBuiltin("frustum_test_sphere", {1e6, 0, 0, 0}).Real(), 1);
    CallBuiltin("frustum_build", {});
    // A sphere fails when its centre lies further outside a plane than its radius. At x = 3 the
    // centre is 2 beyond the plane x = 1, so radius 1 is rejected and radius 2.5 reaches back in.
    // At z = -2 the centre is 2 outside z = 0 and radius 1 is too small, while at z = 5 it is 4
    // beyond z = 1 and radius 10 is enough.
    const struct {
        double x, z, r, inside;
    } cases[] = {{0, 0.5, 0, 1}, {3, 0.5, 1, 0}, {3, 0.5, 2.5, 1}, {0, -2, 1, 0}, {0, 5, 10, 1}};
    for (const auto& c : cases)
        EXPECT_EQ(CallBuiltin("frustum_test_sphere", {c.x, 0, c.z, c.r}).Real(), c.inside)
            << c.x << "," << c.z;
}

// The same fixture with the version-2 rows. The base SetUp registers the older rows first, and the
// second Register replaces them; the inherited TearDown puts the package flag and the GPU state
// back.
class GpuStateBuiltins : public D3DBuiltins {
  protected:
    void SetUp() override {
        D3DBuiltins::SetUp();
        Register(true);
    }
};

TEST_F(GpuStateBuiltins, SettersWriteTheCacheAndGettersReadItBack) {
    // The four channels are kept as one mask with the values 1, 2, 4 and 8 in argument order. The
    // first call leaves 1 + 8 = 9, which the getter unpacks to {1, 0, 0, 1}; the array {1, 1, 1,
    // 0} gives 1 + 2 + 4 = 7. The two spellings, color and colour, write the same state.
    CallBuiltin("gpu_set_colorwriteenable", {-1, -1, -1, -1});
    EXPECT_EQ(GPUState.GetRenderState(eGPURS_ColourWriteEnable), 9u);
    EXPECT_EQ(Reals(CallBuiltin("gpu_get_colourwriteenable", {})), (std::vector<double>{1, 0, 0, 1}));
    CallBuiltin("gpu_set_colourwriteenable", {Array({1, 1, 1, 0})});
    EXPECT_EQ(GPUState.GetRenderState(eGPURS_ColourWriteEnable), 7u);

    // The mode getter works from the stored blend factors and not from the number that was set.
    // Mode 7 is stored as the factors 5 and 6, which read back as mode 0. The factors 5 and 2 read
    // back as mode 1 although no mode was set by number. Separate alpha factors match no simple
    // mode and give -1.
    CallBuiltin("gpu_set_blendmode", {7});
    EXPECT_EQ(Reals(CallBuiltin("gpu_get_blendmode_ext", {})), (std::vector<double>{5, 6}));
    EXPECT_EQ(CallBuiltin("gpu_get_blendmode", {}).Real(), 0);
    CallBuiltin("gpu_set_blendmode_ext", {5, 2});
    EXPECT_EQ(CallBuiltin("gpu_get_blendmode", {}).Real(), 1);
    CallBuiltin("gpu_set_blendmode_ext_sepalpha", {Array({2, 3, 4, 5})});
    EXPECT_EQ(CallBuiltin("gpu_get_blendmode", {}).Real(), -1);
    EXPECT_EQ(GPUState.GetRenderState(eGPURS_SeparateAlphaBlend), 1u);

    // Scripts hold red in the low byte, the device state holds it in bits 16 to 23 below a full
    // alpha byte, so 255 reads back as 0xFFFF0000. The getter returns the stored form, not the
    // number the script passed.
    CallBuiltin("gpu_set_fog", {1, 255, 10, 100});
    EXPECT_EQ(Reals(CallBuiltin("gpu_get_fog", {})), (std::vector<double>{1, double(0xFFFF0000u), 10, 100}));
    // With fog switched off the remaining arguments are dropped: the colour, start and end of the
    // previous call are still there when read back.
    CallBuiltin("gpu_set_fog", {0, 65280, 0, 5});
    EXPECT_EQ(Reals(CallBuiltin("gpu_get_fog", {})), (std::vector<double>{0, double(0xFFFF0000u), 10, 100}));

    CallBuiltin("gpu_set_tex_mip_bias_ext", {3, 0.5});
    EXPECT_EQ(CallBuiltin("gpu_get_tex_mip_bias_ext", {3}).Real(), 0.5);
    // Stage 8 lies outside the range of stages, and the getters answer with a fixed value that
    // differs by built-in: -1 for the mip bias, 0 for the filter. No error is reported for it, as
    // the check of ErrorLast at the end shows.
    EXPECT_EQ(CallBuiltin("gpu_get_tex_mip_bias_ext", {8}).Real(), -1);
    EXPECT_EQ(CallBuiltin("gpu_get_texfilter_ext", {8}).Real(), 0);
    // The call without a stage reaches stage 5 as well; the _ext call then changes that stage by
    // itself. The names texrepeat_ext and tex_repeat_ext read the same state.
    CallBuiltin("gpu_set_texrepeat", {false});
    EXPECT_EQ(CallBuiltin("gpu_get_texrepeat_ext", {5}).Real(), 0);
    CallBuiltin("gpu_set_texrepeat_ext", {5, true});
    EXPECT_EQ(CallBuiltin("gpu_get_tex_repeat_ext", {5}).Real(), 1);
    // A number is taken as a truth value here: 0.7 counts as true, where cutting it to an integer
    // would have stored 0.
    CallBuiltin("gpu_set_zwriteenable", {0.7});
    EXPECT_EQ(CallBuiltin("gpu_get_zwriteenable", {}).Real(), 1);
    EXPECT_TRUE(ErrorLast.empty()) << ErrorLast;
}

TEST_F(GpuStateBuiltins, WrongArgumentsAreReportedAndChangeNothing) {
    // Kept so that the call without arguments, the first case below, can be shown to have left the
    // state alone.
    const uint32_t blend = GPUState.GetRenderState(eGPURS_AlphaBlendEnable);
    // The first message contains a form feed character between "true" and "alse". Its literal is
    // split right after \x0C because a hex escape takes in as many hex digits as follow, and the
    // letter a is one. Joining the two halves would change the text.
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
    // Of these three calls the first and the last have a bad value, 0 and 17, and print the line.
    // The middle one has a good value and a bad stage, 9, and is dropped without it. That makes
    // two lines, and both carry the name without _ext.
    CallBuiltin("gpu_set_tex_max_aniso", {0});
    CallBuiltin("gpu_set_tex_max_aniso_ext", {9, 4});
    CallBuiltin("gpu_set_tex_max_aniso_ext", {2, 17});
    EXPECT_EQ(consoles.debug.Lines("gpu_set_tex_max_aniso() - value must be between 1 and 16").size(), 2u);
    EXPECT_EQ(GPUState.GetSamplerState(2, eGPUSS_MaxAniso), aniso);
}

TEST_F(GpuStateBuiltins, TheStateMapRoundTripsAndPushedStatesComeBack) {
    // Values with a fraction are chosen on purpose: these states are kept as float bits in
    // integers, so a conversion slip on the way into the map or back would not give 2.5 or 3.25
    // again.
    CallBuiltin("gpu_set_tex_min_mip_ext", {4, 2.5});
    CallBuiltin("gpu_set_fog", {1, 255, 3.25, 9});
    // A full copy of the cache, taken before the map is made. The map has to bring back exactly
    // this at the end, whatever was pushed, popped or set in between.
    uint32_t render[GPU_RENDER_STATE_COUNT], sampler[GPU_SAMPLER_STAGE_COUNT][GPU_SAMPLER_STATE_COUNT];
    for (uint32_t i = 0; i < GPU_RENDER_STATE_COUNT; ++i)
        render[i] = GPUState.GetRenderState(i);
    for (uint32_t stage = 0; stage < GPU_SAMPLER_STAGE_COUNT; ++stage)
        for (uint32_t state = 0; state < GPU_SAMPLER_STATE_COUNT; ++state)
            sampler[stage][state] = GPUState.GetSamplerState(stage, state);
    // The map holds readable values and not raw bits. Sampler keys end in the number of their
    // stage, so "mipmip4" is the minimum mip of stage 4 set above. The total of 98 entries changes
    // when a state is added to or dropped from the map.
    const vel::Value map = CallBuiltin("gpu_get_state", {});
    EXPECT_EQ(CallBuiltin("ds_map_size", {map}).Real(), 98);
    EXPECT_EQ(CallBuiltin("ds_map_find_value", {map, "mipmip4"}).Real(), 2.5);
    EXPECT_EQ(CallBuiltin("ds_map_find_value", {map, "fogstart"}).Real(), 3.25);
    CallBuiltin("ds_map_add", {map, 17, 3}); // a numeric key is skipped

    // Fog is already on, and this flush brings the device up to date before the push. The later
    // changes are flushed as well, so that the device really holds fog off when the state is
    // popped. The log is emptied after that, and the one SetRenderState(28,1) counted below can
    // come from nothing but the pop.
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

    // Two states are moved away from the snapshot so that gpu_set_state has something to undo. The
    // comparison then covers the complete cache, which also catches a state that the map fails to
    // carry.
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

// ---- the legacy 3D family ----

TEST_F(D3DBuiltins, TheLegacyFamilyBelongsToOlderPackagesAndTheStackAndLightRowsToNewerOnes) {
    const char* legacy[] = {"d3d_start",        "d3d_transform_stack_push",
                            "d3d_model_floor",  "d3d_light_enable",
                            "d3d_set_lighting", "d3d_vertex_normal_texture_colour"};
    const char* newer[] = {"matrix_stack_push", "matrix_stack_is_empty", "draw_light_define_ambient",
                           "draw_light_get",    "draw_set_lighting",     "draw_get_lighting"};
    for (bool version2 : {false, true}) {
        Register(version2);
        for (const char* name : legacy)
            EXPECT_EQ(Registered(name), !version2) << name;
        for (const char* name : newer)
            EXPECT_EQ(Registered(name), version2) << name;
    }
    Register(false);
    // The starting values differ from each other and from any matching pair, so the comparison
    // fails if a name is not found. With both names missing it would compare -2 with -1 + 1 = 0.
    // Otherwise it shows that the two spellings take neighbouring ids.
    int32_t color = -1, colour = -2;
    BuiltinFunction_Find("d3d_vertex_color", &color);
    BuiltinFunction_Find("d3d_vertex_colour", &colour);
    EXPECT_EQ(colour, color + 1);
    ExpectRegistrationOrder({{"d3d_start", 0},
                             {"d3d_end", 0},
                             {"d3d_set_perspective", 1},
                             {"d3d_set_hidden", 1},
                             {"d3d_set_depth", 1},
                             {"d3d_set_shading", 1},
                             {"d3d_set_fog", 4}},
                            true);
    // The list runs on from the legacy rows into matrix_get, which both package versions have, and
    // so pins where the shared rows begin. A row moved from one group to the other breaks it even
    // if the names and argument counts stay the same.
    ExpectRegistrationOrder({{"d3d_model_floor", 9},
                             {"d3d_light_define_ambient", 1},
                             {"d3d_light_define_direction", 5},
                             {"d3d_light_define_point", 6},
                             {"d3d_light_enable", 2},
                             {"d3d_set_lighting", 1},
                             {"Quoll_EnableAlphaBlend", 1},
                             {"draw_enable_alphablend", 1},
                             {"matrix_get", 1}},
                            true);
    Register(true);
    // The same for newer packages: the matrix stack rows lie between the shared draw_flush and the
    // first gpu_ setter. The light rows in the next list follow gpu_set_state, the last of the
    // gpu_ family.
    ExpectRegistrationOrder({{"draw_flush", 0},
                             {"matrix_stack_push", 0},
                             {"matrix_stack_pop", 0},
                             {"matrix_stack_set", 1},
                             {"matrix_stack_clear", 0},
                             {"matrix_stack_top", 0},
                             {"matrix_stack_is_empty", 0},
                             {"gpu_set_blendenable", 1}},
                            true);
    ExpectRegistrationOrder({{"gpu_set_state", 1},
                             {"draw_light_define_ambient", 1},
                             {"draw_light_define_direction", 5},
                             {"draw_light_define_point", 6},
                             {"draw_light_enable", 2},
                             {"draw_set_lighting", 1},
                             {"draw_light_get_ambient", 0},
                             {"draw_light_get", 1},
                             {"draw_get_lighting", 0}},
                            true);
}

TEST_F(D3DBuiltins, ThreeDModeBringsDepthTestingAndTheDrawDepth) {
    CallBuiltin("d3d_set_depth", {20000});
    EXPECT_EQ(g_DrawDepth, 0.0f); // older packages outside 3D mode draw 2D at depth 0
    // Inside 3D mode the script's depth is used, with an upper limit: 20000 becomes 16000, while
    // -123.5 lies within the range and is kept as it is. The same call made before d3d_start left
    // the depth at 0. Render state 7 goes to 1 here and back to 0 after d3d_end.
    EXPECT_EQ(CallBuiltin("d3d_start", {}).Real(), 1);
    EXPECT_TRUE(GPU_GetPerspective());
    GraphicsFlush();
    EXPECT_EQ(Count("SetRenderState(7,1)"), 1u);
    CallBuiltin("d3d_set_depth", {20000});
    EXPECT_EQ(g_DrawDepth, 16000.0f);
    CallBuiltin("d3d_set_depth", {-123.5});
    EXPECT_EQ(g_DrawDepth, -123.5f);

    // A second start is no change: the open batch is not drawn.
    ASSERT_NE(Graphics_AllocVerts(4, nullptr, VERTEX_SIZE_COLOUR, 3), nullptr);
    device->ClearLog();
    CallBuiltin("d3d_start", {});
    EXPECT_EQ(Count("DrawPrimitive"), 0u);
    CallBuiltin("d3d_end", {});
    EXPECT_EQ(Count("DrawPrimitive"), 1u);
    EXPECT_FALSE(GPU_GetPerspective());
    EXPECT_FALSE(GPU_GetHidden());
    GraphicsFlush();
    EXPECT_EQ(Count("SetRenderState(7,0)"), 1u);

    // 3D mode is off again at this point. The result is still 16000 and not 0, so for newer
    // packages the draw depth does not depend on the mode.
    Register(true);
    Graphics_SetDrawDepth(20000);
    EXPECT_EQ(g_DrawDepth, 16000.0f);
}

// Where a point lands on the target: view x projection, divided by w.
std::array<double, 2> Projected(double x, double y, double z) {
    // The point is treated as a row vector, so x, y and w come from the first, second and fourth
    // columns of the product. Dividing by w is what brings a perspective point into the range -1
    // to 1. Depth is not returned, and a point with w of zero must not be passed.
    float view[16], projection[16], m[16];
    Graphics_GetMatrix(MATRIX_VIEW, view);
    Graphics_GetMatrix(MATRIX_PROJECTION, projection);
    Matrix_Multiply(m, view, projection);
    const double w = x * m[3] + y * m[7] + z * m[11] + m[15];
    return {(x * m[0] + y * m[4] + z * m[8] + m[12]) / w, (x * m[1] + y * m[5] + z * m[9] + m[13]) / w};
}

TEST_F(D3DBuiltins, TwoDimensionalProjectionsShowTheirRectangle) {
    Graphics_SetViewport(0, 0, 640, 480);
    CallBuiltin("d3d_set_projection_ortho", {0, 0, 640, 480, 0});
    EXPECT_EQ(g_Ortho2DProjection, 1);
    EXPECT_TRUE(ProjectionIsOrtho);
    // Clip space: x to the right, y upward; the top-left corner is (-1, 1).
    const struct {
        // The last entry lies at z = 500 and still lands in the centre: depth does not move a
        // point in an orthographic projection. The tolerance of 0.01 is about three pixels at a
        // width of 640, so a half-pixel offset in the projection does not fail the test.
        double x, y, z, clipX, clipY;
    } ortho[] = {{0, 0, 0, -1, 1}, {640, 480, 0, 1, -1}, {320, 240, 500, 0, 0}};
    for (const auto& c : ortho) {
        const auto at = Projected(c.x, c.y, c.z);
        EXPECT_NEAR(at[0], c.clipX, 0.01) << c.x << "," << c.y;
        EXPECT_NEAR(at[1], c.clipY, 0.01) << c.x << "," << c.y;
    }
    CallBuiltin("d3d_set_projection_perspective", {0, 0, 640, 480, 0});
    EXPECT_EQ(g_Ortho2DProjection, 0);
    EXPECT_FALSE(ProjectionIsOrtho);
    // In perspective y grows upward on the screen: (0, 0) is the bottom-left corner.
    const auto corner = Projected(0, 0, 0);
    EXPECT_NEAR(corner[0], -1, 0.01);
    EXPECT_NEAR(corner[1], -1, 0.01);
    const auto opposite = Projected(640, 480, 0);
    EXPECT_NEAR(opposite[0], 1, 0.01);
    EXPECT_NEAR(opposite[1], 1, 0.01);

    // The arguments are the eye (0, 0, -10), the target (0, 0, 0), the up vector, then the angle,
    // the aspect and the near and far distances. The last two are also kept in globals. The target
    // has to land in the middle of the screen whatever the angle is.
    CallBuiltin("d3d_set_projection_ext", {0, 0, -10, 0, 0, 0, 0, 1, 0, 90, 1, 2, 500});
    EXPECT_EQ(ProjectionNear, 2.0f);
    EXPECT_EQ(ProjectionFar, 500.0f);
    const auto ahead = Projected(0, 0, 0);
    EXPECT_NEAR(ahead[0], 0, 1e-2);
    EXPECT_NEAR(ahead[1], 0, 1e-2);
}

TEST_F(D3DBuiltins, WorldTransformsComposeInTheOrderTheyAreAdded) {
    const auto world = [this] { return Reals(CallBuiltin("matrix_get", {MATRIX_WORLD})); };
    // Sends a point through the current world transform by way of the built-in, so the tests below
    // see what a script would see.
    const auto through = [this](double x, double y, double z) {
        return Reals(CallBuiltin("d3d_transform_vertex", {x, y, z}));
    };
    CallBuiltin("d3d_transform_set_identity", {});
    EXPECT_EQ(world(), (std::vector<double>{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}));
    EXPECT_EQ(through(3, 4, 5), (std::vector<double>{3, 4, 5}));
    CallBuiltin("d3d_transform_set_translation", {1, 2, 3});
    EXPECT_EQ(world(), (std::vector<double>{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 2, 3, 1}));
    // An added transform is applied after what is there already. The offsets (1, 2, 3) become
    // (1*2, 2*3, 3*4) = (2, 6, 12); in the other order they would have stayed (1, 2, 3).
    CallBuiltin("d3d_transform_add_scaling", {2, 3, 4});
    // Translated first, then scaled: the translation is scaled too.
    EXPECT_EQ(world(), (std::vector<double>{2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4, 0, 2, 6, 12, 1}));

    // The first two rows use the same rotation and translation in opposite orders. Rotating first
    // gives (0, -1, 0) and then (10, -1, 0); translating first gives (11, 0, 0) and then (0, -11,
    // 0). In the third row the point lies on the axis of rotation, so neither step moves it. Each
    // case starts with a "set" built-in, which replaces the world, so nothing carries over from
    // the case before.
    const struct {
        const char* first;
        std::vector<vel::Value> firstArgs;
        const char* then;
        std::vector<vel::Value> thenArgs;
        double x, y, z;
    } orders[] = {
        // A z rotation by 90 degrees takes (1, 0, 0) to (0, -1, 0) (y grows downward).
        {"d3d_transform_set_rotation_z", {90}, "d3d_transform_add_translation", {10, 0, 0}, 10, -1, 0},
        {"d3d_transform_set_translation", {10, 0, 0}, "d3d_transform_add_rotation_z", {90}, 0, -11, 0},
        {"d3d_transform_set_rotation_x", {90}, "d3d_transform_add_scaling", {1, 1, 2}, 1, 0, 0},
        {"d3d_transform_set_scaling", {2, 2, 2}, "d3d_transform_add_rotation_y", {180}, -2, 0, 0},
        // About the z axis by the negated angle: the same as rotation_z by the angle.
        {"d3d_transform_set_rotation_axis",
         {0, 0, 1, -90},
         "d3d_transform_add_translation",
         {0, 0, 1},
         0,
         1,
         1},
    };
    for (const auto& c : orders) {
        CallBuiltin(c.first, c.firstArgs);
        CallBuiltin(c.then, c.thenArgs);
        const std::vector<double> point = through(1, 0, 0);
        ASSERT_EQ(point.size(), 3u);
        EXPECT_NEAR(point[0], c.x, 1e-5) << c.first << " then " << c.then;
        EXPECT_NEAR(point[1], c.y, 1e-5) << c.first << " then " << c.then;
        EXPECT_NEAR(point[2], c.z, 1e-5) << c.first << " then " << c.then;
    }
}

TEST_F(D3DBuiltins, TheTransformStackKeepsFiftyOneWorldsAndRefusesBeyondIt) {
    const auto call = [](const char* name) { return CallBuiltin(name, {}).Real(); };
    const auto worldX = [this] { return Reals(CallBuiltin("matrix_get", {MATRIX_WORLD}))[12]; };
    // Empty: every reading answer is 0 and the world stays.
    CallBuiltin("d3d_transform_set_translation", {7, 0, 0});
    EXPECT_EQ(call("d3d_transform_stack_empty"), 1);
    for (const char* name :
         {"d3d_transform_stack_pop", "d3d_transform_stack_top", "d3d_transform_stack_discard"})
        EXPECT_EQ(call(name), 0) << name;
    EXPECT_EQ(worldX(), 7);

    // Pushed 1, 2; top restores 2 and keeps it; pop restores 2, then 1; discard drops without restoring.
    CallBuiltin("d3d_transform_set_translation", {1, 0, 0});
    EXPECT_EQ(call("d3d_transform_stack_push"), 1);
    CallBuiltin("d3d_transform_set_translation", {2, 0, 0});
    EXPECT_EQ(call("d3d_transform_stack_push"), 1);
    CallBuiltin("d3d_transform_set_translation", {3, 0, 0});
    EXPECT_EQ(call("d3d_transform_stack_top"), 1);
    EXPECT_EQ(worldX(), 2);
    // The world is moved to 3 again after the top call. Without this it would already be 2, and
    // the pop could not be seen to restore anything.
    CallBuiltin("d3d_transform_set_translation", {3, 0, 0});
    EXPECT_EQ(call("d3d_transform_stack_pop"), 1);
    EXPECT_EQ(worldX(), 2);
    EXPECT_EQ(call("d3d_transform_stack_pop"), 1);
    EXPECT_EQ(worldX(), 1);
    EXPECT_EQ(call("d3d_transform_stack_empty"), 1);
    EXPECT_EQ(call("d3d_transform_stack_push"), 1);
    CallBuiltin("d3d_transform_set_translation", {4, 0, 0});
    EXPECT_EQ(call("d3d_transform_stack_discard"), 1);
    EXPECT_EQ(worldX(), 4);
    EXPECT_EQ(call("d3d_transform_stack_empty"), 1);

    // 51 fit; the 52nd changes nothing; 51 pops succeed, the next does not.
    for (int i = 0; i < TRANSFORM_STACK_SIZE; ++i) {
        CallBuiltin("d3d_transform_set_translation", {double(i), 0, 0});
        ASSERT_EQ(call("d3d_transform_stack_push"), 1) << i;
    }
    EXPECT_EQ(call("d3d_transform_stack_push"), 0);
    EXPECT_EQ(g_TransformStackTop, TRANSFORM_STACK_SIZE - 1);
    for (int i = TRANSFORM_STACK_SIZE - 1; i >= 0; --i) {
        ASSERT_EQ(call("d3d_transform_stack_pop"), 1) << i;
        EXPECT_EQ(worldX(), i);
    }
    EXPECT_EQ(call("d3d_transform_stack_pop"), 0);
    EXPECT_EQ(call("d3d_transform_stack_push"), 1);
    CallBuiltin("d3d_transform_stack_clear", {});
    EXPECT_EQ(call("d3d_transform_stack_empty"), 1);
    EXPECT_EQ(worldX(), 0); // clearing leaves the world as it is
}

TEST_F(D3DBuiltins, LightsReachTheDeviceAndAreCheckedByIndex) {
    // The arguments are the index, the position, the range and the colour. The linear fall-off is
    // 1 / range, so 50 gives 0.02. A range of 0 is kept out of the division and gives 0, a light
    // that does not fade.
    CallBuiltin("d3d_light_define_point", {3, 10, 20, 30, 0, 0x00FF00});
    const host::gpu::Light& point = device->LightAt(3);
    EXPECT_EQ(point.type, host::gpu::LIGHT_POINT);
    EXPECT_EQ(point.attenuation0, 1.0f);
    EXPECT_EQ(point.attenuation1, 0.0f); // range 0: no linear fall-off
    EXPECT_EQ(point.diffuse.g, 1.0f);
    EXPECT_EQ(point.diffuse.a, 0.0f);
    CallBuiltin("d3d_light_define_point", {3, 10, 20, 30, 50, 0x00FF00});
    EXPECT_FLOAT_EQ(device->LightAt(3).attenuation1, 0.02f);
    // The length of the direction is dropped: (0, 0, 2) becomes (0, 0, 1) for the device. The
    // renderer's own copy points the opposite way, (0, 0, -1), and that copy is what
    // draw_light_get reports.
    CallBuiltin("d3d_light_define_direction", {2, 0, 0, 2, 0xFF});
    EXPECT_EQ(device->LightAt(2).direction.z, 1.0f); // normalised, not negated on the device
    EXPECT_EQ(g_LightDirection[2][2], -1.0f);
    CallBuiltin("d3d_light_enable", {2, true});
    EXPECT_TRUE(device->LightEnabled(2));
    // The ambient colour reaches state 139 with red and blue exchanged, 0x0000FF as 0xFF0000, and
    // without an alpha byte. The same call sets the material once.
    CallBuiltin("d3d_light_define_ambient", {0x0000FF});
    EXPECT_EQ(Count("SetMaterial"), 1u);
    EXPECT_EQ(Count("SetRenderState(139," + std::to_string(0xFF0000u) + ")"), 1u);
    EXPECT_EQ(device->CurrentMaterial().diffuse.r, 1.0f);
    CallBuiltin("d3d_set_lighting", {true});
    GraphicsFlush();
    EXPECT_EQ(Count("SetRenderState(137,1)"), 1u);
    EXPECT_EQ(g_LightingOn, 1);
    CallBuiltin("d3d_set_lighting", {false});

    // Out of range: reported, nothing changes.
    RuntimeErrorCapture errors;
    // Light 0 has not been touched by this test. It is watched because an index clamped into the
    // range, -1 to 0, would overwrite it with the range of 1 passed below.
    const float before[4] = {g_LightPosRange[0][0], g_LightPosRange[0][1], g_LightPosRange[0][2],
                             g_LightPosRange[0][3]};
    device->ClearLog();
    // One step beyond each end of the range 0 to 7. Both built-ins are tried with each index, and
    // the log must show that neither reached the device.
    for (double index : {8.0, -1.0}) {
        ErrorLast.clear();
        CallBuiltin("d3d_light_define_point", {index, 1, 1, 1, 1, 0xFFFFFF});
        EXPECT_NE(ErrorLast.find("Light index out of range - must be between 0 and 7 (inclusive)"),
                  std::string::npos)
            << index;
        CallBuiltin("d3d_light_enable", {index, true});
    }
    EXPECT_EQ(Count("SetLight"), 0u);
    EXPECT_EQ(Count("LightEnable"), 0u);
    EXPECT_EQ(g_LightPosRange[0][3], before[3]);
}

TEST_F(D3DBuiltins, NewerPackagesReadTheirLightsBack) {
    Register(true);
    // The answer starts with whether the light is enabled and then its kind, 0 for a direction and
    // 1 for a point. The direction comes back normalised and negated, (0, 0, 2) as (0, 0, -1). The
    // colour keeps the script's byte order with full alpha added: 0x0000FF reads as 0xFF0000FF,
    // which is 4278190335.
    CallBuiltin("draw_light_define_direction", {1, 0, 0, 2, 0x0000FF});
    CallBuiltin("draw_light_enable", {1, true});
    EXPECT_EQ(Reals(CallBuiltin("draw_light_get", {1})),
              (std::vector<double>{1, 0, 0, 0, -1, 1, 4278190335.0}));
    // Light 4 is defined and not enabled, so its first value is 0. Position and range come back as
    // they were given. The ambient colour further down has no alpha added, unlike the colours of
    // the lights.
    CallBuiltin("draw_light_define_point", {4, 5, 6, 7, 80, 0x804020});
    EXPECT_EQ(Reals(CallBuiltin("draw_light_get", {4})),
              (std::vector<double>{0, 1, 5, 6, 7, 80, double(0xFF804020u)}));
    CallBuiltin("draw_light_define_ambient", {0x123456});
    EXPECT_EQ(CallBuiltin("draw_light_get_ambient", {}).Real(), double(0x123456));
    CallBuiltin("draw_set_lighting", {true});
    EXPECT_EQ(CallBuiltin("draw_get_lighting", {}).Real(), 1);
    CallBuiltin("draw_set_lighting", {false});
    EXPECT_EQ(CallBuiltin("draw_get_lighting", {}).Real(), 0);

    // No argument, one index beyond the end and one below the start. The answer must have no
    // elements, so a script cannot mistake it for the data of a light.
    const struct {
        std::vector<vel::Value> args;
        const char* message;
    } wrong[] = {{{}, "draw_light_get() - wrong number of arguments - should take light index"},
                 {{8}, "draw_light_get() - light index out of range"},
                 {{-1}, "draw_light_get() - light index out of range"}};
    for (const auto& c : wrong) {
        ErrorLast.clear();
        const vel::Value answer = CallBuiltin("draw_light_get", c.args);
        EXPECT_NE(ErrorLast.find(c.message), std::string::npos) << ErrorLast;
        EXPECT_TRUE(Reals(answer).empty());
    }
}

TEST_F(D3DBuiltins, TheScriptsMatrixStackMultipliesOntoTheEntryBelow) {
    Register(true);
    const auto top = [this] { return Reals(CallBuiltin("matrix_stack_top", {})); };
    const std::vector<double> identity = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    const std::vector<double> translateX = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 0, 0, 1};
    const std::vector<double> scale2 = {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1};
    const std::vector<double> translateY = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 5, 0, 1};
    EXPECT_EQ(top(), identity);
    EXPECT_EQ(CallBuiltin("matrix_stack_is_empty", {}).Real(), 1);
    // A push multiplies the new matrix by the top entry and stores the product. An x of 1 is
    // scaled to 2 and then moved to 3, so the offset of 1 in element 12 stays unscaled.
    CallBuiltin("matrix_stack_push", {Array(translateX)});
    CallBuiltin("matrix_stack_push", {Array(scale2)});
    // scale x (translate x): the scaling first, then the translation.
    EXPECT_EQ(top(), (std::vector<double>{2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 1, 0, 0, 1}));
    // The offset of 5 in y is applied before the scaling below it and becomes 5 * 2 = 10, in
    // element 13. The x offset of 1 is carried along unchanged.
    CallBuiltin("matrix_stack_push", {Array(translateY)});
    // The new translation goes through the scaling below it.
    EXPECT_EQ(top(), (std::vector<double>{2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 1, 10, 0, 1}));
    CallBuiltin("matrix_stack_push", {});
    EXPECT_EQ(top()[13], 10); // a copy of the entry below
    // Unlike a push, set replaces the top entry without multiplying it. The pop after it shows
    // that the entry underneath was not affected.
    CallBuiltin("matrix_stack_set", {Array(identity)});
    EXPECT_EQ(top(), identity);
    CallBuiltin("matrix_stack_pop", {});
    EXPECT_EQ(top()[13], 10);
    // Four matrices were pushed and one is popped already. These two pops remove the y translation
    // and the scaling, which leaves the first push on top, so the stack is not yet empty.
    CallBuiltin("matrix_stack_pop", {});
    CallBuiltin("matrix_stack_pop", {});
    EXPECT_EQ(top(), translateX);
    EXPECT_EQ(CallBuiltin("matrix_stack_is_empty", {}).Real(), 0);
    CallBuiltin("matrix_stack_pop", {});
    CallBuiltin("matrix_stack_pop", {}); // more pops than pushes: the identity at the base again
    EXPECT_EQ(top(), identity);
    EXPECT_EQ(CallBuiltin("matrix_stack_is_empty", {}).Real(), 1);
    CallBuiltin("matrix_stack_push", {Array(scale2)});
    CallBuiltin("matrix_stack_clear", {});
    EXPECT_EQ(top(), identity);
    EXPECT_EQ(CallBuiltin("matrix_stack_is_empty", {}).Real(), 1);
    // Nothing here is the renderer's world transform.
    EXPECT_EQ(Reals(CallBuiltin("matrix_get", {MATRIX_WORLD})), identity);
    EXPECT_TRUE(ErrorLast.empty()) << ErrorLast;

    // Wrong arguments: reported, the stack unchanged.
    const struct {
        const char* builtin;
        std::vector<vel::Value> args;
        const char* message;
        bool fatal;
    } wrong[] = {
        {"matrix_stack_push", {5}, "matrix_stack_push() - argument must be matrix", false},
        {"matrix_stack_push",
         {Array(std::vector<double>(15, 1))},
         "matrix_stack_multiply() - matrix not valid",
         true},
        {"matrix_stack_set", {5}, "matrix_stack_set() - expects matrix", false},
        {"matrix_stack_set", {}, "matrix_stack_set() - expects matrix", false},
        {"matrix_stack_set",
         {Array(std::vector<double>(17, 1))},
         "matrix_stack_set() - Illegal matrix",
         true},
    };
    for (const auto& c : wrong) {
        ErrorReport_ClearAborting();
        ErrorLast.clear();
        CallBuiltin(c.builtin, c.args);
        EXPECT_NE(ErrorLast.find(c.message), std::string::npos) << c.builtin << ": " << ErrorLast;
        EXPECT_EQ(ErrorLast.find("FATAL ERROR") != std::string::npos, c.fatal) << c.message;
        EXPECT_EQ(top(), identity) << c.message;
        EXPECT_EQ(CallBuiltin("matrix_stack_is_empty", {}).Real(), 1);
    }

    // 50 pushes fit over the base entry; the 51st is refused.
    ErrorReport_ClearAborting();
    // Each push adds 1 to the x offset, so the top shows the depth of the stack: 50 after 50
    // pushes. The refused push leaves it there and reports the full stack.
    for (int i = 0; i < 50; ++i)
        CallBuiltin("matrix_stack_push", {Array(translateX)});
    EXPECT_EQ(top()[12], 50);
    ErrorLast.clear();
    CallBuiltin("matrix_stack_push", {});
    EXPECT_NE(ErrorLast.find("matrix_stack_push() - stack is full"), std::string::npos) << ErrorLast;
    EXPECT_EQ(top()[12], 50);
    ErrorReport_ClearAborting();
}

// ---- immediate primitives ----

// Vertices of a recorded draw.
std::vector<Vertex3D> VerticesOf(const host::gpu::RecordedDraw& draw) {
    // The recorder keeps a draw as raw bytes, which are copied into typed vertices here. This fits
    // draws made with Vertex3D and no others: a batch with another vertex layout would give
    // meaningless fields.
    std::vector<Vertex3D> vertices(draw.vertices.size() / sizeof(Vertex3D));
    std::memcpy(vertices.data(), draw.vertices.data(), vertices.size() * sizeof(Vertex3D));
    return vertices;
}

TEST_F(D3DBuiltins, AFullPrimitiveIsDrawnAndContinuedWithoutASeam) {
    // Anything still waiting is drawn first, so that the counts below start from a settled number
    // of draws.
    GraphicsFlush();
    const size_t first = device->Draws().size();
    CallBuiltin("d3d_primitive_begin", {5});
    for (int i = 0; i < 2500; ++i)
        CallBuiltin("d3d_vertex", {double(i), double(i % 2), 0});
    CallBuiltin("d3d_primitive_end", {});
    GraphicsFlush();
    ASSERT_EQ(device->Draws().size(), first + 3);
    // Kind 5 is a strip. The first draw takes vertices 0 to 999. The second repeats two of them
    // and adds 998 new ones, up to 1997. The third repeats two and adds the remaining 502, which
    // makes 504. Without the repeated pair the triangles across each break would be missing.
    const uint32_t counts[3] = {1000, 1000, 504};
    std::vector<Vertex3D> drawn[3];
    for (int i = 0; i < 3; ++i) {
        drawn[i] = VerticesOf(device->Draws()[first + size_t(i)]);
        EXPECT_EQ(drawn[i].size(), counts[i]) << i;
        EXPECT_EQ(device->Draws()[first + size_t(i)].fvf, VERTEX3D_FORMAT);
    }
    // Each strip starts with the last two vertices of the one before, in order.
    for (int i = 1; i < 3; ++i) {
        EXPECT_EQ(drawn[i][0].x, drawn[i - 1][998].x);
        EXPECT_EQ(drawn[i][1].x, drawn[i - 1][999].x);
        EXPECT_EQ(drawn[i][2].x, drawn[i - 1][999].x + 1);
    }
    EXPECT_EQ(drawn[2].back().x, 2499);

    // A triangle list breaks after 999; the 1,000th vertex alone makes no triangle.
    CallBuiltin("d3d_primitive_begin", {4});
    for (int i = 0; i < 1000; ++i)
        CallBuiltin("d3d_vertex", {double(i), 0, 0});
    CallBuiltin("d3d_primitive_end", {});
    GraphicsFlush();
    ASSERT_EQ(device->Draws().size(), first + 4);
    EXPECT_EQ(device->Draws().back().vertices.size(), 999 * sizeof(Vertex3D));

    // An unknown kind gathers nothing and draws nothing.
    for (double kind : {0.0, 7.0}) {
        CallBuiltin("d3d_primitive_begin", {kind});
        for (int i = 0; i < 1200; ++i)
            CallBuiltin("d3d_vertex", {1, 2, 3});
        CallBuiltin("d3d_primitive_end", {});
    }
    GraphicsFlush();
    EXPECT_EQ(device->Draws().size(), first + 4);
}

TEST_F(D3DBuiltins, VerticesMarkWhetherTheyTookTheDrawColourOrHaveTheirOwn) {
    // The lowest bit of a vertex colour, the lowest bit of blue, serves as a mark. Models depend
    // on it: when the draw colour changes, it tells which recorded vertices to recolour. The price
    // is one step of blue, so a pure blue draw colour is stored as 0xFF0000FE. An alpha of 0.5
    // becomes 0x7F, since 127.5 is cut down.
    Draw_SetColour(0x0000FF);
    Draw_SetAlpha(1.0f);
    CallBuiltin("d3d_primitive_begin", {4});
    CallBuiltin("d3d_vertex", {0, 0, 0});
    CallBuiltin("d3d_vertex_color", {0, 0, 0, 0x0000FF, 0.5});
    CallBuiltin("d3d_vertex_normal_texture_colour", {0, 0, 0, 0, 0, 1, 0.25, 0.75, 0xFFFFFF, 1});
    CallBuiltin("d3d_primitive_end", {});
    GraphicsFlush();
    const std::vector<Vertex3D> drawn = VerticesOf(device->Draws().back());
    ASSERT_EQ(drawn.size(), 3u);
    EXPECT_EQ(drawn[0].colour, 0xFFFF0000u); // the draw colour, bit 0 clear
    EXPECT_EQ(drawn[1].colour, 0x7FFF0001u); // its own colour, bit 0 set
    EXPECT_EQ(drawn[2].colour, 0xFFFFFFFFu);
    EXPECT_EQ(drawn[2].nz, 1.0f);
    EXPECT_EQ(drawn[2].u, 0.25f);
    EXPECT_EQ(drawn[2].v, 0.75f);
}

TEST_F(D3DBuiltins, ShapesClampTheirStepsAndRestoreTextureRepeat) {
    GraphicsFlush();
    const size_t first = device->Draws().size();
    // The side is a strip with two vertices for each step and one extra pair to close the circle,
    // so n steps give 2 * (n + 1). The counts show the limits: 200 steps are cut to 128, and 1
    // step is raised to 3.
    const struct {
        double steps;
        size_t vertices;
    } cylinders[] = {{200, 2 * 129}, {1, 2 * 4}, {16, 2 * 17}};
    for (const auto& c : cylinders) {
        CallBuiltin("d3d_draw_cylinder", {0, 0, 0, 10, 10, 10, -1, 1, 1, false, c.steps});
        EXPECT_EQ(device->Draws().back().vertices.size(), c.vertices * sizeof(Vertex3D)) << c.steps;
    }
    EXPECT_EQ(GPU_GetTexRepeat(), 0);
    // Closed: the top fan, the side strip, the bottom fan.
    CallBuiltin("d3d_draw_cylinder", {0, 0, 0, 10, 10, 10, -1, 1, 1, true, 8});
    EXPECT_EQ(device->Draws().size(), first + 6);
    CallBuiltin("d3d_draw_block", {0, 0, 0, 1, 1, 1, -1, 1, 1});
    EXPECT_EQ(device->Draws().back().vertices.size(), 36 * sizeof(Vertex3D));
    CallBuiltin("d3d_draw_ellipsoid", {0, 0, 0, 1, 1, 1, -1, 1, 1, 6});
    EXPECT_EQ(device->Draws().size(), first + 7 + 3); // (6 + 1) / 2 rings
    CallBuiltin("d3d_draw_floor", {0, 0, 0, 10, 10, 0, -1, 1, 1});
    const std::vector<Vertex3D> floor = VerticesOf(device->Draws().back());
    ASSERT_EQ(floor.size(), 4u);
    EXPECT_EQ(floor[0].nz, 1.0f);

    // A wall without length draws nothing and touches no state.
    GPU_SetTexRepeatAll(false);
    GraphicsFlush();
    device->ClearLog();
    const size_t before = device->Draws().size();
    CallBuiltin("d3d_draw_wall", {5, 5, 0, 5, 5, 10, -1, 1, 1});
    GraphicsFlush();
    EXPECT_EQ(device->Draws().size(), before);
    EXPECT_EQ(Count("SetSamplerState"), 0u);
    EXPECT_EQ(GPU_GetTexRepeat(), 0);
    // The earlier checks ran with repeat off. Starting with it on shows that a shape puts back the
    // value it found and does not simply switch repeat off.
    GPU_SetTexRepeatAll(true);
    CallBuiltin("d3d_draw_block", {0, 0, 0, 1, 1, 1, -1, 1, 1});
    EXPECT_EQ(GPU_GetTexRepeat(), 1);
}

// ---- models ----

TEST_F(D3DBuiltins, ARecordedStripBecomesTrianglesOfOneWinding) {
    GraphicsRecorder recorder;
    Vertex3D strip[5] = {};
    for (int i = 0; i < 5; ++i)
        strip[i].x = float(i);
    // Five strip vertices hold three triangles: 0 1 2, then 1 2 3, then 2 3 4. The middle one is
    // stored backwards as 3 2 1, because every second triangle of a strip turns the other way and
    // would otherwise be culled differently in a plain list.
    GraphicsRecorder_AddPrimitive(&recorder, 5, 5, strip);
    std::vector<float> xs;
    for (const Vertex3D& v : recorder.lists[RECORDER_TRIANGLES].vertices)
        xs.push_back(v.x);
    EXPECT_EQ(xs, (std::vector<float>{0, 1, 2, 3, 2, 1, 2, 3, 4}));
    // Each kind is unrolled into the list for its shape. A line strip of 3 points gives 2 lines,
    // so 4 vertices; a fan of 4 gives 2 triangles, so 6 more beside the 9 of the strip; 2 points
    // stay 2.
    GraphicsRecorder_AddPrimitive(&recorder, 3, 3, strip);
    GraphicsRecorder_AddPrimitive(&recorder, 6, 4, strip);
    GraphicsRecorder_AddPrimitive(&recorder, 1, 2, strip);
    EXPECT_EQ(recorder.lists[RECORDER_LINES].vertices.size(), 4u);
    EXPECT_EQ(recorder.lists[RECORDER_TRIANGLES].vertices.size(), 9u + 6u);
    EXPECT_EQ(recorder.lists[RECORDER_POINTS].vertices.size(), 2u);
}

TEST_F(D3DBuiltins, AModelRecordsOncePerTextureAndFollowsTheDrawColour) {
    const double model = CallBuiltin("d3d_model_create", {}).Real();
    CallBuiltin("d3d_model_primitive_begin", {model, 4});
    CallBuiltin("d3d_model_vertex", {model, 0, 0, 0});
    CallBuiltin("d3d_model_vertex_colour", {model, 1, 0, 0, 0x00FF00, 1});
    CallBuiltin("d3d_model_vertex", {model, 0, 1, 0});
    CallBuiltin("d3d_model_primitive_end", {model});
    Draw_SetColour(0x0000FF);
    GraphicsFlush();
    const size_t first = device->Draws().size();
    // The first draw turns the records into a recorder for the texture -1, and the second draw
    // uses it again. That is why the count stays 1 while the device sees two draws.
    CallBuiltin("d3d_model_draw", {model, 5, 6, 7, -1});
    CallBuiltin("d3d_model_draw", {model, 5, 6, 7, -1});
    EXPECT_EQ(Model_RecorderCount(int32_t(model)), 1);
    ASSERT_EQ(device->Draws().size(), first + 2);
    const std::vector<Vertex3D> red = VerticesOf(device->Draws().back());
    ASSERT_EQ(red.size(), 3u);
    EXPECT_EQ(red[0].colour, 0xFFFF0000u);
    EXPECT_EQ(red[1].colour, 0xFF00FF01u);
    // The world transform is back after the draw.
    EXPECT_EQ(Reals(CallBuiltin("matrix_get", {MATRIX_WORLD}))[12], 0);

    // The recorder is kept and recoloured in place: its count does not change, vertices with the
    // mark bit clear take the new draw colour, and the vertex with the bit set keeps its own.
    Draw_SetColour(0xFF0000);
    CallBuiltin("d3d_model_draw", {model, 0, 0, 0, -1});
    EXPECT_EQ(Model_RecorderCount(int32_t(model)), 1);
    const std::vector<Vertex3D> blue = VerticesOf(device->Draws().back());
    EXPECT_EQ(blue[0].colour, 0xFF0000FEu);
    EXPECT_EQ(blue[1].colour, 0xFF00FF01u); // its own colour stays
    EXPECT_EQ(blue[2].colour, 0xFF0000FEu);

    // A 2 by 2 texture of 4 bytes a pixel, so 16 bytes. Drawing with another texture needs a
    // recorder of its own, which brings the count to 2.
    const int32_t texture = Texture_CreateFromPixels(std::vector<uint8_t>(16, 255).data(), 2, 2);
    ASSERT_GE(texture, 0);
    CallBuiltin("d3d_model_draw", {model, 0, 0, 0, texture});
    EXPECT_EQ(Model_RecorderCount(int32_t(model)), 2);
    // Records added after a draw do not reach a recorder already made.
    CallBuiltin("d3d_model_block", {model, 0, 0, 0, 1, 1, 1, 1, 1});
    CallBuiltin("d3d_model_draw", {model, 0, 0, 0, -1});
    EXPECT_EQ(device->Draws().back().vertices.size(), 3 * sizeof(Vertex3D));
    CallBuiltin("d3d_model_clear", {model});
    EXPECT_EQ(Model_RecorderCount(int32_t(model)), 0);
    CallBuiltin("d3d_model_destroy", {model});
    CallBuiltin("d3d_model_draw", {model, 0, 0, 0, -1});          // a destroyed id is ignored
    EXPECT_EQ(CallBuiltin("d3d_model_create", {}).Real(), model); // its slot is taken again
    Texture_FreeSlot(texture);
}

TEST_F(D3DBuiltins, TheModelTextFormatRoundTripsIntegerFields) {
    const int32_t model = Model_Create();
    const double coloured[10] = {1, 2, 3, 255, 0.5};
    // The text is the number 100, the count of records, then one line for each record with its
    // kind and ten fields of fixed width. This kind uses five fields, and the rest are written as
    // zeros. Since the test compares the exact text, a change in padding or precision fails it.
    Model_AddRecord(model, 3, coloured);
    const std::string text = Model_SaveText(model);
    EXPECT_EQ(text, "100\n1\n3     1.0000     2.0000     3.0000   255.0000     0.5000     0.0000     0.0000"
                    "     0.0000     0.0000     0.0000\n");
    const int32_t copy = Model_Create();
    ASSERT_TRUE(Model_LoadText(copy, reinterpret_cast<const uint8_t*>(text.data()), text.size()));
    EXPECT_EQ(Model_SaveText(copy), text);

    // The buffer form: each line a string, the position back at the start.
    const int32_t buffer = Buffer_Create(16, BUFFER_GROW, 1);
    const double cylinder[10] = {0, 0, 0, 1, 1, 1, 2, 3, 1, 24.6};
    Model_AddRecord(model, 11, cylinder);
    CallBuiltin("d3d_model_save_buffer", {model, buffer});
    IBuffer* bytes = Buffer_GetById(buffer);
    ASSERT_NE(bytes, nullptr);
    EXPECT_EQ(bytes->position, 0);
    const std::string saved(reinterpret_cast<const char*>(bytes->data), size_t(bytes->used));
    // Each line ends with a newline and then a zero byte, so the expected string needs its length
    // given: 5 bytes for "100", its newline and its zero, then 2 more. The literal is split
    // because \0 followed directly by 2 would be read as one octal escape.
    EXPECT_EQ(saved.substr(0, 7), std::string("100\n\0"
                                              "2\n",
                                              7));
    // The buffer form separates fields with single spaces and has no padding. The last field, the
    // steps, is written as a whole number: 24.6 becomes 25.
    EXPECT_NE(saved.find("11 0.0000 0.0000 0.0000 1.0000 1.0000 1.0000 2.0000 3.0000 1.0000 25.0000\n"),
              std::string::npos);
    CallBuiltin("d3d_model_load_buffer", {copy, buffer});
    EXPECT_EQ(consoles.debug.Lines("Calling d3d_model_load_buffer").size(), 1u);
    // Both models are compared as saved text. The loaded one holds 25 steps where the original was
    // given 24.6, but the text of the two is the same.
    EXPECT_EQ(Model_SaveText(copy), Model_SaveText(model));
    Buffer_Delete(buffer);
}

TEST_F(D3DBuiltins, ADamagedModelTextLoadsNothingAndNeverMore) {
    const int32_t model = Model_Create();
    const double fields[10] = {1, 2, 3, 4, 5, 6, 0.5, 0.5, 1, 12};
    for (int32_t kind : {0, 2, 3, 9, 10, 11, 13, 1})
        Model_AddRecord(model, kind, fields);
    const std::string text = Model_SaveText(model);
    const int32_t target = Model_Create();
    const auto load = [target](const std::string& bytes) {
        return Model_LoadText(target, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    };
    // Every prefix: either all the records it counts, or nothing.
    for (size_t length = 0; length <= text.size(); ++length) {
        const bool loaded = load(text.substr(0, length));
        if (loaded)
            EXPECT_EQ(Model_RecordCount(target), 8) << length;
        else
            EXPECT_EQ(Model_RecordCount(target), 0) << length;
    }
    EXPECT_TRUE(load(text));
    // The first line has to be exactly 100: a space before or after it is refused, while a
    // carriage return is accepted. A negative count loads as an empty model. The last text uses
    // zero bytes in place of newlines, written as \000 so that the digits after them are not taken
    // into the escape, and its 13 bytes are given because a plain literal would end at the first
    // zero.
    const struct {
        std::string text;
        bool loaded;
        int32_t records;
    } cases[] = {
        {"101\n0\n", false, 0},
        {"100 \n0\n", false, 0},
        {" 100\n0\n", false, 0},
        {"100\n2000000000\n2 1 2 3\n", false, 0}, // far more counted than there are
        {"100\n2\n2 1 2 3\n", false, 0},
        {"100\n1\nvertex 1 2 3\n", false, 0},
        {"100\n-5\n", true, 0},
        {"100\n1\n99 1 2 3 4 5 6 7 8 9 10 11 12\n", true, 1}, // an unknown kind is kept and skipped
        {"100\n2\n-3\n12 nan inf -inf 1e39 0 0 1 1 1 99999\n", true, 2},
        {"100\r\n1\r\n2 1 2\r\n", true, 1}, // missing fields read as 0
        {std::string("100\0001\0002 1 2 3", 13), true, 1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(load(c.text), c.loaded) << c.text;
        EXPECT_EQ(Model_RecordCount(target), c.records) << c.text;
        // Whatever loaded draws without harm.
        CallBuiltin("d3d_model_draw", {target, 0, 0, 0, -1});
    }
    // A missing buffer and an id that belongs to no model both answer false; neither is an error
    // that stops the test.
    EXPECT_FALSE(Model_LoadBuffer(target, nullptr));
    EXPECT_FALSE(Model_LoadText(target + 100, nullptr, 0));
}

// Adds the save area and the game's folder to the fixture, for the tests that write and look up
// real files.
class D3DModelFiles : public D3DBuiltins, public SaveAreaScope {};

TEST_F(D3DModelFiles, AModelIsSavedInTheSaveAreaAndFoundThereOrBesideTheGame) {
    const double model = CallBuiltin("d3d_model_create", {}).Real();
    CallBuiltin("d3d_model_block", {model, 0, 0, 0, 1, 2, 3, 1, 1});
    CallBuiltin("d3d_model_save", {model, "models/box.txt"});
    EXPECT_EQ(Saved("models/box.txt"), Model_SaveText(int32_t(model)));
    const double loaded = CallBuiltin("d3d_model_create", {}).Real();
    EXPECT_EQ(CallBuiltin("d3d_model_load", {loaded, "models/box.txt"}).Real(), 1);
    EXPECT_EQ(Model_SaveText(int32_t(loaded)), Model_SaveText(int32_t(model)));

    // The stream is a temporary, so it is closed and written out at the end of the statement,
    // before the load looks for the file. The file lies in the game's folder and not in the save
    // area, which makes the load go on to its second place.
    std::ofstream(game / "beside.txt") << "100\n1\n2 1 2 3\n";
    EXPECT_EQ(CallBuiltin("d3d_model_load", {loaded, "beside.txt"}).Real(), 1);
    EXPECT_EQ(Model_RecordCount(int32_t(loaded)), 1);

    // Found but not a model: the model is left empty.
    std::ofstream(game / "damaged.txt") << "100\n3\n2 1 2 3\n";
    // The answer tells whether a file was found, not whether it held a model. This one counts 3
    // records and has 1, so the answer is 1 and the record from the previous load is gone. A
    // script cannot tell the two outcomes apart by the answer alone.
    EXPECT_EQ(CallBuiltin("d3d_model_load", {loaded, "damaged.txt"}).Real(), 1);
    EXPECT_EQ(Model_RecordCount(int32_t(loaded)), 0);

    EXPECT_EQ(CallBuiltin("d3d_model_load", {loaded, "missing.txt"}).Real(), 0);
    EXPECT_EQ(consoles.debug.Lines("d3d_model_load - unable to find file missing.txt").size(), 1u);
}

} // namespace
