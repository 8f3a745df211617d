#pragma once
// Dates of the script-object runtime: time values (milliseconds since 1 January 1970, UTC, as a double; NaN
// for an invalid date) with the calendar arithmetic of the fifth edition of ECMAScript, Date objects, the
// Date constructor with "now", "UTC" and "parse", and the prototype, of which only toISOString is provided.
// There is no time zone: local time is UTC, whatever TZ says.

#include <cstdint>

struct ScriptValue;
class CInstance;
class CScriptRef;
class QQObjectBase;

// The Date prototype (null until Date_Setup).
extern QQObjectBase* JS_DatePrototype;
// The invalid time value (NaN), set by Date_Setup.
extern double Date_InvalidTime;

constexpr double MS_PER_DAY = 86400000.0;

double Date_DaysInYear(double year);
double Date_DayFromYear(double year);
double Date_TimeFromYear(double year);
double Date_YearFromTime(double time);
double Date_DayWithinYear(double time);
// Month 0 to 11 (-1 outside a year).
double Date_MonthFromTime(double time);
double Date_DateFromTime(double time);
double Date_MakeTime(double hour, double minute, double second, double millisecond);
double Date_MakeDay(double year, double month, double date);
double Date_MakeDate(double day, double time);
double Date_TimeClip(double time);
// The time value of a date text: YYYY-MM-DDTHH:mm:ss:sss followed by +HH:mm or -HH:mm, read as far as it
// fits; fields not read keep 1970-01-01T00:00:00:000 and offset 0.
double Date_ParseText(const char* text);

// result := a new Date object holding the time value.
QQObjectBase* Date_Make(ScriptValue* result, double time);
// `new Date(...)`.
void Date_Construct(ScriptValue* result, CScriptRef* function, CInstance* other, int32_t argc,
                    ScriptValue* args);
// `Date(...)`: makes the Date, then converts it to a string, which throws (toString is not provided).
void Date_Call(ScriptValue* result, CInstance* self, CInstance* other, int32_t argc, ScriptValue* args);
// Date.now, Date.UTC and Date.parse: numbers.
void Date_Now(ScriptValue* result, CInstance* self, CInstance* other, int32_t argc, ScriptValue* args);
void Date_UTC(ScriptValue* result, CInstance* self, CInstance* other, int32_t argc, ScriptValue* args);
void Date_Parse(ScriptValue* result, CInstance* self, CInstance* other, int32_t argc, ScriptValue* args);
void DateProto_ToISOString(ScriptValue* result, CInstance* self, CInstance* other, int32_t argc,
                           ScriptValue* args);
// Throws the ReferenceError "unimplemented function": the library's functions that are not provided.
void JS_Unimplemented(ScriptValue* result, CInstance* self, CInstance* other, int32_t argc,
                      ScriptValue* args);

void Date_Setup();
