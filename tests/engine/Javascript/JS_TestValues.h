/*
 * Makes script values and objects for tests and takes care of releasing them. The free functions
 * build plain values that own nothing, while RuntimeTest collects the objects and strings a test
 * creates and frees them in TearDown. A fixture that overrides SetUp or TearDown has to call the
 * base version, or the slot names are not reserved and the collected values are not freed.
 */
#pragma once
// Values and objects for the script-object runtime's tests: objects made in a test are given back at its
// end, and the exception state is reset around every test.
#include <gtest/gtest.h>
#include <cstdint>
#include <string>
#include <vector>
#include "Value/ScriptValue.h"
#include "Javascript/JS_Exception.h"
#include "Javascript/JS_Function.h"
#include "Javascript/JS_Object.h"
#include "Object/QQObjectBase.h"
#include "tests/support/RuntimeErrorCapture.h"

namespace jstest {

inline ScriptValue Real(double number) {
    ScriptValue value;
    ValueSetReal(&value, number);
    return value;
}
inline ScriptValue Bool(bool truth) {
    ScriptValue value = Real(truth ? 1 : 0);
    value.kind = VALUE_BOOL;
    return value;
}
// The payload is cleared as well, so an object value made this way holds a null pointer.
inline ScriptValue Kind(uint32_t kind) {
    ScriptValue value;
    value.i64 = 0;
    value.flags = 0;
    value.kind = kind;
    return value;
}
inline ScriptValue Int32(int32_t number) {
    ScriptValue value = Kind(VALUE_INT32);
    value.i32 = number;
    return value;
}
inline ScriptValue ObjectValue(QQObjectBase* object) {
    ScriptValue value = Kind(VALUE_OBJECT);
    value.obj = object;
    return value;
}
// Anything that is not a string reads as "", so an expected "" does not prove that the value was a
// string.
inline std::string TextOf(const ScriptValue& value) {
    return ValueKind(&value) == VALUE_STRING && value.str && value.str->text ? value.str->text : "";
}

struct RuntimeTest : ::testing::Test {
    void SetUp() override {
        JS_ReserveInternalSlotNames();
        JS_ResetExceptions();
    }
    void TearDown() override {
        JS_ResetExceptions();
        for (ScriptValue& value : strings)
            ValueFree(&value);
        for (QQObjectBase* object : objects)
            QQObject_Free(object);
    }
    QQObjectBase* NewObject() {
        ScriptValue value;
        return Keep(JS_NewObject(&value));
    }
    // Keep an object once only: TearDown frees every entry of the list, and a second entry would
    // free the same object again.
    template <typename Object> Object* Keep(Object* object) {
        objects.push_back(object);
        return object;
    }
    // A string value released at the end of the test.
    ScriptValue Text(const char* text) {
        // The list owns the string, so the returned copy must not be passed to ValueFree.
        strings.emplace_back();
        ValueMakeString(&strings.back(), text);
        return strings.back();
    }
    CScriptRef* Native(BuiltinFunctionCode routine, int32_t length = 0, bool constructible = false) {
        ScriptValue value;
        return Keep(JS_NewBuiltinFunction(&value, routine, length, constructible));
    }
    void Define(QQObjectBase* object, const char* name, const ScriptValue& value,
                uint32_t attributes = JS_PROPERTY_ALL) {
        JS_DefineValue(object, name, &value, attributes);
    }
    std::vector<QQObjectBase*> objects;
    std::vector<ScriptValue> strings;
    RuntimeErrorCapture errors;
};

} // namespace jstest
