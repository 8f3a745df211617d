/*
 * Holds the table of particle systems and carries their particles and emitters through each step.
 * An id is a place in that table, and a destroyed system's place is given to a later one. An
 * update ages, spawns and removes particles, then moves them, then changes their look, and last
 * runs the emitters, so emitted particles do not move before the next update. New particles all
 * pass through MakeParticles, which also applies the limit on spawning during the ageing stage. In
 * layer mode each system is tied to the current room by one layer element, which is taken away at
 * room end and made again at room start.
 */
#include "Particle/ParticleSystem.h"

#include <algorithm>
#include <cmath>
#include "Base/Profiler.h"
#include "Graphics/Graphics_Window.h"
#include "Particle/Effect.h"
#include "Particle/ParticleType.h"
#include "Room/CRoom.h"
#include "Room/Room_Layers.h"
#include "Base/Console.h"
#include "Base/Runner_Package.h"
#include "Base/ErrorReport.h"
#include "Support/Support_Random.h"

namespace {

// One place in the table. Destroying a system clears the flag and leaves the place, so the ids of
// the others do not shift.
struct SystemSlot {
    bool used = false;
    CParticleSystem system;
};

// Growing this vector moves the systems, so a pointer or reference into it must not be kept across
// ParticleSystem_Create.
std::vector<SystemSlot> g_systems;

// The ageing stage under way, so that a chain of spawns inside it can be cut off.
struct AgeingStage {
    const CParticleSystem* system = nullptr;
    int64_t made = 0;
    bool told = false;
};
// Outside AgeParticles the system pointer is null, so the limit does not touch emitters or direct
// calls. The pointer is only compared, not followed.
AgeingStage g_stage;

// Null for a negative id, one past the table or a free place; the public functions rely on this as
// their id check.
CParticleSystem* SystemOf(int32_t id) {
    return ParticleSystem_Exists(id) ? &g_systems[size_t(id)].system : nullptr;
}

constexpr double kPi = 3.1415927410125732;
double Radians(double degrees) {
    return degrees * kPi / 180.0;
}

int32_t Truncate(float value) {
    // Casting a float outside the range of int32_t is undefined, so such values and NaN become 0.
    // Others lose their fraction towards zero: 12.9 gives 12 and -12.9 gives -12.
    if (!(value > -2147483648.0f && value < 2147483648.0f)) return 0;
    return static_cast<int32_t>(value);
}

// A colour component drawn between two bounds, kept to its low byte.
uint32_t DrawComponent(uint32_t low, uint32_t high) {
    // Bounds above 255 wrap instead of clamping: a drawn 300 becomes 44.
    const float value = Particle_RandomInRange(float(low), float(high), ps_distr_linear);
    const double whole = std::trunc(double(value));
    return static_cast<uint32_t>(static_cast<int64_t>(whole)) & 0xFF;
}

// The colours of the RGB and HSV modes are pairs of bounds, one pair for each component. Modes
// with two or three colours start at the first one and are blended later in UpdateColour; the
// randomly drawn colours are kept for the particle's life.
void StartColour(CParticle& p, const CParticleType& t) {
    switch (t.colourMode) {
    case PARTICLE_COLOUR_FIXED:
    case PARTICLE_COLOUR_TWO:
    case PARTICLE_COLOUR_THREE:
        p.colour = t.colour[0];
        break;
    case PARTICLE_COLOUR_RGB: {
        const uint32_t r = DrawComponent(t.colour[0], t.colour[1]);
        const uint32_t g = DrawComponent(t.colour[2], t.colour[3]);
        const uint32_t b = DrawComponent(t.colour[4], t.colour[5]);
        p.colour = r | g << 8 | b << 16;
        break;
    }
    case PARTICLE_COLOUR_HSV: {
        const uint32_t h = DrawComponent(t.colour[0], t.colour[1]);
        const uint32_t s = DrawComponent(t.colour[2], t.colour[3]);
        const uint32_t v = DrawComponent(t.colour[4], t.colour[5]);
        p.colour = HSVToColour(HSVBytes{uint8_t(h), uint8_t(s), uint8_t(v)});
        break;
    }
    case PARTICLE_COLOUR_MIX:
        p.colour = MergeColour(t.colour[0], t.colour[1], static_cast<float>(Random_Real(1.0)));
        break;
    default:
        break;
    }
}

void UpdateColour(CParticle& p, const CParticleType& t) {
    // A new particle has age 0 and gets its start colour here. Testing life as well keeps the
    // divisions below away from 0.
    if (p.age <= 0 || p.life <= 0) {
        StartColour(p, t);
        return;
    }
    if (t.colourMode == PARTICLE_COLOUR_TWO) {
        // At age 5 of 20 the colour is a quarter of the way from the first to the second.
        const float along = std::min(1.0f, float(p.age) / float(p.life));
        p.colour = MergeColour(t.colour[0], t.colour[1], along);
    } else if (t.colourMode == PARTICLE_COLOUR_THREE) {
        // Life is mapped to 0 to 2, with the second colour at 1. At age 15 of 20 this is 1.5,
        // halfway between the second and the third colour.
        const float along = std::min(2.0f, float(p.age) * 2.0f / float(p.life));
        p.colour = along < 1.0f ? MergeColour(t.colour[0], t.colour[1], along)
                                : MergeColour(t.colour[1], t.colour[2], along - 1.0f);
    }
}

// Draws the start values in a fixed order. Moving a line that draws a random number changes what
// the following ones receive from the same random sequence.
void InitFromType(CParticle& p, float x, float y, int32_t typeId, const CParticleType& t) {
    p.alive = 1;
    p.type = typeId;
    p.x = p.previousX = x;
    p.y = p.previousY = y;
    p.speed = Particle_RandomInRange(t.speedMin, t.speedMax, ps_distr_linear);
    p.direction = Particle_RandomInRange(t.directionMin, t.directionMax, ps_distr_linear);
    p.angle = Particle_RandomInRange(t.angleMin, t.angleMax, ps_distr_linear);
    p.life = Truncate(Particle_RandomInRange(float(t.lifeMin), float(t.lifeMax), ps_distr_linear));
    p.age = 0;
    // Needs age and life set first: age 0 leads to the start colour, while a stale age could lead
    // into the blending.
    UpdateColour(p, t);
    p.alpha = t.alphaStart;
    p.size = Particle_RandomInRange(t.sizeMin, t.sizeMax, ps_distr_linear);
    p.frameOffset = t.randomStartFrame ? int32_t(Random_Int(10000)) : 0;
    p.wiggleSeed = int32_t(Random_Int(100000));
}

// False once the ageing stage of this system has made all it may.
bool StageAllowsOneMore(const CParticleSystem& system) {
    // Only spawns into the system being aged count towards the limit.
    if (g_stage.system != &system) return true;
    if (g_stage.made < PARTICLE_STAGE_LIMIT) {
        ++g_stage.made;
        return true;
    }
    // The message appears once in each ageing stage, however many particles are refused.
    if (!g_stage.told) {
        DebugConsole->Output("part_system_update :: more than %d particles made in one step, the rest are "
                             "not made\n",
                             PARTICLE_STAGE_LIMIT);
        g_stage.told = true;
    }
    return false;
}

// The type must exist, because its pointer is used unchecked; CheckCreate sees to that in both
// callers. A number of 0 or less makes nothing. Appending may move the particle array, so callers
// must not hold a reference to a particle across this call.
void MakeParticles(CParticleSystem& system, float x, float y, int32_t typeId, int32_t number,
                   const uint32_t* colour) {
    const CParticleType* type = ParticleType_Get(typeId);
    for (int32_t i = 0; i < number && StageAllowsOneMore(system); ++i) {
        CParticle& p = system.particles.emplace_back();
        p = CParticle{};
        InitFromType(p, x, y, typeId, *type);
        // Replaces the start colour only. A type that blends two or three colours goes back to its
        // own colours at the next update.
        if (colour) p.colour = *colour;
    }
}

// The checks of the script entry points; true when particles may be made.
bool CheckCreate(int32_t id, int32_t type) {
    if (!ParticleSystem_Exists(id)) {
        DebugConsole->Output("part_particles_create :: particle system does not exist!\n");
        return false;
    }
    if (!ParticleType_Exists(type)) {
        DebugConsole->Output("part_particles_create :: particle type does not exist!\n");
        return false;
    }
    return true;
}

// How many particles a step or death number makes: n itself, or for -n one with chance 1 in n (one
// random number drawn).
int32_t ChanceCount(int32_t number) {
    if (number >= 0) return number;
    // Negated as a double because the smallest int32_t has no positive counterpart. For -4 a
    // number between 0 and 4 is drawn, and it falls below 1 a quarter of the time.
    const double n = -double(number);
    return std::trunc(Random_Real(1.0) * n) == 0 ? 1 : 0;
}

// Adds one step of age to every particle, makes the particles due on death and on each step, and
// then removes the dead. The length is read again on each turn so that newly made particles are
// included.
void AgeParticles(int32_t id, CParticleSystem& system) {
    g_stage = AgeingStage{&system, 0, false};
    // Particles made here join the end of the array and are aged in this same pass.
    for (size_t i = 0; i < system.particles.size(); ++i) {
        // This reference is good only until something is spawned, since that can move the array.
        // Type and position are therefore copied out first, and the alive flag is read by index
        // afterwards.
        CParticle& p = system.particles[i];
        p.age += 1;
        const int32_t typeId = p.type;
        const float x = p.x, y = p.y;
        const CParticleType* type = ParticleType_Get(typeId);
        // A particle of life 10 dies when its age reaches 10. One whose type is gone still ages
        // and dies but spawns nothing.
        if (p.age >= p.life) {
            p.alive = 0;
            if (type && type->deathNumber != 0) {
                const int32_t deathType = type->deathType;
                const int32_t count = ChanceCount(type->deathNumber);
                if (count > 0) ParticleSystem_CreateParticles(id, x, y, deathType, count);
            }
        }
        // A particle that died in this step makes its death particles but no step particles.
        if (!system.particles[i].alive || !type) continue;
        const int32_t count = ChanceCount(type->stepNumber);
        if (count <= 0) continue;
        // A particle made here is aged in the same pass, so a type spawning itself would feed the
        // pass without end. Longer loops, such as two types spawning each other, are cut off by
        // the stage limit.
        if (type->stepType == typeId) {
            ReportScriptError("Error: a particle cannot spawn another of the same type", false);
            continue;
        }
        ParticleSystem_CreateParticles(id, x, y, type->stepType, count);
    }
    // The limit ends with the stage, before the emitters run.
    g_stage = AgeingStage{};
    auto& list = system.particles;
    // remove_if keeps the order of the survivors, on which drawing from old to new or back
    // depends.
    list.erase(std::remove_if(list.begin(), list.end(), [](const CParticle& p) { return !p.alive; }),
               list.end());
}

// Sets direction and speed from a motion vector (y down).
void VectorToMotion(CParticle& p, float vx, float vy) {
    // A vertical vector gets its direction directly, 270 down or 90 up. When both parts are 0 the
    // old direction stays and the speed becomes 0.
    if (vx == 0) {
        if (vy > 0)
            p.direction = 270;
        else if (vy < 0)
            p.direction = 90;
    } else {
        // Angles count anticlockwise although y points down, hence the change of sign: the vector
        // (3, 4) has 53.13 degrees from atan2 and becomes direction 306.87 with speed 5.
        const auto a = static_cast<float>(std::atan2(double(vy), double(vx)) * 180.0 / kPi);
        p.direction = a > 0 ? 360.0f - a : -a;
    }
    const double d = p.direction;
    p.direction = static_cast<float>(d - std::floor(d / 360.0) * 360.0);
    p.speed = static_cast<float>(std::sqrt(double(vx) * vx + double(vy) * vy));
}

// Applies the increments first, then gravity, then the wiggle, and moves by the result. The
// previous position is saved before anything changes.
void MoveParticle(CParticle& p, const CParticleType& t) {
    p.previousX = p.x;
    p.previousY = p.y;
    p.speed += t.speedIncrement;
    // A slowing particle stops instead of turning back.
    if (p.speed < 0) p.speed = 0;
    p.direction += t.directionIncrement;
    p.angle += t.angleIncrement;
    if (t.gravityAmount != 0) {
        // Adds gravity to the motion as vectors, with y negated for the screen. Speed 3 to the
        // right with gravity 4 towards 270 gives (3, 4), so speed 5 in direction 306.87, and both
        // are stored for the next step.
        const double d = Radians(p.direction), g = Radians(t.gravityDirection);
        const auto vx = static_cast<float>(static_cast<float>(std::cos(d) * p.speed) +
                                           static_cast<float>(std::cos(g) * t.gravityAmount));
        const auto vy = static_cast<float>(-static_cast<float>(std::sin(d) * p.speed) -
                                           static_cast<float>(std::sin(g) * t.gravityAmount));
        VectorToMotion(p, vx, vy);
    }
    // The wiggle changes this step's movement but not the stored direction and speed, so it does
    // not build up. Different multiples of the seed and different periods keep the two waves
    // apart.
    const float a = Particle_TriangleWave(int64_t(p.age) + 3 * int64_t(p.wiggleSeed), 24);
    const float b = Particle_TriangleWave(int64_t(p.age) + 4 * int64_t(p.wiggleSeed), 20);
    const auto d = static_cast<float>(double(p.direction) + double(t.directionWiggle) * a);
    const double s = double(p.speed) + double(t.speedWiggle) * b;
    p.x = static_cast<float>(p.x + std::cos(Radians(d)) * s);
    p.y = static_cast<float>(p.y - std::sin(Radians(d)) * s);
}

void UpdateLook(CParticle& p, const CParticleType& t) {
    p.size += t.sizeIncrement;
    if (p.size < 0) p.size = 0;
    UpdateColour(p, t);
    if (p.life > 0) {
        // Opacity runs from the start value to the middle one in the first half of life and on to
        // the end value in the second. At age 5 of 20 this is 0.5, the mean of start and middle.
        const float along = float(p.age) * 2.0f / float(p.life);
        p.alpha = along < 1 ? (1 - along) * t.alphaStart + along * t.alphaMiddle
                            : (2 - along) * t.alphaMiddle + (along - 1) * t.alphaEnd;
    } else {
        p.alpha = t.alphaMiddle;
    }
}

// A point of the emitter's region, by its shape and distribution.
void EmitterPoint(const CParticleEmitter& e, float& x, float& y) {
    // Draws points in the unit square until one lies inside the shape, then stretches it to the
    // region. For an ellipse (0.9, 0.9) has 0.16 + 0.16 = 0.32, above 0.25, and is drawn again.
    for (;;) {
        float xr = Particle_RandomInRange(0, 1, e.distribution);
        float yr = Particle_RandomInRange(0, 1, e.distribution);
        if (e.distribution == ps_distr_invgaussian && e.shape != ps_shape_line) {
            // One coordinate becomes uniform: the points gather at the edges, not in the corners.
            if (Random_Real(1.0) < 0.5)
                xr = static_cast<float>(Random_Real(1.0));
            else
                yr = static_cast<float>(Random_Real(1.0));
        }
        const double dx = double(xr) - 0.5, dy = double(yr) - 0.5;
        if (e.shape == ps_shape_ellipse && dx * dx + dy * dy > 0.25) continue;
        if (e.shape == ps_shape_diamond && std::fabs(dx) + std::fabs(dy) > 0.5) continue;
        // A line uses one random number for both axes, so its points lie on the straight line from
        // the minimum corner to the maximum corner.
        const float along = e.shape == ps_shape_line ? xr : yr;
        x = static_cast<float>(e.xMin + double(e.xMax - e.xMin) * xr);
        y = static_cast<float>(e.yMin + double(e.yMax - e.yMin) * along);
        return;
    }
}

// Accepts a null system, so callers can pass the result of SystemOf unchecked. A destroyed emitter
// counts as missing although its place is still there.
CParticleEmitter* LiveEmitter(CParticleSystem* system, int32_t emitter) {
    if (!system || emitter < 0 || size_t(emitter) >= system->emitters.size()) return nullptr;
    CParticleEmitter& e = system->emitters[size_t(emitter)];
    return e.alive ? &e : nullptr;
}

// Leaves the alive flag alone, so a cleared emitter still exists but emits nothing.
void ClearEmitter(CParticleEmitter& e) {
    e.streamNumber = 0;
    e.streamType = 0;
    e.xMin = e.xMax = e.yMin = e.yMax = 0;
    e.shape = 0;
    e.distribution = 0;
}

void Burst(int32_t id, CParticleSystem& system, const CParticleEmitter& emitter, int32_t type,
           int32_t number) {
    // A negative number means one particle with a chance of 1 in n: -5 makes one when the draw
    // from 5 gives 0. The smallest int32_t cannot be negated, so the largest value stands in for
    // it.
    if (number < 0) {
        const int32_t n = number == INT32_MIN ? INT32_MAX : -number;
        if (Random_Int(n) != 0) return;
        number = 1;
    }
    if (number == 0) return;
    // Room for the whole burst at once, within reason: a huge number still makes its particles one by one.
    system.particles.reserve(system.particles.size() + size_t(std::min(number, 1 << 16)));
    // Each particle gets a point of its own, so they are made one at a time. This adds to the
    // particle array and not to the table of systems, so the system reference stays valid.
    for (int32_t i = 0; i < number; ++i) {
        float x, y;
        EmitterPoint(emitter, x, y);
        ParticleSystem_CreateParticles(id, x, y, type, 1);
    }
}

void ResetSystem(CParticleSystem& s) {
    s = CParticleSystem{};
}

// ---- layer mode: every system stands on a layer of the current room through one element ----

void RemoveElement(CParticleSystem& s) {
    // Leaves elementId as it was; the caller must then reset the system or store a new id, or the
    // old one would name an element that is gone.
    if (s.elementId != -1 && Run_Room) Layer_RemoveElementById(Run_Room, s.elementId, true, false);
}

// Takes an element that must end up in a room or go back to the pool.
CLayerElement* NewElement(int32_t id) {
    CLayerElement* element = Layer_NewParticleSystemElement();
    element->particleSystem = id;
    return element;
}

// On the dynamic layer of the depth, made when missing; the element id, or -1.
int32_t AddAtDepth(int32_t id, int32_t depth) {
    CLayerElement* element = NewElement(id);
    const int32_t elementId = Layer_AddElementAtDepth(Run_Room, depth, element, true, true);
    // Nothing took the element, so it goes back to the pool here.
    if (elementId == -1) ElementPool_Give(element);
    return elementId;
}

// On that layer of the current room; -1 when the room has no such layer.
int32_t AddToLayer(int32_t id, int32_t layerId) {
    CLayer* layer = Layer_FindById(Run_Room, layerId);
    // Tested before NewElement runs, so a missing layer leaves no element to give back.
    if (!layer) return -1;
    return Layer_AddElement(Run_Room, layer, NewElement(id), true);
}

} // namespace

