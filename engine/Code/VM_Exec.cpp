/*
 * Runs a code record's bytecode on a stack of typed items. VM_ExecuteCode prepares the buffer,
 * puts the arguments on a new context's stack, links that context as the current one and starts a
 * loop, in which VM_Fetch reads a word and VM_Execute passes it to a handler. A call to bytecode
 * pushes a frame and stays in the same loop; a native function is called directly and finishes in
 * VM_FinishNativeCall. Variable accesses report trouble through shared globals that are cleared
 * before the access and read right after it. Breakpoints work by overwriting instruction words, so
 * they are disarmed before a covered instruction runs.
 */
#include "Code/VM_Exec.h"
#include <algorithm>
#include <cstring>
#include "Code/CCode.h"
#include "Code/Code_Function.h"
#include "Code/Code_Main.h"
#include "Code/Code_Variable.h"
#include "Value/RuntimeError.h"
#include "Code/VMBuffer.h"
#include "Code/VM_Opcodes.h"
#include "Code/VM_Frames.h"
#include "Code/VM_Stack.h"
#include "Code/VM_Word.h"
#include "Value/ScriptTraceFrame.h"
#include "Code/RuntimeRoutines.h"
#include "Value/ValueConversion.h"
#include "Base/Profiler.h"
#include "Extension/Extension_Main.h"
#include "Javascript/JS_Exception.h"
#include "Object/Instance.h"
#include "Object/Object_Lists.h"
#include "Object/Object_Main.h"
#include "Object/QQObjectBase.h"
#include "Platform/MemoryManager.h"
#include "Base/Console.h"
#include "Base/Runner_Package.h"
#include "Base/ErrorReport.h"
#include "Base/Process.h"
#include "Script/Script_Main.h"
#include "Variable/Variable_Access.h"
#include "Variable/Variable_BuiltIn.h"

// The innermost running context; outer ones hang on its `previous`. Native calls and debugger
// hooks may start runs of their own, so the code that comes back from them sets this again.
VMExecContext* VM_CurrentContext = nullptr;
// Set by ReadVariable when no instance answers to the scope. PushVariable clears it before the
// read and uses it afterwards only to choose the error text.
bool VM_TargetNotFound = false;
bool VM_DebuggerConnected = false;
void (*VM_PausedLoop)() = nullptr;
VMStepRequest VM_StepRequest;
// Called by VM_RunLoop before the fetch, and only while a debugger is connected, so it sees `pc`
// still on the instruction about to run.
void (*VM_BeforeInstruction)(VMExecContext* context) = nullptr;
bool (*VM_EvaluateCondition)(const uint8_t* bytes, uint32_t length, ScriptValue* result) = nullptr;
// Besides printing names, this makes VM_ExecuteCode choose VM_RunLoop over VM_RunLoopFast.
bool VM_Trace = false;
// Zero means no limit. VM_RunLoop compares it with the context's own count, so a nested run starts
// counting afresh.
uint64_t VM_InstructionLimit = 0;
uint32_t VM_BranchCounter = 0;
Breakpoint Breakpoints[BREAKPOINT_RECORDS];
// True from the first record armed until Breakpoint_DisarmAll; arming with no breakpoint set
// leaves it as it was.
bool BreakpointsArmed = false;

// The interpreter's operand sizes: its own table also gives a type-7 operand 4 bytes.
int32_t VM_OperandBytes(uint32_t word) {
    // Indexed by the word's first type: types 0 and 3 carry 8 bytes, the other types up to 7 carry
    // 4, and types from 8 up carry none. Without the operand flag the instruction is a single word
    // whatever its type.
    static constexpr int8_t sizes[16] = {8, 4, 4, 8, 4, 4, 4, 4, 0, 0, 0, 0, 0, 0, 0, 0};
    return (word & VM_OPERAND_FLAG) ? sizes[VM_Type1(word)] : 0;
}

