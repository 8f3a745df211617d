// The particle buffers and the groups: creation, removal, joining and what a group adds up to.
#include "Physics/Particles.h"

#include "Physics/Particles_Shapes.h"
#include "Physics/Physics_Box2D.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace {

// Particles sit this far apart in a group's lattice, in diameters.
constexpr float LatticeStride = 0.75f;

bool Finite(ParticleVec v) {
    return std::isfinite(v.x) && std::isfinite(v.y);
}

// order[i] is the old index of the value that ends up at i, and indexes left out are dropped: {a,
// b, c} with order {2, 0} becomes {c, a}.
template <typename T> void Permute(std::vector<T>& values, const std::vector<int32_t>& order) {
    std::vector<T> permuted;
    permuted.reserve(order.size());
    for (int32_t index : order)
        permuted.push_back(values[size_t(index)]);
    values.swap(permuted);
}

} // namespace

ParticleSystem::ParticleSystem(b2World* world) : world_(world) {}

ParticleSystem::~ParticleSystem() = default;

// A particle stands for one lattice square, not for its disc. With density 2 and diameter 1 the
// mass is 2 * 0.75 * 0.75 = 1.125.
float ParticleSystem::ParticleMass() const {
    const float stride = LatticeStride * Diameter();
    return density * stride * stride;
}

bool ParticleSystem::SetRadius(float metres) {
    // Written as a negated comparison so that NaN is refused too; the second test catches
    // infinity.
    if (!(metres > 0) || !std::isfinite(metres)) return Physics_Refuse("radius > 0");
    radius = metres;
    return true;
}

bool ParticleSystem::SetDensity(float value) {
    if (!(value > 0) || !std::isfinite(value)) return Physics_Refuse("density > 0");
    density = value;
    return true;
}

bool ParticleSystem::SetDamping(float value) {
    if (!std::isfinite(value)) return Physics_Refuse("b2IsValid(damping)");
    damping = value;
    return true;
}

bool ParticleSystem::SetGravityScale(float value) {
    if (!std::isfinite(value)) return Physics_Refuse("b2IsValid(gravityScale)");
    gravityScale = value;
    return true;
}

// 0 removes the system's own limit and leaves the hard one, as Capacity shows. Another limit may
// not be lower than the particles already present.
bool ParticleSystem::SetMaxCount(int32_t count) {
    if (count < 0 || (count > 0 && count < Count())) return Physics_Refuse("m_count <= count");
    maxCount = count;
    return true;
}

int32_t ParticleSystem::Capacity() const {
    return maxCount > 0 ? std::min(maxCount, PARTICLE_HARD_LIMIT) : PARTICLE_HARD_LIMIT;
}

// The per-particle arrays run in parallel, so one index means the same particle in each. A new
// array has to be extended here and permuted in Reorder. Capacity is the caller's to check.
void ParticleSystem::Append(const ParticleDefinition& definition, ParticleGroup* owner, ParticleVec rest) {
    flags.push_back(definition.flags);
    rest_.push_back(rest);
    position.push_back(definition.position);
    velocity.push_back(definition.velocity);
    colour.push_back(definition.colour);
    userData.push_back(definition.userData);
    group.push_back(owner);
}

// The index returned does not last: joining groups or removing particles moves the particles
// about.
int32_t ParticleSystem::CreateParticle(const ParticleDefinition& definition) {
    if (Count() >= Capacity()) return -1;
    if (!Finite(definition.position) || !Finite(definition.velocity)) return -1;
    Append(definition, nullptr);
    return Count() - 1;
}

// Only marks the particle. It keeps its place until RemoveZombies, so callers can mark particles
// while looping over indexes.
void ParticleSystem::DestroyParticle(int32_t index) {
    if (index >= 0 && index < Count()) flags[size_t(index)] |= PARTICLE_ZOMBIE;
}

int32_t ParticleSystem::DestroyParticlesInShape(const ParticleShape& shape, ParticleVec at) {
    const ParticleShapeTest test(shape, at, 0);
    int32_t destroyed = 0;
    for (int32_t i = 0; i < Count(); ++i)
        if (test.Contains(position[size_t(i)])) {
            DestroyParticle(i);
            ++destroyed;
        }
    return destroyed;
}

