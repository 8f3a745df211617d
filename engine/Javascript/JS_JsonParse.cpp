/*
 * Parses JSON text into script values and installs the JSON object. JSON_Parse converts its
 * argument to text, lets json-c build a tree and hands that to JSON_ValueFromTree, which sends
 * objects and arrays to their own builders; both builders come back to it for each nested node.
 * Once parsing is done, the tree is put on every way out.
 */
#include "Javascript/JS_JsonParse.h"

#include <json-c/json.h>
#include <cstdio>
#include "Value/ScriptValue.h"
#include "Function/Function_File_Json.h"
#include "Javascript/JS_Array.h"
#include "Javascript/JS_Conversion.h"
#include "Javascript/JS_Exception.h"
#include "Javascript/JS_Installer.h"
#include "Javascript/JS_Json.h"
#include "Javascript/JS_Natives.h"
#include "Javascript/JS_Object.h"
#include "Object/QQObjectBase.h"

void JSON_Parse(ScriptValue* result, CInstance*, CInstance*, int32_t argc, ScriptValue* args) {
    JSText text;
    const int32_t status = JS_ToString(&text.value, JS_Argument(argc, args, 0));
    if (status != JS_CONVERT_DONE) {
        if (status == JS_CONVERT_REFUSED)
            JS_ThrowTypeError("Could not convert JSON.parse argument to string before parsing");
        return;
    }
    json_tokener* tokener = json_tokener_new();
    // With the terminating zero the tokener knows the text has ended, so a number or word at the end is
    // complete rather than waiting for more digits.
    json_object* tree = json_tokener_parse_ex(tokener, text.Text(), text.Length() + 1);
    // Position and error are both read before the tokener is freed, because they are part of it.
    const int32_t stop = int32_t(json_tokener_get_parse_end(tokener));
    // The error code decides, not the tree: the text null parses well and still gives a null tree.
    const bool failed = json_tokener_get_error(tokener) != json_tokener_success;
    json_tokener_free(tokener);
    // Tested before the error code, so a fault in mid-text is reported with its position. For 12x
    // the tokener stops at 2, below the length 3; empty text stops at 0, which is not below 0, and
    // falls to the general error.
    if (stop < text.Length()) {
        json_object_put(tree);
        char message[128];
        snprintf(message, sizeof message,
                 "JSON.parse - unexpected non-whitespace character at pos %d of input", stop);
        JS_ThrowSyntaxError(message);
        return;
    }
    if (failed) {
        json_object_put(tree);
        JS_ThrowSyntaxError("JSON.parse - error parsing input data");
        return;
    }
    JSON_ValueFromTree(tree, result);
    json_object_put(tree);
}

void JSON_ValueFromTree(json_object* node, ScriptValue* result) {
    switch (json_object_get_type(node)) {
    case json_type_object:
        JS_ObjectFromJson(node, result, JSON_ValueFromTree);
        break;
    case json_type_array:
        JSON_ArrayFromTree(node, result);
        break;
    default:
        JSON_ToValue(node, result);
        break;
    }
}

void JSON_ArrayFromTree(json_object* node, ScriptValue* result) {
    const size_t count = json_object_array_length(node);
    QQObjectBase* array = Array_New(result, uint32_t(count));
    if (!array) return;
    for (size_t i = 0; i < count; ++i) {
        ScriptValue element;
        ValueSetUndefined(&element);
        JSON_ValueFromTree(json_object_array_get_idx(node, i), &element);
        Array_SetIndex(array, uint32_t(i), &element);
        ValueFree(&element);
    }
}

void JSON_Setup() {
    QQObjectBase* json = JS_NewKindPrototype("JSON");
    // JS_PROPERTY_ENUMERABLE is left out, so the methods stay out of listings of enumerable
    // properties.
    constexpr uint32_t METHOD_ATTRIBUTES = JS_PROPERTY_CONFIGURABLE | JS_PROPERTY_WRITABLE;
    JS_AddMethod(json, "parse", JSON_Parse, 0, METHOD_ATTRIBUTES);
    JS_AddMethod(json, "stringify", JSON_Stringify, 0, METHOD_ATTRIBUTES);
    if (GlobalObject) JS_SetObjectProperty(GlobalObject, "JSON", json, 0);
}
