/*
 * Makes, finds, reads, changes, draws and deletes Box2D joints through integer ids. The world's
 * Create methods check their input, turn room units into metres, fill a Box2D definition and enter
 * the finished joint in one shared table. Later calls take the record from that table, pick a
 * value by selector number and test the record's kind before casting its joint. Deletion removes
 * gear joints ahead of the joints they connect, then drops the record together with the Box2D
 * joint. Joints have to be deleted through the table, or a record is left with a dead pointer.
 */
#include "Physics/PhysicsJoint.h"

#include "Graphics/Graphics_Draw.h"
#include "Physics/PhysicsObject_Class.h"
#include "Physics/PhysicsWorld_Class.h"
#include "Physics/Physics_Box2D.h"
#include "Room/CRoom.h"

#include <map>
#include <memory>
#include <vector>

namespace {

// Owns the records, while the joints themselves belong to their b2World. Each record has its own
// allocation, so a pointer handed out by register or find stays good while other entries come and
// go, until its own id is deleted.
std::map<int32_t, std::unique_ptr<CPhysicsJoint>> JointTable;
// Raised before use, so the -1 that the Create methods return on failure is not mistaken for an
// id.
int32_t LastJointId = 0;

// Box2D's own upper bound of joint lengths (b2_huge, which it keeps private).
constexpr float UnlimitedLength = 100000.0f * b2_lengthUnitsPerMeter;

void WakeBoth(b2Body* a, b2Body* b) {
    Physics_Wake(a);
    Physics_Wake(b);
}

// The scale and step of the current room's world (values read in room units go through them).
float CurrentScale() {
    // Without a room or a world the scale is 1, which keeps the divisions by it defined and leaves
    // lengths in metres. With a scale of 0.1, a length of 5 m reads as 50 room units.
    return Run_Room && Run_Room->physics ? Run_Room->physics->scale : 1.0f;
}
// The argument the reaction and motor readings are given: the time of one sub-step, 1 / update speed.
float StepTime(const CPhysicsWorld* world) {
    return world && world->updateSpeed > 0 ? static_cast<float>(1.0 / double(world->updateSpeed)) : 0.0f;
}

// Box2D asks for a stiffness where scripts give a frequency and a damping ratio: a rigid rod without a
// frequency, a spring around the length with one.
void ConfigureDistance(b2DistanceJoint* joint, float length, float frequency, float ratio) {
    float stiffness = 0, damping = 0;
    if (frequency > 0) {
        // The result depends on the masses of both bodies at this moment and is not redone when a
        // mass changes later. A body of mass 1 tied to a static one with frequency 2 and ratio 0.5
        // has an angular frequency of about 12.57, which gives a stiffness of about 158 and a
        // damping of about 12.57.
        b2LinearStiffness(stiffness, damping, frequency, ratio, joint->GetBodyA(), joint->GetBodyB());
        // A spring needs room between its limits, since equal limits make a rigid rod in Box2D.
        joint->SetMinLength(0.0f);
        joint->SetMaxLength(UnlimitedLength);
    } else if (length > joint->GetMaxLength()) {
        // Box2D clamps each limit against the other, so the order matters. Growing a rod from 2 m
        // to 5 m has to raise the maximum first; a minimum set first would be clamped to 2.
        joint->SetMaxLength(length);
        joint->SetMinLength(length);
    } else {
        // Shrinking is the mirror case. From 5 m to 2 m the minimum drops first, because a maximum
        // set first would be held up at 5. A former spring, with its wide limits, also comes
        // through here and ends with both limits at the length.
        joint->SetMinLength(length);
        joint->SetMaxLength(length);
    }
    joint->SetLength(length);
    joint->SetStiffness(stiffness);
    joint->SetDamping(damping);
}

// Turns the record's frequency and damping ratio into the stiffness and damping of its Box2D
// joint, and has to run again whenever either of them changes. Kinds without a spring are left
// alone.
void ConfigureSpring(CPhysicsJoint* record) {
    float stiffness = 0, damping = 0;
    b2Joint* joint = record->joint;
    if (record->kind == PHYSICS_JOINT_DISTANCE) {
        auto* distance = static_cast<b2DistanceJoint*>(joint);
        // Handing the joint its own rest length keeps that length while the limits and the spring
        // are rebuilt.
        ConfigureDistance(distance, distance->GetLength(), record->frequency, record->dampingRatio);
    } else if (record->kind == PHYSICS_JOINT_WHEEL) {
        b2LinearStiffness(stiffness, damping, record->frequency, record->dampingRatio, joint->GetBodyA(),
                          joint->GetBodyB());
        static_cast<b2WheelJoint*>(joint)->SetStiffness(stiffness);
        static_cast<b2WheelJoint*>(joint)->SetDamping(damping);
    } else if (record->kind == PHYSICS_JOINT_WELD) {
        // A weld gives way in angle, so the rotational inertia of the bodies counts here instead
        // of their mass. A frequency of 0 leads to a stiffness of 0, which makes the weld rigid.
        b2AngularStiffness(stiffness, damping, record->frequency, record->dampingRatio, joint->GetBodyA(),
                           joint->GetBodyB());
        static_cast<b2WeldJoint*>(joint)->SetStiffness(stiffness);
        static_cast<b2WeldJoint*>(joint)->SetDamping(damping);
    }
}

// A rope is left out although its Box2D joint is a distance joint: it has no spring values, and
// its minimum must stay at 0 instead of being tied to its length.
bool IsSpring(PhysicsJointKind kind) {
    return kind == PHYSICS_JOINT_DISTANCE || kind == PHYSICS_JOINT_WHEEL || kind == PHYSICS_JOINT_WELD;
}

// A kind added here also needs its own cast in PhysicsJoint_EnableMotor and under selector 7 of
// the value functions.
bool HasMotor(PhysicsJointKind kind) {
    return kind == PHYSICS_JOINT_REVOLUTE || kind == PHYSICS_JOINT_PRISMATIC || kind == PHYSICS_JOINT_WHEEL;
}

// The gear joints that turn with the joint.
std::vector<int32_t> GearsOver(const b2Joint* joint) {
    // Ids are collected first and deleted by the caller, since erasing entries here would disturb
    // the loop over the table.
    std::vector<int32_t> ids;
    for (const auto& [id, record] : JointTable) {
        if (record->kind != PHYSICS_JOINT_GEAR) continue;
        auto* gear = static_cast<b2GearJoint*>(record->joint);
        if (gear->GetJoint1() == joint || gear->GetJoint2() == joint) ids.push_back(id);
    }
    return ids;
}

// A world point in metres to the body's frame (the rope's anchors).
b2Vec2 LocalPoint(const b2Body* body, float x, float y) {
    return body->GetLocalPoint(b2Vec2(x, y));
}

} // namespace

