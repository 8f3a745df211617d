/*
 * Passes tags on to one installed sink, dropping them unless a sink is set, PackageIsVersion2
 * holds and bit 0 of debugDisabled is clear.
 */
#include "Base/GameTags.h"
#include <cstdarg>
#include <cstdio>
#include "Base/Runner_Package.h"

namespace {

GameTagSink TagSink = nullptr;

bool GameTagsOn() {
    return TagSink && PackageIsVersion2 && !(PackageHeader.debugDisabled & 1);
}

} // namespace

void GameTags_SetSink(GameTagSink sink) {
    TagSink = sink;
}

void Debug_AddGameTag(uint32_t category, const char* text) {
    if (GameTagsOn()) TagSink(category, text);
}

void Debug_AddGameTagf(uint32_t category, const char* format, ...) {
    if (!GameTagsOn()) return;
    char text[DEBUG_TAG_TEXT_LIMIT + 1];
    va_list args;
    va_start(args, format);
    // A longer text is cut to 511 characters, still NUL-terminated.
    vsnprintf(text, sizeof text, format, args);
    va_end(args);
    TagSink(category, text);
}
