/*
 * Steps a room's Box2D world once a frame and carries the results between bodies and instances.
 * Binding a fixture builds a shape, claims a collision category for the instance's object and
 * makes the body on first use. A step moves path-following instances, runs the sub-steps while the
 * listener stacks contacts, copies body positions back to the instances, then pops the contacts as
 * collision events. The current contact is set just for the span of those events, and the contact
 * queries answer from it. Positions are multiplied by the scale on the way into Box2D and divided
 * by it on the way out.
 */
#include "Physics/PhysicsWorld_Class.h"

#include "Base/Profiler.h"
#include "Object/Instance.h"
#include "Object/Instance_Collision.h"
#include "Object/Object_Lists.h"
#include "Object/Object_Main.h"
#include "Physics/PhysicsDebugRender.h"
#include "Physics/PhysicsFixture_Class.h"
#include "Physics/PhysicsJoint.h"
#include "Physics/PhysicsObject_Class.h"
#include "Physics/Physics_Box2D.h"
#include "Room/CRoom.h"
#include "Run/Run_Event.h"
#include "Base/Runner_Package.h"
#include "Base/ErrorReport.h"
#include "Support/Support_Various.h"
#include "Value/ValueConversion.h"
#include "Platform/MemoryManager.h"

#include <algorithm>
#include <cstdio>

// Records every solved contact, and sensor contacts when they begin (sensors are never solved).
class CRunnerContactListener : public b2ContactListener {
  public:
    explicit CRunnerContactListener(CPhysicsWorld* world) : world_(world) {}
    // Contacts between two solid fixtures are left to PostSolve here, otherwise their first touch
    // would be recorded twice.
    void BeginContact(b2Contact* contact) override {
        if (contact->GetFixtureA()->IsSensor() || contact->GetFixtureB()->IsSensor())
            world_->contacts.Push(contact);
    }
    void PostSolve(b2Contact* contact, const b2ContactImpulse*) override { world_->contacts.Push(contact); }

  private:
    // Not owned: the world owns this listener and deletes its Box2D world before the listener
    // goes.
    CPhysicsWorld* world_;
};

namespace {

// Positive pulls down the screen, since y points down. A world made from a room's own fields has
// this replaced by the room's gravity straight away.
constexpr float DefaultGravityY = 10.0f;
// However fast a script asks the world to update, a frame takes no more sub-steps than this, so the
// game keeps running (and past 2^24 a float count would never go down).
constexpr int32_t MaxSubSteps = 1000;

} // namespace

// The count of steps left, n, starts at updateSpeed / speed and falls by 1 a step, so the times
// add up to one frame of 1 / speed seconds. At 60 updates and speed 40, n is 1.5 and gives 1/60
// then 0.5/60, together 1/40. At 30 updates and speed 60, n is 0.5 and gives a single step of
// 1/60. When the cap cuts the list short, the world advances by less than a frame.
std::vector<float> Physics_SubStepTimes(int32_t updateSpeed, int32_t speed) {
    std::vector<float> times;
    if (updateSpeed <= 0 || speed <= 0) return times;
    const float u = static_cast<float>(updateSpeed);
    const float dt = 1.0f / u;
    float n = u / static_cast<float>(speed);
    for (int32_t step = 0; n > 0 && step < MaxSubSteps; ++step, n -= 1.0f)
        times.push_back(n > 1.0f ? dt : n * dt);
    return times;
}

void Physics_RotateOffset(float angle, float& ox, float& oy) {
    if (ox == 0 && oy == 0) return;
    const float c = std::cos(angle), s = std::sin(angle);
    // Both results are worked out before either is stored, because the second still needs the old
    // ox. A quarter turn takes (1, 0) to (0, 1), which is clockwise on screen with y down.
    const float x = ox * c - oy * s;
    const float y = oy * c + ox * s;
    ox = x;
    oy = y;
}

int32_t Physics_FrameSpeed(const CRoom& room) {
    return PackageIsVersion2 ? TruncateToInt32(Timer_GetFPS(&GameTimer)) : room.speed;
}

