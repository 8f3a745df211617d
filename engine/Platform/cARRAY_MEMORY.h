#pragma once
// Growable array of texts. Emptying it frees every element that is a memory-manager block, so
// texts that point into the game package are left alone.

#include <cstdint>
#include <cstring>
#include "Platform/MemoryManager.h"

template <typename T = char> struct cARRAY_MEMORY {
    int32_t length = 0;
    T** items = nullptr;

    void SetLength(int32_t newLength) {
        if (newLength <= 0) {
            for (int32_t i = 0; i < length; ++i)
                if (MemoryManager_IsBlock(items[i])) MemoryManager_Free(items[i]);
            MemoryManager_Free(items);
            items = nullptr;
            length = 0;
            return;
        }
        items = static_cast<T**>(VEL_REALLOC(items, static_cast<uint32_t>(newLength * sizeof(T*))));
        if (newLength > length)
            memset(static_cast<void*>(items + length), 0, (newLength - length) * sizeof(T*));
        length = newLength;
    }
    T* Get(int32_t index) const { return index >= 0 && index < length ? items[index] : nullptr; }
    void Set(int32_t index, T* value) {
        if (index >= 0 && index < length) items[index] = value;
    }
    void Insert(int32_t index, T* value) {
        if (index < 0 || index > length) return;
        SetLength(length + 1);
        memmove(static_cast<void*>(items + index + 1), items + index, (length - 1 - index) * sizeof(T*));
        items[index] = value;
    }
};
