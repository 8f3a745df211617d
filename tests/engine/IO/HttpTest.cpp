// The HTTP client against a server of the test's own on 127.0.0.1: request states, the eight workers,
// result blocks, failures, redirects and shutdown.
#include "Base/LoadSave.h"
#include "tests/support/AsyncEvents.h"
#include "tests/support/LoopbackHttpServer.h"
#include "tests/support/PackageFixture.h"
#include "IO/LoadSave_Http.h"
#include "tests/support/PeakMemory.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <chrono>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace {

// A completion as the built-ins' are: a map of what arrived.
int32_t Complete(HTTP_REQ_CONTEXT* record, void*, int32_t* mapId) {
    const std::string body(reinterpret_cast<const char*>(record->data), size_t(record->dataLength));
    *mapId = CreateDsMap(7, "id", double(record->id), nullptr, "http_status", double(record->httpStatus),
                         nullptr, "size", double(record->dataLength), nullptr, "body", 0.0, body.c_str(),
                         "response_headers", double(record->headersMap), nullptr, "failed",
                         Http_RequestFailed(record) ? 1.0 : 0.0, nullptr, "capacity",
                         double(record->dataCapacity), nullptr);
    return ASYNC_EVENT_HTTP;
}

int g_cleanups = 0;
void CountCleanup(HTTP_REQ_CONTEXT*) {
    ++g_cleanups;
}

// The record a start call just made: the head of the list.
HTTP_REQ_CONTEXT* Newest() {
    HttpMutex_Guard http;
    return AsyncRequestList;
}

int32_t StateOf(const HTTP_REQ_CONTEXT* record) {
    HttpMutex_Guard http;
    return record->state;
}

struct HttpLayer : ::testing::Test {
    void SetUp() override {
        Http_Shutdown();
        RaisedAsyncEvents().clear();
        g_cleanups = 0;
        HttpInUse = true;
    }
    void TearDown() override {
        Http_Shutdown();
        RaisedAsyncEvents().clear();
        Http_SetLimits(HttpLimits{});
    }
    bool CompletionsReach(size_t count) {
        return RunAsyncPhasesUntil([count] { return AsyncCompletions().size() >= count; });
    }
};

TEST_F(HttpLayer, AGetEndsFinishedWithStatusHeadersAndBody) {
    LoopbackHttpServer server([](const LoopbackRequest&) {
        LoopbackResponse response;
        response.body = "hello";
        response.headers = {{"Content-Type", "text/plain"}, {"Content-Type", "text/html"}, {"X-Test", "yes"}};
        return response;
    });
    ASSERT_TRUE(server.Listening());
    const int32_t id = AsyncRequestIdCounter;
    EXPECT_TRUE(HttpRequest(server.Url("/five").c_str(), 0, Complete, CountCleanup, nullptr));
    HTTP_REQ_CONTEXT* record = Newest();
    EXPECT_EQ(record->id, id);
    EXPECT_EQ(record->dataCapacity, HTTP_RESULT_BLOCK);
    ASSERT_TRUE(CompletionsReach(1));
    const RaisedAsyncEvent done = AsyncCompletions()[0];
    EXPECT_EQ(done.map.at("id"), std::to_string(id));
    EXPECT_EQ(done.map.at("http_status"), "200");
    EXPECT_EQ(done.map.at("size"), "5");
    EXPECT_EQ(done.map.at("body"), "hello");
    // A repeated name keeps its first value; the status line adds nothing.
    EXPECT_EQ(done.headers.at("Content-Type"), "text/plain");
    EXPECT_EQ(done.headers.at("X-Test"), "yes");
    EXPECT_EQ(done.headers.at("Content-Length"), "5");
    EXPECT_EQ(done.headers.count("HTTP/1.1 200 OK"), 0u);
    EXPECT_EQ(g_cleanups, 1);
    EXPECT_EQ(AsyncRequestList, nullptr);
    const std::vector<LoopbackRequest> requests = server.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "GET");
    EXPECT_EQ(requests[0].headers.at("user-agent"), "Vellmark HTTP");
    EXPECT_EQ(requests[0].headers.count("accept"), 0u) << "a GET names no accept types";
}

