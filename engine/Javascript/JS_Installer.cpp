/*
 * Shared building blocks for the library's set-up routines and script functions. A kind's set-up
 * makes a prototype, adds methods, makes a constructor and finally links the two, which also
 * publishes the constructor on the global object. The script functions read their arguments and
 * write their results through the helpers further down.
 */
#include "Javascript/JS_Installer.h"

#include <cstring>
#include "Value/ScriptValue.h"
#include "Javascript/JS_Function.h"
#include "Javascript/JS_Object.h"
#include "Object/QQObjectBase.h"

QQObjectBase* JS_NewKindPrototype(const char* className) {
    ScriptValue value;
    QQObjectBase* prototype = JS_NewObject(&value);
    prototype->className = className;
    return prototype;
}

CScriptRef* JS_AddMethod(QQObjectBase* holder, const char* name, BuiltinFunctionCode routine, int32_t length,
                         uint32_t attributes) {
    ScriptValue value;
    CScriptRef* function = JS_NewBuiltinFunction(&value, routine, length, false);
    holder->SetOwnedValue(name, &value, attributes);
    return function;
}

void JS_SetObjectProperty(QQObjectBase* holder, const char* name, QQObjectBase* object, uint32_t attributes) {
    ScriptValue value;
    value.obj = object;
    value.flags = 0;
    value.kind = VALUE_OBJECT;
    holder->SetOwnedValue(name, &value, attributes);
}

void JS_SetNumberProperty(QQObjectBase* holder, const char* name, double number, uint32_t attributes) {
    ScriptValue value;
    ValueSetReal(&value, number);
    holder->SetOwnedValue(name, &value, attributes);
}

CScriptRef* JS_NewConstructor(BuiltinFunctionCode routine, JSConstructRoutine construct, int32_t length) {
    ScriptValue value;
    CScriptRef* constructor = JS_NewBuiltinFunction(&value, routine, length, false);
    // JS_New turns down a function whose construct is null, so this assignment is what lets it be
    // used with new. The constructor hangs on no other object until JS_LinkConstructor is called.
    constructor->construct = construct;
    return constructor;
}

void JS_LinkConstructor(CScriptRef* constructor, QQObjectBase* prototype, const char* globalName,
                        uint32_t constructorAttributes, uint32_t slotAttributes) {
    JS_SetObjectProperty(prototype, "constructor", constructor, constructorAttributes);
    ScriptValue* slot = JS_InternalSlot(constructor, JS_SLOT_PROTOTYPE);
    slot->obj = prototype;
    slot->kind = VALUE_OBJECT;
    // The attributes go straight into the slot's flags, since the slot is written in place and not
    // through SetOwnedValue.
    slot->flags = slotAttributes;
    if (GlobalObject) JS_SetObjectProperty(GlobalObject, globalName, constructor, 0);
}

const ScriptValue* JS_Argument(int32_t argc, const ScriptValue* args, int32_t index) {
    // One shared read-only value stands for a missing argument, so callers must neither write to
    // it nor release it. With argc 1, index 1 lands here.
    static const ScriptValue undefined{{0}, 0, VALUE_UNDEFINED};
    return index < argc && args ? &args[index] : &undefined;
}

QQObjectBase* JS_ArgumentObject(int32_t argc, const ScriptValue* args, int32_t index) {
    const ScriptValue* value = JS_Argument(argc, args, index);
    return ValueKind(value) == VALUE_OBJECT ? value->obj : nullptr;
}

void JS_ResultBool(ScriptValue* result, bool truth) {
    ValueSetReal(result, truth ? 1.0 : 0.0);
    result->kind = VALUE_BOOL;
}

void JS_ResultText(ScriptValue* result, const char* text) {
    ValueSetUndefined(result);
    ValueMakeString(result, text ? text : "");
}

void JS_ResultObject(ScriptValue* result, QQObjectBase* object) {
    // Clears the whole payload first: where a pointer is narrower than 64 bits, setting obj alone
    // would leave old bits behind.
    result->i64 = 0;
    result->obj = object;
    result->flags = 0;
    result->kind = object ? VALUE_OBJECT : VALUE_NULL;
}

JSHeldValue::JSHeldValue() {
    ValueSetUndefined(&value);
}
JSHeldValue::~JSHeldValue() {
    // An unset value holds nothing to release. The undefined set by the constructor gives a holder
    // that was never filled a valid value to free.
    if (ValueKind(&value) != VALUE_UNSET) ValueFree(&value);
}
bool JSHeldValue::Present() const {
    return ValueKind(&value) != VALUE_UNSET;
}

double JS_NotANumber() {
    double number;
    const uint64_t bits = 0x7FFFFFFFFFFFFFFFull;
    memcpy(&number, &bits, sizeof number);
    return number;
}
