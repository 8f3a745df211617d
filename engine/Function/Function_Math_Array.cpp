// The kind tests, conversions and array built-ins of the math family. Writes go into the record that
// argument 0 refers to, in place: every value that shares the record sees them.
#include <algorithm>
#include "Value/RuntimeError.h"
#include "Value/ScriptValue.h"
#include "Value/ValueConversion.h"
#include "Value/Value_Compare.h"
#include "Function/Function_Math_Builtins.h"
#include "Platform/Support_OutOfMemory.h"
#include "host/fs/Fs.h"

namespace {

// The kind tests compare the whole kind word: a value carrying marks in its top bits is none of them.
void SetKindTest(ScriptValue* result, ScriptValue* args, int32_t argc, uint32_t kind) {
    ValueSetReal(result, GivenValue(args, argc, 0)->kind == kind ? 1.0 : 0.0);
}

bool IsArrayWord(const ScriptValue* value) {
    return value->kind == VALUE_ARRAY;
}

ArrayRecord* RecordOf(const ScriptValue* value) {
    return IsArrayWord(value) ? value->arr : nullptr;
}

// A flat index from a row and a column, or ARRAY_INDEX_NONE when it leaves the 32-bit range.
int32_t FlatIndex(int32_t row, int32_t column) {
    const int64_t index = int64_t(row) * ARRAY_ROW_STRIDE + column;
    return (index > INT32_MIN && index <= INT32_MAX) ? int32_t(index) : ARRAY_INDEX_NONE;
}

void SplitFlat(int32_t index, int32_t* row, int32_t* column) {
    *row = index / ARRAY_ROW_STRIDE;
    *column = index % ARRAY_ROW_STRIDE;
}

// Stores into the record that the (borrowed) array value refers to; negative indices store nothing.
void StoreAt(ScriptValue* array, int32_t index, const ScriptValue* value) {
    if (index < 0) return;
    ArraySetValue(array, value, index);
}

// Reads an element without claiming the record for the borrowed argument; a missing one reads as 0.
void CopyElement(ScriptValue* result, ArrayRecord* record, int32_t index) {
    if (ScriptValue* element = ArrayRecordElement(record, index))
        ValueAssign(result, element);
    else
        ValueSetReal(result, 0);
}

// The checks of array_set and its 2D forms; false after reporting.
bool CheckArraySet(ScriptValue* args, int32_t argc, int32_t expected, const char* name) {
    if (argc < 1 || !IsArrayWord(&args[0]) || !args[0].arr) {
        RuntimeError("%s :: argument 0 is not an array", name);
        return false;
    }
    if (argc != expected) {
        RuntimeError("%s :: takes %d arguments", name, expected);
        return false;
    }
    return true;
}

int32_t Index2D(ScriptValue* args, int32_t argc) {
    return FlatIndex(GivenInt32(args, argc, 1), GivenInt32(args, argc, 2));
}

enum class SetResult { None, Stored, Previous };

void ArraySet(ScriptValue* result, ScriptValue* args, int32_t argc, SetResult answer) {
    if (answer != SetResult::Previous && !CheckArraySet(args, argc, 3, "array_set")) return;
    ScriptValue* array = GivenValue(args, argc, 0);
    const int32_t index = GivenInt32(args, argc, 1);
    ScriptValue* value = GivenValue(args, argc, 2);
    if (answer == SetResult::Previous) {
        if (!IsArrayWord(array)) return RuntimeError("trying to index a variable which is not an array");
        CopyElement(result, array->arr, index);
    }
    StoreAt(array, index, value);
    if (answer == SetResult::Stored) ValueAssign(result, value);
}

void ArraySet2D(ScriptValue* result, ScriptValue* args, int32_t argc, SetResult answer) {
    if (!CheckArraySet(args, argc, 4, "array_set_2d")) return;
    const int32_t index = Index2D(args, argc);
    if (answer == SetResult::Previous) CopyElement(result, args[0].arr, index);
    StoreAt(&args[0], index, &args[3]);
    if (answer == SetResult::Stored) ValueAssign(result, &args[3]);
}

// Rows of an array value; none for a value without a record.
int32_t RowCount(const ArrayRecord* record) {
    return record ? record->rowCount : 0;
}

bool ArraysEqual(const ArrayRecord* a, const ArrayRecord* b) {
    if (RowCount(a) != RowCount(b)) return false;
    for (int32_t r = 0; r < RowCount(a); ++r) {
        const ArrayRow& rowA = a->rows[r];
        const ArrayRow& rowB = b->rows[r];
        if (rowA.length != rowB.length) return false;
        for (int32_t c = 0; c < rowA.length; ++c)
            if (Value_Compare(&rowA.values[c], &rowB.values[c], ComparisonEpsilon) != 0) return false;
    }
    return true;
}

bool IsArrayKind(const ScriptValue* value) {
    return ValueKind(value) == VALUE_ARRAY;
}

} // namespace

