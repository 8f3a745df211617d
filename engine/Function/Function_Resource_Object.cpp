/*
 * Implements the script built-ins for scripts, time lines and objects. Queries look the record up
 * by the index in argument 0 and give a fixed value when there is none; changes do nothing to a
 * missing record, and some report it. Object setters write to the object's class record, and the
 * calls that alter the parent relation or clear an event also have the per-event object lists
 * rebuilt. Script rows are registered apart from the time line and object rows, because the caller
 * places other rows between them.
 */
#include "Function/Function_Builtin.h"
#include "Function/Function_Resource_Rows.h"
#include "Object/Object_Class.h"
#include "Object/Object_Lists.h"
#include "Object/Object_Main.h"
#include "Base/Console.h"
#include "Base/Runner_Package.h"
#include "Base/ErrorReport.h"
#include "Script/Script_Main.h"
#include "Timeline/Timeline_Main.h"

namespace {

// ---- scripts -----------------------------------------------------------------------------------------

VEL_BUILTIN(F_ScriptExists) {
    ValueSetReal(result, Script_Exists(GivenInt32(args, argc, 0)) ? 1 : 0);
}

VEL_BUILTIN(F_ScriptGetName) {
    ValueSetString(result, Script_Name(GivenInt32(args, argc, 0)));
}

// Scripts are compiled ahead of time: no source text travels with them.
VEL_BUILTIN(F_ScriptGetText) {
    ValueSetString(result, "");
}

// ---- time lines --------------------------------------------------------------------------------------

VEL_BUILTIN(F_TimeLineExists) {
    ValueSetReal(result, TimeLine_Exists(GivenInt32(args, argc, 0)) ? 1 : 0);
}

VEL_BUILTIN(F_TimeLineName) {
    ValueSetString(result, TimeLine_Name(GivenInt32(args, argc, 0)));
}

VEL_BUILTIN(F_TimeLineAdd) {
    ValueSetReal(result, TimeLine_Add());
}

VEL_BUILTIN(F_TimeLineDelete) {
    const int32_t index = GivenInt32(args, argc, 0);
    if (!TimeLine_Exists(index)) {
        ReportScriptError("Trying to delete non-existing timeline.", false);
        ValueSetReal(result, 0);
        return;
    }
    ValueSetReal(result, TimeLine_Delete(index) ? 1 : 0);
}

VEL_BUILTIN(F_TimeLineMomentClear) {
    // A time line that does not exist is ignored without a message, here and in the other
    // built-ins that change moments. Only timeline_delete reports it.
    if (CTimeLine* timeLine = TimeLine_Data(GivenInt32(args, argc, 0)))
        timeLine->ClearMoment(GivenInt32(args, argc, 1));
}

VEL_BUILTIN(F_TimeLineClear) {
    if (CTimeLine* timeLine = TimeLine_Data(GivenInt32(args, argc, 0))) timeLine->Clear();
}

VEL_BUILTIN(F_TimeLineSize) {
    const CTimeLine* timeLine = TimeLine_Data(GivenInt32(args, argc, 0));
    // A time line without moments and a missing time line differ as far as the count goes: 0 for
    // the former, -1 for the latter.
    ValueSetReal(result, timeLine ? timeLine->GetMomentCount() : -1);
}

VEL_BUILTIN(F_TimeLineMaxMoment) {
    const CTimeLine* timeLine = TimeLine_Data(GivenInt32(args, argc, 0));
    // Reads the time at the last position, which is position 2 when there are 3 moments. This is
    // the highest moment only as long as the time line keeps its moments in ascending order.
    ValueSetReal(result, timeLine ? timeLine->GetMomentTime(timeLine->GetMomentCount() - 1) : -1);
}

VEL_BUILTIN(F_TimeLineMomentAdd) {
    // The name stays registered so that scripts using it still run; the call prints a message and
    // changes nothing. timeline_moment_add_script is the form that adds a moment.
    DebugConsole->Output("timeline_moment_add :: deprecated function\n");
}

VEL_BUILTIN(F_TimeLineMomentAddScript) {
    if (CTimeLine* timeLine = TimeLine_Data(GivenInt32(args, argc, 0)))
        timeLine->AddScript(GivenInt32(args, argc, 1), GivenInt32(args, argc, 2));
}

// ---- objects -----------------------------------------------------------------------------------------

// A field of the object of argument 0, or the value for a missing object.
template <typename Field>
void ObjectField(ScriptValue* result, ScriptValue* args, int32_t argc, double missing, Field field) {
    const CObject* object = ObjectByIndex(GivenInt32(args, argc, 0));
    ValueSetReal(result, object ? double(field(*object)) : missing);
}

// The expression must call the object o, the name of the lambda's parameter. The lambda captures
// nothing, so the expression can use only o and names visible at file level.
#define VEL_OBJECT_FIELD(name, missing, expression)                                                          \
    VEL_BUILTIN(name) {                                                                                      \
        ObjectField(result, args, argc, missing, [](const CObject& o) { return expression; });               \
    }

// Indices and depth give -1 for a missing object, flags give 0. A depth of -1 can also be a real
// one, because object_set_depth stores negative values too, so object_exists is needed to tell
// them apart.
VEL_OBJECT_FIELD(F_ObjectGetSprite, -1, o.spriteIndex)
VEL_OBJECT_FIELD(F_ObjectGetSolid, 0, (o.flags & OBJECT_SOLID) ? 1 : 0)
VEL_OBJECT_FIELD(F_ObjectGetVisible, 0, (o.flags & OBJECT_VISIBLE) ? 1 : 0)
VEL_OBJECT_FIELD(F_ObjectGetPersistent, 0, (o.flags & OBJECT_PERSISTENT) ? 1 : 0)
VEL_OBJECT_FIELD(F_ObjectGetDepth, -1, o.depth)
VEL_OBJECT_FIELD(F_ObjectGetMask, -1, o.maskIndex)
VEL_OBJECT_FIELD(F_ObjectGetParent, -1, o.parentIndex)
VEL_OBJECT_FIELD(F_ObjectGetPhysics, 0, o.UsesPhysics() ? 1 : 0)

#undef VEL_OBJECT_FIELD

VEL_BUILTIN(F_ObjectExists) {
    ValueSetReal(result, Object_Exists(GivenInt32(args, argc, 0)) ? 1 : 0);
}

VEL_BUILTIN(F_ObjectName) {
    ValueSetString(result, Object_Name(GivenInt32(args, argc, 0)));
}

VEL_BUILTIN(F_ObjectIsAncestor) {
    const CObject* object = ObjectByIndex(GivenInt32(args, argc, 0));
    // The object must exist before its ancestry is asked, so a missing object gives 0 and not an
    // error value.
    ValueSetReal(result, object && object->IsChildOf(GivenInt32(args, argc, 1)) ? 1 : 0);
}

// Runs the change only on an object that exists. The setters read argument 1 inside the lambda, so
// for a missing object it is not even looked at. The lambdas capture by reference and must
// therefore be called before this function returns, as they are.
template <typename Change> void ChangeObject(ScriptValue* args, int32_t argc, Change change) {
    if (CObject* object = ObjectByIndex(GivenInt32(args, argc, 0))) change(*object);
}

VEL_BUILTIN(F_ObjectSetSprite) {
    // Writes to the class record only; this code visits no instances of the object.
    ChangeObject(args, argc, [&](CObject& o) { o.spriteIndex = GivenInt32(args, argc, 1); });
}

VEL_BUILTIN(F_ObjectSetMask) {
    ChangeObject(args, argc, [&](CObject& o) { o.maskIndex = GivenInt32(args, argc, 1); });
}

VEL_BUILTIN(F_ObjectSetDepth) {
    ChangeObject(args, argc, [&](CObject& o) { o.depth = GivenInt32(args, argc, 1); });
}

// Sets or clears one bit and leaves the others as they are. With flags of 5 and a flag of 4, false
// gives 1, and a following true gives 5 again.
void SetObjectFlag(ScriptValue* args, int32_t argc, uint32_t flag) {
    ChangeObject(args, argc, [&](CObject& o) {
        if (GivenBool(args, argc, 1))
            o.flags |= flag;
        else
            o.flags &= ~flag;
    });
}

VEL_BUILTIN(F_ObjectSetSolid) {
    SetObjectFlag(args, argc, OBJECT_SOLID);
}

VEL_BUILTIN(F_ObjectSetVisible) {
    SetObjectFlag(args, argc, OBJECT_VISIBLE);
}

VEL_BUILTIN(F_ObjectSetPersistent) {
    SetObjectFlag(args, argc, OBJECT_PERSISTENT);
}

VEL_BUILTIN(F_ObjectSetCollisions) {
    // Collisions are a flag bit like the others, so no list or index is rebuilt by this call
    // itself.
    SetObjectFlag(args, argc, OBJECT_SPATIAL_INDEX);
}

VEL_BUILTIN(F_ObjectSetParent) {
    const int32_t index = GivenInt32(args, argc, 0), parent = GivenInt32(args, argc, 1);
    CObject* object = ObjectByIndex(index);
    // An object named as its own parent is dropped here without a message, as is a missing object.
    // The cycle report below is left for loops that run through other objects.
    if (index == parent || !object) return;
    // No parent: the class's reference goes with its index, so that the chain the instance lists follow
    // and the one the cycle test walks stay one chain.
    if (parent >= 0 && !ObjectByIndex(parent)) {
        // Reached only for an index of 0 or more, because a negative parent is a request for no
        // parent.
        ReportScriptError("Setting a non-existing parent.", false);
        return;
    }
    // Each negative parent becomes -1, so -4 and -1 have the same effect. Missing objects have
    // been dealt with above, which is why a false return can be reported as a cycle.
    if (!Object_SetParent(index, parent < 0 ? -1 : parent)) {
        ReportScriptError("Creating a cycle in the parent relation.", false);
        return;
    }
    // Runs only after the relation has really changed; each early return above leaves both the
    // relation and the lists as they were.
    Object_RebuildEventLists();
}

VEL_BUILTIN(F_ObjectAdd) {
    ValueSetReal(result, Object_Add());
}

VEL_BUILTIN(F_ObjectDelete) {
    const int32_t index = GivenInt32(args, argc, 0);
    if (!Object_Exists(index)) {
        ReportScriptError("Trying to delete non-existing object.", false);
        ValueSetReal(result, 0);
        return;
    }
    ValueSetReal(result, Object_Delete(index) ? 1 : 0);
}

// The event's code stays; only the per-event object lists are built again.
VEL_BUILTIN(F_ObjectEventClear) {
    const CObject* object = ObjectByIndex(GivenInt32(args, argc, 0));
    // Without the object or the event there is nothing to refresh, so the rebuild of the lists is
    // skipped.
    if (object && object->GetEvent(GivenInt32(args, argc, 1), GivenInt32(args, argc, 2)))
        Object_RebuildEventLists();
}

VEL_BUILTIN(F_ObjectEventAdd) {
    // Does not read its four arguments and changes no object; it only prints the message.
    DebugConsole->Output("object_event_add :: deprecated function\n");
}

const BuiltinRow ScriptBuiltins[] = {
    {"script_exists", F_ScriptExists, 1, 1},
    {"script_get_name", F_ScriptGetName, 1, 1},
    {"script_get_text", F_ScriptGetText, 1, 1},
};

const BuiltinRow TimeLineAndObjectBuiltins[] = {
    {"timeline_name", F_TimeLineName, 1, 1},
    {"timeline_exists", F_TimeLineExists, 1, 1},
    {"timeline_get_name", F_TimeLineName, 1, 1},
    {"timeline_add", F_TimeLineAdd, 0, 1},
    {"timeline_delete", F_TimeLineDelete, 1, 1},
    {"timeline_moment_clear", F_TimeLineMomentClear, 2, 1},
    {"timeline_clear", F_TimeLineClear, 1, 1},
    {"timeline_moment_add", F_TimeLineMomentAdd, 3, 1},
    {"timeline_moment_add_script", F_TimeLineMomentAddScript, 3, 1},
    {"timeline_size", F_TimeLineSize, 1, 1},
    {"timeline_max_moment", F_TimeLineMaxMoment, 1, 1},
    {"object_name", F_ObjectName, 1, 1},
    {"object_exists", F_ObjectExists, 1, 1},
    {"object_get_name", F_ObjectName, 1, 1},
    {"object_get_sprite", F_ObjectGetSprite, 1, 1},
    {"object_get_solid", F_ObjectGetSolid, 1, 1},
    {"object_get_visible", F_ObjectGetVisible, 1, 1},
};

// Kept apart from the other object rows because these two names are left out for some packages.
const BuiltinRow ObjectDepthBuiltins[] = {
    {"object_get_depth", F_ObjectGetDepth, 1, 1},
    {"object_set_depth", F_ObjectSetDepth, 2, 1},
};

const BuiltinRow ObjectBuiltins[] = {
    {"object_get_persistent", F_ObjectGetPersistent, 1, 1},
    {"object_get_mask", F_ObjectGetMask, 1, 1},
    {"object_get_parent", F_ObjectGetParent, 1, 1},
    {"object_get_physics", F_ObjectGetPhysics, 1, 1},
    {"object_is_ancestor", F_ObjectIsAncestor, 2, 1},
    {"object_set_sprite", F_ObjectSetSprite, 2, 1},
    {"object_set_solid", F_ObjectSetSolid, 2, 1},
    {"object_set_visible", F_ObjectSetVisible, 2, 1},
    {"object_set_persistent", F_ObjectSetPersistent, 2, 1},
    {"object_set_mask", F_ObjectSetMask, 2, 1},
    {"object_set_parent", F_ObjectSetParent, 2, 1},
    {"object_set_collisions", F_ObjectSetCollisions, 2, 1},
    {"object_add", F_ObjectAdd, 0, 1},
    {"object_delete", F_ObjectDelete, 1, 1},
    {"object_event_clear", F_ObjectEventClear, 3, 1},
    {"object_event_add", F_ObjectEventAdd, 4, 1},
};

} // namespace

// Scripts have their own function because path rows are added between them and the time line and
// object rows.
void Function_Resource_AddScriptRows() {
    BuiltinRows_Add(ScriptBuiltins);
}

void Function_Resource_AddTimeLineAndObjectRows() {
    BuiltinRows_Add(TimeLineAndObjectBuiltins);
    // Version 2 packages do not get object_get_depth and object_set_depth. The rows sit between
    // the two other tables so that the order is otherwise the same for both sorts of package.
    if (!PackageIsVersion2) BuiltinRows_Add(ObjectDepthBuiltins);
    BuiltinRows_Add(ObjectBuiltins);
}
