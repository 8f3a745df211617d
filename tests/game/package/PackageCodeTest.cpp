// The game's package as the program embeds it, checked against the compiled-code table: every object has
// the events the game gives it and no other, each bound to its own entry; every entry is used; the
// table holds the game's scripts, the object events, the creation codes, the module scripts and the
// global script in that order. A package damaged by the packer itself fails the check, naming the fault.
#include "GameManifest.h"
#include "PackageCodeCheck.h"

#include "Code/Code_Main.h"
#include "Value/CompiledGameInfo.h"
#include "Script/Script_Main.h"
#include "tests/support/PackageFixture.h"
#include "tools/packer/AssetRecords.h"
#include "tools/packer/ObjectEvents.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace {

// The events each object's own code handles. Some exist only to be empty (obj_plat's Begin Step,
// obj_standin's, obj_special_block's, obj_basic_enemy's mouse button, obj_owl_projectile's Destroy,
// obj_show_course's Destroy, obj_debug's Step, obj_hotloom's Draw): they stop a parent's event from
// running for the object and its children. Objects with an empty list run only what they inherit.
const std::vector<ExpectedObject> kObjects = {
    // Game controller and start-up
    {"obj_controller",
     {"Create", "Game Start", "Room Start", "Begin Step", "Step", "Alarm 0", "Alarm 1", "Alarm 2", "Alarm 3",
      "Alarm 4", "User Event 0", "Async System", "Draw Begin", "Draw"}},
    // Player, forms and substitutes
    {"obj_brisella",
     {"Create", "Begin Step", "Step", "Collision obj_plat", "Collision obj_basic_p", "Animation End",
      "Draw"}},
    {"obj_brisella_fire", {"Create", "Step", "Outside View 0", "Outside Room"}},
    {"obj_turned_fire", {"Create", "Step", "Collision obj_brisella", "Outside View 0", "Outside Room"}},
    {"obj_firecrown_fireball", {"Create", "Step", "Outside View 0", "Outside Room"}},
    {"obj_firecrown_firejump", {"Create", "Animation End", "Draw Begin", "Draw"}},
    {"obj_firecrown_glide", {"Create", "Draw Begin", "Draw"}},
    {"obj_power_crown", {"Create", "Alarm 0", "Step", "Collision obj_brisella", "Outside Room"}},
    {"obj_fire_crown", {}},
    {"obj_ice_crown", {"Create"}},
    {"obj_brisella_dead", {"Create", "Step", "Outside View 0", "Animation End", "Draw"}},
    {"obj_brisella_course_finish",
     {"Create", "Step", "Collision obj_plat", "Collision obj_solid", "Collision obj_basic_p", "Outside Room",
      "Draw"}},
    {"obj_brisella_pipe", {"Create", "Draw"}},
    {"obj_brisella_transformation", {}},
    {"obj_standin", {"Create", "Begin Step", "Draw"}},
    {"obj_fake", {"Create", "Step"}},
    {"obj_afterimage", {"Step"}},
    // Terrain, platforms, items, blocks, course flow
    {"obj_solid", {}},
    {"obj_uphill_1", {"Create"}},
    {"obj_downhill_1", {"Create"}},
    {"obj_uphill_2", {"Create"}},
    {"obj_downhill_2", {"Create"}},
    {"obj_uphill_3", {"Create"}},
    {"obj_downhill_3", {"Create"}},
    {"obj_ice", {}},
    {"obj_uphill_1_ice", {"Create"}},
    {"obj_downhill_1_ice", {"Create"}},
    {"obj_uphill_2_ice", {"Create"}},
    {"obj_downhill_2_ice", {"Create"}},
    {"obj_uphill_3_ice", {"Create"}},
    {"obj_downhill_3_ice", {"Create"}},
    {"obj_plat", {"Begin Step"}},
    {"obj_ice_plat", {}},
    {"obj_gatekeeper_block", {"Create"}},
    {"obj_not_solid", {"Create", "Step", "Animation End"}},
    {"obj_moving_platform", {"Create", "Begin Step"}},
    {"obj_path_platform", {"Create", "Alarm 0", "Begin Step", "Room Start"}},
    {"obj_joint", {"Create", "Draw"}},
    {"obj_fake_path_platform", {"Create", "User Event 0"}},
    {"obj_circular_platform", {"Create", "Begin Step", "Draw"}},
    {"obj_coin", {"Create", "Collision obj_brisella", "Animation End"}},
    {"obj_p_coin", {"Create", "Alarm 0", "Step"}},
    {"obj_coin_jump", {"Create", "Step", "Animation End"}},
    {"obj_sparkle", {"Create", "Animation End"}},
    {"obj_base_mushroom", {"Create", "Alarm 0", "Step", "Collision obj_brisella", "Outside Room", "Draw"}},
    {"obj_mushroom", {"Collision obj_brisella"}},
    {"obj_exp_mushroom", {"Collision obj_brisella"}},
    {"obj_1up_mushroom", {"Collision obj_brisella"}},
    {"obj_diamond", {"Create", "Collision obj_brisella", "Animation End"}},
    {"obj_castle_entrance", {"Create", "Step"}},
    {"obj_block", {"Create", "Step", "Room Start"}},
    {"obj_mushroom_block", {"Create"}},
    {"obj_1up_block", {"Create"}},
    {"obj_exp_block", {"Create"}},
    {"obj_firecrown_block", {"Create"}},
    {"obj_icecrown_block", {"Create"}},
    {"obj_special_block", {"Create", "Begin Step"}},
    {"obj_yellow_block", {"Create"}},
    {"obj_red_block", {"Create"}},
    {"obj_blue_block", {"Create"}},
    {"obj_green_block", {"Create"}},
    {"obj_flip_block", {"Create", "End Step"}},
    {"obj_switch", {"Create", "Alarm 0", "Alarm 1", "Alarm 2", "Step", "Room End"}},
    {"obj_basic_p", {"Create", "Alarm 0", "Step"}},
    {"obj_info_block", {"Create", "Step"}},
    {"obj_info_sign", {"Create", "Step", "Draw"}},
    {"obj_spawn_point", {"Create"}},
    {"obj_checkpoint", {"Create", "Collision obj_brisella", "Animation End"}},
    {"obj_page", {"Create", "Alarm 0", "Step", "Collision obj_brisella", "Room Start"}},
    {"obj_two_pages", {"Create", "Collision obj_brisella"}},
    {"obj_three_pages", {"Create", "Collision obj_brisella"}},
    {"obj_end_course_arrow",
     {"Create", "Alarm 0", "Alarm 1", "Alarm 2", "Collision obj_brisella", "Animation End", "Draw"}},
    {"obj_bonus_pipe", {"Create", "Step", "Draw"}},
    // Enemies
    {"obj_basic_enemy", {"Create", "Step", "Animation End", "Draw", "Mouse left button"}},
    {"obj_enemy", {"Create", "Step", "Animation End", "Outside Room"}},
    {"obj_red_enemy", {"Create", "Step", "Animation End", "Outside Room"}},
    {"obj_fairy", {"Create", "Step", "Animation End", "Outside Room"}},
    {"obj_red_fairy", {"Create", "Step", "Animation End", "Outside Room"}},
    {"obj_zoobat", {"Create", "Step"}},
    {"obj_spooky", {"Create", "Step", "Animation End", "Outside Room"}},
    {"obj_tanooki", {"Create", "Begin Step", "End Step", "Animation End", "Outside Room", "Draw"}},
    {"obj_araikuma", {"Create", "Step"}},
    {"obj_offensive_araikuma", {"Create", "Step"}},
    {"obj_sheer_heart_attack", {"Create", "Step", "Outside Room"}},
    {"obj_grass_man", {"Create", "Step", "Animation End", "Outside Room"}},
    {"obj_grasser_spawner", {"Create", "Step", "Animation End"}},
    {"obj_mage_clown", {"Create", "Step"}},
    {"obj_mage_clown_spell", {"Create", "Destroy", "Step", "Collision obj_brisella"}},
    {"obj_ice_clown", {"Create", "Step"}},
    {"obj_owl_enemy", {"Create", "Step", "Outside Room"}},
    {"obj_owl_projectile", {"Create", "Destroy", "Step", "Collision obj_brisella"}},
    {"obj_bunny", {"Create", "Step", "Animation End", "Outside Room", "Draw"}},
    {"obj_bunny_hat", {"Create", "Step", "Collision obj_brisella_fire"}},
    {"obj_ice_servant", {"Create", "Step", "Animation End", "Outside Room"}},
    // Cutscenes and effects
    {"obj_cutscene_manager", {"Create", "Step", "Draw End"}},
    {"obj_c4_gatekeeper", {"Create", "Step", "Draw"}},
    {"obj_custom_txtballoon", {"Create", "Step", "Draw"}},
    {"obj_message", {"Create", "Step", "Draw GUI"}},
    {"obj_info_sign_message", {"Create", "Draw"}},
    {"obj_fluctuating_text", {"Create", "Step", "Draw"}},
    {"obj_poof", {"Create", "Animation End"}},
    {"obj_fade_transition", {"Create", "Step", "Draw GUI"}},
    {"obj_close_screen_effect", {"Create", "Step", "Draw"}},
    {"obj_snow_emitter", {"Create", "Step", "Room End"}},
    {"obj_particle_emitter", {"Create", "Alarm 0", "Alarm 1", "Alarm 2", "Alarm 3", "Room End"}},
    {"obj_leaf_particle", {"Create", "Step"}},
    {"obj_night_transition", {"Create", "Step", "Draw Begin"}},
    {"obj_c3_tile_animator", {"Create", "Step", "Room End", "Destroy"}},
    // Screens
    {"obj_menu", {"Create", "Step", "Draw"}},
    {"obj_show_course",
     {"Create", "Step", "Alarm 0", "Alarm 1", "Alarm 2", "Room Start", "Draw GUI", "Destroy"}},
    {"obj_pause", {"Create", "Alarm 0", "Begin Step", "Draw", "Game End"}},
    {"obj_game_over", {"Create", "Step", "Alarm 0", "Room End", "Draw"}},
    {"obj_thank_you", {"Create", "Alarm 0", "Step", "Room End", "Draw"}},
    {"obj_debug", {"Create", "Alarm 1", "Step", "Draw"}},
    {"obj_hotloom", {"Create", "Step", "Async HTTP", "Async Networking", "Draw"}},
    {"obj_tester", {"Create"}},
};

