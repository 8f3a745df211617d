/*
 * Copies, releases, reads and writes script values while keeping reference counts and array owner
 * marks in step. A copy starts as plain bits, then takes its references, then may claim an array
 * that has no owner. A write to a shared array separates the holder first unless it is the owner,
 * then grows rows and columns to reach the index. Releasing the last reference frees a record
 * together with the nested arrays nobody else holds. Bad indexes are either reported at once
 * through RuntimeError or left in ArrayIndexError for the interpreter to pick up.
 */
#include "Value/ScriptValue.h"
#include "Value/RuntimeError.h"
#include "Platform/MemoryManager.h"
#include <cstring>
#include <vector>

// Holds one failure at a time: a later one overwrites it.
ArrayIndexErrorRecord ArrayIndexError;

namespace {

constexpr const char* VMExecTag = "Files/Code/VM_Exec";

// An array value can have a null record, for instance after its last reference was released, so
// the kind alone does not allow a dereference.
bool IsArrayWithRecord(const ScriptValue* value) {
    return ValueKind(value) == VALUE_ARRAY && value->arr != nullptr;
}

// Index 64005 gives row 2, column 5. Division truncates toward zero, so -1 gives row 0, column -1
// and -32000 gives row -1, column 0: callers must test both parts for a negative.
void SplitIndex(int32_t index, int32_t* row, int32_t* column) {
    *row = index / ARRAY_ROW_STRIDE;
    *column = index % ARRAY_ROW_STRIDE;
}

// Gains the references a new copy of the value needs (the bitwise copy is already in place).
void TakeReferences(ScriptValue* copy) {
    switch (ValueKind(copy)) {
    case VALUE_STRING:
        if (copy->str) copy->str->references++;
        break;
    case VALUE_ARRAY:
        if (copy->arr) copy->arr->references++;
        copy->flags &= ~VALUE_FLAG_ARRAY_OWNER; // a copy is never the owner
        break;
    case VALUE_PTR:
        // The object keeps its one owner; a copy only points at it.
        copy->flags &= ~VALUE_FLAG_OWNED;
        break;
    case VALUE_OBJECT:
        if (copy->obj) ObjectRef_Note(OwnerStack_Top(), copy->obj);
        break;
    default:
        break;
    }
}

// The record's owned field and the holder's flag are set together, which keeps a second holder
// from claiming. The reference count is not touched.
void ClaimIfUnowned(ScriptValue* value) {
    if (IsArrayWithRecord(value) && !value->arr->owned) {
        value->arr->owned = true;
        value->flags |= VALUE_FLAG_ARRAY_OWNER;
    }
}

// Drops the value's reference to its array record; answers the record when that was the last one.
// The caller holds the array-reference lock.
ArrayRecord* DropArrayReference(ScriptValue* value) {
    ArrayRecord* record = value->arr;
    // The count is read before the decrement: 2 leaves one holder and answers null, 1 answers the
    // record for the caller to free. The value still points at the record afterwards.
    int32_t before = record->references--;
    if (value->flags & VALUE_FLAG_ARRAY_OWNER) {
        // A departing owner leaves the record unowned, so one of the remaining holders can claim
        // it later.
        record->owned = false;
        value->flags &= ~VALUE_FLAG_ARRAY_OWNER;
    }
    return before <= 1 ? record : nullptr;
}

// Frees the record and the nested records only it held. A list, not the call stack, holds the records
// still to free, so no depth of nesting can overflow the stack.
void ArrayRecordFree(ArrayRecord* record) {
    std::vector<ArrayRecord*> doomed{record};
    while (!doomed.empty()) {
        ArrayRecord* freeing = doomed.back();
        doomed.pop_back();
        // The loop stops at the length, because spare values behind it were never initialised and
        // must not be released.
        for (int32_t r = 0; r < freeing->rowCount; r++) {
            ArrayRow& row = freeing->rows[r];
            for (int32_t c = 0; c < row.length; c++) {
                ScriptValue* element = &row.values[c];
                if (element->kind == VALUE_REAL) continue; // most elements are numbers: nothing to drop
                if (ValueKind(element) == VALUE_ARRAY && element->arr) {
                    // A nested record that still has other holders just loses one reference here
                    // and stays alive.
                    if (ArrayRecord* last = DropArrayReference(element)) doomed.push_back(last);
                    ValueSetUndefined(element);
                } else {
                    ValueRelease(element); // the block goes next: what the element held is all to drop
                }
            }
            MemoryManager_Free(row.values);
            row.values = nullptr;
        }
        MemoryManager_Free(freeing->rows);
        MemoryManager_Free(freeing);
    }
}

void GrowRows(ArrayRecord* record, int32_t rowCount) {
    // Arrays never shrink here, and a negative row asks for at most 0 rows, so it changes nothing.
    if (rowCount <= record->rowCount) return;
    auto* rows = static_cast<ArrayRow*>(
        MemoryManager_ReAlloc(record->rows, uint32_t(rowCount) * sizeof(ArrayRow), CodeMainTag, __LINE__));
    // The new rows must be made empty at once: bounds checks and the freeing loop read their
    // lengths.
    for (int32_t r = record->rowCount; r < rowCount; r++)
        rows[r] = ArrayRow{0, nullptr, 0};
    record->rows = rows;
    record->rowCount = rowCount;
}

// Rows keep spare values behind their length, so a row written in ascending order grows in amortised
// constant time. A spare value is made the number 0 when the length reaches it, not before: the block
// is touched once, where it is about to be written.
int32_t SpareCapacity(int32_t capacity, int32_t needed) {
    // A full row of 4 that needs 5 gets room for 8, one of 20000 gets 32000 instead of 40000, and
    // an empty row that needs 100 gets exactly 100.
    int32_t grown = capacity < 4 ? 4 : capacity * 2;
    if (grown > ARRAY_ROW_STRIDE) grown = ARRAY_ROW_STRIDE; // a column never reaches the stride
    return grown > needed ? grown : needed;
}

// Grows a row to a length; the values it gains are the number 0.
void GrowRow(ArrayRow* row, int32_t length) {
    if (length <= row->length) return;
    // A row built with capacity 0 counts as exactly full, so its length stands in for the
    // capacity.
    int32_t capacity = row->capacity > row->length ? row->capacity : row->length;
    if (length > capacity) {
        int32_t grown = SpareCapacity(capacity, length);
        row->values = static_cast<ScriptValue*>(
            MemoryManager_Grow(row->values, uint32_t(grown) * sizeof(ScriptValue),
                               uint32_t(row->length) * sizeof(ScriptValue), CodeMainTag, __LINE__));
        row->capacity = grown;
    }
    // Zero bytes are a complete value: real 0.0, no flags, and kind 0, which is VALUE_REAL. This
    // depends on that kind staying 0.
    memset(row->values + row->length, 0, size_t(length - row->length) * sizeof(ScriptValue));
    row->length = length;
}

// The copy-on-write rule: the owner, or the only holder, writes in place; anyone else separates first.
void MakeWritable(ScriptValue* value) {
    // If A owns an array and B holds a copy, the count is 2. A write through B gives B its own
    // record and puts the old count back to 1, while a write through A stays in place and B sees
    // it.
    ArrayRecord* record = value->arr;
    if ((value->flags & VALUE_FLAG_ARRAY_OWNER) || record->references == 1) return;
    value->arr = ArrayRecordCopy(record, value);
}

void RaiseArrayIndexError(const ArrayRecord* record, int32_t row, int32_t column) {
    ArrayIndexError.raised = true;
    ArrayIndexError.row = row;
    ArrayIndexError.column = column;
    ArrayIndexError.rowCount = record ? record->rowCount : 0;
    // The row is checked before its length is read, since the failed access may lie outside the
    // row table.
    bool rowExists = record && row >= 0 && row < record->rowCount;
    ArrayIndexError.rowLength = rowExists ? record->rows[row].length : -1;
}

int32_t TextLength(const char* text) {
    return text ? int32_t(strlen(text)) : 0;
}

// Texts are measured once: the copy and the record both take the length from the caller.
char* CopyMeasuredText(const char* text, int32_t length) {
    return text ? MemoryManager_CopyText(text, size_t(length), VMExecTag, __LINE__) : nullptr;
}

// Takes over the text block, which must come from the memory manager because the release returns
// it there. The caller holds the one reference.
StringRecord* NewStringRecord(char* ownedText, int32_t length) {
    auto* record = new StringRecord;
    record->text = ownedText;
    record->references = 1;
    record->length = length;
    return record;
}

// Overwrites without releasing, so callers must have dropped the old content. The whole kind word
// is replaced, marks included, but the flags are left to the caller.
void MakeStringHolding(ScriptValue* value, char* ownedText, int32_t length) {
    value->str = NewStringRecord(ownedText, length);
    value->kind = VALUE_STRING;
}

} // namespace

