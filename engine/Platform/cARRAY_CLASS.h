#pragma once
// Growable array of object pointers with a used count and a growth step. With OwnsElements set
// (the room table), emptying the array deletes every object still in it.
//
// The length grows by the growth step, as callers see it, while the storage behind it doubles, and Add
// starts its search for an empty slot at a hint below which no slot is empty: a table that takes a
// million names one by one (a long text wrapped in a String object) then costs linear time. Empty a slot
// through Set (never by writing `items` directly) so that Add can find it again.

#include <cstdint>
#include <cstring>
#include "Platform/cARRAY_Storage.h"

template <typename T, bool OwnsElements = false> struct cARRAY_CLASS {
    int32_t length = 0;
    int32_t used = 0;
    int32_t growthStep = 16;
    T** items = nullptr;
    int32_t capacity = 0;   // elements in the storage block; those from length on are null
    int32_t firstEmpty = 0; // no slot below it is empty

    // Length 0 frees the storage (deleting the objects when owned) and the used count becomes 0.
    // Other lengths keep the first elements; new ones are null.
    void SetLength(int32_t newLength) {
        if (newLength <= 0) {
            if constexpr (OwnsElements)
                for (int32_t i = 0; i < length; ++i)
                    delete items[i];
            used = 0;
            firstEmpty = 0;
            capacity = 0;
            cARRAY_Resize(items, length, 0);
            return;
        }
        if (newLength > capacity) {
            int32_t grown = capacity > 0 && capacity <= INT32_MAX / 2 ? capacity * 2 : newLength;
            if (grown < newLength) grown = newLength;
            int32_t stored = length;
            cARRAY_Resize(items, stored, grown);
            capacity = grown;
        }
        if (newLength < length) {
            memset(static_cast<void*>(items + newLength), 0, (length - newLength) * sizeof(T*));
            if (firstEmpty > newLength) firstEmpty = newLength;
        }
        length = newLength;
    }
    T* Get(int32_t index) const { return index >= 0 && index < length ? items[index] : nullptr; }
    // Stores the value at an index inside the array and raises the used count past it.
    void Set(int32_t index, T* value) {
        if (index < 0 || index >= length) return;
        items[index] = value;
        if (used < index + 1) used = index + 1;
        if (value == nullptr && index < firstEmpty) firstEmpty = index;
    }
    // Stores the value in the first empty slot below the used count, else appends it (growing by the
    // growth step when full); answers the index.
    int32_t Add(T* value) {
        const int32_t searchEnd = used < length ? used : length;
        for (int32_t i = firstEmpty; i < searchEnd; ++i) {
            if (items[i] == nullptr) {
                items[i] = value;
                firstEmpty = value ? i + 1 : i;
                return i;
            }
        }
        firstEmpty = searchEnd;
        if (used >= length) SetLength((used > length ? used : length) + (growthStep > 0 ? growthStep : 1));
        items[used] = value;
        if (firstEmpty == used && value != nullptr) firstEmpty = used + 1;
        return used++;
    }
    // Grows the array by one, moves the elements from the index on up by one and stores the value there.
    void Insert(int32_t index, T* value) {
        if (index < 0 || index > length) return;
        SetLength(length + 1);
        memmove(static_cast<void*>(items + index + 1), items + index, (length - 1 - index) * sizeof(T*));
        items[index] = value;
        if (used < length) used++;
        if (value == nullptr && index < firstEmpty) firstEmpty = index;
    }
};
