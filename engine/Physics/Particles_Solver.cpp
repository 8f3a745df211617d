// One sub-step of the particles: neighbours found on a sorted grid of one diameter and the fixtures
// within a diameter of each particle; bonds (springs, elastic shapes, reactive bonds); pressure and
// damping between neighbours and against surfaces (SPH-like), with the bodies taking the push;
// viscosity and the neighbour flags (tensile, solid groups, repulsive, colour mixing); a speed limit of
// one diameter a step; rigid groups as bodies against the fixtures; walls; barriers; and last each
// particle's motion cast against the fixtures, so that none crosses a surface.
#include "Physics/Particles.h"

#include "Physics/Particles_Shapes.h"
#include "Physics/Physics_Box2D.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float PressureStrength = 0.05f;
constexpr float MaxPressure = 0.25f; // of the critical pressure
constexpr float MinWeight = 1.0f;    // a particle with no more neighbour weight than this feels no pressure
constexpr float ViscousStrength = 0.25f;
constexpr uint32_t NoPressureFlags = PARTICLE_POWDER | PARTICLE_TENSILE;
// A neighbour search looks at no more candidates than this in each row, so that particles heaped in
// one cell (a script that makes the radius huge) cost a bounded amount.
constexpr int32_t MaxCandidatesPerRow = 64;
// Nor keeps more contacts than this many a particle (a fluid at rest has about three).
constexpr size_t MaxContactsPerParticle = 16;
constexpr int64_t CellOffset = int64_t(1) << 30;
// A box asked of ForParticlesNear spans no more rows than this.
constexpr int64_t MaxRowsNear = 8;
// Tensile neighbours are drawn together while farther apart than the lattice (a weight of 0.25) and
// pushed apart when nearer.
constexpr float TensileStrength = 1.0f, TensileRestWeight = 0.25f;
// How hard a solid group's particles push those of another group, and a repulsive particle those of
// any other group, at full overlap, in diameters a step.
constexpr float SolidStrength = 0.5f, RepulsiveStrength = 0.5f;
// The share of their difference two colour-mixing neighbours exchange each step.
constexpr int32_t ColourMixingDivisor = 4;
// Static pressure: relaxation rounds, and how much of the neighbours' pressure a particle takes on.
constexpr int32_t StaticPressureRounds = 8;
constexpr float StaticPressureRelaxation = 0.2f;

int64_t CellOf(float coordinate, float inverseCell) {
    const double cell = std::floor(double(coordinate) * inverseCell);
    return int64_t(std::clamp(cell, double(-CellOffset + 2), double(CellOffset - 2)));
}

int64_t Tag(int64_t column, int64_t row) {
    return ((row + CellOffset) << 32) | (column + CellOffset);
}

} // namespace

void ParticleSystem::Step(float dt, ParticleVec gravity) {
    if (!(dt > 0) || !std::isfinite(dt)) return;
    RemoveZombies();
    if (Count() == 0) return;
    const float gx = dt * gravityScale * gravity.x, gy = dt * gravityScale * gravity.y;
    if (std::isfinite(gx) && std::isfinite(gy))
        for (ParticleVec& v : velocity) {
            v.x += gx;
            v.y += gy;
        }
    FindContacts();
    FindBodyContacts();
    MakeReactiveBonds();
    SolveSprings(dt);
    SolveElastic(dt);
    SolvePressure(dt);
    SolveDamping(dt);
    SolveBodyContacts(dt);
    SolveViscous();
    SolveContactFlags(dt);
    LimitVelocity(dt);
    SolveRigid(dt);
    SolveRigidBodyContacts(dt);
    for (size_t i = 0; i < flags.size(); ++i)
        if (flags[i] & PARTICLE_WALL) velocity[i] = ParticleVec{};
    SolveBarriers(dt);
    if (!rigid_.empty()) rigidVelocity_ = velocity;
    SolveCollision(dt);
    MoveRigidGroups(dt);
    for (size_t i = 0; i < flags.size(); ++i) {
        position[i].x += dt * velocity[i].x;
        position[i].y += dt * velocity[i].y;
    }
}

