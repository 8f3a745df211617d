// A course's beginning, its second chance and its ways out: the spawn point creates the heroine, at the
// checkpoint flag once it has been touched; touching the flag raises it, heals one hit point and scores
// 1000. The end-of-course arrow records the course and leads to the next one's card, the bonus pipe to a
// palace, the castle entrance (placed in no room) to the room its creation code names.
#include "game_assets.h"
#include "game_code.h"
#include "game/BuiltinConstants.h"

// A flag that is not (yet) in the room leaves her at the spawn point rather than at no position at all.
VEL_EVENT(obj_spawn_point, Create, 0) {
    vel::Frame f(__func__, self, other);
    f[slot::from_checkpoint] = 0;
    // She is created only when the controller's brisella_died and the global pipe are both 0;
    // otherwise the spawn point does nothing but destroy itself at the end.
    if (f.at(1), f.of(game_assets::obj_controller, slot::brisella_died) == 0 && f.global(global::pipe) == 0) {
        if (f.at(2), f.global(global::checkpoint) == 1 &&
                         vel::And(f.call(fn::instance_exists, game_assets::obj_checkpoint))) {
            // The spawn point moves itself onto the flag, so the single instance_create below
            // serves both starting places.
            f.at(3), f[var::x] = f.of(game_assets::obj_checkpoint, var::x);
            f.at(4), f[var::y] = f.of(game_assets::obj_checkpoint, var::y);
            f.at(5), f[slot::from_checkpoint] = 1;
        }
        f.at(7), f.call(fn::instance_create, f[var::x], f[var::y], game_assets::obj_brisella);
        // A larger depth is drawn further back, so one more than hers puts the flag behind her.
        // This has to wait until she exists, because her depth is read here.
        if (f.at(8), f[slot::from_checkpoint] == 1)
            f.at(9), f.of(game_assets::obj_checkpoint, var::depth) =
                         f.of(game_assets::obj_brisella, var::depth) + 1;
    }
    f.at(11), f.call(fn::instance_destroy);
}

// The global checkpoint can already be 1 when a flag is created, and such a flag must come up
// raised. Frames count from 0, so a sprite of 5 frames rests on index 4.
VEL_EVENT(obj_checkpoint, Create, 0) {
    vel::Frame f(__func__, self, other);
    f[var::image_speed] = 0;
    if (f.at(1), f.global(global::checkpoint) == 1)
        f.at(2), f[var::image_index] = f.call(fn::sprite_get_number, f[var::sprite_index]) - 1;
}

VEL_EVENT(obj_checkpoint, Collision, 0) {
    vel::Frame f(__func__, self, other);
    // The global is the once-only guard: without this return, each further step of contact would
    // heal and score again.
    if (f.global(global::checkpoint) == 1) return;
    f.at(1), f[var::image_speed] = 0.2;
    f.at(2), f.global(global::checkpoint) = 1;
    f.at(3), f.call(fn::audio_play_sound, game_assets::snd_checkpoint, 0, false);
    if (f.at(4), f.global(global::hp) < f.global(global::max_hp)) f.at(5), f.global(global::hp) += 1;
    f.at(6), f.global(global::score_points) += 1000;
    f.at(7);
    vel::Value text =
        f.run(vel_Script_instance_create_v, f[var::x], f[var::y], game_assets::obj_fluctuating_text, "GAOO!");
    f.at(8), f.of(text, slot::my_font) = 3;
    // On this one course the diamonds held at the flag are also stored in diamonds_before_death,
    // as the goal arrow does on every course.
    if (f.at(9), f.run(vel_Script_course_name_equals, f.global(global::current_course),
                       "Princess in the Sky with Diamonds"))
        f.at(10), f.global(global::diamonds_before_death) = f.global(global::diamonds);
}

// Animation End: the flag stays raised.
VEL_EVENT(obj_checkpoint, Other, 7) {
    vel::Frame f(__func__, self, other);
    // With image_speed left at 0.2 the animation would start over from frame 0, and the flag would
    // be raised again and again.
    f[var::image_speed] = 0;
    f.at(1), f[var::image_index] = f.call(fn::sprite_get_number, f[var::sprite_index]) - 1;
}

