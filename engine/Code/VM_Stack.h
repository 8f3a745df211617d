#pragma once
// The interpreter's stack operations, shared by the instruction handlers. Every pop checks that the
// item lies above the running call's floor and carries the type the instruction names.

#include "Code/VM_Exec.h"

// Reports bad bytecode at the running instruction and stops the context.
void VM_BytecodeError(VMExecContext* context, const char* what);

// False (after the error) when the stack cannot grow to take the item.
bool VM_Push(VMExecContext* context, const VMItem& item);
bool VM_PushValue(VMExecContext* context, const ScriptValue& value); // takes over the value
bool VM_PushReal(VMExecContext* context, double real);

// The item `depth` places below the top (0 the top) when it lies above the floor, else null.
inline VMItem* VM_Peek(VMExecContext* context, int32_t depth) {
    int32_t index = int32_t(context->stack.size()) - 1 - depth;
    return index >= context->stackFloor ? &context->stack[size_t(index)] : nullptr;
}
// Takes the top item when it has the type; else the bytecode error and false.
bool VM_PopTyped(VMExecContext* context, uint8_t type, VMItem* item);
// Takes the top item of any type; the `with` state item is refused.
bool VM_PopAny(VMExecContext* context, VMItem* item);
// Releases what the item holds (a value's string, array or object, a string item's record).
void VM_ReleaseItem(VMItem* item);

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
