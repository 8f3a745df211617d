// The perched owl: it watches the heroine within 320 px, winds up and shoots at her, and dives on her when
// she passes right under it. Its projectile fades in and harms only once nearly opaque.
#include "game_assets.h"
#include "game_code.h"

// Runs the owl on flags that exclude one another: none while it watches, then charging, then
// firing and back to watching, or attacking, which nothing here clears. Create sets the counters;
// Step moves the owl from phase to phase, aims the shot it creates and picks the sprite last, from
// the flags as they then stand. The shot flies by its own speed and direction, and its Step raises
// the alpha that its Collision tests.
VEL_EVENT(obj_owl_enemy, Create, 0) {
    vel::Frame f(__func__, self, other);
    f.call(fn::event_inherited);
    f.at(1), f[var::image_speed] = 0;
    f.at(2), f[var::image_index] = 0;
    f.at(3), f[slot::looking_right] = 0;
    f.at(4), f[slot::charging] = 0;
    f.at(5), f[slot::firing] = 0;
    f.at(6), f[slot::attacking] = 0;
    f.at(7), f[slot::firing_cooldown] = 100;
    f.at(8), f[slot::charging_alarm_max] = 50;
    f.at(9), f[slot::charging_alarm] = 50;
}

// The phases are tested in order, so one that begins is already counted down once in the same
// step. From a fresh count she must be in range for 50 steps to start a charge, and the shot
// leaves on the charge's 100th step, counting the one that started it.
VEL_EVENT(obj_owl_enemy, Step, 0) {
    vel::Frame f(__func__, self, other);
    f.call(fn::event_inherited);
    // Outside Room comes once, as the box leaves the room, well above this line: a dropping owl ends here.
    if (f.at(1), f[var::y] > f[var::room_height] + 100) {
        f.at(2), f.call(fn::instance_destroy);
        return;
    }
    if (f.at(5), vel::Or(f[slot::falling]) || vel::Or(f[slot::burned])) return;
    f.at(6), f.run(vel_Script_enemy_handle_brisella_collision);
    f.at(7), f.run(vel_Script_enemy_check_fire_collision);
    if (f.at(8), vel::And(f.call(fn::instance_exists, game_assets::obj_brisella)) && !f[slot::charging] &&
                     !f[slot::attacking] && !f[slot::firing]) {
        // Out of range the wait goes back to 50, which also drops what is left of the longer wait
        // after a shot. Range is tested only while watching, so a charge once begun goes on even
        // if she walks away.
        if (f.at(9), f.call(fn::distance_to_object, game_assets::obj_brisella) >= 320) {
            f.at(10), f[var::image_index] = 0;
            f.at(11), f[slot::charging_alarm] = f[slot::charging_alarm_max];
        } else {
            if (f.at(13), f.of(game_assets::obj_brisella, var::x) < f[var::x]) {
                f.at(14), f[var::image_index] = 1;
                f.at(15), f[slot::looking_right] = 0;
            } else {
                f.at(17), f[var::image_index] = 2;
                f.at(18), f[slot::looking_right] = 1;
            }
            if (f.at(20), f[slot::charging_alarm] >= 1) {
                f.at(21), f[slot::charging_alarm] -= 1;
                if (f.at(22), !f[slot::charging_alarm]) {
                    f.at(23), f[slot::charging] = 1;
                    f.at(24), f[slot::firing_cooldown] = 100;
                }
            }
            if (f.at(27), f.call(fn::abs, f[var::x] - f.of(game_assets::obj_brisella, var::x)) < 16 &&
                              f.of(game_assets::obj_brisella, var::y) > f[var::y]) {
                // A charge may have begun a few lines up in this same step; without this both
                // flags would be set and the owl would shoot while diving.
                f.at(28), f[slot::charging] = 0;
                f.at(29), f[slot::attacking] = 1;
                f.at(30), f[var::vspeed] = 8;
            }
        }
    }
    if (f.at(34), vel::And(f[slot::charging]) && f[slot::firing_cooldown] >= 1) {
        f.at(35), f[slot::firing_cooldown] -= 1;
        if (f.at(36), !f[slot::firing_cooldown]) {
            f.at(37);
            vel::Value shot =
                f.call(fn::instance_create, f[var::x], f[var::y] - 12, game_assets::obj_owl_projectile);
            f.at(38), f.of(shot, var::speed) = 10;
            // Aims 20 px above her origin. With no heroine the shot heads for the room's edge on
            // the side the owl faces, slightly downwards, as it starts 12 px above the y it aims
            // at.
            if (f.at(39), f.call(fn::instance_exists, game_assets::obj_brisella))
                f.at(40), f.of(shot, var::direction) =
                              f.call(fn::point_direction, f.of(shot, var::x), f.of(shot, var::y),
                                     f.of(game_assets::obj_brisella, var::x),
                                     f.of(game_assets::obj_brisella, var::y) - 20);
            else if (f.at(41), f[slot::looking_right])
                f.at(42),
                    f.of(shot, var::direction) = f.call(fn::point_direction, f.of(shot, var::x),
                                                        f.of(shot, var::y), f[var::room_width], f[var::y]);
            else
                f.at(44), f.of(shot, var::direction) = f.call(fn::point_direction, f.of(shot, var::x),
                                                              f.of(shot, var::y), 0, f[var::y]);
            f.at(45), f[slot::charging] = 0;
            f.at(46), f[slot::firing] = 1;
            // The same counter now times the firing pose: the block below takes it to 99 in this
            // step and clears the flag 99 steps later.
            f.at(47), f[slot::firing_cooldown] = 100;
            // 50 * 3.5 gives 175, so the next charge takes longer to come than the first while she
            // stays in range.
            f.at(48), f[slot::charging_alarm] = f.call(fn::round, f[slot::charging_alarm_max] * 3.5);
        }
    }
    if (f.at(51), vel::And(f[slot::firing]) && f[slot::firing_cooldown] >= 1) {
        f.at(52), f[slot::firing_cooldown] -= 1;
        if (f.at(53), !f[slot::firing_cooldown]) f.at(54), f[slot::firing] = 0;
    }
    if (f.at(56), f[slot::charging]) {
        f.at(57), f[var::sprite_index] = game_assets::spr_owl_charge;
        f.at(58), f[var::image_speed] = 0.15;
    } else if (f.at(59), f[slot::attacking]) {
        f.at(60), f[var::sprite_index] = game_assets::spr_owl_attack;
        f.at(61), f[var::image_index] = 1;
        f.at(62), f[var::image_speed] = 0;
    } else if (f.at(63), f[slot::firing]) {
        f.at(64), f[var::sprite_index] = game_assets::spr_owl_fire;
        // The flag serves as the frame number: 0 facing left, 1 facing right.
        f.at(65), f[var::image_index] = f[slot::looking_right];
        f.at(66), f[var::image_speed] = 0;
    } else {
        f.at(68), f[var::sprite_index] = game_assets::spr_owl_of_the_beholder;
        f.at(69), f[var::image_speed] = 0;
    }
}