// The world must have made the joint already. The table keeps ownership of the returned record,
// whose frequency and damping ratio start at 0 until Create fills them in.
CPhysicsJoint* PhysicsJoint_Register(CPhysicsWorld* world, b2Joint* joint, PhysicsJointKind kind) {
    const int32_t id = ++LastJointId;
    auto& slot = JointTable[id];
    slot = std::make_unique<CPhysicsJoint>(CPhysicsJoint{world, joint, id, kind});
    return slot.get();
}

CPhysicsJoint* PhysicsJoint_Find(int32_t id) {
    auto found = JointTable.find(id);
    return found == JointTable.end() ? nullptr : found->second.get();
}

// Walks the whole table, as records are keyed by id and not by joint. Null means that the joint
// has no record.
CPhysicsJoint* PhysicsJoint_FindByJoint(const b2Joint* joint) {
    for (const auto& entry : JointTable)
        if (entry.second->joint == joint) return entry.second.get();
    return nullptr;
}

bool PhysicsJoint_Delete(int32_t id) {
    auto found = JointTable.find(id);
    if (found == JointTable.end()) return false;
    // A gear holds pointers to its two joints and so must be gone before either of them. Two kinds
    // are enough to test because CreateGearJoint accepts no others, and the recursion stops at the
    // gears since no gear sits on another.
    if (found->second->kind == PHYSICS_JOINT_REVOLUTE || found->second->kind == PHYSICS_JOINT_PRISMATIC)
        for (int32_t gear : GearsOver(found->second->joint))
            PhysicsJoint_Delete(gear);
    found = JointTable.find(id);
    // Moving the record out keeps it alive past the erase, because its world and joint are still
    // needed for DestroyJoint. It is freed on return, and pointers to it end there.
    std::unique_ptr<CPhysicsJoint> record = std::move(found->second);
    JointTable.erase(found);
    record->world->world->DestroyJoint(record->joint);
    return true;
}

