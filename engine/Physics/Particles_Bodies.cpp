// Particles against the world's bodies as contacts: the fixtures near each particle, the pressure
// between them, a body that moved into particles pushing them out, and rigid groups meeting fixtures
// as one body with friction.
#include "Physics/Particles.h"

#include "Physics/Particles_Shapes.h"
#include "Physics/Physics_Box2D.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

namespace {

// Rounds of impulses a rigid group's contacts are solved in, and the share of an overlap it takes back
// in a step.
constexpr int32_t RigidContactRounds = 8;
constexpr float RigidPushOut = 0.2f;
// A particle keeps no more fixture contacts than this.
constexpr int32_t MaxBodyContactsPerParticle = 4;

b2Vec2 Vec(ParticleVec v) {
    return b2Vec2(v.x, v.y);
}

} // namespace

// Every fixture surface within a diameter of a particle: the rigid groups look that far ahead, and
// within a radius the surface presses like a neighbour (weight 1 at the surface, 0 a radius out).
void ParticleSystem::FindBodyContacts() {
    bodyContacts_.clear();
    byX_.resize(flags.size());
    for (size_t i = 0; i < flags.size(); ++i)
        byX_[i] = {position[i].x, int32_t(i)};
    std::sort(byX_.begin(), byX_.end());
    const float reach = Diameter();
    b2AABB box;
    box.lowerBound.Set(b2_maxFloat, b2_maxFloat);
    box.upperBound.Set(-b2_maxFloat, -b2_maxFloat);
    for (const ParticleVec& p : position) {
        box.lowerBound = b2Min(box.lowerBound, Vec(p));
        box.upperBound = b2Max(box.upperBound, Vec(p));
    }
    box.lowerBound -= b2Vec2(reach, reach);
    box.upperBound += b2Vec2(reach, reach);
    if (!box.IsValid()) return;
    const std::vector<b2Fixture*> fixtures = Particles_FixturesIn(world_, box);
    std::vector<uint8_t> perParticle(flags.size(), 0);
    for (b2Fixture* fixture : fixtures) {
        for (int32_t child = 0; child < fixture->GetShape()->GetChildCount(); ++child) {
            const b2AABB area = fixture->GetAABB(child);
            auto at =
                std::lower_bound(byX_.begin(), byX_.end(), std::pair{area.lowerBound.x - reach, INT32_MIN});
            for (; at != byX_.end() && at->first <= area.upperBound.x + reach; ++at) {
                const size_t i = size_t(at->second);
                const ParticleVec p = position[i];
                if (p.y < area.lowerBound.y - reach || p.y > area.upperBound.y + reach) continue;
                if (perParticle[i] >= MaxBodyContactsPerParticle) continue;
                float distance;
                b2Vec2 normal;
                Particles_SurfaceDistance(fixture, child, Vec(p), distance, normal);
                if (!(distance < reach) || !normal.IsValid()) continue;
                const float weight = std::clamp(1.0f - distance / radius, 0.0f, 1.0f);
                bodyContacts_.push_back(BodyContact{int32_t(i), distance, weight, fixture->GetFriction(),
                                                    ParticleVec{normal.x, normal.y}, fixture->GetBody()});
                ++perParticle[i];
                weight_[i] += weight;
            }
        }
    }
}

// A particle inside a fixture (the body moved into it) leaves it along the surface's normal, and one
// closing on a surface it touches loses that share of its closing speed; a dynamic body takes the
// momentum either way.
void ParticleSystem::SolveBodyContacts(float dt) {
    const float mass = ParticleMass();
    const float limit = Diameter() / dt;
    for (const BodyContact& c : bodyContacts_) {
        const size_t i = size_t(c.index);
        if ((flags[i] & PARTICLE_WALL) || (group[i] && (group[i]->groupFlags & PARTICLE_GROUP_RIGID)))
            continue;
        const b2Vec2 p = Vec(position[i]), n = Vec(c.normal);
        const b2Vec2 surface = c.body->GetLinearVelocityFromWorldPoint(p);
        const float closing = b2Dot(Vec(velocity[i]) - surface, n);
        float change = 0;
        if (c.distance < 0)
            change = std::max(0.0f, std::min(-c.distance / dt, limit) - closing);
        else if (closing < 0)
            change = -c.weight * closing;
        if (!(change > 0) || !std::isfinite(change)) continue;
        velocity[i].x += change * n.x;
        velocity[i].y += change * n.y;
        if (c.body->GetType() == b2_dynamicBody) c.body->ApplyLinearImpulse(-mass * change * n, p, true);
    }
}

