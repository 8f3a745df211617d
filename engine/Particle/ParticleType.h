#pragma once
// Particle types: the recipes particles are made from, global to the run, and the one random draw the
// whole particle subsystem uses.

#include <cstdint>

constexpr int32_t ps_distr_linear = 0;
constexpr int32_t ps_distr_gaussian = 1;
constexpr int32_t ps_distr_invgaussian = 2;

// How a particle's colour is chosen.
enum ParticleColourMode : int32_t {
    PARTICLE_COLOUR_FIXED = 0,
    PARTICLE_COLOUR_TWO = 1,
    PARTICLE_COLOUR_THREE = 2,
    PARTICLE_COLOUR_RGB = 3,
    PARTICLE_COLOUR_HSV = 4,
    PARTICLE_COLOUR_MIX = 5,
};

struct CParticleType {
    int32_t sprite;
    uint8_t animate, stretch, randomStartFrame;
    int32_t shape;
    float sizeMin, sizeMax, sizeIncrement, sizeWiggle;
    float xScale, yScale;
    int32_t lifeMin, lifeMax;
    int32_t deathType, deathNumber;
    int32_t stepType, stepNumber;
    float speedMin, speedMax, speedIncrement, speedWiggle;
    float directionMin, directionMax, directionIncrement, directionWiggle;
    float gravityAmount, gravityDirection;
    float angleMin, angleMax, angleIncrement, angleWiggle;
    uint8_t angleRelative;
    int32_t colourMode;
    uint32_t colour[6]; // script colours 0xBBGGRR, or the bounds of the rgb and hsv modes
    float alphaStart, alphaMiddle, alphaEnd;
    uint8_t additive;
};

// The first free id from 0; the table grows by one slot when none is free.
int32_t ParticleType_Create();
void ParticleType_Destroy(int32_t id);
bool ParticleType_Exists(int32_t id);
// The record of a valid id, else null; valid until the next create or destroy.
CParticleType* ParticleType_Get(int32_t id);
void ParticleType_Clear(int32_t id);
// Frees every type and the table; the built-in effects make theirs again on their next use.
void ParticleType_DestroyAll();
// Slots in the table, free ones included.
int32_t ParticleType_TableLength();

void ParticleType_Shape(int32_t id, int32_t shape);
void ParticleType_Sprite(int32_t id, int32_t sprite, bool animate, bool stretch, bool random);
void ParticleType_Size(int32_t id, float min, float max, float increment, float wiggle);
void ParticleType_Scale(int32_t id, float x, float y);
void ParticleType_Life(int32_t id, int32_t min, int32_t max);
void ParticleType_Step(int32_t id, int32_t number, int32_t type);
void ParticleType_Death(int32_t id, int32_t number, int32_t type);
void ParticleType_Speed(int32_t id, float min, float max, float increment, float wiggle);
void ParticleType_Direction(int32_t id, float min, float max, float increment, float wiggle);
void ParticleType_Orientation(int32_t id, float min, float max, float increment, float wiggle, bool relative);
void ParticleType_Gravity(int32_t id, float amount, float direction);
void ParticleType_Color1(int32_t id, uint32_t colour);
void ParticleType_Color2(int32_t id, uint32_t colour1, uint32_t colour2);
void ParticleType_Color3(int32_t id, uint32_t colour1, uint32_t colour2, uint32_t colour3);
void ParticleType_ColorMix(int32_t id, uint32_t colour1, uint32_t colour2);
void ParticleType_ColorRGB(int32_t id, uint32_t redMin, uint32_t redMax, uint32_t greenMin, uint32_t greenMax,
                           uint32_t blueMin, uint32_t blueMax);
void ParticleType_ColorHSV(int32_t id, uint32_t hueMin, uint32_t hueMax, uint32_t saturationMin,
                           uint32_t saturationMax, uint32_t valueMin, uint32_t valueMax);
void ParticleType_Alpha1(int32_t id, float alpha);
void ParticleType_Alpha2(int32_t id, float start, float end);
void ParticleType_Alpha3(int32_t id, float start, float middle, float end);
void ParticleType_Blend(int32_t id, bool additive);

// A value between min and max with one of the ps_distr_ distributions, drawn from the run's generator in
// a fixed order (none for an empty range, one for linear, two per round of the others' rejection loop).
float Particle_RandomInRange(float min, float max, int32_t distribution);
