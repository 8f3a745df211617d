// What holds particles to each other: springs between bonded particles, elastic groups that return to
// their shape, and the bonds reactive particles make with what they touch.
#include "Physics/Particles.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>

namespace {

// The share of a spring's stretch, and of an elastic particle's way back to its place, made up each
// step at a strength of 1.
constexpr float SpringStrength = 0.25f, ElasticStrength = 0.25f;
// A particle takes no more bonds by touch than this.
constexpr int32_t MaxReactedBonds = 6;

uint64_t PairKey(int32_t a, int32_t b) {
    return uint64_t(uint32_t(std::min(a, b))) << 32 | uint32_t(std::max(a, b));
}

} // namespace

ParticleSystem::MatchedFrame ParticleSystem::MatchFrame(const ParticleGroup& g) const {
    MatchedFrame frame;
    if (g.count <= 0) return frame;
    double rx = 0, ry = 0, px = 0, py = 0;
    for (int32_t i = g.first; i < g.first + g.count; ++i) {
        rx += rest_[size_t(i)].x, ry += rest_[size_t(i)].y;
        px += position[size_t(i)].x, py += position[size_t(i)].y;
    }
    frame.restCentre = {float(rx / g.count), float(ry / g.count)};
    frame.centre = {float(px / g.count), float(py / g.count)};
    double turnedSine = 0, turnedCosine = 0;
    for (int32_t i = g.first; i < g.first + g.count; ++i) {
        const double qx = rest_[size_t(i)].x - frame.restCentre.x,
                     qy = rest_[size_t(i)].y - frame.restCentre.y;
        const double x = position[size_t(i)].x - frame.centre.x, y = position[size_t(i)].y - frame.centre.y;
        turnedSine += qx * y - qy * x;
        turnedCosine += qx * x + qy * y;
    }
    frame.angle = float(std::atan2(turnedSine, turnedCosine));
    return frame;
}

// An elastic group's particles are drawn back towards their places in the group's rest shape, matched
// to where the group is now and how it has turned; a dent springs back.
void ParticleSystem::SolveElastic(float dt) {
    for (const auto& held : groups_) {
        const ParticleGroup& g = *held;
        bool elastic = false;
        for (int32_t i = g.first; i < g.first + g.count && !elastic; ++i)
            elastic = flags[size_t(i)] & PARTICLE_ELASTIC;
        if (!elastic) continue;
        const MatchedFrame frame = MatchFrame(g);
        const float c = std::cos(frame.angle), s = std::sin(frame.angle);
        const float k =
            ElasticStrength * (std::isfinite(g.strength) ? std::clamp(g.strength, 0.0f, 1.0f) : 0.0f) / dt;
        for (int32_t i = g.first; i < g.first + g.count; ++i) {
            if (!(flags[size_t(i)] & PARTICLE_ELASTIC)) continue;
            const float qx = rest_[size_t(i)].x - frame.restCentre.x,
                        qy = rest_[size_t(i)].y - frame.restCentre.y;
            const ParticleVec goal{frame.centre.x + c * qx - s * qy, frame.centre.y + s * qx + c * qy};
            velocity[size_t(i)].x += k * (goal.x - position[size_t(i)].x);
            velocity[size_t(i)].y += k * (goal.y - position[size_t(i)].y);
        }
    }
}

// A spring pair pulls together or pushes apart towards the distance it was made at.
void ParticleSystem::SolveSprings(float dt) {
    for (const Pair& pair : pairs) {
        const size_t a = size_t(pair.a), b = size_t(pair.b);
        if (!pair.reacted && !(flags[a] & flags[b] & PARTICLE_SPRING)) continue;
        const float dx = position[b].x + dt * velocity[b].x - position[a].x - dt * velocity[a].x;
        const float dy = position[b].y + dt * velocity[b].y - position[a].y - dt * velocity[a].y;
        const float distance = std::sqrt(dx * dx + dy * dy);
        if (!(distance > 0) || !std::isfinite(distance)) continue;
        const float f = 0.5f * SpringStrength * pair.strength * (distance - pair.length) / (dt * distance);
        velocity[a].x += f * dx;
        velocity[a].y += f * dy;
        velocity[b].x -= f * dx;
        velocity[b].y -= f * dy;
    }
}

// A reactive particle bonds with each reactive or spring particle it touches, at the distance they
// touched at; the bond then holds them like a spring.
void ParticleSystem::MakeReactiveBonds() {
    bool any = false;
    for (uint32_t f : flags)
        any = any || (f & PARTICLE_REACTIVE);
    if (!any) return;
    constexpr uint32_t Bondable = PARTICLE_REACTIVE | PARTICLE_SPRING;
    std::unordered_set<uint64_t> bonded;
    std::vector<int32_t> reacted(flags.size(), 0);
    // Only a pair with a reactive end could be made again.
    for (const Pair& pair : pairs) {
        if ((flags[size_t(pair.a)] | flags[size_t(pair.b)]) & PARTICLE_REACTIVE)
            bonded.insert(PairKey(pair.a, pair.b));
        if (pair.reacted) ++reacted[size_t(pair.a)], ++reacted[size_t(pair.b)];
    }
    for (const Contact& c : contacts_) {
        const size_t a = size_t(c.a), b = size_t(c.b);
        if (!((flags[a] | flags[b]) & PARTICLE_REACTIVE) || !(flags[a] & Bondable) || !(flags[b] & Bondable))
            continue;
        if (reacted[a] >= MaxReactedBonds || reacted[b] >= MaxReactedBonds) continue;
        if (!bonded.insert(PairKey(c.a, c.b)).second) continue;
        ++reacted[a], ++reacted[b];
        pairs.push_back(Pair{c.a, c.b, (1.0f - c.weight) * Diameter(), 1.0f, true});
    }
}
