/*
 * Stands in for the service behind the SteamBackend interface. A test sets the public fields, the
 * runner calls the overrides, and these answer from the fields and note what was asked in lists
 * the test can read afterwards. Requests with a later result go through Answer, and notifications
 * through Notify; both queue a closure in pending. RunCallbacks then runs the queue and passes the
 * payloads to Steam_DeliverCallResult or Steam_DeliverCallback, so a test has to pump it before it
 * expects a result.
 */
#pragma once
// A Steam client for tests: a library that loads (or not), entry points that may be missing, a client
// that runs (or not), a user, and the service side of statistics, leaderboards, the overlay, cloud files
// and the workshop. It records the calls the runner makes, and like the real client it answers every
// asynchronous request and sends every notification only from inside RunCallbacks.

#include "Steam/Steam_Callbacks.h"
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

// The fields are public so that a test can arrange and inspect them directly; just the two handle
// counters are private, since handles must not repeat. The defaults describe a client that is
// present, running and logged on.
class FakeSteamBackend final : public SteamBackend {
  public:
    // ---- library, client and user ----
    bool libraryPresent = true;
    // FindEntryPoint fails for the names listed here, so one absent function can be tested at a
    // time.
    std::set<std::string> missingEntryPoints;
    bool clientRunning = true;
    std::set<SteamInterface> missingInterfaces;
    bool loggedOn = true;
    uint64_t steamId = 0x0110000100000001ull;
    uint32_t appId = 480;
    // These two are plain pointers, so text that a test puts here must outlive the calls that read
    // it.
    const char* language = "english";
    const char* availableLanguages = "english,german";
    // Holds the library and start-up calls in order, RunCallbacks included; other groups have
    // lists of their own, such as uploads or overlays.
    std::vector<std::string> calls;
    void (*warningHook)(int32_t, const char*) = nullptr;
    bool loaded = false;

    // ---- how requests are answered ----
    // Every request gives no call handle (so no result ever arrives).
    bool noCallHandles = false;
    // The next results fail in transport.
    int32_t ioFailures = 0;
    // Results waiting for the next RunCallbacks; a test may hold them back.
    std::vector<std::function<void()>> pending;
    // While set, RunCallbacks returns before it touches pending. The results pile up and arrive
    // together in the first call after it is cleared.
    bool holdResults = false;

    // Sends a notification in the next RunCallbacks.
    template <class Payload> void Notify(const Payload& payload) {
        // The payload is copied into the closure, so a temporary may be passed. noCallHandles and
        // ioFailures have no effect on this path.
        pending.push_back([payload] { Steam_DeliverCallback(payload); });
    }

    // ---- statistics ----
    int32_t statsReceivedResult = 1; // 0: the statistics never arrive
    // Makes the setters that go through Change return false and leave the maps as they were.
    bool refuseChanges = false;
    // When false, StoreStats still counts the call but returns false and sends no notification.
    bool storeAccepted = true;
    int32_t storeCalls = 0;
    std::map<std::string, bool> achievements;
    std::map<std::string, int32_t> intStats;
    std::map<std::string, float> floatStats;
    std::vector<std::string> resets;

    // ---- leaderboards ----
    struct Board {
        uint64_t handle;
        std::vector<LeaderboardEntry_t> entries;
        // Runs parallel to entries by index and may be shorter; an entry beyond its end simply has
        // no details.
        std::vector<std::vector<int32_t>> details;
    };
    std::map<std::string, Board> boards;
    struct Upload {
        uint64_t board;
        int32_t method;
        int32_t score;
        std::vector<int32_t> details;
    };
    std::vector<Upload> uploads;
    std::vector<std::string> finds; // "find:<name>" or "create:<name>"
    std::map<uint64_t, std::string> personaNames;
    // RequestUserInformation returns true for these users, which in Steam's interface means that
    // the data still has to be fetched; for others it returns false.
    std::set<uint64_t> unknownUsers;

    // ---- overlay and screenshots ----
    std::vector<std::string> overlays;
    bool overlayEnabled = true;
    bool screenshotsHooked = false;
    std::vector<std::string> screenshots;
    std::string personaName = "Player One";

    // ---- cloud files ----
    std::map<std::string, std::string> cloud;
    std::map<std::string, uint32_t> syncPlatforms;
    std::vector<std::string> shares;
    int32_t shareResult = 1;
    int32_t publishResult = 1;
    std::vector<std::string> publishes; // "file|preview|title|description"
    uint64_t quotaTotal = 1000000, quotaAvailable = 400000;