// Ids rise across every kind of record: requests, posted events, buffer groups share one counter.
TEST_F(HttpLayer, IdsRiseAcrossKindsOfRecords) {
    const int32_t first = AsyncRequestIdCounter;
    HttpRequest(("http://127.0.0.1:" + std::to_string(RefusedLoopbackPort()) + "/").c_str(), 0, Complete,
                nullptr, nullptr);
    EXPECT_EQ(Newest()->id, first);
    EXPECT_EQ(Async_PostMapEvent(-1, 70)->id, first + 1);
    EXPECT_EQ((new HTTP_REQ_CONTEXT(nullptr, 0, nullptr, nullptr, nullptr, false))->id, first + 2);
    ASSERT_TRUE(CompletionsReach(1));
}

TEST_F(HttpLayer, ResponseHeaderLinesBecomeTheRecordsHeaderMap) {
    auto* record = new HTTP_REQ_CONTEXT(nullptr, 0, nullptr, nullptr, nullptr, false);
    char text[] = "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\n\r\nContent-Type: text/plain\r\nX-Bare:\r\n"
                  "X-Colon: a: b\r\n";
    record->ParseHeaders(text);
    const auto headers = AsyncMapContents(record->headersMap);
    EXPECT_EQ(headers,
              (std::map<std::string, std::string>{{"Content-Type", "text/html"}, {"X-Colon", "a: b"}}));
    const int32_t map = record->headersMap;
    HttpFreeContext(record);
    EXPECT_EQ(DS_GetMap(map), nullptr) << "the header map goes with its record";
    EXPECT_EQ(AsyncRequestList, nullptr);
}

// The block grows to the announced length + 1 before the body is read, however large a length within
// the result limit, by half as the body arrives without one. A body that ends before its announced
// length still fails, and its block goes.
TEST_F(HttpLayer, ResultBlockGrowsToTheAnnouncedLengthOrByHalf) {
    constexpr int64_t kClaimed = int64_t(100) << 20; // more than the body brings
    LoopbackHttpServer server([&](const LoopbackRequest& request) {
        LoopbackResponse response;
        response.body = request.path == "/announced" ? std::string(500000, 'a')
                        : request.path == "/claims"  ? "hello"
                                                     : std::string(300000, 'x');
        response.contentLength = request.path == "/announced";
        if (request.path == "/claims")
            response.headers.emplace_back("Content-Length", std::to_string(kClaimed));
        response.pauseAfter = 0;
        return response;
    });
    ASSERT_TRUE(server.Listening());
    const struct {
        const char* path;
        int64_t capacityWhileReceiving; // 0: not looked at
        const char* size;
        const char* capacity;
        const char* failed;
    } cases[] = {
        {"/announced", 500001, "500000", "500001", "0"},
        {"/unannounced", 0, "300000", "442368", "0"}, // 131072 -> 196608 -> 294912 -> 442368
        {"/claims", kClaimed + 1, "0", "0", "1"},
    };
    std::map<std::string, const char*> pathOfId;
    for (const auto& c : cases) {
        HttpRequest(server.Url(c.path).c_str(), 0, Complete, nullptr, nullptr);
        HTTP_REQ_CONTEXT* record = Newest();
        pathOfId[std::to_string(record->id)] = c.path;
        if (c.capacityWhileReceiving == 0) continue;
        ASSERT_TRUE(RunAsyncPhasesUntil([&] { return StateOf(record) == ASYNC_STATE_RECEIVING; })) << c.path;
        HttpMutex_Guard http;
        EXPECT_EQ(record->dataCapacity, c.capacityWhileReceiving) << c.path;
        EXPECT_EQ(record->contentLength, c.capacityWhileReceiving - 1) << c.path;
    }
    server.ReleaseRest();
    ASSERT_TRUE(CompletionsReach(std::size(cases)));
    for (const RaisedAsyncEvent& done : AsyncCompletions()) {
        const char* path = pathOfId.at(done.map.at("id"));
        for (const auto& c : cases) {
            if (c.path != std::string(path)) continue;
            EXPECT_EQ(done.map.at("size"), c.size) << path;
            EXPECT_EQ(done.map.at("capacity"), c.capacity) << path;
            EXPECT_EQ(done.map.at("failed"), c.failed) << path;
        }
    }
}

