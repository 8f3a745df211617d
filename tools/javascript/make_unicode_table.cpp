// make_unicode_table <data folder> <output.cpp>: writes the script-object runtime's Unicode character table
// from the Unicode character database files of the data folder (UnicodeData.txt, CaseFolding.txt,
// DerivedAge.txt), keeping only the code points assigned by Unicode 8.0. A code point added later reads as
// unassigned, and a mapping to such a code point is dropped, so the table answers as Unicode 8.0 did.
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

// One past the last code point, U+10FFFF. It is a multiple of BLOCK_SIZE, so the blocks cover it
// exactly: 0x110000 / 256 = 4352.
constexpr uint32_t CODE_POINT_COUNT = 0x110000;
constexpr uint32_t BLOCK_SIZE = 256;
constexpr int32_t NEWEST_AGE = 800; // version 8.0 as major * 100 + minor

// A name's position is the number written to the table, so the order must match what the table's
// reader expects. Cn stays at 0 because a default Record, which stands for an unassigned code
// point, has 0 there.
const char* const Categories[] = {"Cn", "Lu", "Ll", "Lt", "Lm", "Lo", "Mn", "Mc", "Me", "Nd",
                                  "Nl", "No", "Pc", "Pd", "Ps", "Pe", "Pi", "Pf", "Po", "Sm",
                                  "Sc", "Sk", "So", "Zs", "Zl", "Zp", "Cc", "Cf", "Cs", "Co"};
// Numbered by position like the categories. The empty name at 0 is the class of a default Record.
const char* const BidiClasses[] = {"",    "L",  "LRE", "LRO", "R",   "AL",  "RLE", "RLO",
                                   "PDF", "EN", "ES",  "ET",  "AN",  "CS",  "NSM", "BN",
                                   "B",   "S",  "WS",  "ON",  "LRI", "RLI", "FSI", "PDI"};
// Position 0 means a decomposition without a tag. The names keep their angle brackets because they
// are compared with the field's text up to and including '>'.
const char* const DecompositionTags[] = {"",           "<font>",     "<noBreak>", "<initial>", "<medial>",
                                         "<final>",    "<isolated>", "<circle>",  "<super>",   "<sub>",
                                         "<vertical>", "<wide>",     "<narrow>",  "<small>",   "<square>",
                                         "<fraction>", "<compat>"};

// One character's properties as they are printed. Words 0 and 1 each pack two values, 2 and 3
// refer into the sequence pool with 0 for none, and 4 to 6 are the upper, lower and title case
// mappings with -1 for none. Words 7 to 9 stay 0.
struct Record {
    int32_t words[10] = {0, 0, 0, 0, -1, -1, -1, 0, 0, 0};
    // Compares word by word, which lets a Record be a map key: two records with equal words count
    // as the same key and so get one number.
    bool operator<(const Record& other) const {
        for (int i = 0; i < 10; ++i)
            if (words[i] != other.words[i]) return words[i] < other.words[i];
        return false;
    }
};

// Ends the program with status 1. Being noreturn, it lets IndexOf finish without a return value
// after its search fails.
[[noreturn]] void Fail(const std::string& message) {
    fprintf(stderr, "make_unicode_table: %s\n", message.c_str());
    exit(1);
}

// The fields of a line between semicolons, blanks trimmed, the comment after '#' left out.
std::vector<std::string> Fields(const std::string& line) {
    // Without a '#', find gives npos and the whole line is kept. "0041..005A ; 1.1 # note" becomes
    // "0041..005A" and "1.1".
    const std::string data = line.substr(0, line.find('#'));
    std::vector<std::string> fields;
    size_t begin = 0;
    while (true) {
        const size_t end = data.find(';', begin);
        const std::string field =
            data.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
        const size_t first = field.find_first_not_of(' '), last = field.find_last_not_of(' ');
        // Blank fields are kept as empty strings, so later fields hold their positions and can be
        // read by fixed index.
        fields.push_back(first == std::string::npos ? "" : field.substr(first, last - first + 1));
        if (end == std::string::npos) return fields;
        begin = end + 1;
    }
}

