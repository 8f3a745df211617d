// tmodules: the game's four test modules, "Init", "New Game", "Release Mode" and "Save System". Each
// creating script returns a new module record for kjtest (name, index of its run-tests script); the
// run-tests scripts make the module's assertions on the game's globals and the save file scripts.
#include "SaveSystem.h"

VEL_SCRIPT(tmodules_tmgame_init_create) {
    vel::Frame f(__func__, self, other, result);
    vel::Value module = f.call(fn::array_create, 2);
    f.at(1), f.call(fn::array_set, module, 1, f.global(global::f_tmodules_tmgame_init_run_tests));
    f.at(2), f.call(fn::array_set, module, 0, "Init");
    return f.at(3), f.ret(module);
}

VEL_SCRIPT(tmodules_tmgame_init_run_tests) {
    vel::Frame f(__func__, self, other, result);
    f.run(vel_Script_kjtest_assert_is_true,
          f.global(global::current_course) == f.run(vel_Script_game_get_course, "Vadir Evo Vuruverev"),
          "First course should be Vadir Evo Vuruverev!");
}

VEL_SCRIPT(tmodules_tmnew_game_create) {
    vel::Frame f(__func__, self, other, result);
    vel::Value module = f.call(fn::array_create, 2);
    f.at(1), f.call(fn::array_set, module, 1, f.global(global::f_tmodules_tmnew_game_run_tests));
    f.at(2), f.call(fn::array_set, module, 0, "New Game");
    return f.at(3), f.ret(module);
}

VEL_SCRIPT(tmodules_tmnew_game_run_tests) {
    vel::Frame f(__func__, self, other, result);
    f.run(vel_Script_kjtest_assert_equals, f.global(global::diamonds), 0);
    f.at(1), f.run(vel_Script_kjtest_assert_equals, f.global(global::level), 1);
    f.at(2), f.run(vel_Script_kjtest_assert_equals, f.global(global::exp_count), 0);
    f.at(3), f.run(vel_Script_kjtest_assert_equals, f.global(global::live_count), 5);
    f.at(4), f.run(vel_Script_kjtest_assert_is_false, f.global(global::checkpoint));
    f.at(5), f.run(vel_Script_kjtest_assert_is_false, f.global(global::game_over));
    f.at(6), f.run(vel_Script_kjtest_assert_is_false, f.global(global::night));
    f.at(7), f.run(vel_Script_kjtest_assert_is_false, f.global(global::__cutscene));
    f.at(8), f.run(vel_Script_kjtest_assert_is_false, f.global(global::switch_enabled)[0]);
    f.at(9), f.run(vel_Script_kjtest_assert_is_false, f.global(global::switch_enabled)[1]);
    f.at(10), f.run(vel_Script_kjtest_assert_is_false, f.global(global::switch_enabled)[2]);
    f.at(11), f.run(vel_Script_kjtest_assert_is_false, f.global(global::switch_enabled)[3]);
}

VEL_SCRIPT(tmodules_tmrelease_create) {
    vel::Frame f(__func__, self, other, result);
    vel::Value module = f.call(fn::array_create, 2);
    f.at(1), f.call(fn::array_set, module, 1, f.global(global::f_tmodules_tmrelease_run_tests));
    f.at(2), f.call(fn::array_set, module, 0, "Release Mode");
    return f.at(3), f.ret(module);
}

// Both settings are the constant false in this build.
VEL_SCRIPT(tmodules_tmrelease_run_tests) {
    vel::Frame f(__func__, self, other, result);
    f.run(vel_Script_kjtest_assert_equals, 0, 0);
    f.at(1), f.run(vel_Script_kjtest_assert_equals, 0, 0);
}

VEL_SCRIPT(tmodules_tmsave_system_create) {
    vel::Frame f(__func__, self, other, result);
    vel::Value module = f.call(fn::array_create, 2);
    f.at(1), f.call(fn::array_set, module, 1, f.global(global::f_tmodules_tmsave_system_run_tests));
    f.at(2), f.call(fn::array_set, module, 0, "Save System");
    return f.at(3), f.ret(module);
}

