#pragma once
// Growable array of plain values (ids, words) in a memory-manager block.

#include <cstdint>
#include "Platform/cARRAY_Storage.h"

template <typename T> struct cARRAY_STRUCTURE {
    int32_t length = 0;
    T* items = nullptr;

    // Length 0 frees the storage. Other lengths keep the first elements; new ones are cleared.
    void SetLength(int32_t newLength) { cARRAY_Resize(items, length, newLength); }
    T Get(int32_t index) const { return index >= 0 && index < length ? items[index] : T{}; }
    void Set(int32_t index, T value) {
        if (index >= 0 && index < length) items[index] = value;
    }
};
