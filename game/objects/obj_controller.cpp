// The game's one persistent controller: start-up, the input actions polled every frame, the per-room set-up
// with the backdrop animations of courses 4 and 5, the game-pad notice, and the HUD and backdrops drawn.

#include "game_assets.h"
#include "game_code.h"
#include "game/BuiltinConstants.h"

// The events pass work to one another through slots, globals and alarms. Create fills the globals,
// Room Start resets the per-room state and starts the alarm chains of courses 4 and 5, and Draw
// Begin shows what those chains left in bg_current and light_alpha. Begin Step feeds keyboard and
// pad into numbered actions ahead of the Step events. As the instance lives on from room to room,
// an alarm started in one room goes on counting in the next, which is why Alarm 0 and Alarm 2 test
// the room.
VEL_EVENT(obj_controller, Create, 0) {
    vel::Frame f(__func__, self, other);
    f.call(fn::randomize);
    f.at(1), f.run(vel_Script_create_all_fonts);
    f.at(2), f.run(vel_Script_load_saved_data);
    f.at(3), f.run(vel_Script_make_courses);
    f.at(4), f.run(vel_Script_input_init);
    f.at(5), f.run(vel_Script_reset_global);
    f.at(6), f.run(vel_Script_save_system_load_data);
    f.at(7), f.global(global::movement_lock) = 0;
    f.at(8), f.global(global::switch_enabled) = f.call(fn::array_create, 4);
    f.at(9), f.global(global::brisella_plat_list) = f.call(fn::ds_list_create);
    f.at(10), f[slot::brisella_died] = 0;
    f.at(11), f[slot::light_alpha] = 1;
    f.at(12), f[slot::exp_color] = f.call(fn::make_colour_rgb, 32, 132, 232);
    // The new instance's Create event runs inside this call, so the call stays behind the globals
    // set above.
    f.at(13), f.call(fn::instance_create, 0, 0, game_assets::obj_tester);
}

// Game Start.
VEL_EVENT(obj_controller, Other, 2) {
    // GameMaker runs this once, ahead of the first Room Start, so the particle set-up is done
    // before Room Start can create the particle emitter.
    vel::Frame f(__func__, self, other);
    f.run(vel_Script_particle_init_all);
}

// Room Start.
VEL_EVENT(obj_controller, Other, 4) {
    vel::Frame f(__func__, self, other);
    // The cloud drift of course 3 is worked out from this counter, so the clouds start from the
    // same place on each entry.
    f[slot::frame_counter] = 0;
    // While game_over is set, the HUD switch, the room backgrounds and the alarms are left as they
    // were; the two resets at the end still run.
    if (f.at(1), !f.global(global::game_over)) {
        vel::Value room = f[var::room];
        if (f.at(2), room == game_assets::rm_menu || room == game_assets::rm_show_course ||
                         room == game_assets::rm_game_over || room == game_assets::rm_game_finished)
            f.at(3), f.global(global::show_hud) = 0;
        else
            f.at(5), f.global(global::show_hud) = 1;
        // The room's own background layers are hidden where Draw Begin paints the scenery instead.
        // Course 2 has no branch here and keeps the room's settings.
        if (f.at(6), room == game_assets::rm_course1 || room == game_assets::rm_course3) {
            f.at(7), f[var::background_visible][0] = 0;
            f.at(8), f[var::background_visible][1] = 0;
            f.at(9), f[var::background_visible][2] = 0;
            f.at(10), f[var::background_visible][3] = 0;
        } else if (f.at(11), room == game_assets::rm_course4) {
            f.at(12), f[var::background_visible][0] = 0;
            f.at(13), f[slot::bg][0] = game_assets::bg_c4_0;
            f.at(14), f[slot::bg][1] = game_assets::bg_c4_1;
            f.at(15), f[slot::bg][2] = game_assets::bg_c4_2;
            f.at(16), f[slot::bg][3] = game_assets::bg_c4_3;
            f.at(17), f[slot::bg][4] = game_assets::bg_c4_4;
            f.at(18), f[slot::bg][5] = game_assets::bg_c4_5;
            f.at(19), f[slot::bg][6] = game_assets::bg_c4_6;
            f.at(20), f[slot::bg][7] = game_assets::bg_c4_7;
            f.at(21), f[slot::bg_current] = 0;
            // The first frame stays for 17 steps; after that Alarm 0 rearms itself with 8, so a
            // full round of the eight frames takes 64 steps.
            f.at(22), f[var::alarm][0] = 17;
        } else if (f.at(23), room == game_assets::rm_course5) {
            f.at(24), f[var::background_visible][0] = 0;
            f.at(25), f[var::background_visible][1] = 0;
            f.at(26), f[var::background_visible][2] = 0;
            f.at(27), f[var::background_visible][3] = 0;
            f.at(28), f.call(fn::instance_create, 0, 0, game_assets::obj_particle_emitter);
            // The course opens dark. Alarm 2 fires a step later, finds the alpha already under 0.3
            // and goes straight to the four-second hold, after which Alarm 4 brightens from about
            // 0 to 0.85. Later rounds move between 0.3 and 0.85.
            f.at(29), f[slot::light_alpha] = 0;
            f.at(30), f[var::alarm][2] = 1;
        }
    }
    f.at(33), f[slot::brisella_died] = 0;
    // Each room start refills the health, so damage is not carried from one room into the next.
    f.at(34), f.global(global::hp) = f.global(global::max_hp);
}

