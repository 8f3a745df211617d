// The interpreter's fast loop over the decoded form of checked code. The check of VMBuffer_Prepare has
// proven what the decoding relies on (every instruction and operand inside the code, every jump onto an
// instruction), so the loop does not repeat it; what depends on the running state (the floor and type of
// every item taken, the stack's allowance, the kinds of values) is checked as before, and whatever the
// fast form does not cover goes to the checked path with the stack untouched.

#include <bit>
#include <cmath>
#include <cstring>
#include "Code/CCode.h"
#include "Value/OperatorRules.h"
#include "Value/RuntimeError.h"
#include "Code/VM_Frames.h"
#include "Code/VM_Opcodes.h"
#include "Code/VM_Stack.h"
#include "Code/VM_Word.h"
#include "Code/Code_Variable.h"
#include "Javascript/JS_Exception.h"
#include "Object/QQObjectBase.h"
#include "Platform/MemoryManager.h"
#include "Base/Process.h"

// The loop's handlers take these inline: the compiler takes the handlers of a computed-goto loop for rarely
// run code, where it would keep them calls. GCC's reading: clang takes no attribute after a definition.
#if !defined(__clang__)
[[gnu::always_inline]] inline CScript* Script_Data(int32_t index);
[[gnu::always_inline]] inline bool WholeRemainderBy(double left, int32_t divisor, double* remainder);
[[gnu::always_inline]] inline int32_t Profile_OpenMarker(int32_t category, int32_t id);
[[gnu::always_inline]] inline void Profile_CloseMarker(int32_t depth);
#endif

