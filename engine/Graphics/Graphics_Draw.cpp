/*
 * Turns 2D shape calls into vertices written straight into memory from Graphics_AllocVerts, with
 * g_DrawDepth as their depth. The Draw functions first settle the ARGB colours, either the current
 * colour or a given one under the current alpha, and most leave the geometry to the shared helpers
 * in the unnamed namespace. When an allocation gives null, the vertices meant for it are not
 * drawn. The current colour, alpha and circle tables are file-wide state that lasts until set
 * again. User primitives are collected instead: Prim_Begin chooses kind and texture, the vertex
 * calls fill one static buffer and Prim_End sends it, so they must run in that order.
 */
#include "Graphics/Graphics_Draw.h"
#include "Support/Support_Angles.h"

#include "Graphics/Graphics_Colour.h"
#include "Graphics/Graphics_Texture.h"
#include "Graphics/Graphics_TextureHandle.h"
#include "Graphics_API/Graphics_3D.h"
#include "Graphics_API/Graphics_Batch.h"
#include "Graphics_API/Graphics_DisplayM.h"
#include "Base/ErrorReport.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// Shapes land one pixel right and down of their coordinates (the filled rectangle's top-left aside).
constexpr float kOffsetX = 1.0f, kOffsetY = 1.0f;
constexpr uint32_t kBlack = 0, kWhite = 0xFFFFFF, kGrey = 0x808080;

// The top byte mirrors g_alpha: both Draw_SetColour and Draw_SetAlpha rewrite it, so shapes in the
// current colour use this word without packing it.
uint32_t g_colour = 0xFF000000; // ARGB
uint32_t g_alpha = 255;

struct CircleTables {
    int32_t segments = 0;
    // The extra entry, at the full turn, closes outlines and lets the last wedge read point k + 1
    // without wrapping the index.
    std::vector<float> cosines, sines; // segments + 1 entries
};

// Clamped to 4..64, then a multiple of 4; point k lies at the angle 2k pi / segments.
CircleTables CircleTablesOf(int32_t asked) {
    CircleTables tables;
    // Clearing the low two bits rounds down, so 30 becomes 28, while 3 is first raised to 4.
    // RoundRectCore needs the multiple of 4 to give each corner a whole quarter of the table.
    const int32_t p = std::clamp(asked, 4, 64) & ~3;
    tables.segments = p;
    for (int32_t k = 0; k <= p; ++k) {
        const auto angle = static_cast<float>(2.0 * k * double(kPiFloat) / p);
        tables.cosines.push_back(std::cos(angle));
        tables.sines.push_back(std::sin(angle));
    }
    return tables;
}

constexpr int32_t kDefaultCircleSegments = 24;
CircleTables g_circle = CircleTablesOf(kDefaultCircleSegments);

struct UserPrimitive {
    int32_t kind = 0;
    int32_t texture = -1;
    // True when the texture was given as a handle to a page entry; u and v are then relative to
    // the entry's crop and are mapped onto the page.
    bool onEntry = false;
    // Holds meaningful values only while onEntry is true.
    TexturePageEntry entry = {};
    // Page size in texels, used as divisors by AddTexturedVertex, so neither may be 0.
    float textureWidth = 1.0f, textureHeight = 1.0f;
    int32_t count = 0;
    VertexTextured vertices[PRIMITIVE_VERTEX_LIMIT] = {};
};
UserPrimitive g_primitive;

// Takes the alpha in force at the time of the call; a top byte in the given colour is dropped.
uint32_t Packed(uint32_t colour) {
    return Colour_WithAlpha(static_cast<int32_t>(colour), g_alpha);
}

CNativeTexture* WhiteTexture() {
    return Texture_GetTexture(Display_WhiteTexture());
}

// The vertex size passed has to match VertexColour, because callers index the returned memory as
// an array of it. They test for null before writing.
VertexColour* ColourVertices(uint32_t kind, uint32_t count) {
    return static_cast<VertexColour*>(Graphics_AllocVerts(kind, WhiteTexture(), VERTEX_SIZE_COLOUR, count));
}

