#pragma once
// A package of 32 by 32 sprites with their origin at the centre and solid masks, objects that use
// them, and the two box options set as this game has them; the options come back when it ends.

#include "ObjectFixture.h"
#include "Option/Option_Main.h"

inline packer::SpriteRecord SquareSprite(const std::string& name, int32_t collisionKind = 0,
                                         int32_t frames = 1, uint32_t masks = 1) {
    packer::SpriteRecord sprite;
    sprite.name = name;
    sprite.width = sprite.height = 32;
    sprite.bboxRight = sprite.bboxBottom = 31;
    sprite.originX = sprite.originY = 16;
    sprite.collisionKind = collisionKind;
    sprite.frameCount = frames;
    sprite.maskCount = masks;
    sprite.maskBits = packer::SolidMaskBits(sprite, masks);
    return sprite;
}

class BoxOptions {
  public:
    BoxOptions(bool spatialIndex = true, bool boxCompatibility = true)
        : spatial_(Options.spatialIndex), compatibility_(Options.boxCompatibility) {
        Options.spatialIndex = spatialIndex;
        Options.boxCompatibility = boxCompatibility;
    }
    ~BoxOptions() {
        Options.spatialIndex = spatial_;
        Options.boxCompatibility = compatibility_;
    }

  private:
    bool spatial_, compatibility_;
};
