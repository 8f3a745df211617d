// The coin bookkeeping: an extra life every hundred coins, the course's count and the score.
#include "game_assets.h"
#include "game_code.h"

VEL_SCRIPT(add_coin) {
    vel::Frame f(__func__, self, other, result);
    f.global(global::coins) += 1;
    if (f.at(1), f.global(global::coins) >= 100) {
        f.at(2), f.global(global::coins) = 0;
        f.at(3), f.global(global::live_count) += 1;
        f.at(4), f.run(vel_Script_play_sound, game_assets::snd_1up_mushroom);
        f.at(5), f.run(vel_Script_instance_create_v, f[var::x], f[var::y], game_assets::obj_fluctuating_text,
                       "1UP");
    }
    f.at(7), f.global(global::coins_this_course) += 1;
    f.at(8), f.global(global::score_points) += 100;
}
