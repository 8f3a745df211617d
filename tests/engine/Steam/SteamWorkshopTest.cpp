// Workshop items, their notifications, downloads and queries over a fake client.
#include "Function/Function_Builtin.h"
#include "Function/Function_Data_Structures.h"
#include "Support/Support_Data_Structures.h"
#include "tests/engine/Steam/SteamFixture.h"
#include "tests/support/SaveAreaTest.h"
#include "IO/LoadSaveFOpen_Async.h"

#include <filesystem>

namespace {

// Each test calls built-ins by name against the fake Steam client, runs a frame, and then checks
// both what the fake recorded and what the game received as events. The built-ins answer at once
// with a value or a request id, and the outcome of a request is read later, from the event with
// the same id. The save area scope gives downloads a place to land.
struct SteamWorkshopTest : SteamTest, SaveAreaScope {
    void TearDown() override {
        // The list of readable folders is global and grows when Steam starts or an item is
        // installed, so it is emptied here to keep one test's folders from matching in the next.
        FileNameList_Clear(OpenDialogNameList);
        SteamTest::TearDown();
    }
    // One event's map by its "id".
    const std::map<std::string, std::string>& EventOf(double id) {
        // Map contents are compared as text, so the id is cut to an integer first: 3.0 has to
        // become "3", while std::to_string on the double would give "3.000000".
        for (const RaisedAsyncEvent& event : Events())
            if (event.map.count("id") && event.map.at("id") == std::to_string(int64_t(id))) return event.map;
        // Static, because the function returns a reference and a local map would be gone by then.
        // A missing event is recorded as a failure and the test goes on with this empty map, on
        // which at() throws and count() gives 0.
        static const std::map<std::string, std::string> none;
        ADD_FAILURE() << "no event " << id;
        return none;
    }
    // The maps of a "results_list" seen by the last frame's query events.
    static std::vector<std::map<std::string, std::string>>& ResultItems() {
        // The frame callback below captures nothing, so it reaches the collected items through
        // this static instead of a member.
        static std::vector<std::map<std::string, std::string>> items;
        return items;
    }
    // The Steam phase and an async phase that also reads each query's results list.
    void FrameWithResults() {
        // Steam has to run first: it turns the fake's answers into the events that the async phase
        // then hands out.
        Steam_Update();
        // Emptied on each call, so the items belong to this frame alone. If several queries answer
        // in one frame, their items follow one another here.
        ResultItems().clear();
        Async_HandleList([](int32_t subtype) {
            // The event's map and the lists it refers to are copied inside the callback, while
            // AsyncLoadMap still names this event's map.
            RaisedAsyncEvent event{subtype, AsyncMapContents(AsyncLoadMap), {}};
            if (event.map.count("results_list")) {
                // The map holds the list's index as text, hence the conversion. Each element of
                // that list is in turn the index of a map with one item's details; an index
                // without a list is skipped.
                CDS_List* list = DS_GetList(std::stoi(event.map.at("results_list")));
                for (int32_t i = 0; list && i < list->Size(); ++i)
                    ResultItems().push_back(AsyncMapContents(int32_t(list->GetValue(i)->real)));
            }
            // Recorded as in an ordinary frame, so EventOf also works after this one.
            RaisedAsyncEvents().push_back(event);
        });
    }
    // Builds one query result whose numbers sit at the edges of their types. The vote count is the
    // largest unsigned 32-bit value and the low half of the owner's id is 0xFFFFFFFE, so a wrong
    // signedness or a lost upper half shows in the text. The score 0.5 is exact in a float. A
    // title too long for its array is cut and still terminated.
    static SteamUGCDetails_t Details(uint64_t id, const char* title) {
        SteamUGCDetails_t details{};
        details.publishedFileId = id;
        details.result = 1;
        std::snprintf(details.title, sizeof details.title, "%s", title);
        details.steamIdOwner = 0x01100001FFFFFFFEull;
        details.votesUp = 0xFFFFFFFFu;
        details.score = 0.5f;
        return details;
    }
};

TEST_F(SteamWorkshopTest, RequestsGiveIdsAndTheirResultsArriveAsEvents) {
    StartOnFake();
    const double created = CallBuiltin("steam_ugc_create_item", {480, 0}).real;
    // The id needs more than 32 bits: 0x1234567890 must come back as 78187493520 in the event,
    // which a cut to 32 bits would break.
    const double subscribed = CallBuiltin("steam_ugc_subscribe_item", {Int64Value(0x1234567890ll)}).real;
    const double unsubscribed = CallBuiltin("steam_ugc_unsubscribe_item", {Int64Value(5)}).real;
    // Starting an update answers at once with a 64-bit handle instead of a request id, and the
    // submit below needs that handle.
    const vel::Value update = CallBuiltin("steam_ugc_start_item_update", {480, Int64Value(7)});
    ASSERT_EQ(update.kind, VALUE_INT64);
    const double submitted = CallBuiltin("steam_ugc_submit_item_update", {update, "notes"}).real;
    Frame();
    // Five calls, but four events: starting the update raises none.
    ASSERT_EQ(Events().size(), 4u);
    // Comparing the whole map also catches a key too many, which looking up single keys would
    // miss.
    EXPECT_EQ(EventOf(created), (std::map<std::string, std::string>{{"id", std::to_string(int(created))},
                                                                    {"event_type", "ugc_create_item"},
                                                                    {"result", "1"},
                                                                    {"legal_agreement_required", "1"},
                                                                    {"published_file_id", "36864"}}));
    EXPECT_EQ(EventOf(subscribed).at("event_type"), "ugc_subscribe_item");
    EXPECT_EQ(EventOf(subscribed).at("published_file_id"), "78187493520");
    EXPECT_EQ(EventOf(unsubscribed).at("event_type"), "ugc_unsubscribe_item");
    // The submitted update reports its own result code, 2 here, and its event names no item id.
    EXPECT_EQ(EventOf(submitted), (std::map<std::string, std::string>{{"id", std::to_string(int(submitted))},
                                                                      {"event_type", "ugc_update_item"},
                                                                      {"result", "2"},
                                                                      {"legal_agreement_required", "0"}}));

    // A transport failure reports result 0; a request without a call handle gives an id and no event.
    fake.ioFailures = 1;
    // The failure is set before this call and used up by it. The event still arrives and names the
    // item that was asked for, 9.
    const double failed = CallBuiltin("steam_ugc_subscribe_item", {Int64Value(9)}).real;
    // Set only after the subscribe request, so that just the create request below goes without a
    // handle.
    fake.noCallHandles = true;
    CallBuiltin("steam_ugc_create_item", {480, 0});
    Frame();
    // Events add up over frames: the four from before plus the failed subscription. The create
    // request without a handle adds none.
    ASSERT_EQ(Events().size(), 5u);
    EXPECT_EQ(EventOf(failed).at("result"), "0");
    EXPECT_EQ(EventOf(failed).at("published_file_id"), "9");
}

TEST_F(SteamWorkshopTest, AnItemUpdateIsFilledAndFollowed) {
    StartOnFake();
    // A handle wider than 32 bits, so it has to travel as a 64-bit value through each call.
    const vel::Value update = Int64Value(0x1E0000000007ll);
    EXPECT_EQ(CallBuiltin("steam_ugc_set_item_title", {update, "Level"}).real, 1);
    EXPECT_EQ(CallBuiltin("steam_ugc_set_item_description", {update, "A level"}).real, 1);
    EXPECT_EQ(CallBuiltin("steam_ugc_set_item_visibility", {update, 2}).real, 1);
    // The fake notes the changes in call order, so this checks the values and their sequence
    // together.
    EXPECT_EQ(fake.itemChanges,
              (std::vector<std::string>{"title:Level", "description:A level", "visibility:2"}));

    // Only the strings of the first row are tags, in order.
    vel::Value tags;
    ResultNewArray(&tags);
    // The number stands between the two strings to show that it is skipped, neither converted to
    // text nor taken as the end of the tags.
    vel::Value a("a"), one(1), b("b");
    ValueArraySet(&tags, &a, 0);
    ValueArraySet(&tags, &one, 1);
    ValueArraySet(&tags, &b, 2);
    EXPECT_EQ(CallBuiltin("steam_ugc_set_item_tags", {update, tags}).real, 1);
    EXPECT_EQ(fake.tagLists, (std::vector<std::vector<std::string>>{{"a", "b"}}));
    vel::Value numbers;
    ResultNewArray(&numbers);
    ValueArraySet(&numbers, &one, 0);
    // An array without a single string, and below it a plain string in place of an array, both
    // answer 0.
    EXPECT_EQ(CallBuiltin("steam_ugc_set_item_tags", {update, numbers}).real, 0);
    EXPECT_EQ(CallBuiltin("steam_ugc_set_item_tags", {update, "a"}).real, 0);
    // Still the one list from the first call, so the two refused calls never got as far as the
    // fake.
    EXPECT_EQ(fake.tagLists.size(), 1u);

    const int32_t map = DS_MapCreate();
    EXPECT_EQ(CallBuiltin("steam_ugc_get_item_update_progress", {update, map}).real, 1);
    // The byte counts are 2 to the power of 32 and of 33; kept in 32 bits, both would turn into 0.
    EXPECT_EQ(AsyncMapContents(map),
              (std::map<std::string, std::string>{{"status_code", "3"},
                                                  {"status_string", "UploadingContent"},
                                                  {"bytes_processed", "4294967296"},
                                                  {"bytes_total", "8589934592"}}));
    // Without a valid map there is nowhere to put the values, yet the call still answers 1.
    EXPECT_EQ(CallBuiltin("steam_ugc_get_item_update_progress", {update, -1}).real, 1);
    DS_MapDestroy(map);
}

TEST_F(SteamWorkshopTest, ContentFoldersAndPreviewFilesMustExist) {
    StartOnFake();
    // The folder and the file are made in the game's own directory, and the built-ins get only
    // their relative names, so the full paths in the log show where those names were looked up.
    std::filesystem::create_directories(game.Path() + "/content");
    // The temporary stream closes at the end of this statement, so the file is complete before it
    // is looked for.
    std::ofstream(game.Path() + "/preview.png") << "png";
    const vel::Value update = Int64Value(3);
    vel::Value result;
    EXPECT_EQ(Logged("steam_ugc_set_item_content", {update, "content"}, &result),
              "Found content directory: " + game.Path() + "/content\nSetItemContent result=1\n");
    EXPECT_EQ(result.real, 1);
    // When nothing is found, the message repeats the name as the game gave it, not a full path.
    EXPECT_EQ(Logged("steam_ugc_set_item_content", {update, "nothing"}, &result),
              "ERROR:failed to find content directory nothing\n");
    EXPECT_EQ(result.real, 0);
    EXPECT_EQ(Logged("steam_ugc_set_item_preview", {update, "preview.png"}, &result),
              "found preview file: " + game.Path() + "/preview.png\nSetItemPreview result=1\n");
    EXPECT_EQ(Logged("steam_ugc_set_item_preview", {update, "none.png"}, &result),
              "ERROR:failed to find preview file none.png\n");
    EXPECT_EQ(result.real, 0);
    // Only the two calls with an existing path changed the item; the missing ones stopped before
    // reaching the fake.
    EXPECT_EQ(fake.itemChanges.size(), 2u);
}

TEST_F(SteamWorkshopTest, SubscribedItemsAndTheirInstallAndUpdateInformation) {
    // The items have to be in place before Steam is registered, since the folders of subscribed
    // items are taken up during the start. That is why this test does not begin with StartOnFake.
    fake.subscribed = {11, 12};
    fake.items[11] = {4, "/items/11", 100};
    // The path names a file, not a folder. The log below therefore shows its parent,
    // /items/legacy/, being made readable.
    fake.items[12] = {4 | 2, "/items/legacy/12.bin", 50};
    UseFake();
    const std::string log = Register(480);
    // Installed items' folders become readable at start; a legacy item's folder is that of its file.
    EXPECT_NE(log.find("Found 2 subscribed items\n"
                       "Adding Workshop Item to whitelist: /items/11/\n"
                       "Adding Workshop Item to whitelist: /items/legacy/\n"),
              std::string::npos)
        << log;
    EXPECT_TRUE(FileNameList_Match(OpenDialogNameList, "/items/11/level.txt"));
    // The slash at the end of the stored folder matters here: without it, "/items/11" would also
    // be a prefix of "/items/110/level.txt".
    EXPECT_FALSE(FileNameList_Match(OpenDialogNameList, "/items/110/level.txt"));

    EXPECT_EQ(CallBuiltin("steam_ugc_num_subscribed_items", {}).real, 2);
    const int32_t list = DS_ListCreate();
    EXPECT_EQ(CallBuiltin("steam_ugc_get_subscribed_items", {list}).real, 2);
    // Ids are stored as 64-bit integers, because a double holds whole numbers exactly only up to 2
    // to the power of 53.
    EXPECT_EQ(DS_GetList(list)->GetValue(1)->kind, VALUE_INT64);
    EXPECT_EQ(DS_GetList(list)->GetValue(1)->i64, 12);
    // An index without a list gives 0, although two items are subscribed.
    EXPECT_EQ(CallBuiltin("steam_ugc_get_subscribed_items", {-1}).real, 0);

    const int32_t map = DS_MapCreate();
    // The same folder again adds nothing.
    vel::Value result;
    // The log stays empty because the start already added /items/legacy/ for this item.
    EXPECT_EQ(Logged("steam_ugc_get_item_install_info", {Int64Value(12), map}, &result), "");
    EXPECT_EQ(result.real, 1);
    // The game gets the path of the legacy file itself, while the readable folder is its parent.
    EXPECT_EQ(AsyncMapContents(map),
              (std::map<std::string, std::string>{
                  {"size_on_disk", "50"}, {"legacy_item", "1"}, {"folder", "/items/legacy/12.bin"}}));
    EXPECT_EQ(CallBuiltin("steam_ugc_get_item_install_info", {Int64Value(99), map}).real, 0);
    // The map still held the three values of item 12, so a failed call must empty it; otherwise
    // the game could take them for those of item 99.
    EXPECT_TRUE(AsyncMapContents(map).empty());

    fake.items[13] = {8 | 16 | 32, "", 64};
    EXPECT_EQ(CallBuiltin("steam_ugc_get_item_update_info", {Int64Value(13), map}).real, 1);
    // The bits 8, 16 and 32 of the state set above appear as needs_update, is_downloading and
    // is_download_pending. The bits 4 and 2, which items 11 and 12 carry, are not set, so
    // is_installed and is_legacy stay 0.
    EXPECT_EQ(AsyncMapContents(map), (std::map<std::string, std::string>{{"needs_update", "1"},
                                                                         {"is_downloading", "1"},
                                                                         {"bytes_downloaded", "32"},
                                                                         {"bytes_total", "64"},
                                                                         {"is_legacy", "0"},
                                                                         {"is_download_pending", "1"},
                                                                         {"is_installed", "0"}}));
    EXPECT_EQ(CallBuiltin("steam_ugc_get_item_update_info", {Int64Value(99), map}).real, 0);
    DS_MapDestroy(map);
    DS_GetList(list)->Clear();
}

TEST_F(SteamWorkshopTest, NotificationsForThisGameBecomeEvents) {
    StartOnFake();
    // The item needs a folder before its notification comes, because handling an installation
    // looks the folder up and makes it readable.
    fake.items[21] = {4, "/items/21", 1};
    fake.Notify(RemoteStoragePublishedFileSubscribed_t{20, 480});
    fake.Notify(RemoteStoragePublishedFileSubscribed_t{30, 999}); // another game's
    fake.Notify(RemoteStoragePublishedFileUnsubscribed_t{20, 480});
    // The fields come in another order here: the game's id first and then the item's, the reverse
    // of the subscription notifications above.
    fake.Notify(ItemInstalled_t{480, 21});
    // The installed item's id is logged in hexadecimal, so item 21 reads as 15, while the
    // subscription lines print 20 in decimal. The notification for game 999 leaves no line.
    EXPECT_EQ(Frame(), "Steam UGC - an item was subscribed (20)\n"
                       "Steam UGC - an item was unsubscribed (20)\n"
                       "SteamUGC - an item was installed (15)\n"
                       "Adding Workshop Item to whitelist: /items/21/\n");
    ASSERT_EQ(Events().size(), 3u);
    // No request led to these events, so they carry no "id" and are read by position instead of
    // through EventOf.
    EXPECT_EQ(Events()[0].map, (std::map<std::string, std::string>{{"event_type", "ugc_item_subscribed"},
                                                                   {"published_file_id", "20"}}));
    EXPECT_EQ(Events()[1].map.at("event_type"), "ugc_item_unsubscribed");
    EXPECT_EQ(Events()[2].map.at("event_type"), "ugc_item_installed");
}

TEST_F(SteamWorkshopTest, ADownloadLandsInTheSaveAreaAndNeverOutsideIt) {
    StartOnFake();
    const double id = CallBuiltin("steam_ugc_download", {Int64Value(0x77), "mods/x.dat"}).real;
    // The client is given the full path, with the save area's prefix in front of the game's
    // relative name.
    EXPECT_EQ(fake.downloads, (std::vector<std::string>{std::string(GetSavePrePend()) + "mods/x.dat"}));
    Frame();
    // The event returns the name as the game passed it, without the prefix, and the handle in
    // decimal: 0x77 is 119.
    EXPECT_EQ(EventOf(id), (std::map<std::string, std::string>{{"id", std::to_string(int(id))},
                                                               {"event_type", "ugc_download"},
                                                               {"result", "1"},
                                                               {"original_filename", "remote.dat"},
                                                               {"dest_filename", "mods/x.dat"},
                                                               {"ugc_handle", "119"}}));
    EXPECT_EQ(Saved("mods/x.dat"), "data");

    // Looking only at the start of the name would not be enough: "mods/../../x.dat" goes down one
    // folder and up two, which ends one level above the save area.
    for (const char* outside : {"../x.dat", "mods/../../x.dat", "/tmp/x.dat", "..", ""}) {
        vel::Value result;
        EXPECT_EQ(Logged("steam_ugc_download", {Int64Value(1), outside}, &result),
                  std::string("steam_ugc_download: destination ") + outside +
                      " lies outside the save area\n");
        // A refused download answers -1 in place of a request id.
        EXPECT_EQ(result.real, -1) << outside;
    }
    // Only the first download was passed on; the refusals come before any call to the client.
    EXPECT_EQ(fake.downloads.size(), 1u);
}

// ---- queries ----

TEST_F(SteamWorkshopTest, QueriesAreCreatedNarrowedAndSent) {
    StartOnFake();
    // The short form of a user query takes the account from the low 32 bits of this id: 0x777 is
    // 1911, the first number in the recorded query.
    fake.steamId = 0x0110000100000777ull;
    const vel::Value user = CallBuiltin("steam_ugc_create_query_user", {0, 1, 2, 3});
    ASSERT_EQ(user.kind, VALUE_INT64);
    CallBuiltin("steam_ugc_create_query_user_ex", {0, 1, 2, 3, 4, 5, 6});
    const vel::Value all = CallBuiltin("steam_ugc_create_query_all", {7, 8, 9});
    CallBuiltin("steam_ugc_create_query_all_ex", {7, 8, 9, 10, 11});
    // The short forms fill in what the longer ones take as arguments: the account 1911 for a user
    // query, and 0 and 480 for the two app ids. The page is the last value recorded although it is
    // not the last argument: 9 in {7, 8, 9, 10, 11} ends up behind 10 and 11.
    EXPECT_EQ(fake.queries, (std::vector<std::string>{"user:1911,0,1,2,0,480,3", "user:4,0,1,2,5,6,3",
                                                      "all:7,8,0,480,9", "all:7,8,10,11,9"}));
    // Drops the four creation entries, so the comparison below sees only the settings.
    fake.queries.clear();
    const std::string q = std::to_string(all.i64);
    EXPECT_EQ(CallBuiltin("steam_ugc_query_set_cloud_filename_filter", {all, "f"}).real, 1);
    // Any value other than zero counts as true, so the 5 is recorded as 1.
    CallBuiltin("steam_ugc_query_set_match_any_tag", {all, 5});
    CallBuiltin("steam_ugc_query_set_search_text", {all, "s"});
    CallBuiltin("steam_ugc_query_set_ranked_by_trend_days", {all, 7});
    CallBuiltin("steam_ugc_query_add_required_tag", {all, "r"});
    CallBuiltin("steam_ugc_query_add_excluded_tag", {all, "e"});
    CallBuiltin("steam_ugc_query_set_return_long_description", {all, 0});
    CallBuiltin("steam_ugc_query_set_return_total_only", {all, 1});
    CallBuiltin("steam_ugc_query_set_allow_cached_response", {all, 60});
    EXPECT_EQ(fake.queries,
              (std::vector<std::string>{q + " 0=f", q + " 1=1", q + " 2=s", q + " 3=7", q + " 4=r",
                                        q + " 5=e", q + " 6=0", q + " 7=1", q + " 8=60"}));
    EXPECT_EQ(CallBuiltin("steam_ugc_query_set_search_text", {Int64Value(0), "s"}).real, 0);
}

TEST_F(SteamWorkshopTest, AQueryGivesItsResultsAsMapsOfDetails) {
    StartOnFake();
    fake.queryResults = {Details(1, "One"), Details(2, "Two"), Details(3, "Three")};
    // More than the three results given, so that the total and the number of results cannot be
    // mixed up unnoticed.
    fake.totalMatching = 120;
    const vel::Value query = CallBuiltin("steam_ugc_create_query_all", {0, 0, 1});
    const double id = CallBuiltin("steam_ugc_send_query", {query}).real;
    // An ordinary frame would keep only the list's index; this one also reads the maps behind it.
    FrameWithResults();
    // This reference points into the recorded events, so it is used up before the next frame adds
    // to them, which may move them.
    const std::map<std::string, std::string>& map = EventOf(id);
    EXPECT_EQ(map.at("event_type"), "ugc_query");
    EXPECT_EQ(map.at("result"), "1");
    EXPECT_EQ(map.at("num_results"), "3");
    EXPECT_EQ(map.at("total_matching"), "120");
    EXPECT_EQ(map.at("ugc_query_handle"), std::to_string(query.i64));
    EXPECT_EQ(map.at("cached_data"), "0");
    ASSERT_EQ(ResultItems().size(), 3u);
    EXPECT_EQ(ResultItems()[2].at("title"), "Three");
    EXPECT_EQ(ResultItems()[0].size(), 27u);
    EXPECT_EQ(ResultItems()[0].at("votes_up"), "4294967295");
    // The account is the low half of the owner's id read as a signed 32-bit number: 0xFFFFFFFE
    // gives -2. The full id on the next line keeps all 64 bits.
    EXPECT_EQ(ResultItems()[0].at("account_id_owner"), "-2");
    EXPECT_EQ(ResultItems()[0].at("steam_id_owner"), std::to_string(int64_t(0x01100001FFFFFFFEll)));
    EXPECT_EQ(ResultItems()[0].at("score"), "0.5");
    // The query is released once its answer has been handled; the game makes no call for that.
    EXPECT_EQ(fake.releasedQueries, (std::vector<uint64_t>{uint64_t(query.i64)}));

    // A result that cannot be read is left out of the list.
    fake.unreadableResults = {1};
    CallBuiltin("steam_ugc_send_query", {query});
    FrameWithResults();
    // Three results less the unreadable one. The first frame's items are not counted again, since
    // the collection was emptied.
    EXPECT_EQ(ResultItems().size(), 2u);
}

TEST_F(SteamWorkshopTest, AQueryWithoutResultsOrThatFailedHasNoList) {
    StartOnFake();
    fake.totalMatching = 120;
    const vel::Value query = CallBuiltin("steam_ugc_create_query_all", {0, 0, 1});
    // Sent while the fake has no results to give, so only the total is of use in its event.
    const double totalOnly = CallBuiltin("steam_ugc_send_query", {query}).real;
    fake.queryResults = {Details(1, "One")};
    fake.queryResult = 2;
    const double failed = CallBuiltin("steam_ugc_send_query", {query}).real;
    FrameWithResults();
    EXPECT_EQ(EventOf(totalOnly).count("results_list"), 0u);
    EXPECT_EQ(EventOf(totalOnly).at("total_matching"), "120");
    // A result was there for this query, but its failure code keeps the list out of the event.
    EXPECT_EQ(EventOf(failed).count("results_list"), 0u);
    EXPECT_EQ(EventOf(failed).at("result"), "2");
    // The failed query is released too, so a failure leaves no handle behind.
    EXPECT_EQ(fake.releasedQueries.size(), 2u);
}

TEST_F(SteamWorkshopTest, ItemDetailsArriveInOneMap) {
    StartOnFake();
    // The prepared details carry the id 0, so the 55 expected below has to come from the request.
    fake.queryResults = {Details(0, "Item")};
    const double id = CallBuiltin("steam_ugc_request_item_details", {Int64Value(55), 60}).real;
    // Set between the two requests, so the first succeeds and only the second fails.
    fake.ioFailures = 1;
    const double failed = CallBuiltin("steam_ugc_request_item_details", {Int64Value(56), 60}).real;
    Frame();
    EXPECT_EQ(EventOf(id).at("event_type"), "ugc_item_details");
    EXPECT_EQ(EventOf(id).at("title"), "Item");
    EXPECT_EQ(EventOf(id).at("published_file_id"), "55");
    EXPECT_EQ(EventOf(id).at("cached_data"), "1");
    // The four keys that a failed request has as well, seen below, plus 26 from the details.
    EXPECT_EQ(EventOf(id).size(), 4u + 26u);
    // Without an answer the event has no item values at all, not even the id that was asked for.
    EXPECT_EQ(EventOf(failed), (std::map<std::string, std::string>{{"id", std::to_string(int(failed))},
                                                                   {"event_type", "ugc_item_details"},
                                                                   {"result", "0"},
                                                                   {"cached_data", "1"}}));
}

} // namespace
