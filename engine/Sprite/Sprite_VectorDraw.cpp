// Drawing vector sprites: shapes are transformed into the vertex batch; clip objects mark the stencil
// buffer, and anti-aliased edges get a fringe of triangles fading to transparent.
#include "Function/Function_Graphics.h"
#include "Graphics/Graphics_Support.h"
#include "Graphics/Graphics_Texture.h"
#include "Graphics_API/Graphics_3D.h"
#include "Graphics_API/Graphics_Batch.h"
#include "Graphics_API/Graphics_DisplayM.h"
#include "Graphics_API/Graphics_FunctionsM.h"
#include "Graphics_API/Shader_Main.h"
#include "Base/Console.h"
#include "Base/ErrorReport.h"
#include "Sprite/Sprite_Class.h"
#include "Sprite/Sprite_Draw.h"
#include "Sprite/Sprite_Main.h"
#include "Sprite/Sprite_Vector.h"
#include "host/gpu/Gpu.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace gpu = host::gpu;

namespace {

// ---- render states ----

// What clip drawing changes, kept to be put back.
struct SavedStates {
    // Texture addressing of stage 0, which gradient and bitmap fills change through SetAddressing.
    uint32_t addressU, addressV;
    uint32_t stencilRef, stencilEnable, stencilFunc, stencilPass, colourWrite, zWrite;
};

// The initialisers are matched to the fields by position, so their order must stay that of
// SavedStates.
SavedStates SaveStates() {
    return SavedStates{
        GPUState.GetSamplerState(0, eGPUSS_AddressU),      GPUState.GetSamplerState(0, eGPUSS_AddressV),
        GPUState.GetRenderState(eGPURS_StencilRef),        GPUState.GetRenderState(eGPURS_StencilEnable),
        GPUState.GetRenderState(eGPURS_StencilFunc),       GPUState.GetRenderState(eGPURS_StencilPass),
        GPUState.GetRenderState(eGPURS_ColourWriteEnable), GPUState.GetRenderState(eGPURS_ZWriteEnable)};
}

void RestoreStates(const SavedStates& saved) {
    GPUState.SetSamplerState(0, eGPUSS_AddressU, saved.addressU);
    GPUState.SetSamplerState(0, eGPUSS_AddressV, saved.addressV);
    GPUState.SetRenderState(eGPURS_StencilRef, saved.stencilRef);
    GPUState.SetRenderState(eGPURS_StencilEnable, saved.stencilEnable);
    GPUState.SetRenderState(eGPURS_StencilFunc, saved.stencilFunc);
    GPUState.SetRenderState(eGPURS_StencilPass, saved.stencilPass);
    GPUState.SetRenderState(eGPURS_ColourWriteEnable, saved.colourWrite);
    GPUState.SetRenderState(eGPURS_ZWriteEnable, saved.zWrite);
}

// Drawing a clip shape changes only the stencil: incremented to add it, decremented to take it away.
void ClipDrawingStates(uint32_t pass) {
    // StencilRef is left alone here: with CMP_ALWAYS the comparison passes whatever the reference
    // is, so each drawn pixel changes its count.
    GPUState.SetRenderState(eGPURS_StencilEnable, 1);
    GPUState.SetRenderState(eGPURS_StencilFunc, gpu::CMP_ALWAYS);
    GPUState.SetRenderState(eGPURS_StencilPass, pass);
    GPUState.SetRenderState(eGPURS_ColourWriteEnable, 0);
    GPUState.SetRenderState(eGPURS_ZWriteEnable, 0);
}

// Later drawing shows only where every active clip has marked the stencil.
void ClippedDrawingStates(const SavedStates& saved, size_t clipCount) {
    // Each active clip adds one to the pixels it covers, so with two clips only pixels holding 2
    // pass. This counts from 0, so the stencil has to be 0 under the sprite when the first clip is
    // marked.
    GPUState.SetRenderState(eGPURS_StencilRef, uint32_t(clipCount));
    GPUState.SetRenderState(eGPURS_StencilFunc, gpu::CMP_EQUAL);
    GPUState.SetRenderState(eGPURS_StencilPass, gpu::STENCILOP_KEEP);
    // Colour and depth writing go back to what the caller had, not simply to on, so a caller that
    // masks channels keeps its mask.
    GPUState.SetRenderState(eGPURS_ColourWriteEnable, saved.colourWrite);
    GPUState.SetRenderState(eGPURS_ZWriteEnable, saved.zWrite);
}

// Sets both axes of stage 0 and does not put them back; that is left to RestoreStates at the end
// of the frame or of the group.
void SetAddressing(bool clamp) {
    GPUState.SetSamplerState(0, eGPUSS_AddressU, clamp ? 1 : 0);
    GPUState.SetSamplerState(0, eGPUSS_AddressV, clamp ? 1 : 0);
}

// ---- matrices ----

struct Matrix {
    float m[16];
};

// With row vectors, a is applied to a point first and b second. The product is built in a fresh
// Matrix, so a caller may assign it over one of its own operands.
Matrix Multiplied(const float* a, const float* b) {
    Matrix out;
    Matrix_Multiply(out.m, a, b);
    return out;
}

// S(0.05 xscale, 0.05 yscale) x R(angle) x T(x, y), after `first`.
Matrix Placement(const Matrix& first, float x, float y, float xscale, float yscale, float angle) {
    // With `first` the identity, xscale 2 and no rotation, a point at 400 units lands 400 * 0.05 *
    // 2 = 40 pixels from x.
    float scale[16], rotation[16], translation[16];
    Matrix_BuildScaling(scale, VECTOR_UNIT_SCALE * xscale, VECTOR_UNIT_SCALE * yscale, 1);
    Matrix_BuildRotationZ(rotation, angle);
    Matrix_BuildTranslation(translation, x, y, 0);
    // Scaling comes before rotation so that xscale and yscale stretch along the sprite's own axes;
    // the other order would skew a rotated sprite.
    const Matrix scaled = Multiplied(first.m, scale);
    return Multiplied(Multiplied(scaled.m, rotation).m, translation);
}

Matrix Identity() {
    Matrix m;
    Matrix_Identity(m.m);
    return m;
}

// Row vector times matrix: the x result uses elements 0, 4 and 12, the y result 1, 5 and 13.
// MapThrough picks the same elements for texture coordinates.
VectorPoint Apply(const float* m, float x, float y) {
    return VectorPoint{x * m[0] + y * m[4] + m[12], x * m[1] + y * m[5] + m[13]};
}

// Pixels of the viewport that one unit along x and along y covers through the matrix and the current
// transforms; half the larger one.
float HalfUnitLength(const float* m) {
    // The current transforms are read at each call, so the result holds only until one of them or
    // the viewport changes.
    float world[16], view[16], projection[16];
    Graphics_GetMatrix(MATRIX_WORLD, world);
    Graphics_GetMatrix(MATRIX_VIEW, view);
    Graphics_GetMatrix(MATRIX_PROJECTION, projection);
    Matrix full = Multiplied(m, world);
    full = Multiplied(full.m, view);
    full = Multiplied(full.m, projection);
    int32_t vx, vy, vw, vh;
    Graphics_GetViewport(vx, vy, vw, vh);
    auto onScreen = [&](float x, float y, float& sx, float& sy) {
        const float* f = full.m;
        // Dividing by w turns clip coordinates into the -1..1 range, where the viewport is 2 wide;
        // hence the half of vw and vh below. The offset to the viewport's corner is left out
        // because only differences between points are used.
        const float w = x * f[3] + y * f[7] + f[15];
        sx = (x * f[0] + y * f[4] + f[12]) / w * float(vw) * 0.5f;
        sy = (x * f[1] + y * f[5] + f[13]) / w * float(vh) * 0.5f;
    };
    float ox, oy, xx, xy, yx, yy;
    onScreen(0, 0, ox, oy);
    onScreen(1, 0, xx, xy);
    onScreen(0, 1, yx, yy);
    const float alongX = std::hypot(xx - ox, xy - oy), alongY = std::hypot(yx - ox, yy - oy);
    const float half = std::max(alongX, alongY) * 0.5f;
    // A w of 0 makes the divisions infinite or NaN; 0 is returned for such a length, and
    // FringeScale takes it as no measurement.
    return std::isfinite(half) ? half : 0.0f;
}

// ---- colours: channels blue, green, red, alpha ----

struct Channels {
    int32_t c[4];
};

// Index i holds bits 8 * i upwards, the order in which VectorObject stores its multiply and add
// terms.
Channels ChannelsOf(uint32_t argb) {
    return Channels{
        {int32_t(argb & 0xFF), int32_t(argb >> 8 & 0xFF), int32_t(argb >> 16 & 0xFF), int32_t(argb >> 24)}};
}

// A channel of 255 leaves the other factor unchanged; 128 by 128 gives 16384 / 255 = 64, rounded
// down.
Channels MultipliedBy(Channels a, uint32_t argb) {
    const Channels b = ChannelsOf(argb);
    for (int i = 0; i < 4; ++i)
        a.c[i] = a.c[i] * b.c[i] / 255;
    return a;
}

uint32_t Transformed(const Channels& colour, const int32_t* multiply, const int32_t* add) {
    uint32_t out = 0;
    for (int i = 0; i < 4; ++i) {
        // A multiply of 256 is one: channel 200 with multiply 128 and add 30 gives (25600 >> 8) +
        // 30 = 130. The product is taken in 64 bits because the factors are full 32-bit values
        // from the artwork, and the clamp keeps a channel from spilling into its neighbour.
        const int64_t value = ((int64_t(colour.c[i]) * multiply[i]) >> 8) + add[i];
        out |= uint32_t(std::clamp<int64_t>(value, 0, 255)) << (8 * i);
    }
    return out;
}

// The colour transform of the object being drawn (the identity for shapes drawn by id).
struct ColourTransform {
    // Borrowed pointers to four values each, into a VectorObject or the constants below; they must
    // outlive the drawing that uses them.
    const int32_t* multiply;
    const int32_t* add;
    const int32_t* edgeAdd;
};
constexpr int32_t kNoMultiply[4] = {256, 256, 256, 256};
constexpr int32_t kNoAdd[4] = {0, 0, 0, 0};

// ---- vertices ----

// How the vertices of a fill or line are made: their texture and the affine map from a shape point to
// texture coordinates (u = a x + b y + c, v = d x + e y + f); untextured without a texture.
struct Paint {
    CNativeTexture* texture = nullptr;
    bool textured = false;
    // Zero factors with only c and f set give every vertex the same texture coordinate, which
    // SolidPaint uses.
    float uv[6] = {};
    uint32_t colour = 0, edgeColour = 0;
};

// Sized to the limit by the first vector shape drawn: most games draw none, and 1.5 MB of fresh memory
// would otherwise be written before the program's first line runs.
std::vector<VectorPoint> g_placed;
// The fringe points before and after the matrix, numbered like g_placed. All three buffers are
// overwritten by the next PlacePoints, so a part has to be emitted before another is placed.
std::vector<VectorPoint> g_fringeLocal;
std::vector<VectorPoint> g_fringePlaced;

// Fills one run of vertices in the batch. The caller must Put exactly as many as it asked for,
// since the space is taken in advance and Put does not check the end. The Paint is held by
// reference and must outlive the writer.
class VertexWriter {
  public:
    VertexWriter(const Paint& paint, uint32_t count) : paint_(paint) {
        // The size asked for has to agree with the vertex type Put writes, and both follow
        // paint.textured; change them together.
        const uint32_t size = paint.textured ? VERTEX_SIZE_TEXTURED : VERTEX_SIZE_COLOUR;
        at_ = static_cast<uint8_t*>(Graphics_AllocVerts(gpu::PT_TRIANGLELIST, paint.texture, size, count));
    }
    explicit operator bool() const { return at_ != nullptr; }
    void Put(const VectorPoint& placed, const VectorPoint& local, uint32_t colour) {
        if (paint_.textured) {
            // Texture coordinates come from the shape's own point, not the placed one, so the
            // texture moves, turns and scales with the shape.
            const float* m = paint_.uv;
            *reinterpret_cast<VertexTextured*>(at_) = VertexTextured{placed.x,
                                                                     placed.y,
                                                                     g_DrawDepth,
                                                                     colour,
                                                                     m[0] * local.x + m[1] * local.y + m[2],
                                                                     m[3] * local.x + m[4] * local.y + m[5]};
            at_ += sizeof(VertexTextured);
        } else {
            *reinterpret_cast<VertexColour*>(at_) = VertexColour{placed.x, placed.y, g_DrawDepth, colour};
            at_ += sizeof(VertexColour);
        }
    }

