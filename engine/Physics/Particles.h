#pragma once
// The fluid and soft-body particles of a physics world: our own particle solver, stepped after each of
// the world's sub-steps, colliding with the world's fixtures through Box2D queries. Everything is in
// metres. Particles live in flat buffers by index; the particles of a group are always contiguous, and
// indices change when particles go (they are removed at the start of the next step).

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class b2Body;
class b2World;

// The particle flags, bit for bit as scripts pass them.
constexpr uint32_t PARTICLE_WATER = 0;
constexpr uint32_t PARTICLE_ZOMBIE = 1u << 1;
constexpr uint32_t PARTICLE_WALL = 1u << 2;
constexpr uint32_t PARTICLE_SPRING = 1u << 3;
constexpr uint32_t PARTICLE_ELASTIC = 1u << 4;
constexpr uint32_t PARTICLE_VISCOUS = 1u << 5;
constexpr uint32_t PARTICLE_POWDER = 1u << 6;
constexpr uint32_t PARTICLE_TENSILE = 1u << 7;
constexpr uint32_t PARTICLE_COLOUR_MIXING = 1u << 8;
constexpr uint32_t PARTICLE_BARRIER = 1u << 10;
constexpr uint32_t PARTICLE_STATIC_PRESSURE = 1u << 11;
constexpr uint32_t PARTICLE_REACTIVE = 1u << 12;
constexpr uint32_t PARTICLE_REPULSIVE = 1u << 13;
// The group flags.
constexpr uint32_t PARTICLE_GROUP_SOLID = 1u << 0;
constexpr uint32_t PARTICLE_GROUP_RIGID = 1u << 1;
constexpr uint32_t PARTICLE_GROUP_CAN_BE_EMPTY = 1u << 2;

// However the script sets the maximum count, a world holds no more particles than this, and a group's
// lattice is not walked when it has more points than this times four.
constexpr int32_t PARTICLE_HARD_LIMIT = 1 << 18;

struct ParticleVec {
    float x = 0, y = 0;
};

struct ParticleColour {
    uint8_t r = 0, g = 0, b = 0, a = 0;
};

// A group's shape in its own frame: a circle about the origin, or a polygon of up to 8 vertices (made
// convex when the group is made).
struct ParticleShape {
    enum Kind : uint8_t { None, Circle, Polygon };
    Kind kind = None;
    float radius = 0;
    int32_t count = 0;
    ParticleVec vertices[8];
};

struct ParticleDefinition {
    uint32_t flags = 0;
    ParticleVec position, velocity;
    ParticleColour colour;
    int32_t userData = 0;
};

struct ParticleGroupDefinition {
    uint32_t flags = 0;
    uint32_t groupFlags = 0;
    ParticleVec position;
    float angle = 0;
    ParticleVec linearVelocity;
    float angularVelocity = 0;
    ParticleColour colour;
    float strength = 1;
    bool destroyAutomatically = true;
    int32_t userData = 0;
};

struct ParticleGroup {
    int32_t first = 0; // buffer index of its first particle
    int32_t count = 0;
    uint32_t groupFlags = 0;
    float strength = 1;
    bool destroyAutomatically = true;
    int32_t userData = 0;
    ParticleVec position; // the group's transform, moved only for rigid groups
    float angle = 0;
};

// What a group's particles add up to, computed when asked.
struct ParticleGroupStatistics {
    float mass = 0, inertia = 0;
    ParticleVec centre, linearVelocity;
    float angularVelocity = 0;
};

class ParticleSystem {
  public:
    explicit ParticleSystem(b2World* world);
    ~ParticleSystem();
    ParticleSystem(const ParticleSystem&) = delete;
    ParticleSystem& operator=(const ParticleSystem&) = delete;

    int32_t Count() const { return static_cast<int32_t>(flags.size()); }
    // The index of the new particle; -1 when the system is full or a value is not finite.
    int32_t CreateParticle(const ParticleDefinition& definition);
    // Marks the particle; it goes at the start of the next step.
    void DestroyParticle(int32_t index);
    // Marks every particle inside the shape placed at the position; how many were marked.
    int32_t DestroyParticlesInShape(const ParticleShape& shape, ParticleVec at);

    // A group filled with particles on a lattice inside the shape, or null when refused (the shape's
    // lattice would be too large, or a value is not finite). The system owns the group.
    ParticleGroup* CreateGroup(const ParticleGroupDefinition& definition, const ParticleShape& shape);
    // b's particles join a (moved to follow a's), and b is freed.
    void JoinGroups(ParticleGroup* a, ParticleGroup* b);
    void DestroyParticlesInGroup(ParticleGroup* group);
    ParticleGroupStatistics Statistics(const ParticleGroup& group) const;
    // Called for every group the system frees, before it is freed.
    std::function<void(ParticleGroup*)> onGroupFreed;

