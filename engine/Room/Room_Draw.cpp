/*
 * Draws one frame of the running room and works out where its views land on the application
 * surface. DrawRoom readies that surface, has Room_UpdateViews measure the ports, then hands over
 * to DrawViews or DrawWithoutViews; both end in DrawTheRoom, which clears, draws the contents and
 * runs the events around them. Instance events go through Room_PerformPreDrawEvent, which passes
 * rooms with layers on to the layer walk. The steps share globals such as g_PortScaleX,
 * g_ViewBounds, CurrentView and g_3DMode, so a step relies on what the earlier ones left or put
 * back.
 */
#include "Room/Room_Draw.h"

#include "Value/ValueConversion.h"
#include "Base/Profiler.h"
#include "Graphics/Graphics_Camera.h"
#include "Graphics/Graphics_Draw.h"
#include "Graphics/Graphics_Surface.h"
#include "Graphics/Graphics_Window.h"
#include "Graphics_API/Graphics_3D.h"
#include "Graphics_API/Graphics_Batch.h"
#include "Graphics_API/Graphics_DisplayM.h"
#include "Graphics_API/Graphics_FunctionsM.h"
#include "Object/Object_Class.h"
#include "Object/Object_Lists.h"
#include "Room/CRoom.h"
#include "Room/Room_ApplicationSurface.h"
#include "Room/Room_DrawLayers.h"
#include "Run/Run_Event.h"
#include "Run/Run_Room.h"
#include "Base/Runner_Package.h"
#include "Base/ErrorReport.h"
#include "Sprite/Sprite_Draw.h"
#include "Sprite/Sprite_Main.h"
#include "Variable/Variable_Global.h"

#include <algorithm>
#include <climits>

bool DrawEventEnabled = true;
int32_t CurrentView = 0;
uint8_t g_DrawingGUI = 0;
CInstance* g_CurrentDrawInstance = nullptr;
int32_t g_ViewSurfaceTexture = -1;
float g_GUIInverseMatrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

