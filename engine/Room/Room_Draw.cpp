#include "Room/Room_Draw.h"

#include "Object/Object_Class.h"
#include "Room/CRoom.h"
#include "Run/Run_Event.h"

bool DrawEventEnabled = true;
int32_t CurrentView = 0;

namespace {

bool Draws(const CInstance* instance, int32_t subtype) {
    return instance->visible && Instance_IsLive(instance) && instance->object &&
           instance->object->HasEvent(EVENT_DRAW, subtype);
}

// A pass over the room's instances in drawing order: deepest first, so the active list's tail first.
void PerformDrawEvent(CRoom* room, int32_t subtype) {
    for (CInstance* instance = room->activeInstances.tail; instance;) {
        CInstance* previous = instance->depthPrevious;
        if (Draws(instance, subtype)) PerformEventForInstance(instance, instance, EVENT_DRAW, subtype);
        instance = previous;
    }
}

void DrawTheRoom(CRoom* room) {
    PerformDrawEvent(room, DRAW_BEGIN);
    PerformDrawEvent(room, DRAW_NORMAL);
    PerformDrawEvent(room, DRAW_END);
}

} // namespace

void DrawRoom() {
    CRoom* room = Run_Room;
    if (!room) return;
    PerformDrawEvent(room, DRAW_PRE);
    if (room->viewsEnabled) {
        for (int32_t view = 0; view < ROOM_VIEW_SLOTS; ++view) {
            CurrentView = view;
            if (room->views[static_cast<size_t>(view)].visible) DrawTheRoom(room);
        }
    } else {
        CurrentView = 0;
        DrawTheRoom(room);
    }
    CurrentView = 0;
    PerformDrawEvent(room, DRAW_POST);
    for (int32_t subtype : {DRAW_GUI_BEGIN, DRAW_GUI, DRAW_GUI_END})
        PerformDrawEvent(room, subtype);
}
