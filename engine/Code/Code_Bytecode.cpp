#include "Code/Code_Bytecode.h"

#include "Code/Code_Function.h"
#include "Code/Code_Main.h"
#include "Code/Code_Variable.h"
#include "Code/VM_Opcodes.h"
#include "Base/Console.h"
#include "Base/Runner_Package.h"
#include "Variable/Variable_BuiltIn.h"
#include "Base/Bytes.h"

#include <algorithm>
#include <cstdio>
#include <unordered_set>
#include <vector>

BytecodeVariableCounts BytecodeVariables;

namespace {

constexpr uint32_t kNewerVariableRecord = 20;
constexpr uint32_t kNameRecord = 12; // older variables and all functions: name, count, first
constexpr uint32_t kIdBits = 0x0FFFFFFFu;
constexpr int32_t kBuiltinMark = -6; // a newer "VARI" record's id for a name the runner resolves

// The instructions of the package's bytecode that carry an operand word (absolute offsets, ascending),
// and those already given an id: an occurrence must be one of the first and none of the second. Of the
// first, those whose operand the interpreter reads as a variable or a function id must all be given one:
// left unbound, their id would be the raw distance to the next occurrence.
struct BoundInstructions {
    bool built = false;
    std::vector<uint32_t> withOperand;
    std::vector<uint32_t> variableReferences;
    std::vector<uint32_t> functionReferences;
    std::unordered_set<uint32_t> patched;
};
BoundInstructions g_bound;

// The older opcode numbering by its low five bits (the top three bits of the opcode byte stay): the
// runner's numbers are shifted by the six comparisons, which the runner folds into one opcode whose
// operand byte names the comparison.
constexpr uint8_t kOlderCompareFirst = 0x11, kOlderCompareLast = 0x16;
constexpr uint8_t kOlderOpcodeLow[32] = {0x00, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x0E,
                                         0x0F, 0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x15, 0x15, 0x15, 0x15,
                                         0x15, 0x16, 0x17, 0x18, 0x19, 0x1A, 0x1B, 0x1C, 0x1D, 0x1E};

uint32_t TranslateOlderWord(uint32_t word) {
    const uint8_t opcode = uint8_t(word >> 24);
    if (opcode == OP_BREAK) return word;
    const uint8_t low = opcode & 0x1F;
    word = (word & ~(0x1Fu << 24)) | uint32_t(kOlderOpcodeLow[low]) << 24;
    if (low >= kOlderCompareFirst && low <= kOlderCompareLast)
        word = (word & ~0xFF00u) | uint32_t(low - kOlderCompareFirst + 1) << 8;
    return word;
}

uint32_t InstructionSize(uint32_t word) {
    if (!(word & VM_OPERAND_FLAG)) return 4;
    return 4 + uint32_t(VM_OperandSize(uint8_t((word >> 16) & 0xF)));
}

enum class Reference { None, Variable, Function };

// What the interpreter reads the operand word of an instruction (in the runner's numbering) as.
Reference ReferenceOf(uint32_t word) {
    const uint8_t type = VM_Type1(word);
    switch (VM_Opcode(word) & 0x1F) {
    case OP_PUSH & 0x1F:
        return type == VMT_VARIABLE ? Reference::Variable : Reference::None;
    case OP_PUSHL & 0x1F:
    case OP_PUSHG & 0x1F:
    case OP_PUSHB & 0x1F:
        return Reference::Variable;
    case OP_POP & 0x1F:
        return type == VMT_VARIABLE || type == VMT_INT ? Reference::Variable : Reference::None;
    case OP_CALL & 0x1F:
        return type == VMT_INT ? Reference::Function : Reference::None;
    default:
        return Reference::None;
    }
}

// Read before the older opcodes are rewritten (the variable chunk is bound in the first pass).
void CollectInstructions(const uint8_t* package, uint64_t bytecode, uint32_t length) {
    for (uint64_t at = bytecode; at + 4 <= bytecode + length;) {
        uint32_t word = Package_ReadU32(package + at);
        const uint32_t size = InstructionSize(word);
        if (size > 4 && at + size <= bytecode + length) {
            g_bound.withOperand.push_back(uint32_t(at));
            if (!PackageHeader.newerCodeLayout) word = TranslateOlderWord(word);
            const Reference reference = ReferenceOf(word);
            if (reference == Reference::Variable) g_bound.variableReferences.push_back(uint32_t(at));
            if (reference == Reference::Function) g_bound.functionReferences.push_back(uint32_t(at));
        }
        at += size;
    }
}

const std::vector<uint32_t>& OperandInstructions() {
    if (g_bound.built) return g_bound.withOperand;
    g_bound.built = true;
    const PackageCodeTables& tables = CodeTables;
    if (!tables.bytecodeOffsets || !tables.packageStart) return g_bound.withOperand;
    const uint64_t size = uint64_t(tables.packageEnd - tables.packageStart);
    for (uint32_t i = 0; i < tables.bytecodeCount; ++i) {
        uint64_t bytecode;
        uint32_t length;
        const uint32_t entry = Package_ReadU32(tables.bytecodeOffsets + 4 * size_t(i));
        if (entry != 0 && Code_EntryBytecode(tables.packageStart, size, entry, &bytecode, &length))
            CollectInstructions(tables.packageStart, bytecode, length);
    }
    for (std::vector<uint32_t>* list :
         {&g_bound.withOperand, &g_bound.variableReferences, &g_bound.functionReferences}) {
        std::sort(list->begin(), list->end());
        list->erase(std::unique(list->begin(), list->end()), list->end());
    }
    return g_bound.withOperand;
}

// Once a chunk's names are bound, each of its kind of reference must have been reached by one of them.
bool EveryReferenceBound(const PackageChunk& chunk, const std::vector<uint32_t>& references,
                         const char* what) {
    OperandInstructions();
    for (uint32_t site : references)
        if (!g_bound.patched.count(site)) return Package_ReportDamage(chunk, what);
    return true;
}

int64_t SignExtend(uint32_t value, int bits) {
    if (bits >= 32) return int32_t(value);
    const uint32_t mask = (1u << bits) - 1, sign = 1u << (bits - 1);
    value &= mask;
    return (value & sign) ? int64_t(value) - (int64_t(1) << bits) : int64_t(value);
}

// The instructions of one chain, every one checked before anything is written: each an instruction with
// an operand word, none visited twice or bound by another name. False with damage reported otherwise.
bool CollectChain(const PackageChunk& chunk, uint32_t first, uint32_t count, int distanceBits,
                  std::vector<uint32_t>& sites) {
    const std::vector<uint32_t>& instructions = OperandInstructions();
    sites.clear();
    if (count > instructions.size())
        return Package_ReportDamage(chunk, "more occurrences than instructions that take a reference");
    std::unordered_set<uint32_t> visited;
    int64_t at = first;
    for (uint32_t i = 0; i < count; ++i) {
        if (at < 0 || at > int64_t(UINT32_MAX) ||
            !std::binary_search(instructions.begin(), instructions.end(), uint32_t(at)))
            return Package_ReportDamage(chunk, "occurrence outside the code or inside an instruction");
        if (!visited.insert(uint32_t(at)).second || g_bound.patched.count(uint32_t(at)))
            return Package_ReportDamage(chunk, "occurrence chain loops or meets another name's");
        sites.push_back(uint32_t(at));
        at += SignExtend(Package_ReadU32(chunk.File() + at + 4), distanceBits);
    }
    return true;
}

void PatchVariableSites(const PackageChunk& chunk, const std::vector<uint32_t>& sites, int32_t id) {
    for (uint32_t site : sites) {
        uint8_t* reference = chunk.File() + site + 4;
        Bytes_WriteU32(reference, (Package_ReadU32(reference) & ~kIdBits) | (uint32_t(id) & kIdBits));
        g_bound.patched.insert(site);
    }
}

void PatchFunctionSites(const PackageChunk& chunk, const std::vector<uint32_t>& sites, int32_t id) {
    for (uint32_t site : sites) {
        Bytes_WriteU32(chunk.File() + site + 4, uint32_t(id));
        g_bound.patched.insert(site);
    }
}

// "Error on load": the process ends, or the launched game does and false comes back.
bool FailName(const char* kind, const char* name) {
    char message[1024];
    snprintf(message, sizeof message, "Error on load\nUnable to find %s %s\n", kind, name ? name : "");
    Code_ReportLoadError(message);
    return false;
}

struct NameRecord {
    const char* name = nullptr;
    uint32_t count = 0;
    uint32_t first = 0;
};

// A 12-byte record at chunk byte `at`; false with damage when its name does not lie in the package.
bool ReadNameRecord(const PackageChunk& chunk, uint32_t at, NameRecord& record) {
    uint32_t nameOffset;
    chunk.Word(at / 4, nameOffset);
    chunk.Word(at / 4 + 1, record.count);
    chunk.Word(at / 4 + 2, record.first);
    if (nameOffset == 0 || !chunk.Text(nameOffset, record.name) || !record.name)
        return Package_ReportDamage(chunk, "name out of bounds");
    return true;
}

bool BindVariableChain(const PackageChunk& chunk, const NameRecord& record, int32_t id, int distanceBits) {
    if (id < 0) return FailName("variable", record.name);
    if (uint32_t(id) > kIdBits) return Package_ReportDamage(chunk, "variable id out of range");
    std::vector<uint32_t> sites;
    if (!CollectChain(chunk, record.first, record.count, distanceBits, sites)) return false;
    PatchVariableSites(chunk, sites, id);
    return true;
}

int32_t NewerVariableId(const char* name, int32_t scope, int32_t id) {
    if (id != kBuiltinMark) return Variable_SetName(name, scope, id);
    if (strcmp(name, "arguments") == 0)
        return Variable_SetName(name, VARIABLE_SCOPE_SELF, VARIABLE_ID_ARGUMENTS - VARIABLE_ID_DECLARED_BASE);
    return Variable_SetName(name, VARIABLE_SCOPE_ANY, 0);
}

bool BindNewerVariables(const PackageChunk& chunk) {
    uint32_t globals, instances, locals;
    chunk.Word(0, globals);
    chunk.Word(1, instances);
    chunk.Word(2, locals);
    if (instances == 0) instances = 2;
    if (globals > INT32_MAX || instances > INT32_MAX || locals > INT32_MAX ||
        uint64_t(globals) + instances > chunk.FileSize())
        return Package_ReportDamage(chunk, "variable counts out of range");
    BytecodeVariables = {int32_t(globals), int32_t(instances), int32_t(locals)};
    Variable_InitTables(int32_t(globals), int32_t(instances));
    StartupLog->Output("got %d global variables\n", int32_t(globals));
    StartupLog->Output("got %d instance variables\n", int32_t(instances));
    StartupLog->Output("got %d local variables\n", int32_t(locals));
    Variable_SetName("arguments", VARIABLE_SCOPE_SELF, VARIABLE_ID_ARGUMENTS - VARIABLE_ID_DECLARED_BASE);
    for (uint32_t at = 12; uint64_t(at) + kNewerVariableRecord <= chunk.Length();
         at += kNewerVariableRecord) {
        uint32_t nameOffset, scope, id;
        chunk.Word(at / 4, nameOffset);
        if (nameOffset == 0) break;
        chunk.Word(at / 4 + 1, scope);
        chunk.Word(at / 4 + 2, id);
        NameRecord record;
        uint32_t countAndFirst[2];
        chunk.Word(at / 4 + 3, countAndFirst[0]);
        chunk.Word(at / 4 + 4, countAndFirst[1]);
        if (!chunk.Text(nameOffset, record.name) || !record.name)
            return Package_ReportDamage(chunk, "name out of bounds");
        record.count = countAndFirst[0];
        record.first = countAndFirst[1];
        // A slot's id is 100000 above it and must fit the reference's 28 bits.
        if (int32_t(id) != kBuiltinMark && id > kIdBits - VARIABLE_ID_DECLARED_BASE)
            return Package_ReportDamage(chunk, "variable slot out of range");
        const int32_t runnerId = NewerVariableId(record.name, int32_t(scope), int32_t(id));
        if (!BindVariableChain(chunk, record, runnerId, 28)) return false;
    }
    return true;
}

} // namespace

