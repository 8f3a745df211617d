/*
 * Computes CRC-32 one byte at a time from a shared 256-entry table. The running value is returned
 * as it stands, so CRC32_Update can continue from an earlier result, and the buffer and string
 * forms agree on the same bytes.
 */
#include "Support/Support_CRC32.h"

namespace {

struct CrcTable {
    uint32_t entries[256];
};

CrcTable MakeTable() {
    CrcTable table{};
    for (uint32_t n = 0; n < 256; ++n) {
        // Runs the eight bit steps for one byte value in advance. For n = 128, seven shifts leave
        // 1 and the eighth yields 0xEDB88320.
        uint32_t c = n;
        for (int bit = 0; bit < 8; ++bit)
            c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        table.entries[n] = c;
    }
    return table;
}

// Built on first use from any thread; the language makes that first use race-free.
const CrcTable& Table() {
    static const CrcTable table = MakeTable();
    return table;
}

} // namespace

// Calling this early spares the first hash the cost of building the table.
void CRC32_BuildTable() {
    Table();
}

uint32_t CRC32_Update(const void* data, int32_t length, uint32_t crc) {
    if (length < 1 || !data) return crc;
    const uint32_t* entries = Table().entries;
    const auto* bytes = static_cast<const uint8_t*>(data);
    for (int32_t i = 0; i < length; ++i)
        crc = (crc >> 8) ^ entries[(crc ^ bytes[i]) & 0xFF];
    return crc;
}

uint32_t CRC32_Buffer(const void* data, int32_t length) {
    return CRC32_Update(data, length, 0xFFFFFFFFu);
}

uint32_t CRC32_String(const char* text) {
    if (!text) return 0xFFFFFFFFu;
    const uint32_t* entries = Table().entries;
    uint32_t crc = 0xFFFFFFFFu;
    for (const auto* byte = reinterpret_cast<const uint8_t*>(text); *byte; ++byte)
        crc = (crc >> 8) ^ entries[(crc ^ *byte) & 0xFF];
    return crc;
}
