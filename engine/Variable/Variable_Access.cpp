/*
 * Reads and writes script variables by turning a variable id into a built-in table entry or a
 * slot, and a target number into one or more instances. Reads use the first eligible instance,
 * while writes visit each match and differ in how they report that none was found. Globals are
 * slots of GlobalObject, reached without a target. Beside them stands a byte table of set flags,
 * which Variable_SetGlobal does not update: a caller that needs the flag must call
 * Variable_SetGlobalFlag as well.
 */
#include "Variable/Variable_Access.h"

#include <cstring>
#include <vector>
#include "Code/Code_Function.h"
#include "Code/Code_Variable.h"
#include "Value/RuntimeError.h"
#include "Code/RuntimeRoutines.h"
#include "Value/ScriptValue.h"
#include "Object/Instance.h"
#include "Object/Object_Class.h"
#include "Object/Object_Lists.h"
#include "Object/QQObjectBase.h"
#include "Room/CRoom.h"
#include "Run/Run_Step.h"
#include "Script/Script_Main.h"
#include "Variable/Variable_BuiltIn.h"

namespace {

constexpr int32_t BuiltinIdLimit = 10000;
constexpr int32_t GlobalFlagCount = VARIABLE_GLOBAL_FLAG_LIMIT;

// Indexed by declared slot, not by variable id; a nonzero byte means the global is set.
uint8_t GlobalFlags[GlobalFlagCount];
// Entries of the flag table in use; a saved game may leave it empty.
int32_t GlobalFlagsInUse = GlobalFlagCount;

// The entry of a built-in variable id, null outside the table.
const BuiltinVariableEntry* BuiltinEntry(int32_t id) {
    // The registered count is usually the tighter bound, as ids past the last added entry have no
    // getter or setter to call.
    if (id < 0 || id >= BuiltinIdLimit || id >= BuiltinVariableCount) return nullptr;
    return &BuiltinVariables[id];
}

// The slot of a declared variable id; -1 for ids that name none.
int32_t DeclaredSlot(int32_t id) {
    // Id 100007 gives slot 7. Ids between the built-in limit and the declared base give -1, which
    // callers must reject before asking for a cell.
    return id >= VARIABLE_ID_DECLARED_BASE ? id - VARIABLE_ID_DECLARED_BASE : -1;
}

// The slot must already be checked for being non-negative; neither this nor WriteSlot tests it.
bool ReadSlot(CInstance* instance, int32_t slot, int32_t arrayIndex, ScriptValue* result) {
    return ValueArrayGet(result, instance->GetSlotRef(slot), arrayIndex);
}

void WriteSlot(QQObjectBase* object, int32_t slot, int32_t arrayIndex, ScriptValue* value) {
    ValueArraySet(object->GetSlotRef(slot), value, arrayIndex);
}

// Getters write their value without releasing what the result held: they get a fresh value, which
// replaces the result only when the read succeeds.
bool ReadBuiltin(CInstance* instance, const BuiltinVariableEntry* entry, int32_t arrayIndex,
                 ScriptValue* result) {
    if (!entry || !entry->getter) return false;
    ScriptValue fresh;
    ValueSetUndefined(&fresh);
    // A getter that fails may still have written something, so the temporary is freed and the
    // caller's result keeps its old value.
    if (!entry->getter(instance, arrayIndex, &fresh)) {
        ValueFree(&fresh);
        return false;
    }
    // The old value is released only now that a replacement is certain, and before the move
    // overwrites it.
    ValueRelease(result);
    ValueMove(result, &fresh);
    return true;
}

// Follows the room's depthNext chain, so the instance read for "all" depends on the order of that
// chain.
CInstance* FirstInRoom() {
    if (!Run_Room) return nullptr;
    for (CInstance* at = Run_Room->activeInstances.head; at; at = at->depthNext)
        if (Instance_IsLive(at)) return at;
    return nullptr;
}

// Reaching an instance by id accepts a deactivated one and refuses only a marked one.
CInstance* ById(int32_t instanceId) {
    CInstance* instance = InstanceById(instanceId);
    return instance && !instance->marked ? instance : nullptr;
}

// The walk ends at the first node without an item, not only at the end of the list.
CInstance* FirstOfFamily(const CObject* object) {
    if (!object) return nullptr;
    for (auto* node = object->familyInstances.head; node && node->item; node = node->next)
        if (Instance_IsLive(node->item)) return node->item;
    return nullptr;
}

// An instance may have no object pointer; its own index is still compared, and only the ancestry
// test is skipped.
bool ObjectIsOrDescends(const CInstance* instance, int32_t objectIndex) {
    return instance->objectIndex == objectIndex ||
           (instance->object && instance->object->IsChildOf(objectIndex));
}

CInstance* FirstPending(const InstanceArray& pending, int32_t objectIndex, bool withDescendants) {
    for (int32_t i = 0; i < pending.count; ++i) {
        CInstance* instance = pending.items[i];
        if (!Instance_IsLive(instance)) continue;
        if (withDescendants ? ObjectIsOrDescends(instance, objectIndex)
                            : instance->objectIndex == objectIndex)
            return instance;
    }
    return nullptr;
}

// The instance an object-index read uses: its family first, then the pending object-change and
// activation lists (matching descendants too, or only the object itself).
CInstance* FirstOfObject(int32_t objectIndex, bool withDescendants) {
    // A live family member wins over the pending lists, which are searched only when the family
    // yields none. The descendants flag has no effect on the family list, just on the two pending
    // ones.
    if (CInstance* found = FirstOfFamily(ObjectByIndex(objectIndex))) return found;
    if (CInstance* found = FirstPending(Run_ObjectChangeList, objectIndex, withDescendants)) return found;
    return FirstPending(Run_ActivationChangeList, objectIndex, withDescendants);
}

// Calls write(instance) for every instance the target names; answers how many were written.
template <typename Write> int32_t ForEachInRoom(Write write) {
    int32_t written = 0;
    if (!Run_Room) return 0;
    // The link is read after write(at) returns, so a write must leave the instance in the chain.
    for (CInstance* at = Run_Room->activeInstances.head; at; at = at->depthNext)
        if (Instance_IsLive(at)) write(at), ++written;
    return written;
}

// Goes through the family and then the pending lists without removing duplicates: an instance
// found on two of them is written twice and counted twice. The count therefore serves to tell none
// from some, which is all Variable_SetValue asks of it.
template <typename Write>
int32_t ForEachOfObject(int32_t objectIndex, bool withDescendants, bool activationList, Write write) {
    int32_t written = 0;
    if (const CObject* object = ObjectByIndex(objectIndex))
        for (auto* node = object->familyInstances.head; node && node->item; node = node->next)
            if (Instance_IsLive(node->item)) write(node->item), ++written;
    auto pending = [&](const InstanceArray& list) {
        for (int32_t i = 0; i < list.count; ++i) {
            CInstance* instance = list.items[i];
            if (!Instance_IsLive(instance)) continue;
            if (withDescendants ? ObjectIsOrDescends(instance, objectIndex)
                                : instance->objectIndex == objectIndex)
                write(instance), ++written;
        }
    };
    pending(Run_ObjectChangeList);
    if (activationList) pending(Run_ActivationChangeList);
    return written;
}

// Points a reference at a script or a built-in by function id. Extension functions are reached by id
// only, so a reference to one holds neither.
void ReferTo(CScriptRef* reference, int32_t functionId) {
    // Checked first because extension ids also lie above the script base and would otherwise be
    // taken for script numbers.
    if (functionId >= FUNCTION_ID_EXTENSION_BASE) return;
    if (functionId >= FUNCTION_ID_SCRIPT_BASE)
        reference->script = Script_Data(functionId - FUNCTION_ID_SCRIPT_BASE);
    else
        reference->nativeRoutine = BuiltinFunctions[functionId].code;
}

} // namespace

