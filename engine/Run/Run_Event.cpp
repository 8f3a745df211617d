/*
 * Finds the code for an object's event and runs it with the event globals set to match. A call
 * passes from the instance form through the room-change gate to PerformEvent, which looks the
 * event up along the object's ancestors, counts the nesting and executes it. The globals and the
 * script-error context are shared by all dispatch, so a scope object saves them around each run
 * and an outer event finds its own values again after a nested one. Time-line moments use the same
 * scope but bypass the gate and the nesting count.
 */
#include "Run/Run_Event.h"

#include "Value/ScriptValue.h"
#include "Value/ValueConversion.h"
#include "Object/Instance.h"
#include "Object/Object_Class.h"
#include "Room/CRoom.h"
#include "Run/Run_Command.h"
#include "Base/ErrorReport.h"
#include "Script/Script_Main.h"

int32_t Event_Type = 0;
int32_t Event_Number = 0;
int32_t Event_Object = 0;
int32_t Event_NestingDepth = 0;
bool Event_RunErrorRaised = false;

namespace {

// Saves the three event globals and what the script-error report names, sets them, and restores them
// when it ends. The report looks the names up only when it reports, so dispatch keeps just the numbers.
class EventGlobalsScope {
  public:
    // The initialisers copy the old values before the body overwrites them. reportObject is
    // separate from object because a time-line moment sets event_object to its index but reports
    // -1.
    EventGlobalsScope(int32_t object, int32_t type, int32_t number, int32_t reportObject)
        : object_(Event_Object), type_(Event_Type), number_(Event_Number),
          reportObject_(CurrentScriptErrorContext.objectIndex) {
        Event_Object = object;
        Event_Type = type;
        Event_Number = number;
        Report(type, number, reportObject);
    }
    ~EventGlobalsScope() {
        Event_Object = object_;
        Event_Type = type_;
        Event_Number = number_;
        Report(type_, number_, reportObject_);
    }
    // A copy would restore the saved values a second time, when it ends.
    EventGlobalsScope(const EventGlobalsScope&) = delete;
    EventGlobalsScope& operator=(const EventGlobalsScope&) = delete;

  private:
    static void Report(int32_t type, int32_t number, int32_t object) {
        CurrentScriptErrorContext.eventType = type;
        CurrentScriptErrorContext.eventNumber = number;
        CurrentScriptErrorContext.objectIndex = object;
    }
    int32_t object_, type_, number_, reportObject_;
};

bool PassesRoomChangeGate(const CInstance* self, int32_t type) {
    // Clean-up is decided first, so a pending room change does not hold it back.
    if (type == EVENT_CLEANUP) return !Event_RunErrorRaised;
    if (PendingRoomChange == -1) return true;
    // Either a persistent instance or a persistent room is enough. While a change is pending, a
    // persistent instance still gets its alarm event but not its step event; with neither
    // persistent, both are dropped.
    const bool persistent = (self && self->persistent) || (Run_Room && Run_Room->persistent);
    if (!persistent) return false;
    return type == EVENT_CREATE || type == EVENT_PRECREATE || type == EVENT_DESTROY || type == EVENT_ALARM ||
           type == EVENT_OTHER;
}

} // namespace

CEvent* Object_FindEvent(int32_t objectIndex, int32_t type, int32_t subtype, int32_t* found) {
    *found = objectIndex;
    const CObject* object = ObjectByIndex(objectIndex);
    return object ? object->FindEventInherited(type, subtype, found) : nullptr;
}

void PerformEvent(CInstance* self, CInstance* other, int32_t objectIndex, int32_t type, int32_t subtype) {
    int32_t found = objectIndex;
    CEvent* event = Object_FindEvent(objectIndex, type, subtype, &found);
    if (!event) return;
    // Counted only once an event is found, so calls without one use no depth. Each way out below
    // takes the count back.
    if (++Event_NestingDepth > EVENT_NESTING_LIMIT) {
        ReportScriptError(
            "PerformEvent recursion depth failure - check for infinite loops, check objects for "
            "parenting",
            true);
        --Event_NestingDepth;
        return;
    }
    {
        // The globals name the object that defines the event: if object 7 inherits it from object
        // 3, event_object reads 3.
        EventGlobalsScope globals(found, type, subtype, found);
        event->Execute(self, other);
    }
    --Event_NestingDepth;
}

void PerformEventChecked(CInstance* self, CInstance* other, int32_t objectIndex, int32_t type,
                         int32_t subtype) {
    if (PassesRoomChangeGate(self, type)) PerformEvent(self, other, objectIndex, type, subtype);
}

void PerformEventForInstance(CInstance* self, CInstance* other, int32_t type, int32_t subtype) {
    if (self) PerformEventChecked(self, other, self->objectIndex, type, subtype);
}

void PerformEventAllInstances(int32_t type, int32_t subtype) {
    if (PendingRoomChange != -1 || !Run_Room) return;
    for (CInstance* instance = Run_Room->activeInstances.head; instance;) {
        // Taken before the event runs, because the event may take this instance out of the list.
        CInstance* next = instance->depthNext;
        // The gate is asked again for each instance, as an earlier one's event may have started a
        // room change.
        if (Instance_IsLive(instance))
            PerformEventChecked(instance, instance, instance->objectIndex, type, subtype);
        instance = next;
    }
}

void TimeLine_PerformMoment(CInstance* self, CInstance* other, int32_t timeLineIndex,
                            const TimeLineMoment& moment) {
    if (PendingRoomChange != -1) return;
    if (!moment.event && moment.scripts.empty()) return;
    // A moment's report names no object.
    EventGlobalsScope globals(timeLineIndex, EVENT_TYPE_TIMELINE, TruncateToInt32(moment.step), -1);
    if (moment.event) moment.event->Execute(self, other);
    // A copy: a script may change the time line it runs from.
    const std::vector<int32_t> scripts = moment.scripts;
    for (int32_t script : scripts) {
        ScriptValue result;
        // The result starts as a valid undefined value so that ValueFree can release it whatever
        // the script does; it is not used otherwise.
        ValueSetUndefined(&result);
        Script_Perform(script, self, other, 0, &result, nullptr);
        ValueFree(&result);
    }
}