    // ---- workshop ----
    struct Item {
        uint32_t state;
        std::string folder;
        uint64_t size;
    };
    std::map<uint64_t, Item> items;
    std::vector<uint64_t> subscribed;
    std::vector<std::string> itemChanges; // "<field>:<text or number>"
    std::vector<std::vector<std::string>> tagLists;
    std::vector<std::string> downloads; // destination paths
    std::string downloadedFileName = "remote.dat";

    // ---- queries ----
    std::vector<std::string> queries; // how each was created, and each setting
    std::vector<SteamUGCDetails_t> queryResults;
    // Set apart from queryResults, so a test can report more matches than one page holds.
    uint32_t totalMatching = 0;
    int32_t queryResult = 1;
    // Indices that GetQueryUGCResult refuses although the completed query counts them.
    std::set<uint32_t> unreadableResults;
    std::vector<uint64_t> releasedQueries;
    uint64_t nextQuery = 0x7000;

    // ---- library and start-up ----
    bool LoadLibrary(int32_t* errorCode) override {
        // The call is recorded before the outcome is known, so failed attempts appear in the list
        // too.
        calls.push_back("LoadLibrary");
        *errorCode = libraryPresent ? 0 : 126;
        loaded = libraryPresent;
        return libraryPresent;
    }
    bool FindEntryPoint(const char* name, int32_t* errorCode) override {
        *errorCode = 127;
        // The error code is written even when the name is found, so the return value has to be
        // looked at first.
        return !missingEntryPoints.count(name);
    }
    void FreeLibrary() override {
        calls.push_back("FreeLibrary");
        loaded = false;
    }
    bool InitSafe() override {
        calls.push_back("InitSafe");
        return clientRunning;
    }
    bool HasInterface(SteamInterface which) override { return !missingInterfaces.count(which); }
    void SetWarningMessageHook(void (*hook)(int32_t, const char*)) override { warningHook = hook; }
    void RunCallbacks() override {
        calls.push_back("RunCallbacks");
        if (holdResults) return;
        // The queue is swapped out before it runs, because a delivered result may start a new
        // request that pushes onto pending. That would invalidate the loop, and this way the new
        // result waits for the next RunCallbacks.
        std::vector<std::function<void()>> now;
        now.swap(pending);
        for (auto& deliver : now)
            deliver();
    }
    void ShutdownApi() override { calls.push_back("ShutdownApi"); }
    bool LoggedOn() override { return loggedOn; }
    uint64_t SteamId() override { return steamId; }
    uint32_t AppId() override { return appId; }
    const char* CurrentGameLanguage() override { return language; }
    const char* AvailableGameLanguages() override { return availableLanguages; }

    // ---- statistics ----
    bool RequestCurrentStats() override {
        // The request reports success even when no answer will follow, so a test can hold the
        // runner in the state of waiting for statistics.
        if (statsReceivedResult != 0) Notify(UserStatsReceived_t{appId, statsReceivedResult});
        return true;
    }
    bool StoreStats() override {
        ++storeCalls;
        if (storeAccepted) Notify(UserStatsStored_t{appId, 1});
        return storeAccepted;
    }
    bool SetAchievement(const char* name) override {
        return Change([&] { achievements[name] = true; });
    }
    bool ClearAchievement(const char* name) override {
        return Change([&] { achievements[name] = false; });
    }
    bool GetAchievement(const char* name, bool* unlocked) override {
        // An unknown name leaves the output untouched. A name becomes known through the test's map
        // or through either setter, as clearing stores false.
        if (!achievements.count(name)) return false;
        *unlocked = achievements[name];
        return true;
    }
    bool SetStatInt(const char* name, int32_t value) override {
        return Change([&] { intStats[name] = value; });
    }
    bool SetStatFloat(const char* name, float value) override {
        return Change([&] { floatStats[name] = value; });
    }
    bool UpdateAvgRateStat(const char* name, float count, double length) override {
        // Keeps no history: the stored value is this call's count divided by its length, so 10
        // over 4 gives 2.5.
        return Change([&] { floatStats[name] = float(count / length); });
    }
    bool GetStatInt(const char* name, int32_t* value) override { return Read(intStats, name, value); }
    bool GetStatFloat(const char* name, float* value) override { return Read(floatStats, name, value); }
    bool ResetAllStats(bool achievementsToo) override {
        // Only the request is noted; the achievement and statistic maps keep their values.
        resets.push_back(achievementsToo ? "stats and achievements" : "stats");
        return true;
    }