// Begin Step: the input library's actions, before any Step event reads them.
VEL_EVENT(obj_controller, Step, 1) {
    vel::Frame f(__func__, self, other);
    // The begin and end calls enclose the polling and run even when the controls are locked; a
    // lock only keeps the devices from being fed in between.
    f.run(vel_Script_input_refresh_begin);
    if (f.at(1), !f.global(global::lock_controls)) {
        // The first argument is the action number: 0 up, 1 down, 2 left, 3 right. Stick, pad
        // button and keys of one direction share that number, so code that reads an action need
        // not know the device. The sign of the last argument picks the half of the axis, with up
        // and left negative, and 0.3 is how far the stick must be pushed.
        f.at(2), f.run(vel_Script_input_handle_gamepad_axis, 0, f[slot::gamepad_device], gp_axislv, -0.3);
        f.at(3), f.run(vel_Script_input_handle_gamepad_button, 0, f[slot::gamepad_device], gp_padu);
        f.at(4), f.run(vel_Script_input_handle_keyboard, 0, vk_up, f.call(fn::ord, "W"));
        f.at(5), f.run(vel_Script_input_handle_gamepad_axis, 1, f[slot::gamepad_device], gp_axislv, 0.3);
        f.at(6), f.run(vel_Script_input_handle_gamepad_button, 1, f[slot::gamepad_device], gp_padd);
        f.at(7), f.run(vel_Script_input_handle_keyboard, 1, vk_down, f.call(fn::ord, "S"));
        f.at(8), f.run(vel_Script_input_handle_gamepad_axis, 2, f[slot::gamepad_device], gp_axislh, -0.3);
        f.at(9), f.run(vel_Script_input_handle_gamepad_button, 2, f[slot::gamepad_device], gp_padl);
        f.at(10), f.run(vel_Script_input_handle_keyboard, 2, vk_left, f.call(fn::ord, "A"));
        f.at(11), f.run(vel_Script_input_handle_gamepad_axis, 3, f[slot::gamepad_device], gp_axislh, 0.3);
        f.at(12), f.run(vel_Script_input_handle_gamepad_button, 3, f[slot::gamepad_device], gp_padr);
        f.at(13), f.run(vel_Script_input_handle_keyboard, 3, vk_right, f.call(fn::ord, "D"));
        // Actions 4 to 7 are the buttons. Other objects refer to them by number, as the speech
        // balloon does with 4, so renumbering one here means changing its readers too.
        f.at(14), f.run(vel_Script_input_handle_gamepad_button, 6, f[slot::gamepad_device], gp_face3);
        f.at(15), f.run(vel_Script_input_handle_keyboard, 6, f.call(fn::ord, "Z"), f.call(fn::ord, "J"));
        f.at(16), f.run(vel_Script_input_handle_gamepad_button, 4, f[slot::gamepad_device], gp_face1);
        f.at(17), f.run(vel_Script_input_handle_keyboard, 4, f.call(fn::ord, "X"), f.call(fn::ord, "K"));
        f.at(18), f.run(vel_Script_input_handle_gamepad_button, 5, f[slot::gamepad_device], gp_face2);
        f.at(19), f.run(vel_Script_input_handle_keyboard, 5, f.call(fn::ord, "C"), f.call(fn::ord, "L"));
        f.at(20), f.run(vel_Script_input_handle_gamepad_button, 7, f[slot::gamepad_device], gp_start);
        f.at(21), f.run(vel_Script_input_handle_keyboard, 7, vk_enter);
    }
    f.at(23), f.run(vel_Script_input_refresh_end);
}

