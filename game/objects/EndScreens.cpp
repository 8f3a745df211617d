// The two screens that end a game: game over, with the score, a stored new record and the way back to
// the title, and the ending, with the credits, the thank-you picture and the way back to the title.
#include "game_assets.h"
#include "game_code.h"
#include "game/BuiltinConstants.h"

// Drives two closing screens by numbered states that Step advances. obj_game_over also counts
// steps: its states run up to step 75, wait while the picture fades in, and resume at step 390,
// going from 0 through 1 and 2 to 3, with 4 in between for a new record. obj_thank_you goes from 0
// to 4 in order: HUD fade, black veil, credits, picture, message. Each calls reset_global and
// heads for rm_menu on a key press, and each stops its looping music at room end.
VEL_EVENT(obj_game_over, Create, 0) {
    vel::Frame f(__func__, self, other);
    f[slot::state] = 0;
    f.at(1), f[slot::counter] = 0;
    f.at(2), f[slot::text_alpha][0] = 0;
    f.at(3), f.call(fn::audio_sound_gain, f.global(global::song), 0, 25);
    f.at(4), f.global(global::show_hud) = false;
    f.at(5), f[var::x] = f[var::room_width] / 2;
    f.at(6), f[var::y] = f[var::room_height] / 2 - 32;
    f.at(7), f[var::image_speed] = 0.3;
    f.at(8), f[var::image_alpha] = 0;
    f.at(9), f[slot::played_sound] = false;
    f.at(10), f[slot::moving_to_room] = false;
    f.at(11), f[slot::score_alpha] = 0;
    // The text is built once here, so the later reset_global cannot change the score in it.
    f.at(12), f[slot::ys_message] = "YOUR SCORE IS:#" + f.call(fn::string, f.global(global::score_points));
    f.at(13), f[slot::nhs] = false;
    f.at(14), f[slot::nhs_message] = "New High Score!!";
    f.at(15), f[slot::nhs_x] = f[var::room_width] * 2 / 3 - 52;
    f.at(16), f[slot::nhs_y] = f[var::room_height] / 2 + 100 - 32;
    f.at(17), f[slot::nhs_alpha] = 0;
    f.at(18), f[slot::nhs_outline_color] = f.call(fn::make_colour_rgb, 224, 80, 0);
    f.at(19), f[slot::nhs_color_darker] = f.call(fn::make_colour_rgb, 248, 184, 0);
    f.at(20), f[slot::nhs_color_lighter] = f.call(fn::make_colour_rgb, 249, 216, 121);
    f.at(21), f[slot::nhs_color] = f[slot::nhs_color_darker];
    f.at(22), f[slot::string2] = "";
}

