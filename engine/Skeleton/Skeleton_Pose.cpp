/*
 * Turns animation time into a posed skeleton in world space and tests points and segments against
 * its bounding boxes. The animation state's Update moves the clocks on, and its Apply blends
 * timelines into the local pose, the constraint mixes and the slots. UpdateWorldTransform then
 * copies the local pose to applied values, builds the bone matrices and runs the constraints over
 * them. The bounds read those matrices, so a frame runs Update, Apply, UpdateWorldTransform and
 * then the bounds' own Update. Bones, slots and constraints point into the shared skeleton data,
 * which has to outlive them.
 */
#include "Skeleton/Skeleton_Pose.h"
#include "Support/Support_Angles.h"

#include <algorithm>
#include <cmath>

namespace {

// Shared by all skeletons and read in RootFrame, so a change shows in a skeleton's matrices at its
// next UpdateWorldTransform.
bool s_YDown = false;

} // namespace

void SkBone_SetYDown(bool yDown) {
    s_YDown = yDown;
}

// ---- bones
// -------------------------------------------------------------------------------------------------

void CSkBone::SetToSetupPose() {
    // Resets the local values alone; the applied values and the matrix keep the old pose until the
    // next UpdateWorldTransform.
    x = data->x, y = data->y, rotation = data->rotation;
    scaleX = data->scaleX, scaleY = data->scaleY, shearX = data->shearX, shearY = data->shearY;
}

// The angle of the matrix's first column, the bone's x axis in world space, from -180 to 180
// degrees: a = 0 and c = 1 gives 90.
float CSkBone::WorldRotationX() const {
    return std::atan2(c, a) * kRadiansToDegreesFloat;
}
// The second column's angle, so a bone without shear or reflection reads 90 degrees more than
// WorldRotationX, give or take a full turn.
float CSkBone::WorldRotationY() const {
    return std::atan2(d, b) * kRadiansToDegreesFloat;
}
// A column's length has no sign: a bone scaled by -2 under an unscaled parent reads 2 here, and
// worldSignX holds the reflection.
float CSkBone::WorldScaleX() const {
    return std::sqrt(a * a + c * c);
}
float CSkBone::WorldScaleY() const {
    return std::sqrt(b * b + d * d);
}

// ---- skeleton
// ----------------------------------------------------------------------------------------------

CSkSkeleton::CSkSkeleton(const CSkSkeletonData* skeletonData) : data(skeletonData) {
    // The instances lie in the same order as their data, so parent, slot, constraint and timeline
    // indices from the data work on these vectors directly. The data pointers reach into the
    // data's own vectors, which must not be resized while the skeleton lives.
    bones.resize(data->bones.size());
    for (size_t i = 0; i < bones.size(); ++i) {
        bones[i].data = &data->bones[i];
        bones[i].parent = data->bones[i].parent;
    }
    slots.resize(data->slots.size());
    for (size_t i = 0; i < slots.size(); ++i) {
        slots[i].data = &data->slots[i];
        slots[i].bone = data->slots[i].bone;
    }
    for (const CSkIkConstraintData& constraint : data->ikConstraints)
        ikConstraints.push_back(CSkIkConstraint{&constraint});
    for (const CSkTransformConstraintData& constraint : data->transformConstraints)
        transformConstraints.push_back(CSkTransformConstraint{&constraint});
    for (const CSkPathConstraintData& constraint : data->pathConstraints)
        pathConstraints.push_back(CSkPathConstraint{&constraint});
    // Both calls read through the data pointers set above, so they have to come last.
    SetBonesToSetupPose();
    SetSlotsToSetupPose();
}

// The frame the root bones sit in: the skeleton's position and a matrix of plain signs. flipY and
// the y-down setting cancel out: y down alone gives pd = -1, both together give 1.
void CSkSkeleton::RootFrame(float& pa, float& pb, float& pc, float& pd, float& px, float& py) const {
    pa = flipX ? -1.0f : 1.0f, pb = 0, pc = 0, pd = flipY != s_YDown ? -1.0f : 1.0f;
    px = x, py = y;
}

// Reads the parent's finished world matrix, so the parent has to be updated before its children; a
// negative parent index marks a root.
void CSkSkeleton::ParentFrame(const CSkBone& bone, float& pa, float& pb, float& pc, float& pd, float& px,
                              float& py) const {
    if (bone.parent < 0) return RootFrame(pa, pb, pc, pd, px, py);
    const CSkBone& parent = bones[size_t(bone.parent)];
    pa = parent.a, pb = parent.b, pc = parent.c, pd = parent.d, px = parent.worldX, py = parent.worldY;
}

