// A hit on the heroine, her stomp chain and her death: a hit costs the form, or in the basic form a hit
// point, and throws her back; a stomp pays experience by the chain; a death takes one life, once per room.
#include "game_assets.h"
#include "game_code.h"

VEL_SCRIPT(brisella_take_damage) {
    vel::Frame f(__func__, self, other, result);
    if (!f.call(fn::instance_exists, game_assets::obj_brisella) ||
        vel::Value(f.of(game_assets::obj_brisella, slot::invulnerable)))
        return f.at(1), f.ret(false);
    if (f.at(2), f.global(global::current_power_up) != f.global(global::power_up)[0]) {
        f.at(3), f.run(vel_Script_powerup_switch, f.global(global::power_up)[0]);
    } else {
        f.at(5), f.global(global::hp) -= 1;
        if (f.at(6), f.global(global::hp) <= 0) {
            f.at(7), f.run(vel_Script_brisella_die, f[var::object_index] == game_assets::obj_turned_fire);
            return f.at(8), f.ret(false);
        }
    }
    f.at(11);
    VEL_WITH(game_assets::obj_brisella) {
        f.at(12), f[slot::damaged] = true;
        f.at(13), f.call(fn::audio_play_sound, game_assets::snd_brisella_damage, 0, false);
        f.at(14), f[slot::floating] = false;
        f.at(15), f[slot::vsp] = -5;
        f.at(16), f[slot::invulnerable] = true;
        f.at(17), f[var::y] -= 1;
        f.at(18), f[slot::spd] = 0;
        f.at(19), f[slot::rhs] = 0;
    }
    return f.at(21), f.ret(true);
}

VEL_SCRIPT(brisella_die) {
    vel::Frame f(__func__, self, other, result);
    vel::Value cause = false;
    if (f.at(1), argc > 0) f.at(2), cause = vel::Arg(argc, args, 0);
    if (f.at(3), vel::Value(f.of(game_assets::obj_controller, slot::brisella_died))) return;
    f.at(4), f.global(global::live_count) -= 1;
    f.at(5), f.global(global::current_power_up) = f.global(global::power_up)[0];
    f.at(6), f.of(game_assets::obj_controller, slot::brisella_died) = true;
    f.at(7);
    vel::Value dead = f.run(vel_Script_instance_create_v, f.of(game_assets::obj_brisella, var::x),
                            f.of(game_assets::obj_brisella, var::y), game_assets::obj_brisella_dead, cause);
    f.at(8), f.of(dead, var::image_xscale) = f.of(game_assets::obj_brisella, var::image_xscale);
    f.at(9), f.call(fn::instance_destroy, game_assets::obj_brisella);
    f.at(10), f.call(fn::audio_play_sound, game_assets::snd_death, 0, false);
}

// A stomp (self the stomped enemy): the n-th of a chain gives n times the enemy's experience; from the
// fourth on each gives a life instead of the text.
VEL_SCRIPT(brisella_handle_combo) {
    vel::Frame f(__func__, self, other, result);
    if (f.global(global::combo_count) < f.global(global::combo_max_count)) {
        f.at(1), f.global(global::combo_count) += 1;
        f.at(2), f.run(vel_Script_add_exp, f[slot::my_exp] * f.global(global::combo_count));
    } else {
        f.at(4), f.global(global::live_count) += 1;
        f.at(5), f.run(vel_Script_instance_create_v, f[var::x], f[var::y], game_assets::obj_fluctuating_text,
                       "1UP!");
        f.at(6), f.call(fn::audio_play_sound, game_assets::snd_1up_mushroom, 0, false);
        f.at(7), f.run(vel_Script_add_exp, f[slot::my_exp] * f.global(global::combo_count), true);
    }
    f.at(9), f.run(vel_Script_play_sound, f.global(global::combo_sound)[f.global(global::combo_count)]);
}
