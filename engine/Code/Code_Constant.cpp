#include "Code/Code_Constant.h"

#include "Background/Background_Main.h"
#include "Value/ScriptValue.h"
#include "Font/Font_Main.h"
#include "Graphics_API/Shader_Main.h"
#include "Object/Object_Main.h"
#include "Option/Option_Main.h"
#include "Path/Path_Main.h"
#include "Platform/MemoryManager.h"
#include "Room/Room_Main.h"
#include "Base/Runner_Package.h"
#include "Base/ErrorReport.h"
#include "Script/Script_Main.h"
#include "Sound/Audio_Main.h"
#include "Sound/Sound_Main.h"
#include "Sprite/Sprite_Main.h"
#include "Timeline/Timeline_Main.h"
#include "host/dialogs/Dialogs.h"
#include <cstdio>
#include <cstring>
#include <deque>
#include <iterator>
#include <string>

namespace {

struct ConstantEntry {
    char* name;
    ScriptValue value;
};

// A deque keeps every value where it is while the table grows: an array constant may own its record.
// Never destroyed: the runner frees the entries with Constant_FreeAll; a process that ends without it
// (a test that read a package's header) must not leave names whose table is gone.
std::deque<ConstantEntry>& g_constants = *new std::deque<ConstantEntry>;
ConstantRegistrar g_platformRegistrar = nullptr;

bool IsNameStart(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}

bool IsNamePart(char c) {
    return IsNameStart(c) || (c >= '0' && c <= '9');
}

char LowerAscii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool EqualIgnoringCase(const char* a, const char* b) {
    for (; *a && *b; ++a, ++b)
        if (LowerAscii(*a) != LowerAscii(*b)) return false;
    return *a == *b;
}

template <typename Match> const ScriptValue* FindLast(const char* name, Match match) {
    if (!name) return nullptr;
    for (auto it = g_constants.rbegin(); it != g_constants.rend(); ++it)
        if (match(it->name, name)) return &it->value;
    return nullptr;
}

struct BuiltinConstant {
    const char* name;
    double value;
};

// Colours are 0xBBGGRR; key codes are the virtual-key numbers; the audio family appears twice.
const BuiltinConstant BuiltinConstants[] = {
    // no prefix
    {"self", -1},
    {"other", -2},
    {"all", -3},
    {"noone", -4},
    {"global", -5},
    {"local", -7},
    {"true", 1},
    {"false", 0},
    {"pi", 3.1415927410125732},
    // pr_
    {"pr_pointlist", 1},
    {"pr_linelist", 2},
    {"pr_linestrip", 3},
    {"pr_trianglelist", 4},
    {"pr_trianglestrip", 5},
    {"pr_trianglefan", 6},
    // c_
    {"c_aqua", 16776960},
    {"c_black", 0},
    {"c_blue", 16711680},
    {"c_dkgray", 4210752},
    {"c_fuchsia", 16711935},
    {"c_gray", 8421504},
    {"c_green", 32768},
    {"c_lime", 65280},
    {"c_ltgray", 12632256},
    {"c_maroon", 128},
    {"c_navy", 8388608},
    {"c_olive", 32896},
    {"c_purple", 8388736},
    {"c_red", 255},
    {"c_silver", 12632256},
    {"c_teal", 8421376},
    {"c_white", 16777215},
    {"c_yellow", 65535},
    {"c_orange", 4235519},
    // bm_
    {"bm_normal", 0},
    {"bm_add", 1},
    {"bm_max", 2},
    {"bm_subtract", 3},
    {"bm_zero", 1},
    {"bm_one", 2},
    {"bm_src_color", 3},
    {"bm_src_colour", 3},
    {"bm_inv_src_color", 4},
    {"bm_inv_src_colour", 4},
    {"bm_src_alpha", 5},
    {"bm_inv_src_alpha", 6},
    {"bm_dest_alpha", 7},
    {"bm_inv_dest_alpha", 8},
    {"bm_dest_color", 9},
    {"bm_dest_colour", 9},
    {"bm_inv_dest_colour", 10},
    {"bm_src_alpha_sat", 11},
    // tf_
    {"tf_point", 0},
    {"tf_linear", 1},
    {"tf_anisotropic", 2},
    // mip_
    {"mip_off", 0},
    {"mip_on", 1},
    {"mip_markedonly", 2},
    // audio_
    {"audio_falloff_none", 0},
    {"audio_falloff_inverse_distance", 1},
    {"audio_falloff_inverse_distance_clamped", 2},
    {"audio_falloff_linear_distance", 3},
    {"audio_falloff_linear_distance_clamped", 4},
    {"audio_falloff_exponent_distance", 5},
    {"audio_falloff_exponent_distance_clamped", 6},
    {"audio_old_system", 0},
    {"audio_new_system", 1},
    {"audio_mono", 0},
    {"audio_stereo", 1},
    {"audio_3d", 2},
    {"audio_falloff_none", 0},
    {"audio_falloff_inverse_distance", 1},
    {"audio_falloff_inverse_distance_clamped", 2},
    {"audio_falloff_linear_distance", 3},
    {"audio_falloff_linear_distance_clamped", 4},
    {"audio_falloff_exponent_distance", 5},
    {"audio_falloff_exponent_distance_clamped", 6},
    {"audio_old_system", 0},
    {"audio_new_system", 1},
    {"audio_mono", 0},
    {"audio_stereo", 1},
    {"audio_3d", 2},
    // fa_
    {"fa_left", 0},
    {"fa_center", 1},
    {"fa_right", 2},
    {"fa_top", 0},
    {"fa_middle", 1},
    {"fa_bottom", 2},
    {"fa_readonly", 1},
    {"fa_hidden", 2},
    {"fa_sysfile", 4},
    {"fa_volumeid", 8},
    {"fa_directory", 16},
    {"fa_archive", 32},
    // mb_
    {"mb_any", -1},
    {"mb_none", 0},
    {"mb_left", 1},
    {"mb_right", 2},
    {"mb_middle", 3},
    // vk_
    {"vk_nokey", 0},
    {"vk_anykey", 1},
    {"vk_enter", 13},
    {"vk_return", 13},
    {"vk_shift", 16},
    {"vk_control", 17},
    {"vk_alt", 18},
    {"vk_escape", 27},
    {"vk_space", 32},
    {"vk_backspace", 8},
    {"vk_tab", 9},
    {"vk_pause", 19},
    {"vk_printscreen", 44},
    {"vk_left", 37},
    {"vk_right", 39},
    {"vk_up", 38},
    {"vk_down", 40},
    {"vk_home", 36},
    {"vk_end", 35},
    {"vk_delete", 46},
    {"vk_insert", 45},
    {"vk_pageup", 33},
    {"vk_pagedown", 34},
    {"vk_f1", 112},
    {"vk_f2", 113},
    {"vk_f3", 114},
    {"vk_f4", 115},
    {"vk_f5", 116},
    {"vk_f6", 117},
    {"vk_f7", 118},
    {"vk_f8", 119},
    {"vk_f9", 120},
    {"vk_f10", 121},
    {"vk_f11", 122},
    {"vk_f12", 123},
    {"vk_numpad0", 96},
    {"vk_numpad1", 97},
    {"vk_numpad2", 98},
    {"vk_numpad3", 99},
    {"vk_numpad4", 100},
    {"vk_numpad5", 101},
    {"vk_numpad6", 102},
    {"vk_numpad7", 103},
    {"vk_numpad8", 104},
    {"vk_numpad9", 105},
    {"vk_divide", 111},
    {"vk_multiply", 106},
    {"vk_subtract", 109},
    {"vk_add", 107},
    {"vk_decimal", 110},
    {"vk_lshift", 160},
    {"vk_lcontrol", 162},
    {"vk_lalt", 164},
    {"vk_rshift", 161},
    {"vk_rcontrol", 163},
    {"vk_ralt", 165},
    // gp_
    {"gp_face1", 32769},
    {"gp_face2", 32770},
    {"gp_face3", 32771},
    {"gp_face4", 32772},
    {"gp_shoulderl", 32773},
    {"gp_shoulderr", 32774},
    {"gp_shoulderlb", 32775},
    {"gp_shoulderrb", 32776},
    {"gp_select", 32777},
    {"gp_start", 32778},
    {"gp_stickl", 32779},
    {"gp_stickr", 32780},
    {"gp_padu", 32781},
    {"gp_padd", 32782},
    {"gp_padl", 32783},
    {"gp_padr", 32784},
    {"gp_axislh", 32785},
    {"gp_axislv", 32786},
    {"gp_axisrh", 32787},
    {"gp_axisrv", 32788},
    // ev_
    {"ev_create", 0},
    {"ev_destroy", 1},
    {"ev_clean_up", 12},
    {"ev_step", 3},
    {"ev_alarm", 2},
    {"ev_keyboard", 5},
    {"ev_mouse", 6},
    {"ev_collision", 4},
    {"ev_other", 7},
    {"ev_draw", 8},
    {"ev_keypress", 9},
    {"ev_keyrelease", 10},
    {"ev_trigger", 11},
    {"ev_cleanup", 12},
    {"ev_gesture", 13},
    {"ev_pre_create", 14},
    {"ev_left_button", 0},
    {"ev_right_button", 1},
    {"ev_middle_button", 2},
    {"ev_no_button", 3},
    {"ev_left_press", 4},
    {"ev_right_press", 5},
    {"ev_middle_press", 6},
    {"ev_left_release", 7},
    {"ev_right_release", 8},
    {"ev_middle_release", 9},
    {"ev_mouse_enter", 10},
    {"ev_mouse_leave", 11},
    {"ev_global_press", 12},
    {"ev_global_release", 13},
    {"ev_joystick1_left", 16},
    {"ev_joystick1_right", 17},
    {"ev_joystick1_up", 18},
    {"ev_joystick1_down", 19},
    {"ev_joystick1_button1", 21},
    {"ev_joystick1_button2", 22},
    {"ev_joystick1_button3", 23},
    {"ev_joystick1_button4", 24},
    {"ev_joystick1_button5", 25},
    {"ev_joystick1_button6", 26},
    {"ev_joystick1_button7", 27},
    {"ev_joystick1_button8", 28},
    {"ev_joystick2_left", 31},
    {"ev_joystick2_right", 32},
    {"ev_joystick2_up", 33},
    {"ev_joystick2_down", 34},
    {"ev_joystick2_button1", 36},
    {"ev_joystick2_button2", 37},
    {"ev_joystick2_button3", 38},
    {"ev_joystick2_button4", 39},
    {"ev_joystick2_button5", 40},
    {"ev_joystick2_button6", 41},
    {"ev_joystick2_button7", 42},
    {"ev_joystick2_button8", 43},
    {"ev_global_left_button", 50},
    {"ev_global_right_button", 51},
    {"ev_global_middle_button", 52},
    {"ev_global_left_press", 53},
    {"ev_global_right_press", 54},
    {"ev_global_middle_press", 55},
    {"ev_global_left_release", 56},
    {"ev_global_right_release", 57},
    {"ev_global_middle_release", 58},
    {"ev_mouse_wheel_up", 60},
    {"ev_mouse_wheel_down", 61},
    {"ev_outside", 0},
    {"ev_boundary", 1},
    {"ev_game_start", 2},
    {"ev_game_end", 3},
    {"ev_room_start", 4},
    {"ev_room_end", 5},
    {"ev_no_more_lives", 6},
    {"ev_animation_end", 7},
    {"ev_end_of_path", 8},
    {"ev_no_more_health", 9},
    {"ev_user0", 10},
    {"ev_user1", 11},
    {"ev_user2", 12},
    {"ev_user3", 13},
    {"ev_user4", 14},
    {"ev_user5", 15},
    {"ev_user6", 16},
    {"ev_user7", 17},
    {"ev_user8", 18},
    {"ev_user9", 19},
    {"ev_user10", 20},
    {"ev_user11", 21},
    {"ev_user12", 22},
    {"ev_user13", 23},
    {"ev_user14", 24},
    {"ev_user15", 25},
    {"ev_close_button", 30},
    {"ev_step_normal", 0},
    {"ev_step_begin", 1},
    {"ev_step_end", 2},
    {"ev_gesture_tap", 0},
    {"ev_gesture_double_tap", 1},
    {"ev_gesture_drag_start", 2},
    {"ev_gesture_dragging", 3},
    {"ev_gesture_drag_end", 4},
    {"ev_gesture_flick", 5},
    {"ev_gesture_pinch_start", 6},
    {"ev_gesture_pinch_in", 7},
    {"ev_gesture_pinch_out", 8},
    {"ev_gesture_pinch_end", 9},
    {"ev_gesture_rotate_start", 10},
    {"ev_gesture_rotating", 11},
    {"ev_gesture_rotate_end", 12},
    {"ev_global_gesture_tap", 64},
    {"ev_global_gesture_double_tap", 65},
    {"ev_global_gesture_drag_start", 66},
    {"ev_global_gesture_dragging", 67},
    {"ev_global_gesture_drag_end", 68},
    {"ev_global_gesture_flick", 69},
    {"ev_global_gesture_pinch_start", 70},
    {"ev_global_gesture_pinch_in", 71},
    {"ev_global_gesture_pinch_out", 72},
    {"ev_global_gesture_pinch_end", 73},
    {"ev_global_gesture_rotate_start", 74},
    {"ev_global_gesture_rotating", 75},
    {"ev_global_gesture_rotate_end", 76},
    {"ev_async", 62},
    {"ev_dialog", 63},
    {"ev_gui", 64},
    {"ev_iap", 66},
    {"ev_cloud", 67},
    {"ev_networking", 68},
    {"ev_steam", 69},
    {"ev_social", 70},
    {"ev_push_notification", 71},
    {"ev_save_load", 72},
    {"ev_audio_recording", 73},
    {"ev_audio_playback", 74},
    {"ev_system_event", 75},
    // ty_
    {"ty_real", 0},
    {"ty_string", 1},
    // dll_
    {"dll_cdecl", 0},
    {"dll_stdcall", 1},
    // cr_
    {"cr_default", 0},
    {"cr_none", -1},
    {"cr_arrow", -2},
    {"cr_cross", -3},
    {"cr_beam", -4},
    {"cr_size_nesw", -6},
    {"cr_size_ns", -7},
    {"cr_size_nwse", -8},
    {"cr_size_we", -9},
    {"cr_uparrow", -10},
    {"cr_hourglass", -11},
    {"cr_drag", -12},
    {"cr_nodrop", -13},
    {"cr_hsplit", -14},
    {"cr_vsplit", -15},
    {"cr_multidrag", -16},
    {"cr_sqlwait", -17},
    {"cr_no", -18},
    {"cr_appstart", -19},
    {"cr_help", -20},
    {"cr_handpoint", -21},
    {"cr_size_all", -22},
    // pt_
    {"pt_shape_pixel", 0},
    {"pt_shape_disk", 1},
    {"pt_shape_square", 2},
    {"pt_shape_line", 3},
    {"pt_shape_star", 4},
    {"pt_shape_circle", 5},
    {"pt_shape_ring", 6},
    {"pt_shape_sphere", 7},
    {"pt_shape_flare", 8},
    {"pt_shape_spark", 9},
    {"pt_shape_explosion", 10},
    {"pt_shape_cloud", 11},
    {"pt_shape_smoke", 12},
    {"pt_shape_snow", 13},
    // ps_
    {"ps_distr_linear", 0},
    {"ps_distr_gaussian", 1},
    {"ps_distr_invgaussian", 2},
    {"ps_shape_rectangle", 0},
    {"ps_shape_ellipse", 1},
    {"ps_shape_diamond", 2},
    {"ps_shape_line", 3},
    {"ps_force_constant", 0},
    {"ps_force_linear", 1},
    {"ps_force_quadratic", 2},
    {"ps_deflect_vertical", 0},
    {"ps_deflect_horizontal", 1},
    {"ps_change_all", 0},
    {"ps_change_shape", 1},
    {"ps_change_motion", 2},
    // ef_
    {"ef_explosion", 0},
    {"ef_ring", 1},
    {"ef_ellipse", 2},
    {"ef_firework", 3},
    {"ef_smoke", 4},
    {"ef_smokeup", 5},
    {"ef_star", 6},
    {"ef_spark", 7},
    {"ef_flare", 8},
    {"ef_cloud", 9},
    {"ef_rain", 10},
    {"ef_snow", 11},
    // display_
    {"display_landscape", 0},
    {"display_portrait", 1},
    {"display_landscape_flipped", 2},
    {"display_portrait_flipped", 3},
};

// The families after the os_ one.
const BuiltinConstant BuiltinConstantsAfterOs[] = {
    // phy_
    {"phy_joint_anchor_1_x", 0},
    {"phy_joint_anchor_1_y", 1},
    {"phy_joint_anchor_2_x", 2},
    {"phy_joint_anchor_2_y", 3},
    {"phy_joint_reaction_force_x", 4},
    {"phy_joint_reaction_force_y", 5},
    {"phy_joint_reaction_torque", 6},
    {"phy_joint_angle", 8},
    {"phy_joint_motor_speed", 7},
    {"phy_joint_motor_torque", 9},
    {"phy_joint_max_motor_torque", 10},
    {"phy_joint_translation", 11},
    {"phy_joint_speed", 12},
    {"phy_joint_motor_force", 13},
    {"phy_joint_max_motor_force", 14},
    {"phy_joint_length_1", 15},
    {"phy_joint_length_2", 16},
    {"phy_joint_damping_ratio", 17},
    {"phy_joint_frequency", 18},
    {"phy_debug_render_shapes", 1},
    {"phy_debug_render_joints", 2},
    {"phy_debug_render_coms", 4},
    {"phy_debug_render_aabb", 8},
    {"phy_debug_render_obb", 16},
    {"phy_debug_render_core_shapes", 32},
    {"phy_debug_render_collision_pairs", 64},
    // matrix_
    {"matrix_view", 0},
    {"matrix_projection", 1},
    {"matrix_world", 2},
    // ov_
    {"ov_friends", 0},
    {"ov_community", 1},
    {"ov_players", 2},
    {"ov_settings", 3},
    {"ov_gamegroup", 4},
    {"ov_achievements", 5},
    // lb_
    {"lb_sort_none", 0},
    {"lb_sort_ascending", 1},
    {"lb_sort_descending", 2},
    {"lb_disp_none", 0},
    {"lb_disp_numeric", 1},
    {"lb_disp_time_sec", 2},
    {"lb_disp_time_ms", 3},
    // ugc_
    {"ugc_result_success", 1},
    {"ugc_filetype_community", 0},
    {"ugc_filetype_microtrans", 1},
    {"ugc_visibility_public", 0},
    {"ugc_visibility_friends_only", 1},
    {"ugc_visibility_private", 2},
    {"ugc_query_RankedByVote", 0},
    {"ugc_query_RankedByPublicationDate", 1},
    {"ugc_query_AcceptedForGameRankedByAcceptanceDate", 2},
    {"ugc_query_RankedByTrend", 3},
    {"ugc_query_FavoritedByFriendsRankedByPublicationDate", 4},
    {"ugc_query_CreatedByFriendsRankedByPublicationDate", 5},
    {"ugc_query_RankedByNumTimesReported", 6},
    {"ugc_query_CreatedByFollowedUsersRankedByPublicationDate", 7},
    {"ugc_query_NotYetRated", 8},
    {"ugc_query_RankedByTotalVotesAsc", 9},
    {"ugc_query_RankedByVotesUp", 10},
    {"ugc_query_RankedByTextSearch", 11},
    {"ugc_sortorder_CreationOrderDesc", 0},
    {"ugc_sortorder_CreationOrderAsc", 1},
    {"ugc_sortorder_TitleAsc", 2},
    {"ugc_sortorder_LastUpdatedDesc", 3},
    {"ugc_sortorder_SubscriptionDateDesc", 4},
    {"ugc_sortorder_VoteScoreDesc", 5},
    {"ugc_sortorder_ForModeration", 6},
    {"ugc_list_Published", 0},
    {"ugc_list_VotedOn", 1},
    {"ugc_list_VotedUp", 2},
    {"ugc_list_VotedDown", 3},
    {"ugc_list_WillVoteLater", 4},
    {"ugc_list_Favorited", 5},
    {"ugc_list_Subscribed", 6},
    {"ugc_list_UsedOrPlayed", 7},
    {"ugc_list_Followed", 8},
    {"ugc_match_Items", 0},
    {"ugc_match_Items_Mtx", 1},
    {"ugc_match_Items_ReadyToUse", 2},
    {"ugc_match_Collections", 3},
    {"ugc_match_Artwork", 4},
    {"ugc_match_Videos", 5},
    {"ugc_match_Screenshots", 6},
    {"ugc_match_AllGuides", 7},
    {"ugc_match_WebGuides", 8},
    {"ugc_match_IntegratedGuides", 9},
    {"ugc_match_UsableInGame", 10},
    {"ugc_match_ControllerBindings", 11},
    // timezone_
    {"timezone_local", 0},
    {"timezone_utc", 1},
    // buffer_
    {"buffer_fixed", 0},
    {"buffer_grow", 1},
    {"buffer_wrap", 2},
    {"buffer_fast", 3},
    {"buffer_vbuffer", 4},
    {"buffer_network", 5},
    {"buffer_u8", 1},
    {"buffer_s8", 2},
    {"buffer_u16", 3},
    {"buffer_s16", 4},
    {"buffer_u32", 5},
    {"buffer_s32", 6},
    {"buffer_f16", 7},
    {"buffer_f32", 8},
    {"buffer_f64", 9},
    {"buffer_bool", 10},
    {"buffer_string", 11},
    {"buffer_u64", 12},
    {"buffer_text", 13},
    {"buffer_seek_start", 0},
    {"buffer_seek_relative", 1},
    {"buffer_seek_end", 2},
    {"buffer_surface_copy", 0},
};

} // namespace

