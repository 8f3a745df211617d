/*
 * Checks the numbers behind an instance's bounding box, its motion, its path and its collision
 * tests, each against values that can be worked out by hand. The box and collision tests place
 * instances of 32 by 32 sprites and read the integer box after a refresh, since the setters only
 * mark it as out of date. The collision tests then probe one pixel either side of that box. The
 * motion and path tests need no sprites and drive one instance through its setters or one step at
 * a time. The last test follows an instance through two object changes and the shared list that
 * records them.
 */
#include "GeometryFixture.h"

#include "Value/ValueConversion.h"
#include "Object/Instance.h"
#include "Object/Instance_Collision.h"
#include "Object/Instance_Geometry.h"
#include "Path/Path_Class.h"
#include "Path/Path_Main.h"
#include "Run/Run_Step.h"
#include "tests/support/ProfiledFrame.h"

#include <array>
#include <cmath>
#include <memory>
#include <limits>

namespace {

using packer::ObjectRecord;

// Sprites: 0 a plain square, 1 without masks, 2 precise, 3 a rotated rectangle, 4 three frames, 5 none
// (an empty slot). Objects 0 to 2 use sprite 0, object 1 is solid and deep.
class Geometry : public ::testing::Test {
  protected:
    // The order of the sprites and objects given to Load fixes the indices that the tests pass as
    // bare numbers, so a new record belongs at the end of its list.
    void SetUp() override {
        packer::SpriteRecord empty;
        // The empty record still takes up slot 5, which lets the tests name an index that is
        // inside the table yet has no sprite behind it.
        empty.empty = true;
        ObjectRecord plain = ObjectNamed("obj_plain"), solid = ObjectNamed("obj_solid"),
                     other = ObjectNamed("obj_other");
        plain.spriteWord = solid.spriteWord = other.spriteWord = 0;
        solid.solid = true;
        // A depth different from the other objects' lets the object change test tell whose depth
        // the instance ended up with.
        solid.depth = 40;
        ASSERT_TRUE(
            tables.Load({plain, solid, other}, {SquareSprite("spr_square"), SquareSprite("spr_bare", 0, 1, 0),
                                                SquareSprite("spr_precise", 1), SquareSprite("spr_turned", 2),
                                                SquareSprite("spr_three", 0, 3), empty}));
    }
    void TearDown() override { RTree_Free(); }

    // An instance of no object with the sprite at (x, y).
    static std::unique_ptr<CInstance> At(float x, float y, int32_t sprite = 0) {
        // Instances made here share the id 100001. Two of them are still expected to collide, so a
        // collision test must tell an instance from itself by something other than its id.
        auto instance = std::make_unique<CInstance>(x, y, 100001, -1, false);
        instance->SetSpriteIndex(sprite);
        return instance;
    }
    static std::array<int32_t, 4> Box(CInstance& instance) {
        // Without the refresh the four fields could still hold the box from before the last setter
        // call. Right and bottom are the last pixels inside, not one past them.
        instance.RefreshBoundingBox();
        return {instance.bboxLeft, instance.bboxTop, instance.bboxRight, instance.bboxBottom};
    }

