// Tilemaps and tile cells: making, reading, changing and drawing grids of 32-bit cells over a tile set.

#include "Function/Function_Layer.h"

#include <algorithm>
#include "Background/Background_Class.h"
#include "Background/Background_Main.h"
#include "Graphics/Graphics_Support.h"
#include "Graphics_API/Graphics_3D.h"
#include "Room/CRoom.h"
#include "Room/Room_DrawLayers.h"
#include "Room/Room_Layers.h"
#include "Base/Console.h"
#include "Base/ErrorReport.h"

using namespace layer_builtins;

namespace {

// The lookup goes by id and by kind in the room that Layer_GetTargetRoom gives, so the id of an
// element of another kind ends in null just as an unknown id does. Callers must test the pointer
// before they touch the map.
CLayerElement* FindTilemap(ScriptValue* args, int32_t index) {
    return FindElementOfKind(Layer_GetTargetRoom(), args, index, LAYER_ELEMENT_TILEMAP);
}

// Cells lie row after row: in a map 20 wide, column 3 of row 2 is cell 20 * 2 + 3 = 43. The width
// is widened to 64 bits first, so the product cannot overflow 32 bits. Nothing is checked here:
// the caller must already know that cells is not null and that column and row lie inside the grid.
uint32_t* CellAt(CLayerElement& map, int32_t column, int32_t row) {
    return map.cells + int64_t(map.width) * row + column;
}

// Both ends are tested because script arguments may be negative as well as too large. A map 0 wide
// or 0 high contains no position, so it fails for any column and row.
bool InGrid(const CLayerElement& map, int32_t column, int32_t row) {
    return column >= 0 && row >= 0 && column < map.width && row < map.height;
}

// The cell the point falls on, clamped into the grid; false when the point is off the map.
bool ClampedCellAt(const CLayerElement& map, float x, float y, int32_t& column, int32_t& row) {
    // On false the callers must not read column and row.
    if (!Tilemap_PixelToCell(&map, map.layer, x, y, column, row)) return false;
    // The inner max keeps the upper bound from dropping below 0, since std::clamp is undefined
    // when its bounds are reversed. In a map 10 wide, a column of 10 becomes 9; a width of 0 gives
    // the bounds 0 and 0.
    column = std::clamp(column, 0, std::max(map.width - 1, 0));
    row = std::clamp(row, 0, std::max(map.height - 1, 0));
    return true;
}

// The index is tested as it stands after the map's mask and the global mask, not as the script
// passed it. If the masks keep only the low 8 bits, index 300 counts as 44 and fits a set of 64
// tiles. Callers still store the unmasked cell, so a later change of mask can bring the other bits
// back. The comparison is made in 64 bits to keep signed and unsigned values from mixing.
bool IndexFits(const CLayerElement& map, const CBackground& tileSet, uint32_t cell) {
    const uint32_t index = cell & map.mask & g_TilemapGlobalMask & TILE_INDEX_MASK;
    return int64_t(index) < tileSet.tileCount;
}

// The checks that the pixel built-ins share: a map with cells, on a layer, over an existing tile set.
CLayerElement* PixelTilemap(ScriptValue* args, const char* corruptText, const char* tileSetText,
                            const char* missingText) {
    // A result other than null promises three things: a layer, which the pixel conversion takes as
    // an argument, a cell array, and a tile set that Background_Data finds. Callers rely on this
    // and dereference without testing again. A missing map or layer only prints to the console,
    // while the other two cases go through ReportError.
    CLayerElement* map = FindTilemap(args, 0);
    if (!map || !map->layer) {
        DebugConsole->Output("%s", missingText);
        return nullptr;
    }
    if (!map->cells) {
        ReportError(corruptText, false);
        return nullptr;
    }
    if (!Background_Data(map->tileSet)) {
        ReportError(tileSetText, false);
        return nullptr;
    }
    return map;
}

} // namespace

