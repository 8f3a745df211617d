// The switches she lands on: a palace switch turns on its colour of blocks, freezes her with the palace's
// message and leads on to the next course's card; the P switch shows the P coins for a while. The
// coloured blocks are item blocks only while their colour is on, passable outlines otherwise.
#include "game_assets.h"
#include "game_code.h"
#include "game/BuiltinConstants.h"

VEL_EVENT(obj_switch, Create, 0) {
    vel::Frame f(__func__, self, other);
    f[var::image_speed] = 0;
    f.at(1), f[slot::stomped] = 0;
    f.at(2), f[slot::my_switch] = 0;
    f.at(3), f[slot::first_frame] = 0;
    f.at(4), f[slot::last_frame] = 2;
    f.at(5), f[slot::current_frame] = 0;
    f.at(6), f[slot::stomped_frame] = 0;
    f.at(7), f[slot::vsp] = 0;
    f.at(8), f[var::alarm][1] = 2;
}

// Two steps on, when the creation code has named the colour.
VEL_EVENT(obj_switch, Alarm, 1) {
    vel::Frame f(__func__, self, other);
    f[slot::first_frame] = f[slot::my_switch] * 4;
    f.at(1), f[slot::last_frame] = f[slot::first_frame] + 2;
    f.at(2), f[slot::stomped_frame] = f[slot::last_frame] + 1;
    f.at(3), f[slot::current_frame] = 0;
}

// Landed on (her feet at most 6 px below its top): pressed for good, she is frozen behind a look-alike
// that the message box leaves alone, and the course music fades.
VEL_EVENT(obj_switch, Step, 0) {
    vel::Frame f(__func__, self, other);
    f[slot::animation_speed] = 0.04;
    if (f.at(1), f[slot::stomped] == 1) return;
    if (f.at(2), f[slot::current_frame] < 3) {
        f.at(3), f[slot::current_frame] += f[slot::animation_speed];
        f.at(4), f[var::image_index] = f[slot::first_frame] + f.call(fn::floor, f[slot::current_frame]);
    } else {
        f.at(6), f[slot::current_frame] = 0;
        f.at(7), f[var::image_index] = f[slot::first_frame];
    }
    f.at(9);
    vel::Value heroine =
        f.call(fn::collision_rectangle, f[var::bbox_left], f[var::bbox_top] - 1, f[var::bbox_right],
               f[var::bbox_bottom], game_assets::obj_brisella, false, false);
    if (f.at(10), heroine != noone && f.of(heroine, var::bbox_bottom) - 2 <= f[var::bbox_top] + 4) {
        f.at(11), f[slot::stomped] = 1;
        f.at(12), f.run(vel_Script_play_sound, game_assets::snd_press_switch);
        f.at(13), f[var::image_index] = f[slot::stomped_frame];
        f.at(14), f[var::mask_index] = game_assets::spr_switch_stomped_mask;
        f.at(15), f.global(global::switch_enabled)[f[slot::my_switch]] = 1;
        f.at(16);
        vel::Value copy = f.run(vel_Script_make_standin, f.of(game_assets::obj_brisella, var::id));
        f.at(17), f.of(copy, slot::created_by_pause) = 0;
        f.at(18), f.run(vel_Script_instance_create_v, 0, 0, game_assets::obj_message, f[slot::message]);
        f.at(19), f.call(fn::audio_sound_gain, f.global(global::song), 0, 2000);
        f.at(20), f.global(global::lock_controls) = 1;
        f.at(21), f[var::alarm][0] = 7.75 * f[var::room_speed];
        f.at(22), f[var::alarm][2] = 1.25 * f[var::room_speed];
    }
}

VEL_EVENT(obj_switch, Alarm, 2) {
    vel::Frame f(__func__, self, other);
    f.run(vel_Script_play_sound, game_assets::snd_switch_jingle);
}

VEL_EVENT(obj_switch, Alarm, 0) {
    vel::Frame f(__func__, self, other);
    f.global(global::current_course) = f.run(vel_Script_game_get_course, f[slot::destiny]);
    f.at(1), f.global(global::bonus_course) = 0;
    f.at(2), f.run(vel_Script_fade_to_room, game_assets::rm_show_course);
}

