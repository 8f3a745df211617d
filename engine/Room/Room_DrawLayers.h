#pragma once
// Drawing rooms that have layers, and the tile drawing that tilemaps and draw_tile share.

#include <cstdint>
#include "Graphics/Graphics_Support.h"

struct CLayer;
struct CLayerElement;

// The room's layers from the deepest to the shallowest, between draw begin and draw end.
void Room_DrawLayers(const ViewBounds& view);
// One element of a layer, by its kind.
void Layer_DrawElement(const ViewBounds& view, const CLayer& layer, const CLayerElement& element);
void DrawElements(const ViewBounds& view, const CLayer& layer);
// A draw event over the instances of the visible layers, deepest layer first; with clearFirst the window
// is cleared once just before the first event. Whether it cleared.
bool Room_PerformLayerDrawEvent(int32_t type, int32_t subtype, bool clearFirst);
// With a layer the element's place plus the layer's offset at the current draw depth; without one
// (draw_tilemap) at (x, y) and the depth given.
void Tilemap_Draw(const ViewBounds& view, const CLayer* layer, const CLayerElement& element, float x, float y,
                  float depth);
void Tile_DrawOne(const ViewBounds& view, int32_t tileSet, uint32_t cell, int32_t frame, float x, float y,
                  float depth);
// shader_set and shader_reset for an index other than -1.
void Layer_SetShader(int32_t index);
void Layer_ResetShader(int32_t index);
// A layer's begin or end script with the layer-script instance, as an event of the layer.
void Layer_RunScript(int32_t layerId, int32_t script, int32_t type, int32_t subtype);
