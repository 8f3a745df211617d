#pragma once
// The dynamic value of the script language, its string and array records, and the operations that copy,
// release, read and write them. Every holder of a value (variable cell, array element, argument buffer,
// compiled function frame) goes through these operations so reference counts and array owners stay right.

#include <cstdint>

struct StringRecord;
struct ArrayRecord;
class QQObjectBase;

enum ScriptValueKind : uint32_t {
    VALUE_REAL = 0,
    VALUE_STRING = 1,
    VALUE_ARRAY = 2,
    VALUE_PTR = 3,
    VALUE_VEC3 = 4,
    VALUE_UNDEFINED = 5,
    VALUE_OBJECT = 6,
    VALUE_INT32 = 7,
    VALUE_VEC4 = 8,
    VALUE_VEC44 = 9,
    VALUE_INT64 = 10,
    VALUE_ACCESSOR = 11,
    VALUE_NULL = 12,
    VALUE_BOOL = 13,
    VALUE_ITERATOR = 14,
    VALUE_UNSET = 0xFFFFFF,
};

// The high 8 bits of the kind word are marks (the data-structure built-ins use bits 30 and 31).
constexpr uint32_t VALUE_KIND_MASK = 0xFFFFFF;
// Flags word: bits 0-2 are property attributes of the object model; bit 3 marks an owned pointer; bit 4
// marks the one holder of an array that writes it in place even while it is shared (its owner).
constexpr uint32_t VALUE_FLAG_OWNED = 8;
constexpr uint32_t VALUE_FLAG_ARRAY_OWNER = 16;

// A flat array index is row * 32000 + column; the lowest i32 names the whole value.
constexpr int32_t ARRAY_ROW_STRIDE = 32000;
constexpr int32_t ARRAY_INDEX_NONE = INT32_MIN;

struct ScriptValue {
    union {
        double real; // kinds 0 and 13
        int32_t i32; // kind 7
        int64_t i64; // kind 10
        void* ptr;   // kinds 3, 14
        StringRecord* str;
        ArrayRecord* arr;
        QQObjectBase* obj;
    };
    uint32_t flags;
    uint32_t kind;
};
static_assert(sizeof(ScriptValue) == 16, "saved games and value streams rely on the 16-byte value");

// Objects held by an owned pointer value (kind 3, flag bit 3) derive from this so releasing can delete them.
class IOwnedObject {
  public:
    virtual ~IOwnedObject() = default;
};

struct StringRecord {
    char* text; // memory-manager block, UTF-8, NUL-terminated; null for an empty or missing text
    int32_t references;
    int32_t length; // bytes without the NUL
    // Measured by the first character-position query, so loops over positions stay linear: the
    // character count (-1 until measured), whether every character is one byte, and for long multi-byte
    // texts a memory-manager block with the byte offset of every STRING_INDEX_STRIDE-th character.
    // StringRecordInit and StringRecordInitLength forget them; code that rewrites a text in place must too.
    int32_t characters = -1;
    bool oneByte = false;
    int32_t* characterIndex = nullptr;
};
constexpr int32_t STRING_INDEX_STRIDE = 64;

struct ArrayRow {
    int32_t length;      // the elements a script sees
    ScriptValue* values; // memory-manager block of at least `length` values, or null
    // Values the block has room for; the spare ones behind `length` hold nothing yet and become the
    // number 0 as the length reaches them. A row built with 0 here holds exactly `length`.
    int32_t capacity = 0;
};

// The owner of an array is marked in its holder's flags, not by the holder's address, so a holder can be
// moved or copied through registers and still be the owner: a move keeps the mark, a copy drops it.
struct ArrayRecord {
    int32_t references;
    ArrayRow* rows; // memory-manager block of rowCount rows, or null
    bool owned;     // one holder carries VALUE_FLAG_ARRAY_OWNER
    uint32_t visitStamp;
    int32_t rowCount;
};

// Written by the array operations that do not report; read and cleared by the interpreter.
struct ArrayIndexErrorRecord {
    bool raised;
    int32_t row;
    int32_t column;
    int32_t rowCount;
    int32_t rowLength; // -1 when the row does not exist
};
extern ArrayIndexErrorRecord ArrayIndexError;

inline uint32_t ValueKind(const ScriptValue* value) {
    return value->kind & VALUE_KIND_MASK;
}
// Whether the value holds an array and is that array's owner.
inline bool ValueOwnsArray(const ScriptValue* value) {
    return (value->flags & VALUE_FLAG_ARRAY_OWNER) && ValueKind(value) == VALUE_ARRAY && value->arr;
}

// Sets a holder's property attributes, keeping its owner mark.
inline void ValueSetAttributes(ScriptValue* value, uint32_t attributes) {
    value->flags = (attributes & ~VALUE_FLAG_ARRAY_OWNER) | (value->flags & VALUE_FLAG_ARRAY_OWNER);
}

// Kinds 1 to 4 hold something to release; the test is one add and one mask.
inline bool ValueIsReleasable(const ScriptValue* value) {
    return ((value->kind + 0xFFFFFF) & 0xFFFFFC) == 0;
}