VertexTextured* TexturedVertices(uint32_t kind, uint32_t count) {
    return static_cast<VertexTextured*>(
        Graphics_AllocVerts(kind, WhiteTexture(), VERTEX_SIZE_TEXTURED, count));
}

VertexColour ColourAt(float x, float y, uint32_t argb) {
    return VertexColour{x, y, g_DrawDepth, argb};
}

// u and v of the untextured shapes sample the white texel whatever they are.
VertexTextured TexturedAt(float x, float y, uint32_t argb) {
    return VertexTextured{x, y, g_DrawDepth, argb, 0.0f, 0.0f};
}

struct Point {
    float x, y;
};

// The corners must already include the pixel offset, as nothing is added here. An outline takes a
// fourth vertex that repeats the first corner and its colour, since a line strip does not close
// itself.
void TriangleOfArgb(const Point (&corners)[3], const uint32_t (&argb)[3], bool outline) {
    if (outline) {
        VertexTextured* v = TexturedVertices(PRIMITIVE_LINE_STRIP, 4);
        if (!v) return;
        for (int i = 0; i < 3; ++i)
            v[i] = TexturedAt(corners[i].x, corners[i].y, argb[i]);
        v[3] = TexturedAt(corners[0].x, corners[0].y, argb[0]);
        return;
    }
    VertexTextured* v = TexturedVertices(PRIMITIVE_TRIANGLE_LIST, 3);
    if (!v) return;
    for (int i = 0; i < 3; ++i)
        v[i] = TexturedAt(corners[i].x, corners[i].y, argb[i]);
}

// Left, top, right, bottom of a box whose right and bottom edges are moved past whole numbers, so
// that a box of whole numbers covers its last column and row.
struct Box {
    float left, top, right, bottom;
};

// Moves 20 to 20.01 and leaves 20.5 alone.
float PastWholeNumber(float edge) {
    return std::floor(edge) == edge ? edge + 0.01f : edge;
}

// The corners may come in any order, because the centre is their average and the radii are
// absolute half differences. Corners (10, 10) and (20, 30) give the centre (16, 21), offset
// included, and radii 5 and 10.
void EllipseOfArgb(float x1, float y1, float x2, float y2, uint32_t centre, uint32_t edge, bool outline) {
    const float cx = ((x1 + kOffsetX) + (x2 + kOffsetX)) / 2.0f,
                cy = ((y1 + kOffsetY) + (y2 + kOffsetY)) / 2.0f;
    const float rx = std::fabs(x1 - x2) / 2.0f, ry = std::fabs(y1 - y2) / 2.0f;
    const int32_t p = g_circle.segments;
    auto at = [&](int32_t k) {
        return Point{cx + g_circle.cosines[size_t(k)] * rx, cy + g_circle.sines[size_t(k)] * ry};
    };
    if (outline) {
        VertexColour* v = ColourVertices(PRIMITIVE_LINE_STRIP, uint32_t(p + 1));
        if (!v) return;
        for (int32_t k = 0; k <= p; ++k) {
            const Point point = at(k);
            v[k] = ColourAt(point.x, point.y, edge);
        }
        return;
    }
    // Separate triangles that each repeat the centre, so 24 segments take 72 vertices, against 25
    // for the outline.
    VertexColour* v = ColourVertices(PRIMITIVE_TRIANGLE_LIST, uint32_t(3 * p));
    if (!v) return;
    for (int32_t k = 0; k < p; ++k) {
        const Point a = at(k), b = at(k + 1);
        *v++ = ColourAt(cx, cy, centre);
        *v++ = ColourAt(a.x, a.y, edge);
        *v++ = ColourAt(b.x, b.y, edge);
    }
}