// --- release and copy ---------------------------------------------------------------------------------

void ValueReleaseHeld(ScriptValue* value) {
    switch (ValueKind(value)) {
    case VALUE_STRING:
        if (value->str) StringRecordRelease(value->str);
        // Cleared even when other holders keep the record, because this value no longer counts as
        // one of them.
        value->str = nullptr;
        break;
    case VALUE_ARRAY: {
        ArrayRecord* record = value->arr;
        if (!record) break;
        ArrayRef_Lock();
        if (DropArrayReference(value)) {
            ArrayRecordFree(record);
            // The pointer is cleared just when the record was freed. With other holders left it
            // still shows the shared record without a reference behind it, so the caller must
            // overwrite the value.
            value->arr = nullptr;
        }
        ArrayRef_Unlock();
        break;
    }
    case VALUE_PTR:
        // Without the owned mark the object belongs to another holder and must survive this
        // release.
        if ((value->flags & VALUE_FLAG_OWNED) && value->ptr) {
            delete static_cast<IOwnedObject*>(value->ptr);
            value->ptr = nullptr;
        }
        break;
    default:
        break;
    }
}

void ValueReleaseBits(ScriptValue value) {
    // Works on the parameter's own copy, so the caller's storage keeps the old bits and must be
    // overwritten or abandoned, not released again.
    ValueReleaseHeld(&value);
}

