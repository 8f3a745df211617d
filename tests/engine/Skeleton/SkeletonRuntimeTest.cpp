// The skeleton layer on the project's fixture skeleton: reading, refusing damaged texts, posing,
// animating with events and mixing, and the bounding polygons.
#include "Skeleton/Skeleton_Data.h"
#include "Skeleton/Skeleton_Pose.h"
#include "Skeleton/Skeleton_Scramble.h"
#include "tests/support/SkeletonFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <regex>

namespace {

// Checks a skeleton loader and its runtime on a small generated fixture: what is read, which
// damaged texts are refused and with what message, and the numbers that posing, animating and the
// bounding polygons give. Load parses the atlas first and hands it to the skeleton reader, so a
// Loaded value ends with data or with an error text. The refusal tests swap one piece of the
// fixture text and look for a particular message. The posing tests build a skeleton on the loaded
// data and call UpdateWorldTransform before reading world positions.
struct Loaded {
    // Declared before data, so it is destroyed after it; the skeleton data was read against a raw
    // pointer to this atlas.
    std::unique_ptr<CSkAtlas> atlas;
    std::unique_ptr<CSkSkeletonData> data;
    std::string error;
};

// Both parsers write to the same error string. When the atlas is refused the skeleton is not read
// at all, so the error then holds the atlas's reason and data stays null. Tests therefore check
// only data to learn whether the pair loaded.
Loaded Load(const std::string& json, const std::string& atlasText) {
    Loaded loaded;
    loaded.atlas = CSkAtlas::Parse(atlasText.data(), atlasText.size(), nullptr, nullptr, loaded.error);
    if (loaded.atlas)
        loaded.data = CSkSkeletonData::Read(json.data(), json.size(), loaded.atlas.get(), loaded.error);
    return loaded;
}

// The fixture texts are destroyed on return, so the tests rely on the loaded data not pointing
// back into them.
Loaded LoadFixture(const SkeletonFixtureOptions& options = {}) {
    const SkeletonFixture fixture = MakeSkeletonFixture(options);
    return Load(fixture.json, fixture.atlas);
}

// Changes only the first occurrence, so the pattern must be long enough to hit the intended place
// first. A pattern that no longer occurs in the fixture fails the test here and returns the text
// unchanged; without that check, a damage case would seem to show that the loader accepts bad
// input.
std::string Replace(std::string text, const std::string& from, const std::string& to) {
    const size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

class SkeletonRuntime : public ::testing::Test {
  protected:
    // The axis direction is a setting outside any skeleton, so it is set before each test. The
    // expected world coordinates and the sign of the world rotation below depend on it.
    void SetUp() override { SkBone_SetYDown(true); }
};

TEST_F(SkeletonRuntime, TheFixtureReadsWithItsBonesSlotsSkinsAnimationsAndEvents) {
    Loaded loaded = LoadFixture();
    ASSERT_TRUE(loaded.data) << loaded.error;
    const CSkSkeletonData& data = *loaded.data;
    ASSERT_EQ(data.bones.size(), 3u);
    EXPECT_EQ(data.bones[2].parent, 1);
    // Parents must come before their children in this order, because a bone's world transform
    // builds on its parent's: root, body, arm.
    EXPECT_EQ(data.updateOrder, (std::vector<int32_t>{0, 1, 2}));
    ASSERT_EQ(data.slots.size(), 2u);
    EXPECT_EQ(data.slots[1].attachmentName, "box");
    ASSERT_EQ(data.skins.size(), 2u);
    EXPECT_EQ(data.defaultSkin, data.skins[0].get());
    EXPECT_EQ(data.skins[1]->name, "alt");
    ASSERT_EQ(data.animations.size(), 2u);
    EXPECT_EQ(data.animations[0]->name, "walk");
    EXPECT_FLOAT_EQ(data.animations[0]->duration, 1.0f);
    ASSERT_EQ(data.animations[0]->events.size(), 1u);
    EXPECT_EQ(data.animations[0]->events[0].data->name, "step");
    // The first argument is the slot index and the second the attachment name; each skin is asked
    // with the same pair, which is how one skin can replace another's attachment.
    const CSkAttachment* body = data.defaultSkin->Get(0, "body");
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(body->kind, SK_ATTACHMENT_REGION);
    EXPECT_FLOAT_EQ(body->uvs[2], 0.0f); // UL
    // The page is 32 wide and the body region covers x 0 to 16, so its right edge is 16 / 32 =
    // 0.5. The alt skin's region starts at x 16 and ends at the page edge, which gives 1.0 below.
    EXPECT_FLOAT_EQ(body->uvs[4], 0.5f); // UR
    EXPECT_EQ(data.skins[1]->Get(0, "body")->uvs[4], 1.0f);
    EXPECT_EQ(loaded.atlas->regions.size(), 2u);
}

TEST_F(SkeletonRuntime, ScramblingIsUndoneByUnscrambling) {
    std::string text = "{\"bones\": []}";
    std::vector<uint8_t> bytes(text.begin(), text.end());
    Skeleton_Scramble(bytes.data(), bytes.size());
    EXPECT_NE(std::string(bytes.begin(), bytes.end()), text);
    // Both calls work in place and keep the length, so the same buffer goes through the round
    // trip.
    Skeleton_Unscramble(bytes.data(), bytes.size());
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), text);
}

