#pragma once
// Calls of the library's natives by routine, with `this` and arguments as compiled code passes them, on the
// library set up by the library fixture.
#include <initializer_list>
#include <string>
#include <vector>
#include "Javascript/JS_Date.h"
#include "Javascript/JS_String.h"
#include "tests/engine/Javascript/JS_LibraryFixture.h"

namespace jstest {

struct NativeTest : LibraryTest {
    QQObjectBase* StringObject(const char* text) {
        ScriptValue value;
        return Keep(String_NewObject(&value, text));
    }
    // The routine's result with `this` = self; released at the end of the test.
    ScriptValue CallNative(BuiltinFunctionCode routine, QQObjectBase* self,
                           std::initializer_list<ScriptValue> args = {}) {
        std::vector<ScriptValue> list(args);
        results.emplace_back();
        ScriptValue* result = &results.back();
        ValueSetUndefined(result);
        routine(result, JS_AsSelf(self), JS_AsSelf(self), int32_t(list.size()), list.data());
        return *result;
    }
    std::string CallText(BuiltinFunctionCode routine, QQObjectBase* self,
                         std::initializer_list<ScriptValue> args = {}) {
        return TextOf(CallNative(routine, self, args));
    }
    double CallNumber(BuiltinFunctionCode routine, QQObjectBase* self,
                      std::initializer_list<ScriptValue> args = {}) {
        const ScriptValue result = CallNative(routine, self, args);
        EXPECT_EQ(ValueKind(&result), VALUE_REAL);
        return result.real;
    }
    // "Name: message" of the error thrown since the last look, or "" when none was; forgets it.
    std::string Thrown() {
        if (!JS_Exception.pending) return "";
        const std::string shown = Show(JS_Exception.current);
        errors.texts.clear();
        return shown.substr(std::string("throws ").size());
    }
};

} // namespace jstest
