// Services this platform does not have (cloud saves, advertising, social networks and scores,
// analytics, phone tiles, Windows 8, push notifications and game consoles): each built-in reads its
// arguments as the service would and gives that service's fixed answer.
#include "Function/Function_Quoll.h"

#include "Function/Function_Builtin.h"
#include "Function/Function_Quoll_Rows.h"
#include "Base/LoadSave.h"
#include "Base/LoadSaveFOpen.h"
#include "Base/Console.h"
#include "Base/ErrorReport.h"
#include "IO/LoadSaveFOpen_Async.h"

#include <cstdio>
#include <cstring>

namespace {

// ---- cloud ----

// Nothing performs the request, so the counter is not advanced: the id is the one the next request of
// any kind would get.
double NextRequestId() {
    // The counter is read but not stepped, so calls in a row return the same number: with the
    // counter at 7, a file save followed by a synchronise both answer 7. A script therefore can't
    // tell two of these requests apart by id.
    return AsyncRequestIdCounter;
}

// Both arguments are looked at before the service is asked: the count, then the kinds.
bool CloudArgumentsFit(int32_t argc, ScriptValue* args) {
    // The count has to be settled first, because the kind test below reads args[0] and args[1],
    // and with fewer than two arguments those slots would not be there to read. Either refusal
    // reports its own error and returns false, and the caller then leaves at once.
    if (argc != 2) {
        ReportScriptError("Illegal argument count", false);
        return false;
    }
    if (ValueKind(&args[0]) != VALUE_STRING && ValueKind(&args[1]) != VALUE_STRING) {
        ReportScriptError("Illegal argument type", false);
        return false;
    }
    return true;
}

// Looks the file up and opens it as a real save would, so a missing or unreadable file gives 0 and
// a console line, while a readable one gives a request id. The contents are never read.
VEL_BUILTIN(F_CloudFileSave) {
    // The failure answer is stored before any check, so each early return below leaves 0 in the
    // result and only the last line replaces it.
    ValueSetReal(result, 0);
    if (!CloudArgumentsFit(argc, args)) return;
    const char* name = GivenString(args, argc, 0);
    char path[1024];
    // The save area is tried first and the game's own files second. Each side needs both the file
    // to exist and its path to be built, so a save-area name whose path can't be built still falls
    // through to the second side. The path is only used once one side has fully succeeded.
    const bool found =
        (LoadSave_SaveFileExists(name) && LoadSave_GetSaveFileName(path, sizeof path, name)) ||
        (LoadSave_BundleFileExists(name) && LoadSave_GetBundleFileName(path, sizeof path, name));
    if (!found) {
        // The script's name is printed here, not the path, because the path may not have been
        // filled in when neither lookup succeeded. The message after the failed open can print the
        // path, since by then it has been built.
        DebugConsole->Output("ERROR!!! :: Failed to open file: %s\n", name);
        return;
    }
    // Opening is the last test of the request: a file that exists but can't be opened still
    // answers 0. From here on the handle belongs to this function and must be closed before it
    // returns.
    FILE* file = LoadSave_FileOpen(path, "rb");
    if (!file) {
        DebugConsole->Output("ERROR!!! :: Failed to open file: %s\n", path);
        return;
    }
    // The platform's cloud save would take the file's text here; this platform has none.
    fclose(file);
    ValueSetReal(result, NextRequestId());
}

// Only the arguments' count and kinds matter here. The texts themselves are not fetched, so an
// accepted call does nothing beyond answering with the id.
VEL_BUILTIN(F_CloudStringSave) {
    ValueSetReal(result, 0);
    if (!CloudArgumentsFit(argc, args)) return;
    ValueSetReal(result, NextRequestId());
}

// There are no arguments to check and so no failure path: the answer is the current request id
// each time.
VEL_BUILTIN(F_CloudSynchronise) {
    ValueSetReal(result, NextRequestId());
}

// These tables sit in the unnamed namespace, so other files can reach the rows only through the
// adding functions at the end. They have static storage, so the rows stay valid after those
// functions return.
const BuiltinRow CloudBuiltins[] = {
    {"cloud_file_save", F_CloudFileSave, 2, 1},
    {"cloud_string_save", F_CloudStringSave, 2, 1},
    {"cloud_synchronise", F_CloudSynchronise, 0, 1},
};

// ---- advertising and rating ----

constexpr uint32_t kAdvertisingSlots = 5;

// Negative slots fail too: the slot is compared unsigned.
bool AdvertisingSlotIsLegal(int32_t slot) {
    // The cast folds both range checks into one comparison. Slots 0 to 4 pass and 5 fails; -1
    // turns into 4294967295, which is not below 5 either, so it takes the same error path.
    if (static_cast<uint32_t>(slot) < kAdvertisingSlots) return true;
    ReportScriptError("Illegal advertising slot number", false);
    return false;
}

// The position arguments are read and dropped; the slot is the only one whose value is judged. The
// result is not written, whether the slot is legal or not.
VEL_BUILTIN(F_AdsMove) {
    GivenInt32(args, argc, 0);
    GivenInt32(args, argc, 1);
    // The returned verdict is ignored on purpose of having nothing left to do: the call matters
    // for the error it reports on a bad slot.
    AdvertisingSlotIsLegal(GivenInt32(args, argc, 2));
}
VEL_BUILTIN(F_AdsDisable) {
    AdvertisingSlotIsLegal(GivenInt32(args, argc, 0));
}
// Serves both the width and the height row, since the size is 0 in either direction. After a bad
// slot the error has been reported and the result is left as it was on entry.
VEL_BUILTIN(F_AdsDisplaySize) {
    if (AdvertisingSlotIsLegal(GivenInt32(args, argc, 0))) ValueSetReal(result, 0);
}

// The letters given to QuollStub say which leading arguments are read, and they may be fewer than
// the number in the row: ads_setup has 2 in its row but reads only its first argument, as text. An
// Undefined answer writes nothing to the result. The two rating rows use the same stub and need
// changing together.
const BuiltinRow AdvertisingBuiltins[] = {
    {"Quoll_EnableAds", QuollStub<QuollAnswer::Undefined, 'n', 'n'>, 5, 0},
    {"Quoll_DisableAds", F_AdsDisable, 0, 0},
    {"Quoll_LeaveRating", QuollStub<QuollAnswer::Undefined, 's', 's', 's', 's'>, 4, 0},
    {"ads_enable", QuollStub<QuollAnswer::Undefined, 'n', 'n', 'n'>, 3, 0},
    {"ads_disable", F_AdsDisable, 1, 0},
    {"ads_event", QuollStub<QuollAnswer::Undefined, 's'>, 1, 0},
    {"ads_event_preload", QuollStub<QuollAnswer::Undefined, 's'>, 1, 0},
    {"ads_get_display_width", F_AdsDisplaySize, 1, 0},
    {"ads_get_display_height", F_AdsDisplaySize, 1, 0},
    {"ads_move", F_AdsMove, 3, 0},
    {"ads_interstitial_available", QuollStub<QuollAnswer::Zero>, 0, 0},
    {"ads_interstitial_display", QuollStub<QuollAnswer::Zero>, 0, 0},
    {"ads_engagement_available", QuollStub<QuollAnswer::Zero>, 1, 0},
    {"ads_engagement_launch", QuollStub<QuollAnswer::Undefined>, 1, 0},
    {"ads_engagement_active", QuollStub<QuollAnswer::Zero>, 1, 0},
    {"ads_setup", QuollStub<QuollAnswer::Undefined, 's'>, 2, 0},
    {"ads_set_reward_callback", QuollStub<QuollAnswer::Undefined>, 1, 0},
    {"clickable_add", QuollStub<QuollAnswer::Undefined>, 6, 0},
    {"clickable_add_ext", QuollStub<QuollAnswer::Undefined>, 8, 0},
    {"clickable_change", QuollStub<QuollAnswer::Undefined>, 4, 0},
    {"clickable_change_ext", QuollStub<QuollAnswer::Undefined>, 5, 0},
    {"clickable_delete", QuollStub<QuollAnswer::Undefined>, 1, 0},
    {"clickable_exists", QuollStub<QuollAnswer::Undefined>, 1, 0},
    {"clickable_set_style", QuollStub<QuollAnswer::Undefined>, 2, 0},
    {"shop_leave_rating", QuollStub<QuollAnswer::Undefined, 's', 's', 's', 's'>, 4, 0},
};

// ---- social scores and social network ----

// The leaderboard's number is the last of two or three arguments.
VEL_BUILTIN(F_MapLeaderboard) {
    GivenString(args, argc, 0);
    GivenString(args, argc, 1);
    // With three arguments the number is read from index 2, with two from index 1.
    GivenInt32(args, argc, argc == 3 ? 2 : 1);
}

// The first ten rows and the last ten are the same ten functions in the same order under two sets
// of names, such as Quoll_OF_IsOnline and achievement_login_status, which both answer 0. A change
// to one row needs the same change ten rows away, or the two names will behave differently.
const BuiltinRow SocialScoreBuiltins[] = {
    {"Quoll_OF_StartDashboard", QuollStub<QuollAnswer::Undefined>, 0, 0},
    {"Quoll_OF_AddAchievement", QuollStub<QuollAnswer::Undefined, 's', 's'>, 2, 0},
    {"Quoll_OF_AddLeaderboard", F_MapLeaderboard, 3, 0},
    {"Quoll_OF_SendChallenge", QuollStub<QuollAnswer::Undefined, 's', 's', 's'>, 3, 0},
    {"Quoll_OF_SendInvite", QuollStub<QuollAnswer::Undefined, 's'>, 1, 0},
    {"Quoll_OF_SendSocial", QuollStub<QuollAnswer::Undefined, 's', 's', 's'>, 3, 0},
    {"Quoll_OF_SetURL", QuollStub<QuollAnswer::Undefined, 's'>, 1, 0},
    {"Quoll_OF_AcceptChallenge", QuollStub<QuollAnswer::EmptyText>, 0, 0},
    {"Quoll_OF_IsOnline", QuollStub<QuollAnswer::Zero>, 0, 0},
    {"Quoll_OF_SendChallengeResult", QuollStub<QuollAnswer::Undefined, 'n', 's'>, 2, 0},
    {"openfeint_start", QuollStub<QuollAnswer::Undefined>, 0, 0},
    {"achievement_map_achievement", QuollStub<QuollAnswer::Undefined, 's', 's'>, 2, 0},
    {"achievement_map_leaderboard", F_MapLeaderboard, 3, 0},
    {"openfeint_send_challenge", QuollStub<QuollAnswer::Undefined, 's', 's', 's'>, 3, 0},
    {"openfeint_send_invite", QuollStub<QuollAnswer::Undefined, 's'>, 1, 0},
    {"openfeint_send_social", QuollStub<QuollAnswer::Undefined, 's', 's', 's'>, 3, 0},
    {"openfeint_set_url", QuollStub<QuollAnswer::Undefined, 's'>, 1, 0},
    {"openfeint_accept_challenge", QuollStub<QuollAnswer::EmptyText>, 0, 0},
    {"achievement_login_status", QuollStub<QuollAnswer::Zero>, 0, 0},
    {"openfeint_send_result", QuollStub<QuollAnswer::Undefined, 'n', 's'>, 2, 0},
};

// The text is a constant and no login state is kept anywhere here, so it reads the same before and
// after facebook_login, which itself only reads its two numbers and answers 0.
VEL_BUILTIN(F_FacebookStatus) {
    ValueSetString(result, "IDLE");
}

// The user id and access token rows answer with an empty text, so a script that handles them as
// strings still gets a string; the other stub rows answer 0. The letters are matched to arguments
// from left to right: facebook_graph_request reads 0 and 1 as texts, then 2 and 3 as numbers.
const BuiltinRow SocialNetworkBuiltins[] = {
    {"facebook_init", QuollStub<QuollAnswer::Zero>, 0, 0},
    {"facebook_login", QuollStub<QuollAnswer::Zero, 'n', 'n'>, 2, 0},
    {"facebook_status", F_FacebookStatus, 0, 0},
    {"facebook_graph_request", QuollStub<QuollAnswer::Zero, 's', 's', 'n', 'n'>, 4, 0},
    {"facebook_dialog", QuollStub<QuollAnswer::Zero, 's', 'n', 'n'>, 3, 0},
    {"facebook_logout", QuollStub<QuollAnswer::Zero>, 0, 0},
    {"facebook_user_id", QuollStub<QuollAnswer::EmptyText>, 0, 0},
    {"facebook_accesstoken", QuollStub<QuollAnswer::EmptyText>, 0, 0},
    {"facebook_launch_offerwall", QuollStub<QuollAnswer::Zero>, 1, 0},
    {"facebook_post_message", QuollStub<QuollAnswer::Zero, 's', 's', 's', 's', 's', 's', 's'>, 7, 0},
    {"facebook_send_invite", QuollStub<QuollAnswer::Zero, 's', 's', 's', 's', 'n'>, 5, 0},
    {"facebook_check_permission", QuollStub<QuollAnswer::Zero>, 1, 0},
    {"facebook_request_read_permissions", QuollStub<QuollAnswer::Zero>, 1, 0},
    {"facebook_request_publish_permissions", QuollStub<QuollAnswer::Zero>, 1, 0},
};

// ---- analytics ----

// Key and value pairs follow the event's name; a lone trailing argument is not a pair.
VEL_BUILTIN(F_AnalyticsEventExt) {
    GivenString(args, argc, 0);
    bool malformed = false;
    // The division drops the remainder, which keeps key + 1 inside the arguments. With argc 5
    // there are two pairs, at 1 and 2 and at 3 and 4; with argc 4 there is one, and argument 3 is
    // not looked at. With argc 1 or 0 the quotient is 0 and the loop doesn't run.
    for (int32_t pair = 0; pair < (argc - 1) / 2; ++pair) {
        const int32_t key = 1 + 2 * pair;
        // Kinds are compared exactly and nothing is converted, so a value of any kind other than
        // VALUE_REAL marks the event as malformed, even if it could be turned into a number.
        if (ValueKind(&args[key]) != VALUE_STRING || ValueKind(&args[key + 1]) != VALUE_REAL)
            malformed = true;
    }
    // The flag is only tested after the loop, so an event with several bad pairs gives one
    // message, not one for each.
    if (malformed) ReportError("malformed analytics parameter must be string, number pair", false);
}

const BuiltinRow AnalyticsBuiltins[] = {
    {"analytics_event", QuollStub<QuollAnswer::Undefined, 's'>, 1, 0},
    {"analytics_event_ext", F_AnalyticsEventExt, -1, 0},
};

// ---- phone tiles ----

void TileNotSupported() {
    // Shared by the tile built-ins for calls they accept. It only prints and never touches the
    // result, so each caller decides for itself whether to store an answer.
    DebugConsole->Output("Windows Phone functionality not supported on this platform\n");
}

// One text argument is what a tile takes; anything else prints the tile's own usage line.
template <const char* Usage>
void TileStub(ScriptValue* result, CInstance*, CInstance*, int32_t argc, ScriptValue* args) {
    // The count is tested before the kind so that args[0] is not read when the script passed
    // nothing.
    if (argc == 1 && ValueKind(&args[0]) == VALUE_STRING)
        TileNotSupported();
    else
        DebugConsole->Output("incorrect arguments to %s\n", Usage);
    // Stored after either message, so a script gets 0 from correct and incorrect calls alike; only
    // the console output differs.
    ValueSetReal(result, 0);
}

// Arguments are neither checked nor read, and the result is left unwritten, unlike the other tile
// built-ins, which store 0.
VEL_BUILTIN(F_TileAlwaysUnsupported) {
    TileNotSupported();
}
VEL_BUILTIN(F_TileWideContent) {
    TileNotSupported();
    ValueSetReal(result, 0);
}
// Takes one to nine file names, but only the first is checked to be a text; the kinds of the
// others don't affect the outcome. The result is set to 0 at the start, so both ways out share it.
VEL_BUILTIN(F_TileCycleImages) {
    ValueSetReal(result, 0);
    if (argc >= 1 && argc <= 9 && ValueKind(&args[0]) == VALUE_STRING) {
        TileNotSupported();
        return;
    }
    DebugConsole->Output(
        "incorrect arguments to winphone_tile_cycle_images( filename1, filename2, ... up to filename9 )\n");
    // A refused call here also raises a script error, where TileStub stops at the console line.
    ReportScriptError("Illegal argument count", false);
}

// Named arrays are needed because a string literal can't be a template argument. Each one gives
// TileStub a separate instance that still has the plain built-in signature, so it fits a table
// row. Calling winphone_tile_title with a number prints "incorrect arguments to
// winphone_tile_title( title )".
constexpr char kTileTitle[] = "winphone_tile_title( title )";
constexpr char kTileBackTitle[] = "winphone_tile_back_title( title )";
constexpr char kTileBackContent[] = "winphone_tile_back_content( content )";
constexpr char kTileBackContentWide[] = "winphone_tile_back_content_wide( content )";
constexpr char kTileFrontImage[] = "winphone_tile_front_image( filename )";
constexpr char kTileFrontImageSmall[] = "winphone_tile_front_image_small( filename )";
constexpr char kTileFrontImageWide[] = "winphone_tile_front_image_wide( filename )";
constexpr char kTileBackImage[] = "winphone_tile_back_image( filename )";
constexpr char kTileBackImageWide[] = "winphone_tile_back_image_wide( filename )";
constexpr char kTileIconImage[] = "winphone_tile_icon_image( filename )";
constexpr char kTileSmallIconImage[] = "winphone_tile_small_icon_image( filename )";
constexpr char kTileSmallBackgroundImage[] = "winphone_tile_small_background_image( filename )";

// Both spellings of the background colour function share one handler, as does the count row; these
// three leave the result unwritten, while the remaining rows answer 0.
const BuiltinRow PhoneTileBuiltins[] = {
    {"winphone_tile_title", TileStub<kTileTitle>, 1, 0},
    {"winphone_tile_count", F_TileAlwaysUnsupported, 1, 0},
    {"winphone_tile_back_title", TileStub<kTileBackTitle>, 1, 0},
    {"winphone_tile_back_content", TileStub<kTileBackContent>, 1, 0},
    {"winphone_tile_back_content_wide", TileStub<kTileBackContentWide>, 1, 0},
    {"winphone_tile_front_image", TileStub<kTileFrontImage>, 1, 0},
    {"winphone_tile_front_image_small", TileStub<kTileFrontImageSmall>, 1, 0},
    {"winphone_tile_front_image_wide", TileStub<kTileFrontImageWide>, 1, 0},
    {"winphone_tile_back_image", TileStub<kTileBackImage>, 1, 0},
    {"winphone_tile_back_image_wide", TileStub<kTileBackImageWide>, 1, 0},
    {"winphone_tile_background_color", F_TileAlwaysUnsupported, 1, 0},
    {"winphone_tile_background_colour", F_TileAlwaysUnsupported, 1, 0},
    {"winphone_tile_icon_image", TileStub<kTileIconImage>, 1, 0},
    {"winphone_tile_small_icon_image", TileStub<kTileSmallIconImage>, 1, 0},
    {"winphone_tile_wide_content", F_TileWideContent, 2, 0},
    {"winphone_tile_cycle_images", F_TileCycleImages, -1, 0},
    {"winphone_tile_small_background_image", TileStub<kTileSmallBackgroundImage>, 1, 0},
};

// ---- Windows 8 ----

VEL_BUILTIN(F_Win8NotSupported) {
    DebugConsole->Output("Windows8 functionality not supported\n");
    ValueSetReal(result, 0);
}

// Queries get the same 0 as actions, so win8_device_touchscreen_available reads as false in a
// script.
const BuiltinRow Win8Builtins[] = {
    {"win8_livetile_tile_notification", F_Win8NotSupported, 4, 0},
    {"win8_livetile_tile_clear", F_Win8NotSupported, 0, 0},
    {"win8_livetile_badge_notification", F_Win8NotSupported, 1, 0},
    {"win8_livetile_badge_clear", F_Win8NotSupported, 0, 0},
    {"win8_livetile_queue_enable", F_Win8NotSupported, 1, 0},
    {"win8_appbar_enable", F_Win8NotSupported, 1, 0},
    {"win8_appbar_add_element", F_Win8NotSupported, 6, 0},
    {"win8_appbar_remove_element", F_Win8NotSupported, 1, 0},
    {"win8_share_image", F_Win8NotSupported, 3, 0},
    {"win8_share_screenshot", F_Win8NotSupported, 2, 0},
    {"win8_share_file", F_Win8NotSupported, 3, 0},
    {"win8_share_url", F_Win8NotSupported, 3, 0},
    {"win8_share_text", F_Win8NotSupported, 3, 0},
    {"win8_settingscharm_add_entry", F_Win8NotSupported, 2, 0},
    {"win8_settingscharm_add_html_entry", F_Win8NotSupported, 3, 0},
    {"win8_settingscharm_add_xaml_entry", F_Win8NotSupported, 4, 0},
    {"win8_settingscharm_set_xaml_property", F_Win8NotSupported, 4, 0},
    {"win8_settingscharm_get_xaml_property", F_Win8NotSupported, 3, 0},
    {"win8_settingscharm_remove_entry", F_Win8NotSupported, 1, 0},
    {"win8_search_enable", F_Win8NotSupported, 1, 0},
    {"win8_search_disable", F_Win8NotSupported, 0, 0},
    {"win8_search_add_suggestions", F_Win8NotSupported, 1, 0},
    {"win8_device_touchscreen_available", F_Win8NotSupported, 0, 0},
    {"win8_secondarytile_pin", F_Win8NotSupported, 8, 0},
    {"win8_secondarytile_delete", F_Win8NotSupported, 1, 0},
    {"win8_secondarytile_badge_notification", F_Win8NotSupported, 2, 0},
    {"win8_livetile_notification_begin", F_Win8NotSupported, 1, 0},
    {"win8_livetile_notification_secondary_begin", F_Win8NotSupported, 2, 0},
    {"win8_livetile_notification_expiry", F_Win8NotSupported, 1, 0},
    {"win8_livetile_notification_tag", F_Win8NotSupported, 1, 0},
    {"win8_livetile_notification_text_add", F_Win8NotSupported, 1, 0},
    {"win8_livetile_notification_image_add", F_Win8NotSupported, 1, 0},
    {"win8_livetile_notification_end", F_Win8NotSupported, 0, 0},
};

// ---- push notifications ----

VEL_BUILTIN(F_PushLocalNotification) {
    DebugConsole->Output("Push notification functionality not supported on this platform\n");
    ValueSetReal(result, 0);
}

// The first and next rows answer -1 straight away, so a script walking the notifications finds
// none at the first step. Posting one answers 0 instead and prints a console line, which the three
// stubs don't.
const BuiltinRow PushBuiltins[] = {
    {"push_local_notification", F_PushLocalNotification, 4, 0},
    {"push_get_first_local_notification", QuollStub<QuollAnswer::MinusOne>, 1, 0},
    {"push_get_next_local_notification", QuollStub<QuollAnswer::MinusOne>, 1, 0},
    {"push_cancel_local_notification", QuollStub<QuollAnswer::MinusOne>, 1, 0},
};

} // namespace

