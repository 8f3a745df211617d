// Workshop items: created, filled and submitted as updates, subscribed and unsubscribed, listed, asked
// where they are installed, and single files downloaded into the save area. Every installed item's folder
// becomes readable, so the game can open the item's files where they are installed.
#include "Value/ScriptValue.h"
#include "Function/Function_Data_Structures.h"
#include "Base/LoadSave.h"
#include "Platform/MemoryManager.h"
#include "Base/Console.h"
#include "Steam/Steam_Callbacks.h"
#include "Steam/Steam_Results.h"
#include "Steam/Steam_Services.h"
#include "Support/Support_Data_Structures.h"
#include "Support/Support_FileM.h"

#include <cstring>
#include <vector>

namespace {

// Bits of the number GetItemState returns. Several can be set together, so each is tested by
// itself: a state of 6 is a legacy item (2) that is installed (4).
constexpr uint32_t kStateLegacyItem = 1u << 1;
constexpr uint32_t kStateInstalled = 1u << 2;
constexpr uint32_t kStateNeedsUpdate = 1u << 3;
constexpr uint32_t kStateDownloading = 1u << 4;
constexpr uint32_t kStateDownloadPending = 1u << 5;

// The low half of a 64-bit id, as the log has always printed it: a 32-bit signed number.
long SignedLow(uint64_t id) {
    // The upper half is dropped first and the rest is then read as signed: 0x100000005 prints as
    // 5, and a low half of 0xFFFFFFFF prints as -1. The widening to long only suits the %ld in the
    // log lines.
    return long(int32_t(uint32_t(id)));
}

// ---- the readable folders ----

void AllowFolder(const char* folder, uint32_t state) {
    std::string allowed = folder;
    if (state & kStateLegacyItem) {
        // A legacy item's text names its file.
        char* directory = ExtractFilePath(folder);
        allowed = directory ? directory : "";
        // The text has been copied into the string by now, so the buffer from ExtractFilePath can
        // be given back.
        MemoryManager_Free(directory);
    }
    // An empty text has to stop here: the next step would turn it into "/" and open the whole file
    // system.
    if (allowed.empty()) return;
    // A folder ends with its separator, so it never lets in a neighbour whose name merely begins alike.
    if (allowed.back() != '/') allowed += '/';
    // A folder the list already covers is neither logged nor added again, which makes repeated
    // calls for one item harmless.
    if (FileNameList_MatchPrefix(OpenDialogNameList, allowed.c_str())) return;
    DebugConsole->Output("Adding Workshop Item to whitelist: %s\n", allowed.c_str());
    FileNameList_Add(OpenDialogNameList, allowed.c_str(), true);
}

void UGC_WhitelistItem(uint64_t publishedFileId) {
    const uint32_t state = Steam_Backend().GetItemState(publishedFileId);
    uint64_t size = 0;
    uint32_t timeStamp = 0;
    char folder[1024] = {};
    // An item that is subscribed but not yet installed has no folder to open; its install
    // notification brings it back here later.
    if (!Steam_Backend().GetItemInstallInfo(publishedFileId, &size, folder, sizeof folder, &timeStamp))
        return;
    // Ends the text even if the backend filled the whole buffer.
    folder[sizeof folder - 1] = '\0';
    AllowFolder(folder, state);
}

// ---- notifications ----

int32_t ItemEventMap(const char* eventType, uint64_t publishedFileId) {
    // An id of -1 keeps "id" out of the map, as no request of the game led to this event.
    const int32_t map = Steam_EventMap(-1, eventType);
    // Stored as a 64-bit integer because a double holds whole numbers exactly only up to 2^53; a
    // larger id could come back as a different item.
    DS_MapAddInt64(map, "published_file_id", int64_t(publishedFileId));
    return map;
}

void OnItemSubscribed(const void* payload) {
    // The payload arrives untyped. The cast is right only because Steam_UGC_Init registers this
    // function under the same structure's callback id, so the two must be changed together.
    const auto& item = *static_cast<const RemoteStoragePublishedFileSubscribed_t*>(payload);
    // Notifications about another application's items are dropped before anything is logged or
    // posted.
    if (!Steam_IsThisApp(item.appId)) return;
    DebugConsole->Output("Steam UGC - an item was subscribed (%ld)\n", SignedLow(item.publishedFileId));
    Steam_PostEvent(ItemEventMap("ugc_item_subscribed", item.publishedFileId));
}

void OnItemUnsubscribed(const void* payload) {
    const auto& item = *static_cast<const RemoteStoragePublishedFileUnsubscribed_t*>(payload);
    if (!Steam_IsThisApp(item.appId)) return;
    DebugConsole->Output("Steam UGC - an item was unsubscribed (%ld)\n", SignedLow(item.publishedFileId));
    Steam_PostEvent(ItemEventMap("ugc_item_unsubscribed", item.publishedFileId));
}

void OnItemInstalled(const void* payload) {
    const auto& item = *static_cast<const ItemInstalled_t*>(payload);
    if (!Steam_IsThisApp(item.appId)) return;
    DebugConsole->Output("SteamUGC - an item was installed (%x)\n", uint32_t(item.publishedFileId));
    // The folder is opened before the event is posted, so a game that reacts by opening the item's
    // files finds them readable.
    UGC_WhitelistItem(item.publishedFileId);
    Steam_PostEvent(ItemEventMap("ugc_item_installed", item.publishedFileId));
}

// ---- request results ----

// Every request's result becomes an event map led by its request id; the result code is 0 when the
// request failed in transport.
template <class Payload> class UGCRequestHandler : public SteamCallResult<Payload> {
  public:
    explicit UGCRequestHandler(int32_t requestId) : requestId_(requestId) {}
    // Fixes the order for every request kind: the common entries, then the subclass's own through
    // Fill, and the post last, when the map is complete. Subclasses supply only the event name and
    // their extra entries.
    SteamAPICall_t Handle(const Payload& payload, bool ioFailure) final {
        const int32_t map = Steam_EventMap(requestId_, EventType());
        DS_MapAddDouble(map, "result", ioFailure ? 0 : payload.result);
        // Runs after a transport failure too, so the event has the same keys either way. The game
        // has to look at "result" before it relies on the others.
        Fill(map, payload);
        Steam_PostEvent(map);
        return 0;
    }

  protected:
    virtual const char* EventType() const = 0;
    virtual void Fill(int32_t map, const Payload& payload) = 0;

  private:
    // The number the built-in returned to the game, by which the game matches the event to its
    // request.
    int32_t requestId_;
};

class CCreateItemResultHandler final : public UGCRequestHandler<CreateItemResult_t> {
    using UGCRequestHandler::UGCRequestHandler;
    const char* EventType() const override { return "ugc_create_item"; }
    void Fill(int32_t map, const CreateItemResult_t& created) override {
        DS_MapAddDouble(map, "legal_agreement_required", created.userNeedsToAcceptWorkshopLegalAgreement);
        DS_MapAddInt64(map, "published_file_id", int64_t(created.publishedFileId));
    }
};

// The event carries no item id; the game knows which update it was from the request id.
class CSubmitItemUpdateResultHandler final : public UGCRequestHandler<SubmitItemUpdateResult_t> {
    using UGCRequestHandler::UGCRequestHandler;
    const char* EventType() const override { return "ugc_update_item"; }
    void Fill(int32_t map, const SubmitItemUpdateResult_t& submitted) override {
        DS_MapAddDouble(map, "legal_agreement_required", submitted.userNeedsToAcceptWorkshopLegalAgreement);
    }
};

class CSubscribeItemResultHandler final
    : public UGCRequestHandler<RemoteStorageSubscribePublishedFileResult_t> {
    using UGCRequestHandler::UGCRequestHandler;
    const char* EventType() const override { return "ugc_subscribe_item"; }
    void Fill(int32_t map, const RemoteStorageSubscribePublishedFileResult_t& subscribed) override {
        DS_MapAddInt64(map, "published_file_id", int64_t(subscribed.publishedFileId));
    }
};

class CUnsubscribeItemResultHandler final
    : public UGCRequestHandler<RemoteStorageUnsubscribePublishedFileResult_t> {
    using UGCRequestHandler::UGCRequestHandler;
    const char* EventType() const override { return "ugc_unsubscribe_item"; }
    void Fill(int32_t map, const RemoteStorageUnsubscribePublishedFileResult_t& unsubscribed) override {
        DS_MapAddInt64(map, "published_file_id", int64_t(unsubscribed.publishedFileId));
    }
};

class CUGCDownloadResultHandler final : public UGCRequestHandler<RemoteStorageDownloadUGCResult_t> {
  public:
    // Keeps the name as the game gave it, without the save area's prefix, because the payload
    // knows only the original file name. The copy, cut to 1023 characters, serves the event alone
    // and does not affect where the file is written.
    CUGCDownloadResultHandler(int32_t requestId, const char* destination)
        : UGCRequestHandler(requestId), destination_(std::string(destination).substr(0, 1023)) {}

