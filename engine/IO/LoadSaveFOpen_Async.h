#pragma once
// The async request list: what finishes after the call that started it.

#include <cstdint>

// ---- The async request list ----
// Everything that finishes later than the call that started it reaches the game through this list: once
// per frame the async phase hands each finished record's map to the game as async_load. Linked,
// unlinked and deleted only under "HttpMutex", which is taken before "DsMutex".

void HttpMutex_Lock();
void HttpMutex_Unlock();
class HttpMutex_Guard {
  public:
    HttpMutex_Guard() { HttpMutex_Lock(); }
    ~HttpMutex_Guard() { HttpMutex_Unlock(); }
    HttpMutex_Guard(const HttpMutex_Guard&) = delete;
    HttpMutex_Guard& operator=(const HttpMutex_Guard&) = delete;
};

struct HTTP_REQ_CONTEXT;
// Builds the result map, stores its id and answers the async event subtype to raise (60 to 75).
using AsyncResultCallback = int32_t (*)(HTTP_REQ_CONTEXT* record, void* userData, int32_t* mapId);
using AsyncCleanupCallback = void (*)(HTTP_REQ_CONTEXT* record);
using AsyncStepCallback = void (*)(HTTP_REQ_CONTEXT* record);

constexpr int32_t ASYNC_STATE_CREATED = 1;
constexpr int32_t ASYNC_STATE_RECEIVING = 3; // response headers read, body arriving
constexpr int32_t ASYNC_STATE_FINISHED = 7;
// The asynchronous other-event of a request's result and of its progress.
constexpr int32_t ASYNC_EVENT_HTTP = 62;
// The asynchronous other-event of a picture downloaded for a sprite or a background.
constexpr int32_t ASYNC_EVENT_IMAGE_LOADED = 60;

struct HTTP_REQ_CONTEXT {
    HTTP_REQ_CONTEXT* next = nullptr;
    uint8_t active = 1;
    int32_t state = 1;
    AsyncResultCallback resultCallback = nullptr;
    AsyncCleanupCallback cleanupCallback = nullptr;
    AsyncStepCallback stepCallback = nullptr;
    void* userData = nullptr;
    char* url = nullptr;
    int32_t id = 0;
    int32_t httpStatus = 200;
    int32_t headersMap = -1;
    int32_t kindWord = 0;
    uint8_t* data = nullptr; // a memory-manager block
    int32_t dataCapacity = 0;
    int32_t dataLength = 0;
    int32_t contentLength = -1;

    // Links the record at the head (or at the tail when appending) and gives it the next id.
    HTTP_REQ_CONTEXT(const char* url, int32_t resultSize, AsyncResultCallback result,
                     AsyncCleanupCallback cleanup, void* userData, bool append);
    virtual ~HTTP_REQ_CONTEXT();
    HTTP_REQ_CONTEXT(const HTTP_REQ_CONTEXT&) = delete;
    HTTP_REQ_CONTEXT& operator=(const HTTP_REQ_CONTEXT&) = delete;

    // Adds the "Name: value" lines of a response's header text to headersMap (the first of a repeated
    // name stays); the text is cut in place. Takes "DsMutex" only, so a worker thread may call it.
    void ParseHeaders(char* text);
};

extern HTTP_REQ_CONTEXT* AsyncRequestList;
// Ids of requests, unique over the run; the first request has id 0.
extern int32_t AsyncRequestIdCounter;

// A finished event carrying a ready-made map, raised after the records already waiting.
HTTP_REQ_CONTEXT* Async_PostMapEvent(int32_t mapId, int32_t subtype);
// The same with a buffer that is deleted together with the event.
void Async_PostMapEventWithBuffer(int32_t mapId, int32_t bufferId, int32_t subtype);
// The async phase: steps every record, raises the progress event of each record still receiving, hands
// out the finished ones in list order (async_load set to the map while `raise` runs the event) and
// deletes them.
void Async_HandleList(void (*raise)(int32_t subtype));
// The asynchronous other-event subtypes the async phase raises (60 to 64, 67 and 69 to 75).
bool Async_IsRaisedSubtype(int32_t subtype);
// Deletes every record (shutdown and tests).
void Async_ClearList();
