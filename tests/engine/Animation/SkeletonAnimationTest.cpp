// Skeleton sprites in a running room: the fixture skeleton as a package sprite shown by an instance, its
// frames, key events, bones, lists, drawing into the batch and collision tests.
#include "Animation/SkeletonAnimation_Class.h"
#include "Function/Function_Data_Structures.h"
#include "Graphics/Graphics_Draw.h"
#include "Object/Instance.h"
#include "Object/Instance_Geometry.h"
#include "Room/CRoom.h"
#include "Run/Run_Command.h"
#include "Run/Run_Room.h"
#include "Runner/Runner_Startup.h"
#include "Sprite/Sprite_Class.h"
#include "Sprite/Sprite_Main.h"
#include "Support/Support_Data_Structures.h"
#include "Variable/Variable_Instance.h"
#include "tests/engine/Function/BuiltinCall.h"
#include "tests/support/RendererFixture.h"
#include "tests/support/RoomGame.h"
#include "tests/support/SkeletonFixture.h"
#include "tools/packer/ObjectRecords.h"

#include <cmath>
#include <cstring>

namespace {

using room_game::Actions;
using room_game::kAnimationEvent;
using room_game::kAnimationUpdate;

// Instance ids given to the room record. The tests look instances up by them, and the log lines
// carry them too ("animation update 100001"), so a change here must also reach those strings.
constexpr int32_t kHero = 100001, kOther = 100002;

// Keeps the fixture's sprite and replaces the objects and rooms around it: one logging object and
// one room with two instances of it, 30 units apart in x. Both instances therefore share sprite 0,
// which the bone data test relies on, while their collision boxes stay clear of each other.
packer::PackageContents HeroGame(const SkeletonFixture& fixture) {
    packer::PackageContents contents = SkeletonFixtureContents(fixture);
    packer::ObjectRecord hero = room_game::LoggingObject("obj_hero", {kAnimationUpdate, kAnimationEvent});
    // Index of the skeleton sprite in the package, the same 0 the builtins below receive as their
    // sprite argument.
    hero.spriteWord = 0;
    contents.objects = {hero};
    packer::RoomRecord room = room_game::RoomWith(
        "room_walk", {room_game::InstanceOf(0, kHero, 50, 50), room_game::InstanceOf(0, kOther, 80, 50)});
    room.speed = 30;
    contents.rooms = {room};
    return contents;
}

// Loads the hero game headless, restarts it so that the room's instances exist, then keeps the
// hero and its skeleton at hand for the tests. The base fixture is set up first and torn down
// last, so the recording device is there for the whole life of the game.
class SkeletonGame : public RendererTest {
  protected:
    void SetUp() override {
        RendererTest::SetUp();
        CommandLine_ResetAll();
        CommandLine.headless = true;
        // Installed before the load, because the failure messages below print what the consoles
        // caught.
        consoles.Install();
        InitVELFunctions();
        ASSERT_TRUE(game.Load(HeroGame(MakeSkeletonFixture()), packer::GameChunkOrder()))
            << consoles.error.text;
        // The instances can be looked up only after this.
        Run_Restart();
        hero = InstanceById(kHero);
        ASSERT_NE(hero, nullptr);
        skeleton = hero->GetSkeleton();
        ASSERT_NE(skeleton, nullptr) << consoles.debug.text;
    }
    void TearDown() override {
        // A global, reset so that a room change requested in one test does not carry over into the
        // next.
        PendingRoomChange = -1;
        BuiltinFunction_FreeAll();
        CommandLine_ResetAll();
        RendererTest::TearDown();
    }
    // Seconds on track 0, not frames: frame 12 of the walk reads 0.4. Track 0 must hold an
    // animation, since the result of Track is used without a null check.
    float TrackTime() const { return skeleton->state->Track(0)->time; }
    // Poses at a fixed place, scale and angle, so that only the frame differs between calls. With
    // an instance, its animation update and key events run; with the default null, the skeleton
    // moves and no one is told.
    void PoseAt(int32_t frame, CInstance* instance = nullptr) {
        skeleton->Pose(frame, 50, 50, 1, 1, 0, instance);
    }

