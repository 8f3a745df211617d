/*
 * Checks how the built-in variable table numbers, finds and limits its entries. Each test points
 * the two registrars at small lambdas, runs Variable_BuiltIn_Init to fill the table from them,
 * then looks names up. The registrars are globals, so the fixture puts the usual ones back after
 * each test.
 */
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "Variable/Variable_BuiltIn.h"
#include "Variable/Variable_Global.h"
#include "Variable/Variable_Instance.h"

namespace {
bool Get(CInstance*, int32_t, ScriptValue*) {
    return true;
}
bool Set(CInstance*, int32_t, ScriptValue*) {
    return true;
}

struct BuiltinVariableTable : testing::Test {
    void TearDown() override {
        // The first test has already freed the table by now, so a second free in a row has to
        // work.
        Variable_BuiltIn_Free();
        BuiltinVariable_InstanceRegistrar = Variable_RegisterInstanceVariables;
        BuiltinVariable_GlobalRegistrar = Variable_RegisterGlobalVariables;
    }
};

TEST_F(BuiltinVariableTable, IdsFollowRegistrationOrderInstanceFirst) {
    BuiltinVariable_InstanceRegistrar = [] {
        Variable_BuiltIn_Add("x", Get, Set);
        Variable_BuiltIn_Add("y", Get, Set);
        Variable_BuiltIn_Add("async_load", Get, nullptr);
    };
    BuiltinVariable_GlobalRegistrar = [] { Variable_BuiltIn_Add("room_width", Get, Set); };
    Variable_BuiltIn_Init();
    EXPECT_EQ(Variable_BuiltIn_Find("x"), 0);
    EXPECT_EQ(Variable_BuiltIn_Find("y"), 1);
    EXPECT_EQ(Variable_BuiltIn_Find("room_width"), 3);
    EXPECT_EQ(Variable_BuiltIn_Find("z"), -1);
    // Three instance variables take 0 to 2, so the first global gets 3.
    EXPECT_EQ(BuiltinVariableFirstGlobal, 3);
    EXPECT_TRUE(BuiltinVariables[3].canSet);
    EXPECT_FALSE(BuiltinVariables[2].canSet);
    EXPECT_STREQ(Variable_BuiltInName(2), "async_load");
    // With four entries, 4 is one past the end; -1 is what a failed find returns.
    EXPECT_STREQ(Variable_BuiltInName(4), "<unknown built-in variable>");
    EXPECT_STREQ(Variable_BuiltInName(-1), "<unknown built-in variable>");
    // A freed table names nothing: a stale index would lead to an emptied entry.
    Variable_BuiltIn_Free();
    EXPECT_EQ(Variable_BuiltIn_Find("x"), -1);
}

TEST_F(BuiltinVariableTable, NamesWithTheSameHashAreToldApart) {
    // The test proves something only while this name and the one looked up share a hash.
    BuiltinVariable_InstanceRegistrar = [] { Variable_BuiltIn_Add("var47053", Get, nullptr); };
    Variable_BuiltIn_Init();
    EXPECT_EQ(Variable_BuiltIn_Find("var66952"), -1);
}

TEST_F(BuiltinVariableTable, The501stVariableIsRefusedWithAMessage) {
    // Static, so the lambda below can use it without a capture.
    static std::vector<std::string> names;
    names.clear();
    for (int i = 0; i < 501; ++i)
        names.push_back("v" + std::to_string(i));
    BuiltinVariable_InstanceRegistrar = [] {
        for (const std::string& name : names)
            Variable_BuiltIn_Add(name.c_str(), Get, nullptr);
    };
    testing::internal::CaptureStderr();
    Variable_BuiltIn_Init();
    std::string shown = testing::internal::GetCapturedStderr();
    EXPECT_NE(shown.find("INTERNAL ERROR: Adding too many variables"), std::string::npos);
    // v0 to v499 fill the 500 places; v500 is dropped.
    EXPECT_EQ(BuiltinVariableCount, 500);
    EXPECT_EQ(Variable_BuiltIn_Find("v499"), 499);
    EXPECT_EQ(Variable_BuiltIn_Find("v500"), -1);
}

} // namespace