    // Members are built in order and destroyed in reverse, so the options are set before the
    // tables exist and are put back only after the tables are gone.
    BoxOptions options;
    PackageTables tables;
};

TEST_F(Geometry, BoxesFollowTheSpriteScaleAndThisGamesRounding) {
    CInstance at100(100, 100, 100001, -1, false);
    at100.SetSpriteIndex(0);
    // The origin is 16 pixels in, so left is 100 - 16 = 84, and right is 84 + 32 - 1 = 115.
    EXPECT_EQ(Box(at100), (std::array<int32_t, 4>{84, 84, 115, 115}));
    at100.SetImageXScale(-1); // the ends swap, then right loses one
    EXPECT_EQ(Box(at100), (std::array<int32_t, 4>{84, 84, 115, 115}));

    CInstance half(101.5f, 100, 100002, -1, false);
    half.SetSpriteIndex(0);
    // The left edge falls on 85.5 and rounds to 86. The right edge falls on 117.5, rounds to 118
    // and then loses one, giving 117.
    EXPECT_EQ(Box(half)[0], 86);
    EXPECT_EQ(Box(half)[2], 117);
    {
        BoxOptions truncating(true, false);
        // The changed option does not mark the instance's box as out of date, so the box is
        // computed directly. Truncated, 85.5 gives 85, and 117.5 gives 117 - 1 = 116.
        half.Compute_BoundingBox(false);
        EXPECT_EQ(half.bboxLeft, 85);
        EXPECT_EQ(half.bboxRight, 116);
    }
    CInstance noSprite(12.7f, -3.5f, 100003, -1, false);
    // Without a sprite the box is the position itself, cut towards zero even while the rounding
    // option is on: 12.7 gives 12 and -3.5 gives -3. Right does not lose one here, so it equals
    // left.
    EXPECT_EQ(Box(noSprite), (std::array<int32_t, 4>{12, -3, 12, -3}));
    noSprite.SetSpriteIndex(5); // an empty slot is no sprite either
    EXPECT_EQ(Box(noSprite), (std::array<int32_t, 4>{12, -3, 12, -3}));
}

TEST_F(Geometry, BoxesOfRotatedInstancesCoverTheTurnedSprite) {
    CInstance turned(100, 100, 100001, -1, false);
    turned.SetSpriteIndex(0);
    turned.SetImageAngle(90);
    EXPECT_EQ(Box(turned), (std::array<int32_t, 4>{84, 84, 115, 115}));
    turned.SetImageAngle(45); // half the diagonal, 22.6, each way
    const auto box = Box(turned);
    // 100 - 22.6 = 77.4 rounds to 77, and 100 + 22.6 = 122.6 rounds to 123 before losing one.
    EXPECT_EQ(box[0], 77);
    EXPECT_EQ(box[2], 122);
}

TEST_F(Geometry, BoxesOfUnrepresentablePlacesStayInRange) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        float x, xscale;
        int32_t left, right;
    } cases[] = {
        {nan, 1, INT32_MIN, INT32_MIN},
        {3e9f, 1, INT32_MIN, INT32_MIN},
        {-inf, 1, INT32_MIN, INT32_MIN},
        {100, nan, INT32_MIN, INT32_MIN}, // right's "- 1" stays at the lowest value
    };
    // A place that no 32-bit integer can hold converts to the lowest value, whichever side it lies
    // on, so 3e9 ends at the bottom of the range and not at the top.
    for (const Case& c : cases) {
        CInstance instance(c.x, 0, 100001, -1, false);
        instance.SetSpriteIndex(0);
        instance.SetImageXScale(c.xscale);
        EXPECT_EQ(Box(instance)[0], c.left) << c.x << " " << c.xscale;
        EXPECT_EQ(Box(instance)[2], c.right) << c.x << " " << c.xscale;
    }
    // Half a unit above the highest 32-bit value is already out of range, so it must not settle on
    // INT32_MAX.
    EXPECT_EQ(Box_Convert(2147483647.5), INT32_MIN);
}

TEST(Motion, SpeedsAndDirectionsFollowEachOther) {
    struct Case {
        float hspeed, vspeed, speed, direction;
    } cases[] = {
        {3, -4, 5, 53.1301f}, {0, 3, 3, 270},  {0, -2, 2, 90},
        {0, 0, 0, 0},         {-1, 0, 1, 180}, {2, 2, 2.828427f, 315},
    };
    // Vertical speed grows downwards while directions turn anticlockwise, so (3, -4) points up and
    // to the right at 53.13 degrees, and a positive vspeed alone gives 270.
    for (const Case& c : cases) {
        CInstance instance(100001);
        instance.SetHSpeed(c.hspeed);
        instance.SetVSpeed(c.vspeed);
        EXPECT_NEAR(instance.speed, c.speed, 1e-4) << c.hspeed << "," << c.vspeed;
        EXPECT_NEAR(instance.direction, c.direction, 1e-3) << c.hspeed << "," << c.vspeed;
    }
    CInstance up(100001);
    // The direction is set while the speed is still 0 and must be remembered, because the
    // components are zero and cannot carry it until SetSpeed follows.
    up.SetDirection(90);
    up.SetSpeed(1);
    EXPECT_EQ(up.hSpeed, 0.0f); // snapped, not cos(90°) in single precision
    EXPECT_EQ(up.vSpeed, -1.0f);
}

