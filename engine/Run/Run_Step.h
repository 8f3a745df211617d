#pragma once
// The frame step: the event phases over the current room's instances in their fixed order, the list
// update after every phase, the early return when a room change is pending, then deletion of marked
// instances, drawing and background scrolling. Also the state that events change and the list update
// acts on.

#include <cstdint>
#include "Object/Instance.h"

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
// Moves every instance by its speeds; false (the room has no physics world).
bool HandleInstanceMovement(bool anyPath);
// Outside room, intersect boundary, outside view and view boundary.
void HandleOther();
// Results of asynchronous requests (none are made yet).
void HandleAsync();