    room_game::RoomGame game;
    // Both are filled by SetUp and only borrowed; the fixture never frees them.
    CInstance* hero = nullptr;
    CSkeletonInstance* skeleton = nullptr;
};

TEST_F(SkeletonGame, ThePackageRecordGivesASkeletonSpriteWhoseFramesComeFromItsAnimation) {
    const CSprite* sprite = Sprite_Data(0);
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(sprite->kind, SPRITE_KIND_SKELETON);
    // The sprite's own count is a fixed constant. The real length depends on the animation being
    // played, so it is asked of the instance: 30 here for the walk, 60 once another test sets
    // "idle".
    EXPECT_EQ(sprite->frameCount, SPRITE_SKELETON_FRAMES);
    ASSERT_TRUE(sprite->skeleton && sprite->skeleton->IsValid());
    EXPECT_EQ(hero->GetImageNumber(), 30);
    EXPECT_EQ(CallBuiltin("skeleton_animation_get_frames", {"walk"}, hero).real, 30);
    EXPECT_FLOAT_EQ(CallBuiltin("skeleton_animation_get_duration", {"walk"}, hero).real, 1.0);
    EXPECT_EQ(CallBuiltin("skeleton_animation_get_frames", {"run"}, hero).real, 0);
    EXPECT_EQ(CallBuiltin("skeleton_animation_get_duration", {"run"}, hero).real, 0);
    // One warning for each of the two failed queries above, which both answer 0.
    EXPECT_EQ(consoles.debug.Lines("WARNING: Could not find animation \"run\"\n").size(), 2u);
    // The page's texture came from the record's PNG bytes.
    const CSkAtlasPage& page = sprite->skeleton->atlas->pages[0];
    EXPECT_GT(page.texture, 0);
    EXPECT_EQ(page.width, 32);
}

TEST_F(SkeletonGame, FramesMoveTheAnimationByTheirDifferenceWrappingForwardAtTheEnd) {
    PoseAt(0);
    for (int32_t frame = 1; frame <= 10; ++frame) {
        PoseAt(frame);
        EXPECT_NEAR(TrackTime(), frame / 30.0f, 1e-5) << frame;
    }
    // Going from 5 to 3 is a difference of minus 2, so the track runs backwards to 3 / 30 and is
    // not taken for a wrap.
    PoseAt(5);
    PoseAt(3);
    EXPECT_NEAR(TrackTime(), 3 / 30.0f, 1e-5);
    PoseAt(29);
    PoseAt(30); // the wrap to the start counts as one step forward
    EXPECT_NEAR(TrackTime(), 30 / 30.0f, 1e-5);
    // The track time has reached 1.0 and is not folded back to 0; it is GetFrame that wraps the 30
    // frames of the walk and answers 0.
    EXPECT_NEAR(skeleton->GetFrame(0), 0, 1e-3);
    // A pose at the same frame and place is skipped, unless a track time was set.
    skeleton->SetFrame(0, 12);
    EXPECT_NEAR(TrackTime(), 12 / 30.0f, 1e-5);
    // Frame 30 was also the last one posed, so without SetFrame this call would be skipped. Here
    // it runs with a difference of 0: the track stays at 0.4 seconds and the bones are brought up
    // to that time, which also clears the dirty flag.
    PoseAt(30);
    EXPECT_NEAR(skeleton->skeleton->bones[1].rotation, 36, 1e-3);
    EXPECT_FALSE(skeleton->dirty);
    // Setting the animation on track 0 starts its frames again.
    CallBuiltin("skeleton_animation_set", {"idle"}, hero);
    EXPECT_EQ(skeleton->lastFrame, 0);
    EXPECT_EQ(TextOf(CallBuiltin("skeleton_animation_get", {}, hero)), "idle");
    EXPECT_EQ(hero->GetImageNumber(), 60);
}

TEST_F(SkeletonGame, AKeyEventReachesTheInstanceWithItsMapOnceAPass) {
    // Copies of what the event map held, taken while the event runs, because the map is gone once
    // the pose returns.
    struct Seen {
        int32_t map;
        std::string name, text;
        double track, integer, real;
    };
    std::vector<Seen> seen;
    // Finds a key in a map and returns a pointer into the map's own element, valid only as long as
    // that map. A missing key gives null, which the numeric reads below would dereference.
    auto read = [](int32_t map, const char* key) -> ScriptValue* {
        ScriptValue name;
        ValueSetUndefined(&name);
        ValueMakeString(&name, key);
        CDS_MapElement* element = DS_GetMap(map)->Find(&name);
        ValueFree(&name);
        return element ? &element->value : nullptr;
    };
    // ASSERT_NE leaves only this lambda, not the test; a missing map then shows up as an empty
    // list at the size check below.
    Actions[kAnimationEvent] = [&](CInstance*) {
        ASSERT_NE(DS_GetMap(EventDataMap), nullptr);
        seen.push_back({EventDataMap, ValueGetStringText(read(EventDataMap, "name")),
                        ValueGetStringText(read(EventDataMap, "string")), read(EventDataMap, "track")->real,
                        read(EventDataMap, "integer")->real, read(EventDataMap, "float")->real});
    };
    // Discards what was logged earlier, so the counts below cover just the 21 poses of frames 0 to
    // 20.
    game.TakeLog();
    for (int32_t frame = 0; frame <= 20; ++frame)
        PoseAt(frame, hero);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].name, "step");
    EXPECT_EQ(seen[0].text, "left"); // the key has no text of its own: the event's
    EXPECT_EQ(seen[0].track, 0);
    EXPECT_EQ(seen[0].integer, 7);
    EXPECT_FLOAT_EQ(float(seen[0].real), 0.25f);
    // Outside an event the global holds no map, and the one the handler saw has been destroyed.
    EXPECT_EQ(EventDataMap, -1);
    EXPECT_EQ(DS_GetMap(seen[0].map), nullptr);
    const std::vector<std::string> log = game.TakeLog();
    EXPECT_EQ(std::count(log.begin(), log.end(), "animation update 100001"), 21);
    EXPECT_EQ(std::count(log.begin(), log.end(), "animation event 100001"), 1);
    // Posed for a collision test (no instance), the event reaches no one.
    for (int32_t frame = 21; frame <= 50; ++frame)
        PoseAt(frame);
    // Frames 31 to 50 cover the same stretch of the walk as 1 to 20, so the key is passed a second
    // time, yet the count stays at 1.
    EXPECT_EQ(seen.size(), 1u);
}