VEL_BUILTIN(F_IsReal) {
    SetKindTest(result, args, argc, VALUE_REAL);
}
VEL_BUILTIN(F_IsString) {
    SetKindTest(result, args, argc, VALUE_STRING);
}
VEL_BUILTIN(F_IsArray) {
    SetKindTest(result, args, argc, VALUE_ARRAY);
}
VEL_BUILTIN(F_IsPtr) {
    SetKindTest(result, args, argc, VALUE_PTR);
}
VEL_BUILTIN(F_IsVec3) {
    SetKindTest(result, args, argc, VALUE_VEC3);
}
VEL_BUILTIN(F_IsUndefined) {
    SetKindTest(result, args, argc, VALUE_UNDEFINED);
}
VEL_BUILTIN(F_IsInt32) {
    SetKindTest(result, args, argc, VALUE_INT32);
}
VEL_BUILTIN(F_IsVec4) {
    SetKindTest(result, args, argc, VALUE_VEC4);
}
VEL_BUILTIN(F_IsMatrix) {
    SetKindTest(result, args, argc, VALUE_VEC44);
}
VEL_BUILTIN(F_IsInt64) {
    SetKindTest(result, args, argc, VALUE_INT64);
}
VEL_BUILTIN(F_IsBool) {
    SetKindTest(result, args, argc, VALUE_BOOL);
}

VEL_BUILTIN(F_TypeOf) {
    ValueSetString(result, ValueKindName(GivenValue(args, argc, 0)));
}

VEL_BUILTIN(F_Real) {
    ScriptValue* value = GivenValue(args, argc, 0);
    ValueSetReal(result, ValueKind(value) == VALUE_REAL ? value->real : ValueToReal(value));
}

VEL_BUILTIN(F_Bool) {
    ValueSetBool(result, ValueToBool(GivenValue(args, argc, 0)));
}

VEL_BUILTIN(F_Int64) {
    const int64_t number = ValueToInt64(GivenValue(args, argc, 0));
    ValueRelease(result);
    result->i64 = number;
    result->flags = 0;
    result->kind = VALUE_INT64;
}

VEL_BUILTIN(F_Ptr) {
    const intptr_t pointer = ValueToPointer(GivenValue(args, argc, 0));
    ValueRelease(result);
    result->ptr = reinterpret_cast<void*>(pointer);
    result->flags = 0;
    result->kind = VALUE_PTR;
}

VEL_BUILTIN(F_ArrayLength1D) {
    const ArrayRecord* record = RecordOf(GivenValue(args, argc, 0));
    ValueSetReal(result, RowCount(record) > 0 ? record->rows[0].length : 0);
}

VEL_BUILTIN(F_ArrayLength2D) {
    const ArrayRecord* record = RecordOf(GivenValue(args, argc, 0));
    const int32_t row = GivenInt32(args, argc, 1);
    ValueSetReal(result, row >= 0 && row < RowCount(record) ? record->rows[row].length : 0);
}

VEL_BUILTIN(F_ArrayHeight2D) {
    ValueSetReal(result, argc == 1 ? RowCount(RecordOf(&args[0])) : 0);
}

VEL_BUILTIN(F_ArrayGet) {
    ArrayRecord* record = RecordOf(GivenValue(args, argc, 0));
    if (!record) return;
    const int32_t index = GivenInt32(args, argc, 1);
    if (ScriptValue* element = index == ARRAY_INDEX_NONE ? nullptr : ArrayRecordElement(record, index)) {
        ValueAssign(result, element);
        return;
    }
    int32_t row, column;
    SplitFlat(index, &row, &column);
    const int32_t rowLength = row >= 0 && row < record->rowCount ? record->rows[row].length : -1;
    ValueSetReal(result, 0);
    RuntimeError("array_get :: Index [%d,%d] out of range [%d,%d]", row, column, record->rowCount, rowLength);
}

