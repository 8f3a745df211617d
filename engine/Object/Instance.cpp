#include "Object/Instance.h"

CHashChain InstanceIdMap;

CInstance* InstanceById(int32_t id) {
    if (id < 0) return nullptr;
    return static_cast<CInstance*>(CHashChain_Find(&InstanceIdMap, id));
}