VEL_EVENT(obj_game_over, Step, 0) {
    vel::Frame f(__func__, self, other);
    f[slot::counter] += 1;
    // The picture phase holds the state machine.
    if (f.at(2), f[slot::counter] > 75 && f[slot::counter] < 390) {
        // The alpha gains 0.0075 a step, so it passes 0.5 on the 67th step of the fade, where the
        // jingle starts, and reaches 1 on the 134th. played_sound keeps the jingle from starting
        // again on the steps between.
        if (f.at(3), f[var::image_alpha] < 1) {
            f.at(4), f[var::image_alpha] += 0.0075;
            if (f.at(5), f[var::image_alpha] > 0.5 && !f[slot::played_sound]) {
                f.at(6), f.call(fn::audio_play_sound, game_assets::snd_game_over_jingle_v2, 0, false);
                // Alarm 0 brings in the looping song 5.3 seconds after the jingle starts, which is
                // 318 steps at 60 a second.
                f.at(7), f[var::alarm][0] = 5.3 * f[var::room_speed];
                f.at(8), f[slot::played_sound] = true;
            }
        } else {
            // The c_alarm entries are plain counters that Step lowers itself. Entry 0 is set to 30
            // on each step left after the fade, and keeps that value until state 3 counts it down.
            f.at(11), f[slot::c_alarm][0] = 30;
            f.at(12), f.call(fn::audio_stop_sound, f.global(global::song));
            f.at(13), f.global(global::song) = -1;
        }
        return;
    }
    f.at(17);
    switch (f.call(fn::floor, f[slot::state]).Int32()) {
    case 0:
        // x starts at the middle of the room and moves 1 px a step; the state changes only when it
        // lands exactly on the quarter mark.
        f.at(19), f[var::x] = f.run(vel_Script_approach, f[var::x], f[var::room_width] / 4, 1);
        if (f.at(20), f[var::x] == f[var::room_width] / 4) f[slot::state] = 1;
        break;
    case 1:
        f.at(23), f[slot::score_alpha] = f.run(vel_Script_approach, f[slot::score_alpha], 1, 0.05);
        if (f.at(24), f[slot::score_alpha] == 1) {
            f.at(25), f[slot::state] = 2;
            f.at(26), f[slot::c_alarm][1] = 40;
        }
        break;
    case 2:
        f.at(30), f[slot::string2] = "PRESS ENTER TO RETURN";
        // Only a strictly greater score is a record; an equal one goes straight to state 3. For a
        // record, the 40 steps set by state 1 are counted out before state 4 begins.
        if (f.at(31), f.global(global::score_points) > f.global(global::top_score)) {
            if (f.at(32), f[slot::c_alarm][1] > 0) {
                f.at(33), f[slot::c_alarm][1] -= 1;
                if (f.at(34), f[slot::c_alarm][1] == 0) {
                    f.at(35), f[slot::state] = 4;
                    f.at(36), f[slot::nhs] = true;
                    // The trace prints the old record, so it comes before top_score is
                    // overwritten; the save comes after, when the new value is in place.
                    f.at(37), f.run(vel_Script_trace, f.global(global::score_points), " is bigger than",
                                    f.global(global::top_score), ". New record!");
                    f.at(38), f.global(global::top_score) = f.global(global::score_points);
                    f.at(39), f.run(vel_Script_save_system_update_score);
                }
            }
        } else {
            f.at(43), f[slot::state] = 3;
            // Zero leaves the colour swap off, because state 3 acts on entry 2 only while it is
            // above 0.
            f.at(44), f[slot::c_alarm][2] = 0;
        }
        break;
    case 4:
        f.at(48), f[slot::nhs_alpha] = f.run(vel_Script_approach, f[slot::nhs_alpha], 1, 0.1);
        f.at(49),
            f[slot::nhs_y] = f.run(vel_Script_approach, f[slot::nhs_y], f[var::room_height] / 2 + 45, 3);
        // nhs_y starts 68 px below the middle and stops at 45 below. Those 23 px take 8 steps at 3
        // px a step, and the 8 put into entry 2 then starts the colour swap.
        if (f.at(50), f[slot::nhs_y] == f[var::room_height] / 2 + 45) {
            f.at(51), f[slot::state] = 3;
            f.at(52), f[slot::c_alarm][2] = 8;
        }
        break;
    case 3:
        // The prompt blinks unevenly: it begins hidden, then shows for 60 steps and hides for 35,
        // over and over.
        if (f.at(56), f[slot::c_alarm][0] > 0) {
            f.at(57), f[slot::c_alarm][0] -= 1;
            if (f.at(58), f[slot::c_alarm][0] == 0) {
                if (f.at(59), f[slot::text_alpha][0] == 1) {
                    f.at(60), f[slot::text_alpha][0] = 0;
                    f.at(61), f[slot::c_alarm][0] = 35;
                } else {
                    f.at(63), f[slot::text_alpha][0] = 1;
                    f.at(64), f[slot::c_alarm][0] = 60;
                }
            }
        }
        if (f.at(68), f[slot::c_alarm][2] > 0) {
            f.at(69), f[slot::c_alarm][2] -= 1;
            if (f.at(70), f[slot::c_alarm][2] == 0) {
                if (f.at(71), f[slot::nhs_color] == f[slot::nhs_color_lighter])
                    f.at(72), f[slot::nhs_color] = f[slot::nhs_color_darker];
                else
                    f.at(74), f[slot::nhs_color] = f[slot::nhs_color_lighter];
                f.at(75), f[slot::c_alarm][2] = 8;
            }
        }
        // moving_to_room lets only the first press through; without it a second press would reset
        // the globals and ask for the fade again.
        if (f.at(78), (vel::Or(f.run(vel_Script_input_check_pressed, 4)) ||
                       vel::Or(f.run(vel_Script_input_check_pressed, 7))) &&
                          !f[slot::moving_to_room]) {
            f.at(79), f.run(vel_Script_reset_global);
            f.at(80), f.run(vel_Script_fade_to_room, game_assets::rm_menu);
            f.at(81), f.call(fn::audio_sound_gain, game_assets::song_game_over, 0, 200);
            f.at(82), f[slot::moving_to_room] = true;
        }
        break;
    }
}

VEL_EVENT(obj_game_over, Alarm, 0) {
    vel::Frame f(__func__, self, other);
    // The gain drops to 0 at once, the song starts looping in silence, and only then does it swell
    // over 3000 ms. Started first, it could be heard before the swell.
    f.call(fn::audio_sound_gain, game_assets::song_game_over, 0, 0);
    f.at(1), f.call(fn::audio_play_sound, game_assets::song_game_over, 0, true);
    f.at(2), f.call(fn::audio_sound_gain, game_assets::song_game_over, 1, 3000);
}

