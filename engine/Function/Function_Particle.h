#pragma once
// The particle family of built-ins: particle types, systems, particles, emitters and the built-in
// effects.

// Adds the family's built-ins to the built-in table, in the family's order (the three layer forms only
// for packages of major version 2).
void Function_Particle_Init();