namespace {

// The allowance is counted in bytes of item sizes, not in items: a context starts with 32768 and
// Grow adds 16384 at a time.
constexpr int32_t STACK_BLOCK = 32768;
constexpr int32_t STACK_GROWTH = 16384;
constexpr int32_t STACK_HEADROOM = VM_CALL_HEADROOM;
// Past this the program is taken to recurse without end.
constexpr int32_t STACK_LIMIT = 16 * 1024 * 1024;
constexpr int32_t FRAME_BYTES = VM_FRAME_BYTES;
// An id inside the script range that names no script: CallScript takes the real script index from
// argument 0.
constexpr int32_t FUNCTION_ID_SCRIPT_EXECUTE = 499999;
constexpr int32_t SCOPE_ALL = -3;
constexpr int32_t SCOPE_NOONE = -4;
constexpr int32_t SCOPE_LOCAL_OR_SELF = -8;
constexpr int32_t SCOPE_NONE = -14;
// Enumerable and writable: what a script sees of the bound object in local 0.
constexpr uint32_t ARGUMENTS_LOCAL_FLAGS = 5;

// Branch, pushenv and popenv: a signed word count from the instruction itself.
int32_t JumpTarget(int32_t instructionOffset, uint32_t word) {
    // Shifting left and back by 9 sign-extends the low 23 bits. Bit 23 stays out of the count
    // because pushenv uses it as a flag. At offset 20 a count of 3 gives 32; low bits 0x7FFFFF
    // mean -1 and give 16.
    int32_t words = int32_t(word << 9) >> 9;
    return int32_t(int64_t(instructionOffset) + int64_t(words) * 4);
}
// By the low five bits, as the dispatch reads opcodes.
bool IsJump(uint8_t opcode) {
    uint8_t handler = opcode & 0x1F;
    return handler == (OP_B & 0x1F) || handler == (OP_BT & 0x1F) || handler == (OP_BF & 0x1F) ||
           handler == (OP_PUSHENV & 0x1F) || handler == (OP_POPENV & 0x1F);
}

// ---- stack -------------------------------------------------------------------------------------------

bool Grow(VMExecContext* context, int32_t needed) {
    // Grows in fixed steps until `needed` bytes are free. The limit is tested before each step, so
    // the allowance, which starts at 32768, can reach 16 MB exactly but not pass it.
    while (context->stackSize - context->stackBytes < needed) {
        if (context->stackSize >= STACK_LIMIT) {
            VMError(context, "Stack overflow - check for infinite recursion");
            return false;
        }
        context->stackSize += STACK_GROWTH;
    }
    // The item block must keep up with the byte allowance. This may move the block, so pointers to
    // stack items do not survive a call that grows the stack.
    context->stack.Cover(context->stackSize);
    return true;
}

// One block of the first allowance's size is kept for the next context; grown blocks are freed.
constexpr int32_t BLOCK_ITEMS = STACK_BLOCK / 4;
VMItem* SpareStackBlock = nullptr;

// Releases items until `downTo` of them are left; the argument is an item count, not bytes.
// `stackBytes` is lowered together with the count, because the free space is worked out from it.
void PopFrameItems(VMExecContext* context, int32_t downTo) {
    while (int32_t(context->stack.size()) > downTo) {
        // A run of values that hold nothing to release (most arguments) goes at once.
        int32_t count = context->stack.count;
        while (count > downTo && context->stack.items[count - 1].type == VMT_VARIABLE &&
               !ValueIsReleasable(&context->stack.items[count - 1].value))
            --count;
        context->stackBytes -= (context->stack.count - count) * VM_StackItemSize(VMT_VARIABLE);
        context->stack.count = count;
        if (count <= downTo) break;
        VMItem item = context->stack.back();
        context->stackBytes -= VM_StackItemSize(item.type);
        context->stack.pop_back();
        if (item.type == VM_ITEM_WITH && !context->withs.empty()) {
            VMWithState& with = context->withs.back();
            CInstance* self = nullptr;
            CInstance* other = nullptr;
            // The saved self and other go into throwaway variables, so the context keeps its
            // present pair. EndWith is the form that hands them back to the context.
            WithIteratorEnd(&with.iterator, &self, &other);
            context->withs.pop_back();
        } else {
            VM_ReleaseItem(&item);
        }
    }
}

void EndWith(VMExecContext* context);

// Local 0 of script-object code holds the object its caller binds to the run (a function's arguments).
void BindLocalZero(VMExecContext* context, QQObjectBase* bound) {
    ScriptValue value;
    value.obj = bound;
    value.flags = 0;
    value.kind = VALUE_OBJECT;
    QQObjectBase* locals = VM_Locals(context);
    ScriptValue* cell = locals->SlotCell(0);
    ValueRelease(cell);
    // The locals object is the current owner while the value is copied into its cell. Push and pop
    // must stay paired around the copy.
    OwnerStack_Push(locals);
    ValueCopy(cell, &value);
    OwnerStack_Pop();
    // The attributes go on the stored cell; the temporary value above was built with flags 0.
    ValueSetAttributes(cell, ARGUMENTS_LOCAL_FLAGS);
}

// ---- variables ---------------------------------------------------------------------------------------

const char* PackageString(uint32_t index) {
    const PackageCodeTables& tables = CodeTables;
    // Gives null when the tables are missing, the index is too high, the offset lies past the
    // package or the text has no terminator before its end. Push turns that null into a bytecode
    // error.
    if (index >= tables.stringCount || !tables.stringOffsets || !tables.packageStart) return nullptr;
    uint32_t offset;
    memcpy(&offset, tables.stringOffsets + 4 * size_t(index), 4);
    const uint8_t* text = tables.packageStart + offset;
    if (offset >= uint32_t(tables.packageEnd - tables.packageStart)) return nullptr;
    if (!memchr(text, 0, size_t(tables.packageEnd - text))) return nullptr;
    return reinterpret_cast<const char*>(text);
}

using VariableRef = VMVariableRef;

// Decodes the variable reference of `push` and `pop` type 5, taking the index and the instance kind
// from the stack as the operand word asks.
bool DecodeVariable(VMExecContext* context, uint32_t word, const uint8_t* operand, VariableRef* ref) {
    // Without flags in the operand the low half of the word is the scope: 0xFFFF reads as -1. The
    // object and key start as undefined so that the reference is filled in on every path out.
    ref->scope = int16_t(word & 0xFFFF);
    ref->id = -1;
    ref->arrayIndex = ARRAY_INDEX_NONE;
    ValueSetUndefined(&ref->object);
    ValueSetUndefined(&ref->key);
    // With no operand word the id stays -1 and no index is taken, but an object scope still pops
    // its operands.
    if (!operand) return !VM_IsObjectScope(ref->scope) || VM_TakeObjectOperands(context, ref);
    uint32_t w = ReadWord(operand);
    VMItem item;
    // A clear bit 31 means an array index is on the stack, a clear bit 29 an instance. The index
    // is popped first, so it must lie above the instance. Operand 0xA0000064 has both bits set:
    // nothing is popped and the id is 100.
    if (!(w & 0x80000000u)) {
        if (!VM_PopTyped(context, VMT_INT, &item)) return false;
        ref->arrayIndex = item.value.i32;
    }
    if (!(w & 0x20000000u)) {
        if (!VM_PopTyped(context, VMT_INT, &item)) return false;
        ref->scope = item.value.i32;
    }
    // Bit 30 moves the scope up into the instance ids: a scope of 5 becomes 100005.
    if (w & 0x40000000u) ref->scope += 100000;
    ref->id = int32_t(w & 0x0FFFFFFF);
    return !VM_IsObjectScope(ref->scope) || VM_TakeObjectOperands(context, ref);
}

// For self the name is that of the instance's object, which tells more in an error text than the
// scope number would.
const char* TargetName(VMExecContext* context, int32_t scope) {
    if (scope == VARIABLE_SCOPE_SELF && context->self) return Object_Name(context->self->objectIndex);
    return Variable_GetTargetName(scope);
}

// The cell of an argument variable: with bits 8 to 15 of the id zero, an argument of the running call;
// else one kept that many links up the enclosing locals. `chainShort`: the chain ends before the depth.
ScriptValue* ArgumentCell(VMExecContext* context, int32_t id, bool* chainShort) {
    // Id 0x0203 means argument 3, two links up; id 0x0003 means argument 3 of the running call.
    int32_t number = id & 0xFF, depth = (id >> 8) & 0xFF;
    *chainShort = false;
    if (depth > 0) return VM_OuterArgumentCell(context, depth, number, chainShort);
    // Argument 0 lies highest, at `argBase`, and the others follow downwards. With `argBase` 9 and
    // three arguments, argument 2 is item 7 and argument 3 does not exist.
    if (number < context->argCount && context->argBase - number >= 0 &&
        context->stack[size_t(context->argBase - number)].type == VMT_VARIABLE)
        return &context->stack[size_t(context->argBase - number)].value;
    *chainShort = true;
    // `chainShort` is set for a missing argument of the running call too, so that WriteVariable
    // reports it with the argument's number and depth.
    return nullptr;
}

// An id below the declared base has no slot and gives false. The local-or-self scope relies on
// this to go on to self.
bool ReadLocal(VMExecContext* context, const VariableRef& ref, ScriptValue* result) {
    int32_t slot = ref.id - VARIABLE_ID_DECLARED_BASE;
    if (slot < 0) return false;
    return ValueArrayGet(result, VM_Locals(context)->SlotCell(slot), ref.arrayIndex);
}

// Returning true does not promise a value: the result may still be unset, and PushVariable judges
// that separately. A false return leaves the reason in ArrayIndexError or VM_TargetNotFound, if
// there is a particular one.
bool ReadVariable(VMExecContext* context, const VariableRef& ref, ScriptValue* result) {
    switch (ref.scope) {
    case VARIABLE_SCOPE_SELF:
        return Variable_GetValue_Direct(context->self, ref.id, ref.arrayIndex, result);
    case TARGET_OTHER:
        return Variable_GetValue_Direct(context->other, ref.id, ref.arrayIndex, result);
    case SCOPE_NOONE:
        VM_TargetNotFound = true;
        return false;
    case VARIABLE_SCOPE_GLOBAL:
        return Variable_GetGlobal(ref.id, ref.arrayIndex, result);
    case VARIABLE_SCOPE_ANY:
        // A global that is set hides a variable of self with the same id; self is tried only when
        // the global is unset.
        if (Variable_GlobalIsSet(ref.id)) return Variable_GetGlobal(ref.id, ref.arrayIndex, result);
        return Variable_GetValue_Direct(context->self, ref.id, ref.arrayIndex, result);
    case VARIABLE_SCOPE_LOCAL:
        return ReadLocal(context, ref, result);
    case SCOPE_LOCAL_OR_SELF:
        return ReadLocal(context, ref, result) ||
               Variable_GetValue_Direct(context->self, ref.id, ref.arrayIndex, result);
    case SCOPE_ARGUMENT: {
        bool chainShort;
        ScriptValue* cell = ArgumentCell(context, ref.id, &chainShort);
        return cell && ValueArrayGet(result, cell, ref.arrayIndex);
    }
    case SCOPE_NONE:
        // Succeeds without touching the result, which therefore stays unset as the caller prepared
        // it.
        return true;
    default:
        break;
    }
    if (ref.scope >= 0 || ref.scope == SCOPE_ALL) {
        bool found = Variable_GetValue(ref.scope, ref.id, ref.arrayIndex, result);
        // An index out of range means that a target was found, so it must not be reported as a
        // missing instance.
        if (!found && !ArrayIndexError.raised) VM_TargetNotFound = true;
        return found;
    }
    return VM_IsObjectScope(ref.scope) && VM_ReadObjectScope(context, ref, result);
}

// Decodes the reference, reads it into a local value and pushes that. The result starts as unset
// so that a read which succeeds without storing anything is still noticed.
void PushVariable(VMExecContext* context, uint32_t word, const uint8_t* operand) {
    VariableRef ref;
    if (!DecodeVariable(context, word, operand, &ref)) return;
    ScriptValue value;
    value.i64 = 0;
    value.flags = 0;
    value.kind = VALUE_UNSET;
    VM_TargetNotFound = false;
    // This flag and VM_TargetNotFound are shared by all accesses and must be cleared here, or an
    // earlier failure would choose this read's error text.
    ArrayIndexError.raised = false;
    bool read = ReadVariable(context, ref, &value);
    // The object and key operands are finished with once the read is over, and releasing them here
    // covers every exit below.
    VM_ReleaseObjectOperands(&ref);
    if (read && ValueKind(&value) != VALUE_UNSET) [[likely]] {
        VM_PushValue(context, value);
        return;
    }
    // A read can run code that throws. The exception is already on its way to a handler, so no
    // error is raised on top of it.
    if (JS_ExceptionUnwinding()) {
        ValueRelease(&value);
        return;
    }
    // Script-object code reads a missing variable as the unset value.
    if (read && ObjectStyleMode) {
        VM_PushValue(context, value);
        return;
    }
    const char* name = VariableName(VM_RunningName(context), ref.scope, ref.id);
    if (!read) {
        // The most exact reason comes first: a bad index, then a missing target, then the general
        // message.
        if (ArrayIndexError.raised)
            VMError(context,
                    "Push :: Execution Error - Variable Index [%d,%d] out of range [%d,%d] - %d.%s(%d,%d)",
                    ArrayIndexError.row, ArrayIndexError.column, ArrayIndexError.rowCount,
                    ArrayIndexError.rowLength, ref.scope, name, ref.id, ref.arrayIndex);
        else if (VM_TargetNotFound)
            VMError(context, "Unable to find any instance for object index '%d' name '%s'", ref.scope,
                    Object_Name(ref.scope));
        else
            VMError(context, "Push :: Execution Error - Variable Get %d.%s(%d, %d)",
                    ref.scope == VARIABLE_SCOPE_SELF && context->self ? context->self->objectIndex
                                                                      : ref.scope,
                    name, ref.id, ref.arrayIndex);
        ValueRelease(&value);
        return;
    }
    // The read itself worked but the variable has no value yet; this is the ordinary error for
    // using a variable before it is set.
    VMError(context, "Variable %s.%s(%d, %d) not set before reading it.", TargetName(context, ref.scope),
            name, ref.id, ref.arrayIndex);
}

// Returns false only when the caller should report the failure. Branches that have raised their
// own error return true, so that PopVariable does not report the same store twice.
bool WriteVariable(VMExecContext* context, const VariableRef& ref, ScriptValue* value) {
    switch (ref.scope) {
    case VARIABLE_SCOPE_SELF:
        return Variable_SetValue_Direct(context->self, ref.id, ref.arrayIndex, value);
    case TARGET_OTHER:
        return Variable_SetValue_Direct(context->other, ref.id, ref.arrayIndex, value);
    case VARIABLE_SCOPE_GLOBAL:
        return Variable_SetGlobal(ref.id, ref.arrayIndex, value);
    case VARIABLE_SCOPE_ANY:
    case SCOPE_LOCAL_OR_SELF:
        if (Variable_GlobalIsSet(ref.id)) return Variable_SetGlobal(ref.id, ref.arrayIndex, value);
        return Variable_SetValue_Direct(context->self, ref.id, ref.arrayIndex, value);
    case VARIABLE_SCOPE_LOCAL: {
        int32_t slot = ref.id - VARIABLE_ID_DECLARED_BASE;
        if (slot < 0) return false;
        ValueArraySet(VM_Locals(context)->SlotCell(slot), value, ref.arrayIndex);
        // ValueArraySet reports a bad index through this flag, so the caller must have cleared it
        // before the store.
        return !ArrayIndexError.raised;
    }
    case SCOPE_ARGUMENT: {
        bool chainShort;
        ScriptValue* cell = ArgumentCell(context, ref.id, &chainShort);
        // A cell can be missing for two reasons. Only a chain that is too short, or an absent
        // argument of the running call, gets the message below; otherwise PopVariable's general
        // message is used.
        if (!cell && !chainShort) return false;
        if (!cell) {
            VMError(context, "Unable to find any instance for argument scope '%d / %d'", ref.id & 0xFF,
                    (ref.id >> 8) & 0xFF);
            return true;
        }
        ValueArraySet(cell, value, ref.arrayIndex);
        return !ArrayIndexError.raised;
    }
    default:
        break;
    }
    if (ref.scope >= 0) return Variable_SetValue(ref.scope, ref.id, ref.arrayIndex, value);
    if (VM_IsObjectScope(ref.scope)) return VM_WriteObjectScope(context, ref, value);
    VMError(context, "Pop :: Execution Error - Variable references invalid object (%d).%s", ref.scope,
            VariableName(VM_RunningName(context), ref.scope, ref.id));
    return true;
}

// The source of `pop` as a value, by type 2.
bool PopSource(VMExecContext* context, uint8_t type1, uint8_t type2, ScriptValue* value) {
    VMItem item;
    switch (type2) {
    case VMT_DOUBLE:
    case VMT_INT:
    case VMT_BOOL:
    case VMT_STRING:
    case VMT_VARIABLE:
        if (!VM_PopTyped(context, type2, &item)) return false;
        *value = VM_ItemToValue(item);
        return true;
    case VMT_LONG:
        // Going to an int destination, a long becomes a real: 7 is stored as 7.0. Any other
        // destination keeps the 64-bit integer kind.
        if (!VM_PopTyped(context, type2, &item)) return false;
        if (type1 == VMT_INT)
            ValueSetReal(value, double(item.value.i64));
        else
            *value = VM_ItemToValue(item);
        return true;
    default:
        VMError(context, "Pop :: Execution Engine");
        return false;
    }
}

// Carries the top item below the next `bytes` bytes of items.
void MoveTopBelow(VMExecContext* context, int32_t bytes) {
    // With items A, B, C and C on top, a byte count equal to the sizes of A and B gives C, A, B.
    // The same items remain, so `stackBytes` needs no change. A count of 0 moves nothing.
    int32_t top = int32_t(context->stack.size()) - 1;
    int32_t at = top;
    int32_t passed = 0;
    // Walks down by item sizes and stops at the running code's floor or at a `with` marker,
    // because neither the caller's items nor a marker may change place.
    while (passed < bytes && at - 1 >= context->stackFloor) {
        --at;
        if (context->stack[size_t(at)].type == VM_ITEM_WITH) break;
        passed += VM_StackItemSize(context->stack[size_t(at)].type);
    }
    // The count has to end exactly between two items. A sum that overshoots, or a walk cut short,
    // is refused before anything has moved.
    if (top < context->stackFloor || passed != bytes || context->stack[size_t(top)].type == VM_ITEM_WITH) {
        VM_BytecodeError(context, "pop moves across an item");
        return;
    }
    VMItem moved = context->stack[size_t(top)];
    for (int32_t i = top; i > at; --i)
        context->stack[size_t(i)] = context->stack[size_t(i - 1)];
    context->stack[size_t(at)] = moved;
}

// The delete form of pop: nothing is taken from the stack; what the delete yields is pushed.
void DeleteVariable(VMExecContext* context, const VariableRef& ref) {
    ScriptValue result;
    if (ref.scope == VARIABLE_SCOPE_LOCAL) {
        int32_t slot = ref.id - VARIABLE_ID_DECLARED_BASE;
        // A local stays as it is: the answer is true only if its slot already holds undefined.
        bool undefined = slot >= 0 && ValueKind(VM_Locals(context)->SlotCell(slot)) == VALUE_UNDEFINED;
        result = VM_BoolValue(undefined);
    } else if (VM_IsObjectScope(ref.scope)) {
        if (!VM_DeleteObjectScope(context, ref, &result)) return; // thrown
    } else {
        // Instance, global and argument variables are not deleted.
        result = VM_BoolValue(false);
    }
    VM_PushValue(context, result);
}

// The undefined form of pop into the enclosing locals (-12): the running code's own slot becomes undefined,
// so that its reads no longer reach the locals it was made in.
void DeclareClosureSlot(VMExecContext* context, const VariableRef& ref) {
    int32_t slot = ref.id - VARIABLE_ID_DECLARED_BASE;
    // Only this scope with a declared id is accepted. A lower id would give a negative slot.
    if (ref.scope != VM_SCOPE_CLOSURE || slot < 0) {
        VMError(context, "Pop :: Execution Engine");
        return;
    }
    ScriptValue* cell = VM_Locals(context)->SlotCell(slot);
    ValueRelease(cell);
    ValueSetUndefined(cell);
}

// Stores the top value into a variable. The reference's operands lie above the value, so the
// reference is decoded first and the value is popped afterwards. Each exit after decoding has to
// release the object and key of the reference.
void PopVariable(VMExecContext* context, uint32_t word, const uint8_t* operand) {
    uint8_t type1 = VM_Type1(word), type2 = VM_Type2(word);
    if (type1 != VMT_INT && type1 != VMT_VARIABLE && type1 != VMT_NONE) {
        VMError(context, "Pop :: Execution Error - Instruction malformed");
        return;
    }
    if (type1 == VMT_NONE) {
        // Here the low byte is a signed count of 4-byte words and not part of a scope: 0x05 moves
        // the top item below 20 bytes of items.
        MoveTopBelow(context, int32_t(int8_t(word & 0xFF)) * 4);
        return;
    }
    VariableRef ref;
    // A value stored straight into a local is common enough to skip the general decoding; the
    // reference is filled in here in the same shape that DecodeVariable gives it.
    bool localPop = type1 == VMT_VARIABLE && type2 == VMT_VARIABLE && operand && int16_t(word & 0xFFFF) == -7;
    if (localPop) {
        // The local pop skips the instance word without reading it.
        uint32_t w = ReadWord(operand);
        ref.scope = VARIABLE_SCOPE_LOCAL;
        ref.id = int32_t(w & 0x0FFFFFFF);
        ref.arrayIndex = ARRAY_INDEX_NONE;
        ValueSetUndefined(&ref.object);
        ValueSetUndefined(&ref.key);
        VMItem item;
        if (!(w & 0x80000000u)) {
            if (!VM_PopTyped(context, VMT_INT, &item)) return;
            ref.arrayIndex = item.value.i32;
        }
        // The instance word still has to leave the stack although the scope is known, or the value
        // popped next would be the wrong item.
        if (!(w & 0x20000000u) && !VM_PopTyped(context, VMT_INT, &item)) return;
    } else if (!DecodeVariable(context, word, operand, &ref)) {
        return;
    }
    // These two forms store no source value, so they branch off before PopSource would take an
    // item.
    if (type1 == VMT_VARIABLE && (type2 == VMT_DELETE || type2 == VMT_UNDEFINED)) {
        if (type2 == VMT_DELETE)
            DeleteVariable(context, ref);
        else
            DeclareClosureSlot(context, ref);
        VM_ReleaseObjectOperands(&ref);
        return;
    }
    ScriptValue value;
    if (!PopSource(context, type1, type2, &value)) {
        VM_ReleaseObjectOperands(&ref);
        return;
    }
    // In script-object code the unset value can be read and pushed, but storing it is a TypeError
    // that the script may catch.
    if (ObjectStyleMode && ValueKind(&value) == VALUE_UNSET) {
        char message[512];
        snprintf(message, sizeof message, "Attempting to set variable %s to an invalid value",
                 VariableName(VM_RunningName(context), ref.scope, ref.id));
        JS_ThrowTypeError(message);
        VM_ReleaseObjectOperands(&ref);
        return;
    }
    // Bit 28 of the operand clears flag 2 on the value before it is stored; the other flags stay.
    if (operand && (ReadWord(operand) & 0x10000000u)) value.flags &= ~2u;
    ArrayIndexError.raised = false;
    bool stored = WriteVariable(context, ref, &value);
    VM_ReleaseObjectOperands(&ref);
    // When the store threw, the exception takes the place of an error message.
    if (!stored && !JS_ExceptionUnwinding()) {
        const char* name = VariableName(VM_RunningName(context), ref.scope, ref.id);
        if (ArrayIndexError.raised)
            VMError(context,
                    "Pop :: Execution Error - Variable Index [%d,%d] out of range [%d,%d] - %d.%s(%d,%d)",
                    ArrayIndexError.row, ArrayIndexError.column, ArrayIndexError.rowCount,
                    ArrayIndexError.rowLength, ref.scope, name, ref.id, ref.arrayIndex);
        else
            VMError(context, "Pop :: Execution Error - Variable set failed %s - read only variable?", name);
    }
    // The popped value belongs to this function and is released whether or not the store
    // succeeded.
    ValueRelease(&value);
}

// Shared by the instructions for locals and for globals. A null holder, a negative slot and a slot
// without a value all leave `value` unset and so meet in one error.
void PushSlot(VMExecContext* context, QQObjectBase* holder, int32_t id, const char* missingFormat,
              int32_t scope) {
    int32_t slot = id - VARIABLE_ID_DECLARED_BASE;
    ScriptValue value;
    value.i64 = 0;
    value.flags = 0;
    value.kind = VALUE_UNSET;
    if (holder && slot >= 0) ValueCopy(&value, holder->SlotCell(slot));
    if (ValueKind(&value) == VALUE_UNSET) {
        const char* name = VariableName(VM_RunningName(context), scope, id);
        // The local format has three conversions and the global one two, so the argument lists
        // must differ with them.
        if (scope == VARIABLE_SCOPE_LOCAL)
            VMError(context, missingFormat, name, id, ARRAY_INDEX_NONE);
        else
            VMError(context, missingFormat, name, id);
        return;
    }
    VM_PushValue(context, value);
}

// Pushes a value on the failing paths too, the number 0, so the stack depth after the instruction
// is the same as after a successful read.
void PushBuiltin(VMExecContext* context, int32_t index) {
    ScriptValue value;
    ValueSetReal(&value, 0.0);
    if (index < 0 || index >= BuiltinVariableCount) {
        VMError(context, "DoPushBuiltin :: variable index is out of range %d max is %d", index,
                BuiltinVariableCount);
        VM_PushValue(context, value);
        return;
    }
    // Instance variables read self; the global ones need no instance.
    CInstance* instance = index < BuiltinVariableFirstGlobal ? context->self : nullptr;
    if (index < BuiltinVariableFirstGlobal && !instance) {
        VMError(context, "Push :: Execution Error - Variable Get %d.%s(%d, %d)", VARIABLE_SCOPE_SELF,
                BuiltinVariables[index].name, index, ARRAY_INDEX_NONE);
        VM_PushValue(context, value);
        return;
    }
    // A variable without a getter reads as 0, the value prepared at the top.
    if (BuiltinVariables[index].getter) BuiltinVariables[index].getter(instance, ARRAY_INDEX_NONE, &value);
    VM_PushValue(context, value);
}

void Push(VMExecContext* context, uint32_t word, const uint8_t* operand) {
    uint8_t type = VM_Type1(word);
    VMItem item{};
    item.type = type;
    if (type == VMT_NONE) {
        item.type = VMT_INT;
        // The constant sits in the low half of the word and is signed: 0xFFFE pushes -2.
        item.value.i32 = int16_t(word & 0xFFFF);
        VM_Push(context, item);
        return;
    }
    if (type > VMT_RUNNER_STRING) return;
    if (!operand) {
        VM_BytecodeError(context, "push without its operand");
        return;
    }
    switch (type) {
    case VMT_DOUBLE:
    case VMT_LONG:
        memcpy(&item.value.i64, operand, 8);
        break;
    // The bits are kept as they are and not converted; VM_ItemToValue widens them to a real when
    // the item becomes a value.
    case VMT_FLOAT: // the float's own 4 bytes
    case VMT_INT:
    case VMT_BOOL:
        memcpy(&item.value.i32, operand, 4);
        break;
    case VMT_STRING: {
        const char* text = PackageString(ReadWord(operand));
        if (!text) {
            VM_BytecodeError(context, "string index out of range");
            return;
        }
        // Each push makes its own record, which the item owns until VM_ReleaseItem or
        // VM_ItemToValue takes it.
        item.value.str = VM_NewStringRecord(text);
        break;
    }
    case VMT_RUNNER_STRING: // the runner keeps no second string table: every entry is empty
        item.type = VMT_STRING;
        item.value.str = VM_NewStringRecord(nullptr);
        break;
    case VMT_VARIABLE:
        PushVariable(context, word, operand);
        return;
    }
    VM_Push(context, item);
}

// ---- calls -------------------------------------------------------------------------------------------

// A locals object with slot storage for the code's declared locals, so their reads index an array.
QQObjectBase* NewLocals(int32_t count) {
    // The slots begin as unset, not undefined, which lets PushSlot tell a local that was not
    // written from one that holds undefined.
    QQObjectBase* locals = QQObject_Alloc(count, VALUE_UNSET, count > 0);
    locals->className = "Locals";
    return locals;
}

bool PeekArguments(VMExecContext* context, int32_t argc) {
    // Only items above the floor count, so a call cannot take its caller's items as arguments.
    if (argc > int32_t(context->stack.size()) - context->stackFloor) {
        VM_BytecodeError(context, "call with more arguments than the stack holds");
        return false;
    }
    for (int32_t i = 0; i < argc; ++i)
        if (VM_Peek(context, i)->type != VMT_VARIABLE) {
            VM_BytecodeError(context, "call argument is not a value");
            return false;
        }
    return true;
}

// Arguments are passed as pointers into the stack, argument 0 being the top item, and are dropped
// only after the function has returned.
void CallBuiltin(VMExecContext* context, int32_t index, int32_t argc) {
    if (!PeekArguments(context, argc)) return;
    if (index < 0 || index >= BuiltinFunctionCount || !BuiltinFunctions[index].code) {
        VMError(context, "Unable to find function index %d", index);
        return;
    }
    // Up to 16 pointers fit in the array on the C++ stack; a vector is allocated only for longer
    // calls.
    ScriptValue* inlineArgs[16];
    std::vector<ScriptValue*> manyArgs;
    ScriptValue** args = inlineArgs;
    if (argc > 16) {
        manyArgs.resize(size_t(argc));
        args = manyArgs.data();
    }
    for (int32_t i = 0; i < argc; ++i)
        args[i] = &VM_Peek(context, i)->value;
    ScriptValue result;
    ValueSetUndefined(&result);
    // Remembered so that VM_FinishNativeCall can tell whether a throw unwound the stack while the
    // function ran.
    const size_t stackBefore = context->stack.size();
    // The stack trace names the built-in while it runs (its line unknown).
    ScriptTraceFrame trace{*StackTraceHead, BuiltinFunctions[index].name, -1};
    *StackTraceHead = &trace;
    {
        const ProfileScope marker(PROFILE_BUILTIN, index);
        CallBuiltinByIndex(context->self, context->other, &result, argc, index, args);
    }
    // The trace record is a local variable of this function, so it has to leave the list before
    // the function returns.
    StackTrace_Unlink(&trace);
    VM_FinishNativeCall(context, argc, stackBefore, &result);
}

// An extension function (id 500000 and above) with the argc values on top as its arguments.
void CallExtension(VMExecContext* context, int32_t id, int32_t argc) {
    if (!PeekArguments(context, argc)) return;
    std::vector<ScriptValue> args(static_cast<size_t>(argc));
    // Plain copies without a reference of their own: the stack items stay the owners, so these
    // must not be freed.
    for (int32_t i = 0; i < argc; ++i)
        args[size_t(i)] = VM_Peek(context, i)->value; // borrowed
    ScriptValue result;
    ValueSetUndefined(&result);
    const size_t stackBefore = context->stack.size();
    if (!Extension_CallById(id, argc, args.data(), &result)) {
        VMError(context, "Unable to find function index %d", id);
        return;
    }
    VM_FinishNativeCall(context, argc, stackBefore, &result);
}

// `argc` counts items, and the caller must have checked that so many are there. The pushed 0
// stands where the call's result would be.
void DropArgumentsPushZero(VMExecContext* context, int32_t argc) {
    PopFrameItems(context, int32_t(context->stack.size()) - argc);
    VM_PushReal(context, 0.0);
}

void CallBytecode(VMExecContext* context, CCode* record, int32_t argc) {
    // The first call checks and decodes the buffer. The outcome is remembered, so a buffer refused
    // once fails here again without a new scan.
    if (record->code->prepared <= 0 && !VMBuffer_Prepare(record->code)) {
        VMError(context, "Bad bytecode in %s", record->name ? record->name : "<code>");
        return;
    }
    if (VM_Trace) DebugConsole->Output("script call = %s\n", record->name ? record->name : "");
    // `left` is not updated after the first growth. That does no harm, since Grow measures the
    // free space itself and does nothing when there is enough.
    int32_t left = context->stackSize - context->stackBytes;
    if (left < STACK_HEADROOM && !Grow(context, STACK_HEADROOM + 1)) return;
    if (left < FRAME_BYTES && !Grow(context, FRAME_BYTES)) return;
    const int32_t top = int32_t(context->stack.size());
    // The frame has to be pushed before the fields below change, because VM_PopFrame takes the
    // caller's `pc`, argument base, argument count and floor from it.
    VM_PushCallFrame(context, record, argc, VM_CallSiteOf(context));
    context->pc = 0;
    // The arguments are not copied; they stay where the caller pushed them. With 12 items and two
    // arguments the base is 11, argument 1 is item 10 and the callee's floor is 12.
    context->argBase = top - 1;
    context->argCount = argc;
    context->stackFloor = top;
    context->stackBytes += VM_FRAME_BYTES;
}

void CallScript(VMExecContext* context, int32_t index, int32_t argc) {
    if (index == FUNCTION_ID_SCRIPT_EXECUTE - FUNCTION_ID_SCRIPT_BASE) {
        if (argc < 1 || !PeekArguments(context, argc)) {
            if (argc < 1) VM_BytecodeError(context, "script_execute without a script");
            return;
        }
        // The script index is argument 0, on top; it leaves the arguments.
        VMItem top;
        VM_PopAny(context, &top);
        // The index is read before its item is released. With it gone, the script's own first
        // argument is on top and becomes argument 0.
        index = ValueToInt32(&top.value);
        VM_ReleaseItem(&top);
        --argc;
    }
    // Checked again for the remaining arguments; this is also the first check for an ordinary
    // script call.
    if (!PeekArguments(context, argc)) return;
    CScript* script = Script_Data(index);
    if (!script) {
        VMError(context, "call to non-existent script\n");
        return;
    }
    if (!script->bytecode || !script->bytecode->code) {
        // Compiled scripts do not run from bytecode: the arguments are dropped and 0 stands for the result.
        DropArgumentsPushZero(context, argc);
        return;
    }
    CallBytecode(context, script->bytecode, argc);
}

} // namespace

