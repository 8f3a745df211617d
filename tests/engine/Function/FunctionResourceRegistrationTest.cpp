/*
 * Keeps the expected resource built-ins in one ordered table and compares it with what
 * Function_Resource_Init registers under different package headers. Each run of rows carries a
 * condition; Registered decides it for a header, and the runs that hold, joined in table order,
 * give the expected name and argument count at each id. The fixture writes the header globals,
 * registers afresh and resets the globals afterwards. Two narrower tests pin the result for a
 * GEN8, version 1 header and check that paired names lead to the same code. A built-in that is
 * added, moved or dropped needs the same edit at the same place in the table.
 */
#include "Code/Code_Function.h"
#include "Function/Function_Resource.h"
#include "Base/Runner_Package.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

// When a run of the resource family is registered, by the package header.
enum class When { Always, Older, Gen8, Version2, Version1 };

// A name can have two rows with different counts: sprite_add takes 8 arguments in the Older run
// and 6 in the Gen8 run. Such rows stand under conditions that exclude each other, so one header
// gets only one of them. script_execute is the only row with a negative count, -1.
struct Row {
    const char* name;
    int32_t arguments;
};

// Neighbouring rows with the same condition form a run. A condition comes back in several runs
// because the position is part of what is checked: the Version2 viewport rows stand between two
// Always runs, and moving them to another Version2 run would shift the ids in between.
struct FamilyRun {
    When when;
    std::vector<Row> rows;
};

