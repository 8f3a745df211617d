/*
 * Draws a room as tiled background slots, then tiles, instances and particle systems merged by
 * depth, then the foreground slots. Room_DrawLegacy runs these passes over Run_Room, and
 * MergeByDepth hands each item to DrawTile, Room_DrawInstance or the particle walk. The passes
 * share the global draw depth, so their order matters as well as the depth each one sets.
 * Room_FollowViewObject stands apart from the drawing: it moves a view after its target within the
 * room.
 */
#include "Room/Room_Draw.h"

#include "Background/Background_Main.h"
#include "Graphics/Graphics_Camera.h"
#include "Graphics/Graphics_Colour.h"
#include "Graphics/Graphics_Texture.h"
#include "Graphics_API/Graphics_3D.h"
#include "Graphics_API/Graphics_Batch.h"
#include "Object/Object_Class.h"
#include "Particle/ParticleSystem.h"
#include "Room/CRoom.h"
#include "Run/Run_Event.h"
#include "Sprite/Sprite_Draw.h"
#include "Sprite/Sprite_Main.h"

#include <algorithm>
#include <cmath>

// MergeByDepth reaches particle systems only through these three calls: the greatest depth, the
// next one after a given depth, and the drawing at one depth.
ParticleDepthWalk Room_ParticleWalk = {ParticleSystem_MaxDepth, ParticleSystem_NextDepth,
                                       ParticleSystem_DrawAtDepth};

namespace {

// Systems at this depth or below are never drawn by the merged pass.
constexpr float kParticleFloor = -1e8f;
// Depths handed to the draw depth are cut to this.
constexpr float kDeepestDrawDepth = 11000.0f;

bool Drawable(const CInstance* instance) {
    return instance->visible && Instance_IsLive(instance);
}

// Only the deep end is cut: 15000 becomes 11000, while -20000 passes unchanged.
void SetDepth(float depth) {
    Graphics_SetDrawDepth(std::min(depth, kDeepestDrawDepth));
}

// A frame index from an image index that may lie outside 32 bits.
int32_t FrameIndex(double index) {
    // The test is negated so that NaN fails it too and gives frame 0; casting a value outside the
    // range would be undefined.
    if (!(index > -2147483648.0 && index < 2147483647.0)) return 0;
    return static_cast<int32_t>(index);
}

// The tiled drawer covers the view bounds in force.
void DrawBackgroundSlots(const CRoom& room, bool foregrounds) {
    for (const RoomBackground& slot : room.backgrounds) {
        if (!slot.visible || slot.foreground != foregrounds || !Background_Exists(slot.index)) continue;
        Texture_DrawTiledTPE(Background_PageEntry(slot.index), 0, 0, slot.x, slot.y, slot.xscale, slot.yscale,
                             slot.tileHorizontally, slot.tileVertically, slot.blend, slot.alpha);
    }
}

// A negative scale puts the far corner before the tile's own place, so the edges are sorted first:
// x 100, width 32 and xscale -1 span 68 to 100. A tile that merely touches the view's edge counts
// as meeting it.
bool TileMeetsView(const RoomTile& tile, const ViewBounds& view) {
    const float x2 = tile.x + float(tile.width) * tile.xscale, y2 = tile.y + float(tile.height) * tile.yscale;
    const float left = std::min(tile.x, x2), right = std::max(tile.x, x2);
    const float top = std::min(tile.y, y2), bottom = std::max(tile.y, y2);
    return left <= float(view.right) && top <= float(view.bottom) && right >= float(view.left) &&
           bottom >= float(view.top);
}

void DrawTile(const RoomTile& tile, const ViewBounds& view) {
    // Set before the checks, so a tile that is then skipped still changes the draw depth.
    SetDepth(tile.depth);
    if (!Background_Exists(tile.background) || !TileMeetsView(tile, view)) return;
    Texture_DrawPartTPE(Background_PageEntry(tile.background), float(tile.left), float(tile.top),
                        float(tile.width), float(tile.height), tile.x, tile.y, tile.xscale, tile.yscale, 0,
                        tile.blend, tile.alpha);
}

// Tiles, instances and particle systems by depth, deepest first. On equal depths an instance goes
// before a particle system, and both before a tile. Draw depths are set for every item when
// alwaysSetDepth, else only for items drawn in 3D mode.
void MergeByDepth(CRoom& room, const ViewBounds& view, bool alwaysSetDepth) {
    // Asked once for the whole pass; when no object has the event, Room_DrawInstance goes straight
    // to the sprite.
    const bool drawEvents = Room_AnyObjectHasEvent(EVENT_DRAW, DRAW_NORMAL);
    float particleDepth = Room_ParticleWalk.maxDepth();
    // Only the front item of each sequence is compared, so the result is in depth order only if
    // depths fall from the list's tail to its head and from the first tile to the last.
    CInstance* instance = room.activeInstances.tail;
    size_t tile = 0;
    for (;;) {
        const bool particles = particleDepth > kParticleFloor;
        const bool tiles = tile < room.tiles.size();
        if (!tiles && !instance && !particles) break;
        if (instance && !Drawable(instance)) {
            instance = instance->depthPrevious;
            continue;
        }
        if (tiles && !room.tiles[tile].visible) {
            ++tile;
            continue;
        }
        // Read again for each item, so a change of 3D mode during a draw event counts from the
        // next item on.
        const bool setDepth = alwaysSetDepth || g_3DMode;
        // With an instance, a system and a tile all at 100 and another instance at 50, the first
        // turn draws the instance, since 100 is not greater than 100. The next turn compares with
        // 50 and draws the system, and the one after that the tile.
        if (particles && (!instance || particleDepth > instance->depth) &&
            (!tiles || particleDepth >= room.tiles[tile].depth)) {
            if (setDepth) SetDepth(particleDepth);
            Room_ParticleWalk.drawAtDepth(particleDepth);
            particleDepth = Room_ParticleWalk.nextDepth(particleDepth);
            continue;
        }
        // Without an instance there must be a tile here: had there been only particles, the branch
        // above would have taken them.
        if (!instance || (tiles && room.tiles[tile].depth > instance->depth)) {
            const RoomTile drawn = room.tiles[tile++];
            DrawTile(drawn, view);
            continue;
        }
        if (setDepth) SetDepth(instance->depth);
        // Read before the drawing, because the draw event may change this instance's links.
        CInstance* next = instance->depthPrevious;
        Room_DrawInstance(instance, drawEvents);
        instance = next;
    }
    GraphicsFlush();
}

} // namespace