namespace {

constexpr int32_t DRAW_EVENTS = EVENT_DRAW;

// A port's far edges, which may lie past the 32-bit range.
int64_t PortRight(const RoomView& view) {
    return int64_t(view.xport) + view.wport;
}
int64_t PortBottom(const RoomView& view) {
    return int64_t(view.yport) + view.hport;
}

int32_t WindowWidth() {
    return DisplayState.backBufferWidth;
}
int32_t WindowHeight() {
    return DisplayState.backBufferHeight;
}

ViewBounds WholeWindow() {
    return ViewBounds{0, 0, WindowWidth(), WindowHeight()};
}

bool GetsDrawEvent(const CInstance* instance, int32_t type, int32_t subtype) {
    return instance->visible && Instance_IsLive(instance) && instance->object &&
           instance->object->HasEvent(type, subtype);
}

void SetViewBounds(const ViewBounds& bounds) {
    g_ViewBounds = bounds;
    Graphics_MarkViewBoundsDirty();
}

// The view of a rectangle: through the default camera in version-2 packages.
void SetupView(float x, float y, float w, float h) {
    if (PackageIsVersion2)
        Camera_SetViewFromRect(x, y, w, h, 0);
    else
        Graphics_SetupView2D(x, y, w, h, 0);
}

// The application surface made, re-made or resized as asked, or freed while it is off.
void ManageApplicationSurface() {
    // While the surface is off, its recorded size follows the window, because DrawWithoutViews and
    // the port scale read that size whether or not a surface exists.
    if (!g_ApplicationSurfaceEnabled) {
        g_ApplicationSurfaceWidth = WindowWidth();
        g_ApplicationSurfaceHeight = WindowHeight();
        if (Surface_Exists(ApplicationSurfaceId)) Surface_Free(ApplicationSurfaceId, true);
        ApplicationSurfaceId = SURFACE_NONE;
        g_ApplicationSurfaceInUse = 0;
        return;
    }
    // A remembered size is taken up just on the way back from being off, when the in-use flag is
    // still 0; on later frames the flag is 1 and the current size stands.
    if (!g_ApplicationSurfaceInUse && g_ApplicationSurfaceRestoreWidth > 0) {
        g_ApplicationSurfaceWidth = g_ApplicationSurfaceRestoreWidth;
        g_ApplicationSurfaceHeight = g_ApplicationSurfaceRestoreHeight;
    }
    if (g_ApplicationSurfaceWidth <= 0 || g_ApplicationSurfaceHeight <= 0) {
        g_ApplicationSurfaceWidth = WindowWidth();
        g_ApplicationSurfaceHeight = WindowHeight();
    }
    if (ApplicationSurfaceId < 0 || !Surface_Exists(ApplicationSurfaceId)) {
        Surface_CreatingApplication = true;
        Surface_Create(g_ApplicationSurfaceWidth, g_ApplicationSurfaceHeight, -1);
        Surface_CreatingApplication = false;
    }
    if (g_ApplicationSurfaceResizePending) {
        g_ApplicationSurfaceResizePending = 0;
        Surface_Resize(ApplicationSurfaceId, g_ApplicationSurfaceNewWidth, g_ApplicationSurfaceNewHeight);
        g_ApplicationSurfaceWidth = g_ApplicationSurfaceNewWidth;
        g_ApplicationSurfaceHeight = g_ApplicationSurfaceNewHeight;
    }
    g_ApplicationSurfaceInUse = 1;
}

// A view drawn into its own surface, or into its port scaled onto the application surface.
void SetViewTarget(const RoomView& view) {
    if (view.surfaceId != -1 && Surface_Exists(view.surfaceId)) {
        // Vertices still batched belong to the target in force until now, so they are flushed
        // before the switch.
        GraphicsFlush();
        Surface_SetTarget(0, view.surfaceId);
        g_ViewSurfaceTexture = Surface_GetTexture(view.surfaceId);
        Graphics_SetViewport(0, 0, Surface_GetWidth(view.surfaceId), Surface_GetHeight(view.surfaceId));
        return;
    }
    // The product is formed in double and cut to a whole pixel: a port at 33 with scale 1.5 gives
    // 49.5 and lands at 49.
    const auto scaled = [](int32_t port, float scale) {
        return TruncateToInt32(static_cast<double>(port) * static_cast<double>(scale));
    };
    Graphics_SetViewport(scaled(view.xport, g_PortScaleX), scaled(view.yport, g_PortScaleY),
                         scaled(view.wport, g_PortScaleX), scaled(view.hport, g_PortScaleY));
}

void DrawView(CRoom* room, int32_t index) {
    RoomView& view = room->views[static_cast<size_t>(index)];
    const float scaleX = g_PortScaleX, scaleY = g_PortScaleY;
    SetViewTarget(view);
    if (PackageIsVersion2) {
        g_CameraManager.SetActiveCamera(view.camera);
        if (CCamera* camera = g_CameraManager.GetActiveCamera()) {
            // The begin script comes ahead of Apply, so that changes it makes to the camera can
            // count for this very view.
            camera->RunBeginScript();
            camera->Apply();
        }
    } else {
        Graphics_SetupView2D(view.xview, view.yview, view.wview, view.hview, view.angle);
    }
    DrawTheRoom(g_ViewBounds);
    // Undoes SetViewTarget: the target is reset once for the one set there, and the marker returns
    // to -1 for the next view. A view drawn through its port has nothing to undo.
    if (g_ViewSurfaceTexture != -1) {
        g_ViewSurfaceTexture = -1;
        Surface_ResetTarget();
    }
    g_PortScaleX = scaleX, g_PortScaleY = scaleY;
    if (PackageIsVersion2) {
        // The active camera is looked up afresh rather than kept from above, since scripts and
        // events have run in between and the earlier pointer may no longer hold.
        if (CCamera* camera = g_CameraManager.GetActiveCamera()) camera->RunEndScript();
        g_CameraManager.SetActiveCamera(-1);
    }
}

void DrawViews(CRoom* room) {
    if (room->clearWindow) Draw_Clear(Window_GetColour());
    for (int32_t index = 0; index < ROOM_VIEW_SLOTS; ++index) {
        CurrentView = index;
        if (room->views[static_cast<size_t>(index)].visible) DrawView(room, index);
    }
    GraphicsFlush();
}

// Fits the whole room to the whole application surface, whatever their proportions: a room 1000
// wide on a surface 500 wide is drawn at half width.
void DrawWithoutViews(CRoom* room) {
    CurrentView = 0;
    GraphicsFlush();
    Graphics_SetViewport(0, 0, g_ApplicationSurfaceWidth, g_ApplicationSurfaceHeight);
    SetupView(0, 0, static_cast<float>(room->width), static_cast<float>(room->height));
    DrawTheRoom(g_ViewBounds);
}

void DrawCursor() {
    CSprite* sprite = Sprite_Data(GameGlobals.cursorSprite);
    if (!sprite) return;
    float view[16];
    Matrix_Identity(view);
    // Moves the origin to the middle of the window: at 800 by 600 the shift is -400 and -300, and
    // a mouse at 400, 300 lands on 0, 0.
    view[12] = -static_cast<float>(WindowWidth()) * 0.5f;
    view[13] = -static_cast<float>(WindowHeight()) * 0.5f;
    view[14] = 16000.0f;
    Graphics_SetMatrix(MATRIX_VIEW, view);
    const uint8_t culling = g_Ortho2DProjection;
    g_Ortho2DProjection = 1;
    SpriteDraw(sprite, static_cast<int32_t>(Run_StepCounter), static_cast<float>(Window_MouseX()),
               static_cast<float>(Window_MouseY()), 1, 1, 0, 0xFFFFFF, 1);
    g_Ortho2DProjection = culling;
}

void DrawGUI() {
    g_DrawingGUI = 1;
    Graphics_BeginGUI();
    // A copy, because the passes below write the global anew and events could change it; all three
    // thus get the same bounds.
    const ViewBounds bounds = g_ViewBounds;
    for (int32_t subtype : {DRAW_GUI_BEGIN, DRAW_GUI, DRAW_GUI_END})
        Room_PerformDrawEvent(bounds, DRAW_EVENTS, subtype);
    g_DrawingGUI = 0;
}

} // namespace