// The functions from here on only hand a finished table over. A new built-in needs just a row in
// its table, but a new table needs an adding function of its own, and a caller for it.
void Quoll_AddCloudBuiltins() {
    BuiltinRows_Add(CloudBuiltins);
}
void Quoll_AddAdvertisingBuiltins() {
    BuiltinRows_Add(AdvertisingBuiltins);
}
void Quoll_AddSocialScoreBuiltins() {
    BuiltinRows_Add(SocialScoreBuiltins);
}
void Quoll_AddSocialNetworkBuiltins() {
    BuiltinRows_Add(SocialNetworkBuiltins);
}
void Quoll_AddAnalyticsBuiltins() {
    BuiltinRows_Add(AnalyticsBuiltins);
}
void Quoll_AddPhoneTileBuiltins() {
    BuiltinRows_Add(PhoneTileBuiltins);
}

// Not declared with the group functions in Function_Quoll_Rows.h, so it is an entry point apart
// from them: adding the phone tiles does not add the Windows 8 rows.
void Function_Win8_Init() {
    BuiltinRows_Add(Win8Builtins);
}

void InitPushFunctions() {
    // The line is logged before the rows are added, so a log that ends here points at this step.
    // The log is used without a test and has to exist before this function is called.
    StartupLog->Output("InitPushFunctions...");
    BuiltinRows_Add(PushBuiltins);
}
