// Gestures of the left mouse button (finger 0) on a clock the test sets: taps, double taps, drags and
// flicks, with the maps their events carry.
#include "Code/GameValue.h"
#include "Function/Function_Data_Structures.h"
#include "IO/IO_Gesture.h"
#include "Base/Runner_Package.h"
#include "Support/Support_Data_Structures.h"
#include "Support/Support_Various.h"
#include "Variable/Variable_Instance.h"
#include "tests/support/InputDriver.h"

#include <string>
#include <vector>

namespace {

using namespace sdl_events;

// Offset from the start count, set by At and added by TestClock, so time stands still between
// frames.
int64_t g_Microseconds = 0;
int64_t TestClock() {
    return Timing_StartCount() + g_Microseconds;
}
void NoWait(int64_t) {}

// Compared with the kind of each queued event, so the numbers must match the engine's.
enum { TAP = 0, DOUBLE_TAP = 1, DRAG_START = 2, DRAGGING = 3, DRAG_END = 4, FLICK = 5 };

struct Seen {
    int kind;
    double tapCount = -1, isFlick = -1, rawX = 0, rawY = 0;
};

// Returns -100 when the map is gone and -1 when the key is absent. The value is read as a real
// without a type check, so ask only for numeric keys.
double Number(int32_t map, const char* key) {
    CDS_Map* found = DS_GetMap(map);
    if (!found) return -100;
    vel::Value name(key);
    const CDS_MapElement* element = found->Find(&name);
    return element ? element->value.real : -1;
}

struct Gestures : InputDriver {
    bool savedVersion2 = false;
    void SetUp() override {
        InputDriver::SetUp();
        savedVersion2 = PackageIsVersion2;
        PackageIsVersion2 = true;
        g_Microseconds = 0;
        Timing_SetClock(TestClock, NoWait);
    }
    // The button is released first, while the test clock still runs, so a press left by a test
    // that stopped early does not reach the next one. The base fixture goes last, mirroring SetUp.
    void TearDown() override {
        Frame({Button(false, SDL_BUTTON_LEFT)});
        Gestures_Shutdown();
        Gesture = GestureSettings{};
        Timing_SetClock(nullptr, nullptr);
        PackageIsVersion2 = savedVersion2;
        InputDriver::TearDown();
    }
    // One frame at that time (milliseconds): the input update, then the gesture step; what it queued.
    std::vector<Seen> At(int64_t milliseconds, std::initializer_list<SDL_Event> events = {}) {
        // The time is absolute, not a step: At(50) after At(0) means 50 ms have passed. It is set
        // before Frame so that input and gesture step see the same moment.
        g_Microseconds = milliseconds * 1000;
        Frame(events);
        Gestures_Step();
        std::vector<Seen> seen;
        // The numbers are copied out now because the event maps do not outlive the next step.
        for (const GestureQueued& event : Gestures_Queued())
            seen.push_back({event.kind, Number(event.map, "tapcount"), Number(event.map, "isflick"),
                            Number(event.map, "rawposX"), Number(event.map, "rawposY")});
        return seen;
    }
    static std::vector<int> Kinds(const std::vector<Seen>& seen) {
        std::vector<int> kinds;
        for (const Seen& s : seen)
            kinds.push_back(s.kind);
        return kinds;
    }
};

TEST_F(Gestures, AShortClickIsOneTap) {
    EXPECT_TRUE(At(0, {Motion(40, 30), Button(true, SDL_BUTTON_LEFT, 40, 30)}).empty());
    EXPECT_TRUE(At(50).empty());
    const std::vector<Seen> seen = At(100, {Button(false, SDL_BUTTON_LEFT, 40, 30)});
    // An assertion that stops the test, since the lines below index the first event.
    ASSERT_EQ(Kinds(seen), std::vector<int>{TAP});
    EXPECT_EQ(seen[0].tapCount, 1);
    EXPECT_EQ(seen[0].rawX, 40);
    EXPECT_EQ(seen[0].rawY, 30);
    const int32_t map = Gestures_Queued()[0].map;
    EXPECT_EQ(Number(map, "touch"), 0);
    EXPECT_EQ(Number(map, "rawstartposX"), 40);
    EXPECT_TRUE(At(150).empty());
    EXPECT_EQ(DS_GetMap(map), nullptr) << "the map lives until the next step";
    EXPECT_EQ(EventDataMap, -1) << "outside gesture events";
}

TEST_F(Gestures, TwoQuickClicksTapThenDoubleTapAndCountTwo) {
    At(0, {Motion(40, 30), Button(true, SDL_BUTTON_LEFT, 40, 30)});
    EXPECT_EQ(Kinds(At(30, {Button(false, SDL_BUTTON_LEFT, 40, 30)})), std::vector<int>{TAP});
    EXPECT_TRUE(At(60, {Button(true, SDL_BUTTON_LEFT, 40, 30)}).empty());
    // The second click is released 60 ms after the first, and its tap is queued ahead of the
    // double tap.
    const std::vector<Seen> second = At(90, {Button(false, SDL_BUTTON_LEFT, 40, 30)});
    ASSERT_EQ(second.size(), 2u);
    EXPECT_EQ(second[0].kind, TAP);
    EXPECT_EQ(second[0].tapCount, 2);
    EXPECT_EQ(second[1].kind, DOUBLE_TAP);
    // Too late for a third: nothing more.
    EXPECT_TRUE(At(300).empty());
}

TEST_F(Gestures, HoldingDragsAndAFastReleaseFlicks) {
    At(0, {Motion(40, 30), Button(true, SDL_BUTTON_LEFT, 40, 30)});
    EXPECT_TRUE(At(100).empty());
    EXPECT_EQ(Kinds(At(200)), std::vector<int>{DRAG_START}) << "held still past 0.16 s";
    EXPECT_TRUE(At(217).empty()) << "no movement, no dragging";
    At(234, {Motion(60, 30)});
    EXPECT_EQ(Kinds(At(251, {Motion(90, 30)})), std::vector<int>{DRAGGING});
    // The pointer covers 40 pixels in the last 17 ms, and the motion comes before the release in
    // the same frame. The drag end already carries the flick flag, and the flick follows it.
    const std::vector<Seen> end = At(268, {Motion(130, 30), Button(false, SDL_BUTTON_LEFT, 130, 30)});
    ASSERT_EQ(Kinds(end), (std::vector<int>{DRAG_END, FLICK}));
    EXPECT_EQ(end[0].isFlick, 1);
}

TEST_F(Gestures, ASlowReleaseIsNoFlickAndOlderPackagesRunNoStep) {
    At(0, {Motion(40, 30), Button(true, SDL_BUTTON_LEFT, 40, 30)});
    // Passes the 0.16 s hold, so the release below ends a drag instead of making a tap.
    At(200);
    // The pointer never left 40, 30, so there is no speed to make a flick.
    const std::vector<Seen> end = At(400, {Button(false, SDL_BUTTON_LEFT, 40, 30)});
    ASSERT_EQ(Kinds(end), std::vector<int>{DRAG_END});
    EXPECT_EQ(end[0].isFlick, 0);

    // Clears the drag end queued above, which could otherwise still be there when no step runs.
    Gestures_Shutdown();
    PackageIsVersion2 = false;
    // Held for 100 ms, the same click that gives a tap in the first test.
    At(500, {Button(true, SDL_BUTTON_LEFT, 40, 30)});
    EXPECT_TRUE(At(600, {Button(false, SDL_BUTTON_LEFT, 40, 30)}).empty());
}

} // namespace
