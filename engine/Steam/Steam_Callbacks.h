#pragma once
// How the client's answers reach the service modules. A back end delivers them only from inside its
// RunCallbacks: a call result goes to the handler armed with its call handle, a callback to the holder
// registered for its kind. Both run on the main thread, in the frame's Steam phase.

#include "Steam/Steam_Backend.h"
#include <memory>

// The payloads, each with the callback id the client gives its kind.
struct UserStatsReceived_t {
    static constexpr int32_t kCallbackId = 1101;
    uint64_t gameId;
    int32_t result;
};
struct UserStatsStored_t {
    static constexpr int32_t kCallbackId = 1102;
    uint64_t gameId;
    int32_t result;
};
struct UserAchievementStored_t {
    static constexpr int32_t kCallbackId = 1103;
    uint64_t gameId;
};
struct LeaderboardFindResult_t {
    static constexpr int32_t kCallbackId = 1104;
    uint64_t leaderboard;
    bool found;
};
struct LeaderboardScoresDownloaded_t {
    static constexpr int32_t kCallbackId = 1105;
    uint64_t leaderboard;
    uint64_t entries;
    int32_t entryCount;
};
struct LeaderboardScoreUploaded_t {
    static constexpr int32_t kCallbackId = 1106;
    bool success;
    uint64_t leaderboard;
    int32_t score;
    bool scoreChanged;
};
struct RemoteStorageFileShareResult_t {
    static constexpr int32_t kCallbackId = 1307;
    int32_t result;
    uint64_t file;
};
struct RemoteStoragePublishFileResult_t {
    static constexpr int32_t kCallbackId = 1309;
    int32_t result;
    uint64_t publishedFileId;
};
struct RemoteStorageSubscribePublishedFileResult_t {
    static constexpr int32_t kCallbackId = 1313;
    int32_t result;
    uint64_t publishedFileId;
};
struct RemoteStorageUnsubscribePublishedFileResult_t {
    static constexpr int32_t kCallbackId = 1315;
    int32_t result;
    uint64_t publishedFileId;
};
struct RemoteStorageDownloadUGCResult_t {
    static constexpr int32_t kCallbackId = 1317;
    int32_t result;
    uint64_t file;
    uint32_t appId;
    int32_t sizeInBytes;
    char fileName[260];
};
struct RemoteStoragePublishedFileSubscribed_t {
    static constexpr int32_t kCallbackId = 1321;
    uint64_t publishedFileId;
    uint32_t appId;
};
struct RemoteStoragePublishedFileUnsubscribed_t {
    static constexpr int32_t kCallbackId = 1322;
    uint64_t publishedFileId;
    uint32_t appId;
};
struct GameOverlayActivated_t {
    static constexpr int32_t kCallbackId = 331;
    uint8_t active;
};
struct ScreenshotRequested_t {
    static constexpr int32_t kCallbackId = 2302;
};
struct SteamUGCQueryCompleted_t {
    static constexpr int32_t kCallbackId = 3401;
    uint64_t handle;
    int32_t result;
    uint32_t numResultsReturned;
    uint32_t totalMatchingResults;
    bool cachedData;
};
struct SteamUGCRequestUGCDetailsResult_t {
    static constexpr int32_t kCallbackId = 3402;
    SteamUGCDetails_t details;
    bool cachedData;
};
struct CreateItemResult_t {
    static constexpr int32_t kCallbackId = 3403;
    int32_t result;
    uint64_t publishedFileId;
    bool userNeedsToAcceptWorkshopLegalAgreement;
};
struct SubmitItemUpdateResult_t {
    static constexpr int32_t kCallbackId = 3404;
    int32_t result;
    bool userNeedsToAcceptWorkshopLegalAgreement;
};
struct ItemInstalled_t {
    static constexpr int32_t kCallbackId = 3405;
    uint32_t appId;
    uint64_t publishedFileId;
};

// The handler of one asynchronous request.
class SteamCallResultHandler {
  public:
    explicit SteamCallResultHandler(int32_t callbackId) : callbackId_(callbackId) {}
    virtual ~SteamCallResultHandler() = default;
    int32_t CallbackId() const { return callbackId_; }
    // Answers a new call handle to wait on again, or 0 when the handler is done.
    virtual SteamAPICall_t OnResult(const void* payload, bool ioFailure) = 0;

  private:
    int32_t callbackId_;
};

// The handler of one payload kind, given the payload typed.
template <class Payload> class SteamCallResult : public SteamCallResultHandler {
  public:
    SteamCallResult() : SteamCallResultHandler(Payload::kCallbackId) {}
    SteamAPICall_t OnResult(const void* payload, bool ioFailure) final {
        return Handle(*static_cast<const Payload*>(payload), ioFailure);
    }
    virtual SteamAPICall_t Handle(const Payload& payload, bool ioFailure) = 0;
};

// Arms the handler with the call handle; with handle 0 the handler is dropped, since no result ever
// arrives for it.
void Steam_ArmCallResult(SteamAPICall_t call, std::unique_ptr<SteamCallResultHandler> handler);
// Drops the handler armed with the call, if any.
void Steam_DisarmCallResult(SteamAPICall_t call);
// Drops every armed handler (the layer shuts down).
void Steam_ClearCallResults();
bool Steam_IsCallArmed(SteamAPICall_t call);

// A holder's member: one callback kind and the function it forwards the payload to.
using SteamCallbackFunction = void (*)(const void* payload);
void Steam_RegisterCallback(int32_t callbackId, SteamCallbackFunction function);
void Steam_UnregisterCallback(int32_t callbackId);

// The back end's side: hands a result to the handler armed with the call (nothing when none is) and a
// callback to its holder (nothing when its module is not started).
void Steam_DispatchCallResult(SteamAPICall_t call, int32_t callbackId, const void* payload, bool ioFailure);
void Steam_DispatchCallback(int32_t callbackId, const void* payload);

template <class Payload>
void Steam_DeliverCallResult(SteamAPICall_t call, const Payload& payload, bool ioFailure) {
    Steam_DispatchCallResult(call, Payload::kCallbackId, &payload, ioFailure);
}
template <class Payload> void Steam_DeliverCallback(const Payload& payload) {
    Steam_DispatchCallback(Payload::kCallbackId, &payload);
}

// Callbacks that carry an application or game id act only for the running game.
bool Steam_IsThisApp(uint32_t appId);
bool Steam_IsThisGame(uint64_t gameId);
