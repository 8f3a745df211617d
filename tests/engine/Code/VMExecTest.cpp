// The interpreter core: results, calls, frames, `with`, variable reads and writes, breakpoints, the array
// index check and the checks that keep bad bytecode from reaching outside the code or the stack.

#include "tests/support/FixtureGame.h"
#include "tests/support/PackageFixture.h"
#include "tests/support/RuntimeErrorCapture.h"
#include "tests/support/VMAssembler.h"

#include "Code/Code_Function.h"
#include "Value/ScriptTraceFrame.h"
#include "Code/VMBuffer.h"
#include "Code/VM_Exec.h"
#include "Object/Instance.h"
#include "Object/QQObjectBase.h"
#include "Base/Console.h"
#include "Base/Runner_Package.h"
#include "Script/Script_Main.h"
#include "Variable/Variable_BuiltIn.h"

#include <gtest/gtest.h>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using namespace fixture_game;

int32_t stackSizeSeen = 0;
int32_t pauses = 0;

void F_Seven(ScriptValue* result, CInstance*, CInstance*, int32_t, ScriptValue*) {
    ValueSetReal(result, 7);
}
void F_Sum(ScriptValue* result, CInstance*, CInstance*, int32_t argc, ScriptValue* args) {
    double sum = 0;
    for (int32_t i = 0; i < argc; ++i)
        sum = sum * 10 + args[i].real; // keeps the argument order visible
    ValueSetReal(result, sum);
}
// Where the stack trace stood while the built-in ran.
std::string traceSeen;
void F_TraceProbe(ScriptValue* result, CInstance*, CInstance*, int32_t, ScriptValue*) {
    const ScriptTraceFrame* top = *StackTraceHead;
    traceSeen = top ? std::string(top->name) + ":" + std::to_string(top->line) : "none";
    ValueSetReal(result, 0);
}
// The debugger connects while the built-in runs (a dialog kept its link alive) and asks for a stop.
void F_ConnectDebugger(ScriptValue* result, CInstance*, CInstance*, int32_t, ScriptValue*) {
    VM_DebuggerConnected = true;
    VM_StepRequest.breakRequested = true;
    ValueSetReal(result, 0);
}
std::vector<int32_t> stopsAt;
void F_StackProbe(ScriptValue* result, CInstance*, CInstance*, int32_t, ScriptValue*) {
    stackSizeSeen = VM_CurrentContext ? VM_CurrentContext->stackSize : -1;
    ValueSetReal(result, 0);
}

int32_t BuiltinId(const char* name, BuiltinFunctionCode code) {
    int32_t id;
    if (!BuiltinFunction_Find(name, &id)) {
        BuiltinFunction_Add(name, code, -1, 0);
        BuiltinFunction_Find(name, &id);
    }
    return id;
}

struct Interpreter : testing::Test {
    void SetUp() override {
        ASSERT_TRUE(game.Load()) << game.bindingMessage;
        BuiltinId("fx_vm_seven", F_Seven);
        BuiltinId("fx_vm_sum", F_Sum);
        BuiltinId("fx_vm_probe", F_StackProbe);
        VM_InstructionLimit = 100000;
    }
    void TearDown() override {
        VM_InstructionLimit = 0;
        for (int32_t i = 0; i < Script_Count; ++i)
            if (Script_Scripts[i]) Script_Scripts[i]->bytecode = nullptr;
    }
    // Runs a program; the value it left, or the error texts it raised.
    std::string Run(const std::string& text, CInstance* self = nullptr) {
        VMTestProgram program(text);
        RuntimeErrorCapture errors;
        ScriptValue result;
        ValueSetUndefined(&result);
        program.Run(&result, self, self);
        std::string answer = errors.Text().empty() ? Printed(&result) : "error: " + errors.Text();
        ValueFree(&result);
        return answer;
    }
    static std::string Printed(ScriptValue* value) {
        switch (ValueKind(value)) {
        case VALUE_REAL: {
            char text[64];
            snprintf(text, sizeof text, "%.17g", value->real);
            return text;
        }
        case VALUE_STRING:
            return "\"" + std::string(value->str && value->str->text ? value->str->text : "") + "\"";
        case VALUE_INT32:
            return std::to_string(value->i32) + "i";
        case VALUE_INT64:
            return std::to_string(value->i64) + "l";
        case VALUE_BOOL:
            return value->real != 0 ? "true" : "false";
        case VALUE_UNDEFINED:
            return "undefined";
        default:
            return "kind " + std::to_string(ValueKind(value));
        }
    }
    FixtureGame game;
};

TEST_F(Interpreter, OutermostReturnLeavesItsValueAndEmptyCodeLeavesTheResult) {
    EXPECT_EQ(Run("push.d 2.5\nret.d\npush.d 9\n"), "2.5");
    EXPECT_EQ(Run("push.i 4\n"), "4");
    VMTestProgram nothing("push.i.i 3\npopz.i\n");
    ScriptValue result;
    ValueSetReal(&result, 42);
    EXPECT_TRUE(nothing.Run(&result));
    EXPECT_EQ(result.real, 42);
}