// Rebuilds one bone's world matrix and position from its applied values, not from the local pose,
// so that a constraint can adjust the applied values and leave the animated ones alone. The
// columns (a, c) and (b, d) are the bone's x and y axes in world space.
void CSkSkeleton::UpdateBoneWorld(CSkBone& bone) {
    float pa, pb, pc, pd, px, py;
    ParentFrame(bone, pa, pb, pc, pd, px, py);
    const float signX = bone.appliedScaleX < 0 ? -1.0f : 1.0f, signY = bone.appliedScaleY < 0 ? -1.0f : 1.0f;
    // The signs multiply down the chain, so two negative scales cancel. They take in the
    // skeleton's flips but not the y-down setting, which is part of the root matrix.
    if (bone.parent < 0) {
        bone.worldSignX = signX * (flipX ? -1.0f : 1.0f);
        bone.worldSignY = signY * (flipY ? -1.0f : 1.0f);
    } else {
        bone.worldSignX = bones[size_t(bone.parent)].worldSignX * signX;
        bone.worldSignY = bones[size_t(bone.parent)].worldSignY * signY;
    }
    // From here the applied values and the matrix agree. A constraint that writes the matrix
    // directly, as ApplyPath does, clears this again.
    bone.appliedValid = true;
    bone.worldX = pa * bone.appliedX + pb * bone.appliedY + px;
    bone.worldY = pc * bone.appliedX + pd * bone.appliedY + py;
    const float scaleX = bone.appliedScaleX, scaleY = bone.appliedScaleY;
    // Each axis gets its own angle, so shear can tilt one without the other. With no rotation,
    // shear or scaling the local matrix comes out as 1, 0, 0, 1.
    const float rotationX = (bone.appliedRotation + bone.appliedShearX) * kDegreesToRadiansFloat;
    const float rotationY = (bone.appliedRotation + 90 + bone.appliedShearY) * kDegreesToRadiansFloat;
    float la = std::cos(rotationX) * scaleX, lb = std::cos(rotationY) * scaleY;
    float lc = std::sin(rotationX) * scaleX, ld = std::sin(rotationY) * scaleY;
    // A root has no parent transform to leave out, so its mode is ignored.
    const SkTransformMode mode = bone.parent < 0 ? SK_TRANSFORM_NORMAL : bone.data->transformMode;
    if (mode == SK_TRANSFORM_NORMAL) {
        bone.a = pa * la + pb * lc, bone.b = pa * lb + pb * ld;
        bone.c = pc * la + pd * lc, bone.d = pc * lb + pd * ld;
        return;
    }
    // The other modes leave out part of the parent's transform, then put the skeleton's flips back.
    float rootA, rootB, rootC, rootD, rootX, rootY;
    RootFrame(rootA, rootB, rootC, rootD, rootX, rootY);
    // Both are 1 or -1, so dividing by them takes a flip out just as multiplying puts it back.
    const float skeletonScaleX = rootA, skeletonScaleY = rootD;
    if (mode == SK_TRANSFORM_ONLY_TRANSLATION) {
        bone.a = la, bone.b = lb, bone.c = lc, bone.d = ld;
    } else if (mode == SK_TRANSFORM_NO_ROTATION_OR_REFLECTION) {
        // Keeps the parent's scale but not its turn. The parent's y axis is replaced by one square
        // to its x axis with the length |determinant| / |x axis|, which drops reflection, and the
        // parent's angle is taken off the bone's. With no flips, a parent turned 90 degrees and
        // scaled 2 by 3 has s = 6 / 4 = 1.5; a bone at rotation 0 gets rx = -90, a = 3 and c = 0,
        // so it points along world x, stretched by the parent's y scale.
        float s = pa * pa + pc * pc, parentRotation;
        // s is a squared length here, so the limit stands for an x axis 0.01 long; below it the
        // division would blow up.
        if (s > 0.0001f) {
            s = std::fabs(pa * pd - pb * pc) / s;
            pb = pc * s, pd = pa * s;
            parentRotation = std::atan2(pc, pa) * kRadiansToDegreesFloat;
        } else {
            // The x axis has collapsed, so the angle comes from the y axis: one that points
            // straight up at 90 degrees gives 0.
            pa = 0, pc = 0;
            parentRotation = 90 - std::atan2(pd, pb) * kRadiansToDegreesFloat;
        }
        const float rx =
            (bone.appliedRotation + bone.appliedShearX - parentRotation) * kDegreesToRadiansFloat;
        const float ry =
            (bone.appliedRotation + bone.appliedShearY - parentRotation + 90) * kDegreesToRadiansFloat;
        la = std::cos(rx) * scaleX, lb = std::cos(ry) * scaleY;
        lc = std::sin(rx) * scaleX, ld = std::sin(ry) * scaleY;
        bone.a = pa * la - pb * lc, bone.b = pa * lb - pb * ld;
        bone.c = pc * la + pd * lc, bone.d = pc * lb + pd * ld;
    } else {
        // Sends the bone's x direction through the parent's matrix and brings it back to length 1,
        // which keeps the parent's turn and loses its scale. The rotation is used up here, so the
        // local matrix further down holds shear and scale alone.
        const float cosine = std::cos(bone.appliedRotation * kDegreesToRadiansFloat);
        const float sine = std::sin(bone.appliedRotation * kDegreesToRadiansFloat);
        float za = (pa * cosine + pb * sine) / skeletonScaleX,
              zc = (pc * cosine + pd * sine) / skeletonScaleY;
        float s = std::sqrt(za * za + zc * zc);
        // A direction squashed to almost nothing is multiplied by its own tiny length instead, so
        // the axis fades to about zero rather than growing without limit.
        if (s > 0.00001f) s = 1 / s;
        za *= s, zc *= s;
        s = std::sqrt(za * za + zc * zc);
        // A negative determinant means the parent's matrix mirrors. One flip of the skeleton does
        // that by itself and is put back at the end, so the y axis turns round just when the
        // mirroring comes from the bones. With flipX alone and an unscaled parent both sides of
        // the comparison are true and s stays positive.
        const bool reflected = pa * pd - pb * pc < 0;
        if (mode == SK_TRANSFORM_NO_SCALE && reflected != ((skeletonScaleX < 0) != (skeletonScaleY < 0)))
            s = -s;
        // The y axis is the x axis turned a quarter circle, with s as its length; a negative s
        // points it the other way.
        const float r = kPiFloat / 2 + std::atan2(zc, za);
        const float zb = std::cos(r) * s, zd = std::sin(r) * s;
        la = std::cos(bone.appliedShearX * kDegreesToRadiansFloat) * scaleX;
        lb = std::cos((90 + bone.appliedShearY) * kDegreesToRadiansFloat) * scaleY;
        lc = std::sin(bone.appliedShearX * kDegreesToRadiansFloat) * scaleX;
        ld = std::sin((90 + bone.appliedShearY) * kDegreesToRadiansFloat) * scaleY;
        bone.a = za * la + zb * lc, bone.b = za * lb + zb * ld;
        bone.c = zc * la + zd * lc, bone.d = zc * lb + zd * ld;
    }
    // The normal mode has returned by now, since its parent frame already carries the flips.
    bone.a *= skeletonScaleX, bone.b *= skeletonScaleX;
    bone.c *= skeletonScaleY, bone.d *= skeletonScaleY;
}

// Carries a constraint's changes down the tree. A bone already marked stays as the constraint left
// it; a bone under a marked parent is rebuilt and marked in turn, so grandchildren follow in the
// same pass. This depends on updateOrder listing parents before children.
void CSkSkeleton::UpdateDescendants(std::vector<bool>& changed) {
    for (int32_t index : data->updateOrder) {
        CSkBone& bone = bones[size_t(index)];
        if (changed[size_t(index)] || bone.parent < 0 || !changed[size_t(bone.parent)]) continue;
        UpdateBoneWorld(bone);
        changed[size_t(index)] = true;
    }
}

// Starting again from the local pose keeps the constraints' results of the previous call from
// piling up. The plain matrices are built for the whole skeleton first, because constraints work
// on world transforms.
void CSkSkeleton::UpdateWorldTransform() {
    for (CSkBone& bone : bones) {
        bone.appliedX = bone.x, bone.appliedY = bone.y, bone.appliedRotation = bone.rotation;
        bone.appliedScaleX = bone.scaleX, bone.appliedScaleY = bone.scaleY;
        bone.appliedShearX = bone.shearX, bone.appliedShearY = bone.shearY;
    }
    for (int32_t index : data->updateOrder)
        UpdateBoneWorld(bones[size_t(index)]);
    std::vector<bool> changed(bones.size());
    for (const CSkConstraintStep& step : data->constraintOrder) {
        // The marks belong to one constraint; left over from an earlier one they would shield
        // bones from UpdateDescendants.
        std::fill(changed.begin(), changed.end(), false);
        const size_t index = size_t(step.index);
        if (step.kind == SK_CONSTRAINT_IK)
            ApplyIk(ikConstraints[index], changed);
        else if (step.kind == SK_CONSTRAINT_TRANSFORM)
            ApplyTransform(transformConstraints[index], changed);
        else
            ApplyPath(pathConstraints[index], changed);
        // Has to run inside the loop: the next constraint may read bones below the ones just
        // moved.
        UpdateDescendants(changed);
    }
}

