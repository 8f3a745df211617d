/*
 * Gathers the contacts Box2D solves into one record per fixture pair. Push converts a contact to
 * world terms and adds it to the pair's record, found through a hash index, or starts a new
 * record; Pop hands the records back, last first. Popped records stay in the vector and count_
 * alone tells which are live, so index entries can be stale and are checked before use.
 */
#include "Physics/PhysicsContactStack.h"

#include "Physics/Physics_Box2D.h"
#include "Base/Console.h"

#include <utility>

namespace {

constexpr int32_t StackGrowth = 10;

PhysicsManifold WorldManifoldOf(b2Contact* contact) {
    const b2Fixture* a = contact->GetFixtureA();
    const b2Fixture* b = contact->GetFixtureB();
    const b2Manifold* manifold = contact->GetManifold();
    b2WorldManifold world;
    world.Initialize(manifold, a->GetBody()->GetTransform(), a->GetShape()->m_radius,
                     b->GetBody()->GetTransform(), b->GetShape()->m_radius);
    PhysicsManifold out;
    out.pointCount = manifold->pointCount;
    out.normalX = world.normal.x;
    out.normalY = world.normal.y;
    // Both slots are copied whatever the count; only the first pointCount of them are contact
    // points.
    for (int32_t i = 0; i < 2; ++i) {
        out.pointX[i] = world.points[i].x;
        out.pointY[i] = world.points[i].y;
    }
    return out;
}

// One key for a pair in either order: the fixtures are pool allocations, so their addresses' low 32 bits
// mixed with the high part tell pairs apart well; a clash only costs the comparison below.
uint64_t PairKey(const b2Fixture* a, const b2Fixture* b) {
    uintptr_t low = reinterpret_cast<uintptr_t>(a), high = reinterpret_cast<uintptr_t>(b);
    if (low > high) std::swap(low, high);
    return (uint64_t(high) << 32) ^ uint64_t(low) ^ (uint64_t(high) >> 32);
}

bool SamePair(const PhysicsContact& record, const b2Fixture* a, const b2Fixture* b) {
    return (record.fixtureA == a && record.fixtureB == b) || (record.fixtureA == b && record.fixtureB == a);
}

} // namespace

void PhysicsContact::AddManifold(const PhysicsManifold& manifold) {
    if (manifoldCount >= PHYSICS_MAX_MANIFOLDS) {
        DebugConsole->Output("WARNING: Too many manifolds in collision\n");
        return;
    }
    manifolds[manifoldCount++] = manifold;
}

int32_t PhysicsContact::PointCount() const {
    int32_t total = 0;
    for (int32_t i = 0; i < manifoldCount; ++i)
        total += manifolds[i].pointCount;
    return total;
}

// Takes each manifold's points off n until it falls inside one. With manifolds of 2 and 1 points,
// n = 2 becomes 0 in the second. When null is returned, index is left unset.
const PhysicsManifold* PhysicsContact::FindPoint(int32_t n, int32_t& index) const {
    if (n < 0) return nullptr;
    for (int32_t i = 0; i < manifoldCount; ++i) {
        if (n < manifolds[i].pointCount) {
            index = n;
            return &manifolds[i];
        }
        n -= manifolds[i].pointCount;
    }
    return nullptr;
}

CPhysicsContactStack::CPhysicsContactStack() : records_(StackGrowth) {}

void CPhysicsContactStack::Push(b2Contact* contact) {
    const PhysicsManifold manifold = WorldManifoldOf(contact);
    b2Fixture* a = contact->GetFixtureA();
    b2Fixture* b = contact->GetFixtureB();
    const uint64_t key = PairKey(a, b);
    auto found = pairIndex_.find(key);
    // The entry may name a slot popped since, or another pair with the same key, so both the count
    // and the fixtures are tested.
    if (found != pairIndex_.end() && found->second < count_ && SamePair(records_[found->second], a, b)) {
        records_[found->second].AddManifold(manifold);
        return;
    }
    // A clash of keys falls back on the search in order.
    if (found != pairIndex_.end()) {
        // A clash overwrites the older pair's entry but leaves the key present, so a missing key
        // proves that the pair has no record and this search can be skipped.
        for (int32_t i = 0; i < count_; ++i) {
            if (SamePair(records_[i], a, b)) {
                records_[i].AddManifold(manifold);
                return;
            }
        }
    }
    // Growing may move the records, which ends the life of a pointer returned by Pop.
    if (count_ >= Capacity()) records_.resize(records_.size() + StackGrowth);
    pairIndex_[key] = count_;
    PhysicsContact& record = records_[count_++];
    // The slot may still hold a popped record's manifolds.
    record = PhysicsContact{};
    record.fixtureA = a;
    record.fixtureB = b;
    record.AddManifold(manifold);
}

PhysicsContact* CPhysicsContactStack::Pop() {
    if (count_ < 1) return nullptr;
    if (count_ == 1) pairIndex_.clear();
    return &records_[--count_];
}

void CPhysicsContactStack::RemoveFixture(const b2Fixture* fixture) {
    // Goes through the whole vector, not just the first count_ records, because the one being
    // dispatched has already been popped.
    for (PhysicsContact& record : records_) {
        if (record.fixtureA == fixture) record.fixtureA = nullptr;
        if (record.fixtureB == fixture) record.fixtureB = nullptr;
    }
}
