// The library set-up of an object-style package: the global object's own values, the built-ins object
// with the engine's functions, constants and script-visible built-in variables, and the scope link.
#include <cmath>
#include <cstring>
#include "Code/Code_Constant.h"
#include "Code/Code_Function.h"
#include "Javascript/JS_Global.h"
#include "Variable/Variable_BuiltIn.h"
#include "tests/engine/Javascript/JS_TestValues.h"

namespace {

using namespace jstest;

// Registered with an argument count of -1, which must show up as the function's length.
void AnyArguments(ScriptValue*, CInstance*, CInstance*, int32_t, ScriptValue*) {}
bool ReadsNine(CInstance*, int32_t, ScriptValue* result) {
    ValueSetReal(result, 9);
    return true;
}

// Builds a small engine environment and runs the library set-up on it. The function, variables and
// constants have to be registered before JS_Library_Setup, which carries them over to the
// built-ins object. The globals it replaces are saved and put back, since other tests in the
// program share them.
struct LibrarySetup : RuntimeTest {
    void SetUp() override {
        RuntimeTest::SetUp();
        savedGlobal = GlobalObject;
        savedObjectStyle = ObjectStyleMode;
        // Object style and a fresh global object come first, because the library set-up installs
        // its values into whatever GlobalObject points to.
        ObjectStyleMode = true;
        GlobalObject = Keep(QQObject_Alloc(0, VALUE_UNSET, false));
        // TearDown does not remove this function, so it is looked up first and not added a second
        // time by the next test.
        if (!BuiltinFunction_Find("js_test_any_arguments", &builtinId))
            BuiltinFunction_Add("js_test_any_arguments", AnyArguments, -1, 0);
        savedRegistrars[0] = BuiltinVariable_InstanceRegistrar;
        savedRegistrars[1] = BuiltinVariable_GlobalRegistrar;
        // The replaced registrars limit the variable table to two known names, one on the instance
        // side and one on the global side. The table is built after both are in place.
        BuiltinVariable_InstanceRegistrar = [] {
            Variable_BuiltIn_Add("js_test_instance_only", ReadsNine, nullptr);
        };
        BuiltinVariable_GlobalRegistrar = [] { Variable_BuiltIn_Add("score", ReadsNine, nullptr); };
        Variable_BuiltIn_Init();
        Constant_AddReal("js_test_constant", 3);
        // Deliberately clashes with the global object's own name; a test below checks which of the
        // two scripts see.
        Constant_AddReal("global", 5);
        // Clears what an earlier set-up left behind, so that the set-up starts afresh.
        JS_Library_Reset();
        JS_Library_Setup();
    }
    void TearDown() override {
        GlobalObject = savedGlobal;
        ObjectStyleMode = savedObjectStyle;
        // The library state is reset before the variable table is freed, and the original
        // registrars return after both.
        JS_Library_Reset();
        Variable_BuiltIn_Free();
        BuiltinVariable_InstanceRegistrar = savedRegistrars[0];
        BuiltinVariable_GlobalRegistrar = savedRegistrars[1];
        RuntimeTest::TearDown();
    }
    // A missing property comes back with kind VALUE_UNSET, which the tests use to check that a
    // name is absent.
    ScriptValue Own(QQObjectBase* object, const char* name) {
        ScriptValue value;
        JS_GetOwnProperty(object, &value, name);
        return value;
    }
    QQObjectBase* savedGlobal = nullptr;
    bool savedObjectStyle = false;
    // Index 0 holds the instance registrar and index 1 the global one.
    BuiltinVariableRegistrar savedRegistrars[2] = {};
    int32_t builtinId = -1;
};

TEST_F(LibrarySetup, TheGlobalObjectsOwnValuesAreFixedAndKjAndGlobalAreEnumerableOnly) {
    QQObjectBase* global = GlobalObject;
    // Three groups of flags: the plain values cannot be changed in any way, the functions can be
    // replaced or deleted but are not listed, and kj and global are listed but fixed.
    const struct {
        const char* name;
        uint32_t kind, flags;
    } expected[] = {
        {"undefined", VALUE_UNDEFINED, 0},
        {"NaN", VALUE_REAL, 0},
        {"Infinity", VALUE_REAL, 0},
        {"isNaN", VALUE_OBJECT, JS_PROPERTY_CONFIGURABLE | JS_PROPERTY_WRITABLE},
        {"encodeURI", VALUE_OBJECT, JS_PROPERTY_CONFIGURABLE | JS_PROPERTY_WRITABLE},
        {"kj", VALUE_OBJECT, JS_PROPERTY_ENUMERABLE},
        {"global", VALUE_OBJECT, JS_PROPERTY_ENUMERABLE},
    };
    for (const auto& e : expected) {
        ScriptValue value = Own(global, e.name);
        EXPECT_EQ(ValueKind(&value), e.kind) << e.name;
        EXPECT_EQ(value.flags & JS_PROPERTY_ALL, e.flags) << e.name;
    }
    // NaN is unequal to itself, so it needs its own test and cannot go into the table.
    EXPECT_TRUE(std::isnan(Own(global, "NaN").real));
    EXPECT_EQ(Own(global, "Infinity").real, INFINITY);
    EXPECT_EQ(Own(global, "global").obj, global);
    EXPECT_EQ(Own(global, "kj").obj, JS_BuiltinsObject);
    EXPECT_STREQ(global->className, "Object");
    EXPECT_EQ(JS_GlobalScope, global);
    // The scope chain has two links: the global object, then the built-ins object, where it ends.
    EXPECT_EQ(global->outerScope, JS_BuiltinsObject) << "names not found globally are looked up in kj";
    EXPECT_EQ(JS_BuiltinsObject->outerScope, nullptr);
    EXPECT_EQ(global->prototype, JS_ObjectPrototype);
    EXPECT_EQ(JS_BuiltinsObject->prototype, JS_ObjectPrototype);
    EXPECT_EQ(JS_FunctionPrototype->prototype, JS_ObjectPrototype);
    for (const char* name : {"Object", "Function", "Array", "Math", "Boolean", "Error", "TypeError", "Number"}) {
        ScriptValue constructor = strings.emplace_back(Own(global, name));
        EXPECT_EQ(ValueKind(&constructor), VALUE_OBJECT) << name;
        // The constructors carry no flags, unlike the plain global functions such as isNaN, which
        // stay writable and configurable.
        EXPECT_EQ(constructor.flags & JS_PROPERTY_ALL, 0u) << name;
    }
}

TEST_F(LibrarySetup, TheBuiltinsObjectCarriesFunctionsConstantsAndListedVariables) {
    QQObjectBase* builtins = JS_BuiltinsObject;
    ScriptValue function = Own(builtins, "js_test_any_arguments");
    ASSERT_NE(JS_FunctionOf(&function), nullptr);
    // Built-in functions can be listed, but scripts can neither overwrite nor delete them.
    EXPECT_EQ(function.flags & JS_PROPERTY_ALL, JS_PROPERTY_ENUMERABLE);
    EXPECT_EQ(Own(function.obj, "length").real, -1) << "any number of arguments";
    // Without a construct pointer, new cannot be used on an engine function.
    EXPECT_EQ(JS_FunctionOf(&function)->construct, nullptr);

    EXPECT_EQ(Own(builtins, "js_test_constant").real, 3);
    // Own returns a temporary, whose address cannot be taken. Storing it in the list first gives
    // ValueKind something to point to.
    EXPECT_EQ(ValueKind(&(strings.emplace_back(Own(builtins, "global")))), VALUE_UNSET)
        << "a constant named global never hides the global object";

    // A built-in variable is installed as an accessor pair and not as a copy of its value, so
    // reading it runs ReadsNine at that moment and yields 9.
    ScriptValue score = Own(builtins, "score");
    ASSERT_TRUE(JS_IsAccessorPair(&score));
    ScriptValue read;
    JS_GetPropertyValue(builtins, &read, "score");
    EXPECT_EQ(read.real, 9);
    // The name was registered like score but does not reach the built-ins object, where scripts
    // would see it.
    EXPECT_EQ(ValueKind(&(strings.emplace_back(Own(builtins, "js_test_instance_only")))), VALUE_UNSET);
}

} // namespace
