/*
 * Checks how a target number is resolved to instances when variables are read or written, and what
 * happens when nothing is found. A target can be an object index, an instance id or a special
 * value such as TARGET_ALL. Built-in variables go through Variable_GetValue and Variable_SetValue
 * by id, declared ones through the slot calls by slot index, and the tests set the two side by
 * side because they differ in errors and results. The final tests cover target names and global
 * variables, which are addressed as 100000 plus their slot.
 */
#include "tests/support/FixtureGame.h"
#include "tests/support/RuntimeErrorCapture.h"

#include "Code/Code_Function.h"
#include "Base/Runner_Package.h"
#include "Object/Instance.h"
#include "Object/Object_Lists.h"
#include "Run/Run_Step.h"
#include "Variable/Variable_Access.h"
#include "Variable/Variable_BuiltIn.h"

#include <gtest/gtest.h>

namespace {

using namespace fixture_game;

struct Access : testing::Test {
    void SetUp() override { ASSERT_TRUE(game.Load()) << game.bindingMessage; }
    // The list lives outside the fixture, so the instance one test adds to it would still be found
    // by the next.
    void TearDown() override { Run_ObjectChangeList.Free(); }
    FixtureGame game;
    RuntimeErrorCapture errors;
};

TEST_F(Access, WriteThroughAllWithEveryInstanceDeactivated) {
    // The second argument places the instance deactivated. TARGET_ALL passes over it, so the write
    // fails as if the room were empty, and the message shows the target's own number, -3.
    game.Place(obj::fx_other, true);
    vel::Value speed = 4;
    EXPECT_FALSE(Variable_SetValue(TARGET_ALL, var_speed.id, ARRAY_INDEX_NONE, &speed));
    EXPECT_EQ(errors.Text(), "Unable to find any instance for object index '-3'");
}

TEST_F(Access, WriteThroughAnObjectReachesItsChildrensInstances) {
    // No instance of the parent object exists, so both writes below can succeed only by reaching
    // the child's instance.
    CInstance* child = game.Place(obj::fx_child);
    vel::Value value = 6;
    EXPECT_TRUE(Variable_SetValue(obj::fx_parent, var_speed.id, ARRAY_INDEX_NONE, &value));
    EXPECT_EQ(child->speed, 6);
    EXPECT_TRUE(Variable_SetSlotValue(obj::fx_parent, slot::hp.index, ARRAY_INDEX_NONE, &value));
    EXPECT_EQ(vel::Self(child, slot::hp).Real(), 6);
    EXPECT_EQ(errors.Text(), "");
}

TEST_F(Access, DeactivatedInstanceIsReachableByIdNotByObject) {
    CInstance* hidden = game.Place(obj::fx_other, true);
    // A marker value: a read that finds no instance must leave the caller's result as it was.
    vel::Value result = "untouched";
    EXPECT_FALSE(Variable_GetValue(obj::fx_other, var_id.id, ARRAY_INDEX_NONE, &result));
    EXPECT_STREQ(result.Text(), "untouched");
    EXPECT_TRUE(Variable_GetValue(hidden->id, var_id.id, ARRAY_INDEX_NONE, &result));
    EXPECT_EQ(result.Real(), hidden->id);
    // The layer's reads of an object without an eligible instance give undefined, without an error.
    EXPECT_EQ(vel::Of(obj::fx_other, slot::hp).Kind(), VALUE_UNDEFINED);
    EXPECT_EQ(errors.Text(), "");
}

TEST_F(Access, WritesThatFindNoInstance) {
    game.Place(obj::fx_other);
    struct Case {
        int32_t target;
        const char* error; // of the built-in variable write; declared-variable writes raise none
    };
    // The message depends on the target. Index 0 is a real object and is named, 77 has no name to
    // show, 100777 is reported without a name, and TARGET_NOONE raises nothing.
    const Case cases[] = {
        {obj::fx_parent, "Unable to find any instance for object index '0' name 'obj_fx_parent'"},
        {77, "Unable to find any instance for object index '77' name '(null)'"},
        {100777, "Unable to find any instance for object index '100777'"},
        {TARGET_NOONE, ""},
    };
    for (const Case& c : cases) {
        // A capture for each case, so that messages from earlier rows are not counted.
        RuntimeErrorCapture local;
        vel::Value value = 1;
        EXPECT_FALSE(Variable_SetValue(c.target, var_speed.id, ARRAY_INDEX_NONE, &value));
        EXPECT_EQ(local.Text(), c.error);
        // A write to a declared variable reports success for any of these targets that is not
        // negative, although no instance took the value. Callers cannot use its result to learn
        // whether an instance exists. The count below confirms that it adds no message either.
        EXPECT_EQ(Variable_SetSlotValue(c.target, slot::hp.index, ARRAY_INDEX_NONE, &value), c.target >= 0);
        EXPECT_EQ(local.texts.size(), *c.error ? 1u : 0u);
    }
}

TEST_F(Access, IdsOutsideTheTablesAreRefused) {
    CInstance* instance = game.Place(obj::fx_other);
    vel::Value value = 1;
    // Covers a negative id, the first one past the built-in table and several numbers further up;
    // none of them may be used as an index.
    for (int32_t id : {-1, BuiltinVariableCount, 499, 9999, 10000, 99999}) {
        EXPECT_FALSE(Variable_GetValue_Direct(instance, id, ARRAY_INDEX_NONE, &value)) << id;
        EXPECT_FALSE(Variable_SetValue_Direct(instance, id, ARRAY_INDEX_NONE, &value)) << id;
    }
    EXPECT_FALSE(Variable_SetValue_Direct(instance, var_id.id, ARRAY_INDEX_NONE, &value)); // read only
    // The layer reports a slot outside the variables and goes on with a scratch value.
    vel::Self(instance, vel::Slot{InstanceCount}) = 5;
    EXPECT_EQ(errors.texts.size(), 1u);
}

TEST_F(Access, PendingObjectChangeIsFoundWithAncestorsOnlyByBuiltinRead) {
    CInstance* changed = game.Place(obj::fx_other);
    // Puts the instance in the middle of an object change: out of the lists of its old object,
    // carrying the new index, and known only to the change list. A built-in read searches that
    // list with ancestors, so the parent finds it; a slot read matches the new object alone.
    changed->LeaveObjectLists();
    changed->SetObjectIndex(obj::fx_child, false);
    Run_ObjectChangeList.Add(changed);
    vel::Value result;
    EXPECT_TRUE(Variable_GetValue(obj::fx_parent, var_id.id, ARRAY_INDEX_NONE, &result));
    EXPECT_EQ(result.Real(), changed->id);
    EXPECT_FALSE(Variable_GetSlotValue(obj::fx_parent, slot::hp.index, ARRAY_INDEX_NONE, &result));
    EXPECT_TRUE(Variable_GetSlotValue(obj::fx_child, slot::hp.index, ARRAY_INDEX_NONE, &result));
}

TEST_F(Access, TargetNames) {
    CInstance* child = game.Place(obj::fx_child);
    // For TARGET_ALL the name comes from an instance, here the child. An object index gives its
    // name even though no instance of it was placed.
    EXPECT_STREQ(Variable_GetTargetName(TARGET_ALL), "obj_fx_child");
    EXPECT_STREQ(Variable_GetTargetName(child->id), "obj_fx_child");
    EXPECT_STREQ(Variable_GetTargetName(obj::fx_other), "obj_fx_other");
    EXPECT_STREQ(Variable_GetTargetName(TARGET_NOONE), "<unknown_object>");
}

TEST_F(Access, GlobalsKeepTheirAttributesAndFlags) {
    vel::Value value = 3;
    EXPECT_TRUE(Variable_SetGlobal(100000 + global::after.index, ARRAY_INDEX_NONE, &value));
    vel::Value read;
    EXPECT_TRUE(Variable_GetGlobal(100000 + global::after.index, ARRAY_INDEX_NONE, &read));
    EXPECT_EQ(read.Real(), 3);
    // Storing a value does not mark the global as set; the flag is separate and has to be raised
    // by its own call. Numbers outside the range, such as -1 and 110000, simply answer false.
    EXPECT_FALSE(Variable_GlobalIsSet(100000 + global::after.index));
    Variable_SetGlobalFlag(100000 + global::after.index, true);
    EXPECT_TRUE(Variable_GlobalIsSet(100000 + global::after.index));
    EXPECT_FALSE(Variable_GlobalIsSet(-1));
    EXPECT_FALSE(Variable_GlobalIsSet(100000 + 10000));
}

// Does nothing when called; the test needs only its address, to recognise the routine in the
// reference.
void F_Stack(ScriptValue*, CInstance*, CInstance*, int32_t, ScriptValue*) {}

TEST_F(Access, UnsetGlobalNamedLikeAFunctionReadsAsAReferenceToIt) {
    BuiltinFunction_Add("stack", F_Stack, 0, 0); // the name of global slot 1, never written yet
    struct GameCodeLayout { // names declared variables by the tables of the game's own format
        // The flag is global, and the destructor clears it even when an ASSERT below leaves the
        // test early.
        GameCodeLayout() { PackageHeader.newerCodeLayout = true; }
        ~GameCodeLayout() { PackageHeader.newerCodeLayout = false; }
    } layout;
    vel::Value read;
    ASSERT_TRUE(Variable_GetGlobal(100000 + global::stack.index, ARRAY_INDEX_NONE, &read));
    ASSERT_EQ(read.Kind(), VALUE_OBJECT);
    auto* reference = static_cast<CScriptRef*>(read.obj);
    EXPECT_EQ(reference->objectKind, OBJECT_KIND_SCRIPT_REF);
    EXPECT_EQ(reference->nativeRoutine, F_Stack);
    EXPECT_EQ(reference->script, nullptr);
    delete reference; // references are deleted, never pooled
    // The value still holds the pointer just deleted, so it is made undefined before it is used
    // for the next read.
    ValueSetUndefined(&read);

    vel::Global(global::stack) = 5; // once written it reads as itself
    ASSERT_TRUE(Variable_GetGlobal(100000 + global::stack.index, ARRAY_INDEX_NONE, &read));
    EXPECT_EQ(read.Real(), 5);
}

} // namespace
