// Each built-in checks what it needs (room, world, body, fixture, joint) with a fixed non-fatal message,
// reads its arguments, converts room units to metres and degrees to radians where the operation expects
// them, and calls one operation of engine/Physics.
#include "Function/Function_Physics.h"
#include "Support/Support_Angles.h"

#include "Buffer/Buffer_Manager.h"
#include "Value/ScriptValue.h"
#include "Value/ValueConversion.h"
#include "Function/Function_Builtin.h"
#include "Object/Instance.h"
#include "Object/Object_Lists.h"
#include "Physics/PhysicsFixture_Class.h"
#include "Physics/PhysicsJoint.h"
#include "Physics/PhysicsObject_Class.h"
#include "Physics/PhysicsWorld_Class.h"
#include "Room/CRoom.h"
#include "Base/ErrorReport.h"
#include "Sprite/Sprite_Main.h"
#include "Support/Support_Data_Structures.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

namespace {

using Args = ScriptValue*;

// Used where a missing room must be told apart from a missing world: by the creator and by
// NeedRoomAndWorld.
constexpr const char* NoRoomMessage = "No room is available to create a physics world for";
constexpr const char* NoWorldMessage = "The current room does not have a physics world representation";
constexpr const char* NoBodyMessage = "The instance does not have an associated physics representation";
constexpr const char* NoFixtureMessage = "The physics fixture does not exist";
constexpr const char* NoJointMessage = "A joint does not exist";
// Binding and removing a fixture report this in place of the general world message.
constexpr const char* NoBindWorldMessage =
    "Cannot bind a fixture if no physics world exists for the current room";
// Reported when AddPoint refuses a point.
constexpr const char* PolygonMessage =
    "The fixture must be a polygon shape, convex, ordered clockwise and have no more than 8 points";
// Starts with a colon because ResolveJointBodies puts the creator's name in front, as in
// "physics_joint_weld_create: An instance does not have an associated physics representation".
constexpr const char* BodyMessageTail = ": An instance does not have an associated physics representation";

// Returns void, which lets the built-ins write return Report(...) to report and leave in one
// statement.
void Report(const char* message) {
    ReportScriptError(message, false);
}

// Null covers two cases, no current room and a room without a world, and nothing is reported.
// Callers that have their own wording use this and report themselves; the others use NeedWorld.
CPhysicsWorld* CurrentWorld() {
    return Run_Room ? Run_Room->physics : nullptr;
}

// The current world, or null after the world message.
CPhysicsWorld* NeedWorld() {
    // A missing room also ends up here as a missing world, so callers that must name the room test
    // it first.
    CPhysicsWorld* world = CurrentWorld();
    if (!world) Report(NoWorldMessage);
    return world;
}

// The world built-ins name a missing room before a missing world.
CPhysicsWorld* NeedRoomAndWorld() {
    // The early return keeps a missing room from producing a second message from NeedWorld.
    if (!Run_Room) {
        Report(NoRoomMessage);
        return nullptr;
    }
    return NeedWorld();
}

// The fixture's id is argument 0 in every built-in that uses this. The caller gets null after the
// message and must stop there.
CPhysicsFixture* NeedFixture(Args args) {
    CPhysicsFixture* fixture = PhysicsFixture_Find(ArgInt32(args, 0));
    if (!fixture) Report(NoFixtureMessage);
    return fixture;
}

CPhysicsObject* NeedBody(CInstance* self) {
    // A call without an instance is treated like an instance without a body, so both give the same
    // message and null.
    CPhysicsObject* body = self ? self->physicsBody : nullptr;
    if (!body) Report(NoBodyMessage);
    return body;
}

// ---- World ----

VEL_BUILTIN(F_PhysicsWorldCreate) {
    if (!Run_Room) return Report(NoRoomMessage);
    // The scale is metres per room unit. The built-ins below multiply by it: with a scale of 0.1,
    // a length of 32 room units becomes 3.2 metres.
    const float scale = ArgFloat(args, 0);
    // The speed is taken from the current room, not from the script; physics_world_update_speed
    // can replace it afterwards.
    const int32_t speed = Physics_FrameSpeed(*Run_Room);
    // A second call in the same room only changes the scale and speed of the world that is there.
    // Replacing the object would lose the bodies, joints and particles it holds. Lengths that were
    // already converted with the old scale are not converted again here.
    if (CPhysicsWorld* world = Run_Room->physics) {
        world->scale = scale;
        world->updateSpeed = speed;
        return;
    }
    // The room's pointer is what CurrentWorld reads, so from here on the other built-ins find the
    // world.
    Run_Room->physics = new CPhysicsWorld(scale, speed);
}

VEL_BUILTIN(F_PhysicsWorldGravity) {
    CPhysicsWorld* world = NeedRoomAndWorld();
    if (!world) return;
    const float x = ArgFloat(args, 0), y = ArgFloat(args, 1);
    // An infinite or NaN component drops the whole call without a message, and the earlier gravity
    // stays in force. Testing after the conversion to float also catches a value too large for
    // single precision.
    if (!std::isfinite(x) || !std::isfinite(y)) return;
    // Gravity is passed as given and is not multiplied by the scale.
    world->SetGravity(x, y);
}

VEL_BUILTIN(F_PhysicsWorldUpdateSpeed) {
    // Stored as it is, with no range check. It overwrites the speed that physics_world_create took
    // from the room.
    if (CPhysicsWorld* world = NeedRoomAndWorld()) world->updateSpeed = ArgInt32(args, 0);
}

VEL_BUILTIN(F_PhysicsWorldUpdateIterations) {
    // Also stored unchecked, and read by the world when it steps.
    if (CPhysicsWorld* world = NeedRoomAndWorld()) world->iterations = ArgInt32(args, 0);
}

VEL_BUILTIN(F_PhysicsWorldDrawDebug) {
    // The flags are read as unsigned so that the top bit can be used. Without a room this reports
    // the missing world, not the missing room.
    if (CPhysicsWorld* world = NeedWorld()) world->DrawDebug(ArgUInt32(args, 0));
}

VEL_BUILTIN(F_PhysicsPauseEnable) {
    // The world is fetched without a message because this built-in has its own text, which starts
    // with its name.
    CPhysicsWorld* world = CurrentWorld();
    if (!world)
        return Report("physics_pause_enable() The current room does not have a physics world representation");
    // Only the flag changes here; the world and its bodies are left as they are.
    world->paused = ArgBool(args, 0);
}

// ---- Fixture definitions ----

VEL_BUILTIN(F_PhysicsFixtureCreate) {
    // The answer is the definition's id, converted to unsigned before it becomes a real. The
    // script passes it back as argument 0 to the setters, to bind and to delete.
    ValueAssignReal(result, static_cast<uint32_t>(PhysicsFixture_Create()->id));
}

// Makes a setter that runs its statement only when argument 0 names a fixture; otherwise the
// message is the only effect. The statement is pasted into the function body, so it can use
// fixture and args. A comma in it must stand inside parentheses, or the preprocessor takes it as a
// further macro argument.
#define VEL_FIXTURE_SETTER(name, statement)                                                                  \
    VEL_BUILTIN(name) {                                                                                      \
        if (CPhysicsFixture* fixture = NeedFixture(args)) statement;                                         \
    }
// Kinematic takes no flag and can only be switched on, which is why its row has 1 argument where
// the other value setters have 2. The collision group is narrowed to 16 bits, so 40000 is stored
// as -25536. None of these setters needs a world, as they store no lengths, so a definition can be
// prepared before the world exists.
VEL_FIXTURE_SETTER(F_PhysicsFixtureSetKinematic, fixture->kinematic = true)
VEL_FIXTURE_SETTER(F_PhysicsFixtureSetAwake, fixture->awake = ArgBool(args, 1))
VEL_FIXTURE_SETTER(F_PhysicsFixtureSetDensity, fixture->density = ArgFloat(args, 1))
VEL_FIXTURE_SETTER(F_PhysicsFixtureSetRestitution, fixture->restitution = ArgFloat(args, 1))
VEL_FIXTURE_SETTER(F_PhysicsFixtureSetFriction, fixture->friction = ArgFloat(args, 1))
VEL_FIXTURE_SETTER(F_PhysicsFixtureSetCollisionGroup,
                   fixture->group = static_cast<int16_t>(ArgInt32(args, 1)))
VEL_FIXTURE_SETTER(F_PhysicsFixtureSetSensor, fixture->sensor = ArgBool(args, 1))
VEL_FIXTURE_SETTER(F_PhysicsFixtureSetLinearDamping, fixture->linearDamping = ArgFloat(args, 1))
VEL_FIXTURE_SETTER(F_PhysicsFixtureSetAngularDamping, fixture->angularDamping = ArgFloat(args, 1))
VEL_FIXTURE_SETTER(F_PhysicsFixtureSetPolygonShape, fixture->SetPolygonShape())
VEL_FIXTURE_SETTER(F_PhysicsFixtureSetChainShape, fixture->SetChainShape(ArgBool(args, 1)))
#undef VEL_FIXTURE_SETTER

// The shape setters that take room units need the world's scale; the fixture is checked first.
template <typename Shape> void WithFixtureAndScale(Args args, Shape shape) {
    // With both fixture and world missing, only the fixture message appears, because the return
    // comes before the world is asked for.
    CPhysicsFixture* fixture = NeedFixture(args);
    if (!fixture) return;
    // The shape is called at most once and before this function returns, so the lambdas below may
    // capture args by reference.
    if (CPhysicsWorld* world = NeedWorld()) shape(*fixture, world->scale);
}

VEL_BUILTIN(F_PhysicsFixtureSetCircleShape) {
    // The radius is stored in metres, at the scale in force now; a later change of the world's
    // scale does not reach it from here.
    WithFixtureAndScale(args, [&](CPhysicsFixture& f, float s) { f.SetCircleShape(ArgFloat(args, 1) * s); });
}
VEL_BUILTIN(F_PhysicsFixtureSetBoxShape) {
    // Both arguments are lengths, so both are scaled.
    WithFixtureAndScale(args, [&](CPhysicsFixture& f, float s) {
        f.SetBoxShape(ArgFloat(args, 1) * s, ArgFloat(args, 2) * s);
    });
}
VEL_BUILTIN(F_PhysicsFixtureSetEdgeShape) {
    // The four numbers are two points, and every coordinate takes the same scale.
    WithFixtureAndScale(args, [&](CPhysicsFixture& f, float s) {
        f.SetEdgeShape(ArgFloat(args, 1) * s, ArgFloat(args, 2) * s, ArgFloat(args, 3) * s,
                       ArgFloat(args, 4) * s);
    });
}
VEL_BUILTIN(F_PhysicsFixtureAddPoint) {
    WithFixtureAndScale(args, [&](CPhysicsFixture& f, float s) {
        // Points are added one call at a time after the polygon or chain shape has been chosen. A
        // refused point gives the polygon message, and the definition stays available to the
        // script.
        if (!f.AddPoint(ArgFloat(args, 1) * s, ArgFloat(args, 2) * s)) Report(PolygonMessage);
    });
}

// Binds to every active, unmarked instance the target names (other is the caller too); the last answer.
double BindTargets(CInstance* self, Args args, int32_t target, float offsetX, float offsetY) {
    // The fixture is checked before the world, the same order as in the shape setters.
    CPhysicsFixture* fixture = NeedFixture(args);
    if (!fixture) return -1;
    // Fetched without the general message, because binding has its own.
    CPhysicsWorld* world = CurrentWorld();
    if (!world) {
        Report(NoBindWorldMessage);
        return -1;
    }
    // Stays -1 when the target names no instance that qualifies.
    int32_t answer = -1;
    InstanceIterator walk;
    // Passing self in the place of other makes a target of other mean the caller. The loop ends
    // when Current gives null. With three matching instances the fixture is bound three times, and
    // the answer is that of the third.
    for (walk.Begin(target, self, self, false); CInstance* instance = walk.Current(); walk.Next())
        if (!instance->marked && !instance->deactivated)
            answer = world->BindFixture(fixture, instance, offsetX, offsetY);
    return answer;
}

VEL_BUILTIN(F_PhysicsFixtureBind) {
    // The failure value is in place before binding starts; the line below then replaces it with
    // the real answer, which may again be -1.
    ValueAssignReal(result, -1);
    // The plain form is the extended one with both offsets 0.
    ValueAssignReal(result, BindTargets(self, args, ArgInt32(args, 1), 0, 0));
}
VEL_BUILTIN(F_PhysicsFixtureBindExt) {
    ValueAssignReal(result, -1);
    // The offsets are passed on in room units, without the scaling that the shape setters apply.
    ValueAssignReal(result, BindTargets(self, args, ArgInt32(args, 1), ArgFloat(args, 2), ArgFloat(args, 3)));
}
VEL_BUILTIN(F_PhysicsFixtureDelete) {
    // Goes straight to the deletion by id and does not use NeedFixture, so an unknown id gives no
    // message from here.
    PhysicsFixture_Delete(ArgInt32(args, 0));
}

// ---- The calling instance's body ----

// A body operation that also needs the world: body first, then world.
template <typename Action> void WithBodyAndWorld(CInstance* self, Action action) {
    // The order decides the message when both are missing: only the missing body is named.
    CPhysicsObject* body = NeedBody(self);
    if (!body) return;
    if (CPhysicsWorld* world = NeedWorld()) action(*body, world->scale);
}

VEL_BUILTIN(F_PhysicsApplyForce) {
    WithBodyAndWorld(self, [&](CPhysicsObject& b, float s) {
        // The first pair is a position and is scaled to metres; the second pair is the force and
        // is passed as given. With a scale of 0.1, the point (100, 50) becomes (10, 5) and a force
        // of 20 stays 20.
        b.ApplyForce(ArgFloat(args, 0) * s, ArgFloat(args, 1) * s, ArgFloat(args, 2), ArgFloat(args, 3));
    });
}
VEL_BUILTIN(F_PhysicsApplyImpulse) {
    WithBodyAndWorld(self, [&](CPhysicsObject& b, float s) {
        // The same split as for a force: the point is scaled, the impulse is not.
        b.ApplyImpulse(ArgFloat(args, 0) * s, ArgFloat(args, 1) * s, ArgFloat(args, 2), ArgFloat(args, 3));
    });
}
VEL_BUILTIN(F_PhysicsApplyAngularImpulse) {
    // The scale is not used, but going through this helper means that a world is still required.
    WithBodyAndWorld(self, [&](CPhysicsObject& b, float) { b.ApplyAngularImpulse(ArgFloat(args, 0)); });
}
VEL_BUILTIN(F_PhysicsApplyLocalForce) {
    WithBodyAndWorld(self, [&](CPhysicsObject& b, float s) {
        // The arguments are split and scaled as in F_PhysicsApplyForce; only the body's operation
        // differs, and with it how the numbers are understood.
        b.ApplyLocalForce(ArgFloat(args, 0) * s, ArgFloat(args, 1) * s, ArgFloat(args, 2), ArgFloat(args, 3));
    });
}
VEL_BUILTIN(F_PhysicsApplyLocalImpulse) {
    WithBodyAndWorld(self, [&](CPhysicsObject& b, float s) {
        // The point is scaled and the impulse is not, as in the form that is not local.
        b.ApplyLocalImpulse(ArgFloat(args, 0) * s, ArgFloat(args, 1) * s, ArgFloat(args, 2),
                            ArgFloat(args, 3));
    });
}
VEL_BUILTIN(F_PhysicsApplyTorque) {
    // Needs only the body, so unlike the angular impulse it gives no world message.
    if (CPhysicsObject* body = NeedBody(self)) body->ApplyTorque(ArgFloat(args, 0));
}
VEL_BUILTIN(F_PhysicsMassProperties) {
    WithBodyAndWorld(self, [&](CPhysicsObject& b, float s) {
        // Only the middle pair, the centre of mass, is a position and is scaled. The first and
        // last arguments keep the script's numbers.
        b.SetMassData(ArgFloat(args, 0), ArgFloat(args, 1) * s, ArgFloat(args, 2) * s, ArgFloat(args, 3));
    });
}
VEL_BUILTIN(F_PhysicsDrawDebug) {
    CPhysicsWorld* world = NeedWorld();
    // The body works in metres, so drawing needs the inverse of the scale: 0.1 gives 10 room units
    // per metre. The division is done in double and narrowed at the end. An instance without a
    // body draws nothing and gives no message, though a missing world does.
    if (world && self && self->physicsBody)
        self->physicsBody->DrawDebug(static_cast<float>(1.0 / double(world->scale)));
}

VEL_BUILTIN(F_PhysicsTestOverlap) {
    // The answer is 0 for every failed check as well as for no overlap.
    ValueAssignReal(result, 0);
    // NeedBody returns null for a null self, so self can be dereferenced after this line.
    if (!NeedBody(self)) return;
    int32_t target = ArgInt32(args, 3);
    // The keyword for self is replaced by the caller's own id, so the walk below looks the caller
    // up like any other instance.
    if (target == TARGET_SELF) target = self->id;
    CPhysicsWorld* world = NeedWorld();
    if (!world) return;
    // The tested position goes to metres, since the world compares it with bodies that are in
    // metres.
    const float x = ArgFloat(args, 0) * world->scale, y = ArgFloat(args, 1) * world->scale;
    // Degrees to radians, worked out in double with a single-precision pi and then narrowed: 90
    // becomes about 1.5708. The sign is kept.
    const float angle = static_cast<float>(double(ArgFloat(args, 2)) * 3.1415927410125732 / 180.0);
    InstanceIterator walk;
    // Here other is passed as itself, so it keeps its usual meaning, unlike in BindTargets.
    for (walk.Begin(target, self, other, false); CInstance* instance = walk.Current(); walk.Next()) {
        if (instance->marked || instance->deactivated) continue;
        // The first overlap settles the answer, and the remaining instances are not tested.
        if (world->TestOverlap(self, instance, x, y, angle)) return ValueAssignReal(result, 1);
    }
}

VEL_BUILTIN(F_PhysicsRemoveFixture) {
    // Stays -1 when there is no world or when no active target has a body.
    ValueAssignReal(result, -1);
    if (!CurrentWorld()) return Report(NoBindWorldMessage);
    // The target comes first and the id second, the reverse of physics_fixture_bind.
    const int32_t target = ArgInt32(args, 0), id = ArgInt32(args, 1);
    InstanceIterator walk;
    // Every matching instance is tried, and each one with a body overwrites the answer. If the
    // first removes the fixture and the second does not have it, the script gets 0 although one
    // was removed.
    for (walk.Begin(target, self, other, false); CInstance* instance = walk.Current(); walk.Next())
        if (!instance->marked && !instance->deactivated && instance->physicsBody)
            ValueAssignReal(result, instance->physicsBody->RemoveFixture(id) ? 1 : 0);
}

// Makes a getter that answers -1 after the message when the caller has no body. The argument is
// read only when there is a body to ask.
#define VEL_BODY_GETTER(name, method)                                                                        \
    VEL_BUILTIN(name) {                                                                                      \
        CPhysicsObject* body = NeedBody(self);                                                               \
        ValueAssignReal(result, body ? body->method(ArgInt32(args, 0)) : -1);                                \
    }
// Makes a setter that answers 0 in every case, so only the message shows that the body was
// missing.
#define VEL_BODY_SETTER(name, method)                                                                        \
    VEL_BUILTIN(name) {                                                                                      \
        ValueAssignReal(result, 0);                                                                          \
        if (CPhysicsObject* body = NeedBody(self)) body->method(ArgInt32(args, 0), ArgFloat(args, 1));       \
    }
// The three properties share the same shape: the integer argument is handed to the body's method,
// and a setter also passes the new value in single precision. No scale is applied, so no world is
// needed.
VEL_BODY_GETTER(F_PhysicsGetFriction, GetFriction)
VEL_BODY_GETTER(F_PhysicsGetDensity, GetDensity)
VEL_BODY_GETTER(F_PhysicsGetRestitution, GetRestitution)
VEL_BODY_SETTER(F_PhysicsSetFriction, SetFriction)
VEL_BODY_SETTER(F_PhysicsSetDensity, SetDensity)
VEL_BODY_SETTER(F_PhysicsSetRestitution, SetRestitution)
#undef VEL_BODY_GETTER
#undef VEL_BODY_SETTER

// ---- Joints ----

// -1 self, -2 other, an id from 100000, else the first instance of the object (deactivated and marked
// ones too); null when it names none.
CInstance* JointInstance(int32_t value, CInstance* self, CInstance* other) {
    // Other negative keywords are refused before the walk, since a joint end has to be one
    // particular instance. The caller then reports the value as an instance that was not found.
    if (value < 0 && value != TARGET_SELF && value != TARGET_OTHER) return nullptr;
    InstanceIterator walk;
    // The last argument is true here and false in the walks for binding and overlap. This walk
    // does not filter afterwards either, so the first match is taken whatever its state.
    walk.Begin(value, self, other, true);
    return walk.Current();
}

// The creators' shared checks: both instances, both bodies, the world; null after the message.
struct JointBodies {
    // The struct may be partly filled when ResolveJointBodies fails, for example with both bodies
    // set and no world, so it may be read only after a true return.
    CPhysicsObject* a = nullptr;
    CPhysicsObject* b = nullptr;
    CPhysicsWorld* world = nullptr;
};
// Checks in a fixed order: first instance, second instance, bodies, gear joints, world. It stops
// at the first failure, so a call gives at most one message. The script's arguments 0 and 1 name
// the two instances in every creator.
bool ResolveJointBodies(const char* creator, CInstance* self, CInstance* other, Args args, bool gear,
                        JointBodies& out) {
    CInstance* instances[2] = {};
    for (int32_t i = 0; i < 2; ++i) {
        // The second instance is looked up only after the first was found, so with two bad
        // arguments the first is the one reported.
        instances[i] = JointInstance(ArgInt32(args, i), self, other);
        if (!instances[i]) {
            char text[256];
            // Prints the number that the script passed, as in "Unable to find instance: 100042".
            // The buffer is far larger than the text and an int32_t can need, so nothing is cut
            // off.
            snprintf(text, sizeof text, "Unable to find instance: %d", ArgInt32(args, i));
            Report(text);
            return false;
        }
    }
    out.a = instances[0]->physicsBody;
    out.b = instances[1]->physicsBody;
    if (!out.a || !out.b) {
        // Without a world no instance can be expected to have a body, so the missing world is the
        // more useful message. With a world, the text names the creator that failed.
        if (CurrentWorld()) {
            const std::string text = std::string(creator) + BodyMessageTail;
            Report(text.c_str());
        } else {
            Report(NoWorldMessage);
        }
        return false;
    }
    // A gear joint connects two existing joints, given as arguments 2 and 3. Both must be found
    // before the creator runs, as it looks them up again without a test of its own.
    if (gear && (!PhysicsJoint_Find(ArgInt32(args, 2)) || !PhysicsJoint_Find(ArgInt32(args, 3)))) {
        Report(NoJointMessage);
        return false;
    }
    // Reached with both bodies present, so this catches only a missing world.
    out.world = NeedWorld();
    return out.world != nullptr;
}

template <typename Create>
void CreateJoint(ScriptValue* result, const char* creator, CInstance* self, CInstance* other, Args args,
                 Create create, bool gear = false) {
    // The -1 stays when a check fails; otherwise the creator's own return value replaces it.
    ValueAssignReal(result, -1);
    JointBodies bodies;
    // The callback runs only after this succeeds, so it may use the world reference and both
    // bodies without testing them.
    if (!ResolveJointBodies(creator, self, other, args, gear, bodies)) return;
    ValueAssignReal(result, create(*bodies.world, bodies.a, bodies.b));
}

// Each creator hands over its name for the body message and a lambda that reads the arguments from
// index 2 on. The four numbers here go to the world unscaled, and the last argument is a flag.
VEL_BUILTIN(F_PhysicsJointDistanceCreate) {
    CreateJoint(result, "physics_joint_distance_create", self, other, args,
                [&](CPhysicsWorld& w, CPhysicsObject* a, CPhysicsObject* b) {
                    return w.CreateDistanceJoint(a, b, ArgFloat(args, 2), ArgFloat(args, 3),
                                                 ArgFloat(args, 4), ArgFloat(args, 5), ArgBool(args, 6));
                });
}
// Has the layout of the distance joint with one number more before the flag, so the flag is at
// index 7.
VEL_BUILTIN(F_PhysicsJointRopeCreate) {
    CreateJoint(result, "physics_rope_distance_create", self, other, args,
                [&](CPhysicsWorld& w, CPhysicsObject* a, CPhysicsObject* b) {
                    return w.CreateRopeJoint(a, b, ArgFloat(args, 2), ArgFloat(args, 3), ArgFloat(args, 4),
                                             ArgFloat(args, 5), ArgFloat(args, 6), ArgBool(args, 7));
                });
}
// Arguments 4 and 5 are angle limits and are turned from degrees into radians. The motor values at
// 7 and 8 are passed as given, and there are three flags, at 6, 9 and 10.
VEL_BUILTIN(F_PhysicsJointRevoluteCreate) {
    CreateJoint(result, "physics_joint_revolute_create", self, other, args,
                [&](CPhysicsWorld& w, CPhysicsObject* a, CPhysicsObject* b) {
                    return w.CreateRevoluteJoint(
                        a, b, ArgFloat(args, 2), ArgFloat(args, 3), DegreesToRadiansSingle(ArgFloat(args, 4)),
                        DegreesToRadiansSingle(ArgFloat(args, 5)), ArgBool(args, 6), ArgFloat(args, 7),
                        ArgFloat(args, 8), ArgBool(args, 9), ArgBool(args, 10));
                });
}
// Has the same ending as the revolute joint, limit flag, two motor numbers and two flags, but its
// limits at 6 and 7 are distances and not angles, so nothing is converted to radians.
VEL_BUILTIN(F_PhysicsJointPrismaticCreate) {
    CreateJoint(result, "physics_joint_prismatic_create", self, other, args,
                [&](CPhysicsWorld& w, CPhysicsObject* a, CPhysicsObject* b) {
                    return w.CreatePrismaticJoint(a, b, ArgFloat(args, 2), ArgFloat(args, 3),
                                                  ArgFloat(args, 4), ArgFloat(args, 5), ArgFloat(args, 6),
                                                  ArgFloat(args, 7), ArgBool(args, 8), ArgFloat(args, 9),
                                                  ArgFloat(args, 10), ArgBool(args, 11), ArgBool(args, 12));
                });
}
// Nine numbers in a row, indexes 2 to 10, then one flag. They are all floats, so the compiler
// would not notice two of them being swapped.
VEL_BUILTIN(F_PhysicsJointPulleyCreate) {
    CreateJoint(result, "physics_joint_pulley_create", self, other, args,
                [&](CPhysicsWorld& w, CPhysicsObject* a, CPhysicsObject* b) {
                    return w.CreatePulleyJoint(a, b, ArgFloat(args, 2), ArgFloat(args, 3), ArgFloat(args, 4),
                                               ArgFloat(args, 5), ArgFloat(args, 6), ArgFloat(args, 7),
                                               ArgFloat(args, 8), ArgFloat(args, 9), ArgFloat(args, 10),
                                               ArgBool(args, 11));
                });
}
// The flag at index 6 stands between the numbers, with four more numbers after it and a second
// flag at the end.
VEL_BUILTIN(F_PhysicsJointWheelCreate) {
    CreateJoint(result, "physics_joint_wheel_create", self, other, args,
                [&](CPhysicsWorld& w, CPhysicsObject* a, CPhysicsObject* b) {
                    return w.CreateWheelJoint(a, b, ArgFloat(args, 2), ArgFloat(args, 3), ArgFloat(args, 4),
                                              ArgFloat(args, 5), ArgBool(args, 6), ArgFloat(args, 7),
                                              ArgFloat(args, 8), ArgFloat(args, 9), ArgFloat(args, 10),
                                              ArgBool(args, 11));
                });
}
// The two bodies are only checked, not passed on, because the gear joint is built from the joints.
// The final true turns on the check in ResolveJointBodies that both joints exist.
VEL_BUILTIN(F_PhysicsJointGearCreate) {
    CreateJoint(
        result, "physics_joint_gear_create", self, other, args,
        [&](CPhysicsWorld& w, CPhysicsObject*, CPhysicsObject*) {
            return w.CreateGearJoint(PhysicsJoint_Find(ArgInt32(args, 2)),
                                     PhysicsJoint_Find(ArgInt32(args, 3)), ArgFloat(args, 4));
        },
        true);
}
// Five numbers and a flag, the same argument kinds as for the rope joint, so only the called
// operation sets the two apart.
VEL_BUILTIN(F_PhysicsJointWeldCreate) {
    CreateJoint(result, "physics_joint_weld_create", self, other, args,
                [&](CPhysicsWorld& w, CPhysicsObject* a, CPhysicsObject* b) {
                    return w.CreateWeldJoint(a, b, ArgFloat(args, 2), ArgFloat(args, 3), ArgFloat(args, 4),
                                             ArgFloat(args, 5), ArgFloat(args, 6), ArgBool(args, 7));
                });
}
// Four numbers and a flag, the same argument kinds as for the distance joint.
VEL_BUILTIN(F_PhysicsJointFrictionCreate) {
    CreateJoint(result, "physics_joint_friction_create", self, other, args,
                [&](CPhysicsWorld& w, CPhysicsObject* a, CPhysicsObject* b) {
                    return w.CreateFrictionJoint(a, b, ArgFloat(args, 2), ArgFloat(args, 3),
                                                 ArgFloat(args, 4), ArgFloat(args, 5), ArgBool(args, 6));
                });
}

// Joints are found by id without asking for a world, so enabling a motor and reading or setting a
// value never give the world message.
CPhysicsJoint* NeedJoint(Args args) {
    CPhysicsJoint* joint = PhysicsJoint_Find(ArgInt32(args, 0));
    if (!joint) Report(NoJointMessage);
    return joint;
}

VEL_BUILTIN(F_PhysicsJointEnableMotor) {
    if (CPhysicsJoint* joint = NeedJoint(args)) PhysicsJoint_EnableMotor(joint, ArgBool(args, 1));
}
VEL_BUILTIN(F_PhysicsJointGetValue) {
    CPhysicsJoint* joint = NeedJoint(args);
    // A missing joint answers -1, which a joint's real value can also be; only the message tells
    // them apart.
    ValueAssignReal(result, joint ? PhysicsJoint_GetValue(joint, ArgInt32(args, 1)) : -1);
}
VEL_BUILTIN(F_PhysicsJointSetValue) {
    // Argument 1 selects which value to set, with the same position as in the getter, and the new
    // value follows it.
    if (CPhysicsJoint* joint = NeedJoint(args))
        PhysicsJoint_SetValue(joint, ArgInt32(args, 1), ArgFloat(args, 2));
}
VEL_BUILTIN(F_PhysicsJointDelete) {
    // Deletion goes through the world, so here a missing world is reported. The id is passed on
    // without a check in this function.
    if (CPhysicsWorld* world = NeedWorld()) world->DeleteJoint(ArgInt32(args, 0));
}

// ---- Particles ----
// Arguments a script leaves out read as 0.

// The world, or null after "<prefix>() The current room does not have a physics world representation".
CPhysicsWorld* NeedParticleWorld(const char* prefix) {
    // Reads the world without the general message, because the particle built-ins put their name
    // in front of it. Starting with a std::string is what makes the joining work, as two character
    // pointers cannot be added.
    CPhysicsWorld* world = CurrentWorld();
    if (!world) {
        const std::string text = std::string(prefix) + "() " + NoWorldMessage;
        Report(text.c_str());
    }
    return world;
}

VEL_BUILTIN(F_PhysicsParticleCreate) {
    ValueAssignReal(result, -1);
    // Argument 5 is read as signed and then reinterpreted as unsigned, which keeps all 32 bits of
    // a negative number. The positions and speeds are passed in the script's units, without
    // applying the scale here.
    if (CPhysicsWorld* w = NeedParticleWorld("physics_particle_create"))
        ValueAssignReal(result,
                        w->CreateParticle(GivenUInt32(args, argc, 0), GivenFloat(args, argc, 1),
                                          GivenFloat(args, argc, 2), GivenFloat(args, argc, 3),
                                          GivenFloat(args, argc, 4), uint32_t(GivenInt32(args, argc, 5)),
                                          GivenFloat(args, argc, 6), GivenInt32(args, argc, 7)));
}
VEL_BUILTIN(F_PhysicsParticleDelete) {
    // Has no answer to give, so result is left as it was.
    if (CPhysicsWorld* w = NeedParticleWorld("physics_particle_delete"))
        w->DeleteParticle(GivenInt32(args, argc, 0));
}
VEL_BUILTIN(F_PhysicsParticleDeleteRegionCircle) {
    // The centre and radius are passed unscaled, unlike the radius of a circle fixture.
    if (CPhysicsWorld* w = NeedParticleWorld("physics_particle_delete_region_circle"))
        w->DeleteParticlesInCircle(GivenFloat(args, argc, 0), GivenFloat(args, argc, 1),
                                   GivenFloat(args, argc, 2));
}
VEL_BUILTIN(F_PhysicsParticleDeleteRegionBox) {
    // Four numbers describe the box, and a script that leaves out the last ones gets zeros for
    // them.
    if (CPhysicsWorld* w = NeedParticleWorld("physics_particle_delete_region_box"))
        w->DeleteParticlesInBox(GivenFloat(args, argc, 0), GivenFloat(args, argc, 1),
                                GivenFloat(args, argc, 2), GivenFloat(args, argc, 3));
}
// The list's numbers in pairs are the points; an odd last number is left out, and the world uses no
// more than the first 8 points.
VEL_BUILTIN(F_PhysicsParticleDeleteRegionPoly) {
    CPhysicsWorld* w = NeedParticleWorld("physics_particle_delete_region_poly");
    if (!w) return;
    // The argument is a list's id, not the points themselves.
    CDS_List* list = DS_GetList(GivenInt32(args, argc, 0));
    if (!list) return; // reported by the list table
    // An empty list holds no polygon, so the call ends without a message.
    if (list->Size() == 0) return;
    // Room for 8 points of two numbers each; the limit on count below keeps the loop inside it.
    float points[16];
    // Integer division drops an odd last number: 7 entries make 3 points. A list of 20 entries
    // would make 10 and is cut to 8.
    const int32_t count = std::min(list->Size() / 2, 8);
    // Entries 2k and 2k + 1 are one point. Each is converted to a real in double and then
    // narrowed, whatever kind of value the list holds.
    for (int32_t i = 0; i < 2 * count; ++i)
        points[i] = static_cast<float>(ValueToReal(list->GetValue(i)));
    w->DeleteParticlesInPolygon(points, count);
}
VEL_BUILTIN(F_PhysicsParticleSetFlags) {
    // The flags are read as unsigned because they are a set of bits, while the particle's index is
    // signed.
    if (CPhysicsWorld* w = NeedParticleWorld("physics_particle_set_flags"))
        w->SetParticleFlags(GivenInt32(args, argc, 0), GivenUInt32(args, argc, 1));
}
VEL_BUILTIN(F_PhysicsParticleSetCategoryFlags) {
    // Takes a category where the built-in above takes one particle, and is otherwise read the same
    // way.
    if (CPhysicsWorld* w = NeedParticleWorld("physics_particle_set_category_flags"))
        w->SetParticleCategoryFlags(GivenInt32(args, argc, 0), GivenUInt32(args, argc, 1));
}
// An unknown sprite draws nothing and reports nothing.
const CSprite* ParticleSprite(ScriptValue* args, int32_t argc) {
    // Both draw built-ins have the sprite at index 2, so they can share this.
    const int32_t sprite = GivenInt32(args, argc, 2);
    // Existence is tested before the data is fetched, and null tells the caller to draw nothing.
    return Sprite_Exists(sprite) ? Sprite_Data(sprite) : nullptr;
}
VEL_BUILTIN(F_PhysicsParticleDraw) {
    CPhysicsWorld* w = NeedParticleWorld("physics_particles_draw");
    // The conditional keeps the sprite from being looked up when there is no world, and the if
    // then covers both cases with one null test.
    if (const CSprite* sprite = w ? ParticleSprite(args, argc) : nullptr)
        w->DrawParticles(GivenUInt32(args, argc, 0), GivenInt32(args, argc, 1), sprite,
                         GivenInt32(args, argc, 3));
}
VEL_BUILTIN(F_PhysicsParticleDrawExt) {
    CPhysicsWorld* w = NeedParticleWorld("physics_particles_draw");
    // Adds five values to the plain form: two numbers, an angle, a colour-sized unsigned value and
    // one more number. The angle at index 6 is given in degrees and is the only one converted.
    if (const CSprite* sprite = w ? ParticleSprite(args, argc) : nullptr)
        w->DrawParticlesExt(GivenUInt32(args, argc, 0), GivenInt32(args, argc, 1), sprite,
                            GivenInt32(args, argc, 3), GivenFloat(args, argc, 4), GivenFloat(args, argc, 5),
                            DegreesToRadiansSingle(GivenFloat(args, argc, 6)),
                            uint32_t(GivenInt32(args, argc, 7)), GivenFloat(args, argc, 8));
}
VEL_BUILTIN(F_PhysicsParticleCount) {
    ValueAssignReal(result, -1);
    // The count is asked of the world's particle system directly; -1 means that there was no
    // world, 0 that there are no particles.
    if (CPhysicsWorld* w = NeedParticleWorld("physics_particle_count"))
        ValueAssignReal(result, w->particles->Count());
}

// The three read-back built-ins answer -1 whatever they wrote.
template <typename Write>
void WriteParticleData(ScriptValue* result, const char* prefix, int32_t bufferId, Write write) {
    // Set once and never changed, even after a successful write, so a script has to look in the
    // buffer for the result.
    ValueAssignReal(result, -1);
    CPhysicsWorld* w = NeedParticleWorld(prefix);
    if (!w) return;
    // Looked up only after the world was found, so with both missing the world is the one
    // reported.
    IBuffer* buffer = Buffer_GetById(bufferId);
    if (!buffer) return Report("Illegal Buffer Index");
    // The callback gets a world and a buffer that are both known to exist.
    write(*w, buffer);
}
VEL_BUILTIN(F_PhysicsParticleGetData) {
    // The buffer is argument 0 here and the flags are argument 1. The two forms below put an id
    // first, which moves the buffer to 1 and the flags to 2.
    WriteParticleData(
        result, "physics_particle_data", GivenInt32(args, argc, 0),
        [&](CPhysicsWorld& w, IBuffer* b) { w.GetParticleData(b, GivenUInt32(args, argc, 1)); });
}
VEL_BUILTIN(F_PhysicsParticleGetDataParticle) {
    // The particle's id is argument 0, and the lambda reads it only once the world and buffer are
    // there.
    WriteParticleData(result, "physics_particle_get_data_particle", GivenInt32(args, argc, 1),
                      [&](CPhysicsWorld& w, IBuffer* b) {
                          w.GetParticleDataParticle(GivenInt32(args, argc, 0), b, GivenUInt32(args, argc, 2));
                      });
}
VEL_BUILTIN(F_PhysicsParticleGroupGetData) {
    // Same layout as for one particle, with a group's id in its place.
    WriteParticleData(result, "physics_particle_group_get_data", GivenInt32(args, argc, 1),
                      [&](CPhysicsWorld& w, IBuffer* b) {
                          w.GetParticleGroupData(GivenInt32(args, argc, 0), b, GivenUInt32(args, argc, 2));
                      });
}

VEL_BUILTIN(F_PhysicsParticleGroupBegin) {
    // A group is described over several calls: begin with the twelve settings here, then a shape,
    // then points for a polygon, then end. The calls in between carry no group id, so scripts must
    // keep them in this order and finish one group before starting the next.
    if (CPhysicsWorld* w = NeedParticleWorld("physics_particle_group_begin"))
        w->ParticleGroupBegin(GivenUInt32(args, argc, 0), GivenUInt32(args, argc, 1),
                              GivenFloat(args, argc, 2), GivenFloat(args, argc, 3), GivenFloat(args, argc, 4),
                              GivenFloat(args, argc, 5), GivenFloat(args, argc, 6), GivenFloat(args, argc, 7),
                              uint32_t(GivenInt32(args, argc, 8)), GivenFloat(args, argc, 9),
                              GivenFloat(args, argc, 10), GivenInt32(args, argc, 11));
}
VEL_BUILTIN(F_PhysicsParticleGroupCircle) {
    // The radius belongs to the group that was begun last, and is passed unscaled.
    if (CPhysicsWorld* w = NeedParticleWorld("physics_particle_group_circle"))
        w->SetParticleGroupCircle(GivenFloat(args, argc, 0));
}
VEL_BUILTIN(F_PhysicsParticleGroupBox) {
    // Two numbers give the box; its place and angle are not among this call's arguments.
    if (CPhysicsWorld* w = NeedParticleWorld("physics_particle_group_box"))
        w->SetParticleGroupBox(GivenFloat(args, argc, 0), GivenFloat(args, argc, 1));
}
VEL_BUILTIN(F_PhysicsParticleGroupPolygon) {
    // Takes no data itself. The corners come afterwards, one by one, through
    // physics_particle_group_add_point.
    if (CPhysicsWorld* w = NeedParticleWorld("physics_particle_group_polygon")) w->SetParticleGroupPolygon();
}
VEL_BUILTIN(F_PhysicsParticleGroupAddPoint) {
    // One point for each call. The world's operation returns nothing that is used here, so no
    // message comes from this function when a point is not taken.
    if (CPhysicsWorld* w = NeedParticleWorld("physics_particle_group_add_point"))
        w->ParticleGroupAddPoint(GivenFloat(args, argc, 0), GivenFloat(args, argc, 1));
}
VEL_BUILTIN(F_PhysicsParticleGroupEnd) {
    ValueAssignReal(result, -1);
    // This is the call that gives the script an id for the group, which the other group built-ins
    // take as argument 0. Without a world the answer is -1.
    if (CPhysicsWorld* w = NeedParticleWorld("physics_particle_group_end"))
        ValueAssignReal(result, w->ParticleGroupEnd());
}
VEL_BUILTIN(F_PhysicsParticleGroupJoin) {
    // The order of the two groups is kept as the script gave it.
    if (CPhysicsWorld* w = NeedParticleWorld("physics_particle_group_join"))
        w->JoinParticleGroups(GivenInt32(args, argc, 0), GivenInt32(args, argc, 1));
}
VEL_BUILTIN(F_PhysicsParticleGroupDelete) {
    // Takes the group's id, not a particle's, and has no answer.
    if (CPhysicsWorld* w = NeedParticleWorld("physics_particle_group_delete"))
        w->DeleteParticleGroup(GivenInt32(args, argc, 0));
}
VEL_BUILTIN(F_PhysicsParticleSetGroupFlags) {
    // The flags belong to the group and are separate from those of its particles, which
    // physics_particle_set_flags changes.
    if (CPhysicsWorld* w = NeedParticleWorld("physics_particle_set_group_flags"))
        w->SetParticleGroupFlags(GivenInt32(args, argc, 0), GivenUInt32(args, argc, 1));
}
VEL_BUILTIN(F_PhysicsParticleGetGroupFlags) {
    ValueAssignReal(result, -1);
    // The flags are returned as a real. A double holds every 32-bit whole number exactly, so no
    // bit is lost on the way to the script.
    if (CPhysicsWorld* w = NeedParticleWorld("physics_particle_get_group_flags"))
        ValueAssignReal(result, w->GetParticleGroupFlags(GivenInt32(args, argc, 0)));
}
VEL_BUILTIN(F_PhysicsParticleGroupCount) {
    ValueAssignReal(result, -1);
    // Counts the particles of one group, while physics_particle_count asks for all of them.
    if (CPhysicsWorld* w = NeedParticleWorld("physics_particle_group_count"))
        ValueAssignReal(result, w->GetParticleGroupCount(GivenInt32(args, argc, 0)));
}

// Makes a getter for one quantity of a group. The third macro argument is pasted after
// ParticleGroupValue::, so it must be the name of a member there. All the getters share one world
// operation, and the answer is -1 without a world.
#define VEL_PARTICLE_GROUP_QUERY(function, name, value)                                                      \
    VEL_BUILTIN(function) {                                                                                  \
        ValueAssignReal(result, -1);                                                                         \
        if (CPhysicsWorld* w = NeedParticleWorld(name))                                                      \
            ValueAssignReal(result,                                                                          \
                            w->GetParticleGroupValue(GivenInt32(args, argc, 0), ParticleGroupValue::value)); \
    }
// The string is the name shown in the world message, so it must be kept equal to the name in
// ParticleBuiltins by hand. A new quantity needs a line here and a row there.
VEL_PARTICLE_GROUP_QUERY(F_PhysicsParticleGroupGetMass, "physics_particle_group_get_mass", Mass)
VEL_PARTICLE_GROUP_QUERY(F_PhysicsParticleGroupGetInertia, "physics_particle_group_get_inertia", Inertia)
VEL_PARTICLE_GROUP_QUERY(F_PhysicsParticleGroupGetCentreX, "physics_particle_group_get_centre_x", CentreX)
VEL_PARTICLE_GROUP_QUERY(F_PhysicsParticleGroupGetCentreY, "physics_particle_group_get_centre_y", CentreY)
VEL_PARTICLE_GROUP_QUERY(F_PhysicsParticleGroupGetVelX, "physics_particle_group_get_vel_x", VelocityX)
VEL_PARTICLE_GROUP_QUERY(F_PhysicsParticleGroupGetVelY, "physics_particle_group_get_vel_y", VelocityY)
VEL_PARTICLE_GROUP_QUERY(F_PhysicsParticleGroupGetAngVel, "physics_particle_group_get_ang_vel",
                         AngularVelocity)
VEL_PARTICLE_GROUP_QUERY(F_PhysicsParticleGroupGetX, "physics_particle_group_get_x", X)
VEL_PARTICLE_GROUP_QUERY(F_PhysicsParticleGroupGetY, "physics_particle_group_get_y", Y)
VEL_PARTICLE_GROUP_QUERY(F_PhysicsParticleGroupGetAngle, "physics_particle_group_get_angle", Angle)
#undef VEL_PARTICLE_GROUP_QUERY

// The settings of the world's particle system.
#define VEL_PARTICLE_SETTING(getter, getterName, setter, setterName, read, write)                            \
    VEL_BUILTIN(getter) {                                                                                    \
        ValueAssignReal(result, -1);                                                                         \
        if (CPhysicsWorld* w = NeedParticleWorld(getterName)) ValueAssignReal(result, read);                 \
    }                                                                                                        \
    VEL_BUILTIN(setter) {                                                                                    \
        if (CPhysicsWorld* w = NeedParticleWorld(setterName)) write;                                         \
    }
VEL_PARTICLE_SETTING(F_PhysicsParticleGetMaxCount, "physics_particle_max_count", F_PhysicsParticleSetMaxCount,
                     "physics_particle_set_max_count", w->particles->maxCount,
                     w->particles->SetMaxCount(GivenInt32(args, argc, 0)))
VEL_PARTICLE_SETTING(F_PhysicsParticleGetRadius, "physics_particle_radius", F_PhysicsParticleSetRadius,
                     "physics_particle_set_radius", static_cast<float>(w->particles->radius / w->scale),
                     w->particles->SetRadius(GivenFloat(args, argc, 0) * w->scale))
VEL_PARTICLE_SETTING(F_PhysicsParticleGetDensity, "physics_particle_density", F_PhysicsParticleSetDensity,
                     "physics_particle_set_density", w->particles->density,
                     w->particles->SetDensity(GivenFloat(args, argc, 0)))
VEL_PARTICLE_SETTING(F_PhysicsParticleGetDamping, "physics_particle_damping", F_PhysicsParticleSetDamping,
                     "physics_particle_set_damping", w->particles->damping,
                     w->particles->SetDamping(GivenFloat(args, argc, 0)))
VEL_PARTICLE_SETTING(F_PhysicsParticleGetGravityScale, "physics_particle_gravity_scale",
                     F_PhysicsParticleSetGravityScale, "physics_particle_set_gravity_scale",
                     w->particles->gravityScale, w->particles->SetGravityScale(GivenFloat(args, argc, 0)))
#undef VEL_PARTICLE_SETTING

const BuiltinRow WorldBuiltins[] = {
    {"physics_world_create", F_PhysicsWorldCreate, 1, 0},
    {"physics_world_gravity", F_PhysicsWorldGravity, 2, 0},
    {"physics_world_update_speed", F_PhysicsWorldUpdateSpeed, 1, 0},
    {"physics_world_update_iterations", F_PhysicsWorldUpdateIterations, 1, 0},
    {"physics_world_draw_debug", F_PhysicsWorldDrawDebug, 1, 0},
    {"physics_pause_enable", F_PhysicsPauseEnable, 1, 0},
};

// Each count includes the fixture's id, so an edge shape has 5: the id and two points. The polygon
// shape has only the id, as its points come through physics_fixture_add_point.
const BuiltinRow FixtureBuiltins[] = {
    {"physics_fixture_create", F_PhysicsFixtureCreate, 0, 0},
    {"physics_fixture_set_kinematic", F_PhysicsFixtureSetKinematic, 1, 0},
    {"physics_fixture_set_awake", F_PhysicsFixtureSetAwake, 2, 0},
    {"physics_fixture_set_density", F_PhysicsFixtureSetDensity, 2, 0},
    {"physics_fixture_set_restitution", F_PhysicsFixtureSetRestitution, 2, 0},
    {"physics_fixture_set_friction", F_PhysicsFixtureSetFriction, 2, 0},
    {"physics_fixture_set_collision_group", F_PhysicsFixtureSetCollisionGroup, 2, 0},
    {"physics_fixture_set_sensor", F_PhysicsFixtureSetSensor, 2, 0},
    {"physics_fixture_set_linear_damping", F_PhysicsFixtureSetLinearDamping, 2, 0},
    {"physics_fixture_set_angular_damping", F_PhysicsFixtureSetAngularDamping, 2, 0},
    {"physics_fixture_set_circle_shape", F_PhysicsFixtureSetCircleShape, 2, 0},
    {"physics_fixture_set_box_shape", F_PhysicsFixtureSetBoxShape, 3, 0},
    {"physics_fixture_set_edge_shape", F_PhysicsFixtureSetEdgeShape, 5, 0},
    {"physics_fixture_set_polygon_shape", F_PhysicsFixtureSetPolygonShape, 1, 0},
    {"physics_fixture_set_chain_shape", F_PhysicsFixtureSetChainShape, 2, 0},
    {"physics_fixture_add_point", F_PhysicsFixtureAddPoint, 3, 0},
    {"physics_fixture_bind", F_PhysicsFixtureBind, 2, 0},
    {"physics_fixture_bind_ext", F_PhysicsFixtureBindExt, 4, 0},
    {"physics_fixture_delete", F_PhysicsFixtureDelete, 1, 0},
};

// These built-ins act on the calling instance, so their counts do not include a body: a force has
// 4, two for the point and two for the force itself.
const BuiltinRow BodyBuiltins[] = {
    {"physics_apply_force", F_PhysicsApplyForce, 4, 0},
    {"physics_apply_impulse", F_PhysicsApplyImpulse, 4, 0},
    {"physics_apply_angular_impulse", F_PhysicsApplyAngularImpulse, 1, 0},
    {"physics_apply_local_force", F_PhysicsApplyLocalForce, 4, 0},
    {"physics_apply_local_impulse", F_PhysicsApplyLocalImpulse, 4, 0},
    {"physics_apply_torque", F_PhysicsApplyTorque, 1, 0},
    {"physics_mass_properties", F_PhysicsMassProperties, 4, 0},
    {"physics_draw_debug", F_PhysicsDrawDebug, 0, 0},
    {"physics_test_overlap", F_PhysicsTestOverlap, 4, 0},
    {"physics_remove_fixture", F_PhysicsRemoveFixture, 2, 0},
    {"physics_get_friction", F_PhysicsGetFriction, 1, 0},
    {"physics_get_density", F_PhysicsGetDensity, 1, 0},
    {"physics_get_restitution", F_PhysicsGetRestitution, 1, 0},
    {"physics_set_friction", F_PhysicsSetFriction, 2, 0},
    {"physics_set_density", F_PhysicsSetDensity, 2, 0},
    {"physics_set_restitution", F_PhysicsSetRestitution, 2, 0},
};

// The counts of the creators include the two instances, so the revolute joint has 11: two
// instances and the nine values read from index 2 to 10.
const BuiltinRow JointBuiltins[] = {
    {"physics_joint_distance_create", F_PhysicsJointDistanceCreate, 7, 0},
    {"physics_joint_rope_create", F_PhysicsJointRopeCreate, 8, 0},
    {"physics_joint_revolute_create", F_PhysicsJointRevoluteCreate, 11, 0},
    {"physics_joint_prismatic_create", F_PhysicsJointPrismaticCreate, 13, 0},
    {"physics_joint_pulley_create", F_PhysicsJointPulleyCreate, 12, 0},
    {"physics_joint_wheel_create", F_PhysicsJointWheelCreate, 12, 0},
    {"physics_joint_gear_create", F_PhysicsJointGearCreate, 5, 0},
    {"physics_joint_weld_create", F_PhysicsJointWeldCreate, 8, 0},
    {"physics_joint_friction_create", F_PhysicsJointFrictionCreate, 7, 0},
    {"physics_joint_enable_motor", F_PhysicsJointEnableMotor, 2, 0},
    {"physics_joint_get_value", F_PhysicsJointGetValue, 2, 0},
    {"physics_joint_set_value", F_PhysicsJointSetValue, 3, 0},
    {"physics_joint_delete", F_PhysicsJointDelete, 1, 0},
};

// The functions behind these rows read through the Given readers, which also receive argc.
const BuiltinRow ParticleBuiltins[] = {
    {"physics_particle_create", F_PhysicsParticleCreate, 8, 0},
    {"physics_particle_delete", F_PhysicsParticleDelete, 1, 0},
    {"physics_particle_delete_region_circle", F_PhysicsParticleDeleteRegionCircle, 3, 0},
    {"physics_particle_delete_region_box", F_PhysicsParticleDeleteRegionBox, 4, 0},
    {"physics_particle_delete_region_poly", F_PhysicsParticleDeleteRegionPoly, 1, 0},
    {"physics_particle_set_flags", F_PhysicsParticleSetFlags, 2, 0},
    {"physics_particle_set_category_flags", F_PhysicsParticleSetCategoryFlags, 2, 0},
    {"physics_particle_draw", F_PhysicsParticleDraw, 4, 0},
    {"physics_particle_draw_ext", F_PhysicsParticleDrawExt, 9, 0},
    {"physics_particle_count", F_PhysicsParticleCount, 0, 0},
    {"physics_particle_get_data", F_PhysicsParticleGetData, 2, 0},
    {"physics_particle_get_data_particle", F_PhysicsParticleGetDataParticle, 3, 0},
    {"physics_particle_group_begin", F_PhysicsParticleGroupBegin, 12, 0},
    // The four shape built-ins are registered with one argument more than they read.
    {"physics_particle_group_circle", F_PhysicsParticleGroupCircle, 2, 0},
    {"physics_particle_group_box", F_PhysicsParticleGroupBox, 3, 0},
    {"physics_particle_group_polygon", F_PhysicsParticleGroupPolygon, 1, 0},
    {"physics_particle_group_add_point", F_PhysicsParticleGroupAddPoint, 3, 0},
    {"physics_particle_group_end", F_PhysicsParticleGroupEnd, 0, 0},
    {"physics_particle_group_join", F_PhysicsParticleGroupJoin, 2, 0},
    {"physics_particle_group_delete", F_PhysicsParticleGroupDelete, 1, 0},
    {"physics_particle_group_count", F_PhysicsParticleGroupCount, 1, 0},
    {"physics_particle_group_get_data", F_PhysicsParticleGroupGetData, 3, 0},
    {"physics_particle_group_get_mass", F_PhysicsParticleGroupGetMass, 1, 0},
    {"physics_particle_group_get_inertia", F_PhysicsParticleGroupGetInertia, 1, 0},
    {"physics_particle_group_get_centre_x", F_PhysicsParticleGroupGetCentreX, 1, 0},
    {"physics_particle_group_get_centre_y", F_PhysicsParticleGroupGetCentreY, 1, 0},
    {"physics_particle_group_get_vel_x", F_PhysicsParticleGroupGetVelX, 1, 0},
    {"physics_particle_group_get_vel_y", F_PhysicsParticleGroupGetVelY, 1, 0},
    {"physics_particle_group_get_ang_vel", F_PhysicsParticleGroupGetAngVel, 1, 0},
    {"physics_particle_group_get_x", F_PhysicsParticleGroupGetX, 1, 0},
    {"physics_particle_group_get_y", F_PhysicsParticleGroupGetY, 1, 0},
    {"physics_particle_group_get_angle", F_PhysicsParticleGroupGetAngle, 1, 0},
    {"physics_particle_set_group_flags", F_PhysicsParticleSetGroupFlags, 2, 0},
    {"physics_particle_get_group_flags", F_PhysicsParticleGetGroupFlags, 1, 0},
    {"physics_particle_get_max_count", F_PhysicsParticleGetMaxCount, 0, 0},
    {"physics_particle_get_radius", F_PhysicsParticleGetRadius, 0, 0},
    {"physics_particle_get_density", F_PhysicsParticleGetDensity, 0, 0},
    {"physics_particle_get_damping", F_PhysicsParticleGetDamping, 0, 0},
    {"physics_particle_get_gravity_scale", F_PhysicsParticleGetGravityScale, 0, 0},
    {"physics_particle_set_max_count", F_PhysicsParticleSetMaxCount, 1, 0},
    {"physics_particle_set_radius", F_PhysicsParticleSetRadius, 1, 0},
    {"physics_particle_set_density", F_PhysicsParticleSetDensity, 1, 0},
    {"physics_particle_set_damping", F_PhysicsParticleSetDamping, 1, 0},
    {"physics_particle_set_gravity_scale", F_PhysicsParticleSetGravityScale, 1, 0},
};

} // namespace

// The tables go in one after another, and that order and the order of rows within each table set
// the order in which the built-ins are added. Nothing here depends on the package's version, and
// no world is created; that waits for a script to call physics_world_create.
void Function_Physics_Init() {
    BuiltinRows_Add(WorldBuiltins);
    BuiltinRows_Add(FixtureBuiltins);
    BuiltinRows_Add(BodyBuiltins);
    BuiltinRows_Add(JointBuiltins);
    BuiltinRows_Add(ParticleBuiltins);
}
