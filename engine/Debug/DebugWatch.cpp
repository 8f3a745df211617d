// Watches and breakpoint conditions (bytecode that the debugger compiled, with the names it refers to,
// fixed up into the runner's ids and run by the interpreter), the breakpoint list and stepping.

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <vector>
#include "Code/CCode.h"
#include "Code/Code_Function.h"
#include "Code/Code_Main.h"
#include "Code/Code_Variable.h"
#include "Value/RuntimeError.h"
#include "Code/VMBuffer.h"
#include "Code/VM_Debug.h"
#include "Code/VM_Exec.h"
#include "Code/VM_Opcodes.h"
#include "Debug/DebugLink.h"
#include "Debug/DebugWire.h"
#include "Base/Profiler.h"
#include "Object/Instance.h"
#include "Platform/MemoryManager.h"
#include "Run/Run_Main.h"
#include "Base/Runner_Package.h"
#include "Base/ErrorReport.h"
#include "Support/Support_Various.h"

namespace {

constexpr uint32_t PATCH_WORD = 0xC0070000u;
constexpr uint32_t ID_MASK = 0x0FFFFFFFu;
constexpr int32_t TICK_CHECK_INSTRUCTIONS = 20000;
const char UnableToEvaluate[] = "Unable to evaluate";
// The instructions a watch or a breakpoint's condition may run: one that loops for ever would otherwise
// hold the game (and the debugger's link) for good. Spending them is an error of the evaluation.
constexpr uint64_t WATCH_INSTRUCTION_BUDGET = 1000000;

// Made once, for watches evaluated with no interpreter frame running.
CInstance* WatchSelf = nullptr;
uint32_t InstructionCounter = 0;

// The bytes of each breakpoint's condition, owned here while the breakpoint lives.
std::map<std::pair<const VMBuffer*, int32_t>, std::vector<uint8_t>> Conditions;

void PatchWord(std::vector<uint8_t>& code, uint32_t offset, uint32_t mask, uint32_t bits) {
    // Words outside the code, or not on a word boundary, are left alone.
    if (offset % 4 || uint64_t(offset) + 4 > code.size()) return;
    uint32_t word;
    memcpy(&word, &code[offset], 4);
    word = (word & ~mask) | (bits & mask);
    memcpy(&code[offset], &word, 4);
}

// A watch block read from a request and fixed up: its code and its string table.
struct WatchBlock {
    std::string name;
    std::vector<uint8_t> code;
    std::vector<std::string> strings;
};

WatchBlock ReadWatchBlock(DebugRequest& request) {
    WatchBlock block;
    block.name = request.String();
    block.code = request.Bytes(request.U32());
    // Each fix-up entry is at least a name's count and a use count.
    const uint32_t variables = request.Count(request.U32(), 8);
    for (uint32_t v = 0; v < variables; ++v) {
        const std::string name = request.String();
        const uint32_t uses = request.Count(request.U32(), 8);
        for (uint32_t u = 0; u < uses; ++u) {
            const int32_t scope = request.S32();
            const uint32_t offset = request.U32();
            const int32_t id = Variable_Resolve(name.c_str(), scope);
            PatchWord(block.code, offset + 4, ID_MASK, uint32_t(id));
        }
    }
    const uint32_t functions = request.Count(request.U32(), 8);
    for (uint32_t f = 0; f < functions; ++f) {
        const std::string name = request.String();
        int32_t id = -1;
        if (!BuiltinFunction_Find(name.c_str(), &id)) id = -1;
        const uint32_t uses = request.Count(request.U32(), 4);
        for (uint32_t u = 0; u < uses; ++u)
            PatchWord(block.code, request.U32() + 4, 0xFFFFFFFFu, uint32_t(id));
    }
    const uint32_t strings = request.Count(request.U32(), 4);
    for (uint32_t s = 0; s < strings; ++s)
        block.strings.push_back(request.String());
    const uint32_t patches = request.Count(request.U32(), 4);
    for (uint32_t p = 0; p < patches; ++p) {
        const uint32_t offset = request.U32();
        if (offset >= 4) PatchWord(block.code, offset - 4, 0xFFFFFFFFu, PATCH_WORD);
    }
    return block;
}

// The watch's strings are the interpreter's string table while it runs.
class WatchStrings {
  public:
    explicit WatchStrings(const std::vector<std::string>& strings) : saved(CodeTables) {
        blob.assign(1, 0);
        for (const std::string& text : strings) {
            offsets.push_back(uint32_t(blob.size()));
            blob.insert(blob.end(), text.begin(), text.end());
            blob.push_back(0);
        }
        CodeTables.packageStart = blob.data();
        CodeTables.packageEnd = blob.data() + blob.size();
        CodeTables.stringCount = uint32_t(offsets.size());
        CodeTables.stringOffsets = reinterpret_cast<const uint8_t*>(offsets.data());
    }
    ~WatchStrings() { CodeTables = saved; }
    WatchStrings(const WatchStrings&) = delete;
    WatchStrings& operator=(const WatchStrings&) = delete;

