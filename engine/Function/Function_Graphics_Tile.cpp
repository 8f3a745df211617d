// The texture scale and UV built-ins, draw_self, and the legacy tile built-ins over the current room's
// tile list.
#include "Function/Function_Graphics.h"

#include "Background/Background_Main.h"
#include "Value/RuntimeError.h"
#include "Function/Function_Builtin.h"
#include "Graphics/Graphics_Colour.h"
#include "Graphics/Graphics_Texture.h"
#include "Graphics/Graphics_TextureHandle.h"
#include "Graphics_API/TexturesM.h"
#include "Room/CRoom.h"
#include "Room/Room_Draw.h"
#include "Base/ErrorReport.h"
#include "Sprite/Sprite_Draw.h"
#include "Sprite/Sprite_Main.h"

#include <cmath>

// The body of draw_self, kept outside the unnamed namespace so other sources can call it too. No
// instance at all is treated like an instance without a valid sprite: one report and no drawing.
void DrawSelf(CInstance* instance) {
    CSprite* sprite = instance ? Sprite_Data(instance->spriteIndex) : nullptr;
    if (!sprite) {
        ReportScriptError("Trying to draw non-existing sprite.", false);
        return;
    }
    // Set just for the length of the SpriteDraw call and then cleared to null. The missing-sprite
    // exit comes before it, so that path never leaves an instance behind.
    g_CurrentDrawInstance = instance;
    // Red and blue of the blend change places for the drawing call, so 0x0000FF goes in as
    // 0xFF0000. The mask clears the top byte, leaving the opacity to imageAlpha alone.
    SpriteDraw(sprite, Sprite_FrameOfImageIndex(instance->imageIndex), instance->x, instance->y,
               instance->imageXScale, instance->imageYScale, instance->imageAngle,
               Colour_SwapRB(instance->imageBlend) & 0xFFFFFF, instance->imageAlpha);
    g_CurrentDrawInstance = nullptr;
}

