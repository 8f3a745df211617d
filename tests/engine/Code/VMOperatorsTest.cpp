// The interpreter's operators: result widths, the typed tables, comparisons, conversions and every
// refusal text; and the opcode names and source positions of the code dump.

#include "tests/support/RuntimeErrorCapture.h"
#include "tests/support/VMAssembler.h"

#include "Code/Code_Function.h"
#include "Code/VM_Exec.h"
#include "Code/VM_Opcodes.h"

#include <gtest/gtest.h>
#include <cstdlib>
#include <string>

namespace {

// Produces an int32 value, which push.i with conv.i.v cannot do because that conversion yields a
// real. The whole 64-bit field is cleared first, since the assignment after it sets just 32 bits.
// The argument is read as a real, so callers must pass one.
void F_Int32(ScriptValue* result, CInstance*, CInstance*, int32_t, ScriptValue* args) {
    result->i64 = 0;
    result->i32 = int32_t(args[0].real);
    result->flags = 0;
    result->kind = VALUE_INT32;
}
void F_Int64(ScriptValue* result, CInstance*, CInstance*, int32_t, ScriptValue* args) {
    result->i64 = int64_t(args[0].real);
    result->flags = 0;
    result->kind = VALUE_INT64;
}
void F_Text(ScriptValue* result, CInstance*, CInstance*, int32_t, ScriptValue*) {
    ValueMakeString(result, "xy");
}
// A string value without a text record, which the comparison tests need to pin how a missing text
// is ordered.
void F_NullText(ScriptValue* result, CInstance*, CInstance*, int32_t, ScriptValue*) {
    result->str = nullptr;
    result->flags = 0;
    result->kind = VALUE_STRING;
}
void F_Array(ScriptValue* result, CInstance*, CInstance*, int32_t, ScriptValue*) {
    result->flags = 0;
    result->kind = VALUE_ARRAY;
    result->arr = ArrayRecordCreate(result);
}
// The target is static so that its address stays valid after the call returns.
void F_Pointer(ScriptValue* result, CInstance*, CInstance*, int32_t, ScriptValue*) {
    static int target;
    result->ptr = &target;
    result->flags = 0;
    result->kind = VALUE_PTR;
}
void F_Undefined(ScriptValue* result, CInstance*, CInstance*, int32_t, ScriptValue*) {
    ValueSetUndefined(result);
}
// Stands for the kinds that have no refusal of their own and end in the "Malformed variable"
// texts.
void F_Null(ScriptValue* result, CInstance*, CInstance*, int32_t, ScriptValue*) {
    result->i64 = 0;
    result->flags = 0;
    result->kind = VALUE_NULL;
}

// Looks the name up first, so that registering again, as when the suite is repeated in one
// process, adds no duplicate.
void Register(const char* name, BuiltinFunctionCode code) {
    int32_t id;
    if (!BuiltinFunction_Find(name, &id)) BuiltinFunction_Add(name, code, -1, 0);
}

// Runs a piece of assembler text and turns the outcome into one string, so a test is a list of
// texts and expected answers. The producers are registered once for the suite, before a program
// calls them by name.
struct Operators : testing::Test {
    static void SetUpTestSuite() {
        Register("fx_op_int32", F_Int32);
        Register("fx_op_int64", F_Int64);
        Register("fx_op_text", F_Text);
        Register("fx_op_nulltext", F_NullText);
        Register("fx_op_array", F_Array);
        Register("fx_op_ptr", F_Pointer);
        Register("fx_op_undefined", F_Undefined);
        Register("fx_op_null", F_Null);
    }
    // The limit is global and keeps a wrongly assembled loop from hanging the test; TearDown puts
    // it back to 0 for whatever runs next.
    void SetUp() override { VM_InstructionLimit = 10000; }
    void TearDown() override { VM_InstructionLimit = 0; }

