// The HTTP built-ins against a server of the test's own on 127.0.0.1: ids, the completion maps of text,
// buffer and file requests, and the refused schemes.
#include <gtest/gtest.h>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include "BuiltinCall.h"
#include "Buffer/Buffer_Manager.h"
#include "Buffer/IBuffer.h"
#include "Function/Function_Data_Structures.h"
#include "Function/Function_File.h"
#include "tests/support/AsyncEvents.h"
#include "tests/support/LoopbackHttpServer.h"
#include "tests/support/SaveAreaTest.h"
#include "IO/LoadSave_Http.h"

namespace {

LoopbackResponse Answer(const LoopbackRequest& request) {
    LoopbackResponse response;
    response.headers = {{"Content-Type", "text/plain"}};
    if (request.path == "/empty") {
        response.status = 204;
        response.reason = "No Content";
    } else if (request.path == "/zero") {
        response.body = std::string("ab\0cd", 5);
    } else if (request.path == "/grown") { // the result block grows to hold it
        response.body.assign(300000, 'g');
        response.contentLength = false;
    } else if (request.path == "/full") { // grown to exactly its size: no room for the text's end
        response.body.assign(HTTP_RESULT_BLOCK + HTTP_RESULT_BLOCK / 2, 'f');
        response.contentLength = false;
    } else if (request.path == "/announced") { // the block made its size at once
        response.body.assign(200000, 'a');
    } else if (request.path == "/longzero") { // a short text in a large block
        response.body.assign(200000, 'z');
        response.body[3] = '\0';
    } else if (request.path == "/echo") {
        response.body = request.method + " " + request.body;
    } else {
        response.body = "body of " + request.path;
    }
    return response;
}

struct HttpBuiltins : SaveAreaTest {
    LoopbackHttpServer server{Answer};
    void SetUp() override {
        SaveAreaTest::SetUp();
        ASSERT_TRUE(server.Listening());
        BuiltinFunction_FreeAll();
        Function_File_Init();
        savedHeadless = CommandLine.headless;
        CommandLine.headless = true;
        Http_Shutdown();
        RaisedAsyncEvents().clear();
    }
    void TearDown() override {
        Http_Shutdown();
        RaisedAsyncEvents().clear();
        BuiltinFunction_FreeAll();
        CommandLine.headless = savedHeadless;
        SaveAreaTest::TearDown();
    }
    // The one completion of a request started now.
    RaisedAsyncEvent Completion(const vel::Value& id) {
        EXPECT_GE(id.Real(), 0);
        EXPECT_TRUE(RunAsyncPhasesUntil([] { return !AsyncCompletions().empty(); }));
        std::vector<RaisedAsyncEvent> done = AsyncCompletions();
        RaisedAsyncEvents().clear();
        if (done.size() != 1) return {};
        EXPECT_EQ(done[0].subtype, ASYNC_EVENT_HTTP);
        EXPECT_EQ(done[0].map.at("id"), std::to_string(int64_t(id.Real())));
        return done[0];
    }
    std::string Url(const char* path) { return server.Url(path); }
    static std::string RefusedUrl() {
        return "http://127.0.0.1:" + std::to_string(RefusedLoopbackPort()) + "/";
    }
    bool savedHeadless = false;
};

TEST_F(HttpBuiltins, RegisteredBetweenTheIniAndJsonBuiltins) {
    ExpectRegistrationOrder({{"ini_section_delete", 1},
                             {"http_post_string", 2},
                             {"http_get", 1},
                             {"http_get_file", 2},
                             {"http_request", 4},
                             {"json_encode", 1}},
                            true);
}

TEST_F(HttpBuiltins, OnlyHttpAndHttpsAsWrittenStartARequest) {
    for (const char* url : {"ftp://127.0.0.1/x", "HTTP://127.0.0.1/x", "file:///etc/passwd", "", "http:/x"}) {
        const int32_t before = AsyncRequestIdCounter;
        EXPECT_EQ(CallBuiltin("http_get", {url}).Real(), -1) << url;
        EXPECT_EQ(CallBuiltin("http_get_file", {url, "f.txt"}).Real(), -1) << url;
        EXPECT_EQ(CallBuiltin("http_post_string", {url, "a"}).Real(), -1) << url;
        EXPECT_EQ(CallBuiltin("http_request", {url, "GET", -1, ""}).Real(), -1) << url;
        EXPECT_EQ(AsyncRequestIdCounter, before) << url;
        EXPECT_EQ(AsyncRequestList, nullptr) << url;
    }
    EXPECT_EQ(CallBuiltin("http_get", {-5}).Real(), -1) << "a number is no URL";
}

TEST_F(HttpBuiltins, GetAnswersTheNextIdAndItsEventCarriesTheTextMap) {
    const vel::Value id = CallBuiltin("http_get", {Url("/a").c_str()});
    EXPECT_EQ(id.Real(), AsyncRequestIdCounter - 1);
    const RaisedAsyncEvent done = Completion(id);
    EXPECT_EQ(done.map,
              (std::map<std::string, std::string>{{"id", std::to_string(int64_t(id.Real()))},
                                                  {"url", Url("/a")},
                                                  {"result", "body of /a"},
                                                  {"http_status", "200"},
                                                  {"response_headers", done.map.at("response_headers")},
                                                  {"status", "0"}}));
    EXPECT_EQ(done.headers.at("Content-Type"), "text/plain");
    EXPECT_EQ(DS_GetMap(std::stoi(done.map.at("response_headers"))), nullptr)
        << "valid during the event only";
}

// What the text completion makes of bodies and failures.
TEST_F(HttpBuiltins, TextCompletionStatusAndResult) {
    struct Case {
        std::string url, result, httpStatus, status;
    };
    const Case cases[] = {
        {Url("/empty"), "", "204", "-1"}, // nothing received
        {Url("/zero"), "ab", "200", "0"}, // the text ends at the zero byte
        {RefusedUrl(), "", "200", "-1"},  // no response: the status stays 200
    };
    for (const Case& c : cases) {
        const RaisedAsyncEvent done = Completion(CallBuiltin("http_get", {c.url.c_str()}));
        EXPECT_EQ(done.map.at("result"), c.result) << c.url;
        EXPECT_EQ(done.map.at("http_status"), c.httpStatus) << c.url;
        EXPECT_EQ(done.map.at("status"), c.status) << c.url;
    }
}

// Long bodies become the result whole, whether the text takes over the result block (grown as the
// body came, or made to its announced size) or is copied out of it.
TEST_F(HttpBuiltins, LongTextResultsArriveWhole) {
    struct Case {
        const char* path;
        std::string result;
    };
    const Case cases[] = {
        {"/grown", std::string(300000, 'g')},
        {"/full", std::string(HTTP_RESULT_BLOCK + HTTP_RESULT_BLOCK / 2, 'f')},
        {"/announced", std::string(200000, 'a')},
        {"/longzero", "zzz"},
    };
    for (const Case& c : cases) {
        const RaisedAsyncEvent done = Completion(CallBuiltin("http_get", {Url(c.path).c_str()}));
        const std::string& result = done.map.at("result");
        EXPECT_EQ(result.size(), c.result.size()) << c.path;
        EXPECT_TRUE(result == c.result) << c.path;
        EXPECT_EQ(done.map.at("status"), "0") << c.path;
    }
}

TEST_F(HttpBuiltins, PostStringSendsAFormBody) {
    const RaisedAsyncEvent done =
        Completion(CallBuiltin("http_post_string", {Url("/echo").c_str(), "a=1&b=two"}));
    EXPECT_EQ(done.map.at("result"), "POST a=1&b=two");
    EXPECT_EQ(server.Requests().at(0).headers.at("content-type"), "application/x-www-form-urlencoded");
}

TEST_F(HttpBuiltins, GetFileMakesTheFolderAtOnceAndWritesTheBody) {
    const vel::Value id = CallBuiltin("http_get_file", {Url("/file").c_str(), "downloads/new/f.txt"});
    const std::string path = data.Path() + "/Brisella/downloads/new/f.txt";
    EXPECT_TRUE(std::filesystem::is_directory(data.Path() + "/Brisella/downloads/new"));
    const RaisedAsyncEvent done = Completion(id);
    EXPECT_EQ(done.map.at("result"), path);
    EXPECT_EQ(done.map.at("status"), "0");
    EXPECT_EQ(Saved("downloads/new/f.txt"), "body of /file");
}

// A download that fails leaves the file that was there: a failure never replaces a whole file.
TEST_F(HttpBuiltins, AFailedGetFileKeepsTheOldFile) {
    ASSERT_TRUE(LoadSave_WriteSaveFile("keep.txt", "old", 3));
    const RaisedAsyncEvent done =
        Completion(CallBuiltin("http_get_file", {RefusedUrl().c_str(), "keep.txt"}));
    EXPECT_EQ(done.map.at("status"), "-1");
    EXPECT_EQ(Saved("keep.txt"), "old");
}

TEST_F(HttpBuiltins, RequestWithABufferAtPositionZeroReceivesIntoTheBuffer) {
    const int32_t buffer = Buffer_Create(4, 1 /* grow */, 1);
    const int32_t headers = CreateDsMap(1, "X-Want", 0.0, "bytes");
    const RaisedAsyncEvent done =
        Completion(CallBuiltin("http_request", {Url("/into").c_str(), "POST", headers, buffer}));
    EXPECT_EQ(done.map.at("result"), "13") << "the buffer's position after the body";
    EXPECT_EQ(done.map.at("contentLength"), "13");
    EXPECT_EQ(done.map.at("sizeDownloaded"), "13");
    EXPECT_EQ(done.map.at("status"), "0");
    IBuffer* into = Buffer_GetById(buffer);
    ASSERT_NE(into, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(into->data), 13), "body of /into");
    EXPECT_EQ(server.Requests().at(0).headers.at("x-want"), "bytes");
    Buffer_Delete(buffer);
    DS_MapDestroy(headers);
}

