/*
 * Translates particle-group shapes into Box2D shapes and measures points against fixtures. A
 * ParticleShapeTest builds one shape in its own frame and keeps the placement apart in a
 * transform: Contains applies that transform, while Lattice ignores it and works on the unturned
 * shape. The free functions serve the step's queries: one gathers solid fixtures near a box, the
 * other gives a signed distance and normal to one child of a fixture.
 */
#include "Physics/Particles_Shapes.h"

#include <algorithm>
#include <cmath>

void Particles_MakePolygon(const ParticleVec* points, int32_t count, b2PolygonShape& polygon) {
    b2Vec2 vertices[b2_maxPolygonVertices];
    // Keeps the copy inside the fixed array: with a maximum of 8, a count of 12 reads the first 8
    // points and a negative count reads none.
    const int32_t n = std::clamp(count, 0, int32_t(b2_maxPolygonVertices));
    for (int32_t i = 0; i < n; ++i)
        vertices[i] = b2Vec2(points[i].x, points[i].y);
    // Checked first because Set asserts on too few or degenerate points.
    if (Physics_PolygonIsSound(vertices, n)) {
        polygon.Set(vertices, n);
        return;
    }
    Physics_Refuse("3 <= count && count <= 8");
    polygon.SetAsBox(1.0f, 1.0f);
}

ParticleShapeTest::ParticleShapeTest(const ParticleShape& shape, ParticleVec at, float angle) {
    transform_.Set(b2Vec2(at.x, at.y), angle);
    if (shape.kind == ParticleShape::Circle) {
        // The centre stays at the local origin, since the position lives only in transform_.
        circle_.m_p.SetZero();
        circle_.m_radius = shape.radius;
        shape_ = &circle_;
    } else if (shape.kind == ParticleShape::Polygon) {
        // Any other kind leaves shape_ null, which Contains answers with false and Lattice with an
        // empty lattice.
        Particles_MakePolygon(shape.vertices, shape.count, polygon_);
        shape_ = &polygon_;
    }
}

bool ParticleShapeTest::Contains(ParticleVec point) const {
    return shape_ && shape_->TestPoint(transform_, b2Vec2(point.x, point.y));
}

bool ParticleShapeTest::Lattice(float stride, double limit, ParticleLattice& lattice) const {
    // Reset first, so every false return leaves the caller an empty lattice.
    lattice = ParticleLattice{};
    if (!shape_) return true;
    // The negated comparison also turns away NaN.
    if (!(stride > 0) || !std::isfinite(stride)) return false;
    b2AABB box;
    b2Transform identity;
    identity.SetIdentity();
    shape_->ComputeAABB(&box, identity, 0);
    // Rounding outwards covers the whole box: a circle of radius 1 with stride 0.75 spans -1.33 to
    // 1.33, giving columns -2 to 1 (end 2) and 4 × 4 = 16 points.
    const double firstColumn = std::floor(double(box.lowerBound.x) / stride);
    const double endColumn = std::ceil(double(box.upperBound.x) / stride);
    const double firstRow = std::floor(double(box.lowerBound.y) / stride);
    const double endRow = std::ceil(double(box.upperBound.y) / stride);
    const double columns = endColumn - firstColumn, rows = endRow - firstRow;
    // Counted in doubles, so a huge box cannot overflow before it is refused. Clamping at 0 keeps
    // two negative spans from multiplying into a positive count.
    if (!std::isfinite(columns) || !std::isfinite(rows) || columns > limit || rows > limit ||
        std::max(columns, 0.0) * std::max(rows, 0.0) > limit)
        return false;
    // Lattice indices far from the origin would not fit the integers they are counted in.
    constexpr double Far = 1e15;
    for (double index : {firstColumn, endColumn, firstRow, endRow})
        if (std::fabs(index) > Far) return false;
    lattice = ParticleLattice{int64_t(firstColumn), int64_t(endColumn), int64_t(firstRow), int64_t(endRow)};
    return true;
}