std::vector<std::vector<std::string>> ReadRows(const std::string& path) {
    std::ifstream file(path);
    if (!file) Fail("cannot read " + path + " (install the unicode-data package)");
    std::vector<std::vector<std::string>> rows;
    std::string line;
    while (std::getline(file, line)) {
        std::vector<std::string> fields = Fields(line);
        // A blank or comment-only line yields a single empty field and is dropped here.
        if (fields.size() >= 2) rows.push_back(std::move(fields));
    }
    return rows;
}

// An unknown name ends the run instead of getting a number, so a property value missing from the
// lists can't slip into the table as something else.
int32_t IndexOf(const char* const* names, size_t count, const std::string& name) {
    for (size_t i = 0; i < count; ++i)
        if (name == names[i]) return int32_t(i);
    Fail("unknown property value " + name);
}

uint32_t Hex(const std::string& text) {
    return uint32_t(std::stoul(text, nullptr, 16));
}

std::vector<uint32_t> HexList(const std::string& text) {
    std::vector<uint32_t> list;
    std::istringstream stream(text);
    std::string item;
    while (stream >> item)
        list.push_back(Hex(item));
    return list;
}

// The version that assigned each code point (major * 100 + minor); 0 for unassigned ones.
std::vector<int32_t> ReadAges(const std::string& folder) {
    std::vector<int32_t> ages(CODE_POINT_COUNT, 0);
    for (const auto& row : ReadRows(folder + "/DerivedAge.txt")) {
        const size_t dots = row[0].find("..");
        const uint32_t first = Hex(row[0].substr(0, dots));
        const uint32_t last = dots == std::string::npos ? first : Hex(row[0].substr(dots + 2));
        const size_t point = row[1].find('.');
        // The parts are read as numbers, so versions compare in the right order: "5.2" gives 502,
        // "8.0" gives 800 and "10.0" gives 1000.
        const int32_t age = std::stoi(row[1].substr(0, point)) * 100 + std::stoi(row[1].substr(point + 1));
        for (uint32_t cp = first; cp <= last && cp < CODE_POINT_COUNT; ++cp)
            ages[cp] = age;
    }
    return ages;
}

class TableBuilder {
  public:
    explicit TableBuilder(const std::string& folder) : folder(folder), ages(ReadAges(folder)) {}

    // The order matters: RecordOf looks foldings up while characters are read, and numbering needs
    // the finished records. The ages come earlier still, from the constructor, because both
    // reading steps filter by them. Write expects Build to have run.
    void Build() {
        ReadFoldings();
        ReadCharacters();
        NumberRecords();
    }
    void Write(const std::string& path) const;

