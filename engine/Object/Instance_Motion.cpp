// Motion of instances: speed and direction kept consistent with hspeed and vspeed, friction and gravity,
// paths, alarms, and the setters that reshape an instance. Every change of shape or place marks the
// bounding box for recomputation and the instance for the spatial index.

#include <cmath>
#include "Object/Instance.h"
#include "Support/Support_Angles.h"
#include "Object/Instance_Collision.h"
#include "Path/Path_Class.h"
#include "Path/Path_Main.h"

namespace {

// Degrees to radians through the single-precision pi, kept in single precision.
// A computed value within 0.0001 of its nearest integer becomes that integer.
float Snap(float value) {
    // Without the snap, right angles leave tiny remainders: speed 4 at direction 90 would give an
    // hSpeed of about -0.0000002 instead of 0.
    const float nearest = std::nearbyint(value);
    return std::fabs(value - nearest) < 0.0001f ? nearest : value;
}

// Stores a value that differs from the field's; an equal one changes nothing.
template <typename T> bool StoreChange(T& field, T value) {
    if (value == field) return false;
    field = value;
    return true;
}

} // namespace

// Nothing is recomputed here; Save, for example, works the box out when it finds the flag set.
void CInstance::MarkGeometryDirty() {
    bboxDirty = true;
    RTree_MarkInstanceDirty(this);
}

// Takes speed and direction as given and overwrites the two components. Y grows downwards, hence
// the negated speed: speed 5 at direction 90 gives hSpeed 0 and vSpeed -5.
void CInstance::ComputeHVSpeed() {
    const float radians = DegreesToRadiansSingle(direction);
    hSpeed = Snap(std::cos(radians) * speed);
    vSpeed = Snap(std::sin(radians) * -speed);
    MarkGeometryDirty();
}

// The reverse of ComputeHVSpeed, with the components as the source. Two zero components give
// direction 0, so the earlier direction is lost, whereas ComputeHVSpeed at speed 0 leaves it
// alone.
void CInstance::ComputeSpeedAndDirection() {
    if (hSpeed == 0) {
        direction = vSpeed > 0 ? 270.0f : vSpeed < 0 ? 90.0f : 0.0f;
    } else {
        // With y downwards the angle comes out clockwise, so it is negated into 0 to 360:
        // components (3, 3) give 45 and so 315, while (3, -3) give -45 and so 45.
        const auto degrees =
            static_cast<float>(std::atan2(double(vSpeed), double(hSpeed)) * 180.0 / kPiSingle);
        direction = degrees > 0 ? 360.0f - degrees : -degrees;
    }
    // Snap can lift a value just under 360 to 360 itself; the remainder brings that back to 0.
    direction = std::fmod(Snap(direction), 360.0f);
    speed = Snap(std::sqrt(hSpeed * hSpeed + vSpeed * vSpeed));
    MarkGeometryDirty();
}

// NaN differs from everything, itself included, so it is always stored.
void CInstance::SetSpeed(float value) {
    // A negative speed is kept along with the direction: -2 at direction 0 gives hSpeed -2. Once a
    // component changes, the same kind of motion is expressed as a positive speed at direction
    // 180.
    if (StoreChange(speed, value)) ComputeHVSpeed();
}

void CInstance::SetHSpeed(float value) {
    if (StoreChange(hSpeed, value)) ComputeSpeedAndDirection();
}

void CInstance::SetVSpeed(float value) {
    if (StoreChange(vSpeed, value)) ComputeSpeedAndDirection();
}

void CInstance::SetDirection(float value) {
    // Only finite values can be brought into range by steps of 360. Far ones are brought near first:
    // the steps would take millions of turns or, once a step no longer moves the float, never end.
    if (std::isfinite(value)) {
        // The remainder keeps its sign, so the loops below still have to lift a negative one.
        if (std::fabs(value) >= 16777216.0f) value = std::fmod(value, 360.0f);
        while (value < 0)
            value += 360;
        while (value > 360)
            value -= 360;
    }
    // The loops let exactly 360 through, and it becomes 0 here; -90 arrives as 270.
    direction = std::fmod(value, 360.0f);
    ComputeHVSpeed();
}