// The family in its order.
const FamilyRun Runs[] = {
    {When::Always,
     {{"sprite_name", 1},
      {"sprite_exists", 1},
      {"sprite_get_name", 1},
      {"sprite_get_number", 1},
      {"sprite_get_width", 1},
      {"sprite_get_height", 1},
      {"sprite_get_transparent", 1},
      {"sprite_get_smooth", 1},
      {"sprite_get_preload", 1},
      {"sprite_get_xoffset", 1},
      {"sprite_get_yoffset", 1},
      {"sprite_get_bbox_mode", 1},
      {"sprite_get_bbox_left", 1},
      {"sprite_get_bbox_right", 1},
      {"sprite_get_bbox_top", 1},
      {"sprite_get_bbox_bottom", 1},
      {"sprite_get_precise", 1},
      {"sprite_collision_mask", 9},
      {"sprite_set_cache_size", 2},
      {"sprite_set_cache_size_ext", 3},
      {"font_set_cache_size", 2},
      {"sprite_get_tpe", 2},
      {"sprite_set_offset", 3},
      {"sprite_set_bbox_mode", 2},
      {"sprite_set_bbox", 5},
      {"sprite_set_precise", 2},
      {"sprite_set_alpha_from_sprite", 2}}},
    {When::Older,
     {{"sprite_add", 8},
      {"sprite_create_from_screen", 10},
      {"sprite_add_from_screen", 5},
      {"sprite_create_from_surface", 11},
      {"sprite_add_from_surface", 6},
      {"sprite_replace", 9},
      {"sprite_add_alpha", 6},
      {"sprite_replace_alpha", 7}}},
    {When::Gen8,
     {{"sprite_add", 6},
      {"sprite_create_from_screen", 8},
      {"sprite_add_from_screen", 7},
      {"sprite_create_from_surface", 9},
      {"sprite_add_from_surface", 8},
      {"sprite_replace", 7},
      {"sprite_add_sprite", 1},
      {"sprite_replace_sprite", 2},
      {"sprite_save_strip", 2}}},
    {When::Always,
     {{"sprite_delete", 1},
      {"sprite_duplicate", 1},
      {"sprite_assign", 2},
      {"sprite_merge", 2},
      {"sprite_save", 3},
      {"sprite_prefetch", 1},
      {"sprite_prefetch_multi", 1},
      {"sprite_flush", 1},
      {"sprite_flush_multi", 1}}},
    {When::Version2, {{"sprite_set_speed", 3}, {"sprite_get_speed_type", 1}, {"sprite_get_speed", 1}}},
    {When::Always,
     {{"background_name", 1},
      {"background_exists", 1},
      {"background_get_name", 1},
      {"background_get_width", 1},
      {"background_get_height", 1},
      {"background_get_transparent", 1},
      {"background_get_smooth", 1},
      {"background_get_preload", 1},
      {"background_set_alpha_from_background", 2}}},
    {When::Older,
     {{"background_create_color", 4},
      {"background_create_colour", 4},
      {"background_replace", 5},
      {"background_create_from_screen", 7},
      {"background_create_from_surface", 8},
      {"background_create_gradient", 6},
      {"background_add", 4},
      {"background_add_alpha", 2},
      {"background_replace_alpha", 3}}},
    {When::Gen8,
     {{"background_create_color", 3},
      {"background_create_colour", 3},
      {"background_replace", 4},
      {"background_create_from_screen", 6},
      {"background_create_from_surface", 7},
      {"background_create_gradient", 5},
      {"background_add", 3},
      {"background_add_background", 1},
      {"background_replace_background", 2}}},
    {When::Always,
     {{"background_delete", 1},
      {"background_duplicate", 1},
      {"background_assign", 2},
      {"background_save", 2},
      {"background_prefetch", 1},
      {"background_prefetch_multi", 1},
      {"background_flush", 1},
      {"background_flush_multi", 1},
      {"sound_name", 1},
      {"sound_exists", 1},
      {"sound_get_name", 1},
      {"sound_get_kind", 1},
      {"sound_get_preload", 1},
      {"sound_discard", 1},
      {"sound_restore", 1},
      {"sound_add", 3},
      {"sound_replace", 4},
      {"sound_delete", 1},
      {"audio_delete", 1},
      {"font_name", 1},
      {"font_exists", 1},
      {"font_get_name", 1},
      {"font_get_fontname", 1},
      {"font_get_size", 1},
      {"font_get_bold", 1},
      {"font_get_italic", 1},
      {"font_get_first", 1},
      {"font_get_last", 1},
      {"font_add_enable_aa", 1},
      {"font_add_get_enable_aa", 0},
      {"font_add", 6},
      {"font_add_sprite", 4},
      {"font_add_sprite_ext", 4},
      {"font_replace_sprite", 5},
      {"font_replace_sprite_ext", 5},
      {"font_delete", 1},
      {"font_set_dynamic_texture_size", 1},
      {"font_get_dynamic_texture_size", 0},
      {"script_exists", 1},
      {"script_get_name", 1},
      {"script_get_text", 1},
      {"script_execute", -1},
      {"path_name", 1},
      {"path_exists", 1},
      {"path_get_name", 1},
      {"path_get_length", 1},
      {"path_get_time", 2},
      {"path_get_kind", 1},
      {"path_get_closed", 1},
      {"path_get_precision", 1},
      {"path_get_number", 1},
      {"path_get_point_x", 2},
      {"path_get_point_y", 2},
      {"path_get_point_speed", 2},
      {"path_get_x", 2},
      {"path_get_y", 2},
      {"path_get_speed", 2},
      {"path_set_kind", 2},
      {"path_set_closed", 2},
      {"path_set_precision", 2},
      {"path_add", 0},
      {"path_duplicate", 1},
      {"path_assign", 2},
      {"path_append", 2},
      {"path_delete", 1},
      {"path_add_point", 4},
      {"path_insert_point", 5},
      {"path_change_point", 5},
      {"path_delete_point", 2},
      {"path_clear_points", 1},
      {"path_reverse", 1},
      {"path_mirror", 1},
      {"path_flip", 1},
      {"path_rotate", 2},
      {"path_rescale", 3},
      {"path_shift", 3},
      {"timeline_name", 1},
      {"timeline_exists", 1},
      {"timeline_get_name", 1},
      {"timeline_add", 0},
      {"timeline_delete", 1},
      {"timeline_moment_clear", 2},
      {"timeline_clear", 1},
      {"timeline_moment_add", 3},
      {"timeline_moment_add_script", 3},
      {"timeline_size", 1},
      {"timeline_max_moment", 1},
      {"object_name", 1},
      {"object_exists", 1},
      {"object_get_name", 1},
      {"object_get_sprite", 1},
      {"object_get_solid", 1},
      {"object_get_visible", 1}}},
    {When::Version1, {{"object_get_depth", 1}, {"object_set_depth", 2}}},
    {When::Always,
     {{"object_get_persistent", 1},
      {"object_get_mask", 1},
      {"object_get_parent", 1},
      {"object_get_physics", 1},
      {"object_is_ancestor", 2},
      {"object_set_sprite", 2},
      {"object_set_solid", 2},
      {"object_set_visible", 2},
      {"object_set_persistent", 2},
      {"object_set_mask", 2},
      {"object_set_parent", 2},
      {"object_set_collisions", 2},
      {"object_add", 0},
      {"object_delete", 1},
      {"object_event_clear", 3},
      {"object_event_add", 4},
      {"room_name", 1},
      {"room_exists", 1},
      {"room_get_name", 1},
      {"room_set_width", 2},
      {"room_set_height", 2},
      {"room_set_caption", 2},
      {"room_set_persistent", 2},
      {"room_set_code", 2},
      {"room_set_background_color", 3},
      {"room_set_background_colour", 3},
      {"room_set_background", 12}}},
    {When::Version1, {{"room_set_view", 16}}},
    {When::Version2, {{"room_set_viewport", 7}, {"room_get_viewport", 2}}},
    {When::Always,
     {{"room_set_view_enabled", 2},
      {"room_add", 0},
      {"room_duplicate", 1},
      {"room_assign", 2},
      {"room_instance_add", 4},
      {"room_instance_clear", 1},
      {"room_tile_add", 9},
      {"room_tile_add_ext", 12},
      {"room_tile_clear", 1}}},
    {When::Version2, {{"room_get_camera", 2}, {"room_set_camera", 3}}},
    {When::Always, {{"asset_get_index", 1}, {"asset_get_type", 1}}},
};