VEL_EVENT(obj_end_course_arrow, Create, 0) {
    vel::Frame f(__func__, self, other);
    f[var::image_speed] = 0;
    f.at(1), f[slot::draw_text_course_clear] = 0;
}

// The heroine touched the goal: a look-alike finishes the course for her; a palace is not recorded.
VEL_EVENT(obj_end_course_arrow, Collision, 0) {
    vel::Frame f(__func__, self, other);
    vel::Value finish = f.call(fn::instance_create, f.other(var::x), f.other(var::y),
                               game_assets::obj_brisella_course_finish);
    if (f.at(1), !f.global(global::bonus_course))
        f.at(2), f.run(vel_Script_save_system_unlock_course,
                       f.run(vel_Script_course_get_name, f.global(global::current_course)));
    // Sprite, frame and facing are copied while she still exists, so the destroy below must stay
    // after these reads.
    f.at(3), f.of(finish, var::sprite_index) = f.other(var::sprite_index);
    f.at(4), f.of(finish, var::image_index) = f.other(var::image_index);
    f.at(5), f.of(finish, var::image_xscale) = f.other(var::image_xscale);
    f.at(6), f[var::image_speed] = 0.3;
    f.at(7);
    // Inside the block the frame acts for her instance, so instance_destroy removes her and not
    // the arrow, whose alarms have yet to run.
    VEL_WITH(f.other(var::id)) {
        f.call(fn::instance_destroy);
    }
    f.at(8), f.call(fn::audio_sound_gain, f.global(global::song), 0, 1000);
    // Alarms count steps, so multiplying by room_speed gives seconds: at 60 steps a second these
    // are 60, 180 and 360, for the jingle, the text and the move to the next card.
    f.at(9), f[var::alarm][0] = 1 * f[var::room_speed];
    f.at(10), f[var::alarm][1] = 3 * f[var::room_speed];
    f.at(11), f[var::alarm][2] = 6 * f[var::room_speed];
    f.at(12), f.global(global::diamonds_before_death) = f.global(global::diamonds);
}

VEL_EVENT(obj_end_course_arrow, Alarm, 0) {
    vel::Frame f(__func__, self, other);
    f.call(fn::audio_play_sound, game_assets::snd_course_clear, 0, false);
}

// The clear text is drawn at the HUD's depth.
VEL_EVENT(obj_end_course_arrow, Alarm, 1) {
    vel::Frame f(__func__, self, other);
    f[var::depth] = f.of(game_assets::obj_controller, var::depth);
    f.at(1), f[slot::draw_text_course_clear] = 1;
}

// On to the next course's card (or the ending), the screen closing over the centre of the view.
VEL_EVENT(obj_end_course_arrow, Alarm, 2) {
    vel::Frame f(__func__, self, other);
    // destiny may hold a number or something else, so is_real is asked before the comparison with
    // -1. Only a real -1 selects the ending; everything else goes through game_get_course.
    if (vel::And(f.call(fn::is_real, f[slot::destiny])) && f[slot::destiny] == -1)
        f.at(1), f.global(global::current_course) = "Ending";
    else
        f.at(3), f.global(global::current_course) = f.run(vel_Script_game_get_course, f[slot::destiny]);
    // Cleared so that the next course's spawn point does not take the checkpoint start.
    f.at(4), f.global(global::checkpoint) = 0;
    f.at(5), f.run(vel_Script_instance_create_v, f[var::view_xview][0] + f[var::view_wview][0] / 2,
                   f[var::view_yview][0] + f[var::view_hview][0] / 2, game_assets::obj_close_screen_effect,
                   game_assets::rm_show_course, game_assets::spr_close_screen_effect2);
    // A depth 10 below the controller's draws the closing effect in front of the HUD.
    f.at(6), f.of(game_assets::obj_close_screen_effect, var::depth) =
                 f.of(game_assets::obj_controller, var::depth) - 10;
    f.at(7), f.global(global::movement_lock) = 0;
}

