/*
 * Runs one frame of the game. DoAStep measures the time, collects garbage, applies a queued load
 * and updates input, then sends the room's instances through the phases of RunEventPhases, and
 * last deletes marked instances, draws and scrolls. Events do not reorder the instance lists
 * directly: they fill the three pending lists, which UpdateActiveLists works off between phases.
 * Phases take a stamp from EventDispatchCounter to tell the instances that were there at their
 * start from those made since. A pending room change ends the step at the next check, without
 * drawing.
 */
#include "Run/Run_Step.h"

#include <cmath>
#include "Code/VM_GC.h"
#include "Base/Profiler.h"
#include "Graphics_API/Graphics_DisplayM.h"
#include "Base/LoadSave.h"
#include "Base/LoadSaveFOpen.h"
#include "IO/IO_Events.h"
#include "IO/IO_Main.h"
#include "Object/Instance_Collision.h"
#include "Object/Object_Class.h"
#include "Object/Object_Lists.h"
#include "Option/Option_Main.h"
#include "Particle/ParticleSystem.h"
#include "Physics/PhysicsWorld_Class.h"
#include "Room/CRoom.h"
#include "Room/Room_Draw.h"
#include "Run/FrameMarkers.h"
#include "Run/Run_Command.h"
#include "Run/Run_Event.h"
#include "Run/Run_Room.h"
#include "Run/Run_SaveGame.h"
#include "Sprite/Sprite_Main.h"
#include "Support/Support_Various.h"
#include "Timeline/Timeline_Main.h"
#include "IO/LoadSave_Http.h"

uint64_t EventDispatchCounter = 0;
InstanceArray Run_ObjectChangeList;
InstanceArray Run_ActivationChangeList;
InstanceArray Run_DepthChangeList;
int64_t Run_DeltaTime = 0;
int64_t Run_LastStepStart = 0;

