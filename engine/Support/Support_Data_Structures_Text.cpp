// The text form of the data structures: the hexadecimal text of a little-endian stream of a type id, the
// container's fields and its typed values. Readers check a whole text before they change a structure.
#include "Support/Support_Data_Structures.h"

#include "Platform/MemoryManager.h"
#include "Base/Console.h"
#include "Support/Support_Stream.h"
#include "Base/Text.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace {

// Converts the six structures to hexadecimal text and back. Each WriteToString puts a type id, its
// counts and its values into a CStream, and FinishText turns that into text. On the way back
// OpenText picks the encoding from the id and the caller's legacy flag, and ReadChecked decodes
// one value at a time, recursing through ReadArray for nested arrays. Decoded values wait in a
// ValueBatch, which owns them until they are moved into slots or freed. Writer and reader must
// agree on field order and payload widths, since nothing in the stream marks where a value ends.
constexpr int32_t StackId = 102, QueueId = 202, ListId = 302, MapId = 402, PriorityId = 502, GridId = 602;
// The legacy encoding is chosen by the caller's flag, the other two by the id: the current id
// means version 3, the id one below it version 2.
constexpr int32_t LegacyVersion = 1, OlderVersion = 2, CurrentVersion = 3;
// Arrays nested deeper than this refuse the text rather than exhaust the stack.
constexpr int32_t DeepestArray = 256;
// Every value takes 4 bytes at least (its kind word), so a count needing more than is left is false.
constexpr int64_t SmallestValue = 4;

// A non-null text passes into the value's ownership; a null one becomes an empty string, so the
// value is a string either way.
void SetEmptyableString(ScriptValue* value, char* text) {
    if (text)
        ValueAdoptString(value, text);
    else
        ValueMakeString(value, "");
}

// Tests the count against DS_MAX_SLOTS before multiplying, and multiplies in 64 bits, so a huge
// count cannot wrap into a small product. With 4 bytes each, a count of 3 needs 12 bytes left;
// with 11 left it is refused before anything is allocated for it.
bool CountFits(const CStream& stream, int64_t count, int64_t bytesEach) {
    return count >= 0 && count <= DS_MAX_SLOTS && count * bytesEach <= stream.Remaining();
}

bool ReadChecked(ScriptValue* value, CStream* stream, int32_t version, int32_t depth);

// Reads a row count, then for each row a length and that many values, the layout WriteNested
// produces. A false return may leave the array partly filled, and whoever owns the value has to
// free it.
bool ReadArray(ScriptValue* value, CStream* stream, int32_t version, int32_t depth) {
    if (depth >= DeepestArray) return false;
    const int32_t rowCount = stream->ReadInt32();
    if (!CountFits(*stream, rowCount, SmallestValue)) return false;
    // Kind and record are in place before any row is read, so a failure further on leaves
    // something ValueFree recognises as an array.
    value->flags = 0;
    value->kind = VALUE_ARRAY;
    ArrayRecord* record = value->arr = ArrayRecordCreate(value);
    if (rowCount == 0) return true;
    record->rows = static_cast<ArrayRow*>(MemoryManager_Alloc(uint32_t(rowCount * sizeof(ArrayRow)),
                                                              "Support_Data_Structures", __LINE__, true));
    record->rowCount = rowCount;
    for (int32_t r = 0; r < rowCount; ++r) {
        const int32_t length = stream->ReadInt32();
        if (!CountFits(*stream, length, SmallestValue)) return false;
        ArrayRow& row = record->rows[r];
        // An empty row keeps the state its allocation gave it; no value block is made for it.
        if (length == 0) continue;
        row.values = static_cast<ScriptValue*>(MemoryManager_Alloc(
            uint32_t(length * sizeof(ScriptValue)), "Support_Data_Structures", __LINE__, true));
        // The length is set before the values are read, so a row that fails half way still records
        // how many values its block holds.
        row.length = length;
        for (int32_t c = 0; c < length; ++c)
            if (!ReadChecked(&row.values[c], stream, version, depth + 1)) return false;
    }
    return true;
}

