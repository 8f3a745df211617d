#include "host/http/Http.h"

#include "host/dl/Dl.h"

#include <cstring>
#include <curl/curl.h>
#include <memory>

namespace host::http {

namespace {

// The library is loaded at the first request, not with the program: it and the TLS, name and
// compression libraries it pulls in would otherwise be loaded by every start-up that never asks.
struct CurlApi {
    decltype(&::curl_global_init) global_init;
    decltype(&::curl_easy_strerror) easy_strerror;
    decltype(&::curl_easy_init) easy_init;
    decltype(&::curl_easy_cleanup) easy_cleanup;
    decltype(&::curl_easy_setopt) easy_setopt;
    decltype(&::curl_easy_perform) easy_perform;
    decltype(&::curl_slist_append) slist_append;
    decltype(&::curl_slist_free_all) slist_free_all;
    decltype(&::curl_url) url;
    decltype(&::curl_url_set) url_set;
    decltype(&::curl_url_get) url_get;
    decltype(&::curl_url_cleanup) url_cleanup;
    decltype(&::curl_free) free;
};

bool BindAll(void* library, CurlApi& api) {
    return Library_Bind(library, "curl_global_init", api.global_init) &&
           Library_Bind(library, "curl_easy_strerror", api.easy_strerror) &&
           Library_Bind(library, "curl_easy_init", api.easy_init) &&
           Library_Bind(library, "curl_easy_cleanup", api.easy_cleanup) &&
           Library_Bind(library, "curl_easy_setopt", api.easy_setopt) &&
           Library_Bind(library, "curl_easy_perform", api.easy_perform) &&
           Library_Bind(library, "curl_slist_append", api.slist_append) &&
           Library_Bind(library, "curl_slist_free_all", api.slist_free_all) &&
           Library_Bind(library, "curl_url", api.url) && Library_Bind(library, "curl_url_set", api.url_set) &&
           Library_Bind(library, "curl_url_get", api.url_get) &&
           Library_Bind(library, "curl_url_cleanup", api.url_cleanup) &&
           Library_Bind(library, "curl_free", api.free);
}

const LoadedLibrary<CurlApi>& Loaded() {
    static const LoadedLibrary<CurlApi> curl = Library_Load<CurlApi>("libcurl.so.4", BindAll);
    return curl;
}

// The library's functions; null when it cannot be loaded.
const CurlApi* Curl() {
    const LoadedLibrary<CurlApi>& curl = Loaded();
    return curl.loaded ? &curl.api : nullptr;
}

constexpr long kMaxRedirects = 10;
// A connection that cannot be made in a minute, or a response that stays silent for a minute, is
// given up rather than holding its worker for good.
constexpr long kConnectTimeoutSeconds = 60;
constexpr long kStallSeconds = 60;

struct SlistDeleter {
    void operator()(curl_slist* list) const { Curl()->slist_free_all(list); }
};
using HeaderList = std::unique_ptr<curl_slist, SlistDeleter>;

struct EasyDeleter {
    void operator()(CURL* handle) const { Curl()->easy_cleanup(handle); }
};

// The state of one transfer between libcurl's callbacks.
struct Transfer {
    Receiver* receiver = nullptr;
    std::string headers;       // the current response's header lines
    int32_t status = 0;        // the current response's status code
    bool headersGiven = false; // the final response's headers went to the receiver
    bool stopped = false;      // the receiver refused a piece of the body
    std::string stopReason;

