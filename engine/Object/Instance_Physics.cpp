// The body an instance of a physics object gets from its object's shape and material.
#include "Object/Instance.h"
#include "Object/Object_Class.h"
#include "Object/Object_Main.h"
#include "Physics/PhysicsFixture_Class.h"
#include "Physics/PhysicsObject_Class.h"
#include "Physics/PhysicsWorld_Class.h"
#include "Room/CRoom.h"
#include "Base/ErrorReport.h"
#include "Sprite/Sprite_Main.h"

#include <cmath>
#include <cstdio>

namespace {

constexpr int32_t ShapeCircle = 0;
constexpr float ScaleTolerance = 0.0001f;

// The format must hold exactly one %s, which receives the object's name; longer text is cut to fit
// the buffer.
void ReportObjectProblem(const char* format, int32_t objectIndex) {
    char text[1024];
    snprintf(text, sizeof text, format, Object_Name(objectIndex));
    ReportError(text, false);
}

} // namespace

void CInstance::CreatePhysicsBody(CRoom* room) {
    if (!object || !object->UsesPhysics() || !Sprite_Data(spriteIndex) || !room || !room->physics) return;
    const CPhysicsWorld& world = *room->physics;
    const float* points = object->shapePoints;
    const int32_t count = object->shapePointCount;
    CPhysicsFixture fixture(0);
    float offsetX = 0, offsetY = 0;
    if (object->shapeKind == ShapeCircle) {
        // A circle takes two points, that is four floats: the centre in the first two and the
        // radius in the third.
        if (count < 2) {
            ReportObjectProblem("Corrupt shape data for %s\n", objectIndex);
            return;
        }
        float scale = imageXScale;
        // The negated test also catches a NaN scale. After the report the circle is built at scale
        // 1.
        if (!(std::fabs(imageXScale - imageYScale) < ScaleTolerance)) {
            ReportObjectProblem(
                "Image scale for physics object using circle collision should not vary across "
                "axes: %s\n",
                objectIndex);
            scale = 1;
        }
        fixture.SetCircleShape(points[2] * world.scale * scale);
        // The centre is passed as an offset without the world scale, unlike the radius: a centre
        // at 16 with image scale 2 gives -32.
        offsetX = -points[0] * scale;
        offsetY = -points[1] * scale;
    } else {
        fixture.SetPolygonShape();
        // Mirroring on one axis reverses the winding of the points, so they are taken from last to
        // first to restore it. Two negative scales amount to a half turn and need no reversal.
        const bool mirrored = imageXScale * imageYScale < 0;
        for (int32_t i = 0; i < count; ++i) {
            const int32_t at = mirrored ? count - 1 - i : i;
            fixture.points.push_back(
                {points[2 * at] * world.scale * imageXScale, points[2 * at + 1] * world.scale * imageYScale});
        }
    }
    fixture.linearDamping = object->linearDamping;
    fixture.angularDamping = object->angularDamping;
    fixture.sensor = object->sensor;
    // The group is narrowed to 16 bits here.
    fixture.group = static_cast<int16_t>(object->collisionGroup);
    fixture.density = object->density;
    fixture.restitution = object->restitution;
    fixture.friction = object->friction;
    fixture.awake = object->startsAwake;
    fixture.kinematic = object->kinematic;
    room->physics->BindFixture(&fixture, this, offsetX, offsetY);
}

void CInstance::ResetPhysicsBody(CRoom* room) {
    delete physicsBody;
    // The pointer must be cleared first, because CreatePhysicsBody can return early without making
    // a body, and the deleted one would then still be referred to.
    physicsBody = nullptr;
    CreatePhysicsBody(room);
}
