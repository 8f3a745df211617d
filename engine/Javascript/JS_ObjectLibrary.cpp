/*
 * Implements the script-level Object functions, the methods of the root prototype, and property
 * assignment. Functions that go over a whole object first copy its names with OwnNames and work
 * from that copy, so redefining properties cannot disturb a running iterator. Descriptors travel
 * from script objects through JS_ToPropertyDescriptor into JS_DefineOwnProperty, and back out
 * through JS_FromPropertyDescriptor. Failures are raised with JS_ThrowTypeError and followed by a
 * return, and helpers hand back null or false so that their callers stop too. Object_Setup
 * attaches the routines to the prototype and the constructor.
 */
#include "Javascript/JS_ObjectLibrary.h"

#include <cstring>
#include <string>
#include <utility>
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
#include "Javascript/JS_PropertyIterator.h"
#include "Object/QQObjectBase.h"

namespace {

// Masks for JS_PropertyIterator: 0 switches its attribute test off, while 1 has the value of
// JS_PROPERTY_ENUMERABLE and lets through only cells with that bit.
constexpr uint32_t EVERY_PROPERTY = 0;
constexpr uint32_t ENUMERABLE_ONLY = 1;

using Held = JSHeldValue;

// The first argument as an object; anything else throws the TypeError the statics share.
QQObjectBase* ObjectArgument(int32_t argc, ScriptValue* args) {
    QQObjectBase* object = JS_ArgumentObject(argc, args, 0);
    // The null that follows the throw is the signal to stop; each caller tests it before using the
    // object.
    if (!object) JS_ThrowTypeError("NoMessage");
    return object;
}

// The argument converted to a property name; false (a TypeError thrown with the text, unless the
// conversion threw on its own) when it has none.
bool PropertyName(const ScriptValue* value, std::string* name, const char* refusal) {
    Held text;
    const int32_t status = JS_ToString(&text.value, value);
    // A conversion that threw has its own error under way, so no second one is raised over it.
    if (status == JS_CONVERT_THROWN) return false;
    if (status != JS_CONVERT_DONE || ValueKind(&text.value) != VALUE_STRING) {
        JS_ThrowTypeError(refusal);
        return false;
    }
    *name = text.value.str && text.value.str->text ? text.value.str->text : "";
    return true;
}

// The own property names, in listing order.
std::vector<std::string> OwnNames(QQObjectBase* object, uint32_t mask) {
    // The iterator set up below stays on the object itself and hides names that start with "[[",
    // so JS_PRIMITIVE_VALUE is left out even with EVERY_PROPERTY.
    std::vector<std::string> names;
    JS_PropertyIterator iterator;
    JS_PropertyIterator_Init(&iterator, object, mask);
    Held name;
    while (JS_PropertyIterator_Next(&iterator, &name.value)) {
        names.emplace_back(name.value.str && name.value.str->text ? name.value.str->text : "");
        // JS_PropertyIterator_Next overwrites its name without releasing it, so each string has to
        // be freed here, after the copy into the vector and before the next round.
        ValueFree(&name.value);
    }
    return names;
}

// Builds a script array in which element i is the i-th listed name. The names are collected first
// because the array is created with their count.
void NameList(ScriptValue* result, QQObjectBase* object, uint32_t mask) {
    const std::vector<std::string> names = OwnNames(object, mask);
    QQObjectBase* array = Array_New(result, uint32_t(names.size()));
    if (!array) return;
    QQObjectBase* store = Array_ElementStore(array);
    for (size_t i = 0; i < names.size(); ++i) {
        Held name;
        ValueMakeString(&name.value, names[i].c_str());
        Array_SetElement(store, uint32_t(i), &name.value);
        // Written straight into the slot, so this must come after Array_SetElement has put the
        // name there.
        ValueSetAttributes(&store->slots[i], JS_PROPERTY_ALL);
    }
}

// Defines every enumerable own property of the list object on the object as the descriptor it holds; false
// after the TypeError.
bool DefineFromList(QQObjectBase* object, const ScriptValue* list) {
    Held listObject;
    if (JS_ToObjectNoWrap(&listObject.value, list) != JS_CONVERT_DONE) {
        JS_ThrowTypeError("NoMessage");
        return false;
    }
    // Works in two passes: every descriptor is converted before the first one is applied. If the
    // second of two entries is malformed, the first is not defined either and the target stays
    // untouched.
    std::vector<std::pair<std::string, ScriptValue>> descriptors;
    auto discard = [&] {
        for (auto& entry : descriptors)
            ValueFree(&entry.second);
    };
    for (const std::string& name : OwnNames(listObject.value.obj, ENUMERABLE_ONLY)) {
        Held field;
        // Reads through accessors, so a getter on the list object is run and what it returns is
        // taken as the descriptor.
        JS_GetPropertyValue(listObject.value.obj, &field.value, name.c_str());
        if (!field.Present()) continue;
        ScriptValue descriptor;
        ValueSetUndefined(&descriptor);
        if (JS_ToPropertyDescriptor(&descriptor, &field.value) != 0) {
            discard();
            JS_ThrowTypeError("NoMessage");
            return false;
        }
        descriptors.emplace_back(name, descriptor);
    }
    // After the first refusal the loop only runs out without defining more. Properties defined
    // before it keep their new definition, and all collected descriptors are freed whatever the
    // outcome.
    bool refused = false;
    for (auto& [name, descriptor] : descriptors)
        if (!refused && JS_DefineOwnProperty(object, name.c_str(), &descriptor, true) == JS_DEFINE_THROW)
            refused = true;
    discard();
    if (refused) JS_ThrowTypeError("NoMessage");
    return !refused;
}

// Seal and freeze: every own property defined again without the attribute bits, then no extensions.
void Restrict(ScriptValue* result, int32_t argc, ScriptValue* args, uint32_t clearedBits) {
    QQObjectBase* object = ObjectArgument(argc, args);
    if (!object) return;
    for (const std::string& name : OwnNames(object, EVERY_PROPERTY)) {
        Held own;
        JS_GetOwnProperty(object, &own.value, name.c_str());
        if (!own.Present()) continue;
        // The property's current value and flags serve as its new descriptor, with only the chosen
        // bits taken away. From flags 7, sealing clears 2 and leaves 5 (enumerable and writable);
        // freezing clears 6 and leaves 1 (enumerable).
        own.value.flags &= ~clearedBits;
        if (JS_OrdinaryDefineOwnProperty(object, name.c_str(), &own.value, true) == JS_DEFINE_THROW)
            return JS_ThrowTypeError("NoMessage");
    }
    // Reached only when no redefinition was refused; an earlier return leaves this flag as it was,
    // while the properties already handled keep their reduced flags.
    object->flags &= ~OBJECT_FLAG_EXTENSIBLE;
    JS_ResultObject(result, object);
}

// Whether any enumerable own property passes the test.
template <typename Test> bool AnyEnumerable(QQObjectBase* object, Test test) {
    for (const std::string& name : OwnNames(object, ENUMERABLE_ONLY)) {
        Held own;
        JS_GetOwnProperty(object, &own.value, name.c_str());
        if (own.Present() && test(own.value)) return true;
    }
    return false;
}

// Object(value) called as a function: undefined, null and unset give a new empty object, anything
// else is converted. Reading args[0] further down relies on a missing argument having been caught
// by the kind test.
VEL_BUILTIN(Object_Call) {
    const uint32_t kind = ValueKind(JS_Argument(argc, args, 0));
    if (kind == VALUE_UNDEFINED || kind == VALUE_NULL || kind == VALUE_UNSET) {
        JS_NewObject(result);
        return;
    }
    if (JS_ToObjectForConstructor(result, &args[0]) != JS_CONVERT_DONE) JS_ThrowTypeError("NoMessage");
}

void Object_Construct(ScriptValue* result, CScriptRef*, CInstance*, int32_t argc, ScriptValue* args) {
    const ScriptValue* value = JS_Argument(argc, args, 0);
    // Primitives are wrapped, and an existing object is handed back itself, not copied. Everything
    // else, including undefined, null and an object value with a null pointer, ends in the default
    // case with a fresh object.
    switch (ValueKind(value)) {
    case VALUE_REAL:
    case VALUE_STRING:
    case VALUE_INT32:
    case VALUE_INT64:
    case VALUE_BOOL:
        if (F_JS_ToObject(result, value) != JS_CONVERT_DONE)
            JS_ThrowTypeError("Could not convert argument to new Object");
        return;
    case VALUE_OBJECT:
        if (value->obj) {
            JS_ResultObject(result, value->obj);
            return;
        }
        [[fallthrough]];
    default:
        JS_NewObject(result);
    }
}

VEL_BUILTIN(Object_GetPrototypeOf) {
    if (QQObjectBase* object = ObjectArgument(argc, args)) JS_ResultObject(result, object->prototype);
}

VEL_BUILTIN(Object_GetOwnPropertyDescriptor) {
    QQObjectBase* object = ObjectArgument(argc, args);
    std::string name;
    if (!object ||
        !PropertyName(JS_Argument(argc, args, 1), &name, "Could not convert property name to a string"))
        return;
    // The counted copy carries the attribute bits in its flags, which is where
    // JS_FromPropertyDescriptor gets them from.
    Held own;
    JS_GetOwnProperty(object, &own.value, name.c_str());
    JS_FromPropertyDescriptor(result, &own.value);
}

VEL_BUILTIN(Object_GetOwnPropertyNames) {
    if (QQObjectBase* object = ObjectArgument(argc, args)) NameList(result, object, EVERY_PROPERTY);
}

// Differs from Object_GetOwnPropertyNames only in the mask, which drops properties without the
// enumerable bit.
VEL_BUILTIN(Object_Keys) {
    if (QQObjectBase* object = ObjectArgument(argc, args)) NameList(result, object, ENUMERABLE_ONLY);
}

VEL_BUILTIN(Object_Create) {
    const ScriptValue* prototype = JS_Argument(argc, args, 0);
    // Null is a permitted prototype and gives an object without a chain; any other value that is
    // not an object, undefined included, is refused.
    const bool isNull = ValueKind(prototype) == VALUE_NULL;
    if (!isNull && !JS_ArgumentObject(argc, args, 0)) return JS_ThrowTypeError("NoMessage");
    ScriptValue made;
    QQObjectBase* object = JS_NewObject(&made);
    // Replaces the Object prototype that JS_NewObject put there.
    object->prototype = isNull ? nullptr : prototype->obj;
    const ScriptValue* properties = JS_Argument(argc, args, 1);
    // The result is written only after the optional property list has been applied in full; when
    // the list fails, the TypeError is already raised and the result is left alone.
    if (ValueKind(properties) == VALUE_UNDEFINED || DefineFromList(object, properties)) *result = made;
}

VEL_BUILTIN(Object_DefineProperty) {
    QQObjectBase* object = ObjectArgument(argc, args);
    std::string name;
    if (!object || !PropertyName(JS_Argument(argc, args, 1), &name, "NoMessage")) return;
    ScriptValue descriptor;
    // Gives the descriptor a definite state, because it is freed even when the conversion fails.
    ValueSetUndefined(&descriptor);
    if (JS_ToPropertyDescriptor(&descriptor, JS_Argument(argc, args, 2)) != 0) {
        ValueFree(&descriptor);
        return JS_ThrowTypeError("NoMessage");
    }
    const int32_t defined = JS_DefineOwnProperty(object, name.c_str(), &descriptor, true);
    // Freed before the outcome is examined, so the throwing and the normal return both leave
    // nothing held.
    ValueFree(&descriptor);
    if (defined == JS_DEFINE_THROW) return JS_ThrowTypeError("NoMessage");
    JS_ResultObject(result, object);
}

VEL_BUILTIN(Object_DefineProperties) {
    QQObjectBase* object = ObjectArgument(argc, args);
    if (!object) return;
    if (DefineFromList(object, JS_Argument(argc, args, 1))) JS_ResultObject(result, object);
}

// Clears only the configurable bit, so writable properties can still be assigned to.
VEL_BUILTIN(Object_Seal) {
    Restrict(result, argc, args, JS_PROPERTY_CONFIGURABLE);
}

VEL_BUILTIN(Object_Freeze) {
    Restrict(result, argc, args, JS_PROPERTY_CONFIGURABLE | JS_PROPERTY_WRITABLE);
}

// Touches nothing but the object's flag: existing properties keep their attributes, unlike in
// Restrict.
VEL_BUILTIN(Object_PreventExtensions) {
    QQObjectBase* object = ObjectArgument(argc, args);
    if (!object) return;
    object->flags &= ~OBJECT_FLAG_EXTENSIBLE;
    JS_ResultObject(result, object);
}

VEL_BUILTIN(Object_IsSealed) {
    QQObjectBase* object = ObjectArgument(argc, args);
    if (!object) return;
    const bool configurable = AnyEnumerable(
        object, [](const ScriptValue& own) { return (own.flags & JS_PROPERTY_CONFIGURABLE) != 0; });
    JS_ResultBool(result, !configurable && !object->IsExtensible());
}

VEL_BUILTIN(Object_IsFrozen) {
    QQObjectBase* object = ObjectArgument(argc, args);
    if (!object) return;
    // The writable bit counts only for data descriptors; an accessor property is judged by its
    // configurable bit alone.
    const bool changeable = AnyEnumerable(object, [](const ScriptValue& own) {
        return (own.flags & JS_PROPERTY_CONFIGURABLE) ||
               (JS_IsDataDescriptor(&own) && (own.flags & JS_PROPERTY_WRITABLE));
    });
    JS_ResultBool(result, !changeable && !object->IsExtensible());
}

VEL_BUILTIN(Object_IsExtensible) {
    if (QQObjectBase* object = ObjectArgument(argc, args)) JS_ResultBool(result, object->IsExtensible());
}

VEL_BUILTIN(ObjectProto_ToString) {
    QQObjectBase* object = JS_ThisObject(self);
    // An object of class "Array" gives "[object Array]"; a missing object or a null class name
    // falls back to "[object Object]".
    const std::string text =
        std::string("[object ") + (object && object->className ? object->className : "Object") + "]";
    JS_ResultText(result, text.c_str());
}

VEL_BUILTIN(ObjectProto_ToLocaleString) {
    QQObjectBase* object = JS_ThisObject(self);
    Held method;
    // Looked up through the prototype chain, so an object's own toString or an inherited override
    // decides the text.
    if (object) JS_GetPropertyValue(object, &method.value, "toString");
    if (!object || !JS_IsCallable(&method.value)) return JS_ThrowTypeError("NoMessage");
    JS_Call(object, result, &method.value, 0, nullptr);
}

VEL_BUILTIN(ObjectProto_ValueOf) {
    JS_ResultObject(result, JS_ThisObject(self));
}

VEL_BUILTIN(ObjectProto_HasOwnProperty) {
    QQObjectBase* object = JS_ThisObject(self);
    std::string name;
    if (!PropertyName(JS_Argument(argc, args, 0), &name, "NoMessage")) return;
    Held own;
    // Without an object there is nothing to look up and the answer is false, yet the name has been
    // converted by then, so a failing conversion still throws.
    if (object) JS_GetOwnProperty(object, &own.value, name.c_str());
    JS_ResultBool(result, object && own.Present());
}

VEL_BUILTIN(ObjectProto_IsPrototypeOf) {
    QQObjectBase* object = JS_ThisObject(self);
    if (ValueKind(JS_Argument(argc, args, 0)) != VALUE_OBJECT) {
        ValueSetReal(result, 0);
        return;
    }
    bool found = false;
    // The walk starts at the argument's prototype, so an object does not count as its own
    // prototype. When "this" is no object the pointer is null and matches nothing, since link is
    // non-null inside the loop.
    for (QQObjectBase* link = args[0].obj ? args[0].obj->prototype : nullptr; link && !found;
         link = link->prototype)
        found = link == object;
    JS_ResultBool(result, found);
}

VEL_BUILTIN(ObjectProto_PropertyIsEnumerable) {
    QQObjectBase* object = JS_ThisObject(self);
    std::string name;
    if (!PropertyName(JS_Argument(argc, args, 0), &name, "NoMessage")) return;
    Held own;
    if (object) JS_GetOwnProperty(object, &own.value, name.c_str());
    const bool enumerable = own.Present() && ValueKind(&own.value) != VALUE_UNDEFINED &&
                            (own.value.flags & JS_PROPERTY_ENUMERABLE) != 0;
    ValueSetReal(result, enumerable ? 1 : 0);
}

} // namespace