float Particle_TriangleWave(int64_t phase, int32_t period) {
    // The second remainder lifts negative phases into the period: phase -3 with period 16 gives
    // 13, and the wave there is -0.25.
    const int64_t m = ((phase % period) + period) % period;
    float v = float(m) / (float(period) / 4.0f);
    if (v > 2) v = 4 - v;
    return v - 1;
}

void Particle_InitAll() {
    ParticleType_DestroyAll();
    ParticleSystem_DestroyAll();
}

void Particle_FreeAll() {
    ParticleType_DestroyAll();
    ParticleSystem_DestroyAll();
    Particle_FreeTextures();
}

// The elements are removed before the table is cleared because their ids are stored in it. The
// effects drop their two ids too, since numbering starts again at 0.
void ParticleSystem_DestroyAll() {
    Effect_ForgetSystems();
    if (PackageIsVersion2)
        for (SystemSlot& slot : g_systems)
            if (slot.used) RemoveElement(slot.system);
    g_systems.clear();
    g_systems.shrink_to_fit();
}

// Takes the lowest free place, so the id of a destroyed system comes back. Returns -1 when the
// layer asked for does not exist or, with a room present, when no element could be placed.
int32_t ParticleSystem_Create(int32_t layerId, bool persistent) {
    CLayer* layer = nullptr;
    if (PackageIsVersion2 && layerId != -1) {
        CRoom* target = Layer_GetTargetRoom();
        layer = Layer_FindById(target, layerId);
        if (!layer) return -1;
        // A layer of another room: the system waits at depth 0 of this one until that room starts.
        if (target != Run_Room) layer = nullptr;
    }
    size_t slot = 0;
    while (slot < g_systems.size() && g_systems[slot].used)
        ++slot;
    if (slot == g_systems.size()) g_systems.emplace_back();
    g_systems[slot].used = true;
    // Taken after the table may have grown; an earlier reference could point to the old memory.
    CParticleSystem& system = g_systems[slot].system;
    ResetSystem(system);
    const auto id = static_cast<int32_t>(slot);
    if (!PackageIsVersion2) return id;
    system.elementId = layer ? AddToLayer(id, layerId) : AddAtDepth(id, 0);
    // Having no room is not a failure: the system keeps element -1, and ParticleSystem_RoomStart
    // places it later.
    if (system.elementId == -1 && Run_Room) {
        g_systems[slot].used = false;
        return -1;
    }
    system.roomOnly = !persistent;
    if (layerId != -1) {
        // Stored also for a layer of another room, so that ParticleSystem_RoomStart can look for
        // it there.
        system.layerId = layerId;
        if (layer) system.depth = static_cast<float>(layer->depth);
    }
    return id;
}

