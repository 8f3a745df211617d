// Drawing a room with layers: from the deepest layer to the shallowest, each visible layer at its depth
// and with its shader and scripts, its elements from the head of its list.

#include <algorithm>
#include <cmath>
#include "Background/Background_Class.h"
#include "Background/Background_Main.h"
#include "Value/ScriptValue.h"
#include "Graphics/Graphics_Draw.h"
#include "Graphics/Graphics_Support.h"
#include "Graphics/Graphics_Texture.h"
#include "Graphics/Graphics_Window.h"
#include "Graphics_API/Graphics_3D.h"
#include "Graphics_API/Graphics_Batch.h"
#include "Graphics_API/Graphics_DisplayM.h"
#include "Graphics_API/Graphics_FunctionsM.h"
#include "Graphics_API/Shader_Main.h"
#include "Graphics_API/TexturesM.h"
#include "Object/Instance.h"
#include "Object/Object_Class.h"
#include "Particle/ParticleSystem.h"
#include "Room/CRoom.h"
#include "Room/Room_Draw.h"
#include "Room/Room_DrawLayers.h"
#include "Room/Room_Layers.h"
#include "Run/Run_Event.h"
#include "Base/ErrorReport.h"
#include "Script/Script_Main.h"
#include "Sprite/Sprite_Class.h"
#include "Sprite/Sprite_Draw.h"
#include "Sprite/Sprite_Main.h"

