// The game's structure as the debugger first learns it (command 2): code with its bytecode, objects with
// their events, scripts, names, room and instance creation codes and time lines; and the
// debug-information file loaded beside the package (command 21).
//
// The compiled game holds no bytecode: only code records that hold bytecode are listed, and a code
// reference to code without bytecode carries address 0, so no address is ever read from missing code.

#include <vector>
#include "Code/CCode.h"
#include "Code/Code_Function.h"
#include "Code/Code_Variable.h"
#include "Code/VMBuffer.h"
#include "Code/VM_Debug.h"
#include "Code/VM_Exec.h"
#include "Code/Code_Main.h"
#include "Debug/DebugLink.h"
#include "Debug/DebugWire.h"
#include "Object/Object_Class.h"
#include "Object/Object_Main.h"
#include "Room/CRoom.h"
#include "Room/Room_Main.h"
#include "Run/Run_Event.h"
#include "Base/Console.h"
#include "Runner/Runner_Form.h"
#include "Script/Script_Main.h"
#include "Timeline/Timeline_Main.h"
#include "Variable/Variable_BuiltIn.h"

namespace {

// Each tag word opens one section of the packet that Debug_SendGameStructure builds. The sections
// carry no byte length, so a reader reaches the next tag only by parsing the section before it in
// full, and a changed field shifts everything after it.
constexpr uint32_t TAG_VERSION = 0x5645525F;
constexpr uint32_t TAG_CODE = 0x434F4445;
constexpr uint32_t TAG_OBJECT = 0x4F424A5F;
constexpr uint32_t TAG_SCRIPT = 0x53435254;
constexpr uint32_t TAG_NAMES = 0x46554E43;
constexpr uint32_t TAG_CREATION = 0x43434F44;
constexpr uint32_t TAG_TIMELINE = 0x544D4C4E;
constexpr uint32_t LAYOUT_VERSION = 9;
constexpr uint32_t PLATFORM_NUMBER = 0;
constexpr uint32_t NO_CODE = 0xFFFFFFFFu;

// The address has to be the block's real one in this process: Debug_SetBreakpoints matches the
// addresses it receives against the bytecode ranges of the records in CodeList, and 0 falls within
// none of them.
uint64_t BlockAddress(const CCode* record) {
    return record && record->code && record->code->code
               ? uint64_t(reinterpret_cast<uintptr_t>(record->code->code))
               : 0;
}

// Twelve bytes in every case, the index and then the address. A null record gives NO_CODE and 0,
// so a reader needs no branch.
void WriteCodeReference(IBuffer* reply, const CCode* record) {
    Wire_U32(reply, record ? uint32_t(record->index) : NO_CODE);
    Wire_U64(reply, BlockAddress(record));
}

// A count whose value is known after its entries: a placeholder patched when the scope ends.
class PatchedCount {
  public:
    explicit PatchedCount(IBuffer* reply) : reply(reply), at(reply->position) { Wire_U32(reply, 0); }
    // Patching puts the buffer back at its end, so writing goes on after the last entry. The value
    // is the number of Add calls, not of loop passes, so skipped entries are left out of it.
    ~PatchedCount() { Wire_PatchU32(reply, at, count); }
    PatchedCount(const PatchedCount&) = delete;
    PatchedCount& operator=(const PatchedCount&) = delete;
    void Add() { ++count; }

