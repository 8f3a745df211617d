#pragma once
// Growable array of object pointers with a used count and a growth step. With OwnsElements set
// (the room table), emptying the array deletes every object still in it.

#include <cstdint>
#include "Platform/cARRAY_Storage.h"

template <typename T, bool OwnsElements = false> struct cARRAY_CLASS {
    int32_t length = 0;
    int32_t used = 0;
    int32_t growthStep = 16;
    T** items = nullptr;

    // Length 0 frees the storage (deleting the objects when owned) and the used count becomes 0.
    // Other lengths keep the first elements; new ones are null.
    void SetLength(int32_t newLength) {
        if (newLength <= 0) {
            if constexpr (OwnsElements)
                for (int32_t i = 0; i < length; ++i)
                    delete items[i];
            used = 0;
        }
        cARRAY_Resize(items, length, newLength);
    }
    T* Get(int32_t index) const { return index >= 0 && index < length ? items[index] : nullptr; }
    // Stores the value at an index inside the array and raises the used count past it.
    void Set(int32_t index, T* value) {
        if (index < 0 || index >= length) return;
        items[index] = value;
        if (used < index + 1) used = index + 1;
    }
    // Stores the value in the first empty slot below the used count, else appends it (growing by the
    // growth step when full); answers the index.
    int32_t Add(T* value) {
        for (int32_t i = 0; i < used && i < length; ++i) {
            if (items[i] == nullptr) {
                items[i] = value;
                return i;
            }
        }
        if (used >= length) SetLength((used > length ? used : length) + (growthStep > 0 ? growthStep : 1));
        items[used] = value;
        return used++;
    }
    // Grows the array by one, moves the elements from the index on up by one and stores the value there.
    void Insert(int32_t index, T* value) {
        if (cARRAY_InsertAt(items, length, index, value) && used < length) used++;
    }
};
