/*
 * Keeps dates as one number, milliseconds since the start of 1970 in UTC, and does the calendar
 * arithmetic on it. Incoming fields pass through Date_MakeDay and Date_MakeTime, are joined by
 * Date_MakeDate and, when given as numbers, limited by Date_TimeClip; the way back derives the
 * year first, then the day in the year, month and date. Date_InvalidTime runs through the
 * arithmetic as the mark of an unusable date. Date_Setup must run before a date object is made,
 * because Date_Make takes its prototype from JS_DatePrototype.
 */
#include "Javascript/JS_Date.h"

#include <cmath>
#include <cstdio>
#include <ctime>
#include <initializer_list>
#include <string_view>
#include "Value/ArgReaders.h"
#include "Value/ScriptValue.h"
#include "Javascript/JS_Conversion.h"
#include "Javascript/JS_Exception.h"
#include "Javascript/JS_Function.h"
#include "Javascript/JS_Installer.h"
#include "Javascript/JS_Natives.h"
#include "Javascript/JS_Object.h"
#include "Javascript/JS_Text.h"
#include "Object/QQObjectBase.h"

QQObjectBase* JS_DatePrototype = nullptr;
double Date_InvalidTime = JS_NotANumber();

namespace {

constexpr double MS_PER_HOUR = 3600000.0;
constexpr double MS_PER_MINUTE = 60000.0;
constexpr double MS_PER_SECOND = 1000.0;
constexpr double TIME_LIMIT = 8.64e15;
// Days before each month in a year of 365 days; users add the leap day themselves from March
// (index 2) on.
const double MonthStarts[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};

bool AnyNotFinite(std::initializer_list<double> numbers) {
    for (double number : numbers)
        if (!std::isfinite(number)) return true;
    return false;
}

double LeapDays(double year) {
    return Date_DaysInYear(year) == 366 ? 1 : 0;
}

double CurrentTime() {
    // time counts whole seconds, so the millisecond part of the current time is always 0.
    return double(time(nullptr)) * 1000.0;
}

// The seven fields of the constructor and UTC: year, month, date (1 when absent), hours, minutes, seconds,
// milliseconds (0 when absent); a year from 0 to 99 means 1900 to 1999.
double TimeFromFields(int32_t argc, ScriptValue* args) {
    double fields[7] = {0, 0, 1, 0, 0, 0, 0};
    for (int32_t i = 0; i < 7 && i < argc; ++i)
        fields[i] = ArgReal(args, i);
    if (!std::isnan(fields[0]) && fields[0] >= 0 && fields[0] <= 99) fields[0] += 1900;
    // Reading the arguments can leave an exception propagating; the 0 is then just a filler and no
    // date is computed.
    if (JS_ExceptionUnwinding()) return 0;
    const double day = Date_MakeDay(fields[0], fields[1], fields[2]);
    return Date_TimeClip(Date_MakeDate(day, Date_MakeTime(fields[3], fields[4], fields[5], fields[6])));
}

// Reads exactly count decimal digits; false (the text not moved past what fits) when they are not there.
bool ReadDigits(UTF8Cursor* cursor, int32_t count, double* value) {
    double number = 0;
    for (int32_t i = 0; i < count; ++i) {
        const uint8_t* before = cursor->position;
        const uint32_t c = UTF8Cursor_Next(cursor);
        if (c < '0' || c > '9') {
            // The offending character is put back and value stays unwritten, so a field that is
            // cut short keeps the caller's default.
            cursor->position = before;
            return false;
        }
        number = number * 10 + (c - '0');
    }
    *value = number;
    return true;
}

// Reads one of the characters given, then count digits; false when either is not there.
bool ReadField(UTF8Cursor* cursor, const char* leads, int32_t count, double* value,
               uint32_t* lead = nullptr) {
    const uint8_t* before = cursor->position;
    const uint32_t c = UTF8Cursor_Next(cursor);
    bool matched = false;
    for (const char* l = leads; *l; ++l)
        matched = matched || c == uint32_t(*l);
    if (!matched) {
        cursor->position = before;
        return false;
    }
    if (lead) *lead = c;
    return ReadDigits(cursor, count, value);
}

// The remainder takes the divisor's sign, unlike fmod: -1 by 1000 gives 999, the millisecond just
// before 1970 began.
double FloorRemainder(double value, double divisor) {
    return value - std::floor(value / divisor) * divisor;
}

} // namespace