  private:
    const Paint& paint_;
    uint8_t* at_ = nullptr;
};

void EmitTriangles(const Paint& paint, const std::vector<VectorPoint>& local,
                   const std::vector<uint32_t>& indices) {
    // Rounded down to whole triangles so that none is split between two allocations: a limit of
    // 100 vertices gives chunks of 33 triangles, 99 vertices.
    const size_t perChunk = Graphics_MaxBatchVertices() / 3;
    // Left-over indices that do not make a whole triangle are dropped: 7 indices draw 2 triangles.
    const size_t triangles = indices.size() / 3;
    for (size_t first = 0; first < triangles; first += perChunk) {
        const size_t count = std::min(perChunk, triangles - first);
        VertexWriter out(paint, uint32_t(count * 3));
        if (!out) return;
        for (size_t i = first * 3; i < (first + count) * 3; ++i)
            out.Put(g_placed[indices[i]], local[indices[i]], paint.colour);
    }
}

// Two triangles an edge: the edge itself in the fill colour and its fringe points in the edge colour.
void EmitFringe(const Paint& paint, const std::vector<VectorPoint>& local,
                const std::vector<uint32_t>& edges) {
    // Six vertices an edge, so an edge's two triangles stay in the same chunk.
    const size_t perChunk = Graphics_MaxBatchVertices() / 6;
    const size_t pairs = edges.size() / 2;
    for (size_t first = 0; first < pairs; first += perChunk) {
        const size_t count = std::min(perChunk, pairs - first);
        VertexWriter out(paint, uint32_t(count * 6));
        if (!out) return;
        for (size_t e = first; e < first + count; ++e) {
            const uint32_t a = edges[2 * e], b = edges[2 * e + 1];
            // The quad a, b, b', a' (the primes being fringe points) is cut along a to b'. The
            // colour runs from the fill colour on the edge to the edge colour on the outer side.
            out.Put(g_placed[a], local[a], paint.colour);
            out.Put(g_placed[b], local[b], paint.colour);
            out.Put(g_fringePlaced[b], g_fringeLocal[b], paint.edgeColour);
            out.Put(g_placed[a], local[a], paint.colour);
            out.Put(g_fringePlaced[b], g_fringeLocal[b], paint.edgeColour);
            out.Put(g_fringePlaced[a], g_fringeLocal[a], paint.edgeColour);
        }
    }
}

// ---- shapes ----

struct ShapeDraw {
    const CSprite& sprite;
    // Points into the PlacedShape being drawn, which therefore has to outlive this.
    const float* matrix;
    Channels drawColour;
    Channels edgeColour;
    ColourTransform transform;
    bool antiAlias;
    // Factor on the stored offsets that sets the width of the fringe; 0 when there is no
    // anti-aliasing.
    float fringeScale;
};

const TexturePageEntry* SpriteEntry(const CSprite& sprite, int32_t index) {
    // An index of -1, the mark for no page entry, and one past the end both give null.
    return index >= 0 && size_t(index) < sprite.pageEntries.size() ? sprite.pageEntries[size_t(index)]
                                                                   : nullptr;
}

// A slot comes back only for an entry that exists and whose page has a texture, so callers may use
// the entry once the slot is not null. On null, gradients and bitmaps turn to their own texture.
const TextureSlot* EntrySlot(const TexturePageEntry* entry) {
    const TextureSlot* slot = entry ? Texture_GetSlot(entry->texture) : nullptr;
    return slot && slot->texture ? slot : nullptr;
}

// Textured on the texture, with the map from the 2D matrix (row-vector form) of shape points.
void MapThrough(Paint& paint, CNativeTexture* texture, const float* m) {
    paint.texture = texture;
    paint.textured = true;
    paint.uv[0] = m[0], paint.uv[1] = m[4], paint.uv[2] = m[12];
    paint.uv[3] = m[1], paint.uv[4] = m[5], paint.uv[5] = m[13];
}

// Solid fills and lines: untextured, except under a shader where they sample the first entry's page.
void SolidPaint(const ShapeDraw& d, Paint& paint) {
    // Entry 0 is used for the whole sprite, whatever entries its gradients and bitmaps have.
    const TextureSlot* slot = g_CurrentShader ? EntrySlot(SpriteEntry(d.sprite, 0)) : nullptr;
    if (!slot) {
        // textured stays false, so the vertices carry only position and colour.
        paint.texture = Texture_GetTexture(Display_WhiteTexture());
        return;
    }
    const TexturePageEntry* entry = SpriteEntry(d.sprite, 0);
    paint.texture = slot->texture;
    paint.textured = true;
    // Only the constant terms are set, so the whole shape samples one place, the entry's top left
    // corner.
    paint.uv[2] = float(entry->x) * slot->inverseWidth;
    paint.uv[5] = float(entry->y) * slot->inverseHeight;
}

void EnsureTexture(int32_t& texture, const std::vector<uint32_t>& pixels, int32_t width, int32_t height) {
    // Does nothing once a texture exists. If none can be made the handle stays negative and the
    // next draw tries again.
    if (texture >= 0 || pixels.empty() || width <= 0 || height <= 0) return;
    texture = Texture_CreateFromPixels(reinterpret_cast<const uint8_t*>(pixels.data()), width, height);
}

bool GradientPaint(const ShapeDraw& d, const VectorFillStyle& fill, Paint& paint) {
    // Beyond the ends of the gradient the last colour goes on instead of starting over.
    SetAddressing(true);
    float mapping[16];
    // Brings -16384..16384 to 0..1: 16384 / 32768 + 0.5 = 1 and -16384 gives 0. The fill's matrix
    // is applied first and takes shape points into that range.
    Matrix_BuildScaling(mapping, 1.0f / 32768.0f, 1.0f / 32768.0f, 1);
    mapping[12] = mapping[13] = 0.5f;
    Matrix t = Multiplied(fill.matrix.m, mapping);
    const TexturePageEntry* entry = SpriteEntry(d.sprite, fill.pageEntry);
    if (const TextureSlot* slot = EntrySlot(entry)) {
        // Into the entry's rectangle of its page.
        float place[16];
        // One texel less than the size, so that coordinate 1 still falls within the entry: one 256
        // wide at x 10 maps 0..1 to texels 10..265, and 265 is its last column.
        Matrix_BuildScaling(place, float(entry->width - 1) * slot->inverseWidth,
                            float(entry->height - 1) * slot->inverseHeight, 1);
        place[12] = float(entry->x) * slot->inverseWidth;
        place[13] = float(entry->y) * slot->inverseHeight;
        t = Multiplied(t.m, place);
        MapThrough(paint, slot->texture, t.m);
        return true;
    }
    // Made once and kept in the style, which is why the field is mutable: the artwork is const
    // while drawing.
    if (fill.texture < 0) {
        int32_t width = 0, height = 0;
        const std::vector<uint32_t> pixels = VectorGradient_Pixels(fill, width, height);
        EnsureTexture(fill.texture, pixels, width, height);
    }
    // No pixels came back, as for an unknown gradient kind, or no texture could be made: the fill
    // is skipped.
    if (fill.texture < 0) return false;
    MapThrough(paint, Texture_GetTexture(fill.texture), t.m);
    return true;
}

bool BitmapPaint(const ShapeDraw& d, const VectorFillStyle& fill, Paint& paint) {
    const VectorSpriteData* data = d.sprite.VectorData();
    // -1 marks a style whose bitmap was not found; the fill is skipped, though the part's line is
    // still drawn.
    if (fill.bitmapItem < 0 || size_t(fill.bitmapItem) >= data->items.size()) return false;
    const VectorItem& item = data->items[size_t(fill.bitmapItem)];
    SetAddressing(fill.bitmapMode == 1 || fill.bitmapMode == 3);
    float place[16];
    const TexturePageEntry* entry = SpriteEntry(d.sprite, item.pageEntry);
    if (const TextureSlot* slot = EntrySlot(entry)) {
        // The entry may hold the bitmap at another size than its frame. A 200 wide frame stored
        // 100 wide gives 0.5, so bitmap x 200 falls on texel 100 of the entry. A frame size of 0
        // counts as unscaled.
        const float rx = entry->frameWidth > 0 ? float(entry->width) / float(entry->frameWidth) : 1.0f;
        const float ry = entry->frameHeight > 0 ? float(entry->height) / float(entry->frameHeight) : 1.0f;
        Matrix_BuildScaling(place, rx * slot->inverseWidth, ry * slot->inverseHeight, 1);
        place[12] = float(entry->x) * slot->inverseWidth;
        place[13] = float(entry->y) * slot->inverseHeight;
        // The product is a temporary that lives to the end of this statement; that is enough
        // because MapThrough copies the six values it needs.
        MapThrough(paint, slot->texture, Multiplied(fill.matrix.m, place).m);
        return true;
    }
    EnsureTexture(item.texture, item.pixels, item.width, item.height);
    if (item.texture < 0) return false;
    // The fill's matrix yields bitmap pixels, and dividing by the size gives 0..1. EnsureTexture
    // makes no texture for a size of 0 or less.
    Matrix_BuildScaling(place, 1.0f / float(item.width), 1.0f / float(item.height), 1);
    MapThrough(paint, Texture_GetTexture(item.texture), Multiplied(fill.matrix.m, place).m);
    return true;
}

// Fill and edge colours of a solid colour (or none) under the draw colour and the object's transform.
void PaintColours(const ShapeDraw& d, const uint32_t* solid, Paint& paint) {
    Channels fill = d.drawColour, edge = d.edgeColour;
    // The solid's alpha is forced to 255 for the edge, so the edge's alpha comes from the draw's
    // edge colour alone. With a draw colour of 0x80FFFFFF, whose edge is 0x00FFFFFF, an opaque
    // solid gives fill alpha 128 and edge alpha 0, both with the solid's hue.
    if (solid) fill = MultipliedBy(fill, *solid), edge = MultipliedBy(edge, *solid | 0xFF000000u);
    paint.colour = Transformed(fill, d.transform.multiply, d.transform.add);
    paint.edgeColour = Transformed(edge, d.transform.multiply, d.transform.edgeAdd);
}

// Places the points (and their fringe points) through the matrix; false, reported, past the limit.
bool PlacePoints(const ShapeDraw& d, const std::vector<VectorPoint>& points,
                 const std::vector<VectorPoint>& offsets, bool fringe) {
    // The limit is also the size of the scratch buffers, so this check keeps the writes below
    // within them.
    if (points.size() > VECTOR_MAX_PART_POINTS) {
        DebugConsole->Output("SWF subshape has too many verts!!\n");
        return false;
    }
    if (fringe && offsets.size() > VECTOR_MAX_PART_POINTS) {
        DebugConsole->Output("SWF subshape has too many aa verts!!\n");
        return false;
    }
    // The three buffers are sized together, so testing one is enough.
    if (g_placed.empty()) {
        g_placed.resize(VECTOR_MAX_PART_POINTS);
        g_fringeLocal.resize(VECTOR_MAX_PART_POINTS);
        g_fringePlaced.resize(VECTOR_MAX_PART_POINTS);
    }
    for (size_t i = 0; i < points.size(); ++i)
        g_placed[i] = Apply(d.matrix, points[i].x, points[i].y);
    if (!fringe) return true;
    for (size_t i = 0; i < offsets.size() && i < points.size(); ++i) {
        // The offset is added in shape units before the matrix, so the same point can also give
        // the fringe its texture coordinate.
        g_fringeLocal[i] = {points[i].x + offsets[i].x * d.fringeScale,
                            points[i].y + offsets[i].y * d.fringeScale};
        g_fringePlaced[i] = Apply(d.matrix, g_fringeLocal[i].x, g_fringeLocal[i].y);
    }
    return true;
}

void DrawFill(const ShapeDraw& d, const VectorSubshape& subshape, const VectorPart& part) {
    if (part.fill < 0 || size_t(part.fill) >= subshape.fills.size() || part.triangles.empty()) return;
    const VectorFillStyle& fill = subshape.fills[size_t(part.fill)];
    // Checked before anything is placed: a style of unknown kind draws nothing.
    if (fill.kind != VECTOR_FILL_SOLID && fill.kind != VECTOR_FILL_GRADIENT &&
        fill.kind != VECTOR_FILL_BITMAP)
        return;
    const bool fringe = d.antiAlias && !part.aaEdges.empty();
    if (!PlacePoints(d, part.points, part.aaOffsets, fringe)) return;
    Paint paint;
    if (fill.kind == VECTOR_FILL_SOLID) {
        SolidPaint(d, paint);
        // Only solids pass a colour. Gradients and bitmaps take theirs from the texture, and the
        // vertex colour is then just the draw colour under the object's transform.
        PaintColours(d, &fill.colour, paint);
    } else {
        if (!(fill.kind == VECTOR_FILL_GRADIENT ? GradientPaint(d, fill, paint)
                                                : BitmapPaint(d, fill, paint)))
            return;
        PaintColours(d, nullptr, paint);
    }
    EmitTriangles(paint, part.points, part.triangles);
    if (fringe) EmitFringe(paint, part.points, part.aaEdges);
}

void DrawLine(const ShapeDraw& d, const VectorSubshape& subshape, const VectorPart& part) {
    if (part.line < 0 || size_t(part.line) >= subshape.lineColours.size() || part.lineTriangles.empty())
        return;
    const bool fringe = d.antiAlias && !part.lineAaEdges.empty();
    // Replaces the points DrawFill placed, which is fine because its triangles are already in the
    // batch.
    if (!PlacePoints(d, part.linePoints, part.lineAaOffsets, fringe)) return;
    Paint paint;
    SolidPaint(d, paint);
    PaintColours(d, &subshape.lineColours[size_t(part.line)], paint);
    EmitTriangles(paint, part.linePoints, part.lineTriangles);
    if (fringe) EmitFringe(paint, part.linePoints, part.lineAaEdges);
}

void DrawShapeItem(const ShapeDraw& d, const VectorItem& item) {
    for (const VectorSubshape& subshape : item.subshapes)
        for (const VectorPart& part : subshape.parts) {
            // Fill before line, part by part: a part's outline covers its own fill, and a later
            // part covers both.
            DrawFill(d, subshape, part);
            DrawLine(d, subshape, part);
        }
}

float FringeScale(const float* matrix) {
    const float half = HalfUnitLength(matrix);
    // With one unit covering 0.05 pixels, half is 0.025 and a level of 1 gives 40: an offset of
    // length 1 becomes 40 units, or 2 pixels. The fringe thus keeps its width on screen at any
    // zoom. A half of 0 would divide by zero, so the level is used as it is.
    return half > 0 ? VectorSpriteAALevel / half : VectorSpriteAALevel;
}

// Null, for an index out of range or an item that is a bitmap, means there is nothing to draw.
const VectorItem* ShapeOfObject(const VectorSpriteData& data, const VectorObject& object) {
    if (object.item < 0 || size_t(object.item) >= data.items.size()) return nullptr;
    const VectorItem& item = data.items[size_t(object.item)];
    return item.kind == VECTOR_ITEM_SHAPE ? &item : nullptr;
}

// A placed shape in the frame walk or drawn by id.
struct PlacedShape {
    // May be null only for a clip; DrawPlaced dereferences it.
    const VectorItem* item;
    Matrix matrix;
    ColourTransform transform;
    int32_t clipDepth;
};

void DrawPlaced(const CSprite& sprite, const PlacedShape& shape, const Channels& drawColour,
                const Channels& edgeColour, bool antiAlias) {
    const ShapeDraw d{sprite,
                      shape.matrix.m,
                      drawColour,
                      edgeColour,
                      shape.transform,
                      antiAlias,
                      antiAlias ? FringeScale(shape.matrix.m) : 0.0f};
    DrawShapeItem(d, *shape.item);
}

// Marks or unmarks a clip shape in the stencil; a clip without a shape to draw marks nothing.
void DrawClipGeometry(const CSprite& sprite, const PlacedShape& shape, uint32_t pass) {
    // Set even when there is no shape, so callers that go on drawing must follow with
    // ClippedDrawingStates, or their colour writes stay off.
    ClipDrawingStates(pass);
    if (!shape.item) return;
    // Drawn without a fringe, which would mark pixels outside the shape. Adding and removing must
    // produce the same triangles, or the counts would not return to where they were.
    DrawPlaced(sprite, shape, ChannelsOf(0xFFFFFFFF), ChannelsOf(0x00FFFFFF), false);
}

// Keeps the hue and drops the alpha, so a fringe fades out without drifting towards another
// colour.
Channels EdgeOf(uint32_t argb) {
    return ChannelsOf(argb & 0x00FFFFFFu);
}

// ---- shapes drawn by id: a group of clips kept between calls ----

struct PendingClip {
    int32_t sprite; // looked up again: the sprite may go while the group is open
    int32_t id;
    // Kept as computed when the clip was added, so that removing it covers the same pixels.
    Matrix matrix;
    int32_t clipDepth;
};
// In the order the clips were added. Its size is the stencil count that later shapes of the group
// must match.
std::vector<PendingClip> g_pendingClips;
// Filled by DrawShape with id -1; the calls that follow and the closing -2 rely on it.
SavedStates g_groupStates{};

void RedrawPendingClip(const PendingClip& clip) {
    const CSprite* sprite = Sprite_Data(clip.sprite);
    const VectorItem* item = sprite ? sprite->FindVectorItem(clip.id) : nullptr;
    if (!item || item->kind != VECTOR_ITEM_SHAPE) return;
    // The constants stand in for an object's transform, so the clip keeps no pointer into the
    // artwork between calls.
    DrawClipGeometry(*sprite, PlacedShape{item, clip.matrix, {kNoMultiply, kNoAdd, kNoAdd}, clip.clipDepth},
                     gpu::STENCILOP_DECR);
}

} // namespace

