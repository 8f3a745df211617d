// The HTTP client: request records on the async request list, run by worker threads over host/http.
#include "Base/LoadSave.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>
#include "Graphics/Graphics_ImageDecode.h"
#include "Platform/MemoryManager.h"
#include "Platform/Thread.h"
#include "Base/Console.h"
#include "Support/Support_Data_Structures.h"
#include "host/http/Http.h"
#include "IO/LoadSave_Http.h"

bool HttpInUse = false;

namespace {

constexpr char kUserAgent[] = "Vellmark HTTP";
constexpr int32_t STATE_SENT = 5, STATE_SENT_POST = 6;

// A request of the HTTP client: the base record with what its worker needs.
struct HTTP_REQ_CONTEXT_WIN32 : HTTP_REQ_CONTEXT {
    HTTP_REQ_CONTEXT_WIN32(const char* url, int32_t waitingState, AsyncResultCallback completion,
                           AsyncCleanupCallback cleanup, void* userData)
        : HTTP_REQ_CONTEXT(url, HTTP_RESULT_BLOCK, completion, cleanup, userData, false),
          waitState(waitingState) {}

    int32_t waitState;         // the state it waits in for a worker, by its kind
    std::vector<uint8_t> body; // the request body
    std::string headerText;    // form posts and custom requests: header lines, CR LF ended
    std::string errorText;     // written by the worker when the request failed
    std::atomic<bool> stop{false};

    virtual const char* Method() const { return waitState == HTTP_STATE_WAIT_POST ? "POST" : nullptr; }
};

// A request of http_request: its own method and header lines.
struct HTTP_REQ_CONTEXT_FULL : HTTP_REQ_CONTEXT_WIN32 {
    using HTTP_REQ_CONTEXT_WIN32::HTTP_REQ_CONTEXT_WIN32;
    std::string method;
    const char* Method() const override { return method.c_str(); }
};

struct HttpWorkerThread : CThread {
    HTTP_REQ_CONTEXT_WIN32* record = nullptr;
};

HttpWorkerThread* g_workers[HTTP_MAX_WORKERS];
int32_t g_workerCount = 0;

// Read by the workers as they start, set by the main thread (and tests).
std::mutex g_limitsMutex;
HttpLimits g_limits;

// The state once the request went out: a custom method other than GET and POST keeps 1.
int32_t SentState(const HTTP_REQ_CONTEXT_WIN32* record) {
    if (record->waitState != HTTP_STATE_WAIT_CUSTOM) return STATE_SENT;
    const char* method = record->Method();
    if (std::strcmp(method, "POST") == 0) return STATE_SENT_POST;
    if (std::strcmp(method, "GET") == 0) return STATE_SENT;
    return record->state;
}

// The value of a header among raw header lines (its name in any case, with the colon), blanks before
// it skipped; null when no line names it.
const char* HeaderValue(const std::string& raw, const char* name) {
    const size_t nameLength = std::strlen(name);
    for (size_t line = 0; line < raw.size();) {
        const size_t end = raw.find_first_of("\r\n", line);
        const size_t length = (end == std::string::npos ? raw.size() : end) - line;
        if (length > nameLength && strncasecmp(raw.c_str() + line, name, nameLength) == 0) {
            const char* value = raw.c_str() + line + nameLength;
            while (*value == ' ' || *value == '\t')
                ++value;
            return value;
        }
        if (end == std::string::npos) break;
        line = end + 1;
    }
    return nullptr;
}

// The Content-Length of raw header lines, -1 when there is none, it is no number, or a transfer coding
// (which alone says where the body ends) is named as well.
int64_t AnnouncedLength(const std::string& raw) {
    const char* digits = HeaderValue(raw, "content-length:");
    if (!digits || HeaderValue(raw, "transfer-encoding:")) return -1;
    int64_t value = 0;
    int count = 0;
    // A length past 18 digits is past anything a record holds: it counts as the largest.
    for (; *digits >= '0' && *digits <= '9'; ++digits, ++count)
        value = count < 18 ? value * 10 + (*digits - '0') : INT64_MAX;
    return count > 0 ? value : -1;
}

// Makes the result block hold `capacity` bytes, keeping what arrived; false when it cannot be had.
bool GrowResult(HTTP_REQ_CONTEXT_WIN32* record, int64_t capacity) {
    void* grown = MemoryManager_Grow(record->data, uint32_t(capacity), uint32_t(record->dataLength), __FILE__,
                                     __LINE__);
    if (!grown) return false;
    HttpMutex_Guard http;
    record->data = static_cast<uint8_t*>(grown);
    record->dataCapacity = int32_t(capacity);
    return true;
}

// A body no one reads again: its pages go back to the system at once.
void DropResult(HTTP_REQ_CONTEXT* record) {
    MemoryManager_FreeAndGiveBack(record->data);
    record->data = nullptr;
    record->dataCapacity = record->dataLength = 0;
}

// Fills a record from its transfer, on the worker thread. The fields the async phase reads while
// the worker runs change under "HttpMutex".
class RecordReceiver final : public host::http::Receiver {
  public:
    RecordReceiver(HTTP_REQ_CONTEXT_WIN32* record, int64_t resultLimit)
        : m_record(record), m_resultLimit(resultLimit) {}

