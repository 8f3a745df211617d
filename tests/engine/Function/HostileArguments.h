#pragma once
// The hostile-value table, the watchdog and the bounded call that the hostile-argument walks share: each
// call returns in bounded time with bounded memory, without a crash or a sanitizer report.

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>
#include <chrono>
#include <climits>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>
#include "BuiltinCall.h"
#include "Buffer/Buffer_Manager.h"
#include "Function/Function_Data_Structures.h"
#include "Function/Function_File.h"
#include "Function/Function_Math.h"
#include "Function/Function_Misc.h"
#include "Platform/MemoryManager.h"
#include "host/dialogs/Dialogs.h"

#if defined(VEL_SANITIZED_TREE)
inline constexpr bool kSanitized = true;
#else
inline constexpr bool kSanitized = false;
#endif

namespace hostile {

constexpr int64_t kMemoryBound = 256LL << 20;
// After this long a call is named on standard error, so that a hang that ctest's timeout ends says where.
constexpr auto kCallNotice = std::chrono::seconds(kSanitized ? 60 : 15);

struct Labelled {
    std::string label;
    vel::Value value;
};

// The walks run as a "-headless" run does: the dialog built-ins answer from the script and never open a
// window (or start a helper program) that waits for a person.
inline void StartAsHeadlessRun() {
    CommandLine_ResetAll();
    CommandLine.headless = true;
    host::SetNonInteractive(true);
}

// The name and argument count a built-in was registered with.
inline std::pair<std::string, int32_t> Registered(int32_t id) {
    char* name = nullptr;
    BuiltinFunctionCode code = nullptr;
    int32_t count = 0, flag = 0;
    BuiltinFunction_Get(id, &name, &code, &count, &flag);
    return {name, count};
}

inline std::string Repeated(const std::string& unit, size_t times) {
    std::string text;
    text.reserve(unit.size() * times);
    for (size_t i = 0; i < times; ++i)
        text += unit;
    return text;
}

// The table of hostile values; no text holds a path separator, so file built-ins stay in the save area.
inline std::vector<Labelled> HostileValues() {
    std::vector<Labelled> values = {
        {"NaN", std::nan("")},
        {"+inf", HUGE_VAL},
        {"-inf", -HUGE_VAL},
        {"1e300", 1e300},
        {"-1e300", -1e300},
        {"-1", -1},
        {"0", 0},
        {"1", 1},
        {"2", 2},
        {"0.5", 0.5},
        {"-2", -2},
        {"65536", 65536},
        {"1e6", 1e6},
        {"INT32_MIN", double(INT32_MIN)},
        {"INT32_MAX", double(INT32_MAX)},
        {"2^31", 2147483648.0},
        {"2^32", 4294967296.0},
        {"1e10", 1e10},
        {"-1e10", -1e10},
        {"1e19", 1e19},
        {"int32 min", vel::Value::FromInt32(INT32_MIN)},
        {"int64 min", vel::Value::FromInt64(INT64_MIN)},
        {"int64 max", vel::Value::FromInt64(INT64_MAX)},
        {"bool", vel::Value::FromBool(true)},
        {"undefined", vel::Value()},
        {"\"\"", ""},
        {"\"a\"", "a"},
        {"\"ab<NUL cut>\"", std::string("ab\0cd", 5).c_str()},
        {"\"-1\"", "-1"},
        {"\"1e300\"", "1e300"},
        {"\"nan\"", "nan"},
        {"\"%s%n%d\"", "%s%n%d"},
        {"\"\\xff\\xfe\"", "\xff\xfe"},
        {"\"\\xc3\"", "\xc3"},
        {"\"\\xe2\\x82\"", "\xe2\x82"},
        {"\"\\xf4\\x90\\x80\\x80\"", "\xf4\x90\x80\x80"},
        {"\"\\xc0\\xaf\"", "\xc0\xaf"},
        {"\"FFFFFFFF\"", "FFFFFFFFFFFFFFFF"},
        {"\"[s]\\nk=v\"", "[s]\nk=v"},
        {"1 MB text", Repeated("a", 1 << 20).c_str()},
        {"1 MB hex", Repeated("F", 1 << 20).c_str()},
        {"[ x100k", Repeated("[", 100000).c_str()},
        {"{\"a\": x50k", Repeated("{\"a\":", 50000).c_str()},
        {"ptr(0)", CallBuiltin("ptr", {0})},
        {"ptr(4096)", CallBuiltin("ptr", {4096})},
    };
    vel::Value array;
    array[0] = 1.0;
    array[1] = "a";
    values.push_back({"array", std::move(array)});
    vel::Value grid;
    grid(2, 3) = HUGE_VAL;
    values.push_back({"2d array", std::move(grid)});
    return values;
}

// Names a call that runs long on standard error, once: a hang is then reported with its call.
class Watchdog {
  public:
    Watchdog() : thread_([this] { Watch(); }) {}
    ~Watchdog() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stop_ = true;
        }
        wake_.notify_all();
        thread_.join();
    }
    void Start(const std::string& call) {
        std::lock_guard<std::mutex> lock(mutex_);
        call_ = call;
        started_ = std::chrono::steady_clock::now();
        busy_ = true;
        noticed_ = false;
    }
    void Stop() {
        std::lock_guard<std::mutex> lock(mutex_);
        busy_ = false;
    }

  private:
    void Watch() {
        std::unique_lock<std::mutex> lock(mutex_);
        while (!stop_) {
            wake_.wait_for(lock, std::chrono::milliseconds(200));
            if (busy_ && !noticed_ && std::chrono::steady_clock::now() - started_ > kCallNotice) {
                fprintf(stderr, "call still running: %s\n", call_.c_str());
                noticed_ = true;
            }
        }
    }
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stop_ = false, busy_ = false, noticed_ = false;
    std::string call_;
    std::chrono::steady_clock::time_point started_;
    std::thread thread_;
};

