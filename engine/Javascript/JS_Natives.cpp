/*
 * Turns `this` and arguments into texts and integers for the native functions. Both text readers
 * end in ConvertToText, which leaves at most one exception pending.
 */
#include "Javascript/JS_Natives.h"

#include <cmath>
#include "Javascript/JS_Conversion.h"
#include "Javascript/JS_Exception.h"
#include "Javascript/JS_Function.h"
#include "Javascript/JS_Object.h"

namespace {

bool ConvertToText(const ScriptValue* value, JSText* text) {
    const int32_t status = JS_ToString(&text->value, value);
    if (status == JS_CONVERT_DONE) return true;
    // A conversion that threw already has its exception pending; throwing again would replace it.
    if (status == JS_CONVERT_REFUSED && !JS_ExceptionUnwinding()) JS_ThrowTypeError("NoMessage");
    return false;
}

} // namespace

bool JS_TextOfThis(CInstance* self, JSText* text) {
    QQObjectBase* object = JS_ThisObject(self);
    if (!object) {
        JS_ThrowTypeError("NoMessage");
        return false;
    }
    ScriptValue value;
    JS_ResultObject(&value, object);
    return ConvertToText(&value, text);
}

bool JS_TextOfArgument(int32_t argc, ScriptValue* args, int32_t index, JSText* text) {
    return ConvertToText(JS_Argument(argc, args, index), text);
}

int32_t JS_IntegerArgument(int32_t argc, ScriptValue* args, int32_t index) {
    const double integer = JS_ToInteger(JS_Argument(argc, args, index));
    // The range is checked before the cast, which is undefined for a double that does not fit; NaN
    // fails both comparisons.
    return integer >= INT32_MIN && integer <= INT32_MAX ? int32_t(integer) : INT32_MIN;
}
