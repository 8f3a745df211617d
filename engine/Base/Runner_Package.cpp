/*
 * Reads a game package held in memory as a FORM frame of tagged chunks, checking bounds before
 * each access. ChunkWalker steps from chunk to chunk and hands out PackageChunk views, which read
 * words, texts and record lists. Some offsets count from the chunk's data and others from the
 * start of the file. Bounds sums are done in 64 bits, since 32-bit values from the file could wrap
 * round and pass. Reported damage sets one shared flag that stays until it is cleared.
 */
#include "Base/Runner_Package.h"

#include "Base/Console.h"
#include "Base/Bytes.h"

#include <cstring>

GameHeader PackageHeader;
bool PackageIsVersion2 = false;
uint8_t* PackageStart = nullptr;
uint32_t PackageSize = 0;
uint32_t Package_ReadU32(const uint8_t* at) {
    return Bytes_ReadU32(at);
}

uint16_t Package_ReadU16(const uint8_t* at) {
    return Bytes_ReadU16(at);
}

void Package_WriteU16(uint8_t* at, uint16_t value) {
    Bytes_WriteU16(at, value);
}

// Tags come from the package: a byte that is not printable shows as '?', so no damaged tag sends
// control characters to the player's terminal.
const char* PackageChunk::TagText() const {
    for (int i = 0; i < 4; ++i) {
        // The lowest byte is the first character: 0x4D524F46 reads "FORM".
        const auto byte = uint8_t(tag_ >> (8 * i));
        tagText_[i] = byte >= 0x20 && byte < 0x7F ? char(byte) : '?';
    }
    tagText_[4] = '\0';
    return tagText_;
}

bool PackageChunk::Word(uint32_t index, uint32_t& out) const {
    // A chunk of 10 bytes has words 0 and 1; word 2 would end at byte 12. On failure `out` is left
    // alone.
    if (uint64_t{index} * 4 + 4 > length_) return false;
    out = Package_ReadU32(Data() + size_t{index} * 4);
    return true;
}

bool PackageChunk::FileWord(uint32_t offset, uint32_t& out) const {
    // The offset counts from the start of the file, so the word may lie outside this chunk.
    if (uint64_t{offset} + 4 > fileSize_) return false;
    out = Package_ReadU32(file_ + offset);
    return true;
}

uint8_t* PackageChunk::Record(uint32_t offset, uint32_t bytes) const {
    // Null stands both for offset 0 and for a record out of bounds; a caller that must tell them
    // apart tests the offset first.
    if (offset == 0 || uint64_t{offset} + bytes > fileSize_) return nullptr;
    return file_ + offset;
}

bool PackageChunk::Text(uint32_t offset, const char*& out) const {
    out = nullptr;
    // Offset 0 means no text, which is a success with a null result.
    if (offset == 0) return true;
    uint32_t length;
    if (offset < 4 || !FileWord(offset - 4, length)) return false;
    // The length sits in the four bytes before the text and a zero has to follow it. Offset 100
    // with length 5 reads the length at 96 and the zero at 105, so the file needs at least 106
    // bytes.
    if (uint64_t{offset} + length + 1 > fileSize_ || file_[size_t{offset} + length] != 0) return false;
    out = reinterpret_cast<const char*>(file_ + offset);
    return true;
}

bool PackageChunk::OffsetList(uint32_t index, uint32_t& count, std::vector<uint32_t>& offsets) const {
    offsets.clear();
    if (!Word(index, count)) return false;
    // Checked before the reserve, so a damaged count cannot ask for a huge allocation. A count of
    // 3 at index 0 needs 16 bytes.
    if ((uint64_t{index} + 1 + count) * 4 > length_) return false;
    offsets.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t offset = 0;
        Word(index + 1 + i, offset);
        if (offset >= fileSize_) return false;
        offsets.push_back(offset);
    }
    return true;
}

ChunkWalker::ChunkWalker(uint8_t* file, uint32_t size) : file_(file), size_(size) {
    // The stored length leaves out the 8 bytes of tag and length: a package of 1000 bytes says
    // 992.
    frameValid_ = file != nullptr && size >= 8 && Package_ReadU32(file) == Package_Tag("FORM") &&
                  Package_ReadU32(file + 4) == size - 8;
}

bool ChunkWalker::Next(PackageChunk& chunk) {
    if (!frameValid_ || damaged_ || offset_ >= size_) return false;
    // False means either the end or damage. On damage the chunk is still filled in, with length 0
    // and the tag if its four bytes are there, so that the report can name it.
    if (uint64_t{offset_} + 8 > size_) {
        uint32_t tag =
            uint64_t{offset_} + 4 <= size_ ? Package_ReadU32(file_ + offset_) : Package_Tag("????");
        chunk = PackageChunk(file_, size_, offset_, 0, tag);
        damaged_ = true;
        return false;
    }
    uint32_t tag = Package_ReadU32(file_ + offset_);
    uint32_t length = Package_ReadU32(file_ + offset_ + 4);
    if (uint64_t{offset_} + 8 + length > size_) {
        chunk = PackageChunk(file_, size_, offset_ + 8, 0, tag);
        damaged_ = true;
        return false;
    }
    chunk = PackageChunk(file_, size_, offset_ + 8, length, tag);
    // Cannot wrap, as the check above keeps the sum within the package size.
    offset_ += 8 + length;
    return true;
}

namespace {
bool g_packageDamaged = false;
} // namespace

bool Package_Damaged() {
    return g_packageDamaged;
}
void Package_ClearDamage() {
    g_packageDamaged = false;
}

bool Package_ReportDamage(const PackageChunk& chunk, const char* what) {
    g_packageDamaged = true;
    ErrorConsole->Output("Damaged game package: chunk %s: %s\n", chunk.TagText(), what);
    // The answer is false in every case, so a caller can report and fail in one return statement.
    return false;
}

bool Package_CheckFrame(uint8_t* file, uint32_t size) {
    // No package at all passes as valid.
    if (!file || ChunkWalker(file, size).FrameValid()) return true;
    if (size < 4 || Package_ReadU32(file) != Package_Tag("FORM")) {
        g_packageDamaged = true;
        ErrorConsole->Output("Not a game package: it does not begin with \"FORM\"\n");
        return false;
    }
    PackageChunk frame(file, size, 0, 0, Package_Tag("FORM"));
    return Package_ReportDamage(frame, size < 8 ? "too short" : "length does not match the package size");
}

bool Package_ReadRecordList(const PackageChunk& chunk, uint32_t minimumRecordBytes,
                            std::vector<uint8_t*>& records) {
    records.clear();
    uint32_t count;
    std::vector<uint32_t> offsets;
    if (!chunk.OffsetList(0, count, offsets)) return Package_ReportDamage(chunk, "record list out of bounds");
    for (uint32_t offset : offsets) {
        uint8_t* record = nullptr;
        // Offset 0 keeps its place as a null record, so indices still match the list. For the
        // others only the minimum size is known to be in bounds; anything longer needs its own
        // check.
        if (offset != 0 && !(record = chunk.Record(offset, minimumRecordBytes)))
            return Package_ReportDamage(chunk, "record out of bounds");
        records.push_back(record);
    }
    return true;
}
