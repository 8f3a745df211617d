/*
 * Collects primitives into triangle, line and point lists and replays them from device buffers.
 * GraphicsRecorder_AddPrimitive unrolls strips and fans on the way in, so one draw call per list
 * is enough at play time. The first play uploads each list, and later plays reuse the buffer. The
 * vertices stay in memory as the master copy: a recolour edits them and drops the buffers, and the
 * next play uploads them again.
 */
#include "Graphics_API/GraphicsRecorder.h"

#include "Graphics/Graphics_Support.h"
#include "Graphics/Graphics_TextureHandle.h"
#include "Graphics_API/Graphics_Batch.h"
#include "Graphics_API/Graphics_FunctionsM.h"
#include "host/gpu/Gpu.h"

#include <cstring>

namespace gpu = host::gpu;

GraphicsRecorder* g_CurrentRecorder = nullptr;

GraphicsRecorder::~GraphicsRecorder() {
    GraphicsRecorder_ReleaseDeviceBuffers(this);
}

namespace {

// More vertices than one device buffer holds could never be drawn: a list stops growing there.
constexpr size_t kMostListVertices = 0x7FFFFFFF / sizeof(Vertex3D);

// The size a primitive has once unrolled into a plain list: a strip of 5 vertices holds 3
// triangles and so adds 9 vertices. The guards keep the unsigned subtraction from wrapping for
// counts too small to form a line or triangle.
size_t VerticesAdded(uint32_t type, uint32_t count) {
    const size_t n = count;
    switch (type) {
    case gpu::PT_LINESTRIP:
        return n >= 2 ? 2 * (n - 1) : 0;
    case gpu::PT_TRIANGLESTRIP:
    case gpu::PT_TRIANGLEFAN:
        return n >= 3 ? 3 * (n - 2) : 0;
    default:
        return n;
    }
}

// An unknown type falls to the points, as in GraphicsRecorder_AddPrimitive, so the size check
// there looks at the list that will really grow.
RecorderListKind ListOf(uint32_t type) {
    switch (type) {
    case gpu::PT_LINELIST:
    case gpu::PT_LINESTRIP:
        return RECORDER_LINES;
    case gpu::PT_TRIANGLELIST:
    case gpu::PT_TRIANGLESTRIP:
    case gpu::PT_TRIANGLEFAN:
        return RECORDER_TRIANGLES;
    default:
        return RECORDER_POINTS;
    }
}

} // namespace

void GraphicsRecorder_AddPrimitive(GraphicsRecorder* recorder, uint32_t type, uint32_t count,
                                   const Vertex3D* v) {
    if (!recorder || !v) return;
    // Tested before anything is inserted, so a primitive goes in whole or not at all.
    if (recorder->lists[ListOf(type)].vertices.size() + VerticesAdded(type, count) > kMostListVertices)
        return;
    std::vector<Vertex3D>& triangles = recorder->lists[RECORDER_TRIANGLES].vertices;
    std::vector<Vertex3D>& lines = recorder->lists[RECORDER_LINES].vertices;
    switch (type) {
    case gpu::PT_LINELIST:
        lines.insert(lines.end(), v, v + count);
        break;
    // The loops test i + 1 or i + 2 against count rather than subtracting from it, since count is
    // unsigned and may be 0.
    case gpu::PT_LINESTRIP:
        for (uint32_t i = 0; i + 1 < count; ++i)
            lines.insert(lines.end(), {v[i], v[i + 1]});
        break;
    case gpu::PT_TRIANGLELIST:
        triangles.insert(triangles.end(), v, v + count);
        break;
    case gpu::PT_TRIANGLESTRIP:
        // Every other triangle of a strip turns the other way; reversing it keeps one winding.
        for (uint32_t i = 0; i + 2 < count; ++i) {
            if (i % 2 == 0)
                triangles.insert(triangles.end(), {v[i], v[i + 1], v[i + 2]});
            else
                triangles.insert(triangles.end(), {v[i + 2], v[i + 1], v[i]});
        }
        break;
    case gpu::PT_TRIANGLEFAN:
        for (uint32_t i = 0; i + 2 < count; ++i)
            triangles.insert(triangles.end(), {v[0], v[i + 1], v[i + 2]});
        break;
    default: {
        std::vector<Vertex3D>& points = recorder->lists[RECORDER_POINTS].vertices;
        points.insert(points.end(), v, v + count);
        break;
    }
    }
}

