// The ice servant of the sixth course patrols its ledge, looks 196 pixels ahead at chest height, and on
// seeing the heroine with nothing solid between stops under a red "!" and charges at four times its pace.
// A stomp only bounces her off; it takes ten points of fire to burn it.
#include "game_assets.h"
#include "game_code.h"
#include "game/BuiltinConstants.h"

namespace {

// Back to the walking pace in the current heading.
void WalkingPace(vel::Frame& f, int line) {
    // Gives 2 or -2 whatever the speed was, so a charge at 8 drops to 2. A speed of 0 takes the
    // second branch and becomes -2.
    if (f.at(line), f[slot::hs] > 0)
        f.at(line + 1), f[slot::hs] = 2;
    else
        f.at(line + 3), f[slot::hs] = -2;
    f.at(line + 4), f[var::image_speed] = 0.13;
}

// Asks only for floor contact and no vertical speed; hs is not looked at, so a servant charging
// along the ground passes too.
bool StandingStill(vel::Frame& f) {
    return f[slot::on_floor] >= 1 && f[slot::vsp] == 0;
}

} // namespace

VEL_EVENT(obj_ice_servant, Create, 0) {
    vel::Frame f(__func__, self, other);
    f.call(fn::event_inherited);
    f.at(1), f[slot::hs] = -2;
    f.at(2), f[slot::rhs] = 0;
    f.at(3), f[var::image_xscale] = -1;
    f.at(4), f[slot::vsp] = 0;
    f.at(5), f[slot::vsp_max] = 5;
    f.at(6), f[slot::vsp_acc] = 0.2;
    f.at(7), f[var::image_speed] = 0.13;
    f.at(8), f[slot::falling] = 0;
    f.at(9), f[slot::burned] = 0;
    f.at(10), f[slot::my_exp] = 250;
    f.at(11), f[slot::my_score] = 250;
    f.at(12), f[slot::hp] = 10;
    // Handed to the movement script as its ledge flag: 1 on patrol, 0 during the charge, so that a
    // ledge does not turn it back.
    f.at(13), f[slot::avoid_pit] = 1;
    f.at(14), f[slot::attention_alarm] = 0;
    f.at(15), f[slot::old_hs] = 0;
    f.at(16), f[slot::pursuing] = 0;
    f.at(17), f[slot::waiting_to_be_on_floor] = 0;
    f.at(18), f[var::y] -= 1;
}

