#pragma once
// Particle systems as the start-up and shutdown see them.

// Sets up the particle system tables (start of each pass).
void ParticleSystem_InitTables();
// Frees every particle system (shutdown).
void ParticleSystem_FreeAll();
// Makes the particle shape textures (start-up step "Part Create Textures").
void Particle_CreateTextures();

// The depth walk of room drawing over the automatically drawn systems: the greatest depth, the greatest
// below a depth, and the drawing of the systems at one depth. -1e9 means none; no system exists yet.
constexpr float PARTICLE_DEPTH_NONE = -1e9f;
float ParticleSystem_MaxDepth();
float ParticleSystem_NextDepth(float depth);
void ParticleSystem_DrawAtDepth(float depth);
