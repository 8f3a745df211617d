// HTTP in the whole program: a fixture game asks a server of the test's own on 127.0.0.1 for a page
// and prints what its asynchronous event is given, frame by frame, on the virtual clock.
#include "ProgramRun.h"
#include "tests/support/ImageFiles.h"
#include "tests/support/LoopbackHttpServer.h"
#include "tests/support/PlayFixture.h"
#include "tests/support/TempFolder.h"

#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <map>
#include <sstream>

namespace {

// The fixture's own lines, in the order printed.
std::vector<std::string> HttpFixtureLines(const std::string& log) {
    std::vector<std::string> lines;
    std::istringstream in(log);
    for (std::string line; std::getline(in, line);) {
        for (const char* prefix : {"http_get ", "sprite_add ", "begin ", "step ", "async ", "end "})
            if (line.rfind(prefix, 0) == 0) lines.push_back(line);
    }
    return lines;
}

// Runs the HTTP fixture against the URL until it ends the game itself or the frame limit is reached;
// its printed lines come back in `lines`, the whole log in `log` when asked for.
ProgramResult RunHttpFixture(const std::string& url, const char* frameLimit, std::vector<std::string>* lines,
                             const std::string& libraryFolder = "", std::string* log = nullptr,
                             const std::vector<std::pair<std::string, std::string>>& settings = {},
                             const std::map<std::string, std::vector<uint8_t>>& files = {}) {
    TempFolder home, work;
    const std::vector<uint8_t> package = HttpFixturePackage();
    WritePackageFile(work / "http.pkg", package);
    for (const auto& [name, bytes] : files)
        WritePackageFile(work / name, bytes);
    ProgramRun run = HeadlessPlayRun("http.pkg", "run.log", work.Path());
    run.env = {
        {"VEL_DISPLAY", "none"},       {"XDG_DATA_HOME", home.Path()},  {"VEL_TEST", "1"},
        {"VEL_TEST_CLOCK", "virtual"}, {"VEL_TEST_FRAMES", frameLimit}, {kHttpFixtureUrlVariable, url}};
    if (!libraryFolder.empty()) run.env.emplace_back("LD_LIBRARY_PATH", libraryFolder);
    run.env.insert(run.env.end(), settings.begin(), settings.end());
    const ProgramResult result = RunBrisella(run);
    const std::string text = ReadText(work / "run.log");
    *lines = HttpFixtureLines(text);
    if (log) *log = text;
    return result;
}

TEST(HttpProgram, TheAsyncEventOfAGetPrintsItsMapAfterItsFramesStep) {
    LoopbackHttpServer server([](const LoopbackRequest&) {
        LoopbackResponse response;
        response.body = "hello from the test";
        return response;
    });
    ASSERT_TRUE(server.Listening());
    const std::string url = server.Url("/page");
    // The frame limit only ends a run whose event never came; the completion ends the game itself.
    std::vector<std::string> lines;
    const ProgramResult result = RunHttpFixture(url, "2000000", &lines);
    ASSERT_EQ(result.exitCode, 0) << result.out << result.err;
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front(), "http_get 0") << "the first request of a run has id 0";

    // Exactly one completion, raised in the async phase of its frame: after that frame's step event.
    const std::string completion = "id=0 status=0 http_status=200 url=" + url + " result=hello from the test";
    size_t at = lines.size();
    for (size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].find(" id=0 status=0 ") == std::string::npos) continue;
        ASSERT_EQ(at, lines.size()) << "a second completion: " << lines[i];
        at = i;
    }
    ASSERT_LT(at, lines.size());
    ASSERT_GE(at, 3u);
    const std::string frame = lines[at].substr(6, lines[at].find(' ', 6) - 6);
    EXPECT_EQ(lines[at], "async " + frame + " " + completion);
    EXPECT_EQ(lines[at - 1], "step " + frame);
    EXPECT_EQ(lines[at - 2], "begin " + frame);
    // The event ends the game: the rest of that frame's phases, its end step too, never run.
    EXPECT_EQ(at + 1, lines.size()) << lines.back();
    // Each frame before it: begin, step, progress events (when a frame fell while the body arrived),
    // end.
    size_t i = 1;
    for (int n = 1; i < at - 2; ++n) {
        const std::string number = std::to_string(n);
        ASSERT_EQ(lines[i++], "begin " + number);
        ASSERT_EQ(lines[i++], "step " + number);
        while (lines[i].rfind("async " + number + " id=0 status=1 ", 0) == 0)
            ++i;
        ASSERT_EQ(lines[i++], "end " + number);
    }
    EXPECT_EQ(i, at - 2);
    EXPECT_EQ(server.Requests().size(), 1u);
}

