/*
 * Gathers buffer saves and loads as entries in Group and turns them into requests that the async
 * phase carries out. Outside a group a call queues its single entry at once under the group name
 * "default"; inside one, entries wait until the group ends and then travel as one request. The
 * step callback reads or writes the files and marks the request finished, and the result callback
 * builds the map for the script's event. A save copies its bytes when it is asked for, while a
 * load finds its buffer by id only when it runs.
 */
#include "Buffer/Buffer_Async.h"
#include "Base/LoadSaveFOpen.h"

#include <string>
#include <vector>
#include "Buffer/Buffer_Manager.h"
#include "Buffer/IBuffer.h"
#include "Value/RuntimeError.h"
#include "Base/LoadSave.h"
#include "Platform/MemoryManager.h"
#include "Base/Console.h"
#include "Support/Support_Data_Structures.h"

namespace {

// One file of a save or load. A load keeps its buffer's id, not the buffer: the script may delete
// the buffer before the load runs.
struct AsyncSaveEntry {
    int32_t bufferId = -1;
    std::string name;
    std::vector<uint8_t> data; // saves: the bytes, taken when the save was asked for
    int32_t size = 0;
    int32_t offset = 0;
};
// Newest first, as the entries were gathered.
using EntryList = std::vector<AsyncSaveEntry>;

struct ASYNC_SAVE_LOAD_REQ_CONTEXT;
void AsyncSaveLoadStep(HTTP_REQ_CONTEXT* record);
int32_t AsyncSaveLoadResult(HTTP_REQ_CONTEXT* record, void* userData, int32_t* mapId);

struct ASYNC_SAVE_LOAD_REQ_CONTEXT : HTTP_REQ_CONTEXT {
    ASYNC_SAVE_LOAD_REQ_CONTEXT(EntryList list, const std::string& group, bool save, bool groupEnd)
        : HTTP_REQ_CONTEXT(nullptr, 0, AsyncSaveLoadResult, nullptr, nullptr, false),
          entries(std::move(list)), groupName(group), isSave(save), fromGroupEnd(groupEnd) {
        stepCallback = AsyncSaveLoadStep;
    }
    EntryList entries;
    std::string groupName;
    bool isSave;
    int32_t status = 1; // 0 once any file failed
    int32_t error = 0;
    bool fromGroupEnd;
};

// The group being gathered, with its options. A save is refused while loads are pending and a load
// while saves are, so at most one of the two lists has entries.
struct GroupState {
    bool open = false;
    std::string name;
    EntryList pendingSaves, pendingLoads;
    std::string subtitle, slotTitle;
    bool showDialog = false;
    int32_t savePadIndex = 0, saveSlotSize = 0, outOfSpaceMessage = 0, accountIndex = -1;
};
GroupState Group;

// Copies the file's bytes into the entry's buffer; false when the file is found nowhere or the buffer
// is gone.
bool LoadEntry(const std::string& group, const AsyncSaveEntry& entry) {
    int size = 0;
    // The group's folder comes first, then the bare name: for group "default" and file "a.sav"
    // that is "default/a.sav", then "a.sav".
    void* bytes = LoadSave_ReadSaveOrBundleFile((group + "/" + entry.name).c_str(), &size);
    if (!bytes) bytes = LoadSave_ReadSaveOrBundleFile(entry.name.c_str(), &size);
    if (!bytes) return false;
    IBuffer* buffer = Buffer_GetById(entry.bufferId);
    if (buffer)
        Buffer_CopyFromMemory(buffer, static_cast<const uint8_t*>(bytes), size, 0, entry.size, entry.offset,
                              true, false, false);
    // The file's bytes belong to this function and are freed even when the buffer has gone.
    MemoryManager_Free(bytes);
    return buffer != nullptr;
}

// Writes to the path that LoadEntry tries first, so a load in a group of the same name looks there
// before the bare name. The bytes come from the entry, so the buffer may be deleted by now.
bool SaveEntry(const std::string& group, const AsyncSaveEntry& entry) {
    return LoadSave_WriteSaveFile((group + "/" + entry.name).c_str(), entry.data.data(),
                                  int(entry.data.size()));
}

// The async phase's pass on the main thread: every file of the request, once.
void AsyncSaveLoadStep(HTTP_REQ_CONTEXT* base) {
    auto* record = static_cast<ASYNC_SAVE_LOAD_REQ_CONTEXT*>(base);
    // A second pass over a finished request must not read or write its files again.
    if (record->state == ASYNC_STATE_FINISHED) return;
    // The list is newest first, so the entry asked for first is handled last.
    for (const AsyncSaveEntry& entry : record->entries) {
        const bool done =
            record->isSave ? SaveEntry(record->groupName, entry) : LoadEntry(record->groupName, entry);
        // One failure clears the status of the whole request, but the remaining files are still
        // tried.
        if (!done) record->status = 0;
    }
    record->state = ASYNC_STATE_FINISHED;
}

// The script matches the map's "id" with the number that the save, load or group end returned. The
// count passed to CreateDsMap must agree with the number of key groups after it.
int32_t AsyncSaveLoadResult(HTTP_REQ_CONTEXT* base, void*, int32_t* mapId) {
    const auto* record = static_cast<const ASYNC_SAVE_LOAD_REQ_CONTEXT*>(base);
    *mapId = CreateDsMap(3, "id", double(record->id), nullptr, "status", double(record->status), nullptr,
                         "error", double(record->error), nullptr);
    return ASYNC_EVENT_SAVE_LOAD;
}

// A load group may read from the save area or from the game's folder, not from both.
bool LoadsMixBundleAndSaves(const EntryList& entries) {
    int32_t examined = 0, bundled = 0;
    for (const AsyncSaveEntry& entry : entries) {
        DebugConsole->Output("LOAD: checking file %s\n", entry.name.c_str());
        ++examined;
        if (LoadSave_BundleFileExists(entry.name.c_str())) {
            bundled = 1;
            break;
        }
    }
    DebugConsole->Output("LOAD: numFiles %d, numBundleFiles %d\n", examined, bundled);
    return bundled == 1 && examined != bundled;
}

// Moves the pending entries into a new request; its id, or -1.
int32_t Queue(bool isSave, const std::string& group, bool fromGroupEnd) {
    EntryList entries = std::move(isSave ? Group.pendingSaves : Group.pendingLoads);
    // Both lists are emptied before the check below, so a refused load leaves nothing behind for
    // the next group. The clear also gives the moved-from list a known state.
    Group.pendingSaves.clear();
    Group.pendingLoads.clear();
    if (!isSave && LoadsMixBundleAndSaves(entries)) {
        RuntimeError("Do not mix buffer loads from bundle and savedata in one group.");
        return -1;
    }
    return (new ASYNC_SAVE_LOAD_REQ_CONTEXT(std::move(entries), group, isSave, fromGroupEnd))->id;
}

// The buffer of an argument, or the fatal error the buffer built-ins give for a bad id.
IBuffer* BufferOf(ScriptValue* args, int32_t argc) {
    const int32_t id = GivenInt32(args, argc, 0);
    IBuffer* buffer = Buffer_GetById(id);
    if (!buffer) RuntimeError("Illegal Buffer Index %d", id);
    return buffer;
}

// The group name becomes a folder in front of the file name, so neither slash may occur in it.
bool IsGroupNameCharacter(char c) {
    return c != ' ' && c != '\t' && c != '\r' && c != '\n' && c != '\\' && c != '/';
}

} // namespace

