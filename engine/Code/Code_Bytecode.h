#pragma once
// The bytecode of a game package bound to this runner: the "VARI" and "FUNC" chunks name every variable
// and function the code uses, each with the chain of instructions that use it, and the loader writes the
// runner's id into every one of them. Packages of the older code layout also get their opcodes rewritten
// to the runner's.

#include <cstdint>

class PackageChunk;

// The id that the name "arguments" is bound to.
constexpr int32_t VARIABLE_ID_ARGUMENTS = 10000000;

// The variable counts a newer-layout "VARI" chunk gave (0 when it gave none).
struct BytecodeVariableCounts {
    int32_t globals = 0;
    int32_t instances = 0;
    int32_t locals = 0;
};
extern BytecodeVariableCounts BytecodeVariables;

// Where an entry of the "CODE" chunk keeps its bytecode (absolute package offsets); false when the entry
// has none of its own or does not lie wholly inside the package.
bool Code_EntryBytecode(const uint8_t* package, uint64_t packageSize, uint64_t entry, uint64_t* bytecode,
                        uint32_t* length);

// First pass: binds the variables of the "VARI" chunk. False, and nothing bound, for a chunk shorter than
// 32 bytes; false with damage reported for a chunk whose records or chains do not fit the package.
bool VARI_Load(const PackageChunk& chunk);
// The older "VARI" layout: 12-byte records whose names become entries of the bytecode name list.
bool BindVariableReferences(const PackageChunk& chunk);
// Second pass: binds the functions of the "FUNC" chunk (and reads the code-locals part of the newer
// layout).
bool BindFunctionReferences(const PackageChunk& chunk);

// Rewrites the opcodes of older-layout bytecode to the runner's in place; false when an instruction runs
// past the end (the instructions before it are rewritten).
bool Code_TranslateOlderOpcodes(uint8_t* code, uint32_t length);

// Forgets the instructions bound so far (each package pass starts afresh).
void Code_ResetBinding();
