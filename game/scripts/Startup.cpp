// The start-up scripts the controller runs once, and the new-game state a menu restores.
#include "game_code.h"

// Puts starting values straight into globals. make_courses sets the course state and takes the
// first course by name from game_get_course; reset_global does that lookup again and also restores
// the player's counters, the pause and HUD flags and the sound gain, but leaves bonus_course and
// pipe as they are.
VEL_SCRIPT(load_saved_data) {
    vel::Frame f(__func__, self, other, result);
}

VEL_SCRIPT(make_courses) {
    vel::Frame f(__func__, self, other, result);
    f.global(global::bonus_course) = 0;
    f.at(1), f.global(global::checkpoint) = 0;
    f.at(2), f.global(global::pipe) = 0;
    f.at(3), f.global(global::switch_enabled) = f.call(fn::array_create, 4);
    f.at(4), f.global(global::current_course) = f.run(vel_Script_game_get_course, "Vadir Evo Vuruverev");
}

VEL_SCRIPT(reset_global) {
    vel::Frame f(__func__, self, other, result);
    f.global(global::current_course) = f.run(vel_Script_game_get_course, "Vadir Evo Vuruverev");
    // A new array replaces the old one, clearing switches 0 to 3 at once; the "New Game" tests
    // read all four.
    f.at(1), f.global(global::switch_enabled) = f.call(fn::array_create, 4);
    f.at(2), f.global(global::coins) = 0;
    f.at(3), f.global(global::hp) = 2;
    f.at(4), f.global(global::score_points) = 0;
    f.at(5), f.global(global::level) = 1;
    // Must follow the level reset: 1 * 1000 gives 1000, while a leftover level 7 would give 7000.
    f.at(6), f.global(global::exp_max) = f.global(global::level) * 1000;
    f.at(7), f.global(global::exp_count) = 0;
    f.at(8), f.global(global::diamonds) = 0;
    f.at(9), f.global(global::diamonds_before_death) = 0;
    // Equals the hp set above, so change both together.
    f.at(10), f.global(global::max_hp) = 2;
    // The "New Game" tests expect exactly 5.
    f.at(11), f.global(global::live_count) = 5;
    f.at(12), f.global(global::checkpoint) = 0;
    f.at(13), f.global(global::__cutscene) = 0;
    f.at(14), f.global(global::pause) = 0;
    f.at(15), f.global(global::lock_controls) = 0;
    f.at(16), f.global(global::pause_lock) = 0;
    f.at(17), f.global(global::fire_power) = 1;
    f.at(18), f.global(global::fire_enabled) = 1;
    f.at(19), f.global(global::float_enabled) = 1;
    f.at(20), f.global(global::hud_alpha) = 1;
    f.at(21), f.run(vel_Script_fix_audio_volume);
    f.at(22), f.run(vel_Script_update_font_size);
    // A plain number, not the array song_create returns.
    f.at(23), f.global(global::song) = -1;
    f.at(24), f.global(global::show_hud) = 0;
    f.at(25), f.global(global::game_over) = 0;
    f.at(26), f.global(global::night) = 0;
}
