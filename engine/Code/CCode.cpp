#include "Code/CCode.h"
#include "Code/VM_Exec.h"
#include "Code/RuntimeError.h"
#include "Code/VMBuffer.h"
#include "Platform/MemoryManager.h"
#include "Runner/CompiledGameInfo.h"
#include "Runner/Vellmark.h"

CCode* CodeList = nullptr;
int32_t CodeListCount = 0;
const CompiledScriptEntry* Code_CompiledScripts = nullptr;
int32_t Code_CompiledScriptCount = 0;
CCode** CodeTable = nullptr;
int32_t CodeTableCount = 0;
int32_t CodeTableCapacity = 0;

CCode::CCode(int32_t index, uint8_t flag)
    : kind(flag == 1 ? CODE_KIND_CODE_FLAGGED : CODE_KIND_CODE), name(""), index(index) {
    ValueSetReal(&constant, 0.0);
    if (Code_CompiledScripts && index >= 0 && index < Code_CompiledScriptCount) {
        compiled = &Code_CompiledScripts[index];
        codeName = compiled->name;
    }
    if (index >= 0) {
        next = CodeList;
        CodeList = this;
        CodeListCount++;
    }
}

CCode::~CCode() {
    if (!watch) {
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

CCode* Code_GetByIndex(int32_t tableIndex) {
    if (tableIndex < 0 || tableIndex >= CodeTableCount) return nullptr;
    return CodeTable[tableIndex];
}

void Code_Shutdown() {}

bool CodeExecute(CInstance* self, CInstance* other, CCode* code, ScriptValue* result, int32_t argument) {
    if (!CommandLine.newExecution || !code) return true;
    RunErrorOccurred = false;
    if (code->kind == CODE_KIND_CODE || code->kind == CODE_KIND_CODE_FLAGGED) {
        if (code->code) {
            VM_ExecuteCode(code, self, other, result, nullptr, 0, nullptr);
        } else if (code->compiled && code->compiled->event) {
            code->compiled->event(self, other);
        } else if (code->compiled && code->compiled->code) {
            // Compiled code gets a result of its own: the caller's result is not touched.
            ScriptValue scratch;
            ValueSetReal(&scratch, 0.0);
            code->compiled->code(self, other, scratch, 0, nullptr);
            ValueFree(&scratch);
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
