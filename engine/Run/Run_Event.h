#pragma once
// Event dispatch: find an event in an object or its ancestors, guard the nesting depth, keep the event
// globals that scripts read, and run the event for a (self, other) pair. A gate decides which events
// still run while a room change is pending.

#include <cstdint>
#include <vector>

class CEvent;
class CInstance;

// Subtypes of the step, other and draw events that the runner raises itself.
constexpr int32_t STEP_NORMAL = 0;
constexpr int32_t STEP_BEGIN = 1;
constexpr int32_t STEP_END = 2;
constexpr int32_t OTHER_OUTSIDE_ROOM = 0;
constexpr int32_t OTHER_INTERSECT_BOUNDARY = 1;
constexpr int32_t OTHER_GAME_START = 2;
constexpr int32_t OTHER_GAME_END = 3;
constexpr int32_t OTHER_ROOM_START = 4;
constexpr int32_t OTHER_ROOM_END = 5;
constexpr int32_t OTHER_ANIMATION_END = 7;
constexpr int32_t OTHER_END_OF_PATH = 8;
constexpr int32_t OTHER_OUTSIDE_VIEW = 40;  // + the view's index
constexpr int32_t OTHER_BOUNDARY_VIEW = 50; // + the view's index
constexpr int32_t DRAW_NORMAL = 0;
constexpr int32_t DRAW_GUI = 64;
constexpr int32_t DRAW_BEGIN = 72;
constexpr int32_t DRAW_END = 73;
constexpr int32_t DRAW_GUI_BEGIN = 74;
constexpr int32_t DRAW_GUI_END = 75;
constexpr int32_t DRAW_PRE = 76;
constexpr int32_t DRAW_POST = 77;

// The event running now: what event_type, event_number and event_object read.
extern int32_t Event_Type;
extern int32_t Event_Number;
extern int32_t Event_Object;
// PerformEvent calls running now; the 33rd nested one is refused.
extern int32_t Event_NestingDepth;
constexpr int32_t EVENT_NESTING_LIMIT = 32;
// event_type while a time-line moment runs.
constexpr int32_t EVENT_TYPE_TIMELINE = 100000;
// Set while a script error is raised and not yet reported: clean-up events do not run.
extern bool Event_RunErrorRaised;

// The event in the object or its nearest ancestor that defines it; found receives that object's index.
CEvent* Object_FindEvent(int32_t objectIndex, int32_t type, int32_t subtype, int32_t* found);
void PerformEvent(CInstance* self, CInstance* other, int32_t objectIndex, int32_t type, int32_t subtype);
// The room-change gate, then PerformEvent.
void PerformEventChecked(CInstance* self, CInstance* other, int32_t objectIndex, int32_t type,
                         int32_t subtype);
// Nothing for a null self; otherwise the gated event of self's object.
void PerformEventForInstance(CInstance* self, CInstance* other, int32_t type, int32_t subtype);
// The event for every active instance of the current room, in list order.
void PerformEventAllInstances(int32_t type, int32_t subtype);

// One moment of a time line: its step and either an event or a script index (-1 none).
// A moment runs its event's code (from the package), then its scripts (added at run time) in order.
struct TimeLineMoment {
    double step = 0;
    CEvent* event = nullptr;
    std::vector<int32_t> scripts;
};
// Runs a moment with event_type 100000; moments do not count toward the nesting depth.
void TimeLine_PerformMoment(CInstance* self, CInstance* other, int32_t timeLineIndex,
                            const TimeLineMoment& moment);
