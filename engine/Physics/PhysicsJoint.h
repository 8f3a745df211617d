#pragma once
// The joint table: every joint a script made, by id (from 1, never reused in a run), with the values
// Box2D keeps in another form (the spring frequency and damping ratio of soft joints).

#include <cstdint>

class b2Body;
class b2Joint;
class CPhysicsWorld;

// The joint kinds as scripts know them.
enum PhysicsJointKind : int32_t {
    PHYSICS_JOINT_REVOLUTE = 1,
    PHYSICS_JOINT_PRISMATIC = 2,
    PHYSICS_JOINT_DISTANCE = 3,
    PHYSICS_JOINT_PULLEY = 4,
    PHYSICS_JOINT_GEAR = 6,
    PHYSICS_JOINT_WHEEL = 7,
    PHYSICS_JOINT_WELD = 8,
    PHYSICS_JOINT_FRICTION = 9,
    PHYSICS_JOINT_ROPE = 10,
};

struct CPhysicsJoint {
    CPhysicsWorld* world;
    b2Joint* joint;
    int32_t id;
    PhysicsJointKind kind;
    float frequency = 0;
    float dampingRatio = 0;
};

// Enters a joint made in the world under the next id.
CPhysicsJoint* PhysicsJoint_Register(CPhysicsWorld* world, b2Joint* joint, PhysicsJointKind kind);
CPhysicsJoint* PhysicsJoint_Find(int32_t id);
CPhysicsJoint* PhysicsJoint_FindByJoint(const b2Joint* joint);
// Gear joints over a revolute or prismatic joint go first; false for an unknown id.
bool PhysicsJoint_Delete(int32_t id);
// Every joint of the body that has a record.
void PhysicsJoint_DeleteBodyJoints(CPhysicsWorld* world, b2Body* body);
void PhysicsJoint_EnableMotor(CPhysicsJoint* joint, bool on);
float PhysicsJoint_GetValue(const CPhysicsJoint* joint, int32_t which);
void PhysicsJoint_SetValue(CPhysicsJoint* joint, int32_t which, float value);
// The joints of one body for its debug view, in room units (k = 1 / scale).
void PhysicsJoint_DrawBodyJoints(b2Body* body, float k);
