// Collision masks of sprites and the pixel tests against points, shapes and other sprites. The tests
// run only once the callers' boxes overlap, and scan only that overlap.

#include "Sprite/Sprite_Collision.h"

#include "Value/ValueConversion.h"
#include "Base/Profiler.h"
#include "Graphics/Graphics_Bitmap32.h"
#include "Graphics/Graphics_Texture.h"
#include "Sprite/Sprite_Class.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace {

constexpr float Pi = 3.1415927f;
constexpr float StraightAngle = 0.0001f;

// A frame's mask, or solid over the whole frame when the sprite has none.
struct MaskView {
    // One byte per pixel, row after row, where 1 is solid. The bytes belong to the sprite's masks
    // vector, so a view must not outlive a FreeMasks or a rebuild.
    const uint8_t* bytes;
    int32_t width, height;
    bool Solid(int32_t u, int32_t v) const {
        // Callers sample positions outside the frame as a matter of course, so the range test has
        // to come before the index is formed. It also bounds the solid area when there are no
        // bytes.
        if (u < 0 || v < 0 || u >= width || v >= height) return false;
        return !bytes || bytes[size_t(v) * size_t(width) + size_t(u)] == 1;
    }
};

// Where a room point falls in the frame of an instance at (x, y), scaled and turned by the angle.
struct PointMapping {
    // The position is moved back by half a pixel, so a room pixel is sampled at its centre. With x
    // = 100, originX = 8 and a scale of 2, pixel 100 gives 0.5 / 2 + 8 = 8.25 and pixel 101 gives
    // 8.75, both column 8, while pixel 102 gives 9.25, column 9.
    PointMapping(const CSprite& sprite, int32_t x, int32_t y, float xscale, float yscale, float angle)
        : originX(float(x) - 0.5f), originY(float(y) - 0.5f), xscale(xscale), yscale(yscale),
          frameX(float(sprite.originX)), frameY(float(sprite.originY)) {
        // Room y grows downwards, so the angle is negated to turn the frame counter-clockwise on
        // the screen. At 90 degrees s is -1 and c is 0, and a pixel 5 above the origin (dy = -5)
        // maps to 5 along the frame's x axis.
        const float r = -angle * Pi / 180.0f;
        s = std::sin(r);
        c = std::cos(r);
    }
    void Map(float px, float py, int32_t& u, int32_t& v) const {
        const float dx = px - originX, dy = py - originY;
        // The turn is undone before the scale, because the scale acts along the frame's own axes.
        // The floor matters just left of or above the frame: -0.25 has to become -1, which Solid
        // rejects, and not column 0.
        u = TruncateToInt32(std::floor((s * dy + c * dx) / xscale + frameX));
        v = TruncateToInt32(std::floor((c * dy - s * dx) / yscale + frameY));
    }
    float originX, originY, xscale, yscale, frameX, frameY, s = 0, c = 1;
};

// Edges are inclusive. Boxes that don't meet give left > right or top > bottom, so the loops over
// the result run zero times.
CollisionBox Overlap(const CollisionBox& a, const CollisionBox& b) {
    return CollisionBox{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                        std::min(a.bottom, b.bottom)};
}

// The scales must be exactly 1, so a mirrored sprite (-1) takes the mapped path. The angle may
// differ from 0 by less than StraightAngle.
bool Unscaled(float xscale, float yscale, float angle) {
    return xscale == 1.0f && yscale == 1.0f && std::fabs(angle) < StraightAngle;
}

