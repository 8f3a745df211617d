// Instances that show skeleton sprites: their skeleton instance, its pose and the box it gives.
#include "Animation/SkeletonAnimation_Class.h"
#include "Object/Instance.h"
#include "Sprite/Sprite_Class.h"
#include "Sprite/Sprite_Main.h"

#include <cmath>

// Created on first use and kept until FreeSkeleton; a later change of spriteIndex does not replace
// it here. Null when the sprite is missing or has no skeleton.
CSkeletonInstance* CInstance::GetSkeleton() {
    if (skeleton) return skeleton;
    const CSprite* sprite = Sprite_Data(spriteIndex);
    if (sprite && sprite->kind == SPRITE_KIND_SKELETON && sprite->skeleton)
        skeleton = new CSkeletonInstance(sprite->skeleton.get());
    return skeleton;
}

void CInstance::FreeSkeleton() {
    delete skeleton;
    skeleton = nullptr;
}

CSkeletonPlacement CInstance::SkeletonPlacement() const {
    const float frame = std::trunc(imageIndex);
    // Frame 2.9 becomes 2. NaN and values too large for the integer give frame 0, since converting
    // them would be undefined.
    const auto number = std::fabs(frame) < 2.0e9f ? static_cast<int32_t>(frame) : 0;
    return CSkeletonPlacement{number, x, y, imageXScale, imageYScale, imageAngle};
}

bool CInstance::SkeletonIntoBox() {
    if (!GetSkeleton()) return false;
    // The scope object stays alive for the whole bounding box call and ends on return.
    SkeletonEventScope events(this);
    const CSkeletonPlacement pose = SkeletonPlacement();
    return skeleton->GetBoundingBox(bboxLeft, bboxTop, bboxRight, bboxBottom, pose.frame, pose.x, pose.y,
                                    pose.xscale, pose.yscale, pose.angle);
}