namespace {

constexpr int16_t SCOPE_LOCAL = -7;
constexpr uint32_t VARIABLE_NO_INDEX = 0x80000000u;    // no array index on the stack
constexpr uint32_t VARIABLE_NO_INSTANCE = 0x20000000u; // no instance kind on the stack
constexpr uint32_t VARIABLE_INSTANCE_ID = 0x40000000u;
constexpr uint32_t VARIABLE_CLEAR_FLAG = 0x10000000u;

// ---- decoding ----------------------------------------------------------------------------------------

// The entry kind of an operator the fast loop computes, by the opcode's low five bits; DOP_CHECKED else.
uint8_t ArithmeticEntry(uint8_t handler) {
    switch (handler) {
    case OP_ADD & 0x1F:
        return DOP_ADD;
    case OP_SUB & 0x1F:
        return DOP_SUB;
    case OP_MUL & 0x1F:
        return DOP_MUL;
    case OP_DIV & 0x1F:
        return DOP_DIV;
    case OP_MOD & 0x1F:
        return DOP_MOD;
    default:
        return DOP_CHECKED;
    }
}
bool IsArithmetic(uint8_t op) {
    return op >= DOP_ADD && op <= DOP_MOD;
}
bool IsComparison(uint8_t op) {
    return op >= DOP_LT && op <= DOP_GT;
}
// One of the six entry kinds of a comparison form that starts at `first`.
bool IsBranchForm(uint8_t op, uint8_t first) {
    return op >= first && op < first + 6;
}
bool IsSpecialisedBranch(uint8_t op) {
    return op >= DOP_BRANCH_LOCAL_CONSTANT && op < DOP_NAMED_OPERATOR;
}

// One instruction on its own.
VMDecoded DecodeOne(const VMBuffer* buffer, int32_t offset) {
    uint32_t word = ReadWord(buffer->code + offset);
    bool hasOperand = VM_OperandBytes(word) > 0;
    const uint8_t* operand = hasOperand ? buffer->code + offset + 4 : nullptr;
    uint8_t handler = VM_Opcode(word) & 0x1F;
    uint8_t type1 = VM_Type1(word), type2 = VM_Type2(word);
    VMDecoded entry{};
    entry.op = DOP_CHECKED;
    entry.span = 1;
    entry.type1 = type1;
    entry.type2 = type2;
    entry.code = handler;
    entry.offset = offset;
    int16_t immediate = int16_t(word & 0xFFFF);
    uint32_t w = operand ? ReadWord(operand) : 0;
    int32_t slot = int32_t(w & 0x0FFFFFFF) - VARIABLE_ID_DECLARED_BASE;
    switch (handler) {
    case OP_PUSHI & 0x1F:
        entry.op = DOP_PUSH_INT;
        entry.immediate = immediate;
        break;
    case OP_PUSHV & 0x1F:
        if (type1 == VMT_NONE) {
            entry.op = DOP_PUSH_INT;
            entry.immediate = immediate;
        } else if (type1 == VMT_INT && operand) {
            entry.op = DOP_PUSH_INT;
            entry.immediate = int32_t(w);
        } else if (type1 == VMT_DOUBLE && operand) {
            entry.op = DOP_PUSH_DOUBLE;
            memcpy(&entry.real, operand, 8);
        } else if (type1 == VMT_VARIABLE && operand && immediate == SCOPE_ARGUMENT &&
                   (w & (VARIABLE_NO_INDEX | VARIABLE_NO_INSTANCE | VARIABLE_INSTANCE_ID)) ==
                       (VARIABLE_NO_INDEX | VARIABLE_NO_INSTANCE) &&
                   (w & 0xFF00) == 0) {
            entry.op = DOP_PUSH_ARGUMENT;
            entry.index = int32_t(w & 0xFF);
        }
        break;
    case OP_PUSHL & 0x1F:
        if (operand && slot >= 0) {
            entry.op = DOP_PUSH_LOCAL;
            entry.index = slot;
        }
        break;
    case OP_POP & 0x1F:
        if (type1 == VMT_VARIABLE && type2 == VMT_VARIABLE && operand && immediate == SCOPE_LOCAL &&
            (w & (VARIABLE_NO_INDEX | VARIABLE_NO_INSTANCE)) == (VARIABLE_NO_INDEX | VARIABLE_NO_INSTANCE) &&
            slot >= 0) {
            entry.op = DOP_POP_LOCAL;
            entry.index = slot;
            entry.clearFlag = (w & VARIABLE_CLEAR_FLAG) != 0;
        }
        break;
    case OP_SET & 0x1F:
        entry.code = uint8_t((word >> 8) & 0xF);
        if (entry.code >= 1 && entry.code <= 6) entry.op = uint8_t(DOP_LT + entry.code - 1);
        break;
    case OP_B & 0x1F:
    case OP_BT & 0x1F:
    case OP_BF & 0x1F: {
        int32_t words = int32_t(word << 9) >> 9;
        int32_t target = offset + words * 4;
        entry.op = handler == (OP_B & 0x1F) ? DOP_JUMP : DOP_BRANCH;
        entry.jumpWhen = handler == (OP_BT & 0x1F);
        entry.target = target >= buffer->size ? buffer->instructionCount : buffer->IndexTable()[target / 4];
        break;
    }
    case OP_CALL & 0x1F:
        if (type1 == VMT_INT && operand && VM_DirectScriptIndex(int32_t(w)) >= 0) {
            entry.op = DOP_CALL;
            entry.index = VM_DirectScriptIndex(int32_t(w));
            entry.immediate = int32_t(word & 0xFFFF); // the argument count
        }
        break;
    case OP_RET & 0x1F:
        if (type1 == VMT_VARIABLE) entry.op = DOP_RETURN;
        break;
    default:
        entry.op = ArithmeticEntry(handler);
        break;
    }
    return entry;
}

// The operand a push gives an operator that takes it in, when its item has the type the operator takes.
bool PushedOperand(const VMDecoded& push, uint8_t type, VMOperandRef* operand) {
    switch (push.op) {
    case DOP_PUSH_INT:
        *operand = {SRC_INT, push.immediate, 0};
        return type == VMT_INT;
    case DOP_PUSH_DOUBLE:
        *operand = {SRC_DOUBLE, 0, push.real};
        return type == VMT_DOUBLE;
    case DOP_PUSH_LOCAL:
        *operand = {SRC_LOCAL, push.index, 0};
        return type == VMT_VARIABLE;
    case DOP_PUSH_ARGUMENT:
        *operand = {SRC_ARGUMENT, push.index, 0};
        return type == VMT_VARIABLE;
    default:
        return false;
    }
}

// A local or an argument of the running call.
bool IsNamed(const VMOperandRef& operand) {
    return operand.source == SRC_LOCAL || operand.source == SRC_ARGUMENT;
}

// A comparison that chooses a branch, on a local or the stack's top and a constant, or on two locals or
// arguments (i < n, i % 3 == 0), gets the entry kind that compares two reals without the general operand
// reading.
VMDecoded SpecialisedBranch(VMDecoded entry, bool constant) {
    uint8_t form;
    if (entry.left.source == SRC_LOCAL && constant)
        form = DOP_BRANCH_LOCAL_CONSTANT;
    else if (IsNamed(entry.left) && IsNamed(entry.right))
        form = DOP_BRANCH_NAMED;
    else if (entry.left.source == SRC_STACK && constant && entry.type2 == VMT_VARIABLE)
        form = DOP_BRANCH_STACK_CONSTANT;
    else
        return entry;
    entry.generic = entry.op;
    entry.op = uint8_t(form + entry.code - 1);
    if (constant) entry.real = entry.right.source == SRC_INT ? double(entry.right.index) : entry.right.real;
    return entry;
}

// An operator on a local and a constant (i + 1, i % 3), or add, sub and mul on two locals or arguments
// (argument0 + argument1), gets the entry kind that computes it on reals without the general operand
// reading.
VMDecoded Specialised(VMDecoded entry) {
    bool constant = entry.right.source == SRC_INT || entry.right.source == SRC_DOUBLE;
    if (entry.destination == DEST_BRANCH) return SpecialisedBranch(entry, constant);
    if (IsNamed(entry.left) && IsNamed(entry.right) &&
        (entry.op == DOP_ADD || entry.op == DOP_SUB || entry.op == DOP_MUL)) {
        entry.generic = entry.op;
        entry.op = DOP_NAMED_OPERATOR;
        return entry;
    }
    if (entry.left.source != SRC_LOCAL || !constant) return entry;
    double k = entry.right.source == SRC_INT ? double(entry.right.index) : entry.right.real;
    switch (entry.op) {
    case DOP_ADD:
    case DOP_SUB:
    case DOP_MUL:
        break;
    case DOP_MOD:
        // The inline remainder is by a whole divisor; any other is the operator's own entry kind's.
        if (!IsWholeDivisor(k)) return entry;
        entry.immediate = TruncateToInt32(k);
        break;
    default:
        return entry;
    }
    entry.generic = entry.op;
    entry.op = uint8_t(DOP_ADD_LOCAL_CONSTANT + (entry.op == DOP_MOD ? 3 : entry.op - DOP_ADD));
    entry.real = k;
    return entry;
}

// The run of instructions starting at `first` as one entry, when no jump enters it after its first: an
// operator with the pushes of up to two of its operands before it, and after it the pop of its result
// into a local or the bt or bf that takes a comparison.
VMDecoded Fuse(const std::vector<VMDecoded>& plain, const std::vector<bool>& jumpTargets, size_t first) {
    auto joinable = [&](size_t at) { return at < plain.size() && !jumpTargets[at]; };
    auto isOperator = [&](size_t at) { return IsArithmetic(plain[at].op) || IsComparison(plain[at].op); };
    size_t pushes = 0;
    while (pushes < 2 && !isOperator(first + pushes) && joinable(first + pushes + 1))
        ++pushes;
    size_t at = first + pushes;
    if (!isOperator(at)) return plain[first];
    VMDecoded entry = plain[at];
    if (pushes == 2 && !(PushedOperand(plain[first], entry.type2, &entry.left) &&
                         PushedOperand(plain[first + 1], entry.type1, &entry.right)))
        return plain[first];
    if (pushes == 1 && !PushedOperand(plain[first], entry.type1, &entry.right)) return plain[first];
    entry.offset = plain[first].offset;
    entry.span = uint8_t(pushes + 1);
    if (!joinable(at + 1)) return Specialised(entry);
    const VMDecoded& after = plain[at + 1];
    bool resultIsValue = entry.type1 == VMT_VARIABLE || entry.type2 == VMT_VARIABLE;
    if (IsArithmetic(entry.op) && after.op == DOP_POP_LOCAL && resultIsValue) {
        entry.destination = DEST_LOCAL;
        entry.index = after.index;
        ++entry.span;
    } else if (IsComparison(entry.op) && after.op == DOP_BRANCH) {
        entry.destination = DEST_BRANCH;
        entry.target = after.target;
        entry.jumpWhen = after.jumpWhen;
        ++entry.span;
    }
    return Specialised(entry);
}

// A local and a constant computed onto the stack, then compared with a constant choosing a branch (an
// entry that no jump enters), as one entry; `generic` keeps the first one's kind.
VMDecoded WithBranch(const VMDecoded* entries, int32_t at, const std::vector<bool>& jumpTargets,
                     int32_t count) {
    const VMDecoded& entry = entries[at];
    int32_t next = at + entry.span;
    bool computed = entry.op >= DOP_ADD_LOCAL_CONSTANT && entry.op <= DOP_MOD_LOCAL_CONSTANT &&
                    entry.destination == DEST_PUSH;
    if (!computed || next >= count || jumpTargets[size_t(next)] ||
        !IsBranchForm(entries[next].op, DOP_BRANCH_STACK_CONSTANT))
        return entry;
    const VMDecoded& branch = entries[next];
    VMDecoded fused = entry;
    fused.op = uint8_t(DOP_BRANCH_COMPUTED + branch.code - 1);
    fused.generic = entry.op;
    fused.span = uint8_t(entry.span + branch.span);
    fused.code = branch.code;
    fused.destination = DEST_BRANCH;
    fused.target = branch.target;
    fused.jumpWhen = branch.jumpWhen;
    fused.right.real = branch.real;
    return fused;
}

// A push of a local or an argument, a local-and-constant entry and an add, sub or mul of the two values
// they leave (sum + i * 2, into a local or onto the stack), as one entry when no jump enters it after its
// first; `generic` keeps the inner entry's kind, `code` the outer operator's.
VMDecoded WithOperand(const VMDecoded* entries, int32_t at, const std::vector<bool>& jumpTargets,
                      int32_t count) {
    const VMDecoded& push = entries[at];
    if ((push.op != DOP_PUSH_LOCAL && push.op != DOP_PUSH_ARGUMENT) || at + 1 >= count ||
        jumpTargets[size_t(at + 1)])
        return push;
    const VMDecoded& inner = entries[at + 1];
    int32_t next = at + 1 + inner.span;
    if (inner.op < DOP_ADD_LOCAL_CONSTANT || inner.op > DOP_MOD_LOCAL_CONSTANT ||
        inner.destination != DEST_PUSH || next >= count || jumpTargets[size_t(next)])
        return push;
    const VMDecoded& outer = entries[next];
    if ((outer.op != DOP_ADD && outer.op != DOP_SUB && outer.op != DOP_MUL) ||
        outer.left.source != SRC_STACK || outer.right.source != SRC_STACK || outer.type1 != VMT_VARIABLE ||
        outer.type2 != VMT_VARIABLE || outer.destination == DEST_BRANCH)
        return push;
    VMDecoded fused = outer;
    fused.op = DOP_NAMED_COMPUTED;
    fused.offset = push.offset;
    fused.span = uint8_t(1 + inner.span + outer.span);
    fused.left = {push.op == DOP_PUSH_LOCAL ? SRC_LOCAL : SRC_ARGUMENT, push.index, 0};
    fused.right = {SRC_LOCAL, inner.left.index, 0};
    fused.real = inner.real;
    fused.immediate = inner.immediate;
    fused.generic = inner.op;
    return fused;
}

// The pushes of one or two locals or arguments and a call.i of a script that takes them as its arguments
// (f(i, sum)), as one entry when no jump enters it after its first.
VMDecoded WithArguments(const VMDecoded* entries, int32_t at, const std::vector<bool>& jumpTargets,
                        int32_t count) {
    const VMDecoded& first = entries[at];
    auto isNamedPush = [&](int32_t i) {
        return i < count && (entries[i].op == DOP_PUSH_LOCAL || entries[i].op == DOP_PUSH_ARGUMENT) &&
               (i == at || !jumpTargets[size_t(i)]);
    };
    if (!isNamedPush(at)) return first;
    int32_t pushes = isNamedPush(at + 1) ? 2 : 1;
    int32_t callAt = at + pushes;
    if (callAt >= count || jumpTargets[size_t(callAt)] || entries[callAt].op != DOP_CALL ||
        entries[callAt].immediate != pushes)
        return first;
    auto operand = [](const VMDecoded& push) {
        return VMOperandRef{push.op == DOP_PUSH_LOCAL ? SRC_LOCAL : SRC_ARGUMENT, push.index, 0};
    };
    VMDecoded fused = entries[callAt];
    fused.op = pushes == 2 ? DOP_CALL_NAMED_TWO : DOP_CALL_NAMED;
    fused.offset = first.offset;
    fused.span = uint8_t(pushes + 1);
    fused.left = operand(first);
    if (pushes == 2) fused.right = operand(entries[at + 1]);
    return fused;
}

// add, sub or mul of two locals or arguments whose result a ret.v returns (return a + b), as one entry when
// no jump enters the ret. The ret keeps its own entry, which follows this one: the operator's own entry kind
// goes on there.
VMDecoded WithReturn(const VMDecoded* entries, int32_t at, const std::vector<bool>& jumpTargets,
                     int32_t count) {
    const VMDecoded& entry = entries[at];
    int32_t next = at + entry.span;
    if (entry.op != DOP_NAMED_OPERATOR || entry.destination != DEST_PUSH || next >= count ||
        jumpTargets[size_t(next)] || entries[next].op != DOP_RETURN)
        return entry;
    VMDecoded fused = entry;
    fused.op = DOP_NAMED_RETURN;
    return fused;
}

// ---- operands ----------------------------------------------------------------------------------------

// A number operand as the typed rules class it: a real (d, or a value holding a real or bool) or an i32
// (i, or a value holding an int32). Everything else is left to the checked path.
struct Number {
    double real;
    int32_t i32;
    bool isReal;
};

[[gnu::always_inline]] inline bool ReadNumber(const VMItem& item, Number* number) {
    switch (item.type) {
    case VMT_DOUBLE:
        number->real = item.value.real;
        number->isReal = true;
        return true;
    case VMT_INT:
        number->i32 = item.value.i32;
        number->isReal = false;
        return true;
    case VMT_VARIABLE:
        return VM_ValueNumber(item.value, number->real, number->i32, number->isReal);
    default:
        return false;
    }
}

inline double AsReal(const Number& n) {
    return n.isReal ? n.real : double(n.i32);
}

// The operators the fast form computes, by the shared rules; false leaves the pair to the checked path
// (integer division, a zero divisor).
[[gnu::always_inline]] inline bool Arithmetic(uint8_t handler, const Number& a, const Number& b,
                                              Number* out) {
    if (handler == (OP_MOD & 0x1F)) {
        // Whole reals (a loop counter) take the integer remainder inline, as the rule itself would.
        double remainder;
        if ((a.isReal || b.isReal) && WholeRemainder(AsReal(a), AsReal(b), &remainder)) {
            out->isReal = true;
            out->real = remainder;
            return true;
        }
        Operand result;
        Operand x = a.isReal ? Operand::OfReal(a.real) : Operand::OfInt32(a.i32);
        Operand y = b.isReal ? Operand::OfReal(b.real) : Operand::OfInt32(b.i32);
        if (!ModRule(x, y, &result)) return false;
        out->isReal = result.kind == Operand::Real;
        out->real = result.real;
        out->i32 = result.i32;
        return true;
    }
    if (a.isReal || b.isReal) {
        out->isReal = true;
        out->real = VM_RealArithmetic(handler, AsReal(a), AsReal(b));
        return true;
    }
    if (handler == (OP_DIV & 0x1F)) return false;
    out->isReal = false;
    out->i32 = VM_Int32Arithmetic(handler, a.i32, b.i32);
    return true;
}

// 1 or 0 by comparison kinds 1 to 6.
[[gnu::always_inline]] inline int32_t Compare(uint8_t kind, const Number& a, const Number& b) {
    double difference =
        !a.isReal && !b.isReal ? double(int32_t(uint32_t(a.i32) - uint32_t(b.i32))) : AsReal(a) - AsReal(b);
    return VM_CompareDifference(kind, difference);
}

// Writes a result over an item: a value when either operand was one, else the item of its class.
// Values move field by field, as the fast forms write them: a whole-value load of a value just written in
// parts waits for the stores to drain.
[[gnu::always_inline]] inline ScriptValue LoadValue(const ScriptValue& value) {
    ScriptValue copy;
    copy.i64 = value.i64;
    copy.flags = value.flags;
    copy.kind = value.kind;
    return copy;
}
inline void StoreValue(ScriptValue* to, const ScriptValue& value) {
    to->i64 = value.i64;
    to->flags = value.flags;
    to->kind = value.kind;
}
// ValueCopy into a stack item, field by field.
[[gnu::always_inline]] inline void CopyValue(ScriptValue* to, const ScriptValue& value) {
    StoreValue(to, value);
    uint32_t kind = ValueKind(&value);
    if (kind == VALUE_STRING || kind == VALUE_ARRAY || kind == VALUE_PTR || kind == VALUE_OBJECT)
        ValueCopyHeld(to);
}

// A number result as a value: the payload is written once, whole (an i32 zero-extended, as a zeroed
// value with its i32 set holds it), so that a later whole-payload read is served by one store.
[[gnu::always_inline]] inline ScriptValue NumberValue(const Number& result) {
    ScriptValue value;
    value.i64 = result.isReal ? std::bit_cast<int64_t>(result.real) : int64_t(uint32_t(result.i32));
    value.flags = 0;
    value.kind = result.isReal ? VALUE_REAL : VALUE_INT32;
    return value;
}

// Writes a result over an item: a value when either operand was one, else the item of its class; returns
// the item's size.
[[gnu::always_inline]] inline int32_t StoreNumber(VMItem* item, const Number& result, bool asValue) {
    ScriptValue value = NumberValue(result);
    if (!asValue) value.kind = 0;
    StoreValue(&item->value, value);
    item->type = asValue ? VMT_VARIABLE : result.isReal ? VMT_DOUBLE : VMT_INT;
    return asValue ? 16 : result.isReal ? 8 : 4;
}

inline void StoreInt(VMItem* item, int32_t value, uint8_t type) {
    item->value.i64 = int64_t(uint32_t(value));
    item->value.flags = 0;
    item->value.kind = 0;
    item->type = type;
}

// An operator's result stored into a local, as pop.v.v would store the value.
[[gnu::always_inline]] inline void StoreInLocal(ScriptValue* cell, const Number& result) {
    ScriptValue value = NumberValue(result);
    if (ValueIsReleasable(cell))
        ValueArraySet(cell, &value, ARRAY_INDEX_NONE);
    else
        StoreValue(cell, value);
}

// The slot storage of the running code's locals object (the context's) held in registers: the storage
// stays where it was made for the object's life, and the object changes only with a call or a return.
struct LocalSlots {
    ScriptValue* slots;
    uint32_t capacity;
    // The cell of a slot of 0 or more (decoding checked it) of the locals object, which must be there.
    [[gnu::always_inline]] ScriptValue* Cell(QQObjectBase* object, int32_t slot) const {
        return uint32_t(slot) < capacity ? &slots[slot] : object->SlotCell(slot);
    }
    // The cell of a slot the storage holds already; null without a locals object or beyond its storage
    // (the general entries take those).
    [[gnu::always_inline]] ScriptValue* StoredCell(int32_t slot) const {
        if (uint32_t(slot) >= capacity) [[unlikely]]
            return nullptr;
        return &slots[slot];
    }
};
[[gnu::always_inline]] inline LocalSlots LocalsOf(QQObjectBase* object) {
    bool stored = object && object->slots;
    return {stored ? object->slots : nullptr, stored ? uint32_t(object->slotCapacity) : 0};
}

// The running call's arguments: the item index of argument 0 (the others below it) and their count.
struct CallArguments {
    int32_t base;
    int32_t count;
};

// An operator's operand by its source; false leaves the instruction to the checked path. A stack operand
// lies `depth` items below the top (the operands before it took the ones above); its bytes add to `taken`.
[[gnu::always_inline]] inline bool ReadOperand(const VMOperandRef& operand, uint8_t type, const VMItem* items,
                                               int32_t top, int32_t floor, const LocalSlots& locals,
                                               QQObjectBase* localsObject, const CallArguments& arguments,
                                               int32_t* depth, int32_t* taken, Number* number) {
    // Tests in a chain rather than a switch: a jump table here would be one more indirect jump.
    if (operand.source == SRC_STACK) {
        int32_t at = top - 1 - *depth;
        if (at < floor || items[at].type != type || !ReadNumber(items[at], number)) return false;
        ++*depth;
        *taken += VM_StackItemSize(type);
        return true;
    }
    if (operand.source == SRC_INT) {
        number->i32 = operand.index;
        number->isReal = false;
        return true;
    }
    if (operand.source == SRC_LOCAL)
        return localsObject && VM_ValueNumber(LoadValue(*locals.Cell(localsObject, operand.index)),
                                              number->real, number->i32, number->isReal);
    if (operand.source == SRC_DOUBLE) {
        number->real = operand.real;
        number->isReal = true;
        return true;
    }
    int32_t at = arguments.base - operand.index;
    return operand.index < arguments.count && at >= 0 && items[at].type == VMT_VARIABLE &&
           VM_ValueNumber(LoadValue(items[at].value), number->real, number->i32, number->isReal);
}

// What a local-and-constant entry computes on a real (`kind` its kind, `k` its constant, `divisor` the
// constant of a remainder); false where the inline remainder does not take the local's number.
[[gnu::always_inline]] inline bool LocalConstant(uint8_t kind, double x, double k, int32_t divisor,
                                                 double* result) {
    if (kind == DOP_MOD_LOCAL_CONSTANT) return WholeRemainderBy(x, divisor, result);
    switch (kind) {
    case DOP_ADD_LOCAL_CONSTANT:
        *result = x + k;
        return true;
    case DOP_SUB_LOCAL_CONSTANT:
        *result = x - k;
        return true;
    default:
        *result = x * k;
        return true;
    }
}

// Whether push.l.v and push.v of an argument both push a value of the kind as it is (set, no array). A
// real, the usual argument, takes one test.
[[gnu::always_inline]] inline bool PushableKind(uint32_t kind) {
    return kind == VALUE_REAL || (kind != VALUE_UNSET && kind != VALUE_ARRAY);
}
// A pushable value of the kind copied onto the stack, as ValueCopy copies it.
[[gnu::always_inline]] inline void PushCopy(VMItem* item, const ScriptValue& value, uint32_t kind) {
    StoreValue(&item->value, LoadValue(value));
    if (kind != VALUE_REAL &&
        (kind == VALUE_STRING || kind == VALUE_ARRAY || kind == VALUE_PTR || kind == VALUE_OBJECT))
        ValueCopyHeld(&item->value);
    item->type = VMT_VARIABLE;
}

// Whether a pop.v.v stores the value into a local as it is: a plain number (no reference, not unset); a
// real, the usual one, takes one test.
[[gnu::always_inline]] inline bool StoredPlain(const ScriptValue& value) {
    uint32_t kind = ValueKind(&value);
    return kind == VALUE_REAL || !(kind == VALUE_UNSET || kind == VALUE_OBJECT || ValueIsReleasable(&value));
}

// Whether the innermost frame returns here: there is one, and its items from its arguments' base up to `end`
// (where the returned value lies) are all values holding nothing to release, which go at once.
[[gnu::always_inline]] inline bool PlainFrameItems(const VMExecContext* context, const VMItem* items,
                                                   int32_t end) {
    if (context->depth == 0 || context->frames.empty()) return false;
    for (const VMItem* at = items + context->frames.back().itemBase; at < items + end; ++at)
        if (at->type != VMT_VARIABLE || ValueIsReleasable(&at->value)) return false;
    return true;
}
// As PlainFrameItems, without looking when the loop knows: `plainCall` (the frame's arguments, which lie
// below `floor`, are plain values) and nothing above them.
[[gnu::always_inline]] inline bool ReturnsPlain(bool plainCall, int32_t floor, const VMExecContext* context,
                                                const VMItem* items, int32_t end) {
    return (plainCall && end == floor) || PlainFrameItems(context, items, end);
}

// Whether `span` more instructions stay within the limit of a loop that has one, which then counts them.
template <bool Limited>
[[gnu::always_inline]] inline bool WithinLimit(VMExecContext* context, uint64_t limit, int32_t span) {
    if constexpr (Limited) {
        if (context->instructions + uint64_t(span) > limit) return false;
        context->instructions += uint64_t(span);
    }
    return true;
}

// The entry at the context's pc (the end's entry at or past the end); null after the error when pc is
// not at an instruction.
[[gnu::always_inline]] inline const VMDecoded* EntryAt(VMExecContext* context) {
    const VMBuffer* code = context->code;
    int32_t pc = context->pc;
    if (pc >= code->size) return VM_Decoded(code) + code->instructionCount;
    int32_t number = pc >= 0 && !(pc & 3) ? code->IndexTable()[pc / 4] : -1;
    if (number < 0) [[unlikely]] {
        VM_BytecodeError(context, "resumed off an instruction");
        return nullptr;
    }
    return VM_Decoded(code) + number;
}

template <bool Limited> void RunFast(VMExecContext* context, const void* const** table);

// Where each entry goes on: its handler, its next entry, and for a branch the entry by its condition.
void LinkEntries(VMDecoded* entries, int32_t count) {
    static const void* const* const handlers = [] {
        const void* const* table;
        RunFast<false>(nullptr, &table);
        return table;
    }();
    for (int32_t i = 0; i <= count; ++i) {
        VMDecoded& entry = entries[i];
        entry.handler = handlers[entry.op];
        entry.next = entries + i + entry.span;
        entry.inPlace = entry.destination == DEST_LOCAL && entry.left.source == SRC_LOCAL &&
                        entry.index == entry.left.index;
        bool branches = entry.op == DOP_JUMP || entry.op == DOP_BRANCH || entry.destination == DEST_BRANCH;
        entry.branches = branches;
        const VMDecoded* target = branches ? entries + entry.target : entry.next;
        bool always = entry.op == DOP_JUMP;
        entry.branchTo[0] = always || !entry.jumpWhen ? target : entry.next;
        entry.branchTo[1] = always || entry.jumpWhen ? target : entry.next;
    }
}

// A b onto a comparison that chooses a branch (a loop's jump back to its test) as a copy of that entry
// that stands for the b too, so that the jump takes no step of its own.
VMDecoded JumpedInto(const VMDecoded* entries, int32_t at) {
    const VMDecoded& jump = entries[at];
    if (jump.op != DOP_JUMP) return jump;
    const VMDecoded& target = entries[jump.target];
    if (!IsSpecialisedBranch(target.op) || target.span >= 255) return jump;
    VMDecoded joined = target;
    joined.offset = jump.offset;
    joined.span = uint8_t(target.span + 1);
    joined.branches = uint8_t(target.branches + 1);
    return joined;
}

} // namespace

