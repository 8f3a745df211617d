// A posed skeleton's bounding polygons tested against points, lines, rectangles, ellipses, other
// skeletons and sprite masks.
#include "Animation/SkeletonAnimation_Class.h"

#include "Sprite/Sprite_Class.h"

#include <algorithm>
#include <cmath>

namespace {

// Multiplying by this turns degrees into the radians that cos and sin expect, so 90 becomes about
// 1.5708.
constexpr double kDegreesToRadians = 0.01745329238474369;

// The polygon is a flat list of x, y pairs and a vertex on the border counts as inside. Only
// vertices are tested, so the caller must have ruled out crossing edges first, and left and top
// must not exceed right and bottom.
bool PolygonHasPointInside(const std::vector<float>& polygon, float left, float top, float right,
                           float bottom) {
    for (size_t i = 0; i + 1 < polygon.size(); i += 2)
        if (polygon[i] >= left && polygon[i] <= right && polygon[i + 1] >= top && polygon[i + 1] <= bottom)
            return true;
    return false;
}

// A sampling bound as an integer, held where the conversion is defined.
int32_t SampleBound(float value) {
    // The cast drops the fraction towards zero, so 12.7 gives 12 and -3.5 gives -3.
    return static_cast<int32_t>(std::clamp(value, -1.0e7f, 1.0e7f));
}

} // namespace

bool CSkeletonInstance::CollidePoint(const Placement& pose, float px, float py) {
    // The test reads the polygons in bounds, which belong to the latest pose, so posing comes
    // first. PoseAt passes no instance, so a collision check does not run the animation-update
    // event.
    PoseAt(pose);
    return bounds.ContainsPoint(px, py);
}

bool CSkeletonInstance::CollideLine(const Placement& pose, float x1, float y1, float x2, float y2) {
    PoseAt(pose);
    return bounds.IntersectsSegment(x1, y1, x2, y2);
}

bool CSkeletonInstance::CollideRectangle(const Placement& pose, float x1, float y1, float x2, float y2) {
    PoseAt(pose);
    // The diagonal is tried first, then the four sides. Corner order does not matter here, as the
    // same segments result.
    if (bounds.IntersectsSegment(x1, y1, x2, y2) || bounds.IntersectsSegment(x1, y1, x2, y1) ||
        bounds.IntersectsSegment(x2, y1, x2, y2) || bounds.IntersectsSegment(x2, y2, x1, y2) ||
        bounds.IntersectsSegment(x1, y2, x1, y1))
        return true;
    // Neither edge crossing: one shape may still lie wholly inside the other.
    if (bounds.ContainsPoint(x1, y1)) return true;
    // The corners may arrive in either order, while the vertex test compares against a sorted
    // range.
    const float left = std::min(x1, x2), right = std::max(x1, x2);
    const float top = std::min(y1, y2), bottom = std::max(y1, y2);
    // With no side crossed, a polygon that has one vertex in the rectangle lies wholly in it, so a
    // single vertex settles the answer.
    for (const auto& polygon : bounds.polygons)
        if (PolygonHasPointInside(polygon, left, top, right, bottom)) return true;
    return false;
}

// Samples whole-number points where the ellipse's box overlaps the skeleton's bounds, and reports
// a hit at the first point that lies in both the ellipse and a polygon.
bool CSkeletonInstance::CollideEllipse(const Placement& pose, float x1, float y1, float x2, float y2) {
    PoseAt(pose);
    if (bounds.Count() == 0) return false;
    const auto ix1 = static_cast<int32_t>(x1), iy1 = static_cast<int32_t>(y1);
    const auto ix2 = static_cast<int32_t>(x2), iy2 = static_cast<int32_t>(y2);
    // Centre and radii use integer division: a box from 10 to 21 has centre 15 and radius 5.
    const int32_t cx = (ix1 + ix2) / 2, cy = (iy1 + iy2) / 2;
    const int32_t rx = (ix2 - ix1) / 2, ry = (iy2 - iy1) / 2;
    // The radii are divisors below, so a box less than two units wide or high ends here as no hit.
    if (rx == 0 || ry == 0) return false;
    const float w = bounds.maxX - bounds.minX, h = bounds.maxY - bounds.minY;
    const bool plain = pose.xscale == 1 && pose.yscale == 1 && std::fabs(pose.angle) < 0.0001f;
    const double c = std::cos(-pose.angle * kDegreesToRadians), s = std::sin(-pose.angle * kDegreesToRadians);
    // The loops cover only the overlap of the two boxes. If the boxes are apart, or x1 lies right
    // of x2, left ends up beyond right and nothing is sampled.
    const int32_t left = SampleBound(std::max(bounds.minX, x1));
    const int32_t right = SampleBound(std::min(bounds.maxX, x2));
    const int32_t top = SampleBound(std::max(bounds.minY, y1));
    const int32_t bottom = SampleBound(std::min(bounds.maxY, y2));
    for (int32_t i = left; i <= right; ++i)
        for (int32_t j = top; j <= bottom; ++j) {
            // Scaled by the radii the ellipse becomes a unit circle; with centre 15 and radius 5,
            // i = 20 gives ex = 1, which still counts when ey is 0.
            const double ex = double(i - cx) / rx, ey = double(j - cy) / ry;
            if (ex * ex + ey * ey > 1) continue;
            double u, v;
            if (plain) {
                u = i - static_cast<int32_t>(bounds.minX - 0.5f);
                v = j - static_cast<int32_t>(bounds.minY - 0.5f);
            } else {
                // Undoes the pose's rotation and scale about its position, then measures from the
                // corner of the bounds.
                const double dx = i - pose.x, dy = j - pose.y;
                u = std::floor((c * dx + s * dy) / pose.xscale + pose.x - bounds.minX);
                v = std::floor((c * dy - s * dx) / pose.yscale + pose.y - bounds.minY);
            }
            if (u < 0 || u >= w || v < 0 || v >= h) continue;
            if (bounds.ContainsPoint(float(i), float(j))) return true;
        }
    return false;
}

