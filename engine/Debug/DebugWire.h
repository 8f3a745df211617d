#pragma once
// The debugger link's wire form: little-endian words written into a reply buffer, and a reader over a
// received request that never reads past the request's bytes (a read past them gives zeros and marks
// the request short).

#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>
#include "Buffer/IBuffer.h"

inline void Wire_Bytes(IBuffer* reply, const void* bytes, size_t size) {
    if (size) reply->WriteBlock(bytes, int32_t(size), 1);
}
inline void Wire_U32(IBuffer* reply, uint32_t value) {
    uint8_t bytes[4] = {uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16), uint8_t(value >> 24)};
    Wire_Bytes(reply, bytes, 4);
}
inline void Wire_S32(IBuffer* reply, int32_t value) {
    Wire_U32(reply, uint32_t(value));
}
inline void Wire_U16(IBuffer* reply, uint16_t value) {
    uint8_t bytes[2] = {uint8_t(value), uint8_t(value >> 8)};
    Wire_Bytes(reply, bytes, 2);
}
inline void Wire_U64(IBuffer* reply, uint64_t value) {
    Wire_U32(reply, uint32_t(value));
    Wire_U32(reply, uint32_t(value >> 32));
}
inline void Wire_F32(IBuffer* reply, float value) {
    uint32_t bits;
    memcpy(&bits, &value, 4);
    Wire_U32(reply, bits);
}
// Overwrites a word written earlier (a count or length known only later).
inline void Wire_PatchU32(IBuffer* reply, int32_t at, uint32_t value) {
    const int32_t end = reply->position;
    reply->Seek(0, at);
    Wire_U32(reply, value);
    reply->Seek(0, end);
}
// u32 byte count n, the bytes, then zeros up to the next multiple of 4.
inline void Debug_WriteBlock(IBuffer* reply, const void* bytes, uint32_t size) {
    Wire_U32(reply, size);
    Wire_Bytes(reply, bytes, size);
    static const uint8_t zeros[4] = {};
    Wire_Bytes(reply, zeros, (4 - size % 4) % 4);
}

class DebugRequest {
  public:
    DebugRequest(const uint8_t* data, size_t size) : data(data), size(size) {}

    uint32_t U32() {
        uint8_t bytes[4] = {};
        Take(bytes, 4);
        return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 |
               uint32_t(bytes[3]) << 24;
    }
    int32_t S32() { return int32_t(U32()); }
    uint64_t U64() {
        const uint64_t low = U32();
        return low | uint64_t(U32()) << 32;
    }
    double F64() {
        const uint64_t bits = U64();
        double value;
        memcpy(&value, &bits, 8);
        return value;
    }
    // A wire string: u32 n, then n bytes (the sender counts the terminator). The text ends at its first
    // zero or at the request's end, whichever comes first.
    std::string String() {
        const std::vector<uint8_t> bytes = Bytes(U32());
        const auto end = std::find(bytes.begin(), bytes.end(), uint8_t(0));
        return std::string(bytes.begin(), end);
    }
    // n bytes; only those present are taken (the request is then short).
    std::vector<uint8_t> Bytes(uint32_t count) {
        const size_t taken = std::min<size_t>(count, Left());
        std::vector<uint8_t> bytes(data + at, data + at + taken);
        at += taken;
        if (taken < count) shortRead = true;
        return bytes;
    }
    // A count of entries read from the request, bounded by how many entries of at least that many bytes
    // the rest of the request can hold.
    uint32_t Count(uint32_t count, size_t entryBytes) {
        const size_t fit = entryBytes ? Left() / entryBytes : Left();
        if (count > fit) {
            shortRead = true;
            return uint32_t(fit);
        }
        return count;
    }
    size_t Left() const { return size - at; }
    size_t Position() const { return at; }
    void Skip(size_t count) { at += std::min(count, Left()); }
    bool Short() const { return shortRead; }

  private:
    void Take(uint8_t* out, size_t count) {
        const size_t taken = std::min(count, Left());
        if (taken) memcpy(out, data + at, taken);
        at += taken;
        if (taken < count) shortRead = true;
    }

    const uint8_t* data;
    size_t size;
    size_t at = 0;
    bool shortRead = false;
};