namespace {

class FixtureCollector : public b2QueryCallback {
  public:
    bool ReportFixture(b2Fixture* fixture) override {
        if (!fixture->IsSensor()) fixtures.push_back(fixture);
        // True continues the query; false would end it at the first fixture.
        return true;
    }
    std::vector<b2Fixture*> fixtures;
};

// The point of the segment nearest to p.
b2Vec2 NearestOnSegment(b2Vec2 a, b2Vec2 b, b2Vec2 p) {
    const b2Vec2 ab = b - a;
    const float length = b2Dot(ab, ab);
    // Here length is the squared length. For a = (0,0), b = (4,0), p = (1,3), t = 4 / 16 = 0.25; a
    // segment of no length yields a.
    const float t = length > 0 ? std::clamp(b2Dot(p - a, ab) / length, 0.0f, 1.0f) : 0.0f;
    return a + t * ab;
}

// Distance and normal from the point's nearest point q on a surface; on the surface, the fallback.
void FromNearest(b2Vec2 p, b2Vec2 q, b2Vec2 fallback, float skin, float& distance, b2Vec2& normal) {
    const b2Vec2 away = p - q;
    const float length = away.Length();
    normal = length > b2_epsilon ? (1 / length) * away : fallback;
    // Negative within the skin: 0.3 away with a skin of 0.5 gives -0.2, the normal still pointing
    // from q to p.
    distance = length - skin;
}

} // namespace

std::vector<b2Fixture*> Particles_FixturesIn(b2World* world, const b2AABB& box) {
    FixtureCollector collector;
    // The query reports once per overlapping child, so a chain can appear in the list several
    // times.
    world->QueryAABB(&collector, box);
    return collector.fixtures;
}

void Particles_SurfaceDistance(const b2Fixture* fixture, int32_t child, b2Vec2 point, float& distance,
                               b2Vec2& normal) {
    const b2Transform& xf = fixture->GetBody()->GetTransform();
    const b2Shape* shape = fixture->GetShape();
    const b2Vec2 up(0, -1);
    switch (shape->GetType()) {
    case b2Shape::e_circle: {
        const auto* circle = static_cast<const b2CircleShape*>(shape);
        FromNearest(point, b2Mul(xf, circle->m_p), up, circle->m_radius, distance, normal);
        return;
    }
    case b2Shape::e_edge:
    case b2Shape::e_chain: {
        b2EdgeShape edge;
        if (shape->GetType() == b2Shape::e_chain)
            static_cast<const b2ChainShape*>(shape)->GetChildEdge(&edge, child);
        else
            edge = *static_cast<const b2EdgeShape*>(shape);
        const b2Vec2 a = b2Mul(xf, edge.m_vertex1), b = b2Mul(xf, edge.m_vertex2);
        // Used only when the point lies on the edge; otherwise the normal faces whichever side the
        // point is on.
        const b2Vec2 side = b2Cross(b - a, 1.0f);
        FromNearest(point, NearestOnSegment(a, b, point), side.Length() > 0 ? (1 / side.Length()) * side : up,
                    edge.m_radius, distance, normal);
        return;
    }
    case b2Shape::e_polygon: {
        const auto* polygon = static_cast<const b2PolygonShape*>(shape);
        // Vertices and normals are stored in the body's frame, so the point is brought there once.
        const b2Vec2 local = b2MulT(xf, point);
        int32_t deepest = 0;
        float separation = -b2_maxFloat;
        for (int32_t i = 0; i < polygon->m_count; ++i) {
            const float s = b2Dot(polygon->m_normals[i], local - polygon->m_vertices[i]);
            // The largest plane distance marks the nearest face from inside: in a box of half size
            // 1, (0.5, 0) gives -0.5 for the right face and less for the others.
            if (s > separation) separation = s, deepest = i;
        }
        if (separation <= 0) { // inside: out through the nearest face
            distance = separation - polygon->m_radius;
            normal = b2Mul(xf.q, polygon->m_normals[deepest]);
            return;
        }
        // Outside, plane distance falls short at corners: (2, 2) is 1 from two planes of that box
        // but 1.41 from its corner, so each edge is searched.
        b2Vec2 nearest = polygon->m_vertices[0];
        float best = b2_maxFloat;
        for (int32_t i = 0; i < polygon->m_count; ++i) {
            const b2Vec2 q = NearestOnSegment(polygon->m_vertices[i],
                                              polygon->m_vertices[(i + 1) % polygon->m_count], local);
            const float squared = b2DistanceSquared(q, local);
            if (squared < best) best = squared, nearest = q;
        }
        FromNearest(point, b2Mul(xf, nearest), b2Mul(xf.q, polygon->m_normals[deepest]), polygon->m_radius,
                    distance, normal);
        return;
    }
    default:
        distance = b2_maxFloat;
        normal = up;
    }
}