// Animation End: the arrow rests on its last frame.
VEL_EVENT(obj_end_course_arrow, Other, 7) {
    vel::Frame f(__func__, self, other);
    f[var::image_speed] = 0;
    f.at(1), f[var::image_index] = f.call(fn::sprite_get_number, f[var::sprite_index]) - 1;
}

VEL_EVENT(obj_end_course_arrow, Draw, 0) {
    vel::Frame f(__func__, self, other);
    f.call(fn::draw_self);
    if (f.at(1), f[slot::draw_text_course_clear]) {
        f.at(2), f.call(fn::draw_set_font, f.global(global::ui_font)[2]);
        f.at(3), f.call(fn::draw_set_halign, 1);
        f.at(4), f.call(fn::draw_set_valign, 1);
        f.at(5), f.call(fn::draw_set_colour, 16777215);
        f.at(6), f.run(vel_Script_draw_text_outlined, f[var::view_xview][0] + f[var::view_wview][0] / 2,
                       f[var::view_yview][0] + f[var::view_hview][0] / 2, "COURSE CLEAR", 16777215, 0);
    }
}

VEL_EVENT(obj_bonus_pipe, Create, 0) {
    vel::Frame f(__func__, self, other);
    f[slot::is_visible] = 0;
    f.at(1), f[var::depth] = 1000001;
    f.at(2), f[slot::total_coins] = 50;
    f.at(3), f[slot::text_alarm] = 0;
    f.at(4), f[slot::text_visible] = 1;
    // The arrow's height is worked out from the hidden position: with y at 400 the raised top will
    // be at 240, and the arrow rests at 224, 16 px above it.
    f.at(5), f[slot::arrow_y] = f[var::y] - 160 - 16;
    f.at(6), f[slot::arrow_y_start] = f[slot::arrow_y];
    f.at(7), f[slot::arrow_direction] = 1;
    f.at(8), f[slot::going_through_pipe] = 0;
    f.at(9), f[slot::destiny] = "Yellow Palace";
    f.at(10), f[slot::destiny_y] = f[var::ystart] - 160;
}