// Every cut of either text is refused with a reason or read whole; none crashes or hangs.
TEST_F(SkeletonRuntime, EveryPrefixOfEitherTextIsRefusedOrReadWithoutHarm) {
    const SkeletonFixture fixture = MakeSkeletonFixture();
    std::string trimmed = fixture.json;
    // A cut that loses only trailing white space still leaves a complete document, so the trimmed
    // length is the border between refused and read. The cast is needed because isspace is
    // undefined for negative char values.
    while (!trimmed.empty() && std::isspace(static_cast<unsigned char>(trimmed.back())))
        trimmed.pop_back();
    for (size_t length = 0; length < fixture.json.size(); ++length) {
        Loaded loaded = Load(fixture.json.substr(0, length), fixture.atlas);
        if (length >= trimmed.size()) {
            EXPECT_TRUE(loaded.data) << length << ": " << loaded.error;
        } else {
            EXPECT_FALSE(loaded.data) << length;
            // Searching backwards from position 0 can match only at the start, so this is a prefix
            // test.
            EXPECT_EQ(loaded.error.rfind("Invalid skeleton JSON", 0), 0u) << length << ": " << loaded.error;
        }
    }
    // Some cuts of the atlas still form a usable one, for instance when only the tail of the last
    // line is lost, so no exact border is checked. A cut may also parse as an atlas and fail
    // later, when the skeleton asks for a region that was cut off. It is enough that more than
    // half are refused, each with a reason.
    size_t refused = 0;
    for (size_t length = 0; length < fixture.atlas.size(); ++length) {
        Loaded loaded = Load(fixture.json, fixture.atlas.substr(0, length));
        if (!loaded.data) {
            ++refused;
            EXPECT_FALSE(loaded.error.empty()) << length;
        }
    }
    EXPECT_GT(refused, fixture.atlas.size() / 2);
}

// One edit and the message it must cause. The error is searched for as a part of the real message,
// so it may leave out a detail: the parent cycle case ends after the colon because either bone of
// the cycle could be named.
struct Damage {
    const char* what;
    const char* from;
    const char* to;
    const char* error;
};

