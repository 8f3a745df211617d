// Animated constraint values and the order constraints run in, on small skeletons whose poses are
// worked out by hand (y up, no flips).
#include "Skeleton/Skeleton_Data.h"
#include "Skeleton/Skeleton_Pose.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

std::unique_ptr<CSkSkeletonData> ReadConstrained(const std::string& json) {
    std::string error;
    std::unique_ptr<CSkSkeletonData> data = CSkSkeletonData::Read(json.data(), json.size(), nullptr, error);
    EXPECT_TRUE(data) << error;
    return data;
}

struct BonePoint {
    float x, y;
};

void ExpectBoneAt(const CSkSkeleton& skeleton, const char* bone, BonePoint want, const std::string& label) {
    const CSkBone* found = const_cast<CSkSkeleton&>(skeleton).FindBone(bone);
    ASSERT_NE(found, nullptr) << bone;
    EXPECT_NEAR(found->worldX, want.x, 1e-3) << label << ": " << bone << " x";
    EXPECT_NEAR(found->worldY, want.y, 1e-3) << label << ": " << bone << " y";
}

// The skeleton in the pose of one animation played from its start for `time` seconds.
void PoseAt(CSkSkeleton& skeleton, CSkAnimationStateData& mixes, const CSkAnimation* animation, float time) {
    CSkAnimationState state(&mixes);
    state.SetAnimation(0, animation, false);
    state.Update(time);
    state.Apply(skeleton);
    skeleton.UpdateWorldTransform();
}

class SkeletonConstraints : public ::testing::Test {
  protected:
    void SetUp() override { SkBone_SetYDown(false); }
    void TearDown() override { SkBone_SetYDown(false); }
};

// A straight path from (0, 0) to (100, 0) whose handles sit at thirds, so that a share of its length is
// the same share of x.
const char* const kLinePath = R"("type": "path", "vertexCount": 6,
    "vertices": [-33.333333, 0, 0, 0, 33.333333, 0, 66.666667, 0, 100, 0, 133.333333, 0])";

