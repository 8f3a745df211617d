/*
 * Checks polygon and chain points before Box2D gets them, and decides which fixtures collide by
 * 32-bit filter words in place of Box2D's 16-bit ones. A polygon passes through count, finiteness,
 * welding, hull, edge length and area in that order, and the early steps bound the arrays and
 * inputs of the later ones. Category and mask travel packed in the fixture's user data, written by
 * Physics_SetFilter and read back by the contact filter, so that field must hold nothing else.
 */
#include "Physics/Physics_Box2D.h"

#include "Base/CommandLine.h"
#include "Base/ErrorReport.h"

#include <string>

bool Physics_Refuse(const char* expression) {
    if (CommandLine.physicsAssertHook) {
        const std::string text = std::string(expression) + " ";
        ReportScriptError(text.c_str(), false);
    }
    return false;
}

namespace {

// Box2D's own welding distance of b2PolygonShape::Set.
constexpr float WeldDistance = 0.5f * b2_linearSlop;

// Each point is compared with the points already kept, so the input order decides which survive.
// With points in a row at 0, 0.6 and 1.2 weld distances the second is dropped, while the third
// stays because it is measured from the first.
int32_t WeldPoints(const b2Vec2* points, int32_t count, b2Vec2* welded) {
    int32_t kept = 0;
    for (int32_t i = 0; i < count; ++i) {
        bool unique = true;
        for (int32_t j = 0; j < kept && unique; ++j)
            unique = b2DistanceSquared(points[i], welded[j]) >= WeldDistance * WeldDistance;
        if (unique) welded[kept++] = points[i];
    }
    return kept;
}

// The gift-wrapping hull of b2PolygonShape::Set, step for step, so its outcome is known before Box2D
// computes it; the number of hull points, written to hull.
int32_t GiftWrap(const b2Vec2* ps, int32_t n, b2Vec2* hull) {
    // The rightmost point, the lowest one on a tie, is sure to be a hull corner, so the walk can
    // start and end there.
    int32_t i0 = 0;
    float x0 = ps[0].x;
    for (int32_t i = 1; i < n; ++i) {
        const float x = ps[i].x;
        if (x > x0 || (x == x0 && ps[i].y < ps[i0].y)) {
            i0 = i;
            x0 = x;
        }
    }
    int32_t indices[b2_maxPolygonVertices];
    int32_t m = 0;
    for (int32_t ih = i0;;) {
        // Rounding could keep the walk from returning to i0; the limit protects indices, and the 0
        // makes Physics_PolygonIsSound refuse the points.
        if (m >= b2_maxPolygonVertices) return 0;
        indices[m] = ih;
        int32_t ie = 0;
        for (int32_t j = 1; j < n; ++j) {
            if (ie == ih) {
                ie = j;
                continue;
            }
            const b2Vec2 r = ps[ie] - ps[indices[m]];
            const b2Vec2 v = ps[j] - ps[indices[m]];
            const float c = b2Cross(r, v);
            // A negative cross product puts j to the right of the candidate edge, so the hull
            // comes out counterclockwise. On a straight line the farther point wins: from (0,0),
            // the point (2,0) beats (1,0), which is left out.
            if (c < 0.0f || (c == 0.0f && v.LengthSquared() > r.LengthSquared())) ie = j;
        }
        ++m;
        ih = ie;
        if (ie == i0) break;
    }
    for (int32_t i = 0; i < m; ++i)
        hull[i] = ps[indices[i]];
    return m;
}

// Twice the margin of the area Box2D demands, so that its own sums, in another order, still pass.
bool AreaIsSound(const b2Vec2* vs, int32_t count) {
    // Signed triangles fanned out from vs[0]; a counterclockwise unit square adds 0.5 twice.
    float area = 0;
    const b2Vec2 s = vs[0];
    for (int32_t i = 0; i < count; ++i) {
        const b2Vec2 e1 = vs[i] - s;
        const b2Vec2 e2 = (i + 1 < count ? vs[i + 1] : vs[0]) - s;
        area += 0.5f * b2Cross(e1, e2);
    }
    return area > 2.0f * b2_epsilon;
}

} // namespace

bool Physics_PolygonIsSound(const b2Vec2* points, int32_t count) {
    // The upper limit also keeps WeldPoints within the fixed arrays below.
    if (count < 3 || count > b2_maxPolygonVertices) return false;
    for (int32_t i = 0; i < count; ++i)
        if (!Physics_Finite({points[i].x, points[i].y})) return false;
    b2Vec2 welded[b2_maxPolygonVertices];
    const int32_t n = WeldPoints(points, count, welded);
    if (n < 3) return false;
    b2Vec2 hull[b2_maxPolygonVertices];
    const int32_t m = GiftWrap(welded, n, hull);
    if (m < 3) return false;
    for (int32_t i = 0; i < m; ++i) {
        const b2Vec2 edge = hull[(i + 1) % m] - hull[i];
        if (edge.LengthSquared() <= b2_epsilon * b2_epsilon) return false;
    }
    return AreaIsSound(hull, m);
}

bool Physics_ChainIsSound(const b2Vec2* points, int32_t count, bool loop) {
    if (count < (loop ? 3 : 2)) return false;
    for (int32_t i = 0; i < count; ++i) {
        if (!Physics_Finite({points[i].x, points[i].y})) return false;
        const b2Vec2& next = points[(i + 1) % count];
        const bool closing = i + 1 == count;
        // An open chain has no segment from last to first, but its last point has been tested for
        // finiteness by now.
        if (closing && !loop) break;
        if (b2DistanceSquared(points[i], next) <= b2_linearSlop * b2_linearSlop) return false;
    }
    return true;
}

uintptr_t Physics_PackFilter(uint32_t category, uint32_t mask) {
    // The mask is widened before the shift, as shifting a 32-bit value by 32 is undefined.
    // Category 1 with mask 3 packs to 0x0000000300000001.
    return (uintptr_t(mask) << 32) | category;
}

PhysicsFilterBits Physics_FilterOf(b2Fixture* fixture) {
    const uintptr_t packed = fixture->GetUserData().pointer;
    return PhysicsFilterBits{static_cast<uint32_t>(packed), static_cast<uint32_t>(packed >> 32)};
}

void Physics_SetFilter(b2Fixture* fixture, uint32_t category, uint32_t mask, int16_t group) {
    const uintptr_t packed = Physics_PackFilter(category, mask);
    b2Filter filter = fixture->GetFilterData();
    // An unchanged filter is left alone: every refilter queues the fixture for a new broad-phase search.
    if (fixture->GetUserData().pointer == packed && filter.groupIndex == group) return;
    // Stored ahead of SetFilterData, so that filtering which follows from that call reads the new
    // words.
    fixture->GetUserData().pointer = packed;
    filter.groupIndex = group;
    // Box2D refilters the fixture's contacts only through this call.
    fixture->SetFilterData(filter);
}

// Box2D's rule with 32-bit words: a shared non-zero group decides, else the masks do.
bool CPhysicsContactFilter::ShouldCollide(b2Fixture* fixtureA, b2Fixture* fixtureB) {
    const int16_t groupA = fixtureA->GetFilterData().groupIndex;
    const int16_t groupB = fixtureB->GetFilterData().groupIndex;
    if (groupA == groupB && groupA != 0) return groupA > 0;
    const PhysicsFilterBits a = Physics_FilterOf(fixtureA);
    const PhysicsFilterBits b = Physics_FilterOf(fixtureB);
    // Both sides must agree: if a's mask accepts b's category but b's mask is 0, the pair does not
    // collide.
    return (a.mask & b.category) != 0 && (b.mask & a.category) != 0;
}
