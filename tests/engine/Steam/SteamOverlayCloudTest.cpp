// The overlay, persona names, screenshots, cloud files and the older workshop publishing over a fake
// client.
#include "tests/engine/Steam/SteamFixture.h"
#include "tests/support/SaveAreaTest.h"

namespace {

// Adds the save area's folders to the Steam fixture, for the built-ins that look up a local file
// by name.
struct SteamFilesTest : SteamTest, SaveAreaScope {
    // Binary mode and the string's own length keep zero bytes in the data. The temporary stream
    // closes at the end of the statement, so the file is complete when this returns.
    static void WriteFile(const std::string& path, const std::string& bytes) {
        std::ofstream(path, std::ios::binary) << bytes;
    }
};

using SteamOverlayTest = SteamTest;

// Pages run from 0 to 5. A page outside that range answers 0, which differs from the -1 of a layer
// that is off.
TEST_F(SteamOverlayTest, OverlayPagesAndTheirLimits) {
    StartOnFake();
    EXPECT_EQ(CallBuiltin("steam_activate_overlay", {0}).real, 1);
    EXPECT_EQ(CallBuiltin("steam_activate_overlay", {5}).real, 1);
    // -1 taken as unsigned lies above 5.
    EXPECT_EQ(CallBuiltin("steam_activate_overlay", {-1}).real, 0);
    EXPECT_EQ(CallBuiltin("steam_activate_overlay", {6}).real, 0);
    EXPECT_EQ(CallBuiltin("steam_activate_overlay_browser", {"https://example.org/"}).real, 1);
    EXPECT_EQ(CallBuiltin("steam_activate_overlay_user", {"steamid", Int64Value(77)}).real, 1);
    EXPECT_EQ(CallBuiltin("steam_activate_overlay_store", {480}).real, 1);
    // Seven overlay calls were made but five are recorded: pages -1 and 6 were refused before they
    // reached the client.
    EXPECT_EQ(fake.overlays,
              (std::vector<std::string>{"page:Friends", "page:Achievements", "web:https://example.org/",
                                        "user:steamid:77", "store:480:0"}));
    EXPECT_EQ(CallBuiltin("steam_is_overlay_enabled", {}).real, 1);
    // The interfaces vanish after a successful start. Each built-in must notice this when it is
    // called and give its own fallback: 0 for the overlay calls, "Unknown" for the name.
    fake.missingInterfaces = {SteamInterface::Friends, SteamInterface::Utils};
    EXPECT_EQ(CallBuiltin("steam_activate_overlay", {0}).real, 0);
    EXPECT_EQ(CallBuiltin("steam_is_overlay_enabled", {}).real, 0);
    EXPECT_EQ(TextOf(CallBuiltin("steam_get_persona_name", {})), "Unknown");
    fake.missingInterfaces.clear();
    // The name is back as soon as the interface is, so the earlier failure was not remembered.
    EXPECT_EQ(TextOf(CallBuiltin("steam_get_persona_name", {})), "Player One");
}

// A notification takes effect when the next frame pumps the client, not when it is sent: the log
// line appears inside Frame. It changes only the flag and raises no async event.
TEST_F(SteamOverlayTest, TheOverlayFlagFollowsTheClientsNotifications) {
    StartOnFake();
    EXPECT_EQ(CallBuiltin("steam_is_overlay_activated", {}).real, 0);
    fake.Notify(GameOverlayActivated_t{1});
    EXPECT_EQ(Frame(), "Steam overlay now active\n");
    EXPECT_EQ(CallBuiltin("steam_is_overlay_activated", {}).real, 1);
    fake.Notify(GameOverlayActivated_t{0});
    EXPECT_EQ(Frame(), "Steam overlay now inactive\n");
    EXPECT_EQ(CallBuiltin("steam_is_overlay_activated", {}).real, 0);
    EXPECT_TRUE(Events().empty());
}

TEST_F(SteamOverlayTest, ScreenshotRequestsCountOnceBetweenPolls) {
    StartOnFake();
    // Start-up must hook screenshots, so that the client asks the game for a picture.
    EXPECT_TRUE(fake.screenshotsHooked);
    fake.Notify(ScreenshotRequested_t{});
    fake.Notify(ScreenshotRequested_t{});
    Frame();
    // Two requests leave one flag, and reading the flag clears it. The second poll therefore
    // answers 0 although two requests came in.
    EXPECT_EQ(CallBuiltin("steam_is_screenshot_requested", {}).real, 1);
    EXPECT_EQ(CallBuiltin("steam_is_screenshot_requested", {}).real, 0);
}

TEST_F(SteamOverlayTest, PersonaNamesOfKnownUsersArriveAsEvents) {
    StartOnFake();
    fake.personaNames[42] = "Friend";
    // The client does not know user 43. That call still returns an id of its own, but no event
    // ever follows in this test, hence two events for three calls.
    fake.unknownUsers = {43};
    const double first = CallBuiltin("steam_get_user_persona_name", {Int64Value(42)}).real;
    const double second = CallBuiltin("steam_get_user_persona_name", {Int64Value(42)}).real;
    const double unknown = CallBuiltin("steam_get_user_persona_name", {Int64Value(43)}).real;
    // Two requests for the same user need different ids, or a game could not tell which of its
    // calls an event answers.
    EXPECT_NE(first, second);
    EXPECT_NE(unknown, second);
    Frame();
    ASSERT_EQ(Events().size(), 2u);
    for (const RaisedAsyncEvent& event : Events()) {
        EXPECT_EQ(event.subtype, 69);
        EXPECT_EQ(event.map.at("event_type"), "user_persona_name");
        EXPECT_EQ(event.map.at("persona_name"), "Friend");
        EXPECT_EQ(event.map.at("steamid"), "42");
    }
    // Events come in the order of the requests. The id is a real in the result but whole-number
    // text in the map, hence the cast before the comparison.
    EXPECT_EQ(Events()[0].map.at("id"), std::to_string(int(first)));
    EXPECT_EQ(Events()[1].map.at("id"), std::to_string(int(second)));
}

TEST_F(SteamFilesTest, AScreenshotIsTakenFromTheSaveAreaOrTheGameFolder) {
    StartOnFake();
    WriteFile(game.Path() + "/shot.png", "png");
    vel::Value result;
    EXPECT_EQ(Logged("steam_send_screenshot", {"shot.png", 640, 480}, &result), "");
    // The client's screenshot handle has its top bit set: 0x80000001 must come back as 2147483649
    // and not as a negative number, which a game could mistake for the failure value -1.
    EXPECT_EQ(result.real, 2147483649.0);
    // The client gets the full path that the short name was resolved to, along with the width and
    // height.
    EXPECT_EQ(fake.screenshots.back(), game.Path() + "/shot.png:640x480");
    EXPECT_EQ(Logged("steam_send_screenshot", {"missing.png", 1, 1}, &result),
              "steam_send_screenshot: failed to find file missing.png\n");
    EXPECT_EQ(result.real, -1);
    // The missing file was refused before the client was called, so only the first screenshot is
    // recorded.
    EXPECT_EQ(fake.screenshots.size(), 1u);
}

// ---- cloud files ----

TEST_F(SteamFilesTest, CloudFilesAreWrittenReadAndDeleted) {
    // Runs a cloud file through its whole life on one started layer. The queries in the middle
    // rely on the two writes before them, and the delete comes last.
    StartOnFake();
    fake.cloud["old.txt"] = "previous";
    // Starts with a narrower platform setting, so that the write can be seen to widen it to all
    // bits.
    fake.syncPlatforms["old.txt"] = 1;
    EXPECT_EQ(CallBuiltin("steam_file_write", {"old.txt", "replaced", 8}).real, 1);
    EXPECT_EQ(fake.cloud["old.txt"], "replaced");
    EXPECT_EQ(fake.syncPlatforms["old.txt"], 0xFFFFFFFFu);
    // A size past the text is cut to the text.
    EXPECT_EQ(CallBuiltin("steam_file_write", {"short.txt", "abc", 1000}).real, 1);
    EXPECT_EQ(fake.cloud["short.txt"], "abc");

    EXPECT_EQ(CallBuiltin("steam_file_exists", {"short.txt"}).real, 1);
    EXPECT_EQ(CallBuiltin("steam_file_persisted", {"short.txt"}).real, 1);
    EXPECT_EQ(CallBuiltin("steam_file_size", {"old.txt"}).real, 8);
    EXPECT_EQ(CallBuiltin("steam_get_quota_total", {}).real, 1000000);
    EXPECT_EQ(CallBuiltin("steam_get_quota_free", {}).real, 400000);
    // The two cloud switches differ in the fake, so built-ins that were mixed up would show; the
    // same goes for the two quotas above.
    EXPECT_EQ(CallBuiltin("steam_is_cloud_enabled_for_app", {}).real, 1);
    EXPECT_EQ(CallBuiltin("steam_is_cloud_enabled_for_account", {}).real, 0);

    // The text ends at the file's first zero byte.
    fake.cloud["zero.dat"] = std::string("abc\0def", 7);
    EXPECT_EQ(TextOf(CallBuiltin("steam_file_read", {"zero.dat"})), "abc");
    fake.cloud["empty.dat"] = "";
    EXPECT_EQ(TextOf(CallBuiltin("steam_file_read", {"empty.dat"})), "");
    vel::Value result;
    // An empty file and a file that does not exist both read as "". Only the log line tells them
    // apart.
    EXPECT_EQ(Logged("steam_file_read", {"none.dat"}, &result), "File read failed: file does not exist\n");
    EXPECT_EQ(TextOf(result), "");

    EXPECT_EQ(CallBuiltin("steam_file_delete", {"old.txt"}).real, 1);
    EXPECT_EQ(CallBuiltin("steam_file_delete", {"old.txt"}).real, 0);
}

TEST_F(SteamFilesTest, ALocalFileIsWrittenToTheCloudWhole) {
    StartOnFake();
    // The length 3 is given because a plain literal would end at its zero byte. All three bytes
    // must reach the cloud, while steam_file_read would return just "L".
    WriteFile(game.Path() + "/level.bin", std::string("L\0V", 3));
    EXPECT_EQ(CallBuiltin("steam_file_write_file", {"cloud.bin", "level.bin"}).real, 1);
    EXPECT_EQ(fake.cloud["cloud.bin"], std::string("L\0V", 3));
    vel::Value result;
    EXPECT_EQ(Logged("steam_file_write_file", {"cloud.bin", "none.bin"}, &result),
              "Failed to find local file none.bin\n");
    EXPECT_EQ(result.real, 0);
    // A file that exists, but neither in the save area nor in the game's folder, is not found (the save
    // mapping reports its refusal first).
    WriteFile(data.Path() + "/outside.bin", "secret");
    // Builds a relative name that climbs out of the game's folder into the data folder: for a data
    // path ending in "/abc" it is "../abc/outside.bin". The file does exist, so the refusal comes
    // from its place and not from its absence.
    const std::string outside = "../" + data.Path().substr(data.Path().rfind('/') + 1) + "/outside.bin";
    // The refusal names the resolved path, not the relative one, and has no line break, so the
    // message that follows continues on its line.
    const std::string refused = "Error! not allowing save with filename '" + data.Path() + "/outside.bin'.";
    EXPECT_EQ(Logged("steam_file_write_file", {"other.bin", outside.c_str()}, &result),
              refused + "Failed to find local file " + outside + "\n");
    EXPECT_EQ(Logged("steam_send_screenshot", {outside.c_str(), 1, 1}, &result),
              refused + "steam_send_screenshot: failed to find file " + outside + "\n");
    EXPECT_EQ(fake.cloud.count("other.bin"), 0u);
    EXPECT_TRUE(fake.screenshots.empty());
}

// A result of 1 means only that the upload was started. How it ended shows up in the log of the
// next frame, and no async event is raised for it.
TEST_F(SteamFilesTest, SharingNeedsALoggedOnUserAndAWrittenFile) {
    StartOnFake();
    vel::Value result;
    EXPECT_EQ(Logged("steam_file_share", {"a.txt"}, &result),
              "File share failed: \"a.txt\" does not exist, must write first\n");
    EXPECT_EQ(result.real, 0);
    fake.cloud["a.txt"] = "a";
    EXPECT_EQ(Logged("steam_file_share", {"a.txt"}, &result), "Uploading a.txt to cloud...\n");
    EXPECT_EQ(result.real, 1);
    EXPECT_EQ(Frame(), "File share success\n");
    fake.shareResult = 9;
    CallBuiltin("steam_file_share", {"a.txt"});
    EXPECT_EQ(Frame(), "File share failed with error: 9\n");
    // Makes one call fail in transport. That is a different case from an answer that arrives with
    // an error code, and it has a log line of its own.
    fake.ioFailures = 1;
    CallBuiltin("steam_file_share", {"a.txt"});
    EXPECT_EQ(Frame(), "File share failed : IO Failure\n");
    EXPECT_TRUE(Events().empty());
    fake.loggedOn = false;
    EXPECT_EQ(Logged("steam_file_share", {"a.txt"}, &result), "File share failed: must be logged on\n");
    EXPECT_EQ(result.real, 0);
}

// Publishing takes two frames after the call. In the first the shares are answered and, once both
// have succeeded, the publish is sent; in the second the client answers the publish.
TEST_F(SteamFilesTest, PublishingSharesThenPublishesOneAtATime) {
    StartOnFake();
    fake.cloud["item.dat"] = "x";
    fake.cloud["item.png"] = "p";
    vel::Value result;
    EXPECT_EQ(Logged("steam_publish_workshop_file", {"item.dat", "item.png", "Title", "Text"}, &result),
              "workshop publish - uploading to cloud...\n");
    EXPECT_EQ(result.real, 1);
    EXPECT_EQ(fake.shares, (std::vector<std::string>{"item.dat", "item.png"}));
    // A second publish while the shares are pending changes nothing.
    EXPECT_EQ(Logged("steam_publish_workshop_file", {"item.dat", "", "T", "D"}, &result),
              "Workshop publish already in progress...\n");
    EXPECT_EQ(result.real, 0);
    EXPECT_EQ(fake.shares.size(), 2u);

    EXPECT_EQ(Frame(), "File share success\nFile share success\n");
    // The entry still holds "Title" and "Text", so the refused second call did not overwrite the
    // details of the pending one. 480 is the application id.
    EXPECT_EQ(fake.publishes, (std::vector<std::string>{"item.dat|item.png|480|Title|Text"}));
    EXPECT_EQ(Frame(), "workshop publish success\n");
    EXPECT_TRUE(Events().empty());

    // An empty preview name shares one file and publishes with an empty preview.
    CallBuiltin("steam_publish_workshop_file", {"item.dat", "", "T2", "D2"});
    // Two shares from the first publish and one from this one. Getting this far also shows that a
    // successful publish frees the slot for the next.
    EXPECT_EQ(fake.shares.size(), 3u);
    Frame();
    EXPECT_EQ(fake.publishes.back(), "item.dat||480|T2|D2");
}

TEST_F(SteamFilesTest, APublishEndsWhenAShareFailsOrCannotBeMade) {
    StartOnFake();
    fake.cloud["item.dat"] = "x";
    vel::Value result;
    // The preview is named but was never written to the cloud, so the call is refused as a whole.
    // The later calls log "uploading" again, which shows that neither refusal left a publish in
    // progress.
    EXPECT_EQ(Logged("steam_publish_workshop_file", {"item.dat", "none.png", "T", "D"}, &result),
              "Write file \"none.png\" to remote storage first\n");
    EXPECT_EQ(result.real, 0);
    fake.loggedOn = false;
    EXPECT_EQ(Logged("steam_publish_workshop_file", {"item.dat", "", "T", "D"}, &result),
              "Workshop publish error - user must be logged on\n");
    fake.loggedOn = true;

    fake.shareResult = 3;
    CallBuiltin("steam_publish_workshop_file", {"item.dat", "", "T", "D"});
    EXPECT_EQ(Frame(), "File share failed with error: 3\n");
    // One failed share ends the publish: the item must not be published without its file.
    EXPECT_TRUE(fake.publishes.empty());

    // A share the client gives no handle for never answers; it fails at once instead of blocking every
    // later publish.
    fake.noCallHandles = true;
    // The failure is logged inside the call itself, since no later frame would bring an answer.
    EXPECT_EQ(Logged("steam_publish_workshop_file", {"item.dat", "", "T", "D"}, &result),
              "workshop publish - uploading to cloud...\nFile share failed: IO Failure\n");
    fake.noCallHandles = false;
    fake.shareResult = 1;
    // This call is accepted only if the handle-less share before it put the publish state back to
    // idle.
    EXPECT_EQ(Logged("steam_publish_workshop_file", {"item.dat", "", "T", "D"}, &result),
              "workshop publish - uploading to cloud...\n");
    EXPECT_EQ(result.real, 1);
}

TEST_F(SteamFilesTest, AFailedPublishIsLoggedWithItsCode) {
    StartOnFake();
    fake.cloud["item.dat"] = "x";
    fake.publishResult = 15;
    CallBuiltin("steam_publish_workshop_file", {"item.dat", "", "T", "D"});
    // This frame answers the share and sends the publish; its failure code comes one frame later.
    Frame();
    EXPECT_EQ(Frame(), "Error publishing to workshop - error code 15\n");
    // The publish is over, so the next one starts.
    EXPECT_EQ(CallBuiltin("steam_publish_workshop_file", {"item.dat", "", "T", "D"}).real, 1);
}

} // namespace
