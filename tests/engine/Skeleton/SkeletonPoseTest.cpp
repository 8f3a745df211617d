// Bone transform modes, the IK and transform constraints and deform timelines of the skeleton layer, on
// small skeletons whose poses are worked out by hand (y up, no flips).
#include "Skeleton/Skeleton_Data.h"
#include "Skeleton/Skeleton_Pose.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <memory>
#include <string>

namespace {

std::unique_ptr<CSkSkeletonData> Read(const std::string& json) {
    std::string error;
    std::unique_ptr<CSkSkeletonData> data = CSkSkeletonData::Read(json.data(), json.size(), nullptr, error);
    EXPECT_TRUE(data) << error;
    return data;
}

// a, b, c, d and the world position of a bone.
std::array<float, 6> World(const CSkBone& bone) {
    return {bone.a, bone.b, bone.c, bone.d, bone.worldX, bone.worldY};
}

void ExpectNear(const std::array<float, 6>& got, const std::array<float, 6>& want, const std::string& label) {
    for (size_t i = 0; i < got.size(); ++i)
        EXPECT_NEAR(got[i], want[i], 1e-4) << label << ", value " << i;
}

class SkeletonPose : public ::testing::Test {
  protected:
    void SetUp() override { SkBone_SetYDown(false); }
    void TearDown() override { SkBone_SetYDown(false); }
};

// A parent turned a quarter and scaled by 2 in x and by 2 or -2 (a reflection) in y; its child lies 10
// along the parent's x axis and keeps of the parent's transform what its mode says.
TEST_F(SkeletonPose, EachTransformModeTakesItsPartOfTheParent) {
    struct Case {
        const char* mode;
        float parentScaleY;
        std::array<float, 6> world; // a, b, c, d, x, y
    } cases[] = {
        {"normal", 2, {0, -2, 2, 0, 0, 20}},
        {"onlyTranslation", 2, {1, 0, 0, 1, 0, 20}},
        {"noRotationOrReflection", 2, {2, 0, 0, 2, 0, 20}},
        {"noScale", 2, {0, -1, 1, 0, 0, 20}},
        {"noScaleOrReflection", 2, {0, -1, 1, 0, 0, 20}},
        {"normal", -2, {0, 2, 2, 0, 0, 20}},
        {"onlyTranslation", -2, {1, 0, 0, 1, 0, 20}},
        {"noRotationOrReflection", -2, {2, 0, 0, 2, 0, 20}},
        {"noScale", -2, {0, 1, 1, 0, 0, 20}},
        {"noScaleOrReflection", -2, {0, -1, 1, 0, 0, 20}},
    };
    for (const Case& c : cases) {
        const std::string json =
            R"({"bones": [{"name": "root"},
                {"name": "parent", "parent": "root", "rotation": 90, "scaleX": 2, "scaleY": )" +
            std::to_string(c.parentScaleY) + R"(},
                {"name": "child", "parent": "parent", "x": 10, "transform": ")" +
            c.mode + R"("}]})";
        const auto data = Read(json);
        ASSERT_TRUE(data);
        CSkSkeleton skeleton(data.get());
        skeleton.UpdateWorldTransform();
        ExpectNear(World(skeleton.bones[2]), c.world,
                   std::string(c.mode) + " under scaleY " + std::to_string(c.parentScaleY));
    }
    // The older flags name the same modes.
    const auto data = Read(R"({"bones": [{"name": "root"},
        {"name": "parent", "parent": "root", "rotation": 90, "scaleX": 2, "scaleY": 2},
        {"name": "child", "parent": "parent", "x": 10, "inheritRotation": false}]})");
    ASSERT_TRUE(data);
    EXPECT_EQ(data->bones[2].transformMode, SK_TRANSFORM_NO_ROTATION_OR_REFLECTION);
    std::string error;
    const std::string unknown = R"({"bones": [{"name": "root", "transform": "sideways"}]})";
    EXPECT_FALSE(CSkSkeletonData::Read(unknown.data(), unknown.size(), nullptr, error));
    EXPECT_EQ(error, "Unknown transform mode: sideways");
}