// A source world wins over the room's own fields, even when the room itself asks for no physics.
// The caller owns the world returned.
CPhysicsWorld* Physics_CreateRoomWorld(const CRoom& room, const CPhysicsWorld* source) {
    if (source) return new CPhysicsWorld(*source);
    if (!room.physicsWorld) return nullptr;
    auto* world = new CPhysicsWorld(room.pixelsToMetres, Physics_FrameSpeed(room));
    world->SetGravity(static_cast<float>(room.gravityX), static_cast<float>(room.gravityY));
    return world;
}

// The Box2D world has to exist before Init, which hooks the listener, filter, debug view and
// particle system onto it.
CPhysicsWorld::CPhysicsWorld(float scale, int32_t updateSpeed) : updateSpeed(updateSpeed), scale(scale) {
    world = new b2World(b2Vec2(0.0f, DefaultGravityY));
    Init();
}

// Bodies, joints, contacts, categories and particles start empty, and the copy is unpaused even if
// the source was paused.
CPhysicsWorld::CPhysicsWorld(const CPhysicsWorld& source)
    : updateSpeed(source.updateSpeed), iterations(source.iterations), scale(source.scale) {
    world = new b2World(source.world->GetGravity());
    Init();
}

void CPhysicsWorld::Init() {
    paused = false;
    currentContact = nullptr;
    // Box2D keeps plain pointers to the listener, filter and debug view, so these members must
    // live as long as the b2World does.
    listener_ = std::make_unique<CRunnerContactListener>(this);
    world->SetContactListener(listener_.get());
    filter_ = std::make_unique<CPhysicsContactFilter>();
    world->SetContactFilter(filter_.get());
    for (PhysicsCategory& category : categories)
        category = PhysicsCategory{};
    debugRender_ = std::make_unique<CPhysicsDebugRender>(this);
    world->SetDebugDraw(debugRender_.get());
    particles = std::make_unique<ParticleSystem>(world);
    // Clearing the slots as a group is freed keeps the id table from holding a pointer to a dead
    // group.
    particles->onGroupFreed = [this](ParticleGroup* group) { ForgetParticleGroup(group); };
}

// Every body leaves through its own record (joints first), whichever room is current.
CPhysicsWorld::~CPhysicsWorld() {
    // Box2D reports contacts ending while bodies are destroyed; with the listener unhooked first,
    // none of those calls reach a world that is being taken apart.
    world->SetContactListener(nullptr);
    RemoveInstanceBodies();
    DeleteAllJoints();
    // The particle system goes while the group table still exists, because its callback writes to
    // that table, and before the Box2D world it was built on.
    particles.reset();
    MemoryManager_Free(particleGroups);
    particleGroups = nullptr;
    particleGroupSlots = 0;
    // Deleted here rather than left to the members' own destruction, so the listener, filter and
    // debug view outlive the world that points at them.
    delete world;
    world = nullptr;
}

void CPhysicsWorld::Attach(CPhysicsObject* object) {
    objects_.push_back(object);
}

void CPhysicsWorld::Detach(CPhysicsObject* object) {
    // An object that is not in the list is ignored.
    objects_.erase(std::remove(objects_.begin(), objects_.end(), object), objects_.end());
}

void CPhysicsWorld::RemoveInstanceBodies() {
    // The loop ends because deleting a record takes it off the list; a destructor that stopped
    // calling Detach would leave the same dead pointer at the front for ever.
    while (!objects_.empty()) {
        CPhysicsObject* object = objects_.front();
        // Read before the delete, as the record cannot be asked afterwards. The instance's pointer
        // is cleared only if it still names this record.
        CInstance* instance = object->Instance();
        delete object; // detaches itself
        if (instance && instance->physicsBody == object) instance->physicsBody = nullptr;
    }
}

void CPhysicsWorld::SetGravity(float x, float y) {
    world->SetGravity(b2Vec2(x, y));
    // Box2D applies no gravity to a sleeping body, so one resting under the old gravity would hang
    // there until something touched it. With zero gravity there is nothing new to react to, and
    // sleepers stay asleep.
    if (x == 0 && y == 0) return;
    for (b2Body* body = world->GetBodyList(); body; body = body->GetNext())
        if (body->GetType() == b2_dynamicBody && !body->IsAwake()) Physics_Wake(body);
}

