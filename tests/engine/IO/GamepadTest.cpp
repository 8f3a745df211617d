// Game pads: the pad object's arithmetic, the mapping lines, the gamepad_* built-ins, the connection
// events, and SDL virtual controllers read through the slots.
#include "Function/Function_Gamepad.h"
#include "Function/Function_Interaction.h"
#include "Graphics_API/Graphics_DisplayM.h"
#include "IO/Gamepad_Class.h"
#include "IO/Gamepad_Mapping.h"
#include "IO/IO_Main.h"
#include "Base/LoadSaveFOpen.h"
#include "Base/Runner_Package.h"
#include "Base/CommandLine.h"
#include "Base/ErrorReport.h"
#include "Support/Support_Data_Structures.h"
#include "Variable/Variable_Instance.h"
#include "host/pads/Pads.h"
#include "host/window/Window.h"
#include "tests/engine/Function/BuiltinCall.h"
#include "tests/support/PackageFixture.h"
#include "IO/LoadSaveFOpen_Async.h"

#include <SDL2/SDL.h>
#include <memory>
#include <string>
#include <vector>

namespace {

// The codes that scripts pass to the gamepad built-ins. They are not indexes into a pad's buttons
// or axes; they are translated for the slot first.
constexpr int32_t gp_face1 = 32769, gp_shoulderlb = 32775, gp_padu = 32781;
constexpr int32_t gp_axislh = 32785, gp_axislv = 32786;

// A pad with the given values as current (and zeros as previous).
std::unique_ptr<CGamepad> PadWith(std::vector<float> buttons, std::vector<float> axes) {
    // The counts come from the vectors' lengths, so the update finds a value for each button and
    // axis the pad has.
    auto pad = std::make_unique<CGamepad>(int32_t(buttons.size()), int32_t(axes.size()));
    pad->Update(buttons.data(), axes.data());
    return pad;
}

// Outside the dead zone the rest of the way is stretched to the full range, so the value starts at
// 0 at the zone's edge and still reaches 1 at the end.
TEST(GamepadObject, AxisValueFollowsTheDeadZone) {
    struct Case {
        float deadZone, value;
        int32_t code;
        float expected;
    };
    // With a dead zone of 0.25, -0.5 becomes -(0.5 - 0.25) / 0.75, about -0.333, and 0.2 lies
    // inside the zone and reads 0. A dead zone of 1 would make the divisor 0, so that case gives
    // the full value with the sign of the input.
    const Case cases[] = {
        {0.0f, -0.5f, 0, -0.5f}, {0.25f, -0.5f, 0, float(-(0.5 - 0.25) / 0.75)},
        {0.25f, 0.2f, 0, 0.0f},  {1.0f, 0.1f, 0, 1.0f},
        {1.0f, -0.1f, 0, -1.0f}, {0.0f, 0.5f, GP_CODE_INVERTED | 0, -0.5f},
        {0.0f, 0.5f, 4, 0.0f},  // beyond the axes
        {0.0f, 0.5f, -1, 0.0f}, // negative codes read nothing
    };
    for (const Case& c : cases) {
        const auto pad = PadWith({0, 0}, {c.value});
        // Set after the update has stored the raw value, which shows that the dead zone is applied
        // when an axis is read.
        pad->axisDeadZone = c.deadZone;
        EXPECT_FLOAT_EQ(pad->AxisValue(c.code), c.expected) << c.deadZone << " " << c.value << " " << c.code;
    }
}

TEST(GamepadObject, HalfAxesReadAsButtons) {
    // Axis 1 is pushed to -0.7 and button 1 holds 0.7, so the same index gives a result both as a
    // half axis and as a button.
    const auto padObject = PadWith({0.0f, 0.7f}, {0.2f, -0.7f});
    CGamepad& pad = *padObject;
    // The half axes below still give 0.7 and 0.2, not values stretched past this zone: 0.7 would
    // otherwise read as (0.7 - 0.1) / 0.9, about 0.667.
    pad.axisDeadZone = 0.1f;
    // The negative half of axis 1 (code 0x3001).
    EXPECT_FLOAT_EQ(pad.ButtonValue(GP_CODE_HALF_AXIS | GP_CODE_NEGATIVE | 1), 0.7f);
    EXPECT_TRUE(pad.ButtonDown(GP_CODE_HALF_AXIS | GP_CODE_NEGATIVE | 1));
    // The previous values are zeros after a single update, so a half axis that is down also counts
    // as just pressed.
    EXPECT_TRUE(pad.ButtonPressed(GP_CODE_HALF_AXIS | GP_CODE_NEGATIVE | 1));
    EXPECT_FLOAT_EQ(pad.ButtonValue(GP_CODE_HALF_AXIS | 1), 0.0f) << "the positive half is not pushed";
    EXPECT_FLOAT_EQ(pad.ButtonValue(GP_CODE_HALF_AXIS | GP_CODE_IGNORED | 0), 0.2f);
    EXPECT_FALSE(pad.ButtonDown(GP_CODE_HALF_AXIS | 0)) << "0.2 is under the threshold";
    // A button read as an axis.
    EXPECT_FLOAT_EQ(pad.AxisValue(GP_CODE_HALF_AXIS | 1), 0.7f);
}

TEST(GamepadObject, EdgesCompareWithThePreviousUpdate) {
    // A pad without axes, so null can be passed for the axis values.
    CGamepad pad(2, 0);
    const float held[2] = {1.0f, 0.0f}, free[2] = {0.0f, 0.0f};
    pad.Update(held, nullptr);
    EXPECT_TRUE(pad.ButtonPressed(0));
    // The same values again make current and previous equal: the button stays down, but the press
    // is over. An edge therefore lasts for one update.
    pad.Update(held, nullptr);
    EXPECT_FALSE(pad.ButtonPressed(0));
    EXPECT_TRUE(pad.ButtonDown(0));
    pad.Update(free, nullptr);
    EXPECT_TRUE(pad.ButtonReleased(0));
    EXPECT_FALSE(pad.ButtonDown(2)) << "beyond the buttons";
}

TEST(GamepadObject, CountsGrowWithoutLosingValuesAndVibrationIsClamped) {
    const auto padObject = PadWith({1.0f}, {});
    CGamepad& pad = *padObject;
    // Growing from 1 button to 3 must carry the stored values over, or a held button would seem to
    // be released.
    pad.SetCounts(3, 1);
    EXPECT_EQ(pad.buttonCount, 3);
    EXPECT_FLOAT_EQ(pad.ButtonValue(0), 1.0f);
    pad.SetCounts(1, 0);
    EXPECT_EQ(pad.buttonCount, 1);
    EXPECT_FLOAT_EQ(pad.ButtonValue(2), 0.0f) << "a lowered count hides what lies beyond it";
    // Each motor is limited to the range 0 to 1 by itself: 1.5 becomes 1 and -0.2 becomes 0.
    pad.SetVibration(1.5f, -0.2f);
    EXPECT_EQ(pad.leftMotor, 1.0f);
    EXPECT_EQ(pad.rightMotor, 0.0f);
}

// The same script code leads to different indexes by slot. Slots 0 and 1 use a fixed layout, slot
// 4 another one, and the two treat unknown codes differently.
TEST(GamepadObject, CodesTranslatePerSlotFamily) {
    struct Case {
        int32_t pad, code;
        bool axis;
        int32_t expected;
    };
    // For gp_face1 slot 0 gives button 12 and slot 4 button 0. The unknown code 40000 becomes 0 in
    // slot 0 but passes unchanged in slot 4, while a small number such as 7 is taken as an index
    // already. The vertical axes carry the inverted flag in slots 0 and 1, not in slot 4.
    const Case cases[] = {
        {0, gp_face1, false, 12},
        {0, 32778, false, 4},
        {0, gp_padu, false, 0},
        {0, gp_shoulderlb, false, 10},
        {0, 40000, false, 0},
        {0, 7, false, 7},
        {0, gp_axislv, true, GP_CODE_INVERTED | 1},
        {0, gp_axislh, true, 0},
        {1, 32788, true, GP_CODE_INVERTED | 3},
        {0, 40000, true, 0},
        {4, gp_face1, false, 0},
        {4, 32784, false, 15},
        {4, 40000, false, 40000},
        {4, gp_axislv, true, 1},
        {4, 40000, true, 40000},
    };
    for (const Case& c : cases) {
        const int32_t got =
            c.axis ? Gamepad_MapAxisCode(c.pad, c.code) : Gamepad_MapButtonCode(c.pad, c.code);
        EXPECT_EQ(got, c.expected) << "pad " << c.pad << " code " << c.code;
    }
}

// ---- Mapping lines ----

class GamepadMappingTest : public testing::Test {
  protected:
    // Parsed records are kept in a list shared by the whole program, so it is emptied on both
    // sides of a test; a record left over could be found or printed by the next one.
    void SetUp() override { GamepadMapping_Clear(); }
    void TearDown() override { GamepadMapping_Clear(); }
    ConsoleCapture consoles;
};

// The field number is the place in the record's own table, whatever the order in the line: a is 0,
// b is 1, dpup is 12, leftx is 16.
TEST_F(GamepadMappingTest, LinesParseAsTheyAreWritten) {
    struct Case {
        const char* line;
        int32_t field, kind, index, mask;
        int32_t platform;
    };
    // The line with "oops" is tried twice, for two fields: an entry without a colon ends the
    // parsing, so a before it is kept and b after it stays unset. An unknown platform name counts
    // as Windows, whereas a line naming no platform has none. A button without a number becomes
    // button 0.
    const Case cases[] = {
        {"g,n,PLATFORM:Windows,A:b3", 0, MAPPING_BUTTON, 3, -1, MAPPING_PLATFORM_WINDOWS},
        {"g,n,a:b1,oops,b:b2", 1, MAPPING_UNSET, -1, -1, MAPPING_PLATFORM_NONE},
        {"g,n,a:b1,oops,b:b2", 0, MAPPING_BUTTON, 1, -1, MAPPING_PLATFORM_NONE},
        {"g,n,dpup:h2.1", 12, MAPPING_HAT, 2, 1, MAPPING_PLATFORM_NONE},
        {"g,n,dpup:h10.1", 12, MAPPING_HAT, 10, 0, MAPPING_PLATFORM_NONE},
        {"g,n,leftx:a5,platform:Mac OS X", 16, MAPPING_AXIS, 5, -1, MAPPING_PLATFORM_MACOSX},
        {"g,n,guide:,platform:amiga", 8, MAPPING_UNSET, -1, -1, MAPPING_PLATFORM_WINDOWS},
        {"g,n,x:b", 2, MAPPING_BUTTON, 0, -1, MAPPING_PLATFORM_NONE},
    };
    for (const Case& c : cases) {
        // The parser returns the record it has added, so each case looks at its own record even
        // though the earlier ones are still in the list.
        const GamepadMapping* record = GamepadMapping_ParseLine(c.line);
        ASSERT_NE(record, nullptr) << c.line;
        EXPECT_EQ(record->guid, "g");
        EXPECT_EQ(record->platform, c.platform) << c.line;
        const GamepadMappingField& field = record->fields[c.field];
        EXPECT_EQ(int32_t(field.kind), c.kind) << c.line;
        EXPECT_EQ(field.index, c.index) << c.line;
        EXPECT_EQ(field.hatMask, c.mask) << c.line;
    }
    // The odd lines above are accepted silently; none of them writes to the error console.
    EXPECT_EQ(consoles.error.text, "");
}

TEST_F(GamepadMappingTest, BadValuesAndShortLinesAreToldAndTheRestKept) {
    // Field names may be written in either case, but the letter of a value may not: B3 is refused
    // and reported, its field stays unset, and the parsing goes on to b.
    const GamepadMapping* record = GamepadMapping_ParseLine("g,n,a:B3,b:b2");
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->fields[0].kind, uint32_t(MAPPING_UNSET));
    EXPECT_EQ(record->fields[1].index, 2);
    EXPECT_EQ(consoles.error.text, "Unable to parse gamepad mapping value - B3");
    // A line needs two commas, one after the guid and one after the name. With fewer there is no
    // record.
    EXPECT_EQ(GamepadMapping_ParseLine("no comma"), nullptr);
    EXPECT_EQ(GamepadMapping_ParseLine("one,comma"), nullptr);

