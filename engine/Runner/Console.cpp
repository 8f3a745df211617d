// Placeholder consoles: print to standard output until the full console classes land.
#include "Runner/Console.h"
#include <cstdarg>
#include <cstdio>

namespace {
struct PrintConsole final : tagIConsole {
    void Output(const char* format, ...) override {
        if (!format) return;
        va_list args;
        va_start(args, format);
        vprintf(format, args);
        va_end(args);
        fflush(stdout);
    }
};
struct SilentConsole final : tagIConsole {
    void Output(const char*, ...) override {}
};
PrintConsole debugConsole, errorConsole;
SilentConsole startupLog;
} // namespace

tagIConsole* DebugConsole = &debugConsole;
tagIConsole* ErrorConsole = &errorConsole;
tagIConsole* StartupLog = &startupLog;
