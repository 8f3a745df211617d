// The constraints of a posed skeleton: IK turns one or two bones towards a target bone, a transform
// constraint moves bones' world transforms towards a target's. Each works on world transforms made from
// the local pose, which it leaves as it was, so an animation keys the same local values every frame.
#include "Skeleton/Skeleton_Pose.h"
#include "Support/Support_Angles.h"

#include <cmath>

namespace {

// An angle in degrees brought into [-180, 180] by one turn.
float WrapDegrees(float degrees) {
    // For example, 270 becomes -90, the shorter way round. One turn is enough for inputs from -540
    // to 540.
    if (degrees > 180) return degrees - 360;
    if (degrees < -180) return degrees + 360;
    return degrees;
}

// The difference of two atan2 results is at most two pi either way, so one turn brings it into
// range.
float WrapRadians(float radians) {
    if (radians > kPiFloat) return radians - 2 * kPiFloat;
    if (radians < -kPiFloat) return radians + 2 * kPiFloat;
    return radians;
}

} // namespace

// The solvers work on the applied (local) values, so these are first rebuilt from the world
// transform where a transform constraint has made them stale. With two bones, the first is the
// parent and the second its child, and both must be current before the parent is turned.
void CSkSkeleton::ApplyIk(const CSkIkConstraint& ik, std::vector<bool>& changed) {
    const CSkIkConstraintData& data = *ik.data;
    const CSkBone& target = bones[size_t(data.target)];
    CSkBone& first = bones[size_t(data.bones[0])];
    changed[size_t(data.bones[0])] = true;
    if (!first.appliedValid) UpdateAppliedTransform(first);
    if (data.bones.size() == 1) {
        ApplyIkOneBone(first, target.worldX, target.worldY, ik.mix);
        return;
    }
    CSkBone& second = bones[size_t(data.bones[1])];
    changed[size_t(data.bones[1])] = true;
    if (!second.appliedValid) UpdateAppliedTransform(second);
    ApplyIkTwoBones(first, second, target.worldX, target.worldY, ik.bendDirection, ik.mix);
}

void CSkSkeleton::UpdateAppliedTransform(CSkBone& bone) {
    float pa, pb, pc, pd, px, py;
    ParentFrame(bone, pa, pb, pc, pd, px, py);
    const float determinant = pa * pd - pb * pc;
    // A parent squashed flat has no inverse; the old applied values stay and the bone remains
    // marked as stale.
    if (determinant == 0) return;
    const float inverse = 1 / determinant, dx = bone.worldX - px, dy = bone.worldY - py;
    bone.appliedX = (dx * pd - dy * pb) * inverse;
    bone.appliedY = (dy * pa - dx * pc) * inverse;
    // The local matrix, parent inverse times world: its x column gives rotation and x scale, its y column
    // the y scale and the shear from a right angle. A reflection is kept as a negative y scale. Exact for
    // bones that take all of their parent's transform; a bone of another mode is read as if it took all.
    const float ia = pd * inverse, ib = -pb * inverse, ic = -pc * inverse, id = pa * inverse;
    const float la = ia * bone.a + ib * bone.c, lb = ia * bone.b + ib * bone.d;
    const float lc = ic * bone.a + id * bone.c, ld = ic * bone.b + id * bone.d;
    const float localDeterminant = la * ld - lb * lc;
    bone.appliedShearX = 0;
    bone.appliedScaleX = std::sqrt(la * la + lc * lc);
    bone.appliedScaleY = std::sqrt(lb * lb + ld * ld);
    if (bone.appliedScaleX > 0.0001f) {
        // For a bone mirrored in y (la = 1, ld = -1) the determinant is -1, so the y scale becomes
        // -1. The angle between the axes is then atan2(1, 0) = 90 degrees, which leaves rotation
        // and shear at 0.
        const float sign = localDeterminant < 0 ? -1.0f : 1.0f;
        bone.appliedScaleY *= sign;
        bone.appliedRotation = std::atan2(lc, la) * kRadiansToDegreesFloat;
        const float dot = (la * lb + lc * ld) * sign;
        bone.appliedShearY = std::atan2(std::fabs(localDeterminant), dot) * kRadiansToDegreesFloat - 90;
    } else {
        // An x column of almost no length has no usable direction, so the rotation is taken from
        // the y column, a right angle further on.
        bone.appliedScaleX = 0;
        bone.appliedRotation = std::atan2(ld, lb) * kRadiansToDegreesFloat - 90;
        bone.appliedShearY = 0;
    }
    bone.appliedValid = true;
}