// Walks the frame's objects in stored order, keeping the clips that are active. For each object,
// ended clips are taken away first, then it either becomes a clip or is drawn under those
// remaining.
void CSprite::DrawVectorFrame(int32_t frame, float xorig, float yorig, float x, float y, float xscale,
                              float yscale, float angle, uint32_t colour, float alpha) {
    if (!vector || vector->items.empty() || !vector->frameSet || vector->frameSet->frames.empty()) return;
    const VectorFrameSet& set = *vector->frameSet;
    // Frames wrap both ways: of 10 frames, -1 leaves remainder -1 and becomes 9, and 12 becomes 2.
    int32_t wrapped = frame % int32_t(set.frames.size());
    if (wrapped < 0) wrapped += int32_t(set.frames.size());
    const VectorFrame& shown = set.frames[size_t(wrapped)];
    const SavedStates saved = SaveStates();
    Matrix origin;
    // The origin is in pixels and has to be in shape units here, since Placement scales it down
    // again: 10 pixels become -200 units, which land 10 * xscale to the left of x.
    Matrix_BuildTranslation(origin.m, -xorig / VECTOR_UNIT_SCALE, -yorig / VECTOR_UNIT_SCALE, 0);
    const Matrix frameMatrix = Placement(origin, x, y, xscale, yscale, angle);
    const uint32_t argb = ColourToARGB(colour, alpha);
    const Channels drawColour = ChannelsOf(argb), edgeColour = EdgeOf(argb);
    std::vector<PlacedShape> clips;
    clips.reserve(shown.objects.size());
    for (const VectorObject& object : shown.objects) {
        // Clips that end below this depth are taken out of the stencil.
        for (size_t i = 0; i < clips.size();) {
            // A clip reaches the objects at its own clip depth too: with clipDepth 5 it still
            // holds at depth 5 and ends at depth 6.
            if (clips[i].clipDepth >= object.depth) {
                ++i;
                continue;
            }
            DrawClipGeometry(*this, clips[i], gpu::STENCILOP_DECR);
            // i stays put because the next clip moves into this place.
            clips.erase(clips.begin() + ptrdiff_t(i));
            // Needed after each removal: the decrement left colour writing off, and the reference
            // has to drop to the new count.
            ClippedDrawingStates(saved, clips.size());
        }
        const VectorItem* item = object.visible ? ShapeOfObject(*vector, object) : nullptr;
        if (object.clipDepth > 0) {
            // A clip that is invisible or has no shape is still counted. Alone, it makes the
            // reference 1 while the stencil stays 0, so the objects under it do not show.
            clips.push_back(PlacedShape{item,
                                        Multiplied(object.matrix.m, frameMatrix.m),
                                        {object.multiply, object.add, object.edgeAdd},
                                        object.clipDepth});
            DrawClipGeometry(*this, clips.back(), gpu::STENCILOP_INCR);
            ClippedDrawingStates(saved, clips.size());
            continue;
        }
        // With no clip left the test is switched off for this object; a later clip switches it on
        // again through ClipDrawingStates.
        if (clips.empty()) GPUState.SetRenderState(eGPURS_StencilEnable, 0);
        if (!item) continue;
        const PlacedShape placed{item,
                                 Multiplied(object.matrix.m, frameMatrix.m),
                                 {object.multiply, object.add, object.edgeAdd},
                                 0};
        DrawPlaced(*this, placed, drawColour, edgeColour, VectorSpriteAntiAlias);
    }
    // Clips that last to the end are taken out as well, so their marks do not affect what is drawn
    // next. This changes the states again, so the restore has to come after it.
    for (const PlacedShape& clip : clips)
        DrawClipGeometry(*this, clip, gpu::STENCILOP_DECR);
    RestoreStates(saved);
}

