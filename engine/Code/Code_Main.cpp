/*
 * Walks the package's chunks once, keeping pointers into the package in CodeTables, and ties the
 * names used by compiled code to runner ids. Code_Load starts from cleared tables and binds the
 * variable chunk last. Without a descriptor, Code_BindBeforeChunks sizes the global object from
 * the counts in BytecodeVariables, so these must be filled by then. Code_BindAfterChunks resolves
 * the descriptor's references once scripts can be found by name.
 */
#include "Code/Code_Main.h"

#include "Code/CCode.h"
#include "Code/Code_Bytecode.h"
#include "Code/Code_Function.h"
#include "Code/Code_Variable.h"
#include "Value/ScriptTraceFrame.h"
#include "Function/Function_Quoll.h"
#include "Base/LoadSave.h"
#include "Base/Process.h"
#include "Object/Instance.h"
#include "Object/ScriptObjectSlots.h"
#include "Run/Run_Command.h"
#include "Variable/Variable_Access.h"
#include "Variable/Variable_BuiltIn.h"
#include "Value/CompiledGameInfo.h"
#include "Runner/GameSwitch.h"
#include "Base/Console.h"
#include "Runner/Runner_Form.h"
#include "Base/Runner_Package.h"
#include "Runner/Runner_Startup.h"
#include "Base/ErrorReport.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

PackageCodeTables CodeTables;

void Code_SetCompiledGame(const CompiledGameInfo& info) {
    Code_CompiledScripts = info.compiledScripts;
    // A null table forces the count to 0, so the two never disagree.
    Code_CompiledScriptCount = info.compiledScripts ? info.compiledScriptCount : 0;
    if (info.stackTraceHead) StackTraceHead = info.stackTraceHead;
}

namespace {

// The list ends at a null pointer, and a null list visits nothing. A visitor cannot stop the walk,
// so one that has failed must ignore the remaining calls itself.
template <typename Visit> void ForEachReference(CompiledNameReference** list, Visit visit) {
    for (int32_t i = 0; list && list[i]; ++i)
        visit(i, *list[i]);
}

// The global object binding made; another holder may have replaced GlobalObject since.
CInstance* boundGlobalObject = nullptr;

void MakeGlobalObject(int32_t globalCount, int32_t instanceCount) {
    Code_FreeGlobalObject();
    // An instance of no object, so that code run with it as self reads built-in variables safely.
    auto* global = new CInstance(0);
    // The larger count wins: 120 globals and 80 instance variables give 120 slots.
    global->slotCount = std::max(globalCount, instanceCount);
    global->defaultKind = VALUE_UNSET;
    global->className = nullptr;
    GlobalObject = boundGlobalObject = global;
}

// The constant false lets a caller store the failure and write the message in one statement. A
// long name is cut to the buffer's size.
bool FailBinding(char* message, uint32_t size, const char* kind, const char* name) {
    snprintf(message, size, "Error on load\nUnable to find %s %s\n", kind, name ? name : "(null)");
    return false;
}

} // namespace

// GlobalObject is cleared only while it still points to the object made here; a replacement set by
// another holder is neither cleared nor deleted. Calling this twice is harmless.
void Code_FreeGlobalObject() {
    if (GlobalObject == boundGlobalObject) GlobalObject = nullptr;
    delete boundGlobalObject;
    boundGlobalObject = nullptr;
}

void Code_BindBeforeChunks(const CompiledGameInfo* info) {
    int32_t globalCount = 0, instanceCount = 0;
    if (info) {
        globalCount = std::max(info->globalVariableCount, 0);
        instanceCount = std::max(info->instanceVariableCount, 0);
        Variable_InitTables(globalCount, instanceCount);
        ForEachReference(info->variableReferences, [&](int32_t i, CompiledNameReference& reference) {
            // A reference's position in the list is its slot in both scopes. With 5 instance
            // variables and 3 globals, position 1 is named in both and position 4 only for self.
            if (i < instanceCount) Variable_SetName(reference.name, VARIABLE_SCOPE_SELF, i);
            if (i < globalCount) Variable_SetName(reference.name, VARIABLE_SCOPE_GLOBAL, i);
            // Only references still at -1 are looked up, so an id set earlier is kept at this
            // stage.
            if (reference.id == -1 && reference.name) reference.id = Variable_BuiltIn_Find(reference.name);
        });
    } else {
        globalCount = BytecodeVariables.globals;
        instanceCount = BytecodeVariables.instances;
    }
    ScriptObjectSlots_SetKinds();
    Variable_InitGlobalFlags();
    MakeGlobalObject(globalCount, instanceCount);
}