    // The capture gathers text, and the short lines above have added their own messages.
    consoles.error.text.clear();
    const std::string crlf = "# c\r\nG,N,a:b0\r\n";
    // The result is the number of records made. The comment line is not counted, and a carriage
    // return before the line feed leaves no empty line to complain about.
    EXPECT_EQ(GamepadMapping_ParseText(crlf.data(), crlf.size()), 1);
    EXPECT_EQ(consoles.error.text, "");
    const std::string leading = "\r\nG,N,a:b0";
    // Here the text starts with a line end, so its first line is empty and is reported as a bad
    // one. The record after it is still read.
    EXPECT_EQ(GamepadMapping_ParseText(leading.data(), leading.size()), 1);
    EXPECT_EQ(consoles.error.text, "Unable to parse mapping string - \n") << "the empty first line";
    // A null text gives 0 whatever length comes with it.
    EXPECT_EQ(GamepadMapping_ParseText(nullptr, 10), 0);
}

TEST_F(GamepadMappingTest, PrintingAndLookupFollowTheNewestRecord) {
    GamepadMapping_ParseLine("abc,Pad,a:b0");
    // The record has no platform, yet it is printed as Windows, so the printed text does not show
    // why the lookup below fails.
    EXPECT_EQ(GamepadMapping_PrintAll(), "abc,Pad,platform:Windows,a:b0,\n");
    // The guid text "abc" taken as hex digits, filled up with zeros: AB, C0 and 14 zero bytes. The
    // guid therefore matches, and the missing platform is the sole reason for finding nothing.
    const uint8_t abc[16] = {0xab, 0xc0};
    EXPECT_EQ(GamepadMapping_FindByGuid(abc), nullptr) << "a record without a platform is never found";

    // Both lines have the same guid, once in capitals and once in small letters. The second does
    // not replace the first but comes before it, so the lookup returns the second and both are
    // printed.
    GamepadMapping_ParseLine("4C05C405000000000000504944564944,First,platform:Windows,dpdown:h0.4,lefty:a1");
    GamepadMapping_ParseLine("4c05c405000000000000504944564944,Second,platform:Windows,");
    uint8_t guid[16];
    // Vendor and product go in with the low byte first: 0x054C becomes 4c05 and 0x05C4 becomes
    // c405, which gives the start of the guid in the lines above.
    GamepadMapping_ProductGuid(0x054C, 0x05C4, guid);
    const GamepadMapping* found = GamepadMapping_FindByGuid(guid);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->name, "Second");
    const std::string printed = GamepadMapping_PrintAll();
    // The newest record is printed first, with its guid in small letters.
    EXPECT_EQ(printed.substr(0, printed.find('\n') + 1),
              "4c05c405000000000000504944564944,Second,platform:Windows,\n");
    EXPECT_NE(printed.find(",First,platform:Windows,dpdown:h0.4,lefty:a1,\n"), std::string::npos) << printed;
}

