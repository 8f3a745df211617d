// The frame around a cutscene: the HUD fades out and two black bars slide in, the cutscene script plays
// meanwhile; once it has ended the bars slide out and the HUD fades in before the cutscene is finished.
#include "game_assets.h"
#include "game_code.h"
#include "game/BuiltinConstants.h"

VEL_EVENT(obj_cutscene_manager, Create, 0) {
    vel::Frame f(__func__, self, other);
    f[slot::hud_fadeout] = 1;
    f.at(1), f[slot::hud_fadein] = 0;
    f.at(2), f[slot::cutscene_script] = f.global(global::g_ct_argument)[0];
    f.at(3), f[slot::__cutscene_data] = f.execute(f[slot::cutscene_script], 0);
    f.at(4), f[slot::__cutscene_timer] = 1;
    f.at(5), f[slot::letterbox_y] = 0;
}

VEL_EVENT(obj_cutscene_manager, Step, 0) {
    vel::Frame f(__func__, self, other);
    if (f[slot::hud_fadeout]) {
        f.at(1),
            f.global(global::hud_alpha) = f.run(vel_Script_approach, f.global(global::hud_alpha), 0, 0.05);
        if (f.at(2), f.global(global::hud_alpha) == 0) {
            f.at(3), f[slot::letterbox_y] = f.run(vel_Script_approach, f[slot::letterbox_y], 32, 1);
            if (f.at(4), f[slot::letterbox_y] == 32) f.at(5), f[slot::hud_fadeout] = 0;
        }
    } else if (f.at(7), f[slot::hud_fadein]) {
        f.at(8), f[slot::letterbox_y] = f.run(vel_Script_approach, f[slot::letterbox_y], 0, 1);
        if (f.at(9), f[slot::letterbox_y] == 0) {
            f.at(10), f.global(global::hud_alpha) =
                          f.run(vel_Script_approach, f.global(global::hud_alpha), 1, 0.05);
            if (f.at(11), f.global(global::hud_alpha) == 1) f.at(12), f.run(vel_Script_cutscene_finish);
        }
    }
    f.at(15), f.run(vel_Script_cutscene_play);
}

// Draw End: the two bars over view 0, also when they have no height.
VEL_EVENT(obj_cutscene_manager, Draw, 73) {
    vel::Frame f(__func__, self, other);
    f.call(fn::draw_set_alpha, 1);
    f.at(1), f.call(fn::draw_set_colour, c_black);
    f.at(2), f.call(fn::draw_rectangle, f[var::view_xview][0], f[var::view_yview][0],
                    f[var::view_xview][0] + f[var::view_wview][0],
                    f[var::view_yview][0] + f[slot::letterbox_y], 0);
    f.at(3), f.call(fn::draw_rectangle, f[var::view_xview][0],
                    f[var::view_yview][0] + f[var::view_hview][0] - f[slot::letterbox_y],
                    f[var::view_xview][0] + f[var::view_wview][0],
                    f[var::view_yview][0] + f[var::view_hview][0], 0);
}
