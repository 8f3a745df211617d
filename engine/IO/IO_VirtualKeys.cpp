// Virtual keys of IO_Main.h: a fixed table of 128 records, hit-tested against the touch records once per
// frame and drawn after the frame step.
#include "IO/IO_Main.h"

#include <algorithm>
#include <bitset>
#include <cstdlib>
#include <cstring>
#include <string>
#include "Base/IniFile.h"
#include "Buffer/IBuffer.h"
#include "Code/Code_Constant.h"
#include "Value/ScriptValue.h"
#include "Value/ValueConversion.h"
#include "Graphics/Graphics_Window.h"
#include "Graphics_API/Graphics_Batch.h"
#include "Graphics_API/Graphics_DisplayM.h"
#include "Room/Room_ApplicationSurface.h"
#include "Base/Text.h"

// Keeps rectangles in GUI coordinates that turn touches into key and mouse-button latches.
// IO_LoadVirtualButtons parks the option buttons in a list, and the next IO_CreateVirtualKeys
// moves them into the table, so loading has to come first. Each IO_UpdateVirtualKeys call compares
// the records hit now with those hit before to tell press, hold and release apart. Drawing scales
// the visible records to the back buffer. Saved state is read completely into a separate vector
// before the live table is replaced.
VirtualKey* IO_VirtualKeyTable = nullptr;
int32_t IO_VirtualKeyCount = 0;

namespace {

constexpr uint32_t TOUCH_FINGER_DOWN = 0x80000000u;
constexpr uint32_t PRIMITIVE_TRIANGLE_LIST = 4;
constexpr uint32_t OPAQUE_WHITE = 0xFFFFFFFFu;

// One bit per record, so every record of the table can be touched.
using HitMask = std::bitset<IO_VIRTUAL_KEY_COUNT>;
// Hits of the last update, by position in the table and not by the record's index field.
HitMask s_PreviousMask;
std::string s_ButtonTexture;
// Buttons of options.ini, read before input start-up makes the table that takes them.
std::vector<VirtualKey> s_OptionButtons;

// A named constant's value in its low 8 bits; 0 when there is no such constant.
int32_t ConstantByte(const char* name) {
    const ScriptValue* value = Constant_FindValue(name);
    // The mask folds the value into 0 to 255: 321 gives 65, and -1 gives 255.
    return value ? TruncateToInt32(ValueToReal(const_cast<ScriptValue*>(value))) & 0xFF : 0;
}

// VK_ names a key constant, MB_ a mouse button (no key), anything else stands for its first byte.
int32_t ButtonKey(const char* text) {
    if (!text) return 0;
    if (StartsWith(text, "VK_")) return ConstantByte(text);
    // A leading blank or control character means no key. Bytes above 127 are negative where char
    // is signed; the test for > 0 lets them through to the unsigned cast below. An empty text also
    // ends there and gives 0, its terminator.
    if (StartsWith(text, "MB_") || (text[0] > 0 && text[0] <= ' ')) return 0;
    return static_cast<uint8_t>(text[0]);
}

int32_t ButtonMouse(const char* text) {
    return text && StartsWith(text, "MB_") ? ConstantByte(text) : 0;
}

int32_t ReadInteger(IniFile* ini, const char* section, const char* key) {
    const char* text = IniFile_ReadString(ini, section, key, nullptr);
    // atoi stops at the first character that is no digit, so "12px" reads as 12 and plain text as
    // 0.
    return text ? atoi(text) : 0;
}

bool Active(const VirtualKey& key) {
    return (key.flags & VIRTUAL_KEY_ACTIVE) != 0;
}

// Sets (never clears) the latches of what the key stands for.
void Report(const VirtualKey& key, bool down, bool edge) {
    uint8_t *pressed, *held, *released;
    // A key code wins over a mouse button when a record has both. A record with neither falls to
    // the button branch, where 0 is out of range, and reports nothing.
    if (key.key != 0) {
        if (key.key < 0 || key.key >= IO_KEY_COUNT) return;
        pressed = &IOState.keyPressed[key.key];
        held = &IOState.keyDown[key.key];
        released = &IOState.keyReleased[key.key];
    } else {
        // Buttons count from 1, the latch arrays from 0.
        if (key.button < 1 || key.button > IO_BUTTON_COUNT) return;
        pressed = &IOState.mousePressed[0][key.button - 1];
        held = &IOState.mouseDown[0][key.button - 1];
        released = &IOState.mouseReleased[0][key.button - 1];
    }
    // A touch lasting three updates gives pressed, held, held, and then released on the first
    // update without a hit. The first update sets pressed alone, and an untouched key sets
    // nothing.
    if (down && edge) *pressed = 1;
    if (down && !edge) *held = 1;
    if (edge && !down) *released = 1;
}

void WriteS32(IBuffer* buffer, int32_t value, int32_t type = BUFFER_S32) {
    ScriptValue number;
    ValueSetReal(&number, value);
    buffer->Write(type, &number);
}

int32_t ReadS32(IBuffer* buffer, int32_t type, bool& ok) {
    ScriptValue number;
    ValueSetReal(&number, 0);
    // A failed read only clears ok and never sets it, so a caller can make many reads and test the
    // flag once at the end.
    if (buffer->Read(type, &number) != BUFFER_OK) ok = false;
    const double real = ValueToReal(&number);
    ValueFree(&number);
    // Converting a double outside the int32_t range is undefined, so such values become 0; NaN
    // fails both comparisons and takes the same way.
    return real >= INT32_MIN && real <= INT32_MAX ? int32_t(real) : 0;
}

} // namespace