// Fills the shape with particles at the points of a square lattice, then turns and moves each one
// to the group's place. They are appended one after another, which makes the group a contiguous
// run from first.
ParticleGroup* ParticleSystem::CreateGroup(const ParticleGroupDefinition& d, const ParticleShape& shape) {
    if (!Finite(d.position) || !Finite(d.linearVelocity) || !std::isfinite(d.angle) ||
        !std::isfinite(d.angularVelocity))
        return nullptr;
    // The shape is tested unturned at the origin, so lattice points are compared with it in the
    // group's own frame.
    const ParticleShapeTest test(shape, ParticleVec{}, 0);
    const float stride = LatticeStride * Diameter();
    ParticleLattice lattice;
    // Checked before the group exists, so a refusal leaves nothing to undo.
    if (!test.Lattice(stride, 4.0 * PARTICLE_HARD_LIMIT, lattice)) {
        Physics_Refuse("particle group lattice too large");
        return nullptr;
    }
    groups_.push_back(std::make_unique<ParticleGroup>());
    // The groups are held by unique_ptr, so this address stays good when the list grows. The
    // per-particle owner entries depend on that.
    ParticleGroup* made = groups_.back().get();
    made->first = Count();
    made->groupFlags = d.groupFlags;
    made->strength = d.strength;
    made->destroyAutomatically = d.destroyAutomatically;
    made->userData = d.userData;
    made->position = d.position;
    made->angle = d.angle;
    const float c = std::cos(d.angle), s = std::sin(d.angle);
    // Spring and barrier particles are bonded to their lattice neighbours, across and diagonally.
    const bool bonded = d.flags & (PARTICLE_SPRING | PARTICLE_BARRIER);
    const size_t columns = size_t(lattice.endColumn - lattice.firstColumn);
    // One entry per lattice column holds the index of the particle there, or -1 for none. Two rows
    // are enough, since bonds reach back one row at most.
    std::vector<int32_t> previousRow(bonded ? columns : 0, -1), thisRow(bonded ? columns : 0, -1);
    const float strength = std::isfinite(d.strength) ? std::clamp(d.strength, 0.0f, 1.0f) : 0.0f;
    // Bonds particle a to the one in the given column of a row, skipping columns off the lattice
    // and gaps in the shape. The present distance becomes the bond's length.
    const auto bond = [&](int32_t a, const std::vector<int32_t>& row, int64_t at) {
        if (at < 0 || at >= int64_t(columns) || row[size_t(at)] < 0) return;
        const int32_t b = row[size_t(at)];
        const float dx = position[size_t(b)].x - position[size_t(a)].x,
                    dy = position[size_t(b)].y - position[size_t(a)].y;
        pairs.push_back(Pair{a, b, std::sqrt(dx * dx + dy * dy), strength, false});
    };
    for (int64_t row = lattice.firstRow; row < lattice.endRow; ++row) {
        if (bonded) {
            previousRow.swap(thisRow);
            std::fill(thisRow.begin(), thisRow.end(), -1);
        }
        for (int64_t column = lattice.firstColumn; column < lattice.endColumn; ++column) {
            const ParticleVec local{float(column) * stride, float(row) * stride};
            if (!test.Contains(local)) continue;
            // A full system ends the filling early and the group keeps what it has got so far.
            if (Count() >= Capacity()) return made;
            ParticleDefinition particle;
            particle.flags = d.flags;
            particle.position = {c * local.x - s * local.y + d.position.x,
                                 s * local.x + c * local.y + d.position.y};
            // The offset from the group's position adds its spin to the linear velocity: an
            // angular velocity of 2 at offset (0, 3) adds (-6, 0).
            const ParticleVec r{particle.position.x - d.position.x, particle.position.y - d.position.y};
            particle.velocity = {d.linearVelocity.x - d.angularVelocity * r.y,
                                 d.linearVelocity.y + d.angularVelocity * r.x};
            particle.colour = d.colour;
            particle.userData = d.userData;
            Append(particle, made, local);
            ++made->count;
            if (!bonded) continue;
            const int64_t at = column - lattice.firstColumn;
            const int32_t index = Count() - 1;
            thisRow[size_t(at)] = index;
            // Looks only at neighbours that already exist: the left one and three in the row
            // before. Those to the right and in the next row make their bond when their turn
            // comes, so no pair is bonded twice.
            bond(index, thisRow, at - 1);
            for (int64_t other : {at - 1, at, at + 1})
                bond(index, previousRow, other);
        }
    }
    return made;
}