namespace {

StepServices Services;

void Tick(void (*service)()) {
    if (service) service();
}

// Walks the whole list, so the cost grows with the number of instances in it.
bool InList(const InstanceList& list, const CInstance* instance) {
    for (const CInstance* at = list.head; at; at = at->depthNext)
        if (at == instance) return true;
    return false;
}

// Starts a phase: the counter's value before the rise is the phase's stamp.
uint64_t BeginPhase() {
    // With the counter at 7 the stamp is 7 and the counter becomes 8. An instance made now takes
    // 8, is above the stamp and sits this phase out; the next phase has stamp 8 and lets it in.
    return EventDispatchCounter++;
}

// After a phase: the list update, then whether the step must end because a room change is pending.
bool UpdateAndCheckRoomChange() {
    // The update comes first, so the lists are in order even when the step ends here. A pending
    // room of -1 means no change.
    UpdateActiveLists();
    return PendingRoomChange != -1;
}

// Either one is enough: an instance without a sprite still has a shape through its mask.
bool HasShape(const CInstance* instance) {
    return Sprite_Data(instance->spriteIndex) || Sprite_Data(instance->maskIndex);
}

struct Bounds {
    double left, top, right, bottom;
};

Bounds BoundsOf(CInstance* instance) {
    // The stored box may be older than the last move, so it is refreshed before it is read. An
    // instance without a shape counts as the single point of its position.
    instance->RefreshBoundingBox();
    if (HasShape(instance))
        return {double(instance->bboxLeft), double(instance->bboxTop), double(instance->bboxRight),
                double(instance->bboxBottom)};
    return {instance->x, instance->y, instance->x, instance->y};
}

// Touching edges count as overlap: a box with its right edge at 0 still overlaps a room that
// starts at 0.
bool Overlaps(const Bounds& a, const Bounds& b) {
    return a.right >= b.left && a.left <= b.right && a.bottom >= b.top && a.top <= b.bottom;
}

// A shared edge is not inside, the counterpart of the touching rule in Overlaps.
bool StrictlyInside(const Bounds& a, const Bounds& b) {
    return a.left > b.left && a.right < b.right && a.top > b.top && a.bottom < b.bottom;
}

void PerformOther(CInstance* instance, int32_t subtype) {
    PerformEventForInstance(instance, instance, EVENT_OTHER, subtype);
}

// wasOutside limits the event to the moment of leaving: an instance that leaves and stays away
// gets it once, and coming back into touch with the room arms it again.
void HandleOutsideRoom(const Bounds& room) {
    Run_ForEachListed(EVENT_OTHER, OTHER_OUTSIDE_ROOM, BeginPhase(), [&](CInstance* instance) {
        if (Overlaps(BoundsOf(instance), room)) {
            instance->wasOutside = false;
            return;
        }
        if (!instance->wasOutside) PerformOther(instance, OTHER_OUTSIDE_ROOM);
        instance->wasOutside = true;
    });
}

// Keeps no flag, so the event comes in every step the condition holds. A shape must lie wholly
// within the room, edges included: a left edge of 0 is inside, -1 is not. A box completely outside
// the room raises it too.
void HandleIntersectBoundary(const Bounds& room) {
    Run_ForEachListed(EVENT_OTHER, OTHER_INTERSECT_BOUNDARY, BeginPhase(), [&](CInstance* instance) {
        const Bounds box = BoundsOf(instance);
        const bool inside = HasShape(instance) ? box.left >= room.left && box.right <= room.right &&
                                                     box.top >= room.top && box.bottom <= room.bottom
                                               : Overlaps(box, room);
        if (!inside) PerformOther(instance, OTHER_INTERSECT_BOUNDARY);
    });
}

// The view's rectangle, each edge rounded half to even.
Bounds ViewBounds(const RoomView& view) {
    // The far edges round the sum, not the size: a view at 0.5 with width 1 runs from 0 to 2.
    return {std::nearbyint(view.xview), std::nearbyint(view.yview), std::nearbyint(view.xview + view.wview),
            std::nearbyint(view.yview + view.hview)};
}

// Calls visit(view index, bounds) for each visible view when the room's views are enabled.
template <typename Visit> void ForEachVisibleView(const CRoom* room, Visit visit) {
    for (int32_t i = 0; room->viewsEnabled && i < ROOM_VIEW_SLOTS; ++i)
        if (room->views[static_cast<size_t>(i)].visible)
            visit(i, ViewBounds(room->views[static_cast<size_t>(i)]));
}

// The stamp is taken once for all views: an instance made in one view's event waits for the next step.
void HandleViews(const CRoom* room) {
    const uint64_t outsideStamp = BeginPhase();
    // The view index is added to the event subtype, so each view has its own event. Unlike the
    // outside-room event it repeats in every step the instance is out of view.
    ForEachVisibleView(room, [&](int32_t i, const Bounds& bounds) {
        Run_ForEachListed(EVENT_OTHER, OTHER_OUTSIDE_VIEW + i, outsideStamp, [&](CInstance* instance) {
            if (!Overlaps(BoundsOf(instance), bounds)) PerformOther(instance, OTHER_OUTSIDE_VIEW + i);
        });
    });
    // A fresh stamp, so an instance made by an outside-view event above can already take part in
    // the boundary events.
    const uint64_t boundaryStamp = BeginPhase();
    ForEachVisibleView(room, [&](int32_t i, const Bounds& bounds) {
        Run_ForEachListed(EVENT_OTHER, OTHER_BOUNDARY_VIEW + i, boundaryStamp, [&](CInstance* instance) {
            if (!HasShape(instance)) return;
            const Bounds box = BoundsOf(instance);
            if (Overlaps(box, bounds) && !StrictlyInside(box, bounds))
                PerformOther(instance, OTHER_BOUNDARY_VIEW + i);
        });
    });
}

// p is the position, s the speed and q the previous position. Going forward, the end index for p +
// s is excluded and becomes the start of the next step, so no moment is skipped or run twice while
// the position advances by s. At speed 0 the range from q to p is used instead, which runs the
// moments passed when the position was moved by hand.
void RunTimeLineMoments(CInstance* instance, const CTimeLine& timeLine, double p, double s, double q) {
    if (s >= 0) {
        const double from = s == 0 ? q : p;
        const double to = s == 0 ? p : p + s;
        const int32_t end = timeLine.FirstMomentFrom(to);
        for (int32_t i = timeLine.FirstMomentFrom(from); i < end; ++i)
            TimeLine_PerformMoment(instance, instance, instance->timelineIndex, timeLine.Moment(i));
        return;
    }
    // Backwards the moments run in falling order and the far end is left out: from 10 at speed -2
    // a moment at 8 waits for the next step.
    for (int32_t i = timeLine.LastMomentUpTo(p); i >= 0 && timeLine.Moment(i).step > p + s; --i)
        TimeLine_PerformMoment(instance, instance, instance->timelineIndex, timeLine.Moment(i));
}

// A moment's code may have set the position itself; then it no longer equals p and is kept. The
// previous position becomes p, not the new position.
void AdvanceTimeLine(CInstance* instance, const CTimeLine& timeLine, double p, double s) {
    if (instance->timelinePosition == static_cast<float>(p))
        instance->timelinePosition = static_cast<float>(p + s);
    instance->timelinePrevious = static_cast<float>(p);
    if (!instance->timelineLoop) return;
    // Needs at least one moment, which HandleTimeLines checks. Looping drops the overshoot: with
    // the last moment at 30, position 29 and speed 3 give 32 and then 0, not 2.
    const int32_t last = timeLine.GetMomentTime(timeLine.GetMomentCount() - 1);
    if (s >= 0 && instance->timelinePosition > last) instance->timelinePosition = 0;
    if (s < 0 && instance->timelinePosition < 0) instance->timelinePosition = static_cast<float>(last);
}

// Previous positions, animation; says whether a time line runs (paths come with motion).
bool PrepareInstancesForStep(CRoom* room) {
    bool timeLineRuns = false;
    for (CInstance* instance = room->activeInstances.head; instance;) {
        // Taken before Instance_AnimationStep, whose event may run any code of the instance.
        CInstance* next = instance->depthNext;
        instance->xPrevious = instance->x;
        instance->yPrevious = instance->y;
        instance->pathPositionPrevious = instance->pathPosition;
        Instance_AnimationStep(instance);
        // Read after the animation event, so a time line started there counts. If none runs by the
        // end of this loop, one started in the begin step waits for the next step.
        timeLineRuns |= instance->timelineRunning;
        instance = next;
    }
    return timeLineRuns;
}

// The phases from begin step to end step; false when a pending room change ended the step.
bool RunEventPhases(CRoom* room, bool timeLineRuns) {
    HandleStep(STEP_BEGIN);
    if (UpdateAndCheckRoomChange()) return false;
    Tick(Services.afterBeginStep);
    if (UpdateAndCheckRoomChange()) return false;
    if (timeLineRuns) HandleTimeLines();
    if (UpdateAndCheckRoomChange()) return false;
    HandleAlarm();
    if (UpdateAndCheckRoomChange()) return false;
    for (void (*inputPhase)() : {HandleKeyboard, HandleJoystick, HandleMouse}) {
        inputPhase();
        if (UpdateAndCheckRoomChange()) return false;
    }
    HandleStep(STEP_NORMAL);
    if (UpdateAndCheckRoomChange()) return false;
    const bool physics = HandleInstanceMovement(false);
    if (UpdateAndCheckRoomChange()) return false;
    HandleOther();
    if (UpdateAndCheckRoomChange()) return false;
    HandleAsync();
    if (UpdateAndCheckRoomChange()) return false;
    // Both tests are needed: the first tells that movement stepped a physics world, the second
    // catches a room that has one by now. Either way HandleCollision is left out.
    if (!physics && !room->physics) {
        HandleCollision();
        if (UpdateAndCheckRoomChange()) return false;
    }
    HandleStep(STEP_END);
    if (UpdateAndCheckRoomChange()) return false;
    ParticleSystem_UpdateAll();
    return true;
}

// Every listed instance leaves the active list first, then each goes back in by its new depth.
void ProcessDepthChanges() {
    if (CRoom* room = Run_Room) {
        // Two passes, because an instance still in its old place with a new depth would leave the
        // list out of order while others are being inserted by depth. Deactivated instances are
        // passed over, as they are not in the active list.
        const InstanceArray& changed = Run_DepthChangeList;
        for (int32_t i = 0; i < changed.count; ++i)
            if (!changed.items[i]->deactivated) InstanceList_Remove(&room->activeInstances, changed.items[i]);
        for (int32_t i = 0; i < changed.count; ++i)
            if (!changed.items[i]->deactivated)
                InstanceList_InsertByDepth(&room->activeInstances, changed.items[i]);
    }
    Run_DepthChangeList.count = 0;
}

} // namespace

