#include "Support/Support_Various.h"
#include "Runner/VellmarkM.h"
#include <algorithm>
#include <cerrno>
#include <ctime>

int SleepMargin = 10;
FrameTimer GameTimer;

namespace {

constexpr int64_t MaxSleepMicroseconds = 3000000;

int64_t MonotonicMicroseconds() {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<int64_t>(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
}

// A relative wait on the monotonic clock, resumed after signals until it has run its course.
void MonotonicTimerWait(int64_t milliseconds) {
    timespec due;
    clock_gettime(CLOCK_MONOTONIC, &due);
    due.tv_sec += static_cast<time_t>(milliseconds / 1000);
    due.tv_nsec += static_cast<long>(milliseconds % 1000) * 1000000L;
    if (due.tv_nsec >= 1000000000L) {
        due.tv_sec += 1;
        due.tv_nsec -= 1000000000L;
    }
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &due, nullptr) == EINTR) {
    }
}

TimingClock clockNow = MonotonicMicroseconds;
TimingTimerWait clockTimerWait = MonotonicTimerWait;
int64_t startCount = 0;

} // namespace

void Timing_SetClock(TimingClock now, TimingTimerWait timerWait) {
    clockNow = now ? now : MonotonicMicroseconds;
    clockTimerWait = timerWait ? timerWait : MonotonicTimerWait;
}

void Timing_Init() {
    startCount = clockNow();
}

int64_t Timing_Time() {
    return clockNow() - startCount;
}

int64_t Timing_StartCount() {
    return startCount;
}

void Timing_Sleep(int64_t microseconds) {
    if (microseconds <= 0) return;
    microseconds = std::min(microseconds, MaxSleepMicroseconds);
    const int64_t start = Timing_Time();
    const int64_t due = start + microseconds;
    const int64_t timerMilliseconds = (microseconds - static_cast<int64_t>(SleepMargin) * 1000) / 1000;
    if (timerMilliseconds > 0) clockTimerWait(timerMilliseconds);
    // The last stretch is spun so the frame is due on time whatever the timer's resolution.
    for (;;) {
        ProcessMessages();
        const int64_t now = Timing_Time();
        if (now < start || now >= due) break;
    }
}

void Timing_Wait(int64_t microseconds) {
    Timing_Sleep(microseconds);
}

void Timer_Reset(FrameTimer* timer) {
    timer->accumulated = 0;
    timer->lastTick = timer->rate > 0.0 ? Timing_Time() : 0;
    timer->lastDelta = 0;
    timer->paused = false;
}

void Timer_SetFPS(FrameTimer* timer, double rate) {
    timer->rate = rate;
    Timer_Reset(timer);
}

void Timer_Update(FrameTimer* timer) {
    int64_t tick;
    if (timer->rate > 0.0)
        tick = timer->lastTick + static_cast<int64_t>((1.0 / timer->rate) * 1000000.0);
    else
        tick = Timing_Time();
    timer->lastDelta = tick - timer->lastTick;
    if (!timer->paused) timer->accumulated += timer->lastDelta;
    timer->lastTick = tick;
}

double Timer_GetFPS(const FrameTimer* timer) {
    if (timer->rate > 0.0) return timer->rate;
    if (timer->lastDelta > 0) return 1000000.0 / static_cast<double>(timer->lastDelta);
    return 30.0;
}