TEST_F(HttpLayer, GrowthIsWorkedOutInSixtyFourBitsAndStopsAtTheLimit) {
    constexpr int64_t kDefault = int64_t(256) << 20;
    struct Case {
        int64_t limit, capacity, needed, grown;
    };
    const Case cases[] = {
        {kDefault, 131072, 131073, 196608},                          // half as large again
        {kDefault, 131072, 400000, 400000},                          // at least what is needed
        {kDefault, 0, 10, 10},                                       // an empty block
        {kDefault, 200 << 20, (200 << 20) + 1, kDefault},            // 1.5 times passes the limit
        {kDefault, kDefault, kDefault + 1, -1},                      // past the limit: no growth
        {HTTP_MAX_RESULT, 1500000000, 1500000001, HTTP_MAX_RESULT},  // 1.5 times passes 32 bits
        {HTTP_MAX_RESULT, HTTP_MAX_RESULT, HTTP_MAX_RESULT + 1, -1}, // a limit past 32 bits is 32 bits
        {int64_t(1) << 40, 100, int64_t(1) << 40, -1},
    };
    EXPECT_EQ(Http_GetLimits().resultBytes, kDefault);
    for (const Case& c : cases) {
        Http_SetLimits({c.limit, HttpLimits{}.transferMilliseconds});
        EXPECT_EQ(Http_GrownCapacity(c.capacity, c.needed), c.grown) << c.capacity << " " << c.needed;
    }
}

// Responses that pass the request layer's bounds, or break off before the length they announced, end
// their request failed with the error printed; none holds more than the result limit.
TEST_F(HttpLayer, ResponsesPastTheirBoundsFailWithTheirErrorPrinted) {
    constexpr int64_t kLimit = 1 << 20;
    Http_SetLimits({kLimit, 1500});
    LoopbackHttpServer server([](const LoopbackRequest& request) {
        LoopbackResponse response;
        if (request.path == "/endless") {
            response.contentLength = false;
            response.more = [](std::string& piece) {
                piece.assign(65536, 'e');
                return true;
            };
        } else if (request.path == "/trickle") {
            response.contentLength = false;
            response.more = [](std::string& piece) {
                std::this_thread::sleep_for(std::chrono::milliseconds(500)); // 2 bytes a second
                piece = "t";
                return true;
            };
        } else if (request.path == "/past64bits" || request.path == "/past64bitsempty") {
            response.contentLength = false;
            response.headers.emplace_back("Content-Length", "99999999999999999999999");
            if (request.path == "/past64bits") response.body = "hello";
        } else if (request.path == "/announcedtoomuch") {
            response.contentLength = false;
            response.headers.emplace_back("Content-Length", std::to_string(2 * kLimit));
            response.body = "hello";
        } else if (request.path == "/short") {
            response.contentLength = false;
            response.headers.emplace_back("Content-Length", "100");
            response.body = "hello";
        }
        return response;
    });
    ASSERT_TRUE(server.Listening());
    ConsoleCapture consoles;
    const char* const paths[] = {"/endless",         "/trickle",          "/past64bits",
                                 "/past64bitsempty", "/announcedtoomuch", "/short"};
    for (const char* path : paths)
        HttpRequest(server.Url(path).c_str(), 0, Complete, nullptr, nullptr);
    ASSERT_TRUE(CompletionsReach(std::size(paths)));
    for (const RaisedAsyncEvent& done : AsyncCompletions()) {
        SCOPED_TRACE(done.map.at("id"));
        EXPECT_EQ(done.map.at("failed"), "1");
        EXPECT_LE(std::stoll(done.map.at("capacity")), kLimit);
    }
    const std::vector<std::string> printed = consoles.debug.Lines("HttpError:InternetReadFile: ");
    EXPECT_EQ(printed.size(), std::size(paths)) << consoles.debug.text;
    const auto told = [&](const std::string& part) {
        return std::count_if(printed.begin(), printed.end(),
                             [&](const std::string& line) { return line.find(part) != std::string::npos; });
    };
    EXPECT_EQ(told("larger than 1048576 bytes"), 3) << consoles.debug.text;
    EXPECT_EQ(told("ended after 0 of the more than 10^18 bytes it announced"), 1) << consoles.debug.text;
    EXPECT_EQ(told("Timeout"), 1) << consoles.debug.text;
}

