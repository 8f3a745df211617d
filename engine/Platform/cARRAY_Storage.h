#pragma once
// Element storage shared by the cARRAY containers: a memory-manager block of `length` elements.

#include <cstdint>
#include <cstring>
#include "Platform/MemoryManager.h"

// Length 0 (or less) frees the storage. Other lengths keep the first elements; new ones are cleared.
template <typename E> void cARRAY_Resize(E*& items, int32_t& length, int32_t newLength) {
    if (newLength <= 0) {
        MemoryManager_Free(items);
        items = nullptr;
        length = 0;
        return;
    }
    items = static_cast<E*>(VEL_REALLOC(items, static_cast<uint32_t>(newLength * sizeof(E))));
    if (newLength > length) memset(static_cast<void*>(items + length), 0, (newLength - length) * sizeof(E));
    length = newLength;
}

// Grows the storage by one, moves the elements from the index on up by one and stores the value there.
template <typename E> bool cARRAY_InsertAt(E*& items, int32_t& length, int32_t index, E value) {
    if (index < 0 || index > length) return false;
    cARRAY_Resize(items, length, length + 1);
    memmove(static_cast<void*>(items + index + 1), items + index, (length - 1 - index) * sizeof(E));
    items[index] = value;
    return true;
}
