#pragma once
// Skeleton sprites: the skeleton data a kind-2 sprite owns (CSkeletonSprite), shared by every instance
// that shows it, and the posed copy each such instance animates (CSkeletonInstance).

#include "Skeleton/Skeleton_Pose.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CInstance;
class CSprite;

// Frames per second that turn animation seconds into frames: the game's rate in packages of version 2,
// else the current room's speed (30 without a room).
int32_t Skeleton_FrameRate();

// For its lifetime, the key events of skeletons posed without an instance reach this one (the instance
// whose box or collision is being worked out).
class SkeletonEventScope {
  public:
    explicit SkeletonEventScope(CInstance* instance);
    ~SkeletonEventScope();
    SkeletonEventScope(const SkeletonEventScope&) = delete;
    SkeletonEventScope& operator=(const SkeletonEventScope&) = delete;

  private:
    CInstance* previous;
};

class CSkeletonSprite {
  public:
    // A package record: the JSON and atlas texts stored scrambled, back to back, then the texture's PNG
    // bytes. The record's bytes are read, not changed.
    CSkeletonSprite(const uint8_t* jsonBytes, uint32_t jsonLength, uint32_t atlasLength,
                    uint32_t textureLength, int32_t textureWidth, int32_t textureHeight);
    // sprite_add of a ".json" path: the atlas and JSON files of that folder and name.
    explicit CSkeletonSprite(const char* path);
    ~CSkeletonSprite();
    CSkeletonSprite(const CSkeletonSprite&) = delete;
    CSkeletonSprite& operator=(const CSkeletonSprite&) = delete;

    bool LoadFromFiles(const std::string& directory, const std::string& name);
    bool IsValid() const { return atlas && skeletonData; }
    void Free();

    // Append to the ds_list: animation names, skin names, and one new ds_map a slot.
    void AnimationList(int32_t list) const;
    void SkinList(int32_t list) const;
    void SlotData(int32_t list) const;

    // ---- drawing (SkeletonAnimation_Draw.cpp); colours 0xBBGGRR, angles in degrees ----
    void Draw(int32_t frame, float x, float y, float xscale, float yscale, float angle, uint32_t colour,
              float alpha);
    void DrawWithAnimation(const char* animation, const char* skin, int32_t frame, float x, float y,
                           float xscale, float yscale, float angle, uint32_t colour, float alpha,
                           CInstance* instance);
    void DrawAtTime(const char* animation, const char* skin, float time, float x, float y, float xscale,
                    float yscale, float angle, uint32_t colour, float alpha);
    void DrawInstance(const class CSkeletonInstance& source, const char* animation, const char* skin,
                      int32_t frame, float x, float y, float xscale, float yscale, float angle,
                      uint32_t colour, float alpha);
    void DrawCollision(const char* animation, int32_t frame, float x, float y, float xscale, float yscale,
                       float angle, uint32_t colour);
    static void DrawSkeleton(const CSkSkeleton& skeleton, uint32_t colour, float alpha);

    std::unique_ptr<CSkAtlas> atlas;
    std::unique_ptr<CSkSkeletonData> skeletonData;
    std::string lastError; // the reader's last error text

  private:
    void Load(const char* jsonText, size_t jsonLength, const char* atlasText, size_t atlasLength,
              bool report);
};

// Where and how a skeleton is posed: the frame number, position, scales and angle in degrees.
struct CSkeletonPlacement {
    int32_t frame;
    float x, y, xscale, yscale, angle;
};

class CSkeletonInstance {
  public:
    explicit CSkeletonInstance(const CSkeletonSprite* sprite);
    // The copy of an instance's skeleton made when the instance is copied.
    explicit CSkeletonInstance(const CSkeletonInstance& source);
    ~CSkeletonInstance();
    CSkeletonInstance& operator=(const CSkeletonInstance&) = delete;

    void Init(const CSkSkeletonData* data);

    // Poses from the frame number; with an instance, its animation-update event runs before the world
    // transform.
    void Pose(int32_t frame, float x, float y, float xscale, float yscale, float angle, CInstance* instance);
    int32_t GetFrameCount(int32_t track) const;
    double GetFrame(int32_t track) const;
    void SetFrame(int32_t track, float frame);

    void SetAnimation(const char* name, int32_t track);
    void SetTrack0Animation(const char* name);
    void ClearTrack(int32_t track);
    void SetMix(const char* from, const char* to, float duration);
    std::string GetTrackAnimationName(int32_t track) const;
    float GetAnimationDuration(const char* name) const;
    int32_t GetAnimationFrames(const char* name) const;
    void SetSkin(const char* name);
    std::string GetSkinName() const;
    void SetAttachment(const char* slot, const char* attachment, bool createdOnly);
    std::string GetSlotAttachmentName(const char* slot) const;
    // The name when a skin of the data or a created attachment has it for the slot; else null.
    const char* FindAttachment(const char* slot, const char* attachment) const;
    // False (reported) when the sprite has no page entries.
    bool SetAttachmentFromSprite(const char* name, int32_t sprite, int32_t frame, float x, float y,
                                 float xscale, float yscale, float rotation);
    void CreateRegionAttachment(const char* name, const char* pageName, int32_t texture, float width,
                                float height, float u, float v, float u2, float v2, float x, float y,
                                float xscale, float yscale, float rotation);

    bool BoneDataGet(const char* bone, int32_t map) const;
    bool BoneStateGet(const char* bone, int32_t map) const;
    bool BoneDataSet(const char* bone, int32_t map);
    bool BoneStateSet(const char* bone, int32_t map);

    bool GetBoundingBox(int32_t& left, int32_t& top, int32_t& right, int32_t& bottom, int32_t frame, float x,
                        float y, float xscale, float yscale, float angle);
    bool GetMinMax(float& minX, float& minY, float& maxX, float& maxY);
    int32_t GetNumBounds();
    bool GetBounds(int32_t index, std::string& name, int32_t& pointCount, std::vector<float>& points);

    // ---- collision (SkeletonAnimation_Collision.cpp); each poses first ----
    using Placement = CSkeletonPlacement;
    bool CollidePoint(const Placement& pose, float px, float py);
    bool CollideLine(const Placement& pose, float x1, float y1, float x2, float y2);
    bool CollideRectangle(const Placement& pose, float x1, float y1, float x2, float y2);
    bool CollideEllipse(const Placement& pose, float x1, float y1, float x2, float y2);
    bool CollideSkeleton(const Placement& pose, CSkeletonInstance& other, const Placement& otherPose);
    bool CollideSprite(const Placement& pose, const CSprite& other, int32_t otherLeft, int32_t otherTop,
                       int32_t otherRight, int32_t otherBottom, const Placement& otherPose);

    int32_t lastFrame = 0;
    bool drawCollision = false;
    bool dirty = false;
    float baseXScale = 1, baseYScale = 1;
    // Attachments made from sprites, each with the one-page atlas that holds its region.
    std::vector<std::unique_ptr<CSkAttachment>> createdAttachments;
    std::vector<std::unique_ptr<CSkAtlas>> createdAtlases;
    std::unique_ptr<CSkSkeleton> skeleton;
    CSkBounds bounds;
    const CSkAnimation* currentAnimation = nullptr;
    std::unique_ptr<CSkAnimationStateData> stateData;
    std::unique_ptr<CSkAnimationState> state;
    const CSkSkeletonData* skeletonData = nullptr;

  private:
    void PoseAt(const Placement& pose) {
        Pose(pose.frame, pose.x, pose.y, pose.xscale, pose.yscale, pose.angle, nullptr);
    }
    const CSkAttachment* FindCreated(const std::string& name) const;
};
