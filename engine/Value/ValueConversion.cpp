/*
 * Turns script values into C numbers, pointers, truth values and printed text. The conversions
 * first swap an array for the value its first elements lead to, then choose a rule by kind and
 * hand refused kinds to RefuseKind. Printing goes through ValuePrint, which writes into the
 * caller's block and grows it on the way, nested values included. The numbering in Pass and the
 * set OpenArrays are shared by nested prints and keep an array that holds itself from printing
 * without end. ValueToText prints into a temporary block and appends the outcome to a TextBuffer.
 */
#include "Value/ValueConversion.h"
#include "Value/RuntimeError.h"
#include "Javascript/JS_Conversion.h"
#include "Javascript/JS_Function.h"
#include "Javascript/JS_Object.h"
#include "Object/QQObjectBase.h"
#include "Platform/MemoryManager.h"
#include <cinttypes>
#include <cstdarg>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unordered_set>
#include <vector>

namespace {

// Element-0 chains deeper than this are taken for a loop and convert as undefined.
constexpr int MaxArrayDescent = 64;

// Arrays convert through element 0 (made when missing); nested arrays go down again. Null when the chain
// of first elements comes back to an array it passed (before it could copy its way round the loop).
ScriptValue* ConvertedElement(ScriptValue* value) {
    const ArrayRecord* passed[MaxArrayDescent];
    for (int depth = 0; ValueKind(value) == VALUE_ARRAY; depth++) {
        if (depth == MaxArrayDescent) return nullptr;
        // Arrays without a record share a null arr, so a null match says nothing about a loop and
        // is left out.
        for (int k = 0; k < depth; k++)
            if (passed[k] == value->arr && value->arr) return nullptr;
        passed[depth] = value->arr;
        value = ValueArrayElementRef(value, 0);
    }
    return value;
}

// A string value may have no record, so callers have to handle null as well as empty text.
const char* StringText(const ScriptValue* value) {
    return value->str ? value->str->text : nullptr;
}

// C strtol with a 32-bit long: out-of-range texts saturate.
int32_t ParseInt32(const char* text) {
    // strtoll stops at the first character that is not part of the number: "12abc" gives 12, and
    // text without a number gives 0. "3000000000" fits 64 bits and is then clamped to 2147483647.
    long long parsed = strtoll(text, nullptr, 10);
    if (parsed > INT32_MAX) return INT32_MAX;
    if (parsed < INT32_MIN) return INT32_MIN;
    return static_cast<int32_t>(parsed);
}

// conversion: the name the messages give it ("REAL", "I32", "I64", "PTR", "bool").
void RefuseKind(const char* conversion, const ScriptValue* value) {
    if (ValueKind(value) == VALUE_UNSET)
        RuntimeError("%s argument is unset", conversion);
    else
        RuntimeError("%s argument incorrect type %d", conversion, int(ValueKind(value)));
}

// The integer conversions differ only in width, text parsing and the name in their messages.
struct Int32Conversion {
    using Int = int32_t;
    static constexpr const char* name = "I32";
    // Reals don't saturate as texts do: 3000000000.0 becomes INT32_MIN, while the text
    // "3000000000" becomes INT32_MAX.
    static Int FromReal(double real) { return TruncateToInt32(real); }
    static Int FromText(const char* text) { return ParseInt32(text); }
};
struct Int64Conversion {
    using Int = int64_t;
    static constexpr const char* name = "I64";
    static Int FromReal(double real) { return TruncateToInt64(real); }
    static Int FromText(const char* text) { return strtoll(text, nullptr, 10); }
};

template <typename Conversion> typename Conversion::Int ConvertToInteger(ScriptValue* value) {
    using Int = typename Conversion::Int;
    value = ConvertedElement(value);
    if (!value) return 0;
    switch (ValueKind(value)) {
    case VALUE_REAL:
    case VALUE_BOOL:
        // A bool keeps its value in the real member, so both kinds share this path.
        return Conversion::FromReal(value->real);
    case VALUE_STRING: {
        const char* text = StringText(value);
        return text ? Conversion::FromText(text) : 0;
    }
    case VALUE_PTR:
        return static_cast<Int>(reinterpret_cast<intptr_t>(value->ptr));
    case VALUE_UNDEFINED:
        return 0;
    case VALUE_INT32:
        return value->i32;
    case VALUE_INT64:
        // Narrowing to 32 bits keeps the low half and doesn't saturate: 4294967297 becomes 1.
        return static_cast<Int>(value->i64);
    default:
        RefuseKind(Conversion::name, value);
        return 0;
    }
}

} // namespace