VEL_EVENT(obj_controller, Step, 0) {
    vel::Frame f(__func__, self, other);
    // This tests the current value, not a change, so the script is run again on each step that hp
    // stays at zero or below.
    if (f.global(global::hp) <= 0) f.run(vel_Script_brisella_die);
    // The count takes no notice of the pause, so the clouds of course 3 drift on while the game is
    // paused.
    f.at(1), f[slot::frame_counter] += 1;
}

// The backdrop frames of course 4; outside it the alarm ends.
VEL_EVENT(obj_controller, Alarm, 0) {
    vel::Frame f(__func__, self, other);
    if (f[var::room] == game_assets::rm_course4) {
        f.at(1), f[slot::bg_current] += 1;
        // The index has to stay within the eight entries that Room Start filled, 0 to 7, as Draw
        // Begin uses it without a check.
        if (f.at(2), f[slot::bg_current] > 7) f[slot::bg_current] = 0;
        f.at(3), f[var::alarm][0] = 8;
    }
}

// The end of the pause guard: the copies the pause made give their originals back.
VEL_EVENT(obj_controller, Alarm, 1) {
    vel::Frame f(__func__, self, other);
    f.global(global::pause_lock) = 0;
    // If the game is paused when the alarm fires, the copies stay and the originals remain
    // inactive; only the lock is released.
    if (f.at(1), !f.global(global::pause)) {
        f.at(2);
        VEL_WITH(game_assets::obj_standin) {
            // Copies made for some other reason are passed over and keep their originals.
            if (f.at(3), f[slot::created_by_pause]) {
                // The original is activated first because the following lines read and write its
                // fields.
                f.at(4), f.call(fn::instance_activate_object, f[slot::original]);
                if (f.at(5), f.of(f[slot::original], var::object_index) == game_assets::obj_brisella)
                    f.at(6), f.of(f[slot::original], slot::jump_lock) = 0;
                // Inside the VEL_WITH block this destroys the copy, not the controller. It comes
                // last because the copy holds the only reference used here to reach the original.
                f.at(7), f.call(fn::instance_destroy);
            }
        }
    }
}

// The light cycle of course 5: alarm 2 dims, alarm 3 holds, alarm 4 brightens.
VEL_EVENT(obj_controller, Alarm, 2) {
    vel::Frame f(__func__, self, other);
    if (f[var::room] == game_assets::rm_course5) {
        // From 0.85 down to 0.3 takes about 550 steps, one per firing. The alarm is not set again
        // outside course 5, so this is where the cycle ends once the room has been left.
        f.at(1), f[slot::light_alpha] -= 0.001;
        if (f.at(2), f[slot::light_alpha] <= 0.3)
            f.at(3), f[var::alarm][3] = 4 * f[var::room_speed];
        else
            f.at(5), f[var::alarm][2] = 1;
    }
}