void Run_SetStepServices(const StepServices& services) {
    Services = services;
}

void Run_DropPendingInstance(CInstance* instance) {
    if (Run_ActivationChangeList.count > 0) {
        Run_ActivationChangeList.Remove(instance);
        if (Run_Room) {
            // The lists themselves are searched, so the instance is unlinked only from the one
            // that holds it, and from neither if it is in none.
            if (InList(Run_Room->activeInstances, instance))
                InstanceList_Remove(&Run_Room->activeInstances, instance);
            else if (InList(Run_Room->deactivatedInstances, instance))
                InstanceList_Remove(&Run_Room->deactivatedInstances, instance);
        }
    }
    Run_DepthChangeList.Remove(instance);
    Run_ObjectChangeList.Remove(instance);
}

void Run_ClearPendingLists() {
    Run_ObjectChangeList.count = 0;
    Run_DepthChangeList.count = 0;
}

void UpdateActiveLists() {
    const ProfileScope marker(PROFILE_ENGINE, PROFILE_UPDATE_ACTIVE_LISTS);
    // Activation goes first, so that by the time ProcessDepthChanges unlinks an instance from the
    // active list the activation changes have been applied to it.
    if (Run_ActivationChangeList.count > 0) {
        if (Run_Room) Run_Room->UpdateActivation();
        Run_ActivationChangeList.count = 0;
    }
    // The count is read again on each turn, so an entry added by FinishObjectChange is handled in
    // this pass. Depth changes it queues are also caught, since they are looked at last.
    for (int32_t i = 0; i < Run_ObjectChangeList.count; ++i)
        Run_ObjectChangeList.items[i]->FinishObjectChange();
    Run_ObjectChangeList.count = 0;
    if (Run_DepthChangeList.count > 0) ProcessDepthChanges();
}

