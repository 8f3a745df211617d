// Virtual keys: touches (the left mouse button) on their rectangles become key and button states, the
// visible ones are drawn, and a saved game carries the table.
#include "Base/IniFile.h"
#include "Buffer/IBuffer.h"
#include "Code/Code_Constant.h"
#include "Graphics_API/Graphics_DisplayM.h"
#include "Room/Room_ApplicationSurface.h"
#include "tests/support/InputDriver.h"

namespace {

using namespace sdl_events;

struct VirtualKeys : InputDriver {
    DisplayGeometry savedDisplay;
    GuiSettings savedGui;
    void SetUp() override {
        InputDriver::SetUp();
        savedDisplay = DisplayState;
        savedGui = g_GuiSettings;
        // A window of 200 by 100 whose GUI layer has the same size: window pixels are GUI pixels.
        DisplayState.backBufferWidth = 200;
        DisplayState.backBufferHeight = 100;
        g_GuiSettings.width = 200;
        g_GuiSettings.height = 100;
    }
    void TearDown() override {
        Frame({Button(false, SDL_BUTTON_LEFT, 0, 0)});
        DisplayState = savedDisplay;
        g_GuiSettings = savedGui;
        InputDriver::TearDown();
    }
    // The frame's input as the main loop takes it: the touch records, then the input update.
    static void TouchFrame(std::initializer_list<SDL_Event> events = {}) {
        Send(events);
        IO_TakePlatformInput();
        IO_Update();
    }
    static VirtualKey& Add(int32_t x, int32_t y, int32_t w, int32_t h, int32_t key, uint16_t flags) {
        const int32_t index = IO_FindFreeVirtualKey();
        EXPECT_GE(index, 0);
        VirtualKey& record = IO_VirtualKeyTable[index];
        record = VirtualKey{flags, uint16_t(index), x, y, x + w, y + h, w, h, 0, 0, key, 0};
        return record;
    }
};

struct VirtualEdges {
    int pressed, down, released;
    bool operator==(const VirtualEdges&) const = default;
};
std::ostream& operator<<(std::ostream& out, const VirtualEdges& e) {
    return out << e.pressed << e.down << e.released;
}
VirtualEdges VirtualKeyEdges(uint32_t key) {
    return {IO_KeyPressed(key), IO_KeyDown(key), IO_KeyReleased(key)};
}

TEST_F(VirtualKeys, ATouchPressesThenHoldsThenReleases) {
    Add(10, 10, 20, 20, 'A', VIRTUAL_KEY_ACTIVE); // hidden, still touched
    TouchFrame({Motion(15, 15), Button(true, SDL_BUTTON_LEFT, 15, 15)});
    EXPECT_EQ(VirtualKeyEdges('A'), (VirtualEdges{1, 0, 0}));
    TouchFrame();
    EXPECT_EQ(VirtualKeyEdges('A'), (VirtualEdges{0, 1, 0}));
    TouchFrame();
    EXPECT_EQ(VirtualKeyEdges('A'), (VirtualEdges{0, 1, 0}));
    TouchFrame({Button(false, SDL_BUTTON_LEFT, 15, 15)});
    EXPECT_EQ(VirtualKeyEdges('A'), (VirtualEdges{0, 0, 1}));
    TouchFrame();
    EXPECT_EQ(VirtualKeyEdges('A'), (VirtualEdges{0, 0, 0}));
}

TEST_F(VirtualKeys, EveryRecordOfTheTableCanBeTouchedAndRoomEndFreesThem) {
    for (int i = 0; i < 40; ++i)
        Add(150, 80, 1, 1, 0, VIRTUAL_KEY_ACTIVE); // out of the way
    VirtualKey& late = Add(100, 50, 10, 10, 'B', VIRTUAL_KEY_ACTIVE | VIRTUAL_KEY_VISIBLE);
    ASSERT_EQ(late.index, 40);
    VirtualKey& mouse = Add(0, 0, 5, 5, 0, VIRTUAL_KEY_ACTIVE);
    mouse.button = 2;
    TouchFrame({Motion(105, 55), Button(true, SDL_BUTTON_LEFT, 105, 55)});
    EXPECT_EQ(VirtualKeyEdges('B'), (VirtualEdges{1, 0, 0})) << "position 40";
    // Sliding onto another key releases the first and presses the other.
    TouchFrame({Motion(2, 2)});
    EXPECT_EQ(VirtualKeyEdges('B'), (VirtualEdges{0, 1, 0}))
        << "the touch moves with the next frame's records";
    TouchFrame();
    EXPECT_EQ(VirtualKeyEdges('B'), (VirtualEdges{0, 0, 1}));
    EXPECT_EQ(IO_MouseCheckPressed(2, 0), 1) << "a key standing for the right button";

    IO_ClearVirtualKeys();
    EXPECT_EQ(IO_FindFreeVirtualKey(), 0);
    TouchFrame();
    EXPECT_EQ(IO_MouseCheck(2, 0), 0);
}

TEST_F(VirtualKeys, VisibleKeysDrawAsTwoTrianglesScaledToTheWindow) {
    Add(10, 20, 30, 40, 'C', VIRTUAL_KEY_ACTIVE);
    Add(50, 0, 100, 50, 'D', VIRTUAL_KEY_ACTIVE | VIRTUAL_KEY_VISIBLE);
    // GUI 200 by 100 on a 400 by 300 client with the game letterboxed 50 pixels from the top.
    const std::vector<VirtualKeyCorner> corners = IO_VirtualKeyCorners(200, 100, 400, 300, 0, 50);
    ASSERT_EQ(corners.size(), 6u) << "only the visible key";
    const float x0 = 100, y0 = 50, x1 = 300, y1 = 150;
    const VirtualKeyCorner expected[6] = {{x0, y0}, {x1, y0}, {x1, y1}, {x1, y1}, {x0, y1}, {x0, y0}};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(corners[size_t(i)].x, expected[i].x) << i;
        EXPECT_EQ(corners[size_t(i)].y, expected[i].y) << i;
    }
}

