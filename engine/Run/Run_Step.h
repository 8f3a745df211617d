#pragma once
// The frame step: the event phases over the current room's instances in their fixed order, the list
// update after every phase, the early return when a room change is pending, then deletion of marked
// instances, drawing and background scrolling. Also the state that events change and the list update
// acts on.

#include <cstdint>
#include "Object/Instance.h"
#include "Object/Object_Lists.h"
#include "Object/Object_Main.h"

// Rises by one at the start of every event phase; instances take its value when they are made, and a
// phase skips the instances made during it.
extern uint64_t EventDispatchCounter;

// Instances whose object was changed this step, whose activation changes this step, and whose depth
// changed this step.
extern InstanceArray Run_ObjectChangeList;
extern InstanceArray Run_ActivationChangeList;
extern InstanceArray Run_DepthChangeList;

// Microseconds between the starts of the last two frame steps (delta_time), and the last start.
extern int64_t Run_DeltaTime;
extern int64_t Run_LastStepStart;

// An instance being destroyed leaves every pending list (and, while activations are pending, the
// current room's lists).
void Run_DropPendingInstance(CInstance* instance);
// Empties the object-change and depth-change lists.
void Run_ClearPendingLists();

// Whether the instance takes part in a phase that began with this stamp: not marked, not deactivated
// and not made during the phase.
inline bool Run_TakesPart(const CInstance* instance, uint64_t phaseStamp) {
    return Instance_IsLive(instance) && instance->creationStamp <= phaseStamp;
}

// Calls visit for each instance of each object listed for the event (type, subtype) that takes part in
// the phase; an instance is visited once per listed object that holds it.
template <typename Visit>
void Run_ForEachListed(int32_t type, int32_t subtype, uint64_t phaseStamp, Visit visit) {
    const EventObjectList& list = EventObjectLists[type][subtype];
    for (int32_t i = 0; i < list.count; ++i) {
        CObject* object = ObjectByIndex(list.objects[i]);
        if (!object) continue;
        for (SLinkedListNode<CInstance>* node = object->instances.head; node;) {
            SLinkedListNode<CInstance>* next = node->next;
            if (Run_TakesPart(node->item, phaseStamp)) visit(node->item);
            node = next;
        }
    }
}

// The services of the floors above the world that a step ticks, each at its fixed place in the step. The
// runner installs them as its program starts; until then a step leaves them out.
struct StepServices {
    void (*afterInput)() = nullptr;     // after the input update, before the game may pause
    void (*afterBeginStep)() = nullptr; // after the begin-step phase and its list update
    void (*afterAsync)() = nullptr;     // after the asynchronous results reached the instances
};
void Run_SetStepServices(const StepServices& services);

// One step of the game.
void DoAStep();
// Applies the pending lists: activation, object changes, depth changes.
void UpdateActiveLists();

// The phases, each over the current room.
void Instance_AnimationStep(CInstance* instance);
// subtype 0 step, 1 begin step, 2 end step.
void HandleStep(int32_t subtype);
void HandleAlarm();
void HandleTimeLines();
// Moves every instance by its speeds and answers false, or steps the room's physics world in its place
// and answers true.
bool HandleInstanceMovement(bool anyPath);
// Outside room, intersect boundary, outside view and view boundary.
void HandleOther();
// Results of asynchronous requests (none are made yet).
void HandleAsync();
