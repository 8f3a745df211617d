#pragma once
// Particle systems as the start-up and shutdown see them.

// Sets up the particle system tables (start of each pass).
void ParticleSystem_InitTables();
// Frees every particle system (shutdown).
void ParticleSystem_FreeAll();
// Makes the particle shape textures (start-up step "Part Create Textures").
void Particle_CreateTextures();
