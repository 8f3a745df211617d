#include "Buffer/IBuffer.h"
#include <algorithm>
#include <cstring>
#include "Code/ArgReaders.h"
#include "Platform/MemoryManager.h"

namespace {
int32_t RoundedAlignment(int32_t requested) {
    int32_t low = requested & 511;
    int32_t alignment = 1;
    while (alignment < low)
        alignment <<= 1;
    return alignment;
}

uint8_t* AlignedStart(uint8_t* block, int32_t alignment) {
    uintptr_t address = reinterpret_cast<uintptr_t>(block);
    return reinterpret_cast<uint8_t*>((address + alignment - 1) & ~static_cast<uintptr_t>(alignment - 1));
}

void StoreLittleEndian(uint8_t* to, uint64_t value, int32_t bytes) {
    for (int32_t i = 0; i < bytes; ++i)
        to[i] = static_cast<uint8_t>(value >> (8 * i));
}

uint64_t LoadLittleEndian(const uint8_t* from, int32_t bytes) {
    uint64_t value = 0;
    for (int32_t i = 0; i < bytes; ++i)
        value |= static_cast<uint64_t>(from[i]) << (8 * i);
    return value;
}

// The number types this buffer reads (the narrower ones are not built).
bool IsReadableNumberType(int32_t dataType) {
    return dataType == BUFFER_U32 || dataType == BUFFER_S32 || dataType == BUFFER_F32 ||
           dataType == BUFFER_F64 || dataType == BUFFER_U64;
}

void SetInt64(ScriptValue* value, int64_t number) {
    value->i64 = number;
    value->flags = 0;
    value->kind = VALUE_INT64;
}

void SetInt32(ScriptValue* value, int32_t number) {
    value->i64 = 0;
    value->i32 = number;
    value->flags = 0;
    value->kind = VALUE_INT32;
}
} // namespace

int32_t Buffer_TypeSize(int32_t dataType) {
    switch (dataType) {
    case 1:
    case 2:
    case 10:
        return 1;
    case 3:
    case 4:
    case 7:
        return 2;
    case BUFFER_U32:
    case BUFFER_S32:
    case BUFFER_F32:
        return 4;
    case BUFFER_F64:
    case BUFFER_U64:
        return 8;
    default:
        return 0;
    }
}

IBuffer::IBuffer(int32_t size, int32_t type, int32_t alignment)
    : alignment(RoundedAlignment(alignment)), type(type), ownsBlock(true) {
    this->size = std::max(size, 0);
    blockSize = this->size + this->alignment;
    rawBlock = static_cast<uint8_t*>(VEL_ALLOC(static_cast<uint32_t>(blockSize), true));
    data = AlignedStart(rawBlock, this->alignment);
    used = this->size;
    ValueSetUndefined(&scratch);
}

IBuffer::IBuffer(uint8_t* block, int32_t size, int32_t type, int32_t alignment, bool owns)
    : rawBlock(block), blockSize(size), data(block), size(std::max(size, 0)),
      alignment(RoundedAlignment(alignment)), type(type), used(std::max(size, 0)), ownsBlock(owns) {
    ValueSetUndefined(&scratch);
}

IBuffer::~IBuffer() {
    ValueFree(&scratch);
    if (ownsBlock) MemoryManager_Free(rawBlock);
}

void IBuffer::Align() {
    const int32_t a = alignment;
    position = ((position + wrapPhase + a - 1) & ~(a - 1)) - wrapPhase;
}

// Grow buffers double until the bytes fit (at least to the room asked for); others have no room.
bool IBuffer::MakeRoom(int32_t bytes) {
    if (position >= 0 && static_cast<int64_t>(position) + bytes <= size) return true;
    if (type != BUFFER_GROW || position < 0) return false;
    int64_t needed = static_cast<int64_t>(position) + bytes;
    int64_t grown = std::max<int64_t>(size, 1);
    while (grown < needed)
        grown *= 2;
    if (grown > INT32_MAX - 512) return false;
    Resize(static_cast<int32_t>(grown));
    return true;
}

void IBuffer::NoteWritten() {
    used = std::min(std::max(used, position), size);
}