// Words without a payload in the older encoding keep their kind only when such a bare value is harmless:
// a mark read from outside text would hand the structure another's id to destroy.
void SetBareKind(ScriptValue* value, uint32_t kindWord) {
    switch (kindWord) {
    case VALUE_PTR:
    case VALUE_INT32:
    case VALUE_INT64:
    case VALUE_BOOL:
        value->i64 = 0;
        value->flags = 0;
        value->kind = kindWord;
        break;
    default:
        ValueSetUndefined(value);
        break;
    }
}

// Frees the old content first, so the target must already be a valid value. The result is false
// only when an array is refused; an unknown kind is reported and still counts as read.
bool ReadChecked(ScriptValue* value, CStream* stream, int32_t version, int32_t depth) {
    ValueFree(value);
    const uint32_t kindWord = uint32_t(stream->ReadInt32());
    if (version == LegacyVersion) {
        // A legacy value carries both a number and a string whatever its kind, so both are taken
        // off the stream or every later value would be read from the wrong place.
        const double number = stream->ReadDouble();
        char* text = stream->ReadString();
        if (kindWord == VALUE_STRING) {
            SetEmptyableString(value, text);
            return true;
        }
        // Only a string value adopts the text; for the other kinds it has to be released here.
        MemoryManager_Free(text);
        ValueSetReal(value, number);
        // The kind is changed after the number is stored, so a bool keeps its value as a real.
        // Other non-string kinds, arrays included, come back as plain reals in this encoding.
        if (kindWord == VALUE_BOOL) value->kind = VALUE_BOOL;
        return true;
    }
    // Reals, strings and arrays have the same layout in versions 2 and 3, so they are handled
    // before the versions part ways.
    switch (kindWord) {
    case VALUE_REAL:
        ValueSetReal(value, stream->ReadDouble());
        return true;
    case VALUE_STRING:
        SetEmptyableString(value, stream->ReadString());
        return true;
    case VALUE_ARRAY:
        return ReadArray(value, stream, version, depth);
    default:
        break;
    }
    // In version 2 the remaining kinds are a bare kind word; reading a payload for them would
    // swallow the start of the next value.
    if (version == OlderVersion) {
        SetBareKind(value, kindWord);
        return true;
    }
    switch (kindWord) {
    case VALUE_BOOL:
        ValueSetReal(value, stream->ReadDouble());
        value->kind = VALUE_BOOL;
        break;
    case VALUE_PTR:
        // A pointer from another run means nothing: it reads back null.
        stream->ReadInt64();
        value->ptr = nullptr;
        value->kind = VALUE_PTR;
        break;
    case VALUE_UNDEFINED:
        break;
    case VALUE_INT32:
        value->i32 = stream->ReadInt32();
        value->kind = VALUE_INT32;
        break;
    case VALUE_INT64:
        value->i64 = stream->ReadInt64();
        value->kind = VALUE_INT64;
        break;
    // WriteNested writes just the kind word for a kind it does not know, so taking nothing more
    // here keeps the stream aligned.
    default:
        DebugConsole->Output("Attempting to ReadValue for unsupported type %d\n", int32_t(kindWord));
        break;
    }
    return true;
}

