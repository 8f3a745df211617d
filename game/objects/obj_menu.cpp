// The title screen: the opening banner, the logo and the menu music, PRESS ENTER, the two-line menu and
// the course page on which the six main courses slide in one at a time.
#include "game_assets.h"
#include "game_code.h"
#include "game/BuiltinConstants.h"

// Runs as a state machine: Step advances state and Draw picks what to show from the same number.
// The path starts at -1 (banner), then 0 (logo fades in), 1 (prompt) and 2 (menu). From 2 it goes
// either to 4, where a room change has been asked for, or through 6 to the course page 5, which
// leads back by way of 7. States 6 and 7 let one page fade out before the other comes in. The
// counter times the first two states, c_alarm[0] the blinking in the next two.
VEL_EVENT(obj_menu, Create, 0) {
    vel::Frame f(__func__, self, other);
    f[slot::state] = -1;
    f.at(1), f[slot::counter] = 0;
    f.at(2), f[slot::logo_alpha] = 0;
    f.at(3), f[slot::talgen_alpha] = 0.00001;
    f.at(4), f[slot::menu_string] = "";
    f.at(5), f[slot::text_alpha][0] = 0;
    f.at(6), f[slot::text_alpha][1] = 0;
    f.at(7), f[slot::string_array][0] = "PRESS ENTER";
    // In draw_text the # breaks the line, so one string holds both menu lines; selected_option is
    // 0 for the upper and 1 for the lower.
    f.at(8), f[slot::string_array][1] = "NEW GAME#SELECT COURSE";
    f.at(9), f[slot::selected_option] = 0;
    f.at(10), f[slot::current_selected_course] = 0;
    f.at(11), f[slot::moving_course_animation] = 0;
    f.at(12), f[slot::destiny_course] = 1;
    f.at(13), f[slot::current_course_x] = 0;
    f.at(14), f[slot::current_course_name] = "";
    f.at(15), f[slot::destiny_course_name] = "";
    f.at(16), f[slot::destiny_course_x] = 0;
    f.at(17), f[slot::selected_a_course] = 0;
    // Kept as a position, not a count: a list of six gives 5, the highest value
    // current_selected_course may take.
    f.at(18), f[slot::last_course] = f.call(fn::array_length_1d, f.run(vel_Script_game_get_course_list)) - 1;
    // These are plain countdowns, separate from the engine's alarm array: they move only in the
    // states of Step that subtract from them.
    f.at(19), f[slot::c_alarm][0] = 0;
    f.at(20), f[slot::c_alarm][1] = 0;
    f.at(21), f[slot::c_alarm][2] = 0;
    f.at(22), f[var::sprite_index] = game_assets::spr_original_gif;
    f.at(23), f[var::image_speed] = 0.2;
    f.at(24), f[slot::course_selection_alpha] = 0;
    // The flag is global, so a pause still set from an earlier room would otherwise hold here too.
    f.at(25), f.global(global::pause) = 0;
}