// Both lists in one table, in registration order: os_tvos is the built-in list's alone, os_amazon and
// the os_llvm_ names the platform registrar's, and the registrar defines os_psp only for a package whose
// major version is below 2.
constexpr OsConstant OsConstants[] = {
    {"os_unknown", -1, OS_BUILTIN | OS_PLATFORM},
    {"os_win32", 0, OS_BUILTIN | OS_PLATFORM},
    {"os_windows", 0, OS_BUILTIN | OS_PLATFORM},
    {"os_macosx", 1, OS_BUILTIN | OS_PLATFORM},
    {"os_psp", 2, OS_BUILTIN | OS_PLATFORM_BEFORE_VERSION2},
    {"os_ios", 3, OS_BUILTIN | OS_PLATFORM},
    {"os_android", 4, OS_BUILTIN | OS_PLATFORM},
    {"os_symbian", 5, OS_BUILTIN | OS_PLATFORM},
    {"os_linux", 6, OS_BUILTIN | OS_PLATFORM},
    {"os_winphone", 7, OS_BUILTIN | OS_PLATFORM},
    {"os_tizen", 8, OS_BUILTIN | OS_PLATFORM},
    {"os_win8native", 9, OS_BUILTIN | OS_PLATFORM},
    {"os_wiiu", 10, OS_BUILTIN | OS_PLATFORM},
    {"os_3ds", 11, OS_BUILTIN | OS_PLATFORM},
    {"os_psvita", 12, OS_BUILTIN | OS_PLATFORM},
    {"os_bb10", 13, OS_BUILTIN | OS_PLATFORM},
    {"os_ps4", 14, OS_BUILTIN | OS_PLATFORM},
    {"os_xboxone", 15, OS_BUILTIN | OS_PLATFORM},
    {"os_ps3", 16, OS_BUILTIN | OS_PLATFORM},
    {"os_xbox360", 17, OS_BUILTIN | OS_PLATFORM},
    {"os_uwp", 18, OS_BUILTIN | OS_PLATFORM},
    {"os_tvos", 20, OS_BUILTIN},
    {"os_amazon", 19, OS_PLATFORM},
    {"os_llvm_win32", 65536, OS_PLATFORM},
    {"os_llvm_macosx", 65537, OS_PLATFORM},
    {"os_llvm_psp", 65538, OS_PLATFORM},
    {"os_llvm_ios", 65539, OS_PLATFORM},
    {"os_llvm_android", 65540, OS_PLATFORM},
    {"os_llvm_symbian", 65541, OS_PLATFORM},
    {"os_llvm_linux", 65542, OS_PLATFORM},
    {"os_llvm_winphone", 65543, OS_PLATFORM},
};

