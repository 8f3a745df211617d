// Bounding boxes of instances and their tests against points, rectangles, ellipses, segments and other
// instances: integer boxes reject first, then oriented boxes, then the sprites' pixels.

#include "Object/Instance_Geometry.h"
#include "Support/Support_Angles.h"

#include <algorithm>
#include <cmath>
#include "Animation/SkeletonAnimation_Class.h"
#include "Value/ValueConversion.h"
#include "Base/Profiler.h"
#include "Object/Instance.h"
#include "Object/Instance_Collision.h"
#include "Option/Option_Main.h"
#include "Sprite/Sprite_Collision.h"
#include "Sprite/Sprite_Main.h"

namespace {

// right + 1 and the like without overflow.
int64_t Next(int32_t value) {
    return int64_t(value) + 1;
}

// Turns an exclusive right or bottom edge into the last pixel inside the box, so 116 becomes 115.
// INT32_MIN stays as it is instead of wrapping round to the largest value.
int32_t LessOne(int32_t value) {
    return value == INT32_MIN ? INT32_MIN : value - 1;
}

// Copies the stored edges without refreshing them, so a caller that needs the current box has to
// refresh it first.
CollisionBox BoxOf(const CInstance* instance) {
    return {instance->bboxLeft, instance->bboxTop, instance->bboxRight, instance->bboxBottom};
}

int32_t Frame(const CInstance* instance) {
    return TruncateToInt32(instance->imageIndex);
}

// The shape's extent from the origin along one axis, scaled: xa and xb of the rotated box.
void ScaledExtent(int32_t low, int32_t high, int32_t origin, float scale, float& a, float& b) {
    // The far edge is inclusive, hence the + 1. Edges 0 and 31 with origin 16 give -16 and 16 at
    // scale 1, but 16 and -16 at scale -1, so a may exceed b and callers must not assume an order.
    a = static_cast<float>(double(std::min(low, high)) - origin) * scale;
    b = static_cast<float>(double(std::max(low, high)) - origin + 1) * scale;
}

void Order(int32_t& low, int32_t& high) {
    if (low > high) std::swap(low, high);
}

// Whether [low, high] meets the box's [first, last + 1).
bool RangeMeets(float low, float high, int32_t first, int32_t last) {
    // With a box of 10 to 19, a point at 19.5 meets it and one at 20 misses, while a range ending
    // exactly at 10 still meets.
    return !(low >= static_cast<float>(Next(last)) || high < static_cast<float>(first));
}

bool RectangleMeetsBox(const CInstance* instance, float x1, float y1, float x2, float y2) {
    return RangeMeets(std::min(x1, x2), std::max(x1, x2), instance->bboxLeft, instance->bboxRight) &&
           RangeMeets(std::min(y1, y2), std::max(y1, y2), instance->bboxTop, instance->bboxBottom);
}

CollisionBox RoundedRectangle(float x1, float y1, float x2, float y2) {
    return {RoundToInt32(std::min(x1, x2)), RoundToInt32(std::min(y1, y2)), RoundToInt32(std::max(x1, x2)),
            RoundToInt32(std::max(y1, y2))};
}

const CSprite* MaskSprite(const CInstance* instance) {
    return Sprite_Data(instance->MaskSpriteIndex());
}

// When neither flag is set, the upright integer box stands for the shape even if the instance is
// rotated. The sprite must not be null.
bool TestsOrientedBox(const CSprite* sprite) {
    return sprite->precise || sprite->rotatedRect;
}

// Projects the points on the axis (kept in single precision) and gives their range.
void Project(const double* points, int32_t count, float nx, float ny, float& low, float& high) {
    // The range starts from the first point, not from zero, so it is also right when all
    // projections lie on one side of zero. The count must be at least 1.
    low = high = static_cast<float>(points[0] * nx + points[1] * ny);
    for (int32_t i = 1; i < count; ++i) {
        const auto p = static_cast<float>(points[2 * i] * nx + points[2 * i + 1] * ny);
        low = std::min(low, p);
        high = std::max(high, p);
    }
}

bool SeparatedOn(const double a[8], const double b[8], float nx, float ny) {
    float aLow, aHigh, bLow, bHigh;
    Project(a, 4, nx, ny, aLow, aHigh);
    Project(b, 4, nx, ny, bLow, bHigh);
    // Ranges that only touch count as separated, so boxes sharing an edge do not overlap.
    return bLow >= aHigh || aLow >= bHigh;
}

// A segment is a line of pixels: like the boxes, it meets a box whose top or left edge it lies on and
// misses one whose bottom or right edge it lies on. So each axis points right or down, and the box's
// range on it is half open.
bool SegmentSeparatedOn(const double box[8], const double segment[4], float nx, float ny) {
    if (ny < 0 || (ny == 0 && nx < 0)) nx = -nx, ny = -ny;
    float boxLow, boxHigh, segmentLow, segmentHigh;
    Project(box, 4, nx, ny, boxLow, boxHigh);
    Project(segment, 2, nx, ny, segmentLow, segmentHigh);
    // With a box range of 10 to 20, a segment lying at 10 meets the box and one lying at 20 is
    // separated. The two comparisons differ on purpose: making both strict or both inclusive would
    // change which edges count.
    return segmentLow >= boxHigh || segmentHigh < boxLow;
}

} // namespace

