/*
 * Checks the readable name that GetEventName builds from an event's type and number, using one
 * table of pairs and expected texts. The pairs include values just past a known range, where the
 * name falls back to an unknown or undefined text instead of failing.
 */
#include "Run/Run_EventName.h"

#include <gtest/gtest.h>
#include <string>

namespace {

TEST(EventName, NamesEveryKindOfEvent) {
    struct Case {
        int32_t type;
        int32_t number;
        const char* name;
    };
    // Key numbers for letters and digits are character codes: 65 is A and 55 is 7. User-defined
    // events count from 10, so 25 is number 15. Type 7 covers both the Other and the Async names,
    // chosen by number.
    const Case cases[] = {
        {0, 0, "Create Event"},
        {1, 0, "Destroy Event"},
        {2, 11, "Alarm Event for alarm 11"},
        {3, 2, " Step Event2"},
        {4, 999, " Step Event<undefined>"}, // a collision with an object that does not exist
        {5, 65, "Keyboard Event for A-key Key"},
        {5, 55, "Keyboard Event for 7-key Key"},
        {5, 13, "Keyboard Event for <Enter> Key"},
        {5, 100, "Keyboard Event for Keypad-4 Key"},
        {5, 106, "Keyboard Event for Keypad * Key"},
        {9, 112, "Key Press Event for F1 Key"},
        {9, 123, "Key Press Event for F12 Key"},
        {10, 200, "Key Release Event for <unknown> Key"},
        {6, 0, "Mouse Event for Left Button"},
        {6, 28, "Mouse Event for Joystick 1 Button 8"},
        {6, 20, "Mouse Event for <unknown>"},
        {6, 61, "Mouse Event for Mouse Wheel Down"},
        {6, 62, "Mouse Event for <unknown>"},
        {7, 25, "Other Event: User Defined 15"},
        {7, 35, "Other Event: <unknown>"},
        {7, 58, "Other Event: Animation Update"},
        {7, 59, "Other Event: <unknown>"},
        {7, 62, "Async Event: HTTP"},
        {7, 64, "Async Event: <unknown>"},
        {7, 75, "Async Event: System Event"},
        {7, 76, "Async Event: <unknown>"},
        {8, 64, "Draw Event"},
        {12, 0, "<Unknown Event>"},
        {14, 0, "PreCreate Event"},
        {15, 0, "<Unknown Event>"},
        {-1, 0, "<Unknown Event>"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(std::string(GetEventName(c.type, c.number)), c.name) << c.type << "," << c.number;
}

} // namespace
