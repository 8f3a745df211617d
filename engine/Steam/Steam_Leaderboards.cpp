// Leaderboards: the client knows a board by a handle that must first be found by name, so uploads and
// downloads wait in a queue until their board is found, and their results reach the game as events.
#include "Buffer/Buffer_Manager.h"
#include "Buffer/IBuffer.h"
#include "Function/Function_Data_Structures.h"
#include "Base/LoadSaveFOpen.h"
#include "Base/Console.h"
#include "Steam/Steam_Callbacks.h"
#include "Steam/Steam_Results.h"
#include "Steam/Steam_Services.h"
#include "Support/Support_Base64.h"
#include "IO/LoadSaveFOpen_Async.h"

#include <algorithm>
#include <cstring>
#include <list>
#include <string>
#include <vector>

namespace {

constexpr size_t kNameBytes = 128;
constexpr int32_t kMaxEntries = 100;
// 64 integers of 4 bytes are the 256 bytes of kMaxDetailBytes, so an upload cut to that size
// yields no more integers than a download has room for. The two have to change together.
constexpr int32_t kMaxDetails = 64;
constexpr int32_t kMaxDetailBytes = 256;
constexpr int32_t kKeepBest = 1, kForceUpdate = 2;
constexpr int32_t kRequestFriends = 2;
constexpr int32_t kLeaderboardAsyncEvent = 69;

// Names compare on their first 128 bytes.
std::string BoardName(const char* name) {
    // A null name becomes the empty one. Records and queued requests are both named through this
    // cut, so two long names that differ only after byte 128 share one board.
    return std::string(name ? name : "").substr(0, kNameBytes);
}

// What is known about one board. A record appears when its find starts, with handle 0 and found
// clear; a successful find fills in the handle and sets found; a board that is not found loses its
// record, so the next call for that name starts a new find. While found is clear the handle means
// nothing.
struct LeaderboardRecord {
    uint64_t handle = 0;
    std::string name;
    bool found = false;
    bool createRequested = false;
};

// An upload or download waiting for its board. isPost decides which fields count: score, postId
// and details for an upload, requestType, the range and downloadId for a download; the others keep
// their defaults.
struct LeaderboardRequest {
    std::string name;
    bool isPost = false;
    int32_t requestType = 0;
    int32_t score = 0;
    int32_t rangeStart = 0, rangeEnd = 0;
    int32_t downloadId = -1; // the request id of the download's async record
    int32_t postId = 0;
    std::vector<int32_t> details;
};

// In no fixed order, with at most one record for a name. Adding or removing a record can move the
// others, so a pointer from FindRecord must not be kept across either.
std::vector<LeaderboardRecord> Table;
// Newest first.
std::list<LeaderboardRequest> Requests;
// The id the next upload gets. Neither Init nor Shutdown resets it, so ids are not reused when the
// module is started again in the same run.
int32_t PostCounter = 1;

LeaderboardRecord* FindRecord(const std::string& name) {
    for (LeaderboardRecord& record : Table)
        if (record.name == name) return &record;
    return nullptr;
}

// The result block a download's async record carries.
struct DownloadRow {
    LeaderboardEntry_t entry{};
    std::vector<int32_t> details;
};
// Created with the async record in Steam_DownloadScores, reached through its userData and deleted
// by FreeDownloadBlock. A negative status means failure, and that is the starting value, so only a
// result that really arrived turns it into a success.
struct LeaderboardDownloadBlock {
    int32_t status = -1;
    uint64_t handle = 0;
    std::string name;
    std::vector<DownloadRow> rows;
};

// Walks the shared async list, so the caller must hold the HTTP mutex, as both callers do. A
// record with the right id but no result callback is passed over. Callers have to expect null.
HTTP_REQ_CONTEXT* FindDownloadRecord(int32_t requestId) {
    for (HTTP_REQ_CONTEXT* record = AsyncRequestList; record; record = record->next)
        if (record->id == requestId && record->resultCallback) return record;
    return nullptr;
}

LeaderboardDownloadBlock* BlockOf(HTTP_REQ_CONTEXT* record) {
    return static_cast<LeaderboardDownloadBlock*>(record->userData);
}

// ---- the download's event ----

// Quote and backslash are escaped as the text has always done; control characters too, so the text
// stays valid JSON whatever a persona name holds.
void AppendEscaped(std::string& text, const char* name) {
    for (const char* at = name ? name : ""; *at; ++at) {
        // Taken as unsigned, so the bytes of a UTF-8 name from 0x80 up do not count as negative
        // and fall into the control range; they are copied unchanged.
        const unsigned char c = static_cast<unsigned char>(*at);
        if (c == '"' || c == '\\') {
            text += '\\';
            text += char(c);
        } else if (c < 0x20) {
            char escaped[8];
            snprintf(escaped, sizeof escaped, "\\u%04x", c);
            text += escaped;
        } else {
            text += char(c);
        }
    }
}

// Writes each integer low byte first, the order in which DetailsFromBuffer reads them, so a game
// gets back the bytes it uploaded, filled up with zeros to a multiple of four. One detail of value
// 1 gives the bytes 1, 0, 0, 0 and the text AQAAAA==.
std::string DetailsBase64(const std::vector<int32_t>& details) {
    std::vector<uint8_t> bytes;
    for (int32_t value : details)
        for (int shift = 0; shift < 32; shift += 8)
            bytes.push_back(uint8_t(uint32_t(value) >> shift));
    // Base64 turns each started group of 3 bytes into 4 characters, and one more holds the
    // terminator: 4 bytes need 4 * (6 / 3) + 1 = 9.
    std::vector<char> text(4 * ((bytes.size() + 2) / 3) + 1);
    Base64Encode(bytes.data(), bytes.size(), text.data());
    return text.data();
}

// Builds the JSON text of the entries. Names are asked of the client when the event is made, not
// when the scores arrive, since a row holds the user's id and no name. Without rows the text is a
// valid object with an empty list.
std::string EntriesText(const LeaderboardDownloadBlock& block) {
    std::string text = "{\n\"entries\": [\n";
    for (size_t i = 0; i < block.rows.size(); ++i) {
        const DownloadRow& row = block.rows[i];
        text += "{ \"name\":\"";
        AppendEscaped(text, Steam_Backend().GetFriendPersonaName(row.entry.steamIdUser));
        text += "\" , \"score\":" + std::to_string(row.entry.score) +
                " , \"rank\":" + std::to_string(row.entry.globalRank);
        // The data key is left out for a score without details, so a script has to test for it.
        if (!row.details.empty()) text += ", \"data\":\"" + DetailsBase64(row.details) + "\"";
        text += " }";
        text += i + 1 < block.rows.size() ? ",\n" : "\n";
    }
    return text + "]}";
}

int32_t Leaderboard_DownloadEvent(HTTP_REQ_CONTEXT* record, void* userData, int32_t* mapId) {
    const auto& block = *static_cast<const LeaderboardDownloadBlock*>(userData);
    const int32_t map = Steam_EventMap(record->id, "leaderboard_download");
    // A failed download still has every key, but lb_name and entries are then the number 0 and not
    // text, so a script has to look at status before it parses them.
    if (block.status < 0) {
        DS_MapAddDouble(map, "status", -1);
        DS_MapAddDouble(map, "lb_name", 0);
        DS_MapAddDouble(map, "num_entries", 0);
        DS_MapAddDouble(map, "entries", 0);
    } else {
        // The block's own success value 1 is not passed on: the game sees 0 for success and -1 for
        // failure.
        DS_MapAddDouble(map, "status", 0);
        DS_MapAddString(map, "lb_name", block.name.c_str());
        DS_MapAddDouble(map, "num_entries", double(block.rows.size()));
        DS_MapAddString(map, "entries", EntriesText(block).c_str());
    }
    *mapId = map;
    return kLeaderboardAsyncEvent;
}

// The record's cleanup. Clearing the pointer leaves none to the freed block, and a second call
// would delete null, which does nothing.
void FreeDownloadBlock(HTTP_REQ_CONTEXT* record) {
    delete BlockOf(record);
    record->userData = nullptr;
}

// The status is set before the state turns to finished, so a record seen as finished has its
// outcome. Callers hold the HTTP mutex and must have filled the rows by then.
void FinishDownload(HTTP_REQ_CONTEXT* record, int32_t status) {
    BlockOf(record)->status = status;
    record->state = ASYNC_STATE_FINISHED;
}

// ---- result handlers ----

class CLeaderboardUploadHandler final : public SteamCallResult<LeaderboardScoreUploaded_t> {
  public:
    explicit CLeaderboardUploadHandler(int32_t postId) : postId_(postId) {}
    // Every outcome posts an event, so a script waiting for its post id gets an answer. Success
    // and updated stay false unless the upload went through, and updated can be false even then:
    // with keep-best, a score worse than the stored one is accepted and changes nothing.
    SteamAPICall_t Handle(const LeaderboardScoreUploaded_t& uploaded, bool ioFailure) override {
        const char* name = Steam_Backend().GetLeaderboardName(uploaded.leaderboard);
        name = name ? name : "";
        bool success = false, updated = false;
        if (ioFailure) {
            DebugConsole->Output("IO Error uploading score %d to \"%s\"\n", uploaded.score, name);
        } else if (!uploaded.success) {
            DebugConsole->Output("Failed to upload score %d to \"%s\"\n", uploaded.score, name);
        } else {
            success = true;
            updated = uploaded.scoreChanged;
            DebugConsole->Output(updated ? "uploaded score %d to lb %s - score was updated\n"
                                         : "uploaded score %d to lb %s - score was not updated\n",
                                 uploaded.score, name);
        }
        // Uploads number their events with their own post ids, not request ids.
        const int32_t map = Steam_EventMap(-1, "leaderboard_upload");
        DS_MapAddString(map, "lb_name", name);
        DS_MapAddDouble(map, "success", success);
        DS_MapAddDouble(map, "updated", updated);
        DS_MapAddDouble(map, "post_id", postId_);
        DS_MapAddDouble(map, "score", uploaded.score);
        Steam_PostEvent(map);
        return 0;
    }