  private:
    const char* EventType() const override { return "ugc_download"; }
    void Fill(int32_t map, const RemoteStorageDownloadUGCResult_t& downloaded) override {
        // strnlen stops at the array's end, so a name that fills it without a closing zero is
        // still read correctly.
        std::string original(downloaded.fileName, strnlen(downloaded.fileName, sizeof downloaded.fileName));
        DS_MapAddString(map, "original_filename", original.c_str());
        DS_MapAddString(map, "dest_filename", destination_.c_str());
        DS_MapAddInt64(map, "ugc_handle", int64_t(downloaded.file));
    }
    std::string destination_;
};

// Takes a request id, arms the handler with the call the operation made, and gives the id; a call
// without a handle still gives its id, but no event follows.
template <class Handler, class... Extra>
double Request(SteamAPICall_t call, int32_t requestId, Extra... extra) {
    // The extra arguments go to the handler's constructor. The handler runs later, so it has to
    // copy any text it is given, as the download handler does.
    Steam_ArmCallResult(call, std::make_unique<Handler>(requestId, extra...));
    return requestId;
}

// A destination the game names inside the save area: no parent steps, no absolute name.
bool InsideSaveArea(const char* name) {
    // An empty name names no file, and a leading separator of either kind marks an absolute name.
    if (!*name || name[0] == '/' || name[0] == '\\') return false;
    std::string part;
    for (const char* at = name;; ++at) {
        // The closing zero counts as a separator, so the last part is checked like the others.
        // "maps/../x" is refused at its second part, whereas "a..b/c" passes because only a part
        // that is exactly ".." is a parent step.
        if (*at == '/' || *at == '\\' || *at == '\0') {
            if (part == "..") return false;
            part.clear();
            if (*at == '\0') return true;
        } else {
            part += *at;
        }
    }
}

uint64_t HandleArgument(ScriptValue* args, int32_t argc) {
    // Ids and handles are unsigned, but the game holds them as signed 64-bit numbers. One with the
    // top bit set looks negative there, and the cast gives back the same bits.
    return uint64_t(GivenInt64(args, argc, 0));
}

// Serves the fields that are plain text. SetItemField takes both a text and a number, and the 0
// fills the number, which only the visibility uses.
double SetItemText(ScriptValue* args, int32_t argc, SteamItemField field) {
    return Steam_Backend().SetItemField(HandleArgument(args, argc), field, GivenString(args, argc, 1), 0);
}

// The tag texts of the first row of an array value, in order; other kinds of element are skipped.
std::vector<const char*> TagTexts(ScriptValue* value) {
    // The vector borrows the texts from the array's strings, so it must be used while the argument
    // is alive and unchanged.
    std::vector<const char*> tags;
    if ((value->kind & VALUE_KIND_MASK) != VALUE_ARRAY || !value->arr || value->arr->rowCount < 1)
        return tags;
    const ArrayRow& row = value->arr->rows[0];
    for (int32_t i = 0; i < row.length && row.values; ++i) {
        const ScriptValue& element = row.values[i];
        // A string element without text still counts and becomes an empty tag.
        if ((element.kind & VALUE_KIND_MASK) == VALUE_STRING)
            tags.push_back(element.str && element.str->text ? element.str->text : "");
    }
    return tags;
}

void AddFlag(int32_t map, const char* key, uint32_t state, uint32_t bit) {
    // Writes 0 as well as 1, so the key exists even when the bit is clear.
    DS_MapAddDouble(map, key, (state & bit) ? 1 : 0);
}

} // namespace

