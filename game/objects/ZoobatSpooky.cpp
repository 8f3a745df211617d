// The zoobat, waiting above the screen until the screen reaches it and then dashing at the heroine, and
// the spooky, a ledge-wary walker that takes two stomps.
#include "game_assets.h"
#include "game_code.h"

// Runs two enemies whose Create and Step events call the parent's first. The zoobat has two
// states: 0 holds it above the view until the view's right side comes near, and 1 brings it to the
// heroine's height and then dashes level. The spooky moves and meets her through shared scripts,
// and its Step picks one mode: fading after the last stomp, walking, or waiting out a pause.
// old_hs carries its speed across that pause, and Animation End takes a burning one through its
// sprites.
VEL_EVENT(obj_zoobat, Create, 0) {
    vel::Frame f(__func__, self, other);
    f.call(fn::event_inherited);
    f.at(1), f[var::image_speed] = 0.4;
    f.at(2), f[var::image_xscale] = -1;
    f.at(3), f[slot::state] = 0;
    f.at(4), f[slot::my_speed] = 5;
    f.at(5), f[slot::after_image_alarm] = 1;
    f.at(6), f[slot::move_vertically] = 1;
    f.at(7), f[slot::speed_up] = 0;
    f.at(8), f[slot::vsp] = 0;
    f.at(9), f[slot::deactivable] = 0;
}

VEL_EVENT(obj_zoobat, Step, 0) {
    vel::Frame f(__func__, self, other);
    f.call(fn::event_inherited);
    if (f.at(1), f[slot::burned]) {
        // Zeroed at each step while burned, so the built-in motion cannot carry it on.
        f.at(2), f[var::vspeed] = 0;
        f.at(3), f[var::hspeed] = 0;
        return;
    }
    f.at(6);
    switch (vel::Value(f[slot::state]).Int32()) {
    case 0:
        // y follows the view at each waiting step, so it comes in from just above the screen
        // wherever the view has moved.
        f.at(8), f[var::y] = f[var::view_yview][0] - 32;
        // With the view at 1000 and 640 wide, it wakes once its x is 1672 or less.
        if (f.at(9), f[var::x] <= f[var::view_xview][0] + f[var::view_wview][0] + 32) {
            f.at(10), f[slot::state] = 1;
            // The direction is chosen once, here; state 1 only makes it faster, so it can fly past
            // her. Without a heroine the state still changes, but hspeed is left alone.
            if (f.at(11), f.call(fn::instance_exists, game_assets::obj_brisella)) {
                if (f.at(12), f.of(game_assets::obj_brisella, var::x) <= f[var::x]) {
                    f.at(13), f[var::hspeed] = -3;
                } else {
                    f.at(15), f[var::hspeed] = 3;
                    f.at(16), f[var::image_xscale] = 1;
                }
            }
        }
        break;
    case 1:
        if (f.at(22),
            f.call(fn::instance_exists, game_assets::obj_brisella) && !f[slot::burned] && !f[slot::falling]) {
            f.at(23);
            // Her y less her box height, plus 10. With y 400 and a box from 340 to 400 the target
            // is 350, near the top of her.
            vel::Value target = f.of(game_assets::obj_brisella, var::y) -
                                (f.of(game_assets::obj_brisella, var::bbox_bottom) -
                                 f.of(game_assets::obj_brisella, var::bbox_top)) +
                                10;
            if (f.at(24), f[slot::move_vertically]) {
                f.at(25), f[var::y] = f.run(vel_Script_approach, f[var::y], target, f[slot::my_speed]);
            } else if (f.at(26), f[slot::after_image_alarm] >= 1) {
                // The alarm starts at 1, so the first level step leaves an afterimage, and the 8
                // then gives one every eighth step.
                f.at(27), f[slot::after_image_alarm] -= 1;
                if (f.at(28), !f[slot::after_image_alarm]) {
                    f.at(29), f.run(vel_Script_make_standin, f[var::id], game_assets::obj_afterimage);
                    f.at(30), f[slot::after_image_alarm] = 8;
                }
            }
            // Tested after the vertical move. speed_up lets the tripling happen once, from 3 to 9,
            // and the height is locked from then on, up to 20 pixels off the target.
            if (f.at(33), f.call(fn::abs, target - f[var::y]) <= 20 &&
                              f.call(fn::distance_to_object, game_assets::obj_brisella) < 230) {
                if (f.at(34), !f[slot::speed_up]) {
                    f.at(35), f[var::hspeed] *= 3;
                    f.at(36), f[slot::speed_up] = 1;
                    f.at(37), f.run(vel_Script_play_sound, game_assets::snd_zoobat_dashing);
                    f.at(38), f[var::sprite_index] = game_assets::spr_zoobat_dash;
                }
                f.at(40), f[slot::move_vertically] = 0;
            }
            f.at(42), f.run(vel_Script_enemy_handle_brisella_collision);
            f.at(43), f.run(vel_Script_enemy_check_fire_collision);
        }
        break;
    }
}