// Resets the constraints' mixes and settings along with the bones, as timelines key both. The
// matrices wait for UpdateWorldTransform.
void CSkSkeleton::SetBonesToSetupPose() {
    for (CSkBone& bone : bones)
        bone.SetToSetupPose();
    for (CSkIkConstraint& constraint : ikConstraints)
        constraint.SetToSetupPose();
    for (CSkTransformConstraint& constraint : transformConstraints)
        constraint.SetToSetupPose();
    for (CSkPathConstraint& constraint : pathConstraints)
        constraint.SetToSetupPose();
}

// Puts the draw order back to the data's order and looks the setup attachments up again through
// GetAttachment, so the skin set at the time of the call decides what is shown.
void CSkSkeleton::SetSlotsToSetupPose() {
    drawOrder.resize(slots.size());
    for (size_t i = 0; i < slots.size(); ++i) {
        drawOrder[i] = static_cast<int32_t>(i);
        CSkSlot& slot = slots[i];
        slot.r = slot.data->r, slot.g = slot.data->g, slot.b = slot.data->b, slot.a = slot.data->a;
        slot.attachment =
            slot.data->hasAttachment ? GetAttachment(int32_t(i), slot.data->attachmentName) : nullptr;
        // A deform is sized for one attachment's vertices; cleared, it stands for the setup shape.
        slot.deform.clear();
    }
}

// An unknown name returns false and leaves the current skin in place.
bool CSkSkeleton::SetSkinByName(const std::string& name) {
    CSkSkin* found = data->FindSkin(name);
    if (!found) return false;
    SetSkin(found);
    return true;
}

// Swaps attachments in the slots to suit the new skin. A null skin takes nothing off the slots:
// they keep the attachments they show, and just later lookups change.
void CSkSkeleton::SetSkin(CSkSkin* newSkin) {
    if (newSkin && skin) {
        // Slots showing an attachment of the old skin show the new skin's one of the same name.
        for (const CSkSkin::Entry& entry : skin->entries) {
            CSkSlot& slot = slots[size_t(entry.slot)];
            // Compared by pointer, so a slot that is empty or shows something from elsewhere, such
            // as the default skin, is left alone. Where the new skin has no attachment of that
            // name the old one stays.
            if (slot.attachment != entry.attachment.get()) continue;
            if (CSkAttachment* replacement = newSkin->Get(entry.slot, entry.attachment->name))
                slot.attachment = replacement;
        }
    } else if (newSkin) {
        // With no old skin to match against, the setup names decide. This overrides whatever the
        // slot shows now, including what an animation put there.
        for (size_t i = 0; i < slots.size(); ++i) {
            const CSkSlotData& slotData = *slots[i].data;
            if (!slotData.hasAttachment) continue;
            if (CSkAttachment* attachment = newSkin->Get(int32_t(i), slotData.attachmentName))
                slots[i].attachment = attachment;
        }
    }
    skin = newSkin;
}

// The current skin goes first and the default skin fills its gaps; null when neither has the name.
// The skin keeps ownership of the attachment.
CSkAttachment* CSkSkeleton::GetAttachment(int32_t slot, const std::string& name) const {
    if (skin)
        if (CSkAttachment* attachment = skin->Get(slot, name)) return attachment;
    return data->defaultSkin ? data->defaultSkin->Get(slot, name) : nullptr;
}

// Null for an unknown name; otherwise a pointer into the skeleton's own vector, which lives no
// longer than the skeleton.
CSkBone* CSkSkeleton::FindBone(const std::string& name) {
    const int32_t index = data->FindBone(name);
    return index < 0 ? nullptr : &bones[size_t(index)];
}

CSkSlot* CSkSkeleton::FindSlot(const std::string& name) {
    const int32_t index = data->FindSlot(name);
    return index < 0 ? nullptr : &slots[size_t(index)];
}

// Negative when there is no such slot, which the caller has to check before using it as an index.
int32_t CSkSkeleton::FindSlotIndex(const std::string& name) const {
    return data->FindSlot(name);
}

// ---- timelines
// ---------------------------------------------------------------------------------------------

