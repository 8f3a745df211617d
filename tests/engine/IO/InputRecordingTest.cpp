// Input recording and playback: the frame layout on disk, playback standing in for the devices, the
// choice between "-record" and "-playback", and what playback does with short, long and missing files.
#include "tests/support/InputDriver.h"
#include "tests/support/TempFolder.h"

#include "Base/CommandLine.h"

#include <array>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using namespace sdl_events;
using FrameBytes = std::array<uint8_t, IO_RECORD_FRAME_SIZE>;
using Bytes = std::vector<uint8_t>;

// A file that cannot be opened gives an empty vector rather than an error, so callers check the
// size or contents before they index into it.
Bytes ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
// The stream is a temporary, so the file is flushed and closed by the end of the statement and a
// playback started next reads it whole. Earlier contents are replaced.
void WriteFile(const std::string& path, const Bytes& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}
// Puts the live state through the recorder's own encoder, so two states compare equal when their
// recorded fields do; whatever a frame leaves out does not count.
FrameBytes CurrentFrame() {
    FrameBytes frame;
    IO_EncodeFrame(IOState, frame.data());
    return frame;
}
// Puts a little-endian number together byte by byte, whatever the host's order: 2C 01 00 00 gives
// 0x2C + (0x01 << 8) = 300. The top byte is shifted as unsigned because it may reach the sign bit.
int32_t ReadI32(const Bytes& bytes, size_t at) {
    return static_cast<int32_t>(bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 |
                                uint32_t(bytes[at + 3]) << 24);
}

class InputRecording : public InputDriver {
  protected:
    TempFolder folder;

    // Input is shut down while the temporary folder still exists, since members are destroyed
    // after TearDown. The options are reset so that a "-record" or "-playback" does not carry over
    // into another test.
    void TearDown() override {
        IO_Shutdown();
        CommandLine_ResetAll();
        InputDriver::TearDown();
    }
    // Starts input as a run with these options does.
    void Start(std::vector<std::string> options) {
        // The previous run has to end before its options are dropped. This also finishes a
        // recording still under way, so a test may go straight from recording a file to playing it
        // back.
        IO_Shutdown();
        CommandLine_ResetAll();
        // The parser gets the list as a program gets its arguments, with the program's name in
        // front of the first option.
        options.insert(options.begin(), "brisella");
        std::string package;
        ParseCommandLine(options, package);
        IO_Init();
    }
    // Records frames of varied input into the file and answers each frame as it was recorded.
    std::vector<FrameBytes> Record(const std::string& file) {
        Start({"-record", file});
        std::vector<FrameBytes> frames;
        const std::vector<std::vector<SDL_Event>> script = {
            {Key(true, SDL_SCANCODE_RIGHT), Motion(12, 34)},
            {Text("h\xC3\xA9"), Button(true, SDL_BUTTON_LEFT, 12, 34), Wheel(1)},
            {Key(false, SDL_SCANCODE_RIGHT), Key(true, SDL_SCANCODE_A),
             Button(false, SDL_BUTTON_LEFT, 50, 60)},
            {Motion(300, 200), Button(true, SDL_BUTTON_MIDDLE), Wheel(-1)},
        };
        // Each entry is one polled frame. By the last one A is held since the third frame, the
        // middle button has just gone down and the wheel has turned down; the playback test relies
        // on this end state.
        for (const std::vector<SDL_Event>& events : script) {
            for (const SDL_Event& event : events)
                Push(event);
            ProcessMessages();
            IO_Update();
            frames.push_back(CurrentFrame());
        }
        // Starting again without options closes the recording, so callers can read the file at
        // once, and leaves input neither recording nor playing.
        Start({});
        return frames;
    }
};