bool Code_EntryBytecode(const uint8_t* package, uint64_t packageSize, uint64_t entry, uint64_t* bytecode,
                        uint32_t* length) {
    if (!package || entry == 0 || entry + 8 > packageSize) return false;
    *length = Package_ReadU32(package + entry + 4);
    if (PackageHeader.newerCodeLayout) {
        if (entry + 20 > packageSize || Package_ReadU32(package + entry + 16) != 0) return false;
        *bytecode = entry + 12 + uint64_t(int64_t(int32_t(Package_ReadU32(package + entry + 12))));
    } else {
        *bytecode = entry + 8;
    }
    return (*length & 3) == 0 && *bytecode <= packageSize && *length <= packageSize - *bytecode;
}

bool VARI_Load(const PackageChunk& chunk) {
    if (chunk.Length() < 32) return false;
    BytecodeVariables = BytecodeVariableCounts();
    const bool bound =
        PackageHeader.newerCodeLayout ? BindNewerVariables(chunk) : BindVariableReferences(chunk);
    return bound && EveryReferenceBound(chunk, g_bound.variableReferences,
                                        "an instruction that takes a variable is reached by no name");
}

bool BindVariableReferences(const PackageChunk& chunk) {
    Variable_ResetBytecodeNames();
    for (uint32_t at = 0; uint64_t(at) + kNameRecord <= chunk.Length(); at += kNameRecord) {
        uint32_t nameOffset;
        chunk.Word(at / 4, nameOffset);
        if (nameOffset == 0) break;
        NameRecord record;
        if (!ReadNameRecord(chunk, at, record)) return false;
        if (!BindVariableChain(chunk, record, Variable_FindId(record.name), 29)) return false;
    }
    return true;
}