double Date_DaysInYear(double year) {
    if (std::fmod(year, 4) != 0) return 365;
    if (std::fmod(year, 100) == 0 && std::fmod(year, 400) != 0) return 365;
    return 366;
}

// Counts days from the start of 1970 to the start of the year; the three floors add the leap days
// passed, drop the centuries and restore every 400th year. For 1973 that is 3 * 365 + 1 = 1096,
// the 1 coming from 1972.
double Date_DayFromYear(double year) {
    return 365 * (year - 1970) + std::floor((year - 1969) / 4) - std::floor((year - 1901) / 100) +
           std::floor((year - 1601) / 400);
}

double Date_TimeFromYear(double year) {
    return MS_PER_DAY * Date_DayFromYear(std::floor(year));
}

double Date_YearFromTime(double time) {
    if (!std::isfinite(time)) return Date_InvalidTime;
    // The average year length gives only an estimate, which the loops correct until the time lies
    // within the year. At 365 days, the start of 1971, the quotient is just below 1 and the
    // estimate is 1970; the second loop moves it to 1971.
    double year = std::floor(time / (MS_PER_DAY * 365.2425)) + 1970;
    while (Date_TimeFromYear(year) > time)
        --year;
    while (Date_TimeFromYear(year + 1) <= time)
        ++year;
    return year;
}

// Zero-based: January 1 gives 0. Flooring keeps this right before 1970: time -1 is day -1, 1969
// starts at day -365, and the difference is 364, December 31.
double Date_DayWithinYear(double time) {
    return std::floor(time / MS_PER_DAY) - Date_DayFromYear(Date_YearFromTime(time));
}

// Zero-based month, or -1 for an invalid time: a NaN day fails each comparison and reaches the
// last return.
double Date_MonthFromTime(double time) {
    const double day = Date_DayWithinYear(time);
    const double leap = LeapDays(Date_YearFromTime(time));
    if (day < 0) return -1;
    if (day < 31) return 0;
    // Finds the first month whose successor starts after the day. Day 59 is below 59 + 1 in a leap
    // year, so it is in February (1); in a common year it goes on to March (2).
    for (int32_t month = 1; month < 12; ++month)
        if (day < (month == 11 ? 365 : MonthStarts[month + 1]) + leap) return month;
    return -1;
}

double Date_DateFromTime(double time) {
    const double day = Date_DayWithinYear(time);
    const double month = Date_MonthFromTime(time);
    if (month < 0) return Date_InvalidTime;
    if (month == 0) return day + 1;
    // February starts at day 31, so day 59 of a leap year gives 29. The leap day is subtracted
    // only from March on, in the last return.
    if (month == 1) return day - 30;
    return day - (MonthStarts[int32_t(month)] - 1) - LeapDays(Date_YearFromTime(time));
}

// Fields are floored but not limited to their usual ranges, so an excess carries over: 90 minutes
// count as an hour and a half.
double Date_MakeTime(double hour, double minute, double second, double millisecond) {
    if (AnyNotFinite({hour, minute, second, millisecond})) return Date_InvalidTime;
    return std::floor(hour) * MS_PER_HOUR + std::floor(minute) * MS_PER_MINUTE +
           std::floor(second) * MS_PER_SECOND + std::floor(millisecond);
}

double Date_MakeDay(double year, double month, double date) {
    if (AnyNotFinite({year, month, date})) return Date_InvalidTime;
    // Months outside 0 to 11 carry into the year: month 14 of 2023 becomes March (2) of 2024, and
    // month -1 becomes December of the year before. The leap day must therefore be looked up for
    // the adjusted year ym, not the one passed in.
    const double wholeMonth = std::floor(month);
    const double ym = std::floor(year) + std::floor(wholeMonth / 12);
    const int32_t mn = int32_t(FloorRemainder(wholeMonth, 12));
    const double monthStart = MonthStarts[mn] + (mn >= 2 ? LeapDays(ym) : 0);
    // The first of the month is date 1, hence the subtraction. A date past the month's end simply
    // runs on into the next month.
    return std::floor((Date_TimeFromYear(ym) + MS_PER_DAY * monthStart) / MS_PER_DAY) + std::floor(date) - 1;
}