TEST(Motion, DirectionsWrapIntoTheCircle) {
    // 1e19 in single precision is 9999999980506447872, 312 past a multiple of 360.
    struct Case {
        float given, stored;
    } cases[] = {{-90, 270}, {720, 0},         {360, 0},     {-720, 0},
                 {450, 90},  {359.5f, 359.5f}, {1e19f, 312}, {-1e19f, 48}};
    // Stored directions lie from 0 up to but not including 360. The negative huge value mirrors
    // the positive one: 360 - 312 = 48.
    for (const Case& c : cases) {
        CInstance instance(100001);
        instance.SetDirection(c.given);
        EXPECT_FLOAT_EQ(instance.direction, c.stored) << c.given;
    }
    CInstance instance(100001);
    instance.SetDirection(std::numeric_limits<float>::infinity()); // no endless loop
    EXPECT_TRUE(std::isnan(instance.direction));
}

TEST(Motion, FrictionSlowsToAStandstillAndGravityPulls) {
    CInstance instance(100001);
    instance.SetSpeed(1);
    instance.friction = 0.3f;
    // Each step takes 0.3 off the speed. The fourth would go from 0.1 to -0.2, so it stops at 0,
    // and the fifth shows that friction does not push a still instance backwards.
    const float expected[] = {0.7f, 0.4f, 0.1f, 0, 0};
    for (float speed : expected) {
        instance.ApplyFrictionAndGravity();
        EXPECT_NEAR(instance.speed, speed, 1e-6);
    }
    CInstance falling(100002);
    falling.gravity = 0.5f; // towards 270, downwards
    falling.ApplyFrictionAndGravity();
    falling.ApplyFrictionAndGravity();
    EXPECT_FLOAT_EQ(falling.vSpeed, 1);
    EXPECT_FLOAT_EQ(falling.direction, 270);
}

TEST(Motion, OnlyTwelveAlarmsExist) {
    CInstance instance(100001);
    instance.SetAlarm(11, 7);
    // Writes outside 0 to 11 are dropped, and reads there answer -1, the same value that an alarm
    // never set gives, so a caller cannot tell the two apart.
    instance.SetAlarm(12, 5);
    instance.SetAlarm(-1, 5);
    EXPECT_EQ(instance.GetAlarm(11), 7);
    EXPECT_EQ(instance.GetAlarm(12), -1);
    EXPECT_EQ(instance.GetAlarm(-1), -1);
    EXPECT_EQ(instance.GetAlarm(0), -1);
}

class PathMotion : public ::testing::Test {
  protected:
    void SetUp() override {
        Path_Reset();
        path = Path_Add();
        CPath* data = Path_Data(path);
        // The path is left open so that its end at (100, 0) is not joined back to the start. It is
        // then 100 pixels long, and a speed of 2 moves the position by 0.02.
        data->SetClosed(false);
        data->AddPoint(0, 0, 100);
        data->AddPoint(100, 0, 100);
    }
    void TearDown() override { Path_Reset(); }
    int32_t path = -1;
};

TEST_F(PathMotion, EndActionsAtTheEnd) {
    struct Case {
        int32_t action;
        float position, speed;
        int32_t index; // -1 when the path was left
        float originX;
    } cases[] = {
        {0, 1, 2, -1, 0}, {1, 0.02f, 2, 0, 0}, {2, 0.02f, 2, 0, 100}, {3, 0.98f, -2, 0, 0}, {7, 1, 2, -1, 0},
    };
    for (const Case& c : cases) {
        CInstance instance(100001);
        instance.StartPath(path, 2, 1, 0, false, c.action);
        // The step reaches 1.02. Actions 1 and 2 wrap that to 0.02, action 2 also shifting the
        // origin by the path's 100 pixels. Action 3 reflects it to 0.98 and negates the speed.
        // Action 0 leaves the path at position 1, and the unlisted action 7 is answered the same
        // way.
        instance.pathPosition = 1; // one step of 2 pixels goes 0.02 past the end
        EXPECT_TRUE(instance.UpdatePath()) << c.action;
        EXPECT_NEAR(instance.pathPosition, c.position, 1e-5) << c.action;
        EXPECT_EQ(instance.pathSpeed, c.speed) << c.action;
        EXPECT_EQ(instance.pathIndex, c.index < 0 ? -1 : path) << c.action;
        EXPECT_EQ(instance.pathOriginX, c.originX) << c.action;
    }
}