  private:
    int32_t postId_;
};

class CLeaderboardDownloadHandler final : public SteamCallResult<LeaderboardScoresDownloaded_t> {
  public:
    explicit CLeaderboardDownloadHandler(int32_t requestId) : requestId_(requestId) {}
    SteamAPICall_t Handle(const LeaderboardScoresDownloaded_t& downloaded, bool ioFailure) override {
        // Held to the end of the method, because the record is found in the shared list and its
        // block is filled and finished in place.
        HttpMutex_Guard http;
        HTTP_REQ_CONTEXT* record = FindDownloadRecord(requestId_);
        if (!record) {
            DebugConsole->Output("ERROR: failed to identify context for leaderboard download result\n");
            return 0;
        }
        if (ioFailure) {
            DebugConsole->Output("Download leaderboard scores: IO Failure\n");
            FinishDownload(record, -1);
            return 0;
        }
        LeaderboardDownloadBlock& block = *BlockOf(record);
        // Bounds what the client reports: 250 entries give 100 rows and a negative count gives
        // none.
        const int32_t count = std::clamp(downloaded.entryCount, 0, kMaxEntries);
        block.handle = downloaded.leaderboard;
        block.name = BoardName(Steam_Backend().GetLeaderboardName(downloaded.leaderboard));
        DebugConsole->Output("got scores for lb:%s %d entries\n", block.name.c_str(), count);
        block.rows.assign(size_t(count), DownloadRow{});
        for (int32_t i = 0; i < count; ++i) {
            DownloadRow& row = block.rows[size_t(i)];
            int32_t details[kMaxDetails] = {};
            Steam_Backend().GetDownloadedLeaderboardEntry(downloaded.entries, i, &row.entry, details,
                                                          kMaxDetails);
            // entry.details is the number of details reported for this entry. The clamp keeps the
            // copy inside the 64-element array, and a row with 0 gets an empty list, which later
            // leaves out its data key.
            row.details.assign(details, details + std::clamp(row.entry.details, 0, kMaxDetails));
        }
        FinishDownload(record, 1);
        return 0;
    }