// Converts a box edge to a whole pixel: 10.75 becomes 10 when truncating and 11 when rounding.
// Collision_Instance picks its position conversion by the same condition, so change the two
// together to keep the pixel masks aligned with the boxes.
int32_t Box_Convert(double value) {
    if (Options.spatialIndex && !Options.boxCompatibility) return TruncateToInt32(value);
    return RoundToInt32(value);
}

// Recomputes the stored box, whose right and bottom edges are inclusive, from the skeleton, the
// bare position, the upright sprite or the rotated sprite, in that order of choice. It also sets
// the instance's precise flag, which the tests below read.
void CInstance::Compute_BoundingBox(bool updateSpatialIndex) {
    const ProfileScope marker(PROFILE_ENGINE, PROFILE_COMPUTE_BOUNDING_BOX);
    // Has to be read before any edge is written, because the tree looks for the existing entry
    // under its old rectangle.
    const CollisionBox old = BoxOf(this);
    const CSprite* sprite = MaskSprite(this);
    if (SkeletonIntoBox()) {
        precise = true;
    } else if (!sprite) {
        // Without a mask sprite the box is the single pixel at the position, truncated whatever
        // the options say.
        bboxLeft = bboxRight = TruncateToInt32(x);
        bboxTop = bboxBottom = TruncateToInt32(y);
        precise = false;
    } else if (imageAngle == 0) {
        const auto width = static_cast<float>(double(sprite->bboxRight) - sprite->bboxLeft + 1);
        const auto height = static_cast<float>(double(sprite->bboxBottom) - sprite->bboxTop + 1);
        bboxLeft =
            Box_Convert(static_cast<float>(double(sprite->bboxLeft) - sprite->originX) * imageXScale + x);
        // The right edge is built on the converted left edge, not on x, so a fractional position
        // does not change the width when the scaled width is whole. For sprite edges 0 to 31,
        // origin 16, x 100 and scale 1, left is 84 and right is 32 + 84 = 116, lowered to 115
        // below.
        bboxRight = Box_Convert(width * imageXScale + static_cast<float>(bboxLeft));
        bboxTop =
            Box_Convert(static_cast<float>(double(sprite->bboxTop) - sprite->originY) * imageYScale + y);
        bboxBottom = Box_Convert(height * imageYScale + static_cast<float>(bboxTop));
        // A negative scale leaves the edges swapped: at scale -1 the same example gives left 116
        // and right 84. They must be sorted while the far edge is still exclusive, so that the
        // subtraction below lands on the larger one and the box is again 84 to 115.
        Order(bboxLeft, bboxRight);
        Order(bboxTop, bboxBottom);
        // At scale 0 both edges are equal here, so right ends up one below left. EntryRectOf sorts
        // the edges before such a box goes into the tree.
        bboxRight = LessOne(bboxRight);
        bboxBottom = LessOne(bboxBottom);
    } else {
        float xa, xb, ya, yb;
        ScaledExtent(sprite->bboxLeft, sprite->bboxRight, sprite->originX, imageXScale, xa, xb);
        ScaledExtent(sprite->bboxTop, sprite->bboxBottom, sprite->originY, imageYScale, ya, yb);
        const float radians = DegreesToRadiansSingle(imageAngle);
        const float c = std::cos(radians), s = std::sin(radians);
        // A corner's x offset is c * x + s * y, and the two terms vary independently, so adding
        // their minimums gives the leftmost of the four corners without computing each one. At 90
        // degrees, with c taken as 0, extents of -16 to 16 across and 0 to 8 down at position 100,
        // 100 give left 100, right 107, top 84 and bottom 115.
        bboxLeft = Box_Convert(x + std::min(c * xa, c * xb) + std::min(s * ya, s * yb));
        bboxRight = LessOne(Box_Convert(x + std::max(c * xa, c * xb) + std::max(s * ya, s * yb)));
        // The y offset is c * y - s * x, so the top edge subtracts the largest s term and the
        // bottom edge the smallest.
        bboxTop = Box_Convert(y + std::min(c * ya, c * yb) - std::max(s * xa, s * xb));
        bboxBottom = LessOne(Box_Convert(y + std::max(c * ya, c * yb) - std::min(s * xa, s * xb)));
    }
    // An instance with a skeleton is skipped so that its mask sprite does not overwrite the flag
    // set above.
    if (sprite && !skeleton) precise = sprite->precise;
    bboxDirty = false;
    // Passing false updates only the instance's fields, and the tree entry keeps its old
    // rectangle.
    if (updateSpatialIndex) RTree_UpdateInstance(this, old);
}

