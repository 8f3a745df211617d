// Sprites and backgrounds from web addresses, served by a loopback server: the new index at once, the
// picture with the image event, the event's map on failure, and the request's record freed however the
// download ends.
#include "Background/Background_Class.h"
#include "Background/Background_Main.h"
#include "Function/Function_Resource.h"
#include "Graphics/Graphics_Bitmap32.h"
#include "Sprite/Sprite_Class.h"
#include "Sprite/Sprite_Main.h"
#include "tests/engine/Function/BuiltinCall.h"
#include "tests/engine/Sprite/SpriteFixture.h"
#include "tests/support/AsyncEvents.h"
#include "tests/support/ImageFiles.h"
#include "tests/support/InflateCount.h"
#include "tests/support/LoopbackHttpServer.h"
#include "IO/LoadSave_Http.h"
#include "tests/support/PeakMemory.h"
#include "tests/support/SaveAreaTest.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace {

// Three 4 x 2 frames side by side, as a PNG.
std::string StripPng() {
    const std::vector<uint32_t> pixels(24, 0xFF00FF00u);
    const std::vector<uint8_t> png = PngFileOf(pixels, 12, 2);
    return std::string(png.begin(), png.end());
}

LoopbackResponse Serve(const LoopbackRequest& request) {
    LoopbackResponse response;
    if (request.path == "/strip.png") {
        response.body = StripPng();
    } else if (request.path == "/junk.png") {
        response.body = "not a picture";
    } else {
        response.status = 404;
        response.reason = "Not Found";
        response.body = "missing";
    }
    return response;
}

// The resource family over a package of four sprites and four backgrounds.
class Downloads : public PackageTest {
  protected:
    void SetUp() override {
        PackageTest::SetUp();
        ASSERT_TRUE(LoadPackageBytes(WritePackageOf(FramedContents())).secondPass) << consoles.error.text;
        BuiltinFunction_FreeAll();
        Function_Resource_Init();
        Http_Shutdown();
        RaisedAsyncEvents().clear();
        ASSERT_TRUE(server.Listening());
    }
    void TearDown() override {
        Http_Shutdown();
        RaisedAsyncEvents().clear();
        BuiltinFunction_FreeAll();
        PackageTest::TearDown();
    }
    // The image events raised so far, waiting for `count` of them.
    std::vector<RaisedAsyncEvent> ImageEvents(size_t count) {
        std::vector<RaisedAsyncEvent> images;
        RunAsyncPhasesUntil([&] {
            images.clear();
            for (const RaisedAsyncEvent& event : RaisedAsyncEvents())
                if (event.subtype == ASYNC_EVENT_IMAGE_LOADED) images.push_back(event);
            return images.size() >= count;
        });
        return images;
    }
    LoopbackHttpServer server{Serve};
};

TEST_F(Downloads, ASpriteIsEmptyUntilItsPictureArrives) {
    const std::string url = server.Url("/strip.png");
    server.Hold();
    const double index = CallBuiltin("sprite_add", {url.c_str(), 3, 0, 0, 2, 1}).Real();
    ASSERT_EQ(index, 4);
    EXPECT_EQ(TextOf(CallBuiltin("sprite_get_name", {index})), "__newsprite4");
    ASSERT_NE(Sprite_Data(4), nullptr);
    EXPECT_EQ(Sprite_Data(4)->frameCount, 0) << "nothing before the download completes";
    server.Release();
    const std::vector<RaisedAsyncEvent> events = ImageEvents(1);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].map, (std::map<std::string, std::string>{
                                 {"filename", url}, {"id", "4"}, {"http_status", "200"}, {"status", "0"}}));
    const CSprite* sprite = Sprite_Data(4);
    EXPECT_EQ(sprite->frameCount, 3);
    EXPECT_EQ(sprite->width, 4);
    EXPECT_EQ(sprite->originX, 2);
    EXPECT_EQ(sprite->FrameBitmap(2)->Pixel(3, 1), 0xFF00FF00u) << "the picture's own pixels";
    EXPECT_EQ(Sprite_Find("__newsprite4"), 4);
}