void ValueCopyHeld(ScriptValue* copy) {
    // The order matters: taking references clears the owner mark that came with the bits, and
    // would also wipe out a claim made before it.
    TakeReferences(copy);
    ClaimIfUnowned(copy);
}

ScriptValue* ValueAssign(ScriptValue* destination, const ScriptValue* source) {
    if (destination == source) return destination;
    // The source may live inside what the destination releases (an element of its array), so the copy
    // takes its references before the release.
    ScriptValue held = *source;
    TakeReferences(&held);
    ValueRelease(destination);
    *destination = held;
    // If the destination owned this same array before, the release above removed the ownership,
    // and this claim gives it back.
    ClaimIfUnowned(destination);
    return destination;
}

void ValueMove(ScriptValue* destination, ScriptValue* source) {
    *destination = *source;
    // The reference now belongs to the destination; clearing the source keeps it from being
    // dropped twice. The destination's old content is not released, so it must hold none.
    ValueSetUndefined(source);
}

void ValueClaimArray(ScriptValue* value) {
    ClaimIfUnowned(value);
}

void ArgumentArrayCopy(ArgumentList* list, int32_t count, ScriptValue** sources, ScriptValue* valueBuffer,
                       ScriptValue** pointerBuffer) {
    // The value buffer must hold no live values, as copies are constructed over it. The list
    // points into both buffers, so they need room for count entries and must outlive it.
    for (int32_t i = 0; i < count; i++) {
        ValueCopy(&valueBuffer[i], sources[i]);
        pointerBuffer[i] = &valueBuffer[i];
    }
    list->count = count;
    list->values = pointerBuffer;
}

// --- strings ------------------------------------------------------------------------------------------

void StringRecordRelease(StringRecord* record) {
    ArrayRef_Lock();
    // Text and character index go back to the memory manager, but the record itself is deleted, so
    // it must have been created with new.
    if (--record->references == 0) {
        MemoryManager_Free(record->text);
        MemoryManager_Free(record->characterIndex);
        record->text = nullptr;
        record->length = 0;
        delete record;
    }
    ArrayRef_Unlock();
}