    void Headers(int32_t status, std::string& raw) override {
        const int64_t announced = AnnouncedLength(raw);
        m_status = status;
        m_announced = announced;
        {
            HttpMutex_Guard http;
            m_record->httpStatus = status;
        }
        m_record->ParseHeaders(raw.data());
        // The body is read into one block of the length announced, within the result limit, which never
        // has to grow. What is never written of a claim the body does not bear out costs address space
        // only. A body of no announced length grows by half again as it arrives, in a block whose pages
        // move with it (see MemoryManager_Grow), so it holds no more than its bytes either.
        if (announced >= 0 && announced <= m_resultLimit && announced + 1 > m_record->dataCapacity)
            GrowResult(m_record, announced + 1);
        HttpMutex_Guard http;
        m_record->state = ASYNC_STATE_RECEIVING;
        if (announced >= 0 && announced <= INT32_MAX) m_record->contentLength = int32_t(announced);
    }

    bool Body(const uint8_t* bytes, size_t size, std::string* stopReason) override {
        const int64_t needed = int64_t(m_record->dataLength) + int64_t(size);
        const bool announcedTooLarge = m_announced > m_resultLimit;
        if (announcedTooLarge || needed > m_record->dataCapacity) {
            const int64_t capacity =
                announcedTooLarge ? -1 : Http_GrownCapacity(m_record->dataCapacity, needed);
            if (capacity < 0 || !GrowResult(m_record, capacity)) {
                *stopReason = "the response is larger than " + std::to_string(m_resultLimit) + " bytes";
                return false;
            }
        }
        std::memcpy(m_record->data + m_record->dataLength, bytes, size);
        HttpMutex_Guard http;
        m_record->dataLength = int32_t(needed);
        return true;
    }

    bool Cancelled() override { return m_record->stop.load(); }

    // A body that ended before the length its headers announced is a broken-off response, even when
    // the transfer library took the length for no length at all. Responses that carry no body (to
    // HEAD, 204, 304, an interim one) are whole without it.
    std::string ShortBody(const char* method) const {
        const bool bodiless = (method && std::strcmp(method, "HEAD") == 0) || m_status == 204 ||
                              m_status == 304 || (m_status >= 100 && m_status < 200);
        const int64_t received = m_record->dataLength;
        if (bodiless || m_announced < 0 || received >= m_announced) return {};
        return "InternetReadFile: the response ended after " + std::to_string(received) + " of the " +
               (m_announced == INT64_MAX ? std::string("more than 10^18") : std::to_string(m_announced)) +
               " bytes it announced";
    }