void Room_PerformDrawEvent(const ViewBounds& viewBounds, int32_t type, int32_t subtype) {
    Room_PerformPreDrawEvent(viewBounds, type, subtype, false);
}

bool Room_AnyObjectHasEvent(int32_t type, int32_t subtype) {
    if (type < 0 || type >= EVENT_TYPE_COUNT || subtype < 0 || subtype >= EVENT_SUBTYPE_COUNT) return false;
    return EventObjectLists[type][subtype].count > 0;
}

bool Room_PerformPreDrawEvent(const ViewBounds& viewBounds, int32_t type, int32_t subtype, bool clearFirst) {
    // The bounds are set ahead of the early return, so they change even when no object has the
    // event.
    SetViewBounds(viewBounds);
    CRoom* room = Run_Room;
    if (!room || !Room_AnyObjectHasEvent(type, subtype)) return false;
    if (room->layers.count > 0) return Room_PerformLayerDrawEvent(type, subtype, clearFirst);
    bool cleared = false;
    // The list runs in ascending depth: the deepest instance is its tail.
    for (CInstance* instance = room->activeInstances.tail; instance;) {
        // Read before the event runs, because the event may destroy the instance or move it in the
        // depth list, and its links would then lead elsewhere.
        CInstance* previous = instance->depthPrevious;
        if (GetsDrawEvent(instance, type, subtype)) {
            // Clearing waits for the first instance that gets the event. When none does, false
            // comes back and the caller can clear the window itself.
            if (clearFirst && !cleared) {
                Draw_Clear(Window_GetColour());
                cleared = true;
            }
            PerformEventForInstance(instance, instance, type, subtype);
        }
        instance = previous;
    }
    return cleared;
}

