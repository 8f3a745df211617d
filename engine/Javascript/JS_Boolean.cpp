/*
 * Builds objects of class "Boolean" around a truth value and supplies their toString and valueOf.
 * Boolean_Setup creates the shared prototype and publishes WrapBoolean in JS_Wrappers; script
 * construction and implicit wrapping both end in Boolean_Construct, which stores the truth under
 * JS_PRIMITIVE_VALUE. The prototype methods find that slot again through OwnTruth.
 */
#include "Javascript/JS_Boolean.h"

#include <cstring>
#include "Value/ScriptValue.h"
#include "Function/Function_Builtin.h"
#include "Javascript/JS_Conversion.h"
#include "Javascript/JS_Exception.h"
#include "Javascript/JS_Function.h"
#include "Javascript/JS_Installer.h"
#include "Javascript/JS_Object.h"
#include "Object/QQObjectBase.h"

namespace {

// Null until Boolean_Setup runs; a wrapper made before that keeps the prototype JS_NewObject gave
// it.
QQObjectBase* BooleanPrototype = nullptr;

// The own "[[PrimitiveValue]]" of a Boolean object, or null after the TypeError (or when it has none).
const ScriptValue* OwnTruth(CInstance* self, const char* refusal, bool* isBoolean) {
    QQObjectBase* object = JS_ThisObject(self);
    *isBoolean = object && object->className && strcmp(object->className, "Boolean") == 0;
    if (!*isBoolean) {
        JS_ThrowTypeError(refusal);
        return nullptr;
    }
    // A missing slot is not an error here: null comes back with isBoolean true, which lets
    // toString answer "unknown-bool" without a TypeError.
    const int32_t id = JS_PropertyId(object, JS_PRIMITIVE_VALUE, false);
    return id < 0 ? nullptr : object->FindSlotInMap(id);
}

void PrimitiveTruth(ScriptValue* truth, bool value) {
    JS_ResultBool(truth, value);
}

VEL_BUILTIN(BooleanProto_ToString) {
    bool isBoolean;
    const ScriptValue* truth = OwnTruth(self, "Boolean.toString : object is not a Boolean", &isBoolean);
    if (!isBoolean) return;
    JS_ResultText(result, !truth ? "unknown-bool" : truth->real == 0.0 ? "false" : "true");
}

VEL_BUILTIN(BooleanProto_ValueOf) {
    bool isBoolean;
    const ScriptValue* truth = OwnTruth(self, "Boolean.valueOf : object is not a Boolean", &isBoolean);
    if (!truth) return;
    JS_ResultBool(result, truth->i64 != 0);
}

// Called as a plain function, the result is a primitive bool and no wrapper is made.
VEL_BUILTIN(Boolean_Call) {
    JS_ResultBool(result, JS_ToBoolean(JS_Argument(argc, args, 0)));
}

void ConstructBooleanRoutine(ScriptValue* result, CScriptRef*, CInstance* other, int32_t argc,
                             ScriptValue* args) {
    Boolean_Construct(result, nullptr, other, argc, args);
}

void WrapBoolean(ScriptValue* result, const ScriptValue* primitive) {
    // Boolean_Construct takes a mutable argument list, so the const primitive is copied into a
    // list of one.
    ScriptValue argument = *primitive;
    Boolean_Construct(result, nullptr, nullptr, 1, &argument);
}

} // namespace

void Boolean_Construct(ScriptValue* result, CInstance*, CInstance*, int32_t argc, ScriptValue* args) {
    QQObjectBase* wrapper = JS_NewObject(result);
    wrapper->className = "Boolean";
    if (BooleanPrototype) wrapper->prototype = BooleanPrototype;
    ScriptValue truth;
    // Objects count as true, so wrapping an existing wrapper of false gives a wrapper of true.
    PrimitiveTruth(&truth, JS_ToBoolean(JS_Argument(argc, args, 0)));
    wrapper->SetOwnedValue(JS_PRIMITIVE_VALUE, &truth, 0);
    JS_SetConstructorHolder(wrapper, result, JS_PROPERTY_HIDDEN_WRITABLE);
}

void Boolean_Setup() {
    QQObjectBase* prototype = JS_NewKindPrototype("Boolean");
    BooleanPrototype = prototype;
    ScriptValue falseValue;
    PrimitiveTruth(&falseValue, false);
    prototype->SetOwnedValue(JS_PRIMITIVE_VALUE, &falseValue, 0);
    JS_AddMethod(prototype, "toString", BooleanProto_ToString, 0, 0);
    JS_AddMethod(prototype, "valueOf", BooleanProto_ValueOf, 0, 0);
    CScriptRef* constructor = JS_NewConstructor(Boolean_Call, ConstructBooleanRoutine, 0);
    JS_LinkConstructor(constructor, prototype, "Boolean", 0, JS_PROPERTY_HIDDEN_WRITABLE);
    // Until this assignment, F_JS_ToObject refuses a bool.
    JS_Wrappers.boolean = WrapBoolean;
}
