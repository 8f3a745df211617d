#pragma once
// Calling the ds_* built-ins by name through the dispatcher, with fresh tables and captured reports.

#include "Code/Code_Call.h"
#include "Code/Code_Function.h"
#include "Function/Function_Data_Structures.h"
#include "Runner/Runner_Startup.h"
#include "tests/support/PackageFixture.h"
#include "Platform/MemoryManager.h"
#include "Support/Support_Data_Structures.h"
#include "tests/support/TestValues.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

template <typename T> void ForgetTable(DSTable<T>& table) {
    for (int32_t id = 0; id < table.count; ++id)
        delete table.Take(id);
    MemoryManager_Free(table.items);
    table = DSTable<T>{};
}

// Every table as a fresh process has it, count 0, so the ids a test names count from 0 (the pass end
// empties the slots but keeps the counts). Called after the pass end (Runner_FreePass), which first
// stops the requests that hold maps of their own.
inline void ForgetDataStructureTables() {
    ForgetTable(DS_Maps);
    ForgetTable(DS_Lists);
    ForgetTable(DS_Stacks);
    ForgetTable(DS_Queues);
    ForgetTable(DS_Priorities);
    ForgetTable(DS_Grids);
    DS_Precision = 1e-8;
}

class DataStructureBuiltins : public testing::Test {
  protected:
    void SetUp() override {
        CommandLine_ResetAll();
        CommandLine.headless = true;
        consoles.Install();
        BuiltinFunction_FreeAll();
        Function_Data_Structures_Init();
        ForgetDataStructureTables();
    }
    void TearDown() override {
        Runner_FreePass();
        ForgetDataStructureTables();
        DS_SetGridChecking(true);
        for (ScriptValue& text : texts)
            ValueFree(&text);
        CommandLine_ResetAll();
    }

    // A string argument that lives until the test ends.
    ScriptValue Str(const char* text) {
        texts.push_back(TestText(text));
        return texts.back();
    }
    int32_t Id(const char* name) {
        int32_t id = -1;
        EXPECT_TRUE(BuiltinFunction_Find(name, &id)) << name;
        return id;
    }
    // The result of the built-in called as compiled code calls it; a string result is kept for the test.
    ScriptValue Call(const char* name, std::initializer_list<ScriptValue> arguments) {
        std::vector<ScriptValue> values(arguments);
        std::vector<ScriptValue*> pointers;
        for (ScriptValue& value : values)
            pointers.push_back(&value);
        ScriptValue result;
        ValueSetUndefined(&result);
        CallBuiltinByIndex(nullptr, nullptr, &result, int32_t(values.size()), Id(name), pointers.data());
        if (ValueKind(&result) == VALUE_STRING || ValueKind(&result) == VALUE_ARRAY) texts.push_back(result);
        return result;
    }
    double Number(const char* name, std::initializer_list<ScriptValue> arguments) {
        ScriptValue result = Call(name, arguments);
        EXPECT_EQ(ValueKind(&result), uint32_t(VALUE_REAL)) << name;
        return result.real;
    }
    std::string Text(const char* name, std::initializer_list<ScriptValue> arguments) {
        ScriptValue result = Call(name, arguments);
        EXPECT_EQ(ValueKind(&result), uint32_t(VALUE_STRING)) << name;
        return result.str && result.str->text ? result.str->text : "";
    }
    uint32_t Kind(const char* name, std::initializer_list<ScriptValue> arguments) {
        ScriptValue result = Call(name, arguments);
        return ValueKind(&result);
    }
    // How often the bad-id report has been printed so far.
    int BadIdReports() const { return Count("Data structure with index does not exist."); }
    int Count(const std::string& what) const {
        int n = 0;
        for (size_t at = consoles.error.text.find(what); at != std::string::npos;
             at = consoles.error.text.find(what, at + 1))
            ++n;
        return n;
    }

    ConsoleCapture consoles;
    std::vector<ScriptValue> texts;
};

inline ScriptValue N(double real) {
    return TestNumber(real);
}