// Four constraints, each keyed by "keys" over one second:
// - "aim" turns "pointer" (at the origin, "tip" 10 along it) towards "up" at (0, 50): its mix goes
//   0 -> 1, so the pointer turns 90 * mix degrees;
// - "follow" pulls "follower" at (100, 0) towards "goal" at (100, 40): its translate mix goes 0 -> 1;
// - "ride" puts "rider" on the line path: its position is 0.2 and held (stepped) until 0.5 s, where it
//   is 0.4, then goes linearly to 0.8 at 1 s;
// - "arm" bends two bones of length 100 to reach (120, 80): the elbow lies 69.282 off the midpoint
//   (60, 40), at (98.43076, -17.64616) bent positive and (21.56924, 97.64616) bent negative; the key at
//   1 s bends it negative.
// "rest" keys nothing.
std::string KeyedSkeleton() {
    return std::string(R"({"bones": [{"name": "root"},
        {"name": "pointer", "parent": "root", "length": 10}, {"name": "tip", "parent": "pointer", "x": 10},
        {"name": "up", "parent": "root", "y": 50},
        {"name": "follower", "parent": "root", "x": 100}, {"name": "goal", "parent": "root", "x": 100, "y": 40},
        {"name": "rider", "parent": "root", "y": -30, "length": 5},
        {"name": "upper", "parent": "root", "length": 100},
        {"name": "lower", "parent": "upper", "x": 100, "length": 100},
        {"name": "reach", "parent": "root", "x": 120, "y": 80}],
        "slots": [{"name": "p", "bone": "root", "attachment": "line"}],
        "skins": {"default": {"p": {"line": {)") +
           kLinePath + R"(}}}},
        "ik": [{"name": "aim", "bones": ["pointer"], "target": "up", "mix": 0},
               {"name": "arm", "bones": ["upper", "lower"], "target": "reach"}],
        "transform": [{"name": "follow", "bones": ["follower"], "target": "goal",
                       "rotateMix": 0, "translateMix": 0, "scaleMix": 0, "shearMix": 0}],
        "path": [{"name": "ride", "bones": ["rider"], "target": "p", "position": 0.1}],
        "animations": {
          "keys": {
            "ik": {"aim": [{"time": 0, "mix": 0}, {"time": 1, "mix": 1}],
                   "arm": [{"time": 0}, {"time": 1, "bendPositive": false}]},
            "transform": {"follow": [{"time": 0, "rotateMix": 0, "translateMix": 0, "scaleMix": 0, "shearMix": 0},
                                     {"time": 1, "rotateMix": 0, "translateMix": 1, "scaleMix": 0, "shearMix": 0}]},
            "paths": {"ride": {"position": [{"time": 0, "position": 0.2, "curve": "stepped"},
                                            {"time": 0.5, "position": 0.4}, {"time": 1, "position": 0.8}]}}},
          "rest": {}}})";
}

TEST_F(SkeletonConstraints, AnimationsKeyConstraintMixesPositionsAndBends) {
    const auto data = ReadConstrained(KeyedSkeleton());
    ASSERT_TRUE(data);
    const BonePoint bentPositive{98.43076f, -17.64616f}, bentNegative{21.56924f, 97.64616f};
    struct Case {
        float time;
        BonePoint tip, follower, rider, elbow;
    } cases[] = {
        {0, {10, 0}, {100, 0}, {20, 0}, bentPositive},
        {0.25f, {9.238795f, 3.826834f}, {100, 10}, {20, 0}, bentPositive},
        {0.5f, {7.071068f, 7.071068f}, {100, 20}, {40, 0}, bentPositive},
        {0.75f, {3.826834f, 9.238795f}, {100, 30}, {60, 0}, bentPositive},
        {1, {0, 10}, {100, 40}, {80, 0}, bentNegative},
    };
    CSkAnimationStateData mixes(data.get());
    for (const Case& c : cases) {
        CSkSkeleton skeleton(data.get());
        PoseAt(skeleton, mixes, data->FindAnimation("keys"), c.time);
        const std::string label = "at " + std::to_string(c.time) + " s";
        ExpectBoneAt(skeleton, "tip", c.tip, label);
        ExpectBoneAt(skeleton, "follower", c.follower, label);
        ExpectBoneAt(skeleton, "rider", c.rider, label);
        ExpectBoneAt(skeleton, "lower", c.elbow, label);
    }
}

// A path constraint places "b1" at 10 along the line path and "b2" a keyed spacing further on (10 -> 50,
// linear); its translate mix goes 0 -> 1 along the curve (0.5, 0, 0.5, 1), whose sample at t = 0.2 lies
// at x = 1.5 * 0.2 * 0.8 + 0.008 = 0.248, y = 3 * 0.8 * 0.04 + 0.008 = 0.104. The bones start at
// (0, -20) and (0, -40) and move towards their places on the path by that mix.
TEST_F(SkeletonConstraints, PathSpacingAndMixTimelinesFollowTheirCurves) {
    const auto data = ReadConstrained(std::string(R"({"bones": [{"name": "root"},
        {"name": "b1", "parent": "root", "y": -20}, {"name": "b2", "parent": "root", "y": -40}],
        "slots": [{"name": "p", "bone": "root", "attachment": "line"}],
        "skins": {"default": {"p": {"line": {)") +
                                      kLinePath + R"(}}}},
        "path": [{"name": "ride", "bones": ["b1", "b2"], "target": "p", "positionMode": "fixed", "position": 10,
                  "spacingMode": "fixed"}],
        "animations": {"keys": {"paths": {"ride": {
            "spacing": [{"time": 0, "spacing": 10}, {"time": 1, "spacing": 50}],
            "mix": [{"time": 0, "translateMix": 0, "curve": [0.5, 0, 0.5, 1]}, {"time": 1}]}}}}})");
    ASSERT_TRUE(data);
    struct Case {
        float time;
        BonePoint b1, b2;
    } cases[] = {
        {0, {0, -20}, {0, -40}},
        {0.248f, {1.04f, -17.92f}, {29.92f * 0.104f, -40 + 40 * 0.104f}},
        {0.5f, {5, -10}, {20, -20}},
        {1, {10, 0}, {60, 0}},
    };
    CSkAnimationStateData mixes(data.get());
    for (const Case& c : cases) {
        CSkSkeleton skeleton(data.get());
        PoseAt(skeleton, mixes, data->FindAnimation("keys"), c.time);
        const std::string label = "at " + std::to_string(c.time) + " s";
        ExpectBoneAt(skeleton, "b1", c.b1, label);
        ExpectBoneAt(skeleton, "b2", c.b2, label);
    }
}

// Leaving "keys" at its end: at once, everything it keyed is back at the setup values (mix 0, translate
// mix 0, position 0.1, bent positive); a quarter into a one-second mix, three quarters of the keyed
// change remain (mix 0.75 turns the pointer 67.5 degrees, position 0.1 + 0.75 * 0.7), and the bend,
// which cannot be mixed, is the setup one.
TEST_F(SkeletonConstraints, ConstraintValuesGoBackToSetupOrMixOut) {
    const auto data = ReadConstrained(KeyedSkeleton());
    ASSERT_TRUE(data);
    struct Case {
        const char* what;
        float mix;
        BonePoint tip, follower, rider;
    } cases[] = {
        {"replaced without a mix", 0, {10, 0}, {100, 0}, {10, 0}},
        {"a quarter into a mix", 1, {3.826834f, 9.238795f}, {100, 30}, {62.5f, 0}},
    };
    for (const Case& c : cases) {
        CSkAnimationStateData mixes(data.get());
        if (c.mix > 0) {
            ASSERT_TRUE(mixes.SetMixByName("keys", "rest", c.mix));
        }
        CSkSkeleton skeleton(data.get());
        CSkAnimationState state(&mixes);
        state.SetAnimation(0, data->FindAnimation("keys"), false);
        state.Update(1);
        state.Apply(skeleton);
        state.SetAnimation(0, data->FindAnimation("rest"), false);
        state.Update(0.25f);
        // Twice: a mix must not creep.
        for (int pass = 0; pass < 2; ++pass) {
            state.Apply(skeleton);
            skeleton.UpdateWorldTransform();
            const std::string label = std::string(c.what) + ", pass " + std::to_string(pass);
            ExpectBoneAt(skeleton, "tip", c.tip, label);
            ExpectBoneAt(skeleton, "follower", c.follower, label);
            ExpectBoneAt(skeleton, "rider", c.rider, label);
            ExpectBoneAt(skeleton, "lower", {98.43076f, -17.64616f}, label);
        }
    }
}

// A path constraint and an IK constraint that depend on each other, run in either order. The path puts
// its bone halfway along the line path, at (50, 0), turned along it; the IK turns "pointer" towards its
// target; "tip" lies 10 along the pointer.
// - The path moves the IK's target "goal" from (0, 50): IK first aims up, path first aims along x.
// - The path moves the pointer itself from the origin and IK aims it at (50, 40): IK first aims at
//   atan2(40, 50), then the path moves and turns it along x; path first leaves it at (50, 0) and IK
//   turns it there, straight up.
TEST_F(SkeletonConstraints, ConstraintsRunInTheTextsOrder) {
    struct Case {
        const char* what;
        const char* rideBone;  // what the path moves
        const char* aimTarget; // what the IK aims at
        const char* orders;    // the "order" members of the path and the IK constraint
        BonePoint tip;
    } cases[] = {
        {"without orders IK runs first, aiming at the target before it moves", "goal", "goal", "", {0, 10}},
        {"equal orders keep IK first", "goal", "goal", R"(, "order": 3)", {0, 10}},
        {"path before IK: IK aims at the moved target", "goal", "goal", "path first", {10, 0}},
        {"IK before path: the path moves and turns the aimed bone", "pointer", "fixed", "", {60, 0}},
        {"path before IK: IK turns the bone where the path put it",
         "pointer",
         "fixed",
         "path first",
         {50, 10}},
    };
    for (const Case& c : cases) {
        const bool pathFirst = std::string(c.orders) == "path first";
        const std::string pathOrder = pathFirst ? R"(, "order": 1)" : c.orders;
        const std::string ikOrder = pathFirst ? R"(, "order": 2)" : c.orders;
        const std::string json = std::string(R"({"bones": [{"name": "root"},
            {"name": "pointer", "parent": "root", "length": 10}, {"name": "tip", "parent": "pointer", "x": 10},
            {"name": "goal", "parent": "root", "y": 50}, {"name": "fixed", "parent": "root", "x": 50, "y": 40}],
            "slots": [{"name": "p", "bone": "root", "attachment": "line"}],
            "skins": {"default": {"p": {"line": {)") +
                                 kLinePath + R"(}}}},
            "ik": [{"name": "aim", "bones": ["pointer"], "target": ")" +
                                 c.aimTarget + "\"" + ikOrder + R"(}],
            "path": [{"name": "ride", "bones": [")" +
                                 c.rideBone + R"("], "target": "p", "position": 0.5)" + pathOrder + "}]}";
        const auto data = ReadConstrained(json);
        ASSERT_TRUE(data) << c.what;
        CSkSkeleton skeleton(data.get());
        skeleton.UpdateWorldTransform();
        ExpectBoneAt(skeleton, "tip", c.tip, c.what);
        // The pose is the same the second time: nothing of one pose leaks into the next.
        skeleton.UpdateWorldTransform();
        ExpectBoneAt(skeleton, "tip", c.tip, std::string(c.what) + ", again");
    }
}

// All three kinds by order, a transform constraint between: "order" 0 path, 1 transform, 2 IK. The path
// puts "a" at (50, 0); the transform pulls "b" all the way to "a"; IK aims "pointer" at "b".
TEST_F(SkeletonConstraints, EachConstraintSeesWhatTheOnesBeforeItDid) {
    const auto data = ReadConstrained(std::string(R"({"bones": [{"name": "root"},
        {"name": "pointer", "parent": "root", "length": 10}, {"name": "tip", "parent": "pointer", "x": 10},
        {"name": "a", "parent": "root", "y": 50}, {"name": "b", "parent": "root", "x": -20, "y": -20}],
        "slots": [{"name": "p", "bone": "root", "attachment": "line"}],
        "skins": {"default": {"p": {"line": {)") +
                                      kLinePath + R"(}}}},
        "ik": [{"name": "aim", "bones": ["pointer"], "target": "b", "order": 2}],
        "transform": [{"name": "pull", "bones": ["b"], "target": "a", "order": 1,
                       "rotateMix": 0, "scaleMix": 0, "shearMix": 0}],
        "path": [{"name": "ride", "bones": ["a"], "target": "p", "position": 0.5, "order": 0}]})");
    ASSERT_TRUE(data);
    ASSERT_EQ(data->constraintOrder.size(), 3u);
    EXPECT_EQ(data->constraintOrder[0].kind, SK_CONSTRAINT_PATH);
    EXPECT_EQ(data->constraintOrder[1].kind, SK_CONSTRAINT_TRANSFORM);
    EXPECT_EQ(data->constraintOrder[2].kind, SK_CONSTRAINT_IK);
    CSkSkeleton skeleton(data.get());
    skeleton.UpdateWorldTransform();
    ExpectBoneAt(skeleton, "a", {50, 0}, "path");
    ExpectBoneAt(skeleton, "b", {50, 0}, "transform");
    ExpectBoneAt(skeleton, "tip", {10, 0}, "IK");
}

// An IK constraint at mix 0 run after a transform constraint must leave the world transform that the
// transform constraint made, turned, scaled, reflected or sheared, under a turned and scaled parent: IK
// starts from local values taken back from that world transform.
TEST_F(SkeletonConstraints, IkAfterATransformConstraintStartsFromItsWorldTransform) {
    const char* const targets[] = {
        R"("rotation": 30, "scaleX": 2)",
        R"("rotation": 30, "scaleX": 2, "scaleY": -1)",
        R"("rotation": -120, "scaleX": 0.5, "scaleY": 3, "shearY": 20)",
        R"("rotation": 170, "scaleX": -1.5, "shearX": 10)",
    };
    for (const char* target : targets) {
        std::string json = std::string(R"({"bones": [{"name": "root"},
            {"name": "base", "parent": "root", "x": 5, "rotation": 45, "scaleX": 1.5},
            {"name": "moved", "parent": "base", "x": 10, "length": 10}, {"name": "tip", "parent": "moved", "x": 10},
            {"name": "target", "parent": "root", "x": 40, "y": -30, )") +
                           target + R"(}],
            "transform": [{"name": "copy", "bones": ["moved"], "target": "target"}]IK})";
        const size_t ik = json.find("IK");
        const auto alone = ReadConstrained(std::string(json).erase(ik, 2));
        const auto withIk = ReadConstrained(json.replace(
            ik, 2,
            R"(, "ik": [{"name": "still", "bones": ["moved"], "target": "root", "mix": 0, "order": 1}])"));
        ASSERT_TRUE(alone && withIk) << target;
        CSkSkeleton want(alone.get()), got(withIk.get());
        want.UpdateWorldTransform();
        got.UpdateWorldTransform();
        for (size_t bone : {size_t(2), size_t(3)}) {
            const CSkBone &w = want.bones[bone], &g = got.bones[bone];
            const float wantValues[] = {w.a, w.b, w.c, w.d, w.worldX, w.worldY};
            const float gotValues[] = {g.a, g.b, g.c, g.d, g.worldX, g.worldY};
            for (size_t i = 0; i < 6; ++i)
                EXPECT_NEAR(gotValues[i], wantValues[i], 1e-3)
                    << target << ", bone " << bone << ", value " << i;
        }
    }
}

TEST_F(SkeletonConstraints, ConstraintTimelinesNamingWhatIsNotThereAreRefused) {
    struct Case {
        const char* timelines;
        const char* error;
    } cases[] = {
        {R"("ik": {"nope": [{"time": 0}]})", "IK constraint not found: nope"},
        {R"("transform": {"nope": [{"time": 0}]})", "Transform constraint not found: nope"},
        {R"("paths": {"nope": {"position": [{"time": 0}]}})", "Path constraint not found: nope"},
        {R"("path": {"nope": {"position": [{"time": 0}]}})", "Path constraint not found: nope"},
        {R"("paths": {"ride": {"speed": [{"time": 0}]}})",
         "Invalid timeline type for a path constraint: speed"},
        {R"("ik": {"aim": [{"time": 1}, {"time": 0}]})", "Timeline keys out of order in animation: a"},
        {R"("transform": {"follow": [{"time": 0, "rotateMix": "all"}]})", "Not a number: rotateMix"},
        {R"("ik": {"aim": {"time": 0}})", "Not an array: aim"},
    };
    for (const Case& c : cases) {
        const std::string json = std::string(R"({"bones": [{"name": "root"}, {"name": "b", "parent": "root"}],
            "slots": [{"name": "p", "bone": "root"}],
            "ik": [{"name": "aim", "bones": ["b"], "target": "root"}],
            "transform": [{"name": "follow", "bones": ["b"], "target": "root"}],
            "path": [{"name": "ride", "bones": ["b"], "target": "p"}],
            "animations": {"a": {)") +
                                 c.timelines + "}}}";
        std::string error;
        EXPECT_FALSE(CSkSkeletonData::Read(json.data(), json.size(), nullptr, error)) << c.timelines;
        EXPECT_EQ(error, c.error) << c.timelines;
    }
}

} // namespace