    // ---- leaderboards ----
    SteamAPICall_t FindLeaderboard(const char* name) override {
        finds.push_back(std::string("find:") + name);
        return AnswerFind(name);
    }
    SteamAPICall_t FindOrCreateLeaderboard(const char* name, int32_t, int32_t) override {
        finds.push_back(std::string("create:") + name);
        // A board that already exists keeps its handle and entries. The two unnamed arguments are
        // not recorded.
        if (!boards.count(name)) boards[name] = Board{NextBoardHandle(), {}, {}};
        return AnswerFind(name);
    }
    // Searches by handle and returns a pointer to the map's own key, which stays valid while that
    // board remains in the map. An unknown handle gives null, and the entry functions below rely
    // on that.
    const char* GetLeaderboardName(uint64_t handle) override {
        for (auto& [name, board] : boards)
            if (board.handle == handle) return name.c_str();
        return nullptr;
    }
    SteamAPICall_t UploadLeaderboardScore(uint64_t board, int32_t method, int32_t score,
                                          const int32_t* details, int32_t count) override {
        // The score is recorded but not added to the board's entries, so a later download does not
        // show it. The details are copied because the caller's array need not outlive the call.
        uploads.push_back(Upload{board, method, score, std::vector<int32_t>(details, details + count)});
        return Answer(LeaderboardScoreUploaded_t{true, board, score, true});
    }
    SteamAPICall_t DownloadLeaderboardEntries(uint64_t board, int32_t, int32_t, int32_t) override {
        // The requested range is ignored and the answer counts the board's full entry list, or 0
        // for an unknown board. The board handle also serves as the handle of the downloaded
        // entries, which is how GetDownloadedLeaderboardEntry finds its way back.
        const char* name = GetLeaderboardName(board);
        const int32_t count = name ? int32_t(boards[name].entries.size()) : 0;
        return Answer(LeaderboardScoresDownloaded_t{board, board, count});
    }
    bool GetDownloadedLeaderboardEntry(uint64_t entries, int32_t index, LeaderboardEntry_t* entry,
                                       int32_t* details, int32_t maxDetails) override {
        const char* name = GetLeaderboardName(entries);
        if (!name || index >= int32_t(boards[name].entries.size())) return false;
        const Board& board = boards[name];
        *entry = board.entries[size_t(index)];
        // Copies at most maxDetails numbers and leaves the rest of the caller's array alone: three
        // stored details with a limit of 2 write two.
        if (size_t(index) < board.details.size())
            for (size_t i = 0; i < board.details[size_t(index)].size() && int32_t(i) < maxDetails; ++i)
                details[i] = board.details[size_t(index)][i];
        return true;
    }

    // ---- friends, overlay and screenshots ----
    const char* GetPersonaName() override { return personaName.c_str(); }
    const char* GetFriendPersonaName(uint64_t user) override {
        // A user without a name gives an empty string, not null, and the lookup adds nothing to
        // the map.
        auto name = personaNames.find(user);
        return name == personaNames.end() ? "" : name->second.c_str();
    }
    bool RequestUserInformation(uint64_t user, bool) override { return unknownUsers.count(user) != 0; }
    void ActivateGameOverlay(const char* page) override { overlays.push_back(std::string("page:") + page); }
    void ActivateGameOverlayToWebPage(const char* url) override {
        overlays.push_back(std::string("web:") + url);
    }
    void ActivateGameOverlayToUser(const char* dialog, uint64_t user) override {
        overlays.push_back(std::string("user:") + dialog + ":" + std::to_string(user));
    }
    void ActivateGameOverlayToStore(uint32_t app, int32_t flags) override {
        overlays.push_back("store:" + std::to_string(app) + ":" + std::to_string(flags));
    }
    bool IsOverlayEnabled() override { return overlayEnabled; }
    void HookScreenshots(bool hook) override { screenshotsHooked = hook; }
    uint32_t AddScreenshotToLibrary(const char* path, const char*, int32_t width, int32_t height) override {
        screenshots.push_back(std::string(path) + ":" + std::to_string(width) + "x" + std::to_string(height));
        // The handle follows from the list's new length, so the first screenshot gets 0x80000001
        // and later ones count up.
        return 0x80000000u + uint32_t(screenshots.size());
    }

