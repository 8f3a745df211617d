// Workshop queries: the game creates a query handle, narrows it, sends it once and receives the matching
// items as maps of their details in one event; a single item's details can be asked for directly.
#include "Function/Function_Data_Structures.h"
#include "Steam/Steam_Callbacks.h"
#include "Steam/Steam_Results.h"
#include "Steam/Steam_Services.h"

#include <cstring>
#include <string>

namespace {

// Turns script calls into Steam Workshop requests and their replies into script events. A create
// call returns a 64-bit query handle, the setters hand that handle back with one setting each, and
// the send call arms a call result. When the reply comes, its handler reads the items through the
// same handle, releases it and posts the event, so settings have to be made before sending and a
// handle serves for one send. The number returned by the send call is the request id its handler
// builds the event map with. Asking for a single item needs no query handle and puts the item's
// fields straight into the event map.
constexpr int32_t kUGCResultOK = 1;

// The platform's texts are fixed-size fields; a text that fills its field still ends there.
template <size_t N> std::string FieldText(const char (&field)[N]) {
    // strnlen stops at N, so a field without a terminating zero is copied whole and nothing behind
    // it is read. In a field of four characters, "ab" followed by a zero gives "ab", while "abcd"
    // gives all four.
    return std::string(field, strnlen(field, N));
}

// Both reply handlers use this, so an item has the same keys whether it came from a query or was
// asked for directly. Ids and file handles are added as int64 because a double holds whole numbers
// exactly only up to 2^53, and a Steam id is larger than that.
void AddItemDetails(int32_t map, const SteamUGCDetails_t& details) {
    DS_MapAddInt64(map, "published_file_id", int64_t(details.publishedFileId));
    DS_MapAddDouble(map, "result", details.result);
    DS_MapAddDouble(map, "file_type", details.fileType);
    DS_MapAddDouble(map, "creator_app_id", details.creatorAppId);
    DS_MapAddDouble(map, "consumer_app_id", details.consumerAppId);
    DS_MapAddString(map, "title", FieldText(details.title).c_str());
    DS_MapAddString(map, "description", FieldText(details.description).c_str());
    DS_MapAddInt64(map, "steam_id_owner", int64_t(details.steamIdOwner));
    DS_MapAddDouble(map, "time_created", details.timeCreated);
    DS_MapAddDouble(map, "time_updated", details.timeUpdated);
    DS_MapAddDouble(map, "time_added_to_user_list", details.timeAddedToUserList);
    DS_MapAddDouble(map, "visibility", details.visibility);
    DS_MapAddDouble(map, "banned", details.banned);
    DS_MapAddDouble(map, "accepted_for_use", details.acceptedForUse);
    DS_MapAddDouble(map, "tags_truncated", details.tagsTruncated);
    DS_MapAddString(map, "tags", FieldText(details.tags).c_str());
    DS_MapAddInt64(map, "handle_file", int64_t(details.file));
    DS_MapAddInt64(map, "handle_preview_file", int64_t(details.previewFile));
    DS_MapAddString(map, "filename", FieldText(details.fileName).c_str());
    DS_MapAddDouble(map, "file_size", details.fileSize);
    DS_MapAddDouble(map, "preview_file_size", details.previewFileSize);
    DS_MapAddString(map, "url", FieldText(details.url).c_str());
    DS_MapAddDouble(map, "votes_up", details.votesUp);
    DS_MapAddDouble(map, "votes_down", details.votesDown);
    DS_MapAddDouble(map, "score", details.score);
    DS_MapAddDouble(map, "num_children", details.numChildren);
    // The low 32 bits of a Steam id are the account number. It is stored as signed, so a low half
    // of 0x80000001 appears to the script as -2147483647.
    DS_MapAddDouble(map, "account_id_owner", int32_t(uint32_t(details.steamIdOwner)));
}

class CQueryUGCResultHandler final : public SteamCallResult<SteamUGCQueryCompleted_t> {
  public:
    explicit CQueryUGCResultHandler(int32_t requestId) : requestId_(requestId) {}
    SteamAPICall_t Handle(const SteamUGCQueryCompleted_t& completed, bool ioFailure) override {
        // A failed transfer is reported as 0, which differs from kUGCResultOK, so no items are
        // read for it.
        const int32_t result = ioFailure ? 0 : completed.result;
        const int32_t map = Steam_EventMap(requestId_, "ugc_query");
        DS_MapAddDouble(map, "result", result);
        DS_MapAddDouble(map, "num_results", completed.numResultsReturned);
        DS_MapAddDouble(map, "total_matching", completed.totalMatchingResults);
        DS_MapAddInt64(map, "ugc_query_handle", int64_t(completed.handle));
        DS_MapAddDouble(map, "cached_data", completed.cachedData);
        // The key results_list exists only for a successful reply with at least one item; a script
        // has to check for it before using it.
        if (result == kUGCResultOK && completed.numResultsReturned > 0) AddResults(map, completed);
        // The items are read through the handle, so it can be released only after AddResults. The
        // handle value in the event therefore serves to recognise the query, not to use it again.
        Steam_Backend().ReleaseQueryUGCRequest(completed.handle);
        Steam_PostEvent(map);
        return 0;
    }