TEST_F(GamepadMappingTest, TheBuiltInTableHasItsRowsNewestFirst) {
    GamepadMapping_LoadAll();
    const std::string printed = GamepadMapping_PrintAll();
    std::vector<std::string> lines;
    // Cuts the text at its line feeds. The asserts stop the test if a line has no end, which would
    // otherwise spoil the next position, or lacks its closing comma.
    for (size_t at = 0; at < printed.size();) {
        const size_t end = printed.find('\n', at);
        ASSERT_NE(end, std::string::npos);
        ASSERT_EQ(printed[end - 1], ',');
        lines.push_back(printed.substr(at, end - at));
        at = end + 1;
    }
    // Records are added at the front, so the row loaded last is the first line printed.
    ASSERT_EQ(lines.size(), 46u);
    EXPECT_EQ(lines.front().substr(0, 45), "79000600000000000000504944564944,NGS Phantom,");
    EXPECT_EQ(lines.back().substr(0, 38), "8f0e1200000000000000504944564944,Acme,");
    struct Lookup {
        const char* guid;
        const char* name;
    };
    for (const Lookup& lookup : {Lookup{"ff113133000000000000504944564944", "Gembird JPD-DualForce"},
                                 Lookup{"79000600000000000000504944564944", "NGS Phantom"}}) {
        uint8_t guid[16];
        // Two hex digits make one byte, so "ff11" at the start gives 0xFF and 0x11.
        for (int i = 0; i < 16; ++i)
            guid[i] = uint8_t(std::stoi(std::string(lookup.guid + 2 * i, 2), nullptr, 16));
        const GamepadMapping* found = GamepadMapping_FindByGuid(guid);
        ASSERT_NE(found, nullptr) << lookup.guid;
        EXPECT_EQ(found->name, lookup.name);
    }
    EXPECT_EQ(consoles.error.text, "");
}

