#pragma once
// The record through which the compiled game hands the runner its package and its tables.

#include <cstdint>

class CInstance;
struct ScriptValue;
struct ScriptTraceFrame;

// A name the compiled code uses; the loader writes the runner's id for it.
struct CompiledNameReference {
    const char* name;
    int32_t id;
};

// A script: (self, other, result, argument count, argument pointers). An object event, creation code or
// global script: (self, other). An entry of the compiled-script table holds one of the two. A script's
// caller hands it a result that holds nothing to release (the script makes it 0 without looking) and
// argc pointers to values, none null.
using CompiledScriptCode = void (*)(CInstance* self, CInstance* other, ScriptValue& result, int argc,
                                    ScriptValue** args);
using CompiledEventCode = void (*)(CInstance* self, CInstance* other);
struct CompiledScriptEntry {
    const char* name;
    CompiledScriptCode code = nullptr;
    CompiledEventCode event = nullptr;
};

struct CompiledGameInfo {
    const uint8_t* packageAddress = nullptr; // the package inside the executable (read-only), or null
    uint32_t packageSize = 0;
    int32_t globalVariableCount = 0;
    int32_t instanceVariableCount = 0;
    int32_t compiledScriptCount = 0;
    CompiledNameReference** variableReferences = nullptr; // null-terminated
    CompiledNameReference** functionReferences = nullptr; // null-terminated
    const CompiledScriptEntry* compiledScripts = nullptr;
    ScriptTraceFrame** stackTraceHead = nullptr;
};

// Filled by the compiled game; test programs link a descriptor without a package.
void GetCompiledGameInfo(CompiledGameInfo* info);
