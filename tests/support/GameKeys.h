#pragma once
// The keys the game answers to, by their virtual key codes, and the floor the test rooms' heroine
// stands on.
#include <cstdint>

inline constexpr uint32_t key_enter = 13, key_left = 37, key_up = 38, key_right = 39, key_down = 40;
inline constexpr uint32_t key_a = 65, key_c = 67, key_d = 68, key_s = 83, key_x = 88, key_z = 90;

inline constexpr double floor_top = 448;
