#pragma once
// A growable block of bytes with a read/write position: little-endian integers, doubles and
// length-prefixed strings, its upper-case hexadecimal text form, whole files and zlib blocks.

#include <cstdint>

class CStream {
  public:
    // A stream owning a zeroed block of that size (none for 0), position 0.
    explicit CStream(int64_t size = 0);
    ~CStream();
    CStream(const CStream&) = delete;
    CStream& operator=(const CStream&) = delete;

    // Points the stream at an outside block; the borrowed flag keeps its value.
    void Attach(uint8_t* block, int64_t size);
    uint8_t* GetData() const { return data; }
    int32_t GetSize() const { return static_cast<int32_t>(size); }
    int32_t GetPosition() const { return static_cast<int32_t>(position); }
    void SetPosition(int64_t at) { position = at; }
    // Origin 0 from the start, 1 from the position, 2 from the size; another origin changes nothing.
    int64_t Seek(int64_t offset, int origin);
    // Bytes between the position and the size (0 past the end).
    int64_t Remaining() const { return position < size ? size - position : 0; }
    // The size becomes the position: what was written, without the spare bytes of the last growth.
    void TruncateAtPosition() { size = position; }

    int64_t Read(void* destination, int64_t count);
    int64_t ReadBytes(void* destination, int64_t count) { return Read(destination, count); }
    // 0 for nothing to write, a null source or a failed growth; else the count.
    int64_t Write(const void* source, int64_t count);
    void WriteInt32(int32_t value) { Write(&value, 4); }
    void WriteInt64(int64_t value) { Write(&value, 8); }
    void WriteDouble(double value) { Write(&value, 8); }
    // The 32-bit length (0 for a null text), then the bytes.
    void WriteString(const char* text);
    // 0 when fewer bytes than the value's size are left; the position still advances.
    int32_t ReadInt32();
    int64_t ReadInt64();
    double ReadDouble();
    // A new memory-manager text of the stored length (cut at the end of the stream); null for length 0.
    char* ReadString();

    // A new memory-manager text of two upper-case digits per byte; null for an empty stream.
    char* ToHex() const;
    // The bytes of the text's pairs of hexadecimal digits (either case); an empty text changes nothing.
    void FromHex(const char* text);
    // n 0: appends all of the source. Otherwise views (borrow) or appends up to n bytes from the source
    // position, never more than it holds; the source position advances past what was taken.
    void CopyFrom(CStream* source, int64_t count, bool borrow);
    // The file from the save area, else from the game's folder, from byte `skip` on.
    void LoadFile(const char* name, int64_t skip);
    // Frees an owned block; data and size 0.
    void Free();

    uint32_t borrowed = 0;
    int64_t size = 0;
    int64_t position = 0;
    uint8_t* data = nullptr;

  private:
    bool Reserve(int64_t count);
};

// A new stream of the inflated zlib data behind the source position (a 32-bit length, then that many
// bytes; length 0 means the whole source), position 0; null when inflation fails.
CStream* ZDecompressStream(CStream* source);
