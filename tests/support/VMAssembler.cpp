/*
 * Turns lines of VM assembly into instruction bytes, a string list and lists of named uses, and
 * runs the result as a code record. Split cuts a line into words; Assembler goes through the lines
 * twice, first to learn where the labels lie and then to emit the final words, and stops at the
 * first line that fails. VMTestProgram puts the bytes in a VMBuffer and replaces the global
 * CodeTables with its own strings until it is destroyed. Programs whose lifetimes overlap must
 * therefore be destroyed in the reverse order of their making.
 */
#include "tests/support/VMAssembler.h"
#include <gtest/gtest.h>
#include <cstring>
#include <map>
#include <sstream>
#include "Code/Code_Function.h"
#include "Code/VMBuffer.h"
#include "Code/VM_Exec.h"
#include "Code/VM_Opcodes.h"
#include "Platform/MemoryManager.h"

namespace {

// Assemble places these in the top half of the instruction word: opcode in bits 24 to 31, type2 in
// 20 to 23, type1 in 16 to 19.
struct Encoding {
    uint8_t opcode;
    uint8_t type1;
    uint8_t type2;
};

// Every spelling the code dump can give, from the opcode tables: the mnemonic with as many type letters
// as its opcode takes. Where two bytes share a spelling the later byte wins (call: 0xD9).
const std::map<std::string, Encoding>& Spellings() {
    static const std::map<std::string, Encoding> table = [] {
        std::map<std::string, Encoding> spellings;
        const uint8_t letters[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 15};
        for (int byte = 0; byte < 256; ++byte) {
            std::string name = VM_OpcodeName(uint8_t(byte));
            if (name == "unknown") continue;
            int32_t count = VM_TypeLetterCount(uint8_t(byte));
            if (count == 0) spellings[name] = {uint8_t(byte), VMT_NONE, VMT_NONE};
            for (uint8_t t1 : letters) {
                if (count == 1) spellings[name + VM_TypeSuffix(t1)] = {uint8_t(byte), t1, 0};
                if (count == 2)
                    for (uint8_t t2 : letters)
                        spellings[name + VM_TypeSuffix(t1) + VM_TypeSuffix(t2)] = {uint8_t(byte), t1, t2};
            }
        }
        return spellings;
    }();
    return table;
}

struct Line {
    // Counted from 1 over all lines of the text, blank ones too, so that an error names the line
    // as written.
    int number;
    std::vector<std::string> words;
};

// A semicolon starts a comment only where a word could start, and a quoted text is one word that
// keeps its quotes: head "a ;b" ; note gives head and "a ;b".
std::vector<std::string> Split(const std::string& text) {
    std::vector<std::string> words;
    size_t at = 0;
    while (at < text.size()) {
        while (at < text.size() && isspace(uint8_t(text[at])))
            ++at;
        if (at >= text.size() || text[at] == ';') break;
        if (text[at] == '"') {
            size_t end = text.find('"', at + 1);
            if (end == std::string::npos) end = text.size();
            words.push_back(text.substr(at, end - at + 1));
            at = end + 1;
            continue;
        }
        size_t end = at;
        while (end < text.size() && !isspace(uint8_t(text[end])))
            ++end;
        words.push_back(text.substr(at, end - at));
        at = end;
    }
    return words;
}

class Assembler {
  public:
    AssembledCode Run(const std::string& text) {
        std::istringstream input(text);
        std::string raw;
        int number = 0;
        while (std::getline(input, raw)) {
            ++number;
            std::vector<std::string> words = Split(raw);
            if (words.empty()) continue;
            lines.push_back({number, words});
        }
        // Two passes: sizes and labels, then the words.
        for (int pass = 0; pass < 2 && out.error.empty(); ++pass) {
            // The second pass emits everything again, so the first pass's output goes; the labels
            // stay, as they are what that pass was for.
            out.bytes.clear();
            out.strings.clear();
            out.variableUses.clear();
            out.functionUses.clear();
            passNumber = pass;
            for (const Line& line : lines) {
                current = &line;
                Assemble(pass, line.words);
                if (!out.error.empty()) break;
            }
        }
        return out;
    }

