#pragma once
// Asynchronous buffer saves and loads, alone or in named groups: the work is done by the async phase of
// a later frame, which raises the event 72 with the outcome.

#include "Function/Function_Builtin.h"
#include "IO/LoadSaveFOpen_Async.h"

// The asynchronous other-event of a finished save or load group.
constexpr int32_t ASYNC_EVENT_SAVE_LOAD = 72;

VEL_BUILTIN(F_BUFFER_Save_Async);
VEL_BUILTIN(F_BUFFER_Load_Async);
VEL_BUILTIN(F_BUFFER_Async_Group_Begin);
VEL_BUILTIN(F_BUFFER_Async_Group_End);
VEL_BUILTIN(F_BUFFER_Async_Group_Option);

// Closes an open group and drops what it gathered (a new pass of the runner, tests).
void BufferAsync_Reset();
