/*
 * Writes the global variables and their flags to a save buffer and restores them in two stages.
 * Variable_ReadGlobals fills a separate SavedGlobals, and Variable_ApplyGlobals then moves its
 * contents into the live globals, so a failed read leaves these as they were.
 */
#include "Variable/Variable_Save.h"

#include "Value/Code_ValueStream.h"
#include "Code/Code_Variable.h"
#include "Value/RuntimeError.h"
#include "Object/QQObjectBase.h"
#include "Variable/Variable_Access.h"

namespace {
// A flag and a value's kind word each take at least 4 bytes.
constexpr int32_t SmallestItemBytes = 4;
} // namespace

SavedGlobals::~SavedGlobals() {
    for (ScriptValue& value : values)
        ValueFree(&value);
}

int32_t Variable_GlobalCount() {
    return VariableGlobalNames.length;
}

void Variable_SaveGlobals(IBuffer* buffer) {
    const int32_t count = Variable_GlobalCount();
    Buffer_WriteS32(buffer, count);
    for (int32_t slot = 0; slot < count; ++slot) {
        if (GlobalObject) {
            ValueSaveToBuffer(GlobalObject->SlotCell(slot), buffer);
        } else {
            // Without a global object the slots are still written, as unset, so that the number of
            // values matches the count before them.
            ScriptValue unset{};
            unset.kind = VALUE_UNSET;
            ValueSaveToBuffer(&unset, buffer);
        }
    }
    const std::vector<uint8_t> flags = Variable_GetGlobalFlags();
    Buffer_WriteS32(buffer, static_cast<int32_t>(flags.size()));
    for (uint8_t flag : flags)
        Buffer_WriteS32(buffer, flag ? 1 : 0);
}

bool Variable_ReadGlobals(SavedItemReader& in, SavedGlobals& saved) {
    const int32_t count = Variable_GlobalCount();
    const int32_t written = in.S32();
    if (!in.Ok()) return false;
    if (written != count) RuntimeError("Save game format has changed");
    // Checked before memory is reserved: 100 globals need at least 400 bytes left.
    if (count > in.BytesLeft() / SmallestItemBytes) return false;
    saved.values.resize(static_cast<size_t>(count));
    // Every value must be valid before the first read, because the destructor frees them all even
    // when reading stops halfway.
    for (ScriptValue& value : saved.values)
        ValueSetUndefined(&value);
    for (ScriptValue& value : saved.values)
        if (!in.Value(&value)) return false;
    int32_t flagCount = 0;
    if (!in.Count(flagCount, SmallestItemBytes)) return false;
    if (flagCount > VARIABLE_GLOBAL_FLAG_LIMIT) return false;
    saved.flags.resize(static_cast<size_t>(flagCount));
    for (uint8_t& flag : saved.flags)
        flag = in.S32() != 0 ? 1 : 0;
    return in.Ok();
}

void Variable_ApplyGlobals(SavedGlobals& saved) {
    for (size_t slot = 0; GlobalObject && slot < saved.values.size(); ++slot) {
        ScriptValue* cell = GlobalObject->SlotCell(static_cast<int32_t>(slot));
        // The old value is released first, since the copy below overwrites it.
        ValueFree(cell);
        *cell = saved.values[slot];
        // Ownership has moved to the live cell; marking the source undefined keeps it from being
        // freed twice.
        saved.values[slot].kind = VALUE_UNDEFINED;
    }
    saved.values.clear();
    Variable_SetGlobalFlags(saved.flags);
}
