#include <gtest/gtest.h>
#include "Support/Support_Various.h"
#include <vector>

namespace {

// A clock that moves only when read (by a small step, so spins end) or when the timer waits.
struct FakeClock {
    static inline int64_t now = 0;
    static inline int64_t step = 0;
    static inline std::vector<int64_t> timerWaits;
    static int64_t Read() {
        const int64_t value = now;
        now += step;
        return value;
    }
    static void TimerWait(int64_t milliseconds) {
        timerWaits.push_back(milliseconds);
        now += milliseconds * 1000;
    }
};

class TimingTest : public ::testing::Test {
  protected:
    void SetUp() override { savedMargin = SleepMargin; }
    void TearDown() override {
        SleepMargin = savedMargin;
        Timing_SetClock(nullptr, nullptr);
        Timing_Init();
    }
    void UseFakeClock(int64_t step) {
        FakeClock::now = 1000000;
        FakeClock::step = step;
        FakeClock::timerWaits.clear();
        Timing_SetClock(FakeClock::Read, FakeClock::TimerWait);
        Timing_Init();
    }
    int savedMargin = 10;
};

TEST_F(TimingTest, SleepUsesTheTimerUntilTheMarginThenSpins) {
    struct Case {
        int64_t asked;
        int margin;
        std::vector<int64_t> timerWaits;
        int64_t waited; // the due time, since reads advance the clock by 1 µs
    } cases[] = {
        {5000000, 10, {2990}, 3000000}, // capped at three seconds
        {25500, 10, {15}, 25500},
        {8000, 10, {}, 8000}, // shorter than the margin: spin only
        {10999, 10, {}, 10999},
        {25500, 0, {25}, 25500}, // no margin: whole milliseconds on the timer
        {0, 10, {}, 0},
        {-40, 10, {}, 0},
    };
    for (const Case& c : cases) {
        UseFakeClock(1);
        SleepMargin = c.margin;
        const int64_t start = Timing_Time();
        Timing_Sleep(c.asked);
        const int64_t waited = Timing_Time() - start - 1; // less the read that measured it
        EXPECT_EQ(FakeClock::timerWaits, c.timerWaits) << c.asked;
        EXPECT_GE(waited, c.waited) << c.asked;
        EXPECT_LE(waited, c.waited + 2) << c.asked;
    }
}

TEST_F(TimingTest, SleepEndsAtOnceWhenTheClockGoesBack) {
    UseFakeClock(0);
    SleepMargin = 10;
    FakeClock::step = -1000;
    Timing_Sleep(8000);
    SUCCEED() << "returned";
}

TEST_F(TimingTest, RealSleepWakesNoEarlierThanAsked) {
    Timing_Init();
    for (int64_t asked : {8000, 25500}) {
        const int64_t start = Timing_Time();
        Timing_Sleep(asked);
        const int64_t waited = Timing_Time() - start;
        // How much later it wakes is the machine's load; a sleep that never ends is ctest's timeout.
        EXPECT_GE(waited, asked);
    }
}

TEST_F(TimingTest, ClockCountsFromInit) {
    UseFakeClock(0);
    FakeClock::now = 5000000;
    EXPECT_EQ(Timing_Time(), 4000000);
    EXPECT_EQ(Timing_StartCount(), 1000000);
}

// A start taken on another clock (the machine's, whose readings are far from a test's) must not carry
// over: a time counted from it would be negative or huge, and a device waiting for its first reading
// would wait for ever.
TEST_F(TimingTest, SettingAClockStartsItsCountAtItsFirstReading) {
    Timing_SetClock(nullptr, nullptr);
    Timing_Init();
    FakeClock::step = 0;
    for (int64_t firstReading : {int64_t{1000000}, int64_t{1}, int64_t{1} << 50, int64_t{1000000}}) {
        FakeClock::now = firstReading;
        Timing_SetClock(FakeClock::Read, FakeClock::TimerWait);
        EXPECT_EQ(Timing_Time(), 0) << firstReading;
        EXPECT_EQ(Timing_StartCount(), firstReading);
        FakeClock::now += 250;
        EXPECT_EQ(Timing_Time(), 250) << firstReading;
    }
    Timing_SetClock(nullptr, nullptr);
    EXPECT_GE(Timing_Time(), 0) << "the machine's clock counts from its own reading again";
}

TEST_F(TimingTest, FixedRateTimerStepsWholeMicrosecondsWhateverTheRealTime) {
    UseFakeClock(12345);
    FrameTimer timer;
    Timer_SetFPS(&timer, 60);
    EXPECT_EQ(Timer_GetFPS(&timer), 60.0);
    const int64_t first = timer.lastTick;
    for (int i = 1; i <= 3; ++i) {
        Timer_Update(&timer);
        EXPECT_EQ(timer.lastDelta, 16666);
        EXPECT_EQ(timer.lastTick, first + i * 16666);
    }
    EXPECT_EQ(timer.accumulated, 3 * 16666);
    timer.paused = true;
    Timer_Update(&timer);
    EXPECT_EQ(timer.accumulated, 3 * 16666) << "paused time is not accumulated";
    EXPECT_EQ(timer.lastDelta, 16666);
    Timer_Reset(&timer);
    EXPECT_EQ(timer.accumulated, 0);
    EXPECT_FALSE(timer.paused);
}

TEST_F(TimingTest, ATinyRateStepsFarAheadWithoutOverflowingTheClock) {
    UseFakeClock(0);
    FrameTimer timer;
    Timer_SetFPS(&timer, 1e-30);
    const int64_t first = timer.lastTick;
    Timer_Update(&timer);
    EXPECT_GT(timer.lastDelta, int64_t{1000000} * 3600 * 24 * 365);
    EXPECT_GT(timer.lastTick, first);
}

TEST_F(TimingTest, RealTimeTimerMeasuresTheFrame) {
    UseFakeClock(0);
    FrameTimer timer;
    Timer_SetFPS(&timer, 0);
    EXPECT_EQ(Timer_GetFPS(&timer), 30.0) << "nothing measured yet";
    Timer_Update(&timer);
    FakeClock::now += 20000;
    Timer_Update(&timer);
    EXPECT_EQ(timer.lastDelta, 20000);
    EXPECT_DOUBLE_EQ(Timer_GetFPS(&timer), 50.0);
}

} // namespace