// The tilemap is found through the layer's own name: the element that carries the same name as the
// layer is taken, and its id is given if it is a tilemap. If there is no such element, or it is of
// another kind, the result stays -1 without a message.
VEL_BUILTIN(F_LayerTilemapGetId) {
    ValueSetReal(result, -1);
    if (!CountIs(argc, 1, "layer_tilemap_get_id() - wrong number of arguments")) return;
    CLayer* layer = FindLayer(Layer_GetTargetRoom(), args, 0);
    if (!layer) return DebugConsole->Output("%s", "layer_tilemap_get_id() - specified tilemap not found\n");
    CLayerElement* element = Element_FindByName(layer, layer->name);
    if (element && element->kind == LAYER_ELEMENT_TILEMAP) ValueSetReal(result, element->id);
}

// Only the given layer is searched, so a tilemap that sits on another layer gives 0 here even
// though its id is valid in the room.
VEL_BUILTIN(F_LayerTilemapExists) {
    ValueSetReal(result, 0);
    if (!CountIs(argc, 2, "layer_tilemap_exists() - wrong number of arguments")) return;
    CLayer* layer = FindLayer(Layer_GetTargetRoom(), args, 0);
    if (!layer) return DebugConsole->Output("%s", "layer_tilemap_exists() - specified tilemap not found\n");
    CLayerElement* element = Element_FindInLayerById(layer, ArgInt32(args, 1));
    if (element && element->kind == LAYER_ELEMENT_TILEMAP) ValueSetReal(result, 1);
}

// Arguments are layer, x, y, tile set, width and height, the last two in cells. The layer is
// resolved before an element is taken from the pool, so that early return has nothing to give
// back.
VEL_BUILTIN(F_LayerTilemapCreate) {
    ValueSetReal(result, -1);
    if (!CountIs(argc, 6, "layer_tilemap_create() - wrong number of arguments")) return;
    CRoom* room = Layer_GetTargetRoom();
    CLayer* layer = FindLayer(room, args, 0);
    if (!layer)
        return DebugConsole->Output(
            "%s", "layer_tilemap_create() - could not find specified layer in current room\n");
    CLayerElement* element = ElementPool_Take(LAYER_ELEMENT_TILEMAP);
    element->x = ArgFloat(args, 1);
    element->y = ArgFloat(args, 2);
    element->tileSet = ArgInt32(args, 3);
    // The cells are allocated before the element joins the layer, so a refused size never leaves a
    // half-built map in the room. The element has no owner yet at this point and has to go back to
    // the pool by hand.
    if (!Tilemap_AllocateCells(element, ArgInt32(args, 4), ArgInt32(args, 5))) {
        ElementPool_Give(element);
        return ReportError("layer_tilemap_create() - tilemap size too large", false);
    }
    // The last argument is true only when the target room is the one now running. What
    // Layer_AddElement returns becomes the script's result.
    ValueSetReal(result, Layer_AddElement(room, layer, element, room == Run_Room));
}

// The result is -1 whatever happens, so a script cannot tell from it whether an element was
// removed.
VEL_BUILTIN(F_LayerTilemapDestroy) {
    ValueSetReal(result, -1);
    if (!CountIs(argc, 1, "layer_tilemap_destroy() - wrong number of arguments")) return;
    Layer_RemoveElementById(Layer_GetTargetRoom(), ArgInt32(args, 0), true, false);
}

// The value argument is pasted in as an expression and evaluated only once the map is found; it
// may use args. A setter leaves -1 as its result on success too, and an id that finds no tilemap
// is passed over without a message.
#define TILEMAP_SETTER(function, name, field, value)                                                         \
    VEL_BUILTIN(function) {                                                                                  \
        ValueSetReal(result, -1);                                                                            \
        if (!CountIs(argc, 2, name "() - wrong number of arguments")) return;                                \
        if (CLayerElement* map = FindTilemap(args, 0)) map->field = value;                                   \
    }
