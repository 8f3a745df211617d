/*
 * Turns event types, event numbers and key codes into readable text. GetEventName picks a wording
 * by type and fills in the detail from the key, mouse, other or async lookups, which search fixed
 * tables and fall back to one shared text for unknown numbers. Results are either string literals
 * or one of two static buffers, so a caller must not free them and must use or copy a text before
 * asking for the next one.
 */
#include "Run/Run_EventName.h"

#include <cstdio>
#include "Object/Object_Class.h"
#include "Object/Object_Main.h"

namespace {

constexpr const char* Unknown = "<unknown>";

// Two buffers are needed because KeyEventName formats the text from GetKeyName into EventNameText.
// With a single one, snprintf would read from the memory it is writing.
char EventNameText[512];
char KeyNameText[64];

struct NamedNumber {
    int32_t number;
    const char* name;
};

// Searches from the front and returns the first match. The table's size is deduced from the array,
// so adding an entry needs no other change, and the result is never null.
template <size_t N> const char* Lookup(const NamedNumber (&table)[N], int32_t number) {
    for (const NamedNumber& entry : table)
        if (entry.number == number) return entry.name;
    return Unknown;
}

// Holds only keys whose text cannot be computed. Digits, letters, keypad digits and function keys
// are handled in GetKeyName before this table is searched.
constexpr NamedNumber NamedKeys[] = {
    {0, "<no key>"},   {1, "<any key>"},    {8, "<Backspace>"}, {9, "<Tab>"},      {13, "<Enter>"},
    {16, "<Shift>"},   {17, "<Ctrl>"},      {18, "<Alt>"},      {27, "<Escape>"},  {32, "<Space>"},
    {33, "<Page Up>"}, {34, "<Page Down>"}, {35, "<End>"},      {36, "<Home>"},    {37, "<Left>"},
    {38, "<Up>"},      {39, "<Right>"},     {40, "<Down>"},     {45, "<Insert>"},  {46, "<Delete>"},
    {106, "Keypad *"}, {107, "Keypad +"},   {109, "Keypad -"},  {110, "Keypad ."}, {111, "Keypad /"},
};

// The numbers have gaps, for example at 12 and 59; a number in a gap gets the unknown text.
constexpr NamedNumber MouseEvents[] = {
    {0, "Left Button"},           {1, "Right Button"},
    {2, "Middle Button"},         {3, "No Button"},
    {4, "Left Pressed"},          {5, "Right Pressed"},
    {6, "Middle Pressed"},        {7, "Left Released"},
    {8, "Right Released"},        {9, "Middle Released"},
    {10, "Mouse Enter"},          {11, "Mouse Leave"},
    {16, "Joystick 1 Left"},      {17, "Joystick 1 Right"},
    {18, "Joystick 1 Up"},        {19, "Joystick 1 Down"},
    {21, "Joystick 1 Button 1"},  {22, "Joystick 1 Button 2"},
    {23, "Joystick 1 Button 3"},  {24, "Joystick 1 Button 4"},
    {25, "Joystick 1 Button 5"},  {26, "Joystick 1 Button 6"},
    {27, "Joystick 1 Button 7"},  {28, "Joystick 1 Button 8"},
    {31, "Joystick 2 Left"},      {32, "Joystick 2 Right"},
    {33, "Joystick 2 Up"},        {34, "Joystick 2 Down"},
    {36, "Joystick 2 Button 1"},  {37, "Joystick 2 Button 2"},
    {38, "Joystick 2 Button 3"},  {39, "Joystick 2 Button 4"},
    {40, "Joystick 2 Button 5"},  {41, "Joystick 2 Button 6"},
    {42, "Joystick 2 Button 7"},  {43, "Joystick 2 Button 8"},
    {50, "Glob Left Button"},     {51, "Glob Right Button"},
    {52, "Glob Middle Button"},   {53, "Glob Left Pressed"},
    {54, "Glob Right Pressed"},   {55, "Glob Middle Pressed"},
    {56, "Glob Left Released"},   {57, "Glob Right Released"},
    {58, "Glob Middle Released"}, {60, "Mouse Wheel Up"},
    {61, "Mouse Wheel Down"},
};

// Numbered groups start at a fixed base: User Defined n is 10 + n, Outside View n is 40 + n and
// Boundary View n is 50 + n. User Defined 3 is therefore 13.
constexpr NamedNumber OtherEvents[] = {
    {0, "Outside Room"},     {1, "Intersect Boundary"}, {2, "Game Start"},       {3, "Game End"},
    {4, "Room Start"},       {5, "Room End"},           {6, "No More Lives"},    {7, "Animation End"},
    {8, "End Of Path"},      {9, "No More Health"},     {10, "User Defined 0"},  {11, "User Defined 1"},
    {12, "User Defined 2"},  {13, "User Defined 3"},    {14, "User Defined 4"},  {15, "User Defined 5"},
    {16, "User Defined 6"},  {17, "User Defined 7"},    {18, "User Defined 8"},  {19, "User Defined 9"},
    {20, "User Defined 10"}, {21, "User Defined 11"},   {22, "User Defined 12"}, {23, "User Defined 13"},
    {24, "User Defined 14"}, {25, "User Defined 15"},   {30, "Close Button"},    {40, "Outside View 0"},
    {41, "Outside View 1"},  {42, "Outside View 2"},    {43, "Outside View 3"},  {44, "Outside View 4"},
    {45, "Outside View 5"},  {46, "Outside View 6"},    {47, "Outside View 7"},  {50, "Boundary View 0"},
    {51, "Boundary View 1"}, {52, "Boundary View 2"},   {53, "Boundary View 3"}, {54, "Boundary View 4"},
    {55, "Boundary View 5"}, {56, "Boundary View 6"},   {57, "Boundary View 7"}, {58, "Animation Update"},
};

// 64 and 65 have no entry and get the unknown text.
constexpr NamedNumber AsyncEvents[] = {
    {60, "Image Loaded"}, {61, "Sound Loaded"},    {62, "HTTP"},           {63, "Dialog"},       {66, "IAP"},
    {67, "Cloud"},        {68, "Networking"},      {69, "Steam"},          {70, "Social"},       {71, "Push"},
    {72, "Save-Load"},    {73, "Audio Recording"}, {74, "Audio Playback"}, {75, "System Event"},
};

// Events below this number of the "other" type are named as other events, the rest as async events.
constexpr int32_t FirstAsyncEvent = 60;

// Key 65 with the kind "Keyboard Event for " gives "Keyboard Event for A-key Key". The kind must
// bring its own trailing space, and text beyond the buffer is cut.
const char* KeyEventName(const char* kind, int32_t key) {
    snprintf(EventNameText, sizeof EventNameText, "%s%s%s", kind, GetKeyName(key), " Key");
    return EventNameText;
}

const char* ComposedName(const char* kind, const char* name) {
    snprintf(EventNameText, sizeof EventNameText, "%s%s", kind, name);
    return EventNameText;
}

} // namespace

