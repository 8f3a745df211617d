// The operations of a buffer that work on a byte range: copies, fills, files, digests, base64,
// zlib and surface pixels.
#include <zlib.h>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include "Buffer/IBuffer.h"
#include "Graphics/Graphics_Surface.h"
#include "Base/LoadSave.h"
#include "Platform/MemoryManager.h"
#include "Base/Console.h"
#include "Support/Support_Base64.h"
#include "Support/Support_MD5.h"
#include "Support/Support_SHA1.h"

namespace {
// The bytes a digest covers: a wrap buffer repeats its content from the offset for as many bytes as
// asked; other buffers keep the offset inside and stop at the end. Handed out in pieces.
template <typename Consume>
void ForEachDigestPiece(const IBuffer& buffer, int32_t offset, int32_t size, Consume consume) {
    // A wrap buffer of 10 asked for 15 bytes from offset 8 hands out pieces of 2, 10 and 3;
    // another type gives just bytes 8 and 9. An empty buffer hands out nothing.
    const int64_t total = buffer.size;
    if (total < 1) return;
    int64_t length = size < 0 ? total : size;
    if (buffer.type == BUFFER_WRAP) {
        int64_t at = Buffer_WrapInside(offset, total);
        while (length > 0) {
            const int64_t piece = std::min(length, total - at);
            consume(buffer.data + at, static_cast<size_t>(piece));
            length -= piece;
            at = 0;
        }
        return;
    }
    const int64_t start = std::clamp<int64_t>(offset, 0, total - 1);
    consume(buffer.data + start, static_cast<size_t>(std::min(length, total - start)));
}

bool HasHttpScheme(const char* name) {
    return strncmp(name, "http://", 7) == 0 || strncmp(name, "https://", 8) == 0;
}

// The largest inflated output: a buffer must still be able to hold it.
constexpr int64_t MaxInflatedSize = BUFFER_MAX_SIZE;
} // namespace

// Settles the source range first, then the destination, and copies last. Each stage may shorten
// the size or drop a wrap flag the range does not need, so that a range lying in one piece on both
// sides takes the single copy below. A size past the end is cut, not refused, when that side does
// not wrap or grow.
int32_t Buffer_CopyFromMemory(IBuffer* buffer, const uint8_t* source, int64_t sourceSize,
                              int64_t sourceOffset, int64_t size, int64_t destinationOffset, bool grow,
                              bool destinationWrap, bool sourceWrap) {
    if (!buffer || !source || sourceSize < 1) return -1;
    if (size < 0) size = sourceSize;
    if (sourceWrap) {
        sourceOffset = Buffer_WrapInside(sourceOffset, sourceSize);
        if (sourceOffset + size <= sourceSize) sourceWrap = false;
    } else {
        sourceOffset = std::clamp<int64_t>(sourceOffset, 0, sourceSize - 1);
        size = std::min(size, sourceSize - sourceOffset);
    }
    if (grow) {
        destinationOffset = std::max<int64_t>(destinationOffset, 0);
        const int64_t end = destinationOffset + size;
        if (end > BUFFER_MAX_SIZE) return -1;
        // Grows to the exact end: 6 bytes at offset 8 of 10 make size 14. The range then lies in
        // one piece, so no wrap is left to do.
        if (end > buffer->size) buffer->Resize(static_cast<int32_t>(end));
        destinationWrap = false;
    } else {
        if (buffer->size < 1) return -1;
        if (destinationWrap) {
            destinationOffset = Buffer_WrapInside(destinationOffset, buffer->size);
            if (destinationOffset + size <= buffer->size) destinationWrap = false;
        } else {
            destinationOffset = std::max<int64_t>(destinationOffset, 0);
            // A start beyond the end fails, while a range that merely runs over it is cut in the
            // next line.
            if (destinationOffset >= buffer->size) return -1;
            size = std::min<int64_t>(size, buffer->size - destinationOffset);
        }
    }
    int64_t to = destinationOffset, from = sourceOffset;
    if (!sourceWrap && !destinationWrap) {
        if (size > 0) memcpy(buffer->data + to, source + from, static_cast<size_t>(size));
        to += size;
        buffer->used =
            static_cast<int32_t>(std::min<int64_t>(std::max<int64_t>(buffer->used, to), buffer->size));
        return static_cast<int32_t>(to);
    }
    int64_t left = size, highest = to;
    while (left > 0) {
        // Each chunk stops at the nearest of three limits. Take 6 bytes from offset 3 of a source
        // of 5 to offset 6 of a buffer of 8, both wrapping: first 2 bytes, which bring both sides
        // to 0, then 4, and the answer is 4.
        const int64_t chunk = std::min({left, buffer->size - to, sourceSize - from});
        if (chunk <= 0) break;
        memcpy(buffer->data + to, source + from, static_cast<size_t>(chunk));
        left -= chunk;
        to += chunk;
        from += chunk;
        // Wrapping sends the destination back to 0, so the farthest byte is kept apart for the
        // used mark; it is 8 in the case above.
        highest = std::max(highest, to);
        if (destinationWrap && to >= buffer->size) to = 0;
        if (sourceWrap && from >= sourceSize) from = 0;
    }
    buffer->used =
        static_cast<int32_t>(std::min<int64_t>(std::max<int64_t>(buffer->used, highest), buffer->size));
    return static_cast<int32_t>(to);
}

