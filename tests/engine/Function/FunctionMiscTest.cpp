/*
 * Checks the call stack, date, debug message, alarm, game speed and overlay built-ins, mostly by
 * calling them by name. Dates are numbers of days in which 25569 is 1 January 1970 and the
 * fraction is the time of day. Much of what is tested reads process-wide state, such as the time
 * zone, the consoles, the timer and the command line. The fixtures and scoped helpers therefore
 * replace that state before a test and put it back afterwards.
 */
#include "BuiltinCall.h"
#include "Code/Code_Call.h"
#include "Code/Code_Function.h"
#include "Value/ScriptTraceFrame.h"
#include "Code/GameValue.h"
#include "Function/Function_Misc.h"
#include "Object/Instance.h"
#include "Object/QQObjectBase.h"
#include "Base/Console.h"
#include "Support/Support_Various.h"
#include "tests/support/RuntimeErrorCapture.h"
#include "tests/support/TempFolder.h"

#include <cmath>
#include <cstdarg>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <sstream>
#include <gtest/gtest.h>

namespace {

using MiscFamily = BuiltinFamilyTest<Function_Misc_Init>;

TEST_F(MiscFamily, RegistersTheCallstackBuiltIn) {
    int32_t id = -1;
    ASSERT_TRUE(BuiltinFunction_Find("debug_get_callstack", &id));
    char* name = nullptr;
    BuiltinFunctionCode code = nullptr;
    int32_t argumentCount = -1, flag = -1;
    BuiltinFunction_Get(id, &name, &code, &argumentCount, &flag);
    EXPECT_EQ(code, F_DebugGetCallstack);
    EXPECT_EQ(argumentCount, 0);

    // Called as compiled code calls it: through the dispatcher, by its id.
    ScriptTraceFrame outer{nullptr, "vel_Object_obj_a_Step_0", 4};
    // The frames form a list from the innermost call outwards, and the result keeps that order.
    // Their line numbers count from 0 while the text counts from 1: 0 prints as ":1" and 4 as
    // ":5".
    ScriptTraceFrame inner{&outer, "vel_Script_b", 0};
    // The two frames live on this function's stack, so the head must be put back before the test
    // returns or it would point at dead memory.
    ScriptTraceFrame* saved = *StackTraceHead;
    *StackTraceHead = &inner;
    vel::Value result;
    CallBuiltinByIndex(nullptr, nullptr, &result, 0, id, nullptr);
    *StackTraceHead = saved;

    // The elements are read by index below, which needs an array, so anything else ends the test
    // here.
    ASSERT_EQ(result.Kind(), VALUE_ARRAY);
    EXPECT_STREQ(result[0].Text(), "vel_Script_b:1");
    EXPECT_STREQ(result[1].Text(), "vel_Object_obj_a_Step_0:5");
    // A number, not another frame text, follows the last frame.
    EXPECT_EQ(result[2].Kind(), VALUE_REAL);
}

// --- dates --------------------------------------------------------------------------------------------

class ScopedEnvironment {
  public:
    // Sets an environment variable for the life of the object. Scopes may be nested, as they are
    // undone in reverse order: a Berlin zone inside a test gives way to the fixture's UTC when the
    // test body ends.
    ScopedEnvironment(const char* name, const char* value) : name_(name) {
        const char* old = getenv(name);
        // An unset variable and an empty one are different states, so the flag is kept beside the
        // text.
        had_ = old != nullptr;
        // The text is copied at once, because setenv may invalidate the pointer that getenv
        // returned.
        if (had_) old_ = old;
        setenv(name, value, 1);
        // The C library keeps its own copy of the zone rules, and tzset makes it read TZ again.
        tzset();
    }
    ~ScopedEnvironment() {
        if (had_)
            setenv(name_.c_str(), old_.c_str(), 1);
        else
            unsetenv(name_.c_str());
        // Without this the C library could go on using the zone of the scope that has just ended.
        tzset();
    }