// Room end.
VEL_EVENT(obj_game_over, Other, 5) {
    vel::Frame f(__func__, self, other);
    f.call(fn::audio_stop_sound, game_assets::song_game_over);
}

VEL_EVENT(obj_game_over, Draw, 0) {
    vel::Frame f(__func__, self, other);
    f.call(fn::draw_set_alpha, f[var::image_alpha]);
    // The top 134 px of frame 0 stay centred in the room. The next call cuts a 150 px wide piece
    // from the current frame and places it at x, so that piece is what state 0 slides to the left.
    f.at(1), f.call(fn::draw_sprite_part, f[var::sprite_index], 0, 0, 0, f[var::sprite_width], 134,
                    f[var::room_width] / 2 - f[var::sprite_width] / 2,
                    f[var::y] - f[var::sprite_height] / 2 - 40 - 9);
    f.at(2), f.call(fn::draw_sprite_part, f[var::sprite_index], f[var::image_index], 250, 138, 150,
                    f[var::sprite_height], f[var::x], f[var::y] - f[var::sprite_height] / 6 - 1);
    f.at(3), f.call(fn::draw_set_halign, fa_center);
    f.at(4), f.call(fn::draw_set_valign, fa_middle);
    f.at(5), f.call(fn::draw_set_colour, c_white);
    f.at(6), f.call(fn::draw_set_font, game_assets::fnt_grapesoda);
    f.at(7), f.call(fn::draw_set_alpha, f[slot::text_alpha][0]);
    f.at(8), f.call(fn::draw_text, f[var::room_width] / 2, f[var::room_height] - 89, f[slot::string2]);
    if (f.at(9), vel::And(f[slot::nhs]) && f[slot::counter] > 300) {
        f.at(10), f.call(fn::draw_set_alpha, f[slot::score_alpha]);
        f.at(11),
            f.call(fn::draw_text, f[slot::nhs_x], f[var::room_height] / 2 + 29 - 32, f[slot::ys_message]);
        f.at(12), f.call(fn::draw_set_alpha, f[slot::nhs_alpha]);
        f.at(13), f.run(vel_Script_draw_text_outlined, f[slot::nhs_x], f[slot::nhs_y], f[slot::nhs_message],
                        f[slot::nhs_color], f[slot::nhs_outline_color]);
    }
}

VEL_EVENT(obj_thank_you, Create, 0) {
    vel::Frame f(__func__, self, other);
    f[slot::state] = 0;
    f.at(1), f[slot::counter] = 0;
    f.at(2), f.call(fn::audio_sound_gain, f.global(global::song), 0, 2500);
    f.at(3), f.global(global::show_hud) = false;
    f.at(4), f[var::x] = 0;
    f.at(5), f[var::y] = 0;
    f.at(6), f[var::image_alpha] = 1;
    f.at(7), f[slot::credits_y] = f[var::room_height];
    f.at(8), f[slot::black_bg_alpha] = 1;
    f.at(9), f[slot::can_quit] = 0;
    f.at(10), f[slot::ty_alpha] = 0;
    f.at(11), f[slot::ty_y] = 32;
    f.at(12), f[slot::credits_speed] = 1;
    f.at(13), f[slot::message_alpha] = 0;
    f.at(14), f[slot::message_y] = 32;
    // No ending music yet: a room end before it starts (the game closed in the first steps) stops nothing.
    f.at(15), f[slot::music_ending] = -1;
}

VEL_EVENT(obj_thank_you, Alarm, 0) {
    vel::Frame f(__func__, self, other);
    f.call(fn::audio_sound_gain, f[slot::music_ending], 1, 7000);
}

