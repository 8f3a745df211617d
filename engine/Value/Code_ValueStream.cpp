/*
 * Saves script values to a buffer and loads them back. A value is a kind word followed by a
 * payload that depends on the kind; arrays write their row count, then each row's length and its
 * items, and so recurse. LoadValue mirrors ValueSaveToBuffer case by case, so a change to one side
 * must be made to the other. Most numbers pass through the buffer's scratch value, which the next
 * read or write overwrites. SavedItemReader wraps the reads for callers that take many items: its
 * first failure sticks, and later reads return zero or empty results.
 */
#include "Value/Code_ValueStream.h"
#include <algorithm>
#include <cstring>
#include "Buffer/IBuffer.h"
#include "Value/ArgReaders.h"
#include "Value/ScriptValue.h"
#include "Platform/MemoryManager.h"

namespace {
// Arrays nest; a stream that nests deeper than any game does is refused before the stack runs out.
constexpr int32_t MaxArrayDepth = 256;
// The smallest item of a stream (a kind word or a count) takes 4 bytes.
constexpr int64_t SmallestItem = 4;

// A position at or past the end gives 0, never a negative number, so the count checks built on
// this stay valid.
int64_t BytesLeft(const IBuffer* buffer) {
    return buffer->position < buffer->size ? static_cast<int64_t>(buffer->size) - buffer->position : 0;
}

// Tested before memory is allocated, so a damaged count cannot ask for more items than the stream
// could hold. With 40 bytes left, 10 items pass and 11 do not.
bool CountFits(const IBuffer* buffer, int32_t count) {
    return count >= 0 && count <= BytesLeft(buffer) / SmallestItem;
}

void WriteReal(IBuffer* buffer, double real) {
    ValueSetReal(&buffer->scratch, real);
    buffer->Write(BUFFER_F64, &buffer->scratch);
}

void WriteArray(const ScriptValue* value, IBuffer* buffer) {
    const ArrayRecord* record = value->arr;
    // An array without a record is written as zero rows, and a row without values as length 0. An
    // array with one row of two items gives 1, 2 and then the two items.
    const int32_t rows = record ? record->rowCount : 0;
    Buffer_WriteS32(buffer, rows);
    for (int32_t r = 0; r < rows; ++r) {
        const ArrayRow& row = record->rows[r];
        const int32_t length = row.values ? row.length : 0;
        Buffer_WriteS32(buffer, length);
        for (int32_t i = 0; i < length; ++i)
            ValueSaveToBuffer(&row.values[i], buffer);
    }
}

bool ReadItem(IBuffer* buffer, int32_t dataType) {
    // The result lands in scratch: copy it out before the next read.
    return buffer->Read(dataType, &buffer->scratch) == BUFFER_OK;
}

bool ReadReal(IBuffer* buffer, double* real) {
    if (!ReadItem(buffer, BUFFER_F64)) return false;
    *real = buffer->scratch.real;
    return true;
}

bool ReadU64(IBuffer* buffer, int64_t* number) {
    if (!ReadItem(buffer, BUFFER_U64)) return false;
    *number = buffer->scratch.i64;
    return true;
}

// Declared ahead because LoadArray and LoadValue call each other.
bool LoadValue(ScriptValue* value, IBuffer* buffer, int32_t depth);

// A kind word with marks in its high bits (values taken from a data structure) was written alone. It
// comes back as written when its kind holds no reference; a reference kind has nothing to refer to.
bool LoadMarkedKind(ScriptValue* value, uint32_t kind) {
    // No marks means a kind that LoadValue does not know. Its payload length is unknown too, so
    // loading has to fail.
    if ((kind & ~VALUE_KIND_MASK) == 0) return false;
    switch (kind & VALUE_KIND_MASK) {
    case VALUE_REAL:
    case VALUE_BOOL:
    case VALUE_INT32:
    case VALUE_INT64:
    case VALUE_UNDEFINED:
    case VALUE_NULL:
        value->i64 = 0;
        value->kind = kind;
        return true;
    // The value stays undefined, as LoadValue set it, and loading goes on with the next item.
    default:
        return true;
    }
}

bool LoadArray(ScriptValue* value, IBuffer* buffer, int32_t depth) {
    // The outermost array has depth 0, so 256 nested levels load and the next one is refused.
    if (depth >= MaxArrayDepth) return false;
    value->arr = ArrayRecordCreate(value);
    // The kind is set as soon as the record exists, so that ValueFree sees an array when a later
    // step fails.
    value->kind = VALUE_ARRAY;
    bool ok = true;
    const int32_t rows = Buffer_ReadS32(buffer, &ok);
    if (!ok || !CountFits(buffer, rows)) return false;
    if (rows == 0) return true;
    ArrayRecord* record = value->arr;
    record->rows = static_cast<ArrayRow*>(VEL_ALLOC_ITEMS(rows, sizeof(ArrayRow)));
    if (!record->rows) return false;
    // The row count is raised only once the rows are allocated, so a failed allocation leaves a
    // record with no rows.
    record->rowCount = rows;
    for (int32_t r = 0; r < rows; ++r) {
        const int32_t length = Buffer_ReadS32(buffer, &ok);
        if (!ok || !CountFits(buffer, length)) return false;
        if (length == 0) continue;
        ArrayRow& row = record->rows[r];
        row.values = static_cast<ScriptValue*>(VEL_ALLOC_ITEMS(length, sizeof(ScriptValue)));
        if (!row.values) return false;
        row.length = length;
        for (int32_t i = 0; i < length; ++i) {
            ValueSetReal(&row.values[i], 0.0);
            if (!LoadValue(&row.values[i], buffer, depth + 1)) return false;
        }
    }
    return true;
}

bool LoadValue(ScriptValue* value, IBuffer* buffer, int32_t depth) {
    // The starting state for the cases below that store nothing, such as objects and accessors.
    ValueSetUndefined(value);
    bool ok = true;
    // The kind was written as a signed word; casting it back restores the marks in its high bits.
    const uint32_t kind = static_cast<uint32_t>(Buffer_ReadS32(buffer, &ok));
    if (!ok) return false;
    switch (kind) {
    case VALUE_REAL:
    case VALUE_BOOL: {
        double real;
        if (!ReadReal(buffer, &real)) return false;
        ValueSetReal(value, real);
        // Bools travel as doubles. ValueSetReal makes the value a real, so the saved kind has to
        // be put back afterwards.
        value->kind = kind;
        return true;
    }
    case VALUE_STRING: {
        char* text = Buffer_ReadText(buffer);
        if (!text) return false;
        // The value takes over the text, which is why it is not freed here.
        ValueAdoptString(value, text);
        return true;
    }
    case VALUE_ARRAY:
        return LoadArray(value, buffer, depth);
    case VALUE_PTR: {
        // The address was only meaningful to the run that wrote it: it comes back as a null pointer.
        int64_t ignored;
        if (!ReadU64(buffer, &ignored)) return false;
        value->ptr = nullptr;
        value->kind = VALUE_PTR;
        return true;
    }
    case VALUE_INT32: {
        const int32_t number = Buffer_ReadS32(buffer, &ok);
        if (!ok) return false;
        // Clears the full 64 bits first, so no stale upper half remains beside the 32-bit number.
        value->i64 = 0;
        value->i32 = number;
        value->kind = VALUE_INT32;
        return true;
    }
    case VALUE_INT64: {
        int64_t number;
        if (!ReadU64(buffer, &number)) return false;
        value->i64 = number;
        value->kind = VALUE_INT64;
        return true;
    }
    case VALUE_UNDEFINED:
    case VALUE_NULL:
        value->kind = kind;
        return true;
    case VALUE_UNSET:
        // A variable never set (saved games write every slot); it holds nothing.
        value->i64 = 0;
        value->kind = VALUE_UNSET;
        return true;
    case VALUE_VEC3:
    case VALUE_OBJECT:
    case VALUE_VEC4:
    case VALUE_VEC44:
    case VALUE_ACCESSOR:
    case VALUE_ITERATOR:
        // Saved by their kind alone: what they held cannot come back, so they load as undefined.
        return true;
    default:
        return LoadMarkedKind(value, kind);
    }
}
} // namespace

