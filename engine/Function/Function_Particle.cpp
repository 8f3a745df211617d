// Each wrapper reads its arguments (ids, counts, shapes, distributions and colours as 32-bit integers,
// measures as single-precision reals, flags as booleans), calls one worker and, where it has one, stores
// the answer.
#include "Function/Function_Particle.h"

#include "Value/ScriptValue.h"
#include "Function/Function_Builtin.h"
#include "Particle/Effect.h"
#include "Particle/ParticleSystem.h"
#include "Particle/ParticleType.h"
#include "Room/Room_Layers.h"
#include "Base/Runner_Package.h"

namespace {

using Args = ScriptValue*;

// Reads a colour as a signed integer and keeps its 32 bits as unsigned, so -1 becomes 4294967295
// rather than an error.
uint32_t C(Args args, int32_t index) {
    return static_cast<uint32_t>(ArgInt32(args, index));
}

// Gives each wrapper the one signature that the rows below store. A wrapper indexes args directly,
// so the count in its row is one more than the highest index it reads: F_PartTypeSprite reads up
// to args[4] and its row says 5. When adding a read, raise the row's count with it. A wrapper that
// has no answer leaves result as it was on entry.
#define VEL_PARTICLE_BUILTIN(name)                                                                           \
    void name(ScriptValue* result, CInstance*, CInstance*, int32_t argc, Args args)

VEL_PARTICLE_BUILTIN(F_PartTypeCreate) {
    // The answer is the new type's id, which the other type built-ins take as argument 0.
    ValueAssignReal(result, ParticleType_Create());
}
VEL_PARTICLE_BUILTIN(F_PartTypeDestroy) {
    ParticleType_Destroy(ArgInt32(args, 0));
}
VEL_PARTICLE_BUILTIN(F_PartTypeExists) {
    // The boolean becomes 1 or 0, as a script receives a real.
    ValueAssignReal(result, ParticleType_Exists(ArgInt32(args, 0)) ? 1 : 0);
}
VEL_PARTICLE_BUILTIN(F_PartTypeClear) {
    ParticleType_Clear(ArgInt32(args, 0));
}
VEL_PARTICLE_BUILTIN(F_PartTypeShape) {
    ParticleType_Shape(ArgInt32(args, 0), ArgInt32(args, 1));
}
VEL_PARTICLE_BUILTIN(F_PartTypeSprite) {
    // The sprite id is an integer, but the three arguments after it are flags and go through
    // ArgBool, not ArgInt32.
    ParticleType_Sprite(ArgInt32(args, 0), ArgInt32(args, 1), ArgBool(args, 2), ArgBool(args, 3),
                        ArgBool(args, 4));
}
VEL_PARTICLE_BUILTIN(F_PartTypeSize) {
    // Size, speed and direction share one layout: the type's id, then four single-precision
    // numbers in script order.
    ParticleType_Size(ArgInt32(args, 0), ArgFloat(args, 1), ArgFloat(args, 2), ArgFloat(args, 3),
                      ArgFloat(args, 4));
}
VEL_PARTICLE_BUILTIN(F_PartTypeScale) {
    ParticleType_Scale(ArgInt32(args, 0), ArgFloat(args, 1), ArgFloat(args, 2));
}
VEL_PARTICLE_BUILTIN(F_PartTypeLife) {
    // Both bounds are read as integers, unlike the size and speed ranges, so a script's fractional
    // value does not reach the worker.
    ParticleType_Life(ArgInt32(args, 0), ArgInt32(args, 1), ArgInt32(args, 2));
}
VEL_PARTICLE_BUILTIN(F_PartTypeStep) {
    // Step and death have the same layout: the type being changed first, then two more integers,
    // which the worker receives in script order.
    ParticleType_Step(ArgInt32(args, 0), ArgInt32(args, 1), ArgInt32(args, 2));
}
VEL_PARTICLE_BUILTIN(F_PartTypeDeath) {
    ParticleType_Death(ArgInt32(args, 0), ArgInt32(args, 1), ArgInt32(args, 2));
}
VEL_PARTICLE_BUILTIN(F_PartTypeSpeed) {
    ParticleType_Speed(ArgInt32(args, 0), ArgFloat(args, 1), ArgFloat(args, 2), ArgFloat(args, 3),
                       ArgFloat(args, 4));
}
VEL_PARTICLE_BUILTIN(F_PartTypeDirection) {
    ParticleType_Direction(ArgInt32(args, 0), ArgFloat(args, 1), ArgFloat(args, 2), ArgFloat(args, 3),
                           ArgFloat(args, 4));
}
VEL_PARTICLE_BUILTIN(F_PartTypeOrientation) {
    // This is the direction layout with one flag more at index 5, so the row has 6 arguments
    // instead of 5.
    ParticleType_Orientation(ArgInt32(args, 0), ArgFloat(args, 1), ArgFloat(args, 2), ArgFloat(args, 3),
                             ArgFloat(args, 4), ArgBool(args, 5));
}
VEL_PARTICLE_BUILTIN(F_PartTypeGravity) {
    ParticleType_Gravity(ArgInt32(args, 0), ArgFloat(args, 1), ArgFloat(args, 2));
}
VEL_PARTICLE_BUILTIN(F_PartTypeColourMix) {
    // Only the type id is read as signed; each colour goes through C so that the worker gets an
    // unsigned value.
    ParticleType_ColorMix(ArgInt32(args, 0), C(args, 1), C(args, 2));
}
VEL_PARTICLE_BUILTIN(F_PartTypeColourRGB) {
    // The six values after the id are separate unsigned numbers, not packed colours, and are
    // passed unclamped. The HSV form below has the same layout.
    ParticleType_ColorRGB(ArgInt32(args, 0), C(args, 1), C(args, 2), C(args, 3), C(args, 4), C(args, 5),
                          C(args, 6));
}
VEL_PARTICLE_BUILTIN(F_PartTypeColourHSV) {
    ParticleType_ColorHSV(ArgInt32(args, 0), C(args, 1), C(args, 2), C(args, 3), C(args, 4), C(args, 5),
                          C(args, 6));
}
VEL_PARTICLE_BUILTIN(F_PartTypeColour1) {
    // The one, two and three colour forms differ only in how many colours follow the id. Each
    // calls its own worker, so a missing colour is never filled in here.
    ParticleType_Color1(ArgInt32(args, 0), C(args, 1));
}
VEL_PARTICLE_BUILTIN(F_PartTypeColour2) {
    ParticleType_Color2(ArgInt32(args, 0), C(args, 1), C(args, 2));
}
VEL_PARTICLE_BUILTIN(F_PartTypeColour3) {
    // Also registered as part_type_color and part_type_colour, so the names without a number need
    // all three colours.
    ParticleType_Color3(ArgInt32(args, 0), C(args, 1), C(args, 2), C(args, 3));
}
VEL_PARTICLE_BUILTIN(F_PartTypeAlpha1) {
    // Alpha is a fraction read in single precision, not an integer like the colours, and is not
    // clamped here.
    ParticleType_Alpha1(ArgInt32(args, 0), ArgFloat(args, 1));
}
VEL_PARTICLE_BUILTIN(F_PartTypeAlpha2) {
    ParticleType_Alpha2(ArgInt32(args, 0), ArgFloat(args, 1), ArgFloat(args, 2));
}
VEL_PARTICLE_BUILTIN(F_PartTypeAlpha3) {
    // Also registered as part_type_alpha, which therefore takes three values after the id.
    ParticleType_Alpha3(ArgInt32(args, 0), ArgFloat(args, 1), ArgFloat(args, 2), ArgFloat(args, 3));
}
VEL_PARTICLE_BUILTIN(F_PartTypeBlend) {
    ParticleType_Blend(ArgInt32(args, 0), ArgBool(args, 1));
}

VEL_PARTICLE_BUILTIN(F_PartSystemCreate) {
    // Passes -1 where F_PartSystemCreateLayer passes a layer's id, and true for the flag that the
    // layer form takes from the script and otherwise leaves false.
    ValueAssignReal(result, ParticleSystem_Create(-1, true));
}
VEL_PARTICLE_BUILTIN(F_PartSystemDestroy) {
    ParticleSystem_Destroy(ArgInt32(args, 0));
}
VEL_PARTICLE_BUILTIN(F_PartSystemExists) {
    ValueAssignReal(result, ParticleSystem_Exists(ArgInt32(args, 0)) ? 1 : 0);
}
VEL_PARTICLE_BUILTIN(F_PartSystemClear) {
    ParticleSystem_Clear(ArgInt32(args, 0));
}
VEL_PARTICLE_BUILTIN(F_PartSystemDrawOrder) {
    // The order is a flag, so the script's value is reduced to true or false before the worker
    // sees it.
    ParticleSystem_DrawOrder(ArgInt32(args, 0), ArgBool(args, 1));
}
VEL_PARTICLE_BUILTIN(F_PartSystemDepth) {
    // Depth is read as a single-precision real, so a fractional depth is kept, while a very large
    // one is rounded to the nearest value a float can hold.
    ParticleSystem_Depth(ArgInt32(args, 0), ArgFloat(args, 1));
}
VEL_PARTICLE_BUILTIN(F_PartSystemPosition) {
    ParticleSystem_Position(ArgInt32(args, 0), ArgFloat(args, 1), ArgFloat(args, 2));
}
VEL_PARTICLE_BUILTIN(F_PartSystemAutomaticUpdate) {
    // Automatic update and automatic draw are separate flags. A script that turns one off can do
    // that step itself with part_system_update or part_system_drawit.
    ParticleSystem_AutomaticUpdate(ArgInt32(args, 0), ArgBool(args, 1));
}
VEL_PARTICLE_BUILTIN(F_PartSystemAutomaticDraw) {
    ParticleSystem_AutomaticDraw(ArgInt32(args, 0), ArgBool(args, 1));
}
VEL_PARTICLE_BUILTIN(F_PartSystemUpdate) {
    ParticleSystem_Update(ArgInt32(args, 0));
}
VEL_PARTICLE_BUILTIN(F_PartSystemDrawit) {
    ParticleSystem_Draw(ArgInt32(args, 0));
}
// A layer of the target room, named by a string or by its id.
CLayer* TargetLayer(Args args, int32_t index) {
    // Both lookups below search this room, so a layer of the same name in another room is not
    // found.
    CRoom* room = Layer_GetTargetRoom();
    // The kind of the value decides, not its content: the string "12" is looked up as a name, the
    // number 12 as an id.
    if (ValueKind(&args[index]) == VALUE_STRING) return Layer_FindByName(room, ArgString(args, index));
    return Layer_FindById(room, ArgInt32(args, index));
}

VEL_PARTICLE_BUILTIN(F_PartSystemCreateLayer) {
    // A null layer is passed on as a null pointer and must be tested before its id is read.
    const CLayer* layer = TargetLayer(args, 0);
    // The second argument is optional. Testing argc first keeps args[1] from being read when the
    // script gave only the layer, and the flag is then false.
    const bool persistent = argc >= 2 && ArgBool(args, 1);
    // An unknown layer creates nothing and answers -1.
    ValueAssignReal(result, layer ? ParticleSystem_Create(layer->id, persistent) : -1);
}
VEL_PARTICLE_BUILTIN(F_PartSystemGetLayer) {
    ValueAssignReal(result, ParticleSystem_GetLayer(ArgInt32(args, 0)));
}
VEL_PARTICLE_BUILTIN(F_PartSystemLayer) {
    // The layer is argument 1 here, as the system's id comes first. With an unknown layer the
    // system stays where it is, with no message.
    if (const CLayer* layer = TargetLayer(args, 1)) ParticleSystem_Layer(ArgInt32(args, 0), layer->id);
    // The answer is -1 whether or not the system was moved, so a script cannot tell the two apart
    // by it.
    ValueAssignReal(result, -1);
}

VEL_PARTICLE_BUILTIN(F_PartParticlesCreate) {
    // The position is in arguments 1 and 2; the two integers after it go to the worker in script
    // order.
    ParticleSystem_CreateParticles(ArgInt32(args, 0), ArgFloat(args, 1), ArgFloat(args, 2), ArgInt32(args, 3),
                                   ArgInt32(args, 4));
}
VEL_PARTICLE_BUILTIN(F_PartParticlesCreateColour) {
    // The colour is inserted before the last integer, which moves from index 4 in the plain form
    // to index 5 here.
    ParticleSystem_CreateParticlesColour(ArgInt32(args, 0), ArgFloat(args, 1), ArgFloat(args, 2),
                                         ArgInt32(args, 3), C(args, 4), ArgInt32(args, 5));
}
VEL_PARTICLE_BUILTIN(F_PartParticlesClear) {
    ParticleSystem_ParticlesClear(ArgInt32(args, 0));
}
VEL_PARTICLE_BUILTIN(F_PartParticlesCount) {
    ValueAssignReal(result, ParticleSystem_ParticleCount(ArgInt32(args, 0)));
}

VEL_PARTICLE_BUILTIN(F_PartEmitterCreate) {
    // The emitter's id is the answer. The built-ins for a single emitter take the system's id
    // first and this id second, so a script has to keep both.
    ValueAssignReal(result, ParticleSystem_EmitterCreate(ArgInt32(args, 0)));
}
VEL_PARTICLE_BUILTIN(F_PartEmitterDestroy) {
    ParticleSystem_EmitterDestroy(ArgInt32(args, 0), ArgInt32(args, 1));
}
VEL_PARTICLE_BUILTIN(F_PartEmitterDestroyAll) {
    // Takes only the system's id, as it acts on all emitters of that system.
    ParticleSystem_EmitterDestroyAll(ArgInt32(args, 0));
}
VEL_PARTICLE_BUILTIN(F_PartEmitterExists) {
    // Both ids are needed, as the question is put to one system about one of its emitters.
    ValueAssignReal(result, ParticleSystem_EmitterExists(ArgInt32(args, 0), ArgInt32(args, 1)) ? 1 : 0);
}
VEL_PARTICLE_BUILTIN(F_PartEmitterClear) {
    ParticleSystem_EmitterClear(ArgInt32(args, 0), ArgInt32(args, 1));
}
VEL_PARTICLE_BUILTIN(F_PartEmitterRegion) {
    // The four region bounds are reals at indexes 2 to 5; the shape and distribution follow as
    // integers at 6 and 7.
    ParticleSystem_EmitterRegion(ArgInt32(args, 0), ArgInt32(args, 1), ArgFloat(args, 2), ArgFloat(args, 3),
                                 ArgFloat(args, 4), ArgFloat(args, 5), ArgInt32(args, 6), ArgInt32(args, 7));
}
VEL_PARTICLE_BUILTIN(F_PartEmitterBurst) {
    // Burst and stream have the same layout of four integers, and only the worker differs.
    ParticleSystem_EmitterBurst(ArgInt32(args, 0), ArgInt32(args, 1), ArgInt32(args, 2), ArgInt32(args, 3));
}
VEL_PARTICLE_BUILTIN(F_PartEmitterStream) {
    ParticleSystem_EmitterStream(ArgInt32(args, 0), ArgInt32(args, 1), ArgInt32(args, 2), ArgInt32(args, 3));
}

VEL_PARTICLE_BUILTIN(F_EffectCreateBelow) {
    // The leading flag is the only difference between the two creators: true here for below, false
    // for above. Effects take no system id from the script.
    Effect_Create(true, ArgInt32(args, 0), ArgFloat(args, 1), ArgFloat(args, 2), ArgInt32(args, 3),
                  C(args, 4));
}
VEL_PARTICLE_BUILTIN(F_EffectCreateAbove) {
    Effect_Create(false, ArgInt32(args, 0), ArgFloat(args, 1), ArgFloat(args, 2), ArgInt32(args, 3),
                  C(args, 4));
}
VEL_PARTICLE_BUILTIN(F_EffectClear) {
    Effect_ClearAll();
}

// Names with color and colour share one function, so a change to a wrapper reaches both spellings,
// but a changed argument count must be edited in every row that names it.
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

const BuiltinRow ParticleSystemBuiltins[] = {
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

// Kept as a table of its own so that Function_Particle_Init can leave out just these three.
const BuiltinRow ParticleLayerBuiltins[] = {
    {"part_system_create_layer", F_PartSystemCreateLayer, 2, 0},
    {"part_system_get_layer", F_PartSystemGetLayer, 1, 0},
    {"part_system_layer", F_PartSystemLayer, 2, 0},
};

// The two spellings of the coloured creator share one function and one count of 6, one more than
// the plain form.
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
    BuiltinRows_Add(ParticleSystemBuiltins);
    // The layer rows go in between the system rows and the particle rows. In a package of another
    // version the later rows follow the system rows directly, with their own order unchanged.
    if (PackageIsVersion2) BuiltinRows_Add(ParticleLayerBuiltins);
    BuiltinRows_Add(ParticleAndEffectBuiltins);
}
