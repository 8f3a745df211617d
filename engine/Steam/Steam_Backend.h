#pragma once
// The Steam client as the runner sees it: the library's entry points and the interface operations the
// runner calls, behind one interface so that the runner never links the vendor library. Every
// operation's default answers as a client that is not there (nothing done, no call handle, no text), so
// the production back end, which has no library to load on this platform, needs none of them; tests
// install a back end that plays the client and delivers its results inside RunCallbacks.

#include <cstdint>

// The handle of an asynchronous request; 0 means no request was made.
using SteamAPICall_t = uint64_t;

enum class SteamInterface { User, Friends, Utils, UserStats, Apps, RemoteStorage, Screenshots, UGC };

// One row of a downloaded leaderboard.
struct LeaderboardEntry_t {
    uint64_t steamIdUser;
    int32_t globalRank;
    int32_t score;
    int32_t details;
    uint64_t ugcHandle;
};

// A workshop item as a query or a details request reports it.
struct SteamUGCDetails_t {
    uint64_t publishedFileId;
    int32_t result;
    int32_t fileType;
    uint32_t creatorAppId;
    uint32_t consumerAppId;
    char title[129];
    char description[8000];
    uint64_t steamIdOwner;
    uint32_t timeCreated;
    uint32_t timeUpdated;
    uint32_t timeAddedToUserList;
    int32_t visibility;
    bool banned;
    bool acceptedForUse;
    bool tagsTruncated;
    char tags[1025];
    uint64_t file;
    uint64_t previewFile;
    char fileName[260];
    int32_t fileSize;
    int32_t previewFileSize;
    char url[256];
    uint32_t votesUp;
    uint32_t votesDown;
    float score;
    uint32_t numChildren;
};

// The texts and the number an item update carries.
enum class SteamItemField { Title, Description, Visibility, Content, Preview };
// The settings of a workshop query.
enum class SteamQuerySetting {
    CloudFileNameFilter,
    MatchAnyTag,
    SearchText,
    RankedByTrendDays,
    RequiredTag,
    ExcludedTag,
    ReturnLongDescription,
    ReturnTotalOnly,
    AllowCachedResponse,
};

class SteamBackend {
  public:
    virtual ~SteamBackend() = default;

    // Loading the library; false when it cannot be loaded, with the loader's error code.
    virtual bool LoadLibrary(int32_t* errorCode) = 0;
    // Looks an entry point up by name once the library is loaded.
    virtual bool FindEntryPoint(const char* name, int32_t* errorCode) = 0;
    virtual void FreeLibrary() = 0;

    // SteamAPI_InitSafe: false when the client is not running.
    virtual bool InitSafe() { return false; }
    virtual bool HasInterface(SteamInterface) { return false; }
    virtual void SetWarningMessageHook(void (*)(int32_t severity, const char* text)) {}
    // Every callback and call result is delivered inside this call (Steam_Callbacks.h).
    virtual void RunCallbacks() {}
    virtual void ShutdownApi() {}

    // User and application queries.
    virtual bool LoggedOn() { return false; }
    virtual uint64_t SteamId() { return 0; }
    virtual uint32_t AppId() { return 0; }
    virtual const char* CurrentGameLanguage() { return nullptr; }
    virtual const char* AvailableGameLanguages() { return nullptr; }

    // Statistics and achievements.
    virtual bool RequestCurrentStats() { return false; }
    virtual bool StoreStats() { return false; }
    virtual bool SetAchievement(const char*) { return false; }
    virtual bool ClearAchievement(const char*) { return false; }
    virtual bool GetAchievement(const char*, bool*) { return false; }
    virtual bool SetStatInt(const char*, int32_t) { return false; }
    virtual bool SetStatFloat(const char*, float) { return false; }
    virtual bool UpdateAvgRateStat(const char*, float, double) { return false; }
    virtual bool GetStatInt(const char*, int32_t*) { return false; }
    virtual bool GetStatFloat(const char*, float*) { return false; }
    virtual bool ResetAllStats(bool) { return false; }

    // Leaderboards.
    virtual SteamAPICall_t FindLeaderboard(const char*) { return 0; }
    virtual SteamAPICall_t FindOrCreateLeaderboard(const char*, int32_t, int32_t) { return 0; }
    virtual const char* GetLeaderboardName(uint64_t) { return nullptr; }
    virtual SteamAPICall_t UploadLeaderboardScore(uint64_t, int32_t, int32_t, const int32_t*, int32_t) {
        return 0;
    }
    virtual SteamAPICall_t DownloadLeaderboardEntries(uint64_t, int32_t, int32_t, int32_t) { return 0; }
    virtual bool GetDownloadedLeaderboardEntry(uint64_t, int32_t, LeaderboardEntry_t*, int32_t*, int32_t) {
        return false;
    }