// Values read from a text before they go into a structure; freed unless taken.
class ValueBatch {
  public:
    // The count must have passed CountFits, as it is cast to an unsigned size. Each value starts
    // as real 0 because ReadChecked and the destructor both free it and need a valid value to work
    // on.
    explicit ValueBatch(int64_t count) : values(size_t(count)) {
        for (ScriptValue& value : values)
            ValueSetReal(&value, 0);
    }
    ~ValueBatch() {
        for (ScriptValue& value : values)
            ValueFree(&value);
    }
    // A copy would own the same strings and arrays, and both destructors would free them.
    ValueBatch(const ValueBatch&) = delete;
    ValueBatch& operator=(const ValueBatch&) = delete;
    // Stops at the first refused value; those already read stay in the batch and are freed with
    // it.
    bool Read(CStream* stream, int32_t version, size_t from, size_t to) {
        for (size_t i = from; i < to; ++i)
            if (!ReadChecked(&values[i], stream, version, 0)) return false;
        return true;
    }
    // Moves values [from, from + count) into the slots; the batch forgets them.
    void MoveInto(ScriptValue* slots, size_t from, int32_t count) {
        DS_MoveValues(slots, values.data() + from, count);
        // The slots own the contents now. Marking the batch's values undefined keeps its
        // destructor from freeing them a second time.
        for (int32_t i = 0; i < count; ++i)
            ValueSetUndefined(&values[from + size_t(i)]);
    }
    ScriptValue* At(size_t i) { return &values[i]; }

  private:
    std::vector<ScriptValue> values;
};

// The stream of a text whose type id is one of the kind's two; its encoding version, or 0 to refuse.
int32_t OpenText(CStream* stream, const char* text, int32_t currentId, bool legacy) {
    // For a stack, id 102 gives version 3 and id 101 version 2; with the legacy flag either gives
    // version 1. Any other id gives 0.
    if (!text) return 0;
    stream->FromHex(text);
    const int32_t id = stream->ReadInt32();
    if (id != currentId && id != currentId - 1) return 0;
    if (legacy) return LegacyVersion;
    return id == currentId ? CurrentVersion : OlderVersion;
}

// A text of a count and then that many entries of perEntry values each, read whole before anything
// changes.
struct CountedText {
    int32_t count = 0;
    // Optional because the batch's size is known only once the count has been read and checked.
    std::optional<ValueBatch> batch;
    // With perEntry 2, a count of 5 needs at least 40 bytes left and reads 10 values. On false the
    // caller has changed nothing yet, and whatever was read is freed with this object.
    bool Read(const char* text, int32_t id, bool legacy, int32_t perEntry) {
        CStream stream;
        const int32_t version = OpenText(&stream, text, id, legacy);
        if (!version) return false;
        count = stream.ReadInt32();
        if (!CountFits(stream, count, perEntry * SmallestValue)) return false;
        batch.emplace(int64_t(count) * perEntry);
        return batch->Read(&stream, version, 0, size_t(count) * size_t(perEntry));
    }
};

char* FinishText(CStream* stream) {
    // Cuts the stream at the write position first, so the text ends with the last value written.
    stream->TruncateAtPosition();
    return stream->ToHex();
}

// The arrays being written, outermost first.
using ArrayPath = std::vector<const ArrayRecord*>;

// An array deeper than a reader takes, or one that holds itself, is written as undefined: the text stays
// whole and the walk ends.
bool WritesAsUndefined(const ScriptValue* value, const ArrayPath& path) {
    // The path's size is the depth ReadArray will see for this value, so both sides stop at the
    // same limit: an array inside 255 others is written, one inside 256 becomes undefined.
    if (value->kind != VALUE_ARRAY) return false;
    return path.size() >= size_t(DeepestArray) ||
           std::find(path.begin(), path.end(), value->arr) != path.end();
}

