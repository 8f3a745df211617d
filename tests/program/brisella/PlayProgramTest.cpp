// The whole program played from a playback file: a fixture game run headless with the test switches,
// checked by its exit code, its log and the frames it captured.
#include "ProgramRun.h"
#include "tests/support/GoldenImage.h"
#include "tests/support/PlayFixture.h"
#include "tests/support/TempFolder.h"
#include "tools/playback/PlaybackScript.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <set>

namespace {

// Bare file names of one folder, without descending into subfolders. The set sorts them, so
// comparing with an expected set does not depend on the order the file system lists them in.
std::set<std::string> FilesIn(const std::string& folder) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

struct PlayBox {
    int32_t left = 0, top = 0, right = 0, bottom = 0; // right and bottom exclusive
    bool operator==(const PlayBox&) const = default;
};
// Lets a failed EXPECT_EQ print the two boxes as coordinates instead of raw bytes.
std::ostream& operator<<(std::ostream& out, const PlayBox& box) {
    return out << "(" << box.left << ", " << box.top << ") to (" << box.right << ", " << box.bottom << ")";
}

// The bounds of the pixels of the fixture's square colour; everything else must be black.
::testing::AssertionResult SquareBounds(const Image& image, PlayBox& bounds) {
    // The box starts inside out, so the first matching pixel sets all four sides. If no pixel
    // matches it stays inside out and the result is still success; the caller's comparison with
    // the expected box is what catches a missing square.
    bounds = PlayBox{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
    // Pixels are stored blue, green, red, alpha, so the constant's high byte is compared with blue
    // and its low byte with red.
    const uint8_t square[4] = {kPlayFixtureSquareColour >> 16 & 0xFF, kPlayFixtureSquareColour >> 8 & 0xFF,
                               kPlayFixtureSquareColour & 0xFF, 255};
    const uint8_t black[4] = {0, 0, 0, 255};
    for (int32_t y = 0; y < int32_t(image.height); ++y) {
        for (int32_t x = 0; x < int32_t(image.width); ++x) {
            const uint8_t* pixel = &image.bgra[(size_t(y) * image.width + size_t(x)) * 4];
            if (std::equal(pixel, pixel + 4, square)) {
                // The + 1 keeps right and bottom exclusive: a lone pixel at (3, 5) gives (3, 5) to
                // (4, 6).
                bounds = PlayBox{std::min(bounds.left, x), std::min(bounds.top, y),
                                 std::max(bounds.right, x + 1), std::max(bounds.bottom, y + 1)};
            } else if (!std::equal(pixel, pixel + 4, black)) {
                // The match is exact, alpha included, so a blended edge or a stray colour ends the
                // scan at the first such pixel.
                return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") is neither";
            }
        }
    }
    return ::testing::AssertionSuccess();
}

PlayBox SquareAt(int32_t x, int32_t y) {
    return PlayBox{x, y, x + kPlayFixtureSquareSize, y + kPlayFixtureSquareSize};
}

class PlayProgram : public ::testing::Test {
  protected:
    TempFolder home, work;

    // The assertions here are fatal, and a fatal failure in SetUp keeps the test body from
    // running, so no test starts the program without its package and recording.
    void SetUp() override {
        ASSERT_TRUE(WritePlayFixturePackage(work / "fixture.pkg"));
        playback::Script script;
        std::string error;
        ASSERT_TRUE(
            playback::ParseScript("10 key down right\n40 key up right\nend 60\n", "s.txt", script, error));
        ASSERT_TRUE(playback::WritePlaybackFile(script, work / "right.play", error)) << error;
    }

    // Runs the fixture for 60 frames under the virtual clock and a fixed seed, which the repeat
    // comparison relies on. The input switch and its file are separate parameters so that the same
    // run can play back or record. Both output switches name the same log file.
    ProgramResult Play(const std::string& log, const std::string& input = "-playback",
                       const std::string& inputFile = "right.play", const std::string& captures = "") const {
        ProgramRun run;
        run.program = "brisella_fixture_play";
        run.args = {"-headless", "-game", "fixture.pkg",  input, inputFile,
                    "-output",   log,     "-debugoutput", log};
        run.folder = work.Path();
        run.env = {{"VEL_DISPLAY", "none"},       {"XDG_DATA_HOME", home.Path()}, {"VEL_TEST", "1"},
                   {"VEL_TEST_CLOCK", "virtual"}, {"VEL_TEST_SEED", "7"},         {"VEL_TEST_FRAMES", "60"}};
        // Without a capture folder neither capture variable is set. The list is deliberately out
        // of order and names frame 61, one past the end of the run, so the test can see that only
        // 5, 50 and 60 are written.
        if (!captures.empty())
            run.env.insert(run.env.end(), {{"VEL_TEST_CAPTURE", work / captures},
                                           {"VEL_TEST_CAPTURE_FRAMES", "50,5,60,61"}});
        return RunBrisella(run);
    }
};

TEST_F(PlayProgram, HeldKeyMovesTheInstanceAndTheRunRepeatsExactly) {
    const ProgramResult first = Play("first.log", "-playback", "right.play", "shots/first");
    ASSERT_EQ(first.exitCode, 0) << first.out << first.err;
    const std::string log = ReadText(work / "first.log");
    // Held from frame 10 to frame 39: 30 keyboard events of 4 each.
    const int32_t endX = kPlayFixtureStartX + 120;
    // The newlines on both sides require the number to stand on a line of its own, so a longer
    // number that merely contains it does not match.
    EXPECT_NE(log.find("\n" + std::to_string(endX) + "\n"), std::string::npos) << log;

    // The listed frames only, the last of them the sixtieth: the run ended there. Nothing went into the
    // save area.
    const std::set<std::string> captured = {"frame_5.png", "frame_50.png", "frame_60.png"};
    ASSERT_EQ(FilesIn(work / "shots/first"), captured);
    for (const auto& entry : std::filesystem::recursive_directory_iterator(home.Path()))
        EXPECT_NE(entry.path().extension(), ".png") << entry.path();
    // Frame 5 comes before the key goes down on frame 10 and frame 50 after it goes up on frame
    // 40, so the two show the start and the final place with no movement under way.
    const std::pair<const char*, PlayBox> squares[] = {
        {"frame_5.png", SquareAt(kPlayFixtureStartX, kPlayFixtureStartY)},
        {"frame_50.png", SquareAt(endX, kPlayFixtureStartY)},
    };
    for (const auto& [name, expected] : squares) {
        Image image;
        ASSERT_TRUE(ReadPng(work / ("shots/first/" + std::string(name)), image)) << name;
        EXPECT_EQ(image.width, uint32_t(kPlayFixtureWidth)) << name;
        EXPECT_EQ(image.height, uint32_t(kPlayFixtureHeight)) << name;
        PlayBox bounds;
        // Fails with the stray pixel's position if the frame holds any other colour; only then is
        // the box worth comparing.
        ASSERT_TRUE(SquareBounds(image, bounds)) << name;
        EXPECT_EQ(bounds, expected) << name;
    }

    const ProgramResult second = Play("second.log", "-playback", "right.play", "shots/second");
    ASSERT_EQ(second.exitCode, 0) << second.out << second.err;
    EXPECT_EQ(ReadText(work / "second.log"), log);
    ASSERT_EQ(FilesIn(work / "shots/second"), captured);
    // Frame 60 has no expected box above, but here it must match between the runs byte for byte,
    // like the others.
    for (const std::string& name : captured)
        EXPECT_EQ(ReadText(work / ("shots/second/" + name)),
                  ReadText(work / ("shots/first/" + std::string(name))))
            << name;
}

TEST_F(PlayProgram, ACaptureThatCannotBeWrittenIsToldAndTheRunGoesOn) {
    // The capture folder is a file.
    const ProgramResult result = Play("log", "-playback", "right.play", "fixture.pkg");
    ASSERT_EQ(result.exitCode, 0) << result.out << result.err;
    EXPECT_NE(result.err.find("Frame capture: cannot write \"" + (work / "fixture.pkg/frame_50.png") + "\""),
              std::string::npos)
        << result.err;
    // The square still reached its final place, which shows that the failed captures did not cut
    // the playback short.
    EXPECT_NE(ReadText(work / "log").find("\n" + std::to_string(kPlayFixtureStartX + 120) + "\n"),
              std::string::npos);
}

TEST_F(PlayProgram, RecordingWritesOneFrameForEachFrameRun) {
    const ProgramResult result = Play("log", "-record", "rec.play");
    ASSERT_EQ(result.exitCode, 0) << result.out << result.err;
    // The recording must be exactly 60 frames of 3034 bytes, 182040 in all, so a missing frame or
    // any extra bytes would fail.
    EXPECT_EQ(std::filesystem::file_size(work / "rec.play"), 60u * 3034);
    // This run records instead of playing right.play, so no key is held and the printed place is
    // still the start.
    EXPECT_NE(ReadText(work / "log").find("\n" + std::to_string(kPlayFixtureStartX) + "\n"),
              std::string::npos);
}

TEST_F(PlayProgram, AnInputRecordingThatCannotBeOpenedIsToldAndTheRunGoesOn) {
    // A folder bearing a recording's name gives the last two cases a path that exists but cannot
    // serve as a file.
    std::filesystem::create_directory(work / "folder.play");
    struct Case {
        const char* input;
        const char* file;
        const char* message;
        const char* reason;
    } cases[] = {
        {"-record", "no folder/rec.play", "Cannot write the input recording \"", "No such file or directory"},
        {"-playback", "missing.play", "Cannot read the input recording \"", "No such file or directory"},
        {"-record", "folder.play", "Cannot write the input recording \"", "Is a directory"},
        // A folder opens for reading but yields no frame: it must not pass for a recording.
        {"-playback", "folder.play", "Cannot read the input recording \"", "Is a directory"},
    };
    // The cases share one log name and work folder; the checks are non-fatal, so a failing case
    // does not hide the ones after it.
    for (const Case& c : cases) {
        const ProgramResult result = Play("log", c.input, c.file);
        EXPECT_EQ(result.exitCode, 0) << result.out << result.err;
        // The message already ends with the opening quote, so the pieces join into a full line
        // such as: Cannot read the input recording "missing.play": No such file or directory. The
        // closing newline makes sure nothing follows the reason.
        EXPECT_NE(result.err.find(c.message + std::string(c.file) + "\": " + c.reason + "\n"), std::string::npos)
            << c.input << " " << c.file << result.err;
    }
}

} // namespace
