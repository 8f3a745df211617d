#include "Object/QQObjectBase.h"

QQObjectBase* GlobalObject = nullptr;
bool ObjectStyleMode = false;
