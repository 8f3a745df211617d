/*
 * Builds the constructor and prototype of each error kind and offers the constructors to scripts.
 * Error_Setup makes the plain kind first, because its prototype becomes the parent of the others,
 * and takes JS_ObjectPrototype as the parent of that one, so the object prototype has to exist
 * before. Error_MakeKind also stores each prototype in JS_ErrorPrototypes, where JS_NewErrorObject
 * finds it, so errors raised by the runtime and errors made by scripts inherit from the same
 * objects.
 */
#include "Javascript/JS_Error.h"

#include <cstring>
#include <string>
#include "Value/ArgReaders.h"
#include "Value/ScriptValue.h"
#include "Function/Function_Builtin.h"
#include "Javascript/JS_Conversion.h"
#include "Javascript/JS_Exception.h"
#include "Javascript/JS_Function.h"
#include "Javascript/JS_Installer.h"
#include "Javascript/JS_Object.h"
#include "Object/QQObjectBase.h"

namespace {

// The error's message: the first argument as text; none (undefined included) gives the empty text.
const char* MessageArgument(int32_t argc, ScriptValue* args) {
    const uint32_t kind = ValueKind(JS_Argument(argc, args, 0));
    // Null counts as no message too: new Error(null) gets the empty text, not "null".
    if (kind == VALUE_UNDEFINED || kind == VALUE_UNSET || kind == VALUE_NULL) return "";
    const char* text = ArgString(args, 0);
    return text ? text : "";
}

// The kind is a template argument because the routine's signature has no place to pass it; each
// kind gets a function of its own.
template <JSErrorKind Kind>
void Error_Construct(ScriptValue* result, CInstance*, CInstance*, int32_t argc, ScriptValue* args) {
    JS_NewErrorObject(result, Kind, MessageArgument(argc, args));
}

// Adapts the signature used for `new` to the plain call, so both ways make the same object.
template <JSErrorKind Kind>
void ConstructErrorRoutine(ScriptValue* result, CScriptRef*, CInstance* other, int32_t argc,
                           ScriptValue* args) {
    Error_Construct<Kind>(result, nullptr, other, argc, args);
}

// The text of a name or message property read along the chain ("undefined" when absent); false when its
// conversion threw.
bool FieldText(QQObjectBase* error, const char* name, std::string* shown) {
    ScriptValue field, text;
    ValueSetUndefined(&field);
    ValueSetUndefined(&text);
    JS_GetPropertyValue(error, &field, name);
    if (ValueKind(&field) == VALUE_UNSET) ValueSetUndefined(&field);
    // Only a thrown conversion counts as a failure; one that ends without a string shows as the
    // empty text.
    const bool converted = JS_ToString(&text, &field) != JS_CONVERT_THROWN;
    *shown = ValueKind(&text) == VALUE_STRING && text.str && text.str->text ? text.str->text : "";
    ValueFree(&field);
    if (ValueKind(&text) != VALUE_UNSET) ValueFree(&text);
    return converted;
}

VEL_BUILTIN(ErrorProto_ToString) {
    QQObjectBase* error = JS_ThisObject(self);
    // The test is on the object's class, not its prototype chain: an object of another class that
    // merely inherits from an Error prototype is refused.
    if (!error || !error->className || strcmp(error->className, "Error") != 0)
        return JS_ThrowTypeError("NoMessage");
    std::string name, message;
    // The name is converted before the message, and a throw in the first skips the second. The
    // result stays unset, as the exception is already recorded.
    if (!FieldText(error, "name", &name) || !FieldText(error, "message", &message)) return;
    // "TypeError" and "bad" give "TypeError: bad"; when either is empty the other stands alone
    // without the colon.
    const std::string text = name.empty() ? message : message.empty() ? name : name + ": " + message;
    JS_ResultText(result, text.c_str());
}

// One kind's prototype (kept for the runtime's own throws) and constructor.
CScriptRef* Error_MakeKind(JSErrorKind kind, BuiltinFunctionCode routine, JSConstructRoutine construct,
                           QQObjectBase* parent) {
    QQObjectBase* prototype = JS_NewKindPrototype("[[Error]]");
    prototype->prototype = parent;
    ScriptValue text;
    ValueSetUndefined(&text);
    ValueMakeString(&text, JS_ErrorKindNames[kind]);
    prototype->SetOwnedValue("name", &text, JS_PROPERTY_HIDDEN_WRITABLE);
    ValueFree(&text);
    ValueMakeString(&text, "");
    prototype->SetOwnedValue("message", &text, JS_PROPERTY_HIDDEN_WRITABLE);
    ValueFree(&text);
    JS_AddMethod(prototype, "toString", ErrorProto_ToString, 0, JS_PROPERTY_HIDDEN_WRITABLE);
    JS_ErrorPrototypes[kind] = prototype;
    CScriptRef* constructor = JS_NewConstructor(routine, construct, 0);
    // Prototype and constructor refer to each other: "constructor" is set here, and the
    // constructor's prototype slot is filled below.
    JS_SetObjectProperty(prototype, "constructor", constructor, 0);
    ScriptValue* slot = JS_InternalSlot(constructor, JS_SLOT_PROTOTYPE);
    slot->obj = prototype;
    slot->kind = VALUE_OBJECT;
    slot->flags = JS_PROPERTY_HIDDEN_WRITABLE;
    return constructor;
}

template <JSErrorKind Kind> CScriptRef* MakeKind(QQObjectBase* parent) {
    return Error_MakeKind(Kind, Error_Construct<Kind>, ConstructErrorRoutine<Kind>, parent);
}

} // namespace

void Error_Setup() {
    CScriptRef* constructors[JS_ERROR_KIND_COUNT] = {MakeKind<JS_ERROR_PLAIN>(JS_ObjectPrototype)};
    // Readable only now, since making the plain kind has just stored it.
    QQObjectBase* errorPrototype = JS_ErrorPrototypes[JS_ERROR_PLAIN];
    constructors[JS_ERROR_EVAL] = MakeKind<JS_ERROR_EVAL>(errorPrototype);
    constructors[JS_ERROR_RANGE] = MakeKind<JS_ERROR_RANGE>(errorPrototype);
    constructors[JS_ERROR_REFERENCE] = MakeKind<JS_ERROR_REFERENCE>(errorPrototype);
    constructors[JS_ERROR_SYNTAX] = MakeKind<JS_ERROR_SYNTAX>(errorPrototype);
    constructors[JS_ERROR_TYPE] = MakeKind<JS_ERROR_TYPE>(errorPrototype);
    constructors[JS_ERROR_URI] = MakeKind<JS_ERROR_URI>(errorPrototype);
    // Without a global object the prototypes are still in place, so the runtime's own throws work.
    if (!GlobalObject) return;
    for (int32_t kind = 0; kind < JS_ERROR_KIND_COUNT; ++kind)
        JS_SetObjectProperty(GlobalObject, JS_ErrorKindNames[kind], constructors[kind], 0);
}