  private:
    // A result that cannot be read is left out.
    static void AddResults(int32_t map, const SteamUGCQueryCompleted_t& completed) {
        const int32_t list = DS_ListCreate();
        DS_MapAddList(map, "results_list", list);
        for (uint32_t i = 0; i < completed.numResultsReturned; ++i) {
            // A new value-initialised record for each item keeps fields of the previous item from
            // showing up in this one.
            auto details = std::make_unique<SteamUGCDetails_t>();
            // Skipping makes the list shorter than num_results and moves later items up: with five
            // results and the second unreadable, num_results is 5, the list holds four, and the
            // third result is at position 1.
            if (!Steam_Backend().GetQueryUGCResult(completed.handle, i, details.get())) continue;
            const int32_t item = DS_MapCreate();
            AddItemDetails(item, *details);
            DS_ListAddMap(list, item);
        }
    }
    int32_t requestId_;
};

class CRequestUGCDetailsResultHandler final : public SteamCallResult<SteamUGCRequestUGCDetailsResult_t> {
  public:
    explicit CRequestUGCDetailsResultHandler(int32_t requestId) : requestId_(requestId) {}
    SteamAPICall_t Handle(const SteamUGCRequestUGCDetailsResult_t& answered, bool ioFailure) override {
        const int32_t result = ioFailure ? 0 : answered.details.result;
        const int32_t map = Steam_EventMap(requestId_, "ugc_item_details");
        DS_MapAddDouble(map, "result", result);
        DS_MapAddDouble(map, "cached_data", answered.cachedData);
        // The details go into the event map itself, not into a nested one. AddItemDetails names
        // "result" again, but on this path both values are kUGCResultOK. After a failure the map
        // has only result and cached_data besides what Steam_EventMap puts there.
        if (result == kUGCResultOK) AddItemDetails(map, answered.details);
        Steam_PostEvent(map);
        return 0;
    }

  private:
    int32_t requestId_;
};

// Reverses the int64 cast made when a handle was returned to the script; the bits stay the same.
// The item details call reads its published file id through this too, as it is also a 64-bit first
// argument.
uint64_t QueryArgument(ScriptValue* args, int32_t argc) {
    return uint64_t(GivenInt64(args, argc, 0));
}

// SetQuery takes both a text and a number; a text setting passes 0 for the number.
void SetText(ScriptValue* result, ScriptValue* args, int32_t argc, SteamQuerySetting setting) {
    const uint64_t query = QueryArgument(args, argc);
    ResultBool(result, Steam_Backend().SetQuery(query, setting, GivenString(args, argc, 1), 0));
}

// Passes no text. The number goes through as unsigned, so -1 from the script arrives as
// 4294967295.
void SetQueryNumber(ScriptValue* result, ScriptValue* args, int32_t argc, SteamQuerySetting setting) {
    const uint64_t query = QueryArgument(args, argc);
    ResultBool(result,
               Steam_Backend().SetQuery(query, setting, nullptr, uint32_t(GivenInt32(args, argc, 1))));
}

// Any non-zero argument becomes 1, so 5 and -1 both switch the setting on.
void SetFlag(ScriptValue* result, ScriptValue* args, int32_t argc, SteamQuerySetting setting) {
    const uint64_t query = QueryArgument(args, argc);
    ResultBool(result, Steam_Backend().SetQuery(query, setting, nullptr, GivenInt32(args, argc, 1) != 0));
}

// Keeps the low 32 bits of the user's Steam id, the part that user queries take.
uint32_t CurrentAccountId() {
    return uint32_t(Steam_Backend().SteamId());
}

} // namespace

VEL_BUILTIN(F_SteamUGCCreateQueryUser) {
    if (SteamOffInt64(result)) return;
    const int32_t listType = GivenInt32(args, argc, 0), matching = GivenInt32(args, argc, 1);
    const int32_t order = GivenInt32(args, argc, 2);
    const uint32_t page = uint32_t(GivenInt32(args, argc, 3));
    // The short form fixes three things the Ex form leaves to the script: the signed-in user's
    // account, 0 as the creator app and this game as the consumer app.
    SteamResultInt64(
        result, int64_t(Steam_Backend().CreateQueryUserUGCRequest(CurrentAccountId(), listType, matching,
                                                                  order, 0, Steam_Backend().AppId(), page)));
}

VEL_BUILTIN(F_SteamUGCCreateQueryUserEx) {
    if (SteamOffInt64(result)) return;
    const int32_t listType = GivenInt32(args, argc, 0), matching = GivenInt32(args, argc, 1);
    const int32_t order = GivenInt32(args, argc, 2);
    const uint32_t page = uint32_t(GivenInt32(args, argc, 3));
    // The cast to unsigned turns a negative account_id_owner from an item map back into the
    // account number it stands for.
    const uint32_t account = uint32_t(GivenInt32(args, argc, 4));
    const uint32_t creator = uint32_t(GivenInt32(args, argc, 5)),
                   consumer = uint32_t(GivenInt32(args, argc, 6));
    SteamResultInt64(result, int64_t(Steam_Backend().CreateQueryUserUGCRequest(
                                 account, listType, matching, order, creator, consumer, page)));
}