namespace {

// The key at or before the time (the time is at or after the first key).
size_t KeyBefore(const std::vector<float>& times, float time) {
    // upper_bound finds the first key later than the time, and the one before it is wanted. With
    // keys at 0, 1, 1 and 2, time 1 gives index 2, the later of the equal pair. A time before the
    // first key would wrap below zero, which is why ApplyTimeline turns it away first.
    const auto after = std::upper_bound(times.begin(), times.end(), time);
    return size_t(after - times.begin()) - 1;
}

// Where the time lies between key k and the next, through key k's curve; 0 at the last key.
float Progress(const CSkTimeline& timeline, size_t k, float time) {
    if (k + 1 >= timeline.times.size()) return 0;
    const float span = timeline.times[k + 1] - timeline.times[k];
    // With keys at 1 and 3, time 1.5 gives t = 0.25, which the key's curve then reshapes. Keys
    // without a gap between them count as passed, which avoids dividing by zero.
    const float t = span > 0 ? std::clamp((time - timeline.times[k]) / span, 0.0f, 1.0f) : 1.0f;
    return timeline.curves[k].Percent(t);
}

// value + (target - value) * alpha, the angle difference taken the short way round.
float MixAngle(float value, float target, float alpha) {
    // From 170 to -170 the plain difference is -340; adding the full turn makes it 20, so half way
    // is 180 rather than 0. The result is not wrapped back into a range.
    float difference = target - value;
    difference -= std::round(difference / 360) * 360;
    return value + difference * alpha;
}

float Interpolated(const CSkTimeline& timeline, size_t k, float time, size_t width, size_t component) {
    // Keys lie one after another, width values each: with a width of 2, component 1 of key 1 is
    // values[3]. The last key has no next one to read, so its value holds.
    const float from = timeline.values[k * width + component];
    if (k + 1 >= timeline.times.size()) return from;
    const float to = timeline.values[(k + 1) * width + component];
    return from + (to - from) * Progress(timeline, k, time);
}

// The values a mix-like constraint timeline keys, in the order of its key values, with their setup values.
std::vector<float*> SkConstraintKeyedValues(CSkSkeleton& skeleton, const CSkTimeline& timeline,
                                            std::vector<float>* setup = nullptr) {
    // Returns pointers into the skeleton's constraints, so writing through them changes the pose.
    // An empty result means the timeline is of another kind, which SkAnimation_ReturnToSetup
    // relies on. The setup list must keep the same order and length.
    const size_t index = size_t(timeline.target);
    std::vector<float*> values;
    switch (timeline.kind) {
    case SK_TIMELINE_IK: {
        CSkIkConstraint& ik = skeleton.ikConstraints[index];
        // Just the mix is listed, though an IK key holds two values, mix and bend. ApplyTimeline
        // therefore handles this kind itself with a width of 2.
        values = {&ik.mix};
        if (setup) *setup = {ik.data->mix};
        break;
    }
    case SK_TIMELINE_TRANSFORM: {
        CSkTransformConstraint& c = skeleton.transformConstraints[index];
        values = {&c.rotateMix, &c.translateMix, &c.scaleMix, &c.shearMix};
        if (setup) *setup = {c.data->rotateMix, c.data->translateMix, c.data->scaleMix, c.data->shearMix};
        break;
    }
    case SK_TIMELINE_PATH_POSITION: {
        CSkPathConstraint& c = skeleton.pathConstraints[index];
        values = {&c.position};
        if (setup) *setup = {c.data->position};
        break;
    }
    case SK_TIMELINE_PATH_SPACING: {
        CSkPathConstraint& c = skeleton.pathConstraints[index];
        values = {&c.spacing};
        if (setup) *setup = {c.data->spacing};
        break;
    }
    case SK_TIMELINE_PATH_MIX: {
        CSkPathConstraint& c = skeleton.pathConstraints[index];
        // The order here is the order of the values within a key, and their number serves as the
        // key's width in ApplyTimeline.
        values = {&c.rotateMix, &c.translateMix};
        if (setup) *setup = {c.data->rotateMix, c.data->translateMix};
        break;
    }
    default:
        break;
    }
    return values;
}

void ApplyTimeline(const CSkTimeline& timeline, CSkSkeleton& skeleton, float time, float alpha,
                   bool current) {
    // Before its first key a timeline writes nothing, so the value stays as the tracks below or
    // the setup pose left it.
    if (timeline.times.empty() || time < timeline.times[0]) return;
    const size_t k = KeyBefore(timeline.times, time);
    switch (timeline.kind) {
    case SK_TIMELINE_ROTATE: {
        CSkBone& bone = skeleton.bones[size_t(timeline.target)];
        // Keys are offsets from the setup rotation. The step between two keys takes the short way
        // first: from 350 to 10 is +20, so half way is 360. MixAngle then does the same between
        // the current rotation and the target.
        float angle = timeline.values[k];
        if (k + 1 < timeline.times.size()) {
            float difference = timeline.values[k + 1] - angle;
            difference -= std::round(difference / 360) * 360;
            angle += difference * Progress(timeline, k, time);
        }
        bone.rotation = MixAngle(bone.rotation, bone.data->rotation + angle, alpha);
        break;
    }
    case SK_TIMELINE_TRANSLATE:
    case SK_TIMELINE_SCALE:
    case SK_TIMELINE_SHEAR: {
        CSkBone& bone = skeleton.bones[size_t(timeline.target)];
        const float vx = Interpolated(timeline, k, time, 2, 0), vy = Interpolated(timeline, k, time, 2, 1);
        // Translation and shear keys add to the setup values, scale keys multiply them: a setup
        // scale of 2 with a key of 1.5 aims at 3.
        float *outX, *outY, targetX, targetY;
        if (timeline.kind == SK_TIMELINE_TRANSLATE)
            outX = &bone.x, outY = &bone.y, targetX = bone.data->x + vx, targetY = bone.data->y + vy;
        else if (timeline.kind == SK_TIMELINE_SCALE)
            outX = &bone.scaleX, outY = &bone.scaleY, targetX = bone.data->scaleX * vx,
            targetY = bone.data->scaleY * vy;
        else
            outX = &bone.shearX, outY = &bone.shearY, targetX = bone.data->shearX + vx,
            targetY = bone.data->shearY + vy;
        *outX += (targetX - *outX) * alpha;
        *outY += (targetY - *outY) * alpha;
        break;
    }
    case SK_TIMELINE_COLOUR: {
        CSkSlot& slot = skeleton.slots[size_t(timeline.target)];
        // Colour keys are final values, not offsets from the slot's setup colour.
        float* channels[4] = {&slot.r, &slot.g, &slot.b, &slot.a};
        for (size_t i = 0; i < 4; ++i)
            *channels[i] += (Interpolated(timeline, k, time, 4, i) - *channels[i]) * alpha;
        break;
    }
    case SK_TIMELINE_ATTACHMENT: {
        if (!current) break; // the entry mixed out keeps its attachments off the skeleton
        CSkSlot& slot = skeleton.slots[size_t(timeline.target)];
        const std::string& name = timeline.names[k];
        // An empty name hides the slot, and so does a name found in neither skin.
        CSkAttachment* attachment = name.empty() ? nullptr : skeleton.GetAttachment(timeline.target, name);
        // The deform was sized for the old attachment, so it goes when the attachment really
        // changes; setting the same one again keeps it.
        if (attachment != slot.attachment) slot.deform.clear();
        slot.attachment = attachment;
        break;
    }
    case SK_TIMELINE_DEFORM: {
        CSkSlot& slot = skeleton.slots[size_t(timeline.target)];
        // The keys fit one attachment's vertices, so while the slot shows another there is nothing
        // to move.
        if (slot.attachment != timeline.attachment) break;
        const size_t length = timeline.attachment->DeformLength();
        // An empty deform, or one of another size, cannot be blended value by value, so it is
        // filled with the setup shape first.
        if (slot.deform.size() != length) {
            // Mixed in from the setup shape: the vertices themselves, or no offsets.
            if (timeline.attachment->bones.empty())
                slot.deform = timeline.attachment->vertices;
            else
                slot.deform.assign(length, 0.0f);
        }
        // A key holds one value for each entry of the deform, so the deform's length is the key's
        // width.
        for (size_t i = 0; i < length; ++i)
            slot.deform[i] += (Interpolated(timeline, k, time, length, i) - slot.deform[i]) * alpha;
        break;
    }
    case SK_TIMELINE_DRAW_ORDER: {
        if (!current) break;
        // An order whose length does not match the slots, such as an empty one, stands for the
        // data's own order.
        const std::vector<int32_t>& order = timeline.orders[k];
        if (order.size() == skeleton.drawOrder.size())
            skeleton.drawOrder = order;
        else
            for (size_t i = 0; i < skeleton.drawOrder.size(); ++i)
                skeleton.drawOrder[i] = static_cast<int32_t>(i);
        break;
    }
    case SK_TIMELINE_IK: {
        CSkIkConstraint& ik = skeleton.ikConstraints[size_t(timeline.target)];
        // The two values of a key are the mix and the bend's sign, hence the width of 2.
        ik.mix += (Interpolated(timeline, k, time, 2, 0) - ik.mix) * alpha;
        // A bend cannot be mixed: the key before the time holds, and an entry mixed out leaves it.
        if (current) ik.bendDirection = timeline.values[k * 2 + 1] < 0 ? -1 : 1;
        break;
    }
    case SK_TIMELINE_TRANSFORM:
    case SK_TIMELINE_PATH_POSITION:
    case SK_TIMELINE_PATH_SPACING:
    case SK_TIMELINE_PATH_MIX: {
        const std::vector<float*> mixes = SkConstraintKeyedValues(skeleton, timeline);
        for (size_t i = 0; i < mixes.size(); ++i)
            *mixes[i] += (Interpolated(timeline, k, time, mixes.size(), i) - *mixes[i]) * alpha;
        break;
    }
    }
}

// The time wrapped into [0, duration) for a loop, else held inside [0, duration].
float AnimationTime(float time, float duration, bool loop) {
    // Written as a negation so that a NaN duration also gives 0 and the divisions below are
    // skipped.
    if (!(duration > 0)) return 0;
    // With a duration of 2, time 5.5 becomes 1.5, time -0.5 also becomes 1.5, and time 2 is back
    // at 0.
    if (loop) return time - std::floor(time / duration) * duration;
    return std::clamp(time, 0.0f, duration);
}

void FireEvents(const CSkAnimation& animation, float from, float to, bool inclusiveStart,
                std::vector<const CSkEvent*>& fired) {
    // The end counts and the start normally does not, so a key lying right on the border between
    // two calls fires in the first one alone.
    for (const CSkEvent& event : animation.events)
        if ((inclusiveStart ? event.time >= from : event.time > from) && event.time <= to)
            fired.push_back(&event);
}

} // namespace

