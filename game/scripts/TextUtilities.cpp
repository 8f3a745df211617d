// Text drawn with an outline or with colour codes, word wrapping, splitting, and the module code's log
// call. They draw in the font, alignment and alpha the caller has set.
#include "game_code.h"

VEL_SCRIPT(draw_text_outlined) {
    vel::Frame f(__func__, self, other, result);
    vel::Value x = vel::Arg(argc, args, 0);
    vel::Value y = vel::Arg(argc, args, 1);
    vel::Value text = vel::Arg(argc, args, 2);
    vel::Value colour = vel::Arg(argc, args, 3);
    vel::Value outline = vel::Arg(argc, args, 4);
    vel::Value width = 1;
    if (f.at(1), argc > 5) width = vel::Arg(argc, args, 5);
    f.at(2);
    vel::Value kept = f.call(fn::draw_get_color);
    f.at(3), f.call(fn::draw_set_colour, outline);
    f.at(4), f.call(fn::draw_text, x - width, y, text);
    f.at(5), f.call(fn::draw_text, x + width, y, text);
    f.at(6), f.call(fn::draw_text, x, y - width, text);
    f.at(7), f.call(fn::draw_text, x, y + width, text);
    f.at(8), f.call(fn::draw_set_colour, colour);
    f.at(9), f.call(fn::draw_text, x, y, text);
    f.at(10), f.call(fn::draw_set_colour, kept);
}

VEL_SCRIPT(draw_text_outlined_ext) {
    vel::Frame f(__func__, self, other, result);
    vel::Value x = vel::Arg(argc, args, 0);
    vel::Value y = vel::Arg(argc, args, 1);
    vel::Value text = vel::Arg(argc, args, 2);
    vel::Value colour = vel::Arg(argc, args, 3);
    vel::Value outline = vel::Arg(argc, args, 4);
    vel::Value width = vel::Arg(argc, args, 5);
    vel::Value separation = vel::Arg(argc, args, 6);
    vel::Value line_width = vel::Arg(argc, args, 7);
    vel::Value kept = f.call(fn::draw_get_color);
    f.at(1), f.call(fn::draw_set_colour, outline);
    f.at(2), f.call(fn::draw_text_ext, x - width, y, text, separation, line_width);
    f.at(3), f.call(fn::draw_text_ext, x + width, y, text, separation, line_width);
    f.at(4), f.call(fn::draw_text_ext, x, y - width, text, separation, line_width);
    f.at(5), f.call(fn::draw_text_ext, x, y + width, text, separation, line_width);
    f.at(6), f.call(fn::draw_set_colour, colour);
    f.at(7), f.call(fn::draw_text_ext, x, y, text, separation, line_width);
    f.at(8), f.call(fn::draw_set_colour, kept);
}

// Draws character by character: before each one the rest of its word (colour codes left out) is
// measured from the pen, and the line breaks when it does not fit. A backslash and a letter pick the
// colour of what follows.
VEL_SCRIPT(draw_text_special) {
    vel::Frame f(__func__, self, other, result);
    vel::Value x = vel::Arg(argc, args, 0);
    vel::Value y = vel::Arg(argc, args, 1);
    vel::Value text = vel::Arg(argc, args, 2);
    vel::Value max_width = vel::Arg(argc, args, 3);
    vel::Value colour = vel::Arg(argc, args, 4);
    vel::Value limit = 99999;
    if (f.at(1), max_width == -1) max_width = 99999;
    if (f.at(2), argc > 5 && vel::Arg(argc, args, 5) != -1) limit = vel::Arg(argc, args, 5);
    f.at(3);
    vel::Value i = 0;
    vel::Value dx = 0;
    vel::Value line = 0;
    vel::Value code = "";
    f.at(4), f[slot::_line_height] = f.call(fn::string_height, "ABDCEFGHIJKLMNOPQRSTUVWXYZ");
    f.at(5), f[slot::modifier_adjust] = 0;
    f.at(6), f.call(fn::draw_set_colour, colour);
    while (f.at(7), i <= f.call(fn::string_length, text) && i <= limit) {
        f.at(8), i += 1;
        vel::Value word = "";
        vel::Value count = 0;
        if (f.at(9), f.call(fn::string_char_at, text, i) == "\\") {
            f.at(10), i += 1;
            f.at(11), code = f.call(fn::string_char_at, text, i);
            f.at(12), i += 1;
        }
        while (f.at(14), f.call(fn::string_char_at, text, i) != " " && i <= f.call(fn::string_length, text)) {
            if (f.at(15), f.call(fn::string_char_at, text, i) == "\\") {
                f.at(16), i += 2;
                f.at(17), count += 2;
            } else {
                f.at(19), word += f.call(fn::string_char_at, text, i);
                f.at(20), i += 1;
                f.at(21), count += 1;
            }
        }
        if (f.at(24), dx + f.call(fn::string_width, word) - f[slot::modifier_adjust] >= max_width) {
            f.at(25), dx = 0;
            f.at(26), line += 1;
        }
        f.at(28), i -= count;
        f.at(29), f[slot::current_char] = f.call(fn::string_char_at, text, i);
        if (f.at(30), code == "R") f.call(fn::draw_set_colour, 255);      // c_red
        if (f.at(31), code == "G") f.call(fn::draw_set_colour, 32768);    // c_green
        if (f.at(32), code == "B") f.call(fn::draw_set_colour, 16711680); // c_blue
        if (f.at(33), code == "N") f.call(fn::draw_set_colour, colour);
        if (f.at(34), code == "P") f.call(fn::draw_set_colour, 8388736);  // c_purple
        if (f.at(35), code == "O") f.call(fn::draw_set_colour, 4235519);  // c_orange
        if (f.at(36), code == "A") f.call(fn::draw_set_colour, 16776960); // c_aqua
        f.at(37), f.call(fn::draw_text, x + dx, y + line * f[slot::_line_height], f[slot::current_char]);
        f.at(38), dx += f.call(fn::string_width, f[slot::current_char]);
    }
}

