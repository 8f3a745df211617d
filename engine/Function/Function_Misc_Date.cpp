// The date built-ins of the misc family. A date is a number of days since 30 December 1899: the whole
// part the day, the fraction the time of day, and every value made here carries half a second, so that
// truncating it back to seconds gives the exact second.
#include <algorithm>
#include <cmath>
#include <ctime>
#include <limits>
#include "Value/RuntimeError.h"
#include "Value/ScriptValue.h"
#include "Function/Function_Builtin.h"
#include "Function/Function_Misc.h"

// Read when a value is split or built, not stored in the value. The increment functions ignore it
// and work in UTC.
bool DateTimezoneUTC = false;

namespace {

// The number of days from 30 December 1899 to 1 January 1970, so second 0 of Unix time falls on
// this day.
constexpr double UnixEpochDay = 25569.0;
constexpr double SecondsPerDay = 86400.0;
// The average year with a leap day every four years. Year and month spans are therefore
// approximate: 365 days come out as about 0.9993 years.
constexpr double DaysPerYear = 365.25;

double SecondsToDate(int64_t seconds) {
    // Second 86400 becomes 86400.5 / 86400 + 25569, about 25570.0000058. Going back yields about
    // 86400.5, so a small rounding error either way still truncates to 86400.
    return (double(seconds) + 0.5) / SecondsPerDay + UnixEpochDay;
}

// False for values whose seconds leave the 64-bit range.
bool DateToSeconds(double value, int64_t* seconds) {
    const double total = (value - UnixEpochDay) * SecondsPerDay;
    // Casting a double outside the int64 range is undefined, so the limits sit just inside 2^63,
    // about 9.22e18. The negated form also rejects NaN, for which both comparisons are false.
    if (!(total > -9.2e18 && total < 9.2e18)) return false;
    *seconds = static_cast<int64_t>(total);
    return true;
}

// Splits a value into fields by the zone setting (or in UTC); false before 1970 or past the platform's
// range.
bool SplitDate(double value, tm* fields, bool utc) {
    int64_t seconds = 0;
    if (!DateToSeconds(value, &seconds) || seconds < 0) return false;
    const time_t moment = static_cast<time_t>(seconds);
    // The _r forms write into the caller's struct, not a shared static one, so two split dates can
    // be held at once. They return null when the year does not fit in tm.
    return (utc ? gmtime_r(&moment, fields) : localtime_r(&moment, fields)) != nullptr;
}

bool SplitByZone(double value, tm* fields) {
    return SplitDate(value, fields, DateTimezoneUTC);
}

// 2000 and 2024 are leap years; 1900 is not, being divisible by 100 but not by 400.
bool IsLeapYear(int64_t year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// Months count from 1 here, while tm_mon counts from 0, so callers holding a tm add 1. A month
// outside 1 to 12 has 0 days.
int32_t DaysInMonth(int64_t year, int32_t month) {
    static const int32_t days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12) return 0;
    return month == 2 && IsLeapYear(year) ? 29 : days[month - 1];
}

// Adds the lengths of the months before the current one to the days and the clock time. For 1
// March 2024, 01:00, the loop adds 31 and 29, giving 60 days or 1441 hours, thus 5187600 seconds.
// It works from the split clock fields, so an hour gained or lost to daylight saving is not
// counted.
int64_t SecondsIntoYear(const tm& fields) {
    const int64_t year = int64_t(fields.tm_year) + 1900;
    if (year < 0) return 0;
    int64_t days = fields.tm_mday - 1;
    for (int32_t month = 1; month <= fields.tm_mon; ++month)
        days += DaysInMonth(year, month);
    return (days * 24 + fields.tm_hour) * 3600 + int64_t(fields.tm_min) * 60 + fields.tm_sec;
}

// The upper day limit depends on month and year, so 29 February passes for 2024 and fails for
// 2023. The 1970 limit agrees with SplitDate, which refuses earlier moments.
bool ValidDate(int32_t year, int32_t month, int32_t day) {
    return year >= 1970 && month >= 1 && month <= 12 && day >= 1 && day <= DaysInMonth(year, month);
}

// A leap second written as 60 is refused.
bool ValidTime(int32_t hour, int32_t minute, int32_t second) {
    return hour >= 0 && hour <= 23 && minute >= 0 && minute <= 59 && second >= 0 && second <= 59;
}

void SetTruth(ScriptValue* result, bool truth) {
    ValueSetReal(result, truth ? 1 : 0);
}

// Builds a value from fields in the zone setting; a moment before 1970 is a fatal error.
void CreateDate(ScriptValue* result, int32_t year, int32_t month, int32_t day, int32_t hour, int32_t minute,
                int32_t second) {
    // Fields far outside their range (a number that was not one reads as the lowest integer) stay
    // inside int when offset; such a moment fails the conversion below.
    const auto offset = [](int32_t value, int32_t by) {
        return int32_t(std::max<int64_t>(int64_t(value) - by, std::numeric_limits<int32_t>::min()));
    };
    tm fields{};
    fields.tm_year = offset(year, 1900);
    fields.tm_mon = offset(month, 1);
    fields.tm_mday = day;
    fields.tm_hour = hour;
    fields.tm_min = minute;
    fields.tm_sec = second;
    // A negative value makes mktime work out whether daylight saving applies on that day. A fixed
    // 0 would shift summer times by an hour in zones that use it.
    fields.tm_isdst = -1;
    // Both calls normalise fields beyond their range instead of failing, so 31 April becomes 1
    // May. Scripts that want such dates refused have to ask date_valid_date first.
    const time_t seconds = DateTimezoneUTC ? timegm(&fields) : mktime(&fields);
    // This catches the -1 of a failed conversion and real moments before 1970 alike. Local
    // midnight on 1 January 1970 also lands here in a zone one hour ahead of UTC, where it is
    // second -3600.
    if (seconds < 0) {
        ValueSetReal(result, 0);
        return RuntimeError("invalid date conversion - dates earlier than 1 Jan 1970 will be incorrect");
    }
    ValueSetReal(result, SecondsToDate(int64_t(seconds)));
}

// Adds to one UTC field and normalises; -1 when the value cannot be split or the sum leaves the field.
template <typename Field>
void IncrementDate(ScriptValue* result, ScriptValue* args, int32_t argc, Field field) {
    // Splitting and rebuilding both use UTC, so a daylight saving change can't stretch or shrink
    // the step. timegm carries the overflow: 31 January 2023 plus one month is 31 February, which
    // becomes 3 March.
    tm fields{};
    // Held in 64 bits so that the multiplication by 7 for weeks and the sum below can't overflow
    // before the range test.
    const int64_t amount = GivenInt32(args, argc, 1);
    if (!SplitDate(GivenReal(args, argc, 0), &fields, true)) return ValueSetReal(result, -1);
    int& target = fields.*(field.member);
    const int64_t sum = int64_t(target) + amount * field.scale;
    if (sum < std::numeric_limits<int>::min() || sum > std::numeric_limits<int>::max())
        return ValueSetReal(result, -1);
    target = int(sum);
    const time_t seconds = timegm(&fields);
    // -1 is timegm's failure mark and also the second before 1970, so both give -1. Other moments
    // before 1970 are still returned as values, which SplitDate later refuses.
    if (seconds == time_t(-1)) return ValueSetReal(result, -1);
    ValueSetReal(result, SecondsToDate(int64_t(seconds)));
}

// The pointer to member lets one template serve every unit, and scale converts the amount to that
// field's unit.
struct TmField {
    int tm::*member;
    int64_t scale;
};

// A field of the value split by the zone setting, or the failure value.
template <typename Read>
void GetField(ScriptValue* result, ScriptValue* args, int32_t argc, double failure, Read read) {
    // The caller picks the failure value: -1 for plain calendar and clock fields, 0 for the counts
    // since new year, and 365 for the days in a year.
    tm fields{};
    if (!SplitByZone(GivenReal(args, argc, 0), &fields)) return ValueSetReal(result, failure);
    ValueSetReal(result, double(read(fields)));
}

// The absolute value makes the order of the two dates irrelevant, and the result keeps its
// fraction: dates 36 hours apart give 1.5 days.
void Span(ScriptValue* result, ScriptValue* args, int32_t argc, double factor) {
    ValueSetReal(result, std::fabs((GivenReal(args, argc, 0) - GivenReal(args, argc, 1)) * factor));
}

// Gives 1 when the first value is later, -1 when it is earlier and 0 only for exactly equal
// doubles. If either is NaN the answer is -1, as both tests fail.
void Compare(ScriptValue* result, double a, double b) {
    ValueSetReal(result, a == b ? 0 : (a > b ? 1 : -1));
}

double TimeOfDay(double value) {
    // trunc cuts toward zero, so a negative value keeps its sign: -1.25 gives -0.25.
    return value - std::trunc(value);
}

void FormatDate(ScriptValue* result, ScriptValue* args, int32_t argc, const char* format) {
    tm fields{};
    char text[1024];
    // Kept in a local so that the locale handed out by Get() lasts through the formatting call.
    const UserLocale user;
    // The split has to succeed before fields are formatted. strftime_l returns 0 when the text
    // does not fit, and the buffer's contents are then unspecified, so they are not used.
    if (!SplitByZone(GivenReal(args, argc, 0), &fields) ||
        strftime_l(text, sizeof text, format, &fields, user.Get()) == 0)
        return static_cast<void>(ValueSetString(result, "invalid time"));
    ValueSetString(result, text);
}

// Counts whole seconds since 1970 in UTC; the zone setting matters only when the value is split.
double Now() {
    return SecondsToDate(int64_t(time(nullptr)));
}

} // namespace