bool Code_BindAfterChunks(const CompiledGameInfo* info, char* message, uint32_t messageSize) {
    if (!info) return true;
    bool bound = true;
    ForEachReference(info->variableReferences, [&](int32_t, CompiledNameReference& reference) {
        // After the first failure the rest are skipped, functions included, so the message keeps
        // the first missing name. A variable reference without a name is passed over.
        if (!bound || !reference.name) return;
        reference.id = Variable_Resolve(reference.name, 3);
        if (reference.id < 0) bound = FailBinding(message, messageSize, "variable", reference.name);
    });
    ForEachReference(info->functionReferences, [&](int32_t, CompiledNameReference& reference) {
        if (!bound) return;
        // Unlike a variable, a function reference without a name fails here, because
        // BuiltinFunction_Find answers false for null.
        if (!BuiltinFunction_Find(reference.name, &reference.id))
            bound = FailBinding(message, messageSize, "function", reference.name);
    });
    return bound;
}

void Code_ReportLoadError(const char* message) {
    ReportError(message, true);
    // In this case the function returns, so the caller must still give up the load itself.
    if (RunnerLaunchedGame) {
        Run_EndGame();
        return;
    }
    EndProcessNow(1);
}

namespace {

// The offsets vector serves only the bounds check; what is kept is the count and a pointer into
// the package. On failure the count becomes 0, so no reader walks a bad list.
bool NoteOffsetList(const PackageChunk& chunk, uint32_t& count, const uint8_t*& list) {
    std::vector<uint32_t> offsets;
    if (!chunk.OffsetList(0, count, offsets)) {
        count = 0;
        return Package_ReportDamage(chunk, "offset list out of bounds");
    }
    // The list starts after the 4-byte count.
    list = chunk.Data() + 4;
    return true;
}

void ReadHeader(const PackageChunk& chunk) {
    StartupLog->Output("Get Header Information\n");
    // A header that cannot be read leaves the built-in functions unregistered.
    if (!GEN8_ReadHeader(chunk)) return;
    SavePrePend_SetGameName(PackageHeader.projectName.c_str());
    PackageHeader.kind = 800;
    StartupLog->Output("InitVELFunctions\n");
    // Set before the two calls below, so that both run with this package's version in place.
    PackageIsVersion2 = PackageHeader.majorVersion >= 2;
    InitVELFunctions();
    Quoll_Constants_AddForPackage();
}

} // namespace

bool Code_Load(uint8_t* start, uint32_t size) {
    CodeTables = PackageCodeTables();
    CodeTables.packageStart = start;
    CodeTables.packageEnd = start ? start + size : nullptr;
    Package_ClearDamage();
    Code_ResetBinding();
    Package_CheckFrame(start, size);
    ChunkWalker walker(start, size);
    PackageChunk chunk, variables;
    while (walker.Next(chunk)) {
        // An empty chunk counts as absent: an empty CODE chunk leaves hasBytecode false.
        if (chunk.Length() == 0) continue;
        switch (chunk.Tag()) {
        case Package_Tag("STRG"):
            StartupLog->Output("ID_STRG\n");
            NoteOffsetList(chunk, CodeTables.stringCount, CodeTables.stringOffsets);
            break;
        case Package_Tag("GEN7"):
        case Package_Tag("GEN8"):
        case Package_Tag("GENL"):
            ReadHeader(chunk);
            break;
        case Package_Tag("CODE"):
            StartupLog->Output("Code_Load()\n");
            CodeTables.hasBytecode = true;
            NoteOffsetList(chunk, CodeTables.bytecodeCount, CodeTables.bytecodeOffsets);
            break;
        case Package_Tag("VARI"):
            StartupLog->Output("VARI_Load()\n");
            CodeTables.variables = chunk.Data();
            // Whole 32-bit words only: a chunk of 30 bytes counts as 7.
            CodeTables.variableWords = chunk.Length() / 4;
            variables = chunk;
            break;
        default:
            break;
        }
    }
    if (walker.Damaged()) Package_ReportDamage(chunk, "chunk runs past the end of the package");
    // Bound once every chunk is noted: the occurrences are checked against the whole code.
    if (CodeTables.variables && !Package_Damaged()) CodeTables.namesBound = VARI_Load(variables);
    // Only reported damage fails the load; variables left unbound without damage show up solely as
    // namesBound being false.
    return !Package_Damaged();
}
