/*
 * Builds the global object's contents for script-object code and the scope chain that names are
 * looked up through. JS_Library_Setup runs the steps in a fixed order; its JS_GlobalObject_Setup
 * step fills the global object, gathers the engine's function, constant and variable tables into
 * the built-ins object and links that object behind the global scope. JS_CreateResourceObject is
 * called separately, because it reads the asset tables of a loaded package. JS_Library_Reset drops
 * the shared pointers so that another set-up can start afresh.
 */
#include "Javascript/JS_Global.h"

#include <cstring>
#include "Background/Background_Main.h"
#include "Code/Code_Constant.h"
#include "Font/Font_Main.h"
#include "Graphics_API/Shader_Main.h"
#include "Object/Object_Main.h"
#include "Path/Path_Main.h"
#include "Room/Room_Main.h"
#include "Script/Script_Main.h"
#include "Sound/Audio_Main.h"
#include "Sound/Sound_Main.h"
#include "Sprite/Sprite_Main.h"
#include "Timeline/Timeline_Main.h"
#include "Code/Code_Function.h"
#include "Value/ScriptValue.h"
#include "Javascript/JS_Array.h"
#include "Javascript/JS_Boolean.h"
#include "Javascript/JS_Conversion.h"
#include "Javascript/JS_Date.h"
#include "Javascript/JS_Error.h"
#include "Javascript/JS_Exception.h"
#include "Javascript/JS_Function.h"
#include "Javascript/JS_FunctionLibrary.h"
#include "Javascript/JS_Json.h"
#include "Javascript/JS_JsonParse.h"
#include "Javascript/JS_Math.h"
#include "Javascript/JS_Number.h"
#include "Javascript/JS_Object.h"
#include "Javascript/JS_ObjectLibrary.h"
#include "Javascript/JS_RegExp.h"
#include "Javascript/JS_String.h"
#include "Object/QQObjectBase.h"
#include "Variable/Variable_BuiltIn.h"

QQObjectBase* JS_GlobalScope = nullptr;
QQObjectBase* JS_BuiltinsObject = nullptr;

namespace {

// Takes raw bits so that the stored NaN or infinity has exactly the wanted pattern. ValueSetReal
// first makes the cell a number; memcpy then replaces only its payload.
void SetRealBits(QQObjectBase* object, const char* name, uint64_t bits) {
    ScriptValue value;
    ValueSetReal(&value, 0);
    memcpy(&value.real, &bits, sizeof bits);
    object->SetOwnedValue(name, &value, 0);
}

void SetObject(QQObjectBase* holder, const char* name, QQObjectBase* object, uint32_t attributes) {
    ScriptValue value;
    value.obj = object;
    value.flags = 0;
    value.kind = VALUE_OBJECT;
    holder->SetOwnedValue(name, &value, attributes);
}

void AddGlobalFunctions(QQObjectBase* global) {
    static const struct {
        const char* name;
        BuiltinFunctionCode routine;
    } functions[] = {
        {"isNaN", JS_IsNaN},
        {"isFinite", JS_IsFinite},
        {"parseInt", JS_ParseInt},
        {"parseFloat", JS_ParseFloat},
        {"decodeURI", JS_Unimplemented},
        {"decodeURIComponent", JS_Unimplemented},
        {"encodeURI", JS_Unimplemented},
        {"encodeURIComponent", JS_Unimplemented},
    };
    for (const auto& function : functions) {
        ScriptValue value;
        JS_NewBuiltinFunction(&value, function.routine, 0, false);
        global->SetOwnedValue(function.name, &value, JS_PROPERTY_HIDDEN_WRITABLE);
    }
}

void AddBuiltinFunctions(QQObjectBase* builtins) {
    for (int32_t index = 0; index < BuiltinFunctionCount; ++index) {
        const BuiltinFunctionEntry& entry = BuiltinFunctions[index];
        ScriptValue value;
        JS_NewBuiltinFunction(&value, entry.code, entry.argumentCount, false);
        builtins->SetOwnedValue(entry.name, &value, JS_PROPERTY_ENUMERABLE);
    }
}

void AddConstants(QQObjectBase* builtins) {
    for (int32_t index = 0; index < Constant_Count(); ++index) {
        const char* name = Constant_NameAt(index);
        // "global" always names the global object.
        if (!name || strcmp(name, "global") == 0) continue;
        builtins->SetOwnedValue(name, Constant_ValueAt(index), JS_PROPERTY_ENUMERABLE);
    }
}

// Stores an accessor pair instead of a value, so a read goes through the entry's getter and a
// write through its setter. Entries that JS_IsBuiltinVariableName turns down get no property.
void AddBuiltinVariables(QQObjectBase* builtins) {
    for (int32_t index = 0; index < BuiltinVariableCount; ++index) {
        const BuiltinVariableEntry& entry = BuiltinVariables[index];
        if (!JS_IsBuiltinVariableName(entry.name)) continue;
        ScriptValue pair;
        JS_MakeAccessorPair(&pair, entry.getter, entry.setter);
        builtins->SetOwnedValue(entry.name, &pair, JS_PROPERTY_ENUMERABLE);
    }
}

// One asset kind as the resource object lists it.
struct AssetKind {
    // The upper bound of the indices to try, not a tally of live assets: a slot below it may still
    // fail exists.
    int32_t (*count)();
    bool (*exists)(int32_t index);
    const char* (*name)(int32_t index);
};

const AssetKind ResourceKinds[] = {
    {Object_Number, Object_Exists, Object_Name},
    {Sprite_Number, Sprite_Exists, Sprite_Name},
    {Sound_Number, Sound_Exists, Sound_GetName},
    {Audio_SoundCount, [](int32_t index) { return Audio_GetSound(index) != nullptr; }, Audio_GetName},
    {Background_Number, Background_Exists, Background_Name},
    {Path_Number, Path_Exists, Path_Name},
    {Font_Number, Font_Exists, Font_Name},
    {TimeLine_Number, TimeLine_Exists, TimeLine_Name},
    {Script_Number, Script_Exists, Script_Name},
    {Room_Number, Room_Exists, Room_Name},
    {Shader_Number, Shader_Exists,
     [](int32_t index) -> const char* {
         // The pointer handed back is borrowed from the shader's own string, so it must be used
         // before the shader changes or goes.
         const CShader* shader = Shader_Get(index);
         return shader ? shader->name.c_str() : nullptr;
     }},
};

} // namespace