// ---- The built-ins and the devices ----

struct AsyncEvent {
    // The number keeps its starting value of -1 when the event's map has no pad index, which no
    // real slot can be mistaken for.
    int32_t subtype;
    std::string type;
    double pad;
};
// The handler given to the async list captures nothing, so it hands its events over through this
// global.
std::vector<AsyncEvent> g_Events;

// A missing map or key comes back as a readable text, so a failed comparison tells which of the
// two was absent. The number is written just when the key is found and otherwise keeps the
// caller's value.
std::string TextAt(int32_t map, const char* key, double* number = nullptr) {
    CDS_Map* found = DS_GetMap(map);
    if (!found) return "<no map>";
    vel::Value name(key);
    const CDS_MapElement* element = found->Find(&name);
    if (!element) return "<no key>";
    if (number) *number = element->value.real;
    const char* text = vel::Value(element->value).Text();
    return text ? text : "";
}

// The events the async phase hands out now.
std::vector<AsyncEvent> TakeEvents() {
    // Emptied first, so the result holds the events of this call and not those of an earlier one.
    g_Events.clear();
    // The maps have to be read inside the handler: async_load names a map while its event is
    // raised, and the map is destroyed afterwards.
    Async_HandleList([](int32_t subtype) {
        AsyncEvent event{subtype, TextAt(AsyncLoadMap, "event_type"), -1};
        // Called for the number alone; the returned text is not needed.
        TextAt(AsyncLoadMap, "pad_index", &event.pad);
        g_Events.push_back(event);
    });
    return g_Events;
}

