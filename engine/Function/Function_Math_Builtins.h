/*
 * Declares the family's kind, conversion, array and string entry points, which share the one
 * VEL_BUILTIN signature: each writes its answer to result and reads argc values from args. The
 * conversions and array work are defined in Function_Math_Array.cpp, while F_String and the text
 * built-ins are defined in Function_Math_String.cpp. A new built-in needs a definition there under
 * the same name.
 */
#pragma once
// The math family's built-ins that live in its other source files (kinds and arrays, strings), for the
// registrar of Function_Math.cpp.

#include "Function/Function_Builtin.h"

VEL_BUILTIN(F_IsReal);
VEL_BUILTIN(F_IsString);
VEL_BUILTIN(F_IsArray);
VEL_BUILTIN(F_IsPtr);
VEL_BUILTIN(F_IsVec3);
VEL_BUILTIN(F_IsUndefined);
VEL_BUILTIN(F_IsInt32);
VEL_BUILTIN(F_IsVec4);
VEL_BUILTIN(F_IsMatrix);
VEL_BUILTIN(F_IsInt64);
VEL_BUILTIN(F_IsBool);
VEL_BUILTIN(F_TypeOf);
VEL_BUILTIN(F_ArrayLength1D);
VEL_BUILTIN(F_ArrayLength2D);
VEL_BUILTIN(F_ArrayHeight2D);
VEL_BUILTIN(F_ArrayGet);
VEL_BUILTIN(F_ArrayGet2D);
VEL_BUILTIN(F_ArraySet);
// The Pre forms answer with the value just stored, the Post forms with the element as it was
// before the store.
VEL_BUILTIN(F_ArraySetPre);
VEL_BUILTIN(F_ArraySetPost);
VEL_BUILTIN(F_ArraySet2D);
VEL_BUILTIN(F_ArraySet2DPre);
VEL_BUILTIN(F_ArraySet2DPost);
VEL_BUILTIN(F_ArrayEquals);
VEL_BUILTIN(F_ArrayCreate);
VEL_BUILTIN(F_ArrayCopy);
VEL_BUILTIN(F_Real);
VEL_BUILTIN(F_Bool);
VEL_BUILTIN(F_String);
VEL_BUILTIN(F_Int64);
VEL_BUILTIN(F_Ptr);
VEL_BUILTIN(F_StringFormat);
VEL_BUILTIN(F_Chr);
VEL_BUILTIN(F_AnsiChar);
VEL_BUILTIN(F_Ord);
VEL_BUILTIN(F_StringLength);
VEL_BUILTIN(F_StringByteLength);
VEL_BUILTIN(F_StringPos);
VEL_BUILTIN(F_StringCharAt);
VEL_BUILTIN(F_StringOrdAt);
VEL_BUILTIN(F_StringByteAt);
VEL_BUILTIN(F_StringSetByteAt);
VEL_BUILTIN(F_StringCopy);
VEL_BUILTIN(F_StringDelete);
VEL_BUILTIN(F_StringInsert);
VEL_BUILTIN(F_StringLower);
VEL_BUILTIN(F_StringUpper);
VEL_BUILTIN(F_StringRepeat);
VEL_BUILTIN(F_StringLetters);
VEL_BUILTIN(F_StringDigits);
VEL_BUILTIN(F_StringLettersDigits);
VEL_BUILTIN(F_StringReplace);
VEL_BUILTIN(F_StringReplaceAll);
VEL_BUILTIN(F_StringCount);
VEL_BUILTIN(F_StringHashToNewline);