VEL_BUILTIN(F_DateCurrentDateTime) {
    ValueSetReal(result, Now());
}

VEL_BUILTIN(F_DateCreateDateTime) {
    CreateDate(result, GivenInt32(args, argc, 0), GivenInt32(args, argc, 1), GivenInt32(args, argc, 2),
               GivenInt32(args, argc, 3), GivenInt32(args, argc, 4), GivenInt32(args, argc, 5));
}

VEL_BUILTIN(F_DateCreateDate) {
    CreateDate(result, GivenInt32(args, argc, 0), GivenInt32(args, argc, 1), GivenInt32(args, argc, 2), 0, 0,
               0);
}

// A time of day alone: the fraction that date_time_of gives back.
VEL_BUILTIN(F_DateCreateTime) {
    // The sum is made in doubles, so large arguments can't overflow an integer. Nothing is
    // range-checked: 25 hours give about 1.04, more than a day.
    const double seconds = double(GivenInt32(args, argc, 0)) * 3600 + double(GivenInt32(args, argc, 1)) * 60 +
                           GivenInt32(args, argc, 2);
    // The epoch day is left out, so noon is 43200.5 / 86400, about 0.500006.
    ValueSetReal(result, (seconds + 0.5) / SecondsPerDay);
}

// Checks the numbers alone and ignores the zone, so a local hour skipped by daylight saving still
// counts as valid.
VEL_BUILTIN(F_DateValidDateTime) {
    SetTruth(result,
             ValidDate(GivenInt32(args, argc, 0), GivenInt32(args, argc, 1), GivenInt32(args, argc, 2)) &&
                 ValidTime(GivenInt32(args, argc, 3), GivenInt32(args, argc, 4), GivenInt32(args, argc, 5)));
}

