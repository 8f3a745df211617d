/*
 * Publishes the phy_ variables through a table of names, getters and setters that is handed to the
 * built-in variable registry. Most entries are built from two templates, Read and Write, which
 * first check that the needed body and world exist and then call a small function that converts
 * one property. Positions and velocities are kept in the world's units, so a read divides by the
 * world's scale and a write multiplies by it. The contact variables bypass the templates and ask
 * the current room's world about the instance directly.
 */
#include "Variable/Variable_Physics.h"

#include "Value/RuntimeError.h"
#include "Value/ScriptValue.h"
#include "Object/Instance.h"
#include "Object/Object_Main.h"
#include "Physics/PhysicsObject_Class.h"
#include "Physics/PhysicsWorld_Class.h"
#include "Room/CRoom.h"
#include "Variable/Variable_BuiltIn.h"
#include "Variable/Variable_Convert.h"

#include <cmath>

namespace {

// What a variable needs before it can be read or written.
enum Needs { NEEDS_BODY = 1, NEEDS_WORLD = 2, NEEDS_BOTH = NEEDS_BODY | NEEDS_WORLD };

// Pi rounded to single precision and then widened, so it lies slightly above the true value; a
// more exact constant would change the last digits of the angles that scripts read.
constexpr double Pi = 3.1415927410125732;

// Null both when there is no current room and when the room has no physics world, so callers test
// one pointer for both cases.
CPhysicsWorld* CurrentWorld() {
    return Run_Room ? Run_Room->physics : nullptr;
}

// Speeds per step: velocities divided by the rate the world steps at.
double StepRate() {
    // The speed functions divide by this, but they are reached only after a world, and therefore a
    // room, has been found, so the 0 for a missing room does not get into their division.
    return Run_Room ? Physics_FrameSpeed(*Run_Room) : 0;
}

// The arithmetic runs in double and the result is rounded to single precision at the end.
float Degrees(float radians) {
    return static_cast<float>(double(radians) * 180.0 / Pi);
}

// A need that is not asked for counts as met: with NEEDS_BODY alone the world is not looked at, so
// a body property can be read even when CurrentWorld gives null.
bool Has(CInstance* self, Needs needs) {
    return (!(needs & NEEDS_BODY) || self->physicsBody) && (!(needs & NEEDS_WORLD) || CurrentWorld());
}

// A missing world is reported before a missing body; either refuses the write.
bool MayWrite(CInstance* self, Needs needs) {
    if ((needs & NEEDS_WORLD) && !CurrentWorld()) {
        RuntimeError("Can not set any physics properties as physics has not been in this room.");
        return false;
    }
    // Tested whatever the needs say, because Write dereferences the body for each of its
    // variables.
    if (!self->physicsBody) {
        RuntimeError("Can not set the physics property for object \"%s\", as physics have not been "
                     "enabled for this object.",
                     Object_Name(self->objectIndex));
        return false;
    }
    return true;
}

// A read gives undefined, with no message, when what it needs is missing.
template <Needs ReadNeeds, double (*Value)(const CPhysicsObject&, const CPhysicsWorld*)>
bool Read(CInstance* self, int32_t, ScriptValue* result) {
    // This must come before the call below, which dereferences the body. The world passed there
    // can still be null when only NEEDS_BODY was asked for.
    if (!Has(self, ReadNeeds)) {
        ValueSetUndefined(result);
        return true;
    }
    ValueSetReal(result, Value(*self->physicsBody, CurrentWorld()));
    return true;
}

template <Needs WriteNeeds, void (*Change)(CPhysicsObject&, const CPhysicsWorld*, double)>
bool Write(CInstance* self, int32_t, ScriptValue* value) {
    // A refused write returns before the script value is converted, so the body stays untouched.
    if (!MayWrite(self, WriteNeeds)) return false;
    Change(*self->physicsBody, CurrentWorld(), VarReal(value));
    return true;
}

using Body = const CPhysicsObject&;
using World = const CPhysicsWorld*;

double Rotation(Body b, World) {
    return Degrees(b.Angle());
}
// With a scale of 0.1, a body at 12 in world units reads as 120, and writing 120 through
// SetPositionX stores 12 again.
double PositionX(Body b, World w) {
    return b.X() / w->scale;
}
double PositionY(Body b, World w) {
    return b.Y() / w->scale;
}
double AngularVelocity(Body b, World) {
    return Degrees(b.AngularVelocity());
}
double VelocityX(Body b, World w) {
    return b.VelocityX() / w->scale;
}
double VelocityY(Body b, World w) {
    return b.VelocityY() / w->scale;
}
// Velocity in room units, then spread over the steps: a velocity of 30 with a scale of 0.1 and a
// step rate of 60 gives 30 / 0.1 / 60 = 5 per step.
double SpeedX(Body b, World w) {
    return b.VelocityX() / w->scale / StepRate();
}
double SpeedY(Body b, World w) {
    return b.VelocityY() / w->scale / StepRate();
}
double AngularDamping(Body b, World) {
    return b.AngularDamping();
}
double LinearDamping(Body b, World) {
    return b.LinearDamping();
}
double Bullet(Body b, World) {
    return b.IsBullet() ? 1 : 0;
}
double FixedRotation(Body b, World) {
    return b.IsFixedRotation() ? 1 : 0;
}
double Active(Body b, World) {
    return b.IsActive() ? 1 : 0;
}
double Mass(Body b, World) {
    return b.Mass();
}
// About the body origin: the rotational inertia moved there from the centre of mass.
double Inertia(Body b, World) {
    // The parallel axis theorem: mass times the squared distance between origin and centre is
    // added. With an inertia of 2, a mass of 3 and the centre at (1, 2), the result is 2 + 3 * 5 =
    // 17. The value stays in the world's units.
    const float cx = b.LocalCentreX(), cy = b.LocalCentreY();
    return b.RotationalInertia() + b.Mass() * (cx * cx + cy * cy);
}
double CentreX(Body b, World w) {
    return b.WorldCentreX() / w->scale;
}
double CentreY(Body b, World w) {
    return b.WorldCentreY() / w->scale;
}
// The length of the per-step speed, not of the velocity: components of 3 and 4 give 5.
double Speed(Body b, World w) {
    return std::hypot(SpeedX(b, w), SpeedY(b, w));
}
// A body that is neither dynamic nor kinematic reads 0 from both this and Kinematic.
double Dynamic(Body b, World) {
    return b.Type() == PHYSICS_DYNAMIC ? 1 : 0;
}
double Kinematic(Body b, World) {
    return b.Type() == PHYSICS_KINEMATIC ? 1 : 0;
}
double Sleeping(Body b, World) {
    return b.IsAwake() ? 0 : 1;
}
// The stored previous position is in the world's units too, so it is scaled like the current one.
double PreviousX(Body b, World w) {
    return b.previousX / w->scale;
}
double PreviousY(Body b, World w) {
    return b.previousY / w->scale;
}

using Target = CPhysicsObject&;

void SetRotation(Target b, World, double v) {
    b.SetRotation(static_cast<float>(v));
}
// The body takes both coordinates at once, so the other one is read back and passed on unchanged.
// It is already in the world's units and must not be scaled again; the velocity setters follow the
// same pattern.
void SetPositionX(Target b, World w, double v) {
    b.SetPosition(static_cast<float>(v * w->scale), b.Y());
}
void SetPositionY(Target b, World w, double v) {
    b.SetPosition(b.X(), static_cast<float>(v * w->scale));
}
void SetAngularVelocity(Target b, World, double v) {
    b.SetAngularVelocity(static_cast<float>(v));
}
void SetVelocityX(Target b, World w, double v) {
    b.SetLinearVelocity(static_cast<float>(v * w->scale), b.VelocityY());
}
void SetVelocityY(Target b, World w, double v) {
    b.SetLinearVelocity(b.VelocityX(), static_cast<float>(v * w->scale));
}
// The inverse of SpeedX: 5 per step with a scale of 0.1 and a step rate of 60 stores a velocity of
// 5 * 0.1 * 60 = 30.
void SetSpeedX(Target b, World w, double v) {
    b.SetLinearVelocity(static_cast<float>(v * w->scale * StepRate()), b.VelocityY());
}
void SetSpeedY(Target b, World w, double v) {
    b.SetLinearVelocity(b.VelocityX(), static_cast<float>(v * w->scale * StepRate()));
}
void SetAngularDamping(Target b, World, double v) {
    b.SetAngularDamping(static_cast<float>(v));
}
void SetLinearDamping(Target b, World, double v) {
    b.SetLinearDamping(static_cast<float>(v));
}
// The flag setters here turn on strictly above one half, so 0.5 itself turns the flag off.
void SetBullet(Target b, World, double v) {
    b.SetBullet(v > 0.5);
}
void SetFixedRotation(Target b, World, double v) {
    b.SetFixedRotation(v > 0.5);
}
void SetActive(Target b, World, double v) {
    b.SetActive(v > 0.5);
}

// An access without an index means the first contact point. Other indexes pass through as they
// are, and the world's lookup tells whether such a point was found.
int32_t Element(int32_t arrayIndex) {
    return arrayIndex == ARRAY_INDEX_NONE ? 0 : arrayIndex;
}

// The count is looked up by instance, so only a world is required and the instance's own body is
// not tested.
bool CollisionPoints(CInstance* self, int32_t, ScriptValue* result) {
    const CPhysicsWorld* world = CurrentWorld();
    if (!world) {
        ValueSetUndefined(result);
        return true;
    }
    ValueSetReal(result, world->GetCollisionPointCount(self));
    return true;
}

// The x or y of a contact point or of its normal; a point the collision lacks leaves the result as given.
template <bool Normal, bool WantY>
bool CollisionElement(CInstance* self, int32_t arrayIndex, ScriptValue* result) {
    const CPhysicsWorld* world = CurrentWorld();
    if (!world) {
        ValueSetUndefined(result);
        return true;
    }
    float x = 0, y = 0;
    // Both lookups fill x and y together; the template flags choose the lookup and then the
    // coordinate, which gives four variables from one function.
    const bool found = Normal ? world->GetCollisionNormal(self, Element(arrayIndex), x, y)
                              : world->GetCollisionPoint(self, Element(arrayIndex), x, y);
    if (found) ValueSetReal(result, WantY ? y : x);
    return true;
}

// A null setter makes the variable read-only.
struct PhysicsVariable {
    const char* name;
    BuiltinVariableGetter getter;
    BuiltinVariableSetter setter;
};

// The needs of an entry must cover what its function dereferences: one that uses w->scale takes
// NEEDS_BOTH, since NEEDS_BODY lets a null world through. The entries are registered in the order
// listed.
const PhysicsVariable PhysicsVariables[] = {
    {"phy_rotation", Read<NEEDS_BODY, Rotation>, Write<NEEDS_BODY, SetRotation>},
    {"phy_position_x", Read<NEEDS_BOTH, PositionX>, Write<NEEDS_BOTH, SetPositionX>},
    {"phy_position_y", Read<NEEDS_BOTH, PositionY>, Write<NEEDS_BOTH, SetPositionY>},
    {"phy_angular_velocity", Read<NEEDS_BODY, AngularVelocity>, Write<NEEDS_BODY, SetAngularVelocity>},
    {"phy_linear_velocity_x", Read<NEEDS_BOTH, VelocityX>, Write<NEEDS_BOTH, SetVelocityX>},
    {"phy_linear_velocity_y", Read<NEEDS_BOTH, VelocityY>, Write<NEEDS_BOTH, SetVelocityY>},
    {"phy_speed_x", Read<NEEDS_BOTH, SpeedX>, Write<NEEDS_BOTH, SetSpeedX>},
    {"phy_speed_y", Read<NEEDS_BOTH, SpeedY>, Write<NEEDS_BOTH, SetSpeedY>},
    {"phy_angular_damping", Read<NEEDS_BODY, AngularDamping>, Write<NEEDS_BODY, SetAngularDamping>},
    {"phy_linear_damping", Read<NEEDS_BODY, LinearDamping>, Write<NEEDS_BODY, SetLinearDamping>},
    {"phy_bullet", Read<NEEDS_BODY, Bullet>, Write<NEEDS_BODY, SetBullet>},
    {"phy_fixed_rotation", Read<NEEDS_BODY, FixedRotation>, Write<NEEDS_BODY, SetFixedRotation>},
    {"phy_active", Read<NEEDS_BODY, Active>, Write<NEEDS_BODY, SetActive>},
    {"phy_mass", Read<NEEDS_BODY, Mass>, nullptr},
    {"phy_inertia", Read<NEEDS_BODY, Inertia>, nullptr},
    {"phy_com_x", Read<NEEDS_BOTH, CentreX>, nullptr},
    {"phy_com_y", Read<NEEDS_BOTH, CentreY>, nullptr},
    {"phy_speed", Read<NEEDS_BOTH, Speed>, nullptr},
    {"phy_dynamic", Read<NEEDS_BODY, Dynamic>, nullptr},
    {"phy_kinematic", Read<NEEDS_BODY, Kinematic>, nullptr},
    {"phy_sleeping", Read<NEEDS_BODY, Sleeping>, nullptr},
    {"phy_position_xprevious", Read<NEEDS_BOTH, PreviousX>, nullptr},
    {"phy_position_yprevious", Read<NEEDS_BOTH, PreviousY>, nullptr},
    {"phy_collision_points", CollisionPoints, nullptr},
    {"phy_collision_x", CollisionElement<false, false>, nullptr},
    {"phy_collision_y", CollisionElement<false, true>, nullptr},
    {"phy_col_normal_x", CollisionElement<true, false>, nullptr},
    {"phy_col_normal_y", CollisionElement<true, true>, nullptr},
};

} // namespace

void Variable_RegisterPhysicsVariables() {
    for (const PhysicsVariable& variable : PhysicsVariables)
        Variable_BuiltIn_Add(variable.name, variable.getter, variable.setter);
}
