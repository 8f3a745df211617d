// The frame's drawing order, its clears and views, and the legacy depth merge, on the recording device.
#include "tests/support/RendererFixture.h"
#include "tests/support/RoomGame.h"

#include "Graphics/Graphics_Camera.h"
#include "Graphics/Graphics_Surface.h"
#include "Graphics/Graphics_Window.h"
#include "Object/Instance.h"
#include "Room/CRoom.h"
#include "Room/Room_ApplicationSurface.h"
#include "Room/Room_Draw.h"
#include "Room/Room_Main.h"
#include "Run/Run_Command.h"
#include "Run/Run_Main.h"
#include "Run/Run_Room.h"
#include "Run/Run_Step.h"
#include "Base/Runner_Package.h"
#include "Base/CommandLine.h"
#include "Base/ErrorReport.h"

#include "Graphics_API/Graphics_Batch.h"

#include "tests/support/ProfiledFrame.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using namespace room_game;
using Lines = std::vector<std::string>;

class RoomDraw : public RendererTest {
  protected:
    void SetUp() override {
        RendererTest::SetUp();
        ASSERT_TRUE(Start_Frame());
        savedWalk = Room_ParticleWalk;
    }
    void TearDown() override {
        while (Surface_StackDepth() > 0)
            Surface_ResetTarget();
        End_Frame(false);
        Surface_ReleaseAll();
        Room_ParticleWalk = savedWalk;
        PackageIsVersion2 = false;
        RendererTest::TearDown();
    }
    // Objects 0 (with the codes) in a room with views 0 and 1 on, instances (0, id) in order.
    void Start(std::vector<Code> codes, std::vector<int32_t> ids, bool views = true) {
        packer::PackageContents contents;
        contents.objects = {LoggingObject("obj_log", std::move(codes))};
        std::vector<packer::RoomInstanceRecord> instances;
        for (int32_t id : ids)
            instances.push_back(InstanceOf(0, id));
        contents.rooms = {RoomWith("rm_a", instances)};
        if (views) {
            contents.rooms[0].flags = packer::kRoomViewsEnabled;
            contents.rooms[0].views[0] = {true, 0, 0, 320, 240, 0, 0, 320, 240};
            contents.rooms[0].views[1] = {true, 0, 0, 320, 240, 320, 0, 320, 240};
        }
        ASSERT_TRUE(game.Load(contents)) << consoles.error.text;
        Run_Restart();
        game.TakeLog();
    }
    RoomGame game;
    ParticleDepthWalk savedWalk{};
};

TEST_F(RoomDraw, EventsRunInTheFrameOrderOverEachVisibleView) {
    Names = {{100001, "front"}, {100002, "back"}, {100003, "hidden"}, {100004, "off"}, {100005, "gone"}};
    Start({kPreDraw, kDrawBegin, kDraw, kDrawEnd, kPostDraw, kGuiBegin, kGui, kGuiEnd},
          {100001, 100002, 100003, 100004, 100005});
    InstanceById(100002)->depth = 10;
    Run_DepthChangeList.AddUnique(InstanceById(100002));
    DoAStep();
    game.TakeLog();
    InstanceById(100003)->visible = false;
    InstanceById(100004)->deactivated = true;
    InstanceById(100005)->marked = true;
    std::vector<int32_t> views;
    Actions[kDrawBegin] = [&](CInstance* self) {
        if (self->id == 100001) views.push_back(CurrentView);
    };
    DrawRoom();
    const Lines perView = {"draw begin back", "draw begin front", "draw back",
                           "draw front",      "draw end back",    "draw end front"};
    Lines expected = {"pre-draw back", "pre-draw front"};
    expected.insert(expected.end(), perView.begin(), perView.end());
    expected.insert(expected.end(), perView.begin(), perView.end());
    for (const char* line : {"post-draw back", "post-draw front", "GUI begin back", "GUI begin front",
                             "GUI back", "GUI front", "GUI end back", "GUI end front"})
        expected.push_back(line);
    EXPECT_EQ(game.TakeLog(), expected);
    EXPECT_EQ(views, (std::vector<int32_t>{0, 1}));
    EXPECT_EQ(CurrentView, 0);
}

