// The mage clown of the fourth course and the ice clown of the sixth: they float at the heroine through
// the terrain, conjure spinning orbs over their heads, hurl them at her and rest; near her fireballs they
// turn transparent instead of taking the hit. The ice clown wakes only at night and throws two orbs.
#include "game_assets.h"
#include "game_code.h"

namespace {

// The values both clowns start with after the parent's.
void CreateClown(vel::Frame& f) {
    f.at(1), f[slot::solid_enemy] = 0;
    f.at(2), f[slot::my_exp] = 250;
    // A new clown starts in the approach. The cycle runs 1 approach, 0 wait, 2 cast, 3 launch, 4
    // rest and back to 1; the Destroy event of an orb can also force state 4 from outside.
    f.at(3), f[slot::state] = 1;
    // The countdowns are guarded by a test for at least 1, so 0 means switched off. An alarm fires
    // on the step that brings it from 1 to 0.
    f.at(4), f[slot::idling_alarm] = 0;
    f.at(5), f[slot::spell_alarm] = 0;
    f.at(6), f[slot::launching_alarm] = 0;
    f.at(7), f[slot::resting_alarm] = 0;
    f.at(8), f[slot::spd] = 0;
    f.at(9), f[slot::spd_max] = 4.3;
    f.at(10), f[slot::rhs] = 0;
    // Fractions of a pixel that Fly still owes; the position itself changes by whole pixels.
    f.at(11), f[slot::rvs] = 0;
    f.at(12), f[slot::looking_right] = 1;
    f.at(13), f[slot::destiny_x] = -1;
    // Stands until TargetHeroine, which both Create events call after this, finds her.
    f.at(14), f[slot::destiny_y] = -1;
    f.at(15), f[slot::shaking_value] = 1;
    f.at(16), f[slot::shaking_alarm] = 3;
}

// The heroine's position raised by 20 pixels becomes the point to fly to.
void TargetHeroine(vel::Frame& f, int line) {
    // With her absent the old point stays. Nothing flies to it meanwhile, because both Step events
    // call Fly only while she exists.
    if (f.at(line), f.call(fn::instance_exists, game_assets::obj_brisella)) {
        f.at(line + 1), f[slot::destiny_x] = f.of(game_assets::obj_brisella, var::x);
        f.at(line + 2), f[slot::destiny_y] = f.of(game_assets::obj_brisella, var::y) - 20;
    }
}

// State 1 while she exists: close in on the target through everything, retargeting when it is far; within
// 200 pixels wait 25 steps before the cast.
void Fly(vel::Frame& f, int32_t right, int32_t left) {
    f.at(24);
    vel::Real d = f.call(fn::distance_to_point, f[slot::destiny_x], f[slot::destiny_y]);
    // The division by d further down happens only in this branch, where d cannot be zero.
    if (f.at(25), d > 200) {
        // The point follows her only from more than 280 pixels away. Nearer than that it stays
        // fixed, so the clown finishes its approach and starts to cast at the place it last aimed
        // for, even if she has walked on.
        if (f.at(26), d > 280) {
            f.at(27), f[slot::destiny_x] = f.of(game_assets::obj_brisella, var::x);
            f.at(28), f[slot::destiny_y] = f.of(game_assets::obj_brisella, var::y) - 20;
        }
        // Full speed of 4.3 is the goal beyond 240 pixels and half of it, 2.15, on the last 40
        // before the stop. The change is gradual, so the clown neither starts nor brakes abruptly.
        if (f.at(30), d > 240)
            f.at(31), f[slot::spd] = f.run(vel_Script_approach, f[slot::spd], f[slot::spd_max], 0.15);
        else
            f.at(33), f[slot::spd] = f.run(vel_Script_approach, f[slot::spd], f[slot::spd_max] / 2, 0.15);
        f.at(34), f[slot::hs] = (f[slot::destiny_x] - f[var::x]) / d * f[slot::spd];
        f.at(35), f[slot::vs] = (f[slot::destiny_y] - f[var::y]) / d * f[slot::spd];
        // Because the step is rounded down, a tiny negative speed would cost a whole pixel at
        // once: -0.02 with no remainder gives floor(-0.02) = -1. Components under 0.03 are
        // therefore dropped.
        if (f.at(36), (f[slot::hs] > 0 && f[slot::hs] < 0.03) || (f[slot::hs] < 0 && f[slot::hs] > -0.03))
            f[slot::hs] = 0;
        if (f.at(37), (f[slot::vs] > 0 && f[slot::vs] < 0.03) || (f[slot::vs] < 0 && f[slot::vs] > -0.03))
            f[slot::vs] = 0;
        // Rounding down keeps the remainder from 0 up to but not including 1, in both directions.
        // At hs = -2.5 and rhs = 0 the step is -3 and 0.5 is carried; the next step is floor(-2.0)
        // = -2 with 0 left, so two steps cover exactly 5 pixels. The remainder has to be computed
        // after the step, from the same old rhs.
        f.at(38), f[slot::_hs2] = f.call(fn::floor, f[slot::hs] + f[slot::rhs]);
        f.at(39), f[slot::rhs] = f[slot::hs] + f[slot::rhs] - f[slot::_hs2];
        f.at(40), f[slot::_vs2] = f.call(fn::floor, f[slot::vs] + f[slot::rvs]);
        f.at(41), f[slot::rvs] = f[slot::vs] + f[slot::rvs] - f[slot::_vs2];
        f.at(42), f[var::x] += f[slot::_hs2];
        f.at(43), f[var::y] += f[slot::_vs2];
        // The sprite follows the target point, whereas looking_right is set again at the end of
        // the same step by FaceHerAndFade, from where she really is.
        if (f.at(44), f[slot::destiny_x] > f[var::x]) {
            f.at(45), f[slot::looking_right] = 1;
            f.at(46), f[var::sprite_index] = right;
        } else {
            f.at(48), f[slot::looking_right] = 0;
            f.at(49), f[var::sprite_index] = left;
        }
    } else {
        // The speed is left as it is here and cleared when the cast begins.
        f.at(52), f[slot::state] = 0;
        f.at(53), f[slot::idling_alarm] = 25;
    }
}

// The sprite of a state that faces either way.
void Face(vel::Frame& f, int line, int32_t right, int32_t left) {
    // Callers pass their own first line number because the same choice occurs at several places;
    // the left branch sits three lines below the test.
    if (f.at(line), f[slot::looking_right])
        f.at(line + 1), f[var::sprite_index] = right;
    else
        f.at(line + 3), f[var::sprite_index] = left;
}

// While casting the clown bobs by a pixel every 3 steps.
void Shake(vel::Frame& f) {
    if (f.at(66), f[slot::shaking_alarm] >= 1) {
        f.at(67), f[slot::shaking_alarm] -= 1;
        if (f.at(68), !f[slot::shaking_alarm]) {
            // The sign flips after each move, so the height never strays by more than one pixel. A
            // full cast of 100 steps holds 33 moves, an odd number; the offset left over is taken
            // back by the first move of the next cast, since value and alarm are kept between
            // casts.
            f.at(69), f[var::y] += f[slot::shaking_value];
            f.at(70), f[slot::shaking_value] = -f[slot::shaking_value];
            f.at(71), f[slot::shaking_alarm] = 3;
        }
    }
}

// Sends an orb at 8 pixels a step at her chest, or with her gone toward the faced room side at the
// clown's height. An orb that is gone is left alone.
void Throw(vel::Frame& f, vel::Value orb, vel::Real player) {
    if (f.at(77), !f.call(fn::instance_exists, orb)) return;
    // Lets the orb's own Step event begin its trail of after-images.
    f.at(78), f.of(orb, slot::moving) = 1;
    // The direction is worked out once, from the orb's position and not the clown's, so the orb
    // flies straight and does not follow her afterwards.
    if (f.at(79), player)
        f.at(80),
            f.of(orb, var::direction) =
                f.call(fn::point_direction, f.of(orb, var::x), f.of(orb, var::y),
                       f.of(game_assets::obj_brisella, var::x), f.of(game_assets::obj_brisella, var::y) - 20);
    else if (f.at(81), f[slot::looking_right])
        f.at(82), f.of(orb, var::direction) = f.call(fn::point_direction, f.of(orb, var::x),
                                                     f.of(orb, var::y), f[var::room_width], f[var::y]);
    else
        f.at(84), f.of(orb, var::direction) =
                      f.call(fn::point_direction, f.of(orb, var::x), f.of(orb, var::y), 0, f[var::y]);
    // The built-in speed and direction move the orb from here on; its Step event only turns and
    // fades it.
    f.at(85), f.of(orb, var::speed) = 8;
}

// State 4: rest 90 steps, then approach again on a fresh target.
void Rest(vel::Frame& f, int32_t right, int32_t left) {
    if (f.at(96), f[slot::resting_alarm] >= 1) {
        f.at(97), f[slot::resting_alarm] -= 1;
        if (f.at(98), !f[slot::resting_alarm]) {
            // The new target is taken at the moment the rest ends. If she is gone then, the clown
            // enters state 1 all the same and hovers there until she exists again.
            f.at(99), f[slot::state] = 1;
            TargetHeroine(f, 100);
        }
    }
    Face(f, 104, right, left);
}

// Facing follows her side except while throwing and resting; a fireball within 48 pixels fades the
// clown, its absence brings it back. Neither change is clamped.
void FaceHerAndFade(vel::Frame& f, vel::Real player) {
    // The throwing and resting poses keep the side they began with. The player test also guards
    // the read of her position below.
    if (f.at(110), f[slot::state] != 3 && f[slot::state] != 4 && player) {
        if (f.at(111), f.of(game_assets::obj_brisella, var::x) > f[var::x])
            f.at(112), f[slot::looking_right] = 1;
        else
            f.at(114), f[slot::looking_right] = 0;
    }
    // From an alpha of 1 a near fireball takes seven steps to bring it to about -0.05, where the
    // test stops it. Recovery then runs 0.15, 0.35 and so on up to about 1.15. Code that compares
    // this alpha should use ranges and not exact values of 0 or 1.
    if (f.at(117), f.call(fn::instance_exists, game_assets::obj_brisella_fire) &&
                       f.call(fn::distance_to_object, game_assets::obj_brisella_fire) < 48) {
        // This test is nested so that a clown already faded out does not fall through to the
        // recovery branch while the fireball is still near.
        if (f.at(118), f[var::image_alpha] > 0) f.at(119), f[var::image_alpha] -= 0.15;
    } else if (f.at(120), f[var::image_alpha] < 1) {
        f.at(121), f[var::image_alpha] += 0.2;
    }
}

// A new orb at a point over the clown, which it names as its caster.
vel::Value Conjure(vel::Frame& f, int line, vel::Value x, vel::Value y) {
    f.at(line);
    // The orb's Create event has already run when this call returns, so it cannot use spellcaster,
    // which is set only afterwards. The caller must store the returned orb, since spinning and
    // throwing reach it through my_spell.
    vel::Value orb = f.call(fn::instance_create, x, y, game_assets::obj_mage_clown_spell);
    f.at(line + 1), f.of(orb, slot::spellcaster) = f[var::id];
    return orb;
}

} // namespace

