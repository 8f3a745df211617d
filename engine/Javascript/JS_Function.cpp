/*
 * Makes function objects and runs them, whether the body is a compiled script, a native routine or
 * a built-in variable's accessor. A call tests the object's script first and its nativeRoutine
 * next. JS_CallFunction settles `this` and the argument list, then RunScript gives the code its
 * locals and arguments object for one run. Closures work through those locals: F_JS_ScriptRef
 * stores the running frame's locals in the new function, and later calls link their own locals to
 * them. Accessor pairs, instanceof and construction depend on internal slots filled when the
 * objects are made.
 */
#include "Javascript/JS_Function.h"

#include <cmath>
#include <string_view>
#include <unordered_set>
#include <vector>
#include "Code/CCode.h"
#include "Code/Code_Function.h"
#include "Value/ScriptValue.h"
#include "Code/VM_Exec.h"
#include "Code/VM_Stack.h"
#include "Javascript/JS_Array.h"
#include "Javascript/JS_Conversion.h"
#include "Javascript/JS_Exception.h"
#include "Javascript/JS_Object.h"
#include "Object/QQObjectBase.h"
#include "Script/Script_Main.h"

// Function_Setup assigns it. JS_NewBuiltinFunction and F_JS_ScriptRef copy the pointer when they
// make a function, so one made earlier keeps a null prototype.
QQObjectBase* JS_FunctionPrototype = nullptr;

namespace {

// Code-record flag bits of script functions.
constexpr int32_t CODE_USES_ARGUMENTS = 1;
// This bit belongs to the code and is known before a run, while OBJECT_FLAG_CAPTURED is set on one
// locals object during a run.
constexpr int32_t CODE_LOCALS_CAPTURED = 2;
// An object-flags bit of locals objects a function was made in: they outlive their call.
constexpr uint32_t OBJECT_FLAG_CAPTURED = 4;

void DefineNumber(QQObjectBase* object, const char* name, double number, uint32_t attributes) {
    ScriptValue value;
    ValueSetReal(&value, number);
    JS_DefineValue(object, name, &value, attributes);
}

// The integer part of the function's own "length" (0 when it has none).
double DeclaredLength(QQObjectBase* function) {
    // A length of 2.9 counts as 2, and NaN or a value of another kind as 0. Infinity and negative
    // numbers still come through, so callers check the range before they cast to int32_t.
    ScriptValue length;
    JS_GetProperty(function, &length, "length");
    const double declared = ValueKind(&length) == VALUE_REAL ? std::trunc(length.real) : 0.0;
    ValueFree(&length);
    return std::isnan(declared) ? 0.0 : declared;
}

// Stores a function object as one half of an accessor pair.
void SetAccessorHalf(QQObjectBase* pair, int32_t slot, const ScriptValue& function) {
    // The cell takes over the reference held by the caller's value: the callers do not free their
    // half after this.
    ScriptValue* cell = JS_InternalSlot(pair, slot);
    *cell = function;
    // Set after the copy, which brings in the kind of the function value.
    cell->kind = VALUE_ACCESSOR;
}

// Runs a script function's code for self with the arguments (already padded to its declared length).
void RunScript(CScriptRef* function, QQObjectBase* self, ScriptValue* result, int32_t argc,
               ScriptValue* args) {
    // The locals are made anew for each run, so a function that calls itself does not share
    // variables between the two runs.
    QQObjectBase* locals = JS_NewCallLocals(function);
    QQObjectBase* argumentsObject = JS_CallArgumentsObject(function, argc, args);
    // Self stays on the owner stack while the code runs; the push and the pop must remain paired
    // around the execution.
    OwnerStack_Push(self);
    VM_ExecuteCode(function->code, JS_AsSelf(self), JS_AsSelf(self), result, locals, argc, args,
                   argumentsObject);
    OwnerStack_Pop();
    // The captured mark covers code whose flags do not say that it makes a function.
    if (!JS_CallKeepsLocals(function) && !(locals->flags & OBJECT_FLAG_CAPTURED)) QQObject_Free(locals);
}

BuiltinVariableGetter BuiltinAccessorOf(QQObjectBase* function) {
    // The reverse of JS_NewAccessorFunction, which stores the routine as a pointer under the same
    // name; the two spellings must match. The kind is checked before the pointer is cast back to a
    // routine.
    const int32_t id = JS_PropertyId(function, "[[Call_Cpp_Builtin]]", false);
    const ScriptValue* cell = id < 0 ? nullptr : function->FindSlotInMap(id);
    if (!cell || ValueKind(cell) != VALUE_PTR) return nullptr;
    return reinterpret_cast<BuiltinVariableGetter>(cell->ptr);
}

// Runs one half of an accessor pair: a script, a native, or a built-in variable's accessor.
void CallAccessorHalf(QQObjectBase* self, ScriptValue* result, const ScriptValue* accessor, int32_t slot,
                      int32_t argc, ScriptValue* args) {
    if (ValueKind(accessor) != VALUE_OBJECT || !accessor->obj ||
        accessor->obj->objectKind != OBJECT_KIND_ACCESSOR)
        return;
    const ScriptValue* half = accessor->obj->FindSlotInMap(slot);
    // A pair made with one routine has nothing usable in the other slot. Reading through such a
    // pair ends here with result as the caller left it, so the caller must prepare result first.
    if (!half || !half->obj || (ValueKind(half) != VALUE_ACCESSOR && ValueKind(half) != VALUE_OBJECT)) return;
    if (!JS_IsFunction(half->obj)) return;
    auto* function = static_cast<CScriptRef*>(half->obj);
    if (function->script) {
        RunScript(function, self, result, argc, args);
    } else if (function->nativeRoutine) {
        OwnerStack_Push(self);
        function->nativeRoutine(result, JS_AsSelf(self), JS_AsSelf(self), argc, args);
        OwnerStack_Pop();
    } else if (BuiltinVariableGetter routine = BuiltinAccessorOf(function)) {
        // Getters and setters share one signature whose last argument is a single value cell.
        // JS_CallGetter passes argc 0, so the routine writes into result; JS_CallSetter passes
        // argc 1, so it reads the new value from args[0].
        routine(JS_AsSelf(self), 0, argc > 0 ? args : result);
    }
}

// The count is the slotCount of the element store: with 3 elements, "2" is an element name and "3"
// is left to the ordinary property code.
bool IsElementName(const char* name, int64_t count) {
    const int64_t index = JS_DecimalIndex(name);
    return index >= 0 && index < count;
}

// Null when the object has no element slot holding an object; the arguments handlers then treat
// even a name of digits as an ordinary property.
QQObjectBase* ElementStore(QQObjectBase* object) {
    const ScriptValue* store = object->FindSlotInMap(JS_SLOT_ELEMENTS);
    return store && ValueKind(store) == VALUE_OBJECT ? store->obj : nullptr;
}

} // namespace

