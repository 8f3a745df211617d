#pragma once
// Function objects of the script-object runtime: natives wrapped as functions, script functions made from
// a compiled script, and the accessors behind built-in variables; calls, construction, getters and
// setters, instanceof and the arguments object of a call.
//
// Statuses: 0 done, 1 the value is not a function (the caller throws its own TypeError), 2 an exception is
// propagating (JS_STATUS_THROWN).

#include <cstdint>
#include "Code/Code_Function.h"
#include "Variable/Variable_BuiltIn.h"

struct ScriptValue;
class CInstance;
class CScriptRef;
class QQObjectBase;

// The Function prototype every function object inherits from (null until the library set-up makes it).
extern QQObjectBase* JS_FunctionPrototype;

// Natives take the built-in signature with self and other both `this`, which may be any script object.
inline CInstance* JS_AsSelf(QQObjectBase* object) {
    return reinterpret_cast<CInstance*>(object);
}
inline QQObjectBase* JS_ThisObject(CInstance* self) {
    return reinterpret_cast<QQObjectBase*>(self);
}

// True when the object (not null) is a function object.
bool JS_IsFunction(const QQObjectBase* object);
// The function object of a value, or null when it holds none.
CScriptRef* JS_FunctionOf(const ScriptValue* value);

// value := a new function object over a native routine with the declared length; `new` may construct with
// it (a new ordinary object) only when constructible.
CScriptRef* JS_NewBuiltinFunction(ScriptValue* value, BuiltinFunctionCode routine, int32_t length,
                                  bool constructible);
// value := a function object for a built-in variable's getter or setter (no prototype, no class).
CScriptRef* JS_NewAccessorFunction(ScriptValue* value, BuiltinVariableGetter routine, int32_t length);
// value := an accessor pair over built-in variable accessors; a half only when its routine is given.
QQObjectBase* JS_MakeAccessorPair(ScriptValue* value, BuiltinVariableGetter getter,
                                  BuiltinVariableSetter setter);
// value := an accessor pair whose halves are native functions (length 0, not constructible).
QQObjectBase* JS_MakeNativeAccessorPair(ScriptValue* value, BuiltinFunctionCode getter,
                                        BuiltinFunctionCode setter);
// Whether the name is one of the global built-in variables the script-object library exposes.
bool JS_IsBuiltinVariableName(const char* name);

// "@@script_ref@@": the result becomes a script function for the script id (100000 + script index).
void F_JS_ScriptRef(ScriptValue* result, CInstance* self, CInstance* other, int32_t argc, ScriptValue* args);

// Calls the value with `this` = self: 1 when it is no function, else JS_CallFunction's status.
int32_t JS_Call(QQObjectBase* self, ScriptValue* result, const ScriptValue* function, int32_t argc,
                ScriptValue* args);
// Calls the function with `this` = self (its bound this instead when it has one): 0, or 2 when an
// exception is propagating after the call.
int32_t JS_CallFunction(QQObjectBase* self, ScriptValue* result, CScriptRef* function, int32_t argc,
                        ScriptValue* args);
// The parts of a call of a script function, shared by JS_CallFunction and the interpreter's callv: a locals
// object for one run, linked to the scope the function was made in; whether the run's locals outlive it
// (its code makes functions or an arguments object); the arguments object its code reads as local 0, or
// null when the code reads none; the argument count padded to the declared length.
QQObjectBase* JS_NewCallLocals(const CScriptRef* function);
bool JS_CallKeepsLocals(const CScriptRef* function);
QQObjectBase* JS_CallArgumentsObject(CScriptRef* function, int32_t argc, const ScriptValue* args);
int32_t JS_PaddedArgumentCount(CScriptRef* function, int32_t argc);
// The element store of the arguments a bound function puts in front of its caller's (its slotCount
// elements, in order); null for a function without them.
QQObjectBase* JS_BoundArgumentStore(CScriptRef* function);
// Run the getter (or setter, with the value) of an accessor pair with `this` = self; nothing happens for a
// value that is no accessor pair or a pair without that half.
void JS_CallGetter(QQObjectBase* self, ScriptValue* result, const ScriptValue* accessor);
void JS_CallSetter(QQObjectBase* self, ScriptValue* value, const ScriptValue* accessor);

int32_t JS_OrdinaryHasInstance(CScriptRef* function, const ScriptValue* value);
// Construction by a native constructor: the result becomes a new ordinary object.
void JS_DefaultConstruct(ScriptValue* result, CScriptRef* function, CInstance* other, int32_t argc,
                         ScriptValue* args);
// Construction by a script function: a new object inheriting from the function's prototype object, on
// which the function runs; what the function returns is dropped.
void JS_ScriptConstruct(ScriptValue* result, CScriptRef* function, CInstance* other, int32_t argc,
                        ScriptValue* args);

// result := the arguments object of a call of the callee with the arguments; "callee" unless strict.
void JS_CreateArgumentsObject(ScriptValue* result, CScriptRef* callee, int32_t argc, const ScriptValue* args,
                              bool strict);
void JS_Arguments_GetOwnProperty(QQObjectBase* object, ScriptValue* result, const char* name);
// Replaces an existing element (a name of digits) by the descriptor; other names are defined ordinarily.
void JS_Arguments_DefineElement(QQObjectBase* object, ScriptValue* descriptor, const char* name);

// Natives that do nothing: the result stays as the caller prepared it, or becomes undefined.
void JS_EmptyFunction(ScriptValue* result, CInstance* self, CInstance* other, int32_t argc,
                      ScriptValue* args);
void JS_ReturnUndefined(ScriptValue* result);