TEST_F(PathMotion, AnInstanceWalksThePathAndKeepsItsHeading) {
    CInstance instance(50, 50, 100001, -1, false);
    instance.StartPath(path, 4, 1, 0, true, 0);
    EXPECT_EQ(instance.pathOriginX, 50);
    // UpdatePath returns true when a step runs off the end, as in the test above, and false for a
    // step within the path like this one.
    EXPECT_FALSE(instance.UpdatePath());
    EXPECT_FLOAT_EQ(instance.x, 54);
    // The path moves the instance by itself, so speed stays 0 and ordinary motion adds nothing on
    // top. The direction still follows the movement.
    EXPECT_EQ(instance.speed, 0);
    EXPECT_FLOAT_EQ(instance.direction, 0);
    instance.StartPath(path, 4, -1, 0, false, 0); // a negative scale leaves the path
    EXPECT_EQ(instance.pathIndex, -1);
    instance.StartPath(path + 1, 4, 1, 0, false, 0);
    EXPECT_EQ(instance.pathIndex, -1);
    instance.StartPath(path, -4, 2, 90, false, 0); // backwards: from the end
    // A negative speed starts at position 1. With the flag before the action false, the instance
    // jumps to the path's own end point, which neither the scale of 2 nor the turn of 90 degrees
    // moves.
    EXPECT_FLOAT_EQ(instance.x, 100);
    EXPECT_EQ(instance.pathPosition, 1);
}

// The test is one marker; the boxes it brings up to date and the pixel test are its children.
TEST_F(Geometry, ACollisionTestIsProfiledWithItsBoxesAndItsPixels) {
    // The first has a plain box and the second asks for pixels, so a single pair exercises both
    // child markers. The moves below leave both boxes out of date, which is why two box
    // computations are expected.
    auto a = At(100, 100), precise = At(110, 110, 2);
    ProfiledFrame frame;
    a->SetPosition(101, 100);
    precise->SetPosition(111, 110);
    EXPECT_TRUE(Collision_Instance(a.get(), precise.get(), true));
    const uint32_t test = EngineMarkerKey(PROFILE_COLLISION_INSTANCE);
    EXPECT_EQ(frame.Calls({test}), 1);
    EXPECT_EQ(frame.Calls({test, EngineMarkerKey(PROFILE_COMPUTE_BOUNDING_BOX)}), 2);
    EXPECT_EQ(frame.Calls({test, EngineMarkerKey(PROFILE_PRECISE_COLLISION)}), 1);
    // Without the pixel test asked for, none is made.
    EXPECT_TRUE(Collision_Instance(a.get(), precise.get(), false));
    EXPECT_EQ(frame.Calls({test}), 2);
    EXPECT_EQ(frame.Calls({test, EngineMarkerKey(PROFILE_PRECISE_COLLISION)}), 1);
}

TEST_F(Geometry, InstancesCollideOnlyWhenTheirBoxesOverlap) {
    auto a = At(100, 100);
    struct Case {
        const char* label;
        float x, y;
        int32_t sprite;
        bool collide;
    } cases[] = {
        {"edge to edge", 132, 100, 0, false},    {"one pixel over", 131, 100, 0, true},
        {"below, touching", 100, 132, 0, false}, {"no sprite", 100, 100, 5, false},
        {"precise", 110, 110, 2, true},          {"rotated rectangle", 120, 120, 3, true},
    };
    // The box of the first instance ends at pixel 115. At 132 the other box starts at 116 and
    // misses, at 131 it starts at 115 and shares one column. Swapping the arguments and dropping
    // the pixel test must not change the answer, because the masks are solid.
    for (const Case& c : cases) {
        auto b = At(c.x, c.y, c.sprite);
        EXPECT_EQ(Collision_Instance(a.get(), b.get(), true), c.collide) << c.label;
        EXPECT_EQ(Collision_Instance(b.get(), a.get(), false), c.collide) << c.label;
    }
    EXPECT_FALSE(Collision_Instance(a.get(), a.get(), false));
    auto marked = At(100, 100);
    marked->marked = true;
    EXPECT_FALSE(Collision_Instance(a.get(), marked.get(), false));
    EXPECT_FALSE(Collision_Instance(marked.get(), a.get(), false));
}

