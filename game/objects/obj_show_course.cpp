// The course title card: names the course with a flavour line, swaps the music for the course's song and
// fades into the course room, where it lingers over the first moments and fades out.
#include "game_assets.h"
#include "game_code.h"
#include "game/BuiltinConstants.h"

// A card reached without the title screen (a room entered directly) finds no menu song: it counts as none.
VEL_EVENT(obj_show_course, Create, 0) {
    vel::Frame f(__func__, self, other);
    // Replaced before the checks below and Alarm 0 hand this global to the audio functions, so
    // they get a number.
    if (!f.call(fn::is_real, f.global(global::menu_song))) f.global(global::menu_song) = -1;
    f[slot::counter] = 0;
    // The comma ties both calls into one statement. Under the ifs below, a semicolon in its place
    // would leave the second call outside the condition.
    f.at(1), f[var::image_alpha] = 0;
    if (f.at(2), f.call(fn::audio_is_playing, f.global(global::song)))
        f.at(3), f.call(fn::audio_sound_gain, f.global(global::song), 0, 1000);
    if (f.at(4), f.call(fn::audio_is_playing, f.global(global::menu_song)))
        f.at(5), f.call(fn::audio_sound_gain, f.global(global::menu_song), 0, 1000);
    // Alarm 0 stops both songs 60 steps from now. It has to fire before the new song starts at
    // count 140, or it could silence that one instead.
    f.at(6), f[var::alarm][0] = 60;
    f.at(7);
    // The position counts from zero, so the first course gives 0 + 1 and shows as "COURSE 1".
    // string() is needed because the result is joined to text below.
    vel::Value number =
        f.call(fn::string, f.run(vel_Script_game_get_course_position, f.global(global::current_course)) + 1);
    if (f.at(8), !f.global(global::bonus_course))
        f.at(9), f[slot::course_string] = "COURSE " + number + "#" +
                                          f.run(vel_Script_course_get_name, f.global(global::current_course));
    else
        f.at(11),
            f[slot::course_string] = f.run(vel_Script_course_get_name, f.global(global::current_course));
    f.at(12), f[slot::finished] = 0;
    // Both words start 300 pixels outside the screen, one on each side, and so have equally far to
    // travel to their resting places.
    f.at(13), f[slot::bonus_text_x1] = -300;
    f.at(14), f[slot::bonus_text_x2] = f.global(global::screen_width) + 300;
    f.at(15), f.global(global::show_hud) = 0;
    // 0 means idle. Room Start loads the countdown, and Step acts on it only while it is above 0.
    f.at(16), f[slot::kill_alarm] = 0;
    f.at(17), f[slot::fade_off] = 0;
    f.at(18), f[slot::show_quote] = 1;
    f.at(19), f[slot::quote] =
                  "\"" + f.run(vel_Script_course_get_random_flavor, f.global(global::current_course)) + "\"";
}

