/*
 * Moves the game between rooms and owns the run-time rooms in a table indexed by room number.
 * EndRoom runs the end events, turns persistent instances into detached copies, and frees the room
 * or keeps it. StartRoom then fills or reuses a slot, takes the copies in and runs the creation
 * and start events. The copies wait in g_carried between the two calls, so the order matters.
 * Run_Restart empties the table for a new run, and Run_ReplaceRooms swaps in the rooms of a loaded
 * game.
 */
#include "Run/Run_Room.h"
#include "Base/Process.h"
#include "Debug/DebugLink.h"

#include "Extension/Extension_Main.h"

#include <memory>
#include <vector>
#include "Code/CCode.h"
#include "Graphics/Graphics_Camera.h"
#include "Graphics/Graphics_Draw.h"
#include "Graphics_API/TexturesM.h"
#include "IO/IO_Main.h"
#include "Object/Instance_Collision.h"
#include "Object/Object_Main.h"
#include "Object/Object_Class.h"
#include "Object/Object_Lists.h"
#include "Option/Option_Main.h"
#include "Particle/Effect.h"
#include "Particle/ParticleSystem.h"
#include "Platform/MemoryManager.h"
#include "Room/CRoom.h"
#include "Room/Room_Draw.h"
#include "Room/Room_Main.h"
#include "Run/Run_Command.h"
#include "Run/Run_Event.h"
#include "Run/Run_Step.h"
#include "Base/Runner_Package.h"
#include "Base/CommandLine.h"
#include "Support/Support_TestSwitches.h"
#include "Sound/Audio_Main.h"
#include "Variable/Variable_Global.h"

int32_t Run_RoomIndex = -1;
int64_t Run_StepCounter = 0;

