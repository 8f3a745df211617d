/*
 * Gathers 3D vertices in one shared buffer and hands them over as a primitive, either to the draw
 * batch or to the model being recorded. Primitive_Begin picks the kind and resolves the texture,
 * the vertex calls funnel into AddVertex, and Primitive_End passes on what is left. A vertex that
 * finds the buffer full first sends it off and carries over what the shape needs to continue. The
 * solid shapes take the same path through the same buffer, so drawing one discards a primitive
 * still being gathered. They turn texture repeat on for their own batch and put the earlier
 * setting back.
 */
#include "Graphics_API/Graphics_Primitive3D.h"

#include "Graphics/Graphics_Colour.h"
#include "Graphics/Graphics_Draw.h"
#include "Graphics/Graphics_Texture.h"
#include "Graphics/Graphics_TextureHandle.h"
#include "Graphics_API/GraphicsRecorder.h"
#include "Graphics_API/Graphics_Batch.h"
#include "Graphics_API/Graphics_FunctionsM.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// The primitive being gathered. g_Primitive is the one instance, so the begin, vertex and end
// calls of two primitives must not interleave.
struct Primitive3D {
    Vertex3D vertices[PRIMITIVE3D_BUFFER_SIZE];
    uint32_t count = 0;
    int32_t kind = 0;
    // 0 while the kind is unknown; AddVertex then drops its vertices.
    uint32_t capacity = 0;
    int32_t texture = -1;
    // When true, entry and the page size below are filled in and AddVertex maps u and v from the
    // entry to its page.
    bool onEntry = false;
    TexturePageEntry entry{};
    float pageWidth = 1.0f, pageHeight = 1.0f;
};
Primitive3D g_Primitive;

// A full buffer must not cut a shape in two: 1000 vertices make 500 whole lines, but a triangle
// list stops at 999, which is 333 triangles. The 0 for an unknown kind keeps anything from being
// gathered.
uint32_t CapacityOf(int32_t kind) {
    if (kind < 1 || kind > 6) return 0;
    // A triangle list breaks between whole triangles.
    return kind == 4 ? PRIMITIVE3D_BUFFER_SIZE - 1 : PRIMITIVE3D_BUFFER_SIZE;
}

void Draw(const Primitive3D& p) {
    // The batch gets the count that Prim_WholeVertexCount returns for the kind, not the raw one; 0
    // leaves the batch untouched.
    const auto count = static_cast<uint32_t>(Prim_WholeVertexCount(p.kind, int32_t(p.count)));
    if (count == 0) return;
    CNativeTexture* texture = p.texture >= 0 ? Texture_GetTexture(p.texture) : nullptr;
    // The room is asked for by VERTEX_SIZE_NORMAL but filled by sizeof(Vertex3D), so a change to
    // the vertex layout must keep the two equal. If no room is given, the vertices are dropped.
    void* room = Graphics_AllocVerts(uint32_t(p.kind), texture, VERTEX_SIZE_NORMAL, count);
    if (room) memcpy(room, p.vertices, count * sizeof(Vertex3D));
}

// Primitive_End comes here for whatever kind was begun, so the range is checked again. A recorder
// is given no texture, but u and v already went through the page mapping in AddVertex.
void DrawOrRecord(const Primitive3D& p) {
    if (p.kind < 1 || p.kind > 6) return;
    if (g_CurrentRecorder)
        GraphicsRecorder_AddPrimitive(g_CurrentRecorder, uint32_t(p.kind), p.count, p.vertices);
    else
        Draw(p);
}

// A full buffer is drawn and refilled with what the shape needs to go on without a seam.
void Continue(Primitive3D& p) {
    // This has to come before the refill, which overwrites the start of the same buffer. AddVertex
    // calls in with a full buffer, so n - 1 and n - 2 below are valid positions.
    DrawOrRecord(p);
    const uint32_t n = p.count;
    switch (p.kind) {
    case 3: // line strip
        // The last point starts the next piece, so the segment across the break is still drawn.
        p.vertices[0] = p.vertices[n - 1];
        p.count = 1;
        break;
    case 5: // triangle strip: an odd break repeats a vertex so that the winding stays
        // Triangle k of a strip uses vertices k to k + 2, and its winding alternates with k. After
        // 1000 vertices the next one is triangle 998, even like triangle 0 of the refilled buffer,
        // so the last two vertices are enough.
        if (n % 2 == 0) {
            p.vertices[0] = p.vertices[n - 2];
            p.vertices[1] = p.vertices[n - 1];
            p.count = 2;
        } else {
            const Vertex3D before = p.vertices[n - 2], last = p.vertices[n - 1];
            p.vertices[0] = before;
            p.vertices[1] = before;
            p.vertices[2] = last;
            p.count = 3;
        }
        break;
    case 6: // triangle fan
        // Vertex 0 is the fan's centre and stays in place; the last rim vertex becomes the first
        // of the next piece.
        p.vertices[1] = p.vertices[n - 1];
        p.count = 2;
        break;
    default:
        // Points, lines and separate triangles share no vertices, so nothing is carried over.
        p.count = 0;
        break;
    }
}