VEL_EVENT(obj_controller, Alarm, 3) {
    vel::Frame f(__func__, self, other);
    // Both holds end here, and the alpha tells which one it was: 0.3 or less means the dark hold,
    // so brightening follows; a higher value means the bright hold, so dimming follows.
    if (f[slot::light_alpha] <= 0.3)
        f.at(1), f[var::alarm][4] = 1;
    else
        f.at(3), f[var::alarm][2] = 1;
}

VEL_EVENT(obj_controller, Alarm, 4) {
    vel::Frame f(__func__, self, other);
    // There is no room test here or in Alarm 3. A cycle left running in another room therefore
    // goes on until it next reaches Alarm 2.
    f[slot::light_alpha] += 0.001;
    if (f.at(1), f[slot::light_alpha] >= 0.85)
        f.at(2), f[var::alarm][3] = 5 * f[var::room_speed];
    else
        f.at(4), f[var::alarm][4] = 1;
}

// User Event 0: switches the window between its two sizes.
VEL_EVENT(obj_controller, Other, 10) {
    vel::Frame f(__func__, self, other);
    // A width other than 960, whatever it is, leads to the large size. The GUI layer is given the
    // same size as the window in both branches, so one GUI unit stays one window pixel.
    if (f.call(fn::window_get_width) == 960) {
        f.at(1), f.call(fn::window_set_size, 480, 270);
        f.at(2), f.call(fn::display_set_gui_size, 480, 270);
    } else {
        f.at(4), f.call(fn::window_set_size, 960, 540);
        f.at(5), f.call(fn::display_set_gui_size, 960, 540);
    }
    // The fonts are updated after the new size is in place, whichever branch was taken.
    f.at(7), f.run(vel_Script_update_font_size);
}

// Async System: the first game pad found is taken; a later one only when the player says so.
VEL_EVENT(obj_controller, Other, 75) {
    vel::Frame f(__func__, self, other);
    // This event also reports other system happenings, so the type is tested before the pad's
    // index is read from the map.
    if (f.call(fn::ds_map_find_value, f[var::async_load], "event_type") == "gamepad discovered") {
        f.at(1);
        vel::Value pad = f.call(fn::ds_map_find_value, f[var::async_load], "pad_index");
        // A negative device number means that no pad is in use, and the new one is taken without
        // asking. Otherwise the question is put, and a refusal leaves both the device and the
        // input state alone.
        if (f.at(2), f[slot::gamepad_device] < 0) {
            f.at(3), f[slot::gamepad_device] = pad;
            f.at(4), f.run(vel_Script_input_clear);
        } else if (f.at(5),
                   f.call(fn::show_question, "A new gamepad in slot " + f.call(fn::string, pad) +
                                                 " has been found.##Would you like to swap to it?")) {
            f.at(6), f[slot::gamepad_device] = pad;
            f.at(7), f.run(vel_Script_input_clear);
        }
    }
}