void Instance_AnimationStep(CInstance* instance) {
    instance->imageIndex += instance->imageSpeed;
    const int32_t frames = instance->GetImageNumber();
    // With 4 frames, 3.5 plus a speed of 1 wraps to 0.5, and 0.25 less 0.5 wraps to 3.75. The
    // index is already wrapped when the event runs, so the event may set its own. An index that
    // does not wrap raises nothing.
    if (std::trunc(instance->imageIndex) >= static_cast<float>(frames))
        instance->imageIndex -= static_cast<float>(frames);
    else if (instance->imageIndex < 0)
        instance->imageIndex += static_cast<float>(frames);
    else
        return;
    PerformEventForInstance(instance, instance, EVENT_OTHER, OTHER_ANIMATION_END);
}

void HandleStep(int32_t subtype) {
    const ProfileScope marker(PROFILE_ENGINE, PROFILE_HANDLE_STEP);
    Run_ForEachListed(EVENT_STEP, subtype, BeginPhase(), [&](CInstance* instance) {
        PerformEventForInstance(instance, instance, EVENT_STEP, subtype);
    });
}

void HandleAlarm() {
    const ProfileScope marker(PROFILE_ENGINE, PROFILE_HANDLE_ALARM);
    // One stamp for all alarms: an instance made in one alarm's event does not have its later
    // alarms counted down in this step.
    const uint64_t phaseStamp = BeginPhase();
    for (int32_t a = 0; a < INSTANCE_ALARM_COUNT; ++a) {
        // Goes by the event lists, so an alarm counts down only for instances of objects listed
        // for it.
        Run_ForEachListed(EVENT_ALARM, a, phaseStamp, [&](CInstance* instance) {
            int32_t& alarm = instance->alarm[a];
            if (alarm < 0) return;
            // An alarm at 1 falls to 0 and fires; one at 0 falls to -1 without an event and then
            // rests. Counting comes before the event, so the event can set the same alarm again.
            --alarm;
            if (alarm == 0) PerformEventForInstance(instance, instance, EVENT_ALARM, a);
        });
    }
}

void HandleTimeLines() {
    CRoom* room = Run_Room;
    if (!room) return;
    const uint64_t phaseStamp = BeginPhase();
    for (CInstance* instance = room->activeInstances.head; instance;) {
        CInstance* next = instance->depthNext;
        const CTimeLine* timeLine = TimeLine_Data(instance->timelineIndex);
        if (Run_TakesPart(instance, phaseStamp) && instance->timelineRunning && timeLine &&
            timeLine->GetMomentCount() > 0) {
            // Copied before the moments run, since their code may change both; AdvanceTimeLine
            // compares against this old position.
            const double p = instance->timelinePosition, s = instance->timelineSpeed;
            RunTimeLineMoments(instance, *timeLine, p, s, instance->timelinePrevious);
            AdvanceTimeLine(instance, *timeLine, p, s);
        }
        instance = next;
    }
}

