#pragma once
// Shapes of particle groups and of the regions particles are destroyed in, as Box2D shapes: which
// points lie inside, and the lattice a group is filled on. Only for the sources of this folder.

#include "Physics/Particles.h"
#include "Physics/Physics_Box2D.h"

// Lattice points column × stride, row × stride for first <= column < end, first <= row < end.
struct ParticleLattice {
    int64_t firstColumn = 0, endColumn = 0, firstRow = 0, endRow = 0;
};

// A convex polygon of the points; fewer than 3 sound points go to the assertion hook and give the
// library's fallback, a box of half size 1.
void Particles_MakePolygon(const ParticleVec* points, int32_t count, b2PolygonShape& polygon);

class ParticleShapeTest {
  public:
    // The shape placed at `at` and turned by the angle (radians).
    ParticleShapeTest(const ParticleShape& shape, ParticleVec at, float angle);
    bool Contains(ParticleVec point) const;
    // The lattice over the shape's box in its own frame; false when it has more than `limit` points or
    // its box is not finite.
    bool Lattice(float stride, double limit, ParticleLattice& lattice) const;

  private:
    b2CircleShape circle_;
    b2PolygonShape polygon_;
    const b2Shape* shape_ = nullptr;
    b2Transform transform_;
};

// Every non-sensor fixture whose box meets the box.
std::vector<b2Fixture*> Particles_FixturesIn(b2World* world, const b2AABB& box);

// How far the point lies from the surface of the fixture's child (below 0 inside it, the fixture's skin
// counted), and the surface's normal towards the point.
void Particles_SurfaceDistance(const b2Fixture* fixture, int32_t child, b2Vec2 point, float& distance,
                               b2Vec2& normal);