TEST_F(Geometry, RotatedRectanglesMeetOnlyWhenNoAxisSeparatesThem) {
    // Two diamonds on a diagonal: their boxes overlap either way, their sides meet only when close.
    auto a = At(100, 100, 3);
    // Each diamond reaches 22.6 from its centre, so two of them meet while the horizontal and
    // vertical distances add up to less than 45.3. At (120, 120) the sum is 40. At (130, 130) it
    // is 60, although the boxes still overlap.
    auto b = At(120, 120, 3);
    a->SetImageAngle(45);
    b->SetImageAngle(45);
    EXPECT_TRUE(Collision_Instance(a.get(), b.get(), false));
    b->SetPosition(130, 130);
    EXPECT_FALSE(Collision_Instance(a.get(), b.get(), false));
    b->SetImageAngle(0); // a square whose corner, at (109, 109), reaches into the diamond
    b->SetPosition(125, 125);
    EXPECT_TRUE(Collision_Instance(a.get(), b.get(), false));
    const double square[8] = {0, 0, 10, 0, 10, 10, 0, 10};
    const double touching[8] = {10, 0, 20, 0, 20, 10, 10, 10};
    const double diamond[8] = {15, 0, 20, 5, 15, 10, 10, 5}; // meets the square at one point
    const double over[8] = {9, 0, 19, 0, 19, 10, 9, 10};
    // Shapes that only share an edge or a point do not overlap. The check needs some depth along
    // every axis, as the one unit shared with the last shape provides.
    EXPECT_FALSE(OBB_Overlap(square, touching));
    EXPECT_FALSE(OBB_Overlap(square, diamond));
    EXPECT_TRUE(OBB_Overlap(square, over));
    // A segment is a line of pixels: the top row and the left column of the box are inside it, the
    // bottom and right edges are not, however the box's corners are ordered.
    const double mirrored[8] = {10, 10, 0, 10, 0, 0, 10, 0};
    const struct {
        const char* label;
        double segment[4];
        bool meets;
    } segments[] = {{"crossing", {-5, 5, 15, 5}, true},
                    {"along the top row", {-5, 0, 15, 0}, true},
                    {"along the bottom edge", {-5, 10, 15, 10}, false},
                    {"down the left column", {0, -5, 0, 15}, true},
                    {"down the right edge", {10, -5, 10, 15}, false},
                    {"above", {-5, -1, 15, -1}, false}};
    for (const auto& c : segments) {
        EXPECT_EQ(OBB_OverlapSegment(square, c.segment), c.meets) << c.label;
        EXPECT_EQ(OBB_OverlapSegment(mirrored, c.segment), c.meets) << c.label << ", mirrored";
    }
}

TEST_F(Geometry, PointsRectanglesAndSegmentsAgainstTheBox) {
    auto a = At(100, 100); // box 84 to 115
    EXPECT_FALSE(a->CollisionPoint(116, 84, false));
    // Fractional points count as inside up to, but not at, 116: pixel 115 covers 115 to 116. On
    // the left the box begins at exactly 84.
    EXPECT_TRUE(a->CollisionPoint(115.5f, 84, false));
    EXPECT_TRUE(a->CollisionPoint(84, 84, true));
    EXPECT_FALSE(a->CollisionPoint(83.9f, 84, false));
    auto bare = At(100, 100, 1);
    EXPECT_FALSE(bare->CollisionPoint(100, 100, false)); // no masks, no points

    // The corners come in reversed order and must be sorted first. The rectangle then starts at
    // 115.5, within the last pixel.
    EXPECT_TRUE(a->CollisionRectangle(116, 116, 115.5f, 115.5f, false));
    EXPECT_FALSE(a->CollisionRectangle(116, 0, 200, 200, true));
    EXPECT_TRUE(a->CollisionSegment(100, 90, 100, 110, false)); // vertical, inside
    // The line is y = 50 + x / 2, so it enters the box's columns at y 92 and leaves near 107.5,
    // both inside 84 to 115, although both of its end points lie outside.
    EXPECT_TRUE(a->CollisionSegment(0, 50, 200, 150, false));   // clipped at both sides
    EXPECT_FALSE(a->CollisionSegment(0, 0, 200, 20, false));    // passes above
    EXPECT_FALSE(a->CollisionSegment(116, 90, 140, 90, false));
    a->marked = true;
    EXPECT_FALSE(a->CollisionPoint(100, 100, false));
    EXPECT_FALSE(a->CollisionRectangle(0, 0, 200, 200, false));
    EXPECT_FALSE(a->CollisionSegment(100, 90, 100, 110, false));
}