// Has to run before the body is destroyed: Box2D destroys the joints of a body along with it, and
// their records would stay in the table pointing at freed memory.
void PhysicsJoint_DeleteBodyJoints(CPhysicsWorld* world, b2Body* body) {
    // A deletion may take gear joints along, so the list is read again after each one.
    for (bool deleted = true; deleted;) {
        deleted = false;
        for (b2JointEdge* edge = body->GetJointList(); edge && !deleted; edge = edge->next)
            if (CPhysicsJoint* record = PhysicsJoint_FindByJoint(edge->joint))
                deleted = PhysicsJoint_Delete(record->id);
    }
}

bool CPhysicsWorld::DeleteJoint(int32_t id) {
    return PhysicsJoint_Delete(id);
}

void CPhysicsWorld::DeleteAllJoints() {
    // A pass deletes one recorded joint, with any gears over it. The loop ends with the pass that
    // finds no recorded joint, so joints unknown to the table stay in the world.
    for (bool deleted = true; deleted;) {
        deleted = false;
        for (b2Joint* joint = world->GetJointList(); joint && !deleted; joint = joint->GetNext())
            if (CPhysicsJoint* record = PhysicsJoint_FindByJoint(joint)) deleted = DeleteJoint(record->id);
    }
}

void PhysicsJoint_EnableMotor(CPhysicsJoint* record, bool on) {
    if (!HasMotor(record->kind)) return;
    b2Joint* joint = record->joint;
    // Sleeping bodies are not simulated, so a resting pair is woken to respond to the motor.
    WakeBoth(joint->GetBodyA(), joint->GetBodyB());
    if (record->kind == PHYSICS_JOINT_REVOLUTE) static_cast<b2RevoluteJoint*>(joint)->EnableMotor(on);
    if (record->kind == PHYSICS_JOINT_PRISMATIC) static_cast<b2PrismaticJoint*>(joint)->EnableMotor(on);
    if (record->kind == PHYSICS_JOINT_WHEEL) static_cast<b2WheelJoint*>(joint)->EnableMotor(on);
}