void DrawTheRoom(const ViewBounds& viewBounds) {
    const ProfileScope marker(PROFILE_ENGINE, PROFILE_DRAW_THE_ROOM);
    SetViewBounds(viewBounds);
    CRoom* room = Run_Room;
    // Flags of 0 mean no clear at all. A room colour in a 2D package that is not version 2 gives
    // 1, which becomes 7 with the 6 added below; 3D or version 2 without a colour gives 6.
    uint32_t flags = (g_3DMode || PackageIsVersion2) ? 2 : 0;
    uint32_t colour = 0;
    if (room && room->showColour) {
        flags |= 1;
        colour = room->colour | 0xFF000000u;
    }
    if (flags != 0) Graphics_Clear(colour, 1.0f, 0, flags | 6);
    Room_PerformDrawEvent(viewBounds, DRAW_EVENTS, DRAW_BEGIN);
    if (room && room->layers.count > 0)
        Room_DrawLayers(viewBounds);
    else
        Room_DrawLegacy(viewBounds);
    Room_PerformDrawEvent(viewBounds, DRAW_EVENTS, DRAW_END);
}

void Room_UpdateViews() {
    CRoom* room = Run_Room;
    if (!room || !room->viewsEnabled) {
        for (int32_t i = 0; i < ROOM_VIEW_SLOTS; ++i)
            Window_ClearVisibleRect(i);
        return;
    }
    for (int32_t i = 0; i < ROOM_VIEW_SLOTS; ++i) {
        RoomView& view = room->views[static_cast<size_t>(i)];
        if (!view.visible) continue;
        if (!PackageIsVersion2) {
            Room_FollowViewObject(view);
            continue;
        }
        CurrentView = i;
        if (CCamera* camera = g_CameraManager.GetCamera(view.camera)) camera->Update();
        CurrentView = 0;
    }
    // The extremes start the wrong way round so that the first visible port replaces them; with no
    // visible port, right stays below left. Ports spanning 0 to 1280 on a surface 640 wide give a
    // scale of 640 / 1280 = 0.5.
    int64_t left = 999999, right = -999999, top = 999999, bottom = -999999;
    for (int32_t i = 0; i < ROOM_VIEW_SLOTS; ++i) {
        Window_ClearVisibleRect(i);
        const RoomView& view = room->views[static_cast<size_t>(i)];
        if (!view.visible) continue;
        left = std::min<int64_t>(left, view.xport), right = std::max(right, PortRight(view));
        top = std::min<int64_t>(top, view.yport), bottom = std::max(bottom, PortBottom(view));
        Window_SetVisibleRect(i, float(view.xport), float(view.yport), float(view.wport), float(view.hport),
                              view.xview, view.yview, view.wview, view.hview, view.angle, view.surfaceId,
                              view.camera);
    }
    // Ports without extent keep the scale 1 rather than dividing by zero.
    g_PortScaleX = right > left ? float(g_ApplicationSurfaceWidth) / float(right - left) : 1.0f;
    g_PortScaleY = bottom > top ? float(g_ApplicationSurfaceHeight) / float(bottom - top) : 1.0f;
}

void Room_SetWindowSizeFromViews() {
    CRoom* room = Run_Room;
    if (!room) return;
    int64_t width = room->width, height = room->height;
    if (room->viewsEnabled) {
        // With views on, the room's size is ignored and the ports' far edges count, with 8 as the
        // least size when no view is visible.
        width = height = 8;
        for (const RoomView& view : room->views) {
            if (!view.visible) continue;
            width = std::max(width, PortRight(view));
            height = std::max(height, PortBottom(view));
        }
    }
    const int32_t screenWidth = Display_GetWidth(), screenHeight = Display_GetHeight();
    // A display size of zero or less sets no limit. Ports reaching 3840 on a display 2560 wide
    // give 2560; the INT32_MAX limit then keeps the casts below in range.
    if (screenWidth > 0) width = std::min<int64_t>(width, screenWidth);
    if (screenHeight > 0) height = std::min<int64_t>(height, screenHeight);
    width = std::min<int64_t>(width, INT32_MAX), height = std::min<int64_t>(height, INT32_MAX);
    if (width != g_ApplicationSurfaceWidth || height != g_ApplicationSurfaceHeight)
        Display_SetRenderSize(int32_t(width), int32_t(height));
}

