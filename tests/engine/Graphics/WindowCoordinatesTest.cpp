// Where the game image lies in the window, and how window points map through views into the room.
#include "Graphics/Graphics_Window.h"
#include "Graphics_API/Graphics_DisplayM.h"
#include "IO/IO_Main.h"
#include "Room/CRoom.h"
#include "Room/Room_ApplicationSurface.h"

#include <gtest/gtest.h>

namespace {

struct Rect {
    int32_t left, top, right, bottom;
    bool operator==(const Rect&) const = default;
};

class WindowCoordinates : public testing::Test {
  protected:
    void SetUp() override { Window_ResetVisibleRects(); }
    void TearDown() override {
        Window_ResetVisibleRects();
        DisplayState = DisplayGeometry{};
        g_ApplicationSurfaceWidth = g_ApplicationSurfaceHeight = 0;
        g_PortScaleX = g_PortScaleY = 1;
        SetCurrentRoom(nullptr);
        IOState.deviceMouseX[0] = IOState.deviceMouseY[0] = 0;
    }
    // A window whose client and back buffer have one size, showing a surface of another.
    static void Show(int32_t windowW, int32_t windowH, int32_t surfaceW, int32_t surfaceH,
                     bool keepAspect = false) {
        DisplayState.backBufferWidth = DisplayState.clientWidth = windowW;
        DisplayState.backBufferHeight = DisplayState.clientHeight = windowH;
        DisplayState.keepAspect = keepAspect;
        g_ApplicationSurfaceWidth = surfaceW;
        g_ApplicationSurfaceHeight = surfaceH;
    }
    // A view of the room, visible and drawn this frame.
    void View(int32_t i, float x, float y, float w, float h, float px, float py, float pw, float ph,
              float angle = 0, int32_t surface = -1) {
        room.views[i].visible = true;
        Window_SetVisibleRect(i, px, py, pw, ph, x, y, w, h, angle, surface, -1);
    }
    static Rect GameRect() {
        Rect r{};
        Window_GetGameRect(&r.left, &r.top, &r.right, &r.bottom);
        return r;
    }
    static std::pair<int32_t, int32_t> ToRoom(int32_t wx, int32_t wy) {
        int32_t x = -999, y = -999;
        WindowToRoom(wx, wy, &x, &y);
        return {x, y};
    }
    CRoom room;
};

TEST_F(WindowCoordinates, GameRectangle) {
    struct Case {
        const char* label;
        int32_t w, h, surfaceW, surfaceH;
        bool keepAspect, surfaceInUse;
        Rect rect;
    } cases[] = {
        {"pillarboxed", 1280, 720, 640, 480, true, true, {160, 0, 1120, 720}},
        {"letterboxed", 720, 1280, 640, 480, true, true, {0, 370, 720, 910}},
        {"aspect not kept", 1280, 720, 640, 480, false, true, {0, 0, 1280, 720}},
        {"surface not in use", 1280, 720, 640, 480, true, false, {0, 0, 1280, 720}},
        {"no surface yet", 1280, 720, 0, 0, true, true, {0, 0, 1280, 720}},
    };
    for (const Case& c : cases) {
        Show(c.w, c.h, c.surfaceW, c.surfaceH, c.keepAspect);
        g_ApplicationSurfaceInUse = c.surfaceInUse;
        EXPECT_EQ(GameRect(), c.rect) << c.label;
    }
    g_ApplicationSurfaceInUse = 1;
}

TEST_F(WindowCoordinates, WithoutViewsTheRoomFillsTheImage) {
    Show(800, 600, 800, 600);
    EXPECT_EQ(ToRoom(400, 300), std::make_pair(400, 300)) << "no room: the window position";
    room.width = 1600;
    room.height = 1200;
    SetCurrentRoom(&room);
    EXPECT_EQ(ToRoom(400, 300), std::make_pair(800, 600));
    IOState.deviceMouseX[0] = 400;
    IOState.deviceMouseY[0] = 300;
    EXPECT_EQ(GetMouseRoomX(0), 800);
    EXPECT_EQ(GetMouseRoomY(0), 600);
    EXPECT_EQ(GetMouseRoomX(10), 0);
    // A view drawn into a surface of its own is not on screen.
    View(0, 0, 0, 100, 100, 0, 0, 800, 600, 0, 3);
    EXPECT_EQ(ToRoom(400, 300), std::make_pair(800, 600));
    EXPECT_EQ(Window_ViewUnderPoint(400, 300), -1);

    Show(0, 0, 800, 600);
    ToRoom(400, 300); // a window without size gives a defined answer, nothing undefined
}

TEST_F(WindowCoordinates, ThroughTheViewUnderThePoint) {
    Show(100, 100, 100, 100);
    room.width = room.height = 1000;
    SetCurrentRoom(&room);
    View(0, 0, 0, 100, 100, 0, 0, 100, 100, 90);
    EXPECT_EQ(ToRoom(0, 0), std::make_pair(100, 0)) << "turned by 90 degrees";
    EXPECT_EQ(Window_ViewUnderPoint(0, 0), -1) << "(100, 0) lies just outside the view";
    EXPECT_EQ(ToRoom(1, 1), std::make_pair(99, 1));
    EXPECT_EQ(Window_ViewUnderPoint(1, 1), 0);

    // Two views side by side; the higher number is tried first.
    Show(200, 100, 200, 100);
    View(0, 500, 500, 50, 50, 0, 0, 100, 100);
    View(1, 0, 0, 200, 200, 100, 0, 100, 100);
    EXPECT_EQ(Window_ViewUnderPoint(150, 50), 1);
    EXPECT_EQ(ToRoom(150, 50), std::make_pair(100, 100));
    EXPECT_EQ(Window_ViewUnderPoint(50, 50), 0);
    EXPECT_EQ(ToRoom(50, 50), std::make_pair(525, 525));
    // Under neither (outside the window): the conversion of the lowest view on screen.
    EXPECT_EQ(Window_ViewUnderPoint(-20, 50), -1);
    EXPECT_EQ(ToRoom(-20, 50), std::make_pair(490, 525));

    // Hidden after it was drawn, view 1 no longer catches the point: view 0's conversion holds.
    room.views[1].visible = false;
    EXPECT_EQ(Window_ViewUnderPoint(150, 50), -1);
    EXPECT_EQ(ToRoom(150, 50), std::make_pair(575, 525));
    room.views[1].visible = true;

    IOState.deviceMouseX[0] = 150;
    IOState.deviceMouseY[0] = 50;
    EXPECT_EQ(Window_ViewMouseX(1), 100);
    EXPECT_EQ(Window_ViewMouseY(1), 100);
    EXPECT_EQ(Window_ViewMouseX(5), 0) << "view 5 was not drawn";
    EXPECT_EQ(Window_ViewMouseX(40), 0);
    Window_ClearVisibleRect(1);
    EXPECT_EQ(VisibleViewCount, 1);
    EXPECT_EQ(Window_ViewMouseX(1), 0);
}

TEST_F(WindowCoordinates, RoomToSurface) {
    View(0, 100, 100, 200, 200, 0, 0, 400, 400);
    int32_t sx = 0, sy = 0;
    Window_ViewToSurface(0, 150, 125, &sx, &sy);
    EXPECT_EQ(sx, 100);
    EXPECT_EQ(sy, 50);
    Window_ViewToSurface(4, 150.6f, 125.2f, &sx, &sy);
    EXPECT_EQ(sx, 151) << "an undrawn view leaves the point rounded";
    EXPECT_EQ(sy, 125);
}

} // namespace