  private:
    void Fail(const std::string& why) {
        if (out.error.empty()) out.error = "line " + std::to_string(current->number) + ": " + why;
    }
    // Lowest byte first: 0x11223344 is stored as 44 33 22 11.
    void Emit32(uint32_t word) {
        for (int i = 0; i < 4; ++i)
            out.bytes.push_back(uint8_t(word >> (8 * i)));
    }
    void Emit64(uint64_t word) {
        Emit32(uint32_t(word));
        Emit32(uint32_t(word >> 32));
    }
    int64_t Integer(const std::string& word) {
        try {
            // Base 0 lets the prefix choose: 0x10 is 16 and 010 is 8.
            return int64_t(std::stoll(word, nullptr, 0));
        } catch (...) {
            Fail("not a number: " + word);
            return 0;
        }
    }
    // A branch distance in words. An empty target gives 0 and a number is taken as it is, so a
    // label used here cannot start with a digit.
    int32_t Offset(int pass, const std::string& target) {
        if (target.empty()) return 0;
        if (isdigit(uint8_t(target[0])) || target[0] == '-') return int32_t(Integer(target));
        // The label may lie further on; 0 will do, as the distance does not change the
        // instruction's size.
        if (pass == 0) return 0;
        auto found = labels.find(target);
        if (found == labels.end()) {
            Fail("no label " + target);
            return 0;
        }
        // Called before the branch is emitted, so the distance counts from the branch's own first
        // byte: from byte 4 to a label at 12 it is 2.
        return (found->second - int32_t(out.bytes.size())) / 4;
    }
    static int32_t Scope(const std::string& word, bool* known) {
        static const std::map<std::string, int32_t> names = {
            {"self", -1}, {"other", -2}, {"all", -3},    {"noone", -4}, {"global", -5},
            {"any", -6},  {"local", -7}, {"either", -8}, {"arg", -13},  {"none", -14}};
        auto found = names.find(word);
        *known = found != names.end();
        return *known ? found->second : 0;
    }
    // The variable operand: a scope in the immediate and the id with its flag bits in the operand word.
    void Variable(uint32_t word, const std::vector<std::string>& words, size_t at) {
        if (words.size() < at + 2) {
            Fail("a variable needs a scope and an id");
            return;
        }
        bool known;
        int32_t scope = Scope(words[at], &known);
        if (!known) scope = int32_t(Integer(words[at]));
        std::string id = words[at + 1];
        // Starts as 0xA0000000. An id ending in [] clears bit 31, the word stacked clears bit 29,
        // and a numeric id fills the low 28 bits: 5[] without stacked gives 0x20000005.
        uint32_t operand = 0x80000000u | 0x20000000u;
        if (id.size() > 2 && id.compare(id.size() - 2, 2, "[]") == 0) {
            operand &= ~0x80000000u;
            id.resize(id.size() - 2);
        }
        for (size_t i = at + 2; i < words.size(); ++i)
            if (words[i] == "stacked") operand &= ~0x20000000u;
        // The use records where the instruction begins; its operand word is 4 bytes further on and
        // has id bits of 0.
        if (id[0] == '$')
            out.variableUses.push_back({id.substr(1), uint32_t(out.bytes.size())});
        else
            operand |= uint32_t(Integer(id)) & 0x0FFFFFFF;
        // Masked so that a negative scope cannot spill into the type bits: self, -1, becomes
        // 0xFFFF.
        Emit32(word | (uint32_t(scope) & 0xFFFF) | VM_OPERAND_FLAG);
        Emit32(operand);
    }
    // type1 sets the length: 4 bytes with no type, 12 for a double or a long, 8 for the rest.
    void Push(const Encoding& e, uint32_t word, const std::vector<std::string>& words) {
        if (e.type1 == VMT_NONE) {
            Emit32(word | (uint32_t(Integer(Argument(words, 1))) & 0xFFFF));
            return;
        }
        if (e.type1 == VMT_VARIABLE) {
            Variable(word, words, 1);
            return;
        }
        std::string value = Argument(words, 1);
        word |= VM_OPERAND_FLAG;
        switch (e.type1) {
        case VMT_DOUBLE: {
            double real = std::stod(value);
            uint64_t bits;
            memcpy(&bits, &real, 8);
            Emit32(word);
            Emit64(bits);
            return;
        }
        case VMT_FLOAT: {
            float single = std::stof(value);
            uint32_t bits;
            memcpy(&bits, &single, 4);
            Emit32(word);
            Emit32(bits);
            return;
        }
        case VMT_LONG:
            Emit32(word);
            Emit64(uint64_t(Integer(value)));
            return;
        case VMT_STRING:
        case VMT_RUNNER_STRING: {
            uint32_t index;
            if (!value.empty() && value[0] == '"') {
                // Each quoted text gets a new entry, even a repeated one; InstallStrings keeps
                // this order, so the index finds the text at run time.
                index = uint32_t(out.strings.size());
                out.strings.push_back(value.substr(1, value.size() - 2));
            } else {
                index = uint32_t(Integer(value[0] == '#' ? value.substr(1) : value));
            }
            Emit32(word);
            Emit32(index);
            return;
        }
        default:
            Emit32(word);
            Emit32(uint32_t(value[0] == '@' ? LabelOffset(value.substr(1)) : Integer(value)));
            return;
        }
    }
    // The byte offset of a label (what the try hooks take as their targets).
    int32_t LabelOffset(const std::string& label) {
        if (passNumber == 0) return 0;
        auto found = labels.find(label);
        if (found == labels.end()) Fail("no label " + label);
        return found == labels.end() ? 0 : found->second;
    }
    std::string Argument(const std::vector<std::string>& words, size_t at) {
        if (at >= words.size()) {
            Fail(words[0] + " needs an operand");
            return "0";
        }
        return words[at];
    }
    // Takes $name, recorded with id 0; script:7, which gives 100007; a plain number; or the name
    // of a built-in function.
    int32_t FunctionId(const std::string& word) {
        if (word[0] == '$') {
            out.functionUses.push_back({word.substr(1), uint32_t(out.bytes.size())});
            return 0;
        }
        if (word.rfind("script:", 0) == 0) return 100000 + int32_t(Integer(word.substr(7)));
        if (isdigit(uint8_t(word[0])) || word[0] == '-') return int32_t(Integer(word));
        int32_t id;
        if (!BuiltinFunction_Find(word.c_str(), &id)) Fail("no function " + word);
        return id;
    }
    // Comparison kinds and plain numbers share bits 8 to 11, and unsigned sets bit 15: ge unsigned
    // gives 0x8500.
    uint32_t Mode(const std::vector<std::string>& words) {
        static const std::map<std::string, uint32_t> kinds = {{"lt", 1}, {"le", 2}, {"eq", 3},
                                                              {"ne", 4}, {"ge", 5}, {"gt", 6}};
        uint32_t bits = 0;
        for (size_t i = 1; i < words.size(); ++i) {
            auto kind = kinds.find(words[i]);
            if (kind != kinds.end())
                bits |= kind->second << 8;
            else if (words[i] == "unsigned")
                bits |= 0x8000;
            else if (words[i] == "mode" && i + 1 < words.size())
                bits |= (uint32_t(Integer(words[++i])) & 0xF) << 8;
            else
                bits |= (uint32_t(Integer(words[i])) & 0xF) << 8;
        }
        return bits;
    }
    // A line must emit the same number of bytes in both passes, or the labels of the first would
    // be wrong in the second.
    void Assemble(int pass, const std::vector<std::string>& words) {
        const std::string& head = words[0];
        if (head.back() == ':') {
            // A label needs a line of its own, as the words after it are not assembled; a name
            // given twice keeps the last place.
            if (pass == 0) labels[head.substr(0, head.size() - 1)] = int32_t(out.bytes.size());
            return;
        }
        if (head == ".word") {
            Emit32(uint32_t(Integer(Argument(words, 1))));
            return;
        }
        auto found = Spellings().find(head);
        if (found == Spellings().end()) {
            Fail("unknown instruction " + head);
            return;
        }
        const Encoding& e = found->second;
        // Opcode 0xD9 with type1 5 and type2 2 gives 0xD9250000.
        uint32_t word =
            uint32_t(e.opcode) << 24 | uint32_t(e.type1 & 0xF) << 16 | uint32_t(e.type2 & 0xF) << 20;
        switch (e.opcode) {
        case OP_PUSH:
        case OP_PUSHV:
            Push(e, word, words);
            return;
        case OP_PUSHI:
            Emit32(word | (uint32_t(Integer(Argument(words, 1))) & 0xFFFF));
            return;
        case OP_PUSHL:
        case OP_PUSHG:
        case OP_PUSHB:
            Emit32(word | VM_OPERAND_FLAG);
            Emit32(uint32_t(Integer(Argument(words, 1))) & 0x0FFFFFFF);
            return;
        case OP_POP:
        case OP_POPV:
            if (e.type1 == VMT_NONE) {
                Emit32(word | (uint32_t(Integer(Argument(words, 1))) & 0xFF));
                return;
            }
            Variable(word & ~VM_OPERAND_FLAG, words, 1);
            return;
        case OP_CALL:
        case OP_CALLV:
            if (e.type1 == VMT_VARIABLE) { // callv: the callee comes from the stack, no operand follows
                // The opcode byte is replaced, so call with the variable type also comes out as
                // callv.
                Emit32((word & ~(0xFFu << 24)) | uint32_t(OP_CALLV) << 24 |
                       (uint32_t(Integer(Argument(words, 1))) & 0xFFFF));
                return;
            }
            {
                // Looked up before the word is emitted, so that a $name use records where the call
                // begins.
                const int32_t id = FunctionId(Argument(words, 1));
                Emit32(word | VM_OPERAND_FLAG | (uint32_t(Integer(Argument(words, 2))) & 0xFFFF));
                Emit32(uint32_t(id));
            }
            return;
        case OP_B:
        case OP_BT:
        case OP_BF:
            // The distance takes 23 bits and overlaps the type bits, so only the opcode is kept;
            // -2 becomes 0x7FFFFE.
            Emit32((word & 0xFF000000u) | (uint32_t(Offset(pass, Argument(words, 1))) & 0x7FFFFF));
            return;
        case OP_PUSHENV:
        case OP_POPENV: {
            uint32_t bits = word & 0xFF000000u;
            size_t at = 1;
            // The order is object, drop, target. The word object sets bit 23, just above the
            // distance; drop replaces it with 0x00F00000. A missing target gives a distance of 0.
            if (at < words.size() && words[at] == "object") bits |= 0x00800000u, ++at;
            if (at < words.size() && words[at] == "drop") bits = (bits & 0xFF000000u) | 0x00F00000u, ++at;
            Emit32(bits | (uint32_t(Offset(pass, at < words.size() ? words[at] : "")) & 0x7FFFFF));
            return;
        }
        case OP_DUP:
            // Three layouts: swap 2 1 gives 0x121, at 3 gives 0x8003, and a plain number, 0 if
            // missing, fills the low 15 bits.
            if (words.size() > 1 && words[1] == "swap")
                Emit32(word | 0x100 | (uint32_t(Integer(Argument(words, 2))) & 0xF) << 4 |
                       (uint32_t(Integer(Argument(words, 3))) & 0xF));
            else if (words.size() > 1 && words[1] == "at")
                Emit32(word | 0x8000 | (uint32_t(Integer(Argument(words, 2))) & 0x7FFF));
            else
                Emit32(word | (uint32_t(words.size() > 1 ? Integer(words[1]) : 0) & 0x7FFF));
            return;
        case OP_BREAK:
            Emit32(BREAK_WORD | (uint32_t(Integer(Argument(words, 1))) & 0xFFFF));
            return;
        default:
            Emit32(word | Mode(words));
            return;
        }
    }

