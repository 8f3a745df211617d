/*
 * Draws Box2D's debug view of a world with the primitive drawing. DrawWorld translates the
 * script's flags and starts Box2D's DebugDraw, which calls back into the shape methods with
 * coordinates in metres. Those set the draw colour and multiply by K to reach room units. The draw
 * colour is not restored afterwards.
 */
#include "Physics/PhysicsDebugRender.h"

#include "Graphics/Graphics_Draw.h"
#include "Physics/PhysicsWorld_Class.h"

#include <algorithm>

namespace {

// The two sets of bits differ in order, so the flags can't be passed straight on: script flags 9
// select shapes (1) and bounding boxes (8).
struct FlagPair {
    uint32_t script;
    uint32_t box2d;
};
// Oriented boxes and core shapes have no Box2D view.
constexpr FlagPair DebugFlags[] = {
    {1, b2Draw::e_shapeBit}, {2, b2Draw::e_jointBit}, {4, b2Draw::e_centerOfMassBit},
    {8, b2Draw::e_aabbBit},  {64, b2Draw::e_pairBit},
};

// Red is the low byte and blue the third one, the order Physics_DebugColour produces.
constexpr uint32_t AxisRed = 255;
constexpr uint32_t AxisBlue = 16711680;
// In metres, so the axes grow and shrink with the world's scale.
constexpr float AxisLength = 0.4f;

uint32_t ColourByte(float component) {
    // Scaling by 256 and capping at 255 gives 0.5 as 128 and 1.0 as 255.
    const float scaled = std::clamp(component * 256.0f, 0.0f, 255.0f);
    return static_cast<uint32_t>(scaled);
}

} // namespace

uint32_t Physics_DebugColour(float red, float green, float blue) {
    return ColourByte(red) | (ColourByte(green) << 8) | (ColourByte(blue) << 16);
}

namespace {

uint32_t ColourOf(const b2Color& colour) {
    return Physics_DebugColour(colour.r, colour.g, colour.b);
}

} // namespace

float CPhysicsDebugRender::K() const {
    return static_cast<float>(1.0 / double(world_->scale));
}

void CPhysicsDebugRender::DrawWorld(uint32_t flags) {
    uint32_t selected = 0;
    for (const FlagPair& pair : DebugFlags)
        if (flags & pair.script) selected |= pair.box2d;
    SetFlags(selected);
    // Box2D calls back only on the object set as the world's debug draw, so this one must have
    // been set there beforehand.
    world_->world->DebugDraw();
    SetFlags(0);
}

void CPhysicsDebugRender::DrawPolygon(const b2Vec2* vertices, int32 count, const b2Color& colour) {
    Draw_SetColour(ColourOf(colour));
    const float k = K();
    for (int32 i = 0; i < count; ++i) {
        const b2Vec2& a = vertices[i];
        // The remainder joins the last vertex to the first and closes the outline.
        const b2Vec2& b = vertices[(i + 1) % count];
        Draw_Line(a.x * k, a.y * k, b.x * k, b.y * k);
    }
}

void CPhysicsDebugRender::DrawSolidPolygon(const b2Vec2* vertices, int32 count, const b2Color& colour) {
    Draw_SetColour(ColourOf(colour));
    const float k = K();
    // A fan from vertex 0, right for convex polygons, which Box2D's are. Four vertices give
    // triangles 0-1-2 and 0-2-3; fewer than three draw nothing.
    for (int32 i = 1; i + 1 < count; ++i)
        Draw_Triangle(vertices[0].x * k, vertices[0].y * k, vertices[i].x * k, vertices[i].y * k,
                      vertices[i + 1].x * k, vertices[i + 1].y * k, 0);
}

void CPhysicsDebugRender::DrawCircle(const b2Vec2& centre, float radius, const b2Color& colour) {
    Draw_SetColour(ColourOf(colour));
    const float k = K();
    // The ellipse is given by the corners of its bounding box, hence centre minus and plus radius.
    Draw_Ellipse((centre.x - radius) * k, (centre.y - radius) * k, (centre.x + radius) * k,
                 (centre.y + radius) * k, 1);
}

// The axis is left unnamed: the circle's rotation isn't shown.
void CPhysicsDebugRender::DrawSolidCircle(const b2Vec2& centre, float radius, const b2Vec2&,
                                          const b2Color& colour) {
    Draw_SetColour(ColourOf(colour));
    const float k = K();
    Draw_Ellipse((centre.x - radius) * k, (centre.y - radius) * k, (centre.x + radius) * k,
                 (centre.y + radius) * k, 0);
}

void CPhysicsDebugRender::DrawSegment(const b2Vec2& p1, const b2Vec2& p2, const b2Color& colour) {
    Draw_SetColour(ColourOf(colour));
    const float k = K();
    Draw_Line(p1.x * k, p1.y * k, p2.x * k, p2.y * k);
}

void CPhysicsDebugRender::DrawTransform(const b2Transform& transform) {
    const float k = K();
    const b2Vec2 p = transform.p;
    const b2Vec2 xAxis = p + AxisLength * transform.q.GetXAxis();
    const b2Vec2 yAxis = p + AxisLength * transform.q.GetYAxis();
    Draw_SetColour(AxisRed);
    Draw_Line(p.x * k, p.y * k, xAxis.x * k, xAxis.y * k);
    Draw_SetColour(AxisBlue);
    Draw_Line(p.x * k, p.y * k, yAxis.x * k, yAxis.y * k);
}

// Box2D 2.4's own addition; nothing of the world's view uses it.
void CPhysicsDebugRender::DrawPoint(const b2Vec2&, float, const b2Color&) {}
