#pragma once
// The named constants of the script language (c_red, vk_left, ...), looked up by name at run time by
// asset_get_index, the options file's key names and the constants that options and extensions define.
// Names may repeat: every lookup scans from the last entry, so a later definition hides an earlier one.

#include <cstdint>

struct ScriptValue;

// Not empty, an ASCII letter or '_' first, then ASCII letters, digits or '_'.
bool Constant_IsValidName(const char* text);
// Appends a copy of the name and of the value (strings and arrays shared, one more reference).
void Constant_Add(const char* name, const ScriptValue* value);
void Constant_AddReal(const char* name, double value);
// The value of the last constant whose name equals the text ignoring ASCII case; null when none.
const ScriptValue* Constant_FindValue(const char* name);
// The last constant whose name equals the text byte for byte; null when none.
const ScriptValue* Constant_FindExact(const char* name);
// Defines a constant of an option or extension with the value 0, the name trimmed of blanks and
// control characters; an invalid name is shown in a message box and answers false.
bool Constant_DefineFromText(const char* name);
int32_t Constant_Count();
// The name and value of the constant at a table index; null outside the table.
const char* Constant_NameAt(int32_t index);
const ScriptValue* Constant_ValueAt(int32_t index);
// Frees every name and value; the table is empty.
void Constant_FreeAll();

// The built-in constants, in their fixed order, then the platform constants' registrar.
void RegisterBuiltinConstants();
// The display family adds its platform constants here; it runs after the built-in ones.
using ConstantRegistrar = void (*)();
void Constant_SetPlatformRegistrar(ConstantRegistrar registrar);
// How many built-in constants RegisterBuiltinConstants adds before the platform registrar.
constexpr int32_t CONSTANT_BUILTIN_COUNT = 515;

// The os_ family, which the built-in list and the platform registrar both define: one table, each row
// marked with the lists it belongs to.
enum OsConstantList : uint8_t { OS_BUILTIN = 1, OS_PLATFORM = 2, OS_PLATFORM_BEFORE_VERSION2 = 4 };
struct OsConstant {
    const char* name;
    double value;
    uint8_t lists;
};
// Defines, in table order, the os_ constants of the rows in any of the lists.
void Constant_AddOsFamily(uint8_t list);

// Defines the game options' constants in order; false at the first invalid name.
bool Code_Constant_Prepare();

// The core of asset_get_index: the asset index of the first table that knows the name (sprite, older
// sound, object, audio sound, background, path, font, time line, script, room, shader), else a copy
// of the named constant's value. The result starts as -1; false when nothing knows the name.
bool FindAssetIndex(const char* name, ScriptValue* result);
