#pragma once
// Object classes and the object table: object index to class, through a chained map so that
// indices can be removed without renumbering.

#include <cstdint>
#include "Platform/Hash.h"

class CObject {
  public:
    explicit CObject(int32_t index) : index(index) {}
    virtual ~CObject() = default;
    CObject(const CObject&) = delete;
    CObject& operator=(const CObject&) = delete;

    int32_t index;
};

constexpr int32_t OBJECT_MAP_BUCKETS = 512;
// Keyed by object index; made with OBJECT_MAP_BUCKETS buckets.
extern CHashChain ObjectMap;

// The class of an object index, null when none.
CObject* ObjectByIndex(int32_t index);
