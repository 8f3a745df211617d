// Date arithmetic on time values, Date objects, the constructor's now, UTC and parse, and toISOString. The
// tests run in a time zone far from UTC: the runtime has none, so nothing may depend on TZ.
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <string>
#include "tests/engine/Javascript/JS_NativeFixture.h"

namespace {

using namespace jstest;

// Held as a double so that products such as 18322 * Day, about 1.58e12, are worked out in floating
// point instead of overflowing a 32-bit integer.
constexpr double Day = MS_PER_DAY;

// Sets a foreign time zone around the base fixture. The zone goes in before the base set-up and
// comes out after the base tear-down, so the runtime under test runs wholly inside it. The helpers
// call the native functions directly and read the stored time value straight from the object,
// because getTime and valueOf throw in this engine.
struct Dates : NativeTest {
    void SetUp() override {
        const char* zone = getenv("TZ");
        // The text is copied before setenv runs, since the pointer from getenv may no longer be
        // valid once the environment changes.
        savedZone = zone ? zone : "";
        hadZone = zone != nullptr;
        // This zone is five hours behind UTC, four in summer. A calculation that used local time
        // by mistake would be off by 18000000 or 14400000 ms and miss the expected numbers.
        setenv("TZ", "EST5EDT,M3.2.0,M11.1.0", 1);
        tzset();
        NativeTest::SetUp();
    }
    void TearDown() override {
        NativeTest::TearDown();
        // An unset TZ and an empty one mean different things to the C library, so hadZone decides
        // between restoring the text and removing the variable.
        if (hadZone)
            setenv("TZ", savedZone.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }
    // Reads the own property without checking its kind, so the argument has to be an object that
    // holds a time value.
    double TimeOf(QQObjectBase* date) {
        ScriptValue time;
        JS_GetOwnProperty(date, &time, "[[PrimitiveValue]]");
        return time.real;
    }
    // Takes the arguments by value because the native wants a mutable array. An empty list gives a
    // count of 0, which is the form that reads the clock.
    QQObjectBase* Construct(std::vector<ScriptValue> args) {
        ScriptValue date;
        Date_Construct(&date, nullptr, nullptr, int32_t(args.size()), args.data());
        return Keep(date.obj);
    }
    std::string Iso(double time) {
        ScriptValue date;
        return CallText(DateProto_ToISOString, Keep(Date_Make(&date, time)));
    }
    std::string savedZone;
    bool hadZone = false;
};

TEST_F(Dates, CalendarArithmetic) {
    // Months count from 0, so 1 is February. The day number is 10957 + 31 + 28 = 11016, which
    // makes the time value 951782400000.
    const double leapDay2000 = Date_MakeDate(Date_MakeDay(2000, 1, 29), 0);
    EXPECT_EQ(Date_YearFromTime(0), 1970);
    // One millisecond before the epoch already belongs to 1969. Truncating the division toward
    // zero would give 1970.
    EXPECT_EQ(Date_YearFromTime(-1), 1969);
    EXPECT_EQ(Date_YearFromTime(Day * 365), 1971);
    EXPECT_EQ(Date_YearFromTime(leapDay2000), 2000);
    EXPECT_EQ(Date_MonthFromTime(leapDay2000), 1);
    EXPECT_EQ(Date_DateFromTime(leapDay2000), 29);
    EXPECT_EQ(Date_MonthFromTime(leapDay2000 + Day), 2) << "1 March";
    EXPECT_EQ(Date_DateFromTime(leapDay2000 + Day), 1);
    // 1900 divides by 100 but not by 400 and has no leap day; 2000 divides by 400 and has one.
    EXPECT_EQ(Date_DaysInYear(1900), 365);
    EXPECT_EQ(Date_DaysInYear(2000), 366);
    // 1 January 2020 is day 18262; 31 days of January and 29 of February lead to 18322.
    EXPECT_EQ(Date_MakeDay(2020, 2, 1), 18322);
    EXPECT_EQ(Date_MakeDay(2020, -1, 1), Date_MakeDay(2019, 11, 1)) << "1 December 2019";
    EXPECT_EQ(Date_MakeDay(2019, 10, 1), 18201) << "1 November 2019";
    // 13.7 floors to 13, which is one year and month 1, so the result is 1 February 2020.
    EXPECT_EQ(Date_MakeDay(2019, 13.7, 1), Date_MakeDay(2020, 1, 1)) << "months floor and carry";
    EXPECT_TRUE(std::isnan(Date_MakeDay(NAN, 0, 1)));
    EXPECT_TRUE(std::isnan(Date_MakeTime(0, INFINITY, 0, 0)));
    // 3600000 + 120000 + 3000 + 4 = 3723004; the fraction of the milliseconds is dropped.
    EXPECT_EQ(Date_MakeTime(1, 2, 3, 4.9), 3723004);
    // The limit is 100 million days from the epoch and is itself still valid. One more millisecond
    // is exactly representable as a double, so the two checks really differ.
    EXPECT_TRUE(std::isnan(Date_TimeClip(8.64e15 + 1)));
    EXPECT_EQ(Date_TimeClip(8.64e15), 8.64e15);
    // Fractions round down, not toward zero, so -0.5 becomes -1.
    EXPECT_EQ(Date_TimeClip(-0.5), -1);
    // The values cover both sides of the epoch, the leap day of 2000 and 1 January 2100. The time
    // within the day uses floor so that it stays non-negative: for -1 the day is -1 and the
    // remainder is -1 + 86400000 = 86399999.
    for (double t : {-1e12, -1.0, 0.0, 951782400000.0, 4102444800000.0}) {
        const double rebuilt =
            Date_MakeDate(Date_MakeDay(Date_YearFromTime(t), Date_MonthFromTime(t), Date_DateFromTime(t)),
                          t - std::floor(t / Day) * Day);
        EXPECT_EQ(rebuilt, t) << "fields of a time value give it back";
    }
}

TEST_F(Dates, ConstructorForms) {
    EXPECT_EQ(TimeOf(Construct({Real(2000), Real(0)})), 946684800000.0) << "1 January 2000";
    EXPECT_EQ(TimeOf(Construct({Real(99), Real(0)})), 915148800000.0) << "two-digit years are 19xx";
    // 3 February 2001 is 981158400000, and 04:05:06.007 adds 14706007.
    EXPECT_EQ(TimeOf(Construct({Real(2001), Real(1), Real(3), Real(4), Real(5), Real(6), Real(7)})),
              981173106007.0);
    EXPECT_EQ(TimeOf(Construct({Real(1234.5)})), 1234.5) << "one number is used unchanged";
    EXPECT_EQ(TimeOf(Construct({Text("2001-02-03")})), 981158400000.0);
    // The last valid instant is midnight at the start of 13 September 275760, so the 14th is one
    // day too far and the stored time value is NaN.
    EXPECT_TRUE(std::isnan(TimeOf(Construct({Real(275760), Real(8), Real(14)})))) << "beyond the range";
    // time() counts whole seconds, as the constructor does, so the two can be compared without a
    // tolerance. A start value with milliseconds could be later than a correct result.
    const double before = double(time(nullptr)) * 1000;
    const double now = TimeOf(Construct({}));
    EXPECT_GE(now, before);
    EXPECT_EQ(std::fmod(now, 1000), 0) << "whole seconds";
    EXPECT_EQ(std::fmod(CallNumber(Date_Now, nullptr), 1000), 0);
    QQObjectBase* date = Construct({Real(0)});
    EXPECT_STREQ(date->className, "Date");
    EXPECT_EQ(date->prototype, JS_DatePrototype);

    // The day defaults to 1 and the time to midnight, which gives 1 March 2020, day 18322.
    EXPECT_EQ(CallNumber(Date_UTC, nullptr, {Real(2020), Real(2)}), 18322 * Day);
    // The two-digit year rule holds here too: 99 is 1999, and the result is one millisecond before
    // 1 January 2000.
    EXPECT_EQ(CallNumber(Date_UTC, nullptr,
                         {Real(99), Real(11), Real(31), Real(23), Real(59), Real(59), Real(999)}),
              946684799999.0);
}

// Parsing keeps the fields read before the first mismatch and gives the rest their defaults.
// "2001-2-03" therefore equals "2001", 1 January, because the month lacks its second digit. With
// no year at the front the result is 0, not NaN.
TEST_F(Dates, ParseReadsAsFarAsTheFormatFits) {
    const double feb3 = 981158400000.0;
    // The time of day 04:05:06.007 in milliseconds, 14706007, which the table adds to midnight of
    // 3 February.
    const double time = ((4 * 60 + 5) * 60 + 6) * 1000.0 + 7;
    const struct {
        const char* text;
        double value;
    } cases[] = {
        {"2001-02-03", feb3},
        {"2001-02-03T04:05:06:007", feb3 + time},
        {"2001-02-03T04:05", feb3 + (4 * 60 + 5) * 60000.0},
        {"2001-02-03T04:05:06.007", feb3 + (4 * 3600 + 5 * 60 + 6) * 1000.0}, // "." is no separator here
        {"2001-02-03T04:05:06:007+01:30", feb3 + time - 90 * 60000.0},        // 04:05+01:30 is 02:35 UTC
        {"2001-02-03T04:05:06:007-01:30", feb3 + time + 90 * 60000.0},
        {"2001-02-03T04:05+01:30", feb3 + (4 * 60 + 5) * 60000.0}, // the offset follows milliseconds
        {"2001", 978307200000.0},
        {"2001-2-03", 978307200000.0},
        {"x2001", 0},
        {"", 0},
    };
    // The text is printed on failure, because the rows share one expectation and could not be told
    // apart otherwise.
    for (const auto& c : cases)
        EXPECT_EQ(CallNumber(Date_Parse, nullptr, {Text(c.text)}), c.value) << c.text;
    // A missing argument gives the same 0 as an empty text.
    EXPECT_EQ(CallNumber(Date_Parse, nullptr), 0);
}

TEST_F(Dates, ToISOString) {
    EXPECT_EQ(Iso(0), "1970-01-01T00:00:00.000Z");
    EXPECT_EQ(Iso(981173106007.0), "2001-02-03T04:05:06.007Z");
    EXPECT_EQ(Iso(-1), "1969-12-31T23:59:59.999Z") << "fields before 1970 by floor division";
    EXPECT_EQ(Iso(951782400000.0), "2000-02-29T00:00:00.000Z");
    // NaN, a value one millisecond past the limit and infinity take the same path: the call yields
    // empty text and leaves a RangeError behind, which is read after it.
    for (double invalid : {double(NAN), 8.64e15 + 1, double(INFINITY)}) {
        EXPECT_EQ(Iso(invalid), "");
        EXPECT_EQ(Thrown(), "RangeError: NoMessage");
    }
    CallNative(DateProto_ToISOString, JS_DatePrototype);
    EXPECT_EQ(Thrown(), "RangeError: NoMessage") << "the prototype holds no time value";
}

TEST_F(Dates, EveryOtherMethodAndCallingDateThrow) {
    // A sample of getters, setters and conversions. Each has to exist as a function on the
    // prototype, so a script gets the "unimplemented" error from calling it and not a failure to
    // find it.
    for (const char* name : {"toString", "getTime", "getUTCFullYear", "setMonth", "toJSON", "valueOf"}) {
        ScriptValue method;
        JS_GetOwnProperty(JS_DatePrototype, &method, name);
        ASSERT_NE(JS_FunctionOf(&method), nullptr) << name;
        ScriptValue result = Kind(VALUE_UNDEFINED);
        // The receiver is a valid date at time 0, so the error cannot be blamed on a bad this
        // value.
        JS_CallFunction(Construct({Real(0)}), &result, JS_FunctionOf(&method), 0, nullptr);
        EXPECT_EQ(Thrown(), "ReferenceError: unimplemented function") << name;
        ValueFree(&method);
    }
    // Calling Date without new goes through Date_Call, separate from the construction tested
    // above, and throws like the methods.
    CallNative(Date_Call, nullptr, {Real(0)});
    EXPECT_EQ(Thrown(), "ReferenceError: unimplemented function");
}

TEST_F(Dates, TheConstructorIsInstalled) {
    const ScriptValue* global = GlobalObject->FindProperty("Date");
    ASSERT_NE(global, nullptr);
    // The whole flags word is compared, not just the property bits, so the global is neither
    // writable, enumerable nor configurable.
    EXPECT_EQ(global->flags, 0u);
    ScriptValue constructor = *global;
    ASSERT_NE(JS_FunctionOf(&constructor), nullptr);
    ScriptValue length;
    JS_GetOwnProperty(constructor.obj, &length, "length");
    // One for each field from the year to the milliseconds.
    EXPECT_EQ(length.real, 7);
    for (const char* name : {"now", "UTC", "parse"}) {
        ScriptValue function;
        JS_GetOwnProperty(constructor.obj, &function, name);
        EXPECT_NE(JS_FunctionOf(&function), nullptr) << name;
        ValueFree(&function);
    }
}

} // namespace
