#include "Javascript/JS_HookBuiltins.h"

#include "Value/RuntimeError.h"
#include "Code/VM_Exec.h"
#include "Function/Function_Builtin.h"
#include "Javascript/JS_Conversion.h"
#include "Javascript/JS_Exception.h"
#include "Javascript/JS_Function.h"
#include "Javascript/JS_Global.h"
#include "Javascript/JS_Object.h"
#include "Javascript/JS_PropertyIterator.h"
#include "Object/QQObjectBase.h"
#include "Base/Console.h"

VEL_BUILTIN(F_NewVELArray) {
    ResultNewArray(result);
    // The elements are copies no script object owns, whatever the current owner is.
    OwnerStack_Push(nullptr);
    // Highest index first, so the row grows once.
    for (int32_t index = argc - 1; index >= 0; --index)
        ArraySetValue(result, &args[index], index);
    OwnerStack_Pop();
}

namespace {

void ResultObject(ScriptValue* result, QQObjectBase* object) {
    result->obj = object;
    result->flags = 0;
    result->kind = VALUE_OBJECT;
}

// The test harness's output: the text goes out as it stands, never as a format.
VEL_BUILTIN(F_JS_Print) {
    const char* text = argc > 0 ? ArgString(args, 0) : "";
    DebugConsole->Output("%s", text ? text : "");
}

// "$FAIL", "$ERROR", "ERROR" and "testFailed": the script's text ends the run.
VEL_BUILTIN(F_JS_Fail) {
    const char* text = argc > 0 ? ArgString(args, 0) : "";
    RuntimeError("%s", text ? text : "");
}

// Deletes a variable: the caller's own argument cell lets go of what it holds.
VEL_BUILTIN(F_JS_Delete) {
    if (argc > 0) ValueFree(&args[0]);
    ValueSetUndefined(result);
}

VEL_BUILTIN(F_JS_TryHook) {
    if (argc < 2) return;
    JS_PushHandler(VM_CurrentContext, ArgInt32(args, 0), ArgInt32(args, 1), argc);
}

VEL_BUILTIN(F_JS_TryUnhook) {
    JS_PopHandler(VM_CurrentContext);
}

VEL_BUILTIN(F_JS_Throw) {
    ScriptValue undefined;
    ValueSetUndefined(&undefined);
    JS_Throw(argc > 0 ? &args[0] : &undefined);
}

VEL_BUILTIN(F_JS_FinishCatch) {
    JS_FinishCatch();
    ValueSetReal(result, 0);
}

VEL_BUILTIN(F_JS_FinishFinally) {
    JS_FinishFinally(result);
}

VEL_BUILTIN(F_JS_This) {
    ResultObject(result, JS_ThisObject(self));
}

VEL_BUILTIN(F_JS_Other) {
    ResultObject(result, JS_ThisObject(other));
}

VEL_BUILTIN(F_JS_Null) {
    result->i64 = 0;
    result->flags = 0;
    result->kind = VALUE_NULL;
}

VEL_BUILTIN(F_JS_GlobalScope) {
    ResultObject(result, JS_GlobalScope ? JS_GlobalScope : GlobalObject);
}

// Left to the Array library, which replaces it when it is set up; until then a call is an error rather
// than a quiet wrong value.
VEL_BUILTIN(F_JS_NewArrayUnavailable) {
    RuntimeError("%s needs the script-object runtime", CurrentBuiltin ? CurrentBuiltin->name : "hook");
}

// The members of the family in their fixed order; each is registered with the flag byte 1.
const BuiltinRow HookBuiltins[] = {
    {"$PRINT", F_JS_Print, 1, 1},
    {"$FAIL", F_JS_Fail, 1, 1},
    {"$ERROR", F_JS_Fail, 1, 1},
    {"ERROR", F_JS_Fail, 1, 1},
    {"testFailed", F_JS_Fail, 1, 1},
    {"@@typeof@@", F_JS_TypeOf, 1, 1},
    {"@@new@@", JS_New, 1, 1},
    {"@@delete@@", F_JS_Delete, 1, 1},
    {"@@try_hook@@", F_JS_TryHook, 2, 1},
    {"@@try_unhook@@", F_JS_TryUnhook, 0, 1},
    {"@@throw@@", F_JS_Throw, 1, 1},
    {"@@finish_catch@@", F_JS_FinishCatch, 0, 1},
    {"@@finish_finally@@", F_JS_FinishFinally, 0, 1},
    {"@@script_ref@@", F_JS_ScriptRef, 0, 1},
    {"@@instanceof@@", JS_InstanceOf, 2, 1},
    {"@@This@@", F_JS_This, 0, 1},
    {"@@Null@@", F_JS_Null, 0, 1},
    {"@@Other@@", F_JS_Other, 0, 1},
    {"@@GlobalScope@@", F_JS_GlobalScope, 0, 1},
    {"@@NewVELArray@@", F_NewVELArray, 0, 1},
    {"@@NewArray@@", F_JS_NewArrayUnavailable, 0, 1},
    {"@@NewObject@@", F_JS_NewObject, 0, 1},
    {"@@NewProperty@@", F_JS_NewProperty, 0, 1},
    {"@@ForInIterator@@", JS_ForInIterator, 0, 1},
    {"@@ForInIteratorGetNext@@", F_JS_ForInIteratorGetNext, 0, 1},
    {"@@ForInIteratorDelete@@", F_JS_ForInIteratorDelete, 0, 1},
};
static_assert(sizeof HookBuiltins / sizeof HookBuiltins[0] == 26, "the family has 26 members");

} // namespace

