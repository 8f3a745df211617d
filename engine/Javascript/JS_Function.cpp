#include "Javascript/JS_Function.h"
#include "Object/QQObjectBase.h"

bool JS_IsFunction(const QQObjectBase* object) {
    return object->objectKind == OBJECT_KIND_SCRIPT_REF;
}
