#include "Particle/ParticleSystem.h"

void ParticleSystem_InitTables() {}
void ParticleSystem_FreeAll() {}
void Particle_CreateTextures() {}