    // ---- cloud files ----
    bool IsCloudEnabledForApp() override { return true; }
    // This answer differs from the one for the app, so a caller that mixes up the two gets a
    // visibly different result.
    bool IsCloudEnabledForAccount() override { return false; }
    bool FilePersisted(const char* name) override { return cloud.count(name) != 0; }
    bool GetQuota(uint64_t* total, uint64_t* available) override {
        *total = quotaTotal;
        *available = quotaAvailable;
        return true;
    }
    bool FileForget(const char* name) override {
        // Drops just the platform setting. The content stays in cloud, so FilePersisted and
        // FileExists still answer true.
        syncPlatforms.erase(name);
        return true;
    }
    bool FileWrite(const char* name, const void* bytes, int32_t size) override {
        if (size < 0) return false;
        // Replaces any earlier content. Size 0 is accepted and leaves an empty file that counts as
        // existing.
        cloud[name] = std::string(static_cast<const char*>(bytes), size_t(size));
        return true;
    }
    bool SetSyncPlatforms(const char* name, uint32_t platforms) override {
        syncPlatforms[name] = platforms;
        return true;
    }
    int32_t FileRead(const char* name, void* bytes, int32_t size) override {
        const std::string& content = cloud[name];
        // Reads the smaller of the buffer and the file: asking for 10 bytes of a 4-byte file
        // copies and returns 4.
        const int32_t count = std::min(size, int32_t(content.size()));
        std::memcpy(bytes, content.data(), size_t(count));
        return count;
    }
    bool FileDelete(const char* name) override { return cloud.erase(name) != 0; }
    bool FileExists(const char* name) override { return cloud.count(name) != 0; }
    int32_t GetFileSize(const char* name) override {
        return cloud.count(name) ? int32_t(cloud[name].size()) : 0;
    }
    SteamAPICall_t FileShare(const char* name) override {
        shares.push_back(name);
        // The name is added first, so the first share gets handle 0x5001. The result comes from
        // shareResult whether or not the cloud holds the file.
        return Answer(RemoteStorageFileShareResult_t{shareResult, 0x5000 + shares.size()});
    }
    SteamAPICall_t PublishWorkshopFile(const char* file, const char* preview, uint32_t app, const char* title,
                                       const char* description, int32_t, int32_t) override {
        // Five parts joined by bars, with the app id third, such as "a.zip|a.png|480|Title|Text".
        publishes.push_back(std::string(file) + "|" + preview + "|" + std::to_string(app) + "|" + title +
                            "|" + description);
        return Answer(RemoteStoragePublishFileResult_t{publishResult, 0x6000});
    }
    SteamAPICall_t UGCDownloadToLocation(uint64_t content, const char* path, uint32_t) override {
        downloads.push_back(path);
        RemoteStorageDownloadUGCResult_t result{1, content, appId, 4, {}};
        // A name longer than the payload's fixed field is cut and still terminated.
        std::snprintf(result.fileName, sizeof result.fileName, "%s", downloadedFileName.c_str());
        // Copied into a string because the closure runs in a later RunCallbacks, when the caller's
        // pointer may no longer be valid.
        const std::string destination = path;
        return Answer(result, [destination] {
            // The client writes the file where it was told to.
            std::error_code ignored;
            // Errors are dropped here: if the folder cannot be made, opening the file fails,
            // nothing is written, and the result is still delivered.
            std::filesystem::create_directories(std::filesystem::path(destination).parent_path(), ignored);
            if (FILE* file = std::fopen(destination.c_str(), "wb")) {
                std::fputs("data", file);
                std::fclose(file);
            }
        });
    }