void ParticleSystem::FindContacts() {
    contacts_.clear();
    const float diameter = Diameter();
    const float inverseCell = 1.0f / diameter;
    std::vector<Proxy>& proxies = proxies_;
    proxies.resize(flags.size());
    for (int32_t i = 0; i < Count(); ++i) {
        const ParticleVec p = position[size_t(i)];
        proxies[size_t(i)] = Proxy{Tag(CellOf(p.x, inverseCell), CellOf(p.y, inverseCell)), i};
    }
    std::sort(proxies.begin(), proxies.end());
    const float squaredDiameter = diameter * diameter;
    const size_t maxContacts = MaxContactsPerParticle * flags.size();
    auto consider = [&](int32_t a, int32_t b) {
        if (contacts_.size() >= maxContacts) return;
        const ParticleVec pa = position[size_t(a)], pb = position[size_t(b)];
        const float dx = pb.x - pa.x, dy = pb.y - pa.y;
        const float squared = dx * dx + dy * dy;
        if (!(squared < squaredDiameter)) return;
        const float distance = std::sqrt(squared);
        // Particles on one spot part along x rather than not at all.
        const ParticleVec normal =
            distance > 0 ? ParticleVec{dx / distance, dy / distance} : ParticleVec{1, 0};
        contacts_.push_back(Contact{a, b, 1.0f - distance / diameter, normal});
    };
    // Each pair once: the same cell and the next one in the row, then the three cells of the next row.
    for (size_t i = 0; i < proxies.size(); ++i) {
        const int64_t row = (proxies[i].tag >> 32) - CellOffset;
        const int64_t column = (proxies[i].tag & 0xFFFFFFFF) - CellOffset;
        const int64_t rowEnd = Tag(column + 1, row);
        int32_t looked = 0;
        for (size_t j = i + 1; j < proxies.size() && proxies[j].tag <= rowEnd && looked < MaxCandidatesPerRow;
             ++j, ++looked)
            consider(proxies[i].index, proxies[j].index);
        const int64_t below = Tag(column - 1, row + 1), belowEnd = Tag(column + 1, row + 1);
        auto j = std::lower_bound(proxies.begin() + long(i), proxies.end(), Proxy{below, 0});
        for (looked = 0; j != proxies.end() && j->tag <= belowEnd && looked < MaxCandidatesPerRow;
             ++j, ++looked)
            consider(proxies[i].index, j->index);
    }
    weight_.assign(flags.size(), 0.0f);
    for (const Contact& c : contacts_) {
        weight_[size_t(c.a)] += c.weight;
        weight_[size_t(c.b)] += c.weight;
    }
}

void ParticleSystem::SolvePressure(float dt) {
    const float criticalVelocity = Diameter() / dt;
    const float criticalPressure = density * criticalVelocity * criticalVelocity;
    const float pressurePerWeight = PressureStrength * criticalPressure;
    const float maxPressure = MaxPressure * criticalPressure;
    const float velocityPerPressure = dt / (density * Diameter());
    pressure_.assign(flags.size(), 0.0f);
    for (size_t i = 0; i < flags.size(); ++i)
        if (!(flags[i] & NoPressureFlags))
            pressure_[i] = std::min(pressurePerWeight * std::max(0.0f, weight_[i] - MinWeight), maxPressure);
    SolveStaticPressure();
    for (const Contact& c : contacts_) {
        const float f = velocityPerPressure * c.weight * (pressure_[size_t(c.a)] + pressure_[size_t(c.b)]);
        if (!std::isfinite(f)) continue;
        velocity[size_t(c.a)].x -= f * c.normal.x;
        velocity[size_t(c.a)].y -= f * c.normal.y;
        velocity[size_t(c.b)].x += f * c.normal.x;
        velocity[size_t(c.b)].y += f * c.normal.y;
    }
    // A surface presses like a neighbour of the particle's own pressure, and the body takes the push.
    const float mass = ParticleMass();
    for (const BodyContact& c : bodyContacts_) {
        const ParticleGroup* g = group[size_t(c.index)];
        if (c.weight <= 0 || (flags[size_t(c.index)] & PARTICLE_WALL) ||
            (g && (g->groupFlags & PARTICLE_GROUP_RIGID)))
            continue;
        const float f =
            velocityPerPressure * c.weight * (pressure_[size_t(c.index)] + pressurePerWeight * c.weight);
        if (!std::isfinite(f)) continue;
        ParticleVec& v = velocity[size_t(c.index)];
        v.x += f * c.normal.x;
        v.y += f * c.normal.y;
        if (c.body->GetType() == b2_dynamicBody)
            c.body->ApplyLinearImpulse(-mass * f * b2Vec2(c.normal.x, c.normal.y),
                                       b2Vec2(position[size_t(c.index)].x, position[size_t(c.index)].y),
                                       true);
    }
}