namespace {

// Owns the rooms. A null slot is a room not entered yet in this run, or one freed when it was
// left.
std::vector<std::unique_ptr<CRoom>> g_runRooms;
// These pointers own their copies. BringCarriedInstances or Run_FreeCarriedInstances deletes them,
// and each clears the list afterwards.
std::vector<CInstance*> g_carried;

void DeleteCurrentMarked() {
    if (Run_Room) Run_Room->DeleteMarkedInstances();
}

// Runs a creation code with the instance as self and other; its result is not kept.
void RunCreationCode(CInstance* instance, int32_t codeSlot) {
    CCode* code = Code_GetByIndex(codeSlot);
    if (!code) return;
    ScriptValue result;
    ValueSetUndefined(&result);
    CodeExecuteReportErrors(instance, instance, code, &result, 0);
    ValueFree(&result);
}

void RunRoomCreationCode(CCode* code) {
    // Room code has no instance of its own, so a temporary one serves as self and other and is
    // gone when the code returns.
    CInstance scratch(0, 0, 0, 0, false);
    ScriptValue result;
    ValueSetUndefined(&result);
    CodeExecuteReportErrors(&scratch, &scratch, code, &result, 0);
    ValueFree(&result);
}

// Persistent instances leave as detached copies; they themselves go without a destroy event.
void CarryPersistentInstances(CRoom* room) {
    // Copies left from an earlier room end are deleted first, so the list holds those of one room.
    Run_FreeCarriedInstances();
    g_carried.reserve(10);
    for (CInstance* instance = room->activeInstances.head; instance;) {
        CInstance* next = instance->depthNext;
        if (Instance_IsLive(instance) && instance->persistent) {
            auto* copy = new CInstance(instance->x, instance->y, instance->id, instance->objectIndex, false);
            copy->CopyFrom(instance, false);
            g_carried.push_back(copy);
            instance->marked = true;
            // The mark is set directly here, so the room's count of marks has to be raised by hand
            // to stay in step.
            room->markedSincePurge++;
        }
        instance = next;
    }
    // The originals go now, before StartRoom brings in copies that bear the same ids.
    room->DeleteMarkedInstances();
}

// A persistent room stays with its other instances, out of reach until it is entered again.
void DetachKeptInstances(CRoom* room) {
    // The instances stay in the room's active list and lose only their places in the object lists
    // and the id map. Without this, lookups by object or id made in another room would still reach
    // them. ReattachKeptInstances puts them back.
    for (CInstance* instance = room->activeInstances.head; instance; instance = instance->depthNext) {
        if (!Instance_IsLive(instance) || instance->persistent) continue;
        instance->LeaveObjectLists();
        InstanceIdMap_Remove(instance);
    }
}

void ReattachKeptInstances(CRoom* room) {
    // Has to run before BringCarriedInstances, which enters its new instances in the id map
    // itself; run afterwards, it would insert those a second time.
    for (CInstance* instance = room->activeInstances.head; instance; instance = instance->depthNext) {
        instance->JoinObjectLists();
        InstanceIdMap_Insert(instance);
    }
}

// Walks the room's own active list instead of the id map, so an instance held elsewhere under that
// id does not match.
CInstance* FindActiveById(CRoom* room, int32_t id) {
    for (CInstance* instance = room->activeInstances.head; instance; instance = instance->depthNext)
        if (instance->id == id) return instance;
    return nullptr;
}

// Carried copies join the room; one whose id the room already holds overwrites that instance.
void BringCarriedInstances(CRoom* room) {
    for (CInstance* copy : g_carried) {
        CInstance* target = FindActiveById(room, copy->id);
        if (target) {
            target->CopyFrom(copy, true);
        } else {
            target = new CInstance(copy->x, copy->y, copy->id, copy->objectIndex, false);
            target->CopyFrom(copy, true);
            InstanceList_InsertByDepth(&room->activeInstances, target);
            InstanceIdMap_Insert(target);
        }
        // The copy's layer belonged to the room it left, so the instance enters this one on no
        // layer.
        target->layer = -1;
        target->onLayer = false;
        // Tells RunCreationEvents to pass over this instance once, since its creation events ran
        // in an earlier room.
        target->carriedIn = true;
        target->ResetPhysicsBody(room);
        delete copy;
    }
    g_carried.clear();
}

void RunCreationEvents(CRoom* room) {
    for (int32_t id : room->creationOrder) {
        // Looked up by id each time, because the events of an earlier instance may have removed
        // this one. Ids that no longer lead anywhere are skipped, and so are instances already
        // marked for deletion.
        CInstance* instance = InstanceById(id);
        if (!instance) continue;
        if (instance->carriedIn) {
            instance->carriedIn = false;
            continue;
        }
        if (instance->marked) continue;
        // The order is fixed for each instance: pre-create event, pre-create code, create event,
        // creation code. One instance finishes all four before the next begins.
        PerformEventChecked(instance, instance, instance->objectIndex, EVENT_PRECREATE, 0);
        RunCreationCode(instance, instance->preCreateCode);
        PerformEventChecked(instance, instance, instance->objectIndex, EVENT_CREATE, 0);
        RunCreationCode(instance, instance->creationCode);
    }
    room->creationOrder.clear();
    room->creationOrder.shrink_to_fit();
}

void DeleteRunRooms() {
    // Run_Room must not point into the table while its rooms are freed.
    SetCurrentRoom(nullptr);
    g_runRooms.clear();
}

} // namespace

// Null stands both for an index outside the table and for an empty slot, so -1 may be passed
// before any room has started.
CRoom* Run_RoomAt(int32_t index) {
    if (index < 0 || index >= static_cast<int32_t>(g_runRooms.size())) return nullptr;
    return g_runRooms[static_cast<size_t>(index)].get();
}

// The index must name an existing room, which ActOnPendingRoomChange tests before it calls.
void SwitchRoom(int32_t index) {
    Debug_AddGameTagf(DEBUG_TAG_ROOM, "Room switch from %s to %s", Room_Name(Run_RoomIndex),
                      Room_Name(index));
    MemoryManager_LogEvent("SwitchRoom to %s", Room_Name(index));
    EndRoom(false);
    StartRoom(index, false);
}

