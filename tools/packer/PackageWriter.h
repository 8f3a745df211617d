#pragma once
// Writes IFF game packages ("FORM", length, chunks) byte for byte the same for the same input.
// Chunks hold references as labels; absolute offsets are patched in once the layout is known.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace packer {

// A place in the package that references can point at; defined by ChunkData::Mark.
struct Label {
    int id = -1;
    bool IsSet() const { return id >= 0; }
};

class PackageWriter;

// The data of one chunk, built front to back.
class ChunkData {
  public:
    void U8(uint8_t value) { bytes_.push_back(value); }
    void U16(uint16_t value);
    void I16(int16_t value) { U16(static_cast<uint16_t>(value)); }
    void U32(uint32_t value);
    void I32(int32_t value) { U32(static_cast<uint32_t>(value)); }
    void F32(float value);
    // A flag as a u32 0 or 1.
    void Bool(bool value) { U32(value ? 1 : 0); }
    void Bytes(const void* data, size_t size);
    void Align(size_t alignment);
    // A u32 absolute offset of the label (0 when the label is unset).
    void Ref(Label target);
    // References to `count` new labels, returned for the caller to mark where the records go.
    std::vector<Label> RefsToNewLabels(size_t count);
    // A u32 reference to the first character of an interned string in STRG.
    void String(std::string_view text);
    // A reference to an interned string, or 0 when the text is empty.
    void OptionalString(std::string_view text);
    void Mark(Label label);
    size_t Size() const { return bytes_.size(); }

    explicit ChunkData(PackageWriter* owner) : owner_(owner) {}

  private:
    friend class PackageWriter;
    struct Fixup {
        size_t at;
        int label;
    };
    PackageWriter* owner_;
    std::vector<uint8_t> bytes_;
    std::vector<Fixup> fixups_;
    std::vector<std::pair<int, size_t>> marks_;
};

class PackageWriter {
  public:
    PackageWriter() = default;
    PackageWriter(const PackageWriter&) = delete;
    PackageWriter& operator=(const PackageWriter&) = delete;

    Label NewLabel();
    // Chunks are written in the order they are added. The tag is four characters.
    ChunkData& AddChunk(std::string_view tag);
    // The chunk that receives the interned strings; added at the end by Write when never called.
    void AddStringChunk();
    // The label of an interned string's first character.
    Label Intern(std::string_view text);

    // The finished package; false with a message when a label is used but never marked.
    bool Write(std::vector<uint8_t>& out, std::string& error) const;

  private:
    struct Chunk {
        std::string tag;
        ChunkData data;
        bool strings = false;
    };
    ChunkData BuildStringChunk(std::vector<std::pair<int, size_t>>& stringMarks) const;

    std::deque<Chunk> chunks_; // a deque keeps handed-out chunk references valid
    int nextLabel_ = 0;
    std::map<std::string, int, std::less<>> stringLabels_;
    std::vector<std::pair<std::string, int>> strings_; // text and label, in order of first use
};

// Writes bytes to a file through a temporary file renamed over it; false with a message on failure.
bool WriteFileAtomically(const std::string& path, const std::vector<uint8_t>& bytes, std::string& error);

} // namespace packer