VEL_EVENT(obj_menu, Step, 0) {
    vel::Frame f(__func__, self, other);
    f[slot::counter] += 1;
    f.at(1);
    // State 4 has no case, so once a room change has been requested no further input is read and
    // nothing can be chosen twice.
    switch (f.call(fn::floor, f[slot::state]).Int32()) {
    case -1:
        // At 0.012 a step the banner is fully visible after about 84 steps. From 140 to 200
        // neither branch runs and it simply holds; from 201 it loses 0.02 a step, so it is gone
        // about 50 steps later.
        if (f.at(3), f[slot::counter] < 140) {
            f.at(4), f[slot::talgen_alpha] = f.run(vel_Script_approach, f[slot::talgen_alpha], 1, 0.012);
        } else if (f.at(5), f[slot::counter] > 200) {
            f.at(6), f[slot::talgen_alpha] -= 0.02;
            if (f.at(7), f[slot::talgen_alpha] <= 0) {
                f.at(8), f[slot::state] = 0;
                // Restarted because the next state measures its own wait with the same counter.
                f.at(9), f[slot::counter] = 0;
            }
        }
        break;
    case 0:
        // Waits 75 steps on the empty screen, then brings the logo in over about 20. The else
        // branch below is reached once, since it moves on to state 1.
        if (f.at(14), f[slot::counter] > 75) {
            if (f.at(15), f[slot::logo_alpha] < 1) {
                f.at(16), f[slot::logo_alpha] += 0.05;
            } else {
                f.at(18), f[slot::state] = 1;
                f.at(19), f[slot::menu_string] = f[slot::string_array][0];
                f.at(20), f[slot::text_alpha][0] = 1;
                f.at(21);
                vel::Value music = f.call(fn::audio_play_sound, game_assets::song_menu_8bit, 0, 1);
                // Silenced right after it starts, so that the second gain call can raise it from
                // nothing to the player's volume over 500 milliseconds.
                f.at(22), f.call(fn::audio_sound_gain, music, 0, 0);
                // The volume is divided by 100 below, which needs a number; anything else is
                // replaced by full volume first. A setting of 80 becomes a gain of 0.8.
                if (f.at(23), !f.call(fn::is_real, f.global(global::music_volume))) {
                    f.at(24), f.run(vel_Script_trace, "Warning: something wrong with the music volume.");
                    f.at(25), f.global(global::music_volume) = 100;
                }
                f.at(27), f.call(fn::audio_sound_gain, music, f.global(global::music_volume) / 100, 500);
                // Stored globally because the local handle is lost when this event ends, while the
                // looping sound plays on.
                f.at(28), f.global(global::menu_song) = music;
                f.at(29), f[slot::c_alarm][0] = 30;
            }
        }
        break;
    case 1:
        // The outer test keeps a finished countdown from running again; the inner one catches the
        // step on which it ends. The prompt first shows for 30 steps, then alternates between 35
        // hidden and 60 shown.
        if (f.at(34), f[slot::c_alarm][0] > 0.5) {
            f.at(35), f[slot::c_alarm][0] -= 1;
            if (f.at(36), f[slot::c_alarm][0] <= 0.5) {
                if (f.at(37), f[slot::text_alpha][0]) {
                    f.at(38), f[slot::text_alpha][0] = 0;
                    f.at(39), f[slot::c_alarm][0] = 35;
                } else {
                    f.at(41), f[slot::text_alpha][0] = 1;
                    f.at(42), f[slot::c_alarm][0] = 60;
                }
            }
        }
        if (f.at(46), f.run(vel_Script_input_check, 7)) {
            f.at(47), f.call(fn::audio_play_sound, game_assets::snd_menu_pressed_enter, 0, 0);
            f.at(48), f[slot::state] = 2;
            f.at(49), f[slot::menu_string] = f[slot::string_array][1];
            f.at(50), f[slot::c_alarm][0] = 30;
            // The prompt may be in the hidden half of its blink at this moment. Without this the
            // menu lines, drawn with the same alpha, would stay invisible, as state 2 never
            // changes that value.
            f.at(51), f[slot::text_alpha][0] = 1;
        }
        break;
    case 2:
        // With only two options, both directions do the same thing: they switch to the other line,
        // which also makes the selection wrap around.
        if (f.at(55), vel::Or(f.run(vel_Script_input_check_repeated, 0)) ||
                          vel::Or(f.run(vel_Script_input_check_repeated, 1))) {
            if (f.at(56), f[slot::selected_option])
                f.at(57), f[slot::selected_option] = 0;
            else
                f.at(59), f[slot::selected_option] = 1;
            f.at(60), f.call(fn::audio_play_sound, game_assets::snd_menu_move, 0, 0);
        }
        if (f.at(62), f[slot::c_alarm][0] > 0.5) {
            f.at(63), f[slot::c_alarm][0] -= 1;
            if (f.at(64), f[slot::c_alarm][0] <= 0.5) {
                // Here c_alarm[0] blinks the cursor alone, 30 steps on and 30 off, through the
                // second alpha; the menu text keeps the first and stays steady.
                if (f.at(65), f[slot::text_alpha][1])
                    f.at(66), f[slot::text_alpha][1] = 0;
                else
                    f.at(68), f[slot::text_alpha][1] = 1;
                f.at(69), f[slot::c_alarm][0] = 30;
            }
        }
        if (f.at(72), vel::Or(f.run(vel_Script_input_check_pressed, 7)) ||
                          vel::Or(f.run(vel_Script_input_check_pressed, 4))) {
            // This path picks no course itself, whereas the course page writes current_course
            // before it leaves.
            if (f.at(73), f[slot::selected_option] == 0) {
                f.at(74), f.run(vel_Script_reset_global);
                f.at(75), f.run(vel_Script_fade_to_room, game_assets::rm_show_course);
                f.at(76), f.call(fn::audio_play_sound, game_assets::snd_menu_select, 0, 0);
                f.at(77), f[slot::state] = 4;
            } else {
                f.at(79), f[slot::state] = 6;
                // Emptied at once, so the menu lines vanish immediately while the logo and the
                // cursor fade. The name is looked up now because Draw needs it as soon as state 5
                // begins: position to course, course to name, then upper case.
                f.at(80), f[slot::menu_string] = "";
                f.at(81), f[slot::current_course_name] =
                              f.call(fn::string_upper, f.run(vel_Script_course_get_name,
                                                             f.run(vel_Script_game_get_course_by_position,
                                                                   f[slot::current_selected_course])));
                f.at(82), f.call(fn::audio_play_sound, game_assets::snd_menu_pressed_enter, 0, 0);
            }
        }
        break;
    case 6:
        f.at(87), f[slot::logo_alpha] = f.run(vel_Script_approach, f[slot::logo_alpha], 0, 0.05);
        f.at(88), f[slot::text_alpha][0] = f.run(vel_Script_approach, f[slot::text_alpha][0], 0, 0.05);
        f.at(89), f[slot::text_alpha][1] = f.run(vel_Script_approach, f[slot::text_alpha][1], 0, 0.05);
        // The exact comparison depends on vel_Script_approach stopping at its target instead of
        // stepping past it. All three must be gone before the course page starts to appear.
        if (f.at(90), f[slot::logo_alpha] == 0 && f[slot::text_alpha][0] == 0 && f[slot::text_alpha][1] == 0)
            f.at(91), f[slot::state] = 5;
        break;
    case 5:
        if (f.at(94), f[slot::course_selection_alpha] < 1) {
            // Input counts only when the page is fully in and no slide is running. During a slide
            // the else branch takes over, so current_selected_course cannot change halfway.
            f.at(95), f[slot::course_selection_alpha] += 0.05;
        } else if (f.at(96), !f[slot::moving_course_animation] && !f[slot::selected_a_course]) {
            if (f.at(97),
                vel::And(f.run(vel_Script_input_check, 2)) && f[slot::current_selected_course] > 0) {
                f.at(98), f[slot::destiny_course] = f[slot::current_selected_course] - 1;
                // Positions are offsets from the view's centre. Half the view plus 200 puts the
                // newcomer just outside, as its frame reaches at most 196 to each side: in a view
                // 640 wide it starts at -520, and the old card leaves toward 520.
                f.at(99), f[slot::destiny_course_x] = -f[var::view_wview][0] / 2 - 200;
                f.at(100), f[slot::fade_away_x] = -f[slot::destiny_course_x];
                f.at(101), f.call(fn::audio_play_sound, game_assets::snd_menu_move, 0, 0);
                f.at(102), f[slot::moving_course_animation] = 1;
                f.at(103),
                    f[slot::destiny_course_name] =
                        f.call(fn::string_upper,
                               f.run(vel_Script_course_get_name,
                                     f.run(vel_Script_game_get_course_by_position, f[slot::destiny_course])));
            }
            // The mirror case, entering from the right. If both directions are held in the middle
            // of the list, this block runs second and its target replaces the one set above.
            if (f.at(105), vel::And(f.run(vel_Script_input_check, 3)) &&
                               f[slot::current_selected_course] < f[slot::last_course]) {
                f.at(106), f[slot::destiny_course] = f[slot::current_selected_course] + 1;
                f.at(107), f[slot::destiny_course_x] = f[var::view_wview][0] / 2 + 200;
                f.at(108), f[slot::fade_away_x] = -f[slot::destiny_course_x];
                f.at(109), f.call(fn::audio_play_sound, game_assets::snd_menu_move, 0, 0);
                f.at(110), f[slot::moving_course_animation] = 1;
                f.at(111),
                    f[slot::destiny_course_name] =
                        f.call(fn::string_upper,
                               f.run(vel_Script_course_get_name,
                                     f.run(vel_Script_game_get_course_by_position, f[slot::destiny_course])));
            }
            if (f.at(113), vel::Or(f.run(vel_Script_input_check_pressed, 4)) ||
                               vel::Or(f.run(vel_Script_input_check_pressed, 7))) {
                // The lock table is indexed by position in the list, not by the course value that
                // is written to current_course below.
                if (f.at(114), f.global(global::unlocked_courses)[f[slot::current_selected_course]]) {
                    f.at(115), f.run(vel_Script_reset_global);
                    f.at(116), f.run(vel_Script_fade_to_room, game_assets::rm_show_course);
                    f.at(117), f.call(fn::audio_play_sound, game_assets::snd_menu_select, 0, 0);
                    // Written after vel_Script_reset_global, so the choice stands whatever that
                    // call does to the globals.
                    f.at(118),
                        f.global(global::current_course) =
                            f.run(vel_Script_game_get_course_by_position, f[slot::current_selected_course]);
                    f.at(119), f[slot::state] = 4;
                    f.at(120), f[slot::selected_a_course] = 1;
                } else {
                    f.at(122), f.call(fn::audio_play_sound, game_assets::snd_bump, 0, 0);
                }
            }
            if (f.at(125), f.run(vel_Script_input_check_pressed, 5)) {
                f.at(126), f[slot::state] = 7;
                // The text can be restored already, because its alpha was brought to 0 in state 6
                // and rises again only after the course page has gone.
                f.at(127), f[slot::menu_string] = f[slot::string_array][1];
                f.at(128), f[slot::c_alarm][0] = 30;
                f.at(129), f.call(fn::audio_play_sound, game_assets::snd_menu_move, 0, 0);
            }
        } else {
            // Both cards move 12 a step over the same distance, so they arrive together: 520 takes
            // 44 steps, the last one shorter.
            f.at(132),
                f[slot::destiny_course_x] = f.run(vel_Script_approach, f[slot::destiny_course_x], 0, 12);
            f.at(133), f[slot::current_course_x] =
                           f.run(vel_Script_approach, f[slot::current_course_x], f[slot::fade_away_x], 12);
            if (f.at(134),
                f[slot::destiny_course_x] == 0 && f[slot::current_course_x] == f[slot::fade_away_x]) {
                // The newcomer becomes the current card at offset 0, exactly where it was last
                // drawn, so the handover shows no jump.
                f.at(135), f[slot::current_selected_course] = f[slot::destiny_course];
                f.at(136), f[slot::current_course_name] =
                               f.call(fn::string_upper, f.run(vel_Script_course_get_name,
                                                              f.run(vel_Script_game_get_course_by_position,
                                                                    f[slot::current_selected_course])));
                f.at(137), f[slot::current_course_x] = 0;
                f.at(138), f[slot::destiny_course_x] = 0;
                f.at(139), f[slot::moving_course_animation] = 0;
                // Marks that there is no target. It must never be used as an index, which holds
                // because Draw reads destiny_course only while moving_course_animation is set.
                f.at(140), f[slot::destiny_course] = -1;
            }
        }
        break;
    case 7:
        // The course page goes first; only when its alpha is used up do the logo and the text
        // return. The selected option is untouched, so the cursor comes back on the lower line.
        if (f.at(145), f[slot::course_selection_alpha] > 0) {
            f.at(146), f[slot::course_selection_alpha] -= 0.05;
            f.at(147), f.call(fn::show_debug_message, f.call(fn::string, f[slot::course_selection_alpha]));
        } else {
            f.at(149), f[slot::logo_alpha] = f.run(vel_Script_approach, f[slot::logo_alpha], 1, 0.05);
            f.at(150), f[slot::text_alpha][0] = f.run(vel_Script_approach, f[slot::text_alpha][0], 1, 0.05);
            f.at(151), f[slot::text_alpha][1] = f.run(vel_Script_approach, f[slot::text_alpha][1], 1, 0.05);
            if (f.at(152),
                f[slot::logo_alpha] == 1 && f[slot::text_alpha][0] == 1 && f[slot::text_alpha][1] == 1)
                f.at(153), f[slot::state] = 2;
        }
        break;
    }
}

