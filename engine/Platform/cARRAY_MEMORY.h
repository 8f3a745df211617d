#pragma once
// Growable array of texts. Emptying it frees every element that is a memory-manager block, so
// texts that point into the game package are left alone.

#include <cstdint>
#include "Platform/cARRAY_Storage.h"

template <typename T = char> struct cARRAY_MEMORY {
    int32_t length = 0;
    T** items = nullptr;

    void SetLength(int32_t newLength) {
        if (newLength <= 0)
            for (int32_t i = 0; i < length; ++i)
                if (MemoryManager_IsBlock(items[i])) MemoryManager_Free(items[i]);
        cARRAY_Resize(items, length, newLength);
    }
    T* Get(int32_t index) const { return index >= 0 && index < length ? items[index] : nullptr; }
    void Set(int32_t index, T* value) {
        if (index >= 0 && index < length) items[index] = value;
    }
    void Insert(int32_t index, T* value) { cARRAY_InsertAt(items, length, index, value); }
};