void EndRoom(bool gameEnd) {
    CRoom* room = Run_Room;
    if (!room) return;
    // Instances already marked go first, so they get no room-end event.
    room->DeleteMarkedInstances();
    const int32_t pending = PendingRoomChange;
    // Cleared for the end events and put back after them, so a value they store is dropped. With 3
    // pending, an end event that sets 5 still leaves 3.
    PendingRoomChange = -1;
    PerformEventAllInstances(EVENT_OTHER, OTHER_ROOM_END);
    room->DeleteMarkedInstances();
    if (gameEnd) {
        PerformCleanUpForPersistent(room);
        PerformEventAllInstances(EVENT_OTHER, OTHER_GAME_END);
        room->DeleteMarkedInstances();
    }
    PendingRoomChange = pending;
    IO_ClearVirtualKeys();
    ParticleSystem_RoomEnd();
    CarryPersistentInstances(room);
    Layer_RoomEndPass(room);
    if (!room->persistent) {
        // The current room is let go before its slot is reset, as the reset destroys it.
        SetCurrentRoom(nullptr);
        if (Run_RoomAt(Run_RoomIndex) == room) g_runRooms[static_cast<size_t>(Run_RoomIndex)].reset();
    } else {
        DetachKeptInstances(room);
        RTree_Reset();
    }
    Run_ActivationChangeList.count = 0;
    g_CameraManager.FreeScriptInstance();
    // What the room alone drew and what it freed go back to the system, not kept for rooms that may
    // never need it.
    NativeTexture_DropRoomPages();
    NativeTexture_SetRoom(-1);
    MemoryManager_GiveBack();
}

void StartRoom(int32_t index, bool gameStart) {
    // Cleared before any event runs, so a room number found here afterwards is a request made
    // during the start. Run_StartFirstRoom relies on this.
    PendingRoomChange = -1;
    if (gameStart) IO_Clear();
    Effect_ClearAll();
    if (index >= static_cast<int32_t>(g_runRooms.size())) g_runRooms.resize(static_cast<size_t>(index) + 1);
    Run_RoomIndex = index;
    NativeTexture_SetRoom(index);
    // The reference points into the vector and would dangle if the table grew, so the code further
    // down uses the plain room pointer.
    std::unique_ptr<CRoom>& slot = g_runRooms[static_cast<size_t>(index)];
    const bool newRoom = !slot;
    if (newRoom) {
        slot = std::make_unique<CRoom>();
        SetCurrentRoom(slot.get());
        if (const CRoom* resource = Room_Data(index)) slot->CopyFrom(*resource, false, true);
    } else {
        SetCurrentRoom(slot.get());
        ReattachKeptInstances(slot.get());
        // EndRoom reset the tree when this room was left, so it is built again from the instances
        // just reattached.
        RTree_Rebuild();
    }
    if (!InstanceTree) RTree_Rebuild();
    CRoom* room = slot.get();
    if (room->speed < 1) room->speed = 1;
    TestSwitches_RoomStarts(Room_Name(index));
    g_CameraManager.ResetForRoom();
    ParticleSystem_RoomStart();
    Room_SetWindowSizeFromViews();
    // Carried instances join before the creation events, so those events can already find them.
    BringCarriedInstances(room);
    if (PackageIsVersion2) Layer_RoomStartPass(room);
    // A persistent room entered again skips this and its creation code; only the room-start event
    // repeats.
    if (newRoom) RunCreationEvents(room);
    DeleteCurrentMarked();
    if (gameStart) {
        PerformEventAllInstances(EVENT_OTHER, OTHER_GAME_START);
        DeleteCurrentMarked();
    }
    if (newRoom && room->creationCode) {
        RunRoomCreationCode(room->creationCode);
        // A headless run ends the process here, after the first creation code of a room, so the
        // room-start event is not reached.
        if (CommandLine.headless) EndProcessNow(0);
    }
    PerformEventAllInstances(EVENT_OTHER, OTHER_ROOM_START);
    DeleteCurrentMarked();
}

void Run_Finish() {
    // Game-end events and the extensions' final functions run before the rooms are freed, and the
    // sound stops last.
    EndRoom(true);
    Extension_RunFinalFunctions();
    Run_FreeRooms();
    Audio_StopAll(true);
}

