// Stand-ins until the save file's scripts are written: empty bodies at their indices, so the Save System
// test module links; and the module layer's text of a value, which the test framework's messages use.
#include "game_code.h"

VEL_SCRIPT(save_system_load_data) {
    vel::Frame f(__func__, self, other, result);
}

VEL_SCRIPT(save_system_unlock_page) {
    vel::Frame f(__func__, self, other, result);
}

VEL_SCRIPT(save_system_read_page) {
    vel::Frame f(__func__, self, other, result);
}

VEL_SCRIPT(save_system_bool_array_to_string) {
    vel::Frame f(__func__, self, other, result);
}

VEL_SCRIPT(save_system_string_to_bool_array) {
    vel::Frame f(__func__, self, other, result);
}

// "null" for undefined, a string as it is, a number with up to 16 decimals and no trailing zeros,
// anything else as `string` writes it.
VEL_SCRIPT(ui_Std_string) {
    vel::Frame f(__func__, self, other, result);
    vel::Value value = vel::Arg(argc, args, 0);
    if (f.call(fn::is_undefined, value)) return f.ret("null");
    if (f.at(1), f.call(fn::is_string, value)) return f.ret(value);
    if (f.at(2), !f.call(fn::is_real, value)) return f.ret(f.call(fn::string, value));
    f.at(3);
    vel::Value text = f.call(fn::string_format, value, 0, 16);
    while (f.at(4), f.call(fn::string_char_at, text, f.call(fn::string_length, text)) == "0")
        f.at(5), text = f.call(fn::string_delete, text, f.call(fn::string_length, text), 1);
    if (f.at(6), f.call(fn::string_char_at, text, f.call(fn::string_length, text)) == ".")
        f.at(7), text = f.call(fn::string_delete, text, f.call(fn::string_length, text), 1);
    return f.at(8), f.ret(text);
}