// Moves b's particles into a and frees b, so b's pointer is dead afterwards. Null or identical
// groups do nothing. If either group is empty, the rest shape and the order need no change.
void ParticleSystem::JoinGroups(ParticleGroup* a, ParticleGroup* b) {
    if (!a || !b || a == b) return;
    if (a->count > 0 && b->count > 0) {
        // b's particles take their places in a's rest shape where they are now.
        const MatchedFrame frame = MatchFrame(*a);
        const float c = std::cos(frame.angle), s = std::sin(frame.angle);
        for (int32_t i = b->first; i < b->first + b->count; ++i) {
            const float rx = position[size_t(i)].x - frame.centre.x,
                        ry = position[size_t(i)].y - frame.centre.y;
            // Turns the offset back by the frame's angle: at 90 degrees an offset of (0, 2)
            // becomes (2, 0) from the rest centre.
            rest_[size_t(i)] = {frame.restCentre.x + c * rx + s * ry, frame.restCentre.y - s * rx + c * ry};
        }
        std::vector<int32_t> order;
        order.reserve(flags.size());
        const int32_t lastOfA = a->first + a->count - 1;
        // Puts b's run directly behind a's, because a group is described by just first and count.
        // With a at 0 and 1, a loose particle at 2 and b at 3 and 4, the order is 0, 1, 3, 4, 2.
        for (int32_t i = 0; i < Count(); ++i) {
            if (group[size_t(i)] == b) continue;
            order.push_back(i);
            if (i == lastOfA)
                for (int32_t j = b->first; j < b->first + b->count; ++j)
                    order.push_back(j);
        }
        Reorder(order);
    }
    // Read now, because b is gone after FreeGroup.
    const int32_t joining = b->count;
    // Must come before FreeGroup, which would otherwise leave b's particles without an owner.
    for (ParticleGroup*& owner : group)
        if (owner == b) owner = a;
    FreeGroup(b);
    RenumberGroups();
    // The difference is a's old size and so the seam. When a was empty both counts are equal and
    // there is nothing to bond across.
    if (a->count > joining && joining > 0) BondAcross(*a, a->count - joining);
}

// The particles of a group from `seam` on joined the ones before it: spring and barrier particles on
// both sides within a lattice diagonal of each other are bonded, as the group's own lattice is.
void ParticleSystem::BondAcross(const ParticleGroup& g, int32_t seam) {
    constexpr uint32_t Bondable = PARTICLE_SPRING | PARTICLE_BARRIER;
    constexpr int32_t MaxBondsAcross = 4; // a joining particle's new bonds
    // A lattice diagonal is about 1.41 strides, so 1.5 takes it in but leaves out particles two
    // strides away. Cells of this size mean that the 3 by 3 block around a particle covers
    // everything within reach.
    const float reach = 1.5f * LatticeStride * Diameter();
    const auto cell = [reach](ParticleVec p) {
        return std::pair{int64_t(std::floor(double(p.x) / reach)), int64_t(std::floor(double(p.y) / reach))};
    };
    std::map<std::pair<int64_t, int64_t>, std::vector<int32_t>> cells;
    // Only particles before the seam go into the cells, so the new bonds always cross it and none
    // double those inside either part.
    for (int32_t i = g.first; i < g.first + seam; ++i)
        if (flags[size_t(i)] & Bondable) cells[cell(position[size_t(i)])].push_back(i);
    if (cells.empty()) return;
    const float strength = std::isfinite(g.strength) ? std::clamp(g.strength, 0.0f, 1.0f) : 0.0f;
    for (int32_t i = g.first + seam; i < g.first + g.count; ++i) {
        if (!(flags[size_t(i)] & Bondable)) continue;
        const auto [column, row] = cell(position[size_t(i)]);
        int32_t made = 0;
        for (int64_t dy = -1; dy <= 1; ++dy)
            for (int64_t dx = -1; dx <= 1; ++dx) {
                const auto found = cells.find({column + dx, row + dy});
                if (found == cells.end()) continue;
                for (int32_t j : found->second) {
                    const float x = position[size_t(j)].x - position[size_t(i)].x,
                                y = position[size_t(j)].y - position[size_t(i)].y;
                    const float distance = std::sqrt(x * x + y * y);
                    // The limit goes to the first four found in scanning order, not to the nearest
                    // four.
                    if (!(distance < reach) || made >= MaxBondsAcross) continue;
                    pairs.push_back(Pair{j, i, distance, strength, false});
                    ++made;
                }
            }
    }
}

void ParticleSystem::DestroyParticlesInGroup(ParticleGroup* g) {
    if (!g) return;
    for (int32_t i = g->first; i < g->first + g->count; ++i)
        DestroyParticle(i);
}