void VM_Decode(VMBuffer* buffer, const std::vector<bool>& jumpTargets) {
    int32_t count = buffer->instructionCount;
    std::vector<VMDecoded> plain;
    plain.reserve(size_t(count));
    for (int32_t at = 0; at < buffer->size;) {
        plain.push_back(DecodeOne(buffer, at));
        uint32_t word = ReadWord(buffer->code + at);
        at += 4 + VM_OperandBytes(word);
    }
    auto* entries = static_cast<VMDecoded*>(VEL_ALLOC(uint32_t(count + 1) * sizeof(VMDecoded), true));
    for (size_t i = 0; i < plain.size(); ++i)
        entries[i] = Fuse(plain, jumpTargets, i);
    for (int32_t i = 0; i < count; ++i) {
        entries[i] = WithBranch(entries, i, jumpTargets, count);
        entries[i] = WithOperand(entries, i, jumpTargets, count);
        entries[i] = WithArguments(entries, i, jumpTargets, count);
        entries[i] = WithReturn(entries, i, jumpTargets, count);
    }
    entries[count].op = DOP_END;
    entries[count].span = 0;
    entries[count].offset = buffer->size;
    LinkEntries(entries, count);
    for (int32_t i = 0; i < count; ++i)
        entries[i] = JumpedInto(entries, i);
    MemoryManager_Free(buffer->convertedCode);
    buffer->convertedCode = entries;
}