bool Variable_GetValue_Direct(CInstance* instance, int32_t id, int32_t arrayIndex, ScriptValue* result) {
    if (!instance) return false;
    // Negative ids come this way too, and BuiltinEntry turns them into a null entry and so into
    // false.
    if (id < BuiltinIdLimit) return ReadBuiltin(instance, BuiltinEntry(id), arrayIndex, result);
    const int32_t slot = DeclaredSlot(id);
    // An instance without slots has nothing to read, so the read fails and result is untouched.
    if (slot < 0 || instance->slotCount == 0) return false;
    return ReadSlot(instance, slot, arrayIndex, result);
}

bool Variable_SetValue_Direct(CInstance* instance, int32_t id, int32_t arrayIndex, ScriptValue* value) {
    if (!instance) return false;
    if (id < BuiltinIdLimit) {
        const BuiltinVariableEntry* entry = BuiltinEntry(id);
        // A read-only built-in has no setter and answers false; otherwise the setter's own answer
        // is passed on.
        return entry && entry->setter && entry->setter(instance, arrayIndex, value);
    }
    const int32_t slot = DeclaredSlot(id);
    if (slot < 0) return false;
    // A write to an instance without slots is dropped but reported as done, where the matching
    // read reports failure.
    if (instance->slotCount == 0) return true;
    WriteSlot(instance, slot, arrayIndex, value);
    return true;
}