VEL_EVENT(obj_ice_servant, Step, 0) {
    vel::Frame f(__func__, self, other);
    f.call(fn::event_inherited);
    if (f.at(1), vel::Or(f[slot::falling]) || vel::Or(f[slot::burned])) return;
    f.at(2), f.run(vel_Script_enemy_generic_movement, f[slot::avoid_pit]);
    f.at(3), f.run(vel_Script_custom_gravity, f[slot::vsp_acc], f[slot::vsp_max]);
    f.at(4), f.run(vel_Script_enemy_check_fire_collision);
    f.at(5);
    vel::Value p = f.run(vel_Script_enemy_collided_with_brisella);
    if (f.at(6), p != noone) {
        // The servant's own state is left alone here: she bounces, is marked as having collided
        // and is set one pixel above its box, while it walks or charges on.
        if (f.at(7), f.run(vel_Script_brisella_jumped_on_top, p)) {
            f.at(8), f.run(vel_Script_brisella_do_small_jump);
            f.at(9), f.call(fn::audio_play_sound, game_assets::snd_kill_enemy, 0, false);
            f.at(10), f.of(p, slot::just_colided) = 1;
            f.at(11), f.of(p, var::y) = f[var::bbox_top] - 1;
        } else if (f.at(12), !vel::Value(f.of(p, slot::invulnerable))) {
            f.at(13), f.run(vel_Script_brisella_take_damage);
        }
    }
    // While alerted or charging it does not look for her again, so the alarm is not restarted. It
    // only checks whether she has got away, at 220, which is more than the 196 it can see.
    if (f.at(16), vel::Or(f[slot::pursuing]) || f[slot::attention_alarm] > 0) {
        if (f.at(17), f.call(fn::instance_exists, game_assets::obj_brisella) &&
                          f.call(fn::distance_to_object, game_assets::obj_brisella) > 220) {
            f.at(18), f[slot::pursuing] = 0;
            if (f.at(19), StandingStill(f)) {
                f.at(20), f[slot::avoid_pit] = 1;
                f.at(21), f[slot::waiting_to_be_on_floor] = 1;
                WalkingPace(f, 22);
            }
        }
    } else {
        f.at(29);
        // The line of sight follows the heading: from x 500 it ends at 304 going left and at 696
        // going right.
        vel::Value lx = f[var::x] - 196;
        if (f.at(30), f[slot::hs] > 0) f.at(31), lx = f[var::x] + 196;
        if (f.at(32), f.call(fn::collision_line, f[var::x], f[var::y] - 32, lx, f[var::y] - 32,
                             game_assets::obj_brisella, false, false) != noone) {
            // The second test covers the whole line and not just the part up to her, so a solid
            // behind her but within the 196 pixels also keeps it from charging.
            if (f.at(33), f.call(fn::collision_line, f[var::x], f[var::y] - 32, lx, f[var::y] - 32,
                                 game_assets::obj_solid, true, false) == noone) {
                // The countdown further down already runs in this step, so the alarm leaves here
                // at 19 and the charge begins 19 steps later.
                f.at(34), f[slot::attention_alarm] = 20;
                f.at(35);
                vel::Value alert = f.run(vel_Script_instance_create_v, f[var::x], f[var::y] - 64,
                                         game_assets::obj_fluctuating_text, "!");
                f.at(36), f.of(alert, slot::my_color) = c_red;
                // Saved before hs is cleared, since the charge takes both its direction and its
                // speed from old_hs.
                f.at(37), f[slot::old_hs] = f[slot::hs];
                f.at(38), f[slot::hs] = 0;
                f.at(39), f[var::image_speed] = 0;
            } else {
                f.at(41), f[slot::pursuing] = 0;
                WalkingPace(f, 42);
                // On the floor the ledge flag returns at once; in the air it is put off until the
                // landing check at the end of this event.
                if (f.at(47), StandingStill(f))
                    f.at(48), f[slot::avoid_pit] = 1;
                else
                    f.at(50), f[slot::waiting_to_be_on_floor] = 1;
            }
        }
    }
    if (f.at(54), f[slot::attention_alarm] >= 1) {
        f.at(55), f[slot::attention_alarm] -= 1;
        // The alarm reaches 0 once per alert, so this runs a single time: an old speed of -2
        // becomes -8, the animation goes three times as fast, and pursuing takes over from the
        // alarm in holding off the search.
        if (f.at(56), !f[slot::attention_alarm]) {
            f.at(57), f[slot::pursuing] = 1;
            f.at(58), f[var::image_speed] = 0.39;
            f.at(59), f[slot::hs] = f[slot::old_hs] * 4;
            f.at(60), f[slot::avoid_pit] = 0;
        }
    }
    // Finishes what was put off in the air: the first step with floor contact and no vertical
    // speed turns the ledge flag back on.
    if (f.at(63), f[slot::waiting_to_be_on_floor] >= 1 && StandingStill(f)) {
        f.at(64), f[slot::waiting_to_be_on_floor] = 0;
        f.at(65), f[slot::avoid_pit] = 1;
    }
}

// Animation End: the dust of a burned servant has blown away.
VEL_EVENT(obj_ice_servant, Other, 7) {
    vel::Frame f(__func__, self, other);
    // Animation End also comes with every loop of the walk, so both the burned flag and the dust
    // sprite are asked for before it is removed.
    if (f[slot::burned] && f[var::sprite_index] == game_assets::spr_dust)
        f.at(1), f.call(fn::instance_destroy);
}

// Outside Room.
VEL_EVENT(obj_ice_servant, Other, 0) {
    vel::Frame f(__func__, self, other);
    f.call(fn::instance_destroy);
}