void CInstance::RefreshBoundingBox() {
    // A skeleton's box follows its animation, which no setter marks.
    if (bboxDirty || skeleton) Compute_BoundingBox(true);
}

// Gives the corners as x, y pairs going round the box, so the first two edges are adjacent sides,
// as OBB_EdgeNormals needs. The far sides are exclusive: a 32 pixel wide mask spans 32 units.
// Without a mask sprite all four corners fall on the rounded position.
void CInstance::GetOrientedBox(double corners[8]) {
    const CSprite* sprite = MaskSprite(this);
    float xa = 0, xb = 0, ya = 0, yb = 0;
    if (sprite) {
        ScaledExtent(sprite->bboxLeft, sprite->bboxRight, sprite->originX, imageXScale, xa, xb);
        ScaledExtent(sprite->bboxTop, sprite->bboxBottom, sprite->originY, imageYScale, ya, yb);
    }
    // The negated angle makes the usual rotation formula below turn the same way as
    // Compute_BoundingBox, which writes the signs out instead.
    const double radians = -double(DegreesToRadiansSingle(imageAngle));
    const double c = std::cos(radians), s = std::sin(radians);
    const double xs[4] = {xa, xb, xb, xa}, ys[4] = {ya, ya, yb, yb};
    for (int32_t i = 0; i < 4; ++i) {
        corners[2 * i] = std::nearbyint(x + c * xs[i] - s * ys[i]);
        corners[2 * i + 1] = std::nearbyint(y + c * ys[i] + s * xs[i]);
    }
}

// Opposite sides of the box are parallel, so the normals of two adjacent sides cover all four.
// Only the first three corners are read. A side from 84, 50 to 116, 50 gives a normal along y.
void OBB_EdgeNormals(const double corners[8], float normals[4]) {
    for (int32_t edge = 0; edge < 2; ++edge) {
        const auto dx = static_cast<float>(corners[2 * edge + 2] - corners[2 * edge]);
        const auto dy = static_cast<float>(corners[2 * edge + 3] - corners[2 * edge + 1]);
        const float length = std::sqrt(dx * dx + dy * dy);
        normals[2 * edge] = -dy / length;
        normals[2 * edge + 1] = dx / length;
    }
}

// Two convex shapes are apart exactly when their ranges are apart on the normal of some side, so
// one separating axis among the four settles it.
bool OBB_Overlap(const double a[8], const double b[8]) {
    float normals[8];
    OBB_EdgeNormals(a, normals);
    OBB_EdgeNormals(b, normals + 4);
    for (int32_t axis = 0; axis < 4; ++axis)
        if (SeparatedOn(a, b, normals[2 * axis], normals[2 * axis + 1])) return false;
    return true;
}

