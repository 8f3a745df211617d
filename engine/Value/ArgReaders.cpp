/*
 * Turns the script values passed to a built-in into plain C++ types. Each reader switches on the
 * kind of one argument, converts the kinds it accepts, and otherwise reports the mismatch and
 * returns a fallback such as 0, false, -1 or null. The 32-bit and 64-bit integer readers share
 * ReadInteger and differ in how they truncate. ArgString also prints values that are not strings
 * into a ring of texts owned here, so its callers free nothing.
 */
#include "Value/ArgReaders.h"
#include "Code/Code_Function.h"
#include "Value/RuntimeError.h"
#include "Value/ValueConversion.h"
#include "Javascript/JS_Conversion.h"
#include "Platform/MemoryManager.h"
#include <cmath>

BuiltinFunctionEntry* CurrentBuiltin = nullptr;

namespace {

void ReportArgumentKind(const char* expecting, const ScriptValue* args, int32_t index) {
    // CurrentBuiltin may be null when a reader runs outside a built-in; the message then has an
    // empty name.
    const char* name = CurrentBuiltin ? CurrentBuiltin->name : "";
    // Positions are counted from 1 in the message, from 0 in the code.
    RuntimeError("%s argument %d incorrect type (%s) expecting %s", name, index + 1,
                 ValueKindName(&args[index]), expecting);
}

// Strings and objects read as numbers through the script-object conversion; text that does not parse
// gives NaN (or 0 for a refused value).
double ConvertedNumber(const ScriptValue* value) {
    ScriptValue number;
    ValueSetReal(&number, 0.0);
    JS_ToNumber(&number, value);
    return number.real;
}

bool IsFinite(double real) {
    return std::isfinite(real);
}

// The integer readers take numbers and bools as they are and strings and objects through the conversion.
bool ReadsAsNumber(const ScriptValue* value, double* real) {
    // On false, the output number has not been written and must not be read.
    switch (ValueKind(value)) {
    case VALUE_REAL:
    case VALUE_BOOL:
        *real = value->real;
        return true;
    case VALUE_STRING:
    case VALUE_OBJECT:
        *real = ConvertedNumber(value);
        return true;
    default:
        return false;
    }
}

// An integer reader: a number truncates toward zero (NaN and infinities read as 0), an integer is cast.
template <typename Int, typename Truncate>
Int ReadInteger(ScriptValue* args, int32_t index, Truncate truncate, const char* expecting) {
    ScriptValue* value = &args[index];
    double real;
    // The finite test comes before the cast, because NaN and infinity have no integer value. A
    // real of -2.7 gives -2 in a signed reader.
    if (ReadsAsNumber(value, &real)) return IsFinite(real) ? static_cast<Int>(truncate(real)) : Int(0);
    switch (ValueKind(value)) {
    case VALUE_INT32:
        return static_cast<Int>(value->i32);
    case VALUE_INT64:
        return static_cast<Int>(value->i64);
    // The fallback 0 is also a valid reading, so the caller cannot tell the two apart by the
    // result.
    default:
        ReportArgumentKind(expecting, args, index);
        return 0;
    }
}

// Printed argument texts, reclaimed once the ring comes round again.
constexpr int PrintedTextCount = 64;
char* PrintedTexts[PrintedTextCount];
int NextPrintedText = 0;

const char* PrintArgument(ScriptValue* value) {
    int32_t capacity = 16;
    char* start =
        static_cast<char*>(MemoryManager_Alloc(uint32_t(capacity), "Files/Code/Code_Main", __LINE__, true));
    char* position = start;
    // Printing receives the address of start as well as the capacity, so the block may be replaced
    // by a larger one. Return and store start as it is after the call; position has moved on.
    ValuePrint(&position, &start, &capacity, value);
    // The slot about to be reused still owns its old text: the 65th print frees the first. Several
    // arguments printed for one call therefore stay valid side by side.
    MemoryManager_Free(PrintedTexts[NextPrintedText]);
    PrintedTexts[NextPrintedText] = start;
    NextPrintedText = (NextPrintedText + 1) % PrintedTextCount;
    return start;
}

} // namespace