  private:
    std::string name_, old_;
    bool had_ = false;
};

struct DateBuiltins : MiscFamily {
    // As members, the two scopes begin before SetUp and end after TearDown, so the whole test runs
    // in UTC whatever the machine is set to.
    ScopedEnvironment zone{"TZ", "UTC"};
    ScopedEnvironment locale{"LC_ALL", "C"};
    void SetUp() override {
        MiscFamily::SetUp();
        // With the switch off, dates are split in local time, which TZ makes the same as UTC here.
        // A test can then bring in another zone and see the difference.
        DateTimezoneUTC = false;
    }
    void TearDown() override {
        DateTimezoneUTC = false;
        MiscFamily::TearDown();
    }
    // Builds a date through the built-in itself, so the result carries the same half second as a
    // script's dates.
    double Date(int year, int month, int day, int hour = 0, int minute = 0, int second = 0) {
        return CallBuiltin("date_create_datetime", {year, month, day, hour, minute, second}).Real();
    }
    double Get(const char* name, double value) { return CallBuiltin(name, {value}).Real(); }
};

TEST_F(DateBuiltins, CreatedValuesCarryHalfASecond) {
    const double epoch = Date(1970, 1, 1);
    // Half a second is 0.5 / 86400 of a day. It keeps a small rounding error in the day fraction
    // from dropping the value into the second before when it is cut to whole seconds.
    EXPECT_EQ(epoch, 25569 + 0.5 / 86400);
    EXPECT_EQ(Get("date_get_hour", epoch), 0);
    EXPECT_EQ(TextOf(CallBuiltin("date_datetime_string", {epoch})), "Thu Jan  1 00:00:00 1970");
    // Values just past the epoch convert like any other.
    EXPECT_EQ(Get("date_get_second", 25569 + 5.5 / 86400), 5);
    // Hours of the year count from 0 and days from 1: half past five on 1 January is hour 5 of day
    // 1.
    EXPECT_EQ(Get("date_get_hour_of_year", Date(2001, 1, 1, 5, 30)), 5);
    EXPECT_EQ(Get("date_get_day_of_year", Date(2001, 1, 1)), 1);
    // Day 1 lies long before 1970, and the text form then is a fixed phrase.
    EXPECT_EQ(TextOf(CallBuiltin("date_time_string", {1.0})), "invalid time");
}

TEST_F(DateBuiltins, AddingNormalisesInUtc) {
    struct Case {
        double from;
        const char* builtin;
        int amount;
        int year, month, day;
    };
    // A month is added to the month field and the surplus days run over. 31 January becomes 31
    // February, which is 3 March in 2001 with its 28 days and 2 March in the leap year 2004.
    const Case cases[] = {
        {Date(2001, 1, 31), "date_inc_month", 1, 2001, 3, 3},
        {Date(2004, 1, 31), "date_inc_month", 1, 2004, 3, 2},
        {Date(2000, 3, 1), "date_inc_day", -1, 2000, 2, 29},
        {Date(2000, 3, 1), "date_inc_week", 2, 2000, 3, 15},
    };
    for (const Case& c : cases) {
        const double value = CallBuiltin(c.builtin, {c.from, c.amount}).Real();
        EXPECT_EQ(Get("date_get_year", value), c.year) << c.builtin;
        EXPECT_EQ(Get("date_get_month", value), c.month) << c.builtin;
        EXPECT_EQ(Get("date_get_day", value), c.day) << c.builtin;
    }
    EXPECT_EQ(CallBuiltin("date_inc_day", {1.0, 1}).Real(), -1); // before 1970
    // The year would pass the largest 32-bit integer; the answer is -1, as for a date before 1970.
    EXPECT_EQ(CallBuiltin("date_inc_year", {Date(2001, 1, 1), 2147483647}).Real(), -1);
}

TEST_F(DateBuiltins, ValidityWeeksAndComparisons) {
    struct Case {
        const char* name;
        std::vector<double> args;
        double expected;
    };
    // Weeks start on Sunday, and days before the first Sunday belong to week 0: 6 January 2001 is
    // a Saturday, the 7th a Sunday. Comparing dates ignores the fraction and comparing times
    // ignores the whole days, so 40000.9 and 40000.1 are the same date but different times. A span
    // has no sign: 3 and 1 are two days apart.
    const Case cases[] = {
        {"date_valid_date", {1969, 12, 31}, 0},
        {"date_valid_date", {2000, 2, 29}, 1},
        {"date_valid_date", {1900, 2, 29}, 0},
        {"date_valid_time", {23, 59, 60}, 0},
        {"date_valid_datetime", {2001, 2, 28, 0, 0, 0}, 1},
        {"date_get_week", {Date(2001, 1, 6)}, 0},
        {"date_get_week", {Date(2001, 1, 7)}, 1},
        {"date_compare_date", {40000.9, 40000.1}, 0},
        {"date_compare_time", {40000.9, 40000.1}, 1},
        {"date_compare_datetime", {1, 2}, -1},
        {"date_day_span", {3, 1}, 2},
        {"date_days_in_month", {Date(2004, 2, 3)}, 29},
        {"date_days_in_year", {Date(1900 + 100, 1, 1)}, 366},
        {"date_time_of", {2.25}, 0.25},
        {"date_date_of", {2.75}, 2},
    };
    for (const Case& c : cases) {
        std::vector<vel::Value> args(c.args.begin(), c.args.end());
        EXPECT_EQ(CallBuiltin(c.name, args).Real(), c.expected) << c.name;
    }
}

TEST_F(DateBuiltins, BeforeTheEpochIsAnErrorExceptForATimeOfDay) {
    // A year that is not a number reads as the lowest integer: far before the epoch. The lowest year
    // and month have no field value of their own.
    const double notANumber = std::nan("");
    const std::vector<vel::Value> earlyDates[] = {
        {1969, 12, 31}, {notANumber, 12, 31}, {double(INT32_MIN), 1, 1}, {1970, double(INT32_MIN), 1}};
    for (const std::vector<vel::Value>& date : earlyDates) {
        // A new capture for each date means the text compared below comes from this call alone.
        RuntimeErrorCapture capture;
        EXPECT_EQ(CallBuiltin("date_create_date", date).Real(), 0) << date[0].Real() << " " << date[1].Real();
        EXPECT_EQ(capture.Text(),
                  "invalid date conversion - dates earlier than 1 Jan 1970 will be incorrect");
    }
    {
        // So does such a month; the system's calendar decides what moment that is.
        RuntimeErrorCapture capture;
        // No result is checked here, since it depends on the system's calendar; the call only has
        // to return.
        CallBuiltin("date_create_date", {2001, notANumber, 1});
    }
    RuntimeErrorCapture capture;
    // A time of day is a bare fraction with day number 0: 1:02:03 is 3600 + 120 + 3 = 3723
    // seconds. Its day is before 1970 too, yet nothing may be reported.
    EXPECT_EQ(CallBuiltin("date_create_time", {1, 2, 3}).Real(), (3723 + 0.5) / 86400);
    EXPECT_EQ(capture.Text(), "");
}

TEST_F(DateBuiltins, TheZoneSettingSwitchesSplitting) {
    ScopedEnvironment berlin{"TZ", "Europe/Berlin"};
    const double midnightUtc = 25569 + 0.5 / 86400;
    // Berlin was one hour ahead of UTC in January 1970, so midnight UTC is hour 1 there.
    EXPECT_EQ(Get("date_get_hour", midnightUtc), 1);
    EXPECT_EQ(CallBuiltin("date_set_timezone", {5}).Real(), 0);
    // The 5 set above reads back as 1, so the setting is an on and off switch and not an offset in
    // hours.
    EXPECT_EQ(CallBuiltin("date_get_timezone", {}).Real(), 1);
    // The value is the same as before; only the splitting has moved from local time to UTC.
    EXPECT_EQ(Get("date_get_hour", midnightUtc), 0);
    EXPECT_EQ(Get("date_is_today", CallBuiltin("date_current_datetime", {}).Real()), 1);
}

// --- debugging, alarms and the game speed -------------------------------------------------------------

// Keeps every Output call apart, so pieces show.
struct RecordingConsole final : tagIConsole {
    std::vector<std::string> calls;
    void Output(const char* format, ...) override {
        // Longer text would be cut by vsnprintf. The largest piece LongMessagesPrintInPieces
        // expects is 1025 bytes, well inside the buffer.
        char text[4096];
        va_list args;
        va_start(args, format);
        vsnprintf(text, sizeof text, format, args);
        va_end(args);
        calls.push_back(text);
    }
};

struct DebugBuiltins : MiscFamily {
    RecordingConsole debug, error;
    // The saved values are taken when the fixture is built, before SetUp replaces the globals.
    tagIConsole* savedDebug = DebugConsole;
    tagIConsole* savedError = ErrorConsole;
    FrameTimer savedTimer = GameTimer;
    void SetUp() override {
        MiscFamily::SetUp();
        DebugConsole = &debug;
        ErrorConsole = &error;
    }
    // The consoles are members of this fixture, so the globals must stop pointing at them before
    // it is destroyed. The timer and the tracking flag are put back because tests change them
    // through built-ins.
    void TearDown() override {
        DebugConsole = savedDebug;
        ErrorConsole = savedError;
        GameTimer = savedTimer;
        ObjectCreationTracking = false;
        MiscFamily::TearDown();
    }
};

TEST_F(DebugBuiltins, LongMessagesPrintInPieces) {
    struct Case {
        size_t length;
        std::vector<size_t> pieces; // the last one holds the line end
    };
    // Up to 1024 characters go out in one call together with the line end, 1025 bytes in all.
    // Longer text is cut every 1023: 2046 gives 1023 and 1023 + 1, and 2048 gives 1023, 1023 and 2
    // + 1.
    const Case cases[] = {{1024, {1025}}, {2046, {1023, 1024}}, {2048, {1023, 1023, 3}}};
    for (const Case& c : cases) {
        debug.calls.clear();
        CallBuiltin("show_debug_message", {std::string(c.length, 'm').c_str()});
        std::vector<size_t> sizes;
        for (const std::string& call : debug.calls)
            sizes.push_back(call.size());
        EXPECT_EQ(sizes, c.pieces) << c.length;
        EXPECT_EQ(debug.calls.back().back(), '\n');
    }
    debug.calls.clear();
    CallBuiltin("show_debug_message", {0.5});
    // A number with a fraction prints with two decimals, whereas the whole number 3 in the next
    // test prints without any.
    EXPECT_EQ(debug.calls, std::vector<std::string>{"0.50\n"});
}

TEST_F(DebugBuiltins, MessagesReachStandardOutputAndTheDebugLog) {
    // The recording console would keep the text to itself, so the original one goes back in for
    // this test.
    DebugConsole = savedDebug;
    TempFolder folder;
    const std::string log = folder / "debug.txt";
    const std::string savedLog = CommandLine.debugOutputFile;
    CommandLine.debugOutputFile = log;
    CommandLine.headless = false;
    testing::internal::CaptureStdout();
    CallBuiltin("show_debug_message", {3});
    // The direct call must take the same route as the built-in, to standard output and to the log
    // file.
    ShowDebugMessage(vel::Value("direct").Raw());
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "3\ndirect\n");
    CommandLine.debugOutputFile = savedLog;
    // The log is read while the program still runs, so both messages must have reached the file by
    // now rather than wait in a buffer.
    std::ifstream in(log);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(), "3\ndirect\n");
}

