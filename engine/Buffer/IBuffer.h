#pragma once
// The binary buffer: an aligned block of bytes with a read/write position, written and read by
// buffer data type. Saved games, snapshots, in-memory files and the script's buffers are built in
// these. The type decides what happens at the end of the block: stop, grow or wrap round.

#include <cstdint>
#include <vector>
#include "Value/ScriptValue.h"

// Buffer types (only grow and wrap change behaviour; every other type behaves as fixed).
constexpr int32_t BUFFER_FIXED = 0;
constexpr int32_t BUFFER_GROW = 1;
constexpr int32_t BUFFER_WRAP = 2;
constexpr int32_t BUFFER_FAST = 3;
constexpr int32_t BUFFER_VBUFFER = 4;
constexpr int32_t BUFFER_NETWORK = 5;

// Buffer data types.
constexpr int32_t BUFFER_U8 = 1;
constexpr int32_t BUFFER_S8 = 2;
constexpr int32_t BUFFER_U16 = 3;
constexpr int32_t BUFFER_S16 = 4;
constexpr int32_t BUFFER_U32 = 5;
constexpr int32_t BUFFER_S32 = 6;
constexpr int32_t BUFFER_F16 = 7;
constexpr int32_t BUFFER_F32 = 8;
constexpr int32_t BUFFER_F64 = 9;
constexpr int32_t BUFFER_BOOL = 10;
constexpr int32_t BUFFER_STRING = 11;
constexpr int32_t BUFFER_U64 = 12;
constexpr int32_t BUFFER_TEXT = 13;

// Status codes of Write and Read.
constexpr int32_t BUFFER_OK = 0;
constexpr int32_t BUFFER_BAD_DATA = -1;
constexpr int32_t BUFFER_NO_ROOM = -2;
constexpr int32_t BUFFER_FAST_UNSUPPORTED = -4;
// The number a read past the end gives.
constexpr double BUFFER_READ_PAST_END = -3.0;
// The largest size a buffer may have: its block (size + alignment) must still fit in 32 bits.
constexpr int64_t BUFFER_MAX_SIZE = INT32_MAX - 512;

class IBuffer {
  public:
    IBuffer(int32_t size, int32_t type, int32_t alignment);
    // Over an existing memory-manager block; the buffer frees it on destruction only when it owns it.
    IBuffer(uint8_t* block, int32_t size, int32_t type, int32_t alignment, bool owns);
    virtual ~IBuffer();
    IBuffer(const IBuffer&) = delete;
    IBuffer& operator=(const IBuffer&) = delete;

    virtual int32_t Write(int32_t dataType, ScriptValue* value);
    virtual int32_t Read(int32_t dataType, ScriptValue* result);
    // Base 0 from the start, 1 relative, 2 from the end; answers the new position.
    virtual int32_t Seek(int32_t base, int32_t offset);
    virtual void Peek(int32_t offset, int32_t dataType, ScriptValue* result);
    virtual void Poke(int32_t offset, int32_t dataType, ScriptValue* value);
    // The byte range (offset, size; a negative size is the whole buffer) to a file in the save area.
    virtual bool Save(const char* name, int32_t offset, int32_t size);
    virtual bool Load(const char* name, int32_t sourceOffset, int32_t size, int32_t destinationOffset);
    virtual void Base64Encode(ScriptValue* result, int32_t offset, int32_t size);
    virtual bool Base64Decode(const char* text, int32_t destinationOffset, int32_t size);
    virtual void MD5(ScriptValue* result, int32_t offset, int32_t size);
    virtual void SHA1(ScriptValue* result, int32_t offset, int32_t size);
    virtual void Resize(int32_t newSize);
    virtual void Copy(int32_t sourceOffset, int32_t size, IBuffer* destination, int32_t destinationOffset);
    virtual void Fill(int32_t offset, int32_t size, int32_t dataType, ScriptValue* value, int32_t stride,
                      bool zeroGaps);
    virtual void GetSurface(int32_t surface, int32_t mode, int32_t offset, int32_t rowGap);
    virtual void SetSurface(int32_t surface, int32_t offset, int32_t mode);
    // A new memory-manager block with the zlib stream of the range, or null.
    virtual uint8_t* Compress(int32_t offset, int32_t size, int32_t* outSize);
    // A new memory-manager block with the inflated used bytes, or null.
    virtual uint8_t* Decompress(int32_t* outSize);

