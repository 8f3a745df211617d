/*
 * Keeps fixture definitions in a table by id and builds up their shapes. Each shape setter goes
 * through ClearShape, which drops the old points, so the shape must be chosen before AddPoint is
 * called. Polygons are checked again after every added point. Nothing here touches Box2D.
 */
#include "Physics/PhysicsFixture_Class.h"

#include "Value/RuntimeError.h"

#include <map>
#include <memory>

namespace {

// Owns the definitions. A pointer from create or find stays good while others come and go, until
// its own id is deleted.
std::map<int32_t, std::unique_ptr<CPhysicsFixture>> FixtureTable;
int32_t LastFixtureId = 0;

// Each difference and product rounded to single precision, as the check is stated.
float CrossValue(const PhysicsPoint& i, const PhysicsPoint& j, const PhysicsPoint& k) {
    // Positive when k lies on the clockwise side of the edge from i to j with y downwards: (0, 0),
    // (1, 0), (0, 1) give 1.
    const float a = static_cast<float>(k.y - i.y) * static_cast<float>(j.x - i.x);
    const float b = static_cast<float>(k.x - i.x) * static_cast<float>(j.y - i.y);
    return a - b;
}

} // namespace

void CPhysicsFixture::ClearShape(PhysicsShape kind, int32_t capacity) {
    shape = kind;
    points.clear();
    pointCapacity = capacity;
}

void CPhysicsFixture::SetCircleShape(float r) {
    ClearShape(PhysicsShape::Circle, 0);
    radius = r;
}

void CPhysicsFixture::SetBoxShape(float w, float h) {
    ClearShape(PhysicsShape::Box, 0);
    halfWidth = w;
    halfHeight = h;
}

void CPhysicsFixture::SetEdgeShape(float x1, float y1, float x2, float y2) {
    ClearShape(PhysicsShape::Edge, 2);
    points = {{x1, y1}, {x2, y2}};
}

void CPhysicsFixture::SetPolygonShape() {
    ClearShape(PhysicsShape::Polygon, PHYSICS_MAX_POLYGON_POINTS);
}

void CPhysicsFixture::SetChainShape(bool closed) {
    ClearShape(PhysicsShape::Chain, PHYSICS_MAX_POLYGON_POINTS);
    loop = closed;
}

bool CPhysicsFixture::AddPoint(float x, float y) {
    switch (shape) {
    case PhysicsShape::Polygon:
        if (static_cast<int32_t>(points.size()) >= PHYSICS_MAX_POLYGON_POINTS) return false;
        points.push_back({x, y});
        // The point is kept even when the check fails.
        return CheckPolygon();
    case PhysicsShape::Chain:
        // The reported capacity grows by half, 8, 12, 18, while the vector manages its own memory.
        if (static_cast<int32_t>(points.size()) >= pointCapacity) pointCapacity = pointCapacity * 3 / 2;
        points.push_back({x, y});
        return true;
    default:
        return false;
    }
}

bool CPhysicsFixture::CheckPolygon() const {
    const size_t count = points.size();
    if (count < 3) return true;
    for (size_t i = 0; i < count; ++i) {
        const size_t j = (i + 1) % count;
        for (size_t k = 0; k < count; ++k) {
            if (k == i || k == j) continue;
            // Every other vertex must lie on the inner side of each edge. The small tolerance lets
            // points in a straight line pass.
            if (CrossValue(points[i], points[j], points[k]) <= -0.00001f) {
                RuntimeError("ERROR: The polygon shape for fixture %d is concave or ordered anti-clockwise",
                             id);
                return false;
            }
        }
    }
    return true;
}

CPhysicsFixture* PhysicsFixture_Create() {
    // Counts up before use, so the first id is 1 and deleting never frees a number.
    const int32_t id = ++LastFixtureId;
    auto& slot = FixtureTable[id];
    slot = std::make_unique<CPhysicsFixture>(id);
    return slot.get();
}

CPhysicsFixture* PhysicsFixture_Find(int32_t id) {
    auto found = FixtureTable.find(id);
    return found == FixtureTable.end() ? nullptr : found->second.get();
}

bool PhysicsFixture_Delete(int32_t id) {
    return FixtureTable.erase(id) > 0;
}