    void GiveHeaders() {
        if (headersGiven) return;
        headersGiven = true;
        receiver->Headers(status, headers);
    }
};

// "HTTP/1.1 200 OK" -> 200; 0 when the line holds no code.
int32_t StatusOfLine(const char* line, size_t size) {
    size_t at = 0;
    while (at < size && line[at] != ' ')
        ++at;
    int32_t code = 0;
    int digits = 0;
    for (++at; at < size && line[at] >= '0' && line[at] <= '9' && digits < 3; ++at, ++digits)
        code = code * 10 + (line[at] - '0');
    return digits == 3 ? code : 0;
}

bool HasLocation(const std::string& headers) {
    for (size_t line = headers.find('\n'); line != std::string::npos; line = headers.find('\n', line + 1)) {
        if (strncasecmp(headers.c_str() + line + 1, "location:", 9) == 0) return true;
    }
    return false;
}

// Every response (a redirect, an interim 100) starts with its status line: only the last one's
// headers are kept, and they go to the receiver as soon as they are complete.
size_t OnHeader(char* bytes, size_t size, size_t count, void* user) {
    auto* transfer = static_cast<Transfer*>(user);
    const size_t length = size * count;
    if (length >= 5 && std::memcmp(bytes, "HTTP/", 5) == 0) {
        transfer->headers.clear();
        transfer->status = StatusOfLine(bytes, length);
    }
    transfer->headers.append(bytes, length);
    const bool blank = (length == 2 && bytes[0] == '\r') || (length == 1 && bytes[0] == '\n');
    const bool interim = transfer->status >= 100 && transfer->status < 200;
    const bool followed = transfer->status >= 300 && transfer->status < 400 && HasLocation(transfer->headers);
    if (blank && !interim && !followed) transfer->GiveHeaders();
    return length;
}

size_t OnBody(char* bytes, size_t size, size_t count, void* user) {
    auto* transfer = static_cast<Transfer*>(user);
    const size_t length = size * count;
    transfer->GiveHeaders();
    if (!transfer->receiver->Body(reinterpret_cast<const uint8_t*>(bytes), length, &transfer->stopReason)) {
        transfer->stopped = true;
        return CURL_WRITEFUNC_ERROR;
    }
    return length;
}

int OnProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    return static_cast<Transfer*>(user)->receiver->Cancelled() ? 1 : 0;
}

// The caller's header lines, each its own entry; a request with a body names no content type of its
// own unless the caller gave one, and never waits for "100 Continue".
HeaderList HeaderLines(const CurlApi& curl, const Request& request, bool isGet) {
    curl_slist* list = nullptr;
    bool contentType = false;
    if (request.headerText) {
        const char* line = request.headerText;
        while (*line) {
            const size_t length = std::strcspn(line, "\r\n");
            if (length > 0) {
                const std::string text(line, length);
                if (strncasecmp(text.c_str(), "Content-Type:", 13) == 0) contentType = true;
                list = curl.slist_append(list, text.c_str());
            }
            line += length;
            line += std::strspn(line, "\r\n");
        }
    }
    if (request.method && !contentType) list = curl.slist_append(list, "Content-Type:");
    if (isGet) list = curl.slist_append(list, "Accept:");
    list = curl.slist_append(list, "Expect:");
    return HeaderList(list);
}

std::string StepOf(CURLcode code, const Transfer& transfer) {
    if (code == CURLE_URL_MALFORMAT) return "InternetCanonicalizeUrl";
    if (transfer.headersGiven || transfer.stopped) return "InternetReadFile";
    return "HttpSendRequest";
}

} // namespace