namespace {

// A negative path index means no path.
bool AnyInstanceOnPath(const CRoom* room) {
    for (const CInstance* instance = room->activeInstances.head; instance; instance = instance->depthNext)
        if (instance->pathIndex >= 0) return true;
    return false;
}

} // namespace

// Marked and deactivated instances move too; only instances made in this phase miss their path's end.
bool HandleInstanceMovement(bool) {
    const ProfileScope marker(PROFILE_ENGINE, PROFILE_HANDLE_INSTANCE_MOVEMENT);
    CRoom* room = Run_Room;
    if (!room) return false;
    if (room->physics) {
        // The physics world moves the instances in place of the loop below. Whether any path is in
        // use is worked out here, as the parameter is ignored.
        room->physics->Step(Physics_FrameSpeed(*room), AnyInstanceOnPath(room));
        return true;
    }
    const uint64_t phaseStamp = BeginPhase();
    for (CInstance* instance = room->activeInstances.head; instance;) {
        CInstance* next = instance->depthNext;
        instance->ApplyFrictionAndGravity();
        // UpdatePath must stay on the left of the test: it moves the instance along its path, and
        // new instances need that as well. The stamp holds back only their event.
        if (instance->UpdatePath() && instance->creationStamp <= phaseStamp)
            PerformEventForInstance(instance, instance, EVENT_OTHER, OTHER_END_OF_PATH);
        // The speeds are read after the path event, so a change made there counts at once. The sum
        // is made in double and narrowed once.
        instance->SetPosition(static_cast<float>(double(instance->x) + instance->hSpeed),
                              static_cast<float>(double(instance->y) + instance->vSpeed));
        instance = next;
    }
    return false;
}

void HandleOther() {
    const ProfileScope marker(PROFILE_ENGINE, PROFILE_HANDLE_OTHER);
    CRoom* room = Run_Room;
    if (!room) return;
    // The room's area starts at 0, 0, whatever the views show.
    const Bounds bounds{0, 0, double(room->width), double(room->height)};
    HandleOutsideRoom(bounds);
    HandleIntersectBoundary(bounds);
    HandleViews(room);
}

// Results of other threads and of later frames: workers that ended are reaped first, so that their
// requests are handed out in this same pass.
void HandleAsync() {
    HttpProcessErrors();
    Async_HandleList([](int32_t subtype) {
        if (!Async_IsRaisedSubtype(subtype)) return;
        // Only the rise of the counter is used here; the stamp is not passed on.
        BeginPhase();
        PerformEventAllInstances(EVENT_OTHER, subtype);
    });
    Tick(Services.afterAsync);
}

void DoAStep() {
    // Measured from start to start and taken before any early return, so a paused step does not
    // add its time to the next one's delta.
    const int64_t now = Timing_Time();
    Run_DeltaTime = now - Run_LastStepStart;
    Run_LastStepStart = now;
    {
        const FrameMarkerScope marker(0xFF808080, "Garbage Collector");
        GC_MarkAndSweep(nullptr);
    }
    // Comes before Run_Room is read below, so the step runs on the room the load leaves behind.
    ApplyPendingLoad();
    {
        const FrameMarkerScope marker(0xFF00FF00, "IO&Quoll");
        IO_Update();
        Tick(Services.afterInput);
    }
    // Checked after the input update, so input is still processed while paused. Events, drawing
    // and the step counter stand still.
    if (Options.pauseWhenInactive && !WindowActive) return;
    CRoom* room = Run_Room;
    if (!room) return;
    {
        const FrameMarkerScope marker(0xFF0000FF, "Update");
        const bool timeLineRuns = PrepareInstancesForStep(room);
        Layer_UpdateRoom(room);
        // A pending room change also skips deletion, drawing, scrolling and the step count.
        if (!RunEventPhases(room, timeLineRuns)) return;
    }
    // Read again, as the events may have replaced the room the local pointer held.
    room = Run_Room;
    if (!room) return;
    {
        const FrameMarkerScope marker(0xFF00FFFF, "Draw");
        room->DeleteMarkedInstances();
        if (DrawEventEnabled) {
            DrawRoom();
            // Draw events can queue changes too; they are applied before the backgrounds scroll.
            UpdateActiveLists();
        }
    }
    const FrameMarkerScope marker(0xFF008080, "Scroll");
    if (Run_Room) Run_Room->ScrollBackgrounds();
    UpdateActiveLists();
    // Reached only by steps that ran to their end, so paused and cut-short ones are not counted.
    Run_StepCounter++;
}