// The value expression refers to the local variable map declared inside the macro, so that name is
// part of the contract with the uses below. A result of -1 means no such tilemap, but a map placed
// at x = -1 reads the same.
#define TILEMAP_GETTER(function, name, value)                                                                \
    VEL_BUILTIN(function) {                                                                                  \
        ValueSetReal(result, -1);                                                                            \
        if (!CountIs(argc, 1, name "() - wrong number of arguments")) return;                                \
        if (CLayerElement* map = FindTilemap(args, 0)) ValueSetReal(result, value);                          \
    }

// The tile set index is stored without a lookup. Whether it exists is found out later, by the
// built-ins that call Background_Data on it.
TILEMAP_SETTER(F_TilemapTileset, "tilemap_tileset", tileSet, ArgInt32(args, 1))
TILEMAP_SETTER(F_TilemapX, "tilemap_x", x, ArgFloat(args, 1))
TILEMAP_SETTER(F_TilemapY, "tilemap_y", y, ArgFloat(args, 1))
TILEMAP_GETTER(F_TilemapGetTileset, "tilemap_get_tileset", map->tileSet)
TILEMAP_GETTER(F_TilemapGetWidth, "tilemap_get_width", map->width)
TILEMAP_GETTER(F_TilemapGetHeight, "tilemap_get_height", map->height)
TILEMAP_GETTER(F_TilemapGetX, "tilemap_get_x", map->x)
TILEMAP_GETTER(F_TilemapGetY, "tilemap_get_y", map->y)

VEL_BUILTIN(F_TilemapSet) {
    // The result is 1 only after the cell has been stored; each early return leaves 0. Column and
    // row are taken strictly, whereas tilemap_set_at_pixel pulls them into the grid.
    ValueSetReal(result, 0);
    if (!CountIs(argc, 4, "tilemap_set() - wrong number of arguments\n")) return;
    CLayerElement* map = FindTilemap(args, 0);
    if (!map) return DebugConsole->Output("%s", "tilemap_set() - couldn't find specified tilemap\n");
    if (!map->cells)
        return DebugConsole->Output("%s", "tilemap_set() - tilemap is 0 by 0, not setting anything\n");
    const uint32_t cell = uint32_t(ArgInt32(args, 1));
    const int32_t column = ArgInt32(args, 2), row = ArgInt32(args, 3);
    // A position outside the grid is ignored without a message. This test and the one on cells
    // must both come before CellAt, which checks neither.
    if (!InGrid(*map, column, row)) return;
    // A map whose tile set cannot be found skips the index check instead of refusing the write, so
    // its cells can still be filled. With a tile set, an index at or past tileCount is turned
    // down.
    const CBackground* tileSet = Background_Data(map->tileSet);
    if (tileSet && !IndexFits(*map, *tileSet, cell))
        return DebugConsole->Output("%s", "tilemap_set() - tile index outside tile set size\n");
    *CellAt(*map, column, row) = cell;
    ValueSetReal(result, 1);
}

// Arguments are map, cell value, x and y. In contrast to tilemap_set, a missing tile set stops the
// write here, because PixelTilemap demands one.
VEL_BUILTIN(F_TilemapSetAtPixel) {
    ValueSetReal(result, 0);
    if (!CountIs(argc, 4, "tilemap_set_at_pixel() - wrong number of arguments")) return;
    CLayerElement* map = PixelTilemap(args, "tilemap_set_at_pixel() - tilemap element corrupted\n",
                                      "tilemap_set_at_pixel() - could not find tileset for this map\n",
                                      "tilemap_set_at_pixel() - couldn't find specified tilemap\n");
    int32_t column, row;
    // The order inside the condition matters: ClampedCellAt takes the map by reference, so null
    // has to be ruled out first. Past this line column and row are set and lie in the grid's
    // range.
    if (!map || !ClampedCellAt(*map, ArgFloat(args, 2), ArgFloat(args, 3), column, row)) return;
    const uint32_t cell = uint32_t(ArgInt32(args, 1));
    // Background_Data can be dereferenced directly because PixelTilemap has already seen it return
    // a tile set for this index.
    if (!IndexFits(*map, *Background_Data(map->tileSet), cell))
        return DebugConsole->Output("%s", "tilemap_set_at_pixel() - tile index outside tile set count\n");
    *CellAt(*map, column, row) = cell;
    ValueSetReal(result, 1);
}

