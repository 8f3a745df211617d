#pragma once
// The primitive drawing layer: the current drawing colour and alpha, and points, lines, triangles,
// rectangles, ellipses, rounded rectangles, arrows, buttons, health bars and user-built primitives as
// vertices of the batch on the white texture. Colours given here are script colours (red in bits 0-7);
// "Colour" forms pack each with the current alpha, the others use the current colour.

#include <cstdint>

// Primitive kinds of the user primitive (and of the batch).
enum PrimitiveKind : int32_t {
    PRIMITIVE_POINT_LIST = 1,
    PRIMITIVE_LINE_LIST = 2,
    PRIMITIVE_LINE_STRIP = 3,
    PRIMITIVE_TRIANGLE_LIST = 4,
    PRIMITIVE_TRIANGLE_STRIP = 5,
    PRIMITIVE_TRIANGLE_FAN = 6,
};

// The vertices that make whole primitives of the kind: a part-made primitive would join the next
// primitive of the same batch and shift every later one.
int32_t Prim_WholeVertexCount(int32_t kind, int32_t count);

// The most vertices a user primitive keeps; later ones are dropped.
constexpr int32_t PRIMITIVE_VERTEX_LIMIT = 1001;

// Current colour = the script colour with the current alpha.
void Draw_SetColour(uint32_t colour);
// The current colour as a script colour with the alpha byte in bits 24-31.
uint32_t Draw_GetColour();
// Clamped to 0..1; the alpha byte is alpha x 255 truncated.
void Draw_SetAlpha(float alpha);
float Draw_GetAlpha();
// The current colour as vertices take it (0xAARRGGBB).
uint32_t Draw_GetColourARGB();

// Flush, then clear colour (opaque, or with the alpha's byte), depth and stencil of the current target.
void Draw_Clear(uint32_t colour);
void Draw_ClearAlpha(uint32_t colour, float alpha);

void Draw_Point(float x, float y);
void Draw_PointColour(float x, float y, uint32_t colour);
void Draw_Line(float x1, float y1, float x2, float y2);
void Draw_LineColour(float x1, float y1, float x2, float y2, uint32_t colour1, uint32_t colour2);
// A quad of the width along the line; nothing for a line of length 0.
void Draw_LineWidth(float x1, float y1, float x2, float y2, float width);
void Draw_LineWidthColour(float x1, float y1, float x2, float y2, float width, uint32_t colour1,
                          uint32_t colour2);
// outline 1 draws the outline; any other value fills.
void Draw_Triangle(float x1, float y1, float x2, float y2, float x3, float y3, uint8_t outline);
void Draw_TriangleColour(float x1, float y1, float x2, float y2, float x3, float y3, uint32_t colour1,
                         uint32_t colour2, uint32_t colour3, uint8_t outline);
// Any non-zero outline draws the outline (with its corner pixels lit).
void Draw_Rectangle(float x1, float y1, float x2, float y2, uint8_t outline);
// Corner colours top-left, top-right, bottom-right, bottom-left; outline 1 draws the outline.
void Draw_RectangleColour(float x1, float y1, float x2, float y2, uint32_t colour1, uint32_t colour2,
                          uint32_t colour3, uint32_t colour4, uint8_t outline);
// The ellipse in the box; centre and edge colours.
void Draw_Ellipse(float x1, float y1, float x2, float y2, uint8_t outline);
void Draw_EllipseColour(float x1, float y1, float x2, float y2, uint32_t centre, uint32_t edge,
                        uint8_t outline);
void Draw_Circle(float x, float y, float radius, uint8_t outline);
void Draw_CircleColour(float x, float y, float radius, uint32_t centre, uint32_t edge, uint8_t outline);
void Draw_RoundRect(float x1, float y1, float x2, float y2, float xRadius, float yRadius, uint8_t outline);
void Draw_RoundRectColour(float x1, float y1, float x2, float y2, float xRadius, float yRadius,
                          uint32_t centre, uint32_t edge, uint8_t outline);
// A line with a filled head at (x2, y2); nothing for a line of length 0.
void Draw_Arrow(float x1, float y1, float x2, float y2, float size);
void Draw_Button(float x1, float y1, float x2, float y2, bool up);
// amount 0..100; direction 0 grows from the left, 1 from the right, 2 from the top, 3 from the bottom.
void Draw_Healthbar(float x1, float y1, float x2, float y2, float amount, uint32_t backColour,
                    uint32_t minColour, uint32_t midColour, uint32_t maxColour, int32_t direction,
                    bool showBack, bool showBorder);

// Segments of circles and ellipses: clamped to 4..64, then a multiple of 4.
void Draw_SetCirclePrecision(int32_t segments);
void Draw_ResetCirclePrecision();

// A user primitive of the kind on the texture: a texture id, -1 for none, or a page-entry handle, whose
// texture coordinates then address the entry's image. Anything else is the fatal "Illegal texture
// supplied." and the primitive draws untextured.
void Prim_Begin(int32_t kind, int32_t texture);
void Prim_Vertex(float x, float y);
void Prim_VertexColour(float x, float y, uint32_t colour, float alpha);
void Prim_VertexTexture(float x, float y, float u, float v);
void Prim_VertexTextureColour(float x, float y, float u, float v, uint32_t colour, float alpha);
// Draws the whole primitives among the kept vertices; the vertices stay for a later Prim_End.
void Prim_End();
