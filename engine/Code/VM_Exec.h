#pragma once
// The bytecode interpreter: runs code records that hold bytecode (CodeExecute, the remote debugger's
// expressions). Bytecode is outside input: the code is checked once before its first run (every
// instruction inside the code, every jump onto an instruction), and every stack access, variable id,
// function id and index is checked as it runs; bad bytecode is a run-time error, never a wild access.

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <vector>
#include "Code/Code_Call.h"
#include "Value/ScriptValue.h"

class CCode;
class CInstance;
class QQObjectBase;
class VMBuffer;

// Whether the interpreter ignores references to missing instances instead of failing (debug_event).
inline bool IgnoreBadRefsFlag = false;

// A stack item: the payload in a value's storage, tagged with its type code so that every pop can check
// that the program takes what it pushed. A `v` item is a whole value; `s` holds a StringRecord* (one
// reference); `d`, `l`, `i`, `b` the number; `f` the float's bits in i32.
struct VMItem {
    ScriptValue value;
    uint8_t type;
};
// Copies field by field: items are written that way, and a whole-item load of an item just written in
// parts waits for the stores to drain.
inline void VM_CopyItem(VMItem* to, const VMItem& from) {
    to->value.i64 = from.value.i64;
    to->value.flags = from.value.flags;
    to->value.kind = from.value.kind;
    to->type = from.type;
}
// The tag of the item that keeps a `with` statement's state (an index into the context's list).
constexpr uint8_t VM_ITEM_WITH = 0x10;

// Bytes an item of the type takes on the interpreter's stack (a string item is pointer-sized).
inline int32_t VM_StackItemSize(uint8_t type) {
    static constexpr int8_t sizes[17] = {8, 4, 4, 8, 4, 16, 8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 16};
    return type <= 16 ? sizes[type] : 0;
}

// The interpreter's stack: a raw block of items. Its capacity always covers the context's byte allowance
// (every item takes at least 4 bytes of it), so a push checks the allowance only.
struct VMStack {
    VMItem* items = nullptr;
    int32_t count = 0;
    int32_t capacity = 0;

    VMStack() = default;
    ~VMStack();
    VMStack(const VMStack&) = delete;
    VMStack& operator=(const VMStack&) = delete;

    size_t size() const { return size_t(count); }
    bool empty() const { return count == 0; }
    VMItem& operator[](size_t index) { return items[index]; }
    const VMItem& operator[](size_t index) const { return items[index]; }
    VMItem& back() { return items[count - 1]; }
    VMItem* begin() { return items; }
    VMItem* end() { return items + count; }
    void push_back(const VMItem& item) { VM_CopyItem(&items[count++], item); }
    void pop_back() { --count; }
    // Room for an allowance of that many bytes.
    void Cover(int32_t allowanceBytes);
};

struct VMWithState {
    WithIterator iterator;
    bool iterating; // the iterator's list is live
};

// A call made inside a context: the caller's state, restored by `ret`, `exit` or the end of the code.
struct VMFrame {
    // Left unset: a call writes every field in its place (VM_PushCallFrame).
    VMFrame() {}
    int32_t pc;
    int32_t argBase;  // the caller's argument 0 (item index)
    int32_t argCount; // the caller's argument count
    CInstance* self;
    CInstance* other;
    CCode* record;
    VMBuffer* code;
    QQObjectBase* locals;
    int32_t localsGiven;
    int32_t itemBase;   // where the call's arguments begin; the returned item takes their place
    int32_t stackFloor; // the caller's floor
    // The callee's profiler marker as Profile_OpenMarker answered it; -1 for none.
    int32_t profileDepth;
    // The caller's decoded entry at pc, when the fast loop made the call; null else.
    const struct VMDecoded* resume;
};

// The call frames of a context, innermost last. Its block grows by doubling and is never given back while
// the context runs, so a call writes its frame in place without a call out; the innermost frame is found
// from one pointer.
class VMFrameStack {
  public:
    bool empty() const { return next == block.data(); }
    size_t size() const { return size_t(next - block.data()); }
    [[gnu::always_inline]] VMFrame& back() { return next[-1]; }
    [[gnu::always_inline]] const VMFrame& back() const { return next[-1]; }
    // A new innermost frame, its fields unset.
    [[gnu::always_inline]] VMFrame& Push() {
        if (next == limit) [[unlikely]]
            Grow();
        return *next++;
    }
    void pop_back() { --next; }
    VMFrame* begin() { return block.data(); }
    VMFrame* end() { return next; }
    const VMFrame* begin() const { return block.data(); }
    const VMFrame* end() const { return next; }
    std::reverse_iterator<VMFrame*> rbegin() { return std::reverse_iterator<VMFrame*>(end()); }
    std::reverse_iterator<VMFrame*> rend() { return std::reverse_iterator<VMFrame*>(begin()); }

  private:
    void Grow();
    std::vector<VMFrame> block;
    VMFrame* next = nullptr;  // past the innermost frame
    VMFrame* limit = nullptr; // the block's end
};