double Date_MakeDate(double day, double time) {
    if (AnyNotFinite({day, time})) return Date_InvalidTime;
    return day * MS_PER_DAY + time;
}

double Date_TimeClip(double time) {
    // The limit itself, 8.64e15 in either direction, is still valid.
    if (!std::isfinite(time) || std::fabs(time) > TIME_LIMIT) return Date_InvalidTime;
    return std::floor(time);
}

double Date_ParseText(const char* text) {
    double year = 1970, month = 1, day = 1, hours = 0, minutes = 0, seconds = 0, milliseconds = 0;
    double offsetHours = 0, offsetMinutes = 0;
    uint32_t sign = '+';
    UTF8Cursor cursor;
    UTF8Cursor_Init(&cursor, text);
    // Each field is read only when every one before it was read whole.
    (void)(ReadDigits(&cursor, 4, &year) && ReadField(&cursor, "-", 2, &month) &&
           ReadField(&cursor, "-", 2, &day) && ReadField(&cursor, "T", 2, &hours) &&
           ReadField(&cursor, ":", 2, &minutes) && ReadField(&cursor, ":", 2, &seconds) &&
           ReadField(&cursor, ":", 3, &milliseconds) && ReadField(&cursor, "+-", 2, &offsetHours, &sign) &&
           ReadField(&cursor, ":", 2, &offsetMinutes));
    // The text counts months from 1 and Date_MakeDay from 0. For 2000-01-01T02:00:00:000+02:00 the
    // two hours of offset are taken off again, leaving midnight UTC.
    const double local = Date_MakeDate(Date_MakeDay(year, month - 1, day),
                                       Date_MakeTime(hours, minutes, seconds, milliseconds));
    // The text gives local time at the offset east of UTC: UTC is that time less the offset.
    const double offset = Date_MakeTime(offsetHours, offsetMinutes, 0, 0);
    return sign == '-' ? local + offset : local - offset;
}

// The time is stored as a real under JS_PRIMITIVE_VALUE, the key and kind that
// DateProto_ToISOString looks for.
QQObjectBase* Date_Make(ScriptValue* result, double time) {
    QQObjectBase* date = JS_NewObject(result);
    date->prototype = JS_DatePrototype;
    date->className = "Date";
    date->AddReal(JS_PRIMITIVE_VALUE, time, 0);
    return date;
}

// The argument count chooses the meaning: none is the current time, a single string is parsed,
// another single value is the time itself, and two or more are calendar fields.
void Date_Construct(ScriptValue* result, CScriptRef*, CInstance*, int32_t argc, ScriptValue* args) {
    double time;
    if (argc == 0)
        time = CurrentTime();
    else if (argc == 1)
        time = ValueKind(&args[0]) == VALUE_STRING ? Date_ParseText(ArgString(args, 0)) : ArgReal(args, 0);
    else
        time = TimeFromFields(argc, args);
    Date_Make(result, time);
}

void Date_Call(ScriptValue* result, CInstance*, CInstance* other, int32_t argc, ScriptValue* args) {
    ScriptValue date;
    Date_Construct(&date, nullptr, other, argc, args);
    JSText text;
    // The result is written only when the conversion succeeds; after a failure it stays as the
    // caller left it.
    if (JS_ToString(&text.value, &date) == JS_CONVERT_DONE) ValueCopy(result, &text.value);
}

void Date_Now(ScriptValue* result, CInstance*, CInstance*, int32_t, ScriptValue*) {
    ValueSetReal(result, CurrentTime());
}

void Date_UTC(ScriptValue* result, CInstance*, CInstance*, int32_t argc, ScriptValue* args) {
    ValueSetReal(result, TimeFromFields(argc, args));
}

void Date_Parse(ScriptValue* result, CInstance*, CInstance*, int32_t argc, ScriptValue* args) {
    const char* text = argc > 0 ? ArgString(args, 0) : nullptr;
    ValueSetReal(result, Date_ParseText(text ? text : ""));
}

