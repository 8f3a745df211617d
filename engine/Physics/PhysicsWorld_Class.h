#pragma once
// The physics world of a room: a Box2D world stepped in place of the motion phase, the instances'
// bodies, 32 collision categories derived from the objects' collision events, the contacts that become
// collision events, and the joints. Room units are pixels; the world works in metres (scale = metres
// per room unit); y points down and body angles grow clockwise on screen.

#include "Physics/PhysicsContactStack.h"
#include "Physics/Particles.h"

#include <cstdint>
#include <memory>
#include <vector>

class b2World;
class CRoom;
class CSprite;
class IBuffer;
class CInstance;
class CPhysicsFixture;
class CPhysicsObject;
class CPhysicsContactFilter;
class CRunnerContactListener;
class CPhysicsDebugRender;
struct CPhysicsJoint;

constexpr int32_t PHYSICS_CATEGORY_SLOTS = 32;

// What the group queries answer (Particles_World.cpp).
enum class ParticleGroupValue {
    Mass,
    Inertia,
    CentreX,
    CentreY,
    VelocityX,
    VelocityY,
    AngularVelocity,
    X,
    Y,
    Angle
};

struct PhysicsCategory {
    int32_t objectIndex = -1; // -1: free
    uint32_t categoryBits = 0;
    uint32_t maskBits = 0;
};

class CPhysicsWorld {
  public:
    CPhysicsWorld(float scale, int32_t updateSpeed);
    // A run-time room's copy: scale, update speed, iterations and gravity; nothing else.
    explicit CPhysicsWorld(const CPhysicsWorld& source);
    ~CPhysicsWorld();
    CPhysicsWorld& operator=(const CPhysicsWorld&) = delete;

    // One frame: paths, then (unless paused) the sub-steps, the instances from their bodies and the
    // collision events. Nothing at all for a speed of 0 or less.
    void Step(int32_t speed, bool anyPaths);
    void SetGravity(float x, float y);
    float GravityX() const;
    float GravityY() const;

    int32_t AssignCategory(int32_t objectIndex);
    int32_t CategoryForObject(int32_t objectIndex);
    int32_t FindCategoryOwner(int32_t objectIndex, int32_t pairCount);
    void ApplyCollisionFilters();

    // The per-body fixture id, or -1 (no shape, a shape Box2D would refuse, or no body could be made).
    int32_t BindFixture(const CPhysicsFixture* fixture, CInstance* instance, float offsetX, float offsetY);
    // Every body of this world loses its instance's record.
    void RemoveInstanceBodies();
    // x and y in metres, angle in radians.
    bool TestOverlap(CInstance* instance, CInstance* other, float x, float y, float angle) const;

    int32_t GetCollisionPointCount(const CInstance* instance) const;
    bool GetCollisionPoint(const CInstance* instance, int32_t n, float& x, float& y) const;
    bool GetCollisionNormal(const CInstance* instance, int32_t n, float& x, float& y) const;

    // Joints (PhysicsJoint.cpp); positions in room units, angles as stated there. Each answers the new
    // joint's id, or -1 when refused.
    int32_t CreateDistanceJoint(CPhysicsObject* a, CPhysicsObject* b, float x1, float y1, float x2, float y2,
                                bool collide);
    int32_t CreateRopeJoint(CPhysicsObject* a, CPhysicsObject* b, float x1, float y1, float x2, float y2,
                            float maxLength, bool collide);
    int32_t CreateRevoluteJoint(CPhysicsObject* a, CPhysicsObject* b, float x, float y, float lower,
                                float upper, bool enableLimit, float maxMotorTorque, float motorSpeed,
                                bool enableMotor, bool collide);
    int32_t CreatePrismaticJoint(CPhysicsObject* a, CPhysicsObject* b, float x, float y, float axisX,
                                 float axisY, float lower, float upper, bool enableLimit, float maxMotorForce,
                                 float motorSpeed, bool enableMotor, bool collide);
    int32_t CreatePulleyJoint(CPhysicsObject* a, CPhysicsObject* b, float groundX1, float groundY1,
                              float groundX2, float groundY2, float localX1, float localY1, float localX2,
                              float localY2, float ratio, bool collide);
    int32_t CreateWheelJoint(CPhysicsObject* a, CPhysicsObject* b, float x, float y, float axisX, float axisY,
                             bool enableMotor, float maxMotorTorque, float motorSpeed, float frequency,
                             float dampingRatio, bool collide);
    int32_t CreateWeldJoint(CPhysicsObject* a, CPhysicsObject* b, float x, float y, float referenceDegrees,
                            float frequency, float dampingRatio, bool collide);
    int32_t CreateFrictionJoint(CPhysicsObject* a, CPhysicsObject* b, float x, float y, float maxForce,
                                float maxTorque, bool collide);
    int32_t CreateGearJoint(CPhysicsJoint* first, CPhysicsJoint* second, float ratio);
    bool DeleteJoint(int32_t id);
    void DeleteAllJoints();

    // Draws the world with Box2D's debug view; the phy_debug_render_* flags.
    void DrawDebug(uint32_t flags);

