// Cloud files: written from a text or a local file, read back as text, tested, sized, deleted and
// shared; and the older workshop publishing, which shares a cloud file (and its preview) and then
// publishes them, reporting only in the log.
#include "Base/LoadSave.h"
#include "Platform/MemoryManager.h"
#include "Base/Console.h"
#include "Steam/Steam_Callbacks.h"
#include "Steam/Steam_Results.h"
#include "Steam/Steam_Services.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// The only result code the handlers below count as success; any other value is printed as an error
// number.
constexpr int32_t kResultOK = 1;
constexpr uint32_t kAllPlatforms = 0xFFFFFFFFu;
constexpr int32_t kVisibilityPublic = 0;
constexpr int32_t kFileTypeCommunity = 0;

// One record serves the whole publish, from the first share to the publish result. The share
// answers and the publish handler find their work here rather than carrying it, so only one
// publish can run at a time and every way it can end has to clear inProgress.
struct PublishState {
    // Set once a publish has passed its checks. While it is true PublishWorkshopFile turns a new
    // request away.
    bool inProgress = false;
    // Remembers a failed share until the other share has answered too, whichever comes first.
    bool shareFailed = false;
    // Shares that hold a handle and have not answered yet; the publish moves on when this falls
    // back to 0.
    int32_t sharesPending = 0;
    // Owned copies, because PublishSharedFiles reads them long after the built-in that received
    // the texts has returned.
    std::string file, preview, title, description;
    SteamAPICall_t publishCall = 0; // the publish holder's armed call
};
PublishState Publish;

// Both ways of writing a cloud file end here. The platform setting is applied only after the write
// has succeeded, and its own outcome does not change the answer.
bool WriteCloudFile(const char* name, const void* bytes, int32_t size) {
    SteamBackend& backend = Steam_Backend();
    backend.FileForget(name);
    if (!backend.FileWrite(name, bytes, size)) return false;
    backend.SetSyncPlatforms(name, kAllPlatforms);
    return true;
}

class CFileShareResultHandler final : public SteamCallResult<RemoteStorageFileShareResult_t> {
  public:
    // Tells the outcome in the log only; no event reaches the game. The transport failure is
    // tested first because the result code means nothing when the call itself did not get through.
    SteamAPICall_t Handle(const RemoteStorageFileShareResult_t& shared, bool ioFailure) override {
        if (ioFailure)
            DebugConsole->Output("File share failed : IO Failure\n");
        else if (shared.result == kResultOK)
            DebugConsole->Output("File share success\n");
        else
            DebugConsole->Output("File share failed with error: %d\n", shared.result);
        return 0;
    }
};

class RemoteStorageCallbacks final : public SteamCallResult<RemoteStoragePublishFileResult_t> {
  public:
    SteamAPICall_t Handle(const RemoteStoragePublishFileResult_t& published, bool ioFailure) override {
        if (!ioFailure && published.result == kResultOK)
            DebugConsole->Output("workshop publish success\n");
        else
            DebugConsole->Output("Error publishing to workshop - error code %d\n", published.result);
        // Cleared on success and failure alike, so the next publish can start.
        Publish.inProgress = false;
        Publish.publishCall = 0;
        return 0;
    }
};

// Runs when the last pending share has answered and none failed. It passes the cloud file names,
// not the handles the shares returned; a publish without a preview passes an empty preview name.
void PublishSharedFiles() {
    // The record has room for one handle, so a call still stored there is disarmed before it is
    // overwritten and can no longer answer for the new publish.
    Steam_DisarmCallResult(Publish.publishCall);
    Publish.publishCall = Steam_Backend().PublishWorkshopFile(
        Publish.file.c_str(), Publish.preview.c_str(), Steam_Backend().AppId(), Publish.title.c_str(),
        Publish.description.c_str(), kVisibilityPublic, kFileTypeCommunity);
    if (Publish.publishCall == 0) {
        // No result will ever come, so the publish ends here rather than blocking every later one.
        DebugConsole->Output("Error publishing to workshop - error code %d\n", 0);
        Publish.inProgress = false;
        return;
    }
    Steam_ArmCallResult(Publish.publishCall, std::make_unique<RemoteStorageCallbacks>());
}

// Counts down the armed shares. With a file and a preview the count starts at 2: the first answer
// leaves 1 and returns, the second leaves 0 and decides. If either failed, the publish ends
// without calling PublishSharedFiles.
void ShareAnswered(bool failed) {
    if (failed) Publish.shareFailed = true;
    // A failure waits for the remaining share as well; ending early would let that late answer
    // count against the next publish.
    if (--Publish.sharesPending > 0) return;
    if (Publish.shareFailed)
        Publish.inProgress = false;
    else
        PublishSharedFiles();
}

