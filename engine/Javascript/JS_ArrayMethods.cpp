#include "Javascript/JS_ArrayMethods.h"

#include "Object/QQObjectBase.h"

void Array_AddMethods(QQObjectBase*) {}
