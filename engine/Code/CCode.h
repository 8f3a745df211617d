#pragma once
// Code records: one piece of the game's code (script body, event, room or instance creation code),
// the room loader's code table, and running a record for a self and an other instance.

#include <cstdint>
#include "Value/ScriptValue.h"

class CInstance;
class VMBuffer;
struct CompiledScriptEntry;

// Record kinds.
constexpr int32_t CODE_KIND_CODE = 1;
constexpr int32_t CODE_KIND_CODE_FLAGGED = 2;
constexpr int32_t CODE_KIND_CONSTANT = 3;

class CCode {
  public:
    // A record for entry `index` of the compiled-script table; an index outside it runs nothing.
    CCode(int32_t index, uint8_t flag);
    virtual ~CCode();
    CCode(const CCode&) = delete;
    CCode& operator=(const CCode&) = delete;

    CCode* next = nullptr; // the global list of records, newest first
    int32_t kind;
    const char* name;     // the empty text with compiled code
    ScriptValue constant; // what a constant record yields
    VMBuffer* code = nullptr;
    VMBuffer* lineTable = nullptr;
    const char* codeName = nullptr;
    int32_t index;
    const CompiledScriptEntry* compiled = nullptr;
    bool watch = false; // made by the debugger's watch evaluation: never on the list
    int32_t localsCount = 0;
    int32_t argumentCount = 0;
    int32_t argumentFlags = 0;
};

extern CCode* CodeList;
extern int32_t CodeListCount;

// The compiled game's script table, handed over when the package descriptor is read.
extern const CompiledScriptEntry* Code_CompiledScripts;
extern int32_t Code_CompiledScriptCount;

// The code table of the room loader: creation codes of rooms and instances.
extern CCode** CodeTable;
extern int32_t CodeTableCount;
extern int32_t CodeTableCapacity;

// Whether a code index names code: -1 (none), compiled code, or an entry of the package's bytecode.
bool Code_IndexHasCode(int32_t index);
// Index of a new table entry: a record for the code index, or null for index -1.
int32_t Code_Add(int32_t index, uint8_t flag);
CCode* Code_GetByIndex(int32_t tableIndex);
// Frees the table's records and forgets the table (the end of a pass).
void Code_Shutdown();
// Copies the package's bytecode into its records again once the loader has bound it: records made
// before the code chunks were read hold the bytes as they were.
void Code_RetakePackageBytecode();

// Runs the record for self and other; always answers true. Nothing runs under "-oldexec".
bool CodeExecute(CInstance* self, CInstance* other, CCode* code, ScriptValue* result, int32_t argument);
bool CodeExecuteReportErrors(CInstance* self, CInstance* other, CCode* code, ScriptValue* result,
                             int32_t argument);
bool CodeExecuteOrErrorText(CInstance* self, CInstance* other, CCode* code, ScriptValue* result,
                            int32_t argument);