// Carries just the two facts that the conditions depend on, with a label that tells apart the
// failures of different headers.
struct Header {
    const char* label;
    int32_t kind;
    bool version2;
};

// The conditions form two independent pairs: kind 800 parts Older from Gen8, and the flag parts
// Version1 from Version2. A header therefore takes the Always runs and one side of each pair. Kind
// 700 without version 2, for example, takes Always, Older and Version1.
bool Registered(When when, const Header& header) {
    switch (when) {
    case When::Always:
        return true;
    case When::Older:
        return header.kind < 800;
    case When::Gen8:
        return header.kind >= 800;
    case When::Version2:
        return header.version2;
    case When::Version1:
        return !header.version2;
    }
    // Reached only by a value outside the enum. The switch has no default, so a compiler can warn
    // when a new condition is not handled.
    return false;
}

// No package is loaded here. The header globals are set by hand, which lets one test go through
// several headers.
struct ResourceRegistration : testing::Test {
    // The function table and the header are global, so they have to be reset even after a failed
    // ASSERT; otherwise the next test in the same process would start from this header.
    void TearDown() override {
        BuiltinFunction_FreeAll();
        PackageHeader = GameHeader{};
        PackageIsVersion2 = false;
    }
    // The header must be in place before Function_Resource_Init, which chooses its rows by it. The
    // old table is freed first so that ids start at 0 again when a test registers more than once.
    void Register(const Header& header) {
        PackageHeader.kind = header.kind;
        PackageIsVersion2 = header.version2;
        BuiltinFunction_FreeAll();
        Function_Resource_Init();
    }
};