std::vector<uint8_t> IBuffer::GetRange(int32_t offset, int32_t length) const {
    if (size < 1) return {};
    // An offset past the end is held to the last byte, so it can still yield one byte. A negative
    // length runs from the offset to the end: 6 bytes from offset 4 of 10.
    const int64_t start = std::clamp<int64_t>(offset, 0, size - 1);
    const int64_t count = length < 0 ? size - start : std::min<int64_t>(length, size - start);
    return std::vector<uint8_t>(data + start, data + start + count);
}

int32_t IBuffer::CopyIn(const uint8_t* block, int64_t blockSizeGiven, int64_t sourceOffset, int64_t length,
                        int64_t destinationOffset) {
    // An empty buffer must be let grow whatever its type, since the copy otherwise refuses an
    // empty destination. Only the destination may wrap.
    return Buffer_CopyFromMemory(this, block, blockSizeGiven, sourceOffset, length, destinationOffset,
                                 type == BUFFER_GROW || size == 0, type == BUFFER_WRAP, false);
}

bool IBuffer::Save(const char* name, int32_t offset, int32_t length) {
    if (!name) return false;
    const std::vector<uint8_t> bytes = GetRange(offset, length);
    return LoadSave_WriteSaveFile(name, bytes.data(), static_cast<int>(bytes.size()));
}

bool IBuffer::Load(const char* name, int32_t sourceOffset, int32_t length, int32_t destinationOffset) {
    if (!name || HasHttpScheme(name)) return false;
    int fileSize = 0;
    uint8_t* block = static_cast<uint8_t*>(LoadSave_ReadSaveOrBundleFile(name, &fileSize));
    if (!block) return false;
    // An empty file is read: there is just nothing to copy.
    if (fileSize > 0) CopyIn(block, fileSize, sourceOffset, length, destinationOffset);
    // The buffer keeps no hold on the file block, so it is freed here. The answer says that the
    // file was read, not how many bytes went in.
    MemoryManager_Free(block);
    return true;
}

void IBuffer::Base64Encode(ScriptValue* result, int32_t offset, int32_t length) {
    if (!result) return;
    const std::vector<uint8_t> bytes = GetRange(offset, length);
    // Four characters for every three bytes begun, plus the terminator: 5 bytes need 9.
    std::vector<char> text((bytes.size() + 2) / 3 * 4 + 1);
    ::Base64Encode(bytes.data(), bytes.size(), text.data());
    ValueSetString(result, text.data());
}