void Constant_AddOsFamily(uint8_t list) {
    for (const OsConstant& constant : OsConstants)
        if (constant.lists & list) Constant_AddReal(constant.name, constant.value);
}

namespace {

constexpr size_t BuiltinOsCount() {
    size_t count = 0;
    for (const OsConstant& constant : OsConstants)
        if (constant.lists & OS_BUILTIN) ++count;
    return count;
}

static_assert(std::size(BuiltinConstants) + BuiltinOsCount() + std::size(BuiltinConstantsAfterOs) ==
              CONSTANT_BUILTIN_COUNT);

// Each asset table in the order asset_get_index asks them; the first that knows the name answers.
using AssetFinder = int32_t (*)(const char*);
const AssetFinder AssetFinders[] = {
    Sprite_Find, Sound_Find,    Object_Find, Audio_Find, Background_Find,   Path_Find,
    Font_Find,   TimeLine_Find, Script_Find, Room_Find,  Shader_FindByName,
};

} // namespace

bool Constant_IsValidName(const char* text) {
    if (!text || !IsNameStart(text[0])) return false;
    for (const char* c = text + 1; *c; ++c)
        if (!IsNamePart(*c)) return false;
    return true;
}

void Constant_Add(const char* name, const ScriptValue* value) {
    ConstantEntry& entry = g_constants.emplace_back();
    const char* text = name ? name : "";
    entry.name = MemoryManager_CopyText(text, strlen(text), __FILE__, __LINE__);
    ValueSetUndefined(&entry.value);
    ValueCopy(&entry.value, value);
}

