#pragma once
// What the library's natives share: the texts of `this` and of arguments, and integer
// arguments.

#include <cstdint>
#include "Value/ScriptValue.h"
#include "Javascript/JS_Installer.h"

class CInstance;
class QQObjectBase;

// A text from a conversion, released when it goes out of scope.
struct JSText : JSHeldValue {
    const char* Text() const {
        return ValueKind(&value) == VALUE_STRING && value.str && value.str->text ? value.str->text : "";
    }
    int32_t Length() const { return ValueKind(&value) == VALUE_STRING && value.str ? value.str->length : 0; }
};

// The text of `this` (an object value converted with JS_ToString). False when there is none: a refused
// conversion has thrown the TypeError "NoMessage", or an exception is propagating; the caller returns.
bool JS_TextOfThis(CInstance* self, JSText* text);
// Argument index converted with JS_ToString (undefined when absent); false as for JS_TextOfThis.
bool JS_TextOfArgument(int32_t argc, ScriptValue* args, int32_t index, JSText* text);
// Argument index read with JS_ToInteger and truncated to 32 bits; outside that range -2147483648.
int32_t JS_IntegerArgument(int32_t argc, ScriptValue* args, int32_t index);