VEL_EVENT(obj_spooky, Create, 0) {
    vel::Frame f(__func__, self, other);
    f.call(fn::event_inherited);
    f.at(1), f[slot::hs] = -2;
    f.at(2), f[slot::rhs] = 0;
    f.at(3), f[var::image_xscale] = -1;
    f.at(4), f[slot::vsp] = 0;
    f.at(5), f[slot::vsp_max] = 5;
    f.at(6), f[slot::vsp_acc] = 0.2;
    f.at(7), f[var::image_speed] = 0.2;
    f.at(8), f[slot::burned] = 0;
    f.at(9), f[slot::my_exp] = 50;
    f.at(10), f[slot::my_score] = 50;
    f.at(11), f[slot::hp] = 2;
    f.at(12), f[slot::stomped] = 0;
    f.at(13), f[slot::brief_pause] = -1;
    f.at(14), f[slot::old_hs] = 0;
}

// The first stomp stops it for 10 steps and speeds it up; the second fades it out. A stomp's fall and
// flip are undone at once: the spooky stays on the ground.
VEL_EVENT(obj_spooky, Step, 0) {
    vel::Frame f(__func__, self, other);
    f.call(fn::event_inherited);
    f.at(1), f[var::image_speed] = 0.15;
    if (f.at(2), f[slot::stomped]) {
        // From full alpha the fade takes about 100 steps. The branches below are skipped
        // meanwhile, so it neither walks nor tests for her.
        f.at(3), f[var::image_alpha] -= 0.01;
        if (f.at(4), f[var::image_alpha] <= 0) f.at(5), f.call(fn::instance_destroy);
    } else if (f.at(6), !f[slot::burned] && !f[slot::brief_pause]) {
        f.at(7), f.run(vel_Script_custom_gravity, f[slot::vsp_acc], f[slot::vsp_max]);
        f.at(8), f.run(vel_Script_enemy_generic_movement, true);
        f.at(9);
        vel::Value r = f.run(vel_Script_enemy_handle_brisella_collision);
        if (f.at(10), r == 1) {
            // hp starts at 2, so reading 1 after the collision script means the first stomp. The
            // speed grows away from 0 in either direction: -2 becomes -2.5 and is kept in old_hs
            // while hs is 0.
            if (f.at(11), f[slot::hp] == 1) {
                f.at(12), f[var::image_speed] = 0;
                if (f.at(13), f[slot::hs] > 0)
                    f.at(14), f[slot::hs] += 0.5;
                else
                    f.at(16), f[slot::hs] -= 0.5;
                f.at(17), f[slot::old_hs] = f[slot::hs];
                f.at(18), f[slot::hs] = 0;
                f.at(19), f[slot::brief_pause] = 10;
            } else {
                // With stomped set, the next Step goes straight to the fade.
                f.at(21), f[slot::stomped] = 1;
                f.at(22), f[slot::died] = 1;
                f.at(23), f[slot::hs] = 0;
                f.at(24), f[var::sprite_index] = game_assets::spr_spooky_3;
            }
            f.at(26), f[var::vspeed] = 0;
            f.at(27), f[var::image_yscale] = 1;
        }
        f.at(29), f.run(vel_Script_enemy_check_fire_collision, true);
    } else if (f.at(30), f[slot::brief_pause] >= 1) {
        // Gravity, movement and contact all wait during these ten steps. The tenth sets the second
        // sprite and the saved speed, and walking resumes in the step after.
        f.at(31), f[slot::brief_pause] -= 1;
        if (f.at(32), !f[slot::brief_pause]) {
            f.at(33), f[var::sprite_index] = game_assets::spr_spooky_2;
            f.at(34), f[var::image_speed] = 0.3;
            f.at(35), f[slot::hs] = f[slot::old_hs];
        }
    }
}

// Animation End: a burning spooky goes through its dust sprites to the dust cloud, then away.
VEL_EVENT(obj_spooky, Other, 7) {
    vel::Frame f(__func__, self, other);
    // Unburned sprites loop and raise this event too, so they are turned away first. From
    // spr_spooky the first end gives spr_spooky_dust, the second spr_dust, and the third destroys
    // it; a sprite not listed stays as it is.
    if (!f[slot::burned]) return;
    f.at(1);
    switch (vel::Value(f[var::sprite_index]).Int32()) {
    case game_assets::spr_spooky:
        f.at(3), f[var::sprite_index] = game_assets::spr_spooky_dust;
        break;
    case game_assets::spr_spooky_2:
        f.at(6), f[var::sprite_index] = game_assets::spr_spooky_2_dust;
        break;
    case game_assets::spr_spooky_dust:
    case game_assets::spr_spooky_2_dust:
        f.at(10), f[var::sprite_index] = game_assets::spr_dust;
        break;
    case game_assets::spr_dust:
        f.at(13), f.call(fn::instance_destroy);
        break;
    }
}

// Outside Room.
VEL_EVENT(obj_spooky, Other, 0) {
    vel::Frame f(__func__, self, other);
    f.call(fn::instance_destroy);
}