TEST_F(InputRecording, FramesAreTheRecordedFieldsLittleEndian) {
    const std::string file = folder / "rec";
    Start({"-record", file});
    ASSERT_TRUE(IO_IsRecording());
    Frame({Key(true, SDL_SCANCODE_RIGHT)});                  // key 39 from here on
    Frame();                                                 // held
    Frame({Key(true, SDL_SCANCODE_DOWN), Motion(300, 200)}); // key 40 pressed now
    // The recording must be closed before its bytes are read.
    IO_Shutdown();

    const Bytes bytes = ReadFile(file);
    ASSERT_EQ(bytes.size(), 3u * 3034);
    // Frames follow each other without a header, so the third starts at 2 * 3034 = 6068. Within a
    // frame, key down starts at 2060 and key pressed at 2572, one byte for each key code; the
    // mouse position takes the last eight bytes, 3026 to 3033.
    const size_t third = 2 * 3034;
    EXPECT_EQ(bytes[third + 2060 + 39], 1);
    EXPECT_EQ(bytes[third + 2060 + 40], 1);
    EXPECT_EQ(bytes[third + 2572 + 40], 1);
    EXPECT_EQ(bytes[third + 2572 + 39], 0) << "pressed only in its first frame";
    EXPECT_EQ(bytes[2572 + 39], 1);
    EXPECT_EQ(ReadI32(bytes, third + 3026), 300);
    EXPECT_EQ(ReadI32(bytes, third + 3030), 200);
    EXPECT_EQ(ReadI32(bytes, third + 2052), 40) << "last key";
    EXPECT_EQ(ReadI32(bytes, third + 2056), 40) << "current key";
}

TEST_F(InputRecording, PlaybackBringsBackEveryFieldAndReadsNoDevice) {
    const std::string file = folder / "rec";
    const std::vector<FrameBytes> recorded = Record(file);
    Start({"-playback", file});
    ASSERT_TRUE(IO_IsPlayingBack());
    // A marker that playback must leave alone: decoding a frame may write the recorded fields but
    // not clear the rest of the state.
    IOState.deviceMouseX[0] = 77; // not part of a frame
    for (size_t i = 0; i < recorded.size(); ++i) {
        // The player's own input meanwhile changes nothing.
        Frame({Key(true, SDL_SCANCODE_Q), Button(true, SDL_BUTTON_RIGHT, 5, 5), Text("zz"), Wheel(1)});
        EXPECT_EQ(CurrentFrame(), recorded[i]) << "frame " << i + 1;
    }
    EXPECT_EQ(IOState.deviceMouseX[0], 77);
    EXPECT_STREQ(IO_GetKeyboardString(), "h\xC3\xA9");
    EXPECT_EQ(IO_KeyboardStringLength, 2);
    // These are the values of the last recorded frame. Q and the right button were pushed during
    // playback and must not show.
    EXPECT_EQ(IO_KeyDown('A'), 1);
    EXPECT_EQ(IO_KeyDown('Q'), 0);
    EXPECT_EQ(IO_MouseCheck(3, 0), 1);
    EXPECT_EQ(IO_MouseCheck(2, 0), 0);
    EXPECT_EQ(IO_WheelDown(0), 1);
}

// Playback wins whichever option comes first, but the file is the one named last: "-playback b
// -record a" plays a. Comparing both files afterwards shows that neither was written to.
TEST_F(InputRecording, BothOptionsPlayBackFromTheFileNamedLastAndRecordNothing) {
    const Bytes fromA = [&] {
        Record(folder / "a");
        return ReadFile(folder / "a");
    }();
    Start({"-record", folder / "b"});
    Frame({Key(true, SDL_SCANCODE_B)});
    IO_Shutdown();
    const Bytes fromB = ReadFile(folder / "b");

    struct Case {
        std::vector<std::string> options;
        // A reference, so fromA and fromB have to outlive the cases.
        const Bytes& played;
    };
    const Case cases[] = {
        {{"-record", folder / "a", "-playback", folder / "b"}, fromB},
        {{"-playback", folder / "b", "-record", folder / "a"}, fromA},
    };
    for (const Case& c : cases) {
        Start(c.options);
        EXPECT_TRUE(IO_IsPlayingBack());
        EXPECT_FALSE(IO_IsRecording());
        Frame();
        EXPECT_TRUE(std::equal(c.played.begin(), c.played.begin() + 3034, CurrentFrame().begin()))
            << c.options[0];
        IO_Shutdown();
        EXPECT_EQ(ReadFile(folder / "a"), fromA) << c.options[0];
        EXPECT_EQ(ReadFile(folder / "b"), fromB) << c.options[0];
    }
}

