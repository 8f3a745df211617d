#pragma once
// Event dispatch: find an event in an object or its ancestors, guard the nesting depth, keep the event
// globals that scripts read, and run the event for a (self, other) pair. A gate decides which events
// still run while a room change is pending.

#include <cstdint>

class CEvent;
class CInstance;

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
struct TimeLineMoment {
    double step = 0;
    CEvent* event = nullptr;
    int32_t scriptIndex = -1;
};
// Runs a moment with event_type 100000; moments do not count toward the nesting depth.
void TimeLine_PerformMoment(CInstance* self, CInstance* other, int32_t timeLineIndex,
                            const TimeLineMoment& moment);
