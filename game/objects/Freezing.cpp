// The still look-alike of a frozen mover, the invisible keeper of an enemy frozen far from the heroine,
// and the fading after-image.
#include "game_assets.h"
#include "game_code.h"

VEL_EVENT(obj_standin, Create, 0) {
    vel::Frame f(__func__, self, other);
    f[slot::original] = f.global(global::g_ct_argument)[0];
    f.at(1), f[slot::is_brisella] = f.global(global::g_ct_argument)[1];
    f.at(2), f[slot::created_by_pause] = 1;
}

VEL_EVENT(obj_standin, Step, 1) {
    vel::Frame f(__func__, self, other);
}

VEL_EVENT(obj_standin, Draw, 0) {
    vel::Frame f(__func__, self, other);
    if (f[slot::is_brisella])
        f.at(1), f.run(vel_Script_brisella_draw_self);
    else
        f.at(3), f.call(fn::draw_self);
}

VEL_EVENT(obj_fake, Create, 0) {
    vel::Frame f(__func__, self, other);
    f[slot::original] = f.global(global::g_ct_argument)[0];
}

VEL_EVENT(obj_fake, Step, 0) {
    vel::Frame f(__func__, self, other);
    if (!f.call(fn::instance_exists, game_assets::obj_brisella)) return;
    // The flying fairies freeze beyond 1000 and wake below 960, so one at 980 keeps whichever
    // state it has instead of flipping at a single border.
    if (f.at(2), f.call(fn::distance_to_object, game_assets::obj_brisella) < 960) {
        f.at(3), f.call(fn::instance_activate_object, f[slot::original]);
        f.at(4), f.call(fn::instance_destroy);
    }
}

VEL_EVENT(obj_afterimage, Step, 0) {
    vel::Frame f(__func__, self, other);
    f[var::image_alpha] -= 0.12;
    // From alpha 1 it stands at 0.04 after eight steps and goes on the ninth.
    if (f.at(1), f[var::image_alpha] <= 0) f.at(2), f.call(fn::instance_destroy);
}
