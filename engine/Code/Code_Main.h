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
    bool namesBound = false; // the VARI chunk bound the bytecode's variables: the package names its own
};
extern PackageCodeTables CodeTables;

// Takes the descriptor's compiled-script table and stack-trace head.
void Code_SetCompiledGame(const CompiledGameInfo& info);

// Binding of the compiled game's names, before the chunk walk: the variable-name tables for the
// descriptor's counts with its names, built-in variable ids for the names still unbound, and a new
// global object. With no descriptor (or a package that binds its own names) only the global object is
// made, sized by the package's variable counts.
void Code_BindBeforeChunks(const CompiledGameInfo* info);
// After the chunk walk (scripts are known then): every reference gets its runner id. A name that
// resolves to nothing answers false with "Error on load\nUnable to find function %s\n" (or
// "variable") in the message buffer; the references bound so far keep their ids.
bool Code_BindAfterChunks(const CompiledGameInfo* info, char* message, uint32_t messageSize);
// Reports a load error that stops start-up: the error report, then the end of the process with exit
// code 1, or the end of a game launched by a game switch.
void Code_ReportLoadError(const char* message);
// Deletes the global object (shutdown and before a new one is made).
void Code_FreeGlobalObject();

// The first pass. Returns false when the package is damaged (the message is printed); a package whose
// FORM length is wrong is passed over without reading anything.
bool Code_Load(uint8_t* start, uint32_t size);
