// The interpreter's reach into script objects: the variable scopes -9 to -12 of push and pop (a property of
// an object value, an element or property named by a key value, the scope chain from the global scope,
// the enclosing locals) and callv, the call of a function value. Refusals the script can catch are thrown
// as script exceptions; the loop hands them to the nearest try block.

#include <cstdio>
#include <string>
#include <vector>
#include "Code/CCode.h"
#include "Code/Code_Variable.h"
#include "Value/RuntimeError.h"
#include "Code/VM_Frames.h"
#include "Code/VM_Opcodes.h"
#include "Code/VM_Stack.h"
#include "Value/ValueConversion.h"
#include "Javascript/JS_Array.h"
#include "Javascript/JS_Conversion.h"
#include "Javascript/JS_Exception.h"
#include "Javascript/JS_Function.h"
#include "Javascript/JS_Global.h"
#include "Javascript/JS_Object.h"
#include "Javascript/JS_ObjectLibrary.h"
#include "Object/QQObjectBase.h"
#include "Variable/Variable_Access.h"

namespace {

// Links followed along a scope chain before it is taken to loop back on itself.
constexpr int32_t SCOPE_CHAIN_LIMIT = 100000;

ScriptValue Unset() {
    ScriptValue value;
    value.i64 = 0;
    value.flags = 0;
    value.kind = VALUE_UNSET;
    return value;
}

std::string Unresolved(VMExecContext* context, const VMVariableRef& ref) {
    char text[512];
    snprintf(text, sizeof text, "Variable %s.%s(%d, %d) cannot be resolved.",
             Variable_GetTargetName(ref.scope), VariableName(VM_RunningName(context), ref.scope, ref.id),
             ref.id, ref.arrayIndex);
    return text;
}

// The name behind a variable id on the object: property ids are the declared slots.
const char* PropertyName(QQObjectBase* object, int32_t id) {
    int32_t slot = id - VARIABLE_ID_DECLARED_BASE;
    return slot >= 0 ? Variable_NameOfSlot(object, slot) : nullptr;
}

// The object a read of -9 or -10 reaches: an object value as it is, another primitive as its wrapper
// (held in `wrapper` while the access runs); null after the throw. A pointer value is refused: nothing
// says what its address holds.
QQObjectBase* ObjectToRead(VMExecContext* context, const VMVariableRef& ref, ScriptValue* wrapper) {
    const ScriptValue& value = ref.object;
    switch (ValueKind(&value)) {
    case VALUE_OBJECT:
        if (value.obj) return value.obj;
        break;
    case VALUE_UNDEFINED:
        JS_ThrowTypeError(Unresolved(context, ref).c_str());
        return nullptr;
    case VALUE_UNSET:
        JS_ThrowReferenceError(Unresolved(context, ref).c_str());
        return nullptr;
    case VALUE_PTR:
        break;
    default:
        if (F_JS_ToObject(wrapper, &value) == JS_CONVERT_DONE && ValueKind(wrapper) == VALUE_OBJECT &&
            wrapper->obj)
            return wrapper->obj;
        break;
    }
    JS_ThrowTypeError("unable to convert to object");
    return nullptr;
}

// The object a write of -9 or -10 reaches: only an object value; null after the throw.
QQObjectBase* ObjectToWrite(VMExecContext* context, const VMVariableRef& ref) {
    if (ValueKind(&ref.object) == VALUE_OBJECT && ref.object.obj) return ref.object.obj;
    JS_ThrowTypeError(Unresolved(context, ref).c_str());
    return nullptr;
}

// result := the whole value, or its element at the array index; the whole value is used up.
bool TakeIndexed(ScriptValue* result, ScriptValue* whole, int32_t arrayIndex) {
    if (arrayIndex == ARRAY_INDEX_NONE) {
        *result = *whole;
        return true;
    }
    bool read = ValueArrayGet(result, whole, arrayIndex);
    ValueFree(whole);
    return read;
}

bool ReadNamedProperty(QQObjectBase* object, const char* name, int32_t arrayIndex, ScriptValue* result) {
    ScriptValue whole = Unset();
    if (name) JS_GetPropertyValue(object, &whole, name);
    return TakeIndexed(result, &whole, arrayIndex);
}

// A script assignment of the property, or of its element at the array index; false when the index is out
// of range.
bool WriteNamedProperty(QQObjectBase* object, const char* name, ScriptValue* value, int32_t arrayIndex) {
    if (arrayIndex == ARRAY_INDEX_NONE) {
        JS_Put(object, value, name, false);
        return true;
    }
    ScriptValue whole = Unset();
    JS_GetPropertyValue(object, &whole, name);
    ValueArraySet(&whole, value, arrayIndex);
    bool stored = !ArrayIndexError.raised;
    if (stored) JS_Put(object, &whole, name, false);
    ValueFree(&whole);
    return stored;
}

// The key of -10 as a property name (in `text`); false after the throw.
bool KeyName(const ScriptValue& key, ScriptValue* text) {
    int32_t status = JS_ToString(text, &key);
    if (status == JS_CONVERT_DONE && ValueKind(text) == VALUE_STRING) return true;
    if (status != JS_CONVERT_THROWN)
        JS_ThrowTypeError("could not convert array-style access key to a string");
    return false;
}
const char* KeyText(const ScriptValue& text) {
    return text.str && text.str->text ? text.str->text : "";
}

bool IsNumber(const ScriptValue& value) {
    uint32_t kind = ValueKind(&value);
    return kind == VALUE_REAL || kind == VALUE_INT32 || kind == VALUE_INT64;
}

bool ReadProperty(VMExecContext* context, const VMVariableRef& ref, ScriptValue* result) {
    uint32_t kind = ValueKind(&ref.object);
    if (IgnoreBadRefsFlag && (kind == VALUE_UNDEFINED || kind == VALUE_UNSET)) {
        ValueSetUndefined(result);
        return true;
    }
    ScriptValue wrapper;
    ValueSetUndefined(&wrapper);
    QQObjectBase* object = ObjectToRead(context, ref, &wrapper);
    return object && ReadNamedProperty(object, PropertyName(object, ref.id), ref.arrayIndex, result);
}

bool ReadKeyed(VMExecContext* context, const VMVariableRef& ref, ScriptValue* result) {
    ScriptValue whole = Unset();
    if (ValueKind(&ref.object) == VALUE_ARRAY) {
        // The reference owns the array value it took from the stack.
        ScriptValue key = ref.key;
        if (!ValueArrayGet(&whole, const_cast<ScriptValue*>(&ref.object), ValueToInt32(&key))) return false;
        return TakeIndexed(result, &whole, ref.arrayIndex);
    }
    ScriptValue wrapper;
    ValueSetUndefined(&wrapper);
    QQObjectBase* object = ObjectToRead(context, ref, &wrapper);
    if (!object) return false;
    if (IsNumber(ref.key) && Array_GetIndex(object, &ref.key, &whole))
        return TakeIndexed(result, &whole, ref.arrayIndex);
    ScriptValue text;
    ValueSetUndefined(&text);
    if (!KeyName(ref.key, &text)) return false;
    bool read = ReadNamedProperty(object, KeyText(text), ref.arrayIndex, result);
    ValueFree(&text);
    return read;
}

// The first object of the scope chain, from the global scope outwards, whose own properties hold the id.
QQObjectBase* ScopeHolder(int32_t id) {
    int32_t links = 0;
    for (QQObjectBase* scope = JS_GlobalScope ? JS_GlobalScope : GlobalObject;
         scope && links < SCOPE_CHAIN_LIMIT; scope = scope->outerScope, ++links) {
        const char* name = PropertyName(scope, id);
        if (!name) continue;
        ScriptValue own = Unset();
        JS_GetOwnProperty(scope, &own, name);
        bool held = ValueKind(&own) != VALUE_UNSET;
        ValueFree(&own);
        if (held) return scope;
    }
    return nullptr;
}

// The locals cell of the slot, without making one.
ScriptValue* LocalCell(QQObjectBase* locals, int32_t slot) {
    if (slot < 0 || slot >= locals->slotCount) return nullptr;
    if (locals->slots && slot < locals->slotCapacity) return &locals->slots[slot];
    return locals->FindSlotInMap(slot);
}

// The first locals object from the running code's outwards that holds a value in the slot; with
// `covering`, else the first whose slot count covers it.
QQObjectBase* ClosureHolder(VMExecContext* context, int32_t slot, bool covering) {
    QQObjectBase* first = nullptr;
    int32_t links = 0;
    for (QQObjectBase* locals = context->locals; locals && links < SCOPE_CHAIN_LIMIT;
         locals = locals->outerScope, ++links) {
        if (slot >= locals->slotCount) continue;
        if (!first) first = locals;
        ScriptValue* cell = LocalCell(locals, slot);
        if (cell && ValueKind(cell) != VALUE_UNSET) return locals;
    }
    return covering ? first : nullptr;
}

// Deletes an own property of the object; a missing one throws. False after a throw.
bool DeleteNamedProperty(QQObjectBase* object, const char* name, ScriptValue* result) {
    ScriptValue own = Unset();
    if (name) JS_GetOwnProperty(object, &own, name);
    bool held = ValueKind(&own) != VALUE_UNSET;
    ValueFree(&own);
    if (!held) {
        JS_ThrowReferenceError("Cannot find variable to delete");
        return false;
    }
    ValueSetUndefined(result);
    JS_DeleteProperty(object, result, name, false);
    return !JS_ExceptionUnwinding();
}

// ---- callv -------------------------------------------------------------------------------------------

// The `this` of a call: the function's bound receiver, else the value as an object; false after the error.
// A pointer value is refused: nothing says what its address holds.
bool Receiver(VMExecContext* context, CScriptRef* function, const ScriptValue& self,
              QQObjectBase** receiver) {
    uint32_t kind = ValueKind(&self);
    ScriptValue wrapper;
    ValueSetUndefined(&wrapper);
    if (ValueKind(&function->boundThis) == VALUE_OBJECT)
        *receiver = function->boundThis.obj;
    else if (kind == VALUE_OBJECT)
        *receiver = self.obj;
    else if (kind != VALUE_PTR && kind != VALUE_ARRAY && F_JS_ToObject(&wrapper, &self) == JS_CONVERT_DONE &&
             ValueKind(&wrapper) == VALUE_OBJECT)
        *receiver = wrapper.obj;
    else {
        VMError(context, "could not convert rvalue of kind=%d to object", int32_t(kind));
        return false;
    }
    return true;
}

// Puts the function's bound arguments in front of the argc on top; the new count, or -1 after the error.
int32_t PrependBoundArguments(VMExecContext* context, CScriptRef* function, int32_t argc) {
    QQObjectBase* bound = JS_BoundArgumentStore(function);
    // Argument 0 is on top: the last bound argument goes in first.
    for (int32_t i = bound ? bound->slotCount - 1 : -1; i >= 0; --i) {
        ScriptValue copy;
        ValueCopy(&copy, bound->SlotCell(i));
        if (!VM_PushValue(context, copy)) return -1;
        ++argc;
    }
    return argc;
}

// Undefined values below the argc on top until there are `count`; false after the stack's error.
bool PadArguments(VMExecContext* context, int32_t argc, int32_t count) {
    std::vector<VMItem> given(static_cast<size_t>(argc));
    for (int32_t i = 0; i < argc; ++i)
        VM_PopTyped(context, VMT_VARIABLE, &given[size_t(i)]);
    bool fits = true;
    for (int32_t i = count - 1; i >= argc && fits; --i) {
        ScriptValue undefined;
        ValueSetUndefined(&undefined);
        fits = VM_PushValue(context, undefined);
    }
    for (int32_t i = argc - 1; i >= 0; --i) {
        if (fits)
            fits = VM_Push(context, given[size_t(i)]);
        else
            VM_ReleaseItem(&given[size_t(i)]);
    }
    return fits;
}

// Borrowed copies of the argc values on top, argument 0 first.
std::vector<ScriptValue> BorrowArguments(VMExecContext* context, int32_t argc) {
    std::vector<ScriptValue> args(static_cast<size_t>(argc));
    for (int32_t i = 0; i < argc; ++i)
        args[size_t(i)] = VM_Peek(context, i)->value;
    return args;
}

void CallNative(VMExecContext* context, CScriptRef* function, QQObjectBase* receiver, int32_t argc) {
    std::vector<ScriptValue> args = BorrowArguments(context, argc);
    ScriptValue result;
    ValueSetUndefined(&result);
    const size_t stackBefore = context->stack.size();
    OwnerStack_Push(nullptr);
    function->nativeRoutine(&result, JS_AsSelf(receiver), context->other, argc, args.data());
    OwnerStack_Pop();
    // The routine may have changed an argument's holder; the stack keeps what the copy holds.
    if (!JS_ExceptionUnwinding() && context->stack.size() == stackBefore)
        for (int32_t i = 0; i < argc; ++i)
            VM_Peek(context, i)->value = args[size_t(i)];
    VM_FinishNativeCall(context, argc, stackBefore, &result);
}

// A script function runs in this context as a call of its code, with locals of its own linked to the
// scope it was made in and `self` the receiver.
void CallScriptFunction(VMExecContext* context, CScriptRef* function, QQObjectBase* receiver, int32_t argc) {
    CCode* record = function->code;
    if (!record || !record->code) {
        VM_DropArgumentsPushZero(context, argc);
        return;
    }
    int32_t count = JS_PaddedArgumentCount(function, argc);
    if (count > argc && !PadArguments(context, argc, count)) return;
    argc = count;
    QQObjectBase* locals = JS_NewCallLocals(function);
    std::vector<ScriptValue> args = BorrowArguments(context, argc);
    QQObjectBase* argumentsObject = JS_CallArgumentsObject(function, argc, args.data());
    const int32_t depth = context->depth;
    VM_EnterBytecode(context, record, argc);
    if (context->depth == depth) { // refused (bad code, no stack left): the error is reported
        QQObject_Free(locals);
        return;
    }
    context->locals = locals;
    context->localsGiven = JS_CallKeepsLocals(function) ? 1 : 0;
    context->self = JS_AsSelf(receiver);
    if (argumentsObject) VM_BindLocalZero(context, argumentsObject);
}

} // namespace