// Settles a refusal first, then takes one of three routes: an own or inherited setter is called, a
// missing property is created, or an existing data property is redefined with its present
// attributes.
void JS_Put(QQObjectBase* object, const ScriptValue* value, const char* name, bool throwOnRefusal) {
    if (!JS_CanPut(object, name)) {
        if (throwOnRefusal) JS_ThrowTypeError("NoMessage");
        return;
    }
    Held own;
    JS_GetOwnProperty(object, &own.value, name);
    if (!own.Present() || JS_IsAccessorPair(&own.value)) {
        // An own accessor pair lands here as well; JS_GetProperty searches the object and its
        // chain, so one lookup serves both own and inherited setters.
        Held found;
        JS_GetProperty(object, &found.value, name);
        if (JS_IsAccessorPair(&found.value)) {
            ScriptValue argument = *value;
            // The call gets the object being assigned to, even when the pair was found on a
            // prototype.
            JS_CallSetter(object, &argument, &found.value);
            return;
        }
        ScriptValue descriptor = *value;
        // A property created by assignment starts with all three attributes (flags 7). An
        // inherited data property is not changed, only shadowed by the new own one.
        descriptor.flags = JS_PROPERTY_ALL;
        JS_DefineOwnProperty(object, name, &descriptor, throwOnRefusal);
        return;
    }
    ScriptValue descriptor = *value;
    // Assignment changes the value and not the attributes: a built-in method with flags 6 stays
    // hidden from enumeration after it is overwritten.
    descriptor.flags = own.value.flags & JS_PROPERTY_ALL;
    // strcmp needs a real string, so a null class name becomes an empty one and takes the general
    // route.
    const char* className = object->className ? object->className : "";
    if (strcmp(className, "Array") == 0)
        Array_DefineOwnProperty(object, name, &descriptor, throwOnRefusal);
    else if (strcmp(className, "Arguments") == 0)
        JS_Arguments_DefineElement(object, &descriptor, name);
    else
        JS_DefineOwnProperty(object, name, &descriptor, throwOnRefusal);
}