namespace {

constexpr uint32_t kTriangleList = 4;
constexpr uint32_t kTriangleStrip = 5;
constexpr uint32_t kCullModeState = 8;

// Frame numbers are cut toward zero, 2.9 to 2. Infinity and NaN give 0, and the rest is limited
// before the cast, as converting a float outside the int32 range is undefined; 2147483520 is the
// largest float below 2^31.
int32_t TruncFrame(float index) {
    if (!std::isfinite(index)) return 0;
    return static_cast<int32_t>(std::fmax(std::fmin(std::trunc(index), 2147483520.0f), -2147483648.0f));
}

// Covers the whole current viewport with one colour, whatever the camera: under identity matrices
// the corners at -1 and 1 are already the edges of clip space. The three matrices are read first
// so that they can be put back.
void FillWithColour(uint32_t blend, float alpha) {
    float world[16], view[16], projection[16];
    Graphics_GetMatrix(2, world);
    Graphics_GetMatrix(0, view);
    Graphics_GetMatrix(1, projection);
    static const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    for (int slot = 0; slot < 3; ++slot)
        Graphics_SetMatrix(slot, identity);
    GPUState.Push();
    GPUState.SetRenderState(kCullModeState, 0);
    const uint32_t colour = ColourToARGB(blend, alpha);
    static const float corners[4][2] = {{-1, -1}, {-1, 1}, {1, -1}, {1, 1}};
    // With a shader set, the quad carries texture coordinates and a white texture, so a shader
    // that multiplies by its texture still gets the plain colour. Without a shader, or when the
    // texture is not there, coloured vertices are enough.
    CNativeTexture* white = g_CurrentShader ? Texture_GetTexture(Display_WhiteTexture()) : nullptr;
    if (white) {
        auto* v =
            static_cast<VertexTextured*>(Graphics_AllocVerts(kTriangleStrip, white, VERTEX_SIZE_TEXTURED, 4));
        for (int i = 0; v && i < 4; ++i)
            v[i] = {corners[i][0],
                    corners[i][1],
                    1,
                    colour,
                    corners[i][0] > 0 ? 1.0f : 0.0f,
                    corners[i][1] > 0 ? 1.0f : 0.0f};
    } else {
        auto* v =
            static_cast<VertexColour*>(Graphics_AllocVerts(kTriangleStrip, nullptr, VERTEX_SIZE_COLOUR, 4));
        for (int i = 0; v && i < 4; ++i)
            v[i] = {corners[i][0], corners[i][1], 1, colour};
    }
    // The quad has to go out while the identity matrices and the cull change are in force, so the
    // batch is flushed before either is undone.
    GraphicsFlush();
    Graphics_SetMatrix(2, world);
    Graphics_SetMatrix(0, view);
    const uint8_t halfPixel = g_HalfPixelOffset;
    g_HalfPixelOffset = 0;
    Graphics_SetMatrix(1, projection);
    g_HalfPixelOffset = halfPixel;
    GPUState.Pop();
}

// Where a tile of the set lies on its texture, in texture units.
struct TileSetTexture {
    CNativeTexture* texture = nullptr;
    // A step leads from one tile to the next: the tile's size plus a border on both its sides. The
    // offsets lead to the first tile's corner inside its border.
    float uOffset = 0, vOffset = 0, uStep = 0, vStep = 0, uSize = 0, vSize = 0;
    float xScale = 1, yScale = 1;
    // Chooses the way of drawing in DrawCells: true for tiles that can be cut by the units above,
    // false for DrawTrimmedCell, which uses just the scales.
    bool untrimmed = false;
};

TileSetTexture TileSetTextureOf(const CBackground& tileSet) {
    TileSetTexture info;
    const float tw = float(tileSet.tileWidth), th = float(tileSet.tileHeight);
    const float bx = float(tileSet.borderX), by = float(tileSet.borderY);
    const TexturePageEntry* entry = tileSet.GetPageEntry();
    if (!entry) {
        // Without a page entry the texture is the whole tile set: tiles of 32 with a border of 2
        // on a width of 256 give uSize 32 / 256, uOffset 2 / 256 and uStep 36 / 256. An empty
        // result makes DrawCells draw nothing.
        info.texture = Texture_GetTexture(tileSet.GetTextureId());
        if (!info.texture || tileSet.width <= 0 || tileSet.height <= 0) return TileSetTexture{};
        info.uSize = tw / float(tileSet.width), info.vSize = th / float(tileSet.height);
        info.uOffset = bx / float(tileSet.width), info.vOffset = by / float(tileSet.height);
        info.uStep = info.uOffset * 2 + info.uSize, info.vStep = info.vOffset * 2 + info.vSize;
        info.untrimmed = true;
        return info;
    }
    info.texture = Texture_GetTexture(entry->texture);
    if (!info.texture || entry->frameWidth <= 0 || entry->frameHeight <= 0) return TileSetTexture{};
    info.xScale = float(entry->width) / float(entry->frameWidth);
    info.yScale = float(entry->height) / float(entry->frameHeight);
    // Trimming cuts edges off the frame, so a tile's place no longer follows from column and row
    // alone. Such a set goes back with its texture and scales but no steps.
    const bool untrimmed = entry->xOffset == 0 && entry->yOffset == 0 &&
                           entry->cropWidth == entry->frameWidth && entry->cropHeight == entry->frameHeight;
    if (!untrimmed || info.texture->width <= 0 || info.texture->height <= 0) return info;
    const float uPerPixel = 1.0f / float(info.texture->width), vPerPixel = 1.0f / float(info.texture->height);
    info.uSize = tw * uPerPixel * info.xScale, info.vSize = th * vPerPixel * info.yScale;
    const float borderU = bx * uPerPixel * info.xScale, borderV = by * vPerPixel * info.yScale;
    // The entry's place on the page belongs in the offset and not in the step, which is counted
    // once for every column or row.
    info.uOffset = float(entry->x) * uPerPixel + borderU,
    info.vOffset = float(entry->y) * vPerPixel + borderV;
    info.uStep = borderU * 2 + info.uSize, info.vStep = borderV * 2 + info.vSize;
    info.untrimmed = true;
    return info;
}

// The tile drawn for a masked cell at a frame; -1 for nothing (the empty tile, an empty table entry, or
// a tile set that cannot be cut).
int32_t SourceTile(const CBackground& tileSet, uint32_t cell, int32_t frame) {
    const int32_t index = int32_t(cell & TILE_INDEX_MASK);
    if (index == 0 || tileSet.tileColumns <= 0) return -1;
    const int32_t tile = tileSet.TileFrame(index, frame);
    return tile > 0 ? tile : -1;
}

// A cell's two triangles: corners turned by the mirror, flip and rotate bits, mirror first.
void WriteCell(VertexTextured* v, const TileSetTexture& info, int32_t tile, int32_t columns, uint32_t cell,
               float x0, float y0, float x1, float y1, float z) {
    const uint32_t column = uint32_t(tile) % uint32_t(columns), row = uint32_t(tile) / uint32_t(columns);
    float uL = float(column) * info.uStep + info.uOffset, vT = float(row) * info.vStep + info.vOffset;
    float uR = uL + info.uSize, vB = vT + info.vSize;
    if (cell & TILE_MIRROR) std::swap(uL, uR);
    if (cell & TILE_FLIP) std::swap(vT, vB);
    // Corners: top left, top right, bottom left, bottom right.
    float u[4] = {uL, uR, uL, uR}, vv[4] = {vT, vT, vB, vB};
    // A quarter turn clockwise: the top left corner takes what the bottom left had, the top right
    // what the top left had. The turned values go through copies, since writing them in place
    // would overwrite corners still to be read. The cell's rectangle stays as it is.
    if (cell & TILE_ROTATE) {
        const float tu[4] = {u[2], u[0], u[3], u[1]}, tv[4] = {vv[2], vv[0], vv[3], vv[1]};
        std::copy(tu, tu + 4, u);
        std::copy(tv, tv + 4, vv);
    }
    const uint32_t white = 0xFFFFFFFF;
    v[0] = {x0, y0, z, white, u[0], vv[0]};
    v[1] = {x1, y0, z, white, u[1], vv[1]};
    v[2] = {x0, y1, z, white, u[2], vv[2]};
    v[3] = {x0, y1, z, white, u[2], vv[2]};
    v[4] = {x1, y0, z, white, u[1], vv[1]};
    v[5] = {x1, y1, z, white, u[3], vv[3]};
}

// One tile of a trimmed tile set through the general background drawer.
void DrawTrimmedCell(CBackground& tileSet, const TileSetTexture& info, int32_t tile, uint32_t cell, float x0,
                     float y0) {
    const float tw = float(tileSet.tileWidth), th = float(tileSet.tileHeight);
    // The source rectangle is measured in stored pixels and the drawing scale divides the ratio
    // out again: a tile of 32 at a ratio of 0.5 reads 16 pixels, and 16 / 0.5 covers 32 in the
    // room.
    const float stw = tw * info.xScale, sth = th * info.yScale;
    const float sbx = float(tileSet.borderX) * info.xScale, sby = float(tileSet.borderY) * info.yScale;
    const uint32_t column = uint32_t(tile) % uint32_t(tileSet.tileColumns);
    const uint32_t row = uint32_t(tile) / uint32_t(tileSet.tileColumns);
    const float left = (sbx * 2 + stw) * float(column) + sbx, top = (sby * 2 + sth) * float(row) + sby;
    const float sx = (cell & TILE_MIRROR) ? -1.0f : 1.0f, sy = (cell & TILE_FLIP) ? -1.0f : 1.0f;
    const bool rotate = (cell & TILE_ROTATE) != 0;
    // A negative scale or a turn makes the tile grow the other way from its position, so the
    // position moves to the edge that keeps it on its cell. Unturned, a mirrored tile starts at x0
    // + tw and a plain one at x0; turned, a plain tile starts at x0 + th.
    const float hw = tw / 2, hh = th / 2;
    const float x = rotate ? x0 + hh * sy + hh : x0 - hw * sx + hw;
    const float y = rotate ? y0 - hw * sx + hw : y0 - hh * sy + hh;
    static const uint32_t white[4] = {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu};
    tileSet.DrawGeneral(left, top, stw, sth, x, y, sx / info.xScale, sy / info.yScale, rotate ? -90.0f : 0.0f,
                        white, 1.0f);
}

struct CellRange {
    int32_t firstColumn, endColumn, firstRow, endRow;
};

// Finds the cells that meet the view, limited to the map. With 32-pixel cells at origin 0 and a
// view from 100 to 740, the first column is 100 / 32 = 3 and the end 772 / 32 = 24, so the last
// one drawn is 23, which starts at 736. A map well outside the view gives an end at or before the
// first.
CellRange VisibleCells(const ViewBounds& view, float originX, float originY, int32_t tw, int32_t th,
                       int32_t width, int32_t height) {
    const int64_t ox = int64_t(std::trunc(originX)), oy = int64_t(std::trunc(originY));
    CellRange r;
    r.firstColumn = int32_t(std::max<int64_t>((view.left - ox) / tw, 0));
    r.endColumn = int32_t(std::min<int64_t>((view.right - ox + tw) / tw, width));
    r.firstRow = int32_t(std::max<int64_t>((view.top - oy) / th, 0));
    r.endRow = int32_t(std::min<int64_t>((view.bottom - oy + th) / th, height));
    return r;
}

// The values tested are divisors further on: the tile size in VisibleCells, the columns in finding
// a tile, the frames in Tile_DrawOne.
bool TileSetDrawable(const CBackground* tileSet) {
    return tileSet && tileSet->tileWidth > 0 && tileSet->tileHeight > 0 && tileSet->tileColumns > 0 &&
           tileSet->framesPerTile > 0;
}

// Works in one of two ways: a trimmed tile set goes cell by cell over the whole grid through
// DrawTrimmedCell, any other is written straight into vertex batches for the visible range.
void DrawCells(const ViewBounds& view, CBackground& tileSet, const uint32_t* cells, int32_t width,
               int32_t height, uint32_t mask, int32_t frame, float originX, float originY, float z) {
    const TileSetTexture info = TileSetTextureOf(tileSet);
    if (!info.texture) return;
    const int32_t tw = tileSet.tileWidth, th = tileSet.tileHeight;
    if (!info.untrimmed) {
        for (int32_t row = 0; row < height; ++row)
            for (int32_t column = 0; column < width; ++column) {
                const uint32_t cell = cells[int64_t(width) * row + column] & mask;
                const int32_t tile = SourceTile(tileSet, cell, frame);
                if (tile >= 0)
                    DrawTrimmedCell(tileSet, info, tile, cell, float(column * tw) + originX,
                                    float(row * th) + originY);
            }
        return;
    }
    const CellRange r = VisibleCells(view, originX, originY, tw, th, width, height);
    if (r.firstRow >= r.endRow || r.firstColumn >= r.endColumn) return;
    // Six vertices make a tile, so a limit of 6000 vertices allows 1000 tiles a batch; 2500
    // visible cells without gaps are then asked for as 1000, 1000 and 500.
    const int64_t quadsPerBatch = Graphics_MaxBatchVertices() / 6;
    int64_t remaining = int64_t(r.endRow - r.firstRow) * (r.endColumn - r.firstColumn);
    int64_t free = 0;
    VertexTextured* v = nullptr;
    // The count of remaining cells drops in the loop's step, which continue reaches too. It
    // therefore covers the cells from the current one to the last, and an allocation is never
    // larger than the cells left.
    for (int32_t row = r.firstRow; row < r.endRow; ++row)
        for (int32_t column = r.firstColumn; column < r.endColumn; ++column, --remaining) {
            const uint32_t cell = cells[int64_t(width) * row + column] & mask;
            const int32_t tile = SourceTile(tileSet, cell, frame);
            if (tile < 0) continue;
            if (free == 0) {
                free = std::min(quadsPerBatch, remaining);
                v = static_cast<VertexTextured*>(Graphics_AllocVerts(
                    kTriangleList, info.texture, VERTEX_SIZE_TEXTURED, uint32_t(free * 6)));
                if (!v) return;
            }
            const float x0 = float(column) * float(tw) + originX, y0 = float(row) * float(th) + originY;
            WriteCell(v, info, tile, tileSet.tileColumns, cell, x0, y0, x0 + float(tw), y0 + float(th), z);
            v += 6;
            --free;
        }
    // Empty cells leave part of the last batch unwritten; it is handed back so that no vertices
    // without contents are drawn.
    if (free > 0) Graphics_UnallocVerts(uint32_t(free * 6));
}

void DrawBackgroundElement(const ViewBounds& view, const CLayer& layer, const CLayerElement& element) {
    const LayerBackgroundData* d = element.data.get();
    if (!d || !d->visible) return;
    CSprite* sprite = Sprite_Data(d->sprite);
    if (!sprite) {
        FillWithColour(d->blend, d->alpha);
        return;
    }
    float xscale = d->xscale, yscale = d->yscale;
    if (d->stretch && Run_Room && sprite->width > 0 && sprite->height > 0) {
        xscale = float(Run_Room->width) / float(sprite->width);
        yscale = float(Run_Room->height) / float(sprite->height);
    }
    // The origin is set to 0 for this call so that the tiling starts from the sprite's top left
    // corner. The sprite is shared with whatever else draws it, so its own origin has to be put
    // back.
    const int32_t originX = sprite->originX, originY = sprite->originY;
    sprite->originX = sprite->originY = 0;
    sprite->DrawTiled(TruncFrame(d->imageIndex), layer.x, layer.y, xscale, yscale, d->htiled, d->vtiled,
                      float(view.left), float(view.top), float(view.right - view.left),
                      float(view.bottom - view.top), d->blend, d->alpha);
    sprite->originX = originX, sprite->originY = originY;
}

void DrawInstanceElement(const CLayerElement& element) {
    CInstance* instance = element.instance;
    if (!instance || instance->marked || instance->deactivated || !instance->visible || !instance->object)
        return;
    Room_DrawInstance(instance);
}

void DrawSpriteElement(const CLayer& layer, const CLayerElement& element) {
    if (CSprite* sprite = Sprite_Data(element.sprite))
        SpriteDraw(sprite, TruncFrame(element.imageIndex), element.x + layer.x, element.y + layer.y,
                   element.xscale, element.yscale, element.angle, element.blend, element.alpha);
}

void DrawTileElement(const ViewBounds& view, const CLayer& layer, const CLayerElement& element) {
    CSprite* sprite = Sprite_Data(element.sprite);
    if (!element.visible || !sprite) return;
    const float x2 = element.x + float(element.width) * element.xscale;
    const float y2 = element.y + float(element.height) * element.yscale;
    // A negative scale puts the far edge before the near one, as x 100, width 32 and scale -2 give
    // 36, so the edges are put in order before they are compared.
    const float minX = std::min(element.x, x2), maxX = std::max(element.x, x2);
    const float minY = std::min(element.y, y2), maxY = std::max(element.y, y2);
    if (minX > float(view.right) || minY > float(view.bottom) || maxX < float(view.left) ||
        maxY < float(view.top))
        return;
    sprite->DrawPart(0, float(element.left), float(element.top), float(element.width), float(element.height),
                     element.x + layer.x, element.y + layer.y, element.xscale, element.yscale, element.blend,
                     element.alpha);
}

} // namespace