bool IBuffer::Base64Decode(const char* text, int32_t destinationOffset, int32_t length) {
    if (!text) return false;
    const size_t textLength = strlen(text);
    std::vector<uint8_t> scratchBlock(textLength * 3 / 4 + 4, 0);
    const size_t decoded = ::Base64Decode(text, scratchBlock.size(), scratchBlock.data(), false);
    // Only the decoded bytes: the scratch block's spare zeros are not part of the data.
    const int64_t count = length < 0 ? static_cast<int64_t>(decoded) : length;
    // Has to come before CopyIn, which answers -1 for an empty source; text that decodes to
    // nothing counts as success.
    if (decoded == 0) return true;
    return CopyIn(scratchBlock.data(), static_cast<int64_t>(decoded), 0, count, destinationOffset) >= 0;
}

void IBuffer::MD5(ScriptValue* result, int32_t offset, int32_t length) {
    // An empty buffer leaves the result untouched, where SHA1 goes on to digest zero bytes.
    if (!result || size < 1) return;
    MD5Context context;
    MD5Init(&context);
    ForEachDigestPiece(*this, offset, length,
                       [&](const uint8_t* bytes, size_t count) { MD5Update(&context, bytes, count); });
    MD5Final(&context);
    char text[33];
    for (int i = 0; i < 16; ++i)
        snprintf(text + 2 * i, 3, "%02x", context.digest[i]);
    ValueSetString(result, text);
}

void IBuffer::SHA1(ScriptValue* result, int32_t offset, int32_t length) {
    if (!result) return;
    SHA1Context context;
    SHA1Reset(&context);
    ForEachDigestPiece(*this, offset, length,
                       [&](const uint8_t* bytes, size_t count) { SHA1Input(&context, bytes, count); });
    const std::string digest = SHA1_HexDigest(&context);
    if (!digest.empty()) ValueSetString(result, digest.c_str());
}

void IBuffer::Copy(int32_t sourceOffset, int32_t length, IBuffer* destination, int32_t destinationOffset) {
    if (!destination) return;
    Buffer_CopyFromMemory(destination, data, size, sourceOffset, length, destinationOffset,
                          destination->type == BUFFER_GROW || destination->size == 0,
                          destination->type == BUFFER_WRAP, type == BUFFER_WRAP);
}

// Lays elements over the range, each followed by a gap to the next aligned place or, with a
// stride, to the next multiple of it from the start. In 10 bytes with alignment 4, u16 goes to 0,
// 4 and 8, with gaps at 2..3 and 6..7; gaps keep their old bytes unless zeroGaps is set.
void IBuffer::Fill(int32_t offset, int32_t length, int32_t dataType, ScriptValue* value, int32_t stride,
                   bool zeroGaps) {
    if (size < 1 || dataType == BUFFER_F16 || dataType == BUFFER_U64) return;
    std::vector<uint8_t> element;
    if (!Buffer_ValueBytes(dataType, value, &element, true)) return;
    int64_t start = offset;
    int64_t count = length < 0 ? size : length;
    if (type == BUFFER_WRAP) {
        start = Buffer_WrapInside(start, size);
    } else {
        if (start < 0 || start >= size) return;
        count = std::min<int64_t>(count, size - start);
    }
    const int64_t end = start + count;
    // An element longer than the stride loses its tail: four bytes at stride 2 store their first
    // two.
    const int64_t elementLength =
        stride >= 1 ? std::min<int64_t>(static_cast<int64_t>(element.size()), stride) : element.size();
    const int64_t a = alignment;
    auto put = [&](int64_t at, uint8_t byte) { data[at % size] = byte; };
    // The gap after an element: up to the next aligned place, or the stride, within the range.
    auto gapEnd = [&](int64_t elementStart, int64_t at) {
        const int64_t next = stride >= 1 ? elementStart + stride : (at + a - 1) / a * a;
        return std::min(next, end);
    };
    int64_t at = start;
    // An unaligned start is itself a gap: from 3 with alignment 4 the first element goes to 4.
    // With a stride it goes to the start itself.
    if (stride < 1 && at % a != 0) {
        const int64_t first = gapEnd(at, at);
        for (; at < first; ++at)
            if (zeroGaps) put(at, 0);
    }
    // An empty text has no bytes to advance by, so without the length test the loop would not end.
    while (at + elementLength <= end && elementLength > 0) {
        const int64_t elementStart = at;
        for (int64_t i = 0; i < elementLength; ++i)
            put(at++, element[static_cast<size_t>(i)]);
        const int64_t next = gapEnd(elementStart, at);
        for (; at < next; ++at)
            if (zeroGaps) put(at, 0);
    }
    // Bytes too few for a further element end the fill as a gap.
    for (; at < end; ++at)
        if (zeroGaps) put(at, 0);
    NoteWritten(end > size ? size : end);
}

