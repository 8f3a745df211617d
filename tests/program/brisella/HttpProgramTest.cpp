// HTTP in the whole program: a fixture game asks a server of the test's own on 127.0.0.1 for a page
// and prints what its asynchronous event is given, frame by frame, on the virtual clock.
#include "ProgramRun.h"
#include "tests/support/ImageFiles.h"
#include "tests/support/LoopbackHttpServer.h"
#include "tests/support/PlayFixture.h"
#include "tests/support/TempFolder.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <malloc.h>
#include <map>
#include <sstream>

namespace {

// The fixture's own lines, in the order printed.
std::vector<std::string> HttpFixtureLines(const std::string& log) {
    std::vector<std::string> lines;
    std::istringstream in(log);
    for (std::string line; std::getline(in, line);) {
        for (const char* prefix :
             {"http_get ", "sprite_add ", "background_add ", "begin ", "step ", "async ", "end "})
            if (line.rfind(prefix, 0) == 0) lines.push_back(line);
    }
    return lines;
}

// Pictures by name, written once into a folder of their own that each run's folder links to and the
// server reads from, so that the largest are written once however many runs load them, and the test's
// own memory stays small: a program's peak counts the pages the test held when it started it.
struct PictureSet {
    explicit PictureSet(const std::map<std::string, std::vector<uint8_t>>& files) {
        for (const auto& [name, file] : files) {
            WritePackageFile(folder / name, file);
            names.push_back(name);
        }
    }
    TempFolder folder;
    std::vector<std::string> names;
};

void LinkPictures(const PictureSet& pictures, const TempFolder& work) {
    for (const std::string& name : pictures.names) {
        std::error_code failed;
        std::filesystem::create_hard_link(pictures.folder / name, work / name, failed);
        if (failed) std::filesystem::copy_file(pictures.folder / name, work / name);
    }
}

// Runs the HTTP fixture against the URL until it ends the game itself or the frame limit is reached;
// its printed lines come back in `lines`, the whole log in `log` when asked for.
ProgramResult RunHttpFixture(const std::string& url, const char* frameLimit, std::vector<std::string>* lines,
                             const std::string& libraryFolder = "", std::string* log = nullptr,
                             const std::vector<std::pair<std::string, std::string>>& settings = {},
                             const PictureSet* pictures = nullptr) {
    TempFolder home, work;
    const std::vector<uint8_t> package = HttpFixturePackage();
    WritePackageFile(work / "http.pkg", package);
    if (pictures) LinkPictures(*pictures, work);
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

// Answers "/<name>" with the picture of that name and its length announced, "/close/<name>" with no
// length (its body ends as the connection closes) and "/chunked/<name>" in chunks of a MiB.
LoopbackHttpServer::Handler ServingPictures(const PictureSet& pictures) {
    return [&pictures](const LoopbackRequest& request) {
        LoopbackResponse response;
        const size_t slash = request.path.find('/', 1);
        const std::string framing = slash == std::string::npos ? "" : request.path.substr(1, slash - 1);
        response.body = ReadText(pictures.folder / request.path.substr(framing.empty() ? 1 : slash + 1));
        if (framing.empty()) return response;
        response.contentLength = false;
        if (framing != "chunked") return response;
        response.headers.emplace_back("Transfer-Encoding", "chunked");
        response.more = [body = std::move(response.body), sent = size_t(0),
                         ended = false](std::string& piece) mutable {
            if (ended) return false;
            const size_t size = std::min(body.size() - sent, size_t(1) << 20);
            char length[24];
            std::snprintf(length, sizeof length, "%zx\r\n", size);
            piece = length + body.substr(sent, size) + "\r\n"; // the last, of size 0, ends the body
            sent += size;
            ended = size == 0;
            return true;
        };
        response.body.clear();
        return response;
    };
}

// The lines of a run that adds the picture with the fixture's `add` ("sprite_add" or "background_add"),
// from a file or from the server, its peak memory (-1 when it printed nothing) and what the picture
// cost: the peak from the add's start until the picture was there, over what the run held at the start
// (-1 when the run could not measure it). From a file the picture is there when the call returns, and
// the game ends a few frames on; from the server, once the image event arrives.
struct PictureRun {
    std::vector<std::string> lines;
    std::string log;
    int64_t peak = -1;
    int64_t cost = -1;
};

// The number after `prefix` on the last line of the log that begins with it; -1 when none does.
int64_t LastNumberAfter(const std::string& log, const std::string& prefix) {
    int64_t number = -1;
    std::istringstream in(log);
    for (std::string line; std::getline(in, line);)
        if (line.rfind(prefix, 0) == 0) number = std::stoll(line.substr(prefix.size()));
    return number;
}

PictureRun AddPicture(const char* add, const std::string& source, bool fromServer,
                      const PictureSet& pictures) {
    PictureRun run;
    // A program's peak counts the pages the test held when it started it: what the test freed (a picture
    // served before) goes back to the system first.
    malloc_trim(0);
    const ProgramResult result = RunHttpFixture(source, fromServer ? "2000000" : "3", &run.lines, "",
                                                &run.log, {{kHttpFixtureAddVariable, add}}, &pictures);
    EXPECT_EQ(result.exitCode, 0) << result.out << result.err;
    EXPECT_FALSE(run.lines.empty());
    if (!run.lines.empty()) run.peak = result.peakResidentBytes;
    const int64_t before = LastNumberAfter(run.log, "memory before "),
                  peak = LastNumberAfter(run.log, "memory peak ");
    if (before > 0 && peak > 0) run.cost = peak - before;
    return run;
}

// The image event's pairs from " id=" on, as the fixture prints them.
std::string ImageEvent(const PictureRun& run) {
    const std::string& last = run.lines.back();
    const size_t at = last.find(" id=");
    return last.rfind("async ", 0) == 0 && at != std::string::npos ? last.substr(at)
                                                                   : "no image event: " + last;
}

// Pictures of more pixels than the largest picture holds are refused on their header: from a loopback
// server the image event fails, from a file no sprite is added; the log names the size, and the
// program's peak memory stays within 100 MB of a run that loads a small picture (in the optimised build).
TEST(HttpProgram, PicturesPastTheLargestAreRefusedBeforeTheyCostMemory) {
    const PictureSet pictures({{"small.png", PngFileOf(std::vector<uint32_t>(16, 0xFF00FF00u), 4, 4)},
                               {"whole.png", BlackGreyPng(16000, 16000, 16000)}, // a quarter of a megabyte
                               {"claims.png", BlackGreyPng(60000, 60000, 1)}});
    LoopbackHttpServer server(ServingPictures(pictures));
    ASSERT_TRUE(server.Listening());
    const std::string smallUrl = server.Url("/small.png");
    const PictureRun small = AddPicture("sprite_add", smallUrl, true, pictures);
    ASSERT_FALSE(small.lines.empty());
    EXPECT_EQ(ImageEvent(small),
              " id=" + small.lines.front().substr(11) + " status=0 http_status=200 filename=" + smallUrl);
    for (const char* name : {"whole.png", "claims.png"}) {
        SCOPED_TRACE(name);
        const std::string message = std::string("Image of ") +
                                    (name == std::string("whole.png") ? "16000 x 16000" : "60000 x 60000") +
                                    " pixels refused";
        const std::string url = server.Url(std::string("/") + name);
        const PictureRun fromServer = AddPicture("sprite_add", url, true, pictures);
        ASSERT_FALSE(fromServer.lines.empty());
        EXPECT_EQ(ImageEvent(fromServer), " id=" + fromServer.lines.front().substr(11) +
                                              " status=-1 http_status=200 filename=" + url);
        EXPECT_NE(fromServer.log.find(message), std::string::npos) << fromServer.log.substr(0, 2000);
        const PictureRun fromFile = AddPicture("sprite_add", name, false, pictures);
        ASSERT_FALSE(fromFile.lines.empty());
        EXPECT_EQ(fromFile.lines.front(), "sprite_add -1");
        for (const std::string& line : fromFile.lines)
            EXPECT_NE(line.rfind("async ", 0), 0u) << line;
        EXPECT_NE(fromFile.log.find(message), std::string::npos) << fromFile.log.substr(0, 2000);
#if !defined(VEL_SANITIZED_TREE) // the sanitizers' allocator keeps freed blocks a while
        ASSERT_GT(small.peak, 0);
        EXPECT_LT(fromServer.peak, small.peak + (int64_t(100) << 20));
        EXPECT_LT(fromFile.peak, small.peak + (int64_t(100) << 20));
#endif
    }
}

// A GIF of 30 bytes that names a screen of the largest size and ends after its first image's
// descriptor: it is refused, from a file or from the server, and the screen it names (256 MiB) is never
// asked for, since not one row of the image is there: the program's peak memory stays within 16 MiB of
// a run that adds a small picture the same way (in the optimised build).
TEST(HttpProgram, AGifCutBeforeItsFirstRowCostsNoScreen) {
    // Header, an 8192 x 8192 screen with a colour table of two, the table, the image descriptor over the
    // whole screen, and the first byte of its data (the code size).
    const std::vector<uint8_t> cut = {'G',  'I', 'F', '8', '9',  'a',  0x00, 0x20, 0x00, 0x20,
                                      0x80, 0,   0,   0,   0,    0,    255,  255,  255,  0x2C,
                                      0,    0,   0,   0,   0x00, 0x20, 0x00, 0x20, 0,    2};
    ASSERT_EQ(cut.size(), 30u);
    const PictureSet pictures(
        {{"small.png", PngFileOf(std::vector<uint32_t>(16, 0xFF00FF00u), 4, 4)}, {"cut.gif", cut}});
    LoopbackHttpServer server(ServingPictures(pictures));
    ASSERT_TRUE(server.Listening());
    for (bool fromServer : {false, true}) {
        SCOPED_TRACE(fromServer ? "from the server" : "from a file");
        const auto source = [&](const std::string& name) {
            return fromServer ? server.Url("/" + name) : name;
        };
        const PictureRun small = AddPicture("sprite_add", source("small.png"), fromServer, pictures);
        const PictureRun refused = AddPicture("sprite_add", source("cut.gif"), fromServer, pictures);
        ASSERT_FALSE(refused.lines.empty());
        if (fromServer) {
            EXPECT_NE(refused.log.find("Failed to decode data in Sprite_Add " + source("cut.gif")),
                      std::string::npos)
                << refused.log.substr(0, 2000);
        } else {
            EXPECT_EQ(refused.lines.front(), "sprite_add -1");
        }
#if !defined(VEL_SANITIZED_TREE) // the sanitizers' allocator keeps freed blocks a while
        ASSERT_GT(small.peak, 0);
        EXPECT_LE(refused.peak - small.peak, int64_t(16) << 20);
#endif
    }
}

constexpr int32_t LargestSide = 8192;
constexpr size_t LargestPixels = size_t(LargestSide) * LargestSide;

std::vector<uint32_t> GreyPalette() {
    std::vector<uint32_t> palette;
    for (uint32_t i = 0; i < 256; ++i)
        palette.push_back(i * 0x010101u);
    return palette;
}

// The largest pictures, made and written once for the whole test program, each of 8192 x 8192 pixels
// and a file of tens of megabytes: a GIF of random indices (about 92 MB), a PNG of random grey levels
// (64 MiB) and a baseline JPEG of random colours (about 121 MB); with a small PNG to measure a run's own
// memory by.
const PictureSet& LargestPictures() {
    static const PictureSet pictures(
        {{"small.png", PngFileOf(std::vector<uint32_t>(16, 0xFF00FF00u), 4, 4)},
         {"large.gif",
          GifFileOf({NoiseBytes(LargestPixels, 1)}, LargestSide, LargestSide, GreyPalette(), -1)},
         {"large.png", GreyPngOf(NoiseBytes(LargestPixels, 2), LargestSide, LargestSide)},
         {"large.jpg", JpegFileOf(NoiseBytes(LargestPixels * 3, 3), LargestSide, LargestSide, 3, 99)}});
    return pictures;
}

// How the largest pictures come: from a file, or from the loopback server by one framing of its body.
struct PictureSource {
    const char* name;
    const char* key;  // for the test's report
    const char* path; // on the server; null for a file
    std::vector<const char*> pictures;
};

// Each picture of each source, added as a sprite and as a background, costs the program its pixels twice
// (the image it keeps and its texture, 512 MiB) more than a small picture added the same way costs (in
// the optimised build), give or take 8 MiB. Each run measures what its picture cost itself, from the
// add's start to the picture's arrival: neither what the run held before it (nor the test's own pages,
// which a started program counts at first), nor the frames drawn after it, count; the frames drawn while
// a body comes in cost under a MiB. Each figure goes to the test's report.
void ExpectTwiceTheirPixels(const std::vector<PictureSource>& sources) {
    constexpr int64_t Bound = 2 * int64_t(LargestSide) * LargestSide * 4 + (int64_t(8) << 20);
    const PictureSet& pictures = LargestPictures();
    LoopbackHttpServer server(ServingPictures(pictures));
    ASSERT_TRUE(server.Listening());
    for (const char* add : {"sprite_add", "background_add"})
        for (const PictureSource& from : sources) {
            const auto source = [&](const std::string& name) {
                return from.path ? server.Url(from.path + name) : name;
            };
            // A run's own cost is the most a small picture's runs cost: under load one small run from the
            // server in several was seen to cost some 24 MiB less than the rest, which every large
            // picture's run pays.
            PictureRun small;
            for (int i = 0; i < 3; ++i) {
                PictureRun run = AddPicture(add, source("small.png"), from.path, pictures);
                if (run.log.find("memory unmeasured") != std::string::npos)
                    GTEST_SKIP() << "the system does not let a process start its peak memory over";
                ASSERT_GE(run.cost, 0) << run.log.substr(0, 2000);
                if (run.cost > small.cost) small = std::move(run);
            }
            for (const char* name : from.pictures) {
                SCOPED_TRACE(std::string(add) + " of " + name + " " + from.name);
                const PictureRun large = AddPicture(add, source(name), from.path, pictures);
                if (large.lines.empty()) continue;
                EXPECT_EQ(large.lines.front(), std::string(add) + " 0");
                if (from.path) {
                    EXPECT_EQ(ImageEvent(large), " id=0 status=0 http_status=200 filename=" + source(name));
                }
                for (const char* failure : {"Failed to decode", "Error creating background"})
                    EXPECT_EQ(large.log.find(failure), std::string::npos) << large.log.substr(0, 2000);
                EXPECT_LE(large.cost - small.cost, Bound) << (large.cost >> 20) << " MiB for the picture, "
                                                          << (small.cost >> 20) << " MiB for a small one";
                ::testing::Test::RecordProperty(std::string(add) + "_" + name + "_" + from.key,
                                                std::to_string((large.cost - small.cost) >> 10) + " KiB");
            }
        }
}

// Neither the bytes read or downloaded nor anything the decoder used is held beside the pixels once the
// texture is made, and a download is read into one block of the length it announced.
TEST(HttpProgram, PicturesAtTheLargestSizeCostTwiceTheirPixels) {
#if defined(VEL_SANITIZED_TREE)
    GTEST_SKIP() << "the sanitizers' allocator keeps freed blocks a while";
#endif
    ExpectTwiceTheirPixels({
        {"from a file", "file", nullptr, {"large.gif", "large.png", "large.jpg"}},
        {"from the server, its length announced", "length", "/", {"large.gif", "large.png", "large.jpg"}},
    });
}

// A download of no announced length, its body ended by the connection's close or sent in chunks, holds
// no more than its bytes however its block grew as they came in.
TEST(HttpProgram, PicturesAtTheLargestSizeWithNoLengthCostTwiceTheirPixels) {
#if defined(VEL_SANITIZED_TREE)
    GTEST_SKIP() << "the sanitizers' allocator keeps freed blocks a while";
#endif
    ExpectTwiceTheirPixels({
        {"from the server, no length", "close", "/close/", {"large.gif", "large.jpg"}},
        {"from the server, in chunks", "chunked", "/chunked/", {"large.gif", "large.jpg"}},
    });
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
