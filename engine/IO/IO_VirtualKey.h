#pragma once
// The on-screen virtual keys: a table of 128 records, each a rectangle of the window that acts as a key
// while it is touched. Scripts hold a key by its table index plus 1.

#include <cstdint>

constexpr int32_t IO_VIRTUAL_KEY_COUNT = 128;
constexpr uint16_t VIRTUAL_KEY_IN_USE = 0x1;
constexpr uint16_t VIRTUAL_KEY_VISIBLE = 0x2;

struct VirtualKeyRecord {
    uint16_t flags;
    uint16_t index;
    int32_t x, y, right, bottom, width, height;
    int32_t state0, state1;
    int32_t key;
    int32_t state2;
};
extern VirtualKeyRecord IO_VirtualKeys[IO_VIRTUAL_KEY_COUNT];

// The first record not in use, or null when all are.
VirtualKeyRecord* IO_FindFreeVirtualKey();
// The record stops being in use (and shown).
void IO_DeleteVirtualKey(int32_t index);
// Every record free, each knowing its index (start-up).
void IO_ResetVirtualKeys();
