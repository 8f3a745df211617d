#pragma once
// The code loader: the first pass over the game package, before the window exists. It reads the
// header, notes the string, bytecode and variable chunks and registers the built-in functions.

#include <cstdint>

struct CompiledGameInfo;

// What the first pass keeps of the package (pointers into it).
struct PackageCodeTables {
    uint8_t* packageStart = nullptr;
    uint8_t* packageEnd = nullptr;
    uint32_t stringCount = 0;
    const uint8_t* stringOffsets = nullptr; // STRG: offsets of the strings' first characters
    bool hasBytecode = false;
    uint32_t bytecodeCount = 0;
    const uint8_t* bytecodeOffsets = nullptr; // CODE entries
    const uint8_t* variables = nullptr;       // VARI chunk data
    uint32_t variableWords = 0;
};
extern PackageCodeTables CodeTables;

// The number of compiled code entries (from the compiled game's descriptor).
extern int32_t Code_Count;
void Code_SetCompiledGame(const CompiledGameInfo& info);

// The first pass. Returns false when the package is damaged (the message is printed); a package whose
// FORM length is wrong is passed over without reading anything.
bool Code_Load(uint8_t* start, uint32_t size);
