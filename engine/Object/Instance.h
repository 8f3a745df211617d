#pragma once
// Instances: the live copies of objects in the room, and the map of instances by id.

#include <cstdint>
#include "Object/QQObjectBase.h"
#include "Platform/Hash.h"

class CInstance : public QQObjectBase {
  public:
    explicit CInstance(int32_t id) : id(id) {}

    int32_t id;
};

constexpr int32_t INSTANCE_ID_MAP_BUCKETS = 512;
// Keyed by instance id; made with INSTANCE_ID_MAP_BUCKETS buckets.
extern CHashChain InstanceIdMap;

// The instance with that id, null when none or for a negative id.
CInstance* InstanceById(int32_t id);