void Layer_DrawElement(const ViewBounds& view, const CLayer& layer, const CLayerElement& element) {
    switch (element.kind) {
    case LAYER_ELEMENT_BACKGROUND:
        DrawBackgroundElement(view, layer, element);
        break;
    case LAYER_ELEMENT_INSTANCE:
        DrawInstanceElement(element);
        break;
    case LAYER_ELEMENT_SPRITE:
        DrawSpriteElement(layer, element);
        break;
    case LAYER_ELEMENT_TILEMAP:
        // With a layer given, position and depth come from the element, the layer and the current
        // draw depth; the three zeros go unused.
        Tilemap_Draw(view, &layer, element, 0, 0, 0);
        break;
    case LAYER_ELEMENT_PARTICLE_SYSTEM:
        ParticleSystem_DrawElement(element.particleSystem);
        break;
    case LAYER_ELEMENT_TILE:
        DrawTileElement(view, layer, element);
        break;
    default: // no element of the reserved kind is ever made
        break;
    }
}

// Deactivated instances' elements form the tail of the list: the walk ends at the first of them.
void DrawElements(const ViewBounds& view, const CLayer& layer) {
    for (const CLayerElement* element = layer.first; element; element = element->next) {
        if (element->kind == LAYER_ELEMENT_INSTANCE && element->instance && element->instance->deactivated)
            return;
        Layer_DrawElement(view, layer, *element);
    }
}