VEL_EVENT(obj_mage_clown, Create, 0) {
    vel::Frame f(__func__, self, other);
    // The parent goes first, so that the values set afterwards win over its own.
    f.call(fn::event_inherited);
    CreateClown(f);
    // Empty until the first cast. State 2, which reads it, is entered only together with a fresh
    // orb.
    f.at(17), f[slot::my_spell] = vel::Value();
    TargetHeroine(f, 18);
}

VEL_EVENT(obj_mage_clown, Step, 0) {
    vel::Frame f(__func__, self, other);
    f.call(fn::event_inherited);
    f.at(1);
    // Looked up once and handed to the helpers, so that one step works with one answer.
    vel::Real player = f.call(fn::instance_exists, game_assets::obj_brisella);
    // A falling or burned clown leaves the state cycle, but the facing and fading at the end still
    // run for it.
    if (f.at(2), !f[slot::falling] && !f[slot::burned]) {
        f.at(3), f.run(vel_Script_enemy_handle_brisella_collision);
        f.at(4);
        // The state is read once per step, so a change made inside a case takes effect in the
        // switch on the next step.
        switch (vel::Value(f[slot::state]).Int32()) {
        case 0:
            if (f.at(6), f[slot::idling_alarm] >= 1) {
                f.at(7), f[slot::idling_alarm] -= 1;
                if (f.at(8), !f[slot::idling_alarm]) {
                    f.at(9), f[slot::state] = 2;
                    f[slot::my_spell] = Conjure(f, 10, f[var::x], f[var::y] - 60);
                    f.at(12), f[slot::spell_alarm] = 100;
                    // Makes the next approach gather speed from a standstill.
                    f.at(13), f[slot::spd] = 0;
                }
            }
            break;
        case 1:
            if (f.at(22), player) Fly(f, game_assets::spr_mage_clown_right, game_assets::spr_mage_clown_left);
            break;
        case 2: {
            Face(f, 58, game_assets::spr_mage_clown_casting_spell_right,
                 game_assets::spr_mage_clown_casting_spell_left);
            f.at(62);
            // Inside the with block f[...] means the orb's fields, so the clown's own my_spell is
            // fetched beforehand.
            vel::Value spell = f[slot::my_spell];
            VEL_WITH(spell) {
                // Adds up over the 100 steps of the cast to 20 degrees a step. Nothing raises it
                // after the throw, so the orb keeps that spin in flight.
                f.at(63), f[slot::rotation_speed] += 0.2;
            }
            Shake(f);
            if (f.at(73), f[slot::spell_alarm] >= 1) {
                f.at(74), f[slot::spell_alarm] -= 1;
                if (f.at(75), !f[slot::spell_alarm]) {
                    // Normally a lost orb has already sent the clown to rest through its Destroy
                    // event; this covers an orb that is missing when the cast ends.
                    if (f.at(76), !f.call(fn::instance_exists, f[slot::my_spell])) {
                        f[slot::state] = 4;
                        f[slot::resting_alarm] = 90;
                    } else {
                        Throw(f, f[slot::my_spell], player);
                        // The longest the launching pose can last. The orb covers 720 pixels in
                        // that time, and if it is destroyed sooner its Destroy event ends the pose
                        // early.
                        f.at(86), f[slot::launching_alarm] = 90;
                        f.at(87), f[slot::state] = 3;
                    }
                }
            }
            break;
        }
        case 3:
            Face(f, 90, game_assets::spr_mage_clown_launching_spell_right,
                 game_assets::spr_mage_clown_launching_spell_left);
            if (f.at(93), f[slot::launching_alarm] >= 1) {
                f.at(94), f[slot::launching_alarm] -= 1;
                if (f.at(95), !f[slot::launching_alarm]) {
                    f[slot::state] = 4;
                    f[slot::resting_alarm] = 90;
                }
            }
            break;
        case 4:
            Rest(f, game_assets::spr_mage_clown_right, game_assets::spr_mage_clown_left);
            break;
        }
    }
    FaceHerAndFade(f, player);
}

