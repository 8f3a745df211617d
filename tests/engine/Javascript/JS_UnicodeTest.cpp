// The Unicode table against the Unicode character database files read here on their own (only what Unicode
// 8.0 assigns counts), and the case-mapping methods of the String prototype.
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>
#include "Javascript/JS_Text.h"
#include "Javascript/JS_Unicode.h"
#include "tests/engine/Javascript/JS_NativeFixture.h"

namespace {

using namespace jstest;

// The build has to define this macro as a string literal naming the directory of the database
// files.
const std::string DataDir = VEL_UNICODE_DATA_DIR;

// The defaults describe an unassigned code point: category Cn, combining class 0, and -1 for each
// missing case mapping.
struct Expected {
    std::string category = "Cn";
    int32_t combiningClass = 0;
    int32_t upper = -1, lower = -1, title = -1;
};

// Cuts a line at semicolons, dropping spaces and everything from '#' on. There is always at least
// one field, so a blank or comment line gives a single empty one.
std::vector<std::string> SplitFields(const std::string& line) {
    std::vector<std::string> fields(1);
    for (char c : line) {
        if (c == '#') break;
        if (c == ';')
            fields.emplace_back();
        else if (c != ' ')
            fields.back() += c;
    }
    return fields;
}

// Whether each code point was assigned by Unicode 8.0 or before, from DerivedAge.txt.
std::vector<bool> AssignedBy8() {
    // If the file cannot be opened the loop reads no lines and everything stays unassigned, which
    // makes the table comparison fail rather than pass unnoticed.
    std::vector<bool> assigned(0x110000, false);
    std::ifstream file(DataDir + "/DerivedAge.txt");
    std::string line;
    while (std::getline(file, line)) {
        const auto fields = SplitFields(line);
        if (fields.size() < 2 || fields[0].empty()) continue;
        unsigned first = 0, last = 0, major = 0, minor = 0;
        // The first field is either a range such as "0041..005A" or a single code point. With a
        // single one sscanf fills only `first`, so the range is closed on it.
        if (sscanf(fields[0].c_str(), "%x..%x", &first, &last) == 1) last = first;
        sscanf(fields[1].c_str(), "%u.%u", &major, &minor);
        if (major < 8 || (major == 8 && minor == 0))
            for (unsigned cp = first; cp <= last; ++cp)
                assigned[cp] = true;
    }
    return assigned;
}

std::vector<Expected> ExpectedTable() {
    const std::vector<bool> assigned = AssignedBy8();
    std::vector<Expected> table(0x110000);
    // A mapping counts only if its target was already assigned by 8.0. U+10D0 has the uppercase
    // U+1C90 in newer data, but that came later, so -1 is expected.
    const auto mapping = [&](const std::string& field) {
        if (field.empty()) return -1;
        const int32_t target = int32_t(std::stoul(field, nullptr, 16));
        return assigned[size_t(target)] ? target : -1;
    };
    std::ifstream file(DataDir + "/UnicodeData.txt");
    std::string line;
    int32_t rangeStart = -1;
    while (std::getline(file, line)) {
        const auto fields = SplitFields(line);
        const int32_t cp = int32_t(std::stoul(fields[0], nullptr, 16));
        // Large blocks are given as two lines whose names end in "First>" and "Last>". The first
        // only records where the block starts; the second supplies the row for all of it. Spaces
        // have been stripped from the names by now, so the search text has none.
        if (fields[1].find("First>") != std::string::npos) {
            rangeStart = cp;
            continue;
        }
        // The fields are the category (2), the canonical combining class (3) and the simple
        // uppercase, lowercase and title mappings (12 to 14).
        Expected row;
        row.category = fields[2];
        row.combiningClass = std::stoi(fields[3]);
        row.upper = mapping(fields[12]);
        row.lower = mapping(fields[13]);
        row.title = mapping(fields[14]);
        const int32_t first = fields[1].find("Last>") != std::string::npos ? rangeStart : cp;
        // Each code point is checked separately, because a block may have been extended after 8.0
        // and its newer part has to keep the defaults.
        for (int32_t c = first; c <= cp; ++c)
            if (assigned[size_t(c)]) table[size_t(c)] = row;
    }
    return table;
}

// Indexed by the value of Unicode_Category, so the order must follow the numbering of the
// categories; moving a name would make every record of that category mismatch.
const char* const CategoryNames[] = {"Cn", "Lu", "Ll", "Lt", "Lm", "Lo", "Mn", "Mc", "Me", "Nd",
                                     "Nl", "No", "Pc", "Pd", "Ps", "Pe", "Pi", "Pf", "Po", "Sm",
                                     "Sc", "Sk", "So", "Zs", "Zl", "Zp", "Cc", "Cf", "Cs", "Co"};

TEST(UnicodeTable, EveryCodePointMatchesTheUnicode8SubsetOfTheDatabase) {
    const std::vector<Expected> expected = ExpectedTable();
    int32_t mismatches = 0;
    // Stops after ten mismatches, so a table that is wrong throughout does not print over a
    // million failures.
    for (int32_t cp = 0; cp < 0x110000 && mismatches < 10; ++cp) {
        const UnicodeRecord& record = Unicode_GetRecord(cp);
        const Expected& want = expected[size_t(cp)];
        const bool same = CategoryNames[Unicode_Category(record)] == want.category &&
                          Unicode_CombiningClass(record) == want.combiningClass &&
                          record.uppercase == want.upper && record.lowercase == want.lower &&
                          record.titlecase == want.title;
        if (!same) {
            ++mismatches;
            ADD_FAILURE() << std::hex << "U+" << cp << ": category "
                          << CategoryNames[Unicode_Category(record)] << " want " << want.category
                          << ", upper " << record.uppercase << " want " << want.upper << ", lower "
                          << record.lowercase << " want " << want.lower;
        }
    }
    // Addresses are compared, not contents: a number outside the range on either side has to give
    // record 0 itself, the one that unassigned code points share.
    EXPECT_EQ(&Unicode_GetRecord(0x110000), &UnicodeRecordTable[0]);
    EXPECT_EQ(&Unicode_GetRecord(-1), &UnicodeRecordTable[0]);
}

TEST(UnicodeTable, RecordsCarryTheDatabaseFields) {
    const UnicodeRecord& a = Unicode_GetRecord(0x41);
    EXPECT_EQ(Unicode_Category(a), UNICODE_Lu);
    EXPECT_EQ(Unicode_BidiClass(a), 1);
    EXPECT_EQ(a.lowercase, 0x61);
    const UnicodeRecord& grave = Unicode_GetRecord(0x300);
    EXPECT_EQ(Unicode_Category(grave), UNICODE_Mn);
    EXPECT_EQ(Unicode_CombiningClass(grave), 230);
    EXPECT_EQ(Unicode_BidiClass(grave), 14) << "NSM";
    const UnicodeRecord& half = Unicode_GetRecord(0xBD);
    EXPECT_EQ(Unicode_DecompositionTag(half), 15) << "fraction";
    // A sequence ends with -1. One half decomposes into 1, the fraction slash and 2, so four
    // values are compared to include the terminator.
    const int32_t* parts = Unicode_Sequence(half.decomposition);
    ASSERT_NE(parts, nullptr);
    EXPECT_EQ(std::vector<int32_t>(parts, parts + 4), (std::vector<int32_t>{0x31, 0x2044, 0x32, -1}));
    const int32_t* folded = Unicode_Sequence(Unicode_GetRecord(0xDF).caseFolding);
    ASSERT_NE(folded, nullptr) << "sharp s folds fully to ss";
    EXPECT_EQ(std::vector<int32_t>(folded, folded + 3), (std::vector<int32_t>{'s', 's', -1}));
    const UnicodeRecord& eAcute = Unicode_GetRecord(0xE9);
    EXPECT_EQ(Unicode_DecompositionTag(eAcute), 0) << "a canonical decomposition has no tag";
    EXPECT_NE(Unicode_Sequence(eAcute.decomposition), nullptr);
    // The three unused fields are combined with OR, so a nonzero bit in any one of them fails the
    // check.
    for (const UnicodeRecord* record : {&UnicodeRecordTable[0], &a, &half})
        EXPECT_EQ(record->unused[0] | record->unused[1] | record->unused[2], 0);
    // Assigned after 8.0: unassigned here.
    for (int32_t cp : {0x20BF, 0x1C90, 0x1F923})
        EXPECT_EQ(&Unicode_GetRecord(cp), &UnicodeRecordTable[0]) << std::hex << cp;
    EXPECT_EQ(Unicode_GetRecord(0x10D0).uppercase, -1) << "its uppercase U+1C90 came in 11.0";
    EXPECT_EQ(Unicode_GetRecord(0x4E00).categoryAndCombiningClass,
              Unicode_GetRecord(0x9000).categoryAndCombiningClass);
    EXPECT_EQ(&Unicode_GetRecord(0x4E00), &Unicode_GetRecord(0x9000)) << "a range shares one record";
}

struct CaseMapping : NativeTest {
    std::string Upper(const std::string& text) {
        return CallText(String_ToUpperCase, StringObject(text.c_str()));
    }
    std::string Lower(const std::string& text) {
        return CallText(String_ToLowerCase, StringObject(text.c_str()));
    }
};

// The length comes from the encoder because the buffer has no terminator.
std::string Utf8(uint32_t cp) {
    char bytes[4];
    return std::string(bytes, size_t(UTF8_EncodeCodePoint(cp, bytes)));
}

TEST_F(CaseMapping, SimpleOneToOneMappingsWithoutContextOrLocale) {
    // Each row gives a text with its expected upper and lower forms. U+0130 becomes a plain i with
    // no combining dot after it, since one code point maps to one. U+20BF is unassigned in the 8.0
    // table and so passes through unchanged.
    const struct {
        std::string text, upper, lower;
    } cases[] = {
        {"stra\xC3\x9F"
         "e",
         "STRA\xC3\x9F"
         "E",
         "stra\xC3\x9F"
         "e"}, // sharp s stays one letter
        {"\xCE\xA3\xCE\x91\xCE\xA3", "\xCE\xA3\xCE\x91\xCE\xA3",
         "\xCF\x83\xCE\xB1\xCF\x83"}, // no final sigma
        {Utf8(0x130), Utf8(0x130), "i"},
        {Utf8(0x131), "I", Utf8(0x131)},
        {Utf8(0x13A0), Utf8(0x13A0), Utf8(0xAB70)},    // Cherokee, new in 8.0
        {Utf8(0x10428), Utf8(0x10400), Utf8(0x10428)}, // four bytes in and out
        {"09 " + Utf8(0x4E00) + Utf8(0x20BF), "09 " + Utf8(0x4E00) + Utf8(0x20BF),
         "09 " + Utf8(0x4E00) + Utf8(0x20BF)},
        {Utf8(0x10D0), Utf8(0x10D0), Utf8(0x10D0)}, // Georgian gained capitals only in 11.0
        {"", "", ""},
        {"Mixed Case 123", "MIXED CASE 123", "mixed case 123"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Upper(c.text), c.upper) << c.text;
        EXPECT_EQ(Lower(c.text), c.lower) << c.text;
    }
}

TEST_F(CaseMapping, AThisWithoutTextThrows) {
    // The call leaves its result undefined and reports the error through the exception state, so
    // both are checked.
    ScriptValue result = CallNative(String_ToUpperCase, nullptr);
    EXPECT_EQ(ValueKind(&result), VALUE_UNDEFINED);
    EXPECT_EQ(Thrown(), "TypeError: NoMessage");
}

} // namespace
