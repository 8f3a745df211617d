#pragma once
// The global variables in a saved game: the game's global slots in the value stream, then the flag
// table of the globals set by name. A load reads the block into a staged copy first; putting the copy
// in place cannot fail, so a damaged saved game changes no global.

#include <cstdint>
#include <vector>
#include "Value/ScriptValue.h"

class IBuffer;
class SavedItemReader;

struct SavedGlobals {
    SavedGlobals() = default;
    ~SavedGlobals();
    SavedGlobals(const SavedGlobals&) = delete;
    SavedGlobals& operator=(const SavedGlobals&) = delete;
    std::vector<ScriptValue> values; // owned until applied
    std::vector<uint8_t> flags;
};

// The number of global variables the game declares.
int32_t Variable_GlobalCount();
void Variable_SaveGlobals(IBuffer* buffer);
// A count of globals other than the game's is the run-time error "Save game format has changed"; when
// that returns, the game's count of values is read. False when the block is damaged.
bool Variable_ReadGlobals(SavedItemReader& in, SavedGlobals& saved);
// The staged values replace the globals' (the staged copy is left empty).
void Variable_ApplyGlobals(SavedGlobals& saved);