// The inline ValueToReal answers plain numbers itself; the real case is still needed here because
// an array's element may be one. A pointer is refused, though the integer conversions accept it.
double ValueToRealOther(ScriptValue* value) {
    value = ConvertedElement(value);
    if (!value) return 0.0;
    switch (ValueKind(value)) {
    case VALUE_REAL:
    case VALUE_BOOL:
        return value->real;
    case VALUE_STRING: {
        const char* text = StringText(value);
        return text ? atof(text) : 0.0;
    }
    case VALUE_UNDEFINED:
        return 0.0;
    case VALUE_INT32:
        return value->i32;
    case VALUE_INT64:
        // Above 2^53 a double can't hold every integer: 9007199254740993 becomes 9007199254740992.
        return double(value->i64);
    default:
        RefuseKind("REAL", value);
        return 0.0;
    }
}

int32_t ValueToInt32Other(ScriptValue* value) {
    return ConvertToInteger<Int32Conversion>(value);
}

int64_t ValueToInt64Other(ScriptValue* value) {
    return ConvertToInteger<Int64Conversion>(value);
}

intptr_t ValueToPointer(ScriptValue* value) {
    value = ConvertedElement(value);
    if (!value) return 0;
    switch (ValueKind(value)) {
    case VALUE_REAL:
    case VALUE_BOOL:
        return static_cast<intptr_t>(TruncateToInt64(value->real));
    case VALUE_STRING: {
        const char* text = StringText(value);
        // Text is read as hexadecimal, with or without a prefix: "1F" and "0x1F" both give 31, and
        // "10" gives 16.
        return text ? static_cast<intptr_t>(strtoll(text, nullptr, 16)) : 0;
    }
    case VALUE_PTR:
    // Objects give their address here, while the integer conversions refuse them.
    case VALUE_OBJECT:
        return reinterpret_cast<intptr_t>(value->ptr);
    case VALUE_UNDEFINED:
        return 0;
    case VALUE_INT32:
        return value->i32;
    case VALUE_INT64:
        return static_cast<intptr_t>(value->i64);
    default:
        RefuseKind("PTR", value);
        return 0;
    }
}

// The test is for a positive value, not a nonzero one: -1 and 0.5 are both false. Text counts by
// the number it starts with, so "0.7" is true and "true" is false.
bool ValueToBool(ScriptValue* value) {
    if (ValueKind(value) == VALUE_REAL) return value->real > 0.5;
    value = ConvertedElement(value);
    if (!value) return false;
    switch (ValueKind(value)) {
    case VALUE_REAL:
    case VALUE_BOOL:
        return value->real > 0.5;
    case VALUE_STRING: {
        const char* text = StringText(value);
        return text ? atof(text) > 0.5 : false;
    }
    case VALUE_PTR:
        return reinterpret_cast<intptr_t>(value->ptr) > 0;
    case VALUE_UNDEFINED:
        return false;
    case VALUE_INT32:
        return value->i32 > 0;
    case VALUE_INT64:
        return value->i64 > 0;
    default:
        RefuseKind("bool", value);
        return false;
    }
}

// Nothing is converted: a kind other than string gives null. The text belongs to the value's
// string record and must not be used after that record is gone.
const char* ValueGetStringText(const ScriptValue* value) {
    return ValueKind(value) == VALUE_STRING ? StringText(value) : nullptr;
}