TEST_F(SkeletonGame, BoneDataIsSharedByTheSpritesInstancesAndBoneStateIsNot) {
    const int32_t map = DS_MapCreate();
    EXPECT_EQ(CallBuiltin("skeleton_bone_data_get", {"root", map}, hero).real, 1);
    EXPECT_EQ(DS_GetMap(map)->Size(), 6);
    EXPECT_EQ(CallBuiltin("skeleton_bone_data_get", {"arm", map}, hero).real, 1);
    EXPECT_EQ(CallBuiltin("ds_map_find_value", {map, "parent"}).Text(), std::string("body"));
    EXPECT_EQ(CallBuiltin("ds_map_find_value", {map, "x"}).real, 16);
    EXPECT_EQ(CallBuiltin("skeleton_bone_data_get", {"leg", map}, hero).real, 0);
    // A map that does not exist answers 0, just as an unknown bone does.
    EXPECT_EQ(CallBuiltin("skeleton_bone_data_get", {"arm", 999}, hero).real, 0);
    DS_MapClear(map);
    DS_MapAddDouble(map, "x", 20);
    EXPECT_EQ(CallBuiltin("skeleton_bone_data_set", {"arm", map}, hero).real, 1);
    CInstance* other = InstanceById(kOther);
    ASSERT_NE(other, nullptr);
    // The map still holds the 20 written above, but the call overwrites it with the stored value;
    // had the change been the hero's alone, 16 would come back.
    EXPECT_EQ(CallBuiltin("skeleton_bone_data_get", {"arm", map}, other).real, 1);
    EXPECT_EQ(CallBuiltin("ds_map_find_value", {map, "x"}).real, 20);
    DS_MapClear(map);
    DS_MapAddDouble(map, "angle", 30);
    EXPECT_EQ(CallBuiltin("skeleton_bone_state_set", {"body", map}, hero).real, 1);
    EXPECT_EQ(CallBuiltin("skeleton_bone_state_get", {"body", map}, hero).real, 1);
    EXPECT_EQ(CallBuiltin("ds_map_find_value", {map, "angle"}).real, 30);
    EXPECT_EQ(DS_GetMap(map)->Size(), 15);
    // Same check the other way round: the map holds the hero's 30, and reading the other
    // instance's state has to replace it with 0.
    EXPECT_EQ(CallBuiltin("skeleton_bone_state_get", {"body", map}, other).real, 1);
    EXPECT_EQ(CallBuiltin("ds_map_find_value", {map, "angle"}).real, 0);
    // An instance without a skeleton answers -1.
    EXPECT_EQ(CallBuiltin("skeleton_bone_state_get", {"body", map}, nullptr).real, -1);
    // The failure value differs between builtins: this one answers 0, its _ext form -1.
    EXPECT_EQ(CallBuiltin("skeleton_animation_set", {"walk"}, nullptr).real, 0);
    EXPECT_EQ(CallBuiltin("skeleton_animation_set_ext", {"walk", 0}, nullptr).real, -1);
}

