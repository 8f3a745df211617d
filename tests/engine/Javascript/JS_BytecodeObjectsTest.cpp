// Bytecode that reaches script objects: properties of an object value (scope -9), elements and properties
// by key (-10), the scope chain from the global scope (-11), the locals a function was made in (-12), and
// callv, the call of a function value (natives, bound functions, script functions run in the caller's
// context). Refusals a script can catch are thrown; malformed operands are run-time errors. Every case runs
// in both interpreter loops.
#include "tests/support/BytecodeFuzz.h"
#include "tests/support/FixtureGame.h"
#include "tests/support/VMAssembler.h"

#include <random>
#include <string>
#include "Code/Code_Function.h"
#include "Code/Code_Variable.h"
#include "Code/VM_Exec.h"
#include "Javascript/JS_Global.h"
#include "Javascript/JS_HookBuiltins.h"
#include "Javascript/JS_String.h"
#include "Script/Script_Main.h"
#include "tests/engine/Javascript/JS_LibraryFixture.h"

namespace {

using namespace fixture_game;
using namespace jstest;

std::string Number(int64_t value) {
    return std::to_string(value);
}
// The variable id of a property name.
int32_t Id(const char* name) {
    return VARIABLE_ID_DECLARED_BASE + Variable_FindOrAddInstanceName(name);
}
std::string PushString(const std::string& text) {
    return "push.s \"" + text + "\"\nconv.s.v\n";
}
std::string PushReal(double value) {
    return "push.d " + std::to_string(value) + "\nconv.d.v\n";
}
const std::string PushArgument0 = "push.v arg 0\n";
const std::string PushGlobalScope = "call.i @@GlobalScope@@ 0\n";
std::string MakeFunction(int32_t script) {
    return "push.i " + Number(FUNCTION_ID_SCRIPT_BASE + script) + "\nconv.i.v\ncall.i @@script_ref@@ 1\n";
}
// The body inside a try block whose catch returns the exception.
std::string Catching(const std::string& body) {
    return "push.i -1\nconv.i.v\npush.i @caught\nconv.i.v\ncall.i @@try_hook@@ 2\npopz.v\n" + body +
           "ret.v\ncaught:\ncall.i @@try_unhook@@ 0\npopz.v\ncall.i @@finish_catch@@ 0\npopz.v\nret.v\n";
}

struct BytecodeObjects : LibraryTest, testing::WithParamInterface<bool> {
    void SetUp() override {
        ASSERT_TRUE(game.Load()) << game.bindingMessage;
        LibraryTest::SetUp();
        int32_t id = -1;
        if (!BuiltinFunction_Find("@@try_hook@@", &id)) JS_RegisterHookBuiltins();
        VM_InstructionLimit = 100000;
        VM_DebuggerConnected = GetParam(); // the checked loop
    }
    void TearDown() override {
        VM_DebuggerConnected = false;
        VM_InstructionLimit = 0;
        IgnoreBadRefsFlag = false;
        Script_Scripts[script::fx_visit]->bytecode = nullptr;
        Script_Scripts[script::fx_shout]->bytecode = nullptr;
        LibraryTest::TearDown();
    }
    // What the program leaves (Show's form), "failed" after a run-time error, an error object as "Kind:
    // message".
    std::string Run(const std::string& text, std::vector<ScriptValue> args = {}, int32_t localsCount = 0) {
        VMTestProgram program(text);
        program.record.localsCount = localsCount;
        results.emplace_back(Kind(VALUE_UNDEFINED));
        ScriptValue* result = &results.back();
        if (!program.Run(result, nullptr, nullptr, int32_t(args.size()), args.data())) return "failed";
        const ScriptValue left = *result; // `results` grows below
        if (ValueKind(&left) == VALUE_OBJECT && left.obj && left.obj->className &&
            std::string(left.obj->className) == "Error") {
            ScriptValue name = Get(left.obj, "name"), message = Get(left.obj, "message");
            return TextOf(name) + ": " + TextOf(message);
        }
        return Show(left);
    }
    FixtureGame game;
};

TEST_P(BytecodeObjects, AMethodOfAMegabyteTextIsReadAndCalled) {
    // "...".indexOf("b") as compiled code calls it: the text, its method read off it, callv.
    std::string text(1 << 20, 'a');
    text.back() = 'b';
    const std::string call = PushString("b") + PushString(text) + "dup.v 0\npush.v -9 " +
                             Number(Id("indexOf")) + "\ncall.v 1\nret.v\n";
    EXPECT_EQ(Run(call), Number((1 << 20) - 1));
    EXPECT_EQ(Run(PushString("abc") + "push.v -9 " + Number(Id("length")) + "\nret.v\n"), "3");
    EXPECT_TRUE(errors.texts.empty()) << errors.Text();
}

TEST_P(BytecodeObjects, PropertiesOfAnObjectValueAreWrittenAndReadWithTheirSetters) {
    QQObjectBase* object = NewObject();
    const std::string x = Number(Id("bx")), list = Number(Id("blist"));
    // o.bx = 5; o.blist[2] = 7; return o.bx + o.blist[2]
    // The array index comes off the stack before the object.
    EXPECT_EQ(Run(PushReal(5) + PushArgument0 + "pop.v.v -9 " + x + "\n" + PushReal(7) + PushArgument0 +
                      "push.i 2\npop.v.v -9 " + list + "[]\n" + PushArgument0 + "push.v -9 " + x + "\n" +
                      PushArgument0 + "push.i 2\npush.v -9 " + list + "[]\nadd.v.v\nret.v\n",
                  {ObjectValue(object)}),
              "12");
    EXPECT_EQ(Show(Get(object, "bx")), "5");
    // A property on the prototype is found; a missing one reads unset.
    const ScriptValue up = Text("up");
    JS_DefineValue(JS_ObjectPrototype, "binherited", &up, JS_PROPERTY_ALL);
    EXPECT_EQ(
        Run(PushArgument0 + "push.v -9 " + Number(Id("binherited")) + "\nret.v\n", {ObjectValue(object)}),
        "\"up\"");
    EXPECT_EQ(Run(PushArgument0 + "push.v -9 " + Number(Id("bnothing")) + "\nret.v\n", {ObjectValue(object)}),
              "unset");
    // An Array's length is read through its accessor.
    EXPECT_EQ(Run(PushArgument0 + "push.v -9 " + Number(Id("length")) + "\nret.v\n",
                  {ObjectValue(ArrayOf({Real(1), Real(2)}))}),
              "2");
    EXPECT_TRUE(errors.texts.empty()) << errors.Text();
}

TEST_P(BytecodeObjects, KeysReachArrayElementsEngineArraysAndNamedProperties) {
    QQObjectBase* array = ArrayOf({Real(10), Real(20), Real(30)});
    QQObjectBase* object = NewObject();
    const ScriptValue one = Text("one");
    JS_DefineValue(object, "1", &one, JS_PROPERTY_ALL);
    ScriptValue engineArray = Real(0);
    ScriptValue element = Real(44);
    ValueArraySet(&engineArray, &element, 1);
    strings.push_back(engineArray);
    const std::string readKeyOne = PushReal(1) + PushArgument0 + "push.v -10 0\nret.v\n";
    EXPECT_EQ(Run(readKeyOne, {ObjectValue(array)}), "20");
    EXPECT_EQ(Run(readKeyOne, {ObjectValue(object)}), "\"one\"") << "a number key names a property";
    EXPECT_EQ(Run(readKeyOne, {engineArray}), "44");
    EXPECT_EQ(Run(PushString("length") + PushArgument0 + "push.v -10 0\nret.v\n", {ObjectValue(array)}), "3");
    // a["k"] = 9 writes a named property; a[5] = 1 an element of the Array.
    EXPECT_EQ(Run(PushReal(9) + PushString("k") + PushArgument0 + "pop.v.v -10 0\n" + PushReal(1) +
                      PushReal(5) + PushArgument0 + "pop.v.v -10 0\n" + PushArgument0 + "push.v -9 " +
                      Number(Id("length")) + "\nret.v\n",
                  {ObjectValue(array)}),
              "6");
    EXPECT_EQ(Show(Get(array, "k")), "9");
    EXPECT_TRUE(errors.texts.empty()) << errors.Text();
}

TEST_P(BytecodeObjects, TheScopeChainAndTheEnclosingLocalsResolveFreeNames) {
    ScriptValue five = Real(5);
    JS_DefineValue(GlobalObject, "bglobal", &five, JS_PROPERTY_ALL);
    EXPECT_EQ(Run("push.v -11 " + Number(Id("bglobal")) + "\nret.v\n"), "5");
    // A name no scope holds is written to the global scope.
    EXPECT_EQ(Run(PushReal(3) + "pop.v.v -11 " + Number(Id("bfresh")) + "\npush.v -11 " +
                  Number(Id("bfresh")) + "\nret.v\n"),
              "3");
    EXPECT_EQ(Show(Get(GlobalObject, "bfresh")), "3");

    // A function made where local 1 is 42 reads and writes that local through its own run.
    const std::string outerLocal = Number(VARIABLE_ID_DECLARED_BASE + 1);
    VMTestProgram inner("push.v -12 " + outerLocal + "\n" + PushReal(1) + "add.v.v\ndup.v 0\npop.v.v -12 " +
                            outerLocal + "\nret.v\n",
                        "fx_js_inner");
    Script_Scripts[script::fx_visit]->bytecode = &inner.record;
    EXPECT_EQ(Run(PushReal(42) + "pop.v.v local " + outerLocal + "\n" + PushGlobalScope +
                      MakeFunction(script::fx_visit) + "call.v 0\npopz.v\npush.v local " + outerLocal +
                      "\nret.v\n",
                  {}, 2),
              "43");
    EXPECT_TRUE(errors.texts.empty()) << errors.Text();
}

TEST_P(BytecodeObjects, CallvRunsNativesBoundFunctionsAndScriptFunctions) {
    // "x".concat bound to this "b" and first argument "c", called with "d": "bcd".
    ScriptValue concat = Get(JS_StringPrototype, "concat");
    ScriptValue bound = Call(JS_FunctionPrototype, "bind", concat.obj, {Text("b"), Text("c")});
    EXPECT_EQ(Run(PushString("d") + PushString("x") + PushArgument0 + "call.v 1\nret.v\n", {bound}),
              "\"bcd\"");

    // A script function declaring three parameters, called with one: its arguments object has three, and
    // self is the receiver.
    VMTestProgram body("push.v local " + Number(VARIABLE_ID_DECLARED_BASE) + "\npush.v -9 " +
                           Number(Id("length")) + "\ncall.i @@This@@ 0\npush.v -9 " + Number(Id("bmark")) +
                           "\nadd.v.v\nret.v\n",
                       "fx_js_body");
    body.record.argumentCount = 3;
    body.record.argumentFlags = 1;
    Script_Scripts[script::fx_visit]->bytecode = &body.record;
    QQObjectBase* receiver = NewObject();
    ScriptValue hundred = Real(100);
    JS_DefineValue(receiver, "bmark", &hundred, JS_PROPERTY_ALL);
    EXPECT_EQ(Run(PushReal(8) + PushArgument0 + MakeFunction(script::fx_visit) + "call.v 1\nret.v\n",
                  {ObjectValue(receiver)}),
              "103");
    EXPECT_TRUE(errors.texts.empty()) << errors.Text();
}

TEST_P(BytecodeObjects, PopDeletesDeclaresAndRefusesAnInvalidValue) {
    QQObjectBase* object = NewObject();
    const ScriptValue one = Real(1);
    JS_DefineValue(object, "bx", &one, JS_PROPERTY_ALL);
    JS_DefineValue(object, "k", &one, JS_PROPERTY_ALL);
    const std::string x = Number(Id("bx")), local = Number(VARIABLE_ID_DECLARED_BASE + 1);
    const std::string invalid = "TypeError: Attempting to set variable " +
                                std::string(VariableName("test_code", -7, VARIABLE_ID_DECLARED_BASE + 1)) +
                                " to an invalid value";
    // In order: each case sees what the ones before it deleted. Argument 0 is the object, 1 undefined.
    const struct {
        std::string body;
        std::string left;
    } cases[] = {
        {PushArgument0 + "pop.v.~ -9 " + x + "\n", "true"},
        {PushString("k") + PushArgument0 + "pop.v.~ -10 0\n", "true"},
        {PushArgument0 + "pop.v.~ -9 " + x + "\n", "ReferenceError: Cannot find variable to delete"},
        {PushString("k") + PushArgument0 + "pop.v.~ -10 0\n",
         "ReferenceError: Cannot find variable to delete"},
        // A local deletes nothing: the result tells whether it held undefined.
        {"push.v arg 1\npop.v.v local " + local + "\npop.v.~ local " + local + "\n", "true"},
        {PushReal(5) + "pop.v.v local " + local + "\npop.v.~ local " + local + "\n", "false"},
        // The scope chain deletes nothing: the result tells whether the name reads.
        {"pop.v.~ -11 " + Number(Id("bnowhere")) + "\n", "true"},
        {"pop.v.~ global " + x + "\n", "false"},
        // An unset value is not stored, in a local or anywhere else.
        {PushArgument0 + "push.v -9 " + Number(Id("bnothing")) + "\npop.v.v local " + local + "\n", invalid},
    };
    ScriptValue undefined = Kind(VALUE_UNDEFINED);
    for (const auto& c : cases)
        EXPECT_EQ(Run(Catching(c.body), {ObjectValue(object), undefined}, 2), c.left) << c.body;
    EXPECT_EQ(Show(Get(object, "bx")), "unset");
    IgnoreBadRefsFlag = true;
    EXPECT_EQ(Run("push.v arg 1\npop.v.~ -9 " + x + "\nret.v\n", {ObjectValue(object), undefined}), "0");
    IgnoreBadRefsFlag = false;

    // A function whose own local 1 is declared undefined no longer reads the 42 of the locals it was made in.
    VMTestProgram inner("pop.v.u -12 " + local + "\npush.v -12 " + local + "\nret.v\n", "fx_js_inner");
    inner.record.localsCount = 2;
    Script_Scripts[script::fx_visit]->bytecode = &inner.record;
    EXPECT_EQ(Run(PushReal(42) + "pop.v.v local " + local + "\n" + PushGlobalScope +
                      MakeFunction(script::fx_visit) + "call.v 0\nret.v\n",
                  {}, 2),
              "undefined");
    EXPECT_TRUE(errors.texts.empty()) << errors.Text();
    EXPECT_EQ(Run("pop.v.u local " + local + "\nret.v\n", {}, 2), "failed") << "only -12 declares";
    EXPECT_NE(errors.Text().find("Pop :: Execution Engine"), std::string::npos) << errors.Text();
}

TEST_P(BytecodeObjects, ArgumentsAtADepthAreThoseOfTheEnclosingCall) {
    // The outer function keeps its arguments (its local 0) and calls a function made inside it, which reads
    // the outer's argument 1 and writes and reads back its argument 0.
    VMTestProgram outer(PushGlobalScope + MakeFunction(script::fx_shout) + "call.v 0\nret.v\n",
                        "fx_js_outer");
    outer.record.argumentCount = 2;
    outer.record.argumentFlags = 1;
    outer.record.localsCount = 1;
    VMTestProgram inner("push.v arg 257\n" + PushReal(100) +
                            "add.v.v\npop.v.v arg 256\npush.v arg 256\nret.v\n",
                        "fx_js_inner");
    Script_Scripts[script::fx_visit]->bytecode = &outer.record;
    Script_Scripts[script::fx_shout]->bytecode = &inner.record;
    EXPECT_EQ(Run(PushReal(2) + PushReal(1) + PushGlobalScope + MakeFunction(script::fx_visit) +
                  "call.v 2\nret.v\n"),
              "102");
    EXPECT_TRUE(errors.texts.empty()) << errors.Text();
    // Five links up from code that was made nowhere.
    EXPECT_EQ(Run(PushReal(1) + "pop.v.v arg 1280\nret.v\n"), "failed");
    EXPECT_NE(errors.Text().find("Unable to find any instance for argument scope '0 / 5'"), std::string::npos)
        << errors.Text();
}

TEST_P(BytecodeObjects, RefusedTargetsThrowWhatAScriptCanCatch) {
    const std::string x = Number(Id("bx"));
    const std::string unresolved = "TypeError: Variable <unknown_object>." +
                                   std::string(VariableName("test_code", -9, Id("bx"))) + "(" + x +
                                   ", -2147483648) cannot be resolved.";
    const struct {
        std::string body;
        std::string thrown;
    } cases[] = {
        {PushReal(1) + PushReal(2) + "call.v 0\n", "TypeError: Invalid callv target #2"},
        {PushReal(1) + PushReal(1) + "push.v -9 " + Number(Id("bnothing")) + "\n" + "call.v 0\n",
         "ReferenceError: Invalid callv target"},
        {"call.i @@Null@@ 0\npush.v -9 " + x + "\n", "TypeError: unable to convert to object"},
        {PushReal(1) + "call.i @@This@@ 0\npop.v.v -9 " + x + "\n", unresolved},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Run(Catching(c.body)), c.thrown) << c.body;
    ScriptValue undefined = Kind(VALUE_UNDEFINED);
    EXPECT_EQ(Run(Catching(PushArgument0 + "push.v -9 " + x + "\n"), {undefined}), unresolved);
    IgnoreBadRefsFlag = true;
    EXPECT_EQ(Run(PushArgument0 + "push.v -9 " + x + "\nret.v\n", {undefined}), "undefined");
    EXPECT_EQ(Run(PushReal(1) + PushReal(2) + "call.v 0\nret.v\n"), "0") << "nothing is called";
    EXPECT_TRUE(errors.texts.empty()) << errors.Text();
}

TEST_P(BytecodeObjects, MalformedOperandsAreRunTimeErrors) {
    const struct {
        std::string text;
        std::string error;
    } cases[] = {
        {"call.v 0\n", "stack underflow"},
        {PushReal(1) + "call.v 0\n", "stack underflow"},
        {PushReal(1) + PushReal(2) + "call.v 3\n", "call with more arguments than the stack holds"},
        {"push.i 1\n" + PushReal(2) + "call.v 0\n", "the stack's top item has another type"},
        {"push.i 1\npush.v -9 " + Number(Id("bx")) + "\n", "the stack's top item has another type"},
        {PushReal(1) + "push.v -10 0\n", "stack underflow"},
        {PushReal(1) + PushReal(2) + "pop.v.v -10 0\n", "stack underflow"},
        {"push.i 0\n" + PushReal(1) + PushReal(2) + "call.v 1\n", "call argument is not a value"},
    };
    for (const auto& c : cases) {
        errors.texts.clear();
        EXPECT_EQ(Run(c.text + "ret.v\n"), "failed") << c.text;
        EXPECT_NE(errors.Text().find(c.error), std::string::npos) << c.text << errors.Text();
    }
}

// Every prefix and thousands of seeded mutations of a program that calls a method and reads and writes
// properties by every script-object scope run or stop with an error, never reaching outside the code, the
// stack or an object (the sanitizer build watches).
struct BytecodeObjectsFuzz : LibraryTest {
    void SetUp() override {
        ASSERT_TRUE(game.Load()) << game.bindingMessage;
        LibraryTest::SetUp();
    }
    FixtureGame game;
};

TEST_F(BytecodeObjectsFuzz, PrefixesAndMutationsRunOrFailCleanly) {
    const std::string program =
        PushString("b") + "push.v arg 2\ndup.v 0\npush.v -9 " + Number(Id("indexOf")) +
        "\ncall.v 1\npush.v arg 0\npop.v.v -9 " + Number(Id("bx")) + "\npush.v arg 0\npush.v -9 " +
        Number(Id("bx")) +
        "\npush.d 2\nconv.d.v\n"
        "push.v arg 1\npop.v.v -10 0\npush.d 0\nconv.d.v\npush.v arg 1\npush.v -10 0\n"
        "pop.v.v -11 " +
        Number(Id("bglobal")) + "\npush.v -11 " + Number(Id("bglobal")) +
        "\npush.v arg 1\npush.v arg 2\npush.v arg 3\ncall.v 1\npopz.v\npush.d 5\nconv.d.v\npop.v.v local " +
        Number(VARIABLE_ID_DECLARED_BASE + 1) + "\npush.v -12 " + Number(VARIABLE_ID_DECLARED_BASE + 1) +
        "\npopz.v\npush.v arg 0\npop.v.~ -9 " + Number(Id("bx")) + "\npopz.v\npop.v.u -12 " +
        Number(VARIABLE_ID_DECLARED_BASE + 1) + "\nret.v\n";
    AssembledCode code = VM_Assemble(program);
    ASSERT_EQ(code.error, "");
    ScriptValue concat = Get(JS_StringPrototype, "concat");
    std::vector<ScriptValue> args = {ObjectValue(NewObject()), ObjectValue(ArrayOf({Real(1), Real(2)})),
                                     Text("abc"), concat};
    fuzz_support::HarmlessBuiltins builtins;
    VM_InstructionLimit = 2000;
    auto run = [&](const AssembledCode& assembled) {
        VMTestProgram code(assembled);
        code.record.localsCount = 2;
        ScriptValue result = Kind(VALUE_UNDEFINED);
        bool ran = code.Run(&result, nullptr, nullptr, int32_t(args.size()), args.data());
        JS_ResetExceptions();
        ValueFree(&result);
        return ran;
    };
    EXPECT_TRUE(run(code)) << errors.Text();
    for (size_t length = 0; length <= code.bytes.size(); ++length) {
        AssembledCode prefix = code;
        prefix.bytes.resize(length);
        run(prefix);
    }
    std::mt19937 random(68);
    int ran = 0;
    for (int round = 0; round < 3000; ++round) {
        AssembledCode mutated = code;
        fuzz_support::MutateWords(mutated.bytes, random);
        ran += run(mutated);
        errors.texts.clear();
    }
    VM_InstructionLimit = 0;
    EXPECT_GT(ran, 0);
}

INSTANTIATE_TEST_SUITE_P(BothLoops, BytecodeObjects, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& info) {
                             return info.param ? "Checked" : "Fast";
                         });

} // namespace