// A bonus card moves its words by ten GUI scale steps, at least one pixel: a stored scale of 0 (the
// settings menu's "1x" index) would otherwise hold the card for ever.
VEL_EVENT(obj_show_course, Step, 0) {
    vel::Frame f(__func__, self, other);
    f[slot::counter] += 1;
    if (f.at(1), !f.global(global::bonus_course)) {
        if (f.at(2), f[slot::finished] == 0) {
            // The card waits for the incoming fade to go, then appears in about ten steps. The
            // counter runs on meanwhile, so a long fade shortens the time the card is seen.
            if (f.at(3),
                !f.call(fn::instance_exists, game_assets::obj_fade_transition) && f[var::image_alpha] < 1)
                f.at(4), f[var::image_alpha] += 0.1;
            // The song starts muted at count 140, and the alarms raise it: two steps later to 30
            // percent of the music volume, and after 60 more to all of it.
            if (f.at(5), f[slot::counter] == 140) {
                f.at(6), f.run(vel_Script_play_course_song, f.global(global::current_course));
                f.at(7), f.call(fn::audio_sound_gain, f.global(global::song), 0, 0);
                f.at(8), f[var::alarm][1] = 2;
            }
            // Setting finished closes this whole branch, so the room change is asked for once.
            // Persistence must be set before the room ends, or the card would be destroyed with
            // it. The very low depth draws it in front of other instances.
            if (f.at(10), f[slot::counter] == 190) {
                f.at(11), f[slot::finished] = 1;
                f.at(12), f[var::persistent] = 1;
                f.at(13), f[var::depth] = -10000000;
                f.at(14), f.run(vel_Script_fade_to_room,
                                f.run(vel_Script_course_get_room, f.global(global::current_course)));
            }
        }
    } else {
        f.at(18);
        // With scale 1 and a screen 400 wide, the left word goes from -300 to 150 and the right
        // one from 700 to 250, both in 45 steps of 10.
        vel::Value words_step = f.call(fn::max, 10 * f.global(global::scale), 1);
        if (f.at(19),
            f[slot::bonus_text_x1] < f.global(global::screen_width) / 2 - 50 * f.global(global::scale))
            f.at(20), f[slot::bonus_text_x1] += words_step;
        if (f.at(21),
            f[slot::bonus_text_x2] > f.global(global::screen_width) / 2 + 50 * f.global(global::scale)) {
            f.at(22), f[slot::bonus_text_x2] -= words_step;
            if (f.at(23), f[var::image_alpha] < 1) f[var::image_alpha] += 0.1;
        } else if (f.at(24), f[slot::finished] == 0) {
            // The first step with the right word at rest restarts the count, so the hold below is
            // measured from the arrival and not from the card's creation.
            f.at(25), f[slot::counter] = 0;
            f.at(26), f[slot::finished] = 1;
        }
        // Holds the words for 151 steps after they arrive, then leaves. The value 2 keeps this
        // from running again while the card lives on in the course room.
        if (f.at(28), f[slot::finished] == 1 && f[slot::counter] > 150) {
            f.at(29), f[slot::finished] = 2;
            f.at(30), f[var::persistent] = 1;
            f.at(31), f[var::depth] = -10000000;
            f.at(32), f.call(fn::show_debug_message, "Became persistent!");
            f.at(33), f.run(vel_Script_fade_to_room,
                            f.run(vel_Script_course_get_room, f.global(global::current_course)));
            // Alarm 0 has long since stopped the old songs here, as the hold alone outlasts its 60
            // steps.
            f.at(34), f.run(vel_Script_play_course_song, f.global(global::current_course));
            f.at(35), f.call(fn::audio_sound_gain, f.global(global::song), 0, 0);
            f.at(36), f.call(fn::audio_sound_gain, f.global(global::song), 1, 3000);
        }
    }
    // Counts the 50 steps given by Room Start. The nested test is met just once, on the step that
    // goes from 1 to 0, and after that the outer test fails.
    if (f.at(39), f[slot::kill_alarm] > 0) {
        f.at(40), f[slot::kill_alarm] -= 1;
        if (f.at(41), f[slot::kill_alarm] == 0) {
            f.at(42), f[slot::fade_off] = 1;
            f.at(43), f.call(fn::show_debug_message, "Fade off is true!");
        }
    }
    // If the room transition is still there when the countdown ends, fade_off stays set and the
    // card remains at full strength until the transition is gone.
    if (f.at(46), f[slot::fade_off] && !f.call(fn::instance_exists, game_assets::obj_fade_transition)) {
        // From an alpha of 1 this takes about twenty steps, and then the instance removes itself.
        f.at(47), f[var::image_alpha] -= 0.05;
        if (f.at(48), f[var::image_alpha] <= 0) f.call(fn::instance_destroy);
    }
}

// The menu song and the previous song are put back to the music volume before they stop.
VEL_EVENT(obj_show_course, Alarm, 0) {
    vel::Frame f(__func__, self, other);
    // The fade in Create left the gain at 0. The volume is a percentage, so 80 becomes a gain of
    // 0.8.
    f.call(fn::audio_sound_gain, f.global(global::menu_song), f.global(global::music_volume) / 100, 0);
    f.at(1), f.call(fn::audio_stop_sound, f.global(global::menu_song));
    if (f.at(2), f.call(fn::audio_is_playing, f.global(global::song))) {
        f.at(3),
            f.call(fn::audio_sound_gain, f.global(global::song), f.global(global::music_volume) / 100, 0);
        f.at(4), f.call(fn::audio_stop_sound, f.global(global::song));
    }
}