// Gives the script index of an id whose target is fixed by the id alone, else -1. The
// script_execute id gives -1 because its target is known only from the stack at run time.
int32_t VM_DirectScriptIndex(int32_t id) {
    if (id < FUNCTION_ID_SCRIPT_BASE || id >= FUNCTION_ID_EXTENSION_BASE || id == FUNCTION_ID_SCRIPT_EXECUTE)
        return -1;
    return id - FUNCTION_ID_SCRIPT_BASE;
}

namespace {

// The low half of the word is the argument count. A value call finds its target on the stack; an
// int call carries an id whose range decides between built-in, script and extension function, and
// a negative id is an error.
void DoCall(VMExecContext* context, uint32_t word, const uint8_t* operand) {
    uint8_t type = VM_Type1(word);
    int32_t argc = int32_t(word & 0xFFFF);
    if (type == VMT_VARIABLE) {
        VM_CallValue(context, argc);
        return;
    }
    if (type != VMT_INT || !operand) {
        VMError(context, "DoCall :: Execution Engine type error");
        return;
    }
    int32_t id = int32_t(ReadWord(operand));
    if (id >= 0 && id < FUNCTION_ID_SCRIPT_BASE)
        CallBuiltin(context, id, argc);
    else if (id >= FUNCTION_ID_SCRIPT_BASE && id < FUNCTION_ID_EXTENSION_BASE)
        CallScript(context, id - FUNCTION_ID_SCRIPT_BASE, argc);
    else if (id >= FUNCTION_ID_EXTENSION_BASE)
        CallExtension(context, id, argc);
    else
        VMError(context, "Unable to find function index %d", id);
}

} // namespace