// A body without end stops at the result limit (32 MiB here): the request fails with its message
// printed, the game is given an empty result, and the program's peak memory stays within the limit and
// 64 MiB of a run whose request gets a short page (in the optimised build), whether the body is sent
// plain or in chunks. The server stops after four times the limit.
TEST(HttpProgram, AnEndlessBodyFailsAtTheResultLimitWithinItsMemory) {
    constexpr int64_t kLimit = int64_t(32) << 20;
    LoopbackHttpServer server([](const LoopbackRequest& request) {
        LoopbackResponse response;
        if (request.path == "/short") {
            response.body = "short";
            return response;
        }
        response.contentLength = false;
        const bool chunked = request.path == "/chunked";
        if (chunked) response.headers.emplace_back("Transfer-Encoding", "chunked");
        response.more = [chunked, sent = int64_t(0)](std::string& piece) mutable {
            const std::string block(size_t(1) << 20, 'e');
            piece = chunked ? "100000\r\n" + block + "\r\n" : block;
            sent += int64_t(block.size());
            return sent <= 4 * kLimit;
        };
        return response;
    });
    ASSERT_TRUE(server.Listening());
    const std::vector<std::pair<std::string, std::string>> limit = {
        {"VEL_TEST_HTTP_RESULT_BYTES", std::to_string(kLimit)}};
    std::vector<std::string> lines;
    std::string log;
    const ProgramResult shortPage = RunHttpFixture(server.Url("/short"), "2000000", &lines, "", &log, limit);
    ASSERT_EQ(shortPage.exitCode, 0) << shortPage.out << shortPage.err;
    ASSERT_FALSE(lines.empty());
    EXPECT_NE(lines.back().find(" status=0 http_status=200 "), std::string::npos) << lines.back();
    for (const char* path : {"/plain", "/chunked"}) {
        SCOPED_TRACE(path);
        const std::string url = server.Url(path);
        const ProgramResult result = RunHttpFixture(url, "2000000", &lines, "", &log, limit);
        ASSERT_EQ(result.exitCode, 0) << result.out << result.err;
        ASSERT_FALSE(lines.empty());
        const std::string& last = lines.back();
        EXPECT_EQ(last.substr(last.find(" id=")), " id=0 status=-1 http_status=200 url=" + url + " result=");
        EXPECT_NE(log.find("HttpError:InternetReadFile: the response is larger than " +
                           std::to_string(kLimit) + " bytes"),
                  std::string::npos)
            << log.substr(0, 2000);
#if !defined(VEL_SANITIZED_TREE) // the sanitizers' allocator keeps freed blocks a while
        ASSERT_GT(shortPage.peakResidentBytes, 0);
        EXPECT_LT(result.peakResidentBytes - shortPage.peakResidentBytes, kLimit + (int64_t(64) << 20));
#endif
    }
}

// Answers each path with the picture of that name.
LoopbackHttpServer::Handler ServingPictures(const std::map<std::string, std::vector<uint8_t>>& pictures) {
    return [&pictures](const LoopbackRequest& request) {
        LoopbackResponse response;
        const std::vector<uint8_t>& bytes = pictures.at(request.path.substr(1));
        response.body.assign(bytes.begin(), bytes.end());
        return response;
    };
}

// Pictures of more pixels than the largest picture holds are refused on their header: from a loopback
// server the image event fails, from a file no sprite is added; the log names the size, and the
// program's peak memory stays within 100 MB of a run that loads a small picture (in the optimised build).
TEST(HttpProgram, PicturesPastTheLargestAreRefusedBeforeTheyCostMemory) {
    const std::map<std::string, std::vector<uint8_t>> pictures = {
        {"small.png", PngFileOf(std::vector<uint32_t>(16, 0xFF00FF00u), 4, 4)},
        {"whole.png", BlackGreyPng(16000, 16000, 16000)}, // a quarter of a megabyte
        {"claims.png", BlackGreyPng(60000, 60000, 1)}};
    LoopbackHttpServer server(ServingPictures(pictures));
    ASSERT_TRUE(server.Listening());
    const std::vector<std::pair<std::string, std::string>> asSprite = {{kHttpFixtureSpriteVariable, "1"}};
    const auto run = [&](const std::string& source, std::vector<std::string>* lines, std::string* log) {
        const ProgramResult result = RunHttpFixture(source, "2000000", lines, "", log, asSprite, pictures);
        EXPECT_EQ(result.exitCode, 0) << result.out << result.err;
        return result.peakResidentBytes;
    };
    std::vector<std::string> lines;
    std::string log;
    const std::string smallUrl = server.Url("/small.png");
    [[maybe_unused]] const int64_t small = run(smallUrl, &lines, &log);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back().substr(lines.back().find(" id=")),
              " id=" + lines.front().substr(11) + " status=0 http_status=200 filename=" + smallUrl);
    for (const char* name : {"whole.png", "claims.png"}) {
        SCOPED_TRACE(name);
        const std::string message = std::string("Image of ") +
                                    (name == std::string("whole.png") ? "16000 x 16000" : "60000 x 60000") +
                                    " pixels refused";
        const std::string url = server.Url(std::string("/") + name);
        [[maybe_unused]] const int64_t fromServer = run(url, &lines, &log);
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.back().substr(lines.back().find(" id=")),
                  " id=" + lines.front().substr(11) + " status=-1 http_status=200 filename=" + url);
        EXPECT_NE(log.find(message), std::string::npos) << log.substr(0, 2000);
        [[maybe_unused]] const int64_t fromFile = run(name, &lines, &log);
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.front(), "sprite_add -1");
        for (const std::string& line : lines)
            EXPECT_NE(line.rfind("async ", 0), 0u) << line;
        EXPECT_NE(log.find(message), std::string::npos) << log.substr(0, 2000);
