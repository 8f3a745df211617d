#pragma once
// The runner's CRC-32: the reflected polynomial 0xEDB88320 from an initial 0xFFFFFFFF, without the final
// inversion that zlib applies. It hashes map keys and guards reliable datagrams.

#include <cstdint>

// Builds the table once; every routine below also builds it on first use.
void CRC32_BuildTable();
// crc continued over the bytes; a length below 1 returns crc unchanged.
uint32_t CRC32_Update(const void* data, int32_t length, uint32_t crc);
uint32_t CRC32_Buffer(const void* data, int32_t length);
// Over the bytes before the terminator; 0xFFFFFFFF for a null or empty text.
uint32_t CRC32_String(const char* text);