void IBuffer::GetSurface(int32_t surface, int32_t mode, int32_t offset, int32_t rowGap) {
    // Pixels come back only from a surface that exists.
    if (!Surface_Exists(surface)) return;
}

void IBuffer::SetSurface(int32_t surface, int32_t offset, int32_t mode) {
    if (!Surface_Exists(surface)) return;
}

uint8_t* IBuffer::Compress(int32_t offset, int32_t length, int32_t* outSize) {
    const std::vector<uint8_t> bytes = GetRange(offset, length);
    if (bytes.empty()) return nullptr;
    // The bound is the worst-case stream length; compress2 then puts the real length in its place,
    // so the block may be larger than outSize says.
    uLongf bound = compressBound(static_cast<uLong>(bytes.size()));
    if (bound > static_cast<uLongf>(BUFFER_MAX_SIZE)) return nullptr;
    uint8_t* block = static_cast<uint8_t*>(VEL_ALLOC(static_cast<uint32_t>(bound), false));
    if (compress2(block, &bound, bytes.data(), static_cast<uLong>(bytes.size()), Z_DEFAULT_COMPRESSION) !=
        Z_OK) {
        MemoryManager_Free(block);
        return nullptr;
    }
    if (outSize) *outSize = static_cast<int32_t>(bound);
    return block;
}

uint8_t* IBuffer::Decompress(int32_t* outSize) {
    z_stream stream{};
    int status = inflateInit(&stream);
    if (status != Z_OK) {
        DebugConsole->Output("inflateInit failed with error:{0}\n");
        return nullptr;
    }
    const int64_t step = std::max<int64_t>(2 * static_cast<int64_t>(used), 8192);
    std::vector<uint8_t> output;
    // Input is the used bytes from the block's start, wherever the position stands.
    stream.next_in = data;
    stream.avail_in = static_cast<uInt>(std::max(used, 0));
    do {
        const int64_t had = static_cast<int64_t>(output.size());
        const int64_t room = std::min(step, MaxInflatedSize - had);
        // Output at the limit with the stream still running gives up, as a buffer could not hold
        // the result.
        if (room <= 0) {
            DebugConsole->Output("inflate failed with error:{0}\n");
            inflateEnd(&stream);
            return nullptr;
        }
        output.resize(static_cast<size_t>(had + room));
        stream.next_out = output.data() + had;
        stream.avail_out = static_cast<uInt>(room);
        status = inflate(&stream, Z_NO_FLUSH);
        // Cuts off the room inflate did not fill, so the size counts real bytes: 192 left of 8192
        // keep 8000.
        output.resize(static_cast<size_t>(had + room - stream.avail_out));
    } while (status == Z_OK);
    inflateEnd(&stream);
    // Input that ends too early leaves the loop with a status other than Z_OK and is refused here;
    // bytes after the stream's end are not looked at.
    if (status != Z_STREAM_END) {
        DebugConsole->Output("inflate failed with error:{0}\n");
        return nullptr;
    }
    // At least one byte is allocated, so an empty result is still a block and not the null of a
    // failure.
    uint8_t* block =
        static_cast<uint8_t*>(VEL_ALLOC(static_cast<uint32_t>(std::max<size_t>(output.size(), 1)), false));
    if (!output.empty()) memcpy(block, output.data(), output.size());
    if (outSize) *outSize = static_cast<int32_t>(output.size());
    return block;
}
