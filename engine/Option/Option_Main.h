#pragma once
// The game options: the settings the game's author chose, read from the OPTN chunk.

#include <cstdint>
#include <string>
#include <vector>

class PackageChunk;

struct GameOptions {
    bool fullScreen = false;
    bool newAudio = false; // not reset by OPTN_SetDefaults
    bool showCursor = true;
    int32_t scale = 100;
    uint32_t windowColour = 0xFFFFFF;
    bool changeResolution = false;
    int32_t colourDepth = 0;
    int32_t resolution = 0;
    int32_t refreshRate = 0;
    bool altEnterFullScreen = true;
    bool pauseWhenInactive = false;
    bool spatialIndex = false;     // not reset
    bool boxCompatibility = false; // not reset
    // Flags kept without a reader, by their bit in the newer layout's flag word.
    bool keptFlags[26] = {};
    int32_t valueA = 0;
    int32_t valueB = 0;
    uint8_t valueD = 0xFF;
    uint32_t offsetC = 0;                    // not reset
    uint32_t defaultDrawColour = 0xFFFFFFFF; // set by "@@DrawColour"; not reset
    // The option constants other than the two "@@" ones, in chunk order.
    std::vector<std::string> constantNames;
    std::vector<std::string> constantValues;
    // The game's version for the debug overlay, from the "VersionMajor" and "VersionMinor" constants.
    int32_t versionMajor = 0;
    int32_t versionMinor = 0;
};
extern GameOptions Options;

// The defaults, at the start of every package load; also sets ShowErrorDialogs and clears EveryErrorFatal.
void OPTN_SetDefaults();
// False for a newer-layout chunk whose version is not 2 (nothing is set then) and for a damaged chunk.
bool OPTN_Load(const PackageChunk& chunk);
