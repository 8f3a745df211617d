/*
 * Declares the handlers that live in the instance, motion and query sources, so that the registrar
 * can put them in the built-in table by name. VEL_BUILTIN gives a declaration here and its
 * definition there the same signature, so both change together, and a handler renamed in one place
 * has to be renamed in the other. Each handler reads its script arguments from args and writes its
 * answer to result, with the calling instance in self and the second instance of the event in
 * other.
 */
#pragma once
// The game family's built-ins that live in its other source files (motion, queries, instances,
// activation, rooms), for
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
VEL_BUILTIN(F_InstanceChange);
VEL_BUILTIN(F_InstanceSprite);
VEL_BUILTIN(F_InstanceIdGet);
VEL_BUILTIN(F_InstanceDeactivateAll);
VEL_BUILTIN(F_InstanceDeactivateObject);
VEL_BUILTIN(F_InstanceActivateAll);
VEL_BUILTIN(F_InstanceActivateObject);
VEL_BUILTIN(F_InstanceDeactivateRegion);
VEL_BUILTIN(F_InstanceActivateRegion);
// Takes the five region arguments of the other region forms, then a flag and two arrays.
VEL_BUILTIN(F_InstanceDeactivateRegionSpecial);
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
VEL_BUILTIN(F_MoveRandom);
VEL_BUILTIN(F_PlaceFree);
VEL_BUILTIN(F_PlaceEmpty);
VEL_BUILTIN(F_PlaceMeeting);
VEL_BUILTIN(F_PlaceSnapped);
VEL_BUILTIN(F_MoveSnap);
VEL_BUILTIN(F_MoveTowardsPoint);
VEL_BUILTIN(F_MoveContact);
VEL_BUILTIN(F_MoveContactSolid);
VEL_BUILTIN(F_MoveContactAll);
VEL_BUILTIN(F_MoveOutsideSolid);
VEL_BUILTIN(F_MoveOutsideAll);
VEL_BUILTIN(F_MoveBounceSolid);
VEL_BUILTIN(F_MoveBounceAll);
VEL_BUILTIN(F_MoveWrap);
VEL_BUILTIN(F_MotionSet);
VEL_BUILTIN(F_MotionAdd);
VEL_BUILTIN(F_DistanceToPoint);
VEL_BUILTIN(F_DistanceToObject);
VEL_BUILTIN(F_CollisionPoint);
// Each List form takes the arguments of its plain form followed by a list id, and answers a count
// where the plain form answers an instance id.
VEL_BUILTIN(F_CollisionPointList);
VEL_BUILTIN(F_CollisionRectangle);
VEL_BUILTIN(F_CollisionRectangleList);
VEL_BUILTIN(F_CollisionCircle);
VEL_BUILTIN(F_CollisionCircleList);
VEL_BUILTIN(F_CollisionEllipse);
VEL_BUILTIN(F_CollisionEllipseList);
VEL_BUILTIN(F_CollisionLine);
VEL_BUILTIN(F_CollisionLineList);
VEL_BUILTIN(F_InstancePosition);
VEL_BUILTIN(F_InstancePositionList);
VEL_BUILTIN(F_InstanceNearest);
VEL_BUILTIN(F_InstanceFurthest);
VEL_BUILTIN(F_InstancePlace);
VEL_BUILTIN(F_InstancePlaceList);
VEL_BUILTIN(F_PositionEmpty);
VEL_BUILTIN(F_PositionMeeting);
VEL_BUILTIN(F_PositionDestroy);
VEL_BUILTIN(F_PositionChange);
