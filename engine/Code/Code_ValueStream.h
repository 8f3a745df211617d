#pragma once
// The value stream: one ScriptValue written to and read back from a binary buffer. Every variable of
// a saved game is stored this way.

#include <cstdint>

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