// Adds a vector to the motion and derives speed and direction from the sum: hSpeed 3 with 4 added
// towards 90 gives vSpeed -4 and speed 5.
void CInstance::AddMotion(float towards, float amount) {
    const float radians = DegreesToRadiansSingle(towards);
    hSpeed += std::cos(radians) * amount;
    vSpeed = vSpeed - std::sin(radians) * amount;
    ComputeSpeedAndDirection();
}

// Friction works on the speed left by earlier steps; gravity is added afterwards, so this step's
// pull is not slowed.
void CInstance::ApplyFrictionAndGravity() {
    if (friction != 0) {
        const float slowed = speed > 0 ? speed - friction : speed + friction;
        const float before = speed;
        // Friction that would carry the speed past zero stops the instance: 0.3 less 0.5 becomes
        // 0, not -0.2. A negative friction speeds it up. Stopping this way keeps the direction.
        if ((speed > 0 && slowed < 0) || (speed < 0 && slowed > 0))
            speed = 0;
        else if (speed != 0 && slowed != speed)
            speed = slowed;
        if (speed != before) ComputeHVSpeed();
    }
    if (gravity != 0) AddMotion(gravityDirection, gravity);
}

void CInstance::SetPosition(float newX, float newY) {
    // An unchanged place does not prove an unchanged box when the box comes from a skeleton's
    // pose, so such instances are marked every time. The call may also create the skeleton.
    if (!GetSkeleton() && newX == x && newY == y) return;
    x = newX;
    y = newY;
    MarkGeometryDirty();
}

void CInstance::SetImageXScale(float value) {
    if (StoreChange(imageXScale, value)) MarkGeometryDirty();
}

void CInstance::SetImageYScale(float value) {
    if (StoreChange(imageYScale, value)) MarkGeometryDirty();
}

void CInstance::SetImageAngle(float value) {
    if (StoreChange(imageAngle, value)) MarkGeometryDirty();
}

void CInstance::SetMaskIndex(int32_t sprite) {
    if (StoreChange(maskIndex, sprite)) MarkGeometryDirty();
}

int32_t CInstance::GetAlarm(int32_t index) const {
    // An index out of range reads as -1, and SetAlarm ignores it.
    return index >= 0 && index < INSTANCE_ALARM_COUNT ? alarm[index] : -1;
}

void CInstance::SetAlarm(int32_t index, int32_t value) {
    if (index >= 0 && index < INSTANCE_ALARM_COUNT) alarm[index] = value;
}

void CInstance::SetPathPosition(float position) {
    // fmax prefers a number to NaN, so a NaN position becomes 0.
    pathPosition = std::fmin(std::fmax(position, 0.0f), 1.0f);
}

void CInstance::SetPathPositionPrevious(float position) {
    pathPositionPrevious = std::fmin(std::fmax(position, 0.0f), 1.0f);
}

void CInstance::SetPathSpeed(float value) {
    pathSpeed = value;
}

void CInstance::StartPath(int32_t path, float speedValue, float scale, float orientation, bool relative,
                          int32_t endAction) {
    pathIndex = path;
    if (path < 0) return;
    const CPath* data = Path_Data(path);
    // UpdatePath divides by the length, so a path without one is refused; the negated test refuses
    // a NaN length too.
    if (!data || !(data->GetLength() > 0)) {
        pathIndex = -1;
        return;
    }
    pathSpeed = speedValue;
    // A negative speed starts at the far end and runs backwards.
    pathPosition = speedValue >= 0 ? 0.0f : 1.0f;
    pathPositionPrevious = pathPosition;
    pathScale = scale;
    if (scale < 0) {
        pathIndex = -1;
        return;
    }
    pathOrientation = orientation;
    pathEndAction = endAction;
    // The path's first point is laid on the instance's present place and nothing moves yet.
    if (relative) {
        pathOriginX = x;
        pathOriginY = y;
        return;
    }
    const float from = speedValue >= 0 ? 0.0f : 1.0f;
    SetPosition(data->GetX(from), data->GetY(from));
    // UpdatePath adds offsets measured from the path's first point, so with this origin, scale 1
    // and orientation 0 the instance follows the path's own coordinates.
    pathOriginX = data->GetX(0);
    pathOriginY = data->GetY(0);
}