QQObjectBase* JS_NewCallLocals(const CScriptRef* function) {
    QQObjectBase* locals = NewLocalsObject(function->code ? function->code->localsCount : 0);
    // This link is what lets a closure reach the variables around it. The scope may be of object
    // kind with a null pointer, when the function was made while no code was running, and the
    // chain then ends here.
    if (ValueKind(&function->enclosingScope) == VALUE_OBJECT)
        locals->outerScope = function->enclosingScope.obj;
    return locals;
}

bool JS_CallKeepsLocals(const CScriptRef* function) {
    // A function without code keeps nothing. A false result is not enough to free the locals:
    // RunScript also looks at the captured flag of the object itself.
    const int32_t codeFlags = function->code ? function->code->argumentFlags : 0;
    return (codeFlags & (CODE_USES_ARGUMENTS | CODE_LOCALS_CAPTURED)) != 0;
}

QQObjectBase* JS_CallArgumentsObject(CScriptRef* function, int32_t argc, const ScriptValue* args) {
    if (!function->code || !(function->code->argumentFlags & CODE_USES_ARGUMENTS)) return nullptr;
    ScriptValue arguments;
    JS_CreateArgumentsObject(&arguments, function, argc, args, false);
    // The local value is not freed, so its reference passes to the caller along with the pointer.
    return arguments.obj;
}

int32_t JS_PaddedArgumentCount(CScriptRef* function, int32_t argc) {
    const double declared = DeclaredLength(function);
    // With a declared length of 3, one argument becomes 3 and five stay 5: the count is raised but
    // never cut. The upper bound keeps the cast valid, so an infinite length leaves argc as it is.
    return declared > argc && declared <= INT32_MAX ? int32_t(declared) : argc;
}

QQObjectBase* JS_BoundArgumentStore(CScriptRef* function) {
    // Function.prototype.bind stores its list under this name, and JS_CallFunction takes a null
    // store as zero bound arguments.
    const int32_t id = JS_PropertyId(function, "[[BoundArgs]]", false);
    const ScriptValue* list = id < 0 ? nullptr : function->FindSlotInMap(id);
    return list && ValueKind(list) == VALUE_OBJECT && list->obj ? Array_ElementStore(list->obj) : nullptr;
}

