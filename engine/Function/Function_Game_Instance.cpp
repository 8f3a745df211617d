// The game family's instance, activation, room and game built-ins.

#include <vector>
#include "Value/ScriptValue.h"
#include "Value/ValueConversion.h"
#include "Function/Function_Game_Builtins.h"
#include "Object/Instance.h"
#include "Object/Object_Lists.h"
#include "Room/CRoom.h"
#include "Room/Room_Main.h"
#include "Run/Run_Command.h"
#include "Run/Run_Room.h"

namespace {

// The number for "no instance" is the caller's choice, since the built-ins differ: a find, an id
// lookup and a creation on a layer answer TARGET_NOONE, while a creation at a depth and a copy
// answer -1.
void SetInstanceAnswer(ScriptValue* result, const CInstance* instance, int32_t none) {
    ValueSetReal(result, instance ? instance->id : none);
}

// left, top, width, height, inside.
ActivationRegion RegionArgs(ScriptValue* args, int32_t argc) {
    // The region takes arguments 0 to 4, so whatever a region built-in reads beyond it starts at
    // 5.
    return ActivationRegion_Make(GivenFloat(args, argc, 0), GivenFloat(args, argc, 1),
                                 GivenFloat(args, argc, 2), GivenFloat(args, argc, 3),
                                 GivenBool(args, argc, 4));
}

// The elements of an array argument's first row as numbers; anything but an array gives none.
std::vector<double> FirstRowNumbers(ScriptValue* args, int32_t argc, int32_t index) {
    ScriptValue* value = GivenValue(args, argc, index);
    std::vector<double> numbers;
    // All of these have to hold before rows[0] can be read: the value is an array, has storage,
    // and has at least one row.
    if (ValueKind(value) != VALUE_ARRAY || !value->arr || value->arr->rowCount < 1 || !value->arr->rows)
        return numbers;
    const ArrayRow& row = value->arr->rows[0];
    // Testing row.values in the condition makes a row with a length but no storage give an empty
    // list.
    for (int32_t i = 0; i < row.length && row.values; ++i)
        numbers.push_back(ValueToReal(&row.values[i]));
    return numbers;
}

} // namespace

VEL_BUILTIN(F_InstanceFind) {
    const int32_t target = GivenInt32(args, argc, 0), n = GivenInt32(args, argc, 1);
    SetInstanceAnswer(result, Command_FindInstance(self, other, target, n), TARGET_NOONE);
}

VEL_BUILTIN(F_InstanceExists) {
    ResultBool(result, InstanceExists(self, other, GivenInt32(args, argc, 0)));
}

VEL_BUILTIN(F_InstanceNumber) {
    const int32_t target = GivenInt32(args, argc, 0);
    // Self and other each name a single instance, so the answer is whether that one is live,
    // written through ResultBool, and no counting is done.
    if (target == TARGET_SELF || target == TARGET_OTHER)
        return ResultBool(result, Instance_IsLive(target == TARGET_SELF ? self : other));
    ValueSetReal(result, Command_CountInstances(target));
}

VEL_BUILTIN(F_InstanceCreate) {
    const float x = GivenFloat(args, argc, 0), y = GivenFloat(args, argc, 1);
    ValueSetReal(result, InstanceCreate(x, y, GivenInt32(args, argc, 2)));
}

VEL_BUILTIN(F_InstanceCreateDepth) {
    const float x = GivenFloat(args, argc, 0), y = GivenFloat(args, argc, 1);
    // The depth is read as an int32 before it becomes a float, so a fraction in the script's value
    // does not reach the command.
    const float depth = static_cast<float>(GivenInt32(args, argc, 2));
    SetInstanceAnswer(result, Command_CreateInstanceDepth(GivenInt32(args, argc, 3), x, y, depth), -1);
}

VEL_BUILTIN(F_InstanceCreateLayer) {
    const float x = GivenFloat(args, argc, 0), y = GivenFloat(args, argc, 1);
    const int32_t object = GivenInt32(args, argc, 3);
    // The layer can be given by name or by id, and the kind of the argument decides: a string is
    // looked up as a name, anything else is read as an id. The test on argc comes first because
    // args[2] is read directly.
    const bool byName = argc > 2 && ValueKind(&args[2]) == VALUE_STRING;
    CInstance* instance = byName ? Command_CreateInstanceLayerName(object, x, y, GivenString(args, argc, 2))
                                 : Command_CreateInstanceLayerId(object, x, y, GivenInt32(args, argc, 2));
    SetInstanceAnswer(result, instance, TARGET_NOONE);
}

VEL_BUILTIN(F_InstanceCopy) {
    SetInstanceAnswer(result, Command_CopyInstance(self, GivenBool(args, argc, 0)), -1);
}