void Run_FreeRooms() {
    // Activation changes still waiting name instances of these rooms.
    Run_ActivationChangeList.count = 0;
    DeleteRunRooms();
    Run_RoomIndex = -1;
    RTree_Reset();
}

void Run_Restart() {
    if (PackageIsVersion2) Draw_SetColour(Options.defaultDrawColour);
    Object_RebuildEventLists();
    GameGlobals_RestartReset();
    Run_StepCounter = 0;
    DeleteRunRooms();
    // Empty slots make StartRoom build each room anew from its resource on its first entry in this
    // run.
    g_runRooms.resize(static_cast<size_t>(Room_Number()));
    // The EndRoom call in Run_Finish also made copies of persistent instances. Left in the list,
    // they would turn up in the first room of the new run.
    Run_FreeCarriedInstances();
    // A missing initialisation function is reported with the abort flag, which ends the game.
    Extension_RunInitFunctions();
    // A run held for the debugger starts its first room when the debugger resumes it.
    if (!waitingForDebugger) Run_StartFirstRoom();
}

void Run_StartFirstRoom() {
    const int32_t first = Room_First();
    if (!Room_Exists(first)) {
        Run_EndGame();
        return;
    }
    PendingRoomChange = first;
    StartRoom(first, true);
    // Follows one request made while the first room started. A further one, made during this
    // switch, stays pending for the main loop.
    if (PendingRoomChange >= 0) SwitchRoom(PendingRoomChange);
}

void PerformCleanUpForPersistent(CRoom* room) {
    for (CInstance* instance = room->activeInstances.head; instance;) {
        // Read before the event, which may take the instance out of the list.
        CInstance* next = instance->depthNext;
        if (instance->persistent)
            PerformEventChecked(instance, instance, instance->objectIndex, EVENT_CLEANUP, 0);
        instance = next;
    }
}

int32_t Run_RoomSlotCount() {
    return static_cast<int32_t>(g_runRooms.size());
}

namespace {

void AttachLoadedInstances(CRoom* room) {
    for (CInstance* instance = room->activeInstances.head; instance; instance = instance->depthNext) {
        // Deactivated instances stay out of the object lists but still enter the id map, so they
        // can be found by id.
        if (!instance->deactivated) instance->JoinObjectLists();
        // Two instances of one id keep the first in the map, as the room's own lists hold both.
        if (!InstanceById(instance->id)) InstanceIdMap_Insert(instance);
    }
    for (CInstance* instance = room->deactivatedInstances.head; instance; instance = instance->depthNext)
        if (!InstanceById(instance->id)) InstanceIdMap_Insert(instance);
}

} // namespace

void Run_ReplaceRooms(std::vector<std::unique_ptr<CRoom>> rooms, int32_t currentIndex) {
    // The carried copies and the waiting lists belong to the game being replaced, so they are
    // dropped before its rooms go.
    Run_FreeCarriedInstances();
    Run_ClearPendingLists();
    Run_ActivationChangeList.count = 0;
    SetCurrentRoom(nullptr);
    // The old rooms are destroyed by this assignment, which is why no room is current at this
    // point.
    g_runRooms = std::move(rooms);
    Object_ClearAllInstanceLists();
    // Has to be empty before AttachLoadedInstances runs: that keeps an entry already present under
    // an id, so an old one would shut out the loaded instance.
    CHashChain_Free(&InstanceIdMap, nullptr);
    Run_RoomIndex = currentIndex;
    CRoom* room = Run_RoomAt(currentIndex);
    SetCurrentRoom(room);
    if (room) {
        AttachLoadedInstances(room);
        // Saved instances find their layers by the ids they were saved with.
        Layer_RoomStartPass(room);
    }
    RTree_Reset();
    RTree_Rebuild();
    g_CameraManager.RefreshSlotCache();
    Room_SetWindowSizeFromViews();
}

void Run_FreeCarriedInstances() {
    for (CInstance* copy : g_carried)
        delete copy;
    g_carried.clear();
}