// The result is popped before the frame goes, since VM_PopFrame releases everything the callee
// left above its item base. It then becomes the top item of the caller.
void VM_ReturnCall(VMExecContext* context, uint8_t type) {
    VMItem returned;
    if (!VM_PopTyped(context, type, &returned)) return;
    VM_PopFrame(context);
    VM_Push(context, returned);
}

namespace {

void DoReturn(VMExecContext* context, uint32_t word) {
    uint8_t type = VM_Type1(word);
    // A return without a type yields undefined, pushed first so that the steps below find a result
    // in either case.
    if (type == VMT_NONE) {
        ScriptValue undefined;
        ValueSetUndefined(&undefined);
        if (!VM_PushValue(context, undefined)) return;
        type = VMT_VARIABLE;
    }
    // At the outermost level the value stays on the stack. Moving `pc` to the end stops the loop,
    // and VM_ExecuteCode takes the top item as its result.
    if (context->depth == 0 || context->frames.empty()) {
        context->pc = VM_CodeEnd(context);
        return;
    }
    VM_ReturnCall(context, type);
}

// ---- with --------------------------------------------------------------------------------------------

void Jump(VMExecContext* context, uint32_t word) {
    // Counted from the instruction itself: `pc` already stands behind it.
    context->pc = JumpTarget(context->lastPc, word);
}

// Opens a `with` over either one instance value, when bit 23 is set, or whatever a scope number
// stands for. Both forms save self and other in a record that PopEnv uses later.
void PushEnv(VMExecContext* context, uint32_t word) {
    CInstance* target = nullptr;
    int32_t scope = 0;
    VMItem item;
    if (word & 0x00800000u) {
        if (!VM_PopTyped(context, VMT_VARIABLE, &item)) return;
        QQObjectBase* object = ValueKind(&item.value) == VALUE_OBJECT ? item.value.obj : nullptr;
        if (object && object->objectKind == OBJECT_KIND_INSTANCE) target = static_cast<CInstance*>(object);
        VM_ReleaseItem(&item);
        if (!target) {
            VMError(context, "FOo");
            return;
        }
    } else {
        if (!VM_PopTyped(context, VMT_INT, &item)) return;
        scope = item.value.i32;
        if (scope == VARIABLE_SCOPE_LOCAL) {
            VMError(context, "Cannot use local in with statement");
            return;
        }
        if (scope == VARIABLE_SCOPE_GLOBAL) {
            VMError(context, "Cannot use global in with statement");
            return;
        }
    }
    VMWithState with{};
    int32_t count;
    if (target) {
        // The single-instance form fills in the iterator by hand: the old pair is saved, the old
        // self becomes other and the target becomes self, for one pass.
        with.iterator.savedSelf = context->self;
        with.iterator.savedOther = context->other;
        context->other = context->self;
        context->self = target;
        count = 1;
    } else {
        count = WithIteratorBegin(&with.iterator, &context->self, &context->other, scope);
    }
    with.iterating = true;
    context->withs.push_back(with);
    // The marker holds the index of its record in `withs`, so PopEnv can check that the two belong
    // together. It also keeps ordinary pops from reaching below the block.
    VMItem marker{};
    marker.type = VM_ITEM_WITH;
    marker.value.i32 = int32_t(context->withs.size()) - 1;
    if (!VM_Push(context, marker)) return;
    // With nothing to visit the body is skipped. The jump comes after the marker is pushed, so a
    // popenv at the target finds what it has to close.
    if (count <= 0) Jump(context, word);
}

// The marker must be the top item and its record the last one. Self and other, the record and the
// marker go together; removing only some would break the index check in PopEnv.
void EndWith(VMExecContext* context) {
    VMWithState& with = context->withs.back();
    WithIteratorEnd(&with.iterator, &context->self, &context->other);
    context->withs.pop_back();
    context->stack.pop_back();
    context->stackBytes -= VM_StackItemSize(VM_ITEM_WITH);
}

void PopEnv(VMExecContext* context, uint32_t word) {
    VMItem* top = VM_Peek(context, 0);
    // Items that the body left above the marker, or a record of another depth, are reported as bad
    // bytecode before anything is undone.
    if (!top || top->type != VM_ITEM_WITH || context->withs.empty() ||
        top->value.i32 != int32_t(context->withs.size()) - 1) {
        VM_BytecodeError(context, "popenv without its pushenv");
        return;
    }
    // The form for leaving early: it closes the block without asking for the next instance and
    // without a jump.
    if (((word >> 16) & 0xFF) == 0xF0) {
        EndWith(context);
        return;
    }
    // Next instance: self and other are set and the body runs again, with marker and record left
    // in place.
    if (WithIteratorNext(&context->withs.back().iterator, &context->self, &context->other)) {
        Jump(context, word);
        return;
    }
    EndWith(context);
}

// ---- small handlers ----------------------------------------------------------------------------------

void Branch(VMExecContext* context, uint32_t word) {
    // On every 4096th branch, taken or not, the pending messages are handled, so a long script
    // loop does not shut them out.
    if ((++VM_BranchCounter & 0xFFF) == 0) ProcessMessages();
    uint8_t opcode = VM_Opcode(word);
    if (opcode != OP_B) {
        VMItem item;
        VMItem* top = VM_Peek(context, 0);
        // The condition may be an int or a bool. For anything else, or an empty stack, the pop is
        // asked for a bool and refuses it.
        uint8_t type = top && top->type == VMT_INT ? VMT_INT : VMT_BOOL;
        if (!VM_PopTyped(context, type, &item)) return;
        // A condition that does not match the opcode falls through to the next instruction; the
        // item has been popped by then in both cases.
        if ((item.value.i32 != 0) != (opcode == OP_BT)) return;
    }
    Jump(context, word);
}

void DupSwap(VMExecContext* context, uint32_t word) {
    uint8_t type = VM_Type1(word);
    if (type != VMT_VARIABLE) {
        RuntimeError("Argument type %d currently unhandled by DoDup swap mode", type);
        return;
    }
    // The low byte holds two counts: the upper four bits say how many top items move, the lower
    // four how many they pass. With A, B, C and C on top, 0x21 gives B, C, A.
    int32_t moved = int32_t((word >> 4) & 0xF), below = int32_t(word & 0xF);
    // All items are checked before the rotation, so a refused swap leaves the stack as it was.
    // Markers are refused here as well, since they are not values.
    for (int32_t i = 0; i < moved + below; ++i) {
        VMItem* item = VM_Peek(context, i);
        if (!item || item->type != VMT_VARIABLE) {
            VM_BytecodeError(context, "dup swaps items that are not values");
            return;
        }
    }
    auto end = context->stack.end();
    std::rotate(end - (moved + below), end - moved, end);
}

void Dup(VMExecContext* context, uint32_t word) {
    if (word & 0xFF00) {
        DupSwap(context, word);
        return;
    }
    uint8_t type = VM_Type1(word);
    if (type > VMT_STRING) return;
    int32_t count = (word & 0x8000) ? 1 : int32_t(word & 0x7FFF) + 1;
    int32_t first = (word & 0x8000) ? int32_t(word & 0x7FFF) : count - 1; // depth of the first copied item
    // The depth stays the same throughout because each push moves the next source one deeper. With
    // A, B on the stack and a low byte of 1, the copies come from depth 1 twice and give A, B, A,
    // B.
    for (int32_t i = 0; i < count; ++i) {
        VMItem* source = VM_Peek(context, first);
        if (!source || source->type != type) {
            VM_BytecodeError(context, "dup of a missing item");
            return;
        }
        // The bits are copied first and then replaced by an own copy for values and strings, so
        // that both items can be released independently.
        VMItem copy = *source;
        if (type == VMT_VARIABLE) {
            ValueCopy(&copy.value, &source->value);
        } else if (type == VMT_STRING) {
            copy.value.str = VM_NewStringRecord(source->value.str ? source->value.str->text : nullptr);
        }
        if (!VM_Push(context, copy)) return;
    }
}

void PopNull(VMExecContext* context, uint32_t word);

void DoBreak(VMExecContext* context, uint16_t subCode, uint32_t word);

// Opcodes that agree in their low five bits share a handler, so the break word arrives here and is
// sorted out by its full opcode.
void PopNull(VMExecContext* context, uint32_t word) {
    if (VM_Opcode(word) == OP_BREAK) {
        DoBreak(context, uint16_t(word & 0xFFFF), word);
        return;
    }
    uint8_t type = VM_Type1(word);
    if (type > VMT_STRING) return;
    VMItem* top = VM_Peek(context, 0);
    // Throwing away an unset value means that a variable was not found, which is an error even
    // though nobody uses the result.
    if (type == VMT_VARIABLE && top && top->type == VMT_VARIABLE && ValueKind(&top->value) == VALUE_UNSET) {
        VMError(context, "DoPopNull : Could not find variable");
        return;
    }
    VMItem item;
    if (VM_PopTyped(context, type, &item)) VM_ReleaseItem(&item);
}

} // namespace