void AddVertex(float x, float y, float z, float nx, float ny, float nz, uint32_t argb, float u, float v) {
    Primitive3D& p = g_Primitive;
    if (p.capacity == 0) return; // no primitive of a known kind was begun
    // The buffer is emptied when the next vertex arrives, not when it fills up. A primitive of
    // exactly 1000 points is therefore drawn once, by Primitive_End.
    if (p.count >= p.capacity) Continue(p);
    if (p.onEntry) {
        // From 0 to 1 across the entry to 0 to 1 across its page. With x 64, cropWidth 32,
        // pageWidth 256 and u 0.5, this gives (64 + 16) / 256 = 0.3125.
        u = (float(p.entry.x) + float(p.entry.cropWidth) * u) / p.pageWidth;
        v = (float(p.entry.y) + float(p.entry.cropHeight) * v) / p.pageHeight;
    }
    p.vertices[p.count++] = Vertex3D{x, y, z, nx, ny, nz, argb, u, v};
}

// The draw colour, marked (bit 0 clear) as one a recorded model follows when the draw colour changes.
uint32_t DrawColour() {
    // Bit 0 is the lowest bit of blue, so the mark shifts the colour by at most one step in 255.
    return Draw_GetColourARGB() & ~1u;
}

// A colour of the vertex's own, marked (bit 0 set) so that a recorded model keeps it.
uint32_t OwnColour(int32_t colour, float alpha) {
    return Colour_WithAlpha(colour, uint32_t(Alpha_ToByte(alpha))) | 1u;
}

} // namespace

// Starts afresh whatever came before: vertices not yet ended are lost. The texture fields are
// reset first, so each early return below leaves a consistent untextured state.
void Primitive_Begin(int32_t kind, int64_t texture) {
    Primitive3D& p = g_Primitive;
    p.count = 0;
    p.kind = kind;
    p.capacity = CapacityOf(kind);
    p.texture = -1;
    p.onEntry = false;
    if (texture == -1) return;
    // The range is checked before the cast, since a 64-bit handle cut down to 32 bits could pass
    // for a texture id.
    if (texture >= 0 && texture <= INT32_MAX && Texture_Exists(int32_t(texture))) {
        p.texture = int32_t(texture);
        return;
    }
    // Anything else that names no live texture-page entry draws untextured.
    if (!TextureHandle_Entry(texture, p.entry)) return;
    // Set only once the lookup has filled entry, so AddVertex never maps through an entry left by
    // an earlier primitive.
    p.onEntry = true;
    p.texture = p.entry.texture;
    const TextureSlot* slot = Texture_GetSlot(p.entry.texture);
    // The slot stores the inverse of the size: 0.00390625 gives a page 256 wide. A missing slot or
    // a zero inverse falls back to 1, which avoids dividing by zero.
    p.pageWidth = slot && slot->inverseWidth != 0.0f ? 1.0f / slot->inverseWidth : 1.0f;
    p.pageHeight = slot && slot->inverseHeight != 0.0f ? 1.0f / slot->inverseHeight : 1.0f;
}

// Emptying the count keeps a second call from drawing the same vertices again.
void Primitive_End() {
    DrawOrRecord(g_Primitive);
    g_Primitive.count = 0;
}