// rx and ry work as the full width and height of the corner ellipses, as the arcs are drawn with
// half of each. With a width of 100 and rx of 20, dx is 50 - 10 = 40, so the arcs are centred 40
// to either side of the middle and reach 10 further, exactly to the edges.
void RoundRectCore(float x1, float y1, float x2, float y2, float rx, float ry, uint32_t centre, uint32_t edge,
                   bool outline) {
    const float left = x1 + kOffsetX, top = y1 + kOffsetY, right = x2 + kOffsetX, bottom = y2 + kOffsetY;
    const float w = std::fabs(right - left), h = std::fabs(bottom - top);
    const float cx = (left + right) / 2.0f, cy = (top + bottom) / 2.0f;
    // Capping at the box size keeps dx and dy from going negative, which would make the corner
    // arcs cross over.
    const float ew = std::min(rx, w), eh = std::min(ry, h);
    const float dx = w / 2.0f - ew / 2.0f, dy = h / 2.0f - eh / 2.0f;
    const int32_t p = g_circle.segments, quarter = p / 4;
    const uint32_t kind = outline ? PRIMITIVE_LINE_STRIP : PRIMITIVE_TRIANGLE_FAN;
    // One leading vertex, four arcs of quarter + 1 points and one closing vertex: 1 + (p + 4) + 1,
    // or 30 for 24 segments. A change to the loops below has to keep this sum.
    VertexTextured* v = TexturedVertices(kind, uint32_t(p + 6));
    if (!v) return;
    // Listed in the order the table's angles sweep with y pointing down: lower right, lower left,
    // upper left, upper right. Another order would pair arcs with the wrong corners.
    const Point corners[4] = {{cx + dx, cy + dy}, {cx - dx, cy + dy}, {cx - dx, cy - dy}, {cx + dx, cy - dy}};
    int32_t n = 1;
    // Both ends of a quarter are included, so a boundary angle is used twice, once at each
    // neighbouring corner. The straight sides are the joins between those two points.
    for (int arc = 0; arc < 4; ++arc)
        for (int32_t k = arc * quarter; k <= (arc + 1) * quarter; ++k)
            v[n++] = TexturedAt(corners[arc].x + g_circle.cosines[size_t(k)] * ew / 2.0f,
                                corners[arc].y + g_circle.sines[size_t(k)] * eh / 2.0f, edge);
    v[n] = v[1];
    // Slot 0 is the hub of the fan. An outline has no hub, so it repeats the first arc point
    // there, adding a segment of no length and keeping the count equal for both kinds.
    v[0] = outline ? v[1] : TexturedAt(cx, cy, centre);
}

// Sorting comes first, so the edges moved past whole numbers are the true right and bottom ones
// whichever corner was given first.
Box OrderedRoundBox(float x1, float y1, float x2, float y2) {
    return Box{std::min(x1, x2), std::min(y1, y2), PastWholeNumber(std::max(x1, x2)),
               PastWholeNumber(std::max(y1, y2))};
}

void LineOfArgb(float x1, float y1, float x2, float y2, uint32_t argb1, uint32_t argb2) {
    VertexColour* v = ColourVertices(PRIMITIVE_LINE_LIST, 2);
    if (!v) return;
    v[0] = ColourAt(x1 + kOffsetX, y1 + kOffsetY, argb1);
    v[1] = ColourAt(x2 + kOffsetX, y2 + kOffsetY, argb2);
}

