/*
 * Supplies a tiny compiled game and the steps that load it into the runner and take it out again.
 * The scripts and events at the top record what happened in globals, which tests read afterwards.
 * The tables below tie that code to numbers: a package record names a code index, and the index
 * picks the function in compiledScripts. Load registers the built-ins, hands over the tables,
 * reads a freshly built package, binds the names and prepares objects and scripts. Place then adds
 * instances to the fixture's own room. The destructor takes the runner's shared state down again,
 * so one fixture should be alive at a time.
 */
#include "tests/support/FixtureGame.h"

#include <cctype>
#include <cstring>
#include "Code/CCode.h"
#include "Code/Code_Call.h"
#include "Code/Code_Function.h"
#include "Code/Code_Main.h"
#include "Value/ScriptValue.h"
#include "Function/Function_Misc.h"
#include "Object/Instance.h"
#include "Object/Object_Class.h"
#include "Object/Object_Main.h"
#include "Platform/MemoryManager.h"
#include "Run/Run_Event.h"
#include "Runner/Runner_Form.h"
#include "Script/Script_Main.h"
#include "Variable/Variable_BuiltIn.h"
#include "tools/packer/ObjectRecords.h"
#include "tools/packer/Records.h"
#include "tools/packer/ScriptRecords.h"

namespace fixture_game {

// References start with id -1 and are usable by the scripts once Load has bound them. A new one
// must also be added to the constructor's function list or to variableList.
CompiledNameReference fn_string_upper{"string_upper", -1};
CompiledNameReference fn_debug_get_callstack{"debug_get_callstack", -1};
CompiledNameReference fn_event_perform{"event_perform", -1};
CompiledNameReference var_id{"id", -1};
CompiledNameReference var_speed{"speed", -1};

// ---- the game, in the house style --------------------------------------------------------------------

VEL_SCRIPT(fx_callstack) {
    // The fixed line goes to the frame itself, so the trace shows 14 during the call wherever this
    // text sits in the file.
    vel::Frame f(__func__, self, other, result, CallstackScriptLine);
    return f.ret(f.call(fn_debug_get_callstack));
}

// Rewrites a global with a built-in that reads that same global: the call's result must not be the
// variable it reads.
VEL_SCRIPT(fx_shout) {
    vel::Frame f(__func__, self, other, result);
    // The comma operator runs f.at(1) before the assignment starts. With the start value
    // "brisella" the global becomes "BRISELLA" and the script returns "BRISELLA!"; the exclamation
    // mark is not stored.
    f.at(1), f.global(global::shouted) = f.call(fn_string_upper, f.global(global::shouted));
    return f.at(2), f.ret(f.global(global::shouted) + "!");
}

// fx_visit(target, limit[, return_at]): notes the ids `with (target)` meets; stops at `limit` with a
// break, or leaves the script from inside the body at `return_at`.
VEL_SCRIPT(fx_visit) {
    vel::Frame f(__func__, self, other, result);
    vel::Value target = vel::Arg(argc, args, 0);
    vel::Value limit = vel::Arg(argc, args, 1);
    vel::Value return_at = vel::Arg(argc, args, 2);
    vel::Value count = 0;
    // Clears the ids of an earlier call, so a target that matches nothing leaves the number 0 here
    // instead of an array.
    f.at(1), f.global(global::visits) = 0;
    f.at(2);
    VEL_WITH(target) {
        f.at(3), f.global(global::visits)[count] = f[var_id];
        f.at(4), count += 1;
        // Tested before the limit, so equal values of return_at and limit return -1. The argc test
        // keeps a two-argument call from comparing with an argument it was not given. Leaving here
        // skips the write to global after.
        if (f.at(5), argc > 2 && count >= return_at) return f.ret(-1);
        // The count already includes this instance: with limit 2 and three matches, two ids are
        // stored and the script returns 2. A limit of 0 or less still visits one instance.
        if (f.at(6), count >= limit) break;
    }
    // Runs after a break as well as after a full loop, and shows which self the script has once
    // the with statement ends. A null self stores -4 rather than reading an id.
    f.at(7), f.global(global::after) = self ? f[var_id] : vel::Value(-4);
    return f.at(8), f.ret(count);
}

// The frame holds ParentStepLine while the script runs, so the stored stack can be compared with
// the two line constants in the header.
VEL_EVENT(obj_fx_parent, Step, 0) {
    vel::Frame f(__func__, self, other, ParentStepLine);
    f.global(global::stack) = f.run(vel_Script_fx_callstack);
}

// Performs itself again: the runner refuses the 33rd nested event.
VEL_EVENT(obj_fx_parent, Other_10, 0) {
    vel::Frame f(__func__, self, other);
    // Counted before the nested call, so every entry is recorded even though the body has no stop
    // condition of its own.
    f.global(global::depth) += 1;
    f.at(1), f.call(fn_event_perform, EVENT_OTHER, 10);
}

VEL_EVENT(obj_fx_child, Create, 0) {
    vel::Frame f(__func__, self, other);
    // Declared variables are reached by slot and built-in ones such as id by a bound reference; hp
    // is slot 7 of variableNames.
    f[slot::hp] = 3;
}

VEL_EVENT(obj_fx_other, Destroy, 0) {
    vel::Frame f(__func__, self, other);
    f.global(global::destroyed) += 1;
}

VEL_EVENT(obj_fx_other, Draw, 0) {
    vel::Frame f(__func__, self, other);
    f.global(global::drawn) += 1;
}

VEL_EVENT(obj_fx_other, Other_6, 0) {
    vel::Frame f(__func__, self, other);
    f.global(global::no_lives) += 1;
}

VEL_EVENT(obj_fx_other, Other_9, 0) {
    vel::Frame f(__func__, self, other);
    f.global(global::no_health) += 1;
}

// The counters need a number before the events can add to them, and fx_shout needs its text. The
// globals stack, visits and after get no start value, as the code that uses them assigns them
// first.
VEL_GLOBAL_SCRIPT() {
    vel::Frame f(__func__, self, other);
    f.global(global::depth) = 0;
    f.at(1), f.global(global::destroyed) = 0;
    f.at(2), f.global(global::drawn) = 0;
    f.at(3), f.global(global::shouted) = "brisella";
    f.at(4), f.global(global::no_lives) = 0;
    f.at(5), f.global(global::no_health) = 0;
}

// ---- its tables --------------------------------------------------------------------------------------

namespace {

ScriptTraceFrame* traceHead = nullptr;

// The position in this table is the code index used by BuildPackage and GlobalScriptCode: the
// global script is entry 8, and the two events after it are 9 and 10. Add new code at the end, or
// renumber those users. Scripts fill the second field, while events and the global script leave it
// null and fill the third.
const CompiledScriptEntry compiledScripts[] = {
    {"vel_Script_fx_callstack", vel::RunnerEntry<vel_Script_fx_callstack>},
    {"vel_Script_fx_shout", vel::RunnerEntry<vel_Script_fx_shout>},
    {"vel_Script_fx_visit", vel::RunnerEntry<vel_Script_fx_visit>},
    {"vel_Object_obj_fx_parent_Step_0", nullptr, vel_Object_obj_fx_parent_Step_0},
    {"vel_Object_obj_fx_parent_Other_10_0", nullptr, vel_Object_obj_fx_parent_Other_10_0},
    {"vel_Object_obj_fx_child_Create_0", nullptr, vel_Object_obj_fx_child_Create_0},
    {"vel_Object_obj_fx_other_Destroy_0", nullptr, vel_Object_obj_fx_other_Destroy_0},
    {"vel_Object_obj_fx_other_Draw_0", nullptr, vel_Object_obj_fx_other_Draw_0},
    {"vel_GlobalScript_0", nullptr, vel_GlobalScript_0},
    {"vel_Object_obj_fx_other_Other_6_0", nullptr, vel_Object_obj_fx_other_Other_6_0},
    {"vel_Object_obj_fx_other_Other_9_0", nullptr, vel_Object_obj_fx_other_Other_9_0},
};

// The order must match the slots in the header: entry 0 is depth, entry 7 is hp and entry 9 is
// no_health.
CompiledNameReference variableNames[] = {
    {"depth", -1},   {"stack", -1}, {"visits", -1}, {"destroyed", -1}, {"drawn", -1},
    {"shouted", -1}, {"after", -1}, {"hp", -1},     {"no_lives", -1},  {"no_health", -1},
};
// Declared variables come first in slot order, then the built-in ones, and a null pointer ends the
// list.
CompiledNameReference* variableList[] = {
    &variableNames[0], &variableNames[1], &variableNames[2], &variableNames[3], &variableNames[4],
    &variableNames[5], &variableNames[6], &variableNames[7], &variableNames[8], &variableNames[9],
    &var_id,           &var_speed,        nullptr,
};

// ---- test built-ins and built-in variables -------------------------------------------------------------

void F_StringUpper(ScriptValue* result, CInstance*, CInstance*, int32_t argc, ScriptValue* args) {
    // A missing or non-string argument, or a null text, gives an empty string.
    const char* text = argc > 0 && ValueKind(&args[0]) == VALUE_STRING ? ValueGetStringText(&args[0]) : "";
    std::string upper = text ? text : "";
    for (char& c : upper)
        c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
    ValueSetString(result, upper.c_str());
}

// With fewer than two arguments no event is performed; the result is undefined either way.
void F_EventPerform(ScriptValue* result, CInstance* self, CInstance* other, int32_t argc, ScriptValue* args) {
    if (argc >= 2) PerformEventForInstance(self, other, ValueToInt32(&args[0]), ValueToInt32(&args[1]));
    ValueSetUndefined(result);
}

void RegisterRunnerNames() {
    Variable_BuiltIn_Init();
    // Empties the function table first, so the fixture's three built-ins do not join names
    // registered earlier.
    BuiltinFunction_FreeAll();
    BuiltinFunction_Add("string_upper", F_StringUpper, 1, 0);
    BuiltinFunction_Add("debug_get_callstack", F_DebugGetCallstack, 0, 0);
    BuiltinFunction_Add("event_perform", F_EventPerform, 2, 0);
}

std::vector<uint8_t> BuildPackage() {
    using packer::ObjectEventRecord;
    packer::PackageWriter writer;
    packer::WriteScripts(writer, {{"fx_callstack", 0}, {"fx_shout", 1}, {"fx_visit", 2}});
    packer::WriteGlobalScripts(writer, {GlobalScriptCode});
    packer::ObjectRecord parent, child, otherObject;
    parent.name = "obj_fx_parent";
    // Each record pairs an event subtype with code indices: subtype 0 of Step runs entry 3 of
    // compiledScripts.
    parent.eventTypes[EVENT_STEP] = {ObjectEventRecord{0, {3}}};
    parent.eventTypes[EVENT_OTHER] = {ObjectEventRecord{10, {4}}};
    child.name = "obj_fx_child";
    child.parent = obj::fx_parent;
    child.eventTypes[EVENT_CREATE] = {ObjectEventRecord{0, {5}}};
    otherObject.name = "obj_fx_other";
    otherObject.eventTypes[EVENT_DESTROY] = {ObjectEventRecord{0, {6}}};
    otherObject.eventTypes[EVENT_DRAW] = {ObjectEventRecord{0, {7}}};
    otherObject.eventTypes[EVENT_OTHER] = {ObjectEventRecord{6, {9}}, ObjectEventRecord{9, {10}}};
    // The list order gives the object indices, so it must follow the obj constants; the child's
    // parent index relies on it. The 16 must equal the format version Load sets before reading.
    packer::WriteObjects(writer, {parent, child, otherObject}, 16);
    writer.AddStringChunk();
    std::vector<uint8_t> out;
    std::string error;
    // A failed write returns no bytes rather than a partial package.
    if (!writer.Write(out, error)) out.clear();
    return out;
}

} // namespace

FixtureGame::FixtureGame() {
    info.globalVariableCount = GlobalCount;
    info.instanceVariableCount = InstanceCount;
    info.compiledScriptCount = static_cast<int32_t>(std::size(compiledScripts));
    info.compiledScripts = compiledScripts;
    info.variableReferences = variableList;
    info.stackTraceHead = &traceHead;
    // The list stays without its null end here, because Load may still add a name.
    for (CompiledNameReference* reference : {&fn_string_upper, &fn_debug_get_callstack, &fn_event_perform})
        functionList_.push_back(reference);
}

// Call it once per fixture: a second call would add to the function list after its null end.
bool FixtureGame::Load(const char* extraFunction) {
    RegisterRunnerNames();
    if (extraFunction) {
        extra_ = CompiledNameReference{extraFunction, -1};
        functionList_.push_back(&extra_);
    }
    functionList_.push_back(nullptr);
    // Taken after the last push_back, since growing the vector can move its storage.
    info.functionReferences = functionList_.data();
    Code_SetCompiledGame(info);

    package_ = BuildPackage();
    // Loaders patch package bytes, so the package lives in a writable block.
    bytes_ = static_cast<uint8_t*>(VEL_ALLOC(static_cast<uint32_t>(package_.size()), false));
    memcpy(bytes_, package_.data(), package_.size());
    PackageHeader.formatVersion = 16; // the package has no header chunk: the object records' layout
    ProcessChunks(bytes_, static_cast<uint32_t>(package_.size()));
    Code_BindBeforeChunks(&info);
    char message[1024] = "";
    if (!Code_BindAfterChunks(&info, message, sizeof message)) {
        // The early return means the scripts are not prepared and the global script does not run.
        // When Script_Prepare is what fails, bindingMessage stays empty.
        bindingMessage = message;
        return false;
    }
    Object_Prepare();
    return Script_Prepare();
}

// The fixture owns the instance and deletes it at the end, so a test must not. Ids go up by one
// with each call: 100001, then 100002.
CInstance* FixtureGame::Place(int32_t objectIndex, bool deactivated) {
    auto* instance = new CInstance(0, 0, nextId_++, objectIndex, true);
    instances_.push_back(instance);
    InstanceIdMap_Insert(instance);
    instance->deactivated = deactivated;
    if (deactivated)
        InstanceList_Append(&room.deactivatedInstances, instance);
    else
        InstanceList_InsertByDepth(&room.activeInstances, instance);
    SetCurrentRoom(&room);
    return instance;
}

FixtureGame::~FixtureGame() {
    for (CInstance* instance : instances_) {
        // Uses the flag as it is now, not as Place set it, so the flag and the list holding the
        // instance must agree. Unlinking comes before the delete because the list needs a live
        // instance.
        InstanceList_Remove(instance->deactivated ? &room.deactivatedInstances : &room.activeInstances,
                            instance);
        delete instance;
    }
    // The room is a member and ends with the fixture, and the id map still refers to the instances
    // just deleted.
    SetCurrentRoom(nullptr);
    CHashChain_Free(&InstanceIdMap, nullptr);
    ProcessChunks(nullptr, 0); // empties the tables that point into the package
    // Relies on each deleted entry taking itself off CodeList; otherwise the loop would not end.
    while (CodeList)
        delete CodeList;
    Code_FreeGlobalObject();
    BuiltinFunction_FreeAll();
    Variable_BuiltIn_Free();
    // Comes after the tables were emptied, since they point into this block.
    MemoryManager_Free(bytes_);
    // The registered info refers to functionList_, which is destroyed after this body, so an empty
    // one takes its place.
    CompiledGameInfo none;
    Code_SetCompiledGame(none);
}

} // namespace fixture_game