// The size belongs to the tile set, not to the map, so it is looked up anew on each call and
// changes when tilemap_tileset points the map elsewhere. The field argument is a member name of
// CBackground.
#define TILE_SIZE_GETTER(function, name, field)                                                              \
    VEL_BUILTIN(function) {                                                                                  \
        ValueSetReal(result, -1);                                                                            \
        if (!CountIs(argc, 1, name "() - wrong number of arguments")) return;                                \
        CLayerElement* map = FindTilemap(args, 0);                                                           \
        if (!map) return;                                                                                    \
        const CBackground* tileSet = Background_Data(map->tileSet);                                          \
        if (!tileSet) return ReportError(name "() - could not find tileset for this map", false);            \
        ValueSetReal(result, tileSet->field);                                                                \
    }

TILE_SIZE_GETTER(F_TilemapGetTileWidth, "tilemap_get_tile_width", tileWidth)
TILE_SIZE_GETTER(F_TilemapGetTileHeight, "tilemap_get_tile_height", tileHeight)

// Sizes past the cell limit are refused: the grid stays as it was.
#define TILEMAP_RESIZER(function, name, newWidth, newHeight)                                                 \
    VEL_BUILTIN(function) {                                                                                  \
        ValueSetReal(result, -1);                                                                            \
        if (!CountIs(argc, 2, name "() - wrong number of arguments")) return;                                \
        CLayerElement* map = FindTilemap(args, 0);                                                           \
        if (map && !Tilemap_Resize(map, newWidth, newHeight))                                                \
            ReportError(name "() - tilemap size too large", false);                                          \
    }

TILEMAP_RESIZER(F_TilemapSetWidth, "tilemap_set_width", ArgInt32(args, 1), map->height)
TILEMAP_RESIZER(F_TilemapSetHeight, "tilemap_set_height", map->width, ArgInt32(args, 1))

VEL_BUILTIN(F_TilemapGet) {
    // The stored cell comes back whole, with its flag bits and without either mask applied; the
    // tile_get functions take it apart. A result of -1 stands for a missing map, missing cells or
    // a position outside the grid.
    ValueSetReal(result, -1);
    if (!CountIs(argc, 3, "tilemap_get() - wrong number of arguments")) return;
    CLayerElement* map = FindTilemap(args, 0);
    if (!map) return DebugConsole->Output("%s", "tilemap_get() - couldn't find specified tilemap\n");
    if (!map->cells) return ReportError("tilemap_get() - tilemap element corrupted", false);
    const int32_t column = ArgInt32(args, 1), row = ArgInt32(args, 2);
    if (InGrid(*map, column, row)) ValueSetReal(result, *CellAt(*map, column, row));
}

// Reads through the same checks and clamping as tilemap_set_at_pixel, so both reach the same cell
// for the same point.
VEL_BUILTIN(F_TilemapGetAtPixel) {
    ValueSetReal(result, -1);
    if (!CountIs(argc, 3, "tilemap_get_at_pixel() - wrong number of arguments")) return;
    CLayerElement* map = PixelTilemap(args, "tilemap_get_at_pixel() - tilemap element corrupted",
                                      "tilemap_get_at_pixel() - could not find tileset for this map",
                                      "tilemap_get_at_pixel() - couldn't find specified tilemap\n");
    int32_t column, row;
    if (map && ClampedCellAt(*map, ArgFloat(args, 1), ArgFloat(args, 2), column, row))
        ValueSetReal(result, *CellAt(*map, column, row));
}

