// The game family's motion built-ins: each moves the calling instance or changes its motion, and does
// nothing without one.

#include "Code/ScriptValue.h"
#include "Function/Function_Game_Builtins.h"
#include "Object/Instance.h"
#include "Run/Run_Command_Query.h"

VEL_BUILTIN(F_MoveRandom) {
    if (self) Command_MoveRandom(self, GivenInt32(args, argc, 0), GivenInt32(args, argc, 1));
}

VEL_BUILTIN(F_MoveSnap) {
    if (self) Command_Snap(self, GivenFloat(args, argc, 0), GivenFloat(args, argc, 1));
}

VEL_BUILTIN(F_MoveTowardsPoint) {
    if (!self) return;
    Command_MoveTowardsPoint(self, GivenFloat(args, argc, 0), GivenFloat(args, argc, 1),
                             GivenFloat(args, argc, 2));
}

VEL_BUILTIN(F_MoveContact) {
    if (self) Command_MoveContactOrOutside(self, GivenFloat(args, argc, 0));
}

VEL_BUILTIN(F_MoveContactSolid) {
    if (self) Command_MoveContact(self, GivenFloat(args, argc, 0), GivenFloat(args, argc, 1), false);
}

VEL_BUILTIN(F_MoveContactAll) {
    if (self) Command_MoveContact(self, GivenFloat(args, argc, 0), GivenFloat(args, argc, 1), true);
}

VEL_BUILTIN(F_MoveOutsideSolid) {
    if (self) Command_MoveOutside(self, GivenFloat(args, argc, 0), GivenFloat(args, argc, 1), false);
}

VEL_BUILTIN(F_MoveOutsideAll) {
    if (self) Command_MoveOutside(self, GivenFloat(args, argc, 0), GivenFloat(args, argc, 1), true);
}

// move_bounce and move_bounce_solid.
VEL_BUILTIN(F_MoveBounceSolid) {
    if (self) Command_Bounce(self, GivenBool(args, argc, 0), false);
}

VEL_BUILTIN(F_MoveBounceAll) {
    if (self) Command_Bounce(self, GivenBool(args, argc, 0), true);
}

VEL_BUILTIN(F_MoveWrap) {
    if (self)
        Command_MoveWrap(self, GivenBool(args, argc, 0), GivenBool(args, argc, 1), GivenFloat(args, argc, 2));
}

VEL_BUILTIN(F_MotionSet) {
    if (!self) return;
    self->SetDirection(GivenFloat(args, argc, 0));
    self->SetSpeed(GivenFloat(args, argc, 1));
}

VEL_BUILTIN(F_MotionAdd) {
    if (self) self->AddMotion(GivenFloat(args, argc, 0), GivenFloat(args, argc, 1));
}

VEL_BUILTIN(F_DistanceToPoint) {
    if (!self) return ValueSetReal(result, 0);
    ValueSetReal(result, Command_DistanceToPoint(self, GivenReal(args, argc, 0), GivenReal(args, argc, 1)));
}

VEL_BUILTIN(F_DistanceToObject) {
    if (!self) return ValueSetReal(result, 1000000);
    ValueSetReal(result, Command_DistanceToObject(self, other, GivenInt32(args, argc, 0)));
}
