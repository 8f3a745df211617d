#pragma once
// The script-object model: ordinary objects with a prototype chain and attributed properties kept in the
// property map of the object base, accessor pairs, and the descriptor operations over them.
//
// Results: every "result" is a caller's value that the operation overwrites without releasing; a value it
// receives from a property is a counted copy that the caller releases (ValueFree) when done.

#include <cstdint>

struct ScriptValue;
class QQObjectBase;

// Attribute bits of a property cell's flags word.
constexpr uint32_t JS_PROPERTY_ENUMERABLE = 1;
constexpr uint32_t JS_PROPERTY_CONFIGURABLE = 2;
constexpr uint32_t JS_PROPERTY_WRITABLE = 4;
constexpr uint32_t JS_PROPERTY_ALL = JS_PROPERTY_ENUMERABLE | JS_PROPERTY_CONFIGURABLE | JS_PROPERTY_WRITABLE;
// What built-in methods are: writable and configurable, left out of enumeration.
constexpr uint32_t JS_PROPERTY_HIDDEN_WRITABLE = JS_PROPERTY_CONFIGURABLE | JS_PROPERTY_WRITABLE;

// Results of a definition.
constexpr int32_t JS_DEFINE_REFUSED = 0;
constexpr int32_t JS_DEFINE_DONE = 1;
constexpr int32_t JS_DEFINE_THROW = 2;

// Internal slots kept in the property map under ids no property name ever gets.
constexpr int32_t JS_SLOT_PROTOTYPE = 0; // a function's prototype object; an accessor pair's getter
constexpr int32_t JS_SLOT_GETTER = 0;
constexpr int32_t JS_SLOT_SETTER = 1;
constexpr int32_t JS_SLOT_ELEMENTS = 1; // the element store of Array and Arguments objects
// The property a Boolean, Number, String or Date object keeps its primitive value in.
inline constexpr const char* JS_PRIMITIVE_VALUE = "[[PrimitiveValue]]";

// The Object prototype every new object inherits from (null until the global set-up makes it).
extern QQObjectBase* JS_ObjectPrototype;

// The id of a property name in the variable-name table, or -1 (internal slot ids are never given out).
int32_t JS_PropertyId(QQObjectBase* object, const char* name, bool addWhenUnknown);
// Gives the names that would take ids 0 and 1 to the internal slots, so no property name can reach them.
void JS_ReserveInternalSlotNames();

// Sets up an object as every object of the runtime starts: Object prototype, extensible, class "Object",
// the ordinary handlers.
void JS_StandardBuiltInObjectInit(QQObjectBase* object);
// value := a new ordinary object.
QQObjectBase* JS_NewObject(ScriptValue* value);
// value := a new accessor pair (no prototype, getter and setter undefined).
QQObjectBase* JS_NewAccessorPair(ScriptValue* value);
bool JS_IsAccessorPair(const ScriptValue* value);
// The internal slot's cell (made when missing).
ScriptValue* JS_InternalSlot(QQObjectBase* object, int32_t slot);
// Slot 0 of an object a constructor made: a new plain object whose "constructor" (flags 6) is the object
// itself, held with the attributes.
void JS_SetConstructorHolder(QQObjectBase* object, const ScriptValue* objectValue, uint32_t attributes);

// The index a name of decimal digits denotes ("00" is 0), or -1 for any other name and beyond int32.
int64_t JS_DecimalIndex(const char* name);

void JS_GetOwnProperty(QQObjectBase* object, ScriptValue* result, const char* name);
void JS_GetProperty(QQObjectBase* object, ScriptValue* result, const char* name);
// As JS_GetProperty, but an accessor property gives what its getter returns (undefined without a getter).
void JS_GetPropertyValue(QQObjectBase* object, ScriptValue* result, const char* name);
bool JS_CanPut(QQObjectBase* object, const char* name);
int32_t JS_DefineOwnProperty(QQObjectBase* object, const char* name, ScriptValue* descriptor,
                             bool throwOnRefusal);
void JS_DeleteProperty(QQObjectBase* object, ScriptValue* result, const char* name, bool strict);

void JS_OrdinaryGetOwnProperty(QQObjectBase* object, ScriptValue* result, const char* name);
int32_t JS_OrdinaryDefineOwnProperty(QQObjectBase* object, const char* name, ScriptValue* descriptor,
                                     bool throwOnRefusal);
void JS_OrdinaryDelete(QQObjectBase* object, ScriptValue* result, const char* name, bool strict);

// Defines a data property with the attributes given (a convenience over JS_DefineOwnProperty).
int32_t JS_DefineValue(QQObjectBase* object, const char* name, const ScriptValue* value, uint32_t attributes);

// 0 done, 1 the value is no valid descriptor object (the caller throws a TypeError).
int32_t JS_ToPropertyDescriptor(ScriptValue* descriptor, const ScriptValue* value);
void JS_FromPropertyDescriptor(ScriptValue* result, const ScriptValue* descriptor);
bool JS_IsDataDescriptor(const ScriptValue* descriptor);
bool JS_SameValue(const ScriptValue* a, const ScriptValue* b);
