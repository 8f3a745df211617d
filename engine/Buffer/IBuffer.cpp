/*
 * Carries out typed and raw reads and writes over one aligned block of bytes. A typed write aligns
 * the position, turns the script value into little-endian bytes through Buffer_ValueBytes and
 * stores them; a typed read aligns too and decodes numbers through DecodeNumber. Both move the
 * shared position, writes raise the used mark, and a wrap buffer also carries a phase so that
 * alignment holds across its end. Growing goes through Resize, which replaces the block, so an
 * address taken from data may not outlive a write to a grow buffer. The fast type overrides the
 * typed calls with plain byte access and no alignment.
 */
#include "Buffer/IBuffer.h"
#include <algorithm>
#include <cstring>
#include "Value/ArgReaders.h"
#include "Platform/MemoryManager.h"

namespace {
// Rounds up to a power of two, which the masks in AlignedStart and Align depend on. Only the low
// nine bits count, so the result lies between 1 and 512: 5 gives 8, 511 gives 512, and 0 or 512
// gives 1.
int32_t RoundedAlignment(int32_t requested) {
    int32_t low = requested & 511;
    int32_t alignment = 1;
    while (alignment < low)
        alignment <<= 1;
    return alignment;
}

// Moves forward by at most alignment - 1 bytes, so a block of size + alignment bytes has room for
// the data: address 4099 with alignment 8 gives 4104.
uint8_t* AlignedStart(uint8_t* block, int32_t alignment) {
    uintptr_t address = reinterpret_cast<uintptr_t>(block);
    return reinterpret_cast<uint8_t*>((address + alignment - 1) & ~static_cast<uintptr_t>(alignment - 1));
}

// Shifting keeps the stored order the same on any host. Bits above the count are dropped: 300 as
// one byte is stored as 44.
void StoreLittleEndian(std::vector<uint8_t>* to, uint64_t value, int32_t bytes) {
    to->resize(static_cast<size_t>(bytes));
    for (int32_t i = 0; i < bytes; ++i)
        (*to)[static_cast<size_t>(i)] = static_cast<uint8_t>(value >> (8 * i));
}

uint64_t LoadLittleEndian(const uint8_t* from, int32_t bytes) {
    uint64_t value = 0;
    for (int32_t i = 0; i < bytes; ++i)
        value |= static_cast<uint64_t>(from[i]) << (8 * i);
    return value;
}

// The text of a string value (an empty string has no block); other kinds go through the reader.
const char* TextOf(ScriptValue* value) {
    if (ValueKind(value) == VALUE_STRING) {
        if (!value->str) return nullptr;
        return value->str->text ? value->str->text : "";
    }
    return ArgString(value, 0);
}

bool IsNumberType(int32_t dataType) {
    return dataType >= BUFFER_U8 && dataType <= BUFFER_U64 && dataType != BUFFER_STRING &&
           dataType != BUFFER_F16;
}

// Decodes the little-endian bytes of a number type into the kind the type reads as.
void DecodeNumber(int32_t dataType, const uint8_t* bytes, ScriptValue* result) {
    const uint64_t bits = LoadLittleEndian(bytes, Buffer_TypeSize(dataType));
    switch (dataType) {
    case BUFFER_U8:
    case BUFFER_BOOL:
        // The cast to the narrow type settles the sign: the byte 255 reads as 255 for u8 and as -1
        // for s8.
        ValueSetInt32(result, static_cast<uint8_t>(bits));
        break;
    case BUFFER_S8:
        ValueSetInt32(result, static_cast<int8_t>(bits));
        break;
    case BUFFER_U16:
        ValueSetInt32(result, static_cast<uint16_t>(bits));
        break;
    case BUFFER_S16:
        ValueSetInt32(result, static_cast<int16_t>(bits));
        break;
    case BUFFER_U32:
        ValueSetInt64(result, static_cast<uint32_t>(bits));
        break;
    case BUFFER_S32:
        ValueSetInt32(result, static_cast<int32_t>(static_cast<uint32_t>(bits)));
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
        ValueSetInt64(result, static_cast<int64_t>(bits));
        break;
    }
}

} // namespace

int64_t Buffer_WrapInside(int64_t offset, int64_t size) {
    // The remainder takes the sign of the offset, so a negative one needs the size added: -3 in a
    // size of 10 gives 7. The size must not be 0.
    int64_t inside = offset % size;
    return inside < 0 ? inside + size : inside;
}