// The other sprite's pixel of a room pixel under one sprite's placement (straight or turned).
struct Placement {
    // A mirrored axis starts one pixel earlier, since pixels are sampled here by their corner and
    // not by their centre. With x = 100, xscale = -1 and originX = 0 the start is 99: room pixel
    // 99 reads column 0 and pixel 98 reads column 1, so the frame ends just left of 100.
    Placement(const CSprite& sprite, int32_t x, int32_t y, float xscale, float yscale, float angle)
        : x(float(xscale < 0 ? x - 1 : x)), y(float(yscale < 0 ? y - 1 : y)), xscale(xscale), yscale(yscale),
          frameX(float(sprite.originX)), frameY(float(sprite.originY)), width(float(sprite.width)),
          height(float(sprite.height)) {
        const float r = -angle * Pi / 180.0f;
        s = std::sin(r);
        c = std::cos(r);
    }
    // Needs both angles to be 0, as it ignores s and c. The range of the result is left to Solid.
    bool Straight(const MaskView& mask, int32_t i, int32_t j) const {
        const int32_t u = TruncateToInt32((float(i) - x) * (1.0f / xscale) + frameX);
        const int32_t v = TruncateToInt32((float(j) - y) * (1.0f / yscale) + frameY);
        return mask.Solid(u, v);
    }
    bool Turned(const MaskView& mask, int32_t i, int32_t j) const {
        const float dx = float(i) - x, dy = float(j) - y;
        const float u = (dy * s + dx * c) / xscale + frameX, v = (dy * c - dx * s) / yscale + frameY;
        // The range is tested on the floats, before the casts. A value such as -0.3 would cast to
        // column 0, and an infinite or NaN value from a zero scale has no defined integer; the
        // negated form rejects NaN as well.
        if (!(u >= 0 && u < width && v >= 0 && v < height)) return false;
        return mask.Solid(int32_t(u), int32_t(v));
    }
    float x, y, xscale, yscale, frameX, frameY, width, height, s = 0, c = 1;
};

} // namespace

// ---- masks ----

void CSprite::BuildMasks() const {
    // Unpacking waits until a test first needs the masks, and later calls return at once. Without
    // packed masks nothing is built, and masksBuilt stays false for the callers to see.
    if (masksBuilt || maskCount <= 0 || !maskBytes) return;
    MasksFromPackage();
}

void CSprite::MasksFromPackage() const {
    // Each packed row is padded to whole bytes: a width of 10 takes (10 + 7) / 8 = 2 bytes.
    const size_t rowBytes = (size_t(std::max(width, 0)) + 7) / 8;
    const size_t w = size_t(std::max(width, 0)), h = size_t(std::max(height, 0));
    masks.assign(size_t(maskCount), std::vector<uint8_t>(w * h, 0));
    // The highest bit of a byte is the leftmost pixel, so x = 10 is bit 5 of the row's second
    // byte. The pointer is not reset between masks, as they follow each other without a gap.
    const uint8_t* packed = maskBytes;
    for (auto& mask : masks)
        for (size_t y = 0; y < h; ++y, packed += rowBytes)
            for (size_t x = 0; x < w; ++x)
                mask[y * w + x] = (packed[x / 8] >> (7 - x % 8)) & 1;
    // A package may hold one mask for the whole sprite or one per frame, and the count tells
    // which. The cast is needed because this runs inside the const tests.
    const_cast<CSprite*>(this)->separateMasks = maskCount == frameCount;
    masksBuilt = true;
}

// Clearing the flag too lets BuildMasks unpack the package's masks again if the sprite still has
// them.
void CSprite::FreeMasks() const {
    masks.clear();
    masksBuilt = false;
}

// The frame wraps over the number of masks, not of frames, so a single shared mask serves every
// frame. With 3 masks frame 7 uses slot 1; frame -1 leaves the remainder -1, which becomes slot 2.
const uint8_t* CSprite::FrameMask(int32_t frame) const {
    BuildMasks();
    if (!masksBuilt || masks.empty()) return nullptr;
    const auto count = int32_t(masks.size());
    int32_t slot = frame % count;
    if (slot < 0) slot += count;
    return masks[size_t(slot)].data();
}

// The old masks go first, even when the conditions below then stop the build. A sprite left
// without masks that way is decided by its boxes, see DecidedWithoutPixels.
void CSprite::MasksFromBitmaps() {
    FreeMasks();
    if (!precise || !transparent || kind != SPRITE_KIND_BITMAP || frameCount <= 0 || UsesPackageEntries() ||
        bitmaps.empty())
        return;
    const size_t pixelsPerFrame = size_t(std::max(width, 0)) * size_t(std::max(height, 0));
    for (const auto& bitmap : bitmaps) {
        std::vector<uint8_t> mask(pixelsPerFrame, 0);
        // A missing bitmap, or one of another size, keeps the zeroed mask, so that frame is never
        // hit; the size test also keeps the index inside the pixels. The comparison asks for a
        // non-zero alpha byte: 0x01000000 is solid, 0x00FFFFFF is not.
        if (bitmap && bitmap->GetWidth() == width && bitmap->GetHeight() == height)
            for (size_t i = 0; i < pixelsPerFrame; ++i)
                mask[i] = bitmap->Pixels()[i] >= 0x01000000u ? 1 : 0;
        masks.push_back(std::move(mask));
    }
    separateMasks = true;
    masksBuilt = true;
}