// The result stays -1 on an error and also inside an open group, where buffer_async_group_end
// returns the request's id instead.
VEL_BUILTIN(F_BUFFER_Save_Async) {
    ValueAssignReal(result, -1);
    if (!Group.pendingLoads.empty()) {
        RuntimeError("mixing async save and loads in the same group");
        return;
    }
    IBuffer* buffer = BufferOf(args, argc);
    if (!buffer) return;
    AsyncSaveEntry entry;
    entry.bufferId = GivenInt32(args, argc, 0);
    entry.name = GivenString(args, argc, 1);
    entry.offset = GivenInt32(args, argc, 2);
    entry.size = GivenInt32(args, argc, 3);
    // The range is kept inside the buffer.
    entry.data = buffer->GetRange(entry.offset, entry.size);
    // Inserting at the front keeps the list newest first, as AsyncSaveLoadStep will walk it.
    Group.pendingSaves.insert(Group.pendingSaves.begin(), std::move(entry));
    if (!Group.open) ValueAssignReal(result, Queue(true, "default", false));
}

VEL_BUILTIN(F_BUFFER_Load_Async) {
    ValueAssignReal(result, -1);
    if (!Group.pendingSaves.empty()) {
        RuntimeError("mixing async save and loads in the same group");
        return;
    }
    // A bad id is reported now, while the script's call is running; LoadEntry looks the buffer up
    // again, since it may be deleted in between.
    if (!BufferOf(args, argc)) return;
    AsyncSaveEntry entry;
    entry.bufferId = GivenInt32(args, argc, 0);
    entry.name = GivenString(args, argc, 1);
    entry.offset = GivenInt32(args, argc, 2);
    entry.size = GivenInt32(args, argc, 3);
    Group.pendingLoads.insert(Group.pendingLoads.begin(), std::move(entry));
    if (!Group.open) ValueAssignReal(result, Queue(false, "default", false));
}