// An object's own draw event replaces the default sprite drawing, so an instance with such an
// event shows only what the event draws. The current draw instance is set for the length of the
// call and is null afterwards.
void Room_DrawInstance(CInstance* instance, bool drawEvents) {
    g_CurrentDrawInstance = instance;
    if (drawEvents && instance->object && instance->object->HasEvent(EVENT_DRAW, DRAW_NORMAL)) {
        PerformEventForInstance(instance, instance, EVENT_DRAW, DRAW_NORMAL);
    } else if (CSprite* sprite = Sprite_Data(instance->spriteIndex)) {
        if (instance->imageXScale == 1 && instance->imageYScale == 1 && instance->imageAngle == 0 &&
            instance->imageBlend == 0xFFFFFF && instance->imageAlpha == 1)
            SpriteDrawSimple(sprite, FrameIndex(std::floor(instance->imageIndex)), instance->x, instance->y);
        else
            SpriteDraw(sprite, FrameIndex(instance->imageIndex), instance->x, instance->y,
                       instance->imageXScale, instance->imageYScale, instance->imageAngle,
                       Colour_SwapRB(instance->imageBlend), instance->imageAlpha);
    }
    g_CurrentDrawInstance = nullptr;
}

void Room_DrawLegacy(const ViewBounds& viewBounds) {
    CRoom* room = Run_Room;
    if (!room) return;
    // Deeper than the 11000 at which SetDepth cuts the merged items, so the backgrounds keep a
    // depth behind them.
    Graphics_SetDrawDepth(12000);
    DrawBackgroundSlots(*room, false);
    const bool tiles = !room->tiles.empty(), instances = room->activeInstances.head != nullptr;
    // A room with instances but no tiles passes false, which leaves the draw depth alone outside
    // 3D mode.
    MergeByDepth(*room, viewBounds, tiles || !instances);
    Graphics_SetDrawDepth(-12000);
    DrawBackgroundSlots(*room, true);
    Graphics_SetDrawDepth(-13000);
}

// Each axis is followed on its own, with the target's position rounded down to a whole number:
// 100.7 counts as 100 and -0.3 as -1. Without a target or a room the view stays where it is.
void Room_FollowViewObject(RoomView& view) {
    CInstance* target = View_FindTarget(view.objectFollowed);
    CRoom* room = Run_Room;
    if (!target || !room) return;
    if (target->bboxDirty) target->Compute_BoundingBox(true);
    view.xview = View_Follow(view.xview, view.wview, float(view.hborder), float(view.hspeed),
                             std::floor(target->x), float(room->width));
    view.yview = View_Follow(view.yview, view.hview, float(view.vborder), float(view.vspeed),
                             std::floor(target->y), float(room->height));
}