bool VM_TakeObjectOperands(VMExecContext* context, VMVariableRef* ref) {
    if (ref->scope != VM_SCOPE_PROPERTY && ref->scope != VM_SCOPE_KEYED) return true;
    VMItem item;
    if (!VM_PopTyped(context, VMT_VARIABLE, &item)) return false;
    ref->object = item.value;
    if (ref->scope == VM_SCOPE_PROPERTY) return true;
    if (!VM_PopTyped(context, VMT_VARIABLE, &item)) {
        ValueFree(&ref->object);
        ValueSetUndefined(&ref->object);
        return false;
    }
    ref->key = item.value;
    return true;
}

void VM_ReleaseObjectOperands(VMVariableRef* ref) {
    ValueFree(&ref->object);
    ValueFree(&ref->key);
    ValueSetUndefined(&ref->object);
    ValueSetUndefined(&ref->key);
}

bool VM_ReadObjectScope(VMExecContext* context, const VMVariableRef& ref, ScriptValue* result) {
    switch (ref.scope) {
    case VM_SCOPE_PROPERTY:
        return ReadProperty(context, ref, result);
    case VM_SCOPE_KEYED:
        return ReadKeyed(context, ref, result);
    case VM_SCOPE_CHAIN: {
        QQObjectBase* holder = ScopeHolder(ref.id);
        return !holder || ReadNamedProperty(holder, PropertyName(holder, ref.id), ref.arrayIndex, result);
    }
    default: {
        int32_t slot = ref.id - VARIABLE_ID_DECLARED_BASE;
        QQObjectBase* holder = ClosureHolder(context, slot, false);
        return !holder || ValueArrayGet(result, LocalCell(holder, slot), ref.arrayIndex);
    }
    }
}

