#pragma once
// Array sort (an unstable quicksort over the cells, with the default text comparison or a script
// function) and the callback-driven methods every, some, forEach, map, filter, reduce and reduceRight.
// All work on the element store of `this`, reading each cell anew when they reach it.

#include <cstdint>

struct ScriptValue;
class CInstance;

void ArrayProto_Sort(ScriptValue* result, CInstance* self, CInstance* other, int32_t argc, ScriptValue* args);
void ArrayProto_Every(ScriptValue* result, CInstance* self, CInstance* other, int32_t argc,
                      ScriptValue* args);
void ArrayProto_Some(ScriptValue* result, CInstance* self, CInstance* other, int32_t argc, ScriptValue* args);
void ArrayProto_ForEach(ScriptValue* result, CInstance* self, CInstance* other, int32_t argc,
                        ScriptValue* args);
void ArrayProto_Map(ScriptValue* result, CInstance* self, CInstance* other, int32_t argc, ScriptValue* args);
void ArrayProto_Filter(ScriptValue* result, CInstance* self, CInstance* other, int32_t argc,
                       ScriptValue* args);
void ArrayProto_Reduce(ScriptValue* result, CInstance* self, CInstance* other, int32_t argc,
                       ScriptValue* args);
void ArrayProto_ReduceRight(ScriptValue* result, CInstance* self, CInstance* other, int32_t argc,
                            ScriptValue* args);
