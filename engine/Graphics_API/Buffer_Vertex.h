#pragma once
// Scripts' vertex buffers: vertices written element by element in a vertex format, submitted through
// the vertex batch, or frozen into a device buffer and drawn from there.

#include <cstdint>

struct CVertexFormat;
struct VertexBufferRecord;

struct CVertexBuffer {
    uint8_t* data = nullptr; // null once frozen
    uint32_t capacity = 0;   // bytes
    int32_t reserved = 0;
    int32_t writeOffset = 0;    // the start of the vertex being written (checked writers)
    int32_t elementCounter = 0; // elements written into the current vertex (fast writers)
    int32_t elementsPerVertex = 0;
    uint32_t writtenBits = 0; // elements written into the current vertex (checked writers)
    int32_t vertexCount = 0;
    uint8_t frozen = 0;
    int32_t buildingFormat = -1; // between vertex_begin and vertex_end
    int32_t format = -1;         // of the finished contents
    CVertexFormat* formatRecord = nullptr;
    VertexBufferRecord* deviceBuffer = nullptr;
    bool lossReported = false; // a frozen buffer whose device buffer went says so once
};

CVertexBuffer* VertexBuffer_Get(int32_t id);
// The new buffer's id, or -1 when no block of that size can be had.
int32_t VertexBuffer_Create(uint32_t capacity);
// Room for one more vertex of the building format; false when the block cannot grow.
bool VertexBuffer_Reserve(CVertexBuffer* buffer);
// Every frozen buffer loses its device buffer (the display is going).
void VertexBuffer_ReleaseDeviceBuffers();
// Deletes every buffer (the game ends).
void VertexBuffer_FreeAll();

void Function_VertexBuffer_Init();
// Swaps the element writers, vertex_submit and vertex_freeze between the checked and the fast bodies.
void Function_VertexFast_Init(bool checked);