namespace {

// The loop, counting its instructions against VM_InstructionLimit when `Limited`. With a table it only
// answers its handlers by entry kind there: an entry keeps the address of its handler in the loop without
// a limit (which only the loop itself can name), the loop with one looks it up.
template <bool Limited> void RunFast(VMExecContext* context, const void* const** table) {
    static const void* const handlers[] = {
        &&checked,
        &&end,
        &&push_int,
        &&push_double,
        &&push_local,
        &&push_argument,
        &&pop_local,
        &&op_add,
        &&op_sub,
        &&op_mul,
        &&op_div,
        &&op_mod,
        &&op_lt,
        &&op_le,
        &&op_eq,
        &&op_ne,
        &&op_ge,
        &&op_gt,
        &&jump,
        &&branch,
        &&call,
        &&ret,
        &&add_local_constant,
        &&sub_local_constant,
        &&mul_local_constant,
        &&mod_local_constant,
#define SIX_LABELS(FORM) &&FORM##_lt, &&FORM##_le, &&FORM##_eq, &&FORM##_ne, &&FORM##_ge, &&FORM##_gt
        SIX_LABELS(branch_local_constant),
        SIX_LABELS(branch_named),
        SIX_LABELS(branch_stack_constant),
        SIX_LABELS(branch_computed),
#undef SIX_LABELS
        &&named_operator,
        &&named_computed,
        &&call_named,
        &&call_named_two,
        &&named_return,
    };
    static_assert(sizeof(handlers) / sizeof(handlers[0]) == DOP_COUNT && DOP_NAMED_RETURN + 1 == DOP_COUNT);
    if (table) {
        *table = handlers;
        return;
    }
    const uint64_t limit = VM_InstructionLimit;
    const VMDecoded* ip;
    LocalSlots locals;
    CallArguments arguments;
    CCode* callee;      // of a call being entered
    int32_t calleeArgc; // and its argument count
    // The innermost frame was entered by this loop with real numbers for arguments, and only this loop's
    // entries ran in it since: none of them writes an argument, makes locals, changes self or other or sets
    // an exception handler. False when not known.
    bool plainCall;
    VMItem* items;
    int32_t top, bytes, floor;
    uint32_t branches; // VM_BranchCounter, counted in a register between instructions

// The stack's state and the running call's arguments live in locals between instructions and go back into
// the context before anything else may look at it.
#define SAVE()                                                                                               \
    do {                                                                                                     \
        context->stack.count = top;                                                                          \
        context->stackBytes = bytes;                                                                         \
        context->stackFloor = floor;                                                                         \
        context->argBase = arguments.base;                                                                   \
        context->argCount = arguments.count;                                                                 \
        VM_BranchCounter = branches;                                                                         \
    } while (0)
#define LOAD()                                                                                               \
    do {                                                                                                     \
        locals = LocalsOf(context->locals);                                                                  \
        arguments = {context->argBase, context->argCount};                                                   \
        items = context->stack.items;                                                                        \
        top = context->stack.count;                                                                          \
        bytes = context->stackBytes;                                                                         \
        floor = context->stackFloor;                                                                         \
        branches = VM_BranchCounter;                                                                         \
        plainCall = false;                                                                                   \
    } while (0)
#define DISPATCH()                                                                                           \
    do {                                                                                                     \
        if constexpr (Limited) {                                                                             \
            if ((context->instructions += ip->span) > limit) [[unlikely]]                                    \
                goto over_limit;                                                                             \
            goto* handlers[ip->op];                                                                          \
        }                                                                                                    \
        goto * ip->handler;                                                                                  \
    } while (0)
// Counts the entry's branch instructions and goes on at the entry the branch chooses by its condition (0 or
// 1): a branch of its own for each way, which the processor predicts, rather than a load the next step would
// wait for. Messages are pumped whenever the count passes a multiple of 4,096.
#define BRANCH_BY(CONDITION)                                                                                 \
    do {                                                                                                     \
        branches += ip->branches;                                                                            \
        if ((branches & 0xFFF) < ip->branches) [[unlikely]] {                                                \
            ip = ip->branchTo[(CONDITION) ? 1 : 0];                                                          \
            goto pump_messages;                                                                              \
        }                                                                                                    \
        if (CONDITION) {                                                                                     \
            ip = ip->branchTo[1];                                                                            \
            DISPATCH();                                                                                      \
        }                                                                                                    \
        ip = ip->branchTo[0];                                                                                \
        DISPATCH();                                                                                          \
    } while (0)

// The value of a local or an argument operand as VAR; where the general entry must read it (no locals
// storage holds the slot, an argument the call does not have, or no value there) it does FAIL instead.
#define NAMED_OPERAND(VAR, OPERAND, FAIL)                                                                    \
    const ScriptValue* VAR;                                                                                  \
    {                                                                                                        \
        const int32_t index_ = (OPERAND).index;                                                              \
        if ((OPERAND).source == SRC_LOCAL) {                                                                 \
            if (uint32_t(index_) >= locals.capacity) FAIL;                                                   \
            VAR = &locals.slots[index_];                                                                     \
        } else {                                                                                             \
            const int32_t at_ = arguments.base - index_;                                                     \
            if (index_ >= arguments.count || at_ < 0 || items[at_].type != VMT_VARIABLE) FAIL;               \
            VAR = &items[at_].value;                                                                         \
        }                                                                                                    \
    }

    LOAD();
    ip = EntryAt(context);
    if (!ip) return;
    DISPATCH();

checked : {
    SAVE();
    // The fetch of VM_Fetch, from what decoding already knows to lie inside the code.
    const uint8_t* at = context->code->code + ip->offset;
    uint32_t word = ReadWord(at);
    int32_t operandBytes = VM_OperandBytes(word);
    context->lastPc = ip->offset;
    context->pc = ip->offset + 4 + operandBytes;
    VM_Execute(context, word, operandBytes > 0 ? at + 4 : nullptr);
    if (JS_ExceptionUnwinding() && !VM_TakeException(context)) [[unlikely]]
        return;
    goto entered;
}

end:
    SAVE();
    if (context->depth == 0 || context->frames.empty()) return;
    // Called code that runs off its end returns the number 0.
    VM_PopFrame(context);
    VM_PushReal(context, 0.0);
    LOAD();
    ip = EntryAt(context);
    if (!ip) return;
    DISPATCH();

push_int:
    if (bytes + 4 > context->stackSize) goto checked;
    StoreInt(&items[top++], ip->immediate, VMT_INT);
    bytes += 4;
    ++ip;
    DISPATCH();

push_double:
    if (bytes + 8 > context->stackSize) goto checked;
    StoreInt(&items[top], 0, VMT_DOUBLE);
    items[top++].value.real = ip->real;
    bytes += 8;
    ++ip;
    DISPATCH();

push_local : {
    if (!context->locals || bytes + 16 > context->stackSize) goto checked;
    ScriptValue cell = LoadValue(*locals.Cell(context->locals, ip->index));
    if (ValueKind(&cell) == VALUE_UNSET) goto checked;
    CopyValue(&items[top].value, cell);
    items[top++].type = VMT_VARIABLE;
    bytes += 16;
    ++ip;
    DISPATCH();
}

push_argument : {
    int32_t at = arguments.base - ip->index;
    if (ip->index >= arguments.count || at < 0 || items[at].type != VMT_VARIABLE ||
        bytes + 16 > context->stackSize)
        goto checked;
    ScriptValue cell = LoadValue(items[at].value);
    uint32_t kind = ValueKind(&cell);
    if (kind == VALUE_UNSET || kind == VALUE_ARRAY) goto checked;
    CopyValue(&items[top].value, cell);
    items[top++].type = VMT_VARIABLE;
    bytes += 16;
    ++ip;
    DISPATCH();
}

pop_local : {
    // An unset value is the checked path's: object-style code refuses to store it.
    if (!context->locals || top - 1 < floor || items[top - 1].type != VMT_VARIABLE ||
        ValueKind(&items[top - 1].value) == VALUE_UNSET)
        goto checked;
    ScriptValue value = LoadValue(items[top - 1].value);
    --top;
    bytes -= 16;
    if (ip->clearFlag) value.flags &= ~2u;
    ScriptValue* cell = locals.Cell(context->locals, ip->index);
    // A plain number over a plain number is a store; anything holding a reference (an object value is
    // noted with the owner stack) goes through the value layer.
    if (!ValueIsReleasable(cell) && !ValueIsReleasable(&value) && ValueKind(&value) != VALUE_OBJECT) {
        StoreValue(cell, value);
    } else {
        SAVE();
        ValueArraySet(cell, &value, ARRAY_INDEX_NONE);
        ValueRelease(&value);
    }
    ++ip;
    DISPATCH();
}

// An operator with its operands from their sources and its result to its place. Operands are read before
// anything changes, so that the checked path can take over at any refusal.
#define READ_OPERANDS()                                                                                      \
    Number a{}, b{};                                                                                         \
    int32_t depth = 0, taken = 0;                                                                            \
    if (!ReadOperand(ip->right, ip->type1, items, top, floor, locals, context->locals, arguments, &depth,    \
                     &taken, &b) ||                                                                          \
        !ReadOperand(ip->left, ip->type2, items, top, floor, locals, context->locals, arguments, &depth,     \
                     &taken, &a))                                                                            \
        goto checked;
#define ARITHMETIC(HANDLER)                                                                                  \
    {                                                                                                        \
        READ_OPERANDS();                                                                                     \
        Number result{};                                                                                     \
        if (!Arithmetic(HANDLER & 0x1F, a, b, &result)) goto checked;                                        \
        if (ip->destination == DEST_LOCAL) {                                                                 \
            if (!context->locals) goto checked;                                                              \
            top -= depth;                                                                                    \
            bytes -= taken;                                                                                  \
            StoreInLocal(locals.Cell(context->locals, ip->index), result);                                   \
        } else {                                                                                             \
            bool isValue = ip->type1 == VMT_VARIABLE || ip->type2 == VMT_VARIABLE;                           \
            if (bytes - taken + 16 > context->stackSize) goto checked;                                       \
            top -= depth;                                                                                    \
            bytes += StoreNumber(&items[top++], result, isValue) - taken;                                    \
        }                                                                                                    \
        ip = ip->next;                                                                                       \
        DISPATCH();                                                                                          \
    }
#define COMPARISON(KIND)                                                                                     \
    {                                                                                                        \
        READ_OPERANDS();                                                                                     \
        int32_t holds = Compare(KIND, a, b);                                                                 \
        if (ip->destination != DEST_BRANCH && bytes - taken + 4 > context->stackSize) goto checked;          \
        top -= depth;                                                                                        \
        bytes -= taken;                                                                                      \
        if (ip->destination == DEST_BRANCH) {                                                                \
            BRANCH_BY(holds);                                                                                \
        } else {                                                                                             \
            StoreInt(&items[top++], holds, VMT_BOOL);                                                        \
            bytes += 4;                                                                                      \
            ip = ip->next;                                                                                   \
        }                                                                                                    \
        DISPATCH();                                                                                          \
    }

// A local holding a real and a constant: the rules' real arithmetic, which the general entry would apply.
#define LOCAL_CONSTANT(KIND)                                                                                 \
    {                                                                                                        \
        ScriptValue* from = locals.StoredCell(ip->left.index);                                               \
        if (!from || ValueKind(from) != VALUE_REAL) goto* handlers[ip->generic];                             \
        Number result{};                                                                                     \
        result.isReal = true;                                                                                \
        if (!LocalConstant(KIND, from->real, ip->real, ip->immediate, &result.real))                         \
            goto* handlers[ip->generic];                                                                     \
        if (ip->inPlace) {                                                                                   \
            /* the local holds a real: the number changes and the flags clear; the kind, the same, is        \
               written with them, so that a later read of both is served by one store */                     \
            from->real = result.real;                                                                        \
            from->flags = 0;                                                                                 \
            from->kind = VALUE_REAL;                                                                         \
        } else if (ip->destination == DEST_LOCAL) {                                                          \
            StoreInLocal(locals.Cell(context->locals, ip->index), result);                                   \
        } else {                                                                                             \
            if (bytes + 16 > context->stackSize) goto* handlers[ip->generic];                                \
            bytes += StoreNumber(&items[top++], result, true);                                               \
        }                                                                                                    \
        ip = ip->next;                                                                                       \
        DISPATCH();                                                                                          \
    }

// A comparison of two reals choosing a branch by its kind (1 to 6); any other operands are the general
// entry's.
#define BRANCH_ON(KIND, DIFFERENCE)                                                                          \
    {                                                                                                        \
        int32_t holds = VM_CompareDifference(KIND, DIFFERENCE);                                              \
        BRANCH_BY(holds);                                                                                    \
    }

#define BRANCH_LOCAL_CONSTANT(KIND)                                                                          \
    {                                                                                                        \
        const ScriptValue* from = locals.StoredCell(ip->left.index);                                         \
        if (!from || ValueKind(from) != VALUE_REAL) goto* handlers[ip->generic];                             \
        BRANCH_ON(KIND, from->real - ip->real);                                                              \
    }

#define BRANCH_NAMED(KIND)                                                                                   \
    {                                                                                                        \
        NAMED_OPERAND(left, ip->left, goto* handlers[ip->generic]);                                          \
        NAMED_OPERAND(right, ip->right, goto* handlers[ip->generic]);                                        \
        if (ValueKind(left) != VALUE_REAL || ValueKind(right) != VALUE_REAL) goto* handlers[ip->generic];    \
        BRANCH_ON(KIND, left->real - right->real);                                                           \
    }

#define BRANCH_STACK_CONSTANT(KIND)                                                                          \
    {                                                                                                        \
        if (top - 1 < floor || items[top - 1].type != VMT_VARIABLE ||                                        \
            ValueKind(&items[top - 1].value) != VALUE_REAL)                                                  \
            goto* handlers[ip->generic];                                                                     \
        const double x = items[top - 1].value.real;                                                          \
        --top;                                                                                               \
        bytes -= VM_StackItemSize(VMT_VARIABLE);                                                             \
        BRANCH_ON(KIND, x - ip->real);                                                                       \
    }

// A local and a constant computed and the result compared with a constant (i % 3 == 0), choosing a
// branch; a local that holds no real, or a remainder the inline rule does not take, is the checked path's.
#define BRANCH_COMPUTED(KIND)                                                                                \
    {                                                                                                        \
        const ScriptValue* from = locals.StoredCell(ip->left.index);                                         \
        if (!from || ValueKind(from) != VALUE_REAL || bytes + 16 > context->stackSize) goto checked;         \
        double result;                                                                                       \
        if (!LocalConstant(ip->generic, from->real, ip->real, ip->immediate, &result)) goto checked;         \
        BRANCH_ON(KIND, result - ip->right.real);                                                            \
    }

// The six entry kinds of a comparison form, in the order of the comparison kinds.
#define SIX_KINDS(FORM, BODY)                                                                                \
    FORM##_lt : BODY(1) FORM##_le : BODY(2) FORM##_eq : BODY(3) FORM##_ne : BODY(4) FORM##_ge                \
        : BODY(5) FORM##_gt : BODY(6)

    SIX_KINDS(branch_local_constant, BRANCH_LOCAL_CONSTANT)
    SIX_KINDS(branch_named, BRANCH_NAMED)
    SIX_KINDS(branch_stack_constant, BRANCH_STACK_CONSTANT)
    SIX_KINDS(branch_computed, BRANCH_COMPUTED)

// A local or an argument and a local-and-constant result under add, sub or mul (sum + i * 2), as the
// entries it joins would compute it on reals; anything else is the checked path's.
named_computed : {
    NAMED_OPERAND(left, ip->left, goto checked);
    const ScriptValue* inner = locals.StoredCell(ip->right.index);
    double right;
    if (!inner || ValueKind(left) != VALUE_REAL || ValueKind(inner) != VALUE_REAL ||
        bytes + 32 > context->stackSize ||
        !LocalConstant(ip->generic, inner->real, ip->real, ip->immediate, &right))
        goto checked;
    Number result{};
    result.isReal = true;
    result.real = VM_RealArithmetic(ip->code, left->real, right);
    if (ip->destination == DEST_LOCAL)
        StoreInLocal(locals.Cell(context->locals, ip->index), result);
    else
        bytes += StoreNumber(&items[top++], result, true);
    ip = ip->next;
    DISPATCH();
}

// add, sub or mul of two locals or arguments holding reals: the rules' real arithmetic.
named_operator : {
    NAMED_OPERAND(left, ip->left, goto * handlers[ip->generic]);
    NAMED_OPERAND(right, ip->right, goto * handlers[ip->generic]);
    if (ValueKind(left) != VALUE_REAL || ValueKind(right) != VALUE_REAL) goto* handlers[ip->generic];
    Number result{};
    result.isReal = true;
    result.real = VM_RealArithmetic(ip->code, left->real, right->real);
    if (ip->destination == DEST_LOCAL) {
        if (!context->locals) goto* handlers[ip->generic];
        StoreInLocal(locals.Cell(context->locals, ip->index), result);
    } else {
        if (bytes + 16 > context->stackSize) goto* handlers[ip->generic];
        bytes += StoreNumber(&items[top++], result, true);
    }
    ip = ip->next;
    DISPATCH();
}

add_local_constant:
    LOCAL_CONSTANT(DOP_ADD_LOCAL_CONSTANT);
sub_local_constant:
    LOCAL_CONSTANT(DOP_SUB_LOCAL_CONSTANT);
mul_local_constant:
    LOCAL_CONSTANT(DOP_MUL_LOCAL_CONSTANT);
mod_local_constant:
    LOCAL_CONSTANT(DOP_MOD_LOCAL_CONSTANT);

op_add:
    ARITHMETIC(OP_ADD);
op_sub:
    ARITHMETIC(OP_SUB);
op_mul:
    ARITHMETIC(OP_MUL);
op_div:
    ARITHMETIC(OP_DIV);
op_mod:
    ARITHMETIC(OP_MOD);
op_lt:
    COMPARISON(1);
op_le:
    COMPARISON(2);
op_eq:
    COMPARISON(3);
op_ne:
    COMPARISON(4);
op_ge:
    COMPARISON(5);
op_gt:
    COMPARISON(6);

jump:
    BRANCH_BY(1);

branch : {
    if (top - 1 < floor || (items[top - 1].type != VMT_INT && items[top - 1].type != VMT_BOOL)) goto checked;
    int32_t taken = items[top - 1].value.i32 != 0;
    --top;
    bytes -= 4;
    BRANCH_BY(taken);
}

// Window messages pumped between two entries (`ip` the next). A debugger that connected meanwhile, or
// breakpoints armed, step and pause the code from here on, which only the debugger loop does.
pump_messages:
    SAVE();
    ProcessMessages();
    branches = VM_BranchCounter;
    plainCall = false;
    if (BreakpointsArmed || VM_DebuggerConnected) [[unlikely]] {
        context->pc = ip->offset;
        goto entered;
    }
    DISPATCH();

// A call of a script's bytecode and the return from it, without the checked dispatch; what they do not
// cover (a compiled or missing script, an argument that is no value, a stack that must grow, the outermost
// code's return, a returning frame holding more than plain values) is the checked path's.
// Enters `callee`'s code with the `calleeArgc` values on top as its arguments. The call.i instruction (its
// word and the function id) ends the entry, and an entry follows every instruction (the end's after the
// last). One place for every call kind: the frame's writing inlined once.
enter_call : {
    const VMDecoded* resume = ip->next;
    VM_PushCallFrame(context, callee, calleeArgc,
                     {resume->offset, top, arguments.base, arguments.count, floor, context->locals, resume});
    bytes += VM_FRAME_BYTES;
    arguments = {top - 1, calleeArgc};
    floor = top;
    locals = LocalsOf(nullptr);
    ip = VM_Decoded(callee->code);
    DISPATCH();
}

call : {
    int32_t argc = ip->immediate;
    if (top - argc < floor || bytes + VM_CALL_HEADROOM > context->stackSize) goto checked;
    for (int32_t i = 1; i <= argc; ++i)
        if (items[top - i].type != VMT_VARIABLE) goto checked;
    callee = VM_PreparedScript(ip->index);
    if (!callee) goto checked;
    calleeArgc = argc;
    plainCall = false;
    goto enter_call;
}

// The pushes of a call's arguments from locals or arguments and the call as one step, when each holds a
// value both push kinds take (set, no array) and the call takes the rest; else the first push is the
// checked path's. One entry kind for each count of arguments (1 or 2).
#define CALL_NAMED(ARGC)                                                                                     \
    {                                                                                                        \
        NAMED_OPERAND(first, ip->left, goto checked);                                                        \
        const ScriptValue* second = first;                                                                   \
        if constexpr (ARGC == 2) {                                                                           \
            NAMED_OPERAND(pushedSecond, ip->right, goto checked);                                            \
            second = pushedSecond;                                                                           \
        }                                                                                                    \
        const uint32_t firstKind = ValueKind(first), secondKind = ValueKind(second);                         \
        if (!PushableKind(firstKind) || !PushableKind(secondKind) ||                                         \
            bytes + ARGC * 16 + VM_CALL_HEADROOM > context->stackSize)                                       \
            goto checked;                                                                                    \
        callee = VM_PreparedScript(ip->index);                                                               \
        if (!callee) goto checked;                                                                           \
        plainCall = firstKind == VALUE_REAL && secondKind == VALUE_REAL;                                     \
        PushCopy(&items[top++], *first, firstKind);                                                          \
        if constexpr (ARGC == 2) PushCopy(&items[top++], *second, secondKind);                               \
        bytes += ARGC * 16;                                                                                  \
        calleeArgc = ARGC;                                                                                   \
        goto enter_call;                                                                                     \
    }

call_named:
    CALL_NAMED(1);
call_named_two:
    CALL_NAMED(2);

// The returned value (a variable) goes to the caller, past the innermost frame's items (all plain,
// ReturnsPlain), at the return `ip`. A macro, so that a return of a number known at the return is stored
// as such.
#define RETURN_TO_CALLER(RETURNED)                                                                           \
    {                                                                                                        \
        const VMFrame& frame = context->frames.back();                                                       \
        const int32_t base = frame.itemBase;                                                                 \
        bytes -= (top - base) * VM_StackItemSize(VMT_VARIABLE) + VM_FRAME_BYTES;                             \
        top = base;                                                                                          \
        const VMDecoded* resume = frame.resume;                                                              \
        if (plainCall)                                                                                       \
            VM_LeaveUntouchedFrame(context); /* the frame stays readable */                                  \
        else                                                                                                 \
            VM_LeaveFrame(context);                                                                          \
        arguments = {frame.argBase, frame.argCount};                                                         \
        floor = frame.stackFloor;                                                                            \
        locals = LocalsOf(frame.locals);                                                                     \
        plainCall = false;                                                                                   \
        /* The caller's next step the store of the result into a local (sum = f(...)): a plain number over   \
           a plain number goes into its cell here, as that step would store it. */                           \
        if (resume && resume->op == DOP_POP_LOCAL && StoredPlain(RETURNED) &&                                \
            uint32_t(resume->index) < locals.capacity && !ValueIsReleasable(&locals.slots[resume->index]) && \
            WithinLimit<Limited>(context, limit, resume->span)) {                                            \
            if (resume->clearFlag) RETURNED.flags &= ~2u;                                                    \
            StoreValue(&locals.slots[resume->index], RETURNED);                                              \
            ip = resume->next;                                                                               \
            DISPATCH();                                                                                      \
        }                                                                                                    \
        StoreValue(&items[top].value, RETURNED);                                                             \
        items[top++].type = VMT_VARIABLE;                                                                    \
        bytes += VM_StackItemSize(VMT_VARIABLE);                                                             \
        if (!resume) [[unlikely]] {                                                                          \
            context->lastPc = ip->offset;                                                                    \
            context->pc = frame.pc;                                                                          \
            SAVE();                                                                                          \
            goto entered;                                                                                    \
        }                                                                                                    \
        ip = resume;                                                                                         \
        DISPATCH();                                                                                          \
    }

ret : {
    if (top - 1 < floor || items[top - 1].type != VMT_VARIABLE ||
        !ReturnsPlain(plainCall, floor, context, items, top - 1))
        goto checked;
    ScriptValue returned = LoadValue(items[top - 1].value);
    --top;
    bytes -= VM_StackItemSize(VMT_VARIABLE);
    RETURN_TO_CALLER(returned);
}

// add, sub or mul of two locals or arguments holding reals, returned: the result goes to the caller without
// the stack. Where the return is not the fast one, the operator's entry pushes the result and the ret's
// own entry, which follows, returns it.
named_return : {
    NAMED_OPERAND(left, ip->left, goto * handlers[ip->generic]);
    NAMED_OPERAND(right, ip->right, goto * handlers[ip->generic]);
    if (ValueKind(left) != VALUE_REAL || ValueKind(right) != VALUE_REAL ||
        !ReturnsPlain(plainCall, floor, context, items, top) || !WithinLimit<Limited>(context, limit, 1))
        goto named_operator;
    Number result{};
    result.isReal = true;
    result.real = VM_RealArithmetic(ip->code, left->real, right->real);
    ScriptValue returned = NumberValue(result);
    ip = ip->next; // the ret's entry
    RETURN_TO_CALLER(returned);
}

// After code was entered or left: as after the checked path. A debugger that connected meanwhile (while a
// built-in ran) steps and pauses the code from here on, which only the debugger loop does.
entered:
    if (BreakpointsArmed || VM_DebuggerConnected) [[unlikely]] {
        VM_RunLoop(context);
        return;
    }
    LOAD();
    ip = EntryAt(context);
    if (!ip) return;
    DISPATCH();

over_limit: // only the loop with a limit comes here
    __attribute__((unused));
    SAVE();
    VMError(context, "Instruction limit of %llu reached", static_cast<unsigned long long>(limit));

#undef SAVE
#undef LOAD
#undef DISPATCH
#undef COUNT_BRANCH
#undef GO_BY
#undef READ_OPERANDS
#undef ARITHMETIC
#undef COMPARISON
#undef LOCAL_CONSTANT
#undef BRANCH_ON
#undef BRANCH_LOCAL_CONSTANT
#undef BRANCH_NAMED
#undef BRANCH_STACK_CONSTANT
#undef BRANCH_COMPUTED
#undef SIX_KINDS
#undef NAMED_OPERAND
#undef CALL_NAMED
#undef RETURN_TO_CALLER
}

} // namespace

void VM_RunLoopFast(VMExecContext* context) {
    if (VM_InstructionLimit)
        RunFast<true>(context, nullptr);
    else
        RunFast<false>(context, nullptr);
}