bool VM_WriteObjectScope(VMExecContext* context, const VMVariableRef& ref, ScriptValue* value) {
    switch (ref.scope) {
    case VM_SCOPE_PROPERTY: {
        if (IgnoreBadRefsFlag && ValueKind(&ref.object) != VALUE_OBJECT) return true;
        QQObjectBase* object = ObjectToWrite(context, ref);
        const char* name = object ? PropertyName(object, ref.id) : nullptr;
        return name && WriteNamedProperty(object, name, value, ref.arrayIndex);
    }
    case VM_SCOPE_KEYED: {
        QQObjectBase* object = ObjectToWrite(context, ref);
        ScriptValue text;
        ValueSetUndefined(&text);
        if (!object || !KeyName(ref.key, &text)) return false;
        bool stored = WriteNamedProperty(object, KeyText(text), value, ref.arrayIndex);
        ValueFree(&text);
        return stored;
    }
    case VM_SCOPE_CHAIN: {
        QQObjectBase* holder = ScopeHolder(ref.id);
        if (!holder) holder = JS_GlobalScope ? JS_GlobalScope : GlobalObject;
        const char* name = holder ? PropertyName(holder, ref.id) : nullptr;
        return name && WriteNamedProperty(holder, name, value, ref.arrayIndex);
    }
    default: {
        int32_t slot = ref.id - VARIABLE_ID_DECLARED_BASE;
        QQObjectBase* holder = ClosureHolder(context, slot, true);
        if (!holder) return false;
        ValueArraySet(holder->SlotCell(slot), value, ref.arrayIndex);
        return !ArrayIndexError.raised;
    }
    }
}