TEST_F(SkeletonGame, TheListsNameAnimationsSkinsAndSlots) {
    const int32_t list = DS_ListCreate();
    CallBuiltin("skeleton_animation_list", {0, list});
    CallBuiltin("skeleton_skin_list", {0, list});
    // Both calls append without clearing the list: two animations, then two skins.
    ASSERT_EQ(DS_ListSize(list), 4);
    const char* expected[] = {"walk", "idle", "default", "alt"};
    for (int32_t i = 0; i < 4; ++i)
        EXPECT_STREQ(CallBuiltin("ds_list_find_value", {list, i}).Text(), expected[i]);
    DS_ListClear(list);
    CallBuiltin("skeleton_slot_data", {0, list});
    ASSERT_EQ(DS_ListSize(list), 2);
    // Each slot adds one map to the list, in slot order. The list stores the map's id as a real,
    // hence the cast.
    const auto hitbox = int32_t(CallBuiltin("ds_list_find_value", {list, 1}).real);
    EXPECT_STREQ(CallBuiltin("ds_map_find_value", {hitbox, "bone"}).Text(), "arm");
    EXPECT_STREQ(CallBuiltin("ds_map_find_value", {hitbox, "attachment"}).Text(), "box");
    // A slot without a setup attachment.
    const SkeletonFixture bare = MakeSkeletonFixture({.hitboxShowsBox = false});
    const std::vector<uint8_t> data = packer::SkeletonSpriteData(bare.json, bare.atlas, bare.png, 32, 16);
    // The constructor gets the packed data past its first 24 bytes, followed by the sizes of the
    // JSON, the atlas and the PNG.
    CSkeletonSprite sprite(data.data() + 24, uint32_t(bare.json.size()), uint32_t(bare.atlas.size()),
                           uint32_t(bare.png.size()), 32, 16);
    ASSERT_TRUE(sprite.IsValid()) << sprite.lastError;
    // Cleared so that index 1 is again the hitbox, this time of the bare sprite.
    DS_ListClear(list);
    sprite.SlotData(list);
    const auto bareHitbox = int32_t(CallBuiltin("ds_list_find_value", {list, 1}).real);
    EXPECT_STREQ(CallBuiltin("ds_map_find_value", {bareHitbox, "attachment"}).Text(), "(none)");
    // Not a skeleton sprite, and a list that does not exist.
    ErrorLast.clear();
    CallBuiltin("skeleton_slot_data", {5, list});
    EXPECT_NE(ErrorLast.find("skeleton_slot_map: Sprite is not a Skeleton"), std::string::npos) << ErrorLast;
    // Cleared between the two calls, so that each search sees only its own error.
    ErrorLast.clear();
    CallBuiltin("skeleton_animation_list", {0, 999});
    EXPECT_NE(ErrorLast.find("Data structure with index does not exist."), std::string::npos) << ErrorLast;
}

