// Pixel tests of sprites against points, shapes and other sprites. The masks are not unpacked yet, so
// a sprite with frames is solid wherever the caller's boxes say.

#include "Sprite/Sprite_Class.h"
#include "Sprite/Sprite_Collision.h"

namespace {

bool SolidWithoutMasks(const CSprite& sprite) {
    return sprite.frameCount > 0 && !sprite.masksBuilt;
}

} // namespace

bool CSprite::CollisionPoint(int32_t, const CollisionBox&, int32_t, int32_t, float, float, float, int32_t,
                             int32_t) const {
    return SolidWithoutMasks(*this);
}

bool CSprite::CollisionRectangle(int32_t, const CollisionBox&, int32_t, int32_t, float, float, float,
                                 const CollisionBox&) const {
    return SolidWithoutMasks(*this);
}

bool CSprite::CollisionEllipse(int32_t, const CollisionBox&, int32_t, int32_t, float, float, float,
                               const CollisionBox&) const {
    return SolidWithoutMasks(*this);
}

bool CSprite::CollisionLine(int32_t, const CollisionBox&, int32_t, int32_t, float, float, float, int32_t,
                            int32_t, int32_t, int32_t) const {
    return SolidWithoutMasks(*this);
}

bool PreciseCollision(const CSprite* sprite1, int32_t, const CollisionBox& box1, int32_t, int32_t, float,
                      float, float, const CSprite* sprite2, int32_t, const CollisionBox& box2, int32_t,
                      int32_t, float, float, float) {
    if (!sprite1 || !sprite2 || sprite1->frameCount <= 0 || sprite2->frameCount <= 0) return false;
    const bool overlap = (box1.left > box2.left ? box1.left : box2.left) <=
                             (box1.right < box2.right ? box1.right : box2.right) &&
                         (box1.top > box2.top ? box1.top : box2.top) <=
                             (box1.bottom < box2.bottom ? box1.bottom : box2.bottom);
    return overlap && SolidWithoutMasks(*sprite1) && SolidWithoutMasks(*sprite2);
}