// ---- the dispatch ------------------------------------------------------------------------------------

namespace {} // namespace

// Dispatches on the low five bits of the opcode, so opcodes that differ above them run the same
// handler. `pc` already points behind the instruction; a handler that jumps just overwrites it.
void VM_Execute(VMExecContext* context, uint32_t word, const uint8_t* operand) {
    switch (VM_Opcode(word) & 0x1F) {
    case 0:
        Push(context, word, operand);
        break;
    case 1:
        // A missing operand is passed on as -1, which lies outside the valid ids and ends in the
        // handler's own error.
        PushSlot(context, VM_Locals(context), operand ? int32_t(ReadWord(operand) & 0x0FFFFFFF) : -1,
                 "local variable %s(%d, %d) not set before reading it.", VARIABLE_SCOPE_LOCAL);
        break;
    case 2:
        PushSlot(context, GlobalObject, operand ? int32_t(ReadWord(operand) & 0x0FFFFFFF) : -1,
                 "global variable name '%s' index (%d) not set before reading it.", VARIABLE_SCOPE_GLOBAL);
        break;
    case 3:
        PushBuiltin(context, operand ? int32_t(ReadWord(operand) & 0x0FFFFFFF) : -1);
        break;
    case 4: {
        VMItem item{};
        item.type = VMT_INT;
        item.value.i32 = int16_t(word & 0xFFFF);
        VM_Push(context, item);
        break;
    }
    case 5:
        PopVariable(context, word, operand);
        break;
    case 6:
        Dup(context, word);
        break;
    case 22:
    case 23:
    case 24:
        Branch(context, word);
        break;
    case 25:
        DoCall(context, word, operand);
        break;
    case 26:
        PushEnv(context, word);
        break;
    case 27:
        PopEnv(context, word);
        break;
    case 28:
        DoReturn(context, word);
        break;
    case 29:
        // Leaves the running code without a value: the caller receives the number 0, while the
        // outermost code just moves to its end and stops.
        if (context->depth > 0 && !context->frames.empty()) {
            VM_PopFrame(context);
            VM_PushReal(context, 0.0);
        } else {
            context->pc = VM_CodeEnd(context);
        }
        break;
    case 30:
    case 31:
        PopNull(context, word);
        break;
    default:
        VM_DoOperator(context, word);
        break;
    }
}