void CSkSkeleton::ApplyIkOneBone(CSkBone& bone, float targetX, float targetY, float alpha) {
    float pa, pb, pc, pd, px, py;
    ParentFrame(bone, pa, pb, pc, pd, px, py);
    const float determinant = pa * pd - pb * pc;
    if (determinant == 0) return;
    const float inverse = 1 / determinant, x = targetX - px, y = targetY - py;
    // The target is brought into the parent's space, relative to the bone's origin. With the
    // target straight up at 90 degrees and the bone at 30, the turn is 60; a mix of 0.5 adds 30 of
    // it.
    const float tx = (x * pd - y * pb) * inverse - bone.appliedX;
    const float ty = (y * pa - x * pc) * inverse - bone.appliedY;
    float rotation = std::atan2(ty, tx) * kRadiansToDegreesFloat - bone.appliedShearX - bone.appliedRotation;
    // A negative x scale makes the bone point backwards, so it has to turn half a circle more.
    if (bone.appliedScaleX < 0) rotation += 180;
    bone.appliedRotation += WrapDegrees(rotation) * alpha;
    UpdateBoneWorld(bone);
}

// The parent turns and the child bends so that the child's tip is as near the target as the two lengths
// allow; with a non-uniform parent scale the nearest reachable point of the ellipse the tip can reach.
void CSkSkeleton::ApplyIkTwoBones(CSkBone& parent, CSkBone& child, float targetX, float targetY, int32_t bend,
                                  float alpha) {
    // Needed for more than speed: the code below clears the parent's shear and may zero the
    // child's y even when no turn is mixed in.
    if (alpha == 0) return;
    const float px = parent.appliedX, py = parent.appliedY;
    float psx = parent.appliedScaleX, psy = parent.appliedScaleY, csx = child.appliedScaleX;
    // The solver wants positive scales. The half turns (os1, os2) and the mirror sign (s2) kept
    // here are put back into the final angles; s2 is -1 when exactly one of the parent's scales is
    // negative.
    int32_t os1, os2, s2;
    if (psx < 0) {
        psx = -psx, os1 = 180, s2 = -1;
    } else {
        os1 = 0, s2 = 1;
    }
    if (psy < 0) psy = -psy, s2 = -s2;
    if (csx < 0) {
        csx = -csx, os2 = 180;
    } else {
        os2 = 0;
    }
    // With equal scales the child's tip moves on a circle and the law of cosines is enough;
    // otherwise it moves on an ellipse.
    const bool uniform = std::fabs(psx - psy) <= 0.0001f;
    float cx = child.appliedX, cy, cwx, cwy;
    if (!uniform) {
        // The ellipse equations put the child's origin on the parent's x axis, so its y is given
        // up, and it is stored as 0 at the end.
        cy = 0;
        cwx = parent.a * cx + parent.worldX, cwy = parent.c * cx + parent.worldY;
    } else {
        cy = child.appliedY;
        cwx = parent.a * cx + parent.b * cy + parent.worldX,
        cwy = parent.c * cx + parent.d * cy + parent.worldY;
    }
    // These names are used twice: first for the frame the parent bone sits in, later for terms of
    // the solver. The frame is no longer available after the distances are worked out.
    float a, b, c, d, ppx, ppy;
    ParentFrame(parent, a, b, c, d, ppx, ppy);
    const float determinant = a * d - b * c;
    if (determinant == 0) return;
    const float inverse = 1 / determinant;
    float x = targetX - ppx, y = targetY - ppy;
    // The target (tx, ty) and, below, the child's origin (dx, dy) are both measured from the
    // parent bone's origin, in the space that bone sits in.
    const float tx = (x * d - y * b) * inverse - px, ty = (y * a - x * c) * inverse - py;
    x = cwx - ppx, y = cwy - ppy;
    const float dx = (x * d - y * b) * inverse - px, dy = (y * a - x * c) * inverse - py;
    const float l1 = std::sqrt(dx * dx + dy * dy);
    float l2 = child.data->length * csx, a1 = 0, a2 = 0;
    if (uniform) {
        l2 *= psx;
        // With both lengths 10 and the target 10 away, the cosine is (100 - 200) / 200 = -0.5, a
        // bend of 120 degrees. The clamp stretches the bones straight for a target out of reach
        // and folds them for one too close; a zero length counts as straight.
        float cosine = l1 * l2 != 0 ? (tx * tx + ty * ty - l1 * l1 - l2 * l2) / (2 * l1 * l2) : 1;
        cosine = cosine < -1 ? -1 : cosine > 1 ? 1 : cosine;
        a2 = std::acos(cosine) * float(bend);
        a = l1 + l2 * cosine, b = l2 * std::sin(a2);
        // One atan2 of cross and dot product gives the angle from the bent chain's tip to the
        // target. In the example above, with the target at (10, 0), the tip is at (5, 8.66) and
        // the parent turns by -60 degrees.
        a1 = std::atan2(ty * a - tx * b, tx * a + ty * b);
    } else {
        a = psx * l2, b = psy * l2;
        const float aa = a * a, bb = b * b, dd = tx * tx + ty * ty, ta = std::atan2(ty, tx);
        // Where the ellipse, with half axes a and b and its centre at l1, meets the circle through
        // the target, the x coordinate r solves c2 * r * r + c1 * r + c = 0.
        c = bb * l1 * l1 + aa * dd - aa * bb;
        const float c1 = -2 * bb * l1, c2 = bb - aa;
        d = c1 * c1 - 4 * c2 * c;
        bool solved = false;
        if (d >= 0 && c2 != 0) {
            float q = std::sqrt(d);
            // Giving q the sign of c1 avoids subtracting two nearly equal numbers; the roots then
            // are q / c2 and c / q.
            if (c1 < 0) q = -q;
            q = -(c1 + q) / 2;
            const float r0 = q / c2, r1 = q != 0 ? c / q : r0;
            const float r = std::fabs(r0) < std::fabs(r1) ? r0 : r1;
            // A root longer than the target's distance would put a negative number under the
            // square root below.
            if (r * r <= dd) {
                y = std::sqrt(dd - r * r) * float(bend);
                a1 = ta - std::atan2(y, r);
                a2 = std::atan2(y / psy, (r - l1) / psx);
                solved = true;
            }
        }
        if (!solved) {
            // No meeting point was found, so the nearest and farthest points of the ellipse are
            // sought, starting from its two ends on the x axis, at angles pi and 0.
            float minAngle = kPiFloat, minX = l1 - a, minDist = minX * minX, minY = 0;
            float maxAngle = 0, maxX = l1 + a, maxDist = maxX * maxX, maxY = 0;
            // The distance can also peak or dip where the cosine is -a * l1 / (aa - bb). Equal
            // axes would divide by zero, so 2 stands in and fails the range test.
            c = aa != bb ? -a * l1 / (aa - bb) : 2;
            if (c >= -1 && c <= 1) {
                c = std::acos(c);
                x = a * std::cos(c) + l1, y = b * std::sin(c);
                d = x * x + y * y;
                if (d < minDist) minAngle = c, minDist = d, minX = x, minY = y;
                if (d > maxDist) maxAngle = c, maxDist = d, maxX = x, maxY = y;
            }
            // A target nearer than the midpoint of the two squared distances gets the nearest
            // point, a farther one the farthest.
            if (dd <= (minDist + maxDist) / 2) {
                a1 = ta - std::atan2(minY * float(bend), minX);
                a2 = minAngle * float(bend);
            } else {
                a1 = ta - std::atan2(maxY * float(bend), maxX);
                a2 = maxAngle * float(bend);
            }
        }
    }
    // The child's origin may lie off the parent's x axis. The parent turns back by that angle and
    // the child makes up for it.
    const float offset = std::atan2(cy, cx) * float(s2);
    float rotation = parent.appliedRotation;
    // The solved angle becomes a difference from the present rotation, wrapped so that the mix
    // goes the shorter way.
    a1 = WrapDegrees((a1 - offset) * kRadiansToDegreesFloat + float(os1) - rotation);
    parent.appliedRotation = rotation + a1 * alpha;
    parent.appliedShearX = parent.appliedShearY = 0;
    // The parent's world transform comes first, because the child's is built on it.
    UpdateBoneWorld(parent);
    rotation = child.appliedRotation;
    a2 = WrapDegrees(((a2 + offset) * kRadiansToDegreesFloat - child.appliedShearX) * float(s2) + float(os2) -
                     rotation);
    child.appliedX = cx, child.appliedY = cy;
    child.appliedRotation = rotation + a2 * alpha;
    UpdateBoneWorld(child);
}

