/*
 * Turns stored attachment shapes into corner and vertex positions, evaluates key curves and finds
 * loaded parts by name. A region is handled in two stages: UpdateOffset and SetUVs fix its corners
 * and texture coordinates from its placement, then ComputeRegionWorldVertices carries those
 * corners through a bone's transform. The second stage reads just the stored corners, so a change
 * to x, rotation, scale or size shows after UpdateOffset runs again. Shapes with a vertex list go
 * through ComputeWorldVertices instead. The name lookups scan in stored order, give the first
 * match, and answer -1 or null when there is none.
 */
#include "Skeleton/Skeleton_Data.h"
#include "Support/Support_Angles.h"

#include "Skeleton/Skeleton_Pose.h"

#include <cmath>

namespace {} // namespace

void CSkAttachment::UpdateOffset(float regionWidth, float regionHeight, float originalWidth,
                                 float originalHeight, float offsetX, float offsetY) {
    // Units per region pixel. With width 50, originalWidth 100 and scaleX 1 this is 0.5; offsetX
    // 10 and regionWidth 80 then give left = -25 + 5 = -20 and right = 20. An original size of
    // zero gives 0 instead of a division by zero.
    const float regionScaleX = originalWidth > 0 ? width / originalWidth * scaleX : 0;
    const float regionScaleY = originalHeight > 0 ? height / originalHeight * scaleY : 0;
    const float left = -width / 2 * scaleX + offsetX * regionScaleX;
    const float bottom = -height / 2 * scaleY + offsetY * regionScaleY;
    const float right = left + regionWidth * regionScaleX;
    const float top = bottom + regionHeight * regionScaleY;
    const float radians = rotation * kDegreesToRadiansFloat;
    const float cosine = std::cos(radians), sine = std::sin(radians);
    const float corners[4][2] = {{left, bottom}, {left, top}, {right, top}, {right, bottom}};
    for (int i = 0; i < 4; ++i) {
        offset[2 * i] = corners[i][0] * cosine - corners[i][1] * sine + x;
        offset[2 * i + 1] = corners[i][1] * cosine + corners[i][0] * sine + y;
    }
}

void CSkAttachment::SetUVs(float u, float v, float u2, float v2, bool rotate) {
    // Corners BL, UL, UR, BR; a rotated region lies turned a quarter on its page.
    const float plain[8] = {u, v2, u, v, u2, v, u2, v2};
    const float turned[8] = {u2, v2, u, v2, u, v, u2, v};
    for (int i = 0; i < 8; ++i)
        uvs[i] = rotate ? turned[i] : plain[i];
}

void CSkAttachment::ComputeRegionWorldVertices(const CSkBone& bone, float out[8]) const {
    for (int i = 0; i < 4; ++i) {
        const float ox = offset[2 * i], oy = offset[2 * i + 1];
        out[2 * i] = ox * bone.a + oy * bone.b + bone.worldX;
        out[2 * i + 1] = ox * bone.c + oy * bone.d + bone.worldY;
    }
}

void CSkAttachment::ComputeWorldVertices(const std::vector<CSkBone>& skeletonBones, const CSkBone& slotBone,
                                         float* out, const std::vector<float>* deform) const {
    // A deform of another length belongs to a different shape and would be read out of step, so
    // the setup vertices are used instead.
    if (deform && deform->size() != DeformLength()) deform = nullptr;
    if (bones.empty()) {
        const std::vector<float>& local = deform ? *deform : vertices;
        for (int32_t i = 0; i + 1 < worldVerticesLength && size_t(i + 1) < local.size(); i += 2) {
            const float vx = local[size_t(i)], vy = local[size_t(i) + 1];
            out[i] = vx * slotBone.a + vy * slotBone.b + slotBone.worldX;
            out[i + 1] = vx * slotBone.c + vy * slotBone.d + slotBone.worldY;
        }
        return;
    }
    // Weighted: runs were checked when read (counts, bone indices and lengths).
    size_t v = 0, b = 0, f = 0;
    // Three cursors move together: v over the counts and bone indices, b over x, y, weight
    // triples, f over deform pairs. A vertex on two bones moves v by 3, b by 6 and f by 4.
    for (int32_t i = 0; i + 1 < worldVerticesLength && v < bones.size(); i += 2) {
        float wx = 0, wy = 0;
        const int32_t count = bones[v++];
        for (int32_t k = 0; k < count; ++k, ++v, b += 3, f += 2) {
            const CSkBone& bone = skeletonBones[size_t(bones[v])];
            float vx = vertices[b], vy = vertices[b + 1];
            const float weight = vertices[b + 2];
            if (deform) vx += (*deform)[f], vy += (*deform)[f + 1];
            wx += (vx * bone.a + vy * bone.b + bone.worldX) * weight;
            wy += (vx * bone.c + vy * bone.d + bone.worldY) * weight;
        }
        out[i] = wx;
        out[i + 1] = wy;
    }
}

void CSkSkin::Add(int32_t slot, std::unique_ptr<CSkAttachment> attachment) {
    entries.push_back(Entry{slot, std::move(attachment)});
}

CSkAttachment* CSkSkin::Get(int32_t slot, const std::string& attachmentName) const {
    for (const Entry& entry : entries)
        if (entry.slot == slot && entry.attachment->name == attachmentName) return entry.attachment.get();
    return nullptr;
}

// Maps progress t between two keys to the eased progress. A bezier is read as straight pieces from
// (0, 0) through the nine samples to (1, 1): with a first sample of (0.1, 0.2), t = 0.05 gives
// 0.1. A piece of no width gives its end value, which avoids dividing by zero.
float CSkCurve::Percent(float t) const {
    if (type == STEPPED) return 0;
    if (type == LINEAR) return t;
    float previousX = 0, previousY = 0;
    for (int i = 0; i < 18; i += 2) {
        const float sx = samples[i], sy = samples[i + 1];
        if (sx >= t) {
            const float span = sx - previousX;
            return span > 0 ? previousY + (sy - previousY) * (t - previousX) / span : sy;
        }
        previousX = sx, previousY = sy;
    }
    // t lies past the ninth sample, so the last piece runs to the unstored end point (1, 1).
    const float span = 1 - previousX;
    return span > 0 ? previousY + (1 - previousY) * (t - previousX) / span : 1;
}

int32_t CSkSkeletonData::FindBone(const std::string& name) const {
    for (const CSkBoneData& bone : bones)
        if (bone.name == name) return bone.index;
    return -1;
}

int32_t CSkSkeletonData::FindSlot(const std::string& name) const {
    for (const CSkSlotData& slot : slots)
        if (slot.name == name) return slot.index;
    return -1;
}

CSkSkin* CSkSkeletonData::FindSkin(const std::string& name) const {
    for (const auto& skin : skins)
        if (skin->name == name) return skin.get();
    return nullptr;
}

const CSkAnimation* CSkSkeletonData::FindAnimation(const std::string& name) const {
    for (const auto& animation : animations)
        if (animation->name == name) return animation.get();
    return nullptr;
}

const CSkEventData* CSkSkeletonData::FindEvent(const std::string& name) const {
    for (const auto& event : events)
        if (event->name == name) return event.get();
    return nullptr;
}