VEL_BUILTIN(F_SteamUGCCreateQueryAll) {
    if (SteamOffInt64(result)) return;
    const int32_t queryType = GivenInt32(args, argc, 0), matching = GivenInt32(args, argc, 1);
    const uint32_t page = uint32_t(GivenInt32(args, argc, 2));
    // As in the user query, the creator app is 0 and the consumer app is this game.
    SteamResultInt64(result, int64_t(Steam_Backend().CreateQueryAllUGCRequest(
                                 queryType, matching, 0, Steam_Backend().AppId(), page)));
}

VEL_BUILTIN(F_SteamUGCCreateQueryAllEx) {
    if (SteamOffInt64(result)) return;
    const int32_t queryType = GivenInt32(args, argc, 0), matching = GivenInt32(args, argc, 1);
    const uint32_t page = uint32_t(GivenInt32(args, argc, 2));
    const uint32_t creator = uint32_t(GivenInt32(args, argc, 3)),
                   consumer = uint32_t(GivenInt32(args, argc, 4));
    SteamResultInt64(result, int64_t(Steam_Backend().CreateQueryAllUGCRequest(queryType, matching, creator,
                                                                              consumer, page)));
}

VEL_BUILTIN(F_SteamUGCQuerySetCloudFilenameFilter) {
    if (SteamOffNumber(result)) return;
    SetText(result, args, argc, SteamQuerySetting::CloudFileNameFilter);
}

VEL_BUILTIN(F_SteamUGCQuerySetMatchAnyTag) {
    if (SteamOffNumber(result)) return;
    SetFlag(result, args, argc, SteamQuerySetting::MatchAnyTag);
}

VEL_BUILTIN(F_SteamUGCQuerySetSearchText) {
    if (SteamOffNumber(result)) return;
    SetText(result, args, argc, SteamQuerySetting::SearchText);
}

VEL_BUILTIN(F_SteamUGCQuerySetRankedByTrendDays) {
    if (SteamOffNumber(result)) return;
    SetQueryNumber(result, args, argc, SteamQuerySetting::RankedByTrendDays);
}

VEL_BUILTIN(F_SteamUGCQueryAddRequiredTag) {
    if (SteamOffNumber(result)) return;
    // One call carries one tag, so a script that needs several tags calls this once for each.
    SetText(result, args, argc, SteamQuerySetting::RequiredTag);
}

VEL_BUILTIN(F_SteamUGCQueryAddExcludedTag) {
    if (SteamOffNumber(result)) return;
    SetText(result, args, argc, SteamQuerySetting::ExcludedTag);
}

VEL_BUILTIN(F_SteamUGCQuerySetReturnLongDescription) {
    if (SteamOffNumber(result)) return;
    SetFlag(result, args, argc, SteamQuerySetting::ReturnLongDescription);
}

VEL_BUILTIN(F_SteamUGCQuerySetReturnTotalOnly) {
    if (SteamOffNumber(result)) return;
    SetFlag(result, args, argc, SteamQuerySetting::ReturnTotalOnly);
}

VEL_BUILTIN(F_SteamUGCQuerySetAllowCachedResponse) {
    if (SteamOffNumber(result)) return;
    // The argument is the maximum age in seconds of a cached answer, so it goes through as a
    // number; SetFlag would reduce it to 0 or 1.
    SetQueryNumber(result, args, argc, SteamQuerySetting::AllowCachedResponse);
}

VEL_BUILTIN(F_SteamUGCSendQuery) {
    if (SteamOffNumber(result)) return;
    const uint64_t query = QueryArgument(args, argc);
    // The id is taken first because the handler needs it when it is built, and the script gets the
    // same id back to match the later event.
    const int32_t requestId = Steam_TakeRequestId();
    Steam_ArmCallResult(Steam_Backend().SendQueryUGCRequest(query),
                        std::make_unique<CQueryUGCResultHandler>(requestId));
    ValueSetReal(result, requestId);
}

VEL_BUILTIN(F_SteamUGCRequestItemDetails) {
    if (SteamOffNumber(result)) return;
    const uint64_t item = QueryArgument(args, argc);
    // Maximum age of a cached answer, in seconds; the reply's cached_data tells whether the cache
    // was used.
    const uint32_t maxAge = uint32_t(GivenInt32(args, argc, 1));
    const int32_t requestId = Steam_TakeRequestId();
    Steam_ArmCallResult(Steam_Backend().RequestUGCDetails(item, maxAge),
                        std::make_unique<CRequestUGCDetailsResultHandler>(requestId));
    ValueSetReal(result, requestId);
}
