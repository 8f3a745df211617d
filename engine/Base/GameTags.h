#pragma once
// The game's own tags for the remote debugger: a message shown, a room switched, a surface made. They are
// kept only for packages of version 2 or later that allow debugging, and go to the sink the debugger
// installs as the program starts; without one they go nowhere.

#include <cstdint>

constexpr int32_t DEBUG_TAG_TEXT_LIMIT = 511;

// Tag categories.
constexpr uint32_t DEBUG_TAG_MESSAGE = 1;
constexpr uint32_t DEBUG_TAG_ROOM = 2;
constexpr uint32_t DEBUG_TAG_SURFACE = 4;

// Takes a tag's text as it is (never as a format).
using GameTagSink = void (*)(uint32_t category, const char* text);
void GameTags_SetSink(GameTagSink sink);

void Debug_AddGameTag(uint32_t category, const char* text);
// The same with a text made from a format of the runner's own (never one from a script or a file).
void Debug_AddGameTagf(uint32_t category, const char* format, ...) __attribute__((format(printf, 2, 3)));
