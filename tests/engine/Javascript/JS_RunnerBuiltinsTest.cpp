// Built-ins of the runner meeting script objects in object-style mode: printing an object runs its own
// toString, and script_execute calls a function object in place of a script index.
#include <string>
#include "Code/Code_Function.h"
#include "Runner/Runner_Startup.h"
#include "tests/engine/Javascript/JS_TestValues.h"
#include "tests/support/PackageFixture.h"

namespace {

using namespace jstest;

// Runs built-ins of the runner, looked up by name, on script objects whose behaviour comes from
// small native functions. One of those returns a fixed text as an object's toString, the other
// records its arguments in a file-level list that the test reads after the call. The fixture
// switches object-style mode on for each test and captures the console, so printed output can be
// compared as text.
void GivesItsName(ScriptValue* result, CInstance*, CInstance*, int32_t, ScriptValue*) {
    ValueMakeString(result, "a knight of the round table");
}

std::vector<std::string> SeenArguments;
void RecordsArguments(ScriptValue* result, CInstance*, CInstance*, int32_t argc, ScriptValue* args) {
    // Only the latest call is kept, so a test sees the arguments of one call.
    SeenArguments.clear();
    for (int32_t i = 0; i < argc; ++i)
        SeenArguments.push_back(ValueKind(&args[i]) == VALUE_STRING ? TextOf(args[i])
                                                                    : std::to_string(args[i].real));
    // A recognisable number, which shows that the function's result is passed back through
    // script_execute.
    ValueSetReal(result, 99);
}

struct RunnerBuiltins : RuntimeTest {
    void SetUp() override {
        RuntimeTest::SetUp();
        InitVELFunctions();
        // The mode is a global, so its earlier value is kept and put back in TearDown; otherwise
        // it would leak into later tests.
        savedObjectStyle = ObjectStyleMode;
        ObjectStyleMode = true;
    }
    void TearDown() override {
        ObjectStyleMode = savedObjectStyle;
        BuiltinFunction_FreeAll();
        RuntimeTest::TearDown();
    }
    // Calls the built-in by name; its result.
    ScriptValue CallBuiltin(const char* name, std::vector<ScriptValue> args) {
        int32_t id = -1;
        EXPECT_TRUE(BuiltinFunction_Find(name, &id)) << name;
        char* found = nullptr;
        BuiltinFunctionCode code = nullptr;
        int32_t count = 0, flag = 0;
        BuiltinFunction_Get(id, &found, &code, &count, &flag);
        // Starts as undefined, so a built-in that sets no result gives a defined value back.
        ScriptValue result = Kind(VALUE_UNDEFINED);
        code(&result, nullptr, nullptr, int32_t(args.size()), args.data());
        return result;
    }
    bool savedObjectStyle = false;
    ConsoleCapture consoles;
};

TEST_F(RunnerBuiltins, AnObjectPrintsAsWhatItsToStringReturns) {
    QQObjectBase* knight = NewObject();
    Define(knight, "toString", ObjectValue(Native(GivesItsName)));
    CallBuiltin("show_debug_message", {ObjectValue(knight)});
    EXPECT_EQ(consoles.debug.text, "a knight of the round table\n");

    // The captured text piles up, so it is emptied before the second message.
    consoles.debug.text.clear();
    QQObjectBase* silent = NewObject();
    Define(silent, "toString", Real(3)); // not callable: nothing to print
    CallBuiltin("show_debug_message", {ObjectValue(silent)});
    EXPECT_EQ(consoles.debug.text, "\n");
}

TEST_F(RunnerBuiltins, ScriptExecuteCallsAFunctionObjectWithTheArgumentsAfterIt) {
    CScriptRef* function = Native(RecordsArguments, 2);
    ScriptValue result = CallBuiltin("script_execute", {ObjectValue(function), Real(4), Text("five")});
    // The function object itself is not among the arguments. Numbers were recorded with
    // std::to_string, so the expected 4 is formatted the same way, as "4.000000".
    EXPECT_EQ(SeenArguments, (std::vector<std::string>{std::to_string(4.0), "five"}));
    EXPECT_EQ(result.real, 99);
}

} // namespace