void Constant_AddReal(const char* name, double value) {
    ScriptValue number;
    ValueSetReal(&number, value);
    Constant_Add(name, &number);
}

const ScriptValue* Constant_FindValue(const char* name) {
    return FindLast(name, EqualIgnoringCase);
}

const ScriptValue* Constant_FindExact(const char* name) {
    return FindLast(name, [](const char* a, const char* b) { return strcmp(a, b) == 0; });
}

bool Constant_DefineFromText(const char* name) {
    char* trimmedText = nullptr;
    StringTrimCopy(trimmedText, name ? name : "");
    const std::string trimmed(trimmedText);
    MemoryManager_Free(trimmedText);
    if (!Constant_IsValidName(trimmed.c_str())) {
        char text[1100];
        snprintf(text, sizeof text, "Constant name %.1024s  is not valid.", trimmed.c_str());
        host::ShowMessage(kRunnerMessageCaption, text);
        return false;
    }
    Constant_AddReal(trimmed.c_str(), 0);
    return true;
}

int32_t Constant_Count() {
    return static_cast<int32_t>(g_constants.size());
}

const char* Constant_NameAt(int32_t index) {
    return index >= 0 && index < Constant_Count() ? g_constants[size_t(index)].name : nullptr;
}

const ScriptValue* Constant_ValueAt(int32_t index) {
    return index >= 0 && index < Constant_Count() ? &g_constants[size_t(index)].value : nullptr;
}

