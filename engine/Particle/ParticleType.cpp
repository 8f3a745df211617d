/*
 * Keeps the table of particle types, where an id is simply the index of a slot, and draws random
 * values within a range. Creating a type takes a free slot and fills in the defaults; the setters
 * then reach the record through Set, which looks the id up first. Destroying a type only frees its
 * slot, so the other ids stay as they are. Draws with a bell-shaped spread come from a rejection
 * loop, so the number of random values they use varies from call to call.
 */
#include "Particle/ParticleType.h"

#include <cmath>
#include <vector>
#include "Particle/Effect.h"
#include "Support/Support_Random.h"

namespace {

// A freed slot keeps its old record until it is taken again; the flag alone says whether the id is
// valid.
struct TypeSlot {
    bool used = false;
    CParticleType type{};
};

std::vector<TypeSlot> g_types;

void ApplyDefaults(CParticleType& t) {
    t.sprite = -1;
    t.animate = 1;
    t.stretch = 0;
    t.randomStartFrame = 0;
    t.shape = 0;
    t.sizeMin = t.sizeMax = 1.0f;
    t.sizeIncrement = t.sizeWiggle = 0;
    t.xScale = t.yScale = 1.0f;
    t.lifeMin = t.lifeMax = 100;
    t.deathType = t.deathNumber = 0;
    t.stepType = t.stepNumber = 0;
    t.speedMin = t.speedMax = t.speedIncrement = t.speedWiggle = 0;
    t.directionMin = t.directionMax = t.directionIncrement = t.directionWiggle = 0;
    t.gravityAmount = 0;
    t.gravityDirection = 270.0f;
    t.angleMin = t.angleMax = t.angleIncrement = t.angleWiggle = 0;
    t.angleRelative = 0;
    t.colourMode = PARTICLE_COLOUR_FIXED;
    // Values 4 to 6 belong to the rgb and hsv modes, whose setters write all six: clearing keeps them.
    t.colour[0] = t.colour[1] = t.colour[2] = 0xFFFFFF;
    t.alphaStart = t.alphaMiddle = t.alphaEnd = 1.0f;
    t.additive = 0;
}

// An unknown or destroyed id turns the change into a silent no-op, so the setters need no check of
// their own.
template <typename Change> void Set(int32_t id, Change change) {
    if (CParticleType* type = ParticleType_Get(id)) change(*type);
}

// Entries past the end of the list keep their old values: ParticleType_Color2 rewrites entries 0
// and 1 and leaves 2 to 5. The array holds six, so no caller may pass more.
void SetColours(int32_t id, int32_t mode, std::initializer_list<uint32_t> colours) {
    Set(id, [&](CParticleType& t) {
        t.colourMode = mode;
        int i = 0;
        for (uint32_t colour : colours)
            t.colour[i++] = colour;
    });
}

// One round of the rejection loop's value in [-3, 3), weighted by the bell curve.
float DrawBellValue() {
    // Each round draws a candidate and then the chance of keeping it. At x = 0 the weight is 1; at
    // x = 2 it is exp(-2), about 0.135, so roughly one such candidate in seven stays.
    for (;;) {
        const auto x = static_cast<float>((Random_Real(1.0) - 0.5) * 6.0);
        const auto g = static_cast<float>(std::exp(double(x) * double(x) * -0.5));
        const double r = Random_Real(1.0);
        if (g > r) return x;
    }
}

} // namespace

int32_t ParticleType_Create() {
    // The lowest free slot wins, so the id of a destroyed type is handed out again: with 0 and 2
    // in use, the next id is 1.
    size_t slot = 0;
    while (slot < g_types.size() && g_types[slot].used)
        ++slot;
    if (slot == g_types.size()) g_types.emplace_back();
    g_types[slot].used = true;
    // The record is zeroed first because ApplyDefaults leaves the last three colour values alone;
    // a reused slot would otherwise pass on those of its previous type.
    g_types[slot].type = CParticleType{};
    ApplyDefaults(g_types[slot].type);
    return static_cast<int32_t>(slot);
}

void ParticleType_Destroy(int32_t id) {
    if (ParticleType_Exists(id)) g_types[size_t(id)].used = false;
}

bool ParticleType_Exists(int32_t id) {
    return id >= 0 && size_t(id) < g_types.size() && g_types[size_t(id)].used;
}

CParticleType* ParticleType_Get(int32_t id) {
    return ParticleType_Exists(id) ? &g_types[size_t(id)].type : nullptr;
}

void ParticleType_Clear(int32_t id) {
    Set(id, ApplyDefaults);
}

void ParticleType_DestroyAll() {
    g_types.clear();
    g_types.shrink_to_fit();
    // Ids start again from 0 after this, so an id kept from before could come to name a different
    // type.
    Effect_ForgetTypes();
}

int32_t ParticleType_TableLength() {
    return static_cast<int32_t>(g_types.size());
}

void ParticleType_Shape(int32_t id, int32_t shape) {
    Set(id, [&](CParticleType& t) {
        t.shape = shape;
        // Choosing a shape drops the sprite, while ParticleType_Sprite leaves the shape number in
        // place.
        t.sprite = -1;
    });
}

void ParticleType_Sprite(int32_t id, int32_t sprite, bool animate, bool stretch, bool random) {
    Set(id, [&](CParticleType& t) {
        t.sprite = sprite;
        t.animate = animate;
        t.stretch = stretch;
        t.randomStartFrame = random;
    });
}