// Hidden below the ground until the course's condition holds with the heroine near; then it rises, and a
// crouch on the middle of its top takes her down into it and on to the palace's card.
VEL_EVENT(obj_bonus_pipe, Step, 0) {
    vel::Frame f(__func__, self, other);
    // is_visible is a one-way latch: Step never sets it back to 0, so once the pipe starts to rise
    // the condition is not tested again. Until then the return below skips all movement, entry and
    // blinking.
    if (!f[slot::is_visible]) {
        if (f.at(1), !f.call(fn::instance_exists, game_assets::obj_brisella)) return;
        f.at(2);
        // show stays 0 in a course with neither of the two names, so the pipe never rises there.
        vel::Real show = 0;
        f.at(3);
        vel::Value name = f.run(vel_Script_course_get_name, f.global(global::current_course));
        if (f.at(4), name == "Vadir Evo Vuruverev") {
            f.at(5), show = f.global(global::coins_this_course) >= f[slot::total_coins];
            f.at(6), f[slot::destiny] = "Yellow Palace";
        } else if (f.at(7), name == "Stay the Night") {
            f.at(8), show = f.global(global::diamonds) >= 4;
            f.at(9), f[var::sprite_index] = game_assets::spr_special_pipe2;
            f.at(10), f[slot::destiny] = "Red Palace";
        }
        if (f.at(12), show && f.call(fn::distance_to_object, game_assets::obj_brisella) < 800) {
            f.at(13), f[slot::is_visible] = 1;
            f.at(14), f[slot::text_alarm] = 45;
            f.at(15), f[slot::text_visible] = 1;
        }
        return;
    }
    // The rise covers 160 px at 1.5 px a step, about 107 steps. The equality tests here and in
    // Draw rely on y ending exactly on its target.
    f.at(19), f[var::y] = f.run(vel_Script_approach, f[var::y], f[slot::destiny_y], 1.5);
    if (f.at(20), f[var::y] == f[slot::destiny_y])
        f.at(21), f[var::depth] = f.call(fn::object_get_depth, game_assets::obj_fade_transition) + 1;
    f.at(22);
    // The line lies 1 px above the pipe's top and spans only x + 31 to x + 33, so standing near
    // the rim does not count.
    vel::Value b = f.call(fn::collision_line, f[var::x] + 31, f[var::y] - 1, f[var::x] + 33, f[var::y] - 1,
                          game_assets::obj_brisella, false, false);
    // noone must be ruled out before b's crunch is read, and going_through_pipe keeps one crouch
    // from starting a second descent.
    if (f.at(23), b != noone && f.of(b, slot::crunch) && !f[slot::going_through_pipe]) {
        f.at(24), f.global(global::movement_lock) = 1;
        f.at(25), f[slot::going_through_pipe] = 1;
        f.at(26);
        vel::Value look = f.call(fn::instance_create, f.of(game_assets::obj_brisella, var::x),
                                 f.of(game_assets::obj_brisella, var::y), game_assets::obj_brisella_pipe);
        // One deeper than the pipe, so the pipe covers the look-alike as it sinks.
        f.at(27), f.of(look, var::depth) = f[var::depth] + 1;
        f.at(28), f.of(look, var::image_xscale) = f.of(game_assets::obj_brisella, var::image_xscale);
        f.at(29);
        VEL_WITH(game_assets::obj_brisella) {
            f.call(fn::instance_destroy);
        }
    }
    if (f.at(31), f[slot::going_through_pipe] >= 1 &&
                      vel::And(f.call(fn::instance_exists, game_assets::obj_brisella_pipe))) {
        // It sinks 2 px a step until it is 94 px below the pipe's top: starting level with that
        // top, this takes 47 steps, and the step after that starts the change to the card.
        if (f.at(32), f.of(game_assets::obj_brisella_pipe, var::y) < f[var::y] + 94) {
            f.at(33), f.of(game_assets::obj_brisella_pipe, var::y) += 2;
        } else {
            f.at(35),
                f.run(vel_Script_instance_create_v, f.of(game_assets::obj_brisella_pipe, var::x),
                      f.of(game_assets::obj_brisella_pipe, var::y) - 40, game_assets::obj_close_screen_effect,
                      game_assets::rm_show_course, game_assets::spr_close_screen_effect);
            // The goal arrow reads this flag and leaves the course unrecorded while it is set.
            f.at(36), f.global(global::bonus_course) = 1;
            f.at(37), f.global(global::checkpoint) = 0;
            f.at(38), f.global(global::current_course) = f.run(vel_Script_game_get_course, f[slot::destiny]);
            f.at(39), f.of(game_assets::obj_close_screen_effect, var::depth) =
                          f.of(game_assets::obj_controller, var::depth) - 10;
            f.at(40);
            // Removing the look-alike ends this branch: going_through_pipe stays 1, but the
            // instance_exists test fails from the next step on, so the closing effect is made
            // once.
            VEL_WITH(game_assets::obj_brisella_pipe) {
                f.call(fn::instance_destroy);
            }
            f.at(41), f.global(global::movement_lock) = 0;
        }
    }
    // text_alarm is counted down here and not by the engine. It is first set to 45 when the pipe
    // starts to rise, and then the text is shown and hidden for 45 steps in turn.
    if (f.at(44), f[slot::text_alarm] >= 1) {
        f.at(45), f[slot::text_alarm] -= 1;
        if (f.at(46), !f[slot::text_alarm]) {
            f.at(47), f[slot::text_visible] = !f[slot::text_visible];
            f.at(48), f[slot::text_alarm] = 45;
        }
    }
    // The arrow bobs 4 px either side of arrow_y_start: with a start of 224 it climbs by 0.5 to
    // 220, spends one step turning, then takes 16 steps down to 228.
    if (f.at(51), f[slot::arrow_direction]) {
        if (f.at(52), f[slot::arrow_y] > f[slot::arrow_y_start] - 4)
            f.at(53), f[slot::arrow_y] -= 0.5;
        else
            f.at(55), f[slot::arrow_direction] = !f[slot::arrow_direction];
    } else {
        if (f.at(58), f[slot::arrow_y] < f[slot::arrow_y_start] + 4)
            f.at(59), f[slot::arrow_y] += 0.5;
        else
            f.at(61), f[slot::arrow_direction] = !f[slot::arrow_direction];
    }
}