namespace {

// Indexed by RecorderListKind, so the order must stay triangles, lines, points.
constexpr uint32_t kListTypes[3] = {gpu::PT_TRIANGLELIST, gpu::PT_LINELIST, gpu::PT_POINTLIST};

void PlayList(RecorderList& list, uint32_t type, CNativeTexture* texture) {
    if (list.vertices.empty()) return;
    const auto count = static_cast<uint32_t>(list.vertices.size());
    if (!list.buffer) {
        list.vertices.shrink_to_fit();
        list.buffer = VertexBuffer_Create(VERTEX3D_FORMAT, count);
        // The buffer pointer stays null after a failure here or in the upload below, so the next
        // play tries again.
        if (!list.buffer) return; // left undrawn
        if (!VertexBuffer_Update(list.buffer, list.vertices.data(), count * sizeof(Vertex3D))) {
            VertexBuffer_Destroy(list.buffer);
            list.buffer = nullptr;
            return;
        }
    }
    Graphics_DrawVertexBuffer(type, count, texture, list.buffer);
}

} // namespace

void GraphicsRecorder_Play(GraphicsRecorder* recorder, float x, float y, float z) {
    if (!recorder) return;
    // Vertices still waiting in the batch belong to the old world transform and must be drawn
    // before it changes.
    GraphicsFlush();
    float saved[16], translation[16], world[16];
    Graphics_GetMatrix(MATRIX_WORLD, saved);
    Matrix_BuildTranslation(translation, x, y, z);
    // The translation comes first in the product, so the model is moved in its own space and then
    // taken through the caller's transform.
    Matrix_Multiply(world, translation, saved);
    Graphics_SetMatrix(MATRIX_WORLD, world);
    Graphics_MarkViewBoundsDirty();
    const int repeat = GPU_GetTexRepeat();
    GPU_SetTexRepeatAll(true);
    // A texture-page handle is resolved again at each play: its page may have gone since.
    bool named = false;
    CNativeTexture* texture =
        recorder->textureKey == -1 ? nullptr : TextureHandle_Texture(recorder->textureKey, named);
    for (int list = 0; list < 3; ++list)
        PlayList(recorder->lists[list], kListTypes[list], texture);
    GPU_SetTexRepeatAll(repeat != 0);
    Graphics_SetMatrix(MATRIX_WORLD, saved);
    Graphics_MarkViewBoundsDirty();
}

void GraphicsRecorder_Recolour(GraphicsRecorder* recorder, uint32_t colour) {
    if (!recorder || (recorder->colourTag & 1)) return;
    // Clearing bit 0 keeps the new colour usable as a tag: 0xFFFFFFFF becomes 0xFFFFFFFE, which a
    // later recolour can still tell from vertices with their own colour.
    const uint32_t tag = recorder->colourTag, replacement = colour & ~1u;
    for (RecorderList& list : recorder->lists)
        for (Vertex3D& vertex : list.vertices)
            if (vertex.colour == tag) vertex.colour = replacement;
    // The device buffers still hold the old colours.
    GraphicsRecorder_ReleaseDeviceBuffers(recorder);
    recorder->colourTag = replacement;
}

void GraphicsRecorder_ReleaseDeviceBuffers(GraphicsRecorder* recorder) {
    if (!recorder) return;
    for (RecorderList& list : recorder->lists) {
        VertexBuffer_Destroy(list.buffer);
        list.buffer = nullptr;
    }
}
