/*
 * Implements script-callable functions for variables looked up by name, events, alarms, debug
 * output, game speed, the window and the clipboard, and adds them to the built-in table at
 * start-up. The built-ins read script arguments through the Given helpers and leave an answer in
 * result; several return early without touching result when a target is missing. Access by name
 * tries the built-in variable table first and then the slot declared for that name on the object.
 * Built-in indexes and declared slots share one id space, with declared slots shifted up by a
 * base.
 */
#include "Function/Function_Misc.h"

#include <cstdio>
#include <cstring>
#include "Code/Code_Function.h"
#include "Code/Code_Variable.h"
#include "Value/ScriptTraceFrame.h"
#include "Value/ScriptValue.h"
#include "Value/ValueConversion.h"
#include "Code/VM_Exec.h"
#include "Code/VM_GC.h"
#include "Base/GameTags.h"
#include "Function/Function_Builtin.h"
#include "Function/Function_Math.h"
#include "Graphics_API/Graphics_DisplayM.h"
#include "Object/Instance.h"
#include "Object/Object_Lists.h"
#include "Object/QQObjectBase.h"
#include "Platform/MemoryManager.h"
#include "Run/Run_Command.h"
#include "Base/Console.h"
#include "Base/CommandLine.h"
#include "Base/ErrorReport.h"
#include "Support/Support_Various.h"
#include "Variable/Variable_Access.h"
#include "Variable/Variable_BuiltIn.h"
#include "host/fs/Fs.h"
#include "host/window/Window.h"

// The frames form a linked list from *StackTraceHead through previous, and it is walked twice:
// once to count, once to fill. With two frames, the 0 goes to index 2 first and the strings then
// fill indexes 0 and 1.
void F_DebugGetCallstack(ScriptValue* result, CInstance*, CInstance*, int32_t, ScriptValue*) {
    int32_t count = 0;
    for (const ScriptTraceFrame* frame = *StackTraceHead; frame; frame = frame->previous)
        ++count;
    ResultNewArray(result);
    ScriptValue element;
    ValueSetReal(&element, 0);
    ArraySetValue(result, &element, count); // the array always ends with 0
    int32_t k = 0;
    for (const ScriptTraceFrame* frame = *StackTraceHead; frame; frame = frame->previous, ++k) {
        const char* name = frame->name ? frame->name : "";
        char* text = nullptr;
        // A negative line means that no line is known, so the name stands alone. Other lines are
        // stored from zero: a stored 11 is shown as ":12".
        if (frame->line < 0) {
            text = StringDuplicate(name);
        } else {
            // A colon, ten digits and the terminator need 12 bytes, so any positive 32-bit line
            // number fits.
            char line[16];
            snprintf(line, sizeof line, ":%d", frame->line + 1);
            text = StringConcat(name, line);
        }
        // The text is not freed in this function; element takes it over. The same element serves
        // every frame, and the free after the loop releases what it held last.
        ValueAdoptString(&element, text);
        ArraySetValue(result, &element, k);
    }
    ValueFree(&element);
}

// --- variables by name --------------------------------------------------------------------------------

namespace {

// A lookup that finds no built-in gives a negative index, which must not pass as an instance
// variable. Indexes from BuiltinVariableFirstGlobal upward are the global ones.
bool IsInstanceBuiltin(int32_t index) {
    return index >= 0 && index < BuiltinVariableFirstGlobal;
}

// A declared variable's cell when the object has one; never makes a cell.
const ScriptValue* ExistingCell(const QQObjectBase* object, int32_t slot) {
    // The slot array answers when it exists and is long enough; otherwise the map is searched.
    // Only the upper bound is tested, so callers must rule out a negative slot first.
    if (object->slots && slot < object->slotCapacity) return &object->slots[slot];
    return object->FindSlotInMap(slot);
}

// A missing cell and a cell still marked VALUE_UNSET both count as not set.
bool IsSet(const QQObjectBase* object, int32_t slot) {
    const ScriptValue* cell = ExistingCell(object, slot);
    return cell && ValueKind(cell) != VALUE_UNSET;
}

// The direct accessors take built-in indexes as they are and declared slots with this base added,
// so a bare slot passed to them would be taken for a built-in.
int32_t DeclaredId(int32_t slot) {
    return VARIABLE_ID_DECLARED_BASE + slot;
}

// A global built-in variable's getter and setter need no instance.
void ReadGlobalBuiltin(int32_t index, ScriptValue* result) {
    // There is no range check here: index has to come from a successful Variable_BuiltIn_Find.
    const BuiltinVariableEntry& entry = BuiltinVariables[index];
    if (!entry.getter) return;
    ScriptValue fresh;
    ValueSetUndefined(&fresh);
    // The getter writes to a separate value, so when it reports failure the result keeps what it
    // held before.
    if (entry.getter(nullptr, ARRAY_INDEX_NONE, &fresh)) ValueAssign(result, &fresh);
    ValueFree(&fresh);
}

// An instance on which the named variable exists: every built-in name exists on every instance.
bool HasVariable(CInstance* instance, int32_t builtin, const char* name) {
    if (builtin >= 0) return true;
    // This lookup adds no slot, so asking whether a variable exists does not declare it.
    const int32_t slot = Variable_GetSlotOfName(instance, name);
    return slot >= 0 && IsSet(instance, slot);
}

} // namespace

