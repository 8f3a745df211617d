#pragma once
// The contacts solved during one world step, gathered per fixture pair, and the listener that records
// them. After the step each record raises the collision event on both instances (PhysicsWorld_Class).

#include <cstdint>
#include <unordered_map>
#include <vector>

class b2Contact;
class b2Fixture;
class CPhysicsWorld;

constexpr int32_t PHYSICS_MAX_MANIFOLDS = 8;

// One solve of a pair in world terms: the normal from fixture A towards B and the points, in metres.
struct PhysicsManifold {
    int32_t pointCount = 0;
    float normalX = 0, normalY = 0;
    float pointX[2] = {}, pointY[2] = {};
};

struct PhysicsContact {
    int32_t manifoldCount = 0;
    b2Fixture* fixtureA = nullptr; // null once the fixture has been removed
    b2Fixture* fixtureB = nullptr;
    PhysicsManifold manifolds[PHYSICS_MAX_MANIFOLDS];

    // A ninth manifold is dropped with a warning on the debug console.
    void AddManifold(const PhysicsManifold& manifold);
    int32_t PointCount() const;
    // The manifold holding point n (numbered across the manifolds in order) and its index there.
    const PhysicsManifold* FindPoint(int32_t n, int32_t& index) const;
};

class CPhysicsContactStack {
  public:
    CPhysicsContactStack();
    void Push(b2Contact* contact);
    // The last record pushed, or null when empty; valid until the next push.
    PhysicsContact* Pop();
    // Forgets the fixture in every record, also the one being dispatched.
    void RemoveFixture(const b2Fixture* fixture);
    int32_t Count() const { return count_; }
    int32_t Capacity() const { return static_cast<int32_t>(records_.size()); }

  private:
    // Where each fixture pair's record is, so that a step with thousands of contacts finds its records at
    // once; emptied with the stack.
    std::unordered_map<uint64_t, int32_t> pairIndex_;
    std::vector<PhysicsContact> records_;
    int32_t count_ = 0;
};