// Owns one SDL virtual joystick and a handle to it, through which a test sets buttons, axes and
// hats. A test must check the handle, since it stays null when attaching or opening fails.
struct VirtualDevice {
    int index = -1;
    SDL_Joystick* handle = nullptr;
    explicit VirtualDevice(SDL_VirtualJoystickDesc desc) {
        index = SDL_JoystickAttachVirtualEx(&desc);
        // A negative index means that SDL refused the device, so there is nothing to open.
        if (index >= 0) handle = SDL_JoystickOpen(index);
    }
    // Removes the device at the end of the test's scope, even when an assert leaves the test
    // early, so the next test does not find it.
    ~VirtualDevice() { Detach(); }
    void Detach() {
        // A test may detach the device itself to simulate pulling the plug. The null handle then
        // makes the destructor's call do nothing.
        if (handle) {
            // Device indexes shift when devices come and go, so the index from the attaching may
            // be stale. The instance id stays the same; it is taken while the handle is still open
            // and then used to find the current index.
            const SDL_JoystickID id = SDL_JoystickInstanceID(handle);
            SDL_JoystickClose(handle);
            handle = nullptr;
            for (int i = 0; i < SDL_NumJoysticks(); ++i)
                if (SDL_JoystickGetDeviceInstanceID(i) == id) SDL_JoystickDetachVirtual(i);
        }
    }
};

// SDL calls the rumble callback through a plain function pointer, which can capture nothing, so
// the strengths are collected in a global.
std::vector<std::pair<Uint16, Uint16>> g_Rumbles;

// The vendor and product ids decide which slot family the device lands in: the Xbox ids fill slot
// 0, the Sony ids slot 4.
SDL_VirtualJoystickDesc Controller(Uint16 vendor, Uint16 product) {
    SDL_VirtualJoystickDesc desc{};
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes = SDL_CONTROLLER_AXIS_MAX;
    desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    desc.vendor_id = vendor;
    desc.product_id = product;
    desc.name = "Virtual pad";
    desc.Rumble = [](void*, Uint16 low, Uint16 high) {
        g_Rumbles.push_back({low, high});
        // 0 tells SDL that the rumble succeeded.
        return 0;
    };
    return desc;
}

// The unknown type keeps SDL from treating it as a game controller. Its 12 buttons and one hat
// matter to the tests: the four hat directions are read as buttons 12 to 15.
SDL_VirtualJoystickDesc PlainJoystick() {
    SDL_VirtualJoystickDesc desc{};
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_UNKNOWN;
    desc.naxes = 2;
    desc.nbuttons = 12;
    desc.nhats = 1;
    desc.name = "Virtual stick";
    return desc;
}

// Registers the gamepad built-ins and starts from an empty event list, so the tests can call them
// by name as a script would and count exactly the events they caused.
struct GamepadDevices : BuiltinFamilyTest<Gamepad_InitFunctions> {
    ConsoleCapture consoles;
    void SetUp() override {
        BuiltinFamilyTest::SetUp();
        // SDL's events have to be running before a test attaches a virtual device.
        ASSERT_TRUE(host::Events_Init());
        Async_ClearList();
        g_Rumbles.clear();
        CommandLine.noDirectInput = false;
        // Pads are read while the window is active; with this false the updates would leave the
        // old values in place.
        WindowActive = true;
    }
    void TearDown() override {
        // The slots are shut down before the list is emptied, so no event from this test can reach
        // the next one.
        Gamepad_Shutdown();
        Async_ClearList();
        CommandLine.noDirectInput = false;
        BuiltinFamilyTest::TearDown();
    }
    double Number(const char* name, std::vector<vel::Value> args) {
        // Takes the numeric part of the result, so it suits built-ins that return a number; the
        // tests read texts through TextOf.
        return CallBuiltin(name, std::move(args)).real;
    }
};