#if !defined(VEL_SANITIZED_TREE) // the sanitizers' allocator keeps freed blocks a while
        ASSERT_GT(small, 0);
        EXPECT_LT(fromServer, small + (int64_t(100) << 20));
        EXPECT_LT(fromFile, small + (int64_t(100) << 20));
#endif
    }
}

// A PNG or a GIF at the largest size, added as a sprite from a file or from a loopback server, costs the
// program its pixels twice (the image the sprite keeps and its texture, 512 MiB) over a run that adds a
// small picture the same way (in the optimised build), give or take the MiB or two by which one run's own
// memory differs from another's: nothing the decoder used is held beside them (a GIF's 64 MiB of palette
// indices were).
TEST(HttpProgram, PicturesAtTheLargestSizeCostTwiceTheirPixels) {
#if defined(VEL_SANITIZED_TREE)
    GTEST_SKIP() << "the sanitizers' allocator keeps freed blocks a while";
#endif
    constexpr int32_t Side = 8192;
    constexpr int64_t Bound = 2 * int64_t(Side) * Side * 4 + (int64_t(8) << 20);
    std::map<std::string, std::vector<uint8_t>> pictures = {
        {"small.png", PngFileOf(std::vector<uint32_t>(16, 0xFF00FF00u), 4, 4)},
        {"large.png", BlackGreyPng(Side, Side, Side)}};
    pictures["large.gif"] =
        GifFileOf({std::vector<uint8_t>(size_t(Side) * Side, 1)}, Side, Side, {0, 0x123456}, -1);
    LoopbackHttpServer server(ServingPictures(pictures));
    ASSERT_TRUE(server.Listening());
    const std::vector<std::pair<std::string, std::string>> asSprite = {{kHttpFixtureSpriteVariable, "1"}};
    // From a file the sprite is there when sprite_add returns, and the game ends a few frames on; from
    // the server, once the image event arrives.
    const auto run = [&](const std::string& name, bool fromServer) {
        std::vector<std::string> lines;
        const std::string source = fromServer ? server.Url("/" + name) : name;
        const ProgramResult result =
            RunHttpFixture(source, fromServer ? "2000000" : "3", &lines, "", nullptr, asSprite, pictures);
        EXPECT_EQ(result.exitCode, 0) << result.out << result.err;
        EXPECT_FALSE(lines.empty());
        if (lines.empty()) return int64_t(-1);
        EXPECT_EQ(lines.front(), "sprite_add 0");
        if (fromServer) {
            EXPECT_EQ(lines.back().substr(lines.back().find(" id=")),
                      " id=0 status=0 http_status=200 filename=" + source);
        }
        return result.peakResidentBytes;
    };
    for (bool fromServer : {false, true}) {
        const int64_t small = run("small.png", fromServer);
        for (const char* name : {"large.png", "large.gif"}) {
            SCOPED_TRACE(std::string(name) + (fromServer ? " from the server" : " from a file"));
            const int64_t large = run(name, fromServer);
            ASSERT_GT(small, 0);
            EXPECT_LE(large - small, Bound);
        }
    }
}

} // namespace

// A game that ends while its request is still running stops the transfer, waits for its worker and
// frees the record: the run ends normally (and, in the sanitizer build, without a report).
TEST(HttpProgram, AGameEndingWhileARequestRunsEndsCleanly) {
    LoopbackHttpServer server([](const LoopbackRequest&) { return LoopbackResponse{}; });
    ASSERT_TRUE(server.Listening());
    server.Hold();
    std::vector<std::string> lines;
    const ProgramResult result = RunHttpFixture(server.Url("/never"), "300", &lines);
    server.Release();
    ASSERT_EQ(result.exitCode, 0) << result.out << result.err;
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front(), "http_get 0");
    EXPECT_EQ(lines.back(), "end 300");
    for (const std::string& line : lines)
        EXPECT_NE(line.rfind("async ", 0), 0u) << line;
}

// The transfer library is loaded by the first request: where it cannot be loaded, the request is
// reported as the root handle failing to open, nothing arrives, and the game runs on.
TEST(HttpProgram, WithoutTheTransferLibraryTheRequestIsReportedAndTheGameRunsOn) {
    TempFolder libraries;
    std::ofstream(libraries / "libcurl.so.4") << "not a library";
    std::vector<std::string> lines;
    std::string log;
    const ProgramResult result =
        RunHttpFixture("http://127.0.0.1:9/never", "30", &lines, libraries.Path(), &log);
    ASSERT_EQ(result.exitCode, 0) << result.out << result.err;
    EXPECT_NE(log.find("InternetOpen: " + (libraries / "libcurl.so.4")), std::string::npos) << log;
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front(), "http_get 0");
    EXPECT_EQ(lines.back(), "end 30");
    for (const std::string& line : lines)
        EXPECT_NE(line.rfind("async ", 0), 0u) << line;
}
