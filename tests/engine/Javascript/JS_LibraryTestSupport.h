#pragma once
// The library objects of the script-object runtime set up on a global object of the test's own, and calls
// of their natives with `this` and arguments as compiled code passes them.
#include <initializer_list>
#include <string>
#include "Javascript/JS_Date.h"
#include "Javascript/JS_String.h"
#include "tests/engine/Javascript/JS_TestValues.h"

namespace jstest {

struct LibraryTest : RuntimeTest {
    void SetUp() override {
        RuntimeTest::SetUp();
        savedGlobal = GlobalObject;
        GlobalObject = Keep(QQObject_Alloc(0, VALUE_UNSET, false));
        String_Setup();
        Date_Setup();
    }
    void TearDown() override {
        GlobalObject = savedGlobal;
        RuntimeTest::TearDown();
    }
    QQObjectBase* StringObject(const char* text) {
        ScriptValue value;
        return Keep(String_NewObject(&value, text));
    }
    // The routine's result with `this` = self; released at the end of the test.
    ScriptValue Call(BuiltinFunctionCode routine, QQObjectBase* self,
                     std::initializer_list<ScriptValue> args = {}) {
        std::vector<ScriptValue> list(args);
        strings.emplace_back();
        ScriptValue& result = strings.back();
        ValueSetUndefined(&result);
        routine(&result, JS_AsSelf(self), JS_AsSelf(self), int32_t(list.size()), list.data());
        return result;
    }
    std::string CallText(BuiltinFunctionCode routine, QQObjectBase* self,
                         std::initializer_list<ScriptValue> args = {}) {
        return TextOf(Call(routine, self, args));
    }
    double CallNumber(BuiltinFunctionCode routine, QQObjectBase* self,
                      std::initializer_list<ScriptValue> args = {}) {
        const ScriptValue result = Call(routine, self, args);
        EXPECT_EQ(ValueKind(&result), VALUE_REAL);
        return result.real;
    }
    // "Name: message" of the error thrown since the last look, or "" when none was; forgets it.
    std::string Thrown() {
        if (!JS_Exception.pending || ValueKind(&JS_Exception.current) != VALUE_OBJECT) return "";
        std::string text;
        for (const char* part : {"name", "message"}) {
            ScriptValue value;
            JS_GetProperty(JS_Exception.current.obj, &value, part);
            text += (text.empty() ? "" : ": ") + TextOf(value);
            if (ValueKind(&value) != VALUE_UNSET) ValueFree(&value);
        }
        JS_ResetExceptions();
        errors.texts.clear();
        return text;
    }
    QQObjectBase* savedGlobal = nullptr;
};

} // namespace jstest