  private:
    // The range test comes first so that ages is not indexed past its end. Age 0 marks an
    // unassigned code point and is refused as well.
    bool InVersion(uint32_t cp) const {
        return cp < CODE_POINT_COUNT && ages[cp] > 0 && ages[cp] <= NEWEST_AGE;
    }
    int32_t Mapping(const std::string& field) const {
        if (field.empty()) return -1;
        const uint32_t target = Hex(field);
        return InVersion(target) ? int32_t(target) : -1;
    }
    // A reference into the sequence pool (offset + 1), or 0 for none or a sequence reaching past 8.0.
    int32_t Sequence(const std::vector<uint32_t>& codePoints) {
        if (codePoints.empty()) return 0;
        for (uint32_t cp : codePoints)
            if (!InVersion(cp)) return 0;
        // Stored as code points followed by -1. The pool starts with one spare -1, so a first
        // sequence of two code points begins at offset 1 and gets reference 2; it fills offsets 1
        // to 3, and the next one gets reference 5.
        const int32_t reference = int32_t(sequences.size()) + 1;
        sequences.insert(sequences.end(), codePoints.begin(), codePoints.end());
        sequences.push_back(-1);
        return reference;
    }
    void ReadFoldings() {
        // Keeps the common (C) and full (F) foldings, so one code point may fold to several, as
        // U+00DF does to 0073 0073. The simple (S) and Turkic (T) rows are skipped, which leaves
        // no second row to overwrite a full folding.
        for (const auto& row : ReadRows(folder + "/CaseFolding.txt"))
            if (row.size() >= 3 && (row[1] == "C" || row[1] == "F")) foldings[Hex(row[0])] = HexList(row[2]);
    }
    Record RecordOf(uint32_t cp, const std::vector<std::string>& row) {
        Record record;
        const int32_t category = IndexOf(Categories, std::size(Categories), row[2]);
        // Category in the low 16 bits, combining class above them. U+0301 is Mn (6) with class
        // 230, which gives 6 + 230 * 65536 = 15073286.
        record.words[0] = category | (std::stoi(row[3]) << 16);
        std::string decomposition = row[5];
        int32_t tag = 0;
        // Splits a leading tag from the code points: "<compat> 0020 0308" gives tag 16 and " 0020
        // 0308", whose leading blank HexList skips.
        if (!decomposition.empty() && decomposition[0] == '<') {
            const size_t close = decomposition.find('>');
            tag =
                IndexOf(DecompositionTags, std::size(DecompositionTags), decomposition.substr(0, close + 1));
            decomposition = decomposition.substr(close + 1);
        }
        record.words[1] = IndexOf(BidiClasses, std::size(BidiClasses), row[4]) | (tag << 16);
        // If a code point of the decomposition is newer than 8.0 this word becomes 0, but the tag
        // in word 1 stays.
        record.words[2] = Sequence(HexList(decomposition));
        const auto folding = foldings.find(cp);
        if (folding != foldings.end()) record.words[3] = Sequence(folding->second);
        record.words[4] = Mapping(row[12]);
        record.words[5] = Mapping(row[13]);
        record.words[6] = Mapping(row[14]);
        return record;
    }
    void ReadCharacters() {
        // Each code point starts as a default record, so gaps in the data file and characters
        // newer than 8.0 read as unassigned.
        records.assign(CODE_POINT_COUNT, Record{});
        uint32_t rangeFirst = 0;
        for (const auto& row : ReadRows(folder + "/UnicodeData.txt")) {
            if (row.size() < 15) Fail("short line for " + row[0]);
            const uint32_t cp = Hex(row[0]);
            const std::string& name = row[1];
            // Large ranges come as two rows, named "<..., First>" and "<..., Last>". The first row
            // only leaves its code point behind; the record is built from the last one. The size
            // test keeps the subtraction from wrapping on short names.
            if (name.size() > 8 && name.compare(name.size() - 8, 8, ", First>") == 0) {
                rangeFirst = cp;
                continue;
            }
            const bool rangeLast = name.size() > 7 && name.compare(name.size() - 7, 7, ", Last>") == 0;
            const Record record = RecordOf(cp, row);
            // An ordinary row runs this once, for its own code point. The version test is made for
            // each code point, so a range that grew after 8.0 keeps just its older part.
            for (uint32_t c = rangeLast ? rangeFirst : cp; c <= cp; ++c)
                if (InVersion(c)) records[c] = record;
        }
    }
    // Compresses the records into two stages. The record of cp is unique[stage2[stage1[cp / 256] +
    // cp % 256]]; for 0x1F600 that is block 0x1F6, entry 0.
    void NumberRecords() {
        std::map<Record, uint16_t> numbers;
        unique.push_back(Record{}); // record 0: unassigned
        numbers[unique.back()] = 0;
        std::map<std::vector<uint16_t>, uint16_t> blocks;
        for (uint32_t block = 0; block < CODE_POINT_COUNT / BLOCK_SIZE; ++block) {
            std::vector<uint16_t> entries(BLOCK_SIZE);
            for (uint32_t i = 0; i < BLOCK_SIZE; ++i) {
                const Record& record = records[block * BLOCK_SIZE + i];
                auto found = numbers.find(record);
                if (found == numbers.end()) {
                    if (unique.size() > 0xFFFF) Fail("too many records for 16-bit numbers");
                    found = numbers.emplace(record, uint16_t(unique.size())).first;
                    unique.push_back(record);
                }
                entries[i] = found->second;
            }
            // Identical blocks are stored once, so blocks that are wholly unassigned, with 256
            // zeros, share one copy.
            auto shared = blocks.find(entries);
            if (shared == blocks.end()) {
                // stage1 holds offsets into stage2, not block numbers, so 16 bits allow 256
                // distinct blocks, the last at 0xFF00.
                if (stage2.size() + BLOCK_SIZE > 0x10000) Fail("too many distinct blocks for 16-bit offsets");
                // The offset is stage2's size before the block is appended, so this has to come
                // before the insert.
                shared = blocks.emplace(entries, uint16_t(stage2.size())).first;
                stage2.insert(stage2.end(), entries.begin(), entries.end());
            }
            stage1.push_back(shared->second);
        }
    }