// This asks Tilemap_PixelToCell directly and does not clamp, so the cell reported is the one
// computed, not the one that tilemap_get_at_pixel would read after clamping. The part argument
// names one of the macro's locals, column or row.
#define TILEMAP_CELL_AT_PIXEL(function, name, part)                                                          \
    VEL_BUILTIN(function) {                                                                                  \
        ValueSetReal(result, -1);                                                                            \
        if (!CountIs(argc, 3, name "() - wrong number of arguments")) return;                                \
        CLayerElement* map = PixelTilemap(args, name "() - tilemap element corrupted",                       \
                                          name "() - could not find tileset for this map",                   \
                                          name "() - couldn't find specified tilemap\n");                    \
        int32_t column, row;                                                                                 \
        if (map && Tilemap_PixelToCell(map, map->layer, ArgFloat(args, 1), ArgFloat(args, 2), column, row))  \
            ValueSetReal(result, part);                                                                      \
    }

TILEMAP_CELL_AT_PIXEL(F_TilemapGetCellXAtPixel, "tilemap_get_cell_x_at_pixel", column)
TILEMAP_CELL_AT_PIXEL(F_TilemapGetCellYAtPixel, "tilemap_get_cell_y_at_pixel", row)

VEL_BUILTIN(F_TilemapClear) {
    // The result is -1 even when the map has been cleared.
    ValueSetReal(result, -1);
    if (!CountIs(argc, 2, "tilemap_clear() - wrong number of arguments")) return;
    CLayerElement* map = FindTilemap(args, 0);
    if (!map || !map->layer) return;
    if (!map->cells) return ReportError("tilemap_clear() - tilemap element corrupted", false);
    // The value is written as given into every cell, flag bits included and with no test against
    // the tile set, unlike tilemap_set. The cell count is computed in 64 bits for the same reason
    // as in CellAt.
    std::fill(map->cells, map->cells + int64_t(map->width) * map->height, uint32_t(ArgInt32(args, 1)));
}

VEL_BUILTIN(F_DrawTilemap) {
    ValueSetReal(result, -1);
    if (!CountIs(argc, 3, "draw_tilemap() - wrong number of arguments")) return;
    CLayerElement* map = FindTilemap(args, 0);
    if (!map) return DebugConsole->Output("%s", "draw_tilemap() - couldn't find specified tilemap\n");
    if (!map->cells) return ReportError("draw_tilemap() - tilemap element corrupted", false);
    // The map is drawn at the position in the arguments, not at its own x and y. There may be no
    // calling instance, in which case the depth is 0.
    Tilemap_Draw(g_ViewBounds, nullptr, *map, ArgFloat(args, 1), ArgFloat(args, 2), self ? self->depth : 0);
}

VEL_BUILTIN(F_DrawTile) {
    ValueSetReal(result, -1);
    if (!CountIs(argc, 5, "draw_tile() - wrong number of arguments")) return;
    const int32_t tileSetIndex = ArgInt32(args, 0);
    const CBackground* tileSet = Background_Data(tileSetIndex);
    if (!tileSet) return DebugConsole->Output("%s", "draw_tile() - couldn't find specified tilemap\n");
    const uint32_t cell = uint32_t(ArgInt32(args, 1));
    // Only the index bits are compared with the tile count, so a cell with flip, mirror or rotate
    // set passes and keeps them for drawing. No map is involved, and neither mask is applied in
    // this test.
    if (int64_t(cell & TILE_INDEX_MASK) >= tileSet->tileCount)
        return DebugConsole->Output("%s", "draw_tile() - tile index outside tile set count\n");
    Tile_DrawOne(g_ViewBounds, tileSetIndex, cell, ArgInt32(args, 2), ArgFloat(args, 3), ArgFloat(args, 4),
                 self ? self->depth : 0);
}

// One mask serves all tilemaps. Setting it leaves stored cells alone; IndexFits combines it with
// the map's own mask the next time a cell is checked.
VEL_BUILTIN(F_TilemapSetGlobalMask) {
    ValueSetReal(result, -1);
    if (!CountIs(argc, 1, "tilemap_set_global_mask() - wrong number of arguments")) return;
    g_TilemapGlobalMask = ArgUInt32(args, 0);
}

// It takes no arguments, so there is no count to check and no failure value.
VEL_BUILTIN(F_TilemapGetGlobalMask) {
    ValueSetReal(result, g_TilemapGlobalMask);
}