float CPhysicsWorld::GravityX() const {
    return world->GetGravity().x;
}

float CPhysicsWorld::GravityY() const {
    return world->GetGravity().y;
}

void CPhysicsWorld::Step(int32_t speed, bool anyPaths) {
    const ProfileScope marker(PROFILE_ENGINE, PROFILE_PHYSICS_WORLD_UPDATE);
    if (speed <= 0) return;
    // Paths come before the pause test, so instances keep following them while the physics is
    // paused.
    if (anyPaths) UpdatePaths();
    if (paused) return;
    // Taken once a frame, before the first sub-step, so the previous position is that of the last
    // frame and not of the last sub-step.
    SavePreviousPositions();
    const b2Vec2 gravity = world->GetGravity();
    // An update speed of 0 or less gives no sub-steps, yet the instances are still refreshed and
    // any waiting contacts still dispatched. The same iteration count serves for velocities and
    // positions.
    for (float dt : Physics_SubStepTimes(updateSpeed, speed)) {
        world->Step(dt, iterations, iterations);
        particles->Step(dt, ParticleVec{gravity.x, gravity.y});
    }
    // Also reached when no sub-step ran, so forces applied by scripts do not pile up from frame to
    // frame.
    world->ClearForces();
    UpdateInstancesFromBodies();
    // Events wait until the sub-steps are over: Box2D is locked inside its own callbacks, and
    // bodies could not be made or destroyed there. By now the instances also stand at their new
    // places.
    DispatchCollisionEvents();
}

void CPhysicsWorld::UpdatePaths() {
    CRoom* room = Run_Room;
    if (!room) return;
    for (CInstance* instance = room->activeInstances.head; instance;) {
        // Read ahead, because the end-of-path event can run code that takes this instance out of
        // the list.
        CInstance* next = instance->depthNext;
        if (instance->pathIndex >= 0) {
            if (instance->UpdatePath())
                PerformEventForInstance(instance, instance, EVENT_OTHER, OTHER_END_OF_PATH);
            // Fetched after the event, which may have changed the instance's body. Static and
            // kinematic bodies follow their instance; a dynamic one is left to the solver, and a
            // body of another world is not touched.
            CPhysicsObject* object = instance->physicsBody;
            if (object && object->world == this && object->Type() != PHYSICS_DYNAMIC)
                object->SetPosition(instance->x * scale, instance->y * scale);
        }
        instance = next;
    }
}

void CPhysicsWorld::SavePreviousPositions() {
    for (b2Body* body = world->GetBodyList(); body; body = body->GetNext()) {
        CInstance* instance = Physics_BodyInstance(body);
        if (!instance || !instance->physicsBody) continue;
        instance->physicsBody->previousX = body->GetPosition().x;
        instance->physicsBody->previousY = body->GetPosition().y;
    }
}

void CPhysicsWorld::UpdateInstancesFromBodies() {
    // Room units per metre: a scale of 0.1 gives 10.
    const float k = static_cast<float>(1.0 / double(scale));
    for (b2Body* body = world->GetBodyList(); body; body = body->GetNext()) {
        CInstance* instance = Physics_BodyInstance(body);
        if (!instance || !instance->physicsBody) continue;
        const float a = body->GetAngle();
        // The offset is in room units and turns with the body, undoing what BindFixture did. With
        // scale 0.1, offset (8, 0) and no rotation, an instance at x 100 has its body at 9.2, and
        // 9.2 * 10 + 8 is 100 again.
        float ox = instance->physicsBody->offsetX, oy = instance->physicsBody->offsetY;
        Physics_RotateOffset(a, ox, oy);
        instance->x = body->GetPosition().x * k + ox;
        instance->y = body->GetPosition().y * k + oy;
        // Negated because body angles grow clockwise on screen while image angles grow the other
        // way.
        instance->SetImageAngle(-Physics_RadiansToDegrees(a));
        // The bounding box and the instance's entry in the spatial tree both depend on position
        // and angle, so they are marked stale together.
        instance->bboxDirty = true;
        RTree_MarkInstanceDirty(instance);
    }
}

