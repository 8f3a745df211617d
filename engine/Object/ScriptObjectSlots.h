#pragma once
// The four scratch records of the script-object runtime, one per kind of slot they serve (0 to 3): made
// with their kinds when a package's names are bound, and put back to their start at shutdown.

#include <cstdint>
#include <unordered_map>

struct ScriptObjectSlotRecord {
    int32_t kind = 0;
    std::unordered_map<int32_t, int32_t> map;
    int32_t counters[3] = {};
    int32_t minimum = 0x7FFFFFFF;
    int32_t maxima[2] = {-1, -1};
    double scale = 4096.0;
    int32_t words[3] = {};
};

constexpr int32_t SCRIPT_OBJECT_SLOT_RECORDS = 4;
extern ScriptObjectSlotRecord ScriptObjectSlots[SCRIPT_OBJECT_SLOT_RECORDS];

// Gives the records their kinds 0, 1, 2 and 3.
void ScriptObjectSlots_SetKinds();
// Empties the record's map and puts its counters, markers and scale back to their start.
void ScriptObjectSlots_Reset(ScriptObjectSlotRecord& record);
// Each of the four (the shutdown of an object-style package).
void ScriptObjectSlots_ResetAll();
