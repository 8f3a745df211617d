// The coins: the placed coin counted on touch, the P switch's hidden coin, the coin a block throws up
// (counted when its sparkle ends), and the coloured sparkle.
#include "game_assets.h"
#include "game_code.h"

VEL_EVENT(obj_coin, Create, 0) {
    vel::Frame f(__func__, self, other);
    f[var::image_speed] = 0.1;
}

// Counted once: from the touch on it shows its sparkle.
VEL_EVENT(obj_coin, Collision, 0) {
    vel::Frame f(__func__, self, other);
    if (f[var::visible] && f[var::sprite_index] == game_assets::spr_coin) {
        f.at(1), f.run(vel_Script_add_coin);
        f.at(2), f.call(fn::audio_play_sound, game_assets::snd_coin, 0, false);
        f.at(3), f[var::sprite_index] = game_assets::spr_coin_sparkle;
        f.at(4), f[var::image_speed] = 0.15;
        f.at(5), f[var::image_index] = 0;
    }
}

// Animation End.
VEL_EVENT(obj_coin, Other, 7) {
    vel::Frame f(__func__, self, other);
    if (f[var::sprite_index] == game_assets::spr_coin_sparkle) f.at(1), f.call(fn::instance_destroy);
}

VEL_EVENT(obj_p_coin, Create, 0) {
    vel::Frame f(__func__, self, other);
    f.call(fn::event_inherited);
    f.at(1), f[var::sprite_index] = game_assets::spr_coin;
}

// The P switch's time is up: an uncollected coin hides again.
VEL_EVENT(obj_p_coin, Alarm, 0) {
    vel::Frame f(__func__, self, other);
    f[var::visible] = 0;
}

VEL_EVENT(obj_p_coin, Step, 0) {
    vel::Frame f(__func__, self, other);
    if (f.global(global::pause)) f.at(1), f.run(vel_Script_make_standin, f[var::id]);
}

VEL_EVENT(obj_coin_jump, Create, 0) {
    vel::Frame f(__func__, self, other);
    f[var::image_speed] = 0;
    f.at(1), f[var::vspeed] = -8;
}

// It stops 56 px above where it came out, with the coin sound.
VEL_EVENT(obj_coin_jump, Step, 0) {
    vel::Frame f(__func__, self, other);
    if (f[var::vspeed] != 0) {
        if (f.at(1), f[var::y] < f[var::ystart] - 48) {
            f.at(2), f[var::vspeed] = 0;
            f.at(3), f[var::sprite_index] = game_assets::spr_coin_sparkle;
            f.at(4), f.call(fn::audio_play_sound, game_assets::snd_coin, 0, false);
            f.at(5), f[var::image_speed] = 0.15;
        }
    }
}

// Animation End: only the sparkle ends an animation, and then the coin counts.
VEL_EVENT(obj_coin_jump, Other, 7) {
    vel::Frame f(__func__, self, other);
    f.run(vel_Script_add_coin);
    f.at(1), f.call(fn::instance_destroy);
}

// Colour 0 green, 1 red, 2 blue; any other keeps the red sparkle.
VEL_EVENT(obj_sparkle, Create, 0) {
    vel::Frame f(__func__, self, other);
    f[var::image_speed] = 0.1;
    f.at(1);
    vel::Value colour = f.global(global::g_ct_argument)[0];
    f.at(2), f[var::depth] = -2;
    if (f.at(3), colour == 2)
        f.at(4), f[var::sprite_index] = game_assets::spr_blue_sparkle;
    else if (f.at(5), colour == 1)
        f.at(6), f[var::sprite_index] = game_assets::spr_red_sparkle;
    else if (f.at(7), colour == 0)
        f.at(8), f[var::sprite_index] = game_assets::spr_green_sparkle;
}

// Animation End.
VEL_EVENT(obj_sparkle, Other, 7) {
    vel::Frame f(__func__, self, other);
    f.call(fn::instance_destroy);
}

VEL_EVENT(obj_diamond, Create, 0) {
    vel::Frame f(__func__, self, other);
    f[var::image_speed] = 0;
}

// Counted once; the text shows the new total at the diamond's centre, the sparkle is centred on it.
VEL_EVENT(obj_diamond, Collision, 0) {
    vel::Frame f(__func__, self, other);
    if (f[var::sprite_index] == game_assets::spr_diamond) {
        f.at(1), f.run(vel_Script_play_sound, game_assets::snd_collectable);
        f.at(2), f.global(global::diamonds) += 1;
        f.at(3), f.run(vel_Script_instance_create_v, f[var::x] + 31, f[var::y] + 24,
                       game_assets::obj_fluctuating_text, f.call(fn::string, f.global(global::diamonds)));
        f.at(4), f[var::sprite_index] = game_assets::spr_diamond_sparkle;
        f.at(5), f[var::image_speed] = 0.15;
        f.at(6), f[var::x] += 15;
        f.at(7), f[var::y] += 8;
    }
}

// Animation End.
VEL_EVENT(obj_diamond, Other, 7) {
    vel::Frame f(__func__, self, other);
    f.call(fn::instance_destroy);
}