// Switching precise off also passes through MasksFromBitmaps, which then just frees the masks.
void CSprite::SetPrecise(bool value) {
    if (value == precise) return;
    precise = value;
    if (kind == SPRITE_KIND_BITMAP) MasksFromBitmaps();
}

namespace {

// The alpha field, still in the top byte, against the tolerance as given: every tolerance up to 255
// admits every pixel whose alpha is not 0.
bool PassesTolerance(uint32_t pixel, int32_t tolerance) {
    // The comparison is made in 64 bits because alpha 0x80 and up gives 2147483648 or more, which
    // would be negative as int32_t. A negative tolerance admits fully transparent pixels too.
    return int64_t(pixel & 0xFF000000u) > int64_t(tolerance);
}

// The box of the pixels that pass, over every frame; null box when none does.
CollisionBox PassingBounds(const std::vector<const CBitmap32*>& frames, int32_t tolerance, bool& any) {
    // The box starts inside out, so the first pixel that passes sets all four edges.
    CollisionBox box{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
    any = false;
    for (const CBitmap32* bitmap : frames)
        for (int32_t y = 0; bitmap && y < bitmap->GetHeight(); ++y)
            for (int32_t x = 0; x < bitmap->GetWidth(); ++x)
                if (PassesTolerance(bitmap->Pixel(x, y), tolerance)) {
                    box = CollisionBox{std::min(box.left, x), std::min(box.top, y), std::max(box.right, x),
                                       std::max(box.bottom, y)};
                    any = true;
                }
    // The zero box still covers one pixel, as edges are inclusive, so callers need the flag to
    // tell it from a real hit at the corner.
    return any ? box : CollisionBox{0, 0, 0, 0};
}

// The entry trimmed to the frame's pixels with non-zero alpha; 1 x 1 at the corner when there are none.
void TrimEntry(TexturePageEntry& entry, const CBitmap32& bitmap) {
    bool any = false;
    const CollisionBox bounds = PassingBounds({&bitmap}, 0, any);
    if (!any) {
        entry.xOffset = entry.yOffset = 0;
        entry.cropWidth = entry.cropHeight = 1;
        return;
    }
    // The place on the page and the offset in the frame move by the same amount, so the trimmed
    // part keeps its position in the frame. Bounds of 3 to 12 move x by 3 and give a width of 10
    // and an xOffset of 3.
    entry.x = int16_t(entry.x + bounds.left);
    entry.y = int16_t(entry.y + bounds.top);
    entry.width = entry.cropWidth = int16_t(bounds.right - bounds.left + 1);
    entry.height = entry.cropHeight = int16_t(bounds.bottom - bounds.top + 1);
    entry.xOffset = int16_t(bounds.left);
    entry.yOffset = int16_t(bounds.top);
}

void FillShape(std::vector<uint8_t>& mask, const CBitmap32* bitmap, int32_t width, int32_t height,
               const CollisionBox& box, int32_t shape, int32_t tolerance) {
    const int32_t cx = (box.left + box.right) / 2, cy = (box.top + box.bottom) / 2;
    // The extra half pixel keeps the edge pixels inside the shape and the divisor away from zero.
    // A box from 0 to 8 has cx = 4 and rx = 4.5, so column 0 gives u = -0.89; a box one pixel wide
    // still has rx = 0.5.
    const float rx = float(cx - box.left) + 0.5f, ry = float(cy - box.top) + 0.5f;
    // The half-axes turn negative when the given box has its edges reversed, for example left 10
    // and right 4. The mask then stays empty.
    if ((shape == SPRITE_MASK_ELLIPSE || shape == SPRITE_MASK_DIAMOND) && (rx <= 0 || ry <= 0)) return;
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) {
            const bool inBox = x >= box.left && x <= box.right && y >= box.top && y <= box.bottom;
            const float u = (float(x) - float(cx)) / rx, v = (float(y) - float(cy)) / ry;
            bool solid = false;
            switch (shape) {
            case SPRITE_MASK_PRECISE:
                // A precise mask ignores the box: pixels outside it count as well when they pass
                // the tolerance. A bitmap smaller than the frame leaves the rest empty.
                solid = bitmap && x < bitmap->GetWidth() && y < bitmap->GetHeight() &&
                        PassesTolerance(bitmap->Pixel(x, y), tolerance);
                break;
            case SPRITE_MASK_RECTANGLE:
                solid = inBox;
                break;
            case SPRITE_MASK_ELLIPSE:
                // The ellipse sums squares and the diamond sums absolute values. In a box from 0
                // to 8 on both axes, pixel (1, 1) has u = v = -0.67: 0.89 is inside the ellipse,
                // 1.33 is outside the diamond.
                solid = inBox && u * u + v * v < 1.0f;
                break;
            case SPRITE_MASK_DIAMOND:
                solid = inBox && std::fabs(u) + std::fabs(v) < 1.0f;
                break;
            // An unknown shape gives an empty mask, which no pixel test can hit.
            default:
                break;
            }
            mask[size_t(y) * size_t(width) + size_t(x)] = solid ? 1 : 0;
        }
}

} // namespace

