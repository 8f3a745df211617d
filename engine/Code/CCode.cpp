/*
 * Turns code indexes into records that can be run for a self and an other instance. Constructing a
 * record binds it either to a compiled entry or to a private copy of the package's bytecode, and
 * CodeExecute later picks the route from what was bound. Records with an index of 0 or more are
 * linked on CodeList, which lets Code_RetakePackageBytecode refresh them after the loader has
 * patched ids into the package. CodeTable separately holds the records made through Code_Add and
 * deletes them in Code_Shutdown.
 */
#include "Code/CCode.h"
#include <cstring>
#include "Code/Code_Bytecode.h"
#include "Code/Code_Main.h"
#include "Code/VM_Exec.h"
#include "Value/RuntimeError.h"
#include "Code/VMBuffer.h"
#include "Base/Profiler.h"
#include "Platform/MemoryManager.h"
#include "Value/CompiledGameInfo.h"
#include "Base/Runner_Package.h"
#include "Base/CommandLine.h"
#include "Base/Bytes.h"

CCode* CodeList = nullptr;
int32_t CodeListCount = 0;
const CompiledScriptEntry* Code_CompiledScripts = nullptr;
int32_t Code_CompiledScriptCount = 0;
CCode** CodeTable = nullptr;
int32_t CodeTableCount = 0;
int32_t CodeTableCapacity = 0;

namespace {

// A code index takes the package's bytecode for it: an entry with bytecode of its own, every offset checked
// against the package. The bytes are copied, so the interpreter's breakpoints never write into the package.
bool FindPackageBytecode(int32_t index, uint64_t* entry, uint64_t* bytecode, uint32_t* length) {
    const PackageCodeTables& tables = CodeTables;
    if (!tables.hasBytecode || index < 0 || uint32_t(index) >= tables.bytecodeCount) return false;
    const uint8_t* start = tables.packageStart;
    *entry = Bytes_ReadU32(tables.bytecodeOffsets + 4 * size_t(index));
    // The outputs mean something only when this returns true, since the length can be written
    // before a later check fails. In the older layout, an entry at 100 has its bytecode at 108; in
    // the newer one, the word at 112 holds a signed distance counted from 112.
    return Code_EntryBytecode(start, uint64_t(tables.packageEnd - start), *entry, bytecode, length);
}

// Leaves the record untouched when the index has no usable bytecode. It can run repeatedly on one
// record: the earlier buffer is deleted, so pointers into it don't survive a retake.
void TakePackageBytecode(CCode* record, int32_t index) {
    uint64_t entry, bytecode;
    uint32_t length;
    if (!FindPackageBytecode(index, &entry, &bytecode, &length)) return;
    const uint8_t* start = CodeTables.packageStart;
    uint64_t size = uint64_t(CodeTables.packageEnd - start);
    uint8_t* bytes = static_cast<uint8_t*>(VEL_ALLOC(length + 4, false));
    memcpy(bytes, start + bytecode, length);
    delete record->code;
    record->code = new VMBuffer(bytes, int32_t(length), true);
    // Only the newer layout keeps counts at entry + 8; in the older one the instructions start
    // there. The second half-word is split: 0x2003 gives an argumentCount of 3 and argumentFlags
    // of 1.
    if (PackageHeader.newerCodeLayout) {
        uint16_t counts[2];
        memcpy(counts, start + entry + 8, 4);
        record->localsCount = counts[0];
        record->argumentCount = counts[1] & 0x1FFF;
        record->argumentFlags = counts[1] >> 13;
    }
    uint32_t name = Bytes_ReadU32(start + entry);
    // The name is accepted only if a zero byte ends it before the package does. The record keeps a
    // pointer into the package, so the package must outlive it.
    if (name > 0 && name < size && memchr(start + name, 0, size_t(size - name)))
        record->codeName = record->name = reinterpret_cast<const char*>(start + name);
}

// A package that binds its own names runs its own bytecode; otherwise the compiled game's code comes first.
bool UsesCompiledCode(int32_t index) {
    uint64_t entry, bytecode;
    uint32_t length;
    if (!Code_CompiledScripts || index < 0 || index >= Code_CompiledScriptCount) return false;
    // Even with names bound, an index without valid package bytecode falls back to its compiled
    // entry.
    return !CodeTables.namesBound || !FindPackageBytecode(index, &entry, &bytecode, &length);
}

} // namespace

bool Code_IndexHasCode(int32_t index) {
    uint64_t entry, bytecode;
    uint32_t length;
    return index == -1 || (index >= 0 && index < Code_CompiledScriptCount) ||
           FindPackageBytecode(index, &entry, &bytecode, &length);
}