// Builds a quad around the line. (nx, ny) is the line's direction scaled to half the width, and
// (-ny, nx) is that turned a quarter, giving the step to each side. A line from (0, 0) to (10, 0)
// of width 4 has nx = 2 and ny = 0, so the quad spans x from 1 to 11 and y from -1 to 3 after the
// offset.
void LineWidthOfArgb(float x1, float y1, float x2, float y2, float width, uint32_t argb1, uint32_t argb2) {
    x1 += kOffsetX, y1 += kOffsetY, x2 += kOffsetX, y2 += kOffsetY;
    const float length = std::sqrt((x2 - x1) * (x2 - x1) + (y2 - y1) * (y2 - y1));
    // Without a length there is no direction to turn, and the divisions below would be by zero.
    if (length == 0.0f) return;
    const float half = width * 0.5f;
    const float nx = (x2 - x1) * half / length, ny = (y2 - y1) * half / length;
    VertexColour* v = ColourVertices(PRIMITIVE_TRIANGLE_FAN, 4);
    if (!v) return;
    v[0] = ColourAt(x1 - ny, y1 + nx, argb1);
    v[1] = ColourAt(x2 - ny, y2 + nx, argb2);
    v[2] = ColourAt(x2 + ny, y2 - nx, argb2);
    v[3] = ColourAt(x1 + ny, y1 - nx, argb1);
}

// The colours go clockwise from the top left of the sorted box. They do not follow the given
// points when the edges are swapped.
void RectangleOfArgb(float x1, float y1, float x2, float y2, const uint32_t (&argb)[4], bool outline) {
    float left = x1, top = y1, right = x2 + kOffsetX, bottom = y2 + kOffsetY;
    if (left > right) std::swap(left, right);
    if (top > bottom) std::swap(top, bottom);
    right = PastWholeNumber(right);
    bottom = PastWholeNumber(bottom);
    VertexTextured* v = TexturedVertices(outline ? PRIMITIVE_LINE_STRIP : PRIMITIVE_TRIANGLE_FAN, 5);
    if (!v) return;
    v[0] = TexturedAt(left, top, argb[0]);
    v[1] = TexturedAt(right, top, argb[1]);
    v[2] = TexturedAt(right, bottom, argb[2]);
    v[3] = TexturedAt(left, bottom, argb[3]);
    // Closes the outline; in the fan it only adds a triangle without area, so five vertices serve
    // both kinds.
    v[4] = v[0];
}

void RectangleOfOneArgb(float x1, float y1, float x2, float y2, uint32_t argb, bool outline) {
    const uint32_t corners[4] = {argb, argb, argb, argb};
    RectangleOfArgb(x1, y1, x2, y2, corners, outline);
}

} // namespace

void Draw_SetColour(uint32_t colour) {
    g_colour = Packed(colour);
}

// Swapping red and blue a second time undoes the swap made when the colour was set, so the script
// order comes back, with the current alpha in the top byte.
uint32_t Draw_GetColour() {
    return Colour_WithAlpha(static_cast<int32_t>(g_colour & 0xFFFFFF), g_colour >> 24);
}

void Draw_SetAlpha(float alpha) {
    // NaN fails both comparisons and ends as 0.
    const float clamped = alpha > 1.0f ? 1.0f : alpha >= 0.0f ? alpha : 0.0f;
    g_alpha = static_cast<uint32_t>(clamped * 255.0f);
    // The stored colour has to be patched too, since shapes in the current colour read g_colour
    // and not g_alpha.
    g_colour = Colour_SetAlphaByte(g_colour, g_alpha);
}

uint32_t Draw_GetColourARGB() {
    return g_colour;
}

float Draw_GetAlpha() {
    // Gives the stored byte back as a fraction, not the exact value set: 0.5 is kept as 127 and
    // returns as about 0.498.
    return float(g_alpha) / 255.0f;
}

void Draw_Clear(uint32_t colour) {
    // The colour is passed on without the red and blue swap that Packed makes; only its alpha is
    // forced to 255.
    Graphics_Clear(colour | 0xFF000000u, 1.0f, 0, 7);
}

void Draw_ClearAlpha(uint32_t colour, float alpha) {
    // The given alpha replaces the colour's top byte, and the current alpha plays no part.
    Graphics_Clear(Colour_SetAlphaByte(colour, uint32_t(Alpha_ToByte(alpha))), 1.0f, 0, 7);
}

void Draw_Point(float x, float y) {
    VertexColour* v = ColourVertices(PRIMITIVE_POINT_LIST, 1);
    if (v) *v = ColourAt(x + kOffsetX, y + kOffsetY, g_colour);
}