TEST_F(Downloads, FailedDownloadsGiveTheirMapAndLeaveTheImageAsItWas) {
    const struct {
        const char* path;
        const char* httpStatus;
        bool reported; // the debug console names the address
    } cases[] = {
        {"/missing.png", "404", false},
        {"/junk.png", "200", true},
    };
    size_t seen = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const std::string url = server.Url(c.path);
        consoles.debug.text.clear();
        const double sprite = CallBuiltin("sprite_add", {url.c_str(), 1, 0, 0, 0, 0}).Real();
        const double background = CallBuiltin("background_add", {url.c_str(), 0, 0}).Real();
        ASSERT_GE(sprite, 4);
        ASSERT_GE(background, 4);
        seen += 2;
        const std::vector<RaisedAsyncEvent> events = ImageEvents(seen);
        ASSERT_EQ(events.size(), seen);
        for (size_t i = seen - 2; i < seen; ++i) {
            EXPECT_EQ(events[i].map.at("http_status"), c.httpStatus);
            EXPECT_EQ(events[i].map.at("status"), "0");
            EXPECT_EQ(events[i].map.at("filename"), url);
        }
        EXPECT_EQ(Sprite_Data(int32_t(sprite))->frameCount, 0);
        EXPECT_EQ(Background_Data(int32_t(background))->width, 0);
        const std::string note = "Failed to decode data in Sprite_Add " + url + "\n";
        EXPECT_EQ(consoles.debug.Lines(note.c_str()).size(), c.reported ? 2u : 0u) << consoles.debug.text;
    }
    // A refused connection: nothing arrived.
    const std::string refused = "http://127.0.0.1:" + std::to_string(RefusedLoopbackPort()) + "/a.png";
    CallBuiltin("sprite_add", {refused.c_str(), 1, 0, 0, 0, 0});
    const std::vector<RaisedAsyncEvent> events = ImageEvents(seen + 1);
    ASSERT_EQ(events.size(), seen + 1);
    EXPECT_EQ(events.back().map.at("status"), "-1");
}

TEST_F(Downloads, BackgroundsAndReplacementsFillTheirIndexLater) {
    const std::string url = server.Url("/strip.png");
    EXPECT_EQ(CallBuiltin("background_add", {url.c_str(), 0, 0}).Real(), 4);
    EXPECT_EQ(CallBuiltin("sprite_replace", {1, url.c_str(), 3, 0, 0, 0, 0}).Real(), 0) << "false at once";
    EXPECT_EQ(CallBuiltin("background_replace", {2, url.c_str(), 0, 0}).Real(), 0);
    ASSERT_EQ(ImageEvents(3).size(), 3u);
    EXPECT_EQ(Background_Data(4)->width, 12);
    EXPECT_EQ(Background_Data(2)->width, 12);
    EXPECT_EQ(Sprite_Data(1)->frameCount, 3);
    EXPECT_EQ(Sprite_Data(1)->width, 4);
    // Only http and https are fetched: anything else is a file name, and no such file exists.
    for (const char* name : {"ftp://127.0.0.1/strip.png", "file:///etc/passwd", "HTTP://127.0.0.1/x.png"}) {
        EXPECT_EQ(CallBuiltin("sprite_add", {name, 1, 0, 0, 0, 0}).Real(), -1) << name;
        EXPECT_EQ(CallBuiltin("background_add", {name, 0, 0}).Real(), -1) << name;
    }
    EXPECT_EQ(server.Requests().size(), 3u);
}

