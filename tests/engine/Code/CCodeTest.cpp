/*
 * Checks what running a code record does: a CCode made from an index takes its name and function
 * from the global script table, and CodeExecute calls that function with self and other. The
 * fixture installs a small table before a test and removes it afterwards. The two recorder
 * functions note their calls in file-level variables, which the tests read back. Other tests cover
 * records that run nothing, a constant record, the linked list of records and the table that
 * Code_Add fills.
 */
#include <gtest/gtest.h>
#include "Code/CCode.h"
#include "Code/VMBuffer.h"
#include "Value/CompiledGameInfo.h"
#include "Base/CommandLine.h"

namespace {
CInstance* seenSelf;
CInstance* seenOther;
int calls;

// Writes 42 so that a test can tell whether the function's result reaches the caller.
void Recorder(CInstance* self, CInstance* other, ScriptValue& result, int, ScriptValue**) {
    seenSelf = self;
    seenOther = other;
    calls++;
    ValueSetReal(&result, 42.0);
}

void EventRecorder(CInstance* self, CInstance* other) {
    seenSelf = self;
    seenOther = other;
    calls++;
}

// A record's index selects an entry here: 0 has a script function, 1 has a name but no function, 2
// has an event function.
const CompiledScriptEntry compiledScripts[] = {{"vel_Object_a_Create_0", Recorder},
                                               {"vel_Script_b", nullptr},
                                               {"vel_Object_a_Step_0", nullptr, EventRecorder}};

struct CodeRecords : testing::Test {
    void SetUp() override {
        Code_CompiledScripts = compiledScripts;
        Code_CompiledScriptCount = 3;
        calls = 0;
        seenSelf = seenOther = nullptr;
    }
    void TearDown() override {
        Code_CompiledScripts = nullptr;
        Code_CompiledScriptCount = 0;
        // OldExecRunsNothing switches this off, and the setting is global, so it is put back for
        // the tests that follow.
        CommandLine.newExecution = true;
    }
};

TEST_F(CodeRecords, ExecuteCallsTheCompiledEntryWithSelfAndOther) {
    // Execution only hands the two instances on, so two addresses stand in for them.
    static char storage[2];
    // Two different addresses are needed, or an exchange of self and other would go unnoticed.
    auto* self = reinterpret_cast<CInstance*>(&storage[0]);
    auto* other = reinterpret_cast<CInstance*>(&storage[1]);
    for (int32_t index : {0, 2}) { // a script-shaped entry and an event-shaped one
        SCOPED_TRACE(compiledScripts[index].name);
        calls = 0;
        seenSelf = seenOther = nullptr;
        CCode code(index, 0);
        EXPECT_EQ(code.kind, CODE_KIND_CODE);
        EXPECT_STREQ(code.codeName, compiledScripts[index].name);
        ScriptValue result;
        // The recorder writes 42 into the result it is given, so a 7 afterwards proves that it was
        // given another one.
        ValueSetReal(&result, 7.0);
        EXPECT_TRUE(CodeExecute(self, other, &code, &result, 0));
        EXPECT_EQ(calls, 1);
        EXPECT_EQ(seenSelf, self);
        EXPECT_EQ(seenOther, other);
        EXPECT_EQ(result.real, 7.0); // compiled code leaves the caller's result alone
    }
}

TEST_F(CodeRecords, OldExecRunsNothing) {
    CCode code(0, 1);
    EXPECT_EQ(code.kind, CODE_KIND_CODE_FLAGGED);
    // Entry 0 does have a function, so the count of zero calls below comes from this switch alone.
    CommandLine.newExecution = false;
    EXPECT_TRUE(CodeExecute(nullptr, nullptr, &code, nullptr, 0));
    EXPECT_EQ(calls, 0);
}

TEST_F(CodeRecords, RecordsWithoutCodeRunNothing) {
    // Index 5 lies past the three entries, while index 1 is inside the table but has no function.
    CCode outside(5, 0), empty(1, 0);
    empty.code = new VMBuffer(nullptr, 0, false);
    EXPECT_EQ(outside.compiled, nullptr);
    EXPECT_TRUE(CodeExecute(nullptr, nullptr, &outside, nullptr, 0));
    EXPECT_TRUE(CodeExecute(nullptr, nullptr, &empty, nullptr, 0));
    // A null record counts as success too, not as an error.
    EXPECT_TRUE(CodeExecuteReportErrors(nullptr, nullptr, nullptr, nullptr, 0));
    EXPECT_EQ(calls, 0);
}

TEST_F(CodeRecords, ConstantRecordYieldsItsValue) {
    // Index -1 ties the record to no table entry; its kind and value are then set by hand.
    CCode constant(-1, 0);
    constant.kind = CODE_KIND_CONSTANT;
    ValueSetString(&constant.constant, "fixed");
    ScriptValue result;
    ValueSetReal(&result, 1.0);
    EXPECT_TRUE(CodeExecuteOrErrorText(nullptr, nullptr, &constant, &result, 0));
    ASSERT_EQ(ValueKind(&result), VALUE_STRING);
    EXPECT_STREQ(result.str->text, "fixed");
    ValueFree(&result);
}

TEST_F(CodeRecords, ListHoldsRecordsOfPackageCodeOnly) {
    const int32_t before = CodeListCount;
    {
        // Index -1 stays out of the list, so three records raise the count by two. New records go
        // to the head, which makes `first` follow `second` directly.
        CCode first(0, 0), detached(-1, 0), second(1, 0);
        EXPECT_EQ(CodeListCount, before + 2);
        EXPECT_EQ(CodeList, &second);
        EXPECT_EQ(second.next, &first);
    }
    // The records left the list when the scope above destroyed them.
    EXPECT_EQ(CodeListCount, before);
}

TEST_F(CodeRecords, CodeTableAppendsRecordsAndNullForMinusOne) {
    const int32_t first = Code_Add(0, 0);
    // The null record still takes a slot, so later indices keep their distance from the first.
    const int32_t none = Code_Add(-1, 0);
    EXPECT_EQ(none, first + 1);
    EXPECT_EQ(Code_GetByIndex(none), nullptr);
    ASSERT_NE(Code_GetByIndex(first), nullptr);
    EXPECT_EQ(Code_GetByIndex(first)->index, 0);
    EXPECT_EQ(Code_GetByIndex(-1), nullptr);
    EXPECT_EQ(Code_GetByIndex(CodeTableCount), nullptr);
    for (int i = 0; i < 40; ++i)
        Code_Add(1, 0);
    // After forty more records the capacity must still cover the count, and the last record must
    // be readable at count minus one.
    EXPECT_GE(CodeTableCapacity, CodeTableCount);
    EXPECT_EQ(Code_GetByIndex(CodeTableCount - 1)->index, 1);
}

} // namespace