bool CSkeletonInstance::CollideSkeleton(const Placement& pose, CSkeletonInstance& other,
                                        const Placement& otherPose) {
    PoseAt(pose);
    // Both skeletons need their own pose before either set of polygons is compared.
    other.PoseAt(otherPose);
    for (const auto& polygon : other.bounds.polygons) {
        // Clearing the lowest bit drops an unpaired trailing value, so the wrap below lands on a
        // whole x, y pair.
        const size_t n = polygon.size() & ~size_t(1);
        for (size_t k = 0; k + 1 < n; k += 2) {
            // The last vertex joins back to the first: with n = 8, k = 6 gives next = 0.
            const size_t next = (k + 2) % n;
            if (bounds.IntersectsSegment(polygon[k], polygon[k + 1], polygon[next], polygon[next + 1]))
                return true;
        }
    }
    return false;
}

bool CSkeletonInstance::CollideSprite(const Placement& pose, const CSprite& other, int32_t otherLeft,
                                      int32_t otherTop, int32_t otherRight, int32_t otherBottom,
                                      const Placement& otherPose) {
    PoseAt(pose);
    if (bounds.Count() == 0) return false;
    // The masks have to be built before their presence and count are read.
    other.BuildMasks();
    const int32_t masks = other.HasMasks() ? std::max(other.maskCount, other.frameCount) : 0;
    // While this stays null, the sprite's whole width by height rectangle counts as solid.
    const uint8_t* mask = nullptr;
    if (other.precise && masks > 0) {
        // The frame wraps in both directions: with four masks, 5 becomes 1, and -1 leaves
        // remainder -1, which is raised to 3.
        int32_t frame = otherPose.frame % masks;
        if (frame < 0) frame += masks;
        mask = other.FrameMask(frame);
    }
    const double radians = -otherPose.angle * kDegreesToRadians;
    const double c = std::cos(radians), s = std::sin(radians);
    const int32_t left = SampleBound(std::max(bounds.minX, float(otherLeft)));
    const int32_t right = SampleBound(std::min(bounds.maxX, float(otherRight)));
    const int32_t top = SampleBound(std::max(bounds.minY, float(otherTop)));
    const int32_t bottom = SampleBound(std::min(bounds.maxY, float(otherBottom)));
    for (int32_t i = left; i <= right; ++i)
        for (int32_t j = top; j <= bottom; ++j) {
            const double dx = i - otherPose.x, dy = j - otherPose.y;
            // Takes the world point back into the sprite's image: offset from its position,
            // rotation undone, scale divided out, origin added.
            const double fu = (c * dx + s * dy) / otherPose.xscale + other.originX;
            const double fv = (c * dy - s * dx) / otherPose.yscale + other.originY;
            // Stated as a negated range check so that a NaN from a zero scale is rejected too, and
            // placed ahead of the casts so they only see values inside the image.
            if (!(fu >= 0 && fu < other.width && fv >= 0 && fv < other.height)) continue;
            const auto u = static_cast<int32_t>(fu), v = static_cast<int32_t>(fv);
            // The mask holds one byte per pixel, row by row: in a sprite 16 wide, u = 3 and v = 2
            // read byte 35.
            if (mask && mask[size_t(v) * size_t(other.width) + size_t(u)] == 0) continue;
            if (bounds.ContainsPoint(float(i), float(j))) return true;
        }
    return false;
}