// An endless body ends its request at the result limit, without the memory of the process growing
// much past the result block, which is freed before the completion runs (measured in the optimised build: the
// sanitizers' allocator keeps freed blocks a while).
TEST_F(HttpLayer, AnEndlessBodyStopsAtTheResultLimitWithinItsMemory) {
    constexpr int64_t kLimit = int64_t(32) << 20;
    Http_SetLimits({kLimit, HttpLimits{}.transferMilliseconds});
    LoopbackHttpServer server([](const LoopbackRequest&) {
        LoopbackResponse response;
        response.contentLength = false;
        response.more = [](std::string& piece) {
            piece.assign(1 << 20, 'e');
            return true;
        };
        return response;
    });
    ASSERT_TRUE(server.Listening());
    ConsoleCapture consoles;
    [[maybe_unused]] const bool measured = ResetPeakMemory();
    [[maybe_unused]] const int64_t before = PeakMemory();
    // The completion copies nothing of the body: only the request's own memory is measured.
    HttpRequest(
        server.Url("/endless").c_str(), 0,
        [](HTTP_REQ_CONTEXT* record, void*, int32_t* mapId) {
            *mapId = CreateDsMap(2, "failed", Http_RequestFailed(record) ? 1.0 : 0.0, nullptr, "capacity",
                                 double(record->dataCapacity), nullptr);
            return int32_t(ASYNC_EVENT_HTTP);
        },
        nullptr, nullptr);
    ASSERT_TRUE(CompletionsReach(1));
    EXPECT_EQ(AsyncCompletions()[0].map.at("failed"), "1");
    EXPECT_EQ(AsyncCompletions()[0].map.at("capacity"), "0") << "the failed request's block is freed first";
    EXPECT_EQ(
        consoles.debug.Lines("HttpError:InternetReadFile: the response is larger than 33554432 bytes").size(),
        1u)
        << consoles.debug.text;
#if !defined(VEL_SANITIZED_TREE)
    if (measured && before > 0) {
        EXPECT_LT(PeakMemory() - before, kLimit + (int64_t(64) << 20));
    }
#endif
}

TEST_F(HttpLayer, WhileAResponseArrivesEveryPassRaisesItsProgress) {
    LoopbackHttpServer server([](const LoopbackRequest&) {
        LoopbackResponse response;
        response.body = std::string(1000, 'p');
        response.pauseAfter = 10;
        return response;
    });
    ASSERT_TRUE(server.Listening());
    const std::string url = server.Url("/slow");
    HttpRequest(url.c_str(), 0, Complete, nullptr, nullptr);
    const int32_t id = Newest()->id;
    ASSERT_TRUE(RunAsyncPhasesUntil([] { return RaisedAsyncEvents().size() >= 2; }));
    for (const RaisedAsyncEvent& progress : RaisedAsyncEvents()) {
        EXPECT_EQ(progress.subtype, ASYNC_EVENT_HTTP);
        EXPECT_EQ(progress.map, (std::map<std::string, std::string>{
                                    {"id", std::to_string(id)},
                                    {"status", "1"},
                                    {"url", url},
                                    {"contentLength", "1000"},
                                    {"sizeDownloaded", progress.map.at("sizeDownloaded")}}));
    }
    server.ReleaseRest();
    ASSERT_TRUE(CompletionsReach(1));
    EXPECT_EQ(AsyncCompletions()[0].map.at("size"), "1000");
}