TEST_F(Geometry, EllipsesAgainstTheBox) {
    auto a = At(100, 100); // box 84 to 115
    struct Case {
        const char* label;
        float x1, y1, x2, y2;
        bool hit;
    } cases[] = {
        {"flat: answered as a rectangle", 100.2f, 50, 100.4f, 95, true},
        {"flat, beside", 120.2f, 50, 120.4f, 95, false},
        {"corner outside the ellipse", 113, 113, 140, 140, false},
        {"corner inside the ellipse", 100, 100, 140, 140, true},
        {"centre's x within the box", 90, 110, 110, 200, true},
        {"apart", 0, 0, 40, 40, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(a->CollisionEllipse(c.x1, c.y1, c.x2, c.y2, false), c.hit) << c.label;
        // This picks out the two flat cases, less than one pixel wide, and holds them to the
        // rectangle's answer with the last argument true as well.
        if (c.x1 > 100 && c.x2 - c.x1 < 1) {
            EXPECT_EQ(a->CollisionEllipse(c.x1, c.y1, c.x2, c.y2, true),
                      a->CollisionRectangle(c.x1, c.y1, c.x2, c.y2, true))
                << c.label;
        }
    }
    // A point on the rim counts as inside: (5, 0) is exactly one radius above the centre (5, 5).
    // The corner (0, 0) of the surrounding rectangle is beyond the rim.
    EXPECT_TRUE(EllipseContainsPoint({0, 0, 10, 10}, 5, 0));
    EXPECT_FALSE(EllipseContainsPoint({0, 0, 10, 10}, 0, 0));
}

TEST_F(Geometry, ASpriteChangeKeepsOnlyFramesThatExist) {
    struct Case {
        float index, after;
    } cases[] = {{3.5f, 0}, {2.9f, 2.9f}, {-1, -1}, {3, 0}};
    // Sprite 4 has frames 0 to 2, so an index of 3 or more goes back to 0 while 2.9 keeps its
    // fraction. A negative index is left as it is.
    for (const Case& c : cases) {
        CInstance instance(100001);
        instance.imageIndex = c.index;
        instance.SetSpriteIndex(4);
        EXPECT_EQ(instance.imageIndex, c.after) << c.index;
        EXPECT_EQ(instance.GetImageNumber(), 3);
        EXPECT_TRUE(instance.bboxDirty);
    }
}

TEST_F(Geometry, ObjectChangesMoveListsOnceAtTheEndOfThePhase) {
    CInstance instance(0, 0, 100001, 0, true);
    instance.ChangeObject(1);
    // The second change comes before the first is finished. The instance keeps object 0 as its
    // previous object, because it is still in that object's list, and it is not queued twice.
    instance.ChangeObject(2);
    EXPECT_EQ(instance.previousObject, ObjectByIndex(0));
    EXPECT_EQ(instance.objectIndex, 2);
    EXPECT_EQ(Run_ObjectChangeList.count, 1);
    EXPECT_EQ(ObjectByIndex(0)->instances.count, 1);
    EXPECT_EQ(ObjectByIndex(1)->instances.count, 0);
    EXPECT_EQ(ObjectByIndex(2)->instances.count, 0);
    EXPECT_EQ(instance.depth, 0); // object 2's, not solid object 1's 40
    // Only now does the instance leave object 0's list and join object 2's. Object 1, passed
    // through on the way, never lists it.
    instance.FinishObjectChange();
    EXPECT_EQ(instance.previousObject, nullptr);
    EXPECT_EQ(ObjectByIndex(0)->instances.count, 0);
    EXPECT_EQ(ObjectByIndex(2)->instances.count, 1);
    // The change list is global and outlives the test, while the instance is a local, so the list
    // is emptied before an entry could refer to an instance that has gone.
    Run_ObjectChangeList.count = 0;
}

} // namespace