TEST_F(DebugBuiltins, DebugEventsCompareTheirFirstBytes) {
    // The start of the name decides and letter case counts: "DumpMe" prints the memory line and
    // "dumpmemory" does nothing.
    CallBuiltin("debug_event", {"DumpMe"});
    ASSERT_EQ(error.calls.size(), 1u);
    EXPECT_EQ(error.calls[0].rfind("Total memory used = ", 0), 0u);
    CallBuiltin("debug_event", {"dumpmemory"});
    EXPECT_EQ(error.calls.size(), 1u);
    // "VMTraceOnce" begins with "VMTraceOn", and that is enough to switch tracking on.
    CallBuiltin("debug_event", {"VMTraceOnce"});
    EXPECT_TRUE(ObjectCreationTracking);
    CallBuiltin("debug_event", {"VMTraceOff"});
    EXPECT_FALSE(ObjectCreationTracking);
}

TEST_F(DebugBuiltins, AlarmsOutsideTheTwelveAreIgnored) {
    CInstance instance(100001);
    // Every alarm gets a known value first, so a write that lands in the wrong slot shows up
    // below.
    for (int32_t& alarm : instance.alarm)
        alarm = -1;
    CallBuiltin("alarm_set", {12, 5}, &instance);
    CallBuiltin("alarm_set", {-1, 5}, &instance);
    // Index 11 is the last of the twelve; 12 and -1 are the nearest indices outside on either
    // side.
    CallBuiltin("alarm_set", {11, 5}, &instance);
    for (int i = 0; i < 11; ++i)
        EXPECT_EQ(instance.alarm[i], -1);
    EXPECT_EQ(CallBuiltin("alarm_get", {11}, &instance).Real(), 5);
    // An index outside the range reads as -1, the same value the loop above stored in the alarms.
    EXPECT_EQ(CallBuiltin("alarm_get", {12}, &instance).Real(), -1);
}