  private:
    int32_t requestId_;
};

void SendUpload(uint64_t handle, int32_t method, int32_t score, const std::vector<int32_t>& details,
                int32_t postId) {
    const SteamAPICall_t call = Steam_Backend().UploadLeaderboardScore(handle, method, score, details.data(),
                                                                       int32_t(details.size()));
    Steam_ArmCallResult(call, std::make_unique<CLeaderboardUploadHandler>(postId));
}

void SendDownload(uint64_t handle, int32_t requestId, int32_t type, int32_t start, int32_t end) {
    const SteamAPICall_t call = Steam_Backend().DownloadLeaderboardEntries(handle, type, start, end);
    Steam_ArmCallResult(call, std::make_unique<CLeaderboardDownloadHandler>(requestId));
}

// A queued upload keeps the best score, whatever force flag it was made with.
void SendQueued(const LeaderboardRequest& request, uint64_t handle) {
    const char* name = Steam_Backend().GetLeaderboardName(handle);
    name = name ? name : "";
    if (request.isPost) {
        DebugConsole->Output("Sending queued LB post: %s, %d \n", name, request.score);
        SendUpload(handle, kKeepBest, request.score, request.details, request.postId);
    } else {
        DebugConsole->Output("Sending queued LB get: %s, %d, %d, %d, %d \n", name, request.downloadId,
                             request.requestType, request.rangeStart, request.rangeEnd);
        SendDownload(handle, request.downloadId, request.requestType, request.rangeStart, request.rangeEnd);
    }
}

// Goes through the whole queue and not just the board that was found, and sends whatever has a
// found board. New requests are put at the front, so a board's latest request goes out first.
void SendQueuedRequests() {
    for (auto request = Requests.begin(); request != Requests.end();) {
        const LeaderboardRecord* record = FindRecord(request->name);
        if (!record || !record->found) {
            ++request;
            continue;
        }
        SendQueued(*request, record->handle);
        request = Requests.erase(request);
    }
}

// Downloads of a board that does not exist end with a failed event; uploads just vanish.
void DropQueuedRequests(const std::string& name) {
    HttpMutex_Guard http;
    for (auto request = Requests.begin(); request != Requests.end();) {
        if (request->name != name) {
            ++request;
            continue;
        }
        if (!request->isPost)
            if (HTTP_REQ_CONTEXT* record = FindDownloadRecord(request->downloadId))
                FinishDownload(record, -1);
        request = Requests.erase(request);
    }
}

void RemoveRecord(const std::string& name) {
    for (size_t i = 0; i < Table.size(); ++i) {
        if (Table[i].name != name) continue;
        // Order does not matter in the table, so the last record fills the gap instead of all
        // later ones moving up.
        Table[i] = Table.back();
        Table.pop_back();
        return;
    }
}

SteamAPICall_t IssueFind(const std::string& name, bool create, int32_t sortMethod, int32_t displayType) {
    return create ? Steam_Backend().FindOrCreateLeaderboard(name.c_str(), sortMethod, displayType)
                  : Steam_Backend().FindLeaderboard(name.c_str());
}

class CLeaderboardFindHandler final : public SteamCallResult<LeaderboardFindResult_t> {
  public:
    CLeaderboardFindHandler(std::string name, bool create, int32_t sortMethod, int32_t displayType)
        : name_(std::move(name)), create_(create), sortMethod_(sortMethod), displayType_(displayType) {}
    SteamAPICall_t Handle(const LeaderboardFindResult_t& result, bool ioFailure) override {
        // Looked up by name at each result, since a pointer taken when the find started could have
        // become invalid as the table changed.
        LeaderboardRecord* record = FindRecord(name_);
        if (!record) {
            DebugConsole->Output("ERROR: failed to find entry for leaderboard: %s\n", name_.c_str());
            return 0;
        }
        if (ioFailure) {
            DebugConsole->Output("IO Error finding leaderboard \"%s\" - retrying\n", name_.c_str());
            // The new call handle makes this handler wait again. The record stays not found
            // meanwhile, so requests go on queueing and no second plain find is started.
            return IssueFind(name_, create_, sortMethod_, displayType_);
        }
        if (result.found) {
            DebugConsole->Output("found leaderboard: %s\n", name_.c_str());
            // Both fields have to be set before the queue is sent, because SendQueuedRequests
            // tests found and passes on the handle.
            record->found = true;
            record->handle = result.leaderboard;
            SendQueuedRequests();
        } else {
            DebugConsole->Output("Failed to find leaderboard \"%s\"\n", name_.c_str());
            DropQueuedRequests(name_);
            RemoveRecord(name_);
        }
        return 0;
    }