class CPublishShareResultHandler final : public SteamCallResult<RemoteStorageFileShareResult_t> {
  public:
    SteamAPICall_t Handle(const RemoteStorageFileShareResult_t& shared, bool ioFailure) override {
        // Starts as failed, so only the branch that saw a good result can turn it round.
        bool failed = true;
        if (ioFailure)
            DebugConsole->Output("File share failed: IO Failure\n");
        else if (shared.result != kResultOK)
            DebugConsole->Output("File share failed with error: %d\n", shared.result);
        else {
            DebugConsole->Output("File share success\n");
            failed = false;
        }
        ShareAnswered(failed);
        return 0;
    }
};

// A share whose call gives no handle never answers: it counts as failed at once.
void SharePublishFile(const char* name) {
    // Counted before the request is made and taken back below if no handle comes, so the count
    // holds just the shares that will answer.
    ++Publish.sharesPending;
    const SteamAPICall_t call = Steam_Backend().FileShare(name);
    if (call == 0) {
        DebugConsole->Output("File share failed: IO Failure\n");
        // The flag outlives this call: if the file's share fails here while the preview's share is
        // armed, the preview's answer brings the count to 0, finds the flag and ends the publish.
        Publish.shareFailed = true;
        --Publish.sharesPending;
        return;
    }
    Steam_ArmCallResult(call, std::make_unique<CPublishShareResultHandler>());
}

// Gives 1 once the publish has been started and 0 when it is refused. The 1 says nothing about the
// outcome, since the shares and the publish finish later and report in the log. All checks come
// before the record is touched, so a refused request leaves a running publish alone.
double PublishWorkshopFile(const char* file, const char* preview, const char* title,
                           const char* description) {
    SteamBackend& backend = Steam_Backend();
    if (Publish.inProgress) {
        DebugConsole->Output("Workshop publish already in progress...\n");
        return 0;
    }
    for (const char* name : {file, preview}) {
        // The preview is optional: an empty name means none and is not looked up.
        if (name == preview && !*preview) continue;
        if (!backend.FileExists(name)) {
            DebugConsole->Output("Write file \"%s\" to remote storage first\n", name);
            return 0;
        }
    }
    if (!backend.LoggedOn()) {
        DebugConsole->Output("Workshop publish error - user must be logged on\n");
        return 0;
    }
    DebugConsole->Output("workshop publish - uploading to cloud...\n");
    // The record is filled completely before the first share, because SharePublishFile changes the
    // count and the flag and the handlers read the rest.
    Publish.inProgress = true;
    Publish.shareFailed = false;
    Publish.sharesPending = 0;
    Publish.file = file;
    Publish.preview = preview;
    Publish.title = title;
    Publish.description = description;
    SharePublishFile(file);
    if (*preview) SharePublishFile(preview);
    // Nothing pending here means no share got a handle. No handler will come to clear the flag, so
    // it is cleared now.
    if (Publish.sharesPending == 0) Publish.inProgress = false;
    return 1;
}

// The file's bytes and a zero after them; false when it cannot be read.
bool ReadLocalFile(const std::string& path, std::vector<char>* bytes) {
    FILE* file = LoadSave_FileOpen(path.c_str(), "rb");
    if (!file) return false;
    fseek(file, 0, SEEK_END);
    // ftell gives -1 on failure; that becomes 0, so the buffer size below stays valid.
    const long size = std::max(ftell(file), 0L);
    fseek(file, 0, SEEK_SET);
    bytes->assign(size_t(size) + 1, '\0');
    const size_t read = fread(bytes->data(), 1, size_t(size), file);
    fclose(file);
    // Cut to what was really read: if 10 bytes were expected and 7 came, the vector holds 8, the
    // last being the zero. Callers take size() - 1 as the length.
    bytes->resize(read + 1);
    (*bytes)[read] = '\0';
    return true;
}

} // namespace

void Steam_RemoteStorage_Init() {
    Publish = PublishState{};
}

void Steam_RemoteStorage_Shutdown() {
    // Disarmed before the record is reset, as the reset loses the handle.
    Steam_DisarmCallResult(Publish.publishCall);
    Publish = PublishState{};
}

VEL_BUILTIN(F_SteamIsCloudEnabledForApp) {
    if (SteamOffNumber(result)) return;
    ResultBool(result, Steam_Backend().IsCloudEnabledForApp());
}

VEL_BUILTIN(F_SteamIsCloudEnabledForAccount) {
    if (SteamOffNumber(result)) return;
    ResultBool(result, Steam_Backend().IsCloudEnabledForAccount());
}

VEL_BUILTIN(F_SteamFilePersisted) {
    if (SteamOffNumber(result)) return;
    ResultBool(result, Steam_Backend().FilePersisted(GivenString(args, argc, 0)));
}