// Answers 0 for an unknown selector and for a kind that lacks the value, so a 0 does not tell
// whether the value exists. Positions and lengths are divided by the scale, while forces, torques
// and speeds come back as Box2D gives them.
float PhysicsJoint_GetValue(const CPhysicsJoint* record, int32_t which) {
    b2Joint* joint = record->joint;
    const float s = CurrentScale();
    const float invDt = StepTime(Run_Room ? Run_Room->physics : nullptr);
    const float ownInvDt = StepTime(record->world);
    const PhysicsJointKind kind = record->kind;
    // Each joint is viewed as its own kind only.
    auto revolute = [&] { return static_cast<b2RevoluteJoint*>(joint); };
    auto prismatic = [&] { return static_cast<b2PrismaticJoint*>(joint); };
    auto wheel = [&] { return static_cast<b2WheelJoint*>(joint); };
    auto distance = [&] { return static_cast<b2DistanceJoint*>(joint); };
    const bool isRevolute = kind == PHYSICS_JOINT_REVOLUTE, isPrismatic = kind == PHYSICS_JOINT_PRISMATIC,
               isWheel = kind == PHYSICS_JOINT_WHEEL;
    switch (which) {
    case 0:
        return joint->GetAnchorA().x / s;
    case 1:
        return joint->GetAnchorA().y / s;
    case 2:
        return joint->GetAnchorB().x / s;
    case 3:
        return joint->GetAnchorB().y / s;
    case 4:
        return joint->GetReactionForce(invDt).x;
    case 5:
        return joint->GetReactionForce(invDt).y;
    case 6:
        return joint->GetReactionTorque(invDt);
    case 7:
        if (isRevolute) return revolute()->GetMotorSpeed();
        if (isPrismatic) return prismatic()->GetMotorSpeed();
        if (isWheel) return wheel()->GetMotorSpeed();
        return 0;
    // A revolute joint answers its present angle, a weld the fixed reference angle it was made
    // with, both in radians.
    case 8:
        if (isRevolute) return revolute()->GetJointAngle();
        if (kind == PHYSICS_JOINT_WELD) return static_cast<b2WeldJoint*>(joint)->GetReferenceAngle();
        return 0;
    case 9:
        if (isRevolute) return revolute()->GetMotorTorque(ownInvDt);
        if (isWheel) return wheel()->GetMotorTorque(ownInvDt);
        return 0;
    case 10:
        if (isRevolute) return revolute()->GetMaxMotorTorque();
        if (isWheel) return wheel()->GetMaxMotorTorque();
        return 0;
    case 11:
        if (isPrismatic) return prismatic()->GetJointTranslation() / s;
        if (isWheel) return wheel()->GetJointTranslation() / s;
        return 0;
    case 12:
        if (isPrismatic) return prismatic()->GetJointSpeed();
        if (isWheel) return wheel()->GetJointLinearSpeed();
        return 0;
    case 13:
        return isPrismatic ? prismatic()->GetMotorForce(ownInvDt) : 0;
    case 14:
        return isPrismatic ? prismatic()->GetMaxMotorForce() : 0;
    case 15:
        if (kind == PHYSICS_JOINT_DISTANCE) return distance()->GetLength() / s;
        // The length the pulley was made with, not the present distance to its ground anchor.
        if (kind == PHYSICS_JOINT_PULLEY) return static_cast<b2PulleyJoint*>(joint)->GetLengthA() / s;
        return 0;
    case 16:
        return kind == PHYSICS_JOINT_PULLEY ? static_cast<b2PulleyJoint*>(joint)->GetLengthB() / s : 0;
    case 17:
        return IsSpring(kind) ? record->dampingRatio : 0;
    case 18:
        return IsSpring(kind) ? record->frequency : 0;
    case 19:
        // Box2D holds the limits in radians; they are answered in degrees.
        return isRevolute ? Physics_RadiansToDegrees(revolute()->GetLowerLimit()) : 0;
    case 20:
        return isRevolute ? Physics_RadiansToDegrees(revolute()->GetUpperLimit()) : 0;
    case 21:
        return isRevolute && revolute()->IsLimitEnabled() ? 1 : 0;
    case 22:
        // The cast fits because a rope is built as a b2DistanceJoint. Its length is found here
        // alone, as selector 15 answers 0 for a rope.
        return kind == PHYSICS_JOINT_ROPE ? distance()->GetMaxLength() / s : 0;
    case 23:
        return kind == PHYSICS_JOINT_FRICTION ? static_cast<b2FrictionJoint*>(joint)->GetMaxTorque() : 0;
    case 24:
        return kind == PHYSICS_JOINT_FRICTION ? static_cast<b2FrictionJoint*>(joint)->GetMaxForce() : 0;
    default:
        return 0;
    }
}