int32_t IBuffer::Write(int32_t dataType, ScriptValue* value) {
    Align();
    uint64_t bits = 0;
    int32_t bytes = Buffer_TypeSize(dataType);
    const char* text = nullptr;
    switch (dataType) {
    case BUFFER_U32:
        bits = ArgUInt32(value, 0);
        break;
    case BUFFER_S32:
        bits = static_cast<uint32_t>(ArgInt32(value, 0));
        break;
    case BUFFER_F32: {
        float number = ArgFloat(value, 0);
        uint32_t word;
        memcpy(&word, &number, 4);
        bits = word;
        break;
    }
    case BUFFER_F64: {
        double number = ArgReal(value, 0);
        memcpy(&bits, &number, 8);
        break;
    }
    case BUFFER_U64:
        bits = static_cast<uint64_t>(ArgInt64(value, 0));
        break;
    case BUFFER_STRING:
        text = ArgString(value, 0);
        if (!text) return BUFFER_BAD_DATA;
        bytes = static_cast<int32_t>(strlen(text)) + 1;
        break;
    default:
        return BUFFER_BAD_DATA;
    }
    if (!MakeRoom(bytes)) return BUFFER_NO_ROOM;
    if (text)
        memcpy(data + position, text, static_cast<size_t>(bytes));
    else
        StoreLittleEndian(data + position, bits, bytes);
    position += bytes;
    NoteWritten();
    return BUFFER_OK;
}

int32_t IBuffer::Read(int32_t dataType, ScriptValue* result) {
    ValueSetReal(result, 0.0);
    Align();
    if (position < 0 || position >= size) {
        ValueSetReal(result, BUFFER_READ_PAST_END);
        return BUFFER_BAD_DATA;
    }
    if (dataType == BUFFER_STRING) {
        // Never past the used bytes, nor past the block when the position lies beyond them.
        const int32_t limit = std::max(used - position, 0);
        const uint8_t* start = data + position;
        const void* end = memchr(start, 0, static_cast<size_t>(limit));
        const int32_t length = end ? static_cast<int32_t>(static_cast<const uint8_t*>(end) - start) : limit;
        ValueAdoptString(result,
                         VEL_COPY_TEXT(reinterpret_cast<const char*>(start), static_cast<size_t>(length)));
        position += length + 1;
        return BUFFER_OK;
    }
    if (!IsReadableNumberType(dataType)) return BUFFER_BAD_DATA;
    const int32_t bytes = Buffer_TypeSize(dataType);
    if (static_cast<int64_t>(position) + bytes > size) {
        ValueSetReal(result, BUFFER_READ_PAST_END);
        return BUFFER_BAD_DATA;
    }
    const uint64_t bits = LoadLittleEndian(data + position, bytes);
    position += bytes;
    switch (dataType) {
    case BUFFER_U32:
        SetInt64(result, static_cast<int64_t>(bits));
        break;
    case BUFFER_S32:
        SetInt32(result, static_cast<int32_t>(static_cast<uint32_t>(bits)));
        break;
    case BUFFER_F32: {
        uint32_t word = static_cast<uint32_t>(bits);
        float number;
        memcpy(&number, &word, 4);
        ValueSetReal(result, number);
        break;
    }
    case BUFFER_F64: {
        double number;
        memcpy(&number, &bits, 8);
        ValueSetReal(result, number);
        break;
    }
    case BUFFER_U64:
        SetInt64(result, static_cast<int64_t>(bits));
        break;
    }
    return BUFFER_OK;
}

int32_t IBuffer::Seek(int32_t base, int32_t offset) {
    switch (base) {
    case 0:
        position = std::max(offset, 0);
        wrapPhase = 0;
        break;
    case 1:
        position = static_cast<int32_t>(std::max<int64_t>(static_cast<int64_t>(position) + offset, 0));
        break;
    case 2:
        position = size - std::min(std::max(offset, 0), size);
        wrapPhase = 0;
        break;
    }
    return position;
}

void IBuffer::Resize(int32_t newSize) {
    newSize = std::max(newSize, 0);
    const int32_t newBlockSize = newSize + alignment;
    uint8_t* newBlock = static_cast<uint8_t*>(VEL_ALLOC(static_cast<uint32_t>(newBlockSize), true));
    uint8_t* newData = AlignedStart(newBlock, alignment);
    memcpy(newData, data, static_cast<size_t>(std::min(size, newSize)));
    if (ownsBlock) MemoryManager_Free(rawBlock);
    rawBlock = newBlock;
    blockSize = newBlockSize;
    data = newData;
    ownsBlock = true;
    size = newSize;
    if (position >= size) {
        position = 0;
        wrapPhase = 0;
    }
    used = std::min(std::max(position, used), size);
}

void IBuffer::WriteString(const char* text) {
    static const char Placeholder[] = {4, 0};
    ValueSetString(&scratch, text ? text : Placeholder);
    Write(BUFFER_STRING, &scratch);
    ValueFree(&scratch);
}

char* IBuffer::ReadString() {
    Read(BUFFER_STRING, &scratch);
    char* copy = nullptr;
    if (ValueKind(&scratch) == VALUE_STRING && scratch.str) copy = StringDuplicate(scratch.str->text);
    ValueFree(&scratch);
    return copy;
}
