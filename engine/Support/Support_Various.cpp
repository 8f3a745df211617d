#include "Support/Support_Various.h"
#include "Base/LoadSave.h"
#include "Platform/MemoryManager.h"
#include "Base/Runner_Package.h"
#include "Base/Process.h"
#include "Support/Support_Data_Structures.h"
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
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

// Starts far from 0 so that no reading looks like "never".
std::atomic<int64_t> virtualNow{1000000};
int64_t VirtualMicroseconds() {
    return virtualNow.load();
}
void VirtualTimerWait(int64_t milliseconds) {
    virtualNow += milliseconds * 1000;
}

TimingClock clockNow = MonotonicMicroseconds;
TimingTimerWait clockTimerWait = MonotonicTimerWait;
int64_t startCount = 0;
// Read by other threads (the silent sound device's) while the clock is set on the game's thread.
std::atomic<bool> virtualClockOn{false};

} // namespace

// A reading of one clock means nothing on another: the count starts again on the clock just set, so no
// reader sees a time from before it was set (or a negative one) after a switch.
void Timing_SetClock(TimingClock now, TimingTimerWait timerWait) {
    clockNow = now ? now : MonotonicMicroseconds;
    virtualClockOn = now != nullptr;
    clockTimerWait = timerWait ? timerWait : MonotonicTimerWait;
    Timing_Init();
}

void Timing_UseVirtualClock(bool on) {
    if (on)
        Timing_SetClock(VirtualMicroseconds, VirtualTimerWait);
    else if (clockNow == VirtualMicroseconds)
        Timing_SetClock(nullptr, nullptr);
}

bool Timing_VirtualClockOn() {
    return virtualClockOn;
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
    if (clockNow == VirtualMicroseconds) {
        virtualNow += microseconds;
        ProcessMessages();
        return;
    }
    const int64_t start = Timing_Time();
    const int64_t due = start + microseconds;
    // A negative margin (from the command line, the package or a script) would wait past the due time.
    const int64_t margin = std::max<int64_t>(SleepMargin, 0) * 1000;
    const int64_t timerMilliseconds = (microseconds - margin) / 1000;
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
    // A step of more than about 30 years is taken as that: a tiny rate must not overflow the clock.
    constexpr double LongestStep = 1e15;
    if (timer->rate > 0.0)
        tick = timer->lastTick + static_cast<int64_t>(std::min((1.0 / timer->rate) * 1000000.0, LongestStep));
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

// --- text ----------------------------------------------------------------------------------------------

namespace {

// Bytes of the UTF-8 character that begins with this byte: 1 to 3, as the runner decodes them, and 4 for
// the sequences beyond 16 bits, which the text layer reads as one U+FFFD.
int CharacterBytes(unsigned char lead) {
    if (lead >= 0xF0 && lead <= 0xF7) return 4;
    if (lead >= 0xE0) return 3;
    if (lead >= 0xC0) return 2;
    return 1;
}

int CountCharacters(const char* text) {
    int count = 0;
    while (*text) {
        int bytes = CharacterBytes(static_cast<unsigned char>(*text));
        for (int i = 0; i < bytes && *text; ++i)
            ++text;
        ++count;
    }
    return count;
}

} // namespace

int ConvertHashToNewline(char* text) {
    if (!text) return 0;
    // Newer packages write their line breaks themselves: '#' is an ordinary character there.
    if (PackageIsVersion2) return CountCharacters(text);
    char* write = text;
    const char* read = text;
    int count = 0;
    bool previousWasBackslash = false;
    while (*read) {
        if (*read == '#') {
            if (previousWasBackslash) {
                write[-1] = '#';
            } else {
                *write++ = '\r';
                ++count;
            }
            previousWasBackslash = false;
            ++read;
            continue;
        }
        previousWasBackslash = *read == '\\';
        int bytes = CharacterBytes(static_cast<unsigned char>(*read));
        for (int i = 0; i < bytes && *read; ++i)
            *write++ = *read++;
        ++count;
    }
    *write = '\0';
    return count;
}

namespace {

std::vector<std::string> SplitLines(const char* text, int size) {
    std::vector<std::string> lines;
    int start = 0;
    for (int i = 0; i < size; ++i) {
        if (text[i] != '\r' && text[i] != '\n') continue;
        lines.emplace_back(text + start, i - start);
        if (text[i] == '\r' && i + 1 < size && text[i + 1] == '\n') ++i;
        start = i + 1;
    }
    // A last line without a line end is kept too.
    if (start < size) lines.emplace_back(text + start, size - start);
    return lines;
}

std::vector<std::string> SplitFields(const std::string& line) {
    std::vector<std::string> fields;
    std::string field;
    bool quoted = false, atFieldStart = true, pendingQuote = false;
    for (size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (!quoted && c == ',') {
            fields.push_back(field);
            field.clear();
            atFieldStart = true;
            pendingQuote = false;
            continue;
        }
        if (c == '"') {
            const bool closes = quoted && (i + 1 == line.size() || line[i + 1] == ',');
            if (atFieldStart && !quoted) {
                quoted = true;
            } else if (closes) {
                quoted = false;
            } else {
                // A doubled quote inside a field gives one quote.
                if (pendingQuote) field += '"';
                pendingQuote = !pendingQuote;
            }
            atFieldStart = false;
            continue;
        }
        field += c;
        atFieldStart = false;
    }
    fields.push_back(field);
    return fields;
}

} // namespace

std::vector<std::vector<std::string>> CSV_Parse(const char* text, int size) {
    std::vector<std::vector<std::string>> rows;
    if (!text || size <= 0) return rows;
    const std::vector<std::string> lines = SplitLines(text, size);
    if (lines.empty()) return rows;
    const size_t width = SplitFields(lines[0]).size();
    for (const std::string& line : lines) {
        std::vector<std::string> fields = SplitFields(line);
        // Fields beyond the first line's count are dropped; a short row stays short.
        if (fields.size() > width) fields.resize(width);
        rows.push_back(std::move(fields));
    }
    return rows;
}

int LoadCSV(const char* fileName) {
    int size = 0;
    char* text = static_cast<char*>(LoadSave_ReadSaveOrBundleFile(fileName, &size));
    if (!text) return -1;
    const std::vector<std::vector<std::string>> rows = CSV_Parse(text, size);
    MemoryManager_Free(text);
    if (rows.empty()) return -1;
    const int index = DS_GridCreate(static_cast<int>(rows[0].size()), static_cast<int>(rows.size()));
    int count = 0;
    CDS_Grid** table = DS_GridTable(&count);
    if (index < 0 || index >= count) return -1;
    for (size_t row = 0; row < rows.size(); ++row) {
        for (size_t column = 0; column < rows[row].size(); ++column) {
            ScriptValue cell;
            ValueMakeString(&cell, rows[row][column].c_str());
            CGrid_SetCell(table[index], static_cast<int>(column), static_cast<int>(row), &cell);
            ValueFree(&cell);
        }
    }
    return index;
}

char* GetEnvironmentVariableUTF8(const char* name) {
    const char* value = name ? getenv(name) : nullptr;
    if (!value) return nullptr;
    return VEL_COPY_TEXT(value, strlen(value));
}

bool Platform_VertexDataNeedsConversion() {
    return false;
}