bool Variable_GetValueByInstanceId(int32_t instanceId, int32_t id, int32_t arrayIndex, ScriptValue* result) {
    CInstance* instance = ById(instanceId);
    return instance && Variable_GetValue_Direct(instance, id, arrayIndex, result);
}

bool Variable_GetValueByObject(int32_t objectIndex, int32_t id, int32_t arrayIndex, ScriptValue* result) {
    CInstance* instance = FirstOfObject(objectIndex, true);
    return instance && Variable_GetValue_Direct(instance, id, arrayIndex, result);
}

bool Variable_GetValue(int32_t target, int32_t id, int32_t arrayIndex, ScriptValue* result) {
    // Tested ahead of the sign check, so that check cannot turn it away. What remains is split by
    // range: below INSTANCE_ID_BASE the target is an object index, from there on an instance id.
    if (target == TARGET_ALL) {
        CInstance* first = FirstInRoom();
        return first && Variable_GetValue_Direct(first, id, arrayIndex, result);
    }
    if (target < 0) return false;
    if (target < INSTANCE_ID_BASE) return Variable_GetValueByObject(target, id, arrayIndex, result);
    return Variable_GetValueByInstanceId(target, id, arrayIndex, result);
}

bool Variable_SetValue(int32_t target, int32_t id, int32_t arrayIndex, ScriptValue* value) {
    bool answer = false;
    auto write = [&](CInstance* instance) {
        // Each write replaces the answer, so with several instances the caller learns only how the
        // last one went.
        answer = Variable_SetValue_Direct(instance, id, arrayIndex, value);
    };
    if (target == TARGET_ALL) {
        // The error depends on how many instances were found, not on success: an instance whose
        // setter refuses the value gives false without a message.
        if (ForEachInRoom(write) == 0) {
            RuntimeError("Unable to find any instance for object index '%d'", target);
            return false;
        }
        return answer;
    }
    if (target < 0) return false;
    if (target < INSTANCE_ID_BASE) {
        if (ForEachOfObject(target, true, true, write) == 0) {
            // The index may name no object at all, so both the object and its name are checked
            // before the message uses them.
            const CObject* object = ObjectByIndex(target);
            RuntimeError("Unable to find any instance for object index '%d' name '%s'", target,
                         object && object->name ? object->name : "(null)");
            return false;
        }
        return answer;
    }
    CInstance* instance = ById(target);
    if (!instance) {
        RuntimeError("Unable to find any instance for object index '%d'", target);
        return false;
    }
    return Variable_SetValue_Direct(instance, id, arrayIndex, value);
}

bool Variable_GetSlotValueByInstanceId(int32_t instanceId, int32_t slot, int32_t arrayIndex,
                                       ScriptValue* result) {
    CInstance* instance = ById(instanceId);
    // The slot is tested before ReadSlot, which would pass a negative one straight to GetSlotRef.
    return instance && slot >= 0 && ReadSlot(instance, slot, arrayIndex, result);
}

bool Variable_GetSlotValueByObject(int32_t objectIndex, int32_t slot, int32_t arrayIndex,
                                   ScriptValue* result) {
    // Unlike the read by variable id, pending instances of descendant objects do not match here.
    CInstance* instance = FirstOfObject(objectIndex, false);
    return instance && slot >= 0 && ReadSlot(instance, slot, arrayIndex, result);
}

bool Variable_GetSlotValue(int32_t target, int32_t slot, int32_t arrayIndex, ScriptValue* result) {
    if (target == TARGET_ALL) {
        CInstance* first = FirstInRoom();
        return first && slot >= 0 && ReadSlot(first, slot, arrayIndex, result);
    }
    if (target < 0) return false;
    if (target < INSTANCE_ID_BASE) return Variable_GetSlotValueByObject(target, slot, arrayIndex, result);
    return Variable_GetSlotValueByInstanceId(target, slot, arrayIndex, result);
}