void Draw_PointColour(float x, float y, uint32_t colour) {
    VertexColour* v = ColourVertices(PRIMITIVE_POINT_LIST, 1);
    if (v) *v = ColourAt(x + kOffsetX, y + kOffsetY, Packed(colour));
}

void Draw_Line(float x1, float y1, float x2, float y2) {
    LineOfArgb(x1, y1, x2, y2, g_colour, g_colour);
}

void Draw_LineColour(float x1, float y1, float x2, float y2, uint32_t colour1, uint32_t colour2) {
    LineOfArgb(x1, y1, x2, y2, Packed(colour1), Packed(colour2));
}

void Draw_LineWidth(float x1, float y1, float x2, float y2, float width) {
    LineWidthOfArgb(x1, y1, x2, y2, width, g_colour, g_colour);
}

void Draw_LineWidthColour(float x1, float y1, float x2, float y2, float width, uint32_t colour1,
                          uint32_t colour2) {
    LineWidthOfArgb(x1, y1, x2, y2, width, Packed(colour1), Packed(colour2));
}

void Draw_Triangle(float x1, float y1, float x2, float y2, float x3, float y3, uint8_t outline) {
    const Point corners[3] = {
        {x1 + kOffsetX, y1 + kOffsetY}, {x2 + kOffsetX, y2 + kOffsetY}, {x3 + kOffsetX, y3 + kOffsetY}};
    // Only an outline value of 1 draws the outline here and any other value fills, whereas
    // Draw_Rectangle outlines for any value but 0.
    TriangleOfArgb(corners, {g_colour, g_colour, g_colour}, outline == 1);
}

void Draw_TriangleColour(float x1, float y1, float x2, float y2, float x3, float y3, uint32_t colour1,
                         uint32_t colour2, uint32_t colour3, uint8_t outline) {
    const Point corners[3] = {
        {x1 + kOffsetX, y1 + kOffsetY}, {x2 + kOffsetX, y2 + kOffsetY}, {x3 + kOffsetX, y3 + kOffsetY}};
    TriangleOfArgb(corners, {Packed(colour1), Packed(colour2), Packed(colour3)}, outline == 1);
}

void Draw_Rectangle(float x1, float y1, float x2, float y2, uint8_t outline) {
    // Sorting before the offset is added makes the extra pixel fall on the right and bottom edges
    // for any order of corners.
    if (x1 > x2) std::swap(x1, x2);
    if (y1 > y2) std::swap(y1, y2);
    if (outline != 0) {
        const float left = x1 + kOffsetX, top = y1 + kOffsetY, right = x2 + kOffsetX, bottom = y2 + kOffsetY;
        const Point corners[4] = {{left, top}, {right, top}, {right, bottom}, {left, bottom}};
        VertexTextured* strip = TexturedVertices(PRIMITIVE_LINE_STRIP, 5);
        if (!strip) return;
        // The index modulo 4 brings the fifth vertex back to the first corner, which closes the
        // strip.
        for (int i = 0; i < 5; ++i)
            strip[i] = TexturedAt(corners[i % 4].x, corners[i % 4].y, g_colour);
        // The strip leaves corner pixels out; points light them.
        VertexTextured* points = TexturedVertices(PRIMITIVE_POINT_LIST, 4);
        if (!points) return;
        for (int i = 0; i < 4; ++i)
            points[i] = TexturedAt(corners[i].x, corners[i].y, g_colour);
        return;
    }
    // The top left stays unshifted while the right and bottom move by one, so a box from 10 to 20
    // spans 10 to 21 and covers both end pixels.
    const float left = x1, top = y1, right = x2 + kOffsetX, bottom = y2 + kOffsetY;
    VertexTextured* v = TexturedVertices(PRIMITIVE_TRIANGLE_LIST, 6);
    if (!v) return;
    const Point order[6] = {{left, top},     {right, top},   {right, bottom},
                            {right, bottom}, {left, bottom}, {left, top}};
    for (int i = 0; i < 6; ++i)
        v[i] = TexturedAt(order[i].x, order[i].y, g_colour);
}

