// Statistics, achievements and leaderboards over a fake client.
#include "Buffer/Buffer_Manager.h"
#include "Buffer/IBuffer.h"
#include "tests/engine/Steam/SteamFixture.h"

namespace {

using SteamStatsTest = SteamTest;

// The start asks for the statistics and the first frame brings the answer, so the failure is set
// up before Register. StartOnFake cannot be used, as it runs that frame itself.
TEST_F(SteamStatsTest, NothingChangesBeforeTheStatisticsArrive) {
    fake.statsReceivedResult = 2;
    UseFake();
    Register(480);
    EXPECT_EQ(Frame(), "RequestStats - failed: 2\n");
    // 0, not the -1 of a layer that is off.
    EXPECT_EQ(CallBuiltin("steam_set_achievement", {"A"}).real, 0);
    EXPECT_EQ(CallBuiltin("steam_get_stat_int", {"S"}).real, 0);
    EXPECT_EQ(CallBuiltin("steam_stats_ready", {}).real, 0);
    EXPECT_TRUE(fake.achievements.empty());
    // A change refused for want of statistics must not be marked for storing, or this frame would
    // call StoreStats.
    EXPECT_EQ(Frame(), "");
    EXPECT_EQ(fake.storeCalls, 0);
}

TEST_F(SteamStatsTest, ChangesOfOneFrameAreStoredOnceInTheNext) {
    // Starts the layer by hand, to see the state between the start and the first frame, when the
    // statistics have been asked for but are not there yet.
    UseFake();
    Register(480);
    EXPECT_EQ(CallBuiltin("steam_stats_ready", {}).real, 0);
    EXPECT_EQ(Frame(), "Received stats and achievements from Steam\n");
    EXPECT_EQ(CallBuiltin("steam_stats_ready", {}).real, 1);

    EXPECT_EQ(CallBuiltin("steam_set_achievement", {"A"}).real, 1);
    EXPECT_EQ(CallBuiltin("steam_set_stat_int", {"coins", 12}).real, 1);
    // The setters change values but do not store them. The next Frame stores both changes with one
    // call.
    EXPECT_EQ(fake.storeCalls, 0);
    EXPECT_EQ(Frame(), "StoreStats called\n");
    EXPECT_EQ(fake.storeCalls, 1);
    // The client's answer to the store arrives in the frame after.
    EXPECT_EQ(Frame(), "StoreStats - success\n");
    // With no new change, the frame that brought the answer did not store again.
    EXPECT_EQ(fake.storeCalls, 1);

    EXPECT_EQ(fake.intStats["coins"], 12);
    // From here on values are read back without a frame between, so a getter sees a change before
    // it has been stored.
    EXPECT_EQ(CallBuiltin("steam_get_achievement", {"A"}).real, 1);
    EXPECT_EQ(CallBuiltin("steam_get_achievement", {"unknown"}).real, 0);
    EXPECT_EQ(CallBuiltin("steam_clear_achievement", {"A"}).real, 1);
    EXPECT_EQ(CallBuiltin("steam_get_achievement", {"A"}).real, 0);
    EXPECT_EQ(CallBuiltin("steam_get_stat_int", {"coins"}).real, 12);
    EXPECT_EQ(CallBuiltin("steam_set_stat_float", {"speed", 2.5}).real, 1);
    EXPECT_EQ(CallBuiltin("steam_get_stat_float", {"speed"}).real, 2.5);
    EXPECT_EQ(CallBuiltin("steam_set_stat_avg_rate", {"rate", 3, 2}).real, 1);
    // The average is 3 divided by 2, the count and the length given in the call above.
    EXPECT_EQ(CallBuiltin("steam_get_stat_avg_rate", {"rate"}).real, 1.5);
}

// A change waits for storing until the client accepts the store call. Clearing the mark on a
// refusal would lose the achievement without notice.
TEST_F(SteamStatsTest, ARefusedStoreIsTriedEveryFrameAndARefusedChangeStoresNothing) {
    StartOnFake();
    fake.refuseChanges = true;
    EXPECT_EQ(CallBuiltin("steam_set_stat_int", {"coins", 1}).real, 0);
    EXPECT_EQ(Frame(), "");

    fake.refuseChanges = false;
    fake.storeAccepted = false;
    CallBuiltin("steam_set_achievement", {"A"});
    EXPECT_EQ(Frame(), "StoreStats called\n");
    EXPECT_EQ(Frame(), "StoreStats called\n");
    fake.storeAccepted = true;
    EXPECT_EQ(Frame(), "StoreStats called\n");
    EXPECT_EQ(Frame(), "StoreStats - success\n");
    // Two refused calls and the accepted one; the frame that brings the answer adds none.
    EXPECT_EQ(fake.storeCalls, 3);
}

TEST_F(SteamStatsTest, ResetsLeaveTheResultUndefinedAndAreStored) {
    StartOnFake();
    // The result is undefined with the layer on as well as off, so a game cannot tell from it
    // whether the reset took place.
    EXPECT_EQ(CallBuiltin("steam_reset_all_stats", {}).kind, VALUE_UNDEFINED);
    EXPECT_EQ(CallBuiltin("steam_reset_all_stats_achievements", {}).kind, VALUE_UNDEFINED);
    EXPECT_EQ(fake.resets, (std::vector<std::string>{"stats", "stats and achievements"}));
    // Both resets are covered by a single store, just like other changes made in one frame.
    EXPECT_EQ(Frame(), "StoreStats called\n");
}

// Each notification carries a game id, and only those for 480, the id the layer was started with,
// may be logged. The result code then picks the line: 8 and 2 give different messages.
TEST_F(SteamStatsTest, StoreAnswersAndOtherGamesCallbacks) {
    StartOnFake();
    fake.Notify(UserStatsStored_t{480, 8});
    fake.Notify(UserStatsStored_t{480, 2});
    fake.Notify(UserAchievementStored_t{480});
    // Another game's, and a game id whose high half is not 0.
    fake.Notify(UserStatsStored_t{481, 1});
    // The low half of this id is 480, so a comparison cut to 32 bits would accept it. Both foreign
    // notifications carry the success code, so accepting one would add "StoreStats - success" to
    // the log.
    fake.Notify(UserStatsStored_t{(uint64_t(1) << 32) | 480, 1});
    EXPECT_EQ(Frame(), "StoreStats - some failed to validate\n"
                       "Error storing stats\n"
                       "achievement store SUCCESS\n");
}

// ---- leaderboards ----

using SteamLeaderboardTest = SteamTest;

// Post and request ids come back as reals but stand in the event maps as whole numbers.
// std::to_string on the double itself would give "5.000000" for 5.
std::string Whole(double number) {
    return std::to_string(int64_t(number));
}

// A board has to be found before scores can go to it. Until then requests queue under its name,
// and the frame that brings the board sends them; their answers follow one frame later.
TEST_F(SteamLeaderboardTest, UploadsWaitForTheirBoardAndAreSentNewestFirstKeepingTheBest) {
    StartOnFake();
    const uint64_t board = fake.AddBoard("Hi");
    // Post ids count on over the whole run.
    const double first = CallBuiltin("steam_upload_score_ext", {"Hi", 50, 1}).real;
    EXPECT_EQ(CallBuiltin("steam_upload_score", {"Hi", 70}).real, first + 1);
    // Two uploads for one name share a single search.
    EXPECT_EQ(fake.finds, (std::vector<std::string>{"find:Hi"}));
    EXPECT_TRUE(fake.uploads.empty());

    EXPECT_EQ(Frame(), "found leaderboard: Hi\n"
                       "Sending queued LB post: Hi, 70 \n"
                       "Sending queued LB post: Hi, 50 \n");
    ASSERT_EQ(fake.uploads.size(), 2u);
    // The queue is emptied from its newest end, so 70 goes out before 50. The answers and events
    // keep that order, which is why the first event has the later post id.
    EXPECT_EQ(fake.uploads[0].score, 70);
    EXPECT_EQ(fake.uploads[1].score, 50);
    EXPECT_EQ(fake.uploads[1].method, 1); // made with force, sent keeping the best
    EXPECT_EQ(fake.uploads[0].board, board);

    EXPECT_EQ(Frame(), "uploaded score 70 to lb Hi - score was updated\n"
                       "uploaded score 50 to lb Hi - score was updated\n");
    ASSERT_EQ(Events().size(), 2u);
    EXPECT_EQ(Events()[0].subtype, 69);
    EXPECT_EQ(Events()[0].map, (std::map<std::string, std::string>{{"event_type", "leaderboard_upload"},
                                                                   {"lb_name", "Hi"},
                                                                   {"success", "1"},
                                                                   {"updated", "1"},
                                                                   {"post_id", Whole(first + 1)},
                                                                   {"score", "70"}}));
    EXPECT_EQ(Events()[1].map.at("post_id"), Whole(first));

    // A found board takes uploads at once, forced when asked.
    CallBuiltin("steam_upload_score_ext", {"Hi", 5, 1});
    // Method 2 is the forced upload. It is used here because the board is already known, while the
    // same call made before the search ended was sent with method 1.
    EXPECT_EQ(fake.uploads.back().method, 2);
}

TEST_F(SteamLeaderboardTest, UploadFailuresStillGiveTheirEvent) {
    StartOnFake();
    fake.AddBoard("Hi");
    CallBuiltin("steam_upload_score", {"Hi", 1});
    // The first frame finds the board and sends the queued score, the second brings its answer.
    // Only then is the failure set, so that it hits the second upload.
    Frame();
    Frame();
    fake.ioFailures = 1;
    CallBuiltin("steam_upload_score", {"Hi", 7});
    EXPECT_EQ(Frame(), "IO Error uploading score 7 to \"Hi\"\n");
    EXPECT_EQ(Events().back().map.at("success"), "0");
    EXPECT_EQ(Events().back().map.at("updated"), "0");
}

// An upload and a download wait for the same board when the search fails. Both are dropped, but
// the download has promised its caller an event, so it gets one with status -1 and its own id.
TEST_F(SteamLeaderboardTest, ABoardThatDoesNotExistDropsItsRequests) {
    StartOnFake();
    CallBuiltin("steam_upload_score", {"None", 9});
    const double download = CallBuiltin("steam_download_scores", {"None", 1, 10}).real;
    EXPECT_EQ(Frame(), "Failed to find leaderboard \"None\"\n");
    EXPECT_TRUE(fake.uploads.empty());
    // Only the download reports, and it reports failure.
    ASSERT_EQ(Events().size(), 1u);
    EXPECT_EQ(Events()[0].map, (std::map<std::string, std::string>{{"event_type", "leaderboard_download"},
                                                                   {"id", std::to_string(int(download))},
                                                                   {"status", "-1"},
                                                                   {"lb_name", "0"},
                                                                   {"num_entries", "0"},
                                                                   {"entries", "0"}}));
    // The name is forgotten, so the next request looks again.
    CallBuiltin("steam_upload_score", {"None", 9});
    // The first two requests shared one search, so a second search can only come from the request
    // just made.
    EXPECT_EQ(fake.finds.size(), 2u);
}

// The create does not wait for the running search, so the client gets both calls. The search is
// answered first, fails and removes the name; the create's answer then finds no entry to fill in.
TEST_F(SteamLeaderboardTest, ACreateDuringAPlainFindThatFailsEndsInTheMissingEntryLine) {
    StartOnFake();
    CallBuiltin("steam_upload_score", {"New", 1});
    EXPECT_EQ(CallBuiltin("steam_create_leaderboard", {"New", 1, 0}).real, 1);
    EXPECT_EQ(fake.finds, (std::vector<std::string>{"find:New", "create:New"}));
    EXPECT_EQ(Frame(), "Failed to find leaderboard \"New\"\n"
                       "ERROR: failed to find entry for leaderboard: New\n");
}

// Unlike a board the client says does not exist, a transport failure keeps the queue and searches
// again. The score 3 is still there to be sent when the second search succeeds.
TEST_F(SteamLeaderboardTest, ATransportFailureOfAFindIsRetried) {
    StartOnFake();
    fake.AddBoard("Hi");
    fake.ioFailures = 1;
    CallBuiltin("steam_upload_score", {"Hi", 3});
    EXPECT_EQ(Frame(), "IO Error finding leaderboard \"Hi\" - retrying\n");
    EXPECT_EQ(Frame(), "found leaderboard: Hi\nSending queued LB post: Hi, 3 \n");
}

TEST_F(SteamLeaderboardTest, NotLoggedOnRequestsAreRefused) {
    StartOnFake();
    fake.loggedOn = false;
    vel::Value result;
    EXPECT_EQ(Logged("steam_create_leaderboard", {"Hi", 1, 0}, &result),
              "Create leaderboard failed: must be logged on\n");
    // A refused create answers 0, while refused uploads and downloads answer -1, since their
    // normal result is an id.
    EXPECT_EQ(result.real, 0);
    fake.loggedOn = true;
    // Takes one post id while logged on, as the starting point for the check at the end.
    const double next = CallBuiltin("steam_upload_score", {"Hi", 1}).real;
    fake.loggedOn = false;
    EXPECT_EQ(Logged("steam_upload_score", {"Hi", 1}, &result), "Upload score failed: must be logged on\n");
    EXPECT_EQ(result.real, -1);
    EXPECT_EQ(Logged("steam_download_friends_scores", {"Hi"}, &result),
              "Download scores failed: must be logged on\n");
    EXPECT_EQ(result.real, -1);
    fake.loggedOn = true;
    // The refused upload took no post id.
    EXPECT_EQ(CallBuiltin("steam_upload_score", {"Hi", 1}).real, next + 1);
}

TEST_F(SteamLeaderboardTest, BufferBytesBecomeDetailIntegers) {
    StartOnFake();
    fake.AddBoard("Hi");
    // Gets the board found first, so that the buffer uploads below go out at once. The list is
    // then cleared to make their indexes start at 0.
    CallBuiltin("steam_upload_score", {"Hi", 0});
    Frame();
    fake.uploads.clear();

    const int32_t buffer = Buffer_Create(512, 1, 1);
    IBuffer* bytes = Buffer_GetById(buffer);
    const uint8_t five[] = {1, 2, 3, 4, 5};
    bytes->WriteBlock(five, 1, 5);
    CallBuiltin("steam_upload_score_buffer", {"Hi", 10, buffer});
    ASSERT_EQ(fake.uploads.size(), 1u);
    // Each four bytes form one integer with the lowest byte first, so 1, 2, 3, 4 become
    // 0x04030201. The single byte left over is filled up with zeros instead of being dropped.
    EXPECT_EQ(fake.uploads[0].details, (std::vector<int32_t>{0x04030201, 0x05}));

    std::vector<uint8_t> many(300, 0xAB);
    // Written after the first five bytes, which makes 305 in all. The upload is cut to 256 bytes,
    // and 256 / 4 gives the 64 details checked below.
    bytes->WriteBlock(many.data(), 1, 300);
    vel::Value result;
    EXPECT_EQ(Logged("steam_upload_score_buffer_ext", {"Hi", 10, buffer, 1}, &result),
              "steam_upload_score_buffer: requested upload of 305 bytes was truncated to max of 256 bytes\n");
    EXPECT_EQ(fake.uploads[1].details.size(), 64u);
    // The last argument, 1, asks for a forced upload. The warning above names
    // steam_upload_score_buffer although the _ext form was called.
    EXPECT_EQ(fake.uploads[1].method, 2);

    EXPECT_EQ(Logged("steam_upload_score_buffer", {"Hi", 10, 77}),
              "buffer index 77 does not exist - no data will be uploaded\n");
    // An unknown buffer costs only the details; the score itself is still uploaded.
    EXPECT_TRUE(fake.uploads[2].details.empty());
    Buffer_Delete(buffer);
}

TEST_F(SteamLeaderboardTest, ADownloadGivesItsEntriesAsJsonText) {
    StartOnFake();
    FakeSteamBackend::Board& board = fake.boards["Hi"];
    board.handle = 0xB0A2;
    // The first entry has two details and the second none, to cover both forms of the JSON text.
    board.entries = {{11, 1, 900, 2, 0}, {12, 2, 800, 0, 0}};
    board.details = {{1, -1}, {}};
    // A quote, a backslash and a control character each need their own escape. Left as they are,
    // they would make the JSON text invalid.
    fake.personaNames[11] = "Q\"uo\\te\x01";
    fake.personaNames[12] = "Plain";
    const double first = CallBuiltin("steam_download_scores_around_user", {"Hi", -2, 2}).real;
    const std::string sent = Frame();
    EXPECT_EQ(sent, "found leaderboard: Hi\nSending queued LB get: Hi, " + std::to_string(int(first)) +
                        ", 1, -2, 2 \n");
    EXPECT_EQ(Frame(), "got scores for lb:Hi 2 entries\n");
    ASSERT_EQ(Events().size(), 1u);
    const std::map<std::string, std::string>& map = Events()[0].map;
    EXPECT_EQ(map.at("id"), std::to_string(int(first)));
    EXPECT_EQ(map.at("status"), "0");
    EXPECT_EQ(map.at("lb_name"), "Hi");
    EXPECT_EQ(map.at("num_entries"), "2");
    // The details 1 and -1 are the bytes 01 00 00 00 FF FF FF FF, which are "AQAAAP////8=" in
    // Base64. An entry without details has no "data" key at all.
    EXPECT_EQ(map.at("entries"), "{\n\"entries\": [\n"
                                 "{ \"name\":\"Q\\\"uo\\\\te\\u0001\" , \"score\":900 , \"rank\":1, "
                                 "\"data\":\"AQAAAP////8=\" },\n"
                                 "{ \"name\":\"Plain\" , \"score\":800 , \"rank\":2 }\n"
                                 "]}");

    // A found board is asked at once; an empty one gives the bare text.
    board.entries.clear();
    CallBuiltin("steam_download_scores", {"Hi", 1, 10});
    Frame();
    // No entry means no comma and no blank line between the brackets, so the text is still valid
    // JSON.
    EXPECT_EQ(Events().back().map.at("entries"), "{\n\"entries\": [\n]}");
}

TEST_F(SteamLeaderboardTest, ADownloadReportsAtMostAHundredEntries) {
    StartOnFake();
    FakeSteamBackend::Board& board = fake.boards["Big"];
    board.handle = 0xB16;
    // More entries than a download may report, ranked 1 to 150 with falling scores. The request
    // asks for all of them, so the limit of 100 comes from the layer and not from the range.
    for (int32_t i = 0; i < 150; ++i)
        board.entries.push_back({uint64_t(i), i + 1, 1000 - i, 0, 0});
    CallBuiltin("steam_download_scores", {"Big", 1, 150});
    // Finds the board and sends the queued download; the scores arrive with the next frame.
    Frame();
    EXPECT_EQ(Frame(), "got scores for lb:Big 100 entries\n");
    EXPECT_EQ(Events().back().map.at("num_entries"), "100");
}

TEST_F(SteamLeaderboardTest, ADownloadThatFailsInTransportReportsStatusMinusOne) {
    StartOnFake();
    fake.AddBoard("Hi");
    CallBuiltin("steam_download_friends_scores", {"Hi"});
    Frame();
    // The first download has already been sent, so the failure falls on the second one, and one
    // frame answers both. Zero entries is a success with status 0; only the transport failure
    // gives -1.
    fake.ioFailures = 1;
    const double failing = CallBuiltin("steam_download_friends_scores", {"Hi"}).real;
    EXPECT_EQ(Frame(), "got scores for lb:Hi 0 entries\nDownload leaderboard scores: IO Failure\n");
    ASSERT_EQ(Events().size(), 2u);
    // Matches each event by its request id, so the check does not depend on the order in which
    // they arrive.
    for (const RaisedAsyncEvent& event : Events())
        EXPECT_EQ(event.map.at("status"), event.map.at("id") == Whole(failing) ? "-1" : "0");
}

} // namespace
