// obj_debug: the developer overlay of the first room, carried through every room. It samples the real
// frame rate once a second; it makes itself invisible, so its Draw event (the rate and the build banner
// near the left edge of the view) runs only for a developer who shows it.
#include "game_code.h"

VEL_EVENT(obj_debug, Create, 0) {
    vel::Frame f(__func__, self, other);
    f[var::visible] = 0;
    f.at(1), f[var::alarm][1] = f[var::room_speed] * 1;
    f.at(2), f[slot::current_fps] = f[var::fps_real];
    f.at(3), f[var::depth] = -999999999;
    f.at(4), f[slot::build] = "DEBUG BUILD 0.1.5 (TALGEN ONLY)";
}

// Re-armed with the room speed of the moment, so a change of speed counts from the next sample on.
VEL_EVENT(obj_debug, Alarm, 1) {
    vel::Frame f(__func__, self, other);
    f[slot::current_fps] = f[var::fps_real];
    f.at(1), f[var::alarm][1] = f[var::room_speed] * 1;
}

VEL_EVENT(obj_debug, Step, 0) {
    vel::Frame f(__func__, self, other);
}

VEL_EVENT(obj_debug, Draw, 0) {
    vel::Frame f(__func__, self, other);
    f.call(fn::draw_set_alpha, 1);
    f.at(1), f.call(fn::draw_set_font, f.global(global::font_textbox));
    f.at(2), f.call(fn::draw_set_halign, 0); // fa_left
    f.at(3), f.call(fn::draw_set_valign, 0); // fa_top
    f.at(4), f.run(vel_Script_draw_text_outlined, f[var::view_xview][0] + 32, f[var::view_yview][0] + 332,
                   "FPS = " + f.call(fn::string, f[slot::current_fps]), 16777215, 0); // c_white, c_black
    f.at(5), f.run(vel_Script_draw_text_outlined, f[var::view_xview][0] + 32, f[var::view_yview][0] + 362,
                   f[slot::build], 255, 0); // c_red, c_black
}