// Must mirror ReadChecked for version 3: any change to a payload's order or width here needs the
// same change there, and a new encoding version for texts already saved.
void WriteNested(CStream* stream, const ScriptValue* value, ArrayPath& path) {
    if (WritesAsUndefined(value, path)) {
        stream->WriteInt32(VALUE_UNDEFINED);
        return;
    }
    stream->WriteInt32(int32_t(value->kind));
    switch (value->kind) {
    case VALUE_REAL:
    case VALUE_BOOL:
        stream->WriteDouble(value->real);
        break;
    case VALUE_STRING:
        stream->WriteString(value->str ? value->str->text : nullptr);
        break;
    case VALUE_ARRAY: {
        const ArrayRecord* record = value->arr;
        // A missing record is written as zero rows and reads back as an empty array.
        stream->WriteInt32(record ? record->rowCount : 0);
        path.push_back(record);
        for (int32_t r = 0; record && r < record->rowCount; ++r) {
            stream->WriteInt32(record->rows[r].length);
            for (int32_t c = 0; c < record->rows[r].length; ++c)
                WriteNested(stream, &record->rows[r].values[c], path);
        }
        // Only the enclosing arrays stay on the path, so one array held by two neighbouring values
        // is written out in full both times.
        path.pop_back();
        break;
    }
    case VALUE_PTR:
        // The address is written to fill the 8 bytes; the reader takes them off and discards them.
        stream->WriteInt64(int64_t(reinterpret_cast<intptr_t>(value->ptr)));
        break;
    case VALUE_UNDEFINED:
        break;
    case VALUE_INT32:
        stream->WriteInt32(value->i32);
        break;
    case VALUE_INT64:
        stream->WriteInt64(value->i64);
        break;
    default:
        DebugConsole->Output("Attempting to WriteValue for unsupported type %d\n", int32_t(value->kind));
        break;
    }
}

void WriteSlots(CStream* stream, const ScriptValue* values, int32_t count) {
    // One path serves all the values, as each WriteNested call leaves it as it found it.
    ArrayPath path;
    for (int32_t i = 0; i < count; ++i)
        WriteNested(stream, &values[i], path);
}

} // namespace

void WriteValue(CStream* stream, const ScriptValue* value) {
    WriteSlots(stream, value, 1);
}

void ReadValue(ScriptValue* value, CStream* stream, int32_t version) {
    // A refused array may be half built, so it is freed here rather than handed to the caller.
    if (!ReadChecked(value, stream, version, 0)) ValueFree(value);
}

// --- writers ------------------------------------------------------------------------------------------

char* CDS_Stack::WriteToString() const {
    CStream stream;
    stream.WriteInt32(StackId);
    stream.WriteInt32(count);
    WriteSlots(&stream, slots.values, count);
    return FinishText(&stream);
}

// Writes the whole capacity, not just the waiting values, because tail and head are positions in
// the slots and must still point at the same values after reading.
char* CDS_Queue::WriteToString() const {
    CStream stream;
    stream.WriteInt32(QueueId);
    stream.WriteInt32(tail);
    stream.WriteInt32(head);
    stream.WriteInt32(slots.capacity);
    WriteSlots(&stream, slots.values, slots.capacity);
    return FinishText(&stream);
}

char* CDS_List::WriteToString() const {
    CStream stream;
    stream.WriteInt32(ListId);
    stream.WriteInt32(count);
    WriteSlots(&stream, slots.values, count);
    return FinishText(&stream);
}

char* CDS_Map::WriteToString() const {
    CStream stream;
    stream.WriteInt32(MapId);
    stream.WriteInt32(count);
    for (const CDS_MapElement* element = FirstElement(); element; element = NextElement(element)) {
        WriteValue(&stream, &element->key);
        WriteValue(&stream, &element->value);
    }
    return FinishText(&stream);
}

// All priorities come first, then all values, so entry i of a text with n entries has its priority
// at i and its value at n + i.
char* CDS_Priority::WriteToString() const {
    CStream stream;
    stream.WriteInt32(PriorityId);
    stream.WriteInt32(count);
    WriteSlots(&stream, priorities.values, count);
    WriteSlots(&stream, values.values, count);
    return FinishText(&stream);
}

char* CDS_Grid::WriteToString() const {
    CStream stream;
    stream.WriteInt32(GridId);
    stream.WriteInt32(width);
    stream.WriteInt32(height);
    // Goes column by column although the cells lie row by row: a grid 2 wide and 3 high writes
    // cells 0, 2, 4, 1, 3, 5. The reader undoes this order.
    for (int32_t x = 0; cells && x < width; ++x)
        for (int32_t y = 0; y < height; ++y)
            WriteValue(&stream, &cells[int64_t(y) * width + x]);
    return FinishText(&stream);
}