  private:
    std::string name_;
    bool create_;
    int32_t sortMethod_, displayType_;
};

// Callers put the record in the table first: the handler gives up on a result whose board has no
// record.
void StartFind(const std::string& name, bool create, int32_t sortMethod, int32_t displayType) {
    Steam_ArmCallResult(IssueFind(name, create, sortMethod, displayType),
                        std::make_unique<CLeaderboardFindHandler>(name, create, sortMethod, displayType));
}

// The handle of a found board; otherwise starts a plain find when none is under way.
bool Leaderboard_GetHandle(const std::string& name, uint64_t* handle) {
    if (const LeaderboardRecord* record = FindRecord(name)) {
        *handle = record->handle;
        return record->found;
    }
    // The record itself marks the find as under way, so a second call for this name gets false at
    // once and starts nothing. The two zeros are unused by a plain find.
    Table.push_back(LeaderboardRecord{0, name, false, false});
    StartFind(name, false, 0, 0);
    return false;
}

// The same, but the find creates the board when it does not exist.
bool Leaderboard_FindOrCreate(const std::string& name, uint64_t* handle, int32_t sortMethod,
                              int32_t displayType) {
    LeaderboardRecord* record = FindRecord(name);
    if (record && record->found) {
        *handle = record->handle;
        return true;
    }
    // Only an earlier create request stops here; a plain find under way does not, since it would
    // not create a missing board.
    if (record && record->createRequested) return false;
    if (record)
        record->createRequested = true;
    else
        Table.push_back(LeaderboardRecord{0, name, false, true});
    StartFind(name, true, sortMethod, displayType);
    return false;
}

// The bytes written to the buffer so far, at most 256 of them, as little-endian 32-bit integers.
std::vector<int32_t> DetailsFromBuffer(int32_t bufferId) {
    // A negative id is the way to say no buffer, as the uploads without one pass -1, and is not
    // logged.
    if (bufferId < 0) return {};
    IBuffer* buffer = Buffer_GetById(bufferId);
    if (!buffer) {
        DebugConsole->Output("buffer index %d does not exist - no data will be uploaded\n", bufferId);
        return {};
    }
    int32_t bytes = std::clamp(buffer->position, 0, buffer->size);
    if (bytes == 0) return {};
    if (bytes > kMaxDetailBytes) {
        DebugConsole->Output(
            "steam_upload_score_buffer: requested upload of %d bytes was truncated to max of "
            "256 bytes\n",
            buffer->position);
        bytes = kMaxDetailBytes;
    }
    // Zeroed so that a last integer that is only partly written is padded: 5 bytes make (5 + 3) /
    // 4 = 2 integers, the second with three zero bytes on top.
    uint8_t area[kMaxDetailBytes] = {};
    std::memcpy(area, buffer->data, size_t(bytes));
    std::vector<int32_t> details(size_t((bytes + 3) / 4));
    // Put together byte by byte, so the value does not depend on the machine's byte order: the
    // bytes 1, 2, 0, 0 give 1 + 2 * 256 = 513.
    for (size_t i = 0; i < details.size(); ++i)
        details[i] = int32_t(uint32_t(area[4 * i]) | uint32_t(area[4 * i + 1]) << 8 |
                             uint32_t(area[4 * i + 2]) << 16 | uint32_t(area[4 * i + 3]) << 24);
    return details;
}

double Steam_UploadScore(const char* boardName, int32_t score, int32_t bufferId, bool force) {
    if (!Steam_Backend().LoggedOn()) {
        DebugConsole->Output("Upload score failed: must be logged on\n");
        return -1;
    }
    const std::string name = BoardName(boardName);
    std::vector<int32_t> details = DetailsFromBuffer(bufferId);
    // The counter moves on only at the end, so an upload refused for lack of a login uses up no
    // number.
    const int32_t postId = PostCounter;
    uint64_t handle = 0;
    if (Leaderboard_GetHandle(name, &handle)) {
        SendUpload(handle, force ? kForceUpdate : kKeepBest, score, details, postId);
    } else {
        LeaderboardRequest request;
        request.name = name;
        request.isPost = true;
        request.score = score;
        request.postId = postId;
        request.details = std::move(details);
        Requests.push_front(std::move(request));
    }
    ++PostCounter;
    return postId;
}

double Steam_DownloadScores(const char* boardName, int32_t type, int32_t start, int32_t end) {
    if (!Steam_Backend().LoggedOn()) {
        DebugConsole->Output("Download scores failed: must be logged on\n");
        return -1;
    }
    const std::string name = BoardName(boardName);
    // Made before the board is looked up, since its id is both the script's result and the link by
    // which the handler or a dropped queue finds it again.
    auto* record = new HTTP_REQ_CONTEXT(nullptr, 0, Leaderboard_DownloadEvent, FreeDownloadBlock,
                                        new LeaderboardDownloadBlock, false);
    const int32_t requestId = record->id;
    uint64_t handle = 0;
    if (Leaderboard_GetHandle(name, &handle)) {
        SendDownload(handle, requestId, type, start, end);
    } else {
        LeaderboardRequest request;
        request.name = name;
        request.requestType = type;
        request.rangeStart = start;
        request.rangeEnd = end;
        request.downloadId = requestId;
        Requests.push_front(std::move(request));
    }
    return requestId;
}

} // namespace

