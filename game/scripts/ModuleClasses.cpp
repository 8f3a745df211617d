// The module layer's set-up: the prototype rows and class records of its classes, the callback indices
// the menus run, the empty course and song tables and the three empty library books.
//
// A class instance is an array of two rows: row 0 holds its fields by index and element [1, 0] its class
// record, shared by reference. A class record is such an instance itself: marker "mt_ui_vorn_class",
// fields class id, class name and undefined.
#include "game_code.h"

// Fills the globals that the module classes, menus and library rely on, all from ui_init. Its
// order matters: prototypes come first because ui_vorn_class_create copies one of them, class
// records next, and the library books last because library_book_create reads both its prototype
// and its record. The callback and class tables drive two loops, so a new entry needs only a new
// row. Running ui_init again replaces the course and song tables and the books with empty ones.
VEL_SCRIPT(ui_vorn_class_create) {
    vel::Frame f(__func__, self, other, result);
    vel::Value id = vel::Arg(argc, args, 0);
    vel::Value name = vel::Arg(argc, args, 1);
    vel::Value record;
    // A record's own class is marked by a plain string, not by another record, so the first record
    // can be made before any other exists.
    f.at(1), record(1, 0) = "mt_ui_vorn_class";
    f.at(2), f.call(fn::array_copy, record, 0, f.global(global::mq_ui_vorn_class), 0, 3);
    // The copy gives row 0 its three fields; the sets below then overwrite all of them.
    f.at(3), f.call(fn::array_set, record, 2, vel::Value());
    f.at(4), f.call(fn::array_set, record, 0, id);
    f.at(5), f.call(fn::array_set, record, 1, name);
    return f.at(6), f.ret(record);
}

namespace {

// The script each menu callback global holds the index of: its name without the "f_".
struct Callback {
    vel::Slot global;
    const char* script;
};
// The names are looked up at run time by asset_get_index, which gives -1 for a name it does not
// know, so each string must match its script's name letter for letter.
const Callback kCallbacks[] = {
    {global::f_brisella_interfaces_make_pause_menu_resume, "brisella_interfaces_make_pause_menu_resume"},
    {global::f_brisella_interfaces_library_menu_action, "brisella_interfaces_library_menu_action"},
    {global::f_brisella_interfaces_make_pause_menu_options_menu,
     "brisella_interfaces_make_pause_menu_options_menu"},
    {global::f_brisella_interfaces_make_pause_menu_quit, "brisella_interfaces_make_pause_menu_quit"},
    {global::f_brisella_interfaces_signal, "brisella_interfaces_signal"},
    {global::f_brisella_interfaces_pause_menu_action, "brisella_interfaces_pause_menu_action"},
    {global::f_kjtest_itest_module_run_tests, "kjtest_itest_module_run_tests"},
    {global::f_tmodules_tmgame_init_run_tests, "tmodules_tmgame_init_run_tests"},
    {global::f_tmodules_tmnew_game_run_tests, "tmodules_tmnew_game_run_tests"},
    {global::f_tmodules_tmrelease_run_tests, "tmodules_tmrelease_run_tests"},
    {global::f_tmodules_tmsave_system_run_tests, "tmodules_tmsave_system_run_tests"},
    {global::f_ui_menu_signal, "ui_menu_signal"},
    {global::f_ui_menu_back_singal, "ui_menu_back_singal"},
    {global::f_ui_option_action, "ui_option_action"},
};

// The class records in id order (9, 11 and 12 belong to no class).
struct ClassRecord {
    vel::Slot global;
    int id;
    const char* name;
};
// Ids are written out, so a row's position does not decide its id. The library_book row becomes a
// record with 13 in field 0, "library_book" in field 1 and undefined in field 2.
const ClassRecord kClassRecords[] = {
    {global::mt_course, 7, "course"},
    {global::mt_song, 8, "song"},
    {global::mt_ui_vorn_class, 10, "ui_vorn_class"},
    {global::mt_library_book, 13, "library_book"},
    {global::mt_library_page, 14, "library_page"},
    {global::mt_ui_option, 15, "ui_option"},
    {global::mt_ui_toggle, 16, "ui_toggle"},
    {global::mt_ui_slider, 17, "ui_slider"},
    {global::mt_ui_action, 18, "ui_action"},
    {global::mt_ui_action_with_confirmation, 19, "ui_action_with_confirmation"},
    {global::mt_ui_multiple_values, 20, "ui_multiple_values"},
    {global::mt_ui_empty_option, 21, "ui_empty_option"},
};

} // namespace