// --- readers ------------------------------------------------------------------------------------------

bool CDS_Stack::ReadFromString(const char* text, bool legacy) {
    CountedText read;
    if (!read.Read(text, StackId, legacy, 1)) return false;
    Clear();
    slots.Grow(read.count);
    read.batch->MoveInto(slots.values, 0, read.count);
    count = read.count;
    return true;
}

bool CDS_Queue::ReadFromString(const char* text, bool legacy) {
    CStream stream;
    const int32_t version = OpenText(&stream, text, QueueId, legacy);
    if (!version) return false;
    // The order is that of the writer: tail, head, capacity.
    const int32_t newTail = stream.ReadInt32(), newHead = stream.ReadInt32(), allocated = stream.ReadInt32();
    // Keeps 0 <= head <= tail <= capacity. Tail 5, head 2 and capacity 8 pass if 32 bytes are
    // left; head 6 with tail 5 is refused.
    if (!CountFits(stream, allocated, SmallestValue) || newHead < 0 || newHead > newTail ||
        newTail > allocated)
        return false;
    ValueBatch batch(allocated);
    if (!batch.Read(&stream, version, 0, size_t(allocated))) return false;
    Clear();
    slots.Grow(allocated);
    batch.MoveInto(slots.values, 0, allocated);
    tail = newTail;
    head = newHead;
    return true;
}

bool CDS_List::ReadFromString(const char* text, bool legacy) {
    CountedText read;
    if (!read.Read(text, ListId, legacy, 1)) return false;
    Clear();
    slots.Resize(read.count);
    read.batch->MoveInto(slots.values, 0, read.count);
    count = read.count;
    return true;
}

bool CDS_Priority::ReadFromString(const char* text, bool legacy) {
    CountedText read;
    if (!read.Read(text, PriorityId, legacy, 2)) return false;
    Clear();
    priorities.Grow(read.count);
    values.Grow(read.count);
    read.batch->MoveInto(priorities.values, 0, read.count);
    // The second half of the batch: with a count of 3, values 0 to 2 were the priorities and 3 to
    // 5 go here.
    read.batch->MoveInto(values.values, size_t(read.count), read.count);
    count = read.count;
    return true;
}

bool CDS_Grid::ReadFromString(const char* text, bool legacy) {
    CStream stream;
    const int32_t version = OpenText(&stream, text, GridId, legacy);
    if (!version) return false;
    const int32_t newWidth = stream.ReadInt32(), newHeight = stream.ReadInt32();
    // Each side is checked for its sign, since two negative sides would give a positive product.
    if (newWidth < 0 || newHeight < 0 || !CountFits(stream, int64_t(newWidth) * newHeight, SmallestValue))
        return false;
    // Cells come column by column; the batch holds them in row order, as the grid does.
    ValueBatch batch(int64_t(newWidth) * newHeight);
    // The height test matters when it is 0: the product is then 0 for any width, and a huge width
    // would otherwise be counted through for nothing.
    for (int32_t x = 0; newHeight > 0 && x < newWidth; ++x)
        for (int32_t y = 0; y < newHeight; ++y)
            if (!ReadChecked(batch.At(size_t(y) * size_t(newWidth) + size_t(x)), &stream, version, 0))
                return false;
    // The grid gets its new size before the move, since the move fills width times height cells.
    SetSize(newWidth, newHeight);
    batch.MoveInto(cells, 0, newWidth * newHeight);
    return true;
}

namespace {

// The oldest map form: "<d>:<key>:<value>" entries joined by commas; bit 0 of d makes the key a string,
// bit 1 the value; strings are hexadecimal bytes, numbers the double's bytes from the most significant.
class OldestMapText {
  public:
    // "1:6869:3FF0000000000000" is one entry with the string "hi" as key and the number 1 as
    // value. The text must outlive this object, which only walks along it.
    explicit OldestMapText(const char* text) : at(text) {}