inline void ValueSetReal(ScriptValue* value, double real) {
    value->real = real;
    value->flags = 0;
    value->kind = VALUE_REAL;
}
inline void ValueSetUndefined(ScriptValue* value) {
    value->i64 = 0;
    value->flags = 0;
    value->kind = VALUE_UNDEFINED;
}
inline void ValueSetUnset(ScriptValue* value) {
    value->i64 = 0;
    value->flags = 0;
    value->kind = VALUE_UNSET;
}
inline void ValueSetInt32(ScriptValue* value, int32_t number) {
    value->i64 = 0;
    value->i32 = number;
    value->flags = 0;
    value->kind = VALUE_INT32;
}
inline void ValueSetInt64(ScriptValue* value, int64_t number) {
    value->i64 = number;
    value->flags = 0;
    value->kind = VALUE_INT64;
}
// A true boolean (kind bool), not the number 1 or 0 that most built-ins answer.
inline void ValueSetBool(ScriptValue* value, bool truth) {
    value->real = truth ? 1.0 : 0.0;
    value->flags = 0;
    value->kind = VALUE_BOOL;
}

// The memory manager's tag of the texts and arrays values hold.
inline constexpr const char* CodeMainTag = "Files/Code/Code_Main";

// --- release and copy ---------------------------------------------------------------------------------

void ValueReleaseHeld(ScriptValue* value);
// Releases what the value holds; the kind word stays, the holder then writes new content or undefined.
inline void ValueRelease(ScriptValue* value) {
    if (ValueIsReleasable(value)) ValueReleaseHeld(value);
}
// Releases what a value held, given its bits: for holders that keep their own address private.
void ValueReleaseBits(ScriptValue value);
// Release for good: the value is left undefined.
inline void ValueFree(ScriptValue* value) {
    ValueRelease(value);
    ValueSetUndefined(value);
}
// Releases what the value held; it becomes the number.
inline void ValueAssignReal(ScriptValue* value, double real) {
    ValueRelease(value);
    ValueSetReal(value, real);
}

// Gains what a fresh bitwise copy of a string, array, pointer or object value needs.
void ValueCopyHeld(ScriptValue* copy);
// Constructs a copy into storage that holds no value yet. A copy never owns a pointer that the source owns.
inline void ValueCopy(ScriptValue* destination, const ScriptValue* source) {
    *destination = *source;
    uint32_t kind = ValueKind(source);
    if (kind == VALUE_STRING || kind == VALUE_ARRAY || kind == VALUE_PTR || kind == VALUE_OBJECT)
        ValueCopyHeld(destination);
}
ScriptValue* ValueAssign(ScriptValue* destination, const ScriptValue* source);
// Moves a value to new storage without touching reference counts; an array owned by the old place is
// owned by the new one. The old storage is left undefined. Containers that relocate values use this.
void ValueMove(ScriptValue* destination, ScriptValue* source);

struct ArgumentList {
    int32_t count;
    ScriptValue** values;
};
void ArgumentArrayCopy(ArgumentList* list, int32_t count, ScriptValue** sources, ScriptValue* valueBuffer,
                       ScriptValue** pointerBuffer);

// --- strings ------------------------------------------------------------------------------------------

void StringRecordRelease(StringRecord* record);
StringRecord* StringRecordReleaseRunner(StringRecord* record);
StringRecord* StringRecordInit(StringRecord* record, const char* text);
StringRecord* StringRecordInitLength(StringRecord* record, int32_t length);
bool ValueSetString(ScriptValue* value, const char* text);
ScriptValue* ValueMakeString(ScriptValue* value, const char* text);
void ValueSetStringRecordCopy(ScriptValue* value, const StringRecord* record);
// Releases the value and makes it a string that takes over a memory-manager text block (may be null).
void ValueAdoptString(ScriptValue* value, char* block);
// A new memory-manager block holding a copy of the text; null for null.
char* StringDuplicate(const char* text);
// A new block holding a then b; a duplicate of the other when one is null; null when both are.
char* StringConcat(const char* a, const char* b);
void VMExec_Free(void* block);
void CodeMain_Free(void* block);

// --- arrays -------------------------------------------------------------------------------------------

// A new empty record; the holder given (may be null) is marked as its owner.
ArrayRecord* ArrayRecordCreate(ScriptValue* owner);
ArrayRecord* ArrayRecordCopy(ArrayRecord* source, ScriptValue* newOwner);
// Makes the holder the array's owner when the array has none.
void ValueClaimArray(ScriptValue* value);
// The element at a flat index, or null outside the array (or without one); reads without claiming or growing.
ScriptValue* ArrayRecordElement(ArrayRecord* record, int32_t index);
ScriptValue* ValueArrayRead(ScriptValue* value, int32_t index);
bool ValueArrayGet(ScriptValue* result, ScriptValue* value, int32_t index);
ScriptValue* ValueArrayElementRef(ScriptValue* value, int32_t index);
void ValueArraySet(ScriptValue* destination, const ScriptValue* source, int32_t index);
void ArraySetValue(ScriptValue* array, const ScriptValue* source, int32_t index);

// --- object references --------------------------------------------------------------------------------

// Object-style mode turns the owner stack on; otherwise pushes do nothing and the top is always null.
void OwnerStack_SetEnabled(bool enabled);
void OwnerStack_Push(QQObjectBase* object);
void OwnerStack_Pop();
QQObjectBase* OwnerStack_Top();
void ArrayRef_Lock();
void ArrayRef_Unlock();
void ObjectRef_Note(QQObjectBase* owner, QQObjectBase* object);