VEL_EVENT(obj_mage_clown_spell, Create, 0) {
    vel::Frame f(__func__, self, other);
    f[slot::moving] = 0;
    f.at(1), f[slot::rotation_speed] = 0;
    // Counts only once the orb is moving, so the first after-image comes 10 steps after the throw
    // and the later ones 8 steps apart.
    f.at(2), f[slot::after_image_alarm] = 10;
    f.at(3), f.call(fn::audio_play_sound, game_assets::snd_cast, 0, false);
    f.at(4), f[var::image_alpha] = 0;
}

// Fades in and spins; once thrown it leaves an after-image every 8 steps. Wholly outside the room it is
// gone.
VEL_EVENT(obj_mage_clown_spell, Step, 0) {
    vel::Frame f(__func__, self, other);
    // Leaving here also holds the fade, the spin and the after-image count during a pause.
    if (f.global(global::pause)) {
        f.at(1), f.run(vel_Script_make_standin, f[var::id]);
        return;
    }
    f.at(4), f[var::image_alpha] += 0.05;
    f.at(5), f[var::image_angle] += f[slot::rotation_speed];
    // Destroying the orb here runs its Destroy event too, so a miss sends the caster to rest just
    // as a hit does.
    if (f.at(6), f[var::bbox_right] < 0 || f[var::bbox_left] > f[var::room_width] ||
                     f[var::bbox_top] > f[var::room_height] || f[var::bbox_bottom] < 0)
        f.at(7), f.call(fn::instance_destroy);
    if (f.at(8), f[slot::moving] >= 1 && f[slot::after_image_alarm] >= 1) {
        f.at(9), f[slot::after_image_alarm] -= 1;
        if (f.at(10), !f[slot::after_image_alarm]) {
            f.at(11), f.run(vel_Script_make_standin, f[var::id], game_assets::obj_afterimage);
            f.at(12), f[slot::after_image_alarm] = 8;
        }
    }
}