// Neighbours closing on each other lose part of their closing speed.
void ParticleSystem::SolveDamping(float dt) {
    const float quadraticDamping = dt / Diameter();
    for (const Contact& c : contacts_) {
        ParticleVec& va = velocity[size_t(c.a)];
        ParticleVec& vb = velocity[size_t(c.b)];
        const float closing = (vb.x - va.x) * c.normal.x + (vb.y - va.y) * c.normal.y;
        if (!(closing < 0)) continue;
        const float d = std::max(damping * c.weight, std::min(-quadraticDamping * closing, 0.5f));
        const float f = std::isfinite(d) ? d * closing : 0.0f;
        va.x += f * c.normal.x;
        va.y += f * c.normal.y;
        vb.x -= f * c.normal.x;
        vb.y -= f * c.normal.y;
    }
}

void ParticleSystem::SolveViscous() {
    for (const Contact& c : contacts_) {
        if (!((flags[size_t(c.a)] | flags[size_t(c.b)]) & PARTICLE_VISCOUS)) continue;
        ParticleVec& va = velocity[size_t(c.a)];
        ParticleVec& vb = velocity[size_t(c.b)];
        const float k = ViscousStrength * c.weight;
        const ParticleVec f{k * (vb.x - va.x), k * (vb.y - va.y)};
        va.x += f.x;
        va.y += f.y;
        vb.x -= f.x;
        vb.y -= f.y;
    }
}

// No particle moves more than a diameter in a step: neighbours stay neighbours and no cast skips a wall.
void ParticleSystem::LimitVelocity(float dt) {
    const float limit = Diameter() / dt;
    const float squaredLimit = limit * limit;
    for (ParticleVec& v : velocity) {
        const float squared = v.x * v.x + v.y * v.y;
        if (!std::isfinite(squared)) {
            v = ParticleVec{};
        } else if (squared > squaredLimit) {
            const float k = std::sqrt(squaredLimit / squared);
            v.x *= k;
            v.y *= k;
        }
    }
}

// A rigid group moves as one body: its particles take the velocity of the group's motion (about its
// centre of mass).
void ParticleSystem::SolveRigid(float dt) {
    rigid_.clear();
    for (const auto& held : groups_) {
        ParticleGroup& g = *held;
        if (!(g.groupFlags & PARTICLE_GROUP_RIGID) || g.count <= 0) continue;
        const ParticleGroupStatistics s = Statistics(g);
        rigid_.push_back(RigidMotion{&g, s.centre, s.linearVelocity, s.angularVelocity, s.mass, s.inertia});
        MoveAsOne(rigid_.back(), dt);
    }
}