bool OBB_OverlapSegment(const double box[8], const double segment[4]) {
    float normals[4];
    OBB_EdgeNormals(box, normals);
    for (int32_t axis = 0; axis < 2; ++axis)
        if (SegmentSeparatedOn(box, segment, normals[2 * axis], normals[2 * axis + 1])) return false;
    const auto dx = static_cast<float>(segment[2] - segment[0]);
    const auto dy = static_cast<float>(segment[3] - segment[1]);
    const float length = std::sqrt(dx * dx + dy * dy);
    // The segment's own normal catches a slanted segment that passes close by a corner, which the
    // box's axes alone can miss. A segment of zero length makes this normal NaN, every comparison
    // on it is false, and the box's axes decide alone.
    return !SegmentSeparatedOn(box, segment, -dy / length, dx / length);
}

// Works from the current position, scale and angle, not from the stored edges, so it does not
// depend on a refreshed box.
bool CInstance::OrientedBoxesOverlap(CInstance* a, CInstance* b) {
    double boxA[8], boxB[8];
    a->GetOrientedBox(boxA);
    b->GetOrientedBox(boxB);
    return OBB_Overlap(boxA, boxB);
}

bool CInstance::OrientedBoxOverlapsSegment(float x1, float y1, float x2, float y2) {
    double box[8];
    GetOrientedBox(box);
    const double segment[4] = {x1, y1, x2, y2};
    return OBB_OverlapSegment(box, segment);
}

bool EllipseContainsPoint(const CollisionBox& rect, double x, double y) {
    // Centre and radii are whole numbers: edges 0 and 9 give centre 4 and radius 4. The sums are
    // widened first so that far-apart edges cannot overflow. Edges less than two apart give radius
    // 0, and the division then yields infinity or NaN, so no point counts as inside.
    const int64_t cx = (int64_t(rect.left) + rect.right) / 2, rx = (int64_t(rect.right) - rect.left) / 2;
    const int64_t cy = (int64_t(rect.top) + rect.bottom) / 2, ry = (int64_t(rect.bottom) - rect.top) / 2;
    const double u = (x - double(cx)) / double(rx), v = (y - double(cy)) / double(ry);
    return u * u + v * v <= 1;
}

// --- tests --------------------------------------------------------------------------------------------

bool CInstance::CollisionPoint(float px, float py, bool preciseTest) {
    // Setters may only have marked the box as out of date, so it is refreshed before its edges are
    // read. This can also move the instance's entry in the tree.
    RefreshBoundingBox();
    if (marked || !RangeMeets(px, px, bboxLeft, bboxRight) || !RangeMeets(py, py, bboxTop, bboxBottom))
        return false;
    if (skeleton) return !preciseTest || !precise || skeleton->CollidePoint(SkeletonPlacement(), px, py);
    const CSprite* sprite = MaskSprite(this);
    // A sprite without masks is never hit by a point, even inside the box and even when the test
    // is not precise.
    if (!sprite || !sprite->HasMasks()) return false;
    if (!preciseTest || !sprite->precise) return true;
    return sprite->CollisionPoint(Frame(this), BoxOf(this), RoundToInt32(x), RoundToInt32(y), imageXScale,
                                  imageYScale, imageAngle, RoundToInt32(px), RoundToInt32(py));
}

bool CInstance::CollisionRectangle(float x1, float y1, float x2, float y2, bool preciseTest) {
    RefreshBoundingBox();
    if (marked || !RectangleMeetsBox(this, x1, y1, x2, y2)) return false;
    // The box alone decides here, before any look at the masks. An instance with neither skeleton
    // nor mask sprite can therefore be hit through its one-pixel box, unlike in CollisionPoint.
    if (!preciseTest || !precise) return true;
    if (skeleton) return skeleton->CollideRectangle(SkeletonPlacement(), x1, y1, x2, y2);
    const CSprite* sprite = MaskSprite(this);
    if (!sprite || !sprite->HasMasks()) return false;
    return sprite->CollisionRectangle(Frame(this), BoxOf(this), RoundToInt32(x), RoundToInt32(y), imageXScale,
                                      imageYScale, imageAngle, RoundedRectangle(x1, y1, x2, y2));
}

