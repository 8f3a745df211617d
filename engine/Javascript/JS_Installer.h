#pragma once
// What the library installers share: a kind's prototype object, its methods, and its constructor linked
// both ways to the prototype and published on the global object.

#include <cstdint>
#include "Code/Code_Function.h"
#include "Object/QQObjectBase.h"

struct ScriptValue;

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
