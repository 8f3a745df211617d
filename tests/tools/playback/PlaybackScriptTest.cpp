// Playback files from text scripts: what each line becomes in the recorded frames, and how bad lines are
// reported.
#include "tools/playback/PlaybackScript.h"

#include "IO/IO_Main.h"
#include "tests/support/TempFolder.h"

#include <fstream>
#include <gtest/gtest.h>
#include <iterator>

namespace {

using playback::Script;

// A script that fails to parse marks the test as failed but doesn't stop it, so the caller still
// gets whatever was read. The name s.txt is the one the expected messages further down begin with.
Script Parse(const std::string& text) {
    Script script;
    std::string error;
    EXPECT_TRUE(playback::ParseScript(text, "s.txt", script, error)) << error;
    return script;
}

// The frames of the file the script makes, decoded.
std::vector<InputState> Frames(const std::string& text) {
    TempFolder folder;
    std::string error;
    EXPECT_TRUE(playback::WritePlaybackFile(Parse(text), folder / "p", error)) << error;
    std::ifstream in(folder / "p", std::ios::binary);
    const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    std::vector<InputState> frames;
    // The condition wants a whole frame left, so a cut-off tail isn't decoded here; the remainder
    // check after the loop turns such a tail into a failure.
    for (size_t at = 0; at + IO_RECORD_FRAME_SIZE <= bytes.size(); at += IO_RECORD_FRAME_SIZE) {
        frames.emplace_back();
        IO_DecodeFrame(&bytes[at], IO_RECORD_FRAME_SIZE, frames.back());
    }
    EXPECT_EQ(bytes.size() % IO_RECORD_FRAME_SIZE, 0u);
    return frames;
}

TEST(PlaybackScript, KeysByNameAndNumber) {
    // A single digit names the digit key, so "9" gives code 57, while the two-digit "39" and "88"
    // are taken as the codes themselves.
    const std::pair<const char*, int> keys[] = {
        {"left", 37},   {"right", 39}, {"up", 38},      {"down", 40}, {"enter", 13}, {"space", 32},
        {"escape", 27}, {"shift", 16}, {"control", 17}, {"alt", 18},  {"a", 65},     {"z", 90},
        {"0", 48},      {"9", 57},     {"f1", 112},     {"f12", 123}, {"39", 39},    {"88", 88},
    };
    for (const auto& [name, code] : keys) {
        // With no end line the file stops at the event's frame, 2. Frame n sits at index n - 1, so
        // the press is looked for in frames[1].
        const std::vector<InputState> frames = Frames(std::string("2 key down ") + name + "\n");
        // A wrong count stops the test here, because frames[1] below could otherwise lie past the
        // end.
        ASSERT_EQ(frames.size(), 2u);
        EXPECT_EQ(frames[1].keyDown[code], 1) << name;
        EXPECT_EQ(frames[1].keyPressed[code], 1) << name;
    }
}

TEST(PlaybackScript, EventsArriveBeforeTheirFramesInputUpdate) {
    // Frame 40 is listed before frame 3, so the expectations also depend on events being put in
    // frame order. The '#' after frame 10's event starts a comment; the one inside frame 7's text
    // doesn't.
    const std::vector<InputState> frames = Frames("# a comment\n"
                                                  "1 key down a\n"
                                                  "2 key up a\n"
                                                  "10 key down right   # held to frame 40\n"
                                                  "40 key up right\n"
                                                  "3 mouse move 120 -7\n"
                                                  "4 mouse down left\n"
                                                  "5 mouse up left\n"
                                                  "6 wheel down\n"
                                                  "7 text h\xC3\xA9 #1 and more than thirty-one bytes\n"
                                                  "end 60\n");
    // 60 frames of 3,034 bytes make the 182,040. Stopping on a wrong count also protects the fixed
    // indices below.
    ASSERT_EQ(frames.size(), 60u) << "end 60: 182,040 bytes";
    EXPECT_EQ(frames[0].keyDown['A'] + frames[0].keyPressed['A'], 2) << "the first frame's own events";
    EXPECT_EQ(frames[1].keyReleased['A'], 1);
    EXPECT_EQ(frames[8].keyDown[39], 0);
    EXPECT_EQ(frames[9].keyPressed[39] + frames[9].keyDown[39], 2);
    EXPECT_EQ(frames[38].keyDown[39], 1);
    // A key still down would add 10, so 1 means released and no longer held. Index 39 is frame 40,
    // the one with the key up line.
    EXPECT_EQ(frames[39].keyDown[39] * 10 + frames[39].keyReleased[39], 1);
    // One number checks both coordinates: 120 and -7 give 119,993.
    EXPECT_EQ(frames[2].mouseX * 1000 + frames[2].mouseY, 120 * 1000 - 7);
    EXPECT_EQ(frames[3].mousePressed[0][0], 1);
    EXPECT_EQ(frames[4].mouseReleased[0][0], 1);
    EXPECT_EQ(frames[5].wheelDown[0], 1);
    // The typed text is read as UTF-16 up to its first zero unit. The UTF-8 bytes C3 A9 arrive as
    // the single unit U+00E9, and the whole text is 36 units long.
    const std::u16string typed(reinterpret_cast<const char16_t*>(frames[6].keyboardString));
    EXPECT_EQ(typed, u"h\u00E9 #1 and more than thirty-one bytes") << "'#' in typed text is text";
    EXPECT_EQ(frames[59].keyDown[39], 0);
}

TEST(PlaybackScript, WithoutEndTheLastEventsFrameEnds) {
    EXPECT_EQ(Parse("5 key down a\n12 key up a\n").lastFrame, 12);
    // The event for frame 5 stands on the second line yet comes first in the parsed list.
    EXPECT_EQ(Parse("12 key up a\n5 key down a\n").events.front().frame, 5) << "lines in any order";
}

TEST(PlaybackScript, BadLinesNameTheirFileAndLine) {
    // Lines count from 1 and each message is compared whole. Codes 255 and 256 fail differently:
    // 255 is understood as a number but has no key, while 256 is reported like an unknown name.
    const std::pair<const char*, const char*> cases[] = {
        {"1 key down left\nx key down a\n", "s.txt:2: expected a frame number or \"end\", found \"x\""},
        {"0 key down a\n", "s.txt:1: frame 0 is outside 1 to 216000"},
        {"1 key press a\n", "s.txt:1: expected \"key down <key>\" or \"key up <key>\""},
        {"1 key down pageup\n", "s.txt:1: unknown key \"pageup\""},
        {"1 key down 256\n", "s.txt:1: unknown key \"256\""},
        {"1 key down f13\n", "s.txt:1: unknown key \"f13\""},
        {"1 key down 255\n", "s.txt:1: no key gives code 255"},
        {"1 key down a b\n", "s.txt:1: unexpected \"b\" after the event"},
        {"1 text\n", "s.txt:1: expected the text to type"},
        {"1 mouse move 3\n", "s.txt:1: expected \"mouse move <x> <y>\""},
        {"1 mouse move 40000 0\n", "s.txt:1: position outside -32768 to 32767"},
        {"1 mouse down back\n",
         "s.txt:1: expected \"mouse move <x> <y>\" or \"mouse down|up left|right|middle\""},
        {"1 wheel left\n", "s.txt:1: expected \"wheel up\" or \"wheel down\""},
        {"1 jump\n", "s.txt:1: unknown event \"jump\""},
        {"1\n", "s.txt:1: expected an event after the frame"},
        {"end 5\nend 6\n", "s.txt:2: a second \"end\" (the first is on line 1)"},
        {"end 0\n", "s.txt:1: expected \"end <frame>\" with a frame from 1 to 216000"},
        {"end 4\n9 key down a\n", "s.txt:2: frame 9 is after the end (4)"},
        {"# nothing\n", "s.txt:1: no frames to play: add \"end <frame>\""},
    };
    for (const auto& [text, message] : cases) {
        Script script;
        // A fresh string for each case keeps a message from the case before from passing for this
        // one.
        std::string error;
        EXPECT_FALSE(playback::ParseScript(text, "s.txt", script, error)) << text;
        EXPECT_EQ(error, message) << text;
    }
}

TEST(PlaybackScript, AFileThatCannotBeWrittenIsReported) {
    TempFolder folder;
    std::string error;
    // "end 2" is a complete script without events, so parsing succeeds and the failure comes from
    // the missing folders in the path.
    EXPECT_FALSE(playback::WritePlaybackFile(Parse("end 2\n"), folder / "no/such/p", error));
    EXPECT_EQ(error, "cannot write " + (folder / "no/such/p"));
}

} // namespace