void Steam_Leaderboards_Init() {
    Table.clear();
    Table.reserve(64);
    Requests.clear();
}

// Pending downloads are not completed: their async records stay as they are.
void Steam_Leaderboards_Shutdown() {
    // A find that is answered after this meets no record and ends with an error line in the
    // console.
    Table.clear();
    Requests.clear();
}

VEL_BUILTIN(F_SteamCreateLeaderboard) {
    if (SteamOffNumber(result)) return;
    const std::string name = BoardName(GivenString(args, argc, 0));
    const int32_t sortMethod = GivenInt32(args, argc, 1);
    const int32_t displayType = GivenInt32(args, argc, 2);
    if (!Steam_Backend().LoggedOn()) {
        DebugConsole->Output("Create leaderboard failed: must be logged on\n");
        ValueSetReal(result, 0);
        return;
    }
    uint64_t handle = 0;
    // The result is ignored, so the 1 below tells that the request was taken, not that the board
    // exists. The find posts no event of its own; its outcome shows in the console and in later
    // uploads and downloads.
    Leaderboard_FindOrCreate(name, &handle, sortMethod, displayType);
    ValueSetReal(result, 1);
}

VEL_BUILTIN(F_SteamUploadScore) {
    if (SteamOffNumber(result)) return;
    ValueSetReal(result, Steam_UploadScore(GivenString(args, argc, 0), GivenInt32(args, argc, 1), -1, false));
}