// An arm of two bones of length 100 from the origin; the target bone is placed, the constraint bends the
// arm (either way) so that the forearm's tip is on the target, or points the straight arm at a target out
// of reach.
TEST_F(SkeletonPose, TwoBoneIkAtFullMixPutsTheTipOnTheTarget) {
    struct Case {
        float targetX, targetY;
        bool bendPositive;
        float tipX, tipY;
    } cases[] = {
        {120, 80, true, 120, 80},  {120, 80, false, 120, 80}, {-60, 150, true, -60, 150},
        {0, -190, false, 0, -190}, {300, 0, true, 200, 0},    {0, 400, true, 0, 200},
    };
    for (const Case& c : cases) {
        const std::string json = std::string(R"({"bones": [{"name": "root"},
            {"name": "upper", "parent": "root", "length": 100, "rotation": 10},
            {"name": "lower", "parent": "upper", "x": 100, "length": 100, "rotation": 20},
            {"name": "target", "parent": "root", "x": )") +
                                 std::to_string(c.targetX) + R"(, "y": )" + std::to_string(c.targetY) +
                                 R"(}],
            "ik": [{"name": "arm", "bones": ["upper", "lower"], "target": "target", "bendPositive": )" +
                                 (c.bendPositive ? "true" : "false") + "}]}";
        const auto data = Read(json);
        ASSERT_TRUE(data);
        CSkSkeleton skeleton(data.get());
        skeleton.UpdateWorldTransform();
        const CSkBone& lower = skeleton.bones[2];
        const std::string label = std::to_string(c.targetX) + ", " + std::to_string(c.targetY) +
                                  (c.bendPositive ? " bent positive" : " bent negative");
        EXPECT_NEAR(lower.worldX + lower.a * 100, c.tipX, 1e-3) << label;
        EXPECT_NEAR(lower.worldY + lower.c * 100, c.tipY, 1e-3) << label;
        // The two bends of a reachable target are mirror images: the elbow lies on either side.
        const CSkBone& upper = skeleton.bones[1];
        const float side = (upper.a * c.targetY - upper.c * c.targetX);
        if (c.tipX == c.targetX && c.tipY == c.targetY) {
            EXPECT_EQ(side > 0, c.bendPositive) << label;
        }
        // The local pose is left as it was: an animation keys the same values every frame.
        EXPECT_FLOAT_EQ(skeleton.bones[1].rotation, 10) << label;
        EXPECT_FLOAT_EQ(skeleton.bones[2].rotation, 20) << label;
    }
}

// The target moves after a first pose: the next pose follows it; half the mix turns a single bone halfway.
TEST_F(SkeletonPose, IkFollowsAMovedTargetAndItsMixTurnsPartWay) {
    const auto data = Read(R"({"bones": [{"name": "root"},
        {"name": "upper", "parent": "root", "length": 100},
        {"name": "lower", "parent": "upper", "x": 100, "length": 100},
        {"name": "pointer", "parent": "root", "x": 10, "length": 50},
        {"name": "target", "parent": "root", "x": 150, "y": 20}],
        "ik": [{"name": "arm", "bones": ["upper", "lower"], "target": "target"},
               {"name": "aim", "bones": ["pointer"], "target": "target", "mix": 0.5}]})");
    ASSERT_TRUE(data);
    CSkSkeleton skeleton(data.get());
    skeleton.UpdateWorldTransform();
    CSkBone& target = skeleton.bones[4];
    target.x = 30, target.y = 120;
    skeleton.UpdateWorldTransform();
    const CSkBone& lower = skeleton.bones[2];
    EXPECT_NEAR(lower.worldX + lower.a * 100, 30, 1e-3);
    EXPECT_NEAR(lower.worldY + lower.c * 100, 120, 1e-3);
    // The pointer at (10, 0) looks at (30, 120) along atan2(120, 20); half the mix turns it half as far.
    const float half = std::atan2(120.0f, 20.0f) / 2;
    EXPECT_NEAR(skeleton.bones[3].a, std::cos(half), 1e-4);
    EXPECT_NEAR(skeleton.bones[3].c, std::sin(half), 1e-4);
}

