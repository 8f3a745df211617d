/*
 * Sets up the Function prototype and constructor, with the methods that call a function under a
 * chosen `this` or bind one to it. The methods first check that they were called on a function
 * object, then turn their first argument into the receiver and pass the rest to JS_CallFunction.
 * bind runs nothing: it makes a second function object with the same body and records the receiver
 * and leading arguments, which JS_CallFunction applies at each later call. Function_Setup has to
 * run after JS_ObjectPrototype is made, since it copies that pointer.
 */
#include "Javascript/JS_FunctionLibrary.h"

#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>
#include "Value/ScriptValue.h"
#include "Function/Function_Builtin.h"
#include "Javascript/JS_Array.h"
#include "Javascript/JS_Conversion.h"
#include "Javascript/JS_Exception.h"
#include "Javascript/JS_Function.h"
#include "Javascript/JS_Global.h"
#include "Javascript/JS_Installer.h"
#include "Javascript/JS_Object.h"
#include "Object/QQObjectBase.h"
#include "Script/Script_Main.h"

namespace {

// The function object a method was called on, or null after the TypeError with the text.
CScriptRef* ThisFunction(CInstance* self, const char* refusal) {
    QQObjectBase* object = JS_ThisObject(self);
    // A null return means the TypeError is already thrown, so the caller must return at once.
    if (object && JS_IsFunction(object)) return static_cast<CScriptRef*>(object);
    JS_ThrowTypeError(refusal);
    return nullptr;
}

// The `this` of apply, call and bind: an object as it is, a primitive as its wrapper, else the global scope.
QQObjectBase* ChosenThis(const ScriptValue* value) {
    if (ValueKind(value) == VALUE_OBJECT && value->obj) return value->obj;
    if (JS_IsPrimitive(value)) {
        ScriptValue wrapped;
        ValueSetUndefined(&wrapped);
        // Undefined, null and a failed conversion fall through to the global scope, so a receiver
        // is chosen without throwing here.
        if (F_JS_ToObject(&wrapped, value) == JS_CONVERT_DONE && ValueKind(&wrapped) == VALUE_OBJECT)
            return wrapped.obj;
    }
    return JS_GlobalScope;
}

VEL_BUILTIN(FunctionProto_ReturnUndefined) {
    JS_ReturnUndefined(result);
}

void FunctionConstruct(ScriptValue* result, CScriptRef*, CInstance* other, int32_t argc, ScriptValue* args) {
    JS_EmptyFunction(result, nullptr, other, argc, args);
}

VEL_BUILTIN(FunctionProto_ToString) {
    QQObjectBase* object = JS_ThisObject(self);
    // The test is on the class name, so the Function prototype itself, whose class is
    // "[[Function]]", is refused here. So are accessor functions, which get no class name.
    if (!object || !object->className || strcmp(object->className, "Function") != 0)
        return JS_ThrowTypeError("NoMessage");
    auto* function = static_cast<CScriptRef*>(object);
    char text[1024];
    if (function->script)
        snprintf(text, sizeof text, "function %s() {}", function->script->name ? function->script->name : "");
    else
        snprintf(text, sizeof text, "function %p() {}", reinterpret_cast<void*>(function->nativeRoutine));
    JS_ResultText(result, text);
}

VEL_BUILTIN(FunctionProto_Apply) {
    CScriptRef* function = ThisFunction(self, "Using Function.prototype.apply on a non-callable object");
    if (!function) return;
    QQObjectBase* receiver = ChosenThis(JS_Argument(argc, args, 0));
    const ScriptValue* list = JS_Argument(argc, args, 1);
    const uint32_t kind = ValueKind(list);
    if (kind == VALUE_UNDEFINED || kind == VALUE_NULL) {
        JS_CallFunction(receiver, result, function, 0, nullptr);
        return;
    }
    if (kind != VALUE_OBJECT || !list->obj)
        return JS_ThrowTypeError("Second argument to Function.prototype.apply is not an object");
    ScriptValue length;
    ValueSetUndefined(&length);
    JS_GetPropertyValue(list->obj, &length, "length");
    // The list may be an object of another kind than an array, as long as it has "length" and
    // index names: length 2 reads "0" and "1". A negative length counts as 0.
    const double count = std::max(0.0, JS_ToInteger(&length));
    ValueFree(&length);
    // Checked before the vector is sized, so a huge length throws and does not allocate.
    if (count > ARRAY_MAX_CAPACITY) return JS_ThrowRangeError("NoMessage");
    std::vector<ScriptValue> values(static_cast<size_t>(count));
    for (size_t i = 0; i < values.size(); ++i) {
        char name[24];
        snprintf(name, sizeof name, "%zu", i);
        ValueSetUndefined(&values[i]);
        JS_GetPropertyValue(list->obj, &values[i], name);
    }
    JS_CallFunction(receiver, result, function, int32_t(values.size()), values.data());
    // The cells are freed after the call because JS_CallFunction may have written changed
    // arguments back into them.
    for (ScriptValue& value : values)
        ValueFree(&value);
}

VEL_BUILTIN(FunctionProto_Call) {
    CScriptRef* function = ThisFunction(self, "Using Function.prototype.call on a non-callable object");
    if (!function) return;
    QQObjectBase* receiver = ChosenThis(JS_Argument(argc, args, 0));
    // The receiver takes the first argument, so argc 3 passes 2 on. With argc 0 the count stays at
    // 0 and does not become -1.
    JS_CallFunction(receiver, result, function, std::max(argc - 1, 0), argc > 1 ? args + 1 : nullptr);
}

VEL_BUILTIN(Function_ThrowTypeError) {
    JS_ThrowTypeError("NoMessage");
}

VEL_BUILTIN(FunctionProto_Bind) {
    CScriptRef* target = ThisFunction(self, "Using Function.prototype.bind on a non-callable object");
    if (!target) return;
    ScriptValue boundValue;
    ValueSetNewScriptRef(&boundValue);
    auto* bound = static_cast<CScriptRef*>(boundValue.obj);
    // The copy comes first, so the "caller", "arguments" and "length" set below replace what came
    // from the target. The bound function runs the body itself and does not call the target.
    bound->CopyProperties(target);
    bound->prototype = target->prototype;
    bound->flags = target->flags;
    bound->className = target->className;
    bound->getOwnPropertyHandler = target->getOwnPropertyHandler;
    bound->deleteHandler = target->deleteHandler;
    bound->defineOwnPropertyHandler = target->defineOwnPropertyHandler;
    bound->script = target->script;
    bound->code = target->code;
    bound->nativeRoutine = target->nativeRoutine;
    bound->hasInstance = target->hasInstance;
    bound->construct = target->construct;
    bound->enclosingScope = target->enclosingScope;
    for (const char* name : {"caller", "arguments"}) {
        ScriptValue thrower;
        JS_MakeNativeAccessorPair(&thrower, Function_ThrowTypeError, Function_ThrowTypeError);
        bound->SetOwnedValue(name, &thrower, 0);
    }
    const int32_t boundArguments = std::max(argc - 1, 0);
    ScriptValue length;
    ValueSetUndefined(&length);
    JS_GetOwnProperty(bound, &length, "length");
    if (ValueKind(&length) != VALUE_UNSET) {
        // Binding one argument to a function of length 2 leaves 1; binding three gives -1, which
        // is raised to 0.
        const double lowered = std::max(0.0, JS_ToInteger(&length) - boundArguments);
        JS_SetNumberProperty(bound, "length", lowered, 0);
    }
    ValueFree(&length);
    // Binding undefined or null stores the global scope, so a receiver given at a later call is
    // ignored in that case too.
    JS_ResultObject(&bound->boundThis, ChosenThis(JS_Argument(argc, args, 0)));
    ScriptValue list;
    QQObjectBase* array = Array_New(&list, uint32_t(boundArguments));
    // args[0] is the receiver, so bound argument 0 comes from args[1].
    for (int32_t i = 0; array && i < boundArguments; ++i)
        Array_SetIndex(array, uint32_t(i), &args[i + 1]);
    if (array) bound->SetOwnedValue("[[BoundArgs]]", &list, 0);
    *result = boundValue;
}

} // namespace

