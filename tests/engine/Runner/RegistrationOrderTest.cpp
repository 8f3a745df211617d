// The built-in families are registered in a fixed order, and a function's id is its index in the table:
// bytecode bound by id relies on every family's first and last name standing where that order puts them.
#include "Code/Code_Function.h"
#include "Runner/Runner_Startup.h"
#include "tests/support/PackageFixture.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct Family {
    const char* first;
    const char* last;
};

int32_t IndexOf(const char* name) {
    int32_t id = -1;
    EXPECT_TRUE(BuiltinFunction_Find(name, &id)) << name;
    return id;
}

TEST(RegistrationOrder, EveryFamilyFollowsTheOneBeforeItWithoutAGap) {
    ConsoleCapture consoles;
    InitVELFunctions();
    // In registration order; the shader step also holds the vertex formats, Steam and the push names, and
    // the maker-named step begins with the store.
    const Family families[] = {
        {"camera_create", "view_set_camera"},
        {"move_random", "rectangle_in_circle"},
        {"is_real", "angle_difference"},
        {"display_get_width", "draw_get_swf_aa_level"},
        {"action_path_old", "action_inherited"},
        {"file_bin_open", "load_csv"},
        {"sprite_name", "asset_get_type"},
        {"splash_set_caption", "F_GPIO_Set_Function"},
        {"d3d_start", "draw_flush"},
        {"part_type_create", "effect_clear"},
        {"event_inherited", "external_call8"},
        {"ds_set_precision", "ds_grid_sort"},
        {"sound_play", "audio_debug"},
        {"physics_world_create", "physics_particle_set_gravity_scale"},
        {"gamepad_is_supported", "gamepad_set_colour"},
        {"buffer_create", "vertex_create_buffer_from_buffer_ext"},
        {"network_create_socket", "network_set_config"},
        {"shader_set", "texture_get_texel_height"},
        {"vertex_format_begin", "vertex_format_add_custom"},
        {"steam_activate_overlay", "steam_ugc_send_query"},
        {"push_local_notification", "push_cancel_local_notification"},
        {"iap_activate", "layer_instance_get_instance"},
    };
    int32_t expected = 0;
    for (const Family& family : families) {
        EXPECT_EQ(IndexOf(family.first), expected) << family.first;
        expected = IndexOf(family.last) + 1;
    }
    EXPECT_EQ(expected, BuiltinFunctionCount);
    EXPECT_NE(consoles.startup.text.find("Networking..Shaders..InitPushFunctions...Quoll..Fini\n"),
              std::string::npos)
        << consoles.startup.text;
    BuiltinFunction_FreeAll();
}

} // namespace