const char* ValueKindName(const ScriptValue* value) {
    // The kind number is the index, so the order here has to follow the kind constants.
    static const char* const names[] = {"number",    "string",   "array", "ptr",  "vec3",
                                        "undefined", "object",   "int32", "vec4", "vec44",
                                        "int64",     "accessor", "null",  "bool", "iterator"};
    uint32_t kind = ValueKind(value);
    if (kind == VALUE_OBJECT && value->obj && JS_IsFunction(value->obj)) return "method";
    return kind < sizeof names / sizeof names[0] ? names[kind] : "unknown";
}

// --- printing -----------------------------------------------------------------------------------------

namespace {

// counter numbers the values as they are printed, depth counts those still open, and startStamp is
// the lowest visitStamp that counts as already printed.
struct PrintPass {
    uint32_t counter = 0;
    uint32_t depth = 0;
    uint32_t startStamp = 0;
};
PrintPass Pass;

// The arrays being printed right now: one met again inside itself prints as "{  }".
std::unordered_set<const ArrayRecord*> OpenArrays;

// Points at the caller's own three variables, so when a nested print moves the block, the outer
// levels see the new place.
struct PrintCursor {
    char** position;
    char** start;
    int32_t* capacity;
};

void AppendPiece(const PrintCursor& cursor, const char* piece) {
    size_t pieceLength = strlen(piece);
    // Kept as an offset, because the reallocation may move the block and leave *position pointing
    // into the old one.
    int64_t used = *cursor.position - *cursor.start;
    int64_t needed = used + 1 + int64_t(pieceLength);
    if (*cursor.capacity < needed) {
        // With capacity 256 and 250 bytes used, a 10-character piece needs 261, so the block
        // doubles to 512. A 600-character piece needs 851, more than the double, and the block
        // becomes 852.
        int64_t grown = int64_t(*cursor.capacity) * 2;
        if (grown <= needed + 1) grown = needed + 1;
        *cursor.start =
            static_cast<char*>(MemoryManager_ReAlloc(*cursor.start, uint32_t(grown), CodeMainTag, __LINE__));
        *cursor.position = *cursor.start + used;
        *cursor.capacity = int32_t(grown);
    }
    // The terminator is copied but not counted in the position, so the next piece overwrites it.
    memcpy(*cursor.position, piece, pieceLength + 1);
    *cursor.position += pieceLength;
}

void AppendNumber(const PrintCursor& cursor, double real) {
    if (std::isnan(real)) {
        AppendPiece(cursor, "NaN");
        return;
    }
    // A real equal to its truncation prints without decimals: 3.0 gives "3", 2.5 gives "2.50". For
    // 1e300 the truncation yields the lowest int64, which doesn't match, so it takes the "%.2f"
    // path, where 512 bytes hold even the longest double.
    int64_t whole = TruncateToInt64(real);
    if (double(whole) == real) {
        char text[256];
        snprintf(text, sizeof text, "%" PRId64, whole);
        AppendPiece(cursor, text);
    } else {
        char text[512];
        snprintf(text, sizeof text, "%.2f", real);
        AppendPiece(cursor, text);
    }
}

// Writes "{ " and answers whether the array's rows are printed: not when it was printed since the
// pass's start stamp or is being printed right now.
bool OpenArrayForPrint(const PrintCursor& cursor, ArrayRecord* record) {
    AppendPiece(cursor, "{ ");
    // The stamp catches a repeat within the current stretch of printing. OpenArrays catches an
    // enclosing array whose stamp has fallen behind because AppendArray moved the start stamp
    // forward.
    if (!record || record->visitStamp >= Pass.startStamp || OpenArrays.count(record)) return false;
    record->visitStamp = Pass.counter;
    OpenArrays.insert(record);
    return true;
}

struct ArrayPrintFrame {
    ArrayRecord* record;
    int32_t row;
    int32_t column; // -1 before the row's "{ "
};

// Nested arrays are walked with a list of frames, not the call stack, so no depth of nesting can
// overflow it; each nested array counts as a value printed, as a value of any other kind does.
void AppendArray(const PrintCursor& cursor, ArrayRecord* root) {
    // A single row of 1 and 2 prints as "{ { 1,2 },  }"; a refused or missing record prints as "{
    // }".
    if (!OpenArrayForPrint(cursor, root)) {
        AppendPiece(cursor, " }");
        return;
    }
    std::vector<ArrayPrintFrame> frames{{root, 0, -1}};
    while (!frames.empty()) {
        ArrayPrintFrame& frame = frames.back();
        if (frame.row >= frame.record->rowCount) {
            // Has to come before pop_back, which ends the life of frame.
            OpenArrays.erase(frame.record);
            frames.pop_back();
            AppendPiece(cursor, " }");
            // A nested array raised depth when it was opened; the root's share is taken back by
            // ValuePrint.
            if (!frames.empty()) Pass.depth--;
            continue;
        }
        const ArrayRow& row = frame.record->rows[frame.row];
        if (frame.column < 0) {
            AppendPiece(cursor, "{ ");
            frame.column = 0;
        }
        if (frame.column >= row.length) {
            AppendPiece(cursor, " }, ");
            frame.row++;
            frame.column = -1;
            continue;
        }
        if (frame.column > 0) {
            AppendPiece(cursor, ",");
            // Lets an array print again as a later sibling. For A = [B, B] with B = [7], A gets
            // stamp 1, B 2 and the 7 gets 3; the start then moves to 3, so B's stamp 2 no longer
            // blocks it.
            Pass.startStamp = Pass.counter;
        }
        // The column advances before the push below, since push_back may relocate the frames and
        // leave frame dangling.
        ScriptValue* element = &row.values[frame.column++];
        if (ValueKind(element) != VALUE_ARRAY) {
            ValuePrint(cursor.position, cursor.start, cursor.capacity, element);
            continue;
        }
        Pass.counter++;
        Pass.depth++;
        if (OpenArrayForPrint(cursor, element->arr)) {
            frames.push_back({element->arr, 0, -1});
        } else {
            AppendPiece(cursor, " }");
            Pass.depth--;
        }
    }
}

void AppendFormatted(const PrintCursor& cursor, const char* format, ...)
    __attribute__((format(printf, 2, 3)));
void AppendFormatted(const PrintCursor& cursor, const char* format, ...) {
    char text[256];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof text, format, args);
    va_end(args);
    AppendPiece(cursor, text);
}

