#pragma once
// The one vertex batch everything is drawn through: a reservation joins the open batch when it has the
// same texture, primitive type and vertex size and no GPU state changed; otherwise the batch is drawn first.

#include <cstdint>

class CNativeTexture;

// Vertex sizes of the batch's own layouts; any other value is a flexible vertex format or, with bit 24
// set, a vertex-format id.
constexpr uint32_t VERTEX_SIZE_COLOUR = 16;   // x, y, z, ARGB
constexpr uint32_t VERTEX_SIZE_TEXTURED = 24; // x, y, z, ARGB, u, v
constexpr uint32_t VERTEX_SIZE_NORMAL = 36;   // x, y, z, nx, ny, nz, ARGB, u, v
constexpr uint32_t RING_BUFFER_START_SIZE = 0x48000;

struct VertexColour {
    float x, y, z;
    uint32_t colour;
};
struct VertexTextured {
    float x, y, z;
    uint32_t colour;
    float u, v;
};

// Room for count vertices; valid until the next call into the batch. Null when no buffer can be had.
void* Graphics_AllocVerts(uint32_t type, CNativeTexture* texture, uint32_t vertexSize, uint32_t count);
void Graphics_UnallocVerts(uint32_t count);
// Draws the open batch, then sends the dirty GPU states.
void GraphicsFlush();
constexpr uint32_t Graphics_MaxBatchVertices() {
    return 65536;
}
constexpr uint32_t Graphics_MaxBatchBytes() {
    return 0x240000;
}
// Unlocks the buffers and starts a new batch for the next frame.
void Graphics_EndFrameBuffers();
void Graphics_FreeBuffers();
// Forgets a texture that is about to go as the open batch's texture.
void Graphics_ForgetBatchTexture(const CNativeTexture* texture);

// Device buffers of scripts' frozen vertex buffers, drawn whole outside the batch.
struct VertexBufferRecord;
// Room for `count` vertices of the format (a flexible format or a vertex-format id); null when the
// device refuses it.
VertexBufferRecord* VertexBuffer_Create(uint32_t format, uint32_t count);
void VertexBuffer_Destroy(VertexBufferRecord* record);
// Writes the bytes from the start (cut to the buffer's size); false, reported, when the device refuses.
bool VertexBuffer_Update(VertexBufferRecord* record, const void* data, uint32_t size);
// Draws the batch, then `count` vertices of the record as primitives of that type.
void Graphics_DrawVertexBuffer(uint32_t type, uint32_t count, CNativeTexture* texture,
                               VertexBufferRecord* record);

// Which storage the batch uses: 0 one growing ring buffer, 1 pooled buffers, 2 system memory.
int Graphics_VertexBufferMethod();
// 0 one buffer, 1 a pool of buffers, 2 no buffers; any other value changes nothing.
void Graphics_SetVertexBufferMethod(int method);
// The ring buffer's size in bytes (0 before the first reservation).
uint32_t Graphics_RingBufferSize();
uint32_t Graphics_DrawCallCount();
// Stride of a vertex size or format.
uint32_t Graphics_VertexStride(uint32_t vertexSize);
uint32_t Graphics_PrimitiveCount(uint32_t type, uint32_t vertices);
