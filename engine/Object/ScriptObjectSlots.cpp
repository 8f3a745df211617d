/*
 * Holds the shared array of records, stamps each with its index and resets them.
 */
#include "Object/ScriptObjectSlots.h"

ScriptObjectSlotRecord ScriptObjectSlots[SCRIPT_OBJECT_SLOT_RECORDS];

void ScriptObjectSlots_SetKinds() {
    for (int32_t kind = 0; kind < SCRIPT_OBJECT_SLOT_RECORDS; ++kind)
        ScriptObjectSlots[kind].kind = kind;
}

void ScriptObjectSlots_Reset(ScriptObjectSlotRecord& record) {
    // Saved first because the assignment below puts kind back to 0.
    const int32_t kind = record.kind;
    record = ScriptObjectSlotRecord();
    record.kind = kind;
}

void ScriptObjectSlots_ResetAll() {
    for (ScriptObjectSlotRecord& record : ScriptObjectSlots)
        ScriptObjectSlots_Reset(record);
}