// A bone at the origin moved towards a target at (50, 20) turned by 30 degrees (scaled by 3 in one row),
// with a child 10 along it that follows.
TEST_F(SkeletonPose, TransformConstraintsMixTheTargetsWorldTransformIn) {
    const float cos30 = std::cos(30 * 3.14159265f / 180), cos20 = std::cos(20 * 3.14159265f / 180);
    const float sin20 = std::sin(20 * 3.14159265f / 180);
    struct Case {
        const char* what;
        const char* mixes;
        float targetScaleX;
        std::array<float, 6> moved, child;
    } cases[] = {
        {"all the rotation, half the translation",
         R"("rotateMix": 1, "translateMix": 0.5, "scaleMix": 0, "shearMix": 0)",
         1,
         {cos30, -0.5f, 0.5f, cos30, 25, 10},
         {cos30, -0.5f, 0.5f, cos30, 25 + 10 * cos30, 15}},
        {"half the rotation and its offset",
         R"("rotateMix": 0.5, "translateMix": 0, "scaleMix": 0, "shearMix": 0, "rotation": 10)",
         1,
         {cos20, -sin20, sin20, cos20, 0, 0},
         {cos20, -sin20, sin20, cos20, 10 * cos20, 10 * sin20}},
        {"the target's scale and an offset",
         R"("rotateMix": 0, "translateMix": 0, "scaleMix": 1, "shearMix": 0, "scaleX": 0.5)",
         3,
         {3.5f, 0, 0, 1, 0, 0},
         {3.5f, 0, 0, 1, 35, 0}},
    };
    for (const Case& c : cases) {
        const std::string json = std::string(R"({"bones": [{"name": "root"},
            {"name": "target", "parent": "root", "x": 50, "y": 20, "rotation": 30, "scaleX": )") +
                                 std::to_string(c.targetScaleX) + R"(},
            {"name": "moved", "parent": "root"},
            {"name": "child", "parent": "moved", "x": 10}],
            "transform": [{"name": "follow", "bones": ["moved"], "target": "target", )" +
                                 c.mixes + "}]}";
        const auto data = Read(json);
        ASSERT_TRUE(data);
        CSkSkeleton skeleton(data.get());
        skeleton.UpdateWorldTransform();
        ExpectNear(World(skeleton.bones[2]), c.moved, std::string(c.what) + ": moved bone");
        ExpectNear(World(skeleton.bones[3]), c.child, std::string(c.what) + ": its child");
    }
}

TEST_F(SkeletonPose, ConstraintsNamingMissingOrWrongBonesAreRefused) {
    struct Case {
        const char* constraints;
        const char* error;
    } cases[] = {
        {R"("ik": [{"name": "a", "bones": ["nope"], "target": "t"}])", "Constraint bone not found: nope"},
        {R"("ik": [{"name": "a", "bones": ["b1"], "target": "nope"}])", "Target bone not found: nope"},
        {R"("ik": [{"name": "a", "bones": ["b1", "t"], "target": "t"}])",
         "The second bone of an IK constraint must be the first one's child: a"},
        {R"("ik": [{"name": "a", "bones": ["b1", "b2", "t"], "target": "t"}])",
         "Bad bone count in constraint: a"},
        {R"("transform": [{"name": "f", "bones": [], "target": "t"}])", "Bad bone count in constraint: f"},
        {R"("transform": [{"name": "f", "bones": [3], "target": "t"}])", "Not a bone name in f"},
    };
    for (const Case& c : cases) {
        const std::string json = std::string(R"({"bones": [{"name": "root"}, {"name": "b1", "parent": "root"},
            {"name": "b2", "parent": "b1"}, {"name": "t", "parent": "root"}], )") +
                                 c.constraints + "}";
        std::string error;
        EXPECT_FALSE(CSkSkeletonData::Read(json.data(), json.size(), nullptr, error)) << c.constraints;
        EXPECT_EQ(error, c.error) << c.constraints;
    }
}

