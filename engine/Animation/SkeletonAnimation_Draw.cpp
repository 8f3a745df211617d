// Skeleton sprites drawn into the shared vertex batch: regions as two triangles, meshes as their
// triangles, bounding polygons as lines.
#include "Animation/SkeletonAnimation_Class.h"

#include "Graphics/Graphics_Draw.h"
#include "Graphics/Graphics_Texture.h"
#include "Graphics_API/Graphics_3D.h"
#include "Graphics_API/Graphics_Batch.h"
#include "Object/Instance.h"
#include "Room/Room_Draw.h"

#include <algorithm>

namespace {

// One colour byte: the product of the factors times 255, truncated, its low 8 bits kept.
uint32_t ColourByte(float product) {
    // A product above 1 wraps instead of saturating: 1.5 gives 382, whose low byte is 126. Going
    // through a signed 64-bit integer keeps the conversion of negative products defined.
    return static_cast<uint32_t>(static_cast<int64_t>(product * 255.0f)) & 0xFF;
}

// Multiplies the slot's tint, the skeleton's tint and the caller's colour. The input has red in
// its low byte while the result has alpha on top, then red, green and blue, so 0x0000FF at full
// alpha on untinted parts gives 0xFFFF0000.
uint32_t SlotColour(const CSkSkeleton& skeleton, const CSkSlot& slot, uint32_t colour, float alpha) {
    const float r = float(colour & 0xFF) / 255.0f, g = float((colour >> 8) & 0xFF) / 255.0f,
                b = float((colour >> 16) & 0xFF) / 255.0f;
    return ColourByte(slot.a * skeleton.a * alpha) << 24 | ColourByte(slot.r * skeleton.r * r) << 16 |
           ColourByte(slot.g * skeleton.g * g) << 8 | ColourByte(slot.b * skeleton.b * b);
}

// Texture coordinates of the page image, put where the device texture holds the image.
struct PageTexture {
    CNativeTexture* texture = nullptr;
    // A scale of 1 leaves the coordinates as they are, which is what an id without a texture slot
    // gets.
    float uScale = 1, vScale = 1;
};

PageTexture PageOf(int32_t id) {
    PageTexture page;
    page.texture = Texture_GetTexture(id);
    if (const TextureSlot* slot = Texture_GetSlot(id)) {
        // If the image is 100 wide and the inverse width is 1/128, the scale is 0.78125, so a u of
        // 1 lands on the image's right edge and not on the texture's.
        page.uScale = float(slot->width) * slot->inverseWidth;
        page.vScale = float(slot->height) * slot->inverseHeight;
    }
    return page;
}

void DrawRegion(const CSkSkeleton& skeleton, const CSkSlot& slot, uint32_t argb) {
    const CSkAttachment& region = *slot.attachment;
    float corners[8];
    region.ComputeRegionWorldVertices(skeleton.bones[size_t(slot.bone)], corners);
    const PageTexture page = PageOf(region.texture);
    // A triangle list shares no vertices, so the four corners take six entries, with two corners
    // written twice.
    auto* vertex = static_cast<VertexTextured*>(
        Graphics_AllocVerts(PRIMITIVE_TRIANGLE_LIST, page.texture, VERTEX_SIZE_TEXTURED, 6));
    // Without room in the batch this region is left out, and the caller goes on to the next slot.
    if (!vertex) return;
    // Corners 1 to 4 are BL, UL, UR, BR: the triangles UL, UR, BR and BR, BL, UL.
    static constexpr int kOrder[6] = {1, 2, 3, 3, 0, 1};
    // Each entry indexes an x, y pair, so corner 3 reads elements 6 and 7 of both the corners and
    // the uvs.
    for (int corner : kOrder)
        *vertex++ = VertexTextured{corners[2 * corner],
                                   corners[2 * corner + 1],
                                   g_DrawDepth,
                                   argb,
                                   region.uvs[2 * corner] * page.uScale,
                                   region.uvs[2 * corner + 1] * page.vScale};
}

void DrawMesh(const CSkSkeleton& skeleton, const CSkSlot& slot, uint32_t argb) {
    const CSkAttachment& mesh = *slot.attachment;
    // The length counts floats, two for each vertex, not vertices.
    std::vector<float> world(size_t(mesh.worldVerticesLength));
    // All vertices are transformed once, with the slot's deform applied, before the triangles pick
    // from them by index; a vertex shared by several triangles is therefore worked out only once.
    mesh.ComputeWorldVertices(skeleton.bones, skeleton.bones[size_t(slot.bone)], world.data(), slot.Deform());
    const PageTexture page = PageOf(mesh.texture);
    // Whole triangles per reservation, within what one batch holds.
    constexpr size_t kChunk = (Graphics_MaxBatchVertices() - 1) / 3 * 3;
    // A long index list is split over several reservations. The chunk size is a multiple of three,
    // so no triangle is cut in two; a batch limit of 1000 would give chunks of 999.
    for (size_t start = 0; start < mesh.triangles.size(); start += kChunk) {
        const size_t count = std::min(kChunk, mesh.triangles.size() - start);
        auto* vertex = static_cast<VertexTextured*>(Graphics_AllocVerts(
            PRIMITIVE_TRIANGLE_LIST, page.texture, VERTEX_SIZE_TEXTURED, uint32_t(count)));
        // Chunks written before a failed reservation stay in the batch; the rest of the mesh is
        // dropped.
        if (!vertex) return;
        for (size_t i = start; i < start + count; ++i) {
            // The index names a vertex, so it is doubled to reach that vertex's x and y in the
            // flat arrays.
            const size_t index = mesh.triangles[i];
            *vertex++ = VertexTextured{world[2 * index],
                                       world[2 * index + 1],
                                       g_DrawDepth,
                                       argb,
                                       mesh.regionUVs[2 * index] * page.uScale,
                                       mesh.regionUVs[2 * index + 1] * page.vScale};
        }
    }
}

// Outlines the overall box first, then each polygon within it.
void DrawBounds(const CSkBounds& bounds) {
    Draw_Line(bounds.minX, bounds.minY, bounds.minX, bounds.maxY);
    Draw_Line(bounds.minX, bounds.maxY, bounds.maxX, bounds.maxY);
    Draw_Line(bounds.maxX, bounds.maxY, bounds.maxX, bounds.minY);
    Draw_Line(bounds.maxX, bounds.minY, bounds.minX, bounds.minY);
    for (const auto& polygon : bounds.polygons) {
        const size_t n = polygon.size() & ~size_t(1);
        for (size_t i = 0; i + 1 < n; i += 2) {
            // The modulo closes the outline: the last vertex is joined to the first.
            const size_t next = (i + 2) % n;
            Draw_Line(polygon[i], polygon[i + 1], polygon[next], polygon[next + 1]);
        }
    }
}

// Skin by name, or the default skin (when any) and the setup slots.
void ChooseSkin(CSkeletonInstance& instance, const char* skin) {
    if (skin) {
        // A skin that is already worn is not set again. The comparison is by text, as GetSkinName
        // returns a std::string.
        if (instance.GetSkinName() != skin) instance.SetSkin(skin);
        return;
    }
    instance.SetSkin(nullptr);
}

} // namespace