bool JS_IsFunction(const QQObjectBase* object) {
    return object->objectKind == OBJECT_KIND_SCRIPT_REF;
}

CScriptRef* JS_FunctionOf(const ScriptValue* value) {
    // The object's kind must be known before the cast, since the CScriptRef fields do not exist in
    // other objects.
    if (ValueKind(value) != VALUE_OBJECT || !value->obj || !JS_IsFunction(value->obj)) return nullptr;
    return static_cast<CScriptRef*>(value->obj);
}

CScriptRef* JS_NewBuiltinFunction(ScriptValue* value, BuiltinFunctionCode routine, int32_t length,
                                  bool constructible) {
    ValueSetNewScriptRef(value);
    auto* function = static_cast<CScriptRef*>(value->obj);
    JS_StandardBuiltInObjectInit(function);
    function->prototype = JS_FunctionPrototype;
    function->className = "Function";
    function->nativeRoutine = routine;
    function->hasInstance = JS_OrdinaryHasInstance;
    if (constructible) function->construct = JS_DefaultConstruct;
    DefineNumber(function, "length", length, 0);
    return function;
}

CScriptRef* JS_NewAccessorFunction(ScriptValue* value, BuiltinVariableGetter routine, int32_t length) {
    ValueSetNewScriptRef(value);
    auto* function = static_cast<CScriptRef*>(value->obj);
    // The routine goes into a property and not into nativeRoutine because its signature differs:
    // it takes self, an integer and one value cell. CallAccessorHalf looks for it here once it has
    // found neither a script nor a native routine.
    function->AddPtr("[[Call_Cpp_Builtin]]", reinterpret_cast<void*>(routine), 0);
    function->hasInstance = JS_OrdinaryHasInstance;
    function->construct = JS_DefaultConstruct;
    function->AddReal("length", length, 0);
    return function;
}

QQObjectBase* JS_MakeAccessorPair(ScriptValue* value, BuiltinVariableGetter getter,
                                  BuiltinVariableSetter setter) {
    QQObjectBase* pair = JS_NewAccessorPair(value);
    // One local can serve both halves because SetAccessorHalf hands the first function to the pair
    // before the second is made.
    ScriptValue half;
    if (getter) {
        JS_NewAccessorFunction(&half, getter, 0);
        SetAccessorHalf(pair, JS_SLOT_GETTER, half);
    }
    if (setter) {
        JS_NewAccessorFunction(&half, setter, 1);
        SetAccessorHalf(pair, JS_SLOT_SETTER, half);
    }
    return pair;
}

QQObjectBase* JS_MakeNativeAccessorPair(ScriptValue* value, BuiltinFunctionCode getter,
                                        BuiltinFunctionCode setter) {
    QQObjectBase* pair = JS_NewAccessorPair(value);
    ScriptValue half;
    // Neither routine is tested for null, unlike in JS_MakeAccessorPair. A null one would still
    // put a function into the pair, one that runs nothing when it is used.
    JS_NewBuiltinFunction(&half, getter, 0, false);
    SetAccessorHalf(pair, JS_SLOT_GETTER, half);
    JS_NewBuiltinFunction(&half, setter, 0, false);
    SetAccessorHalf(pair, JS_SLOT_SETTER, half);
    return pair;
}

