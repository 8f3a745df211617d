// Paths in the whole program: a fixture instance builds a smooth closed path, follows it with restart
// and draws it, run headless on the virtual clock and checked by the places it prints and a capture.
#include "ProgramRun.h"
#include "tests/support/GoldenImage.h"
#include "tests/support/PlayFixture.h"
#include "tests/support/TempFolder.h"

#include <cmath>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <sstream>

namespace {

struct Place {
    double x, y, position, pathX, pathY;
};

std::vector<Place> PrintedPlaces(const std::string& log, double& length) {
    std::vector<Place> places;
    std::istringstream lines(log);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        std::string word;
        words >> word;
        Place p{};
        if (word == "pathlength") words >> length;
        if (word == "path" && words >> p.x >> p.y >> p.position >> p.pathX >> p.pathY) places.push_back(p);
    }
    return places;
}

bool Bright(const Image& image, int32_t x, int32_t y) {
    if (x < 0 || y < 0 || uint32_t(x) >= image.width || uint32_t(y) >= image.height) return false;
    const uint8_t* pixel = &image.bgra[(size_t(y) * image.width + size_t(x)) * 4];
    return pixel[0] > 128 && pixel[1] > 128 && pixel[2] > 128;
}

class PathProgram : public ::testing::Test {
  protected:
    TempFolder home, work;

    void SetUp() override {
        const std::vector<uint8_t> package = PathFixturePackage();
        ASSERT_FALSE(package.empty());
        WritePackageFile(work / "path.pkg", package);
    }

    ProgramResult Play(const std::string& log, const std::string& captures) const {
        ProgramRun run = HeadlessPlayRun("path.pkg", log, work.Path());
        run.env = {{"VEL_DISPLAY", "none"},
                   {"XDG_DATA_HOME", home.Path()},
                   {"VEL_TEST", "1"},
                   {"VEL_TEST_CLOCK", "virtual"},
                   {"VEL_TEST_FRAMES", "100"},
                   {"VEL_TEST_CAPTURE", work / captures},
                   {"VEL_TEST_CAPTURE_FRAMES", "10"}};
        return RunBrisella(run);
    }
};

TEST_F(PathProgram, TheInstanceFollowsItsPathAndTheRunRepeatsExactly) {
    const ProgramResult first = Play("first.log", "shots/first");
    ASSERT_EQ(first.exitCode, 0) << first.out << first.err;
    const std::string log = ReadText(work / "first.log");
    double length = 0;
    const std::vector<Place> places = PrintedPlaces(log, length);
    ASSERT_EQ(places.size(), 100u) << log;
    // A smooth closed square of 120 by 80 cuts its corners: shorter than its 400-pixel outline.
    EXPECT_GT(length, 300);
    EXPECT_LT(length, 400);
    for (int32_t frame : {1, 10, 100}) {
        const Place& p = places[size_t(frame - 1)];
        // Frame f's step comes after f - 1 path updates of speed 4, starting over past the end.
        const double expected = std::fmod((frame - 1) * kPathFixtureSpeed / length, 1.0);
        EXPECT_NEAR(p.position, expected, 1e-4) << "frame " << frame;
        EXPECT_NEAR(p.x, p.pathX, 1e-3) << "frame " << frame;
        EXPECT_NEAR(p.y, p.pathY, 1e-3) << "frame " << frame;
    }

    Image image;
    ASSERT_TRUE(ReadPng(work / "shots/first/frame_10.png", image));
    // The line passes the middles of the square's sides, and the centre stays black.
    const auto lit = [&](int32_t x, int32_t y) {
        for (int32_t dy = -1; dy <= 1; ++dy)
            for (int32_t dx = -1; dx <= 1; ++dx)
                if (Bright(image, x + dx, y + dy)) return true;
        return false;
    };
    EXPECT_TRUE(lit(100, 20));
    EXPECT_TRUE(lit(160, 60));
    EXPECT_TRUE(lit(100, 100));
    EXPECT_TRUE(lit(40, 60));
    EXPECT_FALSE(lit(100, 60));

    const ProgramResult second = Play("second.log", "shots/second");
    ASSERT_EQ(second.exitCode, 0) << second.out << second.err;
    EXPECT_EQ(ReadText(work / "second.log"), log);
    EXPECT_EQ(ReadText(work / "shots/second/frame_10.png"), ReadText(work / "shots/first/frame_10.png"));
}

} // namespace