// The room's drawing is one marker, each visible view's pass one inside it.
TEST_F(RoomDraw, EachVisibleViewIsProfiledInsideTheRoomsDrawing) {
    for (const bool views : {true, false}) {
        Start({kDraw}, {100001}, views);
        ProfiledFrame frame;
        DrawRoom();
        const uint32_t room = EngineMarkerKey(PROFILE_DRAW_ROOM);
        EXPECT_EQ(frame.Calls({room}), 1);
        EXPECT_EQ(frame.Calls({room, EngineMarkerKey(PROFILE_DRAW_THE_ROOM)}), views ? 2 : 1) << views;
    }
}

// The window is cleared (to its colour, black) once a frame: before the first pre-draw event, or after
// the views when none runs. Clears of the room colour are not counted.
TEST_F(RoomDraw, TheWindowIsClearedOnceBeforePreDrawOrBeforePostDraw) {
    for (bool preDraw : {false, true}) {
        std::vector<Code> codes = {kDrawBegin, kPostDraw};
        if (preDraw) codes.push_back(kPreDraw);
        Start(codes, {100001});
        Run_Room->colour = 0x00FF00;
        std::vector<size_t> clears;
        const auto Note = [&](CInstance*) { clears.push_back(Count("Clear(7,0xFF000000")); };
        Actions[kPreDraw] = Actions[kDrawBegin] = Actions[kPostDraw] = Note;
        device->ClearLog();
        DrawRoom();
        // pre-draw (when it runs), draw begin in views 0 and 1, post-draw
        const std::vector<size_t> expected =
            preDraw ? std::vector<size_t>{1, 1, 1, 1} : std::vector<size_t>{0, 0, 1};
        EXPECT_EQ(clears, expected) << preDraw;
        EXPECT_EQ(Count("Clear(7,0xFF000000"), 1u);
        Actions.clear();
    }
}

TEST_F(RoomDraw, ASurfaceLeftSetStopsTheFrameBeforeTheGui) {
    Start({kDrawEnd, kGui}, {100001});
    const int32_t surface = Surface_Create(16, 16, -1);
    Actions[kDrawEnd] = [&](CInstance*) { Surface_SetTarget(0, surface); };
    const bool headless = CommandLine.headless;
    CommandLine.headless = true;
    DrawRoom();
    CommandLine.headless = headless;
    EXPECT_EQ(ErrorLast, "Unbalanced surface stack. You MUST use surface_reset_target() for each set.");
    for (const std::string& line : game.TakeLog())
        EXPECT_EQ(line.find("GUI"), std::string::npos) << line;
}

TEST_F(RoomDraw, PortsAreScaledOntoTheApplicationSurface) {
    Start({kDrawBegin}, {100001});
    g_ApplicationSurfaceWidth = 1280, g_ApplicationSurfaceHeight = 480;
    Run_Room->views[0].surfaceId = 999; // names no surface: the view draws through its port
    std::vector<std::vector<int32_t>> viewports;
    Actions[kDrawBegin] = [&](CInstance*) {
        int32_t x, y, w, h;
        Graphics_GetViewport(x, y, w, h);
        viewports.push_back({x, y, w, h});
    };
    DrawRoom();
    EXPECT_EQ(viewports, (std::vector<std::vector<int32_t>>{{0, 0, 640, 480}, {640, 0, 640, 480}}));
    Room_UpdateViews();
    EXPECT_EQ(g_PortScaleX, 2.0f);
    EXPECT_EQ(g_PortScaleY, 2.0f);
    // Ports without extent keep the scale 1 instead of an infinite one.
    for (RoomView& view : Run_Room->views)
        view.xport = view.yport = view.wport = view.hport = 0;
    Room_UpdateViews();
    EXPECT_EQ(g_PortScaleX, 1.0f);
    EXPECT_EQ(g_PortScaleY, 1.0f);
}

