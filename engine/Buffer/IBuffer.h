#pragma once
// The binary buffer: an aligned block of bytes with a read/write position, written and read by
// buffer data type. Saved games, snapshots and debugger replies are built in these.

#include <cstdint>
#include "Code/ScriptValue.h"

// Buffer types.
constexpr int32_t BUFFER_FIXED = 0;
constexpr int32_t BUFFER_GROW = 1;
constexpr int32_t BUFFER_WRAP = 2;

// Buffer data types.
constexpr int32_t BUFFER_U32 = 5;
constexpr int32_t BUFFER_S32 = 6;
constexpr int32_t BUFFER_F32 = 8;
constexpr int32_t BUFFER_F64 = 9;
constexpr int32_t BUFFER_STRING = 11;
constexpr int32_t BUFFER_U64 = 12;

// Status codes of Write and Read.
constexpr int32_t BUFFER_OK = 0;
constexpr int32_t BUFFER_BAD_DATA = -1;
constexpr int32_t BUFFER_NO_ROOM = -2;
// The number a read past the end gives.
constexpr double BUFFER_READ_PAST_END = -3.0;

class IBuffer {
  public:
    IBuffer(int32_t size, int32_t type, int32_t alignment);
    // Over an existing block; the buffer frees it on destruction only when it owns it.
    IBuffer(uint8_t* block, int32_t size, int32_t type, int32_t alignment, bool owns);
    virtual ~IBuffer();
    IBuffer(const IBuffer&) = delete;
    IBuffer& operator=(const IBuffer&) = delete;

    virtual int32_t Write(int32_t dataType, ScriptValue* value);
    virtual int32_t Read(int32_t dataType, ScriptValue* result);
    // Base 0 from the start, 1 relative, 2 from the end; answers the new position.
    virtual int32_t Seek(int32_t base, int32_t offset);
    virtual void Resize(int32_t newSize);

    // A null text is written as the one-byte text of the byte 4.
    void WriteString(const char* text);
    // A new memory-manager copy of the text read next, or null when the read gave no text.
    char* ReadString();

    uint8_t* rawBlock;
    int32_t blockSize;
    uint8_t* data;
    int32_t size;
    int32_t alignment;
    int32_t type;
    int32_t position = 0;
    int32_t used;
    int32_t wrapPhase = 0;
    int32_t useCount = 0;
    ScriptValue scratch;
    bool ownsBlock;

  private:
    void Align();
    bool MakeRoom(int32_t bytes);
    void NoteWritten();
};

// The buffer class behind the fixed and grow buffer types.
class Buffer_Standard final : public IBuffer {
  public:
    using IBuffer::IBuffer;
};

// Bytes of a data type; 0 for strings and unknown types.
int32_t Buffer_TypeSize(int32_t dataType);
