#pragma once
// Array objects of the script-object runtime. An Array keeps its elements in an element store: a pooled
// object (internal slot 1) whose slot array holds the cells, whose slot count is the element count that
// "length" reports and whose slot capacity is the cells allocated. An unset cell is a hole. "length" is an
// accessor; index names (digits only, the empty name meaning 0) read and write the cells.

#include <cstdint>

struct ScriptValue;
class CInstance;
class QQObjectBase;

// The prototype of every Array (null until the library set-up makes it).
extern QQObjectBase* JS_ArrayPrototype;

// The most cells an element store may hold: a capacity, length or index beyond it raises RangeError.
constexpr uint32_t ARRAY_MAX_CAPACITY = 1u << 26;

// result := a new Array with room for `capacity` elements and none yet. Null, with a RangeError thrown, when
// the capacity is beyond what an element store may hold.
QQObjectBase* Array_New(ScriptValue* result, uint32_t capacity);
// Whether the object is an Array with an element store.
bool Array_IsArrayObject(const QQObjectBase* object);
// The element store of an Array or Arguments object, or null.
QQObjectBase* Array_ElementStore(const QQObjectBase* object);
// The element store of the Array a method is called on; throws a TypeError for anything else.
QQObjectBase* Array_ThisElementStore(CInstance* self);
// The index an index name denotes (the empty name is 0), or -1 for any other name.
int64_t Array_IndexOfName(const char* name);

// Stores a copy of the value as element `index` of the store (attributes 6), growing the cells and filling
// a gap before it with undefined. False, with a RangeError thrown, when the index is beyond what an element
// store may hold.
bool Array_SetElement(QQObjectBase* store, uint32_t index, const ScriptValue* value);
// Array_SetElement on an Array's own store.
bool Array_SetIndex(QQObjectBase* array, uint32_t index, const ScriptValue* value);
// result := element `key` of the Array: a copy of the cell, unset for a hole (absent), undefined at or
// beyond the element count (present). False for an object that is no Array.
bool Array_GetIndex(QQObjectBase* array, const ScriptValue* key, ScriptValue* result);

// The handlers that index names reach the element store through.
void Array_GetOwnProperty(QQObjectBase* object, ScriptValue* result, const char* name);
int32_t Array_DefineOwnProperty(QQObjectBase* object, const char* name, ScriptValue* descriptor,
                                bool throwOnRefusal);
// Writes an own property of an Array: an index name to its element, any other name as a definition.
void Array_PutOwn(QQObjectBase* object, const ScriptValue* value, const char* name);

// The constructor (plain call and `new` alike), the array-literal hook "@@NewArray@@", isArray and the
// "length" accessor's halves.
void Array_Construct(ScriptValue* result, CInstance* self, CInstance* other, int32_t argc, ScriptValue* args);
void F_JS_NewArray(ScriptValue* result, CInstance* self, CInstance* other, int32_t argc, ScriptValue* args);
void Array_IsArray(ScriptValue* result, CInstance* self, CInstance* other, int32_t argc, ScriptValue* args);
void Array_GetLength(ScriptValue* result, CInstance* self, CInstance* other, int32_t argc, ScriptValue* args);
void Array_SetLength(ScriptValue* result, CInstance* self, CInstance* other, int32_t argc, ScriptValue* args);

// Installs the Array prototype with its methods and the constructor, and puts the array-literal hook in
// place; after the Object prototype exists.
void Array_Setup();
