#pragma once
// The one pseudo-random generator behind every random function: WELL512a seeded by a linear
// congruential sequence, so a given seed always repeats the same sequence.

#include <cstdint>

uint32_t Random_SetSeed(uint32_t seed);
// The last seed given.
uint32_t Random_GetSeed();
void Random_UseOldVersion(bool useOld);
uint32_t Random_Next();
// In [0, x) for positive x, (x, 0] for negative x.
double Random_Real(double x);
// From 0 to |n| - 1; n must not be 0.
uint32_t Random_Int(int32_t n);

// The generator's state, for tests of the fixed sequences.
struct RandomState {
    uint32_t state[16];
    uint32_t index;
};
RandomState Random_GetState();