void Steam_UGC_Init() {
    // Registered before the interface test below, which may return early. Shutdown can then take
    // away the same three in every case.
    Steam_RegisterCallback(RemoteStoragePublishedFileSubscribed_t::kCallbackId, OnItemSubscribed);
    Steam_RegisterCallback(RemoteStoragePublishedFileUnsubscribed_t::kCallbackId, OnItemUnsubscribed);
    Steam_RegisterCallback(ItemInstalled_t::kCallbackId, OnItemInstalled);
    SteamBackend& backend = Steam_Backend();
    if (backend.LoggedOn())
        DebugConsole->Output("Logged in steam user id %ld\n", SignedLow(backend.SteamId()));
    if (!backend.HasInterface(SteamInterface::UGC)) {
        DebugConsole->Output("SteamUGC is NULL, stopping init\n");
        return;
    }
    const uint32_t count = backend.GetNumSubscribedItems();
    DebugConsole->Output("Found %d subscribed items\n", int32_t(count));
    if (count == 0) return;
    std::vector<uint64_t> items(count);
    // Keeps only as many ids as the backend delivered, should that be fewer than the count it gave
    // before.
    items.resize(backend.GetSubscribedItems(items.data(), count));
    for (uint64_t item : items)
        UGC_WhitelistItem(item);
}

