#pragma once
// What every family of built-ins shares: readers of arguments a caller may leave out (a missing one
// reads as 0, or as the empty text, never as whatever lies past the list) and the registration rows.

#include "Value/ArgReaders.h"
#include "Code/Code_Function.h"
#include <cstddef>
#include <cstdint>
#include <locale.h>

inline double GivenReal(ScriptValue* args, int32_t argc, int32_t index) {
    return index < argc ? ArgReal(args, index) : 0.0;
}
inline float GivenFloat(ScriptValue* args, int32_t argc, int32_t index) {
    return index < argc ? ArgFloat(args, index) : 0.0f;
}
inline int32_t GivenInt32(ScriptValue* args, int32_t argc, int32_t index) {
    return index < argc ? ArgInt32(args, index) : 0;
}
inline int64_t GivenInt64(ScriptValue* args, int32_t argc, int32_t index) {
    return index < argc ? ArgInt64(args, index) : 0;
}
inline uint32_t GivenUInt32(ScriptValue* args, int32_t argc, int32_t index) {
    return index < argc ? ArgUInt32(args, index) : 0;
}
inline bool GivenBool(ScriptValue* args, int32_t argc, int32_t index) {
    return index < argc && ArgBool(args, index);
}
// A texture given as a number or a pointer; a missing one is -1 (no texture).
inline int32_t GivenTexture(ScriptValue* args, int32_t argc, int32_t index) {
    return index < argc ? ArgNumberOrPointer(args, index) : -1;
}
// Never null: a missing argument or a string without text reads as "".
inline const char* GivenString(ScriptValue* args, int32_t argc, int32_t index) {
    const char* text = index < argc ? ArgString(args, index) : nullptr;
    return text ? text : "";
}

// A missing argument reads as undefined; the value must not be written.
ScriptValue* GivenValue(ScriptValue* args, int32_t argc, int32_t index);

// The result becomes the number 1 or 0.
inline void ResultBool(ScriptValue* result, bool value) {
    ValueSetReal(result, value ? 1 : 0);
}

// The result becomes a pointer value (not owned) holding the address or handle.
void ResultPointer(ScriptValue* result, void* pointer);

// The result becomes a new empty array that it owns.
void ResultNewArray(ScriptValue* result);
// The result becomes a new one-row array of the numbers.
void ResultArrayOfReals(ScriptValue* result, const double* values, int32_t count);

// The user's default locale (the one the environment names) for as long as this lives: case mapping
// and date texts use it through the *_l functions, so no other thread sees a locale change.
class UserLocale {
  public:
    UserLocale();
    ~UserLocale();
    UserLocale(const UserLocale&) = delete;
    UserLocale& operator=(const UserLocale&) = delete;
    locale_t Get() const { return locale_; }

  private:
    locale_t locale_;
};

// Declares a built-in with the table's signature.
#define VEL_BUILTIN(name)                                                                                    \
    void name(ScriptValue* result, CInstance* self, CInstance* other, int32_t argc, ScriptValue* args)

// A built-in with no behaviour on this platform: its result stays undefined.
VEL_BUILTIN(F_NoEffect);
// A built-in that answers 0 on this platform.
VEL_BUILTIN(F_AlwaysZero);

struct BuiltinRow {
    const char* name;
    BuiltinFunctionCode code;
    int32_t argumentCount; // -1: any number
    uint8_t flag;
};

// Adds the rows to the built-in table in their order: a function's id follows from its place.
template <size_t N> void BuiltinRows_Add(const BuiltinRow (&rows)[N]) {
    for (const BuiltinRow& row : rows)
        BuiltinFunction_Add(row.name, row.code, row.argumentCount, row.flag);
}
