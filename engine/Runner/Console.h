#pragma once
// The output consoles: every diagnostic text of the runner goes through one of these.

struct tagIConsole {
    virtual ~tagIConsole() = default;
    virtual bool IsReady(int, int) { return true; }
    virtual void Output(const char* format, ...) __attribute__((format(printf, 2, 3))) = 0;
};

extern tagIConsole* DebugConsole;
extern tagIConsole* ErrorConsole;
extern tagIConsole* StartupLog;
