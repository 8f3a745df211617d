/*
 * Wraps one Box2D body for the rest of the engine, from attaching it to its world to destroying it
 * with its joints and fixtures. Many setters check their numbers first and hand bad ones to
 * Physics_Refuse, leaving the body as it was. Fixtures are reached by ids that the object gives
 * out, and an unknown id reads as 0 or changes nothing. Values are in Box2D's metres and radians,
 * apart from the setters that take degrees and the debug drawing, which scales by k. Apart from a
 * few places that test for it, the methods need a live body.
 */
#include "Physics/PhysicsObject_Class.h"

#include "Graphics/Graphics_Draw.h"
#include "Physics/PhysicsJoint.h"
#include "Physics/PhysicsWorld_Class.h"
#include "Physics/Physics_Box2D.h"

// The body must exist already, as its position is read here. The previous position starts equal to
// the present one, so a new object shows no movement.
CPhysicsObject::CPhysicsObject(CPhysicsWorld* world, b2Body* body, int32_t categorySlot, float offsetX,
                               float offsetY)
    : world(world), body(body), offsetX(offsetX), offsetY(offsetY), previousX(body->GetPosition().x),
      previousY(body->GetPosition().y), categorySlot(categorySlot) {
    world->Attach(this);
}

CPhysicsObject::~CPhysicsObject() {
    // An object whose world or body pointer is null skips the whole teardown.
    if (world && body) {
        // Comes before DestroyBody, which would destroy the joints itself and leave their records
        // in the joint table. The contacts likewise have to let go of the fixtures while these
        // still exist.
        PhysicsJoint_DeleteBodyJoints(world, body);
        for (b2Fixture* fixture = body->GetFixtureList(); fixture; fixture = fixture->GetNext())
            world->contacts.RemoveFixture(fixture);
        world->world->DestroyBody(body);
        world->Detach(this);
    }
    fixtures.clear();
}

CInstance* CPhysicsObject::Instance() const {
    return body ? Physics_BodyInstance(body) : nullptr;
}

void CPhysicsObject::SetPosition(float x, float y) {
    if (!Physics_Finite({x, y})) return void(Physics_Refuse("position.IsValid()"));
    // SetTransform sets position and angle together, so the present angle is passed back. It does
    // not wake the body, hence the call after it.
    body->SetTransform(b2Vec2(x, y), body->GetAngle());
    Physics_Wake(body);
}

void CPhysicsObject::SetRotation(float degrees) {
    const float angle = Physics_DegreesToRadians(degrees);
    // Checked after the conversion, so the number tested is the one that Box2D receives.
    if (!Physics_Finite({angle})) return void(Physics_Refuse("b2IsValid(angle)"));
    body->SetTransform(body->GetPosition(), angle);
    Physics_Wake(body);
}

void CPhysicsObject::SetLinearVelocity(float vx, float vy) {
    if (!Physics_Finite({vx, vy})) return void(Physics_Refuse("linearVelocity.IsValid()"));
    const float squared = vx * vx + vy * vy;
    // Box2D ignores a velocity on a static body, so a non-zero one turns the body kinematic, and
    // it stays so when the velocity later returns to 0. The square decides: a speed as small as
    // 1e-30 squares to 0 in a float and leaves the body static.
    if (body->GetType() == b2_staticBody && squared != 0) body->SetType(b2_kinematicBody);
    if (body->GetType() != b2_staticBody) {
        if (squared > 0) Physics_Wake(body);
        body->SetLinearVelocity(b2Vec2(vx, vy));
    }
    Physics_Wake(body);
}

void CPhysicsObject::SetAngularVelocity(float degrees) {
    const float w = Physics_DegreesToRadians(degrees);
    if (!Physics_Finite({w})) return void(Physics_Refuse("b2IsValid(angularVelocity)"));
    // Here a static body stays static and the spin is dropped, unlike in SetLinearVelocity.
    if (body->GetType() != b2_staticBody) {
        if (w * w > 0) Physics_Wake(body);
        body->SetAngularVelocity(w);
    }
    Physics_Wake(body);
}

void CPhysicsObject::ApplyForce(float px, float py, float fx, float fy) {
    if (!Physics_Finite({px, py, fx, fy})) return void(Physics_Refuse("force.IsValid()"));
    // Point and force are in world coordinates, and the last argument wakes a sleeping body.
    body->ApplyForce(b2Vec2(fx, fy), b2Vec2(px, py), true);
}

void CPhysicsObject::ApplyImpulse(float px, float py, float ix, float iy) {
    if (!Physics_Finite({px, py, ix, iy})) return void(Physics_Refuse("impulse.IsValid()"));
    body->ApplyLinearImpulse(b2Vec2(ix, iy), b2Vec2(px, py), true);
}