    std::vector<Line> lines;
    const Line* current = nullptr;
    int passNumber = 0;
    std::map<std::string, int32_t> labels;
    AssembledCode out;
};

} // namespace

AssembledCode VM_Assemble(const std::string& text) {
    return Assembler().Run(text);
}

VMTestProgram::VMTestProgram(const std::string& text, const char* name)
    : record(-1, 0), code(VM_Assemble(text)) {
    // A failed assembly marks the test as failed but does not stop it; the other constructor
    // leaves the error to its caller.
    EXPECT_EQ(code.error, "") << text;
    Load(name);
}

void VMTestProgram::Load(const char* name) {
    record.watch = true;
    record.name = name;
    // The 4 spare bytes give empty code a block too.
    uint8_t* bytes = static_cast<uint8_t*>(VEL_ALLOC(uint32_t(code.bytes.size() + 4), false));
    if (!code.bytes.empty()) memcpy(bytes, code.bytes.data(), code.bytes.size());
    record.code = new VMBuffer(bytes, int32_t(code.bytes.size()), true);
    InstallStrings();
}

VMTestProgram::VMTestProgram(const AssembledCode& assembled, const char* name)
    : record(-1, 0), code(assembled) {
    Load(name);
}

VMTestProgram::~VMTestProgram() {
    CodeTables = savedTables;
}

void VMTestProgram::InstallStrings() {
    savedTables = CodeTables;
    // The leading zero byte keeps offset 0 free: "ab" and "c" get the offsets 1 and 4.
    stringBlob.assign(1, 0);
    for (const std::string& text : code.strings) {
        stringOffsets.push_back(uint32_t(stringBlob.size()));
        stringBlob.insert(stringBlob.end(), text.begin(), text.end());
        stringBlob.push_back(0);
    }
    // Set only after the loop, because a growing vector moves its storage; neither vector may
    // change from here on.
    CodeTables.packageStart = stringBlob.data();
    CodeTables.packageEnd = stringBlob.data() + stringBlob.size();
    CodeTables.stringCount = uint32_t(stringOffsets.size());
    CodeTables.stringOffsets = reinterpret_cast<const uint8_t*>(stringOffsets.data());
}

bool VMTestProgram::Run(ScriptValue* result, CInstance* self, CInstance* other, int32_t argc,
                        const ScriptValue* args) {
    // CodeTables must still be this program's when this runs: another program made since and still
    // alive would supply its own strings instead.
    return VM_ExecuteCode(&record, self, other, result, nullptr, argc, args);
}