void Constant_FreeAll() {
    for (ConstantEntry& entry : g_constants) {
        MemoryManager_Free(entry.name);
        ValueFree(&entry.value);
    }
    g_constants.clear();
}

void Constant_SetPlatformRegistrar(ConstantRegistrar registrar) {
    g_platformRegistrar = registrar;
}

void RegisterBuiltinConstants() {
    for (const BuiltinConstant& constant : BuiltinConstants)
        Constant_AddReal(constant.name, constant.value);
    Constant_AddOsFamily(OS_BUILTIN);
    for (const BuiltinConstant& constant : BuiltinConstantsAfterOs)
        Constant_AddReal(constant.name, constant.value);
    if (g_platformRegistrar) g_platformRegistrar();
}

bool Code_Constant_Prepare() {
    for (const std::string& name : Options.constantNames)
        if (!Constant_DefineFromText(name.c_str())) return false;
    return true;
}

bool FindAssetIndex(const char* name, ScriptValue* result) {
    ValueRelease(result);
    ValueSetReal(result, -1);
    for (AssetFinder find : AssetFinders) {
        const int32_t index = find(name);
        if (index >= 0) {
            ValueSetReal(result, index);
            return true;
        }
    }
    const ScriptValue* constant = Constant_FindExact(name);
    if (!constant) return false;
    ValueRelease(result);
    ValueCopy(result, constant);
    return true;
}
