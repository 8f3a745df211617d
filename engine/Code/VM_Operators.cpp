// The interpreter's operators: each takes its operands off the stack by the type codes of its word,
// resolves them to a class of number (or a string, a bool), computes through the rules it shares with
// compiled code where the rules are the same, and pushes the result in the width its operand types give.

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include "Value/OperatorRules.h"
#include "Value/RuntimeError.h"
#include "Code/VM_Opcodes.h"
#include "Code/VM_Stack.h"
#include "Value/Value_Compare.h"
#include "Value/ValueOperators.h"
#include "Platform/MemoryManager.h"

namespace {

// An operand after resolution: a number class of the shared rules, or one of the interpreter's own.
struct Term {
    enum Class { D, I, L, B, F, S, U, Refused } cls;
    double real;
    int32_t i32;
    int64_t i64;
    StringRecord* str;

    Operand AsOperand() const {
        return cls == D ? Operand::OfReal(real) : cls == I ? Operand::OfInt32(i32) : Operand::OfInt64(i64);
    }
    bool IsNumber() const { return cls == D || cls == I || cls == L; }
};

Term FromOperand(const Operand& operand) {
    Term term{};
    term.cls = operand.kind == Operand::Real ? Term::D : operand.kind == Operand::Int32 ? Term::I : Term::L;
    term.real = operand.real;
    term.i32 = operand.i32;
    term.i64 = operand.i64;
    return term;
}

// Texts that mark an operator's refusals.
struct OperatorTexts {
    const char* name;
    const char* right;            // side marker of a refused right value
    const char* left;             // of a refused left value
    const char* valueStringRight; // side of a string value; null: strings are operands
    const char* valueStringLeft;
    const char* stringRight; // side of an `s` item
    const char* stringLeft;
    const char* pair; // a refused pair
};

constexpr OperatorTexts AddTexts{"DoAdd", ":1:",   ":2:",   nullptr,
                                 nullptr, nullptr, nullptr, "DoAdd :: Execution Error"};
constexpr OperatorTexts SubTexts{"DoSub", ":1:", ":2:", "::", "::", "::", "::", "DoSub:: Execution Error"};
constexpr OperatorTexts MulTexts{"DoMul", "",      "",      nullptr,
                                 nullptr, nullptr, nullptr, "DoMul :: Execution Error"};
constexpr OperatorTexts DivTexts{"DoDiv", ":1:", ":2:", ":1:", "::", "::", "::", "DoDiv :: Execution Error"};
constexpr OperatorTexts RemTexts{"DoRem", ":1:", ":2:", ":1:", "::", "::", "::", "DoRem :: Execution Error"};
constexpr OperatorTexts ModTexts{"DoMod", ":1:", ":2:", ":1:", "::", "::", "::", "DoMod :: Execution Error"};
constexpr OperatorTexts AndTexts{"DoAnd", ":1:", ":2:", ":1:", ":2:", "::", "::", "DoAnd :: Execution Error"};
constexpr OperatorTexts OrTexts{"DoOr", ":1:", ":2:", ":1:", ":2:", "::", ":2:", "DoOr :: Execution Error"};
constexpr OperatorTexts XorTexts{
    "DoXor", ":1:", ":2:", ":1:", ":2:", ":1:", ":2:", "DoXor :: Execution Error"};
constexpr OperatorTexts ShlTexts{"DoShl", "::", ":2:", "::", ":2:", "::", ":2:", "DoShl :: Execution Error"};
constexpr OperatorTexts ShrTexts{
    "DoShr", ":1:", ":2:", ":1:", ":2:", ":1:", ":2:", "DoShr :: Execution Error"};

void RefuseString(VMExecContext* context, const OperatorTexts& texts, const char* side) {
    VMError(context, "%s %s Execution Engine - Cannot operate on string type", texts.name, side);
}

// The multiply's refusals carry no operator name; its left side calls an array malformed.
void RefuseMulValue(VMExecContext* context, uint32_t kind, bool right) {
    if (kind == VALUE_PTR || kind == VALUE_UNDEFINED || (right && kind == VALUE_ARRAY))
        VMError(context, "%s", OperandRefusalText(kind));
    else
        VMError(context, "Variable is malformed");
}

// An item that is not a value (d f i l b s), as its term.
Term ItemTerm(const VMItem& item) {
    Term term{};
    switch (item.type) {
    case VMT_DOUBLE:
        term.cls = Term::D;
        term.real = item.value.real;
        break;
    case VMT_INT:
        term.cls = Term::I;
        term.i32 = item.value.i32;
        break;
    case VMT_LONG:
        term.cls = Term::L;
        term.i64 = item.value.i64;
        break;
    case VMT_BOOL:
        term.cls = Term::B;
        term.i32 = item.value.i32;
        break;
    case VMT_FLOAT:
        term.cls = Term::F;
        memcpy(&term.i32, &item.value.i32, 4);
        break;
    default:
        term.cls = Term::S;
        term.str = item.value.str;
        break;
    }
    return term;
}

// A value holding a number or a string, as its term (a bool counts as a real); false for other kinds.
bool ValueTerm(const ScriptValue& value, Term* term) {
    *term = Term{};
    switch (ValueKind(&value)) {
    case VALUE_REAL:
    case VALUE_BOOL:
        term->cls = Term::D;
        term->real = value.real;
        return true;
    case VALUE_INT32:
        term->cls = Term::I;
        term->i32 = value.i32;
        return true;
    case VALUE_INT64:
        term->cls = Term::L;
        term->i64 = value.i64;
        return true;
    case VALUE_STRING:
        term->cls = Term::S;
        term->str = value.str;
        return true;
    default:
        return false;
    }
}

// Reads an operand of the typed rules; false after reporting a refused one.
bool Resolve(VMExecContext* context, const VMItem& item, const OperatorTexts& texts, bool right, Term* term) {
    bool isValue = item.type == VMT_VARIABLE;
    if (!isValue) {
        *term = ItemTerm(item);
    } else if (!ValueTerm(item.value, term)) {
        uint32_t kind = ValueKind(&item.value);
        if (&texts == &MulTexts)
            RefuseMulValue(context, kind, right);
        else
            VMError(context, "%s %s %s", texts.name, right ? texts.right : texts.left,
                    OperandRefusalText(kind));
        return false;
    }
    const char* stringSide = isValue ? (right ? texts.valueStringRight : texts.valueStringLeft)
                                     : (right ? texts.stringRight : texts.stringLeft);
    if (term->cls == Term::S && stringSide) {
        RefuseString(context, texts, stringSide);
        return false;
    }
    return true;
}

// Pushes a result: a value when either operand was one, else the item of its class.
void PushTerm(VMExecContext* context, const Term& result, bool asValue) {
    VMItem item{};
    switch (result.cls) {
    case Term::D:
        item.type = VMT_DOUBLE;
        item.value.real = result.real;
        break;
    case Term::I:
        item.type = VMT_INT;
        item.value.i32 = result.i32;
        break;
    case Term::L:
        item.type = VMT_LONG;
        item.value.i64 = result.i64;
        break;
    case Term::B:
        item.type = VMT_BOOL;
        item.value.i32 = result.i32;
        break;
    case Term::S:
        item.type = VMT_STRING;
        item.value.str = result.str;
        break;
    default:
        return;
    }
    if (!asValue) {
        VM_Push(context, item);
        return;
    }
    ScriptValue value;
    switch (result.cls) {
    case Term::D:
        ValueSetReal(&value, result.real);
        break;
    case Term::I:
        value.i64 = 0;
        value.i32 = result.i32;
        value.flags = 0;
        value.kind = VALUE_INT32;
        break;
    case Term::B:
        ValueSetReal(&value, result.i32 != 0 ? 1.0 : 0.0);
        value.kind = VALUE_BOOL;
        break;
    default:
        value = VM_ItemToValue(item);
        break;
    }
    VM_PushValue(context, value);
}

// ---- binary operators --------------------------------------------------------------------------------

enum class Op { Add, Sub, Mul, Div, Rem, Mod, And, Or, Xor, Shl, Shr };

// The opcode's low five bits, by which the shared arithmetic names the four operators.
uint8_t HandlerOf(Op op) {
    return op == Op::Add ? OP_ADD : op == Op::Sub ? OP_SUB : op == Op::Mul ? OP_MUL : OP_DIV;
}

const OperatorTexts& TextsOf(Op op) {
    static const OperatorTexts* const table[] = {&AddTexts, &SubTexts, &MulTexts, &DivTexts,
                                                 &RemTexts, &ModTexts, &AndTexts, &OrTexts,
                                                 &XorTexts, &ShlTexts, &ShrTexts};
    return *table[int(op)];
}

// The d/d, d/i, d/l, i/d, l/d pairs and the integer pairs.
bool NumberPair(const Term& a, const Term& b) {
    return a.IsNumber() && b.IsNumber();
}
bool IntegerPair(const Term& a, const Term& b) {
    return (a.cls == Term::I || a.cls == Term::L) && (b.cls == Term::I || b.cls == Term::L);
}

Term Concatenate(const Term& a, const Term& b) {
    const char* left = VM_RecordText(a.str);
    const char* right = VM_RecordText(b.str);
    size_t leftBytes = strlen(left), rightBytes = strlen(right);
    char* block = static_cast<char*>(VEL_ALLOC(uint32_t(leftBytes + rightBytes + 1), false));
    memcpy(block, left, leftBytes);
    memcpy(block + leftBytes, right, rightBytes + 1);
    Term result{};
    result.cls = Term::S;
    result.str = VM_AdoptStringRecord(block);
    return result;
}

// A repetition longer than this is refused rather than built.
constexpr int64_t REPEAT_LIMIT = 0x7FFFFFFE;

bool Repeat(VMExecContext* context, const Term& count, const Term& text, Term* result) {
    int32_t times = count.cls == Term::D ? TruncateToInt32(count.real) : count.i32;
    const char* piece = VM_RecordText(text.str);
    int64_t pieceBytes = int64_t(strlen(piece));
    int64_t total = times > 0 ? pieceBytes * times : 0;
    if (total > REPEAT_LIMIT) {
        VMError(context, "DoMul :: string repetition is too long");
        return false;
    }
    char* block = static_cast<char*>(VEL_ALLOC(uint32_t(total + 1), false));
    for (int64_t i = 0; i < total; i += pieceBytes)
        memcpy(block + i, piece, size_t(pieceBytes));
    block[total] = 0;
    *result = Term{};
    result->cls = Term::S;
    result->str = VM_AdoptStringRecord(block);
    return true;
}

bool Arithmetic(VMExecContext* context, Op op, const Term& a, const Term& b, Term* result) {
    if (op == Op::Add && a.cls == Term::S && b.cls == Term::S) {
        *result = Concatenate(a, b);
        return true;
    }
    if (op == Op::Mul && (a.cls == Term::D || a.cls == Term::I) && b.cls == Term::S)
        return Repeat(context, a, b, result);
    if (!NumberPair(a, b)) {
        VMError(context, "%s", TextsOf(op).pair);
        return false;
    }
    Operand x = a.AsOperand(), y = b.AsOperand();
    if (HasReal(x, y)) {
        *result = FromOperand(Operand::OfReal(VM_RealArithmetic(HandlerOf(op), x.AsReal(), y.AsReal())));
        return true;
    }
    if (op == Op::Div && y.Wide() == 0) {
        VMError(context, "DoDiv :: Divide by zero");
        return false;
    }
    if (BothInt32(x, y)) {
        int32_t value =
            op == Op::Div ? WrappingQuotient(x.i32, y.i32) : VM_Int32Arithmetic(HandlerOf(op), x.i32, y.i32);
        *result = FromOperand(Operand::OfInt32(value));
        return true;
    }
    uint64_t l = uint64_t(x.Wide()), r = uint64_t(y.Wide());
    int64_t value = op == Op::Add   ? int64_t(l + r)
                    : op == Op::Sub ? int64_t(l - r)
                    : op == Op::Mul ? int64_t(l * r)
                                    : WrappingQuotient(x.Wide(), y.Wide());
    *result = FromOperand(Operand::OfInt64(value));
    return true;
}

bool Bitwise(VMExecContext* context, Op op, const Term& a, const Term& b, Term* result) {
    BitwiseOp bitwise = op == Op::And ? BitwiseOp::And : op == Op::Or ? BitwiseOp::Or : BitwiseOp::Xor;
    if (NumberPair(a, b)) {
        *result = FromOperand(BitwiseRule(bitwise, a.AsOperand(), b.AsOperand()));
        return true;
    }
    if (a.cls == Term::B && b.cls == Term::B) {
        bool x = a.i32 != 0, y = b.i32 != 0;
        *result = Term{};
        result->cls = Term::B;
        result->i32 = op == Op::And ? (x && y) : op == Op::Or ? (x || y) : (x != y);
        return true;
    }
    bool realAndBool = (a.cls == Term::D && b.cls == Term::B) || (a.cls == Term::B && b.cls == Term::D);
    if (realAndBool && op != Op::Xor) {
        const Term& real = a.cls == Term::D ? a : b;
        const Term& flag = a.cls == Term::B ? a : b;
        int64_t whole = TruncateToInt64(real.real);
        int64_t value = op == Op::And ? whole & int64_t(flag.i32) : whole | int64_t(flag.i32 == 1 ? 1 : 0);
        *result = FromOperand(Operand::OfReal(double(value)));
        return true;
    }
    VMError(context, "%s", TextsOf(op).pair);
    return false;
}

bool Compute(VMExecContext* context, Op op, uint32_t word, const Term& a, const Term& b, Term* result) {
    switch (op) {
    case Op::Add:
    case Op::Sub:
    case Op::Mul:
    case Op::Div:
        return Arithmetic(context, op, a, b, result);
    case Op::And:
    case Op::Or:
    case Op::Xor:
        return Bitwise(context, op, a, b, result);
    default:
        break;
    }
    if (!NumberPair(a, b)) {
        VMError(context, "%s", TextsOf(op).pair);
        return false;
    }
    Operand x = a.AsOperand(), y = b.AsOperand(), out;
    switch (op) {
    case Op::Rem:
        if (!IntDivRule(x, y, &out)) {
            VMError(context, "DoRem :: Divide by zero");
            return false;
        }
        break;
    case Op::Mod:
        if (!ModRule(x, y, &out)) {
            VMError(context, "DoMod :: Divide by zero");
            return false;
        }
        break;
    case Op::Shl:
        out = ShiftLeftRule(x, y);
        break;
    default:
        out = ShiftRightRule(x, y, (word & 0x8000) != 0);
        break;
    }
    *result = FromOperand(out);
    return true;
}

void BinaryOperator(VMExecContext* context, Op op, uint32_t word) {
    uint8_t rightType = VM_Type1(word), leftType = VM_Type2(word);
    VMItem right, left;
    if (!VM_PopTyped(context, rightType, &right)) return;
    if (!VM_PopTyped(context, leftType, &left)) {
        VM_ReleaseItem(&right);
        return;
    }
    const OperatorTexts& texts = TextsOf(op);
    Term a, b, result;
    bool ok = Resolve(context, right, texts, true, &b) && Resolve(context, left, texts, false, &a) &&
              Compute(context, op, word, a, b, &result);
    if (ok) PushTerm(context, result, rightType == VMT_VARIABLE || leftType == VMT_VARIABLE);
    VM_ReleaseItem(&right);
    VM_ReleaseItem(&left);
}

// ---- unary operators ---------------------------------------------------------------------------------

void Negate(VMExecContext* context, uint32_t word, bool complement) {
    uint8_t type = VM_Type1(word);
    if (type > VMT_STRING) return;
    VMItem* item = VM_Peek(context, 0);
    if (!item || item->type != type) {
        VM_BytecodeError(context, "operand missing");
        return;
    }
    const char* name = complement ? "DoNot" : "DoNeg";
    switch (type) {
    case VMT_DOUBLE:
        item->value.real =
            complement ? BitNotRule(Operand::OfReal(item->value.real)).real : -item->value.real;
        return;
    case VMT_FLOAT: {
        float single;
        memcpy(&single, &item->value.i32, 4);
        single = complement ? float(~TruncateToInt32(single)) : -single;
        memcpy(&item->value.i32, &single, 4);
        return;
    }
    case VMT_INT:
        item->value.i32 = complement ? BitNotRule(Operand::OfInt32(item->value.i32)).i32
                                     : NegateRule(Operand::OfInt32(item->value.i32)).i32;
        return;
    case VMT_LONG:
        item->value.i64 = complement ? BitNotRule(Operand::OfInt64(item->value.i64)).i64
                                     : NegateRule(Operand::OfInt64(item->value.i64)).i64;
        return;
    case VMT_BOOL:
        item->value.i32 =
            complement ? (item->value.i32 == 0 ? 1 : 0) : int32_t(0 - uint32_t(item->value.i32));
        return;
    case VMT_STRING:
        VMError(context, "%s :: Execution Engine - Cannot operate on string type", name);
        return;
    default:
        break;
    }
    ScriptValue* value = &item->value;
    uint32_t kind = ValueKind(value);
    if (kind == VALUE_REAL || kind == VALUE_BOOL || kind == VALUE_INT32 || kind == VALUE_INT64) {
        if (complement)
            ValueBitNot(value);
        else
            ValueNegate(value);
        return;
    }
    if (kind == VALUE_STRING)
        VMError(context, "%s %s Execution Engine - Cannot operate on string type", name,
                complement ? "::" : ":1:");
    else if (!complement)
        VMError(context, "DoNeg :1: %s", OperandRefusalText(kind));
    else if (kind == VALUE_ARRAY)
        VMError(context, "DoNot :: illegal array use");
    else
        VMError(context, "DoNot :: Malformed variable");
}

// ---- comparison --------------------------------------------------------------------------------------

bool ResolveCompared(VMExecContext* context, const VMItem& item, bool right, Term* term) {
    if (item.type != VMT_VARIABLE) {
        *term = ItemTerm(item);
        return true;
    }
    const ScriptValue& value = item.value;
    if (ValueTerm(value, term)) return true;
    switch (ValueKind(&value)) {
    case VALUE_ARRAY:
    case VALUE_PTR:
    case VALUE_OBJECT:
        // Compared by identity: the whole pointer, so no two live references compare equal by accident.
        term->cls = Term::L;
        term->i64 = int64_t(reinterpret_cast<intptr_t>(value.ptr));
        return true;
    case VALUE_UNDEFINED:
        term->cls = Term::U;
        term->i32 = value.i32;
        return true;
    default:
        VMError(context, "DoSet :%d: Malformed variable", right ? 1 : 2);
        return false;
    }
}

// A missing record equals the empty text and stands above any other, on either side.
int32_t CompareTexts(const StringRecord* a, const StringRecord* b) {
    if (!a || !b) return *VM_RecordText(a) || *VM_RecordText(b) ? 1 : 0;
    int32_t c = strcmp(VM_RecordText(a), VM_RecordText(b));
    return c < 0 ? -1 : c > 0 ? 1 : 0;
}

// 1 or 0 for kinds 1 to 6 of the typed comparison.
int32_t CompareTyped(int32_t kind, const Term& a, const Term& b) {
    double difference;
    bool integral32 = (a.cls == Term::I || a.cls == Term::B) && (b.cls == Term::I || b.cls == Term::B);
    if (a.cls == Term::S && b.cls == Term::S) {
        int32_t c = CompareTexts(a.str, b.str);
        switch (kind) {
        case 1:
            return c < 0;
        case 2:
            return c <= 0;
        case 3:
            return c == 0;
        case 4:
            return c != 0;
        case 5:
            return c >= 0;
        default:
            return c > 0;
        }
    }
    if (integral32) {
        difference = double(int32_t(uint32_t(a.i32) - uint32_t(b.i32)));
    } else if (NumberPair(a, b) && (a.cls == Term::D || b.cls == Term::D)) {
        difference = a.AsOperand().AsReal() - b.AsOperand().AsReal();
    } else if (IntegerPair(a, b)) {
        difference = double(int64_t(uint64_t(a.AsOperand().Wide()) - uint64_t(b.AsOperand().Wide())));
    } else if ((a.cls == Term::D && b.cls == Term::B) || (a.cls == Term::B && b.cls == Term::D)) {
        double left = a.cls == Term::D ? a.real : double(a.i32);
        double right = b.cls == Term::D ? b.real : double(b.i32);
        difference = double(TruncateToInt32(left - right));
    } else if (a.cls == Term::B && b.cls == Term::S) {
        difference = double(a.i32 - (b.str ? 1 : 0));
    } else if (a.cls == Term::S && b.cls == Term::B) {
        difference = double((a.str ? 1 : 0) - b.i32);
    } else if (a.cls == Term::U && b.cls == Term::U) {
        difference = double(int32_t(uint32_t(a.i32) - uint32_t(b.i32)));
    } else {
        return kind == 4 ? 1 : 0;
    }
    return VM_CompareDifference(uint8_t(kind), difference);
}

void Compare(VMExecContext* context, uint32_t word) {
    int32_t kind = int32_t((word >> 8) & 0xF);
    VMItem right, left;
    if (!VM_PopTyped(context, VM_Type1(word), &right)) return;
    if (!VM_PopTyped(context, VM_Type2(word), &left)) {
        VM_ReleaseItem(&right);
        return;
    }
    Term a, b;
    if (kind < 1 || kind > 6) {
        // Comparison kind 0 gives false; kinds 7 to 15 are the script-object runtime's, not run here.
        if (kind != 0) VMError(context, "DoSet :: comparison kind %d needs the script-object runtime", kind);
    }
    bool ok = kind >= 1 && kind <= 6 && ResolveCompared(context, right, true, &b) &&
              ResolveCompared(context, left, false, &a);
    if (kind == 0 || ok) {
        VMItem result{};
        result.type = VMT_BOOL;
        result.value.i32 = ok ? CompareTyped(kind, a, b) : 0;
        VM_Push(context, result);
    }
    VM_ReleaseItem(&right);
    VM_ReleaseItem(&left);
}

// ---- conversion --------------------------------------------------------------------------------------

// The source of `conv`, values resolved by kind; false after a refusal.
bool ResolveConverted(VMExecContext* context, const VMItem& item, Term* term) {
    if (item.type != VMT_VARIABLE) {
        *term = ItemTerm(item);
        return true;
    }
    const ScriptValue& value = item.value;
    if (value.kind == VALUE_UNSET) {
        VMError(context, "DoConv :1: Could not find variable");
        return false;
    }
    if (value.kind > VALUE_UNSET) {
        VMError(context, "DoConv :1: Malformed variable");
        return false;
    }
    if (ValueTerm(value, term)) return true;
    switch (value.kind) {
    case VALUE_ARRAY:
        VMError(context, "DoConv :1: illegal array use");
        return false;
    case VALUE_PTR:
        VMError(context, "DoConv :1: illegal pointer use");
        return false;
    case VALUE_UNDEFINED:
    case VALUE_NULL:
        term->cls = Term::B;
        term->i32 = 0;
        return true;
    default:
        VMError(context, "DoConv :1: Malformed variable");
        return false;
    }
}

float SourceFloat(const Term& term) {
    float single;
    memcpy(&single, &term.i32, 4);
    return single;
}

StringRecord* PrintedRecord(const char* format, ...) __attribute__((format(printf, 1, 2)));
StringRecord* PrintedRecord(const char* format, ...) {
    char text[64];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof text, format, args);
    va_end(args);
    return VM_NewStringRecord(text);
}