VEL_BUILTIN(F_DateValidDate) {
    SetTruth(result,
             ValidDate(GivenInt32(args, argc, 0), GivenInt32(args, argc, 1), GivenInt32(args, argc, 2)));
}

VEL_BUILTIN(F_DateValidTime) {
    SetTruth(result,
             ValidTime(GivenInt32(args, argc, 0), GivenInt32(args, argc, 1), GivenInt32(args, argc, 2)));
}

// 29 February 2024 plus one year becomes 1 March 2025, because the missing day is carried over.
VEL_BUILTIN(F_DateIncYear) {
    IncrementDate(result, args, argc, TmField{&tm::tm_year, 1});
}
VEL_BUILTIN(F_DateIncMonth) {
    IncrementDate(result, args, argc, TmField{&tm::tm_mon, 1});
}
// tm has no week field to add to, so each week is added as seven days of the month.
VEL_BUILTIN(F_DateIncWeek) {
    IncrementDate(result, args, argc, TmField{&tm::tm_mday, 7});
}
VEL_BUILTIN(F_DateIncDay) {
    IncrementDate(result, args, argc, TmField{&tm::tm_mday, 1});
}
VEL_BUILTIN(F_DateIncHour) {
    IncrementDate(result, args, argc, TmField{&tm::tm_hour, 1});
}
VEL_BUILTIN(F_DateIncMinute) {
    IncrementDate(result, args, argc, TmField{&tm::tm_min, 1});
}
VEL_BUILTIN(F_DateIncSecond) {
    IncrementDate(result, args, argc, TmField{&tm::tm_sec, 1});
}