TEST_F(SkeletonGame, SkinsAttachmentsAndBoundsThroughTheBuiltins) {
    EXPECT_EQ(TextOf(CallBuiltin("skeleton_skin_get", {}, hero)), "default");
    EXPECT_EQ(CallBuiltin("skeleton_skin_set", {"alt"}, hero).real, 1);
    EXPECT_EQ(TextOf(CallBuiltin("skeleton_skin_get", {}, hero)), "alt");
    EXPECT_EQ(TextOf(CallBuiltin("skeleton_attachment_get", {"hitbox"}, hero)), "box");
    EXPECT_EQ(CallBuiltin("skeleton_attachment_set", {"hitbox", -1}, hero).real, 1); // no sprite: empties
    EXPECT_EQ(TextOf(CallBuiltin("skeleton_attachment_get", {"hitbox"}, hero)), "");
    // The hitbox slot holds the skeleton's only bounding box, so emptying it leaves none; setting
    // "box" by name brings it back.
    EXPECT_EQ(CallBuiltin("skeleton_get_num_bounds", {}, hero).real, 0);
    CallBuiltin("skeleton_attachment_set", {"hitbox", "box"}, hero);
    EXPECT_EQ(CallBuiltin("skeleton_get_num_bounds", {}, hero).real, 1);
    PoseAt(0);
    const vel::Value bounds = CallBuiltin("skeleton_get_bounds", {0}, hero);
    // The array holds the vertex count, the attachment's name and then the coordinates, beginning
    // with the first vertex's x.
    EXPECT_EQ(ValueArrayRead(const_cast<vel::Value*>(&bounds), 0)->real, 4);
    EXPECT_STREQ(ValueGetStringText(ValueArrayRead(const_cast<vel::Value*>(&bounds), 1)), "box");
    EXPECT_FLOAT_EQ(float(ValueArrayRead(const_cast<vel::Value*>(&bounds), 2)->real), 66);
    // An index past the last box still gives an array of the same shape, with 0 vertices and an
    // empty name.
    const vel::Value none = CallBuiltin("skeleton_get_bounds", {99}, hero);
    EXPECT_EQ(ValueArrayRead(const_cast<vel::Value*>(&none), 0)->real, 0);
    EXPECT_STREQ(ValueGetStringText(ValueArrayRead(const_cast<vel::Value*>(&none), 1)), "");
    const vel::Value box = CallBuiltin("skeleton_get_minmax", {}, hero);
    // Left, top, right, bottom.
    const double expected[4] = {66, 42, 82, 58};
    for (int32_t i = 0; i < 4; ++i)
        EXPECT_FLOAT_EQ(float(ValueArrayRead(const_cast<vel::Value*>(&box), i)->real), float(expected[i]))
            << i;
    // A sprite with no page entries cannot become an attachment; a bitmap sprite can, once.
    EXPECT_EQ(CallBuiltin("skeleton_attachment_create", {"head", 0, 0, 0, 0, 1, 1, 0}, hero).real, -1);
    EXPECT_EQ(consoles.error.Lines("ERROR: Sprite 'spr_hero' is not valid for use as an attachment\n").size(),
              1u);
}