// Two frames are recorded and five are played. From the third on, keys 39 and 40 stay down as the
// file left them, while the edges and the wheel, which belong to a single frame, drop to 0. The
// release of Right pushed meanwhile is not read.
TEST_F(InputRecording, PastTheEndHeldStatesStayAndLatchesClear) {
    const std::string file = folder / "rec";
    Start({"-record", file});
    Frame({Key(true, SDL_SCANCODE_RIGHT), Button(true, SDL_BUTTON_LEFT, 4, 4)});
    Frame({Key(true, SDL_SCANCODE_DOWN), Wheel(1), Button(false, SDL_BUTTON_LEFT, 4, 4)});
    Start({"-playback", file});
    Frame();
    Frame();
    EXPECT_EQ(IO_KeyPressed(40) + IO_WheelUp(0) + IO_MouseCheckReleased(1, 0), 3);
    for (int frame = 3; frame <= 5; ++frame) {
        Frame({Key(false, SDL_SCANCODE_RIGHT)});
        EXPECT_EQ(IO_KeyDown(39) + IO_KeyDown(40), 2) << frame;
        EXPECT_EQ(IO_KeyPressed(40) + IO_WheelUp(0) + IO_MouseCheckReleased(1, 0), 0) << frame;
        EXPECT_EQ(IO_GetKey(), 40);
    }
}

TEST_F(InputRecording, ACutLastFrameFillsOnlyTheFieldsItHoldsWhole) {
    const std::string file = folder / "rec";
    const std::vector<FrameBytes> recorded = Record(file);
    Bytes bytes = ReadFile(file);
    // Frame 2 reaches into key down by 100 bytes; frame 3 holds key down whole and no more.
    struct Case {
        size_t cut;
        int32_t fields;
    };
    // Decoding answers the number of whole fields. Four end by offset 2060, so a cut at 2160 gives
    // 4; key down ends at 2316 and makes 5; a full frame has 17.
    for (const Case& c : {Case{2060 + 100, 4}, Case{2060 + 256, 5}, Case{3034, 17}, Case{0, 0}}) {
        InputState state{};
        EXPECT_EQ(IO_DecodeFrame(bytes.data(), c.cut, state), c.fields) << c.cut;
    }
    // Leaves frames 1 and 2 whole and frame 3 up to the end of its key down field.
    bytes.resize(2 * 3034 + 2060 + 256);
    WriteFile(file, bytes);
    Start({"-playback", file});
    Frame();
    Frame();
    Frame();
    // A counts ten and Right one. Frame 3 has A down and Right up, which gives 10; the keys of
    // frame 2 would have given 1.
    EXPECT_EQ(IO_KeyDown('A') * 10 + IO_KeyDown(39), 10) << "key down of the cut frame";
    EXPECT_EQ(ReadI32(Bytes(recorded[1].begin(), recorded[1].end()), 3026), IOState.mouseX)
        << "beyond the cut";
    // Frame 3 released the left button, but that field was cut away, so the press from frame 2
    // stands.
    EXPECT_EQ(IO_MouseCheck(1, 0), 1) << "beyond the cut: as frame 2 left it";
}

// The two modes fail differently. A missing playback file still counts as playing back, so the
// devices stay shut out and nothing is pressed; a recording that cannot be created leaves live
// input working.
TEST_F(InputRecording, AFileThatCannotBeOpenedLeavesInputIdle) {
    Start({"-playback", folder / "missing"});
    EXPECT_TRUE(IO_IsPlayingBack());
    Frame({Key(true, SDL_SCANCODE_RIGHT), Text("x")});
    EXPECT_EQ(IO_KeyDown(39), 0);
    EXPECT_STREQ(IO_GetKeyboardString(), "");

    Start({"-record", folder / "no/such/folder/rec"});
    Frame({Key(true, SDL_SCANCODE_RIGHT)});
    EXPECT_EQ(IO_KeyDown(39), 1) << "the devices are still read";
}

TEST_F(InputRecording, AnUnterminatedKeyboardStringIsCutAtItsLongest) {
    FrameBytes frame{};
    // The loop includes the maximum itself, so it also fills the place of the terminator. The
    // characters are 16-bit units from offset 2; only the low byte is set, as the frame starts
    // zeroed.
    for (int unit = 0; unit <= IO_KEYBOARD_STRING_MAX; ++unit)
        frame[2 + 2 * unit] = 'a';
    WriteFile(folder / "rec", Bytes(frame.begin(), frame.end()));
    Start({"-playback", folder / "rec"});
    Frame();
    EXPECT_EQ(std::strlen(IO_GetKeyboardString()), size_t(IO_KEYBOARD_STRING_MAX));
    EXPECT_EQ(IO_KeyboardStringLength, IO_KEYBOARD_STRING_MAX);
    // A character the window procedure takes meanwhile stays within its own string.
    Send({Text("b")});
    EXPECT_LE(IO_KeyboardStringLength, IO_KEYBOARD_STRING_MAX);
}

} // namespace