// A built-in name of either kind answers true without a look at the global object. A declared name
// needs both a slot and a value that has been set.
VEL_BUILTIN(F_VariableGlobalExists) {
    ValueSetBool(result, false);
    const char* name = GivenString(args, argc, 0);
    if (Variable_BuiltIn_Find(name) >= 0) return ValueSetBool(result, true);
    const int32_t slot = GlobalObject ? Variable_GetSlotOfName(GlobalObject, name) : -1;
    ValueSetBool(result, slot >= 0 && IsSet(GlobalObject, slot));
}

// Per-instance built-ins and unknown names leave result as it came in, since neither has a global
// value to read.
VEL_BUILTIN(F_VariableGlobalGet) {
    const char* name = GivenString(args, argc, 0);
    const int32_t builtin = Variable_BuiltIn_Find(name);
    if (IsInstanceBuiltin(builtin)) return;
    if (builtin >= 0) return ReadGlobalBuiltin(builtin, result);
    const int32_t slot = GlobalObject ? Variable_GetSlotOfName(GlobalObject, name) : -1;
    if (slot < 0) return;
    Variable_GetGlobal(DeclaredId(slot), ARRAY_INDEX_NONE, result);
    // The unset marker is internal to the variable cells, so it is turned into undefined before a
    // script can receive it.
    if (ValueKind(result) == VALUE_UNSET) ValueSetUndefined(result);
}

// Built-in names are settled before the slot lookup, so a script can't declare a global variable
// that shares a built-in's name. A built-in that can't be set ignores the write silently.
VEL_BUILTIN(F_VariableGlobalSet) {
    const char* name = GivenString(args, argc, 0);
    ScriptValue* value = GivenValue(args, argc, 1);
    const int32_t builtin = Variable_BuiltIn_Find(name);
    if (IsInstanceBuiltin(builtin)) return;
    if (builtin >= 0) {
        const BuiltinVariableEntry& entry = BuiltinVariables[builtin];
        if (entry.canSet && entry.setter) entry.setter(nullptr, ARRAY_INDEX_NONE, value);
        return;
    }
    if (!GlobalObject) return;
    // Unlike the read path this adds a slot for a new name, so setting an undeclared global
    // declares it.
    const int32_t slot = Variable_GetOrAddSlotOfName(GlobalObject, name);
    if (slot >= 0) Variable_SetGlobal(DeclaredId(slot), ARRAY_INDEX_NONE, value);
}

// The target may cover several instances, and the first live one that has the variable ends the
// walk. The false stored at the start stands if the walk runs out.
VEL_BUILTIN(F_VariableInstanceExists) {
    ValueSetBool(result, false);
    const int32_t target = GivenInt32(args, argc, 0);
    const char* name = GivenString(args, argc, 1);
    const int32_t builtin = Variable_BuiltIn_Find(name);
    InstanceIterator walk;
    walk.Begin(target, self, other, false);
    for (CInstance* instance = walk.Current(); instance; walk.Next(), instance = walk.Current()) {
        if (!Instance_IsLive(instance)) continue;
        if (HasVariable(instance, builtin, name)) return ValueSetBool(result, true);
    }
}

