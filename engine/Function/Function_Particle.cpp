// Each wrapper reads its arguments (ids, counts, shapes, distributions and colours as 32-bit integers,
// measures as single-precision reals, flags as booleans), calls one worker and, where it has one, stores
// the answer.
#include "Function/Function_Particle.h"

#include "Code/ScriptValue.h"
#include "Function/Function_Builtin.h"
#include "Particle/Effect.h"
#include "Particle/ParticleSystem.h"
#include "Particle/ParticleType.h"
#include "Room/Room_Layers.h"
#include "Runner/Runner_Form.h"

namespace {

using Args = ScriptValue*;

void SetNumber(ScriptValue* result, double value) {
    ValueRelease(result);
    ValueSetReal(result, value);
}

int32_t I(Args args, int32_t index) {
    return ArgInt32(args, index);
}
uint32_t C(Args args, int32_t index) {
    return static_cast<uint32_t>(ArgInt32(args, index));
}
float F(Args args, int32_t index) {
    return ArgFloat(args, index);
}
bool B(Args args, int32_t index) {
    return ArgBool(args, index);
}

#define VEL_PARTICLE_BUILTIN(name)                                                                           \
    void name(ScriptValue* result, CInstance*, CInstance*, int32_t argc, Args args)

VEL_PARTICLE_BUILTIN(F_PartTypeCreate) {
    SetNumber(result, ParticleType_Create());
}
VEL_PARTICLE_BUILTIN(F_PartTypeDestroy) {
    ParticleType_Destroy(I(args, 0));
}
VEL_PARTICLE_BUILTIN(F_PartTypeExists) {
    SetNumber(result, ParticleType_Exists(I(args, 0)) ? 1 : 0);
}
VEL_PARTICLE_BUILTIN(F_PartTypeClear) {
    ParticleType_Clear(I(args, 0));
}
VEL_PARTICLE_BUILTIN(F_PartTypeShape) {
    ParticleType_Shape(I(args, 0), I(args, 1));
}
VEL_PARTICLE_BUILTIN(F_PartTypeSprite) {
    ParticleType_Sprite(I(args, 0), I(args, 1), B(args, 2), B(args, 3), B(args, 4));
}
VEL_PARTICLE_BUILTIN(F_PartTypeSize) {
    ParticleType_Size(I(args, 0), F(args, 1), F(args, 2), F(args, 3), F(args, 4));
}
VEL_PARTICLE_BUILTIN(F_PartTypeScale) {
    ParticleType_Scale(I(args, 0), F(args, 1), F(args, 2));
}
VEL_PARTICLE_BUILTIN(F_PartTypeLife) {
    ParticleType_Life(I(args, 0), I(args, 1), I(args, 2));
}
VEL_PARTICLE_BUILTIN(F_PartTypeStep) {
    ParticleType_Step(I(args, 0), I(args, 1), I(args, 2));
}
VEL_PARTICLE_BUILTIN(F_PartTypeDeath) {
    ParticleType_Death(I(args, 0), I(args, 1), I(args, 2));
}
VEL_PARTICLE_BUILTIN(F_PartTypeSpeed) {
    ParticleType_Speed(I(args, 0), F(args, 1), F(args, 2), F(args, 3), F(args, 4));
}
VEL_PARTICLE_BUILTIN(F_PartTypeDirection) {
    ParticleType_Direction(I(args, 0), F(args, 1), F(args, 2), F(args, 3), F(args, 4));
}
VEL_PARTICLE_BUILTIN(F_PartTypeOrientation) {
    ParticleType_Orientation(I(args, 0), F(args, 1), F(args, 2), F(args, 3), F(args, 4), B(args, 5));
}
VEL_PARTICLE_BUILTIN(F_PartTypeGravity) {
    ParticleType_Gravity(I(args, 0), F(args, 1), F(args, 2));
}
VEL_PARTICLE_BUILTIN(F_PartTypeColourMix) {
    ParticleType_ColorMix(I(args, 0), C(args, 1), C(args, 2));
}
VEL_PARTICLE_BUILTIN(F_PartTypeColourRGB) {
    ParticleType_ColorRGB(I(args, 0), C(args, 1), C(args, 2), C(args, 3), C(args, 4), C(args, 5), C(args, 6));
}
VEL_PARTICLE_BUILTIN(F_PartTypeColourHSV) {
    ParticleType_ColorHSV(I(args, 0), C(args, 1), C(args, 2), C(args, 3), C(args, 4), C(args, 5), C(args, 6));
}
VEL_PARTICLE_BUILTIN(F_PartTypeColour1) {
    ParticleType_Color1(I(args, 0), C(args, 1));
}
VEL_PARTICLE_BUILTIN(F_PartTypeColour2) {
    ParticleType_Color2(I(args, 0), C(args, 1), C(args, 2));
}
VEL_PARTICLE_BUILTIN(F_PartTypeColour3) {
    ParticleType_Color3(I(args, 0), C(args, 1), C(args, 2), C(args, 3));
}
VEL_PARTICLE_BUILTIN(F_PartTypeAlpha1) {
    ParticleType_Alpha1(I(args, 0), F(args, 1));
}
VEL_PARTICLE_BUILTIN(F_PartTypeAlpha2) {
    ParticleType_Alpha2(I(args, 0), F(args, 1), F(args, 2));
}
VEL_PARTICLE_BUILTIN(F_PartTypeAlpha3) {
    ParticleType_Alpha3(I(args, 0), F(args, 1), F(args, 2), F(args, 3));
}
VEL_PARTICLE_BUILTIN(F_PartTypeBlend) {
    ParticleType_Blend(I(args, 0), B(args, 1));
}

VEL_PARTICLE_BUILTIN(F_PartSystemCreate) {
    SetNumber(result, ParticleSystem_Create(-1, true));
}
VEL_PARTICLE_BUILTIN(F_PartSystemDestroy) {
    ParticleSystem_Destroy(I(args, 0));
}
VEL_PARTICLE_BUILTIN(F_PartSystemExists) {
    SetNumber(result, ParticleSystem_Exists(I(args, 0)) ? 1 : 0);
}
VEL_PARTICLE_BUILTIN(F_PartSystemClear) {
    ParticleSystem_Clear(I(args, 0));
}
VEL_PARTICLE_BUILTIN(F_PartSystemDrawOrder) {
    ParticleSystem_DrawOrder(I(args, 0), B(args, 1));
}
VEL_PARTICLE_BUILTIN(F_PartSystemDepth) {
    ParticleSystem_Depth(I(args, 0), F(args, 1));
}
VEL_PARTICLE_BUILTIN(F_PartSystemPosition) {
    ParticleSystem_Position(I(args, 0), F(args, 1), F(args, 2));
}
VEL_PARTICLE_BUILTIN(F_PartSystemAutomaticUpdate) {
    ParticleSystem_AutomaticUpdate(I(args, 0), B(args, 1));
}
VEL_PARTICLE_BUILTIN(F_PartSystemAutomaticDraw) {
    ParticleSystem_AutomaticDraw(I(args, 0), B(args, 1));
}
VEL_PARTICLE_BUILTIN(F_PartSystemUpdate) {
    ParticleSystem_Update(I(args, 0));
}
VEL_PARTICLE_BUILTIN(F_PartSystemDrawit) {
    ParticleSystem_Draw(I(args, 0));
}
// A layer of the target room, named by a string or by its id.
CLayer* TargetLayer(Args args, int32_t index) {
    CRoom* room = Layer_GetTargetRoom();
    if (ValueKind(&args[index]) == VALUE_STRING) return Layer_FindByName(room, ArgString(args, index));
    return Layer_FindById(room, I(args, index));
}

VEL_PARTICLE_BUILTIN(F_PartSystemCreateLayer) {
    const CLayer* layer = TargetLayer(args, 0);
    const bool persistent = argc >= 2 && B(args, 1);
    SetNumber(result, layer ? ParticleSystem_Create(layer->id, persistent) : -1);
}
VEL_PARTICLE_BUILTIN(F_PartSystemGetLayer) {
    SetNumber(result, ParticleSystem_GetLayer(I(args, 0)));
}
VEL_PARTICLE_BUILTIN(F_PartSystemLayer) {
    if (const CLayer* layer = TargetLayer(args, 1)) ParticleSystem_Layer(I(args, 0), layer->id);
    SetNumber(result, -1);
}

VEL_PARTICLE_BUILTIN(F_PartParticlesCreate) {
    ParticleSystem_CreateParticles(I(args, 0), F(args, 1), F(args, 2), I(args, 3), I(args, 4));
}
VEL_PARTICLE_BUILTIN(F_PartParticlesCreateColour) {
    ParticleSystem_CreateParticlesColour(I(args, 0), F(args, 1), F(args, 2), I(args, 3), C(args, 4),
                                         I(args, 5));
}
VEL_PARTICLE_BUILTIN(F_PartParticlesClear) {
    ParticleSystem_ParticlesClear(I(args, 0));
}
VEL_PARTICLE_BUILTIN(F_PartParticlesCount) {
    SetNumber(result, ParticleSystem_ParticleCount(I(args, 0)));
}

VEL_PARTICLE_BUILTIN(F_PartEmitterCreate) {
    SetNumber(result, ParticleSystem_EmitterCreate(I(args, 0)));
}
VEL_PARTICLE_BUILTIN(F_PartEmitterDestroy) {
    ParticleSystem_EmitterDestroy(I(args, 0), I(args, 1));
}
VEL_PARTICLE_BUILTIN(F_PartEmitterDestroyAll) {
    ParticleSystem_EmitterDestroyAll(I(args, 0));
}
VEL_PARTICLE_BUILTIN(F_PartEmitterExists) {
    SetNumber(result, ParticleSystem_EmitterExists(I(args, 0), I(args, 1)) ? 1 : 0);
}
VEL_PARTICLE_BUILTIN(F_PartEmitterClear) {
    ParticleSystem_EmitterClear(I(args, 0), I(args, 1));
}
VEL_PARTICLE_BUILTIN(F_PartEmitterRegion) {
    ParticleSystem_EmitterRegion(I(args, 0), I(args, 1), F(args, 2), F(args, 3), F(args, 4), F(args, 5),
                                 I(args, 6), I(args, 7));
}
VEL_PARTICLE_BUILTIN(F_PartEmitterBurst) {
    ParticleSystem_EmitterBurst(I(args, 0), I(args, 1), I(args, 2), I(args, 3));
}
VEL_PARTICLE_BUILTIN(F_PartEmitterStream) {
    ParticleSystem_EmitterStream(I(args, 0), I(args, 1), I(args, 2), I(args, 3));
}

VEL_PARTICLE_BUILTIN(F_EffectCreateBelow) {
    Effect_Create(true, I(args, 0), F(args, 1), F(args, 2), I(args, 3), C(args, 4));
}
VEL_PARTICLE_BUILTIN(F_EffectCreateAbove) {
    Effect_Create(false, I(args, 0), F(args, 1), F(args, 2), I(args, 3), C(args, 4));
}
VEL_PARTICLE_BUILTIN(F_EffectClear) {
    Effect_ClearAll();
}

const BuiltinRow TypeBuiltins[] = {
    {"part_type_create", F_PartTypeCreate, 0, 0},
    {"part_type_destroy", F_PartTypeDestroy, 1, 0},
    {"part_type_exists", F_PartTypeExists, 1, 0},
    {"part_type_clear", F_PartTypeClear, 1, 0},
    {"part_type_shape", F_PartTypeShape, 2, 0},
    {"part_type_sprite", F_PartTypeSprite, 5, 0},
    {"part_type_size", F_PartTypeSize, 5, 0},
    {"part_type_scale", F_PartTypeScale, 3, 0},
    {"part_type_life", F_PartTypeLife, 3, 0},
    {"part_type_step", F_PartTypeStep, 3, 0},
    {"part_type_death", F_PartTypeDeath, 3, 0},
    {"part_type_speed", F_PartTypeSpeed, 5, 0},
    {"part_type_direction", F_PartTypeDirection, 5, 0},
    {"part_type_orientation", F_PartTypeOrientation, 6, 0},
    {"part_type_gravity", F_PartTypeGravity, 3, 0},
    {"part_type_color_mix", F_PartTypeColourMix, 3, 0},
    {"part_type_color_rgb", F_PartTypeColourRGB, 7, 0},
    {"part_type_color_hsv", F_PartTypeColourHSV, 7, 0},
    {"part_type_color1", F_PartTypeColour1, 2, 0},
    {"part_type_color2", F_PartTypeColour2, 3, 0},
    {"part_type_color3", F_PartTypeColour3, 4, 0},
    {"part_type_color", F_PartTypeColour3, 4, 0},
    {"part_type_colour_mix", F_PartTypeColourMix, 3, 0},
    {"part_type_colour_rgb", F_PartTypeColourRGB, 7, 0},
    {"part_type_colour_hsv", F_PartTypeColourHSV, 7, 0},
    {"part_type_colour1", F_PartTypeColour1, 2, 0},
    {"part_type_colour2", F_PartTypeColour2, 3, 0},
    {"part_type_colour3", F_PartTypeColour3, 4, 0},
    {"part_type_colour", F_PartTypeColour3, 4, 0},
    {"part_type_alpha1", F_PartTypeAlpha1, 2, 0},
    {"part_type_alpha2", F_PartTypeAlpha2, 3, 0},
    {"part_type_alpha3", F_PartTypeAlpha3, 4, 0},
    {"part_type_alpha", F_PartTypeAlpha3, 4, 0},
    {"part_type_blend", F_PartTypeBlend, 2, 0},
};

const BuiltinRow SystemBuiltins[] = {
    {"part_system_create", F_PartSystemCreate, 0, 0},
    {"part_system_destroy", F_PartSystemDestroy, 1, 0},
    {"part_system_exists", F_PartSystemExists, 1, 0},
    {"part_system_clear", F_PartSystemClear, 1, 0},
    {"part_system_draw_order", F_PartSystemDrawOrder, 2, 0},
    {"part_system_depth", F_PartSystemDepth, 2, 0},
    {"part_system_position", F_PartSystemPosition, 3, 0},
    {"part_system_automatic_update", F_PartSystemAutomaticUpdate, 2, 0},
    {"part_system_automatic_draw", F_PartSystemAutomaticDraw, 2, 0},
    {"part_system_update", F_PartSystemUpdate, 1, 0},
    {"part_system_drawit", F_PartSystemDrawit, 1, 0},
};

const BuiltinRow LayerBuiltins[] = {
    {"part_system_create_layer", F_PartSystemCreateLayer, 2, 0},
    {"part_system_get_layer", F_PartSystemGetLayer, 1, 0},
    {"part_system_layer", F_PartSystemLayer, 2, 0},
};

const BuiltinRow ParticleAndEffectBuiltins[] = {
    {"part_particles_create", F_PartParticlesCreate, 5, 0},
    {"part_particles_create_color", F_PartParticlesCreateColour, 6, 0},
    {"part_particles_create_colour", F_PartParticlesCreateColour, 6, 0},
    {"part_particles_clear", F_PartParticlesClear, 1, 0},
    {"part_particles_count", F_PartParticlesCount, 1, 0},
    {"part_emitter_create", F_PartEmitterCreate, 1, 0},
    {"part_emitter_destroy", F_PartEmitterDestroy, 2, 0},
    {"part_emitter_destroy_all", F_PartEmitterDestroyAll, 1, 0},
    {"part_emitter_exists", F_PartEmitterExists, 2, 0},
    {"part_emitter_clear", F_PartEmitterClear, 2, 0},
    {"part_emitter_region", F_PartEmitterRegion, 8, 0},
    {"part_emitter_burst", F_PartEmitterBurst, 4, 0},
    {"part_emitter_stream", F_PartEmitterStream, 4, 0},
    {"effect_create_below", F_EffectCreateBelow, 5, 0},
    {"effect_create_above", F_EffectCreateAbove, 5, 0},
    {"effect_clear", F_EffectClear, 0, 0},
};

} // namespace

void Function_Particle_Init() {
    BuiltinRows_Add(TypeBuiltins);
    BuiltinRows_Add(SystemBuiltins);
    if (PackageIsVersion2) BuiltinRows_Add(LayerBuiltins);
    BuiltinRows_Add(ParticleAndEffectBuiltins);
}
