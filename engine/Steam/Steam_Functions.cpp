// The steam_ family's table, with the user and application queries; the services' built-ins live with
// their modules. Each asks whether the layer is on first; while it is off, it writes its off value
// without reading an argument, so a game runs the same on a machine without Steam.

#include "Function/Function_Builtin.h"
#include "Steam/Steam_Results.h"
#include "Steam/Steam_Services.h"

namespace {

// Unlike the other queries around it, this one has no off check: whether the layer is on is the
// answer itself, so a game can ask at any time and gets a plain yes or no.
VEL_BUILTIN(F_SteamInitialised) {
    ResultBool(result, Steam_IsInitialised());
}

VEL_BUILTIN(F_SteamIsUserLoggedOn) {
    // SteamOffNumber answers true once it has written the off value, so the return leaves that
    // value as the result and the back end is not asked while the layer is off.
    if (SteamOffNumber(result)) return;
    ResultBool(result, Steam_Backend().LoggedOn());
}

// A Steam id needs 64 bits. A double holds whole numbers exactly only up to 2^53 =
// 9007199254740992, while the ids of ordinary users start at 76561197960265728, so a real result
// would round them and two neighbouring users could read as the same one.
VEL_BUILTIN(F_SteamGetUserSteamId) {
    if (SteamOffInt64(result)) return;
    SteamResultInt64(result, int64_t(Steam_Backend().SteamId()));
}

VEL_BUILTIN(F_SteamGetUserAccountId) {
    if (SteamOffNumber(result)) return;
    // The account number is the low half of the 64-bit id, and the cast keeps just those 32 bits:
    // 76561197960265729 is 0x0110000100000001 and gives 1. The upper half is lost, so the full id
    // cannot be rebuilt from this result alone.
    SteamResultUnsigned(result, uint32_t(Steam_Backend().SteamId()));
}

VEL_BUILTIN(F_SteamGetAppId) {
    if (SteamOffNumber(result)) return;
    SteamResultUnsigned(result, Steam_Backend().AppId());
}

// The argument of the two language queries is never read.
VEL_BUILTIN(F_SteamCurrentGameLanguage) {
    // The off check goes with the kind of result, the text one here next to SteamResultText. Keep
    // the pair in step, so that a script gets the same kind of value whether the layer is on or
    // off.
    if (SteamOffText(result)) return;
    SteamResultText(result, Steam_Backend().CurrentGameLanguage());
}

VEL_BUILTIN(F_SteamAvailableLanguages) {
    if (SteamOffText(result)) return;
    SteamResultText(result, Steam_Backend().AvailableGameLanguages());
}

// The number after the function is the argument count, so it has to grow when a built-in starts to
// read a further argument: steam_send_screenshot reads indexes 0 to 2 and has 3. The two language
// queries keep their 1 although they read none. steam_get_stat_avg_rate and steam_get_stat_float
// share one function, so a change to it reaches both names.
const BuiltinRow SteamBuiltins[] = {
    {"steam_activate_overlay", F_SteamActivateOverlay, 1, 0},
    {"steam_is_overlay_enabled", F_SteamIsOverlayEnabled, 0, 0},
    {"steam_is_overlay_activated", F_SteamIsOverlayActivated, 0, 0},
    {"steam_get_persona_name", F_SteamGetPersonaName, 0, 0},
    {"steam_initialised", F_SteamInitialised, 0, 0},
    {"steam_is_cloud_enabled_for_app", F_SteamIsCloudEnabledForApp, 0, 0},
    {"steam_is_cloud_enabled_for_account", F_SteamIsCloudEnabledForAccount, 0, 0},
    {"steam_file_persisted", F_SteamFilePersisted, 1, 0},
    {"steam_get_quota_total", F_SteamGetQuotaTotal, 0, 0},
    {"steam_get_quota_free", F_SteamGetQuotaFree, 0, 0},
    {"steam_file_write", F_SteamFileWrite, 3, 0},
    {"steam_file_write_file", F_SteamFileWriteFile, 2, 0},
    {"steam_file_read", F_SteamFileRead, 1, 0},
    {"steam_file_delete", F_SteamFileDelete, 1, 0},
    {"steam_file_exists", F_SteamFileExists, 1, 0},
    {"steam_file_size", F_SteamFileSize, 1, 0},
    {"steam_file_share", F_SteamFileShare, 1, 0},
    {"steam_publish_workshop_file", F_SteamPublishWorkshopFile, 4, 0},
    {"steam_is_screenshot_requested", F_SteamIsScreenshotRequested, 0, 0},
    {"steam_send_screenshot", F_SteamSendScreenshot, 3, 0},
    {"steam_is_user_logged_on", F_SteamIsUserLoggedOn, 0, 0},
    {"steam_get_user_steam_id", F_SteamGetUserSteamId, 0, 0},
    {"steam_current_game_language", F_SteamCurrentGameLanguage, 1, 0},
    {"steam_available_languages", F_SteamAvailableLanguages, 1, 0},
    {"steam_activate_overlay_browser", F_SteamActivateOverlayBrowser, 1, 0},
    {"steam_activate_overlay_user", F_SteamActivateOverlayUser, 2, 0},
    {"steam_activate_overlay_store", F_SteamActivateOverlayStore, 1, 0},
    {"steam_get_user_persona_name", F_SteamGetUserPersonaName, 1, 0},
    {"steam_set_achievement", F_SteamSetAchievement, 1, 0},
    {"steam_get_achievement", F_SteamGetAchievement, 1, 0},
    {"steam_clear_achievement", F_SteamClearAchievement, 1, 0},
    {"steam_set_stat_int", F_SteamSetStatInt, 2, 0},
    {"steam_set_stat_float", F_SteamSetStatFloat, 2, 0},
    {"steam_set_stat_avg_rate", F_SteamSetStatAvgRate, 3, 0},
    {"steam_get_stat_int", F_SteamGetStatInt, 1, 0},
    {"steam_get_stat_float", F_SteamGetStatFloat, 1, 0},
    {"steam_get_stat_avg_rate", F_SteamGetStatFloat, 1, 0},
    {"steam_reset_all_stats", F_SteamResetAllStats, 0, 0},
    {"steam_reset_all_stats_achievements", F_SteamResetAllStatsAchievements, 0, 0},
    {"steam_stats_ready", F_SteamStatsReady, 0, 0},
    {"steam_create_leaderboard", F_SteamCreateLeaderboard, 3, 0},
    {"steam_upload_score", F_SteamUploadScore, 2, 0},
    {"steam_download_scores_around_user", F_SteamDownloadScoresAroundUser, 3, 0},
    {"steam_download_scores", F_SteamDownloadScores, 3, 0},
    {"steam_download_friends_scores", F_SteamDownloadFriendsScores, 1, 0},
    {"steam_upload_score_buffer", F_SteamUploadScoreBuffer, 3, 0},
    {"steam_upload_score_ext", F_SteamUploadScoreExt, 3, 0},
    {"steam_upload_score_buffer_ext", F_SteamUploadScoreBufferExt, 4, 0},
    {"steam_get_app_id", F_SteamGetAppId, 0, 0},
    {"steam_get_user_account_id", F_SteamGetUserAccountId, 0, 0},
    {"steam_ugc_download", F_SteamUGCDownload, 2, 0},
    {"steam_ugc_create_item", F_SteamUGCCreateItem, 2, 0},
    {"steam_ugc_start_item_update", F_SteamUGCStartItemUpdate, 2, 0},
    {"steam_ugc_set_item_title", F_SteamUGCSetItemTitle, 2, 0},
    {"steam_ugc_set_item_description", F_SteamUGCSetItemDescription, 2, 0},
    {"steam_ugc_set_item_visibility", F_SteamUGCSetItemVisibility, 2, 0},
    {"steam_ugc_set_item_tags", F_SteamUGCSetItemTags, 2, 0},
    {"steam_ugc_set_item_content", F_SteamUGCSetItemContent, 2, 0},
    {"steam_ugc_set_item_preview", F_SteamUGCSetItemPreview, 2, 0},
    {"steam_ugc_submit_item_update", F_SteamUGCSubmitItemUpdate, 2, 0},
    {"steam_ugc_get_item_update_progress", F_SteamUGCGetItemUpdateProgress, 2, 0},
    {"steam_ugc_subscribe_item", F_SteamUGCSubscribeItem, 1, 0},
    {"steam_ugc_unsubscribe_item", F_SteamUGCUnsubscribeItem, 1, 0},
    {"steam_ugc_num_subscribed_items", F_SteamUGCNumSubscribedItems, 0, 0},
    {"steam_ugc_get_subscribed_items", F_SteamUGCGetSubscribedItems, 1, 0},
    {"steam_ugc_get_item_install_info", F_SteamUGCGetItemInstallInfo, 2, 0},
    {"steam_ugc_get_item_update_info", F_SteamUGCGetItemUpdateInfo, 2, 0},
    {"steam_ugc_request_item_details", F_SteamUGCRequestItemDetails, 2, 0},
    {"steam_ugc_create_query_user", F_SteamUGCCreateQueryUser, 4, 0},
    {"steam_ugc_create_query_user_ex", F_SteamUGCCreateQueryUserEx, 7, 0},
    {"steam_ugc_create_query_all", F_SteamUGCCreateQueryAll, 3, 0},
    {"steam_ugc_create_query_all_ex", F_SteamUGCCreateQueryAllEx, 5, 0},
    {"steam_ugc_query_set_cloud_filename_filter", F_SteamUGCQuerySetCloudFilenameFilter, 2, 0},
    {"steam_ugc_query_set_match_any_tag", F_SteamUGCQuerySetMatchAnyTag, 2, 0},
    {"steam_ugc_query_set_search_text", F_SteamUGCQuerySetSearchText, 2, 0},
    {"steam_ugc_query_set_ranked_by_trend_days", F_SteamUGCQuerySetRankedByTrendDays, 2, 0},
    {"steam_ugc_query_add_required_tag", F_SteamUGCQueryAddRequiredTag, 2, 0},
    {"steam_ugc_query_add_excluded_tag", F_SteamUGCQueryAddExcludedTag, 2, 0},
    {"steam_ugc_query_set_return_long_description", F_SteamUGCQuerySetReturnLongDescription, 2, 0},
    {"steam_ugc_query_set_return_total_only", F_SteamUGCQuerySetReturnTotalOnly, 2, 0},
    {"steam_ugc_query_set_allow_cached_response", F_SteamUGCQuerySetAllowCachedResponse, 2, 0},
    {"steam_ugc_send_query", F_SteamUGCSendQuery, 1, 0},
};
// Stops the build when a row is added or dropped without this number being changed, so a row lost
// in an edit is noticed. It counts rows and nothing more: a misspelt name or a wrong function
// still passes.
static_assert(sizeof SteamBuiltins / sizeof SteamBuiltins[0] == 82);

} // namespace

void Function_Steam_Init() {
    // The layer is started first, and its outcome is not looked at here: the rows are added in
    // either case, so the steam_ names exist for a script even without Steam and the off checks
    // answer the calls.
    Steam_Init();
    // The rows lie in a constant array with static storage, so pointers to them and to their names
    // hold for the whole run of the program.
    BuiltinRows_Add(SteamBuiltins);
}
