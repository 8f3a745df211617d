#include "Particle/ParticleSystem.h"

void ParticleSystem_InitTables() {}
void ParticleSystem_FreeAll() {}
void Particle_CreateTextures() {}

float ParticleSystem_MaxDepth() {
    return PARTICLE_DEPTH_NONE;
}
float ParticleSystem_NextDepth(float) {
    return PARTICLE_DEPTH_NONE;
}
void ParticleSystem_DrawAtDepth(float) {}
