// The ds_map_* built-ins, each holding "DsMutex" for its whole run, and the map helpers of engine code.
#include "Function/Function_Data_Structures.h"

#include "Value/ArgReaders.h"
#include "Code/Code_Function.h"
#include "Value/ValueConversion.h"
#include "Function/Function_Data_Structures_Args.h"
#include "Function/Function_Data_Structures_Secure.h"
#include "Base/ErrorReport.h"
#include "Support/Support_Data_Structures.h"

namespace {

// Every caller holds DsMutex before coming here. The pointer is good only as long as that lock is
// held, since ds_map_destroy deletes the map under the same lock.
CDS_Map* ArgMap(ScriptValue* args) {
    return DS_ArgStructure(DS_Maps, args);
}

DS_BUILTIN(F_DsMapCreate) {
    // The count is tested before args is touched, because DS_MapCreate calls this with a null args
    // and a count of 0.
    auto* map = argc >= 1 ? new CDS_Map(ArgInt32(args, 0)) : new CDS_Map();
    // Building the map touches nothing shared, so the lock is needed only from the moment it
    // enters the table.
    DsMutex_Lock lock;
    ValueAssignReal(result, DS_Maps.Store(map));
}

DS_BUILTIN(F_DsMapDestroy) {
    DsMutex_Lock lock;
    // The lock spans both the lookup and the delete, so no other map built-in can be halfway
    // through using the map when it goes.
    DS_DestroyQuietly(DS_Maps, args);
}

DS_BUILTIN(F_DsMapClear) {
    DsMutex_Lock lock;
    if (CDS_Map* map = ArgMap(args)) map->Clear();
}

DS_BUILTIN(F_DsMapCopy) {
    DsMutex_Lock lock;
    CDS_Map* destination = ArgMap(args);
    // The second id is looked up only after the first is found, so a call with two bad ids is
    // reported once.
    CDS_Map* source = destination ? DS_ArgStructure(DS_Maps, args, 1) : nullptr;
    if (source) destination->Copy(source);
}

DS_BUILTIN(F_DsMapSize) {
    DsMutex_Lock lock;
    if (CDS_Map* map = ArgMap(args)) ValueAssignReal(result, map->Size());
}

DS_BUILTIN(F_DsMapEmpty) {
    DsMutex_Lock lock;
    if (CDS_Map* map = ArgMap(args)) ValueAssignReal(result, map->Empty() ? 1 : 0);
}

DS_BUILTIN(F_DsMapAdd) {
    DsMutex_Lock lock;
    // The 0 is set before the lookup, so a bad id and an add that Add turns down look the same to
    // the script; 1 means the pair went in.
    ValueAssignReal(result, 0);
    if (CDS_Map* map = ArgMap(args)) ValueAssignReal(result, map->Add(&args[1], &args[2]) ? 1 : 0);
}

DS_BUILTIN(F_DsMapSet) {
    DsMutex_Lock lock;
    if (CDS_Map* map = ArgMap(args)) map->Set(&args[1], &args[2]);
}

DS_BUILTIN(F_DsMapSetPre) {
    DsMutex_Lock lock;
    // The result is filled before the map is looked up, so the script gets its value back even
    // when the id is bad. The grid's pre form leaves the result alone in that case.
    DS_StoreCopy(result, &args[2]);
    if (CDS_Map* map = ArgMap(args)) map->Set(&args[1], &args[2]);
}

DS_BUILTIN(F_DsMapSetPost) {
    DsMutex_Lock lock;
    // The result is handed to Set itself instead of being filled here, so after a bad id it stays
    // as the caller left it.
    if (CDS_Map* map = ArgMap(args)) map->Set(&args[1], &args[2], result);
}

// The value must be a plain number (kind word exactly 0) naming a structure of the nested kind.
bool NamesList(const ScriptValue* value) {
    // The kind is compared first and without masking, so real is read only from a value that holds
    // a number. A string or a value already carrying a mark is turned down.
    return value->kind == VALUE_REAL && DS_Lists.Get(TruncateToInt32(value->real));
}
bool NamesMap(const ScriptValue* value) {
    return value->kind == VALUE_REAL && DS_Maps.Get(TruncateToInt32(value->real));
}

// Adds the value with its whole kind word replaced by the mark.
void AddNested(ScriptValue* result, ScriptValue* args, uint32_t mark, bool (*names)(const ScriptValue*),
               const char* invalid) {
    // The lock is held from the check of the nested id to the add. Letting go in between would
    // allow the nested structure to be destroyed after it was found good.
    DsMutex_Lock lock;
    ValueAssignReal(result, 0);
    CDS_Map* map = ArgMap(args);
    if (!map) return;
    // The map comes first, so a bad map id gets its own report and not the message about the
    // value. The result is still 0 on this path.
    if (!names(&args[2])) {
        ReportScriptError(invalid, false);
        return;
    }
    // The mark goes on a local copy, so the script's argument stays a plain number. The copy needs
    // no release, because the check above has let through only a real.
    ScriptValue marked = args[2];
    marked.kind = mark;
    ValueAssignReal(result, map->Add(&args[1], &marked) ? 1 : 0);
}

// The mark and the check must name the same kind of structure: the mark is what the map keeps to
// tell a nested list from a number.
DS_BUILTIN(F_DsMapAddList) {
    AddNested(result, args, DS_MARK_LIST, NamesList, "Invalid list index for value");
}

DS_BUILTIN(F_DsMapAddMap) {
    AddNested(result, args, DS_MARK_MAP, NamesMap, "Invalid map index for value");
}

DS_BUILTIN(F_DsMapReplace) {
    DsMutex_Lock lock;
    ValueAssignReal(result, 0);
    if (CDS_Map* map = ArgMap(args)) ValueAssignReal(result, map->Replace(&args[1], &args[2]) ? 1 : 0);
}

void ReplaceMarked(ScriptValue* result, CDS_Map* map, ScriptValue* args, uint32_t mark) {
    ScriptValue marked = args[2];
    // Clears the top four bits before putting the mark in, so an older mark there cannot mix with
    // the new one: a kind word of 0x80000000 becomes 0 and then just the mark. The low 28 bits are
    // kept, where AddNested replaces the whole word.
    marked.kind = (marked.kind & 0x0FFFFFFF) | mark;
    ValueAssignReal(result, map->Replace(&args[1], &marked) ? 1 : 0);
}

DS_BUILTIN(F_DsMapReplaceList) {
    DsMutex_Lock lock;
    ValueAssignReal(result, 0);
    CDS_Map* map = ArgMap(args);
    if (!map) return;
    // The id is read through ArgInt32 and not through NamesList, so the value's kind word need not
    // be exactly 0 here.
    if (!DS_Lists.Get(ArgInt32(args, 2))) {
        ReportScriptError("Invalid list index for value", false);
        return;
    }
    ReplaceMarked(result, map, args, DS_MARK_LIST);
}

DS_BUILTIN(F_DsMapReplaceMap) {
    DsMutex_Lock lock;
    ValueAssignReal(result, 0);
    CDS_Map* map = ArgMap(args);
    if (!map) return;
    const int32_t nested = ArgInt32(args, 2);
    // A map may not be placed directly inside itself. This comes before the lookup, so map 3 given
    // map 3 gets this message whatever the table holds. The result stays 0.
    if (nested == ArgInt32(args, 0)) {
        ReportScriptError("Unable to use same map for replace", false);
        return;
    }
    if (!DS_Maps.Get(nested)) {
        ReportScriptError("Invalid map index for value", false);
        return;
    }
    ReplaceMarked(result, map, args, DS_MARK_MAP);
}

DS_BUILTIN(F_DsMapDelete) {
    DsMutex_Lock lock;
    if (CDS_Map* map = ArgMap(args)) map->Delete(&args[1]);
}

DS_BUILTIN(F_DsMapExists) {
    DsMutex_Lock lock;
    if (CDS_Map* map = ArgMap(args)) ValueAssignReal(result, map->Exists(&args[1]) ? 1 : 0);
}

DS_BUILTIN(F_DsMapFindValue) {
    DsMutex_Lock lock;
    if (CDS_Map* map = ArgMap(args)) {
        CDS_MapElement* element = map->Find(&args[1]);
        // A missing key passes null on and reads as undefined, while a bad map id skips this line
        // and leaves the result untouched.
        DS_CopyOutPlain(result, element ? &element->value : nullptr);
    }
}

DS_BUILTIN(F_DsMapFindPrevious) {
    DsMutex_Lock lock;
    if (CDS_Map* map = ArgMap(args)) DS_CopyOutPlain(result, map->FindPrevious(&args[1]));
}

// A null from FindNext comes out as undefined, which is how a script stepping from
// ds_map_find_first sees that there is nothing further.
DS_BUILTIN(F_DsMapFindNext) {
    DsMutex_Lock lock;
    if (CDS_Map* map = ArgMap(args)) DS_CopyOutPlain(result, map->FindNext(&args[1]));
}

DS_BUILTIN(F_DsMapFindFirst) {
    DsMutex_Lock lock;
    if (CDS_Map* map = ArgMap(args)) DS_CopyOutPlain(result, map->FindFirst());
}

DS_BUILTIN(F_DsMapFindLast) {
    DsMutex_Lock lock;
    if (CDS_Map* map = ArgMap(args)) DS_CopyOutPlain(result, map->FindLast());
}

DS_BUILTIN(F_DsMapWrite) {
    DsMutex_Lock lock;
    if (CDS_Map* map = ArgMap(args)) ValueAdoptString(result, map->WriteToString());
}

DS_BUILTIN(F_DsMapRead) {
    DsMutex_Lock lock;
    const char* text = ArgString(args, 1);
    // The flag counts only when exactly three arguments came and it is above 0; args[2] is not
    // touched otherwise.
    const bool legacy = argc == 3 && ArgInt32(args, 2) > 0;
    if (CDS_Map* map = ArgMap(args)) map->ReadFromString(text, legacy);
}

// A map built-in with the id, the key as a string and the value, as engine code calls it.
void CallWithKey(BuiltinFunctionCode code, int32_t id, const char* key, const ScriptValue* value) {
    ScriptValue args[3];
    ValueSetReal(&args[0], id);
    // The key string belongs to this function and is freed after the call. A null key is passed as
    // an empty one.
    ValueMakeString(&args[1], key ? key : "");
    // A plain copy of the struct: the value stays the caller's to release, as DS_MapAddString
    // does.
    args[2] = *value;
    DS_CallAsEngine(code, args, 3);
    ValueFree(&args[1]);
}

// The argument is a real, so unlike CallWithKey there is nothing to release afterwards.
void CallWithId(BuiltinFunctionCode code, int32_t id) {
    ScriptValue args[1];
    ValueSetReal(&args[0], id);
    DS_CallAsEngine(code, args, 1);
}

// ds_map_create is listed with 0 arguments although its handler also takes one if given. The
// secure handlers are declared in the Secure header and share the signature.
const DS_Registration Maps[] = {
    {"ds_map_create", F_DsMapCreate, 0},
    {"ds_map_destroy", F_DsMapDestroy, 1},
    {"ds_map_clear", F_DsMapClear, 1},
    {"ds_map_copy", F_DsMapCopy, 2},
    {"ds_map_size", F_DsMapSize, 1},
    {"ds_map_empty", F_DsMapEmpty, 1},
    {"ds_map_add", F_DsMapAdd, 3},
    {"ds_map_set", F_DsMapSet, 3},
    {"ds_map_set_pre", F_DsMapSetPre, 3},
    {"ds_map_set_post", F_DsMapSetPost, 3},
    {"ds_map_add_list", F_DsMapAddList, 3},
    {"ds_map_add_map", F_DsMapAddMap, 3},
    {"ds_map_replace", F_DsMapReplace, 3},
    {"ds_map_replace_list", F_DsMapReplaceList, 3},
    {"ds_map_replace_map", F_DsMapReplaceMap, 3},
    {"ds_map_delete", F_DsMapDelete, 2},
    {"ds_map_exists", F_DsMapExists, 2},
    {"ds_map_find_value", F_DsMapFindValue, 2},
    {"ds_map_find_previous", F_DsMapFindPrevious, 2},
    {"ds_map_find_next", F_DsMapFindNext, 2},
    {"ds_map_find_first", F_DsMapFindFirst, 1},
    {"ds_map_find_last", F_DsMapFindLast, 1},
    {"ds_map_write", F_DsMapWrite, 1},
    {"ds_map_read", F_DsMapRead, 2},
    {"ds_map_secure_save", F_DsMapSecureSave, 2},
    {"ds_map_secure_load", F_DsMapSecureLoad, 1},
    {"ds_map_secure_load_buffer", F_DsMapSecureLoadBuffer, 1},
    {"ds_map_secure_save_buffer", F_DsMapSecureSaveBuffer, 2},
};

} // namespace

