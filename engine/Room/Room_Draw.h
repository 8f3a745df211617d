#pragma once
// Drawing the current room for one frame, in its fixed order: the pre-draw pass on the whole window,
// every visible view (or the room once) into the application surface, the post-draw pass, the
// application surface onto the window, the GUI passes and the cursor.

#include <cstdint>
#include "Graphics/Graphics_Support.h"

class CInstance;
class CRoom;
struct RoomView;

// draw_enable_drawevent: when cleared, the room is not drawn and frames are not presented.
extern bool DrawEventEnabled;
// view_current: the view being drawn; 0 outside the view loop.
extern int32_t CurrentView;
// 1 while the GUI events run.
extern uint8_t g_DrawingGUI;
// The instance whose draw event or sprite is being drawn.
extern CInstance* g_CurrentDrawInstance;
// Texture id of the surface the current view draws into; -1 while views draw through their ports.
extern int32_t g_ViewSurfaceTexture;
// Maps window pixels to GUI coordinates.
extern float g_GUIInverseMatrix[16];

// The whole frame.
void DrawRoom();
// One view's (or the whole room's) drawing between draw begin and draw end.
void DrawTheRoom(const ViewBounds& viewBounds);
// Runs one draw event on every instance that should get it, deepest first.
void Room_PerformDrawEvent(const ViewBounds& viewBounds, int32_t type, int32_t subtype);
// The same, clearing the window once just before the first event when clearFirst is set; whether it
// cleared.
bool Room_PerformPreDrawEvent(const ViewBounds& viewBounds, int32_t type, int32_t subtype, bool clearFirst);
// Before the views are drawn: following, the visible-view rectangles and the port scale.
void Room_UpdateViews();
// Sizes the drawing area for the current room (room start and after a game load).
void Room_SetWindowSizeFromViews();

// The particle systems' depths as the merged pass walks them (the particle system's by default).
struct ParticleDepthWalk {
    float (*maxDepth)();
    float (*nextDepth)(float depth);
    void (*drawAtDepth)(float depth);
};
extern ParticleDepthWalk Room_ParticleWalk;

// Rooms without layers (Room_DrawLegacy.cpp): backgrounds, then tiles, instances and particle systems
// merged by depth, then foregrounds.
void Room_DrawLegacy(const ViewBounds& viewBounds);
// Moves the view so that its object stays inside the borders, within the view's speeds.
void Room_FollowViewObject(RoomView& view);
// An instance's draw event, or its sprite when it has none. drawEvents: whether any object has a draw
// event, which spares the look-up for rooms whose objects draw only sprites.
void Room_DrawInstance(CInstance* instance, bool drawEvents = true);
// Whether some object has the event, its own or inherited.
bool Room_AnyObjectHasEvent(int32_t type, int32_t subtype);