// The bounding box is settled first, because the shapes are inscribed in it. A boxMode other than
// 0, 1 or 2 keeps the box the sprite already has.
void CSprite::CollisionMask(bool separate, int32_t boxMode, const CollisionBox& box, int32_t shape,
                            int32_t tolerance) {
    if (kind != SPRITE_KIND_BITMAP) return;
    FreeMasks();
    if (UsesPackageEntries() || bitmaps.empty()) return;
    std::vector<const CBitmap32*> frames;
    for (const auto& bitmap : bitmaps)
        frames.push_back(bitmap.get());
    if (boxMode == 0) {
        bool any = false;
        const CollisionBox found = PassingBounds(frames, tolerance, any);
        bboxLeft = found.left, bboxTop = found.top, bboxRight = found.right, bboxBottom = found.bottom;
        if (ownsPageEntries)
            for (size_t frame = 0; frame < ownEntries.size() && frame < frames.size(); ++frame)
                if (frames[frame]) TrimEntry(*ownEntries[frame], *frames[frame]);
    } else if (boxMode == 1) {
        bboxLeft = 0, bboxTop = 0, bboxRight = width - 1, bboxBottom = height - 1;
    } else if (boxMode == 2) {
        // The upper limit is held at 0 or more, since std::clamp requires it not to lie below the
        // lower one. With a width of 32 a right edge of 40 becomes 31.
        bboxLeft = std::clamp(box.left, 0, std::max(width - 1, 0));
        bboxRight = std::clamp(box.right, 0, std::max(width - 1, 0));
        bboxTop = std::clamp(box.top, 0, std::max(height - 1, 0));
        bboxBottom = std::clamp(box.bottom, 0, std::max(height - 1, 0));
    }
    const CollisionBox shapeBox{bboxLeft, bboxTop, bboxRight, bboxBottom};
    const size_t pixelsPerFrame = size_t(std::max(width, 0)) * size_t(std::max(height, 0));
    for (size_t frame = 0; frame < frames.size(); ++frame) {
        std::vector<uint8_t> mask(pixelsPerFrame, 0);
        FillShape(mask, frames[frame], width, height, shapeBox, shape, tolerance);
        if (!separate && frame > 0)
            for (size_t i = 0; i < pixelsPerFrame; ++i)
                mask[i] |= masks[0][i];
        masks.push_back(std::move(mask));
    }
    separateMasks = separate;
    // The flag also stops BuildMasks from replacing these masks with the packed ones.
    masksBuilt = true;
}

// ---- tests of one instance ----

std::optional<bool> CSprite::DecidedWithoutPixels() const {
    // The masks have to be built before the flag is read, as an unset flag may just mean that no
    // test has run yet. An empty result tells the caller to scan the pixels.
    BuildMasks();
    if (!masksBuilt) return true; // no masks: the caller's boxes decide
    if (frameCount <= 0) return false;
    return std::nullopt;
}

bool CSprite::CollisionPoint(int32_t frame, const CollisionBox&, int32_t x, int32_t y, float xscale,
                             float yscale, float angle, int32_t px, int32_t py) const {
    if (const auto decided = DecidedWithoutPixels()) return *decided;
    const MaskView mask{FrameMask(frame), width, height};
    int32_t u, v;
    // An unturned sprite uses the same half-pixel mapping as PointMapping, without the sine and
    // cosine.
    if (std::fabs(angle) < StraightAngle) {
        const float dx = float(px) - (float(x) - 0.5f), dy = float(py) - (float(y) - 0.5f);
        u = TruncateToInt32(std::floor(dx / xscale + float(originX)));
        v = TruncateToInt32(std::floor(dy / yscale + float(originY)));
    } else {
        PointMapping(*this, x, y, xscale, yscale, angle).Map(float(px), float(py), u, v);
    }
    // Solid treats missing bytes as a full frame, so they are ruled out first.
    return mask.bytes && mask.Solid(u, v);
}