void ParticleSystem_Destroy(int32_t id) {
    if (!ParticleSystem_Exists(id)) return;
    // Must come before the flag is cleared, because ParticleSystem_Clear ignores systems that do
    // not exist.
    ParticleSystem_Clear(id);
    g_systems[size_t(id)].used = false;
}

bool ParticleSystem_Exists(int32_t id) {
    return id >= 0 && size_t(id) < g_systems.size() && g_systems[size_t(id)].used;
}

// The pointer is good until a system is created or the table is emptied. It should be fetched
// again by id instead of being kept.
const CParticleSystem* ParticleSystem_Get(int32_t id) {
    return SystemOf(id);
}

// Free places count too, so this is the limit for a loop over ids and not the number of systems.
int32_t ParticleSystem_TableLength() {
    return static_cast<int32_t>(g_systems.size());
}

// Resets everything, including emitters, position, depth and the automatic switches, while the id
// stays valid. To drop just the particles there is ParticleSystem_ParticlesClear.
void ParticleSystem_Clear(int32_t id) {
    CParticleSystem* s = SystemOf(id);
    if (!s) return;
    if (PackageIsVersion2) RemoveElement(*s);
    ResetSystem(*s);
}

void ParticleSystem_DrawOrder(int32_t id, bool oldToNew) {
    if (CParticleSystem* s = SystemOf(id)) s->oldToNew = oldToNew;
}