// Everything is placed from view 0 and the room size; the draw settings are left as last set.
VEL_EVENT(obj_menu, Draw, 0) {
    vel::Frame f(__func__, self, other);
    f.call(fn::draw_set_alpha, f[slot::logo_alpha]);
    // In the other states logo_alpha decides: it is still 0 during the banner, and in state 7 it
    // stays 0 until the course page has faded.
    if (f.at(1), f[slot::state] != 5) f.call(fn::draw_sprite, game_assets::spr_logo_new, 0, 0, 0);
    f.at(2), f.call(fn::draw_set_halign, fa_left);
    f.at(3), f.call(fn::draw_set_valign, fa_middle);
    f.at(4), f.call(fn::draw_set_colour, c_white);
    f.at(5), f.call(fn::draw_set_alpha, f[slot::text_alpha][0]);
    f.at(6), f.call(fn::draw_set_font, f.global(global::ui_font)[2]);
    f.at(7), f.call(fn::draw_text, f[var::view_xview][0] + f[var::view_wview][0] / 16,
                    f[var::view_yview][0] + 400, f[slot::menu_string]);
    f.at(8);
    // The centre of view 0, to which the sliding offsets of the cards are added.
    vel::Value cx = f[var::view_xview][0] + f[var::view_wview][0] / 2;
    f.at(9);
    vel::Value cy = f[var::view_yview][0] + f[var::view_hview][0] / 2;
    f.at(10);
    switch (f.call(fn::floor, f[slot::state]).Int32()) {
    case 1:
    case 2:
    case 6:
        f.at(14), f.call(fn::draw_set_alpha, 1);
        f.at(15), f.call(fn::draw_sprite, game_assets::spr_original_gif, f[var::image_index],
                         f[var::room_width] / 2 + f[var::room_width] / 5, 360);
        f.at(16), f.call(fn::draw_set_font, f.global(global::ui_font)[2]);
        // The product hides the cursor whenever either alpha is 0. In state 1 the second is still
        // 0, so the prompt has no cursor although it shares this case.
        f.at(17), f.call(fn::draw_set_alpha, f[slot::text_alpha][1] * f[slot::text_alpha][0]);
        // The menu text is centred vertically on 400, so 380 and 420 put the cursor beside its
        // upper and lower line.
        f.at(18), f.call(fn::draw_text, f[var::view_xview][0] + f[var::room_width] / 4 - 216,
                         380 + 40 * f[slot::selected_option], ">");
        break;
    case 5:
    case 7:
        f.at(22), f.call(fn::draw_set_alpha, f[slot::course_selection_alpha]);
        f.at(23), f.call(fn::draw_set_halign, fa_center);
        f.at(24), f.call(fn::draw_text, cx, f[var::view_yview][0] + 100, "SELECT A COURSE");
        f.at(25), f.call(fn::draw_sprite, game_assets::spr_course_image, f[slot::current_selected_course],
                         cx + f[slot::current_course_x], cy);
        if (f.at(26), !f.global(global::unlocked_courses)[f[slot::current_selected_course]])
            f.at(27), f.call(fn::draw_sprite, game_assets::spr_course_locked, 0,
                             cx + f[slot::current_course_x], cy);
        f.at(28), f.call(fn::draw_set_font, game_assets::fnt_grapesoda);
        f.at(29), f.run(vel_Script_draw_text_outlined, f.call(fn::floor, cx + f[slot::current_course_x]),
                        f[var::view_yview][0] + 450, f[slot::current_course_name], c_white, c_black, 2);
        f.at(30), f.call(fn::draw_set_colour, c_black);
        // The final 1 asks for an outline only, giving the picture a black border; a filled
        // rectangle would cover it.
        f.at(31), f.call(fn::draw_rectangle, cx + f[slot::current_course_x] - 196, cy - 132,
                         cx + f[slot::current_course_x] + 196, cy + 132, 1);
        // The second card exists only during a slide. At other times its position may be -1, which
        // the lock table below could not be asked for.
        if (f.at(32), f[slot::moving_course_animation]) {
            f.at(33), f.call(fn::draw_sprite, game_assets::spr_course_image, f[slot::destiny_course],
                             cx + f[slot::destiny_course_x], cy);
            if (f.at(34), !f.global(global::unlocked_courses)[f[slot::destiny_course]])
                f.at(35), f.call(fn::draw_sprite, game_assets::spr_course_locked, 0,
                                 cx + f[slot::destiny_course_x], cy);
            f.at(36), f.run(vel_Script_draw_text_outlined, cx + f[slot::destiny_course_x],
                            f[var::view_yview][0] + 450, f[slot::destiny_course_name], c_white, c_black, 2);
            f.at(37), f.call(fn::draw_rectangle, cx + f[slot::destiny_course_x] - 186, cy - 132,
                             cx + f[slot::destiny_course_x] + 186, cy + 132, 1);
        }
        f.at(39), f.call(fn::draw_set_font, f.global(global::ui_font)[2]);
        f.at(40), f.call(fn::draw_set_colour, c_white);
        // The arrows use the same limits as the direction tests in Step, so one is missing at each
        // end of the list.
        if (f.at(41), f[slot::current_selected_course] > 0)
            f.at(42), f.call(fn::draw_text, f[var::view_xview][0] + f[var::view_wview][0] / 8, cy, "<");
        if (f.at(43), f[slot::current_selected_course] < f[slot::last_course])
            f.at(44),
                f.call(fn::draw_text,
                       f[var::view_xview][0] + f[var::view_wview][0] - f[var::view_wview][0] / 8, cy, ">");
        break;
    case -1:
        // The black cover stays solid while the banner fades in over it. At 140 the banner is
        // already at 1, so switching to its alpha causes no jump, and from then on both clear
        // together to reveal the room.
        if (f.at(47), f[slot::counter] < 140)
            f.at(48), f.call(fn::draw_set_alpha, 1);
        else
            f.at(50), f.call(fn::draw_set_alpha, f[slot::talgen_alpha]);
        f.at(51), f.call(fn::draw_set_colour, c_black);
        f.at(52), f.call(fn::draw_rectangle, 0, 0, 2000, 2000, 0);
        f.at(53), f.call(fn::draw_set_alpha, f[slot::talgen_alpha]);
        f.at(54), f.call(fn::draw_sprite, game_assets::spr_talgen, 0, f[var::room_width] / 2,
                         f[var::room_height] / 2);
        break;
    }
}