// Reads one instruction and moves `pc` past it and its operand. `lastPc` keeps its start, from
// which jumps, breakpoints and error texts work. The operand is null when there is none or when it
// would run past the code.
uint32_t VM_Fetch(VMExecContext* context, const uint8_t** operand) {
    context->lastPc = context->pc;
    const uint8_t* code = context->code->code;
    uint32_t word = ReadWord(code + context->pc);
    context->pc += 4;
    int32_t bytes = VM_OperandBytes(word);
    if (bytes > 0 && context->pc + bytes <= context->code->size) {
        *operand = code + context->pc;
        context->pc += bytes;
    } else {
        *operand = nullptr;
    }
    return word;
}

namespace {

// A condition that cannot be evaluated, or whose evaluation fails, stops like a plain breakpoint.
bool ConditionHolds(Breakpoint* breakpoint) {
    if (!breakpoint || breakpoint->conditionLength == 0 || !breakpoint->conditionCode ||
        !VM_EvaluateCondition)
        return true;
    ScriptValue result;
    ValueSetReal(&result, 0.0);
    // The evaluation may run code and change the current context, so it is saved and put back.
    VMExecContext* current = VM_CurrentContext;
    bool evaluated = VM_EvaluateCondition(breakpoint->conditionCode, breakpoint->conditionLength, &result);
    VM_CurrentContext = current;
    bool take = !evaluated || ValueToReal(&result) > 0.5;
    // An error raised while evaluating belongs to the condition, not to the program being
    // debugged, so it is cleared here.
    RunErrorOccurred = false;
    ValueFree(&result);
    return take;
}

void DoBreak(VMExecContext* context, uint16_t subCode, uint32_t) {
    // This form checks an array index and leaves it on the stack. Values from 0 up to one less
    // than the row stride pass.
    if (subCode == 0xFFFF) {
        VMItem* top = VM_Peek(context, 0);
        if (!top || top->type != VMT_INT) {
            VM_BytecodeError(context, "array index check without an index");
            return;
        }
        if (top->value.i32 < 0)
            VMError(context, "Array index must be positive");
        else if (top->value.i32 >= ARRAY_ROW_STRIDE)
            VMError(context, "Array index must be < %d", ARRAY_ROW_STRIDE);
        return;
    }
    if (subCode != 0) return;
    // Null means that the break word is part of the code itself, so there is no covered
    // instruction to run afterwards.
    Breakpoint* breakpoint = Breakpoint_Find(context->code, context->lastPc);
    bool take = true;
    if (PackageIsVersion2) take = ConditionHolds(breakpoint);
    // Puts the saved words back, so that while paused, and for the fetch below, the code holds its
    // real instructions.
    Breakpoint_DisarmAll();
    if (take && VM_DebuggerConnected && VM_PausedLoop) VM_PausedLoop();
    VM_CurrentContext = context;
    // A break word of the code itself replaces nothing; a breakpoint's word gives way to the instruction
    // it covers, which runs now (unless that is a break word too).
    if (breakpoint) {
        // Steps back to the start of the instruction. The fetch then reads the restored word and
        // sets `pc` behind it and its operand, as if no breakpoint had been there.
        context->pc = context->lastPc;
        const uint8_t* operand;
        uint32_t word = VM_Fetch(context, &operand);
        if (VM_Opcode(word) != OP_BREAK) VM_Execute(context, word, operand);
    }
    VM_CurrentContext = context;
    // Arming comes only after the covered instruction has run; done earlier, the fetch would read
    // the break word again.
    Breakpoint_ArmAll();
}

} // namespace

// The checked loop, used while debugging or tracing. It runs the outermost code and the bytecode
// called from it, and ends when the code at depth 0 reaches its end.
void VM_RunLoop(VMExecContext* context) {
    while (true) {
        if (context->pc >= VM_CodeEnd(context)) {
            if (context->depth == 0 || context->frames.empty()) break;
            // Called code that runs off its end returns the number 0.
            VM_PopFrame(context);
            VM_PushReal(context, 0.0);
            continue;
        }
        if (VM_InstructionLimit && ++context->instructions > VM_InstructionLimit) {
            VMError(context, "Instruction limit of %llu reached",
                    static_cast<unsigned long long>(VM_InstructionLimit));
            break;
        }
        if (VM_DebuggerConnected && VM_BeforeInstruction) VM_BeforeInstruction(context);
        const uint8_t* operand;
        uint32_t word = VM_Fetch(context, &operand);
        VM_Execute(context, word, operand);
        // A throw caught in this context goes on at its handler. Otherwise the loop ends with the
        // exception still unwinding, and VM_ExecuteCode leaves it for the outer run.
        if (JS_ExceptionUnwinding() && !VM_TakeException(context)) break;
    }
}

