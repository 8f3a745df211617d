#pragma once
// The interpreter's stack operations, shared by the instruction handlers. Every pop checks that the
// item lies above the running call's floor and carries the type the instruction names.

#include "Code/VM_Exec.h"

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
    *item = *top;
    context->stack.pop_back();
    context->stackBytes -= VM_StackItemSize(type);
    return true;
}
// Takes the top item of any type; the `with` state item is refused.
bool VM_PopAny(VMExecContext* context, VMItem* item);

// The item as a value (a string item's record moves into it).
ScriptValue VM_ItemToValue(const VMItem& item);

// A string item's record: a new record holding a copy of the text (null gives the empty text).
StringRecord* VM_NewStringRecord(const char* text);
// A new record that takes over a memory-manager text block (may be null).
StringRecord* VM_AdoptStringRecord(char* block);
inline const char* VM_RecordText(const StringRecord* record) {
    return record && record->text ? record->text : "";
}

// The operator handlers of VM_Operators: `conv`, the arithmetic, bitwise and shift operators, `neg`,
// `not` and `set`.
void VM_DoOperator(VMExecContext* context, uint32_t word);