    std::string folder;
    std::vector<int32_t> ages;
    std::map<uint32_t, std::vector<uint32_t>> foldings;
    std::vector<Record> records;        // by code point
    std::vector<int32_t> sequences{-1}; // reference 0 means none, so the pool starts with a spare end mark
    // A record's position here is the number that stage2 stores.
    std::vector<Record> unique;
    std::vector<uint16_t> stage1, stage2;
};

template <typename Item, typename Print>
void WriteArray(FILE* out, const char* declaration, const std::vector<Item>& items, int perLine,
                Print print) {
    fprintf(out, "%s[%zu] = {\n", declaration, items.size());
    for (size_t i = 0; i < items.size(); ++i) {
        print(out, items[i]);
        // A line ends after perLine items and after the last one. The comma left behind the last
        // item is allowed in an initialiser.
        fputs((i + 1) % perLine == 0 || i + 1 == items.size() ? ",\n" : ", ", out);
    }
    fputs("};\n\n", out);
}

void TableBuilder::Write(const std::string& path) const {
    // Written aside and renamed, so a failed run never leaves a partial table for the build to compile.
    const std::string partial = path + ".partial";
    FILE* out = fopen(partial.c_str(), "w");
    if (!out) Fail("cannot write " + partial);
    fputs("// Generated by tools/javascript/make_unicode_table.cpp from the Unicode character database, "
          "restricted to Unicode 8.0.\n#include \"Javascript/JS_Unicode.h\"\n\n",
          out);
    // The cast lets one printer serve both the 16-bit and the 32-bit arrays.
    const auto printNumber = [](FILE* f, auto n) { fprintf(f, "%d", int(n)); };
    WriteArray(out, "const uint16_t UnicodeStage1", stage1, 16, printNumber);
    WriteArray(out, "const uint16_t UnicodeStage2", stage2, 16, printNumber);
    WriteArray(out, "const int32_t UnicodeSequences", sequences, 16, printNumber);
    WriteArray(out, "const UnicodeRecord UnicodeRecordTable", unique, 1, [](FILE* f, const Record& r) {
        // Seven fields, then the three unused words in braces of their own, as the record declares them.
        fputc('{', f);
        // Item 7 opens the inner braces, so a default record prints as {0, 0, 0, 0, -1, -1, -1,
        // {0, 0, 0}}.
        for (int i = 0; i < 10; ++i)
            fprintf(f, i == 0 ? "%d" : i == 7 ? ", {%d" : ", %d", r.words[i]);
        fputs("}}", f);
    });
    fprintf(out, "const int32_t UnicodeRecordCount = %zu;\n", unique.size());
    // fclose writes out what is still buffered, so its result is checked first; if it fails, the
    // rename is not tried and the file at path stays as it was.
    if (fclose(out) != 0 || rename(partial.c_str(), path.c_str()) != 0) Fail("cannot write " + path);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) Fail("usage: make_unicode_table <data folder> <output.cpp>");
    TableBuilder builder(argv[1]);
    builder.Build();
    builder.Write(argv[2]);
    return 0;
}