TEST_F(RoomDraw, VisiblePortsSizeTheDrawingAreaToAtLeastEightPixels) {
    Start({}, {});
    Run_Room->views[0] = RoomView{};
    Run_Room->views[0].visible = true;
    Run_Room->views[0].wport = Run_Room->views[0].hport = 5;
    Run_Room->views[1].visible = false;
    Room_SetWindowSizeFromViews();
    int32_t width = 0, height = 0;
    Display_GetSize(width, height);
    EXPECT_EQ(std::vector<int32_t>({width, height}), std::vector<int32_t>({8, 8}));
}

TEST(ApplicationSurface, KeepingTheAspectLetterboxesTheImage) {
    struct Case {
        float sw, sh, w, h;
        FittedRect expected;
    };
    const Case cases[] = {
        {320, 180, 1000, 1000, {0, 218.75f, 1000, 562.5f}},
        {100, 200, 400, 400, {100, 0, 200, 400}},
        {320, 240, 640, 480, {0, 0, 640, 480}},
    };
    for (const Case& c : cases) {
        const FittedRect r = Window_FitAspect(c.sw, c.sh, c.w, c.h);
        EXPECT_EQ(std::vector<float>({r.x, r.y, r.width, r.height}),
                  std::vector<float>({c.expected.x, c.expected.y, c.expected.width, c.expected.height}))
            << c.sw << "x" << c.sh;
    }
}

// Particle systems seen by the merged pass: one depth, logged when drawn.
float g_particleDepth = -1e9f;
TEST_F(RoomDraw, DepthMergeOrdersInstancesParticlesAndTiles) {
    Names = {{100001, "I"}, {100002, "far"}};
    Start({kDraw}, {100001, 100002}, false);
    Run_Room->tiles.clear();
    InstanceById(100001)->depth = 10;
    InstanceById(100002)->depth = 50;
    Run_DepthChangeList.AddUnique(InstanceById(100001));
    Run_DepthChangeList.AddUnique(InstanceById(100002));
    DoAStep();
    Room_ParticleWalk =
        ParticleDepthWalk{[] { return g_particleDepth; }, [](float) { return -1e9f; },
                          [](float depth) { Log.push_back("particles " + std::to_string(int(depth))); }};
    struct Case {
        float particleDepth;
        Lines expected;
    };
    const Case cases[] = {
        {10, {"draw far", "draw I", "particles 10"}}, // an instance before a system at its depth
        {60, {"particles 60", "draw far", "draw I"}},
        {-1e8f, {"draw far", "draw I"}}, // at the floor: never drawn
    };
    for (const Case& c : cases) {
        g_particleDepth = c.particleDepth;
        game.TakeLog();
        Room_DrawLegacy(g_ViewBounds);
        EXPECT_EQ(game.TakeLog(), c.expected) << c.particleDepth;
    }
}

// A tile, an instance and a particle system at chosen depths: each drawn item notes how many batches
// the device has drawn by then, so the tile's quad shows where it came.
TEST_F(RoomDraw, TilesMergeWithInstancesAndParticlesByDepth) {
    struct Case {
        float tileDepth;
        bool tileVisible;
        Lines expected; // the batches drawn when each item came, and at the end
    };
    const Case cases[] = {
        {10, true, {"instance 0", "particles 0", "end 1"}},  // instance, particle system, tile
        {20, true, {"instance 1", "particles 1", "end 1"}},  // the deeper tile first
        {10, false, {"instance 0", "particles 0", "end 0"}}, // an invisible tile is skipped
    };
    for (const Case& c : cases) {
        Names = {{100001, "I"}};
        packer::PackageContents contents;
        packer::BackgroundRecord background;
        background.name = "bg_tile";
        background.entry = packer::AddTexturePage(contents, packer::SolidPng(16, 16, 0xFF0000FF), 16);
        contents.backgrounds = {background};
        contents.objects = {LoggingObject("obj_log", {kDraw})};
        contents.objects[0].depth = 10;
        contents.rooms = {RoomWith("rm_a", {InstanceOf(0, 100001)})};
        contents.rooms[0].tiles = {{0, 0, 0, 0, 0, 16, 16, int32_t(c.tileDepth), 10000001}};
        ASSERT_TRUE(
            game.Load(contents, {"GEN8", "SPRT", "BGND", "TMLN", "OBJT", "ROOM", "TPAG", "STRG", "TXTR"}))
            << consoles.error.text;
        Run_Restart();
        Run_Room->tiles[0].visible = c.tileVisible;
        Lines drawn;
        const auto Note = [&](const char* what) {
            GraphicsFlush();
            drawn.push_back(std::string(what) + " " + std::to_string(Count("DrawPrimitive")));
        };
        Actions[kDraw] = [&](CInstance*) { Note("instance"); };
        static std::function<void()> particles;
        particles = [&] { Note("particles"); };
        Room_ParticleWalk =
            ParticleDepthWalk{[] { return 10.0f; }, [](float) { return -1e9f; }, [](float) { particles(); }};
        device->ClearLog();
        Room_DrawLegacy(ViewBounds{0, 0, 640, 480});
        Note("end");
        EXPECT_EQ(drawn, c.expected) << c.tileDepth << " " << c.tileVisible;
        Actions.clear();
        Room_ParticleWalk = savedWalk;
        Run_Finish();
    }
}

