#pragma once
// The private adapter over Box2D: the only header that includes Box2D, included only by the sources of
// this folder. Box2D stops the process on a failed precondition, so every value that reaches it from a
// script passes one of the checks below first; what fails a check is refused and reported the way the
// library's assertion hook reports (a non-fatal script error in debug mode, nothing otherwise).

#include <box2d/box2d.h>

#include <cmath>
#include <cstdint>
#include <initializer_list>

class CInstance;
class CPhysicsWorld;

// The hook's report for a refused request: "<expression> " as a non-fatal script error, only in debug
// mode ("-debug" or the options file's Debug key). Returns false so callers can end with it.
bool Physics_Refuse(const char* expression);

// True when every value is a finite number.
inline bool Physics_Finite(std::initializer_list<float> values) {
    for (float value : values)
        if (!std::isfinite(value)) return false;
    return true;
}

// True when Box2D turns these points into a polygon without an assertion: finite, 3 to 8 of them,
// at least three apart after its welding, a hull of non-zero edges and an area above its epsilon.
bool Physics_PolygonIsSound(const b2Vec2* points, int32_t count);
// True when a chain (open, or closed when loop) of these points passes Box2D's checks: enough points,
// finite, and every neighbouring pair farther apart than the linear slop.
bool Physics_ChainIsSound(const b2Vec2* points, int32_t count, bool loop);

// The 32-bit collision filter of a fixture lives in its user data (Box2D's own filter bits are 16 wide);
// the group index stays in Box2D's filter. The contact filter of every world reads them from there.
struct PhysicsFilterBits {
    uint32_t category;
    uint32_t mask;
};
static_assert(sizeof(uintptr_t) >= 8, "the fixture user data holds both 32-bit filter words");
PhysicsFilterBits Physics_FilterOf(b2Fixture* fixture);
// Sets the 32-bit words and the group, and has Box2D look at the fixture's contacts again.
void Physics_SetFilter(b2Fixture* fixture, uint32_t category, uint32_t mask, int16_t group);
uintptr_t Physics_PackFilter(uint32_t category, uint32_t mask);

class CPhysicsContactFilter : public b2ContactFilter {
  public:
    bool ShouldCollide(b2Fixture* fixtureA, b2Fixture* fixtureB) override;
};

// The instance that owns a body (its user data), or null.
inline CInstance* Physics_BodyInstance(const b2Body* body) {
    return body ? reinterpret_cast<CInstance*>(const_cast<b2Body*>(body)->GetUserData().pointer) : nullptr;
}

// Wakes a body as the library does when asked: awake flag set, sleep time 0.
inline void Physics_Wake(b2Body* body) {
    body->SetAwake(true);
}

// pi as the single-precision value every angle conversion uses.
constexpr double PhysicsPi = 3.1415927410125732;
inline float Physics_DegreesToRadians(float degrees) {
    return static_cast<float>(double(degrees) * PhysicsPi / 180.0);
}
inline float Physics_RadiansToDegrees(float radians) {
    return static_cast<float>(double(radians) * 180.0 / PhysicsPi);
}
