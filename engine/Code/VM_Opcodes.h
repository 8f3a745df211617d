#pragma once
// The bytecode's vocabulary (opcode mnemonics, type letters, operand sizes) and the mapping from a code
// offset of interpreted code to its line in the script source.

#include <cstdint>

// Opcode bytes.
enum VMOpcode : uint8_t {
    OP_POPV = 0x05,
    OP_CONV = 0x07,
    OP_MUL = 0x08,
    OP_DIV = 0x09,
    OP_REM = 0x0A,
    OP_MOD = 0x0B,
    OP_ADD = 0x0C,
    OP_SUB = 0x0D,
    OP_AND = 0x0E,
    OP_OR = 0x0F,
    OP_XOR = 0x10,
    OP_NEG = 0x11,
    OP_NOT = 0x12,
    OP_SHL = 0x13,
    OP_SHR = 0x14,
    OP_SET = 0x15,
    OP_POP = 0x45,
    OP_PUSHV = 0x80,
    OP_PUSHI = 0x84,
    OP_DUP = 0x86,
    OP_CALLV = 0x99,
    OP_RET = 0x9C,
    OP_EXIT = 0x9D,
    OP_POPZ = 0x9E,
    OP_B = 0xB6,
    OP_BT = 0xB7,
    OP_BF = 0xB8,
    OP_PUSHENV = 0xBA,
    OP_POPENV = 0xBB,
    OP_PUSH = 0xC0,
    OP_PUSHL = 0xC1,
    OP_PUSHG = 0xC2,
    OP_PUSHB = 0xC3,
    OP_CALL = 0xD9,
    OP_BREAK = 0xFF,
};

// Operand type codes.
enum VMType : uint8_t {
    VMT_DOUBLE = 0,
    VMT_FLOAT = 1,
    VMT_INT = 2,
    VMT_LONG = 3,
    VMT_BOOL = 4,
    VMT_VARIABLE = 5,
    VMT_STRING = 6,
    VMT_RUNNER_STRING = 7,
    VMT_DELETE = 8,
    VMT_UNDEFINED = 9,
    VMT_NONE = 15,
};

// Bit 30 of an instruction word: an operand follows it.
constexpr uint32_t VM_OPERAND_FLAG = 0x40000000u;

inline uint8_t VM_Opcode(uint32_t word) {
    return uint8_t(word >> 24);
}
inline uint8_t VM_Type1(uint32_t word) {
    return uint8_t((word >> 16) & 0xF);
}
inline uint8_t VM_Type2(uint32_t word) {
    return uint8_t((word >> 20) & 0xF);
}

// "unknown" for a byte that names no opcode.
const char* VM_OpcodeName(uint8_t opcode);
// ".d", ".i", ... by the low four bits; the empty text for 10 to 14.
const char* VM_TypeSuffix(uint8_t type);
// The operand bytes that follow a word of this type 1 when bit 30 is set (a type-7 operand is absent).
int32_t VM_OperandSize(uint8_t type);
// How many type letters the mnemonic takes: 1, 2 or 0.
int32_t VM_TypeLetterCount(uint8_t opcode);

// A pair of the line table: a code offset and the source position it starts.
struct DebugLinePair {
    int32_t codeOffset;
    int32_t sourcePosition;
};
struct DebugLineTable {
    int32_t byteSize; // of the pair array
    const DebugLinePair* pairs;
};

// The pair that covers the offset; null for a null or empty table or an offset before the first pair.
const DebugLinePair* DebugInfo_FindLine(const DebugLineTable* table, int32_t offset);
// The text of the source line (a static buffer, valid until the next call).
const char* DebugInfo_GetSourceText(const DebugLinePair* pair, const char* source);
// The line number, following "#line <name> <number>" directives; -1 without a pair. *name (when asked
// for and a directive was found) is a C-heap copy of the directive's name that the caller frees.
int32_t DebugInfo_GetSourceLine(const DebugLinePair* pair, const char* source, char** name);
