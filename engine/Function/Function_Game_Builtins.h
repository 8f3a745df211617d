#pragma once
// The game family's built-ins that live in its other source files (instances, activation, rooms), for
// the registrar of Function_Game.cpp.

#include "Function/Function_Builtin.h"

VEL_BUILTIN(F_InstanceFind);
VEL_BUILTIN(F_InstanceExists);
VEL_BUILTIN(F_InstanceNumber);
VEL_BUILTIN(F_InstanceCreate);
VEL_BUILTIN(F_InstanceCreateDepth);
VEL_BUILTIN(F_InstanceCreateLayer);
VEL_BUILTIN(F_InstanceCopy);
VEL_BUILTIN(F_InstanceDestroy);
VEL_BUILTIN(F_InstanceSprite);
VEL_BUILTIN(F_InstanceIdGet);
VEL_BUILTIN(F_InstanceDeactivateAll);
VEL_BUILTIN(F_InstanceDeactivateObject);
VEL_BUILTIN(F_InstanceActivateAll);
VEL_BUILTIN(F_InstanceActivateObject);
VEL_BUILTIN(F_RoomGoto);
VEL_BUILTIN(F_RoomGotoPrevious);
VEL_BUILTIN(F_RoomGotoNext);
VEL_BUILTIN(F_RoomPrevious);
VEL_BUILTIN(F_RoomNext);
VEL_BUILTIN(F_RoomRestart);
VEL_BUILTIN(F_GameEnd);
VEL_BUILTIN(F_GameRestart);
VEL_BUILTIN(F_TransitionDefine);
VEL_BUILTIN(F_TransitionExists);
VEL_BUILTIN(F_Sleep);
