// The async request list of LoadSaveFOpen.h.
#include "Base/LoadSaveFOpen.h"

#include <cstdlib>
#include <cstring>
#include "Buffer/Buffer_Manager.h"
#include "Function/Function_Data_Structures.h"
#include "Platform/MemoryManager.h"
#include "Platform/Mutex.h"
#include "Support/Support_Data_Structures.h"
#include "Variable/Variable_Instance.h"
#include "IO/LoadSaveFOpen_Async.h"

// Collects results that arrive late and passes them to the game from one place. A record links
// itself in its constructor and waits until its state becomes finished; Async_HandleList then
// unlinks it, has its callback build the map, raises the event, runs the clean-up and deletes it.
// Posted map events take the same path but are marked finished as soon as they are made.
HTTP_REQ_CONTEXT* AsyncRequestList = nullptr;
int32_t AsyncRequestIdCounter = 0;

namespace {

Mutex* HttpMutex() {
    // Made on first use; the language guarantees that threads arriving together get the same one.
    static Mutex* mutex = Mutex_Init("HttpMutex");
    return mutex;
}

// What a posted map event carries.
struct AsyncEventRecord {
    int32_t mapId;
    int32_t subtype;
    // -1 when the event has no buffer; the clean-up then deletes none.
    int32_t bufferId;
};

int32_t Async_MapEventResult(HTTP_REQ_CONTEXT*, void* userData, int32_t* mapId) {
    const auto* event = static_cast<const AsyncEventRecord*>(userData);
    *mapId = event->mapId;
    return event->subtype;
}

void Async_MapEventCleanup(HTTP_REQ_CONTEXT* record) {
    auto* event = static_cast<AsyncEventRecord*>(record->userData);
    if (!event) return;
    // Normally gone already: the async phase destroys the map after its event.
    if (DS_GetMap(event->mapId)) DS_MapDestroy(event->mapId);
    if (event->bufferId >= 0) Buffer_Delete(event->bufferId);
    delete event;
    // A second clean-up of the same record stops at the null test above.
    record->userData = nullptr;
}

HTTP_REQ_CONTEXT* PostMapEvent(int32_t mapId, int32_t bufferId, int32_t subtype) {
    auto* event = new AsyncEventRecord{mapId, subtype, bufferId};
    // Size 0 means no result block is allocated, and appending puts the event behind the records
    // already waiting.
    auto* record = new HTTP_REQ_CONTEXT(nullptr, 0, Async_MapEventResult, Async_MapEventCleanup, event, true);
    record->state = ASYNC_STATE_FINISHED;
    return record;
}

// While a response arrives, every frame tells the game how far it got.
void RaiseProgress(HTTP_REQ_CONTEXT* record, void (*raise)(int32_t)) {
    AsyncLoadMap = CreateDsMap(5, "id", double(record->id), nullptr, "status", 1.0, nullptr, "url", 0.0,
                               record->url ? record->url : "", "contentLength", double(record->contentLength),
                               nullptr, "sizeDownloaded", double(record->dataLength), nullptr);
    raise(ASYNC_EVENT_HTTP);
    // The event's code may have destroyed the map itself, so it is looked up again first.
    if (AsyncLoadMap >= 0 && DS_GetMap(AsyncLoadMap)) DS_MapDestroy(AsyncLoadMap);
    AsyncLoadMap = -1;
}

void Unlink(HTTP_REQ_CONTEXT* record) {
    // Walking the links instead of the records lets the head be removed like any other; a record
    // not on the list changes nothing.
    for (HTTP_REQ_CONTEXT** link = &AsyncRequestList; *link; link = &(*link)->next) {
        if (*link == record) {
            *link = record->next;
            record->next = nullptr;
            return;
        }
    }
}

// Hands out one finished record and deletes it; the list has already let go of it.
void HandOut(HTTP_REQ_CONTEXT* record, void (*raise)(int32_t)) {
    AsyncLoadMap = -1;
    if (record->resultCallback) {
        const int32_t subtype = record->resultCallback(record, record->userData, &AsyncLoadMap);
        // A subtype below 60 raises no event, but the map and the record are still disposed of
        // below.
        if (subtype >= 60) raise(subtype);
    }
    if (AsyncLoadMap >= 0 && DS_GetMap(AsyncLoadMap)) DS_MapDestroy(AsyncLoadMap);
    AsyncLoadMap = -1;
    // The clean-up runs before the delete because it still reads the record, such as its userData.
    if (record->cleanupCallback) record->cleanupCallback(record);
    delete record;
}

} // namespace