// Breaks at the last blank that fits (the blank stays at the end of its line); a word wider than the
// width is broken only when asked. Any number as the line break means "#".
VEL_SCRIPT(string_wordwrap_width) {
    vel::Frame f(__func__, self, other, result);
    vel::Value text = vel::Arg(argc, args, 0);
    vel::Value width = vel::Arg(argc, args, 1);
    vel::Value line_break = vel::Arg(argc, args, 2);
    vel::Value break_long_words = vel::Arg(argc, args, 3);
    vel::Value last_space = -1;
    vel::Value pos = 1;
    vel::Value str = text;
    vel::Value out = "";
    if (f.at(1), f.call(fn::is_real, line_break)) line_break = "#";
    while (f.at(2), pos <= f.call(fn::string_length, str)) {
        if (f.at(3), f.call(fn::string_width, f.call(fn::string_copy, str, 1, pos)) > width) {
            if (f.at(4), last_space != -1) {
                f.at(5),
                    out = out + f.call(fn::string_copy, str, 1, last_space) + f.call(fn::string, line_break);
                f.at(6), str = f.call(fn::string_copy, str, last_space + 1,
                                      f.call(fn::string_length, str) - last_space);
                f.at(7), pos = 1;
                f.at(8), last_space = -1;
            } else if (f.at(9), break_long_words) {
                f.at(10),
                    out = out + f.call(fn::string_copy, str, 1, pos - 1) + f.call(fn::string, line_break);
                f.at(11), str = f.call(fn::string_copy, str, pos, f.call(fn::string_length, str) - (pos - 1));
                f.at(12), pos = 1;
                f.at(13), last_space = -1;
            }
        }
        if (f.at(16), f.call(fn::string_char_at, str, pos) == " ") last_space = pos;
        f.at(17), pos += 1;
    }
    if (f.at(19), f.call(fn::string_length, str) > 0) out += str;
    return f.at(20), f.ret(out);
}

VEL_SCRIPT(string_split) {
    vel::Frame f(__func__, self, other, result);
    vel::Value text = vel::Arg(argc, args, 0);
    vel::Value separator = vel::Arg(argc, args, 1);
    vel::Value rest = text;
    vel::Value index = 0;
    f.at(1);
    vel::Value pieces = f.call(fn::array_create, f.call(fn::string_count, separator, rest) + 1);
    vel::Value p;
    while (f.at(2), (p = f.call(fn::string_pos, separator, rest)) > 0) {
        f.at(3), f.call(fn::array_set, pieces, index, f.call(fn::string_copy, rest, 1, p - 1));
        f.at(4), index += 1;
        f.at(5), rest = f.call(fn::string_delete, rest, 1, p);
    }
    f.at(7), f.call(fn::array_set, pieces, index, rest);
    return f.at(8), f.ret(pieces);
}

// Writes the values to the debug output, joined by blanks. A first value that is not a string is
// converted too: a number first (as the high-score line has) would otherwise stop the game when the
// next value is added to it.
VEL_SCRIPT(trace) {
    vel::Frame f(__func__, self, other, result);
    vel::Value message = vel::Arg(argc, args, 0);
    if (f.at(1), !f.call(fn::is_string, message)) message = f.call(fn::string, message);
    f.at(2);
    for (int32_t i = 1; i < argc; ++i)
        f.at(3), message = message + " " + f.call(fn::string, vel::Arg(argc, args, i));
    f.at(4), f.call(fn::show_debug_message, message);
    return f.at(5), f.ret(message);
}
