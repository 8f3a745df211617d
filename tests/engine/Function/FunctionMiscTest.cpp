#include "Code/Code_Call.h"
#include "Code/Code_Function.h"
#include "Code/ScriptTraceFrame.h"
#include "Code/GameValue.h"
#include "Function/Function_Misc.h"

#include <gtest/gtest.h>

namespace {

struct MiscFamily : testing::Test {
    void SetUp() override {
        BuiltinFunction_FreeAll();
        Function_Misc_Init();
    }
    void TearDown() override { BuiltinFunction_FreeAll(); }
};

TEST_F(MiscFamily, RegistersTheCallstackBuiltIn) {
    int32_t id = -1;
    ASSERT_TRUE(BuiltinFunction_Find("debug_get_callstack", &id));
    char* name = nullptr;
    BuiltinFunctionCode code = nullptr;
    int32_t argumentCount = -1, flag = -1;
    BuiltinFunction_Get(id, &name, &code, &argumentCount, &flag);
    EXPECT_EQ(code, F_DebugGetCallstack);
    EXPECT_EQ(argumentCount, 0);

    // Called as compiled code calls it: through the dispatcher, by its id.
    ScriptTraceFrame outer{nullptr, "vel_Object_obj_a_Step_0", 4};
    ScriptTraceFrame inner{&outer, "vel_Script_b", 0};
    ScriptTraceFrame* saved = *StackTraceHead;
    *StackTraceHead = &inner;
    vel::Value result;
    CallBuiltinByIndex(nullptr, nullptr, &result, 0, id, nullptr);
    *StackTraceHead = saved;

    ASSERT_EQ(result.Kind(), VALUE_ARRAY);
    EXPECT_STREQ(result[0].Text(), "vel_Script_b:1");
    EXPECT_STREQ(result[1].Text(), "vel_Object_obj_a_Step_0:5");
    EXPECT_EQ(result[2].Kind(), VALUE_REAL);
}

} // namespace
