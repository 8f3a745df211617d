#pragma once
// The interpreter's stack operations, shared by the instruction handlers. Every pop checks that the
// item lies above the running call's floor and carries the type the instruction names.

#include <vector>
#include "Code/VMBuffer.h"
#include "Code/VM_Exec.h"
#include "Value/Value_Compare.h"

// The running code's locals object, made at the first use of a local (most called code uses none).
QQObjectBase* VM_Locals(VMExecContext* context);

// Reports bad bytecode at the running instruction and stops the context.
void VM_BytecodeError(VMExecContext* context, const char* what);

// Grows the stack's allowance for an item of that many bytes; false after the overflow error.
bool VM_GrowFor(VMExecContext* context, int32_t bytes);
// Releases what the item holds (a value's string, array or object, a string item's record).
void VM_ReleaseItem(VMItem* item);

// False (after the error, the item released) when the stack cannot grow to take the item.
inline bool VM_Push(VMExecContext* context, const VMItem& item) {
    int32_t size = VM_StackItemSize(item.type);
    if (context->stackBytes + size > context->stackSize) [[unlikely]] {
        if (!VM_GrowFor(context, size)) {
            VMItem dropped = item;
            VM_ReleaseItem(&dropped);
            return false;
        }
    }
    context->stack.push_back(item);
    context->stackBytes += size;
    return true;
}
bool VM_PushValue(VMExecContext* context, const ScriptValue& value); // takes over the value
bool VM_PushReal(VMExecContext* context, double real);

// The item `depth` places below the top (0 the top) when it lies above the floor, else null.
inline VMItem* VM_Peek(VMExecContext* context, int32_t depth) {
    int32_t index = int32_t(context->stack.size()) - 1 - depth;
    return index >= context->stackFloor ? &context->stack[size_t(index)] : nullptr;
}
// Reports the pop of a missing item or one of another type.
bool VM_PopRefused(VMExecContext* context, const VMItem* top);
// Takes the top item when it has the type; else the bytecode error and false.
inline bool VM_PopTyped(VMExecContext* context, uint8_t type, VMItem* item) {
    VMItem* top = VM_Peek(context, 0);
    if (!top || top->type != type) [[unlikely]]
        return VM_PopRefused(context, top);
    VM_CopyItem(item, *top);
    context->stack.pop_back();
    context->stackBytes -= VM_StackItemSize(type);
    return true;
}
// Takes the top item of any type; the `with` state item is refused.
bool VM_PopAny(VMExecContext* context, VMItem* item);

// The item as a value (a string item's record moves into it).
ScriptValue VM_ItemToValue(const VMItem& item);
// A bool value, as a bool item becomes one.
ScriptValue VM_BoolValue(bool truth);

// A string item's record: a new record holding a copy of the text (null gives the empty text).
StringRecord* VM_NewStringRecord(const char* text);
// A new record that takes over a memory-manager text block (may be null).
StringRecord* VM_AdoptStringRecord(char* block);
inline const char* VM_RecordText(const StringRecord* record) {
    return record && record->text ? record->text : "";
}

// Bytes of the operand that follows the word (the interpreter's table: a type-7 operand takes 4).
int32_t VM_OperandBytes(uint32_t word);

// ---- the typed rules' number operands, shared by the operator handlers and the fast loop ------------

// A value the typed rules read as a number: a real or a bool as a real, an int32 as itself.
[[gnu::always_inline]] inline bool VM_ValueNumber(const ScriptValue& value, double& real, int32_t& i32,
                                                  bool& isReal) {
    switch (ValueKind(&value)) {
    case VALUE_REAL:
    case VALUE_BOOL:
        real = value.real;
        isReal = true;
        return true;
    case VALUE_INT32:
        i32 = value.i32;
        isReal = false;
        return true;
    default:
        return false;
    }
}
// add, sub, mul and div (by the opcode's low five bits) on reals.
[[gnu::always_inline]] inline double VM_RealArithmetic(uint8_t handler, double left, double right) {
    switch (handler) {
    case 0x0C:
        return left + right;
    case 0x0D:
        return left - right;
    case 0x08:
        return left * right;
    default:
        return left / right;
    }
}
// add, sub and mul on i32, wrapping.
[[gnu::always_inline]] inline int32_t VM_Int32Arithmetic(uint8_t handler, int32_t left, int32_t right) {
    uint32_t l = uint32_t(left), r = uint32_t(right);
    return handler == 0x0C ? int32_t(l + r) : handler == 0x0D ? int32_t(l - r) : int32_t(l * r);
}
// Comparison kinds 1 to 6 (lt le eq ne ge gt) on a difference, within the comparison epsilon.
[[gnu::always_inline]] inline int32_t VM_CompareDifference(uint8_t kind, double difference) {
    double e = ComparisonEpsilon;
    switch (kind) {
    case 1:
        return difference < -e;
    case 2:
        return difference <= e;
    case 3:
        return difference >= -e && difference <= e;
    case 4:
        return difference < -e || difference > e;
    case 5:
        return difference >= -e;
    default:
        return difference > e;
    }
}