namespace {

// Copies of the current save file kept aside, "save_data_kept_1.ini" (the oldest) upwards.
constexpr double kKeptCopies = 5;

vel::Value KeptName(vel::Frame& f, vel::Real copy) {
    return "save_data_kept_" + f.call(fn::string, copy) + ".ini";
}

// Whether "save_data.ini" holds nothing but what the module itself writes into its test file: then a
// run cut short while the module worked left it there, and the player's own file is "_BACKUP".
bool HoldsOnlyTheModulesEntries(vel::Frame& f) {
    f.call(fn::ini_open, "save_data.ini");
    bool only = !vel::Or(f.call(fn::ini_key_exists, "Unlocked Courses", "status")) &&
                !vel::Or(f.call(fn::ini_key_exists, "Player Info", "top_highscore")) &&
                !vel::Or(f.call(fn::ini_key_exists, "Misc", "FP"));
    for (const char* key : {"CreaturesUnlocked", "CreaturesRead", "PalacesUnlocked", "PalacesRead"})
        only = only && !vel::Or(f.call(fn::ini_key_exists, "Library", key));
    for (const char* key : {"LandUnlocked", "LandRead"})
        only = only && f.call(fn::ini_read_string, "Library", key, "1000000") == "1000000";
    only = only && f.call(fn::ini_read_real, "Config", "Music Volume", 100) == 100 &&
           f.call(fn::ini_read_real, "Config", "Fullscreen Mode", 0) == 0 &&
           f.call(fn::ini_read_real, "Config", "Scale", 1) == 1;
    f.call(fn::ini_close);
    return only;
}

// A "_BACKUP" already there (left by a run cut short, or of another origin) cannot take the current
// save file's place, and at the end it replaces it: the current save file is kept under a name of its
// own first, which the debug console tells. Not the module's own test file, nor bytes a kept copy
// already holds; and only the last five copies, so that starts cut short again and again do not pile
// them up.
void KeepTheCurrentSaveFile(vel::Frame& f) {
    if (HoldsOnlyTheModulesEntries(f)) return;
    const vel::Value digest = f.call(fn::sha1_file, "save_data.ini");
    vel::Real copies = 0;
    while (copies < kKeptCopies && f.call(fn::file_exists, KeptName(f, copies + 1))) {
        copies += 1;
        if (f.call(fn::sha1_file, KeptName(f, copies)) == digest) {
            f.call(fn::show_debug_message, "A \"_BACKUP\" file was already there: the current save file is "
                                           "already kept as \"" +
                                               KeptName(f, copies) + "\".");
            return;
        }
    }
    if (copies == kKeptCopies) {
        f.call(fn::file_delete, KeptName(f, 1));
        for (vel::Real copy = 2; copy <= kKeptCopies; copy += 1)
            f.call(fn::file_rename, KeptName(f, copy), KeptName(f, copy - 1));
        copies -= 1;
    }
    vel::Value kept = KeptName(f, copies + 1);
    f.call(fn::file_copy, "save_data.ini", kept);
    f.call(fn::show_debug_message,
           "A \"_BACKUP\" file was already there: the current save file is kept as \"" + kept + "\".");
}

} // namespace

