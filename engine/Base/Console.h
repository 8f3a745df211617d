#pragma once
// The output consoles: every diagnostic text of the runner goes through one of these.

#include <cstdint>

struct tagIConsole {
    virtual ~tagIConsole() = default;
    virtual bool IsReady(int, int) { return true; }
    virtual void Output(const char* format, ...) __attribute__((format(printf, 2, 3))) = 0;
};

// Prints on standard output (unless headless) and appends to the log file of its kind:
// kind 1 the "-debugoutput" file, kind 0 the "-output" file.
class TConsole final : public tagIConsole {
  public:
    explicit TConsole(uint8_t kind) : kind(kind) {}
    void Output(const char* format, ...) override __attribute__((format(printf, 2, 3)));

  private:
    uint8_t kind;
};

class DummyConsole final : public tagIConsole {
  public:
    void Output(const char*, ...) override {}
};

extern tagIConsole* DebugConsole;
extern tagIConsole* ErrorConsole;
// Discards its text until "-debugoutput" switches it to print like ErrorConsole.
extern tagIConsole* StartupLog;

// Called when "-debugoutput" is seen: from then on the start-up log prints like the error console.
void Console_EnableStartupLog();
// Back to discarding (tests restore the start state with it).
void Console_DisableStartupLog();