TEST_F(GamepadDevices, WithoutDevicesEverySlotReadsNeutral) {
    Gamepad_Init();
    EXPECT_EQ(Number("gamepad_get_device_count", {}), 12);
    EXPECT_EQ(Number("gamepad_is_supported", {}), 1);
    // 0 and 11 are the first and last of the 12 slots; -1, 12 and 99 lie outside and must read as
    // neutral too, without an error.
    for (int32_t pad : {-1, 0, 11, 12, 99}) {
        EXPECT_EQ(Number("gamepad_is_connected", {pad}), 0) << pad;
        EXPECT_EQ(Number("gamepad_button_check", {pad, gp_face1}), 0) << pad;
        EXPECT_EQ(Number("gamepad_axis_value", {pad, gp_axislv}), 0) << pad;
    }
    EXPECT_EQ(TextOf(CallBuiltin("gamepad_get_description", {99})), "");
    EXPECT_EQ(Number("gamepad_get_button_threshold", {0}), 0.5);
    // A value outside the range sets the error and leaves the old threshold of 0.5. The limit
    // itself, 1, is accepted below.
    CallBuiltin("gamepad_set_button_threshold", {0, 1.5});
    EXPECT_EQ(ErrorLast, "Button threshold is outside the accepted range");
    EXPECT_EQ(Number("gamepad_get_button_threshold", {0}), 0.5);
    CallBuiltin("gamepad_set_button_threshold", {0, 1});
    EXPECT_EQ(Number("gamepad_get_button_threshold", {0}), 1);
    CallBuiltin("gamepad_set_axis_deadzone", {0, -0.1});
    EXPECT_EQ(ErrorLast, "Axis dead zone is outside the accepted range");
    // Script colours have red in the low byte. The message shows red and blue swapped and bit 24
    // set: 0x0000FF becomes 0xFF0000, plus 0x1000000.
    CallBuiltin("gamepad_set_color", {0, 0x0000FF});
    EXPECT_NE(consoles.debug.text.find("setting pad color to 0x1ff0000\n"), std::string::npos)
        << consoles.debug.text;
    // A line without commas cannot become a record, so the script gets undefined and the reason
    // goes to the error console.
    const vel::Value refused = CallBuiltin("gamepad_add_hardware_mapping_from_string", {"nothing"});
    EXPECT_EQ(ValueKind(&refused), VALUE_UNDEFINED);
    EXPECT_NE(consoles.error.text.find("Unable to parse mapping string - nothing\n"), std::string::npos);
    EXPECT_TRUE(TakeEvents().empty());

    // The number of slots is settled when the pads are initialized, so they are shut down first.
    // Without DirectInput 4 of the 12 slots remain.
    Gamepad_Shutdown();
    CommandLine.noDirectInput = true;
    Gamepad_Init();
    EXPECT_EQ(Number("gamepad_get_device_count", {}), 4);
}

TEST_F(GamepadDevices, AnXboxTypeControllerFillsSlotZeroInTheXInputLayout) {
    // Attached before the initialization, which therefore finds the pad itself: it is connected
    // and announced without any update.
    VirtualDevice xbox(Controller(0x045E, 0x028E));
    ASSERT_NE(xbox.handle, nullptr) << SDL_GetError();
    Gamepad_Init();
    EXPECT_EQ(Number("gamepad_is_connected", {0}), 1);
    EXPECT_EQ(TextOf(CallBuiltin("gamepad_get_description", {0})),
              "Xbox 360 Controller (XInput STANDARD GAMEPAD)");
    std::vector<AsyncEvent> events = TakeEvents();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].subtype, EV_SYSTEM_EVENT);
    EXPECT_EQ(events[0].type, "gamepad discovered");
    EXPECT_EQ(events[0].pad, 0);

    SDL_JoystickSetVirtualButton(xbox.handle, SDL_CONTROLLER_BUTTON_A, 1);
    SDL_JoystickSetVirtualAxis(xbox.handle, SDL_CONTROLLER_AXIS_TRIGGERLEFT, 32767);
    // SDL counts down as positive, the XInput layout up. The stick is turned over on reading, and
    // the inverted flag of the slot's axis code turns it back, so the script sees a positive value
    // for down.
    SDL_JoystickSetVirtualAxis(xbox.handle, SDL_CONTROLLER_AXIS_LEFTY, 20000); // pushed down
    Gamepad_Update();
    EXPECT_EQ(Number("gamepad_button_check", {0, gp_face1}), 1);
    EXPECT_EQ(Number("gamepad_button_check_pressed", {0, gp_face1}), 1);
    // A full trigger gives 255 / 256 and not 1, as triggers have 256 steps in the XInput layout.
    EXPECT_EQ(Number("gamepad_button_value", {0, gp_shoulderlb}), 0.99609375);
    EXPECT_EQ(Number("gamepad_button_check", {0, gp_shoulderlb}), 1);
    EXPECT_GT(Number("gamepad_axis_value", {0, gp_axislv}), 0);
    EXPECT_EQ(Number("gamepad_button_count", {0}), 16);
    EXPECT_EQ(Number("gamepad_axis_count", {0}), 4);

    SDL_JoystickSetVirtualButton(xbox.handle, SDL_CONTROLLER_BUTTON_A, 0);
    Gamepad_Update();
    EXPECT_EQ(Number("gamepad_button_check", {0, gp_face1}), 0);
    EXPECT_EQ(Number("gamepad_button_check_released", {0, gp_face1}), 1);

    // Rumble goes out when the strengths change, not every frame.
    CallBuiltin("gamepad_set_vibration", {0, 0.5, 2});
    Gamepad_Update();
    Gamepad_Update();
    ASSERT_EQ(g_Rumbles.size(), 1u);
    // Of the two updates one sent a rumble. 0.5 of 65535 is 32767.5, cut to 32767, and the
    // strength of 2 was limited to 1, which gives 65535.
    EXPECT_EQ(g_Rumbles[0], std::make_pair(Uint16(32767), Uint16(65535)));

    // An inactive window keeps the last values.
    SDL_JoystickSetVirtualButton(xbox.handle, SDL_CONTROLLER_BUTTON_A, 1);
    // The button was pushed just before, so the 0 below shows that the update did not take the
    // device's new state.
    WindowActive = false;
    Gamepad_Update();
    EXPECT_EQ(Number("gamepad_button_check", {0, gp_face1}), 0);
    WindowActive = true;

    // The removal is noticed by the device change call, so the device has to be gone before it.
    xbox.Detach();
    Gamepad_DeviceChange();
    events = TakeEvents();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].type, "gamepad lost");
    EXPECT_EQ(events[0].pad, 0);
    EXPECT_EQ(Number("gamepad_is_connected", {0}), 0);
    EXPECT_EQ(Number("gamepad_axis_value", {0, gp_axislv}), 0) << "a lost pad reads zeros";
    Gamepad_DeviceChange();
    EXPECT_TRUE(TakeEvents().empty()) << "lost once";
}