bool BindFunctionReferences(const PackageChunk& chunk) {
    uint32_t count = chunk.Length() / kNameRecord, start = 0;
    if (PackageHeader.newerCodeLayout) {
        if (!chunk.Word(0, count) || count > (chunk.Length() - 4) / kNameRecord)
            return Package_ReportDamage(chunk, "function count out of bounds");
        start = 4;
    }
    for (uint32_t i = 0; i < count; ++i) {
        NameRecord record;
        if (!ReadNameRecord(chunk, start + i * kNameRecord, record)) return false;
        int32_t id = -1;
        if (!BuiltinFunction_Find(record.name, &id) || id < 0) return FailName("function", record.name);
        std::vector<uint32_t> sites;
        if (!CollectChain(chunk, record.first, record.count, 32, sites)) return false;
        PatchFunctionSites(chunk, sites, id);
    }
    // Without bound variables the package's code runs with the ids it was written with.
    if (CodeTables.namesBound &&
        !EveryReferenceBound(chunk, g_bound.functionReferences, "a call is reached by no function name"))
        return false;
    if (!PackageHeader.newerCodeLayout) return true;
    const uint32_t locals = chunk.DataOffset() + start + count * kNameRecord;
    if (uint64_t(locals) + 4 <= uint64_t(chunk.DataOffset()) + chunk.Length() &&
        !Variable_LoadCodeLocals(chunk.File(), chunk.FileSize(), locals))
        return Package_ReportDamage(chunk, "code locals out of bounds");
    return true;
}

bool Code_TranslateOlderOpcodes(uint8_t* code, uint32_t length) {
    for (uint32_t at = 0; uint64_t(at) + 4 <= length;) {
        const uint32_t word = TranslateOlderWord(Package_ReadU32(code + at));
        Bytes_WriteU32(code + at, word);
        const uint32_t size = InstructionSize(word);
        if (uint64_t(at) + size > length) return false;
        at += size;
    }
    return true;
}

void Code_ResetBinding() {
    g_bound = BoundInstructions();
    BytecodeVariables = BytecodeVariableCounts();
}