    // ---- workshop items ----
    SteamAPICall_t CreateItem(uint32_t, int32_t) override {
        return Answer(CreateItemResult_t{1, 0x9000, true});
    }
    uint64_t StartItemUpdate(uint32_t app, uint64_t item) override {
        // Puts the app in the upper 32 bits and the item's low 16 bits below: app 480 and item
        // 0x9000 give 0x1E000009000. Items that agree in their low 16 bits share a handle.
        return (uint64_t(app) << 32) | (item & 0xFFFF);
    }
    bool SetItemField(uint64_t, SteamItemField field, const char* text, int32_t number) override {
        // Indexed by the numeric value of the field, so the order must match SteamItemField.
        static const char* const kFields[] = {"title", "description", "visibility", "content", "preview"};
        // Text wins when it is given; a null text means the number is the value, as in
        // "visibility:2".
        itemChanges.push_back(std::string(kFields[int(field)]) + ":" +
                              (text ? text : std::to_string(number)));
        return true;
    }
    bool SetItemTags(uint64_t, const char* const* tags, int32_t count) override {
        // Builds strings from the caller's pointers, so the record outlives the array it came
        // from.
        tagLists.emplace_back(tags, tags + count);
        return true;
    }
    SteamAPICall_t SubmitItemUpdate(uint64_t, const char*) override {
        // Gives 2 where the other item requests give 1, so a caller that assumes the usual result
        // can be told apart.
        return Answer(SubmitItemUpdateResult_t{2, false});
    }
    // Both numbers need more than 32 bits and have zero low halves, so a caller that narrows them
    // gets 0. Processed is exactly half of the total.
    int32_t GetItemUpdateProgress(uint64_t, uint64_t* processed, uint64_t* total) override {
        *processed = 0x100000000ull;
        *total = 0x200000000ull;
        return 3;
    }
    SteamAPICall_t SubscribeItem(uint64_t item) override {
        return Answer(RemoteStorageSubscribePublishedFileResult_t{1, item});
    }
    SteamAPICall_t UnsubscribeItem(uint64_t item) override {
        return Answer(RemoteStorageUnsubscribePublishedFileResult_t{1, item});
    }
    uint32_t GetNumSubscribedItems() override { return uint32_t(subscribed.size()); }
    uint32_t GetSubscribedItems(uint64_t* ids, uint32_t max) override {
        uint32_t count = 0;
        // Stops at the smaller of the caller's room and the list, so 5 subscriptions with room for
        // 3 fill and return 3.
        for (; count < max && count < subscribed.size(); ++count)
            ids[count] = subscribed[count];
        return count;
    }
    uint32_t GetItemState(uint64_t item) override { return items.count(item) ? items[item].state : 0; }
    bool GetItemInstallInfo(uint64_t item, uint64_t* size, char* folder, uint32_t folderSize,
                            uint32_t*) override {
        // The install data is given only for a known item whose state has bit 4 set: state 5
        // passes, state 3 does not. On refusal the outputs stay untouched.
        if (!items.count(item) || !(items[item].state & 4)) return false;
        *size = items[item].size;
        std::snprintf(folder, folderSize, "%s", items[item].folder.c_str());
        return true;
    }
    bool GetItemDownloadInfo(uint64_t item, uint64_t* downloaded, uint64_t* total) override {
        // Any known item counts as half downloaded whatever its state, rounded down, so size 7
        // gives 3 of 7.
        if (!items.count(item)) return false;
        *downloaded = items[item].size / 2;
        *total = items[item].size;
        return true;
    }