// First stage of the rise, set off by Step at count 140. A music volume of 80 gives 0.3 * 80 / 100
// = 0.24, reached in half a second.
VEL_EVENT(obj_show_course, Alarm, 1) {
    vel::Frame f(__func__, self, other);
    f.call(fn::audio_sound_gain, f.global(global::song), 0.3 * f.global(global::music_volume) / 100, 500);
    f.at(1), f[var::alarm][2] = 60;
}

// Second stage: goes from the 30 percent level to the full music volume.
VEL_EVENT(obj_show_course, Alarm, 2) {
    vel::Frame f(__func__, self, other);
    f.call(fn::audio_sound_gain, f.global(global::song), f.global(global::music_volume) / 100, 700);
}

// Room Start: only the course room it was carried into finds it persistent.
VEL_EVENT(obj_show_course, Other, 4) {
    vel::Frame f(__func__, self, other);
    if (f[var::persistent]) {
        // Cleared on arrival so that the card can't follow the player into a further room, where
        // this block would reset the coins again.
        f.at(1), f[var::persistent] = 0;
        f.at(2), f.call(fn::show_debug_message, "Lost its persistence!");
        f.at(3), f.global(global::coins_this_course) = 0;
        f.at(4), f[slot::kill_alarm] = 50;
    }
}

// Draw GUI.
VEL_EVENT(obj_show_course, Draw, 64) {
    vel::Frame f(__func__, self, other);
    f.call(fn::draw_set_alpha, f[var::image_alpha]);
    f.at(1), f.call(fn::draw_set_halign, fa_center);
    f.at(2), f.call(fn::draw_set_valign, fa_middle);
    f.at(3), f.call(fn::draw_set_colour, c_white);
    f.at(4), f.call(fn::draw_set_font, f.global(global::font_course_name));
    f.at(5);
    vel::Value width = f.global(global::screen_width);
    f.at(6);
    vel::Value height = f.global(global::screen_height);
    if (f.at(7), !f.global(global::bonus_course)) {
        f.at(8), f.run(vel_Script_draw_text_outlined, width / 2, height / 2, f[slot::course_string], c_white,
                       c_black);
        if (f.at(9), f[slot::show_quote]) {
            f.at(10), f.call(fn::draw_set_font, f.global(global::font_flavor));
            f.at(11), f.run(vel_Script_draw_text_outlined, width / 2, height - 50, f[slot::quote], c_white,
                            c_black);
        }
    } else if (f.at(13), f[var::room] == game_assets::rm_show_course) {
        // These positions are the ones Step is moving, so the words slide in only while the card's
        // own room is showing.
        f.at(14), f.run(vel_Script_draw_text_outlined, f[slot::bonus_text_x1], height / 2 - 10, "BONUS",
                        c_white, c_black);
        f.at(15), f.run(vel_Script_draw_text_outlined, f[slot::bonus_text_x2], height / 2 - 10, "COURSE",
                        c_white, c_black);
        f.at(16), f.run(vel_Script_draw_text_outlined, width / 2, height / 2, "#" + f[slot::course_string],
                        c_white, c_black);
    } else {
        // In the course room the words stand at the resting offsets themselves, without the few
        // pixels by which the last step may have overshot. Width 480 and scale 2 give 140 and 340.
        f.at(18), f.run(vel_Script_draw_text_outlined, width / 2 - 50 * f.global(global::scale),
                        height / 2 - 10, "BONUS", c_white, c_black);
        f.at(19), f.run(vel_Script_draw_text_outlined, width / 2 + 50 * f.global(global::scale),
                        height / 2 - 10, "COURSE", c_white, c_black);
        f.at(20), f.run(vel_Script_draw_text_outlined, width / 2, height / 2, "#" + f[slot::course_string],
                        c_white, c_black);
    }
    // The draw alpha is shared by everything drawn later, which would otherwise fade along with
    // the card.
    f.at(22), f.call(fn::draw_set_alpha, 1);
}

VEL_EVENT(obj_show_course, Destroy, 0) {
    vel::Frame f(__func__, self, other);
}