TEST_F(ResourceRegistration, EveryNameInOrderWithItsArgumentCount) {
    // Between them the three headers show both sides of each pair of conditions. By the table they
    // get 197, 196 and 201 names.
    const Header headers[] = {{"this game: GEN8, version 1", 800, false},
                              {"GEN7, version 1", 700, false},
                              {"GEN8, version 2", 800, true}};
    for (const Header& header : headers) {
        Register(header);
        // Built anew for each header. The position of a row in this list is the id its built-in
        // must have.
        std::vector<Row> expected;
        for (const FamilyRun& run : Runs)
            if (Registered(run.when, header))
                expected.insert(expected.end(), run.rows.begin(), run.rows.end());
        // A wrong count ends the test here, because the loop below indexes expected by id and a
        // longer function table would lead past its end.
        ASSERT_EQ(BuiltinFunctionCount, int32_t(expected.size())) << header.label;
        for (int32_t id = 0; id < BuiltinFunctionCount; ++id) {
            // Compares the characters, not the pointers. A name in the wrong place also displaces
            // the names between its old and new position, so the first id reported is the one to
            // look at.
            EXPECT_STREQ(BuiltinFunctions[id].name, expected[size_t(id)].name)
                << header.label << " at " << id;
            // Checked apart from the name, since a built-in can stand in the right place and still
            // have the count of the other header kind, such as 4 instead of 3 for background_add.
            EXPECT_EQ(BuiltinFunctions[id].argumentCount, expected[size_t(id)].arguments)
                << header.label << " " << expected[size_t(id)].name;
        }
    }
}

// These expectations are written out without Runs and Registered, so a mistake made in either of
// those can still show up here.
TEST_F(ResourceRegistration, ThisGamesHeaderGetsItsOwnRows) {
    Register({"this game", 800, false});
    // The sum of 176 Always rows, 18 Gen8 rows and 3 Version1 rows. Adding a name to one of these
    // runs changes this number too.
    EXPECT_EQ(BuiltinFunctionCount, 197);
    // Receives the id from each lookup but is not read; only the found or not found answer counts.
    int32_t id = -1;
    for (const char* present : {"room_set_view", "object_get_depth", "object_set_depth", "sprite_save_strip",
                                "background_add_background"})
        EXPECT_TRUE(BuiltinFunction_Find(present, &id)) << present;
    // Viewport, speed and camera names need version 2, and the two alpha names belong to kinds
    // below 800.
    for (const char* absent : {"room_set_viewport", "sprite_get_speed", "sprite_add_alpha",
                               "background_add_alpha", "room_get_camera"})
        EXPECT_FALSE(BuiltinFunction_Find(absent, &id)) << absent;
}

// Each name of a pair has its own row and id, but both must hold the same function, so that a
// change to one can't leave the other behind.
TEST_F(ResourceRegistration, TwinNamesShareOneCode) {
    Register({"this game", 800, false});
    const std::pair<const char*, const char*> twins[] = {
        {"sprite_name", "sprite_get_name"},
        {"background_name", "background_get_name"},
        {"sound_name", "sound_get_name"},
        {"font_name", "font_get_name"},
        {"timeline_name", "timeline_get_name"},
        {"object_name", "object_get_name"},
        {"room_name", "room_get_name"},
        {"background_create_color", "background_create_colour"},
        {"room_set_background_color", "room_set_background_colour"},
        {"sound_delete", "audio_delete"},
    };
    for (const auto& [first, second] : twins) {
        int32_t a = -1, b = -1;
        // Must be fatal: both ids index the function table next, and a failed lookup could leave
        // the starting -1 in place.
        ASSERT_TRUE(BuiltinFunction_Find(first, &a) && BuiltinFunction_Find(second, &b)) << first;
        EXPECT_EQ(BuiltinFunctions[a].code, BuiltinFunctions[b].code) << first << " / " << second;
    }
}

} // namespace