VEL_BUILTIN(F_DateGetYear) {
    // Widened to 64 bits before adding, since tm_year is an int that may lie near its limit.
    GetField(result, args, argc, -1, [](const tm& f) { return int64_t(f.tm_year) + 1900; });
}
VEL_BUILTIN(F_DateGetMonth) {
    GetField(result, args, argc, -1, [](const tm& f) { return f.tm_mon + 1; });
}
// Integer division counts completed groups of seven days since new year, whatever weekday the year
// began on: 1 to 6 January give 0, 7 January gives 1 and 31 December gives 52.
VEL_BUILTIN(F_DateGetWeek) {
    GetField(result, args, argc, -1, [](const tm& f) { return (f.tm_yday + 1) / 7; });
}
VEL_BUILTIN(F_DateGetDay) {
    GetField(result, args, argc, -1, [](const tm& f) { return f.tm_mday; });
}
VEL_BUILTIN(F_DateGetHour) {
    GetField(result, args, argc, -1, [](const tm& f) { return f.tm_hour; });
}
VEL_BUILTIN(F_DateGetMinute) {
    GetField(result, args, argc, -1, [](const tm& f) { return f.tm_min; });
}
VEL_BUILTIN(F_DateGetSecond) {
    GetField(result, args, argc, -1, [](const tm& f) { return f.tm_sec; });
}
// 0 stands for Sunday and 6 for Saturday, as in tm.
VEL_BUILTIN(F_DateGetWeekday) {
    GetField(result, args, argc, -1, [](const tm& f) { return f.tm_wday; });
}
VEL_BUILTIN(F_DateGetDayOfYear) {
    GetField(result, args, argc, 0, [](const tm& f) { return f.tm_yday + 1; });
}
// Counts completed hours, so the first hour of the year is 0, whereas the day of the year starts
// at 1. The minute and second counts also start at 0.
VEL_BUILTIN(F_DateGetHourOfYear) {
    GetField(result, args, argc, 0, [](const tm& f) { return SecondsIntoYear(f) / 3600; });
}
VEL_BUILTIN(F_DateGetMinuteOfYear) {
    GetField(result, args, argc, 0, [](const tm& f) { return SecondsIntoYear(f) / 60; });
}
VEL_BUILTIN(F_DateGetSecondOfYear) {
    GetField(result, args, argc, 0, [](const tm& f) { return SecondsIntoYear(f); });
}