// A box of three vertices on a bone at (100, 0) and a weighted box of two vertices bound to that bone;
// the animation moves the box's second vertex by (4, 2) and the weighted vertices by (10, 0) and (0, -5)
// over a second. Half way, or the whole way at half the mix, is half of each.
TEST_F(SkeletonPose, DeformTimelinesMoveTheVerticesOfTheirAttachment) {
    const auto data = Read(R"({"bones": [{"name": "root"}, {"name": "b", "parent": "root", "x": 100}],
        "slots": [{"name": "s", "bone": "b", "attachment": "box"},
                  {"name": "w", "bone": "root", "attachment": "wbox"}],
        "skins": {"default": {
            "s": {"box": {"type": "boundingbox", "vertexCount": 3, "vertices": [0, 0, 10, 0, 0, 10]}},
            "w": {"wbox": {"type": "boundingbox", "vertexCount": 2,
                           "vertices": [1, 1, 5, 0, 1, 1, 1, 0, 5, 1]}}}},
        "animations": {"bend": {"deform": {"default": {
            "s": {"box": [{"time": 0}, {"time": 1, "offset": 2, "vertices": [4, 2]}]},
            "w": {"wbox": [{"time": 0}, {"time": 1, "vertices": [10, 0, 0, -5]}]}}}}}})");
    ASSERT_TRUE(data);
    const CSkAnimation* bend = data->FindAnimation("bend");
    ASSERT_NE(bend, nullptr);
    struct Case {
        float time, alpha;
        std::vector<float> box, weighted;
    } cases[] = {
        {0, 1, {100, 0, 110, 0, 100, 10}, {105, 0, 100, 5}},
        {0.5f, 1, {100, 0, 112, 1, 100, 10}, {110, 0, 100, 2.5f}},
        {1, 0.5f, {100, 0, 112, 1, 100, 10}, {110, 0, 100, 2.5f}},
        {1, 1, {100, 0, 114, 2, 100, 10}, {115, 0, 100, 0}},
    };
    for (const Case& c : cases) {
        CSkSkeleton skeleton(data.get());
        SkAnimation_Apply(*bend, skeleton, -1, c.time, false, nullptr, c.alpha);
        skeleton.UpdateWorldTransform();
        CSkBounds bounds;
        bounds.Update(skeleton, false);
        ASSERT_EQ(bounds.Count(), 2);
        const std::string label = "time " + std::to_string(c.time) + ", mix " + std::to_string(c.alpha);
        for (size_t i = 0; i < c.box.size(); ++i)
            EXPECT_NEAR(bounds.polygons[0][i], c.box[i], 1e-4) << label << ", box value " << i;
        for (size_t i = 0; i < c.weighted.size(); ++i)
            EXPECT_NEAR(bounds.polygons[1][i], c.weighted[i], 1e-4) << label << ", weighted value " << i;
        // The setup pose gives the setup shape back.
        skeleton.SetSlotsToSetupPose();
        bounds.Update(skeleton, false);
        EXPECT_NEAR(bounds.polygons[0][2], 110, 1e-4) << label;
    }
    std::string error;
    const std::string past = R"({"bones": [{"name": "root"}], "slots": [{"name": "s", "bone": "root"}],
        "skins": {"default": {"s": {"box": {"type": "boundingbox", "vertexCount": 1, "vertices": [0, 0]}}}},
        "animations": {"a": {"deform": {"default": {"s": {"box": [{"time": 0, "offset": 1, "vertices": [1, 1]}]}}}}}})";
    EXPECT_FALSE(CSkSkeletonData::Read(past.data(), past.size(), nullptr, error));
    EXPECT_EQ(error, "Deform key past its attachment's vertices in animation: a");
}