    // ---- queries ----
    uint64_t CreateQueryUserUGCRequest(uint32_t account, int32_t list, int32_t matching, int32_t order,
                                       uint32_t creator, uint32_t consumer, uint32_t page) override {
        // The numbers are recorded in argument order, so a test can compare the whole request as
        // one string.
        queries.push_back("user:" + Numbers({account, uint32_t(list), uint32_t(matching), uint32_t(order),
                                             creator, consumer, page}));
        // Counted up before use, so the first query is 0x7001; both kinds of query draw from the
        // same counter.
        return ++nextQuery;
    }
    uint64_t CreateQueryAllUGCRequest(int32_t type, int32_t matching, uint32_t creator, uint32_t consumer,
                                      uint32_t page) override {
        queries.push_back("all:" + Numbers({uint32_t(type), uint32_t(matching), creator, consumer, page}));
        return ++nextQuery;
    }
    bool SetQuery(uint64_t query, SteamQuerySetting setting, const char* text, uint32_t number) override {
        // The handle is written in decimal: setting 0 to 5 on the first query reads "28673 0=5".
        // Even a call with handle 0 is recorded before it is refused.
        queries.push_back(std::to_string(query) + " " + std::to_string(int(setting)) + "=" +
                          (text ? text : std::to_string(number)));
        return query != 0;
    }
    SteamAPICall_t SendQueryUGCRequest(uint64_t query) override {
        // The answer is taken from the fields when the query is sent, so later changes to them do
        // not alter a waiting result. The item count is reported even when queryResult is set to a
        // failure.
        return Answer(SteamUGCQueryCompleted_t{query, queryResult, uint32_t(queryResults.size()),
                                               totalMatching, false});
    }
    bool GetQueryUGCResult(uint64_t, uint32_t index, SteamUGCDetails_t* details) override {
        // The handle is ignored, so queries share one result list, and it is read now rather than
        // as it was when the query was sent.
        if (index >= queryResults.size() || unreadableResults.count(index)) return false;
        *details = queryResults[index];
        return true;
    }
    bool ReleaseQueryUGCRequest(uint64_t query) override {
        releasedQueries.push_back(query);
        return true;
    }
    SteamAPICall_t RequestUGCDetails(uint64_t item, uint32_t) override {
        auto* answer = new SteamUGCRequestUGCDetailsResult_t{};
        // The first query result serves as a template for the details; without one they are
        // zeroed. The id is then replaced so that the answer matches the item asked for.
        answer->details = queryResults.empty() ? SteamUGCDetails_t{} : queryResults.front();
        answer->details.publishedFileId = item;
        answer->cachedData = true;
        // Answer copies the payload into its closure, which is why the object can be deleted
        // before the result is delivered.
        const SteamAPICall_t call = Answer(*answer);
        delete answer;
        return call;
    }

  private:
    // Counted up before use, so the first call gets 101 and 0 stays free to mean that there is no
    // call.
    SteamAPICall_t nextCall_ = 100;
    uint64_t nextBoard_ = 0xB0A2D000;

    uint64_t NextBoardHandle() { return ++nextBoard_; }

    // Queues the result of a new request for the next RunCallbacks and gives its call handle.
    template <class Payload>
    SteamAPICall_t Answer(const Payload& payload, std::function<void()> before = {}) {
        // Leaves before anything is queued and before a pending failure is used up. What the
        // caller recorded earlier stays recorded.
        if (noCallHandles) return 0;
        const SteamAPICall_t call = ++nextCall_;
        // The failure is settled when the request is made, not when it is delivered: setting
        // ioFailures to 2 fails the next two requests and spares those already waiting.
        const bool ioFailure = ioFailures > 0;
        if (ioFailure) --ioFailures;
        pending.push_back([call, payload, ioFailure, before] {
            // Side effects belong to a result that arrives, so a failed download leaves no file
            // behind. They come first so that the file exists when the runner handles the result.
            if (before && !ioFailure) before();
            Steam_DeliverCallResult(call, payload, ioFailure);
        });
        return call;
    }
    SteamAPICall_t AnswerFind(const char* name) {
        auto board = boards.find(name);
        // A missing board is an answered request with handle 0 and false, unlike noCallHandles,
        // where no answer comes. The lookup happens now, so a board added before delivery does not
        // change it.
        return Answer(board == boards.end() ? LeaderboardFindResult_t{0, false}
                                            : LeaderboardFindResult_t{board->second.handle, true});
    }
    // Keeps the refusal in one place: the setters pass their change as a callable, which is not
    // run when changes are refused.
    template <class Apply> bool Change(Apply apply) {
        if (refuseChanges) return false;
        apply();
        return true;
    }
    template <class Value> bool Read(std::map<std::string, Value>& stats, const char* name, Value* value) {
        // Checked before indexing, since looking up a missing name with brackets would add it to
        // the map and make it known from then on.
        if (!stats.count(name)) return false;
        *value = stats[name];
        return true;
    }
    // Joins with commas and no trailing one: 480, 1 and 2 become "480,1,2".
    static std::string Numbers(std::initializer_list<uint32_t> numbers) {
        std::string text;
        for (uint32_t number : numbers)
            text += (text.empty() ? "" : ",") + std::to_string(number);
        return text;
    }

  public:
    // A board the fake knows, with its handle.
    uint64_t AddBoard(const std::string& name) {
        // An existing board of that name is replaced by an empty one with a new handle, so the old
        // handle no longer finds it. Entries and details are filled in afterwards through boards.
        boards[name] = Board{NextBoardHandle(), {}, {}};
        return boards[name].handle;
    }
};