bool Variable_SetSlotValue(int32_t target, int32_t slot, int32_t arrayIndex, ScriptValue* value) {
    if (slot < 0) return false;
    // Slot writes give no answer per instance, so this function has nothing to pass back but its
    // own checks on slot and target.
    auto write = [&](CInstance* instance) { WriteSlot(instance, slot, arrayIndex, value); };
    if (target == TARGET_ALL) {
        ForEachInRoom(write);
        return true;
    }
    if (target < 0) return false;
    if (target < INSTANCE_ID_BASE) {
        // The flags leave out descendants on the pending object-change list and skip the
        // activation list, a narrower reach than Variable_SetValue has. Finding no instance still
        // answers true.
        ForEachOfObject(target, false, false, write);
        return true;
    }
    if (CInstance* instance = ById(target)) write(instance);
    return true;
}

// An object target is named directly, even with no instance in the room; "all" and instance ids
// take the name from the instance's object.
const char* Variable_GetTargetName(int32_t target) {
    if (target == TARGET_ALL) {
        CInstance* first = FirstInRoom();
        return first ? Object_Name(first->objectIndex) : "<unknown_object>";
    }
    if (target < 0) return "<unknown_object>";
    if (target < INSTANCE_ID_BASE) return Object_Name(target);
    CInstance* instance = ById(target);
    return instance ? Object_Name(instance->objectIndex) : "<unknown_object>";
}

bool Variable_GetGlobal(int32_t id, int32_t arrayIndex, ScriptValue* result) {
    const int32_t slot = DeclaredSlot(id);
    if (!GlobalObject || GlobalObject->slotCount == 0 || slot < 0) return false;
    const bool answer = ValueArrayGet(result, GlobalObject->GetSlotRef(slot), arrayIndex);
    // An unset cell may stand for a function of the same name, so the read answer is final only
    // for cells that were written.
    if (ValueKind(result) != VALUE_UNSET) return answer;
    // A global never written that names a function reads as a reference to it.
    int32_t function = -1;
    if (!BuiltinFunction_Find(VariableName(nullptr, VARIABLE_SCOPE_GLOBAL, id), &function)) return answer;
    ValueSetNewScriptRef(result);
    ReferTo(static_cast<CScriptRef*>(result->obj), function);
    // The reference counts as a successful read whatever ValueArrayGet answered for the unset
    // cell.
    return true;
}

bool Variable_SetGlobal(int32_t id, int32_t arrayIndex, ScriptValue* value) {
    const int32_t slot = DeclaredSlot(id);
    if (!GlobalObject || slot < 0) return false;
    // GlobalObject is made the owner before the cell is touched and stays so until the function
    // returns.
    OwnerScope owner(GlobalObject);
    if (GlobalObject->slotCount == 0) return true;
    ScriptValue* cell = GlobalObject->GetSlotRef(slot);
    // Kind and attributes are taken before ValueArraySet, after which the cell no longer shows
    // whether this was its first write.
    const bool wasUnset = ValueKind(cell) == VALUE_UNSET;
    const uint32_t attributes = cell->flags;
    ValueArraySet(cell, value, arrayIndex);
    // A first write gives the cell attributes 7; later writes put back the ones it had.
    ValueSetAttributes(cell, wasUnset ? 7 : attributes);
    return true;
}

void Variable_InitGlobalFlags() {
    memset(GlobalFlags, 0, sizeof GlobalFlags);
    GlobalFlagsInUse = GlobalFlagCount;
}

bool Variable_GlobalIsSet(int32_t id) {
    const int32_t slot = DeclaredSlot(id);
    // Slots past the part in use read as not set, and Variable_SetGlobalFlag ignores them.
    return slot >= 0 && slot < GlobalFlagsInUse && GlobalFlags[slot] != 0;
}

void Variable_SetGlobalFlag(int32_t id, bool set) {
    const int32_t slot = DeclaredSlot(id);
    if (slot >= 0 && slot < GlobalFlagsInUse) GlobalFlags[slot] = set ? 1 : 0;
}

std::vector<uint8_t> Variable_GetGlobalFlags() {
    return std::vector<uint8_t>(GlobalFlags, GlobalFlags + GlobalFlagsInUse);
}

bool Variable_SetGlobalFlags(const std::vector<uint8_t>& flags) {
    if (flags.size() > static_cast<size_t>(GlobalFlagCount)) return false;
    // The whole table is cleared so that no old flag survives past the loaded entries. With three
    // entries loaded, slots 0 to 2 are usable and slot 3 stays unset until
    // Variable_InitGlobalFlags or a longer table restores the range.
    memset(GlobalFlags, 0, sizeof GlobalFlags);
    memcpy(GlobalFlags, flags.data(), flags.size());
    GlobalFlagsInUse = static_cast<int32_t>(flags.size());
    return true;
}
