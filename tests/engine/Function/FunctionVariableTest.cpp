/*
 * Calls the variable_global_* and variable_instance_* built-ins by name and checks what they read,
 * write, find and list. Script values pass through small getters and setters that work on an
 * instance's fields or on the shared Score. The fixture installs its own registrars before it
 * builds the built-in variable table, so the order inside SetUp matters. Since those registrars
 * are process-wide, TearDown puts the engine's own back for whatever runs next.
 */
#include "BuiltinCall.h"
#include "Function/Function_Misc.h"
#include "Object/Instance.h"
#include "Base/Runner_Package.h"
#include "Variable/Variable_BuiltIn.h"
#include "Variable/Variable_Global.h"
#include "Variable/Variable_Instance.h"
#include "tests/support/FixtureGame.h"

namespace {

using fixture_game::FixtureGame;
namespace obj = fixture_game::obj;

bool GetId(CInstance* instance, int32_t, ScriptValue* result) {
    ValueSetReal(result, instance->id);
    return true;
}
bool GetX(CInstance* instance, int32_t, ScriptValue* result) {
    ValueSetReal(result, instance->x);
    return true;
}
bool SetX(CInstance* instance, int32_t, ScriptValue* value) {
    instance->x = float(ValueToReal(value));
    return true;
}
// Backs "score" for the whole process; nothing here resets it between tests.
int Score = 0;
bool GetScore(CInstance*, int32_t, ScriptValue* result) {
    ValueSetReal(result, Score);
    return true;
}
bool SetScore(CInstance*, int32_t, ScriptValue* value) {
    Score = ValueToInt32(value);
    return true;
}

// The fixture game with the misc family added and a built-in variable table of instance and global
// names.
struct VariablesByName : testing::Test {
    // If loading fails, the ASSERT leaves SetUp early and googletest skips the test body, but
    // TearDown still runs.
    void SetUp() override {
        ASSERT_TRUE(game.Load()) << game.bindingMessage;
        BuiltinVariable_InstanceRegistrar = [] {
            Variable_BuiltIn_Add("id", GetId, nullptr);
            // Reads of "speed" answer with x too, and the name has no setter.
            Variable_BuiltIn_Add("speed", GetX, nullptr);
            Variable_BuiltIn_Add("x", GetX, SetX);
        };
        BuiltinVariable_GlobalRegistrar = [] { Variable_BuiltIn_Add("score", GetScore, SetScore); };
        Variable_BuiltIn_Init();
        Function_Misc_Init();
    }
    void TearDown() override {
        BuiltinVariable_InstanceRegistrar = Variable_RegisterInstanceVariables;
        BuiltinVariable_GlobalRegistrar = Variable_RegisterGlobalVariables;
    }
    FixtureGame game;
};

TEST_F(VariablesByName, Globals) {
    // Existence and value are separate: before anything is set, "x" counts as existing yet reads
    // as undefined, while "newname" starts to exist once it is set.
    EXPECT_EQ(CallBuiltin("variable_global_get", {"x"}).Kind(), VALUE_UNDEFINED);
    vel::Value exists = CallBuiltin("variable_global_exists", {"x"});
    EXPECT_EQ(exists.Kind(), VALUE_BOOL);
    EXPECT_EQ(exists.Real(), 1);
    EXPECT_EQ(CallBuiltin("variable_global_exists", {"newname"}).Real(), 0);
    CallBuiltin("variable_global_set", {"x", 5});
    CallBuiltin("variable_global_set", {"newname", 5});
    EXPECT_EQ(CallBuiltin("variable_global_exists", {"newname"}).Real(), 1);
    EXPECT_EQ(CallBuiltin("variable_global_get", {"newname"}).Real(), 5);
    // "score" is a registered built-in name and "newname" an ordinary one, and both must give back
    // what was set.
    CallBuiltin("variable_global_set", {"score", 12});
    EXPECT_EQ(CallBuiltin("variable_global_get", {"score"}).Real(), 12);
    EXPECT_EQ(CallBuiltin("variable_global_get", {"nothing_here"}).Kind(), VALUE_UNDEFINED);
}

TEST_F(VariablesByName, InstancesById) {
    CInstance* child = game.Place(obj::fx_child);
    child->x = 42;
    // A target of -1 reads as undefined here even though child is passed as self and has an x; the
    // exists built-in answers 1 for the same kind of call.
    EXPECT_EQ(CallBuiltin("variable_instance_get", {-1, "x"}, child).Kind(), VALUE_UNDEFINED);
    EXPECT_EQ(CallBuiltin("variable_instance_get", {child->id, "x"}).Real(), 42);
    CallBuiltin("variable_instance_set", {child->id, "x", 7});
    // The write has to reach the instance's own field, not a script variable that shadows it.
    EXPECT_EQ(child->x, 7);
    EXPECT_EQ(CallBuiltin("variable_instance_get", {child->id, "hp"}).Kind(), VALUE_UNDEFINED);
    CallBuiltin("variable_instance_set", {child->id, "fresh_name", "v"});
    EXPECT_EQ(TextOf(CallBuiltin("variable_instance_get", {child->id, "fresh_name"})), "v");
    // Names come from the instance-name table of the newer code layout.
    const bool savedLayout = PackageHeader.newerCodeLayout;
    // The flag is global, so it is switched for this one call and restored before the results are
    // checked.
    PackageHeader.newerCodeLayout = true;
    vel::Value names = CallBuiltin("variable_instance_get_names", {child->id});
    PackageHeader.newerCodeLayout = savedLayout;
    EXPECT_EQ(TextOf(names[0]), "fresh_name");
    // An unknown id gives an array of no rows, not undefined, so a script can loop over the result
    // without a test.
    vel::Value none = CallBuiltin("variable_instance_get_names", {999999});
    EXPECT_EQ(none.Kind(), VALUE_ARRAY);
    EXPECT_EQ(none.arr->rowCount, 0);
}

TEST_F(VariablesByName, ExistsWalksAnObjectsFamilySkippingDeactivatedInstances) {
    CInstance* sleeping = game.Place(obj::fx_child, true);
    CallBuiltin("variable_instance_set", {sleeping->id, "hp", 3});
    // The deactivated child does hold hp, so 0 shows that it was skipped.
    EXPECT_EQ(CallBuiltin("variable_instance_exists", {obj::fx_parent, "hp"}).Real(), 0);
    CInstance* awake = game.Place(obj::fx_child);
    // An active child is not enough: it must have hp itself, which the next call gives it.
    EXPECT_EQ(CallBuiltin("variable_instance_exists", {obj::fx_parent, "hp"}).Real(), 0);
    CallBuiltin("variable_instance_set", {awake->id, "hp", 3});
    vel::Value exists = CallBuiltin("variable_instance_exists", {obj::fx_parent, "hp"});
    EXPECT_EQ(exists.Kind(), VALUE_BOOL);
    EXPECT_EQ(exists.Real(), 1);
    EXPECT_EQ(CallBuiltin("variable_instance_exists", {-1, "x"}, awake).Real(), 1);
    // The test places no fx_other, so even a built-in name such as x is not found.
    EXPECT_EQ(CallBuiltin("variable_instance_exists", {obj::fx_other, "x"}).Real(), 0);
}

} // namespace