bool JS_IsBuiltinVariableName(const char* name) {
    // Built at the first call and kept from then on. The views point at string literals, which
    // live as long as the program, so the set owns no text. Matching is exact and case-sensitive,
    // so a name with two spellings, such as background_color and background_colour, needs an entry
    // for each. The order of the entries does not matter.
    static const std::unordered_set<std::string_view> names = {
        "application_surface",
        "argument",
        "argument0",
        "argument1",
        "argument10",
        "argument11",
        "argument12",
        "argument13",
        "argument14",
        "argument15",
        "argument2",
        "argument3",
        "argument4",
        "argument5",
        "argument6",
        "argument7",
        "argument8",
        "argument9",
        "argument_count",
        "argument_relative",
        "async_load",
        "background_alpha",
        "background_blend",
        "background_color",
        "background_colour",
        "background_foreground",
        "background_height",
        "background_hspeed",
        "background_htiled",
        "background_index",
        "background_showcolor",
        "background_showcolour",
        "background_visible",
        "background_vspeed",
        "background_vtiled",
        "background_width",
        "background_x",
        "background_xscale",
        "background_y",
        "background_yscale",
        "browser_height",
        "browser_width",
        "caption_health",
        "caption_lives",
        "caption_score",
        "current_day",
        "current_hour",
        "current_minute",
        "current_month",
        "current_second",
        "current_time",
        "current_weekday",
        "current_year",
        "cursor_sprite",
        "debug_mode",
        "delta_time",
        "display_aa",
        "error_last",
        "error_occurred",
        "event_action",
        "event_number",
        "event_object",
        "event_type",
        "fps",
        "fps_real",
        "game_display_name",
        "game_id",
        "game_project_name",
        "game_save_id",
        "vellmark_version",
        "health",
        "iap_data",
        "instance_count",
        "instance_id",
        "keyboard_key",
        "keyboard_lastchar",
        "keyboard_lastkey",
        "keyboard_string",
        "lives",
        "mouse_button",
        "mouse_lastbutton",
        "mouse_x",
        "mouse_y",
        "os_browser",
        "os_device",
        "os_type",
        "os_version",
        "pointer_invalid",
        "pointer_null",
        "program_directory",
        "room",
        "room_caption",
        "room_first",
        "room_height",
        "room_last",
        "room_persistent",
        "room_speed",
        "room_width",
        "score",
        "secure_mode",
        "show_health",
        "show_lives",
        "show_score",
        "temp_directory",
        "transition_color",
        "transition_kind",
        "transition_steps",
        "undefined",
        "view_angle",
        "view_current",
        "view_enabled",
        "view_hborder",
        "view_hport",
        "view_hspeed",
        "view_hview",
        "view_object",
        "view_surface_id",
        "view_camera",
        "view_vborder",
        "view_visible",
        "view_vspeed",
        "view_wport",
        "view_wview",
        "view_xport",
        "view_xview",
        "view_yport",
        "view_yview",
    };
    // The null test comes first because a string_view must not be built from a null pointer.
    return name && names.count(name) != 0;
}

void F_JS_ScriptRef(ScriptValue* result, CInstance*, CInstance*, int32_t argc, ScriptValue* args) {
    ScriptValue id;
    // A missing argument, a failed conversion or an unknown script leaves result as the caller
    // prepared it.
    if (argc < 1 || JS_ToInt32(&id, &args[0]) != 0) return;
    // With the base of 100000, id 100007 names script index 7.
    CScript* script = Script_Data(int32_t(id.real) - FUNCTION_ID_SCRIPT_BASE);
    if (!script) return;
    ValueSetNewScriptRef(result);
    auto* function = static_cast<CScriptRef*>(result->obj);
    JS_StandardBuiltInObjectInit(function);
    function->prototype = JS_FunctionPrototype;
    function->className = "Function";
    function->hasInstance = JS_OrdinaryHasInstance;
    // The scope starts as an object reference with a zeroed payload and is filled in below only
    // when code is running. JS_NewCallLocals tests just the kind, so it then copies a null outer
    // scope.
    function->enclosingScope.i64 = 0;
    function->enclosingScope.flags = 0;
    function->enclosingScope.kind = VALUE_OBJECT;
    if (VMExecContext* context = VM_CurrentContext) {
        // Locals are made at their first use, which may come after this capture.
        QQObjectBase* locals = VM_Locals(context);
        function->enclosingScope.obj = locals;
        // The locals now outlive their frame: the collector, not the frame's return, reclaims them.
        context->localsGiven = 1;
        // Two marks are needed because two places release locals: localsGiven is for the frame
        // running now, and this flag is for RunScript, which tests it once the code returns.
        locals->flags |= OBJECT_FLAG_CAPTURED;
    }
    function->script = script;
    function->code = script->bytecode;
    // JS_PaddedArgumentCount reads this property back, so it decides how many argument cells the
    // code finds: with 3 here, a call with one argument runs with 3 cells, the last two undefined.
    DefineNumber(function, "length", function->code ? function->code->argumentCount : 0, 0);
    function->construct = JS_ScriptConstruct;
    ScriptValue prototypeValue;
    // The prototype object is new for each function, so what is added to it does not reach objects
    // constructed by another function, even one made from the same script. The two refer to each
    // other, through the prototype slot and "constructor".
    QQObjectBase* prototypeObject = JS_NewObject(&prototypeValue);
    prototypeObject->className = "FunctionPrototype";
    JS_DefineValue(prototypeObject, "constructor", result, JS_PROPERTY_HIDDEN_WRITABLE);
    ScriptValue* slot = JS_InternalSlot(function, JS_SLOT_PROTOTYPE);
    *slot = prototypeValue;
    // Set after the assignment above, which overwrites the whole cell, flags included.
    slot->flags = JS_PROPERTY_HIDDEN_WRITABLE;
}