VEL_BUILTIN(F_BUFFER_Async_Group_Begin) {
    if (Group.open) {
        RuntimeError("only one buffer group at a time");
        return;
    }
    const std::string name = GivenString(args, argc, 0);
    // The name is checked before Group changes, so a refused name leaves no group open.
    for (char c : name) {
        if (!IsGroupNameCharacter(c)) {
            RuntimeError("Group name should not contain whitespace or slash characters.");
            return;
        }
    }
    Group.open = true;
    Group.name = name;
}

VEL_BUILTIN(F_BUFFER_Async_Group_End) {
    ValueAssignReal(result, -1);
    if (!Group.open) {
        RuntimeError("no matching buffer_group_begin");
        return;
    }
    // Both flags are taken before Queue, which empties the lists. As only one list can have
    // entries, "no loads" means that this is a save.
    const bool loads = !Group.pendingLoads.empty(), saves = !Group.pendingSaves.empty();
    if (loads || saves)
        ValueAssignReal(result, Queue(!loads, Group.name, true));
    else
        RuntimeError("no content in group to save");
    // The group is closed even when it was empty or its loads were refused. Only the account index
    // goes back to its default here; the other options keep their values for later groups.
    Group.accountIndex = -1;
    Group.name.clear();
    Group.open = false;
}

// Options may be set with or without an open group. Only "subtitle", "slottitle" and "showdialog"
// give 1; the others give 0 even when their value is stored.
VEL_BUILTIN(F_BUFFER_Async_Group_Option) {
    const std::string option = GivenString(args, argc, 0);
    ValueAssignReal(result, 0);
    if (option == "subtitle" || option == "slottitle") {
        (option == "subtitle" ? Group.subtitle : Group.slotTitle) = GivenString(args, argc, 1);
        ValueAssignReal(result, 1);
    } else if (option == "showdialog") {
        Group.showDialog = GivenBool(args, argc, 1);
        ValueAssignReal(result, 1);
    } else if (option == "savepadindex") {
        Group.savePadIndex = GivenInt32(args, argc, 1);
    } else if (option == "saveslotsize") {
        Group.saveSlotSize = GivenInt32(args, argc, 1);
    } else if (option == "vita_outofspace_msg") {
        Group.outOfSpaceMessage = GivenInt32(args, argc, 1);
    } else if (option == "accountindex") {
        Group.accountIndex = GivenInt32(args, argc, 1);
    } else if (option == "temprloc") {
        const std::string folder = GivenString(args, argc, 1);
        if (!folder.empty()) FileNameList_Add(AllowedSaveLocations, folder.c_str(), true);
    } else {
        DebugConsole->Output("unknown option %s passed to F_BUFFER_Async_Group_Option\n", option.c_str());
    }
}

// Sets the options back to their defaults too. Requests already queued hold their own entries and
// are not affected.
void BufferAsync_Reset() {
    Group = GroupState{};
}