void CPhysicsWorld::DispatchCollisionEvents() {
    while (PhysicsContact* record = contacts.Pop()) {
        // A fixture can vanish between the sub-step and this event, for instance when an earlier
        // event destroyed its body; such a record is dropped.
        if (!record->fixtureA || !record->fixtureB) continue;
        CInstance* a = Physics_BodyInstance(record->fixtureA->GetBody());
        CInstance* b = Physics_BodyInstance(record->fixtureB->GetBody());
        if (!a || !b) continue;
        // Makes the contact queries answer for this record during both events; outside them they
        // find no contact.
        currentContact = record;
        PerformEventForInstance(a, b, EVENT_COLLISION, b->objectIndex);
        PerformEventForInstance(b, a, EVENT_COLLISION, a->objectIndex);
        currentContact = nullptr;
    }
}

// ---- Collision categories ----

namespace {

// The partners of an object in the collision pair list, in list order (an (o, o) entry once).
std::vector<int32_t> PartnersOf(int32_t objectIndex) {
    std::vector<int32_t> partners;
    for (int32_t i = 0; i < CollisionPairs.count; ++i) {
        const CollisionPair& pair = CollisionPairs.pairs[i];
        // For object 1, the pairs (1, 2), (3, 1) and (1, 1) give 2, 3 and 1.
        int32_t partner = -1;
        if (pair.first == objectIndex)
            partner = pair.second;
        else if (pair.second == objectIndex)
            partner = pair.first;
        if (partner != -1) partners.push_back(partner);
    }
    return partners;
}

} // namespace

int32_t CPhysicsWorld::AssignCategory(int32_t objectIndex) {
    // The whole table is searched for the object before a free slot is taken, so an object does
    // not end up with two. Slot 5 gets category bit 32. With all 32 slots taken the failure is
    // reported and the answer is -1.
    for (int32_t slot = 0; slot < PHYSICS_CATEGORY_SLOTS; ++slot)
        if (categories[slot].objectIndex == objectIndex) return slot;
    for (int32_t slot = 0; slot < PHYSICS_CATEGORY_SLOTS; ++slot) {
        if (categories[slot].objectIndex != -1) continue;
        categories[slot] = PhysicsCategory{objectIndex, 1u << slot, 0};
        return slot;
    }
    char text[1024];
    snprintf(
        text, sizeof text,
        "Unable to assign a collision category for object %s.\nConsider using parenting to reduce collision "
        "overheads where possible.",
        Object_Name(objectIndex));
    ReportScriptError(text, false);
    return -1;
}

// Climbs the parents while the parent has the same number of partners, so that relatives share one
// of the 32 slots. If object 7 and its parent 4 both have 3 partners and the grandparent 2 has 5,
// the owner is 4. Only the counts are compared, not the partners themselves.
int32_t CPhysicsWorld::FindCategoryOwner(int32_t objectIndex, int32_t pairCount) {
    int32_t current = objectIndex;
    // Bounded by the object count, so a parent loop in a damaged package cannot hang the step.
    for (int32_t guard = Object_Number(); guard > 0; --guard) {
        const CObject* object = ObjectByIndex(current);
        if (!object || object->parentIndex < 0 || !Object_Exists(object->parentIndex)) break;
        if (static_cast<int32_t>(PartnersOf(object->parentIndex).size()) != pairCount) break;
        current = object->parentIndex;
    }
    return current;
}

int32_t CPhysicsWorld::CategoryForObject(int32_t objectIndex) {
    const std::vector<int32_t> partners = PartnersOf(objectIndex);
    // An object with no collision partners uses up no slot.
    if (partners.empty()) return -1;
    const int32_t owner = FindCategoryOwner(objectIndex, static_cast<int32_t>(partners.size()));
    const int32_t slot = AssignCategory(owner);
    if (slot < 0) return -1;
    // Links both ways with partners that already hold a slot; the others link up when their own
    // turn comes. Say objects 3 and 8 are partners: 3 takes slot 0 and finds no slot for 8, then 8
    // takes slot 1, gets mask bit 1 and adds bit 2 to the mask of slot 0. The bits are or-ed in,
    // so repeating this changes nothing.
    for (int32_t partner : partners) {
        for (PhysicsCategory& other : categories) {
            if (other.objectIndex != partner) continue;
            categories[slot].maskBits |= other.categoryBits;
            other.maskBits |= categories[slot].categoryBits;
        }
    }
    return slot;
}