// InstanceById yields one instance, so a target covering several is not walked as it is in
// F_VariableInstanceExists.
VEL_BUILTIN(F_VariableInstanceGet) {
    CInstance* instance = InstanceById(GivenInt32(args, argc, 0));
    if (!instance) return;
    const char* name = GivenString(args, argc, 1);
    const int32_t builtin = Variable_BuiltIn_Find(name);
    if (builtin >= 0) {
        Variable_GetValue_Direct(instance, builtin, ARRAY_INDEX_NONE, result);
        return;
    }
    const int32_t slot = Variable_GetSlotOfName(instance, name);
    // An unknown or unset variable leaves result alone, so the read below sees only cells that
    // hold a value.
    if (slot < 0 || !IsSet(instance, slot)) return;
    Variable_GetValue_Direct(instance, DeclaredId(slot), ARRAY_INDEX_NONE, result);
}

VEL_BUILTIN(F_VariableInstanceSet) {
    CInstance* instance = InstanceById(GivenInt32(args, argc, 0));
    if (!instance) return;
    const char* name = GivenString(args, argc, 1);
    ScriptValue* value = GivenValue(args, argc, 2);
    const int32_t builtin = Variable_BuiltIn_Find(name);
    if (builtin >= 0) {
        Variable_SetValue_Direct(instance, builtin, ARRAY_INDEX_NONE, value);
        return;
    }
    // A name new to this instance gets its slot here, after built-in names have been dealt with
    // above.
    const int32_t slot = Variable_GetOrAddSlotOfName(instance, name);
    if (slot >= 0) Variable_SetValue_Direct(instance, DeclaredId(slot), ARRAY_INDEX_NONE, value);
}

// The array is made before the instance is looked up, so an unknown instance or one without a
// property map still gives an empty array. Built-in variables are not listed, because only the map
// is walked.
VEL_BUILTIN(F_VariableInstanceGetNames) {
    ResultNewArray(result);
    CInstance* instance = InstanceById(GivenInt32(args, argc, 0));
    if (!instance || !instance->propertyMap) return;
    // cursor keeps the place in the map and slot receives the key of each live cell. next counts
    // only the names stored, so with three cells and the middle one unset the names land at
    // indexes 0 and 1 without a gap.
    int32_t cursor = 0, slot = 0, next = 0;
    ScriptValue name;
    ValueSetUndefined(&name);
    while (void** cell = CHashMap_NextLive(instance->propertyMap, &cursor, &slot)) {
        if (ValueKind(static_cast<ScriptValue*>(*cell)) == VALUE_UNSET) continue;
        ValueSetString(&name, VariableName(nullptr, VARIABLE_SCOPE_SELF, DeclaredId(slot)));
        ArraySetValue(result, &name, next++);
    }
    ValueFree(&name);
}

// --- debugging, alarms and the game speed -------------------------------------------------------------

namespace {

// Longer texts go out in pieces of this size; the console's line buffer takes them whole.
constexpr size_t DebugPieceBytes = 1023;

void PrintDebugText(const char* text) {
    const size_t length = strlen(text);
    if (length <= DebugPieceBytes + 1) {
        DebugConsole->Output("%s\n", text);
        return;
    }
    // Subtracting one keeps the last piece from being empty: 2046 bytes give one full piece and a
    // tail of 1023, and 2047 give two full pieces and a tail of 1. Only the tail carries the line
    // end, so the message stays on one line.
    const size_t pieces = (length - 1) / DebugPieceBytes;
    for (size_t i = 0; i < pieces; ++i)
        DebugConsole->Output("%.*s", int(DebugPieceBytes), text + i * DebugPieceBytes);
    DebugConsole->Output("%s\n", text + pieces * DebugPieceBytes);
}

// The first matching row wins, so comparedBytes must reach the first byte that tells similar
// commands apart. Fifteen bytes of "MultithreadGCOff" end in "Of", which "MultithreadGCOn" does
// not match.
struct DebugCommand {
    const char* text;
    size_t comparedBytes;
    void (*act)();
};

// Only the first bytes are compared, so "DumpMe" dumps the memory total too.
const DebugCommand DebugCommands[] = {
    {"DumpMemory", 6, MemoryManager_DumpUsage},
    {"VMTraceOn", 9, [] { ObjectCreationTracking = true; }},
    {"VMTraceOff", 10, [] { ObjectCreationTracking = false; }},
    {"VMBadRefsIgnore", 15, [] { IgnoreBadRefsFlag = true; }},
    {"VMBadRefsCrash", 14, [] { IgnoreBadRefsFlag = false; }},
    {"MultithreadGCOn", 15, [] { GC_MultithreadedFlag = true; }},
    {"MultithreadGCOff", 15, [] { GC_MultithreadedFlag = false; }},
    {"SaveGif", 7, [] {}},
};

// The overlay flag bit that shows the frame-time line.
constexpr int32_t DebugOverlayFrameTime = 2;

} // namespace

