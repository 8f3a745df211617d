// The game family's motion built-ins: each moves the calling instance or changes its motion, and does
// nothing without one.

#include "Value/ScriptValue.h"
#include "Function/Function_Game_Builtins.h"
#include "Object/Instance.h"
#include "Object/Object_Lists.h"
#include "Path/Path_Class.h"
#include "Path/Path_Main.h"
#include "Run/Run_Command_Planning.h"
#include "Run/Run_Command_Query.h"
#include "Base/ErrorReport.h"

VEL_BUILTIN(F_MoveRandom) {
    // The guard on self recurs in the handlers below: without a calling instance they return
    // early, and those that move the instance leave the result alone.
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
    // This form reads a single number and has a command of its own; the Solid and All forms below
    // read two and share Command_MoveContact.
    if (self) Command_MoveContactOrOutside(self, GivenFloat(args, argc, 0));
}

VEL_BUILTIN(F_MoveContactSolid) {
    // The last argument is all that separates the Solid and All forms, here and in the outside and
    // bounce pairs below: false for Solid, true for All.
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
    // Direction and speed are both replaced, in the script's argument order; F_MotionAdd hands the
    // same pair to AddMotion to combine with the present motion.
    self->SetDirection(GivenFloat(args, argc, 0));
    self->SetSpeed(GivenFloat(args, argc, 1));
}

VEL_BUILTIN(F_MotionAdd) {
    if (self) self->AddMotion(GivenFloat(args, argc, 0), GivenFloat(args, argc, 1));
}

VEL_BUILTIN(F_DistanceToPoint) {
    // The two distance built-ins answer even without an instance, but not alike: this one gives 0,
    // and F_DistanceToObject gives 1000000, so that a missing caller reads as far away from the
    // object.
    if (!self) return ValueSetReal(result, 0);
    // The point is read as doubles, where the motion handlers above read floats.
    ValueSetReal(result, Command_DistanceToPoint(self, GivenReal(args, argc, 0), GivenReal(args, argc, 1)));
}

VEL_BUILTIN(F_DistanceToObject) {
    if (!self) return ValueSetReal(result, 1000000);
    ValueSetReal(result, Command_DistanceToObject(self, other, GivenInt32(args, argc, 0)));
}

// ---- paths and motion planning ---------------------------------------------------------------------

VEL_BUILTIN(F_PathStart) {
    if (!self) return;
    // StartPath doesn't take its arguments in the script's order: script argument 3 goes in
    // inverted and ahead of script argument 2. The 1 and 0 between them are fixed, and F_PathEnd
    // passes the same pair.
    self->StartPath(GivenInt32(args, argc, 0), GivenFloat(args, argc, 1), 1, 0, !GivenBool(args, argc, 3),
                    GivenInt32(args, argc, 2));
}

VEL_BUILTIN(F_PathEnd) {
    // A path is ended through the same call that starts one, with the path index -1 and a speed of
    // 0.
    if (self) self->StartPath(-1, 0, 1, 0, false, 0);
}

namespace {

// The step forms: (xgoal, ygoal, stepsize, checkall) or, for the object forms, (..., object).
template <bool (*Step)(CInstance*, float, float, float, int32_t, bool)>
void PlanStep(CInstance* self, ScriptValue* result, int32_t argc, ScriptValue* args, bool objectForm) {
    // The step command is a template argument, so the linear and potential built-ins share this
    // body and only the command differs. Without an instance the result is left as it was.
    if (!self) return;
    // Argument 3 is an object in the object form and the checkall flag in the plain form. So (100,
    // 50, 4, 7) in the object form gives target 7 with all set to true, while (100, 50, 4, false)
    // in the plain form gives TARGET_ALL with all set to false.
    const int32_t target = objectForm ? GivenInt32(args, argc, 3) : TARGET_ALL;
    const bool all = objectForm || GivenBool(args, argc, 3);
    ValueSetReal(result, Step(self, GivenFloat(args, argc, 0), GivenFloat(args, argc, 1),
                              GivenFloat(args, argc, 2), target, all)
                             ? 1
                             : 0);
}

// The path named by the first argument, or null after the report.
CPath* PlanPath(ScriptValue* args, int32_t argc) {
    const int32_t index = GivenInt32(args, argc, 0);
    // Path_Data is called only for an index that exists, so callers need just the one null test.
    if (Path_Exists(index)) return Path_Data(index);
    ReportScriptError("Trying to assign to a non-existing path.", false);
    return nullptr;
}

// The path comes first, so the goal and the step size sit one place further on than in PlanStep,
// at 1 to 3, and the object or flag at 4.
void LinearPath(CInstance* self, ScriptValue* result, int32_t argc, ScriptValue* args, bool objectForm) {
    CPath* path = PlanPath(args, argc);
    // PlanPath has already run by now, so a bad path is reported even when there is no calling
    // instance. In both cases the result is not written.
    if (!path || !self) return;
    const int32_t target = objectForm ? GivenInt32(args, argc, 4) : TARGET_ALL;
    const bool all = objectForm || GivenBool(args, argc, 4);
    ValueSetReal(result, Command_LinearPath(self, path, GivenFloat(args, argc, 1), GivenFloat(args, argc, 2),
                                            GivenFloat(args, argc, 3), target, all)
                             ? 1
                             : 0);
}

// Takes one more number than LinearPath, at 4, which moves the object or flag to 5; reading it at
// 4 would take that number for an object.
void PotentialPath(CInstance* self, ScriptValue* result, int32_t argc, ScriptValue* args, bool objectForm) {
    CPath* path = PlanPath(args, argc);
    if (!path || !self) return;
    const int32_t target = objectForm ? GivenInt32(args, argc, 5) : TARGET_ALL;
    const bool all = objectForm || GivenBool(args, argc, 5);
    ValueSetReal(result,
                 Command_PotentialPath(self, path, GivenFloat(args, argc, 1), GivenFloat(args, argc, 2),
                                       GivenFloat(args, argc, 3), GivenFloat(args, argc, 4), target, all)
                     ? 1
                     : 0);
}

} // namespace

VEL_BUILTIN(F_MpLinearStep) {
    // The last argument has to match the built-in's script form, since it decides whether the
    // final script argument is read as an object or as a flag.
    PlanStep<Command_LinearStep>(self, result, argc, args, false);
}

VEL_BUILTIN(F_MpLinearStepObject) {
    PlanStep<Command_LinearStep>(self, result, argc, args, true);
}

VEL_BUILTIN(F_MpPotentialStep) {
    PlanStep<Command_PotentialStep>(self, result, argc, args, false);
}

VEL_BUILTIN(F_MpPotentialStepObject) {
    PlanStep<Command_PotentialStep>(self, result, argc, args, true);
}

VEL_BUILTIN(F_MpPotentialSettings) {
    // No instance is needed or passed, so the settings are not tied to the one that calls, and
    // this works where the step and path forms would return early.
    Command_PotentialSettings(GivenFloat(args, argc, 0), GivenFloat(args, argc, 1), GivenFloat(args, argc, 2),
                              GivenBool(args, argc, 3));
}

VEL_BUILTIN(F_MpLinearPath) {
    LinearPath(self, result, argc, args, false);
}

VEL_BUILTIN(F_MpLinearPathObject) {
    LinearPath(self, result, argc, args, true);
}

VEL_BUILTIN(F_MpPotentialPath) {
    PotentialPath(self, result, argc, args, false);
}

VEL_BUILTIN(F_MpPotentialPathObject) {
    PotentialPath(self, result, argc, args, true);
}