// Fixtures carry their own copy of the bits, so a mask widened by a later object has to be written
// out again to those already made. The group index is kept as it is.
void CPhysicsWorld::ApplyCollisionFilters() {
    for (b2Body* body = world->GetBodyList(); body; body = body->GetNext()) {
        CInstance* instance = Physics_BodyInstance(body);
        if (!instance || !instance->physicsBody || instance->physicsBody->categorySlot < 0) continue;
        const PhysicsCategory& category = categories[instance->physicsBody->categorySlot];
        for (b2Fixture* fixture = body->GetFixtureList(); fixture; fixture = fixture->GetNext())
            Physics_SetFilter(fixture, category.categoryBits, category.maskBits,
                              fixture->GetFilterData().groupIndex);
    }
}

// ---- Binding ----

namespace {

// The Box2D shape of a definition, or false (with the hook's report) when Box2D would refuse it.
struct BuiltShape {
    b2CircleShape circle;
    b2PolygonShape polygon;
    b2EdgeShape edge;
    b2ChainShape chain;
    // Points at one of the members above, so a copied BuiltShape would still refer to the first
    // one's shape. Null means the definition has no shape.
    const b2Shape* shape = nullptr;
};

bool BuildShape(const CPhysicsFixture* fixture, CInstance* instance, BuiltShape& built) {
    std::vector<b2Vec2> points;
    for (const PhysicsPoint& point : fixture->points)
        points.emplace_back(point.x, point.y);
    const int32_t count = static_cast<int32_t>(points.size());
    switch (fixture->shape) {
    case PhysicsShape::None:
        // Succeeds with a null shape, which leaves the report to BindFixture.
        return true;
    case PhysicsShape::Circle:
        if (!Physics_Finite({fixture->radius}) || fixture->radius < 0)
            return Physics_Refuse("circle radius >= 0");
        built.circle.m_radius = fixture->radius;
        built.shape = &built.circle;
        return true;
    case PhysicsShape::Box:
        if (!Physics_Finite({fixture->halfWidth, fixture->halfHeight}) ||
            !Physics_PolygonIsSound(std::vector<b2Vec2>{{-fixture->halfWidth, -fixture->halfHeight},
                                                        {fixture->halfWidth, -fixture->halfHeight},
                                                        {fixture->halfWidth, fixture->halfHeight},
                                                        {-fixture->halfWidth, fixture->halfHeight}}
                                        .data(),
                                    4))
            return Physics_Refuse("area > b2_epsilon");
        // Negative half sizes pass as their absolute values: SetAsBox assumes positive ones, and
        // its normals would otherwise point the wrong way.
        built.polygon.SetAsBox(std::fabs(fixture->halfWidth), std::fabs(fixture->halfHeight));
        built.shape = &built.polygon;
        return true;
    case PhysicsShape::Edge:
        if (count != 2 || !Physics_Finite({points[0].x, points[0].y, points[1].x, points[1].y}))
            return Physics_Refuse("edge points are valid");
        built.edge.SetTwoSided(points[0], points[1]);
        built.shape = &built.edge;
        return true;
    case PhysicsShape::Polygon:
        if (count <= 2) {
            char text[1024];
            snprintf(text, sizeof text, "Too few vertices in polygon shape fixture for %s",
                     Object_Name(instance->objectIndex));
            ReportScriptError(text, true);
            return false;
        }
        if (!Physics_PolygonIsSound(points.data(), count)) return Physics_Refuse("3 <= count && count <= 8");
        built.polygon.Set(points.data(), count);
        built.shape = &built.polygon;
        return true;
    case PhysicsShape::Chain:
        if (!Physics_ChainIsSound(points.data(), count, fixture->loop))
            return Physics_Refuse("b2DistanceSquared(v1, v2) > b2_linearSlop * b2_linearSlop");
        // A loop has no ends and needs no ghost vertices. For an open chain from (0, 0) to (10, 0)
        // they come out at (-10, 0) and (20, 0).
        if (fixture->loop)
            built.chain.CreateLoop(points.data(), count);
        else // ghost vertices that continue the end edges straight on
            built.chain.CreateChain(points.data(), count, 2.0f * points[0] - points[1],
                                    2.0f * points[count - 1] - points[count - 2]);
        built.shape = &built.chain;
        return true;
    }
    return false;
}

// Negative or non-finite material values never reach Box2D.
bool MaterialIsSound(const CPhysicsFixture* fixture) {
    // Density and both dampings must be 0 or more; friction and restitution are tested just for
    // being finite.
    if (!Physics_Finite({fixture->density, fixture->friction, fixture->restitution}) || fixture->density < 0)
        return Physics_Refuse("b2IsValid(density) && density >= 0.0f");
    if (!Physics_Finite({fixture->linearDamping, fixture->angularDamping}) || fixture->linearDamping < 0 ||
        fixture->angularDamping < 0)
        return Physics_Refuse("b2IsValid(bd->linearDamping) && bd->linearDamping >= 0.0f");
    return true;
}

b2BodyType BodyTypeOf(const CPhysicsFixture* fixture) {
    // Density outranks the kinematic flag: a kinematic definition with density 0.5 still makes a
    // dynamic body.
    if (fixture->density > 0) return b2_dynamicBody;
    return fixture->kinematic ? b2_kinematicBody : b2_staticBody;
}

} // namespace