  private:
    IBuffer* reply;
    int32_t at;
    uint32_t count = 0;
};

// The records are gathered before anything is written, because their count precedes them and the
// list links only forwards: a list of 2, 1, 0 goes out as 0, 1, 2.
void Debug_WriteCodeSection(IBuffer* reply) {
    std::vector<const CCode*> records;
    for (const CCode* record = CodeList; record; record = record->next)
        if (record->code && record->code->code && record->code->size > 0) records.push_back(record);
    Wire_U32(reply, uint32_t(records.size()));
    // The list holds the newest first; the code's own order is the oldest first.
    for (auto at = records.rbegin(); at != records.rend(); ++at) {
        Wire_U32(reply, uint32_t((*at)->index));
        Debug_WriteString(reply, (*at)->name);
        Debug_WriteBlock(reply, (*at)->code->code, uint32_t((*at)->code->size));
    }
    DebugConsole->Output("%d code buffers added (%d)\n", int32_t(records.size()), reply->position);
}

void Debug_WriteObjectSection(IBuffer* reply) {
    PatchedCount objects(reply);
    for (int32_t index = 0; index < Object_Number(); ++index) {
        CObject* object = ObjectByIndex(index);
        if (!object) continue;
        Wire_U32(reply, uint32_t(object->index));
        Wire_U32(reply, object->flags);
        Wire_U32(reply, uint32_t(object->spriteIndex));
        Wire_U32(reply, uint32_t(object->maskIndex));
        Wire_U32(reply, uint32_t(object->depth));
        Wire_U32(reply, uint32_t(object->parentIndex));
        Debug_WriteString(reply, object->name);
        for (const CEventTable& table : object->events) {
            // Each table writes a count, 0 included, because no event type is sent: the table's
            // place in object->events tells it. The scope ends with each pass, so this count is
            // patched before the next table's is written.
            PatchedCount events(reply);
            for (int32_t subtype = 0; subtype < table.count && table.entries; ++subtype) {
                const CEvent* event = table.entries[subtype];
                // Skipping leaves no doubt about which event follows, since the subtype goes with
                // each one: events at 0 and 3 give a count of 2 and the subtypes 0 and 3.
                if (!event || !event->text) continue;
                Wire_U32(reply, uint32_t(subtype));
                WriteCodeReference(reply, event->code);
                Debug_WriteString(reply, event->code ? event->code->name : nullptr);
                events.Add();
            }
        }
        objects.Add();
    }
}

// Entries carry no script index, so every index gets one, even where Script_Data gives null; an
// entry's place in the list is its script's index.
void Debug_WriteScriptSection(IBuffer* reply) {
    PatchedCount scripts(reply);
    for (int32_t index = 0; index < Script_Number(); ++index) {
        const CScript* script = Script_Data(index);
        const int32_t codeIndex = script ? script->codeIndex : -1;
        Wire_S32(reply, codeIndex);
        // A negative index is followed directly by the name, without the sixteen bytes of
        // addresses, so a reader must test the sign first.
        if (codeIndex >= 0) {
            // Each code owns its block, so the code starts where its block does; compiled code has none.
            const uint64_t block = BlockAddress(script->bytecode);
            Wire_U64(reply, block);
            Wire_U64(reply, block);
        }
        Debug_WriteString(reply, Script_Name(index));
        scripts.Add();
    }
}

template <typename Names> void WriteNameSlots(IBuffer* reply, Names& names, int32_t idBase) {
    PatchedCount count(reply);
    for (int32_t slot = 0; slot < names.used; ++slot) {
        const char* name = names.Get(slot);
        if (!name) continue;
        // An unnamed slot leaves a gap in the ids instead of shifting the later ones: with a base
        // of 0 and names in slots 0 and 2, the ids sent are 0 and 2.
        Wire_S32(reply, idBase + slot);
        Debug_WriteString(reply, name);
        // A base of 0 means the global table; slots of the instance table are not marked.
        if (idBase == 0) Debug_MarkNameSent(slot);
        count.Add();
    }
}

namespace {

constexpr int32_t LOCAL_ID_BASE = 200000;

// The ids start again at 200000 for each record, so they tell locals apart only within one record:
// the third local of any code is 200002.
void WriteCodeLocals(IBuffer* reply) {
    Wire_U32(reply, uint32_t(VariableCodeLocalsCount));
    for (int32_t i = 0; i < VariableCodeLocalsCount; ++i) {
        const CodeLocals& record = VariableCodeLocals[i];
        const int32_t count = record.names ? record.count : 0;
        Debug_WriteString(reply, record.name);
        Wire_U32(reply, uint32_t(count));
        for (int32_t j = 0; j < count; ++j) {
            Wire_S32(reply, LOCAL_ID_BASE + j);
            Debug_WriteString(reply, record.names[j]);
        }
    }
}

} // namespace

void Debug_WriteNameSection(IBuffer* reply) {
    Wire_U32(reply, uint32_t(BuiltinFunctionCount));
    for (int32_t i = 0; i < BuiltinFunctionCount; ++i)
        Debug_WriteString(reply, BuiltinFunctions[i].name);
    // Nothing in this section says which layout it has. A reader must know the package version,
    // since version 2 leaves out these names and the strings at the end.
    if (!PackageIsVersion2) {
        Wire_U32(reply, uint32_t(BuiltinVariableCount));
        for (int32_t i = 0; i < BuiltinVariableCount; ++i)
            Debug_WriteString(reply, BuiltinVariables[i].name);
    }
    Debug_MakeNamesSent(VariableGlobalNames.used);
    WriteNameSlots(reply, VariableGlobalNames, 0);
    WriteNameSlots(reply, VariableInstanceNames, VARIABLE_ID_DECLARED_BASE);
    WriteCodeLocals(reply);
    if (!PackageIsVersion2) {
        // The package's strings go by value; their address in memory is not the debugger's business.
        Wire_U64(reply, 0);
        Wire_U32(reply, CodeTables.stringCount);
        for (uint32_t i = 0; i < CodeTables.stringCount; ++i)
            Debug_WriteString(reply, VM_PackageString(i));
    }
}

void Debug_WriteCreationCodeSection(IBuffer* reply) {
    const int32_t rooms = Room_Number();
    Wire_U32(reply, uint32_t(rooms));
    // Runs on across the rooms and counts only the instances written: if room 0 lists two, the
    // first one listed in room 1 takes name 2. The skips below must not advance it, or later names
    // would shift.
    uint32_t instanceCode = 0;
    for (int32_t index = 0; index < rooms; ++index) {
        CRoom* room = Room_Data(index);
        Debug_WriteString(reply, Room_Name(index));
        // A room without creation code sends only the four-byte NO_CODE word, not the twelve bytes
        // that WriteCodeReference writes for a null record.
        if (room && room->creationCode)
            WriteCodeReference(reply, room->creationCode);
        else
            Wire_U32(reply, NO_CODE);
        PatchedCount count(reply);
        // Leaving here still patches the count, as 0, so a room without a definition keeps its
        // place in the list.
        if (!room || !room->definition) continue;
        for (const RoomInstanceEntry& entry : room->definition->instances) {
            if (entry.objectIndex < 0) continue;
            const CCode* code = Code_GetByIndex(entry.creationCode);
            if (!code) continue;
            WriteCodeReference(reply, code);
            Debug_WriteString(reply, DebugInfo_InstanceName(instanceCode));
            Wire_U32(reply, uint32_t(entry.objectIndex));
            ++instanceCode;
            count.Add();
        }
    }
}

void Debug_WriteTimeLineSection(IBuffer* reply) {
    const int32_t count = TimeLine_Number();
    Wire_U32(reply, uint32_t(count));
    for (int32_t index = 0; index < count; ++index) {
        CTimeLine* timeline = TimeLine_Data(index);
        Debug_WriteString(reply, TimeLine_Name(index));
        // A time line without data still sends its name and a count of 0, which keeps the entries
        // in step with the count written up front.
        const int32_t moments = timeline ? timeline->GetMomentCount() : 0;
        Wire_U32(reply, uint32_t(moments));
        for (int32_t m = 0; m < moments; ++m) {
            const TimeLineMoment& moment = timeline->Moment(m);
            Wire_U32(reply, uint32_t(moment.step));
            WriteCodeReference(reply, moment.event ? moment.event->code : nullptr);
        }
    }
}

} // namespace