// Shares its selector numbers with PhysicsJoint_GetValue. Measured values such as anchors,
// reactions and the joint angle fall to the default and change nothing. A kind without the value
// is skipped silently, whereas a bad value goes to Physics_Refuse and is dropped.
void PhysicsJoint_SetValue(CPhysicsJoint* record, int32_t which, float value) {
    b2Joint* joint = record->joint;
    const PhysicsJointKind kind = record->kind;
    // Stops NaN and infinity for all selectors at once, before a value reaches Box2D or the
    // record.
    if (!Physics_Finite({value})) return void(Physics_Refuse("b2IsValid(value)"));
    auto revolute = [&] { return static_cast<b2RevoluteJoint*>(joint); };
    switch (which) {
    case 7:
        if (!HasMotor(kind)) return;
        WakeBoth(joint->GetBodyA(), joint->GetBodyB());
        if (kind == PHYSICS_JOINT_REVOLUTE) revolute()->SetMotorSpeed(value);
        if (kind == PHYSICS_JOINT_PRISMATIC) static_cast<b2PrismaticJoint*>(joint)->SetMotorSpeed(value);
        if (kind == PHYSICS_JOINT_WHEEL) static_cast<b2WheelJoint*>(joint)->SetMotorSpeed(value);
        return;
    case 10:
        if (kind == PHYSICS_JOINT_REVOLUTE) revolute()->SetMaxMotorTorque(value);
        if (kind == PHYSICS_JOINT_WHEEL) static_cast<b2WheelJoint*>(joint)->SetMaxMotorTorque(value);
        return;
    case 14:
        if (kind == PHYSICS_JOINT_PRISMATIC) static_cast<b2PrismaticJoint*>(joint)->SetMaxMotorForce(value);
        return;
    case 15:
        if (kind == PHYSICS_JOINT_DISTANCE)
            ConfigureDistance(static_cast<b2DistanceJoint*>(joint), value, record->frequency,
                              record->dampingRatio);
        return;
    case 17:
    case 18:
        if (!IsSpring(kind)) return;
        (which == 17 ? record->dampingRatio : record->frequency) = value;
        ConfigureSpring(record);
        return;
    case 19:
    case 20: {
        if (kind != PHYSICS_JOINT_REVOLUTE) return;
        const float radians = Physics_DegreesToRadians(value);
        // One limit is replaced and the other read back, so the pair is checked as it would end
        // up. With limits of 0 and 1 radian, a new lower limit of 1.5 is refused and both stay; to
        // move the range upwards, set the upper limit first.
        const float lower = which == 19 ? radians : revolute()->GetLowerLimit();
        const float upper = which == 20 ? radians : revolute()->GetUpperLimit();
        if (!(lower <= upper)) return void(Physics_Refuse("lower <= upper"));
        revolute()->SetLimits(lower, upper);
        return;
    }
    case 21:
        // The switch arrives as a number: 1 turns the limits on, while 0 and also 0.5 itself turn
        // them off.
        if (kind == PHYSICS_JOINT_REVOLUTE) revolute()->EnableLimit(value > 0.5f);
        return;
    case 22:
        if (kind == PHYSICS_JOINT_ROPE) static_cast<b2DistanceJoint*>(joint)->SetMaxLength(value);
        return;
    case 23:
    case 24: {
        if (kind != PHYSICS_JOINT_FRICTION) return;
        if (value < 0) return void(Physics_Refuse("b2IsValid(force) && force >= 0.0f"));
        auto* friction = static_cast<b2FrictionJoint*>(joint);
        which == 23 ? friction->SetMaxTorque(value) : friction->SetMaxForce(value);
        return;
    }
    default:
        return;
    }
}

// ---- Creation ----

namespace {

// Box2D refuses a joint of a body with itself, and anything while the world steps.
bool BodiesAreSound(const CPhysicsWorld* world, const CPhysicsObject* a, const CPhysicsObject* b) {
    // Neither object may be null, as both are read before any test. A joint can link bodies of one
    // world only, so a body from elsewhere is turned away.
    if (!a->body || !b->body || a->world != world || b->world != world)
        return Physics_Refuse("body belongs to this world");
    if (a->body == b->body) return Physics_Refuse("def->bodyA != def->bodyB");
    if (world->world->IsLocked()) return Physics_Refuse("IsLocked() == false");
    return true;
}

int32_t Create(CPhysicsWorld* world, b2JointDef& definition, PhysicsJointKind kind, float frequency = 0,
               float ratio = 0) {
    // Box2D does not wake bodies when a joint is made, so a sleeping pair would not react to it.
    WakeBoth(definition.bodyA, definition.bodyB);
    CPhysicsJoint* record = PhysicsJoint_Register(world, world->world->CreateJoint(&definition), kind);
    record->frequency = frequency;
    record->dampingRatio = ratio;
    // Has to follow the two assignments above, since ConfigureSpring takes its values from the
    // record.
    if (IsSpring(kind)) ConfigureSpring(record);
    return record->id;
}

} // namespace

