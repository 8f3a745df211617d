// Key names: the two maps between key codes and names, built once by the global script, and their
// lookups both ways.
#include "game_code.h"

// Fills two maps held in globals: one from key code to a single display name, the other from
// lower-case names to key code, where a key may have several aliases. keyboard_key_name reads the
// first and keyboard_key_string the second, so this has to run before either. It should run once,
// since another run would create new maps and replace the ids in the globals. ds_map_set
// overwrites an existing entry, so where a name is set twice the later line decides. Each code
// from 0 to 255 ends up with a display name that, looked up again, gives the same code.
VEL_SCRIPT(key_to_string_init) {
    vel::Frame f(__func__, self, other, result);
    f.global(global::keyboard_key_to_name) = f.call(fn::ds_map_create);
    f.at(1), f.global(global::keyboard_name_to_key) = f.call(fn::ds_map_create);
    // The codes are Windows virtual-key codes. The pattern for each key is one entry with the
    // display name, then one entry for each accepted spelling. Spellings must be written in lower
    // case, because keyboard_key_string lowers its argument before the lookup and would never find
    // a capital. The lower-case form of the display name has to be among them, or the name shown
    // for a key could not be read back.
    f.at(3), f.call(fn::ds_map_set, f.global(global::keyboard_key_to_name), 27, "Escape");
    f.at(4), f.call(fn::ds_map_set, f.global(global::keyboard_name_to_key), "escape", 27);
    f.at(5), f.call(fn::ds_map_set, f.global(global::keyboard_name_to_key), "esc", 27);
    // Both spellings lead to 32, but the way back gives only "Space". Text that said "spacebar"
    // therefore comes back as "Space" after a trip through the code.
    f.at(6), f.call(fn::ds_map_set, f.global(global::keyboard_key_to_name), 32, "Space");
    f.at(7), f.call(fn::ds_map_set, f.global(global::keyboard_name_to_key), "space", 32);
    f.at(8), f.call(fn::ds_map_set, f.global(global::keyboard_name_to_key), "spacebar", 32);
    f.at(9), f.call(fn::ds_map_set, f.global(global::keyboard_key_to_name), 13, "Enter");
    f.at(10), f.call(fn::ds_map_set, f.global(global::keyboard_name_to_key), "enter", 13);
    f.at(11), f.call(fn::ds_map_set, f.global(global::keyboard_name_to_key), "return", 13);
    f.at(12), f.call(fn::ds_map_set, f.global(global::keyboard_key_to_name), 37, "Left");
    f.at(13), f.call(fn::ds_map_set, f.global(global::keyboard_name_to_key), "left", 37);
    f.at(14), f.call(fn::ds_map_set, f.global(global::keyboard_key_to_name), 39, "Right");
    f.at(15), f.call(fn::ds_map_set, f.global(global::keyboard_name_to_key), "right", 39);
    f.at(16), f.call(fn::ds_map_set, f.global(global::keyboard_key_to_name), 38, "Up");
    f.at(17), f.call(fn::ds_map_set, f.global(global::keyboard_name_to_key), "up", 38);
    f.at(18), f.call(fn::ds_map_set, f.global(global::keyboard_key_to_name), 40, "Down");
    f.at(19), f.call(fn::ds_map_set, f.global(global::keyboard_name_to_key), "down", 40);
    f.at(20), f.call(fn::ds_map_set, f.global(global::keyboard_key_to_name), 8, "Backspace");
    f.at(21), f.call(fn::ds_map_set, f.global(global::keyboard_name_to_key), "backspace", 8);
    f.at(22), f.call(fn::ds_map_set, f.global(global::keyboard_name_to_key), "bksp", 8);
    f.at(23), f.call(fn::ds_map_set, f.global(global::keyboard_key_to_name), 9, "Tab");
    f.at(24), f.call(fn::ds_map_set, f.global(global::keyboard_name_to_key), "tab", 9);
    // Codes 16, 17 and 18 stand for the modifier without regard to side. The left and right keys
    // have codes of their own, 160 to 165, set further down, so "shift" gives 16 while "lshift"
    // gives 160.
    f.at(25), f.call(fn::ds_map_set, f.global(global::keyboard_key_to_name), 16, "Shift");
    f.at(26), f.call(fn::ds_map_set, f.global(global::keyboard_name_to_key), "shift", 16);
    f.at(27), f.call(fn::ds_map_set, f.global(global::keyboard_key_to_name), 17, "Control");
    f.at(28), f.call(fn::ds_map_set, f.global(global::keyboard_name_to_key), "control", 17);
    f.at(29), f.call(fn::ds_map_set, f.global(global::keyboard_name_to_key), "ctrl", 17);
    f.at(30), f.call(fn::ds_map_set, f.global(global::keyboard_key_to_name), 18, "Alt");
    f.at(31), f.call(fn::ds_map_set, f.global(global::keyboard_name_to_key), "alt", 18);
    f.at(32), f.call(fn::ds_map_set, f.global(global::keyboard_key_to_name), 19, "Pause");
    f.at(33), f.call(fn::ds_map_set, f.global(global::keyboard_name_to_key), "pause", 19);
    f.at(34), f.call(fn::ds_map_set, f.global(global::keyboard_name_to_key), "break", 19);
    f.at(35), f.call(fn::ds_map_set, f.global(global::keyboard_key_to_name), 20, "Capslock");
    f.at(36), f.call(fn::ds_map_set, f.global(global::keyboard_name_to_key), "capslock", 20);
    f.at(37), f.call(fn::ds_map_set, f.global(global::keyboard_name_to_key), "caps", 20);
    // The sided modifiers come in left and right pairs: 160 and 161 for shift, 162 and 163 for
    // control, 164 and 165 for alt. A key bound by one of these names is a different code from the
    // plain "shift", "control" or "alt", and the two are not interchangeable in a comparison of
    // codes.
    f.at(38), f.call(fn::ds_map_set, f.global(global::keyboard_key_to_name), 160, "LeftShift");
    f.at(39), f.call(fn::ds_map_set, f.global(global::keyboard_name_to_key), "leftshift", 160);
    f.at(40), f.call(fn::ds_map_set, f.global(global::keyboard_name_to_key), "lshift", 160);
    f.at(41), f.call(fn::ds_map_set, f.global(global::keyboard_key_to_name), 161, "RightShift");
    f.at(42), f.call(fn::ds_map_set, f.global(global::keyboard_name_to_key), "rightshift", 161);
    f.at(43), f.call(fn::ds_map_set, f.global(global::keyboard_name_to_key), "rshift", 161);
    f.at(44), f.call(fn::ds_map_set, f.global(global::keyboard_key_to_name), 162, "LeftControl");
    f.at(45), f.call(fn::ds_map_set, f.global(global::keyboard_name_to_key), "leftcontrol", 162);
    f.at(46), f.call(fn::ds_map_set, f.global(global::keyboard_name_to_key), "lcontrol", 162);
    f.at(47), f.call(fn::ds_map_set, f.global(global::keyboard_name_to_key), "lctrl", 162);
    f.at(48), f.call(fn::ds_map_set, f.global(global::keyboard_key_to_name), 163, "RightControl");
    f.at(49), f.call(fn::ds_map_set, f.global(global::keyboard_name_to_key), "rightcontrol", 163);
    f.at(50), f.call(fn::ds_map_set, f.global(global::keyboard_name_to_key), "rcontrol", 163);
    f.at(51), f.call(fn::ds_map_set, f.global(global::keyboard_name_to_key), "rctrl", 163);
    f.at(52), f.call(fn::ds_map_set, f.global(global::keyboard_key_to_name), 164, "LeftAlt");
    f.at(53), f.call(fn::ds_map_set, f.global(global::keyboard_name_to_key), "leftalt", 164);
    f.at(54), f.call(fn::ds_map_set, f.global(global::keyboard_name_to_key), "lalt", 164);
    f.at(55), f.call(fn::ds_map_set, f.global(global::keyboard_key_to_name), 165, "RightAlt");
    f.at(56), f.call(fn::ds_map_set, f.global(global::keyboard_name_to_key), "rightalt", 165);
    f.at(57), f.call(fn::ds_map_set, f.global(global::keyboard_name_to_key), "ralt", 165);
    // The names without a side belong to the left key: "win", "windows", "sys" and "system" all
    // give 91. The right key, 92, is reached only by names that begin with "r" or "right", or by
    // its numbered name from the last loop.
    f.at(58), f.call(fn::ds_map_set, f.global(global::keyboard_key_to_name), 91, "Windows");
    f.at(59), f.call(fn::ds_map_set, f.global(global::keyboard_name_to_key), "windows", 91);
    f.at(60), f.call(fn::ds_map_set, f.global(global::keyboard_name_to_key), "system", 91);
    f.at(61), f.call(fn::ds_map_set, f.global(global::keyboard_name_to_key), "win", 91);
    f.at(62), f.call(fn::ds_map_set, f.global(global::keyboard_name_to_key), "sys", 91);
    f.at(63), f.call(fn::ds_map_set, f.global(global::keyboard_key_to_name), 92, "RightWindows");
    f.at(64), f.call(fn::ds_map_set, f.global(global::keyboard_name_to_key), "rightwindows", 92);
    f.at(65), f.call(fn::ds_map_set, f.global(global::keyboard_name_to_key), "rightsystem", 92);
    f.at(66), f.call(fn::ds_map_set, f.global(global::keyboard_name_to_key), "rwin", 92);
    f.at(67), f.call(fn::ds_map_set, f.global(global::keyboard_name_to_key), "rsys", 92);
    f.at(68), f.call(fn::ds_map_set, f.global(global::keyboard_key_to_name), 33, "PageUp");
    f.at(69), f.call(fn::ds_map_set, f.global(global::keyboard_name_to_key), "pageup", 33);
    f.at(70), f.call(fn::ds_map_set, f.global(global::keyboard_name_to_key), "pgup", 33);
    f.at(71), f.call(fn::ds_map_set, f.global(global::keyboard_key_to_name), 34, "PageDown");
    f.at(72), f.call(fn::ds_map_set, f.global(global::keyboard_name_to_key), "pagedown", 34);
    f.at(73), f.call(fn::ds_map_set, f.global(global::keyboard_name_to_key), "pgdown", 34);
    f.at(74), f.call(fn::ds_map_set, f.global(global::keyboard_key_to_name), 35, "End");
    f.at(75), f.call(fn::ds_map_set, f.global(global::keyboard_name_to_key), "end", 35);
    f.at(76), f.call(fn::ds_map_set, f.global(global::keyboard_key_to_name), 36, "Home");
    f.at(77), f.call(fn::ds_map_set, f.global(global::keyboard_name_to_key), "home", 36);
    f.at(78), f.call(fn::ds_map_set, f.global(global::keyboard_key_to_name), 44, "PrintScreen");
    f.at(79), f.call(fn::ds_map_set, f.global(global::keyboard_name_to_key), "printscreen", 44);
    f.at(80), f.call(fn::ds_map_set, f.global(global::keyboard_name_to_key), "prtscr", 44);
    f.at(81), f.call(fn::ds_map_set, f.global(global::keyboard_name_to_key), "sysrq", 44);
    f.at(82), f.call(fn::ds_map_set, f.global(global::keyboard_key_to_name), 45, "Insert");
    f.at(83), f.call(fn::ds_map_set, f.global(global::keyboard_name_to_key), "insert", 45);
    f.at(84), f.call(fn::ds_map_set, f.global(global::keyboard_name_to_key), "ins", 45);
    f.at(85), f.call(fn::ds_map_set, f.global(global::keyboard_key_to_name), 46, "Delete");
    f.at(86), f.call(fn::ds_map_set, f.global(global::keyboard_name_to_key), "delete", 46);
    f.at(87), f.call(fn::ds_map_set, f.global(global::keyboard_name_to_key), "del", 46);
    f.at(88), f.call(fn::ds_map_set, f.global(global::keyboard_key_to_name), 145, "ScrollLock");
    f.at(89), f.call(fn::ds_map_set, f.global(global::keyboard_name_to_key), "scrolllock", 145);
    f.at(90), f.call(fn::ds_map_set, f.global(global::keyboard_name_to_key), "scrlck", 145);
    // From here to 222 the codes belong to punctuation keys, whose printed characters depend on
    // the keyboard layout; the names follow the US one. Both the plain and the shifted character
    // of a key may serve as aliases, since a code names the key and not the character typed: ":"
    // and ";" both give 186.
    f.at(91), f.call(fn::ds_map_set, f.global(global::keyboard_key_to_name), 186, "Semicolon");
    f.at(92), f.call(fn::ds_map_set, f.global(global::keyboard_name_to_key), "semicolon", 186);
    f.at(93), f.call(fn::ds_map_set, f.global(global::keyboard_name_to_key), "colon", 186);
    f.at(94), f.call(fn::ds_map_set, f.global(global::keyboard_name_to_key), ":", 186);
    f.at(95), f.call(fn::ds_map_set, f.global(global::keyboard_name_to_key), ";", 186);
    // The shifted character of this key on a US layout, "+", is not an alias here. It is set
    // further down for the numeric pad, so "=" gives 187 and "+" gives 107.
    f.at(96), f.call(fn::ds_map_set, f.global(global::keyboard_key_to_name), 187, "Equals");
    f.at(97), f.call(fn::ds_map_set, f.global(global::keyboard_name_to_key), "equals", 187);
    f.at(98), f.call(fn::ds_map_set, f.global(global::keyboard_name_to_key), "=", 187);
    f.at(99), f.call(fn::ds_map_set, f.global(global::keyboard_key_to_name), 188, "Comma");
    f.at(100), f.call(fn::ds_map_set, f.global(global::keyboard_name_to_key), "comma", 188);
    f.at(101), f.call(fn::ds_map_set, f.global(global::keyboard_name_to_key), "less", 188);
    f.at(102), f.call(fn::ds_map_set, f.global(global::keyboard_name_to_key), ",", 188);
    f.at(103), f.call(fn::ds_map_set, f.global(global::keyboard_name_to_key), "<", 188);
    // Named after the shifted character. "-" and "minus" are set further down for the numeric
    // pad's 109, so the names that reach 189 are "underscore", "_" and the numbered "key189".
    f.at(104), f.call(fn::ds_map_set, f.global(global::keyboard_key_to_name), 189, "Underscore");
    f.at(105), f.call(fn::ds_map_set, f.global(global::keyboard_name_to_key), "underscore", 189);
    f.at(106), f.call(fn::ds_map_set, f.global(global::keyboard_name_to_key), "_", 189);
    f.at(107), f.call(fn::ds_map_set, f.global(global::keyboard_key_to_name), 190, "Period");
    f.at(108), f.call(fn::ds_map_set, f.global(global::keyboard_name_to_key), "period", 190);
    f.at(109), f.call(fn::ds_map_set, f.global(global::keyboard_name_to_key), "dot", 190);
    f.at(110), f.call(fn::ds_map_set, f.global(global::keyboard_name_to_key), "more", 190);
    f.at(111), f.call(fn::ds_map_set, f.global(global::keyboard_name_to_key), ".", 190);
    f.at(112), f.call(fn::ds_map_set, f.global(global::keyboard_name_to_key), ">", 190);
    // The "/" set in this group does not last: the numeric pad's divide key sets the same name
    // later and takes it over. "slash" and "?" keep giving 191.
    f.at(113), f.call(fn::ds_map_set, f.global(global::keyboard_key_to_name), 191, "Slash");
    f.at(114), f.call(fn::ds_map_set, f.global(global::keyboard_name_to_key), "slash", 191);
    f.at(115), f.call(fn::ds_map_set, f.global(global::keyboard_name_to_key), "?", 191);
    f.at(116), f.call(fn::ds_map_set, f.global(global::keyboard_name_to_key), "/", 191);
    f.at(117), f.call(fn::ds_map_set, f.global(global::keyboard_key_to_name), 192, "Tilde");
    f.at(118), f.call(fn::ds_map_set, f.global(global::keyboard_name_to_key), "tilde", 192);
    f.at(119), f.call(fn::ds_map_set, f.global(global::keyboard_name_to_key), "~", 192);
    f.at(120), f.call(fn::ds_map_set, f.global(global::keyboard_name_to_key), "`", 192);
    f.at(121), f.call(fn::ds_map_set, f.global(global::keyboard_key_to_name), 219, "OpenBracket");
    f.at(122), f.call(fn::ds_map_set, f.global(global::keyboard_name_to_key), "openbracket", 219);
    f.at(123), f.call(fn::ds_map_set, f.global(global::keyboard_name_to_key), "[", 219);
    f.at(124), f.call(fn::ds_map_set, f.global(global::keyboard_name_to_key), "{", 219);
    // The backslash and the double quote below are escaped for C++ only; each map key is a single
    // character.
    f.at(125), f.call(fn::ds_map_set, f.global(global::keyboard_key_to_name), 220, "BackSlash");
    f.at(126), f.call(fn::ds_map_set, f.global(global::keyboard_name_to_key), "backslash", 220);
    f.at(127), f.call(fn::ds_map_set, f.global(global::keyboard_name_to_key), "\\", 220);
    f.at(128), f.call(fn::ds_map_set, f.global(global::keyboard_name_to_key), "|", 220);
    f.at(129), f.call(fn::ds_map_set, f.global(global::keyboard_key_to_name), 221, "CloseBracket");
    f.at(130), f.call(fn::ds_map_set, f.global(global::keyboard_name_to_key), "closebracket", 221);
    f.at(131), f.call(fn::ds_map_set, f.global(global::keyboard_name_to_key), "]", 221);
    f.at(132), f.call(fn::ds_map_set, f.global(global::keyboard_name_to_key), "}", 221);
    f.at(133), f.call(fn::ds_map_set, f.global(global::keyboard_key_to_name), 222, "Quote");
    f.at(134), f.call(fn::ds_map_set, f.global(global::keyboard_name_to_key), "quote", 222);
    f.at(135), f.call(fn::ds_map_set, f.global(global::keyboard_name_to_key), "apostrophe", 222);
    f.at(136), f.call(fn::ds_map_set, f.global(global::keyboard_name_to_key), "'", 222);
    f.at(137), f.call(fn::ds_map_set, f.global(global::keyboard_name_to_key), "\"", 222);
    f.at(139);
    // Codes 65 to 90 are also the character codes of "A" to "Z", so chr gives the display name
    // directly. For 65 the first map gets "A" and the second "a". The upper bound is included, or
    // "Z" would be left to the numbered fallback.
    for (vel::Value k = 65; k <= 90; k++) {
        f.at(140);
        vel::Value name = f.call(fn::chr, k);
        f.at(141), f.call(fn::ds_map_set, f.global(global::keyboard_key_to_name), k, name);
        f.at(142),
            f.call(fn::ds_map_set, f.global(global::keyboard_name_to_key), f.call(fn::string_lower, name), k);
    }
    // The top-row digits, 48 to 57, display as "D0" to "D9", which sets them apart from the
    // "Numpad0" to "Numpad9" of the numeric pad. A bare "0" is an alias of the top-row key, so it
    // gives 48, while "num0" gives 96. The bare digits are strings, not numbers:
    // keyboard_key_string("5") gives 53, the code, and not 5.
    f.at(145), f.call(fn::ds_map_set, f.global(global::keyboard_key_to_name), 48, "D0");
    f.at(146), f.call(fn::ds_map_set, f.global(global::keyboard_name_to_key), "d0", 48);
    f.at(147), f.call(fn::ds_map_set, f.global(global::keyboard_name_to_key), "dig0", 48);
    f.at(148), f.call(fn::ds_map_set, f.global(global::keyboard_name_to_key), "digit0", 48);
    f.at(149), f.call(fn::ds_map_set, f.global(global::keyboard_name_to_key), "0", 48);
    f.at(150), f.call(fn::ds_map_set, f.global(global::keyboard_key_to_name), 49, "D1");
    f.at(151), f.call(fn::ds_map_set, f.global(global::keyboard_name_to_key), "d1", 49);
    f.at(152), f.call(fn::ds_map_set, f.global(global::keyboard_name_to_key), "dig1", 49);
    f.at(153), f.call(fn::ds_map_set, f.global(global::keyboard_name_to_key), "digit1", 49);
    f.at(154), f.call(fn::ds_map_set, f.global(global::keyboard_name_to_key), "1", 49);
    f.at(155), f.call(fn::ds_map_set, f.global(global::keyboard_key_to_name), 50, "D2");
    f.at(156), f.call(fn::ds_map_set, f.global(global::keyboard_name_to_key), "d2", 50);
    f.at(157), f.call(fn::ds_map_set, f.global(global::keyboard_name_to_key), "dig2", 50);
    f.at(158), f.call(fn::ds_map_set, f.global(global::keyboard_name_to_key), "digit2", 50);
    f.at(159), f.call(fn::ds_map_set, f.global(global::keyboard_name_to_key), "2", 50);
    f.at(160), f.call(fn::ds_map_set, f.global(global::keyboard_key_to_name), 51, "D3");
    f.at(161), f.call(fn::ds_map_set, f.global(global::keyboard_name_to_key), "d3", 51);
    f.at(162), f.call(fn::ds_map_set, f.global(global::keyboard_name_to_key), "dig3", 51);
    f.at(163), f.call(fn::ds_map_set, f.global(global::keyboard_name_to_key), "digit3", 51);
    f.at(164), f.call(fn::ds_map_set, f.global(global::keyboard_name_to_key), "3", 51);
    f.at(165), f.call(fn::ds_map_set, f.global(global::keyboard_key_to_name), 52, "D4");
    f.at(166), f.call(fn::ds_map_set, f.global(global::keyboard_name_to_key), "d4", 52);
    f.at(167), f.call(fn::ds_map_set, f.global(global::keyboard_name_to_key), "dig4", 52);
    f.at(168), f.call(fn::ds_map_set, f.global(global::keyboard_name_to_key), "digit4", 52);
    f.at(169), f.call(fn::ds_map_set, f.global(global::keyboard_name_to_key), "4", 52);
    f.at(170), f.call(fn::ds_map_set, f.global(global::keyboard_key_to_name), 53, "D5");
    f.at(171), f.call(fn::ds_map_set, f.global(global::keyboard_name_to_key), "d5", 53);
    f.at(172), f.call(fn::ds_map_set, f.global(global::keyboard_name_to_key), "dig5", 53);
    f.at(173), f.call(fn::ds_map_set, f.global(global::keyboard_name_to_key), "digit5", 53);
    f.at(174), f.call(fn::ds_map_set, f.global(global::keyboard_name_to_key), "5", 53);
    f.at(175), f.call(fn::ds_map_set, f.global(global::keyboard_key_to_name), 54, "D6");
    f.at(176), f.call(fn::ds_map_set, f.global(global::keyboard_name_to_key), "d6", 54);
    f.at(177), f.call(fn::ds_map_set, f.global(global::keyboard_name_to_key), "dig6", 54);
    f.at(178), f.call(fn::ds_map_set, f.global(global::keyboard_name_to_key), "digit6", 54);
    f.at(179), f.call(fn::ds_map_set, f.global(global::keyboard_name_to_key), "6", 54);
    f.at(180), f.call(fn::ds_map_set, f.global(global::keyboard_key_to_name), 55, "D7");
    f.at(181), f.call(fn::ds_map_set, f.global(global::keyboard_name_to_key), "d7", 55);
    f.at(182), f.call(fn::ds_map_set, f.global(global::keyboard_name_to_key), "dig7", 55);
    f.at(183), f.call(fn::ds_map_set, f.global(global::keyboard_name_to_key), "digit7", 55);
    f.at(184), f.call(fn::ds_map_set, f.global(global::keyboard_name_to_key), "7", 55);
    f.at(185), f.call(fn::ds_map_set, f.global(global::keyboard_key_to_name), 56, "D8");
    f.at(186), f.call(fn::ds_map_set, f.global(global::keyboard_name_to_key), "d8", 56);
    f.at(187), f.call(fn::ds_map_set, f.global(global::keyboard_name_to_key), "dig8", 56);
    f.at(188), f.call(fn::ds_map_set, f.global(global::keyboard_name_to_key), "digit8", 56);
    f.at(189), f.call(fn::ds_map_set, f.global(global::keyboard_name_to_key), "8", 56);
    f.at(190), f.call(fn::ds_map_set, f.global(global::keyboard_key_to_name), 57, "D9");
    f.at(191), f.call(fn::ds_map_set, f.global(global::keyboard_name_to_key), "d9", 57);
    f.at(192), f.call(fn::ds_map_set, f.global(global::keyboard_name_to_key), "dig9", 57);
    f.at(193), f.call(fn::ds_map_set, f.global(global::keyboard_name_to_key), "digit9", 57);
    f.at(194), f.call(fn::ds_map_set, f.global(global::keyboard_name_to_key), "9", 57);
    f.at(196);
    // Covers 24 function keys. Subtracting 111 makes the first one number 1: 112 becomes "F1" and
    // 135 becomes "F24". The bound 136 is excluded. Code 111 itself is the divide key, set below.
    for (vel::Value k = 112; k < 136; k++) {
        f.at(197);
        vel::Value name = "F" + f.call(fn::string, k - 111);
        f.at(198), f.call(fn::ds_map_set, f.global(global::keyboard_key_to_name), k, name);
        f.at(199),
            f.call(fn::ds_map_set, f.global(global::keyboard_name_to_key), f.call(fn::string_lower, name), k);
    }
    // Num Lock and the operator keys of the numeric pad lie outside the ranges of the loops, so
    // they are set one by one.
    f.at(202), f.call(fn::ds_map_set, f.global(global::keyboard_key_to_name), 144, "Numlock");
    f.at(203), f.call(fn::ds_map_set, f.global(global::keyboard_name_to_key), "numlock", 144);
    f.at(204), f.call(fn::ds_map_set, f.global(global::keyboard_key_to_name), 111, "Divide");
    f.at(205), f.call(fn::ds_map_set, f.global(global::keyboard_name_to_key), "divide", 111);
    f.at(206), f.call(fn::ds_map_set, f.global(global::keyboard_name_to_key), "div", 111);
    f.at(207), f.call(fn::ds_map_set, f.global(global::keyboard_name_to_key), "numdiv", 111);
    // Replaces the entry made for 191 above, so "/" now gives 111. Moving this line above that one
    // would turn the result round. The display names of both keys are unaffected, because they
    // live in the other map under different codes.
    f.at(208), f.call(fn::ds_map_set, f.global(global::keyboard_name_to_key), "/", 111);
    f.at(209), f.call(fn::ds_map_set, f.global(global::keyboard_key_to_name), 106, "Multiply");
    f.at(210), f.call(fn::ds_map_set, f.global(global::keyboard_name_to_key), "multiply", 106);
    f.at(211), f.call(fn::ds_map_set, f.global(global::keyboard_name_to_key), "mul", 106);
    f.at(212), f.call(fn::ds_map_set, f.global(global::keyboard_name_to_key), "nummul", 106);
    f.at(213), f.call(fn::ds_map_set, f.global(global::keyboard_name_to_key), "*", 106);
    f.at(214), f.call(fn::ds_map_set, f.global(global::keyboard_key_to_name), 107, "Add");
    f.at(215), f.call(fn::ds_map_set, f.global(global::keyboard_name_to_key), "add", 107);
    f.at(216), f.call(fn::ds_map_set, f.global(global::keyboard_name_to_key), "plus", 107);
    // "plus" and "+" mean the numeric pad key, 107, and not the key that shares "=" on a US
    // layout. The same holds for "minus" and "-", which give 109 below.
    f.at(217), f.call(fn::ds_map_set, f.global(global::keyboard_name_to_key), "numadd", 107);
    f.at(218), f.call(fn::ds_map_set, f.global(global::keyboard_name_to_key), "+", 107);
    f.at(219), f.call(fn::ds_map_set, f.global(global::keyboard_key_to_name), 109, "Subtract");
    f.at(220), f.call(fn::ds_map_set, f.global(global::keyboard_name_to_key), "subtract", 109);
    f.at(221), f.call(fn::ds_map_set, f.global(global::keyboard_name_to_key), "minus", 109);
    f.at(222), f.call(fn::ds_map_set, f.global(global::keyboard_name_to_key), "numsub", 109);
    f.at(223), f.call(fn::ds_map_set, f.global(global::keyboard_name_to_key), "-", 109);
    // The decimal key of the numeric pad. It does not take over "." or "period", which stay with
    // 190, nor "del" and "delete", which stay with 46; its own aliases all begin with "num".
    f.at(224), f.call(fn::ds_map_set, f.global(global::keyboard_key_to_name), 110, "NumpadDelete");
    f.at(225), f.call(fn::ds_map_set, f.global(global::keyboard_name_to_key), "numpaddelete", 110);
    f.at(226), f.call(fn::ds_map_set, f.global(global::keyboard_name_to_key), "numdel", 110);
    f.at(227), f.call(fn::ds_map_set, f.global(global::keyboard_name_to_key), "numperiod", 110);
    f.at(229);
    // The ten digits of the numeric pad, 96 to 105. Subtracting 96 gives the digit, so 103 becomes
    // "Numpad7". The digit is kept in a variable because the short alias below needs it too.
    for (vel::Value k = 96; k < 106; k++) {
        f.at(230);
        vel::Value digit = f.call(fn::string, k - 96);
        f.at(231);
        vel::Value name = "Numpad" + digit;
        f.at(232), f.call(fn::ds_map_set, f.global(global::keyboard_key_to_name), k, name);
        f.at(233),
            f.call(fn::ds_map_set, f.global(global::keyboard_name_to_key), f.call(fn::string_lower, name), k);
        // Adds the short form, so "numpad7" and "num7" both give 103. Only the long form is a
        // display name. None of the other "num" aliases, such as "numdel" or "numadd", ends in a
        // digit, so they cannot clash.
        f.at(234), f.call(fn::ds_map_set, f.global(global::keyboard_name_to_key),
                          f.call(fn::string_lower, "Num" + digit), k);
    }
    f.at(236), f.call(fn::ds_map_set, f.global(global::keyboard_name_to_key), "", 0);
    // Code 0 stands for no key. "none" gives 0, which differs from the -1 that keyboard_key_string
    // returns for an unknown name, so a caller can tell a deliberate absence from a misspelling.
    f.at(237), f.call(fn::ds_map_set, f.global(global::keyboard_name_to_key), "none", 0);
    // The display name for 0 has to be set here, because the loop below starts at 1.
    f.at(238), f.call(fn::ds_map_set, f.global(global::keyboard_key_to_name), 0, "None");
    f.at(240);
    // Gives every code from 1 to 255 a numbered name, so that even a key without an entry above
    // can be shown and read back. Code 7, for example, displays as "Key7", and "key7" gives 7.
    for (vel::Value k = 1; k < 256; k++) {
        f.at(241);
        vel::Value name = "Key" + f.call(fn::string, k);
        // Spares the names set above: without this test, 65 would display as "Key65" instead of
        // "A".
        if (f.at(242), !(f.call(fn::ds_map_exists, f.global(global::keyboard_key_to_name), k) > 0.5)) {
            f.at(243), f.call(fn::ds_map_set, f.global(global::keyboard_key_to_name), k, name);
        }
        // Outside the test on purpose of the lookup: the numbered spelling works for named keys
        // too, so "key65" and "a" both give 65. No other alias begins with "key" and a number, so
        // nothing above is overwritten.
        f.at(245),
            f.call(fn::ds_map_set, f.global(global::keyboard_name_to_key), f.call(fn::string_lower, name), k);
    }
}

