/*
 * Keeps the input that the game reads, one frame at a time. The window handlers write into
 * Win32InputState and the touch block as messages arrive. IO_Update clears the latches in IOState,
 * then either merges the platform state and updates pads and virtual keys, or fills IOState from a
 * recording. The accessors read IOState and mostly answer 0 for a key, device or button out of
 * range. A change that should outlast the next merge has to be written to both states, which also
 * share one keyboard string length.
 */
#include "IO/IO_Main.h"

#include "IO/Gamepad_Class.h"
#include "Base/Console.h"
#include "Base/CommandLine.h"
#include "host/window/Window.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <type_traits>
#include <unistd.h>

PlatformTouchBlock PlatformInputBlock{};
InputState IOState{};
PlatformInputState Win32InputState{};
int32_t IO_KeyboardStringLength = 0;

namespace {

template <typename Block> void Zero(Block& block) {
    // Taken by reference, so an array keeps its full size; a pointer would clear only its own few
    // bytes.
    std::memset(&block, 0, sizeof block);
}

template <typename State> void ClearKeys(State& state) {
    Zero(state.keyDown);
    Zero(state.keyPressed);
    Zero(state.keyReleased);
}

bool ValidKey(uint32_t key) {
    // A negative number cast to unsigned becomes very large, so this one comparison also turns it
    // away.
    return key < static_cast<uint32_t>(IO_KEY_COUNT);
}
bool ValidDevice(uint32_t device) {
    return device < static_cast<uint32_t>(IO_DEVICE_COUNT);
}
bool ValidButton(int32_t button) {
    return button >= 1 && button <= IO_BUTTON_COUNT;
}

// ---- UTF-8 of the keyboard string ----

// One character of at most three bytes, never read past `length`. A cut sequence, a stray byte and a
// character beyond 16 bits each become one U+FFFD; `used` is how many bytes it took.
uint16_t DecodeCharacter(const unsigned char* text, size_t length, size_t* used) {
    const unsigned char lead = text[0];
    if (lead < 0x80) {
        *used = 1;
        return lead;
    }
    // The lead byte's high bits give the length; a continuation byte on its own gets 1 and becomes
    // U+FFFD below.
    size_t size = (lead & 0xE0) == 0xC0 ? 2 : (lead & 0xF0) == 0xE0 ? 3 : (lead & 0xF8) == 0xF0 ? 4 : 1;
    size_t taken = 1;
    while (taken < size && taken < length && (text[taken] & 0xC0) == 0x80)
        ++taken;
    *used = taken;
    // A complete four-byte character is consumed whole but does not fit 16 bits, so it becomes one
    // U+FFFD, not four.
    if (size == 1 || size == 4 || taken < size) return 0xFFFD;
    if (size == 2) return static_cast<uint16_t>(((lead & 0x1F) << 6) | (text[1] & 0x3F));
    // For E2 82 AC the three parts are 0x2000, 0x80 and 0x2C, together 0x20AC.
    return static_cast<uint16_t>(((lead & 0x0F) << 12) | ((text[1] & 0x3F) << 6) | (text[2] & 0x3F));
}

char* EncodeCharacter(uint16_t unit, char* out) {
    // Writes one to three bytes and no terminator, and returns the place for the next one.
    if (unit < 0x80) {
        *out++ = static_cast<char>(unit);
    } else if (unit < 0x800) {
        *out++ = static_cast<char>(0xC0 | (unit >> 6));
        *out++ = static_cast<char>(0x80 | (unit & 0x3F));
    } else {
        *out++ = static_cast<char>(0xE0 | (unit >> 12));
        *out++ = static_cast<char>(0x80 | ((unit >> 6) & 0x3F));
        *out++ = static_cast<char>(0x80 | (unit & 0x3F));
    }
    return out;
}

// ---- clearing ----

void ClearPlatformLatches() {
    // Only the one-shot flags and the wheel are cleared; held keys and buttons last until their up
    // message.
    Zero(Win32InputState.keyPressed);
    Zero(Win32InputState.keyReleased);
    Win32InputState.wheelUp = Win32InputState.wheelDown = 0;
    Zero(Win32InputState.mousePressed);
    Zero(Win32InputState.mouseReleased);
}

void ClearFrameLatches() {
    Zero(IOState.keyPressed);
    Zero(IOState.keyReleased);
    Zero(IOState.wheelUp);
    Zero(IOState.wheelDown);
    Zero(IOState.mousePressed);
    Zero(IOState.mouseReleased);
}

void ClearSystemMouse() {
    // Both states have to be cleared: if the platform side kept a button, the next merge would
    // copy it back.
    IOState.mouseButton[0] = IOState.mouseLastButton[0] = 0;
    IOState.wheelUp[0] = IOState.wheelDown[0] = 0;
    Zero(IOState.mouseDown[0]);
    Zero(IOState.mousePressed[0]);
    Zero(IOState.mouseReleased[0]);
    Win32InputState.mouseButton = Win32InputState.mouseLastButton = 0;
    Win32InputState.wheelUp = Win32InputState.wheelDown = 0;
    Zero(Win32InputState.mouseDown);
    Zero(Win32InputState.mousePressed);
    Zero(Win32InputState.mouseReleased);
}

// ---- the poll ----

void SeedPlatformFromFrame() {
    // The reverse of the two merges below. A field they copy over must be seeded here too, or the
    // first merge would replace what IOState held with the platform's starting value.
    std::memcpy(Win32InputState.keyboardString, IOState.keyboardString, sizeof IOState.keyboardString);
    Win32InputState.lastKey = IOState.lastKey;
    Win32InputState.lastChar = IOState.lastChar;
    Win32InputState.currentKey = IOState.currentKey;
    std::memcpy(Win32InputState.keyDown, IOState.keyDown, sizeof IOState.keyDown);
    std::memcpy(Win32InputState.keyPressed, IOState.keyPressed, sizeof IOState.keyPressed);
    std::memcpy(Win32InputState.keyReleased, IOState.keyReleased, sizeof IOState.keyReleased);
    Win32InputState.mouseButton = IOState.mouseButton[0];
    Win32InputState.mouseLastButton = IOState.mouseLastButton[0];
    std::memcpy(Win32InputState.mouseDown, IOState.mouseDown[0], sizeof Win32InputState.mouseDown);
    std::memcpy(Win32InputState.mousePressed, IOState.mousePressed[0], sizeof Win32InputState.mousePressed);
    std::memcpy(Win32InputState.mouseReleased, IOState.mouseReleased[0],
                sizeof Win32InputState.mouseReleased);
    Win32InputState.wheelUp = IOState.wheelUp[0];
    Win32InputState.wheelDown = IOState.wheelDown[0];
}

// The platform state takes over what IOState holds before it first changes, at a message or at the
// first poll: a state set before then is not lost, and neither are the messages that arrived before
// the first poll (the first frame's input).
void TakeOverFrameStateOnce() {
    if (!Win32InputState.firstPoll) return;
    SeedPlatformFromFrame();
    Win32InputState.firstPoll = false;
}

// Left and right Shift are read from the system and compared with the previous frame, not latched.
void PollShiftKey(uint32_t code, bool held) {
    // IOState.keyDown still holds the previous frame here, because this runs before MergeKeyboard.
    // Shift held for three frames gives keyPressed 1, 0, 0, and the first frame without it gives
    // keyReleased 1.
    if (held) {
        Win32InputState.keyDown[code] = 1;
        Win32InputState.keyPressed[code] = IOState.keyDown[code] != 1;
        Win32InputState.keyReleased[code] = 0;
    } else {
        Win32InputState.keyDown[code] = 0;
        Win32InputState.keyPressed[code] = 0;
        Win32InputState.keyReleased[code] = IOState.keyDown[code] != 0;
    }
}

void TakeMousePosition() {
    host::Window_GetCursorPosition(&IOState.cursorX, &IOState.cursorY);
    // The position comes from the last move message and also goes to touch record 0. That record's
    // flags are left alone, as the left button's messages set them.
    IOState.mouseX = IOState.deviceMouseX[0] = Win32InputState.mouseX;
    IOState.mouseY = IOState.deviceMouseY[0] = Win32InputState.mouseY;
    TouchRecord& finger = PlatformInputBlock.records[0];
    finger.x = Win32InputState.mouseX;
    finger.y = Win32InputState.mouseY;
    finger.word = 0;
}

void MergeKeyboard() {
    // Held keys, the string and the last key are copied over, but latches are only raised: a 0
    // from the platform leaves one already set in IOState.
    std::memcpy(IOState.keyboardString, Win32InputState.keyboardString, sizeof IOState.keyboardString);
    IOState.currentKey = Win32InputState.currentKey;
    std::memcpy(IOState.keyDown, Win32InputState.keyDown, sizeof IOState.keyDown);
    IOState.lastKey = Win32InputState.lastKey;
    IOState.lastChar = Win32InputState.lastChar;
    for (int32_t key = 0; key < IO_KEY_COUNT; ++key) {
        if (Win32InputState.keyPressed[key]) IOState.keyPressed[key] = 1;
        if (Win32InputState.keyReleased[key]) IOState.keyReleased[key] = 1;
    }
}

void MergeSystemMouse() {
    // The system mouse is device 0; the other devices are not touched by this merge.
    IOState.mouseButton[0] = Win32InputState.mouseButton;
    IOState.mouseLastButton[0] = Win32InputState.mouseLastButton;
    std::memcpy(IOState.mouseDown[0], Win32InputState.mouseDown, sizeof Win32InputState.mouseDown);
    IOState.wheelUp[0] = Win32InputState.wheelUp;
    IOState.wheelDown[0] = Win32InputState.wheelDown;
    for (int32_t b = 0; b < IO_BUTTON_COUNT; ++b) {
        if (Win32InputState.mousePressed[b]) IOState.mousePressed[0][b] = 1;
        if (Win32InputState.mouseReleased[b]) IOState.mouseReleased[0][b] = 1;
    }
}

void SetFingerZero(uint32_t flags, int32_t x, int32_t y) {
    TouchRecord& finger = PlatformInputBlock.records[0];
    finger.flags = flags;
    finger.x = x;
    finger.y = y;
    finger.word = 0;
}

// ---- recording and playback ----

struct InputRecording {
    bool record = false;
    bool playback = false;
    std::string fileName;
    FILE* file = nullptr;
};
InputRecording Recording;

void CloseRecordFile() {
    if (Recording.file) std::fclose(Recording.file);
    // The null pointer is what tells IO_RecordFrame and IO_PlaybackFrame to do nothing.
    Recording.file = nullptr;
}

// Opened without waiting: a named pipe with no writer reads as an empty recording instead of holding
// the start until one comes. A folder opens too but never reads: it is refused as unreadable.
FILE* OpenPlaybackFile(const char* name) {
    const int fd = open(name, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return nullptr;
    struct stat status;
    if (fstat(fd, &status) == 0 && S_ISDIR(status.st_mode)) {
        close(fd);
        // The open itself succeeded, so the reason is set by hand for the message OpenRecordFile
        // prints.
        errno = EISDIR;
        return nullptr;
    }
    // Non-blocking was wanted only for the open; the reads that follow wait as usual.
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    FILE* file = fdopen(fd, "rb");
    // fdopen takes over the descriptor only when it succeeds.
    if (!file) close(fd);
    return file;
}

// The names are the player's own, from the command line: used as given, relative to the working folder.
void OpenRecordFile() {
    Recording.record = CommandLine.recordInput;
    Recording.playback = CommandLine.playbackInput;
    Recording.fileName = CommandLine.inputFile;
    CloseRecordFile();
    if (!(Recording.record || Recording.playback) || Recording.fileName.empty()) return;
    // With both asked for, playback wins, so the file to be read is not opened for writing and
    // emptied.
    if (Recording.playback) Recording.record = false;
    const char* name = Recording.fileName.c_str();
    Recording.file = Recording.playback ? OpenPlaybackFile(name) : std::fopen(name, "w+b");
    if (!Recording.file) {
        // The run goes on without the recording, but whoever asked for it hears so at once.
        ErrorConsole->Output("Cannot %s the input recording \"%s\": %s\n",
                             Recording.playback ? "read" : "write", name, std::strerror(errno));
        return;
    }
    // Unbuffered, so each frame goes out with its own fwrite; setvbuf has to come before any read
    // or write on the stream.
    std::setvbuf(Recording.file, nullptr, _IONBF, 0);
}

// Moves a frame's fields in the file's order, each as one little-endian block.
class FrameWriter {
  public:
    // Writes without a bounds check: the buffer must hold everything MoveFrame sends, so it is
    // sized with IO_RECORD_FRAME_SIZE.
    explicit FrameWriter(uint8_t* out) : out_(out) {}
    template <typename T> void Field(const T* values, size_t count) {
        for (size_t i = 0; i < count; ++i) {
            // Unsigned, so the shifts also work for negative values: an int32_t of -2 goes out as
            // FE FF FF FF whatever the machine's byte order.
            const auto bits = static_cast<std::make_unsigned_t<T>>(values[i]);
            for (size_t b = 0; b < sizeof(T); ++b)
                *out_++ = static_cast<uint8_t>(bits >> (8 * b));
        }
    }

  private:
    uint8_t* out_;
};

// A field arrives whole or not at all. Once one does not fit, the rest count as missing too, even
// a smaller one that would fit, because the bytes left belong to the cut field. Missing fields
// keep the values they had.
class FrameReader {
  public:
    FrameReader(const uint8_t* in, size_t size) : in_(in), left_(size) {}
    template <typename T> void Field(T* values, size_t count) {
        if (sizeof(T) * count > left_) {
            left_ = 0;
            return;
        }
        for (size_t i = 0; i < count; ++i) {
            std::make_unsigned_t<T> bits = 0;
            for (size_t b = 0; b < sizeof(T); ++b)
                bits |= static_cast<std::make_unsigned_t<T>>(static_cast<std::make_unsigned_t<T>>(*in_++)
                                                             << (8 * b));
            values[i] = static_cast<T>(bits);
        }
        left_ -= sizeof(T) * count;
        ++fields_;
    }
    int32_t Fields() const { return fields_; }

  private:
    const uint8_t* in_;
    size_t left_;
    int32_t fields_ = 0;
};

// The 17 recorded fields in the file's order; the same walk writes and reads them.
template <typename Mover, typename State> void MoveFrame(Mover& mover, State& state) {
    // This order and these counts are the file format. Moving, adding or resizing a field makes
    // earlier recordings read wrongly, and a new size also changes the frame size.
    mover.Field(&state.lastChar, 1);
    mover.Field(state.keyboardString, IO_KEYBOARD_STRING_MAX + 1);
    mover.Field(&state.lastKey, 1);
    mover.Field(&state.currentKey, 1);
    mover.Field(state.keyDown, IO_KEY_COUNT);
    mover.Field(state.keyReleased, IO_KEY_COUNT);
    mover.Field(state.keyPressed, IO_KEY_COUNT);
    mover.Field(state.mouseLastButton, IO_DEVICE_COUNT);
    mover.Field(state.mouseButton, IO_DEVICE_COUNT);
    mover.Field(&state.mouseDown[0][0], IO_DEVICE_COUNT * IO_BUTTON_COUNT);
    mover.Field(&state.mouseReleased[0][0], IO_DEVICE_COUNT * IO_BUTTON_COUNT);
    mover.Field(&state.mousePressed[0][0], IO_DEVICE_COUNT * IO_BUTTON_COUNT);
    mover.Field(state.wheelUp, IO_DEVICE_COUNT);
    mover.Field(state.wheelDown, IO_DEVICE_COUNT);
    // The cursor's x and y are one field: both arrive or neither does.
    int32_t cursor[2] = {state.cursorX, state.cursorY};
    mover.Field(cursor, 2);
    // The writer gets a const state and skips this. When the reader had no cursor, the array still
    // holds the old values, so storing them changes nothing.
    if constexpr (!std::is_const_v<State>) {
        state.cursorX = cursor[0];
        state.cursorY = cursor[1];
    }
    mover.Field(&state.mouseX, 1);
    mover.Field(&state.mouseY, 1);
}

// A played-back string without a terminator is cut at the longest the state holds, and the shared
// length follows it, so that no reader of either state runs past the string.
void TakePlayedKeyboardString() {
    IOState.keyboardString[IO_KEYBOARD_STRING_MAX] = 0;
    int32_t length = 0;
    while (IOState.keyboardString[length] != 0)
        ++length;
    IO_KeyboardStringLength = length;
}

} // namespace

void IO_EncodeFrame(const InputState& state, uint8_t frame[IO_RECORD_FRAME_SIZE]) {
    FrameWriter writer(frame);
    MoveFrame(writer, state);
}

// Returns how many of the 17 fields arrived; a frame cut short fills the first ones and leaves the
// rest of `state` alone.
int32_t IO_DecodeFrame(const uint8_t* frame, size_t size, InputState& state) {
    FrameReader reader(frame, size);
    MoveFrame(reader, state);
    return reader.Fields();
}

// Write errors are ignored: a recording is an aid, never a reason to stop the game.
void IO_RecordFrame() {
    if (!Recording.file) return;
    uint8_t frame[IO_RECORD_FRAME_SIZE];
    IO_EncodeFrame(IOState, frame);
    std::fwrite(frame, 1, sizeof frame, Recording.file);
    std::fflush(Recording.file);
}

// Past the end nothing more is read: the held states of the last frame stay, the latches stay clear.
void IO_PlaybackFrame() {
    // The end flag is raised only by a read that runs short. After a file of three frames, the
    // fourth call reads 0 bytes, decodes 0 fields and sets it; later calls return here.
    if (!Recording.file || std::feof(Recording.file)) return;
    uint8_t frame[IO_RECORD_FRAME_SIZE];
    const size_t got = std::fread(frame, 1, sizeof frame, Recording.file);
    if (IO_DecodeFrame(frame, got, IOState) > 0) TakePlayedKeyboardString();
}

bool IO_IsRecording() {
    return Recording.record;
}
bool IO_IsPlayingBack() {
    return Recording.playback;
}

// ---- life cycle ----

void IO_Init() {
    Zero(PlatformInputBlock);
    IO_Clear();
    // IO_Clear does not touch the key map, so it gets its own reset.
    IO_ResetKeyMap();
    OpenRecordFile();
    IO_CreateVirtualKeys();
}

// Playback stands in for every device: the window procedure, the game pads and the virtual keys.
void IO_Update() {
    // Latches last one frame, so they are cleared before anything can set them again.
    ClearFrameLatches();
    if (Recording.playback) {
        IO_PlaybackFrame();
    } else {
        Win32Input_Update();
        Gamepad_Update();
        IO_UpdateVirtualKeys();
    }
    // Comes last, so the frame holds what the sources above have left in IOState.
    if (Recording.record) IO_RecordFrame();
}

void IO_ClearKeyState() {
    IOState.currentKey = IOState.lastKey = 0;
    IOState.lastChar = 0;
    Win32InputState.currentKey = Win32InputState.lastKey = 0;
    Win32InputState.lastChar = 0;
    ClearKeys(IOState);
    ClearKeys(Win32InputState);
}

void IO_Clear() {
    IOState.keyboardString[0] = 0;
    std::memcpy(Win32InputState.keyboardString, IOState.keyboardString, sizeof IOState.keyboardString);
    IO_KeyboardStringLength = 0;
    IO_ClearKeyState();
    ClearSystemMouse();
}

void IO_Shutdown() {
    IO_Clear();
    Gamepad_Shutdown();
    CloseRecordFile();
    IO_FreeVirtualKeys();
}

void IO_TakePlatformInput() {
    std::memcpy(IOState.touches, PlatformInputBlock.records, sizeof IOState.touches);
}

// ---- accessors ----

int32_t IO_KeyDown(uint32_t key) {
    return ValidKey(key) ? IOState.keyDown[key] : 0;
}
int32_t IO_KeyPressed(uint32_t key) {
    return ValidKey(key) ? IOState.keyPressed[key] : 0;
}
int32_t IO_KeyReleased(uint32_t key) {
    return ValidKey(key) ? IOState.keyReleased[key] : 0;
}

void IO_KeyClear(uint32_t key) {
    if (!ValidKey(key)) return;
    IOState.keyDown[key] = IOState.keyPressed[key] = IOState.keyReleased[key] = 0;
    Win32InputState.keyDown[key] = Win32InputState.keyPressed[key] = Win32InputState.keyReleased[key] = 0;
}

int32_t IO_GetKey() {
    return IOState.currentKey;
}
void IO_SetKey(uint32_t key) {
    // Written to IOState alone, so the key lasts until the next merge replaces it with the
    // platform's.
    if (ValidKey(key)) IOState.currentKey = static_cast<int32_t>(key);
}

int32_t IO_GetLastKey() {
    return IOState.lastKey;
}
void IO_SetLastKey(int32_t key) {
    IOState.lastKey = Win32InputState.lastKey = key;
    // With the platform's current key at 0, the next merge also resets IOState.currentKey, unless
    // a key goes down first.
    Win32InputState.currentKey = 0;
}

uint16_t IO_GetLastChar() {
    return IOState.lastChar;
}
// A byte of 128 or more stands for the Latin-1 character of that number.
void IO_SetLastChar(uint8_t character) {
    IOState.lastChar = Win32InputState.lastChar = character;
}

const char* IO_GetKeyboardString() {
    // Each call encodes the string again into the same buffer, so text returned earlier changes
    // with it; copy it to keep it.
    char* out = IOState.keyboardStringUtf8;
    for (int32_t i = 0; i < IO_KEYBOARD_STRING_MAX && IOState.keyboardString[i] != 0; ++i)
        out = EncodeCharacter(IOState.keyboardString[i], out);
    *out = '\0';
    return IOState.keyboardStringUtf8;
}

void IO_SetKeyboardString(const char* text) {
    // Null counts as empty. Text past IO_KEYBOARD_STRING_MAX characters is dropped; the terminator
    // still fits, as the array has one more element.
    int32_t length = 0;
    if (text) {
        const auto* bytes = reinterpret_cast<const unsigned char*>(text);
        size_t remaining = std::strlen(text);
        while (remaining > 0 && length < IO_KEYBOARD_STRING_MAX) {
            size_t used = 1;
            IOState.keyboardString[length++] = DecodeCharacter(bytes, remaining, &used);
            bytes += used;
            remaining -= used;
        }
    }
    IOState.keyboardString[length] = 0;
    IO_KeyboardStringLength = length;
    std::memcpy(Win32InputState.keyboardString, IOState.keyboardString, sizeof IOState.keyboardString);
}

int32_t IO_MouseButton(uint32_t device) {
    return ValidDevice(device) ? IOState.mouseButton[device] : 0;
}
void IO_SetMouseButton(int32_t button, uint32_t device) {
    if (ValidDevice(device) && ValidButton(button)) IOState.mouseButton[device] = button;
}
int32_t IO_MouseLastButton(uint32_t device) {
    return ValidDevice(device) ? IOState.mouseLastButton[device] : 0;
}
void IO_SetMouseLastButton(int32_t button, uint32_t device) {
    if (ValidDevice(device) && ValidButton(button)) IOState.mouseLastButton[device] = button;
}

int32_t IO_MouseCheck(int32_t button, uint32_t device) {
    // Buttons count from 1 and the arrays from 0.
    return ValidDevice(device) && ValidButton(button) ? IOState.mouseDown[device][button - 1] : 0;
}
int32_t IO_MouseCheckPressed(int32_t button, uint32_t device) {
    return ValidDevice(device) && ValidButton(button) ? IOState.mousePressed[device][button - 1] : 0;
}
int32_t IO_MouseCheckReleased(int32_t button, uint32_t device) {
    return ValidDevice(device) && ValidButton(button) ? IOState.mouseReleased[device][button - 1] : 0;
}

void IO_MouseClear(int32_t button, uint32_t device) {
    if (!ValidDevice(device) || !ValidButton(button)) return;
    const int32_t b = button - 1;
    IOState.mouseDown[device][b] = IOState.mousePressed[device][b] = IOState.mouseReleased[device][b] = 0;
    // Only device 0 is fed from the platform state, which would otherwise set the button again at
    // the next merge.
    if (device == 0)
        Win32InputState.mouseDown[b] = Win32InputState.mousePressed[b] = Win32InputState.mouseReleased[b] = 0;
}

int32_t IO_WheelUp(uint32_t device) {
    return ValidDevice(device) ? IOState.wheelUp[device] : 0;
}
int32_t IO_WheelDown(uint32_t device) {
    return ValidDevice(device) ? IOState.wheelDown[device] : 0;
}

uint32_t IO_GetKeyMap(uint32_t key) {
    // A key out of range comes back unchanged, and a mapping target is stored unchecked, so the
    // handlers test the code again after the lookup.
    return ValidKey(key) ? IOState.keyMap[key] : key;
}
void IO_SetKeyMap(uint32_t key, uint32_t target) {
    if (ValidKey(key)) IOState.keyMap[key] = target;
}
void IO_ResetKeyMap() {
    for (uint32_t key = 0; key < static_cast<uint32_t>(IO_KEY_COUNT); ++key)
        IOState.keyMap[key] = key;
}

// ---- the window procedure's handlers ----

void Win32Input_KeyDown(uint32_t key, bool repeat) {
    TakeOverFrameStateOnce();
    const uint32_t code = IO_GetKeyMap(key);
    if (!ValidKey(code)) return;
    Win32InputState.previousKey = Win32InputState.currentKey;
    Win32InputState.lastKey = Win32InputState.currentKey = static_cast<int32_t>(code);
    // An auto-repeat or a key already down is not a new press, though it still makes the key
    // current.
    if (!Win32InputState.keyDown[code] && !repeat) Win32InputState.keyPressed[code] = 1;
    Win32InputState.keyDown[code] = 1;
}

void Win32Input_KeyUp(uint32_t key) {
    TakeOverFrameStateOnce();
    const uint32_t code = IO_GetKeyMap(key);
    if (!ValidKey(code)) return;
    // Hold A, press B and release B: the current key goes back to A if A is still down, else to 0.
    // After a repeat, previousKey can be the released key itself, whose keyDown is not cleared
    // yet, so the comparison rules it out.
    if (Win32InputState.currentKey == static_cast<int32_t>(code)) {
        const int32_t previous = Win32InputState.previousKey;
        const bool previousHeld =
            ValidKey(static_cast<uint32_t>(previous)) && Win32InputState.keyDown[previous];
        Win32InputState.currentKey = previousHeld && previous != static_cast<int32_t>(code) ? previous : 0;
    }
    Win32InputState.keyDown[code] = 0;
    // keyPressed is left as it is: a key tapped between two polls shows as pressed and released in
    // the same frame, but not as down.
    Win32InputState.keyReleased[code] = 1;
}

void Win32Input_Char(uint16_t character) {
    TakeOverFrameStateOnce();
    // Control characters reach lastChar too, though only characters from 32 up are added to the
    // string.
    Win32InputState.lastChar = character;
    uint16_t* text = Win32InputState.keyboardString;
    int32_t& length = IO_KeyboardStringLength;
    if (length >= IO_KEYBOARD_STRING_MAX - 1) {
        // A full string starts again from its last character.
        text[0] = text[length - 1];
        length = 1;
    }
    // Backspace removes the last character; on an empty string it falls through and is left out as
    // a control character.
    if (character == 8 && length > 0) {
        text[--length] = 0;
        return;
    }
    if (character >= 32) text[length++] = character;
    text[length] = 0;
}

void Win32Input_MouseMove(int32_t x, int32_t y) {
    TakeOverFrameStateOnce();
    // Kept until TakeMousePosition reads it, so of several moves between two polls only the last
    // counts.
    Win32InputState.mouseX = x;
    Win32InputState.mouseY = y;
}

void Win32Input_MouseDown(int32_t button, int32_t x, int32_t y) {
    TakeOverFrameStateOnce();
    if (!ValidButton(button)) return;
    Win32InputState.mouseLastButton = Win32InputState.mouseButton = button;
    if (!Win32InputState.mouseDown[button - 1]) Win32InputState.mousePressed[button - 1] = 1;
    Win32InputState.mouseDown[button - 1] = 1;
    // The left button alone drives touch record 0. The button's point goes only into that record,
    // not into mouseX and mouseY.
    if (button == 1) SetFingerZero(TOUCH_DOWN_FLAGS, x, y);
}

void Win32Input_MouseUp(int32_t button, int32_t x, int32_t y) {
    TakeOverFrameStateOnce();
    if (!ValidButton(button)) return;
    Win32InputState.mouseButton = 0;
    Win32InputState.mouseDown[button - 1] = 0;
    // Unlike a key, a button pressed and released between two polls keeps only its release.
    Win32InputState.mousePressed[button - 1] = 0;
    Win32InputState.mouseReleased[button - 1] = 1;
    if (button == 1) SetFingerZero(0, x, y);
}

void Win32Input_WheelUp(bool* handled) {
    TakeOverFrameStateOnce();
    // A flag, not a count: several notches between two polls read as one.
    Win32InputState.wheelUp = 1;
    *handled = true;
}

void Win32Input_WheelDown(bool* handled) {
    TakeOverFrameStateOnce();
    Win32InputState.wheelDown = 1;
    *handled = true;
}

void Win32Input_Update() {
    // The order matters: Shift is compared with the previous frame before MergeKeyboard overwrites
    // it, and the platform latches are cleared only after both merges have read them, so that no
    // press or release is reported twice.
    TakeOverFrameStateOnce();
    TakeMousePosition();
    PollShiftKey(host::VK_LSHIFT, host::Window_ShiftHeld(false));
    PollShiftKey(host::VK_RSHIFT, host::Window_ShiftHeld(true));
    MergeKeyboard();
    MergeSystemMouse();
    ClearPlatformLatches();
}