void ParticleSystem_Depth(int32_t id, float depth) {
    if (CParticleSystem* s = SystemOf(id)) {
        s->depth = depth;
        if (!PackageIsVersion2) return;
        RemoveElement(*s);
        // The depth now decides the place, so a layer chosen earlier must not win at the next room
        // start. The layer is found by the whole part of the depth: 50.7 looks for 50, while the
        // stored depth keeps its fraction.
        s->layerId = -1;
        s->elementId = AddAtDepth(id, Truncate(depth));
    }
}

// The position is an offset added when drawing; the particles' own coordinates stay unchanged, so
// moving a system moves all its particles at once.
void ParticleSystem_Position(int32_t id, float x, float y) {
    if (CParticleSystem* s = SystemOf(id)) s->x = x, s->y = y;
}

// Affects ParticleSystem_UpdateAll alone; a direct call of ParticleSystem_Update still works when
// this is off.
void ParticleSystem_AutomaticUpdate(int32_t id, bool on) {
    if (CParticleSystem* s = SystemOf(id)) s->automaticUpdate = on;
}

void ParticleSystem_AutomaticDraw(int32_t id, bool on) {
    if (CParticleSystem* s = SystemOf(id)) s->automaticDraw = on;
}

int32_t ParticleSystem_GetLayer(int32_t id) {
    const CParticleSystem* s = SystemOf(id);
    return s ? s->layerId : -1;
}