void Buffer_WriteU32(IBuffer* buffer, uint32_t value) {
    // A double holds any 32-bit integer exactly, so nothing is lost on the way through scratch.
    ValueSetReal(&buffer->scratch, static_cast<double>(value));
    buffer->Write(BUFFER_U32, &buffer->scratch);
}

void Buffer_WriteS32(IBuffer* buffer, int32_t value) {
    ValueSetReal(&buffer->scratch, static_cast<double>(value));
    buffer->Write(BUFFER_S32, &buffer->scratch);
}

void Buffer_WriteU64(IBuffer* buffer, uint64_t value) {
    // Stored as an INT64 rather than a real, since a double would round large values:
    // 9007199254740993 would become 9007199254740992.
    buffer->scratch.i64 = static_cast<int64_t>(value);
    buffer->scratch.flags = 0;
    buffer->scratch.kind = VALUE_INT64;
    buffer->Write(BUFFER_U64, &buffer->scratch);
}

// The flag is only ever cleared, so a caller sets it to true once and can check it after several
// reads. It may be null. A failed read returns 0.
int32_t Buffer_ReadS32(IBuffer* buffer, bool* ok) {
    const bool read = ReadItem(buffer, BUFFER_S32);
    if (ok && !read) *ok = false;
    // ArgInt32 sees scratch as a list of one argument, hence index 0.
    return read ? ArgInt32(&buffer->scratch, 0) : 0;
}

