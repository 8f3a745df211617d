#pragma once
// Web requests for built-ins and loaders.

#include <cstdint>
#include "IO/LoadSaveFOpen_Async.h"

struct EncodedImage;

// ---- HTTP requests ----
// Every web request runs on a worker thread of its own, at most eight at once; further requests wait on
// the async request list and start, oldest first, as workers end. The worker fills its record's status,
// response headers and body; the async phase hands the result out once the worker has ended.

// Set by every built-in that starts a request; while set, the error of each failed request is printed
// as "HttpError:%s\n" on DebugConsole.
extern bool HttpInUse;
constexpr int32_t HTTP_MAX_WORKERS = 8;
// The result block a request starts with.
constexpr int32_t HTTP_RESULT_BLOCK = 131072;
// States of a request waiting for a worker, by kind.
constexpr int32_t HTTP_STATE_WAIT_POST = 8, HTTP_STATE_WAIT_GET = 9, HTTP_STATE_WAIT_CUSTOM = 10;
// The largest response body a record can hold.
constexpr int64_t HTTP_MAX_RESULT = INT32_MAX;

// The bounds of every request: a response body past `resultBytes` (at most HTTP_MAX_RESULT) and a
// transfer still going after `transferMilliseconds` end their request with an error, as a connection
// that stays silent for a minute does.
struct HttpLimits {
    int64_t resultBytes = int64_t(256) << 20;
    int64_t transferMilliseconds = 10 * 60 * 1000;
};
// For requests started from now on.
void Http_SetLimits(const HttpLimits& limits);
HttpLimits Http_GetLimits();

// Each starts a request (GET, a form POST of the text, or the given method with header lines and a
// body of bodyLength bytes, -1 for a text) whose record takes the next request id. True when a worker
// started it, false when it waits (or no request could be made: then no record exists).
bool HttpRequest(const char* url, int32_t unused, AsyncResultCallback completion,
                 AsyncCleanupCallback cleanup, void* userData);
bool HttpPostString(const char* url, const char* body, AsyncResultCallback completion,
                    AsyncCleanupCallback cleanup, void* userData);
bool HttpRequestCustom(const char* url, const char* method, const char* headers, const void* body,
                       AsyncResultCallback completion, AsyncCleanupCallback cleanup, void* userData,
                       int32_t bodyLength);
// Every frame, before the request list is walked: reaps ended workers (their records become finished,
// a failure printed) and starts waiting requests while fewer than eight run.
void HttpProcessErrors();
// Unlinks a record from the async request list and deletes it.
void HttpFreeContext(HTTP_REQ_CONTEXT* record);
// Whether a finished request failed (no response, or one that broke off).
bool Http_RequestFailed(const HTTP_REQ_CONTEXT* record);
// The number of workers running now.
int32_t Http_WorkerCount();
// The capacity a result block of `capacity` bytes grows to so that `needed` bytes fit: half as large
// again, at least `needed`, at most the result limit; -1 when `needed` passes that limit.
int64_t Http_GrownCapacity(int64_t capacity, int64_t needed);
// A GET of an address for a loader of the program (HttpInUse raised); false when no request could be
// made, and then the clean-up will never see userData.
bool Http_StartDownload(const char* url, AsyncResultCallback completion, AsyncCleanupCallback cleanup,
                        void* userData);
// Whether the name is a web address the request layer fetches: "http://" or "https://", as written.
bool Http_IsWebAddress(const char* name);
// The async map of a picture downloaded into asset `index` (filename, id, http_status, status) in
// *mapId; true when the picture came whole with status 200 and may be decoded. A transfer that broke
// off counts as no data: part of a picture is never shown. A picture whose header names a size past
// Image_SizeAllowed is refused with its message, and its status is -1.
bool Http_ImageDownloadArrived(const HTTP_REQ_CONTEXT* record, int32_t index, int32_t* mapId);
// A finished request's body as a picture to decode, let go of (the record left without a body) once
// decoded.
EncodedImage Http_ResultImage(HTTP_REQ_CONTEXT* record);
// Shutdown: stops every running transfer, waits for its worker and deletes every record on the list.
void Http_Shutdown();