VEL_SCRIPT(ui_init) {
    vel::Frame f(__func__, self, other, result);
    const vel::Value undefined;
    f.global(global::mq_course) =
        f.run(vel_Script_pack, undefined, undefined, undefined, undefined, undefined);
    f.at(1), f.global(global::mq_song) = f.run(vel_Script_pack, undefined, undefined, 0, 0, undefined);
    f.at(2), f.global(global::mq_ui_vorn_class) = f.run(vel_Script_pack, 0, undefined, undefined);
    // The number of values must agree with the count the constructor copies: 3 in
    // library_book_create, 5 in library_page_create. A field added here needs that count raised
    // too.
    f.at(3), f.global(global::mq_library_book) = f.run(vel_Script_pack, undefined, undefined, 0);
    f.at(4), f.global(global::mq_library_page) =
                 f.run(vel_Script_pack, undefined, undefined, undefined, undefined, undefined);
    // These five classes start from the same six values, but pack runs anew for each, so each
    // global gets its own row.
    for (vel::Slot option : {global::mq_ui_option, global::mq_ui_toggle, global::mq_ui_slider,
                             global::mq_ui_action, global::mq_ui_action_with_confirmation})
        f.at(5), f.global(option) = f.run(vel_Script_pack, undefined, 0, 0, undefined, undefined, undefined);
    // One field more than the other option prototypes, seven instead of six.
    f.at(6), f.global(global::mq_ui_multiple_values) =
                 f.run(vel_Script_pack, undefined, 0, 0, undefined, undefined, undefined, undefined);
    f.at(7), f.global(global::mq_ui_empty_option) =
                 f.run(vel_Script_pack, undefined, 0, 0, undefined, undefined, undefined);
    for (const Callback& callback : kCallbacks)
        f.at(8), f.global(callback.global) = f.call(fn::asset_get_index, callback.script);
    for (const ClassRecord& record : kClassRecords)
        f.at(9), f.global(record.global) = f.run(vel_Script_ui_vorn_class_create, record.id, record.name);
    f.at(10), f.global(global::g_game_courses) = f.call(fn::array_create, 0);
    f.at(11), f.global(global::g_game_bonus_courses) = f.call(fn::array_create, 0);
    // The two maps are held by id and live until destroyed, unlike the arrays around them.
    f.at(12), f.global(global::g_game_course_map) = f.call(fn::ds_map_create);
    f.at(13), f.global(global::g_game_song_map) = f.call(fn::ds_map_create);
    f.at(14), f.global(global::g_game_song_name_list) = f.call(fn::array_create, 0);
    f.at(15), f.global(global::g_kjtest_kjtest_test_count) = 0;
    f.at(16), f.global(global::g_kjtest_kjtest_successes) = 0;
    f.at(17), f.global(global::g_kjtest_kjtest_errors) = 0;
    f.at(18), f.global(global::g_ui_vorn_boot_flag) = 0;
    // The names are also keys: pause_menu_update_page compares them to pick the row of
    // page_unlocked and page_read, Lands 0, Creatures 1, Palaces 2. A book renamed only here would
    // match none of them and fall back to row 0, the progress of Lands.
    f.at(19), f.global(global::g_library_manager_lands) = f.run(vel_Script_library_book_create, "Lands");
    f.at(20),
        f.global(global::g_library_manager_creatures) = f.run(vel_Script_library_book_create, "Creatures");
    f.at(21), f.global(global::g_library_manager_palaces) = f.run(vel_Script_library_book_create, "Palaces");
    // The three viewing globals start in agreement: Lands is the book that
    // library_manager_choose_book_to_view gives for number 0, and page 0 is where its pages will
    // begin.
    f.at(22), f.global(global::g_library_manager_current_book) = f.global(global::g_library_manager_lands);
    f.at(23), f.global(global::g_library_manager_current_book_number) = 0;
    f.at(24), f.global(global::g_library_manager_current_page_number) = 0;
}
