/*
 * Reads and writes typed values in a block of memory that grows as needed, and unpacks zlib data
 * from one stream into another. Typed reads and writes work at a shared position, and writes pass
 * through Reserve, which may replace the block, so pointers into the data may not outlast a write.
 * A block is either owned, and given back by Free, or borrowed from elsewhere and left alone.
 * ZDecompressStream views or copies the packed bytes, runs Stream_Inflate on them and hands back a
 * new stream that the caller must delete.
 */
#include "Support/Support_Stream.h"

#include "Base/LoadSave.h"
#include "Platform/MemoryManager.h"
#include "Base/Console.h"
#include "Base/Text.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>

namespace {

constexpr const char* StreamTag = "Support_Stream";
// Blocks come from the memory manager, whose sizes are 32-bit.
constexpr int64_t LargestBlock = 0xFFFFFFF0;

uint8_t* NewBlock(int64_t size) {
    return static_cast<uint8_t*>(MemoryManager_Alloc(static_cast<uint32_t>(size), StreamTag, __LINE__, true));
}

constexpr int InflatePiece = 16384;

// Inflates the rest of the input into the output: 0 at the end of the zlib stream, else a zlib error.
int Stream_Inflate(CStream* input, CStream* output) {
    z_stream zs{};
    if (inflateInit(&zs) != Z_OK) return Z_MEM_ERROR;
    unsigned char in[InflatePiece];
    unsigned char out[InflatePiece];
    int status = Z_OK;
    while (status != Z_STREAM_END) {
        // The outer loop feeds up to 16384 packed bytes at a time; the inner one repeats while the
        // output piece comes back full, since zlib may then hold more output for the same input.
        zs.avail_in = static_cast<uInt>(input->Read(in, InflatePiece));
        if (zs.avail_in == 0) {
            status = Z_DATA_ERROR; // the input ended before the zlib stream did
            break;
        }
        zs.next_in = in;
        do {
            zs.avail_out = InflatePiece;
            zs.next_out = out;
            status = inflate(&zs, Z_NO_FLUSH);
            if (status == Z_NEED_DICT) status = Z_DATA_ERROR;
            // Z_BUF_ERROR only means no progress was possible, as when the last call exactly
            // filled the output and used up the input, so the loop goes on to read more.
            if (status < 0 && status != Z_BUF_ERROR) {
                inflateEnd(&zs);
                return status;
            }
            const int64_t produced = InflatePiece - zs.avail_out;
            if (produced > 0 && output->Write(out, produced) != produced) {
                inflateEnd(&zs);
                return -1;
            }
        } while (zs.avail_out == 0 && status != Z_STREAM_END);
    }
    inflateEnd(&zs);
    return status == Z_STREAM_END ? 0 : status;
}

} // namespace

CStream::CStream(int64_t initialSize) {
    if (initialSize > 0 && initialSize <= LargestBlock) {
        data = NewBlock(initialSize);
        if (data) size = initialSize;
    }
}

CStream::~CStream() {
    Free();
}

void CStream::Attach(uint8_t* block, int64_t blockSize) {
    data = block;
    size = blockSize;
    position = 0;
}

int64_t CStream::Seek(int64_t offset, int origin) {
    switch (origin) {
    case 0:
        position = offset;
        break;
    case 1:
        position += offset;
        break;
    case 2:
        position = size + offset;
        break;
    default:
        break;
    }
    return position;
}

int64_t CStream::Read(void* destination, int64_t count) {
    if (!destination || count <= 0) return 0;
    const int64_t taken = std::min(count, Remaining());
    if (taken <= 0) return 0;
    memcpy(destination, data + position, static_cast<size_t>(taken));
    position += taken;
    return taken;
}

// Makes room for count bytes at the position: the block grows to max(2 * size, position + count).
bool CStream::Reserve(int64_t count) {
    if (position < 0) return false;
    const int64_t needed = position + count;
    if (needed <= size) return true;
    // With size 10, position 8 and 5 bytes to write, 13 are needed and the block grows to 20.
    // Doubling keeps a run of small writes from copying the block each time.
    const int64_t grown = std::max(2 * size, needed);
    if (grown > LargestBlock) return false;
    uint8_t* block = NewBlock(grown);
    if (!block) return false;
    if (data && size > 0) memcpy(block, data, static_cast<size_t>(size));
    // Free must see the old borrowed flag, so that an outside block is left to its owner; only
    // afterwards does the stream count as owner of its copy.
    Free();
    data = block;
    size = grown;
    borrowed = 0;
    return true;
}

int64_t CStream::Write(const void* source, int64_t count) {
    if (count < 1 || !source || !Reserve(count)) return 0;
    memcpy(data + position, source, static_cast<size_t>(count));
    position += count;
    return count;
}

void CStream::WriteString(const char* text) {
    const int32_t length = text ? static_cast<int32_t>(strlen(text)) : 0;
    WriteInt32(length);
    if (length > 0) Write(text, length);
}

int32_t CStream::ReadInt32() {
    int32_t value = 0;
    // All or nothing: with 2 bytes left the result is 0 and the position ends 2 past the size, so
    // the reads that follow find nothing as well.
    if (Remaining() >= 4) memcpy(&value, data + position, 4);
    position += 4;
    return value;
}

