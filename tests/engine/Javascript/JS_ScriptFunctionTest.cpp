// Script functions over bytecode run by the interpreter: a function made by "@@script_ref@@" takes the
// locals of the code that made it as its scope, pads missing arguments, and hands its code an arguments
// object made from the padded list.
#include "tests/support/FixtureGame.h"
#include "tests/support/VMAssembler.h"

#include <string>
#include "Code/Code_Function.h"
#include "Code/Code_Variable.h"
#include "Code/VM_Exec.h"
#include "Javascript/JS_HookBuiltins.h"
#include "Script/Script_Main.h"
#include "tests/engine/Javascript/JS_TestValues.h"

namespace {

using namespace fixture_game;
using namespace jstest;

struct ScriptFunctions : RuntimeTest {
    void SetUp() override {
        ASSERT_TRUE(game.Load()) << game.bindingMessage;
        RuntimeTest::SetUp();
        int32_t id = -1;
        if (!BuiltinFunction_Find("@@script_ref@@", &id)) JS_RegisterHookBuiltins();
        VM_InstructionLimit = 100000;
    }
    void TearDown() override {
        VM_InstructionLimit = 0;
        Script_Scripts[script::fx_visit]->bytecode = nullptr;
        RuntimeTest::TearDown();
    }
    // A function object for fx_visit made as compiled code makes it.
    CScriptRef* ScriptFunction() {
        ScriptValue id = Real(FUNCTION_ID_SCRIPT_BASE + script::fx_visit), function = Kind(VALUE_UNDEFINED);
        F_JS_ScriptRef(&function, nullptr, nullptr, 1, &id);
        EXPECT_NE(JS_FunctionOf(&function), nullptr);
        return Keep(JS_FunctionOf(&function));
    }
    FixtureGame game;
};

TEST_F(ScriptFunctions, MissingArgumentsAreUndefinedAndTheArgumentsObjectHasTheDeclaredLength) {
    // Gives back its arguments object, which the code reads as local 0.
    VMTestProgram body("push.v local " + std::to_string(VARIABLE_ID_DECLARED_BASE) + "\nret.v\n",
                       "fx_js_body");
    body.record.argumentCount = 3;
    body.record.argumentFlags = 1; // the code uses its arguments object
    Script_Scripts[script::fx_visit]->bytecode = &body.record;

    CScriptRef* function = ScriptFunction();
    ScriptValue length;
    JS_GetOwnProperty(function, &length, "length");
    EXPECT_EQ(length.real, 3);
    EXPECT_EQ(function->construct, JS_ScriptConstruct);
    const ScriptValue* prototype = function->FindSlotInMap(JS_SLOT_PROTOTYPE);
    ASSERT_TRUE(prototype && ValueKind(prototype) == VALUE_OBJECT);
    EXPECT_STREQ(prototype->obj->className, "FunctionPrototype");

    ScriptValue argument = Real(8), result = Kind(VALUE_UNDEFINED);
    EXPECT_EQ(JS_CallFunction(NewObject(), &result, function, 1, &argument), 0);
    ASSERT_EQ(ValueKind(&result), VALUE_OBJECT);
    QQObjectBase* arguments = Keep(result.obj);
    EXPECT_STREQ(arguments->className, "Arguments");
    ScriptValue read;
    JS_GetProperty(arguments, &read, "length");
    EXPECT_EQ(read.real, 3) << "made from the padded list";
    JS_GetProperty(arguments, &read, "0");
    EXPECT_EQ(read.real, 8);
    JS_GetProperty(arguments, &read, "2");
    EXPECT_EQ(ValueKind(&read), VALUE_UNDEFINED);
    JS_GetProperty(arguments, &read, "callee");
    EXPECT_EQ(read.obj, function);

    ScriptValue five[5] = {Real(1), Real(2), Real(3), Real(4), Real(5)};
    JS_CallFunction(NewObject(), &result, function, 5, five);
    JS_GetProperty(Keep(result.obj), &read, "length");
    EXPECT_EQ(read.real, 5);
}

TEST_F(ScriptFunctions, AFunctionMadeInsideRunningCodeKeepsThatCodesLocalsAsItsScope) {
    // Running code makes the function through the hook, as compiled object-style code does.
    VMTestProgram maker("push.i " + std::to_string(FUNCTION_ID_SCRIPT_BASE + script::fx_visit) +
                            "\nconv.i.v\ncall.i @@script_ref@@ 1\nret.v\n",
                        "fx_js_maker");
    ScriptValue made = Kind(VALUE_UNDEFINED);
    ASSERT_TRUE(maker.Run(&made));
    CScriptRef* function = JS_FunctionOf(&made);
    ASSERT_NE(function, nullptr);
    Keep(function);
    ASSERT_EQ(ValueKind(&function->enclosingScope), VALUE_OBJECT);
    ASSERT_NE(function->enclosingScope.obj, nullptr) << "the maker's locals outlive its run";
    EXPECT_STREQ(function->enclosingScope.obj->className, "Locals");

    ScriptValue outside = Kind(VALUE_UNDEFINED), id = Real(FUNCTION_ID_SCRIPT_BASE + script::fx_visit);
    F_JS_ScriptRef(&outside, nullptr, nullptr, 1, &id);
    EXPECT_EQ(Keep(JS_FunctionOf(&outside))->enclosingScope.obj, nullptr) << "no code running: no scope";
    ScriptValue none = Real(FUNCTION_ID_SCRIPT_BASE + 4000), untouched = Real(6);
    F_JS_ScriptRef(&untouched, nullptr, nullptr, 1, &none);
    EXPECT_EQ(untouched.real, 6) << "no such script: the result stays";
}

TEST_F(ScriptFunctions, LocalsAFunctionWasMadeInOutliveTheCallEvenWhenTheCodeDoesNotSaySo) {
    // The code makes a function in its own scope but its flags do not mark its locals as captured.
    VMTestProgram body("push.i " + std::to_string(FUNCTION_ID_SCRIPT_BASE + script::fx_visit) +
                           "\nconv.i.v\ncall.i @@script_ref@@ 1\nret.v\n",
                       "fx_js_closure");
    body.record.argumentFlags = 0;
    Script_Scripts[script::fx_visit]->bytecode = &body.record;
    ScriptValue made = Kind(VALUE_UNDEFINED);
    EXPECT_EQ(JS_CallFunction(NewObject(), &made, ScriptFunction(), 0, nullptr), 0);
    CScriptRef* inner = JS_FunctionOf(&made);
    ASSERT_NE(inner, nullptr);
    Keep(inner);
    QQObjectBase* scope = inner->enclosingScope.obj;
    ASSERT_NE(scope, nullptr);
    EXPECT_GE(scope->registryIndex, 0) << "the call's locals were not freed under the function";
    EXPECT_STREQ(scope->className, "Locals");
}

} // namespace