int32_t CPhysicsWorld::BindFixture(const CPhysicsFixture* fixture, CInstance* instance, float ox, float oy) {
    BuiltShape built;
    // Shape, material, world lock and ownership are checked before a category slot is claimed, so
    // these refusals leave the category table and the instance unchanged.
    if (!BuildShape(fixture, instance, built)) return -1;
    if (!built.shape) {
        char text[1024];
        snprintf(text, sizeof text, "No fixture shape data present for %s\n",
                 Object_Name(instance->objectIndex));
        ReportError(text, true);
        return -1;
    }
    if (!MaterialIsSound(fixture)) return -1;
    if (world->IsLocked()) return Physics_Refuse("m_world->IsLocked() == false"), -1;
    CPhysicsObject* object = instance->physicsBody;
    if (object && object->world != this) return Physics_Refuse("body belongs to this world"), -1;
    const int32_t slot = CategoryForObject(instance->objectIndex);
    // Without a slot the fixture gets category and mask bits of 0.
    const PhysicsCategory bits = slot >= 0 ? categories[slot] : PhysicsCategory{};
    b2FixtureDef definition;
    definition.shape = built.shape;
    definition.friction = fixture->friction;
    definition.restitution = fixture->restitution;
    definition.density = fixture->density;
    definition.isSensor = fixture->sensor;
    definition.filter.groupIndex = fixture->group;
    // The bits travel in the user data because Box2D's own filter fields are 16 bits wide, too few
    // for 32 slots.
    definition.userData.pointer = Physics_PackFilter(bits.categoryBits, bits.maskBits);
    const b2BodyType type = BodyTypeOf(fixture);
    if (object) {
        // The body takes its type from the first fixture it is given, and again from the next one
        // after it has lost them all. For an existing body the new definition's damping, awake
        // flag and offset are not used.
        if (!object->body->GetFixtureList()) object->body->SetType(type);
        return object->AddFixture(object->body->CreateFixture(&definition));
    }
    const float angle = -Physics_DegreesToRadians(instance->imageAngle);
    float rx = ox, ry = oy;
    // The offset is turned before it is subtracted. At image angle 90 the body angle is -pi/2 and
    // an offset of (8, 0) becomes (0, -8), so the body sits 8 room units below the instance.
    Physics_RotateOffset(angle, rx, ry);
    b2BodyDef bodyDefinition;
    bodyDefinition.type = type;
    bodyDefinition.angle = angle;
    bodyDefinition.position.Set((instance->x - rx) * scale, (instance->y - ry) * scale);
    bodyDefinition.linearDamping = fixture->linearDamping;
    bodyDefinition.angularDamping = fixture->angularDamping;
    bodyDefinition.allowSleep = true;
    bodyDefinition.awake = fixture->awake;
    // This is how the loops over the body list get back from a body to its instance.
    bodyDefinition.userData.pointer = reinterpret_cast<uintptr_t>(instance);
    if (!Physics_Finite({bodyDefinition.position.x, bodyDefinition.position.y, angle}))
        return Physics_Refuse("bd->position.IsValid()"), -1;
    b2Body* body = world->CreateBody(&bodyDefinition);
    b2Fixture* created = body->CreateFixture(&definition);
    object = new CPhysicsObject(this, body, slot, ox, oy);
    instance->physicsBody = object;
    const int32_t id = object->AddFixture(created);
    // Comes after the instance has its record, since bodies without one are skipped. It also hands
    // this object's category to fixtures of partners bound earlier.
    ApplyCollisionFilters();
    return id;
}