TEST_F(DebugBuiltins, GameSpeed) {
    // Type 1 gives the speed as microseconds per frame, and the timer keeps frames per second:
    // 1000000 / 30 is about 33333.3.
    CallBuiltin("game_set_speed", {30, 1});
    EXPECT_DOUBLE_EQ(GameTimer.rate, 1000000.0 / 30);
    CallBuiltin("game_set_speed", {50, 0});
    // When reading, 5 also asks for microseconds: 1000000 / 50 = 20000. Type 0 gives frames per
    // second.
    EXPECT_EQ(CallBuiltin("game_get_speed", {5}).Real(), 20000);
    EXPECT_EQ(CallBuiltin("game_get_speed", {0}).Real(), 50);
    // Type 2 is unknown when setting and -1 is below zero, so both calls leave the rate at 50; the
    // negative speed also reports an error.
    CallBuiltin("game_set_speed", {60, 2});
    CallBuiltin("game_set_speed", {-1, 0});
    EXPECT_EQ(GameTimer.rate, 50);
    EXPECT_EQ(ErrorLast, "game_set_speed() - game time can't run backwards");
    // A speed of 0 is taken even with the unknown type 7, and reading it back gives 0.
    CallBuiltin("game_set_speed", {0, 7});
    EXPECT_EQ(CallBuiltin("game_get_speed", {0}).Real(), 0);
}

TEST_F(DebugBuiltins, OverlaySwitchesItsBit) {
    const int32_t saved = CommandLine.debugOverlayFlags;
    CommandLine.debugOverlayFlags = 16;
    CallBuiltin("show_debug_overlay", {1});
    // Only the bit worth 2 changes: 16 + 2 = 18 when switched on and 16 again when off, so other
    // overlay flags survive.
    EXPECT_EQ(CommandLine.debugOverlayFlags, 18);
    CallBuiltin("show_debug_overlay", {0});
    EXPECT_EQ(CommandLine.debugOverlayFlags, 16);
    CommandLine.debugOverlayFlags = saved;
}

} // namespace