void CSkeletonSprite::DrawSkeleton(const CSkSkeleton& skeleton, uint32_t colour, float alpha) {
    // Slots are visited in drawOrder, not in storage order, because later ones are drawn over
    // earlier ones.
    for (int32_t index : skeleton.drawOrder) {
        const CSkSlot& slot = skeleton.slots[size_t(index)];
        // An empty slot draws nothing, and neither does an attachment that is not a region or a
        // mesh, such as a bounding shape.
        if (!slot.attachment) continue;
        const uint32_t argb = SlotColour(skeleton, slot, colour, alpha);
        if (slot.attachment->kind == SK_ATTACHMENT_REGION)
            DrawRegion(skeleton, slot, argb);
        else if (slot.attachment->kind == SK_ATTACHMENT_MESH)
            DrawMesh(skeleton, slot, argb);
    }
}

void CSkeletonSprite::Draw(int32_t frame, float x, float y, float xscale, float yscale, float angle,
                           uint32_t colour, float alpha) {
    // The direction of the y axis is set ahead of posing, since the pose works out the world
    // positions that are then drawn.
    SkBone_SetYDown(true);
    CInstance* instance = g_CurrentDrawInstance;
    auto* own = instance ? static_cast<CSkeletonInstance*>(instance->GetSkeleton()) : nullptr;
    // With no instance being drawn, or one without a skeleton, a temporary skeleton is posed
    // instead, using the default animation arguments.
    if (!own) {
        DrawWithAnimation(nullptr, nullptr, frame, x, y, xscale, yscale, angle, colour, alpha, nullptr);
        return;
    }
    if (!own->skeleton) return;
    // Passing the instance lets its animation-update event run within the pose, so bone changes
    // made there show in this very draw.
    own->Pose(frame, x, y, xscale, yscale, angle, instance);
    DrawSkeleton(*own->skeleton, colour, alpha);
    // The outlines come last so that they lie over the skeleton, and they use the bounds of the
    // pose just made.
    if (own->drawCollision) DrawBounds(own->bounds);
}