    // One sub-step of dt seconds under the world's gravity.
    void Step(float dt, ParticleVec gravity);

    float Diameter() const { return 2 * radius; }
    float ParticleMass() const;

    // Settings of the system. A setting the solver could not work with (not finite, a radius or density
    // of 0 or less, a maximum below the particles there are) is refused with the assertion hook's
    // report and changes nothing.
    bool SetRadius(float metres);
    bool SetDensity(float value);
    bool SetDamping(float value);
    bool SetGravityScale(float value);
    bool SetMaxCount(int32_t count);
    float radius = 1;
    float density = 1;
    float damping = 1;
    float gravityScale = 1;
    int32_t maxCount = 0; // 0: no limit below the hard limit

    // The particle buffers, one entry a particle.
    std::vector<uint32_t> flags;
    std::vector<ParticleVec> position;
    std::vector<ParticleVec> velocity;
    std::vector<ParticleColour> colour;
    std::vector<int32_t> userData;
    std::vector<ParticleGroup*> group;

    // Bonds between two particles: lattice neighbours of a group made with the spring or barrier
    // flag, and particles a reactive particle touched. Indices follow the particles as they move.
    struct Pair {
        int32_t a, b;
        float length;   // the distance the spring holds
        float strength; // the group's strength, 0 to 1
        bool reacted;   // made by a reactive particle's touch: a spring whatever the flags
    };
    std::vector<Pair> pairs;

  private:
    struct Contact {
        int32_t a, b;
        float weight;
        ParticleVec normal; // from a towards b
    };
    // A particle near a fixture: how far its centre is from the surface (below 0 inside), the
    // surface's normal towards the particle, and the body it belongs to.
    struct BodyContact {
        int32_t index;
        float distance, weight, friction;
        ParticleVec normal;
        b2Body* body;
    };
    struct Proxy {
        int64_t tag;
        int32_t index;
        bool operator<(const Proxy& other) const { return tag < other.tag; }
    };
    // The frame an elastic group's shape is matched in: its rest centre, where that centre is now and
    // how far the group has turned from its rest shape.
    struct MatchedFrame {
        ParticleVec restCentre, centre;
        float angle = 0;
    };
    int32_t Capacity() const;
    void Append(const ParticleDefinition& definition, ParticleGroup* owner, ParticleVec rest = {});
    // Keeps the particles for which keep is true, in order, and renumbers the groups.
    void Compact(const std::vector<uint8_t>& keep);
    // Puts the particles in the given order and renumbers the groups.
    void Reorder(const std::vector<int32_t>& order);
    void RenumberGroups();
    void BondAcross(const ParticleGroup& group, int32_t seam);
    void FreeGroup(ParticleGroup* group);
    void RemoveZombies();

    void FindContacts();
    // Calls visit(index) for the particles whose cells meet the box, at most a bounded number a row.
    template <typename Visit> void ForParticlesNear(ParticleVec low, ParticleVec high, Visit visit) const;
    void FindBodyContacts();
    MatchedFrame MatchFrame(const ParticleGroup& group) const;
    void MakeReactiveBonds();
    void SolveSprings(float dt);
    void SolveElastic(float dt);
    void SolveStaticPressure();
    void SolveContactFlags(float dt);
    void SolveBodyContacts(float dt);
    void SolveRigidBodyContacts(float dt);
    void SolveBarriers(float dt);
    void SolvePressure(float dt);
    void SolveDamping(float dt);
    void SolveViscous();
    void LimitVelocity(float dt);
    void SolveRigid(float dt);
    void SolveCollision(float dt);
    void MoveRigidGroups(float dt);

    b2World* world_;
    std::vector<std::unique_ptr<ParticleGroup>> groups_;
    std::vector<Contact> contacts_;
    std::vector<BodyContact> bodyContacts_;
    std::vector<Proxy> proxies_; // the particles sorted by grid cell, from the last neighbour search
    std::vector<float> weight_;
    std::vector<float> pressure_;
    std::vector<ParticleVec> rest_;              // a group particle's place in its group's rest shape
    std::vector<std::pair<float, int32_t>> byX_; // the particles sorted by x, for the fixtures' columns
    // A rigid group's motion this step, and its particles' velocities before collision.
    struct RigidMotion {
        ParticleGroup* group;
        ParticleVec centre, linearVelocity;
        float angularVelocity, mass, inertia;
    };
    void MoveAsOne(const RigidMotion& motion, float dt);
    std::vector<RigidMotion> rigid_;
    std::vector<ParticleVec> rigidVelocity_;
    // Per particle: how much of its motion the fixtures let it make, and the last surface it met.
    std::vector<float> allowed_;
    std::vector<ParticleVec> surface_;
};