void JS_RegisterHookBuiltins() {
    BuiltinRows_Add(HookBuiltins);
}

VEL_BUILTIN(JS_New) {
    const uint32_t kind = argc > 0 ? ValueKind(&args[0]) : VALUE_UNSET;
    if (kind == VALUE_OBJECT) {
        CScriptRef* function = JS_FunctionOf(&args[0]);
        if (!function) {
            JS_ThrowTypeError("Trying to construct something that isn't a function");
        } else if (!function->construct) {
            JS_ThrowTypeError("Trying to construct something that does not have a constructor");
        } else {
            OwnerStack_Push(function);
            function->construct(result, function, other, argc - 1, args + 1);
            OwnerStack_Pop();
        }
    } else if (kind != VALUE_UNSET) {
        JS_ThrowTypeError("Trying to construct something which isn't an object");
    } else {
        JS_ThrowReferenceError("Trying to find a constructor which does not exist");
    }
}

VEL_BUILTIN(JS_InstanceOf) {
    const uint32_t constructorKind = argc > 0 ? ValueKind(&args[0]) : VALUE_UNSET;
    const uint32_t valueKind = argc > 1 ? ValueKind(&args[1]) : VALUE_UNSET;
    if (valueKind == VALUE_UNSET) return JS_ThrowReferenceError("lhs of instanceof does not exist");
    if (constructorKind == VALUE_UNSET) return JS_ThrowReferenceError("rhs of instanceof does not exist");
    ResultBool(result, false);
    result->kind = VALUE_BOOL;
    if (constructorKind != VALUE_OBJECT)
        return JS_ThrowTypeError("Trying to look for instances of something which isn't an object");
    QQObjectBase* object = args[0].obj;
    if (!object) return;
    if (!JS_IsFunction(object))
        return JS_ThrowTypeError("Trying to find instances of something which isn't a function (2)");
    auto* function = static_cast<CScriptRef*>(object);
    if (!function->hasInstance)
        return JS_ThrowTypeError("Trying to find instances of something which isn't a function (1)");
    const int32_t answer = function->hasInstance(function, &args[1]);
    if (answer == 1) result->real = 1.0;
    if (answer == 2) JS_ThrowTypeError("Left-hand side of instanceof is not an object");
}

VEL_BUILTIN(F_JS_NewObject) {
    QQObjectBase* object = JS_NewObject(result);
    OwnerStack_Push(object);
    for (int32_t i = 0; i + 1 < argc; i += 2) {
        // A name that is no string cannot be interned; its pair is left out.
        if (ValueKind(&args[i]) != VALUE_STRING || !args[i].str || !args[i].str->text) continue;
        const int32_t id = JS_PropertyId(object, args[i].str->text, true);
        if (id < 0) continue;
        ScriptValue* cell = object->SlotCell(id);
        ValueRelease(cell);
        ValueCopy(cell, &args[i + 1]);
        ValueSetAttributes(cell, JS_PROPERTY_ALL);
    }
    OwnerStack_Pop();
}

VEL_BUILTIN(F_JS_NewProperty) {
    QQObjectBase* pair = JS_NewAccessorPair(result);
    // Only function objects become halves: any other payload would be taken for one by every later call.
    const struct { int32_t argument, slot; } halves[] = {{1, JS_SLOT_GETTER}, {0, JS_SLOT_SETTER}};
    for (const auto& half : halves) {
        if (half.argument >= argc || !JS_FunctionOf(&args[half.argument])) continue;
        ScriptValue* cell = JS_InternalSlot(pair, half.slot);
        cell->obj = args[half.argument].obj;
        cell->kind = VALUE_ACCESSOR;
    }
}