TEST_F(SkeletonGame, ARegionIsSixVerticesInCornerOrderAndSlotAlphaMultiplies) {
    PoseAt(0);
    skeleton->skeleton->slots[0].a = 0.5f;
    // With the log emptied, the last draw found below can only come from this test's drawing.
    device->ClearLog();
    (void)DrawnColours();
    CSkeletonSprite::DrawSkeleton(*skeleton->skeleton, 0xFFFFFF, 0.5f);
    // Drawing only fills the batch; the device records a draw when the batch is flushed.
    GraphicsFlush();
    ASSERT_FALSE(device->Draws().empty());
    const host::gpu::RecordedDraw& draw = device->Draws().back();
    ASSERT_EQ(draw.stride, 24u);
    ASSERT_EQ(draw.vertices.size(), 6u * 24u); // the bounding box draws nothing
    // Mirrors the batch's vertex byte for byte: 12 bytes of position, 4 of colour and 8 of texture
    // coordinates make the stride of 24. The copy below depends on that match.
    struct Vertex {
        float x, y, z;
        uint32_t colour;
        float u, v;
    };
    std::vector<Vertex> vertices(6);
    memcpy(vertices.data(), draw.vertices.data(), draw.vertices.size());
    // UL, UR, BR, BR, BL, UL around (50, 50).
    const float expected[6][4] = {{50, 42, 0, 0},    {66, 42, 0.5f, 0}, {66, 58, 0.5f, 1},
                                  {66, 58, 0.5f, 1}, {50, 58, 0, 1},    {50, 42, 0, 0}};
    // The region is 16 by 16 centred on (50, 50), hence x 42 to 58 would be wrong here: its
    // corners run from x 50 to 66 and y 42 to 58.
    for (int i = 0; i < 6; ++i) {
        EXPECT_NEAR(vertices[size_t(i)].x, expected[i][0], 1e-3) << i;
        EXPECT_NEAR(vertices[size_t(i)].y, expected[i][1], 1e-3) << i;
        EXPECT_NEAR(vertices[size_t(i)].u, expected[i][2], 1e-5) << i;
        EXPECT_NEAR(vertices[size_t(i)].v, expected[i][3], 1e-5) << i;
        // 0.25 x 255 is 63.75, which is cut to 63 (0x3F) rather than rounded.
        EXPECT_EQ(vertices[size_t(i)].colour, 0x3FFFFFFFu) << i; // alpha 0.5 x 1 x 0.5 -> 63
    }
}

TEST_F(SkeletonGame, AMeshIsAVertexATriangleIndexAndOtherKindsDrawNothing) {
    SkeletonFixture fixture = MakeSkeletonFixture();
    const std::string box = R"("hitbox": { "box": )";
    // Puts a mesh, a linked mesh and a path into the hitbox slot ahead of its box. The searched
    // text must match the fixture's JSON exactly, spaces included; if it is not found, replace
    // throws.
    fixture.json.replace(
        fixture.json.find(box), box.size(),
        R"("hitbox": { "cape": { "type": "mesh", "path": "body", "uvs": [ 0, 0, 1, 0, 1, 1, 0, 1 ],)"
        R"( "triangles": [ 0, 1, 2, 2, 3, 0 ], "vertices": [ 0, 0, 8, 0, 8, 8, 0, 8 ], "hull": 4 },)"
        R"( "link": { "type": "linkedmesh", "parent": "cape" },)"
        R"( "trail": { "type": "path", "vertexCount": 2, "vertices": [ 0, 0, 5, 5 ] }, "box": )");
    const std::vector<uint8_t> data =
        packer::SkeletonSpriteData(fixture.json, fixture.atlas, fixture.png, 32, 16);
    CSkeletonSprite sprite(data.data() + 24, uint32_t(fixture.json.size()), uint32_t(fixture.atlas.size()),
                           uint32_t(fixture.png.size()), 32, 16);
    ASSERT_TRUE(sprite.IsValid()) << sprite.lastError;
    // Declared after the sprite it points to, so it is destroyed first.
    CSkeletonInstance instance(&sprite);
    instance.Pose(0, 10, 10, 1, 1, 0, nullptr);
    // Puts the named attachment in the hitbox slot, draws the skeleton and adds up the vertices
    // recorded, each draw's bytes divided by its stride. The body region is drawn every time, so 6
    // means that the attachment itself added nothing.
    auto drawnVertices = [&](const char* attachment) {
        instance.SetAttachment("hitbox", attachment, false);
        const size_t before = device->Draws().size();
        GraphicsFlush();
        CSkeletonSprite::DrawSkeleton(*instance.skeleton, 0xFFFFFF, 1);
        GraphicsFlush();
        size_t count = 0;
        for (size_t i = before; i < device->Draws().size(); ++i)
            count += device->Draws()[i].vertices.size() / device->Draws()[i].stride;
        return count;
    };
    EXPECT_EQ(drawnVertices("cape"), 12u); // the region's six and one a triangle index
    EXPECT_EQ(drawnVertices("link"), 6u);
    EXPECT_EQ(drawnVertices("trail"), 6u);
    EXPECT_EQ(drawnVertices("box"), 6u);
    // Slot 1 is the hitbox. The coordinates alternate u and v, so index 2 is the second vertex's
    // u; the body covers 16 of the page's 32 pixels, which turns 1 into 0.5.
    const CSkAttachment* cape = sprite.skeletonData->defaultSkin->Get(1, "cape");
    ASSERT_NE(cape, nullptr);
    EXPECT_FLOAT_EQ(cape->regionUVs[2], 0.5f); // the mesh's (1, 0) on the body region of the page
}

