#pragma once
// Loading the game package: finding it, the header, the chunk walk that hands every chunk to its
// reader, and freeing it at shutdown.

#include <cstdint>
#include <string>
#include "Base/Runner_Package.h"

class PackageChunk;
struct CompiledGameInfo;
struct IniFile;

// Finds the package (inside the program, else "-game"), reads options.ini and the debug-information
// file beside it and copies the package into a fresh block. Without a package the process ends with
// exit code 1. Returns false (the result is not used).
bool RunnerLoadGame();
// The descriptor RunnerLoadGame asked the compiled game for; null before it ran.
const CompiledGameInfo* Runner_CompiledGame();

// The second pass over the package; logs "LoadGameData()\n".
bool LoadGameData();
// Empties every asset table and hands each chunk to its reader in file order. False for a null
// package, an unknown chunk or a damaged package (after every chunk that could be read was read).
bool ProcessChunks(uint8_t* start, uint32_t size);
// Frees what the package load made, the package bytes too.
void FreeGameData();

// Reads the header fields into PackageHeader ("-inawindow" clears the full-screen bit); false when the
// chunk is too short or a text lies outside the package. Both passes use it.
bool GEN8_ReadHeader(const PackageChunk& header);
// The second pass's header reader: the header fields, the id counters and the room order.
bool GEN8_Load(const PackageChunk& header);
// Checks the bytecode chunk's entries; this runner's compiled game has none.
bool LoadCodeChunk(const PackageChunk& chunk);

// The global scripts of the GLOB chunk: code indices run at game start.
extern uint32_t GlobalScriptCount;
extern const uint8_t* GlobalScriptList;

// The open-file dialog asking the player for a game package when none was given; the chosen path, or
// an empty text when the dialog was cancelled.
std::string OpenGameFileDialog();

// options.ini: the "Windows" keys (nothing for a null object), then the "DEFAULT" keys.
void Options_ReadWindowsSection(IniFile* options);
void Options_ReadDefaultSection(IniFile* options);
// Orientations the game allows, in the order landscape, portrait, landscape flipped, portrait flipped.
extern bool OrientationAllowed[4];

// The debug-information file: the package's name with ".qqdebug" in place of the extension of its
// last path component, or appended when that has none.
std::string DebugInfo_FileName(const std::string& packageName);
// Keeps the bytes and the pointers of its DBGI, SCPT and INST chunks; a file whose length word is
// wrong is ignored. Returns true.
bool LoadDebugInfo(uint8_t* bytes, uint32_t size);
struct DebugInfoTables {
    uint8_t* bytes = nullptr;
    uint32_t size = 0;
    const uint8_t* debugRecords = nullptr; // DBGI after its first word
    const uint8_t* scriptNames = nullptr;  // SCPT after its first word
    uint32_t instanceCount = 0;
    const uint8_t* instanceNames = nullptr; // INST after its count
};
extern DebugInfoTables DebugInfo;
// The name of the game's k-th instance creation code (counted across rooms from 0) as the file gives
// it: its table holds, per code, the offset of a word that holds the offset of the name. Null when there
// is no file, no such entry, or an offset or name that runs outside the file.
const char* DebugInfo_InstanceName(uint32_t k);

// Set once per process to the package path of the first game that got as far as loading.
extern std::string FirstGamePath;