// The script may delete the buffer before the response arrives: the result then goes nowhere.
TEST_F(HttpBuiltins, ABufferDeletedBeforeTheResponseIsNotWritten) {
    server.Hold();
    const int32_t buffer = Buffer_Create(4, 1, 1);
    const vel::Value id = CallBuiltin("http_request", {Url("/late").c_str(), "GET", -1, buffer});
    Buffer_Delete(buffer);
    server.Release();
    EXPECT_EQ(Completion(id).map.at("result"), "0");
}

// Bodies: a text as it is, a buffer's bytes up to the announced length or its first zero byte. Header
// entries that are not two strings, or hold a line break, are not sent.
TEST_F(HttpBuiltins, RequestBodiesAndHeaderEntries) {
    const int32_t headers = CreateDsMap(3, "X-Good", 0.0, "yes", "X-Bad", 0.0, "a\r\nInjected: 1", "X-Number",
                                        5.0, static_cast<const char*>(nullptr));
    const RaisedAsyncEvent text =
        Completion(CallBuiltin("http_request", {Url("/echo").c_str(), "PUT", headers, "text body"}));
    EXPECT_EQ(text.map.at("result"), "PUT text body");
    const LoopbackRequest seen = server.Requests().at(0);
    EXPECT_EQ(seen.headers.at("x-good"), "yes");
    EXPECT_EQ(seen.headers.count("x-bad"), 0u);
    EXPECT_EQ(seen.headers.count("injected"), 0u);
    EXPECT_EQ(seen.headers.count("x-number"), 0u);

    const int32_t buffer = Buffer_Create(16, 0 /* fixed */, 1);
    IBuffer* bytes = Buffer_GetById(buffer);
    std::memcpy(bytes->data, "abc\0defghijklmno", 16);
    bytes->position = 16;
    const int32_t announced = CreateDsMap(1, "Content-Length", 0.0, "6");
    // A length announced past the buffer's end is cut at its end.
    const int32_t tooLong = CreateDsMap(1, "Content-Length", 0.0, "100000");
    for (int32_t map : {-1, announced, tooLong})
        Completion(CallBuiltin("http_request", {Url("/echo").c_str(), "POST", map, buffer}));
    const std::vector<LoopbackRequest> requests = server.Requests();
    ASSERT_EQ(requests.size(), 4u);
    EXPECT_EQ(requests[1].body, "abc");
    EXPECT_EQ(requests[2].body, std::string("abc\0de", 6));
    EXPECT_EQ(requests[3].body, std::string("abc\0defghijklmno", 16));
    for (int32_t map : {headers, announced, tooLong})
        DS_MapDestroy(map);
    Buffer_Delete(buffer);
}

} // namespace