// Outside the sanitizer the address space is capped for the test's length, so a call that allocates
// beyond the bound fails the run instead of swapping.
class AddressSpaceCap {
  public:
    AddressSpaceCap() {
        if (kSanitized || getrlimit(RLIMIT_AS, &saved_) != 0) return;
        FILE* status = fopen("/proc/self/statm", "r");
        unsigned long pages = 0;
        if (!status) return;
        if (fscanf(status, "%lu", &pages) != 1) pages = 0;
        fclose(status);
        if (pages == 0) return;
        rlimit capped = saved_;
        capped.rlim_cur = rlim_t(pages) * rlim_t(sysconf(_SC_PAGESIZE)) + rlim_t(kMemoryBound) * 2;
        if (saved_.rlim_cur != RLIM_INFINITY && capped.rlim_cur > saved_.rlim_cur) return;
        active_ = setrlimit(RLIMIT_AS, &capped) == 0;
    }
    ~AddressSpaceCap() {
        if (active_) setrlimit(RLIMIT_AS, &saved_);
    }

  private:
    rlimit saved_{};
    bool active_ = false;
};

// The families that decode outside text or take sizes, which the first walk covers.
inline void RegisterDecodingFamilies() {
    Function_Math_Init();
    Function_File_Init();
    Function_Misc_AddDateBuiltins();
    Function_Data_Structures_Init();
    Buffer_InitFunctions();
}

// Small, valid-looking values for the positions a walk is not testing.
inline std::vector<Labelled> PlainValues() {
    return {{"0", 0}, {"1", 1}, {"\"a\"", "a"}, {"3", 3}, {"2", 2}, {"-1", -1}};
}

// Calls built-ins as compiled code does and checks the bounds of each call; results are dropped.
class BoundedCalls {
  public:
    void Call(int32_t id, const std::string& name, const std::vector<const Labelled*>& args,
              CInstance* self = nullptr) {
        std::string described = name + "(";
        for (size_t i = 0; i < args.size(); ++i)
            described += (i ? ", " : "") + args[i]->label;
        described += ")";
        // Handed over as compiled code hands a variable: the holder's own bits, borrowed for the call.
        std::vector<ScriptValue*> pointers;
        for (const Labelled* arg : args)
            pointers.push_back(arg->value.Raw());
        const int64_t before = MemoryManager_TotalUsed();
        vel::Value result;
        watchdog_.Start(described);
        CallBuiltinByIndex(self, self, &result, int32_t(pointers.size()), id, pointers.data());
        watchdog_.Stop();
        EXPECT_LT(MemoryManager_TotalUsed() - before, kMemoryBound) << described;
        ++calls;
    }
    int calls = 0;

  private:
    Watchdog watchdog_;
};

using CallOne = std::function<void(int32_t, const std::string&, const std::vector<const Labelled*>&)>;

// Every position takes every hostile value with the other positions drawn from the plain values; then
// whole rows are drawn at random. The generator's seed is the caller's, so a failure repeats.
inline void WalkBuiltin(int32_t id, const std::string& name, int32_t count,
                        const std::vector<Labelled>& hostile, const std::vector<Labelled>& plain,
                        std::mt19937& random, const CallOne& call) {
    const int32_t arity = count >= 0 ? count : 3;
    auto pick = [&random](const std::vector<Labelled>& from) { return &from[random() % from.size()]; };
    for (int32_t position = 0; position < arity; ++position)
        for (const Labelled& value : hostile) {
            std::vector<const Labelled*> args;
            for (int32_t i = 0; i < arity; ++i)
                args.push_back(i == position ? &value : pick(plain));
            call(id, name, args);
        }
    for (int round = 0; round < 40; ++round) {
        std::vector<const Labelled*> args;
        for (int32_t i = 0; i < arity; ++i)
            args.push_back(random() % 2 ? pick(hostile) : pick(plain));
        call(id, name, args);
    }
    if (count < 0) call(id, name, {});
}

} // namespace hostile