// Outside Room: only a dive ends it, well below the room.
VEL_EVENT(obj_owl_enemy, Other, 0) {
    vel::Frame f(__func__, self, other);
    if (f[var::y] > f[var::room_height] + 100) f.at(1), f.call(fn::instance_destroy);
}

VEL_EVENT(obj_owl_projectile, Create, 0) {
    vel::Frame f(__func__, self, other);
    f[var::image_alpha] = 0;
}

VEL_EVENT(obj_owl_projectile, Destroy, 0) {
    vel::Frame f(__func__, self, other);
}

VEL_EVENT(obj_owl_projectile, Step, 0) {
    vel::Frame f(__func__, self, other);
    if (f.global(global::pause)) {
        f.at(1), f.run(vel_Script_make_standin, f[var::id]);
        return;
    }
    // At 0.05 a step the alpha is about 0.8 after 16 steps, past the 0.75 that Collision asks for;
    // at speed 10 the shot has then flown about 160 px. A pause returns above and so holds the
    // fade.
    f.at(4), f[var::image_alpha] += 0.05;
    if (f.at(5), f[var::bbox_right] < 0 || f[var::bbox_left] > f[var::room_width] ||
                     f[var::bbox_top] > f[var::room_height] || f[var::bbox_bottom] < 0)
        f.at(6), f.call(fn::instance_destroy);
}

// Collision with the heroine: harmless while it fades in.
VEL_EVENT(obj_owl_projectile, Collision, 0) {
    vel::Frame f(__func__, self, other);
    // A faint shot that overlaps her is not used up, so it can still hit her once it is opaque
    // enough.
    if (f[var::image_alpha] > 0.75) {
        f.at(1), f.run(vel_Script_brisella_take_damage);
        f.at(2), f.call(fn::instance_destroy);
    }
}
