// The library pages lying in the courses: they bob and sparkle in their books' colours, and touching one
// unlocks its pages in the save file at once; the first single page ever taken also pauses the game with
// a hint about the library.
#include "game_assets.h"
#include "game_code.h"

// Keeps a pickup's contents in two parallel arrays, my_book and page_number, where entries with
// the same index name one page. Create puts in defaults that creation code may replace, Room Start
// reads them for the look, and Alarm and Step keep the sparkles and the bobbing going. The objects
// for two and three pages add entries and have a Collision of their own.
VEL_EVENT(obj_page, Create, 0) {
    vel::Frame f(__func__, self, other);
    f[var::image_speed] = 0;
    f.at(1), f[slot::my_book][0] = 1;
    f.at(2), f[slot::page_number][0] = 0;
    f.at(3), f[slot::timerdir] = 1;
    f.at(4), f[slot::timer] = 0;
    f.at(5), f[var::alarm][0] = f.call(fn::irandom, 60) + 30;
}

// After the creation code has named the pages: the first page decides the frame and the half alpha.
VEL_EVENT(obj_page, Other, 4) {
    vel::Frame f(__func__, self, other);
    f[var::image_index] = f[slot::my_book][0];
    if (f.at(1), f.run(vel_Script_get, f.global(global::page_unlocked), f[slot::my_book][0],
                       f[slot::page_number][0]) == 1)
        f.at(2), f[var::image_alpha] = 0.5;
    // The highest index, not the count: irandom includes its upper bound, so three pages give 2
    // and a sparkle picks entry 0, 1 or 2.
    f.at(3), f[slot::color_count] = f.call(fn::array_length_1d, f[slot::my_book]) - 1;
}

VEL_EVENT(obj_page, Alarm, 0) {
    vel::Frame f(__func__, self, other);
    f.run(vel_Script_instance_create_v, f[var::x] + f.call(fn::irandom, 32),
          f[var::y] + f.call(fn::irandom, 32), game_assets::obj_sparkle,
          f[slot::my_book][f.call(fn::irandom, f[slot::color_count])]);
    f.at(1), f[var::alarm][0] = f.call(fn::irandom, 60) + 30;
}

// Bobbing: 24 px up at timer 0, at rest at either end of its run.
VEL_EVENT(obj_page, Step, 0) {
    vel::Frame f(__func__, self, other);
    if (f[slot::timerdir] == 1) {
        f.at(1), f[slot::timer] += 1;
        // The timer reaches 91 before it turns, and likewise -91, so a full swing takes 364 steps;
        // the page is highest each time it passes 0, twice in a swing.
        if (f.at(2), f[slot::timer] > 90) f.at(3), f[slot::timerdir] = -1;
    } else {
        f.at(5), f[slot::timer] -= 1;
        if (f.at(6), f[slot::timer] < -90) f.at(7), f[slot::timerdir] = 1;
    }
    // Set from ystart and not added to y, so the rounding to whole pixels does not build up.
    f.at(9), f[var::y] = f[var::ystart] +
                         f.call(fn::floor, f.run(vel_Script_EaseInOutSine, f[slot::timer], -24, 24, 90));
}

VEL_EVENT(obj_page, Collision, 0) {
    vel::Frame f(__func__, self, other);
    if (f.global(global::got_first_page) == 0) {
        f.at(1), f.global(global::got_first_page) = 1;
        f.at(2), f.run(vel_Script_save_system_save_first_page);
        f.at(3), f.call(fn::audio_play_sound, game_assets::snd_level_up, 0, false);
        f.at(4), f.global(global::pause) = 1;
        f.at(5),
            f.run(vel_Script_instance_create_v, 0, 0, game_assets::obj_message,
                  "Any page that you collect will appear in your personal library. You can check it on the "
                  "pause menu.");
        f.at(6), f.run(vel_Script_make_standin, f.of(game_assets::obj_brisella, var::id));
    }
    // Outside the branch above, so the first page is unlocked too, and a page already owned is
    // simply unlocked again.
    f.at(8), f.run(vel_Script_save_system_unlock_page, f[slot::my_book][0], f[slot::page_number][0]);
    f.at(9), f.call(fn::audio_play_sound, game_assets::snd_get_page, 0, false);
    f.at(10), f.call(fn::instance_destroy);
}

// The inherited Create fills entry 0 and the timers; writing entry 1 lengthens my_book, which Room
// Start then measures.
VEL_EVENT(obj_two_pages, Create, 0) {
    vel::Frame f(__func__, self, other);
    f.call(fn::event_inherited);
    f.at(1), f[slot::my_book][1] = 1;
    f.at(2), f[slot::page_number][1] = 0;
}

// Replaces the single page's Collision without calling it, so a pair neither gives the library
// hint nor sets got_first_page.
VEL_EVENT(obj_two_pages, Collision, 0) {
    vel::Frame f(__func__, self, other);
    f.call(fn::audio_play_sound, game_assets::snd_get_page, 0, false);
    f.at(1), f.run(vel_Script_save_system_unlock_page, f[slot::my_book][0], f[slot::page_number][0]);
    f.at(2), f.run(vel_Script_save_system_unlock_page, f[slot::my_book][1], f[slot::page_number][1]);
    f.at(3), f.call(fn::instance_destroy);
}

VEL_EVENT(obj_three_pages, Create, 0) {
    vel::Frame f(__func__, self, other);
    f.call(fn::event_inherited);
    f.at(1), f[slot::my_book][1] = 1;
    f.at(2), f[slot::page_number][1] = 0;
    f.at(3), f[slot::my_book][2] = 1;
    f.at(4), f[slot::page_number][2] = 0;
}

// Like the pair, it skips the hint. Entries left at their defaults all name book 1, page 0.
VEL_EVENT(obj_three_pages, Collision, 0) {
    vel::Frame f(__func__, self, other);
    f.call(fn::audio_play_sound, game_assets::snd_get_page, 0, false);
    f.at(1), f.run(vel_Script_save_system_unlock_page, f[slot::my_book][0], f[slot::page_number][0]);
    f.at(2), f.run(vel_Script_save_system_unlock_page, f[slot::my_book][1], f[slot::page_number][1]);
    f.at(3), f.run(vel_Script_save_system_unlock_page, f[slot::my_book][2], f[slot::page_number][2]);
    f.at(4), f.call(fn::instance_destroy);
}
