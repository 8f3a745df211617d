#pragma once
// The twelve built-in effects: two particle systems of the runner's own (below and above the instances)
// and a fixed set of particle types, set up again before every effect.

#include <cstdint>

constexpr int32_t ef_explosion = 0;
constexpr int32_t ef_ring = 1;
constexpr int32_t ef_ellipse = 2;
constexpr int32_t ef_firework = 3;
constexpr int32_t ef_smoke = 4;
constexpr int32_t ef_smokeup = 5;
constexpr int32_t ef_star = 6;
constexpr int32_t ef_spark = 7;
constexpr int32_t ef_flare = 8;
constexpr int32_t ef_cloud = 9;
constexpr int32_t ef_rain = 10;
constexpr int32_t ef_snow = 11;

// size: 0 small, 2 large, anything else medium; colour 0xBBGGRR.
void Effect_Create(bool below, int32_t kind, float x, float y, int32_t size, uint32_t colour);
// Clears the particles of both systems (effect_clear and every room start).
void Effect_ClearAll();
// Stretches the effects' lives at frame rates above 30 so that they last as long in real time.
float Effect_SpeedScale();
// The effect types are gone with the type table: the next effect makes them again.
void Effect_ForgetTypes();
// The systems are gone with the system table: ids that scripts take later are not the effects'.
void Effect_ForgetSystems();
// The two systems' ids, -1 before the first effect.
int32_t Effect_BelowSystem();
int32_t Effect_AboveSystem();