VEL_EVENT(obj_thank_you, Step, 0) {
    vel::Frame f(__func__, self, other);
    f[slot::counter] += 1;
    f.at(1);
    switch (f.call(fn::floor, f[slot::state]).Int32()) {
    case 0:
        // From 1, the HUD's alpha is gone in about 40 steps. The old song has been fading since
        // Create and is stopped only at this point.
        f.at(3), f.global(global::hud_alpha) -= 0.025;
        if (f.at(4), f.global(global::hud_alpha) <= 0) {
            f.at(5), f.call(fn::audio_stop_sound, f.global(global::song));
            // The returned sound is kept because the later gain changes and the stop at room end
            // act on it. It begins silent, and Alarm 0 raises it two steps later over 7000 ms.
            f.at(6), f[slot::music_ending] = f.call(fn::audio_play_sound, game_assets::song_ending, 0, true);
            f.at(7), f.call(fn::audio_sound_gain, f[slot::music_ending], 0, 0);
            f.at(8), f[var::alarm][0] = 2;
            f.at(9), f[slot::state] = 1;
        }
        break;
    case 1:
        f.at(13), f[slot::black_bg_alpha] -= 0.0015;
        if (f.at(14), f[slot::black_bg_alpha] <= 0) f[slot::state] = 2;
        break;
    case 2:
        // The credits start at the room's bottom edge and climb 1 px a step: with a room 480 high,
        // 480 + 3200 makes 3680 steps.
        if (f.at(17), f[slot::credits_y] > -3200) {
            f.at(18), f[slot::credits_y] =
                          f.run(vel_Script_approach, f[slot::credits_y], -3200, f[slot::credits_speed]);
        } else {
            f.at(20), f[slot::state] = 3;
            f.at(21), f[slot::counter] = 0;
        }
        break;
    case 3:
        // ty_y falls from 32 by 0.5, so this part lasts 64 steps, while the alpha is full after
        // about 40. The counter, restarted on leaving state 2, then holds the picture until it
        // reads 171.
        if (f.at(25), f[slot::ty_y] > 0) {
            f.at(26), f[slot::ty_y] -= 0.5;
            if (f.at(27), f[slot::ty_alpha] < 1) f[slot::ty_alpha] += 0.025;
        } else if (f.at(28), f[slot::counter] > 170) {
            f.at(29), f[slot::state] = 4;
            f.at(30), f[slot::counter] = 0;
        }
        break;
    case 4:
        if (f.at(34), f[slot::message_y] > 0) {
            f.at(35), f[slot::message_y] -= 0.5;
            if (f.at(36), f[slot::message_alpha] < 1) f[slot::message_alpha] += 0.025;
        } else if (f.at(37), f[slot::counter] > 300 && !f[slot::can_quit]) {
            // Reached when the counter reads 301, well after the message's own 64 steps. Testing
            // that can_quit is still 0 keeps the later value 2 from being set back to 1.
            f.at(38), f[slot::can_quit] = 1;
        }
        // 2 marks the return as started: a second Enter during the fade starts nothing more.
        if (f.at(40), f[slot::can_quit] == 1 && f.call(fn::keyboard_check_pressed, vk_enter)) {
            f.at(41), f[slot::can_quit] = 2;
            f.at(42), f.run(vel_Script_reset_global);
            f.at(43), f.call(fn::audio_sound_gain, f[slot::music_ending], 0, 3000);
            f.at(44), f.run(vel_Script_instance_create_v, 0, 0, game_assets::obj_fade_transition,
                            game_assets::rm_menu, 0.015);
        }
        break;
    }
}

// Room end.
VEL_EVENT(obj_thank_you, Other, 5) {
    vel::Frame f(__func__, self, other);
    f.call(fn::audio_stop_sound, f[slot::music_ending]);
}

VEL_EVENT(obj_thank_you, Draw, 0) {
    vel::Frame f(__func__, self, other);
    f.at(1);
    switch (f.call(fn::floor, f[slot::state]).Int32()) {
    case 0:
    case 1:
        // black_bg_alpha is 1 throughout state 0 and only state 1 lowers it, so the room stays
        // fully black until the HUD has faded.
        f.at(4), f.call(fn::draw_set_alpha, f[slot::black_bg_alpha]);
        // The veil is black whatever colour earlier drawing left.
        f.at(5), f.call(fn::draw_set_colour, c_black);
        f.at(6), f.call(fn::draw_rectangle, 0, 0, f[var::room_width], f[var::room_height], false);
        break;
    case 2:
        f.at(9), f.call(fn::draw_set_alpha, 1);
        f.at(10), f.call(fn::draw_sprite, game_assets::spr_credits, 0, 0, f[slot::credits_y]);
        // The second picture hangs 2100 px below the first and shares its credits_y, so the two
        // scroll as one strip.
        f.at(11), f.call(fn::draw_sprite, game_assets::spr_credits_2, 0, 0, f[slot::credits_y] + 2100);
        break;
    case 3:
    case 4:
        f.at(15), f.call(fn::draw_set_alpha, f[slot::ty_alpha]);
        f.at(16), f.call(fn::draw_sprite, game_assets::spr_thankyou, 0, 0, 0);
        // message_alpha is 0 until state 4 raises it, so state 3 shows the picture alone.
        f.at(17), f.call(fn::draw_set_alpha, f[slot::message_alpha]);
        f.at(18), f.call(fn::draw_sprite, game_assets::spr_happy_message, 0, 0, 0);
        break;
    }
}