void CPhysicsObject::ApplyLocalForce(float lx, float ly, float fx, float fy) {
    // The point is rotated and moved with the body, the force only rotated. For a body at (10, 5)
    // turned by 90 degrees, the local point (1, 0) becomes (10, 6) and the force (2, 0) becomes
    // (0, 2). ApplyForce then checks the results.
    ApplyForce(body->GetWorldPoint(b2Vec2(lx, ly)).x, body->GetWorldPoint(b2Vec2(lx, ly)).y,
               body->GetWorldVector(b2Vec2(fx, fy)).x, body->GetWorldVector(b2Vec2(fx, fy)).y);
}

void CPhysicsObject::ApplyLocalImpulse(float lx, float ly, float ix, float iy) {
    const b2Vec2 point = body->GetWorldPoint(b2Vec2(lx, ly));
    const b2Vec2 impulse = body->GetWorldVector(b2Vec2(ix, iy));
    ApplyImpulse(point.x, point.y, impulse.x, impulse.y);
}

void CPhysicsObject::ApplyTorque(float torque) {
    if (!Physics_Finite({torque})) return void(Physics_Refuse("b2IsValid(torque)"));
    body->ApplyTorque(torque, true);
}

void CPhysicsObject::ApplyAngularImpulse(float impulse) {
    if (!Physics_Finite({impulse})) return void(Physics_Refuse("b2IsValid(impulse)"));
    body->ApplyAngularImpulse(impulse, true);
}

bool CPhysicsObject::SetMassData(float mass, float centreX, float centreY, float inertia) {
    if (!Physics_Finite({mass, centreX, centreY, inertia})) return Physics_Refuse("b2IsValid(massData)");
    // Box2D takes a mass of 0 or less as 1 and moves the inertia to the centre: what is left must stay
    // positive.
    const float effectiveMass = mass > 0 ? mass : 1.0f;
    const b2Vec2 centre(centreX, centreY);
    // The inertia is given about the body's origin. Mass 2 with its centre at (3, 0) takes up 2 *
    // 9 = 18 of it, so an inertia of 10 is refused while 20 leaves 2. The negated comparison also
    // refuses a NaN from overflow.
    if (body->GetType() == b2_dynamicBody && inertia > 0 && !body->IsFixedRotation() &&
        !(inertia - effectiveMass * b2Dot(centre, centre) > 0))
        return Physics_Refuse("m_I > 0.0f");
    b2MassData data;
    data.mass = mass;
    data.center = centre;
    data.I = inertia;
    body->SetMassData(&data);
    return true;
}

int32_t CPhysicsObject::AddFixture(b2Fixture* fixture) {
    // The id is used up even when the fixture is not on this body; such an id gets no entry, and
    // later lookups treat it as unknown.
    const int32_t id = nextFixtureId++;
    for (b2Fixture* own = body->GetFixtureList(); own; own = own->GetNext())
        if (own == fixture) fixtures[id] = fixture;
    return id;
}

bool CPhysicsObject::RemoveFixture(int32_t id) {
    auto found = fixtures.find(id);
    if (found == fixtures.end()) return false;
    // The contacts must drop the fixture before DestroyFixture frees it, and the map entry goes
    // last because both calls read the pointer from it.
    world->contacts.RemoveFixture(found->second);
    body->DestroyFixture(found->second);
    fixtures.erase(found);
    return true;
}

namespace {

// Null for an unknown id; the getters below turn that into 0 and the setters into no change.
b2Fixture* FixtureOf(const std::map<int32_t, b2Fixture*>& fixtures, int32_t id) {
    auto found = fixtures.find(id);
    return found == fixtures.end() ? nullptr : found->second;
}

} // namespace

float CPhysicsObject::GetDensity(int32_t id) const {
    const b2Fixture* fixture = FixtureOf(fixtures, id);
    return fixture ? fixture->GetDensity() : 0;
}

float CPhysicsObject::GetFriction(int32_t id) const {
    const b2Fixture* fixture = FixtureOf(fixtures, id);
    return fixture ? fixture->GetFriction() : 0;
}

float CPhysicsObject::GetRestitution(int32_t id) const {
    const b2Fixture* fixture = FixtureOf(fixtures, id);
    return fixture ? fixture->GetRestitution() : 0;
}

void CPhysicsObject::SetDensity(int32_t id, float value) {
    b2Fixture* fixture = FixtureOf(fixtures, id);
    if (!fixture) return;
    if (!Physics_Finite({value}) || value < 0)
        return void(Physics_Refuse("b2IsValid(density) && density >= 0.0f"));
    fixture->SetDensity(value);
    // Box2D does not update the mass when a density changes. The reset works it out from all
    // fixtures and so replaces values given through SetMassData.
    body->ResetMassData();
}

void CPhysicsObject::SetFriction(int32_t id, float value) {
    // Contacts that already exist keep their old friction; new ones use this value.
    if (b2Fixture* fixture = FixtureOf(fixtures, id)) fixture->SetFriction(value);
}