// Poses the skeleton at one time, blending from its present values towards the keyed ones by
// alpha. A null `fired` does more than silence events: it marks the entry as being mixed out,
// whose attachments, draw order and bend direction are left off the skeleton.
void SkAnimation_Apply(const CSkAnimation& animation, CSkSkeleton& skeleton, float lastTime, float time,
                       bool loop, std::vector<const CSkEvent*>* fired, float alpha) {
    const float at = AnimationTime(time, animation.duration, loop);
    if (fired && time > lastTime && animation.duration > 0) {
        // Only forward motion fires keys: those after the last time up to this one, across a loop's end.
        if (lastTime < 0) {
            // A negative last time means nothing has been applied yet, so a key at time 0 has to
            // count as well.
            FireEvents(animation, 0, at, true, *fired);
        } else {
            // Without looping, both times are held at the duration once the end is passed, so last
            // equals at and nothing fires again.
            const float last = AnimationTime(lastTime, animation.duration, loop);
            // Comparing whole loops tells a wrap even when the wrapped time ends up past the last
            // one. With a duration of 2, going from 1.9 to 2.1 fires the keys after 1.9 up to 2,
            // then those from 0 to 0.1.
            const bool wrapped =
                loop && std::floor(time / animation.duration) > std::floor(lastTime / animation.duration);
            if (wrapped) {
                FireEvents(animation, last, animation.duration, false, *fired);
                FireEvents(animation, 0, at, true, *fired);
            } else {
                FireEvents(animation, last, at, false, *fired);
            }
        }
    }
    for (const CSkTimeline& timeline : animation.timelines)
        ApplyTimeline(timeline, skeleton, at, alpha, fired != nullptr);
}

// Moves what the animation keys towards the setup pose by alpha; 1 lands on it, apart from
// rounding. Timelines whose key is in `keep` are skipped, which preserves what lower tracks have
// written.
void SkAnimation_ReturnToSetup(const CSkAnimation& animation, const SkKeySet* keep, CSkSkeleton& skeleton,
                               float alpha) {
    for (const CSkTimeline& timeline : animation.timelines) {
        if (keep && keep->count(SkTimelineKey(timeline))) continue;
        if (timeline.kind == SK_TIMELINE_DEFORM) {
            // A deform mixed out all the way leaves the setup shape.
            if (alpha >= 1) skeleton.slots[size_t(timeline.target)].deform.clear();
            continue;
        }
        std::vector<float> setupMixes;
        // A filled list is the test for a constraint timeline, so no separate list of kinds is
        // needed here.
        const std::vector<float*> mixes = SkConstraintKeyedValues(skeleton, timeline, &setupMixes);
        if (!mixes.empty()) {
            for (size_t i = 0; i < mixes.size(); ++i)
                *mixes[i] += (setupMixes[i] - *mixes[i]) * alpha;
            // The bend is one of two directions and cannot be part way back, so it returns when
            // the rest has returned in full.
            if (timeline.kind == SK_TIMELINE_IK && alpha >= 1) {
                CSkIkConstraint& ik = skeleton.ikConstraints[size_t(timeline.target)];
                ik.bendDirection = ik.data->bendDirection;
            }
            continue;
        }
        if (timeline.kind == SK_TIMELINE_DRAW_ORDER || timeline.kind == SK_TIMELINE_ATTACHMENT ||
            timeline.kind == SK_TIMELINE_COLOUR) {
            if (timeline.kind != SK_TIMELINE_COLOUR) continue; // the new entry decides these at once
            CSkSlot& slot = skeleton.slots[size_t(timeline.target)];
            slot.r += (slot.data->r - slot.r) * alpha, slot.g += (slot.data->g - slot.g) * alpha;
            slot.b += (slot.data->b - slot.b) * alpha, slot.a += (slot.data->a - slot.a) * alpha;
            continue;
        }
        // Just bone timelines get this far. The target is an index into slots or constraints for
        // the kinds dealt with above, so reading a bone any earlier would use the wrong index.
        CSkBone& bone = skeleton.bones[size_t(timeline.target)];
        const CSkBoneData& setup = *bone.data;
        if (timeline.kind == SK_TIMELINE_ROTATE) {
            bone.rotation = MixAngle(bone.rotation, setup.rotation, alpha);
        } else if (timeline.kind == SK_TIMELINE_TRANSLATE) {
            bone.x += (setup.x - bone.x) * alpha, bone.y += (setup.y - bone.y) * alpha;
        } else if (timeline.kind == SK_TIMELINE_SCALE) {
            bone.scaleX += (setup.scaleX - bone.scaleX) * alpha,
                bone.scaleY += (setup.scaleY - bone.scaleY) * alpha;
        } else {
            bone.shearX += (setup.shearX - bone.shearX) * alpha,
                bone.shearY += (setup.shearY - bone.shearY) * alpha;
        }
    }
}

