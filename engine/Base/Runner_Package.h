#pragma once
// Checked access to the game package: every offset, count and length read from it is tested against
// the bytes that are there, so a damaged package is reported instead of read out of bounds.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// A chunk of an IFF file (the package or the debug-information file). Offsets inside records are
// absolute: counted from the start of the file.
class PackageChunk {
  public:
    PackageChunk() = default;
    PackageChunk(uint8_t* file, uint32_t fileSize, uint32_t dataOffset, uint32_t length, uint32_t tag)
        : file_(file), fileSize_(fileSize), dataOffset_(dataOffset), length_(length), tag_(tag) {}

    uint8_t* File() const { return file_; }
    uint32_t FileSize() const { return fileSize_; }
    uint8_t* Data() const { return file_ + dataOffset_; }
    uint32_t DataOffset() const { return dataOffset_; }
    uint32_t Length() const { return length_; }
    uint32_t Tag() const { return tag_; }
    // The tag as a NUL-terminated text, unprintable bytes as '?'.
    const char* TagText() const;

    // Word n of the chunk data (at byte 4n); false past the chunk's end.
    bool Word(uint32_t index, uint32_t& out) const;
    // A u32 anywhere in the file; false past its end.
    bool FileWord(uint32_t offset, uint32_t& out) const;
    // A record of `bytes` bytes at an absolute offset; null when it does not fit in the file.
    uint8_t* Record(uint32_t offset, uint32_t bytes) const;
    // A text by the offset of its first character (0: none, which is fine). The u32 length before it
    // must lie in the file and a NUL must end the text inside the file.
    bool Text(uint32_t offset, const char*& out) const;
    // A u32 count at chunk word `index` followed by that many u32 offsets, all inside the chunk.
    // Each non-zero offset must point into the file.
    bool OffsetList(uint32_t index, uint32_t& count, std::vector<uint32_t>& offsets) const;

  private:
    uint8_t* file_ = nullptr;
    uint32_t fileSize_ = 0;
    uint32_t dataOffset_ = 0;
    uint32_t length_ = 0;
    uint32_t tag_ = 0;
    mutable char tagText_[5] = {};
};

// Walks the chunks of an IFF file in file order. A file whose length word is not its size minus 8
// has no chunks to walk. A chunk that runs past the end of the file stops the walk as damaged.
class ChunkWalker {
  public:
    ChunkWalker(uint8_t* file, uint32_t size);
    // The next chunk, zero-length ones included; false at the end or at damage.
    bool Next(PackageChunk& chunk);
    bool FrameValid() const { return frameValid_; }
    bool Damaged() const { return damaged_; }

  private:
    uint8_t* file_;
    uint32_t size_;
    uint32_t offset_ = 8;
    bool frameValid_ = false;
    bool damaged_ = false;
};

// Reads a little-endian u32 from any alignment.
uint32_t Package_ReadU32(const uint8_t* at);
uint16_t Package_ReadU16(const uint8_t* at);
void Package_WriteU16(uint8_t* at, uint16_t value);
constexpr uint32_t Package_Tag(const char (&text)[5]) {
    return uint32_t(uint8_t(text[0])) | uint32_t(uint8_t(text[1])) << 8 | uint32_t(uint8_t(text[2])) << 16 |
           uint32_t(uint8_t(text[3])) << 24;
}

// Prints "Damaged game package: chunk <tag>: <what>\n" on ErrorConsole and marks the load as failed;
// returns false for the caller.
bool Package_ReportDamage(const PackageChunk& chunk, const char* what);
// Reports bytes that do not begin with "FORM" as no game package, and a package whose length word does
// not match its size as damaged: no chunk of either can be read. A null package is not checked here.
bool Package_CheckFrame(uint8_t* file, uint32_t size);
// Whether damage was reported since the last clear (each package pass clears it first).
bool Package_Damaged();
void Package_ClearDamage();

// The resource-chunk shape most readers share: a count and that many record offsets (0: empty slot),
// each record at least `minimumRecordBytes` long. Reports damage and returns false when it does not fit.
bool Package_ReadRecordList(const PackageChunk& chunk, uint32_t minimumRecordBytes,
                            std::vector<uint8_t*>& records);

// The records of one resource chunk, kept as pointers into the package until the table's own
// reader turns them into objects.
class PackageRecordTable {
  public:
    bool Load(const PackageChunk& chunk, uint32_t minimumRecordBytes) {
        return Package_ReadRecordList(chunk, minimumRecordBytes, records_);
    }
    void Reset() { records_.clear(); }
    int32_t Count() const { return static_cast<int32_t>(records_.size()); }
    // Null for an empty slot or an index out of range.
    uint8_t* Record(int32_t index) const {
        return index >= 0 && index < Count() ? records_[static_cast<size_t>(index)] : nullptr;
    }

  private:
    std::vector<uint8_t*> records_;
};
// What the header chunk (GEN8; GEN7 and GENL alike) gives for the run.
struct GameHeader {
    int32_t kind = 800; // 700 after the second pass of a GEN7 or GENL header
    uint8_t debugDisabled = 0;
    uint32_t formatVersion = 0;
    std::string configName;
    std::string projectName;
    std::string displayName;
    int32_t lastInstanceId = 0;
    int32_t lastTileId = 0;
    int32_t gameId = 0;
    uint8_t identifier[16] = {};
    int32_t majorVersion = 0;
    int32_t windowWidth = 0;
    int32_t windowHeight = 0;
    uint32_t infoFlags = 0;
    uint64_t featureMask = ~uint64_t{0};
    uint32_t steamAppId = 0;
    bool steamServices = false;
    bool objectStyle = false;
    bool newerCodeLayout = false; // format version 15 and later
    float gameSpeed = 0.0f;       // version-2 packages of format 14 and later
};
extern GameHeader PackageHeader;
// Set from the header's major version (2 or more); decides several record layouts and behaviours.
extern bool PackageIsVersion2;
// Info-flag bits of the header.
constexpr uint32_t kInfoFullScreen = 0x1;
constexpr uint32_t kInfoSteam = 0x1000;
constexpr uint32_t kInfoObjectStyle = 0x8000;
// The caption of the message boxes of loading and preparing the game.
inline constexpr char kRunnerMessageCaption[] = "Vellmark";
// The package of this pass: a writable block the loader owns, or null.
extern uint8_t* PackageStart;
extern uint32_t PackageSize;
