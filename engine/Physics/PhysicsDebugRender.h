#pragma once
// Box2D's debug view of a whole world drawn with the primitive drawing, in room units (private to this
// folder: it includes the adapter).

#include "Physics/Physics_Box2D.h"

class CPhysicsDebugRender : public b2Draw {
  public:
    explicit CPhysicsDebugRender(CPhysicsWorld* world) : world_(world) {}
    // The phy_debug_render_* flags select what Box2D draws; they are cleared again afterwards.
    void DrawWorld(uint32_t flags);

    void DrawPolygon(const b2Vec2* vertices, int32 count, const b2Color& colour) override;
    void DrawSolidPolygon(const b2Vec2* vertices, int32 count, const b2Color& colour) override;
    void DrawCircle(const b2Vec2& centre, float radius, const b2Color& colour) override;
    void DrawSolidCircle(const b2Vec2& centre, float radius, const b2Vec2& axis,
                         const b2Color& colour) override;
    void DrawSegment(const b2Vec2& p1, const b2Vec2& p2, const b2Color& colour) override;
    void DrawTransform(const b2Transform& transform) override;
    void DrawPoint(const b2Vec2& point, float size, const b2Color& colour) override;

  private:
    float K() const;
    CPhysicsWorld* world_;
};
