#include "Object/Object_Class.h"

CHashChain ObjectMap;

CObject* ObjectByIndex(int32_t index) {
    return static_cast<CObject*>(CHashChain_Find(&ObjectMap, index));
}