    // Friends, overlay and screenshots.
    virtual const char* GetPersonaName() { return nullptr; }
    virtual const char* GetFriendPersonaName(uint64_t) { return nullptr; }
    virtual bool RequestUserInformation(uint64_t, bool) { return false; }
    virtual void ActivateGameOverlay(const char*) {}
    virtual void ActivateGameOverlayToWebPage(const char*) {}
    virtual void ActivateGameOverlayToUser(const char*, uint64_t) {}
    virtual void ActivateGameOverlayToStore(uint32_t, int32_t) {}
    virtual bool IsOverlayEnabled() { return false; }
    virtual void HookScreenshots(bool) {}
    virtual uint32_t AddScreenshotToLibrary(const char*, const char*, int32_t, int32_t) { return 0; }

    // Cloud files and the older workshop publishing.
    virtual bool IsCloudEnabledForApp() { return false; }
    virtual bool IsCloudEnabledForAccount() { return false; }
    virtual bool FilePersisted(const char*) { return false; }
    virtual bool GetQuota(uint64_t*, uint64_t*) { return false; }
    virtual bool FileForget(const char*) { return false; }
    virtual bool FileWrite(const char*, const void*, int32_t) { return false; }
    virtual bool SetSyncPlatforms(const char*, uint32_t) { return false; }
    virtual int32_t FileRead(const char*, void*, int32_t) { return 0; }
    virtual bool FileDelete(const char*) { return false; }
    virtual bool FileExists(const char*) { return false; }
    virtual int32_t GetFileSize(const char*) { return 0; }
    virtual SteamAPICall_t FileShare(const char*) { return 0; }
    virtual SteamAPICall_t PublishWorkshopFile(const char*, const char*, uint32_t, const char*, const char*,
                                               int32_t, int32_t) {
        return 0;
    }
    virtual SteamAPICall_t UGCDownloadToLocation(uint64_t, const char*, uint32_t) { return 0; }

    // Workshop items.
    virtual SteamAPICall_t CreateItem(uint32_t, int32_t) { return 0; }
    virtual uint64_t StartItemUpdate(uint32_t, uint64_t) { return 0; }
    virtual bool SetItemField(uint64_t, SteamItemField, const char*, int32_t) { return false; }
    virtual bool SetItemTags(uint64_t, const char* const*, int32_t) { return false; }
    virtual SteamAPICall_t SubmitItemUpdate(uint64_t, const char*) { return 0; }
    virtual int32_t GetItemUpdateProgress(uint64_t, uint64_t*, uint64_t*) { return 0; }
    virtual SteamAPICall_t SubscribeItem(uint64_t) { return 0; }
    virtual SteamAPICall_t UnsubscribeItem(uint64_t) { return 0; }
    virtual uint32_t GetNumSubscribedItems() { return 0; }
    virtual uint32_t GetSubscribedItems(uint64_t*, uint32_t) { return 0; }
    virtual uint32_t GetItemState(uint64_t) { return 0; }
    virtual bool GetItemInstallInfo(uint64_t, uint64_t*, char*, uint32_t, uint32_t*) { return false; }
    virtual bool GetItemDownloadInfo(uint64_t, uint64_t*, uint64_t*) { return false; }

    // Workshop queries and item details.
    virtual uint64_t CreateQueryUserUGCRequest(uint32_t, int32_t, int32_t, int32_t, uint32_t, uint32_t,
                                               uint32_t) {
        return 0;
    }
    virtual uint64_t CreateQueryAllUGCRequest(int32_t, int32_t, uint32_t, uint32_t, uint32_t) { return 0; }
    // A text setting takes the text, the others the number.
    virtual bool SetQuery(uint64_t, SteamQuerySetting, const char*, uint32_t) { return false; }
    virtual SteamAPICall_t SendQueryUGCRequest(uint64_t) { return 0; }
    virtual bool GetQueryUGCResult(uint64_t, uint32_t, SteamUGCDetails_t*) { return false; }
    virtual bool ReleaseQueryUGCRequest(uint64_t) { return false; }
    virtual SteamAPICall_t RequestUGCDetails(uint64_t, uint32_t) { return 0; }
};

// The back end of this platform: there is no Steam library to load.
SteamBackend& Steam_ProductionBackend();