TEST_F(SkeletonRuntime, DamagedSkeletonsAreRefusedWithTheirReason) {
    const std::string json = MakeSkeletonFixture().json;
    // Each edit keeps the rest valid, so only the intended check can object; the emptied bone
    // list, for one, moves the old bones under an unused key. The box has four vertices, thus
    // eight numbers, where five would need ten and three would need six. A weighted vertex is a
    // bone count followed by index, x, y and weight for each bone: [1, 9, 0, 0, 1] names bone 9 of
    // three, and [2, 1, 0, 0, 1] announces two bones but describes one. 1e300 is valid JSON but
    // does not fit in a float.
    const Damage cases[] = {
        {"cyclic parents", R"({ "name": "body", "parent": "root", "length": 16 })",
         R"({ "name": "body", "parent": "arm", "length": 16 })", "Bone parents form a cycle: "},
        {"own parent", R"({ "name": "arm", "parent": "body")", R"({ "name": "arm", "parent": "arm")",
         "Bone parents form a cycle: arm"},
        {"unknown parent", R"("parent": "body")", R"("parent": "leg")", "Parent bone not found: leg"},
        {"second root", R"({ "name": "arm", "parent": "body", )", R"({ "name": "arm", )",
         "Bone has no parent: arm"},
        {"root with a parent", R"({ "name": "root" })", R"({ "name": "root", "parent": "arm" })",
         "The first bone must be the root: root"},
        {"no bones", R"("bones": [)", R"("bones": [], "unused": [)", "Skeleton has no bones"},
        {"slot bone", R"("bone": "arm")", R"("bone": "leg")", "Slot bone not found: leg"},
        {"colour", R"("bone": "body", )", R"("bone": "body", "color": "fffzffff", )",
         "Invalid color: fffzffff"},
        {"too few vertices", R"("vertexCount": 4)", R"("vertexCount": 5)",
         "Vertex count does not match the vertices: box"},
        {"too many vertices", R"("vertexCount": 4)", R"("vertexCount": 3)",
         "Vertex count does not match the vertices: box"},
        {"negative count", R"("vertexCount": 4)", R"("vertexCount": -4)", "Invalid vertex count: box"},
        {"huge count", R"("vertexCount": 4)", R"("vertexCount": 2000000000)", "Invalid vertex count: box"},
        {"weighted bone", R"("vertexCount": 4, "vertices": [ 0, -8, 16, -8, 16, 8, 0, 8 ])",
         R"("vertexCount": 1, "vertices": [ 1, 9, 0, 0, 1 ])", "Invalid weighted vertices: box"},
        {"weighted bone count", R"("vertexCount": 4, "vertices": [ 0, -8, 16, -8, 16, 8, 0, 8 ])",
         R"("vertexCount": 1, "vertices": [ 2, 1, 0, 0, 1 ])",
         "Vertex count does not match the vertices: box"},
        {"skin slot", R"("hitbox": { "box")", R"("legs": { "box")", "Skin slot not found: legs"},
        {"region", R"("path": "body_alt")", R"("path": "head")", "Region not found in atlas: head"},
        {"attachment type", R"("type": "boundingbox")", R"("type": "sphere")",
         "Unknown attachment type: sphere"},
        {"keys out of order", R"({ "time": 1, "angle": 90 })", R"({ "time": -1, "angle": 90 })",
         "Timeline keys out of order in animation: walk"},
        {"animation bone", R"("bones": { "body": { "rotate")", R"("bones": { "leg": { "rotate")",
         "Animation bone not found: leg"},
        {"timeline kind", R"("rotate": [)", R"("spin": [)", "Invalid timeline type for a bone: spin"},
        {"event", R"("name": "step" })", R"("name": "jump" })", "Event not found: jump"},
        {"not a number", R"("x": 16, "length")", R"("x": "16", "length")", "Not a number: x"},
        {"number out of range", R"("x": 16, "length")", R"("x": 1e300, "length")", "Bad number: x"},
        {"curve", R"({ "time": 0, "angle": 0 })", R"({ "time": 0, "angle": 0, "curve": [ 0.25, 0 ] })",
         "Invalid curve"},
        {"text after the end", "}\n}\n", "}\n}\n}", "Invalid skeleton JSON: text after the end"},
        {"not an object", R"({
  "skeleton")",
         R"([{
  "skeleton")",
         "Invalid skeleton JSON"},
    };
    for (const Damage& damage : cases) {
        // Starts from the intact text each time, so damages do not add up.
        const std::string text = Replace(json, damage.from, damage.to);
        Loaded loaded = Load(text, MakeSkeletonFixture().atlas);
        EXPECT_FALSE(loaded.data) << damage.what;
        EXPECT_NE(loaded.error.find(damage.error), std::string::npos) << damage.what << ": " << loaded.error;
    }
}

