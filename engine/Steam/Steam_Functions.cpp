// The steam_ built-ins. Each asks whether the layer is on first; while it is off, it writes its off
// value without reading an argument, so a game runs the same on a machine without Steam.

#include "Function/Function_Builtin.h"
#include "Steam/Steam_Bridge.h"

namespace {

void ResultInt64(ScriptValue* result, int64_t number) {
    ValueRelease(result);
    result->i64 = number;
    result->flags = 0;
    result->kind = VALUE_INT64;
}

// A 32-bit value of the client is unsigned: the top bit never makes it negative.
void ResultUnsigned(ScriptValue* result, uint32_t number) {
    ValueSetReal(result, double(number));
}

void ResultText(ScriptValue* result, const char* text) {
    ValueSetString(result, text ? text : "");
}

// The off values; each returns true when the layer is off and the value has been written.
bool OffNumber(ScriptValue* result) {
    if (Steam_IsInitialised()) return false;
    ValueSetReal(result, -1);
    return true;
}
bool OffText(ScriptValue* result) {
    if (Steam_IsInitialised()) return false;
    ResultText(result, "");
    return true;
}
bool OffInt64(ScriptValue* result) {
    if (Steam_IsInitialised()) return false;
    ResultInt64(result, -1);
    return true;
}
// These write 0 before the test, so 0 is their answer while the layer is off.
bool OffZero(ScriptValue* result) {
    ValueSetReal(result, 0);
    return !Steam_IsInitialised();
}

VEL_BUILTIN(F_SteamInitialised) {
    ResultBool(result, Steam_IsInitialised());
}

VEL_BUILTIN(F_SteamIsUserLoggedOn) {
    if (OffNumber(result)) return;
    ResultBool(result, Steam_Backend().LoggedOn());
}

VEL_BUILTIN(F_SteamGetUserSteamId) {
    if (OffInt64(result)) return;
    ResultInt64(result, int64_t(Steam_Backend().SteamId()));
}

VEL_BUILTIN(F_SteamGetUserAccountId) {
    if (OffNumber(result)) return;
    ResultUnsigned(result, uint32_t(Steam_Backend().SteamId()));
}

VEL_BUILTIN(F_SteamGetAppId) {
    if (OffNumber(result)) return;
    ResultUnsigned(result, Steam_Backend().AppId());
}

// The argument of the two language queries is never read.
VEL_BUILTIN(F_SteamCurrentGameLanguage) {
    if (OffText(result)) return;
    ResultText(result, Steam_Backend().CurrentGameLanguage());
}

VEL_BUILTIN(F_SteamAvailableLanguages) {
    if (OffText(result)) return;
    ResultText(result, Steam_Backend().AvailableGameLanguages());
}

// The services whose bodies are still to come answer as with the layer off.
VEL_BUILTIN(F_SteamServiceNumber) {
    ValueSetReal(result, -1);
}
VEL_BUILTIN(F_SteamServiceZero) {
    OffZero(result);
}
VEL_BUILTIN(F_SteamServiceText) {
    ResultText(result, "");
}
VEL_BUILTIN(F_SteamServiceInt64) {
    ResultInt64(result, -1);
}
VEL_BUILTIN(F_SteamServiceNothing) {}

const BuiltinRow SteamBuiltins[] = {
    {"steam_activate_overlay", F_SteamServiceNumber, 1, 0},
    {"steam_is_overlay_enabled", F_SteamServiceNumber, 0, 0},
    {"steam_is_overlay_activated", F_SteamServiceNumber, 0, 0},
    {"steam_get_persona_name", F_SteamServiceText, 0, 0},
    {"steam_initialised", F_SteamInitialised, 0, 0},
    {"steam_is_cloud_enabled_for_app", F_SteamServiceNumber, 0, 0},
    {"steam_is_cloud_enabled_for_account", F_SteamServiceNumber, 0, 0},
    {"steam_file_persisted", F_SteamServiceNumber, 1, 0},
    {"steam_get_quota_total", F_SteamServiceNumber, 0, 0},
    {"steam_get_quota_free", F_SteamServiceNumber, 0, 0},
    {"steam_file_write", F_SteamServiceNumber, 3, 0},
    {"steam_file_write_file", F_SteamServiceNumber, 2, 0},
    {"steam_file_read", F_SteamServiceText, 1, 0},
    {"steam_file_delete", F_SteamServiceNumber, 1, 0},
    {"steam_file_exists", F_SteamServiceNumber, 1, 0},
    {"steam_file_size", F_SteamServiceNumber, 1, 0},
    {"steam_file_share", F_SteamServiceNumber, 1, 0},
    {"steam_publish_workshop_file", F_SteamServiceNumber, 4, 0},
    {"steam_is_screenshot_requested", F_SteamServiceNumber, 0, 0},
    {"steam_send_screenshot", F_SteamServiceNumber, 3, 0},
    {"steam_is_user_logged_on", F_SteamIsUserLoggedOn, 0, 0},
    {"steam_get_user_steam_id", F_SteamGetUserSteamId, 0, 0},
    {"steam_current_game_language", F_SteamCurrentGameLanguage, 1, 0},
    {"steam_available_languages", F_SteamAvailableLanguages, 1, 0},
    {"steam_activate_overlay_browser", F_SteamServiceZero, 1, 0},
    {"steam_activate_overlay_user", F_SteamServiceZero, 2, 0},
    {"steam_activate_overlay_store", F_SteamServiceZero, 1, 0},
    {"steam_get_user_persona_name", F_SteamServiceZero, 1, 0},
    {"steam_set_achievement", F_SteamServiceNumber, 1, 0},
    {"steam_get_achievement", F_SteamServiceNumber, 1, 0},
    {"steam_clear_achievement", F_SteamServiceNumber, 1, 0},
    {"steam_set_stat_int", F_SteamServiceNumber, 2, 0},
    {"steam_set_stat_float", F_SteamServiceNumber, 2, 0},
    {"steam_set_stat_avg_rate", F_SteamServiceNumber, 3, 0},
    {"steam_get_stat_int", F_SteamServiceNumber, 1, 0},
    {"steam_get_stat_float", F_SteamServiceNumber, 1, 0},
    {"steam_get_stat_avg_rate", F_SteamServiceNumber, 1, 0},
    {"steam_reset_all_stats", F_SteamServiceNothing, 0, 0},
    {"steam_reset_all_stats_achievements", F_SteamServiceNothing, 0, 0},
    {"steam_stats_ready", F_SteamServiceNumber, 0, 0},
    {"steam_create_leaderboard", F_SteamServiceNumber, 3, 0},
    {"steam_upload_score", F_SteamServiceNumber, 2, 0},
    {"steam_download_scores_around_user", F_SteamServiceNumber, 3, 0},
    {"steam_download_scores", F_SteamServiceNumber, 3, 0},
    {"steam_download_friends_scores", F_SteamServiceNumber, 1, 0},
    {"steam_upload_score_buffer", F_SteamServiceNumber, 3, 0},
    {"steam_upload_score_ext", F_SteamServiceNumber, 3, 0},
    {"steam_upload_score_buffer_ext", F_SteamServiceNumber, 4, 0},
    {"steam_get_app_id", F_SteamGetAppId, 0, 0},
    {"steam_get_user_account_id", F_SteamGetUserAccountId, 0, 0},
    {"steam_ugc_download", F_SteamServiceNumber, 2, 0},
    {"steam_ugc_create_item", F_SteamServiceNumber, 2, 0},
    {"steam_ugc_start_item_update", F_SteamServiceNothing, 2, 0},
    {"steam_ugc_set_item_title", F_SteamServiceNumber, 2, 0},
    {"steam_ugc_set_item_description", F_SteamServiceNumber, 2, 0},
    {"steam_ugc_set_item_visibility", F_SteamServiceNumber, 2, 0},
    {"steam_ugc_set_item_tags", F_SteamServiceNumber, 2, 0},
    {"steam_ugc_set_item_content", F_SteamServiceNumber, 2, 0},
    {"steam_ugc_set_item_preview", F_SteamServiceNumber, 2, 0},
    {"steam_ugc_submit_item_update", F_SteamServiceNumber, 2, 0},
    {"steam_ugc_get_item_update_progress", F_SteamServiceNumber, 2, 0},
    {"steam_ugc_subscribe_item", F_SteamServiceNumber, 1, 0},
    {"steam_ugc_unsubscribe_item", F_SteamServiceNumber, 1, 0},
    {"steam_ugc_num_subscribed_items", F_SteamServiceNumber, 0, 0},
    {"steam_ugc_get_subscribed_items", F_SteamServiceNumber, 1, 0},
    {"steam_ugc_get_item_install_info", F_SteamServiceNumber, 2, 0},
    {"steam_ugc_get_item_update_info", F_SteamServiceNumber, 2, 0},
    {"steam_ugc_request_item_details", F_SteamServiceNumber, 2, 0},
    {"steam_ugc_create_query_user", F_SteamServiceInt64, 4, 0},
    {"steam_ugc_create_query_user_ex", F_SteamServiceInt64, 7, 0},
    {"steam_ugc_create_query_all", F_SteamServiceInt64, 3, 0},
    {"steam_ugc_create_query_all_ex", F_SteamServiceInt64, 5, 0},
    {"steam_ugc_query_set_cloud_filename_filter", F_SteamServiceNumber, 2, 0},
    {"steam_ugc_query_set_match_any_tag", F_SteamServiceNumber, 2, 0},
    {"steam_ugc_query_set_search_text", F_SteamServiceNumber, 2, 0},
    {"steam_ugc_query_set_ranked_by_trend_days", F_SteamServiceNumber, 2, 0},
    {"steam_ugc_query_add_required_tag", F_SteamServiceNumber, 2, 0},
    {"steam_ugc_query_add_excluded_tag", F_SteamServiceNumber, 2, 0},
    {"steam_ugc_query_set_return_long_description", F_SteamServiceNumber, 2, 0},
    {"steam_ugc_query_set_return_total_only", F_SteamServiceNumber, 2, 0},
    {"steam_ugc_query_set_allow_cached_response", F_SteamServiceNumber, 2, 0},
    {"steam_ugc_send_query", F_SteamServiceNumber, 1, 0},
};
static_assert(sizeof SteamBuiltins / sizeof SteamBuiltins[0] == 82);

} // namespace

void Function_Steam_Init() {
    Steam_Init();
    BuiltinRows_Add(SteamBuiltins);
}