void CPhysicsObject::SetRestitution(int32_t id, float value) {
    if (b2Fixture* fixture = FixtureOf(fixtures, id)) fixture->SetRestitution(value);
}

float CPhysicsObject::X() const {
    return body->GetPosition().x;
}
float CPhysicsObject::Y() const {
    return body->GetPosition().y;
}
float CPhysicsObject::Angle() const {
    // In radians, although SetRotation takes degrees.
    return body->GetAngle();
}
float CPhysicsObject::VelocityX() const {
    return body->GetLinearVelocity().x;
}
float CPhysicsObject::VelocityY() const {
    return body->GetLinearVelocity().y;
}
float CPhysicsObject::AngularVelocity() const {
    return body->GetAngularVelocity();
}
float CPhysicsObject::Mass() const {
    return body->GetMass();
}
// Box2D answers the inertia about the origin; the rotational inertia is about the centre of mass.
float CPhysicsObject::RotationalInertia() const {
    const b2Vec2 centre = body->GetLocalCenter();
    // Undoes the shift described in SetMassData: an inertia of 20 with mass 2 and the centre 3 m
    // from the origin gives 20 - 18 = 2.
    return body->GetInertia() - body->GetMass() * b2Dot(centre, centre);
}
float CPhysicsObject::LocalCentreX() const {
    return body->GetLocalCenter().x;
}
float CPhysicsObject::LocalCentreY() const {
    return body->GetLocalCenter().y;
}
float CPhysicsObject::WorldCentreX() const {
    return body->GetWorldCenter().x;
}
float CPhysicsObject::WorldCentreY() const {
    return body->GetWorldCenter().y;
}
float CPhysicsObject::LinearDamping() const {
    return body->GetLinearDamping();
}
float CPhysicsObject::AngularDamping() const {
    return body->GetAngularDamping();
}
void CPhysicsObject::SetLinearDamping(float value) {
    if (!Physics_Finite({value}) || value < 0) return void(Physics_Refuse("linearDamping >= 0.0f"));
    body->SetLinearDamping(value);
}
void CPhysicsObject::SetAngularDamping(float value) {
    if (!Physics_Finite({value}) || value < 0) return void(Physics_Refuse("angularDamping >= 0.0f"));
    body->SetAngularDamping(value);
}
bool CPhysicsObject::IsBullet() const {
    return body->IsBullet();
}
bool CPhysicsObject::IsFixedRotation() const {
    return body->IsFixedRotation();
}
bool CPhysicsObject::IsActive() const {
    return body->IsEnabled();
}
bool CPhysicsObject::IsAwake() const {
    return body->IsAwake();
}
void CPhysicsObject::SetBullet(bool on) {
    body->SetBullet(on);
}
void CPhysicsObject::SetFixedRotation(bool on) {
    // Box2D works out the mass again from the fixtures here, so call SetMassData after this and
    // not before.
    body->SetFixedRotation(on);
}
void CPhysicsObject::SetActive(bool on) {
    body->SetEnabled(on);
}
PhysicsBodyType CPhysicsObject::Type() const {
    // The plain casts here and in SetType rely on PhysicsBodyType using the same numbers as
    // b2BodyType.
    return static_cast<PhysicsBodyType>(body->GetType());
}
void CPhysicsObject::SetType(PhysicsBodyType type) {
    body->SetType(static_cast<b2BodyType>(type));
}

void CPhysicsObject::DrawDebug(float k) const {
    if (!body) return;
    const b2Vec2 position = body->GetPosition();
    const float a = body->GetAngle();
    const float c = std::cos(a), s = std::sin(a);
    for (const b2Fixture* fixture = body->GetFixtureList(); fixture; fixture = fixture->GetNext()) {
        const b2Shape* shape = fixture->GetShape();
        if (shape->GetType() == b2Shape::e_circle) {
            const float r = shape->m_radius;
            Draw_Ellipse((position.x - r) * k, (position.y - r) * k, (position.x + r) * k,
                         (position.y + r) * k, 1);
        } else if (shape->GetType() == b2Shape::e_polygon) {
            const auto* polygon = static_cast<const b2PolygonShape*>(shape);
            const int32_t count = polygon->m_count;
            for (int32_t i = 0; i < count; ++i) {
                const b2Vec2& v = polygon->m_vertices[i];
                // The remainder closes the outline: with 4 vertices, the last edge runs from
                // vertex 3 back to vertex 0.
                const b2Vec2& w = polygon->m_vertices[(i + 1) % count];
                // Vertices are in the body's frame, so each is rotated, moved and then scaled. At
                // 90 degrees the vertex (1, 0) lands 1 m from the body's position along y.
                Draw_Line((v.x * c - v.y * s + position.x) * k, (v.y * c + v.x * s + position.y) * k,
                          (w.x * c - w.y * s + position.x) * k, (w.y * c + w.x * s + position.y) * k);
            }
        }
    }
    PhysicsJoint_DrawBodyJoints(body, k);
}
