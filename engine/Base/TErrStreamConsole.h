#pragma once
// A console that collects its output in memory; the script-error report builds its text with two of these.

#include <cstdint>
#include "Base/Console.h"

class TErrStreamConsole final : public tagIConsole {
  public:
    TErrStreamConsole();
    ~TErrStreamConsole() override;
    TErrStreamConsole(const TErrStreamConsole&) = delete;
    TErrStreamConsole& operator=(const TErrStreamConsole&) = delete;

    void Output(const char* format, ...) override __attribute__((format(printf, 2, 3)));

    // The text collected so far (never null).
    const char* Text() const { return text; }
    uint32_t Capacity() const { return capacity; }

  private:
    void Append(const char* piece, uint32_t length);

    uint32_t capacity;
    char* text;
};