TEST_F(Interpreter, BuiltinCallsTakeTheirArgumentsAndLeaveTheResultInTheirPlace) {
    EXPECT_EQ(Run("call.i fx_vm_seven 0\nret.v\n"), "7");
    // Argument 0 is the topmost value.
    EXPECT_EQ(Run("push.i 9\nconv.i.v\npush.i 2\nconv.i.v\npush.i 1\nconv.i.v\ncall.i fx_vm_sum 2\n"
                  "popz.v\nret.v\n"),
              "9");
    EXPECT_EQ(Run("push.i 2\nconv.i.v\npush.i 1\nconv.i.v\ncall.i fx_vm_sum 2\nret.v\n"), "12");
    EXPECT_EQ(Run("call.i 99999 0\n"), "error: Unable to find function index 99999");
}

TEST_F(Interpreter, BytecodeScriptsRunInFramesAndReturnZeroWhenTheyRunOffTheirEnd) {
    VMTestProgram callee("push.v arg 1\npush.v arg 0\nsub.v.v\nret.v\n", "fx_vm_callee");
    Script_Scripts[script::fx_visit]->bytecode = &callee.record;
    std::string call = "call.i script:" + std::to_string(script::fx_visit) + " 2\nret.v\n";
    EXPECT_EQ(Run("push.i 10\nconv.i.v\npush.i 3\nconv.i.v\n" + call), "7"); // 10 - 3: argument 1 minus 0

    VMTestProgram falls("push.i 5\nconv.i.v\npopz.v\n", "fx_vm_falls");
    VMTestProgram leaves("push.v arg 1\npush.v arg 0\nret.v\n", "fx_vm_leaves");
    Script_Scripts[script::fx_visit]->bytecode = &falls.record;
    EXPECT_EQ(Run("push.i 1\nconv.i.v\npush.i 2\nconv.i.v\n" + call), "0");

    // A compiled script does not run from bytecode: its arguments go and 0 stands in.
    std::string compiled = "call.i script:" + std::to_string(script::fx_shout) + " 1\n";
    EXPECT_EQ(Run("push.i 9\nconv.i.v\npush.i 1\nconv.i.v\n" + compiled + "popz.v\nret.v\n"), "9");
    EXPECT_EQ(Run("call.i script:4000 0\n"), "error: call to non-existent script\n");
}

TEST_F(Interpreter, ScriptExecuteTakesTheScriptFromArgumentZero) {
    VMTestProgram callee("push.v arg 0\nret.v\n", "fx_vm_echo");
    Script_Scripts[script::fx_visit]->bytecode = &callee.record;
    EXPECT_EQ(Run("push.i 8\nconv.i.v\npush.i " + std::to_string(script::fx_visit) +
                  "\nconv.i.v\ncall.i 499999 2\nret.v\n"),
              "8");
}

TEST_F(Interpreter, ACallWithLittleStackLeftMovesToALargerStackKeepingTheValues) {
    VMTestProgram callee("call.i fx_vm_probe 0\nret.v\n", "fx_vm_probe_script");
    Script_Scripts[script::fx_visit]->bytecode = &callee.record;
    std::string text = "push.d 0.5\n";
    for (int i = 0; i < 3990; ++i)
        text += "push.d 1\n"; // 8 bytes each: under 1,024 bytes left of 32,768
    text += "call.i script:" + std::to_string(script::fx_visit) + " 0\npopz.v\n";
    for (int i = 0; i < 3990; ++i)
        text += "popz.d\n";
    text += "ret.d\n";
    stackSizeSeen = 0;
    EXPECT_EQ(Run(text), "0.5");
    EXPECT_EQ(stackSizeSeen, 32768 + 16384);
}

TEST_F(Interpreter, EndlessRecursionIsAnErrorNotACrash) {
    VMTestProgram callee("call.i script:" + std::to_string(script::fx_visit) + " 0\nret.v\n",
                         "fx_vm_recurse");
    Script_Scripts[script::fx_visit]->bytecode = &callee.record;
    VM_InstructionLimit = 0;
    std::string answer = Run("call.i script:" + std::to_string(script::fx_visit) + " 0\n");
    EXPECT_EQ(answer, "error: Stack overflow - check for infinite recursion");
}

TEST_F(Interpreter, ArgumentsTheStackCannotHoldAreAnOverflowAndTheCodeDoesNotRun) {
    VMTestProgram program("call.i fx_vm_probe 0\nret.v\n");
    // More than the stack may ever grow to hold; the last argument, pushed first, holds a string whose
    // copy must be given back.
    std::vector<ScriptValue> args(2'000'000);
    for (ScriptValue& argument : args)
        ValueSetReal(&argument, 1);
    ValueSetUndefined(&args.back());
    ValueMakeString(&args.back(), "kept");
    ScriptValue result;
    ValueSetReal(&result, 42);
    stackSizeSeen = -2;
    RunErrorOccurred = false;
    RuntimeErrorCapture errors;
    EXPECT_FALSE(program.Run(&result, nullptr, nullptr, int32_t(args.size()), args.data()));
    EXPECT_TRUE(RunErrorOccurred);
    EXPECT_EQ(errors.Text(), "Stack overflow - check for infinite recursion");
    EXPECT_EQ(stackSizeSeen, -2); // the code never ran
    EXPECT_EQ(result.real, 42);
    EXPECT_EQ(args.back().str->references, 1);
    ValueFree(&args.back());
    RunErrorOccurred = false;
}