// One running VM_ExecuteCode. The loop stops at its next fetch once pc reaches the code's end with no call
// depth left; an interpreter error sets both.
struct VMExecContext {
    VMExecContext* next = nullptr;
    VMExecContext* previous = nullptr;
    int32_t localsGiven = 1;
    QQObjectBase* locals = nullptr;
    CInstance* self = nullptr;
    CInstance* other = nullptr;
    int32_t argBase = -1; // item index of argument 0 of the running call
    int32_t argCount = 0;
    CCode* record = nullptr;
    VMBuffer* code = nullptr;  // the record's
    int32_t stackSize = 32768; // bytes the stack may hold before it grows
    int32_t stackBytes = 0;    // bytes it holds
    int32_t stackFloor = 0;    // items below this index belong to callers
    VMStack stack;
    VMFrameStack frames;
    std::vector<VMWithState> withs;
    int32_t pc = 0;    // byte offset of the next instruction
    int32_t depth = 0; // nested calls made inside this context
    int32_t lastPc = 0;
    uint64_t instructions = 0;
};

// The innermost running context, or null.
extern VMExecContext* VM_CurrentContext;
// Set when a variable read named no eligible instance; chooses the message of a failed read.
extern bool VM_TargetNotFound;
// Whether the remote debugger is connected (runs the debugger loop) and, while it is, the paused loop
// that a breakpoint enters.
extern bool VM_DebuggerConnected;
extern void (*VM_PausedLoop)();
// The remote debugger's step request (kind 0 into, 1 over, 2 out, -1 none) with where it started, and
// its request to stop at the next instruction.
struct VMStepRequest {
    int32_t kind = -1;
    int32_t startLine = -1;
    const VMBuffer* startCode = nullptr;
    int32_t startDepth = 0;
    bool breakRequested = false;
};
extern VMStepRequest VM_StepRequest;
// Set by the debugger: checked before each instruction of the debugger loop, and evaluates a
// breakpoint's condition (false when the evaluation raised an error).
extern void (*VM_BeforeInstruction)(VMExecContext* context);
extern bool (*VM_EvaluateCondition)(const uint8_t* bytes, uint32_t length, ScriptValue* result);
// Whether "-trace" prints the names of interpreted code.
extern bool VM_Trace;
// A bound on the instructions one context runs (0: none); reaching it is a run-time error. Tests bound
// programs that could loop with it.
extern uint64_t VM_InstructionLimit;
// Executed branch instructions; window messages are pumped every 4,096.
extern uint32_t VM_BranchCounter;

// Runs the record's bytecode for self and other with argc arguments (consecutive values, borrowed) and
// copies the value the code leaves on top of its stack into the result (untouched when it leaves none, or
// when an exception propagates out of it). A bound object (a script function's arguments object) is local 0
// of the run. A record without bytecode runs nothing. False when the code failed its check or raised an
// error.
bool VM_ExecuteCode(CCode* record, CInstance* self, CInstance* other, ScriptValue* result,
                    QQObjectBase* locals, int32_t argc, const ScriptValue* args,
                    QQObjectBase* bound = nullptr);

// The two loops over a prepared context: the debugger loop checks the debugger between instructions.
void VM_RunLoop(VMExecContext* context);
void VM_RunLoopFast(VMExecContext* context);

// Unwinds the innermost call frame without a returned item.
void VM_PopFrame(VMExecContext* context);
// After an instruction during which a script exception began to propagate: the context that holds the
// handler goes back to the try block's stack, pushes the exception and goes on at the handler (already its
// pc); false for any other context, which leaves its loop.
bool VM_TakeException(VMExecContext* context);

// The prepared form of a code buffer: checks the code once and builds its index table. False (and the
// buffer marked bad) when an instruction runs past the code or a jump lands off an instruction.
bool VMBuffer_Prepare(VMBuffer* buffer);
// The instruction number that starts at a byte offset, -1 when none does.
int32_t VMBuffer_InstructionAt(const VMBuffer* buffer, int32_t offset);

// The package string of that index; null when there is none.
const char* VM_PackageString(uint32_t index);

// --- breakpoints --------------------------------------------------------------------------------------

constexpr int32_t BREAKPOINT_RECORDS = 256;
constexpr int32_t BREAKPOINT_USABLE = 255;
constexpr uint32_t BREAK_WORD = 0xFFFF0000u;

struct Breakpoint {
    uint32_t savedInstruction;
    VMBuffer* code; // null for a free record
    int32_t offset; // of the replaced word
    const uint8_t* conditionCode;
    uint32_t conditionLength;
};
extern Breakpoint Breakpoints[BREAKPOINT_RECORDS];

void Breakpoint_Init();
void Breakpoint_ClearAll();
// Only at the start of an instruction of a prepared buffer; false when refused or the table is full.
bool Breakpoint_Add(VMBuffer* code, int32_t offset, const uint8_t* conditionCode, uint32_t conditionLength);
void Breakpoint_Remove(VMBuffer* code, int32_t offset);
Breakpoint* Breakpoint_Find(const VMBuffer* code, int32_t offset);
void Breakpoint_ArmAll();
void Breakpoint_DisarmAll();
// Whether the break words are in the code now.
bool Breakpoint_Armed();