void Steam_UGC_Shutdown() {
    Steam_UnregisterCallback(RemoteStoragePublishedFileSubscribed_t::kCallbackId);
    Steam_UnregisterCallback(RemoteStoragePublishedFileUnsubscribed_t::kCallbackId);
    Steam_UnregisterCallback(ItemInstalled_t::kCallbackId);
}

VEL_BUILTIN(F_SteamUGCCreateItem) {
    if (SteamOffNumber(result)) return;
    const uint32_t appId = uint32_t(GivenInt32(args, argc, 0));
    // The id is used up even if the call gets no handle, so a number is not handed out twice.
    const int32_t requestId = Steam_TakeRequestId();
    const SteamAPICall_t call = Steam_Backend().CreateItem(appId, GivenInt32(args, argc, 1));
    ValueSetReal(result, Request<CCreateItemResultHandler>(call, requestId));
}

VEL_BUILTIN(F_SteamUGCStartItemUpdate) {
    // Unlike the neighbouring built-ins this one writes no result while the layer is off.
    if (SteamOffNothing()) return;
    const uint32_t appId = uint32_t(GivenInt32(args, argc, 0));
    // A 64-bit result keeps every bit of the handle, which the game passes back to the setters and
    // the submit.
    SteamResultInt64(result,
                     int64_t(Steam_Backend().StartItemUpdate(appId, uint64_t(GivenInt64(args, argc, 1)))));
}

VEL_BUILTIN(F_SteamUGCSetItemTitle) {
    if (SteamOffNumber(result)) return;
    ResultBool(result, SetItemText(args, argc, SteamItemField::Title));
}

VEL_BUILTIN(F_SteamUGCSetItemDescription) {
    if (SteamOffNumber(result)) return;
    ResultBool(result, SetItemText(args, argc, SteamItemField::Description));
}

VEL_BUILTIN(F_SteamUGCSetItemVisibility) {
    if (SteamOffNumber(result)) return;
    const uint64_t handle = HandleArgument(args, argc);
    // The only field set by number, so there is no text to pass.
    ResultBool(result, Steam_Backend().SetItemField(handle, SteamItemField::Visibility, nullptr,
                                                    GivenInt32(args, argc, 1)));
}

// An argument that is not an array holds no tags, so it gives 0 like an empty one.
VEL_BUILTIN(F_SteamUGCSetItemTags) {
    if (SteamOffNumber(result)) return;
    // The answer for a missing or empty tag list, which returns below without calling the backend.
    ValueSetReal(result, 0);
    const uint64_t handle = HandleArgument(args, argc);
    const std::vector<const char*> tags = TagTexts(GivenValue(args, argc, 1));
    if (tags.empty()) return;
    ResultBool(result, Steam_Backend().SetItemTags(handle, tags.data(), int32_t(tags.size())));
}

VEL_BUILTIN(F_SteamUGCSetItemContent) {
    if (SteamOffNumber(result)) return;
    const uint64_t handle = HandleArgument(args, argc);
    const char* name = GivenString(args, argc, 1);
    char path[1024] = {};
    // Getting a path is not enough; the folder must exist there. If it does not, the next step
    // reuses the buffer for the bundle location, so the save area wins when both have the folder.
    bool found = LoadSave_GetSaveFileName(path, sizeof path, name) && DirectoryExists(path);
    if (!found) found = LoadSave_GetBundleFileName(path, sizeof path, name) && DirectoryExists(path);
    if (!found) {
        DebugConsole->Output("ERROR:failed to find content directory %s\n", name);
        ValueSetReal(result, 0);
        return;
    }
    DebugConsole->Output("Found content directory: %s\n", path);
    const bool set = Steam_Backend().SetItemField(handle, SteamItemField::Content, path, 0);
    DebugConsole->Output("SetItemContent result=%d\n", set ? 1 : 0);
    // The 0 or 1 tells whether the field was accepted for this update; nothing is sent until the
    // update is submitted.
    ResultBool(result, set);
}

