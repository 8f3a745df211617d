#pragma once
// The Object prototype (the root of every prototype chain), the Object constructor with its statics over
// properties, descriptors and extensibility, and JS_Put, the script-visible property write that honours
// setters, writability and Array elements.

#include <cstdint>

struct ScriptValue;
class CInstance;
class QQObjectBase;

// Writes the property as a script assignment does; a refused write throws a TypeError only with the flag.
void JS_Put(QQObjectBase* object, const ScriptValue* value, const char* name, bool throwOnRefusal);

// Installs the Object prototype and constructor; objects made before it get it as their prototype.
void Object_Setup();
