#pragma once
// The value stream: one ScriptValue written to and read back from a binary buffer. Every variable of
// a saved game is stored this way.

#include <cstdint>
#include <string>

struct ScriptValue;
class IBuffer;

void ValueSaveToBuffer(ScriptValue* value, IBuffer* buffer);
// Reads one value into storage that holds nothing. A stream that ends early or holds a kind or a
// count that cannot be right fails: the value is left undefined and the answer is false. A value
// read never owns a pointer and never holds a pointer taken from the stream.
bool ValueLoadFromBuffer(ScriptValue* value, IBuffer* buffer);

// Items written and read through the buffer's scratch value.
void Buffer_WriteU32(IBuffer* buffer, uint32_t value);
void Buffer_WriteS32(IBuffer* buffer, int32_t value);
void Buffer_WriteU64(IBuffer* buffer, uint64_t value);
// The s32 item read next; ok (when given) is cleared when the stream ended.
int32_t Buffer_ReadS32(IBuffer* buffer, bool* ok = nullptr);

// The other typed items of saved games. A bool is an s32 0 or 1; a text is its UTF-8 bytes and one
// zero byte.
void Buffer_WriteF32(IBuffer* buffer, float value);
void Buffer_WriteF64(IBuffer* buffer, double value);
void Buffer_WriteBool(IBuffer* buffer, bool value);
void Buffer_WriteText(IBuffer* buffer, const char* text);
// A new memory-manager copy of the text read next; null when there is none or it runs past the bytes
// written.
char* Buffer_ReadText(IBuffer* buffer);

// Reads the typed items of a saved game. The first item that cannot be read fails the reader and
// every later read gives 0 (or an empty text), so a record is read through and checked once. Integers
// are truncated toward zero, a bool is a value above 0.5, floats are narrowed to single precision.
class SavedItemReader {
  public:
    explicit SavedItemReader(IBuffer* buffer) : buffer_(buffer) {}
    int32_t S32();
    uint32_t U32();
    float F32();
    double F64();
    bool Bool();
    std::string Text();
    // One value stream into storage that holds nothing; undefined when it fails.
    bool Value(ScriptValue* value);
    // A count of records of at least minBytes bytes each; a negative count or one the bytes left
    // cannot hold fails the reader.
    bool Count(int32_t& count, int32_t minBytes);
    void Fail() { ok_ = false; }
    bool Ok() const { return ok_; }
    int64_t BytesLeft() const;
    // For records that read their own typed values from the same position.
    IBuffer* Buffer() const { return buffer_; }

  private:
    bool ReadNumber(int32_t dataType, ScriptValue* number);
    IBuffer* buffer_;
    bool ok_ = true;
};