// Unlike the XInput slots, these are announced at their first read and not at the initialization.
TEST_F(GamepadDevices, OtherControllersAndJoysticksFillTheSlotsFromFour) {
    VirtualDevice sony(Controller(0x054C, 0x05C4));
    ASSERT_NE(sony.handle, nullptr) << SDL_GetError();
    Gamepad_Init();
    EXPECT_EQ(Number("gamepad_is_connected", {4}), 0) << "connected at its first read";
    Gamepad_Update();
    EXPECT_EQ(Number("gamepad_is_connected", {4}), 1);
    EXPECT_EQ(TextOf(CallBuiltin("gamepad_get_description", {4})), "Sony DualShock 4")
        << "named by the table";
    EXPECT_GE(Number("gamepad_button_count", {4}), 17);
    SDL_JoystickSetVirtualButton(sony.handle, SDL_CONTROLLER_BUTTON_A, 1);
    SDL_JoystickSetVirtualAxis(sony.handle, SDL_CONTROLLER_AXIS_LEFTY, 32767);
    Gamepad_Update();
    EXPECT_EQ(Number("gamepad_button_check", {4, gp_face1}), 1);
    EXPECT_GT(Number("gamepad_axis_value", {4, gp_axislv}), 0.99) << "mapped axes keep the device's sign";

    // The second device takes the next free slot, 5. It arrives after the initialization, so the
    // device change call has to look for it.
    VirtualDevice stick(PlainJoystick());
    ASSERT_NE(stick.handle, nullptr) << SDL_GetError();
    Gamepad_DeviceChange();
    SDL_JoystickSetVirtualHat(stick.handle, 0, SDL_HAT_RIGHTUP);
    Gamepad_Update();
    EXPECT_EQ(Number("gamepad_is_connected", {5}), 1);
    // The stick's 12 buttons and the 4 directions of its hat.
    EXPECT_EQ(Number("gamepad_button_count", {5}), 16);
    const double hat[4] = {Number("gamepad_button_check", {5, 12}), Number("gamepad_button_check", {5, 13}),
                           Number("gamepad_button_check", {5, 14}), Number("gamepad_button_check", {5, 15})};
    // Up and right together press two buttons, the first two after the stick's own 12; the other
    // two directions stay up.
    EXPECT_EQ(hat[0] + hat[1], 2);
    EXPECT_EQ(hat[2] + hat[3], 0);
    std::vector<AsyncEvent> events = TakeEvents();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].pad, 4);
    EXPECT_EQ(events[1].pad, 5);

    // Announces the connected pads once more although nothing was plugged in, so a listener that
    // missed the first events can catch up.
    Gamepad_PostDiscoveredEvents();
    events = TakeEvents();
    ASSERT_EQ(events.size(), 2u) << "every connected pad again, in slot order";
    EXPECT_EQ(events[0].pad, 4);
    EXPECT_EQ(events[1].type, "gamepad discovered");
}