    // Particles (Particles_World.cpp): positions and speeds in room units, angles in degrees, colours as
    // scripts give them (red lowest) with an alpha of 0 to 1, categories in the particles' user data.
    // A particle index is an index of the buffers; -1 when the particle could not be made.
    int32_t CreateParticle(uint32_t flags, float x, float y, float vx, float vy, uint32_t colour, float alpha,
                           int32_t category);
    void DeleteParticle(int32_t index);
    void SetParticleFlags(int32_t index, uint32_t flags);
    // Category 0 names every particle.
    void SetParticleCategoryFlags(int32_t category, uint32_t flags);
    // The pending group: its definition, then its shape, then the group; ids are slots of the table.
    void ParticleGroupBegin(uint32_t flags, uint32_t groupFlags, float x, float y, float angle, float vx,
                            float vy, float angularVelocity, uint32_t colour, float alpha, float strength,
                            int32_t category);
    void SetParticleGroupCircle(float radius);
    // A half size of 0 is taken as 1.
    void SetParticleGroupBox(float halfWidth, float halfHeight);
    void SetParticleGroupPolygon();
    // Up to 8 points on a polygon shape; nothing otherwise.
    void ParticleGroupAddPoint(float x, float y);
    // The new group's id; -1 when the group could not be made.
    int32_t ParticleGroupEnd();
    // The first free slot of the group table, growing it by half (0, 1, 3, 6, 10 ...); -1 when it may
    // not grow further.
    int32_t AllocParticleGroupSlot();
    void JoinParticleGroups(int32_t a, int32_t b);
    void DeleteParticleGroup(int32_t id);
    void SetParticleGroupFlags(int32_t id, uint32_t flags);
    // The group queries answer 0 for an id that names no group.
    uint32_t GetParticleGroupFlags(int32_t id) const;
    int32_t GetParticleGroupCount(int32_t id) const;
    double GetParticleGroupValue(int32_t id, ParticleGroupValue value) const;
    ParticleGroup* ParticleGroupById(int32_t id) const;
    // Each answers how many particles it destroyed; the polygon takes the first 8 of count (x, y) pairs.
    int32_t DeleteParticlesInCircle(float x, float y, float radius);
    int32_t DeleteParticlesInBox(float x, float y, float halfWidth, float halfHeight);
    int32_t DeleteParticlesInPolygon(const float* points, int32_t count);
    // The record of the fields (1 flags, 2 position, 4 velocity, 8 colour, 16 category) of particles
    // start to end - 1, at the buffer's position, which is left where it was; nothing for a range
    // outside the particles, or when a buffer that cannot grow has no room for the whole record.
    void WriteParticleData(IBuffer* buffer, uint32_t fields, int32_t start, int32_t end);
    void GetParticleData(IBuffer* buffer, uint32_t fields);
    void GetParticleDataParticle(int32_t index, IBuffer* buffer, uint32_t fields);
    void GetParticleGroupData(int32_t id, IBuffer* buffer, uint32_t fields);
    // One sprite quad a particle whose flags are 0 or share a bit with the mask and whose category
    // matches (0: any), in runs that fit the vertex batch. The angle of the extended form is in radians.
    void DrawParticles(uint32_t mask, int32_t category, const CSprite* sprite, int32_t subimage);
    void DrawParticlesExt(uint32_t mask, int32_t category, const CSprite* sprite, int32_t subimage,
                          float xScale, float yScale, float angle, uint32_t colour, float alpha);

    // The bodies made in this world, detached when it goes.
    void Attach(CPhysicsObject* object);
    void Detach(CPhysicsObject* object);

    CPhysicsContactStack contacts;
    const PhysicsContact* currentContact = nullptr;
    b2World* world = nullptr;
    int32_t updateSpeed;
    int32_t iterations = 10;
    float scale;
    bool paused = false;
    PhysicsCategory categories[PHYSICS_CATEGORY_SLOTS];
    std::unique_ptr<ParticleSystem> particles;
    ParticleGroupDefinition pendingGroup;
    ParticleShape pendingShape;
    ParticleGroup** particleGroups = nullptr; // a memory-manager block; a null entry is a free id
    int32_t particleGroupSlots = 0;

  private:
    void Init();
    void UpdatePaths();
    void SavePreviousPositions();
    void UpdateInstancesFromBodies();
    void DispatchCollisionEvents();
    float RoomUnitsPerMetre() const;
    // Clears every slot that holds the group (the system calls this for each group it frees).
    void ForgetParticleGroup(ParticleGroup* group);
    void DrawParticleQuads(uint32_t mask, int32_t category, const CSprite* sprite, int32_t subimage,
                           float xScale, float yScale, float angle, const uint32_t* oneColour);
    // The current contact when the instance takes part in it.
    const PhysicsContact* ContactOf(const CInstance* instance) const;

    std::unique_ptr<CRunnerContactListener> listener_;
    std::unique_ptr<CPhysicsContactFilter> filter_;
    std::unique_ptr<CPhysicsDebugRender> debugRender_;
    std::vector<CPhysicsObject*> objects_;
};

// The sub-step times of one frame: 1 / update speed while more than one step is left, the fraction of
// one for the rest; none for an update speed of 0 or less.
std::vector<float> Physics_SubStepTimes(int32_t updateSpeed, int32_t speed);

// (ox, oy) turned by the angle in radians; (0, 0) is returned as it is.
void Physics_RotateOffset(float angle, float& ox, float& oy);

// The rate the world is stepped at and new worlds update at: the game timer's rate, truncated, in
// version-2 packages; the room speed in older ones.
int32_t Physics_FrameSpeed(const CRoom& room);
// The world a run-time room starts with: a copy of the source room's, or one from the room's own fields
// (scale, gravity) when it asks for one; null otherwise.
CPhysicsWorld* Physics_CreateRoomWorld(const CRoom& room, const CPhysicsWorld* source);

// The drawing colour of a debug-view colour (components 0 to 1): each times 256, truncated, held at 255
// so that white stays white.
uint32_t Physics_DebugColour(float red, float green, float blue);