// Integers and pointers are cut to their low 32 bits, so an INT64 of 0x100000005 reads as 5. Bools
// and strings are refused here, with -1 as the fallback.
int32_t ArgNumberOrPointer(ScriptValue* args, int32_t index) {
    ScriptValue* value = &args[index];
    switch (ValueKind(value)) {
    case VALUE_REAL:
        return TruncateToInt32(value->real);
    case VALUE_PTR:
    case VALUE_INT32:
    case VALUE_INT64:
        return static_cast<int32_t>(value->i64);
    default:
        ReportArgumentKind("a Number or Pointer", args, index);
        return -1;
    }
}

bool ArgBool(ScriptValue* args, int32_t index) {
    ScriptValue* value = &args[index];
    switch (ValueKind(value)) {
    case VALUE_REAL:
        // A real is true above one half: 0.5 and -1 are false, 0.6 is true. A bool is true for
        // anything but zero, and integers must be positive.
        return value->real > 0.5;
    case VALUE_BOOL:
        return !(value->real == 0.0);
    case VALUE_INT32:
        return value->i32 > 0;
    case VALUE_INT64:
        return value->i64 > 0;
    default:
        ReportArgumentKind("a Number (QQGB)", args, index);
        return false;
    }
}

int32_t ArgInt32(ScriptValue* args, int32_t index) {
    return ReadInteger<int32_t>(args, index, TruncateToInt32, "a Number (QQGI32)");
}

uint32_t ArgUInt32(ScriptValue* args, int32_t index) {
    // Through the 64-bit truncation, so that 4294967295.0 reads whole and -1 reads as 0xFFFFFFFF.
    return ReadInteger<uint32_t>(
        args, index, [](double real) { return static_cast<uint32_t>(TruncateToInt64(real)); },
        "a Number (QQGU32)");
}

// An INT64 argument never passes through a double, so 9007199254740993 arrives exact, where a real
// could not hold it.
int64_t ArgInt64(ScriptValue* args, int32_t index) {
    return ReadInteger<int64_t>(args, index, TruncateToInt64, "a Number");
}

double ArgReal(ScriptValue* args, int32_t index) {
    ScriptValue* value = &args[index];
    switch (ValueKind(value)) {
    case VALUE_REAL:
    case VALUE_BOOL:
        // NaN and infinities become 0.0 for numbers and bools. Converted strings and objects are
        // returned unfiltered, so text that does not parse can still give NaN.
        return IsFinite(value->real) ? value->real : 0.0;
    case VALUE_STRING:
    case VALUE_OBJECT:
        return ConvertedNumber(value);
    case VALUE_INT32:
        return value->i32;
    case VALUE_INT64:
        return double(value->i64);
    default:
        ReportArgumentKind("a Number (QQGR)", args, index);
        return 0.0;
    }
}

// Unlike ArgReal, strings and objects are reported as errors instead of being converted.
float ArgFloat(ScriptValue* args, int32_t index) {
    ScriptValue* value = &args[index];
    switch (ValueKind(value)) {
    case VALUE_REAL:
    case VALUE_BOOL:
        return IsFinite(value->real) ? static_cast<float>(value->real) : 0.0f;
    case VALUE_INT32:
        return static_cast<float>(value->i32);
    case VALUE_INT64:
        return static_cast<float>(value->i64);
    default:
        ReportArgumentKind("a Number (QQGF)", args, index);
        return 0.0f;
    }
}

const char* ArgString(ScriptValue* args, int32_t index) {
    ScriptValue* value = &args[index];
    switch (ValueKind(value)) {
    case VALUE_STRING:
        // The text is borrowed from the argument, so it is valid only while that string lives. A
        // string value without a record gives null, which callers must expect.
        return value->str ? value->str->text : nullptr;
    case VALUE_REAL:
    case VALUE_OBJECT:
    case VALUE_INT32:
    case VALUE_INT64:
    case VALUE_BOOL:
        return PrintArgument(value);
    default:
        ReportArgumentKind("a String (QQGS)", args, index);
        return nullptr;
    }
}

ScriptValue* ArgArrayElementPtr(ScriptValue* value, int32_t index) {
    uint32_t kind = ValueKind(value);
    // An unset value raises an error, while any other kind that is not an array gives null without
    // a message.
    if (kind == VALUE_UNSET) {
        RuntimeError("ARRAY argument is unset");
        return nullptr;
    }
    return kind == VALUE_ARRAY ? ArrayRecordElement(value->arr, index) : nullptr;
}