TEST_F(GamepadDevices, TheFirstTwoDevicesAreTheLegacyJoysticks) {
    // The fixture has registered the gamepad family. It is cleared away so that the joystick
    // built-ins can be registered in its place.
    BuiltinFunction_FreeAll();
    Function_Interaction_Init(); // this game's package: the joystick built-ins are registered
    VirtualDevice stick(PlainJoystick());
    ASSERT_NE(stick.handle, nullptr) << SDL_GetError();
    SDL_JoystickSetVirtualAxis(stick.handle, 0, -32768); // left
    SDL_JoystickSetVirtualAxis(stick.handle, 1, 32767);  // down
    SDL_JoystickSetVirtualButton(stick.handle, 2, 1);
    SDL_JoystickSetVirtualHat(stick.handle, 0, SDL_HAT_LEFTUP);
    // These built-ins read the host's pads directly, so the gamepad slots are not initialized
    // here.
    host::Pads_Init();
    host::Pads_Update();
    struct Case {
        const char* name;
        std::vector<vel::Value> args;
        double expected;
    };
    // Joysticks and buttons count from 1, so button 3 is SDL's button 2, and 0 and 33 lie outside
    // and read 0. Directions are the key codes of the numeric pad, 96 plus the digit: left and
    // down is 1, giving 97, and the centre is 5, giving 101. The absent joystick 2 reads as
    // centred, with a hat of -1.
    const Case cases[] = {
        {"joystick_exists", {1}, 1},
        {"joystick_exists", {2}, 0},
        {"joystick_direction", {1}, 97},
        {"joystick_direction", {2}, 101},
        {"joystick_check_button", {1, 3}, 1},
        {"joystick_check_button", {1, 1}, 0},
        {"joystick_check_button", {1, 33}, 0},
        {"joystick_check_button", {1, 0}, 0},
        {"joystick_xpos", {1}, -1},
        {"joystick_ypos", {1}, 1},
        {"joystick_zpos", {1}, 0},
        {"joystick_pov", {1}, 315},
        {"joystick_axes", {1}, 2},
        {"joystick_buttons", {1}, 12},
        {"joystick_has_pov", {1}, 1},
        {"joystick_pov", {2}, -1},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(Number(c.name, c.args), c.expected) << c.name << "(" << c.args[0].Real() << ")";
    EXPECT_EQ(TextOf(CallBuiltin("joystick_name", {1})), "Virtual stick");
    SDL_JoystickSetVirtualAxis(stick.handle, 0, 0);
    SDL_JoystickSetVirtualAxis(stick.handle, 1, 0);
    SDL_JoystickSetVirtualHat(stick.handle, 0, SDL_HAT_CENTERED);
    // The values set above are seen by the built-ins after this update.
    host::Pads_Update();
    EXPECT_EQ(Number("joystick_direction", {1}), 101) << "centred";
    EXPECT_EQ(Number("joystick_xpos", {1}), 0) << "at rest";
    EXPECT_EQ(Number("joystick_pov", {1}), -1);
}

TEST(PadLayout, TriggersAndSticksReadAsTheXInputLayout) {
    EXPECT_EQ(host::Pads_TriggerValue(32767), 0.99609375f);
    EXPECT_EQ(host::Pads_TriggerValue(0), 0.0f);
    EXPECT_EQ(host::Pads_TriggerValue(-5), 0.0f);
    // -32768 turned over would be 32768 and give 1.0; it is held at 32767. Without turning over,
    // the same input gives exactly -1.0, as checked below.
    EXPECT_EQ(host::Pads_StickValue(-32768, true), 32767.0f / 32768.0f) << "up, clamped";
    EXPECT_EQ(host::Pads_StickValue(32767, true), -32767.0f / 32768.0f);
    EXPECT_EQ(host::Pads_StickValue(-32768, false), -1.0f);
    struct Hat {
        uint8_t hat;
        uint32_t pov;
    };
    // Hat angles are hundredths of a degree, clockwise from up: right and up is 45 degrees, or
    // 4500. A centred hat gives 65535, so it cannot be confused with up, which is 0.
    for (const Hat& h : {Hat{SDL_HAT_CENTERED, 65535}, Hat{SDL_HAT_UP, 0}, Hat{SDL_HAT_RIGHTUP, 4500},
                         Hat{SDL_HAT_LEFTUP, 31500}, Hat{SDL_HAT_DOWN, 18000}})
        EXPECT_EQ(host::Joystick_HatToPov(h.hat), h.pov) << int(h.hat);
}

} // namespace
