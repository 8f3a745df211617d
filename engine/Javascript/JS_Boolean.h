#pragma once
// Boolean wrapper objects: the Boolean prototype and constructor.

#include <cstdint>

struct ScriptValue;
class CInstance;

// A Boolean wrapper of the first argument's truth (false without one).
void Boolean_Construct(ScriptValue* result, CInstance* self, CInstance* other, int32_t argc,
                       ScriptValue* args);
// Installs prototype and constructor, and the wrapper maker of the object conversion.
void Boolean_Setup();