// The scripts of the game, then those of its interface and data modules (the course, song, library,
// menu and self-test classes); the table lists each kind in a range of its own.
const std::vector<const char*> kGameScripts = {"input_init",
                                               "input_clear",
                                               "__input_handle_general",
                                               "input_library",
                                               "input_refresh_begin",
                                               "input_handle_gamepad_axis",
                                               "input_handle_gamepad_button",
                                               "input_handle_keyboard",
                                               "input_handle_mouse",
                                               "input_refresh_end",
                                               "input_check",
                                               "input_check_pressed",
                                               "input_check_released",
                                               "input_check_repeated",
                                               "input_check_long",
                                               "input_check_double",
                                               "input_check_analogue",
                                               "key_to_string_init",
                                               "keyboard_key_name",
                                               "keyboard_key_string",
                                               "easing_library",
                                               "EaseLinear",
                                               "EaseInQuad",
                                               "EaseOutQuad",
                                               "EaseInOutQuad",
                                               "EaseInCubic",
                                               "EaseOutCubic",
                                               "EaseInOutCubic",
                                               "EaseInQuart",
                                               "EaseOutQuart",
                                               "EaseInOutQuart",
                                               "EaseInQuint",
                                               "EaseOutQuint",
                                               "EaseInOutQuint",
                                               "EaseInSine",
                                               "EaseOutSine",
                                               "EaseInOutSine",
                                               "EaseInCirc",
                                               "EaseOutCirc",
                                               "EaseInOutCirc",
                                               "EaseInExpo",
                                               "EaseOutExpo",
                                               "EaseInOutExpo",
                                               "EaseInElastic",
                                               "EaseOutElastic",
                                               "EaseInOutElastic",
                                               "EaseInBack",
                                               "EaseOutBack",
                                               "EaseInOutBack",
                                               "EaseInBounce",
                                               "EaseOutBounce",
                                               "EaseInOutBounce",
                                               "brisella_handle_input_v2",
                                               "brisella_custom_gravity",
                                               "brisella_touch_floor",
                                               "collision_line_list2",
                                               "brisella_test_collision",
                                               "brisella_jumped_on_top",
                                               "brisella_do_small_jump",
                                               "brisella_update_sprite",
                                               "custom_gravity",
                                               "custom_gravity_old",
                                               "make_standin",
                                               "toggle_pause",
                                               "surprise_block_bump",
                                               "brisella_draw_self",
                                               "brisella_take_damage",
                                               "add_coin",
                                               "add_exp",
                                               "level_up",
                                               "brisella_handle_combo",
                                               "enemy_init",
                                               "enemy_draw",
                                               "enemy_generic_movement",
                                               "enemy_collided_with_brisella",
                                               "enemy_handle_brisella_collision",
                                               "enemy_check_fire_collision",
                                               "cutscene_init",
                                               "cutscene_play",
                                               "cutscene_finish",
                                               "cutscene_gatekeeper",
                                               "text_balloon_new_line",
                                               "animated_tile_init",
                                               "animated_tile_add",
                                               "animated_tile_update",
                                               "animated_tile_cleanup",
                                               "animated_tile_disable_all",
                                               "animated_tile_enable_all",
                                               "animated_tile_get_background",
                                               "animated_tile_is_playing",
                                               "animated_tile_get_animation_speed",
                                               "animated_tile_get_current_frame",
                                               "animated_tile_get_next_frame",
                                               "animated_tile_get_frame_count",
                                               "animated_tile_get_current_background",
                                               "brisella_update_input",
                                               "brisella_handle_input",
                                               "enemy_generic_custom_movement",
                                               "load_saved_data",
                                               "make_courses",
                                               "reset_global",
                                               "powerup_generate_sprite",
                                               "powerup_switch",
                                               "powerup_create",
                                               "particle_init_all",
                                               "brisella_die",
                                               "draw_exp_bar",
                                               "base_crown_init",
                                               "base_crown_handle_skill",
                                               "base_crown_handle_jump",
                                               "fire_crown_init",
                                               "fire_crown_handle_skill",
                                               "fire_crown_handle_jump",
                                               "ice_crown_init",
                                               "ice_crown_handle_skill",
                                               "ice_crown_handle_jump",
                                               "save_system",
                                               "save_system_load_data",
                                               "save_system_unlock_course",
                                               "save_system_unlock_page",
                                               "save_system_read_page",
                                               "save_system_save_config",
                                               "save_system_update_score",
                                               "save_system_save_first_page",
                                               "save_system_bool_array_to_string",
                                               "save_system_string_to_bool_array",
                                               "create_all_fonts",
                                               "update_resolution",
                                               "update_font_size",
                                               "play_course_song",
                                               "manage_song_loop",
                                               "pause_menu_update_page",
                                               "trace",
                                               "draw_text_outlined",
                                               "draw_text_outlined_ext",
                                               "draw_text_special",
                                               "string_wordwrap_width",
                                               "string_split",
                                               "approach",
                                               "approach_over_time",
                                               "fade_to_room",
                                               "instance_create_v",
                                               "pack",
                                               "get",
                                               "set",
                                               "play_sound",
                                               "fix_audio_volume",
                                               "powerup_define_all"};

