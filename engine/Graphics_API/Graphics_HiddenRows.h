#pragma once
// Rows of a batch's pictures that later, wholly opaque rows of the same batch cover: drawn 1:1 under the
// normal blend mode, an opaque texel replaces the target exactly, so what lay below it never shows and
// need not be drawn.

#include "Graphics_API/Graphics_Batch.h"

#include <cstddef>
#include <cstdint>

// A quad of one band of a picture's rows in the batch, drawn 1:1 at whole-pixel positions.
struct BandQuadNote {
    uint32_t firstVertex; // its six vertices (two triangles) start here
    int32_t texelTop;     // the page row at its top edge
    float inverseHeight;  // one over the page's height
    bool opaque;          // every texel of it is wholly opaque
};

// Each noted quad keeps the rows from its first to its last that no later opaque quad covers across its
// whole width; a quad with no such row is left with no area. Notes past `vertexCount` are ignored.
void HiddenRows_Trim(VertexTextured* vertices, uint32_t vertexCount, const BandQuadNote* notes, size_t count);
