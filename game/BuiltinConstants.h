#pragma once
// The engine's built-in constants that the game's code names, with the values its scripts see.

inline constexpr int noone = -4;

inline constexpr int c_black = 0, c_white = 16777215, c_red = 255, c_yellow = 65535, c_gray = 8421504,
                     c_orange = 4235519;

inline constexpr int fa_left = 0, fa_center = 1, fa_right = 2, fa_top = 0, fa_middle = 1;

inline constexpr int mb_left = 1;
inline constexpr int vk_enter = 13, vk_left = 37, vk_up = 38, vk_right = 39, vk_down = 40;
inline constexpr int gp_face1 = 32769, gp_face2 = 32770, gp_face3 = 32771, gp_start = 32778;
inline constexpr int gp_padu = 32781, gp_padd = 32782, gp_padl = 32783, gp_padr = 32784;
inline constexpr int gp_axislh = 32785, gp_axislv = 32786;