bool CPhysicsWorld::TestOverlap(CInstance* instance, CInstance* other, float x, float y, float angle) const {
    if (!instance->physicsBody || !other->physicsBody) return false;
    // The instance's shapes are tested as if placed at x, y and angle, without moving its body;
    // the other body is taken where it stands. One overlapping pair of fixtures is enough.
    const b2Transform placed(b2Vec2(x, y), b2Rot(angle));
    const b2Body* otherBody = other->physicsBody->body;
    for (const b2Fixture* a = instance->physicsBody->body->GetFixtureList(); a; a = a->GetNext())
        for (const b2Fixture* b = otherBody->GetFixtureList(); b; b = b->GetNext())
            if (b2TestOverlap(a->GetShape(), 0, b->GetShape(), 0, placed, otherBody->GetTransform()))
                return true;
    return false;
}

// ---- Collision queries ----

const PhysicsContact* CPhysicsWorld::ContactOf(const CInstance* instance) const {
    const PhysicsContact* contact = currentContact;
    // Checked again here because a script running in the collision event may have removed a
    // fixture since the record was popped.
    if (!contact || !contact->fixtureA || !contact->fixtureB) return nullptr;
    if (Physics_BodyInstance(contact->fixtureA->GetBody()) != instance &&
        Physics_BodyInstance(contact->fixtureB->GetBody()) != instance)
        return nullptr;
    return contact;
}

int32_t CPhysicsWorld::GetCollisionPointCount(const CInstance* instance) const {
    const PhysicsContact* contact = ContactOf(instance);
    return contact ? contact->PointCount() : 0;
}

bool CPhysicsWorld::GetCollisionPoint(const CInstance* instance, int32_t n, float& x, float& y) const {
    const PhysicsContact* contact = ContactOf(instance);
    int32_t index = 0;
    // FindPoint turns n into a manifold and an index within it. When there is no such point, x and
    // y are left as they were.
    const PhysicsManifold* manifold = contact ? contact->FindPoint(n, index) : nullptr;
    if (!manifold) return false;
    const float k = static_cast<float>(1.0 / double(scale));
    x = manifold->pointX[index] * k;
    y = manifold->pointY[index] * k;
    return true;
}

bool CPhysicsWorld::GetCollisionNormal(const CInstance* instance, int32_t n, float& x, float& y) const {
    const PhysicsContact* contact = ContactOf(instance);
    int32_t index = 0;
    const PhysicsManifold* manifold = contact ? contact->FindPoint(n, index) : nullptr;
    if (!manifold) return false;
    // A direction, so it is not scaled, and both instances of the contact get the same one, not
    // flipped for either. Points of one manifold share its normal, which is why the index goes
    // unused.
    x = manifold->normalX;
    y = manifold->normalY;
    return true;
}

void CPhysicsWorld::DrawDebug(uint32_t flags) {
    debugRender_->DrawWorld(flags);
}