TEST_F(VirtualKeys, ASavedGameCarriesTheTableAndABadBlockIsRefused) {
    VirtualKey& first = Add(1, 2, 3, 4, 'E', VIRTUAL_KEY_ACTIVE | VIRTUAL_KEY_VISIBLE);
    first.u = 7;
    VirtualKey& second = Add(5, 6, 7, 8, 0, VIRTUAL_KEY_ACTIVE | VIRTUAL_KEY_VISIBLE);
    second.button = 3;
    Buffer_Standard buffer(64, BUFFER_GROW, 1);
    IO_SaveState(&buffer);
    EXPECT_EQ(buffer.Seek(1, 0), 8 + 128 * 44);
    const std::vector<VirtualKey> saved(IO_VirtualKeyTable, IO_VirtualKeyTable + IO_VIRTUAL_KEY_COUNT);

    IO_ClearVirtualKeys();
    buffer.Seek(0, 0);
    ASSERT_TRUE(IO_LoadState(&buffer));
    EXPECT_EQ(IO_VirtualKeyCount, 128);
    for (int i = 0; i < IO_VIRTUAL_KEY_COUNT; ++i)
        EXPECT_EQ(std::memcmp(&IO_VirtualKeyTable[i], &saved[size_t(i)], sizeof(VirtualKey)), 0) << i;

    struct Block {
        int32_t tag, count;
        bool loads;
    };
    for (const Block& block :
         {Block{850, 128, false}, Block{851, 200, false}, Block{851, -1, false}, Block{851, 0, true}}) {
        Buffer_Standard bad(64, BUFFER_GROW, 1);
        ScriptValue word;
        for (int32_t value : {block.tag, block.count}) {
            ValueSetReal(&word, value);
            bad.Write(BUFFER_S32, &word);
        }
        bad.Seek(0, 0);
        EXPECT_EQ(IO_LoadState(&bad), block.loads) << block.tag << " " << block.count;
        EXPECT_LE(IO_VirtualKeyCount, IO_VIRTUAL_KEY_COUNT);
    }
    IO_CreateVirtualKeys();
}

} // namespace