// Nine at once: eight run, the ninth waits in state 9 (a form post in 8, a custom request in 10), and
// all finish; the server never sees more than eight connections.
TEST_F(HttpLayer, NoMoreThanEightRunAndTheOthersWaitInTheirKindsState) {
    LoopbackHttpServer server([](const LoopbackRequest& request) {
        LoopbackResponse response;
        response.body = request.path;
        return response;
    });
    ASSERT_TRUE(server.Listening());
    server.Hold();
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(HttpRequest(server.Url("/get" + std::to_string(i)).c_str(), 0, Complete, nullptr, nullptr),
                  i < 8);
    HTTP_REQ_CONTEXT* ninth = Newest();
    EXPECT_FALSE(HttpPostString(server.Url("/post").c_str(), "a=1", Complete, nullptr, nullptr));
    HTTP_REQ_CONTEXT* post = Newest();
    EXPECT_FALSE(
        HttpRequestCustom(server.Url("/put").c_str(), "PUT", "", "", Complete, nullptr, nullptr, -1));
    HTTP_REQ_CONTEXT* custom = Newest();
    EXPECT_EQ(Http_WorkerCount(), 8);
    EXPECT_EQ(StateOf(ninth), HTTP_STATE_WAIT_GET);
    EXPECT_EQ(StateOf(post), HTTP_STATE_WAIT_POST);
    EXPECT_EQ(StateOf(custom), HTTP_STATE_WAIT_CUSTOM);
    ASSERT_TRUE(server.WaitForOpenConnections(8));

    // One ends: the oldest waiting request starts, the others still wait.
    server.ReleaseOne();
    ASSERT_TRUE(RunAsyncPhasesUntil([&] { return AsyncCompletions().size() == 1; }));
    EXPECT_NE(StateOf(ninth), HTTP_STATE_WAIT_GET);
    EXPECT_EQ(StateOf(post), HTTP_STATE_WAIT_POST);
    EXPECT_EQ(StateOf(custom), HTTP_STATE_WAIT_CUSTOM);

    server.Release();
    ASSERT_TRUE(CompletionsReach(11));
    EXPECT_LE(server.MostConnectionsAtOnce(), 8);
    EXPECT_EQ(server.Requests().size(), 11u);
    EXPECT_EQ(Http_WorkerCount(), 0);
}

// Several ending in one frame start as many waiting requests, not only one.
TEST_F(HttpLayer, EveryWaitingRequestStartsWhenSeveralWorkersEndTogether) {
    LoopbackHttpServer server([](const LoopbackRequest&) { return LoopbackResponse{}; });
    ASSERT_TRUE(server.Listening());
    server.Hold();
    for (int i = 0; i < 11; ++i)
        HttpRequest(server.Url("/r" + std::to_string(i)).c_str(), 0, Complete, nullptr, nullptr);
    ASSERT_TRUE(server.WaitForOpenConnections(8));
    for (int i = 0; i < 3; ++i)
        server.ReleaseOne();
    // The three ended workers are reaped in passes of their own or together; either way the three
    // waiting requests reach the server while the other five are still held.
    ASSERT_TRUE(RunAsyncPhasesUntil([&] { return server.Requests().size() == 11; }));
    server.Release();
    ASSERT_TRUE(CompletionsReach(11));
}