void Object_Setup() {
    ScriptValue prototypeValue;
    QQObjectBase* prototype = JS_NewObject(&prototypeValue);
    // The root must end the chain: loops such as the one in ObjectProto_IsPrototypeOf stop at a
    // null prototype.
    prototype->prototype = nullptr;
    prototype->className = "[[Object]]";
    // Published before the constructor is made, because new objects take their prototype from this
    // variable.
    JS_ObjectPrototype = prototype;
    // What the set-up made before the root existed hangs from it now.
    for (QQObjectBase* early : {JS_FunctionPrototype, GlobalObject, JS_BuiltinsObject})
        if (early && early != prototype && !early->prototype) early->prototype = prototype;
    CScriptRef* constructor = JS_NewConstructor(Object_Call, Object_Construct, 1);
    const struct {
        const char* name;
        BuiltinFunctionCode routine;
    } methods[] = {
        {"toString", ObjectProto_ToString},
        {"toLocaleString", ObjectProto_ToLocaleString},
        {"valueOf", ObjectProto_ValueOf},
        {"hasOwnProperty", ObjectProto_HasOwnProperty},
        {"isPrototypeOf", ObjectProto_IsPrototypeOf},
        {"propertyIsEnumerable", ObjectProto_PropertyIsEnumerable},
    };
    // Flags 6 leave out the enumerable bit, so these methods do not turn up in for-in loops over
    // ordinary objects.
    for (const auto& method : methods)
        JS_AddMethod(prototype, method.name, method.routine, 0, JS_PROPERTY_HIDDEN_WRITABLE);
    // The prototype methods are all added with length 0, whereas each static brings its own, such
    // as 3 for defineProperty.
    const struct {
        const char* name;
        BuiltinFunctionCode routine;
        int32_t length;
    } statics[] = {
        {"getPrototypeOf", Object_GetPrototypeOf, 1},
        {"getOwnPropertyDescriptor", Object_GetOwnPropertyDescriptor, 2},
        {"getOwnPropertyNames", Object_GetOwnPropertyNames, 1},
        {"create", Object_Create, 2},
        {"defineProperty", Object_DefineProperty, 3},
        {"defineProperties", Object_DefineProperties, 2},
        {"seal", Object_Seal, 1},
        {"freeze", Object_Freeze, 1},
        {"preventExtensions", Object_PreventExtensions, 1},
        {"isSealed", Object_IsSealed, 1},
        {"isFrozen", Object_IsFrozen, 1},
        {"isExtensible", Object_IsExtensible, 1},
        {"keys", Object_Keys, 1},
    };
    for (const auto& entry : statics)
        JS_AddMethod(constructor, entry.name, entry.routine, entry.length, JS_PROPERTY_HIDDEN_WRITABLE);
    // Joins the two halves under the name "Object"; the flags passed keep the links writable and
    // configurable but out of enumeration.
    JS_LinkConstructor(constructor, prototype, "Object", JS_PROPERTY_HIDDEN_WRITABLE,
                       JS_PROPERTY_HIDDEN_WRITABLE);
}