namespace {

// Buttons of options.ini: their rectangles, the key a KEY text stands for and the mouse button of BUTTON.
TEST(VirtualButtons, OptionsSectionsBecomeActiveHiddenKeys) {
    RegisterBuiltinConstants();
    IO_FreeVirtualKeys();
    const struct {
        const char* key;
        const char* button;
        int32_t keyCode, mouseButton;
    } cases[] = {
        {"VK_LEFT", nullptr, 37, 0},     {"vk_space", nullptr, 'v', 0}, // the prefix is matched as written
        {"VK_NOSUCHKEY", nullptr, 0, 0}, {"MB_RIGHT", "MB_RIGHT", 0, 2}, {"a", nullptr, 'a', 0},
        {nullptr, "MB_MIDDLE", 0, 3},    {nullptr, "2", 0, 0},
    };
    std::string text =
        "[IO_VIRTUAL_BUTTONS]\nNUM_BUTTONS=" + std::to_string(std::size(cases)) + "\nTEXTURE=pad.png\n";
    for (size_t n = 0; n < std::size(cases); ++n) {
        text += "[IO_BUTTON_" + std::to_string(n) + "]\nX=" + std::to_string(10 * n) +
                "\nY=5\nW=8\nH=6\nU=1\nV=2\n";
        if (cases[n].key) text += std::string("KEY=") + cases[n].key + "\n";
        if (cases[n].button) text += std::string("BUTTON=") + cases[n].button + "\n";
    }
    IniFile* ini = IniFile_OpenFromText(text.c_str());
    IO_LoadVirtualButtons(ini);
    IniFile_Delete(ini);
    // Input start-up makes the table, and the buttons take its first records.
    IO_CreateVirtualKeys();
    EXPECT_STREQ(IO_VirtualButtonTexture(), "pad.png");
    for (size_t n = 0; n < std::size(cases); ++n) {
        const VirtualKey& key = IO_VirtualKeyTable[n];
        SCOPED_TRACE(n);
        EXPECT_EQ(key.flags, VIRTUAL_KEY_ACTIVE);
        EXPECT_EQ(key.x, int32_t(10 * n));
        EXPECT_EQ(key.right, int32_t(10 * n + 8));
        EXPECT_EQ(key.bottom, 11);
        EXPECT_EQ(key.u, 1);
        EXPECT_EQ(key.key, cases[n].keyCode);
        EXPECT_EQ(key.button, cases[n].mouseButton);
    }
    EXPECT_EQ(IO_VirtualKeyTable[std::size(cases)].flags, 0);
    // Only the first table made after the options were read takes them.
    IO_CreateVirtualKeys();
    EXPECT_EQ(IO_VirtualKeyTable[0].flags, 0);
    IO_FreeVirtualKeys();
    Constant_FreeAll();
}

// A hand-edited options.ini may give any whole number: an edge past the 32-bit range stops at its end
// rather than wrapping round to the far side.
TEST(VirtualButtons, EdgesPastTheNumberRangeStopAtItsEnds) {
    IO_FreeVirtualKeys();
    const struct {
        const char* x;
        const char* w;
        int32_t right;
    } cases[] = {
        {"2147483647", "2147483647", INT32_MAX},
        {"2147483000", "1000", INT32_MAX},
        {"-2147483648", "-5", INT32_MIN},
        {"-2147483000", "-1000", INT32_MIN},
        {"100", "-40", 60},
    };
    std::string text = "[IO_VIRTUAL_BUTTONS]\nNUM_BUTTONS=" + std::to_string(std::size(cases)) + "\n";
    for (size_t n = 0; n < std::size(cases); ++n)
        text += "[IO_BUTTON_" + std::to_string(n) + "]\nX=" + cases[n].x + "\nW=" + cases[n].w + "\nY=" +
                cases[n].x + "\nH=" + cases[n].w + "\n";
    IniFile* ini = IniFile_OpenFromText(text.c_str());
    IO_LoadVirtualButtons(ini);
    IniFile_Delete(ini);
    IO_CreateVirtualKeys();
    for (size_t n = 0; n < std::size(cases); ++n) {
        SCOPED_TRACE(n);
        EXPECT_EQ(IO_VirtualKeyTable[n].right, cases[n].right);
        EXPECT_EQ(IO_VirtualKeyTable[n].bottom, cases[n].right);
    }
    IO_FreeVirtualKeys();
}

// A count beyond the table fills it and stops.
TEST(VirtualButtons, MoreButtonsThanTheTableHoldsFillItAndStop) {
    IO_FreeVirtualKeys();
    IniFile* ini = IniFile_OpenFromText("[IO_VIRTUAL_BUTTONS]\nNUM_BUTTONS=2000000000\n");
    IO_LoadVirtualButtons(ini);
    IniFile_Delete(ini);
    IO_CreateVirtualKeys();
    EXPECT_EQ(IO_FindFreeVirtualKey(), -1);
    IO_FreeVirtualKeys();
}

} // namespace