int32_t CPhysicsWorld::CreateDistanceJoint(CPhysicsObject* a, CPhysicsObject* b, float x1, float y1, float x2,
                                           float y2, bool collide) {
    if (!BodiesAreSound(this, a, b)) return -1;
    // The comma operator calls Physics_Refuse for its effect and then returns -1, whatever the
    // call answers.
    if (!Physics_Finite({x1, y1, x2, y2})) return Physics_Refuse("anchors are valid"), -1;
    b2DistanceJointDef definition;
    // The distance between the anchors becomes the rest length: 100 units apart at a scale of 0.1
    // gives 10 m. As no frequency is passed on, the joint starts as a rigid rod.
    definition.Initialize(a->body, b->body, b2Vec2(x1 * scale, y1 * scale), b2Vec2(x2 * scale, y2 * scale));
    definition.collideConnected = collide;
    return Create(this, definition, PHYSICS_JOINT_DISTANCE);
}

// Box2D 2.4 has no rope joint: a distance joint with only its upper limit is one.
int32_t CPhysicsWorld::CreateRopeJoint(CPhysicsObject* a, CPhysicsObject* b, float x1, float y1, float x2,
                                       float y2, float maxLength, bool collide) {
    if (!BodiesAreSound(this, a, b)) return -1;
    if (!Physics_Finite({x1, y1, x2, y2, maxLength})) return Physics_Refuse("anchors are valid"), -1;
    b2DistanceJointDef definition;
    definition.bodyA = a->body;
    definition.bodyB = b->body;
    // Filled in by hand because Initialize would tie the limits to the present distance. The
    // anchors therefore have to be brought into each body's frame here.
    definition.localAnchorA = LocalPoint(a->body, x1 * scale, y1 * scale);
    definition.localAnchorB = LocalPoint(b->body, x2 * scale, y2 * scale);
    // Without a stiffness the bodies move freely between the two limits. A maxLength of 50 at a
    // scale of 0.1 lets the rope go taut at 5 m.
    definition.minLength = 0;
    definition.maxLength = maxLength * scale;
    definition.length = maxLength * scale;
    definition.collideConnected = collide;
    WakeBoth(a->body, b->body);
    return PhysicsJoint_Register(this, world->CreateJoint(&definition), PHYSICS_JOINT_ROPE)->id;
}

int32_t CPhysicsWorld::CreateRevoluteJoint(CPhysicsObject* a, CPhysicsObject* b, float x, float y,
                                           float lower, float upper, bool enableLimit, float maxMotorTorque,
                                           float motorSpeed, bool enableMotor, bool collide) {
    if (!BodiesAreSound(this, a, b)) return -1;
    if (!Physics_Finite({x, y, lower, upper, maxMotorTorque, motorSpeed}))
        return Physics_Refuse("b2IsValid"), -1;
    // Box2D stops on inverted limits; they are reported and the upper one raised to the lower.
    if (!(lower <= upper)) {
        Physics_Refuse("lower <= upper");
        // Limits of 1 and 0 become 1 and 1, and the joint is still made.
        upper = lower;
    }
    b2RevoluteJointDef definition;
    definition.Initialize(a->body, b->body, b2Vec2(x * scale, y * scale));
    // Goes in as radians, unlike the limits set through selectors 19 and 20, which are converted
    // from degrees.
    definition.lowerAngle = lower;
    definition.upperAngle = upper;
    definition.enableLimit = enableLimit;
    definition.maxMotorTorque = maxMotorTorque;
    definition.motorSpeed = motorSpeed;
    definition.enableMotor = enableMotor;
    definition.collideConnected = collide;
    return Create(this, definition, PHYSICS_JOINT_REVOLUTE);
}

int32_t CPhysicsWorld::CreatePrismaticJoint(CPhysicsObject* a, CPhysicsObject* b, float x, float y,
                                            float axisX, float axisY, float lower, float upper,
                                            bool enableLimit, float maxMotorForce, float motorSpeed,
                                            bool enableMotor, bool collide) {
    if (!BodiesAreSound(this, a, b)) return -1;
    if (!Physics_Finite({x, y, axisX, axisY, lower, upper, maxMotorForce, motorSpeed}))
        return Physics_Refuse("b2IsValid"), -1;
    if (!(lower <= upper)) {
        Physics_Refuse("m_lowerTranslation <= m_upperTranslation");
        upper = lower;
    }
    b2PrismaticJointDef definition;
    // The axis is a direction and stays unscaled, while the anchor and the limits are lengths: at
    // a scale of 0.1, limits of -20 and 50 become -2 m and 5 m.
    definition.Initialize(a->body, b->body, b2Vec2(x * scale, y * scale), b2Vec2(axisX, axisY));
    definition.lowerTranslation = lower * scale;
    definition.upperTranslation = upper * scale;
    definition.enableLimit = enableLimit;
    definition.maxMotorForce = maxMotorForce;
    definition.motorSpeed = motorSpeed;
    definition.enableMotor = enableMotor;
    definition.collideConnected = collide;
    return Create(this, definition, PHYSICS_JOINT_PRISMATIC);
}