const char* GetKeyName(int32_t key) {
    // Codes for digits and capital letters equal their characters, so 65 gives "A-key". Small
    // letters are not meant: 97, the character 'a', falls in the next range and gives "Keypad-1".
    if ((key >= '0' && key <= '9') || (key >= 'A' && key <= 'Z')) {
        snprintf(KeyNameText, sizeof KeyNameText, "%c-key", static_cast<char>(key));
        return KeyNameText;
    }
    // 96 gives "Keypad-0" and 105 gives "Keypad-9".
    if (key >= 96 && key <= 105) {
        snprintf(KeyNameText, sizeof KeyNameText, "Keypad-%d", key - 96);
        return KeyNameText;
    }
    // 112 gives "F1" and 123 gives "F12".
    if (key >= 112 && key <= 123) {
        snprintf(KeyNameText, sizeof KeyNameText, "F%d", key - 111);
        return KeyNameText;
    }
    return Lookup(NamedKeys, key);
}

const char* GetMouseEventName(int32_t number) {
    return Lookup(MouseEvents, number);
}

const char* GetOtherEventName(int32_t number) {
    return Lookup(OtherEvents, number);
}

const char* GetAsyncEventName(int32_t number) {
    return Lookup(AsyncEvents, number);
}

// The meaning of number depends on type: an alarm's index, a key code, a table number or, for a
// collision, an object's index. For the types with a fixed text it is ignored.
const char* GetEventName(int32_t type, int32_t number) {
    switch (type) {
    case EVENT_CREATE:
        return "Create Event";
    case EVENT_DESTROY:
        return "Destroy Event";
    case EVENT_ALARM:
        snprintf(EventNameText, sizeof EventNameText, "Alarm Event for alarm %d", number);
        return EventNameText;
    case EVENT_STEP:
        snprintf(EventNameText, sizeof EventNameText, " Step Event%d", number);
        return EventNameText;
    case EVENT_COLLISION:
        snprintf(EventNameText, sizeof EventNameText, " Step Event%s", Object_Name(number));
        return EventNameText;
    case EVENT_KEYBOARD:
        return KeyEventName("Keyboard Event for ", number);
    case EVENT_MOUSE:
        return ComposedName("Mouse Event for ", GetMouseEventName(number));
    case EVENT_OTHER:
        // One event type covers two tables, split by number: 7 gives "Other Event: Animation End"
        // and 62 gives "Async Event: HTTP".
        if (number < FirstAsyncEvent) return ComposedName("Other Event: ", GetOtherEventName(number));
        snprintf(EventNameText, sizeof EventNameText, "Async Event: %s", GetAsyncEventName(number));
        return EventNameText;
    case EVENT_DRAW:
        return "Draw Event";
    case EVENT_KEYPRESS:
        return KeyEventName("Key Press Event for ", number);
    case EVENT_KEYRELEASE:
        return KeyEventName("Key Release Event for ", number);
    case EVENT_PRECREATE:
        return "PreCreate Event";
    // A type without a case of its own still gets a text, so callers can print the result without
    // a null test.
    default:
        return "<Unknown Event>";
    }
}