// These 111 names fill the 111 slots from 564 to 674 exactly, so a new module script needs a wider
// range and moves what follows it. The check looks for the names anywhere within the range, so
// their order here does not matter. The spelling does: each name is compared with what follows
// vel_Script_ in the symbol, as in ui_menu_back_singal.
const std::vector<const char*> kModuleScripts = {"ui_init",
                                                 "ui_vorn_class_create",
                                                 "course_create",
                                                 "course_add_flavor_text",
                                                 "course_get_random_flavor",
                                                 "course_get_name",
                                                 "course_get_room",
                                                 "course_get_song_name",
                                                 "course_is_unlocked",
                                                 "course_get_course_song",
                                                 "course_name_equals",
                                                 "old_course_create",
                                                 "song_create",
                                                 "song_get_name",
                                                 "song_get_perfect_loop",
                                                 "song_get_loop_start",
                                                 "song_get_loop_end",
                                                 "song_get_asset",
                                                 "game_add_song",
                                                 "game_get_song",
                                                 "game_init",
                                                 "game_initialize_course_data",
                                                 "game_initialize_book_data",
                                                 "game_get_course",
                                                 "game_get_course_list",
                                                 "game_get_course_by_position",
                                                 "game_get_bonus_course_list",
                                                 "game_get_course_position",
                                                 "game_load_page_save_data",
                                                 "library_book_create",
                                                 "library_book_add_page",
                                                 "library_book_add_full_page",
                                                 "library_book_get_page_count",
                                                 "library_book_get_page",
                                                 "library_book_get_current_page",
                                                 "library_book_set_current_page",
                                                 "library_book_go_left",
                                                 "library_book_go_right",
                                                 "library_book_get_name",
                                                 "library_book_set_name",
                                                 "library_page_create",
                                                 "library_page_get_title",
                                                 "library_page_get_text",
                                                 "library_page_get_asset",
                                                 "library_page_get_unlocked",
                                                 "library_page_get_seen",
                                                 "library_page_set_unlocked",
                                                 "library_page_set_seen",
                                                 "library_manager_choose_book_to_view",
                                                 "library_manager_get_current_book",
                                                 "library_manager_get_current_book_number",
                                                 "library_manager_get_current_page",
                                                 "library_manager_get_all_books",
                                                 "library_manager_set_current_book_number",
                                                 "ui_Std_string",
                                                 "ui_menu_create",
                                                 "ui_menu_is_showing_question",
                                                 "ui_menu_show_question",
                                                 "ui_menu_get_question",
                                                 "ui_menu_get_option",
                                                 "ui_menu_get_current_position",
                                                 "ui_menu_get_current_option",
                                                 "ui_menu_get_option_count",
                                                 "ui_menu_move_up",
                                                 "ui_menu_move_down",
                                                 "ui_menu_move_right",
                                                 "ui_menu_move_left",
                                                 "ui_menu_select",
                                                 "ui_option_new",
                                                 "ui_option_create",
                                                 "ui_toggle_create",
                                                 "ui_slider_create",
                                                 "ui_action_new",
                                                 "ui_action_create",
                                                 "ui_action_with_confirmation_create",
                                                 "ui_multiple_values_create",
                                                 "ui_empty_option_create",
                                                 "ui_option_toggle",
                                                 "ui_option_increase",
                                                 "ui_option_decrease",
                                                 "ui_option_get_name",
                                                 "brisella_interfaces_make_pause_menu",
                                                 "brisella_interfaces_make_book_menu",
                                                 "brisella_interfaces_make_page_menu",
                                                 "brisella_interfaces_make_settings_menu",
                                                 "brisella_interfaces_signal",
                                                 "brisella_interfaces_make_pause_menu_resume",
                                                 "brisella_interfaces_make_pause_menu_options_menu",
                                                 "brisella_interfaces_make_pause_menu_quit",
                                                 "brisella_interfaces_pause_menu_action",
                                                 "brisella_interfaces_library_menu_action",
                                                 "game_run_all_tests",
                                                 "game_run_new_game_tests",
                                                 "ui_menu_signal",
                                                 "ui_menu_back_singal",
                                                 "ui_option_action",
                                                 "kjtest_kjtest_run",
                                                 "kjtest_kjtest_throw_test_error",
                                                 "kjtest_assert_is_true",
                                                 "kjtest_assert_is_false",
                                                 "kjtest_assert_equals",
                                                 "kjtest_assert_is_between",
                                                 "kjtest_itest_module_run_tests",
                                                 "tmodules_tmgame_init_create",
                                                 "tmodules_tmgame_init_run_tests",
                                                 "tmodules_tmnew_game_create",
                                                 "tmodules_tmnew_game_run_tests",
                                                 "tmodules_tmrelease_create",
                                                 "tmodules_tmrelease_run_tests",
                                                 "tmodules_tmsave_system_create",
                                                 "tmodules_tmsave_system_run_tests"};