bool CSprite::CollisionRectangle(int32_t frame, const CollisionBox& box, int32_t x, int32_t y, float xscale,
                                 float yscale, float angle, const CollisionBox& rect) const {
    if (const auto decided = DecidedWithoutPixels()) return *decided;
    const MaskView mask{FrameMask(frame), width, height};
    const CollisionBox area = Overlap(box, rect);
    if (Unscaled(xscale, yscale, angle)) {
        // The added half keeps the float sum in the middle of a pixel, so the cast can't slip to a
        // neighbour by rounding. With originX = 8 and x = 100, room pixel 100 gives 8.5 and so
        // column 8.
        const float left = float(originX) - (float(x) - 0.5f), top = float(originY) - (float(y) - 0.5f);
        for (int32_t j = area.top; j <= area.bottom; ++j)
            for (int32_t i = area.left; i <= area.right; ++i)
                if (mask.Solid(int32_t(float(i) + left), int32_t(float(j) + top))) return true;
        return false;
    }
    const PointMapping mapping(*this, x, y, xscale, yscale, angle);
    for (int32_t j = area.top; j <= area.bottom; ++j)
        for (int32_t i = area.left; i <= area.right; ++i) {
            int32_t u, v;
            mapping.Map(float(i), float(j), u, v);
            if (mask.Solid(u, v)) return true;
        }
    return false;
}

namespace {

// Whether a room pixel lies in the ellipse inscribed in the rectangle. A zero half-axis leaves only the
// centre row or column, instead of a division by zero.
bool InEllipse(int32_t i, int32_t j, int32_t cx, int32_t cy, int32_t rx, int32_t ry, bool rounded) {
    if (rx == 0 || ry == 0) {
        const bool onColumn = rx == 0 ? i == cx : true, onRow = ry == 0 ? j == cy : true;
        if (!onColumn || !onRow) return false;
        const float u = rx == 0 ? 0.0f : float(i - cx) / float(rx),
                    v = ry == 0 ? 0.0f : float(j - cy) / float(ry);
        // With rounding, sums below 1.5 count as inside, so the unscaled ellipse is slightly
        // wider. For half-axes of 10, an offset of (8, 8) sums to 1.28: inside when rounded,
        // outside otherwise.
        return (rounded ? std::nearbyint(u * u + v * v) : u * u + v * v) <= 1.0f;
    }
    const float u = float(i - cx) / float(rx), v = float(j - cy) / float(ry);
    return (rounded ? std::nearbyint(u * u + v * v) : u * u + v * v) <= 1.0f;
}

} // namespace

bool CSprite::CollisionEllipse(int32_t frame, const CollisionBox& box, int32_t x, int32_t y, float xscale,
                               float yscale, float angle, const CollisionBox& rect) const {
    if (const auto decided = DecidedWithoutPixels()) return *decided;
    const MaskView mask{FrameMask(frame), width, height};
    const CollisionBox area = Overlap(box, rect);
    const int32_t cx = (rect.left + rect.right) / 2, cy = (rect.top + rect.bottom) / 2;
    const int32_t rx = (rect.right - rect.left) / 2, ry = (rect.bottom - rect.top) / 2;
    const bool unscaled = Unscaled(xscale, yscale, angle);
    const PointMapping mapping(*this, x, y, xscale, yscale, angle);
    for (int32_t j = area.top; j <= area.bottom; ++j)
        for (int32_t i = area.left; i <= area.right; ++i) {
            // The ellipse is tested first, so room pixels outside it cost no mapping and no mask
            // read.
            if (!InEllipse(i, j, cx, cy, rx, ry, unscaled)) continue;
            // Without scale or turn the mapping is a plain integer shift: with originX = 8 and x =
            // 100, room pixel 103 is column 11.
            int32_t u = originX - x + i, v = originY - y + j;
            if (!unscaled) mapping.Map(float(i), float(j), u, v);
            if (mask.Solid(u, v)) return true;
        }
    return false;
}

