// The Steam layer's start-up, pump and shutdown, and the steam_ built-ins with the layer off and on.
#include "tests/engine/Steam/SteamFixture.h"

namespace {

// Builds the full log of a successful start. The tests compare it as one exact string, so a
// start-up step added, dropped or moved makes them fail. The user id comes in as text because the
// log prints the low half of the 64-bit Steam id as a signed number: a low half of 0x80000005
// shows as -2147483643. The g_bSteamInitialised line carries no line break, so the second
// "Steam_Init" runs on directly behind it.
std::string StartedLog(const char* userId) {
    return std::string("Steam_Init\n"
                       "Steam - SteamAPI_InitSafe\n"
                       "Steam - SteamClient()->SetWarningMessageHook()\n"
                       "Steam - Steam_UserStats_Init()\n"
                       "Steam - Steam_RemoteStorage_Init()\n"
                       "Steam - Steam_Screenshots_Init()\n"
                       "Steam - Steam_Friends_Init()\n"
                       "Steam - Steam_UGC_Init()\n"
                       "Logged in steam user id ") +
           userId +
           "\n"
           "Found 0 subscribed items\n"
           "g_bSteamInitialised being set to true"
           "Steam_Init\n"
           "LoadSteamLib and _steamInit both ok\n";
}

// The first line logged by a registration that tries to start the layer. It appears even for a
// negative application id, where no file is written, so the line alone does not prove that the
// file exists.
std::string FileLine() {
    return "steamfile:" + AppIdFilePath() + "\n";
}

// Each pair is a name and its argument count. An application id of 0 leaves the layer off, yet the
// whole family must still be registered, so that a game calling these names gets their off values.
TEST_F(SteamTest, RegistersTheEightyTwoNamesInTheirOrder) {
    Register(0);
    ExpectRegistrationOrder({{"steam_activate_overlay", 1},
                             {"steam_is_overlay_enabled", 0},
                             {"steam_is_overlay_activated", 0},
                             {"steam_get_persona_name", 0},
                             {"steam_initialised", 0},
                             {"steam_is_cloud_enabled_for_app", 0},
                             {"steam_is_cloud_enabled_for_account", 0},
                             {"steam_file_persisted", 1},
                             {"steam_get_quota_total", 0},
                             {"steam_get_quota_free", 0},
                             {"steam_file_write", 3},
                             {"steam_file_write_file", 2},
                             {"steam_file_read", 1},
                             {"steam_file_delete", 1},
                             {"steam_file_exists", 1},
                             {"steam_file_size", 1},
                             {"steam_file_share", 1},
                             {"steam_publish_workshop_file", 4},
                             {"steam_is_screenshot_requested", 0},
                             {"steam_send_screenshot", 3},
                             {"steam_is_user_logged_on", 0},
                             {"steam_get_user_steam_id", 0},
                             {"steam_current_game_language", 1},
                             {"steam_available_languages", 1},
                             {"steam_activate_overlay_browser", 1},
                             {"steam_activate_overlay_user", 2},
                             {"steam_activate_overlay_store", 1},
                             {"steam_get_user_persona_name", 1},
                             {"steam_set_achievement", 1},
                             {"steam_get_achievement", 1},
                             {"steam_clear_achievement", 1},
                             {"steam_set_stat_int", 2},
                             {"steam_set_stat_float", 2},
                             {"steam_set_stat_avg_rate", 3},
                             {"steam_get_stat_int", 1},
                             {"steam_get_stat_float", 1},
                             {"steam_get_stat_avg_rate", 1},
                             {"steam_reset_all_stats", 0},
                             {"steam_reset_all_stats_achievements", 0},
                             {"steam_stats_ready", 0},
                             {"steam_create_leaderboard", 3},
                             {"steam_upload_score", 2},
                             {"steam_download_scores_around_user", 3},
                             {"steam_download_scores", 3},
                             {"steam_download_friends_scores", 1},
                             {"steam_upload_score_buffer", 3},
                             {"steam_upload_score_ext", 3},
                             {"steam_upload_score_buffer_ext", 4},
                             {"steam_get_app_id", 0},
                             {"steam_get_user_account_id", 0},
                             {"steam_ugc_download", 2},
                             {"steam_ugc_create_item", 2},
                             {"steam_ugc_start_item_update", 2},
                             {"steam_ugc_set_item_title", 2},
                             {"steam_ugc_set_item_description", 2},
                             {"steam_ugc_set_item_visibility", 2},
                             {"steam_ugc_set_item_tags", 2},
                             {"steam_ugc_set_item_content", 2},
                             {"steam_ugc_set_item_preview", 2},
                             {"steam_ugc_submit_item_update", 2},
                             {"steam_ugc_get_item_update_progress", 2},
                             {"steam_ugc_subscribe_item", 1},
                             {"steam_ugc_unsubscribe_item", 1},
                             {"steam_ugc_num_subscribed_items", 0},
                             {"steam_ugc_get_subscribed_items", 1},
                             {"steam_ugc_get_item_install_info", 2},
                             {"steam_ugc_get_item_update_info", 2},
                             {"steam_ugc_request_item_details", 2},
                             {"steam_ugc_create_query_user", 4},
                             {"steam_ugc_create_query_user_ex", 7},
                             {"steam_ugc_create_query_all", 3},
                             {"steam_ugc_create_query_all_ex", 5},
                             {"steam_ugc_query_set_cloud_filename_filter", 2},
                             {"steam_ugc_query_set_match_any_tag", 2},
                             {"steam_ugc_query_set_search_text", 2},
                             {"steam_ugc_query_set_ranked_by_trend_days", 2},
                             {"steam_ugc_query_add_required_tag", 2},
                             {"steam_ugc_query_add_excluded_tag", 2},
                             {"steam_ugc_query_set_return_long_description", 2},
                             {"steam_ugc_query_set_return_total_only", 2},
                             {"steam_ugc_query_set_allow_cached_response", 2},
                             {"steam_ugc_send_query", 1}},
                            true);
}

// Every registered name answers its off value without reading its arguments, so arguments of the wrong
// kind report nothing.
void ExpectEveryOffValue() {
    // Names that answer a real 0 when the layer is off. The four sets together hold the
    // exceptions; a name in none of them must answer a real -1, as steam_activate_overlay does
    // although its three sister calls are listed here.
    const std::set<std::string> zero = {"steam_initialised", "steam_activate_overlay_browser",
                                        "steam_activate_overlay_user", "steam_activate_overlay_store",
                                        "steam_get_user_persona_name"};
    const std::set<std::string> text = {"steam_get_persona_name", "steam_file_read",
                                        "steam_current_game_language", "steam_available_languages"};
    const std::set<std::string> int64 = {"steam_get_user_steam_id", "steam_ugc_create_query_user",
                                         "steam_ugc_create_query_user_ex", "steam_ugc_create_query_all",
                                         "steam_ugc_create_query_all_ex"};
    // These leave the result undefined, so it is the kind that gets checked and not a number.
    const std::set<std::string> nothing = {"steam_reset_all_stats", "steam_reset_all_stats_achievements",
                                           "steam_ugc_start_item_update"};
    int32_t checked = 0;
    // Walks the table of registered functions instead of a list of names, so a newly registered
    // built-in is checked too: it is held to -1 until it is put in one of the sets.
    for (int32_t id = 0; id < BuiltinFunctionCount; ++id) {
        char* name = nullptr;
        BuiltinFunctionCode code = nullptr;
        int32_t count = 0, flag = 0;
        BuiltinFunction_Get(id, &name, &code, &count, &flag);
        SCOPED_TRACE(name);
        ++checked;
        // Passes exactly as many arguments as the name was registered with, each of them
        // undefined. A built-in that converted an argument before checking that the layer is on
        // would leave an error in ErrorLast.
        std::vector<vel::Value> args(static_cast<size_t>(count));
        for (vel::Value& argument : args)
            ValueSetUndefined(&argument);
        const vel::Value result = CallBuiltin(name, args);
        if (zero.count(name)) {
            EXPECT_EQ(result.kind, VALUE_REAL);
            EXPECT_EQ(result.real, 0);
        } else if (text.count(name)) {
            EXPECT_EQ(result.kind, VALUE_STRING);
            EXPECT_EQ(TextOf(result), "");
        } else if (int64.count(name)) {
            EXPECT_EQ(result.kind, VALUE_INT64);
            EXPECT_EQ(result.i64, -1);
        } else if (nothing.count(name)) {
            EXPECT_EQ(result.kind, VALUE_UNDEFINED);
        } else {
            EXPECT_EQ(result.kind, VALUE_REAL);
            EXPECT_EQ(result.real, -1);
        }
    }
    // Guards against a loop that passes because the table is empty or short. Adding or removing a
    // built-in changes this number as well as the list in the registration test.
    EXPECT_EQ(checked, 82);
    EXPECT_EQ(ErrorLast, "");
}

// The fake is installed to show that it is left alone: with an id of 0 the registration logs
// nothing, writes no id file and does not even load the library.
TEST_F(SteamTest, EveryNameAnswersItsOffValueWithoutAnApplicationId) {
    UseFake();
    EXPECT_EQ(Register(0), "");
    EXPECT_TRUE(fake.calls.empty());
    EXPECT_EQ(AppIdFile(), "<none>");

    ExpectEveryOffValue();
}

// No UseFake here, so the production back end tries to load the real library and fails. The id
// file is written before that attempt, which is why it exists although the start did not succeed.
TEST_F(SteamTest, AnApplicationIdWithoutTheLibraryWritesTheIdFileAndRunsOff) {
    const std::string log = Register(480);
    EXPECT_EQ(AppIdFile(), "480");
    EXPECT_EQ(log, FileLine() + "Steam_Init\n"
                                "ERROR: Failed to load steam_api.dll error 126\n"
                                "Failed LoadSteamLib() call: Error loading steam_api.dll\n"
                                "SteamInit failed: Error loading steam_api.dll\n");
    // A failed start must leave the built-ins answering just as they do with no application id at
    // all.
    ExpectEveryOffValue();
    // A failed start is never tried again.
    EXPECT_EQ(Register(480), "Steam already initialised\n");
}

// The header field is unsigned, so Register stores -480 as 4294966816; the layer takes it as
// negative, skips the file and goes on with 480. The rest of the start runs as for a positive id.
TEST_F(SteamTest, ANegativeApplicationIdWritesNoFile) {
    EXPECT_EQ(Register(-480), FileLine() + "Steam being initialised with appId 480\n"
                                           "Steam_Init\n"
                                           "ERROR: Failed to load steam_api.dll error 126\n"
                                           "Failed LoadSteamLib() call: Error loading steam_api.dll\n"
                                           "SteamInit failed: Error loading steam_api.dll\n");
    EXPECT_EQ(AppIdFile(), "<none>");
}

TEST_F(SteamTest, MissingEntryPointsAreAllReportedAndTheLibraryFreed) {
    UseFake();
    // Two names are missing, so that a search which stopped at the first one would lose the second
    // error line.
    fake.missingEntryPoints = {"SteamAPI_Init", "SteamAPI_UnregisterCallResult"};
    EXPECT_EQ(Register(480), FileLine() +
                                 "Steam_Init\n"
                                 "ERROR: Failed to find function SteamAPI_Init error 127\n"
                                 "ERROR: Failed to find function SteamAPI_UnregisterCallResult error 127\n"
                                 "Failed LoadSteamLib() call: Failed to find steam api functions\n"
                                 "SteamInit failed: Failed to find steam api functions\n");
    // The library is loaded and freed with no InitSafe between them: no entry point may be called
    // while one of them is missing.
    EXPECT_EQ(fake.calls, (std::vector<std::string>{"LoadLibrary", "FreeLibrary"}));
    EXPECT_FALSE(fake.loaded);
}

// Here the library loads but its initialisation refuses. The library is then freed without
// ShutdownApi, since there is no running API to shut down.
TEST_F(SteamTest, AClientThatIsNotRunningFailsTheStartOnce) {
    UseFake();
    fake.clientRunning = false;
    EXPECT_EQ(Register(480),
              FileLine() +
                  "Steam_Init\n"
                  "Steam - SteamAPI_InitSafe\n"
                  "SteamAPI_InitSafe() failed\n"
                  "Steam_Init\n"
                  "SteamInit failed: Steam must be running to play this game (SteamAPI_InitSafe() failed)\n");
    EXPECT_EQ(fake.calls, (std::vector<std::string>{"LoadLibrary", "InitSafe", "FreeLibrary"}));
    EXPECT_EQ(Register(480), "Steam already initialised\n");
    // Still the three calls of the first registration: the second one returned before it reached
    // the back end.
    EXPECT_EQ(fake.calls.size(), 3u);
    EXPECT_EQ(CallBuiltin("steam_get_app_id", {}).real, -1);
}

TEST_F(SteamTest, AStartedLayerAnswersTheUserQueries) {
    UseFake();
    // Both ids have bit 31 set, to catch a conversion through a signed 32-bit number. The
    // application id also differs from the registered 480, which shows that steam_get_app_id
    // answers what the client reports and not what the package header holds.
    fake.steamId = 0x01100001'80000005ull;
    fake.appId = 0x80000001u;
    EXPECT_EQ(Register(480), FileLine() + StartedLog("-2147483643"));
    EXPECT_EQ(CallBuiltin("steam_initialised", {}).real, 1);
    EXPECT_EQ(CallBuiltin("steam_is_user_logged_on", {}).real, 1);
    const vel::Value steamId = CallBuiltin("steam_get_user_steam_id", {});
    EXPECT_EQ(steamId.kind, VALUE_INT64);
    // The whole 64-bit id must come back unchanged, which a real could not promise above 2 to the
    // power of 53.
    EXPECT_EQ(uint64_t(steamId.i64), fake.steamId);
    // Account and application ids with the top bit set stay positive.
    EXPECT_EQ(CallBuiltin("steam_get_user_account_id", {}).real, 2147483653.0);
    EXPECT_EQ(CallBuiltin("steam_get_app_id", {}).real, 2147483649.0);
    EXPECT_EQ(TextOf(CallBuiltin("steam_current_game_language", {0})), "english");
    EXPECT_EQ(TextOf(CallBuiltin("steam_available_languages", {0})), "english,german");
    // A client that returns a null language must give an empty string, not a string built from a
    // null pointer.
    fake.language = nullptr;
    EXPECT_EQ(TextOf(CallBuiltin("steam_current_game_language", {0})), "");
    EXPECT_EQ(Register(480), "Steam already initialised\n");
}

// Follows one layer through its states: off, started, shut down and started again. The recorded
// calls are cleared between the steps, so each comparison sees only what its own step caused.
TEST_F(SteamTest, ThePumpRunsOnlyWhileTheLayerIsOnAndARestartLoadsAfresh) {
    UseFake();
    Steam_Update();
    EXPECT_TRUE(fake.calls.empty());
    Register(480);
    fake.calls.clear();
    Steam_Update();
    Steam_Update();
    // One RunCallbacks for each update and nothing else, as no change is waiting to be stored.
    EXPECT_EQ(fake.calls, (std::vector<std::string>{"RunCallbacks", "RunCallbacks"}));

    fake.calls.clear();
    {
        // The capture keeps adding to the same text, so finding it unchanged after the second
        // shutdown proves that this call printed nothing.
        ConsoleCapture consoles;
        Steam_Shutdown();
        EXPECT_EQ(consoles.debug.text, "Steam_Shutdown\n");
        Steam_Shutdown();
        EXPECT_EQ(consoles.debug.text, "Steam_Shutdown\n");
    }
    // The API is shut down before its library is freed; the other way round, the call would go
    // into code that is no longer loaded. Both appear once although Steam_Shutdown ran twice.
    EXPECT_EQ(fake.calls, (std::vector<std::string>{"ShutdownApi", "FreeLibrary"}));
    EXPECT_EQ(CallBuiltin("steam_initialised", {}).real, 0);
    fake.calls.clear();
    Steam_Update();
    EXPECT_TRUE(fake.calls.empty());

    // A shut-down layer starts again in full at the next package load.
    EXPECT_EQ(Register(480), FileLine() + StartedLog("1"));
    EXPECT_EQ(fake.calls.front(), "LoadLibrary");
}

TEST_F(SteamTest, TheClientsWarningsArePrintedAsText) {
    UseFake();
    Register(480);
    // The next step calls through this pointer, so a null one must end the test here.
    ASSERT_NE(fake.warningHook, nullptr);
    ConsoleCapture consoles;
    // The text holds format directives on purpose. Used as a format string, %s and %n would make
    // the print function reach for arguments nobody passed; the text must come out unchanged, with
    // no line break added.
    fake.warningHook(1, "disk %s %n full");
    EXPECT_EQ(consoles.debug.text, "disk %s %n full");
}

} // namespace