// Pictures of more pixels than the largest picture holds are refused on their header, before anything is
// allocated for them: from a web address the image event fails (status -1) and the index stays empty,
// from a file nothing is loaded; the debug console names each size, and the process's memory hardly
// grows (measured in the optimised build: the sanitizers' allocator keeps freed blocks a while).
TEST_F(Downloads, PicturesPastTheLargestAreRefusedOnTheirHeader) {
    // A whole image of 16,000 x 16,000 in a quarter of a megabyte, and a header alone claiming more.
    // A GIF's first image may name a size of its own, far past its screen's.
    const std::map<std::string, std::vector<uint8_t>> pictures = {
        {"/whole.png", BlackGreyPng(16000, 16000, 16000)},
        {"/claims.png", BlackGreyPng(60000, 60000, 1)},
        {"/first-image.gif", GifWithFirstImage(65535, 65535)}};
    const std::map<std::string, std::string> sizes = {{"/whole.png", "16000 x 16000"},
                                                      {"/claims.png", "60000 x 60000"},
                                                      {"/first-image.gif", "65535 x 65535"}};
    LoopbackHttpServer pictureServer([&pictures](const LoopbackRequest& request) {
        LoopbackResponse response;
        const std::vector<uint8_t>& bytes = pictures.at(request.path);
        response.body.assign(bytes.begin(), bytes.end());
        return response;
    });
    ASSERT_TRUE(pictureServer.Listening());
    SaveAreaScope area;
    for (const auto& [path, bytes] : pictures)
        std::ofstream(area.game / path.substr(1), std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    [[maybe_unused]] const bool measured = ResetPeakMemory();
    [[maybe_unused]] const int64_t before = PeakMemory();
    size_t events = 0;
    for (const auto& [path, size] : sizes) {
        SCOPED_TRACE(path);
        const std::string message = "Image of " + size + " pixels refused";
        consoles.debug.text.clear();
        const std::string file = path.substr(1);
        EXPECT_EQ(CallBuiltin("sprite_add", {file.c_str(), 1, 0, 0, 0, 0}).Real(), -1);
        // A background keeps the index it was given, empty.
        const CBackground* fromFile =
            Background_Data(int32_t(CallBuiltin("background_add", {file.c_str(), 0, 0}).Real()));
        EXPECT_TRUE(!fromFile || fromFile->width == 0);
        const std::string url = pictureServer.Url(path);
        const double sprite = CallBuiltin("sprite_add", {url.c_str(), 1, 0, 0, 0, 0}).Real();
        const double background = CallBuiltin("background_add", {url.c_str(), 0, 0}).Real();
        events += 2;
        const std::vector<RaisedAsyncEvent> raised = ImageEvents(events);
        ASSERT_EQ(raised.size(), events);
        for (size_t i = events - 2; i < events; ++i) {
            EXPECT_EQ(raised[i].map.at("status"), "-1");
            EXPECT_EQ(raised[i].map.at("http_status"), "200");
        }
        EXPECT_EQ(Sprite_Data(int32_t(sprite))->frameCount, 0);
        EXPECT_EQ(Background_Data(int32_t(background))->width, 0);
        EXPECT_EQ(consoles.debug.Lines(message.c_str()).size(), 4u) << consoles.debug.text;
    }
    EXPECT_EQ(pictureServer.Requests().size(), 2 * sizes.size());
#if !defined(VEL_SANITIZED_TREE)
    if (measured && before > 0) {
        EXPECT_LT(PeakMemory() - before, int64_t(100) << 20);
    }
#endif
}

// Serves the pictures by their paths and writes each to the game's folder under the same name.
class PictureFiles {
  public:
    explicit PictureFiles(std::map<std::string, std::vector<uint8_t>> pictures)
        : pictures(std::move(pictures)), server([this](const LoopbackRequest& request) {
              LoopbackResponse response;
              const std::vector<uint8_t>& bytes = this->pictures.at(request.path);
              response.body.assign(bytes.begin(), bytes.end());
              return response;
          }) {
        for (const auto& [path, bytes] : this->pictures)
            std::ofstream(area.game / path.substr(1), std::ios::binary)
                .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    std::map<std::string, std::vector<uint8_t>> pictures;
    SaveAreaScope area;
    LoopbackHttpServer server;
};

// A picture whose image data goes on past its rows (64 x 64, then 4 GiB of zeros, in 4 MB) is made from
// its rows, the rest left unread, from a file and from a web address: the frame goes on at once.
TEST_F(Downloads, APictureWhoseDataGoesOnPastItsRowsIsMadeWithoutTheRest) {
    PictureFiles files({{"/long.png", BlackGreyPngInflatingPast(64, 64, false, 4096)}});
    ASSERT_TRUE(files.server.Listening());
    constexpr uint64_t Budget = uint64_t(32) << 20;
    uint64_t before = InflatedBytes();
    const double sprite = CallBuiltin("sprite_add", {"long.png", 1, 0, 0, 0, 0}).Real();
    ASSERT_GE(sprite, 0);
    EXPECT_EQ(Sprite_Data(int32_t(sprite))->width, 64);
    const double background = CallBuiltin("background_add", {"long.png", 0, 0}).Real();
    ASSERT_GE(background, 0);
    EXPECT_EQ(Background_Data(int32_t(background))->width, 64);
    EXPECT_LT(InflatedBytes() - before, 2 * Budget);
    const std::string url = files.server.Url("/long.png");
    const double downloaded = CallBuiltin("sprite_add", {url.c_str(), 1, 0, 0, 0, 0}).Real();
    const double downloadedBackground = CallBuiltin("background_add", {url.c_str(), 0, 0}).Real();
    before = InflatedBytes();
    const std::vector<RaisedAsyncEvent> events = ImageEvents(2);
    ASSERT_EQ(events.size(), 2u);
    for (const RaisedAsyncEvent& event : events)
        EXPECT_EQ(event.map.at("status"), "0");
    EXPECT_EQ(Sprite_Data(int32_t(downloaded))->width, 64);
    EXPECT_EQ(Sprite_Data(int32_t(downloaded))->FrameBitmap(0)->Pixel(63, 63), 0xFF000000u);
    EXPECT_EQ(Background_Data(int32_t(downloadedBackground))->width, 64);
    EXPECT_LT(InflatedBytes() - before, 2 * Budget);
}

// A picture at the largest size, from a small file, is decoded into the pixels the sprite or background
// keeps, and each copy goes before the next is made: no more than twice its pixels (the image and its
// texture) are ever held at once. Measured in the optimised build, as above.
TEST_F(Downloads, APictureAtTheLargestSizeIsHeldAtMostTwice) {
    constexpr int32_t Side = 8192;
    [[maybe_unused]] const int64_t pictureBytes = int64_t(Side) * Side * 4;
    std::map<std::string, std::vector<uint8_t>> pictures = {{"/large.png", BlackGreyPng(Side, Side, Side)}};
    {
        const std::vector<uint8_t> indices(size_t(Side) * Side, 1);
        pictures["/large.gif"] = GifFileOf({indices}, Side, Side, {0, 0x123456}, -1);
    }
    PictureFiles files(std::move(pictures));
    for (const char* name : {"large.png", "large.gif"}) {
        for (const char* kind : {"sprite_add", "background_add"}) {
            SCOPED_TRACE(std::string(kind) + " of " + name);
            const bool measured = ResetPeakMemory();
            const int64_t before = PeakMemory();
            const double index = std::string(kind) == "sprite_add"
                                     ? CallBuiltin(kind, {name, 1, 0, 0, 0, 0}).Real()
                                     : CallBuiltin(kind, {name, 0, 0}).Real();
            const int64_t grown = PeakMemory() - before;
            ASSERT_GE(index, 0);
            if (std::string(kind) == "sprite_add") {
                EXPECT_EQ(Sprite_Data(int32_t(index))->width, Side);
                EXPECT_EQ(Sprite_Data(int32_t(index))->height, Side);
                CallBuiltin("sprite_delete", {index});
            } else {
                EXPECT_EQ(Background_Data(int32_t(index))->width, Side);
                CallBuiltin("background_delete", {index});
            }
#if !defined(VEL_SANITIZED_TREE)
            if (measured && before > 0) {
                EXPECT_LE(grown, 2 * pictureBytes);
            }
#endif
            (void)measured, (void)grown;
        }
    }
}

// The game ends with a download under way: its record goes with the request, and no event is raised.
TEST_F(Downloads, ADownloadUnderWayAtTheEndIsDroppedWithItsRecord) {
    server.Hold();
    for (int i = 0; i < 3; ++i) {
        CallBuiltin("sprite_add", {server.Url("/strip.png").c_str(), 3, 0, 0, 0, 0});
        CallBuiltin("background_add", {server.Url("/strip.png").c_str(), 0, 0});
    }
    ASSERT_TRUE(server.WaitForOpenConnections(6));
    Http_Shutdown();
    server.Release();
    RunAsyncPhase();
    EXPECT_TRUE(RaisedAsyncEvents().empty());
    EXPECT_EQ(Sprite_Data(4)->frameCount, 0);
}

} // namespace