// ---- calls, shared by the call instructions ----------------------------------------------------------

// Whether the argc items on top are values above the floor; else the bytecode error.
bool VM_PeekArguments(VMExecContext* context, int32_t argc);
// After a native call whose argc arguments are on top: the arguments give way to its result, unless a
// throw took the stack over (the result is then released).
void VM_FinishNativeCall(VMExecContext* context, int32_t argc, size_t stackBefore, ScriptValue* result);
// Enters the record's prepared bytecode with the argc values on top as its arguments (a new frame).
void VM_EnterBytecode(VMExecContext* context, CCode* record, int32_t argc);
// A call of code without bytecode: the arguments are dropped and 0 stands for the result.
void VM_DropArgumentsPushZero(VMExecContext* context, int32_t argc);
// Local 0 of the running code becomes the object (a script function's arguments object).
void VM_BindLocalZero(VMExecContext* context, QQObjectBase* bound);

// ---- the script-object forms (VM_ScriptObjects) -------------------------------------------------------

constexpr int32_t VM_SCOPE_PROPERTY = -9; // a property of an object value taken from the stack
constexpr int32_t VM_SCOPE_KEYED = -10;   // an element or property by a key value, both from the stack
constexpr int32_t VM_SCOPE_CHAIN = -11;   // the scope chain from the global scope outwards
constexpr int32_t VM_SCOPE_CLOSURE = -12; // the running locals and the locals they were made in
inline bool VM_IsObjectScope(int32_t scope) {
    return scope <= VM_SCOPE_PROPERTY && scope >= VM_SCOPE_CLOSURE;
}

// The variable of a push or pop: its instance kind, id and array index, and for -9 and -10 the values
// taken from the stack, which the reference owns until VM_ReleaseObjectOperands.
struct VMVariableRef {
    int32_t scope;
    int32_t id;
    int32_t arrayIndex;
    ScriptValue object;
    ScriptValue key;
};
// Takes the object (and for -10 then the key) from the stack; false after the bytecode error.
bool VM_TakeObjectOperands(VMExecContext* context, VMVariableRef* ref);
void VM_ReleaseObjectOperands(VMVariableRef* ref);
// Reads and writes of scopes -9 to -12. A read that finds nothing leaves the result unset; a refusal may
// throw a script exception instead (the caller then does nothing more).
bool VM_ReadObjectScope(VMExecContext* context, const VMVariableRef& ref, ScriptValue* result);
bool VM_WriteObjectScope(VMExecContext* context, const VMVariableRef& ref, ScriptValue* value);
// The delete form of pop on scopes -9 to -12: result := what the delete yields; false after a throw.
bool VM_DeleteObjectScope(VMExecContext* context, const VMVariableRef& ref, ScriptValue* result);
// The cell of argument `number` kept `depth` links up the enclosing locals (in their arguments object);
// null when there is none. `chainShort`: the chain ends before that depth.
ScriptValue* VM_OuterArgumentCell(VMExecContext* context, int32_t depth, int32_t number, bool* chainShort);
// callv: calls the value on top with the value below it as `this` and the argc values below that.
void VM_CallValue(VMExecContext* context, int32_t argc);

// Runs one instruction of the code by its word (the checked path every instruction can take).
void VM_Execute(VMExecContext* context, uint32_t word, const uint8_t* operand);
// The call path the fast loop takes without the checked dispatch. A call.i of this function id runs a
// script directly (it is not script_execute): the script's index, else -1.
int32_t VM_DirectScriptIndex(int32_t id);
// What a call frame costs of the stack (the fifteen words of the frame record), and the room a call
// makes sure of before it enters code.
constexpr int32_t VM_FRAME_BYTES = 60;
constexpr int32_t VM_CALL_HEADROOM = 1024;
// Returns from called code with the item of this type on top, as ret does.
void VM_ReturnCall(VMExecContext* context, uint8_t type);
// Fetches the instruction at pc and moves pc past it; prepared code guarantees it lies inside.
uint32_t VM_Fetch(VMExecContext* context, const uint8_t** operand);
// Whether break words are in some code now; the fast loop then leaves the code to the checked loop.
extern bool BreakpointsArmed;

// ---- the decoded form --------------------------------------------------------------------------------
// Built once by VMBuffer_Prepare after the code passed its check: one entry per instruction (and one for
// the end of the code), with operands decoded and jumps resolved to entry numbers. An entry may stand for
// a short run of instructions that no jump enters after its first; when its operands are not what its
// fast form computes, it runs its first instruction on the checked path and the loop goes on from there.