VEL_BUILTIN(F_DateYearSpan) {
    Span(result, args, argc, 1.0 / DaysPerYear);
}
// A month here is a twelfth of the average year, 30.4375 days, so dates 61 days apart give about
// 2.004.
VEL_BUILTIN(F_DateMonthSpan) {
    Span(result, args, argc, 12.0 / DaysPerYear);
}
VEL_BUILTIN(F_DateWeekSpan) {
    Span(result, args, argc, 1.0 / 7.0);
}
VEL_BUILTIN(F_DateDaySpan) {
    Span(result, args, argc, 1.0);
}
VEL_BUILTIN(F_DateHourSpan) {
    Span(result, args, argc, 24.0);
}
VEL_BUILTIN(F_DateMinuteSpan) {
    Span(result, args, argc, 1440.0);
}
VEL_BUILTIN(F_DateSecondSpan) {
    Span(result, args, argc, SecondsPerDay);
}

VEL_BUILTIN(F_DateCompareDateTime) {
    Compare(result, GivenReal(args, argc, 0), GivenReal(args, argc, 1));
}
// Both values pass through GivenInt32, so whole day numbers are compared. The zone setting plays
// no part in this.
VEL_BUILTIN(F_DateCompareDate) {
    Compare(result, GivenInt32(args, argc, 0), GivenInt32(args, argc, 1));
}
VEL_BUILTIN(F_DateCompareTime) {
    Compare(result, TimeOfDay(GivenReal(args, argc, 0)), TimeOfDay(GivenReal(args, argc, 1)));
}

VEL_BUILTIN(F_DateDateOf) {
    ValueSetReal(result, GivenInt32(args, argc, 0));
}
VEL_BUILTIN(F_DateTimeOf) {
    ValueSetReal(result, TimeOfDay(GivenReal(args, argc, 0)));
}

// The three string built-ins differ only in their format: %c gives date and time, %x the date and
// %X the time, each in the style of the user's locale.
VEL_BUILTIN(F_DateDateTimeString) {
    FormatDate(result, args, argc, "%c");
}
VEL_BUILTIN(F_DateDateString) {
    FormatDate(result, args, argc, "%x");
}
VEL_BUILTIN(F_DateTimeString) {
    FormatDate(result, args, argc, "%X");
}

VEL_BUILTIN(F_DateDaysInMonth) {
    GetField(result, args, argc, 0,
             [](const tm& f) { return DaysInMonth(int64_t(f.tm_year) + 1900, f.tm_mon + 1); });
}
VEL_BUILTIN(F_DateDaysInYear) {
    GetField(result, args, argc, 365,
             [](const tm& f) { return IsLeapYear(int64_t(f.tm_year) + 1900) ? 366 : 365; });
}
VEL_BUILTIN(F_DateLeapYear) {
    GetField(result, args, argc, 0,
             [](const tm& f) { return IsLeapYear(int64_t(f.tm_year) + 1900) ? 1 : 0; });
}

// Both moments are split in the same zone, so the day changes at that zone's midnight. A value
// that can't be split counts as not today.
VEL_BUILTIN(F_DateIsToday) {
    tm day{}, today{};
    if (!SplitByZone(GivenReal(args, argc, 0), &day) || !SplitByZone(Now(), &today))
        return ValueSetReal(result, 0);
    SetTruth(result,
             day.tm_year == today.tm_year && day.tm_mon == today.tm_mon && day.tm_yday == today.tm_yday);
}

// Any number other than 0 selects UTC. Existing values stay the same numbers but read differently:
// one built as 12:00 local time, two hours ahead of UTC, has hour 10 after the switch.
VEL_BUILTIN(F_DateSetTimezone) {
    DateTimezoneUTC = GivenInt32(args, argc, 0) != 0;
    ValueSetReal(result, 0);
}

VEL_BUILTIN(F_DateGetTimezone) {
    ValueSetReal(result, DateTimezoneUTC ? 1 : 0);
}

