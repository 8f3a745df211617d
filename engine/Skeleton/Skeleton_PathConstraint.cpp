// Path constraints: bones placed along the bezier curves of a path attachment, one after the other at the
// constraint's position and spacing, and turned along the path or towards the next bone. Like the other
// constraints this works on world transforms and leaves the local pose as it was.
#include "Skeleton/Skeleton_Pose.h"

#include <cmath>

namespace {

constexpr float kPathPi = 3.14159265358979323846f;
constexpr float kPathDegreesToRadians = kPathPi / 180.0f;
constexpr float kPathEpsilon = 0.00001f;

// A point of a cubic bezier at t, with its tangent's angle when asked.
void PathCurvePoint(float t, const float* curve, float* out, bool tangent) {
    if (t == 0 || std::isnan(t)) t = 0.0001f; // the tangent at the very start is the first handle's
    const float x1 = curve[0], y1 = curve[1], cx1 = curve[2], cy1 = curve[3];
    const float cx2 = curve[4], cy2 = curve[5], x2 = curve[6], y2 = curve[7];
    const float tt = t * t, ttt = tt * t, u = 1 - t, uu = u * u, uuu = uu * u;
    const float ut = u * t, ut3 = ut * 3, uut3 = u * ut3, utt3 = ut3 * t;
    const float x = x1 * uuu + cx1 * uut3 + cx2 * utt3 + x2 * ttt;
    const float y = y1 * uuu + cy1 * uut3 + cy2 * utt3 + y2 * ttt;
    out[0] = x, out[1] = y;
    if (tangent)
        out[2] = std::atan2(y - (y1 * uu + cy1 * ut * 2 + cy2 * tt), x - (x1 * uu + cx1 * ut * 2 + cx2 * tt));
}

// Before the start or past the end an open path goes on straight along its first or last handle.
void PathPointBefore(float distance, const float* ends, float* out) {
    const float r = std::atan2(ends[3] - ends[1], ends[2] - ends[0]);
    out[0] = ends[0] + distance * std::cos(r), out[1] = ends[1] + distance * std::sin(r), out[2] = r;
}

void PathPointAfter(float distance, const float* ends, float* out) {
    const float r = std::atan2(ends[3] - ends[1], ends[2] - ends[0]);
    out[0] = ends[2] + distance * std::cos(r), out[1] = ends[3] + distance * std::sin(r), out[2] = r;
}

// Lengths of a curve's equal steps in t, summed as they go, by forward differences: the curves' lengths
// are measured in four steps, a place on a curve in ten.
void PathCurveSteps(const float* curve, int steps, float* totals) {
    const float x1 = curve[0], y1 = curve[1], cx1 = curve[2], cy1 = curve[3];
    const float cx2 = curve[4], cy2 = curve[5], x2 = curve[6], y2 = curve[7];
    const float h = 1.0f / float(steps), h2 = 3 * h * h, h3 = 6 * h * h * h;
    const float tmpx = (x1 - cx1 * 2 + cx2) * h2, tmpy = (y1 - cy1 * 2 + cy2) * h2;
    const float dddfx = ((cx1 - cx2) * 3 - x1 + x2) * h3, dddfy = ((cy1 - cy2) * 3 - y1 + y2) * h3;
    float ddfx = tmpx * 2 + dddfx, ddfy = tmpy * 2 + dddfy;
    float dfx = (cx1 - x1) * 3 * h + tmpx + dddfx * 0.16666667f;
    float dfy = (cy1 - y1) * 3 * h + tmpy + dddfy * 0.16666667f;
    float length = 0;
    for (int i = 0; i < steps; ++i) {
        length += std::sqrt(dfx * dfx + dfy * dfy);
        totals[i] = length;
        dfx += ddfx, dfy += ddfy, ddfx += dddfx, ddfy += dddfy;
    }
}

// The index of the first running total at or above the distance (the last one when none is), and the
// distance as a fraction of that step.
size_t PathLocate(const float* totals, size_t count, float& distance) {
    size_t at = 0;
    while (at + 1 < count && distance > totals[at])
        ++at;
    const float before = at == 0 ? 0 : totals[at - 1];
    distance = (distance - before) / (totals[at] - before);
    return at;
}

// The path's curves as runs of eight values (start, two handles, end) in world space.
std::vector<float> PathWorldCurves(const CSkAttachment& path, const std::vector<CSkBone>& bones,
                                   const CSkSlot& slot) {
    std::vector<float> world(size_t(path.worldVerticesLength));
    path.ComputeWorldVertices(bones, bones[size_t(slot.bone)], world.data(), slot.Deform());
    // Vertices run in-handle, point, out-handle; a curve is point, out-handle, next in-handle, next point.
    const size_t points = world.size() / 6;
    const size_t curves = path.closed ? points : points - 1;
    std::vector<float> out;
    out.reserve(curves * 8);
    for (size_t curve = 0; curve < curves; ++curve) {
        const size_t next = (curve + 1) % points;
        const float* from = &world[curve * 6];
        const float* to = &world[next * 6];
        out.insert(out.end(), {from[2], from[3], from[4], from[5], to[0], to[1], to[2], to[3]});
    }
    return out;
}

// Places the spaces along the path: x, y and the tangent's angle for each, in world space.
std::vector<float> PathPositions(const CSkPathConstraint& constraint, const CSkAttachment& path,
                                 const std::vector<CSkBone>& bones, const CSkSlot& slot,
                                 std::vector<float>& spaces, bool tangents) {
    const std::vector<float> curves = PathWorldCurves(path, bones, slot);
    const size_t curveCount = curves.size() / 8;
    std::vector<float> totals(curveCount);
    if (path.constantSpeed) {
        float steps[4], sum = 0;
        for (size_t curve = 0; curve < curveCount; ++curve) {
            PathCurveSteps(&curves[curve * 8], 4, steps);
            totals[curve] = sum += steps[3];
        }
    } else {
        for (size_t curve = 0; curve < curveCount; ++curve)
            totals[curve] = path.lengths[curve];
    }
    const float pathLength = totals[curveCount - 1];
    float position = constraint.position;
    if (constraint.data->positionMode == SK_POSITION_PERCENT) position *= pathLength;
    if (constraint.data->spacingMode == SK_SPACING_PERCENT)
        for (float& space : spaces)
            space *= pathLength;
    // Two spare values: the bone after the last one reads its place there and never uses it.
    std::vector<float> out(spaces.size() * 3 + 2);
    for (size_t i = 0; i < spaces.size(); ++i) {
        position += spaces[i];
        float p = position;
        float* at = &out[i * 3];
        if (path.closed) {
            p = std::fmod(p, pathLength);
            if (p < 0) p += pathLength;
        } else if (p < 0) {
            PathPointBefore(p, &curves[0], at);
            continue;
        } else if (p > pathLength) {
            PathPointAfter(p - pathLength, &curves[curveCount * 8 - 4], at);
            continue;
        }
        const size_t curve = PathLocate(totals.data(), curveCount, p);
        const float* points = &curves[curve * 8];
        float t = p;
        if (path.constantSpeed) {
            // Equal steps along the curve rather than in t: through the ten step lengths.
            float segments[10];
            PathCurveSteps(points, 10, segments);
            float distance = p * segments[9];
            const size_t segment = PathLocate(segments, 10, distance);
            t = (float(segment) + distance) * 0.1f;
        }
        PathCurvePoint(t, points, at, tangents || (i > 0 && spaces[i] == 0));
    }
    return out;
}

} // namespace