// The state a request shows while the server holds its response: GET and POST are sent (5, 6 for a
// custom POST), any other custom method stays 1 until its headers are read.
TEST_F(HttpLayer, SentStatesByMethod) {
    LoopbackHttpServer server([](const LoopbackRequest&) { return LoopbackResponse{}; });
    ASSERT_TRUE(server.Listening());
    server.Hold();
    struct Case {
        const char* method; // null: the form post
        int32_t state;
        const char* accept; // the accept header the server saw, "" for none
    };
    const Case cases[] = {{"GET", 5, ""}, {"POST", 6, "*/*"}, {"PUT", 1, "*/*"}, {nullptr, 5, "*/*"}};
    std::vector<HTTP_REQ_CONTEXT*> records;
    for (const Case& c : cases) {
        const std::string url = server.Url(std::string("/") + (c.method ? c.method : "form"));
        if (c.method)
            HttpRequestCustom(url.c_str(), c.method, "X-Mine: 1\r\n", "body", Complete, nullptr, nullptr, -1);
        else
            HttpPostString(url.c_str(), "a=1&b=2", Complete, nullptr, nullptr);
        records.push_back(Newest());
    }
    ASSERT_TRUE(server.WaitForOpenConnections(4));
    ASSERT_TRUE(RunAsyncPhasesUntil([&] { return server.Requests().size() == 4; }));
    for (size_t i = 0; i < records.size(); ++i)
        EXPECT_EQ(StateOf(records[i]), cases[i].state) << i;
    for (const LoopbackRequest& request : server.Requests()) {
        const bool form = request.path == "/form";
        for (const Case& c : cases) {
            if (request.path != std::string("/") + (c.method ? c.method : "form")) continue;
            const auto accept = request.headers.find("accept");
            EXPECT_EQ(accept == request.headers.end() ? "" : accept->second, c.accept) << request.path;
        }
        EXPECT_EQ(request.method, form ? "POST" : request.path.substr(1));
        EXPECT_EQ(request.body, form ? "a=1&b=2" : "body");
        if (form)
            EXPECT_EQ(request.headers.at("content-type"), "application/x-www-form-urlencoded");
        else
            EXPECT_EQ(request.headers.at("x-mine"), "1");
    }
    server.Release();
    ASSERT_TRUE(CompletionsReach(4));
}

// A method that is not one token never reaches the server: it would write a request line of its own.
TEST_F(HttpLayer, AMethodThatIsNoTokenFailsBeforeAnythingIsSent) {
    LoopbackHttpServer server([](const LoopbackRequest&) { return LoopbackResponse{}; });
    ASSERT_TRUE(server.Listening());
    ConsoleCapture consoles;
    for (const char* method : {"", "GET / HTTP/1.0\r\nX-Smuggled: 1\r\n\r\nGET", "PU T", "DEL\nETE"})
        HttpRequestCustom(server.Url("/m").c_str(), method, "", "", Complete, nullptr, nullptr, -1);
    ASSERT_TRUE(CompletionsReach(4));
    for (const RaisedAsyncEvent& done : AsyncCompletions())
        EXPECT_EQ(done.map.at("failed"), "1");
    EXPECT_EQ(consoles.debug.Lines("HttpError:HttpOpenRequest: ").size(), 4u) << consoles.debug.text;
    EXPECT_TRUE(server.Requests().empty());
}

TEST_F(HttpLayer, ARefusedConnectionEndsFinishedWithItsErrorPrinted) {
    ConsoleCapture consoles;
    const std::string url = "http://127.0.0.1:" + std::to_string(RefusedLoopbackPort()) + "/";
    HttpRequest(url.c_str(), 0, Complete, nullptr, nullptr);
    ASSERT_TRUE(CompletionsReach(1));
    EXPECT_EQ(AsyncCompletions()[0].map.at("failed"), "1");
    EXPECT_EQ(AsyncCompletions()[0].map.at("http_status"), "200") << "no response was read";
    EXPECT_EQ(AsyncCompletions()[0].map.at("size"), "0");
    const std::vector<std::string> printed = consoles.debug.Lines("");
    ASSERT_EQ(printed.size(), 1u);
    EXPECT_EQ(printed[0].rfind("HttpError:HttpSendRequest: ", 0), 0u) << printed[0];
    EXPECT_EQ(printed[0].back(), '\n');
}

