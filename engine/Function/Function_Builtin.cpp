/*
 * Supplies the out-of-line helpers built-ins share for missing arguments, results and the user's
 * locale. Each result helper releases the old value before writing the new one.
 */
#include "Function/Function_Builtin.h"

ScriptValue* GivenValue(ScriptValue* args, int32_t argc, int32_t index) {
    static ScriptValue missing{};
    if (index < argc) return &args[index];
    // Reset on each use, so that a stray write to it does not last. Two missing arguments share
    // this one address.
    ValueSetUndefined(&missing);
    return &missing;
}

void ResultNewArray(ScriptValue* result) {
    ValueRelease(result);
    result->flags = 0;
    result->kind = VALUE_ARRAY;
    result->arr = ArrayRecordCreate(result);
}

void ResultPointer(ScriptValue* result, void* pointer) {
    ValueRelease(result);
    result->ptr = pointer;
    result->flags = 0;
    result->kind = VALUE_PTR;
}

void ResultArrayOfReals(ScriptValue* result, const double* values, int32_t count) {
    // A count of 0 skips the loop and leaves an empty array.
    ResultNewArray(result);
    ScriptValue element;
    // Highest index first, so the row grows once.
    for (int32_t i = count - 1; i >= 0; --i) {
        ValueSetReal(&element, values[i]);
        ArraySetValue(result, &element, i);
    }
}

// A locale the environment names but the system lacks falls back to "C".
UserLocale::UserLocale() : locale_(newlocale(LC_ALL_MASK, "", static_cast<locale_t>(0))) {
    if (!locale_) locale_ = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
}

UserLocale::~UserLocale() {
    if (locale_) freelocale(locale_);
}

VEL_BUILTIN(F_NoEffect) {}

VEL_BUILTIN(F_AlwaysZero) {
    ValueSetReal(result, 0);
}