// An empty group answers the default statistics, which also keeps the divisions by count from
// meeting 0.
ParticleGroupStatistics ParticleSystem::Statistics(const ParticleGroup& g) const {
    ParticleGroupStatistics out;
    if (g.count <= 0) return out;
    const float m = ParticleMass();
    double cx = 0, cy = 0, vx = 0, vy = 0;
    for (int32_t i = g.first; i < g.first + g.count; ++i) {
        cx += position[size_t(i)].x;
        cy += position[size_t(i)].y;
        vx += velocity[size_t(i)].x;
        vy += velocity[size_t(i)].y;
    }
    out.mass = m * float(g.count);
    out.centre = {float(cx / g.count), float(cy / g.count)};
    out.linearVelocity = {float(vx / g.count), float(vy / g.count)};
    double inertia = 0, angular = 0;
    // Needs a second pass, because offsets and velocities are taken relative to the means of the
    // first. Two particles of mass 1 at (1, 0) and (-1, 0), moving at (0, 2) and (0, -2), have
    // inertia 2 and angular momentum 4, so they turn at 2.
    for (int32_t i = g.first; i < g.first + g.count; ++i) {
        const double rx = position[size_t(i)].x - out.centre.x, ry = position[size_t(i)].y - out.centre.y;
        const double ux = velocity[size_t(i)].x - out.linearVelocity.x,
                     uy = velocity[size_t(i)].y - out.linearVelocity.y;
        inertia += m * (rx * rx + ry * ry);
        angular += m * (rx * uy - ry * ux);
    }
    out.inertia = float(inertia);
    // A single particle, or several on one spot, has no inertia and gets 0 instead of a division
    // by zero.
    out.angularVelocity = inertia > 0 ? float(angular / inertia) : 0.0f;
    return out;
}

void ParticleSystem::Reorder(const std::vector<int32_t>& order) {
    // Bonds follow their particles; a bond to a particle that went goes with it.
    std::vector<int32_t> moved(flags.size(), -1);
    // Inverts the order into old index to new index. Particles left out keep -1, which is how
    // their bonds are recognised below.
    for (size_t i = 0; i < order.size(); ++i)
        moved[size_t(order[i])] = int32_t(i);
    size_t kept = 0;
    for (const Pair& pair : pairs) {
        const int32_t a = moved[size_t(pair.a)], b = moved[size_t(pair.b)];
        // Compacts the list in place: kept never runs ahead of the pair being read, so no unread
        // pair is overwritten.
        if (a >= 0 && b >= 0) pairs[kept++] = Pair{a, b, pair.length, pair.strength, pair.reacted};
    }
    pairs.resize(kept);
    Permute(rest_, order);
    Permute(flags, order);
    Permute(position, order);
    Permute(velocity, order);
    Permute(colour, order);
    Permute(userData, order);
    Permute(group, order);
}

// The survivors keep their relative order, so each group's run stays contiguous and only needs
// renumbering.
void ParticleSystem::Compact(const std::vector<uint8_t>& keep) {
    std::vector<int32_t> order;
    order.reserve(keep.size());
    for (size_t i = 0; i < keep.size(); ++i)
        if (keep[i]) order.push_back(int32_t(i));
    Reorder(order);
    RenumberGroups();
}

// Recounts the groups from the owner entries. First and count describe a group correctly only if
// its particles are contiguous, which Append, JoinGroups and Compact maintain. An empty group ends
// with both at 0.
void ParticleSystem::RenumberGroups() {
    for (const auto& g : groups_) {
        g->first = 0;
        g->count = 0;
    }
    for (int32_t i = 0; i < Count(); ++i) {
        ParticleGroup* g = group[size_t(i)];
        if (!g) continue;
        if (g->count == 0) g->first = i;
        ++g->count;
    }
}

// The callback runs first, while the group still exists. Particles still in it stay alive without
// a group. The group must belong to this system, since erase needs a found entry.
void ParticleSystem::FreeGroup(ParticleGroup* g) {
    if (onGroupFreed) onGroupFreed(g);
    for (ParticleGroup*& owner : group)
        if (owner == g) owner = nullptr;
    groups_.erase(
        std::find_if(groups_.begin(), groups_.end(), [g](const auto& held) { return held.get() == g; }));
}

void ParticleSystem::RemoveZombies() {
    bool any = false;
    std::vector<uint8_t> keep(flags.size());
    for (size_t i = 0; i < flags.size(); ++i) {
        keep[i] = !(flags[i] & PARTICLE_ZOMBIE);
        any = any || !keep[i];
    }
    if (any) Compact(keep);
    // Gathered first and freed afterwards, because FreeGroup erases from the list being walked.
    // This runs even when no particle was removed, so a group that never received one is freed too
    // if its flags allow.
    std::vector<ParticleGroup*> emptied;
    for (const auto& g : groups_)
        if (g->count == 0 && g->destroyAutomatically && !(g->groupFlags & PARTICLE_GROUP_CAN_BE_EMPTY))
            emptied.push_back(g.get());
    for (ParticleGroup* g : emptied)
        FreeGroup(g);
}