TEST_F(SkeletonRuntime, DrawOrderKeysAreCheckedAndGiveTheOrder) {
    const std::string json = MakeSkeletonFixture().json;
    const std::string walk = R"("events": [ { "time": 0.5, "name": "step" } ])";
    // Adds a draw order timeline to walk, right after its events, with the given offsets in a
    // single key at 0.25 s.
    auto withOrder = [&](const std::string& offsets) {
        return Replace(json, walk,
                       walk + R"(, "drawOrder": [ { "time": 0.25, "offsets": )" + offsets + " } ]");
    };
    Loaded good = Load(withOrder(R"([ { "slot": "body", "offset": 1 } ])"), MakeSkeletonFixture().atlas);
    ASSERT_TRUE(good.data) << good.error;
    const CSkTimeline& order = good.data->animations[0]->timelines.back();
    ASSERT_EQ(order.kind, SK_TIMELINE_DRAW_ORDER);
    // Offset 1 moves slot 0 one place later, so slot 1 is drawn first. With two slots the swapped
    // list reads the same from place to slot as from slot to place, so this case can't tell the
    // two apart.
    EXPECT_EQ(order.orders[0], (std::vector<int32_t>{1, 0}));
    // With two slots the valid places are 0 and 1. The cases move body to place 2, move it to
    // place -1, list the slots out of their order, and name a slot that does not exist.
    const char* bad[] = {R"([ { "slot": "body", "offset": 2 } ])", R"([ { "slot": "body", "offset": -1 } ])",
                         R"([ { "slot": "hitbox", "offset": 0 }, { "slot": "body", "offset": 0 } ])",
                         R"([ { "slot": "legs", "offset": 0 } ])"};
    for (const char* offsets : bad) {
        Loaded loaded = Load(withOrder(offsets), MakeSkeletonFixture().atlas);
        EXPECT_FALSE(loaded.data) << offsets;
        // The first letter is left out so that the phrase matches with either a capital or a small
        // d.
        EXPECT_NE(loaded.error.find("raw order"), std::string::npos) << offsets << ": " << loaded.error;
    }
}

TEST_F(SkeletonRuntime, DamagedAtlasesAreRefusedWithTheirReason) {
    const std::string atlas = MakeSkeletonFixture().atlas;
    // The size case carries the following region's name in its pattern, which ties it to the
    // region just before body_alt. The page name case puts a key line where the name is expected.
    const Damage cases[] = {
        {"no position", "  xy: 0, 0\n", "", "Atlas region has no position or size: body"},
        {"bad size", "  size: 16, 16\n  orig: 16, 16\n  offset: 0, 0\n  index: -1\nbody_alt",
         "  size: 16\n  orig: 16, 16\n  offset: 0, 0\n  index: -1\nbody_alt",
         "Invalid atlas region size: body"},
        {"bad page size", "size: 32,16", "size: 32,x", "Invalid atlas page size: hero.png"},
        {"page without a name", "\nhero.png\n", "\nfilter: x\n", "Atlas page has no name"},
        {"huge number", "xy: 16, 0", "xy: 99999999999, 0", "Invalid atlas region xy: body_alt"},
    };
    for (const Damage& damage : cases) {
        std::string error;
        const std::string text = Replace(atlas, damage.from, damage.to);
        EXPECT_FALSE(CSkAtlas::Parse(text.data(), text.size(), nullptr, nullptr, error)) << damage.what;
        EXPECT_NE(error.find(damage.error), std::string::npos) << damage.what << ": " << error;
    }
    std::string error;
    EXPECT_FALSE(CSkAtlas::Parse("", 0, nullptr, nullptr, error));
    EXPECT_EQ(error, "Atlas has no pages");
    // The length 18 stops just before the final line break, so the last line has to end with the
    // text itself.
    EXPECT_FALSE(CSkAtlas::Parse("page.png\nsize: 2,2\n", 18, nullptr, nullptr, error));
    EXPECT_EQ(error, "Atlas has no regions");
}

TEST_F(SkeletonRuntime, TheSetupPosePlacesTheRegionAndTheBoxWithYDown) {
    Loaded loaded = LoadFixture();
    ASSERT_TRUE(loaded.data);
    CSkSkeleton skeleton(loaded.data.get());
    // The body bone lands on (100, 50). Its region is 16 by 16 and starts at the bone, hence x 100
    // to 116 and y 42 to 58. The arm sits 16 further along x, so the box spans x 116 to 132.
    skeleton.x = 100, skeleton.y = 50;
    skeleton.UpdateWorldTransform();
    float corners[8];
    const CSkSlot& body = skeleton.slots[0];
    body.attachment->ComputeRegionWorldVertices(skeleton.bones[size_t(body.bone)], corners);
    // BL, UL, UR, BR: the region's bottom lies below on the screen.
    const float expected[8] = {100, 58, 100, 42, 116, 42, 116, 58};
    for (int i = 0; i < 8; ++i)
        EXPECT_NEAR(corners[i], expected[i], 1e-4) << i;
    CSkBounds bounds;
    bounds.Update(skeleton, true);
    // Only the box counts; the region in the other slot gives no polygon.
    ASSERT_EQ(bounds.Count(), 1);
    EXPECT_NEAR(bounds.minX, 116, 1e-4);
    EXPECT_NEAR(bounds.maxX, 132, 1e-4);
    EXPECT_NEAR(bounds.minY, 42, 1e-4);
    EXPECT_NEAR(bounds.maxY, 58, 1e-4);
    EXPECT_TRUE(bounds.ContainsPoint(120, 50));
    // This point lies on the drawn region but left of the box, which begins at x 116. The segment
    // below starts here and crosses that edge.
    EXPECT_FALSE(bounds.ContainsPoint(110, 50));
    EXPECT_TRUE(bounds.IntersectsSegment(110, 50, 120, 50));
    EXPECT_FALSE(bounds.IntersectsSegment(120, 45, 125, 55)); // wholly inside crosses no edge
    // Passes above the box, whose top is at y 42.
    EXPECT_FALSE(bounds.IntersectsSegment(100, 30, 140, 30));
}