// A string value lends its own text, which is not freed here, while other kinds are printed to a
// buffer that this function must free. A null text is shown as an empty line in both cases.
void ShowDebugMessage(ScriptValue* value) {
    if (ValueKind(value) == VALUE_STRING) {
        const char* text = ValueGetStringText(value);
        PrintDebugText(text ? text : "");
        Debug_AddGameTag(DEBUG_TAG_MESSAGE, text ? text : "");
        return;
    }
    char* printed = Value_PrintToText(value);
    PrintDebugText(printed ? printed : "");
    Debug_AddGameTag(DEBUG_TAG_MESSAGE, printed ? printed : "");
    MemoryManager_Free(printed);
}

VEL_BUILTIN(F_ShowDebugMessage) {
    ShowDebugMessage(GivenValue(args, argc, 0));
}

// Only the frame-time bit changes, so other overlay flags set elsewhere survive.
VEL_BUILTIN(F_ShowDebugOverlay) {
    if (GivenBool(args, argc, 0))
        CommandLine.debugOverlayFlags |= DebugOverlayFrameTime;
    else
        CommandLine.debugOverlayFlags &= ~DebugOverlayFrameTime;
}

// The text is logged and tagged before the command search, so commands are recorded like ordinary
// messages. Matching is case-sensitive, and a text shorter than the compared length fails at its
// terminator.
VEL_BUILTIN(F_DebugEvent) {
    const char* text = GivenString(args, argc, 0);
    // The script's text is passed as an argument and not as the format, so percent signs in it are
    // printed literally.
    MemoryManager_LogEvent("%s", text);
    Debug_AddGameTag(DEBUG_TAG_MESSAGE, text);
    for (const DebugCommand& command : DebugCommands) {
        if (strncmp(text, command.text, command.comparedBytes) == 0) {
            command.act();
            return;
        }
    }
}

VEL_BUILTIN(F_AlarmSet) {
    // The cast turns a negative index into a huge one (-1 becomes 4294967295), so the single
    // upper-bound test refuses both ends.
    const uint32_t index = static_cast<uint32_t>(GivenInt32(args, argc, 0));
    if (self && index < uint32_t(INSTANCE_ALARM_COUNT)) self->alarm[index] = GivenInt32(args, argc, 1);
}

VEL_BUILTIN(F_AlarmGet) {
    const uint32_t index = static_cast<uint32_t>(GivenInt32(args, argc, 0));
    // The answer is -1 without a calling instance or with an index out of range.
    ValueSetReal(result, self && index < uint32_t(INSTANCE_ALARM_COUNT) ? self->alarm[index] : -1);
}

// Type 0 gives frames per second and type 1 microseconds per frame: 20000 with type 1 sets 50
// frames per second. Other types change nothing.
VEL_BUILTIN(F_GameSetSpeed) {
    const double speed = GivenReal(args, argc, 0);
    const int32_t type = GivenInt32(args, argc, 1);
    if (speed < 0) return ReportError("game_set_speed() - game time can't run backwards", false);
    // Zero is handled before the type is looked at, which also keeps it out of the division below.
    if (speed == 0) return Timer_SetFPS(&GameTimer, 0);
    if (type == 0) Timer_SetFPS(&GameTimer, speed);
    if (type == 1) Timer_SetFPS(&GameTimer, 1000000.0 / speed);
}

VEL_BUILTIN(F_GameGetSpeed) {
    const double rate = GameTimer.rate;
    // Written as a negation so that a NaN rate is caught along with zero and negative ones before
    // the division. Below, every type other than 0 reads as microseconds per frame.
    if (!(rate > 0)) return ValueSetReal(result, 0);
    ValueSetReal(result, GivenInt32(args, argc, 0) == 0 ? rate : 1000000.0 / rate);
}

VEL_BUILTIN(F_EventInherited) {
    EventInherited(self, other);
}

VEL_BUILTIN(F_EventPerform) {
    Command_EventPerform(self, other, GivenInt32(args, argc, 0), GivenInt32(args, argc, 1));
}

VEL_BUILTIN(F_EventUser) {
    EventUser(self, other, GivenInt32(args, argc, 0));
}

VEL_BUILTIN(F_EventPerformObject) {
    const int32_t object = GivenInt32(args, argc, 0);
    Command_EventPerformObject(self, other, object, GivenInt32(args, argc, 1), GivenInt32(args, argc, 2));
}