// Draws one shape by id, or handles a group: id -1 opens it by saving the states, -2 takes away
// the remaining clips and restores them, and the shapes are drawn in between. Clips last across
// calls through g_pendingClips, ending by the same depth rule as in DrawVectorFrame.
void CSprite::DrawShape(int32_t id, int32_t depth, int32_t clipDepth, float x, float y, float xscale,
                        float yscale, float angle, uint32_t fillColour, uint32_t edgeColour, float alpha) {
    if (id == -1) {
        g_groupStates = SaveStates();
        return;
    }
    if (id == -2) {
        for (const PendingClip& clip : g_pendingClips)
            RedrawPendingClip(clip);
        g_pendingClips.clear();
        RestoreStates(g_groupStates);
        return;
    }
    for (size_t i = 0; i < g_pendingClips.size();) {
        if (g_pendingClips[i].clipDepth >= depth) {
            ++i;
            continue;
        }
        RedrawPendingClip(g_pendingClips[i]);
        g_pendingClips.erase(g_pendingClips.begin() + ptrdiff_t(i));
        ClippedDrawingStates(g_groupStates, g_pendingClips.size());
    }
    const VectorItem* item = FindVectorItem(id);
    if (!item || item->kind != VECTOR_ITEM_SHAPE) return;
    const PlacedShape placed{
        item, Placement(Identity(), x, y, xscale, yscale, angle), {kNoMultiply, kNoAdd, kNoAdd}, clipDepth};
    if (clipDepth > 0) {
        // Added before the states are set, so that the count passed below includes this clip.
        g_pendingClips.push_back(PendingClip{index, id, placed.matrix, clipDepth});
        DrawClipGeometry(*this, placed, gpu::STENCILOP_INCR);
        ClippedDrawingStates(g_groupStates, g_pendingClips.size());
        return;
    }
    if (g_pendingClips.empty()) GPUState.SetRenderState(eGPURS_StencilEnable, 0);
    DrawPlaced(*this, placed, ChannelsOf(ColourToARGB(fillColour, alpha)),
               EdgeOf(ColourToARGB(edgeColour, alpha)), VectorSpriteAntiAlias);
}