// Builds the expectation that every test here passes to the check: the size of the table, what
// stands in which stretch of it, and the objects with their events. It describes the undamaged
// game; the tests change the package or the table and leave this as it is.
ExpectedGameCode GameCode() {
    ExpectedGameCode code;
    // One more than the last index of the last range, 675, because the table counts from 0. The
    // five ranges hold 149, 328, 87, 111 and 1 slots, which add up to 676, so this number has to
    // change together with them.
    code.tableSize = 676;
    // Both ends of a range are included, and each range starts right after the one before it, so
    // no slot escapes the prefix check. Game scripts and module scripts share the prefix
    // vel_Script_, and only their name lists tell them apart. The first range has 149 slots for
    // 148 names, which leaves one slot empty. Object events and creation codes have no list here,
    // because their exact symbols are compared when the loaded objects and rooms are walked.
    code.ranges = {{0, 148, "vel_Script_", kGameScripts},
                   {149, 476, "vel_Object_", {}},
                   {477, 563, "vel_RoomCC_", {}},
                   {564, 674, "vel_Script_", kModuleScripts},
                   {675, 675, "vel_GlobalScript_0", {}}};
    // Objects with an empty event list belong here too: the check compares the number of objects
    // with the package and reports any loaded object whose name is not listed.
    code.objects = kObjects;
    return code;
}