bool VM_DeleteObjectScope(VMExecContext* context, const VMVariableRef& ref, ScriptValue* result) {
    switch (ref.scope) {
    case VM_SCOPE_PROPERTY: {
        if (IgnoreBadRefsFlag && ValueKind(&ref.object) != VALUE_OBJECT) {
            ValueSetReal(result, 0.0);
            return true;
        }
        QQObjectBase* object = ObjectToWrite(context, ref);
        return object && DeleteNamedProperty(object, PropertyName(object, ref.id), result);
    }
    case VM_SCOPE_KEYED: {
        QQObjectBase* object = ObjectToWrite(context, ref);
        ScriptValue text;
        ValueSetUndefined(&text);
        if (!object || !KeyName(ref.key, &text)) return false;
        bool deleted = DeleteNamedProperty(object, KeyText(text), result);
        ValueFree(&text);
        return deleted;
    }
    case VM_SCOPE_CHAIN: {
        // Names on the scope chain are not deleted: the result tells whether the name reads.
        ScriptValue read = Unset();
        bool readable = VM_ReadObjectScope(context, ref, &read);
        ValueFree(&read);
        if (JS_ExceptionUnwinding()) return false;
        *result = VM_BoolValue(readable);
        return true;
    }
    default:
        *result = VM_BoolValue(false);
        return true;
    }
}

