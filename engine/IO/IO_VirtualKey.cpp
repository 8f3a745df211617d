/*
 * Finds, frees and resets the slots of a fixed table through their flags.
 */
#include "IO/IO_VirtualKey.h"

VirtualKeyRecord IO_VirtualKeys[IO_VIRTUAL_KEY_COUNT];

VirtualKeyRecord* IO_FindFreeVirtualKey() {
    // Claims nothing: repeated calls return the same record until its in-use bit is set.
    for (VirtualKeyRecord& record : IO_VirtualKeys)
        if ((record.flags & VIRTUAL_KEY_IN_USE) == 0) return &record;
    return nullptr;
}

void IO_DeleteVirtualKey(int32_t index) {
    // The index and old rectangle stay.
    if (index >= 0 && index < IO_VIRTUAL_KEY_COUNT) IO_VirtualKeys[index].flags = 0;
}

void IO_ResetVirtualKeys() {
    for (int32_t i = 0; i < IO_VIRTUAL_KEY_COUNT; ++i)
        IO_VirtualKeys[i] = VirtualKeyRecord{0, static_cast<uint16_t>(i), 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
}