// Returns the program's own compiled game by value. A test can change the fields of its copy, but
// the copy still points at the program's table of scripts and at its package bytes, so changing
// those needs a separate copy of the data.
CompiledGameInfo TheGame() {
    CompiledGameInfo game;
    GetCompiledGameInfo(&game);
    return game;
}

// The packer's records of the game's package, made from its manifest once; a case damages a copy.
struct GameRecords {
    // Assets and object events as the packer holds them just before writing. Damage is done at
    // this level, and the packer then writes a well-formed package from it, so the check meets a
    // package that loads but lacks something, not a broken file.
    packer::PackageContents contents;
    // Kept beside the contents because WritePackage takes the order of the chunks as an argument
    // of its own. The damaged packages are written in the same order as the manifest gives.
    std::vector<std::string> chunkOrder;
};
// Builds the records at the first call and returns the same object from then on, so the manifest
// is parsed once however many damaged packages are made. Callers get a const reference and must
// copy the contents before changing them.
const GameRecords& Records() {
    // A lambda called on the spot lets the several steps of the build end in one const static. The
    // language runs this initialisation a single time, even with calls from several threads.
    static const GameRecords records = [] {
        packer::Manifest manifest;
        std::string error;
        GameRecords made;
        // EXPECT is used and not ASSERT, because a fatal assertion returns without a value and so
        // cannot stand in a function that returns one. A failure here is reported in whichever
        // test asks for the records first.
        EXPECT_TRUE(ParseGameManifest(manifest, error)) << error;
        // Copied before the next step, since BuildAssetRecords adds to these contents while it
        // reads the manifest. The manifest itself is local and is gone once the lambda returns.
        made.contents = manifest.contents;
        // The order matters: the object records have to be built before events can be attached to
        // them. The && also stops at the first failure, so the error text printed belongs to the
        // step that failed.
        EXPECT_TRUE(
            packer::BuildAssetRecords(manifest, made.contents, error) &&
            packer::AttachObjectEvents(manifest.code, manifest.sourceName, made.contents.objects, error))
            << error;
        made.chunkOrder = manifest.chunkOrder;
        return made;
    }();
    return records;
}

