#pragma once
// A console that keeps every Output call apart, so a test sees each text as it was printed.

#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>
#include "Runner/Console.h"

struct RecordingConsole final : tagIConsole {
    std::vector<std::string> calls;
    void Output(const char* format, ...) override {
        char text[4096];
        va_list args;
        va_start(args, format);
        vsnprintf(text, sizeof text, format, args);
        va_end(args);
        calls.push_back(text);
    }
};

// Puts a recording console in place of one of the runner's for the scope of the holder.
class ConsoleSwap {
  public:
    ConsoleSwap(tagIConsole*& console, tagIConsole* replacement) : m_console(console), m_saved(console) {
        console = replacement;
    }
    ~ConsoleSwap() { m_console = m_saved; }
    ConsoleSwap(const ConsoleSwap&) = delete;
    ConsoleSwap& operator=(const ConsoleSwap&) = delete;

  private:
    tagIConsole*& m_console;
    tagIConsole* m_saved;
};