VEL_BUILTIN(F_SteamUGCSetItemPreview) {
    if (SteamOffNumber(result)) return;
    const uint64_t handle = HandleArgument(args, argc);
    const char* name = GivenString(args, argc, 1);
    // Same search order as for the content folder, save location before bundle, but for a single
    // file.
    const std::string path = Steam_FindGameFile(name);
    if (path.empty()) {
        DebugConsole->Output("ERROR:failed to find preview file %s\n", name);
        ValueSetReal(result, 0);
        return;
    }
    DebugConsole->Output("found preview file: %s\n", path.c_str());
    const bool set = Steam_Backend().SetItemField(handle, SteamItemField::Preview, path.c_str(), 0);
    DebugConsole->Output("SetItemPreview result=%d\n", set ? 1 : 0);
    ResultBool(result, set);
}

VEL_BUILTIN(F_SteamUGCSubmitItemUpdate) {
    if (SteamOffNumber(result)) return;
    const uint64_t handle = HandleArgument(args, argc);
    const char* note = GivenString(args, argc, 1);
    // Taken after the arguments are read and before the submit, so the id exists by the time the
    // handler is built.
    const int32_t requestId = Steam_TakeRequestId();
    const SteamAPICall_t call = Steam_Backend().SubmitItemUpdate(handle, note);
    ValueSetReal(result, Request<CSubmitItemUpdateResultHandler>(call, requestId));
}

VEL_BUILTIN(F_SteamUGCGetItemUpdateProgress) {
    static const char* const kStatusTexts[] = {
        "Invalid",          "PreparingConfig",      "PreparingContent",
        "UploadingContent", "UploadingPreviewFile", "CommittingChanges"};
    if (SteamOffNumber(result)) return;
    const uint64_t handle = HandleArgument(args, argc);
    const int32_t mapId = GivenInt32(args, argc, 1);
    uint64_t processed = 0, total = 0;
    const int32_t status = Steam_Backend().GetItemUpdateProgress(handle, &processed, &total);
    // The answer is 1 whatever the status is, even without a map; the game has to read the status
    // from the map.
    ValueSetReal(result, 1);
    if (mapId < 0) return;
    // Entries of an earlier poll are removed first, so a map can be reused from one poll to the
    // next.
    DS_MapClear(mapId);
    DS_MapAddDouble(mapId, "status_code", status);
    // Both ends are checked before the table is indexed: 3 gives "UploadingContent", while -1 or 6
    // gives "unknown". The raw number is still in "status_code".
    DS_MapAddString(mapId, "status_string", status >= 0 && status <= 5 ? kStatusTexts[status] : "unknown");
    DS_MapAddDouble(mapId, "bytes_processed", double(processed));
    DS_MapAddDouble(mapId, "bytes_total", double(total));
}

VEL_BUILTIN(F_SteamUGCSubscribeItem) {
    if (SteamOffNumber(result)) return;
    const uint64_t item = HandleArgument(args, argc);
    const int32_t requestId = Steam_TakeRequestId();
    ValueSetReal(result,
                 Request<CSubscribeItemResultHandler>(Steam_Backend().SubscribeItem(item), requestId));
}

VEL_BUILTIN(F_SteamUGCUnsubscribeItem) {
    if (SteamOffNumber(result)) return;
    const uint64_t item = HandleArgument(args, argc);
    const int32_t requestId = Steam_TakeRequestId();
    ValueSetReal(result,
                 Request<CUnsubscribeItemResultHandler>(Steam_Backend().UnsubscribeItem(item), requestId));
}

VEL_BUILTIN(F_SteamUGCNumSubscribedItems) {
    if (SteamOffNumber(result)) return;
    SteamResultUnsigned(result, Steam_Backend().GetNumSubscribedItems());
}