void HttpMutex_Lock() {
    Mutex_Lock(HttpMutex());
}

void HttpMutex_Unlock() {
    Mutex_Unlock(HttpMutex());
}

HTTP_REQ_CONTEXT::HTTP_REQ_CONTEXT(const char* requestUrl, int32_t resultSize, AsyncResultCallback result,
                                   AsyncCleanupCallback cleanup, void* user, bool append)
    : resultCallback(result), cleanupCallback(cleanup), userData(user) {
    // Held until the constructor ends, so linking and taking the id happen as one step for other
    // threads.
    HttpMutex_Guard http;
    DsMutex_Lock ds;
    if (resultSize > 0) {
        data = static_cast<uint8_t*>(VEL_ALLOC(uint32_t(resultSize), false));
        std::memset(data, 0xFF, size_t(resultSize));
        dataCapacity = resultSize;
    }
    // Appending to an empty list is the same as inserting at the head, which also spares the walk
    // below from a null start.
    if (!append || !AsyncRequestList) {
        next = AsyncRequestList;
        AsyncRequestList = this;
    } else {
        HTTP_REQ_CONTEXT* last = AsyncRequestList;
        while (last->next)
            last = last->next;
        last->next = this;
    }
    if (requestUrl) url = strdup(requestUrl);
    id = AsyncRequestIdCounter++;
    headersMap = DS_MapCreate();
}

HTTP_REQ_CONTEXT::~HTTP_REQ_CONTEXT() {
    HttpMutex_Guard http;
    MemoryManager_Free(data);
    free(url);
    if (headersMap != -1) DS_MapDestroy(headersMap);
}

void HTTP_REQ_CONTEXT::ParseHeaders(char* text) {
    DsMutex_Lock ds;
    if (!text || !DS_GetMap(headersMap)) return;
    char* rest = nullptr;
    // strtok_r treats a run of CR and LF as one separator, so blank lines never appear as lines.
    for (char* line = strtok_r(text, "\r\n", &rest); line; line = strtok_r(nullptr, "\r\n", &rest)) {
        char* separator = std::strstr(line, ": ");
        if (!separator) continue; // the status line
        *separator = '\0';
        // Cutting at the separator makes "Content-Type: text/html" the name "Content-Type" and the
        // value "text/html"; the 2 skips the colon and the blank.
        DS_MapAddStringLocked(headersMap, line, separator + 2);
    }
}

HTTP_REQ_CONTEXT* Async_PostMapEvent(int32_t mapId, int32_t subtype) {
    return PostMapEvent(mapId, -1, subtype);
}

void Async_PostMapEventWithBuffer(int32_t mapId, int32_t bufferId, int32_t subtype) {
    PostMapEvent(mapId, bufferId, subtype);
}

bool Async_IsRaisedSubtype(int32_t subtype) {
    return (subtype >= 60 && subtype <= 64) || subtype == 67 || (subtype >= 69 && subtype <= 75);
}

void Async_HandleList(void (*raise)(int32_t subtype)) {
    // Both locks stay held while events run, and deleting a record locks "HttpMutex" again, so
    // that mutex must let its own thread enter more than once.
    HttpMutex_Guard http;
    DsMutex_Lock ds;
    HTTP_REQ_CONTEXT* record = AsyncRequestList;
    while (record) {
        // The step comes first, so a record that it finishes is handed out in this same pass.
        if (record->active && record->stepCallback) record->stepCallback(record);
        if (record->active && record->state == ASYNC_STATE_RECEIVING && record->resultCallback)
            RaiseProgress(record, raise);
        if (record->active && record->state == ASYNC_STATE_FINISHED) {
            Unlink(record);
            HandOut(record, raise);
            record = AsyncRequestList; // an event may have posted or removed records
            continue;
        }
        record = record->next;
    }
}

void Async_ClearList() {
    HttpMutex_Guard http;
    while (HTTP_REQ_CONTEXT* record = AsyncRequestList) {
        // The head moves on before the clean-up runs, so the callback finds a list without this
        // record. Result callbacks are not called and no event is raised.
        AsyncRequestList = record->next;
        if (record->cleanupCallback) record->cleanupCallback(record);
        delete record;
    }
}