VEL_EVENT(obj_bonus_pipe, Draw, 0) {
    vel::Frame f(__func__, self, other);
    f.call(fn::draw_set_alpha, 1);
    f.at(1), f.call(fn::draw_self);
    if (f.at(2), f[slot::is_visible] >= 1 && f[var::y] == f[var::ystart] - 160) {
        f.at(3), f.call(fn::draw_set_valign, 1);
        f.at(4), f.call(fn::draw_set_halign, 1);
        f.at(5), f.call(fn::draw_set_font, f.global(global::ui_font)[1]);
        f.at(6), f.call(fn::draw_set_colour, 16777215);
        f.at(7), f.call(fn::draw_set_alpha, f[slot::text_visible]);
        f.at(8), f.call(fn::draw_text, f[var::x] + 32, f[var::y] - 48, "PALACE ENTRANCE");
        // text_visible served as an alpha of 0 or 1. The draw alpha stays in force for whatever is
        // drawn next, so it is put back to 1.
        f.at(9), f.call(fn::draw_set_alpha, 1);
        f.at(10), f.call(fn::draw_sprite_ext, game_assets::spr_font, 61, f[var::x] + 22, f[slot::arrow_y], 1,
                         -1, 0, 16777215, 1);
    }
}

VEL_EVENT(obj_castle_entrance, Create, 0) {
    vel::Frame f(__func__, self, other);
    f[var::visible] = 0;
    f.at(1), f[slot::ending] = 0;
}

// Up pressed (not held) while she stands in the doorway takes her in; an entrance whose creation code
// named no room stays shut.
VEL_EVENT(obj_castle_entrance, Step, 0) {
    vel::Frame f(__func__, self, other);
    // ending is tested first so that a second press does nothing while the screen closes. The
    // existence test keeps the body from reading a destiny that was never set.
    if (f[slot::ending] == 0 &&
        f.call(fn::collision_rectangle, f[var::bbox_left], f[var::bbox_top], f[var::bbox_right],
               f[var::bbox_bottom], game_assets::obj_brisella, false, false) != noone &&
        vel::And(f.call(fn::keyboard_check_pressed, 38)) &&
        vel::And(f.call(fn::variable_instance_exists, f[var::id], "destiny"))) {
        f.at(1), f[slot::ending] = 1;
        f.at(2), f.global(global::movement_lock) = 1;
        // With both globals cleared, the next room counts as an ordinary course begun at its
        // start.
        f.at(3), f.global(global::checkpoint) = 0;
        f.at(4), f.global(global::bonus_course) = 0;
        f.at(5), f.run(vel_Script_instance_create_v, f.of(game_assets::obj_brisella, var::x),
                       f.of(game_assets::obj_brisella, var::y) - 40, game_assets::obj_close_screen_effect,
                       f[slot::destiny], game_assets::spr_close_screen_effect);
        f.at(6), f.of(game_assets::obj_close_screen_effect, var::depth) =
                     f.of(game_assets::obj_controller, var::depth) - 10;
    }
    // Starting from an alpha of 1 she fades out in about ten steps, beginning in the same step as
    // the key press.
    if (f.at(8), f[slot::ending] == 1 && f.of(game_assets::obj_brisella, var::image_alpha) > 0)
        f.at(9), f.of(game_assets::obj_brisella, var::image_alpha) -= 0.1;
}