    // Each entry in order; false for a malformed text (nothing is read into the map then).
    bool Read(std::vector<ScriptValue>* pairs) {
        for (;;) {
            if (*at < '0' || *at > '3') return false;
            const int flags = *at++ - '0';
            ScriptValue key, value;
            if (!Skip() || !Field(&key, flags & 1)) return false;
            // Pushed before the value is parsed, so the caller can free the key even if the rest
            // of the entry is malformed.
            pairs->push_back(key);
            if (!Skip() || !Field(&value, flags & 2)) return false;
            pairs->push_back(value);
            if (*at == 0) return true;
            ++at;
            // A comma after the last entry is accepted.
            if (*at == 0) return true;
        }
    }

  private:
    bool Skip() {
        if (*at == 0) return false;
        ++at;
        return true;
    }
    size_t FieldLength() const { return strcspn(at, ":,"); }
    bool Field(ScriptValue* value, bool isString) {
        const size_t length = FieldLength();
        if (isString) {
            // An odd digit is skipped as the separator, unless the text ends there.
            if (length % 2 != 0 && at[length] == 0) return false;
            std::string bytes;
            for (size_t i = 0; i + 1 < length; i += 2) {
                const int high = HexDigitValue(at[i]), low = HexDigitValue(at[i + 1]);
                if (high < 0 || low < 0) return false;
                bytes.push_back(char(high * 16 + low));
            }
            at += length / 2 * 2;
            ValueMakeString(value, bytes.c_str());
            return true;
        }
        // At most 16 digits, in whole bytes. Missing low bytes count as zero, so "40" gives the
        // bits 4000000000000000, the number 2, and an empty field gives 0.
        if (length % 2 != 0 || length > 16) return false;
        uint64_t bits = 0;
        for (size_t i = 0; i < 8; ++i) {
            int byte = 0;
            if (2 * i < length) {
                const int high = HexDigitValue(at[2 * i]), low = HexDigitValue(at[2 * i + 1]);
                if (high < 0 || low < 0) return false;
                byte = high * 16 + low;
            }
            bits = bits << 8 | uint64_t(byte);
        }
        at += length;
        double real;
        memcpy(&real, &bits, 8);
        ValueSetReal(value, real);
        return true;
    }
    const char* at;
};

} // namespace

// Appends pairs only if the entire text parsed, and frees the parsed values in both cases.
bool CDS_Map::ReadOldestForm(const char* text) {
    std::vector<ScriptValue> pairs;
    const bool read = OldestMapText(text).Read(&pairs);
    if (read)
        for (size_t i = 0; i + 1 < pairs.size(); i += 2)
            Append(&pairs[i], &pairs[i + 1]);
    for (ScriptValue& value : pairs)
        ValueFree(&value);
    return read;
}

// The map is emptied before the text is looked at, so it ends up empty when the text is refused.
bool CDS_Map::ReadFromString(const char* text, bool) {
    Clear();
    if (!text || !text[0] || !text[1]) return false;
    // A colon cannot occur in hexadecimal text, so one in second place marks the oldest form.
    if (text[1] == ':') return ReadOldestForm(text);
    CStream stream;
    // Both map ids read in the current encoding.
    if (!OpenText(&stream, text, MapId, false)) return false;
    const int32_t pairCount = stream.ReadInt32();
    if (pairCount < 1) return true;
    if (!CountFits(stream, pairCount, 2 * SmallestValue)) return false;
    ValueBatch batch(2 * int64_t(pairCount));
    if (!batch.Read(&stream, CurrentVersion, 0, 2 * size_t(pairCount))) return false;
    // Keys sit at even places, values right after them. They are not moved out, so the batch still
    // frees its own values on return.
    for (size_t i = 0; i < 2 * size_t(pairCount); i += 2)
        Add(batch.At(i), batch.At(i + 1));
    return true;
}