std::string SecuredUrl(const char* url) {
    const std::string given = url ? url : "";
    const CurlApi* curl = Curl();
    if (!curl) return given;
    CURLU* parts = curl->url();
    if (!parts) return given;
    std::string secured = given;
    char* scheme = nullptr;
    char* port = nullptr;
    if (curl->url_set(parts, CURLUPART_URL, given.c_str(), 0) == CURLUE_OK &&
        curl->url_get(parts, CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK &&
        curl->url_get(parts, CURLUPART_PORT, &port, 0) == CURLUE_OK && std::strcmp(scheme, "http") == 0 &&
        std::strcmp(port, "443") == 0 && curl->url_set(parts, CURLUPART_SCHEME, "https", 0) == CURLUE_OK) {
        char* text = nullptr;
        if (curl->url_get(parts, CURLUPART_URL, &text, 0) == CURLUE_OK) secured = text;
        curl->free(text);
    }
    curl->free(scheme);
    curl->free(port);
    curl->url_cleanup(parts);
    return secured;
}

bool Open(std::string* error) {
    const CurlApi* curl = Curl();
    if (!curl) {
        if (error) *error = "InternetOpen: " + Loaded().error;
        return false;
    }
    static const CURLcode result = curl->global_init(CURL_GLOBAL_DEFAULT);
    if (result != CURLE_OK && error) *error = std::string("InternetOpen: ") + curl->easy_strerror(result);
    return result == CURLE_OK;
}

std::string Perform(const Request& request, Receiver& receiver) {
    const CurlApi* curl = Curl();
    if (!curl) return "InternetConnect: the transfer could not be set up";
    std::unique_ptr<CURL, EasyDeleter> easy(curl->easy_init());
    if (!easy) return "InternetConnect: the transfer could not be set up";
    CURL* handle = easy.get();
    Transfer transfer;
    transfer.receiver = &receiver;
    const bool isGet = !request.method || std::strcmp(request.method, "GET") == 0;
    const bool isHead = request.method && std::strcmp(request.method, "HEAD") == 0;
    HeaderList headers = HeaderLines(*curl, request, isGet);

    const std::string url = SecuredUrl(request.url);
    curl->easy_setopt(handle, CURLOPT_URL, url.c_str());
    curl->easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https");
    curl->easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl->easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 1L);
    curl->easy_setopt(handle, CURLOPT_MAXREDIRS, kMaxRedirects);
    curl->easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 1L);
    curl->easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 2L);
    curl->easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    curl->easy_setopt(handle, CURLOPT_CONNECTTIMEOUT, kConnectTimeoutSeconds);
    curl->easy_setopt(handle, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl->easy_setopt(handle, CURLOPT_LOW_SPEED_TIME, kStallSeconds);
    if (request.timeLimitMilliseconds > 0)
        curl->easy_setopt(handle, CURLOPT_TIMEOUT_MS, static_cast<long>(request.timeLimitMilliseconds));
    if (request.userAgent) curl->easy_setopt(handle, CURLOPT_USERAGENT, request.userAgent);
    curl->easy_setopt(handle, CURLOPT_HTTPHEADER, headers.get());
    // Every method but GET and HEAD sends a body, an empty one too, so that its length is stated.
    if (request.bodyLength > 0 || (!isGet && !isHead)) {
        static const uint8_t empty = 0;
        curl->easy_setopt(handle, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.bodyLength));
        curl->easy_setopt(handle, CURLOPT_POSTFIELDS, request.bodyLength > 0 ? request.body : &empty);
    }
    if (isHead)
        curl->easy_setopt(handle, CURLOPT_NOBODY, 1L);
    else if (!isGet && std::strcmp(request.method, "POST") != 0)
        curl->easy_setopt(handle, CURLOPT_CUSTOMREQUEST, request.method);
    else if (isGet && request.bodyLength > 0)
        curl->easy_setopt(handle, CURLOPT_CUSTOMREQUEST, "GET");
    curl->easy_setopt(handle, CURLOPT_HEADERFUNCTION, OnHeader);
    curl->easy_setopt(handle, CURLOPT_HEADERDATA, &transfer);
    curl->easy_setopt(handle, CURLOPT_WRITEFUNCTION, OnBody);
    curl->easy_setopt(handle, CURLOPT_WRITEDATA, &transfer);
    curl->easy_setopt(handle, CURLOPT_NOPROGRESS, 0L);
    curl->easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, OnProgress);
    curl->easy_setopt(handle, CURLOPT_XFERINFODATA, &transfer);

    const CURLcode code = curl->easy_perform(handle);
    // A response without a body (204, HEAD) still has its headers.
    if (transfer.status != 0 || !transfer.headers.empty()) {
        if (code == CURLE_OK) transfer.GiveHeaders();
    }
    if (code == CURLE_OK) return std::string();
    const std::string message = transfer.stopped ? transfer.stopReason : curl->easy_strerror(code);
    return StepOf(code, transfer) + ": " + message;
}

} // namespace host::http