int32_t CPhysicsWorld::CreatePulleyJoint(CPhysicsObject* a, CPhysicsObject* b, float groundX1, float groundY1,
                                         float groundX2, float groundY2, float localX1, float localY1,
                                         float localX2, float localY2, float ratio, bool collide) {
    if (!BodiesAreSound(this, a, b)) return -1;
    if (!Physics_Finite({groundX1, groundY1, groundX2, groundY2, localX1, localY1, localX2, localY2, ratio}))
        return Physics_Refuse("b2IsValid"), -1;
    // Box2D keeps the first length plus ratio times the second constant. At a ratio of 2, the
    // second side getting 1 m shorter lets the first grow by 2 m.
    if (!(ratio > b2_epsilon)) return Physics_Refuse("ratio > b2_epsilon"), -1;
    b2PulleyJointDef definition;
    // Initialize wants world points, so the body anchors are brought out of their bodies' frames,
    // and the present distances to the ground anchors become the pulley's two lengths.
    definition.Initialize(a->body, b->body, b2Vec2(groundX1 * scale, groundY1 * scale),
                          b2Vec2(groundX2 * scale, groundY2 * scale),
                          a->body->GetWorldPoint(b2Vec2(localX1, localY1)),
                          b->body->GetWorldPoint(b2Vec2(localX2, localY2)), ratio);
    definition.collideConnected = collide;
    return Create(this, definition, PHYSICS_JOINT_PULLEY);
}

int32_t CPhysicsWorld::CreateWheelJoint(CPhysicsObject* a, CPhysicsObject* b, float x, float y, float axisX,
                                        float axisY, bool enableMotor, float maxMotorTorque, float motorSpeed,
                                        float frequency, float dampingRatio, bool collide) {
    if (!BodiesAreSound(this, a, b)) return -1;
    if (!Physics_Finite({x, y, axisX, axisY, maxMotorTorque, motorSpeed, frequency, dampingRatio}))
        return Physics_Refuse("b2IsValid"), -1;
    b2WheelJointDef definition;
    definition.Initialize(a->body, b->body, b2Vec2(x * scale, y * scale), b2Vec2(axisX, axisY));
    definition.enableMotor = enableMotor;
    definition.maxMotorTorque = maxMotorTorque;
    definition.motorSpeed = motorSpeed;
    definition.collideConnected = collide;
    // Frequency and ratio travel beside the definition, because the stiffness is worked out from
    // the bodies of the finished joint.
    return Create(this, definition, PHYSICS_JOINT_WHEEL, frequency, dampingRatio);
}

int32_t CPhysicsWorld::CreateWeldJoint(CPhysicsObject* a, CPhysicsObject* b, float x, float y,
                                       float referenceDegrees, float frequency, float dampingRatio,
                                       bool collide) {
    if (!BodiesAreSound(this, a, b)) return -1;
    if (!Physics_Finite({x, y, referenceDegrees, frequency, dampingRatio}))
        return Physics_Refuse("b2IsValid"), -1;
    b2WeldJointDef definition;
    definition.Initialize(a->body, b->body, b2Vec2(x * scale, y * scale));
    // Has to come after Initialize, which sets the reference angle to the present angle between
    // the bodies.
    definition.referenceAngle = -Physics_DegreesToRadians(referenceDegrees);
    definition.collideConnected = collide;
    return Create(this, definition, PHYSICS_JOINT_WELD, frequency, dampingRatio);
}