void ParticleSystem_Layer(int32_t id, int32_t layerId) {
    if (!PackageIsVersion2) return;
    CParticleSystem* s = SystemOf(id);
    if (!s) return;
    RemoveElement(*s);
    // Kept even when the system cannot be placed now, because ParticleSystem_RoomStart reads it.
    s->layerId = layerId;
    // A layer of another room: the system stands on none until the next room start.
    if (Layer_GetTargetRoom() == Run_Room) {
        const int32_t elementId = AddToLayer(id, layerId);
        if (elementId != -1) s->elementId = elementId;
    }
}

void ParticleSystem_CreateParticles(int32_t id, float x, float y, int32_t type, int32_t number) {
    if (!CheckCreate(id, type)) return;
    MakeParticles(*SystemOf(id), x, y, type, number, nullptr);
}

void ParticleSystem_CreateParticlesColour(int32_t id, float x, float y, int32_t type, uint32_t colour,
                                          int32_t number) {
    if (!CheckCreate(id, type)) return;
    MakeParticles(*SystemOf(id), x, y, type, number, &colour);
}

void ParticleSystem_ParticlesClear(int32_t id) {
    // Swapping with an empty vector also gives its memory back, which clear would not do.
    if (CParticleSystem* s = SystemOf(id)) std::vector<CParticle>().swap(s->particles);
}