// The draw colour is read as each vertex is added, so changing it in mid-primitive affects the
// vertices that follow.
void Primitive_Vertex(float x, float y, float z) {
    AddVertex(x, y, z, 0, 0, 0, DrawColour(), 0, 0);
}
void Primitive_VertexColour(float x, float y, float z, int32_t colour, float alpha) {
    AddVertex(x, y, z, 0, 0, 0, OwnColour(colour, alpha), 0, 0);
}
void Primitive_VertexTexture(float x, float y, float z, float u, float v) {
    AddVertex(x, y, z, 0, 0, 0, DrawColour(), u, v);
}
void Primitive_VertexTextureColour(float x, float y, float z, float u, float v, int32_t colour, float alpha) {
    AddVertex(x, y, z, 0, 0, 0, OwnColour(colour, alpha), u, v);
}
void Primitive_VertexNormal(float x, float y, float z, float nx, float ny, float nz) {
    AddVertex(x, y, z, nx, ny, nz, DrawColour(), 0, 0);
}
void Primitive_VertexNormalColour(float x, float y, float z, float nx, float ny, float nz, int32_t colour,
                                  float alpha) {
    AddVertex(x, y, z, nx, ny, nz, OwnColour(colour, alpha), 0, 0);
}
void Primitive_VertexNormalTexture(float x, float y, float z, float nx, float ny, float nz, float u,
                                   float v) {
    AddVertex(x, y, z, nx, ny, nz, DrawColour(), u, v);
}
void Primitive_VertexNormalTextureColour(float x, float y, float z, float nx, float ny, float nz, float u,
                                         float v, int32_t colour, float alpha) {
    AddVertex(x, y, z, nx, ny, nz, OwnColour(colour, alpha), u, v);
}

// ---- shapes ----

namespace {

constexpr double kTwoPi = 6.283185307179586;
constexpr double kPi = 3.141592653589793;

// Every shape is drawn on its own with texture repeat on; the setting before it comes back after.
class ShapeFrame {
  public:
    // The flush comes before the change, so that geometry already batched is drawn with the
    // setting it was made under.
    ShapeFrame() : repeat(GPU_GetTexRepeat()) {
        GraphicsFlush();
        GPU_SetTexRepeatAll(true);
    }
    // The shape's own vertices must leave the batch while repeat is still on. This runs at the end
    // of the caller's scope, after its last Primitive_End.
    ~ShapeFrame() {
        GraphicsFlush();
        GPU_SetTexRepeatAll(repeat != 0);
    }
    // A copy would flush and restore a second time.
    ShapeFrame(const ShapeFrame&) = delete;
    ShapeFrame& operator=(const ShapeFrame&) = delete;

  private:
    int repeat;
};

struct Ring {
    int32_t steps;
    // One more than the 128 steps, because the point at a full turn is stored too: it closes the
    // ring and can carry its own u.
    float c[129], s[129];
    explicit Ring(int32_t wanted) : steps(std::clamp(wanted, 3, 128)) {
        for (int32_t i = 0; i <= steps; ++i) {
            c[i] = float(std::cos(kTwoPi * i / steps));
            s[i] = float(std::sin(kTwoPi * i / steps));
        }
    }
};

// Centre and half extents of the box: x from 2 to 10 gives mx 6 and rx 4. The half extents are
// signed, so swapped corners give negative ones.
struct Box {
    float mx, my, mz, rx, ry, rz;
    Box(float x1, float y1, float z1, float x2, float y2, float z2)
        : mx((x1 + x2) / 2), my((y1 + y2) / 2), mz((z1 + z2) / 2), rx((x2 - x1) / 2), ry((y2 - y1) / 2),
          rz((z2 - z1) / 2) {}
};

// One face of a block: two triangles over its corners A, B, C, D.
void BlockFace(const float corner[4][3], float nx, float ny, float nz, float h, float v) {
    // In corner order A, B, C, D: A is the texture's origin, v grows from A to B and u from B to
    // C.
    const float uv[4][2] = {{0, 0}, {0, v}, {h, v}, {h, 0}};
    // The triangles are A B C and C D A, which share the diagonal and turn the same way.
    for (int index : {0, 1, 2, 2, 3, 0})
        Primitive_VertexNormalTexture(corner[index][0], corner[index][1], corner[index][2], nx, ny, nz,
                                      uv[index][0], uv[index][1]);
}

// The fan that closes a round shape at height z: the centre, then the ring in the given direction.
void Cap(const Box& box, const Ring& ring, float z, float nz, float v, int64_t texture, bool upward) {
    // The centre and the rim share the coordinate (0, v), so the whole cap shows a single point of
    // the texture. At most 130 vertices are used, well within one buffer.
    Primitive_Begin(6, texture);
    Primitive_VertexNormalTexture(box.mx, box.my, z, 0, 0, nz, 0, v);
    for (int32_t k = 0; k <= ring.steps; ++k) {
        // Walking the ring backwards reverses the winding, so the lower cap faces down. With 4
        // steps the order is 4, 3, 2, 1, 0.
        const int32_t i = upward ? k : ring.steps - k;
        Primitive_VertexNormalTexture(box.mx + ring.c[i] * box.rx, box.my + ring.s[i] * box.ry, z, 0, 0, nz,
                                      0, v);
    }
    Primitive_End();
}

} // namespace

