#pragma once
// Error reporting: every error the player may see goes through ReportError.

#include <cstdint>
#include <string>
#include "Base/CommandLine.h"

// Reports an error: error dialog (unless headless or disabled), kept for error_last, printed as
// "ERROR!!! :: %s\n" on ErrorConsole; an aborting error ends the run through the quit path.
void ReportError(const char* text, bool abort);
// Builds the framed text of a script error with the call stack and reports it.
void ReportScriptError(const char* text, bool fatal);
// out (its old text freed) becomes a memory-manager copy of the text without its leading and trailing
// bytes 0 to 32, or null for a null text.
void StringTrimCopy(char*& out, const char* text);
// Frees the texts of the error module's string list at shutdown.
void StringArray_Free();

void SpineErrorCallback(const char* text);
// 0xBBGGRR and an alpha of 0..1 to 0xAARRGGBB.
uint32_t ColourToARGB(uint32_t colour, float alpha);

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
// What reporting an error asks of the floors above it: the error form, the input, the run, and the names
// of what ran. The runner installs it as its program starts; without one an error is only kept and logged.
struct ErrorReportSink {
    // Leaves full screen so that a dialog can show.
    void (*leaveFullscreen)();
    // Shows the error form; true when the player chose to abort.
    bool (*showForm)(const char* text, bool mayContinue);
    // Lets go of the keys held when the error came.
    void (*clearInput)();
    // Ends the run through the quit path.
    void (*endRun)();
    std::string (*eventName)(int32_t eventType, int32_t eventNumber);
    std::string (*objectName)(int32_t objectIndex);
};
void ErrorReport_SetSink(const ErrorReportSink* sink);
