/*
 * Formats each message into a shared scratch buffer, then adds it to a heap block that grows as
 * needed and stays NUL-terminated.
 */
#include "Base/TErrStreamConsole.h"
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include "Platform/MemoryManager.h"

namespace {
constexpr uint32_t InitialCapacity = 102400;
constexpr uint32_t GrowthMargin = 1024;
constexpr size_t ScratchSize = 16384;
// One formatting buffer for every console of this kind: they are used on the main thread only.
char formatScratch[ScratchSize];
} // namespace

TErrStreamConsole::TErrStreamConsole()
    : capacity(InitialCapacity), text(static_cast<char*>(VEL_ALLOC(InitialCapacity, true))) {}

TErrStreamConsole::~TErrStreamConsole() {
    MemoryManager_Free(text);
}

void TErrStreamConsole::Output(const char* format, ...) {
    if (!format) return;
    va_list args;
    va_start(args, format);
    int written = vsnprintf(formatScratch, ScratchSize, format, args);
    va_end(args);
    if (written < 0) return;
    // A message over 16383 characters is cut, while written would still hold the uncut length, so
    // strlen measures what is really there.
    Append(formatScratch, static_cast<uint32_t>(strlen(formatScratch)));
}

void TErrStreamConsole::Append(const char* piece, uint32_t length) {
    uint32_t used = static_cast<uint32_t>(strlen(text));
    // With 102000 bytes used, 500 more give 102502, so the capacity becomes 103924.
    if (used + length + 2 >= capacity) {
        capacity += length + GrowthMargin;
        text = static_cast<char*>(VEL_REALLOC(text, capacity));
    }
    memcpy(text + used, piece, length + 1);
}