// Three tracks over one bone: the higher track's rotation wins over the lower's, the middle track's
// translation stays, and a mix on the top track turns from its old rotation to its new one.
TEST_F(SkeletonPose, ThreeTracksLayerAndTheTopOneMixes) {
    const auto data = Read(R"({"bones": [{"name": "root"}, {"name": "b", "parent": "root", "x": 5}],
        "animations": {
            "turn": {"bones": {"b": {"rotate": [{"time": 0, "angle": 30}]}}},
            "slide": {"bones": {"b": {"translate": [{"time": 0, "x": 10, "y": 0}]}}},
            "spin": {"bones": {"b": {"rotate": [{"time": 0, "angle": 90}]}}},
            "spin2": {"bones": {"b": {"rotate": [{"time": 0, "angle": 150}]}}}}})");
    ASSERT_TRUE(data);
    CSkAnimationStateData mixes(data.get());
    ASSERT_TRUE(mixes.SetMixByName("spin", "spin2", 1));
    CSkAnimationState state(&mixes);
    CSkSkeleton skeleton(data.get());
    state.SetAnimation(0, data->FindAnimation("turn"), true);
    state.SetAnimation(1, data->FindAnimation("slide"), true);
    state.SetAnimation(2, data->FindAnimation("spin"), true);
    struct Step {
        const char* what;
        std::function<void()> change;
        float rotation, x;
    } steps[] = {
        {"three tracks", [] {}, 90, 15},
        {"a quarter into the mix",
         [&] {
             state.SetAnimation(2, data->FindAnimation("spin2"), true);
             state.Update(0.25f);
         },
         105, 15},
        {"the mix over", [&] { state.Update(1); }, 150, 15},
        {"the top track cleared", [&] { state.ClearTrack(2); }, 30, 15},
        {"the middle track cleared too", [&] { state.ClearTrack(1); }, 30, 15},
    };
    for (const Step& step : steps) {
        step.change();
        state.Apply(skeleton);
        EXPECT_NEAR(skeleton.bones[1].rotation, step.rotation, 1e-4) << step.what;
        EXPECT_NEAR(skeleton.bones[1].x, step.x, 1e-4) << step.what;
    }
}

