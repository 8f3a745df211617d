#pragma once
// A posed skeleton of the skeleton layer: bones with local and world transforms, slots, the skin,
// the animation state with its tracks and mixing, and the bounding polygons.

#include "Skeleton/Skeleton_Data.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

// World y grows downwards for every skeleton when set (the screen's axes).
void SkBone_SetYDown(bool yDown);

class CSkBone {
  public:
    const CSkBoneData* data = nullptr;
    int32_t parent = -1;
    float x = 0, y = 0, rotation = 0, scaleX = 1, scaleY = 1, shearX = 0, shearY = 0;
    // The local values the world transform was made from: the pose's, or a constraint's.
    float appliedX = 0, appliedY = 0, appliedRotation = 0, appliedScaleX = 1, appliedScaleY = 1,
          appliedShearX = 0, appliedShearY = 0;
    float a = 1, b = 0, c = 0, d = 1, worldX = 0, worldY = 0;
    float worldSignX = 1, worldSignY = 1;
    // False once a transform or path constraint set the world transform itself: the applied values no
    // longer make it, and a later IK constraint takes them from the world transform first.
    bool appliedValid = true;

    void SetToSetupPose();
    float WorldRotationX() const;
    float WorldRotationY() const;
    float WorldScaleX() const;
    float WorldScaleY() const;
};

struct CSkSlot {
    const CSkSlotData* data = nullptr;
    int32_t bone = 0;
    float r = 1, g = 1, b = 1, a = 1;
    CSkAttachment* attachment = nullptr;
    // What a deform timeline made of the attachment's vertices; empty when none applies.
    std::vector<float> deform;
    // The deform when it belongs to the slot's attachment, else null.
    const std::vector<float>* Deform() const {
        return attachment && !deform.empty() && deform.size() == attachment->DeformLength() ? &deform
                                                                                            : nullptr;
    }
};

// A skeleton's own copy of each constraint's values that animations key; the rest is the data's.
struct CSkIkConstraint {
    const CSkIkConstraintData* data = nullptr;
    float mix = 1;
    int32_t bendDirection = 1;
    void SetToSetupPose() { mix = data->mix, bendDirection = data->bendDirection; }
};

struct CSkTransformConstraint {
    const CSkTransformConstraintData* data = nullptr;
    float rotateMix = 1, translateMix = 1, scaleMix = 1, shearMix = 1;
    void SetToSetupPose() {
        rotateMix = data->rotateMix, translateMix = data->translateMix;
        scaleMix = data->scaleMix, shearMix = data->shearMix;
    }
};

struct CSkPathConstraint {
    const CSkPathConstraintData* data = nullptr;
    float position = 0, spacing = 0, rotateMix = 1, translateMix = 1;
    void SetToSetupPose() {
        position = data->position, spacing = data->spacing;
        rotateMix = data->rotateMix, translateMix = data->translateMix;
    }
};

class CSkSkeleton {
  public:
    explicit CSkSkeleton(const CSkSkeletonData* data);

    // The bones' world transforms from their local poses, then the constraints in order.
    void UpdateWorldTransform();
    // The bones and the constraints' keyed values.
    void SetBonesToSetupPose();
    void SetSlotsToSetupPose();
    // False (nothing changes) when no skin has the name.
    bool SetSkinByName(const std::string& name);
    void SetSkin(CSkSkin* skin);
    // The attachment of that name for the slot in the skin, else in the default skin.
    CSkAttachment* GetAttachment(int32_t slot, const std::string& name) const;
    CSkBone* FindBone(const std::string& name);
    CSkSlot* FindSlot(const std::string& name);
    int32_t FindSlotIndex(const std::string& name) const;
    CSkBone* RootBone() { return bones.empty() ? nullptr : &bones[0]; }

    const CSkSkeletonData* data;
    std::vector<CSkBone> bones;
    std::vector<CSkSlot> slots;
    std::vector<CSkIkConstraint> ikConstraints;
    std::vector<CSkTransformConstraint> transformConstraints;
    std::vector<CSkPathConstraint> pathConstraints;
    std::vector<int32_t> drawOrder; // slot indices
    CSkSkin* skin = nullptr;
    float r = 1, g = 1, b = 1, a = 1;
    float x = 0, y = 0;
    bool flipX = false, flipY = false;

