#pragma once
// Fixture definitions made by scripts in advance, kept by id: a shape (sizes and points in metres) and
// the material and body settings that binding copies into a body's fixture (PhysicsWorld_Class).

#include <cstdint>
#include <vector>

enum class PhysicsShape { None, Circle, Box, Edge, Polygon, Chain };

struct PhysicsPoint {
    float x, y;
};

constexpr int32_t PHYSICS_MAX_POLYGON_POINTS = 8;

class CPhysicsFixture {
  public:
    explicit CPhysicsFixture(int32_t id) : id(id) {}

    // Every shape setter replaces the shape and forgets the points.
    void SetCircleShape(float radius);
    void SetBoxShape(float halfWidth, float halfHeight);
    void SetEdgeShape(float x1, float y1, float x2, float y2);
    void SetPolygonShape();
    void SetChainShape(bool closed);
    // A polygon takes up to 8 points and answers whether they stay convex and clockwise; a chain takes
    // any number; other shapes take none (false).
    bool AddPoint(float x, float y);
    // Raises the script error for a concave or anticlockwise polygon; true with fewer than 3 points.
    bool CheckPolygon() const;
    int32_t PointCapacity() const { return pointCapacity; }

    float linearDamping = 0, angularDamping = 0;
    bool awake = true;
    bool kinematic = false;
    bool loop = false;
    int32_t id;
    PhysicsShape shape = PhysicsShape::None;
    float radius = 0, halfWidth = 0, halfHeight = 0;
    std::vector<PhysicsPoint> points;
    float friction = 0.2f, restitution = 0, density = 0;
    bool sensor = false;
    int16_t group = 0;

  private:
    void ClearShape(PhysicsShape kind, int32_t capacity);
    int32_t pointCapacity = 0;
};

// The table of definitions: ids from 1, never reused in a run.
CPhysicsFixture* PhysicsFixture_Create();
CPhysicsFixture* PhysicsFixture_Find(int32_t id);
// Bodies already made from it keep their fixtures; false for an unknown id.
bool PhysicsFixture_Delete(int32_t id);