bool VM_TakeException(VMExecContext* context) {
    // The handler belongs to an outer run, so this context must not touch the exception state.
    if (JS_Exception.handlerContext != context) return false;
    // Back to the try block's stack; a `with` left on the way gives self and other back.
    while (int32_t(context->stack.size()) > JS_Exception.handlerStackPosition) {
        // A marker needs EndWith, because here self and other must return to the context;
        // PopFrameItems would drop the saved pair. Other items go one at a time so that no marker
        // is skipped.
        if (context->stack.back().type == VM_ITEM_WITH && !context->withs.empty())
            EndWith(context);
        else
            PopFrameItems(context, int32_t(context->stack.size()) - 1);
    }
    // Normal running resumes from here. The catch code finds its own copy of the exception as the
    // top item.
    JS_Exception.unwinding = false;
    ScriptValue exception;
    ValueCopy(&exception, &JS_Exception.current);
    return VM_PushValue(context, exception);
}

void VM_PopFrame(VMExecContext* context) {
    if (context->frames.empty()) return;
    // Restored from its place rather than from a copy: a copy's wide reads of a frame just written field
    // by field wait for those writes to reach the cache.
    PopFrameItems(context, context->frames.back().itemBase);
    // The callee's items are gone by now, which is needed because their base was read from the
    // frame that is left here. The assignments below mirror those in CallBytecode.
    const VMFrame& frame = VM_LeaveFrame(context);
    context->pc = frame.pc;
    context->argBase = frame.argBase;
    context->argCount = frame.argCount;
    context->stackFloor = frame.stackFloor;
    context->stackBytes -= VM_FRAME_BYTES;
}

// ---- stack operations --------------------------------------------------------------------------------

VMStack::~VMStack() {
    if (capacity == BLOCK_ITEMS && !SpareStackBlock)
        SpareStackBlock = items;
    else
        free(items);
}

void VMFrameStack::Grow() {
    // The number of frames is taken before the resize: the block may move, and both pointers have
    // to be worked out again from its new start.
    const size_t count = size();
    block.resize(std::max<size_t>(16, block.size() * 2));
    next = block.data() + count;
    limit = block.data() + block.size();
}

void VMStack::Cover(int32_t allowanceBytes) {
    // One item for every 4 bytes of allowance and one more: 49152 bytes ask for 12289 items.
    int32_t needed = allowanceBytes / 4 + 1;
    if (capacity >= needed) return;
    if (!items && needed <= BLOCK_ITEMS && SpareStackBlock) {
        items = SpareStackBlock;
        SpareStackBlock = nullptr;
        capacity = BLOCK_ITEMS;
        return;
    }
    // At least doubling keeps the number of reallocations small when recursion makes the stack
    // grow step by step.
    int32_t grown = std::max({needed, BLOCK_ITEMS, capacity * 2});
    auto* moved = static_cast<VMItem*>(realloc(items, size_t(grown) * sizeof(VMItem)));
    // No caller could go on without its stack, so running out of memory here ends the program.
    if (!moved) {
        fprintf(stderr, "Out of memory for the interpreter's stack\n");
        abort();
    }
    items = moved;
    capacity = grown;
}

QQObjectBase* VM_Locals(VMExecContext* context) {
    // Code that uses no locals does not pay for the object. `localsGiven` 0 marks it as made by
    // the interpreter, which therefore has to free it.
    if (!context->locals) {
        context->locals = NewLocals(context->record ? context->record->localsCount : 0);
        context->localsGiven = 0;
    }
    return context->locals;
}

void VM_FinishNativeCall(VMExecContext* context, int32_t argc, size_t stackBefore, ScriptValue* result) {
    // The function may have run other code, which changes the current context.
    VM_CurrentContext = context;
    if (JS_ExceptionUnwinding() || context->stack.size() != stackBefore) [[unlikely]] {
        // A throw's handler search owns the stack now: it may have unwound frames past these arguments.
        ValueFree(result);
        return;
    }
    // The arguments are released only now, after the function has finished with them. The result
    // then takes their place, and its ownership passes to the stack.
    PopFrameItems(context, int32_t(context->stack.size()) - argc);
    VM_PushValue(context, *result);
}

// This and the short wrappers after it make helpers of the unnamed namespace callable from other
// source files.
bool VM_PeekArguments(VMExecContext* context, int32_t argc) {
    return PeekArguments(context, argc);
}

void VM_EnterBytecode(VMExecContext* context, CCode* record, int32_t argc) {
    CallBytecode(context, record, argc);
}

void VM_DropArgumentsPushZero(VMExecContext* context, int32_t argc) {
    DropArgumentsPushZero(context, argc);
}

void VM_BindLocalZero(VMExecContext* context, QQObjectBase* bound) {
    BindLocalZero(context, bound);
}

// Names the offset of the instruction being executed, since `pc` has already moved on.
void VM_BytecodeError(VMExecContext* context, const char* what) {
    VMError(context, "Bad bytecode at offset %d: %s", context->lastPc, what);
}

bool VM_GrowFor(VMExecContext* context, int32_t bytes) {
    return Grow(context, bytes);
}

bool VM_PushValue(VMExecContext* context, const ScriptValue& value) {
    VMItem item;
    // A plain copy of the bits: the stack takes over the caller's reference, so the caller must
    // not release the value after the push.
    item.value = value;
    item.type = VMT_VARIABLE;
    return VM_Push(context, item);
}

bool VM_PushReal(VMExecContext* context, double real) {
    ScriptValue value;
    ValueSetReal(&value, real);
    return VM_PushValue(context, value);
}

// The shared failure exit of typed pops: a null `top` means an empty stack, anything else a type
// mismatch. It returns false so that a pop can return it directly.
bool VM_PopRefused(VMExecContext* context, const VMItem* top) {
    VM_BytecodeError(context, top ? "the stack's top item has another type" : "stack underflow");
    return false;
}

bool VM_PopAny(VMExecContext* context, VMItem* item) {
    VMItem* top = VM_Peek(context, 0);
    // A `with` marker is treated like the end of the stack, so an ordinary pop cannot remove it
    // without closing its block.
    if (!top || top->type == VM_ITEM_WITH) {
        VM_BytecodeError(context, "stack underflow");
        return false;
    }
    return VM_PopTyped(context, top->type, item);
}

void VM_ReleaseItem(VMItem* item) {
    // Only values and strings hold something to release; numbers and markers need nothing.
    if (item->type == VMT_VARIABLE)
        ValueFree(&item->value);
    else if (item->type == VMT_STRING && item->value.str) {
        StringRecordRelease(item->value.str);
        item->value.str = nullptr;
    }
}

// Hands the item's contents over rather than copying them, so the item must not be released
// afterwards. An int 5 becomes the real 5.0, and a type not listed, such as a marker, becomes
// undefined.
ScriptValue VM_ItemToValue(const VMItem& item) {
    ScriptValue value;
    switch (item.type) {
    case VMT_DOUBLE:
        ValueSetReal(&value, item.value.real);
        break;
    case VMT_FLOAT: {
        float single;
        memcpy(&single, &item.value.i32, 4);
        ValueSetReal(&value, single);
        break;
    }
    case VMT_INT:
        ValueSetReal(&value, item.value.i32);
        break;
    case VMT_LONG:
        value.i64 = item.value.i64;
        value.flags = 0;
        value.kind = VALUE_INT64;
        break;
    case VMT_BOOL:
        ValueSetReal(&value, item.value.i32 != 0 ? 1.0 : 0.0);
        // A bool is stored as the real 1 or 0 and differs only in its kind, which is therefore set
        // after the number.
        value.kind = VALUE_BOOL;
        break;
    case VMT_STRING:
        value.str = item.value.str;
        value.flags = 0;
        value.kind = VALUE_STRING;
        // A string value always gets a record, so a null one is replaced by an empty text.
        if (!value.str) value.str = VM_NewStringRecord(nullptr);
        break;
    case VMT_VARIABLE:
        value = item.value;
        break;
    default:
        ValueSetUndefined(&value);
        break;
    }
    return value;
}

ScriptValue VM_BoolValue(bool truth) {
    VMItem item{};
    item.type = VMT_BOOL;
    item.value.i32 = truth;
    return VM_ItemToValue(item);
}

StringRecord* VM_NewStringRecord(const char* text) {
    // The record is made through a temporary value that is not released, so its reference passes
    // to the caller.
    ScriptValue value;
    ValueSetUndefined(&value);
    ValueMakeString(&value, text ? text : "");
    return value.str;
}

StringRecord* VM_AdoptStringRecord(char* block) {
    ScriptValue value;
    ValueSetUndefined(&value);
    ValueAdoptString(&value, block);
    return value.str;
}

// ---- running code ------------------------------------------------------------------------------------