void Draw_RectangleColour(float x1, float y1, float x2, float y2, uint32_t colour1, uint32_t colour2,
                          uint32_t colour3, uint32_t colour4, uint8_t outline) {
    RectangleOfArgb(x1, y1, x2, y2, {Packed(colour1), Packed(colour2), Packed(colour3), Packed(colour4)},
                    outline == 1);
}

void Draw_Ellipse(float x1, float y1, float x2, float y2, uint8_t outline) {
    EllipseOfArgb(x1, y1, x2, y2, g_colour, g_colour, outline == 1);
}

void Draw_EllipseColour(float x1, float y1, float x2, float y2, uint32_t centre, uint32_t edge,
                        uint8_t outline) {
    EllipseOfArgb(x1, y1, x2, y2, Packed(centre), Packed(edge), outline == 1);
}

void Draw_Circle(float x, float y, float radius, uint8_t outline) {
    Draw_Ellipse(x - radius, y - radius, x + radius, y + radius, outline);
}

void Draw_CircleColour(float x, float y, float radius, uint32_t centre, uint32_t edge, uint8_t outline) {
    Draw_EllipseColour(x - radius, y - radius, x + radius, y + radius, centre, edge, outline);
}

void Draw_RoundRect(float x1, float y1, float x2, float y2, float xRadius, float yRadius, uint8_t outline) {
    const Box box = OrderedRoundBox(x1, y1, x2, y2);
    RoundRectCore(box.left, box.top, box.right, box.bottom, xRadius, yRadius, g_colour, g_colour,
                  outline == 1);
}

void Draw_RoundRectColour(float x1, float y1, float x2, float y2, float xRadius, float yRadius,
                          uint32_t centre, uint32_t edge, uint8_t outline) {
    const Box box = OrderedRoundBox(x1, y1, x2, y2);
    RoundRectCore(box.left, box.top, box.right, box.bottom, xRadius, yRadius, Packed(centre), Packed(edge),
                  outline == 1);
}

// The head is a triangle with its tip at the end point. (ux, uy) reaches back along the line by
// the head's length, and the two base corners lie a third of that length to either side. From (0,
// 0) to (30, 0) with size 12, the corners are (19, 5), (31, 1) and (19, -3), offset included.
void Draw_Arrow(float x1, float y1, float x2, float y2, float size) {
    const float dx = x2 - x1, dy = y2 - y1;
    const float length = std::sqrt(dx * dx + dy * dy);
    if (length == 0.0f) return;
    // Keeps the head from reaching back past the start of a short line.
    const float s = std::min(size, length);
    const float ux = s * dx / length, uy = s * dy / length;
    // LineOfArgb adds the pixel offset itself, so the raw coordinates go in; TriangleOfArgb does
    // not, so the head's points carry it already.
    LineOfArgb(x1, y1, x2, y2, g_colour, g_colour);
    const Point head[3] = {{x2 - ux - uy / 3.0f + kOffsetX, y2 - uy + ux / 3.0f + kOffsetY},
                           {x2 + kOffsetX, y2 + kOffsetY},
                           {x2 - ux + uy / 3.0f + kOffsetX, y2 - uy - ux / 3.0f + kOffsetY}};
    TriangleOfArgb(head, {g_colour, g_colour, g_colour}, false);
}

void Draw_Button(float x1, float y1, float x2, float y2, bool up) {
    const uint32_t lit = up ? kWhite : kGrey, shade = up ? kGrey : kWhite;
    // The two triangles split the box along the diagonal from bottom left to top right, one lit
    // and one shaded.
    Draw_TriangleColour(x1, y1, x2, y1, x1, y2, lit, lit, lit, 0);
    Draw_TriangleColour(x1, y2, x2, y1, x2, y2, shade, shade, shade, 0);
    // Has to come last: the face, in the current colour, covers the middle of both triangles and
    // leaves just a rim of them showing.
    Draw_Rectangle(x1 + 2, y1 + 2, x2 - 2, y2 - 2, 0);
}