namespace {

// The path's offset (dx, dy) turned by the orientation and scaled, added to the origin.
void PlaceOnPath(float originX, float originY, float dx, float dy, float angle, float scale, float& outX,
                 float& outY) {
    // Positive angles turn counterclockwise on screen: the offset (10, 0) at 90 degrees and scale
    // 1 becomes (0, -10).
    const float c = std::cos(angle), s = std::sin(angle);
    outX = originX + (c * dx + s * dy) * scale;
    outY = originY + (c * dy - s * dx) * scale;
}

} // namespace

// Moves the instance one step along its path and returns true when a moving instance reached an
// end in this step. The move is made by setting the position; hSpeed and vSpeed serve only to find
// the direction.
bool CInstance::UpdatePath() {
    const CPath* path = pathIndex >= 0 ? Path_Data(pathIndex) : nullptr;
    if (!path || !(path->GetLength() > 0)) return false;
    const float angle = DegreesToRadiansSingle(pathOrientation);
    float px, py, factor;
    path->GetPosition(pathPosition, px, py, factor);
    // The advance is in unscaled path units. With factor 100, scale 2 and speed 4 it is 2, which
    // PlaceOnPath enlarges to 4 again; on a path of length 200 the position grows by 0.01.
    const float advance = pathSpeed * (factor / (pathScale * 100));
    pathPosition += advance / path->GetLength();
    bool ended = false;
    if (pathPosition >= 1 || pathPosition <= 0) {
        // A path standing still on one of its ends gets here as well, but does not report an end.
        ended = pathSpeed != 0;
        switch (pathEndAction) {
        case 0:
            if (pathSpeed != 0) {
                pathPosition = pathSpeed < 0 ? 0.0f : 1.0f;
                // This ends the path for later steps; the local pointer still serves below to
                // place the instance on the end point.
                pathIndex = -1;
            }
            break;
        case 1:
            // The overshoot carries into the next lap: 1.03 becomes 0.03 and -0.02 becomes 0.98.
            pathPosition += pathPosition < 0 ? 1.0f : -1.0f;
            break;
        case 2: {
            float endX, endY;
            // The turned and scaled vector from first to last point moves the origin, so the next
            // lap begins where this one finished.
            PlaceOnPath(0, 0, path->GetX(1) - path->GetX(0), path->GetY(1) - path->GetY(0), angle, pathScale,
                        endX, endY);
            const float sign = pathPosition < 0 ? -1.0f : 1.0f;
            pathOriginX += sign * endX;
            pathOriginY += sign * endY;
            pathPosition -= sign;
            break;
        }
        case 3:
            if (pathPosition < 0) {
                pathPosition = -pathPosition;
                pathSpeed = std::fabs(pathSpeed);
            } else {
                // The overshoot is reflected and the run reversed: 1.03 becomes 0.97 with a
                // negative speed.
                pathPosition = 2 - pathPosition;
                pathSpeed = -std::fabs(pathSpeed);
            }
            break;
        default:
            pathPosition = 1;
            pathIndex = -1;
            break;
        }
    }
    // The end action may have changed the position, so the point is read again.
    path->GetPosition(pathPosition, px, py, factor);
    float newX, newY;
    PlaceOnPath(pathOriginX, pathOriginY, px - path->GetX(0), py - path->GetY(0), angle, pathScale, newX,
                newY);
    if (newX - x != hSpeed) {
        hSpeed = newX - x;
        ComputeSpeedAndDirection();
    }
    if (newY - y != vSpeed) {
        vSpeed = newY - y;
        ComputeSpeedAndDirection();
    }
    // The direction of travel is known now. Setting speed to 0 through ComputeHVSpeed clears both
    // components but keeps that direction, so the step is not also left behind as speed.
    if (speed != 0) {
        speed = 0;
        ComputeHVSpeed();
    }
    SetPosition(newX, newY);
    return ended;
}