// Draw Begin: the backdrops, following view 0 at their own speeds.
VEL_EVENT(obj_controller, Draw, 72) {
    vel::Frame f(__func__, self, other);
    // The drawing alpha outlives the event that set it, and the HUD may have left a faded value
    // from the frame before.
    f.call(fn::draw_set_alpha, 1);
    vel::Value room = f[var::room];
    if (f.at(1), room == game_assets::rm_course1) {
        f.at(2);
        // The copies are 598 pixels apart and repeat across the room's width, so the scenery still
        // reaches past the view when it is scrolled to the far right.
        for (vel::Real i = 0; i < f[var::room_width]; i += 598) {
            // A layer that follows the view at 0.9 of its speed seems far away. With the view at x
            // 1000 this one starts at 900 and has slid 100 pixels across the screen, while bg_1 at
            // 0.6 starts at 600 and has slid 400. The far layers are drawn first so that the near
            // ones cover them, and the floor keeps them on whole pixels.
            f.at(3), f.call(fn::draw_background, game_assets::bg_4,
                            i + f.call(fn::floor, f[var::view_xview][0] * 0.9),
                            22 + f.call(fn::floor, (f[var::view_yview][0] - 82) * 0.9));
            f.at(4), f.call(fn::draw_background, game_assets::bg_3,
                            i + f.call(fn::floor, f[var::view_xview][0] * 0.8),
                            22 + f.call(fn::floor, (f[var::view_yview][0] - 282) * 0.8));
            f.at(5), f.call(fn::draw_background, game_assets::bg_2,
                            i + f.call(fn::floor, f[var::view_xview][0] * 0.7),
                            252 + f.call(fn::floor, f[var::view_yview][0] * 0.7));
            f.at(6), f.call(fn::draw_background, game_assets::bg_1,
                            i + f.call(fn::floor, f[var::view_xview][0] * 0.6),
                            252 + f.call(fn::floor, f[var::view_yview][0] * 0.6));
        }
    } else if (f.at(8), room == game_assets::rm_course2) {
        f.at(9), f.call(fn::draw_background_tiled, game_assets::bg_cave_1,
                        f.call(fn::floor, f[var::view_xview][0] * 0.8), f[var::view_yview][0]);
        f.at(10), f.call(fn::draw_background_tiled, game_assets::bg_cave_0,
                         f.call(fn::floor, f[var::view_xview][0] * 0.7), f[var::view_yview][0]);
    } else if (f.at(11), room == game_assets::rm_course3) {
        f.at(12), f.call(fn::draw_background_tiled, game_assets::bg_sky_darker, 0, f[var::view_yview][0]);
        // The clouds also drift left by themselves, the nearer the faster: after 600 steps the
        // three layers have moved 10, 20 and 40 pixels.
        f.at(13), f.call(fn::draw_background_tiled, game_assets::bg_clouds_farthest2,
                         f.call(fn::floor, f[var::view_xview][0] * 0.9) - f[slot::frame_counter] / 60,
                         f.call(fn::floor, f[var::view_yview][0] * 0.9));
        f.at(14), f.call(fn::draw_background_tiled, game_assets::bg_clouds_farther2,
                         f.call(fn::floor, f[var::view_xview][0] * 0.8) - f[slot::frame_counter] / 30,
                         f.call(fn::floor, f[var::view_yview][0] * 0.8));
        f.at(15), f.call(fn::draw_background_tiled, game_assets::bg_clouds_closer2,
                         f.call(fn::floor, f[var::view_xview][0] * 0.7) - f[slot::frame_counter] / 15,
                         f.call(fn::floor, f[var::view_yview][0] * 0.7));
    } else if (f.at(16), room == game_assets::rm_course4) {
        f.at(17);
        // One frame of the animation is laid side by side at steps of 2240 pixels. Vertically it
        // is fixed to the view.
        for (vel::Real i = 0; i < f[var::room_width]; i += 2240) {
            f.at(18), f.call(fn::draw_background, f[slot::bg][f[slot::bg_current]],
                             i + f.call(fn::floor, f[var::view_xview][0] * 0.9), f[var::view_yview][0]);
        }
    } else if (f.at(20), room == game_assets::rm_course5) {
        f.at(21), f.call(fn::draw_background_tiled, game_assets::bg_c5_2,
                         f.call(fn::floor, f[var::view_xview][0] * 0.8), f[var::view_yview][0]);
        // This layer carries the light cycle: it is blended over the opaque bg_c5_2, and bg_c5_0
        // then covers it at full strength.
        f.at(22), f.call(fn::draw_background_tiled_ext, game_assets::bg_c5_1,
                         f.call(fn::floor, f[var::view_xview][0] * 0.7), f[var::view_yview][0], 1, 1, c_white,
                         f[slot::light_alpha]);
        f.at(23), f.call(fn::draw_background_tiled, game_assets::bg_c5_0,
                         f.call(fn::floor, f[var::view_xview][0] * 0.6), f[var::view_yview][0]);
    }
}