// Traced code names every script it calls, the calls the fast loop would make in one step too.
TEST_F(Interpreter, TracedCodeNamesEveryScriptItCalls) {
    VMTestProgram callee("push.v arg 1\npush.v arg 0\nadd.v.v\nret.v\n", "fx_vm_traced");
    Script_Scripts[script::fx_visit]->bytecode = &callee.record;
    const std::string call = "call.i script:" + std::to_string(script::fx_visit) + " 2\n";
    ConsoleCapture consoles;
    VM_Trace = true;
    const std::string answer =
        Run("push.d 1\nconv.d.v\npop.v.v local 100000\npush.l.v 100000\npush.l.v 100000\n" + call +
            "pop.v.v local 100000\npush.l.v 100000\npush.l.v 100000\n" + call + "ret.v\n");
    VM_Trace = false;
    EXPECT_EQ(answer, "4");
    EXPECT_EQ(consoles.debug.text,
              "script = test_code\nscript call = fx_vm_traced\nscript call = fx_vm_traced\n");
}

TEST_F(Interpreter, WithVisitsEveryInstanceAndRestoresSelf) {
    CInstance* a = game.Place(obj::fx_other);
    CInstance* b = game.Place(obj::fx_other);
    ValueSetReal(a->SlotCell(slot::hp.index), 10);
    ValueSetReal(b->SlotCell(slot::hp.index), 20);
    std::string with = "push.i 0\nconv.i.v\npop.v.v local 100000\n"
                       "push.i.i " +
                       std::to_string(obj::fx_other) +
                       "\npushenv end\nbody:\npush.l.v 100000\npush.v self 100007\nadd.v.v\n"
                       "pop.v.v local 100000\nend:\npopenv body\npush.l.v 100000\nret.v\n";
    EXPECT_EQ(Run(with), "30");
    // Noone runs no body and comes back to self.
    CInstance* self = game.Place(obj::fx_parent);
    ValueSetReal(self->SlotCell(slot::hp.index), 5);
    EXPECT_EQ(
        Run("push.i.i -4\npushenv end\nbody:\npush.i 99\nconv.i.v\npop.v.v self 100007\nend:\npopenv body\n"
            "push.v self 100007\nret.v\n",
            self),
        "5");
    EXPECT_EQ(Run("push.i.i -5\npushenv end\nend:\npopenv end\n"),
              "error: Cannot use global in with statement");
    EXPECT_EQ(Run("push.i.i -7\npushenv end\nend:\npopenv end\n"),
              "error: Cannot use local in with statement");
    // Leaving early drops the state and restores self.
    EXPECT_EQ(Run("push.i.i " + std::to_string(obj::fx_other) +
                      "\npushenv end\npopenv drop\npush.v self 100007\nret.v\nend:\npopenv end\n",
                  self),
              "5");
}

TEST_F(Interpreter, VariableReadsReportWhatIsMissing) {
    EXPECT_EQ(Run("push.l.v 100003\n"),
              "error: local variable <unknown variable>(100003, -2147483648) not set before reading it.");
    EXPECT_EQ(Run("push.b.v " + std::to_string(BuiltinVariableCount) + "\nret.v\n"),
              "error: DoPushBuiltin :: variable index is out of range " +
                  std::to_string(BuiltinVariableCount) + " max is " + std::to_string(BuiltinVariableCount));
    CInstance* self = game.Place(obj::fx_parent);
    EXPECT_EQ(
        Run("push.v self 100007\n", self),
        "error: Variable obj_fx_parent.<unknown variable>(100007, -2147483648) not set before reading it.");
    EXPECT_EQ(Run("push.v noone 100007\n"),
              "error: Unable to find any instance for object index '-4' name '<undefined>'");
    // Writes and reads of self, global and local variables.
    EXPECT_EQ(Run("push.d 6\npop.v.d self 100007\npush.v self 100007\nret.v\n", self), "6");
    EXPECT_EQ(Run("push.s \"hi\"\npop.v.s global 100000\npush.g.v 100000\nret.v\n"), "\"hi\"");
    EXPECT_EQ(Run("push.i 3\npop.v.i local 100002\npush.l.v 100002\nret.v\n"), "3");
    EXPECT_EQ(Run("push.i 3\npop.v.i all 100002\n"),
              "error: Pop :: Execution Error - Variable references invalid object (-3).<unknown variable>");
}

TEST_F(Interpreter, ArraysTakeTheirIndexFromTheStackAndTheIndexCheckGuardsIt) {
    EXPECT_EQ(
        Run("push.d 4.5\npush.i.i 2\npop.v.d local 100000[]\npush.i.i 2\npush.v local 100000[]\nret.v\n"),
        "4.5");
    EXPECT_EQ(Run("push.i.i -1\nbreak 65535\n"), "error: Array index must be positive");
    EXPECT_EQ(Run("push.i.i 32000\nbreak 65535\n"), "error: Array index must be < 32000");
    EXPECT_EQ(Run("push.i.i 31999\nbreak 65535\nconv.i.v\nret.v\n"), "31999");
    EXPECT_EQ(Run("push.i 5\nbreak 1\nbreak 65534\nret.i\n"), "5");
}