void Draw3D_Block(float x1, float y1, float z1, float x2, float y2, float z2, int64_t texture, float hrepeat,
                  float vrepeat) {
    ShapeFrame frame;
    Primitive_Begin(4, texture);
    // The corners are ordered so that the cross product of AB and BC points out of the box when x1
    // < x2, y1 < y2 and z1 < z2. Reordering a row flips its face.
    const float faces[6][4][3] = {
        {{x1, y1, z1}, {x1, y2, z1}, {x2, y2, z1}, {x2, y1, z1}},
        {{x1, y1, z2}, {x2, y1, z2}, {x2, y2, z2}, {x1, y2, z2}},
        {{x1, y2, z1}, {x1, y2, z2}, {x2, y2, z2}, {x2, y2, z1}},
        {{x2, y2, z1}, {x2, y2, z2}, {x2, y1, z2}, {x2, y1, z1}},
        {{x2, y1, z1}, {x2, y1, z2}, {x1, y1, z2}, {x1, y1, z1}},
        {{x1, y1, z1}, {x1, y1, z2}, {x1, y2, z2}, {x1, y2, z1}},
    };
    // In the order of the faces above; the two tables are read with the same index.
    const float normals[6][3] = {{0, 0, -1}, {0, 0, 1}, {0, 1, 0}, {1, 0, 0}, {0, -1, 0}, {-1, 0, 0}};
    for (int face = 0; face < 6; ++face)
        BlockFace(faces[face], normals[face][0], normals[face][1], normals[face][2], hrepeat, vrepeat);
    Primitive_End();
}

void Draw3D_Cylinder(float x1, float y1, float z1, float x2, float y2, float z2, int64_t texture,
                     float hrepeat, float vrepeat, bool closed, int32_t steps) {
    ShapeFrame frame;
    const Box box(x1, y1, z1, x2, y2, z2);
    const Ring ring(steps);
    if (closed) Cap(box, ring, z2, 1, vrepeat, texture, true);
    Primitive_Begin(5, texture);
    for (int32_t i = 0; i <= ring.steps; ++i) {
        const float x = box.mx + ring.c[i] * box.rx, y = box.my + ring.s[i] * box.ry;
        // With hrepeat 2 and 8 steps, u is 1 at step 4 and 2 at step 8, where the seam closes.
        const float u = float(i) * hrepeat / float(ring.steps);
        Primitive_VertexNormalTexture(x, y, z2, ring.c[i], ring.s[i], 0, u, vrepeat);
        Primitive_VertexNormalTexture(x, y, z1, ring.c[i], ring.s[i], 0, u, 0);
    }
    Primitive_End();
    if (closed) Cap(box, ring, z1, -1, 0, texture, false);
}

void Draw3D_Cone(float x1, float y1, float z1, float x2, float y2, float z2, int64_t texture, float hrepeat,
                 float vrepeat, bool closed, int32_t steps) {
    ShapeFrame frame;
    const Box box(x1, y1, z1, x2, y2, z2);
    const Ring ring(steps);
    Primitive_Begin(5, texture);
    for (int32_t i = 0; i <= ring.steps; ++i) {
        const float u = float(i) * hrepeat / float(ring.steps);
        // The tip is repeated for every step so that it can carry that step's u. Of each two strip
        // triangles, the one holding the tip twice has no area.
        Primitive_VertexNormalTexture(box.mx, box.my, z2, 0, 0, 1, u, vrepeat);
        Primitive_VertexNormalTexture(box.mx + ring.c[i] * box.rx, box.my + ring.s[i] * box.ry, z1, ring.c[i],
                                      ring.s[i], 0, u, 0);
    }
    Primitive_End();
    if (closed) Cap(box, ring, z1, -1, 0, texture, false);
}