int32_t IO_VirtualKeyEdge(int32_t start, int32_t size) {
    // The sum is made in 64 bits and clamped. A start of 2147483647 with size 10 stays at
    // 2147483647 instead of wrapping to a negative edge left of the start, which no point could
    // hit.
    return static_cast<int32_t>(std::clamp<int64_t>(int64_t{start} + size, INT32_MIN, INT32_MAX));
}

void IO_WindowToGui(int32_t x, int32_t y, int32_t* guiX, int32_t* guiY) {
    float matrix[16], inverse[16], scaleX, scaleY, offsetX, offsetY;
    // Only the inverse matrix is used. The point counts as (x, y, 0, 1), so elements 12 and 13 add
    // the translation.
    Graphics_ComputeGUITransform(matrix, inverse, scaleX, scaleY, offsetX, offsetY);
    const auto wx = float(x), wy = float(y);
    // Without a window the transform has no size to scale by; the conversion stays defined then.
    *guiX = TruncateToInt32(inverse[0] * wx + inverse[4] * wy + inverse[12]);
    *guiY = TruncateToInt32(inverse[1] * wx + inverse[5] * wy + inverse[13]);
}

void IO_CreateVirtualKeys() {
    // A second call keeps the allocation but resets all records, including option buttons placed
    // earlier, whose list is empty by then.
    if (!IO_VirtualKeyTable) IO_VirtualKeyTable = new VirtualKey[IO_VIRTUAL_KEY_COUNT];
    IO_VirtualKeyCount = IO_VIRTUAL_KEY_COUNT;
    for (int32_t i = 0; i < IO_VIRTUAL_KEY_COUNT; ++i)
        IO_VirtualKeyTable[i] = VirtualKey{0, uint16_t(i), 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    // With no earlier hits, a finger already resting on a new key counts as a fresh press.
    s_PreviousMask.reset();
    // The buttons of options.ini take the first records, once.
    for (const VirtualKey& button : s_OptionButtons)
        IO_VirtualKeyTable[button.index] = button;
    s_OptionButtons.clear();
}

void IO_LoadVirtualButtons(IniFile* options) {
    // Clearing first makes a repeated load replace the buttons instead of adding to them.
    s_OptionButtons.clear();
    if (!options) return;
    const int32_t count = ReadInteger(options, "IO_VIRTUAL_BUTTONS", "NUM_BUTTONS");
    const char* texture = IniFile_ReadString(options, "IO_VIRTUAL_BUTTONS", "TEXTURE", nullptr);
    s_ButtonTexture = texture ? texture : "";
    // Past a full table every section would be skipped.
    for (int32_t n = 0; n < count && n < IO_VIRTUAL_KEY_COUNT; ++n) {
        const std::string section = "IO_BUTTON_" + std::to_string(n);
        VirtualKey key{};
        key.index = uint16_t(n);
        key.x = ReadInteger(options, section.c_str(), "X");
        key.y = ReadInteger(options, section.c_str(), "Y");
        key.w = ReadInteger(options, section.c_str(), "W");
        key.h = ReadInteger(options, section.c_str(), "H");
        key.u = ReadInteger(options, section.c_str(), "U");
        key.v = ReadInteger(options, section.c_str(), "V");
        key.right = IO_VirtualKeyEdge(key.x, key.w);
        key.bottom = IO_VirtualKeyEdge(key.y, key.h);
        key.key = ButtonKey(IniFile_ReadString(options, section.c_str(), "KEY", nullptr));
        key.button = ButtonMouse(IniFile_ReadString(options, section.c_str(), "BUTTON", nullptr));
        // A section without entries still makes an active record of zero size. Its left and right
        // edges are equal, so no point hits it, yet IO_FindFreeVirtualKey treats it as taken.
        key.flags = VIRTUAL_KEY_ACTIVE;
        s_OptionButtons.push_back(key);
    }
}

const char* IO_VirtualButtonTexture() {
    // The pointer holds only until IO_LoadVirtualButtons next changes the string.
    return s_ButtonTexture.c_str();
}

void IO_FreeVirtualKeys() {
    delete[] IO_VirtualKeyTable;
    IO_VirtualKeyTable = nullptr;
    IO_VirtualKeyCount = 0;
}

int32_t IO_FindFreeVirtualKey() {
    if (!IO_VirtualKeyTable) return -1;
    // Free means that no flag at all is set. The record is not reserved: until the caller sets a
    // flag, another call answers the same index. A full table and a missing one both give -1.
    for (int32_t i = 0; i < IO_VirtualKeyCount; ++i)
        if (IO_VirtualKeyTable[i].flags == 0) return i;
    return -1;
}

void IO_DeleteVirtualKey(int32_t index) {
    if (IO_VirtualKeyTable && index >= 0 && index < IO_VirtualKeyCount) IO_VirtualKeyTable[index].flags = 0;
}

void IO_ClearVirtualKeys() {
    for (int32_t i = 0; IO_VirtualKeyTable && i < IO_VirtualKeyCount; ++i)
        IO_VirtualKeyTable[i].flags = 0;
}

void IO_UpdateVirtualKeys() {
    if (!IO_VirtualKeyTable) return;
    // Hits of all fingers are gathered before anything is reported, so two fingers on one key
    // count as one touch, and lifting one of them releases nothing.
    HitMask hits;
    for (TouchRecord& touch : IOState.touches) {
        if (!(touch.flags & TOUCH_FINGER_DOWN)) continue;
        int32_t gx = 0, gy = 0;
        IO_WindowToGui(touch.x, touch.y, &gx, &gy);
        for (int32_t i = 0; i < IO_VirtualKeyCount; ++i) {
            const VirtualKey& key = IO_VirtualKeyTable[i];
            // Right and bottom edges are exclusive: x 100 with width 50 covers 100 to 149, and a
            // neighbour starting at 150 shares no point with it. The search goes on after a hit,
            // so overlapping keys all respond.
            if (Active(key) && key.x <= gx && gx < key.right && key.y <= gy && gy < key.bottom)
                hits.set(size_t(i));
        }
        // The touch is used up here; it counts in the next update only if its flag has been set
        // again.
        touch.flags = 0;
    }
    // With records 0 and 1 hit before and 1 and 2 hit now, 0 and 2 have changed: 0 is released, 1
    // held and 2 pressed.
    const HitMask changed = s_PreviousMask ^ hits;
    for (int32_t i = 0; i < IO_VirtualKeyCount; ++i)
        if (Active(IO_VirtualKeyTable[i]))
            Report(IO_VirtualKeyTable[i], hits.test(size_t(i)), changed.test(size_t(i)));
    s_PreviousMask = hits;
}

std::vector<VirtualKeyCorner> IO_VirtualKeyCorners(int32_t refWidth, int32_t refHeight, int32_t clientWidth,
                                                   int32_t clientHeight, int32_t left, int32_t top) {
    std::vector<VirtualKeyCorner> corners;
    // The margin is taken off both sides. With a client width of 1920, left 240 and reference
    // width 320, 1440 pixels are usable, and x 160 lands at 160 / 320 * 1440 + 240 = 960.
    const auto usableWidth = float(clientWidth - 2 * left), usableHeight = float(clientHeight - 2 * top);
    for (int32_t i = 0; IO_VirtualKeyTable && i < IO_VirtualKeyCount; ++i) {
        const VirtualKey& key = IO_VirtualKeyTable[i];
        if (!(key.flags & VIRTUAL_KEY_VISIBLE)) continue;
        const float x0 = float(key.x) / float(refWidth) * usableWidth + float(left);
        const float y0 = float(key.y) / float(refHeight) * usableHeight + float(top);
        const float x1 = float(key.right) / float(refWidth) * usableWidth + float(left);
        const float y1 = float(key.bottom) / float(refHeight) * usableHeight + float(top);
        // Two triangles share the diagonal from top left to bottom right, six corners for each
        // key.
        corners.insert(corners.end(), {{x0, y0}, {x1, y0}, {x1, y1}, {x1, y1}, {x0, y1}, {x0, y0}});
    }
    return corners;
}

void IO_DrawVirtualKeys() {
    const int32_t clientWidth = DisplayState.backBufferWidth, clientHeight = DisplayState.backBufferHeight;
    const int32_t refWidth = g_GuiSettings.width == -1 ? clientWidth : g_GuiSettings.width;
    const int32_t refHeight = g_GuiSettings.height == -1 ? clientHeight : g_GuiSettings.height;
    int32_t left, top, right, bottom;
    Window_GetGameRect(&left, &top, &right, &bottom);
    const std::vector<VirtualKeyCorner> corners =
        IO_VirtualKeyCorners(refWidth, refHeight, clientWidth, clientHeight, left, top);
    // A reference size of 0 makes the corners infinite or NaN; leaving here keeps them out of the
    // vertex memory.
    if (corners.empty() || refWidth <= 0 || refHeight <= 0) return;
    auto* vertices = static_cast<VertexTextured*>(Graphics_AllocVerts(
        PRIMITIVE_TRIANGLE_LIST, nullptr, VERTEX_SIZE_TEXTURED, uint32_t(corners.size())));
    if (!vertices) return;
    for (size_t i = 0; i < corners.size(); ++i)
        vertices[i] = VertexTextured{corners[i].x, corners[i].y, 0.5f, OPAQUE_WHITE, 0.0f, 0.0f};
}

void IO_SaveState(IBuffer* buffer) {
    WriteS32(buffer, IO_STATE_BLOCK_TAG);
    WriteS32(buffer, IO_VirtualKeyCount);
    for (int32_t i = 0; IO_VirtualKeyTable && i < IO_VirtualKeyCount; ++i) {
        const VirtualKey& key = IO_VirtualKeyTable[i];
        // Sixteen-bit fields are stored signed: flags of 0x8001 go out as -32767, and the uint16_t
        // cast in IO_ReadState brings 0x8001 back.
        WriteS32(buffer, int16_t(key.flags), BUFFER_S16);
        WriteS32(buffer, int16_t(key.index), BUFFER_S16);
        // IO_ReadState relies on this exact field order, with right and bottom before w and h.
        for (int32_t field :
             {key.x, key.y, key.right, key.bottom, key.w, key.h, key.u, key.v, key.key, key.button})
            WriteS32(buffer, field);
    }
}

bool IO_ReadState(IBuffer* buffer, std::vector<VirtualKey>* records) {
    bool ok = true;
    const auto read = [&](int32_t type = BUFFER_S32) { return ReadS32(buffer, type, ok); };
    if (read() != IO_STATE_BLOCK_TAG) return false;
    const int32_t count = read();
    // The table has 128 records; a block that claims more (or fewer than none) is not one this wrote.
    if (!ok || count < 0 || count > IO_VIRTUAL_KEY_COUNT) return false;
    // The caller's vector is replaced before the records are read, so its content counts only when
    // the result is true.
    records->assign(size_t(count), VirtualKey{});
    for (VirtualKey& key : *records) {
        key.flags = uint16_t(read(BUFFER_S16));
        key.index = uint16_t(read(BUFFER_S16));
        for (int32_t* field :
             {&key.x, &key.y, &key.right, &key.bottom, &key.w, &key.h, &key.u, &key.v, &key.key, &key.button})
            *field = read();
    }
    return ok;
}

void IO_ApplyState(const std::vector<VirtualKey>& records) {
    // The table must exist before the copy. It has room for IO_VIRTUAL_KEY_COUNT records, and the
    // caller must not pass more; IO_ReadState keeps to that bound.
    if (!IO_VirtualKeyTable) IO_CreateVirtualKeys();
    // The count follows the block: after loading 5 records, searches, updates and drawing look at
    // those 5 only.
    IO_VirtualKeyCount = int32_t(records.size());
    std::copy(records.begin(), records.end(), IO_VirtualKeyTable);
}

bool IO_LoadState(IBuffer* buffer) {
    std::vector<VirtualKey> records;
    if (!IO_ReadState(buffer, &records)) return false;
    IO_ApplyState(records);
    return true;
}