TEST_F(Interpreter, DupCopiesAndSwapsValues) {
    EXPECT_EQ(Run("push.s \"ab\"\ndup.s 0\nadd.s.s\nconv.s.v\nret.v\n"), "\"abab\"");
    EXPECT_EQ(Run("push.i 1\nconv.i.v\npush.i 2\nconv.i.v\ndup.v swap 1 1\nsub.v.v\nret.v\n"), "1");
    RuntimeErrorCapture errors;
    EXPECT_EQ(Run("push.d 1\npush.d 2\ndup.d swap 1 1\nsub.d.d\nret.d\n"),
              "error: Argument type 0 currently unhandled by DoDup swap mode");
}

TEST_F(Interpreter, BranchesJumpOnTheirBool) {
    std::string loop = "push.i 0\nconv.i.v\npop.v.v local 100000\n"
                       "top:\npush.l.v 100000\npush.i 5\nconv.i.v\nset.v.v lt\nbf done\n"
                       "push.l.v 100000\npush.i 1\nconv.i.v\nadd.v.v\npop.v.v local 100000\nb top\n"
                       "done:\npush.l.v 100000\nret.v\n";
    EXPECT_EQ(Run(loop), "5");
    EXPECT_EQ(Run("push.d 1\nconv.d.b\nbt yes\npush.i 0\nret.i\nyes:\npush.i 1\nret.i\n"), "1");
    EXPECT_EQ(Run("push.d 0\nconv.d.b\nbt yes\npush.i 0\nret.i\nyes:\npush.i 1\nret.i\n"), "0");
}