// A script object prints as what its own "toString" returns, once in a pass (an object that holds itself
// prints nothing the second time).
void AppendObject(const PrintCursor& cursor, QQObjectBase* object) {
    if (!object) {
        AppendPiece(cursor, "null");
        return;
    }
    if (object->visitStamp >= Pass.startStamp) return;
    // Stamped before the script runs, so a toString that passes its own object straight back to
    // ValuePrint stops at the test above.
    object->visitStamp = Pass.counter;
    ScriptValue method;
    ValueSetUndefined(&method);
    JS_GetProperty(object, &method, "toString");
    if (JS_IsCallable(&method)) {
        ScriptValue text;
        ValueSetUndefined(&text);
        text.kind = VALUE_UNSET;
        JS_Call(object, &text, &method, 0, nullptr);
        // A result that isn't a string adds nothing. The text is copied out before ValueFree
        // releases it.
        if (ValueKind(&text) == VALUE_STRING && StringText(&text)) AppendPiece(cursor, StringText(&text));
        ValueFree(&text);
    }
    ValueFree(&method);
}

} // namespace

void ValuePrint(char** position, char** start, int32_t* capacity, ScriptValue* value) {
    Pass.counter++;
    // Only an outermost call opens a pass; calls from AppendArray arrive with depth above 0 and
    // must keep the current start stamp.
    if (Pass.depth == 0) Pass.startStamp = Pass.counter;
    Pass.depth++;
    PrintCursor cursor{position, start, capacity};
    switch (ValueKind(value)) {
    case VALUE_REAL:
        AppendNumber(cursor, value->real);
        break;
    case VALUE_BOOL:
        // Any nonzero value prints "1", whereas ValueToBool asks for more than 0.5.
        AppendPiece(cursor, value->real == 0.0 ? "0" : "1");
        break;
    case VALUE_STRING:
        if (StringText(value)) AppendPiece(cursor, StringText(value));
        break;
    case VALUE_INT32:
        AppendFormatted(cursor, "%d", value->i32);
        break;
    case VALUE_INT64:
        AppendFormatted(cursor, "%" PRId64, value->i64);
        break;
    case VALUE_PTR:
        AppendFormatted(cursor, "%p", value->ptr);
        break;
    case VALUE_UNDEFINED:
        AppendPiece(cursor, "undefined");
        break;
    case VALUE_OBJECT:
        AppendObject(cursor, value->obj);
        break;
    case VALUE_ARRAY:
        AppendArray(cursor, value->arr);
        break;
    case VALUE_UNSET:
        RuntimeError("STRING argument is unset");
        break;
    // The remaining kinds add no text and raise no error.
    default:
        break;
    }
    Pass.depth--;
}