    // Raw bytes at the position without alignment; answer the bytes moved.
    int32_t WriteBlock(const void* bytes, int32_t size, int32_t count);
    int32_t ReadBlock(void* bytes, int32_t size, int32_t count);
    // A null text is written as the one-byte text of the byte 4.
    void WriteString(const char* text);
    // A new memory-manager copy of the text read next, or null when the read gave no text.
    char* ReadString();
    // A copy of the range: the offset kept inside the buffer, a negative size meaning all of it.
    std::vector<uint8_t> GetRange(int32_t offset, int32_t size) const;
    // Copies bytes of a block in at an offset, growing a grow buffer (or one of size 0) and wrapping
    // a wrap buffer; the destination offset after the last byte, or -1.
    int32_t CopyIn(const uint8_t* block, int64_t blockSize, int64_t sourceOffset, int64_t size,
                   int64_t destinationOffset);

    uint8_t* rawBlock;
    int32_t blockSize;
    uint8_t* data;
    int32_t size;
    int32_t alignment;
    int32_t type;
    int32_t position = 0;
    int32_t used;
    int32_t wrapPhase = 0;
    int32_t useCount = 0; // sounds playing straight from the bytes
    ScriptValue scratch;
    bool ownsBlock;

  protected:
    void NoteWritten(int64_t end);
    // Blocks replaced by a resize while sounds played from them: kept until the buffer goes, since the
    // audio mixer may still read them.
    std::vector<uint8_t*> retiredBlocks_;

  private:
    void Align();
    bool MakeRoom(int32_t bytes);
    int32_t WriteWrapped(const uint8_t* bytes, int32_t count);
};

// The buffer class behind the fixed, grow, wrap and vertex-buffer types.
class Buffer_Standard final : public IBuffer {
  public:
    using IBuffer::IBuffer;
};

// The fast type: single bytes only, no alignment.
class Buffer_Fast final : public IBuffer {
  public:
    using IBuffer::IBuffer;
    int32_t Write(int32_t dataType, ScriptValue* value) override;
    int32_t Read(int32_t dataType, ScriptValue* result) override;
    void Peek(int32_t offset, int32_t dataType, ScriptValue* result) override;
    void Poke(int32_t offset, int32_t dataType, ScriptValue* value) override;
};

// Bytes of a data type; 0 for strings and unknown types.
int32_t Buffer_TypeSize(int32_t dataType);
// Brings an offset into 0 .. size - 1 of a wrap buffer, with the bytes passed over.
int64_t Buffer_WrapInside(int64_t offset, int64_t size);

// The bytes a value of a data type is stored as; false for f16, unknown codes and a string without
// text. With u32FromInt32 the u32 type reads its value as a signed 32-bit number (the fill rule).
bool Buffer_ValueBytes(int32_t dataType, ScriptValue* value, std::vector<uint8_t>* bytes,
                       bool u32FromInt32 = false);

// The block copy into a buffer: a source block and its size, a source offset, a size (negative:
// the source size), a destination offset and whether to grow, wrap the destination and wrap the
// source. Answers the destination offset after the last byte, or -1.
int32_t Buffer_CopyFromMemory(IBuffer* buffer, const uint8_t* source, int64_t sourceSize,
                              int64_t sourceOffset, int64_t size, int64_t destinationOffset, bool grow,
                              bool destinationWrap, bool sourceWrap);