// A faint orb passes through her; from its 15th step on it hurts and is used up.
VEL_EVENT(obj_mage_clown_spell, Collision, 0) {
    vel::Frame f(__func__, self, other);
    // The test is on the fade and not on moving, so an orb still hovering over the clown hurts as
    // well once it is visible enough.
    if (f[var::image_alpha] > 0.75) {
        f.at(1), f.run(vel_Script_brisella_take_damage);
        f.at(2), f.call(fn::instance_destroy);
    }
}

// Whenever an orb goes, its caster rests.
VEL_EVENT(obj_mage_clown_spell, Destroy, 0) {
    vel::Frame f(__func__, self, other);
    // The caster may be gone before its orb. For a clown already at rest the write below starts
    // the 90 steps anew.
    if (f.call(fn::instance_exists, f[slot::spellcaster])) {
        f.at(1), f.of(f[slot::spellcaster], slot::state) = 4;
        f.at(2), f.of(f[slot::spellcaster], slot::resting_alarm) = 90;
    }
}

VEL_EVENT(obj_ice_clown, Create, 0) {
    vel::Frame f(__func__, self, other);
    f.call(fn::event_inherited);
    CreateClown(f);
    // Slot 0 holds the orb over the head and is thrown first; slot 1 holds the one at the faced
    // side.
    f.at(17), f[slot::my_spell] = f.call(fn::array_create, 2);
    f.at(18), f[var::image_speed] = 0;
    TargetHeroine(f, 19);
    f.at(22), f[slot::spell_count] = 0;
    // Comes last so that a clown put to sleep here already has all its fields set, whenever it is
    // activated again.
    if (f.at(23), !f.global(global::night)) f.at(24), f.call(fn::instance_deactivate_object, f[var::id]);
}