TEST_F(SkeletonRuntime, WalkTurnsTheBodyAndFiresItsKeyOnceAPass) {
    Loaded loaded = LoadFixture();
    ASSERT_TRUE(loaded.data);
    CSkSkeleton skeleton(loaded.data.get());
    CSkAnimationStateData stateData(loaded.data.get());
    CSkAnimationState state(&stateData);
    std::vector<std::pair<int32_t, std::string>> fired;
    // Copies the name out of the event, so the checks below do not depend on the event outliving
    // the call.
    state.listener = [&](CSkAnimationState&, int32_t track, int32_t type, const CSkEvent* event, int32_t) {
        EXPECT_EQ(type, SK_EVENT_KEY);
        fired.emplace_back(track, event->data->name);
    };
    state.SetAnimation(0, loaded.data->FindAnimation("walk"), true);
    // Applying before any update shows the pose at time 0. Update only moves the clock; Apply
    // poses the bones and reports the keys passed since the last Apply, so the two must be called
    // in this order.
    state.Apply(skeleton);
    EXPECT_FLOAT_EQ(skeleton.bones[1].rotation, 0);
    state.Update(0.25f);
    state.Apply(skeleton);
    // Walk turns the body from 0 to 90 degrees in one second, so 0.25 s gives 22.5. The key at 0.5
    // s is not reached yet.
    EXPECT_NEAR(skeleton.bones[1].rotation, 22.5f, 1e-4);
    EXPECT_TRUE(fired.empty());
    state.Update(0.5f);
    state.Apply(skeleton);
    EXPECT_NEAR(skeleton.bones[1].rotation, 67.5f, 1e-4);
    ASSERT_EQ(fired.size(), 1u);
    EXPECT_EQ(fired[0], std::make_pair(0, std::string("step")));
    state.Update(-0.5f); // back across the key: nothing fires
    state.Apply(skeleton);
    EXPECT_EQ(fired.size(), 1u);
    state.Update(1.0f); // from 0.25 s to 1.25 s passes the key once more
    state.Apply(skeleton);
    EXPECT_EQ(fired.size(), 2u);
    // The track has looped: 1.25 s is 0.25 s into the second pass.
    EXPECT_NEAR(skeleton.bones[1].rotation, 22.5f, 1e-4);
    skeleton.UpdateWorldTransform();
    // The arm has no rotation of its own in walk and takes the body's. With y down the world angle
    // has the opposite sign of the local one.
    EXPECT_NEAR(skeleton.bones[2].WorldRotationX(), -22.5f, 1e-3); // counter-clockwise on the screen
}