  private:
    // The bone's world transform from its applied values and its parent's world transform.
    void UpdateBoneWorld(CSkBone& bone);
    // The applied values that make the bone's world transform under its parent's, when a constraint set
    // the world transform itself.
    void UpdateAppliedTransform(CSkBone& bone);
    // The world transform a root bone is placed in: the skeleton's position and flips.
    void RootFrame(float& pa, float& pb, float& pc, float& pd, float& px, float& py) const;
    void ParentFrame(const CSkBone& bone, float& pa, float& pb, float& pc, float& pd, float& px,
                     float& py) const;
    // The world transforms of every descendant of the marked bones, from theirs.
    void UpdateDescendants(std::vector<bool>& changed);
    void ApplyIk(const CSkIkConstraint& ik, std::vector<bool>& changed);
    void ApplyIkOneBone(CSkBone& bone, float targetX, float targetY, float alpha);
    void ApplyIkTwoBones(CSkBone& parent, CSkBone& child, float targetX, float targetY, int32_t bend,
                         float alpha);
    void ApplyTransform(const CSkTransformConstraint& constraint, std::vector<bool>& changed);
    void ApplyPath(const CSkPathConstraint& constraint, std::vector<bool>& changed);
};

// ---- animation state -------------------------------------------------------------------------------------

struct CSkTrackEntry {
    const CSkAnimation* animation = nullptr;
    bool loop = true;
    float time = 0, lastTime = -1;
    // How much of this track shows over the tracks below it (1: it alone).
    float alpha = 1;
    // The entry this one mixes from, with the mix's progress and length.
    std::unique_ptr<CSkTrackEntry> mixingFrom;
    float mixTime = 0, mixDuration = 0;
    // The animation this entry replaced without a mix: what it keyed goes back to the setup pose once.
    const CSkAnimation* replaced = nullptr;
};

class CSkAnimationStateData {
  public:
    explicit CSkAnimationStateData(const CSkSkeletonData* data) : data(data) {}
    // False when either name names no animation.
    bool SetMixByName(const std::string& from, const std::string& to, float duration);
    float GetMix(const CSkAnimation* from, const CSkAnimation* to) const;

    const CSkSkeletonData* data;
    struct Mix {
        const CSkAnimation* from;
        const CSkAnimation* to;
        float duration;
    };
    std::vector<Mix> mixes;
};

// Event type the listener receives for a key event.
constexpr int32_t SK_EVENT_KEY = 3;

class CSkAnimationState {
  public:
    using Listener = std::function<void(CSkAnimationState& state, int32_t track, int32_t type,
                                        const CSkEvent* event, int32_t loopCount)>;
    explicit CSkAnimationState(const CSkAnimationStateData* data) : data(data) {}

    // The track grows to hold the index; a negative index does nothing.
    CSkTrackEntry* SetAnimation(int32_t track, const CSkAnimation* animation, bool loop);
    void ClearTrack(int32_t track);
    // Moves every track on by delta seconds (a negative delta moves back).
    void Update(float delta);
    // Poses the skeleton from the tracks and fires the key events passed since the last apply.
    void Apply(CSkSkeleton& skeleton);
    CSkTrackEntry* Track(int32_t track) const;
    int32_t TrackCount() const { return static_cast<int32_t>(tracks.size()); }

    const CSkAnimationStateData* data;
    std::vector<std::unique_ptr<CSkTrackEntry>> tracks;
    Listener listener;
    void* rendererObject = nullptr;
};

// Applies an animation at a time to the skeleton, mixed by alpha over what is there; the key events of
// (lastTime, time] (wrapped for loops) are appended to `fired`.
void SkAnimation_Apply(const CSkAnimation& animation, CSkSkeleton& skeleton, float lastTime, float time,
                       bool loop, std::vector<const CSkEvent*>* fired, float alpha);

// What a timeline keys: its kind and its bone or slot.
using SkKeySet = std::set<std::pair<int32_t, int32_t>>;
inline std::pair<int32_t, int32_t> SkTimelineKey(const CSkTimeline& timeline) {
    return {int32_t(timeline.kind), timeline.target};
}

// Moves what the animation keys (apart from what `keep` holds) towards the setup pose by alpha.
void SkAnimation_ReturnToSetup(const CSkAnimation& animation, const SkKeySet* keep, CSkSkeleton& skeleton,
                               float alpha);

// ---- bounds ----------------------------------------------------------------------------------------------

class CSkBounds {
  public:
    // Rebuilds the polygons from the slots' bounding boxes; updateAabb also gives the rectangle.
    void Update(const CSkSkeleton& skeleton, bool updateAabb);
    bool AabbContainsPoint(float px, float py) const;
    // Even-odd test over every polygon.
    bool ContainsPoint(float px, float py) const;
    bool IntersectsSegment(float x1, float y1, float x2, float y2) const;
    static bool PolygonContainsPoint(const std::vector<float>& polygon, float px, float py);
    // Whether any edge of the polygon meets the segment.
    static bool PolygonIntersectsSegment(const std::vector<float>& polygon, float x1, float y1, float x2,
                                         float y2);
    int32_t Count() const { return static_cast<int32_t>(polygons.size()); }

    std::vector<std::vector<float>> polygons;
    std::vector<const CSkAttachment*> boxes;
    float minX = 0, minY = 0, maxX = 0, maxY = 0;
};
