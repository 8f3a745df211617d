// The particle family: its registrations in both package versions, and calls through the dispatcher.
#include "BuiltinCall.h"

#include "Function/Function_Particle.h"
#include "Particle/ParticleSystem.h"
#include "Particle/ParticleType.h"
#include "Base/Runner_Package.h"

namespace {

// Runs the particle registrar for each test. The particle tables are global, so they are reset on
// both sides of a test and no types or systems carry over into the next.
struct ParticleFamily : BuiltinFamilyTest<Function_Particle_Init> {
    void SetUp() override {
        BuiltinFamilyTest::SetUp();
        Particle_InitAll();
    }
    void TearDown() override {
        Particle_InitAll();
        // The registrar reads this flag to choose its names, so it must be off again before the
        // next test registers.
        PackageIsVersion2 = false;
        BuiltinFamilyTest::TearDown();
    }
    double Real(const char* name, std::vector<vel::Value> args) {
        return CallBuiltin(name, std::move(args)).Real();
    }
};

TEST_F(ParticleFamily, AVersionOnePackageRegistersSixtyOneWithoutTheLayerForms) {
    EXPECT_EQ(BuiltinFunctionCount, 61);
    int32_t id = -1;
    EXPECT_FALSE(BuiltinFunction_Find("part_system_create_layer", &id));
    // Each pair is a name and its registered argument count. With false at the end, other names
    // may lie between those listed; with true they must be direct neighbours.
    ExpectRegistrationOrder({{"part_type_create", 0},
                             {"part_type_orientation", 6},
                             {"part_type_color_rgb", 7},
                             {"part_type_colour", 4},
                             {"part_type_blend", 2},
                             {"part_system_create", 0},
                             {"part_system_drawit", 1},
                             {"part_particles_create", 5},
                             {"part_emitter_region", 8},
                             {"effect_clear", 0}},
                            false);
    // These two are neighbours in this version, and the layer forms go between them in the other
    // one.
    ExpectRegistrationOrder({{"part_system_drawit", 1}, {"part_particles_create", 5}}, true);
    // The colour spellings share their workers.
    int32_t colour = -1, color3 = -1;
    ASSERT_TRUE(BuiltinFunction_Find("part_type_colour", &colour));
    ASSERT_TRUE(BuiltinFunction_Find("part_type_color3", &color3));
    BuiltinFunctionCode a = nullptr, b = nullptr;
    char* name = nullptr;
    int32_t count = 0, flag = 0;
    BuiltinFunction_Get(colour, &name, &a, &count, &flag);
    BuiltinFunction_Get(color3, &name, &b, &count, &flag);
    // Both spellings lead to the same function, so a change to one is a change to the other.
    EXPECT_EQ(a, b);
}

TEST_F(ParticleFamily, AVersionTwoPackageAddsTheLayerFormsAfterDrawit) {
    // SetUp has already registered the 61 names of version one. The table is emptied and the flag
    // set before registering again, which then gives 61 + 3 = 64.
    BuiltinFunction_FreeAll();
    PackageIsVersion2 = true;
    Function_Particle_Init();
    EXPECT_EQ(BuiltinFunctionCount, 64);
    ExpectRegistrationOrder({{"part_system_drawit", 1},
                             {"part_system_create_layer", 2},
                             {"part_system_get_layer", 1},
                             {"part_system_layer", 2},
                             {"part_particles_create", 5}},
                            true);
    // No room has layers, so no layer is found.
    EXPECT_EQ(Real("part_system_create_layer", {"Instances", 1}), -1);
    // The failed creation must not leave a system behind.
    EXPECT_EQ(ParticleSystem_TableLength(), 0);
    const double system = Real("part_system_create", {});
    EXPECT_EQ(Real("part_system_get_layer", {system}), -1);
    EXPECT_EQ(Real("part_system_layer", {system, 3}), -1);
    EXPECT_EQ(Real("part_system_get_layer", {-4}), -1);
}

TEST_F(ParticleFamily, ScriptsMakeTypesSystemsParticlesAndEmitters) {
    EXPECT_EQ(Real("part_type_exists", {-1}), 0);
    const double type = Real("part_type_create", {});
    EXPECT_EQ(Real("part_type_exists", {type}), 1);
    // Life is counted in whole steps: 5.9 is cut to 5, not rounded to 6.
    CallBuiltin("part_type_life", {type, 5.9, 5.9});
    CallBuiltin("part_type_colour", {type, 0xFF, 0xFF00, 0xFF0000});
    CallBuiltin("part_type_alpha2", {type, 1, 0});
    // The reference points at the type itself, so it is read only before part_type_destroy further
    // down.
    const CParticleType& t = *ParticleType_Get(int32_t(type));
    EXPECT_EQ(t.lifeMin, 5); // counts are integers, truncated
    EXPECT_EQ(t.colourMode, PARTICLE_COLOUR_THREE);
    EXPECT_EQ(t.colour[2], 0xFF0000u);
    // The two-value form fills in the middle of the three stored values as the average: (1 + 0) /
    // 2.
    EXPECT_EQ(t.alphaMiddle, 0.5f);

    const double system = Real("part_system_create", {});
    // One past the new system's id names no system, so no emitter is made.
    EXPECT_EQ(Real("part_emitter_create", {system + 1}), -1);
    const double emitter = Real("part_emitter_create", {system});
    EXPECT_EQ(Real("part_emitter_exists", {system, emitter}), 1);
    CallBuiltin("part_emitter_region", {system, emitter, 0, 10, 0, 10, ps_shape_ellipse, ps_distr_linear});
    CallBuiltin("part_emitter_burst", {system, emitter, type, 7});
    CallBuiltin("part_particles_create_colour", {system, 1, 2, type, 0x123, 3});
    // The burst made 7 particles and the direct call 3.
    EXPECT_EQ(Real("part_particles_count", {system}), 10);
    CallBuiltin("part_emitter_stream", {system, emitter, type, 2});
    CallBuiltin("part_system_update", {system});
    // Streaming makes nothing until the system is updated, and one update adds 2. The earlier ten
    // are still there because the type gives them a life of 5 steps.
    EXPECT_EQ(Real("part_particles_count", {system}), 12);
    CallBuiltin("part_particles_clear", {system});
    EXPECT_EQ(Real("part_particles_count", {system}), 0);
    CallBuiltin("part_type_destroy", {type});
    EXPECT_EQ(Real("part_type_exists", {type}), 0);
    CallBuiltin("part_system_destroy", {system});
    EXPECT_EQ(Real("part_system_exists", {system}), 0);

    CallBuiltin("effect_create_above", {0, 5, 5, 1, 0xFFFFFF});
    // The effect needs systems of its own, so the table must grow past the one slot the script's
    // system took.
    EXPECT_GT(ParticleSystem_TableLength(), 1);
}

} // namespace