void ValueSaveToBuffer(ScriptValue* value, IBuffer* buffer) {
    // The kind is taken with its marks. A marked kind matches no case below and is written without
    // a payload, which LoadMarkedKind relies on.
    const uint32_t kind = value->kind;
    Buffer_WriteS32(buffer, static_cast<int32_t>(kind));
    switch (kind) {
    case VALUE_REAL:
    case VALUE_BOOL:
        WriteReal(buffer, value->real);
        break;
    case VALUE_STRING:
        // A record without text is the empty string; only a string without a record gets the placeholder.
        buffer->WriteString(value->str ? (value->str->text ? value->str->text : "") : nullptr);
        break;
    case VALUE_ARRAY:
        WriteArray(value, buffer);
        break;
    case VALUE_PTR:
        Buffer_WriteU64(buffer, static_cast<uint64_t>(reinterpret_cast<uintptr_t>(value->ptr)));
        break;
    case VALUE_INT32:
        Buffer_WriteS32(buffer, value->i32);
        break;
    case VALUE_INT64:
        Buffer_WriteU64(buffer, static_cast<uint64_t>(value->i64));
        break;
    // The kind word is the whole item, so LoadValue must not read further for these kinds.
    default:
        break;
    }
}

bool ValueLoadFromBuffer(ScriptValue* value, IBuffer* buffer) {
    if (LoadValue(value, buffer, 0)) return true;
    // A failure can leave an array with part of its rows. It is released here once, so the loaders
    // can simply return false at any depth.
    ValueFree(value);
    return false;
}

void Buffer_WriteF32(IBuffer* buffer, float value) {
    ValueSetReal(&buffer->scratch, static_cast<double>(value));
    buffer->Write(BUFFER_F32, &buffer->scratch);
}

void Buffer_WriteF64(IBuffer* buffer, double value) {
    WriteReal(buffer, value);
}

void Buffer_WriteBool(IBuffer* buffer, bool value) {
    // Takes a whole 32-bit word, which SavedItemReader::Bool reads back with the same type.
    Buffer_WriteS32(buffer, value ? 1 : 0);
}

void Buffer_WriteText(IBuffer* buffer, const char* text) {
    // Null is written as the empty string, because WriteString treats a null pointer differently.
    buffer->WriteString(text ? text : "");
}

// The caller owns the result and releases it with MemoryManager_Free. Null means there was no
// complete text.
char* Buffer_ReadText(IBuffer* buffer) {
    char* text = buffer->ReadString();
    // A text cut off before its terminating zero ends past the written bytes.
    if (text && buffer->position > buffer->used) {
        MemoryManager_Free(text);
        text = nullptr;
    }
    return text;
}

// ---- SavedItemReader ---------------------------------------------------------------------------------

bool SavedItemReader::ReadNumber(int32_t dataType, ScriptValue* number) {
    ValueSetReal(number, 0.0);
    // After a failure the buffer is no longer touched, since the position can't be trusted to
    // stand at the start of an item.
    if (ok_ && buffer_->Read(dataType, number) == BUFFER_OK) return true;
    ok_ = false;
    // Clears whatever the failed read may have left, so the typed readers below can convert the
    // number without checking the result.
    ValueSetReal(number, 0.0);
    return false;
}

int32_t SavedItemReader::S32() {
    ScriptValue number;
    ReadNumber(BUFFER_S32, &number);
    return ArgInt32(&number, 0);
}

uint32_t SavedItemReader::U32() {
    ScriptValue number;
    ReadNumber(BUFFER_U32, &number);
    return ArgUInt32(&number, 0);
}

float SavedItemReader::F32() {
    ScriptValue number;
    ReadNumber(BUFFER_F32, &number);
    return ArgFloat(&number, 0);
}

double SavedItemReader::F64() {
    ScriptValue number;
    ReadNumber(BUFFER_F64, &number);
    // ArgReal turns NaN and infinities into 0.0, whereas a real loaded through Value keeps them.
    return ArgReal(&number, 0);
}

bool SavedItemReader::Bool() {
    ScriptValue number;
    ReadNumber(BUFFER_S32, &number);
    return ArgBool(&number, 0);
}

// An empty result can be a saved empty string or a failure; ok_ tells which.
std::string SavedItemReader::Text() {
    char* text = ok_ ? Buffer_ReadText(buffer_) : nullptr;
    if (!text) {
        ok_ = false;
        return {};
    }
    std::string copy(text);
    MemoryManager_Free(text);
    return copy;
}

bool SavedItemReader::Value(ScriptValue* value) {
    // Gives the caller a defined value even when an earlier failure means nothing is read.
    ValueSetUndefined(value);
    if (ok_ && !ValueLoadFromBuffer(value, buffer_)) ok_ = false;
    return ok_;
}

int64_t SavedItemReader::BytesLeft() const {
    // The leading :: selects the helper above; the bare name would find this method.
    return ::BytesLeft(buffer_);
}

// Reads a count and checks that so many items of at least minBytes can still follow. With 100
// bytes left and 8 per item, 12 passes and 13 fails. A minimum below 1 is taken as 1, which avoids
// dividing by zero.
bool SavedItemReader::Count(int32_t& count, int32_t minBytes) {
    count = S32();
    if (ok_ && count >= 0 && count <= BytesLeft() / std::max(minBytes, 1)) return true;
    ok_ = false;
    // A zero count keeps a caller's loop from running after a failure.
    count = 0;
    return false;
}
