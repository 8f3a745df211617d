#pragma once
// Calls built-ins the way compiled game code does (through the dispatcher, by id) for the family tests.

#include "Code/Code_Call.h"
#include "Code/Code_Function.h"
#include "Code/GameValue.h"
#include "Base/CommandLine.h"
#include "Base/ErrorReport.h"
#include <gtest/gtest.h>
#include <string>
#include <utility>
#include <vector>

inline vel::Value CallBuiltin(const char* name, std::vector<vel::Value> args, CInstance* self = nullptr) {
    int32_t id = -1;
    EXPECT_TRUE(BuiltinFunction_Find(name, &id)) << name;
    std::vector<ScriptValue*> pointers;
    for (vel::Value& argument : args)
        pointers.push_back(&argument);
    vel::Value result;
    if (id >= 0) CallBuiltinByIndex(self, nullptr, &result, int32_t(args.size()), id, pointers.data());
    return result;
}

// The names are registered in this order with these argument counts; with `adjacent` nothing lies
// between them.
inline void ExpectRegistrationOrder(const std::vector<std::pair<const char*, int32_t>>& rows, bool adjacent) {
    int32_t previous = -1;
    for (const auto& [name, arguments] : rows) {
        int32_t id = -1;
        ASSERT_TRUE(BuiltinFunction_Find(name, &id)) << name;
        if (adjacent && previous >= 0)
            EXPECT_EQ(id, previous + 1) << name;
        else
            EXPECT_GT(id, previous) << name;
        previous = id;
        char* registered = nullptr;
        BuiltinFunctionCode code = nullptr;
        int32_t count = -2, flag = -1;
        BuiltinFunction_Get(id, &registered, &code, &count, &flag);
        EXPECT_EQ(count, arguments) << name;
    }
}

inline std::string TextOf(const vel::Value& value) {
    return value.Text() ? value.Text() : "";
}

// Registers the families under test; reports go nowhere but ErrorLast.
template <void (*... Registrars)()> struct BuiltinFamilyTest : testing::Test {
    void SetUp() override {
        BuiltinFunction_FreeAll();
        (Registrars(), ...);
        savedHeadless_ = CommandLine.headless;
        CommandLine.headless = true;
        ErrorLast.clear();
    }
    void TearDown() override {
        BuiltinFunction_FreeAll();
        CommandLine.headless = savedHeadless_;
        ErrorReport_ClearAborting();
    }

  private:
    bool savedHeadless_ = false;
};