void ParticleSystem::MoveAsOne(const RigidMotion& m, float dt) {
    const ParticleGroup& g = *m.group;
    const float turn = dt * m.angularVelocity;
    const float c = std::cos(turn), sn = std::sin(turn);
    for (int32_t i = g.first; i < g.first + g.count; ++i) {
        const ParticleVec r{position[size_t(i)].x - m.centre.x, position[size_t(i)].y - m.centre.y};
        // The chord of the turn plus the centre's motion, over the step.
        velocity[size_t(i)] = {m.linearVelocity.x + (c * r.x - sn * r.y - r.x) / dt,
                               m.linearVelocity.y + (sn * r.x + c * r.y - r.y) / dt};
    }
}

// A rigid group that met a fixture makes only the share of its motion its most hindered particle could
// make, all of its particles alike, and stands off the surface as that particle does; the group's
// transform follows.
void ParticleSystem::MoveRigidGroups(float dt) {
    for (const RigidMotion& m : rigid_) {
        ParticleGroup& g = *m.group;
        int32_t limiting = g.first;
        for (int32_t i = g.first; i < g.first + g.count; ++i)
            if (allowed_[size_t(i)] < allowed_[size_t(limiting)]) limiting = i;
        const float share = allowed_[size_t(limiting)];
        const ParticleVec standOff = share < 1
                                         ? ParticleVec{b2_linearSlop / dt * surface_[size_t(limiting)].x,
                                                       b2_linearSlop / dt * surface_[size_t(limiting)].y}
                                         : ParticleVec{};
        for (int32_t i = g.first; i < g.first + g.count; ++i) {
            const ParticleVec v = rigidVelocity_[size_t(i)];
            velocity[size_t(i)] = {share * v.x + standOff.x, share * v.y + standOff.y};
        }
        const float turn = share * dt * m.angularVelocity;
        const float c = std::cos(turn), sn = std::sin(turn);
        const ParticleVec r{g.position.x - m.centre.x, g.position.y - m.centre.y};
        g.position = {m.centre.x + c * r.x - sn * r.y + share * dt * m.linearVelocity.x + dt * standOff.x,
                      m.centre.y + sn * r.x + c * r.y + share * dt * m.linearVelocity.y + dt * standOff.y};
        g.angle += turn;
    }
}

// Each particle's motion this step is cast against the fixtures near it; a particle that would cross
// a surface stops just outside it, and a dynamic body takes the momentum it lost.
void ParticleSystem::SolveCollision(float dt) {
    b2AABB box;
    box.lowerBound.Set(b2_maxFloat, b2_maxFloat);
    box.upperBound.Set(-b2_maxFloat, -b2_maxFloat);
    float reach = 0;
    for (size_t i = 0; i < flags.size(); ++i) {
        const b2Vec2 p(position[i].x, position[i].y);
        const b2Vec2 next = p + dt * b2Vec2(velocity[i].x, velocity[i].y);
        box.lowerBound = b2Min(box.lowerBound, b2Min(p, next));
        box.upperBound = b2Max(box.upperBound, b2Max(p, next));
        reach = std::max(reach, std::max(std::fabs(next.x - p.x), std::fabs(next.y - p.y)));
    }
    allowed_.assign(flags.size(), 1.0f);
    surface_.assign(flags.size(), ParticleVec{});
    if (!box.IsValid()) return;
    const std::vector<b2Fixture*> fixtures = Particles_FixturesIn(world_, box);
    if (fixtures.empty()) return;
    const std::vector<std::pair<float, int32_t>>& byX = byX_;
    const float mass = ParticleMass();
    for (b2Fixture* fixture : fixtures) {
        b2Body* body = fixture->GetBody();
        for (int32_t child = 0; child < fixture->GetShape()->GetChildCount(); ++child) {
            const b2AABB area = fixture->GetAABB(child);
            auto from =
                std::lower_bound(byX.begin(), byX.end(), std::pair{area.lowerBound.x - reach, INT32_MIN});
            for (auto at = from; at != byX.end() && at->first <= area.upperBound.x + reach; ++at) {
                const size_t i = size_t(at->second);
                ParticleVec& v = velocity[i];
                if (v.x == 0 && v.y == 0) continue;
                b2RayCastInput ray;
                ray.p1.Set(position[i].x, position[i].y);
                ray.p2 = ray.p1 + dt * b2Vec2(v.x, v.y);
                ray.maxFraction = 1;
                if (std::max(ray.p1.y, ray.p2.y) < area.lowerBound.y ||
                    std::min(ray.p1.y, ray.p2.y) > area.upperBound.y)
                    continue;
                b2RayCastOutput hit;
                if (!fixture->RayCast(&hit, ray, child)) continue;
                const b2Vec2 stop =
                    (1 - hit.fraction) * ray.p1 + hit.fraction * ray.p2 + b2_linearSlop * hit.normal;
                const b2Vec2 kept = (1 / dt) * (stop - ray.p1);
                if (body->GetType() == b2_dynamicBody) {
                    const b2Vec2 lost = mass * (b2Vec2(v.x, v.y) - kept);
                    if (lost.IsValid()) body->ApplyLinearImpulse(lost, stop, true);
                }
                v = ParticleVec{kept.x, kept.y};
                allowed_[i] *= hit.fraction;
                surface_[i] = ParticleVec{hit.normal.x, hit.normal.y};
            }
        }
    }
}