int32_t CPhysicsWorld::CreateFrictionJoint(CPhysicsObject* a, CPhysicsObject* b, float x, float y,
                                           float maxForce, float maxTorque, bool collide) {
    if (!BodiesAreSound(this, a, b)) return -1;
    if (!Physics_Finite({x, y, maxForce, maxTorque}) || maxForce < 0 || maxTorque < 0)
        return Physics_Refuse("b2IsValid(force) && force >= 0.0f"), -1;
    b2FrictionJointDef definition;
    definition.Initialize(a->body, b->body, b2Vec2(x * scale, y * scale));
    definition.maxForce = maxForce;
    definition.maxTorque = maxTorque;
    definition.collideConnected = collide;
    return Create(this, definition, PHYSICS_JOINT_FRICTION);
}

int32_t CPhysicsWorld::CreateGearJoint(CPhysicsJoint* first, CPhysicsJoint* second, float ratio) {
    auto turns = [](const CPhysicsJoint* record) {
        return record->kind == PHYSICS_JOINT_REVOLUTE || record->kind == PHYSICS_JOINT_PRISMATIC;
    };
    // Both records must be non-null. Other kinds get -1 without a call to Physics_Refuse.
    if (!turns(first) || !turns(second)) return -1;
    if (first->world != this || second->world != this || !Physics_Finite({ratio}))
        return Physics_Refuse("joints belong to this world"), -1;
    // The gear acts on the second body of each joint, so those two must be different and dynamic.
    // A joint that pins a wheel to static ground therefore needs the ground as its first body.
    b2Body* a = first->joint->GetBodyB();
    b2Body* b = second->joint->GetBodyB();
    if (a == b || a->GetType() != b2_dynamicBody || b->GetType() != b2_dynamicBody)
        return Physics_Refuse("m_bodyA->m_type == b2_dynamicBody"), -1;
    // Tested here because a gear is made from joint records and does not pass through
    // BodiesAreSound.
    if (world->IsLocked()) return Physics_Refuse("IsLocked() == false"), -1;
    b2GearJointDef definition;
    definition.bodyA = a;
    definition.bodyB = b;
    definition.joint1 = first->joint;
    definition.joint2 = second->joint;
    definition.ratio = ratio;
    return Create(this, definition, PHYSICS_JOINT_GEAR);
}

// ---- Debug view of one body's joints ----

void PhysicsJoint_DrawBodyJoints(b2Body* body, float k) {
    // Joints without a record are skipped, and kinds that have no case below, such as gears and
    // ropes, stay undrawn.
    for (b2JointEdge* edge = body->GetJointList(); edge; edge = edge->next) {
        const CPhysicsJoint* record = PhysicsJoint_FindByJoint(edge->joint);
        if (!record) continue;
        b2Joint* joint = edge->joint;
        const b2Vec2 a = joint->GetAnchorA();
        const b2Vec2 b = joint->GetAnchorB();
        switch (record->kind) {
        case PHYSICS_JOINT_REVOLUTE: {
            const float x = a.x * k, y = a.y * k;
            // The 2 units are added after scaling, so the cross has the same size at any k. An
            // anchor at (5, 3) with k = 10 gives a cross from (48, 28) to (52, 32).
            Draw_Line(x - 2, y - 2, x + 2, y + 2);
            Draw_Line(x - 2, y + 2, x + 2, y - 2);
            break;
        }
        case PHYSICS_JOINT_PRISMATIC:
            // Runs to the origin of the body being drawn, so the same joint gives a different line
            // from each of its bodies.
            Draw_Line(a.x * k, a.y * k, body->GetPosition().x * k, body->GetPosition().y * k);
            break;
        case PHYSICS_JOINT_DISTANCE:
            Draw_Line(a.x * k, a.y * k, b.x * k, b.y * k);
            break;
        case PHYSICS_JOINT_PULLEY: {
            auto* pulley = static_cast<b2PulleyJoint*>(joint);
            const b2Vec2 groundA = pulley->GetGroundAnchorA(), groundB = pulley->GetGroundAnchorB();
            // Draws the side that hangs on this body and leaves the other side to the other body.
            // The line between the ground anchors is drawn from both.
            if (joint->GetBodyA() == body)
                Draw_Line(a.x * k, a.y * k, groundA.x * k, groundA.y * k);
            else
                Draw_Line(b.x * k, b.y * k, groundB.x * k, groundB.y * k);
            Draw_Line(groundA.x * k, groundA.y * k, groundB.x * k, groundB.y * k);
            break;
        }
        default:
            break;
        }
    }
}