// As the mage clown, but each cast conjures two orbs, thrown 60 steps apart.
VEL_EVENT(obj_ice_clown, Step, 0) {
    vel::Frame f(__func__, self, other);
    f.call(fn::event_inherited);
    f.at(1);
    vel::Real player = f.call(fn::instance_exists, game_assets::obj_brisella);
    if (f.at(2), !f[slot::falling] && !f[slot::burned]) {
        f.at(3), f.run(vel_Script_enemy_handle_brisella_collision);
        f.at(4);
        switch (vel::Value(f[slot::state]).Int32()) {
        case 0:
            if (f.at(6), f[slot::idling_alarm] >= 1) {
                f.at(7), f[slot::idling_alarm] -= 1;
                if (f.at(8), !f[slot::idling_alarm]) {
                    f.at(9), f[slot::state] = 2;
                    // Facing right at (300, 200), the orbs appear at (300, 130) and (340, 154);
                    // facing left, the second is at (260, 154).
                    f[slot::my_spell][0] = Conjure(f, 10, f[var::x], f[var::y] - 70);
                    if (f.at(12), f[slot::looking_right])
                        f[slot::my_spell][1] = Conjure(f, 13, f[var::x] + 40, f[var::y] - 46);
                    else
                        f[slot::my_spell][1] = Conjure(f, 16, f[var::x] - 40, f[var::y] - 46);
                    f.at(18), f[slot::spell_alarm] = 100;
                    f.at(19), f[slot::spd] = 0;
                    // Counts the orbs thrown in this cast: 0 while casting, 1 after the first
                    // throw, 2 after the second.
                    f.at(20), f[slot::spell_count] = 0;
                }
            }
            break;
        case 1:
            if (f.at(22), player) Fly(f, game_assets::spr_ice_clown_right, game_assets::spr_ice_clown_left);
            break;
        case 2: {
            Face(f, 58, game_assets::spr_ice_clown_casting_right, game_assets::spr_ice_clown_casting_left);
            f.at(62);
            vel::Value first = f[slot::my_spell][0];
            VEL_WITH(first) {
                f.at(63), f[slot::rotation_speed] += 0.2;
            }
            f.at(64);
            vel::Value second = f[slot::my_spell][1];
            VEL_WITH(second) {
                f.at(65), f[slot::rotation_speed] += 0.2;
            }
            Shake(f);
            if (f.at(73), f[slot::spell_alarm] >= 1) {
                f.at(74), f[slot::spell_alarm] -= 1;
                if (f.at(75), !f[slot::spell_alarm]) {
                    // The cast is given up only when both orbs are gone. If just one is missing,
                    // Throw skips it and the sequence goes on with its usual timing.
                    if (f.at(76),
                        !f.call(fn::instance_exists, first) && !f.call(fn::instance_exists, second)) {
                        f[slot::state] = 4;
                        f[slot::resting_alarm] = 90;
                    } else {
                        Throw(f, first, player);
                        f.at(86), f[slot::launching_alarm] = 90;
                        // The cast alarm has just run out and is used again as the gap before the
                        // second throw; without a new value state 3 would never reach that throw.
                        f.at(87), f[slot::spell_alarm] = 60;
                        f.at(88), f[slot::state] = 3;
                        f.at(89), f[slot::spell_count] = 1;
                    }
                }
            }
            break;
        }
        case 3:
            if (f.at(92), f[slot::spell_alarm] >= 1) {
                f.at(93), f[slot::spell_alarm] -= 1;
                if (f.at(94), !f[slot::spell_alarm]) {
                    f.at(95);
                    vel::Value first = f[slot::my_spell][0];
                    vel::Value second = f[slot::my_spell][1];
                    if (f.at(96),
                        !f.call(fn::instance_exists, first) && !f.call(fn::instance_exists, second)) {
                        f[slot::state] = 4;
                        f[slot::resting_alarm] = 90;
                    } else {
                        Throw(f, second, player);
                        // This starts the launching countdown afresh for the second orb. The block
                        // below already takes one off in the same step, so an undisturbed state 3
                        // lasts 60 + 89 = 149 steps.
                        f.at(100), f[slot::launching_alarm] = 90;
                        f.at(101), f[slot::spell_count] = 2;
                    }
                }
            }
            Face(f, 105, game_assets::spr_ice_clown_launching_right,
                 game_assets::spr_ice_clown_launching_left);
            // Until the second throw the launching alarm stands still, so the clown cannot go to
            // rest between its two throws by this path.
            if (f.at(109), f[slot::spell_count] == 2) {
                // Set on each step after Face has chosen the sprite, which holds the second frame
                // for the rest of the launch.
                f.at(110), f[var::image_index] = 1;
                if (f.at(111), f[slot::launching_alarm] >= 1) {
                    f.at(112), f[slot::launching_alarm] -= 1;
                    if (f.at(113), !f[slot::launching_alarm]) {
                        f[slot::state] = 4;
                        f[slot::resting_alarm] = 90;
                    }
                }
            }
            break;
        case 4:
            Rest(f, game_assets::spr_ice_clown_right, game_assets::spr_ice_clown_left);
            break;
        }
    }
    FaceHerAndFade(f, player);
}