// Only the mask changes, not the cells, so bits hidden by one mask reappear when a wider one is
// set.
VEL_BUILTIN(F_TilemapSetMask) {
    ValueSetReal(result, -1);
    if (!CountIs(argc, 2, "tilemap_set_mask() - wrong number of arguments")) return;
    CLayerElement* map = FindTilemap(args, 0);
    if (!map) return DebugConsole->Output("%s", "tilemap_set_mask() - couldn't find specified tilemap\n");
    map->mask = ArgUInt32(args, 1);
}

TILEMAP_GETTER(F_TilemapGetMask, "tilemap_get_mask", map->mask)

VEL_BUILTIN(F_TilemapGetFrame) {
    ValueSetReal(result, -1);
    if (!CountIs(argc, 1, "tilemap_get_frame() - wrong number of arguments")) return;
    CLayerElement* map = FindTilemap(args, 0);
    if (!map) return DebugConsole->Output("%s", "tilemap_get_frame() - couldn't find specified tilemap\n");
    ValueSetReal(result, map->frame);
}

// ---- tile cells: numbers only ----

#define CELL_SETTER(function, name, bit)                                                                     \
    VEL_BUILTIN(function) {                                                                                  \
        ValueSetReal(result, -1);                                                                            \
        if (!CountIs(argc, 2, name "() - wrong number of arguments")) return;                                \
        const uint32_t cell = uint32_t(ArgInt32(args, 0));                                                   \
        ValueSetReal(result, int32_t(ArgReal(args, 1) > 0.5 ? cell | bit : cell & ~bit));                    \
    }
// The value expression reads the macro's local cell. These functions work on the number alone and
// need no map. A tile counts as empty when its index bits are 0, even if flags are still set, and
// the flag getters reduce the tested bit to 1 or 0.
#define CELL_GETTER(function, name, value)                                                                   \
    VEL_BUILTIN(function) {                                                                                  \
        ValueSetReal(result, -1);                                                                            \
        if (!CountIs(argc, 1, name "() - wrong number of arguments")) return;                                \
        const uint32_t cell = uint32_t(ArgInt32(args, 0));                                                   \
        ValueSetReal(result, value);                                                                         \
    }

// The second argument is a switch: above 0.5 sets the bit, anything else clears it, and the other
// bits stay. The result passes through int32_t, so a cell with its top bit set comes back as a
// negative number: 0x80000000 gives -2147483648. Reading that number back as int32_t and casting
// to uint32_t restores the same bits.
CELL_SETTER(F_TileSetFlip, "tile_set_flip", TILE_FLIP)
CELL_SETTER(F_TileSetMirror, "tile_set_mirror", TILE_MIRROR)
CELL_SETTER(F_TileSetRotate, "tile_set_rotate", TILE_ROTATE)
CELL_GETTER(F_TileGetEmpty, "tilemap_tile_get_empty", (cell & TILE_INDEX_MASK) == 0 ? 1 : 0)
CELL_GETTER(F_TileGetIndex, "tilemap_tile_get_index", cell& TILE_INDEX_MASK)
CELL_GETTER(F_TileGetFlip, "tilemap_tile_get_flip", (cell & TILE_FLIP) ? 1 : 0)
CELL_GETTER(F_TileGetMirror, "tilemap_tile_get_mirror", (cell & TILE_MIRROR) ? 1 : 0)
CELL_GETTER(F_TileGetRotate, "tilemap_tile_get_rotate", (cell & TILE_ROTATE) ? 1 : 0)

VEL_BUILTIN(F_TileSetEmpty) {
    // Only the index is cleared. Flip, mirror and rotate survive, and a later tile_set_index on
    // the result brings them back into use.
    ValueSetReal(result, -1);
    if (!CountIs(argc, 1, "tile_set_empty() - wrong number of arguments")) return;
    ValueSetReal(result, int32_t(uint32_t(ArgInt32(args, 0)) & ~TILE_INDEX_MASK));
}