int32_t ParticleSystem_ParticleCount(int32_t id) {
    const CParticleSystem* s = SystemOf(id);
    return s ? static_cast<int32_t>(s->particles.size()) : 0;
}

// Reuses the lowest dead place, so the id of a destroyed emitter can come back for a new one.
int32_t ParticleSystem_EmitterCreate(int32_t id) {
    CParticleSystem* s = SystemOf(id);
    if (!s) return -1;
    size_t slot = 0;
    while (slot < s->emitters.size() && s->emitters[slot].alive)
        ++slot;
    if (slot == s->emitters.size()) s->emitters.emplace_back();
    CParticleEmitter& e = s->emitters[slot];
    e = CParticleEmitter{};
    e.alive = 1;
    ClearEmitter(e);
    return static_cast<int32_t>(slot);
}

void ParticleSystem_EmitterDestroy(int32_t id, int32_t emitter) {
    if (CParticleEmitter* e = LiveEmitter(SystemOf(id), emitter)) e->alive = 0;
}

void ParticleSystem_EmitterDestroyAll(int32_t id) {
    // Drops the places as well, so the next emitter gets id 0.
    if (CParticleSystem* s = SystemOf(id)) std::vector<CParticleEmitter>().swap(s->emitters);
}

bool ParticleSystem_EmitterExists(int32_t id, int32_t emitter) {
    return LiveEmitter(SystemOf(id), emitter) != nullptr;
}