bool CSprite::CollisionLine(int32_t frame, const CollisionBox& box, int32_t x, int32_t y, float xscale,
                            float yscale, float angle, int32_t x1, int32_t y1, int32_t x2, int32_t y2) const {
    if (const auto decided = DecidedWithoutPixels()) return *decided;
    // Past this return both differences are non-zero, so neither slope below divides by zero.
    if (x1 == x2 || y1 == y2)
        return CollisionRectangle(frame, box, x, y, xscale, yscale, angle,
                                  CollisionBox{x1, std::min(y1, y2), x2, std::max(y1, y2)});
    const MaskView mask{FrameMask(frame), width, height};
    const PointMapping mapping(*this, x, y, xscale, yscale, angle);
    int32_t u, v;
    // The walk follows the longer axis, one sample per row or column, so a steep line leaves no
    // gaps. From (0, 0) to (4, 10) it steps through rows with a slope of 0.4, and row 5 samples x
    // = 2. The comparison is in 64 bits so that distant ends don't overflow it.
    if (std::abs(int64_t(x2) - x1) < std::abs(int64_t(y2) - y1)) {
        if (y1 > y2) std::swap(x1, x2), std::swap(y1, y2);
        const float slope = float(x2 - x1) / float(y2 - y1);
        // The rows are clipped to the box, but the position is still measured from y1, so clipping
        // doesn't shift the line.
        for (int32_t row = std::max(box.top, y1); row <= std::min(box.bottom, y2); ++row) {
            mapping.Map(float(x1) + float(row - y1) * slope, float(row), u, v);
            if (mask.Solid(u, v)) return true;
        }
        return false;
    }
    // Both coordinates are swapped together, so the line stays the same and the loop can count
    // upwards.
    if (x1 > x2) std::swap(x1, x2), std::swap(y1, y2);
    const float slope = float(y2 - y1) / float(x2 - x1);
    for (int32_t column = std::max(box.left, x1); column <= std::min(box.right, x2); ++column) {
        mapping.Map(float(column), float(y1) + float(column - x1) * slope, u, v);
        if (mask.Solid(u, v)) return true;
    }
    return false;
}

// ---- two instances ----

bool PreciseCollision(const CSprite* sprite1, int32_t frame1, const CollisionBox& box1, int32_t x1,
                      int32_t y1, float xscale1, float yscale1, float angle1, const CSprite* sprite2,
                      int32_t frame2, const CollisionBox& box2, int32_t x2, int32_t y2, float xscale2,
                      float yscale2, float angle2) {
    const ProfileScope marker(PROFILE_ENGINE, PROFILE_PRECISE_COLLISION);
    if (!sprite1 || !sprite2 || sprite1->frameCount <= 0 || sprite2->frameCount <= 0) return false;
    sprite1->BuildMasks();
    sprite2->BuildMasks();
    const CollisionBox area = Overlap(box1, box2);
    if (area.left > area.right || area.top > area.bottom) return false;
    // Unlike the tests of one instance, a sprite without masks takes part here as a solid frame,
    // so the other sprite's pixels can still decide.
    const MaskView mask1{sprite1->FrameMask(frame1), sprite1->width, sprite1->height};
    const MaskView mask2{sprite2->FrameMask(frame2), sprite2->width, sprite2->height};
    // The common case stays in integers, with no rounding at all.
    if (xscale1 == 1.0f && yscale1 == 1.0f && xscale2 == 1.0f && yscale2 == 1.0f && angle1 == 0.0f &&
        angle2 == 0.0f) {
        for (int32_t j = area.top; j <= area.bottom; ++j)
            for (int32_t i = area.left; i <= area.right; ++i)
                if (mask1.Solid(sprite1->originX - x1 + i, sprite1->originY - y1 + j) &&
                    mask2.Solid(sprite2->originX - x2 + i, sprite2->originY - y2 + j))
                    return true;
        return false;
    }
    const Placement place1(*sprite1, x1, y1, xscale1, yscale1, angle1);
    const Placement place2(*sprite2, x2, y2, xscale2, yscale2, angle2);
    // One turned instance is enough to send both sprites through Turned, which also handles an
    // angle of 0.
    const bool straight = angle1 == 0.0f && angle2 == 0.0f;
    for (int32_t j = area.top; j <= area.bottom; ++j)
        for (int32_t i = area.left; i <= area.right; ++i) {
            const bool solid1 = straight ? place1.Straight(mask1, i, j) : place1.Turned(mask1, i, j);
            if (solid1 && (straight ? place2.Straight(mask2, i, j) : place2.Turned(mask2, i, j))) return true;
        }
    return false;
}