// --- text buffers -------------------------------------------------------------------------------------

char* TextBufferReserve(TextBuffer* buffer, int32_t n) {
    // The caller advances length after writing; the returned pointer holds only until the buffer
    // next grows or is freed.
    if (int64_t(n) <= int64_t(buffer->capacity) - buffer->length - 1) return buffer->data + buffer->length;
    // With capacity 15, length 9 and n = 10, only 5 bytes count as free, so the capacity becomes
    // 22. With n = 100 that is below the 109 needed, and it becomes 163.
    int64_t capacity = (buffer->capacity ? int64_t(buffer->capacity) : int64_t(n)) * 3 / 2;
    if (capacity < int64_t(buffer->length) + n) capacity = (int64_t(buffer->length) + n) * 3 / 2;
    auto* data = static_cast<char*>(MemoryManager_Alloc(uint32_t(capacity), CodeMainTag, __LINE__, false));
    if (buffer->data) memcpy(data, buffer->data, size_t(buffer->capacity));
    MemoryManager_Free(buffer->data);
    buffer->data = data;
    buffer->capacity = int32_t(capacity);
    return buffer->data + buffer->length;
}

// Room for the terminator is reserved but not counted in length, so the next append overwrites it.
// text must lie outside this buffer, because growing frees the old block before the copy.
TextBuffer* TextBufferAppend(TextBuffer* buffer, const char* text) {
    if (!text) return buffer;
    int32_t length = int32_t(strlen(text));
    memcpy(TextBufferReserve(buffer, length + 1), text, size_t(length) + 1);
    buffer->length += length;
    return buffer;
}

// The count decides, not a terminator, so the bytes may include zeros. With nothing to add, no
// block is made and data may stay null.
void TextBufferAppendBytes(TextBuffer* buffer, const char* bytes, int32_t count) {
    if (count <= 0) return;
    char* at = TextBufferReserve(buffer, count + 1);
    memcpy(at, bytes, size_t(count));
    at[count] = 0;
    buffer->length += count;
}

TextBuffer* TextBufferAppendInt(TextBuffer* buffer, int32_t value) {
    // Room for the longest result, "-2147483648", and its terminator.
    char text[16];
    snprintf(text, sizeof text, "%d", value);
    return TextBufferAppend(buffer, text);
}

// Clearing the fields lets the buffer be filled again and makes a second call do nothing.
void TextBufferFree(TextBuffer* buffer) {
    if (!buffer->data) return;
    MemoryManager_Free(buffer->data);
    buffer->data = nullptr;
    buffer->capacity = 0;
    buffer->length = 0;
}

TextBuffer* ValueToText(TextBuffer* buffer, ScriptValue* value) {
    int32_t capacity = 256;
    // The block is read as a C string even when ValuePrint writes nothing, as for a string without
    // a record, so it has to begin with a zero byte.
    char* start = static_cast<char*>(MemoryManager_Alloc(uint32_t(capacity), CodeMainTag, __LINE__, true));
    char* position = start;
    ValuePrint(&position, &start, &capacity, value);
    TextBufferAppend(buffer, start);
    // ValuePrint updates start when it moves the block, so this frees the current one.
    MemoryManager_Free(start);
    return buffer;
}