// Bones placed by a path constraint on a path attachment of a slot on the root. Straight paths whose handles
// sit at thirds run at even speed, so places along them are found by hand; the eased path (handles on its
// ends) runs x = 100 (3t^2 - 2t^3), whose place at t = 0.25 is 15.625 and, measured by ten equal steps of
// t, at a quarter of the length t = 0.325 and x = 24.821875.
TEST_F(SkeletonPose, PathConstraintsPlaceAndTurnBonesAlongThePath) {
    const std::string line =
        R"("vertexCount": 6, "vertices": [-33.333333, 0, 0, 0, 33.333333, 0, 66.666667, 0, 100, 0, 133.333333, 0])";
    const std::string diagonal =
        R"("vertexCount": 6, "vertices": [0, 0, 0, 0, 33.333333, 33.333333, 66.666667, 66.666667, 100, 100, 100, 100])";
    const std::string eased = R"("vertexCount": 6, "vertices": [0, 0, 0, 0, 0, 0, 100, 0, 100, 0, 100, 0])";
    const std::string loop =
        R"("closed": true, "vertexCount": 6, "vertices": [33.333333, 0, 0, 0, 33.333333, 0, 66.666667, 0, 100, 0, 66.666667, 0])";
    const float h = std::sqrt(0.5f), c225 = std::cos(0.39269908f), s225 = std::sin(0.39269908f);
    struct Case {
        const char* what;
        std::string path, constraint;
        size_t bone;
        std::array<float, 6> world;
    } cases[] = {
        {"halfway along", line, R"("bones": ["b1"], "position": 0.5)", 1, {1, 0, 0, 1, 50, 0}},
        {"a fixed position",
         line,
         R"("bones": ["b1"], "positionMode": "fixed", "position": 30)",
         1,
         {1, 0, 0, 1, 30, 0}},
        {"past the end, straight on", line, R"("bones": ["b1"], "position": 1.2)", 1, {1, 0, 0, 1, 120, 0}},
        {"before the start, straight back",
         line,
         R"("bones": ["b1"], "position": -0.1)",
         1,
         {1, 0, 0, 1, -10, 0}},
        {"half the way there",
         line,
         R"("bones": ["b1"], "position": 0.5, "translateMix": 0.5, "rotateMix": 0)",
         1,
         {1, 0, 0, 1, 25, 5}},
        {"a chain spaced by bone length",
         line,
         R"("bones": ["b1", "b2"], "rotateMode": "chain", "positionMode": "fixed", "position": 10)",
         2,
         {1, 0, 0, 1, 30, 0}},
        {"bones spaced by a fixed length",
         line,
         R"("bones": ["b1", "b2"], "positionMode": "fixed", "position": 10, "spacingMode": "fixed", "spacing": 40)",
         2,
         {1, 0, 0, 1, 50, 0}},
        {"bones spaced by a share of the path",
         line,
         R"("bones": ["b1", "b2"], "positionMode": "fixed", "position": 10, "spacingMode": "percent", "spacing": 0.3)",
         2,
         {1, 0, 0, 1, 40, 0}},
        {"a chain's next bone starts at the tip of the one before",
         line,
         R"("bones": ["b1", "b2"], "rotateMode": "chain", "positionMode": "fixed", "position": 10,
            "spacingMode": "fixed", "spacing": 40)",
         2,
         {1, 0, 0, 1, 30, 0}},
        {"a scaled chain stretches to the next bone",
         line,
         R"("bones": ["b1", "b2"], "rotateMode": "chainScale", "positionMode": "fixed", "position": 10,
            "spacingMode": "fixed", "spacing": 40)",
         1,
         {2, 0, 0, 1, 10, 0}},
        {"turned along the tangent",
         diagonal,
         R"("bones": ["b1"], "position": 0.5)",
         1,
         {h, -h, h, h, 50, 50}},
        {"turned half way",
         diagonal,
         R"("bones": ["b1"], "position": 0.5, "rotateMix": 0.5)",
         1,
         {c225, -s225, s225, c225, 50, 50}},
        {"turned with an offset",
         diagonal,
         R"("bones": ["b1"], "position": 0.5, "rotation": 90)",
         1,
         {-h, -h, h, -h, 50, 50}},
        {"stored lengths: even steps of t",
         R"("constantSpeed": false, "lengths": [100, 100], )" + eased,
         R"("bones": ["b1"], "position": 0.25)",
         1,
         {1, 0, 0, 1, 15.625f, 0}},
        {"constant speed: even steps of length",
         eased,
         R"("bones": ["b1"], "position": 0.25)",
         1,
         {1, 0, 0, 1, 24.821875f, 0}},
        {"a closed path comes back to its start",
         loop,
         R"("bones": ["b1"], "position": 0.75)",
         1,
         {-1, 0, 0, -1, 50, 0}},
        {"a path of one point and a half moves nothing",
         R"("vertexCount": 4, "vertices": [0, 0, 1, 1, 2, 2, 3, 3])",
         R"("bones": ["b1"], "position": 0.5)",
         1,
         {1, 0, 0, 1, 0, 10}},
        {"an open path of one point moves nothing",
         R"("vertexCount": 3, "vertices": [0, 0, 1, 1, 2, 2])",
         R"("bones": ["b1"], "position": 0.5)",
         1,
         {1, 0, 0, 1, 0, 10}},
    };
    for (const Case& test : cases) {
        const auto data =
            Read(R"({"bones": [{"name": "root"}, {"name": "b1", "parent": "root", "y": 10, "length": 20},
            {"name": "b2", "parent": "b1", "x": 5, "length": 20}],
            "slots": [{"name": "p", "bone": "root", "attachment": "path"}],
            "skins": {"default": {"p": {"path": {"type": "path", )" +
                 test.path + R"(}}}},
            "path": [{"name": "c", "target": "p", )" +
                 test.constraint + "}]}");
        ASSERT_TRUE(data) << test.what;
        CSkSkeleton skeleton(data.get());
        skeleton.UpdateWorldTransform();
        std::array<float, 6> got = World(skeleton.bones[test.bone]);
        for (size_t i = 0; i < got.size(); ++i)
            EXPECT_NEAR(got[i], test.world[i], 1e-3) << test.what << ", value " << i;
    }
}

TEST_F(SkeletonPose, DamagedPathConstraintsAndPathsAreRefused) {
    struct Case {
        const char* what;
        std::string json, error;
    } cases[] = {
        {"a target that is no slot",
         R"({"bones": [{"name": "root"}], "path": [{"name": "c", "bones": ["root"], "target": "nowhere"}]})",
         "Path target slot not found: nowhere"},
        {"an unknown rotate mode",
         R"({"bones": [{"name": "root"}], "slots": [{"name": "p", "bone": "root"}],
             "path": [{"name": "c", "bones": ["root"], "target": "p", "rotateMode": "spin"}]})",
         "Unknown rotateMode: spin"},
        {"stored lengths too few for the points",
         R"({"bones": [{"name": "root"}], "slots": [{"name": "p", "bone": "root"}],
             "skins": {"default": {"p": {"a": {"type": "path", "constantSpeed": false, "lengths": [1],
               "vertexCount": 6, "vertices": [0, 0, 0, 0, 0, 0, 1, 0, 1, 0, 1, 0]}}}}})",
         "Path lengths do not match its points: a"},
    };
    for (const Case& test : cases) {
        std::string error;
        EXPECT_FALSE(CSkSkeletonData::Read(test.json.data(), test.json.size(), nullptr, error)) << test.what;
        EXPECT_EQ(error, test.error) << test.what;
    }
}

