#pragma once
// The command line and the error reporters: every error the player may see goes through ReportError.

#include <cstdint>
#include <string>
#include <vector>

// ---- Command line ----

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

// ---- Error reporting ----

// Reports an error: error dialog (unless headless or disabled), kept for error_last, printed as
// "ERROR!!! :: %s\n" on ErrorConsole; an aborting error ends the run through the quit path.
void ReportError(const char* text, bool abort);
// Builds the framed text of a script error with the call stack and reports it.
void ReportScriptError(const char* text, bool fatal);
// Lays the text out for the error dialog and shows it; true when the player chose to abort.
bool ShowErrorForm(const char* text, bool mayContinue);
// The dialog text of ShowErrorForm: a rule, CR LF line ends, tabs as seven spaces.
std::string ErrorForm_Layout(const char* text);
// out (its old text freed) becomes a memory-manager copy of the text without its leading and trailing
// bytes 0 to 32, or null for a null text.
void StringTrimCopy(char*& out, const char* text);
// Frees the texts of the error module's string list at shutdown.
void StringArray_Free();

void SpineErrorCallback(const char* text);
// 0xBBGGRR and an alpha of 0..1 to 0xAARRGGBB.
uint32_t ColourToARGB(uint32_t colour, float alpha);

// The error form: what the error dialog shows.
struct ErrorFormRecord {
    std::string text;
    bool mayContinue = false;
};
extern ErrorFormRecord ErrorForm;

// Error state.
extern bool ErrorAborting;    // set when an error ended the run; no error is reported while set
extern std::string ErrorLast; // the last reported text (error_last)
extern bool ErrorOccurred;    // error_occurred
extern bool ErrorSuppressed;  // set by the debugger while it evaluates a watch: nothing is printed
// Game options that ReportError reads.
extern bool ShowErrorDialogs; // cleared by "-noerrors"; the package load sets it again
extern bool EveryErrorFatal;

// Clears the aborting flag (before an exit target runs, and in tests).
void ErrorReport_ClearAborting();

// What the script-error report names: the running event, time-line moment or shader, and the
// interpreted code when one runs.
struct ScriptErrorContext {
    int32_t eventType = 0;    // -1 shader compilation, 100000 a time-line moment
    int32_t eventNumber = 0;  // subtype, or the moment's step
    int32_t actionIndex = 0;  // the running event's action index (the report shows it plus 1)
    int32_t objectIndex = -1; // the running event's object; -1 names none
    // Display names, looked up by ReportScriptError only when it reports: dispatch keeps the numbers.
    std::string eventName;  // of (eventType, eventNumber)
    std::string objectName; // or the time line's name for a moment
    std::string shaderName;
    bool fragmentShader = false;
    bool interpreted = false; // interpreted code runs
    std::string codeName;
    bool hasDebugInfo = false;
    int32_t codeLine = 0;
    std::string sourceLine;
};
// The context the reporter uses; event dispatch keeps its numbers up to date.
extern ScriptErrorContext CurrentScriptErrorContext;

// The whole report text of a script error with the call stack of the list that starts at head.
struct ScriptTraceFrame;
std::string ScriptError_BuildReport(const char* text, bool fatal, const ScriptErrorContext& context,
                                    const ScriptTraceFrame* head);
