// The bump of a question block that the heroine's rise stopped against, run on the block: it reveals a
// hidden block, starts the bump, throws up a mushroom standing on it, pushes her out below it and sounds
// once per contact. The block's own events carry out the bump and the release.
#include "game_assets.h"
#include "game_code.h"
#include "game/BuiltinConstants.h"

VEL_SCRIPT(surprise_block_bump) {
    vel::Frame f(__func__, self, other, result);
    if (f.of(game_assets::obj_brisella, slot::vsp) > 0) return;
    f.at(1), f.call(fn::show_debug_message, "Collided, vspeed was <= 0!");
    if (f.at(2), f[slot::moved] == 0) {
        if (f.at(3), f[slot::dead] == 0 && f[slot::jumping] == 0 && f[slot::falling] == 0) {
            f.at(4), f[slot::jumping] = 1;
            f.at(5);
            vel::Value mushroom =
                f.call(fn::collision_line, f[var::x], f[var::y] - 1, f[var::x] + f[var::sprite_width],
                       f[var::y] - 1, game_assets::obj_base_mushroom, false, false);
            if (f.at(6), mushroom != noone) {
                f.at(7), f.of(mushroom, slot::vsp) = -6;
                f.at(8), f.of(mushroom, var::y) -= 3;
            }
        }
        // The pushes move her at most the block's height and her own: a block placed over solid ground
        // cannot hold the step here.
        f.at(11);
        vel::Value most = f[var::sprite_height] + f.of(game_assets::obj_brisella, var::bbox_bottom) -
                          f.of(game_assets::obj_brisella, var::bbox_top) + 1;
        if (f.at(12), !f[var::visible]) {
            f.at(13), f[var::visible] = true;
            f.at(14), f[var::solid] = true;
            f.at(15);
            for (vel::Real moved_down = 0;
                 moved_down < most &&
                 f.call(fn::collision_line, f[var::bbox_left], f[var::bbox_bottom] + 1, f[var::bbox_right],
                        f[var::bbox_bottom] + 1, game_assets::obj_brisella, false, false) != noone;
                 moved_down += 1)
                f.at(16), f.of(game_assets::obj_brisella, var::y) += 1;
        }
        f.at(18);
        for (vel::Real moved_down = 0; moved_down < most && f.of(game_assets::obj_brisella, var::bbox_top) <
                                                                f[var::y] + f[var::sprite_height];
             moved_down += 1)
            f.at(19), f.of(game_assets::obj_brisella, var::y) += 1;
        f.at(20), f.of(game_assets::obj_brisella, slot::vsp) = 0;
        f.at(21), f[slot::moved] = 1;
    }
    if (f.at(23), f[slot::already_colided] == 0) {
        f.at(24), f.call(fn::audio_play_sound, game_assets::snd_bump, 0, false);
        f.at(25), f[slot::already_colided] = 1;
    }
    return f.at(27), f.ret(0);
}