void JS_CreateResourceObject() {
    if (!GlobalObject) return;
    ScriptValue resources;
    QQObjectBase* object = JS_NewObject(&resources);
    for (const AssetKind& kind : ResourceKinds)
        for (int32_t index = 0; index < kind.count(); ++index) {
            // exists is asked first so that name is not called for an empty slot. With slots 0 and
            // 2 in use and 1 empty, the two names get the numbers 0 and 2: gaps are not closed up.
            const char* name = kind.exists(index) ? kind.name(index) : nullptr;
            if (!name || !*name) continue;
            ScriptValue value;
            ValueSetReal(&value, index);
            object->SetOwnedValue(name, &value, JS_PROPERTY_ENUMERABLE);
        }
    GlobalObject->SetOwnedValue("resource", &resources, JS_PROPERTY_ENUMERABLE);
}

void JS_Library_Setup() {
    JS_ReserveInternalSlotNames();
    // Must come before JS_GlobalObject_Setup, which already makes function objects for the global
    // and built-in routines.
    Function_Setup();
    JS_GlobalObject_Setup();
    Object_Setup();
    Array_Setup();
    String_Setup();
    Math_Setup();
    Boolean_Setup();
    Error_Setup();
    Number_Setup();
    Date_Setup();
    RegExp_Setup();
    JSON_Setup();
}

void JS_GlobalObject_Setup() {
    QQObjectBase* global = GlobalObject;
    if (!global) return;
    // A scope head that is already set stays, and the built-ins object is then linked behind that
    // head, whether or not it is GlobalObject.
    if (!JS_GlobalScope) JS_GlobalScope = global;
    ScriptValue undefined;
    ValueSetUndefined(&undefined);
    global->SetOwnedValue("undefined", &undefined, 0);
    SetRealBits(global, "NaN", 0x7FFFFFFFFFFFFFFFull);
    SetRealBits(global, "Infinity", 0x7FF0000000000000ull);
    AddGlobalFunctions(global);
    JS_StandardBuiltInObjectInit(global);
    ScriptValue builtinsValue;
    QQObjectBase* builtins = JS_NewObject(&builtinsValue);
    JS_BuiltinsObject = builtins;
    AddBuiltinFunctions(builtins);
    AddConstants(builtins);
    AddBuiltinVariables(builtins);
    SetObject(global, "kj", builtins, JS_PROPERTY_ENUMERABLE);
    // The global object holds itself here, so a walk down its enumerable properties comes back to
    // the start. JS_ObjectToJson copes by giving null for an object met again inside itself.
    SetObject(global, "global", global, JS_PROPERTY_ENUMERABLE);
    // A name missing from the global scope is next sought among the built-ins, where the chain
    // ends. A global of the same name therefore hides a built-in.
    JS_GlobalScope->outerScope = builtins;
    builtins->outerScope = nullptr;
}

// Only forgets pointers; nothing is released here. Without a global object JS_GlobalScope becomes
// null, and a later JS_GlobalObject_Setup fills it in.
void JS_Library_Reset() {
    JS_GlobalScope = GlobalObject;
    JS_BuiltinsObject = nullptr;
    JS_FunctionPrototype = nullptr;
    JS_ObjectPrototype = nullptr;
    JS_ArrayPrototype = nullptr;
    for (QQObjectBase*& prototype : JS_ErrorPrototypes)
        prototype = nullptr;
    JS_Wrappers = {};
}