// ---- animation state
// ---------------------------------------------------------------------------------------

bool CSkAnimationStateData::SetMixByName(const std::string& from, const std::string& to, float duration) {
    // A pair has a direction: the mix from one animation to another says nothing about the way
    // back. Setting a pair again overwrites its duration, so GetMix finds a single entry for it.
    const CSkAnimation* fromAnimation = data->FindAnimation(from);
    const CSkAnimation* toAnimation = data->FindAnimation(to);
    if (!fromAnimation || !toAnimation) return false;
    for (Mix& mix : mixes)
        if (mix.from == fromAnimation && mix.to == toAnimation) {
            mix.duration = duration;
            return true;
        }
    mixes.push_back(Mix{fromAnimation, toAnimation, duration});
    return true;
}

// A pair that was not set gives 0, which SetAnimation takes as an immediate switch.
float CSkAnimationStateData::GetMix(const CSkAnimation* from, const CSkAnimation* to) const {
    for (const Mix& mix : mixes)
        if (mix.from == from && mix.to == to) return mix.duration;
    return 0;
}

// Starts an animation on a track, growing the list when needed; null for a missing animation or a
// track outside 0 to 1023. The track owns the entry, so the returned pointer ends with it. Growing
// the list moves the owning pointers but not the entries, so pointers to other tracks' entries
// stay good.
CSkTrackEntry* CSkAnimationState::SetAnimation(int32_t track, const CSkAnimation* animation, bool loop) {
    if (track < 0 || !animation || track > 1023) return nullptr;
    if (size_t(track) >= tracks.size()) tracks.resize(size_t(track) + 1);
    auto entry = std::make_unique<CSkTrackEntry>();
    entry->animation = animation;
    entry->loop = loop;
    if (std::unique_ptr<CSkTrackEntry>& previous = tracks[size_t(track)]) {
        // Looked up before the old entry is moved from, as its animation is needed for the pair.
        entry->mixDuration = data->GetMix(previous->animation, animation);
        if (entry->mixDuration > 0) {
            previous->mixingFrom.reset(); // one level of mixing is kept
            entry->mixingFrom = std::move(previous);
        } else {
            // With no mix the old entry is destroyed below, so its animation is noted for Apply to
            // return what it keyed to the setup pose.
            entry->replaced = previous->animation;
        }
    }
    tracks[size_t(track)] = std::move(entry);
    return tracks[size_t(track)].get();
}

// Drops the entry along with the one it mixes from. The skeleton is not touched, so it keeps the
// last values they wrote.
void CSkAnimationState::ClearTrack(int32_t track) {
    if (track >= 0 && size_t(track) < tracks.size()) tracks[size_t(track)].reset();
}

CSkTrackEntry* CSkAnimationState::Track(int32_t track) const {
    return track >= 0 && size_t(track) < tracks.size() ? tracks[size_t(track)].get() : nullptr;
}

// Moves clocks only; nothing reaches a skeleton until Apply. The entry being mixed out keeps
// running, so its motion goes on while it fades.
void CSkAnimationState::Update(float delta) {
    for (auto& entry : tracks) {
        if (!entry) continue;
        entry->time += delta;
        if (!entry->mixingFrom) continue;
        entry->mixingFrom->time += delta;
        entry->mixTime += delta;
        if (entry->mixTime < entry->mixDuration) continue;
        // The mix is over: what the old animation keyed goes back to the setup pose at the next apply.
        entry->replaced = entry->mixingFrom->animation;
        // Comes after the animation is noted, because this frees the entry that names it.
        entry->mixingFrom.reset();
    }
}