VEL_BUILTIN(F_ArrayGet2D) {
    if (argc != 3 || !RecordOf(&args[0])) return;
    if (ScriptValue* element = ArrayRecordElement(args[0].arr, Index2D(args, argc)))
        ValueAssign(result, element);
}

VEL_BUILTIN(F_ArraySet) {
    ArraySet(result, args, argc, SetResult::None);
}
VEL_BUILTIN(F_ArraySetPre) {
    ArraySet(result, args, argc, SetResult::Stored);
}
VEL_BUILTIN(F_ArraySetPost) {
    ArraySet(result, args, argc, SetResult::Previous);
}
VEL_BUILTIN(F_ArraySet2D) {
    ArraySet2D(result, args, argc, SetResult::None);
}
VEL_BUILTIN(F_ArraySet2DPre) {
    ArraySet2D(result, args, argc, SetResult::Stored);
}
VEL_BUILTIN(F_ArraySet2DPost) {
    ArraySet2D(result, args, argc, SetResult::Previous);
}

VEL_BUILTIN(F_ArrayEquals) {
    ValueSetBool(result, false);
    if (argc != 2) return RuntimeError("array_equals :: takes 2 arguments");
    if (IsArrayWord(&args[0]) && !IsArrayWord(&args[1]))
        return RuntimeError("array_equals :: argument 1 is not an array");
    if (!IsArrayKind(&args[0]) || !IsArrayKind(&args[1]))
        return RuntimeError("array_equals :: argument 0 is not an array");
    // An array value without a record is an array without rows.
    ValueSetBool(result, ArraysEqual(args[0].arr, args[1].arr));
}

VEL_BUILTIN(F_ArrayCreate) {
    const int32_t count = GivenInt32(args, argc, 0);
    ResultNewArray(result);
    if (count <= 0) return;
    // Every element is written now, while the system hands out pages only as they are touched: a
    // count it cannot serve would end the process by a kill instead of the out-of-memory path. Arrays
    // of one row are common and small, so only longer ones ask the system.
    const size_t bytes = size_t(count) * sizeof(ScriptValue);
    if (count > ARRAY_ROW_STRIDE && bytes > host::MemoryAvailableBytes()) OutOfMemory_Handler(bytes);
    if (argc >= 2) {
        // Highest index first, so the rows grow once.
        for (int32_t index = count - 1; index >= 0; --index)
            ArraySetValue(result, &args[1], index);
        return;
    }
    // Growing a row fills it with zeros; every row up to the last is grown to its full length.
    ScriptValue zero;
    ValueSetReal(&zero, 0);
    const int32_t lastRow = (count - 1) / ARRAY_ROW_STRIDE;
    for (int32_t row = 0; row < lastRow; ++row)
        ArraySetValue(result, &zero, row * ARRAY_ROW_STRIDE + ARRAY_ROW_STRIDE - 1);
    ArraySetValue(result, &zero, count - 1);
}

VEL_BUILTIN(F_ArrayCopy) {
    if (argc != 5) return RuntimeError("array_copy :: takes 5 arguments");
    ScriptValue* destination = &args[0];
    ScriptValue* source = &args[2];
    if (IsArrayWord(destination) && !IsArrayWord(source))
        return RuntimeError("array_copy :: argument 2 is not an array");
    if (!IsArrayKind(destination) || !IsArrayKind(source))
        return RuntimeError("array_copy :: argument 0 is not an array");
    const int64_t destinationIndex = ArgInt32(args, 1), sourceIndex = ArgInt32(args, 3);
    const int64_t length = ArgInt32(args, 4);
    // From the highest index down, so an overlapping copy within one array moves each element once.
    for (int64_t k = length - 1; k >= 0; --k) {
        const int64_t from = sourceIndex + k, to = destinationIndex + k;
        if (from < 0 || from > INT32_MAX || to < 0 || to > INT32_MAX) continue;
        if (ScriptValue* element = ArgArrayElementPtr(source, int32_t(from)))
            ArraySetValue(destination, element, int32_t(to));
    }
}
