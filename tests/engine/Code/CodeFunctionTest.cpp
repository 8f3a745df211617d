/*
 * Checks the table of built-in functions: adding entries, finding them by name, replacing their
 * code and reading them back, and how script names take part in a lookup. The tests fill global
 * tables through BuiltinFunction_Add and SetScripts, then look at them through the lookup calls or
 * directly in BuiltinFunctions. Expected indices count from 0, which holds only because the
 * fixture empties both tables after each test.
 */
#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include "Code/Code_Function.h"
#include "Platform/MemoryManager.h"
#include "Script/Script_Main.h"

namespace {
// The bodies are empty because only the addresses matter: a test tells by them which registration
// an entry holds.
void First(ScriptValue*, CInstance*, CInstance*, int32_t, ScriptValue*) {}
void Second(ScriptValue*, CInstance*, CInstance*, int32_t, ScriptValue*) {}
void Third(ScriptValue*, CInstance*, CInstance*, int32_t, ScriptValue*) {}

struct FunctionTable : testing::Test {
    void TearDown() override {
        BuiltinFunction_FreeAll();
        Script_FreeAll();
    }
    // Script i of the table gets names[i]; null leaves the slot empty.
    void SetScripts(std::initializer_list<const char*> names) {
        Script_Count = static_cast<int32_t>(names.size());
        // The loop below does not write the slot of a null name, so that slot keeps what the
        // allocation put there.
        Script_Scripts = static_cast<CScript**>(VEL_ALLOC(Script_Count * sizeof(CScript*), true));
        Script_Names = static_cast<char**>(VEL_ALLOC(Script_Count * sizeof(char*), true));
        int32_t i = 0;
        for (const char* name : names) {
            if (name) {
                Script_Names[i] = StringCopy(name);
                Script_Scripts[i] = new CScript(Script_Names[i]);
            }
            // Counts null names too, so the names after one keep their position.
            ++i;
        }
    }
    static char* StringCopy(const char* text) {
        char* copy = static_cast<char*>(VEL_ALLOC(static_cast<uint32_t>(strlen(text) + 1), false));
        strcpy(copy, text);
        return copy;
    }
};

TEST_F(FunctionTable, GrowsBy500Entries) {
    for (int i = 0; i < 500; ++i)
        BuiltinFunction_Add(("f" + std::to_string(i)).c_str(), First, 1, 0);
    // The 500th entry fills the table without growing it; only the 501st, which no longer fits,
    // brings the capacity to 1000.
    EXPECT_EQ(BuiltinFunctionCount, 500);
    EXPECT_EQ(BuiltinFunctionCapacity, 500);
    BuiltinFunction_Add("f500", First, 1, 0);
    EXPECT_EQ(BuiltinFunctionCapacity, 1000);
    int32_t id;
    // An entry from before the growth must still be found at its old index.
    ASSERT_TRUE(BuiltinFunction_Find("f250", &id));
    EXPECT_EQ(id, 250);
    EXPECT_EQ(BuiltinFunctions[999].code, nullptr); // grown entries start cleared
}

TEST_F(FunctionTable, ScriptsAndExtensionsComeBeforeBuiltins) {
    BuiltinFunction_Add("script_execute", First, -1, 0);
    BuiltinFunction_Add("shared_name", Second, 0, 0);
    // The name shared_name is now script 3 and built-in 1, and the lookup has to get past the
    // empty slot 2 to reach the script.
    SetScripts({"a", "b", nullptr, "shared_name"});
    int32_t id;
    ASSERT_TRUE(BuiltinFunction_Find("shared_name", &id));
    // A script's id is 100000 plus its index, so this is script 3; the built-in would have given
    // 1.
    EXPECT_EQ(id, 100003);
    ASSERT_TRUE(BuiltinFunction_Find("script_execute", &id));
    EXPECT_EQ(id, 0);
}

TEST_F(FunctionTable, MissingNamesGiveMinusOne) {
    BuiltinFunction_Add("abs", First, 1, 0);
    // Starts at a value no lookup here gives, so the -1 below must have been written by the failed
    // call.
    int32_t id = 7;
    EXPECT_FALSE(BuiltinFunction_Find("Abs", &id));
    EXPECT_EQ(id, -1);
    id = 7;
    EXPECT_FALSE(BuiltinFunction_Find("", &id));
    EXPECT_EQ(id, -1);
    EXPECT_FALSE(BuiltinFunction_Find(nullptr, &id));
}

TEST_F(FunctionTable, LongestRegisteredNameIsFoundWhole) {
    const char* longName = "switch_irsensor_moment_config_set_preprocess_intensity_threshold";
    ASSERT_EQ(strlen(longName), 64u);
    // This is longName without its last letter, 63 characters. If names were cut to that length,
    // both entries would look alike and the search would stop at 0 instead of 1.
    BuiltinFunction_Add("switch_irsensor_moment_config_set_preprocess_intensity_threshol", First, 2, 0);
    BuiltinFunction_Add(longName, Second, 2, 0);
    int32_t id;
    ASSERT_TRUE(BuiltinFunction_Find(longName, &id));
    EXPECT_EQ(id, 1);
    char* name = nullptr;
    BuiltinFunctionCode code = nullptr;
    int32_t argc = 0, flag = 0;
    BuiltinFunction_Get(1, &name, &code, &argc, &flag);
    EXPECT_STREQ(name, longName);
}

TEST_F(FunctionTable, ReplaceChangesTheFirstEntryOnly) {
    BuiltinFunction_Add("ds_grid_get", First, 3, 1);
    BuiltinFunction_Add("ds_grid_get", Second, 3, 0);
    // Only the code pointer changes: the argument count 3 and flag 1 given at registration stay.
    BuiltinFunction_Replace("ds_grid_get", Third);
    EXPECT_EQ(BuiltinFunctions[0].code, Third);
    EXPECT_EQ(BuiltinFunctions[0].argumentCount, 3);
    EXPECT_EQ(BuiltinFunctions[0].flag, 1);
    EXPECT_EQ(BuiltinFunctions[1].code, Second);
    // An unknown name must not be added as a new entry.
    BuiltinFunction_Replace("no_such_function", Third);
    EXPECT_EQ(BuiltinFunctionCount, 2);
}

TEST_F(FunctionTable, GetFillsOutputsOnlyForIndicesInTheTable) {
    BuiltinFunction_Add("draw_self", First, 0, 1);
    char* name = nullptr;
    BuiltinFunctionCode code = nullptr;
    int32_t argc = 9, flag = 9;
    // With one entry, 1 is the first index past the end. Both calls must leave the outputs at
    // their starting values.
    BuiltinFunction_Get(1, &name, &code, &argc, &flag);
    BuiltinFunction_Get(-1, &name, &code, &argc, &flag);
    EXPECT_EQ(name, nullptr);
    EXPECT_EQ(argc, 9);
    BuiltinFunction_Get(0, &name, &code, &argc, &flag);
    EXPECT_STREQ(name, "draw_self");
    EXPECT_EQ(code, First);
    EXPECT_EQ(argc, 0);
    EXPECT_EQ(flag, 1);
    EXPECT_EQ(BuiltinFunctions[0].reserved, -1);
}

} // namespace