void Function_Setup() {
    ScriptValue prototypeValue;
    ValueSetNewScriptRef(&prototypeValue);
    auto* prototype = static_cast<CScriptRef*>(prototypeValue.obj);
    JS_StandardBuiltInObjectInit(prototype);
    prototype->prototype = JS_ObjectPrototype;
    prototype->className = "[[Function]]";
    prototype->nativeRoutine = FunctionProto_ReturnUndefined;
    JS_SetNumberProperty(prototype, "length", 0, 0);
    // Assigned before the methods are added, because JS_NewBuiltinFunction reads this global for
    // the prototype of the functions it makes.
    JS_FunctionPrototype = prototype;
    JS_AddMethod(prototype, "toString", FunctionProto_ToString, 0, JS_PROPERTY_HIDDEN_WRITABLE);
    JS_AddMethod(prototype, "apply", FunctionProto_Apply, 1, JS_PROPERTY_HIDDEN_WRITABLE);
    JS_AddMethod(prototype, "call", FunctionProto_Call, 1, JS_PROPERTY_HIDDEN_WRITABLE);
    JS_AddMethod(prototype, "bind", FunctionProto_Bind, 1, JS_PROPERTY_HIDDEN_WRITABLE);
    // Both routines leave result alone, so neither calling Function nor constructing with it
    // compiles any text.
    CScriptRef* constructor = JS_NewConstructor(JS_EmptyFunction, FunctionConstruct, 0);
    JS_LinkConstructor(constructor, prototype, "Function", 0, JS_PROPERTY_HIDDEN_WRITABLE);
}