namespace {
// The first three names share one function, so date_current_date and date_current_time also return
// the full moment, with both day and time in it.
const BuiltinRow DateBuiltins[] = {
    {"date_current_datetime", F_DateCurrentDateTime, 0, 0},
    {"date_current_date", F_DateCurrentDateTime, 0, 0},
    {"date_current_time", F_DateCurrentDateTime, 0, 0},
    {"date_create_datetime", F_DateCreateDateTime, 6, 0},
    {"date_create_date", F_DateCreateDate, 3, 0},
    {"date_create_time", F_DateCreateTime, 3, 0},
    {"date_valid_datetime", F_DateValidDateTime, 6, 0},
    {"date_valid_date", F_DateValidDate, 3, 0},
    {"date_valid_time", F_DateValidTime, 3, 0},
    {"date_inc_year", F_DateIncYear, 2, 0},
    {"date_inc_month", F_DateIncMonth, 2, 0},
    {"date_inc_week", F_DateIncWeek, 2, 0},
    {"date_inc_day", F_DateIncDay, 2, 0},
    {"date_inc_hour", F_DateIncHour, 2, 0},
    {"date_inc_minute", F_DateIncMinute, 2, 0},
    {"date_inc_second", F_DateIncSecond, 2, 0},
    {"date_get_year", F_DateGetYear, 1, 0},
    {"date_get_month", F_DateGetMonth, 1, 0},
    {"date_get_week", F_DateGetWeek, 1, 0},
    {"date_get_day", F_DateGetDay, 1, 0},
    {"date_get_hour", F_DateGetHour, 1, 0},
    {"date_get_minute", F_DateGetMinute, 1, 0},
    {"date_get_second", F_DateGetSecond, 1, 0},
    {"date_get_weekday", F_DateGetWeekday, 1, 0},
    {"date_get_day_of_year", F_DateGetDayOfYear, 1, 0},
    {"date_get_hour_of_year", F_DateGetHourOfYear, 1, 0},
    {"date_get_minute_of_year", F_DateGetMinuteOfYear, 1, 0},
    {"date_get_second_of_year", F_DateGetSecondOfYear, 1, 0},
    {"date_year_span", F_DateYearSpan, 2, 0},
    {"date_month_span", F_DateMonthSpan, 2, 0},
    {"date_week_span", F_DateWeekSpan, 2, 0},
    {"date_day_span", F_DateDaySpan, 2, 0},
    {"date_hour_span", F_DateHourSpan, 2, 0},
    {"date_minute_span", F_DateMinuteSpan, 2, 0},
    {"date_second_span", F_DateSecondSpan, 2, 0},
    {"date_compare_datetime", F_DateCompareDateTime, 2, 0},
    {"date_compare_date", F_DateCompareDate, 2, 0},
    {"date_compare_time", F_DateCompareTime, 2, 0},
    {"date_date_of", F_DateDateOf, 1, 0},
    {"date_time_of", F_DateTimeOf, 1, 0},
    {"date_datetime_string", F_DateDateTimeString, 1, 0},
    {"date_date_string", F_DateDateString, 1, 0},
    {"date_time_string", F_DateTimeString, 1, 0},
    {"date_days_in_month", F_DateDaysInMonth, 1, 0},
    {"date_days_in_year", F_DateDaysInYear, 1, 0},
    {"date_leap_year", F_DateLeapYear, 1, 0},
    {"date_is_today", F_DateIsToday, 1, 0},
    {"date_set_timezone", F_DateSetTimezone, 1, 0},
    {"date_get_timezone", F_DateGetTimezone, 0, 0},
};
} // namespace

// The table is private to its source file, so Function_Misc_Init calls this to place the date rows
// between the variable and debug ones.
void Function_Misc_AddDateBuiltins() {
    BuiltinRows_Add(DateBuiltins);
}