template <typename Visit>
void ParticleSystem::ForParticlesNear(ParticleVec low, ParticleVec high, Visit visit) const {
    const float inverseCell = 1.0f / Diameter();
    const int64_t firstColumn = CellOf(low.x, inverseCell), lastColumn = CellOf(high.x, inverseCell);
    const int64_t firstRow = CellOf(low.y, inverseCell);
    const int64_t lastRow = std::min(CellOf(high.y, inverseCell), firstRow + MaxRowsNear - 1);
    const int64_t limit = MaxCandidatesPerRow * std::min<int64_t>(lastColumn - firstColumn + 1, MaxRowsNear);
    for (int64_t row = firstRow; row <= lastRow; ++row) {
        const int64_t end = Tag(lastColumn, row);
        auto at = std::lower_bound(proxies_.begin(), proxies_.end(), Proxy{Tag(firstColumn, row), 0});
        for (int64_t looked = 0; at != proxies_.end() && at->tag <= end && looked < limit; ++at, ++looked)
            visit(at->index);
    }
}

// Pressure that holds a resting fluid up rather than letting it settle denser: among static-pressure
// neighbours each particle's pressure is relaxed towards its compression plus what its neighbours carry,
// so the load of the particles above reaches those below.
void ParticleSystem::SolveStaticPressure() {
    bool any = false;
    for (uint32_t f : flags)
        any = any || (f & PARTICLE_STATIC_PRESSURE);
    if (!any) return;
    const std::vector<float> own = pressure_;
    std::vector<float> carried(flags.size(), 0.0f), sum(flags.size());
    for (int32_t round = 0; round < StaticPressureRounds; ++round) {
        std::fill(sum.begin(), sum.end(), 0.0f);
        for (const Contact& c : contacts_) {
            if (!(flags[size_t(c.a)] & flags[size_t(c.b)] & PARTICLE_STATIC_PRESSURE)) continue;
            sum[size_t(c.a)] += c.weight * carried[size_t(c.b)];
            sum[size_t(c.b)] += c.weight * carried[size_t(c.a)];
        }
        for (size_t i = 0; i < flags.size(); ++i)
            if (flags[i] & PARTICLE_STATIC_PRESSURE)
                carried[i] = (own[i] + sum[i]) / (weight_[i] + StaticPressureRelaxation);
    }
    const float cap = 4 * *std::max_element(own.begin(), own.end());
    for (size_t i = 0; i < flags.size(); ++i)
        if ((flags[i] & PARTICLE_STATIC_PRESSURE) && std::isfinite(carried[i]))
            pressure_[i] = std::max(pressure_[i], std::min(carried[i], cap));
}

