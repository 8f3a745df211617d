#pragma once
// What the library's kinds share: the installers (a kind's prototype object, its methods, its constructor
// linked both ways to the prototype and published on the global object) and the small pieces of their
// routines (arguments that may be missing, results of each kind).

#include <cstdint>
#include "Code/Code_Function.h"
#include "Value/ScriptValue.h"
#include "Object/QQObjectBase.h"

// A new plain object (Object prototype, extensible, ordinary handlers) with the class name.
QQObjectBase* JS_NewKindPrototype(const char* className);
// holder.name := a function object over the routine with the declared length, with the attributes.
CScriptRef* JS_AddMethod(QQObjectBase* holder, const char* name, BuiltinFunctionCode routine, int32_t length,
                         uint32_t attributes);
// holder.name := the object, as an object value with the attributes.
void JS_SetObjectProperty(QQObjectBase* holder, const char* name, QQObjectBase* object, uint32_t attributes);
// holder.name := the number, with the attributes.
void JS_SetNumberProperty(QQObjectBase* holder, const char* name, double number, uint32_t attributes);
// A function object serving plain calls through the routine and `new` through the construct routine.
CScriptRef* JS_NewConstructor(BuiltinFunctionCode routine, JSConstructRoutine construct, int32_t length);
// prototype.constructor := the constructor (with the attributes); the constructor's prototype slot := the
// prototype (with its own attributes); the global object gets the constructor under the name (flags 0).
void JS_LinkConstructor(CScriptRef* constructor, QQObjectBase* prototype, const char* globalName,
                        uint32_t constructorAttributes, uint32_t slotAttributes);

// A value read from a property or a conversion, released when it goes.
struct JSHeldValue {
    JSHeldValue();
    ~JSHeldValue();
    JSHeldValue(const JSHeldValue&) = delete;
    JSHeldValue& operator=(const JSHeldValue&) = delete;
    bool Present() const;
    ScriptValue value;
};

// The NaN the runtime gives (bits 0x7FFFFFFFFFFFFFFF).
double JS_NotANumber();

// Argument `index`, or undefined when the call has fewer arguments.
const ScriptValue* JS_Argument(int32_t argc, const ScriptValue* args, int32_t index);
// The object an argument holds, or null for any other value.
QQObjectBase* JS_ArgumentObject(int32_t argc, const ScriptValue* args, int32_t index);
void JS_ResultBool(ScriptValue* result, bool truth);
void JS_ResultText(ScriptValue* result, const char* text);
// An object value; a null object gives null.
void JS_ResultObject(ScriptValue* result, QQObjectBase* object);