int32_t Buffer_TypeSize(int32_t dataType) {
    switch (dataType) {
    case BUFFER_U8:
    case BUFFER_S8:
    case BUFFER_BOOL:
        return 1;
    case BUFFER_U16:
    case BUFFER_S16:
    case BUFFER_F16:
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

bool Buffer_ValueBytes(int32_t dataType, ScriptValue* value, std::vector<uint8_t>* bytes, bool u32FromInt32) {
    const int32_t size = Buffer_TypeSize(dataType);
    switch (dataType) {
    case BUFFER_U8:
    case BUFFER_S8:
    case BUFFER_S16:
    case BUFFER_S32:
        StoreLittleEndian(bytes, static_cast<uint32_t>(ArgInt32(value, 0)), size);
        return true;
    case BUFFER_U16:
        StoreLittleEndian(bytes, ArgUInt32(value, 0), size);
        return true;
    case BUFFER_U32:
        StoreLittleEndian(
            bytes, u32FromInt32 ? static_cast<uint32_t>(ArgInt32(value, 0)) : ArgUInt32(value, 0), size);
        return true;
    case BUFFER_F32: {
        float number = ArgFloat(value, 0);
        uint32_t word;
        memcpy(&word, &number, 4);
        StoreLittleEndian(bytes, word, size);
        return true;
    }
    case BUFFER_F64: {
        double number = ArgReal(value, 0);
        uint64_t word;
        memcpy(&word, &number, 8);
        StoreLittleEndian(bytes, word, size);
        return true;
    }
    case BUFFER_BOOL:
        StoreLittleEndian(bytes, ArgBool(value, 0) ? 1 : 0, size);
        return true;
    case BUFFER_U64:
        StoreLittleEndian(bytes, static_cast<uint64_t>(ArgInt64(value, 0)), size);
        return true;
    case BUFFER_STRING:
    case BUFFER_TEXT: {
        const char* text = TextOf(value);
        if (!text) return false;
        // The string type stores its terminating zero and the text type does not: "ab" takes 3
        // bytes or 2.
        const size_t length = strlen(text) + (dataType == BUFFER_STRING ? 1 : 0);
        bytes->assign(reinterpret_cast<const uint8_t*>(text),
                      reinterpret_cast<const uint8_t*>(text) + length);
        return true;
    }
    // f16 ends here despite its size of 2, so writing it fails before a byte is stored.
    default:
        return false;
    }
}

IBuffer::IBuffer(int32_t size, int32_t type, int32_t alignment)
    : alignment(RoundedAlignment(alignment)), type(type), ownsBlock(true) {
    this->size = static_cast<int32_t>(std::clamp<int64_t>(size, 0, BUFFER_MAX_SIZE));
    // The spare alignment bytes let AlignedStart move the data forward, and the size limit keeps
    // this sum within 32 bits at the largest alignment of 512.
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
    for (uint8_t* block : retiredBlocks_)
        MemoryManager_Free(block);
}

// Rounds the position up, counted along the endless stream of a wrap buffer and not from the
// block's start. With size 10, alignment 4 and position 10, one pass gives phase 2 and position 0;
// 0 + 2 rounds up to 4, and taking the phase off again leaves position 2, which is stream offset
// 12.
void IBuffer::Align() {
    const int64_t a = alignment;
    if (type == BUFFER_WRAP && size > 0 && position >= size) {
        const int64_t passed = (position / size) * static_cast<int64_t>(size);
        wrapPhase = static_cast<int32_t>((wrapPhase + passed) % a);
        position = static_cast<int32_t>(position - passed);
    }
    const int64_t aligned = ((position + wrapPhase + a - 1) & ~(a - 1)) - wrapPhase;
    position = static_cast<int32_t>(std::min<int64_t>(aligned, INT32_MAX));
}

// Grow buffers double until the bytes fit (and at least to the room asked for); others have no room.
bool IBuffer::MakeRoom(int32_t bytes) {
    if (position >= 0 && static_cast<int64_t>(position) + bytes <= size) return true;
    if (type != BUFFER_GROW || position < 0) return false;
    const int64_t needed = static_cast<int64_t>(position) + bytes;
    // Starts from at least 1, as doubling 0 would never end. Size 10 with 8 bytes due at position
    // 8 needs 16 and grows to 20.
    int64_t grown = std::max<int64_t>(size, 1);
    while (grown < needed)
        grown *= 2;
    grown = std::min(grown, BUFFER_MAX_SIZE);
    if (grown < needed) return false;
    Resize(static_cast<int32_t>(grown));
    return true;
}

// The used mark rises to the end of a write and stops at size; it limits text reads and tells
// Decompress how much input there is.
void IBuffer::NoteWritten(int64_t end) {
    used = static_cast<int32_t>(std::min<int64_t>(std::max<int64_t>(used, end), size));
}

// Byte by byte across the end, carrying the wrap phase.
int32_t IBuffer::WriteWrapped(const uint8_t* bytes, int32_t count) {
    for (int32_t i = 0; i < count; ++i) {
        // The wrap happens before a byte is stored, not after, so the position may rest at size
        // when the last byte fills the block; Align or the next byte brings it round.
        if (position >= size) {
            wrapPhase = (wrapPhase + size) % alignment;
            position -= size;
        }
        data[position++] = bytes[i];
        NoteWritten(position);
    }
    return BUFFER_OK;
}

int32_t IBuffer::Write(int32_t dataType, ScriptValue* value) {
    // Aligning comes first, so a value that is then refused, or finds no room, still leaves the
    // position at the aligned place.
    Align();
    std::vector<uint8_t> bytes;
    if (!Buffer_ValueBytes(dataType, value, &bytes)) return BUFFER_BAD_DATA;
    const int32_t count = static_cast<int32_t>(bytes.size());
    if (type == BUFFER_WRAP && size > 0) return WriteWrapped(bytes.data(), count);
    // MakeRoom may replace the block, so the target address has to be worked out after it.
    if (!MakeRoom(count)) return BUFFER_NO_ROOM;
    if (count > 0) memcpy(data + position, bytes.data(), static_cast<size_t>(count));
    position += count;
    NoteWritten(position);
    return BUFFER_OK;
}

int32_t IBuffer::Read(int32_t dataType, ScriptValue* result) {
    // Failures below leave this 0, except a read past the end, which gives -3.
    ValueSetReal(result, 0.0);
    Align();
    if (position < 0 || position >= size) {
        ValueSetReal(result, BUFFER_READ_PAST_END);
        return BUFFER_BAD_DATA;
    }
    if (dataType == BUFFER_STRING || dataType == BUFFER_TEXT) {
        // Never past the used bytes, nor past the block when the position lies beyond them.
        const int32_t limit = std::max(std::min(used, size) - position, 0);
        const uint8_t* start = data + position;
        const void* end = memchr(start, 0, static_cast<size_t>(limit));
        // Without a terminator the text runs to the limit. The position then moves one byte beyond
        // the text, over the terminator: the bytes a, b, 0 read from position 0 give length 2 and
        // position 3.
        const int32_t length = end ? static_cast<int32_t>(static_cast<const uint8_t*>(end) - start) : limit;
        ValueAdoptString(result,
                         VEL_COPY_TEXT(reinterpret_cast<const char*>(start), static_cast<size_t>(length)));
        position += length + 1;
        return BUFFER_OK;
    }
    const int32_t bytes = Buffer_TypeSize(dataType);
    if (bytes == 0) return BUFFER_BAD_DATA;
    uint8_t word[8];
    if (type == BUFFER_WRAP) {
        for (int32_t i = 0; i < bytes; ++i) {
            if (position >= size) {
                wrapPhase = (wrapPhase + size) % alignment;
                position -= size;
            }
            word[i] = data[position++];
        }
    } else {
        // A number that does not fit whole is not read in part: four bytes at position 4 of 6 give
        // -3, and the position stays put.
        if (static_cast<int64_t>(position) + bytes > size) {
            ValueSetReal(result, BUFFER_READ_PAST_END);
            return BUFFER_BAD_DATA;
        }
        memcpy(word, data + position, static_cast<size_t>(bytes));
        position += bytes;
    }
    // f16 has a size but no decoding, so the position has passed its two bytes while the result
    // stays 0.
    if (dataType == BUFFER_F16) return BUFFER_BAD_DATA;
    DecodeNumber(dataType, word, result);
    return BUFFER_OK;
}

int32_t IBuffer::Seek(int32_t base, int32_t offset) {
    const int64_t a = alignment;
    switch (base) {
    case 0:
        // A position beyond the size is kept: a later write there can grow a grow buffer and
        // answers no room in a fixed one.
        position = std::max(offset, 0);
        wrapPhase = 0;
        break;
    case 1: {
        int64_t moved = static_cast<int64_t>(position) + offset;
        if (type == BUFFER_WRAP && size > 0) {
            // Each pass below the start adds (a - size mod a) to the phase, each pass over the end size.
            int64_t phase = wrapPhase;
            // Rounds the passes up to land inside. With size 10, alignment 4 and phase 0, moving
            // from 2 by -5 gives -3: one pass adds 4 - 2 = 2 to the phase and leads to position 7.
            if (moved < 0) {
                const int64_t passes = (-moved + size - 1) / size;
                phase += passes * (a - size % a);
                moved += passes * size;
            }
            if (moved >= size) {
                const int64_t passes = moved / size;
                phase += passes * (size % a);
                moved -= passes * size;
            }
            wrapPhase = static_cast<int32_t>(phase % a);
        } else {
            moved = std::clamp<int64_t>(moved, 0, INT32_MAX);
        }
        position = static_cast<int32_t>(moved);
        break;
    }
    case 2:
        // The offset counts backwards and is held to 0 .. size: 3 from the end of 10 is position
        // 7.
        position = size - std::min(std::max(offset, 0), size);
        wrapPhase = 0;
        break;
    }
    return position;
}

// Works on the given offset without aligning, and leaves the position alone. What cannot be read
// whole, and strings and f16, give 0.
void IBuffer::Peek(int32_t offset, int32_t dataType, ScriptValue* result) {
    ValueSetReal(result, 0.0);
    const int32_t bytes = Buffer_TypeSize(dataType);
    if (offset < 0 || size < 1 || !IsNumberType(dataType)) return;
    uint8_t word[8];
    if (type == BUFFER_WRAP) {
        int64_t at = offset % size;
        for (int32_t i = 0; i < bytes; ++i, ++at)
            word[i] = data[at % size];
    } else {
        if (offset > size - bytes) return;
        memcpy(word, data + offset, static_cast<size_t>(bytes));
    }
    DecodeNumber(dataType, word, result);
}

void IBuffer::Poke(int32_t offset, int32_t dataType, ScriptValue* value) {
    if (offset < 0 || size < 1 || dataType == BUFFER_U64) return;
    std::vector<uint8_t> bytes;
    if (!Buffer_ValueBytes(dataType, value, &bytes)) return;
    const int64_t count = static_cast<int64_t>(bytes.size());
    if (type == BUFFER_WRAP) {
        int64_t at = offset % size;
        for (int64_t i = 0; i < count; ++i, ++at)
            data[at % size] = bytes[static_cast<size_t>(i)];
        NoteWritten(offset % size + count);
        return;
    }
    if (offset > size - count) return;
    if (count > 0) memcpy(data + offset, bytes.data(), static_cast<size_t>(count));
    NoteWritten(static_cast<int64_t>(offset) + count);
}

void IBuffer::Resize(int32_t newSize) {
    newSize = static_cast<int32_t>(std::clamp<int64_t>(newSize, 0, BUFFER_MAX_SIZE));
    const int32_t newBlockSize = newSize + alignment;
    uint8_t* newBlock = static_cast<uint8_t*>(VEL_ALLOC(static_cast<uint32_t>(newBlockSize), true));
    uint8_t* newData = AlignedStart(newBlock, alignment);
    // Has to run before the old block is given up and while size is still the old one; the smaller
    // of both sizes keeps the copy inside both blocks.
    memcpy(newData, data, static_cast<size_t>(std::min(size, newSize)));
    // A block that is not the buffer's is left to its owner; the buffer owns its copy from now on.
    if (ownsBlock && useCount > 0)
        retiredBlocks_.push_back(rawBlock);
    else if (ownsBlock)
        MemoryManager_Free(rawBlock);
    rawBlock = newBlock;
    blockSize = newBlockSize;
    data = newData;
    ownsBlock = true;
    size = newSize;
    if (position >= size) {
        position = 0;
        wrapPhase = 0;
    }
    // Bytes gained by growing are not used until written: a full buffer of 10 with its position
    // inside, resized to 20, keeps 10 used.
    used = std::min(std::max(position, used), size);
}

int32_t IBuffer::WriteBlock(const void* bytes, int32_t itemSize, int32_t count) {
    const int64_t total = static_cast<int64_t>(itemSize) * count;
    if (!bytes || total < 1) return 0;
    const uint8_t* from = static_cast<const uint8_t*>(bytes);
    int64_t written = 0;
    if (type == BUFFER_GROW) {
        if (position < 0) position = 0;
        const int64_t end = position + total;
        if (end > BUFFER_MAX_SIZE) return 0;
        // Grows to exactly the bytes needed, where MakeRoom doubles: 8 bytes at position 8 of 10
        // give size 16.
        if (end > size) Resize(static_cast<int32_t>(end));
        memcpy(data + position, from, static_cast<size_t>(total));
        written = total;
    } else if (type == BUFFER_WRAP) {
        if (size < 1) return 0;
        position = static_cast<int32_t>(Buffer_WrapInside(position, size));
        // Each round fills up to the block's end and goes on at 0: 5 bytes from position 8 of 10
        // go in as 2 and 3, leaving position 3. The whole block counts as used after the first
        // round.
        while (written < total) {
            const int64_t chunk = std::min<int64_t>(total - written, size - position);
            memcpy(data + position, from + written, static_cast<size_t>(chunk));
            written += chunk;
            position = static_cast<int32_t>((position + chunk) % size);
            NoteWritten(size);
        }
        return static_cast<int32_t>(std::min<int64_t>(written, INT32_MAX));
    } else {
        if (size < 1 || position < 0 || position >= size) return 0;
        // A fixed buffer takes what fits and answers that count: 5 bytes at position 7 of 10 store
        // 3.
        written = std::min<int64_t>(total, size - position);
        memcpy(data + position, from, static_cast<size_t>(written));
    }
    position = static_cast<int32_t>(position + written);
    NoteWritten(position);
    return static_cast<int32_t>(written);
}

int32_t IBuffer::ReadBlock(void* bytes, int32_t itemSize, int32_t count) {
    const int64_t total = static_cast<int64_t>(itemSize) * count;
    if (!bytes || total < 1 || size < 1) return 0;
    uint8_t* to = static_cast<uint8_t*>(bytes);
    if (type == BUFFER_WRAP) {
        position = static_cast<int32_t>(Buffer_WrapInside(position, size));
        int64_t read = 0;
        while (read < total) {
            const int64_t chunk = std::min<int64_t>(total - read, size - position);
            memcpy(to + read, data + position, static_cast<size_t>(chunk));
            read += chunk;
            position = static_cast<int32_t>((position + chunk) % size);
        }
        return static_cast<int32_t>(std::min<int64_t>(read, INT32_MAX));
    }
    if (position < 0) position = 0;
    if (position >= size) return 0;
    // Limited by size and not by the used mark, unlike a text read.
    const int64_t read = std::min<int64_t>(total, size - position);
    memcpy(to, data + position, static_cast<size_t>(read));
    position = static_cast<int32_t>(position + read);
    return static_cast<int32_t>(read);
}

void IBuffer::WriteString(const char* text) {
    static const char Placeholder[] = {4, 0};
    ValueSetString(&scratch, text ? text : Placeholder);
    Write(BUFFER_STRING, &scratch);
    ValueFree(&scratch);
}

char* IBuffer::ReadString() {
    // A read that fails leaves a number in the scratch value, which gives null here. The text is
    // duplicated because the scratch value is freed before returning.
    Read(BUFFER_STRING, &scratch);
    char* copy = nullptr;
    if (ValueKind(&scratch) == VALUE_STRING && scratch.str) copy = StringDuplicate(scratch.str->text);
    ValueFree(&scratch);
    return copy;
}

// --- the fast type ------------------------------------------------------------------------------------

int32_t Buffer_Fast::Write(int32_t dataType, ScriptValue* value) {
    if (dataType != BUFFER_U8) return BUFFER_FAST_UNSUPPORTED;
    if (position < 0 || position >= size) return BUFFER_NO_ROOM;
    data[position++] = static_cast<uint8_t>(ArgInt32(value, 0));
    return BUFFER_OK;
}

int32_t Buffer_Fast::Read(int32_t dataType, ScriptValue* result) {
    ValueSetReal(result, 0.0);
    if (dataType != BUFFER_U8) return BUFFER_FAST_UNSUPPORTED;
    // Out of range gives 0 and the no-room status here, where the base class gives -3 and bad
    // data.
    if (position < 0 || position >= size) return BUFFER_NO_ROOM;
    ValueSetReal(result, data[position++]);
    return BUFFER_OK;
}

void Buffer_Fast::Peek(int32_t offset, int32_t dataType, ScriptValue* result) {
    ValueSetReal(result, 0.0);
    if (dataType == BUFFER_U8 && offset >= 0 && offset < size) ValueSetReal(result, data[offset]);
}

void Buffer_Fast::Poke(int32_t offset, int32_t dataType, ScriptValue* value) {
    if (dataType == BUFFER_U8 && offset >= 0 && offset < size)
        data[offset] = static_cast<uint8_t>(ArgInt32(value, 0));
}
