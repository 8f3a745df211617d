#pragma once
// Input state: what the window procedure writes as messages arrive (Win32InputState) and the per-frame
// copy that scripts, events and built-ins read (IOState), which changes only at the head of a frame step.
// Key codes are Windows virtual-key codes 0 to 255; mouse devices 0 to 9 (0 is the system mouse); mouse
// buttons 1 left, 2 right, 3 middle.

#include <cstddef>
#include <cstdint>
#include <vector>

constexpr int32_t IO_KEY_COUNT = 256;
constexpr int32_t IO_DEVICE_COUNT = 10;
constexpr int32_t IO_BUTTON_COUNT = 3;
constexpr int32_t IO_TOUCH_COUNT = 128;
constexpr int32_t IO_KEYBOARD_STRING_MAX = 1024;

// A finger on the screen; on this platform only record 0 is written, by the left mouse button.
struct TouchRecord {
    uint32_t flags; // bit 31 while the finger is down
    int32_t x;
    int32_t y;
    uint32_t reserved;
    uint32_t word;
};
constexpr uint32_t TOUCH_DOWN_FLAGS = 0x80000003;

// The platform's touch records, written by the window procedure and copied into IOState once per loop pass.
struct PlatformTouchBlock {
    TouchRecord records[IO_TOUCH_COUNT];
};
extern PlatformTouchBlock PlatformInputBlock;

struct InputState {
    uint8_t keyDown[IO_KEY_COUNT];
    uint8_t keyPressed[IO_KEY_COUNT];
    uint8_t keyReleased[IO_KEY_COUNT];
    int32_t currentKey;
    int32_t lastKey;
    uint16_t lastChar;
    uint16_t keyboardString[IO_KEYBOARD_STRING_MAX + 1];
    uint32_t keyMap[IO_KEY_COUNT];
    int32_t mouseButton[IO_DEVICE_COUNT];
    int32_t mouseLastButton[IO_DEVICE_COUNT];
    uint8_t mouseDown[IO_DEVICE_COUNT][IO_BUTTON_COUNT];
    uint8_t mousePressed[IO_DEVICE_COUNT][IO_BUTTON_COUNT];
    uint8_t mouseReleased[IO_DEVICE_COUNT][IO_BUTTON_COUNT];
    uint8_t wheelUp[IO_DEVICE_COUNT];
    uint8_t wheelDown[IO_DEVICE_COUNT];
    int32_t cursorX, cursorY; // screen coordinates
    int32_t mouseX, mouseY;   // device 0 in window client coordinates
    int32_t deviceMouseX[IO_DEVICE_COUNT];
    int32_t deviceMouseY[IO_DEVICE_COUNT];
    TouchRecord touches[IO_TOUCH_COUNT];
    char keyboardStringUtf8[3 * IO_KEYBOARD_STRING_MAX + 4]; // reused by every IO_GetKeyboardString
};
extern InputState IOState;

struct PlatformInputState {
    uint8_t keyDown[IO_KEY_COUNT];
    uint8_t keyPressed[IO_KEY_COUNT];  // went down since the last poll
    uint8_t keyReleased[IO_KEY_COUNT]; // went up since the last poll
    int32_t currentKey;
    int32_t previousKey; // the current key as it was when the current key was pressed
    int32_t lastKey;
    uint16_t lastChar;
    uint16_t keyboardString[IO_KEYBOARD_STRING_MAX + 1];
    int32_t mouseButton;
    int32_t mouseLastButton;
    uint8_t mouseDown[IO_BUTTON_COUNT];
    uint8_t mousePressed[IO_BUTTON_COUNT];
    uint8_t mouseReleased[IO_BUTTON_COUNT];
    uint8_t wheelUp, wheelDown;
    int32_t mouseX, mouseY; // client coordinates of the last mouse move
    bool firstPoll = true;  // IOState not yet taken over: at the first message or poll
};
extern PlatformInputState Win32InputState;
// Units in the keyboard string; one count for both states.
extern int32_t IO_KeyboardStringLength;

// Start-up: clears the state, sets the key map to identity and opens the record or playback file.
void IO_Init();
// The frame step's input update: clears the edge latches, then plays back a recorded frame or polls the
// devices, then records the frame when recording.
void IO_Update();
// Forgets all input of the keyboard and of mouse device 0, in both states.
void IO_Clear();
// The keyboard half of IO_Clear.
void IO_ClearKeyState();
// Closes the record or playback file.
void IO_Shutdown();
// Copies the platform's touch records into IOState (once per loop pass, before the frame step).
void IO_TakePlatformInput();

// ---- Virtual keys: screen rectangles that act as a key or mouse button while touched ----
// (IO_VirtualKeys.cpp)

struct VirtualKey {
    uint16_t flags;                    // VIRTUAL_KEY_ACTIVE, VIRTUAL_KEY_VISIBLE; 0 is a free record
    uint16_t index;                    // the record's position
    int32_t x, y, right, bottom, w, h; // GUI coordinates
    int32_t u, v;                      // where its picture lies in an image (kept, not drawn)
    int32_t key;                       // the key code it stands for, 0 for a mouse button
    int32_t button;                    // the mouse button (1 to 3) when key is 0
};
constexpr int32_t IO_VIRTUAL_KEY_COUNT = 128;
constexpr uint16_t VIRTUAL_KEY_ACTIVE = 1;
constexpr uint16_t VIRTUAL_KEY_VISIBLE = 2;
// The saved-game block's first word.
constexpr int32_t IO_STATE_BLOCK_TAG = 851;

