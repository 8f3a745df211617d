// Script exceptions through running bytecode: try blocks made by the hooks catch throws from deeper frames,
// from built-ins and from script functions that a native called, finally blocks throw on, and a throw that
// nothing catches is reported and stops the code. Every case runs in both interpreter loops.
#include "tests/support/FixtureGame.h"
#include "tests/support/VMAssembler.h"

#include <string>
#include "Code/Code_Function.h"
#include "Code/VM_Exec.h"
#include "Javascript/JS_HookBuiltins.h"
#include "Script/Script_Main.h"
#include "tests/engine/Javascript/JS_TestValues.h"

namespace {

using namespace fixture_game;
using namespace jstest;

// SetUp puts both counters back before each case, since the natives below can reach nothing of the
// fixture.
int32_t Notes = 0;
// -1 stands for a native that has not run or has not come back from its call.
int32_t StatusSeen = -1;

// Counts the blocks that ran.
void F_Note(ScriptValue* result, CInstance*, CInstance*, int32_t, ScriptValue*) {
    ++Notes;
    ValueSetReal(result, 0);
}

// A native that calls the script function of fx_visit, as a sort comparator would, and goes on after it.
void F_CallsScript(ScriptValue* result, CInstance*, CInstance*, int32_t, ScriptValue*) {
    ScriptValue id, function;
    // A script's function id is its index above the script base; F_JS_ScriptRef turns that id into
    // a function value that JS_Call can run.
    ValueSetReal(&id, FUNCTION_ID_SCRIPT_BASE + script::fx_visit);
    ValueSetUndefined(&function);
    F_JS_ScriptRef(&function, nullptr, nullptr, 1, &id);
    ScriptValue answer;
    ValueSetUndefined(&answer);
    // A throw in the script comes back as a status and does not jump out of this native, so the
    // lines after the call still run.
    StatusSeen = JS_Call(nullptr, &answer, &function, 0, nullptr);
    ValueFree(&answer);
    ValueSetReal(result, 0);
}

// The hooks of a try block whose catch (or finally) block starts at the label; -1 for none.
std::string TryHook(const std::string& catchLabel, const std::string& finallyLabel) {
    auto target = [](const std::string& label) { return label.empty() ? "-1" : "@" + label; };
    // The finally target is pushed first and the catch target on top of it. Swapping them would
    // turn a catch into a finally. The last popz drops the hook's own result.
    return "push.i " + target(finallyLabel) + "\nconv.i.v\npush.i " + target(catchLabel) +
           "\nconv.i.v\ncall.i @@try_hook@@ 2\npopz.v\n";
}
// Each handler runs this first, so that its own block is no longer in force when the handler goes
// on.
const std::string Unhook = "call.i @@try_unhook@@ 0\npopz.v\n";
// The popz drops this call's result, and the exception is left on top of the stack for the code
// that follows.
const std::string FinishCatch = "call.i @@finish_catch@@ 0\npopz.v\n";
// The number is converted to a value first, because call arguments have to be values on the stack.
std::string ThrowNumber(int number) {
    return "push.d " + std::to_string(number) + "\nconv.d.v\ncall.i @@throw@@ 1\npopz.v\n";
}
std::string CallScript(int32_t index) {
    return "call.i script:" + std::to_string(index) + " 0\npopz.v\n";
}

struct BytecodeExceptions : RuntimeTest, testing::WithParamInterface<bool> {
    void SetUp() override {
        ASSERT_TRUE(game.Load()) << game.bindingMessage;
        RuntimeTest::SetUp();
        int32_t id = -1;
        // Built-ins stay registered from one case to the next, so they are looked up and added
        // just once.
        if (!BuiltinFunction_Find("@@try_hook@@", &id)) JS_RegisterHookBuiltins();
        const struct {
            const char* name;
            BuiltinFunctionCode code;
        } helpers[] = {{"fx_js_note", F_Note}, {"fx_js_calls_script", F_CallsScript}};
        for (const auto& helper : helpers)
            if (!BuiltinFunction_Find(helper.name, &id)) BuiltinFunction_Add(helper.name, helper.code, -1, 0);
        Notes = 0;
        StatusSeen = -1;
        // A jump to a wrong place could loop for good; the limit turns that into a failed run.
        VM_InstructionLimit = 100000;
        VM_DebuggerConnected = GetParam(); // the checked loop
    }
    void TearDown() override {
        VM_DebuggerConnected = false;
        VM_InstructionLimit = 0;
        // These pointers lead to programs that are locals of a test body, which are gone by now.
        // Left in place they would dangle into the next case.
        for (int32_t index : {script::fx_shout, script::fx_visit})
            Script_Scripts[index]->bytecode = nullptr;
        // A frame that ended without giving up its handlers would leave this count above 0.
        EXPECT_EQ(JS_FramesWithHandlers, 0) << "every try block left with its frame";
        RuntimeTest::TearDown();
    }
    // Runs a program: the value it left, or "failed".
    std::string Run(const std::string& text) {
        VMTestProgram program(text);
        ScriptValue result = Kind(VALUE_UNDEFINED);
        const bool ran = program.Run(&result);
        // Reals are cut to whole numbers, and other kinds are named by number, so a wrong result
        // can be read from the failure message.
        std::string answer = !ran                               ? "failed"
                             : ValueKind(&result) == VALUE_REAL ? std::to_string(int(result.real))
                             : ValueKind(&result) == VALUE_OBJECT
                                 ? "object"
                                 : "kind " + std::to_string(ValueKind(&result));
        if (ValueKind(&result) == VALUE_OBJECT) Keep(result.obj);
        ValueFree(&result);
        return answer;
    }
    FixtureGame game;
};

// Three frames take part: the outer program hooks a catch and calls fx_shout, which hooks a
// finally and calls fx_visit, which throws 7. Control goes to the finally, which throws on, and
// then to the catch. The 55, 66 and 44 lying on the stack must be dropped on the way: the final
// add has to find the 7 on top of the marker, 100 + 7 = 107.
TEST_P(BytecodeExceptions, ACatchTwoFramesOutTakesTheThrowAfterTheFinallyBetween) {
    // fx_visit throws 7 with values of its own on the stack.
    VMTestProgram thrower("push.d 55\nconv.d.v\npush.d 66\nconv.d.v\n" + ThrowNumber(7) + "push.d 1\nret.v\n",
                          "fx_js_thrower");
    // fx_shout runs it inside a try block with only a finally, which notes itself and throws on.
    VMTestProgram middle(TryHook("", "fin") + CallScript(script::fx_visit) + Unhook +
                             "push.d 2\nret.v\nfin:\n" + Unhook +
                             "call.i fx_js_note 0\npopz.v\npopz.v\ncall.i @@finish_finally@@ 0\n"
                             "popz.v\npush.d 3\nret.v\n",
                         "fx_js_middle");
    // The scripts borrow these records, so both programs have to live until the run below is over.
    Script_Scripts[script::fx_visit]->bytecode = &thrower.record;
    Script_Scripts[script::fx_shout]->bytecode = &middle.record;
    // The marker 100 lies below the try block; the catch adds the exception to it.
    std::string outer = "push.d 100\nconv.d.v\n" + TryHook("caught", "") + "push.d 44\nconv.d.v\n" +
                        CallScript(script::fx_shout) + "push.d -1\nret.v\ncaught:\n" + Unhook + FinishCatch +
                        "add.v.v\nret.v\n";
    EXPECT_EQ(Run(outer), "107");
    EXPECT_EQ(Notes, 1) << "the finally block ran once";
    EXPECT_TRUE(errors.texts.empty()) << errors.Text();
    // A caught throw must leave neither flag set, or the code that runs next would still be seen
    // as throwing.
    EXPECT_FALSE(JS_Exception.pending);
    EXPECT_FALSE(JS_Exception.unwinding);
}

TEST_P(BytecodeExceptions, ACatchInTheSameFrameGetsTheValueAndCodeAfterTheThrowNeverRuns) {
    // Had the code gone on after the throw, the result would be -1 and Notes would be 1.
    EXPECT_EQ(Run(TryHook("caught", "") + ThrowNumber(9) +
                  "call.i fx_js_note 0\npopz.v\npush.d -1\nret.v\n"
                  "caught:\n" +
                  Unhook + FinishCatch + "ret.v\n"),
              "9");
    EXPECT_EQ(Notes, 0);
}

TEST_P(BytecodeExceptions, AnErrorThrownByABuiltinIsCaughtInBytecode) {
    // new of a number throws a TypeError object from native code.
    VMTestProgram program(TryHook("caught", "") + "push.d 5\nconv.d.v\ncall.i @@new@@ 1\nret.v\ncaught:\n" +
                          Unhook + FinishCatch + "ret.v\n");
    ScriptValue result = Kind(VALUE_UNDEFINED);
    // The program is run directly and not through Run, which would reduce the error object to a
    // word before its message could be read.
    ASSERT_TRUE(program.Run(&result));
    ASSERT_EQ(ValueKind(&result), VALUE_OBJECT);
    QQObjectBase* error = Keep(result.obj);
    ScriptValue message;
    JS_GetProperty(error, &message, "message");
    EXPECT_EQ(TextOf(message), "Trying to construct something which isn't an object");
    ValueFree(&message);
    EXPECT_TRUE(errors.texts.empty()) << errors.Text();
}

// The throw crosses a native here: the outer program calls the native, which starts an inner run
// through JS_Call. The inner run ends at the throw, the native finishes normally, and the
// exception still reaches the outer catch as 4 instead of the native's result.
TEST_P(BytecodeExceptions, AThrowInsideAScriptFunctionCalledByANativeEndsThatRunAndTheNativeSeesStatusTwo) {
    VMTestProgram thrower(ThrowNumber(4) + "call.i fx_js_note 0\npopz.v\npush.d 1\nret.v\n", "fx_js_thrower");
    Script_Scripts[script::fx_visit]->bytecode = &thrower.record;
    EXPECT_EQ(Run(TryHook("caught", "") + "call.i fx_js_calls_script 0\npopz.v\npush.d -1\nret.v\ncaught:\n" +
                  Unhook + FinishCatch + "ret.v\n"),
              "4");
    EXPECT_EQ(StatusSeen, JS_STATUS_THROWN);
    EXPECT_EQ(Notes, 0) << "nothing after the throw ran in the inner run";
}

TEST_P(BytecodeExceptions, AThrowInsideAWithBlockGivesSelfBackToTheCatch) {
    // This instance is the target of the with block; the one placed next is the self that has to
    // come back.
    game.Place(obj::fx_other);
    CInstance* self = game.Place(obj::fx_parent);
    // The throw leaves from between pushenv and popenv, so popenv never gets to restore self and
    // the unwinding has to do it. The catch drops the exception and returns @@This@@ to show which
    // instance is current.
    VMTestProgram program(TryHook("caught", "") + "push.i.i " + std::to_string(obj::fx_other) +
                          "\npushenv end\nbody:\n" + ThrowNumber(1) +
                          "end:\npopenv body\npush.d -1\nret.v\n"
                          "caught:\n" +
                          Unhook + FinishCatch + "popz.v\ncall.i @@This@@ 0\nret.v\n");
    ScriptValue result = Kind(VALUE_UNDEFINED);
    ASSERT_TRUE(program.Run(&result, self, self));
    ASSERT_EQ(ValueKind(&result), VALUE_OBJECT);
    EXPECT_EQ(result.obj, static_cast<QQObjectBase*>(self)) << "the with block's instance is self no more";
}

TEST_P(BytecodeExceptions, AnUncaughtThrowIsReportedAndStopsTheCode) {
    VMTestProgram thrower(ThrowNumber(7) + "call.i fx_js_note 0\npopz.v\n", "fx_js_thrower");
    Script_Scripts[script::fx_visit]->bytecode = &thrower.record;
    // No frame has a try block, so the caller stops along with the thrower and its return of 1 is
    // not reached.
    EXPECT_EQ(Run(CallScript(script::fx_visit) + "call.i fx_js_note 0\npopz.v\npush.d 1\nret.v\n"), "failed");
    EXPECT_EQ(errors.Text(), "Unable to find a handler for exception 7\nNO CALLSTACK\n");
    EXPECT_EQ(Notes, 0) << "neither the thrower nor its caller went on";
    // The second report is compared whole, so the first must be cleared away.
    errors.texts.clear();
    // A text is reported as it stands, and a throw straight from the outermost code ends the same
    // way as one from a called script.
    EXPECT_EQ(Run("push.s \"boom\"\nconv.s.v\ncall.i @@throw@@ 1\npopz.v\npush.d 1\nret.v\n"), "failed");
    EXPECT_EQ(errors.Text(), "Unable to find a handler for exception boom\nNO CALLSTACK\n");
}

// The parameter goes to VM_DebuggerConnected in SetUp, so false picks the fast loop and true the
// checked one. The names below make a failure show which loop it came from.
INSTANTIATE_TEST_SUITE_P(BothLoops, BytecodeExceptions, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& info) {
                             return info.param ? "Checked" : "Fast";
                         });

} // namespace