TEST_F(Interpreter, BadBytecodeIsAnErrorBeforeOrWhileItRuns) {
    struct Case {
        const char* text;
        const char* error;
    } cases[] = {
        {"b 3\n", "Bad bytecode in test_code"},              // past the end
        {"push.d 1\nb -1\n", "Bad bytecode in test_code"},   // into an operand
        {".word 0xC0000000\n", "Bad bytecode in test_code"}, // an operand cut off
        {"popz.v\n", "Bad bytecode at offset 0: stack underflow"},
        {"push.i 1\npopz.d\n", "Bad bytecode at offset 8: the stack's top item has another type"},
        {"push.s #5\n", "Bad bytecode at offset 0: string index out of range"},
        {"popenv end\nend:\n", "Bad bytecode at offset 0: popenv without its pushenv"},
        {"call.i fx_vm_sum 3\n", "Bad bytecode at offset 0: call with more arguments than the stack holds"},
        {"top:\nb top\n", "Instruction limit of 100000 reached"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Run(c.text), std::string("error: ") + c.error) << c.text;
}

TEST_F(Interpreter, ABuiltinCalledFromBytecodeIsNamedInTheStackTraceWhileItRuns) {
    BuiltinId("fx_vm_trace", F_TraceProbe);
    const ScriptTraceFrame* before = *StackTraceHead;
    traceSeen.clear();
    EXPECT_EQ(Run("call.i fx_vm_trace 0\nret.v\n"), "0");
    EXPECT_EQ(traceSeen, "fx_vm_trace:-1");
    EXPECT_EQ(*StackTraceHead, before);
}

TEST_F(Interpreter, ADebuggerThatConnectsDuringABuiltinStopsTheCodeAtItsNextInstruction) {
    BuiltinId("fx_vm_connect", F_ConnectDebugger);
    stopsAt.clear();
    VM_BeforeInstruction = [](VMExecContext* context) {
        if (!VM_StepRequest.breakRequested) return;
        VM_StepRequest.breakRequested = false;
        stopsAt.push_back(context->pc);
    };
    // The run starts in the fast loop; the stop comes at the popz after the 8-byte call.
    EXPECT_EQ(Run("call.i fx_vm_connect 0\npopz.v\npush.d 4\nret.d\n"), "4");
    EXPECT_EQ(stopsAt, std::vector<int32_t>{8});
    VM_DebuggerConnected = false;
    VM_BeforeInstruction = nullptr;
    VM_StepRequest = VMStepRequest{};
}

TEST_F(Interpreter, BreakpointsHoldAtMost255AndConditionsDecideThePause) {
    VMTestProgram program("push.d 1\nconv.d.v\nret.v\n");
    Breakpoint_Init();
    EXPECT_FALSE(Breakpoint_Add(program.record.code, 4, nullptr, 0)); // inside an operand
    std::vector<VMTestProgram*> others;
    for (int i = 0; i < 255; ++i) {
        others.push_back(new VMTestProgram("push.i 1\n"));
        EXPECT_TRUE(Breakpoint_Add(others.back()->record.code, 0, nullptr, 0));
    }
    EXPECT_FALSE(Breakpoint_Add(program.record.code, 0, nullptr, 0));
    Breakpoint_Remove(others[7]->record.code, 0);
    EXPECT_TRUE(Breakpoint_Add(program.record.code, 0, nullptr, 0));
    Breakpoint_ClearAll();
    for (VMTestProgram* other : others)
        delete other;

    bool wasVersion2 = PackageIsVersion2;
    PackageIsVersion2 = true;
    VM_DebuggerConnected = true;
    VM_PausedLoop = [] { ++pauses; };
    // The debugger evaluates conditions; here a condition is plain code run for its value.
    VM_EvaluateCondition = [](const uint8_t* bytes, uint32_t length, ScriptValue* result) {
        VMTestProgram condition(VM_Assemble(""));
        uint8_t* code = static_cast<uint8_t*>(VEL_ALLOC(length + 4, false));
        memcpy(code, bytes, length);
        delete condition.record.code;
        condition.record.code = new VMBuffer(code, int32_t(length), true);
        return condition.Run(result);
    };
    for (auto [condition, expected] : {std::pair{"0.5", 0}, {"0.51", 1}}) {
        AssembledCode test = VM_Assemble(std::string("push.d ") + condition + "\nret.d\n");
        ASSERT_TRUE(Breakpoint_Add(program.record.code, 12, test.bytes.data(), uint32_t(test.bytes.size())));
        Breakpoint_ArmAll();
        pauses = 0;
        ScriptValue result;
        ValueSetUndefined(&result);
        EXPECT_TRUE(program.Run(&result));
        EXPECT_EQ(pauses, expected) << condition;
        EXPECT_EQ(result.real, 1); // the replaced instruction ran
        Breakpoint_DisarmAll();
        Breakpoint_ClearAll();
    }
    VM_DebuggerConnected = false;
    VM_PausedLoop = nullptr;
    VM_EvaluateCondition = nullptr;
    PackageIsVersion2 = wasVersion2;
}

// Runs a program with two arguments (3 and "x") through the fast loop or the checked loop (the one the
// debugger runs); the value it left, or its errors.
std::string RunThrough(bool checkedLoop, const std::string& text) {
    VMTestProgram program(text);
    program.record.localsCount = 2;
    RuntimeErrorCapture errors;
    ScriptValue args[2], result;
    ValueSetReal(&args[0], 3);
    ValueSetUndefined(&args[1]);
    ValueMakeString(&args[1], "x");
    ValueSetUndefined(&result);
    VM_DebuggerConnected = checkedLoop;
    program.Run(&result, nullptr, nullptr, 2, args);
    VM_DebuggerConnected = false;
    std::string answer = errors.Text().empty() ? Interpreter::Printed(&result) : "error: " + errors.Text();
    ValueFree(&result);
    ValueFree(&args[1]);
    return answer;
}

// Runs the program through the fast loop, with the instruction limit and without one (each dispatches in
// its own way), and through the checked loop; all must answer alike. The fast loop's answer.
std::string RunInEachLoop(const std::string& text) {
    std::string limited = RunThrough(false, text), checked = RunThrough(true, text);
    const uint64_t limit = VM_InstructionLimit;
    VM_InstructionLimit = 0;
    std::string unlimited = RunThrough(false, text);
    VM_InstructionLimit = limit;
    EXPECT_EQ(limited, checked) << text;
    EXPECT_EQ(unlimited, checked) << text;
    return limited;
}

// The fast loop runs decoded code and takes short runs of instructions as one step; wherever its operands
// are not plain numbers it hands the instruction to the checked path, so both loops give the same answers
// and the same errors.
TEST_F(Interpreter, TheFastLoopAnswersAsTheCheckedLoopDoes) {
    const struct {
        const char* text;
        const char* expected;
    } cases[] = {
        // A counted loop: operands from locals, an argument and immediates, results into locals.
        {"push.i 0\nconv.i.v\npop.v.v local 100001\npush.i 0\nconv.i.v\npop.v.v local 100000\n"
         "top:\npush.l.v 100001\npush.v arg 0\nset.v.v lt\nbf done\n"
         "push.l.v 100000\npush.l.v 100001\npush.i 10\nmul.i.v\nadd.v.v\npop.v.v local 100000\n"
         "push.l.v 100001\npush.i 1\nadd.i.v\npop.v.v local 100001\nb top\n"
         "done:\npush.l.v 100000\nret.v\n",
         "30"},
        // A string where a number is expected, in a local, an argument and on the stack.
        {"push.s \"ab\"\nconv.s.v\npop.v.v local 100000\npush.l.v 100000\npush.i 2\nsub.i.v\nret.v\n",
         "error: DoSub :: Execution Engine - Cannot operate on string type"},
        {"push.v arg 1\npush.l.v 100000\nadd.v.v\nret.v\n", nullptr},
        {"push.v arg 1\npush.s \"y\"\nconv.s.v\nadd.v.v\nret.v\n", "\"xy\""},
        {"push.v arg 1\npush.i 0\nset.i.v eq\nbt yes\npush.i 1\nret.i\nyes:\npush.i 2\nret.i\n", nullptr},
        // A local never set, read as an operand.
        {"push.l.v 100001\npush.i 1\nadd.i.v\nret.v\n", nullptr},
        // An argument the call does not have.
        {"push.v arg 5\npush.i 1\nadd.i.v\nret.v\n", nullptr},
        // Divisors of 0, integer division, integer remainders.
        {"push.v arg 0\npush.i 0\nmod.i.v\nret.v\n", "error: DoMod :: Divide by zero"},
        {"push.i 7\npush.i 0\ndiv.i.i\nconv.i.v\nret.v\n", "error: DoDiv :: Divide by zero"},
        {"push.i 7\npush.i 2\ndiv.i.i\nconv.i.v\nret.v\n", "3"},
        {"push.i -7\npush.i 3\nmod.i.i\nconv.i.v\nret.v\n", "-1"},
        {"push.i 2147483647\npush.i 1\nadd.i.i\nconv.i.v\nret.v\n", "-2147483648"},
        // Reals, bools and the comparison epsilon.
        {"push.d 0.1\npush.d 0.2\nadd.d.d\npush.d 0.3\nset.d.d eq\nconv.b.v\nret.v\n", "true"},
        {"push.i 1\nconv.i.b\nconv.b.v\npush.d 2.5\nmul.d.v\nret.v\n", "2.5"},
        {"push.d 7.5\npush.v arg 0\nmod.v.d\nret.v\n", "1.5"},
        // A number stored over a string in a local.
        {"push.s \"ab\"\nconv.s.v\npop.v.v local 100000\npush.v arg 0\npush.i 1\nadd.i.v\n"
         "pop.v.v local 100000\npush.l.v 100000\nret.v\n",
         "4"},
        // Operands of another type than the instruction names.
        {"push.i 1\npush.d 2\nadd.i.d\nret.d\n", nullptr},
        {"push.i 1\nadd.i.v\nret.v\n", nullptr},
        // A local and a constant: reals computed in one step, anything else by the operator's rules.
        {"push.v arg 0\npop.v.v local 100000\npush.l.v 100000\npush.d 0.5\nsub.d.v\npop.v.v local 100001\n"
         "push.l.v 100001\npush.i 4\nmul.i.v\npush.l.v 100000\npush.i 2\nmod.i.v\nadd.v.v\nret.v\n",
         "11"},
        {"push.v arg 0\npop.v.v local 100000\npush.l.v 100000\npush.d 2.5\nmod.d.v\nret.v\n", "0.5"},
        {"push.v arg 0\npop.v.v local 100000\npush.l.v 100000\npush.i 0\nmod.i.v\nret.v\n",
         "error: DoMod :: Divide by zero"},
        {"push.i 1\nconv.i.b\nconv.b.v\npop.v.v local 100000\npush.l.v 100000\npush.i 3\nadd.i.v\nret.v\n",
         "4"},
        {"push.v arg 1\npop.v.v local 100000\npush.l.v 100000\npush.i 3\nmul.i.v\nret.v\n", nullptr},
        // A branch on a local and a constant or an argument, and on an operator's result and a constant:
        // reals compared in one step, an int32, a string or a remainder of a fraction by the general rules.
        {"push.v arg 0\npop.v.v local 100000\npush.l.v 100000\npush.v arg 0\nset.v.v ge\nbf no\n"
         "push.l.v 100000\npush.i 2\nmod.i.v\npush.i 1\nset.i.v eq\nbf no\n"
         "push.l.v 100000\npush.d 0.5\nmul.d.v\npush.d 1.5\nset.d.v eq\nbf no\n"
         "push.l.v 100000\npush.i 1\nsub.i.v\npush.i 2\nset.i.v ne\nbt no\n"
         "push.l.v 100000\npush.i 1\nadd.i.v\npush.i 4\nset.i.v lt\nbt no\n"
         "push.l.v 100000\npush.i 3\nset.i.v le\nconv.b.v\nret.v\nno:\npush.i 0\nret.i\n",
         "true"},
        {"push.i 3\nconv.i.v\npop.v.v local 100000\npush.l.v 100000\npush.i 3\nset.i.v eq\nbf no\n"
         "push.l.v 100000\npush.i 2\nmod.i.v\npush.i 1\nset.i.v eq\nbf no\n"
         "push.l.v 100000\npush.v arg 0\nset.v.v eq\nbf no\npush.i 1\nret.i\nno:\npush.i 0\nret.i\n",
         "1"},
        {"push.d 2.5\nconv.d.v\npop.v.v local 100000\npush.l.v 100000\npush.i 2\nmod.i.v\npush.d 0.5\n"
         "set.d.v eq\nbf no\npush.i 1\nret.i\nno:\npush.i 0\nret.i\n",
         "1"},
        {"push.v arg 0\npop.v.v local 100000\npush.l.v 100000\npush.v arg 1\nset.v.v lt\nbf no\npush.i 1\n"
         "ret.i\nno:\npush.i 0\nret.i\n",
         nullptr},
        {"push.v arg 1\npop.v.v local 100000\npush.l.v 100000\npush.i 2\nadd.i.v\npush.i 0\nset.i.v eq\n"
         "bf no\npush.i 1\nret.i\nno:\npush.i 0\nret.i\n",
         nullptr},
        // Two locals or arguments: reals computed in one step, an int32 by the general rules.
        {"push.v arg 0\npop.v.v local 100000\npush.l.v 100000\npush.v arg 0\nmul.v.v\npop.v.v local 100001\n"
         "push.l.v 100001\npush.l.v 100000\nsub.v.v\nret.v\n",
         "6"},
        {"push.i 4\nconv.i.v\npop.v.v local 100000\npush.l.v 100000\npush.v arg 0\nadd.v.v\nret.v\n", "7"},
        // A local or an argument and a local-and-constant result under one operator (sum + i * 2).
        {"push.v arg 0\npop.v.v local 100000\npush.v arg 0\npush.l.v 100000\npush.i 2\nmod.i.v\nsub.v.v\n"
         "pop.v.v local 100001\npush.l.v 100001\npush.l.v 100000\npush.d 0.5\nmul.d.v\nadd.v.v\nret.v\n",
         "3.5"},
        {"push.i 4\nconv.i.v\npop.v.v local 100001\npush.v arg 0\npop.v.v local 100000\n"
         "push.l.v 100001\npush.l.v 100000\npush.i 2\nmul.i.v\nadd.v.v\nret.v\n",
         "10"},
        {"push.v arg 0\npop.v.v local 100000\npush.v arg 1\npush.l.v 100000\npush.i 2\nmul.i.v\nadd.v.v\n"
         "ret.v\n",
         nullptr},
        // Remainders by a constant that is no whole divisor (-1, beyond the int32 range), of a negative
        // number and to a negative zero: the inline remainder takes only whole divisors.
        {"push.v arg 0\npop.v.v local 100000\npush.l.v 100000\npush.i -1\nmod.i.v\nret.v\n", nullptr},
        {"push.v arg 0\npop.v.v local 100000\npush.l.v 100000\npush.d 4294967296\nmod.d.v\nret.v\n", "3"},
        {"push.d -7\nconv.d.v\npop.v.v local 100000\npush.l.v 100000\npush.i 3\nmod.i.v\nret.v\n", "-1"},
        {"push.d -3\nconv.d.v\npop.v.v local 100000\npush.l.v 100000\npush.i 3\nmod.i.v\npush.i 1\n"
         "add.i.v\nret.v\n",
         "1"},
        // A local beyond the storage the locals object has made so far.
        {"push.v arg 0\npop.v.v local 100009\npush.l.v 100009\npush.i 1\nadd.i.v\npop.v.v local 100009\n"
         "push.l.v 100009\npush.v arg 0\nset.v.v gt\nconv.b.v\nret.v\n",
         "true"},
        // A loop whose jump back takes its test as one step, the test on a local and a constant; and the
        // local turning into a string on the way round (the comparison's general rules then answer).
        {"push.i 0\nconv.i.v\npop.v.v local 100000\npush.d 0\nconv.d.v\npop.v.v local 100001\n"
         "top:\npush.l.v 100001\npush.i 5\nset.i.v lt\nbf done\n"
         "push.l.v 100000\npush.l.v 100001\nadd.v.v\npop.v.v local 100000\n"
         "push.l.v 100001\npush.i 1\nadd.i.v\npop.v.v local 100001\nb top\n"
         "done:\npush.l.v 100000\nret.v\n",
         "10"},
        {"push.d 0\nconv.d.v\npop.v.v local 100001\n"
         "top:\npush.l.v 100001\npush.i 2\nset.i.v lt\nbf done\n"
         "push.s \"ab\"\nconv.s.v\npop.v.v local 100001\nb top\n"
         "done:\npush.i 1\nret.i\n",
         nullptr},
        // A jump onto the comparison keeps the operator's entry apart from the branch's.
        {"push.v arg 0\npop.v.v local 100000\npush.l.v 100000\npush.i 1\nadd.i.v\nb cmp\n"
         "cmp:\npush.i 4\nset.i.v eq\nconv.b.v\nret.v\n",
         "true"},
        // Every comparison kind, each as a value and as a branch.
        {"push.v arg 0\npush.i 3\nset.i.v le\npush.v arg 0\npush.i 3\nset.i.v ge\nand.b.b\nconv.b.v\n"
         "push.v arg 0\npush.i 3\nset.i.v ne\nbt no\npush.v arg 0\npush.i 4\nset.i.v gt\nbt no\nret.v\n"
         "no:\npush.i 0\nret.i\n",
         "true"},
    };
    for (const auto& c : cases) {
        std::string fast = RunInEachLoop(c.text);
        if (c.expected) {
            EXPECT_EQ(fast, c.expected) << c.text;
        }
    }
}

// A comparison that chooses a branch is an entry kind of its own for each comparison kind and operand
// form (a local and a constant, a local and an argument, the stack's top and a constant, a remainder and
// a constant); each goes the way the checked loop goes, with bt and bf, below, at and above the constant
// and within the comparison epsilon of it.
TEST_F(Interpreter, EveryKindOfBranchGoesAsTheCheckedLoopGoes) {
    const char* kinds[] = {"lt", "le", "eq", "ne", "ge", "gt"};
    const char* constants[] = {"2", "3", "4", "3.00000000001"};
    int32_t taken = 0;
    for (const char* kind : kinds) {
        for (const char* constant : constants) {
            const std::string c = std::string("push.d ") + constant + "\n";
            // The local holds argument 0 (3) and the remainder 3 % 4 is 3 too.
            const std::string forms[] = {
                "push.l.v 100000\n" + c + "set.d.v " + kind,
                "push.l.v 100000\npush.d 0\nconv.d.v\nadd.v.v\n" + c + "set.d.v " + kind,
                "push.l.v 100000\npush.i 4\nmod.i.v\n" + c + "set.d.v " + kind,
                c + "conv.d.v\npop.v.v local 100001\npush.l.v 100000\npush.l.v 100001\nset.v.v " + kind,
                c + "conv.d.v\npop.v.v local 100001\npush.l.v 100001\npush.v arg 0\nset.v.v " + kind,
            };
            for (const std::string& form : forms) {
                for (const char* branch : {"bt", "bf"}) {
                    const std::string text = "push.v arg 0\npop.v.v local 100000\n" + form + "\n" + branch +
                                             " yes\npush.i 0\nret.i\nyes:\npush.i 1\nret.i\n";
                    taken += RunInEachLoop(text) == "1";
                }
            }
        }
    }
    EXPECT_GT(taken, 0); // the programs ran to their returns
}

// The fast loop calls a script's bytecode and returns from it on its own path; calls it does not take
// (an argument that is no value, a script without bytecode) and the returns of other kinds go to the
// checked path, with the same answers and errors as the checked loop.
TEST_F(Interpreter, TheFastLoopCallsAndReturnsAsTheCheckedLoopDoes) {
    VMTestProgram callee("push.v arg 1\npush.v arg 0\nsub.v.v\nret.v\n", "fx_vm_callee");
    VMTestProgram falls("push.i 5\nconv.i.v\npopz.v\n", "fx_vm_falls");
    VMTestProgram leaves("push.v arg 1\npush.v arg 0\nret.v\n", "fx_vm_leaves");
    VMTestProgram doubles("push.v arg 0\npush.v arg 0\nadd.v.v\nret.v\n", "fx_vm_doubles");
    const std::string visit = "call.i script:" + std::to_string(script::fx_visit);
    // f(n) = n <= 0 ? 0 : f(n - 1) + (n - 1) + n, the n - 1 kept in a local of its own across the call.
    VMTestProgram recursive("push.v arg 0\npush.i 0\nset.i.v le\nbt base\n"
                            "push.v arg 0\npush.i 1\nsub.i.v\npop.v.v local 100000\npush.l.v 100000\n" +
                                visit +
                                " 1\npush.l.v 100000\nadd.v.v\npush.v arg 0\nadd.v.v\nret.v\n"
                                "base:\npush.i 0\nconv.i.v\nret.v\n",
                            "fx_vm_recursive");
    recursive.record.localsCount = 1;
    const struct {
        VMTestProgram* script;
        std::string text;
        const char* expected;
    } cases[] = {
        // A counted loop of calls: sum = i - sum, three times.
        {&callee,
         "push.i 0\nconv.i.v\npop.v.v local 100000\npush.i 0\nconv.i.v\npop.v.v local 100001\n"
         "top:\npush.l.v 100001\npush.v arg 0\nset.v.v lt\nbf done\n"
         "push.l.v 100001\npush.l.v 100000\n" +
             visit +
             " 2\npop.v.v local 100000\n"
             "push.l.v 100001\npush.i 1\nadd.i.v\npop.v.v local 100001\nb top\n"
             "done:\npush.l.v 100000\nret.v\n",
         "1"},
        // Arguments of each kind a value holds; a string minus a number is the callee's error.
        {&callee, "push.v arg 1\npush.v arg 0\n" + visit + " 2\nret.v\n",
         "error: DoSub :: Execution Engine - Cannot operate on string type"},
        {&callee, "push.i 1\npush.i 2\n" + visit + " 2\nret.v\n", nullptr},
        {&callee, "push.v arg 0\n" + visit + " 1\nret.v\n", nullptr},
        {&callee, visit + " 3\nret.v\n", nullptr},
        // A return with a string left under the returned value, and a string argument.
        {&leaves, "push.v arg 1\npush.v arg 0\n" + visit + " 2\nret.v\n", "3"},
        // Arguments pushed from locals and arguments with the call as one step: a local never set, an
        // argument the call does not have and a string argument are the pushes' own cases.
        {&callee, "push.l.v 100001\npush.v arg 0\n" + visit + " 2\nret.v\n", nullptr},
        {&callee, "push.v arg 5\npush.v arg 0\n" + visit + " 2\nret.v\n", nullptr},
        {&leaves,
         "push.v arg 1\npop.v.v local 100001\npush.l.v 100001\npush.v arg 0\n" + visit + " 2\nret.v\n", "3"},
        // A result stored into a local by the caller's next step: a string result, a number over a
        // string, and a number over a number.
        {&leaves,
         "push.v arg 0\npush.v arg 1\n" + visit + " 2\npop.v.v local 100000\npush.l.v 100000\nret.v\n",
         "\"x\""},
        {&callee,
         "push.v arg 1\npop.v.v local 100000\npush.i 2\nconv.i.v\npush.v arg 0\n" + visit +
             " 2\npop.v.v local 100000\npush.l.v 100000\nret.v\n",
         "-1"},
        {&callee,
         "push.v arg 0\npop.v.v local 100000\npush.l.v 100000\npush.v arg 0\n" + visit +
             " 2\npop.v.v local 100000\npush.l.v 100000\nret.v\n",
         "0"},
        // A sum returned at once, over a frame holding a string argument, and by the outermost code.
        {&doubles, "push.v arg 1\npush.v arg 0\n" + visit + " 2\nret.v\n", "6"},
        {&doubles, "push.v arg 0\npush.v arg 0\nadd.v.v\nret.v\n", "6"},
        // Calls inside calls: each return gives the caller its own local and arguments back.
        {&recursive, "push.v arg 0\n" + visit + " 1\nret.v\n", "9"},
        // Called code that runs off its end gives 0; a return of another type.
        {&falls, "push.v arg 0\n" + visit + " 1\nret.v\n", "0"},
        {nullptr, "push.v arg 0\n" + visit + " 1\nret.v\n", "0"},
    };
    for (const auto& c : cases) {
        Script_Scripts[script::fx_visit]->bytecode = c.script ? &c.script->record : nullptr;
        std::string fast = RunInEachLoop(c.text);
        if (c.expected) {
            EXPECT_EQ(fast, c.expected) << c.text;
        }
    }
    Script_Scripts[script::fx_visit]->bytecode = nullptr;
}

} // namespace