// Draws the optional back, then the filled part over it. The direction names the side the bar
// grows from: 1 the right, 2 the top, 3 the bottom and anything else the left.
void Draw_Healthbar(float x1, float y1, float x2, float y2, float amount, uint32_t backColour,
                    uint32_t minColour, uint32_t midColour, uint32_t maxColour, int32_t direction,
                    bool showBack, bool showBorder) {
    if (showBack) {
        RectangleOfOneArgb(x1, y1, x2, y2, Packed(backColour), false);
        // This border belongs to the back and is skipped along with it; the filled part gets its
        // own at the end.
        if (showBorder) RectangleOfOneArgb(x1, y1, x2, y2, Packed(kBlack), true);
    }
    amount = std::clamp(amount, 0.0f, 100.0f);
    // An empty bar ends here with just its back drawn, so no sliver or border of the filled part
    // appears.
    if (!(amount > 0.0f)) return;
    const float t = amount / 100.0f;
    float left = x1, top = y1, right = x2, bottom = y2;
    switch (direction) {
    case 1:
        // With x1 = 0, x2 = 200 and an amount of 25, the bar runs from 150 to 200.
        left = x2 - (x2 - x1) * t;
        break;
    case 2:
        bottom = y1 + (y2 - y1) * t;
        break;
    case 3:
        top = y2 - (y2 - y1) * t;
        break;
    default:
        right = x1 + (x2 - x1) * t;
        break;
    }
    // The lower half blends from minColour to midColour and the upper half from midColour to
    // maxColour: 25 and 75 each lie midway in their blend, and 50 gives midColour itself. The
    // merged colour has no alpha, so Packed adds the current one.
    const int32_t colour =
        amount <= 50.0f ? Colour_Merge(int32_t(minColour), int32_t(midColour), amount / 50.0f)
                        : Colour_Merge(int32_t(midColour), int32_t(maxColour), (amount - 50.0f) / 50.0f);
    RectangleOfOneArgb(left, top, right, bottom, Packed(uint32_t(colour)), false);
    if (showBorder) RectangleOfOneArgb(left, top, right, bottom, Packed(kBlack), true);
}

void Draw_SetCirclePrecision(int32_t segments) {
    // Circles, ellipses and rounded rectangles share these tables, so all of them change from the
    // next call on; vertices already written keep their shape.
    g_circle = CircleTablesOf(segments);
}

void Draw_ResetCirclePrecision() {
    Draw_SetCirclePrecision(kDefaultCircleSegments);
}

// ---- user primitives ----

void Prim_Begin(int32_t kind, int32_t texture) {
    // Starting again discards vertices collected before. The texture may be a texture id, -1 for
    // none or a handle to a page entry, and ids are tried first.
    UserPrimitive& p = g_primitive;
    p.count = 0;
    p.kind = kind;
    p.onEntry = false;
    p.texture = texture;
    if (Texture_Exists(texture) || texture == -1) return;
    if (!TextureHandle_Entry(texture, p.entry)) {
        ReportScriptError("Illegal texture supplied.", true);
        return;
    }
    p.onEntry = true;
    // From here on the page's texture stands in for the handle, as Prim_End looks it up by id.
    p.texture = p.entry.texture;
    // A page whose texture is gone draws untextured; the size only has to be safe to divide by.
    const TextureSlot* slot = Texture_GetSlot(p.entry.texture);
    // The slot stores reciprocals, so 1 / 1024 is turned back into a size of 1024.
    p.textureWidth = slot ? 1.0f / slot->inverseWidth : 1.0f;
    p.textureHeight = slot ? 1.0f / slot->inverseHeight : 1.0f;
}