VEL_BUILTIN(F_SteamUploadScoreExt) {
    if (SteamOffNumber(result)) return;
    ValueSetReal(result, Steam_UploadScore(GivenString(args, argc, 0), GivenInt32(args, argc, 1), -1,
                                           GivenBool(args, argc, 2)));
}

VEL_BUILTIN(F_SteamUploadScoreBuffer) {
    if (SteamOffNumber(result)) return;
    ValueSetReal(result, Steam_UploadScore(GivenString(args, argc, 0), GivenInt32(args, argc, 1),
                                           GivenInt32(args, argc, 2), false));
}

VEL_BUILTIN(F_SteamUploadScoreBufferExt) {
    if (SteamOffNumber(result)) return;
    ValueSetReal(result, Steam_UploadScore(GivenString(args, argc, 0), GivenInt32(args, argc, 1),
                                           GivenInt32(args, argc, 2), GivenBool(args, argc, 3)));
}

VEL_BUILTIN(F_SteamDownloadScores) {
    if (SteamOffNumber(result)) return;
    ValueSetReal(result, Steam_DownloadScores(GivenString(args, argc, 0), 0, GivenInt32(args, argc, 1),
                                              GivenInt32(args, argc, 2)));
}

VEL_BUILTIN(F_SteamDownloadScoresAroundUser) {
    if (SteamOffNumber(result)) return;
    // Type 1 counts the range from the user's own rank: -4 and 5 ask for four entries above, the
    // user and five below.
    ValueSetReal(result, Steam_DownloadScores(GivenString(args, argc, 0), 1, GivenInt32(args, argc, 1),
                                              GivenInt32(args, argc, 2)));
}

VEL_BUILTIN(F_SteamDownloadFriendsScores) {
    if (SteamOffNumber(result)) return;
    // The range is not used for friends' scores, so two zeros fill it.
    ValueSetReal(result, Steam_DownloadScores(GivenString(args, argc, 0), kRequestFriends, 0, 0));
}
