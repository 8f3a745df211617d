#pragma once
// Functions of outside shared libraries that scripts and extension packages call: defined once by
// library and name (the library loaded, the function looked up), then called by id with script values.
// Libraries load only from the game's own folder: a library is code shipped with the game and runs with
// the runner's rights, so nothing from the save area or elsewhere is ever loaded.

#include <cstdint>

struct ScriptValue;

constexpr int32_t DLL_MAX_ARGUMENTS = 16;
// Above this many arguments a function takes numbers only.
constexpr int32_t DLL_MAX_MIXED_ARGUMENTS = 4;

// argTypes[i]: 0 a number (a double), anything else a text (a pointer to its UTF-8 bytes). resultType 1
// gives a text result, anything else a number. Returns the definition's id, or -1. The call type is
// accepted and not consulted: there is one calling convention here.
int32_t DLL_Define(const char* path, const char* name, int32_t callType, int32_t argCount,
                   const int32_t* argTypes, int32_t resultType);
// The result is the number 0 unless the id is defined, its library loaded and the argument count its
// own; then the function's number or text. With "-ext" every call answers 0 and runs no library code.
void DLL_Call(int32_t id, int32_t argc, ScriptValue* args, ScriptValue* result);
// Releases the library defined under that name (as the script gave it, or as it was found); every
// definition from it answers 0 from then on, until it is defined again.
void DLL_Free(const char* path);
// Forgets every definition (libraries stay loaded until the process ends, as a library's own threads
// may still run).
void DLL_Reset();