// An https request speaks TLS: to a server that answers in plain HTTP it fails before any response.
TEST_F(HttpLayer, AnHttpsRequestSpeaksTls) {
    LoopbackHttpServer server([](const LoopbackRequest&) { return LoopbackResponse{}; });
    ASSERT_TRUE(server.Listening());
    server.AnswerBeforeReading();
    ConsoleCapture consoles;
    HttpRequest(("https://127.0.0.1:" + std::to_string(server.Port()) + "/").c_str(), 0, Complete, nullptr,
                nullptr);
    ASSERT_TRUE(CompletionsReach(1));
    EXPECT_EQ(AsyncCompletions()[0].map.at("failed"), "1");
    EXPECT_EQ(AsyncCompletions()[0].map.at("http_status"), "200") << "no response was read";
    EXPECT_EQ(consoles.debug.Lines("HttpError:HttpSendRequest: ").size(), 1u) << consoles.debug.text;
}

// Redirects are followed over http and https only: one to another scheme ends the request.
TEST_F(HttpLayer, ARedirectIsFollowedOnlyToHttpOrHttps) {
    LoopbackHttpServer server([](const LoopbackRequest& request) {
        LoopbackResponse response;
        if (request.path == "/moved" || request.path == "/to-file" || request.path == "/to-ftp") {
            response.status = 302;
            response.reason = "Found";
            const char* target = request.path == "/moved"     ? "/target"
                                 : request.path == "/to-file" ? "file:///etc/passwd"
                                                              : "ftp://127.0.0.1/x";
            response.headers = {{"Location", target}};
        } else {
            response.body = "arrived";
        }
        return response;
    });
    ASSERT_TRUE(server.Listening());
    ConsoleCapture consoles;
    for (const char* path : {"/moved", "/to-file", "/to-ftp"})
        HttpRequest(server.Url(path).c_str(), 0, Complete, nullptr, nullptr);
    ASSERT_TRUE(CompletionsReach(3));
    int arrived = 0;
    for (const RaisedAsyncEvent& done : AsyncCompletions()) {
        if (done.map.at("body") == "arrived") {
            ++arrived;
            EXPECT_EQ(done.map.at("failed"), "0");
        } else {
            EXPECT_EQ(done.map.at("size"), "0");
            EXPECT_EQ(done.map.at("failed"), "1");
        }
    }
    EXPECT_EQ(arrived, 1);
    EXPECT_EQ(consoles.debug.Lines("HttpError:HttpSendRequest: ").size(), 2u) << consoles.debug.text;
    EXPECT_EQ(server.Requests().size(), 4u);
}

// At shutdown a running transfer is stopped, its worker waited for and every record freed, waiting ones
// too; nothing is handed out afterwards.
TEST_F(HttpLayer, ShutdownStopsRunningRequestsAndFreesEveryRecord) {
    LoopbackHttpServer server([](const LoopbackRequest&) {
        LoopbackResponse response;
        response.body = std::string(5000, 's');
        response.pauseAfter = 100;
        return response;
    });
    ASSERT_TRUE(server.Listening());
    server.Hold();
    for (int i = 0; i < 10; ++i)
        HttpRequest(server.Url("/s" + std::to_string(i)).c_str(), 0, Complete, CountCleanup, nullptr);
    ASSERT_TRUE(server.WaitForOpenConnections(8));
    server.ReleaseOne(); // one is half-way through its body
    ASSERT_TRUE(RunAsyncPhasesUntil([] { return !RaisedAsyncEvents().empty(); }));
    Http_Shutdown();
    EXPECT_EQ(Http_WorkerCount(), 0);
    EXPECT_EQ(AsyncRequestList, nullptr);
    EXPECT_EQ(g_cleanups, 10);
    EXPECT_TRUE(AsyncCompletions().empty());
    server.Release();
    server.ReleaseRest();
}

} // namespace