// Uses the given instance's own skeleton when it has one, so the animation and skin chosen here
// stay on that instance afterwards. Otherwise a temporary one is built from this sprite and
// discarded on return.
void CSkeletonSprite::DrawWithAnimation(const char* animation, const char* skin, int32_t frame, float x,
                                        float y, float xscale, float yscale, float angle, uint32_t colour,
                                        float alpha, CInstance* instance) {
    SkBone_SetYDown(true);
    auto* own = instance ? static_cast<CSkeletonInstance*>(instance->GetSkeleton()) : nullptr;
    std::unique_ptr<CSkeletonInstance> temporary;
    if (!own) {
        temporary = std::make_unique<CSkeletonInstance>(this);
        own = temporary.get();
    }
    // Setting track 0 is skipped when the named animation is already on it, so repeated draws do
    // not restart it. A null name goes through each time, and must not reach the string
    // comparison.
    if (!animation || own->GetTrackAnimationName(0) != animation) own->SetTrack0Animation(animation);
    ChooseSkin(*own, skin);
    // No instance is passed, so unlike Draw this pose runs no animation-update event, even for an
    // instance's own skeleton.
    own->Pose(frame, x, y, xscale, yscale, angle, nullptr);
    if (own->skeleton) DrawSkeleton(*own->skeleton, colour, alpha);
}

void CSkeletonSprite::DrawAtTime(const char* animation, const char* skin, float time, float x, float y,
                                 float xscale, float yscale, float angle, uint32_t colour, float alpha) {
    SkBone_SetYDown(true);
    CSkeletonInstance temporary(this);
    temporary.SetTrack0Animation(animation);
    ChooseSkin(temporary, skin);
    // The animation must be set first, as it supplies both the duration and the frame count. With
    // no animation or a zero duration, frame 0 is posed and the division is avoided.
    const float duration = temporary.currentAnimation ? temporary.currentAnimation->duration : 0;
    // Time becomes a share of the duration, then of the frames: 0.5 seconds into a 2 second
    // animation of 60 frames gives frame 15.
    const float frames = duration > 0 ? time / duration * float(temporary.GetFrameCount(0)) : 0;
    // Adding a half before the cast rounds to the nearest frame, so 15.6 becomes 16.
    temporary.Pose(static_cast<int32_t>(frames + 0.5f), x, y, xscale, yscale, angle, nullptr);
    if (temporary.skeleton) DrawSkeleton(*temporary.skeleton, colour, alpha);
}

void CSkeletonSprite::DrawInstance(const CSkeletonInstance& source, const char* animation, const char* skin,
                                   int32_t frame, float x, float y, float xscale, float yscale, float angle,
                                   uint32_t colour, float alpha) {
    SkBone_SetYDown(true);
    // Everything happens on a copy, so the source keeps its own animation, skin and pose.
    CSkeletonInstance copy(source);
    copy.SetTrack0Animation(animation);
    ChooseSkin(copy, skin);
    copy.Pose(frame, x, y, xscale, yscale, angle, nullptr);
    if (!copy.skeleton || !source.skeleton) return;
    // Carries over the source's slot attachments, asking with createdOnly set. This follows the
    // skin choice and the pose because both can change what a slot holds.
    for (const CSkSlot& slot : source.skeleton->slots)
        copy.SetAttachment(slot.data->name.c_str(), slot.attachment ? slot.attachment->name.c_str() : nullptr,
                           true);
    DrawSkeleton(*copy.skeleton, colour, alpha);
}

void CSkeletonSprite::DrawCollision(const char* animation, int32_t frame, float x, float y, float xscale,
                                    float yscale, float angle, uint32_t) {
    SkBone_SetYDown(true);
    // A temporary skeleton is enough here, as only its bounds are drawn and no instance's state is
    // touched.
    CSkeletonInstance temporary(this);
    temporary.SetTrack0Animation(animation);
    temporary.Pose(frame, x, y, xscale, yscale, angle, nullptr);
    DrawBounds(temporary.bounds);
}