  private:
    HTTP_REQ_CONTEXT_WIN32* m_record;
    int64_t m_resultLimit;
    int32_t m_status = 0;
    int64_t m_announced = -1;
};

// A method is one token of the request line: a blank or a line break in it would write a request of
// the script's own making.
bool IsMethodToken(const char* method) {
    if (!method) return true;
    if (!*method) return false;
    for (const char* c = method; *c; ++c) {
        const bool letterOrDigit =
            (*c >= 'A' && *c <= 'Z') || (*c >= 'a' && *c <= 'z') || (*c >= '0' && *c <= '9');
        if (!letterOrDigit && !std::strchr("!#$%&'*+-.^_`|~", *c)) return false;
    }
    return true;
}

// The worker: only its own record and its own transfer.
uint32_t HttpWorker(CThread* thread) {
    HTTP_REQ_CONTEXT_WIN32* record = static_cast<HttpWorkerThread*>(thread)->record;
    if (!IsMethodToken(record->Method())) {
        record->errorText = "HttpOpenRequest: the method is not a valid token";
        return 1;
    }
    {
        HttpMutex_Guard http;
        record->state = SentState(record);
    }
    host::http::Request request;
    request.url = record->url;
    request.method = record->Method();
    request.headerText = record->headerText.empty() ? nullptr : record->headerText.c_str();
    request.body = record->body.data();
    request.bodyLength = record->body.size();
    request.userAgent = kUserAgent;
    const HttpLimits limits = Http_GetLimits();
    request.timeLimitMilliseconds = limits.transferMilliseconds;
    RecordReceiver receiver(record, limits.resultBytes);
    record->errorText = host::http::Perform(request, receiver);
    if (record->errorText.empty()) record->errorText = receiver.ShortBody(request.method);
    return record->errorText.empty() ? 0 : 1;
}

// Starts a worker for the record unless eight run. A worker that cannot be made is reported and its
// record dropped; true then as well, since the record is gone.
bool HttpThread_Start(HTTP_REQ_CONTEXT_WIN32* record) {
    if (g_workerCount >= HTTP_MAX_WORKERS) return false;
    auto* worker = new HttpWorkerThread;
    worker->record = record;
    if (!Thread_Start(worker, HttpWorker, 0, -1)) {
        DebugConsole->Output("Create Http Thread: %s\n", std::strerror(int(worker->lastError)));
        delete worker;
        if (record->cleanupCallback) record->cleanupCallback(record);
        HttpFreeContext(record);
        return true;
    }
    g_workers[g_workerCount++] = worker;
    return true;
}

// The oldest waiting request (the list is newest first) goes to a worker; false when none waits.
bool HttpThread_StartDeferred() {
    HTTP_REQ_CONTEXT_WIN32* oldest = nullptr;
    {
        HttpMutex_Guard http;
        for (HTTP_REQ_CONTEXT* record = AsyncRequestList; record; record = record->next) {
            auto* request = dynamic_cast<HTTP_REQ_CONTEXT_WIN32*>(record);
            if (request && request->active && request->state == request->waitState) oldest = request;
        }
        if (!oldest) return false;
        oldest->state = ASYNC_STATE_CREATED;
    }
    HttpThread_Start(oldest);
    return true;
}

// The root of every request: the library opened once for the whole run.
bool OpenRoot() {
    static bool opened = false;
    if (opened) return true;
    std::string error;
    if (!host::http::Open(&error)) {
        DebugConsole->Output("%s\n", error.c_str());
        return false;
    }
    opened = true;
    return true;
}

bool Start(HTTP_REQ_CONTEXT_WIN32* record) {
    if (HttpThread_Start(record)) return true;
    record->state = record->waitState;
    return false;
}

} // namespace

void Http_SetLimits(const HttpLimits& limits) {
    std::lock_guard<std::mutex> lock(g_limitsMutex);
    g_limits.resultBytes = std::clamp<int64_t>(limits.resultBytes, 0, HTTP_MAX_RESULT);
    g_limits.transferMilliseconds = std::max<int64_t>(limits.transferMilliseconds, 0);
}

HttpLimits Http_GetLimits() {
    std::lock_guard<std::mutex> lock(g_limitsMutex);
    return g_limits;
}

int64_t Http_GrownCapacity(int64_t capacity, int64_t needed) {
    const int64_t limit = Http_GetLimits().resultBytes;
    if (needed > limit) return -1;
    const int64_t grown = capacity + capacity / 2;
    return std::min(std::max(grown, needed), limit);
}

bool HttpRequest(const char* url, int32_t, AsyncResultCallback completion, AsyncCleanupCallback cleanup,
                 void* userData) {
    if (!OpenRoot()) return false;
    return Start(new HTTP_REQ_CONTEXT_WIN32(url, HTTP_STATE_WAIT_GET, completion, cleanup, userData));
}

bool HttpPostString(const char* url, const char* body, AsyncResultCallback completion,
                    AsyncCleanupCallback cleanup, void* userData) {
    if (!OpenRoot()) return false;
    auto* record = new HTTP_REQ_CONTEXT_WIN32(url, HTTP_STATE_WAIT_POST, completion, cleanup, userData);
    if (body) record->body.assign(body, body + std::strlen(body));
    record->headerText = "Content-Type: application/x-www-form-urlencoded\r\n";
    return Start(record);
}