void Function_Data_Structures_InitMaps() {
    DS_Register(Maps);
}

// Goes through the built-in so that the table is changed under DsMutex. The id comes back as a
// real and is cut to an integer again.
int32_t DS_MapCreate() {
    ScriptValue id;
    ValueSetUndefined(&id);
    DS_CallAsEngine(F_DsMapCreate, nullptr, 0, &id);
    return int32_t(id.real);
}

void DS_MapClear(int32_t id) {
    CallWithId(F_DsMapClear, id);
}

void DS_MapDestroy(int32_t id) {
    CallWithId(F_DsMapDestroy, id);
}

// Each int32_t fits a double exactly, so the detour loses nothing.
void DS_MapAddReal(int32_t id, const char* key, int32_t number) {
    DS_MapAddDouble(id, key, number);
}

void DS_MapAddDouble(int32_t id, const char* key, double number) {
    ScriptValue value;
    ValueSetReal(&value, number);
    CallWithKey(F_DsMapAdd, id, key, &value);
}

// Keeps the number as a 64-bit integer. A double holds whole numbers exactly only up to 2 to the
// 53rd, so 9007199254740993 sent through DS_MapAddDouble would turn into 9007199254740992.
void DS_MapAddInt64(int32_t id, const char* key, int64_t number) {
    ScriptValue value;
    value.i64 = number;
    value.flags = 0;
    value.kind = VALUE_INT64;
    CallWithKey(F_DsMapAdd, id, key, &value);
}

void DS_MapAddString(int32_t id, const char* key, const char* text) {
    ScriptValue value;
    ValueMakeString(&value, text ? text : "");
    CallWithKey(F_DsMapAdd, id, key, &value);
    // CallWithKey frees only the key it made, so the text value has to be released here.
    ValueFree(&value);
}

// Uses the marking built-in, so listId must name a live list; otherwise the script error is
// reported and nothing is added. The caller is not told, because the result goes to a scratch
// value.
void DS_MapAddList(int32_t id, const char* key, int32_t listId) {
    ScriptValue value;
    ValueSetReal(&value, listId);
    CallWithKey(F_DsMapAddList, id, key, &value);
}
