#include "Base/Console.h"
#include <cstdarg>
#include <cstdio>
#include <string>
#include "Base/LoadSave.h"
#include "Base/Runner_Package.h"
#include "Base/CommandLine.h"

namespace {
constexpr size_t OutputBufferSize = 4096;

TConsole debugConsole(1);
TConsole errorConsole(0);
TConsole startupLogConsole(0);
DummyConsole startupLogDummy;

void AppendToLog(const std::string& fileName, const char* text) {
    if (fileName.empty()) return;
    FILE* log = LoadSave_FileOpen(fileName.c_str(), "a+");
    if (!log) return;
    fputs(text, log);
    fclose(log);
}

// Version-2 packages write CR LF (or LF CR) pairs; the terminal gets one LF for each pair.
std::string WithSingleLineFeeds(const char* text) {
    std::string out;
    for (const char* at = text; *at; ++at) {
        const bool pair = (at[0] == '\r' && at[1] == '\n') || (at[0] == '\n' && at[1] == '\r');
        if (pair) {
            out += '\n';
            ++at;
        } else {
            out += *at;
        }
    }
    return out;
}
} // namespace

tagIConsole* DebugConsole = &debugConsole;
tagIConsole* ErrorConsole = &errorConsole;
tagIConsole* StartupLog = &startupLogDummy;

void Console_EnableStartupLog() {
    StartupLog = &startupLogConsole;
}
void Console_DisableStartupLog() {
    StartupLog = &startupLogDummy;
}

// Formats into its own stack buffer and opens its log per call: worker threads print too.
void TConsole::Output(const char* format, ...) {
    if (!format) return;
    char text[OutputBufferSize];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof text, format, args);
    va_end(args);
    AppendToLog(kind == 1 ? CommandLine.debugOutputFile : CommandLine.outputFile, text);
    if (!CommandLine.headless) fputs(PackageIsVersion2 ? WithSingleLineFeeds(text).c_str() : text, stdout);
    fflush(stdout);
    // A headless run prints nothing on standard output, but its errors must still reach whoever ran it.
    if (CommandLine.headless && this == ErrorConsole) fputs(text, stderr);
}