// The table (null before IO_Init and after IO_Shutdown) and the number of its records in use.
extern VirtualKey* IO_VirtualKeyTable;
extern int32_t IO_VirtualKeyCount;

// A key's far edge (right or bottom) from its near edge and size: sizes from a script or options.ini may
// reach past the 32-bit range, and the edge stops at its end.
int32_t IO_VirtualKeyEdge(int32_t start, int32_t size);

// A window point in GUI coordinates, through the window-to-GUI transform, each truncated toward zero.
void IO_WindowToGui(int32_t x, int32_t y, int32_t* guiX, int32_t* guiY);

void IO_CreateVirtualKeys();
void IO_FreeVirtualKeys();
// Buttons that options.ini describes ("IO_VIRTUAL_BUTTONS", "IO_BUTTON_<n>"), active and hidden: read
// while the package is located, they take the first records of the table that input start-up makes.
struct IniFile;
void IO_LoadVirtualButtons(IniFile* options);
// The "TEXTURE" of the buttons' section (kept, not drawn).
const char* IO_VirtualButtonTexture();
// The first free record, or -1.
int32_t IO_FindFreeVirtualKey();
void IO_DeleteVirtualKey(int32_t index);
// Room end: every record free.
void IO_ClearVirtualKeys();
// Turns touches on virtual keys into key and mouse-button states (the input update).
void IO_UpdateVirtualKeys();
// Draws the visible keys as white rectangles over the game (after the frame step).
void IO_DrawVirtualKeys();
// The six corners of each visible key's two triangles in window pixels, for the given reference (GUI)
// size, client size and game rectangle's top-left corner.
struct VirtualKeyCorner {
    float x, y;
};
std::vector<VirtualKeyCorner> IO_VirtualKeyCorners(int32_t refWidth, int32_t refHeight, int32_t clientWidth,
                                                   int32_t clientHeight, int32_t left, int32_t top);
// The block a saved game ends with: the tag, the count and every record.
class IBuffer;
void IO_SaveState(IBuffer* buffer);
// False (the load fails) for another tag, a count outside 0 to 128 or a block cut short.
bool IO_LoadState(IBuffer* buffer);
// The two halves of IO_LoadState: the block read into records, then the records put in the table.
bool IO_ReadState(IBuffer* buffer, std::vector<VirtualKey>* records);
void IO_ApplyState(const std::vector<VirtualKey>& records);

// Accessors. Keys above 255, devices above 9 and buttons outside 1 to 3 read 0 and are ignored by setters.
int32_t IO_KeyDown(uint32_t key);
int32_t IO_KeyPressed(uint32_t key);
int32_t IO_KeyReleased(uint32_t key);
void IO_KeyClear(uint32_t key);
int32_t IO_GetKey();
// Lasts until the next poll, which copies the platform's current key over it.
void IO_SetKey(uint32_t key);
int32_t IO_GetLastKey();
void IO_SetLastKey(int32_t key);
uint16_t IO_GetLastChar();
void IO_SetLastChar(uint8_t character);
// The keyboard string as UTF-8, in a buffer reused by the next call.
const char* IO_GetKeyboardString();
// Null or empty empties it; otherwise its first 1,024 characters.
void IO_SetKeyboardString(const char* text);
int32_t IO_MouseButton(uint32_t device);
void IO_SetMouseButton(int32_t button, uint32_t device);
int32_t IO_MouseLastButton(uint32_t device);
void IO_SetMouseLastButton(int32_t button, uint32_t device);
int32_t IO_MouseCheck(int32_t button, uint32_t device);
int32_t IO_MouseCheckPressed(int32_t button, uint32_t device);
int32_t IO_MouseCheckReleased(int32_t button, uint32_t device);
void IO_MouseClear(int32_t button, uint32_t device);
int32_t IO_WheelUp(uint32_t device);
int32_t IO_WheelDown(uint32_t device);
uint32_t IO_GetKeyMap(uint32_t key);
void IO_SetKeyMap(uint32_t key, uint32_t target);
void IO_ResetKeyMap();

// What the window procedure calls per input message. Keys go through the key map; a code above 255
// is ignored.
void Win32Input_KeyDown(uint32_t key, bool repeat);
void Win32Input_KeyUp(uint32_t key);
void Win32Input_Char(uint16_t character);
void Win32Input_MouseMove(int32_t x, int32_t y);
void Win32Input_MouseDown(int32_t button, int32_t x, int32_t y);
void Win32Input_MouseUp(int32_t button, int32_t x, int32_t y);
void Win32Input_WheelUp(bool* handled);
void Win32Input_WheelDown(bool* handled);
// The per-frame poll: copies the platform state into IOState, merges its latches and clears them.
void Win32Input_Update();

// ---- Input recording and playback ("-record", "-playback") ----
// A file is nothing but frames: the 17 recorded fields of IOState back to back, little-endian.

constexpr int32_t IO_RECORD_FRAME_SIZE = 3034;

// One frame of the state's recorded fields.
void IO_EncodeFrame(const InputState& state, uint8_t frame[IO_RECORD_FRAME_SIZE]);
// Fills the fields that lie whole within the first `size` bytes of a frame; the others keep their values.
// Returns the number of fields filled.
int32_t IO_DecodeFrame(const uint8_t* frame, size_t size, InputState& state);
// Writes IOState as one frame when a record file is open.
void IO_RecordFrame();
// Reads the next frame into IOState when a playback file is open and not at its end.
void IO_PlaybackFrame();
// What IO_Init selected from the command line (playback wins when both are given).
bool IO_IsRecording();
bool IO_IsPlayingBack();