void Debug_SendGameStructure(DebugLink* link, IBuffer* reply) {
    Wire_U32(reply, DEBUG_MAGIC);
    // Holds the place of the packet's length, patched at offset 4 once all sections are in. That
    // offset is right only if the reply is empty on entry.
    Wire_U32(reply, 0);
    Wire_U32(reply, 2);
    Wire_U32(reply, TAG_VERSION);
    Wire_U32(reply, LAYOUT_VERSION);
    Wire_U32(reply, PLATFORM_NUMBER);
    Wire_U32(reply, TAG_CODE);
    Debug_WriteCodeSection(reply);
    Wire_U32(reply, TAG_OBJECT);
    Debug_WriteObjectSection(reply);
    Wire_U32(reply, TAG_SCRIPT);
    Debug_WriteScriptSection(reply);
    Wire_U32(reply, TAG_NAMES);
    Debug_WriteNameSection(reply);
    Wire_U32(reply, TAG_CREATION);
    Debug_WriteCreationCodeSection(reply);
    Wire_U32(reply, TAG_TIMELINE);
    Debug_WriteTimeLineSection(reply);
    const int32_t size = reply->position;
    Wire_PatchU32(reply, 4, uint32_t(size));
    DebugConsole->Output("Debug_SendGameStructure: packet size %d\n", size);
    link->Send(reply->data, size);
}

void Debug_SendQQDebug(DebugLink* link, IBuffer* reply) {
    Wire_U32(reply, DEBUG_MAGIC);
    Wire_U32(reply, 0);
    // No byte count goes before the data: its size is the packet length less the 8 header bytes.
    // With nothing loaded, a single zero word makes a packet of 12 bytes.
    if (DebugInfo.bytes && DebugInfo.size)
        Wire_Bytes(reply, DebugInfo.bytes, DebugInfo.size);
    else
        Wire_U32(reply, 0);
    const int32_t size = reply->position;
    Wire_PatchU32(reply, 4, uint32_t(size));
    DebugConsole->Output("Debug_SendQQDebug: packet size %d\n", size);
    link->Send(reply->data, size);
}