int64_t CStream::ReadInt64() {
    int64_t value = 0;
    if (Remaining() >= 8) memcpy(&value, data + position, 8);
    position += 8;
    return value;
}

double CStream::ReadDouble() {
    double value = 0;
    if (Remaining() >= 8) memcpy(&value, data + position, 8);
    position += 8;
    return value;
}

char* CStream::ReadString() {
    const uint32_t length = static_cast<uint32_t>(ReadInt32());
    if (length == 0) return nullptr;
    const int64_t taken = std::min<int64_t>(length, Remaining());
    char* text =
        static_cast<char*>(MemoryManager_Alloc(static_cast<uint32_t>(taken + 1), StreamTag, __LINE__, true));
    if (text && taken > 0) memcpy(text, data + position, static_cast<size_t>(taken));
    // Skips the stored length, not the copied one: a length of 100 with 10 bytes left gives 10
    // characters and moves the position by 100.
    position += length;
    return text;
}

char* CStream::ToHex() const {
    if (size <= 0 || !data || 2 * size + 1 > LargestBlock) return nullptr;
    static const char digits[] = "0123456789ABCDEF";
    char* text = static_cast<char*>(
        MemoryManager_Alloc(static_cast<uint32_t>(2 * size + 1), StreamTag, __LINE__, false));
    if (!text) return nullptr;
    for (int64_t i = 0; i < size; ++i) {
        text[2 * i] = digits[data[i] >> 4];
        text[2 * i + 1] = digits[data[i] & 15];
    }
    text[2 * size] = '\0';
    return text;
}

void CStream::FromHex(const char* text) {
    if (!text || !*text) return;
    const size_t length = strlen(text);
    int64_t pairs = 0;
    // An unpaired last digit is ignored: "4A6" gives the one byte 0x4A.
    for (size_t i = 0; i + 1 < length; i += 2)
        if (HexDigitValue(text[i]) >= 0 && HexDigitValue(text[i + 1]) >= 0) ++pairs;
    Free();
    position = 0;
    if (pairs == 0) return;
    data = NewBlock(pairs);
    if (!data) return;
    size = pairs;
    for (int64_t i = 0; i < pairs; ++i) {
        const int high = HexDigitValue(text[2 * i]), low = HexDigitValue(text[2 * i + 1]);
        data[i] = static_cast<uint8_t>(((high < 0 ? 0 : high) << 4) | (low < 0 ? 0 : low));
    }
}

void CStream::CopyFrom(CStream* source, int64_t count, bool borrow) {
    if (!source) return;
    // This case starts at the source's first byte, whatever its position.
    if (count == 0) {
        Write(source->data, source->size);
        source->position = source->size;
        return;
    }
    // Never more than the source holds, so a view cannot reach past its block.
    const int64_t taken = std::max<int64_t>(std::min(count, source->Remaining()), 0);
    if (borrow) {
        Free(); // a block this stream owned goes before it views another's
        borrowed = 1;
        // The view lasts only as long as the block does; a source that owns it ends the view by a
        // growing write or by Free.
        data = taken > 0 ? source->data + source->position : nullptr;
        size = taken;
        position = 0;
    } else if (taken > 0) {
        Write(source->data + source->position, taken);
    }
    source->position += taken;
}

void CStream::LoadFile(const char* name, int64_t skip) {
    Free();
    int fileSize = 0;
    auto* bytes = static_cast<uint8_t*>(LoadSave_ReadSaveOrBundleFile(name, &fileSize));
    if (!bytes) return;
    if (skip >= 0 && skip < fileSize) {
        data = NewBlock(fileSize - skip);
        if (data) {
            memcpy(data, bytes + skip, static_cast<size_t>(fileSize - skip));
            size = fileSize - skip;
        }
    }
    MemoryManager_Free(bytes);
}

void CStream::Free() {
    if (!borrowed && data) MemoryManager_Free(data);
    data = nullptr;
    size = 0;
}

CStream* ZDecompressStream(CStream* source) {
    if (!source) return nullptr;
    uint32_t length = 0;
    if (source->position < source->size) length = static_cast<uint32_t>(source->ReadInt32());
    CStream input;
    if (length > 0) {
        // Marked as borrowed so that input's destructor does not free the source's block.
        input.borrowed = 1;
        input.Attach(source->data + source->position, std::min<int64_t>(length, source->Remaining()));
        source->position += std::min<int64_t>(length, source->Remaining());
    } else {
        // A zero length, or a position already at the end, takes the source from its first byte;
        // the copy leaves input at its end, hence the rewind.
        input.Write(source->data, source->size);
        input.position = 0;
        source->position = source->size;
    }
    DebugConsole->Output("ZDecompressStream %d\n", static_cast<int>(length));
    auto* output = new CStream();
    if (Stream_Inflate(&input, output) != 0) {
        delete output;
        return nullptr;
    }
    DebugConsole->Output("Done ZDecompressStream\n");
    // Truncation reads the position, so it comes before the rewind. For 20000 inflated bytes the
    // second piece grows the block from 16384 to 32768, and this cuts the size back to 20000.
    output->TruncateAtPosition();
    output->position = 0;
    return output;
}
