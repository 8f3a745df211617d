#pragma once
// The command line: the runner's option values and the parameters scripts read.

#include <cstdint>
#include <string>
#include <vector>

// The runner's option values. The flags of the first block are reset at every parse; the rest keep
// what an earlier pass gave them.
struct CommandLineOptions {
    bool extCallsDisabled = false; // "-ext": outside DLL calls return at once
    bool recordInput = false;      // "-record"
    bool playbackInput = false;    // "-playback"
    bool audioOff = false;         // "-noaudio"
    bool windowed = false;         // "-inawindow": the loader clears the full-screen bit and option
    int32_t debugOverlayFlags = 0; // "-debug" sets 2, "-audiodebug" sets bit 4 (16)
    bool newExecution = true;      // cleared by "-oldexec"

    bool trace = false;                    // "-trace"
    bool vmTrace = false;                  // "-vmtrace"
    bool physicsAssertHook = false;        // "-debug"
    bool steam = false;                    // "-steam"
    bool softwareVertexProcessing = false; // "-software"
    bool adapterWorkarounds = false;       // "-intel"
    bool networkDebug = false;             // "-networkdebug"
    bool noAdapterDetection = false;       // "-vanillaGFX"
    bool compressTextures = false;         // "-compresstextures"
    bool manualVSync = false;              // "-manualvsync": options.ini "AlternateSyncMethod" is not read
    bool noDirectInput = false;            // "-nodirectinput"
    bool headless = false;                 // "-headless"
    bool noErrors = false;                 // "-noerrors" was given (the option itself is cleared at once)
    bool sleepMarginGiven = false;         // "-sleepmargin": options.ini "SleepMargin" is ignored
    int32_t sleepMargin = 0;
    bool vertexBufferMethodGiven =
        false;                      // "-multivb" or "-novb": options.ini "VertexBufferMethod" is ignored
    bool singleVertexBuffer = true; // cleared by "-multivb"
    bool noVertexBuffer = false;    // set by "-novb"

    std::string inputFile;         // "-record" / "-playback" (shared; the later one wins)
    std::string exitTarget;        // "-exit"
    std::string dir;               // "-dir" (kept, not used)
    std::string outputFile;        // "-output": ErrorConsole appends here
    std::string debugOutputFile;   // "-debugoutput": DebugConsole appends here
    std::string profileDumpFile;   // "-profiledump" file
    int32_t profileDumpFrames = 0; // "-profiledump" count
    std::string launchArgument;    // "kjplayer:" / "kjplayer://" token
};
extern CommandLineOptions CommandLine;

// The tokens that parameter_count and parameter_string read (at most 100; the first is the program).
constexpr int MaxCommandLineParameters = 100;
struct CommandLineParameterList {
    std::vector<std::string> texts;
    int count() const { return static_cast<int>(texts.size()); }
};
extern CommandLineParameterList CommandLineParameters;

// Parses one pass's argument vector (argv[0] first), each token kept whole. gamePackagePath is the
// pass's package path: "-game" replaces it, and "-debug" acts only while it is empty.
void ParseCommandLine(const std::vector<std::string>& tokens, std::string& gamePackagePath);

// Splits a command-line text into tokens: separators are bytes 1 to 32 and 128 to 255 outside
// double quotes; quotes toggle and are dropped. (For texts that arrive as one line.)
std::vector<std::string> SplitCommandLineText(const char* text);

// Puts every option value back to its start state (tests, and a fresh process).
void CommandLine_ResetAll();