  private:
    PackageCodeTables saved;
    std::vector<uint8_t> blob;
    std::vector<uint32_t> offsets;
};

// Runs a fixed-up block against the current state; false (and the result "Unable to evaluate") when it
// raised an error. No error is shown and the game goes on.
bool EvaluateBlock(const WatchBlock& block, ScriptValue* result) {
    if (!WatchSelf) WatchSelf = new CInstance(0.0f, 0.0f, 0, -1, false);
    ValueRelease(result);
    result->kind = VALUE_UNSET;
    const bool wasSuppressed = ErrorSuppressed;
    const bool wasShowing = ShowErrorDialogs;
    ErrorSuppressed = true;
    ShowErrorDialogs = false;
    const bool failedBefore = RunErrorOccurred;
    RunErrorOccurred = false;
    const VMStepRequest savedStep = VM_StepRequest;
    VM_StepRequest.kind = -1;
    VM_StepRequest.breakRequested = false;
    const uint64_t savedLimit = VM_InstructionLimit;
    VM_InstructionLimit =
        savedLimit ? std::min(savedLimit, WATCH_INSTRUCTION_BUDGET) : WATCH_INSTRUCTION_BUDGET;

    VMExecContext* current = VM_CurrentContext;
    CInstance* self = current && current->self ? current->self : WatchSelf;
    CInstance* other = current && current->other ? current->other : WatchSelf;
    const size_t size = block.code.size() & ~size_t(3);
    uint8_t* bytes = static_cast<uint8_t*>(VEL_ALLOC(uint32_t(size + 4), false));
    if (size) memcpy(bytes, block.code.data(), size);
    CCode record(-1, 0);
    record.kind = CODE_KIND_CODE;
    record.watch = true;
    record.name = "watch";
    record.code = new VMBuffer(bytes, int32_t(size), true);
    bool ran;
    {
        WatchStrings strings(block.strings);
        ran = VM_ExecuteCode(&record, self, other, result, current ? current->locals : nullptr, 0, nullptr);
    }
    VM_CurrentContext = current;
    VM_InstructionLimit = savedLimit;
    const bool failed = !ran || RunErrorOccurred;
    VM_StepRequest = savedStep;
    RunErrorOccurred = failedBefore;
    ErrorSuppressed = wasSuppressed;
    ShowErrorDialogs = wasShowing;
    if (failed) {
        ValueRelease(result);
        ValueSetUndefined(result);
        ValueMakeString(result, UnableToEvaluate);
    }
    return !failed;
}

bool EvaluateConditionBytes(const uint8_t* bytes, uint32_t length, ScriptValue* result) {
    DebugRequest request(bytes, length);
    return Debug_EvaluateCondition(result, request);
}

// The running code and offset that a breakpoint address names: only an address inside the bytecode of
// a known code record counts.
bool FindCodeAt(uint64_t address, VMBuffer** code, int32_t* offset) {
    for (CCode* record = CodeList; record; record = record->next) {
        VMBuffer* buffer = record->code;
        if (!buffer || !buffer->code || buffer->size <= 0) continue;
        const uint64_t start = uint64_t(reinterpret_cast<uintptr_t>(buffer->code));
        if (address >= start && address < start + uint64_t(buffer->size)) {
            *code = buffer;
            *offset = int32_t(address - start);
            return true;
        }
    }
    return false;
}

// The call depth over the chain of running contexts.
int32_t CallDepth() {
    int32_t depth = 0;
    for (VMExecContext* context = VM_CurrentContext; context; context = context->previous)
        depth += 1 + context->depth;
    return depth;
}

// The line of an instruction: the line-table pair that covers it, or, without line information, the
// instruction itself, so that a step still stops at the next instruction.
int32_t LineAt(VMExecContext* context, int32_t offset) {
    const VMBuffer* lines = context->record ? context->record->lineTable : nullptr;
    if (lines && lines->code && lines->size > 0) {
        const DebugLineTable table{lines->size, reinterpret_cast<const DebugLinePair*>(lines->code)};
        if (const DebugLinePair* pair = DebugInfo_FindLine(&table, offset)) return pair->codeOffset;
    }
    return offset;
}

void StopHere() {
    VM_StepRequest.kind = -1;
    VM_StepRequest.breakRequested = false;
    Breakpoint_DisarmAll();
    if (VM_PausedLoop) VM_PausedLoop();
    Breakpoint_ArmAll();
}

void PausedLoopForBreak() {
    Profiler.SetPaused(true);
    Debug_PausedLoop();
}

} // namespace

