#pragma once
// The library of an object-style package set up on a global object of the test's own, with helpers to call
// the library's functions as scripts do and to show what they give.
#include <cstdio>
#include <initializer_list>
#include <string>
#include <vector>
#include "Javascript/JS_Array.h"
#include "Javascript/JS_Conversion.h"
#include "Javascript/JS_Global.h"
#include "tests/engine/Javascript/JS_TestValues.h"

namespace jstest {

struct LibraryTest : RuntimeTest {
    void SetUp() override {
        RuntimeTest::SetUp();
        savedGlobal = GlobalObject;
        savedObjectStyle = ObjectStyleMode;
        ObjectStyleMode = true;
        GlobalObject = Keep(QQObject_Alloc(0, VALUE_UNSET, false));
        JS_Library_Reset();
        JS_Library_Setup();
    }
    void TearDown() override {
        GlobalObject = savedGlobal;
        ObjectStyleMode = savedObjectStyle;
        JS_Library_Reset();
        for (ScriptValue& value : results)
            ValueFree(&value);
        RuntimeTest::TearDown();
    }
    // A property read along the chain, getters run; released at the end of the test.
    ScriptValue Get(QQObjectBase* object, const char* name) {
        results.emplace_back();
        ValueSetUndefined(&results.back());
        JS_GetPropertyValue(object, &results.back(), name);
        return results.back();
    }
    QQObjectBase* Global(const char* name) { return Get(GlobalObject, name).obj; }
    // Calls holder.name with `this` (an object, or null); the result is released at the end of the test.
    ScriptValue Call(QQObjectBase* holder, const char* name, QQObjectBase* self,
                     std::vector<ScriptValue> args = {}) {
        ScriptValue function = Get(holder, name);
        results.emplace_back();
        ValueSetUndefined(&results.back());
        EXPECT_NE(JS_Call(self, &results.back(), &function, int32_t(args.size()), args.data()), 1) << name;
        return results.back();
    }
    // new of the global constructor with the arguments.
    ScriptValue Construct(const char* name, std::vector<ScriptValue> args = {}) {
        ScriptValue constructorValue = Get(GlobalObject, name);
        CScriptRef* constructor = JS_FunctionOf(&constructorValue);
        results.emplace_back();
        ValueSetUndefined(&results.back());
        ScriptValue* result = &results.back();
        if (constructor && constructor->construct)
            constructor->construct(result, constructor, nullptr, int32_t(args.size()), args.data());
        return *result;
    }
    // An Array of the values, as the array-literal hook makes it.
    QQObjectBase* ArrayOf(std::vector<ScriptValue> values) {
        results.emplace_back();
        ValueSetUndefined(&results.back());
        F_JS_NewArray(&results.back(), nullptr, nullptr, int32_t(values.size()), values.data());
        return results.back().obj;
    }
    // Numbers in their shortest text, strings quoted, Arrays as [a,b] with holes empty, objects as
    // [object Class], an exception as "throws Kind: message".
    std::string Show(const ScriptValue& value) {
        if (JS_Exception.pending) {
            const ScriptValue& thrown = JS_Exception.current;
            std::string shown = "throws ";
            if (ValueKind(&thrown) == VALUE_OBJECT && thrown.obj) {
                ScriptValue name, message;
                JS_GetOwnProperty(thrown.obj, &name, "name");
                JS_GetOwnProperty(thrown.obj, &message, "message");
                shown += TextOf(name) + ": " + TextOf(message);
                ValueFree(&name);
                ValueFree(&message);
            } else {
                shown += Show(thrown);
            }
            JS_ResetExceptions();
            return shown;
        }
        switch (ValueKind(&value)) {
        case VALUE_REAL: {
            char text[JS_NUMBER_TEXT_SIZE];
            JS_NumberToText(value.real, text);
            return text;
        }
        case VALUE_BOOL:
            return value.real != 0 ? "true" : "false";
        case VALUE_STRING:
            return "\"" + TextOf(value) + "\"";
        case VALUE_UNDEFINED:
            return "undefined";
        case VALUE_NULL:
            return "null";
        case VALUE_UNSET:
            return "unset";
        case VALUE_OBJECT:
            if (!value.obj) return "object(none)";
            if (Array_IsArrayObject(value.obj)) {
                QQObjectBase* store = Array_ElementStore(value.obj);
                std::string shown = "[";
                for (int32_t i = 0; i < store->slotCount; ++i) {
                    if (i > 0) shown += ",";
                    if (ValueKind(&store->slots[i]) != VALUE_UNSET) shown += Show(store->slots[i]);
                }
                return shown + "]";
            }
            return std::string("[object ") + (value.obj->className ? value.obj->className : "?") + "]";
        default:
            return "kind " + std::to_string(ValueKind(&value));
        }
    }
    std::vector<ScriptValue> results;
    QQObjectBase* savedGlobal = nullptr;
    bool savedObjectStyle = false;
};

} // namespace jstest