TEST_F(SkeletonRuntime, AMixBlendsTheOldPoseIntoTheNewAndTheSetupPose) {
    Loaded loaded = LoadFixture();
    ASSERT_TRUE(loaded.data);
    CSkSkeleton skeleton(loaded.data.get());
    CSkAnimationStateData stateData(loaded.data.get());
    // A mix is set for one direction, from the first name to the second, and an unknown animation
    // name makes the call return false.
    ASSERT_TRUE(stateData.SetMixByName("walk", "idle", 0.5f));
    EXPECT_FALSE(stateData.SetMixByName("walk", "run", 0.5f));
    CSkAnimationState state(&stateData);
    state.SetAnimation(0, loaded.data->FindAnimation("walk"), true);
    state.Update(0.5f);
    state.Apply(skeleton);
    EXPECT_NEAR(skeleton.bones[1].rotation, 45, 1e-4);
    state.SetAnimation(0, loaded.data->FindAnimation("idle"), true);
    state.Update(0.25f);
    state.Apply(skeleton); // walk at 0.75 s (67.5) half way back to the setup pose
    // The mix is 0.25 / 0.5 = 0.5 done while walk keeps running underneath, so the body keeps 67.5
    // * 0.5 = 33.75 degrees.
    EXPECT_NEAR(skeleton.bones[1].rotation, 33.75f, 1e-3);
    EXPECT_NEAR(skeleton.bones[2].x, 16.25f, 1e-4); // idle's own key, half mixed in
    state.Update(0.5f);
    state.Apply(skeleton);
    // 0.75 s have passed of a 0.5 s mix, so the old entry is dropped and the body is back at its
    // setup angle.
    EXPECT_EQ(state.Track(0)->mixingFrom, nullptr);
    EXPECT_NEAR(skeleton.bones[1].rotation, 0, 1e-4);
    // Without a mix the old animation's bones go back to the setup pose at once.
    state.Update(1.0f);
    state.Apply(skeleton);
    EXPECT_GT(skeleton.bones[2].x, 16.5f);
    // Only walk to idle was given a mix, so this change takes effect at once. Walk has no key for
    // the arm's position, which must return to its setup x of 16 instead of staying where idle
    // left it.
    state.SetAnimation(0, loaded.data->FindAnimation("walk"), true);
    state.Apply(skeleton);
    EXPECT_NEAR(skeleton.bones[2].x, 16, 1e-4);
}

TEST_F(SkeletonRuntime, SkinsSwapTheAttachmentsTheyShareByName) {
    Loaded loaded = LoadFixture();
    ASSERT_TRUE(loaded.data);
    CSkSkeleton skeleton(loaded.data.get());
    // Taken before any skin is set, so it is what the setup pose shows. The later comparisons are
    // by pointer: the slot must refer to the very attachment held by the skin.
    const CSkAttachment* plain = skeleton.slots[0].attachment;
    ASSERT_NE(plain, nullptr);
    ASSERT_TRUE(skeleton.SetSkinByName("alt"));
    EXPECT_EQ(skeleton.slots[0].attachment, loaded.data->skins[1]->Get(0, "body"));
    EXPECT_EQ(skeleton.slots[1].attachment->name, "box"); // only the default skin has it
    // A failed call must leave the current skin in place, which the next line checks.
    EXPECT_FALSE(skeleton.SetSkinByName("nope"));
    EXPECT_EQ(skeleton.skin->name, "alt");
    ASSERT_TRUE(skeleton.SetSkinByName("default"));
    EXPECT_EQ(skeleton.slots[0].attachment, plain);
}

TEST_F(SkeletonRuntime, WeightedBoxesFollowTheirBones) {
    // Three weighted vertices replace the four plain ones: the first two hang on the arm alone
    // (bone 2), and the third is shared half and half by the body (bone 1) and the arm.
    const std::string json =
        Replace(MakeSkeletonFixture().json, R"("vertexCount": 4, "vertices": [ 0, -8, 16, -8, 16, 8, 0, 8 ])",
                R"("vertexCount": 3, "vertices": [ 1, 2, 0, 0, 1, 1, 2, 10, 0, 1,)"
                R"( 2, 1, 0, 0, 0.5, 2, 10, 0, 0.5 ])");
    Loaded loaded = Load(json, MakeSkeletonFixture().atlas);
    ASSERT_TRUE(loaded.data) << loaded.error;
    CSkSkeleton skeleton(loaded.data.get());
    skeleton.UpdateWorldTransform();
    CSkBounds bounds;
    bounds.Update(skeleton, true);
    ASSERT_EQ(bounds.Count(), 1);
    // The body is at x 0 and the arm at x 16. The arm's local 0 and 10 become 16 and 26, and the
    // shared vertex is 0.5 * 0 + 0.5 * (16 + 10) = 13.
    const std::vector<float> expected = {16, 0, 26, 0, 13, 0};
    // Must stop the test on a mismatch, since the loop indexes the polygon by the expected size.
    ASSERT_EQ(bounds.polygons[0].size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_NEAR(bounds.polygons[0][i], expected[i], 1e-4) << i;
}

} // namespace