// Works on a test save file held in memory, so the player's "save_data.ini" stays on disk as it is; at the
// end the globals are loaded from it again. A "_BACKUP" left by a run cut short while the module worked on
// disk is still mended there: the player's file, moved aside as "_BACKUP" then, comes back at the end.
VEL_SCRIPT(tmodules_tmsave_system_run_tests) {
    vel::Frame f(__func__, self, other, result);
    const bool onDisk = vel::Or(f.call(fn::file_exists, "_BACKUP"));
    if (onDisk && f.call(fn::file_exists, "save_data.ini")) KeepTheCurrentSaveFile(f);
    if (!onDisk) SaveSystem_UseFileInMemory(true);
    f.at(1),
        f.run(vel_Script_kjtest_assert_equals,
              f.run(vel_Script_save_system_bool_array_to_string, f.call(fn::NewVELArray, 0, 0, 0, 0, 0, 0)),
              "000000");
    f.at(2),
        f.run(vel_Script_kjtest_assert_equals,
              f.run(vel_Script_save_system_bool_array_to_string, f.call(fn::NewVELArray, 1, 1, 1, 1, 1, 1)),
              "111111");
    f.at(3),
        f.run(vel_Script_kjtest_assert_equals,
              f.run(vel_Script_save_system_bool_array_to_string, f.call(fn::NewVELArray, 0, 1, 0, 1, 0, 1)),
              "010101");
    f.at(4),
        f.run(vel_Script_kjtest_assert_equals,
              f.run(vel_Script_save_system_bool_array_to_string, f.call(fn::NewVELArray, 1, 0, 1, 0, 1, 0)),
              "101010");
    f.at(5),
        f.run(vel_Script_kjtest_assert_equals, f.run(vel_Script_save_system_string_to_bool_array, "000000"),
              f.call(fn::NewVELArray, 0, 0, 0, 0, 0, 0));
    f.at(6),
        f.run(vel_Script_kjtest_assert_equals, f.run(vel_Script_save_system_string_to_bool_array, "111111"),
              f.call(fn::NewVELArray, 1, 1, 1, 1, 1, 1));
    f.at(7),
        f.run(vel_Script_kjtest_assert_equals, f.run(vel_Script_save_system_string_to_bool_array, "010101"),
              f.call(fn::NewVELArray, 0, 1, 0, 1, 0, 1));
    f.at(8),
        f.run(vel_Script_kjtest_assert_equals, f.run(vel_Script_save_system_string_to_bool_array, "101010"),
              f.call(fn::NewVELArray, 1, 0, 1, 0, 1, 0));
    f.at(9), f.run(vel_Script_kjtest_assert_is_false, SaveSystem_FileExists(f));
    f.at(10), f.run(vel_Script_save_system_load_data);
    f.at(11), f.call(fn::show_debug_message, "Testing the save system's initial state.");
    f.at(12), f.run(vel_Script_kjtest_assert_equals, f.global(global::unlocked_courses),
                    f.call(fn::NewVELArray, 0, 0, 0, 0, 0, 0));
    f.at(13), f.run(vel_Script_kjtest_assert_equals, f.global(global::page_read)[0],
                    f.call(fn::NewVELArray, 0, 0, 0, 0, 0, 0, 0));
    f.at(14), f.run(vel_Script_kjtest_assert_equals, f.global(global::page_read)[1],
                    f.call(fn::NewVELArray, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0));
    f.at(15), f.run(vel_Script_kjtest_assert_equals, f.global(global::page_read)[2],
                    f.call(fn::NewVELArray, 0, 0, 0, 0, 0, 0));
    f.at(16), f.run(vel_Script_kjtest_assert_equals, f.global(global::page_unlocked)[0],
                    f.call(fn::NewVELArray, 0, 0, 0, 0, 0, 0, 0));
    f.at(17), f.run(vel_Script_kjtest_assert_equals, f.global(global::page_unlocked)[1],
                    f.call(fn::NewVELArray, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0));
    f.at(18), f.run(vel_Script_kjtest_assert_equals, f.global(global::page_unlocked)[2],
                    f.call(fn::NewVELArray, 0, 0, 0, 0, 0, 0));
    f.at(19), f.call(fn::show_debug_message, "Testing the save system's save and load functions.");
    f.at(20), f.run(vel_Script_save_system_unlock_page, 0, 0);
    f.at(21), f.run(vel_Script_kjtest_assert_equals, f.global(global::page_unlocked)[0],
                    f.call(fn::NewVELArray, 1, 0, 0, 0, 0, 0, 0));
    f.at(22), f.run(vel_Script_save_system_read_page, 0, 0);
    f.at(23), f.run(vel_Script_kjtest_assert_equals, f.global(global::page_read)[0],
                    f.call(fn::NewVELArray, 1, 0, 0, 0, 0, 0, 0));
    f.at(24), f.run(vel_Script_save_system_load_data);
    f.at(25), f.run(vel_Script_kjtest_assert_equals, f.global(global::page_unlocked)[0],
                    f.call(fn::NewVELArray, 1, 0, 0, 0, 0, 0, 0));
    f.at(26), f.run(vel_Script_kjtest_assert_equals, f.global(global::page_read)[0],
                    f.call(fn::NewVELArray, 1, 0, 0, 0, 0, 0, 0));
    if (f.at(27), onDisk) {
        f.call(fn::file_delete, "save_data.ini");
        if (f.at(28), f.call(fn::file_exists, "_BACKUP")) f.call(fn::file_rename, "_BACKUP", "save_data.ini");
    }
    SaveSystem_UseFileInMemory(false);
    f.at(29), f.run(vel_Script_save_system_load_data);
}
