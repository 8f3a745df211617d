#include "Support/Support_TestSwitches.h"

#include "Support/Support_Random.h"
#include "Support/Support_Various.h"

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>

TestSwitchValues TestSwitches;

namespace {

template <typename Number> bool ReadNumber(const char* name, Number low, Number high, Number& value) {
    const char* text = std::getenv(name);
    if (!text) return false;
    const char* end = text + std::strlen(text);
    Number number{};
    auto [at, failure] = std::from_chars(text, end, number);
    if (failure != std::errc() || at != end || *text == '\0' || number < low || number > high) {
        std::fprintf(stderr, "%s: \"%s\" is not a number from %lld to %lld; the switch is off\n", name, text,
                     static_cast<long long>(low), static_cast<long long>(high));
        return false;
    }
    value = number;
    return true;
}

} // namespace

void TestSwitches_Read() {
    TestSwitches = TestSwitchValues();
    if (const char* clock = std::getenv("VEL_TEST_CLOCK")) {
        TestSwitches.virtualClock = std::strcmp(clock, "virtual") == 0;
        if (!TestSwitches.virtualClock && *clock)
            std::fprintf(stderr, "VEL_TEST_CLOCK: \"%s\" is not \"virtual\"; the real clock runs\n", clock);
    }
    TestSwitches.seedGiven = ReadNumber<uint32_t>("VEL_TEST_SEED", 0, UINT32_MAX, TestSwitches.seed);
    ReadNumber<int32_t>("VEL_TEST_FRAMES", 1, INT32_MAX, TestSwitches.frameLimit);
}

void TestSwitches_Apply() {
    Timing_UseVirtualClock(TestSwitches.virtualClock);
    if (TestSwitches.seedGiven) Random_SetSeed(TestSwitches.seed);
}

uint32_t TestSwitches_ClockSeed(uint32_t fromClock) {
    return TestSwitches.seedGiven ? TestSwitches.seed : fromClock;
}

bool TestSwitches_LastFrame(int64_t frame) {
    return TestSwitches.frameLimit > 0 && frame == TestSwitches.frameLimit;
}
