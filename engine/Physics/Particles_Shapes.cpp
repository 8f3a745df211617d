#include "Physics/Particles_Shapes.h"

#include <algorithm>
#include <cmath>

void Particles_MakePolygon(const ParticleVec* points, int32_t count, b2PolygonShape& polygon) {
    b2Vec2 vertices[b2_maxPolygonVertices];
    const int32_t n = std::clamp(count, 0, int32_t(b2_maxPolygonVertices));
    for (int32_t i = 0; i < n; ++i)
        vertices[i] = b2Vec2(points[i].x, points[i].y);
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
        circle_.m_p.SetZero();
        circle_.m_radius = shape.radius;
        shape_ = &circle_;
    } else if (shape.kind == ParticleShape::Polygon) {
        Particles_MakePolygon(shape.vertices, shape.count, polygon_);
        shape_ = &polygon_;
    }
}

bool ParticleShapeTest::Contains(ParticleVec point) const {
    return shape_ && shape_->TestPoint(transform_, b2Vec2(point.x, point.y));
}

bool ParticleShapeTest::Lattice(float stride, double limit, ParticleLattice& lattice) const {
    lattice = ParticleLattice{};
    if (!shape_) return true;
    if (!(stride > 0) || !std::isfinite(stride)) return false;
    b2AABB box;
    b2Transform identity;
    identity.SetIdentity();
    shape_->ComputeAABB(&box, identity, 0);
    const double firstColumn = std::floor(double(box.lowerBound.x) / stride);
    const double endColumn = std::ceil(double(box.upperBound.x) / stride);
    const double firstRow = std::floor(double(box.lowerBound.y) / stride);
    const double endRow = std::ceil(double(box.upperBound.y) / stride);
    const double columns = endColumn - firstColumn, rows = endRow - firstRow;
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