enum VMDecodedOp : uint8_t {
    DOP_CHECKED,       // the checked path
    DOP_END,           // the end of the code
    DOP_PUSH_INT,      // push.i and the other pushes of an i32
    DOP_PUSH_DOUBLE,   // push.d
    DOP_PUSH_LOCAL,    // push.l.v
    DOP_PUSH_ARGUMENT, // push.v of an argument of the running call
    DOP_POP_LOCAL,     // pop.v.v into a local
    DOP_ADD,           // the operators, each its own entry kind so that the dispatch chooses the rule
    DOP_SUB,
    DOP_MUL,
    DOP_DIV,
    DOP_MOD,
    DOP_LT, // set by its comparison kind
    DOP_LE,
    DOP_EQ,
    DOP_NE,
    DOP_GE,
    DOP_GT,
    DOP_JUMP,   // b
    DOP_BRANCH, // bt, bf
    DOP_CALL,   // call.i of a script by its index
    DOP_RETURN, // ret.v
    // add, sub, mul and mod of a local and a constant (the operator's pushes taken in): the local holding
    // a real is computed here, anything else by the operator's own entry kind (`generic`)
    DOP_ADD_LOCAL_CONSTANT,
    DOP_SUB_LOCAL_CONSTANT,
    DOP_MUL_LOCAL_CONSTANT,
    DOP_MOD_LOCAL_CONSTANT,
    // a comparison choosing a branch, of a local and a constant, of two locals or arguments, or of the
    // stack's top and a constant: two reals are compared here, anything else by the comparison's own entry
    // kind. Each is six entry kinds, one per comparison kind (lt le eq ne ge gt), so that the dispatch
    // chooses the comparison.
    DOP_BRANCH_LOCAL_CONSTANT,
    DOP_BRANCH_NAMED = DOP_BRANCH_LOCAL_CONSTANT + 6,
    DOP_BRANCH_STACK_CONSTANT = DOP_BRANCH_NAMED + 6,
    // a local and a constant computed (`generic`: which of the four above) and compared with a constant
    // choosing a branch (six kinds too)
    DOP_BRANCH_COMPUTED = DOP_BRANCH_STACK_CONSTANT + 6,
    // add, sub and mul of two locals or arguments: reals computed here, anything else by the operator's
    // own entry kind
    DOP_NAMED_OPERATOR = DOP_BRANCH_COMPUTED + 6,
    // add, sub and mul of a local or an argument and a local-and-constant result (`generic`: its kind)
    DOP_NAMED_COMPUTED,
    // a call of a script by its index with its one or two arguments pushed from locals or arguments
    // (`left` the first pushed, `right` the second), a kind for each count
    DOP_CALL_NAMED,
    DOP_CALL_NAMED_TWO,
    // add, sub and mul of two locals or arguments (as DOP_NAMED_OPERATOR) whose result the ret.v after it
    // returns
    DOP_NAMED_RETURN,
    DOP_COUNT,
};

// Where an operator's operand comes from: the stack, or a push that the entry took in.
enum VMOperandSource : uint8_t { SRC_STACK, SRC_INT, SRC_DOUBLE, SRC_LOCAL, SRC_ARGUMENT };
// Where its result goes: onto the stack, into a local (a pop that the entry took in), or for a
// comparison, into the choice of a bt or bf that the entry took in.
enum VMResultPlace : uint8_t { DEST_PUSH, DEST_LOCAL, DEST_BRANCH };

struct VMOperandRef {
    uint8_t source;
    int32_t index; // the i32, the local slot, the argument number
    double real;
};

struct VMDecoded {
    uint8_t op;
    uint8_t span;        // instructions of the code it stands for
    uint8_t type1;       // of an operator: the top operand
    uint8_t type2;       // the operand beneath
    uint8_t code;        // the operator's opcode & 0x1F, or the comparison kind
    uint8_t jumpWhen;    // bt: 1, bf: 0
    uint8_t clearFlag;   // pop: clears the value's flag bit 1
    uint8_t destination; // of an operator's result
    uint8_t generic;     // of a specialised operator: the entry kind that computes every case
    uint8_t branches;    // bt, bf and b instructions it stands for
    uint8_t inPlace;     // an operator's result goes into the local of its left operand
    int32_t offset;      // byte offset of its first instruction
    int32_t target;      // entry a jump goes to
    int32_t index;       // local slot or argument number (of a push, a pop, an operator's result)
    int32_t immediate;   // push.i's number; a call's argument count; a remainder's whole divisor
    double real;         // push.d's number; a specialised operator's constant
    VMOperandRef left, right;
    // The fast loop's handler of its kind; the entry after the instructions it stands for, and of a branch
    // the entry it goes on at by whether its condition holds (0 or 1).
    const void* handler;
    const VMDecoded* next;
    const VMDecoded* branchTo[2];
};

// The decoded entries of prepared code (instructionCount + 1 of them).
inline const VMDecoded* VM_Decoded(const VMBuffer* buffer) {
    return static_cast<const VMDecoded*>(buffer->convertedCode);
}
// Builds the decoded form; jumpTargets marks, per instruction, whether a jump can land on it.
void VM_Decode(VMBuffer* buffer, const std::vector<bool>& jumpTargets);

// The operator handlers of VM_Operators: `conv`, the arithmetic, bitwise and shift operators, `neg`,
// `not` and `set`.
void VM_DoOperator(VMExecContext* context, uint32_t word);