// Runs the packer's writer over the given contents, damaged or not, and returns the package as
// bytes in memory. A failed write is reported as a test failure with the packer's error, and the
// function still returns whatever bytes there are.
std::vector<uint8_t> Written(const packer::PackageContents& contents) {
    std::vector<uint8_t> bytes;
    std::string error;
    EXPECT_TRUE(packer::WritePackage(contents, Records().chunkOrder, bytes, error)) << error;
    return bytes;
}

// The game's package without one event of an object.
std::vector<uint8_t> WithoutEvent(const std::string& object, int type, int subtype) {
    // A copy of the shared records, so that each damaged package lacks its own event only and the
    // next case starts again from the complete game.
    packer::PackageContents contents = Records().contents;
    for (packer::ObjectRecord& record : contents.objects) {
        // A name that matches no object leaves the contents whole. The package would then pass the
        // check, and the case would fail because its expected faults do not appear.
        if (record.name != object) continue;
        // The outer index is the event type by number: 2 holds the alarms, 3 the steps and 4 the
        // collisions, the same numbers that select the type's name in a symbol.
        auto& events = record.eventTypes[size_t(type)];
        // Matches on the record's subtype and not on its position in the list. For obj_switch with
        // type 2 and subtype 1 only Alarm 1 goes, while Alarm 0 and Alarm 2 stay. The function it
        // ran remains in the compiled table, which is why the check then finds an entry that
        // nothing refers to.
        events.erase(
            std::remove_if(events.begin(), events.end(),
                           [&](const packer::ObjectEventRecord& event) { return event.subtype == subtype; }),
            events.end());
    }
    return Written(contents);
}