// What neighbours do to each other by their flags: tensile particles hold together as drops, solid
// groups and repulsive particles keep other groups' particles out, colour-mixing particles blend.
void ParticleSystem::SolveContactFlags(float dt) {
    const float step = Diameter() / dt;
    for (const Contact& c : contacts_) {
        const size_t a = size_t(c.a), b = size_t(c.b);
        const uint32_t both = flags[a] & flags[b], either = flags[a] | flags[b];
        float push = 0; // in speed along the normal, each particle half
        if (both & PARTICLE_TENSILE)
            push += TensileStrength * c.weight * (c.weight - TensileRestWeight) * step;
        ParticleGroup* ga = group[a];
        ParticleGroup* gb = group[b];
        const bool apart = ga != gb || !ga;
        if (apart) {
            float solid = 0;
            for (const ParticleGroup* g : {ga, gb})
                if (g && (g->groupFlags & PARTICLE_GROUP_SOLID))
                    solid = std::max(solid,
                                     std::isfinite(g->strength) ? std::clamp(g->strength, 0.0f, 1.0f) : 0.0f);
            push += SolidStrength * solid * c.weight * step;
            if (either & PARTICLE_REPULSIVE) push += RepulsiveStrength * c.weight * step;
        }
        if (push != 0 && std::isfinite(push)) {
            velocity[a].x -= 0.5f * push * c.normal.x;
            velocity[a].y -= 0.5f * push * c.normal.y;
            velocity[b].x += 0.5f * push * c.normal.x;
            velocity[b].y += 0.5f * push * c.normal.y;
        }
        if (both & PARTICLE_COLOUR_MIXING) {
            uint8_t* ca = &colour[a].r;
            uint8_t* cb = &colour[b].r;
            for (int channel = 0; channel < 4; ++channel) {
                const int32_t share = (int32_t(cb[channel]) - int32_t(ca[channel])) / ColourMixingDivisor;
                ca[channel] = uint8_t(ca[channel] + share);
                cb[channel] = uint8_t(cb[channel] - share);
            }
        }
    }
}

// Bonded barrier particles make a fence: a particle of another group whose motion this step would cross
// the line between them moves with the line instead.
void ParticleSystem::SolveBarriers(float dt) {
    const auto cross = [](ParticleVec a, ParticleVec b, ParticleVec c) {
        return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
    };
    const auto ahead = [&](size_t i, float t) {
        return ParticleVec{position[i].x + t * dt * velocity[i].x, position[i].y + t * dt * velocity[i].y};
    };
    const float reach = Diameter();
    for (const Pair& pair : pairs) {
        const size_t a = size_t(pair.a), b = size_t(pair.b);
        if (!(flags[a] & flags[b] & PARTICLE_BARRIER)) continue;
        const ParticleVec a1 = ahead(a, 1), b1 = ahead(b, 1);
        const ParticleVec low{std::min({position[a].x, position[b].x, a1.x, b1.x}) - reach,
                              std::min({position[a].y, position[b].y, a1.y, b1.y}) - reach};
        const ParticleVec high{std::max({position[a].x, position[b].x, a1.x, b1.x}) + reach,
                               std::max({position[a].y, position[b].y, a1.y, b1.y}) + reach};
        ForParticlesNear(low, high, [&](int32_t index) {
            const size_t c = size_t(index);
            if (c == a || c == b || (group[c] && group[c] == group[a])) return;
            const float before = cross(position[a], position[b], position[c]);
            const float after = cross(a1, b1, ahead(c, 1));
            if (before == 0 || (before > 0) == (after > 0)) return;
            const float t = before / (before - after);
            const ParticleVec pa = ahead(a, t), pb = ahead(b, t), pc = ahead(c, t);
            const float dx = pb.x - pa.x, dy = pb.y - pa.y, length = dx * dx + dy * dy;
            if (!(length > 0)) return;
            const float u = ((pc.x - pa.x) * dx + (pc.y - pa.y) * dy) / length;
            if (!(u >= 0 && u <= 1)) return;
            velocity[c] = {(1 - u) * velocity[a].x + u * velocity[b].x,
                           (1 - u) * velocity[a].y + u * velocity[b].y};
        });
    }
}