void ParticleSystem_EmitterClear(int32_t id, int32_t emitter) {
    if (CParticleEmitter* e = LiveEmitter(SystemOf(id), emitter)) ClearEmitter(*e);
}

void ParticleSystem_EmitterRegion(int32_t id, int32_t emitter, float xMin, float xMax, float yMin, float yMax,
                                  int32_t shape, int32_t distribution) {
    if (CParticleEmitter* e = LiveEmitter(SystemOf(id), emitter)) {
        e->xMin = xMin, e->xMax = xMax, e->yMin = yMin, e->yMax = yMax;
        e->shape = shape;
        e->distribution = distribution;
    }
}

// A positive number is made on each update, 0 stops the stream, and -n makes one particle with a
// chance of 1 in n.
void ParticleSystem_EmitterStream(int32_t id, int32_t emitter, int32_t type, int32_t number) {
    CParticleSystem* s = SystemOf(id);
    if (!s) {
        DebugConsole->Output("part_emitter_stream :: particle system does not exist!\n");
        return;
    }
    if (emitter < 0 || size_t(emitter) >= s->emitters.size()) {
        DebugConsole->Output("part_emitter_stream :: specified emitter does not exist\n");
        return;
    }
    // A destroyed emitter's slot keeps the values; it makes nothing until it lives again.
    s->emitters[size_t(emitter)].streamType = type;
    s->emitters[size_t(emitter)].streamNumber = number;
}

