#pragma once
// What a 3D model produces when it is run once for a texture: its vertices as triangle, line and point
// lists, kept in device vertex buffers and played back under a translated world transform.

#include <cstdint>
#include <vector>

class CNativeTexture;
struct VertexBufferRecord;

// Position, normal, ARGB colour and texture coordinates: the flexible format 0x152.
struct Vertex3D {
    float x, y, z;
    float nx, ny, nz;
    uint32_t colour;
    float u, v;
};
static_assert(sizeof(Vertex3D) == 36);
constexpr uint32_t VERTEX3D_FORMAT = 0x152;

enum RecorderListKind { RECORDER_TRIANGLES = 0, RECORDER_LINES = 1, RECORDER_POINTS = 2 };

struct RecorderList {
    std::vector<Vertex3D> vertices;
    VertexBufferRecord* buffer = nullptr; // made at the first play
};

struct GraphicsRecorder {
    GraphicsRecorder() = default;
    GraphicsRecorder(const GraphicsRecorder&) = delete;
    GraphicsRecorder& operator=(const GraphicsRecorder&) = delete;
    ~GraphicsRecorder();

    // The draw colour (bit 0 clear) the recording took, 0 when it produced nothing.
    uint32_t colourTag = 0;
    // The texture argument of the draw that made it: a texture id, a texture-page handle or -1.
    int64_t textureKey = -1;
    CNativeTexture* texture = nullptr; // the texture record when the key is a texture id
    RecorderList lists[3];
};

// While set, the end of an immediate 3D primitive adds its vertices here instead of drawing them.
extern GraphicsRecorder* g_CurrentRecorder;

void GraphicsRecorder_AddPrimitive(GraphicsRecorder* recorder, uint32_t type, uint32_t count,
                                   const Vertex3D* vertices);
void GraphicsRecorder_Play(GraphicsRecorder* recorder, float x, float y, float z);
// Vertices that took the draw colour (the tag) take the new one; those with their own colour (bit 0
// set) keep it.
void GraphicsRecorder_Recolour(GraphicsRecorder* recorder, uint32_t colour);
void GraphicsRecorder_ReleaseDeviceBuffers(GraphicsRecorder* recorder);