StringRecord* StringRecordReleaseRunner(StringRecord* record) {
    // Accepts null, which StringRecordRelease does not, and answers null so a caller can clear its
    // pointer in the same statement.
    if (record) StringRecordRelease(record);
    return nullptr;
}

namespace {
// A record whose text is (re)made is measured again when asked.
void ForgetMeasure(StringRecord* record) {
    // Nothing is freed here: both callers treat the record as raw storage and overwrite its
    // pointers.
    record->characters = -1;
    record->oneByte = false;
    record->characterIndex = nullptr;
}
} // namespace

StringRecord* StringRecordInit(StringRecord* record, const char* text) {
    ForgetMeasure(record);
    record->length = TextLength(text);
    record->text = CopyMeasuredText(text, record->length);
    record->references = 1;
    return record;
}

StringRecord* StringRecordInitLength(StringRecord* record, int32_t length) {
    ForgetMeasure(record);
    if (length < 0) length = 0;
    // The extra byte is for the NUL, so length 0 still gives a block rather than a null text.
    record->text = static_cast<char*>(MemoryManager_Alloc(uint32_t(length) + 1, CodeMainTag, __LINE__, true));
    record->length = length;
    record->references = 1;
    return record;
}

bool ValueSetString(ScriptValue* value, const char* text) {
    int32_t length = TextLength(text);
    char* copy = CopyMeasuredText(text, length); // before the release: the text may be the value's own
    ValueRelease(value);
    // Releasing an owned pointer leaves its mark in the flags, where it would be wrong on a
    // string. The property attributes are kept.
    value->flags &= ~VALUE_FLAG_OWNED;
    MakeStringHolding(value, copy, length);
    return true;
}

void ValueAdoptString(ScriptValue* value, char* block) {
    // The block must not be the text this value already holds, since the release may free it.
    ValueRelease(value);
    value->flags &= ~VALUE_FLAG_OWNED;
    MakeStringHolding(value, block, TextLength(block));
}

ScriptValue* ValueMakeString(ScriptValue* value, const char* text) {
    // Treats the value as raw storage: nothing is released, and the attributes are cleared too.
    value->flags = 0;
    int32_t length = TextLength(text);
    MakeStringHolding(value, CopyMeasuredText(text, length), length);
    return value;
}

void ValueSetStringRecordCopy(ScriptValue* value, const StringRecord* record) {
    // Copied before the release, because the record may be the one this value holds.
    char* copy = record ? StringDuplicate(record->text) : nullptr;
    int32_t length = record && record->text ? record->length : 0;
    ValueRelease(value);
    value->flags &= ~VALUE_FLAG_OWNED;
    MakeStringHolding(value, copy, length);
}

char* StringDuplicate(const char* text) {
    return CopyMeasuredText(text, TextLength(text));
}

char* StringConcat(const char* a, const char* b) {
    if (!a) return StringDuplicate(b);
    if (!b) return StringDuplicate(a);
    size_t lengthA = strlen(a), lengthB = strlen(b);
    auto* text =
        static_cast<char*>(MemoryManager_Alloc(uint32_t(lengthA + lengthB + 1), VMExecTag, __LINE__, false));
    memcpy(text, a, lengthA);
    // The extra byte brings b's NUL along and ends the joined text.
    memcpy(text + lengthA, b, lengthB + 1);
    return text;
}

void VMExec_Free(void* block) {
    MemoryManager_Free(block);
}
void CodeMain_Free(void* block) {
    MemoryManager_Free(block);
}

// --- arrays -------------------------------------------------------------------------------------------

ArrayRecord* ArrayRecordCreate(ScriptValue* owner) {
    auto* record =
        static_cast<ArrayRecord*>(MemoryManager_Alloc(sizeof(ArrayRecord), CodeMainTag, __LINE__, true));
    // Rows and row count are not set here; GrowRows reads them, so the allocation has to deliver
    // them zeroed.
    record->references = 1;
    if (owner) {
        record->owned = true;
        // Marks the holder but does not attach the record: the caller must store the result in
        // that holder.
        owner->flags |= VALUE_FLAG_ARRAY_OWNER;
    }
    return record;
}