int32_t JS_Call(QQObjectBase* self, ScriptValue* result, const ScriptValue* function, int32_t argc,
                ScriptValue* args) {
    CScriptRef* callee = JS_FunctionOf(function);
    return callee ? JS_CallFunction(self, result, callee, argc, args) : 1;
}

int32_t JS_CallFunction(QQObjectBase* self, ScriptValue* result, CScriptRef* function, int32_t argc,
                        ScriptValue* args) {
    if (ValueKind(&function->boundThis) == VALUE_OBJECT) self = function->boundThis.obj;
    // The bound arguments (counted copies) go in front of the caller's (borrowed); arguments the caller
    // left out of a script function's declared ones are undefined.
    QQObjectBase* bound = JS_BoundArgumentStore(function);
    const int32_t boundCount = bound ? bound->slotCount : 0;
    const int32_t given = boundCount + argc;
    // With length 3, one bound argument and one from the caller, given is 2 and count is 3: passed
    // holds the bound argument, args[0] and undefined.
    const int32_t count = function->script ? JS_PaddedArgumentCount(function, given) : given;
    std::vector<ScriptValue> passed;
    // Bound arguments push the count above argc, so this holds whenever there are some. With none
    // and no padding, the routine works directly on the caller's array.
    if (count != argc) {
        passed.resize(size_t(count));
        for (int32_t i = 0; i < count; ++i) {
            if (i < boundCount)
                ValueCopy(&passed[size_t(i)], bound->SlotCell(i));
            else if (i < given)
                passed[size_t(i)] = args[i - boundCount];
            else
                ValueSetUndefined(&passed[size_t(i)]);
        }
    }
    ScriptValue* callArgs = count != argc ? passed.data() : args;
    if (function->script) {
        RunScript(function, self, result, count, callArgs);
    } else if (function->nativeRoutine) {
        // Natives are not padded to their declared length, so a routine must check argc before it
        // reads an argument.
        OwnerStack_Push(self);
        function->nativeRoutine(result, JS_AsSelf(self), JS_AsSelf(self), count, callArgs);
        OwnerStack_Pop();
    }
    if (count != argc) {
        // The routine may have changed a borrowed argument's holder: the caller keeps what the copy holds.
        for (int32_t i = 0; i < argc; ++i)
            args[i] = passed[size_t(boundCount + i)];
        // These cells were counted when copied and are released here. The caller's cells went back
        // into args above and remain the caller's to free.
        for (int32_t i = 0; i < boundCount; ++i)
            ValueFree(&passed[size_t(i)]);
    }
    // Read after the cleanup, so the cells are settled even when the call leaves an exception
    // propagating.
    return JS_CallStatus();
}

void JS_CallGetter(QQObjectBase* self, ScriptValue* result, const ScriptValue* accessor) {
    CallAccessorHalf(self, result, accessor, JS_SLOT_GETTER, 0, nullptr);
}

void JS_CallSetter(QQObjectBase* self, ScriptValue* value, const ScriptValue* accessor) {
    ScriptValue dropped;
    // Undefined at the start, so freeing it is valid even when no setter ran or the setter
    // returned nothing.
    ValueSetUndefined(&dropped);
    CallAccessorHalf(self, &dropped, accessor, JS_SLOT_SETTER, 1, value);
    ValueFree(&dropped);
}

int32_t JS_OrdinaryHasInstance(CScriptRef* function, const ScriptValue* value) {
    // The results here are 0 for no instance, 1 for an instance and 2 when the function has no
    // prototype object to compare with. A value that is no object gives 0 before the function is
    // looked at.
    if (ValueKind(value) != VALUE_OBJECT || !value->obj) return 0;
    const ScriptValue* prototype = function->FindSlotInMap(JS_SLOT_PROTOTYPE);
    if (!prototype || ValueKind(prototype) != VALUE_OBJECT || !prototype->obj) return 2;
    // The walk starts at the object's prototype and not at the object, so a function's own
    // prototype object does not count as an instance through itself.
    for (const QQObjectBase* link = value->obj->prototype; link; link = link->prototype)
        if (link == prototype->obj) return 1;
    return 0;
}