namespace {

// The values the timelines key, taken aside while an entry being mixed out is applied alone.
struct CSkKeyedValues {
    // Seven values for each bone: bone 2 starts at index 14. Capture, Restore and AddChange all
    // count on this order.
    std::vector<float> bones;       // x, y, rotation, scale x and y, shear x and y of each bone
    std::vector<float> constraints; // the mixes, positions and spacings of SkConstraintMixes
    // Four values for each slot, r, g, b and a, so slot i starts at i * 4.
    std::vector<float> colours;
    // One for each slot, empty where the slot had its setup shape.
    std::vector<std::vector<float>> deforms;
    // Recorded to check that a deform's change still fits; Restore does not put these back, as an
    // entry mixed out leaves attachments alone.
    std::vector<const CSkAttachment*> attachments; // whose vertices the deforms move
};

// Every constraint value a timeline may mix.
std::vector<float*> SkConstraintMixes(CSkSkeleton& skeleton) {
    // The captured values have no labels, so this order is what ties them to their constraints. It
    // has to be the same at capture, restore and addition, with no constraint added or removed in
    // between.
    std::vector<float*> values;
    for (CSkIkConstraint& c : skeleton.ikConstraints)
        values.push_back(&c.mix);
    for (CSkTransformConstraint& c : skeleton.transformConstraints)
        values.insert(values.end(), {&c.rotateMix, &c.translateMix, &c.scaleMix, &c.shearMix});
    for (CSkPathConstraint& c : skeleton.pathConstraints)
        values.insert(values.end(), {&c.position, &c.spacing, &c.rotateMix, &c.translateMix});
    return values;
}

// Clears and refills `out`, so one object can serve track after track. Draw order and bend
// direction are missing because an entry mixed out does not write them.
void SkKeyed_Capture(CSkSkeleton& skeleton, CSkKeyedValues& out) {
    out.constraints.clear();
    for (const float* value : SkConstraintMixes(skeleton))
        out.constraints.push_back(*value);
    out.bones.clear();
    for (const CSkBone& bone : skeleton.bones)
        out.bones.insert(out.bones.end(),
                         {bone.x, bone.y, bone.rotation, bone.scaleX, bone.scaleY, bone.shearX, bone.shearY});
    out.colours.clear();
    out.deforms.clear();
    out.attachments.clear();
    for (const CSkSlot& slot : skeleton.slots) {
        out.colours.insert(out.colours.end(), {slot.r, slot.g, slot.b, slot.a});
        out.deforms.push_back(slot.deform);
        out.attachments.push_back(slot.attachment);
    }
}

void SkKeyed_Restore(CSkSkeleton& skeleton, const CSkKeyedValues& values) {
    // The values must come from the same skeleton, as the indices below are not checked against
    // their sizes.
    const std::vector<float*> mixes = SkConstraintMixes(skeleton);
    for (size_t i = 0; i < mixes.size(); ++i)
        *mixes[i] = values.constraints[i];
    for (size_t i = 0; i < skeleton.bones.size(); ++i) {
        CSkBone& bone = skeleton.bones[i];
        const float* v = &values.bones[i * 7];
        bone.x = v[0], bone.y = v[1], bone.rotation = v[2], bone.scaleX = v[3], bone.scaleY = v[4];
        bone.shearX = v[5], bone.shearY = v[6];
    }
    for (size_t i = 0; i < skeleton.slots.size(); ++i) {
        CSkSlot& slot = skeleton.slots[i];
        const float* c = &values.colours[i * 4];
        slot.r = c[0], slot.g = c[1], slot.b = c[2], slot.a = c[3];
        slot.deform = values.deforms[i];
    }
}

// A slot's deform as full vertices or offsets: the one given when it fits the attachment, else the
// attachment's setup shape.
std::vector<float> SkKeyed_DeformOrSetup(const CSkSlot& slot, const std::vector<float>& deform) {
    // The slot must have an attachment. The result has the attachment's full length, so that
    // shapes can be subtracted value by value even where one of them was stored as empty.
    if (deform.size() == slot.attachment->DeformLength()) return deform;
    if (slot.attachment->bones.empty()) return slot.attachment->vertices;
    return std::vector<float>(slot.attachment->DeformLength(), 0.0f);
}

// Adds what an entry mixed out moved (from `before` to `after`) to the skeleton's values.
void SkKeyed_AddChange(CSkSkeleton& skeleton, const CSkKeyedValues& before, const CSkKeyedValues& after) {
    // Adding the difference lets both entries count in full. Say x is 0 at setup, the old entry
    // keys 10, the new one 20, and the mix stands at 0.25 with both alphas 1: the old one alone
    // moves x by 7.5, the new one takes it from 0 to 5, and the sum is 12.5, which is 10 * 0.75 +
    // 20 * 0.25.
    const std::vector<float*> mixes = SkConstraintMixes(skeleton);
    for (size_t i = 0; i < mixes.size(); ++i)
        *mixes[i] += after.constraints[i] - before.constraints[i];
    for (size_t i = 0; i < skeleton.bones.size(); ++i) {
        CSkBone& bone = skeleton.bones[i];
        // The same order as in SkKeyed_Capture; a change in one needs the same change in the
        // other.
        float* values[7] = {&bone.x,      &bone.y,      &bone.rotation, &bone.scaleX,
                            &bone.scaleY, &bone.shearX, &bone.shearY};
        for (size_t k = 0; k < 7; ++k)
            *values[k] += after.bones[i * 7 + k] - before.bones[i * 7 + k];
    }
    for (size_t i = 0; i < skeleton.slots.size(); ++i) {
        CSkSlot& slot = skeleton.slots[i];
        float* channels[4] = {&slot.r, &slot.g, &slot.b, &slot.a};
        for (size_t k = 0; k < 4; ++k)
            *channels[k] += after.colours[i * 4 + k] - before.colours[i * 4 + k];
        // Nothing moved, or the new entry changed the attachment the old one deformed.
        if (after.deforms[i] == before.deforms[i] || !slot.attachment ||
            slot.attachment != after.attachments[i])
            continue;
        // The attachment is the one captured, so the three shapes have equal lengths. An empty
        // deform is spelled out as the setup shape, or there would be nothing to subtract from.
        const std::vector<float> moved = SkKeyed_DeformOrSetup(slot, after.deforms[i]);
        const std::vector<float> base = SkKeyed_DeformOrSetup(slot, before.deforms[i]);
        std::vector<float> current = SkKeyed_DeformOrSetup(slot, slot.deform);
        for (size_t k = 0; k < current.size(); ++k)
            current[k] += moved[k] - base[k];
        slot.deform = std::move(current);
    }
}

} // namespace

// Each track shows over the ones below by its entry's alpha. An entry being mixed into fades in by the
// mix's progress while the entry it replaces fades out, each by its own alpha, over what the tracks below
// made of the skeleton; what no track below keys starts from the setup pose.
void CSkAnimationState::Apply(CSkSkeleton& skeleton) {
    // The timeline keys used by the tracks handled so far in this call. Values found here are
    // blended over as they stand instead of being returned to the setup pose first.
    SkKeySet keyedBelow;
    CSkKeyedValues before, withFrom;
    for (size_t track = 0; track < tracks.size(); ++track) {
        CSkTrackEntry* entry = tracks[track].get();
        if (!entry || !entry->animation) continue;
        // Done once, before the new entry writes: values that just the old animation keyed would
        // otherwise stay where it left them.
        if (entry->replaced) {
            SkAnimation_ReturnToSetup(*entry->replaced, nullptr, skeleton, 1);
            entry->replaced = nullptr;
        }
        CSkTrackEntry* from = entry->mixingFrom.get();
        // Blending must start from the same place in each call. With an alpha of 0.5, a key of 10
        // and a setup value of 0, x is 5 every time; without this return it would creep through 5,
        // 7.5 and 8.75 towards 10.
        SkAnimation_ReturnToSetup(*entry->animation, &keyedBelow, skeleton, 1);
        if (from) SkAnimation_ReturnToSetup(*from->animation, &keyedBelow, skeleton, 1);
        // The keys go in after both returns above; put in earlier, this track's own values would
        // count as kept and not be reset.
        for (const CSkAnimation* animation : {entry->animation, from ? from->animation : nullptr})
            if (animation)
                for (const CSkTimeline& timeline : animation->timelines)
                    keyedBelow.insert(SkTimelineKey(timeline));
        float mix = 1;
        if (from) {
            mix = entry->mixDuration > 0 ? std::clamp(entry->mixTime / entry->mixDuration, 0.0f, 1.0f) : 1.0f;
            // The old entry is applied alone and its result taken aside, then the skeleton goes
            // back to `before`, so the new entry also starts from what the tracks below made.
            SkKeyed_Capture(skeleton, before);
            SkAnimation_Apply(*from->animation, skeleton, from->lastTime, from->time, from->loop, nullptr,
                              from->alpha * (1 - mix));
            SkKeyed_Capture(skeleton, withFrom);
            SkKeyed_Restore(skeleton, before);
            from->lastTime = from->time;
        }
        std::vector<const CSkEvent*> fired;
        SkAnimation_Apply(*entry->animation, skeleton, entry->lastTime, entry->time, entry->loop, &fired,
                          entry->alpha * mix);
        // Comes after the new entry has set its attachments, because the old one's deform is added
        // just where the slot still shows the attachment it moved.
        if (from) SkKeyed_AddChange(skeleton, before, withFrom);
        const float duration = entry->animation->duration;
        // The number of whole loops behind the entry, handed to the listener; 0 for an animation
        // without a length.
        const auto loops = static_cast<int32_t>(duration > 0 ? std::floor(entry->time / duration) : 0);
        // Set before the listener runs, so that the next call starts its events from here.
        entry->lastTime = entry->time;
        // The listener may set or clear this track: nothing of the entry is read after it runs.
        for (const CSkEvent* event : fired)
            if (listener) listener(*this, static_cast<int32_t>(track), SK_EVENT_KEY, event, loops);
    }
}