bool CInstance::CollisionEllipse(float x1, float y1, float x2, float y2, bool preciseTest) {
    RefreshBoundingBox();
    if (marked || !RectangleMeetsBox(this, x1, y1, x2, y2)) return false;
    const CollisionBox rect = RoundedRectangle(x1, y1, x2, y2);
    // An ellipse that is flat after rounding, such as one from x 10.2 to 10.4, has no usable
    // radius and is tested as a rectangle with the unrounded coordinates.
    if (rect.left == rect.right || rect.top == rect.bottom)
        return CollisionRectangle(x1, y1, x2, y2, preciseTest);
    const float cx = (x1 + x2) * 0.5f, cy = (y1 + y2) * 0.5f;
    // The rectangles already meet, so if the ellipse's centre lies within the box's columns or
    // rows, the ellipse reaches the box. Otherwise the box's nearest point to the centre is a
    // corner, and one of the corners has to be inside the ellipse.
    const bool coarse =
        (cx >= float(bboxLeft) && cx <= float(bboxRight)) ||
        (cy >= float(bboxTop) && cy <= float(bboxBottom)) || EllipseContainsPoint(rect, bboxLeft, bboxTop) ||
        EllipseContainsPoint(rect, bboxLeft, bboxBottom) || EllipseContainsPoint(rect, bboxRight, bboxTop) ||
        EllipseContainsPoint(rect, bboxRight, bboxBottom);
    if (!coarse) return false;
    if (!preciseTest || !precise) return true;
    if (skeleton)
        return skeleton->CollideEllipse(SkeletonPlacement(), float(rect.left), float(rect.top),
                                        float(rect.right), float(rect.bottom));
    const CSprite* sprite = MaskSprite(this);
    if (!sprite || !sprite->HasMasks()) return false;
    return sprite->CollisionEllipse(Frame(this), BoxOf(this), RoundToInt32(x), RoundToInt32(y), imageXScale,
                                    imageYScale, imageAngle, rect);
}

bool CInstance::CollisionSegment(float x1, float y1, float x2, float y2, bool preciseTest) {
    RefreshBoundingBox();
    if (std::min(x1, x2) >= float(Next(bboxRight)) || std::max(x1, x2) < float(bboxLeft) ||
        std::min(y1, y2) >= float(Next(bboxBottom)) || std::max(y1, y2) < float(bboxTop) || marked)
        return false;
    // Ordering the ends by x leaves one clipping case for each side. The y values travel with
    // their ends, so y1 may still be greater than y2.
    if (x1 > x2) {
        std::swap(x1, x2);
        std::swap(y1, y2);
    }
    if (x1 < float(bboxLeft)) {
        // The + 1 keeps the divisor at 1 or more, so a vertical segment cannot divide by zero.
        // From 0, 0 to 9, 19 the slope is 20 / 10 = 2, and clipping to a left edge of 4 moves y1
        // to 8.
        const auto slope = static_cast<float>((double(y2) - y1 + 1) / (double(x2) - x1 + 1));
        y1 = y1 + slope * (float(bboxLeft) - x1);
        x1 = float(bboxLeft);
    }
    if (x2 > float(Next(bboxRight))) {
        // The slope is taken again because the left end may have just moved.
        const auto slope = static_cast<float>((double(y2) - y1 + 1) / (double(x2) - x1 + 1));
        y2 = y2 + slope * (float(Next(bboxRight)) - x2);
        x2 = float(Next(bboxRight));
    }
    // A slanted segment can pass the first rejection and still run wholly above or below the box
    // once it is cut to the box's columns.
    if ((float(bboxTop) > y1 && float(bboxTop) > y2) ||
        (y1 >= float(Next(bboxBottom)) && y2 >= float(Next(bboxBottom))))
        return false;
    if (skeleton)
        return !preciseTest || !precise || skeleton->CollideLine(SkeletonPlacement(), x1, y1, x2, y2);
    const CSprite* sprite = MaskSprite(this);
    if (!sprite || sprite->frameCount <= 0) return false;
    // The oriented box is checked even when the test is not precise, so a rotated instance is not
    // hit in the empty corners of its upright box.
    if (TestsOrientedBox(sprite) && !OrientedBoxOverlapsSegment(x1, y1, x2, y2)) return false;
    if (!preciseTest || !precise) return true;
    return sprite->CollisionLine(Frame(this), BoxOf(this), RoundToInt32(x), RoundToInt32(y), imageXScale,
                                 imageYScale, imageAngle, RoundToInt32(x1), RoundToInt32(y1),
                                 RoundToInt32(x2), RoundToInt32(y2));
}

