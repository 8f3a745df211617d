/*
 * Holds the script table, links its scripts to compiled code and runs them. Script_Prepare needs
 * the table and the compiled-script table filled beforehand. Calls meet in Script_Perform, which
 * publishes the arguments in two shared globals for the length of the call and then releases them;
 * Script_Execute gets there with copies, so its caller keeps its own values.
 */
#include "Script/Script_Main.h"
#include <chrono>
#include <cstring>
#include <thread>
#include "Code/CCode.h"
#include "Value/ScriptValue.h"
#include "Debug/DebugLink.h"
#include "Object/Instance.h"
#include "Platform/MemoryManager.h"
#include "Value/CompiledGameInfo.h"
#include "Runner/Runner_Form.h"
#include "Base/Runner_Package.h"
#include "Base/ErrorReport.h"

CScript** Script_Scripts = nullptr;
char** Script_Names = nullptr;
int32_t Script_Count = 0;
ScriptValue* Script_ArgumentBlock = nullptr;
int32_t Script_ArgumentCount = 0;

void CScript::LinkCode() {
    // With the default index of -1, or before the compiled table is set, this gives null;
    // Script_Perform then runs no body.
    compiled = Code_CompiledScripts && codeIndex >= 0 && codeIndex < Code_CompiledScriptCount
                   ? &Code_CompiledScripts[codeIndex]
                   : nullptr;
}

int32_t Script_Number() {
    return Script_Count;
}

bool Script_Exists(int32_t index) {
    return Script_Data(index) != nullptr;
}

const char* Script_Name(int32_t index) {
    return Script_Exists(index) && Script_Names[index] ? Script_Names[index] : "<undefined>";
}

int32_t Script_Find(const char* name) {
    if (!name || !Script_Scripts || !Script_Names) return -1;
    for (int32_t i = Script_Count - 1; i >= 0; --i)
        if (Script_Scripts[i] && Script_Names[i] && strcmp(Script_Names[i], name) == 0) return i;
    return -1;
}

namespace {
void RunGlobalScript(uint32_t codeIndex) {
    CCode code(static_cast<int32_t>(codeIndex), 0);
    auto* global = static_cast<CInstance*>(GlobalObject);
    ScriptValue result;
    ValueSetUndefined(&result);
    CodeExecuteReportErrors(global, global, &code, &result, 0);
    ValueFree(&result);
}
// An object-style package waits, before its first room, for an attached debugger to say it is ready.
void WaitForAttachedDebugger() {
    // The conditions are tested again after each tick, so a lost connection ends the wait too. The
    // sleep keeps the loop from taking a whole processor core.
    while (PackageHeader.objectStyle && Debug_IsConnected() && waitingForDebugger) {
        TickDebugger();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

} // namespace

bool Script_Prepare() {
    // All scripts are linked before the first global script runs, because that one may call other
    // scripts, and an unlinked script would do nothing.
    for (int32_t i = 0; i < Script_Count; ++i)
        if (CScript* script = Script_Data(i)) script->LinkCode();
    for (uint32_t i = 0; i < GlobalScriptCount && GlobalScriptList; ++i)
        RunGlobalScript(Package_ReadU32(GlobalScriptList + 4 * i));
    WaitForAttachedDebugger();
    return true;
}

bool Script_Perform(int32_t index, CInstance* self, CInstance* other, int32_t argc, ScriptValue* result,
                    ArrayRow* arguments) {
    CScript* script = Script_Data(index);
    if (!script) return false;
    // Script calls nest, so the caller's arguments are kept here and put back at the end.
    ScriptValue* const keptBlock = Script_ArgumentBlock;
    const int32_t keptCount = Script_ArgumentCount;
    ScriptValue* values = arguments ? arguments->values : nullptr;
    // Without values the count must be 0, or the loops below would index a null block.
    if (!values) argc = 0;
    Script_ArgumentBlock = values;
    Script_ArgumentCount = argc;
    constexpr int32_t InlineArguments = 16;
    ScriptValue* inlinePointers[InlineArguments];
    // Up to 16 pointers fit on the stack; a call with 17 arguments takes a heap block, which is
    // freed below.
    ScriptValue** pointers = argc <= InlineArguments
                                 ? inlinePointers
                                 : static_cast<ScriptValue**>(
                                       VEL_ALLOC(static_cast<uint32_t>(argc * sizeof(ScriptValue*)), false));
    for (int32_t i = 0; i < argc; ++i)
        pointers[i] = &values[i];
    // A script without a body still counts as run: its arguments are released and the result is
    // true.
    if (script->compiled && script->compiled->code)
        script->compiled->code(self, other, *result, argc, pointers);
    for (int32_t i = 0; i < argc; ++i)
        ValueFree(&values[i]);
    if (pointers != inlinePointers) MemoryManager_Free(pointers);
    Script_ArgumentBlock = keptBlock;
    Script_ArgumentCount = keptCount;
    return true;
}

void Script_Execute(CInstance* self, CInstance* other, ScriptValue* result, int32_t script, int32_t argc,
                    ScriptValue* const* arguments) {
    if (!Script_Exists(script)) {
        ReportScriptError("Trying to execute non-existing script.", false);
        return;
    }
    if (argc < 0 || !arguments) argc = 0;
    if (argc > SCRIPT_EXECUTE_MAX_ARGUMENTS) argc = SCRIPT_EXECUTE_MAX_ARGUMENTS;
    ScriptValue values[SCRIPT_EXECUTE_MAX_ARGUMENTS];
    for (int32_t i = 0; i < argc; ++i)
        ValueCopy(&values[i], arguments[i]);
    ArrayRow row{argc, values};
    ScriptValue local;
    // A script that sets no result therefore yields 0.
    ValueSetReal(&local, 0);
    // Script_Perform publishes the arguments and their count for the call and consumes the copies.
    Script_Perform(script, self, other, argc, &local, &row);
    // The caller's old value goes only after the call, so it stays intact while the script runs.
    ValueRelease(result);
    ValueMove(result, &local);
}

void Script_FreeAll() {
    for (int32_t i = 0; i < Script_Count; ++i) {
        if (Script_Scripts) delete Script_Scripts[i];
        if (Script_Names) MemoryManager_Free(Script_Names[i]);
    }
    MemoryManager_Free(Script_Scripts);
    MemoryManager_Free(Script_Names);
    Script_Scripts = nullptr;
    Script_Names = nullptr;
    // With the count at 0, Script_Data answers null for any index until the next load.
    Script_Count = 0;
}