// Each part with a mix works on the matrix the parts before it left, so the order of rotation,
// translation, scale and shear affects the result.
void CSkSkeleton::ApplyTransform(const CSkTransformConstraint& mixes, std::vector<bool>& changed) {
    const CSkTransformConstraintData& constraint = *mixes.data;
    const CSkBone& target = bones[size_t(constraint.target)];
    const float ta = target.a, tb = target.b, tc = target.c, td = target.d;
    // Turns degrees into radians and, for a mirrored target, also reverses the sense of both angle
    // offsets.
    const float reflect = ta * td - tb * tc > 0 ? kDegreesToRadiansFloat : -kDegreesToRadiansFloat;
    const float offsetRotation = constraint.offsetRotation * reflect;
    const float offsetShearY = constraint.offsetShearY * reflect;
    for (int32_t index : constraint.bones) {
        CSkBone& bone = bones[size_t(index)];
        if (mixes.rotateMix != 0) {
            const float r = WrapRadians(std::atan2(tc, ta) - std::atan2(bone.c, bone.a) + offsetRotation) *
                            mixes.rotateMix;
            const float cosine = std::cos(r), sine = std::sin(r);
            const float a = bone.a, b = bone.b, c = bone.c, d = bone.d;
            // The turn is applied on the world side of the matrix, so the bone keeps its scale and
            // shear.
            bone.a = cosine * a - sine * c, bone.b = cosine * b - sine * d;
            bone.c = sine * a + cosine * c, bone.d = sine * b + cosine * d;
        }
        if (mixes.translateMix != 0) {
            // The offset is in the target's own axes: with the target turned by 90 degrees, an x
            // offset of 5 moves the goal 5 along world y.
            const float x = constraint.offsetX * ta + constraint.offsetY * tb + target.worldX;
            const float y = constraint.offsetX * tc + constraint.offsetY * td + target.worldY;
            bone.worldX += (x - bone.worldX) * mixes.translateMix;
            bone.worldY += (y - bone.worldY) * mixes.translateMix;
        }
        if (mixes.scaleMix > 0) {
            float s = std::sqrt(bone.a * bone.a + bone.c * bone.c);
            float ts = std::sqrt(ta * ta + tc * tc);
            // Here s turns from a length into a factor: length 2, target length 4, no offset and a
            // mix of 0.5 give (2 + 1) / 2 = 1.5, so the axis becomes 3 long.
            if (s > 0.00001f) s = (s + (ts - s + constraint.offsetScaleX) * mixes.scaleMix) / s;
            bone.a *= s, bone.c *= s;
            s = std::sqrt(bone.b * bone.b + bone.d * bone.d);
            ts = std::sqrt(tb * tb + td * td);
            if (s > 0.00001f) s = (s + (ts - s + constraint.offsetScaleY) * mixes.scaleMix) / s;
            bone.b *= s, bone.d *= s;
        }
        if (mixes.shearMix > 0) {
            const float b = bone.b, d = bone.d, by = std::atan2(d, b);
            // This is how far the target's angle between x and y axis differs from the bone's.
            // Just the y axis is turned by it, at its old length, so the bone's direction stays.
            float r =
                WrapRadians(std::atan2(td, tb) - std::atan2(tc, ta) - (by - std::atan2(bone.c, bone.a)));
            r = by + (r + offsetShearY) * mixes.shearMix;
            const float s = std::sqrt(b * b + d * d);
            bone.b = std::cos(r) * s, bone.d = std::sin(r) * s;
        }
        // The applied values no longer match the world transform; a later ApplyIk on this bone
        // sees the mark and rebuilds them.
        bone.appliedValid = false;
        changed[size_t(index)] = true;
    }
}