// The index is not masked: a value past the index bits sets flag bits too.
VEL_BUILTIN(F_TileSetIndex) {
    ValueSetReal(result, -1);
    if (!CountIs(argc, 2, "tile_set_index() - wrong number of arguments")) return;
    // The old index must be cleared before the new one is merged in, or the two would mix: index 5
    // combined with 2 would give 7.
    const uint32_t cell = uint32_t(ArgInt32(args, 0)) & ~TILE_INDEX_MASK;
    ValueSetReal(result, int32_t(cell | uint32_t(ArgInt32(args, 1))));
}

// A const array at namespace scope would normally be private to this file; the extern declaration
// in the included header is what makes it visible to the others. The size must agree with the
// header: a 41st row would not compile, and a missing one would leave a zeroed row at the end.
const BuiltinRow LayerTilemapBuiltins[40] = {
    {"layer_tilemap_get_id", F_LayerTilemapGetId, 1, 1},
    {"layer_tilemap_exists", F_LayerTilemapExists, 2, 1},
    {"layer_tilemap_create", F_LayerTilemapCreate, 6, 1},
    {"layer_tilemap_destroy", F_LayerTilemapDestroy, 1, 1},
    {"tilemap_tileset", F_TilemapTileset, 2, 1},
    {"tilemap_x", F_TilemapX, 2, 1},
    {"tilemap_y", F_TilemapY, 2, 1},
    {"tilemap_set", F_TilemapSet, 4, 1},
    {"tilemap_set_at_pixel", F_TilemapSetAtPixel, 4, 1},
    {"tilemap_get_tileset", F_TilemapGetTileset, 1, 1},
    {"tilemap_get_tile_width", F_TilemapGetTileWidth, 1, 1},
    {"tilemap_get_tile_height", F_TilemapGetTileHeight, 1, 1},
    {"tilemap_get_width", F_TilemapGetWidth, 1, 1},
    {"tilemap_get_height", F_TilemapGetHeight, 1, 1},
    {"tilemap_set_width", F_TilemapSetWidth, 1, 1},
    {"tilemap_set_height", F_TilemapSetHeight, 1, 1},
    {"tilemap_get_x", F_TilemapGetX, 1, 1},
    {"tilemap_get_y", F_TilemapGetY, 1, 1},
    {"tilemap_get", F_TilemapGet, 3, 1},
    {"tilemap_get_at_pixel", F_TilemapGetAtPixel, 3, 1},
    {"tilemap_get_cell_x_at_pixel", F_TilemapGetCellXAtPixel, 3, 1},
    {"tilemap_get_cell_y_at_pixel", F_TilemapGetCellYAtPixel, 3, 1},
    {"tilemap_clear", F_TilemapClear, 2, 1},
    {"draw_tilemap", F_DrawTilemap, 3, 1},
    {"draw_tile", F_DrawTile, 5, 1},
    {"tilemap_set_global_mask", F_TilemapSetGlobalMask, 1, 1},
    {"tilemap_get_global_mask", F_TilemapGetGlobalMask, 0, 1},
    {"tilemap_set_mask", F_TilemapSetMask, 2, 1},
    {"tilemap_get_mask", F_TilemapGetMask, 1, 1},
    {"tilemap_get_frame", F_TilemapGetFrame, 1, 1},
    {"tile_set_empty", F_TileSetEmpty, 1, 1},
    {"tile_set_index", F_TileSetIndex, 2, 1},
    {"tile_set_flip", F_TileSetFlip, 2, 1},
    {"tile_set_mirror", F_TileSetMirror, 2, 1},
    {"tile_set_rotate", F_TileSetRotate, 2, 1},
    {"tile_get_empty", F_TileGetEmpty, 1, 1},
    {"tile_get_index", F_TileGetIndex, 1, 1},
    {"tile_get_flip", F_TileGetFlip, 1, 1},
    {"tile_get_mirror", F_TileGetMirror, 1, 1},
    {"tile_get_rotate", F_TileGetRotate, 1, 1},
};