void CSprite::DrawVectorTiled(int32_t frame, float x, float y, float xscale, float yscale,
                              bool tileHorizontal, bool tileVertical, float areaLeft, float areaTop,
                              float areaWidth, float areaHeight, uint32_t colour, float alpha) {
    if (xscale == 0 || yscale == 0) return;
    // Size of one tile in pixels, positive even when the sprite is mirrored; a scale of 0 has
    // already returned, as it would leave no tile to step by.
    const float tw = std::fabs(xscale) * float(width), th = std::fabs(yscale) * float(height);
    float ox = float(originX) * xscale, oy = float(originY) * yscale;
    // A mirrored tile extends the other way from its origin. With width 100, origin 30 and xscale
    // -1, -30 becomes 70, and a tile drawn there spans 0..100.
    if (ox < 0) ox += tw;
    if (oy < 0) oy += th;
    if (!tileHorizontal) areaLeft = 0;
    if (!tileVertical) areaTop = 0;
    float fx = WrapFloat(x - areaLeft - ox, tw), fy = WrapFloat(y - areaTop - oy, th);
    // Starts the first tile at or before the area's edge: a wrapped offset of 30 with tiles of 100
    // becomes -70, so the strip from 0 to 30 is covered too.
    if (fx > 0) fx -= tw;
    if (fy > 0) fy -= th;
    const float sx = ox + areaLeft + fx, sy = oy + areaTop + fy;
    // Bounded by what fits on a screen: a tile smaller than a pixel still draws a whole row.
    const auto tiles = [](bool on, float area, float tile) -> int64_t {
        if (!on || !(tile > 0)) return 1;
        // One more than fits, because the first tile may begin before the area: 250 pixels of
        // 100-pixel tiles need 3 + 1, and from -70 these reach 330.
        const double count = std::ceil(double(area) / double(tile)) + 1;
        // The cap is applied before the conversion, as a double too large for int64_t has no
        // defined result. NaN fails the comparison and gives 1.
        return count > 0 ? int64_t(std::min(count, 16384.0)) : 1;
    };
    const int64_t nx = tiles(tileHorizontal, areaWidth, tw), ny = tiles(tileVertical, areaHeight, th);
    for (int64_t j = 0; j < ny; ++j)
        for (int64_t i = 0; i < nx; ++i)
            DrawVectorFrame(frame, float(originX), float(originY), sx + float(i) * tw, sy + float(j) * th,
                            xscale, yscale, 0, colour, alpha);
}
