#pragma once
// Number wrapper objects: the Number prototype with the formatting methods (toString with a radix,
// toFixed, toExponential, toPrecision), the constructor and its constants; and the global parseInt and
// parseFloat.

#include <cstdint>

struct ScriptValue;
class CInstance;

// A Number wrapper of the first argument's number (0 without one).
void Number_Construct(ScriptValue* result, CInstance* self, CInstance* other, int32_t argc,
                      ScriptValue* args);
// Installs prototype and constructor, and the wrapper maker of the object conversion.
void Number_Setup();

// parseInt(text, radix): digits of the radix read into 32 bits with wrap-around; NaN without digits.
void JS_ParseInt(ScriptValue* result, CInstance* self, CInstance* other, int32_t argc, ScriptValue* args);
// parseFloat(text): the longest decimal number at the start of the text; NaN without one or on overflow.
void JS_ParseFloat(ScriptValue* result, CInstance* self, CInstance* other, int32_t argc, ScriptValue* args);