bool VMBuffer_Prepare(VMBuffer* buffer) {
    if (!buffer) return false;
    // 0 means not looked at yet, 1 accepted and -1 refused.
    if (buffer->prepared) return buffer->prepared > 0;
    // Marked as refused up front, so that each early return below leaves the buffer refused
    // without further work.
    buffer->prepared = -1;
    if (buffer->size < 0 || (buffer->size & 3) || (buffer->size > 0 && !buffer->code)) return false;
    int32_t words = buffer->size / 4;
    // One entry for each word and one for the end. For instructions at 0, 4 and 16 in 20 bytes,
    // the middle one with 8 operand bytes, the table reads 0, 1, -1, -1, 2, 3.
    int32_t* index = static_cast<int32_t*>(VEL_ALLOC(uint32_t(words + 1) * 4, false));
    for (int32_t i = 0; i <= words; ++i)
        index[i] = -1;
    MemoryManager_Free(buffer->jumpTable);
    buffer->jumpTable = index;
    // First pass: every instruction with its operand inside the code.
    int32_t count = 0;
    for (int32_t at = 0; at < buffer->size;) {
        uint32_t word = ReadWord(buffer->code + at);
        int32_t length = 4 + VM_OperandBytes(word);
        if (at + length > buffer->size) return false;
        index[at / 4] = count++;
        at += length;
    }
    index[words] = count; // the end of the code is a valid target
    // Second pass: every jump onto an instruction or the end.
    std::vector<bool> jumpTargets(size_t(count) + 1, false);
    for (int32_t at = 0; at < buffer->size;) {
        uint32_t word = ReadWord(buffer->code + at);
        uint8_t opcode = VM_Opcode(word);
        // The early popenv does not jump, so its low bits are no target and must not be checked as
        // one.
        bool early = (opcode & 0x1F) == (OP_POPENV & 0x1F) && ((word >> 16) & 0xFF) == 0xF0;
        if (IsJump(opcode) && !early) {
            int32_t target = JumpTarget(at, word);
            // A target inside an operand has -1 in the table and is refused, as are targets
            // outside the code. Jump therefore needs no check while the code runs.
            if (target < 0 || target > buffer->size || (target & 3) || index[target / 4] < 0) return false;
            jumpTargets[size_t(index[target / 4])] = true;
        }
        at += 4 + VM_OperandBytes(word);
    }
    buffer->instructionCount = count;
    // Decoding comes last because it is given the complete set of jump targets, numbered by
    // instruction and including the end.
    VM_Decode(buffer, jumpTargets);
    buffer->prepared = 1;
    return true;
}

int32_t VMBuffer_InstructionAt(const VMBuffer* buffer, int32_t offset) {
    // The end of the code counts as no instruction here, although it is a valid jump target. An
    // offset inside an operand gives -1 from the table.
    if (!buffer || buffer->prepared <= 0 || offset < 0 || offset >= buffer->size || (offset & 3)) return -1;
    return buffer->IndexTable()[offset / 4];
}

// Runs one code record to its end in a context of its own and returns false if an error occurred;
// a record without code counts as success. The arguments are copied, so the caller keeps its own.
// Locals that are passed in are used but not freed.
bool VM_ExecuteCode(CCode* record, CInstance* self, CInstance* other, ScriptValue* result,
                    QQObjectBase* locals, int32_t argc, const ScriptValue* args, QQObjectBase* bound) {
    if (!record || !record->code) return true;
    if (VM_Trace) DebugConsole->Output("script = %s\n", record->name ? record->name : "");
    VMExecContext context;
    if (!VMBuffer_Prepare(record->code)) {
        VMError(&context, "Bad bytecode in %s", record->name && *record->name ? record->name : "<code>");
        return false;
    }
    if (argc < 0 || !args) argc = 0;
    context.stackSize = STACK_BLOCK;
    context.stack.Cover(STACK_BLOCK);
    // Argument 0 on top. Arguments the stack cannot hold are the overflow error: the code does not run.
    for (int32_t i = argc - 1; i >= 0; --i) {
        ScriptValue copy;
        ValueCopy(&copy, &args[i]);
        if (!VM_PushValue(&context, copy)) {
            PopFrameItems(&context, 0);
            return false;
        }
    }
    // With two arguments the floor is 2 and the base 1: argument 0 is item 1 and argument 1 is
    // item 0. The code cannot pop below the floor, so its arguments stay until the end.
    int32_t bottom = int32_t(context.stack.size());
    context.stackFloor = bottom;
    context.argBase = bottom - 1;
    context.argCount = argc;
    context.self = self;
    context.other = other;
    // Links this run to the one that started it. Both directions are undone below, before this
    // local context goes out of scope.
    context.previous = VM_CurrentContext;
    if (VM_CurrentContext) VM_CurrentContext->next = &context;
    VM_CurrentContext = &context;
    VM_EnterCode(&context, record);
    if (locals) {
        context.locals = locals;
        context.localsGiven = 1;
    } else {
        context.locals = nullptr; // made at the first use of a local
        context.localsGiven = 0;
    }
    if (bound) BindLocalZero(&context, bound);
    // The flag is cleared to find out whether this very run fails; an error from before is merged
    // back afterwards instead of being lost.
    bool failedBefore = RunErrorOccurred;
    RunErrorOccurred = false;
    // Traced calls are named by the checked path, which alone makes them.
    if (VM_DebuggerConnected || VM_Trace)
        VM_RunLoop(&context);
    else
        VM_RunLoopFast(&context);
    bool failed = RunErrorOccurred;
    RunErrorOccurred = failedBefore || failed;
    // Frames an error or a propagating exception left behind unwind here, each freeing its locals.
    while (!context.frames.empty())
        VM_PopFrame(&context);
    // Handlers that point at this context must go before it does.
    JS_DropFrameHandlers(&context, 0);
    if (context.previous) context.previous->next = nullptr;
    VM_CurrentContext = context.previous;
    // A result exists only if the run neither failed nor threw and left an item above the
    // arguments. A `with` left open does not count as one.
    if (!failed && !JS_ExceptionUnwinding() && result && int32_t(context.stack.size()) > bottom &&
        context.stack.back().type != VM_ITEM_WITH) {
        VMItem top = context.stack.back();
        context.stack.pop_back();
        context.stackBytes -= VM_StackItemSize(top.type);
        // The caller's old value is released before it is overwritten; the popped item's contents
        // then belong to `result`.
        ValueRelease(result);
        *result = VM_ItemToValue(top);
    }
    PopFrameItems(&context, 0);
    // Locals made during the run are freed here. The frames are already unwound, so this is the
    // outermost code's own object.
    if (!context.localsGiven && context.locals) QQObject_Free(context.locals);
    return !failed;
}

// ---- breakpoints -------------------------------------------------------------------------------------

const char* VM_PackageString(uint32_t index) {
    return PackageString(index);
}

void Breakpoint_ClearAll() {
    // Only the records are emptied. Code that holds the break word keeps it, so the breakpoints
    // have to be disarmed first or their saved words are lost.
    for (Breakpoint& breakpoint : Breakpoints)
        breakpoint = Breakpoint{0, nullptr, -1, nullptr, 0};
}

void Breakpoint_Init() {
    Breakpoint_ClearAll();
}

Breakpoint* Breakpoint_Find(const VMBuffer* code, int32_t offset) {
    if (!code) return nullptr;
    // A record in use is known by its buffer and offset together, and only the usable records are
    // searched.
    for (int32_t i = 0; i < BREAKPOINT_USABLE; ++i)
        if (Breakpoints[i].code == code && Breakpoints[i].offset == offset) return &Breakpoints[i];
    return nullptr;
}

bool Breakpoint_Add(VMBuffer* code, int32_t offset, const uint8_t* conditionCode, uint32_t conditionLength) {
    // The offset must be the start of an instruction, since a break word inside an operand would
    // change data. Preparing first also means that the code is checked before a break word is
    // written into it.
    if (!VMBuffer_Prepare(code) || VMBuffer_InstructionAt(code, offset) < 0) return false;
    // Adding the same place again succeeds and keeps the first record, with its old condition.
    if (Breakpoint_Find(code, offset)) return true;
    for (int32_t i = 0; i < BREAKPOINT_USABLE; ++i) {
        Breakpoint& breakpoint = Breakpoints[i];
        if (breakpoint.code) continue;
        // The covered word is saved now, but the code changes only at the next Breakpoint_ArmAll.
        // The condition bytes are kept by pointer, so they must outlive the breakpoint.
        breakpoint = Breakpoint{ReadWord(code->code + offset), code, offset, conditionCode, conditionLength};
        return true;
    }
    return false;
}

void Breakpoint_Remove(VMBuffer* code, int32_t offset) {
    // Like clearing them all, this does not restore the code, so it belongs between disarming and
    // arming.
    if (Breakpoint* breakpoint = Breakpoint_Find(code, offset))
        *breakpoint = Breakpoint{0, nullptr, -1, nullptr, 0};
}

void Breakpoint_ArmAll() {
    for (Breakpoint& breakpoint : Breakpoints)
        if (breakpoint.code) {
            // Arming twice does no harm: the saved word was taken when the breakpoint was added
            // and is not read again here.
            memcpy(breakpoint.code->code + breakpoint.offset, &BREAK_WORD, 4);
            BreakpointsArmed = true;
        }
}

bool Breakpoint_Armed() {
    return BreakpointsArmed;
}

void Breakpoint_DisarmAll() {
    // Writes the saved words back in the reverse of the arming order, so the lowest record is
    // restored last.
    for (int32_t i = BREAKPOINT_RECORDS - 1; i >= 0; --i)
        if (Breakpoints[i].code)
            memcpy(Breakpoints[i].code->code + Breakpoints[i].offset, &Breakpoints[i].savedInstruction, 4);
    BreakpointsArmed = false;
}
