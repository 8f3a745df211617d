#pragma once
// The one listing of an object's property names: for-in, Object.keys and its relatives, the JSON bridge
// and the debugger's object dump. Names come one at a time, filtered by an attribute mask, internal names
// (two opening square brackets) hidden unless asked for, optionally going on along the prototype chain.
// Named properties come in the order of the property map's table, then the elements of an Array or
// Arguments object by index.

#include <cstdint>

struct ScriptValue;
class CInstance;
class QQObjectBase;

struct JS_PropertyIterator {
    JS_PropertyIterator() = default;
    ~JS_PropertyIterator();
    JS_PropertyIterator(const JS_PropertyIterator&) = delete;
    JS_PropertyIterator& operator=(const JS_PropertyIterator&) = delete;

    QQObjectBase* object = nullptr;
    int32_t phase = 2;    // 0 named properties, 1 indexed elements, 2 finished
    int32_t position = 0; // the next map entry (phase 0) or element (phase 1)
    uint32_t mask = 0;    // 0 lists every property; 1 only enumerable ones
    bool walkPrototypes = false;
    bool showInternal = false;
    QQObjectBase* startingObject = nullptr;           // set on the iterators made for prototypes
    JS_PropertyIterator* prototypeIterator = nullptr; // over the next prototype, while one is active
};

void JS_PropertyIterator_Init(JS_PropertyIterator* iterator, QQObjectBase* object, uint32_t mask);
void JS_PropertyIterator_InitEnumerable(JS_PropertyIterator* iterator, QQObjectBase* object);
// name := the next listed name as a new string value; false at the end (the name then undefined). Once it
// has answered false, callers stop.
bool JS_PropertyIterator_Next(JS_PropertyIterator* iterator, ScriptValue* name);

// The for-in hooks of compiled code. "@@ForInIterator@@" starts a loop over a value (undefined for
// undefined and null: the body never runs); "@@ForInIteratorGetNext@@" gives the next name (undefined at
// the end); "@@ForInIteratorDelete@@" ends the loop.
void JS_ForInIterator(ScriptValue* result, CInstance* self, CInstance* other, int32_t argc,
                      ScriptValue* args);
void F_JS_ForInIteratorGetNext(ScriptValue* result, CInstance* self, CInstance* other, int32_t argc,
                               ScriptValue* args);
void F_JS_ForInIteratorDelete(ScriptValue* result, CInstance* self, CInstance* other, int32_t argc,
                              ScriptValue* args);