// ---- bounds
// ------------------------------------------------------------------------------------------------

void CSkBounds::Update(const CSkSkeleton& skeleton, bool updateAabb) {
    // Collects the world polygons of the slots that show a bounding box, with polygons[i]
    // belonging to boxes[i]. They are worked out from the bones' matrices, so UpdateWorldTransform
    // has to run first, and this again after each new pose.
    polygons.clear();
    boxes.clear();
    // The box stays at zero when it is not asked for or no polygon is found, and AabbContainsPoint
    // then accepts the origin alone.
    minX = minY = maxX = maxY = 0;
    bool first = true;
    for (const CSkSlot& slot : skeleton.slots) {
        const CSkAttachment* attachment = slot.attachment;
        if (!attachment || attachment->kind != SK_ATTACHMENT_BOUNDING_BOX) continue;
        std::vector<float> polygon(size_t(attachment->worldVerticesLength));
        attachment->ComputeWorldVertices(skeleton.bones, skeleton.bones[size_t(slot.bone)], polygon.data(),
                                         slot.Deform());
        if (updateAabb)
            for (size_t i = 0; i + 1 < polygon.size(); i += 2) {
                // The first point sets all four sides; starting from the zeros would stretch the
                // box to the origin.
                const float px = polygon[i], py = polygon[i + 1];
                minX = first ? px : std::min(minX, px), maxX = first ? px : std::max(maxX, px);
                minY = first ? py : std::min(minY, py), maxY = first ? py : std::max(maxY, py);
                first = false;
            }
        polygons.push_back(std::move(polygon));
        // Borrowed from the skin, not owned, so the list is good for as long as the attachment
        // exists.
        boxes.push_back(attachment);
    }
}

// Points on the border count as inside.
bool CSkBounds::AabbContainsPoint(float px, float py) const {
    return px >= minX && px <= maxX && py >= minY && py <= maxY;
}

// Counts the edges crossed to the left of the point; an odd number means inside. For the square
// from (0, 0) to (4, 4) and the point (2, 2), the sides at x = 0 and x = 4 both span y = 2, but
// just the first lies to the left, so `inside` flips once.
bool CSkBounds::PolygonContainsPoint(const std::vector<float>& polygon, float px, float py) {
    bool inside = false;
    // Rounds down to whole x, y pairs; fewer than three points enclose nothing.
    const size_t n = polygon.size() & ~size_t(1);
    if (n < 6) return false;
    for (size_t i = 0, previous = n - 2; i < n; previous = i, i += 2) {
        const float x1 = polygon[i], y1 = polygon[i + 1], x0 = polygon[previous], y0 = polygon[previous + 1];
        // One end must lie strictly below and the other at or above, so a corner shared by two
        // edges is not counted twice as the outline passes through it. Level edges fail the test
        // too, so y0 - y1 is not zero in the division.
        if ((y1 < py && y0 >= py) || (y0 < py && y1 >= py))
            if (x1 + (py - y1) / (y0 - y1) * (x0 - x1) < px) inside = !inside;
    }
    return inside;
}

namespace {

// Twice the signed area of the triangle a, b, c: its sign tells on which side of the line a-b the
// point c lies, and 0 means on the line. For (0, 0), (1, 0), (0, 1) it is 1.
double Cross(double ax, double ay, double bx, double by, double cx, double cy) {
    return (bx - ax) * (cy - ay) - (by - ay) * (cx - ax);
}

// The ends may come in either order, and both count.
bool Between(double a, double b, double value) {
    return value >= std::min(a, b) && value <= std::max(a, b);
}

// Whether segments p1-p2 and p3-p4 share a point (touching counts).
bool SegmentsMeet(double x1, double y1, double x2, double y2, double x3, double y3, double x4, double y4) {
    // d1 and d2 tell the sides of the first segment's ends as seen from the second, d3 and d4 the
    // reverse. Opposite signs in both pairs mean a true crossing.
    const double d1 = Cross(x3, y3, x4, y4, x1, y1), d2 = Cross(x3, y3, x4, y4, x2, y2);
    const double d3 = Cross(x1, y1, x2, y2, x3, y3), d4 = Cross(x1, y1, x2, y2, x4, y4);
    if (((d1 > 0 && d2 < 0) || (d1 < 0 && d2 > 0)) && ((d3 > 0 && d4 < 0) || (d3 < 0 && d4 > 0))) return true;
    // A zero only puts a point on the endless line, so its coordinates must also lie within the
    // segment. For (0, 0)-(2, 0) and (1, 0)-(1, 3), d3 is 0 and (1, 0) lies between the ends, so
    // they touch. Overlapping segments on one line are caught the same way.
    if (d1 == 0 && Between(x3, x4, x1) && Between(y3, y4, y1)) return true;
    if (d2 == 0 && Between(x3, x4, x2) && Between(y3, y4, y2)) return true;
    if (d3 == 0 && Between(x1, x2, x3) && Between(y1, y2, y3)) return true;
    return d4 == 0 && Between(x1, x2, x4) && Between(y1, y2, y4);
}

} // namespace

// Tests the outline alone: a segment lying wholly inside the polygon without touching an edge
// gives false. Starting `previous` at the last point brings in the closing edge.
bool CSkBounds::PolygonIntersectsSegment(const std::vector<float>& polygon, float x1, float y1, float x2,
                                         float y2) {
    const size_t n = polygon.size() & ~size_t(1);
    if (n < 4) return false;
    for (size_t i = 0, previous = n - 2; i < n; previous = i, i += 2)
        if (SegmentsMeet(x1, y1, x2, y2, polygon[previous], polygon[previous + 1], polygon[i],
                         polygon[i + 1]))
            return true;
    return false;
}

// Works on the polygons of the last Update and does not consult the box, so it also serves when
// that was not asked for.
bool CSkBounds::ContainsPoint(float px, float py) const {
    for (const auto& polygon : polygons)
        if (PolygonContainsPoint(polygon, px, py)) return true;
    return false;
}

// Like PolygonIntersectsSegment this looks for a meeting with an outline; with no polygons
// collected the answer is false.
bool CSkBounds::IntersectsSegment(float x1, float y1, float x2, float y2) const {
    for (const auto& polygon : polygons)
        if (PolygonIntersectsSegment(polygon, x1, y1, x2, y2)) return true;
    return false;
}