namespace {

// ---- texture scale, UVs, draw_self ---------------------------------------------------------------

VEL_BUILTIN(F_TextureGlobalScale) {
    const int32_t scale = GivenInt32(args, argc, 0);
    // scale & (scale - 1) clears the lowest set bit, so it is 0 only for a single bit: 8 & 7 = 0
    // passes, 6 & 5 = 4 is refused. The test for 0 and below has to stay, because 0 would pass the
    // bit test.
    if (scale <= 0 || (scale & (scale - 1)) != 0) {
        RuntimeError("texture global scale needs to be a positive power of 2 integer (i.e. 1, 2, 4, 8....)");
        return;
    }
    // Reached only by a valid scale; a refused one leaves the earlier setting in force.
    TextureGlobalScale = scale;
}

VEL_BUILTIN(F_TextureGetUVs) {
    // An argument left out becomes -1, which the range below answers with the whole texture.
    const int32_t texture = argc > 0 ? ArgNumberOrPointer(args, 0) : -1;
    // From -1 up to and including Texture_Count() the value is taken as a plain texture number,
    // whose image covers the whole texture.
    if (texture >= -1 && texture <= Texture_Count()) {
        // The same eight values in the same order as UvsOfHandle gives for a whole texture; the
        // two lists have to stay alike.
        static const double kWhole[8] = {0, 0, 1, 1, 0, 0, 1, 1};
        ResultArrayOfReals(result, kWhole, 8);
        return;
    }
    // Anything else is a page entry's handle; a value that names no live entry gives nothing.
    TexturePageEntry entry;
    // The entry is looked up just to learn whether the handle is live; PageEntryUvsResult looks it
    // up again. Without this test a dead handle would get that function's whole-texture answer
    // instead of nothing.
    if (TextureHandle_Entry(texture, entry)) PageEntryUvsResult(result, texture);
}

VEL_BUILTIN(F_DrawSelf) {
    // self may be null here, as DrawSelf handles that case itself.
    DrawSelf(self);
}

VEL_BUILTIN(F_ShaderEnableCornerId) {
    // Only sets the global switch. Its row stands in the tile table, so it is registered along
    // with the tile built-ins.
    Texture_CornerIdEnabled = GivenBool(args, argc, 0);
}

// Kept apart from the other tables here so that each can be registered at its own place in the
// family.
const BuiltinRow TextureGlobalBuiltins[] = {
    {"texture_global_scale", F_TextureGlobalScale, 1, 1},
    {"texture_get_uvs", F_TextureGetUVs, 1, 1},
};

const BuiltinRow DrawSelfBuiltins[] = {
    {"draw_self", F_DrawSelf, 0, 1},
};

// ---- tiles ---------------------------------------------------------------------------------------

// The tile of the current room with the id in argument 0; reported and null when there is none.
RoomTile* TileArgument(ScriptValue* args, int32_t argc) {
    CRoom* room = Run_Room;
    // No current room gives -1 as well, so it ends in the same report as an unknown id.
    const int32_t index = room ? room->FindTile(GivenInt32(args, argc, 0)) : -1;
    if (index < 0) {
        ReportScriptError("Tile does not exist.", false);
        return nullptr;
    }
    // Points into the room's own list, so the setters change the room directly. Use it at once and
    // do not keep it: adding or deleting tiles can move the elements.
    return &room->tiles[static_cast<size_t>(index)];
}

// Brings the float, integer and colour fields to one type, so a single getter macro serves them
// all.
template <typename Field> double AsReal(Field value) {
    return static_cast<double>(value);
}

// The expression is pasted into the body and must call the tile by the name `tile`. It is
// evaluated only when the tile was found; otherwise the script gets 0 after the report, which can
// also be a real value of the field.
#define ROOM_TILE_GETTER(name, expression)                                                                   \
    VEL_BUILTIN(name) {                                                                                      \
        const RoomTile* tile = TileArgument(args, argc);                                                     \
        ValueSetReal(result, tile ? AsReal(expression) : 0.0);                                               \
    }

// Blend comes back just as tile_set_blend stored it, without the red and blue swap draw_self
// makes, so a script reads the colour it wrote.
ROOM_TILE_GETTER(F_TileGetX, tile->x)
ROOM_TILE_GETTER(F_TileGetY, tile->y)
ROOM_TILE_GETTER(F_TileGetLeft, tile->left)
ROOM_TILE_GETTER(F_TileGetTop, tile->top)
ROOM_TILE_GETTER(F_TileGetWidth, tile->width)
ROOM_TILE_GETTER(F_TileGetHeight, tile->height)
ROOM_TILE_GETTER(F_TileGetDepth, tile->depth)
ROOM_TILE_GETTER(F_TileGetVisible, tile->visible ? 1 : 0)
ROOM_TILE_GETTER(F_TileGetXScale, tile->xscale)
ROOM_TILE_GETTER(F_TileGetYScale, tile->yscale)
ROOM_TILE_GETTER(F_TileGetBlend, tile->blend)
ROOM_TILE_GETTER(F_TileGetAlpha, tile->alpha)
ROOM_TILE_GETTER(F_TileGetBackground, tile->background)

VEL_BUILTIN(F_TileSetVisible) {
    // Like the other setters, does nothing more once TileArgument has reported a missing tile, and
    // sets no result.
    if (RoomTile* tile = TileArgument(args, argc)) tile->visible = GivenBool(args, argc, 1);
}

VEL_BUILTIN(F_TileSetBackground) {
    if (RoomTile* tile = TileArgument(args, argc)) tile->background = GivenInt32(args, argc, 1);
}

VEL_BUILTIN(F_TileSetRegion) {
    RoomTile* tile = TileArgument(args, argc);
    if (!tile) return;
    // Replaces the part of the background the tile shows, all four values together; position and
    // scale stay as they are.
    tile->left = GivenInt32(args, argc, 1);
    tile->top = GivenInt32(args, argc, 2);
    tile->width = GivenInt32(args, argc, 3);
    tile->height = GivenInt32(args, argc, 4);
}

VEL_BUILTIN(F_TileSetPosition) {
    RoomTile* tile = TileArgument(args, argc);
    if (!tile) return;
    // Positions are floats, while the region above is held in whole numbers.
    tile->x = GivenFloat(args, argc, 1);
    tile->y = GivenFloat(args, argc, 2);
}

VEL_BUILTIN(F_TileSetDepth) {
    // Stored as a float, the same type tile_get_ids_at_depth compares with.
    if (RoomTile* tile = TileArgument(args, argc)) tile->depth = GivenFloat(args, argc, 1);
}

VEL_BUILTIN(F_TileSetScale) {
    RoomTile* tile = TileArgument(args, argc);
    if (!tile) return;
    tile->xscale = GivenFloat(args, argc, 1);
    tile->yscale = GivenFloat(args, argc, 2);
}

VEL_BUILTIN(F_TileSetBlend) {
    if (RoomTile* tile = TileArgument(args, argc)) tile->blend = GivenUInt32(args, argc, 1);
}

VEL_BUILTIN(F_TileSetAlpha) {
    if (RoomTile* tile = TileArgument(args, argc)) tile->alpha = GivenFloat(args, argc, 1);
}

VEL_BUILTIN(F_TileGetCount) {
    // Without a current room the count is 0, so a script loop over tile_get_id simply does not
    // run.
    ValueSetReal(result, Run_Room ? static_cast<double>(Run_Room->tiles.size()) : 0.0);
}

// Takes a place in the list, not an id: with 3 tiles, 0 to 2 give ids, while -1, 3 or no current
// room give -1. Nothing is reported in those cases.
VEL_BUILTIN(F_TileGetId) {
    const int32_t n = GivenInt32(args, argc, 0);
    const bool inside = Run_Room && n >= 0 && n < static_cast<int32_t>(Run_Room->tiles.size());
    ValueSetReal(result, inside ? Run_Room->tiles[static_cast<size_t>(n)].id : -1);
}

VEL_BUILTIN(F_TileGetIds) {
    // With no room or no tiles the result stays untouched. This comes before the argument check,
    // so a wrong count goes unreported in an empty room.
    if (!Run_Room || Run_Room->tiles.empty()) return;
    if (argc != 0) {
        ReportScriptError("Incorrect argument count", false);
        return;
    }
    // Ids are gathered as doubles because ResultArrayOfReals takes an array of them; they come in
    // the order of the room's list.
    std::vector<double> ids;
    for (const RoomTile& tile : Run_Room->tiles)
        ids.push_back(tile.id);
    ResultArrayOfReals(result, ids.data(), static_cast<int32_t>(ids.size()));
}

VEL_BUILTIN(F_TileGetIdsAtDepth) {
    if (!Run_Room || Run_Room->tiles.empty()) return;
    // The comparison below is exact. It works for fractions because tile_add and tile_set_depth
    // read their depth through GivenFloat too, so 0.1 is rounded the same way on both sides.
    const float depth = GivenFloat(args, argc, 0);
    std::vector<double> ids;
    for (const RoomTile& tile : Run_Room->tiles)
        if (tile.depth == depth) ids.push_back(tile.id);
    // When the room has tiles but none at this depth, the script gets an array holding a single 0
    // rather than an empty one. A room with no tiles at all has already returned without an array.
    if (ids.empty()) ids.push_back(0);
    ResultArrayOfReals(result, ids.data(), static_cast<int32_t>(ids.size()));
}

VEL_BUILTIN(F_TileAdd) {
    // Set first, so both early exits below leave -1 as the answer.
    ValueSetReal(result, -1);
    const int32_t background = GivenInt32(args, argc, 0);
    // Checked ahead of the room, so a bad background is reported even when there is no current
    // room; a missing room alone is silent.
    if (!Background_Exists(background)) {
        ReportScriptError("Background does not exist.", false);
        return;
    }
    if (!Run_Room) return;
    // Only the background, region, position and depth come from the script here. Scale, blend,
    // alpha and visibility have setters of their own, to be called with the id this returns.
    RoomTile tile;
    tile.background = background;
    tile.left = GivenInt32(args, argc, 1);
    tile.top = GivenInt32(args, argc, 2);
    tile.width = GivenInt32(args, argc, 3);
    tile.height = GivenInt32(args, argc, 4);
    tile.x = GivenFloat(args, argc, 5);
    tile.y = GivenFloat(args, argc, 6);
    tile.depth = GivenFloat(args, argc, 7);
    const int32_t index = Run_Room->AddTile(tile);
    // AddTile answers with a place in the list, so the id is read from the stored tile; the local
    // one was given none here.
    ValueSetReal(result, Run_Room->tiles[static_cast<size_t>(index)].id);
}

VEL_BUILTIN(F_TileExists) {
    // Asks FindTile directly instead of TileArgument, so a script can test for an id without
    // causing a report.
    ValueSetReal(result, Run_Room && Run_Room->FindTile(GivenInt32(args, argc, 0)) >= 0 ? 1 : 0);
}

VEL_BUILTIN(F_TileDelete) {
    // Looks up the index itself because DeleteTile wants a place in the list, not the pointer
    // TileArgument gives. The report for a missing tile is the same.
    const int32_t index = Run_Room ? Run_Room->FindTile(GivenInt32(args, argc, 0)) : -1;
    if (index < 0) {
        ReportScriptError("Tile does not exist.", false);
        return;
    }
    Run_Room->DeleteTile(index);
}

VEL_BUILTIN(F_TileLayerHide) {
    // A layer is named by its depth, a float. Like the other layer built-ins, this one does
    // nothing and reports nothing when there is no current room.
    if (Run_Room) Run_Room->HideTileLayer(GivenFloat(args, argc, 0));
}

VEL_BUILTIN(F_TileLayerShow) {
    if (Run_Room) Run_Room->ShowTileLayer(GivenFloat(args, argc, 0));
}

VEL_BUILTIN(F_TileLayerDelete) {
    if (Run_Room) Run_Room->DeleteTileLayer(GivenFloat(args, argc, 0));
}

VEL_BUILTIN(F_TileLayerShift) {
    // Argument 0 picks the layer by depth, and 1 and 2 are the x and y distances to move it.
    if (Run_Room)
        Run_Room->ShiftTileLayer(GivenFloat(args, argc, 0), GivenFloat(args, argc, 1),
                                 GivenFloat(args, argc, 2));
}

VEL_BUILTIN(F_TileLayerFind) {
    // Takes the depth first, then the x and y of the point. No room counts as nothing found.
    const int32_t index = Run_Room
                              ? Run_Room->FindTileAt(GivenFloat(args, argc, 0), GivenFloat(args, argc, 1),
                                                     GivenFloat(args, argc, 2))
                              : -1;
    // Turns the index into an id, or -1 for nothing found. Run_Room is followed only with an index
    // of 0 or more, which cannot come about without a room.
    ValueSetReal(result, index < 0 ? -1 : Run_Room->tiles[static_cast<size_t>(index)].id);
}

VEL_BUILTIN(F_TileLayerDeleteAt) {
    // The same three arguments as tile_layer_find, but tiles found there are deleted and the
    // script gets no result.
    if (Run_Room)
        Run_Room->DeleteTilesAt(GivenFloat(args, argc, 0), GivenFloat(args, argc, 1),
                                GivenFloat(args, argc, 2));
}

VEL_BUILTIN(F_TileLayerDepth) {
    // The depth the layer has now comes first, its new depth second.
    if (Run_Room) Run_Room->SetTileLayerDepth(GivenFloat(args, argc, 0), GivenFloat(args, argc, 1));
}

// Argument counts include the tile id: tile_set_region reads the id and four numbers, so it is
// listed with 5.
const BuiltinRow TileBuiltins[] = {
    {"shader_enable_corner_id", F_ShaderEnableCornerId, 1, 1},
    {"tile_get_x", F_TileGetX, 1, 1},
    {"tile_get_y", F_TileGetY, 1, 1},
    {"tile_get_left", F_TileGetLeft, 1, 1},
    {"tile_get_top", F_TileGetTop, 1, 1},
    {"tile_get_width", F_TileGetWidth, 1, 1},
    {"tile_get_height", F_TileGetHeight, 1, 1},
    {"tile_get_depth", F_TileGetDepth, 1, 1},
    {"tile_get_visible", F_TileGetVisible, 1, 1},
    {"tile_get_xscale", F_TileGetXScale, 1, 1},
    {"tile_get_yscale", F_TileGetYScale, 1, 1},
    {"tile_get_blend", F_TileGetBlend, 1, 1},
    {"tile_get_alpha", F_TileGetAlpha, 1, 1},
    {"tile_get_background", F_TileGetBackground, 1, 1},
    {"tile_set_visible", F_TileSetVisible, 2, 1},
    {"tile_set_background", F_TileSetBackground, 2, 1},
    {"tile_set_region", F_TileSetRegion, 5, 1},
    {"tile_set_position", F_TileSetPosition, 3, 1},
    {"tile_set_depth", F_TileSetDepth, 2, 1},
    {"tile_set_scale", F_TileSetScale, 3, 1},
    {"tile_set_blend", F_TileSetBlend, 2, 1},
    {"tile_set_alpha", F_TileSetAlpha, 2, 1},
    {"tile_get_count", F_TileGetCount, 0, 1},
    {"tile_get_id", F_TileGetId, 1, 1},
    {"tile_get_ids", F_TileGetIds, 0, 1},
    {"tile_get_ids_at_depth", F_TileGetIdsAtDepth, 1, 1},
    {"tile_add", F_TileAdd, 8, 1},
    {"tile_exists", F_TileExists, 1, 1},
    {"tile_delete", F_TileDelete, 1, 1},
    {"tile_layer_hide", F_TileLayerHide, 1, 1},
    {"tile_layer_show", F_TileLayerShow, 1, 1},
    {"tile_layer_delete", F_TileLayerDelete, 1, 1},
    {"tile_layer_shift", F_TileLayerShift, 3, 1},
    {"tile_layer_find", F_TileLayerFind, 3, 1},
    {"tile_layer_delete_at", F_TileLayerDeleteAt, 3, 1},
    {"tile_layer_depth", F_TileLayerDepth, 2, 1},
};

} // namespace

// Three separate functions rather than one, so the caller decides where each group falls among the
// graphics built-ins.
void Function_Graphics_AddTextureGlobals() {
    BuiltinRows_Add(TextureGlobalBuiltins);
}

void Function_Graphics_AddDrawSelf() {
    BuiltinRows_Add(DrawSelfBuiltins);
}

void Function_Graphics_AddTiles() {
    BuiltinRows_Add(TileBuiltins);
}