ArrayRecord* ArrayRecordCopy(ArrayRecord* source, ScriptValue* newOwner) {
    if (!source) return nullptr;
    // The source needs another holder besides the writer, because its count is lowered at the end
    // and the record is not freed at zero.
    ArrayRecord* copy = ArrayRecordCreate(newOwner);
    GrowRows(copy, source->rowCount);
    for (int32_t r = 0; r < source->rowCount; r++) {
        const ArrayRow& from = source->rows[r];
        // Empty rows stay as GrowRows made them, without a block.
        if (from.length <= 0) continue;
        ArrayRow& to = copy->rows[r];
        to.values = static_cast<ScriptValue*>(
            MemoryManager_Alloc(uint32_t(from.length) * sizeof(ScriptValue), CodeMainTag, __LINE__, false));
        to.length = from.length;
        to.capacity = from.length;
        // Nested arrays are shared rather than cloned: each gains a reference and separates when a
        // holder that is not its owner writes to it.
        for (int32_t c = 0; c < from.length; c++)
            ValueCopy(&to.values[c], &from.values[c]);
    }
    // The writer's reference moves to the copy.
    source->references--;
    return copy;
}

ScriptValue* ArrayRecordElement(ArrayRecord* record, int32_t index) {
    int32_t row, column;
    SplitIndex(index, &row, &column);
    if (!record || row < 0 || row >= record->rowCount || column < 0 || column >= record->rows[row].length)
        return nullptr;
    return &record->rows[row].values[column];
}

ScriptValue* ValueArrayRead(ScriptValue* value, int32_t index) {
    // Code that goes on after a returning error reads this instead of a missing element.
    static ScriptValue missing;
    if (!IsArrayWithRecord(value)) {
        RuntimeError("trying to index variable that is not an array");
        return value;
    }
    ArrayRecord* record = value->arr;
    int32_t row, column;
    SplitIndex(index, &row, &column);
    // Even a read can make the holder the owner, after which its writes go in place.
    ClaimIfUnowned(value);
    if (row < 0 || row >= record->rowCount) {
        RuntimeError("first index out of bounds request %d maximum size is %d", row, record->rowCount);
        // Reset on each failure, as the caller gets a writable pointer and may have changed it.
        // The next failing read answers the same storage.
        ValueSetReal(&missing, 0);
        return &missing;
    }
    ArrayRow& line = record->rows[row];
    if (column < 0 || column >= line.length) {
        RuntimeError("second index out of bounds request %d,%d maximum size is %d", row, column, line.length);
        ValueSetReal(&missing, 0);
        return &missing;
    }
    return &line.values[column];
}

bool ValueArrayGet(ScriptValue* result, ScriptValue* value, int32_t index) {
    if (ValueKind(value) != VALUE_ARRAY) {
        // After a returning error the whole value is answered as if no index had been given, and
        // the result is still true.
        if (index != ARRAY_INDEX_NONE) RuntimeError("trying to index a variable which is not an array");
        ValueAssign(result, value);
        return true;
    }
    ArrayRecord* record = value->arr;
    ClaimIfUnowned(value);
    // Tested before splitting: the marker would otherwise become row -67108, column -27648 and
    // fail as a bad index.
    if (index == ARRAY_INDEX_NONE) {
        ValueAssign(result, value);
        return true;
    }
    if (ScriptValue* element = ArrayRecordElement(record, index)) {
        ValueAssign(result, element);
        return true;
    }
    int32_t row, column;
    SplitIndex(index, &row, &column);
    // Recorded before the result is released, because the result may be the array value itself and
    // its release could free the record.
    RaiseArrayIndexError(record, row, column);
    ValueRelease(result);
    result->real = 0;
    result->kind = VALUE_REAL;
    return false;
}

ScriptValue* ValueArrayElementRef(ScriptValue* value, int32_t index) {
    if (!IsArrayWithRecord(value)) {
        ValueRelease(value);
        value->flags = 0;
        value->kind = VALUE_ARRAY;
        value->arr = ArrayRecordCreate(value);
    } else {
        // Separation must come before the pointer is handed out; a write through it would
        // otherwise reach the other holders.
        MakeWritable(value);
        ClaimIfUnowned(value);
    }
    ArrayRecord* record = value->arr;
    int32_t row, column;
    SplitIndex(index, &row, &column);
    // Index 32003 on an empty array creates rows 0 and 1; row 0 stays empty, row 1 gets four
    // zeros, and the last of them is answered.
    GrowRows(record, row + 1);
    if (row < 0 || column < 0) return nullptr;
    GrowRow(&record->rows[row], column + 1);
    // The pointer is valid until this row grows again, which may move its block.
    return &record->rows[row].values[column];
}

