/*
 * Turns script objects into json-c trees and back, and answers isNaN and isFinite. Writing hands
 * each property value to DsMapToJSON, while ObjectsBeingWritten keeps the chain of enclosing
 * objects; reading leaves each member node to the converter the caller passes in.
 */
#include "Javascript/JS_Json.h"

#include <json-c/json.h>
#include <algorithm>
#include <cmath>
#include <vector>
#include "Value/ScriptValue.h"
#include "Function/Function_File_Json.h"
#include "Javascript/JS_Conversion.h"
#include "Javascript/JS_Object.h"
#include "Javascript/JS_PropertyIterator.h"
#include "Object/QQObjectBase.h"

namespace {

// The objects being written, innermost last: an object that holds itself is written once.
std::vector<const QQObjectBase*> ObjectsBeingWritten;

void ResultBoolKind(ScriptValue* result, bool truth) {
    result->real = truth ? 1.0 : 0.0;
    result->flags = 0;
    result->kind = VALUE_BOOL;
}

double NumberOfArgument(int32_t argc, ScriptValue* args) {
    ScriptValue number, undefined;
    ValueSetUndefined(&undefined);
    // NaN is put in beforehand, so if the conversion writes nothing the answer is still not a
    // number.
    ValueSetReal(&number, NAN);
    JS_ToNumber(&number, argc > 0 ? &args[0] : &undefined);
    return number.real;
}

} // namespace

json_object* JS_ObjectToJson(const ScriptValue* value) {
    if (ValueKind(value) != VALUE_OBJECT || !value->obj) return nullptr;
    QQObjectBase* object = value->obj;
    // Only enclosing objects are looked up. An object held by two sibling properties is written
    // twice, while one that holds itself gives null at the inner place.
    if (std::find(ObjectsBeingWritten.begin(), ObjectsBeingWritten.end(), object) !=
        ObjectsBeingWritten.end())
        return nullptr;
    ObjectsBeingWritten.push_back(object);
    json_object* json = json_object_new_object();
    JS_PropertyIterator iterator;
    JS_PropertyIterator_InitEnumerable(&iterator, object);
    ScriptValue name;
    while (JS_PropertyIterator_Next(&iterator, &name)) {
        ScriptValue property;
        JS_GetProperty(object, &property, name.str->text);
        // The tree takes over the child node, so it is not put here. The key's text belongs to
        // name, which must stay alive until this call returns.
        json_object_object_add(json, name.str->text, DsMapToJSON(&property));
        if (ValueKind(&property) != VALUE_UNSET) ValueFree(&property);
        ValueFree(&name);
    }
    ObjectsBeingWritten.pop_back();
    return json;
}

void JS_ObjectFromJson(json_object* json, ScriptValue* result, JSJsonNodeConverter convert) {
    QQObjectBase* object = JS_NewObject(result);
    // Anything but a JSON object still leaves the caller an empty script object, as result is
    // already filled.
    if (!json || json_object_get_type(json) != json_type_object) return;
    json_object_object_foreach(json, key, node) {
        ScriptValue member;
        ValueSetUndefined(&member);
        convert(node, &member);
        object->SetOwnedValue(key, &member, JS_PROPERTY_ALL);
        ValueFree(&member);
    }
}

void JSON_Stringify(ScriptValue* result, CInstance*, CInstance*, int32_t argc, ScriptValue* args) {
    ScriptValue undefined;
    ValueSetUndefined(&undefined);
    json_object* json = DsMapToJSON(argc > 0 ? &args[0] : &undefined);
    // json-c owns this text, so it has to be read before the put. A null tree comes out as the
    // word null.
    ValueSetString(result, json_object_to_json_string(json));
    json_object_put(json);
}

void JS_IsNaN(ScriptValue* result, CInstance*, CInstance*, int32_t argc, ScriptValue* args) {
    ResultBoolKind(result, std::isnan(NumberOfArgument(argc, args)));
}

void JS_IsFinite(ScriptValue* result, CInstance*, CInstance*, int32_t argc, ScriptValue* args) {
    ResultBoolKind(result, (JS_FloatClass(NumberOfArgument(argc, args)) & 1) == 0);
}