// Looks the code up as it is, without conversion. After key_to_string_init, whole codes from 0 to
// 255 are all present, so the fallback is for values outside that range, such as the -1 that
// keyboard_key_string returns for an unknown name.
VEL_SCRIPT(keyboard_key_name) {
    vel::Frame f(__func__, self, other, result);
    vel::Value key = vel::Arg(argc, args, 0);
    vel::Value name = f.call(fn::ds_map_find_value, f.global(global::keyboard_key_to_name), key);
    // ds_map_find_value returns undefined for a missing key. Replacing it here means the caller
    // gets a string in either case and can join or draw it without a test of its own.
    if (f.at(1), ValueKind(&name) == VALUE_UNDEFINED) return f.at(2), f.ret("");
    return f.at(3), f.ret(name);
}

// The reverse lookup: takes a name and returns a code. Lowering the name makes the case
// irrelevant, so "LShift", "LSHIFT" and "lshift" all give 160. Nothing else is adjusted: spaces
// are not trimmed, so "Page Up" is not found while "PageUp" gives 33.
VEL_SCRIPT(keyboard_key_string) {
    vel::Frame f(__func__, self, other, result);
    vel::Value name = vel::Arg(argc, args, 0);
    vel::Value key =
        f.call(fn::ds_map_find_value, f.global(global::keyboard_name_to_key), f.call(fn::string_lower, name));
    // The test is for undefined and not for a value of 0, because 0 is a valid result, the one
    // stored for "none". Unknown names give -1, which is no key code in the map.
    if (f.at(1), ValueKind(&key) == VALUE_UNDEFINED) return f.at(2), f.ret(-1);
    return f.at(3), f.ret(key);
}