void Layer_SetShader(int32_t index) {
    if (index != -1) ShaderSet(index);
}

void Layer_ResetShader(int32_t index) {
    if (index != -1) ShaderReset();
}

void Layer_RunScript(int32_t layerId, int32_t script, int32_t type, int32_t subtype) {
    if (script == -1 || !g_LayerScriptInstance) return;
    // The script can read the layer's id and the event from these globals. It may run in the midst
    // of another event, so the values it replaces are put back.
    const int32_t object = Event_Object, eventType = Event_Type, number = Event_Number;
    Event_Object = layerId, Event_Type = type, Event_Number = subtype;
    ScriptValue result;
    // Given a defined value first, so that freeing it is valid even when the script returns
    // nothing.
    ValueSetUndefined(&result);
    Script_Perform(script, g_LayerScriptInstance, g_LayerScriptInstance, 0, &result, nullptr);
    ValueFree(&result);
    Event_Object = object, Event_Type = eventType, Event_Number = number;
}

void Tilemap_Draw(const ViewBounds& view, const CLayer* layer, const CLayerElement& element, float x, float y,
                  float depth) {
    CBackground* tileSet = Background_Data(element.tileSet);
    if (!TileSetDrawable(tileSet) || !element.cells) return;
    const float originX = layer ? element.x + layer->x : x, originY = layer ? element.y + layer->y : y;
    const float z = layer ? g_DrawDepth : depth;
    DrawCells(view, *tileSet, element.cells, element.width, element.height,
              element.mask & g_TilemapGlobalMask, TruncFrame(element.frame), originX, originY, z);
}