VEL_BUILTIN(F_InstanceDestroy) {
    // Missing arguments have meaning here: with none, the caller itself is destroyed, and with
    // fewer than two, withEvent is true. That is why argc is tested and the values are then read
    // with the plain Arg readers.
    const int32_t target = argc >= 1 ? ArgInt32(args, 0) : TARGET_SELF;
    const bool withEvent = argc >= 2 ? ArgBool(args, 1) : true;
    InstanceDestroyMatching(self, other, target, withEvent);
}

VEL_BUILTIN(F_InstanceChange) {
    if (self) Command_InstanceChange(self, GivenInt32(args, argc, 0), GivenBool(args, argc, 1));
}

VEL_BUILTIN(F_InstanceSprite) {
    if (self) Command_SetSprite(self, GivenInt32(args, argc, 0));
}

// Finds the live instance at a position in the room's active list, in depthNext order. With i = 1
// and a list of one instance that isn't live followed by live B and C, the first is skipped, B
// lowers i to 0, and C is the answer. No room, a negative i or one past the last live instance
// answers TARGET_NOONE.
VEL_BUILTIN(F_InstanceIdGet) {
    int32_t i = GivenInt32(args, argc, 0);
    CInstance* found = nullptr;
    if (Run_Room && i >= 0)
        for (CInstance* at = Run_Room->activeInstances.head; at && !found; at = at->depthNext)
            if (Instance_IsLive(at) && i-- == 0) found = at;
    SetInstanceAnswer(result, found, TARGET_NOONE);
}

// Self goes along with the flag so that the command knows which instance the flag is about.
VEL_BUILTIN(F_InstanceDeactivateAll) {
    Command_DeactivateAll(self, GivenBool(args, argc, 0));
}

VEL_BUILTIN(F_InstanceDeactivateObject) {
    Command_DeactivateObject(self, other, GivenInt32(args, argc, 0));
}

VEL_BUILTIN(F_InstanceDeactivateRegion) {
    const ActivationRegion region = RegionArgs(args, argc);
    // Argument 5 is the notme flag, right after the region's five.
    Command_DeactivateRegion(self, region, GivenBool(args, argc, 5));
}

VEL_BUILTIN(F_InstanceActivateAll) {
    Command_ActivateAll();
}

VEL_BUILTIN(F_InstanceActivateObject) {
    Command_ActivateObject(self, other, GivenInt32(args, argc, 0));
}

VEL_BUILTIN(F_RoomGoto) {
    Command_RoomGoto(GivenInt32(args, argc, 0));
}

VEL_BUILTIN(F_RoomGotoPrevious) {
    Command_RoomGotoPrevious();
}

VEL_BUILTIN(F_RoomGotoNext) {
    Command_RoomGotoNext();
}

VEL_BUILTIN(F_RoomPrevious) {
    const int32_t room = GivenInt32(args, argc, 0);
    // The first room has none before it and an unknown room has no place in the order, so both
    // answer -1 without calling Room_Previous.
    const bool hasPrevious = Room_Exists(room) && room != Room_First();
    ValueSetReal(result, hasPrevious ? Room_Previous(room) : -1);
}

VEL_BUILTIN(F_RoomNext) {
    const int32_t room = GivenInt32(args, argc, 0);
    // The mirror of F_RoomPrevious: the last room and an unknown one answer -1.
    const bool hasNext = Room_Exists(room) && room != Room_Last();
    ValueSetReal(result, hasNext ? Room_Next(room) : -1);
}

VEL_BUILTIN(F_RoomRestart) {
    Command_RoomRestart();
}

VEL_BUILTIN(F_GameEnd) {
    GameEnd();
}

VEL_BUILTIN(F_GameRestart) {
    Command_GameRestart();
}

// Neither transition built-in does any work: both answer -1 whatever the arguments.
VEL_BUILTIN(F_TransitionDefine) {
    ValueSetReal(result, -1);
}

VEL_BUILTIN(F_TransitionExists) {
    ValueSetReal(result, -1);
}

VEL_BUILTIN(F_Sleep) {
    Command_Sleep(GivenInt32(args, argc, 0));
}

VEL_BUILTIN(F_InstanceActivateRegion) {
    // Unlike the deactivating forms, activation passes neither self nor a notme flag, only the
    // region.
    Command_ActivateRegion(RegionArgs(args, argc));
}

// Registered with five arguments: the notme flag and the two lists count only when given.
VEL_BUILTIN(F_InstanceDeactivateRegionSpecial) {
    const ActivationRegion region = RegionArgs(args, argc);
    // An argument 6 or 7 that isn't an array becomes an empty list, so the command gets two lists
    // in every case.
    Command_DeactivateRegionSpecial(self, region, GivenBool(args, argc, 5), FirstRowNumbers(args, argc, 6),
                                    FirstRowNumbers(args, argc, 7));
}