bool HttpRequestCustom(const char* url, const char* method, const char* headers, const void* body,
                       AsyncResultCallback completion, AsyncCleanupCallback cleanup, void* userData,
                       int32_t bodyLength) {
    if (!OpenRoot()) return false;
    auto* record = new HTTP_REQ_CONTEXT_FULL(url, HTTP_STATE_WAIT_CUSTOM, completion, cleanup, userData);
    record->method = method ? method : "GET";
    if (headers) record->headerText = headers;
    const auto* bytes = static_cast<const uint8_t*>(body);
    if (bytes) {
        const size_t length =
            bodyLength < 0 ? std::strlen(static_cast<const char*>(body)) : static_cast<size_t>(bodyLength);
        record->body.assign(bytes, bytes + length);
    }
    return Start(record);
}

void HttpProcessErrors() {
    for (int32_t place = 0; place < g_workerCount; ++place) {
        HttpWorkerThread* worker = g_workers[place];
        if (worker->running.load()) continue;
        Thread_WaitForEnd(worker);
        HTTP_REQ_CONTEXT_WIN32* record = worker->record;
        if (!record->errorText.empty() && HttpInUse)
            DebugConsole->Output("HttpError:%s\n", record->errorText.c_str());
        {
            HttpMutex_Guard http;
            // What a failed transfer left is no result: it goes now, not after the game has seen it, so
            // a body stopped at the result limit costs no more than its block.
            if (!record->errorText.empty()) DropResult(record);
            record->state = ASYNC_STATE_FINISHED;
        }
        delete worker;
        // The last entry moves in here and is looked at in the next frame.
        g_workers[place] = g_workers[--g_workerCount];
    }
    // Every waiting request starts while there is room, not only one when the count falls from eight.
    while (g_workerCount < HTTP_MAX_WORKERS && HttpThread_StartDeferred()) {
    }
}

void HttpFreeContext(HTTP_REQ_CONTEXT* record) {
    HttpMutex_Guard http;
    for (HTTP_REQ_CONTEXT** link = &AsyncRequestList; *link; link = &(*link)->next) {
        if (*link == record) {
            *link = record->next;
            break;
        }
    }
    delete record;
}

bool Http_StartDownload(const char* url, AsyncResultCallback completion, AsyncCleanupCallback cleanup,
                        void* userData) {
    HttpInUse = true;
    const int32_t nextId = AsyncRequestIdCounter;
    HttpRequest(url, 0, completion, cleanup, userData);
    // Every request made takes an id: one that took none was never made.
    return AsyncRequestIdCounter != nextId;
}

bool Http_IsWebAddress(const char* name) {
    return name && (std::strncmp(name, "http://", 7) == 0 || std::strncmp(name, "https://", 8) == 0);
}

bool Http_RequestFailed(const HTTP_REQ_CONTEXT* record) {
    const auto* request = dynamic_cast<const HTTP_REQ_CONTEXT_WIN32*>(record);
    return request && !request->errorText.empty();
}

bool Http_ImageDownloadArrived(const HTTP_REQ_CONTEXT* record, int32_t index, int32_t* mapId) {
    const bool arrived = record->dataLength >= 1 && !Http_RequestFailed(record);
    const bool decodable = arrived && record->httpStatus == 200;
    // A picture too large to be taken is refused on its header, and its event says it failed.
    const bool refused = decodable && Image_RefusedForSize(record->data, uint32_t(record->dataLength));
    *mapId =
        CreateDsMap(4, "filename", 0.0, record->url, "id", double(index), nullptr, "http_status",
                    double(record->httpStatus), nullptr, "status", arrived && !refused ? 0.0 : -1.0, nullptr);
    return decodable && !refused;
}

EncodedImage Http_ResultImage(HTTP_REQ_CONTEXT* record) {
    return {record->data, uint32_t(record->dataLength), [record] {
                HttpMutex_Guard http;
                DropResult(record);
            }};
}

int32_t Http_WorkerCount() {
    return g_workerCount;
}

void Http_Shutdown() {
    for (int32_t place = 0; place < g_workerCount; ++place)
        g_workers[place]->record->stop = true;
    for (int32_t place = 0; place < g_workerCount; ++place) {
        Thread_WaitForEnd(g_workers[place]);
        delete g_workers[place];
    }
    g_workerCount = 0;
    Async_ClearList();
}