void ValueArraySet(ScriptValue* destination, const ScriptValue* source, int32_t index) {
    bool isArray = ValueKind(destination) == VALUE_ARRAY;
    if (index == ARRAY_INDEX_NONE) {
        // When one array replaces another, the source claims an unowned record first, so the
        // destination does not become its owner.
        if (isArray) ClaimIfUnowned(const_cast<ScriptValue*>(source));
        ValueAssign(destination, source);
        return;
    }
    if (!isArray) {
        ValueRelease(destination);
        destination->flags = 0;
        destination->kind = VALUE_ARRAY;
        destination->arr = nullptr;
    }
    // ArraySetValue neither creates nor separates a record, so both must be settled here before it
    // is called.
    if (!destination->arr)
        destination->arr = ArrayRecordCreate(destination);
    else
        MakeWritable(destination);
    ClaimIfUnowned(destination);
    ArraySetValue(destination, source, index);
}

void ArraySetValue(ScriptValue* array, const ScriptValue* source, int32_t index) {
    if (!IsArrayWithRecord(array)) return;
    ArrayRecord* record = array->arr;
    int32_t row, column;
    SplitIndex(index, &row, &column);
    GrowRows(record, row + 1);
    if (row < 0 || column < 0) {
        RaiseArrayIndexError(record, row, column);
        return;
    }
    // The source may be an element of this row, which growing moves: hold a copy first.
    ScriptValue held;
    ValueCopy(&held, source);
    GrowRow(&record->rows[row], column + 1);
    ScriptValue* element = &record->rows[row].values[column];
    // The held copy has its own references by now, so storing an element over itself does not free
    // its content.
    ValueFree(element);
    ValueMove(element, &held);
    // Freeing the old element may have left this same array without an owner, so the claim is made
    // once more.
    ClaimIfUnowned(element);
}

// --- object references --------------------------------------------------------------------------------

namespace {
// Holds borrowed object pointers: popping an entry does not delete the object.
struct OwnerStackState {
    QQObjectBase** entries = nullptr;
    int32_t count = 0;
    int32_t capacity = 0;
    bool enabled = false; // object-style mode only
};
OwnerStackState OwnerStack;
} // namespace

void OwnerStack_SetEnabled(bool enabled) {
    OwnerStack.enabled = enabled;
}

void OwnerStack_Push(QQObjectBase* object) {
    if (!OwnerStack.enabled) return;
    if (OwnerStack.count == OwnerStack.capacity) {
        // Capacity goes 1, 2, 4, 8, so pushes stay cheap on average.
        int32_t capacity = OwnerStack.capacity ? OwnerStack.capacity * 2 : 1;
        OwnerStack.entries = static_cast<QQObjectBase**>(
            MemoryManager_ReAlloc(OwnerStack.entries, uint32_t(capacity) * sizeof(QQObjectBase*),
                                  "Platform/MemoryManager", __LINE__));
        OwnerStack.capacity = capacity;
    }
    OwnerStack.entries[OwnerStack.count++] = object;
}

void OwnerStack_Pop() {
    // Popping an empty stack does nothing, which lets pops pair with pushes that were skipped
    // while disabled. Entries pushed before a disable can still be popped.
    if (OwnerStack.count > 0) OwnerStack.count--;
}

QQObjectBase* OwnerStack_Top() {
    return OwnerStack.count > 0 ? OwnerStack.entries[OwnerStack.count - 1] : nullptr;
}

// The lock calls mark where counts change but exclude no other thread, so counts must not be
// changed from two threads at once.
void ArrayRef_Lock() {}
void ArrayRef_Unlock() {}
// Has no effect, so copying an object value adds no reference that a release would have to undo.
void ObjectRef_Note(QQObjectBase*, QQObjectBase*) {}