void CSkSkeleton::ApplyPath(const CSkPathConstraint& values, std::vector<bool>& changed) {
    const CSkPathConstraintData& constraint = *values.data;
    const CSkSlot& slot = slots[size_t(constraint.target)];
    const CSkAttachment* path = slot.attachment;
    if (!path || path->kind != SK_ATTACHMENT_PATH) return;
    // Whole points only, two at least for an open path (one curve), one for a closed one.
    const int32_t points = path->worldVerticesLength / 6;
    if (path->worldVerticesLength % 6 != 0 || points < (path->closed ? 1 : 2)) return;
    const float rotateMix = values.rotateMix, translateMix = values.translateMix;
    if (rotateMix <= 0 && translateMix <= 0) return;
    const bool tangents = constraint.rotateMode == SK_ROTATE_TANGENT;
    const bool scale = constraint.rotateMode == SK_ROTATE_CHAIN_SCALE;
    const size_t boneCount = constraint.bones.size();
    // The distance from each bone to the next along the path; the first is the position alone.
    std::vector<float> spaces(tangents ? boneCount : boneCount + 1, 0.0f), lengths(boneCount, 0.0f);
    for (size_t i = 0; i + 1 < spaces.size(); ++i) {
        if (!scale && constraint.spacingMode != SK_SPACING_LENGTH) {
            spaces[i + 1] = values.spacing;
            continue;
        }
        const CSkBone& bone = bones[size_t(constraint.bones[i])];
        const float setupLength = bone.data->length;
        if (setupLength < kPathEpsilon) continue;
        const float x = setupLength * bone.a, y = setupLength * bone.c;
        const float length = std::sqrt(x * x + y * y);
        lengths[i] = length;
        const float spacing =
            constraint.spacingMode == SK_SPACING_LENGTH ? setupLength + values.spacing : values.spacing;
        spaces[i + 1] = spacing * length / setupLength;
    }
    const std::vector<float> positions = PathPositions(values, *path, bones, slot, spaces, tangents);
    float boneX = positions[0], boneY = positions[1];
    float offsetRotation = constraint.offsetRotation;
    bool tip = false;
    if (offsetRotation == 0) {
        tip = constraint.rotateMode == SK_ROTATE_CHAIN;
    } else {
        const CSkBone& slotBone = bones[size_t(slot.bone)];
        offsetRotation *= slotBone.a * slotBone.d - slotBone.b * slotBone.c > 0 ? kPathDegreesToRadians
                                                                                : -kPathDegreesToRadians;
    }
    for (size_t i = 0; i < boneCount; ++i) {
        CSkBone& bone = bones[size_t(constraint.bones[i])];
        bone.worldX += (boneX - bone.worldX) * translateMix;
        bone.worldY += (boneY - bone.worldY) * translateMix;
        const size_t next = (i + 1) * 3; // where the next bone goes
        const float x = positions[next], y = positions[next + 1], dx = x - boneX, dy = y - boneY;
        if (scale && lengths[i] != 0) {
            const float s = (std::sqrt(dx * dx + dy * dy) / lengths[i] - 1) * rotateMix + 1;
            bone.a *= s, bone.c *= s;
        }
        boneX = x, boneY = y;
        if (rotateMix > 0) {
            const float a = bone.a, b = bone.b, c = bone.c, d = bone.d;
            float r = tangents             ? positions[i * 3 + 2]
                      : spaces[i + 1] == 0 ? positions[next + 2]
                                           : std::atan2(dy, dx);
            r -= std::atan2(c, a);
            if (tip) {
                // Turning moves the bone's tip: the next bone starts there rather than on the path.
                const float cosine = std::cos(r), sine = std::sin(r), length = bone.data->length;
                boneX += (length * (cosine * a - sine * c) - dx) * rotateMix;
                boneY += (length * (sine * a + cosine * c) - dy) * rotateMix;
            } else {
                r += offsetRotation;
            }
            if (r > kPathPi)
                r -= 2 * kPathPi;
            else if (r < -kPathPi)
                r += 2 * kPathPi;
            r *= rotateMix;
            const float cosine = std::cos(r), sine = std::sin(r);
            bone.a = cosine * a - sine * c, bone.b = cosine * b - sine * d;
            bone.c = sine * a + cosine * c, bone.d = sine * b + cosine * d;
        }
        bone.appliedValid = false;
        changed[size_t(constraint.bones[i])] = true;
    }
}