// Draw: the heads-up display, at the top-left corner of view 0, over dim backings that keep it readable
// over any scenery and let what lies behind it still show.
VEL_EVENT(obj_controller, Draw, 0) {
    vel::Frame f(__func__, self, other);
    if (f.global(global::show_hud)) {
        // The cutscene manager fades hud_alpha, so the whole display follows it. The backings take
        // their own alpha argument, multiplied by 0.6 to stay dimmer than the text.
        f.at(1), f.call(fn::draw_set_alpha, f.global(global::hud_alpha));
        f.at(2), f.call(fn::draw_set_colour, c_white);
        f.at(3), f.call(fn::draw_set_halign, fa_left);
        f.at(4), f.call(fn::draw_set_valign, fa_top);
        f.at(5), f.call(fn::draw_set_font, f.global(global::ui_font)[1]);
        f.at(6), f.call(fn::draw_sprite_ext, game_assets::spr_hud_backing, 0, f[var::view_xview][0] + 24,
                        f[var::view_yview][0] + 2, 1, 1, 0, c_white, f.global(global::hud_alpha) * 0.6);
        f.at(7), f.call(fn::draw_sprite_ext, game_assets::spr_hud_score_backing, 0,
                        f[var::view_xview][0] + f[var::view_wview][0] - 200, f[var::view_yview][0] + 2, 1, 1,
                        0, c_white, f.global(global::hud_alpha) * 0.6);
        // The Draw event works in room coordinates, so the view's corner is added to keep the text
        // still on the screen. The # in the string is a line break and puts the level under the
        // name.
        f.at(8), f.call(fn::draw_text, f[var::view_xview][0] + 38, f[var::view_yview][0] + 10,
                        "BRISELLA#LV." + f.call(fn::string, f.global(global::level)));
        f.at(9), f.call(fn::draw_sprite, game_assets::spr_coin_hud, 0, f[var::view_xview][0] + 209,
                        f[var::view_yview][0] + 16);
        f.at(10), f.call(fn::draw_text, f[var::view_xview][0] + 240, f[var::view_yview][0] + 28,
                         "X" + f.call(fn::string, f.global(global::coins)));
        f.at(11), f.call(fn::draw_sprite, game_assets::spr_hud_head, 0, f[var::view_xview][0] + 206,
                         f[var::view_yview][0] + 50);
        f.at(12), f.call(fn::draw_text, f[var::view_xview][0] + 240, f[var::view_yview][0] + 58,
                         "X" + f.call(fn::string, f.global(global::live_count)));
        // Aligned right, the score keeps its last digit 40 pixels from the view's edge and grows
        // to the left.
        f.at(13), f.call(fn::draw_set_halign, fa_right);
        f.at(14), f.call(fn::draw_text, f[var::view_xview][0] + f[var::view_wview][0] - 40,
                         f[var::view_yview][0] + 10, f.call(fn::string, f.global(global::score_points)));
        f.at(15);
        for (vel::Real i = 0; i < f.global(global::max_hp); i += 1) {
            f.at(16);
            vel::Real frame = 0;
            // An icon is full only if hp covers it whole. With max_hp 3 and hp 2, the icons at 40
            // and 92 use frame 0 and the one at 144 uses frame 1.
            if (f.at(17), f.global(global::hp) < i + 1) frame = 1;
            f.at(18), f.call(fn::draw_sprite, game_assets::spr_mushroom_hud, frame,
                             f[var::view_xview][0] + 40 + 52 * i, f[var::view_yview][0] + 50);
        }
        f.at(20), f.run(vel_Script_draw_exp_bar, 40, 104, 152, 32);
    }
}