ScriptValue* VM_OuterArgumentCell(VMExecContext* context, int32_t depth, int32_t number, bool* chainShort) {
    QQObjectBase* locals = context->locals;
    for (int32_t link = 0; link < depth && locals; ++link)
        locals = locals->outerScope;
    *chainShort = !locals;
    // Local 0 of the code that keeps its arguments is its arguments object.
    ScriptValue* arguments = locals ? LocalCell(locals, 0) : nullptr;
    if (!arguments || ValueKind(arguments) != VALUE_OBJECT || !arguments->obj) return nullptr;
    QQObjectBase* store = Array_ElementStore(arguments->obj);
    return store && number < store->slotCount ? store->SlotCell(number) : nullptr;
}

void VM_CallValue(VMExecContext* context, int32_t argc) {
    VMItem callee, self;
    if (!VM_PopTyped(context, VMT_VARIABLE, &callee)) return;
    if (!VM_PopTyped(context, VMT_VARIABLE, &self)) {
        VM_ReleaseItem(&callee);
        return;
    }
    CScriptRef* function = JS_FunctionOf(&callee.value);
    // The function lives on in the collector's care; the popped values are let go at the end.
    struct Release {
        VMItem* items[2];
        ~Release() {
            for (VMItem* item : items)
                VM_ReleaseItem(item);
        }
    } release{{&callee, &self}};
    if (!VM_PeekArguments(context, argc)) return;
    if (!function) {
        if (ValueKind(&callee.value) == VALUE_UNSET) {
            JS_ThrowReferenceError("Invalid callv target");
        } else if (IgnoreBadRefsFlag) {
            VM_DropArgumentsPushZero(context, argc);
        } else {
            JS_ThrowTypeError("Invalid callv target #2");
        }
        return;
    }
    if (!function->script && !function->nativeRoutine) {
        JS_ThrowTypeError("Invalid callv target #1");
        return;
    }
    QQObjectBase* receiver = nullptr;
    if (!Receiver(context, function, self.value, &receiver)) return;
    argc = PrependBoundArguments(context, function, argc);
    if (argc < 0) return;
    if (function->script)
        CallScriptFunction(context, function, receiver, argc);
    else
        CallNative(context, function, receiver, argc);
}