void JS_DefaultConstruct(ScriptValue* result, CScriptRef*, CInstance*, int32_t, ScriptValue*) {
    JS_NewObject(result);
}

void JS_ScriptConstruct(ScriptValue* result, CScriptRef* function, CInstance*, int32_t argc,
                        ScriptValue* args) {
    QQObjectBase* object = JS_NewObject(result);
    if (!function) return;
    const ScriptValue* prototype = function->FindSlotInMap(JS_SLOT_PROTOTYPE);
    // Set before the function runs, so its code can already use inherited members of `this`. When
    // the slot holds no object, the new object inherits from nothing.
    object->prototype = prototype && ValueKind(prototype) == VALUE_OBJECT ? prototype->obj : nullptr;
    if (!function->script) return;
    ScriptValue dropped;
    ValueSetUndefined(&dropped);
    JS_CallFunction(object, &dropped, function, argc, args);
    ValueFree(&dropped);
}

void JS_CreateArgumentsObject(ScriptValue* result, CScriptRef* callee, int32_t argc, const ScriptValue* args,
                              bool strict) {
    QQObjectBase* arguments = JS_NewObject(result);
    // The elements live in a separate store and not under property names, so reads need this
    // handler to find them.
    arguments->getOwnPropertyHandler = JS_Arguments_GetOwnProperty;
    arguments->className = "Arguments";
    DefineNumber(arguments, "length", argc, JS_PROPERTY_HIDDEN_WRITABLE);
    const double declared = callee ? DeclaredLength(callee) : 0.0;
    // With argc 1 and a declared length of 3, the store gets 3 cells while "length" stays 1. Cells
    // 1 and 2 keep the undefined they are allocated with, and count as elements for both handlers
    // below.
    const int32_t count = declared > argc && declared <= INT32_MAX ? int32_t(declared) : argc;
    ScriptValue* storeCell = JS_InternalSlot(arguments, JS_SLOT_ELEMENTS);
    storeCell->obj = QQObject_Alloc(count, VALUE_UNDEFINED, false);
    storeCell->flags = 0;
    storeCell->kind = VALUE_OBJECT;
    QQObjectBase* store = storeCell->obj;
    OwnerStack_Push(store);
    for (int32_t i = argc - 1; i >= 0; --i) {
        ScriptValue* element = store->SlotCell(i);
        // The elements are copies, so replacing one later leaves args as it was.
        ValueCopy(element, &args[i]);
        ValueSetAttributes(element, JS_PROPERTY_ALL);
    }
    OwnerStack_Pop();
    if (!strict && callee) {
        ScriptValue calleeValue;
        calleeValue.obj = callee;
        calleeValue.flags = JS_PROPERTY_HIDDEN_WRITABLE;
        calleeValue.kind = VALUE_OBJECT;
        JS_DefineOwnProperty(arguments, "callee", &calleeValue, false);
    }
}

void JS_Arguments_GetOwnProperty(QQObjectBase* object, ScriptValue* result, const char* name) {
    QQObjectBase* store = ElementStore(object);
    if (store && IsElementName(name, store->slotCount)) {
        // The name is already known to be in range here, so a cell that is not found reads as
        // undefined and does not fall through to the ordinary lookup.
        const ScriptValue* element = store->FindSlotInMap(int32_t(JS_DecimalIndex(name)));
        ValueRelease(result);
        OwnerStack_Push(nullptr);
        if (element)
            ValueCopy(result, element);
        else
            ValueSetUndefined(result);
        OwnerStack_Pop();
        return;
    }
    JS_OrdinaryGetOwnProperty(object, result, name);
}

void JS_Arguments_DefineElement(QQObjectBase* object, ScriptValue* descriptor, const char* name) {
    QQObjectBase* store = ElementStore(object);
    if (store && IsElementName(name, store->slotCount)) {
        ScriptValue* element = store->SlotCell(int32_t(JS_DecimalIndex(name)));
        // The old element is released before the copy overwrites its cell. The descriptor's
        // attributes go on last and replace the JS_PROPERTY_ALL given at creation.
        ValueRelease(element);
        OwnerStack_Push(store);
        ValueCopy(element, descriptor);
        OwnerStack_Pop();
        ValueSetAttributes(element, descriptor->flags);
        return;
    }
    JS_DefineOwnProperty(object, name, descriptor, false);
}

void JS_EmptyFunction(ScriptValue*, CInstance*, CInstance*, int32_t, ScriptValue*) {}

void JS_ReturnUndefined(ScriptValue* result) {
    ValueSetUndefined(result);
}