// A rigid group's contacts with fixtures are solved as a body's: impulses at its particles stop it
// short of the surfaces (looking a diameter ahead), friction at each, so it slides, tips and turns; a
// dynamic body takes the impulses back.
void ParticleSystem::SolveRigidBodyContacts(float dt) {
    if (rigid_.empty() || bodyContacts_.empty()) return;
    std::unordered_map<const ParticleGroup*, size_t> motionOf;
    for (size_t m = 0; m < rigid_.size(); ++m)
        motionOf[rigid_[m].group] = m;
    std::vector<std::vector<const BodyContact*>> touching(rigid_.size());
    for (const BodyContact& c : bodyContacts_) {
        const ParticleGroup* g = group[size_t(c.index)];
        if (!g || !(g->groupFlags & PARTICLE_GROUP_RIGID)) continue;
        const auto found = motionOf.find(g);
        if (found != motionOf.end()) touching[found->second].push_back(&c);
    }
    for (size_t m = 0; m < rigid_.size(); ++m) {
        RigidMotion& motion = rigid_[m];
        if (touching[m].empty() || !(motion.mass > 0)) continue;
        const float inverseMass = 1 / motion.mass;
        const float inverseInertia = motion.inertia > 0 ? 1 / motion.inertia : 0;
        b2Vec2 v = Vec(motion.linearVelocity);
        float w = motion.angularVelocity;
        std::vector<float> normalImpulse(touching[m].size(), 0), tangentImpulse(touching[m].size(), 0);
        for (int32_t round = 0; round < RigidContactRounds; ++round)
            for (size_t k = 0; k < touching[m].size(); ++k) {
                const BodyContact& c = *touching[m][k];
                const b2Vec2 p = Vec(position[size_t(c.index)]), n = Vec(c.normal);
                const b2Vec2 r = p - Vec(motion.centre);
                const b2Vec2 relative = v + b2Cross(w, r) - c.body->GetLinearVelocityFromWorldPoint(p);
                // It may close on the surface until it touches it; inside, it is pushed out.
                const float gap = c.distance - b2_linearSlop;
                const float target = gap > 0 ? -gap / dt : -RigidPushOut * gap / dt;
                const float rn = b2Cross(r, n);
                const float normalMass = inverseMass + inverseInertia * rn * rn;
                const float before = normalImpulse[k];
                normalImpulse[k] = std::max(0.0f, before + (target - b2Dot(relative, n)) / normalMass);
                const float dn = normalImpulse[k] - before;
                v += (dn * inverseMass) * n;
                w += dn * inverseInertia * rn;
                // Friction along the surface, bounded by the push.
                const b2Vec2 t(-n.y, n.x);
                const b2Vec2 sliding = v + b2Cross(w, r) - c.body->GetLinearVelocityFromWorldPoint(p);
                const float rt = b2Cross(r, t);
                const float tangentMass = inverseMass + inverseInertia * rt * rt;
                const float bound = c.friction * normalImpulse[k];
                const float held = tangentImpulse[k];
                tangentImpulse[k] = std::clamp(held - b2Dot(sliding, t) / tangentMass, -bound, bound);
                const float dt2 = tangentImpulse[k] - held;
                v += (dt2 * inverseMass) * t;
                w += dt2 * inverseInertia * rt;
            }
        if (!v.IsValid() || !std::isfinite(w)) continue;
        for (size_t k = 0; k < touching[m].size(); ++k) {
            const BodyContact& c = *touching[m][k];
            if (c.body->GetType() != b2_dynamicBody) continue;
            const b2Vec2 n = Vec(c.normal), t(-n.y, n.x);
            const b2Vec2 impulse = -normalImpulse[k] * n - tangentImpulse[k] * t;
            if (impulse.IsValid()) c.body->ApplyLinearImpulse(impulse, Vec(position[size_t(c.index)]), true);
        }
        motion.linearVelocity = {v.x, v.y};
        motion.angularVelocity = w;
        MoveAsOne(motion, dt);
    }
}