// The game's package with the script's slot left empty.
std::vector<uint8_t> WithoutScript(const std::string& name) {
    // Works on a copy, as WithoutEvent does, so the shared records keep the script's name for
    // later cases.
    packer::PackageContents contents = Records().contents;
    // The record is blanked and not erased, because erasing it would shift every script after it
    // to another position, and the case is meant to lose one script without moving the others.
    for (packer::ScriptRecord& script : contents.scripts)
        if (script.name == name) script.name.clear();
    return Written(contents);
}

// Fixture for the tests that load a package through the runner. It adds one duty to PackageTest:
// to take back the compiled table that CheckPackageCode binds and leaves bound.
class PackageCode : public PackageTest {
  protected:
    // The check binds the table it is given; a test's own copy must not outlive the test.
    void TearDown() override {
        // An override replaces the base version, so the package fixture's own teardown has to be
        // called by hand.
        PackageTest::TearDown();
        // The table may belong to the test, as in the range test, where it is a local vector.
        // Binding an empty info puts something without a table in its place before the next test
        // begins.
        Code_SetCompiledGame(CompiledGameInfo{});
    }
};

// The main test: the embedded package, exactly as the program carries it, must give no fault at
// all. The other tests rely on this, since they expect only the faults that their own damage
// causes.
TEST_F(PackageCode, TheEmbeddedPackageHasEveryEventAndEveryEntryInItsPlace) {
    const CompiledGameInfo game = TheGame();
    // Fatal, because the next line does pointer arithmetic on the address. A build without an
    // embedded package stops here with a clear failure.
    ASSERT_NE(game.packageAddress, nullptr);
    // The check takes its bytes as a vector, so the embedded ones are copied. The range runs from
    // the address to the address plus the size, with the end excluded.
    const std::vector<uint8_t> package(game.packageAddress, game.packageAddress + game.packageSize);
    // The package stays loaded when the check returns, and the script lookups further down depend
    // on that. They have to come after this call and before the fixture's teardown.
    const std::vector<std::string> faults = CheckPackageCode(package, game, GameCode());
    // Prints the whole list on failure, so one run shows every fault and not only the fact that
    // there were some.
    EXPECT_TRUE(faults.empty()) << ::testing::PrintToString(faults);

    // Scripts that nothing calls are there all the same, under their own names.
    for (const char* name : {"enemy_generic_custom_movement", "custom_gravity_old", "manage_song_loop"})
        EXPECT_GE(Script_Find(name), 0) << name;
}

// The fault of an entry that the package no longer reaches.
std::string Unreferenced(const CompiledGameInfo& game, const std::string& symbol) {
    // Looks the index up in the table instead of fixing it in the test, so the expected text
    // follows the table when entries move. The wording has to match, to the letter, what
    // CheckEveryEntryReached produces, because the lists are compared as strings. The comparison
    // needs a name that is not null, so an unused slot must hold an empty string.
    for (int32_t index = 0; index < game.compiledScriptCount; ++index)
        if (symbol == game.compiledScripts[index].name)
            return "code " + std::to_string(index) + " " + symbol + " is referenced by nothing";
    // Reached when the test asks for a symbol the table does not have. No fault of the check reads
    // like this, so the comparison fails and the message shows which symbol was wrong.
    return symbol + " is not in the table";
}