VEL_BUILTIN(F_SteamUGCGetSubscribedItems) {
    if (SteamOffNumber(result)) return;
    const int32_t listId = GivenInt32(args, argc, 0);
    const uint32_t count = Steam_Backend().GetNumSubscribedItems();
    // The answer for each early return below: a negative list id, a missing list or no
    // subscriptions.
    ValueSetReal(result, 0);
    if (listId < 0) return;
    // Reports a missing list with the list built-ins' own error.
    DS_ListSize(listId);
    if (!DS_GetList(listId) || count == 0) return;
    std::vector<uint64_t> items(count);
    // Capped at the vector's size so the loop cannot run past it. With room for 5 and 3 delivered,
    // 3 ids are added and 3 is the result.
    const uint32_t fetched = std::min(Steam_Backend().GetSubscribedItems(items.data(), count), count);
    for (uint32_t i = 0; i < fetched; ++i)
        DS_ListAddInt64(listId, int64_t(items[i]));
    SteamResultUnsigned(result, fetched);
}

VEL_BUILTIN(F_SteamUGCGetItemInstallInfo) {
    if (SteamOffNumber(result)) return;
    const uint64_t item = HandleArgument(args, argc);
    const int32_t mapId = GivenInt32(args, argc, 1);
    const uint32_t state = Steam_Backend().GetItemState(item);
    uint64_t size = 0;
    uint32_t timeStamp = 0;
    char folder[512] = {};
    const bool installed = Steam_Backend().GetItemInstallInfo(item, &size, folder, sizeof folder, &timeStamp);
    folder[sizeof folder - 1] = '\0';
    if (mapId >= 0) {
        // Cleared even when the item is not installed, so the map never keeps another item's
        // details and is left empty along with a result of 0.
        DS_MapClear(mapId);
        if (installed) {
            DS_MapAddDouble(mapId, "size_on_disk", double(size));
            AddFlag(mapId, "legacy_item", state, kStateLegacyItem);
            DS_MapAddString(mapId, "folder", folder);
        }
    }
    // Stands outside the map test: a game that passes a negative map id still gets the folder
    // opened.
    if (installed) AllowFolder(folder, state);
    ResultBool(result, installed);
}

VEL_BUILTIN(F_SteamUGCGetItemUpdateInfo) {
    if (SteamOffNumber(result)) return;
    const uint64_t item = HandleArgument(args, argc);
    const int32_t mapId = GivenInt32(args, argc, 1);
    uint64_t downloaded = 0, total = 0;
    const bool known = Steam_Backend().GetItemDownloadInfo(item, &downloaded, &total);
    const uint32_t state = Steam_Backend().GetItemState(item);
    if (mapId >= 0) {
        DS_MapClear(mapId);
        // Without download information the map stays empty and the result is 0, even though the
        // state was read.
        if (known) {
            AddFlag(mapId, "needs_update", state, kStateNeedsUpdate);
            AddFlag(mapId, "is_downloading", state, kStateDownloading);
            DS_MapAddDouble(mapId, "bytes_downloaded", double(downloaded));
            DS_MapAddDouble(mapId, "bytes_total", double(total));
            AddFlag(mapId, "is_legacy", state, kStateLegacyItem);
            AddFlag(mapId, "is_download_pending", state, kStateDownloadPending);
            AddFlag(mapId, "is_installed", state, kStateInstalled);
        }
    }
    ResultBool(result, known);
}

// The download lands in the save area; a name that would lead out of it (a parent step or an absolute
// name) is refused and gives -1.
VEL_BUILTIN(F_SteamUGCDownload) {
    if (SteamOffNumber(result)) return;
    const uint64_t content = HandleArgument(args, argc);
    const char* destination = GivenString(args, argc, 1);
    if (!InsideSaveArea(destination)) {
        DebugConsole->Output("steam_ugc_download: destination %s lies outside the save area\n", destination);
        ValueSetReal(result, -1);
        return;
    }
    // Taken only after the name has passed, so a refused download uses up no id and no event
    // follows it.
    const int32_t requestId = Steam_TakeRequestId();
    char path[2048];
    // The backend gets the full path in the save area, while the handler gets the game's own name
    // to report as "dest_filename".
    snprintf(path, sizeof path, "%s%s", GetSavePrePend(), destination);
    const SteamAPICall_t call = Steam_Backend().UGCDownloadToLocation(content, path, 0);
    ValueSetReal(result, Request<CUGCDownloadResultHandler>(call, requestId, destination));
}