void Tile_DrawOne(const ViewBounds& view, int32_t tileSetIndex, uint32_t cell, int32_t frame, float x,
                  float y, float depth) {
    CBackground* tileSet = Background_Data(tileSetIndex);
    if (!TileSetDrawable(tileSet)) return;
    const TileSetTexture info = TileSetTextureOf(*tileSet);
    const uint32_t masked = info.untrimmed ? cell : cell & g_TilemapGlobalMask;
    // One tile is drawn wherever it lies: the bounds given to the cell walk are the tile's own.
    const ViewBounds whole{int32_t(std::floor(x)), int32_t(std::floor(y)), int32_t(std::ceil(x)) + 1,
                           int32_t(std::ceil(y)) + 1};
    (void)view;
    // The single cell is passed as a map of one by one. At x 10.5 with tiles of 32 the bounds run
    // from 10 to 12, so VisibleCells finds columns from 0 up to (12 - 10 + 32) / 32 = 1, which is
    // the one cell.
    DrawCells(whole, *tileSet, &masked, 1, 1, 0xFFFFFFFFu, frame % tileSet->framesPerTile, x, y, depth);
}

void Room_DrawLayers(const ViewBounds& view) {
    CRoom* room = Run_Room;
    if (!room) return;
    for (CLayer* layer = room->layers.last; layer; layer = layer->prev) {
        if (!layer->visible) continue;
        // Set before the layer's scripts and elements, as tilemaps take their z from the current
        // draw depth; a forced depth overrides the layer's own.
        Graphics_SetDrawDepth(float(g_LayerForceDrawDepth ? g_LayerForcedDepth : layer->depth));
        Layer_SetShader(layer->shader);
        Layer_RunScript(layer->id, layer->beginScript, EVENT_DRAW, 0);
        DrawElements(view, *layer);
        Layer_RunScript(layer->id, layer->endScript, EVENT_DRAW, 0);
        Layer_ResetShader(layer->shader);
    }
    GraphicsFlush();
}