StringRecord* ToText(const Term& s) {
    switch (s.cls) {
    case Term::D:
        return PrintedRecord("%g", s.real);
    case Term::F:
        return PrintedRecord("%g", double(SourceFloat(s)));
    case Term::I:
        return PrintedRecord("%d", s.i32);
    case Term::L:
        return PrintedRecord("%lld", static_cast<long long>(s.i64));
    case Term::B:
        return VM_NewStringRecord(s.i32 != 0 ? "true" : "false");
    default:
        return nullptr;
    }
}

void Convert(VMExecContext* context, uint32_t word) {
    uint8_t from = VM_Type1(word), to = VM_Type2(word);
    if (from > VMT_STRING) return;
    VMItem source;
    if (!VM_PopTyped(context, from, &source)) return;
    Term s;
    if (!ResolveConverted(context, source, &s)) {
        VM_ReleaseItem(&source);
        return;
    }
    // A string source keeps its record only where the destination is a string or a value.
    bool keepRecord = s.cls == Term::S && (to == VMT_STRING || to == VMT_VARIABLE);
    const char* text = s.cls == Term::S ? VM_RecordText(s.str) : "";
    double real = s.cls == Term::D   ? s.real
                  : s.cls == Term::F ? SourceFloat(s)
                  : s.cls == Term::L ? double(s.i64)
                                     : double(s.i32);
    VMItem result{};
    result.type = to;
    switch (to) {
    case VMT_DOUBLE:
        result.value.real = s.cls == Term::F   ? double(TruncateToInt32(SourceFloat(s)))
                            : s.cls == Term::B ? (s.i32 != 0 ? 1.0 : 0.0)
                            : s.cls == Term::S ? atof(text)
                                               : real;
        break;
    case VMT_FLOAT: {
        float single = s.cls == Term::B   ? (s.i32 != 0 ? 1.0f : 0.0f)
                       : s.cls == Term::S ? float(atof(text))
                                          : float(real);
        memcpy(&result.value.i32, &single, 4);
        break;
    }
    case VMT_INT:
        result.value.i32 = s.cls == Term::D   ? TruncateToInt32(s.real)
                           : s.cls == Term::F ? TruncateToInt32(SourceFloat(s))
                           : s.cls == Term::L ? int32_t(s.i64)
                           : s.cls == Term::B ? (s.i32 != 0)
                           : s.cls == Term::S ? atoi(text)
                                              : s.i32;
        break;
    case VMT_LONG:
        result.value.i64 = s.cls == Term::D   ? TruncateToInt64(s.real)
                           : s.cls == Term::F ? TruncateToInt64(SourceFloat(s))
                           : s.cls == Term::L ? s.i64
                           : s.cls == Term::B ? (s.i32 != 0)
                           : s.cls == Term::S ? int64_t(atoi(text))
                                              : int64_t(s.i32);
        break;
    case VMT_BOOL:
        result.value.i32 = s.cls == Term::D || s.cls == Term::F ? real > 0.5
                           : s.cls == Term::S                   ? strcmp(text, "true") == 0
                           : s.cls == Term::B                   ? s.i32 != 0
                                                                : real > 0;
        break;
    case VMT_STRING:
        result.value.str = s.cls == Term::S ? s.str : ToText(s);
        break;
    case VMT_VARIABLE: {
        ScriptValue value;
        if (s.cls == Term::L) {
            value.i64 = s.i64;
            value.flags = 0;
            value.kind = VALUE_INT64;
        } else if (s.cls == Term::B) {
            ValueSetReal(&value, s.i32 != 0 ? 1.0 : 0.0);
            value.kind = VALUE_BOOL;
        } else if (s.cls == Term::S) {
            value.str = s.str;
            value.flags = 0;
            value.kind = VALUE_STRING;
        } else {
            ValueSetReal(&value, real);
        }
        if (!keepRecord) VM_ReleaseItem(&source);
        VM_PushValue(context, value);
        return;
    }
    default:
        VMError(context, "DoConv :: Execution Error");
        VM_ReleaseItem(&source);
        return;
    }
    if (!keepRecord) VM_ReleaseItem(&source);
    VM_Push(context, result);
}

} // namespace

void VM_DoOperator(VMExecContext* context, uint32_t word) {
    switch (VM_Opcode(word) & 0x1F) {
    case 7:
        Convert(context, word);
        break;
    case 8:
        BinaryOperator(context, Op::Mul, word);
        break;
    case 9:
        BinaryOperator(context, Op::Div, word);
        break;
    case 10:
        BinaryOperator(context, Op::Rem, word);
        break;
    case 11:
        BinaryOperator(context, Op::Mod, word);
        break;
    case 12:
        BinaryOperator(context, Op::Add, word);
        break;
    case 13:
        BinaryOperator(context, Op::Sub, word);
        break;
    case 14:
        BinaryOperator(context, Op::And, word);
        break;
    case 15:
        BinaryOperator(context, Op::Or, word);
        break;
    case 16:
        BinaryOperator(context, Op::Xor, word);
        break;
    case 17:
        Negate(context, word, false);
        break;
    case 18:
        Negate(context, word, true);
        break;
    case 19:
        BinaryOperator(context, Op::Shl, word);
        break;
    case 20:
        BinaryOperator(context, Op::Shr, word);
        break;
    case 21:
        Compare(context, word);
        break;
    default:
        break;
    }
}