bool Collision_Instance(CInstance* self, CInstance* other, bool precise) {
    const ProfileScope marker(PROFILE_ENGINE, PROFILE_COLLISION_INSTANCE);
    if (self == other || self->marked || other->marked) return false;
    // Both boxes are refreshed on each call because collision events can move instances after
    // their pair was gathered, and ApplyPairRule tests the pair again after moving them.
    other->RefreshBoundingBox();
    self->RefreshBoundingBox();
    // Inclusive edges are compared as half-open ranges: 0 to 31 and 32 to 63 are neighbours and do
    // not collide.
    if (!(other->bboxLeft < Next(self->bboxRight) && Next(other->bboxRight) > self->bboxLeft &&
          other->bboxTop < Next(self->bboxBottom) && Next(other->bboxBottom) > self->bboxTop))
        return false;
    if (self->skeleton) return Collision_InstanceSkeleton(self, other, precise);
    // The arguments are swapped because Collision_InstanceSkeleton requires its first instance to
    // have the skeleton.
    if (other->skeleton) return Collision_InstanceSkeleton(other, self, precise);
    const CSprite* selfSprite = MaskSprite(self);
    const CSprite* otherSprite = MaskSprite(other);
    if (!selfSprite || !otherSprite || selfSprite->frameCount < 1 || otherSprite->frameCount < 1)
        return false;
    // One sprite with either flag is enough to compare both oriented boxes.
    if ((TestsOrientedBox(selfSprite) || TestsOrientedBox(otherSprite)) &&
        !CInstance::OrientedBoxesOverlap(self, other))
        return false;
    // Pixels are compared if at least one of the sprites is precise.
    if (!precise || (!selfSprite->precise && !otherSprite->precise)) return true;
    const bool truncate = Options.spatialIndex && !Options.boxCompatibility;
    auto position = [truncate](float value) {
        return truncate ? TruncateToInt32(value) : RoundToInt32(value);
    };
    return PreciseCollision(selfSprite, Frame(self), BoxOf(self), position(self->x), position(self->y),
                            self->imageXScale, self->imageYScale, self->imageAngle, otherSprite, Frame(other),
                            BoxOf(other), position(other->x), position(other->y), other->imageXScale,
                            other->imageYScale, other->imageAngle);
}

bool Collision_InstanceSkeleton(CInstance* self, CInstance* other, bool precise) {
    self->RefreshBoundingBox();
    other->RefreshBoundingBox();
    if (!(other->bboxLeft < Next(self->bboxRight) && Next(other->bboxRight) > self->bboxLeft &&
          other->bboxTop < Next(self->bboxBottom) && Next(other->bboxBottom) > self->bboxTop))
        return false;
    const CSprite* otherSprite = MaskSprite(other);
    // Past this check an instance without a skeleton has a sprite with at least one frame, which
    // lets the last call dereference otherSprite.
    if (!other->skeleton && (!otherSprite || otherSprite->frameCount < 1)) return false;
    if (!precise || (!self->precise && !other->precise)) return true;
    if (other->skeleton)
        return self->skeleton->CollideSkeleton(self->SkeletonPlacement(), *other->skeleton,
                                               other->SkeletonPlacement());
    return self->skeleton->CollideSprite(self->SkeletonPlacement(), *otherSprite, other->bboxLeft,
                                         other->bboxTop, other->bboxRight, other->bboxBottom,
                                         other->SkeletonPlacement());
}