// Runs one draw event on the layers from the deepest up, with shader and scripts around the
// instances as in Room_DrawLayers, but draws no other elements and sets no draw depth.
bool Room_PerformLayerDrawEvent(int32_t type, int32_t subtype, bool clearFirst) {
    CRoom* room = Run_Room;
    bool cleared = false;
    for (CLayer* layer = room ? room->layers.last : nullptr; layer; layer = layer->prev) {
        if (!layer->visible) continue;
        Layer_SetShader(layer->shader);
        Layer_RunScript(layer->id, layer->beginScript, type, subtype);
        for (CLayerElement* element = layer->first; element; element = element->next) {
            CInstance* instance = element->kind == LAYER_ELEMENT_INSTANCE ? element->instance : nullptr;
            if (!instance) continue;
            // Leaves just the element loop: the rest of the list is deactivated as well, yet the
            // end script and the shader reset still have to run.
            if (instance->deactivated) break;
            if (!instance->visible || instance->marked || !instance->object ||
                !instance->object->HasEvent(type, subtype))
                continue;
            // The first event of the whole walk brings the clear, not the first of each layer. If
            // no instance gets the event, false tells the caller that the window has not been
            // cleared.
            if (clearFirst && !cleared) {
                Draw_Clear(Window_GetColour());
                cleared = true;
            }
            PerformEventForInstance(instance, instance, type, subtype);
        }
        Layer_RunScript(layer->id, layer->endScript, type, subtype);
        Layer_ResetShader(layer->shader);
    }
    return cleared;
}
