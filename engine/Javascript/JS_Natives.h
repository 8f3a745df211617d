#pragma once
// What the library's natives share: the texts of `this` and of arguments, integer arguments, and results.

#include <cstdint>
#include "Code/ScriptValue.h"

class CInstance;
class QQObjectBase;

// A string value released when it goes out of scope; unset until a conversion fills it.
struct JSText {
    JSText() {
        value.kind = VALUE_UNSET;
        value.flags = 0;
        value.i64 = 0;
    }
    ~JSText() {
        if (ValueKind(&value) != VALUE_UNSET) ValueFree(&value);
    }
    JSText(const JSText&) = delete;
    JSText& operator=(const JSText&) = delete;
    const char* Text() const {
        return ValueKind(&value) == VALUE_STRING && value.str && value.str->text ? value.str->text : "";
    }
    int32_t Length() const { return ValueKind(&value) == VALUE_STRING && value.str ? value.str->length : 0; }
    ScriptValue value;
};

// The text of `this` (an object value converted with JS_ToString). False when there is none: a refused
// conversion has thrown the TypeError "NoMessage", or an exception is propagating; the caller returns.
bool JS_TextOfThis(CInstance* self, JSText* text);
// Argument index converted with JS_ToString (undefined when absent); false as for JS_TextOfThis.
bool JS_TextOfArgument(int32_t argc, ScriptValue* args, int32_t index, JSText* text);
// Argument index, or undefined when it is absent.
const ScriptValue* JS_Argument(int32_t argc, ScriptValue* args, int32_t index);
// Argument index read with JS_ToInteger and truncated to 32 bits; outside that range -2147483648.
int32_t JS_IntegerArgument(int32_t argc, ScriptValue* args, int32_t index);

void JS_ResultBool(ScriptValue* result, bool truth);
// value := an object value of the object.
void JS_SetObjectValue(ScriptValue* value, QQObjectBase* object);
