#pragma once
// HTTP and HTTPS transfers over libcurl. A transfer runs to its end on the calling thread, each with its
// own handle, so every worker thread runs one of its own. Only http and https are spoken, redirects
// included; TLS certificates and host names are verified.

#include <cstddef>
#include <cstdint>
#include <string>

namespace host::http {

// Once on the main thread before the first transfer; false when the library cannot start (the
// reason, "<step>: <message>", goes to `error`).
bool Open(std::string* error);

struct Request {
    const char* url = nullptr;
    const char* method = nullptr;     // null: GET
    const char* headerText = nullptr; // "Name: value" lines, each ended by CR LF; null: none
    const uint8_t* body = nullptr;    // sent when bodyLength is above 0
    size_t bodyLength = 0;
    const char* userAgent = nullptr;
    // The whole transfer ends with an error after this long, however steadily bytes arrive; 0: never.
    int64_t timeLimitMilliseconds = 0;
};

// What a transfer hands back as it goes, on the transferring thread.
class Receiver {
  public:
    virtual ~Receiver() = default;
    // The final response's status code (0 when its status line has none) and its header lines as
    // received (CR LF ended); once, before the first byte of the body.
    virtual void Headers(int32_t status, std::string& raw) = 0;
    // A piece of the body; false stops the transfer, with `stopReason` as the message.
    virtual bool Body(const uint8_t* bytes, size_t size, std::string* stopReason) = 0;
    // Asked while the transfer runs, at least once a second; true abandons it.
    virtual bool Cancelled() = 0;
};

// The URL a request goes to: one that names port 443 is spoken over TLS, whatever its scheme says.
std::string SecuredUrl(const char* url);

// Runs the transfer to its end; answers the failure as "<step>: <message>", empty when it succeeded.
// The step is named as the runner names it: "InternetCanonicalizeUrl" for a URL that cannot be used,
// "HttpSendRequest" when no response arrived, "InternetReadFile" when the response broke off.
std::string Perform(const Request& request, Receiver& receiver);

} // namespace host::http