void DrawRoom() {
    const ProfileScope marker(PROFILE_ENGINE, PROFILE_DRAW_ROOM);
    CRoom* room = Run_Room;
    if (!room) return;
    ManageApplicationSurface();
    const uint8_t mode3D = g_3DMode;
    if (PackageIsVersion2) g_3DMode = 0;
    Graphics_SetViewport(0, 0, WindowWidth(), WindowHeight());
    SetupView(0, 0, float(WindowWidth()), float(WindowHeight()));
    g_PortScaleX = g_PortScaleY = 1;
    const bool clearFirst = room->clearDisplayBuffer && g_ApplicationSurfaceInUse;
    const bool clearLater =
        clearFirst && !Room_PerformPreDrawEvent(WholeWindow(), DRAW_EVENTS, DRAW_PRE, clearFirst);
    if (PackageIsVersion2) g_3DMode = mode3D;
    if (g_ApplicationSurfaceInUse) Surface_SetTarget(0, ApplicationSurfaceId);
    // Comes after ManageApplicationSurface has settled the surface's size, because the port scale
    // is that size divided by the ports' extent.
    Room_UpdateViews();
    room->SortTiles();
    g_ViewSurfaceTexture = -1;
    if (room->viewsEnabled)
        DrawViews(room);
    else
        DrawWithoutViews(room);
    if (g_ApplicationSurfaceInUse) Surface_ResetTarget();

    // Taken after the views rather than before, so a mode switched on while they were drawn
    // carries over to the next frame.
    const uint8_t mode3DAfterViews = g_3DMode;
    g_3DMode = 0;
    Graphics_SetViewport(0, 0, WindowWidth(), WindowHeight());
    Graphics_SetupView2D(0, 0, float(WindowWidth()), float(WindowHeight()), 0);
    const float scaleX = g_PortScaleX, scaleY = g_PortScaleY;
    g_PortScaleX = g_PortScaleY = 1;
    // Reached when the clear was wanted but no pre-draw event brought it about. It has to precede
    // the post-draw events, whose drawing it would otherwise wipe out.
    if (clearLater) Draw_Clear(Window_GetColour());
    Room_PerformDrawEvent(WholeWindow(), DRAW_EVENTS, DRAW_POST);
    // A depth other than 0 means that a target set earlier was not reset. The rest of the frame
    // would go to the wrong surface, so it is given up: no application surface, GUI or cursor is
    // drawn.
    if (Surface_StackDepth() != 0) {
        g_3DMode = mode3DAfterViews;
        CurrentView = 0;
        ReportError("Unbalanced surface stack. You MUST use surface_reset_target() for each set.", false);
        return;
    }
    g_PortScaleX = scaleX, g_PortScaleY = scaleY;
    if (PackageIsVersion2) Graphics_SetDrawDepth(0);
    if (g_ApplicationSurfaceDrawEnabled && g_ApplicationSurfaceInUse)
        Graphics_DrawApplicationSurface(ApplicationSurfaceId, 0, 0, float(WindowWidth()),
                                        float(WindowHeight()), DisplayState.keepAspect, true);
    const bool perspective = GPU_GetPerspective();
    Graphics_Set3DMode(false);
    if (!PackageIsVersion2) Graphics_SetDrawDepth(0);
    DrawGUI();
    DrawCursor();
    Graphics_Set3DMode(mode3DAfterViews != 0);
    GPU_SetPerspective(perspective);
    CurrentView = 0;
}