// In a version-2 package each room view gets a camera; the run-time room draws each view through a
// copy of it, made active while the view draws, and the copy follows the view's object.
TEST_F(RoomDraw, VersionTwoViewsDrawThroughCopiesOfTheirCameras) {
    packer::PackageContents contents;
    contents.header.majorVersion = 2;
    contents.objects = {LoggingObject("obj_log", {kDrawBegin})};
    contents.rooms = {RoomWith("rm_a", {InstanceOf(0, 100001, 600, 20)})};
    contents.rooms[0].width = 1000;
    contents.rooms[0].flags = packer::kRoomViewsEnabled;
    contents.rooms[0].views[0] = {true, 0, 0, 320, 240, 0, 0, 320, 240, 32, 32, -1, -1, 0};
    PackageIsVersion2 = true; // what the header reader of a full load sets
    ASSERT_TRUE(game.Load(contents)) << consoles.error.text;
    const int32_t resourceCamera = Room_Data(0)->views[0].camera;
    ASSERT_NE(g_CameraManager.GetCamera(resourceCamera), nullptr);
    Run_Restart();
    const int32_t camera = Run_Room->views[0].camera;
    EXPECT_NE(camera, resourceCamera);
    std::vector<int32_t> active;
    Actions[kDrawBegin] = [&](CInstance*) {
        const CCamera* current = g_CameraManager.GetActiveCamera();
        active.push_back(current ? current->GetID() : -1);
    };
    DrawRoom();
    EXPECT_EQ(active, std::vector<int32_t>{camera});
    EXPECT_EQ(g_CameraManager.GetActiveCamera(), nullptr);
    EXPECT_EQ(g_CameraManager.GetCamera(camera)->viewX, 600 + 32 - 320);
}

TEST_F(RoomDraw, AnInstanceWithoutDrawEventOrSpriteDrawsNothing) {
    Start({kStep}, {100001}, false);
    device->ClearLog();
    Room_DrawLegacy(ViewBounds{0, 0, 640, 480});
    GraphicsFlush();
    EXPECT_EQ(Count("DrawPrimitive"), 0u);
    EXPECT_EQ(g_CurrentDrawInstance, nullptr);
}

TEST(ViewFollowing, KeepsTheTargetInsideTheBordersWithinTheRoom) {
    struct Case {
        float position, size, border, speed, target, room, expected;
    };
    const Case cases[] = {
        {0, 320, 32, -1, 100, 1000, 0},    // inside the borders
        {0, 320, 32, -1, 300, 1000, 12},   // past the right border
        {0, 320, 32, 4, 300, 1000, 4},     // at most the speed
        {0, 320, 160, -1, 500, 1000, 340}, // borders that meet centre the target
        {0, 320, 32, -1, 100, 200, -120},  // a room narrower than the view
        {100, 320, 32, 3, 0, 1000, 97},    // a jump of 100 moves 3 a frame
        {500, 320, 32, -1, 10, 1000, 0},   // never left of the room
    };
    for (const Case& c : cases)
        EXPECT_EQ(View_Follow(c.position, c.size, c.border, c.speed, c.target, c.room), c.expected)
            << c.position << " " << c.target;
}

} // namespace
