#pragma once
// The drag-and-drop action family: the steps of visually built event code, each doing one small thing
// to the calling instance or the game through the engine routine a script-level built-in uses.

#include <cstdint>

// Adds the family's built-ins to the built-in table, in the family's order.
void Function_Action_Init();

// Set by action_set_relative and never reset: positions become offsets from self and amounts are
// added, for every following action of any instance.
extern bool Action_Relative;

// The action particle system (-1 none) and its 16 type and 16 emitter slots (-1 empty).
constexpr int32_t ACTION_PARTICLE_SLOTS = 16;
extern int32_t Action_ParticleSystem;
extern int32_t Action_ParticleTypes[ACTION_PARTICLE_SLOTS];
extern int32_t Action_ParticleEmitters[ACTION_PARTICLE_SLOTS];