// Shows that the check notices a loss and says precisely what was lost. Each case removes one
// thing from the package and leaves the compiled table whole, so the entry that thing used to run
// is left without a user.
TEST_F(PackageCode, APackageWithoutAnEventOrAScriptFailsNamingIt) {
    struct Case {
        // Built while the array of cases is set up, so all four damaged packages are written
        // before the first one is checked.
        std::vector<uint8_t> package;
        const char* event; // the object's event the package lacks, none for a script
        const char* entry; // the entry no longer reached
    };
    // The numbers are an event's type and subtype. {2, 1} is Alarm 1 and {3, 1} is Begin Step,
    // whose symbol ends in Step_1 because the symbol uses the type's name and the subtype. {4, 6}
    // is the collision with the object at index 6, which the fault names as obj_basic_p; if the
    // objects of the package change their order, the 6 has to change here and in the symbol.
    const Case cases[] = {
        {WithoutEvent("obj_switch", 2, 1), "obj_switch Alarm 1 is missing", "vel_Object_obj_switch_Alarm_1"},
        // An empty event counts too: without it the parent's would run for the object.
        {WithoutEvent("obj_plat", 3, 1), "obj_plat Begin Step is missing", "vel_Object_obj_plat_Step_1"},
        {WithoutEvent("obj_brisella", 4, 6), "obj_brisella Collision obj_basic_p is missing",
         "vel_Object_obj_brisella_Collision_6"},
        {WithoutScript("custom_gravity_old"), nullptr, "vel_Script_custom_gravity_old"},
    };
    // One undamaged table serves all the cases. It has to outlive the loop, since every check
    // binds it again before loading the next package.
    const CompiledGameInfo game = TheGame();
    for (const Case& test : cases) {
        std::vector<std::string> faults;
        // An event comes first because CheckObjects runs before the search for unreferenced
        // entries. The script case has no such line: the check compares the scripts it finds in
        // the package with the table and does not report an absent one by name, so the loss shows
        // only through its entry.
        if (test.event) faults.push_back(test.event);
        // Expected in all four cases. For Alarm 1 of obj_switch the list is "obj_switch Alarm 1 is
        // missing", followed by the code line for vel_Object_obj_switch_Alarm_1.
        faults.push_back(Unreferenced(game, test.entry));
        // Compares the complete lists, order included. A case therefore also fails when its damage
        // causes any further fault, which proves that the remaining objects, scripts and rooms are
        // still matched correctly.
        EXPECT_EQ(CheckPackageCode(test.package, game, GameCode()), faults) << test.entry;
    }
}

// Damages the table and not the package. Both kinds of script share one prefix, so a module script
// among the game scripts passes the prefix check, and only the list of names for the range can
// reveal it.
TEST_F(PackageCode, AModuleScriptAmongTheGameScriptsFailsTheRanges) {
    // The self-test's entry point where the game's last script would stand, as it once did.
    const CompiledGameInfo game = TheGame();
    // A copy of the entries, with the same number of slots, so that the swap below leaves the
    // program's own table alone for the tests that run later.
    std::vector<CompiledScriptEntry> table(game.compiledScripts,
                                           game.compiledScripts + game.compiledScriptCount);
    // Searches by symbol, so the test does not depend on the script's exact slot within the module
    // range.
    const auto entry = std::find_if(table.begin(), table.end(), [](const CompiledScriptEntry& e) {
        return std::string(e.name) == "vel_Script_game_run_all_tests";
    });
    // Fatal, because the swap dereferences the iterator, and the end iterator refers to no
    // element.
    ASSERT_NE(entry, table.end());
    // Slot 148 is the last of the game script range and the one its 148 names leave free. The test
    // needs it empty: a script standing there would be moved into the module range by the swap and
    // add faults of its own.
    ASSERT_STREQ(table[148].name, "");
    // Puts the module script in slot 148 and the empty entry in its old place. The size of the
    // table stays the same, so the check does not report a wrong number of entries.
    std::swap(table[148], *entry);
    // Takes over the count and the package fields unchanged, and only the pointer to the entries
    // is replaced next.
    CompiledGameInfo moved = game;
    // Points into the local vector, which must neither grow nor go out of scope while the check
    // runs, because either would leave this pointer without its entries.
    moved.compiledScripts = table.data();

    // The undamaged package, taken from the original info. Its references still carry the old
    // indexes, so they no longer agree with the moved entry.
    const std::vector<uint8_t> package(game.packageAddress, game.packageAddress + game.packageSize);
    // Returns more than the two faults looked for below. Whatever in the package ran the entry by
    // its old index now meets an empty slot, and that is reported as well.
    const std::vector<std::string> faults = CheckPackageCode(package, moved, GameCode());
    // Only these two have to be present, in any position, since the move has other effects too. In
    // range 0-148 the symbol without its prefix is game_run_all_tests, which is not among the game
    // scripts, so the first fault arises. In range 564-674 its old slot is empty and is passed
    // over, so the name is never struck off the list and the second fault follows.
    for (const char* fault :
         {"code 148 vel_Script_game_run_all_tests is not one of the scripts of its range 0-148",
          "vel_Script_game_run_all_tests is missing from the range 564-674"})
        EXPECT_NE(std::find(faults.begin(), faults.end(), fault), faults.end()) << fault;
}

} // namespace