// Room End.
VEL_EVENT(obj_switch, Other, 5) {
    vel::Frame f(__func__, self, other);
    f.global(global::lock_controls) = 0;
}

VEL_EVENT(obj_basic_p, Create, 0) {
    vel::Frame f(__func__, self, other);
    f[var::image_speed] = 0;
    f.at(1), f[slot::stomped] = 0;
    f.at(2), f[slot::coin_time] = 15;
    f.at(3), f[slot::vsp] = 0;
}

// Landed on: flat and passable, gone in 3 s; the P coins show for 15 s from now.
VEL_EVENT(obj_basic_p, Step, 0) {
    vel::Frame f(__func__, self, other);
    if (f[slot::stomped] == 0) {
        f.at(1);
        vel::Value heroine =
            f.call(fn::collision_rectangle, f[var::bbox_left], f[var::bbox_top] - 1, f[var::bbox_right],
                   f[var::bbox_bottom], game_assets::obj_brisella, false, false);
        if (f.at(2), heroine != noone && f.of(heroine, var::bbox_bottom) - 2 <= f[var::bbox_top] + 4) {
            f.at(3), f[slot::stomped] = 1;
            f.at(4), f.call(fn::audio_play_sound, game_assets::snd_press_p, 0, false);
            f.at(5), f[var::sprite_index] = game_assets::spr_p_pushed;
            f.at(6), f[var::solid] = 0;
            f.at(7), f[var::alarm][0] = 3 * f[var::room_speed];
            if (f.at(8), f.call(fn::instance_exists, game_assets::obj_p_coin)) {
                f.at(9);
                VEL_WITH(game_assets::obj_p_coin) {
                    f.at(10), f[var::visible] = 1;
                    f.at(11), f[var::alarm][0] = f.other(slot::coin_time) * f[var::room_speed];
                }
            }
        }
    }
}

VEL_EVENT(obj_basic_p, Alarm, 0) {
    vel::Frame f(__func__, self, other);
    f.call(fn::instance_destroy);
}

// Runs as each coloured block's inherited Create, after the block has named its colour.
VEL_EVENT(obj_special_block, Create, 0) {
    vel::Frame f(__func__, self, other);
    f.call(fn::event_inherited);
    f.at(1), f[var::sprite_index] = f.call(fn::object_get_sprite, f[var::object_index]);
    f.at(2), f[var::image_speed] = 0;
    if (f.at(3), f.global(global::switch_enabled)[f[slot::sp_block]] == 0) {
        f.at(4), f.run(vel_Script_instance_create_v, f[var::x], f[var::y], game_assets::obj_not_solid,
                       game_assets::spr_unactive_block, f[slot::sp_block]);
        f.at(5), f.call(fn::instance_destroy);
    }
}

VEL_EVENT(obj_special_block, Step, 1) {
    vel::Frame f(__func__, self, other);
}

VEL_EVENT(obj_yellow_block, Create, 0) {
    vel::Frame f(__func__, self, other);
    f[slot::sp_block] = 0;
    f.at(1), f.call(fn::event_inherited);
}

VEL_EVENT(obj_red_block, Create, 0) {
    vel::Frame f(__func__, self, other);
    f[slot::sp_block] = 1;
    f.at(1), f.call(fn::event_inherited);
    f.at(2), f[slot::item] = game_assets::obj_fire_crown;
}

VEL_EVENT(obj_blue_block, Create, 0) {
    vel::Frame f(__func__, self, other);
    f[slot::sp_block] = 2;
    f.at(1), f.call(fn::event_inherited);
    f.at(2), f[slot::item] = game_assets::obj_exp_mushroom;
}

VEL_EVENT(obj_green_block, Create, 0) {
    vel::Frame f(__func__, self, other);
    f[slot::sp_block] = 3;
    f.at(1), f.call(fn::event_inherited);
    f.at(2), f[slot::item] = game_assets::obj_1up_mushroom;
}