// Adding 3 maps -3 to 3 onto indexes 0 to 6. A lower nice value means more processor time, so the
// signs run opposite: -3 gives 15, while 2 and 3 both give -10.
int32_t ProgramPriorityNice(int32_t priority) {
    constexpr int32_t kNice[] = {15, 10, 5, 0, -5, -10, -10};
    return priority >= -3 && priority <= 3 ? kNice[priority + 3] : 0;
}

VEL_BUILTIN(F_WindowHandle) {
    ResultPointer(result, host::Window_Handle());
}

VEL_BUILTIN(F_WindowDevice) {
    ResultPointer(result, GraphicsDevice);
}

VEL_BUILTIN(F_SetProgramPriority) {
    host::Thread_SetNice(ProgramPriorityNice(GivenInt32(args, argc, 0)));
}

VEL_BUILTIN(F_SetApplicationTitle) {
    host::Window_SetTitle(GivenString(args, argc, 0));
}

VEL_BUILTIN(F_ClipboardHasText) {
    ValueSetReal(result, host::Clipboard_HasText() ? 1 : 0);
}

VEL_BUILTIN(F_ClipboardGetText) {
    // A string returned by value lives only until the end of this statement, so the pointer from
    // c_str() must not be kept for later use.
    ValueSetString(result, host::Clipboard_GetText().c_str());
}

VEL_BUILTIN(F_ClipboardSetText) {
    // ArgString is used here so that a missing or unusable text shows up as null. The clipboard
    // then keeps its contents and the script gets 0.
    const char* text = argc > 0 ? ArgString(args, 0) : nullptr;
    if (!text) {
        ValueSetReal(result, 0);
        return;
    }
    host::Clipboard_SetText(text);
}

namespace {

// Each row pairs the script's name with its function; the third column matches the number of
// arguments that function reads.
const BuiltinRow SystemBuiltins[] = {
    {"window_handle", F_WindowHandle, 0, 0},
    {"window_device", F_WindowDevice, 0, 0},
    {"set_program_priority", F_SetProgramPriority, 1, 0},
    {"set_application_title", F_SetApplicationTitle, 1, 0},
    {"clipboard_has_text", F_ClipboardHasText, 0, 0},
    {"clipboard_set_text", F_ClipboardSetText, 1, 0},
    {"clipboard_get_text", F_ClipboardGetText, 0, 0},
};

const BuiltinRow EventBuiltins[] = {
    {"event_inherited", F_EventInherited, 0, 0},
    {"event_perform", F_EventPerform, 2, 0},
    {"event_user", F_EventUser, 1, 0},
    {"event_perform_object", F_EventPerformObject, 3, 0},
};

const BuiltinRow VariableBuiltins[] = {
    {"variable_global_exists", F_VariableGlobalExists, 1, 0},
    {"variable_global_get", F_VariableGlobalGet, 1, 0},
    {"variable_global_set", F_VariableGlobalSet, 2, 0},
    {"variable_instance_exists", F_VariableInstanceExists, 2, 0},
    {"variable_instance_get", F_VariableInstanceGet, 2, 0},
    {"variable_instance_set", F_VariableInstanceSet, 3, 0},
    {"variable_instance_get_names", F_VariableInstanceGetNames, 1, 0},
};

const BuiltinRow DebugBuiltins[] = {
    {"show_debug_message", F_ShowDebugMessage, 1, 0},
    {"show_debug_overlay", F_ShowDebugOverlay, 1, 0},
    {"debug_event", F_DebugEvent, 1, 0},
    {"alarm_set", F_AlarmSet, 2, 0},
    {"alarm_get", F_AlarmGet, 1, 0},
    {"game_set_speed", F_GameSetSpeed, 2, 1},
    {"game_get_speed", F_GameGetSpeed, 1, 1},
};

} // namespace

// The order of these calls is the order in which the family enters the table, which the header
// promises. A new group therefore must not be slipped in without checking what relies on that
// order.
void Function_Misc_Init() {
    BuiltinRows_Add(EventBuiltins);
    BuiltinFunction_Add("debug_get_callstack", F_DebugGetCallstack, 0, 0);
    BuiltinRows_Add(SystemBuiltins);
    BuiltinRows_Add(VariableBuiltins);
    Function_Misc_AddDateBuiltins();
    BuiltinRows_Add(DebugBuiltins);
    Function_Misc_AddExternalBuiltins();
}