CCode::CCode(int32_t index, uint8_t flag)
    : kind(flag == 1 ? CODE_KIND_CODE_FLAGGED : CODE_KIND_CODE), name(""), index(index) {
    ValueSetReal(&constant, 0.0);
    if (UsesCompiledCode(index)) {
        compiled = &Code_CompiledScripts[index];
        codeName = compiled->name;
    } else {
        TakePackageBytecode(this, index);
    }
    // Records with a negative index stay off the list, so a retake never reaches them, and the
    // destructor's search ends without changing the count.
    if (index >= 0) {
        next = CodeList;
        CodeList = this;
        CodeListCount++;
    }
}

CCode::~CCode() {
    if (!watch) {
        // Walking the links rather than the records lets the head and a middle record be unlinked
        // the same way.
        for (CCode** link = &CodeList; *link; link = &(*link)->next) {
            if (*link == this) {
                *link = next;
                CodeListCount--;
                break;
            }
        }
    }
    delete code;
    delete lineTable;
    ValueFree(&constant);
}

int32_t Code_Add(int32_t index, uint8_t flag) {
    if (CodeTableCount + 1 > CodeTableCapacity) {
        // Grows by about half: 10 becomes 15, and 1 becomes 2. An empty table starts at the
        // compiled script count, and the check below still guarantees one slot if that is 0.
        int32_t capacity = (CodeTableCapacity * 3 + 1) / 2;
        if (capacity == 0) capacity = Code_CompiledScriptCount;
        if (capacity < CodeTableCount + 1) capacity = CodeTableCount + 1;
        CodeTable =
            static_cast<CCode**>(VEL_REALLOC(CodeTable, static_cast<uint32_t>(capacity * sizeof(CCode*))));
        CodeTableCapacity = capacity;
    }
    // Compiled mode is always on, so every index but -1 gets a record.
    CodeTable[CodeTableCount] = index != -1 ? new CCode(index, flag) : nullptr;
    return CodeTableCount++;
}

// Null means either a table index out of range or a slot added for code index -1, so callers can't
// tell the two apart.
CCode* Code_GetByIndex(int32_t tableIndex) {
    if (tableIndex < 0 || tableIndex >= CodeTableCount) return nullptr;
    return CodeTable[tableIndex];
}

void Code_Shutdown() {
    // The table's records (instance creation codes) belong to no event or script, and like them they
    // point into the package: they go with the pass, and the next pass numbers its slots from 0 again.
    for (int32_t i = 0; i < CodeTableCount; ++i)
        delete CodeTable[i];
    // Deleting the records above has also unlinked them from CodeList, so no list entry is left
    // pointing at them.
    MemoryManager_Free(CodeTable);
    CodeTable = nullptr;
    CodeTableCount = CodeTableCapacity = 0;
}

void Code_RetakePackageBytecode() {
    for (CCode* record = CodeList; record; record = record->next)
        if (!record->compiled) TakePackageBytecode(record, record->index);
}

bool CodeExecute(CInstance* self, CInstance* other, CCode* code, ScriptValue* result, int32_t argument) {
    if (!CommandLine.newExecution || !code) return true;
    const ProfileScope marker(PROFILE_CODE, code->index);
    RunErrorOccurred = false;
    if (code->kind == CODE_KIND_CODE || code->kind == CODE_KIND_CODE_FLAGGED) {
        // An event function takes precedence over a script function. A compiled entry with neither
        // runs nothing, because its record never took package bytecode.
        if (code->compiled && code->compiled->event) {
            code->compiled->event(self, other);
        } else if (code->compiled && code->compiled->code) {
            // Compiled code gets a result of its own: the caller's result is not touched.
            ScriptValue scratch;
            ValueSetReal(&scratch, 0.0);
            code->compiled->code(self, other, scratch, 0, nullptr);
            ValueFree(&scratch);
        } else if (code->code && code->code->size > 0) {
            VM_ExecuteCode(code, self, other, result, nullptr, 0, nullptr);
        }
        return true;
    }
    if (code->kind == CODE_KIND_CONSTANT && result) ValueAssign(result, &code->constant);
    return true;
}

bool CodeExecuteReportErrors(CInstance* self, CInstance* other, CCode* code, ScriptValue* result,
                             int32_t argument) {
    return CodeExecute(self, other, code, result, argument);
}

bool CodeExecuteOrErrorText(CInstance* self, CInstance* other, CCode* code, ScriptValue* result,
                            int32_t argument) {
    return CodeExecute(self, other, code, result, argument);
}
