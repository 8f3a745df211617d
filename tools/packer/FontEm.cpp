/*
 * Reads and patches the raw bytes of a TrueType file in memory, without a font library. The table
 * directory is parsed and bounds-checked first, then the "head" table is looked up in that list,
 * and only then are fields read or written at fixed offsets inside it. Changing the em alters the
 * table's bytes, so the checksums that cover them are rebuilt in a set order, and the matching
 * check recomputes the same sums on a copy.
 */
#include "tools/packer/FontEm.h"

namespace packer {
namespace {

// Offsets of the header table's fields.
constexpr size_t kFontEmChecksumAdjustment = 8;
constexpr size_t kFontEmUnitsPerEm = 18;
// A shorter table is treated as no header at all, so the fixed offsets above stay inside any table
// that FontEmHead returns.
constexpr size_t kFontEmHeadLength = 54;
constexpr uint32_t kFontEmChecksumMagic = 0xB1B0AFBA;

// Big-endian, as TrueType stores its numbers. There is no bounds check: the caller must know that
// four bytes lie at `at`.
uint32_t FontEmRead32(const std::vector<uint8_t>& bytes, size_t at) {
    return uint32_t(bytes[at]) << 24 | uint32_t(bytes[at + 1]) << 16 | uint32_t(bytes[at + 2]) << 8 |
           bytes[at + 3];
}
void FontEmWrite32(std::vector<uint8_t>& bytes, size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = uint8_t(value >> (24 - 8 * i));
}

// The sum of big-endian words of a range, the range padded with zero bytes to a whole word.
uint32_t FontEmChecksum(const std::vector<uint8_t>& bytes, size_t offset, size_t length) {
    // Wraps modulo 2^32, as the format defines the sum. The five bytes 01 02 03 04 05 give
    // 0x01020304 + 0x05000000 = 0x06020304.
    uint32_t sum = 0;
    for (size_t i = 0; i < length; i += 4) {
        uint32_t word = 0;
        for (size_t j = 0; j < 4; ++j)
            word = word << 8 | (i + j < length ? bytes[offset + i + j] : 0);
        sum += word;
    }
    return sum;
}

struct FontEmTable {
    size_t entry = 0; // of its record in the table directory
    size_t offset = 0, length = 0;
};

// The directory's tables, each lying inside the file; false for bytes that are no TrueType face.
bool FontEmTables(const std::vector<uint8_t>& font,
                  std::vector<std::pair<std::string, FontEmTable>>& tables) {
    // The fixed header takes 12 bytes and each directory record 16: tag, checksum at 4, offset at
    // 8, length at 12.
    if (font.size() < 12) return false;
    const uint32_t version = FontEmRead32(font, 0);
    if (version != 0x00010000 && version != 0x74727565) return false; // 1.0 or "true"
    const size_t count = size_t(font[4]) << 8 | font[5];
    if (font.size() < 12 + 16 * count) return false;
    for (size_t i = 0; i < count; ++i) {
        FontEmTable table;
        table.entry = 12 + 16 * i;
        table.offset = FontEmRead32(font, table.entry + 8);
        table.length = FontEmRead32(font, table.entry + 12);
        // The offset is tested first, so the subtraction cannot wrap below zero.
        if (table.offset > font.size() || table.length > font.size() - table.offset) return false;
        tables.emplace_back(std::string(font.begin() + table.entry, font.begin() + table.entry + 4), table);
    }
    return true;
}

// The result points into `tables`, which must outlive it.
const FontEmTable* FontEmHead(const std::vector<std::pair<std::string, FontEmTable>>& tables) {
    for (const auto& [tag, table] : tables)
        if (tag == "head" && table.length >= kFontEmHeadLength) return &table;
    return nullptr;
}

} // namespace

uint32_t FontUnitsPerEm(const std::vector<uint8_t>& font) {
    std::vector<std::pair<std::string, FontEmTable>> tables;
    if (!FontEmTables(font, tables)) return 0;
    const FontEmTable* head = FontEmHead(tables);
    if (!head) return 0;
    return uint32_t(font[head->offset + kFontEmUnitsPerEm]) << 8 | font[head->offset + kFontEmUnitsPerEm + 1];
}

bool SetFontUnitsPerEm(std::vector<uint8_t>& font, uint32_t unitsPerEm, std::string& error) {
    if (unitsPerEm < 16 || unitsPerEm > 16384) {
        error = "units per em " + std::to_string(unitsPerEm) + " outside 16 to 16384";
        return false;
    }
    std::vector<std::pair<std::string, FontEmTable>> tables;
    if (!FontEmTables(font, tables)) {
        error = "not a TrueType font";
        return false;
    }
    const FontEmTable* head = FontEmHead(tables);
    if (!head) {
        error = "the font has no header table";
        return false;
    }
    // The field is two bytes, high byte first: 2560 is stored as 0A 00. A face drawn for 2048
    // units then shows at 2048/2560, four fifths of its size.
    font[head->offset + kFontEmUnitsPerEm] = uint8_t(unitsPerEm >> 8);
    font[head->offset + kFontEmUnitsPerEm + 1] = uint8_t(unitsPerEm);
    // The header's own checksum counts its adjustment as 0; the adjustment makes the file's sum the magic.
    FontEmWrite32(font, head->offset + kFontEmChecksumAdjustment, 0);
    // This must come before the file's sum below, because the directory record holding this
    // checksum is itself part of the file.
    FontEmWrite32(font, head->entry + 4, FontEmChecksum(font, head->offset, head->length));
    FontEmWrite32(font, head->offset + kFontEmChecksumAdjustment,
                  kFontEmChecksumMagic - FontEmChecksum(font, 0, font.size()));
    return true;
}

bool FontChecksumsMatch(const std::vector<uint8_t>& font) {
    std::vector<std::pair<std::string, FontEmTable>> tables;
    if (!FontEmTables(font, tables)) return false;
    const FontEmTable* head = FontEmHead(tables);
    if (!head) return false;
    // Works on a copy with the adjustment at 0, the state in which SetFontUnitsPerEm took both
    // sums; the stored values are still read from `font`.
    std::vector<uint8_t> zeroed = font;
    FontEmWrite32(zeroed, head->offset + kFontEmChecksumAdjustment, 0);
    for (const auto& [tag, table] : tables)
        if (FontEmRead32(font, table.entry + 4) != FontEmChecksum(zeroed, table.offset, table.length))
            return false;
    return FontEmRead32(font, head->offset + kFontEmChecksumAdjustment) ==
           kFontEmChecksumMagic - FontEmChecksum(zeroed, 0, zeroed.size());
}

} // namespace packer