namespace {

void AddVertex(float x, float y, uint32_t argb, float u, float v) {
    UserPrimitive& p = g_primitive;
    // Vertices beyond the buffer's limit are dropped silently and the earlier ones are kept.
    if (p.count >= PRIMITIVE_VERTEX_LIMIT) return;
    // Depth is taken when the vertex is added, so a change of g_DrawDepth before Prim_End does not
    // move it. Unlike the shapes, no pixel offset is added.
    p.vertices[p.count++] = VertexTextured{x, y, g_DrawDepth, argb, u, v};
}

void AddTexturedVertex(float x, float y, uint32_t argb, float u, float v) {
    const UserPrimitive& p = g_primitive;
    if (p.onEntry) {
        // Scales u to the crop, moves it to the entry's place and divides by the page size. For a
        // crop 64 wide at x 128 on a page 1024 wide, u = 0.5 gives (32 + 128) / 1024 = 0.15625.
        // Values outside 0 to 1 land outside the crop on the same page.
        u = (float(p.entry.cropWidth) * u + float(p.entry.x)) / p.textureWidth;
        v = (float(p.entry.cropHeight) * v + float(p.entry.y)) / p.textureHeight;
    }
    AddVertex(x, y, argb, u, v);
}

// Uses the alpha given with the vertex, where Packed would use the current one.
uint32_t GivenArgb(uint32_t colour, float alpha) {
    return Colour_WithAlpha(static_cast<int32_t>(colour), uint32_t(Alpha_ToByte(alpha)));
}

} // namespace

// The vertices that make whole primitives of the kind: a part-made primitive would join the next
// primitive of the same batch and shift every later one.
int32_t Prim_WholeVertexCount(int32_t kind, int32_t count) {
    // Seven vertices give 6 for either list kind, dropping the last one, and all 7 for the strips
    // and the fan.
    switch (kind) {
    case PRIMITIVE_POINT_LIST:
        return count;
    case PRIMITIVE_LINE_LIST:
        return count - count % 2;
    case PRIMITIVE_LINE_STRIP:
        return count >= 2 ? count : 0;
    case PRIMITIVE_TRIANGLE_LIST:
        return count - count % 3;
    case PRIMITIVE_TRIANGLE_STRIP:
    case PRIMITIVE_TRIANGLE_FAN:
        return count >= 3 ? count : 0;
    default:
        // An unknown kind yields no vertices, which makes Prim_End draw nothing.
        return 0;
    }
}

void Prim_Vertex(float x, float y) {
    // The current colour is copied into the vertex now, so colour changes between calls give a
    // blend across the primitive.
    AddVertex(x, y, g_colour, 0.0f, 0.0f);
}

void Prim_VertexColour(float x, float y, uint32_t colour, float alpha) {
    AddVertex(x, y, GivenArgb(colour, alpha), 0.0f, 0.0f);
}

void Prim_VertexTexture(float x, float y, float u, float v) {
    AddTexturedVertex(x, y, g_colour, u, v);
}

void Prim_VertexTextureColour(float x, float y, float u, float v, uint32_t colour, float alpha) {
    AddTexturedVertex(x, y, GivenArgb(colour, alpha), u, v);
}

void Prim_End() {
    const UserPrimitive& p = g_primitive;
    // The count is only read here, so a second Prim_End without a new Prim_Begin sends the same
    // vertices again.
    const int32_t n = Prim_WholeVertexCount(p.kind, p.count);
    if (n < 1) return;
    // The texture is looked up at this point and not in Prim_Begin, so what counts is its state
    // when the primitive ends.
    auto* v = static_cast<VertexTextured*>(Graphics_AllocVerts(
        uint32_t(p.kind), Texture_GetTexture(p.texture), VERTEX_SIZE_TEXTURED, uint32_t(n)));
    if (v) std::copy(p.vertices, p.vertices + n, v);
}