TEST_F(SkeletonGame, CollisionDrawingUsesTheDrawingColourWhateverIsPassed) {
    Draw_SetColour(0x00FF00);
    (void)DrawnColours();
    CallBuiltin("draw_skeleton_collision", {0, "walk", 0, 50, 50, 1, 1, 0, 0x0000FF});
    const std::vector<uint32_t> colours = DrawnColours();
    // Without this, an empty list would let the loop pass unchecked.
    ASSERT_FALSE(colours.empty());
    for (uint32_t colour : colours)
        EXPECT_EQ(colour, Draw_GetColourARGB());
}

TEST_F(SkeletonGame, TheBoxCollidesByPointLineRectangleAndContainmentBothWays) {
    const CSkeletonPlacement pose{0, 50, 50, 1, 1, 0}; // box x 66..82, y 42..58
    EXPECT_TRUE(skeleton->CollidePoint(pose, 70, 50));
    // This point lies on the drawn body region, which spans x 50 to 66, but only the bounding box
    // counts for collisions.
    EXPECT_FALSE(skeleton->CollidePoint(pose, 60, 50));
    EXPECT_TRUE(skeleton->CollideLine(pose, 60, 50, 70, 50));
    EXPECT_FALSE(skeleton->CollideLine(pose, 60, 30, 90, 30));
    EXPECT_TRUE(skeleton->CollideRectangle(pose, 60, 40, 70, 45));  // an edge crosses
    EXPECT_TRUE(skeleton->CollideRectangle(pose, 72, 48, 74, 52));  // wholly inside the polygon
    EXPECT_TRUE(skeleton->CollideRectangle(pose, 60, 30, 100, 70)); // the polygon wholly inside
    EXPECT_FALSE(skeleton->CollideRectangle(pose, 20, 20, 40, 40));
    EXPECT_TRUE(skeleton->CollideEllipse(pose, 60, 40, 80, 60));
    EXPECT_FALSE(skeleton->CollideEllipse(pose, 20, 20, 40, 40));
    // Through the instance tests, which pose the instance's own skeleton first.
    hero->bboxDirty = true;
    EXPECT_TRUE(hero->CollisionPoint(70, 50, true));
    EXPECT_FALSE(hero->CollisionPoint(60, 50, true));
    EXPECT_EQ(hero->bboxLeft, 66);
    EXPECT_EQ(hero->bboxRight, 82);
    EXPECT_TRUE(hero->CollisionRectangle(72, 48, 74, 52, true));
    CInstance* other = InstanceById(kOther); // its box lies at x 96..112
    ASSERT_NE(other, nullptr);
    // The hero's box ends at x 82 and the other's begins at 96.
    EXPECT_FALSE(Collision_Instance(hero, other, true));
    other->SetPosition(65, 50); // its box now at 81..97, crossing the hero's at x 81..82
    // Asked in both orders, since either instance may be the one testing.
    EXPECT_TRUE(Collision_Instance(hero, other, true));
    EXPECT_TRUE(Collision_Instance(other, hero, true));
}

} // namespace