VEL_BUILTIN(F_SteamGetQuotaTotal) {
    if (SteamOffNumber(result)) return;
    uint64_t total = 0, available = 0;
    Steam_Backend().GetQuota(&total, &available);
    ValueSetReal(result, int32_t(total));
}

VEL_BUILTIN(F_SteamGetQuotaFree) {
    if (SteamOffNumber(result)) return;
    uint64_t total = 0, available = 0;
    Steam_Backend().GetQuota(&total, &available);
    ValueSetReal(result, int32_t(available));
}

// A size past the end of the text is cut to the text, so nothing beyond it is read.
VEL_BUILTIN(F_SteamFileWrite) {
    if (SteamOffNumber(result)) return;
    const char* name = GivenString(args, argc, 0);
    const char* data = GivenString(args, argc, 1);
    // A negative size becomes 0. For the text "hello" a size of 3 writes "hel", 10 writes all 5
    // bytes and -3 writes none.
    const int32_t size = std::clamp(GivenInt32(args, argc, 2), 0, int32_t(std::strlen(data)));
    ResultBool(result, WriteCloudFile(name, data, size));
}

VEL_BUILTIN(F_SteamFileWriteFile) {
    if (SteamOffNumber(result)) return;
    const char* name = GivenString(args, argc, 0);
    const char* localName = GivenString(args, argc, 1);
    const std::string path = Steam_FindGameFile(localName);
    if (path.empty()) {
        DebugConsole->Output("Failed to find local file %s\n", localName);
        ValueSetReal(result, 0);
        return;
    }
    std::vector<char> bytes;
    if (!ReadLocalFile(path, &bytes)) {
        DebugConsole->Output("ERROR!!! :: Failed to open file: %s\n", path.c_str());
        ValueSetReal(result, 0);
        return;
    }
    // The zero that ReadLocalFile appends is not part of the file, so it is left out of the
    // length.
    ResultBool(result, WriteCloudFile(name, bytes.data(), int32_t(bytes.size() - 1)));
}

// The text ends at the file's first zero byte.
VEL_BUILTIN(F_SteamFileRead) {
    if (SteamOffText(result)) return;
    const char* name = GivenString(args, argc, 0);
    SteamBackend& backend = Steam_Backend();
    if (!backend.FileExists(name)) {
        DebugConsole->Output("File read failed: file does not exist\n");
        SteamResultText(result, "");
        return;
    }
    const int32_t size = backend.GetFileSize(name);
    // INT32_MAX is turned away because size + 1 below would overflow.
    if (size <= 0 || size == INT32_MAX) {
        SteamResultText(result, "");
        return;
    }
    std::vector<char> bytes(size_t(size) + 1, '\0');
    // Asks for one byte more than the reported size. For a size of 10, a read of 10 leaves the
    // eleventh byte as the closing zero; a read of 11 means the file is longer than reported and
    // the text has no end, so anything but an exact match gives "".
    const int32_t read = backend.FileRead(name, bytes.data(), size + 1);
    SteamResultText(result, read == size ? bytes.data() : "");
}

VEL_BUILTIN(F_SteamFileDelete) {
    if (SteamOffNumber(result)) return;
    ResultBool(result, Steam_Backend().FileDelete(GivenString(args, argc, 0)));
}

VEL_BUILTIN(F_SteamFileExists) {
    if (SteamOffNumber(result)) return;
    ResultBool(result, Steam_Backend().FileExists(GivenString(args, argc, 0)));
}

VEL_BUILTIN(F_SteamFileSize) {
    if (SteamOffNumber(result)) return;
    ValueSetReal(result, Steam_Backend().GetFileSize(GivenString(args, argc, 0)));
}

VEL_BUILTIN(F_SteamFileShare) {
    if (SteamOffNumber(result)) return;
    const char* name = GivenString(args, argc, 0);
    SteamBackend& backend = Steam_Backend();
    if (!backend.LoggedOn()) {
        DebugConsole->Output("File share failed: must be logged on\n");
        ValueSetReal(result, 0);
        return;
    }
    if (!backend.FileExists(name)) {
        DebugConsole->Output("File share failed: \"%s\" does not exist, must write first\n", name);
        ValueSetReal(result, 0);
        return;
    }
    DebugConsole->Output("Uploading %s to cloud...\n", name);
    Steam_ArmCallResult(backend.FileShare(name), std::make_unique<CFileShareResultHandler>());
    // Says that the upload was requested; whether it worked is only logged later by the handler.
    ValueSetReal(result, 1);
}

VEL_BUILTIN(F_SteamPublishWorkshopFile) {
    if (SteamOffNumber(result)) return;
    ValueSetReal(result, PublishWorkshopFile(GivenString(args, argc, 0), GivenString(args, argc, 1),
                                             GivenString(args, argc, 2), GivenString(args, argc, 3)));
}