    // The captured error text, not the return value of program.Run, decides between a value and a
    // refusal. A program that stops without ret.v and without an error leaves the result
    // undefined, which prints as a kind number and so cannot pass for a number or a text. The
    // answer is built before the result is freed, as it may be copied from the result's string.
    static std::string Run(const std::string& text) {
        VMTestProgram program(text);
        RuntimeErrorCapture errors;
        ScriptValue result;
        ValueSetUndefined(&result);
        program.Run(&result);
        std::string answer = errors.Text().empty() ? Printed(&result) : "error: " + errors.Text();
        ValueFree(&result);
        return answer;
    }
    // The suffix tells the widths apart: a real 5 prints as 5, an int32 as 5i and an int64 as 5l.
    // Seventeen significant digits are enough to distinguish any two doubles, so a rounding
    // difference shows up. A null string prints like an empty one.
    static std::string Printed(const ScriptValue* value) {
        char text[64];
        switch (ValueKind(value)) {
        case VALUE_REAL:
            snprintf(text, sizeof text, "%.17g", value->real);
            return text;
        case VALUE_STRING:
            return "\"" + std::string(value->str && value->str->text ? value->str->text : "") + "\"";
        case VALUE_INT32:
            return std::to_string(value->i32) + "i";
        case VALUE_INT64:
            return std::to_string(value->i64) + "l";
        case VALUE_BOOL:
            return value->real != 0 ? "true" : "false";
        default:
            return "kind " + std::to_string(ValueKind(value));
        }
    }
};

// Leaves an int32 value on the stack: conv.i.v first turns n into the real that the builtin reads
// from its argument.
const std::string Int32Value(int n) {
    return "push.i " + std::to_string(n) + "\nconv.i.v\ncall.i fx_op_int32 1\n";
}
const std::string Int64Value(int n) {
    return "push.i " + std::to_string(n) + "\nconv.i.v\ncall.i fx_op_int64 1\n";
}

struct Case {
    std::string text;
    std::string expected;
};

// A mismatch does not stop the loop, and the program text is printed with it to identify the
// failing row.
void Check(const std::vector<Case>& cases) {
    for (const Case& c : cases)
        EXPECT_EQ(Operators::Run(c.text), c.expected) << c.text;
}

// A conv from the expected width proves the width: it refuses an item of any other type.
TEST_F(Operators, ResultsTakeTheWidthTheirOperandTypesGive) {
    // Type letters name the top operand first, so add.i.d has the int on top of the double. The
    // rows that start from a value return without a conv, since their sum is already a value. In
    // the last row each push.i takes 8 bytes and the add 4, so the refused conv.d.v stands at
    // offset 20.
    Check({
        {"push.d 1.5\npush.i 2\nadd.i.d\nconv.d.v\nret.v\n", "3.5"},
        {"push.i 2\npush.i 3\nadd.i.i\nconv.i.v\nret.v\n", "5"},
        {"push.l 2\npush.i 3\nadd.i.l\nconv.l.v\nret.v\n", "5l"},
        {"push.i 2\nconv.i.v\npush.d 1\nadd.d.v\nret.v\n", "3"},
        {Int32Value(4) + "push.i 3\nadd.i.v\nret.v\n", "7i"},
        {Int64Value(4) + "push.i 3\nadd.i.v\nret.v\n", "7l"},
        {"push.i 2\npush.i 3\nadd.i.i\nconv.d.v\nret.v\n",
         "error: Bad bytecode at offset 20: the stack's top item has another type"},
    });
}

TEST_F(Operators, ArithmeticFollowsItsPairs) {
    // A string is repeated only when it is the top operand and the count lies below it; the
    // reverse order is refused. Counts of 0 and -2 give an empty string. Integer division by zero
    // is refused, while two doubles give inf. -2147483648 / -1 keeps its value because 2147483648
    // does not fit an int32. rem is the integer quotient: 7.9 and 2 act as 7 / 2 = 3, and a
    // divisor of 0.5 becomes 0 and is refused. mod keeps fractions, takes the dividend's sign and
    // treats 1e-11 as zero.
    Check({
        {"push.i 3\npush.s \"ab\"\nmul.s.i\nconv.s.v\nret.v\n", "\"ababab\""},
        {"push.i 0\npush.s \"ab\"\nmul.s.i\nconv.s.v\nret.v\n", "\"\""},
        {"push.d -2\npush.s \"ab\"\nmul.s.d\nconv.s.v\nret.v\n", "\"\""},
        {"push.s \"ab\"\npush.i 3\nmul.i.s\n", "error: DoMul :: Execution Error"},
        {"push.s \"a\"\npush.d 1\nadd.d.s\n", "error: DoAdd :: Execution Error"},
        {"push.d 1\npush.s \"a\"\nadd.s.d\n", "error: DoAdd :: Execution Error"},
        {"push.s \"ab\"\npush.s \"cd\"\nadd.s.s\nconv.s.v\nret.v\n", "\"abcd\""},
        {"push.i 7\npush.i 2\ndiv.i.i\nconv.i.v\nret.v\n", "3"},
        {"push.d 7\npush.i 2\ndiv.i.d\nconv.d.v\nret.v\n", "3.5"},
        {"push.i 7\npush.i 0\ndiv.i.i\n", "error: DoDiv :: Divide by zero"},
        {"push.l 7\npush.i 0\ndiv.i.l\n", "error: DoDiv :: Divide by zero"},
        {"push.d 1\npush.d 0\ndiv.d.d\nconv.d.v\nret.v\n", "inf"},
        {"push.i -2147483648\npush.i -1\ndiv.i.i\nconv.i.v\nret.v\n", "-2147483648"},
        {"push.d 7.9\npush.d 2\nrem.d.d\nconv.d.v\nret.v\n", "3"},
        {"push.d 7.9\npush.d 0.5\nrem.d.d\n", "error: DoRem :: Divide by zero"},
        {"push.d 7.9\npush.l 2\nrem.l.d\nconv.l.v\nret.v\n", "3l"},
        {"push.i -7\npush.i 3\nmod.i.i\nconv.i.v\nret.v\n", "-1"},
        {"push.d 5.5\npush.d 2\nmod.d.d\nconv.d.v\nret.v\n", "1.5"},
        {"push.d 5.5\npush.d 1e-11\nmod.d.d\n", "error: DoMod :: Divide by zero"},
        {"push.i 5\npush.i 0\nmod.i.i\n", "error: DoMod :: Divide by zero"},
        {"push.l 5\npush.l 0\nmod.l.l\n", "error: DoMod :: Divide by zero"},
    });
}

TEST_F(Operators, BitwiseAndShiftsFollowTheirPairs) {
    // Reals lose their fraction first, so 6.7 and 3.2 give 6 & 3 = 2, and 6.7 or true gives 6 | 1
    // = 7, though xor refuses that pair. A 64-bit shift by 64 gives 0, but a count of 256 acts as
    // 0 and leaves 1. A 32-bit count wraps at 32, so 33 shifts by 1.  For doubles, -8 shifted
    // right is -4 read back as unsigned, 2^64 - 4; the unsigned form shifts in a zero bit and
    // gives 2^63 - 4.
    Check({
        {"push.d 6.7\npush.d 3.2\nand.d.d\nconv.d.v\nret.v\n", "2"},
        {"push.b 1\npush.b 1\nand.b.b\nconv.b.v\nret.v\n", "true"},
        {"push.b 1\npush.b 0\nxor.b.b\nconv.b.v\nret.v\n", "true"},
        {"push.d 6.7\npush.b 1\nor.b.d\nconv.d.v\nret.v\n", "7"},
        {"push.d 6.7\npush.b 1\nxor.b.d\n", "error: DoXor :: Execution Error"},
        {"push.l 1\npush.i 64\nshl.i.l\nconv.l.v\nret.v\n", "0l"},
        {"push.l 1\npush.i 256\nshl.i.l\nconv.l.v\nret.v\n", "1l"},
        {"push.i 1\npush.i 33\nshl.i.i\nconv.i.v\nret.v\n", "2"},
        {"push.d -8\npush.d 1\nshr.d.d\nconv.d.v\nret.v\n", "1.8446744073709552e+19"},
        {"push.d -8\npush.d 1\nshr.d.d unsigned\nconv.d.v\nret.v\n", "9.2233720368547758e+18"},
        {"push.i -8\npush.i 1\nshr.i.i\nconv.i.v\nret.v\n", "-4"},
    });
}

TEST_F(Operators, UnaryOperatorsKeepTheOperandsType) {
    // Complement works on the integer part, so 6.7 becomes 6 and then -7, while a bool is negated
    // logically. A typed string and a string inside a value are refused with different texts, "::"
    // against ":1:", so the two paths cannot be merged without changing messages.
    Check({
        {"push.d 2.5\nneg.d.d\nconv.d.v\nret.v\n", "-2.5"},
        {"push.i 5\nnot.i.i\nconv.i.v\nret.v\n", "-6"},
        {"push.b 0\nnot.b.b\nconv.b.v\nret.v\n", "true"},
        {Int64Value(3) + "neg.v.v\nret.v\n", "-3l"},
        {"push.d 6.7\nconv.d.v\nnot.v.v\nret.v\n", "-7"},
        {"push.s \"a\"\nneg.s.s\n", "error: DoNeg :: Execution Engine - Cannot operate on string type"},
        {"call.i fx_op_text 0\nneg.v.v\n",
         "error: DoNeg :1: Execution Engine - Cannot operate on string type"},
        {"call.i fx_op_ptr 0\nnot.v.v\n", "error: DoNot :: Malformed variable"},
        {"call.i fx_op_array 0\nnot.v.v\n", "error: DoNot :: illegal array use"},
        {"call.i fx_op_undefined 0\nneg.v.v\n", "error: DoNeg :1: undefined value"},
    });
}

TEST_F(Operators, ComparisonsUseTheEpsilonAndTheirPairs) {
    // 0.1 + 0.2 misses 0.3 by about 5.6e-17, which the epsilon absorbs. A string is not converted
    // to meet a number, so "1" and 1 are unequal. NaN answers false to ne as well as lt, unlike a
    // plain C++ comparison. A null text answers true to gt on either side, so these comparisons
    // cannot be swapped freely. In the refusals, :2: is the left operand and :1: the top one.
    Check({
        {"push.d 0.1\npush.d 0.2\nadd.d.d\npush.d 0.3\nset.d.d eq\nconv.b.v\nret.v\n", "true"},
        {"push.d 0.5\npush.b 1\nset.b.d eq\nconv.b.v\nret.v\n", "true"},
        {"push.s \"1\"\npush.d 1\nset.d.s eq\nconv.b.v\nret.v\n", "false"},
        {"push.s \"1\"\npush.d 1\nset.d.s ne\nconv.b.v\nret.v\n", "true"},
        {"call.i fx_op_undefined 0\ncall.i fx_op_undefined 0\nset.v.v eq\nconv.b.v\nret.v\n", "true"},
        {"push.d nan\npush.d 1\nset.d.d ne\nconv.b.v\nret.v\n", "false"},
        {"push.d nan\npush.d 1\nset.d.d lt\nconv.b.v\nret.v\n", "false"},
        {"call.i fx_op_nulltext 0\npush.s \"a\"\nset.s.v lt\nconv.b.v\nret.v\n", "false"},
        {"call.i fx_op_nulltext 0\npush.s \"a\"\nset.s.v gt\nconv.b.v\nret.v\n", "true"},
        {"push.s \"a\"\ncall.i fx_op_nulltext 0\nset.v.s gt\nconv.b.v\nret.v\n", "true"},
        {"push.s \"abc\"\npush.s \"abd\"\nset.s.s lt\nconv.b.v\nret.v\n", "true"},
        {"push.i 3\npush.l 3\nset.l.i ge\nconv.b.v\nret.v\n", "true"},
        {"call.i fx_op_null 0\npush.d 1\nset.d.v eq\n", "error: DoSet :2: Malformed variable"},
        {"push.d 1\ncall.i fx_op_null 0\nset.v.d eq\n", "error: DoSet :1: Malformed variable"},
    });
}

TEST_F(Operators, ConversionsFollowTheirTable) {
    // Converting the float 2.75 to a double drops its fraction. Text to bool is case-sensitive, so
    // "True" is false, and undefined becomes the text "false". conv.v.v is not a plain copy: the
    // int32 value 9 comes back as a real, printed without the i suffix.
    Check({
        {"push.f 2.75\nconv.f.d\nconv.d.v\nret.v\n", "2"},
        {"push.s \"True\"\nconv.s.b\nconv.b.v\nret.v\n", "false"},
        {"push.s \"true\"\nconv.s.b\nconv.b.v\nret.v\n", "true"},
        {"call.i fx_op_undefined 0\nconv.v.s\nconv.s.v\nret.v\n", "\"false\""},
        {"push.d 2.5\nconv.d.s\nconv.s.v\nret.v\n", "\"2.5\""},
        {"push.l 12345678901\nconv.l.s\nconv.s.v\nret.v\n", "\"12345678901\""},
        {"push.s \"42\"\nconv.s.i\nconv.i.v\nret.v\n", "42"},
        {"push.d 0.6\nconv.d.b\nconv.b.v\nret.v\n", "true"},
        {Int32Value(9) + "conv.v.v\nret.v\n", "9"},
        {"call.i fx_op_array 0\nconv.v.d\n", "error: DoConv :1: illegal array use"},
        {"call.i fx_op_ptr 0\nconv.v.d\n", "error: DoConv :1: illegal pointer use"},
        {"push.d 1\nconv.d.e\n", "error: DoConv :: Execution Error"},
    });
}

// Every refusal of a value operand, a string item and a refused pair, operator by operator.
TEST_F(Operators, EveryRefusalHasItsText) {
    struct Row {
        // One operator's expected texts. A # stands for the long string refusal held in S, and an
        // empty text means that the combination is allowed and is skipped.
        const char* op;
        // string, array, pointer, undefined, other kinds; right (top) operand then left
        const char* right[5];
        const char* left[5];
        // These two are for a typed string item paired with a double, which can be refused with
        // another text than a string inside a value.
        const char* stringRight;
        const char* stringLeft;
        // Refusal of two float items, a pair that none of the listed operators accepts.
        const char* pair;
    };
    const std::string S = "Execution Engine - Cannot operate on string type";
    // The texts are irregular and are pinned as they are: sub has no space before the colons in
    // its pair text, mul leaves out the operator's name in many, and shl gives no operand number
    // for its right operand. mul has empty texts for a string on the right, because that repeats
    // the string.
    const Row rows[] = {
        {"add",
         {"DoAdd :: Execution Error", "DoAdd :1: illegal array use", "DoAdd :1: illegal pointer use",
          "DoAdd :1: undefined value", "DoAdd :1: Malformed variable"},
         {"DoAdd :: Execution Error", "DoAdd :2: illegal array use", "DoAdd :2: illegal pointer use",
          "DoAdd :2: undefined value", "DoAdd :2: Malformed variable"},
         "DoAdd :: Execution Error",
         "DoAdd :: Execution Error",
         "DoAdd :: Execution Error"},
        {"sub",
         {"DoSub :: #", "DoSub :1: illegal array use", "DoSub :1: illegal pointer use",
          "DoSub :1: undefined value", "DoSub :1: Malformed variable"},
         {"DoSub :: #", "DoSub :2: illegal array use", "DoSub :2: illegal pointer use",
          "DoSub :2: undefined value", "DoSub :2: Malformed variable"},
         "DoSub :: #",
         "DoSub :: #",
         "DoSub:: Execution Error"},
        {"mul",
         {"", "illegal array use", "illegal pointer use", "undefined value", "Variable is malformed"},
         {"DoMul :: Execution Error", "Variable is malformed", "illegal pointer use", "undefined value",
          "Variable is malformed"},
         "",
         "DoMul :: Execution Error",
         "DoMul :: Execution Error"},
        {"div",
         {"DoDiv :1: #", "DoDiv :1: illegal array use", "DoDiv :1: illegal pointer use",
          "DoDiv :1: undefined value", "DoDiv :1: Malformed variable"},
         {"DoDiv :: #", "DoDiv :2: illegal array use", "DoDiv :2: illegal pointer use",
          "DoDiv :2: undefined value", "DoDiv :2: Malformed variable"},
         "DoDiv :: #",
         "DoDiv :: #",
         "DoDiv :: Execution Error"},
        {"rem",
         {"DoRem :1: #", "DoRem :1: illegal array use", "DoRem :1: illegal pointer use",
          "DoRem :1: undefined value", "DoRem :1: Malformed variable"},
         {"DoRem :: #", "DoRem :2: illegal array use", "DoRem :2: illegal pointer use",
          "DoRem :2: undefined value", "DoRem :2: Malformed variable"},
         "DoRem :: #",
         "DoRem :: #",
         "DoRem :: Execution Error"},
        {"mod",
         {"DoMod :1: #", "DoMod :1: illegal array use", "DoMod :1: illegal pointer use",
          "DoMod :1: undefined value", "DoMod :1: Malformed variable"},
         {"DoMod :: #", "DoMod :2: illegal array use", "DoMod :2: illegal pointer use",
          "DoMod :2: undefined value", "DoMod :2: Malformed variable"},
         "DoMod :: #",
         "DoMod :: #",
         "DoMod :: Execution Error"},
        {"and",
         {"DoAnd :1: #", "DoAnd :1: illegal array use", "DoAnd :1: illegal pointer use",
          "DoAnd :1: undefined value", "DoAnd :1: Malformed variable"},
         {"DoAnd :2: #", "DoAnd :2: illegal array use", "DoAnd :2: illegal pointer use",
          "DoAnd :2: undefined value", "DoAnd :2: Malformed variable"},
         "DoAnd :: #",
         "DoAnd :: #",
         "DoAnd :: Execution Error"},
        {"or",
         {"DoOr :1: #", "DoOr :1: illegal array use", "DoOr :1: illegal pointer use",
          "DoOr :1: undefined value", "DoOr :1: Malformed variable"},
         {"DoOr :2: #", "DoOr :2: illegal array use", "DoOr :2: illegal pointer use",
          "DoOr :2: undefined value", "DoOr :2: Malformed variable"},
         "DoOr :: #",
         "DoOr :2: #",
         "DoOr :: Execution Error"},
        {"xor",
         {"DoXor :1: #", "DoXor :1: illegal array use", "DoXor :1: illegal pointer use",
          "DoXor :1: undefined value", "DoXor :1: Malformed variable"},
         {"DoXor :2: #", "DoXor :2: illegal array use", "DoXor :2: illegal pointer use",
          "DoXor :2: undefined value", "DoXor :2: Malformed variable"},
         "DoXor :1: #",
         "DoXor :2: #",
         "DoXor :: Execution Error"},
        {"shl",
         {"DoShl :: #", "DoShl :: illegal array use", "DoShl :: illegal pointer use",
          "DoShl :: undefined value", "DoShl :: Malformed variable"},
         {"DoShl :2: #", "DoShl :2: illegal array use", "DoShl :2: illegal pointer use",
          "DoShl :2: undefined value", "DoShl :2: Malformed variable"},
         "DoShl :: #",
         "DoShl :2: #",
         "DoShl :: Execution Error"},
        {"shr",
         {"DoShr :1: #", "DoShr :1: illegal array use", "DoShr :1: illegal pointer use",
          "DoShr :1: undefined value", "DoShr :1: Malformed variable"},
         {"DoShr :2: #", "DoShr :2: illegal array use", "DoShr :2: illegal pointer use",
          "DoShr :2: undefined value", "DoShr :2: Malformed variable"},
         "DoShr :1: #",
         "DoShr :2: #",
         "DoShr :: Execution Error"},
    };
    // The order must match the columns of right and left, since the same index picks the producer
    // and the expected text.
    const char* producers[5] = {"fx_op_text", "fx_op_array", "fx_op_ptr", "fx_op_undefined", "fx_op_null"};
    // The partner operand is a nonzero real, so div, rem and mod cannot stop at a zero divisor
    // before they refuse the other operand.
    const std::string number = "push.d 2\nconv.d.v\n";
    // Replaces the single # by the shared text and adds the prefix that Run puts before an error,
    // so both sides compare as whole strings.
    auto expected = [&](const char* text) {
        std::string answer = text;
        size_t mark = answer.find('#');
        if (mark != std::string::npos) answer.replace(mark, 1, S);
        return "error: " + answer;
    };
    for (const Row& row : rows) {
        std::string op = row.op;
        for (int kind = 0; kind < 5; ++kind) {
            std::string value = std::string("call.i ") + producers[kind] + " 0\n";
            if (*row.right[kind]) {
                // The number is pushed first, which leaves the tested value on top as the right
                // operand.
                EXPECT_EQ(Run(number + value + op + ".v.v\n"), expected(row.right[kind]))
                    << op << " right " << kind;
            }
            // Here the tested value lies under the number. No skip is needed, as each operator
            // refuses all five kinds on the left.
            EXPECT_EQ(Run(value + number + op + ".v.v\n"), expected(row.left[kind]))
                << op << " left " << kind;
        }
        if (*row.stringRight) {
            // The suffix follows the stack: the string is on top, so its letter comes first.
            EXPECT_EQ(Run("push.d 2\npush.s \"q\"\n" + op + ".s.d\n"), expected(row.stringRight)) << op;
        }
        EXPECT_EQ(Run("push.s \"q\"\npush.d 2\n" + op + ".d.s\n"), expected(row.stringLeft)) << op;
        EXPECT_EQ(Run("push.f 1\npush.f 1\n" + op + ".f.f\n"), expected(row.pair)) << op;
    }
}

TEST(OpcodeNames, NamesLettersAndSizesComeFromTheTables) {
    // Two different bytes, 0xD9 and 0x99, share the name call, so a name does not identify a
    // single byte; a byte without an entry reads as unknown.
    EXPECT_STREQ(VM_OpcodeName(0xD9), "call");
    EXPECT_STREQ(VM_OpcodeName(0x99), "call");
    EXPECT_STREQ(VM_OpcodeName(0x06), "unknown");
    EXPECT_STREQ(VM_OpcodeName(0xFF), "break");
    // A type without a letter gives an empty suffix, dot included, and a suffix may have more than
    // one letter, as type 7 shows.
    EXPECT_STREQ(VM_TypeSuffix(12), "");
    EXPECT_STREQ(VM_TypeSuffix(7), ".ds");
    EXPECT_STREQ(VM_TypeSuffix(15), ".e");
    EXPECT_EQ(VM_OperandSize(VMT_VARIABLE), 4);
    EXPECT_EQ(VM_OperandSize(VMT_RUNNER_STRING), 0);
    EXPECT_EQ(VM_OperandSize(VMT_LONG), 8);
    // The count is the number of type letters after the name: two in add.i.d, one in push.d and
    // none in b.
    EXPECT_EQ(VM_TypeLetterCount(OP_ADD), 2);
    EXPECT_EQ(VM_TypeLetterCount(OP_PUSH), 1);
    EXPECT_EQ(VM_TypeLetterCount(OP_B), 0);
}

TEST(SourcePositions, LinesFollowDirectivesAndTheTableFindsTheCoveringPair) {
    // Each pair holds a code offset and a source position, and the table's size is given in bytes,
    // not pairs. The lookup takes the last pair at or before the offset: 4 falls to the pair at 0,
    // 8 matches its own pair exactly, and 400 falls to the last one.
    const DebugLinePair pairs[] = {{0, 0}, {8, 5}, {20, 9}};
    DebugLineTable table{int32_t(sizeof pairs), pairs};
    EXPECT_EQ(DebugInfo_FindLine(&table, 4), &pairs[0]);
    EXPECT_EQ(DebugInfo_FindLine(&table, 8), &pairs[1]);
    EXPECT_EQ(DebugInfo_FindLine(&table, 400), &pairs[2]);
    // An offset before the first pair has no covering pair, so callers must handle a null result.
    const DebugLinePair late[] = {{4, 0}};
    DebugLineTable lateTable{int32_t(sizeof late), late};
    EXPECT_EQ(DebugInfo_FindLine(&lateTable, 0), nullptr);
    EXPECT_EQ(DebugInfo_FindLine(nullptr, 0), nullptr);

    const char* source = "one\n#line foo 10\nthree\nfour";
    // The pair's code offset plays no part here, so it stays 0. The name comes back as memory the
    // caller must release with free, and stays null where no directive has named the source.
    auto lineAt = [&](int32_t position, std::string* name) {
        DebugLinePair pair{0, position};
        char* found = nullptr;
        int32_t line = DebugInfo_GetSourceLine(&pair, source, &found);
        *name = found ? found : "";
        free(found);
        return line;
    };
    std::string name;
    EXPECT_EQ(lineAt(1, &name), 1);
    EXPECT_EQ(lineAt(0, &name), 1);
    EXPECT_EQ(lineAt(18, &name), 10); // "three"
    EXPECT_EQ(name, "foo");
    EXPECT_EQ(lineAt(24, &name), 11); // "four"
    // A null pair gives -1 and not a line number, and the name's address may be null as well.
    EXPECT_EQ(DebugInfo_GetSourceLine(nullptr, source, nullptr), -1);

    // Position 18 is the second letter of "three", yet the whole line is returned, without its
    // line break.
    DebugLinePair third{0, 18};
    EXPECT_STREQ(DebugInfo_GetSourceText(&third, source), "three");
    EXPECT_STREQ(DebugInfo_GetSourceText(nullptr, source), "<unknown source line>");
    // A line of 300 characters is cut to 255, so the returned text may be shorter than the source
    // line.
    std::string longLine(300, 'x');
    DebugLinePair start{0, 0};
    EXPECT_EQ(strlen(DebugInfo_GetSourceText(&start, longLine.c_str())), 255u);
}

TEST(OpcodeNames, OperandSizesWalkCodeAsTheDumpDoes) {
    AssembledCode code = VM_Assemble("push.v self 100000\npush.i 3\nb 1\n");
    ASSERT_EQ(code.error, "");
    // Each push has a 4-byte instruction word and a 4-byte operand. The branch takes 4 bytes in
    // all, since its distance is kept in the instruction word; a walker that skipped an operand
    // there would lose its place.
    EXPECT_EQ(code.bytes.size(), 8u + 8u + 4u);
}

} // namespace
