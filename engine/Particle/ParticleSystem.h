#pragma once
// Particle systems: live particles and emitters, made from particle types, advanced once a frame after
// the end step events and drawn between the instances by depth, or, in packages of major version 2, as
// an element of a layer of the current room (and by scripts at any time).

#include <cstdint>
#include <vector>

constexpr int32_t ps_shape_rectangle = 0;
constexpr int32_t ps_shape_ellipse = 1;
constexpr int32_t ps_shape_diamond = 2;
constexpr int32_t ps_shape_line = 3;

struct CParticle {
    uint8_t alive;
    int32_t type;
    int32_t age, life;
    float x, y;
    float previousX, previousY;
    float speed, direction, angle;
    uint32_t colour; // script colour 0xBBGGRR
    float alpha, size;
    int32_t frameOffset;
    int32_t wiggleSeed;
};

struct CParticleEmitter {
    uint8_t alive;
    int32_t streamNumber;
    float xMin, xMax, yMin, yMax;
    int32_t distribution;
    int32_t shape;
    int32_t streamType;
};

struct CParticleSystem {
    std::vector<CParticle> particles; // the live ones, oldest first
    std::vector<CParticleEmitter> emitters;
    uint8_t oldToNew = 1;
    float depth = 0;
    float x = 0, y = 0;
    uint8_t automaticUpdate = 1, automaticDraw = 1;
    int32_t elementId = -1, layerId = -1;
    uint8_t roomOnly = 0;
};

// Start-up (before the tables are used) and shutdown.
void Particle_InitAll();
void Particle_FreeAll();
void ParticleSystem_DestroyAll();

// layerId -1 places the system by depth; a system that is not persistent goes with the room (packages
// of major version 2, where the system stands on that layer, or on the layer of depth 0). The new id, or
// -1 (no such layer).
int32_t ParticleSystem_Create(int32_t layerId, bool persistent);
void ParticleSystem_Destroy(int32_t id);
bool ParticleSystem_Exists(int32_t id);
// The record of a valid id, else null; valid until the next create or destroy.
const CParticleSystem* ParticleSystem_Get(int32_t id);
int32_t ParticleSystem_TableLength();
void ParticleSystem_Clear(int32_t id);
void ParticleSystem_DrawOrder(int32_t id, bool oldToNew);
void ParticleSystem_Depth(int32_t id, float depth);
void ParticleSystem_Position(int32_t id, float x, float y);
void ParticleSystem_AutomaticUpdate(int32_t id, bool on);
void ParticleSystem_AutomaticDraw(int32_t id, bool on);
int32_t ParticleSystem_GetLayer(int32_t id);
void ParticleSystem_Layer(int32_t id, int32_t layerId);

void ParticleSystem_CreateParticles(int32_t id, float x, float y, int32_t type, int32_t number);
void ParticleSystem_CreateParticlesColour(int32_t id, float x, float y, int32_t type, uint32_t colour,
                                          int32_t number);
void ParticleSystem_ParticlesClear(int32_t id);
int32_t ParticleSystem_ParticleCount(int32_t id);

int32_t ParticleSystem_EmitterCreate(int32_t id);
void ParticleSystem_EmitterDestroy(int32_t id, int32_t emitter);
void ParticleSystem_EmitterDestroyAll(int32_t id);
bool ParticleSystem_EmitterExists(int32_t id, int32_t emitter);
void ParticleSystem_EmitterClear(int32_t id, int32_t emitter);
void ParticleSystem_EmitterRegion(int32_t id, int32_t emitter, float xMin, float xMax, float yMin, float yMax,
                                  int32_t shape, int32_t distribution);
void ParticleSystem_EmitterStream(int32_t id, int32_t emitter, int32_t type, int32_t number);
void ParticleSystem_EmitterBurst(int32_t id, int32_t emitter, int32_t type, int32_t number);

// One step of one system, and of every system that updates automatically (the frame step's).
void ParticleSystem_Update(int32_t id);
void ParticleSystem_UpdateAll();
// Particles one ageing stage of a system may make before it refuses more: spawn chains that feed
// themselves would otherwise grow without end.
constexpr int32_t PARTICLE_STAGE_LIMIT = 1000000;

void ParticleSystem_RoomEnd();
void ParticleSystem_RoomStart();

// Drawing: one system, a system as a layer element, and the depth walk of room drawing over the
// automatically drawn systems (-1e9 means none).
void ParticleSystem_Draw(int32_t id);
void ParticleSystem_DrawElement(int32_t id);
constexpr float PARTICLE_DEPTH_NONE = -1e9f;
float ParticleSystem_MaxDepth();
float ParticleSystem_NextDepth(float depth);
void ParticleSystem_DrawAtDepth(float depth);

// The fourteen built-in shapes: pt_shape_pixel 0 to pt_shape_snow 13.
constexpr int32_t PARTICLE_SHAPE_COUNT = 14;
// Makes the shape textures from the program's embedded images 1 to 14 (start-up step "Part Create
// Textures"); finds the package's own shape images among its embedded images after they are read.
void Particle_CreateTextures();
void Particle_FreeTextures();
class PackageChunk;
void Particle_LoadShapes(const PackageChunk& embeddedImages);
void Particle_ForgetShapes();

// A triangle wave between -1 and 1 over `period` steps (the wobbles of motion and drawing).
float Particle_TriangleWave(int64_t phase, int32_t period);
