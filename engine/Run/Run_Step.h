#pragma once
// State of the frame step that events change and the list update after every phase acts on.

#include <cstdint>
#include "Object/Instance.h"

// Rises by one at the start of every event phase; instances take its value when they are made.
extern uint64_t EventDispatchCounter;

// Instances whose object was changed this step, whose activation changes this step, and whose depth
// changed this step.
extern InstanceArray Run_ObjectChangeList;
extern InstanceArray Run_ActivationChangeList;
extern InstanceArray Run_DepthChangeList;

// An instance being destroyed leaves every pending list (and, while activations are pending, the
// current room's lists).
void Run_DropPendingInstance(CInstance* instance);
