// The Steam and in-app purchase families in the whole program: a package naming a Steam application id,
// run headless. With no Steam library on this platform the layer reports its failed start, writes the id
// file beside the program, and every steam_ name answers its off value; the store answers unavailable.
#include "ProgramRun.h"
#include "tests/support/PlayFixture.h"
#include "tests/support/TempFolder.h"

#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <map>
#include <sstream>
#include <unistd.h>

namespace {

// "<name> <result>" for every printed line of a steam_ name.
std::map<std::string, std::string> SteamResults(const std::string& log) {
    std::map<std::string, std::string> results;
    std::istringstream lines(log);
    for (std::string line; std::getline(lines, line);) {
        const size_t space = line.find(' ');
        if (line.rfind("steam_", 0) == 0 && space != std::string::npos)
            results[line.substr(0, space)] = line.substr(space + 1);
    }
    return results;
}

// The off value of each name, by the kind of its result.
std::string OffValue(const std::string& name) {
    static const std::map<std::string, std::string> others = {
        {"steam_initialised", "real 0"},
        {"steam_activate_overlay_browser", "real 0"},
        {"steam_activate_overlay_user", "real 0"},
        {"steam_activate_overlay_store", "real 0"},
        {"steam_get_user_persona_name", "real 0"},
        {"steam_get_persona_name", "string \"\""},
        {"steam_file_read", "string \"\""},
        {"steam_current_game_language", "string \"\""},
        {"steam_available_languages", "string \"\""},
        {"steam_get_user_steam_id", "int64 -1"},
        {"steam_ugc_create_query_user", "int64 -1"},
        {"steam_ugc_create_query_user_ex", "int64 -1"},
        {"steam_ugc_create_query_all", "int64 -1"},
        {"steam_ugc_create_query_all_ex", "int64 -1"},
        {"steam_reset_all_stats", "undefined"},
        {"steam_reset_all_stats_achievements", "undefined"},
        {"steam_ugc_start_item_update", "undefined"},
    };
    const auto other = others.find(name);
    return other == others.end() ? "real -1" : other->second;
}

TEST(StoreProgram, WithoutSteamEveryNameAnswersItsOffValueAndTheStoreIsUnavailable) {
    TempFolder home, work;
    WritePackageFile(work / "store.pkg", StoreFixturePackage());
    const std::string program = ProgramPath("brisella_fixture_play");
    const std::string idFile = program.substr(0, program.rfind('/')) + "/steam_appid.txt";
    unlink(idFile.c_str());

    ProgramRun run = HeadlessPlayRun("store.pkg", "run.log", work.Path());
    run.env = RepeatableRunSettings(home.Path(), 60);
    const ProgramResult result = RunBrisella(run);
    ASSERT_EQ(result.exitCode, 0) << result.out << result.err;
    const std::string log = ReadText(work / "run.log");

    EXPECT_NE(log.find("steamfile:" + idFile +
                       "\n"
                       "Steam_Init\n"
                       "ERROR: Failed to load steam_api.dll error 126\n"
                       "Failed LoadSteamLib() call: Error loading steam_api.dll\n"
                       "SteamInit failed: Error loading steam_api.dll\n"),
              std::string::npos)
        << log;
    EXPECT_EQ(ReadText(idFile), std::to_string(kStoreFixtureAppId));
    unlink(idFile.c_str());

    const std::map<std::string, std::string> results = SteamResults(log);
    EXPECT_EQ(results.size(), 82u) << log;
    for (const auto& [name, value] : results)
        EXPECT_EQ(value, OffValue(name)) << name;

    EXPECT_NE(log.find("iap_status real -2\n"
                       "iap_status real 0\n"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("iap_event type=real 0 status=real -1\n"
                       "iap_status real -1\n"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("BILLING: Request ignored; Store is not available\n"
                       "iap_acquire real 0\n"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("iap_is_purchased real 0\n"), std::string::npos) << log;
}

} // namespace