void DateProto_ToISOString(ScriptValue* result, CInstance* self, CInstance*, int32_t, ScriptValue*) {
    QQObjectBase* date = JS_ThisObject(self);
    const int32_t id = date ? JS_PropertyId(date, JS_PRIMITIVE_VALUE, false) : -1;
    const ScriptValue* cell = id < 0 ? nullptr : date->FindSlotInMap(id);
    // A date beyond the time-value range has no calendar fields to print.
    if (!cell || ValueKind(cell) != VALUE_REAL || !std::isfinite(cell->real) ||
        std::fabs(cell->real) > TIME_LIMIT) {
        JS_ThrowRangeError("NoMessage");
        return;
    }
    const double t = cell->real;
    // Fields by floor division, so times before 1970 print as the clock shows them.
    const int32_t milliseconds = int32_t(FloorRemainder(t, MS_PER_SECOND));
    const int32_t seconds = int32_t(FloorRemainder(std::floor(t / MS_PER_SECOND), 60));
    const int32_t minutes = int32_t(FloorRemainder(std::floor(t / MS_PER_MINUTE), 60));
    const int32_t hours = int32_t(FloorRemainder(std::floor(t / MS_PER_HOUR), 24));
    char text[1024];
    // Date_MonthFromTime counts from 0, so 1 is added for the printed month. The range test above
    // also keeps the year small enough for the cast to int32_t.
    snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", int32_t(Date_YearFromTime(t)),
             int32_t(Date_MonthFromTime(t)) + 1, int32_t(Date_DateFromTime(t)), hours, minutes, seconds,
             milliseconds);
    ValueMakeString(result, text);
}

void JS_Unimplemented(ScriptValue*, CInstance*, CInstance*, int32_t, ScriptValue*) {
    JS_ThrowReferenceError("unimplemented function");
}

void Date_Setup() {
    Date_InvalidTime = JS_NotANumber();
    QQObjectBase* prototype = JS_NewKindPrototype("Date");
    // Published before the constructor is linked, so a date built by script already finds its
    // prototype.
    JS_DatePrototype = prototype;
    static const char* const methods[] = {
        "toString",
        "toDateString",
        "toTimeString",
        "toLocaleString",
        "toLocaleDateString",
        "toLocaleTimeString",
        "valueOf",
        "getTime",
        "getFullYear",
        "getUTCFullYear",
        "getMonth",
        "getUTCMonth",
        "getDate",
        "getUTCDate",
        "getDay",
        "getUTCDay",
        "getHours",
        "getUTCHours",
        "getMinutes",
        "getUTCMinutes",
        "getSeconds",
        "getUTCSeconds",
        "getMilliseconds",
        "getUTCMilliseconds",
        "getTimezoneOffset",
        "setTime",
        "setMilliseconds",
        "setUTCMilliseconds",
        "setSeconds",
        "setUTCSeconds",
        "setMinutes",
        "setUTCMinutes",
        "setHours",
        "setUTCHours",
        "setDate",
        "setUTCDate",
        "setMonth",
        "setUTCMonth",
        "setFullYear",
        "setUTCFullYear",
        "toUTCString",
        "toISOString",
        "toJSON",
    };
    for (const char* name : methods) {
        // The function is picked by comparing names, so giving another method its own code means
        // extending this choice as well as defining the function.
        const bool iso = std::string_view(name) == "toISOString";
        JS_AddMethod(prototype, name, iso ? DateProto_ToISOString : JS_Unimplemented, 0,
                     JS_PROPERTY_CONFIGURABLE | JS_PROPERTY_WRITABLE);
    }
    CScriptRef* constructor = JS_NewConstructor(Date_Call, Date_Construct, 7);
    JS_AddMethod(constructor, "now", Date_Now, 0, 0);
    JS_AddMethod(constructor, "UTC", Date_UTC, 7, 0);
    JS_AddMethod(constructor, "parse", Date_Parse, 0, 0);
    JS_LinkConstructor(constructor, prototype, "Date", 0, JS_PROPERTY_CONFIGURABLE | JS_PROPERTY_WRITABLE);
}