// Each track shows over the ones below by its alpha; a mix fades the old entry out by its alpha and the new
// one in by its own, over what the lower tracks made. Every case is applied twice: the pose must not creep.
TEST_F(SkeletonPose, TrackAlphasBlendEachTrackOverTheOnesBelow) {
    const auto data = Read(R"({"bones": [{"name": "root"}, {"name": "b", "parent": "root", "x": 5}],
        "animations": {
            "turn30": {"bones": {"b": {"rotate": [{"time": 0, "angle": 30}]}}},
            "turn90": {"bones": {"b": {"rotate": [{"time": 0, "angle": 90}]}}},
            "spin150": {"bones": {"b": {"rotate": [{"time": 0, "angle": 150}]}}},
            "slide": {"bones": {"b": {"translate": [{"time": 0, "x": 10, "y": 0}]}}}}})");
    ASSERT_TRUE(data);
    CSkAnimationStateData mixes(data.get());
    ASSERT_TRUE(mixes.SetMixByName("turn90", "spin150", 1));
    ASSERT_TRUE(mixes.SetMixByName("slide", "turn90", 1));
    struct Layer {
        int32_t track;
        const char* animation;
        float alpha;
    };
    struct Case {
        const char* what;
        std::vector<Layer> layers; // set in order; a second one on a track mixes from the first
        float update;
        float rotation, x;
    } cases[] = {
        {"the lowest track at half shows half its key over the setup pose", {{0, "turn30", 0.5f}}, 0, 15, 5},
        {"a middle track at half", {{0, "turn30", 1}, {1, "turn90", 0.5f}}, 0, 60, 5},
        {"three tracks, two at half",
         {{0, "turn30", 1}, {1, "turn90", 0.5f}, {2, "spin150", 0.5f}},
         0,
         105,
         5},
        {"a quarter into a mix to an entry at half",
         {{0, "turn30", 1}, {1, "turn90", 1}, {1, "spin150", 0.5f}},
         0.25f,
         30 + 0.75f * 60 + 0.5f * 0.25f * 120,
         5},
        {"a quarter into a mix from what the new entry does not key",
         {{0, "turn30", 1}, {1, "slide", 1}, {1, "turn90", 1}},
         0.25f,
         30 + 0.25f * 60,
         5 + 0.75f * 10},
        {"a mix on the lowest track from an entry at half",
         {{0, "turn90", 0.5f}, {0, "spin150", 1}},
         0.25f,
         0.75f * 0.5f * 90 + 0.25f * 150,
         5},
    };
    for (const Case& test : cases) {
        CSkAnimationState state(&mixes);
        CSkSkeleton skeleton(data.get());
        for (const Layer& layer : test.layers)
            state.SetAnimation(layer.track, data->FindAnimation(layer.animation), true)->alpha = layer.alpha;
        state.Update(test.update);
        for (int pass = 0; pass < 2; ++pass) {
            state.Apply(skeleton);
            EXPECT_NEAR(skeleton.bones[1].rotation, test.rotation, 1e-4) << test.what << ", pass " << pass;
            EXPECT_NEAR(skeleton.bones[1].x, test.x, 1e-4) << test.what << ", pass " << pass;
        }
    }
}

} // namespace
