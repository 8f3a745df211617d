#pragma once
// Drawing the current room for one frame: the draw-event passes in their order. Pixels come with the
// renderer; until then only the events run.

#include <cstdint>

// draw_enable_drawevent: when cleared, the room is not drawn and frames are not presented.
extern bool DrawEventEnabled;
// view_current: the view being drawn; 0 outside the view loop.
extern int32_t CurrentView;

// Pre-draw; for each visible view (or once) draw begin, draw (deepest first) and draw end; post-draw;
// GUI begin, GUI and GUI end.
void DrawRoom();