void ParticleSystem_EmitterBurst(int32_t id, int32_t emitter, int32_t type, int32_t number) {
    CParticleSystem* s = SystemOf(id);
    // LiveEmitter returns null for a null system, so s can be used whenever an emitter was found.
    if (const CParticleEmitter* e = LiveEmitter(s, emitter)) Burst(id, *s, *e, type, number);
}

// Ageing comes first, so the later passes meet no dead particles, and those spawned while ageing
// already move in this step. Ageing works through all particles before any moves, so children
// start where their parent stood at the end of the previous update.
void ParticleSystem_Update(int32_t id) {
    CParticleSystem* s = SystemOf(id);
    if (!s) return;
    AgeParticles(id, *s);
    for (CParticle& p : s->particles)
        if (const CParticleType* t = ParticleType_Get(p.type)) MoveParticle(p, *t);
    for (CParticle& p : s->particles)
        if (const CParticleType* t = ParticleType_Get(p.type)) UpdateLook(p, *t);
    for (size_t i = 0; i < s->emitters.size(); ++i) {
        // The copy keeps the emitter's values fixed for the whole burst.
        const CParticleEmitter e = s->emitters[i];
        if (e.alive && e.streamNumber != 0) Burst(id, *s, e, e.streamType, e.streamNumber);
    }
}

void ParticleSystem_UpdateAll() {
    const ProfileScope marker(PROFILE_ENGINE, PROFILE_PARTICLE_UPDATE);
    for (size_t i = 0; i < g_systems.size(); ++i)
        if (g_systems[i].used && g_systems[i].system.automaticUpdate) ParticleSystem_Update(int32_t(i));
}

// Must run while Run_Room is still the room being left, since the elements are removed from that
// room.
void ParticleSystem_RoomEnd() {
    if (!PackageIsVersion2) return;
    for (size_t i = 0; i < g_systems.size(); ++i) {
        CParticleSystem& s = g_systems[i].system;
        if (g_systems[i].used) RemoveElement(s);
        // Marks the system as unplaced, which ParticleSystem_RoomStart looks for. It also comes
        // before the destruction below, so that the element is not removed a second time.
        s.elementId = -1;
        if (g_systems[i].used && s.roomOnly) ParticleSystem_Destroy(int32_t(i));
    }
}

void ParticleSystem_RoomStart() {
    if (!PackageIsVersion2 || !Run_Room) return;
    for (size_t i = 0; i < g_systems.size(); ++i) {
        CParticleSystem& s = g_systems[i].system;
        // A system that already has an element, such as one created in the new room, keeps it.
        if (!g_systems[i].used || s.elementId != -1) continue;
        const auto id = static_cast<int32_t>(i);
        // The chosen layer is tried first. If this room has none with that id, the system goes to
        // a layer at its depth instead, and layerId is kept for later rooms.
        if (s.layerId != -1) s.elementId = AddToLayer(id, s.layerId);
        if (s.elementId == -1) s.elementId = AddAtDepth(id, Truncate(s.depth));
    }
}