void Draw3D_Ellipsoid(float x1, float y1, float z1, float x2, float y2, float z2, int64_t texture,
                      float hrepeat, float vrepeat, int32_t steps) {
    ShapeFrame frame;
    const Box box(x1, y1, z1, x2, y2, z2);
    const Ring ring(steps);
    // Half as many bands from pole to pole as steps around, rounded up: 8 steps give 4 bands, 9
    // give 5 and the minimum of 3 gives 2.
    const int32_t rings = (ring.steps + 1) / 2;
    for (int32_t j = 0; j < rings; ++j) {
        // The angles run down from the pole at z2. With 4 bands, band 1 spans 45 to 90 degrees,
        // and for vrepeat 1 its v goes from 0.25 to 0.5.
        const double a = j * kPi / rings, b = (j + 1) * kPi / rings;
        const float sa = float(std::sin(a)), ca = float(std::cos(a)), sb = float(std::sin(b)),
                    cb = float(std::cos(b));
        // Each band is a strip of its own, so no joining triangles are needed between bands.
        Primitive_Begin(5, texture);
        for (int32_t i = 0; i <= ring.steps; ++i) {
            const float u = float(i) * hrepeat / float(ring.steps);
            const float c = ring.c[i], s = ring.s[i];
            Primitive_VertexNormalTexture(box.mx + c * sa * box.rx, box.my + s * sa * box.ry,
                                          box.mz + ca * box.rz, c * sa, s * sa, ca, u,
                                          float(j) * vrepeat / float(rings));
            Primitive_VertexNormalTexture(box.mx + c * sb * box.rx, box.my + s * sb * box.ry,
                                          box.mz + cb * box.rz, c * sb, s * sb, cb, u,
                                          float(j + 1) * vrepeat / float(rings));
        }
        Primitive_End();
    }
}

void Draw3D_Wall(float x1, float y1, float z1, float x2, float y2, float z2, int64_t texture, float hrepeat,
                 float vrepeat) {
    // Measured in x and y only, as the wall stands upright. A length of 0 has no normal and
    // returns before the frame can flush anything.
    const float length = std::sqrt((x2 - x1) * (x2 - x1) + (y2 - y1) * (y2 - y1));
    if (length == 0.0f) return;
    ShapeFrame frame;
    // The wall's direction turned a quarter: from (0, 0) to (3, 4) the length is 5 and the normal
    // (0.8, -0.6).
    const float nx = (y2 - y1) / length, ny = -(x2 - x1) / length;
    Primitive_Begin(6, texture);
    Primitive_VertexNormalTexture(x1, y1, z1, nx, ny, 0, 0, 0);
    Primitive_VertexNormalTexture(x2, y2, z1, nx, ny, 0, hrepeat, 0);
    Primitive_VertexNormalTexture(x2, y2, z2, nx, ny, 0, hrepeat, vrepeat);
    Primitive_VertexNormalTexture(x1, y1, z2, nx, ny, 0, 0, vrepeat);
    Primitive_End();
}

void Draw3D_Floor(float x1, float y1, float z1, float x2, float y2, float z2, int64_t texture, float hrepeat,
                  float vrepeat) {
    // The y extent does not count here, since the floor is level along y; x and z alone set the
    // slope.
    const float length = std::sqrt((x2 - x1) * (x2 - x1) + (z2 - z1) * (z2 - z1));
    if (length == 0.0f) return;
    ShapeFrame frame;
    // Perpendicular to the slope: a run of 4 in x and a rise of 3 in z give (-0.6, 0, 0.8). A
    // level floor with x1 < x2 gives (0, 0, 1).
    const float nx = -(z2 - z1) / length, nz = (x2 - x1) / length;
    Primitive_Begin(6, texture);
    Primitive_VertexNormalTexture(x1, y1, z1, nx, 0, nz, 0, 0);
    Primitive_VertexNormalTexture(x1, y2, z1, nx, 0, nz, 0, vrepeat);
    Primitive_VertexNormalTexture(x2, y2, z2, nx, 0, nz, hrepeat, vrepeat);
    Primitive_VertexNormalTexture(x2, y1, z2, nx, 0, nz, hrepeat, 0);
    Primitive_End();
}
