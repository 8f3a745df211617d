#pragma once
// The body of one instance: owned by the instance, created in the world that owns it when the first
// fixture is bound. It numbers the body's fixtures (from 0, per body) and offers the body operations of
// the force, impulse and mass built-ins and of the phy_ variables (metres, radians unless stated).

#include <cstdint>
#include <map>

class b2Body;
class b2Fixture;
class CInstance;
class CPhysicsWorld;

enum PhysicsBodyType { PHYSICS_STATIC = 0, PHYSICS_KINEMATIC = 1, PHYSICS_DYNAMIC = 2 };

class CPhysicsObject {
  public:
    CPhysicsObject(CPhysicsWorld* world, b2Body* body, int32_t categorySlot, float offsetX, float offsetY);
    // Deletes the body's joints (gear joints over them first), takes its fixtures off the contact stack
    // and destroys the body in its own world.
    ~CPhysicsObject();
    CPhysicsObject(const CPhysicsObject&) = delete;
    CPhysicsObject& operator=(const CPhysicsObject&) = delete;

    void SetPosition(float x, float y);
    void SetRotation(float degrees);
    void SetLinearVelocity(float vx, float vy);
    void SetAngularVelocity(float degreesPerSecond);
    void ApplyForce(float px, float py, float fx, float fy);
    void ApplyImpulse(float px, float py, float ix, float iy);
    void ApplyLocalForce(float lx, float ly, float fx, float fy);
    void ApplyLocalImpulse(float lx, float ly, float ix, float iy);
    void ApplyTorque(float torque);
    void ApplyAngularImpulse(float impulse);
    // Refused (false) when an inertia would fall to or below mass * |centre|^2, or a value is not finite.
    bool SetMassData(float mass, float centreX, float centreY, float inertia);

    int32_t AddFixture(b2Fixture* fixture);
    bool RemoveFixture(int32_t id);
    // 0 for an id the body does not have; setters do nothing then.
    float GetDensity(int32_t id) const;
    float GetFriction(int32_t id) const;
    float GetRestitution(int32_t id) const;
    void SetDensity(int32_t id, float value);
    void SetFriction(int32_t id, float value);
    void SetRestitution(int32_t id, float value);
    void DrawDebug(float k) const;

    // What the phy_ variables read and write.
    float X() const;
    float Y() const;
    float Angle() const;
    float VelocityX() const;
    float VelocityY() const;
    float AngularVelocity() const;
    float Mass() const;
    float RotationalInertia() const;
    float LocalCentreX() const;
    float LocalCentreY() const;
    float WorldCentreX() const;
    float WorldCentreY() const;
    float LinearDamping() const;
    float AngularDamping() const;
    void SetLinearDamping(float value);
    void SetAngularDamping(float value);
    bool IsBullet() const;
    bool IsFixedRotation() const;
    bool IsActive() const;
    bool IsAwake() const;
    void SetBullet(bool on);
    void SetFixedRotation(bool on);
    void SetActive(bool on);
    PhysicsBodyType Type() const;
    void SetType(PhysicsBodyType type);
    CInstance* Instance() const;

    CPhysicsWorld* world;
    b2Body* body;
    float offsetX, offsetY;
    float previousX, previousY;
    int32_t categorySlot;
    int32_t nextFixtureId = 0;
    std::map<int32_t, b2Fixture*> fixtures;
};