bool Debug_EvaluateCondition(ScriptValue* result, DebugRequest& request) {
    const WatchBlock block = ReadWatchBlock(request);
    return EvaluateBlock(block, result);
}

void Debug_EvaluateWatches(IBuffer* reply, DebugRequest& request) {
    // A watch takes at least its id, name count, code size and four counts.
    const uint32_t count = request.Count(request.U32(), 28);
    Wire_U32(reply, count);
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t id = request.U32();
        const WatchBlock block = ReadWatchBlock(request);
        ScriptValue value;
        ValueSetUndefined(&value);
        EvaluateBlock(block, &value);
        Wire_U32(reply, id);
        Debug_WriteValue(&value, reply);
        ValueFree(&value);
    }
}

void Debug_SetBreakpoints(const uint8_t* packet, int32_t length) {
    DebugRequest request(packet, size_t(length));
    request.Skip(DEBUG_HEADER_BYTES);
    const size_t entryBytes = PackageIsVersion2 ? 16 : 12;
    const uint32_t count = request.Count(request.U32(), entryBytes);
    DebugState.breakpointsReceived = true;
    // The table changes only with the code free of break words; they go back in if they were in.
    const bool armed = Breakpoint_Armed();
    Breakpoint_DisarmAll();
    for (uint32_t i = 0; i < count; ++i) {
        const uint64_t address = request.U64();
        const uint32_t enabled = request.U32();
        std::vector<uint8_t> condition;
        if (PackageIsVersion2) condition = request.Bytes(request.U32());
        VMBuffer* code = nullptr;
        int32_t offset = 0;
        // An address outside every known code names no breakpoint.
        if (!FindCodeAt(address, &code, &offset)) continue;
        const auto key = std::make_pair(static_cast<const VMBuffer*>(code), offset);
        if (!enabled) {
            Breakpoint_Remove(code, offset);
            Conditions.erase(key);
            continue;
        }
        if (Breakpoint_Find(code, offset)) continue;
        std::vector<uint8_t>& kept = Conditions[key];
        kept = std::move(condition);
        if (!Breakpoint_Add(code, offset, kept.empty() ? nullptr : kept.data(), uint32_t(kept.size())))
            Conditions.erase(key);
    }
    if (armed) Breakpoint_ArmAll();
}

void Debug_ClearBreakpoints() {
    Breakpoint_DisarmAll();
    Breakpoint_ClearAll();
    Conditions.clear();
}

void Debug_Step(int32_t kind) {
    VMExecContext* context = VM_CurrentContext;
    if (context) {
        VM_StepRequest.startLine = LineAt(context, context->lastPc);
        VM_StepRequest.startCode = context->code;
        VM_StepRequest.startDepth = CallDepth();
    } else {
        VM_StepRequest.startCode = nullptr;
        VM_StepRequest.startDepth = 0;
        VM_StepRequest.startLine = -1;
    }
    Run_DebuggerPaused = false;
    VM_StepRequest.kind = kind;
}

void Debug_BeforeInstruction(VMExecContext* context) {
    if (Debug_InsideRequest()) return;
    if (++InstructionCounter > uint32_t(TICK_CHECK_INSTRUCTIONS)) {
        InstructionCounter = 0;
        if (Timing_Time() - DebugState.lastTickTime > DEBUG_TICK_INTERVAL) TickDebugger();
    }
    if (VM_StepRequest.breakRequested) return StopHere();
    const int32_t kind = VM_StepRequest.kind;
    if (kind < 0) return;
    const int32_t line = LineAt(context, context->pc);
    if (line == VM_StepRequest.startLine && context->code == VM_StepRequest.startCode) return;
    const int32_t depth = CallDepth();
    if (kind >= 1 && depth > VM_StepRequest.startDepth) return;
    if (kind == 2 && context->code == VM_StepRequest.startCode) return;
    StopHere();
}

// The interpreter's debugger hooks are the link's while the program runs.
void Debug_InstallInterpreterHooks() {
    VM_PausedLoop = PausedLoopForBreak;
    VM_BeforeInstruction = Debug_BeforeInstruction;
    VM_EvaluateCondition = EvaluateConditionBytes;
}