void ParticleType_Size(int32_t id, float min, float max, float increment, float wiggle) {
    Set(id, [&](CParticleType& t) {
        t.sizeMin = min, t.sizeMax = max, t.sizeIncrement = increment, t.sizeWiggle = wiggle;
    });
}

void ParticleType_Scale(int32_t id, float x, float y) {
    Set(id, [&](CParticleType& t) { t.xScale = x, t.yScale = y; });
}

void ParticleType_Life(int32_t id, int32_t min, int32_t max) {
    Set(id, [&](CParticleType& t) { t.lifeMin = min, t.lifeMax = max; });
}

void ParticleType_Step(int32_t id, int32_t number, int32_t type) {
    // The number comes before the type in the parameters, here and in ParticleType_Death, but
    // after it in the record.
    Set(id, [&](CParticleType& t) { t.stepNumber = number, t.stepType = type; });
}

void ParticleType_Death(int32_t id, int32_t number, int32_t type) {
    Set(id, [&](CParticleType& t) { t.deathNumber = number, t.deathType = type; });
}

void ParticleType_Speed(int32_t id, float min, float max, float increment, float wiggle) {
    Set(id, [&](CParticleType& t) {
        t.speedMin = min, t.speedMax = max, t.speedIncrement = increment, t.speedWiggle = wiggle;
    });
}

void ParticleType_Direction(int32_t id, float min, float max, float increment, float wiggle) {
    Set(id, [&](CParticleType& t) {
        t.directionMin = min, t.directionMax = max, t.directionIncrement = increment,
        t.directionWiggle = wiggle;
    });
}

void ParticleType_Orientation(int32_t id, float min, float max, float increment, float wiggle,
                              bool relative) {
    Set(id, [&](CParticleType& t) {
        t.angleMin = min, t.angleMax = max, t.angleIncrement = increment, t.angleWiggle = wiggle;
        t.angleRelative = relative;
    });
}

void ParticleType_Gravity(int32_t id, float amount, float direction) {
    Set(id, [&](CParticleType& t) { t.gravityAmount = amount, t.gravityDirection = direction; });
}

void ParticleType_Color1(int32_t id, uint32_t colour) {
    SetColours(id, PARTICLE_COLOUR_FIXED, {colour});
}

void ParticleType_Color2(int32_t id, uint32_t colour1, uint32_t colour2) {
    SetColours(id, PARTICLE_COLOUR_TWO, {colour1, colour2});
}

void ParticleType_Color3(int32_t id, uint32_t colour1, uint32_t colour2, uint32_t colour3) {
    SetColours(id, PARTICLE_COLOUR_THREE, {colour1, colour2, colour3});
}

void ParticleType_ColorMix(int32_t id, uint32_t colour1, uint32_t colour2) {
    SetColours(id, PARTICLE_COLOUR_MIX, {colour1, colour2});
}

void ParticleType_ColorRGB(int32_t id, uint32_t redMin, uint32_t redMax, uint32_t greenMin, uint32_t greenMax,
                           uint32_t blueMin, uint32_t blueMax) {
    SetColours(id, PARTICLE_COLOUR_RGB, {redMin, redMax, greenMin, greenMax, blueMin, blueMax});
}

void ParticleType_ColorHSV(int32_t id, uint32_t hueMin, uint32_t hueMax, uint32_t saturationMin,
                           uint32_t saturationMax, uint32_t valueMin, uint32_t valueMax) {
    SetColours(id, PARTICLE_COLOUR_HSV, {hueMin, hueMax, saturationMin, saturationMax, valueMin, valueMax});
}

void ParticleType_Alpha1(int32_t id, float alpha) {
    ParticleType_Alpha3(id, alpha, alpha, alpha);
}

void ParticleType_Alpha2(int32_t id, float start, float end) {
    // The middle value is the mean of the two ends, so the fade is even: 1 and 0.5 give 0.75.
    ParticleType_Alpha3(id, start, static_cast<float>((double(start) + double(end)) * 0.5), end);
}

void ParticleType_Alpha3(int32_t id, float start, float middle, float end) {
    Set(id, [&](CParticleType& t) { t.alphaStart = start, t.alphaMiddle = middle, t.alphaEnd = end; });
}

void ParticleType_Blend(int32_t id, bool additive) {
    Set(id, [&](CParticleType& t) { t.additive = additive; });
}

float Particle_RandomInRange(float min, float max, int32_t distribution) {
    const auto range = static_cast<float>(double(max) - double(min));
    // The negated test also catches a NaN range. A reversed range returns min as well: 10 to 4
    // gives 10.
    if (!(range > 0)) return min;
    // Any number other than the two bell-shaped distributions counts as linear.
    if (distribution != ps_distr_gaussian && distribution != ps_distr_invgaussian)
        return static_cast<float>(double(min) + Random_Real(1.0) * double(range));
    const float x = DrawBellValue();
    // Both branches shift x into 0 to 6, which is then scaled to the range. The gaussian puts the
    // peak in the middle; the inverse moves the negative half to the top, so values gather at both
    // ends. For 10 to 20 and x = -0.6, the gaussian gives 2.4 / 6 = 0.4, hence 14, and the inverse
    // 5.4 / 6 = 0.9, hence 19.
    double v = x;
    if (distribution == ps_distr_gaussian)
        v = double(x) + 3.0;
    else if (x < 0)
        v = double(x) + 6.0;
    constexpr float kSixth = 1.0f / 6.0f;
    return static_cast<float>(double(min) + v * double(kSixth) * double(range));
}
